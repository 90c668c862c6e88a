// Corner reliefs (dogbones) through the real program: candidate corners and their figures, the
// life of a generation (stale after a setting change, the merge migration of stored sources,
// copies, the open-curve audit, switches that survive a restart), the merge into the contour
// with its fallbacks and refusals, and an independent shapely check of the production SVG of a
// nested lettering run saved through the scripted save dialog.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { clickExport, closeWorkbench, emptySessionFolder, launchBrowser, openRestoredWorkbench, startDesktop } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const lettering = path.join(here, 'fixtures/lettering/brennholt_dejavu_bold.svg');
const checker = path.join(here, 'fixtures/corner_relief/check_relief_geometry.py');
const screenshot = path.resolve(here, '../../test-output/corner_relief/lettering_reliefs.png');
const SAVE_QUIET_MS = 600;

const svgDoc = (body, size = 60) => `<svg xmlns="http://www.w3.org/2000/svg" width="${size}mm" height="${size}mm" viewBox="0 0 ${size} ${size}">${body}</svg>`;
// A reflex corner of `degrees` between its edges at (20, 10), on the lower edge of a bar.
const nearlyStraight = (degrees) => {
  const turn = ((180 - degrees) * Math.PI) / 180;
  const x = 20 - 10 * Math.cos(turn);
  const y = 10 + 10 * Math.sin(turn);
  return `<path d="M0 0 H40 V10 H20 L${x} ${y} L0 ${y} Z"/>`;
};
const SHAPES = {
  lShape: '<path d="M0 0 H40 V20 H20 V40 H0 Z"/>',
  rectangle: '<rect width="40" height="20"/>',
  squareHole: '<path d="M0 0 H60 V60 H0 Z"/><path d="M20 20 H40 V40 H20 Z"/>',
  obtuse: '<path d="M0 0 H40 V10 H20 L10 20 V40 H0 Z"/>', // two 135° inside corners
  // An L-shaped cut contour around squares at depth 1, 2 and 3.
  grooveNest: '<path d="M0 0 H58 V40 H40 V58 H0 Z"/><path d="M4 4 H36 V36 H4 Z"/><path d="M8 8 H32 V32 H8 Z"/><path d="M12 12 H28 V28 H12 Z"/>',
  arcBody: '<path d="M0 0 H40 V20 H20 V40 H10 A10 10 0 0 1 0 30 Z"/>',
  thinWeb: '<path d="M0 0 H5 V19.7 H15 V0 H20 V20 H0 Z"/>', // a 0.3 mm web under a slot
  narrowHole: '<path d="M0 0 H60 V60 H0 Z"/><path d="M20 20 H23.5 V40 H20 Z"/>', // 3.5 mm wide
  rectHole: '<path d="M0 0 H60 V60 H0 Z"/><rect x="20" y="20" width="20" height="20"/>',
};

