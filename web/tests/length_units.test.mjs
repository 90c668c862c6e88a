// Length units: reading typed lengths, the display fields in front of the millimetre fields
// (in the workbench markup), and the output boundary that writes inches.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { loadPage, scriptWindow, settle } from './page_harness.mjs';

const UNIT_SCRIPTS = ['exchange/export_units.js', 'exchange/length_text.js', 'exchange/nesting_units.js'];

describe('typed lengths', () => {
  const { BrennholtLengthText: lengths } = scriptWindow(['exchange/length_text.js']);
  const read = (text, unit) => {
    try {
      return lengths.parse(text, unit);
    } catch (error) {
      return error.message;
    }
  };

  test('decimals, fractions, feet and inches, and their errors', () => {
    const cases = [
      ["3'-6″", 'mm', 1066.8],
      ["3' 6", 'mm', 1066.8],
      ['3’ – 6”', 'in', 1066.8],
      ['2 ft', 'mm', 609.6],
      ['-1 foot 1/2', 'mm', -317.5],
      ["3'", 'in', 914.4],
      ["3'-", 'mm', 'Missing inches'],
      ["3'6mm", 'mm', 'Invalid inches'],
      ["3'x", 'mm', 'Invalid inches'],
      ["3' 6'", 'mm', 'Invalid inches'],
      ["x'6", 'mm', 'Invalid feet and inches'],
      ['soft', 'mm', 'Invalid feet and inches'],
      ['1 1/2', 'in', 38.1],
      ['−3/4"', 'mm', -19.05],
      ['1/0', 'mm', 'Zero denominator'],
      ['2 3/0', 'in', 'Zero denominator'],
      ['12,5', 'mm', 12.5],
      ['.5', 'in', 12.7],
      ['1,234.5', 'mm', 'Invalid length'],
      ['1,2,3', 'mm', 'Invalid length'],
      ['1e3', 'mm', 'Invalid length'],
      ['', 'mm', 'Invalid length'],
      ['mm', 'mm', 'Invalid length'],
      ['2 in', 'mm', 50.8],
      ['2 inches', 'mm', 50.8],
      ['50 mm', 'in', 50],
      ['5 ММ', 'in', 5],
      ['100000000', 'mm', 100000000],
      ['100000001', 'mm', 'Length out of range'],
      ['99999999999 ft', 'mm', 'Length out of range'],
    ];
    for (const [text, unit, expected] of cases) assert.equal(read(text, unit), expected, `${text} (${unit})`);
  });

  test('trimmed decimals', () => {
    const cases = [[-0.0000001, 6, '0'], [1.5, 6, '1.5'], [2050, 6, '2050'], [80.708661417, 8, '80.70866142'], [NaN, 6, '—'], [Infinity, 2, '—']];
    for (const [value, digits, expected] of cases) assert.equal(lengths.decimal(value, digits), expected);
  });
});

describe('output units', () => {
  const { BrennholtExportUnits: output } = scriptWindow(['exchange/export_units.js']);

  test('units, numbers and formatted numbers', () => {
    assert.equal(output.unit(' IN '), 'in');
    assert.throws(() => output.unit('cm'), /Unknown output unit/);
    assert.equal(output.factor('in'), 25.4);
    assert.equal(output.number(100, 'in'), 3.937008);
    assert.equal(output.number(1.23456, 'mm'), 1.235);
    assert.throws(() => output.number(Infinity, 'mm'), /Invalid output length/);
    assert.equal(output.format(1234.5678, 'mm', 'en'), '1,234.57');
    assert.equal(output.format(1234.5678, 'mm', 'uk'), '1\u00a0234,57');
    assert.equal(output.format(25.4, 'in', 'en'), '1');
  });

  test('an inch drawing restates only its size', () => {
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="2in" viewBox="0 0 100 50"><g data-brennholt-role="sheet-group"><path d="M0 0L100 50"/></g></svg>';
    const inches = output.svg(svg, 'in');
    assert.match(inches, new RegExp(`width="${100 / 25.4}in"`));
    assert.match(inches, /height="2in"/);
    assert.equal(inches.replace(/ (width|height)="[^"]*"/g, ''), svg.replace(/ (width|height)="[^"]*"/g, ''));
    assert.equal(output.svg(svg, 'mm'), svg);
    const sized = (width) => `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="10mm"/>`;
    assert.match(output.svg(sized('96'), 'in'), /width="1in"/);
    assert.match(output.svg(sized('72pt'), 'in'), /width="1in"/);
    assert.match(output.svg(sized('2.54cm'), 'in'), /width="1in"/);
    assert.throws(() => output.svg(sized('100%'), 'in'), /SVG output needs physical dimensions/);
    assert.throws(() => output.svg(sized('0mm'), 'in'), /Invalid SVG output dimensions/);
    assert.throws(() => output.svg('<svg', 'in'), /Invalid output SVG/);
    assert.throws(() => output.svg('<g xmlns="http://www.w3.org/2000/svg"/>', 'in'), /Invalid output SVG/);
  });

  test('geometry records convert their lengths and rename their keys', () => {
    const plain = (value) => JSON.parse(JSON.stringify(value));
    assert.deepEqual(plain(output.geometry({ widthMm: 25.4, units: 'mm', sourceToMm: 1 }, 'in')), { widthIn: 1, units: 'in', sourceToMm: 1 });
    const record = { holes: [{ x: 254, y: 0, r: 2.54, label: 'A' }], gap_mm: 50.8, count: 3, svg: '<svg xmlns="http://www.w3.org/2000/svg" width="25.4mm" height="25.4mm"/>' };
    const inches = plain(output.geometry(record, 'in'));
    assert.deepEqual(inches.holes, [{ x: 10, y: 0, r: 0.1, label: 'A' }]);
    assert.equal(inches.gap_in, 2);
    assert.equal(inches.count, 3);
    assert.match(inches.svg, /width="1in"/);
    const copy = output.geometry(record, 'mm');
    assert.deepEqual(plain(copy), record);
    assert.notEqual(copy.holes, record.holes);
  });
});

