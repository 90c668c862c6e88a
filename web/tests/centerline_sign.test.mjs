import assert from 'node:assert/strict';
import { test } from 'node:test';

import { PIPELINE_MODULES, loadCenterline, rasterizeParts } from './centerline_harness.mjs';
import { sign } from './centerline_sign.mjs';

const context = loadCenterline(PIPELINE_MODULES);
const M = context.BrennholtCenterlineMaterial;
const P = context.BrennholtCenterlines;
const engine = context.createNeonEngine();

// The whole analysis of the ten-letter sign in node: the test rasteriser in place of the
// canvas, the engine in-process. Its strokes are 12 mm wide.
test('every line of a ten-letter sign keeps the material its refinements require', async () => {
  const { parts, viewBox } = sign();
  const analysis = await P.analyzeDrawing(
    { parts, viewBox, scale: 1 },
    { render: async (resolution) => rasterizeParts(parts, viewBox, resolution), run: async (payload) => engine.run(payload) },
  );
  assert.equal(analysis.letters.length, 10);
  const width = 12;
  analysis.letters.forEach((letter, i) => {
    const name = parts[i].name;
    const box = M.bounds(parts[i].polys);
    const polys = parts[i].polys.map((ring) => ring.map((p) => ({ x: p.x - box.x, y: p.y - box.y })));
    const extent = Math.max(box.width, box.height);
    // The loosest bound a wall-refined leg is accepted with: min(0.08 w, step / 2).
    const step = Math.max(extent / 3000, 0.08 * width);
    const bound = Math.min(0.08 * width, step / 2);
    assert.equal(letter.meta.metrics.outside, 0, name);
    assert.ok(letter.lines.length > 0, name);
    for (const line of letter.lines) {
      let least = Infinity;
      for (const seg of line.segments) for (const p of M.sample(seg, 100)) least = Math.min(least, M.clearance(p, polys));
      assert.ok(least >= bound, `${name}: ${least} < ${bound}`);
    }
  });
});
