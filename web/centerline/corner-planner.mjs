// Corner fillets of neon paths (`roundPaths`): at every sharp corner of a sampled path, the
// largest circular fillet up to a maximum radius that is tangent to the path on both sides and
// keeps clear of every other path. Junctions (corners that touch another path) and near
// reversals are left alone. Each fillet records where it starts and ends along the original path
// (arc lengths), so that positions measured on the path keep their meaning; the rounded paths
// are for construction only. Shared by the centreline editor and the 3-D print page.

const MERGE = 0.01;
const STRAIGHT = 1e-7;
const MIN_TURN = Math.PI / 180;
const GENTLE_TURN = (20 * Math.PI) / 180;
const SMOOTH_VERTEX = (12 * Math.PI) / 180;
const NEAR_REVERSAL = Math.PI - 0.01;
const CLEARANCE = 0.05;
const TOUCH = 0.051;
const REFINE = 0.0005;
const GRID = 2;
// Supports tried on each side of a corner, nearest first: far enough for any fillet that fits
// between the neighbouring corners of a finely sampled curve, and a bound on the pairs.
const MAX_SUPPORTS = 32;

const sub = (a, b) => [a[0] - b[0], a[1] - b[1]];
const add = (a, b) => [a[0] + b[0], a[1] + b[1]];
const mul = (a, k) => [a[0] * k, a[1] * k];
const dot = (a, b) => a[0] * b[0] + a[1] * b[1];
const cross = (a, b) => a[0] * b[1] - a[1] * b[0];
const dist = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1]);
const unit = (a) => {
  const l = Math.hypot(a[0], a[1]);
  return l > 0 ? [a[0] / l, a[1] / l] : [0, 0];
};
const perp = (a) => [-a[1], a[0]];
const turnOf = (u, v) => Math.atan2(cross(u, v), dot(u, v));

function segmentDistance(p, a, b) {
  const d = sub(b, a);
  const l2 = dot(d, d);
  const t = l2 > 0 ? Math.max(0, Math.min(1, dot(sub(p, a), d) / l2)) : 0;
  return dist(p, add(a, mul(d, t)));
}

export function segmentsCross(a, b, c, d) {
  const d1 = cross(sub(b, a), sub(c, a));
  const d2 = cross(sub(b, a), sub(d, a));
  const d3 = cross(sub(d, c), sub(a, c));
  const d4 = cross(sub(d, c), sub(b, c));
  return d1 * d2 < 0 && d3 * d4 < 0;
}

export function segmentSegmentDistance(a, b, c, d) {
  if (segmentsCross(a, b, c, d)) return 0;
  return Math.min(segmentDistance(a, c, d), segmentDistance(b, c, d), segmentDistance(c, a, b), segmentDistance(d, a, b));
}

// The path's nodes with their arc lengths along the original points: near nodes merged, nodes
// on the straight line between their neighbours removed.
function pathNodes(path) {
  const pts = path.points;
  const nodes = [];
  let s = 0;
  for (let i = 0; i < pts.length; i++) {
    if (i > 0) s += dist(pts[i - 1], pts[i]);
    const last = nodes[nodes.length - 1];
    if (last && dist(last.p, pts[i]) < MERGE) {
      if (!path.closed && i === pts.length - 1) nodes[nodes.length - 1] = { p: pts[i], s };
      continue;
    }
    nodes.push({ p: pts[i], s });
  }
  const total = s + (path.closed && pts.length > 1 ? dist(pts[pts.length - 1], pts[0]) : 0);
  if (path.closed && nodes.length > 1 && dist(nodes[nodes.length - 1].p, nodes[0].p) < MERGE) nodes.pop();
  let changed = true;
  while (changed && nodes.length > (path.closed ? 3 : 2)) {
    changed = false;
    for (let i = path.closed ? 0 : 1; i < (path.closed ? nodes.length : nodes.length - 1) && nodes.length > (path.closed ? 3 : 2); i++) {
      const a = nodes[(i - 1 + nodes.length) % nodes.length].p;
      const b = nodes[i].p;
      const c = nodes[(i + 1) % nodes.length].p;
      if (segmentDistance(b, a, c) <= STRAIGHT && dot(sub(b, a), sub(c, b)) > 0) {
        nodes.splice(i, 1);
        i--;
        changed = true;
      }
    }
  }
  return { nodes, total };
}

