import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { FRAME_SCRIPTS, loadPage } from './page_harness.mjs';

// A page whose source is ready, with recorders for the engine runner's functions.
async function readyPage({ busy = false, sources = [], extra } = {}) {
  const calls = [];
  const page = await loadPage(FRAME_SCRIPTS, {
    after: (w) => (w.__bhDebugLog = (kind, ...values) => calls.push(['log', kind, ...values])),
    before: (w) => {
      w.__bhSetResultProgress = (...args) => calls.push(['progress', ...args]);
      w.bhAnySolverBusy = () => busy || w.bhPrimaryRunPending === true;
      for (const name of ['bhRequestStop', 'bhImmediateStopFastEstimate', 'bhResetStopFlagsForNewRun', 'bhSyncPrimaryRunButton']) {
        w[name] = () => calls.push([name]);
      }
      extra?.(w, calls);
    },
  });
  page.window.bhSourceState.sources = sources;
  page.window.__brennholtSourceReady = true;
  page.window.syncRouter();
  page.clock.tick(0); // the start's own next-turn steps (language repaint, run button resync)
  calls.length = 0;
  return { ...page, calls, trigger: page.document.getElementById('runPrimarySolver') };
}

const names = (calls) => calls.map((c) => c[0]);

describe('run gate', () => {
  let page;
  afterEach(() => page?.close());

  test('a click while an engine is busy requests a stop and starts nothing', async () => {
    for (const [solver, stop] of [
      ['tivver', 'bhRequestStop'],
      ['fullnest', 'bhImmediateStopFastEstimate'],
    ]) {
      page = await readyPage({ busy: true });
      page.document.getElementById('solverMode').value = solver;
      page.trigger.click();
      assert.deepEqual(names(page.calls), [stop], solver);
      page.close();
    }
    page = await readyPage();
    page.trigger.dataset.bhStopMode = '1';
    page.trigger.click();
    assert.deepEqual(names(page.calls), ['bhRequestStop']);
  });

  test('no enabled source: nothing starts and the button settles idle', async () => {
    page = await readyPage({ sources: [{ id: 'a', enabled: false }] });
    page.trigger.click();
    assert.deepEqual(names(page.calls), ['bhResetStopFlagsForNewRun', 'bhSyncPrimaryRunButton']);
    assert.equal(page.document.getElementById('status').textContent, 'Немає увімкнених джерел.');
    assert.equal(page.window.bhPrimaryRunPending, false);

    page.document.getElementById('uiLanguage').value = 'en';
    page.trigger.click();
    assert.equal(page.document.getElementById('status').textContent, 'No enabled sources.');
  });

  test('the source loader decides, also when it answers later', async () => {
    let answer;
    page = await readyPage({
      extra: (w, calls) => {
        w.bhEnsureAllForNesting = () => {
          calls.push(['bhEnsureAllForNesting']);
          return answer;
        };
      },
    });
    answer = false;
    page.trigger.click();
    assert.ok(!names(page.calls).includes('log'));

    page.calls.length = 0;
    answer = Promise.resolve(true);
    page.trigger.click();
    assert.deepEqual(names(page.calls), ['bhResetStopFlagsForNewRun', 'bhEnsureAllForNesting']);
    await answer;
    await new Promise((resolve) => page.window.queueMicrotask(resolve));
    assert.deepEqual(names(page.calls).slice(2), ['bhSyncPrimaryRunButton', 'log', 'progress']);
  });

  test('a gated start lets one click through to the router and stays pending for 260 ms', async () => {
    page = await readyPage({ sources: [{ id: 'a', enabled: true }] });
    const order = [];
    page.trigger.addEventListener('click', () => order.push('bubble handler'));
    page.trigger.click();
    assert.deepEqual(names(page.calls), ['bhResetStopFlagsForNewRun', 'bhSyncPrimaryRunButton', 'log', 'progress']);
    assert.deepEqual(order, ['bubble handler']);
    assert.equal(page.window.bhPrimaryRunPending, true);

    page.calls.length = 0;
    page.clock.tick(1);
    page.trigger.click();
    assert.deepEqual(names(page.calls), ['bhRequestStop'], 'pending counts as busy');

    page.clock.tick(258);
    assert.equal(page.window.bhPrimaryRunPending, true);
    page.clock.tick(1);
    assert.equal(page.window.bhPrimaryRunPending, false);
  });

  test('an irregular container without a usable container stops at the gate', async () => {
    page = await readyPage({
      sources: [{ id: 'a', enabled: true }],
      extra: (w, calls) => {
        w.__irRequireContainerForRun = () => {
          calls.push(['__irRequireContainerForRun']);
          return false;
        };
      },
    });
    page.document.getElementById('sheetMode').value = 'irregular';
    page.document.getElementById('sheetMode').dispatchEvent(new page.window.Event('change'));
    page.calls.length = 0;
    page.trigger.click();
    assert.deepEqual(names(page.calls), ['__irRequireContainerForRun', 'bhSyncPrimaryRunButton']);
  });
});

