// Measures how fast a stop reaches a running job and how late its events arrive at a page,
// with the program under load: 16 CPU-bound jobs, 6 of them sending 20 partial plans a second
// of 2,000 placements each. The test engine polls its cancel flag about every millisecond.
// The page is the workbench in headless Chromium, so the figures include the browser's side.
//   node bench/transport/job_stop.mjs [build folder] [result.json]
// Build first: cmake --preset bench && cmake --build --preset bench

import { writeFileSync } from 'node:fs';
import path from 'node:path';

process.env.BRENNHOLT_BUILD_DIR = path.resolve(process.argv[2] ?? 'build/bench');
const output = process.argv[3] ?? 'bench/transport/job_stop-result.json';
const rounds = Number(process.env.ROUNDS ?? 8);
const spin = process.env.SPIN !== '0';
const { launchBrowser, openWorkbench, startDesktop, testEnginesBinary } = await import('../../tests/e2e/desktop.mjs');

const desktop = await startDesktop({ binary: testEnginesBinary });
const browser = await launchBrowser();
const page = await openWorkbench(browser, desktop);

const result = await page.evaluate(async ({ roundCount, spin }) => {
  const host = window.__BRENNHOLT__;
  const lags = [];
  let eventBytes = 0;
  await host.event.listen('native-fullnest-partial', ({ payload }) => {
    lags.push(Date.now() - payload.plan.tests / 1000);
    eventBytes += payload.plan.placed.length;
  });
  await host.event.ready();
  const stops = [];
  for (let round = 0; round < roundCount; round++) {
    const jobs = [];
    for (let i = 0; i < 16; i++) {
      const request = i < 6 ? { runMs: 60000, periodMs: 50, placements: 2000, spin } : { runMs: 60000, spin };
      jobs.push(host.core.invoke('native_fullnest_fresh', { jobId: `bench-${round}-${i}`, request }).then(
        () => 'finished',
        (error) => error,
      ));
    }
    await new Promise((resolve) => setTimeout(resolve, 1500));
    for (let i = 0; i < 16; i++) {
      const start = performance.now();
      await host.core.invoke('native_fullnest_stop', { jobId: `bench-${round}-${i}` });
      const answer = await jobs[i];
      stops.push(performance.now() - start);
      if (answer !== 'RARO DODI stopped') throw new Error(`unexpected answer: ${answer}`);
    }
  }
  const pick = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
  stops.sort((a, b) => a - b);
  lags.sort((a, b) => a - b);
  return {
    stop: { samples: stops.length, p50Ms: pick(stops, 50), p99Ms: pick(stops, 99), maxMs: stops.at(-1) },
    events: { samples: lags.length, placements: eventBytes, p50LagMs: pick(lags, 50), p99LagMs: pick(lags, 99) },
  };
}, { roundCount: rounds, spin });

console.log(`stop → answer: p50 ${result.stop.p50Ms.toFixed(2)} ms, p99 ${result.stop.p99Ms.toFixed(2)} ms, ` +
  `max ${result.stop.maxMs.toFixed(2)} ms (${result.stop.samples} stops)`);
console.log(`event lag: p50 ${result.events.p50LagMs.toFixed(1)} ms, p99 ${result.events.p99LagMs.toFixed(1)} ms ` +
  `(${result.events.samples} events)`);
await browser.close();
await desktop.stop();
writeFileSync(output, JSON.stringify({ rounds, ...result }, null, 2));
