// Measures the page transport under slow and many connections:
//  1. a page in Chromium calls `ui_settings_load` one call after another, first alone, then
//     while 100 connections send their request headers one byte every half second: the call
//     latencies (p50, p99, max) of both;
//  2. 1,000 concurrent `ui_settings_load` calls from one client, over kept-alive connections
//     and with `Connection: close`: how many were answered, failed or reset, and the time for
//     all of them.
//   node bench/transport/slow_connections.mjs [build folder] [result.json]
// Build first: cmake --preset bench && cmake --build --preset bench --target velmora_desktop

import http from 'node:http';
import net from 'node:net';
import { writeFileSync } from 'node:fs';
import path from 'node:path';

process.env.BRENNHOLT_BUILD_DIR = path.resolve(process.argv[2] ?? 'build/bench');
const output = process.argv[3] ?? 'bench/transport/slow_connections-result.json';
const slowCount = Number(process.env.SLOW ?? 100);
const pageCalls = Number(process.env.CALLS ?? 300);
const concurrent = Number(process.env.CONCURRENT ?? 1000);
const { launchBrowser, openWorkbench, startDesktop } = await import('../../tests/e2e/desktop.mjs');

const desktop = await startDesktop();
const browser = await launchBrowser();
const page = await openWorkbench(browser, desktop);
const { port, host } = new URL(desktop.origin);
const cookie = (await page.context().cookies()).map((c) => `${c.name}=${c.value}`).join('; ');

const pick = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const summary = (samples) => {
  const sorted = [...samples].sort((a, b) => a - b);
  return { samples: sorted.length, p50Ms: pick(sorted, 50), p99Ms: pick(sorted, 99), maxMs: sorted.at(-1) };
};

async function pageLatencies(count) {
  const samples = await page.evaluate(async (n) => {
    const host = window.__BRENNHOLT__;
    const times = [];
    for (let i = 0; i < n; i++) {
      const start = performance.now();
      await host.core.invoke('ui_settings_load', {});
      times.push(performance.now() - start);
    }
    return times;
  }, count);
  return summary(samples);
}

// Connections that send a request line and then one header byte every 500 ms, never ending
// their headers.
function openSlowConnections(count) {
  const sockets = [];
  for (let i = 0; i < count; i++) {
    const socket = net.connect(Number(port), host.split(':')[0]);
    socket.on('error', () => {});
    socket.write(`POST /invoke/ui_settings_load HTTP/1.1\r\nHost: ${host}\r\nX-Slow: `);
    sockets.push(socket);
  }
  const timer = setInterval(() => sockets.forEach((s) => s.writable && s.write('a')), 500);
  return () => {
    clearInterval(timer);
    sockets.forEach((s) => s.destroy());
  };
}

async function concurrentCalls(count, keepAlive) {
  const agent = new http.Agent({ keepAlive, maxSockets: Infinity });
  const headers = {
    Cookie: cookie,
    'X-Brennholt-Call': '1',
    Origin: desktop.origin,
    'Content-Type': 'application/json',
    ...(keepAlive ? {} : { Connection: 'close' }),
  };
  // 202: answered with the id of a pending answer, which the page fetches once announced
  // (calls that take longer than the direct wait); the transport's regular answer.
  const outcome = { answered: 0, pending: 0, failed: 0, reset: 0, timedOut: 0, other: {} };
  const start = performance.now();
  await Promise.all(Array.from({ length: count }, () => new Promise((resolve) => {
    const request = http.request({ host: host.split(':')[0], port, path: '/invoke/ui_settings_load', method: 'POST',
      headers, agent, timeout: 30000 }, (response) => {
      response.resume();
      response.on('end', () => {
        if (response.statusCode === 200) outcome.answered++;
        else if (response.statusCode === 202) outcome.pending++;
        else {
          outcome.failed++;
          outcome.other[response.statusCode] = (outcome.other[response.statusCode] ?? 0) + 1;
        }
        resolve();
      });
    });
    request.on('timeout', () => request.destroy(new Error('timeout')));
    request.on('error', (error) => {
      if (error.code === 'ECONNRESET') outcome.reset++;
      else if (error.message === 'timeout') outcome.timedOut++;
      else outcome.other[error.code ?? error.message] = (outcome.other[error.code ?? error.message] ?? 0) + 1;
      resolve();
    });
    request.end('{}');
  })));
  outcome.seconds = (performance.now() - start) / 1000;
  agent.destroy();
  return outcome;
}

const alone = await pageLatencies(pageCalls);
const closeSlow = openSlowConnections(slowCount);
await new Promise((resolve) => setTimeout(resolve, 1000));
const withSlow = await pageLatencies(pageCalls);
closeSlow();
const keptAlive = await concurrentCalls(concurrent, true);
const closing = await concurrentCalls(concurrent, false);

await browser.close();
await desktop.stop();

const result = { slowConnections: slowCount, pageCallsAlone: alone, pageCallsWithSlowConnections: withSlow,
  concurrentCalls: concurrent, keepAlive: keptAlive, connectionClose: closing };
const line = (s) => `p50 ${s.p50Ms.toFixed(2)} ms, p99 ${s.p99Ms.toFixed(2)} ms, max ${s.maxMs.toFixed(2)} ms`;
console.log(`page calls alone: ${line(alone)} (${alone.samples})`);
console.log(`page calls with ${slowCount} slow-header connections: ${line(withSlow)} (${withSlow.samples})`);
for (const [name, o] of [['keep-alive', keptAlive], ['Connection: close', closing]]) {
  console.log(`${concurrent} concurrent calls, ${name}: ${o.answered} answered, ${o.pending} pending, ${o.failed} failed, ` +
    `${o.reset} reset, ${o.timedOut} timed out in ${o.seconds.toFixed(2)} s ${JSON.stringify(o.other)}`);
}
writeFileSync(output, JSON.stringify(result, null, 1) + '\n');
