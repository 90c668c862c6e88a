// The workbench's "Рама й отвори" tab in the running program: the editor hosted for the selected
// source, the hand-over back to source coordinates with its hole checks, and the production view
// (cutting plan, A4 pages, CSV cut list), and the outputs: the frame of every copy saved as SVG,
// the letters with holes as a new nesting source, and stale holes kept out of the composite.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, openRestoredWorkbench, startDesktop } from './desktop.mjs';

const svgOf = (body, w = 400, h = 120) => `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${w} ${h}" width="${w}mm" height="${h}mm">${body}</svg>`;
// I, L and H of 14 mm strokes, 100 mm high.
const LETTERS = svgOf('<path d="M10 10L24 10L24 110L10 110Z"/><path d="M60 10L74 10L74 96L120 96L120 110L60 110Z"/><path d="M160 10L174 10L174 53L216 53L216 10L230 10L230 110L216 110L216 67L174 67L174 110L160 110Z"/>');
const OPEN = svgOf('<path d="M10 10L24 10L24 110L10 110Z"/><path d="M60 10L90 60" fill="none" stroke="#000"/>');

describe('the mounting tab', { timeout: 600000 }, () => {
  let desktop;
  let browser;
  let page;
  let dialog;
  const pageErrors = [];

  before(async () => {
    dialog = mkdtempSync(path.join(tmpdir(), 'brennholt-dialog-'));
    desktop = await startDesktop({ env: { BRENNHOLT_TEST_SAVE_DIALOG: dialog } });
    browser = await launchBrowser();
    page = await openRestoredWorkbench(browser, desktop, pageErrors, { viewport: { width: 1500, height: 950 }, acceptDownloads: true });
  });

  after(async () => {
    await browser?.close();
    await desktop?.stop();
    rmSync(dialog, { recursive: true, force: true });
  });

  const addSource = (name, svg) => page.evaluate(([n, s]) => window.bhAddSvgSource(n, s, true).id, [name, svg]);
  const status = () => page.evaluate(() => document.getElementById('bhMountStatus')?.textContent ?? '');
  const ready = () => page.waitForFunction(() => window.BrennholtMountingWorkspace.ready(), null, { timeout: 180000 });
  // Gives the source a stored design with holes and a frame, as the editor leaves one.
  const designFrame = (id) =>
    page.evaluate((i) => {
      // eslint-disable-next-line no-undef
      const source = bhSourceById(i);
      source.mounting = { enabled: true, diameterMm: 4, edgeMm: 3, stepMm: 150, density: 100, editor: { inputKey: window.BrennholtMountingLetters.geometryKey(source), values: { frameEnabled: true } } };
    }, id);
  const pageCount = () => page.evaluate(() => document.querySelectorAll('#bhMountPages svg').length);
  const pagesShown = () => page.waitForFunction(() => document.querySelectorAll('#bhMountPages .bh-mount-a4 svg').length > 0, null, { timeout: 60000 });
  // Adds the letters as a source with a framed design and opens the tab on it.
  async function openDesigned(name) {
    await page.click('#nestingModeBtn');
    const id = await addSource(name, LETTERS);
    await designFrame(id);
    await page.click('#mountingModeBtn');
    await ready();
    return id;
  }

  test('an open cutting contour stops the tab; letters come back in source coordinates and unsafe holes are refused', async () => {
    await addSource('open.svg', OPEN);
    await page.click('#mountingModeBtn');
    await page.waitForFunction(() => document.getElementById('bhMountStatus')?.textContent !== '');
    assert.equal(await status(), 'Замкніть контури ПОРІЗКИ перед додаванням отворів.');

    const outcome = await page.evaluate(async () => {
      const W = window.BrennholtMountingWorkspace;
      const ring = (x0, y0, x1, y1) => [{ x: x0, y: y0 }, { x: x1, y: y0 }, { x: x1, y: y1 }, { x: x0, y: y1 }];
      const parts = [{ owner: 0, group: 'g0', polys: [ring(-300, 10, -286, 110)] }, { owner: 1, group: '', polys: [ring(-250, 10, -236, 110)] }, { owner: 2, group: '', polys: [ring(-200, 10, -186, 110)] }];
      const input = W.input(parts, 'neg', 'neg:1');
      const snapshot = await W.generate(input, { enabled: true, diameterMm: 4, stepMm: 150, edgeMm: 3, density: 100, editor: { inputKey: 'neg:1', values: { frameEnabled: true } } });
      const back = W.result(snapshot, input);
      const attempt = (change) => {
        const copy = JSON.parse(JSON.stringify(snapshot));
        change(copy.result);
        try {
          W.result(copy, input);
          return 'accepted';
        } catch (error) {
          return error.message;
        }
      };
      // A hole of letter 0 moved towards its left edge until 0.05 mm short of the clearance.
      const need = 4 / 2 + 3 + 0.099;
      const tooClose = attempt((r) => {
        const hole = r.holes.find((h) => h.owner === 0);
        hole.x = input.parts[0].polys[0][0].x + need - 0.05;
      });
      // A hole of the middle letter moved between the rails, where no post runs.
      const offBar = attempt((r) => {
        const hole = r.holes.find((h) => h.owner === 1);
        hole.y = (r.frame.rows[0] + r.frame.rows[1]) / 2;
      });
      return {
        origin: input.origin,
        holesInSource: back.holes.every((h) => h.x < -180 && h.x > -300),
        groups: [...new Set(back.holes.filter((h) => h.owner === 0).map((h) => h.group))],
        frameLeft: back.frame.bounds.x < -280,
        tooClose,
        offBar,
      };
    });
    assert.deepEqual(outcome.origin, { x: -300, y: 0 });
    assert.equal(outcome.holesInSource, true);
    assert.deepEqual(outcome.groups, ['g0']);
    assert.equal(outcome.frameLeft, true);
    assert.equal(outcome.tooClose, 'Unsafe letter fixing');
    assert.equal(outcome.offBar, 'Unsafe frame fixing');
  });

  test('production: pages of the cutting plan, a settings edit asks for a new plan, the CSV adds up', async () => {
    await openDesigned('letters.svg');
    const snapshot = await page.evaluate(() => window.BrennholtMountingWorkspace.snapshot());
    assert.ok(snapshot.result.frame, 'the frame of the saved state is built');
    // The cutting view computes at once; a changed field empties its pages.
    await page.click('#bhMountStockView');
    await pagesShown();
    await page.fill('#bhMountTrimDisplay', '10');
    assert.equal(await status(), 'Налаштування змінено — перерахуйте порізку.');
    assert.equal(await pageCount(), 0);
    await page.click('#bhMountPack');
    await pagesShown();
    assert.match(await status(), /^Хлистів: 1 · залишків: 0 · деталей: \d+ · Прямі заготовки; кутові торці виконати після розкрою\.$/);
    const titles = await page.evaluate(() => [...document.querySelectorAll('#bhMountPages svg')].map((svg) => svg.querySelector('text')?.textContent));
    assert.deepEqual(titles.slice(0, 3), ['BRENNHOLT · Схема рами', 'BRENNHOLT · Розміри й положення перемичок', 'BRENNHOLT · Карта розкрою']);

    // The pages printed to PDF in Chromium: a valid file of A4 landscape pages.
    const markup = await page.evaluate(() => [...document.querySelectorAll('#bhMountPages svg')].map((svg) => svg.outerHTML));
    const printer = await browser.newPage();
    const folder = mkdtempSync(path.join(tmpdir(), 'mount-pdf-'));
    try {
      await printer.setContent(`<!doctype html><style>@page{size:297mm 210mm;margin:0}body{margin:0}svg{display:block;width:297mm;height:210mm;page-break-after:always}</style>${markup.join('')}`);
      const pdf = path.join(folder, 'pages.pdf');
      await printer.pdf({ path: pdf, width: '297mm', height: '210mm', printBackground: true, preferCSSPageSize: true });
      execFileSync('qpdf', ['--check', pdf]);
      const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
      const [, w, h] = info.match(/Page size:\s+([\d.]+) x ([\d.]+) pts/);
      assert.ok(Math.abs(w - 842) < 0.5 && Math.abs(h - 595) < 0.5, `${w} × ${h} pt`);
      assert.match(info, new RegExp(`Pages:\\s+${markup.length}\\n`));
    } finally {
      await printer.close();
      rmSync(folder, { recursive: true, force: true });
    }

    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#bhMountStockCsv')]);
    assert.equal(download.suggestedFilename(), 'Brennholt_frame_cuts.csv');
    const text = readFileSync(await download.path(), 'utf8');
    const rows = text.replace(/^\ufeff/, '').split('\r\n').slice(1).map((line) => line.split(';').map((f) => f.slice(1, -1)));
    // One bar: the trims, the pieces with a kerf between neighbours, the saw cut after the last
    // piece and the remnant make the stock length.
    const lengths = rows.reduce((sum, r) => sum + Number(r[4]), 0);
    const bar = Number(rows[0][1]);
    const remnant = Number(rows[0][9]);
    const total = 2 * 10 + lengths + (rows.length - 1) * 3.2 + 3.2 + remnant;
    assert.ok(remnant > 0 && Math.abs(total - bar) < 0.02, `${total} vs ${bar}`);
    assert.deepEqual(pageErrors, []);
  });
  test('entering: the cutting fields refill only for another source, a container clears the tab, a new source opens with holes off', async () => {
    const framed = await openDesigned('framed.svg');
    await page.click('#bhMountStockView');
    await pagesShown();
    await page.fill('#bhMountKerfDisplay', '2');
    // Back on the same source: the typed kerf stays.
    await page.click('#nestingModeBtn');
    await page.click('#mountingModeBtn');
    await ready();
    assert.equal(await page.inputValue('#bhMountKerfDisplay'), '2');

    // A container is no source of the tab: the tab is cleared and says what to do.
    await page.click('#nestingModeBtn');
    const plate = await addSource('plate.svg', svgOf('<path d="M0 0L400 0L400 120L0 120Z"/>'));
    await page.evaluate((i) => window.BrennholtAPI.sources.setContainer(i), plate);
    await page.evaluate((i) => (bhSourceState.selectedId = i), plate);
    await page.click('#mountingModeBtn');
    await page.waitForFunction(() => document.getElementById('bhMountStatus').textContent === 'Виберіть макет у джерелах на вкладці «Розкладка».');
    assert.deepEqual(await page.evaluate(() => [window.BrennholtMountingWorkspace.owner(), document.getElementById('bhMountEditorTitle').textContent, document.querySelectorAll('#bhMountPages svg').length]), [null, '', 0]);

    // A source never designed opens with holes off, and with the default cutting fields.
    await page.click('#nestingModeBtn');
    await page.evaluate(() => window.BrennholtAPI.sources.setContainer(null));
    const plain = await addSource('plain.svg', LETTERS);
    await page.click('#mountingModeBtn');
    await ready();
    assert.deepEqual(await page.evaluate(() => [window.BrennholtMountingWorkspace.snapshot().values.enabled, document.getElementById('bhMountKerf').value]), [false, '3.2']);

    // The workbench generates the framed design again in the editor while the tab shows the plain
    // source: the tab lets go of it meanwhile and then shows the plain source's own design again.
    await page.evaluate((i) => {
      // eslint-disable-next-line no-undef
      bhSourceById(i).mounting.diameterMm = 5;
      window.BrennholtAPI.preparation.generateHoles(i);
    }, framed);
    // eslint-disable-next-line no-undef
    await page.waitForFunction((i) => !bhMountStale(bhSourceById(i)) && bhSourceById(i).mounting.generated.holes.every((h) => h.diameterMm === 5), framed, { timeout: 120000 });
    await ready();
    const shown = await page.evaluate(() => [window.BrennholtMountingWorkspace.owner().sourceId, window.BrennholtMountingWorkspace.snapshot().values.frameEnabled]);
    assert.deepEqual(shown, [plain, false]);
    assert.deepEqual(pageErrors, []);
  });

  test('the cutting view: a source whose geometry changed comes back without its old A4 pages; a caption focuses its field', async () => {
    const id = await openDesigned('regrouped.svg');
    await page.click('#bhMountStockView');
    await pagesShown();
    // A click on a caption (above its field) puts the cursor into the field shown beside it.
    for (const field of ['bhMountStock', 'bhMountKerf', 'bhMountRemnants']) {
      await page.locator(`#bhMountProduction label:has(> #${field})`).click({ position: { x: 3, y: 3 } });
      assert.equal(await page.evaluate(() => document.activeElement?.id), `${field}Display`);
    }

    // Entered again unchanged, the tab keeps the cutting view and its pages.
    await page.click('#nestingModeBtn');
    await page.click('#mountingModeBtn');
    await ready();
    assert.ok((await pageCount()) > 0);
    assert.equal(await page.isVisible('#bhMountProduction'), true);

    // The same source, its geometry changed in the source list (grouping switched on): its pages
    // were made for the old geometry, so the tab comes back on the editor without them.
    await page.click('#nestingModeBtn');
    await page.click(`.bh-source-row[data-source-id="${id}"] .bh-source-grouping`);
    await page.click('#mountingModeBtn');
    assert.equal(await pageCount(), 0);
    assert.equal(await page.isHidden('#bhMountProduction'), true);
    await ready();
    assert.deepEqual(pageErrors, []);
  });

  test('outputs: the frame of each copy as SVG, letters with holes to nesting, stale holes left out', async () => {
    await page.click('#nestingModeBtn');
    const name = '<a&"b>';
    const id = await addSource(name, LETTERS);
    await designFrame(id);
    // eslint-disable-next-line no-undef
    await page.evaluate((i) => (bhSourceById(i).qty = 2), id);
    await page.click('#mountingModeBtn');
    await ready();
    // The name stays text, and the first result with a frame puts out letters and frame.
    assert.equal(await page.evaluate(() => document.getElementById('bhMountEditorTitle').innerHTML), '&lt;a&amp;"b&gt;');
    await page.waitForFunction(() => document.getElementById('bhMountOutputScope').value === 'assembly' && !document.getElementById('bhMountSvg').disabled);

    const target = path.join(dialog, 'frame.svg');
    writeFileSync(path.join(dialog, 'answer'), target);
    await page.click('#bhMountMenuBtn');
    await page.click('#bhMountSvg');
    await page.waitForFunction(() => document.getElementById('bhMountStatus').textContent === 'Вивід виконано.');
    const request = JSON.parse(readFileSync(path.join(dialog, 'requests.jsonl'), 'utf8').trim().split('\n').at(-1));
    assert.equal(request.suggestedName, '<a&"b>_frame_holes.svg');
    execFileSync('xmllint', ['--noout', target]);
    const boxes = Object.fromEntries(
      execFileSync('inkscape', ['--query-all', target], { encoding: 'utf8', env: { ...process.env, HOME: dialog } })
        .trim()
        .split('\n')
        .map((line) => line.split(','))
        .map(([key, ...numbers]) => [key, numbers.map(Number)]),
    );
    const [frame0, frame1] = [boxes.Brennholt_Tube_Frame_0, boxes.Brennholt_Tube_Frame_1];
    assert.ok(frame0 && frame1, Object.keys(boxes).join(' '));
    // The second copy lies one drawing (400 mm) and the composite's gap (20 mm) to the right.
    const scale = 96 / 25.4; // Inkscape answers in CSS pixels
    assert.ok(Math.abs(frame1[0] - frame0[0] - 420 * scale) < 0.01 * scale, `${frame0[0]} → ${frame1[0]}`);
    assert.ok(Math.abs(frame1[1] - frame0[1]) < 1e-6);

    // The letters with holes, one copy, become a new source; the original leaves nesting.
    await page.click('#bhMountToNesting');
    await page.waitForFunction(() => document.getElementById('status').textContent.includes('Створено нове джерело з отворами.'));
    const made = await page.evaluate((parentId) => {
      const source = bhSourceState.sources.find((s) => s.mountingParentId === parentId);
      return {
        name: source.displayName,
        qty: source.qty,
        parentEnabled: bhSourceById(parentId).enabled,
        bookkeeping: /data-(brennholt|velmora)-/.test(source.svg),
        circles: (source.svg.match(/<circle/g) ?? []).length,
        holes: bhSourceById(parentId).mounting.generated.holes.length,
        tab: document.getElementById('nestingModeBtn').getAttribute('aria-selected'),
      };
    }, id);
    assert.deepEqual(made, { name: '<a&"b> · з отворами.svg', qty: 2, parentEnabled: false, bookkeeping: false, circles: made.holes, holes: made.holes, tab: 'true' });
    assert.ok(made.holes > 0);

    // A changed diameter makes the stored holes stale: none reach the composite until generated again.
    const stale = await page.evaluate((i) => {
      const source = bhSourceById(i);
      source.mounting.diameterMm = 6;
      bhMountOutputSourceId = i;
      try {
        return { stale: bhMountStale(source), holes: (window.bhBuildComposite([source]).match(/data-brennholt-mounting-hole/g) ?? []).length };
      } finally {
        bhMountOutputSourceId = null;
      }
    }, id);
    assert.deepEqual(stale, { stale: true, holes: 0 });
    // Generated again by the workbench, the design is current once more.
    await page.evaluate((i) => window.BrennholtAPI.preparation.generateHoles(i), id);
    await page.waitForFunction((i) => !bhMountStale(bhSourceById(i)) && bhSourceById(i).mounting.generated?.holes.length > 0, id, { timeout: 120000 });
    assert.deepEqual(pageErrors, []);
  });
});
