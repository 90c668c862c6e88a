// Workbench page code: the maximum-compression mode. RUN prepares the strip input once (locked
// PRE-FILL clusters, or independent vector parts when there is nothing to nest into), opens a
// batch of engine runs, optionally resolves a common axis with short probe runs, builds the
// engine instance, starts several engine runs at once, shows the narrowest live drawing of the
// batch while they run, retries once and then falls back to the safe-gap geometry when the
// engine fails on the gap, picks the narrowest strip, audits its gaps, rebuilds it from the
// source geometry and hands it to export and CorelDRAW. Also the soft stop of a running batch
// (a second press stops at once, run_control.js).

var desktopTivverLive;
var nativeLivePreviewActive;
var nativeLiveBestWidth;
var nativeLiveRevision;
var nativeLiveListenerReady;
var bhTivverSession;
var bhTivverSerial;
var bhTivverExportBlocked;
var tivverSheets;
var tivverBest;
desktopTivverLive ??= true;
nativeLivePreviewActive ??= false;
nativeLiveBestWidth ??= Infinity;
nativeLiveRevision ??= 0;
nativeLiveListenerReady ??= false;
bhTivverSession ??= null;
bhTivverSerial ??= 0;
bhTivverExportBlocked ??= false;
tivverSheets ??= [];
tivverBest ??= null;

const BH_TIVVER_ILLEGAL_INSTRUCTION = -1073741795;
const BH_TIVVER_GAP_GEOMETRY = /simple polygon contains intersecting edges\D*\d+\D*and\D*\d+|offset resulted in an empty polygon/i;
const BH_TIVVER_TAIL_CHARS = 1400;
const BH_TIVVER_SOFT_STOPPED = {
  uk: 'Tivver безпечно зупинено. Перевірений результат готовий; автоматичне пакування вліво пропущено.',
  en: 'Tivver stopped safely. Verified result ready; automatic left packing skipped.',
};
let bhTivverVectorCacheHits = 0;

const bhTivverById = (id) => document.getElementById(id);
const bhTivverLog = (kind, text) => {
  try {
    window.__bhDebugLog?.(kind, text);
  } catch {
    // The log never breaks a run.
  }
};
const bhTivverStatus = (text, kind) => window.safeStatus?.(text, kind);
const bhTivverProgress = (value, label, indeterminate = false) => {
  try {
    window.__bhSetResultProgress?.(value, label, indeterminate, 'tivver');
  } catch (error) {
    console.warn('[Brennholt] result progress skipped', error);
  }
};
const bhTivverResultLine = (text) => {
  if (typeof window.__bhSetResultLine === 'function') window.__bhSetResultLine(text, 'tivver');
  else window.bhWritePageText?.(bhTivverById('resultInfo'), text);
};
const bhTivverSetDisabled = (ids, disabled) => {
  for (const id of ids) {
    const control = bhTivverById(id);
    if (control) control.disabled = disabled;
  }
};
const bhTivverIsStop = (error) =>
  error?.brennholtStopped === true || error?.name === 'BrennholtStopped' || String(error?.message ?? error) === 'stopped';
const bhTivverMessage = (error) => String(error?.message ?? error);

// --- seeds, epochs and invalidation -------------------------------------------------------------

function randomSeedString() {
  try {
    if (typeof window.__tivverRandomSeed === 'function') return String(window.__tivverRandomSeed());
  } catch {
    // the fallback below
  }
  const words = new Uint32Array(2);
  crypto.getRandomValues(words);
  const seed = (BigInt(words[0]) << 32n) | BigInt(words[1]);
  return String(seed === 0n ? 1n : seed);
}

function bhAssertRunEpoch(epoch, place) {
  if (bhStopLatch || epoch !== bhNativeStopEpoch) {
    const error = __velmoraStopError();
    error.place = place;
    throw error;
  }
}

function bhInvalidateTivverResult(reason) {
  bhTivverExportBlocked = true;
  tivverRawSvg = '';
  tivverRenderedSvg = null;
  tivverSheets = [];
  tivverBest = null;
  try {
    window.bh059Reset?.(reason, true);
  } catch (error) {
    console.warn('[Brennholt] finish reset skipped', error);
  }
  try {
    window.bhClearCorelResultLatch?.(reason);
  } catch (error) {
    console.warn('[Brennholt] CorelDRAW latch skipped', error);
  }
  const exportButton = bhTivverById('export');
  if (exportButton) exportButton.disabled = true;
}

function bhIsNativeGapGeometryError(failure) {
  const parts = [failure?.error?.message ?? failure?.message ?? failure?.error ?? failure, failure?.value?.stderr, failure?.value?.stdout];
  const text = parts.filter((part) => typeof part === 'string' && part !== '').join(' | ');
  return BH_TIVVER_GAP_GEOMETRY.test(text);
}

// --- one engine run and a group ------------------------------------------------------------------

function bhTivverTail(text) {
  const clean = String(text ?? '').replace(/\r/g, '').trim();
  return clean.length > BH_TIVVER_TAIL_CHARS ? `…${clean.slice(-BH_TIVVER_TAIL_CHARS)}` : clean;
}

function bhTivverEngineChoice() {
  return String(bhTivverById('bh0325EngineSelect')?.value || 'auto').toLowerCase();
}

