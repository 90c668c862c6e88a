// Workbench page code, maximum compression: the common axis of the strip. Short probe runs of
// the engine in waves over the candidate angles; the narrowest fitting strip names the axis.

// --- common-axis probing -------------------------------------------------------------------------

const BH_AXIS_ROUND = (value) => Math.round(value * 1e6) / 1e6;

function bhAxisDistance(a, b) {
  const norm = (value) => ((value % 360) + 360) % 360;
  const diff = (((norm(a) - norm(b)) % 180) + 180) % 180;
  return Math.min(diff, 180 - diff);
}

function bh0328RotatedPolygonHeight(points, angle) {
  if (!Array.isArray(points) || points.length < 3) return Number.NaN;
  const a = (Number(angle) * Math.PI) / 180;
  const sin = Math.sin(a);
  const cos = Math.cos(a);
  let low = Infinity;
  let high = -Infinity;
  for (const p of points) {
    const x = Number(p?.x ?? p?.[0]);
    const y = Number(p?.y ?? p?.[1]);
    if (!Number.isFinite(x) || !Number.isFinite(y)) return Number.NaN;
    const value = x * sin + y * cos;
    low = Math.min(low, value);
    high = Math.max(high, value);
  }
  return high - low;
}

async function bh0328CommonAxisFitCheck(roots, phi, stripHeight) {
  if (Number.isFinite(stripHeight) && stripHeight <= 0) return { ok: true };
  let built;
  try {
    built = await window.__velmoraBuildTivverInstanceForRoots(roots, 'axis_fit_guard', __velmoraAxisAngles(phi), stripHeight, 'native');
  } catch (error) {
    if (bhTivverIsStop(error)) throw error;
    return { ok: false, reason: `build: ${bhTivverMessage(error)}` };
  }
  const strip = built.instance.strip_height;
  if (!(Number.isFinite(strip) && strip > 0)) return { ok: true, built };
  let worst = null;
  for (let item = 0; item < built.instance.items.length; item++) {
    const itemHeight = bh0328RotatedPolygonHeight(built.instance.items[item].shape.data, phi);
    if (itemHeight > strip + 0.05) return { ok: false, reason: 'height', item, itemHeight, stripHeight: strip, built };
    if (!worst || itemHeight > worst.itemHeight) worst = { item, itemHeight };
  }
  return { ok: true, worst, built };
}

async function __velmoraProbeCommonAxisOne(roots, phi, stripHeight, probeSeconds) {
  const limit = Math.max(1, Math.ceil(probeSeconds));
  let built = await window.__velmoraBuildTivverInstanceForRoots(roots, 'axis_probe_native', __velmoraAxisAngles(phi), stripHeight, 'native');
  let answer;
  try {
    answer = await runNative(built.instance, limit, 1, randomSeedString(), false);
  } catch (error) {
    if (!bhIsNativeGapGeometryError(error)) throw error;
    bhTivverLog('warn', `COMMON AXIS GAP RETRY · ${phi}° · Native gap geometry error · retry once · PRE-FILL reused`);
    try {
      answer = await runNative(built.instance, limit, 1, randomSeedString(), false);
    } catch (again) {
      if (!bhIsNativeGapGeometryError(again)) throw again;
      bhTivverLog('warn', `COMMON AXIS GAP FALLBACK · ${phi}° · second Native geometry error → Clipper + guard`);
      built = await window.__velmoraBuildTivverInstanceForRoots(roots, 'axis_probe_clipper_fallback', __velmoraAxisAngles(phi), bhTivverSolverStripHeightMm('clipper-fallback'), 'clipper-fallback');
      answer = await runNative(built.instance, limit, 1, randomSeedString(), false);
    }
  }
  if (!answer?.svg) return null;
  const score = __tivverCandidateScore(answer.svg);
  return Number.isFinite(score.width) ? { phi, width: score.width, density: score.density } : null;
}

function bhAxisSortResults(results) {
  return results.sort((a, b) => a.width - b.width || b.density - a.density);
}

