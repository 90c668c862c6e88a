import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';

describe('page transport', () => {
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
    const ended = await desktop?.stop();
    assert.equal(ended?.code, 0, desktop?.stderr());
  });

  test('a page calls commands and hears events', async () => {
    const result = await page.evaluate(async () => {
      const host = window.__BRENNHOLT__;
      const heard = new Promise((resolve) => host.event.listen('native-host-connected', (e) => resolve(e)));
      const language = await host.core.invoke('ui_language_get');
      const event = await heard;
      return { language, event };
    });
    assert.equal(result.language, 'uk');
    assert.deepEqual(result.event, { event: 'native-host-connected', payload: {} });
  });

  test('errors reject the call with their text', async () => {
    const errors = await page.evaluate(async () => {
      const invoke = window.__BRENNHOLT__.core.invoke;
      const texts = [];
      for (const [name, args] of [
        ['ui_language_get ', {}],
        ['native_part_masks', {}],
        ['open_brennholt_url', { url: 'https://example.com' }],
      ]) {
        texts.push(await invoke(name, args).then(() => 'resolved', (error) => error));
      }
      return texts;
    });
    assert.deepEqual(errors, [
      'Command ui_language_get  not found',
      'invalid args `jobId` for command `native_part_masks`: command native_part_masks missing required key jobId',
      'Blocked external URL',
    ]);
  });

  test('calls made together share one request and keep their own answers and errors', async () => {
    // Only the calls below count: the page's own timers may save its session meanwhile.
    const called = new Set(['/invoke', '/invoke/ui_language_get', '/invoke/open_brennholt_url', '/invoke/native_polygon_preflight']);
    const requests = [];
    const record = (request) => {
      const { pathname } = new URL(request.url());
      if (request.method() === 'POST' && called.has(pathname)) requests.push(pathname);
    };
    page.on('request', record);
    try {
      const answers = await page.evaluate(async () => {
        const invoke = window.__BRENNHOLT__.core.invoke;
        const calls = [
          ['ui_language_get', {}],
          ['ui_language_get ', {}],
          ['open_brennholt_url', { url: 'https://example.com' }],
          ['native_polygon_preflight', { jobId: 'together-1', request: { points: [[0, 0], [10, 0], [10, 10], [0, 10]] } }],
          ['native_polygon_preflight', { jobId: 'together-2', request: { points: [[0, 0], [10, 10], [10, 0], [0, 10]] } }],
        ];
        return Promise.all(calls.map(([name, args]) => invoke(name, args, { together: true }).then((value) => ({ value }), (error) => ({ error }))));
      });
      assert.deepEqual(answers, [
        { value: 'uk' },
        { error: 'Command ui_language_get  not found' },
        { error: 'Blocked external URL' },
        { value: null },
        { value: { edgeA: 0, edgeB: 2, degenerate: false } },
      ]);
      assert.deepEqual(requests, ['/invoke']);
    } finally {
      page.off('request', record);
    }
  });

  test('settings survive a round trip through the page', async () => {
    const loaded = await page.evaluate(async () => {
      const invoke = window.__BRENNHOLT__.core.invoke;
      await invoke('ui_settings_save', { state: { version: 1, values: { gap: '2' }, advancedOpen: true } });
      return invoke('ui_settings_load');
    });
    assert.deepEqual(loaded, { advancedOpen: true, values: { gap: '2' }, version: 1 });
    assert.equal(await page.evaluate(() => window.__BRENNHOLT__.core.invoke('corel_toolbar_available')), true);
  });

  test('a page of another site cannot call commands', async () => {
    // A foreign site on another loopback port tries a plain form-like POST and a fetch
    // with the call header; neither may change the stored language.
    const foreign = createServer((request, response) => {
      response.setHeader('Content-Type', 'text/html');
      response.end('<!doctype html><p>foreign</p>');
    });
    await new Promise((resolve) => foreign.listen(0, '127.0.0.1', resolve));
    const foreignPage = await browser.newPage();
    try {
      await foreignPage.goto(`http://localhost:${foreign.address().port}/`);
      const outcome = await foreignPage.evaluate(async (origin) => {
        const body = JSON.stringify({ language: 'en' });
        const simple = await fetch(`${origin}/invoke/ui_language_set`, { method: 'POST', mode: 'no-cors', body })
          .then(() => 'sent', () => 'failed');
        const withHeader = await fetch(`${origin}/invoke/ui_language_set`, {
          method: 'POST',
          headers: { 'X-Brennholt-Call': '1' },
          credentials: 'include',
          body,
        }).then((r) => `status ${r.status}`, () => 'blocked');
        return { simple, withHeader };
      }, desktop.origin);
      assert.equal(outcome.withHeader, 'blocked');
      assert.equal(await page.evaluate(() => window.__BRENNHOLT__.core.invoke('ui_language_get')), 'uk');
    } finally {
      await foreignPage.close();
      foreign.close();
    }
  });

  test('the launch link works once', async () => {
    const other = await browser.newContext();
    const stranger = await other.newPage();
    const response = await stranger.goto(desktop.launchUrl);
    assert.equal(response.status(), 403);
    await other.close();
  });
});
