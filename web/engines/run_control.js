// Workbench page code: the page-wide run-control flags, what counts as busy, the reset of the
// flags before a run, and the ways to end work: the immediate stop of everything and the quick
// stop of the fast estimate (the hard reset behind Ctrl+R and F5 is hard_reset.js). Also the
// stop guards on preparation work, and the job families of the modes: each pending native job
// of a mode is one cancel function that sends the job's stop command.

var bhStopLatch = false;
var bhNativeStopEpoch = 0;
var bhFastEstimateStopEpoch = 0;
var bhPrimaryStopBusy = false;
var bhNativePrimaryUiLatch = false;
// Running flags and stop requests of the modes, declared here so that every mode and the busy
// test read the same globals whichever script loads first.
var running;
var tivverRunning;
var fsRunning;
var tcRunning;
var irRunning;
var fsStopRequested;
var tcStopRequested;
var irStopRequested;
running ??= false;
tivverRunning ??= false;
fsRunning ??= false;
tcRunning ??= false;
irRunning ??= false;
fsStopRequested ??= false;
tcStopRequested ??= false;
irStopRequested ??= false;

const BH_RUNNING_FLAGS = ['running', 'tivverRunning', 'fsRunning', 'tcRunning', 'irRunning'];
const BH_STOP_REQUESTS = ['fsStopRequested', 'tcStopRequested', 'irStopRequested'];
const BH_MODE_RUN_CONTROLS = ['tivverRunBtn', 'fsRun', 'rectRun', 'tcRun', 'irRun'];
const BH_MODE_STOP_CONTROLS = ['fsStop', 'tcStop', 'irStop'];
const BH_FRESH_RUN_CONTROLS = ['prefillBtn', 'tivverRunBtn', 'fsRun', 'tcRun', 'irRun'];
// Each mode's own redraw of its run and stop controls (the fast estimate's also serves the
// rectangle mode), called after a stop that disabled them all.
const BH_MODE_CONTROL_REDRAWS = ['__fsUpdateButtons', 'bhTcSyncControls', '__irUpdateButtons'];
// The fast-estimate stop waits this long for the mode to unwind, and at least the second span,
// so that a click the router delayed by 80 ms has certainly fired on a disabled control.
const BH_FAST_STOP_DRAIN_MS = 4000;
const BH_FAST_STOP_MIN_MS = 140;
const BH_FAST_STOP_POLL_MS = 20;
const BH_STOPPED_TEXT = { uk: 'Brennholt: усі активні запуски Tivver зупинено.', en: 'Brennholt: all active Tivver runs stopped.' };

// Pending native jobs of each mode: family name → set of cancel functions.
const bhNativeJobFamilies = { fast: new Set(), irregular: new Set(), pattern: new Set() };

function bhJobFamily(name) {
  return bhNativeJobFamilies[name];
}

function bhCancelJobFamily(name) {
  for (const cancel of [...(bhNativeJobFamilies[name] ?? [])]) {
    try {
      cancel();
    } catch (error) {
      console.warn('[Brennholt] job cancel failed', error);
    }
  }
}

function bhRunLog(kind, ...values) {
  try {
    window.__bhDebugLog?.(kind, ...values);
  } catch {
    // The log never breaks a stop.
  }
}

function bhRunStep(label, action) {
  try {
    return action();
  } catch (error) {
    console.warn(`[Brennholt] ${label} failed`, error);
    return undefined;
  }
}

function bhAnySolverBusy() {
  if (window.bh059Busy === true) return true;
  if (window.bhPrimaryRunPending === true || bhPrimaryStopBusy || bhNativePrimaryUiLatch) return true;
  return BH_RUNNING_FLAGS.some((flag) => window[flag] === true);
}

function bhClearStopRequests() {
  for (const flag of BH_STOP_REQUESTS) window[flag] = false;
}

function bhResetStopFlagsForNewRun() {
  bhRunStep('result metrics', () => window.bh055ClearResultMetrics?.());
  // The old result's output line, Finish line, header and result line say nothing about the
  // new run.
  bhRunStep('output line', () => window.bh0325SetOutputStatus?.(''));
  bhRunStep('finish line', () => window.bh059SetStatus?.(''));
  bhRunStep('result header', () => window.bhClearNestResult?.());
  bhRunStep('result line', () => window.__bhSetResultLine?.('—'));
  bhStopLatch = false;
  bhNativePrimaryUiLatch = false;
  bhPrimaryStopBusy = false;
  bhNativeStopEpoch++;
  bhClearStopRequests();
}

