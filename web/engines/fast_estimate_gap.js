// Workbench page code: the gap of a fast-estimate sheet, kept in the parts' real outlines
// (nesting/real_gap.js). Before a sheet's plan is drawn, every pair of placed parts is measured
// on its outlines; in a pair closer than the gap one part moves by a few pixels to the nearest
// place on the grid that is at the gap from every other part, and a part with no such place
// leaves the sheet for the next one. No other part moves.

// The sheet's plan with every pair of placed parts at least the gap apart in their real
// outlines: {plan, moved, deferred, closestMm, shortfallMm}, where `deferred` are the
// placements that left the sheet, `closestMm` is the smallest distance the engine's plan had
// (null when no pair came within the gap) and `shortfallMm` the most a pair was short of it.
// The plan's placements stay on the pixel grid inside the sheet. `fixed` are outlines in
// drawing units that every part keeps `keepMm` from instead of the gap (an offcut's edge).
function __fsKeepRealGap(plan, resMm, GW, GH, gapMm, fixed = []) {
  const placed = plan?.placed ?? [];
  const unchanged = { plan, moved: 0, deferred: [], closestMm: null, shortfallMm: 0 };
  if (placed.length < (fixed.length > 0 ? 1 : 2) || !(gapMm > 0 || fixed.length > 0)) return unchanged;
  const u = bhUpm();
  const ringsOf = new Map();
  const entries = placed.map((placement, order) => {
    const part = placement.item.part;
    if (!ringsOf.has(part)) ringsOf.set(part, bhGapRings(part.group));
    const { x, y, w, h, angle } = placement;
    const poseAt = (dx, dy) => {
      if (x + dx < 0 || y + dy < 0 || x + dx + w > GW || y + dy + h > GH) return null;
      return bhGapPose(ringsOf.get(part), __fsPlacementMatrix(part, { x: x + dx, y: y + dy, angle }, resMm));
    };
    return { placement, order, movable: true, poseAt, outline: poseAt(0, 0) };
  });
  const obstacles = fixed.map(({ outline, keepMm }) => ({ outline, keep: keepMm * u, order: -1, movable: false }));
  const kept = bhKeepRealGap([...obstacles, ...entries], gapMm * u);
  if (kept.closest === null) return unchanged;
  const gone = new Set(kept.gone);
  const moved = (entry) => {
    const move = kept.moves.get(entry);
    return move ? { ...entry.placement, x: entry.placement.x + move.dx, y: entry.placement.y + move.dy } : entry.placement;
  };
  return {
    plan: { ...plan, placed: entries.filter((entry) => !gone.has(entry)).map(moved) },
    moved: kept.moved,
    deferred: kept.gone.map((entry) => entry.placement),
    closestMm: kept.closest / u,
    shortfallMm: kept.shortfall / u,
  };
}
