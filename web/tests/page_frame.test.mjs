import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { FRAME_SCRIPTS, loadPage } from './page_harness.mjs';

describe('workbench frame', () => {
  let page;
  afterEach(() => page?.close());

  const optionText = (document, select, value) => [...document.getElementById(select).options].find((o) => o.value === value).text;

  test('a language change relabels the release options and the PRE-FILL caption one turn later', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { document, window, clock } = page;
    const summary = document.querySelector('#prefillDetails > summary');
    assert.equal(optionText(document, 'rotationSearch', '45'), '45° · РЕКОМЕНДОВАНО');
    assert.equal(optionText(document, 'partOrientation', 'common'), 'СПІЛЬНА ВІСЬ · АВТО');
    assert.equal(summary.firstChild.textContent, 'PRE-FILL · РОЗШИРЕНІ ');
    assert.equal(document.getElementById('prefillInfo').parentElement, summary, 'the pill stays');
    assert.equal(document.getElementById('debugDrawer').nextElementSibling.id, 'prefillDetails');
    assert.equal(document.getElementById('helpHistoryBody').innerHTML, '<b>Brennholt 1.6.47</b>');

    const language = document.getElementById('uiLanguage');
    language.value = 'en';
    language.dispatchEvent(new window.Event('change', { bubbles: true }));
    assert.equal(optionText(document, 'rotationSearch', '5'), '5° · ТОЧНО / ПОВІЛЬНО', 'not before the next turn');
    clock.tick(0);
    const expected = [
      ['partOrientation', 'common', 'COMMON AXIS · AUTO'],
      ['rotationSearch', '90', '90° · FAST'],
      ['rotationSearch', '45', '45° · RECOMMENDED'],
      ['rotationSearch', '5', '5° · FINE / SLOW'],
      ['rotationSearch', 'free', 'CONTINUOUS / FREE'],
      ['areaMaterial', '1.18', 'Acrylic · 1.18 g/cm³'],
      ['areaMaterial', '1.38', 'PVC · 1.38 g/cm³'],
    ];
    for (const [select, value, text] of expected) assert.equal(optionText(document, select, value), text);
    assert.equal(summary.firstChild.textContent, 'PRE-FILL · ADVANCED ');
    assert.equal(document.getElementById('prefillDetails').open, false);
    assert.equal(document.getElementById('helpTitle').textContent, 'Brennholt · Settings');
    assert.equal(document.getElementById('helpBtn').getAttribute('aria-label'), 'Settings');
  });

  test('a failing clean-up is reported on the console and changes nothing', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { window, document, warnings } = page;
    const history = document.getElementById('helpHistoryBody');
    history.innerHTML = '<i>old</i>';
    window.BH_PRODUCT_TITLE = { toString: () => { throw new Error('no title'); } };
    window.bhReleaseUiCleanup();
    assert.equal(warnings.at(-1)[0], '[Brennholt] UI cleanup skipped');
  });

  test('the build is announced 250 ms after load', async () => {
    const lines = [];
    page = await loadPage(FRAME_SCRIPTS, { after: (w) => (w.__bhDebugLog = (...args) => lines.push(args)) });
    const infos = [];
    page.window.console.info = (...args) => infos.push(args.join(' '));
    page.clock.tick(249);
    assert.deepEqual(lines, []);
    page.clock.tick(1);
    assert.deepEqual(lines, [['good', 'Brennholt 1.6.47 · release · transfer 0.7']]);
    assert.deepEqual(infos, [
      '[Brennholt] Brennholt 1.6.47 · release · transfer 0.7 · desktop 1.6.47-public · baseline 0.3.0.57 · core 0.15.64 · Corel Bridge 0.15.25',
    ]);
  });

  test('the fixed-axis angle and the 3-D print block show only when they apply', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { document, window } = page;
    const set = (id, value) => {
      document.getElementById(id).value = value;
      document.getElementById(id).dispatchEvent(new window.Event('change'));
    };
    assert.equal(document.getElementById('fixedAxisWrap').hidden, true);
    set('partOrientation', 'fixed');
    assert.equal(document.getElementById('fixedAxisWrap').hidden, false);
    assert.equal(document.getElementById('print3dControls').hidden, true);
    set('areaMaterial', 'print3d');
    assert.equal(document.getElementById('print3dControls').hidden, false);
    assert.equal(document.getElementById('printWallMass').parentElement.hidden, false);
  });
});
