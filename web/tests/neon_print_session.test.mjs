// The print worker's actions on one model, from the analysis to the plates and the assembly, and
// a saved cut plan replayed on a fresh analysis.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';

import { runPrintAction } from '../neon_print/print_session.mjs';
import { channel, firstFit, loadSolids, meshOf, withScope } from './neon_print_solids_harness.mjs';

let wasm, model;
before(async () => {
  wasm = await loadSolids();
  const mesh = withScope(wasm, (S) => meshOf(channel(S, 600, { y: -11.2 })));
  model = { vertices: mesh.vertices, indices: mesh.indices, profile: { width: 11.2, slot: { floor: 2 } }, preparedPaths: [{ closed: false, points: [[0, 5.6], [600, 5.6]] }], holes: [] };
});

const settings = { bed: [220, 220], joints: { enabled: true, clearance: 0.1 } };

describe('print worker actions', () => {
  test('analyse, automatic cuts, plates, assembly; the saved plan replays to the same pieces and numbers', async () => {
    const messages = [];
    const host = { solve: async (request) => firstFit(request), post: (m) => messages.push(Object.keys(m)[0]) };
    const session = {};
    const run = (request) => runPrintAction(wasm, session, { ...settings, ...request }, host);
    assert.equal((await run({ action: 'analyse', model })).ready, false);
    const draft = (offset) => ({ part: '1', cut: { normal: [1, 0], offset } });
    assert.deepEqual(await run({ action: 'manualProjection', cuts: [draft(200)] }), { lines: 1, fitting: 1, total: 2 });
    assert.deepEqual(await run({ action: 'manualProjection', cuts: [draft(200), draft(400)] }), { lines: 2, fitting: 3, total: 3 });
    const cut = await run({ action: 'autoCut', mode: 'fast' });
    assert.ok(cut.ready && cut.parts.length === 3);
    const plates = await run({ action: 'exportCombined' });
    assert.equal(plates.parts.length, 3);
    assert.ok(plates.parts.every((p) => p.connections.length >= 1));
    const assembly = await run({ action: 'assembly' });
    assert.deepEqual(assembly.cutPlan.numbers, [['1:1', 1], ['1.2:1', 2]]);
    assert.deepEqual([...new Set(messages)], ['autoCutProgress', 'packingProgress']);

    const fresh = {};
    await runPrintAction(wasm, fresh, { ...settings, action: 'analyse', model }, host);
    const restored = await runPrintAction(wasm, fresh, { ...settings, action: 'restoreAssembly', plan: { ...assembly.cutPlan, signature: 'a'.repeat(64) } }, host);
    assert.deepEqual(restored.parts.map((p) => p.id), cut.parts.map((p) => p.id));

    const again = {};
    await runPrintAction(wasm, again, { ...settings, action: 'analyse', model }, host);
    const changed = { ...assembly.cutPlan, signature: 'a'.repeat(64), cuts: [{ ...assembly.cutPlan.cuts[0], children: ['1.1', '1.3'] }, ...assembly.cutPlan.cuts.slice(1)] };
    await assert.rejects(runPrintAction(wasm, again, { ...settings, action: 'restoreAssembly', plan: changed }, host), { message: 'Змінилися частини збереженого різу.' });
    await assert.rejects(run({ action: 'other' }), { message: 'Невідома дія порізки.' });
    await assert.rejects(run({ action: 'autoCut', mode: 'slow' }), { message: 'Невідомий спосіб пошуку різів.' });
  });
});
