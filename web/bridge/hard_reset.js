// Desktop layer: the hard reset behind Ctrl+R and F5, used until the engine runner supplies its
// own `bhHardReset`: stop the time bar, reset the native side, then reload. A reload alone
// would leave engines running with no page to answer to.
const BH_HARD_RESET_TEXT = {
  uk: 'ПОВНЕ СКИДАННЯ · зупиняю модулі й перезавантажую інтерфейс…',
  en: 'HARD RESET · stopping engines and reloading UI…',
};
// The native reset answers at once; a page that never hears back still reloads.
const BH_HARD_RESET_WAIT_MS = 3000;

if (typeof window.bhHardReset !== 'function') {
  window.bhHardReset = async function bhHardReset() {
    safeStatus(BH_HARD_RESET_TEXT, 'warn');
    try {
      stopNativeTimeProgress();
    } catch (error) {
      console.warn('[Brennholt] time progress stop failed', error);
    }
    try {
      const reset = window.__BRENNHOLT__.core.invoke('hard_reset_native', {});
      const timeout = new Promise((resolve) => setTimeout(resolve, BH_HARD_RESET_WAIT_MS));
      await Promise.race([reset, timeout]);
    } catch (error) {
      console.warn('[Brennholt] hard_reset_native failed', error);
    }
    location.reload();
  };
}
