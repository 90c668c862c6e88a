// Measures corel_bridge_peek of a large CorelDRAW selection through the program's page
// transport: a modern selection of 5,000 objects (over 20 MB, written as the add-in writes
// it) waits in the bridge folder, and each call is timed until the whole answer has arrived.
// The program runs on two processor cores (taskset), as on the smallest machine it must
// serve. Two clients call it: curl (started per call, its start-up included), which adds
// little of its own, and node's fetch with the answer decoded to text, whose own decoding of
// 20 MB is slow.
//   node bench/corel/peek_transport.mjs [path/to/velmora_desktop] [result.json]
// Build first: cmake --preset bench && cmake --build --preset bench --target velmora_desktop

import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { addinJson, gridLeaves, modernSelection } from '../../corel/tests/fixtures/bridge_records.mjs';

const binary = process.argv[2] ?? 'build/bench/app/velmora_desktop';
const output = process.argv[3] ?? 'bench/corel/results/peek_transport.json';
const cores = process.env.CORES ?? '0,1';
const rounds = Number(process.env.ROUNDS ?? 30);
const objects = 5000;
const segmentsPerObject = 13;

const userFolder = mkdtempSync(path.join(tmpdir(), 'brennholt-bench-'));
const bridge = path.join(userFolder, 'VELMORA', 'CorelBridge');
mkdirSync(bridge, { recursive: true });
const selection = addinJson(
  modernSelection({
    leaves: gridLeaves(objects, segmentsPerObject),
    date: new Date(Date.UTC(2024, 2, 7, 14, 5, 9, 42)),
    guidHex: '3f2a9c01d4e64b7d9a0b1c2d3e4f5a6b',
    documentName: 'Bench',
    corelVersion: '24.1.0.360',
    processId: 4812,
    processPath: 'C:\\Program Files\\Corel\\CorelDRAW Graphics Suite 2022\\Programs64\\CorelDRW.exe',
    bitness: 'x64',
  }),
);
writeFileSync(path.join(bridge, 'pending.json'), selection);

const env = { ...process.env, LOCALAPPDATA: userFolder };
delete env.DISPLAY;
delete env.WAYLAND_DISPLAY;
const child = spawn('taskset', ['-c', cores, binary], { env, stdio: ['ignore', 'pipe', 'inherit'] });
const launchUrl = await new Promise((resolve, reject) => {
  let text = '';
  child.stdout.on('data', (chunk) => {
    text += chunk;
    const match = text.match(/serving at (http:\/\/\S+)/);
    if (match) resolve(match[1]);
  });
  child.on('exit', (code) => reject(new Error(`velmora_desktop exited with ${code}`)));
});
const origin = new URL(launchUrl).origin;
const launch = await fetch(launchUrl, { redirect: 'manual' });
const cookie = launch.headers.get('set-cookie').split(';')[0];
const headers = { Cookie: cookie, 'X-Brennholt-Call': '1', Origin: origin, 'Content-Type': 'application/json' };

// A call answered within 100 ms comes back at once; a longer one answers 202 with a call id,
// and, as the pages do, the client fetches the answer when the reply stream announces it.
const announced = new Map(); // call id -> resolve
const seen = new Set();
let nextAnnounced = null; // resolves with the next id announced that no call waits for
(async () => {
  const stream = await fetch(`${origin}/replies`, { headers });
  const decoder = new TextDecoder();
  let buffer = '';
  for await (const chunk of stream.body) {
    buffer += decoder.decode(chunk, { stream: true });
    let end;
    while ((end = buffer.indexOf('\n\n')) >= 0) {
      const data = buffer.slice(0, end).split('\n').find((line) => line.startsWith('data: '));
      buffer = buffer.slice(end + 2);
      if (!data) continue;
      const { reply } = JSON.parse(data.slice(6));
      if (reply === undefined) continue; // the stream's greeting
      const id = String(reply);
      if (announced.has(id)) announced.get(id)();
      else if (nextAnnounced) {
        nextAnnounced(id);
        nextAnnounced = null;
      } else seen.add(id);
    }
  }
})().catch(() => {});

async function settle(response) {
  const text = await response.text();
  if (!response.ok) throw new Error(`corel_bridge_peek: ${response.status} ${text.slice(0, 200)}`);
  return text;
}

