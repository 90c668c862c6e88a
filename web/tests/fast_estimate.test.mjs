// The fast estimate on sheets against stand-in native commands: its six jobs, their seeds and
// stops, the plan check, the choice of the best plan, the sheet loop and what it publishes.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { FRAME_SCRIPTS, loadPage, settle } from './page_harness.mjs';

const ENGINE_SCRIPTS = [
  'svg_nesting/matrix.js',
  'exchange/placement_geometry.js',
  'nesting/orientation_policy.js',
  'nesting/raster_jobs.js',
  'nesting/part_rasters.js',
  'engines/run_control.js',
  'engines/fast_estimate_jobs.js',
  'engines/sheet_views.js',
  'engines/production_result.js',
  'svg_nesting/path_data.js',
  'svg_nesting/geometry_util.js',
  'nesting/open_curves.js',
  'nesting/real_gap.js',
  'engines/fast_estimate_gap.js',
  'engines/fast_estimate.js',
];
// The frame with the engine scripts before its start step, as the workbench loads them.
const SCRIPTS = [...FRAME_SCRIPTS.slice(0, -1), ...ENGINE_SCRIPTS, FRAME_SCRIPTS.at(-1)];

// Seeds of workers 0 to 5 at the harness's clock (1 700 000 000 000 ms), worked out by hand
// from the seed rule.
const SEEDS_AT_START = [2294025310, 3479900398, 35022122, 1086633586, 2272480990, 3661487614];

// A stand-in native side: commands answered by `handlers`, events delivered by `emit`.
function fakeNative(handlers) {
  const calls = [];
  const listeners = new Map();
  return {
    calls,
    named: (name) => calls.filter(([called]) => called === name).map(([, args]) => args),
    emit(name, payload) {
      for (const handler of listeners.get(name) ?? []) handler({ event: name, payload });
    },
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
        event: {
          listen: async (name, handler) => {
            if (!listeners.has(name)) listeners.set(name, new Set());
            listeners.get(name).add(handler);
            return () => listeners.get(name).delete(handler);
          },
          ready: async () => {},
        },
      };
    },
  };
}

// Quarter turns of solid boxes, as the native cluster variants answer them for parts placed at
// one corner: each part turned on its own, the variant as large as the largest part.
function quarterVariants({ request }) {
  return request.angles.map(({ angle }) => {
    const odd = Math.round(angle / 90) % 2 === 1;
    const parts = request.parts.map((part) => {
      const [w, h] = odd ? [part.h, part.w] : [part.w, part.h];
      return { x: 0, y: 0, w, h, runs: Array.from({ length: h }, () => [[0, w - 1]]) };
    });
    const w = Math.max(...parts.map((part) => part.w));
    const h = Math.max(...parts.map((part) => part.h));
    return { angle, w, h, area: request.parts.reduce((sum, part) => sum + part.area, 0), parts };
  });
}

// Parts of the given pixel sizes at 1 mm per pixel, each with its own workspace group.
function stubParts(window, sizes) {
  const document = window.document;
  const workspace = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
  const parts = sizes.map(([w, h], index) => {
    const group = document.createElementNS('http://www.w3.org/2000/svg', 'g');
    group.setAttribute('data-velmora-part', String(index));
    group.innerHTML = `<rect width="${w}" height="${h}"/>`;
    workspace.append(group);
    return { index, group, x: 0, y: 0, w, h, count: w * h, areaMm2: w * h, runs: Array.from({ length: h }, () => [[0, w - 1]]) };
  });
  window.buildIndependentWorkspace = () => ({ workspace });
  window.__velmoraPrepareIndependentParts = async (_, __, options) => {
    window.testPrepareOptions = options;
    return parts;
  };
  return parts;
}

// A complete plan placing the given items of a request left to right in their first variant.
function rowPlan(request, itemIndexes) {
  let x = 0;
  const placed = itemIndexes.map((itemIndex) => {
    const variant = request.items[itemIndex].variants[0];
    const p = { itemIndex, variantIndex: 0, x, y: 0, w: variant.w, h: variant.h, angle: variant.angle };
    x += variant.w + request.gapPx;
    return p;
  });
  return { placed, usedW: x, tests: 1, run: 0, complete: true };
}

