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

test('pattern learning reports its pair scan, runs alone, and stops on request', async () => {
  const outcome = await page.evaluate(async () => {
    const host = window.__BRENNHOLT__;
    const settle = (p) => p.then((value) => ({ value }), (error) => ({ error: String(error) }));

    // A letter A 480 pixels high: two slanted strokes and a bar, 40 pixels thick.
    const h = 480;
    const w = 360;
    const mask = new Array(w * h).fill(0);
    const strokes = [[20, 470, 180, 10], [180, 10, 340, 470], [90, 300, 270, 300]];
    const near = (x, y, [x0, y0, x1, y1]) => {
      const dx = x1 - x0;
      const dy = y1 - y0;
      const t = Math.max(0, Math.min(1, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)));
      return Math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= 20;
    };
    for (let y = 0; y < h; y += 1) {
      for (let x = 0; x < w; x += 1) if (strokes.some((s) => near(x + 0.5, y + 0.5, s))) mask[y * w + x] = 1;
    }

    const phases = [];
    let refused = null;
    let stopAnswer;
    let resolveStopped;
    const stopSent = new Promise((resolve) => (resolveStopped = resolve));
    await host.event.listen('native-pattern-progress', ({ payload }) => {
      phases.push(payload);
      if (payload.phase === 'PAIR SCAN' && refused === null) {
        refused = 'pending';
        settle(host.core.invoke('native_pattern_policy', { request: { mode: 'final', list: [] } }))
          .then((answer) => {
            refused = answer;
            return host.core.invoke('native_pattern_stop', {});
          })
          .then((answer) => {
            stopAnswer = answer;
            resolveStopped();
          });
      }
    });
    await host.event.ready();
    const learned = await settle(
      host.core.invoke('native_pattern_learn', { request: { w, h, mask, gapPx: 8, area: 0, maxPairs: 36 } }),
    );
    await stopSent;
    // The flag is free again: the next pattern command runs.
    const after = await settle(host.core.invoke('native_pattern_policy', { request: ['preferred', [], 0, [0, 90]] }));
    return { learned, phases, refused, stopAnswer, after };
  });
  assert.equal(outcome.learned.error, 'Pattern stopped');
  assert.equal(outcome.refused.error, 'Pattern is already running');
  assert.equal(outcome.stopAnswer, null);
  assert.equal(outcome.phases[0].phase, 'PAIR SCAN');
  assert.ok(outcome.phases[0].progress > 0 && outcome.phases[0].progress < 1, JSON.stringify(outcome.phases[0]));
  assert.deepEqual(outcome.after.value, [180]);
});

test('pattern commands answer their records, and the readers refuse malformed requests', async () => {
  const outcome = await page.evaluate(async () => {
    const host = window.__BRENNHOLT__;
    const settle = (p) => p.then((value) => ({ value }), (error) => ({ error: String(error) }));
    const square = new Array(100).fill(1);
    return {
      learned: await settle(host.core.invoke('native_pattern_learn', {
        request: { w: 10, h: 10, mask: square, gapPx: 0, area: 0, maxPairs: 0 },
      })),
      extraKey: await settle(host.core.invoke('native_pattern_learn', {
        request: { w: 10, h: 10, mask: square, gapPx: 0, area: 0, maxPairs: 0, resMm: 0.5 },
      })),
      invalid: await settle(host.core.invoke('native_pattern_learn', {
        request: { w: 10, h: 10, mask: square, gapPx: 257, area: 0, maxPairs: 0 },
      })),
      pairs: await settle(host.core.invoke('native_pattern_relative', {
        request: { w: 1, h: 1, mask: [1], variantW: 1, variantH: 1, variantMask: [1], angle: 90, area: 1,
          gapPx: 0, seed: null, radius: 0, xyStep: 1, loose: true, limit: 3 },
      })),
      badPairs: await settle(host.core.invoke('native_pattern_relative', { request: [1, 1, [1], 1, 1, [1], 90, 1, 0] })),
      badMode: await settle(host.core.invoke('native_pattern_policy', { request: { mode: 'merge', list: [] } })),
      winners: await settle(host.core.invoke('native_pattern_policy', {
        request: { mode: 'fit_winners', list: [
          { count: 5, capacity: 10, usedW: 100, usedH: 50, density: 0.6, angle: 30 },
          { count: 5, capacity: 10, usedW: 100, usedH: 50, density: 0.6, angle: 90 },
        ] },
      })),
    };
  });
  const learned = outcome.learned.value;
  assert.equal(learned.checks, 364);
  assert.equal(learned.pairs.length, 12);
  assert.ok(learned.macroPatterns.length > 0);
  assert.equal(learned.macroPatterns[0].density, 1);
  assert.deepEqual(Object.keys(learned.macroPatterns[0]), ['v1', 'v2', 'density', 'contact', 'score', 'baseScore',
    'cellArea', 'source', 'tileDensity', 'tileDensityAvg', 'tileDensityMin', 'tileDensities', 'tileBoxes']);
  assert.match(outcome.extraKey.error,
    /^invalid args `request` for command `native_pattern_learn`: unknown field `resMm`, expected one of `w`/);
  assert.equal(outcome.invalid.error, 'Invalid Pattern learning mask or limits');
  // Loose mode keeps centres more than 2.2 pixels apart, best pre-score first.
  assert.deepEqual(outcome.pairs.value.map((p) => [p.dx, p.dy]), [[1, 0], [0, 2], [4, 0]]);
  assert.ok(outcome.pairs.value.every((p) => !('contact' in p) && !('score' in p) && 'pre' in p));
  assert.match(outcome.badPairs.error, /invalid length 9, expected struct Request with 14 elements/);
  assert.match(outcome.badMode.error, /unknown variant `merge`, expected one of `pair_pool`/);
  assert.deepEqual(outcome.winners.value, [{ any: 0, clean: 1 }]);
});