function announcement(id) {
  if (seen.delete(id)) return Promise.resolve();
  return new Promise((resolve) => announced.set(id, resolve)).then(() => announced.delete(id));
}

async function peek() {
  const response = await fetch(`${origin}/invoke/corel_bridge_peek`, { method: 'POST', headers, body: '{}' });
  if (response.status !== 202) return settle(response);
  const id = String((await response.json()).pending);
  await announcement(id);
  return settle(await fetch(`${origin}/reply/${id}`, { headers }));
}

// One curl request, its answer thrown away: [status, bytes received].
function curl(method, route) {
  const args = ['-s', '-o', '/dev/null', '-w', '%{http_code} %{size_download}', '-X', method];
  for (const [name, value] of Object.entries(headers)) args.push('-H', `${name}: ${value}`);
  if (method === 'POST') args.push('--data', '{}');
  args.push(`${origin}${route}`);
  return new Promise((resolve, reject) => {
    const run = spawn('curl', args, { stdio: ['ignore', 'pipe', 'inherit'] });
    let written = '';
    run.stdout.on('data', (chunk) => (written += chunk));
    run.on('close', (code) => (code === 0 ? resolve(written.split(' ').map(Number)) : reject(new Error(`curl ended with ${code}`))));
  });
}

// The answer's size in bytes. Calls run one at a time, so the next announced reply is this
// call's answer.
async function peekWithCurl() {
  let [status, bytes] = await curl('POST', '/invoke/corel_bridge_peek');
  if (status === 202) {
    const id = seen.size > 0 ? [...seen][0] : await new Promise((resolve) => (nextAnnounced = resolve));
    seen.delete(id);
    [status, bytes] = await curl('GET', `/reply/${id}`);
  }
  if (status !== 200) throw new Error(`corel_bridge_peek answered ${status}`);
  return bytes;
}

process.on('exit', () => child.kill('SIGTERM'));
const firstText = await peek();
const first = JSON.parse(firstText);
if (first.pending !== true || first.objects?.length !== objects)
  throw new Error(`unexpected peek answer: ${firstText.slice(0, 200)}`);

// Processor time of the program (user and system, in clock ticks of 10 ms): on a busy
// machine it shows the program's own share of the wall time.
function programCpuMs() {
  const fields = readFileSync(`/proc/${child.pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) * 10;
}

async function measure(client, call) {
  for (let i = 0; i < 3; i++) await call(); // warm up
  const times = [];
  let answerBytes = 0;
  const cpuBefore = programCpuMs();
  for (let i = 0; i < rounds; i++) {
    const start = process.hrtime.bigint();
    const answer = await call();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
    answerBytes = typeof answer === 'number' ? answer : Buffer.byteLength(answer);
  }
  const programCpuMsPerCall = (programCpuMs() - cpuBefore) / rounds;
  times.sort((a, b) => a - b);
  const pick = (p) => times[Math.min(times.length - 1, Math.floor((p / 100) * times.length))];
  const result = {
    client,
    answerBytes,
    meanMs: times.reduce((a, b) => a + b, 0) / rounds,
    p50Ms: pick(50),
    p99Ms: pick(99),
    maxMs: times.at(-1),
    programCpuMsPerCall,
  };
  console.log(
    `${client.padEnd(24)} mean ${result.meanMs.toFixed(1)} ms, p50 ${result.p50Ms.toFixed(1)} ms, ` +
      `p99 ${result.p99Ms.toFixed(1)} ms; program processor time ${programCpuMsPerCall.toFixed(1)} ms a call`,
  );
  return result;
}

const loadBefore = readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).map(Number);
console.log(
  `corel_bridge_peek of a ${(Buffer.byteLength(selection) / 1e6).toFixed(1)} MB selection of ${objects} objects, ` +
    `program on cores ${cores}, ${rounds} calls each (target < 150 ms); load average ${loadBefore.join(' ')}`,
);
const results = [await measure('curl', peekWithCurl), await measure('node fetch, text', peek)];

child.kill('SIGTERM');
rmSync(userFolder, { recursive: true, force: true });
mkdirSync(path.dirname(output), { recursive: true });
writeFileSync(
  output,
  JSON.stringify(
    { binary, cores, objects, selectionBytes: Buffer.byteLength(selection), rounds, targetMs: 150, loadAverage: loadBefore, results },
    null,
    2,
  ) + '\n',
);
