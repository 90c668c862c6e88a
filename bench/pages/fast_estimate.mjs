// Measures the fast estimate through the real program: a drawing of 300 letters (the 30 of
// the browser test's fixture, each at ten sizes) is loaded as a source, and RUN lays it out on
// one 2050 × 1525 mm sheet at 0.5 mm per pixel with the real raster engine. The figure is the
// wall time from the click on RUN to the last plan (the run's end), with the time of part
// preparation beside it. The program, Chromium and the script are pinned to two cores.
// Target: under 5 s (median of the runs). The 1-minute load average is recorded with the
// figures: on a shared machine the cores are shared too. Each run also records where its time
// went (milliseconds after RUN): part preparation, copy plans, drawing, the mask and variant
// calls, the item building and the fresh jobs (first sent, last answered).
//   node bench/pages/fast_estimate.mjs [velmora_desktop] [result.json or ""] [cores, e.g. 2,3] [rotation 45|90]
// Build first: cmake --preset release && cmake --build --preset release

import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';

import { launchChromium, root, startProgram } from './serve_program.mjs';


const binary = process.argv[2] ?? path.join(root, 'build/release/app/velmora_desktop');
const cores = process.argv[4] ?? '0,1';
// The rotation search of the run: "45" is the page's default (eight angles), "90" quarter turns.
const rotationSearch = process.argv[5] ?? '45';
const output = process.argv[3] || path.join(root, `bench/pages/results/fast_estimate_${rotationSearch}.json`);

const SIZES = [0.55, 0.62, 0.7, 0.78, 0.86, 0.94, 1.02, 1.1, 1.18, 1.26];
const SHEET = { sheetW: 2050, sheetH: 1525, margin: 15, gap: 4, postRes: '0.5' };
const RUNS = 3;
const TARGET_MS = 5000;

