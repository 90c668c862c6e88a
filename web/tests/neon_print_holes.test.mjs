import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import * as H from '../neon_print/holes.mjs';
import { pathElements, repeatedLetters, roundPaths } from '../neon_print/trajectories.mjs';
import * as W from '../neon_print/wiring.mjs';

const open = (...points) => ({ closed: false, points });
const ring = (...points) => ({ closed: true, points });
const groove6 = { channel: 6, available: 6, floor: 2 };
const doc = (holes, extra = {}) => H.readHoleDocument({ version: 1, settings: {}, holes, ...extra });
const mount = (id, path, s) => ({ id, kind: 'mount', path, s });
const cable = (id, path, s, snap) => ({ id, kind: 'cable', path, s, ...(snap ? { snap } : {}) });

describe('hole document', () => {
  test('defaults, refusals on reading, and the 2000-hole limit', () => {
    const d = doc([]);
    assert.deepEqual(d.settings, { spacing: 150, diameter: 4, endOffset: 15, edge: 0.5, minSupport: 0, cableWidth: 2, cableLength: 4, endGap: 3 });
    assert.equal(d.countersink, true);
    assert.equal(d.linkRepeats, true);
    const many = Array.from({ length: 2001 }, (_, i) => mount(`m${i}`, 0, i));
    assert.throws(() => doc(many), { message: 'Забагато отворів (максимум 2000).' });
    assert.equal(doc(many.slice(0, 2000)).holes.length, 2000);
    assert.throws(() => H.readHoleDocument({ version: 2, holes: [] }), { message: 'Непідтримуваний формат отворів.' });
    assert.throws(() => doc([], { settings: { spacing: 10 } }), { message: 'Некоректний розмір отворів: spacing' });
    assert.throws(() => doc([], { settings: { cableWidth: 5, cableLength: 4 } }), { message: 'Довжина кабельного отвору має бути не меншою за ширину.' });
    assert.throws(() => doc([mount('a', 0, 1), mount('a', 0, 2)]), { message: H.HOLE_TEXTS.format });
    assert.throws(() => doc([{ ...mount('a', 0, 1), snap: 'middle' }]), { message: H.HOLE_TEXTS.format });
  });

  test('countersink: 5 mm in a 6 mm groove is 5.9 mm wide and 0.45 mm deep; a 6 mm hole is refused', () => {
    const sink = H.countersinkFor(5, groove6);
    assert.equal(sink.angle, 90);
    assert.ok(Math.abs(sink.diameter - 5.9) < 1e-12);
    assert.ok(Math.abs(sink.depth - 0.45) < 1e-12);
    assert.throws(() => H.countersinkFor(6, groove6), { message: 'Діаметр кріпильного отвору має бути меншим за діаметр потаю (ширина паза мінус 0,1 мм).' });
    assert.deepEqual(H.countersinkFor(2, { channel: 20, floor: 3 }), { angle: 90, diameter: 6, depth: 2 });
    assert.throws(() => H.countersinkFor(2, { channel: 20, floor: 1.5 }), { message: 'Дно затонке для потаю 90°. Збільш товщину дна або вимкни потай у додаткових налаштуваннях.' });
    // A custom outline narrows the countersink to twice the nearer groove wall.
    const custom = H.housingOfProfile({ slot: { left: -2.5, right: 4, width: 6.5, floor: 2 } }, true);
    assert.deepEqual(custom, { channel: 6.5, available: 5, floor: 2 });
    assert.ok(Math.abs(H.countersinkFor(4, custom).diameter - 4.9) < 1e-12);
  });
});

