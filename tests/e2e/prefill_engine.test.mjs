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

// Builds, in the page, a lettering sheet at 0.5 mm per pixel: letters O and D with counters,
// dots and small L's, each part's grown and hole rasters from `native_part_masks`.
async function letteringSheet(hosts, smalls, fastMode) {
  return page.evaluate(
    async ({ hosts, smalls, fastMode }) => {
      const invoke = window.__BRENNHOLT__.core.invoke;
      const rowsOf = (w, h, inside) => {
        const rows = [];
        for (let y = 0; y < h; y += 1) {
          const row = [];
          let start = -1;
          for (let x = 0; x <= w; x += 1) {
            const on = x < w && inside(x + 0.5, y + 0.5);
            if (on && start < 0) start = x;
            if (!on && start >= 0) {
              row.push([start, x - 1]);
              start = -1;
            }
          }
          rows.push(row);
        }
        return rows;
      };
      const ring = (w, h, t) => rowsOf(w, h, (x, y) => {
        const dx = (x - w / 2) / (w / 2), dy = (y - h / 2) / (h / 2);
        const ix = (x - w / 2) / (w / 2 - t), iy = (y - h / 2) / (h / 2 - t);
        return dx * dx + dy * dy <= 1 && ix * ix + iy * iy > 1;
      });
      const dee = (w, h, t) => rowsOf(w, h, (x, y) => {
        if (x < t) return true;
        const dx = x / w, dy = (y - h / 2) / (h / 2);
        const ix = x / (w - t), iy = (y - h / 2) / (h / 2 - t);
        return dx * dx + dy * dy <= 1 && (ix * ix + iy * iy > 1 || x < t);
      });
      const disc = (d) => rowsOf(d, d, (x, y) => (x - d / 2) ** 2 + (y - d / 2) ** 2 <= (d / 2) ** 2);
      const ell = (w, h) => rowsOf(w, h, (x, y) => x < 3 || y > h - 3);
      const shapes = [];
      for (let i = 0; i < hosts; i += 1) shapes.push(i % 2 ? [dee(60, 80, 7), 60, 80] : [ring(64, 84, 7), 64, 84]);
      for (let i = 0; i < smalls; i += 1) {
        const d = 6 + (i % 5);
        shapes.push(i % 3 ? [disc(d), d, d] : [ell(9 + (i % 4), 12 + (i % 5)), 9 + (i % 4), 12 + (i % 5)]);
      }
      const parts = [];
      let x = 0;
      let y = 0;
      for (const [runs, w, h] of shapes) {
        const masks = await invoke('native_part_masks', { jobId: `e2e-masks-${parts.length}`, request: { w, h, radius: 2, source: runs } });
        const count = runs.flat().reduce((sum, [a, b]) => sum + b - a + 1, 0);
        parts.push({
          index: 100 + parts.length, rev: 0, x, y, w, h, area: count * 0.25, count, pad: 2,
          dw: masks.dw, dh: masks.dh, runs, dilatedRuns: masks.dilatedRuns, holeRuns: masks.holeRuns, holePixels: masks.holePixels,
        });
        x += w + 10;
        if (x > 800) {
          x = 0;
          y += 100;
        }
      }
      const angles = [[0, 1, 0], [90, 0, 1], [180, -1, 0], [270, 0, -1]].map(([angle, c, s]) => ({ angle, c, s }));
      return { parts, angles, resMm: 0.5, fastMode };
    },
    { hosts, smalls, fastMode },
  );
}

test('a PRE-FILL engine run fills the counters of a lettering sheet and reports its progress', async () => {
  const request = await letteringSheet(4, 40, true);
  const outcome = await page.evaluate(async (request) => {
    const host = window.__BRENNHOLT__;
    const progress = [];
    await host.event.listen('native-prefill-progress', ({ payload }) => {
      if (payload.jobId === 'e2e-prefill') progress.push(payload.progress);
    });
    await host.event.ready();
    const reply = await host.core.invoke('native_prefill_engine', { jobId: 'e2e-prefill', request });
    await new Promise((resolve) => setTimeout(resolve, 100));
    return { reply, progress };
  }, request);
  const { reply, progress } = outcome;
  assert.ok(reply.actions.length >= 10, `${reply.actions.length} placements`);
  assert.equal(reply.states.length, request.parts.length);
  const hostIndices = new Set(request.parts.slice(0, 4).map((p) => p.index));
  for (const action of reply.actions) {
    assert.ok(hostIndices.has(action.hostIndex) || request.parts.some((p) => p.index === action.hostIndex));
    assert.ok([0, 90, 180, 270].includes(action.angle));
  }
  const nested = reply.states.filter((s) => s.parent !== null).length;
  assert.equal(nested, reply.actions.length);
  assert.equal(reply.stats.searchMode, 'fast');
  assert.ok(progress.length >= 2, `${progress.length} progress events`);
  assert.equal(progress.at(-1).formed, reply.actions.length);
});

test('a second PRE-FILL run is stopped', async () => {
  const request = await letteringSheet(8, 200, false);
  const answer = await page.evaluate(async (request) => {
    const invoke = window.__BRENNHOLT__.core.invoke;
    const running = invoke('native_prefill_engine', { jobId: 'e2e-prefill-stop', request }).then(
      () => 'finished',
      (error) => String(error?.message ?? error),
    );
    await new Promise((resolve) => setTimeout(resolve, 150));
    await invoke('native_fullnest_stop', { jobId: 'e2e-prefill-stop' });
    return running;
  }, request);
  assert.equal(answer, 'RARO DODI stopped');
});
