// Guided help in Chromium against the real program: the first-start welcome, the workbench
// tour with its skipped steps, the local "?" hints, the module tours with their opt-out and help
// buttons (the module pages answered by fixture pages), the help dialog and the manual dialog.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';

// The third step's section lies in a box that clips it away: no scroll brings it into view.
const boxesFixture = `<!doctype html><html><head><meta charset="utf-8"><style>
aside { height: 300px; overflow: auto; } section { height: 260px; margin: 8px; border: 1px solid #555; } .clipped { height: 0; overflow: hidden; }</style></head>
<body><aside>${['boxSetupSettings', 'boxFaceSettings', 'boxBendSettings', 'boxMountSettings', 'previewTabs', 'boxOutputSettings', 'tubeStockSettings']
  .map((id) => (id === 'boxBendSettings' ? `<div class="clipped"><section id="${id}">${id}</section></div>` : `<section id="${id}">${id}</section>`))
  .join('')}<button id="printTubeSchemeBtn">print</button></aside></body></html>`;
const neonFixture = `<!doctype html><html><head><meta charset="utf-8"></head><body><aside><h1>Centreline
<button class="bh-module-help" data-module-help="input">?</button></h1><select id="mode"></select><button id="generate">go</button></aside>
<script>window.BrennholtNeon = { ready: true, setLanguage() {}, setVisible() {}, handleShortcut() {} };</script></body></html>`;

