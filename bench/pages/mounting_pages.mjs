// Rendering of the frame's A4 cutting pages: 1,000 frames of 5 members of 5 mm (5,000 pieces)
// on 6,000 mm bars, which gives 196 pages (a scheme, the member table, one bar map and 193
// pages of the cutting sequence). The plan comes from a stand-in that fills bars in order, so
// that only the page code is timed. Target: under 3 s (median of 5).
//   node bench/pages/mounting_pages.mjs [result.json]
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import path from 'node:path';

import { root } from './serve_program.mjs';
import { scriptWindow } from '../../web/tests/page_harness.mjs';

const output = process.argv[2] ?? path.join(root, 'bench/pages/results/mounting_pages.json');
const RUNS = 5;
const TARGET_MS = 3000;

const window = scriptWindow(['mounting/production.js'], {
  before(w) {
    w.BrennholtNativePacking = {
      async optimize(lengths, stock, kerf, trim) {
        const bars = [];
        let open = null;
        lengths.forEach((length, index) => {
          if (!open || open.used + kerf + length > stock - 2 * trim) {
            open = { stockLength: stock, isRemnant: false, indices: [], used: -kerf };
            bars.push(open);
          }
          open.used += kerf + length;
          open.indices.push(index);
        });
        return { bars: bars.map(({ used, ...bar }) => bar), unplaced: [] };
      },
    };
  },
});
const P = window.BrennholtMountingProduction;
const members = Array.from({ length: 5 }, (_, i) => ({
  id: `m${i}`,
  kind: i < 2 ? 'rail' : 'brace',
  a: { x: 100 * i, y: 0 },
  b: { x: 100 * i, y: 200 },
  poly: [{ x: 100 * i - 10, y: 0 }, { x: 100 * i + 10, y: 0 }, { x: 100 * i + 10, y: 200 }, { x: 100 * i - 10, y: 200 }],
  profileWidthMm: 20,
  lengthMm: 5,
  startCutDeg: 0,
  endCutDeg: 0,
}));
const frame = { bounds: { x: -10, y: 0, width: 420, height: 200 }, members };
const plan = await P.plan(frame, { stock: 6000, kerf: 3.2, trim: 10, minimum: 0, remnants: '' }, 1000);
const times = [];
let pages = [];
for (let run = 0; run < RUNS; run++) {
  const started = performance.now();
  pages = P.pages(frame, plan, 'Bench');
  times.push(performance.now() - started);
}
const result = {
  pieces: plan.pieces.length,
  bars: plan.bars.length,
  pages: pages.length,
  bytes: pages.reduce((sum, p) => sum + p.length, 0),
  medianMs: Math.round(times.sort((a, b) => a - b)[Math.floor(RUNS / 2)]),
  runsMs: times.map(Math.round),
  targetMs: TARGET_MS,
  loadAverage: loadavg()[0],
};
console.log(JSON.stringify(result, null, 2));
mkdirSync(path.dirname(output), { recursive: true });
writeFileSync(output, `${JSON.stringify(result, null, 2)}\n`);
