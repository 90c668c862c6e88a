// The boxes page's units and English texts.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import vm from 'node:vm';

const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
for (const script of ['exchange/length_text.js', 'boxes/units.js', 'boxes/i18n.js']) vm.runInThisContext(readFileSync(path.join(webRoot, script), 'utf8'));
const U = globalThis.BrennholtCompositeUnits;
const T = (text) => globalThis.BrennholtCompositeI18n.translate('en', text);

test('lengths in inches: shown, read and range-checked', () => {
  assert.equal(U.fieldText(1000, 'in'), '39.37007874');
  assert.equal(U.fieldText(1000, 'mm'), '1000');
  assert.equal(U.parseField('3′2″', 'in', 0), 965.2);
  assert.equal(U.parseField('1.5', 'mm', 0, 1), null);
  assert.equal(U.parseField('abc', 'mm'), null);
  assert.equal(U.convertRemnants('96, 72', 'in', 'mm'), '2438.4, 1828.8');
  assert.equal(U.convertRemnants('20x20: 2x1200, 900', 'mm', 'in'), '0.78740157x0.78740157: 2x47.24409449, 35.43307087');
});

test('English: whole texts, templates with their values, joined messages', () => {
  const cases = [
    ['Має залишитися хоча б один короб.', 'At least one box must remain.'],
    ['Друк на А4 / PDF · 3', 'Print A4 / PDF · 3'],
    ['Заготовка CUT: 1140 × 1140 мм · Отворів: 20', 'CUT blank: 1140 × 1140 mm · Holes: 20'],
    ['Полиці перекриваються після складання. Зменште їхню ширину. Виберіть щонайменше один борт.', 'The lips overlap after folding. Reduce their width. Select at least one side.'],
    ['Текст без перекладу 5 мм', 'Текст без перекладу 5 mm'],
    ['Активні отвори: перший загин + парні отвори метелика. Перший загин: ручна вісь 12.5 мм.', 'Active holes: first fold + paired butterfly holes. First fold: manual axis 12.5 mm.'],
    ['Бажаний крок: 9.843 / 9.843 in.', 'Wished pitch: 9.843 / 9.843 in.'],
    ['Хлист 2 · 20 × 20 мм · 6000 mm · залишиться 251.6 mm · ЗБЕРЕГТИ', 'Bar 2 · 20 × 20 mm · 6000 mm · 251.6 mm left · KEEP'],
    ['Розкрій: 4 × 994 мм · 2 × 954 мм · 1 × 600 мм · разом 5084 мм', 'Cutting: 4 × 994 mm · 2 × 954 mm · 1 × 600 mm · total 5084 mm'],
  ];
  for (const [uk, en] of cases) assert.equal(T(uk), en);
  assert.equal(globalThis.BrennholtCompositeI18n.translate('uk', 'Короб 2'), 'Короб 2');
});
