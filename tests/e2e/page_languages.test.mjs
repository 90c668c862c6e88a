// The page languages and the diagnostics drawer in Chromium against the real program: the
// stored language file wins at start, the language buttons, the core dictionary's translation
// of nodes added later, and the drawer's copy, save and clear.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, startDesktop } from './desktop.mjs';

const START_SETTLE_MS = 400;

describe('page languages and diagnostics drawer', () => {
  let desktop;
  let browser;
  let context;
  let page;
  const commands = [];
  const pageErrors = [];

  before(async () => {
    const userFolder = mkdtempSync(path.join(tmpdir(), 'brennholt-e2e-'));
    mkdirSync(path.join(userFolder, 'Brennholt'));
    writeFileSync(path.join(userFolder, 'Brennholt', 'ui_language.txt'), 'en');
    desktop = await startDesktop({ userFolder });
    browser = await launchBrowser();
    context = await browser.newContext({ viewport: { width: 1500, height: 950 }, acceptDownloads: true });
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: desktop.origin });
    page = await context.newPage();
    page.on('pageerror', (error) => pageErrors.push(error.message));
    page.on('request', (request) => {
      const url = new URL(request.url());
      if (url.pathname.startsWith('/invoke/ui_language')) commands.push([url.pathname.slice('/invoke/'.length), request.postData()]);
    });
    // Signed in through the one-time launch link, in a context that may use the clipboard.
    await page.goto(desktop.launchUrl);
    await page.waitForFunction(() => window.__BRENNHOLT__ !== undefined);
  });
  after(async () => {
    await browser?.close();
    const ended = await desktop?.stop();
    assert.equal(ended?.code, 0, desktop?.stderr());
  });

  const startState = () =>
    page.evaluate(() => ({
      lang: document.documentElement.lang,
      select: document.getElementById('uiLanguage').value,
      bhLanguage: window.bhLanguage,
      stored: localStorage.getItem('brennholt_ui_lang'),
      container: document.querySelector('#containerCard .card-title').textContent,
      result: document.querySelector('#resultSectionHeader h2').textContent,
      pressed: document.getElementById('uiLanguageEn').getAttribute('aria-pressed'),
    }));

  test('a language file "en" wins over a stored "uk": the page ends its start in English', async () => {
    await page.evaluate(() => localStorage.setItem('brennholt_ui_lang', 'uk'));
    await page.goto(`${desktop.origin}/index.html`);
    await page.waitForFunction(() => window.bhLanguage === 'en' && document.documentElement.lang === 'en');
    await page.waitForTimeout(START_SETTLE_MS);
    assert.deepEqual(await startState(), {
      lang: 'en',
      select: 'en',
      bhLanguage: 'en',
      stored: 'en',
      container: '2. CONTAINER',
      result: 'NEST RESULT',
      pressed: 'true',
    });
    assert.equal(readFileSync(path.join(desktop.userFolder, 'Brennholt', 'ui_language.txt'), 'utf8'), 'en');
    assert.deepEqual(pageErrors, []);
  });

  test('the button of the language shown sends no command; the other one switches and stores', async () => {
    commands.length = 0;
    await page.click('#uiLanguageEn');
    await page.waitForTimeout(300);
    assert.deepEqual(commands, []);

    await page.click('#uiLanguageUk');
    await page.waitForFunction(() => document.querySelector('#resultSectionHeader h2').textContent === 'РЕЗУЛЬТАТ РОЗКЛАДКИ');
    assert.deepEqual(commands, [['ui_language_set', JSON.stringify({ language: 'uk' })]]);
    assert.equal(await page.textContent('#containerCard .card-title'), '2. КОНТЕЙНЕР');
    assert.equal(readFileSync(path.join(desktop.userFolder, 'Brennholt', 'ui_language.txt'), 'utf8'), 'uk');
  });

  test('the translators: progress phrases, added nodes, untranslatable text, and the way back', async () => {
    const result = await page.evaluate(async () => {
      const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0));
      const switchTo = async (language) => {
        document.getElementById(language === 'en' ? 'uiLanguageEn' : 'uiLanguageUk').click();
        await nextTurn();
      };
      const texts = () => {
        const walker = document.createTreeWalker(document.getElementById('bhWorkbench'), NodeFilter.SHOW_TEXT);
        const out = [];
        for (let node = walker.nextNode(); node; node = walker.nextNode()) out.push(node.data);
        return out;
      };
      // The workbench's texts once nothing has changed them for 200 ms: a page still drawing
      // its sources, or a status line that a timer updates, is not a translation fault.
      const settledTexts = async () => {
        let last = texts();
        for (let tries = 0; tries < 50; tries++) {
          await new Promise((resolve) => setTimeout(resolve, 200));
          const now = texts();
          if (JSON.stringify(now) === JSON.stringify(last)) return now;
          last = now;
        }
        return last;
      };
      const before = await settledTexts();
      await switchTo('en');
      const added = document.createElement('label');
      added.textContent = 'Кандидати патерну';
      const guarded = document.createElement('span');
      guarded.setAttribute('translate', 'no');
      guarded.textContent = 'Ширина, мм';
      document.getElementById('solverSettingsPattern').append(added, guarded);
      await nextTurn();
      const out = {
        progress: bhTranslateResultProgressLabel('Швидка оцінка · лист 2 · підготовка', true),
        counted: bhTranslateResultProgressLabel('3 Контейнери', true),
        added: added.textContent,
        guarded: guarded.textContent,
        langLabel: document.getElementById('langLabel').textContent,
        width: document.getElementById('sheetW').closest('label').firstChild.data,
      };
      added.remove();
      guarded.remove();
      await switchTo('uk');
      const after = await settledTexts();
      // The texts that did not come back, each beside what it was before.
      out.restored = after.map((text, i) => [before[i], text]).filter(([was, now]) => was !== now);
      if (after.length !== before.length) out.restored.push([before.length, after.length]);
      return out;
    });
    assert.deepEqual(result, {
      progress: 'Fast estimate · sheet 2 · preparing',
      counted: '3 Контейнери',
      added: 'Pattern candidates',
      guarded: 'Ширина, мм',
      langLabel: 'Мова / Language',
      width: 'Width, mm',
      restored: [],
    });
  });

  test('the drawer copies the whole log, saves it as a dated text file and clears to one line', async () => {
    await page.evaluate(() => {
      document.getElementById('debugDrawer').open = true;
      window.__bhDebugLog('ui', 'line for the copy');
    });
    await page.click('#debugCopy');
    await page.waitForFunction(() => document.getElementById('debugCopy').textContent === 'Скопійовано');
    const [clipboard, log] = await page.evaluate(async () => [await navigator.clipboard.readText(), window.__bhDebugText()]);
    assert.equal(clipboard, log);
    assert.match(log, /UI {2}line for the copy/);
    await page.waitForFunction(() => document.getElementById('debugCopy').textContent === 'Копіювати лог', null, { timeout: 3000 });

    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#debugSave')]);
    assert.match(download.suggestedFilename(), /^Brennholt_diagnostics_\d{4}-\d{2}-\d{2}T\d{2}-\d{2}-\d{2}-\d{3}Z\.txt$/);
    const saved = readFileSync(await download.path(), 'utf8');
    assert.equal(saved, await page.evaluate(() => window.__bhDebugText()));

    await page.click('#debugClear');
    const view = await page.textContent('#debugLog');
    assert.match(view, /^\[\d{2}:\d{2}:\d{2}\] LOG {2}cleared$/);
    assert.deepEqual(pageErrors, []);
  });
});
