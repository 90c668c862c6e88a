// The workbench frame in Chromium against the real program: layout and defaults, the
// settings dialog, the file-protocol banner, the router and run gate, the hard-reset keys
// and the compound-path split on the browser's own SVG documents.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

describe('workbench frame', () => {
  let desktop;
  let browser;
  let page;
  const pageErrors = [];

  before(async () => {
    // An empty stored session: a fresh install would add the sample drawings as sources.
    const userFolder = mkdtempSync(path.join(tmpdir(), 'brennholt-e2e-'));
    mkdirSync(path.join(userFolder, 'Brennholt'));
    writeFileSync(path.join(userFolder, 'Brennholt', 'source_session.json'), '{"version":1,"sources":[],"selectedId":null,"viewMode":"all"}');
    desktop = await startDesktop({ userFolder });
    browser = await launchBrowser();
    page = await openWorkbench(browser, desktop, { viewport: { width: 1500, height: 950 } });
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await page.waitForFunction(() => document.getElementById('uiTivverTime') !== null);
  });
  after(async () => {
    await browser?.close();
    const ended = await desktop?.stop();
    assert.equal(ended?.code, 0, desktop?.stderr());
  });

  // Page functions of later modules are stood in for by recorders on the page.
  async function resetPage() {
    await page.goto(`${desktop.origin}/index.html`);
    await page.waitForFunction(() => document.getElementById('uiTivverTime') !== null);
    await page.evaluate(() => {
      window.recorded = [];
      window.__bhDebugLog = (kind, ...values) => {
        if (kind === 'run-config') window.recorded.push(['log', kind, ...values]);
      };
      window.__bhSetResultProgress = (...args) => window.recorded.push(['progress', ...args]);
      // The gate's own source check stands in for the source loader, which needs real drawings.
      window.bhEnsureAllForNesting = undefined;
    });
  }

  test('defaults as the page ships them', async () => {
    const values = await page.evaluate(() => {
      const ids = [
        'sheetW', 'sheetH', 'margin', 'gap', 'sheetMode', 'partOrientation', 'rotationSearch', 'fixedAxisAngle',
        'tivverRot', 'tivverWorkers', 'fullNestTime', 'previewWidth', 'solverMode', 'rectTime', 'rectObjective',
        'areaThickness', 'areaMaterial', 'areaDensity', 'printWallHeight', 'printWallThickness', 'printFaceThickness',
        'printBackThickness', 'printMaterial', 'printDensity', 'postRes', 'prefillFine', 'tivverTime', 'tivverRuns',
        'exportOrder', 'uiTivverTime', 'uiTivverRuns', 'tcPatternCount', 'tcPhaseGrid', 'tcGrowthWindow', 'irRes', 'uiLanguage',
      ];
      const out = Object.fromEntries(ids.map((id) => [id, document.getElementById(id).value]));
      for (const id of ['orientation180', 'allowPartNesting', 'tcFreeGrowth', 'tcUseCache']) out[id] = document.getElementById(id).checked;
      out.triggerDisabled = document.getElementById('runPrimarySolver').disabled;
      out.title = document.title;
      out.version = document.body.dataset.brennholtVersion;
      return out;
    });
    assert.deepEqual(values, {
      sheetW: '2050', sheetH: '1525', margin: '15', gap: '4', sheetMode: 'sheets', partOrientation: 'free',
      rotationSearch: '45', fixedAxisAngle: '0', tivverRot: '90', tivverWorkers: '3', fullNestTime: '30',
      previewWidth: '1000', solverMode: 'tivver', rectTime: '5', rectObjective: 'bin-packing-with-leftovers-x',
      areaThickness: '3', areaMaterial: '1.18', areaDensity: '1.18', printWallHeight: '50', printWallThickness: '1',
      printFaceThickness: '1', printBackThickness: '0', printMaterial: '1.27', printDensity: '1.27', postRes: '1',
      prefillFine: '0', tivverTime: '30', tivverRuns: '4', exportOrder: 'nearest', uiTivverTime: '30', uiTivverRuns: '4',
      tcPatternCount: '5', tcPhaseGrid: '6', tcGrowthWindow: 'auto', irRes: '1', uiLanguage: 'uk',
      orientation180: true, allowPartNesting: true, tcFreeGrowth: false, tcUseCache: true,
      triggerDisabled: true, title: 'Brennholt 1.6.47', version: '0.15.64',
    });
    assert.deepEqual(pageErrors, []);
  });

  test('the side panel is 390 px, 300 px from 761 to 1250 px, one column up to 760 px', async () => {
    const layout = () =>
      page.evaluate(() => {
        const side = document.querySelector('main > .side').getBoundingClientRect();
        const work = document.querySelector('main > .workspace').getBoundingClientRect();
        const tiles = getComputedStyle(document.querySelector('.stat-grid')).gridTemplateColumns.split(' ').length;
        return { side: Math.round(side.width), stacked: work.top >= side.bottom, tiles };
      });
    const cases = [
      // The statistics card is one column of caption-and-value rows.
      [1500, { side: 390, stacked: false, tiles: 1 }],
      [1251, { side: 390, stacked: false, tiles: 1 }],
      [1250, { side: 300, stacked: false, tiles: 1 }],
      [761, { side: 300, stacked: false, tiles: 1 }],
    ];
    for (const [width, expected] of cases) {
      await page.setViewportSize({ width, height: 950 });
      assert.deepEqual(await layout(), expected, `${width} px`);
    }
    await page.setViewportSize({ width: 760, height: 950 });
    const narrow = await layout();
    assert.equal(narrow.stacked, true);
    assert.equal(narrow.tiles, 1);
    await page.setViewportSize({ width: 1500, height: 950 });
  });

  test('a screenshot of the workbench at 1500 × 950', { skip: !process.env.BRENNHOLT_SCREENSHOT_DIR }, async () => {
    mkdirSync(process.env.BRENNHOLT_SCREENSHOT_DIR, { recursive: true });
    await page.screenshot({ path: path.join(process.env.BRENNHOLT_SCREENSHOT_DIR, 'workbench-1500x950.png') });
  });

  test('the file-protocol banner shows only for a page opened from disk', async () => {
    assert.equal(await page.locator('#bridgeBanner').isHidden(), true);
    const local = await browser.newPage();
    try {
      await local.goto(pathToFileURL(path.join(root, 'web/index.html')).href);
      const banner = local.locator('#bridgeBanner');
      await banner.waitFor({ state: 'visible' });
      assert.equal(await banner.getAttribute('class'), 'bridge-banner bad');
      assert.equal(await banner.textContent(), 'Запускай Brennholt через локальний launcher / localhost, не через file://.');
    } finally {
      await local.close();
    }
  });

  test('the settings dialog closes on Escape, its button and its backdrop, and gives the focus back', async () => {
    const modal = page.locator('#helpModal');
    const focused = () => page.evaluate(() => document.activeElement?.id);
    for (const close of [
      () => page.keyboard.press('Escape'),
      () => page.click('#helpClose'),
      () => page.mouse.click(5, 940),
    ]) {
      await page.click('#helpBtn');
      await modal.waitFor({ state: 'visible' });
      assert.equal(await focused(), 'helpAboutSummary');
      assert.equal(await page.evaluate(() => [...document.querySelectorAll('#helpModal details')].some((d) => d.open)), false);
      await close();
      await modal.waitFor({ state: 'hidden' });
      assert.equal(await focused(), 'helpBtn');
    }
  });

  test('the irregular container routes only to the fast estimate', async () => {
    await resetPage();
    await page.selectOption('#sheetMode', 'irregular');
    const state = () =>
      page.evaluate(() => ({
        enabled: [...document.getElementById('solverMode').options].filter((o) => !o.disabled).map((o) => o.value),
        selected: document.getElementById('solverMode').value,
        pane: document.querySelector('.solver-pane.active').id,
      }));
    assert.deepEqual(await state(), { enabled: ['fullnest'], selected: 'fullnest', pane: 'solverSettingsFull' });
    await page.selectOption('#sheetMode', 'sheets');
    assert.deepEqual(await state(), { enabled: ['tivver', 'fullnest', 'pattern', 'rectangles'], selected: 'fullnest', pane: 'solverSettingsFull' });
  });

  test('the run gate: no enabled source, a routed run, and a stop while busy', async () => {
    await resetPage();
    const makeReady = () =>
      page.evaluate(() => {
        window.__brennholtSourceReady = true;
        window.dispatchEvent(new CustomEvent('brennholt:source-ready', { detail: { name: 'logo', objects: 1 } }));
      });
    await makeReady();
    await page.click('#bhPrimaryDesktopButton');
    assert.equal(await page.textContent('#status'), 'Немає увімкнених джерел.');
    assert.deepEqual(await page.evaluate(() => window.recorded), []);

    // A trigger that is off (its solver not ready for this input) is not pressed.
    await page.evaluate(() => {
      bhSourceState.sources.push({ id: 'src_a', name: 'logo', enabled: true });
      document.getElementById('tivverRunBtn').disabled = true;
    });
    await page.click('#bhPrimaryDesktopButton');
    assert.deepEqual(await page.evaluate(() => window.recorded), [
      ['log', 'run-config', 'container=sheets · solver=tivver · time=30s + PRE-FILL/prep overhead when holes exist'],
      ['progress', 0, 'Не запущено'],
    ]);
    assert.equal(await page.textContent('#status'), 'Primary solver is not ready yet for the current input.');
    assert.equal(await page.getAttribute('#status', 'class'), 'warn');

    // With its trigger on, the routed run announces itself and presses it (the press is caught
    // here before it starts a real run). A click soon after a run was let through is a stop, so
    // the gate settles first.
    await page.waitForFunction(() => window.bhPrimaryRunPending === false);
    await page.evaluate(() => {
      window.recorded.length = 0;
      document.getElementById('tivverRunBtn').disabled = false;
      document.addEventListener('click', (event) => {
        if (event.target.id !== 'tivverRunBtn') return;
        event.stopPropagation();
        window.recorded.push(['pressed', event.target.id]);
      }, true);
    });
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.recorded.length === 3);
    assert.deepEqual(await page.evaluate(() => window.recorded), [
      ['log', 'run-config', 'container=sheets · solver=tivver · time=30s + PRE-FILL/prep overhead when holes exist'],
      ['progress', 3, 'запуск…', true],
      ['pressed', 'tivverRunBtn'],
    ]);

    await page.evaluate(() => {
      window.recorded.length = 0;
      window.bhAnySolverBusy = () => true;
      window.bhRequestStop = () => window.recorded.push(['stop']);
    });
    await page.click('#bhPrimaryDesktopButton');
    assert.deepEqual(await page.evaluate(() => window.recorded), [['stop']]);
  });

  for (const key of ['Control+r', 'F5']) {
    test(`${key} resets the native side before the page reloads`, async () => {
      await resetPage();
      const seen = [];
      const record = (request) => {
        const url = new URL(request.url());
        if (url.pathname === '/invoke/hard_reset_native' || url.pathname === '/index.html') seen.push(`${request.method()} ${url.pathname}`);
      };
      page.on('request', record);
      try {
        await page.evaluate(() => (window.beforeReset = true));
        await Promise.all([page.waitForEvent('load'), page.keyboard.press(key)]);
        assert.equal(await page.evaluate(() => window.beforeReset), undefined, 'the page reloaded');
        assert.deepEqual(seen, ['POST /invoke/hard_reset_native', 'GET /index.html']);
      } finally {
        page.off('request', record);
      }
    });
  }

  test('compound paths split into one path per contour with unique ids', async () => {
    await resetPage();
    const result = await page.evaluate(() => {
      const parse = (text) => new DOMParser().parseFromString(text, 'image/svg+xml').documentElement;
      const paths = (svg) => [...svg.querySelectorAll('path')].map((p) => ({ id: p.id, d: p.getAttribute('d'), fill: p.getAttribute('fill') }));

      const logo = parse(`<svg xmlns="http://www.w3.org/2000/svg">
        <path id="logo" fill="red" d="M0 0 L10 0 L10 10 Z M20 0 L30 0 L30 10 Z M40 0 L50 0 L50 10 Z"/></svg>`);
      bhSplitSvgCompoundPaths(logo);

      const clash = parse(`<svg xmlns="http://www.w3.org/2000/svg"><rect id="logo_bh_contour_1"/>
        <path id="logo" d="M0 0 L10 0 L10 10 Z M20 0 L30 0 L30 10 Z M40 0 L50 0 L50 10 Z"/></svg>`);
      bhSplitSvgCompoundPaths(clash);

      // After the close the pen is back at (10, 10): the relative move lands on (15, 17).
      const relative = parse(`<svg xmlns="http://www.w3.org/2000/svg">
        <path d="M10 10 l20 0 l0 20 z m5 7 l3 0 c1 1 2 2 3 3 z"/></svg>`);
      bhSplitSvgCompoundPaths(relative);

      const single = parse('<svg xmlns="http://www.w3.org/2000/svg"><path id="one" d="M0 0 l10 0 l0 10 z"/></svg>');
      bhSplitSvgCompoundPaths(single);

      const hidden = parse(`<svg xmlns="http://www.w3.org/2000/svg"><defs><path id="def" d="M0 0 L1 1 M2 2 L3 3"/></defs></svg>`);
      window.__velmoraIsDrawableSourceElement = (element) => !element.closest('defs');
      bhSplitSvgCompoundPaths(hidden);
      delete window.__velmoraIsDrawableSourceElement;

      const counted = bhSourceObjectCount;
      window.BrennholtSvg = { parse: (text) => new DOMParser().parseFromString(text, 'image/svg+xml') };
      const text = `<svg xmlns="http://www.w3.org/2000/svg"><defs/><g>
        <path d="M0 0 L1 0 L1 1 Z M2 2 L3 2 L3 3 Z"/><path d="M0 0 L1 1"/><path d="M5 5 L6 6"/></g></svg>`;
      const counts = [counted(text), counted(text, true)];
      delete window.BrennholtSvg;

      return {
        logo: paths(logo),
        clash: paths(clash).map((p) => p.id),
        relative: paths(relative).map((p) => p.d),
        single: paths(single),
        hidden: paths(hidden).length,
        counts,
      };
    });
    assert.deepEqual(result.logo, [
      { id: 'logo', d: 'M 0 0 L 10 0 L 10 10 z', fill: 'red' },
      { id: 'logo_bh_contour_1', d: 'M 20 0 L 30 0 L 30 10 z', fill: 'red' },
      { id: 'logo_bh_contour_2', d: 'M 40 0 L 50 0 L 50 10 z', fill: 'red' },
    ]);
    assert.deepEqual(result.clash, ['logo', 'logo_bh_contour_1_', 'logo_bh_contour_2']);
    assert.deepEqual(result.relative, ['M 10 10 L 30 10 L 30 30 z', 'M 15 17 L 18 17 C 19 18 20 19 21 20 z']);
    assert.deepEqual(result.single, [{ id: 'one', d: 'M0 0 l10 0 l0 10 z', fill: null }]);
    assert.equal(result.hidden, 1);
    assert.deepEqual(result.counts, [3, 4]);
  });
});
