// Time from opening the boxes page's 3-D tab to the first rendered frame of the default box with
// its frame (the viewer's ready message, sent after the first render), in headless Chromium with
// SwiftShader WebGL. Each run opens a fresh page and waits 4 s on the first tab, in which the page
// fetches the 3-D scripts. Target: under 3 s (median of 5).
//   node bench/pages/composite_box_3d.mjs [result.json]   (`taskset -c 0,1` pins it to two cores)
import { mkdirSync, writeFileSync } from 'node:fs';
import { availableParallelism, loadavg } from 'node:os';
import path from 'node:path';

import { root } from './serve_program.mjs';
import { launch, openBoxes } from '../../web/tests/box_page_browser.mjs';

const output = process.argv[2] ?? path.join(root, 'bench/pages/results/composite_box_3d.json');
const RUNS = 5;
const TARGET_MS = 3000;

const browser = await launch({ webgl: true });
const times = [];
try {
  for (let run = 0; run < RUNS; run++) {
    const { frame, context } = await openBoxes(browser);
    await new Promise((resolve) => setTimeout(resolve, 4000)); // the page as a user finds it: scripts fetched while idle
    const ms = await frame.evaluate(async () => {
      const started = performance.now();
      document.querySelector('[data-tab="3d"]').click();
      while (!window.BrennholtCompositePage.viewer()) await new Promise((resolve) => setTimeout(resolve, 5));
      await window.BrennholtCompositePage.viewer().ready;
      return performance.now() - started;
    });
    times.push(ms);
    await context.close();
  }
} finally {
  await browser.close();
}
const sorted = [...times].sort((a, b) => a - b);
const result = { medianMs: Math.round(sorted[Math.floor(RUNS / 2)]), runsMs: times.map(Math.round), targetMs: TARGET_MS, loadAverage: loadavg()[0], cores: availableParallelism() };
console.log(JSON.stringify(result, null, 2));
mkdirSync(path.dirname(output), { recursive: true });
writeFileSync(output, `${JSON.stringify(result, null, 2)}\n`);