describe('corner reliefs through the real program', () => {
  let desktop;
  let browser;
  let page;
  let dialog;
  const pageErrors = [];

  const sessionFile = () => path.join(desktop.userFolder, 'Brennholt', 'source_session.json');

  // Starts the program on `userFolder`; `beforeStart` runs once the previous program has ended,
  // so no page of it can save over what it writes.
  async function open(userFolder, beforeStart) {
    await page?.close();
    if (desktop) await desktop.stop({ keepUserFolder: true });
    beforeStart?.();
    desktop = await startDesktop({ userFolder, env: { BRENNHOLT_TEST_SAVE_DIALOG: dialog } });
    page = await openRestoredWorkbench(browser, desktop, pageErrors, { viewport: { width: 1500, height: 950 } });
    await page.waitForTimeout(SAVE_QUIET_MS);
  }
  const restart = (beforeStart) => open(desktop.userFolder, beforeStart);

  // The stored source session once `ready` accepts it: saves are debounced and asynchronous, so
  // a busy machine can take longer than the quiet time.
  async function storedSession(ready) {
    for (const started = Date.now(); ; await new Promise((resolve) => setTimeout(resolve, 100))) {
      let stored = null;
      try {
        stored = JSON.parse(readFileSync(sessionFile(), 'utf8'));
      } catch {
        // Not written yet.
      }
      if (stored && ready(stored)) return stored;
      if (Date.now() - started > 20_000) throw new Error('the source session was not stored as expected');
    }
  }

  // Adds a drawing as a source and shows it alone; answers its id.
  const addSource = (name, body, fields = {}) =>
    page.evaluate(
      ({ name, text, fields }) => {
        const source = bhAddSvgSource(name, text, false);
        Object.assign(source, fields);
        bhShowSource(source.id);
        return source.id;
      },
      { name, text: body.startsWith('<svg') ? body : svgDoc(body), fields },
    );
  const clearSources = () => page.evaluate(() => [...bhSourceState.sources].forEach((source) => bhDeleteSource(source.id)));
  const detect = (id, settings = {}) =>
    page.evaluate(
      ({ id, settings }) => {
        const source = bhSourceState.sources.find((entry) => entry.id === id);
        Object.assign(bhPPCfg(source), settings);
        return bhPPDetectCandidates(source);
      },
      { id, settings },
    );
  const generate = (id, settings = {}) =>
    page.evaluate(
      async ({ id, settings }) => {
        const source = bhSourceState.sources.find((entry) => entry.id === id);
        Object.assign(bhPPCfg(source), settings);
        await bhPPGenerate(source);
        return bhPPCfg(source).bones;
      },
      { id, settings },
    );
  // The composite of one source as every nesting mode sees it: root attributes, merged
  // contours and relief lines.
  const composite = (id) =>
    page.evaluate((id) => {
      const source = bhSourceState.sources.find((entry) => entry.id === id);
      const root = window.BrennholtSvg.parse(bhBuildComposite([source])).documentElement;
      const attributes = (element) => Object.fromEntries([...element.attributes].map((a) => [a.name, a.value]));
      return {
        root: attributes(root),
        merged: [...root.querySelectorAll('[data-brennholt-preprocess-corner-relief-merge]')].map(attributes),
        lines: [...root.querySelectorAll('[data-brennholt-preprocess-corner-relief="1"]')].map(attributes),
        paths: [...root.querySelectorAll('path')].map((element) => element.getAttribute('d')),
      };
    }, id);
  const debugLines = (pattern) => page.evaluate((source) => window.__bhDebugText().split('\n').filter((line) => new RegExp(source).test(line)), pattern.source);

  before(async () => {
    browser = await launchBrowser();
    dialog = mkdtempSync(path.join(tmpdir(), 'brennholt-dialog-'));
    const userFolder = emptySessionFolder();
    await open(userFolder);
  });
  after(() => closeWorkbench({ browser, desktop, dialog }, pageErrors));

  test('detection: the figures of a 90° corner, bodies and holes, the angle limits and GROOVE levels', async () => {
    const [corner] = await detect(await addSource('l.svg', SHAPES.lShape), { toolDiameterMm: 3.2 });
    const near = (value, expected) => assert.ok(Math.abs(value - expected) < 1e-4, `${value} ≠ ${expected}`);
    assert.equal(corner.kind, 'BODY');
    near(corner.toolRadiusMm, 1.6);
    near(corner.tangentReachMm, 2.2627);
    near(corner.endCenterMm, 3.9127);
    near(corner.centerlineLengthMm, 2.3127);
    near(corner.physicalEndMm, 5.5127);
    // The centre line runs from R to the end centre along the bisector, into the free quadrant.
    near(Math.hypot(corner.x2 - corner.cornerX, corner.y2 - corner.cornerY), 3.9127);
    assert.ok(corner.bx > 0 && corner.by > 0);

    const rectangle = await addSource('rect.svg', SHAPES.rectangle);
    assert.deepEqual(await generate(rectangle), []);
    assert.equal(await page.textContent('#status'), 'PREPROCESS · rect.svg · кісточки не знайдено');
    assert.deepEqual((await detect(await addSource('hole.svg', SHAPES.squareHole))).map((r) => r.kind), ['HOLE', 'HOLE', 'HOLE', 'HOLE']);

    const obtuse = await addSource('obtuse.svg', SHAPES.obtuse);
    assert.deepEqual(await detect(obtuse), []);
    assert.deepEqual((await detect(obtuse, { maxAngleDeg: 140 })).map((r) => Math.round(r.angleDeg)), [135, 135]);
    // 178.5° (to 1e-10°) and 179° are no corners whatever the maximum; 178.4° is one.
    for (const [degrees, count] of [[178.5 + 1e-10, 0], [179, 0], [178.4, 1]]) {
      assert.equal((await detect(await addSource('straight.svg', nearlyStraight(degrees)), { maxAngleDeg: 179 })).length, count, `${degrees}°`);
    }

    const nest = await addSource('nest.svg', SHAPES.grooveNest);
    const cut = await detect(nest);
    assert.deepEqual(cut.map((r) => `${r.kind}${r.ownerLocalIndex}`), ['BODY0', 'HOLE1', 'HOLE1', 'HOLE1', 'HOLE1', 'HOLE3', 'HOLE3', 'HOLE3', 'HOLE3']);
    await page.evaluate((id) => (bhSourceState.sources.find((s) => s.id === id).grooveMode = true), nest);
    const groove = await detect(nest);
    assert.deepEqual(groove.map((r) => `${r.target}:${r.kind}${r.ownerLocalIndex}`), ['groove:HOLE2', 'groove:HOLE2', 'groove:HOLE2', 'groove:HOLE2']);
  });

  test('life cycle: stale after a diameter change, regeneration, copies, the open-curve audit', async () => {
    await clearSources();
    const id = await addSource('hole.svg', SHAPES.squareHole);
    await page.click('#bhPPPrimary');
    await page.waitForFunction(() => document.getElementById('bhPPStatus').textContent === 'активно 4/4');
    assert.equal(await page.textContent('#bhPPPrimary'), 'ПРИБРАТИ КІСТОЧКИ');
    const signature = () => page.evaluate(() => bhSignature(bhEnabledSources()));
    const current = await signature();
    assert.match(current, new RegExp(`\\|PP:${id}:1:0:cut:cut:1:v0,cut:1:v1,cut:1:v2,cut:1:v3\\|PP020:${id}:merge:0\\.050:centerline-shift-r-r-v2\\|PLOTTER:`));
    assert.equal((await composite(id)).merged.length, 1);
    // The panel in English.
    await page.click('#uiLanguageEn');
    await page.waitForFunction(() => document.getElementById('bhPPReliefTitle').textContent === 'CORNER RELIEF · DOGBONES');
    const english = await page.evaluate(() => ['bhPPTarget', 'bhPPPrimary', 'bhPPStatus', 'bhPPToolLabel', 'bhPPAngleLabel', 'bhPPOutput'].map((id) => document.getElementById(id).innerText.trim()));
    assert.deepEqual(english, ['TARGET: CUT', 'REMOVE DOGBONES', 'active 4/4', 'Cutter diameter, mm', 'Max. angle, °', 'SEPARATE LINE\nMERGE INTO CONTOUR']);
    await page.click('#uiLanguageUk');
    await page.waitForFunction(() => document.getElementById('bhPPReliefTitle').textContent === 'КУТОВЕ РОЗВАНТАЖЕННЯ · КІСТОЧКИ');

    await page.fill('#bhPPToolDisplay', '4');
    // A redraw while the user types (a late language repaint, a source list update) keeps the typed value.
    await page.evaluate(() => bhPPSync());
    assert.equal(await page.inputValue('#bhPPToolDisplay'), '4');
    await page.press('#bhPPToolDisplay', 'Enter');
    await page.waitForFunction(() => !document.getElementById('bhPPStale').hidden);
    assert.equal(await page.textContent('#bhPPPrimary'), 'ПЕРЕГЕНЕРУВАТИ');
    assert.equal(await page.textContent('#bhPPStatus'), 'збережено 4/4');
    assert.match(await page.textContent('#bhPPStale'), /^⚠ Параметри або режим змінилися/);
    assert.equal(await page.evaluate(() => window.localStorage.getItem('brennholt-corner-relief-tool-mm-v1')), '4');
    assert.deepEqual((await composite(id)).merged, []);
    assert.notEqual(await signature(), current);
    assert.match(await page.textContent('#bhSourceList .bh-source-row.active .bh-source-meta'), / · PRE ⚠$/);

    await page.click('#bhPPPrimary');
    await page.waitForFunction(() => document.getElementById('bhPPStatus').textContent === 'активно 4/4');
    assert.equal(await page.isHidden('#bhPPStale'), true);
    const regenerated = await composite(id);
    assert.equal(regenerated.merged.length, 1);
    assert.equal(await page.evaluate((id) => bhSourceState.sources.find((s) => s.id === id).preprocess.cornerRelief.bones[0].toolRadiusMm, id), 2);

    // Three copies as separate lines: each copy's lines shifted by that copy's own offset.
    await page.selectOption('#bhPPOutput', 'separate');
    await page.click('#bhPPPrimary'); // the mode change made the merge generation stale
    await page.waitForFunction(() => document.getElementById('bhPPStatus').textContent === 'активно 4/4');
    await page.evaluate((id) => (bhSourceState.sources.find((s) => s.id === id).qty = 3), id);
    const copies = await composite(id);
    const bones = await page.evaluate((id) => bhSourceState.sources.find((s) => s.id === id).preprocess.cornerRelief.bones, id);
    assert.equal(copies.lines.length, 12);
    for (const line of copies.lines) {
      const copy = Number(line['data-brennholt-copy-index']);
      const offset = Number(line['data-brennholt-source-offset-x-mm']);
      assert.equal(offset, copy * 80);
      const bone = bones.find((b) => b.key === line['data-brennholt-relief-key']);
      assert.ok(Math.abs(Number(line.x1) - (bone.x1 + offset)) < 1e-9 && Math.abs(Number(line.x2) - (bone.x2 + offset)) < 1e-9);
      assert.equal(line['data-brennholt-relief-output-mode'], 'separate');
    }
    // Relief lines are open curves, yet never block nesting; the part builder takes them in.
    await page.evaluate(() => bhShowAllSelected());
    const audit = await page.evaluate(() => [bhCurrentGeometryAudit.blocking, bhCurrentGeometryAudit.openContours, sourceArchive.mappingReady]);
    assert.deepEqual(audit, [false, 0, true]);
    assert.ok(copies.root['data-brennholt-preprocess'] === 'corner-relief-0.1' && copies.root['data-brennholt-preprocess-relief-count'] === '12');
  });

  test('stored sources: the merge migration, and a relief clicked off stays off after a restart', async () => {
    await clearSources();
    const id = await addSource('hole.svg', SHAPES.squareHole);
    await generate(id);
    // Click the first relief's circle in the preview overlay.
    const key = await page.evaluate(() => document.querySelector('[data-bh-pp-hit]').getAttribute('data-bh-pp-hit'));
    await page.locator(`[data-bh-pp-hit="${key}"]`).dispatchEvent('click');
    await page.waitForFunction(() => document.getElementById('bhPPStatus').textContent === 'активно 3/4');
    assert.equal(await page.getAttribute(`[data-bh-pp-hit="${key}"]`, 'stroke'), '#8893a0');
    assert.match(await page.textContent('#bhSourceList .bh-source-row.active .bh-source-meta'), / · PRE 🦴3$/);
    // The panel folds by its header and stays folded when the page loads again.
    await page.click('#bhPreprocessPanel .bh-pp-head');
    assert.deepEqual(await page.evaluate(() => [localStorage.getItem('brennholt-preprocess-collapsed-v031'), document.getElementById('bhPPBody').hidden]), ['1', true]);
    const reliefOff = (source) => source.preprocess?.cornerRelief?.bones?.some((bone) => bone.key === key && bone.enabled === false);
    await storedSession((stored) => stored.sources?.length === 1 && reliefOff(stored.sources[0]));
    await page.reload();
    await page.waitForFunction(() => window.__bhSourceSessionRestored === true && document.getElementById('bhPreprocessPanel')?.hidden === false);
    assert.equal(await page.textContent('#bhPreprocessPanel .bh-pp-arrow'), '▸');
    await page.press('#bhPreprocessPanel .bh-pp-head', 'Enter');
    assert.deepEqual(await page.evaluate(() => [localStorage.getItem('brennholt-preprocess-collapsed-v031'), document.getElementById('bhPPBody').hidden]), ['0', false]);

    // Two stored sources from before the merge default: one never chosen by the user, one whose
    // user chose SEPARATE LINE.
    // They are written while no program runs, to the session the last one stored.
    await restart(() => {
      const stored = JSON.parse(readFileSync(sessionFile(), 'utf8'));
      const [kept] = stored.sources;
      assert.ok(stored.sources.length === 1 && reliefOff(kept));
      const old = (name, userSet) => {
        const relief = { ...kept.preprocess.cornerRelief, outputMode: 'separate', generated: { ...kept.preprocess.cornerRelief.generated, outputMode: 'separate' } };
        delete relief._mergeDefault031;
        if (userSet) relief.outputModeUserSet = true;
        else delete relief.outputModeUserSet;
        return { ...kept, id: `src_${name}`, displayName: `${name}.svg`, preprocess: { cornerRelief: relief } };
      };
      stored.sources.push(old('legacy', false), old('chosen', true));
      writeFileSync(sessionFile(), JSON.stringify(stored));
    });
    const loaded = await page.evaluate(() =>
      bhSourceState.sources.map((s) => ({ mode: bhPPCfg(s).outputMode, migrated: bhPPCfg(s)._mergeDefault031, stale: bhPPGeneratedStale(s), off: bhPPCfg(s).bones.filter((b) => b.enabled === false).map((b) => b.key) })),
    );
    assert.deepEqual(loaded, [
      { mode: 'merge', migrated: true, stale: false, off: [key] },
      { mode: 'merge', migrated: true, stale: true, off: [key] },
      { mode: 'separate', migrated: true, stale: false, off: [key] },
    ]);
  });

  test('merge: a square hole spliced exactly, the fallbacks, and a thin web that refuses output', async () => {
    await clearSources();
    const hole = await addSource('hole.svg', SHAPES.squareHole);
    await generate(hole);
    const [merged] = (await composite(hole)).merged;
    assert.equal((merged.d.match(/M/g) ?? []).length, 1);
    assert.match(merged.d, /Z$/);
    assert.equal(merged['data-brennholt-preprocess-merge-exact-splices'], '4');
    assert.equal(merged['data-brennholt-preprocess-merge-original-geometry'], '0.4.0');
    assert.equal(merged['data-brennholt-preprocess-merge-bones'], '4');
    assert.equal(merged['data-brennholt-preprocess-merge-target'], 'cut');
    // The first vertex (20, 20) is relieved: the seam falls inside the first segment, at B.
    assert.match(merged.d, /^M 22\.262742 20 L 37\.737258 20 /);
    assert.ok((await debugLines(/EXACT · FRACTIONAL SEAM · 4 bone\(s\) = 4 splice\(s\) · anchor seg 0 t=0\.113137/)).length > 0);

    const fallbackOf = async (shape) => {
      const id = await addSource('shape.svg', shape);
      await generate(id);
      return (await composite(id)).merged.map((m) => [m['data-brennholt-preprocess-merge-original-geometry'] ?? null, m['data-brennholt-preprocess-merge-original-geometry-fallback'] ?? null]);
    };
    assert.deepEqual(await fallbackOf(SHAPES.arcBody), [[null, 'SVG A/arc command not enabled in 0.4 LAB']]);
    assert.deepEqual(await fallbackOf(SHAPES.narrowHole), [[null, 'exact relief intervals overlap around closed path']]);
    assert.deepEqual(await fallbackOf(SHAPES.rectHole), [['not-needed-nonpath', null]]);

    const web = await addSource('web.svg', SHAPES.thinWeb);
    assert.equal((await generate(web)).length, 2);
    const refused = await composite(web);
    assert.deepEqual(refused.merged, []);
    assert.deepEqual(refused.paths, ['M0 0 H5 V19.7 H15 V0 H20 V20 H0 Z']);
    assert.equal(refused.root['data-brennholt-preprocess-merge-failed'], '1');
    assert.equal(refused.root['data-brennholt-preprocess-relief-failed'], '1');
    assert.ok((await debugLines(/BOOLEAN · web\.svg · owner 0 · BODY · BODY merge produced 2 components/)).length > 0);
    assert.equal(await page.textContent('#bhPPStatus'), 'активно 2/2 · ⚠ не застосовано: owner 0 · BODY · BODY merge produced 2 components');
    await page.evaluate(() => window.bhExportProduction({}));
    assert.equal(
      await page.textContent('#status'),
      'Кісточки не вдалося застосувати: web.svg · owner 0 · BODY · BODY merge produced 2 components. Вимкніть ці кісточки або виберіть ОКРЕМА ЛІНІЯ.',
    );
    // Picking SEPARATE LINE and regenerating lifts the refusal.
    await page.selectOption('#bhPPOutput', 'separate');
    await page.click('#bhPPPrimary');
    await page.waitForFunction(() => document.getElementById('bhPPStatus').textContent === 'активно 2/2');
    assert.equal(await page.evaluate(() => bhPPLoadedFailureRefusal()), '');
  });

  test('a nested lettering run: shapely finds every notched contour one valid ring, equal to owner ∓ capsules, curves unchanged', async () => {
    await clearSources();
    await page.setInputFiles('#bhSourceFiles', lettering);
    await page.waitForFunction(() => window.__brennholtSourceReady === true && sourceArchive.physicalParts?.length === 9, null, { timeout: 30000 });
    const id = await page.evaluate(() => bhSourceState.sources[0].id);
    const bones = await generate(id);
    assert.equal(bones.length, 24);
    await page.waitForFunction(() => document.getElementById('bhPPStatus').textContent === 'активно 24/24');

    // Some reliefs off for the picture: enabled ones red, disabled grey.
    for (const key of bones.filter((_, i) => i % 4 === 1).map((b) => b.key)) {
      await page.locator(`[data-bh-pp-hit="${key}"]`).dispatchEvent('click');
    }
    await page.waitForFunction(() => document.getElementById('bhPPStatus').textContent === 'активно 18/24');
    const viewer = await page.locator('#inputViewer').boundingBox();
    await page.mouse.move(viewer.x + viewer.width * 0.3, viewer.y + viewer.height * 0.5);
    for (let i = 0; i < 9; i++) await page.mouse.wheel(0, -100);
    mkdirSync(path.dirname(screenshot), { recursive: true });
    await page.locator('.overview').screenshot({ path: screenshot });

    await page.evaluate(() => {
      for (const [fieldId, value] of Object.entries({ sheetW: 1200, sheetH: 500, margin: 10, gap: 4, solverMode: 'fullnest' })) {
        const field = document.getElementById(fieldId);
        field.value = String(value);
        field.dispatchEvent(new Event('change', { bubbles: true }));
      }
    });
    await page.click('#bhPrimaryDesktopButton');
    await page.waitForFunction(() => window.fsRunning === true, null, { timeout: 10000 });
    await page.waitForFunction(() => window.fsRunning === false && !window.bhAnySolverBusy(), null, { timeout: 120000 });
    assert.match(await page.textContent('#status'), /9\/9 деталей · export готовий$/);

    const target = path.join(dialog, 'lettering.svg');
    writeFileSync(path.join(dialog, 'answer'), target);
    await clickExport(page);
    await page.waitForFunction(() => /^SVG ✓/.test(document.getElementById('bh0325OutputStatus')?.textContent ?? ''), null, { timeout: 30000 });

    // What every relieved contour must become: its source contour, its part's placement and
    // the capsules of its enabled reliefs, taken from the stored records.
    const expectations = await page.evaluate((id) => {
      const source = bhSourceState.sources.find((s) => s.id === id);
      const resolved = bhResolveProductionPreview();
      const flat = window.BrennholtSvg.parse(__velmoraBuildOriginalExportSvg(resolved.preview, 'nearest', { widthMm: resolved.widthMm, heightMm: resolved.heightMm }).svg).documentElement;
      const plain = window.BrennholtSvg.parse(bhPPPlainComposite(bhEnabledSources())).documentElement;
      const owners = bhPPOwnerIndex(plain);
      const matrix = (text) => {
        const m = __velmoraSvgTransformMatrix(text);
        return [m.a, m.b, m.c, m.d, m.e, m.f];
      };
      return {
        owners: [...flat.querySelectorAll('[data-brennholt-preprocess-merge-original-geometry="0.4.0"]')].map((leaf) => {
          const order = leaf.getAttribute('data-brennholt-source-order');
          const owner = plain.querySelector(`[data-brennholt-source-order="${order}"]`);
          const copy = owner.getAttribute('data-brennholt-copy-index');
          const index = owners.get(`${id}::${copy}`).indexOf(owner);
          const offset = Number(owner.getAttribute('data-brennholt-source-offset-x-mm'));
          const reliefs = bhPPCfg(source).bones.filter((b) => b.enabled !== false && b.ownerLocalIndex === index);
          return {
            part: Number(leaf.getAttribute('data-brennholt-physical-part')),
            kind: reliefs[0].kind,
            placement: matrix(leaf.getAttribute('transform')),
            d: owner.getAttribute('d'),
            transform: matrix(owner.getAttribute('transform')),
            capsules: reliefs.map((r) => {
              const back = r.toolRadiusMm - 0.002;
              return { sx: r.cornerX + r.bx * back + offset, sy: r.cornerY + r.by * back, ex: r.x2 + offset, ey: r.y2, r: r.toolRadiusMm };
            }),
          };
        }),
      };
    }, id);
    assert.ok(expectations.owners.length >= 8, `${expectations.owners.length} relieved contours`);
    const expectationFile = path.join(dialog, 'expectations.json');
    writeFileSync(expectationFile, JSON.stringify(expectations));
    const report = JSON.parse(execFileSync('/usr/bin/python3', [checker, target, expectationFile], { encoding: 'utf8' }));
    assert.equal(report.owners, expectations.owners.length);
    assert.deepEqual([report.invalid, report.notOneRing, report.missingSegments], [[], [], []]);
    assert.ok(report.worstDiffPerReliefMm2 < 0.02, JSON.stringify(report));
    assert.ok(report.untouchedSegments > 50, JSON.stringify(report));
    console.log(`RELIEF GEOMETRY ${JSON.stringify(report)}`);
  });
});
