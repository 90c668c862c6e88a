import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';

let desktop;
let browser;
let page;

before(async () => {
  desktop = await startDesktop();
  browser = await launchBrowser();
  page = await openWorkbench(browser, desktop);
});
after(async () => {
  await browser?.close();
  await desktop?.stop();
});

test('the polygon, identity and axis services answer the page', async () => {
  const answers = await page.evaluate(async () => {
    const invoke = window.__BRENNHOLT__.core.invoke;
    const settle = (p) => p.then((v) => v, (e) => ({ error: String(e?.message ?? e) }));
    const square = (x, y, s) => [[x, y], [x + s, y], [x + s, y + s], [x, y + s]];
    const call = (command, request) => settle(invoke(command, { jobId: `e2e-${command.replaceAll("_", "-")}`, request }));
    return {
      preflight: await call('native_polygon_preflight', { points: [[0, 0], [1, 1], [1, 0], [0, 1]] }),
      audit: await call('native_gap_audit', {
        placed: [{ points: square(0, 0, 1), rootIndex: 3 }, { points: square(1.5, 0, 1), rootIndex: 8 }],
        target: 1, margin: 0, boundaryOffset: 0, stripHeight: 10,
      }),
      polygon: await call('native_proxy_polygon', { paths: [square(0, 0, 1), square(1, 0, 1)], cleaned: [] }),
      vector: await call('native_vector_proxy', {
        candidates: [{ points: square(10, 10, 5), area: 25 }], matrix: [0, 1, -1, 0, 0, 0], upm: 1,
      }),
      skewed: await call('native_vector_proxy', { candidates: [{ points: square(0, 0, 1), area: 1 }], matrix: [2, 0, 0, 2, 0, 0], upm: 1 }),
      normalized: await call('native_proxy_normalize', { mode: 'offset', paths: [square(0, 0, 10000), square(0, 0, 20000)] }),
      identity: await call('native_copy_identity', {
        shapes: [
          { roles: 'loop', points: [[0, 0], [20, 0], [20, 10], [0, 10]], cyclic: true },
          { roles: 'loop', points: [[20, 0], [20, 10], [0, 10], [0, 0]], cyclic: true },
        ],
      }),
      axis: await call('native_common_axis', { mode: { fine: null }, all: [0, 5, 10, 15, 20, 25, 30, 35], first: [0, 30], records: [{ phi: 30, width: 9 }] }),
      refused: await call('native_common_axis', { mode: { fine: 1 }, all: [], first: [], records: [] }),
    };
  });
  assert.deepEqual(answers.preflight, { edgeA: 0, edgeB: 2, degenerate: false });
  assert.deepEqual(answers.audit, { minGap: 0.5, minBoundary: 0, pair: [3, 8], checked: 1, gapOk: false, marginOk: true });
  assert.deepEqual(answers.polygon.points, [{ x: 0, y: 0 }, { x: 2, y: 0 }, { x: 2, y: 1 }, { x: 0, y: 1 }]);
  assert.equal(answers.polygon.usedHull, true);
  assert.equal(answers.vector.pointCount, 4);
  assert.equal(answers.vector.rigidError, 0);
  assert.deepEqual([answers.vector.absoluteMinXmm, answers.vector.absoluteMinYmm], [-15, 10]);
  assert.equal(answers.skewed.error, 'VECTOR proxy detected non-rigid part transform · error 3');
  assert.equal(answers.normalized.selected, 1);
  assert.equal(answers.normalized.hit, null);
  assert.deepEqual(answers.identity.map((t) => t.base), [0, 0]);
  assert.equal(answers.identity[1].c, -1);
  assert.deepEqual(answers.axis, { probes: [25, 35, 20, 15, 10, 5], order: [0], needsFine: true });
  assert.match(answers.refused.error, /^invalid args `request` for command `native_common_axis`: invalid type: integer `1`, expected null$/);
});

test('a classic job reports partial and best plans through the page wrapper, and stops on request', async () => {
  const outcome = await page.evaluate(async () => {
    const block = (w, h) => Array.from({ length: h }, () => [[0, w - 1]]);
    const items = [];
    for (let i = 0; i < 24; i += 1) {
      const w = 3 + (i % 4);
      const h = 2 + (i % 3);
      const shape = (sw, sh) => ({
        x: 0, y: 0, w: sw, h: sh, labPad: 1, labDW: sw + 2, labDH: sh + 2, labSourceRuns: block(sw, sh), labPreserveHoles: false,
      });
      items.push({
        itemIndex: i,
        area: w * h,
        variants: [
          { variantIndex: 0, angle: 0, w, h, parts: [shape(w, h)] },
          { variantIndex: 1, angle: 90, w: h, h: w, parts: [shape(h, w)] },
        ],
      });
    }
    const payload = { items, GH: 20, resMm: 0.5, gapPx: 1, workerIndex: 0, timeLimit: 0.6 };
    const messages = [];
    const done = await window.__nativeClassicWorker(payload, (message) => messages.push(message), 'lab');

    // A long second run, stopped through its handle: it answers nothing and leaves no handle.
    const stoppedMessages = [];
    const running = window.__nativeClassicWorker({ ...payload, timeLimit: 60 }, (m) => stoppedMessages.push(m), 'ir');
    while (!window.irWorkersActive?.length) await new Promise((r) => setTimeout(r, 10));
    await new Promise((r) => setTimeout(r, 200));
    window.irWorkersActive[0].postMessage({ type: 'stop' });
    const afterStop = await running;
    return {
      types: messages.map((m) => m.type),
      done,
      lastBest: messages.filter((m) => m.type === 'best').at(-1),
      afterStop,
      handlesLeft: window.irWorkersActive.length + window.labWorkersActive.length,
      stoppedDone: stoppedMessages.some((m) => m.type === 'done'),
    };
  });
  assert.ok(outcome.types.includes('partial'), `events: ${outcome.types}`);
  assert.ok(outcome.types.includes('best'));
  assert.equal(outcome.types.at(-1), 'done');
  assert.equal(outcome.done.type, 'done');
  assert.equal(outcome.done.workerIndex, 0);
  assert.equal(outcome.done.best.placed.length, 24);
  assert.equal(outcome.done.best.complete, true);
  assert.deepEqual(outcome.lastBest.plan, outcome.done.best);
  assert.ok(outcome.done.freshLayouts >= 1 && outcome.done.repairAttempts >= 1);
  assert.equal(outcome.afterStop, null);
  assert.equal(outcome.stoppedDone, false);
  assert.equal(outcome.handlesLeft, 0);
});
