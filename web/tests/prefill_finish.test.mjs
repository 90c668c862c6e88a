// PRE-FILL on the native engine and the Finish post-pass against stand-in native commands: the
// reply checks, the replay and its restore, the skeleton thresholds, the packing box and the
// refusals of a pass that would not improve the result.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { FRAME_SCRIPTS, loadPage, settle } from './page_harness.mjs';

const ENGINE_SCRIPTS = [
  'exchange/safe_svg.js',
  'svg_nesting/matrix.js',
  'svg_nesting/path_data.js',
  'exchange/placement_geometry.js',
  'exchange/placed_groups.js',
  'nesting/source_archive.js',
  'nesting/orientation_policy.js',
  'nesting/prefill_staging.js',
  'nesting/raster_jobs.js',
  'nesting/part_rasters.js',
  'nesting/open_curves.js',
  'nesting/real_gap.js',
  'nesting/proxy_polygons.js',
  'nesting/prefill_run.js',
  'nesting/prefill_gap.js',
  'nesting/prefill_steps.js',
  'nesting/prefill_fine.js',
  'nesting/finish_skeleton.js',
  'nesting/finish_gap.js',
  'nesting/finish_pass.js',
  'exchange/result_progress.js',
  'engines/run_control.js',
  'engines/fast_estimate_jobs.js',
  'engines/sheet_views.js',
  'engines/production_result.js',
  'engines/primary_control.js',
  'engines/tivver_result.js',
  'engines/tivver_instance.js',
  'engines/tivver_gap_audit.js',
  'engines/tivver_height_check.js',
  'engines/tivver_runner.js',
  'engines/tivver_live.js',
  'engines/tivver_common_axis.js',
  'engines/tivver_input.js',
];
const SCRIPTS = [...FRAME_SCRIPTS.slice(0, -1), ...ENGINE_SCRIPTS, FRAME_SCRIPTS.at(-1)];
const SVG_NS = 'http://www.w3.org/2000/svg';
const plain = (value) => JSON.parse(JSON.stringify(value));

function fakeNative(handlers) {
  const calls = [];
  return {
    calls,
    named: (name) => calls.filter(([called]) => called === name).map(([, args]) => args),
    install(window) {
      window.__BRENNHOLT__ = {
        core: {
          invoke(name, args) {
            calls.push([name, JSON.parse(JSON.stringify(args ?? {}))]);
            const handler = handlers[name];
            if (!handler) return Promise.reject(`${name} is not available yet in this build`);
            try {
              return Promise.resolve(handler(args));
            } catch (error) {
              return Promise.reject(String(error?.message ?? error));
            }
          },
        },
        event: { listen: async () => () => {}, ready: async () => {} },
      };
    },
  };
}

async function openPage(native, fields = {}) {
  const page = await loadPage(SCRIPTS, {
    before(window) {
      native.install(window);
      window.meta = { upm: 1, vb: [0, 0, 100, 100], wmm: 100, hmm: 100 };
    },
  });
  const values = { sheetW: 400, sheetH: 1000, margin: 10, gap: 0, partOrientation: 'free', rotationSearch: '90', ...fields };
  for (const [id, value] of Object.entries(values)) page.document.getElementById(id).value = String(value);
  return page;
}

// A host 10 × 10 px with a 6 × 6 hole, and a 2 × 2 part beside it, at 1 mm per pixel.
function prefillParts(window) {
  const document = window.document;
  const make = (index, x, y, w, h, hole) => {
    const group = document.createElementNS(SVG_NS, 'g');
    group.innerHTML = `<rect data-velmora-solid="1" x="${x}" y="${y}" width="${w}" height="${h}"/>`;
    const mask = new Uint8Array(w * h).fill(1);
    const holeMask = new Uint8Array(w * h);
    if (hole) for (let row = 2; row < 8; row++) for (let column = 2; column < 8; column++) holeMask[row * w + column] = 1;
    const part = { index, group, parent: null, x, y, w, h, mask, runs: window.__velmoraMaskRuns(mask, w, h), count: w * h, areaMm2: w * h, pad: 0, dw: w, dh: h, dilatedRuns: window.__velmoraMaskRuns(mask, w, h), holeMask, holePixels: hole ? 36 : 0 };
    return part;
  };
  return [make(0, 0, 0, 10, 10, true), make(1, 20, 0, 2, 2, false)];
}

