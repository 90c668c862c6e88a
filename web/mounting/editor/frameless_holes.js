// The mounting editor's holes without a frame: `BrennholtMountingHoles.build`. Identical
// letters form a group; the group's first letter gets its centrelines from the centreline
// service and its holes from the placement (`BrennholtLabPlacement.select`), and every copy of
// the group takes the same holes scaled into its own box, a hole counting only where it keeps
// its clearance in every copy.
(function installFramelessHoles(global) {
  'use strict';

  const G = () => global.BrennholtMountingLetterGroups;
  const P = () => global.BrennholtLabPlacement;
  const C = () => global.BrennholtLabCenterline;
  const M = () => global.BrennholtCenterlineMaterial;
  const MAX_HOLES = 10000;
  const centrelineCache = global.BrennholtMountingNative.boundedCache(32);

  const relative = (polys, box) => polys.map((ring) => ring.map((p) => ({ x: p.x - box.x, y: p.y - box.y })));

  // Centrelines of a group's reference letter, relative to its box.
  async function referenceLines(ref, signal) {
    const key = JSON.stringify([C().sourceKey, G().shapeKey(ref.polys, ref.box)]);
    if (centrelineCache.has(key)) return centrelineCache.get(key);
    const analysed = await C().analyze(ref, signal);
    return centrelineCache.set(key, { lines: analysed.lines, meta: analysed.meta ?? analysed.lines?.analysisMeta ?? {} });
  }

  function mapper(ref, copy) {
    const from = { x: 0, y: 0, width: ref.box.width, height: ref.box.height };
    return (p) => G().mapPoint(p, from, copy.box);
  }

  function diagnosticLine(line, plan, owner, map) {
    return {
      kind: 'line',
      owner,
      points: (line.points ?? []).map(map),
      segments: (line.segments ?? []).map((s) => ({ type: s.type ?? s.kind, p: s.p.map(map) })),
      loop: Boolean(line.loop),
      startEnd: Boolean(line.startEnd),
      endEnd: Boolean(line.endEnd),
      apexPoints: (line.apexPoints ?? []).map(map),
      retainedAnchorPoints: plan.anchors.map((pos) => map(P().at(plan, pos))),
      extensions: extensions(line, plan).map((pair) => pair.map(map)),
    };
  }

  // The stretches by which the plan extends the line's free ends to the outline.
  function extensions(line, plan) {
    const points = line.points ?? [];
    if (plan.loop || points.length < 2 || plan.points.length < 2) return [];
    const out = [];
    const first = plan.points[0];
    const last = plan.points[plan.points.length - 1];
    if (Math.hypot(first.x - points[0].x, first.y - points[0].y) > 1e-9) out.push([points[0], first]);
    const end = points[points.length - 1];
    if (Math.hypot(last.x - end.x, last.y - end.y) > 1e-9) out.push([end, last]);
    return out;
  }

  // settings: {diameterMm, stepMm, edgeMm, density, endOffsetMm, minSupportMm}.
  async function build(parts, settings, progress, signal) {
    const { groups, spacing, margin } = await G().holeGroups(parts, settings, signal);
    const holes = [];
    const diagnostics = [];
    const supports = [];
    const analysis = [];
    let skipped = 0;
    let done = 0;
    for (let g = 0; g < groups.length; g++) {
      global.BrennholtMountingNative.throwIfAborted(signal);
      const copies = groups[g].parts;
      const ref = copies[0];
      const { lines, meta } = await referenceLines(ref, signal);
      const maps = copies.map((copy) => mapper(ref, copy));
      const valid = (p) => copies.every((copy, k) => M().clearance(maps[k](p), copy.polys) >= margin);
      const selection = await P().select(lines, spacing, relative(ref.polys, ref.box), {
        offset: settings.endOffsetMm ?? 0,
        diameter: settings.diameterMm,
        minSupportMm: settings.minSupportMm ?? 0,
        spaceRoundedEnds: meta?.profile === 'mixed',
        valid,
      }, signal);
      copies.forEach((copy, k) => {
        const map = maps[k];
        lines.forEach((line, i) => diagnostics.push(diagnosticLine(line, selection.plans[i], copy.owner, map)));
        for (const point of selection.rejected) {
          const p = map(point);
          diagnostics.push({ kind: 'rejected', owner: copy.owner, x: p.x, y: p.y, terminal: point.terminal, reason: point.kind });
          if (point.kind === 'edge') skipped++;
        }
        for (const hole of selection.accepted) {
          if (holes.length >= MAX_HOLES) throw new Error(`Too many holes (maximum ${MAX_HOLES})`);
          const p = map(hole);
          holes.push({ x: p.x, y: p.y, owner: copy.owner, group: g, diameterMm: settings.diameterMm, terminal: hole.terminal, rounded: Boolean(hole.rounded), junction: Boolean(hole.junction) });
        }
      });
      const owners = copies.map((copy) => copy.owner);
      supports.push({ owners, required: selection.requiredSupports, missing: selection.missingSupports, minSupportMm: selection.minSupportMm });
      analysis.push({ owners, ...meta });
      done += copies.length;
      progress?.(done, parts.length);
    }
    return { holes, skipped, parts: parts.length, patterns: groups.length, diagnostics, analysis, supports };
  }

  global.BrennholtMountingHoles = Object.freeze({ build });
})(typeof window !== 'undefined' ? window : globalThis);
