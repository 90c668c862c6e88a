import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { FRAME_SCRIPTS, loadPage } from './page_harness.mjs';

function change(page, id, value) {
  const element = page.document.getElementById(id);
  element.value = value;
  element.dispatchEvent(new page.window.Event('change', { bubbles: true }));
}

function switchLanguage(page, language) {
  change(page, 'uiLanguage', language);
  page.clock.tick(0);
}

const logLines = (page) => page.window.__bhDebugText().split('\n').map((line) => line.replace(/^\[[^\]]*\] /, ''));
const options = (page, id) => [...page.document.getElementById(id).options].map((o) => [o.value, o.text]);

describe('curve tolerance', () => {
  let page;
  afterEach(() => page?.close());

  test('ten choices, starting at the production default, captioned per language', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { document, window } = page;
    assert.deepEqual(options(page, 'tol'), [
      ['0.01', '0,01 мм'],
      ['0.05', '0,05 мм'],
      ['0.1', '0,10 мм'],
      ['0.2', '0,20 мм'],
      ['0.25', '0,25 мм'],
      ['0.5', '0,50 мм'],
      ['0.75', '0,75 мм'],
      ['1', '1,00 мм'],
      ['1.5', '1,50 мм'],
      ['2', '2,00 мм'],
    ]);
    assert.equal(document.getElementById('tol').value, '0.05');
    assert.deepEqual({ ...window.__brennholtCurveTolerance0322() }, { valueMm: 0.05, productionDefaultMm: 0.05 });

    document.getElementById('tol').value = '0.75';
    switchLanguage(page, 'en');
    assert.equal(document.getElementById('tol').value, '0.75', 'the choice stays');
    assert.deepEqual(options(page, 'tol')[6], ['0.75', '0.75 mm']);
    const disclosure = document.querySelector('[data-bh-curve-tolerance="1"]');
    assert.equal(disclosure.querySelector('summary').textContent, 'Advanced geometry');
    assert.equal(document.getElementById('tol').closest('label').firstChild.data, 'Curve tolerance, mm ');
    assert.equal(disclosure.parentElement.id, 'bh0325AdvancedGeometry', 'it lives in the Advanced section');
    switchLanguage(page, 'uk');
    assert.equal(disclosure.querySelector('summary').textContent, 'Розширені налаштування геометрії');
    assert.deepEqual(options(page, 'tol')[6], ['0.75', '0,75 мм']);
  });

  test('a change invalidates the prepared geometry, logs it and warns on the status line', async () => {
    const invalidated = [];
    page = await loadPage(FRAME_SCRIPTS, { before: (w) => (w.bhInvalidateNesting = () => invalidated.push(true)) });
    change(page, 'tol', '0.2');
    assert.deepEqual(invalidated, [true]);
    assert.equal(logLines(page).at(-1), 'GOOD  curve-tolerance=0.20 mm · nesting geometry invalidated');
    const status = page.document.getElementById('status');
    assert.equal(status.textContent, 'Точність кривих 0.20 mm · геометрію буде перебудовано при наступному RUN');
    assert.equal(status.className, 'warn');
    assert.deepEqual({ ...page.window.__brennholtCurveTolerance0322() }, { valueMm: 0.2, productionDefaultMm: 0.05 });

    switchLanguage(page, 'en');
    page.window.BrennholtUnits = { get: () => 'in', format: (mm, digits) => `${(mm / 25.4).toFixed(digits)} in` };
    change(page, 'tol', '1');
    assert.equal(status.textContent, 'Curve tolerance 0.03937 in · geometry will be rebuilt on next RUN');
  });
});

