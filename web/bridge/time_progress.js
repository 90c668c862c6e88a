// Desktop layer: the estimated time bar of a maximum-compression run. The engine reports
// nothing until its final drawing, so the bar follows the run's time limit and stops short
// of its end (94 %) until the drawing arrives. Feeds `__bhSetResultProgress`, `bar`,
// `resultInfo` and the status line.
var bhNativeTimeProgressTimer = null;

const BH_TIME_PROGRESS_TICK_MS = 250;
const BH_TIME_PROGRESS_PULSES = ['●··', '·●·', '··●'];

function stopNativeTimeProgress() {
  if (bhNativeTimeProgressTimer !== null) clearInterval(bhNativeTimeProgressTimer);
  bhNativeTimeProgressTimer = null;
}

function bhTimeProgressOwner() {
  const solver = document.getElementById('solverMode')?.value || 'tivver';
  const container = document.getElementById('sheetMode')?.value || 'sheets';
  return `${solver}:${container}`;
}

// The result line through the result area, which keeps it per mode; written straight into
// `resultInfo` on a page without it.
function bhTimeProgressLine(info, text, owner) {
  if (typeof window.__bhSetResultLine === 'function') window.__bhSetResultLine(text, owner);
  else window.bhWritePageText(info, text);
}

function bhTimeProgressTick(run) {
  const elapsedMs = Math.max(0, performance.now() - run.start);
  const nominal = Math.min(1, elapsedMs / run.totalMs);
  const percent = Math.min(94, 6 + 88 * nominal);
  const elapsed = (elapsedMs / 1000).toFixed(1);
  const limit = run.limitText;
  const finishing = elapsedMs >= run.totalMs;

  const bar = document.getElementById('bar');
  if (bar) bar.style.width = `${percent.toFixed(1)}%`;
  try {
    if (finishing) window.__bhSetResultProgress?.(percent, 'завершення обчислення', true, run.owner);
    else window.__bhSetResultProgress?.(percent, `орієнтовний час · ${elapsed} / ${limit} s`, false, run.owner);
  } catch (error) {
    console.warn('[Brennholt] result progress skipped', error);
  }

  const pulse = BH_TIME_PROGRESS_PULSES[Math.floor(elapsedMs / 500) % BH_TIME_PROGRESS_PULSES.length];
  const info = document.getElementById('resultInfo');
  if (!finishing) {
    const remaining = ((run.totalMs - elapsedMs) / 1000).toFixed(1);
    const tail = `${run.runs} run(s) × ${run.workers} workers`;
    safeStatus({
      uk: `${pulse} NATIVE TIVVER ПРАЦЮЄ · ${elapsed} / ${limit}s · ще ~${remaining}s · ${tail}`,
      en: `${pulse} NATIVE TIVVER RUNNING · ${elapsed} / ${limit}s · ~${remaining}s left · ${tail}`,
    });
    const whole = Math.min(99, Math.floor(nominal * 100));
    bhTimeProgressLine(info, `RUNNING · ${whole}% · ${elapsed}/${limit}s · ${run.runs}×${run.workers}`, run.owner);
    return;
  }
  const overrun = (elapsedMs - run.totalMs) / 1000;
  const overrunText = overrun > 0.5 ? ` · +${overrun.toFixed(1)}s` : '';
  safeStatus({
    uk: `${pulse} NATIVE TIVVER · основний час ${limit}s завершився · чекаю фінальний SVG${overrunText}`,
    en: `${pulse} NATIVE TIVVER · main time ${limit}s over · waiting for the final SVG${overrunText}`,
  });
  bhTimeProgressLine(info, `FINALIZING · ${elapsed}s · waiting final SVG`, run.owner);
}

// `startedAt` is a time of the page's monotonic clock (`performance.now()`), in milliseconds.
function startNativeTimeProgress(timeLimitSeconds, runs, workers, startedAt) {
  stopNativeTimeProgress();
  const limit = Number(timeLimitSeconds);
  // The bar runs for at least a second; the texts name the limit the run was given.
  const totalMs = Number.isFinite(limit) ? Math.max(1000, limit * 1000) : 1000;
  const run = {
    totalMs,
    limitText: String(Number.isFinite(limit) ? limit : totalMs / 1000),
    start: Number.isFinite(startedAt) ? startedAt : performance.now(),
    runs,
    workers,
    owner: bhTimeProgressOwner(),
  };
  bhTimeProgressTick(run);
  bhNativeTimeProgressTimer = setInterval(() => bhTimeProgressTick(run), BH_TIME_PROGRESS_TICK_MS);
}
