// Grouping of equal letters for the fixing holes: identical letters share one group (and one
// centreline run), letters whose boxes differ by more than 0.2 mm do not, and the hole settings
// are checked against their ranges.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { scriptWindow } from './page_harness.mjs';

const G = scriptWindow(['mounting/letter_groups.js']).BrennholtMountingLetterGroups;

const rect = (x0, y0, x1, y1) => [{ x: x0, y: y0 }, { x: x1, y: y0 }, { x: x1, y: y1 }, { x: x0, y: y1 }];
// An H of 14 mm strokes, 70 wide and `height` high, at x.
function letterH(x, height = 100) {
  const ring = [[0, 0], [14, 0], [14, 43], [56, 43], [56, 0], [70, 0], [70, height], [56, height], [56, 57], [14, 57], [14, height], [0, height]];
  return { owner: x, group: '', polys: [ring.map(([px, py]) => ({ x: x + px, y: py }))] };
}

test('equal letters form one group, boxes 0.3 mm apart two', async () => {
  const hhh = await G.groupLetters([letterH(0), letterH(100), letterH(200)]);
  assert.deepEqual([...hhh].map((group) => [...group.parts].map((part) => part.owner)), [[0, 100, 200]]);
  const apart = await G.groupLetters([letterH(0), letterH(100, 100.3)]);
  assert.equal(apart.length, 2);
  const near = await G.groupLetters([letterH(0), letterH(100, 100.15)]);
  assert.equal(near.length, 1);
  const holed = await G.groupLetters([{ owner: 0, group: '', polys: [rect(0, 0, 70, 100), rect(20, 20, 50, 80)] }, { owner: 1, group: '', polys: [rect(100, 0, 170, 100)] }]);
  assert.equal(holed.length, 2, 'a letter with a counter never joins one without');
});

test('hole settings outside their ranges are named', () => {
  const valid = { diameterMm: 4, stepMm: 150, edgeMm: 3, density: 100 };
  const cases = [
    [{ density: 24 }, 'Invalid hole setting: density'],
    [{ density: 201 }, 'Invalid hole setting: density'],
    [{ diameterMm: 0.4 }, 'Invalid hole setting: diameterMm'],
    [{ stepMm: 3001 }, 'Invalid hole setting: stepMm'],
    [{ edgeMm: -1 }, 'Invalid hole setting: edgeMm'],
  ];
  for (const [change, message] of cases) assert.throws(() => G.checkHoleSettings({ ...valid, ...change }), { message });
  assert.doesNotThrow(() => G.checkHoleSettings({ ...valid, density: 25 }));
});

test('the sample grid agrees with the point test at every cell centre', () => {
  // A zigzag whose vertices lie on the cell-centre rows (box 0..64 × 0..32, centres at k + 0.5),
  // a letter with two counters whose sides lie on cell-centre columns (x = 2k + 1) and a slanted
  // outline with a repeated point.
  const zigzag = [{ x: 0, y: 0 }, ...Array.from({ length: 16 }, (_, k) => ({ x: 4 * k + 2, y: k % 2 ? 0.5 : 31.5 })), { x: 64, y: 0 }, { x: 64, y: 32 }, { x: 0, y: 32 }];
  const letters = [
    letterH(0).polys,
    [zigzag],
    [rect(0, 0, 64, 100), rect(11, 10, 31, 45.3125), rect(40, 55, 60, 90)],
    [[{ x: 0, y: 0 }, { x: 50, y: 7 }, { x: 50, y: 7 }, { x: 61, y: 93 }, { x: 3, y: 80 }]],
  ];
  for (const rings of letters) {
    const box = G.bounds(rings);
    const grid = G.samples(rings, box);
    const expected = Array.from({ length: G.GRID * G.GRID }, (_, i) => {
      const p = { x: box.x + (((i % G.GRID) + 0.5) / G.GRID) * box.width, y: box.y + ((Math.floor(i / G.GRID) + 0.5) / G.GRID) * box.height };
      return G.insideLetter(p, rings) ? 1 : 0;
    });
    assert.deepEqual([...grid], expected);
    assert.ok(grid.includes(1) && grid.includes(0));
  }
});
