import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadCenterline } from './centerline_harness.mjs';
import * as T from '../neon_print/trajectories.mjs';

const reader = loadCenterline(['source.js']).BrennholtCenterlineSource;
const open = (...points) => ({ closed: false, points });
const ring = (...points) => ({ closed: true, points });
const square = (x, y, s) => ring([x, y], [x + s, y], [x + s, y + s], [x, y + s]);
const shifted = (path, dx, dy = 0, k = 1) => ({ ...path, points: path.points.map(([x, y]) => [x * k + dx, y * k + dy]) });

describe('sampling and cleaning', () => {
  test('an open path returning to its first point keeps that segment; a closed path drops the repeat', () => {
    const returning = T.cleanPath(open([0, 0], [10, 0], [10, 10], [0, 0])).path;
    assert.deepEqual(returning.points, [[0, 0], [10, 0], [10, 10], [0, 0]]);
    const closed = T.cleanPath(ring([0, 0], [10, 0], [10, 10], [0, 0])).path;
    assert.deepEqual(closed.points, [[0, 0], [10, 0], [10, 10]]);
    assert.throws(() => T.cleanPath(ring([0, 0], [10, 0], [0, 0])), { message: T.TRAJECTORY_TEXTS.short });
    assert.throws(() => T.cleanPath(open([0, 0], [NaN, 1])), { message: T.TRAJECTORY_TEXTS.coordinates });
    assert.throws(() => T.cleanPath(open([0, 0], [200000, 1])), { message: T.TRAJECTORY_TEXTS.coordinates });
    assert.throws(() => T.cleanPath(open([0, 0], [1, 1]), 2.5), { message: T.TRAJECTORY_TEXTS.tolerance });
  });

  test('near points go within the tolerance, but a point two paths share stays at any tolerance', () => {
    const a = open([0, 0], [10, 0], [10.5, 0.2], [30, 0]);
    const b = open([10.5, 0.2], [10.5, 40]);
    for (const t of [0, 0.08, 1, 2]) {
      const { paths } = T.preparePaths([a, b], t);
      assert.ok(paths[0].points.some(([x, y]) => x === 10.5 && y === 0.2), `tolerance ${t}`);
      assert.deepEqual(paths[1].points[0], [10.5, 0.2]);
    }
    const alone = T.preparePaths([a], 1);
    assert.equal(alone.removed, 1);
    assert.ok(alone.deviation > 0.1 && alone.deviation < 0.25);
    // An open path's last-but-one point within the tolerance of its end goes.
    assert.deepEqual(T.cleanPath(open([0, 0], [10, 0], [19.95, 0], [20, 0])).path.points, [[0, 0], [10, 0], [20, 0]]);
  });

  test('curves re-sampled at each quality from the original document; limits and missing originals refused', () => {
    const document = { edges: [{ closed: false, segments: [{ type: 'C', p: [[0, 0], [0, 40], [40, 40], [40, 0]] }] }] };
    const coarse = T.sampleOriginal({ kind: 'document', document }, 0.1, reader).paths[0].points.length;
    const fine = T.sampleOriginal({ kind: 'document', document }, 0.01, reader).paths[0].points.length;
    assert.ok(fine > coarse, `${fine} > ${coarse}`);
    assert.throws(() => T.sampleOriginal(null, 0.05, reader), { message: T.TRAJECTORY_TEXTS.noOriginal });
    assert.throws(() => T.sampleOriginal({ kind: 'document', document }, 2, reader), { message: T.TRAJECTORY_TEXTS.quality });
    const fake = (paths) => ({ flattenCurves: () => paths });
    const many = Array.from({ length: 501 }, (_, i) => open([i, 0], [i, 1]));
    assert.throws(() => T.sampleOriginal({ kind: 'document', document }, 0.05, fake(many)), { message: 'SVG надто детальний. Збільш допуск кривих.' });
    const dense = [open(...Array.from({ length: 30001 }, (_, i) => [i, 0]))];
    assert.throws(() => T.sampleOriginal({ kind: 'document', document }, 0.05, fake(dense)), { message: 'SVG надто детальний. Збільш допуск кривих.' });
    assert.equal(T.sampleOriginal({ kind: 'document', document }, 0.05, fake(many.slice(0, 500))).paths.length, 500);
    const svg = { kind: 'svg', text: '<svg/>', scale: 0 };
    assert.throws(() => T.sampleOriginal(svg, 0.05, reader), { message: T.TRAJECTORY_TEXTS.scale });
    assert.equal(T.qualityLabel(0.05), 'Стандартна · 0,05 мм');
    assert.equal(T.qualityLabel(0.2), 'Збережена якість');
  });

  test('the chosen preset persists under its key', () => {
    const store = new Map();
    const storage = { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => store.set(k, v) };
    assert.equal(T.loadQuality(storage), 0.05);
    T.saveQuality(0.025, storage);
    assert.equal(store.get('neon-print-curve-quality'), '0.025');
    assert.equal(T.loadQuality(storage), 0.025);
    store.set('neon-print-curve-quality', '"x"');
    assert.equal(T.loadQuality(storage), 0.05);
  });
});

