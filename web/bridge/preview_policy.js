// Desktop layer: the result geometry preview policy. The settings select
// `bh0326ResultPreviewSelect` chooses between the placed source geometry (the default) and the
// irregular-nesting engine's proxy drawing; the core's diagnostic result tabs never show.
// Wraps the core's tab builder `__tivverBuildTabs` once.

const BH0326_WRAP_MARK = '__bh0326Wrapped';
const BH0326_WRAPPED_ORIGINAL = '__bh0326Original';

function bh0326ApplyResultPreviewPolicy() {
  const proxy = document.getElementById('bh0326ResultPreviewSelect')?.value === 'proxy';
  try {
    const show = proxy ? window.__tivverShowRaw : window.__tivverShowOriginal;
    if (typeof show === 'function') show();
  } catch {
    // Without an engine result there is nothing new to show.
  }
  const tabs = document.getElementById('tabs');
  if (tabs) {
    tabs.replaceChildren();
    tabs.hidden = true;
    tabs.style.display = 'none';
  }
}

function bh0326WrapTabBuilder() {
  const build = window.__tivverBuildTabs;
  if (typeof build !== 'function' || build[BH0326_WRAP_MARK]) return;
  const wrapper = function (...args) {
    const result = build.apply(this, args);
    try {
      bh0326ApplyResultPreviewPolicy();
    } catch {
      // The core keeps the state its tab builder set.
    }
    return result;
  };
  wrapper[BH0326_WRAP_MARK] = true;
  wrapper[BH0326_WRAPPED_ORIGINAL] = build;
  window.__tivverBuildTabs = wrapper;
}

function bh0326InstallResultPreviewPolicy() {
  if (window.__bh0326PreviewPolicyInstalled) return;
  window.__bh0326PreviewPolicyInstalled = true;
  try {
    bh0326WrapTabBuilder();
  } catch (error) {
    console.warn('[Brennholt] preview policy tab hook skipped', error);
  }
  const select = document.getElementById('bh0326ResultPreviewSelect');
  if (select) {
    select.value = 'brennholt';
    select.addEventListener('change', bh0326ApplyResultPreviewPolicy);
  }
  bh0326ApplyResultPreviewPolicy();
}
