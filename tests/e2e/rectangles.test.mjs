// "Rectangular parts" through the real program and the real rectangle engine: twelve plates (some
// with holes) on 1000 × 600 mm sheets come back as certified sheets, are saved and checked for
// overlaps and margins; an irregular container is refused; a chamfered plate is packed by its box;
// a gap changed during the solve refuses the result; a stop during the solve ends it as stopped.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { clickExport, closeWorkbench, openEmptyWorkbench, replaceSource, setField } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const checkLayout = path.join(here, 'fixtures/fast_estimate/check_layout.py');
const SHEET = { w: 1000, h: 600, margin: 10, gap: 4 };
const svgDoc = (body, w, h) => `<svg xmlns="http://www.w3.org/2000/svg" width="${w}mm" height="${h}mm" viewBox="0 0 ${w} ${h}">${body}</svg>`;
// Twelve plates; every third has two square holes.
const SIZES = [[300, 200], [250, 180], [220, 150], [400, 120], [180, 180], [320, 140], [150, 100], [200, 260], [260, 90], [120, 120], [350, 160], [190, 130]];
const PLATES = svgDoc(
  SIZES.map(([w, h], i) => {
    const x = (i % 4) * 420;
    const y = Math.floor(i / 4) * 300;
    // Square holes: the layout checker reads no arcs.
    const holes = i % 3 === 0 ? `<rect x="${x + 30}" y="${y + 20}" width="24" height="24"/><rect x="${x + w - 54}" y="${y + h - 44}" width="24" height="24"/>` : '';
    return `<rect x="${x}" y="${y}" width="${w}" height="${h}"/>${holes}`;
  }).join(''),
  1700,
  900,
);
const CHAMFERED = svgDoc('<rect x="0" y="0" width="200" height="100"/><path d="M300 0 H480 L500 20 V100 H300 Z"/>', 520, 120);

describe('rectangular parts through the real program', () => {
  let desktop;
  let browser;
  let page;
  let dialog;
  let sourceId = null;
  const pageErrors = [];

  const set = (id, value) => setField(page, id, value);
  const useSource = async (name, svg) => (sourceId = await replaceSource(page, sourceId, name, svg));
  async function run(during) {
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.fsRunning === true, null, { timeout: 20000 });
    if (during) await during();
    await page.waitForFunction(() => window.fsRunning === false, null, { timeout: 120000 });
    return page.evaluate(() => ({
      status: document.getElementById('status').textContent,
      progress: document.getElementById('resultProgressLabel')?.textContent ?? '',
      exportEnabled: !document.getElementById('export').disabled,
      current: window.bhRectangleResultIsCurrent(),
      sheets: (window.__brennholtRectangleSheets ?? []).length,
    }));
  }
  const searching = () => page.waitForFunction(() => /searching/.test(document.getElementById('resultProgressLabel')?.textContent ?? ''), null, { timeout: 30000 });

  before(async () => {
    ({ desktop, browser, page, dialog } = await openEmptyWorkbench(pageErrors));
    await set('uiLanguage', 'en');
    await set('sheetW', SHEET.w);
    await set('sheetH', SHEET.h);
    await set('margin', SHEET.margin);
    await set('gap', SHEET.gap);
    await set('solverMode', 'rectangles');
    await set('rectTime', 2);
  });
  after(() => closeWorkbench({ browser, desktop, dialog }, pageErrors));

  test('twelve plates give certified sheets, a saved export, no overlap and every part within the margins', async () => {
    await useSource('plates.svg', PLATES);
    const result = await run();
    assert.match(result.status, /^RECTANGLES · 12 parts · \d sheet\(s\)$/);
    assert.equal(result.exportEnabled, true);
    assert.equal(result.current, true);
    assert.ok(result.sheets >= 1, `${result.sheets} sheets`);

    const target = path.join(dialog, 'plates.svg');
    writeFileSync(path.join(dialog, 'answer'), target);
    await clickExport(page);
    await page.waitForFunction(() => /^SVG ✓/.test(document.getElementById('bh0325OutputStatus')?.textContent ?? ''), null, { timeout: 30000 });
    assert.match(readFileSync(target, 'utf8'), /RECTANGLE|<svg/);
    const check = JSON.parse(execFileSync('/usr/bin/python3', [checkLayout, target], { encoding: 'utf8' }));
    assert.equal(Object.keys(check.parts).length, 12);
    assert.ok(check.maxOverlapMm2 < 1e-6, `overlap ${check.maxOverlapMm2}`);
    assert.ok(check.minDistanceMm >= SHEET.gap - 1e-6, `closest ${check.minDistanceMm}`);
    for (const [name, [x0, y0, x1, y1]] of Object.entries(check.parts)) {
      const sheet = Math.floor(x0 / SHEET.w);
      const inside =
        x0 - sheet * SHEET.w >= SHEET.margin - 1e-6 &&
        x1 - sheet * SHEET.w <= SHEET.w - SHEET.margin + 1e-6 &&
        y0 >= SHEET.margin - 1e-6 &&
        y1 <= SHEET.h - SHEET.margin + 1e-6;
      assert.ok(inside, `${name} at ${[x0, y0, x1, y1]}`);
    }
  });

  test('in an irregular container the mode asks for a rectangular sheet', async () => {
    await set('sheetMode', 'irregular');
    const outcome = await page.evaluate(async () => {
      await BrennholtRectangles.run();
      return { status: document.getElementById('status').textContent, current: bhRectangleResultIsCurrent(), result: window.__brennholtRectangleExportSvg };
    });
    // Choosing the irregular container also changes the algorithm; both are put back.
    await set('sheetMode', 'sheets');
    await set('solverMode', 'rectangles');
    assert.deepEqual(outcome, { status: 'Select a rectangular sheet.', current: false, result: null });
  });

  test('a gap changed during the solve refuses the result', async () => {
    const result = await run(async () => {
      await searching();
      await set('gap', SHEET.gap + 1);
    });
    assert.equal(result.status, 'Input changed. Run again.');
    assert.equal(result.exportEnabled, false);
    assert.equal(result.current, false);
    await set('gap', SHEET.gap);
  });

  test('a stop during the solve ends the run as stopped', async () => {
    await set('rectTime', 10);
    const result = await run(async () => {
      await searching();
      await page.evaluate(() => window.bhImmediateStop());
      await page.waitForFunction(() => !window.bhAnySolverBusy(), null, { timeout: 30000 });
    });
    assert.match(result.progress, /stopped$/i);
    assert.equal(result.exportEnabled, false);
    await set('rectTime', 2);
  });

  // The job always carries each part's measured bounds, so a plate whose outline is not a
  // rectangle is packed by its bounding box rather than refused.
  test('a chamfered plate is packed by its bounding box', async () => {
    await useSource('chamfered.svg', CHAMFERED);
    const result = await run();
    assert.equal(result.status, 'RECTANGLES · 2 parts · 1 sheet(s)');
    assert.equal(result.exportEnabled, true);
  });
});