test('the sheet stages answer through the program: families, layout, fit refinement and compaction', async () => {
  const outcome = await page.evaluate(async () => {
    const host = window.__BRENNHOLT__;
    const settle = (p) => p.then((value) => ({ value }), (error) => ({ error: String(error) }));
    const square = 'M0 0 L10 0 L10 10 L0 10 Z';
    const fit = {
      partW: 10, partH: 10, familyCount: 100, sheetW: 100, sheetH: 50, v1: { x: 12, y: 0 }, v2: { x: 0, y: 12 },
      basis: [{ cx: 5, cy: 5, angle: 0, w: 10, h: 10 }], phaseGrid: 4,
    };
    const layout = await settle(host.core.invoke('native_pattern_layout', { request: { fit, angle: 0 } }));
    const items = (layout.value?.placed ?? []).map((p) => ({ x: p.x, y: p.y, cx: p.cx, cy: p.cy, w: 10, h: 10, variant: 0 }));
    const runs = Array.from({ length: 10 }, () => [[0, 9]]);
    return {
      paths: await settle(host.core.invoke('native_pattern_family', {
        request: { mode: 'paths', upm: 1, groups: [[{ tag: 'path', d: square }], [{ tag: 'rect' }]] },
      })),
      families: await settle(host.core.invoke('native_pattern_family', {
        request: ['families', 1, [[null, [], 2, 1, 1, [1, 0], 5], ['SRC:32120e7a:1', [], 2, 1, 1, [0, 1], 9]]],
      })),
      layout,
      refined: await settle(host.core.invoke('native_pattern_fit', {
        request: { ...fit, phaseCenter: [0, 0], refinementBase: { count: 0, capacity: 0, usedW: 0, usedH: 0 } },
      })),
      variants: await settle(host.core.invoke('native_pattern_layout', {
        request: { fit, angle: 90, variants: [{ w: 10, h: 10, x: 0, y: 0, pad: 1 }] },
      })),
      compacted: await settle(host.core.invoke('native_pattern_compact', {
        request: { items, variants: [{ w: 10, h: 10, x: 0, y: 0, pad: 1, rawRaster: { w: 10, h: 10, runs } }],
          gapPx: 1, deriveSolid: true },
      })),
      refit: await settle(host.core.invoke('native_pattern_refit', {
        request: { rawV1: [23, 0], rawV2: [0, 31], basis: [[0, 0, 0]], variants: [[10, 10, 0, 0, 0]] },
      })),
    };
  });
  assert.deepEqual(outcome.paths.value, { signatures: ['SRC:32120e7a:1', null] });
  assert.deepEqual(outcome.families.value.rasterHashes, ['2x1:1:8477fc56', '2x1:1:a97a752c']);
  assert.equal(outcome.families.value.families.length, 2);
  assert.deepEqual(outcome.families.value.families[0], { signature: 'SRC:32120e7a:1', signatureMode: 'VECTOR', indices: [1] });
  const layout = outcome.layout.value;
  assert.equal(layout.count, layout.placed.length);
  assert.equal(layout.capacity, 32);
  assert.equal(layout.refitApplied, false);
  assert.deepEqual(layout.fitV1, { x: 12, y: 0 });
  assert.deepEqual(Object.keys(layout), ['placed', 'count', 'capacity', 'usedW', 'usedH', 'phaseIndex', 'phaseFu',
    'phaseFv', 'fitV1', 'fitV2', 'refitApplied']);
  assert.equal(outcome.refined.value.refinementAccepted, true);
  assert.equal(outcome.variants.error, 'Unexpected Pattern layout raster variants');
  const compacted = outcome.compacted.value;
  assert.equal(compacted.placed.length, layout.placed.length);
  assert.equal(compacted.leftWastePx, 0);
  assert.ok(compacted.placed.every((p) => p.solid.every(Number.isFinite)));
  assert.deepEqual(outcome.refit.value, []);
});