describe('guided help', () => {
  let desktop;
  let browser;
  let page;
  const pageErrors = [];

  const card = () =>
    page.evaluate(() => {
      const $ = (id) => document.getElementById(id);
      return {
        shown: !$('bhTourCard').hidden,
        mode: $('bhTourCard').dataset.mode,
        section: $('bhTourCard').dataset.section,
        title: $('bhTourTitle').textContent,
        progress: $('bhTourProgress').textContent,
        skip: $('bhTourSkip').hidden ? null : $('bhTourSkip').textContent,
        back: $('bhTourBack').hidden ? null : $('bhTourBack').textContent,
        next: $('bhTourNext').textContent,
        blocker: !$('bhTourBlocker').hidden,
        optOut: !$('bhTourOptOut').hidden,
      };
    });
  const stored = (key) => page.evaluate((k) => localStorage.getItem(k), key);

  before(async () => {
    desktop = await startDesktop();
    browser = await launchBrowser();
    page = await openWorkbench(browser, desktop, { viewport: { width: 1400, height: 900 }, firstStart: true });
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await page.route(/\/boxes\/index\.html\?/, (route) => route.fulfill({ contentType: 'text/html; charset=utf-8', body: boxesFixture }));
    await page.route(/\/centerline\/index\.html\?/, (route) => route.fulfill({ contentType: 'text/html; charset=utf-8', body: neonFixture }));
  });
  after(async () => {
    await browser?.close();
    const ended = await desktop?.stop();
    assert.equal(ended?.code, 0, desktop?.stderr());
  });

  test('first start: the language welcome, the invitation, eight steps, and done for good', async () => {
    await page.waitForFunction(() => document.getElementById('bhTourCard')?.hidden === false);
    assert.deepEqual(await card(), {
      shown: true, mode: 'welcome', section: 'nesting', title: 'Оберіть мову',
      progress: '', skip: null, back: null, next: 'Продовжити', blocker: false, optOut: false,
    });
    await page.click('#uiLanguageEn');
    await page.waitForFunction(() => document.getElementById('bhTourTitle').textContent === 'Choose your language');
    await page.click('#bhTourNext');
    const invite = await card();
    assert.deepEqual([invite.title, invite.skip, invite.next], ['Get to know Brennholt', 'Skip', 'Take a tour']);
    await page.waitForTimeout(300); // the spotlight glides for 0.16 s
    const [tourButton, spot] = await page.evaluate(() => [document.getElementById('bhTourRestart'), document.getElementById('bhTourSpotlight')].map((e) => e.getBoundingClientRect().left));
    assert.equal(Math.round(spot), Math.round(tourButton) - 7);

    await page.click('#bhTourNext');
    const titles = [];
    for (;;) {
      const step = await card();
      titles.push([step.title, step.progress]);
      if (step.next === 'Finish') break;
      await page.click('#bhTourNext');
    }
    assert.equal(titles.length, 8);
    assert.deepEqual(titles[0], ['1. SOURCES', '1 / 8']);
    assert.deepEqual(titles.at(-1), ['8. EXPORT AND COREL', '8 / 8']);
    assert.equal(await stored('brennholt_guided_help_v1_done'), null);
    await page.click('#bhTourNext');
    assert.equal((await card()).shown, false);
    assert.equal(await stored('brennholt_guided_help_v1_done'), '1');
    await page.reload();
    await page.waitForTimeout(900);
    assert.equal((await card()).shown, false, 'the welcome never returns');
    await page.click('#uiLanguageUk');
  });

  test('a hidden step is skipped both ways; Escape ends the tour; the tour button does nothing in the letters section', async () => {
    await page.evaluate(() => localStorage.removeItem('brennholt_guided_help_v1_done'));
    const log = [];
    await page.exposeFunction('recordLog', (line) => log.push(line));
    await page.evaluate(() => {
      const previous = window.__bhDebugLog;
      window.__bhDebugLog = (kind, text) => {
        window.recordLog(`${kind} ${text}`);
        return previous?.(kind, text);
      };
      document.getElementById('sheetW').closest('.card').style.display = 'none';
    });
    await page.click('#bhTourRestart');
    assert.equal((await card()).title, '1. ДЖЕРЕЛА');
    await page.click('#bhTourNext');
    await page.click('#bhTourNext');
    assert.equal((await card()).title, '4. ОРІЄНТАЦІЯ І ПОВОРОТИ');
    await page.click('#bhTourBack');
    assert.equal((await card()).title, '2. ПЕРЕВІРТЕ ДЖЕРЕЛО');
    assert.deepEqual(log.filter((line) => line.includes('skip unavailable')), ['ui GUIDED HELP · skip unavailable step 3 · sheet', 'ui GUIDED HELP · skip unavailable step 3 · sheet']);
    await page.keyboard.press('Escape');
    assert.equal((await card()).shown, false);
    assert.equal(await stored('brennholt_guided_help_v1_done'), '1');
    await page.evaluate(() => (document.getElementById('sheetW').closest('.card').style.display = ''));

    await page.click('#letterPrintingModeBtn');
    await page.click('#bhTourRestart');
    assert.equal((await card()).shown, false);
    await page.click('#nestingModeBtn');
  });

  test('a local "?" shows one step with OK and Close, stores nothing, and follows a language change', async () => {
    await page.evaluate(() => localStorage.removeItem('brennholt_guided_help_v1_done'));
    await page.click('#solverRouterCard .bh-help-q');
    assert.deepEqual(await card(), {
      shown: true, mode: 'tour', section: 'nesting', title: '5. АЛГОРИТМ',
      progress: '', skip: null, back: 'Закрити', next: 'OK', blocker: true, optOut: false,
    });
    await page.evaluate(() => {
      document.getElementById('uiLanguage').value = 'en';
      document.getElementById('uiLanguage').dispatchEvent(new Event('change'));
    });
    await page.waitForFunction(() => document.getElementById('bhTourTitle').textContent === '5. ALGORITHM');
    assert.equal((await card()).next, 'OK');
    await page.click('#bhTourNext');
    assert.equal((await card()).shown, false);
    assert.equal(await stored('brennholt_guided_help_v1_done'), null);
    await page.evaluate(() => {
      document.getElementById('uiLanguage').value = 'uk';
      document.getElementById('uiLanguage').dispatchEvent(new Event('change'));
      localStorage.setItem('brennholt_guided_help_v1_done', '1');
    });
  });

  test('with many sources and the page scrolled down, every card of the tour opens inside the visible page', async () => {
    const added = await page.evaluate(() => {
      const plate = '<svg xmlns="http://www.w3.org/2000/svg" width="40mm" height="20mm" viewBox="0 0 40 20"><rect width="40" height="20"/></svg>';
      const ids = Array.from({ length: 24 }, (_, i) => bhAddSvgSource(`plate-${i + 1}.svg`, plate, false).id);
      bhRenderSources();
      return ids;
    });
    const scrollDown = () =>
      page.evaluate(() => {
        window.scrollTo(0, document.documentElement.scrollHeight);
        for (const element of document.querySelectorAll('.side, .workspace')) element.scrollTop = element.scrollHeight;
      });
    await scrollDown();
    await page.click('#bhTourRestart');
    const view = await page.evaluate(() => ({ width: innerWidth, height: innerHeight }));
    const cards = [];
    for (;;) {
      await page.waitForTimeout(400); // the smooth scroll to the step and the card's second placing
      const placed = await page.evaluate(() => {
        const box = document.getElementById('bhTourCard').getBoundingClientRect();
        return { title: document.getElementById('bhTourTitle').textContent, top: Math.round(box.top), bottom: Math.round(box.bottom), left: Math.round(box.left), right: Math.round(box.right) };
      });
      cards.push(placed);
      assert.ok(placed.top >= 0 && placed.left >= 0 && placed.bottom <= view.height && placed.right <= view.width, JSON.stringify({ view, placed }));
      if ((await card()).next === 'Готово') break;
      await scrollDown();
      await page.click('#bhTourNext');
    }
    await page.keyboard.press('Escape');
    assert.equal(cards.length, 8);
    assert.equal(cards[0].title, '1. ДЖЕРЕЛА');
    await page.evaluate((ids) => {
      for (const id of ids) bhDeleteSource(id);
      bhRenderSources();
      window.scrollTo(0, 0);
    }, added);
  });

  test('module tours open on every entry until switched off; tabs stay usable and leaving restores the page', async () => {
    await page.click('#compositeModeBtn');
    await page.waitForFunction(() => document.getElementById('bhTourCard').dataset.section === 'composite' && !document.getElementById('bhTourCard').hidden);
    const first = await card();
    assert.deepEqual([first.title, first.progress, first.optOut, first.blocker], ['Короби: список і кількість', '1 / 8', true, true]);
    const frame = page.frameLocator('#compositeModeFrame');
    await page.keyboard.press('Escape');
    await frame.locator('aside').evaluate((aside) => (aside.scrollTop = 40));
    await page.click('#nestingModeBtn');
    await page.click('#compositeModeBtn');
    await page.waitForFunction(() => document.getElementById('bhTourCard').dataset.section === 'composite' && !document.getElementById('bhTourCard').hidden);
    await page.click('#bhTourNext');
    // The clipped third step is passed over; every step lit lies in view.
    await page.click('#bhTourNext');
    assert.deepEqual([(await card()).title, (await card()).progress], ['Каркас і монтажні отвори', '4 / 8']);
    const lit = await page.evaluate(() => {
      const spot = document.getElementById('bhTourSpotlight').getBoundingClientRect();
      const frame = document.getElementById('compositeModeFrame').getBoundingClientRect();
      return spot.height > 20 && spot.top >= frame.top - 8 && spot.bottom <= frame.bottom + 8;
    });
    assert.equal(lit, true);
    await page.click('#bhTourNext');
    const moved = await frame.locator('aside').evaluate((aside) => aside.scrollTop);
    assert.notEqual(moved, 40);
    await page.keyboard.press('Escape');
    assert.equal(await frame.locator('aside').evaluate((aside) => aside.scrollTop), 40, 'the scroll position is back');
    await page.click('#nestingModeBtn');
    await page.click('#compositeModeBtn');
    await page.waitForFunction(() => document.getElementById('bhTourCard').dataset.section === 'composite' && !document.getElementById('bhTourCard').hidden);
    await page.click('#nestingModeBtn');
    assert.equal((await card()).shown, false, 'the tabs stay usable and leaving closes the tour');
    assert.equal(await stored('brennholt_module_tour_v1_composite_hidden'), null);

    await page.click('#compositeModeBtn');
    await page.waitForFunction(() => document.getElementById('bhTourCard').dataset.section === 'composite' && !document.getElementById('bhTourCard').hidden);
    await page.click('#bhTourSuppress');
    assert.equal(await stored('brennholt_module_tour_v1_composite_hidden'), '1');
    await page.keyboard.press('Escape');
    await page.click('#nestingModeBtn');
    await page.click('#compositeModeBtn');
    await page.waitForTimeout(600);
    assert.equal((await card()).shown, false, 'switched off');
    assert.equal(await stored('brennholt_guided_help_v1_done'), '1');
    await page.click('#nestingModeBtn');
  });

  test('a module help button shows its one step without the opt-out', async () => {
    await page.evaluate(() => localStorage.setItem('brennholt_module_tour_v1_neon_hidden', '1'));
    await page.click('#neonModeBtn');
    const frame = page.frameLocator('#neonModeFrame');
    await frame.locator('[data-module-help="input"][data-help-bound="1"]').waitFor();
    assert.equal(await frame.locator('[data-module-help="input"]').getAttribute('title'), 'Підказка: Вибери джерело');
    await frame.locator('[data-module-help="input"]').click();
    const step = await card();
    assert.deepEqual([step.section, step.title, step.progress, step.next, step.optOut], ['neon', 'Вибери джерело', '', 'OK', false]);
    await page.click('#bhTourNext');
    // A click beside a hint shown on its own closes it, as does leaving the tab.
    await frame.locator('[data-module-help="input"]').click();
    assert.equal((await card()).shown, true);
    await page.mouse.click(1300, 800);
    assert.equal((await card()).shown, false);
    await frame.locator('[data-module-help="input"]').click();
    await page.click('#nestingModeBtn');
    assert.equal((await card()).shown, false);
  });

  test('the help dialog opens the manual in either language and gives the focus back', async () => {
    await page.click('#bhHelpBtn');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'bhHelpClose');
    assert.equal(await page.evaluate(() => document.getElementById('bhHelpBody').firstElementChild.id), 'bhManualEntry');
    await page.click('[data-bh-manual="en"]');
    await page.waitForFunction(() => document.getElementById('bhManualDialog').open);
    assert.match(await page.getAttribute('#bhManualFrame', 'src'), /help\/manual-en\.html$/);
    // The manual loads into the frame after the dialog opens.
    const manual = page.frameLocator('#bhManualFrame');
    await manual.locator('#tube-frame').waitFor({ state: 'attached' });
    assert.equal(await manual.locator('#tube-frame').count(), 1);
    await page.click('#bhManualClose');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.bhManual), 'en');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => [document.getElementById('bhHelpModal').getAttribute('aria-hidden'), document.activeElement.id].join()), 'true,bhHelpBtn');
    assert.deepEqual(pageErrors, []);
  });
});