async function openPage(native, sizes, fields = {}) {
  const page = await loadPage(SCRIPTS, {
    before(window) {
      native.install(window);
      window.BH_SVG_NS = 'http://www.w3.org/2000/svg'; // the source input's constant
      window.bhEnsureAllForNesting = () => true; // the source manager composes the input
    },
  });
  const { document, window } = page;
  const values = { sheetW: 100, sheetH: 50, margin: 0, gap: 0, postRes: 1, rotationSearch: '90', solverMode: 'fullnest', ...fields };
  for (const [id, value] of Object.entries(values)) document.getElementById(id).value = String(value);
  window.__brennholtSourceReady = true;
  stubParts(window, sizes);
  return page;
}

// Runs the estimate until it has ended, letting every pending answer settle.
async function runToEnd(page) {
  const finished = page.window.__fsRun();
  for (let i = 0; i < 50 && page.window.fsRunning; i++) await settle();
  await finished;
}

describe('fast estimate on sheets', () => {
  let page;
  afterEach(() => page?.close());

  test('each sheet runs six jobs, workers 0 to 5 with their seeds, until every part is placed', async () => {
    const native = fakeNative({
      native_cluster_variants: quarterVariants,
      // Every job places the first two waiting items: three parts need two sheets.
      native_fullnest_fresh: ({ request }) => rowPlan(request, request.items.length > 1 ? [0, 1] : [0]),
    });
    page = await openPage(native, [[20, 10], [30, 10], [10, 10]]);
    await runToEnd(page);
    const { window, document } = page;

    const jobs = native.named('native_fullnest_fresh');
    assert.equal(jobs.length, 12);
    const first = jobs.slice(0, 6);
    assert.deepEqual(first.map((job) => job.request.workerIndex), [0, 1, 2, 3, 4, 5]);
    assert.deepEqual(first.map((job) => job.request.seed), SEEDS_AT_START);
    assert.ok(first.every((job) => /^fn-\d+-\d+$/.test(job.jobId)));
    assert.equal(new Set(jobs.map((job) => job.jobId)).size, 12);
    const request = first[0].request;
    assert.deepEqual(
      { GW: request.GW, GH: request.GH, gapPx: request.gapPx, objective: request.objective, remnantSearch: request.remnantSearch, blockedRuns: request.blockedRuns.length },
      { GW: 100, GH: 50, gapPx: 0, objective: 'compact', remnantSearch: false, blockedRuns: 0 },
    );
    assert.deepEqual(request.items.map((item) => item.variants.map((v) => `${v.angle}:${v.w}x${v.h}`)), [
      ['0:20x10', '90:10x20', '180:20x10', '270:10x20'],
      ['0:30x10', '90:10x30', '180:30x10', '270:10x30'],
      ['0:10x10', '90:10x10', '180:10x10', '270:10x10'],
    ]);
    assert.equal(jobs[6].request.items.length, 1);
    // The fresh engine needs the rasters only: no masks, and all turned variants from one call.
    assert.equal(window.testPrepareOptions.masks, false);
    assert.deepEqual(native.named('native_cluster_variants').map((args) => args.request.parts.length), [3]);

    assert.equal(window.__brennholtFullNestSheets.length, 2);
    const exported = window.__brennholtFullNestExportSvg;
    assert.equal(exported.getAttribute('data-velmora-sheet-count'), '2');
    assert.equal(exported.getAttribute('data-velmora-combined-width-mm'), '200');
    const placed = [...exported.children].map((g) => [g.getAttribute('data-velmora-root-index'), g.getAttribute('data-velmora-sheet')]);
    assert.deepEqual(placed, [['0', '1'], ['1', '1'], ['2', '2']]);
    assert.equal(document.getElementById('export').disabled, false);
    assert.equal(window.bhResolveProductionPreview().suffix, 'FAST_ESTIMATE_SHEETS_02_ORIGINAL_FLAT');
    assert.equal(document.getElementById('fsState').textContent, 'done ✓');
    assert.equal(window.fsRunning, false);
  });

  test('a part larger than the sheet is unplaced at once; the others are laid out; nothing is exported', async () => {
    const native = fakeNative({
      native_cluster_variants: quarterVariants,
      native_fullnest_fresh: ({ request }) => rowPlan(request, request.items.map((_, i) => i)),
    });
    page = await openPage(native, [[20, 10], [120, 60], [10, 10]]);
    const unplaced = [];
    page.window.__bhShowUnplacedResult = (items) => unplaced.push(items.map((item) => item.index).join());
    await runToEnd(page);
    const { window, document } = page;
    assert.deepEqual(native.named('native_fullnest_fresh')[0].request.items.length, 2);
    assert.equal(unplaced.at(-1), "1");
    assert.equal(window.__brennholtFullNestSheets.length, 1);
    assert.equal(window.__brennholtFullNestExportSvg, null);
    assert.equal(document.getElementById('export').disabled, true);
    assert.equal(window.bhResolveProductionPreview(), null);
    assert.equal(document.getElementById('fsState').textContent, 'partial');
  });

  test('a wrong plan fails the sheet', async () => {
    const cases = [
      ['the same item twice', (request) => ({ ...rowPlan(request, [0]), placed: [...rowPlan(request, [0]).placed, ...rowPlan(request, [0]).placed] }), 'Native RARO DODI candidate failed'],
      ['outside the grid', (request) => ({ ...rowPlan(request, [0]), placed: [{ ...rowPlan(request, [0]).placed[0], x: 95 }] }), 'Native RARO DODI candidate failed'],
      ['a size unlike its variant', (request) => ({ ...rowPlan(request, [0]), placed: [{ ...rowPlan(request, [0]).placed[0], w: 19 }] }), 'Native RARO DODI candidate failed'],
      ['not complete', (request) => ({ ...rowPlan(request, [0]), complete: false }), 'Native RARO DODI candidate failed'],
    ];
    for (const [label, plan, failure] of cases) {
      const native = fakeNative({ native_cluster_variants: quarterVariants, native_fullnest_fresh: ({ request }) => (request.workerIndex === 3 ? plan(request) : rowPlan(request, [0])) });
      page = await openPage(native, [[20, 10]]);
      await runToEnd(page);
      assert.equal(page.document.getElementById('fsState').textContent, 'error', label);
      assert.equal(page.document.getElementById('fsMeta').textContent, `ERROR: ${failure}`, label);
      assert.equal(page.window.__brennholtFullNestExportSvg, null, label);
      page.close();
      page = null;
    }
  });

  test('the best plan places the most area, then the most parts, then the narrowest', async () => {
    // Worker 2 finds the same two parts as worker 0, packed narrower; worker 4 finds only one.
    const native = fakeNative({
      native_cluster_variants: quarterVariants,
      native_fullnest_fresh: ({ request }) => {
        const plan = rowPlan(request, request.workerIndex === 4 ? [0] : [0, 1]);
        if (request.workerIndex === 2) plan.placed[1] = { ...plan.placed[1], x: 0, y: 10 };
        return plan;
      },
    });
    page = await openPage(native, [[20, 10], [20, 10]]);
    await runToEnd(page);
    const [sheet] = page.window.__brennholtFullNestSheets;
    assert.equal(sheet.count, 2);
    assert.equal(sheet.usedW, 20);

    const { window } = page;
    const item = (area) => ({ area, variants: [{ w: 10, h: 10 }] });
    const plan = (...placed) => ({ placed: placed.map(([x, y, area]) => ({ x, y, w: 10, h: 10, item: item(area), variant: { w: 10, h: 10 } })) });
    assert.equal(window.__fsPlanBetter(plan([0, 0, 5]), plan([0, 0, 3], [20, 0, 1]), 1), true); // more area
    assert.equal(window.__fsPlanBetter(plan([0, 0, 2], [20, 0, 2]), plan([0, 0, 4]), 1), true); // same area, more parts
    assert.equal(window.__fsPlanBetter(plan([0, 0, 2], [0, 20, 2]), plan([0, 0, 2], [20, 0, 2]), 1), true); // narrower
    assert.equal(window.__fsPlanBetter(plan([0, 0, 2], [10, 0, 2]), plan([0, 0, 2], [0, 20, 2]), 1), false); // wider loses
    assert.equal(window.__fsPlanBetter(plan([0, 0, 2]), null, 1), true);
  });

  test('partial plans of its own jobs are drawn live; a stop resends the job stops every 100 ms', async () => {
    const pending = [];
    const native = fakeNative({
      native_cluster_variants: quarterVariants,
      native_fullnest_fresh: () => new Promise((resolve) => pending.push(resolve)),
      native_fullnest_stop: () => null,
    });
    page = await openPage(native, [[20, 10], [30, 10]]);
    const { window, document, clock } = page;
    const run = window.__fsRun();
    for (let i = 0; i < 20 && native.named('native_fullnest_fresh').length < 6; i++) await settle();
    const jobIds = native.named('native_fullnest_fresh').map((job) => job.jobId);
    assert.equal(jobIds.length, 6);

    const request = native.named('native_fullnest_fresh')[0].request;
    native.emit('native-fullnest-partial', { jobId: 'someone-else', plan: rowPlan(request, [0, 1]) });
    assert.equal(document.getElementById('fsViewer').querySelectorAll('.fs-part').length, 0);
    native.emit('native-fullnest-partial', { jobId: jobIds[0], plan: { ...rowPlan(request, [1]), complete: false } });
    assert.equal(document.getElementById('fsViewer').querySelectorAll('.fs-part').length, 1);

    document.getElementById('fsStop').click();
    clock.tick(350);
    const stops = native.named('native_fullnest_stop').map((args) => args.jobId);
    for (const jobId of jobIds) assert.ok(stops.filter((id) => id === jobId).length >= 4, `${jobId}: ${stops.length}`);
    pending.forEach((resolve) => resolve({ placed: [], usedW: 0, tests: 0, complete: true }));
    await run;
    assert.equal(window.fsRunning, false);
    assert.equal(window.__brennholtFullNestExportSvg, null);
    const before = native.named('native_fullnest_stop').length;
    clock.tick(500);
    assert.equal(native.named('native_fullnest_stop').length, before, 'no stop after the jobs ended');
  });

  test('a stop within 80 ms of RUN starts nothing, and the next RUN starts from fresh flags', async () => {
    const native = fakeNative({
      native_cluster_variants: quarterVariants,
      native_fullnest_fresh: ({ request }) => rowPlan(request, [0]),
      stop_native_tivver: () => 0,
    });
    page = await openPage(native, [[20, 10]]);
    const { window, document, clock } = page;
    const trigger = document.getElementById('runPrimarySolver');
    trigger.disabled = false;
    trigger.click(); // the gate lets the click through; the router clicks fsRun 80 ms later
    clock.tick(40);
    trigger.click(); // busy (run pending): a stop
    assert.equal(window.bhPrimaryStopBusy, true);
    assert.equal(document.getElementById('fsRun').disabled, true);
    for (let i = 0; i < 20; i++) {
      clock.tick(20);
      await settle();
    }
    assert.equal(native.named('native_fullnest_fresh').length, 0);
    assert.equal(window.fsRunning, false);
    assert.equal(window.bhAnySolverBusy(), false);
    assert.equal(window.bhStopLatch, false);

    clock.tick(300);
    document.getElementById('fsRun').disabled = false;
    trigger.click();
    clock.tick(100);
    for (let i = 0; i < 30 && native.named('native_fullnest_fresh').length < 6; i++) await settle();
    assert.equal(native.named('native_fullnest_fresh').length, 6);
    for (let i = 0; i < 30 && window.fsRunning; i++) await settle();
    assert.equal(window.__brennholtFullNestSheets.length, 1);
  });

  test('the immediate stop without a batch still invalidates a maximum-compression result and stops every engine', async () => {
    const native = fakeNative({ stop_native_tivver: () => 2 });
    page = await openPage(native, [[20, 10]], { solverMode: 'tivver' });
    const { window, document } = page;
    const invalidated = [];
    window.bhInvalidateTivverResult = (reason) => invalidated.push(reason);
    const idle = [];
    window.addEventListener('brennholt:solver-idle', () => idle.push(true));
    window.tivverRunning = true;
    const stop = window.bhImmediateStop();
    window.bhImmediateStop(); // a second request while the first runs is ignored
    assert.equal(document.getElementById('tivverRunBtn').disabled, true);
    await stop;
    assert.equal(invalidated.length, 1);
    assert.equal(native.named('stop_native_tivver').length, 1);
    assert.equal(window.tivverRunning, false);
    assert.equal(window.bhAnySolverBusy(), false);
    assert.equal(idle.length, 1);
    assert.equal(document.getElementById('status').textContent, 'Brennholt: усі активні запуски Tivver зупинено. · Native processes killed: 2');
  });
});

