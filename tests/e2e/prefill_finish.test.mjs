// PRE-FILL and the Finish post-pass through the real program and engines: large letters with
// counters and small dots and rings (nest-inside on) go through maximum compression as locked
// clusters, the small parts inside the counters; the finished strip is packed to the left on
// its own, and PACK DOWN packs it down and, pressed again, restores the left packing without
// any native call. The production SVG is checked with shapely. A second drawing (a tall bar and
// six squares) shows PACK DOWN applied: the saved files before and after, read with shapely, and
// its undo to the LEFT drawing.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { clickExport, openEmptyWorkbench } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const fixtures = path.join(here, 'fixtures/prefill_finish');
// A tall sheet: the letters stand in about one column, so the engine narrows the strip to the
// width of a single letter and must go on searching there.
const SHEET = { widthMm: 1500, heightMm: 1000, marginMm: 10, gapMm: 4 };
const SMALL_MM2 = 500;

// The program with one drawing loaded and set up for a maximum-compression run (1 run × 2
// workers, quarter turns) on the given sheet; the production export goes to the dialog folder.
// `close` ends it all and checks that the page threw nothing.
async function openDrawing(file, parts, settings) {
  const pageErrors = [];
  const { desktop, browser, page, dialog } = await openEmptyWorkbench(pageErrors);
  await page.setInputFiles('#bhSourceFiles', file);
  await page.waitForFunction((count) => window.__brennholtSourceReady === true && window.sourceArchive?.physicalParts?.length === count, parts, { timeout: 30000 });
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
    set('allowPartNesting', sheet.allowPartNesting);
    set('rotationSearch', '90');
    set('uiTivverTime', sheet.uiTivverTime);
    set('uiTivverRuns', 1);
    set('bh0325WorkersSelect', 2);
  }, settings);
  return {
    page,
    dialog,
    async close() {
      await browser.close();
      await desktop.stop();
      rmSync(dialog, { recursive: true, force: true });
      assert.deepEqual(pageErrors, []);
    },
  };
}

// A completed run: the primary button, then the end of the run and of its automatic LEFT.
async function runToTheEnd(page) {
  await page.click('#bhPrimaryDesktopButton');
  await page.waitForFunction(() => window.tivverRunning === true, null, { timeout: 120000 });
  await page.waitForFunction(() => window.tivverRunning === false && !window.bhAnySolverBusy(), null, { timeout: 240000 });
}

// The native commands the page calls from now on.
function nativeCalls(page) {
  const calls = [];
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.pathname.startsWith('/invoke/native_')) calls.push(url.pathname);
  });
  return calls;
}

