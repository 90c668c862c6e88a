// Workbench page code: the gap kept in the parts' real outlines. The raster engines keep their
// grown footprints apart on whole pixels and the strip engine its polygons apart, but a raster
// is the outline only to part of a pixel, so two real outlines can come a little closer than
// the gap. The fast estimate's sheets, the Finish post-pass's plans and PRE-FILL's nested parts
// are measured here on their outlines (curves flattened to 2 µm); in a pair closer than the gap
// one part moves by a few pixels to the nearest place that is at the gap from every other part,
// and a part with no such place is given up (its caller says what that means: the next sheet,
// another plan, a part of its own).

const BH_GAP_FLATTEN_MM = 0.002;
// The moves tried, in whole pixels: every offset within this reach, the shortest first and,
// among equal lengths, the one most away from the other part of the pair.
const BH_GAP_MOVE_REACH_PX = 6;
const BH_GAP_MOVES = (() => {
  const moves = [];
  for (let dy = -BH_GAP_MOVE_REACH_PX; dy <= BH_GAP_MOVE_REACH_PX; dy++) {
    for (let dx = -BH_GAP_MOVE_REACH_PX; dx <= BH_GAP_MOVE_REACH_PX; dx++) {
      const length = Math.hypot(dx, dy);
      if (length > 0 && length <= BH_GAP_MOVE_REACH_PX) moves.push({ dx, dy, length });
    }
  }
  return moves.sort((p, q) => p.length - q.length);
})();

// --- outlines ----------------------------------------------------------------------------------

// A part group's outline rings in drawing units, flattened for the gap measures.
function bhGapRings(group) {
  return bhGroupRings(group, BH_GAP_FLATTEN_MM * bhUpm());
}

// A placed outline: the rings moved by the placement's matrix, their edge boxes, its box.
function bhGapPose(rings, matrix) {
  const posed = [];
  const box = { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };
  for (const ring of rings) {
    const points = new Float64Array(ring.length);
    for (let i = 0; i < ring.length; i += 2) {
      const x = matrix.a * ring[i] + matrix.c * ring[i + 1] + matrix.e;
      const y = matrix.b * ring[i] + matrix.d * ring[i + 1] + matrix.f;
      points[i] = x;
      points[i + 1] = y;
      if (x < box.x0) box.x0 = x;
      if (x > box.x1) box.x1 = x;
      if (y < box.y0) box.y0 = y;
      if (y > box.y1) box.y1 = y;
    }
    posed.push(points);
  }
  return { rings: posed, box };
}

function bhGapBoxDistance(a, b) {
  const dx = Math.max(0, a.x0 - b.x1, b.x0 - a.x1);
  const dy = Math.max(0, a.y0 - b.y1, b.y0 - a.y1);
  return Math.hypot(dx, dy);
}

