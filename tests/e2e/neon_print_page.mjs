// Opens the 3-D print page the way a user reaches it: the workbench of the real program loads
// `neon_print/index.html` into its printing frame when the printing tab is activated.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';

// `page`: a workbench page signed in before (the launch link works once), opened afresh.
export async function openPrintPage(browser, desktop, { language, page } = {}) {
  if (page) {
    await page.goto(new URL('/', desktop.origin).href);
    await page.waitForFunction(() => window.__BRENNHOLT__ !== undefined);
  } else page = await openWorkbench(browser, desktop, { viewport: { width: 1400, height: 900 } });
  const problems = [];
  page.removeAllListeners('pageerror');
  page.on('pageerror', (error) => problems.push(String(error)));
  await page.waitForFunction(() => typeof window.BrennholtAPI?.printing?.library === 'function' && typeof window.BrennholtAPI?.tabs?.activate === 'function');
  await page.evaluate((lang) => {
    if (lang) window.bhLanguage = lang;
    window.BrennholtAPI.tabs.activate('printing');
  }, language ?? null);
  const frame = await (await page.waitForSelector('#printingModeFrame[src]')).contentFrame();
  await frame.waitForFunction(() => window.NeonPrintLab?.ready === true, null, { timeout: 20000 });
  return { page, frame, problems };
}

// The program started with a scripted save dialog (answers are written into `dialog`) and the
// print page open in a fresh browser; `close()` ends both and checks that the page raised no error.
export async function startPrintSession(prefix) {
  const dialog = mkdtempSync(path.join(tmpdir(), prefix));
  let desktop, browser, opened;
  try {
    desktop = await startDesktop({ env: { BRENNHOLT_TEST_SAVE_DIALOG: dialog } });
    browser = await launchBrowser();
    opened = await openPrintPage(browser, desktop);
  } catch (error) {
    await browser?.close();
    await desktop?.stop();
    rmSync(dialog, { recursive: true, force: true });
    throw error;
  }
  const { page, frame, problems } = opened;
  return {
    dialog,
    desktop,
    page,
    frame,
    async close() {
      await browser.close();
      await desktop.stop();
      rmSync(dialog, { recursive: true, force: true });
      assert.deepEqual(problems, []);
    },
  };
}
