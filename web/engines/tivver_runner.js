// Workbench page code: the maximum-compression mode's strip run. RUN opens a batch of engine
// runs on the prepared input (tivver_input.js), with the common axis when one is asked for
// (tivver_common_axis.js), builds the engine instance, starts several engine runs at once while
// their live drawings show (tivver_live.js), retries once and then falls back to the safe-gap
// geometry when the engine fails on the gap, picks the narrowest strip, audits its gaps, rebuilds
// it from the source geometry and hands it to export and CorelDRAW.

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
// A run that ends without a result, stopped or failed, leaves nothing that reads as running:
// the time bar is empty, the progress and the result line say how it ended.
const BH_TIVVER_ENDED = {
  stopped: { label: 'зупинено', line: { uk: 'зупинено · розкладки немає', en: 'stopped · no layout' } },
  failed: { label: 'помилка', line: { uk: 'помилка · розкладки немає', en: 'failed · no layout' } },
};
// A safe stop pressed before any run delivered a layout: there is nothing to audit or keep.
const BH_TIVVER_STOPPED_BEFORE_LAYOUT = {
  uk: 'Tivver зупинено до першої розкладки: розкладки ще немає.',
  en: 'Tivver stopped before its first layout: there is no layout yet.',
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

function bhTivverEndWithoutResult(kind) {
  stopNativeTimeProgress();
  const bar = bhTivverById('bar');
  if (bar) bar.style.width = '0%';
  bhTivverProgress(0, BH_TIVVER_ENDED[kind].label);
  bhTivverResultLine(BH_TIVVER_ENDED[kind].line);
}

// No run gave a drawing. The engine's own words go to the diagnostics log; the status line says
// what stops the run: an item taller than the strip by its part, anything else as the engine's
// failure.
function bhTivverNoLayoutError(records, instance) {
  const failures = records.filter((record) => !record.ok).map((record) => bhTivverMessage(record.error));
  if (failures.length > 0) bhTivverLog('bad', `TIVVER ENGINE FAILED · ${failures.join(' | ')}`);
  const refusal = bhTivverTallerRefusal(failures, instance, window.preclusterContext?.tivverItemMap);
  if (refusal) return refusal;
  const error = window.bhTextError({
    uk: 'Максимальне стиснення не вдалося: рушій розкладки не дав жодної розкладки. Його власний текст — у «Діагностиці».',
    en: 'Maximum compression failed: the nesting engine returned no layout. Its own text is in Diagnostics.',
  });
  error.bhRunRefusal = true;
  return error;
}

// The safe stop came before the runs delivered a layout: a stop error that says so; the runs'
// failures go to the diagnostics log.
function bhTivverStoppedBeforeLayout(records = []) {
  const failures = records.filter((record) => !record.ok).map((record) => bhTivverMessage(record.error));
  bhTivverLog('warn', `TIVVER SOFT STOP · no layout yet${failures.length > 0 ? ` · ${failures.join(' | ')}` : ''}`);
  const error = __velmoraStopError();
  error.bhBeforeLayout = true;
  return error;
}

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
      bhTivverStatus({ uk: '∞ LAB вимкнений у Desktop Beta 0.1. Вибери 15–120 s.', en: '∞ LAB is disabled in Desktop Beta 0.1. Choose 15–120 s.' }, 'warn');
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
    bhTivverAssertPartsFitHeight(instance, context.tivverItemMap);
    bhTivverStatus(`DESKTOP NATIVE TIVVER · ${instance.items.length} clusters · ${R} runs × ${W} workers × ${T}s…`);
    bhTivverResultLine(`Native Tivver · ${R} runs × ${W} workers · ${T}s`);
    bhTivverStatus({ uk: `DESKTOP NATIVE: запускаю sidecar · ${R} run(s) · ${W} workers · ${T}s…`, en: `DESKTOP NATIVE: starting the sidecar · ${R} run(s) · ${W} workers · ${T}s…` });
    startNativeTimeProgress(T, R, W, started);

    ensureNativeLiveListener();
    nativeLivePreviewActive = desktopTivverLive;
    nativeLiveBestWidth = Infinity;
    nativeLiveRevision = 0;
    bhTivverLiveQueue = [];
    window.bh059Reset?.('new Tivver run', true);
    if (desktopTivverLive) {
      bhTivverStatus({
        uk: `NATIVE TIVVER LIVE · ${R} run(s) × ${W} workers · проміжні BEST layouts з'являтимуться автоматично…`,
        en: `NATIVE TIVVER LIVE · ${R} run(s) × ${W} workers · intermediate BEST layouts appear as they come…`,
      });
    }

    bhAssertRunEpoch(E, 'Native group');
    if (batch.phase !== 'running') throw bhTivverStoppedBeforeLayout();
    let records = await runNativeGroup(instance, T, W, R);
    bhAssertRunEpoch(E, 'Native group done');

    if (batch.phase === 'running' && !bhTivverHasDrawing(records) && records.some((record) => !record.ok && bhIsNativeGapGeometryError(record))) {
      bhTivverStatus({ uk: 'Native Tivver: рідкісний збій геометрії відступу · повторюю Native один раз без PRE-FILL…', en: 'Native Tivver: a rare offset geometry failure · running Native once more without PRE-FILL…' }, 'warn');
      const retry = await runNativeGroup(instance, T, W, 1);
      bhAssertRunEpoch(E, 'Native gap retry');
      if (bhTivverHasDrawing(retry)) records = retry;
      else if (retry.some((record) => !record.ok && bhIsNativeGapGeometryError(record))) {
        bhTivverStatus({ uk: 'Native Tivver: збій відступу підтвердився вдруге · переходжу на резервний Clipper offset…', en: 'Native Tivver: the offset failed a second time · switching to the Clipper offset fallback…' }, 'warn');
        bhTivverEdgeCompLog('automatic fallback', 'clipper-fallback');
        instance = await __velmoraBuildTivverInstance('clipper-fallback');
        records = await runNativeGroup(instance, T, W, R);
        bhAssertRunEpoch(E, 'Native fallback group');
      } else records = retry;
    }

    nativeLivePreviewActive = false;
    stopNativeTimeProgress();

    const best = bhTivverBestRecord(records);
    if (!best) throw batch.phase === 'stopping' ? bhTivverStoppedBeforeLayout(records) : bhTivverNoLayoutError(records, instance);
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
    const line = `DESKTOP NATIVE · BEST W ${width.toFixed(1)} mm${Number.isFinite(density) ? ` · density ${density.toFixed(2)}%` : ''} · ${R} runs × ${W} workers`;
    bhTivverResultLine(window.bhStripOverflowLine?.(line) ?? line);
    const gapText = audit.gapMode === 'native' ? 'NATIVE GAP' : `CLIPPER FALLBACK + guard ${audit.guard}`;
    const figures = `BEST solver W ${width} mm · ${gapText} · ${((performance.now() - started) / 1000).toFixed(2)} s · ORIGINAL geometry restored`;
    bhTivverStatus({ uk: `DESKTOP NATIVE готово · ${figures}`, en: `DESKTOP NATIVE done · ${figures}` }, 'good');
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
    window.bhWarnStripOverflow?.(batch.phase === 'stopping' ? BH_TIVVER_SOFT_STOPPED : null);
  } catch (error) {
    bhInvalidateTivverResult('native run did not complete safely');
    if (error?.bhBeforeLayout && E === bhNativeStopEpoch) {
      bhTivverEndWithoutResult('stopped');
      bhTivverStatus(BH_TIVVER_STOPPED_BEFORE_LAYOUT, 'warn');
    } else if (bhTivverIsStop(error) || E !== bhNativeStopEpoch) {
      bhTivverEndWithoutResult('stopped');
      bhTivverLog('warn', `RUN GENERATION CANCELLED · epoch ${E} -> ${bhNativeStopEpoch}`);
      bhTivverStatus({ uk: 'Brennholt: зупинено. Старий RUN скасовано повністю.', en: 'Brennholt: stopped. The old RUN is cancelled completely.' }, 'warn');
    } else {
      bhTivverEndWithoutResult('failed');
      const reason = window.bhErrorTexts(error);
      bhTivverStatus(error?.bhRunRefusal ? reason : { uk: `DESKTOP NATIVE Tivver error: ${reason.uk}`, en: `DESKTOP NATIVE Tivver error: ${reason.en}` }, 'bad');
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
