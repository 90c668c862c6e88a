// The repeating pattern through the real program and the real pattern commands: a series of
// identical brackets is learned, laid out on sheets and exported, and the saved drawing is checked
// with shapely; the second run takes the learned pattern from the cache; one part of another
// kind keeps export disabled. Also the rectangle recommendation shown for rectangular plates.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { clickExport, closeWorkbench, openEmptyWorkbench, replaceSource, setField } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const checkLayout = path.join(here, 'fixtures/fast_estimate/check_layout.py');
const SHEET = { w: 250, h: 150, margin: 10, gap: 4, resMm: 1 };
const svgDoc = (body, w, h) => `<svg xmlns="http://www.w3.org/2000/svg" width="${w}mm" height="${h}mm" viewBox="0 0 ${w} ${h}">${body}</svg>`;
// An L-shaped bracket of 60 × 40 mm, twelve copies in rows.
const bracket = (x, y) => `<path d="M${x} ${y} H${x + 60} V${y + 15} H${x + 20} V${y + 40} H${x} Z"/>`;
const BRACKETS = Array.from({ length: 12 }, (_, i) => bracket((i % 4) * 70, Math.floor(i / 4) * 50)).join('');
const SERIES = svgDoc(BRACKETS, 280, 150);
// The same series and one triangle: a second kind of part.
const MIXED = svgDoc(`${BRACKETS}<path d="M300 0 L340 0 L320 35 Z"/>`, 340, 150);
const PLATES = svgDoc(Array.from({ length: 6 }, (_, i) => `<rect x="${i * 90}" y="0" width="80" height="50"/>`).join(''), 540, 50);

describe('repeating pattern through the real program', () => {
  let desktop;
  let browser;
  let page;
  let dialog;
  let sourceId = null;
  const pageErrors = [];

  const set = (id, value) => setField(page, id, value);
  const useSource = async (name, svg) => (sourceId = await replaceSource(page, sourceId, name, svg));
  async function run() {
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.tcRunning === true, null, { timeout: 20000 });
    // Learning takes minutes on the sanitizer build of a shared machine.
    await page.waitForFunction(() => window.tcRunning === false, null, { timeout: 600000 });
    return page.evaluate(() => ({
      status: document.getElementById('status').textContent,
      exportEnabled: !document.getElementById('export').disabled,
      exportSheets: window.__brennholtPatternExportSvg?.getAttribute('data-velmora-sheet-count') ?? null,
      sheets: (window.__brennholtPatternSheets ?? []).map((fit) => fit.best.count),
    }));
  }

  before(async () => {
    ({ desktop, browser, page, dialog } = await openEmptyWorkbench(pageErrors));
    await page.evaluate(() => localStorage.removeItem('BRENNHOLT_TILE_PATTERN_CACHE_V15'));
    await set('sheetMode', 'sheets');
    await set('sheetW', SHEET.w);
    await set('sheetH', SHEET.h);
    await set('margin', SHEET.margin);
    await set('gap', SHEET.gap);
    await set('postRes', SHEET.resMm);
    await set('solverMode', 'pattern');
  });
  after(() => closeWorkbench({ browser, desktop, dialog }, pageErrors));

  test('twelve identical brackets are learned, laid out on sheets and exported with the gap kept inside the margins', async () => {
    await useSource('brackets.svg', SERIES);
    const result = await run();
    assert.match(result.status, /^ПОВТОРЮВАНИЙ ПАТЕРН готово · \d+ лист\(и\) · 12\/12 identical · new learned pattern$/);
    assert.equal(result.sheets.reduce((a, b) => a + b, 0), 12);
    assert.equal(result.exportSheets, String(result.sheets.length));
    assert.equal(result.exportEnabled, true);

    const target = path.join(dialog, 'pattern.svg');
    writeFileSync(path.join(dialog, 'answer'), target);
    await clickExport(page);
    await page.waitForFunction(() => /^SVG ✓/.test(document.getElementById('bh0325OutputStatus')?.textContent ?? ''), null, { timeout: 30000 });
    const check = JSON.parse(execFileSync('/usr/bin/python3', [checkLayout, target], { encoding: 'utf8' }));
    assert.equal(Object.keys(check.parts).length, 12);
    assert.ok(check.maxOverlapMm2 < 1e-6, `overlap ${check.maxOverlapMm2}`);
    assert.ok(check.minDistanceMm >= SHEET.gap - 0.01, `closest parts ${check.minDistanceMm} mm apart`);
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

  test('a second run takes the learned pattern from the cache; a second kind of part keeps export disabled', async () => {
    const again = await run();
    assert.match(again.status, /· 12\/12 identical · pattern cache$/);
    assert.equal(again.exportEnabled, true);

    await useSource('mixed.svg', MIXED);
    const mixed = await run();
    assert.equal(mixed.sheets.reduce((a, b) => a + b, 0), 12);
    assert.equal(mixed.exportSheets, null);
    assert.equal(mixed.exportEnabled, false);
    assert.equal(mixed.status, 'ПАТЕРН: export вимкнено — патерн охоплює 12/13 деталей; решта типів ще не розкладені');
  });

  test('rectangular plates under the pattern get the rectangle recommendation, whose button switches the algorithm', async () => {
    await useSource('plates.svg', PLATES);
    const panel = () => page.evaluate(() => {
      const box = document.getElementById('rectangleRecommendation');
      return box && !box.hidden ? box.textContent : null;
    });
    await page.waitForFunction(() => document.getElementById('rectangleRecommendation')?.hidden === false, null, { timeout: 10000 });
    assert.match(await panel(), /^Для цих деталей рекомендовано алгоритм «Прямокутні деталі» — він зазвичай працює швидше\.\s*Вибрати прямокутний$/);
    await page.click('#rectangleRecommendation button');
    assert.equal(await page.evaluate(() => document.getElementById('solverMode').value), 'rectangles');
    assert.equal(await panel(), null);
  });
});
