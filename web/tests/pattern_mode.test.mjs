// The repeating pattern's page driver against a stand-in bridge that answers recorded pattern
// replies: the sheet guard after 100 sheets, export only for a family that is the whole input,
// a row slide that would break the gap left out, and the gap guard that measures the copies'
// real outlines and widens the lattice until the gap holds.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { scriptWindow, settle } from './page_harness.mjs';

const SCRIPTS = [
  'node_modules/clipper-lib/clipper.js',
  'svg_nesting/matrix.js',
  'svg_nesting/geometry_util.js',
  'svg_nesting/path_data.js',
  'svg_nesting/svg_parser.js',
  'exchange/placement_geometry.js',
  'nesting/open_curves.js',
  'nesting/part_rasters.js',
  'nesting/raster_jobs.js',
  'nesting/orientation_policy.js',
  'engines/sheet_views.js',
  'nesting/real_gap.js',
  'engines/pattern_mode.js',
  'engines/pattern_bounds.js',
];
const SVG_NS = 'http://www.w3.org/2000/svg';

// A page with `count` parts of 100 × 50 px in two families (`family` of them identical), the
// sheet inputs, and pattern commands that lay out `perSheet` copies per sheet.
// `policy` answers the finite portfolio; `hold`, a promise, keeps the first families answer back
// until it settles; `slide` is how far the row compaction moves each copy to the left.
function patternPage({ count, family = count, perSheet, policy, hold = null, slide = 0 }) {
  const calls = [];
  const statuses = [];
  const window = scriptWindow(SCRIPTS, {
    before(w) {
      w.BH_SVG_NS = SVG_NS;
      w.bhLocalName = (element) => String(element?.localName ?? '').toLowerCase();
      w.meta = { upm: 1 };
      w.safeStatus = (message, kind) => statuses.push([typeof message === 'object' ? message.uk : String(message), kind]);
      const placed = (n) => Array.from({ length: n }, (_, i) => ({ x: i * 110, y: 0, cx: i * 110 + 50, cy: 25, angle: 0 }));
      const layout = { placed: placed(perSheet), count: perSheet, capacity: perSheet, usedW: perSheet * 110, usedH: 50, phaseIndex: 0, refitApplied: false, fitV1: { x: 110, y: 0 }, fitV2: { x: 0, y: 60 } };
      // The records read lattice vectors as points {x, y} and a part mask as one byte per pixel.
      const points = (fit) => ['v1', 'v2'].every((key) => Object.keys(fit[key]).join() === 'x,y') || fail('a lattice vector is not a point');
      const bytes = (mask) => mask.every((value) => value === 0 || value === 1) || fail('a mask value is not a byte');
      const fail = (message) => {
        throw new Error(message);
      };
      const answers = {
        native_pattern_family: ({ request }) =>
          request.mode === 'paths'
            ? { signatures: request.groups.map(() => null) }
            : {
                families: [
                  { signature: 'A', signatureMode: 'VECTOR', indices: Array.from({ length: family }, (_, i) => i) },
                  ...(family < count ? [{ signature: 'B', signatureMode: 'VECTOR', indices: Array.from({ length: count - family }, (_, i) => family + i) }] : []),
                ],
                rasterHashes: request.parts.map(() => 'r'),
              },
        native_pattern_pipeline: ({ request }) => bytes(request.mask) && ({ patterns: [{ v1: { dx: 110, dy: 0 }, v2: { dx: 0, dy: 60 }, density: 0.7 }], pairs: [{}], checks: 3 }),
        native_pattern_policy: ({ request }) => {
          if (request.mode === 'finite_portfolio') return policy ? policy(request) : request.list;
          if (request.mode === 'fit_winners') return [{ any: 0, clean: null }];
          return [{ slot: 'any' }];
        },
        native_pattern_layout: ({ request }) => points(request.fit) && layout,
        native_pattern_fit: ({ request }) => points(request) && { ...layout, refinementAccepted: false, phaseFu: 0, phaseFv: 0 },
        native_cluster_variants: ({ request }) =>
          request.angles.map(({ angle }) => ({ angle, w: 100, h: 50, area: 5000, parts: [{ x: 0, y: 0, w: 100, h: 50, runs: Array.from({ length: 50 }, () => [[0, 99]]) }] })),
        native_pattern_compact: ({ request }) => ({ placed: request.items.map((item, i) => ({ x: item.x - i * slide, cx: item.cx - i * slide })), usedW: 0, usedH: 0 }),
      };
      w.__BRENNHOLT__ = {
        core: {
          invoke: async (name, args) => {
            calls.push(name);
            if (hold && name === 'native_pattern_family' && args.request.mode === 'families') await Promise.all([hold, (hold = null)]);
            if (!answers[name]) throw new Error(`${name} unavailable`);
            return answers[name](JSON.parse(JSON.stringify(args)));
          },
        },
      };
    },
  });
  const { document } = window;
  for (const [id, value] of [['sheetW', 600], ['sheetH', 400], ['margin', 10], ['gap', 4], ['postRes', 1], ['tcPhaseGrid', 6], ['tcPatternCount', 5], ['solverMode', 'pattern'], ['partOrientation', 'keep']]) {
    const input = document.createElement('input');
    input.id = id;
    input.value = String(value);
    document.body.append(input);
  }
  for (const id of ['tcRun', 'tcStop', 'export']) document.body.append(Object.assign(document.createElement('button'), { id }));
  document.body.append(Object.assign(document.createElement('div'), { id: 'tcViewer' }));
  const parts = Array.from({ length: count }, (_, index) => {
    const group = document.createElementNS(SVG_NS, 'g');
    const plate = document.createElementNS(SVG_NS, 'rect');
    for (const [name, value] of [['width', 100], ['height', 50]]) plate.setAttribute(name, String(value));
    group.append(plate);
    return { index, x: 0, y: 0, w: 100, h: 50, count: 5000, mask: Uint8Array.from({ length: 16 }, (_, i) => i % 2), areaMm2: 5000, group };
  });
  window.buildIndependentWorkspace = () => ({ workspace: document.createElementNS(SVG_NS, 'g') });
  window.__velmoraPrepareIndependentParts = async () => parts;
  window.__velmoraShowMultiSheetSvgs = (host, entries) => {
    window.__shownSheets = entries.length;
  };
  window.__brennholtSourceReady = true;
  window.sourceText = '<svg/>';
  return { window, calls, statuses };
}

