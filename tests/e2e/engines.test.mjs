// The engines through the real program: batch commands, one irregular-nesting run of a
// benchmark instance and rectangle jobs, each called from the page as the workbench does.

import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';

const benchmarkInstance = '/work/shared/bench-data/strip/fu.json';

let desktop;
let browser;
let page;
let runTemp;

before(async () => {
  // The program's temporary folder, to see the run folders come and go.
  runTemp = mkdtempSync(path.join(tmpdir(), 'brennholt-e2e-runs-'));
  desktop = await startDesktop({ env: { TMPDIR: runTemp } });
  browser = await launchBrowser();
  page = await openWorkbench(browser, desktop);
});
after(async () => {
  await browser?.close();
  await desktop?.stop();
  rmSync(runTemp, { recursive: true, force: true });
});

// Calls a command from the page; a rejection comes back as { error }.
async function invoke(name, args) {
  return page.evaluate(
    ([command, values]) =>
      window.__BRENNHOLT__.core.invoke(command, values).then(
        (value) => ({ value }),
        (error) => ({ error: String(error) }),
      ),
    [name, args],
  );
}

test('batches are begun, stopped and ended from the page', async () => {
  assert.deepEqual(await invoke('begin_native_tivver_batch', { batchId: 'e2e-batch' }), { value: null });
  assert.deepEqual(await invoke('begin_native_tivver_batch', { batchId: 'e2e-batch' }), { value: null });
  assert.deepEqual(await invoke('request_native_tivver_stop', { batchId: 'e2e-batch', force: false }), { value: 0 });
  const stopped = await invoke('run_native_tivver', {
    request: { batchId: 'e2e-batch', input: {}, timeLimit: 1, workers: 1, seed: '1' },
  });
  assert.deepEqual(stopped, { error: 'Tivver stopped before launch' });
  assert.deepEqual(await invoke('end_native_tivver_batch', { batchId: 'e2e-batch' }), { value: null });
  assert.deepEqual(await invoke('begin_native_tivver_batch', { batchId: 'e2e-batch' }), {
    error: 'Tivver batch ended',
  });
  assert.deepEqual(await invoke('begin_native_tivver_batch', { batchId: 'bad_id' }), {
    error: 'Invalid Tivver batch id',
  });
  assert.deepEqual(await invoke('stop_native_tivver', {}), { value: 0 });
  assert.deepEqual(await invoke('hard_reset_native', {}), { value: 0 });
});

test('an irregular-nesting run of a benchmark instance answers its certified drawing', async (t) => {
  if (!existsSync(benchmarkInstance)) {
    t.skip(`the benchmark instance ${benchmarkInstance} is not on this machine`);
    return;
  }
  const input = JSON.parse(readFileSync(benchmarkInstance, 'utf8'));
  await invoke('begin_native_tivver_batch', { batchId: 'e2e-run' });
  const outcome = await invoke('run_native_tivver', {
    request: { batchId: 'e2e-run', input, timeLimit: 3, workers: 2, seed: '1', live: true },
  });
  assert.deepEqual(await invoke('end_native_tivver_batch', { batchId: 'e2e-run' }), { value: null });
  // Answered or not, the run folder is gone.
  assert.deepEqual(readdirSync(runTemp), []);
  assert.equal(outcome.error, undefined);
  const result = outcome.value;
  assert.equal(result.ok, true);
  assert.equal(result.exitCode, 0);
  assert.equal(result.engineVariant, 'legacy-portable');
  assert.match(result.runId, /^run_\d+_\d+$/);
  assert.match(result.svg, /<svg[\s>]/);
  assert.match(result.svg, /h: [\d.]+ \| w: [\d.]+ \| d: [\d.]+%/);
});

// Three parts of 20 × 10 mm (one stands upright) on a 100 × 50 mm sheet with a 1 mm gap.
function rectangleJob(overrides = {}) {
  const box = (x, y, w, h) => [
    { x, y },
    { x: x + w, y },
    { x: x + w, y: y + h },
    { x, y: y + h },
  ];
  const part = (index, outer) => ({
    index,
    sourceId: 'e2e',
    copyIndex: String(index),
    groupId: '',
    sourceIndices: [index],
    outer,
    matrix: [1, 0, 0, 1, 0, 0],
    contours: [{ points: outer, matrix: [1, 0, 0, 1, 0, 0], hole: false }],
  });
  return {
    parts: [part(0, box(0, 0, 20, 10)), part(1, box(30, 0, 20, 10)), part(2, box(60, 0, 10, 20))],
    upm: 1,
    sheetW: 100,
    sheetH: 50,
    margin: 0,
    gap: 1,
    allowedAngles: [0, 90],
    continuous: false,
    ...overrides,
  };
}

test('a rectangle job is prepared and solved by the real engine with a checked answer', async () => {
  const prepared = await invoke('native_rectangle', { jobId: 'e2e-prepare', request: { action: 'prepare', job: rectangleJob() } });
  assert.equal(prepared.error, undefined);
  assert.equal(prepared.value.request.GW, 10000);
  assert.equal(prepared.value.request.gapPx, 100);
  assert.equal(prepared.value.registry.length, 3);

  const solved = await invoke('native_rectangle', {
    jobId: 'e2e-solve',
    request: { action: 'solve', job: rectangleJob(), seconds: 2, objective: 'bin-packing' },
  });
  assert.equal(solved.error, undefined);
  const answer = solved.value;
  assert.deepEqual(answer.unplaced, []);
  assert.equal(answer.sheets.length, 1);
  assert.equal(answer.solver.engine, 'PackingEngine Native C++');
  assert.ok(answer.solver.wallSeconds > 0);
  assert.match(answer.solver.certificate, /^TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID\n/);
  // An independent look at the placements: inside the sheet, 1 mm apart, each part once.
  const placed = answer.sheets[0].plan.placed;
  assert.deepEqual(answer.sheets[0].itemIndexMap.toSorted(), [0, 1, 2]);
  for (const p of placed) {
    assert.ok(p.x >= 0 && p.y >= 0 && p.x + p.w <= 10000 && p.y + p.h <= 5000, JSON.stringify(p));
    assert.deepEqual([p.w, p.h].toSorted((a, b) => a - b), [1000, 2000]);
  }
  for (const a of placed)
    for (const b of placed)
      if (a !== b) {
        const apart = b.x >= a.x + a.w + 100 || a.x >= b.x + b.w + 100 || b.y >= a.y + a.h + 100 || a.y >= b.y + b.h + 100;
        assert.ok(apart, `${JSON.stringify(a)} and ${JSON.stringify(b)} break the gap`);
      }
});

test('rectangle refusals reach the page unchanged', async () => {
  const cases = [
    [{ action: 'prepare', job: rectangleJob({ sheetW: 120, margin: 60 }) }, 'Invalid working sheet'],
    [
      {
        action: 'prepare',
        job: rectangleJob({
          parts: [{ ...rectangleJob().parts[0], outer: [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 0, y: 10 }] }],
        }),
      },
      'Outer contour is not rectangular',
    ],
    [{ action: 'solve', job: rectangleJob(), seconds: 0.5, objective: 'bin-packing' }, 'Invalid native rectangle time limit'],
    [{ action: 'solve', job: rectangleJob(), seconds: 2, objective: 'compact' }, 'Invalid rectangle objective'],
  ];
  for (const [request, expected] of cases) {
    assert.deepEqual(await invoke('native_rectangle', { jobId: 'e2e-refusal', request }), { error: expected });
  }
});
