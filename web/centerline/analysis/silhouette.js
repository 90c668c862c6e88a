// Narrowing of letter silhouettes before centreline analysis: each letter is offset inwards by
// the requested distance with the Clipper port, or by the largest safe smaller distance (a
// multiple of 0.01 mm) when its counters would close or it would fall apart; a letter that
// cannot be narrowed by at least 0.1 mm stays as it is.
(function installNeonSilhouette(global) {
  'use strict';

  const SCALE = 10000;
  const MITER_LIMIT = 10;
  const ARC_TOLERANCE = 100;
  const CLEAN = 1;
  const BISECTIONS = 14;
  const MIN_DISTANCE = 0.1;
  const TEXT = { inset: 'Invalid silhouette inset' };

  function scaled(ring, outer, Clipper) {
    let path = ring.map((p) => ({ X: Math.round(p.x * SCALE), Y: Math.round(p.y * SCALE) }));
    path = Clipper.Clipper.CleanPolygon(path, CLEAN);
    if (path.length >= 3 && Clipper.Clipper.Orientation(path) !== outer) path.reverse();
    return path;
  }

  // The letter's rings offset by −d, when that leaves one outer contour with all its holes.
  function offsetLetter(paths, holes, d, Clipper) {
    const offset = new Clipper.ClipperOffset(MITER_LIMIT, ARC_TOLERANCE);
    for (const path of paths) if (path.length >= 3) offset.AddPath(path, Clipper.JoinType.jtMiter, Clipper.EndType.etClosedPolygon);
    const raw = new Clipper.Paths();
    offset.Execute(raw, -d * SCALE);
    const union = new Clipper.Clipper();
    union.AddPaths(raw, Clipper.PolyType.ptSubject, true);
    const tree = new Clipper.PolyTree();
    union.Execute(Clipper.ClipType.ctUnion, tree, Clipper.PolyFillType.pftNonZero, Clipper.PolyFillType.pftNonZero);
    const outers = tree.Childs();
    if (outers.length !== 1) return null;
    const inner = outers[0].Childs();
    if (inner.length !== holes || inner.some((hole) => hole.Childs().length > 0)) return null;
    const ring = (contour) => contour.map((p) => ({ x: p.X / SCALE, y: p.Y / SCALE }));
    return [ring(outers[0].Contour()), ...inner.map((hole) => ring(hole.Contour()))];
  }

  function narrowLetter(part, requested, Clipper) {
    const paths = part.polys.map((ring, i) => scaled(ring, i === 0, Clipper));
    const holes = part.polys.length - 1;
    const valid = (d) => offsetLetter(paths, holes, d, Clipper);
    const safe = (d) => !!valid(d + Math.max(0.05, 0.05 * d)) && valid(d);
    let distance = requested;
    let rings = safe(requested);
    if (!rings) {
      let lo = 0;
      let hi = requested;
      for (let k = 0; k < BISECTIONS; k++) {
        const mid = (lo + hi) / 2;
        if (safe(mid)) lo = mid;
        else hi = mid;
      }
      distance = Math.floor(lo * 100 + 1e-9) / 100;
      rings = distance >= MIN_DISTANCE ? safe(distance) : null;
    }
    if (!rings) return { part: { ...part, polys: part.polys.map((ring) => ring.map((p) => ({ ...p }))) }, distance: 0 };
    return { part: { ...part, polys: rings }, distance };
  }

  function svgOf(width, height, parts) {
    const d = (polys) => polys.map((ring) => `M${ring.map((p) => `${p.x} ${p.y}`).join('L')}Z`).join('');
    const paths = parts.map((part) => `<path fill="#222" fill-rule="evenodd" d="${d(part.polys)}"/>`).join('');
    return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} ${height}" width="${width}mm" height="${height}mm">${paths}</svg>`;
  }

  // Narrows every letter of a workspace input ({parts, width, height, ...}) by `distance` mm:
  // {input, settings}; settings {distance, parts: [{owner, distance used}]}, null for 0.
  function narrowSilhouette(input, distance, Clipper = global.ClipperLib) {
    if (!(Number.isFinite(distance) && distance >= 0 && distance <= 1000)) throw new Error(TEXT.inset);
    const copy = JSON.parse(JSON.stringify(input));
    if (distance === 0) return { input: copy, settings: null };
    const narrowed = copy.parts.map((part) => {
      delete part.box;
      return narrowLetter(part, distance, Clipper);
    });
    const parts = narrowed.map((n) => n.part);
    return {
      input: { ...copy, parts, svg: svgOf(copy.width, copy.height, parts) },
      settings: { distance, parts: narrowed.map((n) => ({ owner: n.part.owner, distance: n.distance })) },
    };
  }

  global.BrennholtNeonSilhouette = { narrowSilhouette, TEXT };
})(typeof self !== 'undefined' ? self : globalThis);
