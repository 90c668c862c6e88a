// The CorelDRAW add-in installer panel in the real workbench. This system has no CorelDRAW, so
// the panel's three commands are answered by the test (the availability check too, where the
// test says so); everything else is the running program.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, startDesktop } from './desktop.mjs';

const hex = (digit) => digit.repeat(64);

function row(id, overrides = {}) {
  return {
    id,
    label: 'CorelDRAW 2022/2023 / v24',
    arch: 'x64',
    destination: 'C:\\Program Files\\Corel\\CorelDRAW Graphics Suite 2022\\Programs64\\Addons\\Brennholt0153',
    safe: true,
    running: false,
    verified: false,
    legacy: false,
    state: 'missing',
    ...overrides,
  };
}

describe('CorelDRAW installer panel', () => {
  let desktop;
  let browser;
  let context;

  // One browser context signed in once through the launch link; each test opens its own page.
  before(async () => {
    desktop = await startDesktop();
    browser = await launchBrowser();
    context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
    await context.addInitScript(() => {
      localStorage.setItem('brennholt_guided_help_v1_done', '1');
      for (const mode of ['composite', 'neon', 'printing']) localStorage.setItem(`brennholt_module_tour_v1_${mode}_hidden`, '1');
    });
    const first = await context.newPage();
    await first.goto(desktop.launchUrl);
    await first.waitForFunction(() => window.__BRENNHOLT__ !== undefined);
    await first.close();
  });
  after(async () => {
    await browser?.close();
    const ended = await desktop?.stop();
    assert.equal(ended?.code, 0, desktop?.stderr());
  });

  // A workbench in English whose installer commands answer from `answers`: a value is the
  // JSON answer, an Error its error text; commands not named go to the program.
  async function workbench(answers) {
    const page = await context.newPage();
    const calls = [];
    await page.route(/\/invoke\/corel_toolbar_/, async (route) => {
      const name = new URL(route.request().url()).pathname.split('/').pop();
      if (!(name in answers)) return route.continue();
      calls.push([name, JSON.parse(route.request().postData() || '{}')]);
      const answer = await (typeof answers[name] === 'function' ? answers[name](calls.at(-1)[1]) : answers[name]);
      if (answer instanceof Error) return route.fulfill({ status: 400, contentType: 'text/plain', body: answer.message });
      return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answer) });
    });
    await page.goto(`${desktop.origin}/index.html`);
    await page.waitForFunction(() => window.__BRENNHOLT__ !== undefined && window.__bhDesktopBridgeStarted);
    await page.click('#uiLanguageEn');
    return { page, calls };
  }

  async function openPanel(page) {
    await page.click('#bhCorelToolbarHeader');
    await page.waitForSelector('#bhCorelToolbarDialog[open]');
    await page.waitForFunction(() => !document.getElementById('bhCorelToolbarRefresh').disabled);
  }
  const status = (page) => page.textContent('#bhCorelToolbarStatus');

  test('without the installer (false or a failing check) neither entry point appears', async () => {
    for (const available of [false, new Error('corel_toolbar_available failed')]) {
      const { page, calls } = await workbench({ corel_toolbar_available: available });
      await page.waitForFunction(() => document.readyState === 'complete');
      await page.waitForTimeout(300);
      assert.deepEqual(calls.map(([name]) => name), ['corel_toolbar_available'], 'asked once');
      assert.equal(await page.$('#bhCorelToolbarHeader'), null);
      await page.click('#helpBtn');
      assert.equal(await page.$('#bhCorelToolbarSettings'), null);
      await page.close();
    }
  });

  test('the program offers it: both entry points, and an empty machine shows the none text', async () => {
    const { page } = await workbench({ corel_toolbar_scan: { packaged: false, targets: [] } });
    await page.waitForSelector('#bhCorelToolbarHeader');
    assert.equal(await page.getAttribute('#bhCorelToolbarHeader', 'aria-label'), 'Install CorelDRAW plugin');
    // First in the header's group of link buttons, ahead of the website button.
    assert.deepEqual(await page.evaluate(() => {
      const button = document.getElementById('bhCorelToolbarHeader');
      return [button.parentElement.id, button.parentElement.firstElementChild === button, button.nextElementSibling.id];
    }), ['bhSocialLinks', true, 'bhWebsiteBtn']);
    await page.click('#helpBtn');
    assert.equal(await page.textContent('#bhCorelToolbarSettings'), 'Install CorelDRAW plugin');
    await page.click('#bhCorelToolbarSettings');
    await page.waitForSelector('#bhCorelToolbarDialog[open]');
    await page.waitForFunction(() => document.getElementById('bhCorelToolbarStatus').textContent.startsWith('No '));
    assert.equal(await status(page), 'No CorelDRAW X3 or X7 and later installations were found.');
    assert.equal(await page.textContent('#bhCorelToolbarEdition'), 'The toolbar for X7 and later will open this EXE version of Brennholt.');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'bhCorelToolbarClose');
    const style = await page.evaluate(() => {
      const s = getComputedStyle(document.getElementById('bhCorelToolbarDialog'));
      return [s.width, s.borderRadius, s.backgroundColor];
    });
    assert.deepEqual(style, ['680px', '14px', 'rgb(20, 30, 41)']);
    await page.close();
  });

  test('eight selected rows disable Install until one is unselected; a running row stays unselectable', async () => {
    const targets = [...'01234567'].map((d) => row(hex(d)));
    targets.push(row(hex('8'), { running: true }), row(hex('9'), { safe: false }));
    const { page } = await workbench({ corel_toolbar_scan: { packaged: true, targets } });
    await page.waitForSelector('#bhCorelToolbarHeader');
    await openPanel(page);
    assert.equal(await page.textContent('#bhCorelToolbarEdition'), 'The toolbar for X7 and later will open this MSIX version of Brennholt.');
    const boxes = page.locator('#bhCorelToolbarList input[type=checkbox]');
    assert.equal(await boxes.count(), 10);
    assert.equal(await boxes.nth(8).isDisabled(), true);
    assert.equal(await boxes.nth(9).isDisabled(), true);
    assert.match(await page.textContent('[data-id="' + hex('8') + '"] .bh-corel-line'), /CorelDRAW is open\. Close it and try again\.$/);
    assert.equal(
      await page.textContent('[data-id="' + hex('0') + '"] b'),
      'CorelDRAW 2022/2023 / v24 · x64',
    );
    for (let i = 0; i < 8; ++i) await boxes.nth(i).check();
    assert.equal(await page.isDisabled('#bhCorelToolbarInstall'), true);
    assert.equal(await status(page), 'Select 1 to 7 versions at a time.');
    // A language change while the panel is open repaints what it already shows.
    const switchTo = (language) =>
      page.evaluate((value) => {
        const select = document.getElementById('uiLanguage');
        select.value = value;
        select.dispatchEvent(new Event('change'));
      }, language);
    await switchTo('uk');
    assert.equal(await status(page), 'Вибери від 1 до 7 версій за один раз.');
    assert.equal(await page.textContent('[data-id="' + hex('0') + '"] .bh-corel-line'), 'Плагін не встановлено · Експериментальна сумісність');
    assert.equal(await page.textContent('#bhCorelToolbarRefresh'), 'Оновити список');
    await switchTo('en');
    assert.equal(await status(page), 'Select 1 to 7 versions at a time.');
    await boxes.nth(3).uncheck();
    assert.equal(await page.isDisabled('#bhCorelToolbarInstall'), false);
    assert.equal(await status(page), '');
    await page.close();
  });

  test('a build that carries only a placeholder add-in library says so in both languages and installs nothing', async () => {
    const { page, calls } = await workbench({
      corel_toolbar_scan: { packaged: false, targets: [row(hex('1'))] },
      corel_toolbar_install: new Error('placeholder_payload'),
    });
    await page.waitForSelector('#bhCorelToolbarHeader');
    await openPanel(page);
    await page.locator('#bhCorelToolbarList input[type=checkbox]').first().check();
    await page.click('#bhCorelToolbarInstall');
    await page.waitForFunction(() => !document.getElementById('bhCorelToolbarInstall').disabled || document.getElementById('bhCorelToolbarStatus').textContent.includes('placeholder'));
    assert.equal(
      await status(page),
      'This build of Brennholt carries no CorelDRAW plugin library, only a placeholder: nothing was installed. Install from a release build.',
    );
    await page.evaluate(() => {
      const select = document.getElementById('uiLanguage');
      select.value = 'uk';
      select.dispatchEvent(new Event('change'));
    });
    assert.equal(
      await status(page),
      'Ця збірка Brennholt не містить бібліотеки плагіна CorelDRAW, лише заглушку: нічого не встановлено. Встанови з випускної збірки.',
    );
    assert.deepEqual(calls.map(([name]) => name), ['corel_toolbar_scan', 'corel_toolbar_install']);
    await page.close();
  });

  test('an installed X3 row shows the macro text and an Open button; a running CorelDRAW opens as success', async () => {
    const x3 = row(hex('a'), { label: 'CorelDRAW X3 / v13 · GMS', arch: 'x86', legacy: true, verified: true });
    const busy = row(hex('b'));
    let releaseInstall;
    const { page, calls } = await workbench({
      corel_toolbar_scan: { packaged: false, targets: [x3, busy] },
      corel_toolbar_install: ({ ids }) =>
        new Promise((resolve) => (releaseInstall = resolve)).then(() =>
          ids.map((id) => ({ id, state: id === x3.id ? 'installed' : 'files_busy' })),
        ),
      corel_toolbar_open: null,
    });
    await page.waitForSelector('#bhCorelToolbarHeader');
    await openPanel(page);
    assert.equal(await page.locator('.bh-corel-open').count(), 0);
    await page.check(`[data-id="${x3.id}"] input`);
    await page.check(`[data-id="${busy.id}"] input`);
    await page.click('#bhCorelToolbarInstall');
    await page.waitForFunction(() => document.getElementById('bhCorelToolbarClose').disabled);
    assert.match(await status(page), /^Installing the toolbar/);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.getElementById('bhCorelToolbarDialog').open), true, 'busy: Escape stays');
    releaseInstall();
    await page.waitForFunction(() => !document.getElementById('bhCorelToolbarClose').disabled);
    assert.deepEqual(calls.find(([name]) => name === 'corel_toolbar_install')[1], { ids: [x3.id, busy.id] });
    assert.equal(
      await page.textContent(`[data-id="${x3.id}"] .bh-corel-line`),
      'The GMS macro is installed. To enable the toolbar, right-click a CorelDRAW toolbar and select Brennholt.',
    );
    assert.equal(
      await page.textContent(`[data-id="${busy.id}"] .bh-corel-line`),
      'Files are busy. Close CorelDRAW or wait for the other installation to finish.',
    );
    assert.equal(await page.isChecked(`[data-id="${x3.id}"] input`), false);
    assert.equal(await page.locator(`[data-id="${x3.id}"] .bh-corel-open`).count(), 1);
    assert.equal(await page.locator(`[data-id="${busy.id}"] .bh-corel-open`).count(), 0);
    await page.click(`[data-id="${x3.id}"] .bh-corel-open`);
    await page.waitForFunction(() => document.getElementById('bhCorelToolbarStatus').textContent === 'CorelDRAW launch requested.');
    assert.deepEqual(calls.at(-1), ['corel_toolbar_open', { id: x3.id }]);
    await page.close();
  });

  test('the real commands: no CorelDRAW here, and the open command refuses bad and unknown ids', async () => {
    const { page } = await workbench({});
    await page.waitForSelector('#bhCorelToolbarHeader');
    await openPanel(page);
    assert.equal(await status(page), 'No CorelDRAW X3 or X7 and later installations were found.');
    const errors = await page.evaluate(async () => {
      const invoke = window.__BRENNHOLT__.core.invoke;
      const error = (promise) => promise.then(() => 'ok', (text) => String(text));
      return [
        await error(invoke('corel_toolbar_open', { id: 'A'.repeat(64) })),
        await error(invoke('corel_toolbar_open', { id: 'a'.repeat(64) })),
        await error(invoke('corel_toolbar_install', { ids: ['a'.repeat(64), 'a'.repeat(64)] })),
        await error(invoke('corel_toolbar_install', { ids: ['a'.repeat(64)] })),
      ];
    });
    assert.deepEqual(errors, ['invalid_selection', 'not_found', 'invalid_selection', 'ok']);
    await page.close();
  });
});