describe('length fields of the workbench', () => {
  let page;
  let units;
  const byId = (id) => page.document.getElementById(id);
  const type = (id, text, event = 'input') => {
    byId(`${id}Display`).value = text;
    byId(`${id}Display`).dispatchEvent(new page.window.Event(event, { bubbles: true }));
  };
  const caption = (id) => byId(id).closest('label').firstChild.data.trim();
  const heard = [];

  before(async () => {
    page = await loadPage(UNIT_SCRIPTS);
    units = page.window.BrennholtUnits;
    for (const type of ['input', 'change']) byId('sheetW').addEventListener(type, () => heard.push(`sheetW ${type} ${byId('sheetW').value}`));
    for (const name of ['brennholt:units-change', 'brennholt:units-render']) page.window.addEventListener(name, (event) => heard.push(`${name} ${event.detail.unit}`));
  });
  after(() => page.close());

  test('each millimetre field hides behind a display field', () => {
    const canonical = byId('sheetW');
    const display = byId('sheetWDisplay');
    assert.equal(canonical.nextElementSibling, display);
    assert.deepEqual(
      ['type', 'inputmode', 'autocomplete', 'role', 'data-bh-length-display', 'min', 'step', 'name'].map((n) => display.getAttribute(n)),
      ['text', 'decimal', 'off', 'spinbutton', 'sheetW', null, null, null],
    );
    assert.equal(display.value, '2050');
    assert.equal(display.getAttribute('aria-valuemin'), '1');
    assert.deepEqual(
      [canonical.dataset.bhCanonicalMm, canonical.style.getPropertyPriority('display'), canonical.getAttribute('aria-hidden'), canonical.tabIndex, canonical.step],
      ['1', 'important', 'true', -1, 'any'],
    );
    for (const id of ['sheetH', 'margin', 'gap', 'areaThickness', 'printWallHeight', 'printBackThickness']) assert.ok(byId(`${id}Display`), id);
    assert.deepEqual([caption('sheetW'), caption('gap'), caption('areaThickness')], ['Ширина, мм', 'Між деталями, мм', 'Товщина']);
    assert.equal(byId('bhThicknessUnits').nextElementSibling, byId('areaThicknessDisplay'));
    assert.equal(byId('bhNestingUnits').closest('label').previousElementSibling.textContent, '2. КОНТЕЙНЕР');
  });

  test('typing writes millimetres; the change follows once', () => {
    heard.length = 0;
    type('sheetW', "3'-6″");
    assert.equal(byId('sheetW').value, '1066.8');
    type('sheetW', "3'-6″", 'change');
    assert.deepEqual(heard, ['sheetW input 1066.8', 'sheetW change 1066.8']);
    heard.length = 0;
    type('sheetW', '1066.8', 'change');
    assert.deepEqual(heard, [], 'the same length sends nothing');
  });

  test('a wrong or out-of-range length marks the field and blocks the run buttons', () => {
    const trigger = byId('runPrimarySolver');
    trigger.disabled = false;
    let clicks = 0;
    trigger.addEventListener('click', () => clicks++);

    type('margin', '1,234.5');
    const display = byId('marginDisplay');
    assert.equal(display.getAttribute('aria-invalid'), 'true');
    assert.equal(display.validationMessage, 'Введіть коректний розмір у дозволених межах.');
    assert.equal(byId('margin').value, '15');
    trigger.click();
    assert.equal(clicks, 0);
    assert.throws(() => units.assertValid(), /Перевірте виділене поле розміру\./);

    trigger.dataset.bhStopMode = '1';
    trigger.click();
    assert.equal(clicks, 1, 'a stop is never held back');
    delete trigger.dataset.bhStopMode;

    type('margin', '-1');
    assert.equal(display.getAttribute('aria-invalid'), 'true', 'below the field minimum');
    type('margin', '0.0000000001');
    assert.equal(display.getAttribute('aria-invalid'), null);
    type('margin', '12,5');
    assert.equal(byId('margin').value, '12.5');
    trigger.click();
    assert.equal(clicks, 2);
    trigger.disabled = true;
  });

  test('a program write shows in the display field; disabling is mirrored', async () => {
    byId('sheetH').value = '1000';
    assert.equal(byId('sheetHDisplay').value, '1000');
    byId('sheetH').disabled = true;
    await settle();
    assert.equal(byId('sheetHDisplay').disabled, true);
    assert.doesNotThrow(() => units.assertValid());
    byId('sheetH').disabled = false;
    await settle();
  });

  test('inches: switching, captions, typing, arrows and the refused switch', () => {
    heard.length = 0;
    units.set('in');
    assert.equal(units.get(), 'in');
    assert.equal(byId('sheetWDisplay').value, '42');
    assert.equal(byId('sheetHDisplay').value, '39.37007874');
    assert.equal(byId('areaThicknessDisplay').value, '1', 'the thickness keeps its own unit');
    assert.equal(caption('sheetW'), 'Ширина, дюйми');
    assert.equal(byId('bhNestingUnits').value, 'in');
    assert.deepEqual(heard, ['brennholt:units-render in', 'brennholt:units-change in']);

    type('gap', '50 mm');
    assert.equal(byId('gap').value, '50');
    type('gap', '1/8');
    assert.equal(byId('gap').value, '3.175');
    const arrow = new page.window.KeyboardEvent('keydown', { key: 'ArrowUp', bubbles: true, cancelable: true });
    byId('gapDisplay').dispatchEvent(arrow);
    assert.equal(arrow.defaultPrevented, true);
    assert.equal(byId('gapDisplay').value, '0.126');
    assert.equal(byId('gap').value, '3.2004');

    type('sheetH', 'abc');
    assert.throws(() => units.set('mm'), /Перевірте виділене поле розміру\./);
    assert.equal(units.get(), 'in');
    assert.equal(byId('bhNestingUnits').value, 'in');
    type('sheetH', '39.37007874');
    units.set('mm');
    assert.equal(byId('sheetHDisplay').value, '1000');
    assert.throws(() => units.set('cm'), /Unknown length unit/);
  });

  test('the thickness unit', () => {
    units.setThickness('in');
    assert.equal(byId('areaThicknessDisplay').value, '0.03937008');
    assert.equal(byId('sheetWDisplay').value, '1066.8');
    type('areaThickness', '1/16');
    assert.equal(byId('areaThickness').value, '1.5875');
    assert.throws(() => units.setThickness('ft'), /Unknown thickness unit/);
    type('areaThickness', 'x');
    assert.throws(() => units.setThickness('mm'), /Invalid thickness/);
    assert.equal(byId('bhThicknessUnits').value, 'in');
    type('areaThickness', '1/16');
    units.setThickness('mm');
    assert.equal(byId('areaThicknessDisplay').value, '1.5875');
  });

  test('shown sizes, formats and the select captions follow the unit and language', () => {
    const size = page.document.createElement('span');
    page.document.body.append(size);
    units.setDimensions(size, 2050, 1525);
    assert.equal(size.textContent, '2050 × 1525 мм');
    units.set('in');
    assert.equal(size.textContent, '80.709 × 60.039 дюйми');
    assert.equal(units.format(25.4), '1 дюйми');
    assert.equal(units.parse('2'), 50.8);
    assert.equal(byId('postRes').options[1].textContent, 'AUTO · 0,03937 дюйми/px');

    byId('uiLanguage').value = 'en';
    byId('uiLanguage').dispatchEvent(new page.window.Event('change'));
    page.clock.tick(1);
    assert.deepEqual([caption('sheetW'), caption('tol'), caption('areaThickness')], ['Width, in', 'Curve tolerance, in', 'Thickness']);
    assert.equal(byId('bhNestingUnitsLabel').textContent, 'Length units');
    assert.deepEqual([...byId('bhNestingUnits').options].map((o) => o.textContent), ['Millimetres (mm)', 'Inches (in)']);
    assert.equal(byId('bhThicknessUnits').getAttribute('aria-label'), 'Thickness units');
    units.set('mm');
    assert.equal(size.textContent, '2050 × 1525 mm');
    assert.deepEqual([...byId('postRes').options].map((o) => o.textContent), ['Fast · 2.00 mm/px', 'AUTO · 1.00 mm/px', 'Precise · 0.50 mm/px']);
    assert.equal(units.decimal(1.50), '1.5');
  });
});
