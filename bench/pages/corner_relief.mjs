// Measures corner reliefs in Chromium against the real program: a lettering source of 1,001
// contours (77 lines of BRENNHOLT set in DejaVu Sans Bold, 9 letters and 4 counters each) in
// 10 copies. Timed: the detection of its candidate corners, and the injection into the
// composite of the 10 copies, merged into the contours (polygon merge and exact splice) and, as
// a figure of its own, as separate lines. Target: detection + merged injection under 3 s
// (median wall time). The plain composite build is measured too, for scale; the 1-minute load
// average and the page thread's CPU time, the steadier figure on a shared machine, are
// recorded with the figures. The merged injection's own figure leaves out the parse of the
// composite: the build hands its drawing to the relief layer.
//   node bench/pages/corner_relief.mjs [path/to/velmora_desktop] [result.json]
// Page code runs in Chromium, so any build of the program serves: the dev build is fine.

import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import path from 'node:path';

import { root, runPageBenchmark, timedPageStep } from './serve_program.mjs';

const binary = process.argv[2] ?? path.join(root, 'build/release/app/velmora_desktop');
const output = process.argv[3] ?? path.join(root, 'bench/pages/results/corner_relief.json');
const LINES = 77;
const COPIES = 10;
const RUNS = 5;
const TARGET_MS = 3000;

// The fixture's glyph paths, without ids, one translated group per line of lettering.
function lettering() {
  const word = readFileSync(path.join(root, 'tests/e2e/fixtures/lettering/brennholt_dejavu_bold.svg'), 'utf8');
  const glyphs = [...word.matchAll(/<path [^>]*d="([^"]+)"/g)].map((match) => `<path d="${match[1]}"/>`).join('');
  const lines = [];
  for (let i = 0; i < LINES; i++) lines.push(`<g transform="translate(0 ${i * 190})">${glyphs}</g>`);
  return `<svg xmlns="http://www.w3.org/2000/svg" width="1010mm" height="${LINES * 190}mm" viewBox="0 0 1010 ${LINES * 190}"><g fill="#292827">${lines.join('')}</g></svg>`;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The steps, each in its own call so that the page thread's CPU time of each can be read.
const STEPS = {
  detect: ({ svg, copies }) => {
    const start = performance.now();
    const source = { id: 'bench_lettering', type: 'svg', displayName: 'lettering', svg, enabled: true, qty: copies, grooveMode: false, respectGrouping: false, objectCount: 0 };
    const cfg = bhPPCfg(source);
    const bones = bhPPDetectCandidates(source);
    const wallMs = performance.now() - start;
    Object.assign(cfg, { bones, applied: true });
    cfg.generated = {
      target: 'cut',
      toolDiameterMm: cfg.toolDiameterMm,
      maxAngleDeg: cfg.maxAngleDeg,
      extraReachMm: cfg.extraReachMm,
      outputMode: 'merge',
      reliefModel: BH_PP_MODEL,
      sourceHash: bhPPSourceHash(source),
      generatedAt: Date.now(),
    };
    window.benchSource = source;
    return { bones: bones.length, wallMs };
  },
  plain: () => {
    const start = performance.now();
    window.benchPlain = bhPPPlainComposite([window.benchSource]);
    const wallMs = performance.now() - start;
    return { contours: bhPPOwnerIndex(window.BrennholtSvg.parse(window.benchPlain).documentElement).get('bench_lettering::0').length, wallMs };
  },
  // The build hands its drawing to the relief layer, as in the workbench.
  merge: () => {
    const start = performance.now();
    window.benchMerged = bhPPInjectComposite(window.benchPlain, [window.benchSource]);
    return { wallMs: performance.now() - start };
  },
  mergeFigures: () => {
    const root = window.BrennholtSvg.parse(window.benchMerged).documentElement;
    window.benchMerged = null;
    const figure = (name) => Number(root.getAttribute(`data-brennholt-preprocess-${name}`));
    return { mergedOwners: figure('merge-owners'), mergedBones: figure('merge-bones'), failedOwners: figure('merge-failed'), exactOwners: figure('original-geometry-exact-owners'), fallbackOwners: figure('original-geometry-fallback-owners') };
  },
  separate: () => {
    const cfg = bhPPCfg(window.benchSource);
    cfg.outputMode = 'separate';
    cfg.generated.outputMode = 'separate';
    window.benchPlain = bhPPPlainComposite([window.benchSource]);
    const start = performance.now();
    const text = bhPPInjectComposite(window.benchPlain, [window.benchSource]);
    return { reliefLines: (text.match(/data-brennholt-preprocess-corner-relief="1"/g) ?? []).length, wallMs: performance.now() - start };
  },
};

const svg = lettering();

await runPageBenchmark(binary, output, async (page, cdp) => {
  const load = loadavg()[0];
  const runs = [];
  for (let run = 0; run < RUNS; run++) {
    const detect = await timedPageStep(page, cdp, STEPS.detect, { svg, copies: COPIES });
    const plain = await timedPageStep(page, cdp, STEPS.plain);
    const merge = await timedPageStep(page, cdp, STEPS.merge);
    Object.assign(merge, await page.evaluate(STEPS.mergeFigures));
    const separate = await timedPageStep(page, cdp, STEPS.separate);
    runs.push({ detect, plain, merge, separate });
  }
  const medianOf = (step, key) => median(runs.map((r) => r[step][key]));
  const result = {
    benchmark: 'corner_relief',
    contours: runs[0].plain.contours,
    copies: COPIES,
    bones: runs[0].detect.bones,
    mergedOwners: runs[0].merge.mergedOwners,
    mergedBones: runs[0].merge.mergedBones,
    failedOwners: runs[0].merge.failedOwners,
    exactOwners: runs[0].merge.exactOwners,
    fallbackOwners: runs[0].merge.fallbackOwners,
    reliefLines: runs[0].separate.reliefLines,
    runs: RUNS,
    loadAverage1m: load,
    detectMedianMs: medianOf('detect', 'wallMs'),
    mergedInjectionMedianMs: medianOf('merge', 'wallMs'),
    separateInjectionMedianMs: medianOf('separate', 'wallMs'),
    plainCompositeMedianMs: medianOf('plain', 'wallMs'),
    detectAndMergeMedianMs: median(runs.map((r) => r.detect.wallMs + r.merge.wallMs)),
    detectAndMergeCpuMedianMs: median(runs.map((r) => r.detect.cpuMs + r.merge.cpuMs)),
    targetMs: TARGET_MS,
  };
  result.meetsTarget = result.detectAndMergeMedianMs < TARGET_MS;
  return result;
});
