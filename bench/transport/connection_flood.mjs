// The load of lockout.mjs, in a process of its own (pinned away from the program): `idle`
// connections that send nothing and `slow` connections that send a request head one byte
// every `interval` ms without ever ending it, all to the program's port; each one the
// program closes is opened again at once, so the counts stay up. Prints one JSON line of
// counts every second and when it receives "stop" on standard input.
//   node connection_flood.mjs <port> <idle> <slow> [interval ms]

import net from 'node:net';
import readline from 'node:readline';

const [port, idleCount, slowCount, interval = 200] = process.argv.slice(2).map(Number);
const host = '127.0.0.1';
const counts = { open: 0, openIdle: 0, openSlow: 0, connects: 0, closedByServer: 0, refused: 0, errors: 0 };
const sockets = new Set();
// After a refusal the program is not listening for a moment: wait a little, do not spin.
const kRetryAfterRefusalMs = 20;

function open(kind) {
  const socket = net.connect(port, host);
  let connected = false;
  sockets.add(socket);
  socket.setNoDelay(true);
  socket.on('connect', () => {
    connected = true;
    counts.connects++;
    counts.open++;
    counts[kind === 'idle' ? 'openIdle' : 'openSlow']++;
    if (kind === 'slow') {
      socket.write(`POST /invoke/ui_settings_load HTTP/1.1\r\nHost: ${host}:${port}\r\nX-Slow: `);
      socket.timer = setInterval(() => socket.writable && socket.write('a'), interval);
    }
  });
  // Whatever the program answers (nothing, or a refusal) is read and dropped.
  socket.on('data', () => {});
  socket.on('error', (error) => {
    if (error.code === 'ECONNREFUSED') counts.refused++;
    else counts.errors++;
  });
  socket.on('close', () => {
    clearInterval(socket.timer);
    sockets.delete(socket);
    if (connected) {
      counts.open--;
      counts[kind === 'idle' ? 'openIdle' : 'openSlow']--;
      counts.closedByServer++;
    }
    if (stopping) return;
    if (connected) open(kind);
    else setTimeout(() => open(kind), kRetryAfterRefusalMs);
  });
}

let stopping = false;
for (let i = 0; i < idleCount; i++) open('idle');
for (let i = 0; i < slowCount; i++) open('slow');
const report = () => process.stdout.write(JSON.stringify(counts) + '\n');
const reporter = setInterval(report, 1000);
readline.createInterface({ input: process.stdin }).on('line', (line) => {
  if (line.trim() !== 'stop') return;
  stopping = true;
  clearInterval(reporter);
  report();
  for (const socket of sockets) socket.destroy();
  process.exit(0);
});
