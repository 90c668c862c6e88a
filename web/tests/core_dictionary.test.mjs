import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { FRAME_SCRIPTS, loadPage, settle } from './page_harness.mjs';

function switchTo(page, language) {
  const select = page.document.getElementById('uiLanguage');
  select.value = language;
  select.dispatchEvent(new page.window.Event('change', { bubbles: true }));
}

// Every text node of the body, in order, as the user would read it.
function bodyTexts(document) {
  const walker = document.createTreeWalker(document.body, 4);
  const texts = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) texts.push(node.data);
  return texts;
}

describe('core page dictionary', () => {
  let page;
  afterEach(() => page?.close());

  test('BHt gives the text in the page language, or the key', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { window } = page;
    assert.equal(window.BHt('container'), '2. КОНТЕЙНЕР');
    switchTo(page, 'en');
    const cases = [
      ['container', '2. CONTAINER'],
      ['margin', 'Edge margin, mm'],
      ['solver_rectangles', 'Rectangular parts'],
      ['compact_60', '60 s · better quality'],
      ['1. SVG', '1. SVG'],
      ['no_such_key', 'no_such_key'],
      ['hasOwnProperty', 'hasOwnProperty'],
    ];
    for (const [key, expected] of cases) assert.equal(window.BHt(key), expected, key);
    assert.equal(window.localStorage.getItem('brennholt_ui_lang'), 'en');
  });

  test('switching to English and back restores every text of the page', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { document, clock } = page;
    clock.tick(0);
    // The run trigger's markup text is an alias of the shorter run label.
    assert.equal(document.getElementById('runPrimarySolver').textContent, 'ЗАПУСТИТИ');
    const before = bodyTexts(document);
    const sheetModeChanges = [];
    document.getElementById('sheetMode').addEventListener('change', () => sheetModeChanges.push(document.documentElement.lang));

    switchTo(page, 'en');
    clock.tick(0);
    assert.deepEqual(sheetModeChanges, ['en'], 'the container listeners re-run in the new language');
    const english = bodyTexts(document);
    assert.notDeepEqual(english, before);
    const option = (select, value) => [...document.getElementById(select).options].find((o) => o.value === value).text;
    assert.equal(option('solverMode', 'fullnest'), 'Fast estimate');
    assert.equal(option('sheetMode', 'irregular'), 'IRREGULAR MASK · SVG remnant');
    assert.equal(document.getElementById('uiTivverTime').closest('label').firstChild.data, 'Search time');
    assert.equal(document.querySelector('#solverRouterCard .card-title').textContent, '4. SOLVER');
    assert.equal(document.getElementById('runPrimarySolver').textContent, 'RUN');

    switchTo(page, 'uk');
    clock.tick(0);
    assert.deepEqual(bodyTexts(document), before);
  });

  test('white space is kept, partial matches and untranslatable places are left alone', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { document } = page;
    const host = document.createElement('div');
    host.innerHTML = [
      '<p id="spaced">\n    Ширина, мм  \n</p>',
      '<p id="partial">Ширина, мм та інше</p>',
      '<p translate="no" id="own">Ширина, мм</p>',
      '<div translate="no"><span><b id="nested">Висота, мм</b></span></div>',
      '<style id="style">Ширина, мм</style>',
    ].join('');
    document.body.append(host);
    await settle();
    switchTo(page, 'en');
    const textOf = (id) => document.getElementById(id).textContent;
    assert.equal(textOf('spaced'), '\n    Width, mm  \n');
    assert.equal(textOf('partial'), 'Ширина, мм та інше');
    assert.equal(textOf('own'), 'Ширина, мм');
    assert.equal(textOf('nested'), 'Висота, мм');
    assert.equal(textOf('style'), 'Ширина, мм');
    assert.equal(document.getElementById('langLabel').textContent, 'Мова / Language');
    assert.equal(document.getElementById('uiLanguageUk').textContent, 'Українська');
    assert.deepEqual([...document.getElementById('uiLanguage').options].map((o) => o.text), ['Українська', 'English']);
  });

  test('nodes added later are translated when they are inserted', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { document } = page;
    switchTo(page, 'en');
    const pane = document.createElement('section');
    pane.innerHTML = '<label>Час пошуку <select></select></label><button>ЗУПИНИТИ</button><span translate="no">Час пошуку</span>';
    document.getElementById('solverSettingsTivver').append(pane);
    const notice = document.createTextNode(' Кандидати патерну ');
    document.getElementById('status').append(notice);
    await settle();
    assert.equal(pane.querySelector('label').firstChild.data, 'Search time ');
    assert.equal(pane.querySelector('button').textContent, 'STOP');
    assert.equal(pane.querySelector('span').textContent, 'Час пошуку');
    assert.equal(notice.data, ' Pattern candidates ');
  });

  test('the stored language is applied at start', async () => {
    page = await loadPage(FRAME_SCRIPTS, { before: (w) => w.localStorage.setItem('brennholt_ui_lang', 'en') });
    const { document } = page;
    // No command bridge: the desktop layer's language load falls back to Ukrainian at once,
    // after the core applied the stored English.
    assert.equal(document.getElementById('uiLanguage').value, 'uk');
    page.close();
    page = await loadPage(FRAME_SCRIPTS.filter((script) => !script.startsWith('bridge/') && script !== 'desktop_bridge.js'), {
      before: (w) => w.localStorage.setItem('brennholt_ui_lang', 'en'),
    });
    assert.equal(page.document.documentElement.lang, 'en');
    assert.equal(page.document.getElementById('uiLanguage').value, 'en');
    assert.equal(page.document.querySelector('#rulesCard .card-title').textContent, '3. GLOBAL NESTING RULES');
  });
});
