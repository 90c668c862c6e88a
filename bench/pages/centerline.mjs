// Centreline engine and pipeline figures on the ten-letter sign "BRENNHOLTS":
//  1. `run` in node on a 4200 × 2000 mask of the word, once per profile, each in a fresh
//     process: the engine's own stats.ms, the wall time and the process's peak memory.
//  2. `prepareSource` of the sign in Chromium against the real program: the wall time, each
//     profile's stats.ms in its worker and the browser's peak memory while it runs.
// Target: under 8 s per engine run on two cores (the worker's limit is 30 s). Run pinned:
//   taskset -c 0,1 node bench/pages/centerline.mjs [path/to/velmora_desktop] [result.json] [picture.png]
// The picture shows the letters with their centrelines (kept out of the repository).
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';

import { launchChromium, root, startProgram } from './serve_program.mjs';
import { PROFILES, loadCenterline, rasterizeParts } from '../../web/tests/centerline_harness.mjs';
import { sign, signPicture } from '../../web/tests/centerline_sign.mjs';

const MASK_W = 4200;
const MASK_H = 2000;
const TARGET_MS = 8000;

// The word on a 4200 × 2000 raster: its longer side fills the width, centred vertically.
function wordMask() {
  const { parts, viewBox } = sign();
  const { mask, w, h } = rasterizeParts(parts, viewBox, MASK_W - 24);
  const out = new Float32Array(MASK_W * MASK_H);
  const top = Math.floor((MASK_H - h) / 2);
  for (let y = 0; y < h; y++) out.set(mask.subarray(y * w, y * w + Math.min(w, MASK_W)), (top + y) * MASK_W);
  return out;
}

if (process.argv[2] === '--engine-run') {
  const profile = process.argv[3];
  const engine = loadCenterline().createNeonEngine();
  const mask = wordMask();
  const started = performance.now();
  const result = engine.run({ mask, w: MASK_W, h: MASK_H, opt: PROFILES[profile] });
  const wallMs = performance.now() - started;
  const { stats } = result;
  process.stdout.write(
    JSON.stringify({ profile, ms: stats.ms, wallMs, peakMB: process.resourceUsage().maxRSS / 1024, edges: result.edges.length, components: stats.components, outside: stats.outside }),
  );
  process.exit(0);
}

const binary = process.argv[2] ?? path.join(root, 'build/release/app/velmora_desktop');
const output = process.argv[3] ?? path.join(root, 'bench/pages/results/centerline.json');
const picture = process.argv[4] ?? path.join(tmpdir(), 'centerline_sign.png');
const here = new URL(import.meta.url).pathname;

const engineRuns = [];
for (const profile of ['mixed', 'geometric', 'curves']) {
  const text = execFileSync(process.execPath, [here, '--engine-run', profile], { encoding: 'utf8', maxBuffer: 1 << 20 });
  engineRuns.push(JSON.parse(text));
  console.log(`engine ${profile}: stats.ms ${engineRuns.at(-1).ms.toFixed(0)} ms, peak ${engineRuns.at(-1).peakMB.toFixed(0)} MB`);
}

function boxOf(polys) {
  const xs = polys.flat().map((p) => p.x);
  const ys = polys.flat().map((p) => p.y);
  return { x: Math.min(...xs), y: Math.min(...ys), width: Math.max(...xs) - Math.min(...xs), height: Math.max(...ys) - Math.min(...ys) };
}

// Resident memory of a process's descendants, in MB, leaving out the subtree of `skip`.
function treeRssMB(pid, skip) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      // The process ended meanwhile.
    }
  }
  let total = 0;
  const stack = [...(children.get(pid) || [])].filter((p) => p !== skip);
  while (stack.length) {
    const p = stack.pop();
    try {
      const status = readFileSync(`/proc/${p}/status`, 'utf8');
      total += Number((/VmRSS:\s+(\d+)/.exec(status) || [0, 0])[1]) / 1024;
    } catch {
      continue;
    }
    stack.push(...(children.get(p) || []));
  }
  return total;
}

