import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { roundPaths } from '../centerline/corner-planner.mjs';
import { roundEditableCurves } from '../centerline/rounding.mjs';
import { pointAt } from '../centerline/edit-geometry.mjs';

const L = (a, b) => ({ type: 'L', p: [a, b] });
const open = (...segments) => ({ closed: false, segments });
const near = (p, q, within = 1e-9) => Math.hypot(p[0] - q[0], p[1] - q[1]) <= within;

// Largest distance of a cubic's samples from a circle.
function circleError(seg, centre, radius) {
  let worst = 0;
  for (let k = 0; k <= 32; k++) worst = Math.max(worst, Math.abs(Math.hypot(...pointAt(seg, k / 32).map((v, i) => v - centre[i])) - radius));
  return worst;
}

describe('editable corner rounding', () => {
  test('a 90° corner becomes three cubic arc pieces; the straights end exactly at the arc', () => {
    const { edges, count, reduced, minRadius } = roundEditableCurves([open(L([0, 0], [50, 0]), L([50, 0], [50, 40]))], 10);
    assert.equal(count, 1);
    assert.equal(reduced, 0);
    assert.equal(minRadius, 10);
    const segs = edges[0].segments;
    assert.deepEqual(segs.map((s) => s.type), ['L', 'C', 'C', 'C', 'L']);
    assert.deepEqual(segs[0].p, [[0, 0], [40, 0]]);
    assert.deepEqual(segs[4].p, [[50, 10], [50, 40]]);
    for (let k = 1; k < segs.length; k++) assert.deepEqual(segs[k].p[0], segs[k - 1].p.at(-1));
    for (const arc of segs.slice(1, 4)) assert.ok(circleError(arc, [40, 10], 10) < 1e-3, JSON.stringify(arc));
    // The arc leaves each straight along it.
    assert.ok(Math.abs(segs[1].p[1][1]) < 1e-12 && segs[1].p[1][0] > 40);
    assert.ok(Math.abs(segs[3].p[2][0] - 50) < 1e-12 && segs[3].p[2][1] < 10);
  });

  test('a tight corner takes the largest radius that fits; a T junction and a straight run are left alone', () => {
    const tight = roundEditableCurves([open(L([0, 0], [6, 0]), L([6, 0], [6, 40]))], 10);
    assert.equal(tight.count, 1);
    assert.equal(tight.reduced, 1);
    assert.ok(Math.abs(tight.minRadius - 6) < 1e-3, String(tight.minRadius));
    // The corner of the first curve lies on the second: a junction.
    const tee = [open(L([0, 0], [50, 0]), L([50, 0], [50, 40])), open(L([50, 0], [100, 0]))];
    const kept = roundEditableCurves(tee, 10);
    assert.equal(kept.count, 0);
    assert.deepEqual(kept.edges, tee);
    const straight = [open(L([0, 0], [10, 0]), L([10, 0], [20, 0]))];
    assert.equal(roundEditableCurves(straight, 5).count, 0);
  });

  test('every corner of a closed square is rounded, the edge starting where its first arc begins', () => {
    const square = { closed: true, segments: [L([0, 0], [40, 0]), L([40, 0], [40, 40]), L([40, 40], [0, 40]), L([0, 40], [0, 0])] };
    const { edges, count } = roundEditableCurves([square], 5);
    assert.equal(count, 4);
    const segs = edges[0].segments;
    assert.equal(segs.filter((s) => s.type === 'C').length, 12);
    assert.deepEqual(segs.at(-1).p.at(-1), segs[0].p[0]);
    assert.ok(near(segs[0].p[0], [0, 5], 1e-9), JSON.stringify(segs[0].p[0]));
  });

  test('the radius must lie within 0.1 to 1000 mm', () => {
    const edges = [open(L([0, 0], [50, 0]), L([50, 0], [50, 50]))];
    for (const radius of [0.05, 1000.5, Number.NaN]) assert.throws(() => roundEditableCurves(edges, radius), { message: 'Радіус скруглення: від 0,1 до 1000 мм.' });
    const widest = roundEditableCurves(edges, 1000);
    assert.equal(widest.count, 1);
    assert.ok(Math.abs(widest.minRadius - 50) < 1e-3);
  });

  test('the planner skips a near reversal and leaves fillets apart from other paths', () => {
    const hairpin = roundPaths([{ closed: false, points: [[0, 0], [50, 0], [0, 0.1]] }], { enabled: true, radius: 5 });
    assert.equal(hairpin.count, 0);
    assert.equal(hairpin.skipped, 1);
    // A second path 2 mm inside the corner leaves room for a small fillet only.
    const crowded = roundPaths(
      [
        { closed: false, points: [[0, 0], [50, 0], [50, 50]] },
        { closed: false, points: [[30, 2], [48, 2]] },
      ],
      { enabled: true, radius: 20 },
    );
    assert.equal(crowded.count, 1);
    const [fillet] = crowded.paths[0].fillets;
    assert.ok(fillet.radius < 20 && fillet.radius > 1, String(fillet.radius));
    assert.equal(crowded.reduced, 1);
  });
});