// A grid of every segment of every path, for the clearance tests: each segment is entered in
// the cells it passes (walked in half-cell steps), the cell size growing with the drawing so
// that long straight lines never fill a grid of their bounding box.
function segmentIndex(all) {
  const cells = new Map();
  const key = (x, y) => `${x},${y}`;
  const box = boxOf(all.flatMap((path) => path.nodes.map((node) => node.p)));
  const cell = Math.max(GRID, Math.hypot(box[2] - box[0], box[3] - box[1]) / 512 || GRID);
  const enter = (x, y, seg) => {
    const k = key(x, y);
    if (!cells.has(k)) cells.set(k, new Set());
    cells.get(k).add(seg);
  };
  all.forEach((path, pi) => {
    const n = path.nodes.length;
    const count = path.closed ? n : n - 1;
    for (let i = 0; i < count; i++) {
      const a = path.nodes[i].p;
      const b = path.nodes[(i + 1) % n].p;
      const seg = { path: pi, index: i, a, b };
      const steps = Math.max(1, Math.ceil((2 * dist(a, b)) / cell));
      for (let k = 0; k <= steps; k++) {
        const x = Math.floor((a[0] + ((b[0] - a[0]) * k) / steps) / cell);
        const y = Math.floor((a[1] + ((b[1] - a[1]) * k) / steps) / cell);
        // The neighbouring cells too: a half-cell step can cut a cell's corner.
        for (let dx = -1; dx <= 1; dx++) for (let dy = -1; dy <= 1; dy++) enter(x + dx, y + dy, seg);
      }
    }
  });
  return {
    // Segments whose cells meet the box, each once.
    near(query, pad) {
      const out = new Set();
      for (let x = Math.floor((query[0] - pad) / cell); x <= Math.floor((query[2] + pad) / cell); x++) {
        for (let y = Math.floor((query[1] - pad) / cell); y <= Math.floor((query[3] + pad) / cell); y++) {
          for (const seg of cells.get(key(x, y)) ?? []) out.add(seg);
        }
      }
      return out;
    },
  };
}

function boxOf(points) {
  const box = [Infinity, Infinity, -Infinity, -Infinity];
  for (const p of points) {
    box[0] = Math.min(box[0], p[0]);
    box[1] = Math.min(box[1], p[1]);
    box[2] = Math.max(box[2], p[0]);
    box[3] = Math.max(box[3], p[1]);
  }
  return box;
}

// Chords of a fillet's sampled arc: step at most min(5°, the angle of a 0.01 mm chord error).
function arcSteps({ radius, angle }) {
  const tolerance = Math.min(0.01, radius / 10);
  const step = Math.min((5 * Math.PI) / 180, 2 * Math.acos(Math.max(-1, 1 - tolerance / radius)));
  return Math.max(1, Math.ceil(angle / step));
}

// The length of a fillet's sampled arc, as it lies in the rounded path.
export function filletArcLength(fillet) {
  const count = arcSteps(fillet);
  return 2 * fillet.radius * Math.sin(fillet.angle / (2 * count)) * count;
}

// Arc sample points of a fillet.
function arcPoints(fillet) {
  const { centre, radius, from, angle, sign } = fillet;
  const count = arcSteps(fillet);
  const start = Math.atan2(from[1] - centre[1], from[0] - centre[0]);
  return Array.from({ length: count + 1 }, (_, k) => {
    const a = start + sign * (angle * k) / count;
    return [centre[0] + radius * Math.cos(a), centre[1] + radius * Math.sin(a)];
  });
}

