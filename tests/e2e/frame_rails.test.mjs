import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';
import { frameCommands } from './frame_commands.mjs';
import { checkFrameChoices, checkRailHeights, checkRailSelection } from './frame_answer_checks.mjs';
import { blockLetters, boundsOf, crossings } from './fixtures/block_letters/block_letters.mjs';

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
const invoke = (name, args) => frameCommands(page).invoke(name, args);

test('requests the reader refuses never become jobs', async () => {
  const bad = (request, jobId = 'frame-rails-1') => ['native_frame_rails', { jobId, request }];
  const answers = await invokeAll([
    bad({ mode: 'Heights', lines: [], profile: 1, boundsY: 0, boundsHeight: 3 }),
    bad({ mode: 'features', request: { items: [] }, plans: [] }),
    bad({ mode: 'distribute', items: [{ selected: [], required: 1, distribution: [[[1, [], [[3]]]], [], 4, 2, 100, 40, 3, 1] }] }),
    ['native_frame_drilling', { jobId: 'frame-drilling-1', request: { items: [[[], [{ a: [0, 0], b: [1, 0], poly: [[0, 0], [1, 0], [1, 1]] }], 4, 2, 40, 3]] } }],
    bad({ mode: 'choose', items: [[2, [], [], [[], [], 4, 2, 100, 40, 3]]], spacing: [1, 2] }),
  ]);
  const prefix = 'invalid args `request` for command `native_frame_rails`: ';
  assert.deepEqual(answers.map((a) => a.error), [
    `${prefix}unknown variant \`Heights\`, expected one of \`features\`, \`geometry\`, \`members\`, \`candidates\`, ` +
      '`heights`, `distribute`, `choose`, `rails`',
    `${prefix}unknown field \`plans\`, expected \`request\``,
    `${prefix}invalid length 1, expected struct Point with 2 elements`,
    'invalid args `request` for command `native_frame_drilling`: invalid length 3, expected an array of length 4',
    `${prefix}invalid length 7, expected struct Distribution with 8 elements`,
  ]);

  // A malformed request to every other frame command leaves no job id behind: the ids are
  // free, and as many jobs as the registry holds can still run at once.
  const others = ['members', 'analysis', 'direction', 'traces', 'trim', 'pieces', 'merge', 'butt', 'drilling', 'fit',
    'accept', 'braces', 'chain'];
  const refused = await invokeAll(others.map((name, i) => [`native_frame_${name}`, { jobId: `held-${i}`, request: { z: 1 } }]));
  for (const [i, answer] of refused.entries())
    assert.match(answer.error, new RegExp(`^invalid args \`request\` for command \`native_frame_${others[i]}\`: `));
  const heights = { mode: 'heights', lines: [], profile: 1, boundsY: 0, boundsHeight: 2.1 };
  const sixteen = await invokeAll(Array.from({ length: 16 }, (_, i) => ['native_frame_rails', { jobId: `held-${i}`, request: heights }]));
  assert.deepEqual(sixteen, Array(16).fill([0.5]));
});

test('block letters: heights, choices and the rail pair pass the pages\' checks', async () => {
  const letters = blockLetters('ILHT');
  const bounds = boundsOf(letters);
  const profile = 40;
  const lines = letters.flatMap((l) => l.lines.map((line) => line.points));
  const heightsRequest = { mode: 'heights', lines, profile, boundsY: bounds.y, boundsHeight: bounds.height };
  const heights = await invoke('native_frame_rails', { jobId: 'frame-rails-heights', request: heightsRequest });
  assert.equal(checkRailHeights(heights, heightsRequest), null, JSON.stringify(heights));
  // The grid of 41 over the band 20 .. 180; H's bar adds 100, a grid level already, and the
  // horizontal strokes of T (15) and L (185) lie outside the band.
  assert.equal(heights.length, 41);
  assert.ok(heights.includes(100), JSON.stringify(heights));

  // Rails: every height a candidate; its rows hold where each letter's centrelines cross it.
  const spacing = { minimum: 4.2, recommended: 50 };
  const rowAt = (letter, y) => ({ points: crossings(letter, y), extra: [] });
  const railsRequest = {
    mode: 'rails',
    groups: letters.map(() => ({ required: 2, copies: 1 })),
    candidates: heights.map((y) => ({ y, top: letters.map((l) => rowAt(l, y)), bottom: letters.map((l) => rowAt(l, y)) })),
    spacing, profile, boundsY: bounds.y, boundsHeight: bounds.height, auto: true,
  };
  const selection = await invoke('native_frame_rails', { jobId: 'frame-rails-pair', request: railsRequest });
  assert.equal(checkRailSelection(selection, railsRequest), null, JSON.stringify(selection));
  assert.ok(selection.chosen.every((points) => points.length >= 2));

  // Choices per letter on the chosen rows, seeded with the rail pair's points, and once with a
  // distribution over a rail of the letter's width.
  const items = letters.map((letter, k) => ({
    required: 2,
    rows: selection.rows.map((y) => rowAt(letter, y)),
    seed: selection.chosen[k],
  }));
  const [top] = selection.rows;
  const I = letters[0];
  const run = [];
  for (let x = I.box.x + 5; x <= I.box.x + 25; x += 1) run.push({ x, y: top, axisPositionMm: x });
  items.push({
    required: 1,
    rows: [rowAt(I, top)],
    seed: [],
    distribution: {
      rails: [{ y: top, runs: [run], poly: [[I.box.x - 10, top - 20], [I.box.x + 40, top - 20], [I.box.x + 40, top + 20], [I.box.x - 10, top + 20]] }],
      polys: I.polys, diameterMm: 4, edgeMm: 2, stepMm: 100, profileMm: profile, frameEdgeMm: 3, minSupportMm: 10,
    },
  });
  const choices = await invoke('native_frame_rails', { jobId: 'frame-rails-choose', request: { mode: 'choose', items, spacing } });
  assert.equal(checkFrameChoices(choices, items), null, JSON.stringify(choices));
  assert.deepEqual(choices.slice(0, 4).map((points) => points.length >= 2), [true, true, true, true]);
});

test('a rails request at its limits stops on request', async () => {
  const outcome = await page.evaluate(async () => {
    const invoke = window.__BRENNHOLT__.core.invoke;
    // 100 heights × 50 groups, 20 points on every row: the request's 200,000 rail points.
    const row = (left, y) => ({
      points: Array.from({ length: 20 }, (_, i) => ({ x: left + 6 * i, y, terminal: i % 2 === 0 })),
      extra: [],
    });
    const groups = Array.from({ length: 50 }, () => ({ required: 3, copies: 2 }));
    const candidates = Array.from({ length: 100 }, (_, h) => {
      const y = 20 + h * 9.6;
      return { y, top: groups.map((_, g) => row(1500 * g, y)), bottom: groups.map((_, g) => row(1500 * g + 1, y)) };
    });
    const request = { mode: 'rails', groups, candidates, spacing: [4.2, 50], profile: 40, boundsY: 0, boundsHeight: 1000, auto: true };
    const started = performance.now();
    let settled = false;
    const answer = invoke('native_frame_rails', { jobId: 'frame-rails-limits', request })
      .then((v) => v, (e) => String(e))
      .finally(() => (settled = true));
    // The job is entered once its request is read; a stop sent before that finds no job.
    while (!settled) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      await invoke('native_fullnest_stop', { jobId: 'frame-rails-limits' });
    }
    return { answer: await answer, ms: performance.now() - started };
  });
  assert.equal(outcome.answer, 'stopped', `after ${outcome.ms} ms`);
});
