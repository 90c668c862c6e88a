// Maximum compression's height check against stand-in native commands: the polygon sent for a
// round part takes across the strip no more room than the part's outline, under every turn the
// engine checks, while it still covers the outline; and the page refuses a part by the rule the
// engine applies to that polygon, in both gap modes.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { FRAME_SCRIPTS, fakeCommands, loadPage } from './page_harness.mjs';

const SCRIPTS = [
  ...FRAME_SCRIPTS.slice(0, -1),
  'exchange/safe_svg.js',
  'svg_nesting/matrix.js',
  'node_modules/clipper-lib/clipper.js',
  'svg_nesting/geometry_util.js',
  'svg_nesting/path_data.js',
  'exchange/placement_geometry.js',
  'nesting/source_archive.js',
  'nesting/orientation_policy.js',
  'nesting/prefill_staging.js',
  'nesting/raster_jobs.js',
  'nesting/part_rasters.js',
  'nesting/open_curves.js',
  'nesting/real_gap.js',
  'nesting/proxy_polygons.js',
  'engines/run_control.js',
  'engines/tivver_result.js',
  'engines/tivver_instance.js',
  'engines/tivver_height_check.js',
  'engines/tivver_common_axis.js',
  FRAME_SCRIPTS.at(-1),
];
const SVG_NS = 'http://www.w3.org/2000/svg';
const FREE_TURNS = Array.from({ length: 16 }, (_, k) => k * 22.5);

// The native proxy normalisation of the first outline: its points, shifted to 0, in millimetres.
function normalize({ request }) {
  const scale = request.mode === 'offset' ? 10000 : 1;
  const path = request.paths[0].map(([x, y]) => ({ x: x / scale, y: y / scale }));
  const [minX, minY] = [Math.min(...path.map((p) => p.x)), Math.min(...path.map((p) => p.y))];
  const [maxX, maxY] = [Math.max(...path.map((p) => p.x)), Math.max(...path.map((p) => p.y))];
  return { points: path, data: path.map((p) => [p.x - minX, p.y - minY]), minX, minY, maxX, maxY, components: request.paths.length, selected: 0, hit: null };
}

function heightAt(points, turn) {
  const a = (turn * Math.PI) / 180;
  const values = points.map(([x, y]) => x * Math.sin(a) + y * Math.cos(a));
  return Math.max(...values) - Math.min(...values);
}

function inside(points, x, y) {
  let result = false;
  for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
    const [[xi, yi], [xj, yj]] = [points[i], points[j]];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) result = !result;
  }
  return result;
}

// One circle of `diameter` mm drawn at (10, 10), with the proxy a maximum-compression run makes
// of it: a polygon of 72 chords, its corners on the circle and none at its top or bottom, so
// that it lies up to 0.05 mm inside the outline.
function prepareCircle(window, diameter) {
  const document = window.document;
  const workspace = document.createElementNS(SVG_NS, 'svg');
  const group = document.createElementNS(SVG_NS, 'g');
  group.setAttribute('data-velmora-part', '0');
  const r = diameter / 2;
  group.innerHTML = `<circle data-velmora-solid="1" cx="${10 + r}" cy="${10 + r}" r="${r}"/>`;
  workspace.append(group);
  const corners = Array.from({ length: 72 }, (_, i) => ({ x: 10 + r + r * Math.cos((2 * Math.PI * (i + 0.5)) / 72), y: 10 + r + r * Math.sin((2 * Math.PI * (i + 0.5)) / 72) }));
  const [minX, minY] = [Math.min(...corners.map((p) => p.x)), Math.min(...corners.map((p) => p.y))];
  const points = corners.map((p) => ({ x: p.x - minX, y: p.y - minY }));
  const vectorProxy = { points, absoluteMinXmm: minX, absoluteMinYmm: minY, width: diameter, height: diameter, sourcePolygons: 1, pointCount: 72, vector: true, rigidError: 0 };
  const part = { index: 0, group, parent: null, x: 10, y: 10, w: diameter, h: diameter, areaMm2: (Math.PI * diameter * diameter) / 4, vectorProxy, vectorOnly: true, holeCount: 0 };
  window.__velmoraAttachSourceGeometryHash(part);
  window.preclusterContext = { workspace, parts: [part], resMm: 1, formed: 0, mode: 'no-prefill-vector', prefillStats: {} };
  return part;
}

async function openPage(fields) {
  const native = fakeCommands({ native_polygon_preflight: () => null, native_proxy_normalize: normalize });
  const page = await loadPage(SCRIPTS, {
    before(window) {
      native.install(window);
      window.meta = { upm: 1, vb: [0, 0, 200, 200], wmm: 200, hmm: 200 };
    },
  });
  // A sheet 120 mm tall with an edge of 10 mm: 100 mm usable.
  for (const [id, value] of Object.entries({ sheetW: 1000, sheetH: 120, margin: 10, gap: 4, ...fields })) page.document.getElementById(id).value = String(value);
  return page;
}

