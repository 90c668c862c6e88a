// Housing generation of the 3-D print page in Chromium workers of the real program: jobs posted
// to the housing worker (which loads the kernel once and starts the display neon in a nested
// worker), the answers it gives, and every STL saved through the program's checked export save
// (a scripted save dialog) and checked by admesh. Then the page's own building: the element
// list, "Згенерувати всі" and the housing-overlap dialog.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, startDesktop } from './desktop.mjs';
import { sign, signSvg } from './neon_print_housing_fixtures.mjs';
import { openPrintPage } from './neon_print_page.mjs';

// Posts `job` (with `section` turned into the job's params in the page, and with `filletRadius`
// its corners filleted) to a housing worker and collects its messages until the final answer;
// overlaps are answered with `answer`. Answers the messages' kinds, the final failure or model
// summary, and the STL as Base64.
function runJob(frame, job, answer = false) {
  return frame.evaluate(
    async ([job, answer]) => {
      const editor = await import('/neon_print/section_editor.mjs');
      const { loadKernel } = await import('/neon_print/kernel.mjs');
      const wasm = await loadKernel();
      const section = job.section ?? editor.defaultSection();
      let params = { ...section, ...(job.params ?? {}) };
      if (params.neonProfile === 'diffuser-gen2' && !params.diffuser.housingWidth) params = editor.resetDimensions(wasm, params);
      if (job.customSvg) {
        const { profilesFromPaths } = await import('/neon_print/custom_outlines.mjs');
        const { sectionPathsOfSvg } = await import('/neon_print/svg_sections.mjs');
        params = { ...params, type: 'custom', custom: profilesFromPaths(wasm, sectionPathsOfSvg(job.customSvg))[0] };
      }
      const { customSvg, section: _, filletRadius, ...rest } = job;
      if (filletRadius) {
        // The corners filleted as the page's rounding does, with the arcs as the job's curves.
        const { roundPaths } = await import('/neon_print/trajectories.mjs');
        const round = roundPaths(rest.paths, { enabled: true, radius: filletRadius });
        rest.paths = round.paths.map((p) => ({ closed: p.closed, points: p.points }));
        rest.curves = round.paths.map((p) => p.fillets.map(({ centre, radius, from, to }) => ({ centre, radius, from, to })));
      }
      const worker = new Worker('/neon_print/housing_worker.mjs', { type: 'module' });
      const kinds = [];
      const result = await new Promise((resolve) => {
        worker.onmessage = ({ data }) => {
          if (data.progress) kinds.push(`progress:${data.progress.phase}:${data.progress.active.join(',')}`);
          else if (data.layoutFrame) kinds.push('layoutFrame');
          else if (data.overlaps) {
            kinds.push(`overlaps:${JSON.stringify(data.overlaps)}`);
            worker.postMessage({ continueAfterOverlap: answer });
          } else if (data.overlapCancelled) resolve({ cancelled: true });
          else if (data.model) resolve({ model: data.model, stl: data.stl });
          else resolve({ failure: data });
        };
        worker.onerror = (event) => resolve({ failure: { error: String(event.message) } });
        worker.postMessage({ ...rest, params });
      });
      worker.terminate();
      kinds.push(result.model ? 'model' : result.cancelled ? 'overlapCancelled' : 'failure');
      if (!result.model) return { kinds, failure: result.failure ?? null };
      const { model, stl } = result;
      let binary = '';
      for (let i = 0; i < stl.length; i += 32768) binary += String.fromCharCode(...stl.subarray(i, i + 32768));
      return {
        kinds,
        model: {
          triangles: model.triangles,
          components: model.components,
          volume: model.volume,
          bounds: model.bounds,
          generation: model.generation ?? null,
          neon: Boolean(model.neonPreview?.indices?.length),
          neonError: model.neonPreviewError ?? null,
          header: new TextDecoder().decode(stl.subarray(0, 80)).replace(/\0+$/, ''),
          count: new DataView(stl.buffer, stl.byteOffset).getUint32(80, true),
        },
        stlLength: stl.length,
        base64: btoa(binary),
      };
    },
    [job, answer],
  );
}

