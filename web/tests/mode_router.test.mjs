import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { FRAME_SCRIPTS, loadPage } from './page_harness.mjs';

function change(element, value) {
  if (value !== undefined) element.value = value;
  element.dispatchEvent(new element.ownerDocument.defaultView.Event('change', { bubbles: true }));
}

// Records what the frame hands to the page functions that later scripts provide.
function recorders(window, calls) {
  window.__bhDebugLog = (kind, ...values) => calls.push(['log', kind, ...values]);
  window.__bhSetResultProgress = (...args) => calls.push(['progress', ...args]);
}

describe('mode router', () => {
  let page;
  afterEach(() => page?.close());

  test('routes each container and solver pair to one trigger', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const cases = [
      ['sheets', 'tivver', 'tivverRunBtn'],
      ['sheets', 'fullnest', 'fsRun'],
      ['sheets', 'rectangles', 'rectRun'],
      ['sheets', 'pattern', 'tcRun'],
      ['irregular', 'fullnest', 'irRun'],
      ['irregular', 'tivver', null],
      ['irregular', 'pattern', null],
      ['irregular', 'rectangles', null],
      ['', '', 'tivverRunBtn'],
      ['sheets', 'toString', null],
      ['strip', 'tivver', null],
    ];
    for (const [container, solver, trigger] of cases) {
      assert.equal(page.window.routeTarget(container, solver), trigger, `${container}/${solver}`);
    }
  });

  test('an irregular container enables and selects only the fast estimate', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { document } = page;
    const sheetMode = document.getElementById('sheetMode');
    const solver = document.getElementById('solverMode');
    const enabled = () => [...solver.options].filter((o) => !o.disabled).map((o) => o.value);

    change(sheetMode, 'irregular');
    assert.deepEqual(enabled(), ['fullnest']);
    assert.equal(solver.value, 'fullnest');
    assert.equal(document.getElementById('irContainerSlot').hidden, false);
    assert.equal(document.getElementById('containerAdvanced').hidden, false);
    assert.ok([...document.querySelectorAll('.fallback-stock')].every((l) => l.classList.contains('is-fallback')));
    assert.match(document.getElementById('irSourceContainerHint').textContent, /^Додайте SVG/);
    assert.ok(document.getElementById('solverSettingsFull').classList.contains('active'));

    change(sheetMode, 'sheets');
    assert.deepEqual(enabled(), ['tivver', 'fullnest', 'pattern', 'rectangles']);
    assert.equal(solver.value, 'fullnest');
    assert.equal(document.getElementById('irContainerSlot').hidden, true);
    assert.ok([...document.querySelectorAll('.fallback-stock')].every((l) => !l.classList.contains('is-fallback')));
  });

  test('the irregular controls move into the advanced settings and follow the global margin', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { document } = page;
    assert.equal(document.getElementById('irRes').closest('label').parentElement.id, 'containerAdvancedBody');
    assert.equal(document.getElementById('irEdgeMargin').closest('label').hidden, true);
    const edge = document.getElementById('irEdgeMargin');
    let edgeChanges = 0;
    edge.addEventListener('change', () => edgeChanges++);
    change(document.getElementById('margin'), '22.5');
    assert.equal(edge.value, '22.5');
    assert.equal(edgeChanges, 1);
  });

  test('the trigger is enabled only for a ready source; choosing a file makes it not ready', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { window, document } = page;
    const trigger = document.getElementById('runPrimarySolver');
    assert.equal(trigger.disabled, true);
    window.__brennholtSourceReady = true;
    window.dispatchEvent(new window.CustomEvent('brennholt:source-ready', { detail: { name: 'a', objects: 1 } }));
    assert.equal(trigger.disabled, false);
    change(document.getElementById('file'));
    assert.equal(window.__brennholtSourceReady, false);
    assert.equal(trigger.disabled, true);
  });

  test('a routed run logs its configuration and warns when the engine trigger is not ready', async () => {
    const calls = [];
    page = await loadPage(FRAME_SCRIPTS, { after: (w) => recorders(w, calls) });
    const { window, document } = page;
    window.runRouted();
    assert.deepEqual(calls, [
      ['log', 'run-config', 'container=sheets · solver=tivver · time=30s + PRE-FILL/prep overhead when holes exist'],
      ['progress', 0, 'Не запущено'],
    ]);
    assert.equal(document.getElementById('status').textContent, 'Primary solver is not ready yet for the current input.');
    assert.equal(document.getElementById('status').className, 'warn');

    calls.length = 0;
    change(document.getElementById('solverMode'), 'rectangles');
    document.getElementById('rectRun').remove();
    window.runRouted();
    assert.deepEqual(calls[0], ['log', 'run-config', 'container=sheets · solver=rectangles · time=5s']);
    assert.deepEqual(calls[1], ['progress', 0, 'Не запущено']);
  });

  test('a ready trigger is clicked 80 ms after the start shows', async () => {
    const calls = [];
    page = await loadPage(FRAME_SCRIPTS, { after: (w) => recorders(w, calls) });
    const { window, document, clock } = page;
    change(document.getElementById('solverMode'), 'fullnest');
    const fsRun = document.getElementById('fsRun');
    fsRun.disabled = false;
    let clicks = 0;
    fsRun.addEventListener('click', () => clicks++);
    window.runRouted();
    assert.deepEqual(calls, [
      ['log', 'run-config', 'container=sheets · solver=fullnest · time=completion-based · 6 fresh candidates · no PRE-FILL stage'],
      ['progress', 3, 'запуск…', true],
    ]);
    clock.tick(79);
    assert.equal(clicks, 0);
    clock.tick(1);
    assert.equal(clicks, 1);
  });

  test('an irregular run stops when the container check says no', async () => {
    const calls = [];
    page = await loadPage(FRAME_SCRIPTS, {
      before: (w) => (w.__irRequireContainerForRun = () => false),
      after: (w) => recorders(w, calls),
    });
    change(page.document.getElementById('sheetMode'), 'irregular');
    page.window.runRouted();
    assert.deepEqual(calls, []);
  });
});

