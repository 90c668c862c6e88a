import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';
import { frameCommands } from './frame_commands.mjs';
import { checkAddedBrace, checkBraceOwners, checkBracePlan } from './frame_answer_checks.mjs';
import { glyphRings, ringsBox } from './fixtures/lettering/glyph_outlines.mjs';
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

const { invoke, invokeAll } = {
  invoke: (name, args) => frameCommands(page).invoke(name, args),
  invokeAll: (calls) => frameCommands(page).invokeAll(calls),
};

let jobs = 0;
const job = (name) => `frame-${name}-${Date.now()}-${(jobs += 1)}`;

const PROFILE = 20;
const HOLES = { diameter: 3, edge: 1, frameEdge: 2, step: 50, minimum: 10 };

function boundsOf(boxes) {
  const x = Math.min(...boxes.map((b) => b.x));
  const y = Math.min(...boxes.map((b) => b.y));
  return {
    x, y,
    width: Math.max(...boxes.map((b) => b.x + b.width)) - x,
    height: Math.max(...boxes.map((b) => b.y + b.height)) - y,
  };
}

// The frame's shape through the rail command's geometry mode.
async function frameShape(bounds, rows, braces = []) {
  return invoke('native_frame_rails', { jobId: job('rails'), request: { mode: 'geometry', request: {
    action: 'shape', bounds, rows, width: PROFILE, extension: 20, ends: null, braces, overhangs: [],
    sides: { left: true, right: true },
  } } });
}

// A letter as the brace command's part: its centreline points, and the mid x of its
// near-vertical straight pieces.
function bracePart(letter, owner) {
  const verticalXs = [];
  for (const line of letter.lines ?? []) {
    for (const segment of line.segments ?? []) {
      const [a, b] = [segment.p[0], segment.p[segment.p.length - 1]];
      if (segment.kind === 'L' && Math.abs(a.x - b.x) < 0.4) verticalXs.push((a.x + b.x) / 2);
    }
  }
  return { owner, box: letter.box, polys: letter.polys, lines: (letter.lines ?? []).map((l) => l.points), verticalXs };
}

function braceShape(shape) {
  return { rows: shape.rows, width: shape.width, railEnds: shape.railEnds, bounds: shape.bounds,
    connections: shape.connections, connectionIds: shape.connectionIds };
}

const braceFrame = (fields = {}) => ({ profileMm: PROFILE, edgeMm: 2, minSupportMm: 0, braceStepMm: 250,
  braceGapMm: 500, suppressedOwners: [], ...fields });
const braceSettings = { diameterMm: HOLES.diameter, edgeMm: HOLES.edge, stepMm: HOLES.step };

test('member candidates of lettered letters on the side posts and two braces', async () => {
  const all = letters();
  const bounds = boundsOf(all.map((l) => l.box));
  const braces = [
    { topX: 625, bottomX: 625, id: 'b1', structural: true, owner: 0 },
    { topX: 946.349, bottomX: 946.349, id: 'b2' },
  ];
  const shape = await frameShape(bounds, [60, 120], braces);
  assert.deepEqual(shape.connectionIds, ['side-left', 'side-right', 'b1', 'b2']);
  const segments = shape.connections.map(([a, b], k) => ({ a, b, poly: shape.bars[2 + k] }));
  const drilled = await invoke('native_frame_drilling', { jobId: job('drilling'), request: {
    items: all.map((l) => [l.polys, segments, HOLES.diameter, HOLES.edge, PROFILE, HOLES.frameEdge]) } });
  const request = {
    items: all.map((l, i) => ({ polys: l.polys, lines: l.lines, overhangs: [],
      connections: segments.map((s, k) => ({ ...s, pins: drilled[i][k], structural: shape.connectionIds[k] === 'b1' && i === 0 })) })),
    shape: shape.polys, bars: shape.bars, rows: shape.rows, profile: PROFILE, ...HOLES, features: true,
  };
  const answer = await invoke('native_frame_rails', { jobId: job('rails'), request: { mode: 'members', request } });
  assert.equal(answer.length, all.length, JSON.stringify(answer).slice(0, 300));
  for (const entry of answer) {
    assert.deepEqual(Object.keys(entry), ['connections', 'overhangs', 'features']);
    assert.equal(entry.connections.length, 4);
    for (const row of [...entry.connections, entry.overhangs])
      for (const p of [...row.points, ...row.extra]) assert.ok(Number.isFinite(p.x) && Number.isFinite(p.y), JSON.stringify(p));
    assert.ok(entry.features.every((p) => p.terminal === true && p.anchor === true && (p.junction === true || p.corner === true)));
  }
  // The H's bar crosses the structural brace midway between the rails: a crossing and its support point.
  const hOnB1 = answer[0].connections[2].points;
  assert.ok(hOnB1.some((p) => Math.abs(p.x - 625) < 1e-9 && Math.abs(p.y - 88.3) < 1e-9 && p.terminal === true), JSON.stringify(hOnB1));
  assert.ok(hOnB1.some((p) => p.memberSupport === true && p.anchor === true), JSON.stringify(hOnB1));
  // The T's stem runs along the second brace: anchored span ends, and its pins as material overlaps.
  const tOnB2 = answer[3].connections[3];
  assert.ok(tOnB2.points.some((p) => p.anchor === true && p.terminal === true), JSON.stringify(tOnB2.points));
  assert.ok(tOnB2.extra.some((p) => p.materialOverlap === true && 'axisPositionMm' in p));
  // Without features the key is left out.
  const plain = await invoke('native_frame_rails', { jobId: job('rails'), request: { mode: 'members',
    request: { ...request, items: request.items.slice(0, 1), features: false } } });
  assert.deepEqual(Object.keys(plain[0]), ['connections', 'overhangs']);
});