function planPath(pi, all, index, maxRadius, stats) {
  const path = all[pi];
  const nodes = path.nodes;
  const n = nodes.length;
  const closed = path.closed;
  const segCount = closed ? n : n - 1;
  const segAt = (i) => ({ a: nodes[((i % n) + n) % n].p, b: nodes[(((i + 1) % n) + n) % n].p, index: ((i % n) + n) % n });
  const dirOf = (i) => unit(sub(segAt(i).b, segAt(i).a));
  // Corners: turn of at least 1°, not a gentle bend, not a junction.
  const turns = nodes.map((node, i) => {
    if (!closed && (i === 0 || i === n - 1)) return 0;
    return turnOf(dirOf(i - 1), dirOf(i));
  });
  const corners = [];
  for (let i = 0; i < n; i++) {
    const turn = Math.abs(turns[i]);
    if (turn < MIN_TURN) continue;
    const neighbours = [turns[(i - 1 + n) % n], turns[(i + 1) % n]].map(Math.abs);
    if (turn < GENTLE_TURN && neighbours.some((t) => t > turn / 3)) continue;
    const p = nodes[i].p;
    const junction = [...index.near([p[0], p[1], p[0], p[1]], CLEARANCE)].some((seg) => seg.path !== pi && segmentDistance(p, seg.a, seg.b) <= CLEARANCE);
    if (junction) continue;
    if (turn > NEAR_REVERSAL) {
      stats.skipped++;
      stats.skippedCorners.push({ path: pi, point: [...p] });
      continue;
    }
    corners.push(i);
  }
  if (segCount < 2) return [];
  const fillets = [];
  // The earliest support a fillet may use: the segment (unrolled index) where the previous
  // fillet ended, from the parameter of its tangent point on.
  let floor = { k: closed ? -Infinity : 0, t: 0 };
  for (let c = 0; c < corners.length; c++) {
    const i = corners[c];
    const prevCorner = c > 0 ? corners[c - 1] : closed ? corners[corners.length - 1] - n : 0;
    const nextCorner = c + 1 < corners.length ? corners[c + 1] : closed ? corners[0] + n : n - 1;
    const sign = Math.sign(turns[i]);
    // Segments before the corner (indices i-1 down to the previous corner) and after it.
    const before = [];
    for (let k = i - 1; k >= Math.max(prevCorner, floor.k); k--) before.push(k);
    const after = [];
    for (let k = i; k < nextCorner; k++) after.push(k);
    if (closed && corners.length === 1) {
      before.length = 0;
      for (let k = i - 1; k > i - n; k--) before.push(k);
      after.length = 0;
      for (let k = i; k < i + n - 1; k++) after.push(k);
    }
    const found = bestFillet(pi, path, all, index, before, after, segAt, dirOf, sign, maxRadius, nodes, floor);
    if (!found) {
      stats.skipped++;
      stats.skippedCorners.push({ path: pi, point: [...nodes[i].p] });
      continue;
    }
    fillets.push(found);
    floor = { k: found.afterSegment, t: found.t2 };
  }
  // Closed paths: the last fillet may not overlap the first.
  if (closed && fillets.length > 1 && fillets[fillets.length - 1].end > fillets[0].start + path.total) {
    const dropped = fillets.pop();
    stats.skipped++;
    stats.skippedCorners.push({ path: pi, point: [...dropped.from] });
  }
  return fillets;
}

// Arc length of a point on the unrolled segment position k (parameter t).
function arcAt(path, k, t) {
  const n = path.nodes.length;
  const wrap = Math.floor(k / n);
  const i = ((k % n) + n) % n;
  const a = path.nodes[i];
  const b = path.nodes[(i + 1) % n];
  const sb = i + 1 < n ? b.s : path.total;
  return a.s + (sb - a.s) * t + wrap * path.total;
}

// The tangent circle of radius r to two lines (point, unit direction; the circle on the side
// `sign` of the turn), with the parameters of its tangent points along each line.
function tangentCircle(p1, u, p2, v, sign, r) {
  const n1 = mul(perp(u), sign);
  const n2 = mul(perp(v), sign);
  const a = add(p1, mul(n1, r));
  const b = add(p2, mul(n2, r));
  const den = cross(u, v);
  if (Math.abs(den) < 1e-12) return null;
  const t = cross(sub(b, a), v) / den;
  const centre = add(a, mul(u, t));
  const s = cross(sub(b, a), u) / den;
  return { centre, t1: t, t2: s, tangent1: sub(centre, mul(n1, r)), tangent2: sub(centre, mul(n2, r)) };
}

