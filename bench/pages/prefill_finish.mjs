// Measures PRE-FILL and the Finish post-pass through the real program: a drawing of 500 parts
// (25 copies of the browser test's lettering: six large capitals with counters, eight dots and
// six small rings each) at 0.5 mm per pixel with quarter turns. PRE-FILL locks the small parts
// into the counters, which leaves the LEFT pass about 150 roots.
//   1. PRE-FILL through the page (REBUILD PRE-FILL): the native engine run and the replay on the
//      page's records and groups; the figure is the time of `__velmoraPreClusterFill`.
//   2. The automatic LEFT pass after a 15 s maximum-compression run (1 run × 2 workers): the
//      skeleton's obstacles, six RARO DODI jobs and the policy's choice over the roots of the
//      strip; the figure is the time of `bh059Run`. Target: under 3 s. The pass is timed whether
//      it is applied or not: the status says which, with the skeleton and movable counts.
// The program, Chromium and the script are pinned to two cores; the 1-minute load average is
// recorded with the figures.
//   node bench/pages/prefill_finish.mjs [velmora_desktop] [result.json or ""] [cores, e.g. 2,3]
// Build first: cmake --preset release && cmake --build --preset release

import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';

import { launchChromium, root, startProgram } from './serve_program.mjs';

const binary = process.argv[2] ?? path.join(root, 'build/release/app/velmora_desktop');
const cores = process.argv[4] ?? '0,1';
const output = process.argv[3] || path.join(root, 'bench/pages/results/prefill_finish.json');
const COPIES = 25;
const TARGET_LEFT_MS = 3000;
const SETTINGS = { sheetW: 6000, sheetH: 1200, margin: 10, gap: 4, postRes: '0.5', rotationSearch: '90', uiTivverTime: 15, uiTivverRuns: 1, bh0325WorkersSelect: 2 };

function drawing() {
  const fixture = readFileSync(path.join(root, 'tests/e2e/fixtures/prefill_finish/counters.svg'), 'utf8');
  const paths = [...fixture.matchAll(/<path [^>]*\/>/g)].map((match) => match[0].replace(/ id="[^"]*"/, ''));
  const blocks = Array.from({ length: COPIES }, (_, i) => `<g transform="translate(${(i % 4) * 1100} ${Math.floor(i / 4) * 250})">${paths.join('')}</g>`);
  const height = Math.ceil(COPIES / 4) * 250;
  return `<svg xmlns="http://www.w3.org/2000/svg" width="4400mm" height="${height}mm" viewBox="0 0 4400 ${height}"><g fill="#292827">${blocks.join('')}</g></svg>`;
}

// Times every call of the two page functions (page clock).
function instrument() {
  window.__benchSpans = [];
  for (const name of ['__velmoraPreClusterFill', 'bh059Run']) {
    const original = window[name];
    const timed = async function (...args) {
      const t0 = performance.now();
      try {
        return await original.apply(this, args);
      } finally {
        window.__benchSpans.push({ name, ms: performance.now() - t0, args: name === 'bh059Run' ? args[0] : args[0]?.length });
      }
    };
    if (original.lastStats !== undefined || name === '__velmoraPreClusterFill') {
      Object.defineProperty(timed, 'lastStats', { get: () => original.lastStats, set: (value) => (original.lastStats = value) });
    }
    window[name] = timed;
  }
}

async function main() {
  const userFolder = mkdtempSync(path.join(tmpdir(), 'brennholt-bench-'));
  mkdirSync(path.join(userFolder, 'Brennholt'));
  writeFileSync(path.join(userFolder, 'Brennholt', 'source_session.json'), JSON.stringify({ version: 1, viewMode: 'all', selectedId: null, sources: [] }));
  const program = startProgram(binary, userFolder);
  const browser = await launchChromium();
  let result;
  try {
    const page = await browser.newPage({ viewport: { width: 1500, height: 950 } });
    await page.goto(await program.url);
    await page.waitForFunction(() => window.__bhSourceSessionRestored === true);
    await page.setInputFiles('#bhSourceFiles', { name: 'counters500.svg', mimeType: 'image/svg+xml', buffer: Buffer.from(drawing()) });
    await page.waitForFunction((count) => window.__brennholtSourceReady === true && window.sourceArchive?.physicalParts?.length === count, COPIES * 20, { timeout: 180000 });
    await page.evaluate((settings) => {
      for (const [id, value] of Object.entries(settings)) {
        const field = document.getElementById(id);
        field.value = String(value);
        field.dispatchEvent(new Event('change', { bubbles: true }));
      }
      const nest = document.getElementById('allowPartNesting');
      nest.checked = true;
      nest.dispatchEvent(new Event('change', { bubbles: true }));
      // REBUILD PRE-FILL lives in the PRE-FILL panel, closed by default.
      document.getElementById('prefillDetails').open = true;
    }, { ...SETTINGS, solverMode: 'tivver', partOrientation: 'free' });
    await page.evaluate(instrument);

    const prefillStarted = Date.now();
    await page.click('#prefillBtn');
    await page.waitForFunction(() => window.__benchSpans.some((span) => span.name === '__velmoraPreClusterFill'), null, { timeout: 600000, polling: 50 });
    await page.waitForFunction(() => window.running === false, null, { timeout: 600000 });
    const prefillWallMs = Date.now() - prefillStarted;

    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.tivverRunning === true, null, { timeout: 120000 });
    await page.waitForFunction(() => window.tivverRunning === false && !window.bhAnySolverBusy(), null, { timeout: 600000 });
    const figures = await page.evaluate(() => ({
      spans: window.__benchSpans,
      parts: window.preclusterContext?.parts.length ?? 0,
      roots: window.preclusterContext?.parts.filter((part) => !part.parent).length ?? 0,
      locked: window.preclusterContext?.parts.filter((part) => part.parent).length ?? 0,
      finish: document.getElementById('bh059FinishStatus')?.textContent ?? '',
      analysis: window.__brennholtFinish?.state.analysis ?? null,
    }));
    const prefill = figures.spans.find((span) => span.name === '__velmoraPreClusterFill');
    const left = figures.spans.find((span) => span.name === 'bh059Run' && span.args === 'left');
    result = {
      benchmark: `PRE-FILL and Finish LEFT · ${COPIES * 20} parts · 0.5 mm/px · quarter turns`,
      cores,
      parts: figures.parts,
      roots: figures.roots,
      locked: figures.locked,
      prefillMs: Math.round(prefill?.ms ?? NaN),
      prefillWallMs,
      leftMs: Math.round(left?.ms ?? NaN),
      targetLeftMs: TARGET_LEFT_MS,
      withinTarget: (left?.ms ?? Infinity) < TARGET_LEFT_MS,
      finishStatus: figures.finish,
      // The skeleton the pass kept and the roots it repacked.
      finishAnalysis: figures.analysis,
      loadAverage1m: loadavg()[0],
    };
  } finally {
    await browser.close();
    program.child.kill('SIGTERM');
    rmSync(userFolder, { recursive: true, force: true });
  }
  mkdirSync(path.dirname(output), { recursive: true });
  writeFileSync(output, `${JSON.stringify(result, null, 2)}\n`);
  console.log(`PRE-FILL ${result.prefillMs} ms (${result.locked} locked of ${result.parts}) · LEFT over ${result.roots} roots ${result.leftMs} ms (target < ${TARGET_LEFT_MS} ms) → ${output}`);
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
