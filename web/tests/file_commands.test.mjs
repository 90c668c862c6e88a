// The workbench's file commands and report around the native save and import commands: the
// DXF size limit and unit question, the export file name, the nesting report's free area.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { fakeCommands, loadPage, settle } from './page_harness.mjs';

const SCRIPTS = ['exchange/nesting_report_panel.js', 'exchange/dxf_import_texts.js', 'exchange/file_commands.js'];
const MIB = 1024 * 1024;

// A file of `size` bytes, without allocating them unless read.
const fileOf = (size) => ({ size, arrayBuffer: async () => new ArrayBuffer(size) });

describe('file commands', () => {
  let page;
  afterEach(() => page?.close());

  test('a DXF of 16 MiB is sent, one byte more is refused before any command', async () => {
    const native = fakeCommands({ dxf_import: () => ({ svg: '<svg/>', unitsConfirmed: true }) });
    page = await loadPage(SCRIPTS, { before: (window) => native.install(window) });
    const call = (name, args) => page.window.__BRENNHOLT__.core.invoke(name, args);
    await assert.rejects(page.window.BrennholtDxf.read(fileOf(16 * MIB + 1), call, 'en'), /^Error: DXF exceeds 16 MB$/);
    await assert.rejects(page.window.BrennholtDxf.read(fileOf(16 * MIB + 1), call), /^Error: DXF перевищує 16 МБ$/);
    assert.equal(native.calls.length, 0);
    const answer = await page.window.BrennholtDxf.read(fileOf(16 * MIB), call, 'uk');
    assert.equal(answer.svg, '<svg/>');
    assert.equal(native.named('dxf_import')[0].request.bytesBase64.length, 4 * Math.ceil((16 * MIB) / 3));
    assert.equal(native.named('dxf_import')[0].request.units, 'auto');
  });

  test('a DXF without units asks once; centimetres repeat the import; a cancel adds nothing', async () => {
    const native = fakeCommands({
      dxf_import: ({ request }) => ({ svg: `<svg data-units="${request.units}"/>`, unitsConfirmed: request.units !== 'auto', bounds: [0, 0, 120.5, 40] }),
    });
    page = await loadPage(SCRIPTS, { before: (window) => native.install(window) });
    const { window, document } = page;
    const call = (name, args) => window.__BRENNHOLT__.core.invoke(name, args);
    const bytes = { size: 3, arrayBuffer: async () => new Uint8Array([48, 10, 69]).buffer };

    const chosen = window.BrennholtDxf.read(bytes, call, 'en');
    for (let i = 0; i < 5 && !document.querySelector('.bh-choice-dialog'); i++) await settle();
    const dialog = document.querySelector('.bh-choice-dialog');
    assert.equal(dialog.querySelector('h2').textContent, 'DXF drawing units');
    assert.equal(dialog.querySelector('p').textContent, 'The file does not specify units. Drawing size in file coordinates: 120.500 × 40.000');
    assert.deepEqual([...dialog.querySelectorAll('option')].map((option) => option.value), ['mm', 'cm', 'inch']);
    dialog.querySelector('select').value = 'cm';
    dialog.querySelector('button.primary').click();
    assert.equal((await chosen).svg, '<svg data-units="cm"/>');
    assert.deepEqual(native.named('dxf_import').map((args) => args.request.units), ['auto', 'cm']);
    assert.equal(document.querySelector('.bh-choice-dialog'), null);

    const cancelled = window.BrennholtDxf.read(bytes, call, 'uk');
    for (let i = 0; i < 5 && !document.querySelector('.bh-choice-dialog'); i++) await settle();
    document.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Escape' }));
    assert.equal(await cancelled, null);
    assert.equal(native.named('dxf_import').length, 3);
  });

  test('refusals of the DXF import are shown in the page language', async () => {
    const native = fakeCommands({ dxf_import: ({ request }) => Promise.reject(request.units) });
    page = await loadPage(SCRIPTS, { before: (window) => native.install(window) });
    const { window } = page;
    const call = (name, args) => window.__BRENNHOLT__.core.invoke(name, args);
    const refusal = (text, language) =>
      window.BrennholtDxf.read({ size: 1, arrayBuffer: async () => new ArrayBuffer(1) }, call, language, text).then(
        () => 'imported',
        (error) => error.message,
      );
    const cases = [
      ['Unsupported/invalid SPLINE: control points, degree or knot vector', 'uk', 'Непідтримуваний або недійсний SPLINE: контрольні точки, степінь або вузловий вектор'],
      ['Unsupported/invalid SPLINE: control points, degree or knot vector', 'en', 'Unsupported/invalid SPLINE: control points, degree or knot vector'],
      ['DXF parser: invalid number "1,5" (group code 10, line 27)', 'uk', 'Помилка читання DXF: недійсне число "1,5" (груповий код 10, рядок 27)'],
      ['DXF parser: section ENTITIES has no ENDSEC', 'uk', 'Помилка читання DXF: секція ENTITIES не має ENDSEC'],
      ['DXF parser: Invalid ASCII DXF group code', 'uk', 'Помилка читання DXF: Недійсний груповий код ASCII DXF'],
      ['Unsupported entity types: HATCH, TEXT. Convert text to curves / remove annotations explicitly.', 'uk', 'Непідтримувані типи об’єктів: HATCH, TEXT. Перетворіть текст на криві або явно видаліть анотації.'],
      ['DXF import worker: out of memory', 'uk', 'DXF import worker: out of memory'],
      ['Expanded point limit: 4000000', 'uk', 'Обмеження точок розгорнутих об’єктів: 4000000'],
      ['Expanded point limit: 4000000', 'en', 'Expanded point limit: 4000000'],
    ];
    for (const [text, language, shown] of cases) assert.equal(await refusal(text, language), shown, text);
  });

  test('the export name names the result, the operation split and the order', async () => {
    page = await loadPage(SCRIPTS);
    const { window } = page;
    window.sourceName = 'Logo.SVG';
    const cases = [
      [{ suffix: 'FAST_ESTIMATE_SHEETS_03_ORIGINAL_FLAT' }, false, 'nearest', 'Logo_FAST_ESTIMATE_SHEETS_03_ORIGINAL_STRUCTURED_COMPOUND_nearest.svg'],
      [{ suffix: 'SHEETS_03_ORIGINAL_FLAT' }, true, 'rows', 'Logo_SHEETS_03_ORIGINAL_STRUCTURED_COMPOUND_CUT_GROOVE_SIDE_BY_SIDE_rows.svg'],
      [{ suffix: 'X_ORIGINAL_STRUCTURED_COMPOUND' }, false, 'columns', 'Logo_X_ORIGINAL_STRUCTURED_COMPOUND_columns.svg'],
      [{}, false, 'nearest', 'Logo_ORIGINAL_nearest.svg'],
    ];
    for (const [resolved, split, order, name] of cases) assert.equal(window.bhExportSuggestedName(resolved, split, order), name);
    window.sourceName = '';
    assert.equal(window.bhExportSuggestedName({ suffix: 'ORIGINAL_FLAT' }, false, 'rows'), 'brennholt_ORIGINAL_STRUCTURED_COMPOUND_rows.svg');
    // The split switch sits before the export button, in its toolbar.
    window.bhEnsureOperationOutputUi();
    assert.equal(window.document.getElementById('export').previousElementSibling.querySelector('input').id, 'brennholtSplitOperations');
  });

  test('the nesting report shows free area for sheets only', async () => {
    page = await loadPage(SCRIPTS);
    const { window, document } = page;
    const record = { sheetCount: 2, areaMm2: 250000, cutMm: 12345, grooveMm: 0, sheetWidthMm: 1000, sheetHeightMm: 500, bounds: { minX: 10, minY: 20, maxX: 410, maxY: 220 } };
    window.BrennholtNestingReport.set(record);
    const panel = document.getElementById('bhNestingReport');
    assert.equal(panel.hidden, false);
    assert.equal(panel.nextElementSibling.id, 'resultViewer');
    assert.match(panel.textContent, /Листів: 2 · Площа деталей: 0,2500 м² · Порізка: 12,345 м/);
    const free = [...panel.querySelectorAll('tr')].slice(1).map((row) => row.lastElementChild.textContent);
    assert.deepEqual(free, ['0,2950 м²', '0,4200 м²']);
    record.bounds = { minX: 0, minY: 0, maxX: 2000, maxY: 500 };
    window.BrennholtNestingReport.set({ ...record, rectangular: false });
    assert.deepEqual([...panel.querySelectorAll('tr')].slice(1).map((row) => row.lastElementChild.textContent), ['—', '—']);
    assert.match(panel.lastElementChild.textContent, /^Вільну площу нерегулярного контейнера/);
    assert.equal(window.BrennholtNestingReport.get().rectangular, false);
    window.BrennholtNestingReport.clear();
    assert.equal(panel.hidden, true);
  });

  test('the report\'s sheet row of a strip longer than its sheet gives the strip\'s length, in either language', async () => {
    page = await loadPage(SCRIPTS);
    const { window, document } = page;
    const record = { sheetCount: 1, areaMm2: 250000, cutMm: 12345, grooveMm: 0, sheetWidthMm: 300, sheetHeightMm: 300, bounds: { minX: 10, minY: 10, maxX: 462.3, maxY: 290 } };
    const overflow = { stripMm: 452.3, sheetMm: 300, usableMm: 280, past: 5, outside: 2 };
    const totals = () => document.querySelector('#bhNestingReport .bh-report-totals').textContent;
    const language = document.getElementById('uiLanguage');
    const shown = async (value) => {
      language.value = value;
      language.dispatchEvent(new window.Event('change'));
      page.clock.tick(5);
      await settle();
      return totals();
    };
    window.BrennholtNestingReport.set({ ...record, overflow });
    assert.match(await shown('uk'), /^Смуга: 452,3 мм, довша за лист \(робоча ширина 280,0 мм\) · Площа деталей: 0,2500 м²/);
    assert.match(await shown('en'), /^Strip: 452\.3 mm, longer than the sheet \(usable width 280\.0 mm\) · Parts area: 0\.2500 m²/);
    // A strip that fits counts its sheet.
    window.BrennholtNestingReport.set(record);
    assert.match(await shown('en'), /^Sheets: 1 · Parts area/);
    assert.match(await shown('uk'), /^Листів: 1 · Площа деталей/);
  });
});
