import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';
import { frameCommands } from './frame_commands.mjs';
import { blockLetters } from './fixtures/block_letters/block_letters.mjs';

let desktop;
let browser;
let page;

before(async () => {
  desktop = await startDesktop();
  browser = await launchBrowser();
  page = await openWorkbench(browser, desktop);
});
after(async () => {
  await browser?.close();
  await desktop?.stop();
});

const invokeAll = (calls) => frameCommands(page).invokeAll(calls);

const geometry = (request, jobId) => ['native_frame_rails', { jobId, request: { mode: 'geometry', request } }];
const shapeRequest = (fields = {}) => ({
  action: 'shape', bounds: { x: 0, y: 0, width: 300, height: 200 }, rows: [40, 160], width: 40, extension: 20,
  ends: null, braces: [], overhangs: [], sides: { left: true, right: true }, ...fields,
});

test('the frame behind block letters: shape, audit of a support, drilling, acceptance and cut data', async () => {
  const [I] = blockLetters('I', 100);
  const [frame, narrow, short, brace] = await invokeAll([
    geometry(shapeRequest(), 'frame-rails-shape'),
    geometry(shapeRequest({ width: 0.999 }), 'frame-rails-narrow'),
    geometry(shapeRequest({ bounds: [0, 0, 10, 10], extension: 0 }), 'frame-rails-short'),
    geometry(shapeRequest({ braces: [{ topX: '5', bottomX: 5, id: 'b' }] }), 'frame-rails-brace'),
  ]);
  assert.deepEqual(frame.connectionIds, ['side-left', 'side-right']);
  assert.equal(frame.bars.length, 4);
  assert.equal(frame.polys.length, 2, 'the outline and its window');
  assert.deepEqual(frame.railEnds, [{ left: -20, right: 320 }, { left: -20, right: 320 }]);
  assert.deepEqual([narrow.error, short.error, brace.error],
    ['Invalid frame geometry request', 'Труба має бути не коротшою за дві ширини профілю.', 'Invalid frame geometry metadata']);

  // A support behind the letter I bridging the rails, and one with no letter contours sent.
  const support = [[110, 50], [120, 50], [120, 150], [110, 150]];
  const [audit, blind, covered] = await invokeAll([
    geometry({ action: 'audit', shape: frame.polys, pieces: [support], polys: I.polys }, 'frame-rails-audit'),
    geometry({ action: 'audit', shape: frame.polys, pieces: [support], polys: [] }, 'frame-rails-audit-2'),
    geometry([2, [support], I.polys], 'frame-rails-covered'),
  ]);
  assert.deepEqual(audit, { adds: [true], hidden: [1], connected: true });
  assert.deepEqual(blind, { adds: [true], hidden: [0], connected: true });
  assert.deepEqual(covered, [1]);

  // The top rail's axis across the letter, drilled and judged.
  const y = frame.rows[0];
  const axis = { a: { x: 95, y }, b: { x: 135, y }, poly: [[95, y - 20], [135, y - 20], [135, y + 20], [95, y + 20]] };
  const [drilled, accepted, members, tooShort] = await invokeAll([
    ['native_frame_drilling', { jobId: 'frame-drilling-1', request: { items: [[I.polys, [axis], 4, 2, 40, 3]] } }],
    ['native_frame_accept', { jobId: 'frame-accept-1', request: [[axis], I.polys, 40, 4, 2, 3, 0.1, true] }],
    ['native_frame_members', { jobId: 'frame-members-1', request: { items: [[[[0, 0], [100, 0], [120, 20], [0, 20]], 20]] } }],
    ['native_frame_accept', { jobId: 'frame-accept-2', request: [[{ ...axis, b: { x: 95.1, y } }], I.polys, 40, 4, 2, 3, 0.1] }],
  ]);
  const positions = drilled[0][0];
  assert.ok(positions.length > 0);
  // Every hole keeps 4.1 mm inside the letter (x 4.1 .. 25.9 from its left edge).
  assert.ok(positions.every((p) => p.x >= I.box.x + 4.1 - 1e-9 && p.x <= I.box.x + 25.9 + 1e-9 && p.offAxis === false));
  assert.ok(positions.every((p, i) => i === 0 || p.axisPositionMm > positions[i - 1].axisPositionMm));
  assert.equal(accepted[0].drillable, true);
  assert.ok(accepted[0].hiddenFraction > 0.1 && accepted[0].hiddenFraction < 1);
  assert.equal(members[0].lengthMm, 120);
  assert.equal(members[0].endCutDeg, 45);
  assert.equal(tooShort.error, 'Invalid frame acceptance input');
});
