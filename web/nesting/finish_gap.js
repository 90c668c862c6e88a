// Workbench page code: the gap of a Finish plan, kept in the parts' real outlines
// (real_gap.js). The raster jobs keep the moved roots apart from each other and from the fixed
// skeleton on whole pixels only; before the policy chooses, every plan is measured on the
// outlines, the skeleton and the sheet's edges (the margin) included. In a pair closer than the
// gap a moved root shifts by a few pixels inside the packing box; a plan with a root that finds
// no such place is left out.

// The candidates that keep the gap, their moved roots shifted where a pair needed it. `items`
// are the moved roots, `analysis` the skeleton analysis, `box` {GW, GH} the packing box in
// pixels from the margin.
function bh059KeepRealGap(candidates, items, analysis, figures, box) {
  const gapMm = bhTivverGapMm();
  if (!(gapMm > 0) || candidates.length === 0) return candidates;
  const u = bhUpm();
  const { resMm, margin } = figures;
  const gap = gapMm * u;
  const identity = __velmoraSvgMatrixIdentity();

  // Fixed: the skeleton roots where they stand, and lines the margin less the gap inside the
  // sheet's left, top and bottom edges, so that a part at the gap from such a line keeps the
  // margin.
  const fixed = [];
  for (const index of analysis.stable) {
    const group = analysis.groups.get(index)?.group;
    if (group) fixed.push({ outline: bhGapPose(bhGapRings(group), identity), order: -1, movable: false });
  }
  const far = 1e7 * u;
  const edge = (x0, y0, x1, y1) => ({ outline: bhGapPose([Float64Array.of(x0, y0, x1, y1)], identity), order: -1, movable: false });
  const bottom = bhTivverSheetHeightMm() * u;
  const inset = (margin - gapMm) * u;
  fixed.push(edge(inset, -far, inset, far), edge(-far, inset, far, inset), edge(-far, bottom - inset, far, bottom - inset));

  const ringsOf = new Map(
    items.map((item) => [item, item.cluster.flatMap((part) => bhGapRings(part.group))]),
  );
  const kept = [];
  candidates.forEach((plan, candidate) => {
    const entries = plan.placed.map((placement, order) => {
      const { item } = placement;
      const turn = __velmoraGlobalMatrixForAnyRotation(item.cb, item.angle, resMm);
      const w = placement.w ?? placement.variant.w;
      const h = placement.h ?? placement.variant.h;
      const poseAt = (dx, dy) => {
        const [x, y] = [placement.x + dx, placement.y + dy];
        if (x < 0 || y < 0 || x + w > box.GW || y + h > box.GH) return null;
        const shift = { a: 1, b: 0, c: 0, d: 1, e: (margin / resMm + x - item.cb.x) * resMm * u, f: (margin / resMm + y - item.cb.y) * resMm * u };
        return bhGapPose(ringsOf.get(item), __velmoraSvgMatrixMultiply(shift, turn));
      };
      return { placement, order, movable: true, poseAt, outline: poseAt(0, 0) };
    });
    const result = bhKeepRealGap([...fixed, ...entries], gap);
    if (result.closest !== null) {
      bh059Log(
        result.gone.length > 0 ? 'warn' : 'info',
        `BRENNHOLT FINISH GAP CHECK · candidate ${candidate} · closest ${(result.closest / u).toFixed(3)} mm of ${gapMm} mm · moved ${result.moved} · without a place ${result.gone.length}`,
      );
    }
    if (result.gone.length > 0) return;
    const placed = entries.map((entry) => {
      const move = result.moves.get(entry);
      return move ? { ...entry.placement, x: entry.placement.x + move.dx, y: entry.placement.y + move.dy } : entry.placement;
    });
    kept.push({ ...plan, placed });
  });
  return kept;
}
