// The manual cut editor's placement of a drafted cut on channel solids: across the nearest path,
// out of a hole's band to its edge plus 0.5 mm, and onto the tongue side of a near hole.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';

import { CUT_TEXTS, cutPart } from '../neon_print/bed_cutting.mjs';
import { clearOfHoles, MANUAL_TEXTS, partAt, placeManualCut } from '../neon_print/manual_cuts.mjs';
import { analyseParts } from '../neon_print/print_parts.mjs';
import { runPrintAction } from '../neon_print/print_session.mjs';
import { channel, firstFit, loadSolids, meshOf, ring, withScope } from './neon_print_solids_harness.mjs';

const bed = [220, 220];
const circle = (x, y, r) => Array.from({ length: 64 }, (_, i) => [x + r * Math.cos((i * Math.PI) / 32), y + r * Math.sin((i * Math.PI) / 32)]);
const context = { bed, pathWidth: 11.2, labelPaths: [{ closed: false, points: [[0, 5.6], [300, 5.6]] }], obstacles: [circle(100, 5.6, 2)] };
const close = (a, b, tolerance = 1e-6) => Math.abs(a - b) <= tolerance;
// A channel with a 4 mm hole drilled through its floor at `centre` (y up).
const drilled = (S, length, centre, options) => {
  const { CrossSection, Manifold } = S.wasm;
  const hole = S.own(S.own(Manifold.extrude(S.own(new CrossSection([circle(centre[0], centre[1], 2)], 'Positive')), 20)).translate([0, 0, -5]));
  return S.own(Manifold.difference(channel(S, length, options), hole));
};

let wasm;
before(async () => (wasm = await loadSolids()));

describe('manual cut placement', () => {
  test('a double click on a hole drafts the cut at the hole edge plus 0.5 mm, across the path, 1.2 × the half-span long; it cuts cleanly', () =>
    withScope(wasm, (S) => {
      const [bar] = analyseParts(S, meshOf(drilled(S, 300, [100, 5.6])), context);
      assert.equal(bar.footprint.length, 2, 'the drilled hole shows from above');
      assert.throws(() => cutPart(S, bar, { normal: [1, 0], offset: 100, range: [-2, 14] }, context), { message: CUT_TEXTS.hole });
      // The material span across the channel is 0 … 11.2; the range reaches 1.2 × the larger of
      // the click's distances to its ends, on both sides of the click.
      for (const [click, offset, range] of [
        [[100, 5.6], 97.5, [-1.12, 12.32]],
        [[100, 3], 97.5, [-6.84, 12.84]],
        [[101, 9], 102.5, [-1.8, 19.8]],
        [[150, 1], 150, [-11.24, 13.24]],
      ]) {
        const cut = placeManualCut(bar, click);
        assert.deepEqual(cut.normal, [1, 0]);
        assert.ok(close(cut.offset, offset), `${click} → ${cut.offset}`);
        assert.ok(close(cut.range[0], range[0], 1e-4) && close(cut.range[1], range[1], 1e-4), `${click} → ${cut.range}`);
      }
      const { children } = cutPart(S, bar, placeManualCut(bar, [100, 5.6]), context);
      assert.equal(children.length, 2);
      assert.equal(partAt([bar], [100, 5.6]), bar);
      assert.throws(() => partAt([bar], [100, 40]), { message: MANUAL_TEXTS.noPath });
    }));

  test('a dragged cut is pushed out of every band it lands in; with joints a near hole stays on the tongue side', () =>
    withScope(wasm, (S) => {
      const holes = { ...context, obstacles: [circle(100, 5.6, 2), circle(104, 5.6, 2)] };
      const [bar] = analyseParts(S, meshOf(channel(S, 300)), holes);
      // Bands 97.5 … 102.5 and 101.5 … 106.5 overlap: a cut at 103 leaves both, towards 106.5.
      assert.ok(close(clearOfHoles(bar, { normal: [1, 0], offset: 103 }).offset, 106.5));
      // A hole 1 mm ahead of the cut (on the socket side) turns the cut; one behind it does not.
      const turned = clearOfHoles(bar, { normal: [1, 0], offset: 97, range: [-2, 14] }, { joints: true });
      assert.deepEqual(turned, { normal: [-1, -0], offset: -97, range: [-14, 2] });
      assert.deepEqual(clearOfHoles(bar, { normal: [1, 0], offset: 107, range: [-2, 14] }, { joints: true }), { normal: [1, 0], offset: 107, range: [-2, 14] });
    }));

  test('on a closed "O" the range stays on the clicked side and the cut is pending until a second one', () =>
    withScope(wasm, (S) => {
      const square = { bed: [60, 60], pathWidth: 11.2, labelPaths: [{ closed: true, points: [[5.6, 5.6], [94.4, 5.6], [94.4, 94.4], [5.6, 94.4]] }] };
      const [o] = analyseParts(S, meshOf(ring(S, 100)), square);
      const first = placeManualCut(o, [50, 4]);
      assert.ok(first.range[1] < 50, String(first.range));
      const pending = cutPart(S, o, first, square);
      assert.equal(pending.pending, true);
      assert.equal(cutPart(S, pending.part, placeManualCut(o, [50, 96]), square).children.length, 2);
    }));
});