// The fixture's 30 letters (a 706 × 260 mm drawing), ten times at ten sizes, side by side.
function drawing() {
  const fixture = readFileSync(path.join(root, 'tests/e2e/fixtures/fast_estimate/letters30.svg'), 'utf8');
  const letters = [...fixture.matchAll(/<path id="letter\d+" (d="[^"]+")\/>/g)].map((match) => `<path ${match[1]}/>`);
  const blocks = SIZES.map((scale, i) => {
    const x = (i % 3) * 1000;
    const y = Math.floor(i / 3) * 400;
    return `<g transform="translate(${x} ${y}) scale(${scale})">${letters.join('')}</g>`;
  });
  return `<svg xmlns="http://www.w3.org/2000/svg" width="3000mm" height="1600mm" viewBox="0 0 3000 1600"><g fill="#292827">${blocks.join('')}</g></svg>`;
}

// Page functions whose spans each run records; the raster calls are told apart by command.
const TIMED = ['__velmoraPrepareIndependentParts', '__velmoraCopyPlans', '__velmoraRenderRasterPixels', '__labBuildFullNestItems', '__fsSpawnWorker', '__velmoraRunRasterJob'];

// Wraps the page functions above (bare calls inside the page scripts resolve through the
// window, so the wrappers see every call) and `__fsRun`, whose start is the run's zero.
function instrument(names) {
  window.__benchSpans = [];
  const wrap = (name, label) => {
    const original = window[name];
    window[name] = async function (...args) {
      const t0 = performance.now();
      if (name === '__fsSpawnWorker') window.__benchItems ??= args[0].items;
      try {
        return await original.apply(this, args);
      } finally {
        window.__benchSpans.push({ name: label(args), t0, t1: performance.now() });
      }
    };
  };
  for (const name of names) wrap(name, (args) => (name === '__velmoraRunRasterJob' ? args[0].command : name));
  wrap('__fsRun', () => 'run');
}

// Per span name: calls, first start, last end and the summed time, after the run's start.
function breakdown(spans) {
  const run = spans.find((span) => span.name === 'run');
  const zero = run?.t0 ?? 0;
  const out = {};
  for (const span of spans) {
    const entry = (out[span.name] ??= { calls: 0, firstMs: Infinity, lastMs: 0, sumMs: 0 });
    entry.calls++;
    entry.firstMs = Math.min(entry.firstMs, Math.round(span.t0 - zero));
    entry.lastMs = Math.max(entry.lastMs, Math.round(span.t1 - zero));
    entry.sumMs += span.t1 - span.t0;
  }
  for (const entry of Object.values(out)) entry.sumMs = Math.round(entry.sumMs);
  return out;
}

function printBreakdown(spans) {
  for (const [name, e] of Object.entries(spans)) {
    console.log(`  ${name.padEnd(34)} ${String(e.calls).padStart(4)} × · ${String(e.firstMs).padStart(6)} → ${String(e.lastMs).padStart(6)} ms · sum ${e.sumMs} ms`);
  }
}

async function main() {
  const userFolder = mkdtempSync(path.join(tmpdir(), 'brennholt-bench-'));
  mkdirSync(path.join(userFolder, 'Brennholt'));
  writeFileSync(path.join(userFolder, 'Brennholt', 'source_session.json'), JSON.stringify({ version: 1, viewMode: 'all', selectedId: null, sources: [] }));
  const program = startProgram(binary, userFolder);
  const browser = await launchChromium();
  const figures = [];
  try {
    const page = await browser.newPage({ viewport: { width: 1500, height: 950 } });
    await page.goto(await program.url);
    await page.waitForFunction(() => window.__bhSourceSessionRestored === true);
    await page.setInputFiles('#bhSourceFiles', { name: 'letters300.svg', mimeType: 'image/svg+xml', buffer: Buffer.from(drawing()) });
    await page.waitForFunction(() => window.__brennholtSourceReady === true && window.sourceArchive?.physicalParts?.length === 300, null, { timeout: 120000 });
    await page.evaluate((sheet) => {
      for (const [id, value] of Object.entries(sheet)) {
        const field = document.getElementById(id);
        field.value = String(value);
        field.dispatchEvent(new Event('change', { bubbles: true }));
      }
    }, { ...SHEET, solverMode: 'fullnest', partOrientation: 'free', rotationSearch });
    await page.evaluate(instrument, TIMED);
    for (let run = 0; run < RUNS; run++) {
      await page.waitForTimeout(500);
      await page.evaluate(() => {
        window.__benchSpans = [];
        window.__benchItems = undefined;
      });
      const started = Date.now();
      await page.click('#bhPrimaryDesktopButton');
      await page.waitForFunction(() => window.fsRunning === true);
      await page.waitForFunction(() => window.fsRunning === false, null, { timeout: 300000, polling: 10 });
      const wallMs = Date.now() - started;
      const result = await page.evaluate(async () => ({
        meta: document.getElementById('fsMeta').textContent,
        sheets: window.__brennholtFullNestSheets?.length ?? 0,
        placed: (window.__brennholtFullNestSheets ?? []).reduce((sum, sheet) => sum + sheet.count, 0),
        spans: window.__benchSpans,
        // The first sheet's engine items: equal digests mean the engine gets the same work, so a
        // seed gives the same plan.
        itemsDigest: await crypto.subtle.digest('SHA-256', new TextEncoder().encode(JSON.stringify(window.__benchItems ?? null))).then((digest) =>
          [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, '0')).join(''),
        ),
      }));
      const prep = /prep ([\d.]+) s/.exec(result.meta);
      const spans = breakdown(result.spans);
      figures.push({ wallMs, prepMs: prep ? Number(prep[1]) * 1000 : null, sheets: result.sheets, placed: result.placed, itemsDigest: result.itemsDigest, spans });
      console.log(`run ${run + 1}: ${wallMs} ms · prep ${prep?.[1]} s · ${result.placed} parts on ${result.sheets} sheet(s) · items ${result.itemsDigest.slice(0, 16)}`);
      printBreakdown(spans);
    }
  } finally {
    await browser.close();
    program.child.kill('SIGTERM');
    rmSync(userFolder, { recursive: true, force: true });
  }
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const medianMs = median(figures.map((figure) => figure.wallMs));
  const result = {
    benchmark: 'fast estimate · 300 letters · one 2050 × 1525 mm sheet · 0.5 mm/px',
    rotationSearch,
    cores,
    targetMs: TARGET_MS,
    medianMs,
    medianPrepMs: median(figures.map((figure) => figure.prepMs)),
    withinTarget: medianMs < TARGET_MS,
    runs: figures,
    loadAverage1m: loadavg()[0],
  };
  mkdirSync(path.dirname(output), { recursive: true });
  writeFileSync(output, `${JSON.stringify(result, null, 2)}\n`);
  console.log(`median ${medianMs} ms · prep ${result.medianPrepMs} ms (target < ${TARGET_MS} ms) → ${output}`);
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
