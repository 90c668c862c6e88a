import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { FRAME_SCRIPTS, fakeCommands, loadPage, settle } from './page_harness.mjs';

// A page whose stored language file answers `fileLanguage` and whose core kept `storedLanguage`.
async function languagePage({ fileLanguage = 'uk', storedLanguage, failGet = false, failSet = false, before } = {}) {
  const commands = fakeCommands({
    ui_language_get: () => {
      if (failGet) throw new Error('cannot read UI language');
      return fileLanguage;
    },
    ui_language_set: ({ language }) => {
      if (failSet) throw new Error('cannot save UI language');
      return language;
    },
    ui_settings_load: () => ({ version: 1, values: {} }),
  });
  const page = await loadPage(FRAME_SCRIPTS, {
    before: (w) => {
      if (storedLanguage) w.localStorage.setItem('brennholt_ui_lang', storedLanguage);
      commands.install(w);
      before?.(w);
    },
  });
  await settle();
  page.clock.tick(0);
  return { ...page, commands };
}

const text = (document, selector) => document.querySelector(selector).textContent.trim();

describe('page languages', () => {
  let page;
  afterEach(() => page?.close());

  test('the language file wins over the language the core kept in local storage', async () => {
    page = await languagePage({ fileLanguage: 'EN', storedLanguage: 'uk' });
    const { document, window } = page;
    assert.equal(window.bhLanguage, 'en');
    assert.equal(document.documentElement.lang, 'en');
    assert.equal(document.getElementById('uiLanguage').value, 'en');
    assert.equal(window.localStorage.getItem('brennholt_ui_lang'), 'en');
    assert.equal(document.getElementById('uiLanguageEn').getAttribute('aria-pressed'), 'true');
    assert.equal(document.getElementById('uiLanguageUk').getAttribute('aria-pressed'), 'false');
    assert.equal(text(document, '#containerCard .card-title'), '2. CONTAINER');
    assert.equal(text(document, '#resultSectionHeader h2'), 'NEST RESULT');
    assert.equal(text(document, '#resultProgressLabel'), 'waiting to run');
    assert.equal(document.getElementById('resultProgressWrap').getAttribute('aria-valuetext'), 'waiting to run');
    assert.equal(document.title, 'Brennholt 1.6.47');
    assert.equal(document.getElementById('svgCard').hidden, true, 'the core file card is hidden');
    // The start stores the language again through the one listener.
    assert.deepEqual(page.commands.named('ui_language_set'), [{ language: 'en' }]);
  });

  test('a failed language read gives Ukrainian, a failed store still switches', async () => {
    page = await languagePage({ failGet: true, storedLanguage: 'en', failSet: true });
    const { document, window } = page;
    assert.equal(window.bhLanguage, 'uk');
    assert.equal(document.getElementById('uiLanguage').value, 'uk');
    assert.equal(text(document, '#containerCard .card-title'), '2. КОНТЕЙНЕР');

    document.getElementById('uiLanguageEn').click();
    await settle();
    assert.equal(window.bhLanguage, 'en');
    assert.equal(text(document, '#resultSectionHeader h2'), 'NEST RESULT');
  });

  test('the button of the language shown sends nothing; the other switches and stores', async () => {
    page = await languagePage({ fileLanguage: 'uk' });
    const { document, window, commands } = page;
    const changes = [];
    document.getElementById('uiLanguage').addEventListener('change', () => changes.push(document.getElementById('uiLanguage').value));
    commands.calls.length = 0;

    document.getElementById('uiLanguageUk').click();
    await settle();
    assert.deepEqual(changes, []);
    assert.deepEqual(commands.calls, []);

    document.getElementById('uiLanguageEn').click();
    await settle();
    assert.deepEqual(changes, ['en']);
    assert.deepEqual(commands.named('ui_language_set'), [{ language: 'en' }]);
    assert.equal(window.bhLanguage, 'en');
    assert.equal(document.getElementById('uiLanguageEn').getAttribute('aria-pressed'), 'true');
  });

  test('bhSetLanguage stores, switches the select and repaints', async () => {
    page = await languagePage();
    const { document, window, commands } = page;
    commands.calls.length = 0;
    window.bhSetLanguage('En');
    await settle();
    assert.equal(window.bhLanguage, 'en');
    assert.equal(document.documentElement.lang, 'en');
    assert.equal(document.getElementById('uiLanguage').value, 'en');
    assert.equal(text(document, '#resultSectionHeader h2'), 'NEST RESULT');
    assert.ok(commands.named('ui_language_set').every((args) => args.language === 'en'));
    window.bhSetLanguage('de');
    assert.equal(window.bhLanguage, 'uk');
  });

  test('bhT: current language, then Ukrainian, then the key', async () => {
    page = await languagePage({ fileLanguage: 'en' });
    const { window } = page;
    const cases = [
      ['language', 'Language'],
      ['nestResult', 'NEST RESULT'],
      ['corelConnector', 'COREL CONNECTOR'],
      ['noSuchKey', 'noSuchKey'],
      ['compoundLabel', 'compoundLabel'],
      ['holesLabel', 'holesLabel'],
      ['toString', 'toString'],
    ];
    for (const [key, expected] of cases) assert.equal(window.bhT(key), expected, key);
    window.bhLanguage = 'uk';
    assert.equal(window.bhT('curveTol'), 'Точність кривих, мм');
  });

  test('the dictionary holds the same 50 keys in both languages', async () => {
    page = await languagePage();
    const keys = JSON.parse(page.window.eval('JSON.stringify([Object.keys(BH_I18N.uk), Object.keys(BH_I18N.en)])'));
    assert.equal(keys[0].length, 50);
    assert.deepEqual(keys[1], keys[0]);
    const empty = [...page.window.eval("Object.keys(BH_I18N.uk).filter((k) => BH_I18N.uk[k] === '' || BH_I18N.en[k] === '')")];
    assert.deepEqual(empty, ['compoundLabel', 'holesLabel', 'elapsedLabel']);
  });

  test('bhSetLabelText changes the caption and keeps the control', async () => {
    page = await languagePage();
    const { document, window } = page;
    const label = document.createElement('label');
    label.innerHTML = '\n  Old caption <select id="probe"></select>';
    window.bhSetLabelText(label, 'New');
    assert.equal(label.innerHTML, 'New <select id="probe"></select>');
    const bare = document.createElement('label');
    bare.innerHTML = '<input>';
    window.bhSetLabelText(bare, 'First');
    assert.equal(bare.innerHTML, 'First <input>');
    window.bhSetLabelText(null, 'ignored');
  });

  test('a page without the language select gets the header fallback, which switches and stores', async () => {
    page = await languagePage({ before: (w) => w.document.getElementById('uiLanguage').remove() });
    const { document, window, commands } = page;
    const fallback = document.getElementById('brennholtLanguage');
    assert.ok(fallback, 'the fallback select exists');
    assert.deepEqual([...fallback.options].map((o) => [o.value, o.text]), [
      ['uk', 'Українська'],
      ['en', 'English'],
    ]);
    assert.equal(document.getElementById('brennholtLanguageLabel').textContent, 'Мова');
    fallback.value = 'en';
    fallback.dispatchEvent(new window.Event('change'));
    await settle();
    assert.equal(window.bhLanguage, 'en');
    assert.deepEqual(commands.named('ui_language_set').at(-1), { language: 'en' });
    assert.equal(document.getElementById('brennholtLanguageLabel').textContent, 'Language');
  });
});