describe('fillets, routing and junctions', () => {
  test('fillets never touch a T junction; a hairpin counts as skipped', () => {
    const bar = open([0, 0], [100, 0]);
    const vee = open([20, 40], [50, 0], [80, 40]);
    const elbow = open([0, 100], [50, 100], [50, 150]);
    const result = T.roundPaths(T.preparePaths([bar, vee, elbow]).paths, { enabled: true, radius: 10 });
    assert.equal(result.paths[1].fillets.length, 0);
    assert.deepEqual(result.paths[1].points, vee.points);
    assert.equal(result.paths[2].fillets.length, 1);
    assert.equal(result.skipped, 0);
    const hairpin = T.roundPaths([open([0, 0], [50, 0], [0, 0.1])], { enabled: true, radius: 5 });
    assert.equal(hairpin.count, 0);
    assert.equal(hairpin.skipped, 1);
    assert.deepEqual(hairpin.skippedCorners.map((c) => c.point), [[50, 0]]);
    assert.throws(() => T.checkRounding({ enabled: true, radius: 3 }, true), { message: 'Радіус скруглення: від 5 до 1000 мм.' });
    assert.deepEqual(T.checkRounding({ enabled: true, radius: 3 }), { enabled: true, radius: 3 });
  });

  test('a loop with a straight tail becomes one stroke, the tail never reversed; a bent tail stays apart', () => {
    const loop = ring([0, 0], [0, -20], [20, -20], [20, 0]);
    const tailIn = open([0, 30], [0, 0]); // runs up into the loop's side towards (0, -20)
    const routed = T.continuousStrokes([loop, tailIn]);
    assert.equal(routed.paths.length, 1);
    assert.deepEqual(routed.from, [[0, 1]]);
    assert.deepEqual(routed.paths[0].points.slice(0, 3), [[0, 30], [0, 0], [0, -20]]);
    assert.deepEqual(routed.paths[0].points.at(-1), [0, 0]);
    const tailOut = open([0, 0], [0, 30]);
    const routedOut = T.continuousStrokes([loop, tailOut]);
    assert.deepEqual(routedOut.paths[0].points.slice(-3), [[0, -20], [0, 0], [0, 30]]);
    const bent = T.continuousStrokes([loop, open([0, 0], [-20, 20])]);
    assert.equal(bent.paths.length, 2);
  });

  test('paths split at junctions, a node inserted where a segment passes one', () => {
    const branches = T.junctionBranches([open([0, 0], [100, 0]), open([40, 0], [40, 50])]);
    assert.deepEqual(
      branches.map((b) => b.points),
      [[[0, 0], [40, 0]], [[40, 0], [100, 0]], [[40, 0], [40, 50]]],
    );
    const loop = T.junctionBranches([square(0, 0, 10), open([10, 5], [30, 5])]);
    assert.equal(loop.length, 2);
    assert.ok(!loop[0].closed);
    assert.deepEqual(loop[0].points[0], [10, 5]);
    assert.deepEqual(loop[0].points.at(-1), [10, 5]);
  });

  test('segment pairs: every pair when few, box sweep in the same order, complexity limits refused', () => {
    const few = [];
    T.segmentPairs([[[0, 0], [1, 0]], [[5, 5], [6, 5]], [[9, 9], [9, 8]]], 0.1, (i, j) => few.push([i, j]));
    assert.deepEqual(few, [[0, 1], [0, 2], [1, 2]]);
    const row = Array.from({ length: 6000 }, (_, i) => [[i * 2, 0], [i * 2 + 1.5, 0]]);
    const near = [];
    T.segmentPairs(row, 0.3, (i, j) => near.push([i, j]));
    assert.deepEqual(near.slice(0, 2), [[0, 1], [1, 2]]);
    assert.equal(near.length, 5999);
    const complex = 'Траєкторія надто складна для вибраної якості. Обери нижчу якість STL.';
    const lots = Array.from({ length: 30001 }, (_, i) => [[i, 0], [i + 0.5, 0]]);
    assert.throws(() => T.segmentPairs(lots, 0.01, () => {}), { message: complex });
    const pile = Array.from({ length: 6000 }, (_, i) => [[0, i * 1e-4], [10, i * 1e-4]]);
    assert.throws(() => T.segmentPairs(pile, 0.01, () => {}), { message: complex });
  });
});