describe('repeating pattern run', () => {
  test('a family that needs exactly 100 sheets completes; one more part trips the sheet guard', async () => {
    const ok = patternPage({ count: 200, perSheet: 2 });
    await ok.window.__tcRun();
    assert.equal(ok.window.__shownSheets, 100, JSON.stringify(ok.statuses));
    assert.ok(ok.window.__brennholtPatternExportSvg, JSON.stringify(ok.statuses.at(-1)));
    assert.equal(ok.window.__brennholtPatternExportSvg.getAttribute('data-velmora-sheet-count'), '100');

    const over = patternPage({ count: 201, perSheet: 2 });
    await over.window.__tcRun();
    assert.deepEqual(over.statuses.at(-1), ['TILE LAB: Pattern: понад 100 листів, зупинено захистом', 'bad']);
    assert.equal(over.window.__brennholtPatternExportSvg, null);
    assert.equal(over.window.tcRunning, false);
  });

  test('a family covering F of P parts lays out the sheets but keeps export disabled', async () => {
    const { window, statuses } = patternPage({ count: 6, family: 4, perSheet: 3 });
    window.document.getElementById('export').disabled = false;
    await window.__tcRun();
    assert.equal(window.__shownSheets, 2);
    assert.equal(window.__brennholtPatternExportSvg, null);
    assert.equal(window.document.getElementById('export').disabled, true);
    assert.ok(statuses.some(([text, kind]) => text === 'ПАТЕРН: export вимкнено — патерн охоплює 4/6 деталей; решта типів ще не розкладені' && kind === 'warn'));
  });

  test('a finite portfolio that is not an array ends the run with its refusal, not an empty choice', async () => {
    for (const answer of [null, {}, { list: [] }, 'list', 3]) {
      const { window, calls, statuses } = patternPage({ count: 4, perSheet: 4, policy: () => answer });
      await window.__tcRun();
      assert.ok(statuses.some(([text]) => text.includes('Invalid finite Pattern policy')), JSON.stringify([answer, statuses]));
      assert.equal(calls.filter((name) => name === 'native_pattern_layout').length, 0);
      assert.equal(window.__brennholtPatternExportSvg, null);
      assert.equal(window.tcRunning, false);
    }
  });

  test('a run that an immediate stop left unwinding drops its late answers and leaves the next run alone', async () => {
    let release;
    const { window, statuses } = patternPage({ count: 4, perSheet: 4, hold: new Promise((resolve) => (release = resolve)) });
    const first = window.__tcRun();
    await settle(window);
    // The immediate stop clears every running flag without waiting; the next RUN clears the stop.
    Object.assign(window, { tcStopRequested: true, tcRunning: false });
    window.tcStopRequested = false;
    await window.__tcRun();
    const done = () => statuses.filter(([text]) => text.startsWith('ПОВТОРЮВАНИЙ ПАТЕРН готово')).length;
    assert.equal(done(), 1);
    const published = window.__brennholtPatternExportSvg;
    release();
    await first;
    assert.equal(done(), 1);
    assert.equal(window.__brennholtPatternExportSvg, published);
  });

  test('the rows slide on the raster only where the real outlines keep the gap', async () => {
    // Plates 100 mm wide at 110 mm; the compaction slides copy i by i × slide to the left.
    for (const [slide, step] of [[3, 107], [8, 110]]) {
      const { window } = patternPage({ count: 3, perSheet: 3, slide });
      await window.__tcRun();
      const xs = [...window.__brennholtPatternExportSvg.querySelectorAll('g')].map((group) => Number(group.getAttribute('data-velmora-x-mm')));
      assert.deepEqual(xs, [10, 10 + step, 10 + 2 * step], `slide ${slide}`);
    }
  });

  test('the learned patterns are cached under the pixel gap: a second run learns nothing', async () => {
    const { window, calls } = patternPage({ count: 4, perSheet: 4 });
    await window.__tcRun();
    await window.__tcRun();
    assert.equal(calls.filter((name) => name === 'native_pattern_pipeline').length, 1);
    assert.match(Object.keys(JSON.parse(window.localStorage.getItem('BRENNHOLT_TILE_PATTERN_CACHE_V15')))[0], /^tc36\|A\|raster=r\|res=1\|gap=4\|fg=0\|gw=600\|part=keep/);
  });
});

