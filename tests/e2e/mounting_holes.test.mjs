// The workbench's fixing-hole generator in the running program, with the real centreline engine
// in its worker: equal letters share their holes, every hole keeps its clearance to the edge,
// holes keep the drop distance apart, its limits, and the workbench's own hole generation of a
// source with holes alone, which runs without the editor.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, openRestoredWorkbench, startDesktop } from './desktop.mjs';

const ring = (points, dx = 0) => points.map(([x, y]) => ({ x: x + dx, y }));
// An H and an L of 14 mm strokes, 100 mm high.
const H = [[0, 0], [14, 0], [14, 43], [56, 43], [56, 0], [70, 0], [70, 100], [56, 100], [56, 57], [14, 57], [14, 100], [0, 100]];
const L = [[0, 0], [14, 0], [14, 86], [60, 86], [60, 100], [0, 100]];
const SIGN = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 120" width="400mm" height="120mm">${[0, 100, 200]
  .map((dx) => `<path d="M${ring(H, dx + 10).map((p) => `${p.x} ${p.y + 10}`).join('L')}Z"/>`)
  .join('')}</svg>`;

describe('the fixing-hole generator', { timeout: 600000 }, () => {
  let desktop;
  let browser;
  let page;
  const pageErrors = [];

  before(async () => {
    desktop = await startDesktop();
    browser = await launchBrowser();
    page = await openRestoredWorkbench(browser, desktop, pageErrors, { viewport: { width: 1400, height: 900 } });
  });

  after(async () => {
    await browser?.close();
    await desktop?.stop();
  });

  const build = (parts, settings) =>
    page.evaluate(async ([p, s]) => {
      try {
        return await window.BrennholtMountingHoles.build(p, s, null, undefined);
      } catch (error) {
        return { error: error.message };
      }
    }, [parts, settings]);

  test('three equal letters share one pattern; every hole keeps its edge clearance and the drop distance', async () => {
    const parts = [0, 100, 200].map((dx, owner) => ({ owner, group: `g${owner}`, polys: [ring(H, dx)] }));
    parts.push({ owner: 3, group: '', polys: [ring(L, 300)] });
    for (const settings of [{ diameterMm: 4, stepMm: 40, edgeMm: 2, density: 100 }, { diameterMm: 4, stepMm: 100, edgeMm: 2, density: 100 }]) {
      const result = await build(parts, settings);
      assert.deepEqual([result.parts, result.patterns], [4, 2]);
      const spacing = (settings.stepMm * 100) / settings.density;
      const apart = Math.max(settings.diameterMm + settings.edgeMm, 0.2 * spacing);
      const clearances = await page.evaluate(([holes, p]) => holes.map((h) => window.BrennholtMountingHoles.clearance(h, p.find((part) => part.owner === h.owner).polys)), [result.holes, parts]);
      clearances.forEach((c) => assert.ok(c >= settings.diameterMm / 2 + settings.edgeMm + 0.1 - 1e-9, `clearance ${c}`));
      const byLetter = (owner) => result.holes.filter((h) => h.owner === owner);
      // The same holes in each H, at the same place of its box, with its placement group.
      const relative = (owner, dx) => byLetter(owner).map((h) => [Number((h.x - dx).toFixed(6)), Number(h.y.toFixed(6))]);
      assert.ok(relative(0, 0).length >= 4);
      assert.deepEqual(relative(1, 100), relative(0, 0));
      assert.deepEqual(relative(2, 200), relative(0, 0));
      assert.deepEqual([...new Set(byLetter(1).map((h) => h.group))], ['g1']);
      for (const owner of [0, 3]) {
        const holes = byLetter(owner);
        for (let i = 0; i < holes.length; i++) {
          for (let j = i + 1; j < holes.length; j++) assert.ok(Math.hypot(holes[i].x - holes[j].x, holes[i].y - holes[j].y) >= apart - 1e-9, `letter ${owner}: ${apart}`);
        }
      }
    }
  });

  test('a letter without extent has no raster; more than 10000 holes are refused; settings out of range', async () => {
    assert.deepEqual(await build([{ owner: 0, group: '', polys: [ring([[5, 5], [5, 5], [5, 5]])] }], { diameterMm: 4, stepMm: 150, edgeMm: 5, density: 100 }), { error: 'Invalid centerline raster' });
    // Thirty equal bars, a hole every 2.5 mm along each.
    const bars = Array.from({ length: 30 }, (_, owner) => ({ owner, group: '', polys: [ring([[0, 0], [1000, 0], [1000, 20], [0, 20]]).map((p) => ({ x: p.x, y: p.y + owner * 30 }))] }));
    assert.deepEqual(await build(bars, { diameterMm: 0.5, stepMm: 5, edgeMm: 0, density: 200 }), { error: 'Too many holes (maximum 10000)' });
    assert.deepEqual(await build(bars.slice(0, 1), { diameterMm: 4, stepMm: 150, edgeMm: 5, density: 24 }), { error: 'Invalid hole setting: density' });
  });

  test('the workbench generates the holes of a source with holes alone, without the editor', async () => {
    const id = await page.evaluate((svg) => window.bhAddSvgSource('hhh.svg', svg, true).id, SIGN);
    await page.evaluate((i) => {
      bhSourceById(i).mounting = { enabled: true, diameterMm: 4, stepMm: 60, edgeMm: 3, density: 100 };
      window.BrennholtAPI.preparation.generateHoles(i);
    }, id);
    await page.waitForFunction((i) => bhSourceById(i).mounting.generated?.holes?.length > 0, id, { timeout: 120000 });
    const made = await page.evaluate((i) => {
      const source = bhSourceById(i);
      const holes = source.mounting.generated.holes;
      return {
        frame: source.mounting.generated.frame,
        stale: bhMountStale(source),
        owners: new Set(holes.map((h) => h.owner)).size,
        sameCount: new Set([...new Set(holes.map((h) => h.owner))].map((o) => holes.filter((h) => h.owner === o).length)).size,
        editorLoaded: Boolean(document.getElementById('bhMountEditorFrame')?.getAttribute('src')),
      };
    }, id);
    assert.deepEqual(made, { frame: null, stale: false, owners: 3, sameCount: 1, editorLoaded: false });
    assert.deepEqual(pageErrors, []);
  });
});
