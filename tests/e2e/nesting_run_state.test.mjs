// What the nesting tab says around its results, through the real program and its engines: the
// result header and the progress of the rectangle and pattern runs, lines of an old result
// dropped by a new run, the irregular result named by its container, the preview figures of
// the sources that take part, STOP reachable while hundreds of copies are prepared, every
// mode runnable after an immediate stop, no line of an old result above a stopped run, the
// progress reset by a change of solver, a drawing without shapes refused with its reason in the
// language of the moment, a maximum-compression run that cannot start because a part is
// taller than the sheet ending as cleanly as a stopped one, and STOP pressed moments after RUN
// read as a stop in either language.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { clickExport, closeWorkbench, openEmptyWorkbench, setField } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const svgDoc = (body, w, h) => `<svg xmlns="http://www.w3.org/2000/svg" width="${w}mm" height="${h}mm" viewBox="0 0 ${w} ${h}">${body}</svg>`;
const PLATES = svgDoc(Array.from({ length: 6 }, (_, i) => `<rect x="${i * 90}" y="0" width="80" height="50"/>`).join(''), 540, 50);
const OFFCUT = svgDoc('<path d="M0 0 L400 0 L400 150 L600 150 L600 400 L0 400 Z"/>', 600, 400);
const OPEN_PATH = svgDoc('<path d="M10 10 L100 10 L100 100" fill="none" stroke="#000"/>', 120, 120);
// The letter T of a sign lettering, about 90 × 105 mm, and the same letter four times larger.
const lettering = readFileSync(path.join(here, 'fixtures/lettering/brennholt_dejavu_bold.svg'), 'utf8');
const T_PATH = lettering.match(/<path id="g9" d="([^"]+)"/)[1];
// A serif lettering, and the same eight times its size: letters about 700 mm tall.
const serif = readFileSync(path.join(here, 'fixtures/lettering/oelmuehle_dejavu_serif.svg'), 'utf8');
const tallSerif = serif.replace('width="719.819mm" height="120.698mm"', 'width="5758.552mm" height="965.584mm"');
const letterT = (scale) => `<svg xmlns="http://www.w3.org/2000/svg" width="${1005.073 * scale}mm" height="${186.295 * scale}mm" viewBox="0 0 1005.073 186.295"><path d="${T_PATH}"/></svg>`;

