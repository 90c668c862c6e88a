// The centreline page in its workbench tab, through the real program: generation from the
// letters and from drawn centre lines, narrowing, the curve editor driven by real pointer events,
// guides, the documents kept across a reload, and the outputs (a new source, an SVG file saved
// through the scripted dialog and read by Inkscape, a CorelDRAW transfer).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { closeWorkbench, emptySessionFolder, launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';

const svgOf = (body, w = 120, h = 60) => `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${w} ${h}" width="${w}mm" height="${h}mm">${body}</svg>`;
// An "I" and an "L" of 12 mm strokes.
const LETTERS = svgOf('<path d="M10 10L22 10L22 50L10 50Z"/><path d="M40 10L52 10L52 38L70 38L70 50L40 50Z"/>');
// Drawn centre lines: two open strokes.
const STROKES = svgOf('<path d="M10 30L40 30" fill="none" stroke="#000"/><path d="M60 30L90 30" fill="none" stroke="#000"/>');
// "ÖLMÜHLE i!" in a serif face: fifteen letters, six of them round dots (the umlauts', the i's
// and the exclamation mark's).
const DOTS = readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures/lettering/oelmuehle_dots_dejavu_serif.svg'), 'utf8');
// A thin "O" ring (10 mm stroke) beside a solid block.
const THIN = svgOf('<path fill-rule="evenodd" d="M60 30A30 30 0 1 1 0 30A30 30 0 1 1 60 30ZM50 30A20 20 0 1 0 10 30A20 20 0 1 0 50 30Z"/><path d="M80 0L140 0L140 60L80 60Z"/>', 150, 60);

