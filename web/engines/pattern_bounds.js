// Workbench page code: `BrennholtPatternBounds`. A pattern places copies of one part by raster
// masks, and a raster is the outline only to part of a pixel: turned copies can poke out of the
// sheet by a fraction of a pixel, and neighbours can come closer than the gap, where the raster
// cannot see it. This gives exact bounds of a turned copy (its real curves and its raster), an
// inside-the-sheet test with them, and a final guard that measures the copies' real outlines
// (nesting/real_gap.js) and, when two come closer than the gap, widens the lattice in steps of
// 0.1 % until it holds. Bounds are raster pixels relative to the centre of a copy's turned box.

(function installPatternBounds(global) {
  'use strict';

  const GUARD_STEPS = 20;
  const GUARD_STEP = 0.001;
  // Copies at the same relative place are measured once: their offset to 1/10000 pixel.
  const OFFSET_UNITS = 10000;
  // What turned coordinates lose to rounding: a pair at the gap to within this is at the gap.
  const ROUNDING_MM = 1e-6;
  const GUARD_TEXT = {
    en: 'Pattern could not preserve the requested curve gap. Try a finer raster.',
    uk: 'Патерн не зміг зберегти заданий проміжок між кривими. Спробуйте точніший растр.',
  };

  const boundsCache = new WeakMap();
  const outlineCache = new WeakMap();
  const cacheOf = (store, part) => {
    if (!store.has(part)) store.set(part, new Map());
    return store.get(part);
  };

  const norm = (angle) => ((Number(angle) % 360) + 360) % 360;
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

  async function get(part, angle, resMm) {
    if (isProxy(part)) return null;
    const key = `${norm(angle)}|${resMm}`;
    const cache = cacheOf(boundsCache, part);
    if (cache.has(key)) return cache.get(key);
    let bounds = null;
    try {
      const nodes = sourceNodes(part);
      const t = copyTransform(part, angle, resMm);
      const exact = nodes ? global.__bhOriginalTransformedBounds(nodes, t.matrix) : null;
      if (exact) {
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

  // The part's outline placed at pixel (0, 0) turned by `angle`, as the result drawings place
  // it, in drawing units; null when the part has nothing to measure.
  function outlineAt(part, angle, resMm) {
    const key = `${norm(angle)}|${resMm}`;
    const cache = cacheOf(outlineCache, part);
    if (!cache.has(key)) {
      const rings = cache.get('rings') ?? global.bhGapRings(part.group);
      cache.set('rings', rings);
      cache.set(key, rings.length > 0 ? global.bhGapPose(rings, global.__fsPlacementMatrix(part, { x: 0, y: 0, angle }, resMm)) : null);
    }
    return cache.get(key);
  }

  const moved = (outline, dx, dy) => global.bhGapPose(outline.rings, { a: 1, b: 0, c: 0, d: 1, e: dx, f: dy });

  // The real gap of a result: {ok, closestMm}. `ok` is true when no two copies come closer than
  // the gap (and, for copies of a family that differ a little, its deviation on either side),
  // false when two do, null when the part has no outline to measure; `closestMm` is the
  // smallest distance found within the gap, or null.
  function measure(result, part, resMm, gapMm) {
    const copies = result?.placed ?? [];
    const u = upmOf();
    const need = (gapMm + 2 * (Number(part.copyFamilyDeviation) || 0) - ROUNDING_MM) * u;
    const pixel = resMm * u;
    const placed = [];
    for (const copy of copies) {
      const outline = outlineAt(part, copy.angle, resMm);
      if (!outline) return { ok: null, closestMm: null };
      const [x, y] = [copy.x * pixel, copy.y * pixel];
      placed.push({ copy, outline, box: { x0: outline.box.x0 + x, y0: outline.box.y0 + y, x1: outline.box.x1 + x, y1: outline.box.y1 + y } });
    }
    placed.sort((p, q) => p.box.x0 - q.box.x0);
    const known = new Map();
    let closest = Infinity;
    for (let i = 0; i < placed.length; i++) {
      stopped();
      for (let j = i + 1; j < placed.length && placed[j].box.x0 <= placed[i].box.x1 + need; j++) {
        const [p, q] = [placed[i], placed[j]];
        if (global.bhGapBoxDistance(p.box, q.box) >= need) continue;
        const dx = Math.round((q.copy.x - p.copy.x) * OFFSET_UNITS) / OFFSET_UNITS;
        const dy = Math.round((q.copy.y - p.copy.y) * OFFSET_UNITS) / OFFSET_UNITS;
        const key = `${norm(p.copy.angle)}|${norm(q.copy.angle)}|${dx}|${dy}`;
        if (!known.has(key)) known.set(key, global.bhGapPairDistance(p.outline, moved(q.outline, dx * pixel, dy * pixel), need));
        closest = Math.min(closest, known.get(key));
      }
    }
    return { ok: !(closest < need), closestMm: closest < need ? closest / u : null };
  }

  // True when no two copies come closer than the gap in their real outlines; null when it
  // cannot be decided.
  function separated(result, part, resMm, gapMm) {
    return measure(result, part, resMm, gapMm).ok;
  }

  const scaleVector = (v, factor) => ({ dx: v.dx * factor, dy: v.dy * factor });
  const log = (kind, text) => {
    try {
      global.__bhDebugLog?.(kind, text);
    } catch {
      // The log never breaks a run.
    }
  };

  async function finish(candidate, part, familyCount, resMm, sheet, phaseGrid) {
    if (!candidate) return candidate;
    const gapMm = Number(sheet.gapMm ?? global.bhGapMm?.()) || 0;
    const first = measure(candidate, part, resMm, gapMm);
    if (first.ok === null) log('warn', `PATTERN GAP CHECK · no outline to measure · the raster's gap only`);
    if (first.ok !== false) return candidate;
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
      if (measure(answer, part, resMm, gapMm).ok === true && inside(answer, part, resMm, sheet.w, sheet.h)) {
        log('info', `PATTERN GAP CHECK · closest ${first.closestMm.toFixed(3)} mm of ${gapMm} mm · lattice widened ×${factor.toFixed(3)} · ${answer.count} copies`);
        return { ...candidate, ...answer, fitV1: v1, fitV2: v2, edgeCompacted: false, clearanceScale: factor };
      }
    }
    log('warn', `PATTERN GAP CHECK · closest ${first.closestMm.toFixed(3)} mm of ${gapMm} mm · no lattice within ×${(1 + GUARD_STEP * GUARD_STEPS).toFixed(3)} keeps it`);
    throw new Error(document.getElementById('uiLanguage')?.value === 'en' ? GUARD_TEXT.en : GUARD_TEXT.uk);
  }

  global.BrennholtPatternBounds = Object.freeze({ get, basis, inside, finish, separated, measure });
})(window);
