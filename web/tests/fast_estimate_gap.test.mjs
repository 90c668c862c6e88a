// The gap check of a fast-estimate sheet on plain outlines: a pair closer than the gap is moved
// apart on the pixel grid, a part boxed in by its neighbours and the sheet leaves for the next
// sheet (never the plan's first), a part in another's hole is measured to the hole's edge.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { scriptWindow } from './page_harness.mjs';

const SCRIPTS = [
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
];

describe('the gap of a fast-estimate sheet in the real outlines', () => {
  const window = scriptWindow(SCRIPTS);
  const NS = 'http://www.w3.org/2000/svg';
  // A placed part whose outline is `d` (millimetres, its raster box at the origin), placed at
  // whole pixels of 1 mm.
  const placement = (d, w, h, x, y) => {
    const group = window.document.createElementNS(NS, 'g');
    const path = window.document.createElementNS(NS, 'path');
    path.setAttribute('d', d);
    path.setAttribute('fill-rule', 'evenodd');
    group.append(path);
    return { item: { part: { x: 0, y: 0, w, h, group } }, x, y, w, h, angle: 0 };
  };
  const square = (side, x, y) => placement(`M0 0 H${side} V${side} H0 Z`, side, side, x, y);
  const keep = (placed, GW, GH, gap = 4) => window.__fsKeepRealGap({ placed, usedW: 0, complete: true }, 1, GW, GH, gap);

  test('pairs closer than the gap move apart, a part with no room leaves the sheet, holes count', () => {
    const cases = [
      {
        name: 'a pair 3 mm apart: the later part moves one pixel away',
        placed: [square(10, 0, 0), square(10, 13, 0)],
        grid: [60, 40],
        kept: [[0, 0], [14, 0]],
        deferred: 0,
        closest: 3,
      },
      {
        name: 'a part boxed in between two others and the sheet leaves for the next sheet',
        placed: [square(10, 0, 0), square(10, 13, 0), square(10, 27, 0)],
        grid: [37, 10],
        kept: [[0, 0], [27, 0]],
        deferred: 1,
        closest: 3,
      },
      {
        name: 'a square in the hole of a frame is measured to the hole, and has no room in it',
        placed: [placement('M0 0 H40 V40 H0 Z M10 10 V30 H30 V10 Z', 40, 40, 0, 0), square(14, 13, 13)],
        grid: [100, 100],
        kept: [[0, 0]],
        deferred: 1,
        closest: 3,
      },
      {
        name: 'parts at the gap are left as they are',
        placed: [square(10, 0, 0), square(10, 14, 0), square(10, 0, 14)],
        grid: [60, 40],
        kept: [[0, 0], [14, 0], [0, 14]],
        deferred: 0,
        closest: null,
      },
    ];
    for (const c of cases) {
      const result = keep(c.placed, ...c.grid);
      assert.deepEqual(result.plan.placed.map((p) => [p.x, p.y]), c.kept, c.name);
      assert.equal(result.deferred.length, c.deferred, c.name);
      if (c.closest === null) assert.equal(result.closestMm, null, c.name);
      else assert.ok(Math.abs(result.closestMm - c.closest) < 1e-9, `${c.name}: ${result.closestMm}`);
    }
  });
});
