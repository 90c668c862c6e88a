// The workbench's main road through the real program and the real raster engine: a drawing of
// 30 letters is loaded, RUN lays it out with the fast estimate on sheets, and the production SVG
// is saved through the save dialog (scripted by the test) and checked with Inkscape and with an
// independent overlap check of its own geometry. A run stopped after its first sheet says so;
// serif lettering keeps the set gap in its exported outlines. Also the reset keys.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { clickExport, closeWorkbench, openEmptyWorkbench, setField } from './desktop.mjs';
import { assertPartsWherePlanned, plannedBoxes } from './production_layout.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const fixtures = path.join(here, 'fixtures/fast_estimate');
const lettering = path.join(here, 'fixtures/lettering');
const screenshot = path.resolve(here, '../../test-output/fast_estimate_workbench.png');
const SHEET = { widthMm: 400, heightMm: 300, marginMm: 10, gapMm: 4 };

describe('fast estimate on sheets through the real program', () => {
  let desktop;
  let browser;
  let page;
  let dialog;
  let layout; // the placements the plan gave, in millimetres on the combined drawing
  const pageErrors = [];

  const answerDialog = (answer) => writeFileSync(path.join(dialog, 'answer'), answer);
  const dialogRequests = () =>
    readFileSync(path.join(dialog, 'requests.jsonl'), 'utf8')
      .trim()
      .split('\n')
      .map((line) => JSON.parse(line));

  before(async () => {
    ({ desktop, browser, page, dialog } = await openEmptyWorkbench(pageErrors));
  });
  after(() => closeWorkbench({ browser, desktop, dialog }, pageErrors));

  test('RUN lays the 30 letters out on sheets, drawing partial plans, until every letter is placed', async () => {
    await page.setInputFiles('#bhSourceFiles', path.join(fixtures, 'letters30.svg'));
    await page.waitForFunction(() => window.__brennholtSourceReady === true && window.sourceArchive?.physicalParts?.length === 30, null, { timeout: 30000 });
    await page.evaluate((sheet) => {
      const set = (id, value) => {
        const field = document.getElementById(id);
        field.value = String(value);
        field.dispatchEvent(new Event('change', { bubbles: true }));
      };
      set('sheetW', sheet.widthMm);
      set('sheetH', sheet.heightMm);
      set('margin', sheet.marginMm);
      set('gap', sheet.gapMm);
      set('solverMode', 'fullnest');
      window.__e2ePartials = new Map();
      window.__BRENNHOLT__.event.listen('native-fullnest-partial', ({ payload }) => {
        window.__e2ePartials.set(payload.jobId, (window.__e2ePartials.get(payload.jobId) ?? 0) + 1);
      });
    }, SHEET);
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.fsRunning === true, null, { timeout: 10000 });
    await page.waitForFunction(() => window.fsRunning === false && !window.bhAnySolverBusy(), null, { timeout: 120000 });

    const run = await page.evaluate(() => ({
      state: document.getElementById('fsState').textContent,
      status: document.getElementById('status').textContent,
      exportEnabled: !document.getElementById('export').disabled,
      partialJobs: [...window.__e2ePartials.keys()].filter((id) => id.startsWith('fn-')).length,
      cards: document.querySelectorAll('#resultViewer .bh-sheet-card').length,
      // Named in a failure: the sheet the run was given.
      fields: Object.fromEntries(['sheetW', 'sheetH', 'margin', 'gap', 'solverMode'].map((id) => [id, document.getElementById(id).value])),
      sheets: window.__brennholtFullNestSheets.map((sheet) =>
        sheet.plan.placed.map((p) => ({ part: p.item.part.index, x: p.x, y: p.y, w: p.w, h: p.h, angle: p.angle })),
      ),
    }));
    assert.equal(run.state, 'done ✓', run.status);
    assert.match(run.status, /30\/30 деталей · export готовий$/);
    assert.equal(run.exportEnabled, true);
    assert.ok(run.partialJobs > 0, 'partial plans arrive while the jobs run');
    // The letters' boxes cover 89 % of one sheet's usable area: a lucky race of the workers can
    // fit them all on one sheet, most runs need two.
    assert.ok(run.sheets.length >= 1 && run.sheets.length <= 4, `${run.sheets.length} sheets: ${JSON.stringify({ fields: run.fields, status: run.status, sheets: run.sheets })}`);
    assert.equal(run.cards, run.sheets.length);
    const placedParts = run.sheets.flat().map((p) => p.part).sort((a, b) => a - b);
    assert.deepEqual(placedParts, Array.from({ length: 30 }, (_, i) => i));

    layout = await plannedBoxes(page);

    mkdirSync(path.dirname(screenshot), { recursive: true });
    await page.locator('#resultViewer').scrollIntoViewIfNeeded();
    await page.screenshot({ path: screenshot });
  });

  test('the production SVG is saved where the dialog says; Inkscape reads every part where the plan put it; no two parts overlap', async () => {
    assert.ok(layout, 'the layout of the first test');
    const target = path.join(dialog, 'production.svg');
    answerDialog(target);
    await clickExport(page);
    await page.waitForFunction(() => /^SVG ✓/.test(document.getElementById('bh0325OutputStatus')?.textContent ?? ''), null, { timeout: 30000 });
    const output = await page.textContent('#bh0325OutputStatus');
    assert.match(output, new RegExp(`^SVG ✓ · (\\d+)/\\1 контурів · 30 фіз\\. об'єктів · \\d лист\\(и\\) · groups \\d+ · ${target.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`));

    const [request] = dialogRequests();
    assert.equal(request.title, 'Export Brennholt SVG');
    assert.deepEqual(request.filters, [{ name: 'SVG', extension: 'svg' }]);
    assert.match(request.suggestedName, /_FAST_ESTIMATE_SHEETS_0\d_ORIGINAL_STRUCTURED_COMPOUND_nearest\.svg$/);
    const saved = readFileSync(target, 'utf8');
    assert.ok(saved.startsWith('<?xml version="1.0" encoding="UTF-8"?>\n<svg'));

    assertPartsWherePlanned(target, layout);

    const check = JSON.parse(execFileSync('/usr/bin/python3', [path.join(fixtures, 'check_layout.py'), target], { encoding: 'utf8' }));
    assert.equal(Object.keys(check.parts).length, 30);
    assert.ok(check.maxOverlapMm2 < 1e-6, `overlap ${check.maxOverlapMm2} mm²`);
    // The gap is kept to within the raster's resolution.
    assert.ok(check.minDistanceMm >= SHEET.gapMm - 2 * layout.get(0).resMm, `closest parts ${check.minDistanceMm} mm apart`);
  });

  test('a cancelled save dialog writes nothing and says so', async () => {
    answerDialog('cancel');
    const before = readdirSync(dialog).length;
    await clickExport(page);
    await page.waitForFunction(() => document.getElementById('bh0325OutputStatus')?.textContent === 'Export SVG: скасовано');
    assert.equal(readdirSync(dialog).length, before);
    assert.equal(dialogRequests().length, 2);
  });

  test('STOP after the first sheet: the run says it was stopped and how many parts it placed, and blames no sheet', async () => {
    await page.evaluate(() => {
      bhSourceState.sources[0].qty = 6;
      bhRenderSources();
      bhShowAllSelected();
    });
    await page.waitForFunction(() => window.__brennholtSourceReady === true && !document.getElementById('bhPrimaryDesktopButton').disabled, null, { timeout: 30000 });
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.__brennholtFullNestSheets === null && window.fsRunning === true, null, { timeout: 10000 });
    await page.waitForFunction(() => /^ШВИДКА ОЦІНКА · лист 1: /.test(document.getElementById('status').textContent), null, { timeout: 120000, polling: 20 });
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.fsRunning === false && !window.bhAnySolverBusy(), null, { timeout: 30000 });
    const run = await page.evaluate(() => ({
      status: document.getElementById('status').textContent,
      line: document.getElementById('resultInfo').textContent,
      unplacedShown: document.getElementById('unplacedResult').checkVisibility(),
      unplaced: document.getElementById('unplacedResult').textContent,
      placed: (window.__brennholtFullNestSheets ?? []).reduce((sum, sheet) => sum + sheet.count, 0),
      exportEnabled: !document.getElementById('export').disabled,
    }));
    assert.ok(run.placed > 0 && run.placed < 180, JSON.stringify(run));
    assert.equal(run.status, `ШВИДКА ОЦІНКА: зупинено. Розміщено ${run.placed} з 180 деталей.`);
    assert.match(run.line, new RegExp(`^зупинено · \\d+ лист\\(и\\) · ${run.placed}/180 деталей$`));
    assert.equal(run.unplacedShown, false, run.unplaced);
    assert.equal(run.exportEnabled, false);
    await page.click('#uiLanguageEn');
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('FAST ESTIMATE'));
    assert.equal(await page.textContent('#status'), `FAST ESTIMATE: stopped. ${run.placed} of 180 parts placed.`);
    await page.click('#uiLanguageUk');
  });

  test('serif lettering from a DXF and an SVG keeps the gap in the exported outlines at 2, 4 and 6 mm', async () => {
    await page.evaluate(() => {
      for (const source of [...bhSourceState.sources]) bhDeleteSource(source.id);
    });
    await page.setInputFiles('#bhSourceFiles', [path.join(lettering, 'baeckerei_dejavu_serif.dxf'), path.join(lettering, 'oelmuehle_dejavu_serif.svg')]);
    await page.waitForFunction(() => bhSourceState.sources.length === 2, null, { timeout: 30000 });
    await page.evaluate(() => {
      for (const source of bhSourceState.sources) source.qty = 2;
      bhRenderSources();
      bhShowAllSelected();
    });
    await page.waitForFunction(() => window.__brennholtSourceReady === true && window.sourceArchive?.physicalParts?.length === 60, null, { timeout: 60000 });
    for (const [id, value] of [['sheetW', 1200], ['sheetH', 600], ['margin', 15]]) await setField(page, id, value);
    for (const gapMm of [2, 4, 6]) {
      await setField(page, 'gap', gapMm);
      await page.click('#bhPrimaryDesktopButton');
      await page.waitForFunction(() => window.fsRunning === true, null, { timeout: 10000 });
      await page.waitForFunction(() => window.fsRunning === false && !window.bhAnySolverBusy(), null, { timeout: 180000 });
      const target = path.join(dialog, `lettering_${gapMm}.svg`);
      answerDialog(target);
      await clickExport(page);
      await page.waitForFunction((name) => document.getElementById('bh0325OutputStatus')?.textContent.endsWith(name), target, { timeout: 30000 });
      const check = JSON.parse(execFileSync('/usr/bin/python3', [path.join(fixtures, 'check_layout.py'), target], { encoding: 'utf8' }));
      assert.equal(Object.keys(check.parts).length, 60);
      assert.ok(check.minDistanceMm >= gapMm - 0.01, `gap ${gapMm} mm: closest parts ${check.minDistanceMm} mm apart`);
    }
  });

  test('F5 and Ctrl+R reset the native side before the page reloads', async () => {
    for (const keys of ['F5', 'Control+r']) {
      const seen = [];
      const onRequest = (request) => {
        const url = new URL(request.url());
        if (url.pathname === '/invoke/hard_reset_native') seen.push('reset');
        else if (request.isNavigationRequest()) seen.push('reload');
      };
      page.on('request', onRequest);
      const reloaded = page.waitForEvent('load');
      await page.keyboard.press(keys);
      await reloaded;
      page.off('request', onRequest);
      assert.deepEqual(seen.slice(0, 2), ['reset', 'reload'], keys);
      await page.waitForFunction(() => window.__bhSourceSessionRestored === true);
    }
    assert.ok(existsSync(screenshot));
  });
});
