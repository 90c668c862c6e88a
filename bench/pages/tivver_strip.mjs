// Measures the page side of maximum compression through the real program: a drawing of 300
// letters (the 30 of the browser test's fixture, each at ten sizes) is loaded as a source with
// nest-inside off, and RUN prepares the vector input (300 vector proxies), builds the engine
// instance (preflight and normalisation of every proxy) and starts the engine. The figures are
// the wall time from the click on RUN to the first `run_native_tivver` request, and to the first
// live drawing shown. The program, Chromium and the script are pinned to two cores. Target: the
// first request under 3 s (median of the runs). Each run is stopped at once after the first
// live drawing. The 1-minute load average is recorded with the figures.
//   node bench/pages/tivver_strip.mjs [velmora_desktop] [result.json or ""] [cores, e.g. 2,3]
// Build first: cmake --preset release && cmake --build --preset release

import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';

import { launchChromium, root, startProgram } from './serve_program.mjs';

const binary = process.argv[2] ?? path.join(root, 'build/release/app/velmora_desktop');
const cores = process.argv[4] ?? '0,1';
const output = process.argv[3] || path.join(root, 'bench/pages/results/tivver_strip.json');

const SIZES = [0.55, 0.62, 0.7, 0.78, 0.86, 0.94, 1.02, 1.1, 1.18, 1.26];
const SHEET = { sheetW: 2050, sheetH: 1525, margin: 15, gap: 4, uiTivverTime: 15, uiTivverRuns: 1, bh0325WorkersSelect: 2 };
const RUNS = 3;
const TARGET_MS = 3000;

function drawing() {
  const fixture = readFileSync(path.join(root, 'tests/e2e/fixtures/fast_estimate/letters30.svg'), 'utf8');
  const letters = [...fixture.matchAll(/<path id="letter\d+" (d="[^"]+")\/>/g)].map((match) => `<path ${match[1]}/>`);
  const blocks = SIZES.map((scale, i) => `<g transform="translate(${(i % 3) * 1000} ${Math.floor(i / 3) * 400}) scale(${scale})">${letters.join('')}</g>`);
  return `<svg xmlns="http://www.w3.org/2000/svg" width="3000mm" height="1600mm" viewBox="0 0 3000 1600"><g fill="#292827">${blocks.join('')}</g></svg>`;
}

// Marks the first engine request and the first live drawing of a run (page clock). The command
// bridge is frozen, so the request is seen through the status the runner writes just before it.
function instrument() {
  new MutationObserver(() => {
    // Observer callbacks come in batches: the statuses written in the same turn count too.
    if (/DESKTOP NATIVE: запускаю sidecar|NATIVE TIVVER LIVE|NATIVE TIVVER ПРАЦЮЄ/.test(document.getElementById('status').textContent)) window.__benchFirstRun ??= performance.now();
  }).observe(document.getElementById('status'), { childList: true, characterData: true, subtree: true });
  new MutationObserver(() => {
    if (/^LIVE BEST/.test(document.getElementById('resultInfo').textContent)) window.__benchFirstLive ??= performance.now();
  }).observe(document.getElementById('resultInfo'), { childList: true, characterData: true, subtree: true });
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
      const nest = document.getElementById('allowPartNesting');
      nest.checked = false;
      nest.dispatchEvent(new Event('change', { bubbles: true }));
    }, { ...SHEET, solverMode: 'tivver', partOrientation: 'free', rotationSearch: '90' });
    await page.evaluate(instrument);
    for (let run = 0; run < RUNS; run++) {
      await page.waitForTimeout(500);
      // A fresh preparation each time: the vector input is cached by the source and tolerance.
      await page.evaluate(() => {
        window.preclusterContext = null;
        window.preclusterCacheKey = '';
        window.__benchFirstRun = undefined;
        window.__benchFirstLive = undefined;
        window.__benchStart = performance.now();
      });
      await page.click('#bhPrimaryDesktopButton');
      await page.waitForFunction(() => window.__benchFirstRun !== undefined, null, { timeout: 90000, polling: 10 }).catch(async (error) => {
        console.log(await page.textContent('#status'));
        throw error;
      });
      await page.waitForFunction(() => window.__benchFirstLive !== undefined || window.tivverRunning === false, null, { timeout: 120000, polling: 10 });
      const result = await page.evaluate(() => ({
        firstRunMs: Math.round(window.__benchFirstRun - window.__benchStart),
        firstLiveMs: window.__benchFirstLive === undefined ? null : Math.round(window.__benchFirstLive - window.__benchStart),
        items: window.preclusterContext?.tivverInstance?.items?.length ?? 0,
      }));
      // Two presses at once (a double click): the immediate stop.
      await page.dblclick('#bhPrimaryDesktopButton');
      await page.waitForFunction(() => window.tivverRunning === false && !window.bhAnySolverBusy(), null, { timeout: 60000 });
      figures.push(result);
      console.log(`run ${run + 1}: first engine request ${result.firstRunMs} ms · first live drawing ${result.firstLiveMs} ms · ${result.items} items`);
    }
  } finally {
    await browser.close();
    program.child.kill('SIGTERM');
    rmSync(userFolder, { recursive: true, force: true });
  }
  const median = (values) => [...values].filter((value) => value !== null).sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? null;
  const medianMs = median(figures.map((figure) => figure.firstRunMs));
  const result = {
    benchmark: 'maximum compression · 300 letters · vector input · RUN → first run_native_tivver request',
    cores,
    targetMs: TARGET_MS,
    medianMs,
    medianFirstLiveMs: median(figures.map((figure) => figure.firstLiveMs)),
    withinTarget: medianMs < TARGET_MS,
    runs: figures,
    loadAverage1m: loadavg()[0],
  };
  mkdirSync(path.dirname(output), { recursive: true });
  writeFileSync(output, `${JSON.stringify(result, null, 2)}\n`);
  console.log(`median ${medianMs} ms to the first engine request · ${result.medianFirstLiveMs} ms to the first live drawing (target < ${TARGET_MS} ms) → ${output}`);
}

if (process.env.BRENNHOLT_BENCH_CORES === cores) {
  await main();
} else {
  const pinned = spawn('taskset', ['-c', cores, process.execPath, ...process.argv.slice(1)], {
    stdio: 'inherit',
    env: { ...process.env, BRENNHOLT_BENCH_CORES: cores },
  });
  pinned.on('exit', (code) => process.exit(code ?? 1));
}
