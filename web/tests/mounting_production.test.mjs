// The frame's production data: the cutting plan over the tube-cutting adapter (answered here by
// a stand-in that fills bars in order), the A4 pages and the CSV cut list.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { scriptWindow } from './page_harness.mjs';

// Fills bars in piece order: remnants first, then stock bars.
function packer(window, log = []) {
  window.BrennholtNativePacking = {
    async optimize(lengths, stock, kerf, trim, remnants) {
      log.push(lengths.length);
      const bars = [];
      let open = null;
      const pool = remnants.slice();
      lengths.forEach((length, index) => {
        const room = (bar) => bar.stockLength - 2 * trim - bar.used - (bar.indices.length ? kerf : 0) >= length - 1e-9;
        if (!open || !room(open)) {
          const remnant = pool.length ? pool.shift() : null;
          open = { stockLength: remnant ?? stock, isRemnant: remnant !== null, indices: [], used: 0 };
          bars.push(open);
        }
        open.used += length + (open.indices.length ? kerf : 0);
        open.indices.push(index);
      });
      return { bars: bars.map(({ used, ...bar }) => bar), unplaced: [] };
    },
  };
}

const member = (i, length, kind = 'brace', profile = 20) => ({
  id: `m${i}`,
  kind,
  a: { x: 10 * i, y: 0 },
  b: { x: 10 * i, y: 100 },
  poly: [{ x: 10 * i - 10, y: 0 }, { x: 10 * i + 10, y: 0 }, { x: 10 * i + 10, y: 100 }, { x: 10 * i - 10, y: 100 }],
  profileWidthMm: profile,
  lengthMm: length,
  startCutDeg: 0,
  endCutDeg: 45,
});
const frameOf = (members) => ({ bounds: { x: 0, y: 0, width: 1000, height: 200 }, members });
const settings = { stock: 6000, kerf: 3.2, trim: 10, minimum: 0, remnants: '' };

