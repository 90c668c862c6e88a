// Desktop layer: the run gate, a capture-phase click listener on the run trigger
// `runPrimarySolver`. While any engine works it turns the click into a stop request; otherwise
// it checks the container and loads the enabled sources before it lets one click of its own
// through to the trigger's other handlers (geometry guard, unplaced-parts reset, `runRouted`).
var bhPrimaryRunPending;
if (bhPrimaryRunPending === undefined) bhPrimaryRunPending = false;

const BH_RUN_PENDING_MS = 260;
const BH_NO_SOURCES = { uk: 'Немає увімкнених джерел.', en: 'No enabled sources.' };

function bhCallPageFunction(name, ...args) {
  const fn = window[name];
  if (typeof fn !== 'function') return undefined;
  try {
    return fn(...args);
  } catch (error) {
    console.warn(`[Brennholt] ${name} failed`, error);
    return undefined;
  }
}

function bhGateEngineBusy() {
  if (typeof window.bhAnySolverBusy === 'function') {
    try {
      return Boolean(window.bhAnySolverBusy());
    } catch (error) {
      console.warn('[Brennholt] bhAnySolverBusy failed', error);
    }
  }
  return bhPrimaryRunPending === true;
}

// Without the source loader the gate still refuses an empty source list, with the loader's text.
function bhGateLoadEnabledSources() {
  if (typeof window.bhEnsureAllForNesting === 'function') return window.bhEnsureAllForNesting();
  const sources = Array.isArray(bhSourceState?.sources) ? bhSourceState.sources : [];
  if (sources.some((source) => source?.enabled === true)) return true;
  safeStatus(BH_NO_SOURCES, 'warn');
  return false;
}

function bhInstallRunGate() {
  const trigger = document.getElementById('runPrimarySolver');
  if (!trigger || trigger.dataset.bhSourceGate === '1') return;
  trigger.dataset.bhSourceGate = '1';
  let reentry = false;

  const settle = () => {
    bhPrimaryRunPending = false;
    bhCallPageFunction('bhSyncPrimaryRunButton');
  };

  const letThrough = () => {
    bhPrimaryRunPending = true;
    bhCallPageFunction('bhSyncPrimaryRunButton');
    reentry = true;
    try {
      // Not `click()`: a click issued while the user's click is still being dispatched would be
      // dropped by the browser.
      trigger.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, view: window }));
    } finally {
      setTimeout(() => {
        reentry = false;
      }, 0);
    }
    setTimeout(settle, BH_RUN_PENDING_MS);
  };

  trigger.addEventListener(
    'click',
    (event) => {
      if (reentry) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      const solver = document.getElementById('solverMode')?.value || 'tivver';
      if (bhGateEngineBusy() || trigger.dataset.bhStopMode === '1') {
        bhCallPageFunction(solver === 'fullnest' ? 'bhImmediateStopFastEstimate' : 'bhRequestStop');
        return;
      }
      const container = document.getElementById('sheetMode')?.value || 'sheets';
      if (container === 'irregular' && typeof window.__irRequireContainerForRun === 'function' && !window.__irRequireContainerForRun()) {
        settle();
        return;
      }
      bhCallPageFunction('bhResetStopFlagsForNewRun');
      let loaded;
      try {
        loaded = bhGateLoadEnabledSources();
      } catch (error) {
        console.warn('[Brennholt] loading the sources failed', error);
        loaded = false;
      }
      if (loaded && typeof loaded.then === 'function') {
        loaded.then(
          (ok) => (ok ? letThrough() : settle()),
          (error) => {
            console.warn('[Brennholt] loading the sources failed', error);
            settle();
          },
        );
        return;
      }
      if (loaded) letThrough();
      else settle();
    },
    true,
  );
}
