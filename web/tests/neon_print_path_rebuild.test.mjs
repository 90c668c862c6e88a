// Cuts that rebuild a housing's pieces from its trajectories, on housings made by the real
// generation job: the construction notes the job records, pieces that are closed, audited and
// add up to the whole, the end-angle guard, and saved "path-v1" plans replayed to the same pieces.
import './packaged_modules.mjs';

import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';

const { loadKernel } = await import('../neon_print/kernel.mjs');
const { generate, modelRecord } = await import('../neon_print/housing_job.mjs');
const { defaultSection, resetDimensions } = await import('../neon_print/section_editor.mjs');
const { auditMesh } = await import('../neon_print/mesh_audit.mjs');
const { analyseParts, volumeTolerance } = await import('../neon_print/print_parts.mjs');
const { printContext } = await import('../neon_print/print_export.mjs');
const { cutFromPaths } = await import('../neon_print/path_rebuild.mjs');
const { runPrintAction, withAsyncScope } = await import('../neon_print/print_session.mjs');
const { buildFromPaths, buildPlanned, planOnPaths } = await import('../neon_print/path_plan.mjs');
const { autoCutParts } = await import('../neon_print/auto_cut.mjs');
const { balancedCutParts } = await import('../neon_print/balanced_cut.mjs');
const { jointMachining } = await import('../neon_print/joints.mjs');
const { numberJoints } = await import('../neon_print/joint_numbers.mjs');

let wasm;
before(async () => {
  wasm = await loadKernel();
});

const housing = async (paths, params = defaultSection(), holes = []) =>
  modelRecord(await generate(wasm, { paths, params, holes, generationScope: 'all' }, { post: () => {}, ask: async () => true }));
const stroke = [{ closed: false, points: [[0, 0], [400, 0]] }];
const bed = [220, 220];
const noJoints = { enabled: false, clearance: 0.1 };
const rotated = (degrees) => [Math.cos((degrees * Math.PI) / 180), Math.sin((degrees * Math.PI) / 180)];

// Cuts the model's only part once through the point (200, y of the stroke) and answers the
// children and the part.
async function cutOnce(model, normal, joints = noJoints) {
  return withAsyncScope(wasm, (S) => {
    const context = printContext(model, bed, joints);
    const [part] = analyseParts(S, model, context);
    const y = (model.bounds.min[1] + model.bounds.max[1]) / 2;
    const result = cutFromPaths(S, part, { normal, offset: normal[0] * 200 + normal[1] * y }, context);
    return { part, ...result };
  });
}

describe('cuts rebuilt from trajectories', () => {
  test('the job records the construction notes: groups of paths built as one, the sweep settings, the paths and holes as built', async () => {
    const model = await housing([stroke[0], { closed: false, points: [[0, 50], [100, 50]] }], defaultSection(), [{ kind: 'mount', path: 0, x: 300, y: 0, width: 3.5 }]);
    assert.deepEqual(model.branchConstruction, [[0], [1]]);
    assert.deepEqual(Object.keys(model.cutSweepSettings).sort(), ['endStyle', 'endWall', 'params', 'profile']);
    assert.deepEqual(model.cutConstruction.paths.map((p) => p.points), [[[0, 0], [400, 0]], [[0, 50], [100, 50]]]);
    assert.deepEqual(model.cutConstruction.holes.map((h) => [h.x, h.y]), [[300, 0]]);
    assert.deepEqual(model.cutConstruction.shift, [0, 0]);
  });

  const diffuser = () => resetDimensions(wasm, { ...defaultSection(), neonProfile: 'diffuser-gen2', diffuser: { size: 6, clearancePerSide: 0 } });
  const cases = [
    ['a built-in U stroke', () => defaultSection(), []],
    ['a U stroke with a mounting hole on one side', () => defaultSection(), [{ kind: 'mount', path: 0, x: 300, y: 0, width: 3.5 }]],
    ['a swept diffuser stroke', diffuser, []],
  ];
  for (const [name, params, holes] of cases)
    test(`${name} cut in two: both pieces closed and audited, flat in the cut plane, adding up to the whole`, async () => {
      const model = await housing(stroke, params(), holes);
      const { part, children, engine } = await cutOnce(model, [1, 0]);
      assert.equal(engine, 'path-v1');
      assert.deepEqual(children.map((c) => c.id), ['1.1', '1.2']);
      for (const child of children) assert.ok(auditMesh(child.mesh.vertices, child.mesh.indices).volume > 0);
      assert.ok(Math.abs(children[0].bounds.max[0] - 200) < 1e-4 && Math.abs(children[1].bounds.min[0] - 200) < 1e-4);
      const sum = children[0].mesh.volume + children[1].mesh.volume;
      assert.ok(Math.abs(sum - part.mesh.volume) <= volumeTolerance(part.mesh.volume), `${sum} vs ${part.mesh.volume}`);
    });

  test('a cut end turned 25° from the path is made; turned 27° it answers the unsafe end angle', async () => {
    const model = await housing(stroke);
    assert.equal((await cutOnce(model, rotated(25))).children.length, 2);
    await assert.rejects(cutOnce(model, rotated(27)), { message: 'Небезпечний кут торця різу.' });
  });
});