describe('the centreline page in the workbench', { timeout: 600000 }, () => {
  let desktop;
  let browser;
  let page;
  let dialog;
  const pageErrors = [];

  const frame = () => page.frame({ url: /centerline\/index\.html/ });
  const answerDialog = (answer) => writeFileSync(path.join(dialog, 'answer'), answer);
  const dialogRequests = () =>
    readFileSync(path.join(dialog, 'requests.jsonl'), 'utf8')
      .trim()
      .split('\n')
      .map((line) => JSON.parse(line));

  async function waitForWorkbench() {
    await page.waitForFunction(() => window.__bhSourceSessionRestored === true);
  }

  // Adds a source and shows it; answers its id.
  const addSource = (name, svg) => page.evaluate(([n, s]) => window.bhAddSvgSource(n, s, true).id, [name, svg]);
  const showSource = (id) => page.evaluate((i) => window.bhShowSource(i), id);

  async function openNeon() {
    await page.click('#neonModeBtn');
    await page.waitForFunction(() => document.getElementById('neonModeFrame')?.contentWindow?.BrennholtNeon?.ready === true, null, { timeout: 30000 });
  }

  const status = () => frame().evaluate(() => document.getElementById('neonStatus').textContent);
  const waitStatus = (text, timeout = 60000) => frame().waitForFunction((t) => document.getElementById('neonStatus').textContent === t, text, { timeout });
  const neonDocument = () => frame().evaluate(() => window.BrennholtNeon.document);

  // Waits until the page follows the given source (its refresh runs every 700 ms).
  const following = (id) => frame().waitForFunction((i) => window.BrennholtNeon.sourceId === i, id, { timeout: 10000 });

  async function generate() {
    await frame().click('#neonGenerate');
    await frame().waitForFunction(() => !['Будую центральні лінії…', 'Готово до роботи.'].includes(document.getElementById('neonStatus').textContent), null, { timeout: 90000 });
    return status();
  }

  // Screen point (top page) of a drawing point in millimetres.
  async function screen(point) {
    const box = await page.locator('#neonModeFrame').boundingBox();
    const { view, rect } = await frame().evaluate(() => ({ view: window.BrennholtNeon.view, rect: document.getElementById('neonView').getBoundingClientRect().toJSON() }));
    return [box.x + rect.x + (point[0] - view.x) * view.scale, box.y + rect.y + (point[1] - view.y) * view.scale];
  }

  async function drag(from, to, { shift = false, steps = 8 } = {}) {
    const [x0, y0] = await screen(from);
    const [x1, y1] = await screen(to);
    await page.mouse.move(x0, y0);
    if (shift) await page.keyboard.down('Shift');
    await page.mouse.down();
    await page.mouse.move(x1, y1, { steps });
    await page.mouse.up();
    if (shift) await page.keyboard.up('Shift');
  }

  const saved = () => waitStatus('Правки збережено.');

  before(async () => {
    const userFolder = emptySessionFolder();
    dialog = mkdtempSync(path.join(tmpdir(), 'brennholt-dialog-'));
    desktop = await startDesktop({ userFolder, env: { BRENNHOLT_TEST_SAVE_DIALOG: dialog } });
    browser = await launchBrowser();
    page = await openWorkbench(browser, desktop, { viewport: { width: 1500, height: 950 } });
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await waitForWorkbench();
  });
  after(() => closeWorkbench({ browser, desktop, dialog }, pageErrors));

  test('opened outside the workbench the page stops with "Brennholt host required"', async () => {
    const url = new URL('centerline/index.html', page.url()).href;
    const [alone] = await Promise.all([page.waitForEvent('popup'), page.evaluate((u) => window.open(u), url)]);
    await alone.waitForLoadState();
    await alone.waitForFunction(() => (document.getElementById('neonStatus')?.textContent ?? '') !== '');
    assert.equal(await alone.textContent('#neonStatus'), 'Brennholt host required');
    assert.equal(await alone.evaluate(() => window.BrennholtNeon.ready), false);
    await alone.close();
  });

  test('letters become centre lines in silhouette mode; the document is kept with its source', async () => {
    const id = await addSource('Букви.svg', LETTERS);
    await openNeon();
    await following(id);
    assert.equal(await frame().inputValue('#neonMode'), 'silhouette');
    assert.equal(await generate(), 'Траєкторія готова.');
    const doc = await neonDocument();
    assert.equal(doc.id, `neon-${id}-silhouette`);
    assert.equal(doc.revision, 1);
    assert.equal(doc.edges.length, 2);
    assert.deepEqual(doc.edges.map((e) => e.segments.length).sort(), [1, 2]);
    const report = await frame().textContent('#neonReport');
    assert.match(report, /^2 лінії · \d+,\d+ мм · 0 замкнених$/);
  });

  test('a sign with dots: every letter but the six round dots (skeleton one point) gets its lines, and the status counts the dots in either language', async () => {
    const id = await addSource('Ölmühle i!.svg', DOTS);
    await following(id);
    const ready = 'Траєкторія готова. Без лінії лишилося крапок: 6.';
    assert.equal(await generate(), ready);
    const owners = new Set((await neonDocument()).edges.map((edge) => edge.owner));
    assert.equal(owners.size, 9, [...owners].join(' '));
    const switchTo = (language) => page.evaluate((l) => document.getElementById(l === 'en' ? 'uiLanguageEn' : 'uiLanguageUk').click(), language);
    await switchTo('en');
    await waitStatus('Paths ready. Dots left without a line: 6.', 10000);
    await switchTo('uk');
    await waitStatus(ready, 10000);
  });

  test('narrowing: a thin letter keeps its counter at a smaller safe offset and the legend says so; 0.05 mm is refused', async () => {
    const id = await addSource('Тонка.svg', THIN);
    await following(id);
    await frame().check('#neonNarrow');
    await waitStatus('Силует підготовлено. Натисни «Побудувати траєкторію».');
    const summary = await frame().textContent('#neonInsetSummary');
    assert.match(summary, /^Задане зміщення: 8 мм · Зменшено для 1 із 2 елементів \(4,7\d мм\)$/);
    // Ring and counter of the O, and the block: three narrowed outlines.
    const narrowed = await frame().getAttribute('#neonNarrowed', 'd');
    assert.equal((narrowed.match(/M/g) || []).length, 3);
    await frame().fill('#neonOffset', '0.05');
    await frame().dispatchEvent('#neonOffset', 'change');
    await waitStatus('Зміщення силуету: від 0,1 до 1000 мм.');
    await frame().click('#neonGenerate');
    await waitStatus('Зміщення силуету: від 0,1 до 1000 мм.');
    assert.equal(await frame().getAttribute('#neonStatus', 'data-kind'), 'bad');
    await frame().fill('#neonOffset', '8');
    await frame().uncheck('#neonNarrow');
  });

  test('changing the source during a generation discards its result', async () => {
    const letters = await addSource('Довгий.svg', LETTERS);
    await following(letters);
    const other = await page.evaluate((svg) => window.bhAddSvgSource('Інше.svg', svg, false).id, THIN);
    await frame().click('#neonGenerate');
    await waitStatus('Будую центральні лінії…');
    await showSource(other);
    await following(other);
    await page.waitForTimeout(4000);
    assert.notEqual(await status(), 'Траєкторія готова.');
    assert.equal(await neonDocument(), null);
    const ids = await page.evaluate(() => window.BrennholtAPI.neon.list().map((d) => d.id));
    assert.ok(!ids.includes(`neon-${letters}-silhouette`), JSON.stringify(ids));
  });

  test('the page follows the workbench language', async () => {
    await page.click('#uiLanguageEn');
    await frame().waitForFunction(() => document.getElementById('neonGenerate').textContent === 'Build paths', null, { timeout: 10000 });
    assert.equal(await page.textContent('#neonModeBtn'), 'Centerline');
    assert.equal(await frame().textContent('#neonAddSource'), 'Add the line to sources');
    assert.match(await frame().textContent('#neonReport'), /^\d+ paths? · [\d.]+ mm · \d+ loops?$|^$/);
    await page.click('#uiLanguageUk');
    await frame().waitForFunction(() => document.getElementById('neonGenerate').textContent === 'Побудувати траєкторію', null, { timeout: 10000 });
  });

  describe('a drawing of centre lines', () => {
    let strokes;

    test('a drawing with open contours opens in line mode and reads its lines', async () => {
      strokes = await addSource('Лінії.svg', STROKES);
      await following(strokes);
      // The two strokes are alike: these tests edit one of them alone.
      await frame().uncheck('#neonLinkRepeats');
      assert.equal(await frame().inputValue('#neonMode'), 'line');
      assert.equal(await generate(), 'Траєкторія готова.');
      const doc = await neonDocument();
      assert.equal(doc.mode, 'line');
      assert.equal(doc.edges.length, 2);
    });

    test('dragging a curve inserts a node there and moves it', async () => {
      await drag([25, 30], [25, 38]);
      await saved();
      const doc = await neonDocument();
      const edge = doc.edges.find((e) => e.segments[0].p[0][0] < 30);
      assert.equal(edge.segments.length, 2);
      const node = edge.segments[0].p.at(-1);
      assert.ok(Math.abs(node[0] - 25) < 0.5 && Math.abs(node[1] - 38) < 0.5, JSON.stringify(node));
      assert.equal(doc.edited, true);
    });

    test('Shift keeps a dragged node on one axis', async () => {
      await drag([10, 30], [14, 31], { shift: true });
      await saved();
      const doc = await neonDocument();
      const start = doc.edges.find((e) => e.segments[0].p[0][0] < 30).segments[0].p[0];
      assert.ok(Math.abs(start[0] - 14) < 0.3 && Math.abs(start[1] - 30) < 1e-9, JSON.stringify(start));
    });

    test('a free end dragged within 10 px of another free end joins the two curves', async () => {
      const scale = (await frame().evaluate(() => window.BrennholtNeon.view)).scale;
      // 6 px short of the other end.
      await drag([40, 30], [60 - 6 / scale, 30]);
      await saved();
      const doc = await neonDocument();
      assert.equal(doc.edges.length, 1);
      const joined = doc.edges[0];
      assert.deepEqual(joined.segments.map((s) => s.type), ['C', 'C', 'L']);
      assert.deepEqual(joined.segments[1].p.at(-1), [60, 30]);
    });

    test('after a node drag "Скасувати" is enabled and undoes it, "Повторити" redoes it; Ctrl+Я undoes in the Ukrainian layout', async () => {
      const buttons = () => frame().evaluate(() => ({ undo: !document.getElementById('neonUndo').disabled, redo: !document.getElementById('neonRedo').disabled }));
      const edges = async () => (await neonDocument()).edges;
      // Built afresh, the curves have no history.
      assert.equal(await generate(), 'Траєкторія готова.');
      const built = await edges();
      assert.deepEqual(await buttons(), { undo: false, redo: false });
      await drag([10, 30], [10, 22]);
      await saved();
      const dragged = await edges();
      assert.notDeepEqual(dragged, built);
      assert.deepEqual(await buttons(), { undo: true, redo: false });
      await frame().click('#neonUndo');
      await saved();
      assert.deepEqual(await edges(), built);
      assert.deepEqual(await buttons(), { undo: false, redo: true });
      await frame().click('#neonRedo');
      await saved();
      assert.deepEqual(await edges(), dragged);
      assert.deepEqual(await buttons(), { undo: true, redo: false });
      // Ctrl with the Ukrainian letter of the Z key, told by its letter alone (no key code).
      await frame().click('#neonStatus');
      const cdp = await page.context().newCDPSession(page);
      for (const type of ['keyDown', 'keyUp']) await cdp.send('Input.dispatchKeyEvent', { type, modifiers: 2, key: 'я', code: '', windowsVirtualKeyCode: 0 });
      await cdp.detach();
      await saved();
      assert.deepEqual(await edges(), built);
      // A new edit after an undo leaves nothing to redo.
      await drag([90, 30], [90, 24]);
      await saved();
      assert.deepEqual(await buttons(), { undo: true, redo: false });
    });

    test('an edited document is restored when the page opens again', async () => {
      const before = await neonDocument();
      await page.reload();
      await waitForWorkbench();
      await showSource(strokes);
      await openNeon();
      await waitStatus('Збережену траєкторію відновлено.', 20000);
      const restored = await neonDocument();
      assert.equal(restored.revision, before.revision);
      assert.deepEqual(restored.edges, before.edges);
    });

    test('guides: one dragged back onto its ruler is removed; guides of another source are not shown', async () => {
      const box = await page.locator('#neonModeFrame').boundingBox();
      const ruler = await frame().evaluate(() => document.querySelector('.neon-ruler-top').getBoundingClientRect().toJSON());
      const [x, y] = [box.x + ruler.x + 300, box.y + ruler.y + 13];
      const guides = () => frame().evaluate(() => document.querySelectorAll('#neonGuides line').length);
      // Out of the top ruler into the drawing: a horizontal guide.
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x, y + 200, { steps: 6 });
      await page.mouse.up();
      assert.equal(await guides(), 1);
      // Grabbed again and released over the ruler: gone.
      await page.mouse.move(x + 40, y + 200);
      await page.mouse.down();
      await page.mouse.move(x + 40, y, { steps: 6 });
      await page.mouse.up();
      assert.equal(await guides(), 0);
      // A guide of this source disappears while another source is shown, and comes back.
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x, y + 150, { steps: 6 });
      await page.mouse.up();
      assert.equal(await guides(), 1);
      const other = await addSource('Інші букви.svg', LETTERS);
      await following(other);
      assert.equal(await guides(), 0);
      await showSource(strokes);
      await following(strokes);
      await frame().waitForFunction(() => document.querySelectorAll('#neonGuides line').length === 1, null, { timeout: 10000 });
    });

    test('the 61st saved edit drops the oldest undo entry', async () => {
      await frame().waitForFunction(() => window.BrennholtNeon.document !== null, null, { timeout: 10000 });
      const history = await frame().evaluate(async () => {
        const editor = window.BrennholtNeon.editor;
        editor.undo = [];
        editor.redo = [];
        const marks = [];
        for (let k = 0; k < 61; k++) {
          // Always in the longest segment, so that no piece becomes too short.
          const segments = window.BrennholtNeon.document.edges[0].segments;
          const chord = (seg) => Math.hypot(seg.p.at(-1)[0] - seg.p[0][0], seg.p.at(-1)[1] - seg.p[0][1]);
          const longest = segments.reduce((best, seg, i) => (chord(seg) > chord(segments[best]) ? i : best), 0);
          await editor.insertAt(0, longest, 0.5);
          marks.push(editor.undo.at(-1).edges[0].segments.length);
        }
        return { length: editor.undo.length, first: editor.undo[0].edges[0].segments.length, marks };
      });
      assert.equal(history.length, 60);
      assert.equal(history.first, history.marks[1], 'the oldest entry is gone');
      await frame().click('#neonUndo');
      await saved();
      assert.equal((await neonDocument()).edges[0].segments.length, history.marks[60]);
    });
  });

  test('rounding through the host: 0.05 mm is refused, 1000 mm accepted', async () => {
    const answer = await frame().evaluate(async () => {
      const host = window.parent.BrennholtAPI.neon;
      const doc = window.BrennholtNeon.document;
      const request = (radius) => ({ id: doc.id, revision: doc.revision, generation: host.beginGeneration(), edges: doc.edges, repeatGroups: doc.repeatGroups, rounding: { radius } });
      let refused = null;
      try {
        await host.edit(request(0.05));
      } catch (error) {
        refused = error.message;
      }
      const accepted = await host.edit(request(1000));
      return { refused, radius: accepted.rounding.radius, base: accepted.rounding.baseEdges.length };
    });
    assert.equal(answer.refused, 'Радіус скруглення: від 0,1 до 1000 мм.');
    assert.equal(answer.radius, 1000);
  });

  describe('outputs', () => {
    let letters;

    before(async () => {
      letters = await addSource('Вивід.svg', LETTERS.replace('</svg>', '<path d="M90 10A10 10 0 1 1 90 30A10 10 0 1 1 90 10ZM90 15A5 5 0 1 0 90 25A5 5 0 1 0 90 15Z" fill-rule="evenodd"/></svg>'));
      await following(letters);
      assert.equal(await generate(), 'Траєкторія готова.');
    });

    test('"Експорт SVG · мм" saves "<name>_neon.svg"; Inkscape reads SILHOUETTE and NEON_CENTERLINE; a closed edge ends with Z', async () => {
      const target = path.join(dialog, 'neon.svg');
      answerDialog(target);
      await frame().click('#neonOutputArrow');
      await frame().click('#neonOutputMenu [data-destination="svg"]');
      await waitStatus('Вивід виконано.');
      const request = dialogRequests().at(-1);
      assert.equal(request.suggestedName, 'Вивід_neon.svg');
      const text = readFileSync(target, 'utf8');
      assert.match(text, /data-brennholt-neon-trajectory="neon-[^"]+-silhouette"/);
      assert.match(text, /<path d="[^"]*Z" fill="none" stroke="#ff7a00"/);
      const ids = execFileSync('inkscape', ['--query-all', target], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: 120000 })
        .trim()
        .split('\n')
        .map((line) => line.split(',')[0]);
      assert.ok(ids.includes('SILHOUETTE') && ids.includes('NEON_CENTERLINE'), ids.join(' '));
      answerDialog('cancel');
      await frame().click('#neonOutputArrow');
      await frame().click('#neonOutputMenu [data-destination="svg"]');
      await waitStatus('Збереження скасовано.');
    });

    test('"У новий Corel" publishes a transfer "BH_NEON_…" for the running CorelDRAW', async () => {
      await page.evaluate(() => {
        window.__e2eTransfers = [];
        const real = window.bhInvokeNative;
        window.bhInvokeNative = async (name, args) => {
          if (name === 'corel_bridge_status') return { running: true, modernRunning: true, x3Running: false, instances: [{ adapter: 'modern-addon', pid: 4242, path: 'C:\\Corel\\CorelDRW.exe', bitness: 'x64', versionHint: '2024' }] };
          if (name === 'corel_bridge_write_transfer') {
            window.__e2eTransfers.push(args.request.transfer);
            return { written: true, transferId: args.request.transfer.transfer_id };
          }
          return real(name, args);
        };
      });
      await frame().click('#neonOutputArrow');
      await frame().click('#neonOutputMenu [data-destination="new"]');
      await waitStatus('Вивід виконано.');
      const [transfer] = await page.evaluate(() => window.__e2eTransfers);
      assert.match(transfer.transfer_id, /^BH_NEON_\d+_[0-9a-z]{6}$/);
      assert.equal(transfer.destination, 'new');
      assert.equal(transfer.allow_new_document, true);
      assert.equal(transfer.layout_type, 'neon');
      assert.equal(transfer.geometry_mode, 'prepared-original-svg');
      assert.equal(transfer.target_adapter, 'modern-addon');
      assert.equal(transfer.target_process_id, 4242);
      const audit = transfer.source_audit;
      assert.equal(audit.original_contours, 4);
      assert.equal(audit.generated_neon_contours, (await neonDocument()).edges.length);
      assert.equal(audit.expected, audit.original_contours + audit.generated_neon_contours);
      assert.equal(transfer.corel_safe.groups, 2);
      assert.match(transfer.svg_xml, /id="NEON_CENTERLINE"/);
    });

    test('"Додати лінію до джерел" adds a source of the centre lines only and shows the nesting tab; that source keeps the page on its input', async () => {
      await frame().click('#neonAddSource');
      await page.waitForFunction(() => document.getElementById('nestingModeBtn').getAttribute('aria-selected') === 'true');
      assert.equal(await page.evaluate(() => document.getElementById('neonModeFrame').hidden), true);
      const added = await page.evaluate(() => {
        const source = window.bhSourceState.sources.at(-1);
        return { id: source.id, name: source.displayName, kind: source.inputKind, origin: source.neonOrigin, svg: source.svg, selected: window.bhSourceState.selectedId };
      });
      assert.equal(added.name, 'Вивід · центральна лінія.svg');
      assert.equal(added.kind, 'neon-centerline');
      assert.equal(added.origin.sourceId, letters);
      assert.equal(added.selected, added.id);
      assert.match(added.svg, /id="NEON_CENTERLINE"/);
      assert.doesNotMatch(added.svg, /SILHOUETTE/);
      await openNeon();
      await page.waitForTimeout(1500);
      assert.equal(await frame().evaluate(() => window.BrennholtNeon.sourceId), letters);
      assert.equal(await page.evaluate(() => window.BrennholtAPI.neon.selected().id), letters);
    });
  });
});
