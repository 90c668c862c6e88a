// Values shared between calls: a call's body holds exactly the text that serialising its
// arguments whole would give, wherever the shared values sit and however often they recur.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { hostWindow } from './host_harness.mjs';

test('a call carries shared values exactly as their whole serialisation would', async () => {
  const { host, bodies } = hostWindow();
  const items = [{ id: 1, runs: [[0, 4], [6, 9]] }, { id: 2, name: 'Ä "quoted" \\ ∅' }];
  const shared = host.core.sharedJson(items);
  const cases = [
    [{ jobId: 'a', request: { seed: 7, items: shared } }, { jobId: 'a', request: { seed: 7, items } }],
    [{ first: shared, second: shared, tail: [shared] }, { first: items, second: items, tail: [items] }],
    // A page value that spells the marker's fixed part is sent as itself.
    [{ text: 'brennholt-shared-json:0:0', items: shared }, { text: 'brennholt-shared-json:0:0', items }],
  ];
  // JSON text serialised elsewhere (in a worker) and handed over as a Blob travels as it stands.
  const { Blob } = globalThis;
  cases.push([{ jobId: 'b', request: host.core.sharedJson(new Blob([JSON.stringify(items)])) }, { jobId: 'b', request: items }]);
  for (const [args] of cases) await host.core.invoke('native_fullnest_fresh', args);
  cases.forEach(([, plain], i) => {
    assert.equal(bodies[i].kind, 'blob');
    assert.equal(bodies[i].type, 'application/json');
    assert.equal(bodies[i].text, JSON.stringify(plain));
  });
});

test('a call without shared values sends plain text', async () => {
  const { host, bodies } = hostWindow();
  await host.core.invoke('noop', { a: [1, 2], b: null });
  await host.core.invoke('noop');
  assert.deepEqual(bodies, [
    { kind: 'text', text: '{"a":[1,2],"b":null}' },
    { kind: 'text', text: '{}' },
  ]);
});