describe('bridge adapters', () => {
  let page;
  afterEach(() => page?.close());

  test('Ctrl+R and F5 reset the native side before the page reloads', async () => {
    const invoked = [];
    page = await loadPage(FRAME_SCRIPTS, {
      before: (w) => {
        w.__BRENNHOLT__ = { core: { invoke: async (name) => invoked.push(name) } };
      },
    });
    const { window, document } = page;
    let reloads = 0;
    window.bhHardReset = async () => {
      invoked.push('bhHardReset');
      reloads++;
    };
    for (const init of [{ key: 'F5' }, { key: 'r', ctrlKey: true }, { key: 'R', ctrlKey: true, shiftKey: true }, { key: 'r' }]) {
      const event = new window.KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true });
      document.body.dispatchEvent(event);
      assert.equal(event.defaultPrevented, init.ctrlKey === true || init.key === 'F5', JSON.stringify(init));
    }
    assert.equal(reloads, 3);
  });

  test('the heartbeat keeps export disabled while the geometry blocks production', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { window, document, clock } = page;
    const exportButton = document.getElementById('export');
    window.bhCurrentGeometryAudit = { blocking: true, blockedOpenContours: 1 };
    exportButton.disabled = false;
    clock.tick(120);
    assert.equal(exportButton.disabled, true);
    window.bhGeometryEstimateOverride = true;
    exportButton.disabled = false;
    clock.tick(240);
    assert.equal(exportButton.disabled, false);
  });

  test('the heartbeat schedules the nesting report of every new result by itself, once each', async () => {
    const scheduled = [];
    let resolved = null;
    page = await loadPage(FRAME_SCRIPTS, {
      before: (w) => {
        w.bhResolveProductionPreview = () => resolved;
        w.bhScheduleNestingReport = (record) => scheduled.push(record.preview.id);
      },
    });
    const { document, clock } = page;
    const result = (id) => ({ solver: 'fullnest', container: 'sheets', preview: Object.assign(document.createElement('svg'), { id }) });
    resolved = result('first');
    clock.tick(360);
    assert.deepEqual(scheduled, ['first']);
    resolved = result('second'); // a new result without a busy beat or an empty one between
    clock.tick(360);
    assert.deepEqual(scheduled, ['first', 'second']);
    resolved = null;
    clock.tick(120);
    resolved = result('third');
    clock.tick(240);
    assert.deepEqual(scheduled, ['first', 'second', 'third']);
  });

  test('a heartbeat step that throws does not stop the others', async () => {
    const beats = [];
    page = await loadPage(FRAME_SCRIPTS, {
      before: (w) => {
        w.bhSyncPrimaryRunButton = () => {
          throw new Error('broken');
        };
        w.bh059SyncUi = () => beats.push('finish');
      },
    });
    page.clock.tick(360);
    assert.equal(beats.length, 3);
  });

  test('CorelDRAW selections become sources, refused while maximum compression runs', async () => {
    const added = [];
    page = await loadPage(FRAME_SCRIPTS, { before: (w) => (w.bhAddCorelSource = (request) => added.push(request)) });
    const { window } = page;
    assert.equal(window.acceptCorelRequest({ session_id: 's1' }), true);
    window.tivverRunning = true;
    assert.equal(window.acceptCorelRequest({ session_id: 's2' }), false);
    window.tivverRunning = false;
    window.running = true;
    assert.equal(window.acceptCorelRequest({ session_id: 's3' }), false);
    assert.deepEqual(added, [{ session_id: 's1' }]);
  });
});