function bhSetAllStopRequested() {
  bhRunStep('part raster jobs', () => window.__bhStopPartMaskJobs?.());
  for (const flag of BH_STOP_REQUESTS) window[flag] = true;
}

function bhKillAllJsWorkers() {
  bhRunStep('post-pass cancel', () => window.bh059Cancel?.());
  for (const family of Object.keys(bhNativeJobFamilies)) bhCancelJobFamily(family);
  for (const id of BH_MODE_STOP_CONTROLS) {
    const control = document.getElementById(id);
    if (control && !control.disabled) bhRunStep(`${id} click`, () => control.click());
  }
}

// Answers the number of engine processes the native side stopped.
async function bhKillNativeTivver(batch) {
  const invoke = window.__BRENNHOLT__?.core?.invoke;
  if (typeof invoke !== 'function') return 0;
  const answer = batch ? await invoke('request_native_tivver_stop', { batchId: batch.id, force: true }) : await invoke('stop_native_tivver', {});
  return Number.isFinite(answer) ? answer : 0;
}

function bhStopPreviews() {
  window.nativeLivePreviewActive = false;
  bhRunStep('time progress', () => window.stopNativeTimeProgress?.());
}

function bhRedrawRunControl() {
  bhRunStep('run control', () => window.bhSyncPrimaryRunButton?.());
}

function bhDisableModeRunControls(ids) {
  for (const id of ids) {
    const control = document.getElementById(id);
    if (control) control.disabled = true;
  }
}

function bhSolverIdle() {
  window.dispatchEvent(new CustomEvent('brennholt:solver-idle'));
}

function bhResultProgress(value, label) {
  bhRunStep('result progress', () => window.__bhSetResultProgress?.(value, label));
}

async function bhImmediateStop() {
  if (bhPrimaryStopBusy) return;
  const batch = window.bhTivverSession ?? null;
  if (batch) batch.phase = 'hard';
  bhRunLog('warn', `HARD STOP REQUESTED · ${batch ? batch.id : 'preparation/manual work'}`);
  const solver = document.getElementById('solverMode')?.value || 'tivver';
  const invalidated = batch || (window.bh059Busy !== true && solver === 'tivver');
  if (invalidated) bhRunStep('result invalidation', () => window.bhInvalidateTivverResult?.('immediate stop'));

  bhPrimaryStopBusy = true;
  window.bhPrimaryRunPending = false;
  bhNativePrimaryUiLatch = true;
  bhStopLatch = true;
  bhNativeStopEpoch++;
  bhStopPreviews();
  bhSetAllStopRequested();
  bhRedrawRunControl();
  bhDisableModeRunControls(BH_MODE_RUN_CONTROLS);

  let stopped = 0;
  try {
    bhKillAllJsWorkers();
    stopped = await bhKillNativeTivver(batch);
  } catch (error) {
    bhRunLog('warn', `NATIVE STOP FAILED · ${String(error?.message ?? error)}`);
    stopped = 0;
  }
  if (batch?.done) {
    try {
      await batch.done;
    } catch {
      // The batch reports its own failure.
    }
  }

  for (const flag of BH_RUNNING_FLAGS) window[flag] = false;
  const sourceReady = window.__brennholtSourceReady === true;
  const prefill = document.getElementById('prefillBtn');
  if (prefill) prefill.disabled = !(sourceReady && window.__velmoraAllowPartNesting?.() !== false);
  const run = document.getElementById('tivverRunBtn');
  if (run) run.disabled = !sourceReady;
  for (const redraw of BH_MODE_CONTROL_REDRAWS) bhRunStep(redraw, () => window[redraw]?.());

  bhStopLatch = false;
  bhNativePrimaryUiLatch = false;
  bhPrimaryStopBusy = false;
  bhRedrawRunControl();
  bhSolverIdle();

  bhRunLog('warn', `ALL STOP · native killed ${stopped} · JS workers terminated · result invalidated · latch released`);
  const tail = stopped > 0 ? ` · Native processes killed: ${stopped}` : ' · workers cleaned';
  window.safeStatus?.({ uk: `${BH_STOPPED_TEXT.uk}${tail}`, en: `${BH_STOPPED_TEXT.en}${tail}` }, 'warn');
  // A maximum-compression result the stop did away with, even one stopped while its input was
  // still being prepared, ends as a stopped run does: no layout.
  if (invalidated) bhRunStep('stopped result', () => window.bhTivverEndWithoutResult?.('stopped'));
  else bhResultProgress(0, 'зупинено');
}