describe('gap guard', () => {
  // Two copies of a part whose outline is `d` (100 × 50 mm, 1 px a millimetre), turned by
  // `angle`, the second `distance` px from the first along `direction` at factor 1; the fit
  // answers the copies at the scaled lattice vector.
  function guardPage({ d = 'M0 0 H100 V50 H0 Z', angle, direction, distance, deviation = 0 }) {
    const window = scriptWindow(SCRIPTS, {
      before(w) {
        w.BH_SVG_NS = SVG_NS;
        w.bhLocalName = (element) => String(element?.localName ?? '').toLowerCase();
        w.meta = { upm: 1 };
      },
    });
    const { document } = window;
    const group = document.createElementNS(SVG_NS, 'g');
    const path = document.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', d);
    group.append(path);
    window.sourceArchive = { items: [{ node: path }], physicalParts: [{ sourceIndices: [0] }] };
    const part = { index: 0, x: 0, y: 0, w: 100, h: 50, group, copyFamilyDeviation: deviation };
    const copies = (v) => [
      { x: 0, y: 0, cx: 0, cy: 0, angle },
      { x: v.dx, y: v.dy, cx: v.dx, cy: v.dy, angle },
    ];
    const v1 = { dx: direction.dx * distance, dy: direction.dy * distance };
    const scales = [];
    window.__tcPatternFit = async (fit) => {
      scales.push(Math.hypot(fit.v1.dx, fit.v1.dy) / distance);
      return { placed: copies(fit.v1), count: 2, capacity: 2, usedW: 0, usedH: 0, phaseIndex: 0 };
    };
    const candidate = { placed: copies(v1), count: 2, fitV1: v1, fitV2: { dx: 400, dy: 400 }, angle, pattern: { basis: [{ cx: 50, cy: 25, angle: 0 }] } };
    const finish = () => window.BrennholtPatternBounds.finish(candidate, part, 2, 1, { w: 1000, h: 1000, gapMm: 4 }, 6);
    return { window, part, candidate, scales, finish };
  }
  // Across the long sides of copies turned by 45°, and along the rows of upright copies.
  const ACROSS_45 = { angle: 45, direction: { dx: -Math.SQRT1_2, dy: Math.SQRT1_2 } };
  const ALONG_ROW = { angle: 0, direction: { dx: 1, dy: 0 } };

  test('a lattice under the gap is widened in steps of 0.1 % until the real outlines keep it', async () => {
    const cases = [
      // The long sides 3.976 mm apart at 1.002, 4.03 mm at 1.003.
      { name: 'copies turned by 45°', ...ACROSS_45, distance: 54.03 / 1.003, scale: 1.003 },
      // Upright copies 3 mm apart in a row, a frame with a hole: 104.03 − 100 mm at 1.010.
      { name: 'upright frames with a hole', ...ALONG_ROW, d: 'M0 0 H100 V50 H0 Z M20 10 H80 V40 H20 Z', distance: 103, scale: 1.01 },
      // Copies of a family that differ by 0.2 mm keep 4.4 mm: 4.312 mm at 1.003, 4.416 at 1.004.
      { name: 'copies of a family that differ a little', ...ALONG_ROW, deviation: 0.2, distance: 104, scale: 1.004 },
    ];
    for (const c of cases) {
      const { window, part, candidate, scales, finish } = guardPage(c);
      assert.equal(window.BrennholtPatternBounds.separated(candidate, part, 1, 4), false, c.name);
      const answer = await finish();
      assert.equal(answer.clearanceScale, c.scale, c.name);
      assert.equal(answer.edgeCompacted, false, c.name);
      assert.equal(scales.length, Math.round((c.scale - 1) * 1000), c.name);
      assert.equal(window.BrennholtPatternBounds.separated(answer, part, 1, 4), true, c.name);
    }
  });

  test('a lattice at the gap is answered unchanged; a part with nothing to measure is left to its raster', async () => {
    const kept = guardPage({ ...ALONG_ROW, distance: 104 });
    assert.equal(await kept.finish(), kept.candidate);
    assert.deepEqual({ ...kept.window.BrennholtPatternBounds.measure(kept.candidate, kept.part, 1, 4) }, { ok: true, closestMm: null });
    const empty = guardPage({ ...ALONG_ROW, d: '', distance: 101 });
    assert.equal(empty.window.BrennholtPatternBounds.separated(empty.candidate, empty.part, 1, 4), null);
    assert.equal(await empty.finish(), empty.candidate);
    assert.deepEqual([kept.scales.length, empty.scales.length], [0, 0]);
  });

  test('twenty failed steps end with the guard message in the interface language', async () => {
    const { scales, finish } = guardPage({ ...ACROSS_45, distance: 50.5 });
    await assert.rejects(finish(), /^Error: Патерн не зміг зберегти заданий проміжок між кривими\. Спробуйте точніший растр\.$/);
    assert.equal(scales.length, 20);
    await settle();
  });
});
