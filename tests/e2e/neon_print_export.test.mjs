// The export workspace of the 3-D print page in Chromium against the real program: the housing
// cut to the bed in the print worker, the pieces packed on plates by the program's raster engine
// through the host, the plates STL saved through the checked save (a scripted save dialog) and
// checked by admesh and by an independent Python reading of the file.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { admesh, buildAll as buildLayout, clean, platesCheck, prepared as preparedWorkspace, savePlates, workspace as workspaceState } from './neon_print_export_steps.mjs';
import { startPrintSession } from './neon_print_page.mjs';

describe('3-D print page: export workspace', () => {
  let session, frame, page, dialog;

  before(async () => ({ page, frame, dialog } = session = await startPrintSession('brennholt-print-export-')));
  after(() => session?.close());

  const workspace = () => workspaceState(frame);
  const prepared = () => preparedWorkspace(frame);
  const buildAll = (paths) => buildLayout(page, frame, paths);

  test('the host refuses packing jobs under other ids before any command', async () => {
    for (const id of ['neon-pack-1', 'pack-1-2', 'neon-pack-1-2x', 12]) {
      const message = await frame.evaluate((jobId) => window.parent.BrennholtAPI.printing.packSheet(jobId, {}).then(() => 'ok', (e) => e.message), id);
      assert.equal(message, 'Invalid print packing job');
      const stop = await frame.evaluate((jobId) => window.parent.BrennholtAPI.printing.stopPacking(jobId).then(() => 'ok', (e) => e.message), id);
      assert.equal(stop, 'Invalid print packing job');
    }
  });

  test('a long channel and a letter: cut to a 220 × 220 bed, joined, packed by the raster engine and saved as one clean plates STL', async () => {
    await buildAll([
      { closed: false, points: [[10, 10], [460, 10]] },
      { closed: false, points: [[10, 40], [10, 140], [55, 140]] },
    ]);
    await frame.click('#openExport');
    await prepared();
    let state = await workspace();
    assert.equal(state.plan, 'draft', state.status);
    assert.ok(state.parts.length >= 3 && state.parts.every((p) => p.fit.fits));
    assert.equal(state.saveShown, false);
    await frame.click('#printConfirm');
    assert.equal((await workspace()).saveShown, true);
    const target = path.join(dialog, 'brennholt-neon-plates-mm.stl');
    state = await savePlates(frame, dialog, target);
    assert.match(state.status, /^Збережено: деталей \d+, столів \d+, проміжок 3 мм\.$/);
    const { parts, ...counts } = admesh(target);
    assert.deepEqual(counts, clean);
    const check = platesCheck(target, [220, 220]);
    assert.equal(check.pieces, state.packed.length);
    assert.equal(parts, check.pieces);
    assert.equal(check.allInside, true);
    assert.ok(check.closest === null || check.closest >= 3 - 1e-3, `closest ${check.closest}`);

    // The A4 assembly plan and the assembly drawing as SVG, through the same scripted dialog.
    const pdf = path.join(dialog, 'brennholt-neon-assembly-a4.pdf');
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 60000 }), frame.click('#printA4')]);
    assert.equal(download.suggestedFilename(), 'brennholt-neon-assembly-a4.pdf');
    await download.saveAs(pdf);
    assert.equal((await workspace()).status, 'Схему збірки збережено.');
    execFileSync('qpdf', ['--check', pdf]);
    assert.match(execFileSync('pdfinfo', [pdf], { encoding: 'utf8' }), /Page size:\s+(841\.89 x 595\.276|595\.276 x 841\.89) pts \(A4\)/);
    const svg = path.join(dialog, 'assembly.svg');
    writeFileSync(path.join(dialog, 'answer'), svg);
    await frame.click('[data-output="svg"]');
    await frame.waitForFunction(() => /передано|[Нн]е |Invalid/.test(window.NeonPrintLab.printWorkspace.state.status), null, { timeout: 60000 });
    assert.equal((await workspace()).status, 'Схему збірки передано.');
    const drawing = readFileSync(svg, 'utf8');
    assert.equal(drawing.match(/data-role="part"/g)?.length, state.packed.length);
    execFileSync('inkscape', ['--query-all', svg], { encoding: 'utf8', env: { ...process.env, HOME: dialog } });

    // Closing the workspace while a packing solve runs stops that job.
    const stops = await page.evaluateHandle(() => {
      const printing = window.BrennholtAPI.printing;
      const calls = [];
      const pack = printing.packSheet, stop = printing.stopPacking;
      printing.packSheet = (jobId, request) => new Promise((resolve) => setTimeout(resolve, 800)).then(() => pack(jobId, request));
      printing.stopPacking = (jobId) => (calls.push(jobId), stop(jobId));
      window.__restorePacking = () => Object.assign(printing, { packSheet: pack, stopPacking: stop });
      return calls;
    });
    writeFileSync(path.join(dialog, 'answer'), path.join(dialog, 'never.stl'));
    await frame.click('#printSave');
    await frame.waitForFunction(() => window.NeonPrintLab.printWorkspace.state.status === 'Розкладаю деталі по столах…');
    await frame.waitForTimeout(300);
    await frame.click('#printClose');
    await frame.waitForTimeout(1500);
    const stopped = await stops.jsonValue();
    await page.evaluate(() => window.__restorePacking());
    assert.ok(stopped.length >= 1 && stopped.every((id) => /^neon-pack-\d+-\d+$/.test(id)), JSON.stringify(stopped));
    assert.equal((await workspace()).open, false);
    await frame.click('#openExport');
    await frame.waitForFunction(() => window.NeonPrintLab.printWorkspace.state.plan === 'draft', null, { timeout: 120000 });
    await frame.click('#printConfirm');

    // A changed bed makes the confirmed plan stale: the save is hidden until confirmed again.
    await frame.fill('#printBedX', '250');
    await frame.click('#printApply');
    assert.equal((await workspace()).saveShown, false);
    await frame.waitForFunction(() => window.NeonPrintLab.printWorkspace.state.plan === 'draft', null, { timeout: 120000 });
    assert.equal((await workspace()).saveShown, false);
    await frame.click('#printClose');
  });

  test('a housing that fits whole still exports as one plate holding its one piece; the uncut STL saves unchanged', async () => {
    await buildAll([{ closed: false, points: [[10, 10], [110, 10]] }]);
    await frame.click('#openExport');
    await prepared();
    assert.equal((await workspace()).plan, 'draft', (await workspace()).status);
    await frame.click('#printConfirm');
    const target = path.join(dialog, 'one.stl');
    writeFileSync(path.join(dialog, 'answer'), target);
    await frame.click('#printSave');
    await frame.waitForFunction(() => /^Збережено:/.test(window.NeonPrintLab.printWorkspace.state.status), null, { timeout: 60000 });
    const state = await workspace();
    assert.deepEqual(state.plates.map((p) => p.parts), [['1']]);
    assert.equal(admesh(target).parts, 1);

    // The base projection of the whole housing, with cutting off.
    await frame.click('#printCutToBed');
    const base = path.join(dialog, 'base.svg');
    writeFileSync(path.join(dialog, 'answer'), base);
    await frame.click('[data-output="svg"]');
    await frame.waitForFunction(() => /передано|[Нн]е |Invalid/.test(window.NeonPrintLab.printWorkspace.state.status), null, { timeout: 60000 });
    assert.equal((await workspace()).status, 'Проєкцію нижньої підошви передано.');
    assert.deepEqual(readFileSync(base, 'utf8').match(/id="BASE_PART_\d+"/g), ['id="BASE_PART_1"']);
    const uncut = path.join(dialog, 'uncut.stl');
    writeFileSync(path.join(dialog, 'answer'), uncut);
    await frame.click('#printSave');
    await frame.waitForFunction(() => window.NeonPrintLab.printWorkspace.state.status === 'Цілий STL збережено.', null, { timeout: 30000 });
    await frame.click('#printClose');
  });
});