async function runNative(instance, timeLimit, workers, seed, liveOverride = null) {
  const invoke = window.__BRENNHOLT__?.core?.invoke;
  if (typeof invoke !== 'function') throw new Error('Native Tivver is unavailable.');
  const epoch = bhNativeStopEpoch;
  const batch = bhTivverSession;
  if (bhStopLatch) throw __velmoraStopError();
  const runtime = bhTivverInstanceRuntime.get(instance);
  const gapMode = runtime?.gapMode ?? 'native';
  const separation = gapMode === 'clipper-fallback' ? 0 : bhTivverGapMm();
  const choice = bhTivverEngineChoice();
  const live = liveOverride === null || liveOverride === undefined ? desktopTivverLive : liveOverride;
  const limit = Number(timeLimit);
  const count = Number(workers);
  const request = {
    input: instance,
    timeLimit: Number.isFinite(limit) ? Math.max(1, limit) : 30,
    workers: Number.isFinite(count) ? Math.max(1, count) : 3,
    seed: seed || randomSeedString(),
    live: Boolean(live),
    engineOverride: choice,
    batchId: batch?.id ?? null,
    minItemSeparation: Number(separation.toFixed(4)),
  };
  const batchRunning = () => !batch || batch.phase === 'running';
  let fellBack = false;
  let answer;
  try {
    answer = await invoke('run_native_tivver', { request });
  } catch (error) {
    const text = bhTivverMessage(error);
    if (choice === 'auto' && /0xC000001D|ILLEGAL INSTRUCTION/i.test(text) && batchRunning()) {
      bhTivverLog('warn', 'TIVVER AUTO FALLBACK · MODERN-V3 CPU instruction fault → LEGACY-PORTABLE');
      fellBack = true;
      answer = await invoke('run_native_tivver', { request: { ...request, engineOverride: 'legacy' } });
    } else throw error instanceof Error ? error : new Error(text);
  }
  if (!fellBack && choice === 'auto' && batchRunning() && String(answer?.engineVariant ?? '').startsWith('modern') && answer?.exitCode === BH_TIVVER_ILLEGAL_INSTRUCTION) {
    bhTivverLog('warn', 'TIVVER AUTO FALLBACK · MODERN-V3 CPU instruction fault → LEGACY-PORTABLE');
    fellBack = true;
    answer = await invoke('run_native_tivver', { request: { ...request, engineOverride: 'legacy' } });
  }

  try {
    const variant = String(answer?.engineVariant ?? '').toUpperCase();
    if (fellBack) bhTivverLog('good', `TIVVER AUTO FALLBACK OK · final engine ${variant}`);
    bhTivverLog('info', `TIVVER ENGINE · ${variant} · ${answer?.cpuProfile ?? ''}`);
    const actual = Number(answer?.elapsedMs) / 1000;
    const early = actual < 0.9 * request.timeLimit && batch?.phase !== 'stopping';
    bhTivverLog(
      early ? 'warn' : 'info',
      `TIVVER RUN · ${variant} · ${request.live ? 'LIVE' : 'FINAL'} · ${choice.toUpperCase()} · ${request.timeLimit}s requested · ${actual.toFixed(3)}s actual · ${request.workers} workers · exit ${answer?.exitCode}${early ? ' · EXITED EARLY' : ''}`,
    );
    if (early && answer?.stdout) bhTivverLog('warn', `TIVVER STDOUT · ${bhTivverTail(answer.stdout)}`);
    if (answer?.stderr) bhTivverLog('warn', `TIVVER STDERR · ${bhTivverTail(answer.stderr)}`);
    bhTivverLog('info', `TIVVER SEPARATION · ${Number(answer?.minItemSeparation ?? separation).toFixed(4)} mm`);
  } catch {
    // Diagnostics never fail a run.
  }
  if (bhStopLatch || epoch !== bhNativeStopEpoch) throw __velmoraStopError();
  return answer;
}

async function runNativeGroup(instance, timeLimit, workers, runs, onRecord) {
  const starts = Array.from({ length: runs }, (_, runIndex) => {
    const seed = randomSeedString();
    return runNative(instance, timeLimit, workers, seed).then(
      (value) => ({ ok: true, runIndex, seed, value }),
      (error) => ({ ok: false, runIndex, seed, error }),
    );
  });
  const records = await Promise.all(starts);
  for (const record of records) {
    try {
      onRecord?.(record);
    } catch (error) {
      console.warn('[Brennholt] run record callback failed', error);
    }
  }
  return records;
}

// --- live drawings -------------------------------------------------------------------------------

function bhTivverShowResult() {
  window.__tivverBuildTabs?.();
}

// Every engine run sends its newest drawing every 140 ms, and rebuilding and showing one costs
// the page thread far more than measuring it. So each drawing is only measured when it arrives
// (from its text, without parsing it); one that would be shown is queued behind the ones queued
// before it, and the queue is shown at most once per slot: the slot lasts at least as long as
// the last showing took, so the page thread stays free for input (a STOP click) at least half
// of the time. Showing the queue shows its last drawing that rebuilds, with the revision that
// showing them one after another would have reached.
const BH_TIVVER_LIVE_MIN_SLOT_MS = 100;
let bhTivverLiveQueue = [];
let bhTivverLiveTimer = null;
let bhTivverLiveNextAt = 0;

