// The hole plan of the 3-D print page in Chromium against the real program: the selected
// drawing appears as paths, a cable hole double-clicked near a line end snaps to its target,
// and the wiring panel reports the element still without a cable.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';
import { openPrintPage } from './neon_print_page.mjs';

// Two open strokes 100 mm long, 30 mm apart.
const drawing =
  '<svg xmlns="http://www.w3.org/2000/svg" width="120mm" height="50mm" viewBox="0 0 120 50">' +
  '<path d="M10 10 H110" fill="none" stroke="#000"/><path d="M10 40 H110" fill="none" stroke="#000"/></svg>';

describe('3-D print page: hole plan', () => {
  let desktop, browser, workbench;

  before(async () => {
    desktop = await startDesktop();
    browser = await launchBrowser();
    workbench = await openWorkbench(browser, desktop, { viewport: { width: 1400, height: 900 } });
  });
  after(async () => {
    await browser?.close();
    await desktop?.stop();
  });

  test('a cable hole dropped near a line end snaps to its target; the other stroke lacks a cable', async () => {
    const { page, frame, problems } = await openPrintPage(browser, desktop, { page: workbench });
    await page.evaluate((svg) => bhAddSvgSource('Два штрихи.svg', svg, false), drawing);
    await frame.waitForFunction(() => document.getElementById('inputName').textContent === 'Два штрихи.svg');
    await frame.click('#viewPlan');
    await frame.waitForSelector('#holePlan');
    assert.equal(await frame.textContent('#planRepeats'), 'Повтори: 1 · літер: 2 · допуск 0,5 мм');
    await frame.waitForFunction(() => /Без кабелю: 2/.test(document.getElementById('wiringPanel').textContent));
    assert.match(await frame.textContent('#wiringPanel'), /Довжина неону: 0,20 м/);

    await frame.click('button[data-kind="cable"]');
    // The plan fits the drawing's paths (x 10…110, y 10…40 mm) into the canvas with 24 px margins.
    const point = await frame.evaluate(([x, y]) => {
      const c = document.getElementById('holePlan');
      const w = c.width - 48;
      const h = c.height - 48;
      const fit = Math.min(w / 100, h / 30);
      const box = c.getBoundingClientRect();
      return [box.left + 24 + (w - 100 * fit) / 2 + (x - 10) * fit, box.top + 24 + (h - 30 * fit) / 2 + (y - 10) * fit];
    }, [12, 10]);
    const offset = await frameOffset(page);
    await page.mouse.dblclick(point[0] + offset.x, point[1] + offset.y);
    await frame.waitForFunction(() => window.NeonPrintLab.holeDocument?.holes.length === 1);
    const doc = await frame.evaluate(() => window.NeonPrintLab.holeDocument);
    assert.deepEqual(doc.holes.map((h) => [h.kind, h.path, h.s, h.snap]), [['cable', 0, 5, 'start']]);
    await frame.waitForFunction(() => /Без кабелю: 1/.test(document.getElementById('wiringPanel').textContent));
    assert.deepEqual(problems, []);
  });

  test('mounting holes placed automatically through the placement script and the native features', async () => {
    const { page, frame, problems } = await openPrintPage(browser, desktop, { page: workbench });
    // A 400 mm stroke, and an L of 100 + 40 mm whose corner takes a hole.
    const long = '<svg xmlns="http://www.w3.org/2000/svg" width="420mm" height="80mm" viewBox="0 0 420 80"><path d="M10 10 H410" fill="none" stroke="#000"/><path d="M10 60 H110 V20" fill="none" stroke="#000"/></svg>';
    await page.evaluate((svg) => bhAddSvgSource('Кріплення.svg', svg, false), long);
    await frame.waitForFunction(() => document.getElementById('inputName').textContent === 'Кріплення.svg');
    await frame.click('#viewPlan');
    await frame.click('#placeMounts');
    await frame.waitForFunction(() => window.NeonPrintLab.holeDocument?.generated === true, null, { timeout: 20000 });
    const holes = await frame.evaluate(() => window.NeonPrintLab.holeDocument.holes);
    const along = (path) => holes.filter((h) => h.path === path).map((h) => Math.round(h.s * 1000) / 1000).sort((a, b) => a - b);
    assert.ok(holes.every((h) => h.kind === 'mount' && /^mount-\d+$/.test(h.id)));
    assert.deepEqual(along(0), [15, 200, 385]);
    assert.deepEqual(along(1), [15, 100, 125]);
    assert.deepEqual(problems, []);
  });
});

// Where the printing frame sits in the workbench page.
async function frameOffset(page) {
  return page.evaluate(() => {
    const box = document.getElementById('printingModeFrame').getBoundingClientRect();
    return { x: box.left, y: box.top };
  });
}
