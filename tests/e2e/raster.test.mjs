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

test('part masks feed six fresh jobs on one sheet; worker 0 sends partial plans; a job stops on request', async () => {
  const outcome = await page.evaluate(async () => {
    const host = window.__BRENNHOLT__;
    const settle = (p) => p.then((v) => v, (e) => ({ error: String(e) }));

    // A letter O: a 12 × 16 ring with walls 3 pixels thick, as run rows.
    const w = 12;
    const h = 16;
    const ring = [];
    for (let y = 0; y < h; y += 1) ring.push(y < 3 || y >= h - 3 ? [[0, w - 1]] : [[0, 2], [w - 3, w - 1]]);
    const masks = await host.core.invoke('native_part_masks', {
      jobId: 'e2e-masks',
      request: { w, h, radius: 1, source: ring },
    });

    const pad = 1;
    const shape = (rows, sw, sh) => ({
      x: 0, y: 0, w: sw, h: sh, labPad: pad, labDW: sw + 2 * pad, labDH: sh + 2 * pad,
      labSourceRuns: rows, labPreserveHoles: false,
    });
    const turned = [];
    for (let x = 0; x < w; x += 1) turned.push(x < 3 || x >= w - 3 ? [[0, h - 1]] : [[0, 2], [h - 3, h - 1]]);
    const items = [];
    for (let i = 0; i < 40; i += 1) {
      items.push({
        itemIndex: 500 + i,
        area: 120 + (i % 7),
        variants: [
          { variantIndex: 0, angle: 0, w, h, parts: [shape(ring, w, h)] },
          { variantIndex: 1, angle: 90, w: h, h: w, parts: [shape(turned, h, w)] },
        ],
      });
    }
    const sheet = { GW: 120, GH: 90 };
    const partials = {};
    await host.event.listen('native-fullnest-partial', ({ payload }) => {
      (partials[payload.jobId] ??= []).push(payload.plan);
    });
    await host.event.ready();
    const plans = await Promise.all(
      [0, 1, 2, 3, 4, 5].map((workerIndex) =>
        settle(host.core.invoke('native_fullnest_fresh', {
          jobId: `e2e-sheet-${workerIndex}`,
          request: { items, ...sheet, resMm: 0.5, gapPx: pad, workerIndex, seed: 11 + workerIndex },
        })),
      ),
    );
    // The page's own check of an answer before it uses it.
    const sound = plans.map((plan) => {
      if (!plan || !Array.isArray(plan.placed) || plan.complete !== true || !Number.isFinite(plan.usedW)) return false;
      const seen = new Set();
      return plan.placed.every((p) => {
        const item = items.find((it) => it.itemIndex === p.itemIndex);
        const variant = item?.variants[p.variantIndex];
        if (!variant || seen.has(p.itemIndex)) return false;
        seen.add(p.itemIndex);
        return p.x >= 0 && p.y >= 0 && p.x + p.w <= sheet.GW && p.y + p.h <= sheet.GH &&
          p.w === variant.w && p.h === variant.h && p.angle === variant.angle;
      });
    });

    // A long job on a large sheet, stopped after its first partial plan.
    const many = [];
    for (let i = 0; i < 400; i += 1) many.push({ ...items[i % items.length], itemIndex: i });
    let stopSent = false;
    await host.event.listen('native-fullnest-partial', ({ payload }) => {
      if (payload.jobId === 'e2e-long' && !stopSent) {
        stopSent = true;
        host.core.invoke('native_fullnest_stop', { jobId: 'e2e-long' });
      }
    });
    const stopped = await settle(host.core.invoke('native_fullnest_fresh', {
      jobId: 'e2e-long',
      request: { items: many, GW: 4000, GH: 3000, resMm: 0.5, gapPx: pad, workerIndex: 0, seed: 1 },
    }));
    const again = await settle(host.core.invoke('native_fullnest_fresh', {
      jobId: 'e2e-long',
      request: { items: [], GW: 10, GH: 10, resMm: 1, gapPx: 0, workerIndex: 0, seed: 1 },
    }));
    return {
      masks: { dw: masks.dw, dh: masks.dh, holePixels: masks.holePixels, rows: masks.dilatedRuns.length },
      placedCounts: plans.map((plan) => plan.placed?.length ?? plan.error),
      sound,
      partialCounts: [0, 1, 2, 3, 4, 5].map((i) => partials[`e2e-sheet-${i}`]?.length ?? 0),
      lastPartialMatches: (() => {
        const key = (p) => `${p.itemIndex}:${p.variantIndex}:${p.x}:${p.y}`;
        const last = partials['e2e-sheet-0']?.at(-1)?.placed ?? [];
        return last.map(key).join() === plans[0].placed.map(key).join();
      })(),
      stopped,
      again,
    };
  });
  // Holes of the ring: 6 × 10 inside, shrunk by the radius on every side.
  assert.deepEqual(outcome.masks, { dw: 14, dh: 18, holePixels: 4 * 8, rows: 18 });
  assert.deepEqual(outcome.sound, [true, true, true, true, true, true]);
  for (const count of outcome.placedCounts) assert.ok(count >= 20, `placed ${count}`);
  assert.ok(outcome.partialCounts[0] >= 1);
  assert.deepEqual(outcome.partialCounts.slice(1), [0, 0, 0, 0, 0]);
  assert.ok(outcome.lastPartialMatches || outcome.placedCounts[0] < 40);
  assert.deepEqual(outcome.stopped, { error: 'RARO DODI stopped' });
  assert.equal(outcome.again.complete, true);
});