function bhTivverLiveWanted(payload) {
  const batch = bhTivverSession;
  return nativeLivePreviewActive && desktopTivverLive && batch && batch.phase !== 'hard' && payload?.batchId === batch.id;
}

function bhTivverOnLive(payload) {
  try {
    if (!bhTivverLiveWanted(payload)) return;
    const svg = payload?.svg;
    if (typeof svg !== 'string' || !svg.includes('<svg')) return;
    const width = __tivverParseMetrics(svg).width;
    const shownBefore = bhTivverLiveQueue.length > 0 ? bhTivverLiveQueue.at(-1).width : nativeLiveBestWidth;
    if (!Number.isFinite(width) || width > shownBefore + 1e-6) return;
    bhTivverLiveQueue.push({ payload, width });
    if (bhTivverLiveTimer !== null) return;
    const wait = bhTivverLiveNextAt - performance.now();
    if (wait <= 0) bhTivverShowLiveQueue();
    else bhTivverLiveTimer = setTimeout(bhTivverShowLiveQueue, wait);
  } catch (error) {
    console.warn('[Brennholt] live drawing skipped', error);
  }
}

function bhTivverShowLiveQueue() {
  bhTivverLiveTimer = null;
  const queue = bhTivverLiveQueue;
  bhTivverLiveQueue = [];
  const started = performance.now();
  try {
    for (let index = queue.length - 1; index >= 0; index--) {
      const { payload, width } = queue[index];
      // The batch may have ended or been stopped at once since the drawing came.
      if (!bhTivverLiveWanted(payload) || width > nativeLiveBestWidth + 1e-6) continue;
      const rebuilt = window.__tivverOriginalSolution(payload.svg);
      if (!rebuilt) continue;
      nativeLiveBestWidth = width;
      for (const earlier of queue.slice(0, index + 1)) nativeLiveRevision = Math.max(nativeLiveRevision + 1, Number(earlier.payload.revision) || 0);
      tivverRawSvg = payload.svg;
      tivverRenderedSvg = rebuilt;
      window.bh059CaptureTivverSnapshot?.(rebuilt, width, 'live');
      bhTivverShowResult();
      bhTivverResultLine(`LIVE BEST · W ${width.toFixed(1)} · ${(Number(payload.elapsedMs) / 1000).toFixed(1)}s · #${nativeLiveRevision}`);
      window.bhUpdateCorelOutputButtons?.('tivver-live');
      break;
    }
  } catch (error) {
    console.warn('[Brennholt] live drawing skipped', error);
  } finally {
    const now = performance.now();
    bhTivverLiveNextAt = now + Math.max(BH_TIVVER_LIVE_MIN_SLOT_MS, now - started);
  }
}

function ensureNativeLiveListener() {
  if (nativeLiveListenerReady) return;
  const listen = window.__BRENNHOLT__?.event?.listen;
  if (typeof listen !== 'function') {
    console.warn('[Brennholt] no event interface: live drawings are not shown');
    return;
  }
  nativeLiveListenerReady = true;
  Promise.resolve(listen('velmora-tivver-live-svg', (event) => bhTivverOnLive(event?.payload))).catch((error) => {
    nativeLiveListenerReady = false;
    console.warn('[Brennholt] live listener failed', error);
  });
}

function setNativeMode(live) {
  desktopTivverLive = Boolean(live);
  const label = bhTivverById('engineLabel');
  if (label) label.textContent = desktopTivverLive ? 'Native Tivver MATCH · LIVE' : 'Native Tivver MATCH · FAST';
}

// The page-start panel with the two preview buttons; the settings layout hides it and drives
// the mode from its own preview select (production_panel.js).
function ensureNativeModeUi() {
  if (bhTivverById('desktopNativeMode')) return;
  const host = bhTivverById('legacyTivverHeader') ?? document.body;
  const panel = document.createElement('div');
  panel.id = 'desktopNativeMode';
  panel.hidden = true;
  for (const [label, live] of [
    ['LIVE PREVIEW', true],
    ['FAST FINAL', false],
  ]) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.addEventListener('click', () => setNativeMode(live));
    panel.append(button);
  }
  host.append(panel);
}

function simplifyUi() {
  if (window.__bhTivverUiSimplified) return;
  window.__bhTivverUiSimplified = true;
  for (const panel of document.querySelectorAll('.lab-race-panel, .bench-panel')) panel.hidden = true;
  for (const id of ['appVersion', 'versionBadge']) {
    const element = bhTivverById(id);
    if (element) element.hidden = true;
  }
  const card = bhTivverById('tivverRunBtn')?.closest('section, .card');
  for (const note of card?.querySelectorAll('.note') ?? []) note.hidden = true;
  setNativeMode(desktopTivverLive);
  const endless = bhTivverById('tivverTime')?.querySelector('option[value="endless"]');
  if (endless) {
    endless.disabled = true;
    endless.textContent = '∞ LAB — disabled in Desktop Beta 0.1';
  }
}

// --- soft stop -----------------------------------------------------------------------------------

