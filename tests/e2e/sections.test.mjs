// The section tabs, the module frames and the host interface in Chromium against the real
// program. The three module addresses are answered by small fixture pages (the browser's request
// routing) that record what the workbench tells them; the boxes fixture posts requests as the
// boxes page does and records the replies.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';

const recorder = (objects) => `<!doctype html><html><head><meta charset="utf-8"></head><body><aside><h1>fixture</h1></aside><script>
window.calls = [];
window.received = [];
addEventListener('message', (event) => { if (event.source === parent) received.push(event.data); });
for (const name of ${JSON.stringify(objects)}) {
  window[name] = {
    ready: true,
    setLanguage: (language) => calls.push([name, 'language', language]),
    setVisible: (visible) => calls.push([name, 'visible', visible]),
    handleShortcut: (event) => calls.push([name, 'shortcut', event.key]),
    prepareHelp: () => true,
  };
}
window.snapshotValue = { units: 'mm', boxes: 1, result: { items: [{ name: 'A', quantity: 1 }], invalid: [] } };
window.BrennholtCompositeOutput = { snapshot: () => window.snapshotValue };
window.ask = (message) => parent.postMessage({ module: 'composite-box', version: 1, ...message }, location.origin);
</script></body></html>`;

const FIXTURES = {
  'boxes/index.html': recorder([]),
  'centerline/index.html': recorder(['BrennholtNeon']),
  'neon_print/index.html': recorder(['BrennholtNeonPrint', 'NeonPrintLab']),
};

