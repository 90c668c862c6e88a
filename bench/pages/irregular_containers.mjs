// Measures two preparations of the packing modes through the real program:
// 1. an offcut container of 3000 × 1500 mm at 0.5 mm per pixel (18 Mpx), from the drawing on
//    the canvas to its material runs and through the native erosion (`__irRasterizeContainer`).
//    Target: under 1.5 s on 2 cores.
// 2. `BrennholtRectangles.prepare` of 2,000 rectangle plates (the job built from the part
//    workspace and the native prepare answer). Reported, no target.
// The program, Chromium and the script are pinned to the given cores.
//   node bench/pages/irregular_containers.mjs [velmora_desktop] [result.json or ""] [cores, e.g. 2,3]
// Build first: cmake --preset release && cmake --build --preset release

import { spawn } from 'node:child_process';
import { loadavg } from 'node:os';
import path from 'node:path';

import { root, runPageBenchmark } from './serve_program.mjs';

const binary = process.argv[2] ?? path.join(root, 'build/release/app/velmora_desktop');
const output = process.argv[3] || path.join(root, 'bench/pages/results/irregular_containers.json');
const cores = process.argv[4] ?? '0,1';
const RUNS = 3;
const TARGET_MS = 1500;

// An offcut with a curved edge and two cut-outs, 3000 × 1500 mm.
const CONTAINER =
  '<svg xmlns="http://www.w3.org/2000/svg" width="3000mm" height="1500mm" viewBox="0 0 3000 1500">' +
  '<path fill-rule="evenodd" d="M0 0 H2600 C2850 200 3000 600 3000 1500 H0 Z M400 300 H900 V700 H400 Z M1500 900 a200 200 0 1 0 0.1 0 Z"/></svg>';

function plates(count) {
  const columns = 50;
  const body = Array.from({ length: count }, (_, i) => {
    const w = 40 + (i % 7) * 10;
    const h = 30 + (i % 5) * 8;
    return `<rect x="${(i % columns) * 120}" y="${Math.floor(i / columns) * 100}" width="${w}" height="${h}"/>`;
  }).join('');
  return `<svg xmlns="http://www.w3.org/2000/svg" width="6000mm" height="4000mm" viewBox="0 0 6000 4000">${body}</svg>`;
}

const loads = () => loadavg().map((value) => Number(value.toFixed(2)));

async function measure(page) {
  const loadAtStart = loads();
  const containerRuns = [];
  for (let run = 0; run < RUNS; run++) {
    containerRuns.push(
      await page.evaluate(async (text) => {
        const t0 = performance.now();
        const prepared = await __irRasterizeContainer(text, 0.5, 15);
        return { totalMs: Math.round(performance.now() - t0), GW: prepared.GW, GH: prepared.GH, areaM2: prepared.areaMm2 / 1e6 };
      }, CONTAINER),
    );
  }
  console.log(`container runs: ${JSON.stringify(containerRuns)}`);
  // A fresh user folder starts with the sample drawings; only the plates may be nested.
  await page.evaluate(() => [...bhSourceState.sources].forEach((source) => bhDeleteSource(source.id)));
  await page.setInputFiles('#bhSourceFiles', { name: 'plates2000.svg', mimeType: 'image/svg+xml', buffer: Buffer.from(plates(2000)) });
  await page.waitForFunction(() => window.__brennholtSourceReady === true && window.sourceArchive?.physicalParts?.length === 2000, null, { timeout: 1200000 });
  const prepareRuns = [];
  for (let run = 0; run < RUNS; run++) {
    prepareRuns.push(
      await page.evaluate(async () => {
        const t0 = performance.now();
        const packet = await BrennholtRectangles.prepare();
        return { totalMs: Math.round(performance.now() - t0), parts: packet.nativeJob.parts.length, registry: packet.registry.length };
      }),
    );
  }
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const containerMs = median(containerRuns.map((r) => r.totalMs));
  return {
    benchmark: 'container preparation 3000 × 1500 mm at 0.5 mm/px; rectangle prepare of 2,000 plates',
    binary: path.relative(root, binary),
    cores,
    container: { targetMs: TARGET_MS, medianMs: containerMs, withinTarget: containerMs < TARGET_MS, runs: containerRuns },
    rectanglePrepare: { medianMs: median(prepareRuns.map((r) => r.totalMs)), runs: prepareRuns },
    loadAverage: { start: loadAtStart, end: loads() },
  };
}

if (process.env.BRENNHOLT_BENCH_CORES === cores) {
  await runPageBenchmark(binary, output, measure);
} else {
  const pinned = spawn('taskset', ['-c', cores, process.execPath, ...process.argv.slice(1)], {
    stdio: 'inherit',
    env: { ...process.env, BRENNHOLT_BENCH_CORES: cores },
  });
  pinned.on('exit', (code) => process.exit(code ?? 1));
}
