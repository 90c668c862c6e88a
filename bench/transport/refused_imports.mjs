// Measures the memory the desktop program keeps after refused DXF imports: its resident memory
// at rest, then after ten refused 100 MB files in a row, fifteen refused 15.9 MB drawings (read
// whole, then refused by the expanded-entity limit) and eight such imports at once. Each stage
// ends when the program's resident memory has settled; the program should come back to within
// 50 MB of its idle size.
//   node bench/transport/refused_imports.mjs [path/to/velmora_desktop] [result.json]
// Build first: cmake --preset release && cmake --build --preset release --target velmora_desktop
// Pin it to quiet cores: taskset -c 11,12 node bench/transport/refused_imports.mjs

import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { startProgram } from '../pages/serve_program.mjs';

const binary = process.argv[2] ?? 'build/release/app/velmora_desktop';
const output = process.argv[3] ?? 'bench/transport/results/refused_imports.json';
const ALLOWED_GROWTH_MIB = 50;

const userFolder = mkdtempSync(path.join(tmpdir(), 'brennholt-bench-'));
const { child, url } = startProgram(binary, userFolder);
const launchUrl = await url;
const origin = new URL(launchUrl).origin;
const launch = await fetch(launchUrl, { redirect: 'manual' });
const cookie = launch.headers.get('set-cookie').split(';')[0];
const headers = { Cookie: cookie, 'X-Brennholt-Call': '1', Origin: origin, 'Content-Type': 'application/json' };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The answer text of one call, waiting for a pending answer when the call took longer.
async function call(name, body) {
  const response = await fetch(`${origin}/invoke/${name}`, { method: 'POST', headers, body });
  const text = await response.text();
  if (response.status !== 202) return { status: response.status, text };
  const { pending } = JSON.parse(text);
  for (;;) {
    const reply = await fetch(`${origin}/reply/${pending}`, { headers });
    if (reply.status !== 204) return { status: reply.status, text: await reply.text() };
    await sleep(50);
  }
}

function memoryMiB() {
  const status = readFileSync(`/proc/${child.pid}/status`, 'utf8');
  const field = (name) => Number(status.match(new RegExp(`${name}:\\s+(\\d+) kB`))[1]) / 1024;
  return { rss: field('VmRSS'), peak: field('VmHWM') };
}

// Resident memory once it has stopped falling (the program trims after its last call).
async function settledMiB() {
  let last = memoryMiB().rss;
  for (let i = 0; i < 20; i++) {
    await sleep(250);
    const now = memoryMiB().rss;
    if (Math.abs(now - last) < 0.5) return now;
    last = now;
  }
  return last;
}

const importBody = (fileBytes) => `{"request":{"bytesBase64":"${fileBytes.toString('base64')}","units":"mm"}}`;

// A 15.9 MB drawing of LINEs: read whole, then refused because it expands past 2,048 entities.
function manyLines(size) {
  const head = '0\nSECTION\n2\nENTITIES\n';
  const tail = '0\nENDSEC\n0\nEOF\n';
  const parts = [head];
  let length = head.length + tail.length;
  for (let i = 0; ; i++) {
    const line = `0\nLINE\n8\n0\n10\n${i % 1000}.25\n20\n${Math.floor(i / 1000)}.5\n11\n${(i % 1000) + 0.75}\n21\n${Math.floor(i / 1000)}.5\n`;
    if (length + line.length > size) break;
    parts.push(line);
    length += line.length;
  }
  parts.push(tail);
  return Buffer.from(parts.join(''));
}

const stages = [];
async function stage(label, rounds, run) {
  const answers = new Map();
  for (let i = 0; i < rounds; i++) {
    for (const answer of await run()) answers.set(`${answer.status} ${answer.text.slice(0, 80)}`, (answers.get(`${answer.status} ${answer.text.slice(0, 80)}`) ?? 0) + 1);
  }
  const settled = await settledMiB();
  const { peak } = memoryMiB();
  const result = { label, rounds, answers: Object.fromEntries(answers), settledMiB: settled, peakSoFarMiB: peak };
  stages.push(result);
  console.log(`${label.padEnd(44)} settled ${settled.toFixed(1)} MiB  peak so far ${peak.toFixed(1)} MiB  ${JSON.stringify(result.answers)}`);
  return result;
}

await call('corel_toolbar_available', '{}');
const idle = await settledMiB();
console.log(`${'idle'.padEnd(44)} ${idle.toFixed(1)} MiB`);

const hundred = importBody(Buffer.alloc(100 * 1000 * 1000, 'x'));
await stage('ten refused 100 MB files in a row', 10, async () => [await call('dxf_import', hundred)]);
const drawing = importBody(manyLines(15.9 * 1000 * 1000));
await stage('fifteen refused 15.9 MB drawings in a row', 15, async () => [await call('dxf_import', drawing)]);
await stage('eight refused 15.9 MB drawings at once', 1, () => Promise.all(Array.from({ length: 8 }, () => call('dxf_import', drawing))));

const final = stages.at(-1).settledMiB;
const summary = { binary, idleMiB: idle, finalMiB: final, growthMiB: final - idle, allowedGrowthMiB: ALLOWED_GROWTH_MIB, stages };
console.log(`growth over idle ${summary.growthMiB.toFixed(1)} MiB (allowed ${ALLOWED_GROWTH_MIB} MiB)`);
child.kill('SIGTERM');
rmSync(userFolder, { recursive: true, force: true });
writeFileSync(output, `${JSON.stringify(summary, null, 2)}\n`);
process.exitCode = summary.growthMiB <= ALLOWED_GROWTH_MIB ? 0 : 1;