describe('PRE-FILL and the Finish post-pass through the real program', () => {
  let session;
  let page;
  let dialog;

  before(async () => {
    session = await openDrawing(path.join(fixtures, 'counters.svg'), 20, { ...SHEET, allowPartNesting: true, uiTivverTime: 15 });
    ({ page, dialog } = session);
    await page.evaluate(() => {
      document.getElementById('prefillDetails').open = true;
      window.__e2eStatus = [];
      new MutationObserver(() => window.__e2eStatus.push(document.getElementById('status').textContent)).observe(document.getElementById('status'), {
        childList: true,
        characterData: true,
        subtree: true,
      });
    });
  });
  after(() => session?.close());

  test('RUN nests the small parts into the counters as locked clusters, packs the strip and leaves it packed to the left', async () => {
    await runToTheEnd(page);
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

    const calls = nativeCalls(page);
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

// Saves the production SVG now shown into the dialog folder and reads it with the independent
// shapely checker: every part's box in millimetres (by source part: the ids also carry the cut
// order, which follows the layout), the largest overlap, the smallest distance.
async function exportChecked(page, dialog, name) {
  const target = path.join(dialog, name);
  writeFileSync(path.join(dialog, 'answer'), target);
  await page.evaluate(() => window.bh0325SetOutputStatus(''));
  await clickExport(page);
  await page.waitForFunction(() => /^SVG ✓/.test(document.getElementById('bh0325OutputStatus')?.textContent ?? ''), null, { timeout: 30000 });
  const check = JSON.parse(execFileSync('/usr/bin/python3', [path.join(here, 'fixtures/fast_estimate/check_layout.py'), target], { encoding: 'utf8' }));
  check.parts = Object.fromEntries(Object.entries(check.parts).map(([id, box]) => [id.replace(/^brennholt-\d+-/, ''), box]));
  return check;
}

// The area-weighted mean distance of the parts' centres above the line y = bottom (mm).
function downScore(boxes, bottom) {
  let sum = 0;
  let weights = 0;
  for (const [minX, minY, maxX, maxY] of boxes) {
    const q = Math.max(1, (maxX - minX) * (maxY - minY));
    sum += q * Math.max(0, bottom - (minY + maxY) / 2);
    weights += q;
  }
  return sum / weights;
}

// One tall bar, the skeleton of any layout, and six squares that are always movable (too small
// for the skeleton): the strip is the bar and one column of squares, and the squares have about
// 900 mm of column to sit in. The automatic LEFT packs them toward the top of their column (its
// ties go to the upper rows), and where LEFT finds no gain the engine's squares have that column
// below them: PACK DOWN has room to move them down.
describe('PACK DOWN applied: the squares beside a tall bar go down, and the button undoes it', () => {
  const sheet = { widthMm: 1000, heightMm: 1000, marginMm: 10, gapMm: 4, allowPartNesting: false, uiTivverTime: 15 };
  let session;
  let page;
  let dialog;

  before(async () => {
    session = await openDrawing(path.join(here, 'fixtures/finish_down/down.svg'), 7, sheet);
    ({ page, dialog } = session);
  });
  after(() => session?.close());

  test('DOWN moves only the movable roots, inside the LEFT box, with no overlap and the gap kept; pressed again it restores LEFT', async () => {
    await runToTheEnd(page);
    const rootStates = () =>
      page.evaluate(() =>
        Object.fromEntries(
          [...window.tivverRenderedSvg.querySelectorAll('g[data-velmora-root-index]')].map((group) => [
            group.getAttribute('data-velmora-root-index'),
            { transform: group.getAttribute('transform'), moved: group.getAttribute('data-brennholt-finish-moved') === '1' },
          ]),
        ),
      );
    const left = await page.evaluate(() => ({
      state: window.__brennholtFinish.state,
      downEnabled: !document.getElementById('bh059FinishDown').disabled,
      pixel: Number(window.preclusterContext.resMm),
      width: window.__tivverParseMetrics(window.tivverRawSvg).width,
    }));
    assert.deepEqual([left.state.direction, left.state.leftSaved, left.downEnabled], ['left', true, true]);
    assert.deepEqual(left.state.analysis, { total: 7, stable: 1, movable: 6 });
    await page.evaluate(() => (window.__e2eLeft = window.tivverRenderedSvg));
    const leftRoots = await rootStates();
    const leftFile = await exportChecked(page, dialog, 'left.svg');

    await page.click('#bh059FinishDown');
    await page.waitForFunction(() => window.bh059Busy === false && !window.bhAnySolverBusy(), null, { timeout: 120000 });
    const down = await page.evaluate(() => ({
      direction: window.tivverRenderedSvg.getAttribute('data-brennholt-finish-direction'),
      skeleton: window.tivverRenderedSvg.getAttribute('data-brennholt-finish-skeleton'),
      moved: window.tivverRenderedSvg.getAttribute('data-brennholt-finish-moved'),
      check: window.preclusterContext.lastGeometryCheck?.ok,
      status: document.getElementById('bh059FinishStatus').textContent,
      label: document.getElementById('bh059FinishDown').textContent,
      areaDisabled: document.getElementById('bh059FinishArea').disabled,
    }));
    assert.match(down.status, /^Спаковано вниз · 1 у кістяку · 6 перепаковано · /);
    assert.deepEqual([down.direction, down.skeleton, down.moved, down.check], ['down', '1', '6', true]);
    assert.equal(down.label, 'ПОВЕРНУТИ ПАКУВАННЯ ВЛІВО');
    assert.equal(down.areaDisabled, true);
    // The skeleton root keeps its group as it was; the six others are the pass's own groups.
    const downRoots = await rootStates();
    assert.deepEqual(Object.keys(downRoots).sort(), Object.keys(leftRoots).sort());
    const kept = Object.keys(downRoots).filter((index) => !downRoots[index].moved);
    assert.equal(kept.length, 1);
    assert.equal(downRoots[kept[0]].transform, leftRoots[kept[0]].transform);

    // The saved files, read independently: same parts, the bar in place, nothing overlapping, the
    // gap kept to a raster pixel, everything inside the box of the LEFT layout (its used width
    // and height), and the squares lower by more than the least gain the pass accepts.
    const downFile = await exportChecked(page, dialog, 'down.svg');
    const names = Object.keys(leftFile.parts).sort();
    assert.deepEqual(Object.keys(downFile.parts).sort(), names);
    assert.ok(downFile.maxOverlapMm2 < 1e-6, `overlap ${downFile.maxOverlapMm2} mm²`);
    assert.ok(downFile.minDistanceMm >= sheet.gapMm - left.pixel, `closest parts ${downFile.minDistanceMm} mm apart`);
    const area = ([minX, minY, maxX, maxY]) => (maxX - minX) * (maxY - minY);
    const bar = names.reduce((a, b) => (area(leftFile.parts[a]) >= area(leftFile.parts[b]) ? a : b));
    assert.deepEqual(downFile.parts[bar].map((v) => v.toFixed(3)), leftFile.parts[bar].map((v) => v.toFixed(3)));
    const squares = names.filter((name) => name !== bar);
    const leftBoxes = Object.values(leftFile.parts);
    const right = Math.max(...leftBoxes.map((box) => box[2]), sheet.marginMm + left.width);
    const bottom = Math.max(...leftBoxes.map((box) => box[3]));
    for (const name of names) {
      const [minX, minY, maxX, maxY] = downFile.parts[name];
      assert.ok(minX >= sheet.marginMm - 1e-6 && minY >= sheet.marginMm - 1e-6, `${name} inside the margin`);
      assert.ok(maxX <= right + left.pixel && maxY <= bottom + left.pixel, `${name} inside the LEFT box`);
    }
    const before = downScore(squares.map((name) => leftFile.parts[name]), bottom);
    const after = downScore(squares.map((name) => downFile.parts[name]), bottom);
    assert.ok(after < before - Math.max(0.25, 0.25 * left.pixel), `squares ${before.toFixed(1)} → ${after.toFixed(1)} mm above the lower edge`);

    // Pressed again: the LEFT drawing itself comes back, with no native call.
    const calls = nativeCalls(page);
    await page.click('#bh059FinishDown');
    const restored = await page.evaluate(() => ({
      same: window.tivverRenderedSvg === window.__e2eLeft,
      state: window.__brennholtFinish.state.direction,
      label: document.getElementById('bh059FinishDown').textContent,
      areaEnabled: !document.getElementById('bh059FinishArea').disabled,
      status: document.getElementById('bh059FinishStatus').textContent,
    }));
    assert.deepEqual(restored, { same: true, state: 'left', label: 'СПАКУВАТИ ВНИЗ', areaEnabled: true, status: 'Пакування вліво повернуто.' });
    assert.deepEqual(calls, []);
    const undone = await exportChecked(page, dialog, 'undone.svg');
    assert.deepEqual(undone.parts, leftFile.parts);
  });
});