describe('cut sequences planned in projection and rebuilt from the trajectories', () => {
  const long = [{ closed: false, points: [[0, 0], [600, 0]] }];
  const plane = (c) => [c.normal, c.offset];

  for (const [name, holes] of [['a long stroke', []], ['a long stroke with two mounting holes', [100, 450].map((x) => ({ kind: 'mount', path: 0, x, y: 0, width: 3.5 }))]])
    test(`${name} needing two cuts is planned in projection and rebuilt into three audited pieces that fit the bed and keep the volume; the fast and balanced modes both take that plan`, async () => {
      const model = await housing(long, defaultSection(), holes);
      await withAsyncScope(wasm, (S) => {
        const context = printContext(model, bed, noJoints);
        const [part] = analyseParts(S, model, context);
        assert.equal(part.cutObstacles.length > 0, holes.length > 0);
        const recipe = planOnPaths(S, part, context).cuts;
        assert.equal(recipe.length, 2);
        const built = buildFromPaths(S, part, context);
        assert.equal(built.parts.length, 3);
        assert.ok(built.cuts.every((c) => c.engine === 'path-v1'));
        assert.deepEqual(built.cuts.map(plane), recipe.map(plane));
        for (const piece of built.parts) {
          assert.ok(piece.fit.fits, piece.id);
          assert.ok(auditMesh(piece.mesh.vertices, piece.mesh.indices).volume > 0, piece.id);
        }
        const sum = built.parts.reduce((total, piece) => total + piece.mesh.volume, 0);
        assert.ok(Math.abs(sum - part.mesh.volume) <= volumeTolerance(part.mesh.volume), `${sum} vs ${part.mesh.volume}`);

        const fast = autoCutParts(S, [part], context);
        assert.deepEqual(fast.cuts.map(plane), recipe.map(plane));
        const balanced = balancedCutParts(S, [part], context);
        assert.equal(balanced.fallback, false);
        assert.deepEqual(balanced.cuts.map((c) => [...plane(c), c.engine]), recipe.map((c) => [...plane(c), 'path-v1']));
      });
    });
});

