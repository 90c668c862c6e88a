// "Зберегти STL" of the 3-D print page on a sign of 13 letters with counters (closed bowls and
// loops), 500 mm high, for a 220 × 220 bed, done as a user does it in the real program: the sign
// added as a source, "Згенерувати всі", "Експорт", the automatic cuts with joints confirmed, then,
// timed, "Зберегти STL" until the plates STL is saved through the scripted save dialog: the
// pieces engraved and turned, packed onto plates by the program's raster engine, the STL written.
// The progress bar's values are recorded on the way. Target: under 20 s on two cores. Run pinned,
// on a release build:
//   taskset -c 13,14 node bench/pages/neon_print_save_stl.mjs [velmora_desktop] [result.json]
// BENCH_RUNS (default 3) saves are timed; the median goes under `medianMs`.
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import { writeFileSync } from 'node:fs';

import { sign, signSvg } from '../../tests/e2e/neon_print_housing_fixtures.mjs';
import { root, runPageBenchmark } from './serve_program.mjs';

const binary = process.argv[2] || path.join(root, 'build/release/app/velmora_desktop');
const output = process.argv[3] || path.join(root, 'bench/pages/results/neon_print_save_stl.json');
const WORD = 'PRODBAHNOLTES';
const SCALE = 5;
const RUNS = Number(process.env.BENCH_RUNS || 3);
const TARGET_MS = 20000;
const dialog = mkdtempSync(path.join(tmpdir(), 'brennholt-bench-dialog-'));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

try {
  await runPageBenchmark(
    binary,
    output,
    async (page) => {
      await page.evaluate(() => window.BrennholtAPI.tabs.activate('printing'));
      const frame = await (await page.waitForSelector('#printingModeFrame[src]')).contentFrame();
      await frame.waitForFunction(() => window.NeonPrintLab?.ready === true, null, { timeout: 30000 });
      await page.evaluate((svg) => bhAddSvgSource('sign.svg', svg, false), signSvg(sign(WORD, { holes: false, scale: SCALE }).paths));
      await frame.waitForFunction(() => document.getElementById('inputName').textContent === 'sign.svg' && window.NeonPrintLab.housing.elements === 13, null, { timeout: 60000 });
      await frame.waitForTimeout(1000);
      let started = Date.now();
      await frame.click('#generateAll');
      await frame.waitForFunction(() => window.NeonPrintLab.housing.scope === 'all' && window.NeonPrintLab.housing.state === '✓ замкнений об’єм' && !window.NeonPrintLab.housing.building, null, { timeout: 300000 });
      const buildMs = Date.now() - started;
      const triangles = await frame.evaluate(() => window.NeonPrintLab.housing.triangles);
      started = Date.now();
      await frame.click('#openExport');
      await frame.waitForFunction(() => window.NeonPrintLab.printWorkspace.state.plan === 'draft' || /Не вдалося/.test(window.NeonPrintLab.printWorkspace.state.status), null, { timeout: 600000 });
      const cutMs = Date.now() - started;
      const prepared = await frame.evaluate(() => window.NeonPrintLab.printWorkspace.state);
      if (prepared.plan !== 'draft') throw new Error(prepared.status);
      await frame.click('#printConfirm');
      // The progress bar's values, as the page shows them.
      // (A page without the bar, such as an older build measured for comparison, records none.)
      await frame.evaluate(() => {
        window.__progress = [];
        const bar = document.getElementById('printPackingBar');
        const line = document.getElementById('printPackingLine');
        if (bar && line) new MutationObserver(() => window.__progress.push({ at: performance.now(), value: bar.value, max: bar.max, text: line.textContent })).observe(line, { childList: true, characterData: true, subtree: true });
      });
      const runs = [];
      for (let run = 0; run < RUNS; run++) {
        const target = path.join(dialog, `plates-${run}.stl`);
        writeFileSync(path.join(dialog, 'answer'), target);
        await frame.evaluate(() => (window.__progress = []));
        const clicked = await frame.evaluate(() => performance.now());
        await frame.click('#printSave');
        await frame.waitForFunction(() => /^Збережено:/.test(window.NeonPrintLab.printWorkspace.state.status) || /[Нн]е вдалося|Некорект|Скасовано|зупинено/.test(window.NeonPrintLab.printWorkspace.state.status), null, { timeout: 600000 });
        const { state, progress, now } = await frame.evaluate(() => ({ state: window.NeonPrintLab.printWorkspace.state, progress: window.__progress, now: performance.now() }));
        if (!/^Збережено:/.test(state.status)) throw new Error(state.status);
        runs.push({
          ms: now - clicked,
          pieces: state.packed.length,
          plates: state.plates.length,
          stlBytes: statSync(target).size,
          // The bar's values in the order shown, with the time since the click.
          progress: progress.map((p) => ({ ms: Math.round(p.at - clicked), value: p.value, max: p.max, text: p.text })),
        });
        console.error(`run ${run + 1}: ${Math.round(now - clicked)} ms, ${state.packed.length} pieces on ${state.plates.length} plates`);
      }
      return {
        when: new Date().toISOString(),
        load: loadavg()[0],
        targetMs: TARGET_MS,
        letters: WORD.length,
        heightMm: 100 * SCALE,
        bed: [220, 220],
        triangles,
        buildMs,
        cutMs,
        parts: prepared.parts.length,
        cuts: prepared.cuts.length,
        medianMs: median(runs.map((r) => r.ms)),
        runs,
      };
    },
    { env: { BRENNHOLT_TEST_SAVE_DIALOG: dialog } },
  );
} finally {
  rmSync(dialog, { recursive: true, force: true });
}
