// The workbench as a new user meets it, in Chromium against the program serving pages only
// (no window, as on a machine without a display): the sample drawings of a fresh install are
// nested with the fast estimate and exported as a browser download, which Inkscape opens with
// every part where the plan put it.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { clickExport, launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';
import { assertPartsWherePlanned, plannedBoxes } from './production_layout.mjs';

const lettering = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures/lettering/brennholt_dejavu_bold.svg');

// Sign lettering of 14 letters with 4 counters: BRENNHOLT (B has two counters, R and O one
// each) and five more letters without counters, E N H L T, set beside it. 18 contours.
function fourteenLetters() {
  const text = readFileSync(lettering, 'utf8');
  const glyphs = [...text.matchAll(/<path id="g(\d)" d="([^"]+)"\/>/g)].map(([, n, d]) => ({ n: Number(n), d }));
  const more = glyphs.filter(({ n }) => [3, 4, 6, 8, 9].includes(n));
  const paths = [...glyphs.map(({ d }) => `<path d="${d}"/>`), ...more.map(({ d }) => `<path transform="translate(1005 0)" d="${d}"/>`)];
  return `<svg xmlns="http://www.w3.org/2000/svg" width="2010mm" height="187mm" viewBox="0 0 2010 187"><g fill="#292827">${paths.join('')}</g></svg>`;
}

// What shows the current result, in one look.
function resultTraces() {
  const shown = (id) => document.getElementById(id)?.checkVisibility() ?? false;
  return {
    exportEnabled: !document.getElementById('export').disabled,
    drawing: document.getElementById('resultViewer').childElementCount > 0,
    resultLine: document.getElementById('resultInfo').textContent,
    progress: document.getElementById('resultProgressLabel').textContent,
    report: shown('bhNestingReport'),
    savedLine: shown('bh0325OutputStatus'),
  };
}

// Runs the fast estimate on what the sources hold and waits for its end.
async function runFastEstimate(page) {
  await page.selectOption('#solverMode', 'fullnest');
  await page.click('#bhPrimaryDesktopButton');
  await page.waitForFunction(() => window.fsRunning === true, null, { timeout: 10000 });
  await page.waitForFunction(() => window.fsRunning === false && !window.bhAnySolverBusy(), null, { timeout: 120000 });
}

// Every text a user can see: text nodes of rendered elements, the options of rendered lists,
// tooltips and placeholders. The user's own data (file names in the source list) and the
// language switch, which names each language in its own words, are left out.
function visibleCyrillic() {
  const CYRILLIC = /[\u0400-\u04FF]/;
  const ownData = (element) => element.closest('.bh-source-name, .bh-pp-file, .lang-switch');
  const shown = (element) => element.checkVisibility({ visibilityProperty: true, opacityProperty: false });
  const found = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!CYRILLIC.test(node.data) || !element || ['SCRIPT', 'STYLE', 'OPTION'].includes(element.tagName)) continue;
    if (shown(element) && !ownData(element)) {
      found.push(`${element.id || element.className || element.tagName}: ${node.data.trim()}`);
    }
  }
  for (const select of document.querySelectorAll('select')) {
    if (!shown(select)) continue;
    for (const option of select.options) if (CYRILLIC.test(option.text)) found.push(`${select.id} option: ${option.text}`);
  }
  for (const element of document.querySelectorAll('[title], [placeholder], [aria-label]')) {
    if (!shown(element) || ownData(element)) continue;
    for (const name of ['title', 'placeholder', 'aria-label']) {
      const value = element.getAttribute(name);
      if (value && CYRILLIC.test(value)) found.push(`${element.id || element.className} ${name}: ${value}`);
    }
  }
  if (CYRILLIC.test(document.title)) found.push(`title: ${document.title}`);
  return found;
}