describe('solver panes', () => {
  let page;
  afterEach(() => page?.close());

  test('only the chosen pane shows; the rectangles solver hides the PRE-FILL raster', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { document } = page;
    const active = () => [...document.querySelectorAll('.solver-pane.active')].map((p) => p.id);
    assert.deepEqual(active(), ['solverSettingsTivver']);
    change(document.getElementById('solverMode'), 'rectangles');
    assert.deepEqual(active(), ['solverSettingsRectangles']);
    assert.equal(document.getElementById('postRes').closest('label').hidden, true);
    change(document.getElementById('solverMode'), 'pattern');
    assert.deepEqual(active(), ['solverSettingsPattern']);
    assert.equal(document.getElementById('postRes').closest('label').hidden, false);
    const moved = [...document.getElementById('solverSettingsPattern').querySelectorAll('select, input')].map((c) => c.id);
    assert.deepEqual(moved, ['tcPatternCount', 'tcPhaseGrid', 'tcFreeGrowth', 'tcGrowthWindow', 'tcUseCache']);
    for (const id of ['fsRun', 'fsStop', 'tcRun', 'tcStop', 'irDisplayCard']) assert.equal(document.getElementById(id).hidden, true, id);
  });

  test('the maximum compression selects are bound both ways to the hidden engine fields', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { document } = page;
    const visible = document.getElementById('uiTivverTime');
    const hidden = document.getElementById('tivverTime');
    assert.equal(visible.value, '30');
    assert.equal(document.getElementById('uiTivverRuns').value, '4');
    assert.deepEqual([...visible.options].map((o) => o.text), ['15 с · швидко', '30 с · нормально', '60 с · якісніше', '120 с · глибоко']);
    let hiddenChanges = 0;
    hidden.addEventListener('change', () => hiddenChanges++);
    change(visible, '60');
    assert.equal(hidden.value, '60');
    assert.equal(hiddenChanges, 1);
    change(hidden, '15');
    assert.equal(visible.value, '15');
  });

  test('export is enabled only when the chosen solver has its drawing', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { window, document } = page;
    const exportButton = document.getElementById('export');
    const solver = document.getElementById('solverMode');
    assert.equal(exportButton.disabled, true);
    window.tivverSheets = [{ svg: '<svg/>' }];
    change(solver, 'tivver');
    assert.equal(exportButton.disabled, false);
    change(solver, 'fullnest');
    assert.equal(exportButton.disabled, true);
    window.__brennholtFullNestExportSvg = '<svg/>';
    change(solver, 'fullnest');
    assert.equal(exportButton.disabled, false);
    change(document.getElementById('sheetMode'), 'irregular');
    assert.equal(exportButton.disabled, true);
  });

  test('engine views mirror into the result view for their own pair, sheet headings excepted', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { window, document } = page;
    const settle = () => new Promise((resolve) => window.queueMicrotask(resolve));
    const result = document.getElementById('resultViewer');
    const fsViewer = document.getElementById('fsViewer');
    const tcViewer = document.getElementById('tcViewer');

    fsViewer.innerHTML = '<svg id="plan"><text data-bh-sheet-heading="1">Лист 1</text><rect/></svg>';
    await settle();
    assert.equal(result.innerHTML, '', 'maximum compression is not the fast estimate');

    change(document.getElementById('solverMode'), 'fullnest');
    fsViewer.querySelector('rect').setAttribute('width', '5');
    await settle();
    assert.equal(result.querySelector('rect').getAttribute('width'), '5');

    result.querySelector('svg').dataset.zoomed = '1';
    fsViewer.querySelector('[data-bh-sheet-heading]').textContent = 'Sheet 1';
    await settle();
    assert.equal(result.querySelector('svg').dataset.zoomed, '1', 'a relabelled heading keeps the view');

    tcViewer.innerHTML = '<svg id="pattern"/>';
    await settle();
    assert.equal(result.querySelector('svg').id, 'plan');
  });
});
