// Maximum compression and a part about as tall as the sheet's usable height, through the real
// program and engine: two circles of 99.99 mm on a sheet 120 mm tall with an edge of 10 mm
// (100 mm usable) and a gap of 4 mm are packed in either language, and the saved drawing,
// measured with shapely, keeps both circles within the edge and the gap from each other.
// Circles of 100.2 mm are refused before the engine starts, with the room they need. The engine
// searches 3 s (a time the test adds to the list).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { clickExport, closeWorkbench, openEmptyWorkbench, setField } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const checkLayout = path.join(here, 'fixtures/fast_estimate/check_layout.py');
const SHEET = { sheetW: 1000, sheetH: 120, margin: 10, gap: 4 };
const SLACK_MM = 0.01;
const circle = (diameter) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="${diameter + 20}mm" height="${diameter + 20}mm" viewBox="0 0 ${diameter + 20} ${diameter + 20}"><circle cx="${diameter / 2 + 10}" cy="${diameter / 2 + 10}" r="${diameter / 2}"/></svg>`;

describe('maximum compression measures a part against the usable height by its outline', () => {
  const pageErrors = [];
  let workbench;
  let page;

  before(async () => {
    workbench = await openEmptyWorkbench(pageErrors);
    page = workbench.page;
    for (const [id, value] of Object.entries({ ...SHEET, solverMode: 'tivver', uiTivverRuns: 1, bh0325WorkersSelect: 2 })) await setField(page, id, value);
    await page.evaluate(() => {
      const time = document.getElementById('tivverTime');
      time.add(new Option('3 s', '3'));
      time.value = '3';
    });
  });
  after(() => closeWorkbench(workbench, pageErrors));

  async function useCircles(diameter) {
    await page.evaluate(
      ([svg]) => {
        for (const source of [...bhSourceState.sources]) bhDeleteSource(source.id);
        bhAddSvgSource('circle.svg', svg, false).qty = 2;
        bhRenderSources();
        bhShowAllSelected();
      },
      [circle(diameter)],
    );
    await page.waitForFunction(() => window.__brennholtSourceReady === true && !document.getElementById('bhPrimaryDesktopButton').disabled, null, { timeout: 60000 });
  }

  async function run() {
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.bhAnySolverBusy(), null, { timeout: 15000 });
    await page.waitForFunction(() => !window.bhAnySolverBusy(), null, { timeout: 180000, polling: 100 });
    return page.evaluate(() => ({ status: document.getElementById('status').textContent, check: window.tivverRenderedSvg?.getAttribute('data-velmora-geometry-check') }));
  }

  for (const language of ['uk', 'en']) {
    test(`two circles of 99.99 mm on 100 mm of usable height are packed within the edge and the gap (${language})`, async () => {
      await page.click(language === 'en' ? '#uiLanguageEn' : '#uiLanguageUk');
      await useCircles(99.99);
      const { status, check } = await run();
      assert.equal(check, 'OK', status);
      const file = path.join(workbench.dialog, `circles_${language}.svg`);
      writeFileSync(path.join(workbench.dialog, 'answer'), file);
      await clickExport(page);
      await page.waitForFunction((target) => document.getElementById('bh0325OutputStatus')?.textContent.endsWith(target), file, { timeout: 30000 });
      const layout = JSON.parse(execFileSync('/usr/bin/python3', [checkLayout, file], { encoding: 'utf8' }));
      const boxes = Object.values(layout.parts);
      assert.equal(boxes.length, 2, JSON.stringify(layout.parts));
      for (const [x0, y0, x1, y1] of boxes) {
        assert.ok(y1 - y0 > 99.98, `a circle ${y1 - y0} mm tall`);
        assert.ok(Math.min(x0, y0, SHEET.sheetH - y1) >= SHEET.margin - SLACK_MM, `a circle at ${[x0, y0, x1, y1]}`);
      }
      assert.ok(layout.minDistanceMm >= SHEET.gap - SLACK_MM, `closest ${layout.minDistanceMm} mm`);
    });
  }

  test('circles of 100.2 mm do not start the run: the text says what they need, in either language', async () => {
    await page.click('#uiLanguageUk');
    await useCircles(100.2);
    await run();
    const uk = await page.evaluate(() => document.getElementById('status').textContent);
    assert.match(uk, /^Максимальне стиснення не запущено: деталь 1 \(100\.\d × 100\.\d мм\) вища за робочу висоту листа 100\.0 мм \(лист 120\.0 мм без краю 10\.0 мм згори й знизу\) за будь-якого дозволеного повороту: їй потрібно щонайменше 100\.2 мм\. /);
    await page.click('#uiLanguageEn');
    await page.waitForTimeout(100);
    const en = await page.evaluate(() => document.getElementById('status').textContent);
    assert.match(en, /^Maximum compression did not start: part 1 \(100\.\d × 100\.\d mm\) is taller than the sheet's usable height of 100\.0 mm \(the 120\.0 mm sheet less its 10\.0 mm edge at top and bottom\) in every allowed rotation: it needs at least 100\.2 mm\. /);
  });
});