function bhRequestStop() {
  const batch = bhTivverSession;
  if (!batch || batch.phase !== 'running') return bhImmediateStop();
  batch.phase = 'stopping';
  stopNativeTimeProgress();
  try {
    window.bh059Cancel?.();
  } catch {
    // The post-pass stops on its own.
  }
  window.bhSyncPrimaryRunButton?.();
  bhTivverStatus({ uk: 'Tivver зупиняється безпечно… Повторний натиск — зупинити негайно.', en: 'Stopping Tivver safely… Click again to stop immediately.' }, 'warn');
  const invoke = window.__BRENNHOLT__?.core?.invoke;
  const request = typeof invoke === 'function' ? Promise.resolve().then(() => invoke('request_native_tivver_stop', { batchId: batch.id, force: false })) : Promise.reject(new Error('no native side'));
  bhTivverLog('warn', `TIVVER SOFT STOP REQUESTED · ${batch.id}`);
  return request.catch((error) => {
    bhTivverLog('bad', `TIVVER SOFT STOP FAILED · ${bhTivverMessage(error)}`);
    if (bhTivverSession === batch && batch.phase === 'stopping') {
      bhTivverStatus({ uk: 'Запит безпечної зупинки не пройшов. Натисніть ще раз для негайної зупинки.', en: 'Safe stop request failed. Click again to stop immediately.' }, 'bad');
    }
  });
}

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

// --- the strip run -------------------------------------------------------------------------------

function bhTivverRunFigures() {
  const time = bhTivverById('tivverTime')?.value;
  const seconds = Number(time);
  const runs = Number(bhTivverById('tivverRuns')?.value);
  const workersField = bhTivverById('bh0325WorkersSelect') ?? bhTivverById('tivverWorkers');
  const workers = Number(workersField?.value);
  return {
    endless: time === 'endless',
    T: Number.isFinite(seconds) ? Math.min(120, Math.max(1, seconds)) : 30,
    R: Number.isFinite(runs) ? Math.min(8, Math.max(1, Math.round(runs))) : 4,
    W: Number.isFinite(workers) ? Math.min(16, Math.max(1, Math.round(workers))) : 3,
  };
}

function bhTivverBestRecord(records) {
  let best = null;
  let bestWidth = Infinity;
  for (const record of records) {
    if (!record.ok || !record.value?.svg || record.value.ok !== true || record.value.exitCode !== 0) continue;
    const width = __tivverParseMetrics(record.value.svg).width;
    if (Number.isFinite(width) && width < bestWidth) {
      best = record;
      bestWidth = width;
    }
  }
  return best;
}

const bhTivverHasDrawing = (records) => records.some((record) => record.ok && record.value?.svg);

