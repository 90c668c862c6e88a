// Part rasters against stand-in native commands and a stand-in renderer (jsdom draws nothing):
// grid snapping, shared rasterisation of translated copies, owned copies, the mask cache, the
// checks of the native answers and the stop of a call in flight.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { fakeCommands, loadPage, settle } from './page_harness.mjs';

const SCRIPTS = [
  'workbench/page_texts.js',
  'bridge/safe_status.js',
  'svg_nesting/matrix.js',
  'svg_nesting/path_data.js',
  'exchange/placement_geometry.js',
  'nesting/copy_identity.js',
  'nesting/raster_jobs.js',
  'nesting/part_rasters.js',
];
const SVG = 'http://www.w3.org/2000/svg';

// Masks as the native side answers them for a solid w × h raster grown by `radius`.
function solidMasks({ request }) {
  const { w, h, radius } = request;
  const dw = w + 2 * radius;
  const dh = h + 2 * radius;
  return {
    solidRuns: Array.from({ length: h }, () => [[0, w - 1]]),
    dw,
    dh,
    dilatedRuns: Array.from({ length: dh }, () => [[0, dw - 1]]),
    holeRuns: Array.from({ length: dh }, () => []),
    holePixels: 0,
  };
}

async function openPage(handlers, { gap = 0 } = {}) {
  const native = fakeCommands(handlers);
  const renders = [];
  const page = await loadPage(SCRIPTS, {
    before(window) {
      native.install(window);
      window.BH_SVG_NS = SVG; // the source input's constant
      window.__velmoraHashString = (text) => String(text.length);
      window.__velmoraCanonicalGeometryNode = (node) => node.outerHTML;
    },
    after(window) {
      // The browser measures and draws; here each group carries its box, and every pixel is material.
      window.__velmoraTransformBBoxes = (groups) =>
        groups.map((group) => {
          const [x, y, width, height] = group.testBox;
          return { x, y, width, height };
        });
      // `renders` holds one entry per group drawn (groups are drawn together, each in a viewport).
      window.__velmoraRenderRasterPixels = async (svg, w, h) => {
        renders.push(...(svg.match(/<svg x=/g) ?? []));
        return new Uint8ClampedArray(w * h * 4).fill(0).map((_, i) => (i % 4 === 3 ? 255 : 0));
      };
      window.__velmoraSleep = async () => {};
    },
  });
  page.document.getElementById('gap').value = String(gap);
  return { page, native, renders };
}

// Groups given as [box, markup of their content, attributes].
function workspaceOf(window, groups) {
  const workspace = window.document.createElementNS(SVG, 'svg');
  workspace.setAttribute('viewBox', '0 0 1000 1000');
  for (const [box, content, attributes = ''] of groups) {
    workspace.insertAdjacentHTML('beforeend', `<g ${attributes}>${content}</g>`);
    workspace.lastElementChild.testBox = box;
  }
  return workspace;
}