describe('joints planned on the floor in projection', () => {
  // A 400 mm stroke on a 210 × 10 bed, its mounting hole at x = 198 keeping the cut off the
  // middle: the first cut leaves a 206.8 mm piece that fits only without its 3.47 mm tongue.
  const joints = { enabled: true, clearance: 0.1 };
  const plane = (c) => [c.normal, c.offset];
  const rootsOf = (parts) => new Map(parts.flatMap((p) => p.connections.map((c) => [`${c.id} ${c.role}`, c.root])));

  test('a piece that fits only without its tongue is cut again in the plan; that plan rebuilds without a fall-back, its joints and numbers those machined', async () => {
    const model = await housing([{ closed: false, points: [[0, 0], [400, 0]] }], defaultSection(), [{ kind: 'mount', path: 0, x: 198, y: 0, width: 3.5 }]);
    await withAsyncScope(wasm, (S) => {
      const context = printContext(model, [210, 10], joints);
      const machineJoints = jointMachining(joints, context.floorTop);
      const [part] = analyseParts(S, model, context);
      const blind = planOnPaths(S, part, context);
      assert.equal(blind.cuts.length, 1);
      assert.throws(() => buildPlanned(S, part, blind.cuts, context, machineJoints), { message: 'Немає придатного поперечного різу поза вузлами.' });

      const plan = planOnPaths(S, part, context, { machineJoints });
      assert.equal(plan.cuts.length, 2);
      assert.deepEqual(plane(plan.cuts[0]), plane(blind.cuts[0]));
      assert.ok(plan.parts.every((p) => p.fit.fits));
      const built = buildFromPaths(S, part, context, { machineJoints });
      assert.deepEqual(built.cuts.map(plane), plan.cuts.map(plane));
      assert.deepEqual(built.parts.map((p) => p.id), plan.parts.map((p) => p.id));
      assert.deepEqual([...numberJoints(built.parts)], [...plan.numbers]);
      assert.equal(plan.numbers.size, 2);
      const machined = rootsOf(built.parts);
      for (const [key, root] of rootsOf(plan.parts)) assert.ok(Math.hypot(root[0] - machined.get(key)[0], root[1] - machined.get(key)[1]) < 0.01, key);

      const fast = autoCutParts(S, [part], context, { machineJoints });
      assert.deepEqual(fast.cuts.map((c) => [...plane(c), c.engine]), plan.cuts.map((c) => [...plane(c), 'path-v1']));
    });
  });
});

