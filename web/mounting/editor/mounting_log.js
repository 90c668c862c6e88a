// Diagnostics log of the mounting editor: `BrennholtMountingLog`. Keeps the newest 1500
// entries ("<ISO time> <event> <data as JSON, cut to 4000 characters>"), times the steps it
// is asked to (`start` returns the function that closes the step), and notes window errors,
// unhandled rejections, main-thread blocks of 100 ms or more and heartbeat delays of a second
// or more. The dialog ("Журнал роботи") shows, copies, saves and clears it.
(function installMountingLog(global) {
  'use strict';

  const VERSION = '1.4.28';
  const MAX_ENTRIES = 1500;
  const MAX_DATA = 4000;
  const REFRESH_MS = 250;
  const BLOCK_MS = 100;
  const HEARTBEAT_MS = 500;
  const DELAY_MS = 1000;
  const HEADER = `Brennholt mounting diagnostics · ${VERSION}`;

  const entries = [];
  let serial = 0;
  let refreshTimer = null;
  let lastRefresh = 0;

  function dataText(data) {
    let text;
    try {
      text = JSON.stringify(data);
    } catch {
      text = String(data);
    }
    return text === undefined ? '' : text.length > MAX_DATA ? text.slice(0, MAX_DATA) : text;
  }

  function write(event, data) {
    const text = data === undefined ? '' : dataText(data);
    entries.push(`${new Date().toISOString()} ${event}${text ? ` ${text}` : ''}`);
    if (entries.length > MAX_ENTRIES) entries.splice(0, entries.length - MAX_ENTRIES);
    scheduleRefresh();
  }

  // Writes "<event>.start" and answers the closing function ("<event>.<status>", "done" by
  // default) that adds the id and the elapsed milliseconds to its data.
  function start(event, data) {
    const id = ++serial;
    const begun = performance.now();
    write(`${event}.start`, { id, ...(data && typeof data === 'object' ? data : data === undefined ? {} : { data }) });
    let closed = false;
    return (status = 'done', more) => {
      if (closed) return;
      closed = true;
      write(`${event}.${status}`, { id, ms: Math.round(performance.now() - begun), ...(more && typeof more === 'object' ? more : {}) });
    };
  }

  const text = () => [HEADER, ...entries].join('\n');

  function dialog() {
    return global.document?.getElementById('mountingLogDialog') ?? null;
  }

  function refresh() {
    refreshTimer = null;
    lastRefresh = performance.now();
    const area = global.document?.getElementById('mountingLogText');
    if (area) area.value = text();
  }

  function scheduleRefresh() {
    const open = dialog();
    if (!open || !(open.open || open.hasAttribute('open')) || refreshTimer) return;
    refreshTimer = setTimeout(refresh, Math.max(0, REFRESH_MS - (performance.now() - lastRefresh)));
  }

  function fileName() {
    return `Brennholt_frame_log_${new Date().toISOString().replace(/[:.]/g, '-')}.txt`;
  }

  async function copy() {
    const value = text();
    try {
      await global.navigator.clipboard.writeText(value);
    } catch {
      const area = global.document.getElementById('mountingLogText');
      area.value = value;
      area.select();
      global.document.execCommand?.('copy');
    }
  }

  function clear() {
    entries.length = 0;
    write('log.cleared');
    refresh();
  }

  function install() {
    const document = global.document;
    const open = document.getElementById('mountingLogOpen');
    const box = dialog();
    if (!open || !box) return;
    open.addEventListener('click', () => {
      refresh();
      box.showModal ? box.showModal() : box.setAttribute('open', '');
    });
    document.getElementById('mountingLogCopy')?.addEventListener('click', copy);
    document.getElementById('mountingLogSave')?.addEventListener('click', () => global.BrennholtMountingFiles?.saveText(text(), fileName(), 'text/plain'));
    document.getElementById('mountingLogClear')?.addEventListener('click', clear);
    document.getElementById('mountingLogClose')?.addEventListener('click', () => (box.close ? box.close() : box.removeAttribute('open')));
  }

  function watch() {
    global.addEventListener?.('error', (event) => write('window.error', { message: event.message, source: event.filename, line: event.lineno }));
    global.addEventListener?.('unhandledrejection', (event) => write('window.unhandledrejection', { reason: String(event.reason?.message ?? event.reason) }));
    if (typeof global.PerformanceObserver === 'function') {
      try {
        new global.PerformanceObserver((list) => {
          for (const entry of list.getEntries()) if (entry.duration >= BLOCK_MS) write('ui.blocked', { ms: Math.round(entry.duration) });
        }).observe({ type: 'longtask', buffered: false });
      } catch {
        // Long tasks are not observable in this browser.
      }
    }
    let expected = performance.now() + HEARTBEAT_MS;
    setInterval(() => {
      const now = performance.now();
      const late = now - expected;
      if (late >= DELAY_MS) write('ui.delayed', { ms: Math.round(late) });
      expected = now + HEARTBEAT_MS;
    }, HEARTBEAT_MS);
  }

  write('session', { version: VERSION, userAgent: global.navigator?.userAgent ?? '' });
  watch();
  if (global.document) {
    if (global.document.readyState === 'loading') global.document.addEventListener('DOMContentLoaded', install, { once: true });
    else install();
  }

  global.BrennholtMountingLog = Object.freeze({ write, start, text, clear, fileName, entries: () => entries.slice() });
})(typeof window !== 'undefined' ? window : globalThis);
