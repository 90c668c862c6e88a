// Plotter frames through the real program: the outlines of stepped and rectangular frames, the
// offset field's steps, a stepped frame that falls apart, composite boxes, and a fast estimate
// of framed words and virtually framed plates whose production SVG, saved through the scripted
// save dialog, shapely checks: real frames are CUT contours of their own that never overlap,
// every letter sits in one frame, and a virtual frame's area stays free.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { clickExport, closeWorkbench, openEmptyWorkbench } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const checker = path.join(here, 'fixtures/plotter_frames/check_frames.py');
const svgDoc = (body, w = 100, h = 80, stroke = '') => `<svg xmlns="http://www.w3.org/2000/svg" width="${w}mm" height="${h}mm" viewBox="0 0 ${w} ${h}"${stroke ? ` stroke="${stroke}"` : ''}>${body}</svg>`;
const COLOURS = { frame: '#ff0000', framed: '#0000ff', virtual: '#00aa00', virtualOffsetMm: 12 };

describe('plotter frames through the real program', () => {
  let desktop;
  let browser;
  let page;
  let dialog;
  const pageErrors = [];

  // Adds a source with its settings and shows it alone; answers its id.
  const addSource = (name, svg, fields = {}, type = 'svg') =>
    page.evaluate(
      ({ name, svg, fields, type }) => {
        const source = bhAddSvgSource(name, svg, false, type);
        Object.assign(source, fields);
        bhShowSource(source.id);
        return source.id;
      },
      { name, svg, fields, type },
    );
  const frames = (id) =>
    page.evaluate((id) => {
      const source = bhSourceState.sources.find((entry) => entry.id === id);
      const root = window.BrennholtSvg.parse(bhBuildComposite([source])).documentElement;
      return [...root.querySelectorAll('[data-brennholt-plotter-frame="1"]')].map((frame) => frame.getAttribute('d'));
    }, id);
  const clearSources = () => page.evaluate(() => [...bhSourceState.sources].forEach((source) => bhDeleteSource(source.id)));
  const plotter = (id) => page.evaluate((id) => ({ ...bhSourceState.sources.find((entry) => entry.id === id).preprocess.plotter }), id);
  // The section ignores changes while a source update or any engine work is going on; a busy
  // machine can still be finishing the previous one when the next value is typed.
  const plotterIdle = () =>
    page.waitForFunction(() => !window.bhAnySolverBusy() && document.getElementById('bhPlotterMargin').disabled === false);

  before(async () => {
    ({ desktop, browser, page, dialog } = await openEmptyWorkbench(pageErrors));
  });
  after(() => closeWorkbench({ browser, desktop, dialog }, pageErrors));

  test('outlines: stepped over the common band, joined bands, the exact box at offset 0, none for composite boxes', async () => {
    const stepped = { respectGrouping: true, preprocess: { plotter: { enabled: true, marginMm: 2, mode: 'stepped' } } };
    // Two letters 10 mm apart whose bands overlap, then two whose bands do not.
    assert.deepEqual(await frames(await addSource('band.svg', svgDoc('<g><rect x="10" y="10" width="20" height="30"/><rect x="40" y="20" width="20" height="30"/></g>'), stepped)), [
      'M 8 8 L 32 8 L 32 18 L 62 18 L 62 52 L 38 52 L 38 42 L 8 42 Z',
    ]);
    assert.deepEqual(await frames(await addSource('apart.svg', svgDoc('<g><rect x="10" y="10" width="20" height="20"/><rect x="40" y="40" width="20" height="20"/></g>'), stepped)), [
      'M 8 8 L 38 8 L 38 38 L 62 38 L 62 62 L 32 62 L 32 32 L 8 32 Z',
    ]);
    // Offset 0, rectangle: the exact box of the curve, in the composite and as the reserved shape.
    const tight = await addSource('curve.svg', svgDoc('<path d="M10 10 C 30 0 50 0 70 10 L 70 40 L 10 40 Z"/>'), { preprocess: { plotter: { enabled: true, marginMm: 0, mode: 'rectangle' } } });
    assert.deepEqual(await frames(tight), ['M 10 2.5 L 70 2.5 L 70 40 L 10 40 Z']);
    const reserved = await page.evaluate(() => {
      const group = bhBuildPhysicalPartWorkspace().workspace.querySelector('[data-brennholt-group-proxy]');
      return [group.getAttribute('data-brennholt-group-proxy'), group.children.length, group.firstElementChild.getAttribute('d'), sourceArchive.mappingReady];
    });
    assert.deepEqual(reserved, ['rectangle', 1, 'M 10 2.5 L 70 2.5 L 70 40 L 10 40 Z', true]);
    // A virtual frame reserves the same shape and adds nothing to the composite.
    await page.evaluate((id) => Object.assign(bhSourceState.sources.find((s) => s.id === id).preprocess.plotter, { enabled: false, footprintConfigured: true }), tight);
    assert.deepEqual(await frames(tight), []);
    await page.evaluate((id) => bhShowSource(id), tight);
    assert.equal(await page.evaluate(() => bhBuildPhysicalPartWorkspace().workspace.querySelector('[data-brennholt-group-proxy]').firstElementChild.getAttribute('d')), 'M 10 2.5 L 70 2.5 L 70 40 L 10 40 Z');

    const box = await addSource('box.svg', svgDoc('<rect x="10" y="10" width="50" height="30"/>'), { preprocess: { plotter: { enabled: true, marginMm: 5, mode: 'stepped' } } }, 'composite-box');
    assert.deepEqual(await frames(box), []);
    await clearSources();
  });

  test('the PLOTTER section: 2.05 mm is refused, a stepped frame that falls apart restores the settings', async () => {
    // Letters whose grown boxes only meet at one x: a stepped frame would fall apart there.
    const id = await addSource('split.svg', svgDoc('<g><rect x="0" y="0" width="10" height="10"/><rect x="14" y="30" width="10" height="10"/></g>', 40, 50), { respectGrouping: true });
    await page.click('#bhPlotterSection > summary');
    assert.deepEqual(await page.evaluate(() => ['bhPlotterEnabled', 'bhPlotterMargin', 'bhPlotterMode'].map((c) => document.getElementById(c).disabled)), [false, false, false]);
    assert.equal(await page.inputValue('#bhPlotterMarginDisplay'), '0');
    assert.equal(await page.textContent('#bhPlotterNote'), 'Одна рамка на вхідну групу. Форма й відступ враховуються в розкладці також для віртуальної рамки. Галочка додає окрему замкнену рамку до порізки у SVG/Corel. Вихідні букви зберігаються.');

    await page.check('#bhPlotterEnabled');
    await page.waitForFunction(() => document.getElementById('bhPlotterEnabled').disabled === false);
    assert.deepEqual(await plotter(id), { enabled: true, marginMm: 2, mode: 'rectangle', footprintConfigured: true });
    assert.equal(await page.inputValue('#bhPlotterMarginDisplay'), '2');
    assert.equal(await page.evaluate(() => sourceText.includes('data-brennholt-plotter-frame="1"')), true);

    await plotterIdle();
    await page.fill('#bhPlotterMarginDisplay', '2.05');
    // A repaint of the panel while the offset is still being typed keeps the typed text.
    await page.evaluate(() => bhPPSync());
    assert.equal(await page.inputValue('#bhPlotterMarginDisplay'), '2.05');
    await page.press('#bhPlotterMarginDisplay', 'Enter');
    // The section's state, named in the failure when the refusal does not come.
    const state = () =>
      page.evaluate(() => ({
        display: document.getElementById('bhPlotterMarginDisplay').value,
        margin: document.getElementById('bhPlotterMargin').value,
        message: document.getElementById('bhPlotterMarginDisplay').validationMessage,
        focused: document.activeElement?.id,
        busy: window.bhAnySolverBusy(),
        active: window.bhPPActiveSource?.()?.displayName,
      }));
    await page
      .waitForFunction(() => document.getElementById('bhPlotterMarginDisplay').validationMessage !== '', null, { timeout: 10000 })
      .catch(async (error) => assert.fail(`${error.message}: ${JSON.stringify(await state())}`));
    assert.equal((await plotter(id)).marginMm, 2);

    await plotterIdle();
    await page.fill('#bhPlotterMarginDisplay', '2');
    await page.press('#bhPlotterMarginDisplay', 'Enter');
    await plotterIdle();
    await page.selectOption('#bhPlotterMode', 'stepped');
    await page.waitForFunction(() => document.getElementById('bhPlotterMode').disabled === false);
    assert.equal(await page.textContent('#status'), 'Ступінчаста рамка розділяється на частини. Збільшіть відступ або виберіть прямокутну рамку.');
    assert.deepEqual(await plotter(id), { enabled: true, marginMm: 2, mode: 'rectangle', footprintConfigured: true });
    assert.equal(await page.inputValue('#bhPlotterMode'), 'rectangle');
    assert.equal(await page.evaluate(() => window.__brennholtSourceReady), true);
    await clearSources();
  });

  test('a fast estimate of framed words and virtually framed plates: the saved production SVG, checked by shapely', async () => {
    const words = svgDoc(
      [
        '<g><rect x="0" y="0" width="20" height="30"/><rect x="30" y="10" width="20" height="30"/></g>',
        '<g transform="translate(80 0)"><rect x="0" y="0" width="15" height="40"/><rect x="25" y="0" width="15" height="25"/></g>',
        '<g transform="translate(0 60)"><rect x="0" y="0" width="30" height="20"/><rect x="40" y="5" width="20" height="20"/></g>',
      ].join(''),
      140,
      90,
      COLOURS.framed,
    );
    const plates = svgDoc('<rect x="0" y="0" width="40" height="25"/><rect x="60" y="0" width="30" height="30"/>', 100, 40, COLOURS.virtual);
    await clearSources();
    await addSource('words.svg', words, { respectGrouping: true, preprocess: { plotter: { enabled: true, marginMm: 3, mode: 'stepped' } } });
    await addSource('plates.svg', plates, { preprocess: { plotter: { enabled: false, marginMm: COLOURS.virtualOffsetMm, mode: 'rectangle', footprintConfigured: true } } });
    await page.evaluate(() => {
      for (const [id, value] of Object.entries({ sheetW: 600, sheetH: 400, margin: 10, gap: 4, rotationSearch: '90', solverMode: 'fullnest' })) {
        const field = document.getElementById(id);
        field.value = String(value);
        field.dispatchEvent(new Event('change', { bubbles: true }));
      }
      bhShowAllSelected();
    });
    assert.equal(await page.evaluate(() => sourceArchive.physicalParts.length), 5);
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.fsRunning === true, null, { timeout: 10000 });
    await page.waitForFunction(() => window.fsRunning === false && !window.bhAnySolverBusy(), null, { timeout: 120000 });
    assert.match(await page.textContent('#status'), /5\/5 деталей · export готовий$/);
    // The result view draws the letters inside their frames: solid for real, dashed for virtual.
    const painted = await page.evaluate(() => ['cut', 'virtual'].map((kind) => document.querySelectorAll(`#resultViewer [data-brennholt-group-preview-frame="${kind}"]`).length));
    const settings = await page.evaluate(() => bhSourceState.sources.map((source) => [source.displayName, source.preprocess?.plotter]));
    assert.deepEqual(painted, [3, 2], JSON.stringify(settings));

    const target = path.join(dialog, 'frames.svg');
    writeFileSync(path.join(dialog, 'answer'), target);
    await clickExport(page);
    await page.waitForFunction(() => /^SVG ✓/.test(document.getElementById('bh0325OutputStatus')?.textContent ?? ''), null, { timeout: 30000 });
    const report = JSON.parse(execFileSync('/usr/bin/python3', [checker, target, JSON.stringify(COLOURS)], { encoding: 'utf8' }));
    assert.deepEqual(report, {
      frames: 3,
      framedLetters: 6,
      virtualParts: 2,
      framesNotOneContour: 0,
      framesOutsideCut: 0,
      overlappingFrames: 0,
      lettersNotInOneFrame: 0,
      reservedAreaViolations: 0,
    });
    console.log(`PLOTTER FRAMES ${JSON.stringify(report)}`);
  });
});