async function __desktopRunTivverStrip() {
  if (tivverRunning || !window.preclusterContext) return;
  const E = bhNativeStopEpoch;
  const started = performance.now();
  let batch = null;
  try {
    bhAssertRunEpoch(E, 'Native run entry');
    bhNativePrimaryUiLatch = true;
    window.bhSyncPrimaryRunButton?.();
    bhTivverLog('info', 'PRIMARY STOP LATCH · Native Tivver lifecycle started');
    const { endless, T, R, W } = bhTivverRunFigures();
    if (endless) {
      bhNativePrimaryUiLatch = false;
      window.bhSyncPrimaryRunButton?.();
      bhTivverStatus('∞ LAB вимкнений у Desktop Beta 0.1. Вибери 15–120 s.', 'warn');
      return;
    }
    batch = { id: `tivver-${Date.now()}-${++bhTivverSerial}`, phase: 'running' };
    let finished;
    batch.done = new Promise((resolve) => (finished = resolve));
    batch.finish = finished;
    bhTivverSession = batch;
    bhInvalidateTivverResult('new native run');

    tivverRunning = true;
    tivverRawSvg = '';
    tivverRenderedSvg = null;
    tivverSheets = [];
    tivverBest = null;
    bhTivverSetDisabled(['tivverRunBtn', 'prefillBtn', 'tivverOnlyBtn', 'export'], true);
    bhTivverSetDisabled(['stop'], false);
    const bar = bhTivverById('bar');
    if (bar) bar.style.width = '8%';
    bhTivverById('runGrid')?.replaceChildren();
    bhTivverById('tabs')?.replaceChildren();

    await window.__BRENNHOLT__.core.invoke('begin_native_tivver_batch', { batchId: batch.id });
    bhAssertRunEpoch(E, 'Native batch begin');
    const context = window.preclusterContext;
    const roots = context.parts.filter((part) => !part.parent);
    if (__velmoraOrientationMode() === 'common') {
      await __velmoraResolveCommonAxisForTivver(roots, bhTivverSolverStripHeightMm('native'), 'NATIVE TIVVER');
      bhAssertRunEpoch(E, 'Native common axis');
    } else velmoraCommonAxisResolved = null;

    bhAssertRunEpoch(E, 'Native instance');
    bhTivverEdgeCompLog('main', 'native');
    let instance = await __velmoraBuildTivverInstance('native');
    bhAssertRunEpoch(E, 'Native instance built');
    bhTivverStatus(`DESKTOP NATIVE TIVVER · ${instance.items.length} clusters · ${R} runs × ${W} workers × ${T}s…`);
    bhTivverResultLine(`Native Tivver · ${R} runs × ${W} workers · ${T}s`);
    bhTivverStatus(`DESKTOP NATIVE: запускаю sidecar · ${R} run(s) · ${W} workers · ${T}s…`);
    startNativeTimeProgress(T, R, W, started);

    ensureNativeLiveListener();
    nativeLivePreviewActive = desktopTivverLive;
    nativeLiveBestWidth = Infinity;
    nativeLiveRevision = 0;
    bhTivverLiveQueue = [];
    window.bh059Reset?.('new Tivver run', true);
    if (desktopTivverLive) bhTivverStatus(`NATIVE TIVVER LIVE · ${R} run(s) × ${W} workers · проміжні BEST layouts з'являтимуться автоматично…`);

    bhAssertRunEpoch(E, 'Native group');
    let records = await runNativeGroup(instance, T, W, R);
    bhAssertRunEpoch(E, 'Native group done');

    if (batch.phase === 'running' && !bhTivverHasDrawing(records) && records.some((record) => !record.ok && bhIsNativeGapGeometryError(record))) {
      bhTivverStatus('Native Tivver: рідкісний збій геометрії відступу · повторюю Native один раз без PRE-FILL…', 'warn');
      const retry = await runNativeGroup(instance, T, W, 1);
      bhAssertRunEpoch(E, 'Native gap retry');
      if (bhTivverHasDrawing(retry)) records = retry;
      else if (retry.some((record) => !record.ok && bhIsNativeGapGeometryError(record))) {
        bhTivverStatus('Native Tivver: збій відступу підтвердився вдруге · переходжу на резервний Clipper offset…', 'warn');
        bhTivverEdgeCompLog('automatic fallback', 'clipper-fallback');
        instance = await __velmoraBuildTivverInstance('clipper-fallback');
        records = await runNativeGroup(instance, T, W, R);
        bhAssertRunEpoch(E, 'Native fallback group');
      } else records = retry;
    }

    nativeLivePreviewActive = false;
    stopNativeTimeProgress();

    const best = bhTivverBestRecord(records);
    if (!best) {
      const failures = records.filter((record) => !record.ok).map((record) => bhTivverMessage(record.error));
      throw new Error(`Native Tivver не повернув валідний SVG${failures.length > 0 ? ` · ${failures.join(' | ')}` : ''}`);
    }
    const svg = best.value.svg;

    bhAssertRunEpoch(E, 'Native audit');
    const audit = await __bh064AuditSafeGap(svg);
    bhAssertRunEpoch(E, 'Native audit done');
    if (!audit) throw new Error('Tivver final safety audit unavailable');
    if (!audit.gapOk || !audit.marginOk) {
      const f3 = (value) => (Number.isFinite(value) ? value.toFixed(3) : 'n/a');
      throw new Error(`Tivver final safety audit failed · gap ${f3(audit.minGap)} / ${audit.target.toFixed(3)} mm · margin ${f3(audit.minBoundary)} / ${audit.margin} mm`);
    }

    tivverRawSvg = svg;
    const rebuilt = window.__tivverOriginalSolution(svg);
    if (!rebuilt) throw new Error('Не вдалося застосувати Native Tivver placement до ORIGINAL VELMORA geometry');
    tivverRenderedSvg = rebuilt;
    tivverBest = { svg, runIndex: best.runIndex, seed: best.seed, metrics: __tivverParseMetrics(svg) };
    bhTivverExportBlocked = false;
    window.bh059CaptureTivverSnapshot?.(rebuilt, tivverBest.metrics.width, 'final');
    bhTivverShowResult();
    if (bar) bar.style.width = '100%';
    bhTivverSetDisabled(['export'], false);
    const { width, density } = tivverBest.metrics;
    bhTivverResultLine(`DESKTOP NATIVE · BEST W ${width.toFixed(1)} mm${Number.isFinite(density) ? ` · density ${density.toFixed(2)}%` : ''} · ${R} runs × ${W} workers`);
    const gapText = audit.gapMode === 'native' ? 'NATIVE GAP' : `CLIPPER FALLBACK + guard ${audit.guard}`;
    bhTivverStatus(`DESKTOP NATIVE готово · BEST solver W ${width} mm · ${gapText} · ${((performance.now() - started) / 1000).toFixed(2)} s · ORIGINAL geometry restored`, 'good');
    const resolved = window.bhResolveProductionPreview?.();
    if (resolved) window.bhLatchCorelProductionResult?.(resolved, 'native-tivver-finish');
    window.bhUpdateCorelOutputButtons?.('native-tivver-finish');

    await new Promise((resolve) => setTimeout(resolve, 0));
    bhAssertRunEpoch(E, 'Native finish');
    if (batch.phase === 'running') {
      await window.bh059Run?.('left', { nativeEpoch: E });
      bhAssertRunEpoch(E, 'Native finish left');
    } else if (batch.phase === 'stopping') {
      try {
        if (typeof window.bh059Snapshot === 'function') window.bh059LeftSnapshot = { ...window.bh059Snapshot(), packingSkipped: true };
        window.bh059Direction = 'left';
        window.bh059SetStatus?.('');
      } catch (error) {
        console.warn('[Brennholt] left baseline skipped', error);
      }
      bhTivverLog('warn', 'TIVVER SOFT STOP FINAL · audited result ready · automatic LEFT skipped');
      bhTivverStatus(BH_TIVVER_SOFT_STOPPED, 'good');
    }
    bhTivverProgress(100, 'готово');
  } catch (error) {
    bhInvalidateTivverResult('native run did not complete safely');
    stopNativeTimeProgress();
    if (bhTivverIsStop(error) || E !== bhNativeStopEpoch) {
      bhTivverProgress(0, 'зупинено');
      bhTivverLog('warn', `RUN GENERATION CANCELLED · epoch ${E} -> ${bhNativeStopEpoch}`);
      bhTivverStatus('Brennholt: зупинено. Старий RUN скасовано повністю.', 'warn');
    } else {
      bhTivverProgress(0, 'помилка');
      bhTivverStatus(`DESKTOP NATIVE Tivver error: ${bhTivverMessage(error)}`, 'bad');
    }
  } finally {
    if (batch) {
      try {
        await window.__BRENNHOLT__.core.invoke('end_native_tivver_batch', { batchId: batch.id });
      } catch (error) {
        console.warn('[Brennholt] end of batch', error);
      }
      if (bhTivverSession === batch) bhTivverSession = null;
    }
    nativeLivePreviewActive = false;
    stopNativeTimeProgress();
    tivverRunning = false;
    bhNativePrimaryUiLatch = false;
    if (E === bhNativeStopEpoch && window.bh059LeftSnapshot) {
      const blocked = window.bhGeometryProductionBlocked?.() === true || !window.bhResolveProductionPreview?.();
      if (!blocked) bhTivverSetDisabled(['export'], false);
    }
    bhTivverLog('info', 'PRIMARY STOP LATCH · Native Tivver lifecycle finished');
    const sourceReady = Boolean(window.sourceText);
    if (sourceReady) bhTivverSetDisabled(['prefillBtn', 'tivverOnlyBtn'], false);
    if (window.preclusterContext) bhTivverSetDisabled(['tivverRunBtn'], false);
    bhTivverSetDisabled(['stop'], true);
    try {
      window.applyCorelSourceRestrictions?.();
      window.bhUpdateCorelOutputButtons?.('native-tivver-end');
    } catch (error) {
      console.warn('[Brennholt] CorelDRAW controls skipped', error);
    }
    window.bhSyncPrimaryRunButton?.();
    window.dispatchEvent(new CustomEvent('brennholt:solver-idle'));
    batch?.finish?.();
  }
}

