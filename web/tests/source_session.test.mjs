// The source session: what a restore rebuilds from the stored record, the CorelDRAW y-axis
// correction, duplicate CorelDRAW adds and the debounced save.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { settle } from './page_harness.mjs';
import { source, sourcesWindow, svgDoc } from './workbench_sources_page.mjs';

const square = svgDoc('<rect width="10" height="10"/>');
const corelCapture = svgDoc('<path d="M0 10 H10 V20 H0 Z" data-velmora-corel-id="a1"/>', 'width="100mm" height="100mm" viewBox="0 0 100 100"');
const drain = async () => {
  for (let i = 0; i < 5; i++) await settle();
};

function sessionWindow(stored) {
  const saves = [];
  const acks = [];
  const window = sourcesWindow({
    commands: {
      source_session_load: () => stored,
      source_session_save: ({ state }) => {
        saves.push(JSON.parse(JSON.stringify(state)));
        return { ok: true };
      },
      corel_bridge_ack: ({ request }) => acks.push(request.sessionId),
    },
  });
  window.fetch = async () => ({ ok: false, status: 404 });
  return { window, saves, acks };
}

describe('session restore', () => {
  test('copies stored as 0, as text or as 5000 restore as 1, 1 and 999', async () => {
    const stored = { version: 1, sources: [source('a', square, { qty: 0 }), source('b', square, { qty: 'x' }), source('c', square, { qty: 5000 }), { id: 'no-drawing' }], viewMode: 'all' };
    const { window } = sessionWindow(stored);
    await window.bhRestoreSources();
    assert.equal(JSON.stringify(window.bhSourceState.sources.map((s) => [s.id, s.qty])), '[["a",1],["b",1],["c",999]]');
  });

  test('containers keep the source list order and drop ids that name no source', async () => {
    const stored = { version: 1, sources: [source('a', square), source('b', square), source('c', square)], containerIds: ['c', 'gone', 'a'] };
    const { window } = sessionWindow(stored);
    let restored = null;
    window.bhSetSourceContainers = (ids) => {
      restored = [...ids];
    };
    await window.bhRestoreSources();
    assert.deepEqual(restored, ['a', 'c']);
  });

  test('a stored CorelDRAW source is corrected once and saved; a second start changes nothing', async () => {
    const stored = { version: 1, sources: [source('k', corelCapture, { type: 'corel', corelRequest: { session_id: 's1', source_svg: corelCapture } })] };
    const first = sessionWindow(stored);
    await first.window.bhRestoreSources();
    const fixed = first.window.bhSourceState.sources[0];
    assert.match(fixed.svg, /data-brennholt-corel-y-axis="svg-down-v1"/);
    assert.equal(fixed.corelRequest.source_svg, fixed.svg);
    first.window.setTimeout = globalThis.setTimeout;
    await new Promise((resolve) => setTimeout(resolve, 300));
    await drain();
    assert.ok(first.saves.length >= 1);
    const second = sessionWindow(first.saves.at(-1));
    await second.window.bhRestoreSources();
    assert.equal(second.window.bhSourceState.sources[0].svg, fixed.svg);
    assert.doesNotMatch(second.window.document.getElementById('status').textContent, /repaired/);
  });

  test('the y-axis correction reflects canonical objects about the view box and leaves plain drawings alone', () => {
    const { window } = sessionWindow({});
    const fixed = window.bhFixCorelCanonicalYAxis(corelCapture);
    const path = new window.DOMParser().parseFromString(fixed, 'image/svg+xml').querySelector('path');
    assert.equal(path.getAttribute('transform'), 'matrix(1.0000000000000 0.0000000000000 0.0000000000000 -1.0000000000000 0.0000000000000 100.00000000000)');
    assert.equal(window.bhFixCorelCanonicalYAxis(fixed), fixed);
    assert.equal(window.bhFixCorelCanonicalYAxis(square), square);
    assert.throws(() => window.bhFixCorelCanonicalYAxis(svgDoc('<g><path d="M0 0 H1 V1 Z" data-velmora-corel-id="x"/></g>')), /refused unexpected nested canonical SVG \(1\/1\)/);
  });
});

describe('adding sources', () => {
  test('the same CorelDRAW selection twice within 1.8 s adds one source and acknowledges both', async () => {
    const { window, acks } = sessionWindow({});
    const request = { session_id: 's1', source_svg: corelCapture, document_name: 'LOGO.cdr' };
    const first = window.bhAddCorelSource(request);
    const second = window.bhAddCorelSource({ ...request, session_id: 's2' });
    await drain();
    assert.equal(window.bhSourceState.sources.length, 1);
    assert.equal(second, first);
    assert.equal(first.displayName, 'LOGO_01');
    assert.deepEqual([...acks], ['s1', 's2']);
  });

  test('a compound path of three subpaths counts 3 objects from a file and 1 from CorelDRAW', () => {
    const { window } = sessionWindow({});
    const compound = svgDoc('<path id="p" d="M0 0 H5 V5 Z M10 0 H15 V5 Z M20 0 H25 V5 Z" data-velmora-corel-id="q"/>');
    assert.equal(window.bhAddSvgSource('three.svg', compound, false).objectCount, 3);
    assert.equal(window.bhAddCorelSource({ session_id: 's9', source_svg: compound }).objectCount, 1);
  });

  test('changes are saved once, 250 ms after the last one', async () => {
    const { window, saves } = sessionWindow({});
    window.setTimeout = globalThis.setTimeout;
    window.clearTimeout = globalThis.clearTimeout;
    window.bhAddSvgSource('a.svg', square, false);
    window.bhAddSvgSource('b.svg', square, false);
    await new Promise((resolve) => setTimeout(resolve, 150));
    assert.equal(saves.length, 0);
    await new Promise((resolve) => setTimeout(resolve, 200));
    await drain();
    assert.equal(saves.length, 1);
    assert.deepEqual(saves[0].sources.map((s) => s.displayName), ['a.svg', 'b.svg']);
    assert.equal(saves[0].version, 1);
  });
});