test('the members mode checks its request before any work', async () => {
  const square = [[0, 0], [100, 0], [100, 100], [0, 100]];
  const pin = (at, extra = {}) => ({ x: at, y: 50, axisPositionMm: at, offAxis: false, ...extra });
  const member = (pins = []) => ({ a: [0, 50], b: [100, 50], poly: square, pins, structural: false });
  const base = { items: [{ polys: [square], lines: [], connections: [member([pin(0), pin(10)])], overhangs: [] }],
    shape: [square], bars: [square], rows: [0, 100], profile: 40, ...HOLES };
  const withItem = (fields) => ({ ...base, items: [{ ...base.items[0], ...fields }] });
  const cases = [
    [{ ...base, rows: [100, 100] }, 'Invalid member candidate request'],
    [{ ...base, diameter: 0.4 }, 'Invalid member candidate request'],
    [{ ...base, minimum: 1000.5 }, 'Invalid member candidate request'],
    [{ ...base, shape: [] }, 'Invalid member polygons'],
    [withItem({ connections: [member([pin(0), pin(0)])] }), 'Invalid member candidate pin'],
    [withItem({ connections: [member([pin(0, { terminal: true })])] }), 'Invalid member candidate pin'],
    [withItem({ connections: Array.from({ length: 103 }, () => member()) }), 'Invalid member candidate item'],
  ];
  const answers = await invokeAll(cases.map(([request]) =>
    ['native_frame_rails', { jobId: job('rails'), request: { mode: 'members', request } }]));
  assert.deepEqual(answers.map((a) => a.error), cases.map(([, text]) => text));
  const [valid, unread] = await invokeAll([
    ['native_frame_rails', { jobId: job('rails'), request: { mode: 'members', request: base } }],
    ['native_frame_rails', { jobId: job('rails'), request: { mode: 'members', request: { ...base, width: 40 } } }],
  ]);
  assert.equal(valid.length, 1);
  assert.match(unread.error, /^invalid args `request` for command `native_frame_rails`: .*unknown field `width`/);
  // One input count over the request: a shape of 499,999 points leaves no room for a bar of
  // three. The points are made in the page; handing them over from here takes far longer.
  const counted = await page.evaluate(async (request) => {
    const ring = Array.from({ length: 499999 }, (_, i) => [i % 100, Math.floor(i / 100)]);
    const big = { ...request, shape: [ring], bars: [request.bars[0].slice(0, 3)] };
    return window.__BRENNHOLT__.core.invoke('native_frame_rails', { jobId: 'frame-rails-count', request: { mode: 'members', request: big } })
      .then((v) => v, (e) => String(e));
  }, base);
  assert.equal(counted, 'Invalid member polygons');
});

// The glyphs of a lettering drawing as the brace command's parts (outlines only).
function glyphParts(file) {
  return Array.from({ length: 9 }, (_, i) => {
    const polys = glyphRings(path.join(fixtures, file), `g${i + 1}`);
    return { owner: i + 1, box: ringsBox(polys), polys, lines: [], verticalXs: [] };
  });
}

