// Counted texts: in English a count of one takes the singular, any other the plural (the boxes
// page, the mounting pages, the centreline report, the print page's saved plates, the sources'
// figures line); our own Ukrainian counts take the form their number asks for.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { loadPage, scriptWindow } from './page_harness.mjs';

const centreline = await import('../centerline/i18n.mjs');
const { translateText: inPrintPage } = await import('../neon_print/translations.mjs');
const { WORKSPACE_TEXTS } = await import('../neon_print/print_workspace.mjs');

const boxes = scriptWindow(['boxes/i18n.js']).BrennholtCompositeI18n;
const mounting = scriptWindow(['mounting/i18n.js']).BrennholtMountingI18n;
const inBoxes = (text) => boxes.translate('en', text);
const inMounting = (text, to = 'en') => mounting.translateText(text, to);

test('no English text of the boxes and mounting tables reads "1 items", "1 pieces" or a like plural after one', () => {
  const onePlural = /\b1 (?:A\d+ )?(?:items|pieces|copies|elements|sheets|pages)\b/;
  const withOnes = (template) => template.replace(/\{\d+\}/g, '1');
  const said = [...boxes.templates.map((template) => inBoxes(withOnes(template))), ...mounting.patterns.map((template) => inMounting(withOnes(template)))];
  assert.ok(said.length > 100, String(said.length));
  assert.deepEqual(said.filter((text) => onePlural.test(text)), []);
});

test('the count picks the English form: 1 singular; 0, 2, 3, 12 and 21 plural', () => {
  const cases = [
    [inBoxes, 'спільний розкрій: 1 поз.', 'common cutting list: 1 item'],
    [inBoxes, 'спільний розкрій: 21 поз.', 'common cutting list: 21 items'],
    [inBoxes, 'Виробничий пакет: 1 арк. A4.', 'Production pack: 1 A4 sheet.'],
    [inBoxes, 'Виробничий пакет: 3 арк. A4.', 'Production pack: 3 A4 sheets.'],
    [inBoxes, 'Підготовлено 1 сторінку A4 до друку.', 'Prepared 1 A4 page for printing.'],
    [inBoxes, 'Підготовлено 2 сторінки A4 до друку.', 'Prepared 2 A4 pages for printing.'],
    [inBoxes, 'передача 0 елементів…', 'sending 0 items…'],
    [inMounting, '1 деталей · сумарна довжина 0.640 м', '1 piece · total length 0.640 m'],
    [inMounting, '12 деталей · сумарна довжина 1.5 м', '12 pieces · total length 1.5 m'],
    [inMounting, 'Центральні лінії: 0/1 елементів…', 'Centerlines: 0/1 element…'],
    [inMounting, 'Центральні лінії: 1/3 елементів…', 'Centerlines: 1/3 elements…'],
    [inMounting, 'Правку не перенесено на 1 копії: інша схема отворів або немає безпечного місця.', 'Edit not applied to 1 copy: different hole layout or no safe position.'],
  ];
  for (const [translate, ukrainian, english] of cases) assert.equal(translate(ukrainian), english, ukrainian);
  // The mounting layer reads its English back to the Ukrainian source in either form.
  assert.equal(inMounting('1 piece · total length 0.640 m', 'uk'), '1 деталей · сумарна довжина 0.640 м');
  assert.equal(inMounting('Centerlines: 2/2 elements…', 'uk'), 'Центральні лінії: 2/2 елементів…');
});

test('the centreline report, the narrowing summary, the saved plates and the sources\' figures at 1, 2, 5, 21 and 101', async () => {
  const sources = await loadPage(['workbench/page_texts.js', 'nesting/source_input.js', 'nesting/source_area.js', 'bridge/language_dictionary.js']);
  const figures = (count) => {
    sources.window.sourceAreaInfo = { totalMm2: 8400, totalLengthMm: 560, parts: count, holes: count, toleranceMm: 0.25 };
    sources.window.__velmoraUpdateAreaDerived();
    return sources.document.getElementById('areaInfo').textContent.match(/mm · (.+) · vector/)[1];
  };
  const said = (language, write) => {
    centreline.setLanguage(language);
    return write();
  };
  const cases = [
    [1, '1 лінія · 1 замкнена', '1 path · 1 loop', 'of 1 element', 'Saved: 1 part, 1 plate, 3 mm gap.', '1 part · 1 hole'],
    [2, '2 лінії · 2 замкнені', '2 paths · 2 loops', 'of 2 elements', 'Saved: 2 parts, 2 plates, 3 mm gap.', '2 parts · 2 holes'],
    [5, '5 ліній · 5 замкнених', '5 paths · 5 loops', 'of 5 elements', 'Saved: 5 parts, 5 plates, 3 mm gap.', '5 parts · 5 holes'],
    [21, '21 лінія · 21 замкнена', '21 paths · 21 loops', 'of 21 elements', 'Saved: 21 parts, 21 plates, 3 mm gap.', '21 parts · 21 holes'],
    [101, '101 лінія · 101 замкнена', '101 paths · 101 loops', 'of 101 elements', 'Saved: 101 parts, 101 plates, 3 mm gap.', '101 parts · 101 holes'],
  ];
  for (const [count, ukReport, enReport, enReduced, enSaved, enFigures] of cases) {
    assert.equal(said('uk', () => centreline.report(count, 12.5, count)), ukReport.replace(' · ', ' · 12,5 мм · '));
    assert.equal(said('en', () => centreline.report(count, 12.5, count)), enReport.replace(' · ', ' · 12.5 mm · '));
    assert.equal(said('en', () => centreline.insetSummary(8, 1, count, 6, 6)), `Requested offset: 8 mm · Reduced for 1 ${enReduced} (6 mm)`);
    // The Ukrainian summary is the page's quoted text; the saved line names its figures first, so
    // neither changes with the count.
    assert.equal(said('uk', () => centreline.insetSummary(8, 1, count, 6, 6)), `Задане зміщення: 8 мм · Зменшено для 1 із ${count} елементів (6 мм)`);
    const saved = WORKSPACE_TEXTS.plates(count, count);
    assert.equal(saved, `Збережено: деталей ${count}, столів ${count}, проміжок 3 мм.`);
    assert.equal(inPrintPage(saved, 'en'), enSaved);
    assert.equal(figures(count), enFigures);
  }
  centreline.setLanguage('uk');
  sources.close();
});
