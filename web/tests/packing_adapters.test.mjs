// Page modules of the packing engines against stand-in native commands: the tube-cutting
// adapter's queue, cache and answer check; the rectangle recommendation's shape classes; the
// rectangle command adapter's request; the run slots of the container and hybrid runs.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { scriptWindow, settle } from './page_harness.mjs';

// A native side whose `native_tube_pack` is answered by `answer(request)` (a value, a thrown
// error, or a promise), counting the calls.
function tubeWindow(answer) {
  const calls = [];
  const window = scriptWindow(['engines/tube_packing.js'], {
    before(w) {
      w.__BRENNHOLT__ = {
        core: {
          invoke(name, args) {
            calls.push([name, JSON.parse(JSON.stringify(args))]);
            return new Promise((resolve) => resolve(answer(args.request)));
          },
        },
      };
    },
  });
  return { P: window.BrennholtNativePacking, calls };
}
const allOnOneBar = (request) => ({ bars: [{ stockLength: request.stock, isRemnant: false, indices: request.lengths.map((_, i) => i) }], unplaced: [] });

describe('tube-cutting adapter', () => {
  test('two identical requests send one command and get separate copies', async () => {
    const { P, calls } = tubeWindow(allOnOneBar);
    const [a, b] = await Promise.all([P.optimize([100, 200], 6000, 3, 10, [], 0), P.optimize([100, 200], 6000, 3, 10, [], 0)]);
    assert.equal(calls.length, 1);
    assert.deepEqual(calls[0][1].request, { lengths: [100, 200], stock: 6000, kerf: 3, trim: 10, remnants: [], minRemnant: 0 });
    assert.deepEqual(a, b);
    a.bars[0].indices.push(7);
    assert.deepEqual([...(await P.optimize([100, 200], 6000, 3, 10, [], 0)).bars[0].indices], [0, 1]);
    assert.equal(calls.length, 1);
  });

  test('the 33rd distinct request evicts the first one made, even after a hit on it', async () => {
    const { P, calls } = tubeWindow(allOnOneBar);
    for (let i = 0; i < 32; i++) await P.optimize([100 + i], 6000, 3, 10, [], 0);
    await P.optimize([100], 6000, 3, 10, [], 0); // a hit does not refresh the entry
    assert.equal(calls.length, 32);
    await P.optimize([999], 6000, 3, 10, [], 0);
    await P.optimize([101], 6000, 3, 10, [], 0);
    assert.equal(calls.length, 33);
    await P.optimize([100], 6000, 3, 10, [], 0);
    assert.equal(calls.length, 34);
  });

  test('answers that miss or repeat a piece are refused; a failed call blocks nothing and is not kept', async () => {
    const modes = ['missing', 'repeat', 'fail', 'ok', 'ok'];
    const { P, calls } = tubeWindow((request) => {
      const mode = modes.shift();
      if (mode === 'missing') return { bars: [{ stockLength: 6000, isRemnant: false, indices: [0, 1, 2, 3, 4] }], unplaced: [] };
      if (mode === 'repeat') return { bars: [{ stockLength: 6000, isRemnant: false, indices: [0, 1, 2, 3, 3, 4] }], unplaced: [5] };
      if (mode === 'fail') throw new Error('Tube packing is already running');
      return allOnOneBar(request);
    });
    const lengths = [10, 20, 30, 40, 50, 60];
    const outcome = (promise) => promise.then(() => 'answered', (error) => error.message);
    assert.equal(await outcome(P.optimize(lengths, 6000, 3, 10, [], 0)), 'Неповна карта порізки.');
    assert.equal(await outcome(P.optimize(lengths, 6000, 3, 10, [], 1)), 'Неповна карта порізки.');
    const failing = outcome(P.optimize(lengths, 6000, 3, 10, [], 2));
    const queued = P.optimize(lengths, 6000, 3, 10, [], 3);
    assert.equal(await failing, 'Tube packing is already running');
    assert.deepEqual([...(await queued).bars[0].indices], [0, 1, 2, 3, 4, 5]);
    const before = calls.length;
    await P.optimize(lengths, 6000, 3, 10, [], 2);
    assert.equal(calls.length, before + 1, 'the failed request is asked again');
  });
});

