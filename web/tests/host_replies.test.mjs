// The page object's delayed answers: a call answered later is announced on /replies and
// fetched then, whatever the order in which the announcement and the fetches cross.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { JSDOM } from 'jsdom';

const hostScript = readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'host.js'), 'utf8');

// A window with host.js whose fetch is answered by `route(url)`; `announce(text)` writes to
// the /replies stream.
function hostWindow(route) {
  const { window } = new JSDOM('<!doctype html><html><body></body></html>', {
    url: 'http://127.0.0.1:8123/',
    runScripts: 'outside-only',
  });
  let push;
  const replies = new ReadableStream({ start: (controller) => (push = (text) => controller.enqueue(new TextEncoder().encode(text))) });
  window.TextDecoderStream = TextDecoderStream;
  window.fetch = async (url) => (url === '/replies' ? new Response(replies) : route(url));
  window.eval(hostScript);
  return { host: window.__BRENNHOLT__, announce: (id) => push(`data: {"reply":"${id}"}\n\n`) };
}

test('an announcement that arrives while a fetch of the answer is under way is not lost', async () => {
  let releaseFirstFetch;
  let replyFetches = 0;
  const { host, announce } = hostWindow((url) => {
    if (url.startsWith('/invoke/')) return new Response('{"pending":"7"}', { status: 202 });
    replyFetches += 1;
    // The first fetch sees "not answered yet", but only after the announcement came.
    if (replyFetches === 1) return new Promise((resolve) => (releaseFirstFetch = () => resolve(new Response(null, { status: 204 }))));
    return new Response('42', { status: 200 });
  });
  const answer = host.core.invoke('long_job', {});
  while (!releaseFirstFetch) await new Promise((resolve) => setTimeout(resolve, 1));
  announce('7');
  await new Promise((resolve) => setTimeout(resolve, 10));
  releaseFirstFetch();
  assert.equal(await answer, 42);
  assert.equal(replyFetches, 2);
});
