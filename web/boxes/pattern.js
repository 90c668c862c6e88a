// The flat pattern of one box (`BrennholtBoxPattern`): corner triples, the lips of the second
// fold, the CUT outline and the V-CUT lines. Flat coordinates: x right, y down, millimetres; the
// face lies at [b, b + w] × [b, b + h]. Every written coordinate is rounded to 4 decimals.
(function installBoxPattern(global) {
  'use strict';

  const SIDES = ['top', 'right', 'bottom', 'left'];
  const CORNERS = ['tl', 'tr', 'br', 'bl'];
  const OUTWARD = { top: [0, -1], right: [1, 0], bottom: [0, 1], left: [-1, 0] };
  const EPS = 0.0001;

  const clean = (v) => Number(Number(v).toFixed(4));
  const pointText = ([x, y]) => `${clean(x)} ${clean(y)}`;

  function sizes(box) {
    const w = box.faceW;
    const h = box.faceH;
    const b = box.side;
    return { w, h, b, ow: w + 2 * b, oh: h + 2 * b };
  }

  // A (notch start on the outer edge), C (face corner) and B (notch end) of a corner.
  function cornerTriple(box, corner, corners = box.corners) {
    const { w, h, b, ow, oh } = sizes(box);
    const horizontal = corners[corner] !== 'v';
    switch (corner) {
      case 'tl':
        return horizontal ? [[0, 0], [b, b], [2 * b, 0]] : [[0, 2 * b], [b, b], [0, 0]];
      case 'tr':
        return horizontal ? [[w, 0], [w + b, b], [ow, 0]] : [[ow, 0], [w + b, b], [ow, 2 * b]];
      case 'br':
        return horizontal ? [[ow, oh], [w + b, h + b], [w, oh]] : [[ow, h], [w + b, h + b], [ow, oh]];
      default:
        return horizontal ? [[2 * b, oh], [b, h + b], [0, oh]] : [[0, oh], [b, h + b], [0, h]];
    }
  }

  function lipSides(box) {
    if (box.folds !== 2) return { top: false, right: false, bottom: false, left: false };
    const layout = box.returnLayout;
    if (layout === 'tb') return { top: true, right: false, bottom: true, left: false };
    if (layout === 'lr') return { top: false, right: true, bottom: false, left: true };
    if (layout === 'manual') return Object.fromEntries(SIDES.map((side) => [side, box.returnSides?.[side] === true]));
    return { top: true, right: true, bottom: true, left: true };
  }

  const isFrameKind = (box) => box.folds === 2 && box.returnType === 'frame';

  // Each side's edge (from B of its corner to A of the next), its lip root, span and notches.
  function returnEdges(box, corners = box.corners) {
    const { w, h, b } = sizes(box);
    const L = box.returnLip;
    const lips = lipSides(box);
    const frame = isFrameKind(box);
    return SIDES.map((side, i) => {
      const start = cornerTriple(box, CORNERS[i], corners)[2];
      const end = cornerTriple(box, CORNERS[(i + 1) % 4], corners)[0];
      const axis = side === 'top' || side === 'bottom' ? 0 : 1;
      const rising = side === 'top' || side === 'right';
      const rawLow = Math.min(start[axis], end[axis]);
      const rawHigh = Math.max(start[axis], end[axis]);
      const faceEnd = b + (axis === 0 ? w : h);
      const length = Math.hypot(end[0] - start[0], end[1] - start[1]);
      const along = (distance) => (rising ? rawLow + distance : rawHigh - distance);
      const at = (axisValue) => (rising ? axisValue - rawLow : rawHigh - axisValue);
      let lo;
      let hi;
      let notches = [];
      if (frame) {
        lo = rawLow;
        hi = rawHigh;
        notches = [b, faceEnd].filter((p) => p > rawLow + EPS && p < rawHigh - EPS).map(at).sort((p, q) => p - q);
      } else {
        const before = axis === 0 ? lips.left : lips.top;
        const after = axis === 0 ? lips.right : lips.bottom;
        lo = Math.max(b, rawLow, rawLow > b + EPS && before ? b + L : -Infinity);
        hi = Math.min(faceEnd, rawHigh, rawHigh < faceEnd - EPS && after ? faceEnd - L : Infinity);
      }
      const point = (axisValue) => (axis === 0 ? [axisValue, start[1]] : [start[0], axisValue]);
      const [fromAxis, toAxis] = rising ? [lo, hi] : [hi, lo];
      return {
        side,
        active: lips[side],
        start,
        end,
        length,
        rootFrom: point(fromAxis),
        rootTo: point(toAxis),
        rootStart: at(fromAxis),
        rootEnd: at(toAxis),
        span: hi - lo,
        notches,
        along,
      };
    });
  }

  function returnBounds(box) {
    const { w, h, b } = sizes(box);
    const lips = lipSides(box);
    const L = box.returnLip;
    const lip = Object.fromEntries(SIDES.map((side) => [side, lips[side] ? L : 0]));
    return { ...lip, width: w + 2 * b + lip.left + lip.right, height: h + 2 * b + lip.top + lip.bottom };
  }

  // The second fold's check: the first failing rule gives the reason.
  function returnPlan(box, corners = box.corners) {
    const edges = returnEdges(box, corners);
    const active = edges.filter((edge) => edge.active);
    const bounds = returnBounds(box);
    const shortest = active.length ? Math.min(...active.map((edge) => edge.span)) : 0;
    const L = box.returnLip;
    let reason = '';
    if (box.folds === 2) {
      if (!active.length) reason = 'Виберіть щонайменше один борт.';
      else if (shortest <= 0.01) reason = 'На вибраному борті немає вільного прямого відрізка для полиці.';
      else if (isFrameKind(box) && active.some((edge) => notchCrowded(edge, L))) {
        reason = `Підріз 45° не вміщується на клапані. Зменште полицю (зараз ${L} мм) або збільшіть глибину борта.`;
      } else if (bounds.left + bounds.right >= box.faceW || bounds.top + bounds.bottom >= box.faceH) {
        reason = 'Полиці перекриваються після складання. Зменште їхню ширину.';
      } else if (!isFrameKind(box) && box.returnEnd === 'bevel' && shortest < 2 * L + 0.01) {
        reason = `Для підрізу 45° довжина полиці має перевищувати ${clean(2 * L)} мм. Зменште її ширину або виберіть прямі кінці.`;
      }
    }
    const valid = box.folds === 1 || (!reason && L > 0);
    return { edges: active, shortest, valid, reason, bounds };
  }

  function notchCrowded(edge, L) {
    let previous = null;
    for (const t of edge.notches) {
      if (t < L - EPS || edge.span - t < L - EPS) return true;
      if (previous !== null && t - previous < 2 * L + EPS) return true;
      previous = t;
    }
    return false;
  }

  function returnNote(box) {
    const L = clean(box.returnLip);
    return isFrameKind(box)
      ? `Короб на рамі: полиця ${L} мм продовжена на кутові клапани. V-підріз 45° має глибину ${L} мм і розкриття ${clean(2 * L)} мм; вершина лежить на другому V-CUT.`
      : `Фасадна касета: полиця ${L} мм обмежена бортом. Бірюзовий пунктир — другий V-CUT. Відступ отворів на цих бортах рахується від другого згину.`;
  }

  // The points after a corner up to the next corner's A: the side's edge with its lip.
  function edgePoints(box, edge) {
    const L = box.returnLip;
    const [ox, oy] = OUTWARD[edge.side];
    const ux = edge.length > 0 ? (edge.end[0] - edge.start[0]) / edge.length : 0;
    const uy = edge.length > 0 ? (edge.end[1] - edge.start[1]) / edge.length : 0;
    const at = (t, depth) => [edge.start[0] + ux * t + ox * depth, edge.start[1] + uy * t + oy * depth];
    if (!edge.active || edge.span <= 0) return [edge.end];
    if (isFrameKind(box)) {
      const points = [at(0, 0), at(0, L)];
      for (const t of edge.notches) points.push(at(Math.max(0, t - L), L), at(t, 0), at(Math.min(edge.length, t + L), L));
      points.push(at(edge.length, L), at(edge.length, 0), edge.end);
      return points;
    }
    const bevel = box.returnEnd === 'bevel' ? Math.min(L, Math.max(0, (edge.span - 0.01) / 2)) : 0;
    return [at(edge.rootStart, 0), at(edge.rootStart + bevel, L), at(edge.rootEnd - bevel, L), at(edge.rootEnd, 0), edge.end];
  }

  const lineTo = (points) => points.map((p) => `L ${pointText(p)}`).join(' ');

  // The CUT outline with plain 45° notches; `cornerPiece(corner, triple)` may replace a notch's
  // two lines with other commands (the puzzle and butterfly joints).
  function outlinePath(box, cornerPiece, corners = box.corners) {
    const edges = returnEdges(box, corners);
    const parts = [`M ${pointText(cornerTriple(box, 'tl', corners)[0])}`];
    CORNERS.forEach((corner, i) => {
      const triple = cornerTriple(box, corner, corners);
      parts.push(cornerPiece ? cornerPiece(corner, triple) : lineTo([triple[1], triple[2]]));
      parts.push(lineTo(edgePoints(box, edges[i])));
    });
    parts.push('Z');
    return parts.join(' ');
  }

  function cutPath(box, corners = box.corners) {
    const joints = global.BrennholtBoxJoints;
    if (box.cornerJoint === 'puzzle' && joints) return joints.puzzleCutPath(box, corners);
    if (box.cornerJoint === 'folded' && joints) return joints.foldedCutPath(box, corners);
    return outlinePath(box, null, corners);
  }

  // The bend between face and flanges, carried across a corner tab that hinges on that line.
  function grooveLines(box, corners = box.corners) {
    const { w, h, b, ow, oh } = sizes(box);
    const H = (corner) => corners[corner] !== 'v';
    const lines = [
      [H('tl') ? 0 : b, b, H('tr') ? ow : w + b, b],
      [H('bl') ? 0 : b, h + b, H('br') ? ow : w + b, h + b],
      [b, H('tl') ? b : 0, b, H('bl') ? h + b : oh],
      [w + b, H('tr') ? b : 0, w + b, H('br') ? h + b : oh],
    ].map((line) => line.map(clean));
    const joints = global.BrennholtBoxJoints;
    if (box.cornerJoint === 'folded' && joints) lines.push(...joints.foldedGrooves(box, corners));
    return lines;
  }

  function returnGrooveLines(box, corners = box.corners) {
    const lines = [];
    for (const edge of returnEdges(box, corners)) {
      if (!edge.active || edge.span <= 0) continue;
      const ux = (edge.rootTo[0] - edge.rootFrom[0]) / edge.span;
      const uy = (edge.rootTo[1] - edge.rootFrom[1]) / edge.span;
      const cuts = [0, ...edge.notches.map((t) => t - edge.rootStart).filter((t) => t > EPS && t < edge.span - EPS), edge.span];
      for (let k = 0; k + 1 < cuts.length; k++) {
        const [s0, s1] = [cuts[k], cuts[k + 1]];
        lines.push([edge.rootFrom[0] + ux * s0, edge.rootFrom[1] + uy * s0, edge.rootFrom[0] + ux * s1, edge.rootFrom[1] + uy * s1].map(clean));
      }
    }
    return lines;
  }

  // The outline's points (cubic pieces sampled), for lengths and the 3-D contour.
  function pathPoints(path, steps = 12) {
    const tokens = path.match(/[MLCZ]|-?\d*\.?\d+(?:e-?\d+)?/gi) ?? [];
    const points = [];
    let i = 0;
    let command = '';
    const next = () => Number(tokens[i++]);
    while (i < tokens.length) {
      if (/[A-Za-z]/.test(tokens[i])) command = tokens[i++].toUpperCase();
      if (command === 'Z') continue;
      if (command === 'M' || command === 'L') points.push([next(), next()]);
      else if (command === 'C') {
        const p0 = points[points.length - 1];
        const [c1, c2, p3] = [[next(), next()], [next(), next()], [next(), next()]];
        for (let s = 1; s <= steps; s++) {
          const t = s / steps;
          const u = 1 - t;
          points.push([0, 1].map((k) => u * u * u * p0[k] + 3 * u * u * t * c1[k] + 3 * u * t * t * c2[k] + t * t * t * p3[k]));
        }
      } else throw new Error(`Unsupported path command ${command}`);
    }
    return points;
  }

  global.BrennholtBoxPattern = Object.freeze({
    SIDES,
    CORNERS,
    OUTWARD,
    clean,
    pointText,
    sizes,
    cornerTriple,
    lipSides,
    isFrameKind,
    returnEdges,
    returnBounds,
    returnPlan,
    returnNote,
    edgePoints,
    outlinePath,
    cutPath,
    grooveLines,
    returnGrooveLines,
    pathPoints,
  });
})(typeof window !== 'undefined' ? window : globalThis);