test('the pipeline reports learning, angle and growth progress, answers patterns, and stops cleanly', async () => {
  const outcome = await page.evaluate(async () => {
    const host = window.__BRENNHOLT__;
    const settle = (p) => p.then((value) => ({ value }), (error) => ({ error: String(error) }));
    // A letter L 40 pixels high with 8-pixel strokes.
    const w = 28;
    const h = 40;
    const mask = Array.from({ length: w * h }, (_, i) => (i % w < 8 || Math.floor(i / w) >= h - 8 ? 1 : 0));
    const trig = Array.from({ length: 720 }, (_, i) => {
      const a = (i * 0.5 * Math.PI) / 180;
      return { c: Math.cos(a), s: Math.sin(a), cc: Math.cos(-a), ss: Math.sin(-a) };
    });
    const request = {
      w, h, mask, area: mask.filter((v) => v === 1).length, gapPx: 2, maxPairs: 36, maxPatterns: 12, resMm: 0.5,
      relAngles: [0, 90, 180], freeGrowth: true, growthWindowMm: 20, trig, debug: false,
    };
    const phases = [];
    let stopAngle = false;
    await host.event.listen('native-pattern-progress', ({ payload }) => {
      phases.push(payload);
      if (stopAngle && typeof payload.phase === 'string' && payload.phase.startsWith('ANGLE16')) {
        stopAngle = false;
        host.core.invoke('native_pattern_stop', {});
      }
    });
    await host.event.ready();
    const first = await settle(host.core.invoke('native_pattern_pipeline', { request }));
    const firstPhases = phases.splice(0);
    stopAngle = true;
    const stopped = await settle(host.core.invoke('native_pattern_pipeline', { request }));
    phases.splice(0);
    const again = await settle(host.core.invoke('native_pattern_pipeline', { request }));
    return { first, firstPhases, stopped, again, lastPhase: phases.at(-1) };
  });
  const first = outcome.first.value;
  assert.ok(first, outcome.first.error);
  assert.deepEqual(Object.keys(first), ['pairs', 'patterns', 'checks', 'latticeTests', 'rawPairs', 'growthFound',
    'gapRecovery', 'gapContinuation']);
  assert.ok(first.patterns.length > 0);
  const names = outcome.firstPhases.map((p) => p.phase);
  assert.ok(names.includes('PAIR SCAN'), names.join(' | '));
  assert.ok(names.some((n) => n.startsWith('ANGLE16 \u00b7 ')), names.join(' | '));
  assert.ok(names.some((n) => n.startsWith('FREE GROWTH \u00b7 ')), names.join(' | '));
  assert.deepEqual(outcome.firstPhases.at(-1), { type: 'progress', phase: 'LATTICE + FREE GROWTH', progress: 1 });
  assert.equal(outcome.stopped.error, 'Pattern stopped');
  assert.ok(outcome.again.value, outcome.again.error);
  assert.deepEqual(outcome.again.value.patterns, first.patterns);
  assert.deepEqual(outcome.lastPhase, { type: 'progress', phase: 'LATTICE + FREE GROWTH', progress: 1 });
});
