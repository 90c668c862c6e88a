// Workbench core: the page's diagnostics log behind the drawer's view `debugLog`. Publishes
// `__bhDebugLog`, `__bhDebugText`, `__bhDebugClear` and `__bhDebugFlush` on the window; every
// page script writes through them with an optional access and never fails because of them.
(function installDiagnosticsLog() {
  'use strict';
  if (window.__bhDebugLogInstalled) return;
  window.__bhDebugLogInstalled = true;

  const KEPT_LINES = 50_000;
  const SHOWN_LINES = 1_200;
  const REDRAW_MS = 100;
  // Dropping the oldest lines one by one would move the whole array on every entry; they are
  // dropped in batches once this many lie before the kept window.
  const COMPACT_AFTER = 8_192;
  // The view is a column of blocks of this many lines: a redraw rewrites only the blocks at
  // its two ends, so the browser lays out a few hundred lines, not all that are shown.
  const BLOCK_LINES = 100;

  let lines = [];
  let first = 0; // index in `lines` of the oldest kept line
  let base = 0; // number of every line ever written, of `lines[0]`
  let seeded = false;
  let redrawTimer = null;
  let stale = false; // the view lags the log while the drawer is closed
  let scrollOnOpen = false;
  let blocks = []; // shown blocks in order: { number, from, to, element } in line numbers
  let timeSecond = -1;
  let timeText = '';
  let timeFormat = null;

  const view = () => document.getElementById('debugLog');

  // The local time, on a 24-hour clock in the Ukrainian style, formatted once a second.
  function clockText() {
    const now = Date.now();
    const second = Math.floor(now / 1000);
    if (second !== timeSecond) {
      timeSecond = second;
      try {
        timeFormat ??= new Intl.DateTimeFormat('uk-UA', { hour: '2-digit', minute: '2-digit', second: '2-digit', hour12: false });
        timeText = timeFormat.format(new Date(now));
      } catch {
        timeText = new Date(now).toTimeString().slice(0, 8);
      }
    }
    return timeText;
  }

  function valueText(value) {
    if (typeof value === 'string') return value;
    if (value instanceof Error) return String(value.stack || value.message || value);
    try {
      const json = JSON.stringify(value, (_, v) => (typeof v === 'bigint' ? v.toString() : v));
      return json === undefined ? String(value) : json;
    } catch {
      try {
        return String(value);
      } catch {
        return '[unprintable]';
      }
    }
  }

  // The drawer's starting text becomes the log's first lines, so the log reads as one story.
  function seed() {
    if (seeded) return;
    seeded = true;
    const text = view()?.textContent ?? '';
    if (text !== '') for (const line of text.split(/\r?\n/)) lines.push(line);
  }

  function trim() {
    const excess = lines.length - first - KEPT_LINES;
    if (excess > 0) first += excess;
    if (first >= COMPACT_AFTER) {
      lines = lines.slice(first);
      base += first;
      first = 0;
    }
  }

  // Reading the geometry of a closed drawer's content makes the browser lay it out anyway, so a
  // closed drawer's view is only brought up to date (and scrolled) when it opens.
  function drawerOpen() {
    const drawer = document.getElementById('debugDrawer');
    return !drawer || drawer.open === true;
  }

  // Lines [from, to) in line numbers; every block but the last ends with a line feed, so the
  // view's text is the shown lines joined by line feeds.
  function blockText(from, to, last) {
    const text = lines.slice(from - base, to - base).join('\n');
    return last ? text : `${text}\n`;
  }

  function renderBlocks(element) {
    const end = base + lines.length;
    const start = Math.max(base + first, end - SHOWN_LINES);
    if (blocks.some((block) => block.element.parentNode !== element) || (blocks.length === 0 && element.firstChild)) {
      element.replaceChildren();
      blocks = [];
    }
    const wanted = [];
    if (end > start) {
      const lastNumber = Math.floor((end - 1) / BLOCK_LINES);
      for (let number = Math.floor(start / BLOCK_LINES); number <= lastNumber; number++) {
        wanted.push({ number, from: Math.max(start, number * BLOCK_LINES), to: Math.min(end, (number + 1) * BLOCK_LINES), last: number === lastNumber });
      }
    }
    const byNumber = new Map(blocks.map((block) => [block.number, block]));
    const next = [];
    for (const want of wanted) {
      let block = byNumber.get(want.number);
      byNumber.delete(want.number);
      if (!block) {
        block = { number: want.number, from: -1, to: -1, last: false, element: document.createElement('div') };
        element.append(block.element);
      }
      if (block.from !== want.from || block.to !== want.to || block.last !== want.last) {
        block.element.textContent = blockText(want.from, want.to, want.last);
        Object.assign(block, { from: want.from, to: want.to, last: want.last });
      }
      next.push(block);
    }
    for (const gone of byNumber.values()) gone.element.remove();
    blocks = next;
  }

  function render(scrollToEnd) {
    const element = view();
    if (!element) return;
    const open = drawerOpen();
    const atEnd = scrollToEnd || !open || element.scrollTop + element.clientHeight >= element.scrollHeight - 4;
    renderBlocks(element);
    stale = false;
    if (!atEnd) return;
    if (open) element.scrollTop = element.scrollHeight;
    else scrollOnOpen = true;
  }

  function redraw() {
    redrawTimer = null;
    if (drawerOpen()) render(false);
    else stale = true;
  }

  function scheduleRedraw() {
    if (redrawTimer === null) redrawTimer = setTimeout(redraw, REDRAW_MS);
  }

  document.getElementById('debugDrawer')?.addEventListener('toggle', () => {
    if (!drawerOpen()) return;
    if (stale) render(true);
    else if (scrollOnOpen) {
      const element = view();
      if (element) element.scrollTop = element.scrollHeight;
    }
    scrollOnOpen = false;
  });

  function debugLog(kind, ...values) {
    try {
      seed();
      const label = kind === undefined || kind === null || String(kind) === '' ? 'INFO' : String(kind).toUpperCase();
      const entry = `[${clockText()}] ${label}  ${values.map(valueText).join(' ')}`;
      if (entry.includes('\n')) for (const line of entry.split(/\r?\n/)) lines.push(line);
      else lines.push(entry);
      trim();
      scheduleRedraw();
    } catch {
      // The log never breaks the page that writes to it.
    }
  }

  function debugText() {
    seed();
    return lines.slice(first).join('\n');
  }

  function debugClear() {
    seeded = true;
    base += lines.length;
    lines = [];
    first = 0;
    stale = false;
    blocks = [];
    const element = view();
    if (element) element.textContent = '';
  }

  function debugFlush() {
    if (redrawTimer !== null) clearTimeout(redrawTimer);
    redrawTimer = null;
    seed();
    render(true);
  }

  Object.assign(window, {
    __bhDebugLog: debugLog,
    __bhDebugText: debugText,
    __bhDebugClear: debugClear,
    __bhDebugFlush: debugFlush,
  });
})();