describe('the nesting tab tells the truth about its runs', () => {
  let desktop;
  let browser;
  let page;
  let dialog;
  const pageErrors = [];

  const set = (id, value) => setField(page, id, value);
  const shown = (id) => page.evaluate((id) => document.getElementById(id)?.checkVisibility() ?? false, id);
  const text = (id) => page.evaluate((id) => document.getElementById(id)?.textContent ?? '', id);
  const progress = () => page.evaluate(() => ({ label: document.getElementById('resultProgressLabel').textContent, width: document.getElementById('resultProgressBar').style.width }));

  // The sources become exactly these, each {name, svg, qty}, loaded as RUN will take them.
  async function useSources(list, { runnable = true } = {}) {
    await page.evaluate(async (list) => {
      for (const source of [...bhSourceState.sources]) bhDeleteSource(source.id);
      for (const { name, svg, qty = 1 } of list) bhAddSvgSource(name, svg, false).qty = qty;
      bhRenderSources();
      bhShowAllSelected();
    }, list);
    await page.waitForFunction((runnable) => window.__brennholtSourceReady === true && (!runnable || !document.getElementById('bhPrimaryDesktopButton').disabled), runnable, { timeout: 60000 });
  }

  async function run(solver) {
    await set('solverMode', solver);
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.bhAnySolverBusy(), null, { timeout: 15000 });
    await page.waitForFunction(() => !window.bhAnySolverBusy(), null, { timeout: 600000, polling: 100 });
  }

  // Every distinct progress state and status line while `action` runs.
  async function recordDuring(action) {
    await page.evaluate(() => {
      window.__e2eSeen = [];
      const note = () => {
        const entry = [document.getElementById('resultProgressBar').style.width, document.getElementById('resultProgressLabel').textContent, document.getElementById('status').textContent];
        const last = window.__e2eSeen.at(-1);
        if (!last || last.some((value, i) => value !== entry[i])) window.__e2eSeen.push(entry);
      };
      window.__e2eObserver = new MutationObserver(note);
      window.__e2eObserver.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['style'] });
    });
    await action();
    return page.evaluate(() => {
      window.__e2eObserver.disconnect();
      return window.__e2eSeen;
    });
  }

  before(async () => {
    ({ desktop, browser, page, dialog } = await openEmptyWorkbench(pageErrors));
    await page.evaluate(() => localStorage.removeItem('BRENNHOLT_TILE_PATTERN_CACHE_V15'));
    await set('sheetW', 1000);
    await set('sheetH', 600);
    await set('margin', 10);
    await set('rectTime', 2);
    await set('tivverTime', 15);
    await set('tivverRuns', 1);
  });
  after(() => closeWorkbench({ browser, desktop, dialog }, pageErrors));

  test('a rectangle run passes 0, 20 and 100 with its stages on the status line, and the header names its result', async () => {
    await useSources([{ name: 'plates.svg', svg: PLATES }]);
    const seen = await recordDuring(() => run('rectangles'));
    const stage = (label) => seen.find(([, shownLabel]) => shownLabel === label);
    assert.deepEqual(stage('Прямокутники · підготовка…')?.slice(0, 1), ['0%'], JSON.stringify(seen));
    assert.deepEqual(stage('Прямокутники · пошук…'), ['20%', 'Прямокутники · пошук…', 'Прямокутники · пошук…'], JSON.stringify(seen));
    assert.deepEqual(stage('Прямокутники · готово')?.slice(0, 1), ['100%']);
    assert.equal(await text('status'), 'ПРЯМОКУТНИКИ · 6 деталей · 1 лист(и)');
    assert.equal(await text('resultInfo'), '1 лист(и) · 6/6 деталей');
  });

  test('a change of solver or container resets the run progress to waiting', async () => {
    assert.deepEqual(await progress(), { label: 'Прямокутники · готово', width: '100%' });
    await set('solverMode', 'fullnest');
    await page.waitForFunction(() => document.getElementById('resultProgressLabel').textContent === 'очікує запуску');
    assert.deepEqual(await progress(), { label: 'очікує запуску', width: '0%' });
    await set('solverMode', 'rectangles');
    await page.waitForTimeout(100);
    assert.deepEqual(await progress(), { label: 'очікує запуску', width: '0%' });
    // The result line of the mode stays: only its progress went back to waiting.
    assert.equal(await text('resultInfo'), '1 лист(и) · 6/6 деталей');
  });

  test('a pattern run names its result in the header; a stopped run after it leaves no line of it', async () => {
    await useSources([{ name: 'T.svg', svg: letterT(1), qty: 4 }]);
    await run('pattern');
    assert.match(await text('status'), /^ПОВТОРЮВАНИЙ ПАТЕРН готово · 1 лист\(и\) · 4\/4 identical/);
    assert.equal(await text('resultInfo'), '1 лист(и) · 4/4 деталей');
    assert.equal(await shown('bhSourceContext'), true);
    assert.match(await text('bhSourceContext'), /^NEST RESULT · 4\/4 розміщено/);

    // The same run again, stopped while it learns its pattern.
    await page.evaluate(() => localStorage.removeItem('BRENNHOLT_TILE_PATTERN_CACHE_V15'));
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.tcRunning === true, null, { timeout: 15000 });
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => !window.bhAnySolverBusy() && document.getElementById('tcState')?.textContent === 'stopped', null, { timeout: 60000 });
    assert.equal(await shown('bhSourceContext'), false, await text('bhSourceContext'));
    assert.deepEqual(await page.evaluate(() => ['objects', 'compound'].map((id) => document.getElementById(id).textContent)), ['—', '—']);
  });

  test('with 200 copies of a large letter in the pattern mode, STOP one second after RUN ends the run within a second', async () => {
    await useSources([{ name: 'T.svg', svg: letterT(4), qty: 200 }]);
    await page.evaluate(() => localStorage.removeItem('BRENNHOLT_TILE_PATTERN_CACHE_V15'));
    await set('solverMode', 'pattern');
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.tcRunning === true, null, { timeout: 15000 });
    await page.waitForTimeout(1000);
    const clicked = Date.now();
    await page.click('#bhPrimaryDesktopButton', { timeout: 5000 });
    await page.waitForFunction(() => window.tcRunning === false && !window.bhAnySolverBusy(), null, { timeout: 60000, polling: 20 });
    const stoppedInMs = Date.now() - clicked;
    assert.ok(stoppedInMs < 1000, `stopped ${stoppedInMs} ms after the click`);
    // The stopped run leaves nothing to export.
    await page.waitForFunction(() => document.getElementById('tcState')?.textContent === 'stopped', null, { timeout: 60000 });
    assert.equal(await page.evaluate(() => window.__brennholtPatternExportSvg), null);
  });

  test('after two presses of STOP in maximum compression, RUN starts the pattern mode', async () => {
    await useSources([{ name: 'plates.svg', svg: PLATES }]);
    await set('solverMode', 'tivver');
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.tivverRunning === true, null, { timeout: 30000 });
    await page.click('#bhPrimaryDesktopButton'); // a safe stop
    await page.waitForFunction(() => document.getElementById('bhPrimaryDesktopButton').textContent.startsWith('ЗУПИНЯЄТЬСЯ'));
    await page.click('#bhPrimaryDesktopButton'); // at once
    await page.waitForFunction(() => !window.bhAnySolverBusy(), null, { timeout: 30000 });
    assert.deepEqual(await page.evaluate(() => ['tcRun', 'irRun', 'fsRun', 'rectRun'].map((id) => document.getElementById(id).disabled)), [false, true, false, false]);

    await set('solverMode', 'pattern');
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.tcRunning === true, null, { timeout: 15000 });
    assert.notEqual(await text('status'), 'Primary solver is not ready yet for the current input.');
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => !window.bhAnySolverBusy(), null, { timeout: 60000 });
  });

  test('a new run drops the old result\'s export line and Finish line; a language switch drops the export line', async () => {
    await useSources([{ name: 'plates.svg', svg: PLATES }]);
    await run('tivver');
    await page.waitForFunction(() => document.getElementById('bh059FinishStatus')?.checkVisibility() === true, null, { timeout: 60000 });
    writeFileSync(path.join(dialog, 'answer'), path.join(dialog, 'strip.svg'));
    await clickExport(page);
    await page.waitForFunction(() => /^SVG ✓/.test(document.getElementById('bh0325OutputStatus')?.textContent ?? ''), null, { timeout: 30000 });

    await set('solverMode', 'fullnest');
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.fsRunning === true, null, { timeout: 15000 });
    assert.deepEqual([await shown('bh0325OutputStatus'), await shown('bh059FinishStatus')], [false, false]);
    await page.waitForFunction(() => !window.bhAnySolverBusy(), null, { timeout: 120000 });

    writeFileSync(path.join(dialog, 'answer'), path.join(dialog, 'sheets.svg'));
    await clickExport(page);
    await page.waitForFunction(() => /^SVG ✓/.test(document.getElementById('bh0325OutputStatus')?.textContent ?? ''), null, { timeout: 30000 });
    await page.click('#uiLanguageEn');
    await page.waitForTimeout(100);
    assert.equal(await shown('bh0325OutputStatus'), false);
    await page.click('#uiLanguageUk');
  });

  test('the export line counts its parts in the form of their number, in either language', async () => {
    const ONE_PLATE = svgDoc('<rect x="0" y="0" width="80" height="50"/>', 80, 50);
    await useSources([{ name: 'plate.svg', svg: ONE_PLATE }]);
    await run('fullnest');
    try {
      for (const [language, parts] of [['en', '1 part'], ['uk', "1 фіз. об'єкт"]]) {
        await page.click(language === 'en' ? '#uiLanguageEn' : '#uiLanguageUk');
        writeFileSync(path.join(dialog, 'answer'), path.join(dialog, `plate-${language}.svg`));
        await clickExport(page);
        await page.waitForFunction(() => /^SVG ✓/.test(document.getElementById('bh0325OutputStatus')?.textContent ?? ''), null, { timeout: 30000 });
        assert.ok((await text('bh0325OutputStatus')).includes(` · ${parts} · `), await text('bh0325OutputStatus'));
      }
    } finally {
      await page.click('#uiLanguageUk');
    }
  });

  test('the preview\'s part count, area and mass follow an enable box and a copy count', async () => {
    await useSources([{ name: 'plates.svg', svg: PLATES }, { name: 'T.svg', svg: letterT(1) }]);
    const figures = () => page.evaluate(() => ['objects', 'netArea', 'solidMass'].map((id) => document.getElementById(id).textContent));
    const both = await figures();
    assert.equal(both[0], '7 / 0');
    await page.click('#bhSourceList .bh-source-row:nth-child(1) .bh-source-enabled');
    await page.waitForFunction(() => document.getElementById('objects').textContent === '1 / 0');
    const letter = await figures();
    await page.fill('#bhSourceList .bh-source-row:nth-child(2) .bh-source-qty', '60');
    await page.press('#bhSourceList .bh-source-row:nth-child(2) .bh-source-qty', 'Enter');
    await page.waitForFunction(() => document.getElementById('objects').textContent === '60 / 0');
    const sixty = await figures();
    const number = (value) => Number.parseFloat(value);
    assert.ok(number(letter[1]) < number(both[1]) && number(letter[2]) < number(both[2]), JSON.stringify({ both, letter }));
    assert.ok(Math.abs(number(sixty[1]) / number(letter[1]) - 60) < 1, JSON.stringify({ letter, sixty }));
    assert.ok(Math.abs(number(sixty[2]) / number(letter[2]) - 60) < 2, JSON.stringify({ letter, sixty }));
  });

  test('an unticked source with open paths leaves RUN enabled for the others, and a run takes only them', async () => {
    await useSources([{ name: 'plates.svg', svg: PLATES }, { name: 'open.svg', svg: OPEN_PATH }], { runnable: false });
    assert.equal(await page.isDisabled('#bhPrimaryDesktopButton'), true); // the open path takes part
    await page.click('#bhSourceList .bh-source-row:nth-child(2) .bh-source-enabled');
    await page.waitForFunction(() => !document.getElementById('bhPrimaryDesktopButton').disabled, null, { timeout: 15000 });
    // Shown alone, the unticked source takes no part in a run either.
    await page.click('#bhSourceList .bh-source-row:nth-child(2) .bh-source-meta');
    await page.waitForFunction(() => bhSourceState.viewMode === 'source' && window.__brennholtSourceReady === true);
    assert.equal(await page.isDisabled('#bhPrimaryDesktopButton'), false);
    await run('fullnest');
    assert.equal(await text('resultInfo'), '1 лист(и) · 6/6 деталей');
  });

  test('the irregular container\'s result names the container, its size and the container count', async () => {
    await useSources([{ name: 'plates.svg', svg: PLATES }, { name: 'offcut-L.svg', svg: OFFCUT }]);
    await set('sheetMode', 'irregular');
    assert.equal(await page.evaluate(async () => bhSetSourceContainers([bhSourceState.sources.find((s) => s.displayName === 'offcut-L.svg').id])), true);
    await page.waitForFunction(() => window.__brennholtSourceReady === true && !irContainerLoading && !document.getElementById('irRun').disabled, null, { timeout: 30000 });
    // Why the other algorithms are greyed, and which box makes a source the container, in words.
    assert.equal(await shown('bhSolverUnroutedNote'), true);
    assert.deepEqual(
      await page.evaluate(() => [...document.querySelectorAll('.bh-source-container-label')].map((label) => label.checkVisibility() && label.textContent.trim())),
      ['Обрати як контейнер', 'Обрати як контейнер'],
    );
    await run('fullnest');
    await page.waitForFunction(() => document.getElementById('bhNestingReport')?.checkVisibility() === true, null, { timeout: 15000 });
    const report = await text('bhNestingReport');
    assert.match(report, /^Контейнерів: 1 · /);
    assert.match(report, /Останній контейнер · offcut-L\.svg · 600 × 400 мм/);
    assert.doesNotMatch(report, /1000 × 600/);
    assert.equal(await page.evaluate(() => document.getElementById('compound').previousElementSibling.textContent), 'контейнерів');
    await set('sheetMode', 'sheets');
  });

  test('a drawing without any shape is refused with the reason; with no enabled source the preview shows no figures', async () => {
    await useSources([{ name: 'plates.svg', svg: PLATES }]);
    await page.setInputFiles('#bhSourceFiles', { name: 'empty.svg', mimeType: 'image/svg+xml', buffer: Buffer.from(svgDoc('', 10, 10)) });
    await page.waitForFunction(() => !document.getElementById('bhSourceImportErrors').hidden);
    assert.match(await text('bhSourceImportErrors'), /empty\.svg: У кресленні немає жодної фігури/);
    // Shown before a language switch, the refusal follows it.
    await page.click('#uiLanguageEn');
    await page.waitForTimeout(100);
    assert.equal(await text('bhSourceImportErrors'), 'Import failed:empty.svg: The drawing holds no shape (path, rectangle, circle…): the source was not added.');
    assert.equal(await text('status'), 'Import failed: empty.svg: The drawing holds no shape (path, rectangle, circle…): the source was not added.');
    await page.click('#uiLanguageUk');
    assert.equal(await page.evaluate(() => bhSourceState.sources.length), 1);
    await page.click('#bhSourceList .bh-source-row:nth-child(1) .bh-source-enabled');
    await page.waitForFunction(() => window.__brennholtSourceReady === false);
    assert.deepEqual(await page.evaluate(() => ['objects', 'netArea', 'solidMass'].map((id) => document.getElementById(id).textContent)), ['—', '—', '—']);
    await page.click('#uiLanguageEn');
    assert.deepEqual(await page.evaluate(() => [...document.getElementById('irRes').options].map((option) => option.textContent)), ['2 mm/px', '1 mm/px', '0.5 mm/px']);
    await page.click('#uiLanguageUk');
  });
  test('a part taller than the sheet\'s usable height: the run ends at once and names the part; the next run starts clean', async () => {
    await useSources([{ name: 'tall-serif.svg', svg: tallSerif }]);
    await set('sheetH', 150);
    await set('margin', 15);
    await set('gap', 4);
    await page.evaluate(() => {
      window.__e2eLines = [];
      new MutationObserver(() => window.__e2eLines.push(document.getElementById('resultInfo').textContent)).observe(document.getElementById('resultInfo'), { childList: true, characterData: true, subtree: true });
    });
    const ended = () =>
      page.evaluate(() => ({
        button: document.getElementById('bhPrimaryDesktopButton').textContent,
        line: document.getElementById('resultInfo').textContent,
        progress: document.getElementById('resultProgressLabel').textContent,
        bars: [document.getElementById('resultProgressBar').style.width, document.getElementById('bar').style.width],
      }));
    await run('tivver');
    await page.waitForTimeout(600); // a time bar left running would write its line again by now
    assert.deepEqual(await ended(), { button: 'ЗАПУСТИТИ · Максимальне стиснення', line: 'помилка · розкладки немає', progress: 'Максимальне стиснення · помилка', bars: ['0%', '0%'] });
    assert.equal(await page.evaluate(() => window.__e2eLines.filter((line) => /^RUNNING|^FINALIZING/.test(line)).length), 0);

    // The tallest part by its size, the usable height 150 − 2 × 15 mm, in either language.
    const uk = await text('status');
    const [, part, width, height, need] = uk.match(/^Максимальне стиснення не запущено: деталь (\d+) \((\d+\.\d) × (\d+\.\d) мм\) вища за робочу висоту листа 120\.0 мм \(лист 150\.0 мм без краю 15\.0 мм згори й знизу\) за будь-якого дозволеного повороту: їй потрібно щонайменше (\d+\.\d) мм\. /) ?? [];
    assert.ok(part, uk);
    assert.ok(Number(need) > 120 && Number(need) <= Math.max(Number(width), Number(height)), uk);
    // The part is the first among those shown as not fitting, in either language.
    const cards = () => page.evaluate(() => [...document.querySelectorAll('#unplacedResult .unplaced-card')].map((card) => card.textContent));
    assert.equal((await cards())[0], `Деталь ${part}`);
    await page.click('#uiLanguageEn');
    await page.waitForTimeout(100);
    assert.equal((await cards())[0], `Part ${part}`);
    const en = await text('status');
    assert.ok(
      en.startsWith(`Maximum compression did not start: part ${part} (${width} × ${height} mm) is taller than the sheet's usable height of 120.0 mm (the 150.0 mm sheet less its 15.0 mm edge at top and bottom) in every allowed rotation: it needs at least ${need} mm.`),
      en,
    );
    assert.equal(await text('resultInfo'), 'failed · no layout');
    await page.click('#uiLanguageUk');
    for (const shown of [uk, en]) assert.doesNotMatch(shown, /Native Tivver|stderr|exit=/);

    // On a sheet the letters fit, the next run shows nothing of the refused one, and stopped
    // at once, ends the same way.
    await set('sheetH', 1000);
    await page.evaluate(() => (window.__e2eLines.length = 0));
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.__e2eLines.some((line) => line.startsWith('RUNNING')), null, { timeout: 60000 });
    assert.deepEqual(await page.evaluate(() => window.__e2eLines[0]), '—');
    assert.doesNotMatch(await text('status'), /не запущено/);
    assert.deepEqual(await cards(), []);
    await page.dblclick('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => !window.bhAnySolverBusy(), null, { timeout: 30000 });
    await page.waitForTimeout(600);
    assert.deepEqual(await ended(), { button: 'ЗАПУСТИТИ · Максимальне стиснення', line: 'зупинено · розкладки немає', progress: 'Максимальне стиснення · зупинено', bars: ['0%', '0%'] });
    await set('sheetH', 600);
    await set('margin', 10);
  });

  test('maximum compression stopped 0.1 or 0.4 s after RUN says it stopped, in either language, never that it failed', async () => {
    await useSources([{ name: 'serif.svg', svg: serif }]);
    await set('solverMode', 'tivver');
    // Each language's words for a run stopped while its input is prepared, before the engine's
    // first layout, and once a layout is there.
    const stopped = {
      uk: /^(Brennholt: усі активні запуски Tivver зупинено\.|Tivver зупинено до першої розкладки: розкладки ще немає\.$|Tivver безпечно зупинено\. Перевірений результат готовий)/,
      en: /^(Brennholt: all active Tivver runs stopped\.|Tivver stopped before its first layout: there is no layout yet\.$|Tivver stopped safely\. Verified result ready)/,
    };
    const noLayout = { uk: ['зупинено · розкладки немає', 'Максимальне стиснення · зупинено'], en: ['stopped · no layout', 'Maximum compression · stopped'] };
    for (const language of ['uk', 'en']) {
      await page.click(language === 'en' ? '#uiLanguageEn' : '#uiLanguageUk');
      for (const delayMs of [100, 400]) {
        // The first run of a source prepares its input; later runs find it ready.
        for (const prepared of [false, true]) {
          if (!prepared) await page.evaluate(() => (window.preclusterContext = null));
          await page.click('#bhPrimaryDesktopButton');
          await page.waitForTimeout(delayMs);
          await page.click('#bhPrimaryDesktopButton');
          await page.waitForFunction(() => !window.bhAnySolverBusy(), null, { timeout: 60000 });
          await page.waitForTimeout(300); // a late line of the stopped run would be written by now
          const ended = await page.evaluate(() => ({
            status: document.getElementById('status').textContent,
            line: document.getElementById('resultInfo').textContent,
            progress: document.getElementById('resultProgressLabel').textContent,
            layout: Boolean(window.bhResolveProductionPreview()),
          }));
          const what = `${language} ${delayMs} ms ${prepared ? 'prepared' : 'preparing'}: ${JSON.stringify(ended)}`;
          assert.match(ended.status, stopped[language], what);
          if (!ended.layout) assert.deepEqual([ended.line, ended.progress], noLayout[language], what);
        }
      }
    }
    await page.click('#uiLanguageUk');
  });
});
