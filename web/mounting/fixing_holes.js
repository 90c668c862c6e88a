// The workbench's fixing-hole generator: `BrennholtMountingHoles` (the mounting editor page has
// an object of that name of its own, its placement of holes without a frame). Equal letters form
// a group (`BrennholtMountingLetterGroups`); the centre lines of a group's first letter come from
// the centreline engine run on a raster of that letter alone, and holes are sampled along them
// at the hole spacing. A sample counts when it keeps its clearance in every letter of the group,
// where it is mapped by the letters' boxes, and gives a hole in each. Also the material measures
// the tab checks holes with: `clearance` and `bounds`.
(function installFixingHoles(global) {
  'use strict';

  const G = () => global.BrennholtMountingLetterGroups;
  const M = () => global.BrennholtCenterlineMaterial;
  const RASTER_SIDE = 1000;
  const RASTER_MARGIN = 12;
  const MAX_RASTER_PIXELS = 1500000;
  const MAX_HOLES = 10000;
  const CACHE_SIZE = 32;
  const ENGINE_OPTIONS = Object.freeze({
    prune: 1.15,
    straight: 1.4,
    curve: 1.2,
    refine: 3,
    merge: 0.8,
    junction: true,
    bezier: true,
    mixed: true,
    geometric: false,
    canonicalComponents: true,
    continuation: true,
    crossings: true,
    thinning: 'guo',
  });
  const TEXT = {
    raster: 'Invalid centerline raster',
    tooMany: `Too many holes (maximum ${MAX_HOLES})`,
  };

  // Centre lines by letter shape (rings relative to the box), the newest 32.
  const cache = new Map();
  function remember(key, lines) {
    cache.delete(key);
    cache.set(key, lines);
    while (cache.size > CACHE_SIZE) cache.delete(cache.keys().next().value);
    return lines;
  }

  // The letter on a raster of its own: the longer side of its box at 1000 pixels, a margin
  // around it, filled even-odd; the coverage is the alpha channel.
  function raster(polys, box) {
    const scale = RASTER_SIDE / Math.max(box.width, box.height);
    const w = Math.ceil(box.width * scale) + 2 * RASTER_MARGIN;
    const h = Math.ceil(box.height * scale) + 2 * RASTER_MARGIN;
    if (!Number.isFinite(scale) || scale <= 0 || !(w * h <= MAX_RASTER_PIXELS)) throw new Error(TEXT.raster);
    const canvas = global.document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.beginPath();
    for (const ring of polys) {
      ring.forEach((p, i) => {
        const x = RASTER_MARGIN + (p.x - box.x) * scale;
        const y = RASTER_MARGIN + (p.y - box.y) * scale;
        if (i === 0) context.moveTo(x, y);
        else context.lineTo(x, y);
      });
      context.closePath();
    }
    context.fillStyle = '#000';
    context.fill('evenodd');
    const data = context.getImageData(0, 0, w, h).data;
    const mask = new Float32Array(w * h);
    for (let i = 0; i < w * h; i++) mask[i] = data[4 * i + 3] / 255;
    return { mask, w, h, scale };
  }

  // An engine edge as a polyline in millimetres relative to the letter's box.
  function edgeLine(edge, scale) {
    const mm = (p) => ({ x: (p.x + 0.5 - RASTER_MARGIN) / scale, y: (p.y + 0.5 - RASTER_MARGIN) / scale });
    const segments = (edge.segments ?? []).map((s) => ({ type: s.type, p: s.p.map(mm) }));
    const points = segments.length ? [segments[0].p[0]] : [];
    for (const segment of segments) {
      if (segment.type !== 'C') {
        points.push(segment.p[1]);
        continue;
      }
      const n = Math.max(8, Math.min(300, Math.ceil(M().controlLength(segment) / 0.5)));
      for (let k = 1; k <= n; k++) points.push(M().pointAt(segment, k / n));
    }
    return { points, loop: edge.a === edge.b };
  }

  async function centreLines(letter, signal) {
    const key = G().shapeKey(letter.polys, letter.box);
    if (cache.has(key)) return cache.get(key);
    const { mask, w, h, scale } = raster(letter.polys, letter.box);
    const answer = await global.BrennholtCenterlineClient.run({ mask, w, h, opt: { ...ENGINE_OPTIONS } }, { signal });
    return remember(key, (answer.edges ?? []).map((edge) => edgeLine(edge, scale)));
  }

  // Evenly along every line: as many samples as the spacing asks, each in the middle of its
  // stretch; all sorted by y, then x.
  function samples(lines, spacing) {
    const out = [];
    for (const { points } of lines) {
      if (points.length < 2) continue;
      const length = M().polylineLength(points);
      if (!(length >= 0.001)) continue;
      const count = Math.max(1, Math.ceil(length / spacing));
      for (let i = 0; i < count; i++) out.push(M().pointAlong(points, (length * (i + 0.5)) / count).p);
    }
    return out.sort((a, b) => a.y - b.y || a.x - b.x);
  }

  // settings: {diameterMm, stepMm, edgeMm, density}. Answers {holes, skipped, parts, patterns}.
  async function build(parts, settings, progress, signal) {
    const { groups, spacing, margin } = await G().holeGroups(parts, settings, signal);
    const apart = Math.max(settings.diameterMm + settings.edgeMm, 0.2 * spacing);
    const holes = [];
    let skipped = 0;
    let done = 0;
    for (const group of groups) {
      if (signal?.aborted) throw Object.assign(new Error('Cancelled'), { name: 'AbortError' });
      const letters = group.parts;
      const ref = letters[0];
      const lines = await centreLines(ref, signal);
      const accepted = [];
      for (const sample of samples(lines, spacing)) {
        const u = ref.box.width > 0 ? sample.x / ref.box.width : 0;
        const v = ref.box.height > 0 ? sample.y / ref.box.height : 0;
        const mapped = letters.map((letter) => ({ x: letter.box.x + u * letter.box.width, y: letter.box.y + v * letter.box.height }));
        if (mapped.some((p, k) => M().clearance(p, letters[k].polys) < margin)) {
          skipped++;
          continue;
        }
        if (accepted.some((p) => Math.hypot(p.x - sample.x, p.y - sample.y) < apart)) continue;
        accepted.push(sample);
        if (holes.length + letters.length > MAX_HOLES) throw new Error(TEXT.tooMany);
        letters.forEach((letter, k) => holes.push({ x: mapped[k].x, y: mapped[k].y, owner: letter.owner, group: letter.group ?? '', diameterMm: settings.diameterMm }));
      }
      done += letters.length;
      progress?.(done, parts.length);
    }
    return { holes, skipped, parts: parts.length, patterns: groups.length };
  }

  global.BrennholtMountingHoles = Object.freeze({
    build,
    clearance: (point, rings) => M().clearance(point, rings),
    bounds: (rings) => M().bounds(rings),
  });
})(typeof window !== 'undefined' ? window : globalThis);
