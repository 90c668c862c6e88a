// Maximum compression against stand-in native commands: the gap figures of both gap modes, the
// strip run's retry and safe-gap fallback, the engine fallback on an illegal instruction, the
// final gap audit, reading and rebuilding the engine's drawing, the common-axis waves and the
// visible run/stop control.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { FRAME_SCRIPTS, loadPage, settle } from './page_harness.mjs';

const ENGINE_SCRIPTS = [
  'exchange/safe_svg.js',
  'svg_nesting/matrix.js',
  'node_modules/clipper-lib/clipper.js',
  'svg_nesting/geometry_util.js',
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
  'exchange/result_progress.js',
  'nesting/finish_skeleton.js',
  'nesting/finish_gap.js',
  'nesting/finish_pass.js',
  'engines/run_control.js',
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

// The native proxy normalisation of one outline: its points, shifted to 0, in millimetres.
function normalize({ request }) {
  const scale = request.mode === 'offset' ? 10000 : 1;
  const path = request.paths[0].map(([x, y]) => ({ x: x / scale, y: y / scale }));
  const minX = Math.min(...path.map((p) => p.x));
  const minY = Math.min(...path.map((p) => p.y));
  const maxX = Math.max(...path.map((p) => p.x));
  const maxY = Math.max(...path.map((p) => p.y));
  return { points: path, data: path.map((p) => [p.x - minX, p.y - minY]), minX, minY, maxX, maxY, components: request.paths.length, selected: 0, hit: null };
}

// An engine drawing: its text line and one use element per placement [item, x, y, angle].
function drawing(width, placements, density = 80) {
  const uses = placements.map(([item, x, y, angle]) => `<use href="#item_${item}" transform="translate(${x}, ${y})${angle === undefined ? '' : `, rotate(${angle})`}"/>`);
  return `<svg xmlns="${SVG_NS}" xmlns:xlink="http://www.w3.org/1999/xlink"><text>h: 100 | w: ${width} | d: ${density}% | run</text>${uses.join('')}</svg>`;
}

// The native gap audit of outlines that are axis-aligned rectangles (the parts here, turned by
// quarter turns): their distance is that of their boxes.
function gapAudit({ request }) {
  const { placed, target, margin, boundaryOffset, stripHeight } = request;
  const boxes = placed.map(({ points }) => {
    const [xs, ys] = [points.map((p) => p[0]), points.map((p) => p[1])];
    return { x0: Math.min(...xs), y0: Math.min(...ys), x1: Math.max(...xs), y1: Math.max(...ys) };
  });
  let [minGap, pair, checked] = [null, null, 0];
  boxes.forEach((a, j) =>
    boxes.slice(j + 1).forEach((b, i) => {
      const distance = Math.hypot(Math.max(0, b.x0 - a.x1, a.x0 - b.x1), Math.max(0, b.y0 - a.y1, a.y0 - b.y1));
      if (distance > target + 1) return;
      checked++;
      if (minGap === null || distance < minGap) [minGap, pair] = [distance, [placed[j].rootIndex, placed[j + 1 + i].rootIndex]];
    }),
  );
  const edges = boxes.flatMap((box) => [box.x0, box.y0, stripHeight - box.y1].map((clearance) => clearance + boundaryOffset));
  const minBoundary = edges.length > 0 ? Math.min(...edges) : null;
  return { minGap, minBoundary, pair, checked, gapOk: minGap === null || minGap >= target, marginOk: minBoundary === null || minBoundary >= margin };
}

function baseHandlers(overrides = {}) {
  return {
    begin_native_tivver_batch: () => null,
    end_native_tivver_batch: () => null,
    native_polygon_preflight: () => null,
    native_proxy_normalize: normalize,
    native_gap_audit: gapAudit,
    run_native_tivver: () => ({ ok: true, svg: drawing(50, [[0, 4, 4, 0], [1, 34, 4]]), elapsedMs: 15000, exitCode: 0, stdout: '', stderr: '', engineVariant: 'legacy', cpuProfile: 'x86-64', minItemSeparation: 4 }),
    ...overrides,
  };
}

// Two vector parts (20 × 10 mm boxes) prepared as independent strip input.
function prepareVectorInput(window, count = 2) {
  const document = window.document;
  const workspace = document.createElementNS(SVG_NS, 'svg');
  const parts = [];
  for (let index = 0; index < count; index++) {
    const group = document.createElementNS(SVG_NS, 'g');
    group.setAttribute('data-velmora-part', String(index));
    group.innerHTML = `<rect data-velmora-solid="1" x="${index * 40}" y="0" width="20" height="10"/>`;
    workspace.append(group);
    const points = [
      { x: 0, y: 0 },
      { x: 20, y: 0 },
      { x: 20, y: 10 },
      { x: 0, y: 10 },
    ];
    const vectorProxy = { points, absoluteMinXmm: index * 40, absoluteMinYmm: 0, width: 20, height: 10, sourcePolygons: 1, pointCount: 4, vector: true, rigidError: 0 };
    const part = { index, group, parent: null, x: index * 40, y: 0, w: 20, h: 10, areaMm2: 200, vectorProxy, vectorOnly: true, holeCount: 0 };
    window.__velmoraAttachSourceGeometryHash(part);
    parts.push(part);
  }
  window.preclusterContext = { workspace, parts, resMm: 1, formed: 0, mode: 'no-prefill-vector', prefillStats: {} };
  return parts;
}

async function openPage(native, fields = {}) {
  const page = await loadPage(SCRIPTS, {
    before(window) {
      native.install(window);
      window.meta = { upm: 1, vb: [0, 0, 100, 100], wmm: 100, hmm: 100 };
    },
  });
  const values = { sheetW: 400, sheetH: 1000, margin: 10, gap: 4, tivverTime: 15, tivverRuns: 2, partOrientation: 'free', rotationSearch: '90', ...fields };
  for (const [id, value] of Object.entries(values)) page.document.getElementById(id).value = String(value);
  return page;
}

async function runStrip(page) {
  const done = page.window.__desktopRunTivverStrip();
  for (let i = 0; i < 200 && page.window.tivverRunning; i++) {
    await settle();
    page.clock.tick(5);
  }
  await done;
}

const statusText = (page) => page.document.getElementById('status').textContent;

describe('maximum compression', () => {
  let page;
  afterEach(() => page?.close());

  test('gap figures: the native mode sends the gap, the fallback grows the proxies by half of it plus a guard', async () => {
    page = await openPage(fakeNative({}), { gap: 4, margin: 10, sheetH: 1000 });
    const w = page.window;
    const figures = (mode) => [w.bhTivverBoundaryOffsetMm(mode), w.bhTivverSolverStripHeightMm(mode), w.bhTivverCliGapMm(mode), w.bhTivverProxyInflationMm(mode), w.bhTivverOutputEdgeShiftMm(mode)];
    assert.deepEqual(figures('native'), [6, 988, 4, 0, 4]);
    const fallback = figures('clipper-fallback');
    assert.deepEqual(fallback.slice(0, 3), [8, 984, 0]);
    assert.ok(Math.abs(fallback[3] - 2.03) < 1e-12);
    assert.equal(fallback[4], 2);
    page.document.getElementById('gap').value = '0';
    assert.deepEqual([w.bhTivverSafeGapGuardMm('clipper-fallback'), w.bhTivverProxyInflationMm('clipper-fallback'), w.bhTivverCliGapMm('clipper-fallback')], [0, 0, 0]);
  });

  test('reading the drawing: metrics, placements by known item id, and the rebuild with its geometry check', async () => {
    page = await openPage(fakeNative({}));
    const w = page.window;
    const text = `<svg xmlns="${SVG_NS}"><text>h: 988 | W: 1234.5 | d: 87.25% | x</text></svg>`;
    assert.deepEqual({ ...w.__tivverParseMetrics(text) }, { width: 1234.5, height: 988, density: 87.25 });
    assert.deepEqual({ ...w.__tivverParseMetrics('not a drawing') }, { width: null, height: null, density: null });
    // Plain drawings are read from their text without the parser: it must read what the parser
    // keeps, also where the parser drops, decodes or refuses text.
    const open = `<svg xmlns="${SVG_NS}">`;
    for (const [drawn, width] of [
      [`${open}<title>box w: 9</title><text>h: 1 | w: 40</text></svg>`, 9],
      [`${open}<script>w: 9</script><text>w: 40</text></svg>`, 40],
      [`${open}<!-- w: 9 --><text>w: 40</text></svg>`, 40],
      [`${open}<text>w&#58; 9 w: 40</text></svg>`, 9],
      [`${open}<x:text xmlns:x="urn:x">w: 9</x:text><text>w: 40</text></svg>`, 40],
      [`<svg><text>w: 40</text></svg>`, null],
      [`${open}<text>w: 40</text>`, null],
      [`${open}<text>w: 4\u00010</text></svg>`, null],
    ]) {
      assert.equal(w.__tivverParseMetrics(drawn).width, width, drawn);
    }
    assert.deepEqual({ ...w.__tivverParsePlacement('translate(1.5e1 -2)') }, { x: 15, y: -2, angle: 0 });
    assert.equal(w.__tivverParsePlacement('rotate(90)'), null);
    const map = Array.from({ length: 7 }, (_, itemId) => ({ itemId }));
    const placed = w.__velmoraParseTivverPlacements(drawing(10, [[3, 1, 2, 90], [7, 0, 0, 0]]), map);
    assert.deepEqual(JSON.parse(JSON.stringify(placed.map((p) => [p.itemId, p.placement.x, p.placement.angle]))), [[3, 1, 90]]);

    const parts = prepareVectorInput(w);
    w.preclusterContext.tivverItemMap = parts.map((root, itemId) => ({ root, itemId, originXmm: root.x, originYmm: 0 }));
    const good = w.__tivverOriginalSolution(drawing(50, [[0, 0, 0, 90], [1, 30, 0]]));
    assert.equal(good.getAttribute('data-velmora-geometry-check'), 'OK');
    assert.equal(good.getAttribute('data-velmora-geometry-parts'), '2/2');
    const groups = [...good.querySelectorAll('[data-tivver-item]')];
    // Placed at the margin, then moved back by the gap the engine kept from the strip edge.
    assert.equal(groups[0].getAttribute('transform'), 'translate(6 6) rotate(90) translate(0 0)');
    assert.equal(groups[1].getAttribute('data-velmora-x-mm'), '36');
    // The strip is wider than the 400 mm sheet: the canvas grows, the sheet frame stays.
    const wide = w.__tivverOriginalSolution(drawing(500, [[0, 0, 0], [1, 30, 0]]));
    assert.equal(wide.getAttribute('data-velmora-canvas-width-mm'), '520');
    assert.equal(wide.querySelector('[data-velmora-sheet-frame]').getAttribute('width'), '400');

    const twice = w.__tivverOriginalSolution(drawing(50, [[0, 0, 0], [0, 30, 0]]));
    assert.equal(twice.getAttribute('data-velmora-geometry-check'), 'FAIL');
    assert.deepEqual([w.preclusterContext.lastGeometryCheck.duplicates, w.preclusterContext.lastGeometryCheck.missing], [1, 1]);
    const seed = w.__tivverRandomSeed();
    assert.equal(typeof seed, 'bigint');
    assert.ok(seed > 0n && seed < 1n << 64n);
  });

  test('a strip run: two runs in one batch, the narrowest drawing rebuilt, audited and published', async () => {
    let run = 0;
    const native = fakeNative(
      baseHandlers({
        run_native_tivver: () => {
          run++;
          const width = run === 1 ? 60 : 50;
          return { ok: true, svg: drawing(width, [[0, 4, 4], [1, 34, 4]]), elapsedMs: 15000, exitCode: 0, stdout: '', stderr: '', engineVariant: 'legacy', cpuProfile: '', minItemSeparation: 4 };
        },
      }),
    );
    page = await openPage(native);
    page.window.bh059Run = async () => {}; // the left packing after the run has its own tests
    prepareVectorInput(page.window);
    await runStrip(page);
    const w = page.window;
    const runs = native.named('run_native_tivver').map((args) => args.request);
    assert.equal(runs.length, 2);
    const [begin] = native.named('begin_native_tivver_batch');
    assert.ok(runs.every((request) => request.batchId === begin.batchId && request.minItemSeparation === 4 && request.timeLimit === 15));
    assert.match(begin.batchId, /^tivver-\d+-\d+$/);
    assert.deepEqual(native.named('end_native_tivver_batch'), [begin]);
    assert.equal(runs[0].input.strip_height, 988);
    assert.equal(w.tivverRenderedSvg.getAttribute('data-velmora-geometry-check'), 'OK');
    assert.equal(w.tivverRenderedSvg.getAttribute('data-bh-tivver-edge-compensation-mm'), '4');
    assert.match(w.tivverRenderedSvg.querySelector('[data-tivver-item="0"]').getAttribute('transform'), /^translate\(10 10\)/);
    assert.match(statusText(page), /^DESKTOP NATIVE готово · BEST solver W 50 mm · NATIVE GAP/);
    assert.match(page.document.getElementById('resultInfo').textContent, /DESKTOP NATIVE · BEST W 50\.0 mm · density 80\.00% · 2 runs × 3 workers/);
    assert.equal(page.document.getElementById('export').disabled, false);
    assert.equal(w.bhResolveProductionPreview().layoutType, 'sheet-guide-strip');
    // The native audit is sent the rebuilt parts' outlines in the engine's strip, which starts
    // 6 mm inside the sheet: 10 mm from its edges, and farther apart than the gap plus 1 mm, so
    // no pair is near.
    const [sent] = native.named('native_gap_audit').map((args) => args.request);
    assert.deepEqual([sent.target, sent.margin, sent.boundaryOffset, sent.stripHeight], [4, 10, 6, 988]);
    assert.deepEqual(sent.placed, [
      { points: [[4, 4], [24, 4], [24, 14], [4, 14]], rootIndex: 0 },
      { points: [[34, 4], [54, 4], [54, 14], [34, 14]], rootIndex: 1 },
    ]);
    const audit = w.preclusterContext.tivverSafeGapAudit;
    assert.deepEqual(plain([audit.minGap, audit.minBoundary, audit.pair, audit.gapOk, audit.marginOk]), [null, 10, null, true, true]);
  });

  test('a proxy whose chords lie inside a curved outline grows to cover it; a polygon part goes as it is', async () => {
    page = await openPage(fakeNative(baseHandlers()));
    const w = page.window;
    const [square] = prepareVectorInput(w, 1);
    // A circle of radius 10 whose proxy is the inscribed 12-gon: its chords lie up to
    // 10 (1 − cos 15°) = 0.34 mm inside the circle.
    const group = w.document.createElementNS(SVG_NS, 'g');
    group.innerHTML = '<circle data-velmora-solid="1" cx="60" cy="10" r="10"/>';
    w.preclusterContext.workspace.append(group);
    const corners = Array.from({ length: 12 }, (_, k) => ({ x: 10 + 10 * Math.cos((k * Math.PI) / 6), y: 10 + 10 * Math.sin((k * Math.PI) / 6) }));
    const vectorProxy = { points: corners, absoluteMinXmm: 50, absoluteMinYmm: 0, width: 20, height: 20, sourcePolygons: 1, pointCount: 12, vector: true, rigidError: 0 };
    const circle = { index: 1, group, parent: null, x: 50, y: 0, w: 20, h: 20, areaMm2: 300, vectorProxy, vectorOnly: true, holeCount: 0 };
    w.__velmoraAttachSourceGeometryHash(circle);
    w.preclusterContext.parts.push(circle);
    const instance = await w.__velmoraBuildTivverInstance('native');
    const [squareItem, circleItem] = w.preclusterContext.tivverItemMap;
    assert.deepEqual(plain(instance.items[0].shape.data), [[0, 0], [20, 0], [20, 10], [0, 10], [0, 0]]);
    assert.deepEqual([squareItem.originXmm, squareItem.originYmm], [square.x, 0]);
    // Every point of the circle lies inside the polygon sent, which reaches at most the chords'
    // depth (and the corners' miter) beyond the circle.
    const sent = instance.items[1].shape.data.slice(0, -1).map(([x, y]) => ({ x: x + circleItem.originXmm, y: y + circleItem.originYmm }));
    assert.equal(w.bhProxyShortfallMm(sent, w.bhGroupRings(group, 0.001)), 0);
    const reach = Math.max(...sent.map((p) => Math.hypot(p.x - 60, p.y - 10)));
    assert.ok(reach > 10 && reach < 10 + (10 * (1 - Math.cos(Math.PI / 12))) / Math.cos(Math.PI / 12) + 0.01, `${reach}`);
  });

  test('every run failing on the gap geometry: one retry, then all runs again in the safe-gap mode', async () => {
    const requests = [];
    const native = fakeNative(
      baseHandlers({
        run_native_tivver: ({ request }) => {
          requests.push(request);
          if (request.minItemSeparation > 0) throw new Error('tivver exited with 1: Offset resulted in an empty polygon');
          return baseHandlers().run_native_tivver();
        },
      }),
    );
    page = await openPage(native, { tivverRuns: 3 });
    page.window.bh059Run = async () => {};
    prepareVectorInput(page.window);
    await runStrip(page);
    assert.deepEqual(
      requests.map((request) => request.minItemSeparation),
      [4, 4, 4, 4, 0, 0, 0],
    );
    const fallback = requests.at(-1).input;
    assert.equal(fallback.strip_height, 984);
    // Each proxy grown by 2.03 mm per side.
    const xs = fallback.items[0].shape.data.map(([x]) => x);
    assert.ok(Math.abs(Math.max(...xs) - Math.min(...xs) - 24.06) < 0.02);
    assert.equal(page.window.tivverRenderedSvg.getAttribute('data-bh-tivver-gap-mode'), 'clipper-fallback');
    assert.match(statusText(page), /CLIPPER FALLBACK/);
  });

  test('engine choice: "auto" retries an illegal instruction with "legacy"; "modern" does not', async () => {
    for (const [choice, expected] of [
      ['auto', ['auto', 'legacy']],
      ['modern', ['modern']],
    ]) {
      const engines = [];
      const native = fakeNative(
        baseHandlers({
          run_native_tivver: ({ request }) => {
            engines.push(request.engineOverride);
            if (request.engineOverride !== 'legacy') throw new Error('tivver crashed: ILLEGAL INSTRUCTION');
            return baseHandlers().run_native_tivver();
          },
        }),
      );
      page = await openPage(native, { tivverRuns: 1 });
      page.document.getElementById('bh0325EngineSelect').value = choice;
      prepareVectorInput(page.window);
      await runStrip(page);
      assert.deepEqual(engines, expected, choice);
      page.close();
      page = null;
    }
  });

  test('a failed final audit refuses the result', async () => {
    // The second part's outline 3.5 mm from the first.
    const close = { ok: true, svg: drawing(50, [[0, 4, 4], [1, 27.5, 4]]), elapsedMs: 15000, exitCode: 0, stdout: '', stderr: '', engineVariant: 'legacy', cpuProfile: '', minItemSeparation: 4 };
    const native = fakeNative(baseHandlers({ run_native_tivver: () => close }));
    page = await openPage(native, { tivverRuns: 1 });
    prepareVectorInput(page.window);
    await runStrip(page);
    assert.equal(statusText(page), 'DESKTOP NATIVE Tivver error: Tivver final safety audit failed · gap 3.500 / 4.000 mm · margin 10.000 / 10 mm');
    assert.equal(page.window.tivverRenderedSvg, null);
    assert.equal(page.window.bhResolveProductionPreview(), null);
  });

  test('a ring outside its part\'s outline is measured in the page against the neighbours and the edges; the command gets the outline', async () => {
    page = await openPage(fakeNative({}));
    const w = page.window;
    // Two 20 × 10 mm parts of a rebuilt drawing 9 mm apart, 10 mm from the sheet's edges, the
    // first with a 1 mm speck of its own: across its outline, 2 mm from the second part, or 3 mm
    // from the sheet's edge. A group with a ring outside its outline is measured whole.
    const drawingWith = (speck) => {
      const svg = w.document.createElementNS(SVG_NS, 'svg');
      const part = (index, x, extra = '') =>
        `<g data-tivver-item="${index}" data-velmora-root-index="${index}"><g><rect data-velmora-solid="1" x="${x}" y="10" width="20" height="10"/>${extra}</g></g>`;
      svg.innerHTML = part(0, 10, speck ? `<rect data-velmora-solid="1" x="${speck[0]}" y="${speck[1]}" width="1" height="1"/>` : '') + part(1, 39);
      return svg;
    };
    const strip = { tivverBoundaryOffsetMm: 6, tivverSolverStripHeightMm: 988 };
    for (const [speck, distance, boundary] of [
      [null, null, null],
      [[29.5, 14], null, null], // starts inside the outline: the outline holds it
      [[36, 14], 2, 10],
      [[12, 3], null, 3],
    ]) {
      const { request, page: measured } = w.bhAuditStripRequest(drawingWith(speck), 'native', strip);
      assert.deepEqual(plain(request.placed[0]), { points: [[4, 4], [24, 4], [24, 14], [4, 14]], rootIndex: 0 }, String(speck));
      assert.equal(measured.distance === null ? null : Math.round(measured.distance * 1000) / 1000, distance, String(speck));
      assert.equal(measured.boundary, boundary, String(speck));
      if (distance !== null) assert.deepEqual(plain(measured.pair), [0, 1]);
    }
  });

  test('a part nested in a hole is measured in the page against the hole\'s edge; the command gets the host\'s outline', async () => {
    // A 60 × 40 mm plate with a 40 × 20 mm hole and a 20 mm wide part in it, 2 or 4 mm from
    // the hole's top and bottom edges.
    for (const [childTop, status] of [
      [12, 'DESKTOP NATIVE Tivver error: Tivver final safety audit failed · gap 2.000 / 4.000 mm · margin 10.000 / 10 mm'],
      [14, /^DESKTOP NATIVE готово/],
    ]) {
      const native = fakeNative(baseHandlers({ run_native_tivver: () => ({ ...baseHandlers().run_native_tivver(), svg: drawing(70, [[0, 4, 4]]) }) }));
      page = await openPage(native, { tivverRuns: 1 });
      const w = page.window;
      w.bh059Run = async () => {};
      const workspace = w.document.createElementNS(SVG_NS, 'svg');
      const part = (index, parent, markup, box) => {
        const group = w.document.createElementNS(SVG_NS, 'g');
        group.innerHTML = markup;
        workspace.append(group);
        const [x, y, width, height] = box;
        const points = [{ x: 0, y: 0 }, { x: width, y: 0 }, { x: width, y: height }, { x: 0, y: height }];
        const vectorProxy = { points, absoluteMinXmm: x, absoluteMinYmm: y, width, height, sourcePolygons: 1, pointCount: 4, vector: true, rigidError: 0 };
        const record = { index, group, parent, x, y, w: width, h: height, areaMm2: width * height, vectorProxy, vectorOnly: true, holeCount: 0 };
        w.__velmoraAttachSourceGeometryHash(record);
        return record;
      };
      const host = part(0, null, '<rect data-velmora-solid="1" x="0" y="0" width="60" height="40"/><rect data-velmora-hole="1" x="10" y="10" width="40" height="20"/>', [0, 0, 60, 40]);
      const height = 40 - 2 * childTop;
      const child = part(1, host, `<rect data-velmora-solid="1" x="20" y="${childTop}" width="20" height="${height}"/>`, [20, childTop, 20, height]);
      w.preclusterContext = { workspace, parts: [host, child], resMm: 1, formed: 1, mode: 'no-prefill-vector', prefillStats: {} };
      await runStrip(page);
      if (typeof status === 'string') assert.equal(statusText(page), status);
      else assert.match(statusText(page), status);
      const [sent] = native.named('native_gap_audit').map((args) => args.request);
      assert.deepEqual(sent.placed, [{ points: [[4, 4], [64, 4], [64, 44], [4, 44]], rootIndex: 0 }]);
      page.close();
      page = null;
    }
  });

  // How a run without a result ends: the time bar empty, the progress and the result line
  // saying so, the status line in the page's words in both languages.
  async function endedWithout(page, expected) {
    const d = page.document;
    const ended = () => ({
      status: statusText(page),
      line: d.getElementById('resultInfo').textContent,
      progress: d.getElementById('resultProgressLabel').textContent,
      bar: d.getElementById('bar').style.width,
    });
    const uk = ended();
    const language = d.getElementById('uiLanguage');
    language.value = 'en';
    language.dispatchEvent(new page.window.Event('change'));
    await settle();
    page.clock.tick(5);
    await settle();
    const en = ended();
    language.value = 'uk';
    language.dispatchEvent(new page.window.Event('change'));
    await settle();
    page.clock.tick(5);
    assert.deepEqual({ uk, en }, expected);
    assert.equal(page.window.tivverRunning, false);
    assert.equal(page.window.tivverRenderedSvg, null);
  }
  const FAILED = { line: 'помилка · розкладки немає', progress: 'Максимальне стиснення · помилка', bar: '0%' };
  const FAILED_EN = { line: 'failed · no layout', progress: 'Maximum compression · error', bar: '0%' };

  test('every run failing: the page says the engine gave no layout, the engine\'s words go to the diagnostics log', async () => {
    const native = fakeNative(baseHandlers({ run_native_tivver: () => { throw new Error('no layout within the time limit'); } }));
    page = await openPage(native, { tivverRuns: 1 });
    prepareVectorInput(page.window);
    await runStrip(page);
    await endedWithout(page, {
      uk: { status: 'Максимальне стиснення не вдалося: рушій розкладки не дав жодної розкладки. Його власний текст — у «Діагностиці».', ...FAILED },
      en: { status: 'Maximum compression failed: the nesting engine returned no layout. Its own text is in Diagnostics.', ...FAILED_EN },
    });
    assert.match(page.window.__bhDebugText(), /BAD {2}TIVVER ENGINE FAILED · no layout within the time limit/);
  });

  test('a part taller than the sheet\'s usable height in every allowed turn: the engine is not started, the part is named', async () => {
    const native = fakeNative(baseHandlers());
    // Sheet 28 mm, edge 10 mm: 8 mm usable for 20 × 10 mm parts turned by quarter turns.
    page = await openPage(native, { tivverRuns: 1, sheetH: 28, margin: 10, rotationSearch: '90' });
    prepareVectorInput(page.window);
    await runStrip(page);
    assert.equal(native.named('run_native_tivver').length, 0);
    // The parts are shown among those that did not fit.
    assert.deepEqual([...page.document.querySelectorAll('#unplacedResult .unplaced-card')].map((card) => card.textContent), ['Деталь 1', 'Деталь 2']);
    await endedWithout(page, {
      uk: {
        status:
          'Максимальне стиснення не запущено: деталь 1 (20.0 × 10.0 мм) вища за робочу висоту листа 8.0 мм (лист 28.0 мм без краю 10.0 мм згори й знизу) за будь-якого дозволеного повороту: їй потрібно щонайменше 10.0 мм. ' +
          'Не вміщуються й інші: ще 1 деталь. Збільште висоту листа або зменште край чи деталь.',
        ...FAILED,
      },
      en: {
        status:
          "Maximum compression did not start: part 1 (20.0 × 10.0 mm) is taller than the sheet's usable height of 8.0 mm (the 28.0 mm sheet less its 10.0 mm edge at top and bottom) in every allowed rotation: it needs at least 10.0 mm. " +
          'Others do not fit either: 1 more. Make the sheet taller, or the edge or the part smaller.',
        ...FAILED_EN,
      },
    });

    // A 45° turn stands the 20 × 10 mm box on its corner: about 21.2 mm tall, worse than 10 mm.
    // Without any turn the part needs its own 10 mm; 10 mm is usable on a 30 mm sheet but
    // leaves nothing to spare.
    for (const [sheetH, rotationSearch, ran] of [
      [30, '0', false],
      [30.1, '0', true],
      [28, '45', false],
    ]) {
      const trial = fakeNative(baseHandlers());
      page.close();
      page = await openPage(trial, { tivverRuns: 1, sheetH, margin: 10, rotationSearch });
      page.window.bh059Run = async () => {};
      prepareVectorInput(page.window);
      await runStrip(page);
      assert.equal(trial.named('run_native_tivver').length > 0, ran, `${sheetH} ${rotationSearch}`);
    }
  });

  test('the engine\'s own refusal of an item taller than its strip reads as the page\'s', async () => {
    const stderr = 'Error: item 1 (20 x 10) is taller than the strip in every allowed orientation: strip height 988, 980 of it usable with the item separation 4';
    const native = fakeNative(baseHandlers({ run_native_tivver: () => { throw new Error(`Native Tivver finished without a certified final SVG. engine=legacy-portable · exit=Some(1). stderr=${stderr}`); } }));
    page = await openPage(native, { tivverRuns: 1 });
    prepareVectorInput(page.window);
    await runStrip(page);
    const status = statusText(page);
    assert.equal(
      status,
      'Максимальне стиснення не запущено: деталь 2 (20.0 × 10.0 мм) вища за робочу висоту листа 980.0 мм (лист 1000.0 мм без краю 10.0 мм згори й знизу) за будь-якого дозволеного повороту. Збільште висоту листа або зменште край чи деталь.',
    );
    assert.ok(page.window.__bhDebugText().includes(stderr));
  });

  test('live drawings: only the narrowest of this batch is shown; a soft stop keeps the audited result and skips left packing', async () => {
    let finish;
    const native = fakeNative(
      baseHandlers({
        run_native_tivver: () => new Promise((resolve) => (finish = () => resolve(baseHandlers().run_native_tivver()))),
        request_native_tivver_stop: () => 0,
      }),
    );
    page = await openPage(native, { tivverRuns: 1 });
    const w = page.window;
    prepareVectorInput(w);
    const done = w.__desktopRunTivverStrip();
    for (let i = 0; i < 50 && !finish; i++) await settle();
    const batchId = w.bhTivverSession.id;
    const line = () => page.document.getElementById('resultInfo').textContent;
    native.emit('velmora-tivver-live-svg', { batchId, svg: drawing(40, [[0, 0, 0], [1, 30, 0]]), elapsedMs: 1000, revision: 1 });
    assert.equal(line(), 'LIVE BEST · W 40.0 · 1.0s · #1');
    native.emit('velmora-tivver-live-svg', { batchId, svg: drawing(45, [[0, 0, 0], [1, 30, 0]]), elapsedMs: 2000, revision: 2 });
    native.emit('velmora-tivver-live-svg', { batchId: 'tivver-1-999', svg: drawing(10, [[0, 0, 0], [1, 30, 0]]), elapsedMs: 2000, revision: 3 });
    assert.equal(line(), 'LIVE BEST · W 40.0 · 1.0s · #1');

    w.bhRequestStop();
    assert.equal(w.bhTivverSession.phase, 'stopping');
    await settle();
    assert.deepEqual(native.named('request_native_tivver_stop'), [{ batchId, force: false }]);
    finish();
    for (let i = 0; i < 100 && w.tivverRunning; i++) {
      await settle();
      page.clock.tick(5);
    }
    await done;
    assert.equal(statusText(page), 'Tivver безпечно зупинено. Перевірений результат готовий; автоматичне пакування вліво пропущено.');
    assert.equal(w.bh059LeftSnapshot.packingSkipped, true);
    assert.equal(w.tivverRenderedSvg.getAttribute('data-velmora-geometry-check'), 'OK');
    assert.equal(native.named('native_finish_obstacles').length, 0);
  });

  test('a safe stop before the first layout ends as stopped, not as a failure: pressed while the runs search, or before they start', async () => {
    const STOPPED = { line: 'зупинено · розкладки немає', progress: 'Максимальне стиснення · зупинено', bar: '0%' };
    const STOPPED_EN = { line: 'stopped · no layout', progress: 'Maximum compression · stopped', bar: '0%' };
    for (const when of ['searching', 'starting']) {
      let fail;
      const native = fakeNative(
        baseHandlers({
          run_native_tivver: () => new Promise((resolve, reject) => (fail = () => reject(new Error('Native Tivver finished without a certified final SVG. exit=Some(0)')))),
          request_native_tivver_stop: () => 0,
        }),
      );
      page = await openPage(native, { tivverRuns: 1 });
      const w = page.window;
      prepareVectorInput(w);
      const done = w.__desktopRunTivverStrip();
      if (when === 'starting') w.bhRequestStop();
      else {
        for (let i = 0; i < 50 && !fail; i++) await settle();
        w.bhRequestStop();
        await settle();
        fail();
      }
      for (let i = 0; i < 100 && w.tivverRunning; i++) {
        await settle();
        page.clock.tick(5);
      }
      await done;
      assert.equal(native.named('run_native_tivver').length, when === 'starting' ? 0 : 1, when);
      await endedWithout(page, {
        uk: { status: 'Tivver зупинено до першої розкладки: розкладки ще немає.', ...STOPPED },
        en: { status: 'Tivver stopped before its first layout: there is no layout yet.', ...STOPPED_EN },
      });
      assert.match(w.__bhDebugText(), /WARN {2}TIVVER SOFT STOP · no layout yet/);
      page.close();
      page = null;
    }
  });

  test('a burst of live drawings waits for the next slot: the narrowest that rebuilds is shown, with the revision of showing each', async () => {
    let finish;
    const native = fakeNative(baseHandlers({ run_native_tivver: () => new Promise((resolve) => (finish = () => resolve(baseHandlers().run_native_tivver()))) }));
    page = await openPage(native, { tivverRuns: 1 });
    const w = page.window;
    prepareVectorInput(w);
    const done = w.__desktopRunTivverStrip();
    for (let i = 0; i < 50 && !finish; i++) await settle();
    const rebuild = w.__tivverOriginalSolution;
    let rebuilds = 0;
    w.__tivverOriginalSolution = (svg) => (rebuilds++, rebuild(svg));
    const batchId = w.bhTivverSession.id;
    const live = (width, revision, items = [0, 1]) =>
      native.emit('velmora-tivver-live-svg', { batchId, svg: drawing(width, items.map((item, i) => [item, i * 30, 0])), elapsedMs: revision * 1000, revision });
    const line = () => page.document.getElementById('resultInfo').textContent;

    live(40, 1);
    assert.equal(line(), 'LIVE BEST · W 40.0 · 1.0s · #1');
    // 39 is wider than 38 before it; 37 names no item of the instance and cannot be rebuilt.
    live(38, 2);
    live(39, 3);
    live(37.5, 4);
    live(37, 5, [7]);
    assert.equal(line(), 'LIVE BEST · W 40.0 · 1.0s · #1');
    assert.equal(rebuilds, 1);
    // The time progress rewrites the result line while the clock runs: the live lines are kept.
    const setLine = w.__bhSetResultLine;
    const liveLines = [];
    w.__bhSetResultLine = (text, owner) => (text.startsWith('LIVE') && liveLines.push(text), setLine(text, owner));
    page.clock.tick(150);
    assert.deepEqual(liveLines, ['LIVE BEST · W 37.5 · 4.0s · #4']);
    assert.equal(w.__tivverParseMetrics(w.tivverRawSvg).width, 37.5);
    assert.equal(rebuilds, 3);
    live(38, 6);
    page.clock.tick(150);
    assert.equal(liveLines.length, 1);
    assert.equal(rebuilds, 3);

    finish();
    for (let i = 0; i < 100 && w.tivverRunning; i++) {
      await settle();
      page.clock.tick(5);
    }
    await done;
    assert.match(line(), /^DESKTOP NATIVE · BEST W 50\.0 mm/);
  });

  test('common axis: the coarse wave of a 7° search, and the height guard at 0.05 mm', async () => {
    const native = fakeNative(baseHandlers());
    page = await openPage(native, { partOrientation: 'common', rotationSearch: '7' });
    const w = page.window;
    const search = page.document.getElementById('rotationSearch');
    search.append(Object.assign(page.document.createElement('option'), { value: '7', textContent: '7°' }));
    search.value = '7';
    prepareVectorInput(w);
    const probed = [];
    w.__velmoraProbeCommonAxisOne = async (roots, phi) => {
      probed.push(phi);
      return { phi, width: 100 - phi / 10, density: 50 };
    };
    w.__velmoraBuildTivverInstanceForRoots = async () => ({ instance: { strip_height: 100, items: [] } });
    const angle = await w.__velmoraResolveCommonAxisForTivver(w.preclusterContext.parts, 100, 'TEST');
    assert.deepEqual(probed.slice(0, 6), [0, 28, 56, 84, 112, 140]);
    assert.ok(Number.isFinite(angle));

    // One 10 mm tall item against a strip 9.94 mm and 9.96 mm high.
    const item = { shape: { data: [[0, 0], [20, 0], [20, 10], [0, 10], [0, 0]] } };
    w.__velmoraBuildTivverInstanceForRoots = async (roots, suffix, angles, strip) => ({ instance: { strip_height: strip, items: [item] } });
    const tooTall = await w.bh0328CommonAxisFitCheck([], 0, 9.94);
    assert.equal(tooTall.ok, false);
    assert.equal(tooTall.reason, 'height');
    assert.equal((await w.bh0328CommonAxisFitCheck([], 0, 9.96)).ok, true);
  });

  test('the visible control: labels while idle and busy, a click while pending is a stop, "irregular" leaves only the fast estimate', async () => {
    page = await openPage(fakeNative(baseHandlers()));
    const w = page.window;
    const button = page.document.getElementById('bhPrimaryDesktopButton');
    assert.ok(button, 'installed with the adapters');
    assert.equal(page.document.getElementById('runPrimarySolver').style.display, 'none');
    w.__brennholtSourceReady = true;
    w.bhSyncPrimaryRunButton();
    assert.equal(button.textContent, 'ЗАПУСТИТИ · Максимальне стиснення');
    assert.equal(button.disabled, false);
    w.bhPrimaryRunPending = true;
    w.bhSyncPrimaryRunButton();
    assert.equal(button.textContent, 'ЗУПИНИТИ');
    assert.equal(button.dataset.bhStopMode, '1');
    let stops = 0;
    w.bhRequestStop = () => stops++;
    button.click();
    assert.equal(stops, 1);
    w.bhPrimaryRunPending = false;
    w.bhTivverSession = { id: 'tivver-1-1', phase: 'stopping' };
    w.tivverRunning = true;
    w.bhSyncPrimaryRunButton();
    assert.equal(button.textContent, 'ЗУПИНЯЄТЬСЯ… · ЗУПИНИТИ НЕГАЙНО');
    w.tivverRunning = false;
    w.bhTivverSession = null;

    const sheetMode = page.document.getElementById('sheetMode');
    sheetMode.value = 'irregular';
    sheetMode.dispatchEvent(new w.Event('change'));
    const enabled = [...page.document.getElementById('solverMode').options].filter((option) => !option.disabled).map((option) => option.value);
    assert.deepEqual(enabled, ['fullnest']);
    assert.match(page.document.getElementById('bhContainerNote').textContent, /^НЕРЕГУЛЯРНИЙ КОНТЕЙНЕР/);
  });
});