function bestFillet(pi, path, all, index, before, after, segAt, dirOf, sign, maxRadius, nodes, floor) {
  // Candidate supports: segments (tangent point strictly on them) and smooth vertices.
  const supports = (list, side) => {
    const out = [];
    for (const k of list) {
      const seg = segAt(k);
      const length = dist(seg.a, seg.b);
      if (length <= 0) continue;
      out.push({ kind: 'segment', k, a: seg.a, u: dirOf(k), length });
      // The vertex at the far end of this segment (away from the corner) when smooth.
      const vk = side < 0 ? k : k + 1;
      const into = dirOf(vk - 1);
      const outOf = dirOf(vk);
      if (Math.abs(turnOf(into, outOf)) <= SMOOTH_VERTEX && !(side < 0 && vk === floor.k && floor.t > 0)) {
        out.push({ kind: 'vertex', k: side < 0 ? k : k + 1, a: segAt(vk).a, u: unit(add(into, outOf)), length: 0 });
      }
    }
    return out;
  };
  const back = supports(before.slice(0, MAX_SUPPORTS), -1);
  const ahead = supports(after.slice(0, MAX_SUPPORTS), 1);
  // Radius intervals of each pair, as candidates {radius, pair}.
  const intervals = [];
  for (const p of back) {
    for (const q of ahead) {
      const at1 = tangentCircle(p.a, p.u, q.a, q.u, sign, 1);
      const at0 = tangentCircle(p.a, p.u, q.a, q.u, sign, 0);
      if (!at1 || !at0) continue;
      // Tangent-point parameters are linear in r: t(r) = t0 + (t1 - t0) r.
      const bounds = [0, maxRadius];
      const limit = (t0, slope, lo, hi) => {
        if (Math.abs(slope) < 1e-15) {
          if (t0 < lo || t0 > hi) bounds[1] = -1;
          return;
        }
        const r1 = (lo - t0) / slope;
        const r2 = (hi - t0) / slope;
        bounds[0] = Math.max(bounds[0], Math.min(r1, r2));
        bounds[1] = Math.min(bounds[1], Math.max(r1, r2));
      };
      if (p.kind === 'segment') limit(at0.t1, at1.t1 - at0.t1, p.k === floor.k ? floor.t * p.length : 0, p.length);
      if (q.kind === 'segment') limit(at0.t2, at1.t2 - at0.t2, 0, q.length);
      if (p.kind === 'vertex' || q.kind === 'vertex') {
        // A vertex support fixes the radius where the tangent point sits on the vertex.
        const fixed = [];
        if (p.kind === 'vertex') fixed.push(-at0.t1 / (at1.t1 - at0.t1));
        if (q.kind === 'vertex') fixed.push(-at0.t2 / (at1.t2 - at0.t2));
        if (fixed.length === 2 && Math.abs(fixed[0] - fixed[1]) > 1e-6) continue;
        const r = fixed[0];
        if (!(r >= bounds[0] && r <= bounds[1])) continue;
        bounds[0] = bounds[1] = r;
      }
      if (!(bounds[1] > 1e-6 && bounds[1] >= bounds[0])) continue;
      intervals.push({ lo: Math.max(bounds[0], 1e-6), hi: bounds[1], p, q });
    }
  }
  intervals.sort((x, y) => y.hi - x.hi);
  for (const interval of intervals) {
    const make = (r) => fillet(pi, path, all, index, interval, sign, r, nodes);
    let found = make(interval.hi);
    if (found) return found;
    if (interval.hi - interval.lo < REFINE) continue;
    let failing = interval.hi;
    for (let step = 1; step <= 16; step++) {
      const r = interval.hi - ((interval.hi - interval.lo) * step) / 16;
      found = make(r);
      if (found) {
        let lo = r;
        let hi = failing;
        while (hi - lo > REFINE) {
          const mid = (lo + hi) / 2;
          const better = make(mid);
          if (better) {
            found = better;
            lo = mid;
          } else hi = mid;
        }
        return found;
      }
      failing = r;
    }
  }
  return null;
}

