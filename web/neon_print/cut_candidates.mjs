// The cut candidates across a part's construction paths: perpendicular cuts at even steps
// along every segment (and around the proposed cut), kept clear of free path ends, junctions,
// holes and pending cuts, ranked by how the pieces would fit the bed.

import { convexHull, fitOnBed } from './bed_fit.mjs';
import { checkCutGuards, insideRings, materialSpans } from './bed_cutting.mjs';

const ENVELOPE_CLEARANCE = 1;
// A position refused only because a hole or countersink lies within 1 mm of the joint envelope.
const NEAR_HOLE = Symbol('hole near the joint');
export const CANDIDATE_TEXTS = { nearHole: 'Недостатній відступ від краю отвору або потаю до стику (1 мм).' };

const dot = (a, b) => a[0] * b[0] + a[1] * b[1];

// Path ends where three or more rays meet within 0.05: junctions a cut keeps away from.
function junctionsOf(paths) {
  const ends = [];
  for (const path of paths) {
    if (path.closed || path.points.length < 2) continue;
    ends.push(path.points[0], path.points[path.points.length - 1]);
  }
  const out = [];
  for (const p of ends) {
    let rays = 0;
    for (const path of paths)
      path.points.forEach((q, i) => {
        if (Math.hypot(q[0] - p[0], q[1] - p[1]) > 0.05) return;
        const last = i === path.points.length - 1;
        rays += path.closed || (i > 0 && !last) ? 2 : 1;
      });
    if (rays >= 3) out.push(p);
  }
  return out;
}

// The cut candidates across the part's paths (`limit` 24, or 64 with the finer second pass):
// {cuts, refusal}, where a part left without candidates because every position that passed the
// other guards lay too near a hole for its joint has the refusal that says so.
export function pathCutCandidates(part, bed, { limit = 24 } = {}) {
  const second = limit > 24;
  const step = Math.min(...bed) * (second ? 0.09 : 0.18);
  const w = part.pathWidth;
  const junctions = junctionsOf(part.labelPaths);
  const centre = [(part.bounds.min[0] + part.bounds.max[0]) / 2, (part.bounds.min[1] + part.bounds.max[1]) / 2];
  const s = part.suggestion;
  const positions = [];
  part.labelPaths.forEach((path, trajectory) => {
    const pts = path.points;
    const count = path.closed ? pts.length : pts.length - 1;
    for (let i = 0; i < count; i++) {
      const a = pts[i], b = pts[(i + 1) % pts.length];
      const length = Math.hypot(b[0] - a[0], b[1] - a[1]);
      if (length < 1e-9) continue;
      const at = new Set([length / 2]);
      for (let d = step, n = 0; d < length && n < 1000; d += step, n++) at.add(d);
      if (s) {
        const da = dot(s.normal, a) - s.offset, db = dot(s.normal, b) - s.offset;
        if (da > 0 !== db > 0) {
          const u = (da / (da - db)) * length;
          const reach = Math.max(12, 0.75 * w + 8);
          for (const d of [u, u - reach, u + reach]) if (d > 0 && d < length) at.add(d);
        }
      }
      const dir = [(b[0] - a[0]) / length, (b[1] - a[1]) / length];
      for (const d of at) positions.push({ p: [a[0] + dir[0] * d, a[1] + dir[1] * d], dir, trajectory, segment: [a, b] });
    }
  });
  for (const q of positions) {
    const fromCentre = Math.hypot(q.p[0] - centre[0], q.p[1] - centre[1]);
    q.score = (s ? Math.abs(dot(s.normal, q.p) - s.offset) : fromCentre) + 0.0001 * fromCentre;
  }
  positions.sort((x, y) => x.score - y.score);
  const valid = [];
  let nearHole = false;
  for (const q of positions) {
    const cut = candidateCut(part, q, junctions);
    if (cut === NEAR_HOLE) nearHole = true;
    else if (cut) valid.push({ ...q, cut });
  }
  // One per trajectory first, then by score, keeping the step spacing between chosen positions.
  const chosen = [];
  const spaced = (q) => chosen.every((c) => Math.hypot(c.p[0] - q.p[0], c.p[1] - q.p[1]) >= step - 1e-9);
  const seen = new Set();
  for (const q of valid) if (!seen.has(q.trajectory) && spaced(q)) seen.add(q.trajectory), chosen.push(q);
  for (const q of valid) if (chosen.length < limit && !chosen.includes(q) && spaced(q)) chosen.push(q);
  return { cuts: chosen.slice(0, limit).map((q) => q.cut), refusal: !valid.length && nearHole ? CANDIDATE_TEXTS.nearHole : null };
}

