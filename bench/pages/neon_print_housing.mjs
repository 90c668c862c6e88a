// "Згенерувати всі" of the 3-D print page on a ten-letter sign ("BRENNHOLTS": stroke letters
// 100 mm high with junctions, a ring and curves; a countersunk mounting hole on every letter; the
// two N's one repeated letter copied from the first): the whole-layout job in the page's housing
// worker of the real program, in headless Chromium. Measures the wall time from posting the job
// to the final model and STL (kernel loading, the display neon's worker, overlap checks, every
// element built and audited, the copy, the layout audited again), the triangles and the copies
// reused. Target: under 30 s on 2 cores. Also saves a screenshot of the housed sign in the page's
// 3-D view. Run pinned:
//   taskset -c 0,1 node bench/pages/neon_print_housing.mjs [velmora_desktop] [result.json] [screenshot.png] [runs]
import { loadavg } from 'node:os';
import path from 'node:path';

import { sign, signSvg } from '../../tests/e2e/neon_print_housing_fixtures.mjs';
import { root, runPageBenchmark } from './serve_program.mjs';

const binary = process.argv[2] || path.join(root, 'build/dev/app/velmora_desktop');
const output = process.argv[3] || path.join(root, 'bench/pages/results/neon_print_housing.json');
const screenshot = process.argv[4] || '';
const RUNS = Number(process.argv[5]) || 3;
const TARGET_MS = 30000;

await runPageBenchmark(binary, output, async (page) => {
  await page.evaluate(() => window.BrennholtAPI.tabs.activate('printing'));
  const frame = await (await page.waitForSelector('#printingModeFrame[src]')).contentFrame();
  await frame.waitForFunction(() => window.NeonPrintLab?.ready === true, null, { timeout: 30000 });
  const job = { ...sign('BRENNHOLTS'), generationScope: 'all', sendLayoutFrame: true };
  const runs = [];
  for (let run = 0; run < RUNS; run++) {
    runs.push(
      await frame.evaluate(async (job) => {
        const { defaultSection } = await import('/neon_print/section_editor.mjs');
        const started = performance.now();
        const worker = new Worker('/neon_print/housing_worker.mjs', { type: 'module' });
        const answer = await new Promise((resolve) => {
          worker.onmessage = ({ data }) => {
            if (data.stl || 'error' in data) resolve(data);
          };
          worker.postMessage({ ...job, params: { ...defaultSection(), endStyle: 'straight' } });
        });
        const ms = performance.now() - started;
        worker.terminate();
        if (!answer.model) return { error: answer.error };
        return { ms, triangles: answer.model.triangles, bodies: answer.model.components, stlBytes: answer.stl.length, generation: answer.model.generation, neon: Boolean(answer.model.neonPreview) };
      }, job),
    );
  }
  if (runs.some((r) => r.error)) throw new Error(runs.find((r) => r.error).error);
  // The page itself: the sign as the workbench's input, "Згенерувати всі", the 3-D view.
  await page.evaluate((svg) => bhAddSvgSource('BRENNHOLTS.svg', svg, false), signSvg(job.paths));
  await frame.waitForFunction(() => window.NeonPrintLab.housing.elements === 10 && !window.NeonPrintLab.housing.building, null, { timeout: 60000 });
  const clicked = Date.now();
  await frame.click('#generateAll');
  await frame.waitForFunction(() => window.NeonPrintLab.housing.scope === 'all' && !window.NeonPrintLab.housing.building, null, { timeout: 120000 });
  const pageMs = Date.now() - clicked;
  if (screenshot) {
    await frame.click('#fitView');
    await page.waitForTimeout(1000);
    const view = await frame.$('#viewer3d');
    await view.screenshot({ path: screenshot });
  }
  const times = runs.map((r) => r.ms).sort((a, b) => a - b);
  return {
    when: new Date().toISOString(),
    load: loadavg()[0],
    targetMs: TARGET_MS,
    letters: 10,
    paths: job.paths.length,
    points: job.paths.reduce((sum, p) => sum + p.points.length, 0),
    holes: job.holes.length,
    medianMs: times[Math.floor(times.length / 2)],
    bestMs: times[0],
    worstMs: times[times.length - 1],
    triangles: runs[0].triangles,
    bodies: runs[0].bodies,
    stlBytes: runs[0].stlBytes,
    copies: runs[0].generation.copies,
    reused: runs[0].generation.reused,
    neonPreview: runs[0].neon,
    pageButtonMs: pageMs,
  };
});
