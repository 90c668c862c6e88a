// DXF files added to the workbench against the real program: a drawing written by ezdxf
// becomes a DXF source of its own size, so do fit-point splines and a file behind a byte-order
// mark, a file without units asks for them, and a refused file says why in the source manager,
// in the page's language.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, openRestoredWorkbench, startDesktop } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const fixtures = path.resolve(here, '../../exchange/tests/fixtures/dxf');
const expected = JSON.parse(readFileSync(path.join(fixtures, 'expected.json'), 'utf8')).drawings;
const widthOf = (name) => expected[name].bounds[2] - expected[name].bounds[0];
const heightOf = (name) => expected[name].bounds[3] - expected[name].bounds[1];

const textDxf = ['0', 'SECTION', '2', 'ENTITIES', '0', 'CIRCLE', '10', '5', '20', '5', '40', '5', '0', 'TEXT', '1', 'SALE', '0', 'ENDSEC', '0', 'EOF', ''].join('\n');

describe('DXF import against the real program', () => {
  let browser;
  let desktop;
  let page;
  const pageErrors = [];

  // The DXF sources with the size of their SVG root in millimetres.
  const dxfSources = () =>
    page.evaluate(() =>
      bhSourceState.sources
        .filter((source) => source.type === 'dxf')
        .map((source) => {
          const root = new DOMParser().parseFromString(source.svg, 'image/svg+xml').documentElement;
          return { name: source.displayName, width: parseFloat(root.getAttribute('width')), height: parseFloat(root.getAttribute('height')), info: source.dxfInfo };
        }),
    );
  const addFile = (name) => page.setInputFiles('#bhSourceFiles', path.join(fixtures, name));

  before(async () => {
    browser = await launchBrowser();
    desktop = await startDesktop();
    page = await openRestoredWorkbench(browser, desktop, pageErrors, { viewport: { width: 1500, height: 950 } });
    await page.evaluate(() => [...bhSourceState.sources].forEach((source) => bhDeleteSource(source.id)));
  });
  after(async () => {
    await page?.close();
    await browser?.close();
    const ended = await desktop?.stop();
    assert.equal(ended?.code, 0, desktop?.stderr());
    assert.deepEqual(pageErrors, []);
  });

  test('an R2000 millimetre drawing becomes a DXF source of its own size', async () => {
    const name = 'drawing_R2000_mm.dxf';
    await addFile(name);
    await page.waitForFunction(() => bhSourceState.sources.some((source) => source.type === 'dxf'));
    const [source] = await dxfSources();
    assert.equal(source.name, name);
    assert.ok(Math.abs(source.width - widthOf(name)) < 0.001, `${source.width} mm wide`);
    assert.ok(Math.abs(source.height - heightOf(name)) < 0.001, `${source.height} mm high`);
    assert.deepEqual(source.info, { version: 'R2000', units: 'mm', contours: 27, parts: 18, openContours: 1 });
    assert.match(await page.textContent('#bhSourceList'), /drawing_R2000_mm\.dxf/);
    assert.equal(await page.isHidden('#bhSourceImportErrors'), true);
  });

  test('a unitless R12 drawing asks for its units: centimetres make it ten times larger, Cancel adds nothing', async () => {
    const name = 'drawing_R12_mm.dxf';
    const before = (await dxfSources()).length;
    await addFile(name);
    await page.waitForSelector('.bh-choice-dialog select');
    assert.match(await page.textContent('.bh-choice-dialog'), /Одиниці DXF.*У файлі не вказані одиниці. Розмір у координатах файлу: 250\.000 × 420\.000/);
    await page.click('.bh-choice-dialog button:not(.primary)');
    await page.waitForSelector('.bh-choice-dialog', { state: 'detached' });
    await page.waitForTimeout(300);
    assert.equal((await dxfSources()).length, before);
    assert.equal(await page.isHidden('#bhSourceImportErrors'), true);

    await addFile(name);
    await page.selectOption('.bh-choice-dialog select', 'cm');
    await page.click('.bh-choice-dialog button.primary');
    await page.waitForFunction((count) => bhSourceState.sources.filter((source) => source.type === 'dxf').length === count, before + 1);
    const source = (await dxfSources()).at(-1);
    assert.ok(Math.abs(source.width - 10 * widthOf(name)) < 0.01, `${source.width} mm wide`);
    assert.ok(Math.abs(source.height - 10 * heightOf(name)) < 0.01, `${source.height} mm high`);
    assert.equal(source.info.units, 'cm');
    assert.equal(source.info.version, 'R12');
  });

  test('fit-point splines and a file behind a byte-order mark become DXF sources', async () => {
    const before = (await dxfSources()).length;
    await addFile('fit_splines_R2010.dxf');
    await page.waitForFunction((count) => bhSourceState.sources.filter((source) => source.type === 'dxf').length === count, before + 1);
    assert.deepEqual((await dxfSources()).at(-1).info, { version: 'R2010', units: 'inch', contours: 6, parts: 4, openContours: 2 });
    await addFile('fit_spline_bom_R2000.dxf');
    await page.waitForFunction((count) => bhSourceState.sources.filter((source) => source.type === 'dxf').length === count, before + 2);
    assert.deepEqual((await dxfSources()).at(-1).info, { version: 'R2000', units: 'mm', contours: 1, parts: 1, openContours: 0 });
    assert.equal(await page.isHidden('#bhSourceImportErrors'), true);
  });

  test('a drawing with TEXT is refused with its reason in the source manager, in the page language', async () => {
    const before = (await dxfSources()).length;
    const refuse = async () => {
      await page.setInputFiles('#bhSourceFiles', { name: 'sign.dxf', mimeType: 'application/dxf', buffer: Buffer.from(textDxf) });
      await page.waitForSelector('#bhSourceImportErrors:not([hidden])');
      return page.textContent('#bhSourceImportErrors');
    };
    assert.equal(await refuse(), 'Не вдалося імпортувати:sign.dxf: Непідтримувані типи об’єктів: TEXT. Перетворіть текст на криві або явно видаліть анотації.');
    assert.equal((await dxfSources()).length, before);
    // The next import that goes through clears the note.
    await addFile('drawing_R2018_in.dxf');
    await page.waitForSelector('#bhSourceImportErrors', { state: 'hidden' });
    assert.equal((await dxfSources()).length, before + 1);
    await page.click('#uiLanguageEn');
    assert.equal(await refuse(), 'Import failed:sign.dxf: Unsupported entity types: TEXT. Convert text to curves / remove annotations explicitly.');
    await page.click('#uiLanguageUk');
  });
});
