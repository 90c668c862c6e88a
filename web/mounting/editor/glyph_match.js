// Copies of a letter for hand edits: `BrennholtLabGlyphMatch`. Two letters are copies when
// they have as many contours, boxes of the same size within 0.2 mm, matching outer contours
// and a distinct matching contour for every hole. Contours match when every edge of each,
// sampled at most 2 mm apart, lies within 0.2 mm of the other's boundary.
(function installGlyphMatch(global) {
  'use strict';

  const TOLERANCE = 0.2;
  const LIMIT = TOLERANCE * TOLERANCE + 1e-12;

  function boxOf(rings) {
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    for (const ring of rings) {
      for (const p of ring) {
        x0 = Math.min(x0, p.x);
        y0 = Math.min(y0, p.y);
        x1 = Math.max(x1, p.x);
        y1 = Math.max(y1, p.y);
      }
    }
    return { x: x0, y: y0, width: x1 - x0, height: y1 - y0 };
  }

  // Per contour its points relative to the box origin, with its edges and their boxes.
  function descriptor(part) {
    const box = boxOf(part.polys);
    const contours = part.polys.map((ring) => {
      const points = ring.map((p) => ({ x: p.x - box.x, y: p.y - box.y }));
      const edges = points.map((a, i) => {
        const b = points[(i + 1) % points.length];
        return { a, b, x0: Math.min(a.x, b.x) - TOLERANCE, x1: Math.max(a.x, b.x) + TOLERANCE, y0: Math.min(a.y, b.y) - TOLERANCE, y1: Math.max(a.y, b.y) + TOLERANCE };
      });
      return { points, edges };
    });
    return { box, contours };
  }

  function squaredDistance(p, a, b) {
    const dx = b.x - a.x;
    const dy = b.y - a.y;
    const length = dx * dx + dy * dy;
    const t = length > 0 ? Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / length)) : 0;
    const x = a.x + t * dx - p.x;
    const y = a.y + t * dy - p.y;
    return x * x + y * y;
  }

  const near = (p, contour) => contour.edges.some((e) => p.x >= e.x0 && p.x <= e.x1 && p.y >= e.y0 && p.y <= e.y1 && squaredDistance(p, e.a, e.b) <= LIMIT);

  function liesOn(one, other) {
    for (const { a, b } of one.edges) {
      const length = Math.hypot(b.x - a.x, b.y - a.y);
      const steps = Math.max(2, Math.ceil(length / 2));
      for (let k = 0; k < steps; k++) {
        const t = k / steps;
        if (!near({ x: a.x + t * (b.x - a.x), y: a.y + t * (b.y - a.y) }, other)) return false;
      }
    }
    return true;
  }

  const contoursMatch = (a, b) => liesOn(a, b) && liesOn(b, a);

  function copies(a, b) {
    if (a.contours.length !== b.contours.length) return false;
    if (Math.abs(a.box.width - b.box.width) > TOLERANCE || Math.abs(a.box.height - b.box.height) > TOLERANCE) return false;
    if (!contoursMatch(a.contours[0], b.contours[0])) return false;
    const used = new Set([0]);
    for (let i = 1; i < a.contours.length; i++) {
      let found = -1;
      for (let j = 1; j < b.contours.length && found < 0; j++) if (!used.has(j) && contoursMatch(a.contours[i], b.contours[j])) found = j;
      if (found < 0) return false;
      used.add(found);
    }
    return true;
  }

  const cache = new WeakMap(); // parts list -> Map(owner -> [copy parts])

  // The other letters of `parts` that are copies of the letter `owner`.
  function copiesOf(parts, owner) {
    if (!cache.has(parts)) cache.set(parts, new Map());
    const known = cache.get(parts);
    if (known.has(owner)) return known.get(owner);
    const described = parts.map((part) => ({ part, d: descriptor(part) }));
    const self = described.find((entry) => entry.part.owner === owner);
    const found = self ? described.filter((entry) => entry !== self && copies(self.d, entry.d)).map((entry) => entry.part) : [];
    known.set(owner, found);
    return found;
  }

  global.BrennholtLabGlyphMatch = Object.freeze({ descriptor, copies, copiesOf, boxOf });
})(typeof window !== 'undefined' ? window : globalThis);
