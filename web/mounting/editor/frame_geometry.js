// The frame's shape: `BrennholtNativeFrameGeometry`. `shape` asks the rail command's geometry
// mode for the united frame (rails, side posts, braces, overhang supports) and checks it;
// `audit` asks whether proposed support pieces attach to the frame and how much of each the
// letter hides; `preview` builds the same bars locally, without the union, for drawing while
// the user drags a rail, a rail end or a brace.
(function installFrameGeometry(global) {
  'use strict';

  const N = () => global.BrennholtMountingNative;
  const K = () => global.BrennholtFrameChecks;
  const GEOMETRY_TEXT = 'Invalid native frame geometry';
  const AUDIT_TEXT = 'Invalid native frame connection audit';
  const RAIL_TOO_SHORT = 'Труба має бути не коротшою за дві ширини профілю.';
  const UNAVAILABLE = 'Native frame geometry unavailable';

  const defaultEnds = (bounds, extension) => {
    const end = { left: bounds.x - extension, right: bounds.x + bounds.width + extension };
    return [{ ...end }, { ...end }];
  };

  function checkShape(answer, request) {
    const { require, polygonList, finitePoint, finite } = K();
    require(answer && typeof answer === 'object', GEOMETRY_TEXT);
    require(polygonList(answer.polys, { nonEmpty: true }) && polygonList(answer.bars), GEOMETRY_TEXT);
    const connections = answer.connections;
    require(Array.isArray(connections) && connections.every((c) => Array.isArray(c) && c.length === 2 && c.every(finitePoint)), GEOMETRY_TEXT);
    require(Array.isArray(answer.overhangs) && answer.overhangs.length === request.overhangs.length, GEOMETRY_TEXT);
    require(Array.isArray(answer.braces) && answer.braces.length === request.braces.length, GEOMETRY_TEXT);
    require(answer.bars.length === 2 + connections.length + answer.overhangs.length, GEOMETRY_TEXT);
    require(Array.isArray(answer.connectionIds) && answer.connectionIds.length === connections.length, GEOMETRY_TEXT);
    const w = request.width;
    require(Array.isArray(answer.railEnds) && answer.railEnds.length === 2 &&
      answer.railEnds.every((e) => e && finite(e.left) && finite(e.right) && e.right - e.left >= 2 * w - 1e-6), GEOMETRY_TEXT);
    require(Array.isArray(answer.rows) && answer.rows.length === 2 && answer.rows[0] === request.rows[0] && answer.rows[1] === request.rows[1], GEOMETRY_TEXT);
    require(answer.width === w && answer.extension === request.extension, GEOMETRY_TEXT);
    const b = answer.bounds;
    require(b && finite(b.x) && finite(b.y) && finite(b.width) && finite(b.height) && b.width > 0 && b.height > 0, GEOMETRY_TEXT);
  }

  // The native shape: bounds, rows, width, extension, ends (or null), braces, overhangs, sides.
  async function shape(request, signal) {
    const sent = {
      action: 'shape',
      bounds: request.bounds,
      rows: request.rows,
      width: request.width,
      extension: request.extension,
      ends: request.ends ?? null,
      braces: request.braces ?? [],
      overhangs: request.overhangs ?? [],
      sides: request.sides ?? { left: true, right: true },
    };
    return N().call('native_frame_rails', { mode: 'geometry', request: sent }, {
      name: 'rails',
      signal,
      check: (answer) => checkShape(answer, sent),
      unavailable: UNAVAILABLE,
    });
  }

  async function audit(shapePolys, pieces, letterPolys, signal) {
    const request = { action: 'audit', shape: shapePolys, pieces, polys: letterPolys };
    return N().call('native_frame_rails', { mode: 'geometry', request }, {
      name: 'rails',
      signal,
      check: (answer) => {
        const { require, finite } = K();
        require(answer && typeof answer.connected === 'boolean', AUDIT_TEXT);
        require(Array.isArray(answer.adds) && answer.adds.length === pieces.length && answer.adds.every((v) => typeof v === 'boolean'), AUDIT_TEXT);
        require(Array.isArray(answer.hidden) && answer.hidden.length === pieces.length && answer.hidden.every((v) => finite(v) && v >= -0.001 && v <= 1.001), AUDIT_TEXT);
      },
      unavailable: UNAVAILABLE,
    });
  }

  // A connection's bar between the rail axes, its ends flush with the rail faces.
  function connectionBar(a, b, w) {
    const h = w / 2;
    const dx = b.x - a.x;
    const dy = b.y - a.y;
    const length = Math.hypot(dx, dy);
    const xt = a.x + (h * dx) / dy;
    const xb = b.x - (h * dx) / dy;
    const half = (h * length) / dy;
    return [
      { x: xt - half, y: a.y + h },
      { x: xt + half, y: a.y + h },
      { x: xb + half, y: b.y - h },
      { x: xb - half, y: b.y - h },
    ];
  }

  function boundsOf(polys) {
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    for (const poly of polys) {
      for (const p of poly) {
        x0 = Math.min(x0, p.x);
        y0 = Math.min(y0, p.y);
        x1 = Math.max(x1, p.x);
        y1 = Math.max(y1, p.y);
      }
    }
    return { x: x0, y: y0, width: x1 - x0, height: y1 - y0 };
  }

  // The frame drawn during a drag: the bars without their union.
  function preview({ bounds, rows, width, extension, ends, braces = [], overhangs = [], sides = { left: true, right: true } }) {
    const railEnds = (ends ?? defaultEnds(bounds, extension)).map((e) => ({ left: e.left, right: e.right }));
    if (railEnds.some((e) => e.right - e.left < 2 * width - 1e-6)) throw new Error(RAIL_TOO_SHORT);
    const bars = rows.map((y, k) => [
      { x: railEnds[k].left, y: y - width / 2 },
      { x: railEnds[k].right, y: y - width / 2 },
      { x: railEnds[k].right, y: y + width / 2 },
      { x: railEnds[k].left, y: y + width / 2 },
    ]);
    const connections = [];
    const connectionIds = [];
    if (sides.left !== false) {
      connections.push([{ x: railEnds[0].left + width / 2, y: rows[0] }, { x: railEnds[1].left + width / 2, y: rows[1] }]);
      connectionIds.push('side-left');
    }
    if (sides.right !== false) {
      connections.push([{ x: railEnds[0].right - width / 2, y: rows[0] }, { x: railEnds[1].right - width / 2, y: rows[1] }]);
      connectionIds.push('side-right');
    }
    for (const brace of braces) {
      connections.push([{ x: brace.topX, y: rows[0] }, { x: brace.bottomX, y: rows[1] }]);
      connectionIds.push(brace.id);
    }
    for (const [a, b] of connections) bars.push(connectionBar(a, b, width));
    for (const overhang of overhangs) bars.push(overhang.poly);
    return {
      polys: bars,
      bars,
      rows: rows.slice(),
      width,
      extension,
      railEnds,
      connections,
      connectionIds,
      sides: { left: sides.left !== false, right: sides.right !== false },
      braces,
      overhangs,
      bounds: boundsOf(bars),
      preview: true,
    };
  }

  global.BrennholtNativeFrameGeometry = Object.freeze({ shape, audit, preview, connectionBar, defaultEnds, boundsOf, RAIL_TOO_SHORT });
})(typeof window !== 'undefined' ? window : globalThis);
