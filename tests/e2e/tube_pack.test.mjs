// Tube cutting through the running program: 1,000 random requests whose plans a Python checker
// validates, the refusals, and one run at a time.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// A small deterministic generator, so that a failing case can be found again.
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

function randomRequest(random) {
  const stock = [1000, 3000, 6000, 6500][Math.floor(random() * 4)];
  const count = Math.floor(random() * 80);
  const lengths = Array.from({ length: count }, () => Math.round((1 + random() * stock * (random() < 0.1 ? 1.2 : 0.6)) * 10) / 10);
  const remnants = Array.from({ length: Math.floor(random() * 6) }, () => Math.round(100 + random() * stock));
  if (remnants.length > 1 && random() < 0.5) remnants.push(remnants[0]);
  return { lengths, stock, kerf: Math.round(random() * 50) / 10, trim: Math.round(random() * 200) / 10, remnants, minRemnant: Math.round(random() * 500) };
}

describe('tube cutting in the program', { timeout: 600000 }, () => {
  let desktop;
  let browser;
  let page;
  const invoke = (request) =>
    page.evaluate(async (r) => {
      try {
        return await window.__BRENNHOLT__.core.invoke('native_tube_pack', { request: r });
      } catch (error) {
        return String(error?.message ?? error);
      }
    }, request);

  before(async () => {
    desktop = await startDesktop();
    browser = await launchBrowser();
    page = await openWorkbench(browser, desktop);
  });

  after(async () => {
    await browser?.close();
    await desktop?.stop();
  });

  test('the plans of 1,000 random requests pass the checker', async () => {
    const random = generator(20261217);
    const requests = Array.from({ length: 1000 }, () => randomRequest(random));
    const answers = await page.evaluate(async (list) => {
      const out = [];
      for (const r of list) {
        try {
          out.push(await window.__BRENNHOLT__.core.invoke('native_tube_pack', { request: r }));
        } catch (error) {
          out.push(String(error?.message ?? error));
        }
      }
      return out;
    }, requests);
    const folder = mkdtempSync(path.join(tmpdir(), 'tubes-'));
    try {
      const file = path.join(folder, 'plans.json');
      writeFileSync(file, JSON.stringify(requests.map((r, i) => [r, answers[i]])));
      const out = execFileSync('/usr/bin/python3', [path.join(here, 'tube_plan_check.py'), file], { encoding: 'utf8' });
      assert.equal(out, '');
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
    assert.ok(answers.some((a) => a.unplaced?.length), 'some requests hold pieces too long for any bar');
  });

  test('refusals: bad dimensions, unknown keys, a second run while one runs', async () => {
    const base = { lengths: [100], stock: 6000, kerf: 3, trim: 10, remnants: [], minRemnant: 0 };
    assert.equal(await invoke({ ...base, lengths: Array(5001).fill(10) }), 'Invalid tube packing dimensions or item count');
    assert.equal(await invoke({ ...base, lengths: [0] }), 'Invalid tube packing dimensions or item count');
    assert.match(await invoke({ ...base, colour: 'red' }), /^invalid args `request` for command `native_tube_pack`: .*colour/);
    const big = { ...base, lengths: Array.from({ length: 5000 }, (_, i) => 100 + ((i * 7919) % 2900) + (i % 10) / 10), remnants: Array.from({ length: 1000 }, (_, i) => 500 + i) };
    const both = await page.evaluate(async (r) => {
      const call = () => window.__BRENNHOLT__.core.invoke('native_tube_pack', { request: r }).then((a) => (a.bars ? 'plan' : 'other'), (e) => String(e?.message ?? e));
      return Promise.all([call(), call()]);
    }, big);
    assert.deepEqual(both.sort(), ['Tube packing is already running', 'plan']);
  });

  test('the pages\' adapter: identical concurrent calls share one native call, a frame uses the window\'s adapter, bad answers are refused', async () => {
    const outcome = await page.evaluate(async () => {
      const real = window.__BRENNHOLT__;
      let calls = 0;
      let answer = null;
      // Only the tube commands are counted and answered here: the workbench's own polling
      // goes on meanwhile and reaches the program as usual.
      const invoke = (command, args) => {
        if (command !== 'native_tube_pack') return real.core.invoke(command, args);
        calls++;
        return answer ? Promise.resolve(answer) : real.core.invoke(command, args);
      };
      window.__BRENNHOLT__ = { ...real, core: { ...real.core, invoke } };
      try {
        const frame = document.createElement('iframe');
        document.body.append(frame);
        const script = frame.contentDocument.createElement('script');
        script.src = new URL('./engines/tube_packing.js', location.href).href;
        const loaded = new Promise((resolve) => script.addEventListener('load', resolve, { once: true }));
        frame.contentDocument.head.append(script);
        await loaded;
        const shared = frame.contentWindow.BrennholtNativePacking === window.BrennholtNativePacking;
        const P = window.BrennholtNativePacking;
        const [a, b] = await Promise.all([P.optimize([1000, 2000, 2500], 6000, 3, 10, [], 0), frame.contentWindow.BrennholtNativePacking.optimize([1000, 2000, 2500], 6000, 3, 10, [], 0)]);
        a.bars[0].indices.push(99);
        const oneCall = calls;
        const again = await P.optimize([1000, 2000, 2500], 6000, 3, 10, [], 0);
        answer = { bars: [{ stockLength: 6000, isRemnant: false, indices: [0, 1.5] }], unplaced: [] };
        const refused = await P.optimize([5, 6], 6000, 3, 10, [], 0).then(() => 'answered', (e) => e.message);
        answer = { bars: [] };
        const malformed = await P.optimize([5, 7], 6000, 3, 10, [], 0).then(() => 'answered', (e) => e.message);
        frame.remove();
        return { shared, oneCall, copies: JSON.stringify(b) === JSON.stringify(again) && b.bars[0].indices.length === again.bars[0].indices.length, calls, refused, malformed };
      } finally {
        window.__BRENNHOLT__ = real;
      }
    });
    assert.deepEqual(outcome, { shared: true, oneCall: 1, copies: true, calls: 3, refused: 'Неповна карта порізки.', malformed: 'Некоректна відповідь модуля порізки.' });
  });
});
