// Staging A4 pages for printing in Chromium against the real program: 200 pages of about
// 300 KB of SVG each (a cutting plan's worth of paths and labels), handed to the host's
// `printProductionPages` and timed up to the moment it calls the print dialog (stubbed, so that
// no dialog opens). Target: under 1.5 s (median of 3); the 1-minute load average and the page
// thread's CPU time are recorded with the figures, and so are two floors: the time the browser
// takes to parse the same pages into SVG documents and nothing more (`parseOnlyMs`), the floor of
// any staging that parses the pages as SVG, and the time it takes to deep-copy the staged pages
// (`copyOnlyMs`), the floor of any staging that creates the pages' nodes at all, however it reads
// the texts. The result also records the cores the browser could use and the load at the end.
//   node bench/pages/a4_staging.mjs [path/to/velmora_desktop] [result.json]   (`taskset -c 0,1` pins it to two cores)
import { availableParallelism, loadavg } from 'node:os';
import path from 'node:path';

import { root, runPageBenchmark, timedPageStep } from './serve_program.mjs';

const binary = process.argv[2] ?? path.join(root, 'build/release/app/velmora_desktop');
const output = process.argv[3] ?? path.join(root, 'bench/pages/results/a4_staging.json');
const PAGES = 200;
const PAGE_BYTES = 300_000;
const RUNS = 3;
const TARGET_MS = 1500;

function page(number) {
  const parts = [];
  let size = 0;
  for (let i = 0; size < PAGE_BYTES; i++) {
    const x = (i * 7) % 280;
    const y = (Math.floor(i / 40) * 5) % 200;
    const piece = `<path d="M${x} ${y} h6.5 v3.25 h-6.5 Z M${x + 1} ${y + 1} h2 v1 h-2 Z" fill="none" stroke="#000" stroke-width=".2"/><text x="${x}" y="${y + 4.6}" font-size="1.4">${number}.${i}</text>`;
    parts.push(piece);
    size += piece.length;
  }
  return `<svg xmlns="http://www.w3.org/2000/svg" width="297mm" height="210mm" viewBox="0 0 297 210">${parts.join('')}</svg>`;
}

await runPageBenchmark(binary, output, async (workbench, cdp) => {
  const load1 = loadavg()[0];
  await workbench.evaluate((pages) => {
    window.benchPages = pages;
  }, Array.from({ length: PAGES }, (_, i) => page(i + 1)));
  const runs = [];
  for (let run = 0; run < RUNS; run++) {
    runs.push(
      await timedPageStep(
        workbench,
        cdp,
        () =>
          new Promise((resolve) => {
            const started = performance.now();
            window.print = () => resolve({ ms: performance.now() - started, staged: document.querySelectorAll('#bhCompositePrintHost > .bh-composite-print-page').length });
            window.BrennholtAPI.printProductionPages(window.benchPages);
          }),
      ),
    );
  }
  const parseOnly = await timedPageStep(workbench, cdp, () => {
    const started = performance.now();
    const parser = new DOMParser();
    for (const text of window.benchPages) parser.parseFromString(text, 'image/svg+xml');
    return { ms: performance.now() - started };
  });
  const copyOnly = await timedPageStep(workbench, cdp, () => {
    const started = performance.now();
    for (const svg of document.querySelectorAll('#bhCompositePrintHost > .bh-composite-print-page > svg')) svg.cloneNode(true);
    return { ms: performance.now() - started };
  });
  const sorted = runs.map((r) => r.ms).sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  return {
    pages: PAGES,
    bytesPerPage: Math.round((await workbench.evaluate(() => window.benchPages.reduce((sum, text) => sum + text.length, 0))) / PAGES),
    staged: runs.at(-1).staged,
    runsMs: runs.map((r) => Math.round(r.ms)),
    cpuMs: runs.map((r) => Math.round(r.cpuMs)),
    medianMs: Math.round(median),
    parseOnlyMs: Math.round(parseOnly.ms),
    parseOnlyCpuMs: Math.round(parseOnly.cpuMs),
    copyOnlyMs: Math.round(copyOnly.ms),
    copyOnlyCpuMs: Math.round(copyOnly.cpuMs),
    targetMs: TARGET_MS,
    met: median < TARGET_MS,
    load1,
    load1End: loadavg()[0],
    cores: availableParallelism(),
  };
});
