// The nesting-result transfer to CorelDRAW in Chromium against the real program: a drawing of
// 2,000 letters (the browser test fixture's 30 letters at eight sizes, repeated) is laid out by
// the fast estimate on four 1000 × 800 mm sheets, then `bhBuildOriginalTransferSvg` builds the
// transfer record (source audit, unlocking, outlines, sheet and part structure, serialisation)
// RUNS times. Target: under 1.5 s (median). The page thread's CPU time and the 1-minute load
// average are recorded with the figures.
//   node bench/pages/corel_transfer.mjs [path/to/velmora_desktop] [result.json]
// Build first: cmake --preset release && cmake --build --preset release
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import path from 'node:path';

import { root, runPageBenchmark, timedPageStep } from './serve_program.mjs';

const binary = process.argv[2] ?? path.join(root, 'build/release/app/velmora_desktop');
const output = process.argv[3] ?? path.join(root, 'bench/pages/results/corel_transfer.json');
const PARTS = 2000;
const SHEETS = 4;
const SIZES = [0.42, 0.46, 0.5, 0.54, 0.58, 0.62, 0.66, 0.7];
const SHEET = { sheetW: 1000, sheetH: 800, margin: 15, gap: 4, postRes: '0.5', solverMode: 'fullnest', partOrientation: 'free', rotationSearch: '90' };
const RUNS = 5;
const TARGET_MS = 1500;

// Blocks of the fixture's letters (a 706 × 260 mm drawing) in rows, cut off at PARTS letters.
function drawing() {
  const fixture = readFileSync(path.join(root, 'tests/e2e/fixtures/fast_estimate/letters30.svg'), 'utf8');
  const letters = [...fixture.matchAll(/<path id="letter\d+" (d="[^"]+")\/>/g)].map((match) => `<path ${match[1]}/>`);
  const blocks = [];
  for (let i = 0, count = 0; count < PARTS; i++, count += letters.length) {
    const scale = SIZES[i % SIZES.length];
    blocks.push(`<g transform="translate(${(i % 6) * 720} ${Math.floor(i / 6) * 270}) scale(${scale})">${letters.slice(0, PARTS - count).join('')}</g>`);
  }
  const height = Math.ceil(blocks.length / 6) * 270;
  return `<svg xmlns="http://www.w3.org/2000/svg" width="4320mm" height="${height}mm" viewBox="0 0 4320 ${height}"><g fill="#292827">${blocks.join('')}</g></svg>`;
}

await runPageBenchmark(binary, output, async (page, cdp) => {
  await page.evaluate((svg) => window.bhAddSvgSource('letters2000.svg', svg, true), drawing());
  await page.waitForFunction((parts) => window.__brennholtSourceReady === true && window.sourceArchive?.physicalParts?.length === parts, PARTS, { timeout: 300000 });
  await page.evaluate((sheet) => {
    for (const [id, value] of Object.entries(sheet)) {
      const field = document.getElementById(id);
      field.value = String(value);
      field.dispatchEvent(new Event('change', { bubbles: true }));
    }
  }, SHEET);
  await page.click('#bhPrimaryDesktopButton');
  await page.waitForFunction(() => window.fsRunning === true);
  await page.waitForFunction(() => window.fsRunning === false && !window.bhAnySolverBusy() && !document.getElementById('desktopCorelApply').disabled, null, { timeout: 600000 });
  const layout = await page.evaluate(() => ({
    sheets: window.__brennholtFullNestSheets?.length ?? 0,
    placed: (window.__brennholtFullNestSheets ?? []).reduce((sum, sheet) => sum + sheet.count, 0),
  }));
  if (layout.sheets !== SHEETS) throw new Error(`expected ${SHEETS} sheets, got ${layout.sheets} (${layout.placed} placed)`);

  const runs = [];
  for (let run = 0; run < RUNS; run++) {
    runs.push(
      await timedPageStep(page, cdp, () => {
        const started = performance.now();
        const record = window.bhBuildOriginalTransferSvg('active');
        return { ms: performance.now() - started, bytes: record.svg_xml.length, compounds: record.corel_safe.compound_parts, groups: record.corel_safe.groups, audit: record.source_audit };
      }),
    );
    console.log(`run ${run + 1}: ${Math.round(runs.at(-1).ms)} ms (CPU ${Math.round(runs.at(-1).cpuMs)} ms)`);
  }
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const medianMs = Math.round(median(runs.map((r) => r.ms)));
  const last = runs.at(-1);
  return {
    benchmark: 'bhBuildOriginalTransferSvg · 2,000 parts on 4 sheets (fast estimate)',
    ...layout,
    compoundParts: last.compounds,
    groups: last.groups,
    svgBytes: last.bytes,
    sourceAudit: last.audit,
    runsMs: runs.map((r) => Math.round(r.ms)),
    cpuMs: runs.map((r) => Math.round(r.cpuMs)),
    medianMs,
    targetMs: TARGET_MS,
    met: medianMs < TARGET_MS,
    load1: loadavg()[0],
  };
});
