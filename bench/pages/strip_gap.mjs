// Measures what keeping the set gap in the parts' real outlines costs maximum compression and
// PRE-FILL in strip length, through the real program. Layouts:
//   - the strip instances of the literature (bench-data/strip; polygons only, so that their
//     proxies are their outlines), each scaled so that its strip is 1200 mm high, drawn as an
//     SVG of its items with their demands, nested at a gap of 4 mm;
//   - italic serif lettering with apostrophes, quotes and dots (the browser test's Inkscape
//     drawing as SVG and its R14 DXF together, 68 parts) on a sheet 2050 × 500 mm, at gaps of 2,
//     4 and 6 mm, by maximum compression (nest-inside off) and by PRE-FILL (nest-inside on).
// Each run is 1 run × 2 workers × 15 s with the engine's and the packing workers' seeds fixed,
// the automatic left packing included; the layout is saved as SVG (and the lettering as DXF too)
// and measured with shapely (tests/e2e/fixtures/fast_estimate/check_layout.py): the strip length
// (the right edge of the rightmost part less the margin) and the closest pair of parts, which
// must not fall below the gap by more than 0.01 mm.
// A case is laid out `repeats` times, each with its own fixed seeds; the figures of a case are the
// median strip length and the closest pair over its runs. The engine instance's hash (from the
// diagnostic log) shows whether two builds sent the engine the same polygons.
//   node bench/pages/strip_gap.mjs [velmora_desktop] [result.json or ""] [bench|lettering|all] [repeats]
// Build first: cmake --preset release && cmake --build --preset release

import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { clickExport } from '../../tests/e2e/desktop.mjs';
import { root, runPageBenchmark } from './serve_program.mjs';

const binary = process.argv[2] ?? path.join(root, 'build/release/app/velmora_desktop');
const output = process.argv[3] || path.join(root, 'bench/pages/results/strip_gap.json');
const which = process.argv[4] ?? 'all';
const repeats = Math.max(1, Number(process.argv[5]) || 1);
const INSTANCES = '/work/shared/bench-data/strip';
const LETTERING = ['odo_serif_italic_paths.svg', 'odo_serif_italic_R14.dxf'].map((name) => path.join(root, 'tests/e2e/fixtures/italic_lettering', name));
const checkLayout = path.join(root, 'tests/e2e/fixtures/fast_estimate/check_layout.py');
const STRIP_MM = 1200;
const MARGIN_MM = 15;
const SLACK_MM = 0.01;
const dialog = mkdtempSync(path.join(tmpdir(), 'brennholt-bench-dialog-'));

// An instance as a drawing: every copy of every item, scaled, mirrored to the SVG's y-down
// frame and laid out in rows that do not touch.
function instanceDrawing(file) {
  const instance = JSON.parse(readFileSync(file, 'utf8'));
  const scale = STRIP_MM / instance.strip_height;
  const shapes = instance.items.flatMap((item) => Array.from({ length: item.demand }, () => item.shape.data.map(([x, y]) => [x * scale, -y * scale])));
  const paths = [];
  let [x, y, row] = [0, 0, 0];
  for (const shape of shapes) {
    const xs = shape.map(([px]) => px);
    const ys = shape.map(([, py]) => py);
    const [w, h] = [Math.max(...xs) - Math.min(...xs), Math.max(...ys) - Math.min(...ys)];
    if (x > 0 && x + w > 6000) [x, y, row] = [0, y + row + 20, 0];
    const moved = shape.map(([px, py]) => `${(px - Math.min(...xs) + x).toFixed(4)},${(py - Math.min(...ys) + y).toFixed(4)}`);
    paths.push(`<polygon points="${moved.join(' ')}"/>`);
    x += w + 20;
    row = Math.max(row, h);
  }
  const height = y + row;
  return { svg: `<svg xmlns="http://www.w3.org/2000/svg" width="6000mm" height="${height}mm" viewBox="0 0 6000 ${height}">${paths.join('')}</svg>`, parts: shapes.length };
}

