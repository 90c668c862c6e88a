import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';
import { frameCommands } from './frame_commands.mjs';
import { checkFramePieces, checkFrameTraces, checkFrameTrims } from './frame_answer_checks.mjs';
import { glyphRings } from './fixtures/lettering/glyph_outlines.mjs';
import { letters } from './fixtures/lettering/lettered_letters.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const fixtures = path.join(here, 'fixtures/lettering');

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

let jobs = 0;
const call = (command, request) => [`native_frame_${command}`, { jobId: `frame-${command}-${Date.now()}-${(jobs += 1)}`, request }];
const invoke = async (command, request) => (await frameCommands(page).invokeAll([call(command, request)]))[0];
const invokeAll = (calls) => frameCommands(page).invokeAll(calls.map(([command, request]) => call(command, request)));

const PROFILE = 20;
const DRILLING = { diameterMm: 4, edgeMm: 2, frameEdgeMm: 3 };

// The editor's choice among a span's proposals: covered and drillable ones, the cheapest,
// a group left after an acceptable proposal lying fully inside, the second group skipped
// when the vertical one gave a choice.
function chooseProposal(groups) {
  let chosen = null;
  for (let g = 0; g < groups.length; g += 1) {
    for (const proposal of groups[g]) {
      if (proposal.coveredFraction < 0.98 || proposal.drillable !== true) continue;
      if (!chosen || proposal.cost < chosen.cost) chosen = proposal;
      if (proposal.fraction === 1) break;
    }
    if (g === 0 && groups.length === 2 && groups[0][0]?.verticalized && chosen) break;
  }
  return chosen;
}

test('an overhang behind the L: traces beyond both rails, pieces, the support chain and its trim', async () => {
  const L = letters().find((l) => l.name === 'L');
  const rail = { left: 800, right: 920 };
  const prepare = (sign) => ({ lines: L.lines.map((line) => line.points), polys: L.polys, width: PROFILE, sign });
  // Rails at 60 and 100: the faces lie at 50 (above) and 110 (below).
  const tracesRequest = { items: [{ y: 110, rail, prepare: prepare(1) }, { y: 50, rail, prepare: prepare(-1) }] };
  const [traces, simplified] = await invokeAll([['traces', tracesRequest], ['analysis', { parts: [L.polys] }]]);
  assert.equal(checkFrameTraces(traces, tracesRequest), null, JSON.stringify(traces).slice(0, 400));
  const [below, above] = traces;
  assert.equal(below.length, 1);
  assert.ok(Math.abs(below[0].maximum - (132.454 - 110 + 893.719 - 833.137)) < 1e-9, String(below[0].maximum));
  assert.ok(Math.abs(above[0].maximum - (50 - 38.46)) < 1e-9, String(above[0].maximum));

  // The pieces of the component below, its paths put onto the rail's axis at the face.
  const paths = below[0].paths.map((p) => (Math.abs(p[0].y - 110) <= 0.01 ? [{ x: p[0].x, y: 100 }, ...p] : p));
  const piecesRequest = { paths, polys: L.polys, width: PROFILE, step: 100 };
  const pieces = await invoke('pieces', piecesRequest);
  assert.equal(checkFramePieces(pieces, piecesRequest), null, JSON.stringify(pieces));
  assert.ok(pieces[0].length >= 2, JSON.stringify(pieces));

  // The support chain over the pieces' nodes, answered as the editor answers it.
  const nodes = [pieces[0][0].a, ...pieces[0].map((p) => p.b)];
  const base = { nodes, width: PROFILE, polys: simplified[0], exactPolys: L.polys, drilling: DRILLING };
  let reply = await invoke('chain', { ...base, state: null, answer: null });
  const choices = new Map();
  let previous = [-1, -1];
  for (let round = 0; !reply.done; round += 1) {
    assert.ok(round <= (nodes.length * (nodes.length - 1)) / 2, 'round limit');
    assert.ok(!reply.error, reply.error);
    const [i, j] = reply.span;
    assert.deepEqual(reply.state.pending, reply.span);
    assert.ok(j > previous[1] || (j === previous[1] && i > previous[0]), `span ${reply.span} after ${previous}`);
    assert.ok(reply.groups.length === 1 || reply.groups.length === 2);
    previous = reply.span;
    const chosen = chooseProposal(reply.groups);
    if (chosen) choices.set(`${i},${j}`, chosen);
    reply = await invoke('chain', { ...base, state: reply.state, answer: { span: reply.span, cost: chosen ? chosen.cost : null } });
  }
  assert.ok(reply.chain, 'the L\'s overhang is carried by a chain');
  assert.equal(reply.chain[0][0], 0);
  assert.equal(reply.chain.at(-1)[1], nodes.length - 1);
  const members = reply.chain.map(([i, j]) => choices.get(`${i},${j}`));
  assert.ok(members.every(Boolean));

  // Trimmed with the rail: the chosen members and the unfitted polyline.
  const onAxis = (p) => Math.abs(p.y - 100) <= 0.01;
  const trimRequest = {
    chains: [members.map(({ a, b }) => ({ a, b })), pieces[0].map(({ a, b }) => ({ a, b }))],
    width: PROFILE, rootY: 100, sign: 1, roots: [onAxis(nodes[0]), onAxis(nodes.at(-1))],
  };
  const trims = await invoke('trim', trimRequest);
  assert.equal(checkFrameTrims(trims, trimRequest), null, JSON.stringify(trims));
  // The member standing on the rail starts at its lower face.
  assert.ok(Math.abs(trims[1][0].a.y - 110) < 1e-9, JSON.stringify(trims[1][0]));
});

