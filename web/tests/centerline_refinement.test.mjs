import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { describe, test } from 'node:test';

import { PIPELINE_MODULES, circle, loadCenterline, rasterizeParts, rect } from './centerline_harness.mjs';

const context = loadCenterline(PIPELINE_MODULES);
const M = context.BrennholtCenterlineMaterial;
const R = context.BrennholtCenterlineRefinement;
const P = context.BrennholtCenterlines;
const engine = context.createNeonEngine();
const ClipperLib = createRequire(import.meta.url)('clipper-lib');

// The whole analysis in node: the test rasteriser in place of the canvas, the engine in-process.
function analyse(parts, viewBox) {
  return P.analyzeDrawing(
    { parts, viewBox, scale: 1 },
    { render: async (resolution) => rasterizeParts(parts, viewBox, resolution), run: async (payload) => engine.run(payload) },
  );
}

const arc = (cx, cy, r, a0, a1, n = 48) =>
  Array.from({ length: n + 1 }, (_, i) => {
    const a = ((a0 + ((a1 - a0) * i) / n) * Math.PI) / 180;
    return { x: cx + r * Math.cos(a), y: cy + r * Math.sin(a) };
  });

// Every sample of a line keeps at least `least` of material.
function leastClearance(line, polys) {
  let least = Infinity;
  for (const seg of line.segments) for (const p of M.sample(seg, 100)) least = Math.min(least, M.clearance(p, polys));
  return least;
}