async function setFields(page, fields) {
  await page.evaluate((values) => {
    for (const [id, value] of Object.entries(values)) {
      const field = document.getElementById(id);
      if (field.type === 'checkbox') field.checked = value;
      else field.value = String(value);
      field.dispatchEvent(new Event('change', { bubbles: true }));
    }
  }, fields);
}

async function loadSources(page, files, parts) {
  for (const source of await page.evaluate(() => bhSourceState.sources.map((entry) => entry.id))) await page.evaluate((id) => bhDeleteSource(id), source);
  await page.setInputFiles('#bhSourceFiles', files);
  await page.waitForFunction((count) => bhSourceState.sources.length === count, files.length, { timeout: 60000 });
  await page.waitForFunction((count) => window.__brennholtSourceReady === true && window.sourceArchive?.physicalParts?.length === count, parts, { timeout: 120000 });
}

async function save(page, target, format) {
  writeFileSync(path.join(dialog, 'answer'), target);
  if (format === 'svg') await clickExport(page);
  else {
    await page.evaluate(() => {
      window.__benchExport = window.bhExportProduction({ brennholtFormat: 'dxf' });
    });
    await page.waitForSelector('.bh-choice-dialog select');
    await page.click('.bh-choice-dialog button.primary');
    await page.evaluate(() => window.__benchExport);
  }
  await page.waitForFunction((file) => (document.getElementById('bh0325OutputStatus')?.textContent ?? '').endsWith(file), target, { timeout: 60000 });
  return JSON.parse(execFileSync('/usr/bin/python3', [checkLayout, target], { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 }));
}

// One maximum-compression run of the loaded sources and its measured layout.
async function layOut(page, name, gapMm, nest, formats, seed) {
  await setFields(page, { gap: gapMm, allowPartNesting: nest });
  await page.evaluate((seed) => {
    // Fixed seeds: the engine and the packing workers start from the same state on every build.
    window.__tivverRandomSeed = () => BigInt(seed);
    window.__fsWorkerSeed = (workerIndex) => Math.imul(0x9e3779b9, workerIndex + seed) >>> 0;
    window.__benchInstanceLines = [];
    if (!window.__benchLogHooked) {
      const log = window.__bhDebugLog;
      window.__bhDebugLog = (kind, text, ...rest) => {
        if (String(text).startsWith('TIVVER PROXY PREFLIGHT')) window.__benchInstanceLines.push(String(text));
        return log?.(kind, text, ...rest);
      };
      window.__benchLogHooked = true;
    }
  }, seed);
  const started = Date.now();
  await page.click('#bhPrimaryDesktopButton');
  await page.waitForFunction(() => window.tivverRunning === true, null, { timeout: 300000 });
  await page.waitForFunction(() => window.tivverRunning === false && !window.bhAnySolverBusy(), null, { timeout: 300000, polling: 100 });
  const run = await page.evaluate(() => ({
    status: document.getElementById('status').textContent,
    engineWidthMm: window.tivverBest?.metrics?.width ?? null,
    nested: window.preclusterContext?.parts.filter((part) => part.parent).length ?? 0,
    exportable: !document.getElementById('export').disabled,
    instance: window.__benchInstanceLines.at(-1) ?? '',
  }));
  const figure = {
    name,
    gapMm,
    prefill: nest,
    seed,
    seconds: (Date.now() - started) / 1000,
    engineWidthMm: run.engineWidthMm,
    engineInputHash: run.instance.match(/input-hash (\w+)/)?.[1] ?? null,
    coveredProxies: Number(run.instance.match(/outline cover (\d+)/)?.[1] ?? 0),
    nested: run.nested,
    finish: /^(Спаковано|Packed)/.test(run.status),
    status: run.status,
  };
  if (!run.exportable) return { ...figure, exported: false };
  for (const format of formats) {
    const check = await save(page, path.join(dialog, `${name}_${gapMm}_${nest ? 'prefill' : 'strip'}.${format}`), format);
    const right = Math.max(...Object.values(check.parts).map((box) => box[2]));
    figure[format] = {
      parts: Object.keys(check.parts).length,
      stripLengthMm: Number((right - MARGIN_MM).toFixed(2)),
      closestMm: Number(check.minDistanceMm.toFixed(4)),
      gapKept: check.minDistanceMm >= gapMm - SLACK_MM,
    };
  }
  console.log(`${name} · gap ${gapMm} mm${nest ? ' · PRE-FILL' : ''}: engine W ${run.engineWidthMm?.toFixed(1)} mm · ${formats.map((f) => `${f} ${figure[f].stripLengthMm} mm, closest ${figure[f].closestMm} mm`).join(' · ')}${figure.finish ? ' · packed left' : ''}`);
  return figure;
}

