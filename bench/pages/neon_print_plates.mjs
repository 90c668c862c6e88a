// The combined export of the 3-D print page for a 220 × 220 bed, on a 0.8 m sign (10 stroke
// letters 100 mm high) and a 2 m sign (25 letters), each with countersunk mounting holes and
// underlined by one stroke as long as the sign: the whole-layout model built once in the page's
// housing worker, then, timed, the export workspace's print worker of the real program: the
// parts analysed, cut by the automatic search with tongue-and-groove joints, numbered and
// engraved, packed onto plates by the program's raster engine through the host, and the plates
// STL produced. Target: under 90 s on 2 cores. Reports cuts, pieces and plates. Run pinned:
//   taskset -c 0,1 node bench/pages/neon_print_plates.mjs [velmora_desktop] [result.json]
// BENCH_WORDS (comma-separated) replaces the two signs' words.
import { loadavg } from 'node:os';
import path from 'node:path';

import { sign } from '../../tests/e2e/neon_print_housing_fixtures.mjs';
import { root, runPageBenchmark } from './serve_program.mjs';

const binary = process.argv[2] || path.join(root, 'build/dev/app/velmora_desktop');
const output = process.argv[3] || path.join(root, 'bench/pages/results/neon_print_plates.json');
const WORDS = (process.env.BENCH_WORDS || 'BRENNHOLTS,BRENNHOLTSBRENNHOLTSBRENN').split(',');
const TARGET_MS = 90000;

await runPageBenchmark(binary, output, async (page) => {
  await page.evaluate(() => window.BrennholtAPI.tabs.activate('printing'));
  const frame = await (await page.waitForSelector('#printingModeFrame[src]')).contentFrame();
  page.on('console', (message) => console.error(`[page] ${message.text()}`));
  await frame.waitForFunction(() => window.NeonPrintLab?.ready === true, null, { timeout: 30000 });
  const signs = [];
  for (const word of WORDS) {
    const result = await frame.evaluate(measureSign, underlined(word));
    if (result.error) throw new Error(result.error);
    signs.push({ letters: word.length, lengthMm: 80 * word.length - 30, ...result });
  }
  return { when: new Date().toISOString(), load: loadavg()[0], targetMs: TARGET_MS, signs };
});

// The letters of `word` and an underline stroke under the whole sign, which the search has to cut.
function underlined(word) {
  const job = { ...sign(word), generationScope: 'all' };
  job.paths.push({ closed: false, points: [[0, 130], [80 * word.length - 30, 130]] });
  job.elements.push({ indices: [job.paths.length - 1] });
  job.repeatPlan.copies.push(null);
  return job;
}

// Runs in the print page: builds the layout, then times the export workspace's worker on it.
async function measureSign(job) {
  const { defaultSection } = await import('/neon_print/section_editor.mjs');
  const { createDesktop } = await import('/neon_print/host_adapter.mjs');
  const desktop = createDesktop(window.parent.BrennholtAPI.printing);
  const housing = new Worker('/neon_print/housing_worker.mjs', { type: 'module' });
  const built = await new Promise((resolve) => {
    housing.onmessage = ({ data }) => {
      if (data.overlaps) housing.postMessage({ continueAfterOverlap: true });
      else if (data.stl || 'error' in data) resolve(data);
    };
    housing.postMessage({ ...job, params: { ...defaultSection(), endStyle: 'straight' } });
  });
  housing.terminate();
  if (!built.model) return { error: built.error };
  const { model } = built;
  const worker = new Worker('/neon_print/print_worker.mjs', { type: 'module' });
  let id = 0;
  const solves = [];
  const ask = (action, extra = {}) =>
    new Promise((resolve, reject) => {
      const mine = ++id;
      worker.onmessage = async ({ data }) => {
        if (data.packing) {
          const started = performance.now();
          const plan = await desktop.packSheet(data.packing.request).catch((error) => ({ error: String(error.message) }));
          solves.push(performance.now() - started);
          worker.postMessage({ packingResponse: { solverId: data.packing.solverId, ...(plan.error ? { error: plan.error } : { plan }) } });
          return;
        }
        if (data.id !== mine) return;
        if (data.error) reject(new Error(data.error));
        else resolve(data.result);
      };
      worker.postMessage({ id: mine, action, bed: [220, 220], joints: { enabled: true, clearance: 0.1 }, ...extra });
    });
  console.log(`housing built: ${model.triangles} triangles`);
  const started = performance.now();
  const analysed = await ask('analyse', { model: { vertices: model.vertices, indices: model.indices, profile: model.profile, preparedPaths: model.preparedPaths, holes: model.holes } });
  console.log(`analysed: ${analysed.parts.length} parts`);
  const cut = await ask('autoCut', { mode: 'balanced' });
  console.log(`cut: ${cut.cuts.length} cuts`);
  const cutMs = performance.now() - started;
  const plates = await ask('exportCombined');
  const ms = performance.now() - started;
  worker.terminate();
  // How far the plates reach from the origin, where the STL's single precision is coarsest.
  const reachMm = Math.max(...plates.bounds.min.map(Math.abs), ...plates.bounds.max.map(Math.abs));
  return { ms, cutMs, reachMm, parts: analysed.parts.length, cuts: cut.cuts.length, pieces: plates.parts.length, plates: plates.plates.length, stlBytes: plates.stl.length, solves: solves.length, solveMs: solves.reduce((a, b) => a + b, 0), triangles: model.triangles };
}