// --- maximum-compression input -------------------------------------------------------------------

function bhTivverControlsBusy(disabled) {
  bhTivverSetDisabled(['prefillBtn', 'tivverRunBtn', 'tivverOnlyBtn', 'export'], disabled);
}

function bhTivverClearChecks() {
  window.__velmoraRenderGeometryCheck?.(null);
  window.__velmoraRenderSourceAudit?.(null);
}

async function __velmoraPrepareTivverOnly(runAfter) {
  if (running || tivverRunning || !window.sourceText) return false;
  bhTivverProgress(0, 'підготовка…', true);
  if (preclusterContext && __velmoraVectorCacheValid()) {
    bhTivverVectorCacheHits++;
    window.renderPrefill?.();
    bhTivverStatus(`VECTOR INPUT CACHE HIT · reuse #${bhTivverVectorCacheHits}`, 'good');
    if (runAfter) await window.__velmoraRunTivverDispatch();
    return true;
  }
  const started = performance.now();
  running = true;
  bhTivverControlsBusy(true);
  bhTivverClearChecks();
  try {
    bhTivverStatus('TIVVER VECTOR NO PRE-FILL: SVG clean + vector polygonify…');
    const { workspace } = window.buildIndependentWorkspace();
    const prepared = await __velmoraPrepareVectorParts(workspace);
    for (const part of prepared.parts) part.parent = null;
    preclusterContext = {
      workspace,
      parts: prepared.parts,
      resMm: 1,
      formed: 0,
      mode: __velmoraVectorPrepMode(),
      vectorPrep: prepared,
      prefillStats: { mode: 'no-prefill-vector', searchMode: 'vector-bypass', angles: [], variantBuilds: 0, positionTests: 0, prefilterSkipped: 0, nearMissCount: 0, acceptedByAngle: {} },
    };
    preclusterCacheKey = __velmoraVectorPrepKey();
    window.renderPrefill?.();
    const info = bhTivverById('prefillInfo');
    const text = `${prepared.parts.length} independent VECTOR parts · PRE-FILL BYPASSED · ${prepared.totalPoints} polygon points`;
    if (info) window.bhWritePageText?.(info, text);
    bhTivverStatus(
      `VECTOR input готовий за ${fmt(performance.now() - started)} · ${prepared.parts.length} parts · ${prepared.totalPoints} points · (avg ${prepared.avgPoints.toFixed(1)}/part) · closed holes filled, open concavity preserved. Запускаю Tivver…`,
      'good',
    );
  } catch (error) {
    preclusterContext = null;
    preclusterCacheKey = '';
    bhTivverStatus(`TIVVER VECTOR prepare error: ${bhTivverMessage(error)}`, 'bad');
    return false;
  } finally {
    running = false;
    if (window.sourceText) bhTivverSetDisabled(['tivverOnlyBtn', 'prefillBtn'], false);
    if (preclusterContext) bhTivverSetDisabled(['tivverRunBtn'], false);
  }
  if (runAfter) await window.__velmoraRunTivverDispatch();
  return true;
}

