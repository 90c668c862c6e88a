import assert from 'node:assert/strict';
import { afterEach, beforeEach, describe, test } from 'node:test';

import { FRAME_SCRIPTS, loadPage } from './page_harness.mjs';

describe('run time bar', () => {
  let page;
  let reports;

  beforeEach(async () => {
    reports = [];
    page = await loadPage(FRAME_SCRIPTS, {
      before: (window) => {
        window.__bhSetResultProgress = (value, label, indeterminate, owner) => reports.push({ value, label, indeterminate, owner });
      },
    });
  });
  afterEach(() => page.close());

  // The style normalises the width text, so compare the number.
  const bar = () => Number.parseFloat(page.document.getElementById('bar').style.width);
  const status = () => page.document.getElementById('status').textContent;
  const info = () => page.document.getElementById('resultInfo').textContent;

  test('a 30 s limit runs from 6 % through 50 % at 15 s to 94 %, then waits for the drawing', async () => {
    const { window, clock } = page;
    window.startNativeTimeProgress(30, 4, 3);
    assert.equal(bar(), 6);
    assert.deepEqual(reports.at(-1), { value: 6, label: 'орієнтовний час · 0.0 / 30 s', indeterminate: false, owner: 'tivver:sheets' });
    assert.match(status(), /^●·· NATIVE TIVVER ПРАЦЮЄ · 0\.0 \/ 30s · ще ~30\.0s · 4 run\(s\) × 3 workers$/);
    assert.equal(info(), 'RUNNING · 0% · 0.0/30s · 4×3');

    clock.tick(15_000);
    assert.equal(bar(), 50);
    assert.equal(reports.at(-1).value, 50);
    assert.equal(info(), 'RUNNING · 50% · 15.0/30s · 4×3');

    clock.tick(14_750);
    assert.equal(reports.at(-1).label, 'орієнтовний час · 29.8 / 30 s');

    clock.tick(250);
    assert.equal(bar(), 94);
    assert.deepEqual(reports.at(-1), { value: 94, label: 'завершення обчислення', indeterminate: true, owner: 'tivver:sheets' });
    assert.equal(info(), 'FINALIZING · 30.0s · waiting final SVG');

    clock.tick(500);
    assert.ok(status().endsWith('чекаю фінальний SVG'), status());
    clock.tick(500);
    assert.equal(bar(), 94);
    assert.ok(status().endsWith('основний час 30s завершився · чекаю фінальний SVG · +1.0s'), status());
  });

  test('the overrun suffix appears only past half a second', async () => {
    const { window, clock } = page;
    window.startNativeTimeProgress(30, 1, 1, -30_400);
    assert.ok(status().endsWith('чекаю фінальний SVG'), status());
    window.startNativeTimeProgress(30, 1, 1, -31_200);
    assert.ok(status().endsWith(' · +1.2s'), status());
    clock.tick(0);
  });

  test('a limit of 0 or less runs the bar over one second and names the limit it was given', async () => {
    const { window, clock } = page;
    for (const [limit, named] of [[0, '0'], [-5, '-5'], [Number.NaN, '1']]) {
      window.startNativeTimeProgress(limit, 1, 1);
      clock.tick(500);
      assert.equal(bar(), 50, `limit ${limit}`);
      assert.equal(reports.at(-1).label, `орієнтовний час · 0.5 / ${named} s`);
      assert.ok(status().includes(` · 0.5 / ${named}s · `), status());
      clock.tick(500);
      assert.equal(reports.at(-1).label, 'завершення обчислення', `limit ${limit}`);
    }
  });

  test('the pulse steps every half second', async () => {
    const { window, clock } = page;
    window.startNativeTimeProgress(30, 1, 1);
    const pulses = [];
    for (let i = 0; i < 4; i++) {
      pulses.push(status().slice(0, 3));
      clock.tick(500);
    }
    assert.deepEqual(pulses, ['●··', '·●·', '··●', '●··']);
  });

  test('a second bar replaces the first, stop keeps what was shown, the owner is taken at start', async () => {
    const { window, document, clock } = page;
    window.startNativeTimeProgress(30, 1, 1);
    document.getElementById('solverMode').value = 'rectangles';
    window.startNativeTimeProgress(10, 2, 2);
    const firstReport = reports.length;
    document.getElementById('solverMode').value = 'pattern';
    clock.tick(5_000);
    assert.deepEqual(new Set(reports.slice(firstReport).map((r) => r.owner)), new Set(['rectangles:sheets']));
    assert.equal(reports.length - firstReport, 5_000 / 250);
    assert.equal(bar(), 50);
    window.stopNativeTimeProgress();
    const stoppedAt = reports.length;
    clock.tick(5_000);
    assert.equal(reports.length, stoppedAt);
    assert.equal(bar(), 50);
    assert.equal(info(), 'RUNNING · 50% · 5.0/10s · 2×2');
  });

  test('the result header is laid out on one line once', async () => {
    const { window, document } = page;
    const row = document.getElementById('resultSectionHeader');
    window.stabilizeTivverHeaderLayout();
    assert.equal(row.dataset.brennholtStableHeader, '1');
    assert.equal(row.style.flexWrap, 'nowrap');
    assert.equal(row.firstElementChild.style.flex, '0 0 auto');
    assert.equal(document.getElementById('resultInfo').style.flexGrow, '1.15');
    assert.equal(document.getElementById('resultProgressLabel').style.textOverflow, 'ellipsis');
    row.style.flexWrap = 'wrap';
    window.stabilizeTivverHeaderLayout();
    assert.equal(row.style.flexWrap, 'wrap');
  });
});
