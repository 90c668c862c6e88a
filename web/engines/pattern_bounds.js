// Workbench page code: `BrennholtPatternBounds`. Copies of a pattern turned by angles that are
// not quarter turns can poke out of the sheet by a fraction of a pixel, and neighbours can come
// closer than the gap, where the raster cannot see it. This gives exact bounds of a turned copy
// (its real curves and its raster), an inside-the-sheet test with them, and a final guard that
// measures the real gap between copies with polygon offsets and widens the lattice in steps of
// 0.1 % until it holds. Coordinates are raster pixels relative to the centre of a copy's turned
// box; boundary polygons are in 1/10000 pixel.

// A node's single closed contour under a matrix (and its own transform), flattened to 0.005 mm;
// null for compound or open contours.
function __bhPatternBoundaryPolygon(node, matrix) {
  const tag = bhLocalName(node);
  if (tag === 'line' || tag === 'polyline') return null;
  if (tag === 'path') {
    const d = String(node.getAttribute('d') ?? '').trim();
    if ((d.match(/[Mm]/g) ?? []).length !== 1 || !/[Zz]\s*$/.test(d)) return null;
  }
  const upm = Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1;
  const own = __velmoraSvgTransformMatrix(node.getAttribute('transform'));
  const m = __velmoraSvgMatrixMultiply(matrix, own);
  const scale = Math.max(1e-12, Math.hypot(m.a, m.b), Math.hypot(m.c, m.d));
  const parser = window.SvgParser;
  const saved = parser.getTolerance();
  try {
    parser.config({ tolerance: (0.005 * upm) / scale });
    const points = parser.polygonify(node).map((p) => bhTransformPoint(m, p.x, p.y));
    return points.length >= 3 && points.every((p) => Number.isFinite(p.x) && Number.isFinite(p.y)) ? points : null;
  } finally {
    parser.config({ tolerance: saved });
  }
}