// The fillet of radius r on a pair of supports, or null when it would touch another segment or
// the run it replaces touches itself.
function fillet(pi, path, all, index, interval, sign, r, nodes) {
  const { p, q } = interval;
  const circle = tangentCircle(p.a, p.u, q.a, q.u, sign, r);
  if (!circle) return null;
  const t1 = p.kind === 'segment' ? circle.t1 / p.length : 0;
  const t2 = q.kind === 'segment' ? circle.t2 / q.length : 0;
  const kBefore = p.k;
  const kAfter = q.k;
  const from = circle.tangent1;
  const to = circle.tangent2;
  const v1 = unit(sub(from, circle.centre));
  const v2 = unit(sub(to, circle.centre));
  let angle = Math.atan2(cross(v1, v2), dot(v1, v2)) * sign;
  if (angle <= 0) angle += 2 * Math.PI;
  if (angle >= Math.PI - 1e-9) return null;
  const result = { centre: circle.centre, radius: r, from, to, angle, sign, beforeSegment: kBefore, afterSegment: kAfter, t1, t2 };
  // The replaced run: from the tangent point on p to the one on q.
  const n = nodes.length;
  const run = [from];
  for (let k = kBefore + 1; k <= kAfter; k++) run.push(nodes[((k % n) + n) % n].p);
  run.push(to);
  for (let i = 2; i < run.length; i++) {
    for (let j = 1; j < i - 1; j++) if (segmentsCross(run[j - 1], run[j], run[i - 1], run[i])) return null;
  }
  const arc = arcPoints(result);
  const own = new Set();
  for (let k = kBefore; k <= kAfter; k++) own.add(((k % n) + n) % n);
  const neighbours = new Set([((kBefore - 1) % n + n) % n, ((kAfter + 1) % n + n) % n]);
  const check = (points, pad) => {
    for (const seg of index.near(boxOf(points), pad)) {
      if (seg.path === pi && own.has(seg.index)) continue;
      const adjoining = seg.path === pi && neighbours.has(seg.index);
      for (let i = 1; i < points.length; i++) {
        const d = segmentSegmentDistance(points[i - 1], points[i], seg.a, seg.b);
        if (d < CLEARANCE && !(adjoining && d <= TOUCH && (i === 1 || i === points.length - 1))) return false;
      }
    }
    return true;
  };
  if (!check(arc, CLEARANCE) || !check(run, CLEARANCE)) return null;
  result.start = arcAt(path, kBefore, t1);
  result.end = arcAt(path, kAfter, t2);
  result.points = arc;
  return result;
}

// Plans the fillets of every path. `options`: {enabled, radius}. Answers {paths (each with its
// `fillets` and its rounded `points`), count, skipped, reduced, minRadius, skippedCorners
// ({path, point} of every corner left sharp)}.
export function roundPaths(paths, options = {}) {
  const radius = Number(options.radius);
  const all = paths.map((path) => ({ closed: !!path.closed, ...pathNodes(path) }));
  const stats = { count: 0, skipped: 0, reduced: 0, minRadius: null, skippedCorners: [] };
  if (!options.enabled || !(radius > 0)) return { paths: paths.map((path) => ({ closed: !!path.closed, points: path.points.map((p) => [...p]), fillets: [] })), ...stats };
  const index = segmentIndex(all);
  const out = all.map((path, pi) => {
    const fillets = planPath(pi, all, index, radius, stats);
    for (const f of fillets) {
      stats.count++;
      if (f.radius < radius - 1e-9) stats.reduced++;
      stats.minRadius = stats.minRadius === null ? f.radius : Math.min(stats.minRadius, f.radius);
    }
    return { closed: path.closed, points: roundedPoints(path, fillets), fillets: fillets.map(({ points, beforeSegment, afterSegment, t1, t2, ...rest }) => rest) };
  });
  return { paths: out, ...stats };
}

// The path's nodes with each fillet's run replaced by its arc, walking once round from the end
// of the first fillet on a closed path.
function roundedPoints(path, fillets) {
  const nodes = path.nodes;
  if (!fillets.length) return nodes.map((node) => [...node.p]);
  const total = path.total;
  const origin = path.closed ? fillets[0].end : 0;
  const at = (s) => (path.closed ? (((s - origin) % total) + total) % total : s);
  const spans = fillets.map((f) => ({ f, start: at(f.start), end: path.closed ? at(f.start) + (f.end - f.start) : f.end })).sort((x, y) => x.start - y.start);
  const order = nodes.map((node) => ({ p: node.p, s: at(node.s) })).sort((x, y) => x.s - y.s);
  const out = [];
  let next = 0;
  for (const node of order) {
    while (next < spans.length && spans[next].start <= node.s) out.push(...spans[next++].f.points);
    if (spans.some((span) => node.s > span.start && node.s < span.end)) continue;
    out.push(node.p);
  }
  while (next < spans.length) out.push(...spans[next++].f.points);
  return out.map((p) => [...p]);
}
