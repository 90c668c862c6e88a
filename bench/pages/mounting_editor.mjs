// Mounting editor figures against the real program: a 30-letter sign (the block letters I, L,
// H, T, O six times, each outline subdivided to about 5,000 vertices) with a frame, overhang
// supports on and hand-written centrelines (the centreline pipeline has its own benchmark).
// Timed, each the median of RUNS:
//  1. a full build (`prepare` on a fresh parts list: every native call, no cache);
//  2. a rerun after a hole-spacing change (the layout is reused);
//  3. one drag preview frame (the local frame geometry of a moved rail and the redraw).
// Targets: build under 4 s, rerun under 1 s, drag frame under 16 ms.
//   node bench/pages/mounting_editor.mjs [path/to/velmora_desktop] [result.json] [vertices per letter]
// A build that the native side refuses (its work limit) is recorded with its message.
import { loadavg } from 'node:os';
import path from 'node:path';

import { root, runPageBenchmark } from './serve_program.mjs';
import { blockLetters, input } from '../../tests/e2e/mounting_fixtures.mjs';

const binary = process.argv[2] ?? path.join(root, 'build/bench/app/velmora_desktop');
const output = process.argv[3] ?? path.join(root, 'bench/pages/results/mounting_editor.json');
const RUNS = 5;
const VERTICES_PER_LETTER = Number(process.argv[4] ?? 5000);
const TARGETS = { buildMs: 4000, rerunMs: 1000, dragFrameMs: 16 };

// Each ring's edges split evenly so that the letter has about VERTICES_PER_LETTER vertices.
function densify(polys) {
  const total = polys.reduce((sum, ring) => sum + ring.length, 0);
  const per = Math.max(1, Math.round(VERTICES_PER_LETTER / total));
  return polys.map((ring) =>
    ring.flatMap((p, i) => {
      const q = ring[(i + 1) % ring.length];
      return Array.from({ length: per }, (_, k) => ({ x: p.x + ((q.x - p.x) * k) / per, y: p.y + ((q.y - p.y) * k) / per }));
    }),
  );
}

function sign() {
  const letters = [];
  for (let copy = 0; copy < 6; copy++) letters.push(...blockLetters(copy * 360).map((l) => ({ ...l, polys: densify(l.polys) })));
  return input(letters, 'bench:1', 'Bench');
}

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

await runPageBenchmark(binary, output, async (page) => {
  const { input: desktopInput, lines } = sign();
  await page.evaluate(async () => {
    const frame = document.createElement('iframe');
    frame.id = 'mountingBenchFrame';
    frame.style.cssText = 'position:fixed;left:0;top:0;width:1400px;height:900px;z-index:100';
    frame.src = './mounting/editor/index.html';
    document.body.append(frame);
    await new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
  });
  const editor = page.frame({ url: /mounting\/editor\/index\.html/ });
  await editor.waitForFunction(() => window.BrennholtMountingEditor);
  // Hand-written centrelines through the centreline service's interface.
  await editor.evaluate((byOwner) => {
    let key = 0;
    const M = window.BrennholtCenterlineMaterial;
    const fake = {
      get sourceKey() {
        return key;
      },
      async prepareSource(svg, parts) {
        key++;
        for (const part of parts) part.box = M.bounds(part.polys);
      },
      async analyze(part) {
        const box = part.box;
        const rel = (p) => ({ x: p.x - box.x, y: p.y - box.y });
        const out = byOwner[part.owner].map((l) => ({ ...l, points: l.points.map(rel), segments: l.segments.map((s) => ({ ...s, p: s.p.map(rel) })) }));
        const meta = { profile: 'geometric', resolution: 10, topology: { endpoints: 0, junctions: 0, cycles: 0 } };
        out.analysisMeta = meta;
        return { lines: out, meta };
      },
    };
    Object.defineProperty(window, 'BrennholtLabCenterline', { configurable: true, get: () => fake, set() {} });
  }, lines);

  const builds = [];
  const reruns = [];
  const drags = [];
  let summary = null;
  for (let run = 0; run < RUNS; run++) {
    const measured = await editor.evaluate(async (desktopInput) => {
      try {
        return await measureOnce(desktopInput);
      } catch (error) {
        return { error: error.message };
      }
      async function measureOnce(desktopInput) {
      const cfg = { enabled: true, diameterMm: 4, edgeMm: 3, stepMm: 150, density: 100, editor: { inputKey: desktopInput.key, values: { frameEnabled: true } } };
      // A fresh copy: new part objects, so no cache helps the full build.
      const started = performance.now();
      const snapshot = await window.BrennholtMountingEditor.prepare(JSON.parse(JSON.stringify(desktopInput)), cfg);
      const buildMs = performance.now() - started;

      const lab = window.MountingLab;
      document.getElementById('density').value = '200';
      const rerunStart = performance.now();
      await lab.run();
      const rerunMs = performance.now() - rerunStart;

      const result = lab.state.result;
      const frame = result.frame;
      const times = [];
      for (let k = 0; k < 20; k++) {
        const t0 = performance.now();
        const shape = window.BrennholtNativeFrameGeometry.preview({
          bounds: frame.letterBounds,
          rows: [frame.rows[0] + (k % 5) * 0.5, frame.rows[1]],
          width: frame.width,
          extension: frame.extension,
          ends: frame.railEnds,
          braces: frame.braces,
          overhangs: [],
          sides: frame.sides,
        });
        lab.state.result = { ...result, frame: { ...frame, ...shape, members: [] } };
        lab.state.draggingFrame = { kind: 'rail' };
        lab.draw();
        document.getElementById('preview').getBoundingClientRect();
        times.push(performance.now() - t0);
      }
      lab.state.draggingFrame = null;
      lab.state.result = result;
      lab.draw();
      return {
        buildMs,
        rerunMs,
        dragMs: times.slice().sort((a, b) => a - b)[10],
        holes: snapshot.result.holes.length,
        members: snapshot.result.frame.members.length,
        overhangs: snapshot.result.frame.overhangs.length,
        vertices: desktopInput.parts.reduce((sum, p) => sum + p.polys.reduce((s, r) => s + r.length, 0), 0),
      };
      }
    }, desktopInput);
    if (measured.error) return { letters: desktopInput.parts.length, verticesPerLetter: VERTICES_PER_LETTER, error: measured.error, targets: TARGETS, loadAverage: loadavg()[0] };
    builds.push(measured.buildMs);
    reruns.push(measured.rerunMs);
    drags.push(measured.dragMs);
    summary = measured;
  }
  return {
    letters: desktopInput.parts.length,
    verticesPerLetter: VERTICES_PER_LETTER,
    vertices: summary.vertices,
    holes: summary.holes,
    members: summary.members,
    overhangSegments: summary.overhangs,
    buildMs: Math.round(median(builds)),
    rerunMs: Math.round(median(reruns)),
    dragFrameMs: Number(median(drags).toFixed(2)),
    runs: { builds: builds.map(Math.round), reruns: reruns.map(Math.round), drags: drags.map((v) => Number(v.toFixed(2))) },
    targets: TARGETS,
    loadAverage: loadavg()[0],
  };
});
