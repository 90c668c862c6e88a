// Workbench page code: the gap inside PRE-FILL clusters, kept in the parts' real outlines
// (real_gap.js). PRE-FILL admits a part into a hole on pixels; the real outlines fill their edge
// pixels only in part, so a nested part can come a little closer than the gap to its host or to
// another part in the same hole. After PRE-FILL every host is measured against the parts nested
// directly in it (each with what is nested in it in turn): a part closer than the gap moves by a
// few pixels within the same hole, and one that finds no place there leaves its host and goes
// to the strip as a part of its own. The strip engine keeps the gap between clusters.

// Answers {hosts, moved, released, closestMm (null when no pair came within the gap)}.
function __velmoraPrefillKeepRealGap(parts, resMm) {
  const gapMm = bhTivverGapMm();
  const report = { hosts: 0, moved: 0, released: 0, closestMm: null };
  if (!(gapMm > 0)) return report;
  const u = bhUpm();
  const pixel = resMm * u;
  const identity = __velmoraSvgMatrixIdentity();
  const rings = (members) => members.flatMap((part) => bhGapRings(part.group));

  // The parts nested directly in each host, in the parts' order.
  const childrenOf = new Map();
  for (const part of parts) {
    if (!part.parent) continue;
    if (!childrenOf.has(part.parent)) childrenOf.set(part.parent, []);
    childrenOf.get(part.parent).push(part);
  }

  for (const host of parts) {
    const children = childrenOf.get(host);
    if (!children) continue;
    const hostRings = rings([host]);
    const outer = bhGapOuterRing(hostRings);
    if (!outer) continue;
    // A point in a hole of the host: inside its outer ring, outside its material (even-odd).
    const inHole = (x, y) => bhGapInsideRing(outer, x, y) && hostRings.filter((ring) => bhGapInsideRing(ring, x, y)).length % 2 === 0;
    const entries = [{ outline: bhGapPose(hostRings, identity), order: -1, movable: false }];
    children.forEach((child, order) => {
      const cluster = [child, ...__velmoraDescendants(parts, child)];
      const own = rings(cluster);
      const poseAt = (dx, dy) => {
        const outline = bhGapPose(own, { ...identity, e: dx * pixel, f: dy * pixel });
        const [x, y] = outline.rings[0] ?? [];
        return Number.isFinite(x) && inHole(x, y) ? outline : null;
      };
      entries.push({ child, cluster, order, movable: true, poseAt, outline: poseAt(0, 0) ?? bhGapPose(own, identity) });
    });
    report.hosts++;
    const kept = bhKeepRealGap(entries, gapMm * u);
    if (kept.closest === null) continue;
    report.closestMm = Math.min(report.closestMm ?? Infinity, kept.closest / u);
    report.moved += kept.moved;
    for (const [entry, move] of kept.moves) __velmoraMoveCluster(entry.cluster, move.dx, move.dy, resMm);
    for (const entry of kept.gone) {
      entry.child.parent = null;
      report.released++;
    }
  }
  return report;
}
