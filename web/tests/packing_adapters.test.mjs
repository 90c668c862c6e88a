// Page modules of the packing engines against stand-in native commands: the tube-cutting
// adapter's queue, cache and answer check; the rectangle recommendation's shape classes; the
// rectangle command adapter's request; the run slots of the irregular container mode.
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
  const window = scriptWindow(['engines/rectangle_recommendation.js']);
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
  const window = scriptWindow(['engines/irregular_runs.js']);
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
});
