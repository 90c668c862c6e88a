// Measures two page costs in Chromium against the real program:
//  - the core dictionary's body-wide observer while a 10,000-element drawing is inserted
//    10 times a second (target: under 5 ms of observer work per insertion);
//  - the diagnostics log at 10,000 lines a second, and the redraw of its view at 50,000 lines.
//   node bench/pages/observer_and_log.mjs [path/to/velmora_desktop] [result.json]
// Build first: cmake --preset release && cmake --build --preset release

import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { launchChromium, root, startProgram } from './serve_program.mjs';


const binary = process.argv[2] ?? path.join(root, 'build/release/app/velmora_desktop');
const output = process.argv[3] ?? path.join(root, 'bench/pages/results/observer_and_log.json');

const INSERTIONS = 50;
const INSERT_EVERY_MS = 100;
const DRAWING_ELEMENTS = 10_000;
const LOG_SECONDS = 5;
const LOG_LINES_PER_SECOND = 10_000;
const LOG_CHUNKS_PER_SECOND = 100;

const userFolder = mkdtempSync(path.join(tmpdir(), 'brennholt-bench-'));
const { child, url } = startProgram(binary, userFolder);
const launchUrl = await url;

const browser = await launchChromium();

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
  return {
    count: sorted.length,
    meanMs: sorted.reduce((a, b) => a + b, 0) / sorted.length,
    p50Ms: at(0.5),
    p95Ms: at(0.95),
    maxMs: sorted.at(-1),
  };
}

// Runs in the page: inserts the drawing into a host of the body at the given rate. The
// observer's callback is the microtask queued by the insertion, so the time from the end of the
// insertion to the next microtask is the observer's own work.
// With `emptyObserver`, an observer that does nothing stands in for the page's, which gives the
// noise floor of the measurement (garbage collection, timer jitter).
function insertDrawings({ insertions, everyMs, elements, emptyObserver = false }) {
  if (emptyObserver) new MutationObserver(() => {}).observe(document.body, { childList: true, subtree: true });
  const parts = ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 3000 1500">'];
  for (let i = 0; i < elements; i++) {
    if (i % 50 === 0) parts.push(`\n  <text x="${i % 3000}" y="20">лист ${i / 50}</text>`);
    else if (i % 10 === 0) parts.push(`\n  <g transform="translate(${i % 3000} ${i % 1500})">\n    <rect width="9" height="7"/>\n  </g>`);
    else parts.push(`\n  <path d="M${i % 3000} ${i % 1500} l10 0 l0 10 z" data-velmora-solid="1"/>`);
  }
  parts.push('\n</svg>');
  const drawing = parts.join('');
  const host = document.createElement('div');
  host.id = 'benchHost';
  document.body.append(host);
  return new Promise((resolve) => {
    const observer = [];
    const total = [];
    let done = 0;
    const timer = setInterval(async () => {
      const start = performance.now();
      host.innerHTML = drawing;
      const inserted = performance.now();
      await Promise.resolve();
      const observed = performance.now();
      observer.push(observed - inserted);
      total.push(observed - start);
      if (++done === insertions) {
        clearInterval(timer);
        host.remove();
        resolve({ observer, total, nodes: host.querySelectorAll('*').length });
      }
    }, everyMs);
  });
}

// Runs in the page: writes the log at the given rate, then times a flush of the full view.
function writeLog({ seconds, perSecond, chunksPerSecond, drawerOpen }) {
  window.__bhDebugClear();
  document.getElementById('debugDrawer').open = drawerOpen;
  const perChunk = perSecond / chunksPerSecond;
  const chunks = seconds * chunksPerSecond;
  return new Promise((resolve) => {
    const chunkTimes = [];
    let written = 0;
    let line = 0;
    const timer = setInterval(() => {
      const start = performance.now();
      for (let i = 0; i < perChunk; i++) window.__bhDebugLog('bench', 'fresh plan', line++, { usedW: 1834.5, placed: 48 });
      chunkTimes.push(performance.now() - start);
      if (++written === chunks) {
        clearInterval(timer);
        const flushStart = performance.now();
        window.__bhDebugFlush();
        const flushMs = performance.now() - flushStart;
        const keptLines = window.__bhDebugText().split('\n').length;
        const shownLines = document.getElementById('debugLog').textContent.split('\n').length;
        resolve({ chunkTimes, flushMs, keptLines, shownLines, lines: line });
      }
    }, 1000 / chunksPerSecond);
  });
}

