import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { FRAME_SCRIPTS, loadPage } from './page_harness.mjs';

// Stand-ins for the engine runner's render functions: each records its call and answers a value.
function renderers(calls) {
  return (w) => {
    const record = (name) =>
      function (...args) {
        calls.push([name, this, ...args]);
        return `${name} result`;
      };
    for (const name of ['__tivverShowOriginal', '__tivverUpdatePreview', '__fsShowPlan', '__velmoraShowMultiSheetSvgs', '__irRenderPlan', '__hyBuildResultSvg', '__tivverShowRaw', '__tivverBuildTabs']) {
      w[name] = record(name);
    }
    w.__fsPlanStats = (plan, resMm) => ({ usedW: Math.max(...plan.placed.map((p) => (p.x + p.w) * resMm)) });
    w.__irPlanBoundsMm = (plan) => (plan.placed.length ? { usedW: 321.5 } : null);
  };
}

const viewer = (page) => page.document.getElementById('resultViewer');
const labels = (page) => [viewer(page).getAttribute('data-bh055-top'), viewer(page).getAttribute('data-bh055-left')];

describe('result preview metrics', () => {
  let page;
  afterEach(() => page?.close());

  test('a fast-estimate plan labels its used width and the sheet height, in the page language', async () => {
    const calls = [];
    page = await loadPage(FRAME_SCRIPTS, { before: renderers(calls) });
    const { window, document, clock } = page;
    const plan = { placed: [{ x: 10, w: 90 }, { x: 400, w: 117 }] };
    const self = { marker: true };
    assert.equal(window.__fsShowPlan.call(self, plan, 2), '__fsShowPlan result');
    assert.deepEqual(calls.at(-1), ['__fsShowPlan', self, plan, 2], 'the wrapped function gets the same this and arguments');
    assert.ok(viewer(page).classList.contains('bh055-result-metrics'));
    assert.deepEqual(labels(page), ['ЗАЙНЯТА ШИРИНА · 1034.0 mm', 'ВИСОТА ЛИСТА · 1525.0 mm']);

    document.getElementById('uiLanguage').value = 'en';
    document.getElementById('uiLanguage').dispatchEvent(new window.Event('change', { bubbles: true }));
    clock.tick(0);
    assert.deepEqual(labels(page), ['USED WIDTH · 1034.0 mm', 'SHEET HEIGHT · 1525.0 mm']);

    window.BrennholtUnits = { format: (mm) => `${(mm / 25.4).toFixed(3)} in` };
    window.bh055RefreshMetricText();
    assert.deepEqual(labels(page), ['USED WIDTH · 40.709 in', 'SHEET HEIGHT · 60.039 in']);
  });

  test('each hooked render function publishes its own metrics', async () => {
    const calls = [];
    page = await loadPage(FRAME_SCRIPTS, { before: renderers(calls) });
    const { window, document } = page;
    const used = () => [viewer(page).getAttribute('data-bh055-used-w'), viewer(page).getAttribute('data-bh055-height')];
    const drawing = '<svg><text>w: 1834.25 h: 1525 d: 81.2%</text></svg>';
    const cases = [
      ['sheet field empty: 1525 mm', () => ((document.getElementById('sheetH').value = ''), window.__tivverUpdatePreview(drawing)), ['1834.25', '1525']],
      ['sheet field zero', () => ((document.getElementById('sheetH').value = '0'), window.__tivverUpdatePreview(drawing)), ['1834.25', '1525']],
      ['engine result shown', () => ((document.getElementById('sheetH').value = '1220'), (window.tivverRawSvg = '<svg><text>W: 999</text></svg>'), window.__tivverShowOriginal()), ['999', '1220']],
      ['pattern sheets', () => window.__velmoraShowMultiSheetSvgs(document.getElementById('tcViewer'), [{ usedW: 500 }, { usedW: Number.NaN }, { usedW: 812 }], 'pattern'), ['812', '1220']],
      ['irregular plan', () => window.__irRenderPlan({ placed: [{}] }, { heightMm: 640 }), ['321.5', '640']],
      ['hybrid drawing', () => window.__hyBuildResultSvg({}, { heightMm: 700 }, null, null, 455.5), ['455.5', '700']],
    ];
    for (const [name, draw, expected] of cases) {
      draw();
      assert.deepEqual(used(), expected, name);
    }
  });

  test('metrics that cannot be computed leave the labels as they were', async () => {
    const calls = [];
    page = await loadPage(FRAME_SCRIPTS, { before: renderers(calls) });
    const { window, document } = page;
    window.bh055SetResultMetrics(900, 1525);
    const before = labels(page);
    window.__velmoraShowMultiSheetSvgs(document.getElementById('runGrid'), [{ usedW: 3 }], 'other');
    window.__velmoraShowMultiSheetSvgs(document.getElementById('fsViewer'), [{ usedW: 'wide' }], 'sheet');
    window.__irRenderPlan({ placed: [] }, { heightMm: 600 });
    window.__tivverUpdatePreview('<svg><text>no width here</text></svg>');
    window.__fsPlanStats = () => {
      throw new Error('bad plan');
    };
    assert.equal(window.__fsShowPlan({}, 1), '__fsShowPlan result', 'the drawing is never affected');
    window.bh055SetResultMetrics(Number.POSITIVE_INFINITY, 10);
    assert.deepEqual(labels(page), before);
  });

  test('clearing removes the labels and the nesting report', async () => {
    const cleared = [];
    page = await loadPage(FRAME_SCRIPTS, { before: (w) => (w.bhClearNestingReport = () => cleared.push(true)) });
    const { window } = page;
    window.bh055SetResultMetrics(1200, 1525);
    window.bh055ClearResultMetrics();
    assert.deepEqual(cleared, [true]);
    assert.equal(viewer(page).classList.contains('bh055-result-metrics'), false);
    assert.deepEqual(labels(page), [null, null]);
    assert.equal(viewer(page).getAttribute('data-bh055-used-w'), null);
  });

  test('hooks install once; a missing function is skipped', async () => {
    const calls = [];
    page = await loadPage(FRAME_SCRIPTS, {
      before: (w) => {
        renderers(calls)(w);
        delete w.__hyBuildResultSvg;
      },
    });
    const { window, document } = page;
    const wrapped = window.__fsShowPlan;
    assert.equal(typeof wrapped.__bh055Original, 'function');
    window.__bh055SafePreviewInstalled = false;
    window.bh055InstallSafePreviewHooks();
    assert.equal(window.__fsShowPlan, wrapped, 'not wrapped twice');
    assert.equal(window.__hyBuildResultSvg, undefined);
    assert.equal(document.querySelectorAll('#bh055SafePreviewStyle').length, 1);
    const line = window.__bhDebugText().split('\n').find((l) => l.includes('SAFE PREVIEW'));
    assert.match(line, /UI {2}SAFE PREVIEW · .* · 5 render hook\(s\)$/);
  });
});

