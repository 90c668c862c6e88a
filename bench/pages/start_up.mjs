// Measures how soon the workbench is there after the program starts: the wall time from
// starting `velmora_desktop` to the page's first paint (and first contentful paint), and to
// "ready": the source session restored, the sample drawings of a fresh install loaded as the
// input and the run button enabled. The browser is already running, as a user's browser is; it
// opens the link the program prints.
//
// Each run starts the program anew on the same per-user folder (so the same page address) and
// the browser keeps one profile between runs, as a browser or the window's web view keeps its
// cache between starts: run 1 is the first start (empty cache, fresh install), the others are
// later starts. The program, Chromium and the script are pinned to two cores. Target: the
// median first paint of the later starts under 1 s. The 1-minute load average is recorded with
// the figures: on a shared machine the cores are shared too.
//   node bench/pages/start_up.mjs [velmora_desktop] [result.json or ""] [cores, e.g. 2,3] [runs]
// Build first: cmake --preset release && cmake --build --preset release --target velmora_desktop
// results/start_up_before.json holds the figures of the program before its pages were kept by
// the browser (every file sent whole on every start), measured the same way.

import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';

import { chromiumArgs, chromium, root, startProgram } from './serve_program.mjs';

const binary = process.argv[2] || path.join(root, 'build/release/app/velmora_desktop');
const output = process.argv[3] || path.join(root, 'bench/pages/results/start_up.json');
const cores = process.argv[4] || '0,1';
const RUNS = Number(process.argv[5]) || 6;
const TARGET_FIRST_PAINT_MS = 1000;

// In the page: the paint entries and the moment the workbench is ready, as epoch milliseconds.
function pageTimes() {
  return new Promise((resolve) => {
    const ready = () =>
      window.__bhSourceSessionRestored === true &&
      window.__brennholtSourceReady === true &&
      document.getElementById('runPrimarySolver')?.disabled === false;
    const finish = () => {
      const epoch = (ms) => performance.timeOrigin + ms;
      const paint = Object.fromEntries(performance.getEntriesByType('paint').map((entry) => [entry.name, epoch(entry.startTime)]));
      const navigation = performance.getEntriesByType('navigation')[0];
      resolve({
        readyAt: epoch(performance.now()),
        firstPaintAt: paint['first-paint'] ?? null,
        firstContentfulPaintAt: paint['first-contentful-paint'] ?? null,
        domContentLoadedAt: navigation ? epoch(navigation.domContentLoadedEventEnd) : null,
        navigationStartAt: performance.timeOrigin,
      });
    };
    const poll = () => (ready() ? finish() : requestAnimationFrame(poll));
    poll();
  });
}

async function oneStart(context, userFolder, run) {
  // Every response the page took, and how: from the network, answered 304 (not modified), or
  // from the browser's cache without asking.
  const requests = { total: 0, notModified: 0, fromCache: 0 };
  const page = context.pages()[0] ?? (await context.newPage());
  const network = await context.newCDPSession(page);
  await network.send('Network.enable');
  network.on('Network.responseReceived', ({ response }) => {
    requests.total++;
    if (response.status === 304) requests.notModified++;
    if (response.fromDiskCache || response.fromPrefetchCache) requests.fromCache++;
  });
  network.on('Network.requestServedFromCache', () => requests.fromCache++);
  const startedAt = performance.timeOrigin + performance.now();
  const program = startProgram(binary, userFolder);
  try {
    const url = await program.url;
    const printedAt = performance.timeOrigin + performance.now();
    await page.goto(url, { waitUntil: 'commit' });
    const times = await page.evaluate(pageTimes);
    const since = (at) => (at === null ? null : Math.round(at - startedAt));
    const figure = {
      run,
      addressPrintedMs: since(printedAt),
      firstPaintMs: since(times.firstPaintAt),
      firstContentfulPaintMs: since(times.firstContentfulPaintAt),
      domContentLoadedMs: since(times.domContentLoadedAt),
      readyMs: since(times.readyAt),
      requests,
    };
    console.log(
      `run ${run}: address ${figure.addressPrintedMs} ms · first paint ${figure.firstPaintMs} ms · FCP ${figure.firstContentfulPaintMs} ms · ` +
        `DOMContentLoaded ${figure.domContentLoadedMs} ms · ready ${figure.readyMs} ms · ${requests.total} responses, ${requests.notModified} × 304, ${requests.fromCache} from cache`,
    );
    return figure;
  } finally {
    await page.goto('about:blank');
    await network.detach();
    program.child.kill('SIGTERM');
    await new Promise((resolve) => program.child.once('exit', resolve));
  }
}

async function main() {
  const userFolder = mkdtempSync(path.join(tmpdir(), 'brennholt-bench-'));
  const profile = mkdtempSync(path.join(tmpdir(), 'brennholt-bench-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.BRENNHOLT_CHROMIUM ?? '/usr/bin/chromium',
    args: chromiumArgs(),
    viewport: { width: 1500, height: 950 },
  });
  const figures = [];
  try {
    for (let run = 1; run <= RUNS; run++) figures.push(await oneStart(context, userFolder, run));
  } finally {
    await context.close();
    rmSync(userFolder, { recursive: true, force: true });
    rmSync(profile, { recursive: true, force: true });
  }
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const later = figures.slice(1);
  const result = {
    benchmark: 'start-up · program start to first paint and to ready · fresh install, then later starts with the browser cache kept',
    binary: binary.startsWith(root) ? path.relative(root, binary) : binary,
    cores,
    targetFirstPaintMs: TARGET_FIRST_PAINT_MS,
    firstStart: figures[0],
    laterStartsMedian: {
      firstPaintMs: median(later.map((f) => f.firstPaintMs)),
      firstContentfulPaintMs: median(later.map((f) => f.firstContentfulPaintMs)),
      readyMs: median(later.map((f) => f.readyMs)),
    },
    runs: figures,
    loadAverage1m: loadavg()[0],
  };
  result.withinTarget = result.laterStartsMedian.firstPaintMs < TARGET_FIRST_PAINT_MS;
  mkdirSync(path.dirname(output), { recursive: true });
  writeFileSync(output, `${JSON.stringify(result, null, 2)}\n`);
  const m = result.laterStartsMedian;
  console.log(`later starts (median): first paint ${m.firstPaintMs} ms · FCP ${m.firstContentfulPaintMs} ms · ready ${m.readyMs} ms (target first paint < ${TARGET_FIRST_PAINT_MS} ms) → ${output}`);
}

// The program, Chromium and this script all run on the given cores: the bench re-starts
// itself under taskset, and its children inherit the affinity.
if (process.env.BRENNHOLT_BENCH_CORES === cores) {
  await main();
} else {
  const pinned = spawn('taskset', ['-c', cores, process.execPath, ...process.argv.slice(1)], {
    stdio: 'inherit',
    env: { ...process.env, BRENNHOLT_BENCH_CORES: cores },
  });
  pinned.on('exit', (code) => process.exit(code ?? 1));
}
