// Editable corner rounding of centreline curves: the corner planner places circular fillets of
// at most the given radius on the sampled curves; each edge is rebuilt with the fillets as
// exact circular arcs (cubic pieces of at most 30°) while the stretches between them keep their
// own segments, trimmed exactly by parameter.
import { roundPaths } from './corner-planner.mjs';
import { validateEdits, pointAt, cubic } from './edit-geometry.mjs';

const MAX_SAMPLES = 30000;
const FLATNESS = 0.01;
const MAX_LEVELS = 16;
const ARC_STEP = Math.PI / 6;

export const TEXT = Object.freeze({ radius: 'Радіус скруглення: від 0,1 до 1000 мм.', detailed: 'Траєкторія надто детальна.' });

const sub = (a, b) => [a[0] - b[0], a[1] - b[1]];
const add = (a, b) => [a[0] + b[0], a[1] + b[1]];
const mul = (a, k) => [a[0] * k, a[1] * k];
const dist = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1]);
const lerp = (a, b, t) => [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t];
const unit = (a) => {
  const l = Math.hypot(a[0], a[1]);
  return l > 0 ? [a[0] / l, a[1] / l] : [0, 0];
};

function nearChord(p, a, b) {
  const d = sub(b, a);
  const l2 = d[0] * d[0] + d[1] * d[1];
  const t = l2 > 0 ? Math.max(0, Math.min(1, ((p[0] - a[0]) * d[0] + (p[1] - a[1]) * d[1]) / l2)) : 0;
  return dist(p, add(a, mul(d, t))) <= FLATNESS;
}

// Parameters of a cubic's samples: subdivided until both control points lie within 0.01 mm of
// the chord (at most 16 levels).
function cubicParameters(seg, t0 = 0, t1 = 1, level = 0, out = []) {
  const [p0, p1, p2, p3] = seg.p;
  if (level >= MAX_LEVELS || (nearChord(p1, p0, p3) && nearChord(p2, p0, p3))) {
    out.push(t1);
    return out;
  }
  const a = lerp(p0, p1, 0.5);
  const b = lerp(p1, p2, 0.5);
  const c = lerp(p2, p3, 0.5);
  const d = lerp(a, b, 0.5);
  const e = lerp(b, c, 0.5);
  const f = lerp(d, e, 0.5);
  const mid = (t0 + t1) / 2;
  cubicParameters({ p: [p0, a, d, f] }, t0, mid, level + 1, out);
  cubicParameters({ p: [f, e, c, p3] }, mid, t1, level + 1, out);
  return out;
}

// Samples of an edge: {point, segment, t, s (arc length)}.
function sampleEdge(edge) {
  const samples = [{ point: edge.segments[0].p[0], segment: 0, t: 0, s: 0 }];
  edge.segments.forEach((seg, si) => {
    const params = seg.type === 'C' ? cubicParameters(seg) : [1];
    for (const t of params) {
      const point = t === 1 ? seg.p[seg.p.length - 1] : pointAt(seg, t);
      const last = samples[samples.length - 1];
      samples.push({ point, segment: si, t, s: last.s + dist(last.point, point) });
    }
  });
  return samples;
}

// The (segment, parameter) at arc length s, interpolated between samples.
function locate(samples, s) {
  if (s <= 0) return { segment: 0, t: 0 };
  for (let i = 1; i < samples.length; i++) {
    if (samples[i].s >= s) {
      const a = samples[i - 1];
      const b = samples[i];
      const f = b.s > a.s ? (s - a.s) / (b.s - a.s) : 1;
      const t0 = a.segment === b.segment ? a.t : 0;
      return { segment: b.segment, t: t0 + (b.t - t0) * f };
    }
  }
  const last = samples[samples.length - 1];
  return { segment: last.segment, t: 1 };
}

// The piece of a segment between parameters t0 < t1, exact.
function slice(seg, t0, t1) {
  if (seg.type !== 'C') return { type: 'L', p: [lerp(seg.p[0], seg.p[1], t0), lerp(seg.p[0], seg.p[1], t1)] };
  const split = (c, t) => {
    const [p0, p1, p2, p3] = c.p;
    const a = lerp(p0, p1, t);
    const b = lerp(p1, p2, t);
    const cc = lerp(p2, p3, t);
    const d = lerp(a, b, t);
    const e = lerp(b, cc, t);
    const f = lerp(d, e, t);
    return [{ type: 'C', p: [p0, a, d, f] }, { type: 'C', p: [f, e, cc, p3] }];
  };
  let piece = seg;
  if (t0 > 0) piece = split(piece, t0)[1];
  if (t1 < 1) piece = split(piece, t0 < 1 ? (t1 - t0) / (1 - t0) : 0)[0];
  return { type: 'C', p: piece.p.map((p) => [...p]) };
}

function tangentAt(seg, t) {
  const c = cubic(seg);
  const [p0, p1, p2, p3] = c.p;
  const u = 1 - t;
  const d = [
    3 * (u * u * (p1[0] - p0[0]) + 2 * u * t * (p2[0] - p1[0]) + t * t * (p3[0] - p2[0])),
    3 * (u * u * (p1[1] - p0[1]) + 2 * u * t * (p2[1] - p1[1]) + t * t * (p3[1] - p2[1])),
  ];
  const v = unit(d);
  return v[0] || v[1] ? v : unit(sub(p3, p0));
}

