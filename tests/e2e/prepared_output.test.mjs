// Prepared source output through the real program: the refusals (stale or failed reliefs, the
// sign-frame scopes), three copies saved through `save_svg` and the scripted dialog with every
// contour once and unaltered where the composite put it (read back by Inkscape), outline colours
// as compound paths of a part, real and virtual plotter frames, and the transfers handed to the
// CorelDRAW sender, which cannot run here: a stand-in records what it gets.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { closeWorkbench, openEmptyWorkbench } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const geometry = path.join(here, 'fixtures');
const PX_PER_MM = 96 / 25.4; // Inkscape answers in CSS pixels
const svgDoc = (body, w = 60, h = 40) => `<svg xmlns="http://www.w3.org/2000/svg" width="${w}mm" height="${h}mm" viewBox="0 0 ${w} ${h}">${body}</svg>`;
// A plate with a hole, a second plate and a triangle: four contours, three parts.
const PLATES = svgDoc('<path d="M0 0 H30 V20 H0 Z M5 5 H15 V15 H5 Z"/><rect x="35" y="0" width="20" height="10"/><path d="M35 15 L55 15 L45 35 Z"/>');

// The contours of a saved drawing on its page, as text of their corners to 1e-6 mm, and the
// compound paths that hold them.
function savedContours(file) {
  const script = `
import json, sys
sys.path.insert(0, ${JSON.stringify(geometry)})
from svg_geometry import drawing_paths
out = []
for attributes, subpaths, ancestors in drawing_paths(sys.argv[1]):
    for segments in subpaths:
        corners = [segments[0][1][0]] + [points[-1] for _, points in segments]
        out.append({"id": attributes.get("id"), "stroke": attributes.get("stroke"), "corners": [[round(x, 6), round(y, 6)] for x, y in corners], "ancestors": ancestors})
print(json.dumps(out))
`;
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, file], { encoding: 'utf8' }));
}

