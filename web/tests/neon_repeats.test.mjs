import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import * as G from '../centerline/edit-geometry.mjs';
import * as R from '../centerline/repeats.mjs';

const L = (a, b) => ({ type: 'L', p: [a, b] });

// An "L" letter 20 × 40 mm (plus `wider` mm) at x, with its centre line as two edges.
function letter(owner, x, wider = 0) {
  const k = (20 + wider) / 20;
  const X = (v) => x + v * k;
  const ring = [[0, 0], [6, 0], [6, 34], [20, 34], [20, 40], [0, 40]].map(([px, py]) => ({ x: X(px), y: py }));
  const edges = [
    { closed: false, owner, segments: [L([X(3), 0], [X(3), 37])] },
    { closed: false, owner, segments: [L([X(3), 37], [X(20), 37])] },
  ];
  return { part: { owner, polys: [ring] }, edges };
}

function drawing(...letters) {
  return { edges: letters.flatMap((l) => l.edges), input: { origin: { x: 0, y: 0 }, parts: letters.map((l) => l.part) } };
}

describe('repeated letters', () => {
  test('a copy 0.4 mm wider joins the group; 0.6 mm wider stays apart', () => {
    const { edges, input } = drawing(letter(0, 0), letter(1, 40, 0.4), letter(2, 80, 0.6));
    const { edges: marked, groups } = R.recognizeRepeats(edges, input);
    assert.equal(groups.length, 1);
    assert.deepEqual(groups[0].map((m) => m.id), ['part-0', 'part-1']);
    assert.deepEqual(groups[0].map((m) => m.owner), [0, 1]);
    assert.deepEqual(marked.map((e) => e.repeatInstance), ['part-0', 'part-0', 'part-1', 'part-1', undefined, undefined]);
    assert.equal(R.validateRepeatGroups(groups), true);
    assert.deepEqual(R.recognizeRepeats(drawing(letter(0, 0), letter(2, 80, 0.6)).edges, drawing(letter(0, 0), letter(2, 80, 0.6)).input).groups, []);
  });

  test('line drawings group by their connected parts', () => {
    const edges = [...letter(0, 0).edges, ...letter(1, 40).edges].map(({ owner, ...edge }) => edge);
    const { groups } = R.recognizeRepeats(edges);
    assert.equal(groups.length, 1);
    assert.deepEqual(groups[0].map((m) => m.id), ['line-0', 'line-1']);
  });

  test('a linked node move moves every copy, scaled to its box; synchronising copies the edit box to box', () => {
    const { edges, input } = drawing(letter(0, 0), letter(1, 40, 0.4));
    const { edges: marked, groups } = R.recognizeRepeats(edges, input);
    const selection = R.expandRepeatSelection(marked, [{ edge: 1, node: 1 }], groups);
    assert.equal(selection.length, 2);
    assert.deepEqual(selection[1], { edge: 3, node: 1, scale: [20.4 / 20, 1] });
    const moved = G.moveNodes(marked, selection, [2, 1], false);
    assert.deepEqual(moved[1].segments[0].p[1], [22, 38]);
    const far = moved[3].segments[0].p[1];
    assert.ok(Math.abs(far[0] - (40 + 20.4 + 2 * 1.02)) < 1e-9 && Math.abs(far[1] - 38) < 1e-9, JSON.stringify(far));

    const edited = G.moveNode(marked, 0, 0, [1, 0], false);
    const { edges: synced, map } = R.synchronizeRepeats(edited, 'part-0', groups);
    assert.equal(synced.length, 4);
    assert.deepEqual([...map.entries()], [
      [0, 0],
      [1, 1],
    ]);
    const copied = synced[2].segments[0].p[0];
    assert.ok(Math.abs(copied[0] - (40 + 4 * 1.02)) < 1e-9 && copied[1] === 0, JSON.stringify(copied));
    assert.equal(synced[2].repeatInstance, 'part-1');
    assert.equal(synced[2].owner, 1);
  });

  test('joining an edge of one copy to another copy detaches both from their group', () => {
    const { edges, input } = drawing(letter(0, 0), letter(1, 40), letter(2, 80));
    const { edges: marked, groups } = R.recognizeRepeats(edges, input);
    assert.equal(groups[0].length, 3);
    const joined = G.joinEndpoints(marked, { edge: 1, node: 1 }, { edge: 2, node: 0 });
    const active = R.activeRepeatGroups(groups, joined.edges);
    assert.equal(active.length, 0, 'two of three members detached leave a group of one');
    assert.ok(joined.edges.filter((e) => e.owner === 0 || e.owner === 1).every((e) => !e.repeatInstance && e.repeatDetached.includes('part-0') && e.repeatDetached.includes('part-1')));
    // Recognising again leaves the joined letters out.
    assert.deepEqual(R.recognizeRepeats(joined.edges, input).groups, []);
  });

  test('repeat groups are checked', () => {
    const box = { x: 0, y: 0, width: 1, height: 1 };
    const cases = [
      [null, 'Некоректні групи повторів.'],
      [[[{ id: 'a', box }]], 'Некоректна група повторів.'],
      [[[{ id: 'a', box }, { id: 'a', box }]], 'Некоректний повтор.'],
      [[[{ id: 'a', box }, { id: 'b', box: { ...box, width: 0 } }]], 'Некоректний повтор.'],
      [[[{ id: 'a', box }, { id: 'x'.repeat(101), box }]], 'Некоректний повтор.'],
      [Array.from({ length: 2501 }, (_, i) => [{ id: `a${i}`, box }, { id: `b${i}`, box }]), 'Забагато повторів.'],
    ];
    for (const [groups, message] of cases) assert.throws(() => R.validateRepeatGroups(groups), { message });
  });

  test('path components of the 3-D print page group the same way', () => {
    const square = (x, s) => [[x, 0], [x + s, 0], [x + s, s], [x, s]];
    const groups = R.recognizePathRepeats([
      { id: 'a', paths: [square(0, 10)], closed: [true], indices: [0] },
      { id: 'b', paths: [square(20, 10.2)], closed: [true], indices: [1] },
      { id: 'c', paths: [square(40, 12)], closed: [true], indices: [2] },
    ]);
    assert.deepEqual(groups.map((g) => g.map((m) => m.id)), [['a', 'b']]);
  });
});
