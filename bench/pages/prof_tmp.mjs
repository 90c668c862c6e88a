import path from 'node:path';
import { sign } from '../../tests/e2e/neon_print_housing_fixtures.mjs';
import { root, runPageBenchmark } from './serve_program.mjs';
const binary = process.argv[2] || path.join(root, 'build/release/app/velmora_desktop');
const WORD = process.env.WORD || 'PRODBAHNOLTES';
const SCALE = Number(process.env.SCALE || 4);
await runPageBenchmark(binary, '/tmp/i74prof/out.json', async (page, cdp) => {
  await cdp.send('Profiler.enable');
  await page.exposeFunction('__profStart', () => cdp.send('Profiler.start'));
  await page.exposeFunction('__profStop', async () => { const { profile } = await cdp.send('Profiler.stop'); (await import('node:fs')).writeFileSync('/tmp/i74prof/main.cpuprofile', JSON.stringify(profile)); });
  await page.evaluate(() => window.BrennholtAPI.tabs.activate('printing'));
  const frame = await (await page.waitForSelector('#printingModeFrame[src]')).contentFrame();
  page.on('console', (m) => console.error(`[page] ${m.text()}`));
  await frame.waitForFunction(() => window.NeonPrintLab?.ready === true, null, { timeout: 30000 });
  const job = { ...sign(WORD, { scale: SCALE }), generationScope: 'all' };
  if (process.env.HIDE) await frame.evaluate(() => (window.__hideViewer = true));
  return frame.evaluate(async (job) => {
    const { defaultSection } = await import('/neon_print/section_editor.mjs');
    const { createDesktop } = await import('/neon_print/host_adapter.mjs');
    const desktop = createDesktop(window.parent.BrennholtAPI.printing);
    const housing = new Worker('/neon_print/housing_worker.mjs', { type: 'module' });
    const t0 = performance.now();
    const built = await new Promise((resolve) => {
      housing.onmessage = ({ data }) => { if (data.overlaps) housing.postMessage({ continueAfterOverlap: true }); else if (data.stl || 'error' in data) resolve(data); };
      housing.postMessage({ ...job, params: { ...defaultSection(), endStyle: 'straight' } });
    });
    housing.terminate();
    if (!built.model) return { error: built.error };
    console.log(`built in ${performance.now() - t0} ms`);
    const { model } = built;
    const worker = new Worker('/neon_print/print_worker.mjs', { type: 'module' });
    let id = 0; const solves = [];
    const ask = (action, extra = {}) => new Promise((resolve, reject) => {
      const mine = ++id;
      worker.onmessage = async ({ data }) => {
        if (data.packing) {
          const s = performance.now();
          const size = 0;
          const plan = await desktop.packSheet(data.packing.request).catch((e) => ({ error: String(e.message) }));
          solves.push({ ms: performance.now() - s, size, size: data.packing.request.size, placed: plan.placed?.length });
          worker.postMessage({ packingResponse: { solverId: data.packing.solverId, ...(plan.error ? { error: plan.error } : { plan }) } });
          return;
        }
        if (data.packingProgress) return console.log('progress ' + JSON.stringify(data.packingProgress));
        if (data.id !== mine) return;
        if (data.error) reject(new Error(data.error)); else resolve(data.result);
      };
      worker.postMessage({ id: mine, action, bed: [220, 220], joints: { enabled: true, clearance: 0.1 }, ...extra });
    });
    let s = performance.now();
    const analysed = await ask('analyse', { model: { vertices: model.vertices, indices: model.indices, profile: model.profile, preparedPaths: model.preparedPaths, holes: model.holes, cutSweepSettings: model.cutSweepSettings, cutConstruction: model.cutConstruction } });
    console.log(`analysed ${analysed.parts.length} parts in ${performance.now() - s}`);
    s = performance.now();
    const cut = await ask('autoCut', { mode: 'balanced' });
    console.log(`cut ${cut.cuts.length} cuts -> ${cut.parts.length} parts, ready ${cut.ready} in ${performance.now() - s}`);
    s = performance.now();
    const ex = await ask('export');
    const exportMs = performance.now() - s;
    s = performance.now();
    if (window.__hideViewer) window.BrennholtNeonPrint.setVisible(false);
    await window.parent.__profStart();
    const plates = await ask('exportCombined');
    await window.parent.__profStop();
    const ms = performance.now() - s;
    worker.terminate();
    const solveMs = solves.reduce((a, b) => a + b.ms, 0);
    return { timings: plates.timings, exportMs, ms, solveMs, solves: solves.length, pieces: plates.parts.length, plates: plates.plates.length, solveList: solves };
  }, job);
});