(function installPatternBounds(global) {
  'use strict';

  const UNITS = 10000;
  const GUARD_STEPS = 20;
  const GUARD_STEP = 0.001;
  const CLEARANCE_MM = 0.012;
  const GUARD_TEXT = {
    en: 'Pattern could not preserve the requested curve gap. Try a finer raster.',
    uk: 'Патерн не зміг зберегти заданий проміжок між кривими. Спробуйте точніший растр.',
  };

  const boundsCache = new WeakMap();
  const polygonCache = new WeakMap();
  const offsetCache = new WeakMap();
  const cacheOf = (store, part) => {
    if (!store.has(part)) store.set(part, new Map());
    return store.get(part);
  };

  const norm = (angle) => ((Number(angle) % 360) + 360) % 360;
  const orth = (angle) => Math.abs(norm(angle) / 90 - Math.round(norm(angle) / 90)) < 1e-9;
  const upmOf = () => (Number(global.meta?.upm) > 0 ? Number(global.meta.upm) : 1);
  const isProxy = (part) => part?.group?.hasAttribute?.('data-brennholt-group-proxy') === true;
  const stopped = () => {
    if (global.tcStopRequested === true) {
      const error = new Error('stopped');
      error.bhStopped = true;
      throw error;
    }
  };

  function turnedBox(part, angle) {
    const r = (angle * Math.PI) / 180;
    const c = Math.abs(Math.cos(r));
    const s = Math.abs(Math.sin(r));
    return { w: part.w * c + part.h * s, h: part.w * s + part.h * c };
  }

  // The source nodes the part was built from; null when any is missing.
  function sourceNodes(part) {
    const archive = global.sourceArchive;
    const indices = archive?.physicalParts?.[part.index]?.sourceIndices ?? [part.index];
    const nodes = indices.map((i) => archive?.items?.[i]?.node);
    return nodes.length > 0 && nodes.every(Boolean) ? nodes : null;
  }

  // Source units → pixels relative to the turned box's centre.
  function copyTransform(part, angle, resMm) {
    const turn = global.__velmoraGlobalMatrixForAnyRotation({ x: part.x, y: part.y, w: part.w, h: part.h }, angle, resMm);
    const own = __velmoraSvgTransformMatrix(part.group?.getAttribute?.('transform'));
    const box = turnedBox(part, angle);
    return { matrix: __velmoraSvgMatrixMultiply(turn, own), scale: resMm * upmOf(), cx: part.x + box.w / 2, cy: part.y + box.h / 2, box };
  }

  function polygon(part, angle, resMm) {
    const key = `${norm(angle)}|${resMm}`;
    const cache = cacheOf(polygonCache, part);
    if (cache.has(key)) return cache.get(key);
    let result = null;
    try {
      const nodes = sourceNodes(part);
      if (nodes?.length === 1 && !isProxy(part)) {
        const t = copyTransform(part, angle, resMm);
        const points = __bhPatternBoundaryPolygon(nodes[0], t.matrix);
        if (points) {
          let path = points.map((p) => ({ X: Math.round((p.x / t.scale - t.cx) * UNITS), Y: Math.round((p.y / t.scale - t.cy) * UNITS) }));
          if (global.ClipperLib.Clipper.Area(path) < 0) path = path.reverse();
          if (global.ClipperLib.Clipper.Area(path) > 0) result = path;
        }
      }
    } catch {
      result = null;
    }
    cache.set(key, result);
    return result;
  }

  async function get(part, angle, resMm) {
    if (orth(angle) || isProxy(part)) return null;
    const key = `${norm(angle)}|${resMm}`;
    const cache = cacheOf(boundsCache, part);
    if (cache.has(key)) return cache.get(key);
    let bounds = null;
    try {
      const nodes = sourceNodes(part);
      const t = copyTransform(part, angle, resMm);
      const exact = nodes ? global.__bhOriginalTransformedBounds(nodes, t.matrix) : null;
      if (exact && polygon(part, angle, resMm)) {
        const curve = [exact[0] / t.scale - t.cx, exact[1] / t.scale - t.cy, exact[2] / t.scale - t.cx, exact[3] / t.scale - t.cy];
        const gapPx = Math.max(0, Math.ceil((Number(global.bhGapMm?.()) || 0) / resMm));
        const variant = await global.__tcVariant(part, angle, gapPx);
        const p = variant.p;
        let minC = Infinity;
        let maxC = -Infinity;
        let minR = Infinity;
        let maxR = -Infinity;
        p.runs.forEach((row, y) => {
          for (const [a, b] of row) {
            minC = Math.min(minC, a);
            maxC = Math.max(maxC, b + 1);
            minR = Math.min(minR, y);
            maxR = Math.max(maxR, y + 1);
          }
        });
        const ox = p.x - variant.w / 2;
        const oy = p.y - variant.h / 2;
        const raster = [minC + ox, minR + oy, maxC + ox, maxR + oy];
        const widen = (Number(part.copyFamilyDeviation) || 0) / resMm + 1e-6;
        const union = [Math.min(curve[0], raster[0]) - widen, Math.min(curve[1], raster[1]) - widen, Math.max(curve[2], raster[2]) + widen, Math.max(curve[3], raster[3]) + widen];
        const hw = t.box.w / 2 + 2;
        const hh = t.box.h / 2 + 2;
        const valid = union.every(Number.isFinite) && union[0] < union[2] && union[1] < union[3] && union[0] >= -hw && union[2] <= hw && union[1] >= -hh && union[3] <= hh;
        bounds = valid ? union : null;
      }
    } catch {
      bounds = null;
    }
    cache.set(key, bounds);
    return bounds;
  }

  async function basis(part, copies, resMm) {
    for (const copy of copies) {
      const bounds = await get(part, copy.angle, resMm);
      if (bounds) copy.bounds = bounds;
    }
    return copies;
  }

  function inside(result, part, resMm, w, h) {
    for (const copy of result?.placed ?? []) {
      const cached = cacheOf(boundsCache, part).get(`${norm(copy.angle)}|${resMm}`);
      if (!cached) continue;
      const eps = 1e-6;
      if (copy.cx + cached[0] < -eps || copy.cy + cached[1] < -eps || copy.cx + cached[2] > w + eps || copy.cy + cached[3] > h + eps) return false;
    }
    return true;
  }

  function offsetShape(part, angle, resMm, gapMm) {
    const key = `${norm(angle)}|${resMm}|${gapMm}`;
    const cache = cacheOf(offsetCache, part);
    if (cache.has(key)) return cache.get(key);
    const path = polygon(part, angle, resMm);
    let shape = null;
    if (path) {
      const C = global.ClipperLib;
      const offset = new C.ClipperOffset(2, 5);
      offset.AddPath(path, C.JoinType.jtRound, C.EndType.etClosedPolygon);
      const paths = new C.Paths();
      offset.Execute(paths, ((gapMm / 2 + CLEARANCE_MM + (Number(part.copyFamilyDeviation) || 0)) / resMm) * UNITS);
      const all = paths.flat();
      const xs = all.map((p) => p.X);
      const ys = all.map((p) => p.Y);
      shape = { paths, box: [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)] };
    }
    cache.set(key, shape);
    return shape;
  }

  // True when no two copies come closer than the gap; null when it cannot be decided.
  function separated(result, part, resMm, gapMm) {
    const C = global.ClipperLib;
    const shapes = new Map();
    for (const copy of result.placed) {
      const key = norm(copy.angle);
      if (!shapes.has(key)) shapes.set(key, offsetShape(part, copy.angle, resMm, gapMm));
      if (!shapes.get(key)) return null;
    }
    const tested = new Set();
    const copies = result.placed;
    for (let i = 0; i < copies.length; i++) {
      for (let j = i + 1; j < copies.length; j++) {
        stopped();
        const a = shapes.get(norm(copies[i].angle));
        const b = shapes.get(norm(copies[j].angle));
        const dx = Math.round((copies[j].cx - copies[i].cx) * UNITS);
        const dy = Math.round((copies[j].cy - copies[i].cy) * UNITS);
        if (a.box[2] < b.box[0] + dx || b.box[2] + dx < a.box[0] || a.box[3] < b.box[1] + dy || b.box[3] + dy < a.box[1]) continue;
        const key = `${norm(copies[i].angle)}|${norm(copies[j].angle)}|${dx}|${dy}`;
        if (tested.has(key)) continue;
        tested.add(key);
        const clipper = new C.Clipper();
        clipper.AddPaths(a.paths, C.PolyType.ptSubject, true);
        clipper.AddPaths(
          b.paths.map((path) => path.map((p) => ({ X: p.X + dx, Y: p.Y + dy }))),
          C.PolyType.ptClip,
          true,
        );
        const overlap = new C.Paths();
        clipper.Execute(C.ClipType.ctIntersection, overlap, C.PolyFillType.pftNonZero, C.PolyFillType.pftNonZero);
        if (overlap.some((path) => Math.abs(C.Clipper.Area(path)) > 1)) return false;
      }
    }
    return true;
  }

  const scaleVector = (v, factor) => ({ dx: v.dx * factor, dy: v.dy * factor });

  async function finish(candidate, part, familyCount, resMm, sheet, phaseGrid) {
    if (!candidate || (candidate.placed ?? []).every((copy) => orth(copy.angle))) return candidate;
    const gapMm = Number(sheet.gapMm ?? global.bhGapMm?.()) || 0;
    if (separated(candidate, part, resMm, gapMm) !== false) return candidate;
    const pattern = candidate.pattern ?? {};
    const motif = Array.isArray(pattern.basis) && pattern.basis.length > 0 ? pattern.basis : [{ cx: part.w / 2, cy: part.h / 2, angle: 0 }];
    const A = Number(candidate.angle) || 0;
    const r = (A * Math.PI) / 180;
    for (let step = 1; step <= GUARD_STEPS; step++) {
      stopped();
      await new Promise((resolve) => setTimeout(resolve, 0));
      const factor = 1 + GUARD_STEP * step;
      const copies = motif.map((copy) => {
        const angle = norm(Number(copy.angle) + A);
        const box = turnedBox(part, angle);
        return {
          cx: (copy.cx * Math.cos(r) - copy.cy * Math.sin(r)) * factor,
          cy: (copy.cx * Math.sin(r) + copy.cy * Math.cos(r)) * factor,
          angle,
          w: box.w,
          h: box.h,
        };
      });
      await basis(part, copies, resMm);
      const v1 = scaleVector(candidate.fitV1, factor);
      const v2 = scaleVector(candidate.fitV2, factor);
      const answer = await global.__tcPatternFit(
        {
          partW: part.w,
          partH: part.h,
          familyCount,
          sheetW: sheet.w,
          sheetH: sheet.h,
          v1,
          v2,
          basis: copies.map(({ cx, cy, angle, w, h, bounds }) => (bounds ? { cx, cy, angle, w, h, bounds } : { cx, cy, angle, w, h })),
          phaseGrid,
        },
        phaseGrid,
      );
      if (separated(answer, part, resMm, gapMm) === true && inside(answer, part, resMm, sheet.w, sheet.h)) {
        return { ...candidate, ...answer, fitV1: v1, fitV2: v2, edgeCompacted: false, clearanceScale: factor };
      }
    }
    throw new Error(document.getElementById('uiLanguage')?.value === 'en' ? GUARD_TEXT.en : GUARD_TEXT.uk);
  }

  global.BrennholtPatternBounds = Object.freeze({ get, basis, inside, finish, separated });
})(window);
