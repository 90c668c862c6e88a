// Nesting into offcuts through the real program and the real raster engine: an L-shaped offcut
// chosen in the source list is filled by RUN, the export is saved and checked with shapely; two
// offcuts take the parts one after the other; too many parts leave a list of unplaced parts and
// no export; a DXF drawing of an offcut (its outline a fit-point spline) imported as a source
// is chosen as the container in its row and filled by the fast estimate. Also the container
// drawing's size rules, its safety, and the loader's newest-wins.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { clickExport, closeWorkbench, openEmptyWorkbench, setField } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const checker = path.join(here, 'fixtures/irregular/check_container.py');
const dxfOffcut = path.resolve(here, '../../exchange/tests/fixtures/dxf/fit_spline_offcut_R2018.dxf');
const checkerOfSplines = path.resolve(here, '../../exchange/tests/fit_point_splines_test.py');
const MARGIN_MM = 10;
const GAP_MM = 5;
const RES_MM = 1;
const SLACK_MM = 0.01;
// 600 × 400 mm with a 200 × 150 mm notch at the top right.
const L_OUTLINE = [[0, 0], [400, 0], [400, 150], [600, 150], [600, 400], [0, 400]];
const L_SVG = `<svg xmlns="http://www.w3.org/2000/svg" width="600mm" height="400mm" viewBox="0 0 600 400"><path d="M${L_OUTLINE.map((p) => p.join(' ')).join(' L')} Z"/></svg>`;
const WIDE_SVG = '<svg xmlns="http://www.w3.org/2000/svg" width="700mm" height="450mm" viewBox="0 0 700 450"><rect width="700" height="450"/></svg>';
const svgDoc = (body, w, h) => `<svg xmlns="http://www.w3.org/2000/svg" width="${w}mm" height="${h}mm" viewBox="0 0 ${w} ${h}">${body}</svg>`;
// Eight plates of several shapes, about a third of the offcut's area.
const PARTS_SVG = svgDoc(
  [
    '<rect x="0" y="0" width="160" height="90"/>',
    '<rect x="170" y="0" width="120" height="80"/>',
    '<rect x="300" y="0" width="120" height="80"/>',
    '<rect x="0" y="100" width="90" height="60"/>',
    '<rect x="100" y="100" width="90" height="60"/>',
    // A round disc in cubic curves (the checker reads no arcs).
    '<path d="M210 140 C210 118 228 100 250 100 C272 100 290 118 290 140 C290 162 272 180 250 180 C228 180 210 162 210 140 Z"/>',
    '<path d="M300 100 L420 100 L360 190 Z"/>',
    '<path d="M0 200 H100 V230 H40 V290 H0 Z"/>',
  ].join(''),
  430,
  300,
);
const row = (count, w, h, y) => Array.from({ length: count }, (_, i) => `<rect x="${i * (w + 10)}" y="${y}" width="${w}" height="${h}"/>`).join('');
// Twelve plates of 150 × 100 mm: more than the offcut takes besides the eight above.
const MORE_SVG = svgDoc(row(6, 150, 100, 0) + row(6, 150, 100, 110), 960, 210);

