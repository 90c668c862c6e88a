// The manual cut editor's geometry, run in the print worker where the parts live: a double click
// places a finite cut across the nearest construction path, and every drafted or dragged cut is
// pushed clear of the holes before it is shown, so that what the user sees is what will be cut.

import { checkCut } from './bed_fit.mjs';
import { HOLE_CLEARANCE, insideRings, materialSpans, pointOn } from './bed_cutting.mjs';
import { TAB_DEPTH } from './joint_tab.mjs';

export const MANUAL_TEXTS = {
  noPath: 'У цьому місці не знайдено лінію неону.',
};

// The range reaches this share of the larger half-span beyond the click on either side.
const RANGE_REACH = 1.2;
// A hole this much nearer than the tab depth stays on the tongue side of a joint.
const TONGUE_SIDE_MARGIN = 1;
// Band edges are met a hair outside, so that the hole guard's strict test passes after rounding.
const EDGE_SLACK = 1e-7;

const dot = (a, b) => a[0] * b[0] + a[1] * b[1];
const tangentOf = (cut) => [-cut.normal[1], cut.normal[0]];

// Whether a point lies on the part seen from above with its drilled holes filled: a click on a
// hole means the housing around it.
const inHole = (part, p) => (part.cutObstacles ?? []).some((ring) => insideRings([ring], p));
const onMaterial = (part, p) => insideRings(part.footprint, p) || inHole(part, p);

// The material spans of the line across the part, joined across the holes it passes through.
function spansAcross(part, cut) {
  const spans = [];
  for (const span of materialSpans(part.footprint, cut)) {
    const last = spans[spans.length - 1];
    if (last && inHole(part, pointOn(cut, (last[1] + span[0]) / 2))) last[1] = span[1];
    else spans.push([...span]);
  }
  return spans;
}

// The point of the part's construction paths nearest `point` that lies inside the footprint, with
// the direction of its segment; null when there is none.
function nearestPathPoint(part, point) {
  let best = null;
  for (const path of part.labelPaths) {
    const pts = path.points;
    const count = path.closed ? pts.length : pts.length - 1;
    for (let i = 0; i < count; i++) {
      const a = pts[i], b = pts[(i + 1) % pts.length];
      const d = [b[0] - a[0], b[1] - a[1]];
      const length2 = dot(d, d);
      if (length2 < 1e-18) continue;
      const u = Math.min(1, Math.max(0, dot([point[0] - a[0], point[1] - a[1]], d) / length2));
      const q = [a[0] + u * d[0], a[1] + u * d[1]];
      const distance = Math.hypot(q[0] - point[0], q[1] - point[1]);
      if ((best && distance >= best.distance) || !onMaterial(part, q)) continue;
      const length = Math.sqrt(length2);
      best = { q, direction: [d[0] / length, d[1] / length], distance };
    }
  }
  return best;
}

// The finite cut a double click at `point` places on `part`: perpendicular to the nearest
// construction path inside the footprint, its range 1.2 × the larger half-span around the click
// (clipped half way to the neighbouring spans), then cleared of the holes.
export function placeManualCut(part, point, { joints = false } = {}) {
  const near = nearestPathPoint(part, point);
  if (!near) throw new Error(MANUAL_TEXTS.noPath);
  const normal = near.direction;
  const base = { normal, offset: dot(normal, near.q) };
  const t = dot(tangentOf(base), near.q);
  const spans = spansAcross(part, base);
  const index = spans.findIndex(([lo, hi]) => t >= lo && t <= hi);
  if (index < 0) throw new Error(MANUAL_TEXTS.noPath);
  const [lo, hi] = spans[index];
  // The range is measured around the click as it lies along the cut line.
  const at = Math.min(hi, Math.max(lo, dot(tangentOf(base), point)));
  const reach = RANGE_REACH * Math.max(at - lo, hi - at);
  const before = index > 0 ? (spans[index - 1][1] + lo) / 2 : -Infinity;
  const after = index + 1 < spans.length ? (hi + spans[index + 1][0]) / 2 : Infinity;
  return clearOfHoles(part, { ...base, range: [Math.max(at - reach, before), Math.min(at + reach, after)] }, { joints });
}

// The hole outlines whose tangent extent meets the cut's range (all of them for a full cut).
function holesAlong(part, cut) {
  const tn = tangentOf(cut);
  return (part.cutObstacles ?? []).filter((ring) => {
    if (!cut.range) return true;
    const t = ring.map((p) => dot(tn, p));
    return Math.max(...t) + HOLE_CLEARANCE >= cut.range[0] && Math.min(...t) - HOLE_CLEARANCE <= cut.range[1];
  });
}

// `cut` moved along its normal out of every hole's band widened by 0.5 mm, to the nearer edge;
// with joints, turned so that a hole nearer than the tab depth + 1 lies on the tongue side (the
// negative side, where the tongue's piece keeps its material).
export function clearOfHoles(part, cutGiven, { joints = false } = {}) {
  let cut = checkCut(cutGiven);
  // Overlapping bands merge: a cut leaving one band must not land in its neighbour.
  const bands = holesAlong(part, cut)
    .map((ring) => ring.map((p) => dot(cut.normal, p)))
    .map((d) => [Math.min(...d) - HOLE_CLEARANCE, Math.max(...d) + HOLE_CLEARANCE])
    .sort((a, b) => a[0] - b[0]);
  const merged = [];
  for (const band of bands) {
    const last = merged[merged.length - 1];
    if (last && band[0] <= last[1]) last[1] = Math.max(last[1], band[1]);
    else merged.push([...band]);
  }
  const hit = merged.find(([lo, hi]) => cut.offset > lo - EDGE_SLACK && cut.offset < hi + EDGE_SLACK);
  if (hit) cut = { ...cut, offset: cut.offset - hit[0] <= hit[1] - cut.offset ? hit[0] - EDGE_SLACK : hit[1] + EDGE_SLACK };
  if (!joints) return cut;
  const reach = TAB_DEPTH + TONGUE_SIDE_MARGIN;
  const near = { positive: false, negative: false };
  for (const ring of holesAlong(part, cut)) {
    const d = ring.map((p) => dot(cut.normal, p) - cut.offset);
    if (Math.min(...d) > 0 && Math.min(...d) < reach) near.positive = true;
    if (Math.max(...d) < 0 && Math.max(...d) > -reach) near.negative = true;
  }
  if (!near.positive || near.negative) return cut;
  return { normal: [-cut.normal[0], -cut.normal[1]], offset: -cut.offset, ...(cut.range ? { range: [-cut.range[1], -cut.range[0]] } : {}) };
}

// The part under a double click: the first whose footprint holds the point.
export function partAt(parts, point) {
  const part = parts.find((p) => onMaterial(p, point));
  if (!part) throw new Error(MANUAL_TEXTS.noPath);
  return part;
}

// The part a draft is cut from when the drafts are applied in one step: the part it was drawn on,
// or, once an earlier draft has cut that part, the piece of it that holds the draft's middle;
// null when there is none.
export function draftTarget(parts, draft) {
  const own = parts.find((p) => p.id === draft.part);
  if (own) return own;
  const { cut } = draft;
  const middle = pointOn(cut, cut.range ? (cut.range[0] + cut.range[1]) / 2 : 0);
  return parts.find((p) => p.id.startsWith(`${draft.part}.`) && onMaterial(p, middle)) ?? null;
}
