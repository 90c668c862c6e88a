// A script lettering that nests also exports, through the real program and engines. The
// fixture is "ABCDEFG HIJK" in a script capitals face (rsfs10, 110 px) turned into paths by
// Inkscape (`inkscape --export-text-to-path --export-plain-svg`), as a sign maker gets it: 30
// outlines, among them a speck of 0.1 mm² that crosses itself and the outline of the C, and a
// speck of 0.004 mm² across the outline of the J, which vanishes at the curve tolerance. The
// lettering is nested by the fast estimate and by maximum compression and saved as SVG and DXF;
// every nested part is in each file (parts counted with shapely), the specks with their
// letters. A stray speck on no letter is named at import, in both languages, and left out.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { closeWorkbench, openEmptyWorkbench, replaceSource, saveSvgAndDxf, setField, shortTivverSearch } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const LETTERING = path.join(here, 'fixtures/script_lettering/script_capitals_paths.svg');
const checkLayout = path.join(here, 'fixtures/fast_estimate/check_layout.py');
const PARTS = 12; // eleven letters; the bar of the F is an island of its own
const CONTOURS = 30;
const SPECK_MM = 1; // an exported ring whose box is smaller is a speck, not a part
const SHEET = { sheetW: 1200, sheetH: 500, margin: 10, gap: 4 };