describe('placed holes and their checks', () => {
  const line = [open([0, 0], [100, 0])];
  const check = (holes, extra) => H.checkHoles(doc(holes, extra), line, groove6);

  test('placed on the path, sized and countersunk', () => {
    const [m, c] = H.holeShapes(doc([mount('m', 0, 50), cable('c', 0, 80)], { settings: { diameter: 3 } }), line, groove6);
    assert.deepEqual([m.x, m.y, m.width, m.length, m.angle], [50, 0, 3, 3, 0]);
    assert.ok(Math.abs(m.countersink.diameter - 5.9) < 1e-12);
    assert.deepEqual([c.x, c.width, c.length, c.countersink], [80, 2, 4, undefined]);
    assert.equal(H.holeOutline(m).length, 50);
  });

  test('validity: path, line end, groove, end margin, overlap', () => {
    const table = [
      [[mount('m', 0, 50)], null],
      [[mount('m', 3, 50)], 'Отвір не належить траєкторії.'],
      [[mount('m', 0, 99)], 'Отвір виходить за кінець лінії.'],
      [[mount('m', 0, 2.8)], H.HOLE_TEXTS.tooBig],
      [[mount('m', 0, 50)], H.HOLE_TEXTS.tooBig, { settings: { diameter: 5.5 }, countersink: false }],
      [[mount('m', 0, 50), mount('n', 0, 54)], 'Отвори перекриваються. Посунь або видали один із них.'],
      [[mount('m', 0, 50), mount('n', 0, 56.2)], null],
      [[mount('m', 0, 50), cable('c', 0, 55)], H.HOLE_TEXTS.overlap],
      [[mount('m', 0, 50)], null, { settings: { diameter: 5.5 }, countersink: false, }],
    ];
    table[8][2].settings.edge = 0.2;
    for (const [holes, expected, extra] of table) assert.equal(check(holes, extra), expected, JSON.stringify(holes) + JSON.stringify(extra ?? {}));
  });

  test('line ends: free, through, branch; cable targets at free and branch ends', () => {
    const paths = [open([0, 0], [100, 0]), open([40, 0], [40, 60]), open([100, 0], [200, 0])];
    const ends = H.lineEnds(paths);
    const kind = (path, end) => ends.find((e) => e.path === path && e.end === end).kind;
    assert.equal(kind(0, 'start'), 'free');
    assert.equal(kind(0, 'end'), 'through');
    assert.equal(kind(1, 'start'), 'branch');
    assert.equal(kind(1, 'end'), 'free');
    const settings = doc([]).settings;
    const targets = H.cableTargets(paths, settings, groove6, ends);
    const at = (path, end) => targets.find((t) => t.path === path && t.end === end)?.s;
    assert.equal(at(0, 'start'), 5);
    assert.equal(at(1, 'start'), 5 + 3);
    assert.equal(at(1, 'end'), 55);
    assert.equal(at(0, 'end'), undefined);
  });

  test('a snapped cable hole follows its target when the paths are re-sampled; a lost target is refused', () => {
    const d = doc([cable('c', 0, 4.2, 'start')]);
    const coarse = [open([0, 0], [60, 0])];
    const fine = [open([0, 0], [1, 0], [2, 0], [3.5, 0], [30, 0], [60, 0])];
    for (const paths of [coarse, fine]) {
      const [shape] = H.holeShapes(d, paths, groove6);
      assert.equal(shape.x, 5);
    }
    const joined = [open([0, 0], [60, 0]), open([-30, 0], [0, 0])];
    assert.throws(() => H.holeShapes(d, joined, groove6), { message: 'Прив’язка кабелю неможлива на цьому стику.' });
  });

  test('holes keep their input distance across fillets: physical distance mapped through the arc', () => {
    const paths = [open([0, 0], [50, 0], [50, 50])];
    const { paths: construction } = roundPaths(paths, { enabled: true, radius: 10 });
    assert.equal(construction[0].fillets.length, 1);
    const [before, after] = H.holeShapes(doc([mount('a', 0, 20), mount('b', 0, 80)], { countersink: false }), paths, groove6, { construction });
    assert.deepEqual([before.x, before.y], [20, 0]);
    assert.ok(Math.abs(after.x - 50) < 1e-9 && Math.abs(after.y - 30) < 1e-6, `${after.x} ${after.y}`);
    // Inside the fillet the hole lies on the arc, not on the original corner.
    const [mid] = H.holeShapes(doc([mount('m', 0, 50)], { countersink: false }), paths, groove6, { construction });
    assert.ok(Math.abs(Math.hypot(mid.x - 40, mid.y - 10) - 10) < 0.01, `${mid.x} ${mid.y}`);
  });
});

describe('wiring coverage', () => {
  test('of two elements, the one without a cable hole is reported missing', () => {
    const paths = [open([0, 0], [100, 0]), open([0, 50], [100, 50])];
    const elements = pathElements(paths);
    const coverage = W.wiringCoverage(paths, [{ path: 0, s: 10 }], { maxFeedMeters: 0.05 }, elements);
    assert.deepEqual(coverage.missing, [1]);
    assert.deepEqual(coverage.components, { withCable: 1, withoutCable: 1 });
    assert.equal(coverage.total, 200);
    assert.deepEqual(coverage.intervals[0], [[0, 60]]);
    assert.deepEqual(coverage.intervals[1], []);
  });

  test('reach runs through T attachments and round closed rings', () => {
    const paths = [open([0, 0], [100, 0]), open([50, 0], [50, 100]), ring([200, 0], [300, 0], [300, 100], [200, 100])];
    const coverage = W.wiringCoverage(paths, [{ path: 1, s: 100 }, { path: 2, s: 390 }], { maxFeedMeters: 0.12 }, pathElements(paths));
    assert.deepEqual(coverage.intervals[1], [[0, 100]]);
    assert.deepEqual(coverage.intervals[0], [[30, 70]]);
    assert.deepEqual(coverage.intervals[2], [[0, 110], [270, 400]]);
    assert.deepEqual(coverage.missing, []);
    assert.throws(() => W.wiringCoverage(paths, [], { maxFeedMeters: 0 }), { message: 'Перевір потужність і довжину живлення.' });
  });

  test('fields take unsigned decimals with a point or a comma', () => {
    assert.deepEqual(['2', '2,5', '0.75', ',5', '-1', '1e3', '', '2,'].map(W.parseDecimal), [2, 2.5, 0.75, 0.5, null, null, null, 2]);
  });
});

