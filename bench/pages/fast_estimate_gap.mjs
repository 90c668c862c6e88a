// Measures the gap the fast estimate keeps between real outlines, and what keeping it costs in
// density, through the real program: serif lettering with round dots from a DXF (ezdxf, closed
// B-splines) and from an SVG, a few copies of each, is laid out on a sheet at the gaps 2, 4
// and 6 mm; each layout is exported as the production SVG and measured with shapely (the
// browser tests' independent check): the smallest distance between two parts' outlines, which
// must not fall below the gap by more than 0.01 mm, and the parts' area. Density is that area
// over the used width (the right edge of the rightmost part) times the sheet's usable height.
// Each gap is laid out on sheets of five heights, so that a figure stands on five layouts; the
// workers' seeds are fixed, so two builds are compared on the same runs. The figures are the
// closest pair over the runs and the mean density.
//   node bench/pages/fast_estimate_gap.mjs [velmora_desktop] [result.json or ""]
// Build first: cmake --preset release && cmake --build --preset release

import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { clickExport } from '../../tests/e2e/desktop.mjs';
import { root, runPageBenchmark } from './serve_program.mjs';

const binary = process.argv[2] ?? path.join(root, 'build/release/app/velmora_desktop');
const output = process.argv[3] || path.join(root, 'bench/pages/results/fast_estimate_gap.json');
const lettering = path.join(root, 'tests/e2e/fixtures/lettering');
const SOURCES = [
  { file: path.join(lettering, 'baeckerei_dejavu_serif.dxf'), copies: 3 },
  { file: path.join(lettering, 'oelmuehle_dejavu_serif.svg'), copies: 3 },
];
const checkLayout = path.join(root, 'tests/e2e/fixtures/fast_estimate/check_layout.py');
const SHEET = { sheetW: 1200, margin: 15, postRes: '1' };
const SHEET_HEIGHTS_MM = [800, 700, 900, 600, 1000];
const GAPS_MM = [2, 4, 6];
const SLACK_MM = 0.01;
// The scripted save dialog of the program (tests/e2e/desktop.mjs).
const dialog = mkdtempSync(path.join(tmpdir(), 'brennholt-bench-dialog-'));

// One layout at the set gap on a sheet of the height: RUN, export and the shapely measurement.
async function layOut(page, gapMm, heightMm) {
  await page.evaluate((height) => {
    const field = document.getElementById('sheetH');
    field.value = String(height);
    field.dispatchEvent(new Event('change', { bubbles: true }));
    window.__benchGapLines = [];
  }, heightMm);
  await page.click('#bhPrimaryDesktopButton');
  await page.waitForFunction(() => window.fsRunning === true);
  await page.waitForFunction(() => window.fsRunning === false && !window.bhAnySolverBusy(), null, { timeout: 300000, polling: 50 });
  const result = await page.evaluate(() => ({
    status: document.getElementById('status').textContent,
    gapCheck: window.__benchGapLines,
    sheets: (window.__brennholtFullNestSheets ?? []).map((sheet) => ({ count: sheet.count, usedW: sheet.usedW })),
  }));
  const target = path.join(dialog, `gap_${gapMm}_${heightMm}.svg`);
  writeFileSync(path.join(dialog, 'answer'), target);
  await clickExport(page);
  await page.waitForFunction(() => /^SVG ✓/.test(document.getElementById('bh0325OutputStatus')?.textContent ?? ''), null, { timeout: 60000 });
  const check = JSON.parse(execFileSync('/usr/bin/python3', [checkLayout, target], { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 }));
  const usable = heightMm - 2 * SHEET.margin;
  const used = result.sheets.length === 1 ? result.sheets[0].usedW * usable : null;
  const figure = {
    sheetHeightMm: heightMm,
    parts: Object.keys(check.parts).length,
    sheets: result.sheets.length,
    usedWidthMm: result.sheets.map((sheet) => Number(sheet.usedW.toFixed(1))),
    minDistanceMm: Number(check.minDistanceMm.toFixed(4)),
    gapKept: check.minDistanceMm >= gapMm - SLACK_MM,
    densityPercent: used ? Number(((100 * check.areaMm2) / used).toFixed(2)) : null,
    gapCheck: result.gapCheck,
    status: result.status,
  };
  for (const line of figure.gapCheck) console.log(`  ${line}`);
  console.log(`  gap ${gapMm} mm, sheet height ${heightMm} mm: ${figure.parts} parts on ${figure.sheets} sheet(s) · used ${figure.usedWidthMm.join(' + ')} mm · closest ${figure.minDistanceMm} mm · density ${figure.densityPercent}%`);
  return figure;
}