// admesh's counts of a file: parts, degenerate facets, edges fixed, facets removed, added and
// reversed.
function admesh(file) {
  let out;
  try {
    out = execFileSync('admesh', [file], { encoding: 'utf8' });
  } catch (error) {
    if (error.code === 'ENOENT') throw new Error('admesh is missing: scripts/setup.sh installs it');
    throw error;
  }
  const count = (label) => Number(out.match(new RegExp(`${label}\\s*:\\s*(\\d+)`))?.[1]);
  return {
    parts: count('Number of parts'),
    degenerate: count('Degenerate facets'),
    edgesFixed: count('Edges fixed'),
    removed: count('Facets removed'),
    added: count('Facets added'),
    reversed: count('Facets reversed'),
  };
}

// Wraps the print frame's Worker so that every housing job posted is recorded in
// `window.__housingJobs` ({quality, points, curves}); with `failStandard`, the jobs at the
// standard quality are answered with a mesh-quality failure instead of reaching the worker.
// `window.__realWorker` restores it.
function recordHousingJobs(frame, failStandard = false) {
  return frame.evaluate((failStandard) => {
    const Real = window.Worker;
    window.__housingJobs = [];
    window.__realWorker = Real;
    window.Worker = class extends Real {
      constructor(url, options) {
        super(url, options);
        this.housing = String(url).endsWith('/housing_worker.mjs');
      }
      postMessage(message) {
        if (this.housing && message?.paths) {
          const quality = window.NeonPrintLab.housing.quality;
          window.__housingJobs.push({ quality, points: message.paths.reduce((n, p) => n + p.points.length, 0), curves: message.curves ?? null });
          if (failStandard && quality === 0.05) {
            const failure = { error: 'STL не утворює замкнений узгоджений об’єм. Експорт заблоковано.', failed: [1], meshQualityRetry: true, elements: [1], phase: 'building' };
            setTimeout(() => this.onmessage?.({ data: failure }), 0);
            return;
          }
        }
        super.postMessage(message);
      }
    };
  }, failStandard);
}

const line = { paths: [{ closed: false, points: [[10, 10], [110, 10]] }] };
const letterL = (x) => ({ closed: false, points: [[x, 0], [x, 40], [x + 20, 40]] });
const letterO = (x) => ({ closed: true, points: [[x, 0], [x + 20, 0], [x + 20, 40], [x, 40]] });
const sectionSvg = '<svg xmlns="http://www.w3.org/2000/svg" width="14mm" height="12mm" viewBox="0 0 14 12"><path d="M0 12H14V0H10V10H4V0H0Z"/></svg>';
const curve = { closed: false, points: Array.from({ length: 41 }, (_, i) => [i * 2, 20 * Math.sin((i * Math.PI) / 40)]) };

