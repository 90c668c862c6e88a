// The mounting editor's native calls with shared letter contours: a call's body holds exactly
// the text of its whole request, the request is left unchanged, and a page object that cannot
// share values gets the request itself. Member candidates keyed by their letter's contour list.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { hostWindow, pageScript as script } from './host_harness.mjs';

// The real page object and the mounting calls, with a fetch that records each body and answers [].
function recordingPage() {
  const { window, bodies } = hostWindow(() => new Response('[]', { status: 200 }), ['mounting/editor/native_calls.js']);
  return { window, N: window.BrennholtMountingNative, bodies };
}

const ring = (x, y) => [{ x, y }, { x: x + 10.125, y }, { x: x + 10.125, y: y + 1 / 3 }];

test('shared contours are sent as the text of the whole request, which stays unchanged', async () => {
  const { N, bodies } = recordingPage();
  const first = [ring(0, 0), ring(2, 2)];
  const second = [ring(50, 0)];
  N.shareContours(first);
  N.shareContours(second);
  const unshared = [ring(90, 0)];
  const requests = [
    // Contours in a list, twice in one request, beside values the text leaves out or nulls.
    { parts: [first, second, first] },
    { items: [{ prepare: { polys: first, width: 20, skip: undefined }, y: 3 }, { prepare: { polys: second, lines: [undefined, [1, 2]] } }] },
    { mode: 'choose', items: [{ distribution: { polys: second, rails: [] }, seed: [] }], spacing: { minimum: 4.2 } },
    // No registered contours: the request goes as it is.
    { polys: unshared, note: 'brennholt "quoted" ∅' },
  ];
  const before = requests.map((request) => JSON.stringify(request));
  for (const request of requests) await N.call('native_frame_rails', request, { name: 'rails' });
  requests.forEach((request, i) => {
    const sent = JSON.parse(bodies[i].text);
    assert.equal(bodies[i].text, JSON.stringify({ jobId: sent.jobId, request }), `request ${i}`);
    assert.equal(JSON.stringify(request), before[i], `request ${i} unchanged`);
  });
  assert.deepEqual(bodies.map((body) => body.kind), ['blob', 'blob', 'blob', 'text']);
  assert.equal(requests[0].parts[0], first, 'the request keeps its own contour lists');
});

test('a page object without shared values gets the request itself', async () => {
  const { window, N } = recordingPage();
  const seen = [];
  window.__BRENNHOLT__ = { core: { invoke: async (command, args) => (seen.push(args.request), []) } };
  const polys = [ring(0, 0)];
  N.shareContours(polys);
  const request = { parts: [polys] };
  await N.call('native_frame_analysis', request, { name: 'analysis' });
  assert.equal(seen[0], request);
});

test('member candidates are asked once per part and item, and again when the item changes', async () => {
  const { window } = recordingPage();
  window.eval(script('mounting/editor/frame_checks.js'));
  window.eval(script('mounting/editor/member_candidates.js'));
  const MC = window.BrennholtNativeMemberCandidates;
  const asked = [];
  window.__BRENNHOLT__ = {
    core: {
      invoke: async (command, args) => {
        asked.push(args.request.request.items.length);
        return args.request.request.items.map((item) => ({ connections: item.connections.map(() => ({ points: [], extra: [] })), overhangs: { points: [], extra: [] }, features: [] }));
      },
    },
  };
  const common = { shape: [], bars: [], rows: [10, 50], profile: 20, diameter: 4, edge: 3, frameEdge: 3, step: 150, minimum: 10 };
  const parts = [{ polys: [ring(0, 0)] }, { polys: [ring(50, 0)] }];
  const entries = (connections) => parts.map((part) => ({ part, item: { polys: part.polys, lines: [], connections, overhangs: [] } }));
  const first = await MC.prepare(common, entries([]), undefined);
  assert.equal((await MC.prepare(common, entries([]), undefined))[1], first[1], 'the cached answer');
  await MC.prepare(common, entries([{ a: { x: 0, y: 10 }, b: { x: 9, y: 10 }, poly: [], pins: [], structural: false }]), undefined);
  await MC.prepare({ ...common, step: 200 }, [entries([])[0]], undefined);
  assert.deepEqual(asked, [2, 2, 1]);
});
