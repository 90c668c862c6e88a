// Straight supports behind long overhanging strokes: `BrennholtLabOverhangs.plan`. A stroke
// that runs beyond the top rail's upper face or the bottom rail's lower face for more than
// the hole spacing gets profile pieces fitted behind it (pieces, support chain, trim onto
// the rail), joined into as few pieces as the letter hides, and audited against the frame:
// pieces that add nothing are dropped, a component without a safe, connected support is an
// issue, not an error.
(function installLabOverhangs(global) {
  'use strict';

  const N = () => global.BrennholtMountingNative;
  const F = () => global.BrennholtLabFabrication;
  const Geo = () => global.BrennholtNativeFrameGeometry;
  const MAX_SEGMENTS = 500;
  const TOO_MANY = 'Забагато сегментів виступів (максимум 500).';
  const FACE_TOLERANCE_MM = 0.01;
  const fittedCache = N().objectCache(16); // per part
  const tracedCache = N().objectCache(8); // per part: its components beyond a rail face

  // A path starting or ending on the rail's face continues onto the rail's axis.
  function toAxis(path, faceY, railY) {
    let out = path.map((p) => ({ x: p.x, y: p.y }));
    if (Math.abs(out[0].y - faceY) <= FACE_TOLERANCE_MM) out = [{ x: out[0].x, y: railY }, ...out];
    const last = out[out.length - 1];
    if (Math.abs(last.y - faceY) <= FACE_TOLERANCE_MM) out = [...out, { x: last.x, y: railY }];
    return out;
  }

  // The fabricated pieces of one base run: the first trimmed chain whose pieces all pass.
  async function fitRun(run, part, drilling, width, railY, sign, signal) {
    const chosen = await F().optimize(run, part, drilling, width, signal);
    const chains = chosen.length ? [chosen, run] : [run];
    const first = run[0].a;
    const last = run[run.length - 1].b;
    const roots = [Math.abs(first.y - railY) <= FACE_TOLERANCE_MM, Math.abs(last.y - railY) <= FACE_TOLERANCE_MM];
    const trims = await F().trim(chains, width, railY, sign, roots, signal);
    for (let c = 0; c < trims.length; c++) {
      const cuts = trims[c];
      if (!cuts) continue;
      const pieces = cuts.map((cut) => ({ ...chains[c][cut.index], a: cut.a, b: cut.b, poly: cut.poly, lengthMm: cut.lengthMm }));
      const verdicts = await F().accept(pieces, part, drilling, width, signal);
      if (verdicts.length === pieces.length && verdicts.every(F().passes)) {
        return pieces.map((piece, k) => ({ ...piece, hiddenFraction: F().hidden(verdicts[k]) }));
      }
    }
    return [];
  }

  async function fitComponent(component, part, drilling, width, railY, sign, signal) {
    const faceY = railY + (sign * width) / 2;
    const paths = component.paths.map((path) => toAxis(path, faceY, railY));
    const key = JSON.stringify([paths, width, drilling.diameterMm, drilling.edgeMm, drilling.frameEdgeMm, railY, sign]);
    const cache = fittedCache(part);
    if (cache.has(key)) return cache.get(key);
    const runs = await F().pieces(paths, part.polys, width, signal);
    const fitted = [];
    for (const run of runs) if (run.length) fitted.push(...(await fitRun(run, part, drilling, width, railY, sign, signal)));
    const joined = fitted.length ? await F().joinBranches(fitted, part, drilling, width, signal) : [];
    return cache.set(key, joined);
  }

  // The components of every traces item. A part's letter never changes, so the components of
  // one rail face depend only on the part's centrelines, the profile, the side and the rail;
  // they are kept per part (a hole-spacing change only moves the eligibility threshold) and the
  // missing items go in one call.
  async function traceAll(slots, items, signal) {
    const answers = new Array(items.length);
    const missing = [];
    items.forEach((item, k) => {
      const { lines, width, sign } = item.prepare;
      const key = JSON.stringify([lines, width, sign, item.y, item.rail]);
      const cache = tracedCache(slots[k].part);
      if (cache.has(key)) answers[k] = cache.get(key);
      else missing.push({ k, key, cache });
    });
    if (missing.length) {
      const traced = await F().traces(missing.map((m) => items[m.k]), signal);
      missing.forEach((m, i) => (answers[m.k] = m.cache.set(m.key, traced[i])));
    }
    return answers;
  }

  // shape: the base frame (no braces, no overhangs); settings: hole settings; frame: frame settings.
  async function plan(shape, parts, settings, frame, signal) {
    const thresholdMm = settings.stepMm;
    if (!frame.overhangs) return { segments: [], issues: [], thresholdMm };
    const log = global.BrennholtMountingLog;
    const close = log?.start('overhang.plan', { parts: parts.length });
    try {
      const width = shape.width;
      const drilling = { diameterMm: settings.diameterMm, edgeMm: settings.edgeMm, frameEdgeMm: frame.edgeMm };
      const slots = [];
      const items = [];
      for (const part of parts) {
        for (const side of [0, 1]) {
          const sign = side === 0 ? -1 : 1;
          const railY = shape.rows[side];
          slots.push({ part, side, sign, railY });
          items.push({
            prepare: { lines: (part.frameLines ?? []).map((line) => line.points), polys: part.polys, width, sign },
            y: railY + (sign * width) / 2,
            rail: { left: shape.railEnds[side].left, right: shape.railEnds[side].right },
          });
        }
      }
      const traced = await traceAll(slots, items, signal);
      const segments = [];
      const issues = [];
      for (let k = 0; k < slots.length; k++) {
        const { part, side, sign, railY } = slots[k];
        for (const component of traced[k]) {
          const eligible = component.maximum > thresholdMm + 1e-6;
          log?.write('overhang.component', { owner: part.owner, side, pathMm: Math.round(component.maximum * 10) / 10, thresholdMm, eligible });
          if (!eligible) continue;
          const pieces = await fitComponent(component, part, drilling, width, railY, sign, signal);
          let proposed = [];
          let connected = false;
          if (pieces.length) {
            const audit = await Geo().audit(shape.polys, pieces.map((p) => p.poly), part.polys, signal);
            if (!audit.adds.some(Boolean)) continue;
            connected = audit.connected;
            proposed = pieces.map((p, i) => ({ piece: p, i })).filter(({ i }) => audit.adds[i]).map(({ piece, i }) => ({ ...piece, hiddenFraction: audit.hidden[i] }));
          }
          if (!proposed.length || !connected) {
            issues.push({ owner: part.owner, side, reason: 'clearance' });
            continue;
          }
          const before = segments.length;
          proposed.forEach((piece, index) => {
            segments.push({
              ...piece,
              id: `overhang-${part.owner}-${side}-${before}-${index}`,
              owner: part.owner,
              side: side === 0 ? 'top' : 'bottom',
            });
          });
          if (segments.length > MAX_SEGMENTS) throw new Error(TOO_MANY);
        }
      }
      close?.('done', { segments: segments.length, issues: issues.length });
      return { segments, issues, thresholdMm };
    } catch (error) {
      close?.(N().isAbort(error) ? 'cancel' : 'error', { message: error?.message });
      throw error;
    }
  }

  global.BrennholtLabOverhangs = Object.freeze({ plan, TOO_MANY });
})(typeof window !== 'undefined' ? window : globalThis);
