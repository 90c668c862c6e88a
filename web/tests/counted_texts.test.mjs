// Counted texts in English on the boxes page and in the mounting pages: a count of one takes the
// singular, any other the plural, as the Ukrainian texts take their forms.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { scriptWindow } from './page_harness.mjs';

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
