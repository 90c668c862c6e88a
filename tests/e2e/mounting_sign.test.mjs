// The mounting tab on a sign of fifteen letters, with the workbench in English and inches: the
// tab's unit selector and inch cutting fields (remnants in the count form), English pages in
// inches whose texts overlap nowhere (measured in the page), printing through the host, the
// English cut list with its remnants; then the letters with holes as a new source and the tab on
// that drawing; and the editor's rail spacing wrapper against the native command.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { launchBrowser, openRestoredWorkbench, startDesktop } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SIGN = readFileSync(path.join(here, 'fixtures/lettering/schreinerei_dejavu_condensed.svg'), 'utf8');
const NAME = 'schreinerei.svg';
const MM_PER_INCH = 25.4;
const OPEN = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="100mm" height="100mm"><path d="M10 10L20 10L20 90L10 90Z"/><path d="M40 10L70 60" fill="none" stroke="#000"/></svg>';

describe('the mounting tab on a sign of 15 letters in English and inches', { timeout: 900000 }, () => {
  let desktop;
  let browser;
  let page;
  let sourceId;
  const pageErrors = [];

  before(async () => {
    desktop = await startDesktop();
    browser = await launchBrowser();
    page = await openRestoredWorkbench(browser, desktop, pageErrors, { viewport: { width: 1500, height: 950 }, acceptDownloads: true });
  });

  after(async () => {
    await browser?.close();
    await desktop?.stop();
  });

  const text = (id) => page.evaluate((i) => document.getElementById(i)?.textContent ?? '', id);
  const ready = () => page.waitForFunction(() => window.BrennholtMountingWorkspace.ready(), null, { timeout: 300000 });

  test('English and inches: inch fields, count-form remnants, English inch pages without overlaps that print, an English cut list', async () => {
    await page.click('#uiLanguageEn');
    await page.evaluate(() => window.BrennholtUnits.set('in'));
    // The tab's refusals of a drawing, in English.
    await page.evaluate((svg) => window.bhAddSvgSource('open.svg', svg, true), OPEN);
    await page.click('#mountingModeBtn');
    await page.waitForFunction(() => document.getElementById('bhMountStatus').textContent !== '');
    assert.equal(await text('bhMountStatus'), 'Close CUT contours before adding holes.');
    assert.equal(await page.evaluate(() => window.BrennholtMountingI18n.translateText('Не знайдено замкненої геометрії букв.')), 'No closed letter material found.');
    await page.click('#nestingModeBtn');
    sourceId = await page.evaluate(([name, svg]) => window.bhAddSvgSource(name, svg, true).id, [NAME, SIGN]);
    await page.evaluate((id) => {
      const source = bhSourceById(id);
      source.qty = 2;
      // A frame with crossmembers behind every letter: many leaders on the scheme.
      source.mounting = { enabled: true, diameterMm: 4, edgeMm: 3, stepMm: 150, density: 100, editor: { inputKey: window.BrennholtMountingLetters.geometryKey(source), values: { frameEnabled: true, frameBraceGap: 0, frameBraceStep: 100 } } };
    }, sourceId);
    await page.click('#mountingModeBtn');
    await ready();
    assert.equal(await page.evaluate(() => window.BrennholtMountingLetters.parts(bhSourceById(bhSourceState.selectedId)).length), 15);

    // The tab's head and unit selector, in English and inches like the workbench.
    assert.equal(await page.locator('#bhMountUnit').inputValue(), 'in');
    assert.equal(await page.isVisible('#bhMountUnit'), true);
    assert.deepEqual(await Promise.all(['bhMountGeometryView', 'bhMountStockView', 'bhMountToNesting', 'bhMountSend'].map(text)), ['Frame & holes', 'Cutting / A4', 'Letters with holes → nesting', 'SEND TO COREL']);

    await page.click('#bhMountStockView');
    await page.waitForFunction(() => document.querySelectorAll('#bhMountPages svg').length > 0, null, { timeout: 60000 });
    const labels = await page.evaluate(() => [...document.querySelectorAll('#bhMountProduction label, #bhMountProduction button')].map((e) => e.firstChild.textContent.trim()));
    assert.deepEqual(labels, ['Stock bar length, in', 'Kerf, in', 'End trim, in', 'Keep remnants from, in', 'Available remnants, in', 'Recalculate cutting', 'Print A4 / PDF', 'CSV cut list']);
    assert.equal(await page.inputValue('#bhMountStockDisplay'), '236.22047244');

    // Inches into the fields, millimetres behind them.
    await page.fill('#bhMountKerfDisplay', '0.125');
    assert.equal(await text('bhMountStatus'), 'Settings changed — recalculate cutting.');
    await page.fill('#bhMountRemnantsDisplay', '2x48, 40');
    await page.fill('#bhMountMinRemnantDisplay', '2');
    assert.deepEqual(await page.evaluate(() => ['bhMountKerf', 'bhMountRemnants', 'bhMountMinRemnant'].map((id) => document.getElementById(id).value)), ['3.175', '1219.2, 1219.2, 1016', '50.8']);

    // Print: the pages go to the host, which stages them in the workbench's page and prints it.
    await page.evaluate(() => {
      window.__printed = [];
      window.print = () => window.__printed.push(document.querySelectorAll('#bhCompositePrintHost .bh-composite-print-page svg').length);
    });
    await page.click('#bhMountPrint');
    await page.waitForFunction(() => window.__printed.length === 1, null, { timeout: 60000 });
    const shown = await page.evaluate(() => document.querySelectorAll('#bhMountPages svg').length);
    assert.deepEqual(await page.evaluate(() => window.__printed), [shown]);
    assert.match(await text('bhMountStatus'), /^Stock bars: \d+ · remnants: 3 · pieces: \d+ · Cut straight blanks first; bevel the ends after stock cutting\.$/);
    // What the browser's print dialog prints of the page: the staged pages alone, A4 landscape.
    const folder = mkdtempSync(path.join(tmpdir(), 'mount-print-'));
    try {
      const pdf = path.join(folder, 'print.pdf');
      await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
      const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
      assert.match(info, new RegExp(`Pages:\\s+${shown}\\n`));
      assert.match(info, /Page size:\s+841\.9\d* x 594\.9\d* pts/);
      const printed = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
      assert.match(printed, /BRENNHOLT · Frame assembly/);
      assert.match(printed, new RegExp(`Page ${shown} / ${shown}`));
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }

    // Every text of every page: English, lengths in inches, and no two text boxes overlapping.
    const pages = await page.evaluate(() =>
      [...document.querySelectorAll('#bhMountPages svg')].map((svg) => {
        const toPage = svg.getScreenCTM().inverse();
        const boxes = [...svg.querySelectorAll('text')].map((node) => {
          const b = node.getBBox();
          const m = toPage.multiply(node.getScreenCTM());
          const corners = [[b.x, b.y], [b.x + b.width, b.y], [b.x, b.y + b.height], [b.x + b.width, b.y + b.height]].map(([x, y]) => [m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f]);
          const xs = corners.map((c) => c[0]);
          const ys = corners.map((c) => c[1]);
          return { text: node.textContent, size: Number(node.getAttribute('font-size')), x0: Math.min(...xs), y0: Math.min(...ys), x1: Math.max(...xs), y1: Math.max(...ys) };
        });
        return boxes;
      }),
    );
    assert.deepEqual([...new Set(pages.map((boxes) => boxes[0].text))], ['BRENNHOLT · Frame assembly', 'BRENNHOLT · Crossmember dimensions and positions', 'BRENNHOLT · Stock cutting layout', 'BRENNHOLT · Detailed cut list']);
    const overlaps = [];
    pages.forEach((boxes, p) => {
      for (const box of boxes) {
        assert.ok(box.size >= 2.7 && box.size <= 4.5, `page ${p + 1}: "${box.text}" at ${box.size}`);
        assert.doesNotMatch(box.text, /[\u0400-\u04ff]|\bmm\b/, `page ${p + 1}: "${box.text}"`);
        assert.ok(box.x0 >= 0 && box.x1 <= 297 && box.y0 >= 0 && box.y1 <= 210, `page ${p + 1}: "${box.text}" off the page`);
      }
      for (let i = 0; i < boxes.length; i++) {
        for (let j = i + 1; j < boxes.length; j++) {
          const [a, b] = [boxes[i], boxes[j]];
          if (a.x0 < b.x1 - 0.01 && b.x0 < a.x1 - 0.01 && a.y0 < b.y1 - 0.01 && b.y0 < a.y1 - 0.01) overlaps.push(`page ${p + 1}: "${a.text}" / "${b.text}"`);
        }
      }
    });
    assert.deepEqual(overlaps, []);
    const scheme = pages[0].map((box) => box.text);
    assert.ok(scheme.some((t) => /^FRAME · [\d.]+ × [\d.]+ in · 2 pcs$/.test(t)), scheme.join(' | '));
    const leaders = scheme.filter((t) => /^M\d+: [\d.]+$/.test(t));
    assert.ok(leaders.length >= 10, `${leaders.length} leaders`);

    // Bars keep their remnant only from 2 in on.
    const heads = pages[2].map((box) => box.text).filter((t) => /^(Stock bar|Remnant) \d+ · /.test(t));
    assert.ok(heads.length >= 4);
    for (const head of heads) {
      const free = Number(head.match(/free ([\d.]+) in/)[1]);
      assert.equal(head.endsWith(' · keep'), free >= 2, head);
    }

    // The cut list: English header in inches; per bar the trims, pieces, kerfs, the saw cut
    // before the remnant and the remnant make the bar; a stock bar names the stock setting.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#bhMountStockCsv')]);
    const rows = readFileSync(await download.path(), 'utf8').replace(/^\ufeff/, '').split('\r\n').map((line) => line.split(';').map((f) => f.slice(1, -1)));
    assert.deepEqual(rows[0], ['Stock bar', 'Stock length in', 'Mark', 'Copy', 'Length in', 'Start in', 'End in', 'Cut 1°', 'Cut 2°', 'Remnant in']);
    const bars = new Map();
    for (const row of rows.slice(1)) bars.set(row[0], [...(bars.get(row[0]) ?? []), row]);
    for (const [bar, cuts] of bars) {
      const length = Number(cuts[0][1]);
      const remnant = Number(cuts[0][9]);
      const total = cuts.reduce((sum, row) => sum + Number(row[4]), 0) + (cuts.length - 1) * 0.125 + (remnant > 0 ? 0.125 + remnant : 0);
      assert.ok(remnant === 0 ? total <= length + 1e-5 && length - total < 0.125 : Math.abs(total - length) < 1e-5, `bar ${bar}: ${total} of ${length}`);
      assert.match(cuts[0][4], /^\d+\.\d{6}$/);
    }
    assert.ok([...bars.values()].some((cuts) => cuts[0][1] === (6000 / MM_PER_INCH).toFixed(6)));
    assert.deepEqual(pageErrors, []);
  });

  test('letters with holes to nesting, then the tab on the new drawing', async () => {
    await page.click('#bhMountGeometryView');
    await page.click('#bhMountToNesting');
    await page.waitForFunction(() => document.getElementById('status').textContent.includes('A new source with holes was created.'));
    await page.click('#mountingModeBtn');
    await ready();
    const tab = await page.evaluate((parentId) => {
      const made = bhSourceState.sources.find((s) => s.mountingParentId === parentId);
      const letters = window.BrennholtMountingLetters;
      const snapshot = window.BrennholtMountingWorkspace.snapshot();
      return {
        shown: window.BrennholtMountingWorkspace.owner().sourceId === made.id,
        title: document.getElementById('bhMountEditorTitle').textContent,
        status: document.getElementById('bhMountStatus').textContent,
        pages: document.querySelectorAll('#bhMountPages svg').length,
        cutting: !document.getElementById('bhMountProduction').hidden,
        drilled: (made.svg.match(/data-mount-drilled="1"/g) ?? []).length,
        rings: letters.parts(made).map((part) => part.polys.length),
        parentRings: letters.parts(bhSourceById(parentId)).map((part) => part.polys.length),
        holesOn: snapshot.values.enabled,
        frameOn: snapshot.values.frameEnabled,
      };
    }, sourceId);
    assert.ok(tab.drilled > 0);
    assert.deepEqual(tab, { ...tab, shown: true, title: `${NAME} · з отворами.svg`, status: '', pages: 0, cutting: false, rings: tab.parentRings, holesOn: false, frameOn: false });
    assert.deepEqual(pageErrors, []);
  });

  test('the editor\'s rail spacing wrapper answers what the native command answers (its job and checks: page tests)', async () => {
    const answers = await page.evaluate(async () => {
      const editor = document.getElementById('bhMountEditorFrame').contentWindow;
      const square = (x, y, w, h) => [{ x, y }, { x: x + w, y }, { x: x + w, y: y + h }, { x, y: y + h }];
      const run = (y) => Array.from({ length: 81 }, (_, i) => ({ x: 10 + i, y }));
      const rails = [{ y: 20, runs: [run(20)], poly: square(0, 10, 100, 20) }, { y: 80, runs: [run(80)], poly: square(0, 70, 100, 20) }];
      const part = { polys: [square(0, 0, 100, 100)] };
      const settings = { diameterMm: 4, edgeMm: 3, stepMm: 30 };
      const frame = { profileMm: 20, edgeMm: 5, minSupportMm: 10 };
      const selected = [{ x: 10, y: 20 }, { x: 12, y: 20 }, { x: 15, y: 20 }, { x: 90, y: 20 }, { x: 10, y: 80, anchor: true }, { x: 50, y: 80 }, { x: 51, y: 80 }, { x: 90, y: 80 }];
      const S = editor.BrennholtLabRailSpacing;
      const wrapped = await S.distribute(selected, rails, part, settings, frame, 3);
      const native = await window.__BRENNHOLT__.core.invoke('native_frame_rails', { jobId: 'frame-spacing-check', request: { mode: 'distribute', items: [{ selected, required: 3, distribution: S.request(rails, part, settings, frame) }] } });
      return { wrapped: JSON.parse(JSON.stringify(wrapped)), native, selected };
    });
    assert.deepEqual(answers.wrapped, answers.native[0]);
    assert.notDeepEqual(answers.wrapped, answers.selected);
    assert.ok(answers.wrapped.some((p) => p.railDistributed === true));
  });
});
