// Workbench page code: the gap of a fast-estimate sheet, kept in the parts' real outlines
// (nesting/real_gap.js). Before a sheet's plan is drawn, every pair of placed parts is measured
// on its outlines; in a pair closer than the gap one part moves by a few pixels to the nearest
// place on the grid that is at the gap from every other part, and a part with no such place
// leaves the sheet for the next one. No other part moves.

// The sheet's plan with every pair of placed parts at least the gap apart in their real
// outlines: {plan, moved, deferred, closestMm}, where `deferred` are the placements that left
// the sheet and `closestMm` is the smallest distance the engine's plan had (null when no pair
// came within the gap). The plan's placements stay on the pixel grid inside the sheet.
function __fsKeepRealGap(plan, resMm, GW, GH, gapMm) {
  const placed = plan?.placed ?? [];
  if (!(gapMm > 0) || placed.length < 2) return { plan, moved: 0, deferred: [], closestMm: null };
  const u = bhUpm();
  const pixel = resMm * u;
  const ringsOf = new Map();
  const entries = placed.map((placement, order) => {
    const part = placement.item.part;
    if (!ringsOf.has(part)) ringsOf.set(part, bhGapRings(part.group));
    const turn = __velmoraGlobalMatrixForAnyRotation({ x: part.x, y: part.y, w: part.w, h: part.h }, placement.angle, resMm);
    const { x, y, w, h } = placement;
    const poseAt = (dx, dy) => {
      if (x + dx < 0 || y + dy < 0 || x + dx + w > GW || y + dy + h > GH) return null;
      const shift = { a: 1, b: 0, c: 0, d: 1, e: (x + dx - part.x) * pixel, f: (y + dy - part.y) * pixel };
      return bhGapPose(ringsOf.get(part), __velmoraSvgMatrixMultiply(shift, turn));
    };
    return { placement, order, movable: true, poseAt, outline: poseAt(0, 0) };
  });
  const kept = bhKeepRealGap(entries, gapMm * u);
  if (kept.closest === null) return { plan, moved: 0, deferred: [], closestMm: null };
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
  };
}
