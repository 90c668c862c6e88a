// The page settings against the real program: nothing is written at start, typing saves once,
// and the saved values come back after the program restarts.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';

const QUIET_MS = 700;

describe('page settings', () => {
  let desktop;
  let browser;
  let page;
  const saves = [];
  const pageErrors = [];

  const settingsFile = () => path.join(desktop.userFolder, 'Brennholt', 'ui_settings.json');

  async function open() {
    page = await openWorkbench(browser, desktop, { viewport: { width: 1500, height: 950 } });
    page.on('pageerror', (error) => pageErrors.push(error.message));
    page.on('request', (request) => {
      if (new URL(request.url()).pathname === '/invoke/ui_settings_save') saves.push(JSON.parse(request.postData()));
    });
    await page.waitForFunction(() => window.bhUiSettingsRestoring === false && document.getElementById('bh0325AdvancedSettings'));
  }

  before(async () => {
    desktop = await startDesktop();
    browser = await launchBrowser();
    await open();
  });
  after(async () => {
    await browser?.close();
    const ended = await desktop?.stop();
    assert.equal(ended?.code, 0, desktop?.stderr());
  });

  test('the start writes no settings file; typing saves once, 220 ms after the last keystroke', async () => {
    await page.waitForTimeout(QUIET_MS);
    assert.deepEqual(saves, []);
    assert.equal(existsSync(settingsFile()), false);

    // The sheet width is typed into its display field, which writes millimetres into `sheetW`.
    // The keystrokes' input events come within one page task, so the 220 ms save delay cannot
    // pass between two of them however busy the machine is.
    await page.evaluate(() => {
      const field = document.getElementById('sheetWDisplay');
      field.focus();
      field.value = '';
      field.dispatchEvent(new Event('input', { bubbles: true }));
      for (const digit of '3150') {
        field.value += digit;
        field.dispatchEvent(new Event('input', { bubbles: true }));
      }
    });
    await page.waitForTimeout(QUIET_MS);
    assert.equal(saves.length, 1);
    assert.equal(saves[0].state.values.sheetW, '3150');
    const stored = JSON.parse(readFileSync(settingsFile(), 'utf8'));
    assert.equal(stored.values.sheetW, '3150');
    assert.equal(stored.version, 1);
  });

  test('the settings survive a restart of the program; the restore writes nothing', async () => {
    await page.click('#helpBtn');
    await page.click('#bh0325AdvancedSummary');
    await page.selectOption('#bh0325EngineSelect', 'legacy');
    await page.click('#bh0325AdvancedGeometry summary');
    await page.selectOption('#tol', '0.25');
    await page.keyboard.press('Escape');
    await page.waitForTimeout(QUIET_MS);
    assert.equal(JSON.parse(readFileSync(settingsFile(), 'utf8')).values.tol, '0.25');
    await page.close();
    await desktop.stop({ keepUserFolder: true });

    desktop = await startDesktop({ userFolder: desktop.userFolder });
    saves.length = 0;
    await open();
    await page.waitForTimeout(QUIET_MS);
    const values = await page.evaluate(() =>
      Object.fromEntries(['sheetW', 'bh0325EngineSelect', 'tol'].map((id) => [id, document.getElementById(id).value])),
    );
    assert.deepEqual(values, { sheetW: '3150', bh0325EngineSelect: 'legacy', tol: '0.25' });
    const log = await page.evaluate(() => window.__bhDebugText());
    // Every persisted control of the page, the split option of the production output included.
    assert.match(log, /GOOD {2}UI SETTINGS RESTORED · 35 control\(s\) · sheet 3150×1525/);
    assert.match(log, /NATIVE-CPU {2}NATIVE TIVVER ENGINE OVERRIDE · LEGACY/);
    assert.match(log, /GOOD {2}curve-tolerance=0\.25 mm · nesting geometry invalidated/);
    assert.equal(await page.evaluate(() => document.getElementById('bh0325AdvancedSettings').open), false);
    assert.deepEqual(saves, []);
    assert.deepEqual(pageErrors, []);
  });
});
