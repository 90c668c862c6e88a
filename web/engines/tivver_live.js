// Workbench page code, maximum compression: the live drawings of a running batch (measured on
// arrival, shown at a pace that leaves the page free for input), the live/final mode and its
// buttons, the simplified page, and the soft stop of a running batch.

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
