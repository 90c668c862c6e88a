// Calls made together: those of one task share one request to /invoke, and each still gets its
// own answer, its own error or its own delayed answer, in the order the calls were made.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { hostWindow } from './host_harness.mjs';

// Values parsed in the page's realm, compared as plain data.
const outcome = (promise) => promise.then((value) => ({ value: JSON.parse(JSON.stringify(value)) }), (error) => ({ error }));

test('calls made together in one task travel in one request and keep their own answers', async () => {
  const { host, requests, announce } = hostWindow((url) => {
    if (url === '/reply/9') return new Response('{"late":"ä"}', { status: 200 });
    const answers = ['{"n":1}', 'Blocked external URL', '{"pending":"9"}', 'null', '{"text":"a\\nä b"}'];
    const statuses = [200, 400, 202, 200, 200];
    const bytes = answers.map((text, i) => `${statuses[i]} ${Buffer.byteLength(text)} -\n${text}`).join('');
    return new Response(bytes, { status: 200 });
  });
  const invoke = host.core.invoke;
  const calls = [
    invoke('first', { a: 'ä' }, { together: true }),
    invoke('fails', {}, { together: true }),
    invoke('slow job', { b: [1, 2] }, { together: true }),
    invoke('nothing', undefined, { together: true }),
    invoke('text', {}, { together: true }),
  ].map(outcome);
  await new Promise((resolve) => setTimeout(resolve, 5));
  announce('9');
  assert.deepEqual(await Promise.all(calls), [
    { value: { n: 1 } },
    { error: 'Blocked external URL' },
    { value: { late: 'ä' } },
    { value: null },
    { value: { text: 'a\nä b' } },
  ]);
  assert.equal(requests[0].url, '/invoke');
  // Lengths are bytes: "ä" is two.
  assert.equal(requests[0].body, 'first 10\n{"a":"ä"}fails 2\n{}slow%20job 11\n{"b":[1,2]}nothing 2\n{}text 2\n{}');
  assert.deepEqual(requests.slice(1).map((request) => request.url), ['/reply/9']);
});

test('calls made together carry shared values as their whole serialisation would', async () => {
  const { host, requests } = hostWindow(() => new Response('200 4 -\nnull200 4 -\nnull', { status: 200 }));
  const items = [{ id: 1, name: 'ä' }];
  const shared = host.core.sharedJson(items);
  await Promise.all([host.core.invoke('a', { items: shared }, { together: true }), host.core.invoke('b', { n: 1 }, { together: true })]);
  assert.equal(requests[0].body, 'a 32\n{"items":[{"id":1,"name":"ä"}]}b 7\n{"n":1}');
});

test('a call alone in its task, and a call not made together, travel as plain calls', async () => {
  const { host, requests } = hostWindow((url) => new Response(JSON.stringify(url), { status: 200 }));
  assert.equal(await host.core.invoke('alone', {}, { together: true }), '/invoke/alone');
  const plain = await Promise.all([host.core.invoke('one', { x: 1 }), host.core.invoke('two', {})]);
  assert.deepEqual(plain, ['/invoke/one', '/invoke/two']);
  assert.deepEqual(requests, [
    { url: '/invoke/alone', body: '{}' },
    { url: '/invoke/one', body: '{"x":1}' },
    { url: '/invoke/two', body: '{}' },
  ]);
});

test('a refused or unreadable request rejects every call made with it', async () => {
  const cases = [
    [() => new Response('Forbidden: cross-site command call', { status: 403 }), 'Forbidden: cross-site command call'],
    [() => new Response('200 99 -\n{}', { status: 200 }), 'malformed answers of calls made together'],
    [() => new Response('200 2 -\n{}', { status: 200 }), 'malformed answers of calls made together'],
  ];
  for (const [route, expected] of cases) {
    const { host } = hostWindow(route);
    const answers = await Promise.all([host.core.invoke('a', {}, { together: true }), host.core.invoke('b', {}, { together: true })].map(outcome));
    assert.deepEqual(
      answers.map(({ error }) => String(error?.message ?? error)),
      [expected, expected],
    );
  }
});
