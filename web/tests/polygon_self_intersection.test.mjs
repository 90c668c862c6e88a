// The page's self-intersection test of a closed outline: the answers of the native preflight's
// rule on its own edge cases, its limits, and the grid-accelerated search of large outlines
// answering the same first pair as comparing every pair in order.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { scriptWindow } from './page_harness.mjs';

const window = scriptWindow(['exchange/polygon_self_intersection.js']);
const find = (points) => window.__bhFindPolygonSelfIntersection(points);
const hit = (edgeA, edgeB, degenerate) => ({ edgeA, edgeB, degenerate });

describe('the first defect of an outline', () => {
  test('the cases of the rule', () => {
    const cases = [
      ['a triangle', [[0, 0], [1, 0], [0, 1]], null],
      ['three points whose last repeats the first', [[0, 0], [1, 0], [0, 0]], null],
      ['the square with its first point repeated', [[0, 0], [1, 0], [1, 1], [0, 1], [0, 0]], null],
      ['a zero-length first edge', [[0, 0], [0, 0], [1, 0], [0, 1]], hit(0, 0, true)],
      ['a repeated point touches before its zero-length edge', [[0, 0], [1, 0], [1, 0], [1, 1], [0, 1]], hit(0, 2, false)],
      ['the bow tie', [[0, 0], [1, 1], [1, 0], [0, 1]], hit(0, 2, false)],
      ['a figure of eight touching at one vertex', [[0, 0], [2, 0], [1, 1], [2, 2], [0, 2], [1, 1]], hit(1, 4, false)],
      ['a spike doubling back over the first edge', [[0, 0], [4, 0], [2, 0], [2, 2], [0, 2]], hit(0, 2, false)],
      ['a vertex within 1e-8 of an earlier edge', [[0, 0], [4, 0], [4, 2], [2, 2], [2, 0.000000001], [1, 2]], hit(0, 3, false)],
      ['objects with x and y', [{ x: 0, y: 0 }, { x: 1, y: 1 }, { x: 1, y: 0 }, { x: 0, y: 1 }], hit(0, 2, false)],
    ];
    for (const [name, points, expected] of cases) assert.deepEqual(find(points) === null ? null : { ...find(points) }, expected, name);
  });

  test('refusals: too many points, coordinates that are not finite or too large', () => {
    assert.throws(() => find(Array.from({ length: 100001 }, (_, i) => [i, i % 2])), /^Error: Preflight point limit$/);
    assert.throws(() => find([[0, 0], [Number.NaN, 1], [1, 1]]), /^Error: Invalid preflight coordinate$/);
    assert.throws(() => find([[0, 0], [2e9, 1], [1, 1]]), /^Error: Invalid preflight coordinate$/);
  });

  test('large outlines answer the first pair of the full comparison', () => {
    // Every pair in order, as the rule states it.
    const reference = (points) => {
      const list = [...points];
      const n = list.length;
      for (let i = 0; i < n; i++) {
        const a = list[i];
        const b = list[(i + 1) % n];
        if (Math.abs(a.x - b.x) <= 1e-8 && Math.abs(a.y - b.y) <= 1e-8) return hit(i, i, true);
        for (let j = i + 2; j < n; j++) {
          if (i === 0 && j === n - 1) continue;
          if (window.bhEdgesMeet(a, b, list[j], list[(j + 1) % n])) return hit(i, j, false);
        }
      }
      return null;
    };
    let seed = 7;
    const random = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
    for (let round = 0; round < 20; round++) {
      // A star of 400 points; from the fifth round on a few radii jump so that edges cross.
      const points = Array.from({ length: 400 }, (_, k) => {
        const angle = (2 * Math.PI * k) / 400;
        const radius = 100 + 30 * random() + (round >= 5 && random() < 0.01 ? 400 : 0);
        return { x: radius * Math.cos(angle), y: radius * Math.sin(angle) };
      });
      const expected = reference(points);
      assert.deepEqual(find(points) === null ? null : { ...find(points) }, expected, `round ${round}`);
    }
  });
});
