import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import * as G from '../centerline/edit-geometry.mjs';

const L = (a, b) => ({ type: 'L', p: [a, b] });
const C = (a, b, c, d) => ({ type: 'C', p: [a, b, c, d] });
const open = (...segments) => ({ closed: false, segments });
const close = (p, q, within = 1e-9) => Math.hypot(p[0] - q[0], p[1] - q[1]) <= within;

describe('curve edit geometry', () => {
  test('deleting the inner node of a split cubic restores the cubic exactly', () => {
    const original = C([0, 0], [10, 30], [40, -20], [50, 10]);
    for (const t of [0.2, 0.5, 0.73]) {
      const { edges, node } = G.splitSegment([open(original)], 0, 0, t);
      assert.equal(edges[0].segments.length, 2);
      const restored = G.deleteNode(edges, 0, node);
      assert.equal(restored[0].segments.length, 1);
      restored[0].segments[0].p.forEach((p, i) => assert.ok(close(p, original.p[i], 1e-9), `t ${t}: ${p} vs ${original.p[i]}`));
    }
  });

  test('two plain pieces merge into one cubic keeping the outer ends and directions; two lines into one line', () => {
    const edges = [open(C([0, 0], [5, 10], [15, 10], [20, 0]), C([20, 0], [25, -8], [35, -8], [40, 0])), open(L([0, 20], [10, 22]), L([10, 22], [20, 20]))];
    const merged = G.deleteNodes(edges, [
      { edge: 0, node: 1 },
      { edge: 1, node: 1 },
    ]);
    const [curve] = merged[0].segments;
    assert.equal(curve.type, 'C');
    assert.deepEqual([curve.p[0], curve.p[3]], [[0, 0], [40, 0]]);
    const out = [curve.p[1][0] / Math.hypot(...curve.p[1]), curve.p[1][1] / Math.hypot(...curve.p[1])];
    assert.ok(close(out, [5 / Math.hypot(5, 10), 10 / Math.hypot(5, 10)], 1e-9));
    assert.deepEqual(merged[1].segments, [L([0, 20], [20, 20])]);
  });

  test('split ends are never re-joined automatically; moving one leaves the other', () => {
    const edges = [open(L([0, 0], [10, 0]), L([10, 0], [20, 0]))];
    const split = G.splitNode(edges, 0, 1, 'cut-1');
    assert.equal(split.edges.length, 2);
    assert.deepEqual(split.selection, { edge: 1, node: 0 });
    assert.equal(split.edges[0].endSplit, 'cut-1');
    assert.equal(split.edges[1].startSplit, 'cut-1');
    assert.equal(G.joinGeneratedCurves(split.edges).length, 2);
    const moved = G.moveNode(split.edges, 1, 0, [0, 3]);
    assert.deepEqual(moved[0].segments[0].p[1], [10, 0]);
    assert.deepEqual(moved[1].segments[0].p[0], [10, 3]);
    // A snapped drag joins them again and drops the tokens.
    const back = G.moveNode(moved, 1, 0, [0, -3]);
    const target = G.connectionTarget(split.edges, back, 1, 0, 0.5);
    assert.equal(target.type, 'end');
    const joined = G.connectEndpoint(back, { edge: 1, node: 0 }, target);
    assert.equal(joined.edges.length, 1);
    assert.equal(joined.edges[0].startSplit, undefined);
    assert.equal(joined.edges[0].endSplit, undefined);
    assert.equal(joined.edges[0].segments.length, 2);
  });

  test('generated branches meeting within 0.5 mm become one edge; three ends at a point stay apart; four crossing ends pair straight through', () => {
    const pair = G.joinGeneratedCurves([open(L([0, 0], [10, 0])), open(L([10.3, 0.2], [20, 0]))]);
    assert.equal(pair.length, 1);
    assert.deepEqual(pair[0].segments.map((s) => s.p), [
      [[0, 0], [10.15, 0.1]],
      [[10.15, 0.1], [20, 0]],
    ]);
    const tee = [open(L([0, 0], [10, 0])), open(L([10, 0], [20, 0])), open(L([10, 0], [10, 10]))];
    assert.equal(G.joinGeneratedCurves(tee).length, 3);
    const cross = [open(L([0, 0], [10, 0])), open(L([10, 0], [20, 0])), open(L([10, 0], [10, 10])), open(L([10, -10], [10, 0]))];
    const crossed = G.joinGeneratedCurves(cross);
    assert.equal(crossed.length, 2);
    for (const edge of crossed) assert.equal(edge.segments.length, 2);
    // Branches of different letters stay apart.
    assert.equal(G.joinGeneratedCurves([{ ...open(L([0, 0], [10, 0])), owner: 1 }, { ...open(L([10, 0], [20, 0])), owner: 2 }]).length, 2);
  });

  test('the last curve cannot be deleted; a segment dragged onto its own start is refused', () => {
    assert.throws(() => G.deleteNode([open(L([0, 0], [10, 0]))], 0, 1), { message: 'Останню криву не можна видалити повністю.' });
    assert.throws(() => G.deleteNodes([open(L([0, 0], [10, 0]), L([10, 0], [20, 0]))], [0, 1, 2].map((node) => ({ edge: 0, node }))), { message: 'Останню криву не можна видалити повністю.' });
    assert.throws(() => G.moveNode([open(L([0, 0], [10, 0]))], 0, 1, [-10, 0]), { message: 'Сегмент закороткий. Перемісти вузол трохи далі.' });
    const two = [open(L([0, 0], [10, 0])), open(L([0, 5], [10, 5]))];
    assert.equal(G.deleteNode(two, 0, 1).length, 1);
  });

  test('linked nodes move together; split tokens and inner nodes do not link', () => {
    const edges = [open(L([0, 0], [10, 0])), open(L([10, 0], [10, 10])), open(C([10, 0], [12, -4], [18, -4], [20, 0]))];
    const moved = G.moveNode(edges, 0, 1, [1, 1]);
    assert.deepEqual(moved[1].segments[0].p[0], [11, 1]);
    assert.deepEqual(moved[2].segments[0].p.slice(0, 2), [[11, 1], [13, -3]]);
    const alone = G.moveNode(edges, 0, 1, [1, 1], false);
    assert.deepEqual(alone[1].segments[0].p[0], [10, 0]);
    assert.equal(G.incidentHandles(edges, 0, 1).length, 3);
    // A scaled selection item moves by its own scale.
    const scaled = G.moveNodes(edges, [{ edge: 1, node: 1, scale: [2, 0.5] }], [1, 2], false);
    assert.deepEqual(scaled[1].segments[0].p[1], [12, 11]);
    assert.throws(() => G.moveNodes(edges, [{ edge: 5, node: 0 }], [1, 1]), { message: 'Вузол більше не доступний.' });
  });

  test('a linked handle turns its opposite to the other side, keeping its length', () => {
    const edges = [open(C([0, 0], [3, 0], [7, 0], [10, 0]), L([10, 0], [20, 0]))];
    const moved = G.moveHandle(edges, 0, 0, 2, [7, -3], true);
    const next = moved[0].segments[1];
    assert.equal(next.type, 'C');
    const length = 10 / 3;
    const dir = [3 / Math.hypot(3, 3), -3 / Math.hypot(3, 3)];
    assert.ok(close(next.p[1], [10 + dir[0] * length, 0 - dir[1] * length], 1e-9), JSON.stringify(next.p[1]));
    const unlinked = G.moveHandle(edges, 0, 0, 2, [7, -3], false);
    assert.equal(unlinked[0].segments[1].type, 'L');
  });

  test('a dragged free end snaps to a free end, a nearer node of another curve, or a curve point', () => {
    const base = [open(L([0, 0], [10, 0])), open(L([20, 0], [30, 0])), open(C([10, 5], [13, 5], [17, 5], [20, 5]))];
    const toEnd = G.moveNode(base, 0, 1, [9.8, 0]);
    assert.equal(G.connectionTarget(base, toEnd, 0, 1, 0.5).type, 'end');
    const toCurve = G.moveNode(base, 0, 1, [5, 4.8]);
    const target = G.connectionTarget(base, toCurve, 0, 1, 0.5);
    assert.equal(target.type, 'curve');
    const { edges } = G.connectEndpoint(toCurve, { edge: 0, node: 1 }, target);
    assert.equal(edges.length, 3);
    assert.equal(edges[2].segments.length, 2);
    assert.deepEqual(edges[0].segments[0].p[1], edges[2].segments[1].p[0]);
    assert.equal(G.connectionTarget(base, G.moveNode(base, 0, 1, [5, 2]), 0, 1, 0.5), null);
    // An inner node is not a free end and does not snap.
    assert.equal(G.connectionTarget([open(L([0, 0], [10, 0]), L([10, 0], [20, 0]))], base, 0, 1, 0.5), null);
  });

  test('joining both ends of one curve closes it; joins across repeat instances detach both', () => {
    const ring = G.joinEndpoints([open(L([0, 0], [10, 0]), L([10, 0], [10, 10]), L([10, 10], [0, 0.2]))], { edge: 0, node: 3 }, { edge: 0, node: 0 });
    assert.equal(ring.edges[0].closed, true);
    assert.deepEqual(ring.edges[0].segments[2].p[1], [0, 0]);
    const edges = [
      { ...open(L([0, 0], [10, 0])), repeatInstance: 'a', owner: 1 },
      { ...open(L([20, 0], [10, 0.3])), repeatInstance: 'b', owner: 2 },
      { ...open(L([0, 9], [9, 9])), repeatInstance: 'a', owner: 1 },
    ];
    const joined = G.joinEndpoints(edges, { edge: 1, node: 1 }, { edge: 0, node: 1 });
    assert.equal(joined.edges.length, 2);
    assert.deepEqual(joined.edges[0].owners, [1, 2]);
    for (const edge of joined.edges) {
      assert.equal(edge.repeatInstance, undefined);
      assert.deepEqual([...edge.repeatDetached].sort(), ['a', 'b']);
    }
    assert.throws(() => G.joinEndpoints(edges, { edge: 0, node: 1 }, { edge: 0, node: 1 }), { message: 'З’єднати можна вільні кінці кривих.' });
  });

  test('splitting: a closed curve opens at the node with both ends marked; a plain end cannot be split', () => {
    const square = { closed: true, segments: [L([0, 0], [10, 0]), L([10, 0], [10, 10]), L([10, 10], [0, 10]), L([0, 10], [0, 0])] };
    const opened = G.splitNode([square], 0, 2, 't');
    assert.equal(opened.edges[0].closed, false);
    assert.deepEqual(opened.edges[0].segments[0].p[0], [10, 10]);
    assert.equal(opened.edges[0].startSplit, 't');
    assert.equal(opened.edges[0].endSplit, 't');
    assert.equal(G.canSplitNode([open(L([0, 0], [10, 0]))], 0, 0), false);
    assert.throws(() => G.splitNode([open(L([0, 0], [10, 0]))], 0, 0, 't'), { message: 'Розділити можна спільний або внутрішній вузол.' });
    assert.throws(() => G.splitSegment([open(L([0, 0], [10, 0]))], 0, 0, 1), { message: 'Вузол має бути всередині сегмента.' });
    assert.deepEqual(G.appendLine([square], [1, 1], [2, 2]).selection, { edge: 1, node: 1 });
  });

  test('the nearest curve point of a cubic is found within a fine tolerance', () => {
    const edge = open(C([0, 0], [0, 20], [30, 20], [30, 0]));
    const near = G.closest(edge, [15, 20]);
    assert.ok(Math.abs(near.t - 0.5) < 1e-6 && Math.abs(near.distance - 5) < 1e-6, JSON.stringify(near));
  });

  test('validateEdits refuses malformed curves with its texts', () => {
    const cases = [
      [[], 'Некоректні криві.'],
      [[{ closed: false, segments: [] }], 'Порожня крива.'],
      [[open({ type: 'Q', p: [[0, 0], [1, 1], [2, 2]] })], 'Некоректний сегмент.'],
      [[open(L([0, 0], [2e6, 0]))], 'Некоректні координати.'],
      [[open(L([0, 0], [Number.NaN, 0]))], 'Некоректні координати.'],
      [[open(L([0, 0], [1, 0]), L([1.1, 0], [2, 0]))], 'Розрив між сегментами кривої.'],
      [[{ closed: true, segments: [L([0, 0], [1, 0]), L([1, 0], [1, 1])] }], 'Розрив замкненої кривої.'],
      [[open(...Array.from({ length: 25001 }, (_, i) => C([i, 0], [i + 0.3, 1], [i + 0.6, 1], [i + 1, 0])))], 'Траєкторія надто детальна.'],
    ];
    for (const [edges, message] of cases) assert.throws(() => G.validateEdits(edges), { message });
    assert.equal(G.validateEdits([open(L([0, 0], [1, 0]))]), true);
  });
});
