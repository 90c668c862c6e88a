import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop, testEnginesBinary } from './desktop.mjs';

let desktop;
let browser;
let page;

before(async () => {
  desktop = await startDesktop({ binary: testEnginesBinary });
  browser = await launchBrowser();
  page = await openWorkbench(browser, desktop);
});
after(async () => {
  await browser?.close();
  await desktop?.stop();
});

test('a job sends its events to the page under its own id and stops on request', async () => {
  const outcome = await page.evaluate(async () => {
    const host = window.__BRENNHOLT__;
    const seen = { a: 0, b: 0, other: 0 };
    let stopSent = null;
    await host.event.listen('native-fullnest-partial', ({ payload }) => {
      if (payload.jobId === 'e2e-a') seen.a += 1;
      else if (payload.jobId === 'e2e-b') seen.b += 1;
      else seen.other += 1;
      if (payload.jobId === 'e2e-a' && seen.a === 3 && !stopSent) {
        stopSent = performance.now();
        host.core.invoke('native_fullnest_stop', { jobId: 'e2e-a' });
      }
    });
    await host.event.ready();
    const request = { runMs: 20000, periodMs: 30, placements: 5 };
    const a = host.core.invoke('native_fullnest_fresh', { jobId: 'e2e-a', request }).then(
      () => 'finished',
      (error) => error,
    );
    const b = host.core.invoke('native_fullnest_fresh', {
      jobId: 'e2e-b',
      request: { runMs: 600, periodMs: 50, placements: 1 },
    });
    const answerA = await a;
    const stoppedAfterMs = performance.now() - stopSent;
    const answerB = await b;
    const partialsB = seen.b;
    // The id of the stopped job is free again at once.
    const again = await host.core.invoke('native_fullnest_fresh', { jobId: 'e2e-a', request: { runMs: 10 } });
    return { answerA, stoppedAfterMs, answerB, partialsA: seen.a, partialsB, other: seen.other, again };
  });
  assert.equal(outcome.answerA, 'RARO DODI stopped');
  assert.ok(outcome.partialsA >= 3, `partials of a: ${outcome.partialsA}`);
  assert.ok(outcome.partialsB >= 5, `partials of b: ${outcome.partialsB}`);
  assert.equal(outcome.other, 0);
  assert.equal(outcome.answerB.complete, true);
  assert.equal(outcome.again.complete, true);
});

test('job ids are checked before anything runs', async () => {
  const answers = await page.evaluate(async () => {
    const invoke = window.__BRENNHOLT__.core.invoke;
    const settle = (p) => p.then((v) => v, (e) => e);
    return Promise.all([
      settle(invoke('native_fullnest_fresh', { jobId: 'a_b', request: {} })),
      settle(invoke('native_fullnest_fresh', { jobId: 'ok', request: [] })),
      settle(invoke('native_fullnest_stop', { jobId: 'never-started' })),
    ]);
  });
  assert.deepEqual(answers, [
    'Invalid RARO DODI job id',
    'invalid args `request` for command `native_fullnest_fresh`: expected an object',
    null,
  ]);
});