async function bh0327ProbeAxisWave(roots, angles, stripHeight, probeSeconds, label, phase, epoch) {
  bhAssertRunEpoch(epoch, `COMMON ${phase} start`);
  const unique = [];
  for (const angle of angles) if (!unique.some((seen) => BH_AXIS_ROUND(seen) === BH_AXIS_ROUND(angle))) unique.push(angle);
  if (unique.length === 0) return [];
  const runnable = [];
  const refused = [];
  for (const phi of unique) {
    bhAssertRunEpoch(epoch, `COMMON ${phase} fit`);
    const fit = await bh0328CommonAxisFitCheck(roots, phi, stripHeight);
    if (fit.ok) runnable.push(phi);
    else {
      refused.push({ phi, fit });
      const why = fit.reason === 'height' ? `item ${fit.item} · H ${fit.itemHeight.toFixed(1)} > strip ${fit.stripHeight.toFixed(1)} mm` : fit.reason;
      bhTivverLog('warn', `${label} · ${phase} · ${phi}° SKIP · ${why}`);
    }
  }
  if (refused.length > 0) {
    const named = refused
      .slice(0, 3)
      .map(({ phi, fit }) => (fit.reason === 'height' ? `${phi}° (H ${fit.itemHeight.toFixed(0)}>${fit.stripHeight.toFixed(0)})` : `${phi}°`))
      .join(', ');
    bhTivverStatus(`${label}: СПІЛЬНА ВІСЬ · ${phase} · пропущено ${refused.length}/${unique.length} кутів, що не вміщаються по висоті · ${named}`, 'warn');
  }
  if (runnable.length === 0) {
    bhTivverLog('warn', `${label} · ${phase} · 0/${unique.length} runnable · all candidates exceed strip height`);
    return [];
  }
  const started = performance.now();
  const budget = Math.max(1, Math.ceil(probeSeconds));
  bhTivverProgress(0, `спільна вісь · 0/${runnable.length}`);
  bhTivverLog('info', `${label} · ${phase} · PARALLEL ${runnable.length} angles · ${refused.length} skipped by height guard · 1 worker/angle · ${budget}s native budget`);
  bhAssertRunEpoch(epoch, `COMMON ${phase} parallel`);
  let done = 0;
  let stop = null;
  const probes = runnable.map(async (phi) => {
    let result = null;
    try {
      bhAssertRunEpoch(epoch, `COMMON ${phase} ${phi}`);
      result = await __velmoraProbeCommonAxisOne(roots, phi, stripHeight, probeSeconds);
    } catch (error) {
      if (bhTivverIsStop(error) || bhStopLatch || epoch !== bhNativeStopEpoch) stop ??= error;
      else bhTivverLog('warn', `${label} · ${phase} · ${phi}° · ${bhTivverMessage(error)}`);
    }
    done++;
    bhTivverStatus(`${label}: СПІЛЬНА ВІСЬ · ${phase} · ${done}/${runnable.length} паралельно · ${((performance.now() - started) / 1000).toFixed(2)}s`);
    bhTivverProgress((done / runnable.length) * 100, `спільна вісь · ${done}/${runnable.length}`);
    return result;
  });
  const results = await Promise.all(probes);
  if (stop) throw bhTivverIsStop(stop) ? stop : __velmoraStopError();
  bhAssertRunEpoch(epoch, `COMMON ${phase} done`);
  const valid = results.filter(Boolean);
  bhTivverLog('info', `${label} · ${phase} DONE · ${valid.length}/${runnable.length} valid · ${refused.length} fit-skip · ${((performance.now() - started) / 1000).toFixed(3)}s wall`);
  return valid;
}

// The first wave: all candidates up to six; else the 30° grid where it lies on the candidates,
// or every k-th candidate when fewer than four of those do.
function bhAxisFirstWave(candidates) {
  if (candidates.length <= 6) return { wave: [...candidates], fine: false };
  let wave = [0, 30, 60, 90, 120, 150].filter((angle) => candidates.some((candidate) => bhAxisDistance(angle, candidate) <= 1e-6));
  if (wave.length < 4) {
    const k = Math.max(1, Math.floor(candidates.length / 6));
    wave = [];
    for (let i = 0; i < candidates.length && wave.length < 6; i += k) wave.push(candidates[i]);
  }
  return { wave, fine: true };
}