describe('3-D print page: housing generation', () => {
  let desktop, browser, frame, page, problems, dialog;

  before(async () => {
    dialog = mkdtempSync(path.join(tmpdir(), 'brennholt-housing-'));
    desktop = await startDesktop({ env: { BRENNHOLT_TEST_SAVE_DIALOG: dialog } });
    browser = await launchBrowser();
    ({ page, frame, problems } = await openPrintPage(browser, desktop));
  });
  after(async () => {
    await browser?.close();
    await desktop?.stop();
    rmSync(dialog, { recursive: true, force: true });
    assert.deepEqual(problems, []);
  });

  // Saves the STL through the program's export check into the dialog folder; answers the path.
  async function saveStl(name, base64) {
    const target = path.join(dialog, name);
    writeFileSync(path.join(dialog, 'answer'), target);
    const answer = await frame.evaluate(
      ([suggestedName, contentBase64]) => window.parent.BrennholtAPI.printing.save({ suggestedName, contentBase64 }),
      [name, base64],
    );
    assert.equal(JSON.parse(typeof answer === 'string' ? answer : JSON.stringify(answer)).saved, true);
    return target;
  }

  test('one open line, straight ends, default U: one body closed by two end walls of the wall thickness', async () => {
    const result = await runJob(frame, line);
    assert.equal(result.model.components, 1);
    // 100 mm of channel 6 × 8 in a 9.2 × 10 body, and 1.6 mm of solid wall beyond each end.
    assert.deepEqual(result.model.bounds.min.map((v) => Math.round(v * 1000) / 1000), [-1.6, -4.6, 0]);
    assert.deepEqual(result.model.bounds.max.map((v) => Math.round(v * 1000) / 1000), [101.6, 4.6, 10]);
    assert.ok(Math.abs(result.model.volume - (103.2 * 9.2 * 10 - 100 * 6 * 8)) < 1e-3, String(result.model.volume));
    assert.equal(result.model.header, 'Brennholt Neon Print Lab | coordinates in mm | watertight audit');
    assert.equal(result.stlLength, 84 + 50 * result.model.triangles);
    assert.equal(result.model.count, result.model.triangles);
    assert.ok(result.model.neon, result.model.neonError);
    assert.deepEqual(admesh(await saveStl('line.stl', result.base64)), { parts: 1, degenerate: 0, edgesFixed: 0, removed: 0, added: 0, reversed: 0 });
  });

  test('refusals before any STL: a hole outside the channel, housings that touch ("back" stops)', async () => {
    const outside = await runJob(frame, { ...line, holes: [{ kind: 'mount', x: 60, y: 40, width: 4, length: 4, angle: 0 }] });
    assert.equal(outside.failure.error, 'Отвір не проходить крізь дно корпусу.');
    assert.ok(!outside.kinds.includes('model'));
    const touching = await runJob(frame, { paths: [letterL(0), letterO(26)], generationScope: 'all' }, false);
    assert.deepEqual(touching.kinds.filter((k) => !k.startsWith('progress:checking')), ['overlaps:[[1,2]]', 'overlapCancelled']);
    // The last progress before the question names no element still being checked.
    assert.equal(touching.kinds[touching.kinds.indexOf('overlaps:[[1,2]]') - 1], 'progress:checkingOverlap:');
    // A swept outline on a loop tighter than its half width.
    const ring = { closed: true, points: Array.from({ length: 24 }, (_, i) => [3 * Math.cos((i * Math.PI) / 12), 3 * Math.sin((i * Math.PI) / 12)]) };
    const tight = await runJob(frame, { paths: [ring], params: { neonProfile: 'diffuser-gen2', diffuser: { size: 6, clearancePerSide: 0 } } });
    assert.equal(tight.failure.error, 'Радіус траєкторії замалий для SVG-профілю. Збільш радіус або зменш ширину профілю.');
    // Every kernel object of a construction is freed, after success and after a refusal.
    const live = await frame.evaluate(async ([ok, refused]) => {
      const { loadKernel, kernelCounts } = await import('/neon_print/kernel.mjs');
      const { generate } = await import('/neon_print/housing_job.mjs');
      const { defaultSection } = await import('/neon_print/section_editor.mjs');
      const wasm = await loadKernel();
      const made = kernelCounts.made;
      const calls = { post: () => {}, ask: async () => true };
      await generate(wasm, { ...ok, params: defaultSection() }, calls);
      const refusal = await generate(wasm, { ...refused, params: defaultSection() }, calls).catch((error) => error.message);
      return { made: kernelCounts.made - made, live: kernelCounts.live, refusal };
    }, [{ ...line, holes: [{ kind: 'mount', x: 40, y: 10, width: 4, countersink: { diameter: 5.9, depth: 0.95 } }] }, { ...line, holes: [{ kind: 'mount', x: 40, y: 10, width: 4, countersink: { diameter: 7, depth: 1.5 } }] }]);
    assert.ok(live.made > 10);
    assert.equal(live.live, 0);
    assert.equal(live.refusal, 'Потай зачіпає бортик або виходить за дно. Посунь отвір або вимкни потай.');
    // Apart, they build as two bodies in one layout.
    const apart = await runJob(frame, { paths: [letterL(0), letterO(40)], generationScope: 'all' });
    assert.equal(apart.model.components, 2);
  });

  test('fixture set: every STL passes the audit, the export check and admesh', async () => {
    const ten = sign('BRENNHOLTS');
    // (filletedDiffuser: the corners of an "O" and an "L" swept along their fillet arcs.)
    const fixtures = {
      flexU: { paths: [{ closed: false, points: [[0, 0], [0, 60]] }, { closed: false, points: [[0, 30], [25, 30], [40, 50]] }] },
      foot: { paths: [letterL(0)], params: { type: 'foot' } },
      retainer: { paths: [letterO(0)], params: { type: 'retainer' } },
      diffuser6: { paths: [curve], params: { neonProfile: 'diffuser-gen2', diffuser: { size: 6, clearancePerSide: 0 } } },
      diffuser8: { paths: [{ closed: true, points: Array.from({ length: 90 }, (_, i) => [40 * Math.cos((i * Math.PI) / 45), 30 * Math.sin((i * Math.PI) / 45)]) }], params: { neonProfile: 'diffuser-gen2', diffuser: { size: 8, clearancePerSide: 0 } } },
      diffuser12: { paths: [curve], params: { neonProfile: 'diffuser-gen2', diffuser: { size: 12, clearancePerSide: 0.1 }, endStyle: 'round' } },
      filletedDiffuser: { paths: [letterO(0), letterL(40)], filletRadius: 10, params: { neonProfile: 'diffuser-gen2', diffuser: { size: 8, clearancePerSide: 0 } }, generationScope: 'all' },
      customSvg: { paths: [curve], customSvg: sectionSvg },
      roundEnds: { paths: [curve, letterL(100)], params: { endStyle: 'round' }, generationScope: 'all' },
      countersunk: { ...line, holes: [{ kind: 'mount', x: 40, y: 10, width: 4, length: 4, angle: 0, countersink: { angle: 90, diameter: 5.9, depth: 0.95 } }, { kind: 'cable', x: 80, y: 10, width: 2, length: 4, angle: 0 }] },
      // The 5 mm hole of a 6 mm groove: a countersink 5.9 mm across and 0.45 mm deep.
      countersunk5: { ...line, holes: [{ kind: 'mount', x: 60, y: 10, width: 5, length: 5, angle: 0, countersink: { angle: 90, diameter: 5.9, depth: 0.45 } }] },
      repeats: { ...ten, generationScope: 'all' },
    };
    for (const [name, job] of Object.entries(fixtures)) {
      const result = await runJob(frame, job);
      assert.ok(result.model, `${name}: ${JSON.stringify(result.failure)}`);
      assert.equal(result.stlLength, 84 + 50 * result.model.triangles, name);
      const bodies = result.model.components;
      assert.deepEqual(admesh(await saveStl(`${name}.stl`, result.base64)), { parts: bodies, degenerate: 0, edgesFixed: 0, removed: 0, added: 0, reversed: 0 }, name);
      if (name === 'repeats') assert.deepEqual(result.model.generation, { copies: 1, reused: 1, total: 10 });
      if (name === 'countersunk') assert.ok(result.model.volume < 103.2 * 9.2 * 10 - 100 * 6 * 8 - 2 * Math.PI * 4);
    }
    const requests = readFileSync(path.join(dialog, 'requests.jsonl'), 'utf8').trim().split('\n').map((l) => JSON.parse(l));
    assert.ok(requests.every((r) => r.filters[0].name === 'STL'));
  });

  test('the page: element list, "Згенерувати всі" with progress, the overlap dialog whose "back" keeps the model', async () => {
    // Two letters whose housings touch: the page builds the chosen element by itself.
    const touching = signSvg([letterL(10), letterO(36)].map((p) => ({ ...p, points: p.points.map(([x, y]) => [x, y + 10]) })));
    await page.evaluate((svg) => bhAddSvgSource('touching.svg', svg, false), touching);
    // (The workbench may report the new source twice while it settles its hash; each report is
    // a new input and a new build.)
    const settled = () =>
      frame.waitForFunction(
        () => window.NeonPrintLab.housing.scope === 'sample' && !window.NeonPrintLab.housing.building && document.getElementById('scopeLine').textContent === 'Прев’ю одного елемента · для експорту згенеруй усі',
        null,
        { timeout: 20000 },
      );
    await settled();
    await frame.waitForTimeout(1500);
    await settled();
    const before = await frame.evaluate(() => window.NeonPrintLab.housing);
    assert.equal(before.elements, 2);
    assert.deepEqual(await frame.$$eval('#elementSelect option', (o) => o.map((x) => x.textContent)), ['Елемент 1', 'Елемент 2']);
    await frame.click('#generateAll');
    await frame.waitForSelector('#overlapDialog[open]');
    assert.equal(await frame.textContent('#overlapNumbers'), '1, 2');
    await frame.click('#overlapBack');
    await frame.waitForFunction(() => !window.NeonPrintLab.housing.building);
    const after = await frame.evaluate(() => window.NeonPrintLab.housing);
    assert.deepEqual({ scope: after.scope, triangles: after.triangles }, { scope: before.scope, triangles: before.triangles });
    // Letters apart: the whole layout, with its progress and elapsed time.
    const apart = signSvg([letterL(10), letterO(60), letterL(110)].map((p) => ({ ...p, points: p.points.map(([x, y]) => [x, y + 10]) })));
    await page.evaluate((svg) => bhAddSvgSource('apart.svg', svg, false), apart);
    await frame.waitForFunction(() => window.NeonPrintLab.housing.elements === 3 && window.NeonPrintLab.housing.scope === 'sample', null, { timeout: 20000 });
    await frame.waitForTimeout(1500);
    await frame.waitForFunction(() => window.NeonPrintLab.housing.elements === 3 && window.NeonPrintLab.housing.scope === 'sample', null, { timeout: 20000 });
    await frame.click('#generateAll');
    await frame.waitForFunction(() => window.NeonPrintLab.housing.scope === 'all' && !window.NeonPrintLab.housing.building, null, { timeout: 30000 });
    const all = await frame.evaluate(() => window.NeonPrintLab.housing);
    assert.equal(all.components, 3);
    assert.equal(all.stlBytes, 84 + 50 * all.triangles);
    assert.equal(await frame.textContent('#scopeLine'), 'Повний макет актуальний');
    assert.match(await frame.textContent('#progressLine'), /^Готово: 3 \/ 3/);
    assert.match(await frame.textContent('#elapsedLine'), /^Час: \d+:\d\d$/);
    assert.match(await frame.textContent('#report'), /STL: ✓ замкнений об’єм/);
    assert.equal(await frame.textContent('#buildStatus'), `Трикутників: ${all.triangles} · Тіл: 3`);
  });

  test('a mounting hole placed on the plan is drilled through the floor of the built STL', async () => {
    await page.evaluate((svg) => bhAddSvgSource('hole.svg', svg, false), signSvg(line.paths));
    const built = () =>
      frame.waitForFunction(() => window.NeonPrintLab.housing.elements === 1 && window.NeonPrintLab.housing.scope === 'all' && !window.NeonPrintLab.housing.building, null, { timeout: 20000 });
    await built();
    await frame.waitForTimeout(1500);
    await built();
    const plain = await frame.evaluate(() => window.NeonPrintLab.housing);
    // One hole double-clicked at x = 60 mm on the line (x 10…110 mm fills the plan's width).
    await frame.click('#viewPlan');
    await frame.waitForSelector('#holePlan');
    const point = await frame.evaluate(() => {
      const c = document.getElementById('holePlan');
      const box = c.getBoundingClientRect();
      return [box.left + 24 + 50 * ((c.width - 48) / 100), box.top + 24 + (c.height - 48) / 2];
    });
    const offset = await page.evaluate(() => {
      const box = document.getElementById('printingModeFrame').getBoundingClientRect();
      return { x: box.left, y: box.top };
    });
    await page.mouse.dblclick(point[0] + offset.x, point[1] + offset.y);
    await frame.waitForFunction(() => window.NeonPrintLab.holeDocument?.holes.length === 1);
    const doc = await frame.evaluate(() => window.NeonPrintLab.holeDocument);
    assert.deepEqual(doc.holes.map((h) => [h.kind, h.path, Math.round(h.s)]), [['mount', 0, 50]]);
    await frame.click('#view3d');
    await frame.waitForFunction((before) => window.NeonPrintLab.housing.scope === 'all' && !window.NeonPrintLab.housing.building && window.NeonPrintLab.housing.volume !== before, plain.volume, { timeout: 20000 });
    const drilled = await frame.evaluate(() => window.NeonPrintLab.housing);
    // At least the hole through the whole floor is removed.
    const floor = await frame.evaluate(async () => {
      const { buildSection, defaultSection } = await import('/neon_print/section_editor.mjs');
      const { loadKernel } = await import('/neon_print/kernel.mjs');
      return buildSection(await loadKernel(), defaultSection()).profile.slot.floor;
    });
    const through = Math.PI * (doc.settings.diameter / 2) ** 2 * floor;
    assert.ok(plain.volume - drilled.volume > 0.97 * through, `removed ${plain.volume - drilled.volume} mm³ of at least ${through}`);
    assert.equal(drilled.components, 1);
    assert.ok(drilled.triangles > plain.triangles);
    assert.equal(drilled.stlBytes, 84 + 50 * drilled.triangles);
    assert.match(await frame.textContent('#report'), /STL: ✓ замкнений об’єм/);
  });

  test('a mesh-quality failure at the standard quality is built once more at the fast quality 0.1', async () => {
    // A real build cannot be made to fail the mesh audit on demand: every housing job posted at
    // the standard quality is answered with such a failure; the jobs at 0.1 go to the real worker.
    await recordHousingJobs(frame, true);
    try {
      const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="130mm" height="70mm" viewBox="0 0 130 70"><path d="M10 35 C 40 0, 80 70, 110 35" fill="none" stroke="#000"/></svg>';
      await page.evaluate((text) => bhAddSvgSource('curve.svg', text, false), svg);
      await frame.waitForFunction(() => window.NeonPrintLab.housing.quality === 0.1 && window.NeonPrintLab.housing.scope === 'all' && !window.NeonPrintLab.housing.building, null, { timeout: 30000 });
      const jobs = await frame.evaluate(() => window.__housingJobs);
      const [standard, fast] = jobs.slice(-2);
      assert.deepEqual([standard.quality, fast.quality], [0.05, 0.1]);
      assert.ok(fast.points < standard.points, JSON.stringify(jobs));
      assert.equal(await frame.inputValue('#curveQuality'), '0.1');
      assert.match(await frame.textContent('#buildStatus'), /Автоматичний запасний допуск 0,10 мм/);
      assert.match(await frame.textContent('#report'), /STL: ✓ замкнений об’єм/);
    } finally {
      await frame.evaluate(() => (window.Worker = window.__realWorker));
    }
  });

  test('with corner rounding on, a diffuser housing job carries the fillet arcs as its curves', async () => {
    await frame.evaluate(() => localStorage.setItem('neon-print-rounding', JSON.stringify({ enabled: true, radius: 10 })));
    await recordHousingJobs(frame);
    try {
      await frame.selectOption('#neonProfile', 'diffuser-gen2');
      await page.evaluate((svg) => bhAddSvgSource('rounded.svg', svg, false), signSvg([{ closed: true, points: [[10, 10], [70, 10], [70, 70], [10, 70]] }]));
      const done = () =>
        frame.waitForFunction(() => window.__housingJobs.at(-1)?.curves && window.NeonPrintLab.housing.scope === 'all' && !window.NeonPrintLab.housing.building, null, { timeout: 30000 });
      await done();
      await frame.waitForTimeout(1500);
      await done();
      const job = await frame.evaluate(() => window.__housingJobs.at(-1));
      // One path, its four corners filleted at 10 mm; the arcs' points are in the path.
      assert.equal(job.curves.length, 1);
      assert.deepEqual(job.curves[0].map((c) => Math.round(c.radius * 1000) / 1000), [10, 10, 10, 10]);
      assert.ok(job.points > 4);
      assert.match(await frame.textContent('#report'), /STL: ✓ замкнений об’єм/);
      assert.equal(await frame.evaluate(() => window.NeonPrintLab.housing.components), 1);
    } finally {
      await frame.evaluate(() => {
        window.Worker = window.__realWorker;
        localStorage.removeItem('neon-print-rounding');
      });
      await frame.selectOption('#neonProfile', 'rectangular');
    }
  });
});