describe('irregular containers', () => {
  let page;
  afterEach(() => page?.close());

  // Containers of 100 × 50 px, already prepared at the page's resolution and margin; every
  // fresh job places the first two waiting items (with the container's blocked pixels).
  async function openIrregular(sizes, containerCount) {
    const native = fakeNative({
      native_cluster_variants: quarterVariants,
      native_fullnest_fresh: ({ request }) => rowPlan(request, request.items.slice(0, 2).map((_, i) => i)),
    });
    page = await loadPage([...FRAME_SCRIPTS.slice(0, -1), 'exchange/safe_svg.js', ...ENGINE_SCRIPTS, 'engines/irregular_containers.js', 'engines/irregular_gap.js', 'engines/irregular_runs.js', FRAME_SCRIPTS.at(-1)], {
      before(window) {
        native.install(window);
        window.BH_SVG_NS = 'http://www.w3.org/2000/svg';
      },
    });
    const { window, document } = page;
    for (const [id, value] of Object.entries({ gap: 0, irRes: 1, irEdgeMargin: 0, sheetMode: 'irregular', solverMode: 'fullnest' })) document.getElementById(id).value = String(value);
    window.__brennholtSourceReady = true;
    window.__velmoraAllowPartNesting = () => false;
    stubParts(window, sizes);
    const text = '<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="50mm" viewBox="0 0 100 50"><rect width="100" height="50"/></svg>';
    const prepared = (i) => ({
      name: `c${i}.svg`, text, resMm: 1, edgeMarginMm: 0, edgePx: 0, widthMm: 100, heightMm: 50, GW: 100, GH: 50,
      mask: new Uint8Array(5000).fill(1), allowedRuns: Array.from({ length: 50 }, () => [[0, 99]]), blockedRuns: Array.from({ length: 50 }, () => []),
      areaMm2: 5000, sizeSource: 'SVG physical width/height', vb: [0, 0, 100, 50],
    });
    window.eval('irContainerText = ' + JSON.stringify(text));
    window.irContainerPrepared = prepared(1);
    window.eval('irContainerPrepared = window.irContainerPrepared');
    window.eval(`__brennholtIrregularContainers = ${JSON.stringify(Array.from({ length: containerCount }, (_, i) => ({ id: `s${i}`, name: `c${i + 1}.svg`, text })))}`);
    window.__brennholtIrregularContainers.forEach((entry, i) => {
      entry.prepared = prepared(i + 1);
    });
    // The run of one container prepares the current drawing again (a canvas jsdom lacks).
    window.__irRasterizeContainer = async () => prepared(1);
    window.__bhShowUnplacedResult = (items) => {
      window.testUnplaced = items.length;
    };
    return { native, window, document };
  }
  async function runIrregular(window) {
    const finished = window.__irRun();
    for (let i = 0; i < 80 && window.irRunning; i++) await settle();
    await finished;
  }

  test('three parts flow through two containers; the export lists both frames', async () => {
    const { native, window } = await openIrregular([[30, 20], [30, 20], [30, 20]], 2);
    await runIrregular(window);
    const requests = native.named('native_fullnest_fresh').map(({ request }) => [request.items.length, request.remnantSearch, request.blockedRuns.length, 'fastEstimate' in request]);
    assert.deepEqual(requests, [...Array(6).fill([3, true, 50, false]), ...Array(6).fill([1, true, 50, false])]);
    assert.deepEqual([...window.__brennholtIrregularSheets.map((entry) => entry.count)], [2, 1]);
    const svg = window.__brennholtIrregularExportSvg;
    assert.deepEqual(JSON.parse(svg.getAttribute('data-velmora-irregular-frames')).map((f) => [f.xMm, f.name]), [[0, 'c1.svg'], [100, 'c2.svg']]);
    assert.deepEqual([...svg.querySelectorAll('g.ir-part')].map((g) => g.getAttribute('data-velmora-sheet')), ['1', '1', '2']);
    assert.equal(window.irRunning, false);
  });

  test('parts left after the last container are listed and nothing is published', async () => {
    const { window, document } = await openIrregular([[30, 20], [30, 20], [30, 20]], 1);
    await runIrregular(window);
    assert.equal(window.__brennholtIrregularExportSvg, null);
    assert.equal(document.getElementById('irState').textContent, 'no full fit', document.getElementById('irMeta').textContent);
    assert.equal(document.getElementById('status').textContent, 'Нерегулярний контейнер: розміщено 2/3, нерозміщено 1.');
    assert.equal(window.testUnplaced, 1);
  });
});