describe('elements and repeats', () => {
  // A letter "O": outer and inner ring; a letter "L": one open stroke.
  const letterO = (x, k = 1) => [shifted(square(0, 0, 30), x, 0, k), shifted(square(10, 10, 10), x, 0, k)];
  const letterL = (x) => [open([x, 0], [x, 40], [x + 20, 40])];

  test('an "O" and its counter are one element; two letters two, left to right', () => {
    const paths = [...letterL(100), ...letterO(0)];
    const elements = T.pathElements(paths);
    assert.equal(elements.length, 2);
    assert.deepEqual(elements[0].indices.sort(), [1, 2]);
    assert.deepEqual(elements[0].bounds, [0, 0, 30, 30]);
    assert.deepEqual(elements[1].indices, [0]);
    // Crossing strokes join whatever their order.
    assert.equal(T.pathElements([open([0, 0], [10, 10]), open([50, 0], [60, 0]), open([0, 10], [10, 0])]).length, 2);
    assert.throws(() => T.previewElements(paths, null), { message: 'Вибери елемент для попереднього перегляду.' });
    assert.equal(T.previewElements(paths, 1)[0].indices[0], 0);
    assert.equal(T.previewElements(paths, 'all').length, 2);
  });

  test('two letters 0.05 mm apart in size are built once and copied, at 0.15 mm twice', () => {
    const plan = (grow) => {
      const paths = [...letterO(0), ...letterO(60, (30 + grow) / 30)];
      return T.repeatPlan(T.pathElements(paths), paths);
    };
    const close = plan(0.05);
    assert.equal(close.unique, 1);
    assert.equal(close.reused, 1);
    assert.equal(close.copies[1].reference, 0);
    assert.ok(Math.abs(close.copies[1].shift[0] - 60.025) < 1e-9);
    assert.ok(close.copies[1].error <= 0.1 && close.copies[1].error > 0);
    assert.deepEqual(close.copies[1].pathMap, { 2: 0, 3: 1 });
    const apart = plan(0.15);
    assert.equal(apart.unique, 2);
    assert.deepEqual(apart.copies, [null, null]);
  });

  test('a copy needs matching holes and construction forms; a mirrored ring is not a copy', () => {
    const paths = [...letterL(0), ...letterL(50)];
    const elements = T.pathElements(paths);
    const hole = (path, x) => ({ path, kind: 'mount', x, y: 20, width: 4, length: 4, angle: Math.PI / 2 });
    const same = T.repeatPlan(elements, paths, { holes: [hole(0, 0), hole(1, 50)] });
    assert.equal(same.reused, 1);
    assert.deepEqual(same.copies[1].holeMap, { 1: 0 });
    assert.equal(T.repeatPlan(elements, paths, { holes: [hole(0, 0), hole(1, 50.5)] }).reused, 0);
    const construction = [paths[0], open([50, 0], [50, 40], [70, 41])];
    assert.equal(T.repeatPlan(elements, paths, { construction }).reused, 0);
    const a = square(0, 0, 10);
    const b = shifted({ closed: true, points: [...a.points].reverse() }, 30);
    assert.equal(T.repeatPlan(T.pathElements([a, b]), [a, b]).reused, 0);
  });

  test('repeated letters come from the centreline recognizer', () => {
    const paths = [...letterO(0), ...letterL(50), ...letterO(100, 30.3 / 30)];
    const groups = T.repeatedLetters(T.pathElements(paths), paths);
    assert.equal(groups.length, 1);
    assert.deepEqual(groups[0].map((m) => m.id), ['element-0', 'element-2']);
  });
});

describe('sharp-corner diagnostics', () => {
  test('an acute corner is red where its wedge meets another line, amber alone; fillet notes are blue', () => {
    const spike = open([0, 0], [30, 2], [0, 4]);
    const alone = T.sharpCorners([spike], { housingWidth: 10, neonWidth: 6 });
    assert.equal(alone.length, 1);
    assert.equal(alone[0].colour, 'amber');
    const crowded = T.sharpCorners([spike, open([33, -10], [33, 10])], { housingWidth: 10, neonWidth: 6 });
    assert.equal(crowded[0].colour, 'red');
    assert.ok(crowded[0].collisions.length > 0);
    assert.deepEqual(T.sharpCorners([open([0, 0], [10, 0], [10, 10])], { housingWidth: 10, neonWidth: 6 }), []);
    const tight = [open([0, 0], [50, 0], [50, 4], [0, 4])];
    const rounding = T.roundPaths(tight, { enabled: true, radius: 10 });
    const notes = T.sharpCorners(tight, { housingWidth: 10, neonWidth: 6, rounding, radius: 10 });
    assert.ok(notes.some((n) => n.kind === 'reduced' && n.colour === 'blue' && n.requested === 10 && n.actual < 10));
  });
});

describe('the whole preparation', () => {
  test('a centreline document: cleaned paths, fillets for construction only, elements and repeats', () => {
    const L = (a, b) => ({ type: 'L', p: [a, b] });
    const letter = (x) => [{ closed: false, segments: [L([x, 0], [x, 40]), L([x, 40], [x + 20, 40])] }];
    const document = { edges: [...letter(60), ...letter(0)] };
    const plain = T.prepareTrajectories({ kind: 'document', document }, { quality: 0.05, reader });
    assert.equal(plain.construction, null);
    assert.equal(plain.elements.length, 2);
    assert.deepEqual(plain.elements[0].indices, [1]);
    assert.equal(plain.groups.length, 1);
    const rounded = T.prepareTrajectories({ kind: 'document', document }, { quality: 0.05, rounding: { enabled: true, radius: 5 }, reader });
    assert.equal(rounded.rounding.count, 2);
    assert.deepEqual(rounded.paths, plain.paths);
    assert.ok(rounded.construction[0].points.length > plain.paths[0].points.length);
  });
});