await runPageBenchmark(
  binary,
  output,
  async (page) => {
    for (const source of await page.evaluate(() => bhSourceState.sources.map((entry) => entry.id))) {
      await page.evaluate((id) => bhDeleteSource(id), source);
    }
    for (const { file } of SOURCES) await page.setInputFiles('#bhSourceFiles', file);
    await page.waitForFunction((count) => bhSourceState.sources.length === count, SOURCES.length, { timeout: 60000 });
    await page.evaluate((copies) => {
      bhSourceState.sources.forEach((source, i) => (source.qty = copies[i]));
      bhRenderSources();
      bhShowAllSelected();
      // Fixed seeds: the randomised item orders repeat from build to build.
      window.__fsWorkerSeed = (workerIndex) => Math.imul(0x9e3779b9, workerIndex + 1) >>> 0;
      // The gap check's report of each sheet.
      const log = window.__bhDebugLog;
      window.__benchGapLines = [];
      window.__bhDebugLog = (kind, text, ...rest) => {
        if (String(text).startsWith('FAST GAP CHECK')) window.__benchGapLines.push(String(text));
        return log?.(kind, text, ...rest);
      };
    }, SOURCES.map((source) => source.copies));
    await page.waitForFunction(() => window.__brennholtSourceReady === true, null, { timeout: 60000 });
    await page.evaluate((sheet) => {
      for (const [id, value] of Object.entries(sheet)) {
        const field = document.getElementById(id);
        field.value = String(value);
        field.dispatchEvent(new Event('change', { bubbles: true }));
      }
    }, { ...SHEET, solverMode: 'fullnest' });
    const figures = [];
    for (const gapMm of GAPS_MM) {
      await page.evaluate((gap) => {
        const field = document.getElementById('gap');
        field.value = String(gap);
        field.dispatchEvent(new Event('change', { bubbles: true }));
      }, gapMm);
      const runs = [];
      for (const heightMm of SHEET_HEIGHTS_MM) runs.push(await layOut(page, gapMm, heightMm));
      const densities = runs.map((r) => r.densityPercent).filter((d) => d !== null);
      const figure = {
        gapMm,
        minDistanceMm: Math.min(...runs.map((r) => r.minDistanceMm)),
        gapKept: runs.every((r) => r.gapKept),
        meanDensityPercent: densities.length > 0 ? Number((densities.reduce((a, b) => a + b, 0) / densities.length).toFixed(2)) : null,
        runs,
      };
      figures.push(figure);
      console.log(`gap ${gapMm} mm: closest ${figure.minDistanceMm} mm${figure.gapKept ? '' : ' (UNDER THE GAP)'} · mean density ${figure.meanDensityPercent}%`);
    }
    return {
      benchmark: `fast estimate · serif lettering from a DXF and an SVG · sheets ${SHEET.sheetW} mm wide, ${SHEET_HEIGHTS_MM.join('/')} mm high, edge ${SHEET.margin} mm, ${SHEET.postRes} mm/px`,
      sources: SOURCES.map(({ file, copies }) => `${path.basename(file)} × ${copies}`),
      slackMm: SLACK_MM,
      allGapsKept: figures.every((figure) => figure.gapKept),
      runs: figures,
    };
  },
  { env: { BRENNHOLT_TEST_SAVE_DIALOG: dialog } },
);
rmSync(dialog, { recursive: true, force: true });