test('mask components and the container raster answer through the program', async () => {
  const answers = await page.evaluate(async () => {
    const invoke = window.__BRENNHOLT__.core.invoke;
    const settle = (p) => p.then((v) => v, (e) => String(e));
    return Promise.all([
      settle(invoke('native_mask_components', {
        jobId: 'e2e-components',
        request: { w: 4, h: 2, minArea: 1, source: [[[0, 0], [2, 3]], [[1, 1]]] },
      })),
      settle(invoke('native_container_prepare', {
        request: { w: 9, h: 7, radius: 1, allowedRuns: Array(7).fill([[0, 8]]) },
      })),
      settle(invoke('native_fullnest_fresh', {
        jobId: 'e2e-bad',
        request: { items: [], GH: 10, GW: 10, resMm: 1, gapPx: 0, workerIndex: 0, seed: 1, fastEstimate: true },
      })),
    ]);
  });
  assert.deepEqual(answers[0], [
    { area: 2, minX: 2, minY: 0, maxX: 3, maxY: 0, w: 2, h: 1 },
    { area: 1, minX: 0, minY: 0, maxX: 0, maxY: 0, w: 1, h: 1 },
    { area: 1, minX: 1, minY: 1, maxX: 1, maxY: 1, w: 1, h: 1 },
  ]);
  assert.equal(answers[1].allowedCount, 7 * 5);
  assert.deepEqual(answers[1].allowedRuns[1], [[1, 7]]);
  assert.deepEqual(answers[1].blockedRuns[0], [[0, 8]]);
  assert.match(answers[2], /^invalid args `request` for command `native_fullnest_fresh`: unknown field `fastEstimate`/);
});

test('turned variants of many parts from batched calls equal each part turned alone', async () => {
  const outcome = await page.evaluate(async () => {
    // Rings and wedges of assorted sizes at scattered grid places, as the part rasters give them.
    const parts = [];
    for (let i = 0; i < 24; i += 1) {
      const w = 5 + ((i * 7) % 41);
      const h = 4 + ((i * 11) % 37);
      const runs = [];
      for (let y = 0; y < h; y += 1) {
        const reach = Math.max(0, Math.min(w - 1, Math.floor(((y + 1) * w) / h) - 1));
        const wall = i % 2 === 0 && y > 1 && y < h - 2 && reach > 5;
        runs.push(wall ? [[0, 1], [reach - 1, reach]] : [[0, reach]]);
      }
      parts.push({ x: (i * 37) % 400, y: (i * 53) % 300, w, h, areaMm2: w * h * 0.25, runs });
    }
    parts.push({ ...parts[3], x: 999, y: 7 }); // an equal raster elsewhere
    const angles = [0, 30, 45, 90, 135, 180, 225, 270, 315];
    const batched = await window.__velmoraNativePartVariants(parts, angles, null, 3);
    const strip = (lists) => JSON.stringify(lists, (key, value) => (key === 'source' || key === 'mask' ? undefined : value));
    const alone = [];
    for (const part of parts) alone.push(await window.__velmoraNativeClusterVariants([part], angles));
    return { batched: strip(batched), alone: strip(alone) };
  });
  assert.equal(outcome.batched, outcome.alone);
});