describe('frame production data', () => {
  const window = scriptWindow(['shared/label_layout.js', 'shared/bar_cuts.js', 'mounting/production.js'], { before: (w) => packer(w) });
  const P = window.BrennholtMountingProduction;
  const attempt = (promise) => promise.then(() => 'planned', (error) => error.message);

  test('a bar: cut starts with trim and kerf, its free room, and the remnant one saw cut shorter', async () => {
    const plan = await P.plan(frameOf([member(1, 1000), member(2, 2000)]), settings, 1);
    assert.equal(plan.bars.length, 1);
    const [bar] = plan.bars;
    assert.deepEqual(bar.cuts.map((c) => Number(c.start.toFixed(6))), [10, 1013.2]);
    assert.equal(Number(bar.used.toFixed(6)), 3003.2);
    assert.equal(Number(bar.free.toFixed(6)), 2976.8);
    assert.equal(Number(bar.remnant.toFixed(6)), 2973.6);
    assert.equal(bar.keepRemnant, true);
    const page = P.pages(frameOf([member(1, 1000), member(2, 2000)]), plan, 'Sign').find((p) => p.includes('Карта розкрою'));
    assert.match(page, />Хлист 1 · 6000,00 мм · вільно 2973,60 мм · зберегти</);

    // [lengths, minimum, remnant, keep]: a bar filled to the trims, one filled to within a
    // kerf (2.8 mm of room is no offcut once the saw has cut), one at the minimum, one below it.
    const cases = [
      [[2990, 2986.8], 0, 0, false],
      [[2990, 2984], 0, 0, false],
      [[2990, 2483.6], 500, 500, true],
      [[2990, 2483.7], 500, 499.9, false],
    ];
    for (const [lengths, minimum, remnant, keep] of cases) {
      const frame = frameOf(lengths.map((length, i) => member(i + 1, length)));
      const result = await P.plan(frame, { ...settings, minimum }, 1);
      const label = `${lengths} / ${minimum}`;
      assert.equal(Number(result.bars[0].remnant.toFixed(6)), remnant, label);
      assert.equal(result.bars[0].keepRemnant, keep, label);
      const bars = P.pages(frame, result, 'Sign').find((p) => p.includes('Карта розкрою'));
      assert.equal(bars.includes('зберегти'), keep, label);
      const row = P.csv(result).split('\r\n')[1].split(';');
      assert.equal(row[9], `"${remnant.toFixed(2)}"`, label);
    }
  });

  test('refusals of the settings, the remnants, the profiles and the lengths', async () => {
    const frame = frameOf([member(1, 1000)]);
    assert.equal(await attempt(P.plan(frame, { ...settings, trim: 3000 }, 1)), 'Перевірте довжину хлиста, пропил, запаси й кількість.');
    assert.equal(await attempt(P.plan(frame, settings, 1001)), 'Перевірте довжину хлиста, пропил, запаси й кількість.');
    assert.equal(await attempt(P.plan(frameOf([]), settings, 1)), 'Спочатку побудуйте раму.');
    assert.equal(await attempt(P.plan(frame, { ...settings, remnants: '2400; 1800 x' }, 1)), 'Залишки: введіть додатні довжини через кому, більші за два торцеві запаси.');
    assert.deepEqual(Array.from(P.parseRemnants('2400; 1800 1200', 10)), [2400, 1800, 1200]);
    assert.equal(await attempt(P.plan(frameOf([member(1, 1000), member(2, 1000, 'rail', 25)]), settings, 1)), 'Розкрій виконуйте окремо для кожного профілю.');
    assert.equal(await attempt(P.plan(frameOf([member(1, 0)]), settings, 1)), 'Некоректна довжина деталі.');
    assert.equal(await attempt(P.plan(frameOf([member(1, 10)]), settings, 1000)), 'planned');
    assert.equal(await attempt(P.plan(frameOf([member(1, 10), member(2, 10), member(3, 10), member(4, 10), member(5, 10), member(6, 10)]), settings, 1000)), 'Забагато деталей для однієї карти порізки (максимум 5000).');
  });

  test('labels of two frames, page counts, the page limit and escaped names', async () => {
    const twelve = frameOf(Array.from({ length: 12 }, (_, i) => member(i + 1, 500)));
    const two = await P.plan(twelve, settings, 2);
    const labels = two.bars.flatMap((b) => b.cuts.map((c) => c.label));
    assert.equal(labels[0], 'M1/1');
    assert.ok(labels.includes('M12/2'));
    assert.equal((await P.plan(twelve, settings, 1)).bars[0].cuts[0].label, 'M1');

    // 26 members on 8 bars: each bar a 5000 piece and two of 100, the last two more of 100.
    const lengths = [...Array.from({ length: 8 }, () => [5000, 100, 100]).flat(), 100, 100];
    const members = lengths.map((length, i) => member(i + 1, length));
    const plan = await P.plan(frameOf(members), settings, 1);
    assert.equal(plan.bars.length, 8);
    const pages = P.pages(frameOf(members), plan, 'Sign');
    const count = (title) => pages.filter((p) => p.includes(`BRENNHOLT · ${title}`)).length;
    assert.equal(count('Розміри й положення перемичок'), 2);
    assert.equal(count('Карта розкрою'), 2);
    assert.equal(count('Детальна карта різів'), 1);
    assert.match(pages[0], new RegExp(`Аркуш 1 / ${pages.length}`));

    const cuts27 = await P.plan(frameOf(Array.from({ length: 27 }, (_, i) => member(i + 1, 100))), settings, 1);
    const sequence = P.pages(frameOf(Array.from({ length: 27 }, (_, i) => member(i + 1, 100))), cuts27, 'x').filter((p) => p.includes('Детальна карта різів'));
    assert.equal(sequence.length, 2);

    const huge = await P.plan(frameOf(Array.from({ length: 5 }, (_, i) => member(i + 1, 5900))), settings, 1000);
    assert.throws(() => P.pages(frameOf(Array.from({ length: 5 }, (_, i) => member(i + 1, 5900))), huge, 'x'), /^Error: Пакет перевищує 200 аркушів\. Зменште кількість рам\.$/);

    const named = P.pages(twelve, two, '<a&"b>');
    assert.ok(named.every((p) => p.includes('&lt;a&amp;&quot;b&gt;') && !p.includes('<a&')));
    assert.deepEqual(P.reformat(), named);
  });

  test('the CSV: one row per cut, the bar lengths add up with the saw cut before the remnant', async () => {
    const frame = frameOf([member(1, 1500), member(2, 1200), member(3, 5000)]);
    const plan = await P.plan(frame, { ...settings, remnants: '3000' }, 1);
    const text = P.csv(plan);
    assert.ok(text.startsWith('\ufeff"Хлист";"Заготовка мм";"Марка"'));
    const rows = text.slice(1).split('\r\n').slice(1).map((line) => line.split(';').map((f) => f.slice(1, -1)));
    assert.equal(rows.length, 3);
    // A remnant bar names its own length, a stock bar the stock setting.
    assert.equal(rows[0][1], '3000');
    assert.equal(rows[2][1], '6000');
    const byBar = new Map();
    for (const row of rows) byBar.set(row[0], [...(byBar.get(row[0]) ?? []), row]);
    for (const [, list] of byBar) {
      const bar = Number(list[0][1]);
      const remnant = Number(list[0][9]);
      const total = 2 * 10 + list.reduce((s, r) => s + Number(r[4]), 0) + (list.length - 1) * 3.2 + 3.2 + remnant;
      assert.ok(remnant > 0 && Math.abs(total - bar) < 0.02, `${total} vs ${bar}`);
    }
  });
});

describe('frame production pages in English', () => {
  const window = scriptWindow(['mounting/i18n.js', 'shared/label_layout.js', 'shared/bar_cuts.js', 'mounting/production.js'], {
    before: (w) => {
      packer(w);
      w.BrennholtAPI = { language: { get: () => 'en' } };
    },
  });
  const P = window.BrennholtMountingProduction;

  test('every text of every page is English, the frame dimensions included', async () => {
    const frame = frameOf([member(1, 1000, 'rail'), member(2, 1000, 'rail'), member(3, 200), member(4, 200)]);
    const pages = P.pages(frame, await P.plan(frame, settings, 1), 'Sign');
    const texts = [...pages].flatMap((page) => [...page.matchAll(/<text[^>]*>([^<]*)<\/text>/g)].map((m) => m[1]));
    assert.ok(texts.includes('1000,00 mm') && texts.includes('200,00 mm'), texts.join(' | '));
    assert.deepEqual(texts.filter((text) => /[\u0400-\u04ff]/.test(text)), []);
  });
});
