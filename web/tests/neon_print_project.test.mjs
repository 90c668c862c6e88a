// The project file and the saved cut plan of the 3-D print page.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { checkCutPlan, checkPlanCurrent, contextSignature, PLAN_TEXTS } from '../neon_print/cut_plan.mjs';
import { PROJECT_TEXTS, readProject, writeProject } from '../neon_print/print_project.mjs';

const paths = [{ closed: false, points: [[0, 0], [100, 0]] }];
// A stand-in resampler: the stored curve source is the path itself.
const readers = { resample: (source) => JSON.parse(source.svg) };
const state = { params: { pathTolerance: 0.1 }, paths, curveSource: { kind: 'svg', svg: JSON.stringify(paths), scale: 1, trajectoryOnly: false }, printBed: [250, 200], cutSearch: 'fast', printJoints: { enabled: false, clearance: 0.2 } };

describe('project file', () => {
  test('saved at the fast quality and reopened restores it with the bed, search and joints', () => {
    const text = writeProject(state);
    assert.match(text, /^\{\n  "schema": "brennholt-neon-print-lab-1",\n  "units": "mm",\n  "params"/);
    const back = readProject(text, readers);
    assert.equal(back.quality, 0.1);
    assert.deepEqual([back.printBed, back.cutSearch, back.printJoints], [[250, 200], 'fast', { enabled: false, clearance: 0.2 }]);
    assert.deepEqual(readProject(writeProject({ ...state, params: {}, printJoints: undefined }), readers).printJoints, { enabled: true, clearance: 0.1 });
  });

  test('refusals: curves that do not match, another schema, above 10 MB, a bad cut plan', () => {
    const moved = writeProject({ ...state, paths: [{ closed: false, points: [[0, 0], [100, 0.001]] }] });
    for (const [text, message] of [
      [moved, PROJECT_TEXTS.curvesMismatch],
      [JSON.stringify({ schema: 'other', units: 'mm', paths: [] }), PROJECT_TEXTS.unsupported],
      [' '.repeat(10_000_001), PROJECT_TEXTS.tooLarge],
      [writeProject({ ...state, cutPlan: { schema: 'brennholt-neon-cut-plan-1', signature: 'x', cuts: [] } }), PLAN_TEXTS.bad],
    ])
      assert.throws(() => readProject(text, readers), { message });
  });

  test('a cut plan: record checks and the context signature that makes a changed model stale', async () => {
    const signature = await contextSignature({ paths, params: { b: 1, a: 2 } }, [220, 220], { enabled: true, clearance: 0.1 });
    assert.match(signature, /^[0-9a-f]{64}$/);
    assert.equal(signature, await contextSignature({ params: { a: 2, b: 1 }, paths }, [220, 220], { clearance: 0.1, enabled: true }));
    const plan = checkCutPlan({ schema: 'brennholt-neon-cut-plan-1', signature, cuts: [{ part: '1', normal: [1, 0], offset: 150, children: ['1.1', '1.2'] }], numbers: [['1:1', 1]] });
    await checkPlanCurrent(plan, { paths, params: { a: 2, b: 1 } }, [220, 220], { enabled: true, clearance: 0.1 });
    await assert.rejects(checkPlanCurrent(plan, { paths, params: { a: 3, b: 1 } }, [220, 220], { enabled: true, clearance: 0.1 }), { message: PLAN_TEXTS.stale });
    for (const bad of [
      { numbers: [['1:1', 1], ['1:1', 2]] },
      { numbers: [['cut-1:0', 1]] },
      { cuts: [{ part: '1', normal: [1, 0], offset: 150, children: ['1.1'], engine: 'path-v1', sequence: 1 }] },
    ])
      assert.throws(() => checkCutPlan({ ...plan, ...bad }), { message: PLAN_TEXTS.bad });
    checkCutPlan({ ...plan, schema: 'brennholt-neon-cut-plan-2', cuts: [{ part: '1', normal: [1, 0], offset: 150, children: ['1.1', '1.2'], engine: 'path-v1', sequence: 1 }], numbers: [['cut-1:0', 1]] });
  });
});