describe('settings panel', () => {
  let page;
  afterEach(() => page?.close());

  test('About, then Advanced with its four choices and the geometry host; history folded into About', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { document } = page;
    const sections = [...document.getElementById('helpBody').children].map((child) => child.id);
    assert.deepEqual(sections, ['helpAbout', 'bh0325AdvancedSettings']);
    assert.equal(document.getElementById('helpHistory'), null);
    assert.equal(document.querySelector('#helpAbout .bh-version-line').innerHTML, '<b>Brennholt 1.6.47</b>');
    assert.ok([...document.querySelectorAll('#helpBody details')].every((d) => !d.open));
    const advanced = document.getElementById('bh0325AdvancedSettings');
    assert.equal(advanced.querySelector('summary').textContent, 'Розширені налаштування');
    assert.deepEqual(
      ['bh0325NativeModeSelect', 'bh0326ResultPreviewSelect', 'bh0325EngineSelect', 'bh0325WorkersSelect'].map((id) => document.getElementById(id).value),
      ['live', 'brennholt', 'auto', '3'],
    );
    assert.deepEqual(options(page, 'bh0325EngineSelect'), [
      ['auto', 'AUTO · визначити CPU'],
      ['modern', 'MODERN-V3 · примусово'],
      ['legacy', 'LEGACY-PORTABLE · примусово'],
    ]);
    assert.equal(document.getElementById('bh0325AdvancedGeometry').querySelector('#tol') !== null, true);
    const gear = document.getElementById('helpBtn');
    assert.equal(gear.dataset.bhGearIcon, '1');
    assert.equal(gear.querySelector('svg.bh-header-icon') !== null, true);
    assert.equal(gear.getAttribute('aria-label'), 'Налаштування');

    switchLanguage(page, 'en');
    assert.equal(advanced.querySelector('summary').textContent, 'Advanced settings');
    assert.equal(document.getElementById('helpAboutSummary').textContent, 'About');
    assert.equal(document.getElementById('helpTitle').textContent, 'Brennholt · Settings');
    assert.equal(gear.title, 'Settings');
    assert.equal(gear.querySelector('svg') !== null, true, 'the core repaint leaves the icon');
    assert.deepEqual(options(page, 'bh0325WorkersSelect').map(([, text]) => text), ['1', '2', '3 · default', '4', '6', '8', '12', '16']);
    const captions = [...advanced.querySelectorAll('[data-bh-advanced-label]')].map((span) => span.textContent);
    assert.deepEqual(captions, ['Native Tivver preview', 'Result geometry preview', 'Native Tivver engine', 'Native Tivver workers']);
  });

  test('the engine, workers and live mode choices act on change', async () => {
    const modes = [];
    page = await loadPage(FRAME_SCRIPTS, {
      before: (w) => {
        w.setNativeMode = (live) => modes.push(live);
        w.document.getElementById('tivverWorkers').value = '12';
      },
    });
    const { document } = page;
    assert.equal(document.getElementById('bh0325WorkersSelect').value, '12', 'starts from the hidden field');
    assert.deepEqual(modes, [true], 'the live mode is switched on at start');
    change(page, 'bh0325NativeModeSelect', 'fast');
    change(page, 'bh0325NativeModeSelect', 'live');
    assert.deepEqual(modes, [true, false, true]);
    change(page, 'bh0325EngineSelect', 'legacy');
    change(page, 'bh0325WorkersSelect', '6');
    assert.equal(document.getElementById('tivverWorkers').value, '6');
    assert.deepEqual(logLines(page).slice(-2), ['NATIVE-CPU  NATIVE TIVVER ENGINE OVERRIDE · LEGACY', 'NATIVE-CPU  NATIVE TIVVER WORKERS · 6']);
  });

  test('workers outside the list start at 3; the output status line joins the result toolbar', async () => {
    page = await loadPage(FRAME_SCRIPTS, { before: (w) => (w.document.getElementById('tivverWorkers').value = '5') });
    const { document } = page;
    assert.equal(document.getElementById('bh0325WorkersSelect').value, '3');
    const line = document.getElementById('bh0325OutputStatus');
    assert.equal(line.parentElement.id, 'resultActionsToolbar');
    assert.equal(line.hidden, true);
  });

  test('the CorelDRAW add-in button stands before Advanced when the feature is available', async () => {
    page = await loadPage(FRAME_SCRIPTS, {
      before: (w) => (w.bhCorelToolbarEnabled = true),
      after: (w) => (w.bhOpenCorelToolbar = () => (w.opened = (w.opened ?? 0) + 1)),
    });
    const { document, window } = page;
    const button = document.getElementById('bhCorelToolbarSettings');
    assert.equal(button.textContent, 'Встановити плагін CorelDRAW', "the installer panel's title");
    assert.equal(button.nextElementSibling.id, 'helpAbout');
    assert.equal(document.getElementById('helpAbout').nextElementSibling.id, 'bh0325AdvancedSettings');
    window.__bhSyncSettingsUi();
    assert.equal(document.querySelectorAll('#bhCorelToolbarSettings').length, 1);
    button.click();
    assert.equal(window.opened, 1);
  });
});