// Stops the fast estimate and every cooperative preparation step at once; never waits for the
// irregular-nesting engine.
async function bhImmediateStopFastEstimate() {
  if (bhPrimaryStopBusy) return;
  const started = performance.now();
  bhPrimaryStopBusy = true;
  bhStopLatch = true;
  window.bhPrimaryRunPending = false;
  bhNativeStopEpoch++;
  const epoch = ++bhFastEstimateStopEpoch;
  bhSetAllStopRequested();
  bhStopPreviews();

  bhDisableModeRunControls(['fsRun']);
  bhCancelJobFamily('fast');
  const fsStop = document.getElementById('fsStop');
  if (fsStop && !fsStop.disabled) bhRunStep('fsStop click', () => fsStop.click());
  bhRedrawRunControl();
  bhRunStep('fast estimate state', () => window.__fsSetState?.('stopping…'));
  bhRunLog('warn', `FAST ESTIMATE STOP · epoch ${epoch} · native workers stop requested; draining`);

  const elapsed = () => performance.now() - started;
  const pause = () => new Promise((resolve) => setTimeout(resolve, BH_FAST_STOP_POLL_MS));
  while ((window.fsRunning === true || window.running === true) && elapsed() < BH_FAST_STOP_DRAIN_MS) await pause();
  while (elapsed() < BH_FAST_STOP_MIN_MS) await pause();

  window.fsStopRequested = true;
  bhCancelJobFamily('fast');
  bhRunStep('fast estimate state', () => window.__fsSetState?.('stopped'));
  bhResultProgress(0, 'зупинено');

  bhStopLatch = false;
  bhPrimaryStopBusy = false;
  bhRunStep('fast estimate controls', () => window.__fsUpdateButtons?.());
  bhRedrawRunControl();
  bhSolverIdle();
  // With the parts the stopped run had placed, when it counted them.
  window.safeStatus?.(window.__fsStoppedText?.() ?? { uk: 'ШВИДКА ОЦІНКА: зупинено.', en: 'FAST ESTIMATE: stopped.' }, 'warn');
}

// Stop guards on preparation work: while the stop latch is set, the cooperative pause throws
// before and after it; the part rasteriser does the same for the fast estimate's stop request.
function bhStopGuardPasses(fastEstimate) {
  return !(bhStopLatch || (fastEstimate && window.fsStopRequested === true));
}

function bhInstallSleepStopGuard() {
  const previous = window.__velmoraSleep;
  if (typeof previous !== 'function' || previous.bhStopGuard) return;
  const guarded = async function __velmoraSleep() {
    if (!bhStopGuardPasses(false)) throw __velmoraStopError();
    await previous();
    if (!bhStopGuardPasses(false)) throw __velmoraStopError();
  };
  guarded.bhStopGuard = true;
  window.__velmoraSleep = guarded;
}

function bhInstallFastEstimatePrepStopGuard() {
  bhInstallSleepStopGuard();
  const previous = window.__velmoraRasterizePart;
  if (typeof previous !== 'function' || previous.bhStopGuard) return;
  const guarded = async function __velmoraRasterizePart(...args) {
    if (!bhStopGuardPasses(true)) throw __velmoraStopError();
    const part = await previous(...args);
    if (!bhStopGuardPasses(true)) throw __velmoraStopError();
    return part;
  };
  guarded.bhStopGuard = true;
  window.__velmoraRasterizePart = guarded;
}

// A mode's own run control clicked while nothing is busy starts from fresh flags.
function bhInstallFreshRunResetGate() {
  if (window.__bhFreshRunResetGate) return;
  window.__bhFreshRunResetGate = true;
  document.addEventListener(
    'click',
    (event) => {
      const control = event.target?.closest?.('button');
      if (!control || !BH_FRESH_RUN_CONTROLS.includes(control.id) || bhAnySolverBusy()) return;
      const stale = bhStopLatch;
      bhResetStopFlagsForNewRun();
      if (stale) bhRunLog('warn', `RUN RESET · cleared stale STOP before ${control.id}`);
    },
    true,
  );
}