describe('a new user in a browser, the program serving pages only', () => {
  let desktop;
  let browser;
  let page;
  const pageErrors = [];

  before(async () => {
    desktop = await startDesktop(); // a fresh install: the samples are added
    browser = await launchBrowser();
    page = await openWorkbench(browser, desktop, { viewport: { width: 1500, height: 950 }, acceptDownloads: true });
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await page.waitForFunction(() => window.__bhSourceSessionRestored === true && window.sourceArchive?.physicalParts?.length > 0, null, { timeout: 30000 });
  });
  after(async () => {
    await browser?.close();
    const ended = await desktop?.stop();
    assert.equal(ended?.code, 0, desktop?.stderr());
    assert.deepEqual(pageErrors, []);
  });

  test('the nested samples leave the program as a downloaded SVG that Inkscape reads with every part where the plan put it', async () => {
    await runFastEstimate(page);
    assert.equal(await page.isDisabled('#export'), false);
    const planned = await plannedBoxes(page);
    assert.equal(planned.size, 12); // the logo's 3 parts and the 9 letters of BRENNHOLT

    const downloaded = page.waitForEvent('download');
    await clickExport(page);
    const download = await downloaded;
    const name = download.suggestedFilename();
    assert.match(name, /^BRENNHOLT_SELECTED_FAST_ESTIMATE_SHEETS_01_ORIGINAL_STRUCTURED_COMPOUND_nearest\.svg$/);
    await page.waitForFunction(() => /^SVG ✓/.test(document.getElementById('bh0325OutputStatus')?.textContent ?? ''), null, { timeout: 30000 });
    assert.match(await page.textContent('#bh0325OutputStatus'), new RegExp(` · browser download: ${name.replace(/\./g, '\\.')}$`));

    const file = await download.path();
    assert.ok(readFileSync(file, 'utf8').startsWith('<?xml version="1.0" encoding="UTF-8"?>\n<svg'));
    assertPartsWherePlanned(file, planned);
  });

  test('in English no Cyrillic text is left on screen, before and after a run', async () => {
    await page.click('#uiLanguageEn');
    await page.waitForFunction(() => document.getElementById('resultSectionHeader').textContent.includes('NEST RESULT'));
    await page.waitForTimeout(300); // repaints that wait a turn or a timer
    assert.deepEqual(await page.evaluate(visibleCyrillic), []);
    await runFastEstimate(page);
    await clickExport(page);
    await page.waitForFunction(() => /^SVG ✓/.test(document.getElementById('bh0325OutputStatus')?.textContent ?? ''), null, { timeout: 30000 });
    await page.waitForTimeout(300);
    assert.deepEqual(await page.evaluate(visibleCyrillic), []);
  });

  test('looking at the sources keeps a finished result; loading another input clears every trace of it together', async () => {
    await page.waitForFunction(() => !document.getElementById('bh0325OutputStatus').hidden);
    const finished = { exportEnabled: true, drawing: true, resultLine: '1 sheet(s) · 12/12 parts', progress: 'Fast estimate · ready', report: true, savedLine: true };
    assert.deepEqual(await page.evaluate(resultTraces), finished);

    // ALL SELECTED while all of them are shown: nothing new to load, nothing lost.
    await page.click('#bhAllSelectedBtn');
    await page.waitForTimeout(300);
    assert.deepEqual(await page.evaluate(resultTraces), finished);

    // Another algorithm shows its own (no) result; back again, the first one is all there, its
    // run progress reset to waiting by the change of algorithm.
    await page.selectOption('#solverMode', 'tivver');
    await page.waitForTimeout(300);
    assert.deepEqual(await page.evaluate(resultTraces), {
      exportEnabled: false, drawing: false, resultLine: 'not run yet', progress: 'waiting to run', report: false, savedLine: true,
    });
    await page.selectOption('#solverMode', 'fullnest');
    await page.waitForTimeout(300);
    assert.deepEqual(await page.evaluate(resultTraces), { ...finished, progress: 'waiting to run' });

    // A click on a source row loads that source alone: the result was made from another input.
    await page.click('#bhSourceList .bh-source-row:nth-child(1) .bh-source-meta');
    await page.waitForFunction(() => window.__brennholtSourceReady === true && bhSourceState.viewMode === 'source');
    await page.waitForTimeout(300);
    assert.deepEqual(await page.evaluate(resultTraces), {
      exportEnabled: false, drawing: false, resultLine: 'not run yet', progress: 'waiting to run', report: false, savedLine: false,
    });
    assert.equal(await page.evaluate(() => bhSourceState.selectedId === bhSourceState.sources[0].id), true);
  });

  test('a lettering of 14 letters with 4 counters reads 14 parts, and one plate 1 part', async () => {
    await page.evaluate(() => [...bhSourceState.sources].forEach((source) => bhDeleteSource(source.id)));
    await page.setInputFiles('#bhSourceFiles', [
      { name: 'lettering.svg', mimeType: 'image/svg+xml', buffer: Buffer.from(fourteenLetters()) },
      { name: 'plate.svg', mimeType: 'image/svg+xml', buffer: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="50mm" viewBox="0 0 100 50"><rect width="100" height="50"/></svg>') },
    ]);
    await page.waitForFunction(() => bhSourceState.sources.length === 2 && bhSourceState.sources.every((source) => Number.isInteger(source.partCount)));
    const counts = () => page.evaluate(() => ({
      rows: [...document.querySelectorAll('#bhSourceList .bh-source-meta')].map((meta) => meta.textContent),
      summary: document.getElementById('bhSourceSummary').textContent,
      statistics: document.getElementById('objects').textContent,
    }));
    assert.deepEqual(await counts(), {
      rows: ['SVG · 14 parts · 4 holes', 'SVG · 1 part'],
      summary: '2/2 sources enabled · 15 parts for nesting · 4 holes',
      statistics: '15 / 4',
    });
    await page.fill('#bhSourceList .bh-source-row:nth-child(2) .bh-source-qty', '3');
    await page.press('#bhSourceList .bh-source-row:nth-child(2) .bh-source-qty', 'Enter');
    await page.waitForFunction(() => document.getElementById('bhSourceSummary').textContent === '2/2 sources enabled · 17 parts for nesting · 4 holes');

    await page.click('#uiLanguageUk');
    await page.waitForFunction(() => document.getElementById('bhSourceSummary').textContent.includes('джерел'));
    assert.deepEqual((await counts()).rows, ['SVG · 14 деталей · 4 отвори', 'SVG · 1 деталь']);
  });
});
