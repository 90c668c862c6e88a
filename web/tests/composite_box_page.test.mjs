// The boxes page in Chromium inside a fake workbench: the drawing, the form and its preferences,
// units, the requests to the workbench, the tube cutting and the A4 pages.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launch, openBoxes } from './box_page_browser.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// Types into a form field as a user does.
async function type(frame, key, text) {
  const selector = `#field-${key.replace('.', '-')}`;
  const tag = await frame.$eval(selector, (element) => element.tagName + (element.type ?? ''));
  if (tag === 'SELECTselect-one') await frame.selectOption(selector, text);
  else if (tag === 'INPUTcheckbox') await frame.setChecked(selector, text);
  else await frame.fill(selector, text);
}
const text = (frame, id) => frame.$eval(`#${id}`, (element) => element.textContent);
const noticeText = (frame) => frame.waitForFunction(() => !document.getElementById('notice').hidden && document.getElementById('notice').textContent).then((h) => h.jsonValue());

describe('the boxes page', { timeout: 240000 }, () => {
  test('the flat pattern follows the form', async () => {
    const { frame, errors, context } = await openBoxes(browser);
    const d = () => frame.$eval('#cutOutline', (path) => path.getAttribute('d'));
    assert.ok((await d()).startsWith('M 0 0 L 50 50 L 100 0 L 1000 0 '));
    assert.equal(await text(frame, 'summaryBlank'), 'Заготовка CUT: 1100 × 1100 мм · Отворів: 24');
    await type(frame, 'folds', '2');
    await type(frame, 'returnLip', '20');
    assert.match(await text(frame, 'summaryBlank'), /^Заготовка CUT: 1140 × 1140 мм · /);
    await type(frame, 'side', '30');
    await type(frame, 'returnLip', '40');
    assert.match(await d(), /^M 0 0 L 30 30 L 60 0 L 70 0 L 70 -40 /);
    await type(frame, 'side', '50');
    await type(frame, 'returnLayout', 'lr');
    await type(frame, 'returnLip', '600');
    assert.equal(await text(frame, 'returnNote'), 'Полиці перекриваються після складання. Зменште їхню ширину.');
    assert.equal(await frame.$eval('#cutOutline', (path) => path.getAttribute('stroke')), '#ff5f5f');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('saved settings with three folds give the defaults; units and remnants in inches', async () => {
    const saved = { version: 1, box: { faceW: 1234 }, tube: { tubeStockLength: 5000 } };
    const { frame, context } = await openBoxes(browser, { storage: { 'brennholt-composite-last-settings-v1': JSON.stringify({ ...saved, box: { ...(await defaults()), folds: 3, faceW: 1234 } }) } });
    assert.equal(await frame.inputValue('#field-faceW'), '1000');
    assert.equal(await frame.inputValue('#field-tubeStockLength'), '5000');
    await frame.selectOption('#lengthUnit', 'in');
    assert.equal(await frame.inputValue('#field-faceW'), '39.37007874');
    await type(frame, 'faceW', '3′2″');
    assert.equal(await frame.evaluate(() => window.BrennholtCompositePage.state.working.faceW), 965.2);
    await type(frame, 'tubeRemnantsText', '96, 72');
    assert.equal(await frame.evaluate(() => window.BrennholtCompositePage.state.tube.tubeRemnantsText), '2438.4, 1828.8');
    await type(frame, 'faceH', 'abc');
    assert.equal(await frame.$eval('#field-faceH', (input) => input.classList.contains('invalid')), true);
    await frame.click('#addToNesting');
    assert.equal(await noticeText(frame), 'Перевірте виділений розмір.');
    await context.close();
  });

  test('the box list keeps at least one box', async () => {
    const { frame, context } = await openBoxes(browser);
    await frame.click('#addBox');
    assert.equal(await frame.$$eval('#boxList li', (items) => items.length), 2);
    assert.match(await text(frame, 'boxList'), /К2 · Короб 2/);
    await frame.click('#boxList li:nth-child(2) .remove');
    await frame.click('#boxList li .remove');
    assert.equal(await noticeText(frame), 'Має залишитися хоча б один короб.');
    await context.close();
  });

  test('requests: replies, failures, time-out and foreign messages', async () => {
    const { page, frame, context } = await openBoxes(browser);
    await page.evaluate(() => (window.answer = () => ({ ok: false })));
    await frame.click('#sendCorel');
    assert.equal(await noticeText(frame), 'Помилка Brennholt');
    const sent = await page.evaluate(() => window.requests[0]);
    assert.equal(sent.type, 'BRENNHOLT_SEND_COMPOSITE_TO_COREL');
    assert.equal(sent.module, 'composite-box');
    assert.match(sent.requestId, /^box_\d+_[a-z0-9]+$/);
    // A reply that does not come from the parent window settles nothing.
    await page.evaluate(() => (window.answer = () => null));
    const forged = frame.evaluate(async () => {
      const run = window.BrennholtCompositeMessages.request('BRENNHOLT_ADD_COMPOSITE_BOXES', { items: [] });
      const id = window.parent.requests.at(-1).requestId;
      window.postMessage({ type: 'BRENNHOLT_COMPOSITE_REPLY', requestId: id, ok: true }, location.origin);
      return Promise.race([run.then(() => 'settled'), new Promise((resolve) => setTimeout(() => resolve('waiting'), 300))]);
    });
    assert.equal(await forged, 'waiting');
    await context.close();
  });

  test('the workbench switches the language; messages from elsewhere are ignored', async () => {
    const { page, frame, context } = await openBoxes(browser);
    await frame.evaluate(() => window.postMessage({ type: 'BRENNHOLT_COMPOSITE_LANGUAGE', language: 'en' }, location.origin));
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.equal(await frame.evaluate(() => document.title), 'Brennholt — Композитні короби');
    await page.evaluate(() => document.getElementById('compositeModeFrame').contentWindow.postMessage({ type: 'BRENNHOLT_COMPOSITE_LANGUAGE', language: 'en' }, location.origin));
    await frame.waitForFunction(() => document.title === 'Brennholt — Composite Boxes');
    assert.match(await text(frame, 'addToNesting'), /^Add selected to nesting$/);
    await frame.click('#boxList li .remove');
    assert.equal(await noticeText(frame), 'At least one box must remain.');
    await context.close();
  });

  test('in English the notes, the hole summary, the frame card and the A4 pages carry no Cyrillic', async () => {
    const { page, frame, context } = await openBoxes(browser);
    await page.evaluate(() => document.getElementById('compositeModeFrame').contentWindow.postMessage({ type: 'BRENNHOLT_COMPOSITE_LANGUAGE', language: 'en' }, location.origin));
    await frame.waitForFunction(() => document.title === 'Brennholt — Composite Boxes');
    await type(frame, 'boxName', 'Showcase');
    const areas = ['returnNote', 'jointNote', 'holeWarning', 'holeSummaryText', 'frameOuter', 'frameMembers', 'frameBraces', 'frameSummary', 'tubeSummary', 'summaryBlank', 'summaryLengths'];
    const cyrillic = async (step) => {
      const found = await frame.evaluate((ids) => ids.map((id) => [id, document.getElementById(id).textContent]).filter(([, value]) => /[\u0400-\u04FF]/.test(value)), areas);
      assert.deepEqual(found, [], step);
    };
    const steps = [
      ['default', []],
      ['puzzle that does not fit', [['cornerJoint', 'puzzle'], ['side', '35'], ['puzzleCount', '3']]],
      ['butterfly with a frame', [['side', '50'], ['cornerJoint', 'folded']]],
      ['butterfly refused', [['side', '49']]],
      ['butterfly, two folds, no frame', [['side', '60'], ['withFrame', false], ['folds', '2']]],
      ['frame-kind lip', [['withFrame', true], ['returnType', 'frame'], ['cornerJoint', 'v45']]],
      ['lip holes against the frame joints', [['holeDiameter', '30']]],
      ['holes off, a brace', [['holeDiameter', '4'], ['holesFirst', false], ['holesReturn', false], ['faceW', '2400']]],
    ];
    for (const [step, fields] of steps) {
      for (const [key, value] of fields) await type(frame, key, value);
      await cyrillic(step);
    }
    assert.match(await text(frame, 'holeSummaryText'), /^Active holes: holes are off\. Click the grey holes/);
    await type(frame, 'cornerJoint', 'folded');
    await type(frame, 'side', '50');
    assert.match(await text(frame, 'jointNote'), /^Butterfly: ear 27 mm = flange 50 − \(tube width 20 \+ recess 3\)\. The seam lies/);
    await frame.selectOption('#lengthUnit', 'in');
    await cyrillic('inches');
    assert.match(await text(frame, 'frameOuter'), /^Outer frame size: 94\.252 × 39\.134 in \(face − 2 × 0\.118 in\)$/);
    await frame.click('#printA4');
    assert.match(await noticeText(frame), /^Production pack: 1 A4 sheet\./);
    const pages = await page.evaluate(() => window.requests.at(-1).pages);
    const words = pages.flatMap((svg) => [...svg.matchAll(/>([^<>]+)</g)].map((match) => match[1]));
    assert.ok(words.includes('BRENNHOLT · FRAME PRODUCTION SCHEME') && words.includes('Sheet 1/1'), words.join(' | '));
    assert.ok(words.some((word) => word.endsWith(' · common cutting list: 1 item')), words.join(' | '));
    assert.deepEqual(words.filter((word) => /[\u0400-\u04FF]/.test(word)), []);
    await context.close();
  });

  test('no reply within 45 s fails the request', async () => {
    const { page, frame, context } = await openBoxesWithClock();
    await page.evaluate(() => (window.answer = () => null));
    await frame.click('#addToNesting');
    await page.clock.fastForward(45_100);
    assert.equal(await frame.$eval('#outputText', (element) => element.textContent), 'Brennholt не відповів на запит.');
    await context.close();
  });

  test('one invalid box disables the files while nesting still gets the valid boxes', async () => {
    const { page, frame, context } = await openBoxes(browser);
    await frame.click('#addBox');
    await type(frame, 'holeDiameter', '200');
    assert.equal(await frame.$eval('#saveSvg', (button) => button.disabled), true);
    assert.equal(await frame.$eval('#saveDxf', (button) => button.disabled), true);
    await frame.click('#addToNesting');
    await frame.waitForFunction(() => document.getElementById('outputTitle').textContent === 'Короби додано до розкладки');
    const request = await page.evaluate(() => window.requests.at(-1));
    assert.equal(request.type, 'BRENNHOLT_ADD_COMPOSITE_BOXES');
    assert.deepEqual(request.items.map((item) => item.id), ['box-1']);
    assert.equal(request.items[0].blankWidth, 1100);
    await type(frame, 'holeDiameter', '4');
    await frame.click('#saveSvg');
    await frame.waitForFunction(() => document.getElementById('notice').textContent === 'Файл SVG збережено.');
    const save = await page.evaluate(() => window.requests.at(-1));
    assert.deepEqual(JSON.parse(save.snapshot), await frame.evaluate(() => window.BrennholtCompositeOutput.snapshot()));
    assert.equal(save.format, 'svg');
    await context.close();
  });
});

describe('tube cutting and the A4 pages', { timeout: 240000 }, () => {
  test('remnants, the multi-profile warning and the settings-changed refusal', async () => {
    const { page, frame, context } = await openBoxes(browser);
    await type(frame, 'tubeRemnantsText', '3x1200, 900');
    await frame.waitForFunction(() => /використано залишків: 3 /.test(document.getElementById('tubeSummary').textContent));
    assert.deepEqual(await page.evaluate(() => window.lastRemnants), [1200, 1200, 1200, 900]);
    await frame.click('#addBox');
    await type(frame, 'tubeH', '30');
    await frame.waitForFunction(() => document.getElementById('tubeSummary').textContent.includes('Для кількох профілів задайте залишки як 20x20: 2400, 1800; 20x30: 1500.'));
    await page.evaluate(() => (window.packDelay = 400));
    await type(frame, 'tubeRemnantsText', '');
    await frame.click('#printA4');
    await type(frame, 'tubeStockLength', '5000');
    assert.equal(await noticeText(frame), 'Налаштування змінилися — повторіть дію.');
    await context.close();
  });

  test('A4 pages reach the printer and print as A4 landscape PDF', async () => {
    const { page, frame, context } = await openBoxes(browser);
    await type(frame, 'boxName', 'Вітрина <A&B>');
    for (let i = 0; i < 2; i++) await frame.click('#addBox');
    await frame.click('#printA4');
    assert.match(await noticeText(frame), /^Виробничий пакет: 3 арк\. A4\./);
    const pages = await page.evaluate(() => window.requests.at(-1).pages);
    assert.equal(pages.length, 3);
    assert.ok(pages[0].includes('Вітрина &lt;A&amp;B&gt;'));
    const printable = await context.newPage();
    await printable.setContent(`<html><head><style>@page { size: A4 landscape; margin: 0 } body { margin: 0 } div { width: 297mm; height: 210mm; page-break-after: always } svg { width: 297mm; height: 210mm; display: block }</style></head><body>${pages.map((p) => `<div>${p.replace(/^<\?xml[^>]*>/, '')}</div>`).join('')}</body></html>`);
    const folder = mkdtempSync(path.join(tmpdir(), 'boxes-pdf-'));
    try {
      const file = path.join(folder, 'pages.pdf');
      writeFileSync(file, await printable.pdf({ preferCSSPageSize: true, printBackground: true }));
      execFileSync('qpdf', ['--check', file], { stdio: 'pipe' });
      const info = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
      assert.match(info, /Pages:\s+3/);
      const [, width, height] = info.match(/Page size:\s+([\d.]+) x ([\d.]+) pts/);
      assert.ok(Math.abs(width - 842) < 1 && Math.abs(height - 595) < 1, info);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
    await context.close();
  });
});

async function defaults() {
  const { loadBoxScripts } = await import('./box_geometry_harness.mjs');
  return loadBoxScripts().BrennholtBoxFields.defaults();
}

// The fake workbench with Playwright's clock installed before the page's scripts run.
async function openBoxesWithClock() {
  const original = browser.newContext.bind(browser);
  browser.newContext = async (options) => {
    const context = await original(options);
    await context.clock.install();
    return context;
  };
  try {
    return await openBoxes(browser);
  } finally {
    browser.newContext = original;
  }
}
