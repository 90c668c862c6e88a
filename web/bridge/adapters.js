// Desktop layer: `installBrennholtAdapters`, the bridge's installation of the CorelDRAW
// adapters, the run gate, the engine runner's installers, the state heartbeat, the hard-reset
// keys and the observers of the export button and the result view. Every step is guarded on
// its own: a missing function or element is skipped and the rest goes on.
var bhHeartbeatTimer = null;

const BH_HEARTBEAT_MS = 120;
const BH_ENGINE_INSTALLERS = [
  'bhInstallPrimaryStopStyle',
  'bhInstallDesktopPrimaryButton',
  'bhInstallFastEstimatePrepStopGuard',
  'bhInstallFastEstimateClusterBridge',
  'bh036InstallFixedAxisPrefillRelativeAngles',
  'bh037InstallFastFullNestV2',
  'bh038CleanFastEstimateUi',
  'bhInstallFreshRunResetGate',
  'bhInstallTopologyAwareProductionSolvers',
];

function bhAdapterStep(label, action) {
  try {
    action();
  } catch (error) {
    console.warn(`[Brennholt] ${label} skipped`, error);
  }
}

function bhNextTurn(action) {
  setTimeout(() => bhAdapterStep('deferred step', action), 0);
}

function bhResolvedPreview() {
  return bhCallPageFunction('bhResolveProductionPreview') ?? null;
}

// A selection from CorelDRAW becomes a new source instead of replacing the drawing; the
// legacy single-drawing restrictions no longer apply.
function bhInstallCorelAdapters() {
  window.acceptCorelRequest = function acceptCorelRequest(request) {
    if (window.running || window.tivverRunning) return false;
    if (typeof window.bhAddCorelSource !== 'function') return false;
    const added = window.bhAddCorelSource(request);
    return added && typeof added.then === 'function' ? added.then(() => true) : true;
  };
  window.applyCorelSourceRestrictions = function applyCorelSourceRestrictions() {};
  window.applyCurrentResultToCorel = function applyCurrentResultToCorel() {
    return bhCallPageFunction('bhSendResultToCorel', 'active');
  };
  window.updateCorelApplyButton = function updateCorelApplyButton(reason) {
    return bhCallPageFunction('bhUpdateCorelOutputButtons', reason);
  };
  bhCallPageFunction('bhInstallCorelOutputUi');
  bhCallPageFunction('bhStartCorelTransferPoll');
}

// The heartbeat remembers the result drawing it last scheduled a report for, so an unchanged
// result is not rescheduled every beat while every new one is.
let bhHeartbeatReportedDrawing = null;

function bhHeartbeatBeat() {
  bhAdapterStep('run button sync', () => bhCallPageFunction('bhSyncPrimaryRunButton'));
  bhAdapterStep('Corel buttons', () => bhCallPageFunction('bhUpdateCorelOutputButtons', 'heartbeat'));
  bhAdapterStep('finish pass sync', () => bhCallPageFunction('bh059SyncUi'));
  bhAdapterStep('nesting report', () => {
    if (bhGateEngineBusy()) {
      bhHeartbeatReportedDrawing = null;
      return;
    }
    const preview = bhResolvedPreview();
    if (!preview?.preview) {
      bhHeartbeatReportedDrawing = null;
      return;
    }
    if (preview.preview === bhHeartbeatReportedDrawing) return;
    bhHeartbeatReportedDrawing = preview.preview;
    bhCallPageFunction('bhScheduleNestingReport', preview);
  });
  bhAdapterStep('export guard', () => {
    const exportButton = document.getElementById('export');
    if (exportButton && !exportButton.disabled && bhGeometryProductionBlocked()) exportButton.disabled = true;
  });
}

function bhStartHeartbeat() {
  if (bhHeartbeatTimer !== null) clearInterval(bhHeartbeatTimer);
  bhHeartbeatTimer = setInterval(bhHeartbeatBeat, BH_HEARTBEAT_MS);
}

// Ctrl+R and F5 must reset the native side first: a plain reload leaves engines running.
function bhInstallHardResetKeys() {
  document.addEventListener(
    'keydown',
    (event) => {
      const reload = event.key === 'F5' || (event.ctrlKey && (event.key === 'r' || event.key === 'R'));
      if (!reload) return;
      event.preventDefault();
      event.stopPropagation();
      bhCallPageFunction('bhHardReset');
    },
    true,
  );
}

function bhInstallExportObserver() {
  const exportButton = document.getElementById('export');
  if (!exportButton) return;
  new MutationObserver(() => {
    bhCallPageFunction('bhUpdateCorelOutputButtons', 'export');
    if (!exportButton.disabled && bhResolvedPreview()) bhNextTurn(() => bhCallPageFunction('bhMarkNestResult'));
  }).observe(exportButton, { attributes: true, attributeFilter: ['disabled'] });
}

function bhInstallResultViewObserver() {
  const viewer = document.getElementById('resultViewer');
  if (!viewer) return;
  new MutationObserver(() => {
    if (!bhResolvedPreview()) return;
    bhNextTurn(() => {
      bhCallPageFunction('bhMarkNestResult');
      bhCallPageFunction('bhUpdateCorelOutputButtons', 'result-view');
    });
  }).observe(viewer, { childList: true, subtree: true });
}

function bhOnSolverIdle() {
  bhNextTurn(() => {
    const preview = bhResolvedPreview();
    if (preview) bhCallPageFunction('bhLatchCorelProductionResult', preview, 'solver-idle');
    bhCallPageFunction('bhScheduleNestingReport', preview || undefined);
    bhCallPageFunction('bhUpdateCorelOutputButtons', 'solver-idle');
  });
}

function installBrennholtAdapters() {
  if (window.__bhAdaptersInstalled) return;
  window.__bhAdaptersInstalled = true;

  bhAdapterStep('Corel adapters', bhInstallCorelAdapters);
  bhAdapterStep('run gate', bhInstallRunGate);
  bhAdapterStep('legacy stop', () => {
    const stop = document.getElementById('stop');
    if (stop && stop.dataset.bhStopBound !== '1') {
      stop.dataset.bhStopBound = '1';
      stop.addEventListener('click', () => bhCallPageFunction('bhRequestStop'));
    }
  });
  for (const name of BH_ENGINE_INSTALLERS) bhAdapterStep(name, () => bhCallPageFunction(name));
  bhAdapterStep('run button sync', () => bhCallPageFunction('bhSyncPrimaryRunButton'));
  bhAdapterStep('heartbeat', bhStartHeartbeat);
  bhAdapterStep('run button resync', () => {
    const resync = () => bhNextTurn(() => bhCallPageFunction('bhSyncPrimaryRunButton'));
    document.getElementById('uiLanguage')?.addEventListener('change', resync);
    window.addEventListener('brennholt:solver-idle', resync);
  });
  bhAdapterStep('hard reset keys', bhInstallHardResetKeys);
  bhAdapterStep('export observer', bhInstallExportObserver);
  bhAdapterStep('export order', () => {
    bhCallPageFunction('bh0348CleanExportOrderUi');
    bhNextTurn(() => bhCallPageFunction('bh0348CleanExportOrderUi'));
  });
  bhAdapterStep('result view observer', bhInstallResultViewObserver);
  bhAdapterStep('solver idle', () => window.addEventListener('brennholt:solver-idle', bhOnSolverIdle));
}
