// Measures the page transport of the desktop program: the round trip of a no-op command
// and of a 50 MB argument, with the program's peak memory.
//   node bench/transport/roundtrip.mjs [path/to/velmora_desktop] [result.json]
// Build first: cmake --preset release && cmake --build --preset release

import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

const binary = process.argv[2] ?? 'build/release/app/velmora_desktop';
const output = process.argv[3] ?? 'bench/transport/roundtrip-result.json';
const userFolder = mkdtempSync(path.join(tmpdir(), 'brennholt-bench-'));
const env = { ...process.env, LOCALAPPDATA: userFolder };
delete env.DISPLAY;
delete env.WAYLAND_DISPLAY;
const child = spawn(binary, [], { env, stdio: ['ignore', 'pipe', 'inherit'] });
const launchUrl = await new Promise((resolve) => {
  let text = '';
  child.stdout.on('data', (chunk) => {
    text += chunk;
    const match = text.match(/serving at (http:\/\/\S+)/);
    if (match) resolve(match[1]);
  });
});
const origin = new URL(launchUrl).origin;
const launch = await fetch(launchUrl, { redirect: 'manual' });
const cookie = launch.headers.get('set-cookie').split(';')[0];
const headers = { Cookie: cookie, 'X-Brennholt-Call': '1', Origin: origin, 'Content-Type': 'application/json' };

async function call(name, body) {
  const response = await fetch(`${origin}/invoke/${name}`, { method: 'POST', headers, body });
  const text = await response.text();
  if (!response.ok) throw new Error(`${name}: ${response.status} ${text.slice(0, 200)}`);
  return text;
}

function peakMemoryMiB() {
  const status = readFileSync(`/proc/${child.pid}/status`, 'utf8');
  return Number(status.match(/VmHWM:\s+(\d+) kB/)[1]) / 1024;
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function measure(label, rounds, name, body) {
  for (let i = 0; i < Math.min(rounds, 20); i++) await call(name, body); // warm up
  const times = [];
  for (let i = 0; i < rounds; i++) {
    const start = process.hrtime.bigint();
    await call(name, body);
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  times.sort((a, b) => a - b);
  const result = {
    label,
    rounds,
    bodyBytes: Buffer.byteLength(body),
    meanMs: times.reduce((a, b) => a + b, 0) / rounds,
    p50Ms: percentile(times, 50),
    p99Ms: percentile(times, 99),
    peakMemoryMiB: peakMemoryMiB(),
  };
  console.log(
    `${label.padEnd(34)} mean ${result.meanMs.toFixed(3)} ms  p50 ${result.p50Ms.toFixed(3)} ms  ` +
      `p99 ${result.p99Ms.toFixed(3)} ms  peak ${result.peakMemoryMiB.toFixed(1)} MiB`,
  );
  return result;
}

// A settings-like object of about 50 MB: many small records, as a large session would be.
const parts = [];
for (let size = 0, i = 0; size < 50 * 1024 * 1024; i++) {
  const text = `{"id":"part-${i}","x":${(i * 1.25).toFixed(2)},"y":${(i * 0.5).toFixed(2)},"name":"Панель ${i}"}`;
  parts.push(text);
  size += text.length + 1;
}
const bigState = `{"version":1,"values":{"parts":[${parts.join(',')}]}}`;

const results = [];
results.push(await measure('no-op command (corel_toolbar_available)', 5000, 'corel_toolbar_available', '{}'));
results.push(await measure('50 MB argument to a no-op command', 10, 'corel_toolbar_available', `{"state":${bigState}}`));
results.push(await measure('50 MB ui_settings_save', 5, 'ui_settings_save', `{"state":${bigState}}`));

child.kill('SIGTERM');
rmSync(userFolder, { recursive: true, force: true });
writeFileSync(output, JSON.stringify({ binary, results }, null, 2));
