// The page object's delayed answers: a call answered later is announced on /replies and
// fetched then, whatever the order in which the announcement and the fetches cross.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { hostWindow } from './host_harness.mjs';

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
