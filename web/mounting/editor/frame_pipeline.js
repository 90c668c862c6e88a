// The frame design of the mounting editor: `BrennholtLabFrame.build` turns the letters and
// the frame and hole settings into rails, side posts, braces, overhang supports, drilling
// holes and the frame's members, by native calls in a fixed order, one at a time; answers
// are checked by the wrappers and cached so that a rerun repeats only what changed (a saved
// layout skips the rail and brace search). `geometry` gives the frame's shape, natively or
// as the local preview drawn during a drag.
(function installLabFrame(global) {
  'use strict';

  const N = () => global.BrennholtMountingNative;
  const G = () => global.BrennholtMountingLetterGroups;
  const C = () => global.BrennholtLabCenterline;
  const M = () => global.BrennholtCenterlineMaterial;
  const Geo = () => global.BrennholtNativeFrameGeometry;
  const S = () => global.BrennholtLabRailSpacing;
  const Search = () => global.BrennholtLabFrameSearch;
  const B = () => global.BrennholtLabBraces;
  const F = () => global.BrennholtLabFabrication;
  const O = () => global.BrennholtLabOverhangs;
  const MC = () => global.BrennholtNativeMemberCandidates;

  const TEXT = {
    holes: 'Некоректні параметри отворів.',
    frame: 'Некоректні параметри рами.',
    gap: 'Некоректний поріг просвіту для перемичок.',
    step: 'Некоректний крок перемичок.',
    length: 'Довжина рами має бути не меншою за дві ширини профілю.',
    profile: 'Профіль завеликий для цієї висоти напису. Зменште його ширину.',
    tooMany: 'Забагато отворів.',
    members: 'Invalid native frame members',
    member: 'Invalid native frame member',
  };
  const MAX_HOLES = 10000;
  const DEFAULT_BRACE_GAP = 500;
  const DEFAULT_BRACE_STEP = 1200;
  const GRID_TOLERANCE_MM = 0.2;

  const layoutsOf = N().objectCache(4); // per parts list
  const overhangPlansOf = N().objectCache(4); // per parts list
  const drillingOf = new WeakMap(); // part -> Map(key -> points), replaced each run

  const within = (v, lo, hi) => typeof v === 'number' && Number.isFinite(v) && v >= lo && v <= hi;
  const given = (v) => v !== undefined && v !== null;

  function checkSettings(settings, frame) {
    if (!within(settings.diameterMm, 0.5, 100) || !within(settings.edgeMm, 0, 1000) || !within(settings.stepMm, 5, 3000)) throw new Error(TEXT.holes);
    if (!within(frame.profileMm, 1, 200) || !within(frame.edgeMm, 0, 1000) || !within(frame.extensionMm, 0, 1000) || !within(frame.minSupportMm, 0, 1000)) throw new Error(TEXT.frame);
    if (given(frame.braceGapMm) && !within(frame.braceGapMm, 0, 100000)) throw new Error(TEXT.gap);
    if (given(frame.braceStepMm) && !within(frame.braceStepMm, 100, 100000)) throw new Error(TEXT.step);
  }

  function letteringBounds(parts) {
    return G().bounds(parts.flatMap((part) => part.polys));
  }

  // --- Letter groups -----------------------------------------------------------------------

  function coverage(box, railEnds) {
    const fraction = (x) => Math.min(1, Math.max(0, box.width > 0 ? (x - box.x) / box.width : 0));
    return railEnds.flatMap((e) => [fraction(e.left), fraction(e.right)]);
  }

  const shift = (p, box) => ({ x: p.x + box.x, y: p.y + box.y });

  function pageLines(lines, box) {
    return lines.map((line) => ({
      ...line,
      points: line.points.map((p) => shift(p, box)),
      segments: (line.segments ?? []).map((s) => ({ ...s, p: s.p.map((p) => shift(p, box)) })),
      apexPoints: (line.apexPoints ?? []).map((p) => shift(p, box)),
    }));
  }

  function mapLines(lines, from, to) {
    const map = (p) => G().mapPoint(p, from, to);
    return lines.map((line) => ({
      ...line,
      points: line.points.map(map),
      segments: (line.segments ?? []).map((s) => ({ ...s, p: s.p.map(map) })),
      apexPoints: (line.apexPoints ?? []).map(map),
    }));
  }

  async function groupParts(parts, railEnds, signal) {
    const groups = [];
    for (const part of parts) {
      N().throwIfAborted(signal);
      part.box = G().bounds(part.polys);
      part.samples = G().samples(part.polys, part.box);
      part.coverage = coverage(part.box, railEnds);
      const group = groups.find((g) => {
        const ref = g.ref;
        return (
          ref.polys.length === part.polys.length &&
          Math.abs(ref.box.y - part.box.y) <= GRID_TOLERANCE_MM &&
          Math.abs(ref.box.width - part.box.width) <= GRID_TOLERANCE_MM &&
          Math.abs(ref.box.height - part.box.height) <= GRID_TOLERANCE_MM &&
          G().differingSamples(ref.samples, part.samples) <= 2 &&
          ref.coverage.every((c, i) => Math.abs(c - part.coverage[i]) <= 1e-6)
        );
      });
      if (group) {
        group.parts.push(part);
        continue;
      }
      const analysed = await C().analyze(part, signal);
      groups.push({
        ref: part,
        coverage: part.coverage,
        parts: [part],
        lines: pageLines(analysed.lines, part.box),
        meta: analysed.meta ?? analysed.lines?.analysisMeta ?? {},
        required: Math.max(part.box.width, part.box.height) >= 100 - 1e-6 ? 3 : 2,
      });
    }
    for (const group of groups) {
      for (const part of group.parts) part.frameLines = part === group.ref ? group.lines : mapLines(group.lines, group.ref.box, part.box);
    }
    return groups;
  }

  // --- Helpers ---------------------------------------------------------------------------

  function polyBox(poly) {
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    for (const p of poly) {
      x0 = Math.min(x0, p.x);
      y0 = Math.min(y0, p.y);
      x1 = Math.max(x1, p.x);
      y1 = Math.max(y1, p.y);
    }
    return { x0, y0, x1, y1 };
  }

  function boxesOverlap(poly, box) {
    const b = polyBox(poly);
    return b.x0 <= box.x + box.width && b.x1 >= box.x && b.y0 <= box.y + box.height && b.y1 >= box.y;
  }

  // Some bar of the frame holds the point with the required frame margin.
  const frameHolds = (p, bars, margin) => bars.some((bar) => M().clearance(p, [bar]) >= margin - 1e-9);
  const letterHolds = (p, part, margin) => M().clearanceAtLeast(p, part.polys, margin - 1e-9);

  // The segments of a part to drill: its own overhang supports, each rail's piece inside the
  // part's x range and each connection whose bar's box overlaps the part's box.
  function drillingSegments(part, shape, overhangs) {
    const segments = [];
    overhangs.forEach((o) => {
      if (o.owner === part.owner) segments.push({ kind: 'overhang', id: o.id, a: o.a, b: o.b, poly: o.poly });
    });
    const box = part.box;
    shape.rows.forEach((y, k) => {
      const ends = shape.railEnds[k];
      const a = { x: Math.max(box.x, ends.left), y };
      const b = { x: Math.min(box.x + box.width, ends.right), y };
      if (b.x > a.x) segments.push({ kind: 'rail', slot: k, a, b, poly: shape.bars[k] });
    });
    shape.connections.forEach(([a, b], k) => {
      const poly = shape.bars[2 + k];
      if (boxesOverlap(poly, box)) segments.push({ kind: 'connection', index: k, a, b, poly });
    });
    return segments;
  }

  const drillKey = (segment, settings, width, frameEdge) =>
    JSON.stringify([segment.a, segment.b, segment.poly, settings.diameterMm, settings.edgeMm, width, frameEdge]);

  // Drilling points of every part's segments: the missing ones in one call.
  async function prepareDrilling(parts, segmentsOf, settings, width, frameEdge, signal) {
    const items = [];
    const wanted = [];
    for (const part of parts) {
      const old = drillingOf.get(part) ?? new Map();
      const keep = new Map();
      const missing = [];
      for (const segment of segmentsOf.get(part)) {
        const key = drillKey(segment, settings, width, frameEdge);
        segment.key = key;
        if (old.has(key)) keep.set(key, old.get(key));
        else if (!missing.some((s) => s.key === key)) missing.push(segment);
      }
      drillingOf.set(part, keep);
      if (missing.length) {
        items.push({
          polys: part.polys,
          segments: missing.map((s) => ({ a: s.a, b: s.b, poly: s.poly })),
          diameterMm: settings.diameterMm,
          edgeMm: settings.edgeMm,
          profileMm: width,
          frameEdgeMm: frameEdge,
        });
        wanted.push({ part, missing });
      }
    }
    if (items.length) {
      const answer = await S().drilling(items, signal);
      wanted.forEach(({ part, missing }, i) => missing.forEach((segment, k) => drillingOf.get(part).set(segment.key, answer[i][k])));
    }
    return (part, segment) => drillingOf.get(part)?.get(segment.key) ?? [];
  }

  function checkMembers(answer, items) {
    if (!Array.isArray(answer) || answer.length !== items.length) throw new Error(TEXT.members);
    answer.forEach((m, i) => {
      const { finite, finitePoint } = global.BrennholtFrameChecks;
      const sent = items[i];
      const ok = m && m.quantity === 1 && m.profileWidthMm === sent.width && finite(m.lengthMm) && m.lengthMm > 0 &&
        finite(m.axisLengthMm) && m.axisLengthMm > 0 && finite(m.startCutDeg) && Math.abs(m.startCutDeg) <= 180 &&
        finite(m.endCutDeg) && Math.abs(m.endCutDeg) <= 180 && finitePoint(m.a) && finitePoint(m.b) &&
        Array.isArray(m.poly) && m.poly.length === sent.poly.length && m.poly.every((p, k) => p && p.x === sent.poly[k].x && p.y === sent.poly[k].y);
      if (!ok) throw new Error(TEXT.member);
    });
  }

  async function frameMembers(shape, overhangs, signal) {
    const w = shape.width;
    const corners = (poly, order) => order.map((k) => ({ x: poly[k].x, y: poly[k].y }));
    const described = [];
    const items = [];
    [0, 1].forEach((k) => {
      items.push({ poly: corners(shape.bars[k], [0, 1, 2, 3]), width: w });
      described.push({ id: `rail-${k}`, kind: 'rail' });
    });
    shape.connectionIds.forEach((id, k) => {
      items.push({ poly: corners(shape.bars[2 + k], [0, 3, 2, 1]), width: w });
      described.push({ id: `brace-${k}`, kind: String(id).startsWith('side-') ? 'side' : 'brace' });
    });
    for (const o of overhangs) {
      items.push({ poly: o.poly.map((p) => ({ x: p.x, y: p.y })), width: w });
      described.push({ id: o.id, kind: 'overhang', owner: o.owner, side: o.side });
    }
    const answer = await N().call('native_frame_members', { items }, { name: 'members', signal, check: (a) => checkMembers(a, items), unavailable: 'Native frame members unavailable' });
    return answer.map((m, i) => ({ ...described[i], ...m }));
  }

  function holePatterns(parts, holes) {
    const byOwner = new Map();
    for (const h of holes) {
      if (!byOwner.has(h.owner)) byOwner.set(h.owner, []);
      byOwner.get(h.owner).push(h);
    }
    const patterns = new Set();
    for (const part of parts) {
      const box = part.box;
      const list = (byOwner.get(part.owner) ?? []).map((h) => `${(h.x - box.x).toFixed(2)},${(h.y - box.y).toFixed(2)}`).sort();
      patterns.add(list.join(';'));
    }
    return patterns.size;
  }

  // --- Build --------------------------------------------------------------------------------

  async function geometry(bounds, rows, width, extension, ends, braces, overhangs, sides, preview, signal) {
    const request = { bounds, rows, width, extension, ends, braces, overhangs, sides };
    return preview ? Geo().preview(request) : Geo().shape(request, signal);
  }

  async function build(parts, settings, frame, signal, progress) {
    const close = global.BrennholtMountingLog?.start('frame.build', { parts: parts.length });
    try {
      const result = await buildFrame(parts, settings, frame, signal, progress);
      close?.('done', { holes: result.holes.length, members: result.frame.members.length, braces: result.frame.braces.length, overhangs: result.frame.overhangs.length });
      return result;
    } catch (error) {
      close?.(N().isAbort(error) ? 'cancel' : 'error', { message: error?.message });
      throw error;
    }
  }

  async function buildFrame(parts, settings, frame, signal, progress) {
    checkSettings(settings, frame);
    const profile = frame.profileMm;
    const lettering = letteringBounds(parts);
    let extension = frame.extensionMm;
    if (!frame.autoLength) {
      if (!(Number.isFinite(frame.lengthMm) && frame.lengthMm >= 2 * profile && frame.lengthMm <= 100000)) throw new Error(TEXT.length);
      extension = (frame.lengthMm - lettering.width) / 2;
    }
    if (lettering.height < 2 * profile + 0.1) throw new Error(TEXT.profile);
    for (const part of parts) N().shareContours(part.polys);
    if (frame.overhangs) await F().simplify(parts, signal);

    const railEnds = (frame.ends ?? Geo().defaultEnds(lettering, extension)).map((e) => ({ left: e.left, right: e.right }));
    const groups = await groupParts(parts, railEnds, signal);

    const frameMargin = Math.max(frame.edgeMm, settings.diameterMm / 2 + 0.1);
    const letterMargin = settings.diameterMm / 2 + settings.edgeMm + 0.1;
    const minimum = Math.max(frame.minSupportMm, settings.diameterMm + 0.2);
    const recommended = Math.max(frame.minSupportMm, settings.diameterMm + 0.2, settings.stepMm / 2);
    const spacing = { minimum, recommended: Math.max(minimum, recommended) };
    const sides = { left: frame.sides?.left !== false, right: frame.sides?.right !== false };

    const layoutKey = JSON.stringify({
      ...frame,
      topMm: frame.auto ? undefined : frame.topMm,
      bottomMm: frame.auto ? undefined : frame.bottomMm,
      lengthMm: frame.autoLength ? undefined : frame.lengthMm,
      diameterMm: settings.diameterMm,
      edgeMm: settings.edgeMm,
      frameEdgeMm: frame.edgeMm,
    });
    const layouts = layoutsOf(parts);
    const layout = layouts.get(layoutKey) ?? null;

    const context = {
      groups,
      railEnds,
      margin: frameMargin,
      diameter: settings.diameterMm,
      edge: settings.edgeMm,
      profile,
      frameEdge: frame.edgeMm,
      minimum: frame.minSupportMm,
      recommended,
      step: settings.stepMm,
      lettering,
      frame,
      layout,
      progress,
    };
    const { selection, store } = await Search().choose(context, signal);
    const rows = selection.rows.slice();

    const base = await Geo().shape({ bounds: lettering, rows, width: profile, extension, ends: frame.ends ?? null, braces: [], overhangs: [], sides }, signal);
    const braceParts = parts.map((part) => B().part(part));
    const holeSettings = { diameterMm: settings.diameterMm, edgeMm: settings.edgeMm, stepMm: settings.stepMm };
    const braceFrame = {
      profileMm: profile,
      edgeMm: frame.edgeMm,
      minSupportMm: frame.minSupportMm,
      braceStepMm: frame.braceStepMm ?? DEFAULT_BRACE_STEP,
      braceGapMm: frame.braceGapMm ?? DEFAULT_BRACE_GAP,
      suppressedOwners: frame.suppressedOwners ?? [],
    };
    let braces = layout?.braces;
    if (!braces) {
      const closePlan = global.BrennholtMountingLog?.start('frame.braces', { manual: frame.braces?.length ?? null });
      braces = await B().plan(base, braceParts, holeSettings, braceFrame, frame.braces ?? null, signal);
      closePlan?.('done', { braces: braces.length });
    }

    const overhangKey = JSON.stringify([rows, base.railEnds, profile, sides, settings.diameterMm, settings.edgeMm, settings.stepMm, frame.edgeMm, frame.minSupportMm, Boolean(frame.overhangs)]);
    const overhangPlans = overhangPlansOf(parts);
    const overhangPlan = overhangPlans.get(overhangKey) ?? overhangPlans.set(overhangKey, await O().plan(base, parts, holeSettings, frame, signal));
    const overhangs = overhangPlan.segments;

    const shape = await Geo().shape({ bounds: lettering, rows, width: profile, extension, ends: frame.ends ?? null, braces, overhangs, sides }, signal);

    // Drilling points of every part's segments.
    const segmentsOf = new Map(parts.map((part) => [part, drillingSegments(part, shape, overhangs)]));
    const drilled = await prepareDrilling(parts, segmentsOf, settings, shape.width, frame.edgeMm, signal);

    // Member candidates per part.
    const braceById = new Map(braces.map((b) => [b.id, b]));
    const common = { shape: shape.polys, bars: shape.bars, rows: shape.rows, profile, diameter: settings.diameterMm, edge: settings.edgeMm, frameEdge: frame.edgeMm, step: settings.stepMm, minimum: frame.minSupportMm };
    const entries = parts.map((part) => {
      const segments = segmentsOf.get(part);
      const connections = shape.connections.map(([a, b], k) => {
        const poly = shape.bars[2 + k];
        const segment = segments.find((s) => s.kind === 'connection' && s.index === k);
        const brace = braceById.get(shape.connectionIds[k]);
        return { a, b, poly, pins: segment ? drilled(part, segment) : [], structural: Boolean(brace?.structural) && brace?.owner === part.owner };
      });
      const own = segments.filter((s) => s.kind === 'overhang').map((s) => ({ a: s.a, b: s.b, poly: s.poly, pins: drilled(part, s), structural: false }));
      return { part, item: { polys: part.polys, lines: (part.frameLines ?? []).map(Search().lineRecord), connections, overhangs: own } };
    });
    const candidates = await MC().prepare(common, entries, signal);

    // Holes per group and part.
    const holes = [];
    const supports = [];
    let minFill = 0;
    const usable = (p, part) => letterHolds(p, part, letterMargin) && frameHolds(p, shape.bars, frameMargin);
    for (let g = 0; g < groups.length; g++) {
      const group = groups[g];
      for (let k = 0; k < group.parts.length; k++) {
        N().throwIfAborted(signal);
        const part = group.parts[k];
        const map = (p) => ({ ...p, ...G().mapPoint(p, group.ref.box, part.box) });
        const seed = selection.chosen[g].map(map).filter((p) => usable(p, part));
        const segments = segmentsOf.get(part);
        const railRows = [];
        const distributionRails = [];
        rows.forEach((y, slot) => {
          const row = store.rows(slot, y)[g];
          const points = row.points.map(map).filter((p) => usable(p, part));
          const extra = row.extra.map(map).filter((p) => usable(p, part));
          const railSegment = segments.find((s) => s.kind === 'rail' && s.slot === slot);
          const runs = [];
          if (railSegment) {
            const pieceLength = Math.hypot(railSegment.b.x - railSegment.a.x, railSegment.b.y - railSegment.a.y);
            const material = B().material(drilled(part, railSegment), pieceLength, settings.stepMm, recommended, { points });
            points.push(...material.points);
            extra.push(...material.extra);
            runs.push(...material.runs);
          }
          railRows.push({ points, extra });
          distributionRails.push({ y, runs, poly: shape.bars[slot] });
        });
        const answer = candidates[parts.indexOf(part)];
        const memberRows = [{ points: answer.features, extra: [] }, ...railRows, ...answer.connections, answer.overhangs];
        const distribution = S().request(distributionRails, part, settings, frame);
        const [chosen] = await S().choose([{ required: group.required, rows: memberRows, seed, distribution }], spacing, signal);
        let count = 0;
        for (const p of chosen) {
          if (!usable(p, part)) continue;
          holes.push({ ...p, owner: part.owner, diameterMm: settings.diameterMm, terminal: p.terminal === true });
          if (p.minFill === true) minFill++;
          count++;
          if (holes.length > MAX_HOLES) throw new Error(TEXT.tooMany);
        }
        supports.push({ owners: [part.owner], required: group.required, missing: Math.max(0, group.required - count), minSupportMm: frame.minSupportMm });
      }
    }

    if (!layout) layouts.set(layoutKey, { rows, braces });
    const members = await frameMembers(shape, overhangs, signal);

    return {
      holes,
      skipped: 0,
      parts: parts.length,
      patterns: holePatterns(parts, holes),
      supports,
      minFill,
      diagnostics: parts.flatMap((part) => (part.frameLines ?? []).map((line) => ({
        kind: 'line',
        owner: part.owner,
        points: line.points,
        segments: line.segments ?? [],
        loop: Boolean(line.loop),
        startEnd: Boolean(line.startEnd),
        endEnd: Boolean(line.endEnd),
        apexPoints: line.apexPoints ?? [],
        retainedAnchorPoints: [],
      }))),
      analysis: groups.map((g) => ({ owners: g.parts.map((p) => p.owner), ...g.meta })),
      frame: {
        ...shape,
        members,
        auto: Boolean(frame.auto),
        autoLength: Boolean(frame.autoLength),
        lengthMm: base.bounds.width,
        mainBounds: base.bounds,
        clearGapMm: rows[1] - rows[0] - profile,
        braceGapMm: frame.braceGapMm ?? DEFAULT_BRACE_GAP,
        braceStepMm: frame.braceStepMm ?? DEFAULT_BRACE_STEP,
        recommendedSupportMm: recommended,
        minSupportMm: frame.minSupportMm,
        overhangThresholdMm: overhangPlan.thresholdMm,
        overhangIssues: overhangPlan.issues,
        edgeMm: frame.edgeMm,
        topMm: rows[0] - lettering.y,
        bottomMm: rows[1] - lettering.y,
        letterBounds: lettering,
      },
    };
  }

  global.BrennholtLabFrame = Object.freeze({ build, geometry, letteringBounds, TEXT });
})(typeof window !== 'undefined' ? window : globalThis);
