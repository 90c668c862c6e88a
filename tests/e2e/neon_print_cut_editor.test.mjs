// The manual cut editor of the print page's export workspace in Chromium against the real program:
// a double click on a mounting hole drafts the cut at the hole's edge plus 0.5 mm, the drafts'
// estimate shows how many pieces will fit, and the drafts are cut in one step; cuts confirmed
// stay through an apply that changes no setting.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { loadSign, prepared, workspace as workspaceState } from './neon_print_export_steps.mjs';
import { startPrintSession } from './neon_print_page.mjs';

describe('3-D print page: manual cut editor', () => {
  let session, frame, page;

  before(async () => ({ page, frame } = session = await startPrintSession('brennholt-print-cuts-')));
  after(() => session?.close());

  const workspace = () => workspaceState(frame);
  // Double-clicks the plan at a model point (mm, y up) through the page's own coordinates.
  const dblclickAt = async (point) => {
    const client = await frame.evaluate(([x, y]) => {
      document.getElementById('printCutPlan').scrollIntoView({ block: 'center' });
      const world = document.querySelector('#printCutPlan g');
      const p = new DOMPoint(x, y).matrixTransform(world.getScreenCTM());
      return [p.x, p.y];
    }, point);
    const box = await page.evaluate(() => document.getElementById('printingModeFrame').getBoundingClientRect().toJSON());
    await page.mouse.dblclick(box.left + client[0], box.top + client[1]);
  };

  // Drags the plan from one model point to another.
  const dragBetween = async (from, to) => {
    const box = await page.evaluate(() => document.getElementById('printingModeFrame').getBoundingClientRect().toJSON());
    const [a, b] = await frame.evaluate((points) => {
      const world = document.querySelector('#printCutPlan g');
      return points.map(([x, y]) => {
        const p = new DOMPoint(x, y).matrixTransform(world.getScreenCTM());
        return [p.x, p.y];
      });
    }, [from, to]);
    await page.mouse.move(box.left + a[0], box.top + a[1]);
    await page.mouse.down();
    await page.mouse.move(box.left + b[0], box.top + b[1], { steps: 8 });
    await page.mouse.up();
    await frame.waitForFunction(() => window.NeonPrintLab.printWorkspace.state.estimate !== null, null, { timeout: 30000 });
    return (await workspace()).drafts[0].cut;
  };

  test('a double click on a mounting hole drafts the cut at its edge plus 0.5 mm; the drafts are cut in one step', async () => {
    // One 200 mm stroke with automatic mounting holes (no countersink), built whole.
    await loadSign(page, frame, [{ closed: false, points: [[10, 10], [210, 10]] }]);
    await frame.click('#viewPlan');
    await frame.click('#placeMounts');
    await frame.waitForFunction(() => window.NeonPrintLab.holeDocument?.generated === true, null, { timeout: 20000 });
    await frame.locator('label', { hasText: 'Потай 90°' }).locator('input').uncheck();
    await frame.waitForFunction(() => window.NeonPrintLab.holeDocument.countersink === false);
    const { holes, settings } = await frame.evaluate(() => window.NeonPrintLab.holeDocument);
    const middle = holes.map((h) => h.s).sort((a, b) => a - b)[Math.floor(holes.length / 2)];
    assert.ok(middle > 50 && middle < 150, String(middle));
    await frame.click('#view3d');
    await frame.waitForTimeout(1000);
    await frame.click('#generateAll');
    await frame.waitForFunction(() => window.NeonPrintLab.housing.scope === 'all' && window.NeonPrintLab.housing.state === '✓ замкнений об’єм' && !window.NeonPrintLab.housing.building, null, { timeout: 60000 });

    // Without joints, the housing fits the bed whole: one part.
    await frame.click('#openExport');
    await prepared(frame);
    await frame.locator('#printJoints').uncheck();
    await frame.click('#printApply');
    await frame.waitForFunction(() => window.NeonPrintLab.printWorkspace.state.plan === 'draft' && window.NeonPrintLab.printWorkspace.state.settings.joints.enabled === false, null, { timeout: 60000 });
    assert.deepEqual((await workspace()).parts.map((p) => p.id), ['1']);
    // The cut editor shows on demand.
    assert.equal((await workspace()).editing, false);
    assert.equal(await frame.isHidden('#printCutView'), true);
    await frame.click('#printEditCuts');
    assert.equal(await frame.isVisible('#printCutView'), true);
    assert.equal(await frame.getAttribute('#printEditCuts', 'aria-pressed'), 'true');

    // The model's 0, 0 is the stroke's start, so the hole's centre lies at (s, 0).
    await dblclickAt([middle, 0.5]);
    await frame.waitForFunction(() => window.NeonPrintLab.printWorkspace.state.estimate !== null, null, { timeout: 30000 });
    let state = await workspace();
    assert.equal(state.drafts.length, 1, state.status);
    const [{ part, cut }] = state.drafts;
    assert.equal(part, '1');
    assert.ok(Math.abs(Math.abs(cut.normal[0]) - 1) < 1e-9, JSON.stringify(cut));
    const along = cut.offset * Math.sign(cut.normal[0]);
    assert.ok(Math.abs(Math.abs(along - middle) - (settings.diameter / 2 + 0.5)) < 1e-4, `cut at ${along}, hole at ${middle}`);
    assert.deepEqual(state.estimate, { lines: 1, fitting: 2, total: 2 });
    assert.equal(await frame.textContent('#printCutEstimate'), 'Ліній: 1 · вміститься деталей: 2 з 2');

    // Dragged 20 mm away the line stays where it was let go; dragged back onto the hole it is
    // pushed out to the edge plus 0.5 mm again.
    const away = await dragBetween([along, 0], [along + 20, 0]);
    assert.ok(Math.abs(away.offset * Math.sign(away.normal[0]) - along - 20) < 1, JSON.stringify(away));
    const back = await dragBetween([along + 20, 0], [middle, 0]);
    assert.ok(Math.abs(Math.abs(back.offset * Math.sign(back.normal[0]) - middle) - (settings.diameter / 2 + 0.5)) < 1e-4, JSON.stringify(back));

    // A double click beside the housing is refused; the draft stays.
    await dblclickAt([state.parts[0].bounds.min[0] - 4, 0]);
    await frame.waitForFunction(() => window.NeonPrintLab.printWorkspace.state.status !== '');
    state = await workspace();
    assert.equal(state.status, 'У цьому місці не знайдено лінію неону.');
    assert.equal(state.drafts.length, 1);

    await frame.click('#printCutApply');
    await frame.waitForFunction(() => window.NeonPrintLab.printWorkspace.state.parts.length === 2, null, { timeout: 60000 });
    state = await workspace();
    assert.equal(state.plan, 'draft', state.status);
    assert.deepEqual(state.parts.map((p) => p.id), ['1.1', '1.2']);
    assert.deepEqual(state.cuts.map((c) => [c.part, c.offset, c.children]), [['1', back.offset, ['1.1', '1.2']]]);
    assert.deepEqual(state.drafts, []);
    await frame.click('#printEditCuts');
    assert.equal(await frame.isHidden('#printCutView'), true);
    await frame.click('#printClose');
  });

  test('"Застосувати налаштування" with nothing changed keeps the confirmed cuts, the searched ones and one drawn by hand; a new bed size cuts afresh', async () => {
    const plan = (state, bedX) => frame.waitForFunction(([s, x]) => window.NeonPrintLab.printWorkspace.state.plan === s && window.NeonPrintLab.printWorkspace.state.settings.bed[0] === x, [state, bedX], { timeout: 90000 });
    const applyBed = async (size) => {
      await frame.fill('#printBedX', String(size));
      await frame.fill('#printBedY', String(size));
      await frame.click('#printApply');
    };
    // The 200 mm housing of the test before on a 120 mm bed: the search cuts it.
    await frame.click('#openExport');
    await prepared(frame);
    await applyBed(120);
    await plan('draft', 120);
    let state = await workspace();
    const searched = state.cuts;
    assert.ok(searched.length >= 1, state.status);
    // One cut more by hand, across the middle of the longest piece.
    const longest = state.parts.reduce((a, b) => (b.bounds.max[0] - b.bounds.min[0] > a.bounds.max[0] - a.bounds.min[0] ? b : a));
    await frame.click('#printEditCuts');
    await dblclickAt([(longest.bounds.min[0] + longest.bounds.max[0]) / 2, 0.5]);
    await frame.waitForFunction(() => window.NeonPrintLab.printWorkspace.state.estimate !== null, null, { timeout: 30000 });
    await frame.click('#printCutApply');
    await frame.waitForFunction((n) => window.NeonPrintLab.printWorkspace.state.parts.length === n, state.parts.length + 1, { timeout: 60000 });
    await frame.click('#printEditCuts');
    await frame.click('#printConfirm');
    const confirmed = await workspace();
    assert.equal(confirmed.plan, 'ready');
    const byHand = confirmed.cuts.filter((cut) => !searched.some((s) => s.part === cut.part && s.offset === cut.offset));
    assert.equal(byHand.length, 1, JSON.stringify(confirmed.cuts));
    assert.equal(byHand[0].part, longest.id);

    // Applied again unchanged: the same cuts, still confirmed, the save still offered.
    await frame.click('#printApply');
    await frame.waitForFunction(() => ['ready', 'draft'].includes(window.NeonPrintLab.printWorkspace.state.plan), null, { timeout: 90000 });
    state = await workspace();
    assert.equal(state.plan, 'ready', state.status);
    assert.deepEqual(state.cuts, confirmed.cuts);
    assert.deepEqual(state.parts.map((p) => p.id), confirmed.parts.map((p) => p.id));
    assert.equal(state.saveShown, true);

    // Another bed size makes the plan stale: the search cuts afresh and the cut by hand is gone.
    await applyBed(150);
    assert.equal((await workspace()).saveShown, false);
    await plan('draft', 150);
    state = await workspace();
    assert.ok(state.cuts.length >= 1, state.status);
    assert.ok(!state.cuts.some((cut) => cut.part === byHand[0].part && cut.offset === byHand[0].offset), JSON.stringify(state.cuts));
    assert.equal(state.saveShown, false);
    await frame.click('#printClose');
  });
});