const a4 = (label) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="297mm" height="210mm" viewBox="0 0 297 210"><rect x="10" y="10" width="277" height="190" fill="none" stroke="#000"/><text x="20" y="40">${label}</text></svg>`;

describe('sections and module frames', () => {
  let desktop;
  let browser;
  let page;
  let work;
  const pageErrors = [];

  before(async () => {
    work = mkdtempSync(path.join(tmpdir(), 'brennholt-sections-'));
    desktop = await startDesktop();
    browser = await launchBrowser();
    page = await openWorkbench(browser, desktop, { viewport: { width: 1400, height: 900 } });
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await page.route(/\/(boxes|centerline|neon_print)\/index\.html\?/, (route) => {
      const name = new URL(route.request().url()).pathname.match(/(boxes|centerline|neon_print)\/index\.html$/)[0];
      route.fulfill({ contentType: 'text/html; charset=utf-8', body: FIXTURES[name] });
    });
    await page.route('http://foreign.test/**', (route) => route.fulfill({ contentType: 'text/html', body: FIXTURES['boxes/index.html'] }));
    await page.waitForFunction(() => typeof window.BrennholtAPI?.tabs?.activate === 'function' && typeof window.stageCompositePrint === 'function');
  });
  after(async () => {
    await browser?.close();
    const ended = await desktop?.stop();
    rmSync(work, { recursive: true, force: true });
    assert.equal(ended?.code, 0, desktop?.stderr());
  });

  // The frame once its module page (not the first blank document) has loaded.
  const frameOf = async (id) => {
    const frame = await (await page.waitForSelector(`#${id}[src]`, { state: 'attached' })).contentFrame();
    for (let i = 0; i < 200 && !/\/index\.html\?/.test(frame.url()); i++) await page.waitForTimeout(25);
    await frame.waitForFunction(() => Array.isArray(window.received));
    return frame;
  };
  const tabState = () =>
    page.evaluate(() => ({
      selected: [...document.querySelectorAll('[role=tab]')].filter((t) => t.getAttribute('aria-selected') === 'true').map((t) => t.id),
      tabIndex: [...document.querySelectorAll('[role=tab]')].map((t) => t.tabIndex),
      shown: [...document.querySelectorAll('.module-frame')].filter((f) => !f.hidden).map((f) => f.id),
      moduleActive: document.body.classList.contains('bh-module-active'),
      printingActive: document.documentElement.classList.contains('bh-printing-active'),
    }));

  test('the boxes frame loads on first activation, hears its language and is shown again with a message', async () => {
    assert.deepEqual(await tabState(), {
      selected: ['nestingModeBtn'],
      tabIndex: [0, -1, -1, -1, -1, -1],
      shown: [],
      moduleActive: false,
      printingActive: false,
    });
    assert.equal(await page.getAttribute('#compositeModeFrame', 'src'), null);
    await page.click('#compositeModeBtn');
    assert.equal(await page.getAttribute('#compositeModeFrame', 'src'), './boxes/index.html?v=149');
    const boxes = await frameOf('compositeModeFrame');
    await boxes.waitForFunction(() => window.received.length > 0);
    assert.deepEqual(await boxes.evaluate(() => window.received), [{ type: 'BRENNHOLT_COMPOSITE_LANGUAGE', language: 'uk' }]);
    assert.deepEqual(await tabState(), {
      selected: ['compositeModeBtn'],
      tabIndex: [-1, 0, -1, -1, -1, -1],
      shown: ['compositeModeFrame'],
      moduleActive: true,
      printingActive: false,
    });
    await page.click('#nestingModeBtn');
    await page.click('#compositeModeBtn');
    await boxes.waitForFunction(() => window.received.length === 3);
    assert.deepEqual(await boxes.evaluate(() => window.received.map((m) => m.type)), [
      'BRENNHOLT_COMPOSITE_LANGUAGE',
      'BRENNHOLT_COMPOSITE_HIDE_HELP',
      'BRENNHOLT_COMPOSITE_SHOW',
    ]);
    assert.equal(await page.getAttribute('#compositeModeFrame', 'src'), './boxes/index.html?v=149', 'loaded once');
  });

  test('centreline and 3-D print pages: visibility, the busy flag, the letters panel and the arrow keys', async () => {
    await page.click('#neonModeBtn');
    const neon = await frameOf('neonModeFrame');
    await neon.waitForFunction(() => window.calls.length >= 2);
    assert.deepEqual(await neon.evaluate(() => window.calls), [
      ['BrennholtNeon', 'language', 'uk'],
      ['BrennholtNeon', 'visible', true],
    ]);
    await page.evaluate(() => (window.bhPreparedOutputBusy = true));
    await page.click('#printingModeBtn');
    assert.deepEqual((await tabState()).selected, ['neonModeBtn'], 'no switch while an output is produced');
    await page.evaluate(() => (window.bhPreparedOutputBusy = false));
    await page.click('#printingModeBtn');
    const print = await frameOf('printingModeFrame');
    await print.waitForFunction(() => window.calls.length >= 2);
    assert.deepEqual(await neon.evaluate(() => window.calls.at(-1)), ['BrennholtNeon', 'visible', false]);
    assert.equal((await tabState()).printingActive, true);

    // The Ctrl shortcuts reach the shown page, unless the settings dialog is open.
    await page.focus('#printingModeBtn');
    await page.keyboard.press('Control+z');
    assert.deepEqual(await print.evaluate(() => window.calls.at(-1)), ['BrennholtNeonPrint', 'shortcut', 'z']);
    await page.evaluate(() => (document.getElementById('helpModal').hidden = false));
    await page.keyboard.press('Control+y');
    assert.deepEqual(await print.evaluate(() => window.calls.at(-1)), ['BrennholtNeonPrint', 'shortcut', 'z']);
    await page.evaluate(() => (document.getElementById('helpModal').hidden = true));

    await page.focus('#printingModeBtn');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'letterPrintingModeBtn');
    const letters = await tabState();
    assert.deepEqual([letters.selected, letters.shown, letters.printingActive], [['letterPrintingModeBtn'], ['letterPrintingModePanel'], false]);
    assert.equal(await page.evaluate(() => document.getElementById('letterPrintingModePanel').childElementCount), 0);
    assert.deepEqual(await print.evaluate(() => window.calls.at(-1)), ['BrennholtNeonPrint', 'visible', false]);
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    assert.deepEqual((await tabState()).selected, ['neonModeBtn']);
    assert.deepEqual(await neon.evaluate(() => window.calls.at(-1)), ['BrennholtNeon', 'visible', true]);
    await page.focus('#nestingModeBtn');
    await page.keyboard.press('ArrowLeft');
    assert.deepEqual((await tabState()).selected, ['mountingModeBtn'], 'cyclic');
    await page.click('#nestingModeBtn');
  });

  test('a language change relabels the tabs, tells every loaded page, and the frames follow the header', async () => {
    await page.click('#uiLanguageEn');
    await page.waitForFunction(() => document.getElementById('compositeModeBtn').textContent === 'Boxes');
    assert.deepEqual(
      await page.evaluate(() => [...document.querySelectorAll('[role=tab]')].map((t) => t.textContent)),
      ['Sources / nesting', 'Boxes', 'Centerline', '3D print LED neon', '3D print letters', 'Frame & holes'],
    );
    const boxes = await frameOf('compositeModeFrame');
    const neon = await frameOf('neonModeFrame');
    const print = await frameOf('printingModeFrame');
    await boxes.waitForFunction(() => window.received.at(-1)?.language === 'en');
    assert.deepEqual(await neon.evaluate(() => window.calls.filter((c) => c[1] === 'language').at(-1)), ['BrennholtNeon', 'language', 'en']);
    assert.deepEqual(await print.evaluate(() => window.calls.filter((c) => c[1] === 'language').at(-1)), ['BrennholtNeonPrint', 'language', 'en']);
    assert.equal(await page.getAttribute('#neonModeFrame', 'title'), 'Centerline');

    await page.click('#compositeModeBtn');
    const geometry = () =>
      page.evaluate(() => ({
        header: Math.round(document.querySelector('header.top').getBoundingClientRect().height),
        top: Math.round(document.getElementById('compositeModeFrame').getBoundingClientRect().top),
      }));
    const before = await geometry();
    assert.equal(before.top, before.header);
    await page.evaluate(() => {
      const tall = document.createElement('div');
      tall.id = 'tallHeaderRow';
      tall.style.height = '40px';
      document.querySelector('header.top').append(tall);
      document.getElementById('uiLanguage').dispatchEvent(new Event('change'));
    });
    await page.waitForFunction((h) => Math.round(document.getElementById('compositeModeFrame').getBoundingClientRect().top) === h + 40, before.header);
    await page.evaluate(() => document.getElementById('tallHeaderRow').remove());
    await page.click('#uiLanguageUk');
    await page.click('#nestingModeBtn');
  });

  test('requests of the boxes page: filtering, refusals, freshness and a cancelled DXF version', async () => {
    await page.click('#compositeModeBtn');
    const boxes = await frameOf('compositeModeFrame');
    await boxes.evaluate(() => (window.received.length = 0));
    const ask = async (message) => {
      await boxes.evaluate((m) => window.ask(m), message);
      await page.waitForTimeout(150);
      return boxes.evaluate(() => window.received.splice(0).filter((m) => m.type === 'BRENNHOLT_COMPOSITE_REPLY'));
    };
    assert.deepEqual(await ask({ type: 'BRENNHOLT_UNKNOWN', requestId: 'r1' }), []);
    assert.deepEqual(await ask({ type: 'BRENNHOLT_SAVE_COMPOSITE_FILE', format: 'pdf', outputUnits: 'mm' }), [], 'no requestId');
    assert.deepEqual(await ask({ type: 'BRENNHOLT_SAVE_COMPOSITE_FILE', requestId: 'r2', module: 'other', format: 'pdf', outputUnits: 'mm' }), []);
    assert.deepEqual(await ask({ type: 'BRENNHOLT_SAVE_COMPOSITE_FILE', requestId: 'r3', format: 'pdf', outputUnits: 'mm' }), [
      { type: 'BRENNHOLT_COMPOSITE_REPLY', requestId: 'r3', ok: false, message: 'Invalid composite file output' },
    ]);

    // From the workbench's own window, and from a boxes frame of another origin: ignored.
    await page.evaluate(() => {
      window.print = () => (window.printed = (window.printed ?? 0) + 1);
      window.postMessage({ type: 'BRENNHOLT_PRINT_COMPOSITE_SCHEME', module: 'composite-box', requestId: 'w1', pages: ['<svg xmlns="http://www.w3.org/2000/svg"/>'] }, location.origin);
    });
    await page.waitForTimeout(150);
    assert.equal(await page.evaluate(() => document.getElementById('bhCompositePrintHost')), null);

    const snapshot = await boxes.evaluate(() => JSON.stringify(window.snapshotValue));
    const items = await boxes.evaluate(() => window.snapshotValue.result.items);
    await boxes.evaluate(() => (window.snapshotValue = { ...window.snapshotValue, boxes: 2 }));
    assert.deepEqual(await ask({ type: 'BRENNHOLT_SAVE_COMPOSITE_FILE', requestId: 'r4', format: 'svg', outputUnits: 'mm', items, snapshot }), [
      { type: 'BRENNHOLT_COMPOSITE_REPLY', requestId: 'r4', ok: false, message: 'Позначені короби або їхні налаштування змінилися. Повторіть експорт.' },
    ]);
    await boxes.evaluate((s) => (window.snapshotValue = JSON.parse(s)), snapshot);
    await page.evaluate(() => {
      window.builtFor = [];
      window.bhBuildCompositeBoxTransfer = (destination, list) => {
        window.builtFor.push([destination, list.length]);
        return { svg_xml: '<svg xmlns="http://www.w3.org/2000/svg"/>' };
      };
      window.BrennholtDxf = { version: async () => null };
    });
    assert.deepEqual(await ask({ type: 'BRENNHOLT_SAVE_COMPOSITE_FILE', requestId: 'r5', format: 'dxf', outputUnits: 'mm', items, snapshot }), [
      { type: 'BRENNHOLT_COMPOSITE_REPLY', requestId: 'r5', ok: true, saved: false },
    ]);
    assert.deepEqual(await page.evaluate(() => [window.builtFor, window.bhPreparedOutputBusy]), [[['active', 1]], false]);

    await page.evaluate(() => document.getElementById('compositeModeFrame').setAttribute('src', 'http://foreign.test/composite_box.html'));
    let foreignFrame;
    for (let i = 0; i < 100 && !foreignFrame; i++) {
      foreignFrame = page.frames().find((f) => f.url().startsWith('http://foreign.test/'));
      if (!foreignFrame) await page.waitForTimeout(50);
    }
    await foreignFrame.waitForFunction(() => typeof window.ask === 'function');
    await foreignFrame.evaluate(() => parent.postMessage({ type: 'BRENNHOLT_PRINT_COMPOSITE_SCHEME', module: 'composite-box', requestId: 'f1', pages: ['<svg xmlns="http://www.w3.org/2000/svg"/>'] }, '*'));
    await page.waitForTimeout(150);
    assert.equal(await page.evaluate(() => document.getElementById('bhCompositePrintHost')), null);
    await page.evaluate(() => document.getElementById('compositeModeFrame').setAttribute('src', './boxes/index.html?v=149'));
    await page.click('#nestingModeBtn');
  });

  test('A4 staging: the page count, a bad page keeps the staged pages, three pages print as A4 landscape', async () => {
    const stage = (pages) =>
      page.evaluate((list) => {
        try {
          return window.BrennholtAPI.printProductionPages(list);
        } catch (error) {
          return error.message;
        }
      }, pages);
    assert.equal(await stage(Array.from({ length: 201 }, () => a4('x'))), 'Некоректна кількість сторінок A4.');
    assert.equal(await stage([]), 'Некоректна кількість сторінок A4.');
    await page.evaluate(() => (window.printed = 0));
    assert.equal(await stage([a4('1'), a4('2'), a4('3')]), 3);
    await page.waitForFunction(() => window.printed === 1);
    assert.equal(await stage([a4('4'), '<html xmlns="http://www.w3.org/1999/xhtml"/>']), 'Сторінка A4 містить некоректний SVG.');
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#bhCompositePrintHost .bh-composite-print-page text')].map((t) => t.textContent)), ['1', '2', '3']);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('bhCompositePrintHost')).display), 'none');
    // A drawing's label that equals a workbench label is printed as drawn, not translated.
    assert.equal(await stage([a4('Width, mm')]), 1);
    await page.waitForFunction(() => window.printed === 2);
    assert.equal(await page.evaluate(() => document.querySelector('#bhCompositePrintHost text').textContent), 'Width, mm');
    await stage([a4('1'), a4('2'), a4('3')]);
    await page.waitForFunction(() => window.printed === 3);

    const pdf = path.join(work, 'pages.pdf');
    writeFileSync(pdf, await page.pdf({ preferCSSPageSize: true }));
    const info = execFileSync('pdfinfo', ['-f', '1', '-l', '3', pdf], { encoding: 'utf8' });
    assert.match(info, /^Pages:\s+3$/m);
    // A4 landscape, 841.89 × 595.28 pt, within Chromium's rounding to device pixels.
    for (const n of [1, 2, 3]) {
      const [, w, h] = info.match(new RegExp(`^Page\\s+${n} size:\\s+([\\d.]+) x ([\\d.]+) pts`, 'm'));
      assert.ok(Math.abs(w - 841.89) < 0.5 && Math.abs(h - 595.28) < 0.5, `page ${n}: ${w} × ${h}`);
    }
  });

  test('the host interface members', async () => {
    const api = await page.evaluate(async () => {
      const api = window.BrennholtAPI;
      const out = {
        version: api.version,
        core: api.core.version,
        language: api.language.get(),
        split: api.output.splitOperations(),
        container: api.sources.container(),
        containers: api.sources.containers(),
      };
      const added = api.sources.addSvg('one.svg', '<svg xmlns="http://www.w3.org/2000/svg" width="10mm" height="10mm" viewBox="0 0 10 10"><path d="M0 0H10V10H0Z"/></svg>', false);
      const list = api.sources.list();
      list[0].name = 'changed';
      out.listCopy = api.sources.list()[0].name !== 'changed' && api.sources.list().some((s) => s.id === added.id);
      api.language.set('en');
      out.languageAfter = api.language.get();
      api.language.set('uk');
      api.tabs.activate('letters');
      out.tab = document.querySelector('[role=tab][aria-selected=true]').id;
      api.tabs.activate('nesting');
      return out;
    });
    assert.deepEqual(api, {
      version: '1.6.47-public-core-0.15.64-topology-prefill-routing',
      core: '0.15.64',
      language: 'uk',
      split: false,
      container: null,
      containers: [],
      listCopy: true,
      languageAfter: 'en',
      tab: 'letterPrintingModeBtn',
    });
    assert.deepEqual(pageErrors, []);
  });
});