describe('saved path-v1 plans', () => {
  const settings = { bed, joints: { enabled: true, clearance: 0.1 } };
  const host = { solve: async () => null, post: () => {} };
  const analysed = async (model, given = settings) => {
    const session = {};
    await runPrintAction(wasm, session, { ...given, action: 'analyse', model }, host);
    return Object.assign((request) => runPrintAction(wasm, session, { ...given, ...request }, host), { session });
  };
  const signed = (plan) => ({ ...plan, signature: 'a'.repeat(64) });

  test('an automatic cut of a bent stroke is saved as path-v1 and replays to the same pieces; a replay that cannot rebuild names its reason', async () => {
    const model = await housing([{ closed: false, points: [[0, 0], [150, 0], [300, 30]] }]);
    const run = await analysed(model);
    const cut = await run({ action: 'autoCut', mode: 'fast' });
    assert.ok(cut.ready);
    const { cutPlan } = await run({ action: 'assembly' });
    assert.equal(cutPlan.schema, 'brennholt-neon-cut-plan-2');
    assert.deepEqual(cutPlan.cuts.map((c) => [c.engine, c.sequence]), [['path-v1', 1]]);

    const restored = await (await analysed(model))({ action: 'restoreAssembly', plan: signed(cutPlan) });
    assert.deepEqual(restored.parts.map((p) => p.id), cut.parts.map((p) => p.id));
    restored.parts.forEach((p, i) => assert.ok(Math.abs(p.volume - cut.parts[i].volume) <= volumeTolerance(p.volume)));
    assert.deepEqual(restored.cutPlan.numbers, cutPlan.numbers);

    const [saved] = cutPlan.cuts;
    const t = [-saved.normal[1], saved.normal[0]];
    const turned = { ...saved, normal: [saved.normal[0] * Math.cos(0.6) + t[0] * Math.sin(0.6), saved.normal[1] * Math.cos(0.6) + t[1] * Math.sin(0.6)], range: undefined };
    const failures = [
      [model, { ...cutPlan, cuts: [turned] }, 'Небезпечний кут торця різу.'],
      [{ ...model, cutConstruction: undefined }, cutPlan, 'Деталь не описана траєкторіями корпусу.'],
    ];
    for (const [given, plan, reason] of failures)
      await assert.rejects((await analysed(given))({ action: 'restoreAssembly', plan: signed(plan) }), { message: `Не вдалося відтворити збережений різ: ${reason}` });
  });
  test('the balanced plan of a long stroke with joints is saved as path-v1 cuts and replays to the same pieces and numbers', async () => {
    const model = await housing([{ closed: false, points: [[0, 0], [600, 0]] }]);
    const run = await analysed(model);
    const cut = await run({ action: 'autoCut', mode: 'balanced' });
    assert.ok(cut.ready);
    assert.equal(cut.parts.length, 3);
    const { cutPlan } = await run({ action: 'assembly' });
    assert.deepEqual(cutPlan.cuts.map((c) => [c.engine, c.sequence]), [['path-v1', 1], ['path-v1', 2]]);
    const restored = await (await analysed(model))({ action: 'restoreAssembly', plan: signed(cutPlan) });
    assert.deepEqual(restored.parts.map((p) => p.id), cut.parts.map((p) => p.id));
    restored.parts.forEach((p, i) => assert.ok(Math.abs(p.volume - cut.parts[i].volume) <= volumeTolerance(p.volume)));
    assert.deepEqual(restored.cutPlan.numbers, cutPlan.numbers);
  });
  const ring = { closed: true, points: [...Array(48).keys()].map((k) => [130 * Math.cos((2 * Math.PI * k) / 48), 130 * Math.sin((2 * Math.PI * k) / 48)]) };
  test('a closed "O" stays whole after one path cut and separates after the second; its pieces, joints already machined, are cut from their trajectories again, and the whole sequence replays', async () => {
    const model = await housing([ring]);
    const run = await analysed(model);
    const cut = await run({ action: 'autoCut', mode: 'fast' });
    assert.ok(cut.ready);
    const { cutPlan } = await run({ action: 'assembly' });
    assert.ok(cutPlan.cuts.length >= 3 && cutPlan.cuts.every((c, i) => c.engine === 'path-v1' && c.sequence === i + 1), JSON.stringify(cutPlan.cuts));
    // The first cut was left pending: the second cut of the same part separated the ring.
    assert.deepEqual([cutPlan.cuts[0].part, cutPlan.cuts[1].part], ['1', '1']);
    assert.deepEqual(cutPlan.cuts[0].children, cutPlan.cuts[1].children);
    const restored = await (await analysed(model))({ action: 'restoreAssembly', plan: signed(cutPlan) });
    assert.deepEqual(restored.parts.map((p) => p.id), cut.parts.map((p) => p.id));
    restored.parts.forEach((p, i) => assert.ok(Math.abs(p.volume - cut.parts[i].volume) <= volumeTolerance(p.volume)));
    assert.deepEqual(restored.cutPlan.numbers, cutPlan.numbers);
  });

  test('a closed "O" left pending by a manual cut is separated by either automatic search on its slanted planes: pieces closed, audited and adding up to the whole; the plan replays', async () => {
    const model = await housing([ring]);
    const flat = { bed, joints: noJoints };
    for (const mode of ['fast', 'balanced']) {
      const run = await analysed(model, flat);
      const [whole] = run.session.parts;
      const { max } = whole.bounds;
      const draft = await run({ action: 'manualPlace', point: [(whole.bounds.min[0] + max[0]) / 2, max[1] - 2] });
      const pending = await run({ action: 'manualApply', cuts: [draft] });
      assert.deepEqual(pending.parts.map((p) => [p.id, p.pendingCuts.length]), [['1', 1]]);
      const cut = await run({ action: 'autoCut', mode });
      assert.ok(cut.ready, mode);
      assert.deepEqual([cut.cuts[0].part, cut.cuts[0].children], ['1', []]);
      for (const piece of run.session.parts) assert.ok(auditMesh(piece.mesh.vertices, piece.mesh.indices).volume > 0);
      const sum = run.session.parts.reduce((total, piece) => total + piece.mesh.volume, 0);
      assert.ok(Math.abs(sum - whole.mesh.volume) <= volumeTolerance(whole.mesh.volume), `${mode}: ${sum} vs ${whole.mesh.volume}`);
      const { cutPlan } = await run({ action: 'assembly' });
      const restored = await (await analysed(model, flat))({ action: 'restoreAssembly', plan: signed(cutPlan) });
      assert.deepEqual(restored.parts.map((p) => p.id), cut.parts.map((p) => p.id));
      restored.parts.forEach((p, i) => assert.ok(Math.abs(p.volume - cut.parts[i].volume) <= volumeTolerance(p.volume)));
    }
  });
});
