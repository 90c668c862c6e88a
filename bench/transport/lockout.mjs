// Whether other local connections can lock the page out: while another process holds 2,000
// connections that send nothing and 300 that send their request heads one byte every 200 ms
// (each one the program closes is opened again at once), the page in Chromium calls
// `ui_settings_load` one call after another, and a second client makes the same call on a new
// connection each time (as a page does after its connections went idle). Figures: p50, p99
// and max of each, and how many calls were refused (rejected, or any answer but 200).
//   taskset -c 11-14 node bench/transport/lockout.mjs [build folder] [result.json]
// The program runs on cores 9 and 10 (PROGRAM_CORES), the load on 11 and 12 (LOAD_CORES);
// run the driver and Chromium on other cores, as above.
// Build first: cmake --preset bench && cmake --build --preset bench --target velmora_desktop

import { spawn } from 'node:child_process';
import http from 'node:http';
import { loadavg } from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { mkdirSync, writeFileSync } from 'node:fs';

const here = path.dirname(fileURLToPath(import.meta.url));
process.env.BRENNHOLT_BUILD_DIR = path.resolve(process.argv[2] ?? 'build/bench');
const output = process.argv[3] ?? path.join(here, 'results', 'lockout.json');
const idle = Number(process.env.IDLE ?? 2000);
const slow = Number(process.env.SLOW ?? 300);
const pageCalls = Number(process.env.CALLS ?? 1000);
const freshCalls = Number(process.env.FRESH_CALLS ?? 300);
const programCores = process.env.PROGRAM_CORES ?? '9,10';
const loadCores = process.env.LOAD_CORES ?? '11,12';
const { launchBrowser, openWorkbench, startDesktop } = await import('../../tests/e2e/desktop.mjs');

const desktop = await startDesktop({ launcher: ['taskset', '-c', programCores] });
const browser = await launchBrowser();
const page = await openWorkbench(browser, desktop);
const { port } = new URL(desktop.origin);
const cookie = (await page.context().cookies()).map((c) => `${c.name}=${c.value}`).join('; ');

const pick = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const summary = ({ times, refused, reasons }) => {
  const sorted = [...times].sort((a, b) => a - b);
  return {
    calls: sorted.length,
    refused,
    reasons,
    over100Ms: sorted.filter((t) => t >= 100).length,
    p50Ms: pick(sorted, 50),
    p99Ms: pick(sorted, 99),
    maxMs: sorted.at(-1),
  };
};

// The page's own calls, through its host object; a rejected call counts as refused.
async function pageLatencies(count) {
  return summary(await page.evaluate(async (n) => {
    const host = window.__BRENNHOLT__;
    const times = [];
    const reasons = {};
    let refused = 0;
    for (let i = 0; i < n; i++) {
      const start = performance.now();
      try {
        await host.core.invoke('ui_settings_load', {});
      } catch (error) {
        refused++;
        const reason = String(error?.message ?? error).slice(0, 80);
        reasons[reason] = (reasons[reason] ?? 0) + 1;
      }
      times.push(performance.now() - start);
    }
    return { times, refused, reasons };
  }, count));
}

// The same call with the page's cookie, each on a new connection; 10 s without an answer, a
// reset or any status but 200 counts as refused.
async function freshConnectionLatencies(count) {
  const times = [];
  const reasons = {};
  let refused = 0;
  const headers = { Cookie: cookie, 'X-Brennholt-Call': '1', Origin: desktop.origin, 'Content-Type': 'application/json' };
  for (let i = 0; i < count; i++) {
    const start = performance.now();
    const reason = await new Promise((resolve) => {
      const request = http.request({ host: '127.0.0.1', port, path: '/invoke/ui_settings_load', method: 'POST', headers,
        agent: false, timeout: 10000 }, (response) => {
        response.resume();
        response.on('end', () => resolve(response.statusCode === 200 ? null : `status ${response.statusCode}`));
      });
      request.on('timeout', () => request.destroy(new Error('timeout')));
      request.on('error', (error) => resolve(error.code ?? error.message));
      request.end('{}');
    });
    times.push(performance.now() - start);
    if (reason) {
      refused++;
      reasons[reason] = (reasons[reason] ?? 0) + 1;
    }
  }
  return summary({ times, refused, reasons });
}

function startFlood() {
  const child = spawn('taskset', ['-c', loadCores, process.execPath, path.join(here, 'connection_flood.mjs'), port, idle, slow],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  let last = null;
  readline.createInterface({ input: child.stdout }).on('line', (line) => (last = JSON.parse(line)));
  return {
    counts: () => last,
    async stop() {
      child.stdin.write('stop\n');
      await new Promise((resolve) => child.on('exit', resolve));
      return last;
    },
  };
}

const alone = await pageLatencies(300);
const flood = startFlood();
// Until the connections are all open, and a few rounds of closing and opening again.
await new Promise((resolve) => setTimeout(resolve, 8000));
const floodAtStart = flood.counts();
const underFlood = await pageLatencies(pageCalls);
const freshUnderFlood = await freshConnectionLatencies(freshCalls);
const floodAtEnd = await flood.stop();

await browser.close();
await desktop.stop();

const result = {
  idleConnections: idle,
  slowConnections: slow,
  programCores,
  loadCores,
  loadAverage: loadavg()[0],
  pageCallsAlone: alone,
  pageCallsUnderFlood: underFlood,
  freshConnectionCallsUnderFlood: freshUnderFlood,
  floodAtStart,
  floodAtEnd,
};
const line = (s) =>
  `p50 ${s.p50Ms.toFixed(2)} ms, p99 ${s.p99Ms.toFixed(2)} ms, max ${s.maxMs.toFixed(2)} ms, ${s.over100Ms} of ${s.calls} at 100 ms or more, ` +
  `${s.refused} refused ${JSON.stringify(s.reasons)}`;
console.log(`page calls alone: ${line(alone)}`);
console.log(`page calls with ${idle} idle and ${slow} slow connections: ${line(underFlood)}`);
console.log(`calls on new connections meanwhile: ${line(freshUnderFlood)}`);
console.log(`flood when measuring began: ${JSON.stringify(floodAtStart)}; at the end: ${JSON.stringify(floodAtEnd)}`);
mkdirSync(path.dirname(output), { recursive: true });
writeFileSync(output, JSON.stringify(result, null, 1) + '\n');
