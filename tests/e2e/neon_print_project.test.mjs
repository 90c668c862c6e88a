// Project files of the 3-D print page in Chromium against the real program: a project saved
// through the checked save (a scripted save dialog) and opened again through the page's file
// chooser restores the curve quality, the section, the print settings and the confirmed cut plan;
// projects that fail a reader leave the page as it was.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { buildAll, prepared, workspace } from './neon_print_export_steps.mjs';
import { startPrintSession } from './neon_print_page.mjs';

// A channel longer than the 220 mm bed: one cut makes it fit.
const channel = [{ closed: false, points: [[10, 10], [400, 10]] }];

describe('3-D print page: project files', () => {
  let session, frame, page, dialog;

  before(async () => ({ page, frame, dialog } = session = await startPrintSession('brennholt-print-project-')));
  after(() => session?.close());

  const status = () => frame.textContent('#status');
  const housing = () => frame.evaluate(() => window.NeonPrintLab.housing);
  const openProject = async (name, text) => {
    await frame.evaluate(() => (document.getElementById('status').textContent = ''));
    await frame.setInputFiles('#openProject', { name, mimeType: 'application/json', buffer: Buffer.from(text) });
    await frame.waitForFunction(() => document.getElementById('status').textContent !== '', null, { timeout: 30000 });
    return status();
  };
  const saveProject = async (target) => {
    writeFileSync(path.join(dialog, 'answer'), target);
    await frame.click('#saveProject');
    await frame.waitForFunction(() => document.getElementById('status').textContent === 'Проєкт збережено.', null, { timeout: 30000 });
    return readFileSync(target, 'utf8');
  };
  // Builds the whole layout of the current input again (after a project was opened).
  const buildOpened = async () => {
    await frame.click('#generateAll');
    await frame.waitForFunction(() => window.NeonPrintLab.housing.scope === 'all' && window.NeonPrintLab.housing.state === '✓ замкнений об’єм' && !window.NeonPrintLab.housing.building, null, { timeout: 60000 });
  };
  let saved;

  test('saved at the fast quality with a confirmed cut plan, reopened restores the quality, the bed and the plan', async () => {
    await frame.selectOption('#curveQuality', '0.1');
    await buildAll(page, frame, channel);
    assert.equal((await housing()).quality, 0.1);
    await frame.click('#openExport');
    await prepared(frame);
    let state = await workspace(frame);
    assert.equal(state.plan, 'draft', state.status);
    await frame.click('#printConfirm');
    await frame.click('#printFinish');
    await frame.waitForFunction(() => window.NeonPrintLab.printWorkspace.state.record !== null || /[Нн]е/.test(window.NeonPrintLab.printWorkspace.state.status), null, { timeout: 120000 });
    state = await workspace(frame);
    assert.equal(state.status, 'Порізку збережено. Схема збірки доступна у виводі Corel.', JSON.stringify(state.cuts));
    const record = state.record;
    // The channel's pieces are rebuilt from its trajectory, and the plan says so.
    assert.equal(record.schema, 'brennholt-neon-cut-plan-2');
    assert.deepEqual(record.cuts.map((c) => [c.engine, c.sequence]), [['path-v1', 1]]);
    await frame.click('#printClose');

    const target = path.join(dialog, 'neon-print-project.json');
    saved = await saveProject(target);
    const requests = readFileSync(path.join(dialog, 'requests.jsonl'), 'utf8').trim().split('\n').map((l) => JSON.parse(l));
    assert.equal(requests.at(-1).suggestedName, 'neon-print-project.json');
    assert.match(saved, /^\{\n  "schema": "brennholt-neon-print-lab-1",\n  "units": "mm",\n/);
    const project = JSON.parse(saved);
    assert.equal(project.params.pathTolerance, 0.1);
    assert.deepEqual(project.printBed, [220, 220]);
    assert.deepEqual(project.cutPlan, record);
    assert.equal(project.curveSource.kind, 'svg');

    // Another quality and another input, then the project again.
    await frame.selectOption('#curveQuality', '0.05');
    await buildAll(page, frame, [{ closed: false, points: [[10, 10], [120, 10]] }]);
    assert.equal(await openProject('neon-print-project.json', saved), 'Проєкт відкрито.');
    assert.equal(await frame.inputValue('#curveQuality'), '0.1');
    assert.equal(await frame.textContent('#inputName'), 'neon-print-project.json');
    assert.equal((await housing()).quality, 0.1);
    await buildOpened();
    // The restored plan is checked against the model and replayed when the workspace opens.
    await frame.click('#openExport');
    await frame.waitForFunction(() => ['ready', 'none'].includes(window.NeonPrintLab.printWorkspace.state.plan) && !/Аналізую/.test(window.NeonPrintLab.printWorkspace.state.status), null, { timeout: 120000 });
    state = await workspace(frame);
    assert.equal(state.plan, 'ready', state.status);
    assert.deepEqual(state.record, record);
    assert.equal(state.saveShown, true);
    await frame.click('#printClose');
  });

  test('refusals leave the page as it was: curves that do not match, above 10 MB; a changed model makes the plan stale', async () => {
    const project = JSON.parse(saved);
    const moved = { ...project, paths: project.paths.map((p) => ({ ...p, points: p.points.map(([x, y]) => [x, y + 0.001]) })) };
    assert.equal(await openProject('moved.json', JSON.stringify(moved, null, 2)), 'Вихідні криві проєкту не відповідають траєкторії.');
    assert.equal(await frame.textContent('#inputName'), 'neon-print-project.json');
    assert.equal(await openProject('big.json', ' '.repeat(10_000_001)), 'Проєкт перевищує 10 МБ.');

    // Without its curves a project is built along its stored paths.
    assert.equal(await openProject('paths.json', JSON.stringify({ ...project, curveSource: null }, null, 2)), 'Проєкт відкрито.');
    assert.equal((await housing()).elements, 1);

    // A deeper channel: the same curves, another model than the plan was made for.
    const deeper = { ...project, params: { ...project.params, depth: project.params.depth + 1 } };
    assert.equal(await openProject('deeper.json', JSON.stringify(deeper, null, 2)), 'Проєкт відкрито.');
    await buildOpened();
    await frame.click('#openExport');
    await frame.waitForFunction(() => window.NeonPrintLab.printWorkspace.state.status !== '', null, { timeout: 60000 });
    const state = await workspace(frame);
    assert.equal(state.status, 'План порізки застарів. Перевір порізку повторно.');
    assert.equal(state.plan, 'none');
    await frame.click('#printClose');
  });

  test('a housing that fits the bed whole finishes without cuts and saves no cut plan', async () => {
    await buildAll(page, frame, [{ closed: false, points: [[10, 10], [120, 10]] }]);
    await frame.click('#openExport');
    await prepared(frame);
    await frame.click('#printConfirm');
    await frame.click('#printFinish');
    await frame.waitForFunction(() => window.NeonPrintLab.printWorkspace.state.status !== '', null, { timeout: 60000 });
    assert.equal((await workspace(frame)).status, 'Порізку збережено. Схема збірки доступна у виводі Corel.');
    await frame.click('#printClose');
    const project = JSON.parse(await saveProject(path.join(dialog, 'whole.json')));
    assert.equal(project.cutPlan, null);
  });
});