await runPageBenchmark(
  binary,
  output,
  async (page) => {
    await setFields(page, { sheetW: 6000, margin: MARGIN_MM, solverMode: 'tivver', uiTivverTime: 15, uiTivverRuns: 1, bh0325WorkersSelect: 2 });
    const runs = [];
    if (which !== 'lettering') {
      for (const file of readdirSync(INSTANCES).filter((name) => name.endsWith('.json')).sort()) {
        const name = file.replace(/\.json$/, '');
        const { svg, parts } = instanceDrawing(path.join(INSTANCES, file));
        const drawing = path.join(dialog, `${name}.svg`);
        writeFileSync(drawing, svg);
        await loadSources(page, [drawing], parts);
        await setFields(page, { sheetH: STRIP_MM + 2 * MARGIN_MM });
        for (let k = 0; k < repeats; k++) runs.push(await layOut(page, name, 4, false, ['svg'], 88 + k));
      }
    }
    if (which !== 'bench') {
      await loadSources(page, LETTERING, 68);
      await setFields(page, { sheetW: 2050, sheetH: 500 });
      for (const nest of [false, true]) {
        for (const gapMm of [2, 4, 6]) for (let k = 0; k < repeats; k++) runs.push(await layOut(page, 'lettering', gapMm, nest, ['svg', 'dxf'], 88 + k));
      }
    }
    // Per case: the median strip length and the closest pair over its runs.
    const cases = new Map();
    for (const run of runs.filter((entry) => entry.svg)) {
      const key = `${run.name} · gap ${run.gapMm} mm${run.prefill ? ' · PRE-FILL' : ''}`;
      if (!cases.has(key)) cases.set(key, []);
      cases.get(key).push(run);
    }
    const median = (values) => {
      const sorted = [...values].sort((a, b) => a - b);
      return sorted.length % 2 ? sorted[(sorted.length - 1) / 2] : (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2;
    };
    const summary = [...cases].map(([key, list]) => ({
      case: key,
      runs: list.length,
      medianStripLengthMm: Number(median(list.map((run) => run.svg.stripLengthMm)).toFixed(2)),
      closestMm: Math.min(...list.flatMap((run) => ['svg', 'dxf'].filter((format) => run[format]).map((format) => run[format].closestMm))),
    }));
    for (const line of summary) console.log(`${line.case}: median strip ${line.medianStripLengthMm} mm over ${line.runs} · closest ${line.closestMm} mm`);
    return {
      benchmark: `maximum compression and PRE-FILL · strip length and closest exported pair · 1 run × 2 workers × 15 s, fixed seeds, edge ${MARGIN_MM} mm`,
      slackMm: SLACK_MM,
      allGapsKept: runs.every((run) => ['svg', 'dxf'].every((format) => !run[format] || run[format].gapKept)),
      summary,
      runs,
    };
  },
  { env: { BRENNHOLT_TEST_SAVE_DIALOG: dialog } },
);
rmSync(dialog, { recursive: true, force: true });