describe('refinement against the vector walls', async () => {
  const I = { owner: 'I', polys: [rect(10, 10, 12, 80)] };
  const O = { owner: 'O', polys: [circle(80, 50, 40), circle(80, 50, 26, 96, true)] };
  const analysis = await analyse([I, O], [0, 0, 130, 100]);
  const [letterI, letterO] = analysis.letters;

  test('a sans-serif I is one straight line from cap to cap on its axis', () => {
    assert.equal(letterI.lines.length, 1);
    const [line] = letterI.lines;
    assert.equal(line.segments.length, 1);
    assert.equal(line.segments[0].type, 'L');
    assert.equal(line.vectorWallRuns, 1);
    const [a, b] = line.segments[0].p;
    for (const p of [a, b]) assert.ok(Math.abs(p.x - 6) < 0.05, `${p.x}`);
    // The line runs from half a stroke inside one cap to half a stroke inside the other.
    assert.ok(Math.min(a.y, b.y) < 6.5 && Math.max(a.y, b.y) > 73.5, `${a.y} ${b.y}`);
    assert.ok(leastClearance(line, letterI.lines.length && [rect(0, 0, 12, 80)]) >= 0.08 * 12);
  });

  test('an O has no parallel walls: refineVectorWalls leaves its line unchanged', () => {
    const local = { polys: O.polys.map((ring) => ring.map((p) => ({ x: p.x - 40, y: p.y - 10 }))), box: { x: 0, y: 0, width: 80, height: 80 } };
    const clearance = (p) => M.clearance(p, local.polys);
    assert.equal(R.vectorAxes(local.polys, 80, clearance).length, 0);
    assert.equal(R.refineVectorWalls(letterO.lines, local, clearance), letterO.lines);
    assert.equal(letterO.lines.length, 1);
    assert.ok(letterO.lines[0].loop);
    assert.ok(leastClearance(letterO.lines[0], local.polys) >= 0.4 * 7);
  });

  test('the drawing prefers mixed letters at factor 48 and keeps the analysis meta per letter', () => {
    assert.equal(analysis.preferred, 'mixed');
    assert.equal(analysis.factor, 48);
    assert.equal(letterI.meta.profile, 'geometric');
    assert.equal(letterO.meta.rasterMode, 'original-svg');
    assert.equal(letterO.meta.comparison.length, 3);
    assert.deepEqual(JSON.parse(JSON.stringify(letterO.meta.topology)), { components: 1, cycles: 1, endpoints: 0, junctions: 0 });
  });

  test('an L whose corner has too little material is joined by a flat cap', () => {
    // The outer corner is cut flat: the axes cross where less than a third of a stroke is left.
    const outline = [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 50 }, { x: 50, y: 50 }, { x: 50, y: 60 }, { x: 12, y: 60 }, { x: 0, y: 48 }];
    const part = { polys: [outline], box: { x: 0, y: 0, width: 50, height: 60 } };
    const clearance = (p) => M.clearance(p, part.polys);
    const wavy = { type: 'C', p: [{ x: 5, y: 4 }, { x: 5.3, y: 30 }, { x: 4.8, y: 55 }, { x: 20, y: 55 }] };
    const line = { segments: [wavy, { type: 'L', p: [{ x: 20, y: 55 }, { x: 46, y: 55 }] }], loop: false, startEnd: true, endEnd: true };
    line.points = M.densePoints(line.segments);
    const [refined] = R.refineVectorWalls([line], part, clearance);
    assert.equal(refined.vectorWallRuns, 2);
    assert.ok(refined.segments.every((s) => s.type === 'L'));
    assert.equal(refined.segments.length, 3, 'leg, cap, leg');
    assert.ok(leastClearance(refined, part.polys) >= Math.min(0.08 * 10, (0.08 * 10) / 2));
  });

  test('a B: the bowl-stem join moves along the stem until both bowls meet it tangentially', () => {
    const cusp = (Math.asin((60 - 38.5) / 28.5) * 180) / Math.PI;
    const outer = [{ x: 10, y: 10 }, ...arc(45, 38.5, 28.5, -90, cusp), ...arc(45, 81.5, 28.5, -cusp, 90), { x: 10, y: 110 }];
    const upper = [{ x: 24, y: 24 }, ...arc(45, 38.5, 14.5, -90, 90), { x: 24, y: 53 }].reverse();
    const lower = [{ x: 24, y: 67 }, ...arc(45, 81.5, 14.5, -90, 90), { x: 24, y: 96 }].reverse();
    const part = { polys: [outer, upper, lower], box: { x: 0, y: 0, width: 80, height: 120 } };
    const clearance = (p) => M.clearance(p, part.polys);
    // The raster's join sits in the waist; the bowls leave it at a sharp angle.
    const k = 0.5523 * 21.5;
    const J = { x: 52, y: 60 };
    const L = (a, b) => ({ type: 'L', p: [a, b] });
    const C = (a, b, c, d) => ({ type: 'C', p: [a, b, c, d] });
    const lines = [
      [L({ x: 17, y: 60 }, { x: 17, y: 17 }), L({ x: 17, y: 17 }, { x: 45, y: 17 }), C({ x: 45, y: 17 }, { x: 45 + k, y: 17 }, { x: 66.5, y: 38.5 - k }, { x: 66.5, y: 38.5 }), C({ x: 66.5, y: 38.5 }, { x: 66.5, y: 50 }, { x: 57, y: 51.3 }, J)],
      [C(J, { x: 57, y: 68.7 }, { x: 66.5, y: 70 }, { x: 66.5, y: 81.5 }), C({ x: 66.5, y: 81.5 }, { x: 66.5, y: 81.5 + k }, { x: 45 + k, y: 103 }, { x: 45, y: 103 }), L({ x: 45, y: 103 }, { x: 17, y: 103 }), L({ x: 17, y: 103 }, { x: 17, y: 60 })],
      [L(J, { x: 17, y: 60 })],
    ].map((segments) => ({ segments, points: M.densePoints(segments), loop: false, startEnd: false, endEnd: false }));
    const refined = R.refineCurveJunctions(lines, part, clearance);
    assert.ok(refined.every((l) => l.curveJunctionRefined));
    const join = refined[2].segments[0].p[0];
    assert.ok(join.x < 47 && join.x > 43 && Math.abs(join.y - 60) < 1e-9, JSON.stringify(join));
    const stem = M.tangentAt(refined[2].segments[0], 0);
    const bowlIn = M.tangentAt(refined[0].segments.at(-1), 1);
    const bowlOut = M.tangentAt(refined[1].segments[0], 0);
    assert.ok(Math.abs(bowlIn.x * stem.x + bowlIn.y * stem.y) > 0.999 && Math.abs(bowlOut.x * stem.x + bowlOut.y * stem.y) > 0.999);
    const r = clearance(J);
    for (const line of refined) assert.ok(leastClearance(line, part.polys) >= Math.min(0.4 * r, 6.9));
  });

  test('a rounded stroke end whose tail nears the outline is trimmed where the clearance reaches 98 % of the radius', () => {
    // A 10 mm stroke with a round cap; the line runs on to 1 mm from the cap's tip.
    const outline = [{ x: 0, y: 0 }, { x: 60, y: 0 }, ...arc(60, 5, 5, -90, 90, 32).slice(1, -1), { x: 60, y: 10 }, { x: 0, y: 10 }];
    const part = { polys: [outline], box: { x: 0, y: 0, width: 65, height: 10 } };
    const line = { segments: [{ type: 'L', p: [{ x: 2, y: 5 }, { x: 64, y: 5 }] }], loop: false, startEnd: false, endEnd: true };
    const trimmed = P.trimTerminals(line, part, Infinity);
    assert.equal(trimmed.terminalTrims.length, 1);
    const end = trimmed.segments.at(-1).p[1];
    const radius = trimmed.terminalTrims[0].radius;
    assert.ok(Math.abs(M.clearance(end, part.polys) - 0.98 * radius) < 1e-4, `${M.clearance(end, part.polys)} vs ${radius}`);
    assert.ok(end.x > 59 && end.x < 61, `${end.x}`);
  });

  test('an R leg meeting the bowl stroke at a junction stays one straight line into the junction', () => {
    // The leg's walls start only below the bowl stroke, so its wall run begins well past the
    // junction; the raster's junction sits 0.15 mm off the axes.
    const scale = 1000;
    const offset = new ClipperLib.ClipperOffset(2, 0.02 * scale);
    for (const skeleton of [[[0, 50], [60, 50]], [[22, 50], [54, 100]]]) {
      offset.AddPath(skeleton.map(([x, y]) => ({ X: (x + 6) * scale, Y: (y + 6) * scale })), ClipperLib.JoinType.jtMiter, ClipperLib.EndType.etOpenSquare);
    }
    const tree = new ClipperLib.PolyTree();
    offset.Execute(tree, 6 * scale);
    const polys = tree.Childs().map((node) => node.Contour().map((p) => ({ x: p.X / scale, y: p.Y / scale })));
    const part = { polys, box: M.bounds(polys) };
    const clearance = (p) => M.clearance(p, polys);
    const J = { x: 28.1, y: 56.15 };
    const L = (a, b) => ({ type: 'L', p: [a, b] });
    const lines = [[L(J, { x: 60.2, y: 106.2 })], [L({ x: 6.2, y: 56 }, J)], [L(J, { x: 65.8, y: 56 })]].map((segments, i) => ({
      segments,
      points: M.densePoints(segments),
      loop: false,
      startEnd: i === 1,
      endEnd: i !== 1,
    }));
    const [leg, , bar] = R.refineVectorWalls(lines, part, clearance);
    for (const line of [leg, bar]) {
      assert.equal(line.vectorWallRuns, 1);
      assert.equal(line.segments.length, 1, JSON.stringify(line.segments));
      assert.deepEqual(line.segments[0].p[0], J);
    }
    assert.deepEqual(leg.segments[0].p[1], lines[0].segments[0].p[1]);
  });

  // A stem (x 4 to 16) with a round bowl (centre (30, 70), centre line radius 24, strokes 12 mm)
  // that leaves it at (10, 56.73) and (10, 83.27); lines: the stem in three pieces and the bowl
  // as four circular cubics.
  function stemAndBowl() {
    const scale = 1000;
    const ring = (r, from = 0, to = 2 * Math.PI) =>
      Array.from({ length: 181 }, (_, i) => ({ X: Math.round((30 + r * Math.cos(from + ((to - from) * i) / 180)) * scale), Y: Math.round((70 + r * Math.sin(from + ((to - from) * i) / 180)) * scale) }));
    const box = (x0, y0, x1, y1) => [{ X: x0 * scale, Y: y0 * scale }, { X: x1 * scale, Y: y0 * scale }, { X: x1 * scale, Y: y1 * scale }, { X: x0 * scale, Y: y1 * scale }];
    const clipper = new ClipperLib.Clipper();
    clipper.AddPaths([box(4, 10, 16, 110), ring(30)], ClipperLib.PolyType.ptSubject, true);
    const body = new ClipperLib.Paths();
    clipper.Execute(ClipperLib.ClipType.ctUnion, body, ClipperLib.PolyFillType.pftNonZero, ClipperLib.PolyFillType.pftNonZero);
    const counter = new ClipperLib.Clipper();
    counter.AddPaths(body, ClipperLib.PolyType.ptSubject, true);
    counter.AddPath(ring(18), ClipperLib.PolyType.ptClip, true);
    counter.AddPath(box(4, 10, 16, 110), ClipperLib.PolyType.ptClip, true);
    const tree = new ClipperLib.PolyTree();
    counter.Execute(ClipperLib.ClipType.ctDifference, tree, ClipperLib.PolyFillType.pftNonZero, ClipperLib.PolyFillType.pftNonZero);
    // The counter is the inner disk without the stem: cut it from the body, keep it as a hole.
    const hole = new ClipperLib.Clipper();
    hole.AddPath(ring(18), ClipperLib.PolyType.ptSubject, true);
    hole.AddPath(box(4, 10, 16, 110), ClipperLib.PolyType.ptClip, true);
    const holes = new ClipperLib.Paths();
    hole.Execute(ClipperLib.ClipType.ctDifference, holes);
    const toMm = (path) => path.map((p) => ({ x: p.X / scale, y: p.Y / scale }));
    const polys = [toMm(body[0]), ...holes.map(toMm)];
    const O = { x: 30, y: 70 };
    const at = (a) => ({ x: O.x + 24 * Math.cos(a), y: O.y + 24 * Math.sin(a) });
    const arc = (a, b) => {
      const k = (4 / 3) * Math.tan((b - a) / 4) * 24;
      const [p0, p3] = [at(a), at(b)];
      return { type: 'C', p: [p0, { x: p0.x - k * Math.sin(a), y: p0.y + k * Math.cos(a) }, { x: p3.x + k * Math.sin(b), y: p3.y - k * Math.cos(b) }, p3] };
    };
    const t0 = Math.atan2(-13.266, -20);
    // Round the right-hand side, from one join to the other.
    const bowl = [0, 1, 2, 3].map((k) => arc(t0 - (k * 2 * t0) / 4, t0 - ((k + 1) * 2 * t0) / 4));
    const J1 = bowl[0].p[0];
    const J2 = bowl[3].p[3];
    const L = (a, b) => ({ type: 'L', p: [a, b] });
    const lines = [[L({ x: 10, y: 16 }, J1)], [L(J1, J2)], [L(J2, { x: 10, y: 104 })], bowl].map((segments, i) => ({
      segments,
      points: M.densePoints(segments),
      loop: false,
      startEnd: i === 0,
      endEnd: i === 2,
    }));
    return { part: { polys, box: M.bounds(polys) }, clearance: (p) => M.clearance(p, polys), lines, O, J1, J2 };
  }

  test('a bowl leaving a straight-through stem slides along it towards the bowl centre and leaves on the circle tangent', () => {
    const { part, clearance, lines, O, J1, J2 } = stemAndBowl();
    const refined = R.refineCurveJunctions(lines, part, clearance);
    // The bowl's circle centre lies 13.27 below the upper join: it slides down by a quarter of
    // that (below 0.65 of the 6 mm clearance); the lower join slides up by the same.
    const shift = 13.266 / 4;
    const [upper, middle, lower, bowl] = refined;
    const top = middle.segments[0].p[0];
    const bottom = middle.segments.at(-1).p.at(-1);
    assert.ok(Math.abs(top.x - J1.x) < 1e-9 && Math.abs(top.y - (J1.y + shift)) < 0.05, JSON.stringify(top));
    assert.ok(Math.abs(bottom.x - J2.x) < 1e-9 && Math.abs(bottom.y - (J2.y - shift)) < 0.05, JSON.stringify(bottom));
    // The through stroke stays exact: the short pieces move to the opposite ports.
    assert.deepEqual(upper.segments.map((seg) => seg.p), [[{ x: 10, y: 16 }, J1], [J1, top]]);
    assert.deepEqual(lower.segments.map((seg) => seg.p), [[bottom, J2], [J2, { x: 10, y: 104 }]]);
    assert.deepEqual([bowl.segments[0].p[0], bowl.segments.at(-1).p.at(-1)], [top, bottom]);
    for (const [p, dir] of [
      [top, M.tangentAt(bowl.segments[0], 0)],
      [bottom, M.tangentAt(bowl.segments.at(-1), 1)],
    ]) {
      const radius = { x: p.x - O.x, y: p.y - O.y };
      assert.ok(Math.abs(radius.x * dir.x + radius.y * dir.y) / Math.hypot(radius.x, radius.y) < 0.01, `on the circle tangent: ${JSON.stringify(dir)}`);
    }
    assert.ok(refined.every((l) => l.curveJunctionRefined));
    for (const line of refined) assert.ok(leastClearance(line, part.polys) >= 0.4 * 6 - 1e-9);
  });

  test('a slide that would bring the bowl onto another line is refused', () => {
    const { part, clearance, lines, J1 } = stemAndBowl();
    // A short line that the slid bowl would cross just above its new join, and the old one not.
    const blocker = { segments: [{ type: 'L', p: [{ x: 10.5, y: 58.5 }, { x: 14, y: 58.5 }] }], loop: false, startEnd: true, endEnd: true };
    const refined = R.refineCurveJunctions([...lines, blocker], part, clearance);
    assert.deepEqual(refined[3].segments[0], lines[3].segments[0]);
    assert.deepEqual(refined[0].segments, lines[0].segments);
    assert.deepEqual(refined[1].segments[0].p[0], J1);
  });
});
