// The two rails of the frame: `BrennholtLabFrameSearch`. Candidate rows (the fixing points of
// every letter group on a rail at a height) come from the rail command's candidates mode,
// asked once for every height and rail slot that is still missing; the rails mode picks the
// best pair automatically, or scores the pair the user typed or a saved layout holds.
(function installFrameSearch(global) {
  'use strict';

  const N = () => global.BrennholtMountingNative;
  const S = () => global.BrennholtLabRailSpacing;
  const TEXT = {
    searching: 'Підбираємо раму…',
    missingRow: 'Missing prepared rail row',
    noRows: 'Не вдалося розташувати напрямні. Зменште ширину профілю.',
    noPositions: 'Вкажіть позиції напрямних.',
    outside: 'Напрямні мають бути всередині висоти напису й не перекривати одна одну.',
  };
  const PLANNING_STEP_MM = 100;
  const PLANNING_SPACING_MM = 50;
  // The text of a native call that ran out of work.
  const WORK_LIMIT = 'Frame drilling work limit';

  const rowKey = (slot, y) => `${slot}:${y.toFixed(5)}`;

  function lineRecord(line) {
    return {
      points: line.points.map((p) => ({ x: p.x, y: p.y })),
      segments: (line.segments ?? []).map((s) => ({ kind: s.kind ?? s.type, p: s.p.map((p) => ({ x: p.x, y: p.y })) })),
      startEnd: Boolean(line.startEnd),
      endEnd: Boolean(line.endEnd),
      looped: Boolean(line.loop ?? line.looped),
    };
  }

  async function askSplitting(ask, batch) {
    try {
      return await ask(batch);
    } catch (error) {
      if (error?.message !== WORK_LIMIT || batch.length < 2) throw error;
      const half = Math.ceil(batch.length / 2);
      return [...(await askSplitting(ask, batch.slice(0, half))), ...(await askSplitting(ask, batch.slice(half)))];
    }
  }

  // context: {groups, railEnds, margin, diameter, edge, profile, frameEdge, minimum}.
  // Answers a store of rows for one set of settings (step): rows(slot, y) → one row per group.
  function rowStore(context, step) {
    const rows = new Map();
    const groups = context.groups.map((g) => ({
      reference: { bounds: g.ref.box, polys: g.ref.polys },
      parts: g.parts.map((p) => ({ bounds: p.box, polys: p.polys })),
      lines: g.lines.map(lineRecord),
    }));
    return {
      async prepare(heights, signal) {
        const queries = [];
        const keys = [];
        for (const y of heights) {
          for (const slot of [0, 1]) {
            const key = rowKey(slot, y);
            if (rows.has(key) || keys.includes(key)) continue;
            const ends = context.railEnds[slot];
            queries.push({ y, lo: ends.left + context.margin, hi: ends.right - context.margin });
            keys.push(key);
          }
        }
        if (!queries.length) return;
        const ask = (batch) => S().candidates({
          groups,
          queries: batch,
          diameter: context.diameter,
          edge: context.edge,
          step,
          profile: context.profile,
          frameEdge: context.frameEdge,
          minimum: context.minimum,
        }, signal);
        // Each call has its own work budget, which the native side spends on the letter edges
        // near each tested point only: all queries go in one call, split in two when it runs out.
        const answers = await askSplitting(ask, queries);
        keys.forEach((key, i) => rows.set(key, answers[i]));
      },
      rows(slot, y) {
        const found = rows.get(rowKey(slot, y));
        if (!found) throw new Error(TEXT.missingRow);
        return found;
      },
    };
  }

  const spacingRecord = (minimum, recommended) => ({ minimum, recommended: Math.max(minimum, recommended) });

  // Scores one fixed pair of rows with the store's rows.
  async function score(store, rows, context, spacing, signal) {
    await store.prepare(rows, signal);
    const [top, bottom] = rows;
    const request = {
      groups: context.groups.map((g) => ({ required: g.required, copies: g.parts.length })),
      candidates: [
        { y: top, top: store.rows(0, top), bottom: store.rows(0, top) },
        { y: bottom, top: store.rows(1, bottom), bottom: store.rows(1, bottom) },
      ],
      spacing,
      profile: context.profile,
      boundsY: context.lettering.y,
      boundsHeight: context.lettering.height,
      auto: false,
    };
    const selection = await S().select(request, signal);
    if (!selection) throw new Error(TEXT.noRows);
    return selection;
  }

  // The manual pair: offsets from the lettering's top, snapped onto the band within 0.01 mm.
  function manualRows(frame, lettering, profile) {
    if (!Number.isFinite(frame.topMm) || !Number.isFinite(frame.bottomMm)) throw new Error(TEXT.noPositions);
    const lowest = lettering.y + profile / 2;
    const highest = lettering.y + lettering.height - profile / 2;
    let top = lettering.y + frame.topMm;
    let bottom = lettering.y + frame.bottomMm;
    if (top < lowest && top >= lowest - 0.01) top = lowest;
    if (bottom > highest && bottom <= highest + 0.01) bottom = highest;
    const inside = (y) => y >= lowest - 1e-6 && y <= highest + 1e-6;
    if (!inside(top) || !inside(bottom) || bottom - top < profile + 0.1 - 1e-6) throw new Error(TEXT.outside);
    return [top, bottom];
  }

  // The rows of the frame and the chosen points of every group on them.
  // context also holds: lettering, settings {stepMm}, frame, layout ({rows} or null), progress.
  async function choose(context, signal) {
    const { frame, profile } = context;
    const minimum = Math.max(context.minimum, context.diameter + 0.2);
    const realSpacing = spacingRecord(minimum, context.recommended);
    const real = rowStore(context, context.step);
    if (context.layout) {
      global.BrennholtMountingLog?.write('frame.layout.reused', { rows: context.layout.rows });
      return { selection: await score(real, context.layout.rows, context, realSpacing, signal), store: real };
    }
    if (!frame.auto) {
      const rows = manualRows(frame, context.lettering, profile);
      return { selection: await score(real, rows, context, realSpacing, signal), store: real };
    }
    const lines = context.groups.flatMap((g) => g.lines.map((line) => line.points.map((p) => ({ x: p.x, y: p.y }))));
    const heights = await S().heights(lines, profile, context.lettering.y, context.lettering.height, signal);
    const planning = rowStore({ ...context }, PLANNING_STEP_MM);
    await planning.prepare(heights, signal);
    const candidates = [];
    for (let i = 0; i < heights.length; i++) {
      if (i % 4 === 0) {
        context.progress?.(TEXT.searching);
        await N().yieldToPage();
        N().throwIfAborted(signal);
      }
      const y = heights[i];
      candidates.push({ y, top: planning.rows(0, y), bottom: planning.rows(1, y) });
    }
    const planningSpacing = spacingRecord(minimum, Math.max(context.minimum, context.diameter + 0.2, PLANNING_SPACING_MM));
    const picked = await S().select({
      groups: context.groups.map((g) => ({ required: g.required, copies: g.parts.length })),
      candidates,
      spacing: planningSpacing,
      profile,
      boundsY: context.lettering.y,
      boundsHeight: context.lettering.height,
      auto: true,
    }, signal);
    if (!picked) throw new Error(TEXT.noRows);
    return { selection: await score(real, picked.rows, context, realSpacing, signal), store: real };
  }

  global.BrennholtLabFrameSearch = Object.freeze({ choose, manualRows, rowStore, lineRecord, TEXT });
})(typeof window !== 'undefined' ? window : globalThis);
