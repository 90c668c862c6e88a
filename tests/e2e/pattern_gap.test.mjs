// The repeating pattern and the irregular containers keep the set gap in what they export,
// through the real program and engines: 40 copies of a bold serif A (Inkscape's path of DejaVu
// Serif Bold, 163 mm high) are laid out as a repeating pattern on 2050 × 1525 mm sheets with a
// 15 mm edge at gaps of 2 and 4 mm, saved as SVG and as DXF and measured with shapely: no two
// parts closer than the gap less 0.01 mm, none nearer a sheet's edge than the margin less
// 0.01 mm (the previous code left pairs 1.8 and 3.8 mm apart). The same copies nested into a
// five-sided offcut keep the gap between them and the edge margin to the offcut's outline.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { closeWorkbench, openEmptyWorkbench, saveSvgAndDxf, setField } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const checkLayout = path.join(here, 'fixtures/fast_estimate/check_layout.py');
const checkContainer = path.join(here, 'fixtures/irregular/check_container.py');
const letter = readFileSync(path.join(here, 'fixtures/pattern_letter/serif_a_bold_paths.svg'), 'utf8');
const COPIES = 40;
const SHEET = { sheetW: 2050, sheetH: 1525, margin: 15 };
const SLACK_MM = 0.01;
// The copies as a drawing: eight a row, each letter in its own place.
const d = letter.match(/\sd="([^"]+)"/)[1];
const LETTERS = Array.from({ length: COPIES }, (_, i) => `<path transform="translate(${(i % 8) * 200} ${Math.floor(i / 8) * 184})" d="${d}"/>`).join('');
const SOURCE = `<svg xmlns="http://www.w3.org/2000/svg" width="1600mm" height="920mm" viewBox="0 0 1600 920">${LETTERS}</svg>`;
// An offcut with three slanted edges, room for the 40 letters.
const OFFCUT = [[0, 0], [1400, 0], [1526.6, 621.4], [1024.8, 1055.8], [0, 903]];
const OFFCUT_SVG = `<svg xmlns="http://www.w3.org/2000/svg" width="1526.6mm" height="1055.8mm" viewBox="0 0 1526.6 1055.8"><path d="M${OFFCUT.map((p) => p.join(' ')).join(' L')} Z"/></svg>`;
const EDGE_MM = 10;

describe('the repeating pattern and irregular containers keep the gap in the exported outlines', () => {
  const pageErrors = [];
  let workbench;
  let page;

  before(async () => {
    workbench = await openEmptyWorkbench(pageErrors);
    page = workbench.page;
    await page.evaluate(() => localStorage.removeItem('BRENNHOLT_TILE_PATTERN_CACHE_V15'));
    await page.evaluate((svg) => bhAddSvgSource('letters-A.svg', svg, false), SOURCE);
    await page.evaluate(() => bhEnsureAllForNesting());
    await page.waitForFunction((parts) => window.__brennholtSourceReady === true && window.sourceArchive?.physicalParts?.length === parts, COPIES, { timeout: 60000 });
  });
  after(() => closeWorkbench(workbench, pageErrors));

  const measure = (checker, file, ...args) => JSON.parse(execFileSync('/usr/bin/python3', [checker, file, ...args], { encoding: 'utf8' }));

  for (const gapMm of [2, 4]) {
    test(`repeating pattern, gap ${gapMm} mm: every exported pair at the gap, every letter inside the margin`, async () => {
      for (const [id, value] of Object.entries({ ...SHEET, sheetMode: 'sheets', solverMode: 'pattern', postRes: 1, gap: gapMm })) await setField(page, id, value);
      await page.click('#bhPrimaryDesktopButton');
      await page.waitForFunction(() => window.tcRunning === true, null, { timeout: 20000 });
      await page.waitForFunction(() => window.tcRunning === false, null, { timeout: 600000 });
      const status = await page.evaluate(() => document.getElementById('status').textContent);
      assert.match(status, /^ПОВТОРЮВАНИЙ ПАТЕРН готово · 1 лист\(и\) · 40\/40 identical · new learned pattern$/);
      for (const { file } of await saveSvgAndDxf(page, workbench.dialog, `pattern_${gapMm}`)) {
        const check = measure(checkLayout, file);
        const where = `${path.basename(file)}: ${JSON.stringify(check.closest.slice(0, 2))}`;
        assert.equal(Object.keys(check.parts).length, COPIES, where);
        assert.equal(check.maxOverlapMm2, 0, where);
        assert.ok(check.minDistanceMm >= gapMm - SLACK_MM, `${where}: closest ${check.minDistanceMm} mm`);
        const edge = Math.min(...Object.values(check.parts).map(([x0, y0, x1, y1]) => Math.min(x0, y0, SHEET.sheetW - x1, SHEET.sheetH - y1)));
        assert.ok(edge >= SHEET.margin - SLACK_MM, `${where}: a letter ${edge} mm from the sheet's edge`);
      }
    });
  }

  test('irregular container, gaps of 2 and 4 mm: every exported pair at the gap, every letter the margin inside the offcut', async () => {
    await page.evaluate((svg) => bhAddSvgSource('offcut.svg', svg, false), OFFCUT_SVG);
    for (const [id, value] of Object.entries({ sheetMode: 'irregular', solverMode: 'fullnest', margin: EDGE_MM, irRes: 1 })) await setField(page, id, value);
    assert.equal(await page.evaluate(async () => bhSetSourceContainers([bhSourceState.sources.find((s) => s.displayName === 'offcut.svg').id])), true);
    for (const gapMm of [2, 4]) {
      await setField(page, 'gap', gapMm);
      await page.waitForFunction(() => window.__brennholtSourceReady === true && !irContainerLoading && !document.getElementById('irRun').disabled, null, { timeout: 30000 });
      await page.click('#bhPrimaryDesktopButton');
      await page.waitForFunction(() => window.irRunning === true, null, { timeout: 15000 });
      await page.waitForFunction(() => window.irRunning === false && !window.bhAnySolverBusy(), null, { timeout: 300000 });
      const state = await page.evaluate(() => [document.getElementById('irState').textContent, document.getElementById('status').textContent]);
      assert.deepEqual(state, ['done', '✓ Нерегулярний контейнер: розміщено 40/40 · export готовий']);
      const [svg, dxf] = (await saveSvgAndDxf(page, workbench.dialog, `offcut_${gapMm}`)).map(({ file }) => file);
      const inside = measure(checkContainer, svg, String(EDGE_MM), String(SLACK_MM), JSON.stringify(OFFCUT));
      const where = `gap ${gapMm} mm: ${JSON.stringify(inside.outside)}`;
      assert.equal(inside.parts, COPIES, where);
      assert.deepEqual(inside.outside, {}, where);
      assert.ok(inside.minBoundaryMm >= EDGE_MM - SLACK_MM, `${where}: a letter ${inside.minBoundaryMm} mm from the offcut's edge`);
      for (const check of [inside, measure(checkLayout, dxf)]) {
        assert.equal(check.maxOverlapMm2, 0, where);
        assert.ok(check.minDistanceMm >= gapMm - SLACK_MM, `${where}: closest ${check.minDistanceMm} mm`);
      }
    }
  });
});