describe('rectangle recommendation', () => {
  const window = scriptWindow(['svg_nesting/matrix.js', 'exchange/placement_geometry.js', 'engines/rectangle_recommendation.js']);
  const { classify } = window.BrennholtRectangleRecommendation;
  const roundedSquare = (size, r, steps = 32) => {
    const points = [];
    const corners = [
      [size - r, r, -90],
      [size - r, size - r, 0],
      [r, size - r, 90],
      [r, r, 180],
    ];
    for (const [cx, cy, start] of corners) {
      for (let i = 0; i <= steps; i++) {
        const a = ((start + (90 * i) / steps) * Math.PI) / 180;
        points.push({ x: cx + r * Math.cos(a), y: cy + r * Math.sin(a) });
      }
    }
    return points;
  };
  const regular = (n, r) => Array.from({ length: n }, (_, i) => ({ x: r * Math.cos((2 * Math.PI * i) / n), y: r * Math.sin((2 * Math.PI * i) / n) }));
  const cases = [
    ['a square', [{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 100, y: 100 }, { x: 0, y: 100 }], 'rectangle'],
    ['a turned rectangle', [{ x: 0, y: 0 }, { x: 80, y: 60 }, { x: 50, y: 100 }, { x: -30, y: 40 }], 'rectangle'],
    ['corner radius 10', roundedSquare(100, 10), 'bounds'],
    ['corner radius 50', roundedSquare(100, 50), null],
    ['an octagon', regular(8, 50), null],
    ['an L shape', [{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 100, y: 40 }, { x: 40, y: 40 }, { x: 40, y: 100 }, { x: 0, y: 100 }], null],
    ['a triangle', [{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 50, y: 80 }], null],
  ];
  for (const [name, points, expected] of cases) {
    test(`${name} → ${expected}`, () => assert.equal(classify(points), expected));
  }
});

describe('rectangle command adapter', () => {
  test('the solve request carries the time (5 s when empty), the objective and a job id; without the program it is refused', async () => {
    const calls = [];
    const window = scriptWindow(['engines/rectangles.js'], {
      before(w) {
        w.__BRENNHOLT__ = { core: { invoke: async (name, args) => (calls.push([name, args]), { sheets: [], unplaced: [] }) } };
        w.BH_SVG_NS = 'http://www.w3.org/2000/svg';
      },
    });
    const packet = { nativeJob: { parts: [] } };
    await window.PackingEngineAdapter.solvePacket(packet, '60', { objective: 'bin-packing' }).promise;
    await window.PackingEngineAdapter.solvePacket(packet, '').promise;
    assert.deepEqual(
      calls.map(([name, args]) => [name, args.request.seconds, args.request.objective, /^rect-\d+-\d+$/.test(args.jobId)]),
      [
        ['native_rectangle', 60, 'bin-packing', true],
        ['native_rectangle', 5, 'bin-packing-with-leftovers', true],
      ],
    );
    assert.equal(window.fsWorkersActive.length, 0);
    delete window.__BRENNHOLT__;
    await assert.rejects(window.PackingEngineAdapter.prepare({}), /Native rectangle engine requires Brennholt/);
  });

  test('a cancel sends the stop every 100 ms until the call returns, and the call ends as "stopped"', async () => {
    let finish;
    const stops = [];
    const window = scriptWindow(['engines/rectangles.js'], {
      before(w) {
        w.BH_SVG_NS = 'http://www.w3.org/2000/svg';
        w.__BRENNHOLT__ = {
          core: {
            invoke: (name, args) => {
              if (name === 'native_fullnest_stop') {
                stops.push(args.jobId);
                return Promise.resolve(true);
              }
              return new Promise((resolve) => {
                finish = resolve;
              });
            },
          },
        };
      },
    });
    const call = window.PackingEngineAdapter.solvePacket({ nativeJob: {} }, 5);
    window.fsWorkersActive[0].terminate();
    await new Promise((resolve) => setTimeout(resolve, 250));
    assert.ok(stops.length >= 2, `${stops.length} stops`);
    finish({ sheets: [] });
    await assert.rejects(call.promise, /^Error: stopped$/);
    const sent = stops.length;
    await new Promise((resolve) => setTimeout(resolve, 150));
    assert.equal(stops.length, sent);
    await settle();
  });
});

