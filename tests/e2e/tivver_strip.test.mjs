// Maximum compression through the real program and the real irregular-nesting engine: a
// lettering drawing goes in as independent vector parts (nest-inside off), RUN packs it on an
// open strip while live drawings arrive, the narrowest strip comes back rebuilt from the source
// geometry and audited by the native gap audit (a crafted layout under the gap is refused), and
// the production SVG is checked with Inkscape and with an independent shapely check. Then the
// two ways to stop: one press stops safely and keeps a verified result, two quick presses stop
// at once and leave no engine process behind. Last, a strip longer than its sheet is reported as
// such, its parts past the edge counted as the export holds them, nested ones too.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { clickExport, closeWorkbench, emptySessionFolder, launchBrowser, openRestoredWorkbench, startDesktop } from './desktop.mjs';
import { inkscapeCutBoxes } from './production_layout.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const letters = path.join(here, 'fixtures/fast_estimate/letters30.svg');
const italic = path.join(here, 'fixtures/italic_lettering/odo_serif_italic_paths.svg');
const ITALIC_PARTS = 34;
const checkLayout = path.join(here, 'fixtures/fast_estimate/check_layout.py');
const SHEET = { widthMm: 1500, heightMm: 300, marginMm: 10, gapMm: 4 };
const SHEET_MARGIN_MM = SHEET.marginMm;
// A sheet narrower than the strip the letters need at its height (about 370 mm).
const SHORT_SHEET_MM = 300;

// Engine processes started by the program (its descendants named after the engine builds).
function engineProcesses(rootPid) {
  const rows = execFileSync('ps', ['-eo', 'pid=,ppid=,comm='], { encoding: 'utf8' })
    .trim()
    .split('\n')
    .map((line) => line.trim().split(/\s+/));
  const descendants = new Set([rootPid]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const [pid, ppid] of rows) {
      if (descendants.has(Number(ppid)) && !descendants.has(Number(pid))) {
        descendants.add(Number(pid));
        grew = true;
      }
    }
  }
  return rows.filter(([pid, , comm]) => descendants.has(Number(pid)) && /^tivver/.test(comm ?? ''));
}