describe('result preview policy', () => {
  let page;
  afterEach(() => page?.close());

  test('the source geometry by default, the proxy drawing on choice; the core tabs never show', async () => {
    const calls = [];
    page = await loadPage(FRAME_SCRIPTS, { before: renderers(calls) });
    const { window, document } = page;
    const shown = () => calls.filter(([name]) => name === '__tivverShowOriginal' || name === '__tivverShowRaw').map(([name]) => name);
    assert.deepEqual(shown(), ['__tivverShowOriginal'], 'the policy runs once at start');
    const tabs = document.getElementById('tabs');
    assert.equal(tabs.hidden, true);

    tabs.innerHTML = '<button>Original</button><button>Proxy</button>';
    tabs.hidden = false;
    window.__tivverBuildTabs();
    assert.equal(tabs.children.length, 0);
    assert.equal(tabs.hidden, true);
    assert.deepEqual(shown(), ['__tivverShowOriginal', '__tivverShowOriginal']);

    const select = document.getElementById('bh0326ResultPreviewSelect');
    select.value = 'proxy';
    select.dispatchEvent(new window.Event('change', { bubbles: true }));
    window.__tivverBuildTabs();
    assert.deepEqual(shown().slice(2), ['__tivverShowRaw', '__tivverShowRaw']);
  });

  test('a failing show function changes nothing else', async () => {
    page = await loadPage(FRAME_SCRIPTS, {
      before: (w) => {
        w.__tivverShowOriginal = () => {
          throw new Error('no result');
        };
      },
    });
    assert.equal(page.document.getElementById('tabs').hidden, true);
  });
});
