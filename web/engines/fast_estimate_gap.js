// Workbench page code: the gap of a fast-estimate sheet, kept in the parts' real outlines. The
// raster engine keeps its grown footprints apart on whole pixels (by the gap disk of its pad),
// but a raster is the outline only to part of a pixel (its edge pixels, a turned raster), so
// now and then two real outlines come a little closer than the gap. Before a sheet's plan is
// drawn, every pair of placed parts is measured on its outlines (curves flattened to 2 µm); in
// a pair closer than the gap one part moves by a few pixels to the nearest place on the grid
// that is at the gap from every other part, and a part with no such place leaves the sheet for
// the next one. No other part moves.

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

// --- the check of one sheet ----------------------------------------------------------------------

// The sheet's plan with every pair of placed parts at least the gap apart in their real
// outlines: {plan, moved, deferred, closestMm}, where `deferred` are the placements that left
// the sheet and `closestMm` is the smallest distance the engine's plan had (null when no pair
// came within the gap). The plan's placements stay on the pixel grid inside the sheet.
function __fsKeepRealGap(plan, resMm, GW, GH, gapMm) {
  const placed = plan?.placed ?? [];
  if (!(gapMm > 0) || placed.length < 2) return { plan, moved: 0, deferred: [], closestMm: null };
  const u = Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1;
  const gap = gapMm * u;
  const pixel = resMm * u;
  const ringsOf = new Map();
  const entries = placed.map((placement, order) => {
    const part = placement.item.part;
    if (!ringsOf.has(part)) ringsOf.set(part, bhGroupRings(part.group, BH_GAP_FLATTEN_MM * u));
    const turn = __velmoraGlobalMatrixForAnyRotation({ x: part.x, y: part.y, w: part.w, h: part.h }, placement.angle, resMm);
    return { placement: { ...placement }, order, part, turn, rings: ringsOf.get(part), outline: null, gone: false };
  });
  const pose = (entry, x, y) => {
    const shift = { a: 1, b: 0, c: 0, d: 1, e: (x - entry.part.x) * pixel, f: (y - entry.part.y) * pixel };
    return bhGapPose(entry.rings, __velmoraSvgMatrixMultiply(shift, entry.turn));
  };
  for (const entry of entries) entry.outline = pose(entry, entry.placement.x, entry.placement.y);

  // Pairs closer than the gap, the closest first.
  const byLeft = [...entries].sort((p, q) => p.outline.box.x0 - q.outline.box.x0);
  const close = [];
  for (let i = 0; i < byLeft.length; i++) {
    for (let j = i + 1; j < byLeft.length && byLeft[j].outline.box.x0 < byLeft[i].outline.box.x1 + gap; j++) {
      const distance = bhGapDistanceBelow(byLeft[i].outline, byLeft[j].outline, gap);
      if (distance < gap) close.push({ a: byLeft[i], b: byLeft[j], distance });
    }
  }
  if (close.length === 0) return { plan, moved: 0, deferred: [], closestMm: null };
  close.sort((p, q) => p.distance - q.distance);

  const freeAt = (entry, outline) =>
    entries.every((other) => other === entry || other.gone || bhGapDistanceBelow(outline, other.outline, gap) >= gap);
  const tryMove = (entry, from) => {
    const { x, y, w, h } = entry.placement;
    const box = entry.outline.box;
    const ax = (box.x0 + box.x1 - from.box.x0 - from.box.x1) / 2;
    const ay = (box.y0 + box.y1 - from.box.y0 - from.box.y1) / 2;
    const away = (move) => (move.dx * ax + move.dy * ay) / move.length;
    const moves = [...BH_GAP_MOVES].sort((p, q) => p.length - q.length || away(q) - away(p));
    for (const { dx, dy } of moves) {
      const nx = x + dx;
      const ny = y + dy;
      if (nx < 0 || ny < 0 || nx + w > GW || ny + h > GH) continue;
      const outline = pose(entry, nx, ny);
      if (!freeAt(entry, outline)) continue;
      entry.placement.x = nx;
      entry.placement.y = ny;
      entry.outline = outline;
      return true;
    }
    return false;
  };
  let moved = 0;
  for (const { a, b } of close) {
    if (a.gone || b.gone || bhGapDistanceBelow(a.outline, b.outline, gap) >= gap) continue;
    // The part placed later moves first; it is the one to leave when neither can move, so
    // the plan's first part always stays and every sheet keeps a part.
    const [later, earlier] = a.order > b.order ? [a, b] : [b, a];
    if (tryMove(later, earlier.outline) || tryMove(earlier, later.outline)) moved++;
    else later.gone = true;
  }
  const kept = entries.filter((entry) => !entry.gone);
  const deferred = entries.filter((entry) => entry.gone).map((entry) => entry.placement);
  return { plan: { ...plan, placed: kept.map((entry) => entry.placement) }, moved, deferred, closestMm: close[0].distance / u };
}
