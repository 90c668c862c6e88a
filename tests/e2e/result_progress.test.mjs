// The common result progress and the parts that did not fit, through the real program: reports
// of a mode the user has left are ignored, a solver's report counts for both of its
// containers, labels name their mode before translation, and the unplaced cards: 16 at most,
// masks in red at the card's scale, and a part too large for the sheet after a real run.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { emptySessionFolder, launchBrowser, openRestoredWorkbench, startDesktop } from './desktop.mjs';

describe('result progress and unplaced parts through the real program', () => {
  let desktop;
  let browser;
  let page;
  const pageErrors = [];

  const choose = (fields) =>
    page.evaluate((fields) => {
      for (const [id, value] of Object.entries(fields)) {
        const field = document.getElementById(id);
        field.value = String(value);
        field.dispatchEvent(new Event('change', { bubbles: true }));
      }
    }, fields);
  const bar = () =>
    page.evaluate(() => {
      const wrap = document.getElementById('resultProgressWrap');
      const label = document.getElementById('resultProgressLabel');
      return { width: document.getElementById('resultProgressBar').style.width, now: wrap.getAttribute('aria-valuenow'), owner: wrap.dataset.progressOwner, raw: label.dataset.brennholtProgressLabel, shown: label.textContent, text: wrap.getAttribute('aria-valuetext') };
    });

  before(async () => {
    const userFolder = emptySessionFolder();
    desktop = await startDesktop({ userFolder });
    browser = await launchBrowser();
    page = await openRestoredWorkbench(browser, desktop, pageErrors, { viewport: { width: 1500, height: 950 } });
  });
  after(async () => {
    await browser?.close();
    await desktop?.stop();
    assert.deepEqual(pageErrors, []);
  });

  test('progress follows the mode shown: owners, labels and their translation', async () => {
    await choose({ sheetMode: 'sheets', solverMode: 'pattern' });
    assert.equal(await page.evaluate(() => __bhSetResultProgress(25, 'sheet 2 / 3')), true);
    // Kept as it came, shown in the page language.
    assert.deepEqual(await bar(), { width: '25%', now: '25', owner: 'pattern:sheets', raw: 'Патерн · sheet 2 / 3', shown: 'Патерн · лист 2 / 3', text: 'Патерн · лист 2 / 3' });
    // A fast estimate reporting while the pattern mode is shown moves nothing.
    assert.equal(await page.evaluate(() => __bhFastProgress(80, 'Швидка оцінка · лист 4')), false);
    assert.equal((await bar()).width, '25%');

    await choose({ solverMode: 'fullnest' });
    assert.equal(await page.evaluate(() => __bhSetResultProgress(40, 'a', false, 'fullnest')), true);
    await choose({ sheetMode: 'irregular', solverMode: 'fullnest' });
    assert.equal(await page.evaluate(() => __bhSetResultProgress(60, 'b', true, 'fullnest')), true);
    // Each mode shows its own progress: the containers mode starts from its idle bar.
    const indeterminate = await bar();
    assert.deepEqual([indeterminate.width, indeterminate.now, indeterminate.owner, indeterminate.raw], ['0%', null, 'fullnest:irregular', 'Швидка оцінка · b']);
    assert.equal(await page.evaluate(() => document.getElementById('resultProgressWrap').classList.contains('indeterminate')), true);
    assert.deepEqual(await page.evaluate(() => [__bhIrregularProgress(70, 'Контейнери · 1/2'), __bhFastProgress(10, 'x'), __bhPatternProgress(10, 'x')]), [true, false, false]);

    await page.click('#uiLanguageEn');
    await page.waitForFunction(() => document.getElementById('resultProgressLabel').textContent === 'Fast estimate · Containers · 1/2');
    assert.equal(await page.evaluate(() => __bhSetResultProgress(5, 'проходи 3/6', false, 'fullnest:irregular')), true);
    assert.deepEqual([(await bar()).raw, (await bar()).shown], ['Швидка оцінка · проходи 3/6', 'Fast estimate · passes 3/6']);
    await page.evaluate(() => __bhResetResultProgress());
    assert.deepEqual([(await bar()).width, (await bar()).raw, (await bar()).shown], ['0%', 'очікує запуску', 'waiting to run']);
    await page.click('#uiLanguageUk');
    await choose({ sheetMode: 'sheets', solverMode: 'tivver' });
  });

  test('unplaced parts: 16 cards and the count of the rest; a mask drawn red at the card scale', async () => {
    const cards = await page.evaluate(() => {
      const parts = Array.from({ length: 20 }, (_, index) => ({ part: { index, w: 4, h: 2, mask: new Uint8Array(8).fill(1) } }));
      __bhShowUnplacedResult(parts);
      const panel = document.getElementById('unplacedResult');
      return {
        placedAfterRun: document.getElementById('bhPrimaryDesktopButton').nextElementSibling === panel,
        shown: !panel.hidden && panel.style.display === 'block',
        title: panel.querySelector('.unplaced-title').textContent,
        captions: [...panel.querySelectorAll('.unplaced-card')].map((card) => card.textContent),
        last: panel.lastElementChild.textContent,
      };
    });
    assert.deepEqual(cards, {
      placedAfterRun: true,
      shown: true,
      title: '20 деталей не помістилися в розкладку',
      captions: Array.from({ length: 16 }, (_, i) => `Деталь ${i + 1}`),
      last: 'І ще 4…',
    });

    // 400 × 100 pixels, the left half solid: 120 × 30 on the card, red where solid.
    const picture = await page.evaluate(async () => {
      const mask = new Uint8Array(400 * 100);
      for (let y = 0; y < 100; y++) mask.fill(1, y * 400, y * 400 + 200);
      __bhShowUnplacedResult([{ index: 6, w: 400, h: 100, mask }]);
      const image = document.querySelector('#unplacedResult .unplaced-card img');
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return { size: [image.naturalWidth, image.naturalHeight], solid: [...context.getImageData(10, 10, 1, 1).data], empty: [...context.getImageData(110, 10, 1, 1).data], caption: document.querySelector('#unplacedResult .unplaced-card').textContent };
    });
    assert.deepEqual(picture, { size: [120, 30], solid: [208, 32, 48, 255], empty: [0, 0, 0, 0], caption: 'Деталь 7' });

    // The panel empties on a change of the solver.
    await choose({ solverMode: 'fullnest' });
    assert.equal(await page.evaluate(() => document.getElementById('unplacedResult').hidden && document.getElementById('unplacedResult').childElementCount), 0);
  });

  test('a part larger than the sheet shows its card after a real fast estimate; pressing RUN empties the panel', async () => {
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="600mm" height="120mm" viewBox="0 0 600 120"><rect x="0" y="0" width="500" height="100"/><rect x="520" y="0" width="50" height="50"/></svg>';
    await page.setInputFiles('#bhSourceFiles', { name: 'wide.svg', mimeType: 'image/svg+xml', buffer: Buffer.from(svg) });
    await page.waitForFunction(() => window.__brennholtSourceReady === true && sourceArchive.physicalParts?.length === 2);
    await choose({ sheetW: 400, sheetH: 300, margin: 10, gap: 4, solverMode: 'fullnest' });
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.fsRunning === true, null, { timeout: 10000 });
    await page.waitForFunction(() => window.fsRunning === false && !window.bhAnySolverBusy(), null, { timeout: 120000 });
    const shown = await page.evaluate(() => ({
      title: document.querySelector('#unplacedResult .unplaced-title')?.textContent,
      cards: [...document.querySelectorAll('#unplacedResult .unplaced-card')].map((card) => [card.textContent, card.querySelector('img, svg')?.localName]),
      progress: document.getElementById('resultProgressLabel').dataset.brennholtProgressLabel,
    }));
    assert.equal(shown.title, '1 деталей не помістилися в розкладку');
    assert.equal(shown.cards.length, 1);
    assert.match(shown.cards[0][0], /^Деталь [12]$/);
    assert.equal(shown.progress, 'Швидка оцінка · не помістилось · 1');
    await page.evaluate(() => document.getElementById('runPrimarySolver').click());
    assert.equal(await page.evaluate(() => document.getElementById('unplacedResult').hidden), true);
    await page.waitForFunction(() => window.fsRunning === false && !window.bhAnySolverBusy(), null, { timeout: 120000 });
  });
});