// The cut perpendicular to the path at a position, or null when a guard refuses it (NEAR_HOLE
// when that guard is the hole's clearance to the joint).
function candidateCut(part, q, junctions) {
  const w = part.pathWidth;
  for (const path of part.labelPaths) {
    if (path.closed || path.points.length < 2) continue;
    for (const end of [path.points[0], path.points[path.points.length - 1]]) if (Math.hypot(end[0] - q.p[0], end[1] - q.p[1]) < 10) return null;
  }
  if (!insideRings(part.footprint, q.p)) return null;
  const normal = q.dir;
  const offset = dot(normal, q.p);
  const tn = [-normal[1], normal[0]];
  const t = dot(tn, q.p);
  const spans = materialSpans(part.footprint, { normal, offset });
  const index = spans.findIndex(([lo, hi]) => t >= lo && t <= hi);
  if (index < 0) return null;
  const [lo, hi] = spans[index];
  const width = hi - lo;
  if (width < 0.6 * w || width > 1.35 * w + 0.2 || Math.abs((lo + hi) / 2 - t) > 0.3 * width) return null;
  const far = 0.75 * Math.max(w, width) + 7;
  if (junctions.some((j) => Math.hypot(j[0] - q.p[0], j[1] - q.p[1]) <= far)) return null;
  const before = index > 0 ? (spans[index - 1][1] + lo) / 2 : -Infinity;
  const after = index + 1 < spans.length ? (hi + spans[index + 1][0]) / 2 : Infinity;
  const range = [Math.max(lo - 1, before), Math.min(hi + 1, after)];
  // Exactly one trajectory crosses the range, steeply and at the position.
  let crossings = 0;
  for (const path of part.labelPaths) {
    const pts = path.points;
    const count = path.closed ? pts.length : pts.length - 1;
    for (let i = 0; i < count; i++) {
      const a = pts[i], b = pts[(i + 1) % pts.length];
      const da = dot(normal, a) - offset, db = dot(normal, b) - offset;
      if (da > 0 === db > 0 && da !== 0) continue;
      if (da === 0 && db === 0) return null;
      const u = da / (da - db);
      const x = [a[0] + u * (b[0] - a[0]), a[1] + u * (b[1] - a[1])];
      const tx = dot(tn, x);
      if (tx < range[0] || tx > range[1]) continue;
      const length = Math.hypot(b[0] - a[0], b[1] - a[1]);
      if (Math.abs(dot(normal, [(b[0] - a[0]) / length, (b[1] - a[1]) / length])) < 0.94 || Math.abs(tx - t) > 0.1) return null;
      crossings++;
    }
  }
  if (crossings !== 1) return null;
  const cut = { normal, offset, range };
  try {
    checkCutGuards(part, cut);
  } catch {
    return null;
  }
  // With joints, holes keep 1 mm from the joint envelope on either side of the seam.
  if (part.jointAllowance > 0)
    for (const ring of part.cutObstacles) {
      const t = ring.map((p) => dot(tn, p));
      if (Math.max(...t) < range[0] || Math.min(...t) > range[1]) continue;
      if (Math.min(...ring.map((p) => Math.abs(dot(normal, p) - offset))) < part.jointAllowance + ENVELOPE_CLEARANCE) return NEAR_HOLE;
    }
  const keep = Math.max(20, 2 * w);
  for (const pending of part.pendingCuts) {
    const mid = pending.range ? (pending.range[0] + pending.range[1]) / 2 : 0;
    const p = [pending.normal[0] * pending.offset - pending.normal[1] * mid, pending.normal[1] * pending.offset + pending.normal[0] * mid];
    if (Math.hypot(p[0] - q.p[0], p[1] - q.p[1]) < keep) return null;
  }
  return cut;
}

// The estimated fit of the pieces of a candidate: the part's hull points on each side of the
// plane, widened by the joint allowance at the seam.
function estimateScore(part, cut, bed) {
  const sides = [[], []];
  for (const ring of part.footprint) for (const p of ring) sides[dot(cut.normal, p) > cut.offset ? 0 : 1].push(p);
  let worst = 0;
  sides.forEach((points, k) => {
    if (!points.length) return;
    const grow = (k === 0 ? -1 : 1) * part.jointAllowance;
    const seam = points.map((p) => [p[0], p[1]]);
    // The seam side reaches the joint allowance beyond the plane.
    for (const ring of part.footprint) for (const p of ring) if (Math.abs(dot(cut.normal, p) - cut.offset) < part.pathWidth * 2) seam.push([p[0] - cut.normal[0] * grow, p[1] - cut.normal[1] * grow]);
    worst = Math.max(worst, fitOnBed(convexHull(seam), bed).score);
  });
  return worst;
}

// The candidates of a part (`limit` 24, or 64 for the second pass), best estimated fit first,
// with the refusal of a part left without any (see pathCutCandidates).
export function rankedCuts(part, bed, limit) {
  const { cuts, refusal } = pathCutCandidates(part, bed, { limit });
  const ranked = cuts
    .map((cut) => ({ cut, score: estimateScore(part, cut, bed) }))
    .sort((a, b) => a.score - b.score)
    .map((c) => c.cut);
  return { cuts: ranked, refusal };
}
