import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';
import { frameCommands } from './frame_commands.mjs';
import {
  checkPlacementFeatures, checkRailCandidates, checkRailHeights, checkRailSelection,
} from './frame_answer_checks.mjs';
import { letters } from './fixtures/lettering/lettered_letters.mjs';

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

const invoke = (name, args) => frameCommands(page).invoke(name, args);

// A plan of a centreline: its polyline with running arc lengths.
function planOf(line) {
  const ls = [0];
  for (let i = 1; i < line.points.length; i += 1)
    ls.push(ls[i - 1] + Math.hypot(line.points[i].x - line.points[i - 1].x, line.points[i].y - line.points[i - 1].y));
  const length = ls[ls.length - 1];
  return [line.points, ls, length, Boolean(line.looped), 0, length];
}

test('placement features of lettered centrelines pass the page\'s checks', async () => {
  const all = letters();
  const request = { items: all.map((l) => [l.lines.map(planOf), l.lines, true]) };
  const answer = await invoke('native_frame_rails', { jobId: 'placement-features-1', request: { mode: 'features', request } });
  assert.equal(checkPlacementFeatures(answer, request), null, JSON.stringify(answer).slice(0, 500));
  const byName = Object.fromEntries(all.map((l, i) => [l.name, answer[i]]));
  assert.equal(byName.H.nodes.length, 2, 'the bar meets both stems');
  assert.deepEqual(byName.L.corners.map((c) => c.length), [1], 'the L bends once');
  assert.equal(byName.T.nodes.length, 1);
  assert.deepEqual(byName.O.corners, [[]], 'an ellipse has no corner');
  // Junctions only.
  const graphs = { items: all.map((l) => [l.lines.map(planOf), [], false]) };
  const junctions = await invoke('native_frame_rails', { jobId: 'placement-features-2', request: ['features', graphs] });
  assert.equal(checkPlacementFeatures(junctions, graphs), null);
  assert.deepEqual(junctions.map((item) => item.nodes.length), [2, 0, 0, 1, 0]);
});

test('rail candidates of lettered letters, then heights and the rail pair over them', async () => {
  const all = letters();
  const left = Math.min(...all.map((l) => l.box.x));
  const right = Math.max(...all.map((l) => l.box.x + l.box.width));
  const top = Math.min(...all.map((l) => l.box.y));
  const bottom = Math.max(...all.map((l) => l.box.y + l.box.height));
  const profile = 40;
  const heightsRequest = { mode: 'heights', lines: all.flatMap((l) => l.lines.map((line) => line.points)), profile,
    boundsY: top, boundsHeight: bottom - top };
  const heights = await invoke('native_frame_rails', { jobId: 'frame-rails-h', request: heightsRequest });
  assert.equal(checkRailHeights(heights, heightsRequest), null);

  const r = Math.max(3, 4 / 2 + 0.1);
  const queries = heights.flatMap((y) => [{ y, lo: left - 20 + r, hi: right + 20 - r }, { y, lo: left - 20 + r, hi: right + 20 - r }]);
  const groups = all.map((l) => ({ reference: { bounds: l.box, polys: l.polys }, parts: [{ bounds: l.box, polys: l.polys }], lines: l.lines }));
  const request = { groups, queries, diameter: 4, edge: 2, step: 100, profile, frameEdge: 3, minimum: 10 };
  const answer = await invoke('native_frame_rails', { jobId: 'frame-rails-c', request: { mode: 'candidates', request } });
  assert.equal(checkRailCandidates(answer, request), null, JSON.stringify(answer).slice(0, 300));
  // On H's bar the row is filled along it; across its stems the crossings are terminals.
  const barRow = answer.rows[2 * heights.indexOf(88.3)]?.[0];
  assert.ok(barRow && barRow.points.some((p) => p.anchor === true) && barRow.extra.length > 0, JSON.stringify(barRow));
  const across = heights.findIndex((y) => y > 55 && y < 75);
  const stemRow = answer.rows[2 * across][0];
  assert.deepEqual(stemRow.points.map((p) => [p.x, p.terminal]), [[592.136, true], [658.612, true]]);

  const railsRequest = {
    mode: 'rails', groups: all.map((l) => ({ required: 2, copies: 1 })),
    candidates: heights.map((y, i) => ({ y, top: answer.rows[2 * i], bottom: answer.rows[2 * i + 1] })),
    spacing: { minimum: 10, recommended: 50 }, profile, boundsY: top, boundsHeight: bottom - top, auto: true,
  };
  const selection = await invoke('native_frame_rails', { jobId: 'frame-rails-r', request: railsRequest });
  assert.equal(checkRailSelection(selection, railsRequest), null, JSON.stringify(selection).slice(0, 300));
  assert.ok(selection.chosen.every((points) => points.length >= 2), JSON.stringify(selection.score));

  // The request checks come before any work.
  const limits = await invoke('native_frame_rails', { jobId: 'frame-rails-c2', request: { mode: 'candidates',
    request: { ...request, queries: [], diameter: 0.49 } } });
  assert.equal(limits.error, 'Invalid frame candidate request');
});