try {
  const context = await browser.newContext({ viewport: { width: 1500, height: 950 } });
  const page = await context.newPage();
  await page.goto(launchUrl);
  await page.waitForFunction(() => window.bhUiSettingsRestoring === false && typeof window.__bhDebugLog === 'function');
  await page.waitForTimeout(500);

  const insertion = await page.evaluate(insertDrawings, { insertions: INSERTIONS, everyMs: INSERT_EVERY_MS, elements: DRAWING_ELEMENTS });
  const blank = await context.newPage();
  await blank.setContent('<!doctype html><body></body>');
  const baseline = await blank.evaluate(insertDrawings, {
    insertions: INSERTIONS,
    everyMs: INSERT_EVERY_MS,
    elements: DRAWING_ELEMENTS,
    emptyObserver: true,
  });

  // The main thread's whole task time (log calls, throttled redraws, layout) from the browser.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const taskSeconds = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const logRun = async (drawerOpen) => {
    const before = await taskSeconds();
    const run = await page.evaluate(writeLog, {
      seconds: LOG_SECONDS,
      perSecond: LOG_LINES_PER_SECOND,
      chunksPerSecond: LOG_CHUNKS_PER_SECOND,
      drawerOpen,
    });
    run.mainThreadMsPerSecond = ((await taskSeconds()) - before) * 1000 / LOG_SECONDS;
    return run;
  };
  const closedLog = await logRun(false);
  const log = await logRun(true);
  const logMsPerSecond = log.chunkTimes.reduce((a, b) => a + b, 0) / LOG_SECONDS;

  const result = {
    observer: {
      drawingElements: DRAWING_ELEMENTS,
      insertionsPerSecond: 1000 / INSERT_EVERY_MS,
      observerWork: summary(insertion.observer),
      insertionWithObserver: summary(insertion.total),
      insertionWithoutPageScripts: summary(baseline.total),
      emptyObserverWindow: summary(baseline.observer),
      targetMs: 5,
    },
    log: {
      linesPerSecond: LOG_LINES_PER_SECOND,
      seconds: LOG_SECONDS,
      logMsPerSecond,
      microsecondsPerLine: (logMsPerSecond * 1000) / LOG_LINES_PER_SECOND,
      chunkOf100Lines: summary(log.chunkTimes),
      mainThreadMsPerSecondDrawerClosed: closedLog.mainThreadMsPerSecond,
      mainThreadMsPerSecondDrawerOpen: log.mainThreadMsPerSecond,
      flushAtFullLogMs: log.flushMs,
      keptLines: log.keptLines,
      shownLines: log.shownLines,
    },
  };
  const ms = (value) => value.toFixed(3);
  const o = result.observer;
  console.log(
    `observer work per insertion    mean ${ms(o.observerWork.meanMs)} ms  p50 ${ms(o.observerWork.p50Ms)} ms  ` +
      `p95 ${ms(o.observerWork.p95Ms)} ms  max ${ms(o.observerWork.maxMs)} ms  (target < 5 ms)`,
  );
  console.log(
    `same window, empty observer    mean ${ms(o.emptyObserverWindow.meanMs)} ms  p50 ${ms(o.emptyObserverWindow.p50Ms)} ms  ` +
      `p95 ${ms(o.emptyObserverWindow.p95Ms)} ms  max ${ms(o.emptyObserverWindow.maxMs)} ms  (noise floor, blank page)`,
  );
  console.log(
    `insertion incl. parse          mean ${ms(o.insertionWithObserver.meanMs)} ms  ` +
      `(same insertion in a blank page: ${ms(o.insertionWithoutPageScripts.meanMs)} ms)`,
  );
  const l = result.log;
  console.log(
    `log at 10,000 lines/s          ${ms(l.logMsPerSecond)} ms of work per second  ${l.microsecondsPerLine.toFixed(2)} µs/line  ` +
      `chunk of 100 p95 ${ms(l.chunkOf100Lines.p95Ms)} ms`,
  );
  console.log(
    `main thread while logging      drawer closed ${ms(l.mainThreadMsPerSecondDrawerClosed)} ms/s  ` +
      `drawer open ${ms(l.mainThreadMsPerSecondDrawerOpen)} ms/s (log calls, redraws every 100 ms, layout)`,
  );
  console.log(`log view flush at ${l.keptLines} kept lines (${l.shownLines} shown)  ${ms(l.flushAtFullLogMs)} ms`);
  mkdirSync(path.dirname(output), { recursive: true });
  writeFileSync(output, `${JSON.stringify(result, null, 2)}\n`);
  console.log(`written ${path.relative(process.cwd(), output)}`);
} finally {
  await browser.close();
  child.kill('SIGTERM');
  rmSync(userFolder, { recursive: true, force: true });
}
