// Straight support pieces behind a letter's overhangs: `BrennholtLabFabrication`. Wraps the
// native commands that do the geometry (contour analysis, traces, pieces, the support chain,
// trimming, acceptance, merge and butt joints), checks every answer, runs the chain search's
// call protocol (`optimize`), cuts the chosen chain onto the rail (`trim`) and joins pieces
// into fewer ones where the letter still hides them (`joinBranches`).
(function installLabFabrication(global) {
  'use strict';

  const N = () => global.BrennholtMountingNative;
  const K = () => global.BrennholtFrameChecks;
  const UNAVAILABLE = 'Native frame fabrication unavailable';
  const MIN_HIDDEN = 0.94;
  const MIN_COVERED = 0.98;
  const COORDINATE_LIMIT = 1e9 + 2000;

  const call = (command, name, request, signal, check) => N().call(command, request, { name, signal, check, unavailable: UNAVAILABLE });
  const fail = (text) => {
    throw new Error(text);
  };

  // --- Simplified contours -----------------------------------------------------------------

  const simplifiedCache = new WeakMap(); // part -> its simplified contours

  function checkAnalysis(answer, parts) {
    if (!Array.isArray(answer) || answer.length !== parts.length) fail('Invalid native frame analysis');
    answer.forEach((contours, i) => {
      const source = parts[i];
      if (!Array.isArray(contours) || contours.length !== source.length) fail('Invalid native frame contours');
      contours.forEach((contour, k) => {
        const ring = source[k];
        if (!Array.isArray(contour) || contour.length === 0 || contour.length > ring.length) fail('Invalid native frame contour');
        if (!contour.every(K().finitePoint)) fail('Invalid frame coordinate');
        let at = 0;
        for (const p of contour) {
          while (at < ring.length && (ring[at].x !== p.x || ring[at].y !== p.y)) at++;
          if (at >= ring.length) fail('Frame analysis changed source vertices');
          at++;
        }
        if (contour[0].x !== ring[0].x || contour[0].y !== ring[0].y) fail('Frame analysis changed source vertices');
      });
    });
  }

  // The simplified contours of each part, asked for the parts not yet prepared.
  async function simplify(parts, signal) {
    const pending = parts.filter((part) => !simplifiedCache.has(part));
    if (pending.length) {
      const request = { parts: pending.map((part) => part.polys) };
      const answer = await call('native_frame_analysis', 'analysis', request, signal, (a) => checkAnalysis(a, request.parts));
      pending.forEach((part, i) => simplifiedCache.set(part, answer[i]));
    }
    return parts.map((part) => simplifiedCache.get(part));
  }

  const simplified = (part) => simplifiedCache.get(part) ?? part.polys;

  // --- Traces and pieces -----------------------------------------------------------------------

  function checkTraces(answer, items) {
    if (!Array.isArray(answer) || answer.length !== items.length) fail('Invalid native frame traces');
    answer.forEach((components, i) => {
      const lines = items[i].prepare.lines;
      const limit = 16 * lines.reduce((n, line) => n + line.length, 0);
      let x0 = Infinity;
      let y0 = Infinity;
      let x1 = -Infinity;
      let y1 = -Infinity;
      for (const line of lines) {
        for (const p of line) {
          x0 = Math.min(x0, p.x);
          y0 = Math.min(y0, p.y);
          x1 = Math.max(x1, p.x);
          y1 = Math.max(y1, p.y);
        }
      }
      const inside = (p) => K().finitePoint(p) && p.x >= x0 - 1e-7 && p.x <= x1 + 1e-7 && p.y >= y0 - 1e-7 && p.y <= y1 + 1e-7;
      if (!Array.isArray(components) || components.length > limit) fail('Invalid native frame components');
      let paths = 0;
      let points = 0;
      for (const component of components) {
        if (!component || !K().finite(component.maximum) || component.maximum < 0 || !Array.isArray(component.paths) || component.paths.length === 0) fail('Invalid native frame component');
        paths += component.paths.length;
        if (paths > limit) fail('Invalid native frame component');
        for (const path of component.paths) {
          if (!Array.isArray(path) || path.length < 2) fail('Invalid native frame path');
          points += path.length;
          if (points > limit || !path.every(inside)) fail('Invalid native frame path');
        }
      }
    });
  }

  const traces = (items, signal) => call('native_frame_traces', 'traces', { items }, signal, (a) => checkTraces(a, items));

  function pieces(paths, polys, width, signal) {
    const request = { paths, polys, width, step: 100 };
    return call('native_frame_pieces', 'pieces', request, signal, (answer) => {
      if (!Array.isArray(answer) || answer.length !== paths.length) fail('Invalid native frame pieces');
      if (!answer.every((list) => Array.isArray(list) && list.length <= 200000)) fail('Invalid native piece list');
      if (!answer.every((list) => list.every((piece) => K().straightPiece(piece)))) fail('Invalid native piece geometry');
    });
  }

  // --- Support chain --------------------------------------------------------------------------

  const spanKey = (span) => `${span[0]}:${span[1]}`;
  const isIndex = (v) => Number.isInteger(v) && v >= 0;

  function checkState(state, n) {
    const ok = state && isIndex(state.i) && Number.isInteger(state.j) && state.j >= 1 && state.j <= n && state.i <= state.j &&
      Array.isArray(state.dp) && state.dp.length === n &&
      state.dp.every((cell, k) => cell === null || (cell && Number.isInteger(cell.count) && cell.count >= 0 && cell.count <= k &&
        K().finite(cell.cost) && cell.cost >= 0 && isIndex(cell.parent) && (k === 0 || cell.parent < k)));
    if (!ok) fail('Invalid native support chain state');
  }

  const bounded = (p) => K().boundedPoint(p, COORDINATE_LIMIT);

  function checkGroups(groups, width) {
    const limit = 1 + 2 * Math.floor(width / 2);
    groups.forEach((group, g) => {
      if (!Array.isArray(group) || group.length > limit) fail('Invalid native chain fitting group');
      for (const p of group) {
        const ok = p && bounded(p.a) && bounded(p.b) && Array.isArray(p.poly) && p.poly.length === 4 && p.poly.every(bounded) &&
          K().finite(p.lengthMm) && p.lengthMm > 0 && p.verticalized === (g === 0 && groups.length === 2) &&
          K().finite(p.cost) && p.cost >= 0 && p.cost <= 3.500001 && K().finite(p.fraction) && p.fraction >= 0.975 && p.fraction <= 1 &&
          typeof p.drillable === 'boolean' && K().finite(p.coveredFraction) && p.coveredFraction >= -0.001 && p.coveredFraction <= 1.001;
        if (!ok) fail('Invalid native chain fitting proposal');
      }
    });
  }

  // The page's choice among a span's proposals: covered and drillable, the lowest cost, the
  // first of equal costs; a proposal lying wholly inside ends its group's scan, and a found
  // best ends the scan after a verticalized group.
  function bestProposal(groups) {
    let best = null;
    for (const group of groups) {
      for (const proposal of group) {
        if (proposal.coveredFraction < MIN_COVERED || !proposal.drillable) continue;
        if (!best || proposal.cost < best.cost) best = proposal;
        if (proposal.fraction === 1) break;
      }
      if (group[0]?.verticalized && best) break;
    }
    return best;
  }

  // The chain search over one base run: the chosen pieces, or none.
  async function optimize(run, part, settings, width, signal) {
    const close = global.BrennholtMountingLog?.start('overhang.optimize', { owner: part.owner, segments: run.length });
    try {
      const nodes = [run[0].a, ...run.map((s) => s.b)].map((p) => ({ x: p.x, y: p.y }));
      const n = nodes.length;
      const base = {
        nodes,
        width,
        polys: simplified(part),
        exactPolys: part.polys,
        drilling: { diameterMm: settings.diameterMm, edgeMm: settings.edgeMm, frameEdgeMm: settings.frameEdgeMm },
      };
      const rounds = (n * (n - 1)) / 2 + 1;
      const remembered = new Map();
      let state = null;
      let answer = null;
      let previous = null;
      for (let round = 0; ; round++) {
        if (round >= rounds) fail('Native support chain round limit');
        const reply = await call('native_frame_chain', 'chain', { ...base, state, answer }, signal, (r) => {
          if (!r || typeof r.done !== 'boolean') fail('Invalid native support chain state');
          checkState(r.state, n);
        });
        if (reply.done) {
          const chain = reply.chain;
          const ok = reply.span == null && reply.state.pending == null && reply.state.j === n && Array.isArray(reply.groups) && reply.groups.length === 0 &&
            (chain === null || (Array.isArray(chain) && chain.length > 0 && chain.length < n && chain.every((span, k) =>
              Array.isArray(span) && span.length === 2 && remembered.has(spanKey(span)) &&
              span[0] === (k === 0 ? 0 : chain[k - 1][1])) && chain[chain.length - 1][1] === n - 1));
          if (!ok) fail('Invalid native support chain');
          close?.('done', { chosen: chain ? chain.length : 0 });
          return chain ? chain.map((span) => remembered.get(spanKey(span))).filter(Boolean) : [];
        }
        const span = reply.span;
        const pending = reply.state.pending;
        const spanOk = reply.chain == null && Array.isArray(span) && span.length === 2 && Array.isArray(pending) && pending.length === 2 &&
          span[0] === pending[0] && span[1] === pending[1] && Number.isInteger(span[0]) && Number.isInteger(span[1]) &&
          span[0] >= 0 && span[0] < span[1] && span[1] < n && span[0] === reply.state.i && span[1] === reply.state.j &&
          (!previous || span[1] > previous[1] || (span[1] === previous[1] && span[0] > previous[0])) &&
          Array.isArray(reply.groups) && (reply.groups.length === 1 || reply.groups.length === 2);
        if (!spanOk) fail('Invalid native support span');
        checkGroups(reply.groups, width);
        previous = span;
        const best = bestProposal(reply.groups);
        if (best) remembered.set(spanKey(span), best);
        state = reply.state;
        answer = { span, cost: best ? best.cost : null };
      }
    } catch (error) {
      close?.(N().isAbort(error) ? 'cancel' : 'error', { message: error?.message });
      throw error;
    }
  }

  // --- Trim and acceptance ----------------------------------------------------------------------

  function trim(chains, width, rootY, sign, roots, signal) {
    const request = { chains: chains.map((chain) => chain.map((s) => ({ a: s.a, b: s.b }))), width, rootY, sign, roots };
    return call('native_frame_trim', 'trim', request, signal, (answer) => {
      if (!Array.isArray(answer) || answer.length !== chains.length) fail('Invalid native frame trims');
      answer.forEach((cuts, c) => {
        if (cuts === null) return;
        if (!Array.isArray(cuts) || cuts.length > chains[c].length) fail('Invalid native frame cut');
        let previous = -1;
        for (const cut of cuts) {
          const ok = cut && Number.isInteger(cut.index) && cut.index > previous && cut.index < chains[c].length && K().quad(cut.poly) && K().straightPiece(cut);
          if (!ok) fail('Invalid native frame geometry');
          previous = cut.index;
        }
      });
    });
  }

  // Acceptance of pieces behind the letter: per piece {hiddenFraction, drillable, coveredFraction}.
  async function accept(segments, part, settings, width, signal) {
    if (!segments.length) return [];
    const request = {
      segments: segments.map((s) => ({ a: s.a, b: s.b, poly: s.poly })),
      polys: part.polys,
      profileMm: width,
      diameterMm: settings.diameterMm,
      edgeMm: settings.edgeMm,
      frameEdgeMm: settings.frameEdgeMm,
      minimumHidden: MIN_HIDDEN,
      exactCoverage: true,
    };
    const answer = await call('native_frame_accept', 'accept', request, signal, (a) => {
      if (!Array.isArray(a) || a.length !== segments.length) fail('Invalid native frame acceptance');
      for (const entry of a) {
        if (!entry || !K().finite(entry.hiddenFraction) || entry.hiddenFraction < 0 || entry.hiddenFraction > 1 || typeof entry.drillable !== 'boolean') fail('Invalid native frame acceptance');
        if (entry.drillable && 'coveredFraction' in entry && !(K().finite(entry.coveredFraction) && entry.coveredFraction >= -0.001 && entry.coveredFraction <= 1.001)) fail('Invalid native frame coverage');
      }
    });
    return answer.map((entry) => ({ ...entry, coveredFraction: entry.coveredFraction ?? null }));
  }

  const passes = (entry) => entry.drillable && entry.hiddenFraction >= MIN_HIDDEN && entry.coveredFraction !== null && entry.coveredFraction >= MIN_COVERED;
  const hidden = (entry) => Math.min(entry.hiddenFraction, entry.coveredFraction);

  // --- Joining ------------------------------------------------------------------------------------

  function checkMerges(answer, count) {
    if (!Array.isArray(answer) || answer.length > 10000) fail('Invalid native frame merges');
    let previous = -1;
    for (const p of answer) {
      if (!p || !isIndex(p.i) || !isIndex(p.j) || !(p.i < p.j) || p.j >= count) fail('Invalid native frame merges');
      const order = p.i * count + p.j;
      if (order <= previous) fail('Invalid native frame merges');
      previous = order;
      if (!K().quad(p.poly) || !K().straightPiece(p, { minimum: 0 })) fail('Invalid native merge geometry');
    }
  }

  function checkButts(answer, pieces, i) {
    if (!Array.isArray(answer) || answer.length >= pieces.length) fail('Invalid native frame butt');
    let previous = -1;
    for (const p of answer) {
      if (!p || !isIndex(p.j) || p.j <= previous || p.j === i || p.j >= pieces.length) fail('Invalid native frame butt');
      previous = p.j;
      if (!K().quad(p.poly) || !K().straightPiece(p, { maximum: pieces[i].lengthMm })) fail('Invalid native butt geometry');
    }
  }

  const piece = (p, from) => ({ ...from, a: p.a, b: p.b, poly: p.poly, lengthMm: p.lengthMm });

  // Merges and butt joints on copies of the pieces, as long as the letter hides the result.
  async function joinBranches(input, part, settings, width, signal) {
    let list = input.map((p) => ({ ...p }));
    for (let changed = true; changed && list.length >= 2; ) {
      changed = false;
      const count = list.length;
      const proposals = await call('native_frame_merge', 'merge', { pieces: list.map((p) => ({ a: p.a, b: p.b })), width }, signal, (a) => checkMerges(a, count));
      if (!proposals.length) break;
      const verdicts = await accept(proposals, part, settings, width, signal);
      const k = verdicts.findIndex(passes);
      if (k < 0) break;
      const chosen = proposals[k];
      const merged = { ...piece(chosen, list[chosen.i]), hiddenFraction: hidden(verdicts[k]) };
      list = list.filter((_, index) => index !== chosen.j).map((p, index) => (index === chosen.i ? merged : p));
      changed = true;
    }
    for (let i = 0; i < list.length; i++) {
      for (const start of [true, false]) {
        if (list.length < 2) break;
        const request = { pieces: list.map((p) => ({ a: p.a, b: p.b, poly: p.poly, lengthMm: p.lengthMm })), width, i, start };
        const proposals = await call('native_frame_butt', 'butt', request, signal, (a) => checkButts(a, request.pieces, i));
        if (!proposals.length) continue;
        const verdicts = await accept(proposals, part, settings, width, signal);
        const k = verdicts.findIndex(passes);
        if (k >= 0) list[i] = { ...piece(proposals[k], list[i]), hiddenFraction: hidden(verdicts[k]) };
      }
    }
    return list;
  }

  global.BrennholtLabFabrication = Object.freeze({
    simplify,
    simplified,
    traces,
    pieces,
    optimize,
    bestProposal,
    trim,
    accept,
    passes,
    hidden,
    joinBranches,
  });
})(typeof window !== 'undefined' ? window : globalThis);
