// The irregular container mode's page side without the program: native preparations queue one
// behind another whatever their outcome, and a run without a usable container shows the notice.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { scriptWindow } from './page_harness.mjs';

describe('irregular container', () => {
  test('native preparations start one after another, also after a failure', async () => {
    const window = scriptWindow(['engines/irregular_containers.js']);
    const events = [];
    const pending = [];
    const invoke = (name, { request }) =>
      new Promise((resolve, reject) => {
        events.push(`start ${request.id}`);
        pending.push({ id: request.id, resolve, reject });
      });
    const calls = [1, 2, 3].map((id) =>
      window.__irNativeContainerPrepare(invoke, { id }).then(
        () => events.push(`done ${id}`),
        (error) => events.push(`failed ${id}: ${error.message}`),
      ),
    );
    const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
    await flush();
    assert.deepEqual(events, ['start 1']);
    pending.shift().reject(new Error('Container preparation is already running'));
    await flush();
    pending.shift().resolve({});
    await flush();
    pending.shift().resolve({});
    await Promise.all(calls);
    assert.deepEqual(events, ['start 1', 'failed 1: Container preparation is already running', 'start 2', 'done 2', 'start 3', 'done 3']);
  });

  test('without a prepared container the notice asks for one, or to wait while one loads', () => {
    const statuses = [];
    const progress = [];
    const window = scriptWindow(['engines/irregular_containers.js'], {
      before(w) {
        w.safeStatus = (texts, kind) => statuses.push([texts.en, kind]);
        w.__bhSetResultProgress = (value, label) => progress.push([value, label]);
        w.document.body.innerHTML = '<select id="uiLanguage"><option value="uk">uk</option><option value="en">en</option></select><div id="irContainerSlot"></div>';
      },
    });
    const notice = () => window.document.querySelector('#irContainerSlot > #bhContainerNotice');
    assert.equal(window.__irRequireContainerForRun(), false);
    assert.deepEqual([notice().textContent, notice().className, notice().getAttribute('role')], ['Оберіть контейнер у списку джерел нижньою галочкою.', 'note warn', 'status']);
    window.document.getElementById('uiLanguage').value = 'en';
    window.eval('irContainerLoading = true');
    assert.equal(window.__irRequireContainerForRun(), false);
    assert.equal(notice().textContent, 'Wait until the container finishes loading.');
    assert.deepEqual(statuses, [['Choose a container in Sources using the lower checkbox.', 'warn'], ['Wait until the container finishes loading.', 'warn']]);
    assert.deepEqual(progress, [[0, 'Не запущено'], [0, 'Not started']]);
    window.eval("irContainerLoading = false; irContainerText = '<svg/>'; irContainerPrepared = {}");
    assert.equal(window.__irRequireContainerForRun(), true);
  });
});

describe("an offcut's plan in the real outlines", () => {
  const SCRIPTS = [
    'exchange/safe_svg.js',
    'svg_nesting/matrix.js',
    'svg_nesting/geometry_util.js',
    'svg_nesting/path_data.js',
    'exchange/placement_geometry.js',
    'nesting/open_curves.js',
    'nesting/part_rasters.js',
    'nesting/raster_jobs.js',
    'engines/sheet_views.js',
    'nesting/real_gap.js',
    'engines/fast_estimate_gap.js',
    'engines/irregular_containers.js',
    'engines/irregular_gap.js',
    'engines/irregular_runs.js',
  ];
  const NS = 'http://www.w3.org/2000/svg';

  test('a part the raster left too near the edge or a neighbour moves in; one with no room is left out', () => {
    const window = scriptWindow(SCRIPTS, {
      before(w) {
        w.BH_SVG_NS = NS;
        w.meta = { upm: 1 };
        w.document.body.innerHTML = '<input id="gap" value="2">';
      },
    });
    // A triangular offcut of 100 mm legs, its long edge the diagonal x + y = 100; margin 5 mm,
    // gap 2 mm, 1 px a millimetre; squares of 10 mm placed at whole pixels.
    const container = {
      name: 'triangle.svg',
      text: `<svg xmlns="${NS}" width="100mm" height="100mm" viewBox="0 0 100 100"><path d="M0 0 H100 L0 100 Z"/></svg>`,
      vb: [0, 0, 100, 100],
      widthMm: 100,
      heightMm: 100,
      resMm: 1,
      edgeMarginMm: 5,
      GW: 100,
      GH: 100,
    };
    const square = (index, x, y) => {
      const group = window.document.createElementNS(NS, 'g');
      const path = window.document.createElementNS(NS, 'path');
      path.setAttribute('d', 'M0 0 H10 V10 H0 Z');
      group.append(path);
      return { x, y, w: 10, h: 10, angle: 0, item: { part: { index, x: 0, y: 0, w: 10, h: 10, group } } };
    };
    const placed = [
      square(0, 5, 5), // 5 mm from both legs: stays
      square(1, 40, 40), // its corner on the diagonal: moves in
      square(2, 16, 5), // 1 mm from the first: moves off it
      square(3, 80, 5), // past the diagonal, with no room within reach: left out
    ];
    const kept = window.__irKeepRealGap({ placed }, container);
    const at = (index) => kept.plan.placed.find((p) => p.item.part.index === index);
    assert.deepEqual([at(0).x, at(0).y], [5, 5]);
    assert.ok(at(1).x + at(1).y + 20 <= 100 - 5 * Math.SQRT2, JSON.stringify(at(1)));
    assert.ok(at(2).x >= 5 + 10 + 2, JSON.stringify(at(2)));
    assert.deepEqual([...kept.deferred.map((p) => p.item.part.index)], [3]);
    assert.equal(kept.moved, 2);
    // The square across the edge measured 0 mm from it: 5 mm short of the margin.
    assert.equal(kept.shortfallMm, 5);
  });
});