test('brace plans for the lettering fixtures pass the editor\'s checks', async () => {
  const sets = [
    ...['brennholt_dejavu_bold.svg', 'baeckerei_liberation_bold.svg', 'oelmuehle_dejavu_serif.svg'].map(glyphParts),
    letters().map((l, i) => bracePart(l, i + 1)),
  ];
  let braces = 0;
  let strokes = 0;
  for (const parts of sets) {
    const bounds = boundsOf(parts.map((p) => p.box));
    const rows = [bounds.y + 0.25 * bounds.height, bounds.y + 0.75 * bounds.height];
    const shape = braceShape(await frameShape(bounds, rows));
    const right = shape.railEnds[0].right;
    const variants = [
      { frame: braceFrame() },
      { frame: braceFrame({ braceGapMm: 5, braceStepMm: 150 }) },
      { frame: braceFrame({ braceGapMm: 5, suppressedOwners: [2, 3] }) },
      { frame: braceFrame({ braceGapMm: 5 }), manual: [{ id: 'm1', topX: right + 100, bottomX: bounds.x }, { topX: bounds.x + 50, bottomX: bounds.x + 60 }] },
      { frame: braceFrame({ braceGapMm: 5 }), settings: null },
    ];
    const requests = variants.map((v) => ({ mode: 'plan', shape, parts, settings: braceSettings, manual: null, ...v }));
    const answers = await invokeAll(requests.map((request) => ['native_frame_braces', { jobId: job('braces'), request }]));
    answers.forEach((answer, k) => {
      assert.equal(checkBracePlan(answer, requests[k]), null, `${k}: ${JSON.stringify(answer).slice(0, 400)}`);
      braces += answer.length;
      strokes += answer.filter((b) => b.strokeSupport === true).length;
    });
    // The manual list comes back clamped onto the rails, with an id for the brace without one.
    const manual = answers[3];
    assert.equal(manual[0].topX, right - PROFILE / 2);
    assert.deepEqual(manual.slice(0, 2).map((b) => b.id), ['m1', 'extra-1']);
  }
  assert.ok(braces > 20, `${braces} braces`);
  assert.ok(strokes > 0, 'strokes of the hand-written centrelines get supports');
});

test('adding a brace and asking whom a member holds', async () => {
  const all = letters();
  const parts = all.map((l, i) => bracePart(l, i + 1));
  const bounds = boundsOf(all.map((l) => l.box));
  const shape = braceShape(await frameShape(bounds, [60, 120], [{ topX: 946.349, bottomX: 946.349, id: 'b2' }]));
  shape.braces = [{ topX: 946.349, bottomX: 946.349, id: 'b2' }];
  const request = (fields) => ({ mode: 'owners', shape, parts, settings: braceSettings, frame: braceFrame(), ...fields });
  const calls = [
    request({ id: 'b2' }), request({ id: 'side-left' }), request({ id: 'nobody' }), request({ id: 'b2', settings: null }),
    request({ mode: 'add', id: 'b2', settings: null }),
    request({ mode: 'plan', shape: { ...shape, rows: [90, 90] } }),
    request({ mode: 'plan', shape: { ...shape, connectionIds: shape.connectionIds.slice(1) } }),
    request({ mode: 'plan', shape: { ...shape, bounds: { ...bounds, width: 101.5 * 250 } } }),
    request({ mode: 'plan', shape: { ...shape, bounds: { ...bounds, width: 101.5 * 250 } }, manual: [] }),
  ];
  const [held, left, nobody, blind, added, equalRows, missingId, tooWide, manual] =
    await invokeAll(calls.map((r) => ['native_frame_braces', { jobId: job('braces'), request: r }]));
  assert.deepEqual(held, [4], 'the T hangs on the brace along its stem');
  for (const [answer, r] of [[held, calls[0]], [left, calls[1]], [nobody, calls[2]], [blind, calls[3]]])
    assert.equal(checkBraceOwners(answer, r), null);
  assert.deepEqual([nobody, blind], [[], []]);
  assert.equal(checkAddedBrace(added, calls[4]), null);
  assert.ok(added && Math.abs(added.topX - 946.349) >= 2 * PROFILE, JSON.stringify(added));
  assert.deepEqual([equalRows.error, missingId.error, tooWide.error], Array(3).fill('Invalid frame brace input'));
  assert.equal(checkBracePlan(manual, calls[8]), null);
});