describe('run slots of the irregular container mode', () => {
  const window = scriptWindow(['engines/irregular_runs.js'], {
    before(w) {
      const divs = ['hybridPanel', 'hyViewer'];
      const buttons = ['export', ...[1, 2, 3, 4, 5].flatMap((n) => [`irSlot${n}`, `hySlot${n}`])];
      for (const [tag, ids] of [['div', divs], ['button', buttons]]) for (const id of ids) w.document.body.append(Object.assign(w.document.createElement(tag), { id }));
    },
  });
  const slots = (scores) => scores.map((score, i) => ({ serial: i + 1, score, totalMs: 100 }));
  test('a new result takes an empty slot, else the worst score above its own, else the oldest', () => {
    assert.equal(window.__runHistoryTarget([slots([5])[0], null, null, null, null], 1), 1);
    assert.equal(window.__runHistoryTarget(slots([5, 9, 7, 9, 3]), 4), 1, 'worst of the worse, older on a tie');
    assert.equal(window.__runHistoryTarget(slots([1, 2, 3, 2, 1]), 4), 0, 'all better: the oldest');
  });
  test('the best slot has the lowest score, and the shorter time on a tie', () => {
    const list = slots([5, 3, 3, 4, 8]);
    list[2].totalMs = 50;
    assert.equal(window.__runHistoryBestIndex(list), 2);
    assert.equal(window.__runHistoryBestIndex([null, null]), -1);
  });
  test('a sixth container run replaces the worst stored run, or the oldest when all are better; the buttons mark best and shown', () => {
    window.__runHistoryReset();
    const plan = (w) => ({ placed: [{ x: 0, y: 0, variant: { parts: [{ x: 0, y: 0, w, h: 10 }] } }] });
    window.__irBuildResultSvg = () => window.document.createElementNS('http://www.w3.org/2000/svg', 'svg');
    const store = (w) => window.__irStoreRun(plan(w), { resMm: 1 }, `used ${w}`, 'b', 100);
    assert.deepEqual([50, 90, 70, 60, 80].map(store), [0, 1, 2, 3, 4]);
    assert.equal(store(55), 1, 'replaces the worst score, 90');
    assert.equal(store(95), 0, 'all stored runs are better: the oldest goes');
    assert.equal(store(10), 0, 'the worst score is now the 95 just stored');
    const buttons = [1, 2, 3, 4, 5].map((n) => window.document.getElementById(`irSlot${n}`));
    assert.deepEqual(
      buttons.map((b) => [b.className, b.textContent, b.title, b.disabled]),
      [
        ['run-slot best active', 'RUN 1', 'used 10', false],
        ['run-slot', 'RUN 2', 'used 55', false],
        ['run-slot', 'RUN 3', 'used 70', false],
        ['run-slot', 'RUN 4', 'used 60', false],
        ['run-slot', 'RUN 5', 'used 80', false],
      ],
    );
    assert.equal(window.__irStoreRun({ placed: [] }, { resMm: 1 }, 'empty', 'b', 1), -1, 'a plan without bounds is not stored');
  });
  test('hybrid runs: stored only with a drawing and a finite score; shown export follows the geometry check', () => {
    window.__runHistoryReset();
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" data-velmora-hybrid-irregular="1"/>';
    window.BrennholtSvg = { render: (host, text) => (host.innerHTML = text) };
    assert.equal(window.__hyStoreRun('', 'm', 'b', 1, 1), -1);
    assert.equal(window.__hyStoreRun(svg, 'm', 'b', Number.NaN, 1), -1);
    assert.equal(window.__hyStoreRun(svg, 'good', 'OK', 120, 900), 0);
    assert.equal(window.__hyStoreRun(svg, 'bad gap', 'GAP', 100, 800, false), 1);
    const exported = () => !window.document.getElementById('export').disabled;
    window.__hyShowRunSlot(0);
    assert.deepEqual(
      [exported(), window.__brennholtHybridResultSvg, window.__brennholtHybridRawSvg, ...['hyMeta', 'hyBadge', 'hyState'].map((id) => window.document.getElementById(id).textContent)],
      [true, svg, null, 'good', 'OK', 'saved RUN 1'],
    );
    assert.match(window.document.getElementById('hyViewer').innerHTML, /data-velmora-hybrid-irregular/);
    window.__hyShowRunSlot(1);
    assert.equal(exported(), false, 'a run whose geometry check failed is never exported');
    assert.deepEqual(['hySlot1', 'hySlot2'].map((id) => window.document.getElementById(id).className), ['run-slot', 'run-slot best active']);
  });
  test('the bounds of a hybrid run join the vector placements, moved by the core, and the raster plan', () => {
    const core = { x: 100, y: 40 };
    const stored = { bounds: { minX: 0, minY: 0, maxX: 30, maxY: 20 } };
    // A 40 × 10 mm bar at (200, 5), a quarter turn: it stands 10 wide and 40 high left of x.
    const turned = { x: 200, y: 5, angle: 90, shape: [[0, 0], [40, 0], [40, 10], [0, 10]] };
    const raster = { placed: [{ x: 10, y: 10, variant: { parts: [{ x: 0, y: 0, w: 20, h: 20 }] } }] };
    const bounds = window.__hyLayoutBoundsMm([stored, turned], raster, core, 0.5);
    assert.deepEqual(Object.fromEntries(Object.entries(bounds).map(([k, v]) => [k, Number(v.toFixed(9))])), {
      minX: 5, minY: 5, maxX: 250, maxY: 65, usedW: 245, usedH: 60,
    });
    assert.deepEqual(window.__hyLayoutBoundsMm([], raster, core, 0.5), window.__irPlanBoundsMm(raster, { resMm: 0.5 }));
    assert.equal(window.__hyLayoutBoundsMm([{ shape: [] }], { placed: [] }, core, 1), null);
  });
});
