// Workbench page code: the classic RARO DODI jobs of the irregular-container mode (owner "ir")
// and of the hidden laboratory panel (owner "lab"). Each job searches until its time limit and
// reports its layouts as "native-fullnest-event" events: partial plans of worker 0's first
// layout and every new best plan. Every plan is checked in depth before the caller sees it.
// Uses the item checks, seeds and shared item lists of fast_estimate_jobs.js.

var __fncJobCounter = 0;
const BH_CLASSIC_STOP_RESEND_MS = 100;

// The events of every classic job arrive on one event; each job hears only its own id.
const bhClassicListeners = new Map(); // job id → handler
let bhClassicStream = null;

function bhEnsureClassicStream() {
  const events = window.__BRENNHOLT__?.event;
  if (!events?.listen) return Promise.resolve();
  bhClassicStream ??= Promise.resolve(
    events.listen('native-fullnest-event', ({ payload }) => bhClassicListeners.get(payload?.jobId)?.(payload.event)),
  ).then(() => events.ready?.());
  return bhClassicStream;
}

// The handles of the running jobs of each owner: {jobId, owner, stop, terminate, postMessage}.
function bhClassicOwnerList(owner) {
  if (owner === 'ir') return (window.irWorkersActive ??= []);
  return (window.labWorkersActive ??= []);
}

// Checks an event's plan: partial plans may be incomplete, a best plan must be complete.
function bhCheckClassicEvent(event, payload) {
  if (!event || (event.type !== 'partial' && event.type !== 'best')) throw new Error('Invalid native RARO DODI event');
  if (event.type === 'best' && event.plan === null) return event;
  __fsCheckPlan(event.plan, payload.items, payload.GW ?? 0, payload.GH, { partial: event.type === 'partial' });
  return event;
}

// One classic job. Answers its final record {type "done", best, counters} or null after a stop,
// a refusal or a failure.
async function __nativeClassicWorker(payload, onMessage, owner = 'lab') {
  const invoke = window.__BRENNHOLT__?.core?.invoke;
  if (typeof invoke !== 'function') {
    window.safeStatus?.('Native RARO DODI is unavailable.', 'warn');
    return null;
  }
  const jobId = `fnc-${Date.now()}-${++__fncJobCounter}`;
  const { workerIndex } = payload;
  const handles = bhClassicOwnerList(owner);
  const family = owner === 'ir' ? bhJobFamily('irregular') : null;
  let stopped = false;
  let resend = null;
  const sendStop = () => invoke('native_fullnest_stop', { jobId }).catch(() => undefined);
  const stop = () => {
    if (stopped) return;
    stopped = true;
    sendStop();
    resend = setInterval(sendStop, BH_CLASSIC_STOP_RESEND_MS);
  };
  const handle = { jobId, owner, stop, terminate: stop, postMessage: (message) => message?.type === 'stop' && stop() };
  handles.push(handle);
  family?.add(stop);
  try {
    await bhEnsureClassicStream();
    if (stopped) return null;
    bhClassicListeners.set(jobId, (event) => {
      if (stopped) return;
      try {
        onMessage?.(bhCheckClassicEvent(event, payload));
      } catch (error) {
        window.__bhDebugLog?.('warn', `RARO DODI classic worker ${workerIndex} · ${String(error?.message ?? error)}`);
      }
    });
    const request = {
      raster: {
        items: bhSharedItems(payload.items),
        GH: payload.GH,
        GW: payload.GW ?? 0,
        resMm: payload.resMm,
        gapPx: payload.gapPx,
        workerIndex,
        seed: __fsWorkerSeed(workerIndex),
        blockedRuns: payload.blockedRuns ?? [],
      },
      timeLimit: payload.timeLimit,
    };
    const answer = await invoke('native_fullnest_classic', { jobId, request });
    if (stopped) return null;
    if (answer?.type !== 'done' || answer.workerIndex !== workerIndex) throw new Error('Invalid native RARO DODI answer');
    if (answer.best !== null) __fsCheckPlan(answer.best, payload.items, payload.GW ?? 0, payload.GH);
    onMessage?.(answer);
    return answer;
  } catch (error) {
    if (!stopped) window.__bhDebugLog?.('bad', `RARO DODI classic worker ${workerIndex} failed · ${String(error?.message ?? error)}`);
    return null;
  } finally {
    bhClassicListeners.delete(jobId);
    if (resend !== null) clearInterval(resend);
    const at = handles.indexOf(handle);
    if (at >= 0) handles.splice(at, 1);
    family?.delete(stop);
  }
}
window.__nativeClassicWorker = __nativeClassicWorker;
