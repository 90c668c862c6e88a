// The mounting editor's native calls with shared letter contours: a call's body holds exactly
// the text of its whole request, the request is left unchanged, and a page object that cannot
// share values gets the request itself.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { JSDOM } from 'jsdom';

const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const script = (name) => readFileSync(path.join(webRoot, name), 'utf8');

// The real page object with a fetch that records each body as text and answers `answer`.
function recordingPage() {
  const { window } = new JSDOM('<!doctype html><html><body></body></html>', { url: 'http://127.0.0.1:8123/', runScripts: 'outside-only' });
  const bodies = [];
  window.fetch = async (url, init) => {
    if (url === '/replies') return new Response(new ReadableStream());
    const body = init.body;
    bodies.push(typeof body === 'string' ? { kind: 'text', text: body } : { kind: 'blob', text: await body.text() });
    return new Response('[]', { status: 200 });
  };
  window.TextDecoderStream = TextDecoderStream;
  window.Blob = Blob;
  window.eval(script('host.js'));
  window.eval(script('modules/mounting/native_calls.js'));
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
