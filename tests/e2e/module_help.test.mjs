// The module pages' help buttons in Chromium against the real program and its real pages: on
// the centreline and the 3-D print tabs, with their tours switched off, every topic of the page
// has a help button that the workbench has bound, titled "Підказка: " / "Help: " and its step's
// title, and a click shows that one step (no progress, "OK" and "Close") with the spotlight on
// the step's element; the print page's export steps light the element of the open export dialog.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { emptySessionFolder, launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';

const CENTRELINE_TOPICS = ['input', 'mode', 'generate', 'output', 'source', 'edit', 'repeats', 'nodes', 'split', 'line', 'rounding'];
const PRINT_TOPICS = ['input', 'profiles', 'dimensions', 'ends', 'export', 'projection', 'projects', 'plan', 'generation', 'mount', 'cable', 'holes', 'appearance', 'wiring', 'cutting'];
const TABS = {
  neon: { button: '#neonModeBtn', frame: '#neonModeFrame', ready: 'BrennholtNeon' },
  printing: { button: '#printingModeBtn', frame: '#printingModeFrame', ready: 'NeonPrintLab' },
};

describe('module help buttons on the centreline and 3-D print tabs', { timeout: 300000 }, () => {
  let desktop;
  let browser;
  let page;
  const pageErrors = [];

  before(async () => {
    desktop = await startDesktop({ userFolder: emptySessionFolder() });
    browser = await launchBrowser();
    page = await openWorkbench(browser, desktop, { viewport: { width: 1500, height: 950 } });
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await page.waitForFunction(() => window.__bhSourceSessionRestored === true);
  });
  after(async () => {
    await browser?.close();
    const ended = await desktop?.stop();
    assert.equal(ended?.code, 0, desktop?.stderr());
    assert.deepEqual(pageErrors, []);
  });

  async function openTab(mode) {
    const tab = TABS[mode];
    await page.click(tab.button);
    await page.waitForFunction(({ frame, ready }) => document.querySelector(frame)?.contentWindow?.[ready]?.ready === true, tab, { timeout: 30000 });
    return page.frameLocator(tab.frame);
  }

  const steps = (mode) => page.evaluate((m) => Object.fromEntries(window.BrennholtModuleTours[m].steps.map((step) => [step.id, step])), mode);

  // The card, and the spotlight against the step's own element: the first displayed one of its
  // selectors (those inside the export dialog while that is open), placed by the frame.
  const shown = (mode, step) =>
    page.evaluate(
      ({ frameId, step }) => {
        const $ = (id) => document.getElementById(id);
        const frame = document.getElementById(frameId);
        const doc = frame.contentDocument;
        const dialog = doc.getElementById('printExportDialog');
        const selectors = (dialog?.open && step.localTarget ? step.localTarget : step.target).split('|');
        const element = selectors.map((selector) => doc.querySelector(selector)).find((found) => found?.getClientRects().length);
        const box = element?.getBoundingClientRect();
        const at = frame.getBoundingClientRect();
        const spot = $('bhTourSpotlight').getBoundingClientRect();
        return {
          card: !$('bhTourCard').hidden,
          section: $('bhTourCard').dataset.section,
          title: $('bhTourTitle').textContent,
          body: $('bhTourBody').textContent,
          progress: $('bhTourProgress').textContent,
          next: $('bhTourNext').textContent,
          back: $('bhTourBack').hidden ? null : $('bhTourBack').textContent,
          optOut: !$('bhTourOptOut').hidden,
          target: element ? (element.id ? `#${element.id}` : element.className) : null,
          lit: Boolean(box) && Math.abs(spot.left - (at.left + box.left - 7)) < 2 && Math.abs(spot.top - (at.top + box.top - 7)) < 2 && Math.abs(spot.width - (box.width + 14)) < 2,
        };
      },
      { frameId: TABS[mode].frame.slice(1), step },
    );

  // Every topic's button is bound and titled; a click shows its step singly and OK closes it.
  async function checkTopics(mode, frame, topics, language) {
    const byId = await steps(mode);
    const prefix = language === 'en' ? 'Help: ' : 'Підказка: ';
    for (const topic of topics) {
      const step = byId[topic];
      const title = language === 'en' ? step.enTitle : step.ukTitle;
      const button = frame.locator(`[data-module-help="${topic}"]`);
      await frame.locator(`[data-module-help="${topic}"][data-help-bound="1"]`).waitFor();
      assert.equal(await button.count(), 1, topic);
      await page.waitForFunction(([frameId, t, expected]) => document.getElementById(frameId).contentDocument.querySelector(`[data-module-help="${t}"]`).title === expected, [
        TABS[mode].frame.slice(1),
        topic,
        `${prefix}${title}`,
      ]);
      assert.equal(await button.getAttribute('aria-label'), `${prefix}${title}`, topic);
      await button.click();
      await page.waitForFunction(() => !document.getElementById('bhTourCard').hidden);
      // The spotlight glides to its place (a short transition).
      let seen = await shown(mode, step);
      for (let tries = 0; !seen.lit && tries < 20; tries++) {
        await page.waitForTimeout(100);
        seen = await shown(mode, step);
      }
      assert.deepEqual(
        { ...seen, target: undefined },
        {
          card: true,
          section: mode,
          title,
          body: language === 'en' ? step.en : step.uk,
          progress: '',
          next: 'OK',
          back: language === 'en' ? 'Close' : 'Закрити',
          optOut: false,
          target: undefined,
          lit: true,
        },
        `${topic}: ${seen.target}`,
      );
      await page.click('#bhTourNext');
      assert.equal(await page.isHidden('#bhTourCard'), true, topic);
    }
  }

  const switchLanguage = async (language) => {
    await page.click(language === 'en' ? '#uiLanguageEn' : '#uiLanguageUk');
    await page.waitForFunction((l) => window.bhLanguage === l, language);
  };

  // Back in Ukrainian every title reads "Підказка: " and the step's Ukrainian title again.
  const titledInUkrainian = (mode) =>
    page.waitForFunction(
      ([m, frameId]) =>
        window.BrennholtModuleTours[m].steps.every((step) => {
          const button = document.getElementById(frameId).contentDocument.querySelector(`[data-module-help="${step.id}"]`);
          return button?.title === `Підказка: ${step.ukTitle}` && button.getAttribute('aria-label') === button.title;
        }),
      [mode, TABS[mode].frame.slice(1)],
    );

  test('the centreline tab: eleven bound buttons, each showing its step with the tour switched off', async () => {
    assert.equal(await page.evaluate(() => localStorage.getItem('brennholt_module_tour_v1_neon_hidden')), '1');
    const frame = await openTab('neon');
    // The tour is off: entering the tab opens nothing.
    await page.waitForTimeout(500);
    assert.equal(await page.isHidden('#bhTourCard'), true);
    assert.deepEqual((await frame.locator('[data-module-help]').evaluateAll((buttons) => buttons.map((b) => b.dataset.moduleHelp))).sort(), [...CENTRELINE_TOPICS].sort());
    // The page's own hint box is gone.
    assert.equal(await frame.locator('[data-help], #neonHelp').count(), 0);
    await checkTopics('neon', frame, CENTRELINE_TOPICS, 'uk');
    await switchLanguage('en');
    await checkTopics('neon', frame, CENTRELINE_TOPICS, 'en');
    await switchLanguage('uk');
    await titledInUkrainian('neon');
  });

  test('the 3-D print tab: fifteen bound buttons, the plan view\'s written on first use and the export dialog\'s lighting the dialog', async () => {
    assert.equal(await page.evaluate(() => localStorage.getItem('brennholt_module_tour_v1_printing_hidden')), '1');
    const frame = await openTab('printing');
    await page.waitForTimeout(500);
    assert.equal(await page.isHidden('#bhTourCard'), true);
    // The plan view is built when first shown: the plan button's step shows it, and the
    // buttons it writes are bound as they appear.
    assert.equal(await frame.locator('#holeTools').count(), 0);
    const sidebar = ['input', 'profiles', 'ends', 'dimensions', 'projects', 'generation', 'appearance', 'plan'];
    const planView = ['mount', 'cable', 'holes', 'wiring'];
    const exportDialog = ['export', 'cutting', 'projection'];
    assert.deepEqual([...sidebar, ...planView, ...exportDialog].sort(), [...PRINT_TOPICS].sort());
    for (const language of ['uk', 'en']) {
      if (language === 'en') await switchLanguage('en');
      await checkTopics('printing', frame, sidebar, language);
      assert.equal(await frame.locator('#planView').isHidden(), false, 'the plan step shows the plan view');
      await checkTopics('printing', frame, planView, language);
      await frame.locator('#view3d').click();
      await frame.locator('#openExport').click();
      await frame.locator('#printExportDialog[open]').waitFor();
      await checkTopics('printing', frame, exportDialog, language);
      await frame.locator('#printClose').click();
      await frame.locator('#printExportDialog').waitFor({ state: 'hidden' });
    }
    await switchLanguage('uk');
    await titledInUkrainian('printing');
  });
});
