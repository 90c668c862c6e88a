// The page inside the program's own window (WebKitGTK), reached through WebKit's remote
// inspector: the program is started with WEBKIT_INSPECTOR_HTTP_SERVER naming a loopback port,
// and `openWindowPage(port)` evaluates expressions in the window's page as it stands.

import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// Node 20 has no WebSocket client of its own; playwright-core carries one.
const { ws: WebSocket } = createRequire(path.join(root, 'web/package.json'))('playwright-core/lib/utilsBundle');

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The inspector's page lists each inspectable page with the address of its socket.
async function pageSocketPath(port, timeoutMs) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    try {
      const listing = await (await fetch(`http://127.0.0.1:${port}/`)).text();
      const found = listing.match(/ws=' \+ window\.location\.host \+ '([^']+)'/);
      if (found) return found[1];
    } catch {
      // Not listening yet.
    }
    if (Date.now() > until) throw new Error(`no inspectable window page on port ${port}`);
    await pause(200);
  }
}

// Answers {evaluate(expression), waitFor(expression, timeoutMs), close()}; `evaluate` resolves
// with the JSON value of the expression, awaited when it is a promise.
export async function openWindowPage(port, timeoutMs = 60000) {
  const socket = new WebSocket(`ws://127.0.0.1:${port}${await pageSocketPath(port, timeoutMs)}`);
  const replies = new Map();
  let nextId = 1;
  let target = null;
  const targetReady = new Promise((resolve, reject) => {
    socket.on('error', reject);
    socket.on('message', (data) => {
      const message = JSON.parse(String(data));
      if (message.method === 'Target.targetCreated' && !target) {
        target = message.params.targetInfo.targetId;
        resolve();
      } else if (message.method === 'Target.dispatchMessageFromTarget') {
        const inner = JSON.parse(message.params.message);
        replies.get(inner.id)?.(inner);
        replies.delete(inner.id);
      }
    });
  });
  await targetReady;

  const send = (method, params) =>
    new Promise((resolve, reject) => {
      const id = nextId++;
      replies.set(id, (reply) => (reply.error ? reject(new Error(reply.error.message)) : resolve(reply.result)));
      socket.send(JSON.stringify({ id: nextId++, method: 'Target.sendMessageToTarget', params: { targetId: target, message: JSON.stringify({ id, method, params }) } }));
    });

  async function evaluate(expression) {
    const { result, wasThrown } = await send('Runtime.evaluate', { expression: `Promise.resolve(${expression}).then((value) => JSON.stringify(value))`, returnByValue: false });
    if (wasThrown) throw new Error(result.description);
    const settled = await send('Runtime.awaitPromise', { promiseObjectId: result.objectId, returnByValue: true });
    if (settled.wasThrown) throw new Error(settled.result.description);
    return settled.result.value === undefined ? undefined : JSON.parse(settled.result.value);
  }

  async function waitFor(expression, waitMs = 30000) {
    const until = Date.now() + waitMs;
    for (;;) {
      try {
        const value = await evaluate(expression);
        if (value) return value;
      } catch {
        // The page may still be loading.
      }
      if (Date.now() > until) throw new Error(`timed out waiting for ${expression}`);
      await pause(100);
    }
  }

  return { evaluate, waitFor, close: () => socket.close() };
}
