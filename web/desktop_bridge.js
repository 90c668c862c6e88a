// The desktop bridge: runs the desktop layer's start steps once, in their fixed order, while
// the script loads (before the core's DOMContentLoaded handlers). Steps whose scripts are not
// part of this build are skipped; a failing step is reported on the console and the rest go on.
(function startDesktopBridge() {
  'use strict';
  if (window.__bhDesktopBridgeStarted) return;
  window.__bhDesktopBridgeStarted = true;

  const BUILD_ANNOUNCEMENT_DELAY_MS = 250;
  const COREL_POLL_MS = 700;

  function run(name, ...args) {
    const fn = window[name];
    if (typeof fn !== 'function') return undefined;
    try {
      return fn(...args);
    } catch (error) {
      console.warn(`[Brennholt] start step ${name} failed`, error);
      return undefined;
    }
  }

  const START_STEPS = [
    'bhInstallCorelObjectIsolation',
    'bhInstallSourcePartBuilder',
    'bh0316InstallProductionStats',
    'bh0316InstallOverviewLayout',
    'bhInstallTransportAwareSourceHash',
    'bhInstallTransformAwareSourceVerifier',
    'bhInstallPhysicalOriginalExporter',
    'simplifyUi',
    'ensureNativeModeUi',
    'ensureCorelBridgeUi',
    'ensureNativeLiveListener',
    'ensureBrennholtHeaderTools',
    'bhEnsureWebsiteUi',
    'bhInstallCorelToolbarPanel',
    'ensureSourceManagerUi',
    'bhEnsureOperationOutputUi',
    'bhInstallGuidedHelp',
    'bhMovePrefillToBottom',
    'stabilizeTivverHeaderLayout',
    'bh0322ConfigureCurveTolerance',
    'installBrennholtAdapters',
    'bh0325InstallProductionUi',
    'bhInstallUiSettingsPersistence',
    'bhEnsureWebsiteUi',
    'bh0326InstallResultPreviewPolicy',
    'bh055InstallSafePreviewHooks',
    'bh059InstallUi',
    'bhInstallModuleFrames',
    'bhInstallCompositeHost',
    'bhInstallNeonHost',
    'bhInstallPrintingHost',
    'bhLoadLanguage',
    'bhRestoreSources',
  ];
  for (const name of START_STEPS) run(name);

  if (!window.__BRENNHOLT__?.core?.invoke) {
    run('setDesktopBanner', false, 'native command function __BRENNHOLT__.core.invoke is missing');
  } else {
    run('setDesktopBanner', true);
    if (typeof window.pollCorelBridge === 'function') {
      run('pollCorelBridge');
      setInterval(() => run('pollCorelBridge'), COREL_POLL_MS);
    }
  }
  run('bhShowFileProtocolBanner');
  run('bhScheduleFirstStartWelcome');

  // The release relabelling and the PRE-FILL caption follow every language change, one turn
  // later, after the other language listeners have repainted.
  run('bhReleaseUiCleanup');
  document.getElementById('uiLanguage')?.addEventListener('change', () => {
    setTimeout(() => {
      run('bhReleaseUiCleanup');
      run('bhMovePrefillToBottom');
    }, 0);
  });

  setTimeout(() => run('bhAnnounceBuild'), BUILD_ANNOUNCEMENT_DELAY_MS);
})();
