// Dots of an i, an umlaut or a full stop: the engine answers a disc with no edge (its skeleton
// is one point), a square or a diamond at times too. Such a letter takes no lines and the drawing's other
// letters are analysed as usual; any other letter left without lines still fails the drawing.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { PIPELINE_MODULES, circle, loadCenterline, rasterizeParts, rect } from './centerline_harness.mjs';

const context = loadCenterline(PIPELINE_MODULES);
const P = context.BrennholtCenterlines;
const engine = context.createNeonEngine();

const diamond = (cx, cy, r) => [
  { x: cx, y: cy - r },
  { x: cx + r, y: cy },
  { x: cx, y: cy + r },
  { x: cx - r, y: cy },
];
const VIEW_BOX = [0, 0, 200, 120];
const analyse = (parts, run = async (payload) => engine.run(payload)) =>
  P.analyzeDrawing({ parts, viewBox: VIEW_BOX, scale: 1 }, { render: async (resolution) => rasterizeParts(parts, VIEW_BOX, resolution), run });
const noEdges = async () => ({ nodes: [], edges: [], stats: {} });

describe('letters whose skeleton is a point', () => {
  test('an i with a round dot beside a square dot and a diamond: the drawing is analysed, the stem gets its line, the round dot none', async () => {
    const parts = [
      { owner: 0, polys: [rect(20, 40, 12, 70)] },
      { owner: 1, polys: [circle(26, 22, 8)] },
      { owner: 2, polys: [rect(80, 15, 14, 14)] },
      { owner: 3, polys: [diamond(140, 22, 9)] },
    ];
    const analysis = await analyse(parts);
    const lines = analysis.letters.map((letter) => letter.lines.length);
    assert.deepEqual(analysis.letters.map((letter) => letter.owner), [0, 1, 2, 3]);
    assert.ok(lines[0] > 0);
    assert.equal(lines[1], 0);
  });

  test('without an edge from the engine a dot takes no lines; a bar, a ring or a long oval fails the drawing', async () => {
    const dot = { owner: 0, polys: [circle(40, 40, 10)] };
    assert.deepEqual((await analyse([dot], noEdges)).letters.map((letter) => letter.lines), [[]]);
    const notDots = {
      bar: [rect(20, 40, 60, 10)],
      ring: [circle(40, 40, 20), circle(40, 40, 12, 96, true)],
      oval: [circle(40, 40, 10).map((p) => ({ x: 40 + 2 * (p.x - 40), y: p.y }))],
    };
    for (const [name, polys] of Object.entries(notDots)) {
      await assert.rejects(analyse([{ owner: 0, polys }], noEdges), { message: P.TEXT.missing }, name);
    }
  });
});
