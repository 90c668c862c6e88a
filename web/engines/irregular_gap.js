// Workbench page code: an irregular container's plan kept at the gap and the margin in the real
// outlines. The container's usable raster is its drawing painted solid (every pixel its edge
// touches counts as material) and eroded by the edge margin on whole pixels, and the parts are
// rasters too, so a part can come closer to the offcut's edge than the margin, or to another
// part than the gap. Before a plan is shown or published, every part is measured on its
// outline against the others and against the offcut's outline (nesting/real_gap.js); a part
// too close moves by a few pixels to where it keeps both, and a part with no such place is left
// out of the plan (the next container takes it, or it is listed as not placed).

// What "inside the offcut" keeps from its edge when the margin is 0: the outline may not touch
// or cross it.
const BH_IR_EDGE_MIN_MM = 0.001;
const bhIrEdgeCache = new WeakMap();

// The offcut's edge as an obstacle in the result drawing's units: the rings of its drawing (its
// outline and any holes) inside a frame around it, so that everything outside the offcut counts
// as material.
function __irContainerEdge(container) {
  if (!bhIrEdgeCache.has(container)) {
    const u = bhUpm();
    const rings = bhGapRings(__irContainerFrame(container));
    const reach = (Math.max(container.widthMm, container.heightMm) + 100) * u;
    const frame = Float64Array.of(-reach, -reach, 2 * reach, -reach, 2 * reach, 2 * reach, -reach, 2 * reach, -reach, -reach);
    bhIrEdgeCache.set(container, rings.length > 0 ? bhGapPose([frame, ...rings], __velmoraSvgMatrixIdentity()) : null);
  }
  return bhIrEdgeCache.get(container);
}

// The plan with every part at the gap from the others and at the margin inside the offcut:
// {plan, moved, deferred (the placements left out), closestMm (the smallest distance a pair or
// a part and the edge had before, null when none came too close)}.
function __irKeepRealGap(plan, container) {
  const edge = __irContainerEdge(container);
  const fixed = edge ? [{ outline: edge, keepMm: Math.max(BH_IR_EDGE_MIN_MM, Number(container.edgeMarginMm) || 0) }] : [];
  return __fsKeepRealGap(plan, container.resMm, container.GW, container.GH, bhGapMm(), fixed);
}
