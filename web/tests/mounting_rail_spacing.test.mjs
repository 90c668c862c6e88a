// The editor's page wrapper of the rail spacing distribution: the distribution it builds, its
// job, its refusals of answers that cannot be a distribution, and a stop. The answers against the
// native command are checked in the browser test of the running program.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { scriptWindow } from './page_harness.mjs';

const SCRIPTS = ['mounting/editor/native_calls.js', 'mounting/editor/frame_checks.js', 'mounting/editor/rail_spacing.js'];
const square = (x, y, s) => [{ x, y }, { x: x + s, y }, { x: x + s, y: y + s }, { x, y: y + s }];
const part = { polys: [square(0, 0, 100)] };
const settings = { diameterMm: 4, edgeMm: 3, stepMm: 150 };
const frame = { profileMm: 20, edgeMm: 5, minSupportMm: 10 };
const rails = [{ y: 20, runs: [[{ x: 10, y: 20 }, { x: 90, y: 20 }]], poly: square(0, 10, 20) }, { y: 80, poly: square(0, 70, 20) }];
const selected = [{ x: 10, y: 20, anchor: true }, { x: 50, y: 20 }, { x: 90, y: 20 }];

// The editor's scripts with a page object whose command answers `answer(command, args)`.
function editor(answer) {
  const calls = [];
  const window = scriptWindow(SCRIPTS, {
    before: (w) => {
      if (answer) w.__BRENNHOLT__ = { core: { invoke: async (command, args) => (calls.push({ command, args }), answer(command, args)) } };
    },
  });
  return { S: window.BrennholtLabRailSpacing, calls, window };
}

const outcome = (promise) => promise.then(() => 'answered', (error) => `${error.name}: ${error.message}`);

test('the distribution of a letter, and the one item the wrapper sends under its own job', async () => {
  const { S, calls } = editor(() => [selected]);
  assert.deepEqual(JSON.parse(JSON.stringify(S.request(rails, part, settings, frame))), {
    rails: [{ y: 20, runs: rails[0].runs, poly: rails[0].poly }, { y: 80, runs: [], poly: rails[1].poly }],
    polys: part.polys,
    diameterMm: 4,
    edgeMm: 3,
    stepMm: 150,
    profileMm: 20,
    frameEdgeMm: 5,
    minSupportMm: 10,
  });
  assert.deepEqual(JSON.parse(JSON.stringify(await S.distribute(selected, rails, part, settings, frame, 2))), selected);
  const [{ command, args }] = calls;
  assert.equal(command, 'native_frame_rails');
  assert.match(args.jobId, /^frame-spacing-\d+-[a-z0-9]+$/);
  assert.equal(JSON.stringify(args.request), JSON.stringify({ mode: 'distribute', items: [{ selected, required: 2, distribution: S.request(rails, part, settings, frame) }] }));
});

test('without the desktop program, and answers that are no distribution of the item', async () => {
  assert.equal(await outcome(editor(null).S.distribute(selected, rails, part, settings, frame, 2)), 'Error: Native rail spacing unavailable');
  const bad = [
    ['no list', () => ({})],
    ['two items', () => [selected, selected]],
    ['more holes than selected', () => [[...selected, { x: 95, y: 20 }]]],
    ['a coordinate out of range', () => [[{ x: 2e9, y: 20 }]]],
    ['a flag that is no boolean', () => [[{ x: 10, y: 20, railDistributed: 1 }]]],
    ['out of order', () => [[{ x: 90, y: 20 }, { x: 10, y: 20 }]]],
  ];
  for (const [what, answer] of bad) assert.equal(await outcome(editor(answer).S.distribute(selected, rails, part, settings, frame, 2)), 'Error: Invalid native rail distribution', what);
});

test('a stop before the call sends nothing; one during it stops that job and cancels', async () => {
  const before = editor(() => [selected]);
  const stopped = new AbortController();
  stopped.abort();
  assert.equal(await outcome(before.S.distribute(selected, rails, part, settings, frame, 2, stopped.signal)), 'AbortError: Cancelled');
  assert.equal(before.calls.length, 0);

  const controller = new AbortController();
  let release;
  const during = editor((command) => (command === 'native_fullnest_stop' ? Promise.reject(new Error('no such job')) : new Promise((resolve) => (release = resolve))));
  const running = outcome(during.S.distribute(selected, rails, part, settings, frame, 2, controller.signal));
  await new Promise((resolve) => setImmediate(resolve));
  controller.abort();
  await new Promise((resolve) => setImmediate(resolve));
  release([selected]);
  assert.equal(await running, 'AbortError: Cancelled');
  const [first, stop] = during.calls;
  assert.deepEqual([stop.command, stop.args.jobId], ['native_fullnest_stop', first.args.jobId]);
});