describe('prepared source output through the real program', () => {
  let desktop;
  let browser;
  let page;
  let dialog;
  const pageErrors = [];

  const addSource = (name, svg, fields = {}) =>
    page.evaluate(
      ({ name, svg, fields }) => {
        const source = bhAddSvgSource(name, svg, false);
        Object.assign(source, fields);
        bhShowSource(source.id);
        return source.id;
      },
      { name, svg, fields },
    );
  const clearSources = () => page.evaluate(() => [...bhSourceState.sources].forEach((source) => bhDeleteSource(source.id)));
  const refusal = (id, scope = 'letters') =>
    page.evaluate(
      ({ id, scope }) => {
        try {
          bhBuildPreparedTransfer(bhSourceState.sources.find((s) => s.id === id), 'active', scope);
          return null;
        } catch (error) {
          return error.message;
        }
      },
      { id, scope },
    );
  // The stand-in CorelDRAW sender keeps the transfers it gets; `hold` keeps the send open.
  const installSender = () =>
    page.evaluate(() => {
      window.__e2eSent = [];
      window.bhSendResultToCorel = (destination, build) =>
        new Promise((resolve) => {
          window.__e2eSent.push({ destination, transfer: build() });
          window.__e2eRelease = resolve;
          if (!window.__e2eHold) resolve();
        });
    });

  before(async () => {
    ({ desktop, browser, page, dialog } = await openEmptyWorkbench(pageErrors));
    await installSender();
  });
  after(() => closeWorkbench({ browser, desktop, dialog }, pageErrors));

  test('refusals: stale reliefs, reliefs that failed, and the sign-frame scopes', async () => {
    const hole = await addSource('hole.svg', svgDoc('<path d="M0 0 H40 V40 H0 Z"/><path d="M10 10 H30 V30 H10 Z"/>'));
    await page.evaluate(async (id) => bhPPGenerate(bhSourceState.sources.find((s) => s.id === id)), hole);
    assert.equal(await refusal(hole), null);
    assert.equal(await refusal(hole, 'assembly'), 'Frame is not ready');
    assert.equal(await refusal(hole, 'frame'), 'Frame is not ready');
    await page.fill('#bhPPToolDisplay', '5');
    await page.press('#bhPPToolDisplay', 'Enter');
    await page.waitForFunction(() => !document.getElementById('bhPPStale').hidden);
    assert.equal(await refusal(hole), 'Regenerate preparation before output');
    assert.equal(await page.isDisabled('#bhPreparedSend'), true);

    const web = await addSource('web.svg', svgDoc('<path d="M0 0 H5 V19.7 H15 V0 H20 V20 H0 Z"/>'));
    await page.evaluate(async (id) => bhPPGenerate(bhSourceState.sources.find((s) => s.id === id)), web);
    assert.equal(await refusal(web), 'Кісточки не вдалося застосувати: web.svg · owner 0 · BODY · BODY merge produced 2 components. Вимкніть ці кісточки або виберіть ОКРЕМА ЛІНІЯ.');
    await clearSources();
  });

  test('three copies saved as SVG: every contour once and unaltered where the composite put it', async () => {
    await addSource('plates.svg', PLATES, { qty: 3 });
    const target = path.join(dialog, 'prepared.svg');
    writeFileSync(path.join(dialog, 'answer'), target);
    // The menu opens by its arrow, and neither folds the panel.
    await page.click('#bhPreparedMenuBtn');
    assert.equal(await page.isVisible('#bhPreparedMenu'), true);
    assert.equal(await page.evaluate(() => document.getElementById('bhPPBody').hidden), false);
    await page.click('#bhPreparedSvg');
    await page.waitForFunction(() => /^Підготовлений SVG збережено · /.test(document.getElementById('status').textContent));
    assert.equal(await page.isVisible('#bhPreparedMenu'), false);
    const request = JSON.parse(readFileSync(path.join(dialog, 'requests.jsonl'), 'utf8').trim().split('\n').at(-1));
    assert.equal(request.suggestedName, 'plates.svg_prepared.svg');

    // What the composite holds: each copy 80 mm (60 + 20) to the right of the one before.
    const original = [
      [[0, 0], [30, 0], [30, 20], [0, 20], [0, 0]],
      [[5, 5], [15, 5], [15, 15], [5, 15], [5, 5]],
      [[35, 0], [55, 0], [55, 10], [35, 10], [35, 0]],
      [[35, 15], [55, 15], [45, 35], [35, 15]],
    ];
    const expected = [0, 1, 2].flatMap((copy) => original.map((corners) => JSON.stringify(corners.map(([x, y]) => [x + 80 * copy, y]))));
    const saved = savedContours(target);
    assert.deepEqual(saved.map((contour) => JSON.stringify(contour.corners)).sort(), expected.sort());
    assert.ok(saved.every((contour) => contour.ancestors.includes('CUT') && contour.ancestors.includes('brennholt-prepared-source')));
    const text = readFileSync(target, 'utf8');
    assert.match(text, /^<\?xml version="1\.0" encoding="UTF-8"\?>\n<svg [^>]*data-brennholt-cut-layout="preparation"/);

    // Inkscape's boxes of the compound paths: the three parts of each copy, at the copy's place.
    const query = execFileSync('inkscape', ['--query-all', target], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: 120000 });
    const boxes = query
      .trim()
      .split('\n')
      .map((line) => line.split(','))
      .filter(([id]) => /^brennholt-cut-part-\d{4}$/.test(id))
      .map(([, ...numbers]) => numbers.map((n) => Number(n) / PX_PER_MM))
      .map(([x, y, w, h]) => [x, y, x + w, y + h]);
    const parts = [[0, 0, 30, 20], [35, 0, 55, 10], [35, 15, 55, 35]];
    const wanted = [0, 1, 2].flatMap((copy) => parts.map(([x0, y0, x1, y1]) => [x0 + 80 * copy, y0, x1 + 80 * copy, y1]));
    assert.equal(boxes.length, 9);
    // Inkscape's boxes take in the 0.0762 mm outline, and its mitres at the triangle's corners.
    const outline = 0.1;
    for (const box of wanted) {
      assert.ok(boxes.some((found) => found.every((value, k) => Math.abs(value - box[k]) <= outline)), `no compound path at ${JSON.stringify(box)} in ${JSON.stringify(boxes)}`);
    }
    await clearSources();
  });

  test('outline colours, plotter frames and the transfers of "active" and "new"', async () => {
    // A red outer contour with a black hole: two compound paths in a sub-group of the part.
    const coloured = svgDoc('<path d="M0 0 H30 V20 H0 Z" data-brennholt-corel-outline="#ff0000"/><path d="M5 5 H15 V15 H5 Z" data-brennholt-corel-outline="#000000"/>');
    await addSource('coloured.svg', coloured);
    await page.click('#bhPreparedSend');
    await page.waitForFunction(() => window.__e2eSent.length === 1 && !document.getElementById('bhPreparedSend').disabled);
    const active = await page.evaluate(() => {
      const { destination, transfer } = window.__e2eSent[0];
      const root = new DOMParser().parseFromString(transfer.svg_xml, 'image/svg+xml').documentElement;
      const group = root.querySelector('#CUT > g[data-brennholt-physical-part]');
      return { destination, transferDestination: transfer.destination, strokes: [...(group?.children ?? [])].map((path) => [path.localName, path.getAttribute('stroke'), path.getAttribute('fill'), path.getAttribute('fill-rule'), path.getAttribute('stroke-width')]) };
    });
    assert.deepEqual(active, {
      destination: 'active',
      transferDestination: 'active',
      strokes: [['path', '#ff0000', 'none', 'evenodd', '.0762'], ['path', '#000000', 'none', 'evenodd', '.0762']],
    });
    await clearSources();

    // A real frame is output as a compound path of its own; a virtual one is not output.
    const frameSource = (enabled) => ({ preprocess: { plotter: { enabled, marginMm: 2, mode: 'rectangle', footprintConfigured: true } } });
    const framedPaths = async () => {
      await page.evaluate(() => (window.__e2eSent = []));
      await page.click('#bhPreparedMenuBtn');
      await page.click('#bhPreparedNew');
      await page.waitForFunction(() => window.__e2eSent.length === 1 && !document.getElementById('bhPreparedSend').disabled);
      return page.evaluate(() => {
        const root = new DOMParser().parseFromString(window.__e2eSent[0].transfer.svg_xml, 'image/svg+xml').documentElement;
        return [...root.querySelectorAll('#CUT path')].map((path) => path.getAttribute('stroke'));
      });
    };
    await addSource('real.svg', svgDoc('<rect x="5" y="5" width="20" height="10"/>'), frameSource(true));
    assert.deepEqual((await framedPaths()).sort(), ['#000', '#ff0000']);
    const recorded = await page.evaluate(() => window.__e2eSent[0]);
    await clearSources();
    await addSource('virtual.svg', svgDoc('<rect x="5" y="5" width="20" height="10"/>'), frameSource(false));
    assert.deepEqual(await framedPaths(), ['#000']);
    await clearSources();

    // The transfer of "new", key by key.
    const { transfer } = recorded;
    assert.equal(recorded.destination, 'new');
    assert.match(transfer.transfer_id, /^BH_PREP_\d{13}_[0-9a-z]{6}$/);
    assert.match(transfer.svg_xml, /^<\?xml version="1\.0" encoding="UTF-8"\?>\n<svg /);
    const { transfer_id: _id, svg_xml: _svg, ...rest } = transfer;
    assert.deepEqual(rest, {
      protocol: 'brennholt-transfer/0.7',
      destination: 'new',
      units: 'mm',
      geometry_mode: 'prepared-original-svg',
      precision_target_mm: 0.05,
      layout_type: 'preparation',
      width_mm: 60,
      height_mm: 40,
      corel_safe: { groups: 4, locks: 0, references: 0, compound_parts: 2 },
      source_audit: { ok: true, expected: 2, unique: 2, missing: 0, duplicates: 0, hash_mismatch: 0 },
      sources: { count: 1, parts: 2, kinds: ['svg'] },
    });
  });

  test('while an output waits, the run button and the output actions are held', async () => {
    await addSource('plates.svg', PLATES);
    await page.evaluate(() => {
      window.__e2eSent = [];
      window.__e2eHold = true;
    });
    await page.click('#bhPreparedSend');
    await page.waitForFunction(() => window.__e2eSent.length === 1);
    assert.deepEqual(await page.evaluate(() => [bhPreparedOutputBusy, document.getElementById('runPrimarySolver').disabled, document.getElementById('bhPreparedSend').disabled]), [true, true, true]);
    await page.evaluate(() => {
      window.__e2eHold = false;
      window.__e2eRelease();
    });
    await page.waitForFunction(() => !bhPreparedOutputBusy && !document.getElementById('bhPreparedSend').disabled);
    assert.equal(await page.isDisabled('#runPrimarySolver'), false);
    // Escape closes the menu and gives the focus back to its arrow.
    await page.click('#bhPreparedMenuBtn');
    await page.keyboard.press('Escape');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('bhPreparedMenu').hidden, document.activeElement.id]), [true, 'bhPreparedMenuBtn']);
  });
});