describe('maximum compression: a part against the usable height', () => {
  let page;
  afterEach(() => page?.close());

  test('the polygon sent for a circle of 99.99 mm is no taller than the circle under any checked turn, covers it, and fits', async () => {
    for (const turns of [[0, 180], null]) {
      page?.close();
      page = await openPage();
      const w = page.window;
      const [root] = [prepareCircle(w, 99.99)];
      const { instance, itemMap } = await w.__velmoraBuildTivverInstanceForRoots([root], '', turns, null, 'native');
      const sent = instance.items[0].shape.data;
      for (const turn of turns ?? FREE_TURNS) {
        const height = heightAt(sent, turn);
        // The cover's slack of 4.3 µm on either side, the proxy's 0.05 mm chords notwithstanding.
        assert.ok(height >= 99.99 && height <= 99.99 + 0.0087, `${height} mm tall at ${turn}°`);
      }
      // Every point of the circle lies inside, in the sent polygon's frame.
      const [ox, oy] = [itemMap[0].originXmm, itemMap[0].originYmm];
      for (let k = 0; k < 360; k++) {
        const a = (2 * Math.PI * k) / 360;
        assert.ok(inside(sent, 10 + 49.995 + 49.995 * Math.cos(a) - ox, 10 + 49.995 + 49.995 * Math.sin(a) - oy), `${k}°`);
      }
      assert.equal(w.bhTivverTooTallParts(instance, itemMap).length, 0);
    }
  });

  test('a part is refused by what the engine is sent, in either gap mode, with the room it needs', async () => {
    const cases = [
      // The native gap: the sent polygon is the covered outline; the engine keeps the gap itself.
      { mode: 'native', diameter: 99.99, need: [99.99, 99.999], tall: false },
      { mode: 'native', diameter: 100.2, need: [100.2, 100.209], tall: true },
      // The safe-gap fallback: the sent polygon holds the gap's growth and its 0.03 mm guard, so
      // a circle of 99.99 mm needs 100.05 mm.
      { mode: 'clipper-fallback', diameter: 99.99, need: [100.05, 100.059], tall: true },
      { mode: 'clipper-fallback', diameter: 99.9, need: [99.96, 99.969], tall: false },
    ];
    for (const { mode, diameter, need, tall } of cases) {
      page?.close();
      page = await openPage();
      const w = page.window;
      const root = prepareCircle(w, diameter);
      const { instance, itemMap } = await w.__velmoraBuildTivverInstanceForRoots([root], '', [0, 180], null, mode);
      const item = w.bhTivverItemHeight(instance, itemMap, 0);
      const where = `${mode} ${diameter}: needs ${item.needMm}`;
      assert.ok(item.needMm >= need[0] && item.needMm <= need[1], where);
      // The engine's own rule on what it is sent: its strip less the separation at both edges.
      const runtime = w.bhTivverInstanceRuntime.get(instance);
      const engineRoom = instance.strip_height - 2 * runtime.cliGapMm;
      assert.equal(Math.min(heightAt(instance.items[0].shape.data, 0), heightAt(instance.items[0].shape.data, 180)) >= engineRoom, tall, where);
      const refused = w.bhTivverTooTallParts(instance, itemMap);
      assert.equal(refused.length, tall ? 1 : 0, where);
      if (tall) {
        const text = w.bhTivverTooTallText(refused, w.bhTivverSheetHeights(instance));
        assert.ok(text.en.includes(`usable height of 100.0 mm`) && text.en.includes(`: it needs at least ${item.needMm.toFixed(1)} mm.`), text.en);
        assert.ok(text.uk.includes(`: їй потрібно щонайменше ${item.needMm.toFixed(1)} мм.`), text.uk);
      }
    }
  });

  test('the room of an outline: its box and every checked turn\'s band, grown by the margin', async () => {
    page = await openPage();
    const w = page.window;
    // A triangle 30 wide and 40 tall.
    const rings = [[0, 0, 30, 0, 0, 40, 0, 0]];
    const room = w.bhTivverStripRoom(rings, [0, 90], 0.5).map((p) => [p.x, p.y]);
    assert.ok(Math.abs(heightAt(room, 0) - 41) < 1e-9 && Math.abs(heightAt(room, 90) - 31) < 1e-9, JSON.stringify(room));
    // Turning freely, under each of the 16 turns no taller than the triangle and the margin.
    const free = w.bhTivverStripRoom(rings, FREE_TURNS, 0.5).map((p) => [p.x, p.y]);
    const triangle = [[0, 0], [30, 0], [0, 40]];
    for (const turn of FREE_TURNS) assert.ok(heightAt(free, turn) <= heightAt(triangle, turn) + 1 + 1e-9, `${turn}°`);
    // It holds every point within the margin of the outline: the corners pushed out.
    for (const [x, y] of [[-0.3, -0.3], [30.45, -0.2], [-0.2, 40.45], [15.3, 20.3]]) assert.ok(inside(free, x, y), `${x}, ${y}`);
    assert.equal(w.bhTivverStripRoom([], [0], 1), null);
  });
});