test('contour analysis of the lettering fixtures passes an independent check with shapely', async () => {
  for (const file of ['brennholt_dejavu_bold.svg', 'baeckerei_liberation_bold.svg', 'oelmuehle_dejavu_serif.svg']) {
    const parts = Array.from({ length: 9 }, (_, i) => glyphRings(path.join(fixtures, file), `g${i + 1}`, 24));
    const answer = await invoke('analysis', { parts });
    assert.ok(Array.isArray(answer), JSON.stringify(answer).slice(0, 200));
    const report = JSON.parse(execFileSync('/usr/bin/python3', [path.join(fixtures, 'check_analysis.py')],
      { input: JSON.stringify({ parts, answer }) }).toString());
    const sourcePoints = parts.flat(2).length;
    assert.equal(report.kept + report.dropped, sourcePoints, file);
    assert.ok(report.dropped > sourcePoints / 3, `${file}: ${JSON.stringify(report)}`);
  }
});

test('merge, butt joints, node directions and fitting, and the checks of every command', async () => {
  const p = (x, y) => ({ x, y });
  const measured = (a, b) => {
    const length = Math.hypot(b.x - a.x, b.y - a.y);
    const n = { x: (-(b.y - a.y) / length) * 5, y: ((b.x - a.x) / length) * 5 };
    return { a, b, poly: [p(a.x - n.x, a.y - n.y), p(b.x - n.x, b.y - n.y), p(b.x + n.x, b.y + n.y), p(a.x + n.x, a.y + n.y)], lengthMm: length };
  };
  const square = [p(-20, -20), p(120, -20), p(120, 60), p(-20, 60)];
  const [merged, apart, butt, upright, flat, fit] = await invokeAll([
    ['merge', { pieces: [{ a: p(0, 0), b: p(10, 0) }, { a: p(10.5, 0), b: p(20, 0) }], width: 10 }],
    ['merge', { pieces: [{ a: p(0, 0), b: p(10, 0) }, { a: p(10.7, 0), b: p(20, 0) }], width: 10 }],
    ['butt', { pieces: [measured(p(0, 0), p(100, 0)), measured(p(50, 50), p(50, 0))], width: 10, i: 1, start: false }],
    ['direction', { points: [p(3, 0), p(3, 50)] }],
    ['direction', [[p(3, 0), p(3, 0.1)]]],
    ['fit', { a: p(0, 0), b: p(100, 0), width: 3, vertical: false, x: 0, polys: [square] }],
  ]);
  assert.deepEqual(merged.map(({ i, j, a, b, lengthMm }) => ({ i, j, a, b, lengthMm })),
    [{ i: 0, j: 1, a: p(0, 0), b: p(20, 0), lengthMm: 20 }]);
  assert.deepEqual(apart, []);
  assert.deepEqual(butt.map(({ j, b, lengthMm }) => ({ j, b, lengthMm })), [{ j: 0, b: p(50, 5), lengthMm: 45 }]);
  assert.deepEqual(upright, [{ start: 0, end: 1, vertical: true, x: 3 }]);
  assert.equal(flat[0].vertical, false);
  assert.deepEqual(fit[0].map((proposal) => proposal.a.y), [0, 2, -2]);
  assert.ok(!('drillable' in fit[0][0]) && !('coveredFraction' in fit[0][0]));

  const errors = await invokeAll([
    ['analysis', { parts: [[[]]] }],
    ['analysis', { parts: Array.from({ length: 10001 }, () => []) }],
    ['merge', { pieces: Array.from({ length: 501 }, () => ({ a: p(0, 0), b: p(1, 0) })), width: 10 }],
    ['butt', { pieces: [measured(p(0, 0), p(100, 0))], width: 10, i: 1, start: true }],
    ['direction', { points: Array.from({ length: 501 }, (_, i) => p(0, i)) }],
    ['fit', { a: p(0, 0), b: p(5, 0.05), width: 10, vertical: true, x: 0, polys: [square] }],
    ['traces', { items: Array.from({ length: 20001 }, () => ({ y: 0, rail: { left: 0, right: 1 } })) }],
    ['pieces', { paths: [[p(0, 0), p(1, 0)]], polys: [square], width: 10, step: 0 }],
    ['pieces', { paths: [[p(0, 0)]], polys: [square], width: 10, step: 100 }],
    ['chain', { nodes: [p(0, 0), p(0, 50)], width: 10, polys: [square], drilling: DRILLING, answer: { span: [0, 1], cost: 1 } }],
    ['trim', { chains: [], width: 10, rootY: 0, sign: 0.5 }],
  ]);
  assert.deepEqual(errors.map((e) => e.error), [
    'Frame analysis point limit/empty contour', 'Frame analysis part limit', 'Invalid frame merge input',
    'Invalid frame butt input', 'Frame direction node limit', 'Invalid vertical frame axis', 'Frame trace item limit',
    'Invalid frame piece parameters', 'Invalid frame piece points', 'Unexpected frame chain answer',
    'Invalid frame trim parameters',
  ]);
});
