// Corner rounding of the centreline editor on a forty-letter sign: the centre lines of the
// ten-letter sign "BRENNHOLTS" (analysed in node), repeated four times and scaled until the
// rounding samples come near their limit of 30,000; `roundEditableCurves` with a 10 mm radius.
// Target: under 1 s. Run pinned:
//   taskset -c 0,1 node bench/pages/neon_rounding.mjs [result.json]
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import path from 'node:path';

import { sign } from '../../web/tests/centerline_sign.mjs';
import { root } from './serve_program.mjs';
import { PIPELINE_MODULES, loadCenterline, rasterizeParts } from '../../web/tests/centerline_harness.mjs';
import { roundEditableCurves, roundingSamples } from '../../web/centerline/rounding.mjs';

const TARGET_MS = 1000;
const SAMPLE_LIMIT = 30000;
const output = process.argv[2] ?? path.join(root, 'bench/pages/results/neon_rounding.json');

const context = loadCenterline(PIPELINE_MODULES);
const engine = context.createNeonEngine();
const { parts, viewBox } = sign();
const analysis = await context.BrennholtCenterlines.analyzeDrawing(
  { parts, viewBox, scale: 1 },
  { render: async (resolution) => rasterizeParts(parts, viewBox, resolution), run: async (payload) => engine.run(payload) },
);

// One sign's edges in millimetres, then four rows of it.
const letterEdges = analysis.letters.flatMap((letter, i) =>
  letter.lines.map((line) => ({
    closed: line.loop,
    owner: i,
    segments: line.segments.map((seg) => ({ type: seg.type, p: seg.p.map((p) => [p.x + parts[i].box.x, p.y + parts[i].box.y]) })),
  })),
);
const rows = (scale) =>
  [0, 1, 2, 3].flatMap((row) =>
    letterEdges.map((edge) => ({ ...edge, owner: row * 10 + edge.owner, segments: edge.segments.map((seg) => ({ type: seg.type, p: seg.p.map(([x, y]) => [x * scale, (y + row * viewBox[3]) * scale]) })) })),
  );

// Cubics flattened to 0.01 mm give more samples the larger the sign.
const sampleCount = (edges) => roundingSamples(edges) <= SAMPLE_LIMIT;
let lo = 1;
let hi = 1000;
for (let k = 0; k < 14; k++) {
  const mid = (lo + hi) / 2;
  if (sampleCount(rows(mid))) lo = mid;
  else hi = mid;
}
const scale = lo * 0.98;
const edges = rows(scale);

const times = [];
let result;
for (let k = 0; k < 7; k++) {
  const started = performance.now();
  result = roundEditableCurves(edges, 10);
  times.push(performance.now() - started);
}
times.sort((a, b) => a - b);
const figures = {
  when: new Date().toISOString(),
  load: loadavg()[0],
  targetMs: TARGET_MS,
  letters: 40,
  edges: edges.length,
  scale,
  samples: roundingSamples(edges),
  sampleLimit: SAMPLE_LIMIT,
  medianMs: times[3],
  bestMs: times[0],
  worstMs: times[6],
  fillets: result.count,
  skipped: result.skipped,
  reduced: result.reduced,
  minRadius: result.minRadius,
};
console.log(`roundEditableCurves on 40 letters (${edges.length} edges, scale ${scale.toFixed(2)}): median ${figures.medianMs.toFixed(0)} ms, best ${figures.bestMs.toFixed(0)} ms; ${result.count} fillets, ${result.skipped} skipped, ${result.reduced} reduced`);
mkdirSync(path.dirname(output), { recursive: true });
writeFileSync(output, `${JSON.stringify(figures, null, 2)}\n`);