describe('maximum compression through the real program', () => {
  let desktop;
  let browser;
  let page;
  let dialog;
  const pageErrors = [];

  const answerDialog = (answer) => writeFileSync(path.join(dialog, 'answer'), answer);
  const primaryText = () => page.textContent('#bhPrimaryDesktopButton');
  const waitIdle = (timeout = 120000) => page.waitForFunction(() => window.tivverRunning === false && !window.bhAnySolverBusy(), null, { timeout });
  const startRun = async () => {
    await page.evaluate(() => (window.__e2eLines.length = 0));
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.tivverRunning === true, null, { timeout: 60000 });
  };
  // The engine runs once its first live drawing is shown.
  const waitLive = () => page.waitForFunction(() => window.__e2eLines.some((line) => line.startsWith('LIVE BEST')), null, { timeout: 60000 });

  // The result header (its line and the sheet figure), the nesting report's sheet row and
  // whether it warns, and how many parts the preview paints as lying past the sheet's edge.
  const header = () =>
    page.evaluate(() => {
      const sheets = document.getElementById('compound');
      return {
        context: document.getElementById('bhSourceContext').textContent,
        sheets: [sheets.previousElementSibling.textContent, sheets.textContent],
        sheetRow: document.querySelector('#bhNestingReport .bh-report-totals')?.textContent.split(' · ')[0] ?? null,
        report: /Смуга \d|The strip is/.test(document.getElementById('bhNestingReport')?.textContent ?? ''),
        marked: document.querySelectorAll('#resultViewer g[data-bh-past-sheet-edge="1"]').length,
      };
    });

  // The requests of the native gap audit, as the page sent them.
  const audits = [];

  before(async () => {
    const userFolder = emptySessionFolder();
    dialog = mkdtempSync(path.join(tmpdir(), 'brennholt-dialog-'));
    desktop = await startDesktop({ userFolder, env: { BRENNHOLT_TEST_SAVE_DIALOG: dialog } });
    browser = await launchBrowser();
    page = await openRestoredWorkbench(browser, desktop, pageErrors, { viewport: { width: 1500, height: 950 } });
    page.on('request', (request) => {
      if (new URL(request.url()).pathname === '/invoke/native_gap_audit') audits.push(JSON.parse(request.postData()).request);
    });
    await page.setInputFiles('#bhSourceFiles', letters);
    await page.waitForFunction(() => window.__brennholtSourceReady === true && window.sourceArchive?.physicalParts?.length === 30, null, { timeout: 30000 });
    await page.evaluate((sheet) => {
      const set = (id, value) => {
        const field = document.getElementById(id);
        if (field.type === 'checkbox') field.checked = value;
        else field.value = String(value);
        field.dispatchEvent(new Event('change', { bubbles: true }));
      };
      set('sheetW', sheet.widthMm);
      set('sheetH', sheet.heightMm);
      set('margin', sheet.marginMm);
      set('gap', sheet.gapMm);
      set('solverMode', 'tivver');
      set('allowPartNesting', false);
      set('uiTivverTime', 15);
      set('uiTivverRuns', 1);
      set('bh0325WorkersSelect', 2);
      // The engine's last answer is kept; while `__e2eCraft` is set, a run answers with that
      // answer's drawing changed by it instead of starting the engine.
      const engineRun = window.runNative;
      window.runNative = async (...args) => {
        if (window.__e2eCraft) return { ...window.__e2eAnswer, svg: window.__e2eCraft(window.__e2eAnswer.svg) };
        window.__e2eAnswer = await engineRun(...args);
        return window.__e2eAnswer;
      };
      // Every result line the run writes, in order.
      window.__e2eLines = [];
      new MutationObserver(() => window.__e2eLines.push(document.getElementById('resultInfo').textContent)).observe(document.getElementById('resultInfo'), {
        childList: true,
        characterData: true,
        subtree: true,
      });
    }, SHEET);
  });
  after(() => closeWorkbench({ browser, desktop, dialog }, pageErrors));

  test('RUN packs the letters with live drawings; the narrowest strip is rebuilt from the source and checked', async () => {
    await startRun();
    assert.equal(await primaryText(), 'ЗУПИНИТИ');
    await waitIdle();
    const run = await page.evaluate(() => ({
      lines: window.__e2eLines,
      status: document.getElementById('status').textContent,
      check: window.tivverRenderedSvg?.getAttribute('data-velmora-geometry-check'),
      parts: window.tivverRenderedSvg?.getAttribute('data-velmora-geometry-parts'),
      mode: window.preclusterContext?.mode,
      exportEnabled: !document.getElementById('export').disabled,
    }));
    assert.equal(run.mode, 'no-prefill-vector', run.status);
    const live = run.lines.findIndex((line) => /^LIVE BEST · W \d+\.\d · \d+\.\ds · #\d+$/.test(line));
    const final = run.lines.findIndex((line) => /^DESKTOP NATIVE · BEST W \d+\.\d mm · density \d+\.\d\d% · 1 runs × 2 workers$/.test(line));
    assert.ok(live >= 0 && final > live, run.lines.join('\n'));
    // The automatic left packing follows the run: applied, or kept out with the reason.
    assert.match(run.status, /^(Спаковано вліво|Пакування не застосовано)/);
    assert.equal(run.check, 'OK');
    assert.equal(run.parts, '30/30');
    assert.equal(run.exportEnabled, true);
    // The final audit went through the native gap audit: one outline per placed part, in the
    // engine's strip (which starts gap less margin, 6 mm, inside the sheet and is 288 mm high),
    // each part's real outline, curves flattened far finer than the proxies the engine packed.
    assert.equal(audits.length, 1);
    const [audit] = audits;
    assert.deepEqual([audit.target, audit.margin, audit.boundaryOffset, audit.stripHeight], [SHEET.gapMm, SHEET.marginMm, 6, 288]);
    const roots = await page.evaluate(() => window.preclusterContext.parts.filter((part) => !part.parent).map((part) => part.index));
    assert.deepEqual(audit.placed.map((placement) => placement.rootIndex).sort((a, b) => a - b), roots.sort((a, b) => a - b));
    assert.equal(roots.length, 30);
    const points = audit.placed.flatMap((placement) => placement.points);
    assert.ok(audit.placed.every((placement) => placement.points.length >= 3));
    assert.ok(points.every(([, y]) => y >= SHEET.marginMm - 6 && y <= 288 - (SHEET.marginMm - 6)), 'every outline inside the margin');
    assert.ok(points.length > 2 * (await page.evaluate(() => window.preclusterContext.tivverProxyPoints)), `${points.length} points`);
    assert.deepEqual(
      await page.evaluate(() => {
        const { gapOk, marginOk, minGap } = window.preclusterContext.tivverSafeGapAudit;
        return [gapOk, marginOk, minGap >= 4];
      }),
      [true, true, true],
    );
    assert.equal(await primaryText(), 'ЗАПУСТИТИ · Максимальне стиснення');
    // A strip that fits its sheet reads as one sheet, with no word of an overflow.
    await page.waitForFunction(() => document.getElementById('bhNestingReport')?.checkVisibility() === true, null, { timeout: 30000 });
    assert.deepEqual(await header(), {
      context: 'NEST RESULT · 30/30 розміщено · TIVVER · sheet-guide-strip',
      sheets: ['листів', '1'],
      sheetRow: 'Листів: 1',
      report: false,
      marked: 0,
    });
    await page.click('#uiLanguageEn');
    await page.waitForTimeout(100);
    assert.equal((await header()).sheetRow, 'Sheets: 1');
    await page.click('#uiLanguageUk');
  });

  test('the production SVG is saved; Inkscape reads all 30 parts; each part once, the gap and the margin kept', async () => {
    const target = path.join(dialog, 'strip.svg');
    answerDialog(target);
    await clickExport(page);
    await page.waitForFunction(() => /^SVG ✓/.test(document.getElementById('bh0325OutputStatus')?.textContent ?? ''), null, { timeout: 30000 });
    const saved = readFileSync(target, 'utf8');
    assert.ok(saved.startsWith('<?xml version="1.0" encoding="UTF-8"?>\n<svg'));
    assert.equal(inkscapeCutBoxes(target).size, 30);

    const check = JSON.parse(execFileSync('/usr/bin/python3', [checkLayout, target], { encoding: 'utf8' }));
    const boxes = Object.values(check.parts);
    assert.equal(boxes.length, 30);
    // The engine's result keeps the gap to the curve tolerance; once the automatic left packing
    // has moved parts on its raster, to its pixels.
    const tolerance = await page.evaluate(() =>
      window.tivverRenderedSvg.hasAttribute('data-brennholt-finish') ? Number(window.preclusterContext.resMm) : Number(document.getElementById('tol').value),
    );
    assert.ok(check.maxOverlapMm2 < 1e-6, `overlap ${check.maxOverlapMm2} mm²`);
    assert.ok(check.minDistanceMm >= SHEET.gapMm - 2 * tolerance, `closest parts ${check.minDistanceMm} mm apart`);
    const edge = SHEET.marginMm - 2 * tolerance;
    for (const [x0, y0, , y1] of boxes) {
      assert.ok(x0 >= edge && y0 >= edge && y1 <= SHEET.heightMm - edge, `part at ${x0}, ${y0} … ${y1}`);
    }
  });

  test('a layout whose real outlines break the gap or the margin is refused by the native audit, nothing to export', async () => {
    // The engine's last layout, with the second part moved onto the first, or the first moved
    // 1000 mm up, out of the strip.
    const crafts = [
      ['onto', /^DESKTOP NATIVE Tivver error: Tivver final safety audit failed · gap 0\.000 \/ 4\.000 mm · margin \d+\.\d{3} \/ 10 mm$/],
      ['up', /^DESKTOP NATIVE Tivver error: Tivver final safety audit failed · gap (n\/a|\d+\.\d{3}) \/ 4\.000 mm · margin -\d+\.\d{3} \/ 10 mm$/],
    ];
    for (const [craft, status] of crafts) {
      audits.length = 0;
      await page.evaluate((craft) => {
        window.__e2eCraft = (svg) => {
          const drawing = new DOMParser().parseFromString(svg, 'image/svg+xml');
          const uses = [...drawing.getElementsByTagName('use')].filter((use) => /item_\d+/.test(use.getAttribute('href') ?? use.getAttribute('xlink:href') ?? ''));
          const [first, second] = uses.map((use) => use.getAttribute('transform'));
          if (craft === 'onto') uses[1].setAttribute('transform', first);
          else uses[0].setAttribute('transform', first.replace(/translate\(\s*([-\d.e]+)[\s,]+([-\d.e]+)/, (_, x, y) => `translate(${x}, ${Number(y) - 1000}`));
          return second === undefined ? svg : new XMLSerializer().serializeToString(drawing);
        };
      }, craft);
      await startRun();
      await waitIdle();
      await page.evaluate(() => (window.__e2eCraft = null));
      const run = await page.evaluate(() => ({
        status: document.getElementById('status').textContent,
        line: document.getElementById('resultInfo').textContent,
        rendered: window.tivverRenderedSvg,
        exportDisabled: document.getElementById('export').disabled,
      }));
      assert.match(run.status, status, craft);
      assert.deepEqual([run.line, run.rendered, run.exportDisabled], ['помилка · розкладки немає', null, true], craft);
      assert.equal(audits.length, 1, craft);
      assert.equal(audits[0].placed.length, 30, craft);
    }
  });

  test('one press stops safely: the runs deliver, the result is audited and kept, left packing is skipped', async () => {
    await startRun();
    await waitLive();
    await page.click('#bhPrimaryDesktopButton');
    assert.equal(await primaryText(), 'ЗУПИНЯЄТЬСЯ… · ЗУПИНИТИ НЕГАЙНО');
    await waitIdle();
    const run = await page.evaluate(() => ({
      status: document.getElementById('status').textContent,
      check: window.tivverRenderedSvg?.getAttribute('data-velmora-geometry-check'),
      resolved: Boolean(window.bhResolveProductionPreview()),
    }));
    assert.equal(run.status, 'Tivver безпечно зупинено. Перевірений результат готовий; автоматичне пакування вліво пропущено.');
    assert.equal(run.check, 'OK');
    assert.equal(run.resolved, true);
  });

  test('two quick presses stop at once: no engine process is left and the result is invalidated', async () => {
    await startRun();
    await waitLive();
    // One double click: two separate clicks leave time for a safely stopped run to finish, and
    // the second would then start a new run.
    await page.dblclick('#bhPrimaryDesktopButton');
    await waitIdle(30000);
    const run = await page.evaluate(() => ({
      status: document.getElementById('status').textContent,
      rendered: window.tivverRenderedSvg,
      resolved: window.bhResolveProductionPreview(),
      exportDisabled: document.getElementById('export').disabled,
    }));
    assert.match(run.status, /^Brennholt: (усі активні запуски Tivver зупинено\.|зупинено\. Старий RUN скасовано повністю\.)/);
    assert.equal(run.rendered, null);
    assert.equal(run.resolved, null);
    assert.equal(run.exportDisabled, true);
    assert.deepEqual(engineProcesses(desktop.child.pid), []);
  });

  test('a strip longer than its sheet says so: its length, the sheet\'s width and the parts past its edge, in both languages', async () => {
    await page.evaluate((width) => {
      const field = document.getElementById('sheetW');
      field.value = String(width);
      field.dispatchEvent(new Event('change', { bubbles: true }));
    }, SHORT_SHEET_MM);
    await startRun();
    await waitIdle();
    await page.waitForFunction(() => document.getElementById('bhNestingReport')?.checkVisibility() === true, null, { timeout: 30000 });
    const strip = await page.evaluate(() => Number(window.tivverRenderedSvg.getAttribute('data-velmora-strip-width-mm')));
    const usable = SHORT_SHEET_MM - 2 * SHEET_MARGIN_MM;
    assert.ok(strip > usable, `strip ${strip} mm`);
    const shown = async (language) => {
      await page.click(language === 'en' ? '#uiLanguageEn' : '#uiLanguageUk');
      await page.waitForTimeout(100);
      return { status: await page.textContent('#status'), reportText: await page.textContent('#bhNestingReport'), line: await page.textContent('#resultInfo'), ...(await header()) };
    };
    const english = await shown('en');
    const ukrainian = await shown('uk');

    // The parts past the usable edge, counted by shapely on the saved production drawing.
    const target = path.join(dialog, 'long-strip.svg');
    answerDialog(target);
    await clickExport(page);
    await page.waitForFunction(() => /^SVG ✓/.test(document.getElementById('bh0325OutputStatus')?.textContent ?? ''), null, { timeout: 30000 });
    const boxes = Object.values(JSON.parse(execFileSync('/usr/bin/python3', [checkLayout, target], { encoding: 'utf8' })).parts);
    assert.equal(boxes.length, 30, 'the export keeps every part');
    const edge = SHORT_SHEET_MM - SHEET_MARGIN_MM;
    const past = boxes.filter(([, , x1]) => x1 > edge + 0.01).length;
    const outside = boxes.filter(([x0]) => x0 >= edge).length;
    assert.ok(past > 0);

    const mm = (value) => value.toFixed(1);
    // The report gives lengths as the length fields do: trailing zeros dropped.
    const length = (value) => value.toFixed(1).replace(/\.0$/, '');
    // The count of parts takes its plural form in either language.
    const partsUk = `${past} ${{ one: 'деталь', few: 'деталі', many: 'деталей' }[new Intl.PluralRules('uk').select(past)]}`;
    const partsEn = `${past} ${past === 1 ? 'part' : 'parts'}`;
    const mark = `⚠ смуга ${mm(strip)} мм довша за лист (робоча ширина ${mm(usable)} мм) · ${partsUk} за краєм листа`;
    const sentence = `Смуга ${mm(strip)} мм довша за ширину листа: робоча ширина ${mm(usable)} мм (лист ${mm(SHORT_SHEET_MM)} мм). За краєм листа ${partsUk} (повністю ${outside}); у перегляді вони червоні, в експорті лишаються.`;
    // The result line above the layout ends with the same mark.
    assert.ok(ukrainian.line.endsWith(` · ${mark}`), ukrainian.line);
    assert.deepEqual(ukrainian, {
      status: sentence,
      reportText: ukrainian.reportText,
      line: ukrainian.line,
      context: `NEST RESULT · 30/30 розміщено · TIVVER · sheet-guide-strip · ${mark}`,
      sheets: ['за краєм листа', `${past}/30`],
      sheetRow: `Смуга: ${length(strip)} мм, довша за лист (робоча ширина ${length(usable)} мм)`,
      report: true,
      marked: past,
    });
    assert.ok(ukrainian.reportText.includes(sentence), ukrainian.reportText);
    assert.ok((await page.textContent('#bh0325OutputStatus')).includes(` · ${mark} · `));

    const englishSentence = `The strip is ${mm(strip)} mm, longer than the sheet's width: usable width ${mm(usable)} mm (sheet ${mm(SHORT_SHEET_MM)} mm). ${partsEn} past the sheet's edge (${outside} wholly); the preview shows them red, the export keeps them.`;
    assert.equal(english.status, englishSentence);
    assert.ok(english.reportText.includes(englishSentence), english.reportText);
    const markEn = `⚠ strip ${mm(strip)} mm longer than the sheet (usable width ${mm(usable)} mm) · ${partsEn} past the sheet's edge`;
    assert.equal(english.context, `NEST RESULT · 30/30 placed · TIVVER · sheet-guide-strip · ${markEn}`);
    assert.ok(english.line.endsWith(` · ${markEn}`), english.line);
    assert.deepEqual(english.sheets, ["past the sheet's edge", `${past}/30`]);
    assert.equal(english.sheetRow, `Strip: ${length(strip)} mm, longer than the sheet (usable width ${length(usable)} mm)`);
  });

  test('with parts nested in holes, the parts past the sheet\'s edge are counted as the export holds them, each by its own outline', async () => {
    // Italic lettering with PRE-FILL: dots and apostrophes go into the counters. On a sheet
    // 40 mm wide inside its edge nearly every part lies past it.
    await page.evaluate((svg) => {
      for (const source of [...bhSourceState.sources]) bhDeleteSource(source.id);
      bhAddSvgSource('italic.svg', svg, false);
      bhRenderSources();
      bhShowAllSelected();
      for (const [id, value] of [['sheetW', 60], ['allowPartNesting', true]]) {
        const field = document.getElementById(id);
        if (field.type === 'checkbox') field.checked = value;
        else field.value = String(value);
        field.dispatchEvent(new Event('change', { bubbles: true }));
      }
    }, readFileSync(italic, 'utf8'));
    await page.waitForFunction((count) => window.__brennholtSourceReady === true && window.sourceArchive?.physicalParts?.length === count, ITALIC_PARTS, { timeout: 60000 });
    await page.evaluate(() => (window.__e2eLines.length = 0));
    await page.click('#bhPrimaryDesktopButton');
    await waitIdle(600000);
    const figures = await page.evaluate(() => {
      const overflow = window.bhStripOverflow(window.tivverRenderedSvg);
      return {
        nested: window.preclusterContext.parts.filter((part) => part.parent).length,
        mode: window.preclusterContext.mode,
        placed: window.tivverRenderedSvg.getAttribute('data-velmora-geometry-parts'),
        past: overflow?.past,
        outside: overflow?.outside,
        groups: window.tivverRenderedSvg.querySelectorAll('[data-tivver-item]').length,
        status: document.getElementById('status').textContent,
      };
    });
    assert.equal(figures.mode, 'prefill-vector', figures.status);
    assert.ok(figures.nested > 0, 'some parts are nested');
    assert.equal(figures.placed, `${ITALIC_PARTS}/${ITALIC_PARTS}`);

    await page.click('#uiLanguageEn');
    await page.waitForTimeout(100);
    const status = await page.textContent('#status');
    const target = path.join(dialog, 'nested-long-strip.svg');
    answerDialog(target);
    await clickExport(page);
    await page.waitForFunction(() => /^SVG ✓/.test(document.getElementById('bh0325OutputStatus')?.textContent ?? ''), null, { timeout: 30000 });
    const boxes = Object.values(JSON.parse(execFileSync('/usr/bin/python3', [checkLayout, target], { encoding: 'utf8' })).parts);
    assert.equal(boxes.length, ITALIC_PARTS);
    const edge = 60 - SHEET_MARGIN_MM;
    const past = boxes.filter(([, , x1]) => x1 > edge + 0.01).length;
    const outside = boxes.filter(([x0]) => x0 >= edge).length;
    assert.deepEqual([figures.past, figures.outside], [past, outside]);
    // More parts lie past the edge than there are placed groups: the nested ones count too.
    assert.ok(past > figures.groups, `${past} parts past the edge, ${figures.groups} placed groups`);
    const output = await page.textContent('#bh0325OutputStatus');
    assert.ok(output.includes(` · ${ITALIC_PARTS} parts · `) && output.includes(` · ${past} parts past the sheet's edge`), output);
    assert.ok(status.includes(`${past} parts past the sheet's edge (${outside} wholly)`), status);
    await page.click('#uiLanguageUk');
  });
});