// PRE-FILL with the fixed axis: children take angles relative to their host, and the whole
// locked cluster is turned to the axis later by the strip engine.
async function bhTivverWithFixedAxisAngles(action) {
  const fixed = __velmoraOrientationMode() === 'fixed' && !Array.isArray(window.benchmarkPrefillAnglesOverride);
  if (!fixed) return action();
  const previous = window.benchmarkPrefillAnglesOverride;
  const half = __velmoraOrientation180();
  const relative = half ? [0, 180] : [0];
  const axis = __velmoraFixedAxis();
  bhTivverLog('info', `PRE-FILL FIXED AXIS · global ${axis}${half ? ` / ${__velmoraNorm360(axis + 180)}` : ''} · relative child angles ${relative.join('/')}`);
  window.benchmarkPrefillAnglesOverride = relative;
  try {
    return await action();
  } finally {
    window.benchmarkPrefillAnglesOverride = previous;
  }
}

function bhPrefillDoneLine(elapsedMs, parts, roots, formed, stats) {
  const pieces = [`PRE-FILL готово за ${fmt(elapsedMs)} · ${parts} parts → ${roots} locked clusters · вкладень ${formed}`];
  const details = [String(stats?.searchMode ?? 'fast').toUpperCase(), `rot ${(stats?.angles ?? []).join('/')}`, `variants ${stats?.variantBuilds ?? 0}`, `position tests ${stats?.positionTests ?? 0}`];
  if (Number(stats?.reusedPositionTests) > 0) details.push(`reused tests ${stats.reusedPositionTests}`, `cache hits ${stats.scanCacheHits ?? 0}`);
  details.push(`skipped ${stats?.prefilterSkipped ?? 0}`, `near-miss ${stats?.nearMissCount ?? 0}`);
  const accepted = Object.entries(stats?.acceptedByAngle ?? {}).map(([angle, count]) => `${angle}°×${count}`);
  if (accepted.length > 0) details.push(`accepted ${accepted.join(',')}`);
  const smart = stats?.smartFine;
  if (smart?.enabled) details.push(`SMART +${smart.accepted} / ${(smart.elapsedMs / 1000).toFixed(1)}s${smart.budgetHit ? ' budget-hit' : ''}`);
  return `${pieces[0]} · ${details.join(' · ')}. Перевір preview, потім запускай Tivver.`;
}

async function __velmoraRunPrefill(force) {
  if (running || tivverRunning || !window.sourceText) return false;
  bhTivverProgress(0, 'підготовка…', true);
  if (!__velmoraAllowPartNesting()) {
    bhTivverStatus('PRE-FILL bypass: NEST PARTS INSIDE OTHER PARTS = OFF.', 'warn');
    return false;
  }
  if (!force && preclusterContext && __velmoraPrefillCacheValid()) {
    bhTivverVectorCacheHits++;
    window.renderPrefill?.();
    bhTivverStatus(`PRE-FILL CACHE HIT · reuse #${bhTivverVectorCacheHits}`, 'good');
    return true;
  }
  const started = performance.now();
  running = true;
  bhTivverControlsBusy(true);
  tivverRawSvg = '';
  tivverRenderedSvg = null;
  tivverBest = null;
  tivverSheets = [];
  bhTivverById('resultViewer')?.replaceChildren();
  bhTivverClearChecks();
  if (__velmoraOrientationMode() === 'common') velmoraCommonAxisResolved = null;
  try {
    bhTivverStatus('PRE-FILL: SVG clean + root/hole detection…');
    const built = window.buildIndependentWorkspace();
    const { workspace, roots, holes } = built;
    const resMm = n('postRes') || 1;
    if (holes === 0) {
      const prepared = await __velmoraPrepareVectorParts(workspace);
      for (const part of prepared.parts) part.parent = null;
      preclusterContext = {
        workspace,
        parts: prepared.parts,
        resMm: 1,
        formed: 0,
        mode: 'no-prefill-vector',
        vectorPrep: prepared,
        prefillStats: { mode: 'auto-no-holes', searchMode: 'auto-bypass-no-holes', angles: [], variantBuilds: 0, positionTests: 0, prefilterSkipped: 0, nearMissCount: 0, acceptedByAngle: {} },
      };
      preclusterCacheKey = __velmoraVectorPrepKey();
      window.bhWritePageText?.(bhTivverById('prefillInfo'), `${prepared.parts.length} independent VECTOR parts · PRE-FILL AUTO BYPASS · 0 holes`);
      const time = bhTivverById('time');
      if (time) time.textContent = fmt(performance.now() - started);
      bhTivverStatus(`PRE-FILL AUTO BYPASS · roots ${roots} · holes 0 · vector input готовий за ${fmt(performance.now() - started)}.`, 'good');
      return true;
    }
    bhTivverStatus(`Clean ${fmt(built.parseMs ?? 0)} · roots ${roots} · holes ${holes} → raster…`);
    const parts = await window.__velmoraPrepareIndependentParts(workspace, resMm);
    for (const part of parts) part.parent = null;
    bhTivverStatus('PRE-FILL: bottom-up packing holes…');
    if (typeof window.__velmoraPreClusterFill !== 'function') throw new Error('Native PRE-FILL is unavailable.');
    const formed = await window.__velmoraPreClusterFill(parts, resMm, 1, 1, 1);
    const stats = window.__velmoraPreClusterFill.lastStats ?? null;
    preclusterContext = { workspace, parts, resMm, formed, mode: 'prefill-vector', prefillStats: stats, angles: stats?.angles ?? [] };
    preclusterCacheKey = __velmoraPrefillKey();
    window.renderPrefill?.();
    const elapsed = performance.now() - started;
    const time = bhTivverById('time');
    if (time) time.textContent = fmt(elapsed);
    bhTivverStatus(bhPrefillDoneLine(elapsed, parts.length, parts.filter((part) => !part.parent).length, formed, stats), 'good');
    return true;
  } catch (error) {
    preclusterContext = null;
    preclusterCacheKey = '';
    bhTivverById('prefillViewer')?.replaceChildren();
    window.bhWritePageText?.(bhTivverById('prefillInfo'), 'помилка');
    bhTivverStatus(`PRE-FILL error: ${bhTivverMessage(error)}`, 'bad');
    return false;
  } finally {
    running = false;
    window.__velmoraSyncNestInsideUI?.();
    if (window.sourceText) bhTivverSetDisabled(['tivverOnlyBtn', 'prefillBtn'], false);
    if (preclusterContext) bhTivverSetDisabled(['tivverRunBtn'], false);
  }
}