// A print-worker session that has analysed `model`; answers its action runner.
async function analysed(model, settings) {
  const host = { solve: async (request) => firstFit(request), post: () => {} };
  const session = {};
  const run = (request) => runPrintAction(wasm, session, { ...settings, ...request }, host);
  await run({ action: 'analyse', model });
  return run;
}

describe('manual cuts in the print worker', () => {
  test('with joints a cut drafted on a hole is turned, shifted until its joint holds, and the saved plan replays to the same pieces', async () => {
    // A 600 mm channel (y up: −11.2 … 0) with a hole in the middle; the model's paths and holes are y down.
    const mesh = withScope(wasm, (S) => meshOf(drilled(S, 600, [300, -5.6], { y: -11.2 })));
    const model = { vertices: mesh.vertices, indices: mesh.indices, profile: { width: 11.2, slot: { floor: 2 } }, preparedPaths: [{ closed: false, points: [[0, 5.6], [600, 5.6]] }], holes: [{ x: 300, y: 5.6, width: 4, length: 4, angle: 0 }] };
    const settings = { bed: [220, 220], joints: { enabled: true, clearance: 0.1 } };
    const start = () => analysed(model, settings);
    const run = await start();
    const draft = await run({ action: 'manualPlace', point: [300, -5.6] });
    // The hole stays on the tongue side (the negative side of the turned cut).
    assert.deepEqual([draft.part, draft.cut.normal], ['1', [-1, -0]]);
    assert.ok(close(draft.cut.offset, -297.5));
    const { made } = await run({ action: 'manualApply', cuts: [draft] });
    assert.ok(made[0].offset > draft.cut.offset && made[0].offset - draft.cut.offset <= 10, String(made[0].offset));
    const cut = await run({ action: 'autoCut', mode: 'fast' });
    assert.ok(cut.ready, JSON.stringify(cut.parts.map((p) => p.fit)));
    const { cutPlan } = await run({ action: 'assembly' });
    assert.deepEqual(cutPlan.cuts[0], { part: '1', ...made[0], children: ['1.1', '1.2'] });

    // Two drafts on one part are cut in one step: the second goes to the piece that holds it.
    const twice = await start();
    const drafts = [await twice({ action: 'manualPlace', point: [200, -5.6] }), await twice({ action: 'manualPlace', point: [400, -5.6] })];
    assert.deepEqual(await twice({ action: 'manualProjection', cuts: drafts }), { lines: 2, fitting: 3, total: 3 });
    // A refused draft among them leaves the parts as they were.
    await assert.rejects(twice({ action: 'manualApply', cuts: [...drafts, { part: '1', cut: { normal: [1, 0], offset: 700 } }] }), { message: 'Деталь не знайдено.' });
    assert.deepEqual((await twice({ action: 'manualProjection', cuts: drafts })).total, 3);
    const both = await twice({ action: 'manualApply', cuts: drafts });
    assert.deepEqual([both.ready, both.cuts.map((c) => c.part)], [true, ['1', '1.2']]);

    const replay = await start();
    const restored = await replay({ action: 'restoreAssembly', plan: { ...cutPlan, signature: 'a'.repeat(64) } });
    assert.deepEqual(restored.parts.map((p) => [p.id, p.volume]), cut.parts.map((p) => [p.id, p.volume]));
    assert.deepEqual(restored.cutPlan.numbers, cutPlan.numbers);
  });

  test('a closed "O" cut by two drafts in one step: the saved plan replays the pending cut too; without its second cut it is incomplete', async () => {
    // The O's mesh is y up; its path (y down) runs round the middle of the channel.
    const mesh = withScope(wasm, (S) => meshOf(ring(S, 100)));
    const model = { vertices: mesh.vertices, indices: mesh.indices, profile: { width: 11.2, slot: { floor: 2 } }, preparedPaths: [{ closed: true, points: [[5.6, -5.6], [94.4, -5.6], [94.4, -94.4], [5.6, -94.4]] }], holes: [] };
    const settings = { bed: [110, 60], joints: { enabled: false, clearance: 0.1 } };
    const start = () => analysed(model, settings);
    const run = await start();
    const drafts = [await run({ action: 'manualPlace', point: [50, 4] }), await run({ action: 'manualPlace', point: [50, 96] })];
    const cut = await run({ action: 'manualApply', cuts: drafts });
    assert.deepEqual([cut.ready, cut.parts.map((p) => p.id)], [true, ['1.1', '1.2']]);
    const { cutPlan } = await run({ action: 'assembly' });
    assert.deepEqual(cutPlan.cuts.map((c) => [c.part, c.children]), [['1', ['1.1', '1.2']], ['1', ['1.1', '1.2']]]);

    const replay = await start();
    const restored = await replay({ action: 'restoreAssembly', plan: { ...cutPlan, signature: 'a'.repeat(64) } });
    assert.deepEqual(restored.parts.map((p) => [p.id, p.volume]), cut.parts.map((p) => [p.id, p.volume]));
    const partial = await start();
    await assert.rejects(partial({ action: 'restoreAssembly', plan: { ...cutPlan, signature: 'a'.repeat(64), cuts: cutPlan.cuts.slice(0, 1) } }), { message: 'Неповний збережений план порізки.' });
  });

  test('an "O" turned 30° with one pending draft: the fast search cuts the far side on the same plane, which separates it', async () => {
    const turn = ([x, y]) => [x * Math.cos(Math.PI / 6) - y * Math.sin(Math.PI / 6), x * Math.sin(Math.PI / 6) + y * Math.cos(Math.PI / 6)];
    const mesh = withScope(wasm, (S) => meshOf(S.own(ring(S, 100).rotate([0, 0, 30]))));
    const path = [[5.6, 5.6], [94.4, 5.6], [94.4, 94.4], [5.6, 94.4]].map(turn).map(([x, y]) => [x, -y]);
    const model = { vertices: mesh.vertices, indices: mesh.indices, profile: { width: 11.2, slot: { floor: 2 } }, preparedPaths: [{ closed: true, points: path }], holes: [] };
    const run = await analysed(model, { bed: [110, 60], joints: { enabled: false, clearance: 0.1 } });
    await run({ action: 'manualApply', cuts: [await run({ action: 'manualPlace', point: turn([50, 4]) })] });
    const cut = await run({ action: 'autoCut', mode: 'fast' });
    assert.deepEqual([cut.ready, cut.cuts.map((c) => [c.part, c.children])], [true, [['1', []], ['1', ['1.1', '1.2']]]]);
    const sum = cut.parts.reduce((total, part) => total + part.volume, 0);
    assert.ok(Math.abs(sum - mesh.volume) <= 0.02, `${sum} vs ${mesh.volume}`);
  });
});
