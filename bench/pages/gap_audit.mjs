// Measures the final gap audit of maximum compression through the real program: the outlines of
// a strip result are read from the rebuilt drawing (curves flattened to 2 µm) and sent to the
// native gap audit in one call. Layout: italic serif lettering with apostrophes, quotes and dots
// (the browser test's Inkscape drawing as SVG and its R14 DXF together, 68 parts) in 1, 5 and 10
// copies (68, 340 and 680 parts) on a sheet 3000 × 2500 mm, gap 4 mm, nest-inside off, laid out
// by one engine run of 3 s; then the audit of that layout is repeated and timed:
//   - the page's share (`pageMs`: rebuilding the drawing and reading the outlines), the native
//     call (`commandMs`: the request's JSON, its travel, the native measure and the answer), and
//     the whole audit (`auditMs`), medians of `repeats` audits;
//   - the same drawing measured all in the page, as the Finish post-pass does (`pageAuditMs`);
//   - the request's size (outlines, points, bytes of JSON) and the audit's answer.
//   node bench/pages/gap_audit.mjs [velmora_desktop] [result.json or ""] [repeats]
// Build first: cmake --preset release && cmake --build --preset release

import path from 'node:path';

import { root, runPageBenchmark } from './serve_program.mjs';

const binary = process.argv[2] ?? path.join(root, 'build/release/app/velmora_desktop');
const output = process.argv[3] || path.join(root, 'bench/pages/results/gap_audit.json');
const repeats = Math.max(1, Number(process.argv[4]) || 5);
const LETTERING = ['odo_serif_italic_paths.svg', 'odo_serif_italic_R14.dxf'].map((name) => path.join(root, 'tests/e2e/fixtures/italic_lettering', name));
const PARTS = 68;
const COPIES = [1, 5, 10];

async function field(page, id, value) {
  await page.evaluate(
    ([id, value]) => {
      const element = document.getElementById(id);
      if (element.type === 'checkbox') element.checked = value;
      else element.value = String(value);
      element.dispatchEvent(new Event('change', { bubbles: true }));
    },
    [id, value],
  );
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

await runPageBenchmark(binary, output, async (page) => {
  for (const source of await page.evaluate(() => bhSourceState.sources.map((entry) => entry.id))) await page.evaluate((id) => bhDeleteSource(id), source);
  await page.setInputFiles('#bhSourceFiles', LETTERING);
  await page.waitForFunction((count) => bhSourceState.sources.length === count, LETTERING.length, { timeout: 60000 });
  await page.waitForFunction((parts) => window.__brennholtSourceReady === true && window.sourceArchive?.physicalParts?.length === parts, PARTS, { timeout: 120000 });
  for (const [id, value] of Object.entries({ sheetW: 3000, sheetH: 2500, margin: 15, gap: 4, solverMode: 'tivver', rotationSearch: '90', uiTivverRuns: 1, bh0325WorkersSelect: 2, allowPartNesting: false })) {
    await field(page, id, value);
  }
  await page.evaluate(() => {
    const time = document.getElementById('tivverTime');
    time.add(new Option('3 s', '3'));
    time.value = '3';
  });
  const cases = [];
  for (const copies of COPIES) {
    await page.evaluate((copies) => {
      for (const source of bhSourceState.sources) source.qty = copies;
      bhRenderSources();
      bhShowAllSelected();
    }, copies);
    await page.waitForFunction((parts) => window.__brennholtSourceReady === true && window.sourceArchive?.physicalParts?.length === parts, PARTS * copies, { timeout: 120000 });
    // A fixed seed: the engine starts from the same state on every build.
    await page.evaluate(() => (window.__tivverRandomSeed = () => 88n));
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.tivverRunning === true, null, { timeout: 300000 });
    await page.waitForFunction(() => window.tivverRunning === false && !window.bhAnySolverBusy(), null, { timeout: 300000, polling: 100 });
    const runs = await page.evaluate(async (repeats) => {
      const svg = window.tivverBest?.svg;
      if (!svg) return { error: document.getElementById('status').textContent };
      const context = window.preclusterContext;
      const mode = bhTivverNormalizeGapMode();
      const measured = [];
      for (let i = 0; i < repeats; i++) {
        const started = performance.now();
        const drawing = window.__tivverOriginalSolution(svg);
        const { request } = bhAuditStripRequest(drawing, mode, context);
        const read = performance.now();
        const answer = await __velmoraNativeGapAudit(request);
        const answered = performance.now();
        const audit = await __bh064AuditSafeGap(svg);
        const whole = performance.now();
        // The measure of the same drawing all in the page, as the Finish post-pass makes it.
        bhAuditResultDrawing(window.__tivverOriginalSolution(svg), 'BENCH PAGE AUDIT');
        measured.push({
          pageAuditMs: performance.now() - whole,
          pageMs: read - started,
          commandMs: answered - read,
          auditMs: whole - answered,
          outlines: request.placed.length,
          points: request.placed.reduce((sum, { points }) => sum + points.length, 0),
          bytes: JSON.stringify(request).length,
          answer: { minGap: answer.minGap, checked: answer.checked, gapOk: audit.gapOk, marginOk: audit.marginOk },
        });
      }
      return measured;
    }, repeats);
    if (runs.error) throw new Error(`${copies} copies: ${runs.error}`);
    const [first] = runs;
    cases.push({
      parts: PARTS * copies,
      outlines: first.outlines,
      points: first.points,
      requestBytes: first.bytes,
      pageMs: Number(median(runs.map((run) => run.pageMs)).toFixed(1)),
      commandMs: Number(median(runs.map((run) => run.commandMs)).toFixed(1)),
      auditMs: Number(median(runs.map((run) => run.auditMs)).toFixed(1)),
      pageAuditMs: Number(median(runs.map((run) => run.pageAuditMs)).toFixed(1)),
      minGapMm: Number(first.answer.minGap.toFixed(4)),
      pairsMeasured: first.answer.checked,
      passed: first.answer.gapOk && first.answer.marginOk,
    });
  }
  return { repeats, cases };
});
