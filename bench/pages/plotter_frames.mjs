// Measures plotter frames in Chromium against the real program: a source of 500 words (three
// letters each, of different heights, on a 20 × 25 grid) that respects its grouping, framed
// "stepped" with a 3 mm offset. Timed: the frame layer of the composite build (measuring 1,500
// letters, 500 outlines and their checks) and the attach of the frames to the physical parts;
// once with real frames (in the composite) and once with virtual ones (built at the attach).
// Target: frame layer + attach of the real frames under 2 s (median wall time). The plain
// composite build and the whole physical part build are measured too, for scale; the 1-minute
// load average and the page thread's CPU time are recorded with the figures.
//   node bench/pages/plotter_frames.mjs [path/to/velmora_desktop] [result.json]
// Page code runs in Chromium, so any build of the program serves: the dev build is fine.

import { loadavg } from 'node:os';
import path from 'node:path';

import { root, runPageBenchmark, timedPageStep } from './serve_program.mjs';

const binary = process.argv[2] ?? path.join(root, 'build/release/app/velmora_desktop');
const output = process.argv[3] ?? path.join(root, 'bench/pages/results/plotter_frames.json');
const WORDS = 500;
const RUNS = 5;
const TARGET_MS = 2000;

function words() {
  const groups = [];
  for (let i = 0; i < WORDS; i++) {
    const x = (i % 20) * 90;
    const y = Math.floor(i / 20) * 60;
    const h = [30, 22, 36];
    const letters = [0, 1, 2].map((k) => `<rect x="${k * 24}" y="${(i + k) % 3 * 4}" width="18" height="${h[(i + k) % 3]}"/>`).join('');
    groups.push(`<g transform="translate(${x} ${y})">${letters}</g>`);
  }
  return `<svg xmlns="http://www.w3.org/2000/svg" width="1800mm" height="1500mm" viewBox="0 0 1800 1500">${groups.join('')}</svg>`;
}

const STEPS = {
  prepare: ({ svg, enabled }) => {
    window.benchSource = { id: 'bench_words', type: 'svg', displayName: 'words', svg, enabled: true, qty: 1, grooveMode: false, respectGrouping: true, objectCount: 0, preprocess: { plotter: { enabled, marginMm: 3, mode: 'stepped' } } };
    bhSourceState.sources = [window.benchSource];
    const start = performance.now();
    window.benchPlain = bhPPPlainComposite([window.benchSource]);
    return { wallMs: performance.now() - start };
  },
  frames: () => {
    const start = performance.now();
    window.benchComposite = bhInjectPlotterFrames(window.benchPlain, [window.benchSource]);
    return { wallMs: performance.now() - start, frames: (window.benchComposite.match(/data-brennholt-plotter-frame="1"/g) ?? []).length };
  },
  load: () => {
    loadText(window.benchComposite, 'words.svg');
    return { wallMs: 0 };
  },
  parts: () => {
    const attach = window.bhAttachPlotterFrames;
    let attachMs = 0;
    window.bhAttachPlotterFrames = (...args) => {
      const start = performance.now();
      try {
        return attach(...args);
      } finally {
        attachMs = performance.now() - start;
      }
    };
    try {
      const start = performance.now();
      const built = bhBuildPhysicalPartWorkspace();
      const wallMs = performance.now() - start;
      const reserved = built.workspace.querySelectorAll('[data-brennholt-group-proxy="stepped"]').length;
      return { wallMs, attachMs, parts: built.roots, reserved, mappingReady: sourceArchive.mappingReady };
    } finally {
      window.bhAttachPlotterFrames = attach;
    }
  },
};

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const svg = words();

await runPageBenchmark(binary, output, async (page, cdp) => {
  const load = loadavg()[0];
  const runs = { real: [], virtual: [] };
  for (let run = 0; run < RUNS; run++) {
    for (const kind of ['real', 'virtual']) {
      const plain = await timedPageStep(page, cdp, STEPS.prepare, { svg, enabled: kind === 'real' });
      const frames = await timedPageStep(page, cdp, STEPS.frames);
      await page.evaluate(STEPS.load);
      const parts = await timedPageStep(page, cdp, STEPS.parts);
      runs[kind].push({ plain, frames, parts });
    }
  }
  const figures = (kind) => {
    const list = runs[kind];
    return {
      frameElements: list[0].frames.frames,
      physicalParts: list[0].parts.parts,
      reservedStepped: list[0].parts.reserved,
      mappingReady: list[0].parts.mappingReady,
      frameLayerMedianMs: median(list.map((r) => r.frames.wallMs)),
      attachMedianMs: median(list.map((r) => r.parts.attachMs)),
      partBuilderMedianMs: median(list.map((r) => r.parts.wallMs)),
      plainCompositeMedianMs: median(list.map((r) => r.plain.wallMs)),
      frameLayerAndAttachMedianMs: median(list.map((r) => r.frames.wallMs + r.parts.attachMs)),
      frameLayerAndPartBuilderCpuMedianMs: median(list.map((r) => r.frames.cpuMs + r.parts.cpuMs)),
    };
  };
  const result = { benchmark: 'plotter_frames', words: WORDS, letters: 3 * WORDS, runs: RUNS, loadAverage1m: load, real: figures('real'), virtual: figures('virtual'), targetMs: TARGET_MS };
  result.meetsTarget = result.real.frameLayerAndAttachMedianMs < TARGET_MS;
  return result;
});
