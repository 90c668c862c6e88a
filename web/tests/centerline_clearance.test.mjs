// The clearance test through the edge grid against the plain clearance: the same answer for
// points inside, outside, in counters, on edges and vertices, and at thresholds equal to the
// distance itself, on letters of a few to thousands of edges.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { scriptWindow } from './page_harness.mjs';

const M = scriptWindow(['centerline/analysis/material.js']).BrennholtCenterlineMaterial;

const ring = (pairs) => pairs.map(([x, y]) => ({ x, y }));
// Each edge split into `parts` pieces, as the benchmark's dense letters are.
const dense = (polys, parts) =>
  polys.map((r) => r.flatMap((p, i) => {
    const q = r[(i + 1) % r.length];
    return Array.from({ length: parts }, (_, k) => ({ x: p.x + ((q.x - p.x) * k) / parts, y: p.y + ((q.y - p.y) * k) / parts }));
  }));
const circle = (cx, cy, radius, n) => Array.from({ length: n }, (_, k) => ({ x: cx + radius * Math.cos((2 * Math.PI * k) / n), y: cy + radius * Math.sin((2 * Math.PI * k) / n) }));

const letters = {
  H: [ring([[0, 0], [14, 0], [14, 43], [56, 43], [56, 0], [70, 0], [70, 100], [56, 100], [56, 57], [14, 57], [14, 100], [0, 100]])],
  O: [circle(50, 50, 40, 400), circle(50, 50, 28, 300).reverse()],
  'dense H': dense([ring([[0, 0], [14, 0], [14, 43], [56, 43], [56, 0], [70, 0], [70, 100], [56, 100], [56, 57], [14, 57], [14, 100], [0, 100]])], 400),
  flat: [ring([[0, 5], [200, 5], [200, 5.5], [0, 5.5]])],
  'repeated point': [ring([[0, 0], [0, 0], [30, 0], [30, 30], [0, 30]])],
};

test('the grid answers exactly as the plain clearance', () => {
  let random = 7;
  const next = () => ((random = (random * 16807) % 2147483647) - 1) / 2147483646;
  for (const [name, polys] of Object.entries(letters)) {
    const box = M.bounds(polys);
    const vertices = polys.flat();
    const points = [];
    for (let k = 0; k < 400; k++) points.push({ x: box.x - 5 + next() * (box.width + 10), y: box.y - 5 + next() * (box.height + 10) });
    for (let k = 0; k < 100; k++) {
      const v = vertices[Math.floor(next() * vertices.length)];
      points.push({ ...v }, { x: v.x + 1e-12, y: v.y }, { x: v.x, y: v.y + 5.1 }, { x: v.x - 3, y: v.y });
    }
    for (const p of points) {
      const exact = M.clearance(p, polys);
      for (const threshold of [5.1 - 1e-9, 0, -1, 2, 30, exact, exact > 0 ? exact + 1e-15 : 1e-300, Math.nextUp?.(exact) ?? exact]) {
        assert.equal(M.clearanceAtLeast(p, polys, threshold), exact >= threshold, `${name} at ${p.x},${p.y} for ${threshold}`);
      }
    }
  }
});

test('outlines and points the grid cannot take go to the plain test', () => {
  const cases = [
    [[], { x: 0, y: 0 }, 0],
    [[[]], { x: 0, y: 0 }, -2],
    [[ring([[0, 0], [10, 0], [Number.NaN, 10]])], { x: 2, y: 1 }, 0],
    [letters.H, { x: Number.NaN, y: 1 }, 0],
    [letters.H, { x: 7, y: 50 }, Number.NaN],
    [letters.H, { x: 7, y: 50 }, Infinity],
  ];
  for (const [polys, p, threshold] of cases) assert.equal(M.clearanceAtLeast(p, polys, threshold), M.clearance(p, polys) >= threshold);
});