const goodReply = () => ({
  actions: [{ rootIndex: 1, hostIndex: 0, angle: 90, targetX: 3, targetY: 3 }],
  states: [
    { index: 0, parent: null, rev: 1, x: 0, y: 0, w: 10, h: 10, dw: 10, dh: 10 },
    { index: 1, parent: 0, rev: 0, x: 3, y: 3, w: 2, h: 2, dw: 2, dh: 2 },
  ],
  stats: { angles: [0, 90], searchMode: 'fast', resMm: 1, passes: 1, variantBuilds: 2, positionTests: 5, candidatePairs: 1, prefilterSkipped: 0, componentWindows: 1, multiHoleFallbacks: 0, acceptedByAngle: { 90: 1 }, nearMisses: [], nearMissCount: 0 },
});

describe('PRE-FILL on the native engine', () => {
  let page;
  afterEach(() => page?.close());

  test('quarter turns go to the engine; the reply is replayed on the records and groups', async () => {
    const native = fakeNative({ native_prefill_engine: goodReply });
    page = await openPage(native);
    const w = page.window;
    w.benchmarkPrefillAnglesOverride = [0, 90];
    const parts = prefillParts(w);
    const formed = await w.__velmoraPreClusterFill(parts, 1, 1, 1, 1);
    assert.equal(formed, 1);
    const [call] = native.named('native_prefill_engine');
    assert.match(call.jobId, /^prefill-engine-\d+-\d+$/);
    assert.deepEqual(call.request.angles.map((a) => a.angle), [0, 90]);
    assert.equal(call.request.fastMode, true);
    assert.deepEqual(plain([parts[1].x, parts[1].y, parts[1].parent.index, parts[0].__velmoraClusterRev]), [3, 3, 0, 1]);
    assert.match(parts[1].group.getAttribute('transform'), /^matrix\(/);
    assert.equal(w.__velmoraPreClusterFill.lastStats.smartFine.enabled, false);

  });

  test('[0, 45] goes to the script loop: the 45° placement is rasterised afresh and verified before it is locked', async () => {
    const ring = (w, h) => Array.from({ length: h }, () => [[0, w - 1]]);
    const native = fakeNative({
      native_prefill_plan: ({ request }) => {
        const indices = request.records.map((_, i) => i);
        return request.mode === 'hosts' ? { indices, candidatePairs: 0, prefilterSkipped: 0 } : { indices, candidatePairs: indices.length, prefilterSkipped: 0 };
      },
      native_host_occupancy: ({ request }) => Array.from({ length: request.h }, () => []),
      native_cluster_variants: ({ request }) =>
        request.angles.map(({ angle }) => {
          const side = angle === 0 ? 2 : 3;
          return { angle, w: side, h: side, area: 4, parts: request.parts.map(() => ({ x: 0, y: 0, w: side, h: side, runs: ring(side, side) })) };
        }),
      native_prefill_scan: ({ request }) => {
        const [first] = request.variants;
        const exact = request.variants.length === 1 && first.windows.length === 1 && first.windows[0].minX === first.windows[0].maxX && request.step === 1;
        if (exact) {
          const { minX: x, minY: y } = first.windows[0];
          return [{ positionTests: 1, fit: true, best: { x, y, score: x * 1_000_000 + y } }];
        }
        return request.variants.map((_, vi) => (vi === 1 ? { positionTests: 3, fit: true, best: { x: 3, y: 3, score: 3_000_003 } } : { positionTests: 2, fit: false, best: null }));
      },
      native_prefill_nearmiss: () => ({ uniqueCount: 0, indices: [] }),
    });
    page = await openPage(native);
    const w = page.window;
    w.benchmarkPrefillAnglesOverride = [0, 45];
    w.benchmarkPrefillSearchOverride = 'full';
    const parts = prefillParts(w);
    const workspace = page.document.createElementNS(SVG_NS, 'svg');
    for (const part of parts) workspace.append(part.group);
    const rasterised = [];
    w.__velmoraRasterizePart = async (_, group, resMm, index) => {
      rasterised.push([index, group.getAttribute('transform')]);
      const mask = new Uint8Array(9).fill(1);
      return { index, group, x: 20, y: 0, w: 3, h: 3, mask, runs: ring(3, 3), count: 9, holeCount: 0 };
    };
    w.__velmoraPrepareNativePartMask = async (part) => ({ dw: part.w, dh: part.h, solidRuns: part.runs, dilatedRuns: part.runs, holeMask: new Uint8Array(part.w * part.h), holePixels: 0 });
    const formed = await w.__velmoraPreClusterFill(parts, 1, 1, 1, 1);
    assert.equal(formed, 1);
    assert.equal(native.named('native_prefill_engine').length, 0);
    assert.equal(rasterised.length, 1);
    assert.equal(rasterised[0][0], 1);
    assert.match(rasterised[0][1], /^matrix\(0\.7071/);
    assert.deepEqual(plain([parts[1].x, parts[1].y, parts[1].w, parts[1].parent.index]), [3, 3, 3, 0]);
    assert.deepEqual(plain(w.__velmoraPreClusterFill.lastStats.acceptedByAngle), { 45: 1 });
    const exact = native.named('native_prefill_scan').find(({ request }) => request.step === 1);
    assert.deepEqual(plain(exact.request.variants[0].windows), [{ minX: -17, minY: 3, maxX: -17, maxY: 3 }]);
  });

  test('SMART fine: pair slices and near-miss angles; a budget of 0 skips the pass', async () => {
    const native = fakeNative({
      native_prefill_pairs: ({ request }) => [{ candidateIndex: 0, componentIndex: 0, angles: [request.candidates[0].angles[0].angle], score: 1 }],
    });
    page = await openPage(native);
    const w = page.window;
    assert.deepEqual([w.__velmoraSmartFinePairSliceMs(10), w.__velmoraSmartFinePairSliceMs(20), w.__velmoraSmartFinePairSliceMs(1)], [1000, 1600, 700]);
    assert.deepEqual(plain(w.__velmoraSmartFineNearMissAngles(10)), [340, 355, 25, 40]);
    assert.equal((await w.__velmoraSmartFineFill([], 1, {}, 0)).enabled, false);
    const parts = prefillParts(w);
    const comp = { area: 36, minX: 2, minY: 2, maxX: 7, maxY: 7, w: 6, h: 6 };
    const pairs = await w.__velmoraSmartFinePairsFromNearMisses(parts, { nearMisses: [{ hostIndex: 0, rootIndex: 1, rootRev: 0, baseAngle: 10, comp, reason: 'shape', score: 2 }] }, new Set());
    assert.deepEqual(plain(pairs.map((pair) => [pair.pairKey, pair.angles, pair.baseAngle])), [['0:1:0:nm:10', [340], 10]]);
    const [call] = native.named('native_prefill_pairs');
    assert.deepEqual(call.request.candidates[0].angles.map((a) => a.angle), [340, 355, 25, 40]);
    assert.equal(call.request.nearMiss, true);
  });

  test('more than 500,000 near misses end the run', async () => {
    page = await openPage(fakeNative({}));
    const stats = { multiHoleFallbacks: 0, __nearMissCollected: new Array(500_000) };
    assert.throws(() => page.window.__velmoraNearMissPush(stats, {}), /^Error: PRE-FILL near-miss candidate limit$/);
  });

  test('refusals: statistics that disagree with the actions, a moved source, and a replay that does not match', async () => {
    for (const [name, change, expected] of [
      ['statistics', (reply) => (reply.stats.acceptedByAngle = { 90: 2 }), 'Invalid native PRE-FILL statistics'],
      ['source changed', null, 'PRE-FILL source changed'],
      ['replay mismatch', (reply) => (reply.states[1].dw = 3), 'Native PRE-FILL replay mismatch'],
    ]) {
      let parts;
      const native = fakeNative({
        native_prefill_engine: () => {
          const reply = goodReply();
          if (change) change(reply);
          else parts[1].group.setAttribute('transform', 'translate(1 0)');
          return reply;
        },
      });
      page = await openPage(native);
      page.window.benchmarkPrefillAnglesOverride = [0, 90];
      parts = prefillParts(page.window);
      const before = plain(parts.map((part) => [part.x, part.y, part.w, part.h, part.parent?.index ?? null]));
      await assert.rejects(page.window.__velmoraPreClusterFill(parts, 1, 1, 1, 1), new RegExp(`^Error: ${expected}$`), name);
      if (name !== 'source changed') {
        assert.deepEqual(plain(parts.map((part) => [part.x, part.y, part.w, part.h, part.parent?.index ?? null])), before, name);
        assert.equal(parts[1].group.getAttribute('transform'), null, name);
      }
      page.close();
      page = null;
    }
  });
});

// A part drawn by the path data `d` (millimetres, 1 mm per pixel) at its raster box.
function drawnPart(window, index, d, [x, y, w, h]) {
  const group = window.document.createElementNS(SVG_NS, 'g');
  group.innerHTML = `<path data-velmora-solid="1" fill-rule="evenodd" d="${d}"/>`;
  return { index, group, parent: null, x, y, w, h };
}

describe('PRE-FILL in the real outlines', () => {
  let page;
  afterEach(() => page?.close());

  test('a nested part closer than the gap moves within its hole; one with no room there leaves its host', async () => {
    page = await openPage(fakeNative({}), { gap: 4 });
    const w = page.window;
    const frame = 'M0 0 H40 V40 H0 Z M10 10 V30 H30 V10 Z';
    // A 6 mm square 2 mm from the hole's left edge: it moves two pixels to the right.
    const host = drawnPart(w, 0, frame, [0, 0, 40, 40]);
    const near = { ...drawnPart(w, 1, 'M12 17 H18 V23 H12 Z', [12, 17, 6, 6]), parent: host };
    const moved = w.__velmoraPrefillKeepRealGap([host, near], 1);
    assert.deepEqual(plain(moved), { hosts: 1, moved: 1, released: 0, closestMm: 2 });
    assert.deepEqual([near.x, near.y, near.parent, near.group.getAttribute('transform')], [14, 17, host, 'translate(2 0)']);
    // A 14 mm square in the 20 mm hole cannot be 4 mm from every side: it becomes a root.
    const other = drawnPart(w, 0, frame, [0, 0, 40, 40]);
    const wide = { ...drawnPart(w, 1, 'M13 13 H27 V27 H13 Z', [13, 13, 14, 14]), parent: other };
    const released = w.__velmoraPrefillKeepRealGap([other, wide], 1);
    assert.deepEqual(plain(released), { hosts: 1, moved: 0, released: 1, closestMm: 3 });
    assert.equal(wide.parent, null);
  });
});

// A finished result of `count` roots: root groups in the rendered drawing, parts with rasters.
function finishedResult(window, areas) {
  const document = window.document;
  const svg = document.createElementNS(SVG_NS, 'svg');
  const parts = areas.map((area, index) => {
    const group = document.createElementNS(SVG_NS, 'g');
    group.innerHTML = '<rect data-velmora-solid="1" width="4" height="4"/>';
    const placed = document.createElementNS(SVG_NS, 'g');
    placed.setAttribute('data-velmora-root-index', String(index));
    placed.setAttribute('data-tivver-item', String(index));
    placed.setAttribute('data-velmora-x-mm', String(10 + index * 20));
    placed.setAttribute('data-velmora-y-mm', '10');
    placed.setAttribute('transform', `translate(${10 + index * 20} 10) rotate(0)`);
    svg.append(placed);
    const mask = new Uint8Array(16).fill(1);
    return { index, group, parent: null, x: 0, y: 0, w: 4, h: 4, mask, runs: window.__velmoraMaskRuns(mask, 4, 4), count: 16, areaMm2: area };
  });
  window.preclusterContext = { parts, resMm: 0.5, mode: 'prefill-vector' };
  window.tivverRenderedSvg = svg;
  window.tivverRawSvg = `<svg xmlns="${SVG_NS}"><text>h: 980 | w: ${areas.length * 20} | d: 50% |</text></svg>`;
  // Every root box is the group's placement and a 4 mm square.
  window.__velmoraTransformBBox = (group) => {
    const x = Number(group.getAttribute('data-velmora-x-mm'));
    const y = Number(group.getAttribute('data-velmora-y-mm'));
    return { x, y, width: 4, height: 4 };
  };
  window.__velmoraRasterizePart = async (workspace, group, resMm, index) => ({ index, x: 20 + index * 40, y: 20, w: 8, h: 8, runs: Array.from({ length: 8 }, () => [[0, 7]]) });
  return parts;
}

describe('Finish post-pass', () => {
  let page;
  afterEach(() => page?.close());

  test('the plans keep the gap in the real outlines: a moved root closer than the gap to the skeleton shifts, a plan with no room is left out', async () => {
    page = await openPage(fakeNative({}), { gap: 4, margin: 10 });
    const w = page.window;
    // The skeleton: a 10 mm square at (10, 10) of the sheet.
    const svg = w.document.createElementNS(SVG_NS, 'svg');
    const fixed = w.document.createElementNS(SVG_NS, 'g');
    fixed.setAttribute('transform', 'translate(10 10)');
    fixed.innerHTML = '<path d="M0 0 H10 V10 H0 Z"/>';
    svg.append(fixed);
    const analysis = { stable: new Set([0]), groups: new Map([[0, { group: fixed }]]) };
    // A moved root, another 10 mm square, placed 2 mm to the right of it (pixel 12 of the box
    // that starts at the margin).
    const item = { cluster: [drawnPart(w, 1, 'M0 0 H10 V10 H0 Z', [0, 0, 10, 10])], cb: { x: 0, y: 0, w: 10, h: 10 }, angle: 0 };
    const plan = () => ({ placed: [{ item, x: 12, y: 0, w: 10, h: 10 }] });
    const figures = { resMm: 1, margin: 10 };
    const [roomy] = w.bh059KeepRealGap([plan()], [item], analysis, figures, { GW: 100, GH: 100 });
    assert.deepEqual([roomy.placed[0].x, roomy.placed[0].y], [14, 0]);
    assert.equal(w.bh059KeepRealGap([plan()], [item], analysis, figures, { GW: 22, GH: 10 }).length, 0);
  });

  test('skeleton: thresholds from the root areas, angle distances across 0°', async () => {
    page = await openPage(fakeNative({}));
    const w = page.window;
    finishedResult(w, [100, 100, 100, 5000]);
    const analysis = w.bh059AnalyzeSkeleton(w.tivverRenderedSvg, 0.5);
    assert.deepEqual([analysis.largeThreshold, analysis.stableHistoryFloor], [300, 400]);
    assert.deepEqual(plain([...analysis.stable]), [3]);
    assert.deepEqual(plain([...analysis.movable]), [0, 1, 2]);
    assert.equal(w.bh059AngleDist(359, 1), 2);
    assert.equal(w.bh059AngleDist(10, 200), 170);
  });

  test('a layout whose roots are all large stays as it is', async () => {
    const native = fakeNative({});
    page = await openPage(native);
    const w = page.window;
    finishedResult(w, [5000]);
    w.bh059Direction = 'left';
    await w.bh059Run('left');
    assert.equal(page.document.getElementById('status').textContent, 'Розкладка Tivver уже повністю стабільна. Перепаковувати нічого.');
    assert.equal(native.calls.filter(([name]) => name.startsWith('native_')).length, 0);
    assert.ok(w.bh059LeftSnapshot, 'the left state is saved');
    assert.equal(w.bh059Busy, false);
  });

  test('LEFT on a 1000 mm sheet with a 10 mm margin at 0.5 mm: a box 1960 pixels high; an obstacle answer a row short is refused', async () => {
    const native = fakeNative({
      native_finish_obstacles: ({ request }) => ({ blockedRuns: Array.from({ length: request.GH - 1 }, () => []) }),
    });
    page = await openPage(native);
    const w = page.window;
    finishedResult(w, [100, 100, 100, 5000]);
    const before = w.tivverRenderedSvg;
    await w.bh059Run('left');
    const [call] = native.named('native_finish_obstacles');
    assert.equal(call.request.GH, 1960);
    assert.equal(call.request.gapPx, 0);
    assert.deepEqual(plain(call.request.shapes), [{ w: 8, h: 8, x: 120, y: 0, source: Array.from({ length: 8 }, () => [[0, 7]]) }]);
    assert.equal(page.document.getElementById('bh059FinishStatus').textContent, 'СПАКУВАТИ ВЛІВО не застосовано · Invalid native Finish obstacles');
    assert.equal(w.tivverRenderedSvg, before);
    assert.ok(w.bh059LeftSnapshot, 'DOWN and AREA become available');
  });

  test('PACK DOWN applied: its button restores LEFT without a native call; AREA waits meanwhile', async () => {
    const native = fakeNative({});
    page = await openPage(native);
    const w = page.window;
    finishedResult(w, [100, 100, 100, 5000]);
    const left = w.bh059Snapshot();
    w.bh059LeftSnapshot = left;
    const down = w.tivverRenderedSvg.cloneNode(true);
    down.setAttribute('data-brennholt-finish-direction', 'down');
    w.tivverRenderedSvg = down;
    w.bh059Applied = true;
    w.bh059Direction = 'down';
    w.bh059SyncUi();
    const downButton = page.document.getElementById('bh059FinishDown');
    const areaButton = page.document.getElementById('bh059FinishArea');
    assert.deepEqual([downButton.textContent, downButton.disabled, areaButton.textContent, areaButton.disabled], ['ПОВЕРНУТИ ПАКУВАННЯ ВЛІВО', false, 'МІНІМАЛЬНА ПЛОЩА', true]);
    const before = native.calls.length;
    downButton.click();
    assert.equal(native.calls.length, before);
    assert.equal(w.tivverRenderedSvg, left.rendered);
    assert.deepEqual([w.bh059Direction, w.bh059Applied, downButton.textContent, areaButton.disabled], ['left', false, 'СПАКУВАТИ ВНИЗ', false]);
  });

  test('AREA that gains only 0.005 mm² keeps the LEFT result', async () => {
    let policy = 0;
    const native = fakeNative({
      native_finish_obstacles: ({ request }) => ({ blockedRuns: Array.from({ length: request.GH }, () => []) }),
      native_cluster_variants: ({ request }) =>
        request.angles.map(({ angle }) => ({ angle, w: 8, h: 8, area: 16, parts: request.parts.map(() => ({ x: 0, y: 0, w: 8, h: 8, runs: Array.from({ length: 8 }, () => [[0, 7]]) })) })),
      native_fullnest_fresh: ({ request }) => ({
        placed: request.items.map((item, i) => ({ itemIndex: i, variantIndex: 0, x: i * 10, y: 0, w: 8, h: 8, angle: 0 })),
        usedW: 30,
        complete: true,
        tests: 1,
      }),
      native_finish_policy: ({ request }) => {
        policy++;
        if (request.direction === 'area' && request.resMm === 1) return { index: 0, metric: { moment: policy === 2 ? 1000 : 999.995, maxX: 1, maxY: 1 } };
        return { index: 0, metric: { moment: 1, maxX: 1, maxY: 1 } };
      },
    });
    page = await openPage(native);
    const w = page.window;
    w.__velmoraValidateSheetSetGeometry = () => ({ ok: true });
    finishedResult(w, [100, 100, 100, 5000]);
    w.bh059LeftSnapshot = w.bh059Snapshot();
    const before = w.tivverRenderedSvg;
    const run = w.bh059Run('area');
    for (let i = 0; i < 100 && w.bh059Busy; i++) {
      await settle();
      page.clock.tick(10);
    }
    await run;
    assert.equal(native.named('native_fullnest_fresh').length, 6);
    assert.equal(page.document.getElementById('bh059FinishStatus').textContent, 'МІНІМАЛЬНУ ПЛОЩУ не застосовано · Меншої зайнятої площі не знайдено. Попередній результат збережено.');
    assert.equal(w.tivverRenderedSvg, before);
    assert.equal(w.bh059Direction, 'left');
  });
});