// The segments of an edge between two arc positions (positions on an unrolled closed edge may
// pass its end).
function stretch(edge, samples, total, from, to) {
  const out = [];
  const wraps = edge.closed && to > total + 1e-9;
  const pieces = wraps ? [[from, total], [0, to - total]] : [[from, to]];
  for (const [a, b] of pieces) {
    if (b - a <= 1e-9) continue;
    const start = locate(samples, a);
    const end = locate(samples, b);
    for (let si = start.segment; si <= end.segment; si++) {
      const t0 = si === start.segment ? start.t : 0;
      const t1 = si === end.segment ? end.t : 1;
      if (t1 - t0 <= 1e-12) continue;
      const seg = edge.segments[si];
      out.push(t0 <= 0 && t1 >= 1 ? { type: seg.type, p: seg.p.map((p) => [...p]) } : slice(seg, t0, t1));
    }
  }
  return out;
}

// Cubic pieces of a fillet's circular arc; the first and last points sit exactly on the curve
// and their handles follow the curve's tangents there.
function arcSegments(f, from, to, tanFrom, tanTo) {
  const count = Math.max(1, Math.ceil(f.angle / ARC_STEP - 1e-9));
  const step = f.angle / count;
  const handle = (4 / 3) * Math.tan(step / 4) * f.radius;
  const start = Math.atan2(f.from[1] - f.centre[1], f.from[0] - f.centre[0]);
  const at = (k) => {
    const a = start + f.sign * step * k;
    return { p: [f.centre[0] + f.radius * Math.cos(a), f.centre[1] + f.radius * Math.sin(a)], t: [-Math.sin(a) * f.sign, Math.cos(a) * f.sign] };
  };
  const segs = [];
  for (let k = 0; k < count; k++) {
    const a = at(k);
    const b = at(k + 1);
    segs.push({ type: 'C', p: [a.p, add(a.p, mul(a.t, handle)), sub(b.p, mul(b.t, handle)), b.p] });
  }
  const first = segs[0];
  first.p[0] = [...from];
  first.p[1] = add(from, mul(tanFrom, handle));
  const last = segs[segs.length - 1];
  last.p[3] = [...to];
  last.p[2] = sub(to, mul(tanTo, handle));
  return segs;
}

function rebuild(edge, samples, fillets) {
  if (!fillets.length) return edge;
  const total = samples[samples.length - 1].s;
  const ordered = [...fillets].sort((a, b) => a.start - b.start);
  // A closed edge starts at the earlier of 0 and its first fillet's start.
  let cursor = edge.closed ? Math.min(0, ordered[0].start) : 0;
  const end = edge.closed ? cursor + total : total;
  const position = (s) => (edge.closed ? ((s % total) + total) % total : s);
  const segments = [];
  const pieces = (a, b) => {
    if (b - a <= 1e-9) return;
    const from = position(a);
    segments.push(...stretch(edge, samples, total, from, from + (b - a)));
  };
  for (const f of ordered) {
    pieces(cursor, f.start);
    const a = locate(samples, position(f.start));
    const b = locate(samples, position(f.end));
    const from = pointAt(edge.segments[a.segment], a.t);
    const to = pointAt(edge.segments[b.segment], b.t);
    segments.push(...arcSegments(f, from, to, tangentAt(edge.segments[a.segment], a.t), tangentAt(edge.segments[b.segment], b.t)));
    cursor = f.end;
  }
  pieces(cursor, end);
  // Consecutive segments meet exactly.
  for (let k = 1; k < segments.length; k++) {
    const prev = segments[k - 1].p;
    const seg = segments[k];
    const d = sub(prev[prev.length - 1], seg.p[0]);
    seg.p[0] = [...prev[prev.length - 1]];
    if (seg.type === 'C') seg.p[1] = add(seg.p[1], d);
  }
  if (edge.closed) {
    const last = segments[segments.length - 1];
    last.p[last.p.length - 1] = [...segments[0].p[0]];
  }
  return { ...edge, segments: segments.filter((seg) => !seg.p.every((p) => dist(p, seg.p[0]) <= 1e-8)) };
}

// The number of rounding samples of the edges (the limit is 30,000).
export function roundingSamples(edges) {
  return edges.reduce((n, edge) => n + sampleEdge(edge).length, 0);
}

export function roundEditableCurves(edges, radius) {
  if (!(Number.isFinite(radius) && radius >= 0.1 && radius <= 1000)) throw new Error(TEXT.radius);
  validateEdits(edges);
  const sampled = edges.map(sampleEdge);
  if (sampled.reduce((n, s) => n + s.length, 0) > MAX_SAMPLES) throw new Error(TEXT.detailed);
  const plan = roundPaths(
    sampled.map((samples, i) => ({ closed: !!edges[i].closed, points: (edges[i].closed ? samples.slice(0, -1) : samples).map((s) => s.point) })),
    { enabled: true, radius },
  );
  const rounded = edges.map((edge, i) => rebuild(edge, sampled[i], plan.paths[i].fillets));
  validateEdits(rounded);
  return { edges: rounded, count: plan.count, skipped: plan.skipped, reduced: plan.reduced, minRadius: plan.minRadius };
}
