// The source that the module pages follow, against the real program: a lettering source picked in
// the source list stays the input of the 3-D print and centreline tabs after a reload, though the
// list shows all sources and the sample drawings come first; a centreline built for it is shown
// again when the user comes back from another source, without building it anew.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, openRestoredWorkbench, startDesktop } from './desktop.mjs';

const LETTERING = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 120 60" width="120mm" height="60mm"><path d="M10 10L22 10L22 50L10 50Z"/><path d="M40 10L52 10L52 38L70 38L70 50L40 50Z"/></svg>`;

describe('the source the module pages follow', () => {
  let desktop, browser, page;
  const pageErrors = [];

  before(async () => {
    desktop = await startDesktop();
    browser = await launchBrowser();
    page = await openRestoredWorkbench(browser, desktop, pageErrors, { viewport: { width: 1500, height: 950 } });
  });
  after(async () => {
    await browser?.close();
    await desktop?.stop();
    assert.deepEqual(pageErrors, []);
  });

  const frameOf = async (id) => (await page.waitForSelector(`#${id}[src]`)).contentFrame();
  async function printInput() {
    await page.evaluate(() => window.BrennholtAPI.tabs.activate('printing'));
    const frame = await frameOf('printingModeFrame');
    await frame.waitForFunction(() => window.NeonPrintLab?.ready === true, null, { timeout: 30000 });
    await frame.waitForFunction(() => document.getElementById('inputName').dataset.sourceId !== '', null, { timeout: 10000 });
    return frame.textContent('#inputName');
  }
  async function centrelineFrame() {
    await page.evaluate(() => window.BrennholtAPI.tabs.activate('neon'));
    const frame = await frameOf('neonModeFrame');
    await frame.waitForFunction(() => window.BrennholtNeon?.ready === true && window.BrennholtNeon.sourceId !== null, null, { timeout: 30000 });
    return frame;
  }

  test('a picked lettering source is still the input of the 3-D print and centreline tabs after a reload', async () => {
    // The user's drawing, picked in the list, then the list shown whole again.
    const id = await page.evaluate((svg) => bhAddSvgSource('lettering.svg', svg, true).id, LETTERING);
    await page.evaluate(() => window.bhShowAllSelected());
    assert.equal(await page.evaluate(() => bhSourceState.viewMode), 'all');
    assert.equal(await printInput(), 'lettering.svg');
    // The session is saved shortly after a change.
    await page.waitForTimeout(1500);
    await page.reload();
    await page.waitForFunction(() => window.__bhSourceSessionRestored === true);
    assert.deepEqual(await page.evaluate(() => bhSourceState.sources.map((s) => s.displayName)), ['Brennholt · Логотип.svg', 'Brennholt · Напис.svg', 'lettering.svg']);
    assert.equal(await printInput(), 'lettering.svg');
    const centreline = await centrelineFrame();
    assert.equal(await centreline.evaluate(() => window.BrennholtNeon.sourceId), id);
    assert.equal(await centreline.textContent('#neonInputName'), 'lettering.svg');
  });

  test('centre lines built for a source are shown again after another source was picked, not built anew', async () => {
    let centreline = await centrelineFrame();
    const id = await centreline.evaluate(() => window.BrennholtNeon.sourceId);
    await centreline.click('#neonGenerate');
    await centreline.waitForFunction(() => document.getElementById('neonStatus').textContent === 'Траєкторія готова.', null, { timeout: 90000 });
    const built = await centreline.evaluate(() => window.BrennholtNeon.document);
    // Another source picked, then this one again.
    const other = await page.evaluate(() => bhSourceState.sources[0].id);
    await page.evaluate((i) => window.bhShowSource(i), other);
    await centreline.waitForFunction((i) => window.BrennholtNeon.sourceId === i, other, { timeout: 10000 });
    await page.evaluate((i) => window.bhShowSource(i), id);
    centreline = await centrelineFrame();
    await centreline.waitForFunction((i) => window.BrennholtNeon.sourceId === i, id, { timeout: 10000 });
    await centreline.waitForFunction(() => document.getElementById('neonStatus').textContent === 'Збережену траєкторію відновлено.', null, { timeout: 10000 });
    const again = await centreline.evaluate(() => window.BrennholtNeon.document);
    assert.equal(again.revision, built.revision);
    assert.deepEqual(again.edges, built.edges);
  });
});