// The topology check of the current source: roots and holes of the independent workspace.
function bhTivverTopology() {
  try {
    const { roots, holes } = window.buildIndependentWorkspace();
    if (window.sourceArchive) {
      window.sourceArchive.physicalHoleCount = holes;
      window.sourceArchive.parserRootCount = roots;
    }
    return { roots, holes };
  } catch (error) {
    bhTivverLog('warn', `PREFILL DECISION · topology check failed · ${bhTivverMessage(error)}`);
    return { roots: 0, holes: window.__velmoraKnownSourceHoleCount() ?? 0 };
  }
}

async function bhRunTivverAutoTopologyAware() {
  if (!window.sourceText || running || tivverRunning) return;
  const { roots, holes } = bhTivverTopology();
  const allow = __velmoraAllowPartNesting();
  const prefill = allow && holes > 0;
  bhTivverLog('info', `PREFILL DECISION · actual topology roots ${roots} · holes ${holes} · nest-inside ${allow ? 'ON' : 'OFF'} · ${prefill ? 'RUN PRE-FILL' : 'BYPASS'}`);
  if (allow && holes === 0) bhTivverStatus('PRE-FILL AUTO BYPASS · актуальна material topology не має внутрішніх отворів. Запускаю Tivver напряму.', 'good');
  const ready = prefill ? await __velmoraRunPrefill(false) : await __velmoraPrepareTivverOnly(false);
  if (ready) await window.__velmoraRunTivverDispatch();
}

// The known hole count: the last topology check's, else a fresh check of a composed source,
// else the source area scan's.
function bhTopologyAwareHoleCount() {
  const recorded = Number(window.sourceArchive?.physicalHoleCount);
  if (Number.isFinite(recorded)) return Math.max(0, Math.round(recorded));
  try {
    const root = window.sourceText ? window.BrennholtSvg.parse(window.sourceText).documentElement : null;
    if (root?.hasAttribute('data-brennholt-composite')) return Math.max(0, Math.round(window.buildIndependentWorkspace().holes));
    const scan = window.__velmoraComputeSourceNetArea?.(window.sourceText);
    return Number.isFinite(scan?.holes) ? scan.holes : null;
  } catch {
    return null;
  }
}

// Installed once at page start: the topology-aware hole count, the run control of the mode, the
// forced PRE-FILL control, the dispatch to the strip runner, live drawings and the simplified page.
function bhInstallTopologyAwareProductionSolvers() {
  window.__velmoraKnownSourceHoleCount = bhTopologyAwareHoleCount;
  window.__velmoraRunTivverDispatch = __desktopRunTivverStrip;
  bhInstallTivverEdgeCompensation();
  const bind = (id, handler) => {
    const old = bhTivverById(id);
    if (!old || old.dataset.bhTopologyAware === '1') return;
    // A fresh node drops every handler the page attached before.
    const control = old.cloneNode(true);
    control.dataset.bhTopologyAware = '1';
    control.addEventListener('click', handler);
    old.replaceWith(control);
  };
  bind('tivverRunBtn', () => bhRunTivverAutoTopologyAware());
  bind('prefillBtn', () => __velmoraRunPrefill(true));
  bind('tivverOnlyBtn', () => __velmoraPrepareTivverOnly(true));
  ensureNativeModeUi();
  ensureNativeLiveListener();
  simplifyUi();
}

// Wraps the PRE-FILL step once, so that a fixed-axis orientation limits its angles; an explicit
// angle override stays untouched.
function bh036InstallFixedAxisPrefillRelativeAngles() {
  const fill = window.__velmoraPreClusterFill;
  if (typeof fill !== 'function' || fill.bhFixedAxis) return;
  const wrapped = function __velmoraPreClusterFill(...args) {
    return bhTivverWithFixedAxisAngles(() => fill.apply(this, args));
  };
  wrapped.bhFixedAxis = true;
  Object.defineProperty(wrapped, 'lastStats', { get: () => fill.lastStats, set: (value) => (fill.lastStats = value) });
  window.__velmoraPreClusterFill = wrapped;
}
