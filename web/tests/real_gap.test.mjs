// The real-outline gap of the page: the closest pair of a layout measured edge to edge, a part in
// another's hole measured to the hole, a part inside another's material or crossing it at 0;
// and the mending of pairs around fixed parts, which never move and are never given up.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { scriptWindow } from './page_harness.mjs';

const SCRIPTS = ['svg_nesting/matrix.js', 'nesting/real_gap.js'];

describe('the gap in the real outlines', () => {
  const window = scriptWindow(SCRIPTS);
  const identity = { a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 };
  const ring = (x0, y0, x1, y1) => Float64Array.of(x0, y0, x1, y0, x1, y1, x0, y1, x0, y0);
  const outline = (...rings) => window.bhGapPose(rings, identity);

  test('the closest pair: edges, holes, material and crossings', () => {
    const frame = outline(ring(0, 0, 40, 40), ring(10, 10, 30, 30));
    const cases = [
      { name: 'two squares 3 apart', outlines: [outline(ring(0, 0, 10, 10)), outline(ring(13, 0, 23, 10))], distance: 3, pair: [0, 1] },
      { name: 'a square in the hole of a frame, 2 from the hole', outlines: [frame, outline(ring(12, 12, 28, 28))], distance: 2, pair: [0, 1] },
      { name: 'a square in the material of a frame', outlines: [frame, outline(ring(2, 2, 6, 6))], distance: 0, pair: [0, 1] },
      { name: 'two squares that cross', outlines: [outline(ring(0, 0, 10, 10)), outline(ring(5, 5, 15, 15))], distance: 0, pair: [0, 1] },
      { name: 'the closer of two pairs', outlines: [outline(ring(0, 0, 10, 10)), outline(ring(14, 0, 24, 10)), outline(ring(0, 12.5, 10, 20))], distance: 2.5, pair: [0, 2] },
      { name: 'squares farther apart than the reach', outlines: [outline(ring(0, 0, 10, 10)), outline(ring(20, 0, 30, 10))], distance: null, pair: [null, null] },
    ];
    for (const c of cases) {
      const closest = window.bhGapClosestPair(c.outlines, 5);
      assert.equal(closest.distance === null ? null : Math.round(closest.distance * 1e9) / 1e9, c.distance, c.name);
      assert.deepEqual([closest.a, closest.b], c.pair, c.name);
    }
  });

  test('fixed parts stay where they are: the movable part of a pair moves, or is given up', () => {
    // A fixed wall at x = 10 and a movable square 2 mm from it; with room to the right it moves
    // 2 pixels away, boxed in by a second wall it is given up.
    const square = (limit) => {
      const poseAt = (dx, dy) => (12 + dx + 10 > limit ? null : outline(ring(12 + dx, 0 + dy, 22 + dx, 10 + dy)));
      return { movable: true, order: 0, poseAt, outline: poseAt(0, 0) };
    };
    const wall = () => ({ movable: false, order: 1, outline: outline(ring(0, -50, 10, 60)) });
    const free = square(100);
    const room = window.bhKeepRealGap([wall(), free], 4);
    assert.deepEqual([room.closest, room.moved, room.gone.length], [2, 1, 0]);
    assert.deepEqual({ ...room.moves.get(free) }, { dx: 2, dy: 0 });
    const boxed = square(22);
    const none = window.bhKeepRealGap([wall(), boxed, { movable: false, order: 2, outline: outline(ring(24, -50, 30, 60)) }], 4);
    assert.equal(none.gone.length, 1);
    assert.equal(none.gone[0], boxed);
    // Two fixed parts closer than the gap are not measured.
    assert.equal(window.bhKeepRealGap([wall(), { movable: false, order: 2, outline: outline(ring(11, 0, 20, 10)) }], 4).closest, null);
  });
});