describe('part rasters', () => {
  let page;
  afterEach(() => page?.close());

  test('a raster snaps outward to the pixel grid; an empty group is one empty pixel', async () => {
    const opened = await openPage({ native_part_masks: solidMasks });
    page = opened.page;
    const { window } = page;
    const workspace = workspaceOf(window, [
      [[0.8, 2.2, 0.3, 1], '<rect x="0.8" y="2.2" width="0.3" height="1"/>'],
      [[0, 0, 0, 0], ''],
    ]);
    const [thin, empty] = await window.__velmoraPrepareIndependentParts(workspace, 1);
    assert.deepEqual([thin.x, thin.y, thin.w, thin.h], [0, 2, 2, 2]);
    assert.deepEqual([empty.w, empty.h, empty.count], [1, 1, 0]);
    assert.equal(opened.renders.length, 1);
    assert.equal(thin.pad, 0);
    assert.equal(thin.parent, null);
  });

  test('groups that differ by a whole-pixel translation are drawn once; half a pixel is drawn again', async () => {
    const opened = await openPage({ native_part_masks: solidMasks });
    page = opened.page;
    const { window } = page;
    const workspace = workspaceOf(window, [
      [[0, 0, 10, 5], '<path d="M0 0 L10 0 L10 5 Z"/>', 'data-velmora-part="0"'],
      [[20, 0, 10, 5], '<path d="M20 0 L30 0 L30 5 Z"/>', 'data-velmora-part="1"'],
      [[40.5, 0, 10, 5], '<path d="M40.5 0 L50.5 0 L50.5 5 Z"/>', 'data-velmora-part="2"'],
    ]);
    const parts = await window.__velmoraPrepareIndependentParts(workspace, 1);
    assert.deepEqual([...parts.map((part) => part.x)], [0, 20, 40]);
    assert.equal(opened.renders.length, 2);
    assert.match(window.document.getElementById('status')?.textContent ?? '', /1 vector reuses/);
    // Equal rasters and radii share one mask call.
    assert.equal(opened.native.named('native_part_masks').length, 2);

    // Asked for rasters only, the preparation makes no mask call at all.
    const rastersOnly = await window.__velmoraPrepareIndependentParts(workspace, 1, { masks: false });
    assert.equal(opened.native.named('native_part_masks').length, 2);
    assert.deepEqual([...rastersOnly.map((part) => [part.x, part.count, part.parent, 'pad' in part, 'solidRuns' in part])], [
      [0, 50, null, false, false],
      [20, 50, null, false, false],
      [40, 55, null, false, false],
    ]);
    assert.match(window.document.getElementById('status').textContent, /MASK PREP · 3 parts · 0 unique masks · 0 reused/);
  });

  test('copies the composite marked reuse their template raster, moved onto the grid', async () => {
    const opened = await openPage({ native_part_masks: solidMasks });
    page = opened.page;
    const { window } = page;
    window.__bhCopyTemplateToken = 'tok';
    const leaf = (offset) =>
      `<path d="M${offset} 0 L${offset + 10} 0 L${offset + 10} 5 Z" data-brennholt-template-token="tok" data-brennholt-template-local="0" data-brennholt-source-id="s1" data-brennholt-source-offset-x-mm="${offset}"/>`;
    const workspace = workspaceOf(window, [[[0, 0, 10, 5], leaf(0)], [[12.4, 0, 10, 5], leaf(12.4)]]);
    const [template, copy] = await window.__velmoraPrepareIndependentParts(workspace, 1);
    assert.equal(opened.renders.length, 1);
    assert.equal(copy.x, 12); // round(12.4 / 1)
    assert.equal(copy.group.getAttribute('transform'), 'matrix(1.0000000000000 0.0000000000000 0.0000000000000 1.0000000000000 -0.40000000000000 0.0000000000000)');
    assert.notEqual(copy.mask, template.mask);
    assert.deepEqual([...copy.mask], [...template.mask]);
    assert.match(window.document.getElementById('status').textContent, /1 owned copies/);
  });

  test('equal rasters of families with different copy errors get separate mask calls', async () => {
    const opened = await openPage(
      {
        native_part_masks: solidMasks,
        // The third group is a copy of the first, 0.005 mm off; the second stands alone.
        native_copy_identity: ({ request }) => request.shapes.map((_, i) => ({ base: i === 2 ? 0 : i, angle: 0, c: 1, s: 0, tx: 0, ty: 0, error: i === 2 ? 0.005 : 0 })),
      },
      { gap: 1 },
    );
    page = opened.page;
    const { window } = page;
    const square = (x) => [[x, 0, 10, 10], `<polygon points="${x} 0 ${x + 10} 0 ${x + 10} 10 ${x} 10"/>`];
    const workspace = workspaceOf(window, [square(0), square(20), square(40)]);
    const parts = await window.__velmoraPrepareIndependentParts(workspace, 1, { fillOnly: true });
    assert.deepEqual([...parts.map((part) => part.pad)], [2, 1, 2]); // ceil((1 + 2 · 0.005) / 1)
    assert.deepEqual([...parts.map((part) => part.copyFamilyDeviation)], [0.005, 0, 0.005]);
    assert.match(parts[0].copyFamilySignature, /^COPY:\{"points"/);
    assert.equal(opened.native.named('native_part_masks').length, 2);
    assert.equal(opened.native.named('native_copy_identity')[0].request.shapes.length, 3);
    assert.equal(opened.renders.length, 1); // the second square shares the first one's vector key; the third is its copy

    // A match outside the rules is refused as a whole.
    const bad = await openPage({ native_part_masks: solidMasks, native_copy_identity: ({ request }) => request.shapes.map(() => ({ base: 1, angle: 0, c: 1, s: 0, tx: 0, ty: 0, error: 0 })) });
    await assert.rejects(bad.page.window.__velmoraCopyPlans([...workspaceOf(bad.page.window, [square(0)]).children], true), /Invalid native copy identity/);
    bad.page.close();
  });

  test('answers of the wrong shape are refused', async () => {
    const part = { w: 2, h: 2, runs: [[[0, 1]], [[0, 1]]] };
    const cases = [
      [(answer) => ({ ...answer, holeRuns: answer.holeRuns.slice(1) }), 'Invalid native part masks'],
      [(answer) => ({ ...answer, dw: answer.dw + 1 }), 'Invalid native part masks'],
      [(answer) => ({ ...answer, holeRuns: [[[1, 0]], ...answer.holeRuns.slice(1)] }), 'Invalid native hole runs'],
      [(answer) => ({ ...answer, solidRuns: [[[0, 2]], [[0, 1]]] }), 'Invalid native solid runs'],
      [(answer) => ({ ...answer, holeRuns: [[[0, 0]], ...answer.holeRuns.slice(1)] }), 'Invalid native hole count'],
    ];
    for (const [damage, text] of cases) {
      const opened = await openPage({ native_part_masks: (args) => damage(solidMasks(args)) });
      await assert.rejects(opened.page.window.__velmoraPrepareNativePartMask(part, 1), new RegExp(`^Error: ${text}$`));
      opened.page.close();
    }
  });

  test('a stop while a mask call is in flight sends its stop at once and every 100 ms; the call throws "stopped"', async () => {
    let fail;
    const opened = await openPage({
      native_part_masks: () => new Promise((_, reject) => (fail = reject)),
      native_fullnest_stop: () => null,
    });
    page = opened.page;
    const { window, clock } = page;
    const call = window.__velmoraPrepareNativePartMask({ w: 1, h: 1, runs: [[[0, 0]]] }, 0);
    await settle();
    const [{ jobId }] = opened.native.named('native_part_masks');
    assert.match(jobId, /^part-mask-\d+-\d+$/);
    window.__bhStopPartMaskJobs();
    await settle();
    assert.deepEqual(opened.native.named('native_fullnest_stop').map((args) => args.jobId), [jobId]);
    clock.tick(200);
    await settle();
    assert.equal(opened.native.named('native_fullnest_stop').length, 3);
    fail('RARO DODI stopped');
    await assert.rejects(call, (error) => error.message === 'stopped' && error.name === 'BrennholtStopped');
    clock.tick(300);
    assert.equal(opened.native.named('native_fullnest_stop').length, 3);
    // Without the desktop program the call says where it works.
    delete window.__BRENNHOLT__;
    await assert.rejects(window.__velmoraPrepareNativePartMask({ w: 1, h: 1, runs: [[[0, 0]]] }, 0), /Нативна підготовка деталей доступна у програмі Brennholt\./);
  });
});

// Quarter turns of a cluster as the native side makes them: every part turned about its own
// centre by moving pixels, and placed where the turned cluster puts it.
function turnedClusters({ request }) {
  const minX = Math.min(...request.parts.map((p) => p.x));
  const minY = Math.min(...request.parts.map((p) => p.y));
  const W = Math.max(...request.parts.map((p) => p.x + p.w)) - minX;
  const H = Math.max(...request.parts.map((p) => p.y + p.h)) - minY;
  const area = request.parts.reduce((sum, p) => sum + p.area, 0);
  return request.angles.map(({ angle }) => {
    const k = Math.round(angle / 90) % 4;
    const parts = request.parts.map(({ x, y, w, h, runs }) => {
      const [ow, oh] = k % 2 === 0 ? [w, h] : [h, w];
      const out = Array.from({ length: oh }, () => new Array(ow).fill(0));
      runs.forEach((row, j) => {
        for (const [a, b] of row) {
          for (let i = a; i <= b; i++) {
            const [column, line] = [[i, j], [h - 1 - j, i], [w - 1 - i, h - 1 - j], [j, w - 1 - i]][k];
            out[line][column] = 1;
          }
        }
      });
      const [px, py] = [x - minX, y - minY];
      const [vx, vy] = [[px, py], [H - py - h, px], [W - px - w, H - py - h], [py, W - px - w]][k];
      const turned = out.map((row) => row.reduce((list, on, i) => (on ? (row[i - 1] ? (list.at(-1)[1] = i, list) : [...list, [i, i]]) : list), []));
      return { x: vx, y: vy, w: ow, h: oh, runs: turned };
    });
    return { angle: k * 90, w: k % 2 === 0 ? W : H, h: k % 2 === 0 ? H : W, area, parts };
  });
}

// An L of w × h pixels at (x, y): the left column and the bottom row.
const lPart = (x, y, w, h, areaMm2 = w * h) => ({ x, y, w, h, areaMm2, runs: Array.from({ length: h }, (_, j) => (j === h - 1 ? [[0, w - 1]] : [[0, 0]])) });

describe('turned variants of single parts', () => {
  let page;
  afterEach(() => page?.close());
  const ANGLES = [0, 90, 180, 270];
  const plain = (lists) => JSON.parse(JSON.stringify(lists, (key, value) => (key === 'source' ? undefined : value)));

  test('one batched call answers each part as a call for that part alone; equal rasters share a list', async () => {
    const opened = await openPage({ native_cluster_variants: turnedClusters });
    page = opened.page;
    const { window } = page;
    const parts = [lPart(3, 7, 4, 3), lPart(40, 2, 2, 5), lPart(90, 90, 4, 3, 11), lPart(0, 0, 3, 3)];
    const lists = await window.__velmoraNativePartVariants(parts, ANGLES, null, 2);
    const batched = opened.native.named('native_cluster_variants');
    assert.equal(batched.length, 1);
    assert.equal(batched[0].request.parts.length, 3); // the third part's raster equals the first's
    assert.match(batched[0].jobId, /^cluster-variants-\d+-\d+$/);
    assert.equal(lists[2], lists[0]);
    for (const [i, part] of parts.entries()) {
      const alone = await window.__velmoraNativeClusterVariants([part], ANGLES);
      assert.deepEqual(plain(lists[i]), plain(alone.map((variant) => ({ ...variant, area: Number(parts[i === 2 ? 0 : i].areaMm2) }))));
      assert.deepEqual([...lists[i][1].parts[0].mask], [...alone[1].parts[0].mask]);
    }
  });

  test('a batch too large for one call is split and asked again; other failures pass unchanged', async () => {
    const cases = [
      // [failure of calls with more than one part, failure of the second part alone, calls, outcome]
      ['Cluster variant output limit', null, 5, 'ok'],
      ['Cluster variant output limit', 'Cluster variant work limit', 4, 'Cluster variant work limit'],
      ['Invalid cluster variant part', null, 1, 'Invalid cluster variant part'],
    ];
    for (const [batchFailure, secondFailure, calls, outcome] of cases) {
      const opened = await openPage({
        native_cluster_variants: (args) => {
          if (args.request.parts.length > 1) throw new Error(batchFailure);
          if (secondFailure && args.request.parts[0].x === 10) throw new Error(secondFailure);
          return turnedClusters(args);
        },
      });
      const parts = [lPart(0, 0, 2, 2), lPart(10, 0, 3, 2), lPart(20, 0, 2, 4)];
      const answer = opened.page.window.__velmoraNativePartVariants(parts, ANGLES, null, 1);
      if (outcome === 'ok') assert.deepEqual([...(await answer).map((list) => list[1].parts[0].w)], [2, 2, 4]);
      else await assert.rejects(answer, new RegExp(`^Error: ${outcome}$`));
      assert.equal(opened.native.named('native_cluster_variants').length, calls, batchFailure);
      opened.page.close();
    }
  });

  test('parts whose turned rasters are large go out in several calls', async () => {
    const opened = await openPage({ native_cluster_variants: turnedClusters });
    page = opened.page;
    // 1100 × 1100 pixels at four angles: 4.84 million turned pixels, more than one call carries.
    const parts = [lPart(0, 0, 3, 3), lPart(0, 0, 2, 2), lPart(0, 0, 1100, 1099), lPart(0, 0, 5, 5)];
    const lists = await page.window.__velmoraNativePartVariants(parts, ANGLES, null, 2);
    assert.deepEqual(opened.native.named('native_cluster_variants').map((args) => args.request.parts.length), [2, 1, 1]);
    assert.deepEqual([...lists.map((list) => [list[1].w, list[1].h])], [[3, 3], [2, 2], [1099, 1100], [5, 5]]);
  });

  test('a stop while a batch is in flight stops its job; the batches still waiting are never sent', async () => {
    let fail;
    const opened = await openPage({
      native_cluster_variants: () => new Promise((_, reject) => (fail = reject)),
      native_fullnest_stop: () => null,
    });
    page = opened.page;
    const { window } = page;
    const parts = [lPart(0, 0, 1100, 1100), lPart(0, 0, 1100, 1099), lPart(0, 0, 1100, 1098)];
    const answer = window.__velmoraNativePartVariants(parts, ANGLES, null, 1);
    await settle();
    const [{ jobId }] = opened.native.named('native_cluster_variants');
    window.__bhStopPartMaskJobs();
    await settle();
    assert.deepEqual(opened.native.named('native_fullnest_stop').map((args) => args.jobId), [jobId]);
    fail('RARO DODI stopped');
    await assert.rejects(answer, (error) => error.message === 'stopped');
    await settle();
    assert.equal(opened.native.named('native_cluster_variants').length, 1);
  });
});
