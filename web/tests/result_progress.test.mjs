// The common result area: reports shown only for the mode they belong to, each mode's last
// report shown again when the user comes back to it, the reset of every mode, and the panel of
// parts that did not fit.
import assert from 'node:assert/strict';
import { afterEach, beforeEach, describe, test } from 'node:test';

import { loadPage } from './page_harness.mjs';

describe('result area', () => {
  let page;
  beforeEach(async () => {
    page = await loadPage(['workbench/page_texts.js', 'bridge/progress_label_translation.js', 'exchange/result_progress.js'], {
      before: (window) => (window.bhLanguage = 'uk'),
    });
  });
  afterEach(() => page.close());

  const choose = (id, value) => {
    const select = page.document.getElementById(id);
    select.value = value;
    select.dispatchEvent(new page.window.Event('change', { bubbles: true }));
  };
  const shown = () => ({
    label: page.document.getElementById('resultProgressLabel').textContent,
    line: page.document.getElementById('resultInfo').textContent,
    width: page.document.getElementById('resultProgressBar').style.width,
  });

  test('a report shows for its own mode only, and names the mode before its label', () => {
    const { window } = page;
    choose('solverMode', 'fullnest');
    const cases = [
      // [owner, shown?]
      ['fullnest:sheets', true],
      ['fullnest', true],
      [null, true],
      ['pattern:sheets', false],
      ['tivver:sheets', false],
    ];
    for (const [owner, expected] of cases) assert.equal(window.__bhSetResultProgress(40, 'лист 2', false, owner), expected, String(owner));
    assert.deepEqual(shown(), { label: 'Швидка оцінка · лист 2', line: 'ще не запускалось', width: '40%' });
    choose('sheetMode', 'irregular');
    assert.equal(window.__bhSetResultProgress(10, 'x', false, 'fullnest'), true, 'a bare solver serves both containers');
    choose('sheetMode', 'sheets');
    choose('solverMode', 'pattern');
    window.__bhPatternProgress(50, 'sheet 2 / 3');
    assert.equal(page.document.getElementById('resultProgressLabel').getAttribute('data-brennholt-progress-label'), 'Патерн · sheet 2 / 3');
  });

  test('each mode shows its own last report again; a reset leaves every mode idle', () => {
    const { window } = page;
    choose('solverMode', 'fullnest');
    window.__bhFastProgress(100, 'готово');
    window.__bhSetResultLine({ uk: '1 лист(и) · 12/12 деталей', en: '1 sheet(s) · 12/12 parts' }, 'fullnest:sheets');
    const finished = { label: 'Швидка оцінка · готово', line: '1 лист(и) · 12/12 деталей', width: '100%' };
    assert.deepEqual(shown(), finished);
    choose('solverMode', 'tivver');
    assert.deepEqual(shown(), { label: 'очікує запуску', line: 'ще не запускалось', width: '0%' });
    choose('solverMode', 'fullnest');
    assert.deepEqual(shown(), finished);
    choose('uiLanguage', 'en');
    page.clock.tick(0);
    assert.equal(shown().line, '1 sheet(s) · 12/12 parts');
    window.__bhResetResultArea();
    assert.deepEqual(shown(), { label: 'очікує запуску', line: 'not run yet', width: '0%' });
  });

  test('twenty parts that did not fit show sixteen cards and the rest as a count', () => {
    const { window, document } = page;
    const items = Array.from({ length: 20 }, (_, index) => ({ part: { index } }));
    window.__bhShowUnplacedResult(items);
    const panel = document.getElementById('unplacedResult');
    assert.equal(panel.hidden, false);
    assert.equal(panel.querySelectorAll('.unplaced-card').length, 16);
    assert.equal(panel.querySelector('.unplaced-title').textContent, '20 деталей не помістилися в розкладку');
    assert.equal(panel.lastElementChild.textContent, 'І ще 4…');
    assert.equal(panel.querySelector('.unplaced-card').textContent, 'Деталь 1');
    // A language switch keeps the panel, in the new language, though it fires the container's
    // change again.
    choose('uiLanguage', 'en');
    choose('sheetMode', 'sheets');
    page.clock.tick(0);
    assert.equal(panel.querySelector('.unplaced-title').textContent, '20 part(s) did not fit the layout');
    assert.equal(panel.hidden, false);
    choose('uiLanguage', 'uk');
    choose('solverMode', 'pattern');
    assert.equal(panel.hidden, true);
    assert.equal(panel.childElementCount, 0);
  });
});
