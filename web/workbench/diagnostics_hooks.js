// Workbench core: feeds console warnings and errors, uncaught errors, unhandled promise
// rejections and the source-ready signal into the diagnostics log. Wraps `console.warn` and
// `console.error` once; the console still prints everything it printed before.
(function installDiagnosticsHooks() {
  'use strict';
  if (window.__bhDiagnosticsHooksInstalled) return;
  window.__bhDiagnosticsHooksInstalled = true;

  const CORE_VERSION_LINE = 'Brennholt v0.15.64';

  function log(kind, ...values) {
    try {
      window.__bhDebugLog?.(kind, ...values);
    } catch {
      // A value that cannot be logged is dropped; the page goes on.
    }
  }

  function wrapConsole(method) {
    const original = console[method];
    if (typeof original !== 'function' || original.__bhDiagnosticsHook) return;
    const hooked = function (...args) {
      const printed = original.apply(this, args);
      log(method, ...args);
      return printed;
    };
    hooked.__bhDiagnosticsHook = true;
    console[method] = hooked;
  }

  wrapConsole('warn');
  wrapConsole('error');

  window.addEventListener('error', (event) => {
    try {
      const values = [String(event.message ?? event.error ?? 'error')];
      if (event.filename) values.push(`${event.filename}:${Number(event.lineno) || 0}`);
      log('window error', ...values);
    } catch {
      // Nothing to add.
    }
  });
  window.addEventListener('unhandledrejection', (event) => log('promise', event.reason));
  window.addEventListener('brennholt:source-ready', (event) => log('source ready', event.detail));

  function announceInit() {
    log('init', CORE_VERSION_LINE, location.href);
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', announceInit, { once: true });
  else announceInit();
})();