describe('irregular containers through the real program', () => {
  let desktop;
  let browser;
  let page;
  let dialog;
  const pageErrors = [];
  const ids = {};

  const answerDialog = (answer) => writeFileSync(path.join(dialog, 'answer'), answer);
  const set = (id, value) => setField(page, id, value);
  const chooseContainers = (names) =>
    page.evaluate(async (list) => {
      const result = await bhSetSourceContainers(list.map((name) => bhSourceState.sources.find((s) => s.displayName === name).id));
      return result === true;
    }, names);
  async function run() {
    await page.waitForFunction(() => window.__brennholtSourceReady === true && !irContainerLoading && !document.getElementById('irRun').disabled, null, { timeout: 30000 });
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.irRunning === true, null, { timeout: 15000 });
    await page.waitForFunction(() => window.irRunning === false && !window.bhAnySolverBusy(), null, { timeout: 180000 });
    return page.evaluate(() => ({
      status: document.getElementById('status').textContent,
      state: document.getElementById('irState').textContent,
      exportEnabled: !document.getElementById('export').disabled,
      published: Boolean(window.__brennholtIrregularExportSvg),
      unplacedShown: !document.getElementById('unplacedResult').hidden,
      frames: window.__brennholtIrregularExportSvg?.getAttribute('data-velmora-irregular-frames') ?? null,
      sheets: (window.__brennholtIrregularSheets ?? []).map((entry) => entry.plan.placed.map((p) => p.item.part.index)),
    }));
  }

  before(async () => {
    ({ desktop, browser, page, dialog } = await openEmptyWorkbench(pageErrors));
  });
  after(() => closeWorkbench({ browser, desktop, dialog }, pageErrors));

  test('RUN fills the L-shaped offcut, the export is saved, and every part lies inside the margin with the gap kept', async () => {
    for (const [name, svg] of [['parts.svg', PARTS_SVG], ['offcut-L.svg', L_SVG]]) {
      ids[name] = await page.evaluate(([name, svg]) => bhAddSvgSource(name, svg, false).id, [name, svg]);
    }
    await set('sheetMode', 'irregular');
    await set('solverMode', 'fullnest');
    await set('margin', MARGIN_MM);
    await set('gap', GAP_MM);
    await set('irRes', RES_MM);
    assert.equal(await chooseContainers(['offcut-L.svg']), true);
    const prepared = await page.evaluate(() => [irContainerPrepared.widthMm, irContainerPrepared.heightMm, irContainerPrepared.edgePx, irContainerPrepared.sizeSource]);
    assert.deepEqual(prepared, [600, 400, 10, 'SVG physical width/height']);

    const result = await run();
    assert.match(result.status, /^✓ /);
    assert.equal(result.state, 'done');
    assert.equal(result.exportEnabled, true);
    assert.equal(result.unplacedShown, false);
    const placed = await page.evaluate(() => window.__brennholtIrregularExportSvg.querySelectorAll('g.ir-part').length);
    assert.equal(placed, 8);

    const target = path.join(dialog, 'offcut.svg');
    answerDialog(target);
    await clickExport(page);
    await page.waitForFunction(() => /^SVG ✓/.test(document.getElementById('bh0325OutputStatus')?.textContent ?? ''), null, { timeout: 30000 });
    assert.match(readFileSync(target, 'utf8'), /^<\?xml/);
    const check = JSON.parse(execFileSync('/usr/bin/python3', [checker, target, String(MARGIN_MM), '0.01', JSON.stringify(L_OUTLINE)], { encoding: 'utf8' }));
    assert.equal(check.parts, 8);
    assert.deepEqual(check.outside, {}, JSON.stringify(check.bounds));
    assert.ok(check.maxOverlapMm2 < 1e-6, `overlap ${check.maxOverlapMm2}`);
    assert.ok(check.minDistanceMm >= GAP_MM - SLACK_MM, `closest parts ${check.minDistanceMm} mm apart`);
  });

  test('two offcuts: the parts flow from the first into the second and the export lists both frames', async () => {
    ids['more.svg'] = await page.evaluate((svg) => bhAddSvgSource('more.svg', svg, false).id, MORE_SVG);
    await page.evaluate((svg) => bhAddSvgSource('offcut-wide.svg', svg, false), WIDE_SVG);
    assert.equal(await chooseContainers(['offcut-L.svg', 'offcut-wide.svg']), true);
    const result = await run();
    assert.equal(result.state, 'done', result.status);
    assert.equal(result.sheets.length, 2);
    assert.equal(result.sheets.flat().length, 20);
    assert.equal(result.exportEnabled, true);
    const frames = JSON.parse(result.frames);
    assert.deepEqual(
      frames.map((f) => [f.xMm, f.yMm, f.widthMm, f.heightMm, f.name]),
      [
        [0, 0, 600, 400, 'offcut-L.svg'],
        [600, 0, 700, 450, 'offcut-wide.svg'],
      ],
    );
    assert.equal(await page.evaluate(() => document.querySelectorAll('#resultViewer .bh-sheet-card').length), 2);
  });

  test('too many parts for one offcut: the unplaced parts are listed and export stays disabled', async () => {
    assert.equal(await chooseContainers(['offcut-L.svg']), true);
    const result = await run();
    assert.equal(result.state, 'no full fit');
    assert.equal(result.published, false);
    assert.equal(result.exportEnabled, false);
    assert.equal(result.unplacedShown, true);
    assert.match(result.status, /^Нерегулярний контейнер: розміщено \d+\/\d+, нерозміщено [1-9]\d*\.$/);
  });

  test('a DXF offcut chosen as the container in its row takes a fast-estimate run', async () => {
    await page.evaluate((keep) => bhSourceState.sources.filter((s) => s.displayName !== keep).forEach((s) => bhDeleteSource(s.id)), 'parts.svg');
    await page.setInputFiles('#bhSourceFiles', dxfOffcut);
    await page.waitForFunction(() => bhSourceState.sources.some((source) => source.type === 'dxf'));
    await page.locator('#bhSourceList .bh-source-row', { hasText: 'fit_spline_offcut_R2018.dxf' }).locator('.bh-source-container').click();
    await page.waitForFunction(() => bhSourceState.containerIds.length === 1 && !irContainerLoading && irContainerPrepared);
    assert.equal(await page.textContent('#irMeta'), 'Контейнери: 1 · fit_spline_offcut_R2018.dxf');

    const result = await run();
    assert.equal(result.state, 'done', result.status);
    assert.match(result.status, /^✓ /);
    assert.equal(result.exportEnabled, true);
    assert.equal(await page.evaluate(() => window.__brennholtIrregularExportSvg.querySelectorAll('g.ir-part').length), 8);

    // Every part lies inside the offcut as ezdxf interpolates its outline (the reference of the
    // fit-point spline check), moved as the preview moves the drawing (its box to the origin, y
    // down), at least the margin from the curved edge and the gap from the others.
    const outline = JSON.parse(
      execFileSync('/usr/bin/python3', ['-c', [
        'import json, sys, ezdxf',
        'sys.path.insert(0, sys.argv[2])',
        'from fit_point_splines_test import reference_curve',
        'spline = next(e for e in ezdxf.readfile(sys.argv[1]).modelspace() if e.dxftype() == "SPLINE")',
        'points = list(reference_curve(spline).approximate(1500))',
        'left, top = min(p.x for p in points), max(p.y for p in points)',
        'print(json.dumps([[round(p.x - left, 4), round(top - p.y, 4)] for p in points]))',
      ].join('\n'), dxfOffcut, path.dirname(checkerOfSplines)], { encoding: 'utf8' }),
    );
    const target = path.join(dialog, 'dxf-offcut.svg');
    answerDialog(target);
    await clickExport(page);
    await page.waitForFunction(() => /^SVG ✓/.test(document.getElementById('bh0325OutputStatus')?.textContent ?? ''), null, { timeout: 30000 });
    const check = JSON.parse(execFileSync('/usr/bin/python3', [checker, target, String(MARGIN_MM), String(SLACK_MM), JSON.stringify(outline)], { encoding: 'utf8' }));
    assert.equal(check.parts, 8);
    assert.deepEqual(check.outside, {}, JSON.stringify(check.bounds));
    assert.ok(check.maxOverlapMm2 < 1e-6, `overlap ${check.maxOverlapMm2}`);
    assert.ok(check.minBoundaryMm >= MARGIN_MM - SLACK_MM, `a part ${check.minBoundaryMm} mm from the offcut's edge`);
    assert.ok(check.minDistanceMm >= GAP_MM - SLACK_MM, `closest parts ${check.minDistanceMm} mm apart`);
  });

  test('container drawings: sizes, units, limits, the margin, newest load wins, and nothing runs or loads', async () => {
    const requests = [];
    const onRequest = (request) => requests.push(request.url());
    page.on('request', onRequest);
    const outcome = await page.evaluate(async () => {
      const svg = (attributes, body = '<rect width="100%" height="100%"/>') => `<svg xmlns="http://www.w3.org/2000/svg" ${attributes}>${body}</svg>`;
      const size = (text, res = 1, margin = 0) =>
        __irRasterizeContainer(text, res, margin).then(
          (c) => [Number(c.widthMm.toFixed(3)), Number(c.heightMm.toFixed(3)), c.sizeSource],
          (e) => e.message,
        );
      window.__e2eRan = 0;
      const hostile = svg(
        'width="100mm" height="50mm" viewBox="0 0 100 50" onload="window.__e2eRan++"',
        '<script>window.__e2eRan++</script><rect width="100" height="50" onclick="window.__e2eRan++"/>' +
          '<image href="http://127.0.0.1:9/x.png" width="10" height="10"/><use href="http://127.0.0.1:9/a.svg#b"/>' +
          '<foreignObject width="10" height="10"><iframe xmlns="http://www.w3.org/1999/xhtml" src="http://127.0.0.1:9/f"></iframe></foreignObject>' +
          '<rect width="10" height="10" fill="url(http://127.0.0.1:9/p.svg#p)"/>',
      );
      const hostileLoad = await __velmoraLoadSharedContainerFile({ name: 'hostile.svg', text: async () => hostile }, 'file');
      const shown = document.getElementById('irSvgViewer').innerHTML;
      // Two quick loads: the first is overtaken and gives nothing; the second is kept.
      const first = __velmoraLoadSharedContainerFile({ name: 'first.svg', text: async () => svg('width="300mm" height="200mm" viewBox="0 0 300 200"') }, 'file');
      const second = __velmoraLoadSharedContainerFile({ name: 'second.svg', text: async () => svg('width="120mm" height="80mm" viewBox="0 0 120 80"') }, 'file');
      const loads = [await first, await second, irContainerName, irContainerPrepared.widthMm];
      return {
        widthRatio: await size(svg('width="200mm" viewBox="0 0 400 100"')),
        unitless: await size('<svg xmlns="http://www.w3.org/2000/svg" width="300" height="200"><rect width="300" height="200"/></svg>'),
        percent: await size('<svg xmlns="http://www.w3.org/2000/svg" width="100%" height="100%"><rect width="100" height="100"/></svg>'),
        inches: await size(svg('width="10in" height="5in" viewBox="0 0 10 5"'), 2),
        pixels: await size(svg('width="12px" height="12px" viewBox="0 0 12 12"')),
        exponent: await size(svg('width="2e2" height="1e2" viewBox="0 0 50 25"')),
        tooLarge: await size(svg('width="800mm" height="800mm" viewBox="0 0 800 800"'), 0.1),
        eroded: await size(svg('width="20mm" height="20mm" viewBox="0 0 20 20"'), 1, 15),
        empty: await size(svg('width="20mm" height="20mm" viewBox="0 0 20 20"', '<g/>')),
        notSvg: await size('<html xmlns="http://www.w3.org/1999/xhtml"/>'),
        broken: await size('<svg xmlns="http://www.w3.org/2000/svg"><rect'),
        noSize: await size('<svg xmlns="http://www.w3.org/2000/svg"><rect width="10" height="10"/></svg>'),
        hostileLoad,
        ran: window.__e2eRan,
        shownHostile: /script|onload|onclick|foreignObject|127\.0\.0\.1/i.test(shown),
        loads,
      };
    });
    await page.waitForTimeout(300);
    page.off('request', onRequest);
    assert.deepEqual(outcome, {
      widthRatio: [200, 50, 'SVG width + viewBox ratio'],
      unitless: [300, 200, 'SVG physical width/height'],
      percent: [100, 100, 'viewBox (1 unit = 1 mm)'],
      inches: [254, 127, 'SVG physical width/height'],
      pixels: [3.175, 3.175, 'SVG physical width/height'],
      exponent: [50, 25, 'viewBox (1 unit = 1 mm)'],
      tooLarge: 'Container raster завеликий: 8000×8000px (64.0 MP). Збільш raster mm/px.',
      eroded: 'Після edge margin контейнер став порожнім.',
      empty: 'Container raster порожній. Перевір замкнений контур SVG.',
      notSvg: 'Container: файл не є SVG',
      broken: 'Container SVG parse error',
      noSize: 'Container SVG: потрібен viewBox або коректні width + height. Sheet W/H більше не використовуються як fallback.',
      hostileLoad: true,
      ran: 0,
      shownHostile: false,
      loads: [undefined, true, 'second.svg', 120],
    });
    assert.deepEqual(requests.filter((url) => url.includes('127.0.0.1:9')), []);
  });
});
