// PRE-FILL and the Finish post-pass through the real program and engines: large letters with
// counters and small dots and rings (nest-inside on) go through maximum compression as locked
// clusters, the small parts inside the counters; the finished strip is packed to the left on
// its own, and PACK DOWN packs it down and, pressed again, restores the left packing without
// any native call. The production SVG is checked with shapely.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { clickExport, launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const fixtures = path.join(here, 'fixtures/prefill_finish');
// A tall sheet: the letters stand in about one column, so the engine narrows the strip to the
// width of a single letter and must go on searching there.
const SHEET = { widthMm: 1500, heightMm: 1000, marginMm: 10, gapMm: 4 };
const SMALL_MM2 = 500;

describe('PRE-FILL and the Finish post-pass through the real program', () => {
  let desktop;
  let browser;
  let page;
  let dialog;
  const pageErrors = [];

  before(async () => {
    const userFolder = mkdtempSync(path.join(tmpdir(), 'brennholt-e2e-'));
    mkdirSync(path.join(userFolder, 'Brennholt'));
    writeFileSync(path.join(userFolder, 'Brennholt', 'source_session.json'), JSON.stringify({ version: 1, viewMode: 'all', selectedId: null, sources: [] }));
    dialog = mkdtempSync(path.join(tmpdir(), 'brennholt-dialog-'));
    desktop = await startDesktop({ userFolder, env: { BRENNHOLT_TEST_SAVE_DIALOG: dialog } });
    browser = await launchBrowser();
    page = await openWorkbench(browser, desktop, { viewport: { width: 1500, height: 950 } });
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await page.waitForFunction(() => window.__bhSourceSessionRestored === true);
    await page.setInputFiles('#bhSourceFiles', path.join(fixtures, 'counters.svg'));
    await page.waitForFunction(() => window.__brennholtSourceReady === true && window.sourceArchive?.physicalParts?.length === 20, null, { timeout: 30000 });
    await page.evaluate((sheet) => {
      const set = (id, value) => {
        const field = document.getElementById(id);
        if (field.type === 'checkbox') field.checked = value;
        else field.value = String(value);
        field.dispatchEvent(new Event('change', { bubbles: true }));
      };
      set('sheetW', sheet.widthMm);
      set('sheetH', sheet.heightMm);
      set('margin', sheet.marginMm);
      set('gap', sheet.gapMm);
      set('solverMode', 'tivver');
      set('allowPartNesting', true);
      set('rotationSearch', '90');
      set('uiTivverTime', 15);
      set('uiTivverRuns', 1);
      set('bh0325WorkersSelect', 2);
      document.getElementById('prefillDetails').open = true;
      window.__e2eStatus = [];
      new MutationObserver(() => window.__e2eStatus.push(document.getElementById('status').textContent)).observe(document.getElementById('status'), {
        childList: true,
        characterData: true,
        subtree: true,
      });
    }, SHEET);
  });
  after(async () => {
    await browser?.close();
    await desktop?.stop();
    rmSync(dialog, { recursive: true, force: true });
    assert.deepEqual(pageErrors, []);
  });

  test('RUN nests the small parts into the counters as locked clusters, packs the strip and leaves it packed to the left', async () => {
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.tivverRunning === true, null, { timeout: 120000 });
    await page.waitForFunction(() => window.tivverRunning === false && !window.bhAnySolverBusy(), null, { timeout: 240000 });
    const run = await page.evaluate(() => ({
      statuses: window.__e2eStatus,
      mode: window.preclusterContext?.mode,
      locked: window.preclusterContext?.parts.filter((part) => part.parent).length,
      prefillDrawn: document.querySelectorAll('#prefillViewer svg g').length,
      check: window.tivverRenderedSvg?.getAttribute('data-velmora-geometry-check'),
      down: !document.getElementById('bh059FinishDown').disabled,
      area: !document.getElementById('bh059FinishArea').disabled,
      direction: window.bh059Direction,
    }));
    const prefill = run.statuses.find((line) => line.startsWith('PRE-FILL готово за '));
    assert.ok(prefill, run.statuses.join('\n'));
    assert.match(prefill, / locked clusters · вкладень [1-9]\d* /);
    assert.equal(run.mode, 'prefill-vector');
    assert.ok(run.locked > 0);
    assert.ok(run.prefillDrawn > 0, 'the PRE-FILL view shows the clusters');
    assert.equal(run.check, 'OK');
    assert.ok(run.statuses.some((line) => /^(Спаковано вліво|Пакування не застосовано)/.test(line)), run.statuses.join('\n'));
    assert.deepEqual([run.down, run.area, run.direction], [true, true, 'left']);
  });

  test('the production SVG: each small part inside a counter, the gap kept to a raster pixel, nothing overlapping', async () => {
    const target = path.join(dialog, 'nested.svg');
    writeFileSync(path.join(dialog, 'answer'), target);
    await clickExport(page);
    await page.waitForFunction(() => /^SVG ✓/.test(document.getElementById('bh0325OutputStatus')?.textContent ?? ''), null, { timeout: 30000 });
    const check = JSON.parse(execFileSync('/usr/bin/python3', [path.join(fixtures, 'check_nesting.py'), target, String(SMALL_MM2)], { encoding: 'utf8' }));
    const locked = await page.evaluate(() => window.preclusterContext.parts.filter((part) => part.parent).length);
    const pixel = await page.evaluate(() => Number(window.preclusterContext.resMm));
    assert.equal(check.parts, 20);
    assert.equal(check.small, 14);
    assert.ok(check.nested >= locked, `${check.nested} small parts inside counters, ${locked} locked`);
    assert.ok(check.maxOverlapMm2 < 1e-6, `overlap ${check.maxOverlapMm2} mm²`);
    assert.ok(check.minDistanceMm >= SHEET.gapMm - pixel, `closest parts ${check.minDistanceMm} mm apart`);
  });

  test('PACK DOWN packs down with a passing geometry check and, pressed again, restores LEFT without a native call; or it keeps LEFT and says why', async () => {
    await page.evaluate(() => (window.__e2eLeft = window.tivverRenderedSvg));
    await page.click('#bh059FinishDown');
    await page.waitForFunction(() => window.bh059Busy === false && !window.bhAnySolverBusy(), null, { timeout: 120000 });
    const down = await page.evaluate(() => ({
      direction: window.tivverRenderedSvg.getAttribute('data-brennholt-finish-direction'),
      moved: Number(window.tivverRenderedSvg.getAttribute('data-brennholt-finish-moved')),
      check: window.preclusterContext.lastGeometryCheck?.ok,
      label: document.getElementById('bh059FinishDown').textContent,
      areaDisabled: document.getElementById('bh059FinishArea').disabled,
      status: document.getElementById('bh059FinishStatus').textContent,
      state: window.bh059Direction,
    }));
    if (down.direction !== 'down') {
      // The repack found no complete plan, or none lower than the LEFT layout: LEFT stays.
      assert.match(down.status, /^СПАКУВАТИ ВНИЗ не застосовано · /);
      assert.deepEqual([down.state, down.label], ['left', 'СПАКУВАТИ ВНИЗ']);
      assert.equal(await page.evaluate(() => window.tivverRenderedSvg === window.__e2eLeft), true);
      return;
    }
    assert.match(down.status, /^Спаковано вниз · /);
    assert.ok(down.moved > 0);
    assert.equal(down.state, 'down');
    assert.equal(down.check, true);
    assert.equal(down.label, 'ПОВЕРНУТИ ПАКУВАННЯ ВЛІВО');
    assert.equal(down.areaDisabled, true, 'MINIMUM AREA waits while DOWN is applied');

    const calls = [];
    page.on('request', (request) => {
      const url = new URL(request.url());
      if (url.pathname.startsWith('/invoke/native_')) calls.push(url.pathname);
    });
    await page.click('#bh059FinishDown');
    const restored = await page.evaluate(() => ({
      direction: window.bh059Direction,
      applied: window.tivverRenderedSvg.getAttribute('data-brennholt-finish-direction'),
      label: document.getElementById('bh059FinishDown').textContent,
    }));
    assert.equal(restored.direction, 'left');
    assert.notEqual(restored.applied, 'down');
    assert.equal(restored.label, 'СПАКУВАТИ ВНИЗ');
    assert.equal(await page.evaluate(() => window.tivverRenderedSvg === window.__e2eLeft), true, 'the LEFT drawing itself comes back');
    assert.deepEqual(calls, []);
  });
});
