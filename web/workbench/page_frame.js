// Workbench core: page-wide signals and the small show/hide rules of the setting cards.
// Wraps nothing; the other scripts read `__brennholtSourceReady` and listen to the window
// events `brennholt:source-ready` and `brennholt:solver-idle`.
(function installPageFrame() {
  'use strict';

  if (window.__brennholtSourceReady === undefined) window.__brennholtSourceReady = false;

  const byId = (id) => document.getElementById(id);

  // The fixed-axis angle only means something for the fixed orientation.
  function syncFixedAxis() {
    const orientation = byId('partOrientation');
    const wrap = byId('fixedAxisWrap');
    if (orientation && wrap) wrap.hidden = orientation.value !== 'fixed';
  }

  // The 3-D print block and its mass tiles show only for the 3-D print material.
  function syncPrint3d() {
    const material = byId('areaMaterial');
    if (!material) return;
    const print3d = material.value === 'print3d';
    const block = byId('print3dControls');
    if (block) block.hidden = !print3d;
    for (const tile of document.querySelectorAll('.print3d-stat')) tile.hidden = !print3d;
  }

  function install() {
    byId('partOrientation')?.addEventListener('change', syncFixedAxis);
    byId('areaMaterial')?.addEventListener('change', syncPrint3d);
    syncFixedAxis();
    syncPrint3d();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', install, { once: true });
  else install();
})();
