// Maximum compression and PRE-FILL keep the set gap in what they export, through the real
// program and engines: italic serif lettering with apostrophes, quotes and dots (Inkscape's
// drawing as SVG and its R14 DXF, 68 parts together) is nested at gaps of 2, 4 and 6 mm, once
// as independent parts (nest-inside off) and once with PRE-FILL (nest-inside on: dots and
// apostrophes go into the counters). Each result, left packing included, is saved as SVG and
// as DXF and measured with shapely: no two parts closer than the gap less 0.01 mm, none nearer
// the sheet's edge than the margin less 0.01 mm. The engine searches 3 s (a time the test adds
// to the list): the gap is kept by how the layout is built, not by a long search.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { closeWorkbench, openEmptyWorkbench, saveSvgAndDxf, setField } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const lettering = path.join(here, 'fixtures/italic_lettering');
const checkLayout = path.join(here, 'fixtures/fast_estimate/check_layout.py');
const SOURCES = ['odo_serif_italic_paths.svg', 'odo_serif_italic_R14.dxf'].map((name) => path.join(lettering, name));
const PARTS = 68;
const SHEET = { sheetW: 2050, sheetH: 500, margin: 15 };
const SLACK_MM = 0.01;

describe('maximum compression and PRE-FILL keep the gap in the exported outlines', () => {
  const pageErrors = [];
  let workbench;
  let page;

  before(async () => {
    workbench = await openEmptyWorkbench(pageErrors);
    page = workbench.page;
    await page.setInputFiles('#bhSourceFiles', SOURCES);
    await page.waitForFunction((count) => bhSourceState.sources.length === count, SOURCES.length, { timeout: 30000 });
    await page.waitForFunction((parts) => window.__brennholtSourceReady === true && window.sourceArchive?.physicalParts?.length === parts, PARTS, { timeout: 60000 });
    // Quarter turns: PRE-FILL places in one native call.
    for (const [id, value] of Object.entries({ ...SHEET, solverMode: 'tivver', rotationSearch: '90', uiTivverRuns: 1, bh0325WorkersSelect: 2 })) await setField(page, id, value);
    await page.evaluate(() => {
      const time = document.getElementById('tivverTime');
      time.add(new Option('3 s', '3'));
      time.value = '3';
    });
  });
  after(() => closeWorkbench(workbench, pageErrors));

  // Saves the shown result as SVG and as DXF (R2000, millimetres) and measures both.
  async function exported(name) {
    const files = await saveSvgAndDxf(page, workbench.dialog, name);
    return files.map((file) => ({ file, ...JSON.parse(execFileSync('/usr/bin/python3', [checkLayout, file], { encoding: 'utf8' })) }));
  }

  for (const nest of [false, true]) {
    for (const gapMm of [2, 4, 6]) {
      test(`${nest ? 'PRE-FILL' : 'independent parts'}, gap ${gapMm} mm: every exported pair at the gap, every part inside the margin`, async () => {
        await setField(page, 'gap', gapMm);
        await page.evaluate((on) => {
          const field = document.getElementById('allowPartNesting');
          field.checked = on;
          field.dispatchEvent(new Event('change', { bubbles: true }));
        }, nest);
        await page.click('#bhPrimaryDesktopButton');
        await page.waitForFunction(() => window.tivverRunning === true, null, { timeout: 120000 });
        await page.waitForFunction(() => window.tivverRunning === false && !window.bhAnySolverBusy(), null, { timeout: 180000 });
        const run = await page.evaluate(() => ({
          status: document.getElementById('status').textContent,
          check: window.tivverRenderedSvg?.getAttribute('data-velmora-geometry-check'),
          mode: window.preclusterContext?.mode,
          nested: window.preclusterContext?.parts.filter((part) => part.parent).length,
          audit: window.preclusterContext?.tivverSafeGapAudit,
        }));
        assert.equal(run.check, 'OK', run.status);
        assert.equal(run.mode, nest ? 'prefill-vector' : 'no-prefill-vector', run.status);
        if (nest) assert.ok(run.nested > 0, 'PRE-FILL nests dots and apostrophes into the counters');
        assert.ok(run.audit.gapOk && run.audit.marginOk, JSON.stringify(run.audit));
        for (const check of await exported(`${nest ? 'prefill' : 'strip'}_${gapMm}`)) {
          const where = `${path.basename(check.file)}: ${JSON.stringify(check.closest.slice(0, 2))}`;
          assert.equal(Object.keys(check.parts).length, PARTS, where);
          assert.equal(check.maxOverlapMm2, 0, where);
          assert.ok(check.minDistanceMm >= gapMm - SLACK_MM, `${where}: closest ${check.minDistanceMm} mm`);
          const boxes = Object.values(check.parts);
          const edge = Math.min(...boxes.map(([x0, y0, , y1]) => Math.min(x0, y0, SHEET.sheetH - y1)));
          assert.ok(edge >= SHEET.margin - SLACK_MM, `${where}: a part ${edge} mm from the sheet's edge`);
        }
      });
    }
  }
});