async function __velmoraResolveCommonAxisForTivver(roots, stripHeight, label = 'TIVVER') {
  const epoch = bhNativeStopEpoch;
  bhAssertRunEpoch(epoch, 'COMMON start');
  velmoraCommonAxisResolved = null;
  if (__velmoraOrientationMode() !== 'common') return null;
  const candidates = __velmoraCommonAxisCandidates();
  if (candidates.length <= 1) {
    velmoraCommonAxisResolved = candidates[0] ?? 0;
    return velmoraCommonAxisResolved;
  }
  const started = performance.now();
  const time = bhTivverById('tivverTime')?.value;
  const seconds = time === 'endless' ? 60 : Number(time);
  const P = Math.min(1.15, Math.max(0.55, (Number.isFinite(seconds) ? Math.max(1, seconds) : 30) / 30));
  const { wave, fine } = bhAxisFirstWave(candidates);
  let results = bhAxisSortResults(await bh0327ProbeAxisWave(roots, wave, stripHeight, P, label, 'COARSE', epoch));
  bhAssertRunEpoch(epoch, 'COMMON coarse');
  if (results.length === 0) {
    const message = `СПІЛЬНА ВІСЬ: жоден кандидат не вміщується або не дав результату${Number.isFinite(stripHeight) ? ` при висоті strip ${stripHeight.toFixed(1)} мм` : ''}`;
    bhTivverStatus(message, 'bad');
    bhTivverLog('bad', message);
    throw new Error(message);
  }
  const probed = [...wave];
  if (fine) {
    const best = results[0].phi;
    const near = candidates
      .filter((angle) => bhAxisDistance(angle, best) <= 31 && !wave.some((seen) => bhAxisDistance(seen, angle) <= 1e-6))
      .sort((a, b) => bhAxisDistance(a, best) - bhAxisDistance(b, best))
      .slice(0, 8);
    probed.push(...near);
    results = bhAxisSortResults([...results, ...(await bh0327ProbeAxisWave(roots, near, stripHeight, P, label, 'FINE', epoch))]);
    bhAssertRunEpoch(epoch, 'COMMON fine');
  }
  if (__velmoraRotationSearchMode() === 'free') {
    const best = results[0].phi;
    const refine = [];
    for (let d = -4; d <= 4; d++) {
      const angle = BH_AXIS_ROUND((((best + d) % 360) + 360) % 360 % 180);
      if (refine.some((seen) => BH_AXIS_ROUND(seen) === angle)) continue;
      if (probed.some((seen) => Math.abs(seen - angle) <= 0.25)) continue;
      refine.push(angle);
    }
    results = bhAxisSortResults([...results, ...(await bh0327ProbeAxisWave(roots, refine, stripHeight, Math.max(0.45, 0.75 * P), label, 'FREE ±4°', epoch))]);
    bhAssertRunEpoch(epoch, 'COMMON free');
  }
  bhAssertRunEpoch(epoch, 'COMMON end');
  const winner = results[0];
  const wall = ((performance.now() - started) / 1000).toFixed(2);
  velmoraCommonAxisResolved = winner.phi;
  bhTivverStatus(`${label}: СПІЛЬНА ВІСЬ → ${winner.phi.toFixed(1)}° / ${((winner.phi + 180) % 360).toFixed(1)}° · probe W ${winner.width.toFixed(1)} mm · ${wall}s`, 'good');
  bhTivverProgress(0, `спільна вісь · ${winner.phi}° · ${wall}s`, true);
  bhTivverLog('good', `COMMON AXIS PARALLEL WINNER · ${winner.phi.toFixed(1)}° · ${results.length} valid probes · ${wall}s wall`);
  return winner.phi;
}
