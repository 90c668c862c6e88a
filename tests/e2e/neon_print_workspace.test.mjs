// The export workspace's own settings and outputs in Chromium against the real program: the
// screenshot of the 3-D view saved as a PNG of the view's size through the checked save, and the
// STL quality, whose change builds the whole layout again before the parts are prepared (a
// coarser quality, fewer triangles) and whose plates STL then passes admesh.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { admesh, clean, prepared, savePlates, workspace as workspaceState } from './neon_print_export_steps.mjs';
import { startPrintSession } from './neon_print_page.mjs';

const svg = (d) => `<svg xmlns="http://www.w3.org/2000/svg" width="130mm" height="80mm" viewBox="0 0 130 80"><path d="${d}" fill="none" stroke="#000"/></svg>`;

// Width and height from a PNG's header.
function pngSize(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  assert.equal(bytes.subarray(12, 16).toString('latin1'), 'IHDR');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

describe('3-D print page: screenshot and STL quality of the export workspace', () => {
  let session, frame, page, dialog;

  before(async () => ({ page, frame, dialog } = session = await startPrintSession('brennholt-print-workspace-')));
  after(() => session?.close());

  const workspace = () => workspaceState(frame);
  const housing = () => frame.evaluate(() => window.NeonPrintLab.housing);
  const wholeLayout = (quality) =>
    frame.waitForFunction((q) => {
      const h = window.NeonPrintLab.housing;
      return h.scope === 'all' && h.quality === q && h.state === '✓ замкнений об’єм' && !h.building;
    }, quality, { timeout: 90000 });

  test('"Скріншот" saves the 3-D view as a PNG of its size; the plan view gives no PNG', async () => {
    await page.evaluate((text) => bhAddSvgSource('curve.svg', text, false), svg('M10 40 C40 0 90 80 120 40'));
    await frame.waitForFunction(() => document.getElementById('inputName').textContent === 'curve.svg', null, { timeout: 30000 });
    await frame.waitForTimeout(1000);
    await frame.click('#generateAll');
    await wholeLayout(0.05);
    await frame.click('#openExport');
    await prepared(frame);
    const target = path.join(dialog, 'neon-print-preview.png');
    writeFileSync(path.join(dialog, 'answer'), target);
    await frame.click('#printScreenshot');
    await frame.waitForFunction(() => window.NeonPrintLab.printWorkspace.state.status !== '', null, { timeout: 20000 });
    assert.equal((await workspace()).status, 'Скріншот збережено.');
    const size = await frame.evaluate(() => {
      const canvas = document.querySelector('#viewer3d canvas');
      return [canvas.width, canvas.height];
    });
    assert.ok(size[0] > 100 && size[1] > 100, JSON.stringify(size));
    assert.deepEqual(pngSize(readFileSync(target)), size);
    const requests = readFileSync(path.join(dialog, 'requests.jsonl'), 'utf8').trim().split('\n').map((line) => JSON.parse(line));
    assert.equal(requests.at(-1).suggestedName, 'neon-print-preview.png');

    await frame.click('#viewPlan');
    await frame.click('#printScreenshot');
    await frame.waitForFunction(() => window.NeonPrintLab.printWorkspace.state.status === 'Не вдалося створити PNG.', null, { timeout: 10000 });
    await frame.click('#view3d');
  });

  test('a coarser STL quality builds the whole layout again with fewer triangles; its plates STL passes admesh', async () => {
    const standard = await housing();
    assert.equal(await frame.inputValue('#printQuality'), '0.05');
    await frame.selectOption('#printQuality', '0.1');
    assert.equal((await workspace()).status, 'Застосуй налаштування, щоб оновити підготовку.');
    await frame.click('#printApply');
    assert.equal((await workspace()).status, 'Перебудовую макет із новою точністю…');
    await wholeLayout(0.1);
    await frame.waitForFunction(() => window.NeonPrintLab.printWorkspace.state.plan === 'draft', null, { timeout: 90000 });
    const coarse = await housing();
    assert.ok(coarse.triangles < standard.triangles, `${coarse.triangles} < ${standard.triangles}`);
    assert.equal(await frame.inputValue('#curveQuality'), '0.1');
    await frame.click('#printConfirm');
    const target = path.join(dialog, 'coarse.stl');
    const state = await savePlates(frame, dialog, target);
    assert.match(state.status, /^Збережено: деталей 1, столів 1, проміжок 3 мм\.$/);
    const { parts, ...counts } = admesh(target);
    assert.equal(parts, 1);
    assert.deepEqual(counts, clean);
    await frame.click('#printClose');
  });
});