function bhGapPointSegment(px, py, ax, ay, bx, by) {
  const dx = bx - ax;
  const dy = by - ay;
  const squared = dx * dx + dy * dy;
  const t = squared > 0 ? Math.max(0, Math.min(1, ((px - ax) * dx + (py - ay) * dy) / squared)) : 0;
  return Math.hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The distance of two segments: 0 when they cross.
function bhGapSegmentDistance(ax, ay, bx, by, cx, cy, dx, dy) {
  const cross = (ox, oy, px, py, qx, qy) => (px - ox) * (qy - oy) - (py - oy) * (qx - ox);
  const c1 = cross(ax, ay, bx, by, cx, cy);
  const c2 = cross(ax, ay, bx, by, dx, dy);
  const c3 = cross(cx, cy, dx, dy, ax, ay);
  const c4 = cross(cx, cy, dx, dy, bx, by);
  if (((c1 > 0 && c2 < 0) || (c1 < 0 && c2 > 0)) && ((c3 > 0 && c4 < 0) || (c3 < 0 && c4 > 0))) return 0;
  return Math.min(
    bhGapPointSegment(ax, ay, cx, cy, dx, dy),
    bhGapPointSegment(bx, by, cx, cy, dx, dy),
    bhGapPointSegment(cx, cy, ax, ay, bx, by),
    bhGapPointSegment(dx, dy, ax, ay, bx, by),
  );
}

// The edges of `outline` whose boxes lie within `reach` of `box`, as flat [ax, ay, bx, by, …].
function bhGapEdgesNear(outline, box, reach) {
  const edges = [];
  for (const ring of outline.rings) {
    for (let i = 0; i + 3 < ring.length; i += 2) {
      const [ax, ay, bx, by] = [ring[i], ring[i + 1], ring[i + 2], ring[i + 3]];
      if (Math.min(ax, bx) - reach <= box.x1 && box.x0 <= Math.max(ax, bx) + reach && Math.min(ay, by) - reach <= box.y1 && box.y0 <= Math.max(ay, by) + reach) {
        edges.push(ax, ay, bx, by);
      }
    }
  }
  return edges;
}

// The smallest distance of the two outlines when it is below `limit`, else `limit`.
function bhGapDistanceBelow(a, b, limit) {
  if (bhGapBoxDistance(a.box, b.box) >= limit) return limit;
  const near = bhGapEdgesNear(a, b.box, limit);
  const far = bhGapEdgesNear(b, a.box, limit);
  let best = limit;
  for (let i = 0; i < near.length; i += 4) {
    const [ax, ay, bx, by] = [near[i], near[i + 1], near[i + 2], near[i + 3]];
    const [x0, x1, y0, y1] = [Math.min(ax, bx) - best, Math.max(ax, bx) + best, Math.min(ay, by) - best, Math.max(ay, by) + best];
    for (let j = 0; j < far.length; j += 4) {
      const [cx, cy, dx, dy] = [far[j], far[j + 1], far[j + 2], far[j + 3]];
      if (Math.max(cx, dx) < x0 || Math.min(cx, dx) > x1 || Math.max(cy, dy) < y0 || Math.min(cy, dy) > y1) continue;
      best = Math.min(best, bhGapSegmentDistance(ax, ay, bx, by, cx, cy, dx, dy));
      if (best === 0) return 0;
    }
  }
  return best;
}

// Whether (x, y) lies inside the flat closed ring (even-odd).
function bhGapInsideRing(ring, x, y) {
  let inside = false;
  for (let i = 0, j = ring.length - 2; i < ring.length; j = i, i += 2) {
    const [ax, ay, bx, by] = [ring[i], ring[i + 1], ring[j], ring[j + 1]];
    if (ay > y !== by > y && x < ((bx - ax) * (y - ay)) / (by - ay) + ax) inside = !inside;
  }
  return inside;
}

// The ring of largest area among flat closed rings: a part's outer boundary.
function bhGapOuterRing(rings) {
  let best = null;
  let bestArea = -1;
  for (const ring of rings) {
    let sum = 0;
    for (let i = 0, j = ring.length - 2; i < ring.length; j = i, i += 2) sum += (ring[j] - ring[i]) * (ring[j + 1] + ring[i + 1]);
    if (Math.abs(sum) > bestArea) {
      bestArea = Math.abs(sum);
      best = ring;
    }
  }
  return best;
}

// The convex hull of the points of flat rings, as a flat closed ring; null without points.
function bhGapHull(rings) {
  const points = [];
  for (const ring of rings) for (let i = 0; i + 1 < ring.length; i += 2) points.push({ x: ring[i], y: ring[i + 1] });
  const hull = bhConvexHull(points);
  return hull.length === 0 ? null : [...hull, hull[0]].flatMap((p) => [p.x, p.y]);
}

// Whether a point of one outline lies in the material of the other (even-odd over its rings):
// a part wholly inside another's material, or in its hole, meets no edge of it.
function bhGapInMaterial(outline, other) {
  const [ring] = outline.rings;
  if (!ring || ring.length < 2) return false;
  const [x, y] = [ring[0], ring[1]];
  const { box } = other;
  if (x < box.x0 || x > box.x1 || y < box.y0 || y > box.y1) return false;
  return other.rings.filter((candidate) => bhGapInsideRing(candidate, x, y)).length % 2 === 1;
}

// The distance of two outlines when it is below `limit`, else `limit`; 0 for outlines that
// cross or where one lies in the other's material.
function bhGapPairDistance(a, b, limit) {
  const distance = bhGapDistanceBelow(a, b, limit);
  return distance > 0 && (bhGapInMaterial(a, b) || bhGapInMaterial(b, a)) ? 0 : distance;
}

// The closest pair of the outlines within `reach`: {distance, a, b (their positions), checked
// (pairs measured)}; distance 0 for outlines that cross or lie in each other's material, null
// when no pair came within reach. `counts(a, b)` (positions) says which pairs are measured:
// every pair when absent.
function bhGapClosestPair(outlines, reach, counts = null) {
  const order = outlines.map((outline, index) => ({ outline, index })).sort((p, q) => p.outline.box.x0 - q.outline.box.x0);
  let best = { distance: null, a: null, b: null, checked: 0 };
  for (let i = 0; i < order.length; i++) {
    for (let j = i + 1; j < order.length && order[j].outline.box.x0 <= order[i].outline.box.x1 + reach; j++) {
      const [p, q] = [order[i], order[j]];
      if (counts && !counts(p.index, q.index)) continue;
      if (bhGapBoxDistance(p.outline.box, q.outline.box) > reach) continue;
      best.checked++;
      const limit = Math.min(reach, best.distance ?? Infinity) + 1e-9;
      const distance = bhGapPairDistance(p.outline, q.outline, limit);
      if (distance < limit && (best.distance === null || distance < best.distance)) {
        best = { ...best, distance, a: Math.min(p.index, q.index), b: Math.max(p.index, q.index) };
      }
    }
  }
  return best;
}

// --- keeping the gap ---------------------------------------------------------------------------

// Moves parts apart until every measured pair is at least `gap` apart in its outlines. Each
// entry is {outline, order, movable, poseAt(dx, dy), keep}: its posed outline, its place in the
// plan (the later part of a pair moves first), whether it may move, its outline moved by whole
// pixels from where it was placed (null where it may not go), and for a fixed entry the
// distance every part keeps from it instead of the gap (an offcut's edge keeps the margin).
// `measured(a, b)` says which pairs count (every pair when absent; never two fixed entries).
// Answers {moves (per entry the pixels it moved), gone (entries that found no place; a fixed one
// never does), moved (pairs mended by a move), closest (the smallest distance a pair had
// before, or null), shortfall (the most a pair had less than it must keep, or 0)}. Entries keep
// their places; their callers apply the moves.
function bhKeepRealGap(entries, gap, measured = () => true) {
  const moves = new Map();
  const gone = new Set();
  const need = (a, b) => a.keep ?? b.keep ?? gap;
  const reach = Math.max(gap, ...entries.map((entry) => entry.keep ?? 0));
  if (!(reach > 0) || entries.length < 2) return { moves, gone: [], moved: 0, closest: null, shortfall: 0 };
  const counts = (a, b) => (a.movable || b.movable) && measured(a, b);
  const short = (a, b, outline = a.outline) => bhGapPairDistance(outline, b.outline, need(a, b)) < need(a, b);

  // Pairs closer than they must be, the closest first.
  const byLeft = [...entries].sort((p, q) => p.outline.box.x0 - q.outline.box.x0);
  const close = [];
  for (let i = 0; i < byLeft.length; i++) {
    for (let j = i + 1; j < byLeft.length && byLeft[j].outline.box.x0 < byLeft[i].outline.box.x1 + reach; j++) {
      const [a, b] = [byLeft[i], byLeft[j]];
      if (!counts(a, b)) continue;
      const distance = bhGapPairDistance(a.outline, b.outline, need(a, b));
      if (distance < need(a, b)) close.push({ a, b, distance });
    }
  }
  if (close.length === 0) return { moves, gone: [], moved: 0, closest: null, shortfall: 0 };
  close.sort((p, q) => p.distance - q.distance);
  const shortfall = Math.max(...close.map(({ a, b, distance }) => need(a, b) - distance));

  const freeAt = (entry, outline) => entries.every((other) => other === entry || gone.has(other) || !counts(entry, other) || !short(entry, other, outline));
  const tryMove = (entry, from) => {
    if (!entry.movable) return false;
    const box = entry.outline.box;
    const ax = (box.x0 + box.x1 - from.box.x0 - from.box.x1) / 2;
    const ay = (box.y0 + box.y1 - from.box.y0 - from.box.y1) / 2;
    const away = (move) => (move.dx * ax + move.dy * ay) / move.length;
    const order = [...BH_GAP_MOVES].sort((p, q) => p.length - q.length || away(q) - away(p));
    const sofar = moves.get(entry) ?? { dx: 0, dy: 0 };
    for (const { dx, dy } of order) {
      const outline = entry.poseAt(sofar.dx + dx, sofar.dy + dy);
      if (!outline || !freeAt(entry, outline)) continue;
      moves.set(entry, { dx: sofar.dx + dx, dy: sofar.dy + dy });
      entry.outline = outline;
      return true;
    }
    return false;
  };
  let moved = 0;
  for (const { a, b } of close) {
    if (gone.has(a) || gone.has(b) || !short(a, b)) continue;
    // The part placed later moves first; it is the one given up when neither can move, so the
    // plan's first part always stays. A fixed part is never given up.
    let [later, earlier] = a.order > b.order ? [a, b] : [b, a];
    if (!later.movable) [later, earlier] = [earlier, later];
    if (tryMove(later, earlier.outline) || tryMove(earlier, later.outline)) moved++;
    else gone.add(later);
  }
  return { moves, gone: [...gone], moved, closest: close[0].distance, shortfall };
}