describe('automatic and linked mounting holes', () => {
  // A fake of the placement script: records its calls, joins the lines the test says meet, and
  // accepts the points the test gives that its `valid` allows.
  function fakeServices(points, missing, nodes) {
    const calls = [];
    return {
      calls,
      placement: {
        plan: (line, polys, options) => {
          calls.push(['plan', line.loop, line.startEnd, line.endEnd, polys, options]);
          return { points: line.points };
        },
        select: async (lines, spacing, polys, options, signal) => {
          calls.push(['select', lines.length, spacing, polys, options.offset, options.diameter, options.minSupportMm, signal]);
          const accepted = points.filter((p) => lines.some((l) => l.points.some((q) => Math.abs(q.y - p.y) < 1)) && options.valid(p));
          return { accepted, missingSupports: missing };
        },
      },
      features: {
        graphs: async (lists, signal) => {
          calls.push(['graphs', lists.length, lists[0].length, signal]);
          return [nodes];
        },
      },
    };
  }

  test('generateMounts replaces the mounting holes, keeps the cable holes, reports supports that did not fit', async () => {
    const paths = [open([0, 0], [300, 0]), open([0, 40], [100, 40])];
    const before = doc([mount('old', 0, 100), cable('c', 0, 200)]);
    const fake = fakeServices([{ x: 15, y: 0 }, { x: 201, y: 0 }, { x: 285, y: 0 }, { x: 50, y: 40 }], 2, []);
    const signal = new AbortController().signal;
    const result = await H.generateMounts(before, paths, groove6, { placement: fake.placement, features: fake.features, signal });
    assert.deepEqual(
      result.document.holes.map((h) => [h.id, h.kind, h.path, h.s]),
      [['c', 'cable', 0, 200], ['mount-0', 'mount', 0, 15], ['mount-1', 'mount', 0, 285], ['mount-2', 'mount', 1, 50]],
    );
    assert.equal(result.document.generated, true);
    assert.equal(result.missing, 4);
    assert.equal(result.message, 'Частина кріплень не вмістилася. Зменш діаметр або відступи; можна додати отвори вручну.');
    assert.deepEqual(fake.calls[0], ['plan', false, true, true, null, { offset: 0, skipFeatures: true }]);
    assert.deepEqual(fake.calls[2], ['graphs', 1, 2, signal]);
    const select = fake.calls.find((c) => c[0] === 'select');
    assert.deepEqual(select, ['select', 1, 150, null, 15, 5.9, 0, signal]);
    // Lines the junction graph joins are one group.
    const joined = fakeServices([], 0, [{ hits: [0, 1] }]);
    await H.generateMounts(before, paths, groove6, { ...joined });
    assert.equal(joined.calls.filter((c) => c[0] === 'select').length, 1);
    assert.equal(joined.calls.find((c) => c[0] === 'select')[1], 2);
  });

  test('a cancelled run stops and changes nothing', async () => {
    const controller = new AbortController();
    controller.abort();
    const fake = fakeServices([], 0, []);
    await assert.rejects(H.generateMounts(doc([]), [open([0, 0], [100, 0])], groove6, { ...fake, signal: controller.signal }));
  });

  test('linked repeats: mounting holes of one letter re-created on its repeat', () => {
    const letter = (x) => [open([x, 0], [x, 40], [x + 20, 40])];
    const paths = [...letter(0), ...letter(50)];
    const groups = repeatedLetters(pathElements(paths), paths);
    const d = doc([mount('a', 0, 20), mount('stale', 1, 5), cable('c', 1, 30)]);
    const synced = H.synchronizeMounts(d, paths, groups, 'element-0', () => 'k1');
    assert.deepEqual(
      synced.holes.map((h) => [h.id, h.path, h.s, h.repeatKey]),
      [['a', 0, 20, 'k1'], ['c', 1, 30, undefined], ['linked-element-1-k1', 1, 20, 'k1']],
    );
    assert.equal(H.repeatSummary(groups), 'Повтори: 1 · літер: 2 · допуск 0,5 мм');
    assert.equal(H.repeatSummary([]), 'Повторів немає · допуск 0,5 мм');
    const skewed = [{ ...groups[0][0] }, { ...groups[0][1], indices: [1], box: { ...groups[0][1].box, x: 40 } }];
    assert.throws(() => H.synchronizeMounts(d, paths, [skewed], 'element-0'), { message: 'Не вдалося зіставити кріплення на повторній літері.' });
  });
});