const userFolder = mkdtempSync(path.join(tmpdir(), 'brennholt-bench-'));
const { child, url } = startProgram(binary, userFolder);
const launchUrl = await url;
const browser = await launchChromium();
const page = await browser.newPage({ viewport: { width: 1600, height: 400 } });
await page.goto(launchUrl);
await page.waitForFunction(() => window.__BRENNHOLT__ !== undefined);
for (const script of ['vendor/svgpath.js', ...['material', 'client', 'source', 'vector-walls', 'curve-bends', 'stroke-recovery', 'curve-junctions', 'pipeline'].map((m) => `centerline/analysis/${m}.js`)]) {
  await page.addScriptTag({ url: new URL(script, page.url()).href });
}

// Peak browser memory per profile run, sampled while the run's worker works.
const peaks = {};
let current = null;
await page.exposeFunction('__benchRun', (profile, phase) => {
  current = phase === 'start' ? profile : null;
});
const sampler = setInterval(() => {
  // Chromium runs as children of this process, beside the program.
  if (current) peaks[current] = Math.max(peaks[current] || 0, treeRssMB(process.pid, child.pid));
}, 25);
const { parts, svg, viewBox } = sign();
const pipeline = await page.evaluate(
  async ({ svg, parts }) => {
    const client = window.BrennholtCenterlineClient;
    const real = client.run;
    const runs = [];
    client.run = async (payload, options) => {
      const profile = payload.opt.geometric ? 'geometric' : payload.opt.mixed ? 'mixed' : 'curves';
      await window.__benchRun(profile, 'start');
      const started = performance.now();
      try {
        const result = await real(payload, options);
        runs.push({ profile, ms: result.stats.ms, wallMs: performance.now() - started, pixels: payload.w * payload.h });
        return result;
      } finally {
        await window.__benchRun(profile, 'end');
      }
    };
    const started = performance.now();
    await window.BrennholtCenterlines.prepareSource(svg, parts, 1);
    const totalMs = performance.now() - started;
    const letters = [];
    for (const part of parts) letters.push(await window.BrennholtCenterlines.analyze(part));
    client.run = real;
    return { totalMs, runs, letters: letters.map((l) => ({ lines: l.lines, meta: { profile: l.meta.profile, resolution: l.meta.resolution, topology: l.meta.topology } })) };
  },
  { svg, parts },
);
clearInterval(sampler);

// The picture: letters in grey, their centrelines in orange with the segment joints in blue,
// as an SVG beside the PNG that Chromium draws of it.
const drawn = signPicture(parts.map((part) => ({ ...part, box: boxOf(part.polys) })), pipeline.letters, viewBox);
writeFileSync(picture.replace(/\.png$/, '') + '.svg', drawn);
await page.setViewportSize({ width: Math.ceil(viewBox[2] * 2), height: Math.ceil(viewBox[3] * 2) });
await page.setContent(`<body style="margin:0">${drawn.replace('<svg ', `<svg width="${viewBox[2] * 2}" height="${viewBox[3] * 2}" `)}</body>`);
await page.locator('svg').screenshot({ path: picture });
await browser.close();
child.kill('SIGTERM');
rmSync(userFolder, { recursive: true, force: true });

const figures = {
  when: new Date().toISOString(),
  load: loadavg()[0],
  cpus: 'taskset -c 0,1',
  targetMs: TARGET_MS,
  engine: engineRuns,
  prepareSource: {
    totalMs: pipeline.totalMs,
    runs: pipeline.runs.map((r) => ({ ...r, peakBrowserMB: peaks[r.profile] ?? null })),
    letters: pipeline.letters.map((l) => ({ profile: l.meta.profile, resolution: l.meta.resolution, topology: l.meta.topology, lines: l.lines.length })),
  },
  picture,
};
for (const r of figures.prepareSource.runs) console.log(`worker ${r.profile}: stats.ms ${r.ms.toFixed(0)} ms on ${r.pixels} px, browser peak ${r.peakBrowserMB?.toFixed(0)} MB`);
console.log(`prepareSource: ${pipeline.totalMs.toFixed(0)} ms; picture ${picture}`);
mkdirSync(path.dirname(output), { recursive: true });
writeFileSync(output, `${JSON.stringify(figures, null, 2)}\n`);
