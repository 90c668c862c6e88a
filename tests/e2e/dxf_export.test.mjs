// The DXF export of a nesting result through the real program: a fast estimate of 30 letters
// goes through the export handler as DXF, once as R2000 in millimetres and once as R2018 in
// inches, into the save dialog (scripted by the test). ezdxf reads both files back.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { clickExport, closeWorkbench, openEmptyWorkbench } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const letters = path.join(here, 'fixtures/fast_estimate/letters30.svg');
const checker = path.resolve(here, '../../exchange/tests/check_dxf_export.py');
const SHEET = { sheetW: 400, sheetH: 300, margin: 10, gap: 4 };

// Entities per DXF layer that the production SVG asks for: one per subpath of each path, one
// per other shape, on the layer of its nearest sheet number and operation.
function expectedLayers(svgText) {
  const root = new DOMParser().parseFromString(svgText, 'image/svg+xml').documentElement;
  const counts = {};
  const roles = { 'cut-part': 'CUT', 'cut-group': 'CUT', 'groove-part': 'GROOVE', 'groove-group': 'GROOVE', 'sheet-outline': 'SHEET' };
  const visit = (element, sheet, operation) => {
    if (['defs', 'title', 'desc', 'metadata', 'style'].includes(element.localName)) return;
    if (element.getAttribute('display') === 'none' || element.getAttribute('visibility') === 'hidden') return;
    const ownSheet = element.getAttribute('data-brennholt-sheet');
    if (ownSheet !== null && /^\+?\d+$/.test(ownSheet)) sheet = `S${String(Number(ownSheet)).padStart(3, '0')}`;
    const ownOperation = element.getAttribute('data-brennholt-operation') ?? element.getAttribute('data-operation') ?? roles[element.getAttribute('data-brennholt-role')];
    if (ownOperation) operation = ownOperation.toUpperCase();
    if (['g', 'svg'].includes(element.localName)) {
      for (const child of element.children) visit(child, sheet, operation);
      return;
    }
    const layer = `${sheet}_${operation}`;
    const entities = element.localName === 'path' ? (element.getAttribute('d').match(/[Mm]/g) ?? []).length : 1;
    counts[layer] = (counts[layer] ?? 0) + entities;
  };
  visit(root, 'S001', 'CUT');
  return counts;
}

describe('DXF export of a fast estimate through the real program', () => {
  let desktop;
  let browser;
  let page;
  let dialog;
  const pageErrors = [];

  const dialogRequests = () =>
    readFileSync(path.join(dialog, 'requests.jsonl'), 'utf8')
      .trim()
      .split('\n')
      .map((line) => JSON.parse(line));

  // Runs the export handler as DXF, answers the version question and the save dialog.
  async function exportDxf(version, target) {
    writeFileSync(path.join(dialog, 'answer'), target);
    await page.evaluate(() => {
      window.__e2eExport = window.bhExportProduction({ brennholtFormat: 'dxf' });
    });
    await page.waitForSelector('.bh-choice-dialog select');
    assert.equal(await page.inputValue('.bh-choice-dialog select'), 'R2000');
    await page.selectOption('.bh-choice-dialog select', version);
    await page.click('.bh-choice-dialog button.primary');
    await page.evaluate(() => window.__e2eExport);
    return page.textContent('#bh0325OutputStatus');
  }

  before(async () => {
    ({ desktop, browser, page, dialog } = await openEmptyWorkbench(pageErrors));

    await page.setInputFiles('#bhSourceFiles', letters);
    await page.waitForFunction(() => window.__brennholtSourceReady === true && window.sourceArchive?.physicalParts?.length === 30, null, { timeout: 30000 });
    await page.evaluate((sheet) => {
      for (const [id, value] of Object.entries({ ...sheet, solverMode: 'fullnest' })) {
        const field = document.getElementById(id);
        field.value = String(value);
        field.dispatchEvent(new Event('change', { bubbles: true }));
      }
    }, SHEET);
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.fsRunning === true, null, { timeout: 10000 });
    await page.waitForFunction(() => window.fsRunning === false && !window.bhAnySolverBusy(), null, { timeout: 120000 });
    assert.match(await page.textContent('#status'), /30\/30 деталей · export готовий$/);
  });
  after(() => closeWorkbench({ browser, desktop, dialog }, pageErrors));

  test('the result is saved as R2000 in millimetres and as R2018 in inches, layer by layer as the production SVG', async () => {
    // The production SVG itself, for the layers it asks for.
    const svgTarget = path.join(dialog, 'production.svg');
    writeFileSync(path.join(dialog, 'answer'), svgTarget);
    await clickExport(page);
    await page.waitForFunction(() => /^SVG ✓/.test(document.getElementById('bh0325OutputStatus')?.textContent ?? ''), null, { timeout: 30000 });
    const layers = await page.evaluate(`(${expectedLayers.toString()})(${JSON.stringify(readFileSync(svgTarget, 'utf8'))})`);
    assert.ok(Object.keys(layers).some((layer) => layer.endsWith('_SHEET')) && Object.keys(layers).some((layer) => layer.endsWith('_CUT')), JSON.stringify(layers));

    const mmTarget = path.join(dialog, 'letters-mm.dxf');
    const mmStatus = await exportDxf('R2000', mmTarget);
    assert.match(mmStatus, new RegExp(`^DXF ✓ · (\\d+)/\\1 контурів · 30 фіз\\. об'єктів · \\d лист\\(и\\) · groups \\d+ · ${mmTarget.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`));

    await page.selectOption('#bhNestingUnits', 'in');
    const inTarget = path.join(dialog, 'letters-in.dxf');
    const inStatus = await exportDxf('R2018', inTarget);
    assert.match(inStatus, /^DXF ✓ · /);

    const requests = dialogRequests();
    assert.equal(requests.length, 3);
    for (const request of requests.slice(1)) {
      assert.equal(request.title, 'Export Brennholt DXF');
      assert.deepEqual(request.filters, [{ name: 'DXF', extension: 'dxf' }]);
    }
    assert.match(requests[1].suggestedName, /_FAST_ESTIMATE_SHEETS_0\d_ORIGINAL_STRUCTURED_COMPOUND_nearest_R2000-mm\.dxf$/);
    assert.match(requests[2].suggestedName, /_FAST_ESTIMATE_SHEETS_0\d_ORIGINAL_STRUCTURED_COMPOUND_nearest_R2018-in\.dxf$/);

    const report = JSON.parse(execFileSync('/usr/bin/python3', [checker, dialog, '--without-librecad'], { encoding: 'utf8' })).files;
    const mm = report['letters-mm.dxf'];
    const inches = report['letters-in.dxf'];
    assert.deepEqual([mm.errors, mm.fixes, inches.errors, inches.fixes], [[], [], [], []]);
    assert.deepEqual([mm.insunits, mm.measurement, inches.insunits, inches.measurement], [4, 1, 1, 0]);
    assert.deepEqual(mm.layers, layers, JSON.stringify(layers));
    assert.deepEqual(inches.layers, layers);
    assert.match(readFileSync(mmTarget, 'latin1'), /\$ACADVER\r\n {2}1\r\nAC1015\r\n/);
    assert.match(readFileSync(inTarget, 'latin1'), /\$ACADVER\r\n {2}1\r\nAC1032\r\n/);
    // The same drawing: every extent in inches is the millimetre one divided by 25.4.
    for (const key of ['extmin', 'extmax'])
      for (const k of [0, 1]) assert.ok(Math.abs(inches[key][k] * 25.4 - mm[key][k]) < 1e-6, `${key}[${k}]`);
  });
});
