// The material of a letter as the centreline pages measure it: the even-odd inside test, the
// clearance of a point (distance to the nearest outline edge, −1 off the material), and the
// exact geometry of line and cubic segments ({type: "L" | "C", p: [{x, y}, ...]}) that the
// refinements sample, split and join, and the arc length along a polyline.
(function installCenterlineMaterial(global) {
  'use strict';

  function inside(p, ring) {
    let result = false;
    for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
      const a = ring[i];
      const b = ring[j];
      if (a.y > p.y !== b.y > p.y && p.x < ((b.x - a.x) * (p.y - a.y)) / (b.y - a.y) + a.x) result = !result;
    }
    return result;
  }

  function segmentDistance(p, a, b) {
    const dx = b.x - a.x;
    const dy = b.y - a.y;
    const l2 = dx * dx + dy * dy;
    const t = l2 > 0 ? Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2)) : 0;
    return Math.hypot(p.x - a.x - dx * t, p.y - a.y - dy * t);
  }

  // −1 outside the outer ring or inside a hole; else the distance to the nearest edge.
  function clearance(p, polys) {
    if (!polys.length || !inside(p, polys[0])) return -1;
    for (let k = 1; k < polys.length; k++) if (inside(p, polys[k])) return -1;
    let best = Infinity;
    for (const ring of polys) {
      for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) best = Math.min(best, segmentDistance(p, ring[j], ring[i]));
    }
    return best;
  }

  // --- Clearance tests through an edge grid ------------------------------------------------

  // Coordinates beyond this go to the plain test: the grid's reasoning assumes no overflow.
  const GRID_LIMIT = 1e100;
  const edgeGrids = new WeakMap(); // outline list -> its grid; outlines are never changed in place

  // The edges of an outline list in a square grid over its box: per ring and grid row the edges
  // whose y range meets the row (for the inside test), per cell the edges whose box meets it.
  function edgeGrid(polys) {
    if (edgeGrids.has(polys)) return edgeGrids.get(polys);
    const box = bounds(polys);
    const extent = Math.max(Math.abs(box.x), Math.abs(box.y), Math.abs(box.x + box.width), Math.abs(box.y + box.height));
    let grid = null;
    if (Number.isFinite(extent) && extent <= GRID_LIMIT) {
      const count = polys.reduce((n, ring) => n + ring.length, 0);
      const side = Math.max(1, Math.ceil(Math.sqrt(count)));
      const w = box.width / side || 1;
      const h = box.height / side || 1;
      const index = (v, origin, size) => Math.min(side - 1, Math.max(0, Math.floor((v - origin) / size)));
      grid = {
        side,
        extent,
        column: (x) => index(x, box.x, w),
        row: (y) => index(y, box.y, h),
        rows: polys.map(() => Array.from({ length: side }, () => [])),
        cells: Array.from({ length: side * side }, () => []),
      };
      polys.forEach((ring, k) => {
        for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
          const edge = [ring[j], ring[i]];
          const r0 = grid.row(Math.min(ring[j].y, ring[i].y));
          const r1 = grid.row(Math.max(ring[j].y, ring[i].y));
          const c0 = grid.column(Math.min(ring[j].x, ring[i].x));
          const c1 = grid.column(Math.max(ring[j].x, ring[i].x));
          for (let r = r0; r <= r1; r++) {
            grid.rows[k][r].push(edge);
            for (let c = c0; c <= c1; c++) grid.cells[r * side + c].push(edge);
          }
        }
      });
    }
    edgeGrids.set(polys, grid);
    return grid;
  }

  // clearance(p, polys) >= threshold, the same answer found from the edges that can decide it:
  // the inside test meets only edges spanning p's row, and an edge whose box stays farther than
  // threshold + slack from p (the slack far above any rounding of the distance) passes.
  function clearanceAtLeast(p, polys, threshold) {
    const grid = polys.length ? edgeGrid(polys) : null;
    const far = Math.max(Math.abs(p.x), Math.abs(p.y), Math.abs(threshold));
    if (!grid || !(far <= GRID_LIMIT)) return clearance(p, polys) >= threshold;
    const row = grid.row(p.y);
    for (let k = 0; k < polys.length; k++) {
      let inRing = false;
      for (const [b, a] of grid.rows[k][row]) {
        if (a.y > p.y !== b.y > p.y && p.x < ((b.x - a.x) * (p.y - a.y)) / (b.y - a.y) + a.x) inRing = !inRing;
      }
      if (k === 0 ? !inRing : inRing) return -1 >= threshold;
    }
    const reach = Math.max(threshold, 0) + 1e-6 + 1e-9 * (far + grid.extent);
    const c0 = grid.column(p.x - reach);
    const c1 = grid.column(p.x + reach);
    for (let r = grid.row(p.y - reach), r1 = grid.row(p.y + reach); r <= r1; r++) {
      for (let c = c0; c <= c1; c++) {
        for (const [a, b] of grid.cells[r * grid.side + c]) if (!(segmentDistance(p, a, b) >= threshold)) return false;
      }
    }
    return true;
  }

  function bounds(polys) {
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    for (const ring of polys) {
      for (const p of ring) {
        x0 = Math.min(x0, p.x);
        y0 = Math.min(y0, p.y);
        x1 = Math.max(x1, p.x);
        y1 = Math.max(y1, p.y);
      }
    }
    return { x: x0, y: y0, width: x1 - x0, height: y1 - y0 };
  }

  // --- Segments ---------------------------------------------------------------------------

  const lerp = (a, b, t) => ({ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t });

  function pointAt(seg, t) {
    const p = seg.p;
    if (seg.type !== 'C') return lerp(p[0], p[1], t);
    const u = 1 - t;
    return {
      x: u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
      y: u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y,
    };
  }

  // Unit direction of travel at parameter t.
  function tangentAt(seg, t) {
    const p = seg.p;
    let d;
    if (seg.type !== 'C') d = { x: p[1].x - p[0].x, y: p[1].y - p[0].y };
    else {
      const u = 1 - t;
      d = {
        x: 3 * (u * u * (p[1].x - p[0].x) + 2 * u * t * (p[2].x - p[1].x) + t * t * (p[3].x - p[2].x)),
        y: 3 * (u * u * (p[1].y - p[0].y) + 2 * u * t * (p[2].y - p[1].y) + t * t * (p[3].y - p[2].y)),
      };
      if (Math.hypot(d.x, d.y) < 1e-12) d = { x: p[3].x - p[0].x, y: p[3].y - p[0].y };
    }
    const l = Math.hypot(d.x, d.y);
    return l > 0 ? { x: d.x / l, y: d.y / l } : { x: 0, y: 0 };
  }

  // Exact split at t (de Casteljau): [first part, second part].
  function split(seg, t) {
    const p = seg.p;
    if (seg.type !== 'C') {
      const m = lerp(p[0], p[1], t);
      return [
        { type: 'L', p: [p[0], m] },
        { type: 'L', p: [m, p[1]] },
      ];
    }
    const a = lerp(p[0], p[1], t);
    const b = lerp(p[1], p[2], t);
    const c = lerp(p[2], p[3], t);
    const d = lerp(a, b, t);
    const e = lerp(b, c, t);
    const f = lerp(d, e, t);
    return [
      { type: 'C', p: [p[0], a, d, f] },
      { type: 'C', p: [f, e, c, p[3]] },
    ];
  }

  // The piece of a segment between parameters t0 < t1.
  function slice(seg, t0, t1) {
    if (t0 <= 0 && t1 >= 1) return seg;
    const [, rest] = t0 > 0 ? split(seg, t0) : [null, seg];
    if (t1 >= 1) return rest;
    return split(rest, (t1 - t0) / (1 - t0))[0];
  }

  function controlLength(seg) {
    let l = 0;
    for (let i = 1; i < seg.p.length; i++) l += Math.hypot(seg.p[i].x - seg.p[i - 1].x, seg.p[i].y - seg.p[i - 1].y);
    return l;
  }

  // Points at n equal parameter steps (n + 1 points).
  function sample(seg, n) {
    const out = [];
    for (let k = 0; k <= n; k++) out.push(pointAt(seg, k / n));
    return out;
  }

  function length(seg, n = 32) {
    return seg.type !== 'C' ? controlLength(seg) : polylineLength(sample(seg, n));
  }

  // --- Polylines ([{x, y}, ...]) -----------------------------------------------------------

  function polylineLength(pts) {
    let l = 0;
    for (let i = 1; i < pts.length; i++) l += Math.hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
    return l;
  }

  // The point `p` at arc length `at` along the polyline (its last point beyond the end) and the
  // index `i` of the point that ends its stretch.
  function pointAlong(pts, at) {
    let run = 0;
    for (let i = 1; i < pts.length; i++) {
      const d = Math.hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
      if (run + d >= at) {
        const t = d > 0 ? (at - run) / d : 0;
        return { p: { x: pts[i - 1].x + (pts[i].x - pts[i - 1].x) * t, y: pts[i - 1].y + (pts[i].y - pts[i - 1].y) * t }, i };
      }
      run += d;
    }
    return { p: pts[pts.length - 1], i: pts.length - 1 };
  }

  const reverse = (seg) => ({ ...seg, p: [...seg.p].reverse() });

  // A dense polyline of segments: lines as they are, cubics in max(8, min(600, ⌈control
  // polygon length / 0.4⌉)) steps.
  function densePoints(segments) {
    if (!segments.length) return [];
    const out = [{ ...segments[0].p[0] }];
    for (const seg of segments) {
      if (seg.type !== 'C') {
        out.push({ ...seg.p[1] });
        continue;
      }
      const n = Math.max(8, Math.min(600, Math.ceil(controlLength(seg) / 0.4)));
      for (let k = 1; k <= n; k++) out.push(pointAt(seg, k / n));
    }
    return out;
  }

  global.BrennholtCenterlineMaterial = {
    inside,
    segmentDistance,
    clearance,
    clearanceAtLeast,
    bounds,
    pointAt,
    tangentAt,
    split,
    slice,
    controlLength,
    sample,
    length,
    reverse,
    densePoints,
    polylineLength,
    pointAlong,
  };
})(typeof self !== 'undefined' ? self : globalThis);