describe('result progress label translation', () => {
  let page;
  afterEach(() => page?.close());

  test('phrases translate only as whole label parts, longer phrases first', async () => {
    page = await languagePage();
    const translate = page.window.bhTranslateResultProgressLabel;
    assert.equal(page.window.__bhTranslateResultProgressLabel, translate);
    const toEnglish = [
      ['Швидка оцінка · лист 2 · підготовка', 'Fast estimate · sheet 2 · preparing'],
      ['підготовка контейнерів', 'preparing containers'],
      ['3 Контейнери', '3 Контейнери'],
      ['Контейнери: 3', 'Containers: 3'],
      ['Максимальне стиснення · орієнтовний час · 12.0 / 30 s', 'Maximum compression · estimated time · 12.0 / 30 s'],
      ['Патерн · підготовка', 'Pattern · preparing'],
      ['Патерн · розкладка на листи · лист 1 · лист 2', 'Pattern · fitting to sheets · sheet 1 · sheet 2'],
      ['запуск…', 'starting…'],
      ['листи', 'листи'],
      ['розміщено 4 · нерозміщено 1 · не вмістилось 2', 'placed 4 · unplaced 1 · unplaced 2'],
      ['Fast estimate · sheet 2 · preparing', 'Fast estimate · sheet 2 · preparing'],
      ['', ''],
    ];
    for (const [label, expected] of toEnglish) assert.equal(translate(label, true), expected, label);
    const toUkrainian = [
      ['Fast estimate · sheet 2 · preparing', 'Швидка оцінка · лист 2 · підготовка'],
      ['waiting to run', 'очікує запуску'],
      ['3 Containers', '3 Containers'],
    ];
    for (const [label, expected] of toUkrainian) assert.equal(translate(label, false), expected, label);
    assert.equal(translate(null, true), '');
    assert.equal(translate(undefined), '');
    page.window.bhLanguage = 'en';
    assert.equal(translate('готово'), 'ready', 'the language defaults to bhLanguage');
  });

  test('the repaint translates the untranslated label the progress display keeps', async () => {
    page = await languagePage();
    const { document, window } = page;
    const label = document.getElementById('resultProgressLabel');
    label.setAttribute('data-brennholt-progress-label', 'Швидка оцінка · лист 3 · підготовка');
    label.textContent = 'anything shown before';
    window.bhSetLanguage('en');
    await settle();
    assert.equal(label.textContent, 'Fast estimate · sheet 3 · preparing');
    assert.equal(document.getElementById('resultProgressWrap').getAttribute('aria-valuetext'), 'Fast estimate · sheet 3 · preparing');
  });

  test('Ukrainian counts take the noun form of their number: 1 and 21 one form, 2–4 and 22–24 another, 5–20 and 11–14 the third', async () => {
    page = await languagePage();
    const forms = ['короб', 'короби', 'коробів'];
    const cases = [[1, 'короб'], [2, 'короби'], [4, 'короби'], [5, 'коробів'], [11, 'коробів'], [12, 'коробів'], [14, 'коробів'], [21, 'короб'], [22, 'короби'], [111, 'коробів'], [0, 'коробів']];
    for (const [count, form] of cases) assert.equal(page.window.bhUkrainianPlural(count, forms), form, String(count));
  });
});
