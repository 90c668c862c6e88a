// DXF files as a sign maker on Linux gets them, against the real program: Inkscape's two DXF
// outputs (R12: every curve as lines, a comment first, no units; R14: splines between open
// polylines, paths closed by one-vertex polylines) of a plate, a lettering and an oblique
// lettering (whose R14 polylines end 0.00001 mm from the splines they meet) become DXF sources
// with the parts of the SVG they were saved from and no open contour, and the fast estimate
// lays every part out on a sheet.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { closeWorkbench, openEmptyWorkbench, runToTheEnd, setField } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const fixtures = path.resolve(here, '../../exchange/tests/fixtures/dxf/inkscape');
const svgCounts = JSON.parse(readFileSync(path.join(fixtures, 'counts.json'), 'utf8'));
const SHEET = { sheetW: 2500, sheetH: 1250, margin: 10, gap: 4 };

describe('DXF files from Inkscape nest by the fast estimate', () => {
  const pageErrors = [];
  let workbench; // the program, the browser and the page
  let page;

  before(async () => {
    workbench = await openEmptyWorkbench(pageErrors);
    page = workbench.page;
    for (const [id, value] of Object.entries({ ...SHEET, solverMode: 'fullnest' })) await setField(page, id, value);
  });
  after(() => closeWorkbench(workbench, pageErrors));

  // Adds the file as the only source (an R12 file names no units: the user picks millimetres)
  // and answers what the source manager and the open-contour audit say of it.
  const addOnly = async (name) => {
    await page.evaluate(() => [...bhSourceState.sources].forEach((source) => bhDeleteSource(source.id)));
    await page.setInputFiles('#bhSourceFiles', path.join(fixtures, name));
    if (name.includes('_R12')) {
      await page.waitForSelector('.bh-choice-dialog select');
      await page.selectOption('.bh-choice-dialog select', 'mm');
      await page.click('.bh-choice-dialog button.primary');
    }
    await page.waitForFunction(() => bhSourceState.sources.some((source) => source.type === 'dxf'), null, { timeout: 30000 });
    return page.evaluate(() => {
      const [source] = bhSourceState.sources;
      const audit = bhGetSourceGeometryAudit(source);
      return { info: source.dxfInfo, blocking: audit.blocking, open: audit.openContours, errors: document.getElementById('bhSourceImportErrors').hidden };
    });
  };

  for (const drawing of ['plate', 'lettering', 'oblique']) {
    for (const version of ['R12', 'R14']) {
      const name = `${drawing}_${version}.dxf`;
      const { parts, holes } = svgCounts[drawing];
      test(`${name}: ${parts} parts and ${holes} holes, nothing open, every part on the sheet`, async () => {
        const added = await addOnly(name);
        assert.deepEqual(added, {
          info: { version, units: 'mm', contours: parts + holes, parts, openContours: 0 },
          blocking: false,
          open: 0,
          errors: true,
        });
        await page.evaluate(() => bhEnsureAllForNesting());
        await page.waitForFunction((count) => window.__brennholtSourceReady === true && window.sourceArchive?.physicalParts?.length === count, parts, { timeout: 30000 });

        const run = await runToTheEnd(page);
        assert.equal(run.state, 'done ✓', run.status);
        assert.match(run.status, new RegExp(`${parts}/${parts} деталей · export готовий$`));
        const placed = await page.evaluate(() => window.__brennholtFullNestSheets.reduce((sum, sheet) => sum + sheet.plan.placed.length, 0));
        assert.equal(placed, parts);
      });
    }
  }
});