describe('a script lettering with specks and crossing outlines nests and exports', () => {
  const pageErrors = [];
  let workbench;
  let page;

  before(async () => {
    workbench = await openEmptyWorkbench(pageErrors);
    page = workbench.page;
    await page.setInputFiles('#bhSourceFiles', LETTERING);
    await page.waitForFunction((parts) => window.__brennholtSourceReady === true && window.sourceArchive?.physicalParts?.length === parts, PARTS, { timeout: 30000 });
    for (const [id, value] of Object.entries({ ...SHEET, rotationSearch: '90', uiTivverRuns: 1, bh0325WorkersSelect: 2 })) await setField(page, id, value);
    await shortTivverSearch(page);
  });
  after(() => closeWorkbench(workbench, pageErrors));

  const sourceLine = () => page.evaluate(() => document.querySelector('.bh-source-meta').textContent);
  const geometryPanel = () => page.evaluate(() => (document.getElementById('brennholtSourceGeometryAlert').hidden ? '' : document.getElementById('brennholtSourceGeometryAlert').textContent));

  async function nest(solver) {
    await setField(page, 'solverMode', solver);
    await page.click('#bhPrimaryDesktopButton');
    const running = solver === 'tivver' ? 'tivverRunning' : 'fsRunning';
    await page.waitForFunction((flag) => window[flag] === true, running, { timeout: 30000 });
    await page.waitForFunction((flag) => window[flag] === false && !window.bhAnySolverBusy(), running, { timeout: 180000 });
    return page.evaluate(() => document.getElementById('status').textContent);
  }

  // Saves the shown result as SVG and as DXF (R2000, millimetres); answers each file's
  // measurement and the output line of the save.
  async function exported(name) {
    const files = await saveSvgAndDxf(page, workbench.dialog, name);
    return files.map(({ file, line }) => {
      const check = JSON.parse(execFileSync('/usr/bin/python3', [checkLayout, file], { encoding: 'utf8' }));
      const boxes = Object.values(check.parts);
      const isSpeck = ([x0, y0, x1, y1]) => Math.max(x1 - x0, y1 - y0) < SPECK_MM;
      const large = boxes.filter((box) => !isSpeck(box));
      // A speck that stands as a ring of its own (in the DXF) lies within its letter's box.
      const inside = (s, p) => s[0] >= p[0] - SPECK_MM && s[1] >= p[1] - SPECK_MM && s[2] <= p[2] + SPECK_MM && s[3] <= p[3] + SPECK_MM;
      const strays = boxes.filter((box) => isSpeck(box) && !large.some((part) => inside(box, part))).length;
      return { file: path.basename(file), line, parts: large.length, specks: boxes.length - large.length, strays, areaMm2: check.areaMm2, maxOverlapMm2: check.maxOverlapMm2 };
    });
  }

  test('the import puts every one of the 30 outlines in a part; nothing is named as left out', async () => {
    const archive = await page.evaluate(() => ({
      check: window.sourceArchive.mappingCheck,
      ready: window.sourceArchive.mappingReady,
      specks: window.sourceArchive.items.filter((item) => item.brennholtMaterialSign === 0).length,
    }));
    assert.equal(archive.ready, true, JSON.stringify(archive.check));
    assert.deepEqual([archive.check.originalContours, archive.check.mismatches, archive.check.leftOut], [CONTOURS, 0, 0]);
    assert.equal(archive.specks, 1, 'the speck across the J goes with the J');
    assert.match(await sourceLine(), /^SVG · 12 деталей · \d+ отвор/);
    assert.equal(await geometryPanel(), '');
  });

  const areas = [];
  for (const [solver, name] of [['fullnest', 'fast estimate'], ['tivver', 'maximum compression']]) {
    test(`${name}: the SVG and the DXF hold every nested part`, async () => {
      const status = await nest(solver);
      const result = await page.evaluate(() => ({
        placed: window.__velmoraExportPlacedGroups(window.bhResolveProductionPreview().preview).length,
        check: window.tivverRenderedSvg?.getAttribute('data-velmora-geometry-check'),
      }));
      assert.equal(result.placed, PARTS, status);
      if (solver === 'tivver') assert.equal(result.check, 'OK', status);
      for (const check of await exported(solver)) {
        assert.match(check.line, new RegExp(`✓ · ${CONTOURS}/${CONTOURS} контурів · ${PARTS} фіз`), check.file);
        assert.equal(check.parts, PARTS, JSON.stringify(check));
        // The two specks cross their letters' outlines: in the DXF they are rings of their own.
        assert.deepEqual([check.specks, check.strays], check.file.endsWith('.dxf') ? [2, 0] : [0, 0], JSON.stringify(check));
        assert.ok(check.maxOverlapMm2 < 0.2, JSON.stringify(check));
        areas.push(check.areaMm2);
      }
      // SVG and DXF, of both layouts, cover the same material.
      assert.ok(Math.max(...areas) - Math.min(...areas) < 1e-3 * Math.max(...areas), JSON.stringify(areas));
    });
  }

  test('a stray speck on no letter is named at import in both languages, left out, and the rest exports', async () => {
    const stray = readFileSync(LETTERING, 'utf8').replace('</svg>', '<path d="M 1050 30 l 0.04 0 l 0 0.04 z" /></svg>');
    const previous = await page.evaluate(() => bhSourceState.sources[0].id);
    await replaceSource(page, previous, 'script_stray_speck', stray);
    assert.match(await sourceLine(), / · ПОЗА ДЕТАЛЯМИ: 1$/);
    assert.equal(
      await geometryPanel(),
      'КОНТУРИ ПОЗА ДЕТАЛЯМИ · 1 контур поза деталями, без площі при точності кривих 0.05 мм (площа <0.001 мм²): не розкладено й не експортовано.',
    );
    await page.click('#uiLanguageEn');
    await page.waitForFunction(() => / · LEFT OUT: 1$/.test(document.querySelector('.bh-source-meta')?.textContent ?? ''), null, { timeout: 10000 });
    assert.equal(await geometryPanel(), 'CONTOURS LEFT OUT · 1 contour on no part, with no area at the curve tolerance of 0.05 mm (area <0.001 mm²): neither nested nor exported.');
    await nest('fullnest');
    const [svg, dxf] = await exported('stray');
    assert.match(svg.line, new RegExp(`^SVG ✓ · ${CONTOURS}/${CONTOURS} contours · 1 left out \\(on no part\\) · ${PARTS} parts`));
    for (const check of [svg, dxf]) assert.deepEqual([check.parts, check.strays], [PARTS, 0], JSON.stringify(check));
    await page.click('#uiLanguageUk');
  });
});
