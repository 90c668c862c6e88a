// The mounting editor page against the real program. Most tests run the page on its own with a
// recording bridge (every native call logged with its job id, passed on to the program unless
// the test answers it) and hand-written centrelines of block letters; the last one runs the
// page inside the workbench with the real centreline pipeline and checks the holes' clearance
// with shapely.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';

import { launchBrowser, startDesktop, testEnginesBinary } from './desktop.mjs';
import { LETTERS, blockLetters, editorInit, input } from './mounting_fixtures.mjs';

const EDITOR = '/mounting/editor/index.html';
const rect = (x0, y0, x1, y1) => [{ x: x0, y: y0 }, { x: x1, y: y0 }, { x: x1, y: y1 }, { x: x0, y: y1 }];
const stroke = (points, startEnd = true, endEnd = true) => ({
  points,
  segments: points.slice(1).map((p, i) => ({ type: 'L', p: [points[i], p] })),
  loop: false,
  startEnd,
  endEnd,
  apexPoints: [],
});
// A bar letter of 12 mm stroke between x0 and x1 at [y0, y1] with its vertical centreline.
const bar = (x0, y0, x1, y1) => ({ polys: [rect(x0, y0, x1, y1)], lines: [stroke([{ x: (x0 + x1) / 2, y: y0 + 6 }, { x: (x0 + x1) / 2, y: y1 - 6 }])] });
const svgOf = (attributes) => `<svg xmlns="http://www.w3.org/2000/svg" ${attributes}><path d="M0 0L10 0L10 10Z"/></svg>`;

describe('the mounting editor', { timeout: 900000 }, () => {
  let desktop;
  let browser;
  let context;
  let workbench;
  let page;
  const calls = [];
  let answer = null; // (command, args) → undefined (pass on) or a promise of {value} / {error}
  const pageErrors = [];

  const forward = (command, args) =>
    workbench.evaluate(async ([c, a]) => {
      try {
        return { value: await window.__BRENNHOLT__.core.invoke(c, a) };
      } catch (error) {
        return { error: String(error?.message ?? error) };
      }
    }, [command, args]);

  before(async () => {
    desktop = await startDesktop({ binary: testEnginesBinary });
    browser = await launchBrowser();
    context = await browser.newContext();
    workbench = await context.newPage();
    await workbench.goto(desktop.launchUrl);
    await workbench.waitForFunction(() => window.__BRENNHOLT__ !== undefined);
    page = await context.newPage();
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await page.exposeFunction('brennholtTestInvoke', async (command, args) => {
      calls.push({ command, jobId: args.jobId, mode: args.request?.mode, request: args.request });
      return (await answer?.(command, args)) ?? forward(command, args);
    });
    await page.addInitScript(editorInit);
    await page.goto(new URL(EDITOR, desktop.origin).href);
    await page.waitForFunction(() => window.BrennholtMountingEditor && window.MountingLab);
  });

  after(async () => {
    await browser?.close();
    await desktop?.stop();
  });

  beforeEach(async () => {
    calls.length = 0;
    answer = null;
    await page.evaluate(() => {
      window.MountingLab.cancel();
      window.BrennholtMountingI18n.setLanguage('uk');
    });
  });

  // Prepares the editor with letters; answers {snapshot} or {error}.
  async function prepare(letters, cfg = {}, saved = undefined, key = 'source-1:v1') {
    const { input: desktopInput, lines } = input(letters, key);
    return page.evaluate(
      async ([desktopInput, lines, cfg, saved]) => {
        window.__testLines = lines;
        const editor = saved === undefined ? null : { inputKey: desktopInput.key, ...saved };
        try {
          return { snapshot: await window.BrennholtMountingEditor.prepare(desktopInput, { enabled: true, diameterMm: 4, edgeMm: 3, stepMm: 150, density: 100, editor, ...cfg }) };
        } catch (error) {
          return { error: error.message };
        }
      },
      [desktopInput, lines, cfg, saved],
    );
  }

  const text = (id) => page.evaluate((i) => document.getElementById(i).textContent, id);
  const ready = () => page.waitForFunction(() => window.BrennholtMountingEditor.ready(), null, { timeout: 120000 });
  const frameCalls = () => calls.filter((c) => c.command !== 'native_fullnest_stop');

  test('language and units: status lines follow the language, inch fields keep their limits, remnant lists expand', async () => {
    const three = [bar(0, 0, 12, 60), bar(40, 0, 52, 60), bar(80, 0, 92, 60)];
    const { snapshot } = await prepare(three);
    assert.ok(snapshot, 'the letters were computed');
    assert.match(await text('status'), /^Елементів: 3 · схем: 1\n/);
    await page.evaluate(() => window.BrennholtMountingI18n.setLanguage('en'));
    assert.match(await text('status'), /^Elements: 3 · layouts: 1\n/);
    await page.evaluate(() => window.BrennholtMountingI18n.setLanguage('uk'));
    assert.match(await text('status'), /^Елементів: 3 · схем: 1\n/);

    // In inches 0.03 (0.762 mm) against the profile's 1 mm minimum: refused, the old value stays.
    await page.evaluate(() => {
      window.BrennholtMountingI18n.setLanguage('en');
      document.getElementById('frameEnabled').checked = true;
      window.MountingLab.controls();
      window.BrennholtMountingUnits.set('in');
    });
    await page.fill('#frameProfileDisplay', '0.03');
    const refused = await page.evaluate(() => ({ message: document.getElementById('frameProfileDisplay').validationMessage, mm: document.getElementById('frameProfile').value }));
    assert.deepEqual(refused, { message: 'Enter a valid size in the allowed range.', mm: '20' });
    await page.fill('#frameProfileDisplay', '1');
    assert.equal(await page.evaluate(() => Number(document.getElementById('frameProfile').value)), 25.4);
    // A value at its limit stays valid although its inch text (3.93700787 in) reads a hair below.
    const atLimit = await page.evaluate(() => {
      document.getElementById('frameBraceStep').value = '100';
      return { valid: window.BrennholtMountingUnits.valid(), shown: document.getElementById('frameBraceStepDisplay').value };
    });
    assert.deepEqual(atLimit, { valid: true, shown: '3.93700787' });
    const remnants = await page.evaluate(() => {
      const U = window.BrennholtMountingUnits;
      const tryList = (value) => {
        try {
          return U.remnants(value, 'mm', 'mm');
        } catch (error) {
          return error.message;
        }
      };
      const out = { expanded: tryList('2x1200, 800'), zero: tryList('1200, 0'), huge: tryList('1000000000x1200') };
      U.set('mm');
      return out;
    });
    assert.deepEqual(remnants, { expanded: '1200, 1200, 800', zero: 'Invalid remnants', huge: 'Invalid remnants' });
  });

  test('load: a view box is required, sizes must agree with it, the slider maps to the spacing, a foreign saved state is ignored', async () => {
    const attempt = (svg) =>
      page.evaluate(async (s) => {
        try {
          window.MountingLab.load(s, 'x', { noRun: true });
          return 'loaded';
        } catch (error) {
          return error.message;
        }
      }, svg);
    assert.equal(await attempt(svgOf('width="300mm" height="100mm"')), 'SVG повинен мати viewBox.');
    assert.equal(await attempt(svgOf('viewBox="0 0 300 100" width="300mm" height="99.9334mm"')), 'Співвідношення width/height та viewBox відрізняється. Збережіть SVG із узгодженими розмірами.');
    assert.equal(await attempt(svgOf('viewBox="0 0 300 100" width="300mm" height="99.9998mm"')), 'loaded');

    const { snapshot } = await prepare(LETTERS.slice(0, 2), { stepMm: 50 });
    assert.equal(snapshot.values.density, 250);
    assert.equal(snapshot.stepMm, 50);

    // A saved state of another input: placement and length return to automatic, no frame.
    const { snapshot: fresh } = await prepare(LETTERS.slice(0, 2), {}, undefined);
    const other = await page.evaluate(async ([desktopInput]) => {
      const saved = { inputKey: 'another', values: { frameEnabled: true, frameAuto: false, frameLengthAuto: false }, frameEnds: [{ left: 0, right: 10 }] };
      const s = await window.BrennholtMountingEditor.prepare({ ...desktopInput, key: 'source-1:v2' }, { enabled: true, diameterMm: 4, edgeMm: 3, stepMm: 150, density: 100, editor: saved });
      return { frame: s.result.frame, auto: s.values.frameAuto, length: s.values.frameLengthAuto, ends: s.frameEnds, key: s.inputKey };
    }, [input(LETTERS.slice(0, 2)).input]);
    assert.ok(fresh);
    assert.deepEqual(other, { frame: null, auto: true, length: true, ends: null, key: 'source-1:v2' });
  });

  test('pipeline: one build calls the frame commands in order with well-formed job ids', async () => {
    // Lower-case letters at [100, 200] and one tall stem that overhangs both rails.
    const letters = [bar(0, 0, 30, 300), ...blockLetters(40, 100).map((l) => ({ polys: l.polys.map((r) => r.map((p) => ({ x: p.x, y: p.y + 100 }))), lines: l.lines.map((line) => ({ ...line, points: line.points.map((p) => ({ x: p.x, y: p.y + 100 })), segments: line.segments.map((s) => ({ ...s, p: s.p.map((p) => ({ x: p.x, y: p.y + 100 })) })) })) }))];
    const { snapshot, error } = await prepare(letters, { stepMm: 50 }, { values: { frameEnabled: true } });
    assert.equal(error, undefined);
    const frame = snapshot.result.frame;
    assert.equal(frame.rows.length, 2);
    assert.ok(frame.overhangs.length >= 1, 'the tall stem gets overhang supports');
    for (const c of frameCalls()) assert.match(c.jobId, c.mode === 'features' ? /^placement-features-\d+-[a-z0-9]+$/ : /^frame-[a-z]+-\d+-[a-z0-9]+$/);
    const short = frameCalls().map((c) => (c.command === 'native_frame_rails' ? `rails:${c.mode === 'geometry' ? c.request.request.action : c.mode}` : c.command.replace('native_frame_', '')));
    const first = (name) => short.indexOf(name);
    const order = ['analysis', 'rails:heights', 'rails:candidates', 'rails:rails', 'rails:shape', 'braces', 'traces', 'pieces', 'chain', 'trim', 'accept', 'rails:audit', 'drilling', 'rails:members', 'rails:choose', 'members'];
    for (const name of order) assert.ok(first(name) >= 0, `${name} was called: ${short.join(' ')}`);
    for (let i = 1; i < order.length; i++) assert.ok(first(order[i - 1]) < first(order[i]), `${order[i - 1]} before ${order[i]}: ${short.join(' ')}`);
    assert.equal(short.at(-1), 'members');
    for (const c of frameCalls()) assert.ok(c.jobId.startsWith(`frame-${c.command.replace('native_frame_', '')}-`) || c.mode === 'features');
  });

  test('pipeline: refusals before and after the native side, snapping manual rails, reusing the layout', async () => {
    const low = [{ polys: [rect(0, 0, 12, 39.9)], lines: [stroke([{ x: 6, y: 6 }, { x: 6, y: 33.9 }])] }, bar(40, 0, 52, 39.9)];
    assert.deepEqual(await prepare(low, {}, { values: { frameEnabled: true, frameProfile: 20 } }), { error: 'Профіль завеликий для цієї висоти напису. Зменште його ширину.' });
    assert.equal(frameCalls().length, 0);

    const manual = (top, bottom) => prepare(LETTERS, {}, { values: { frameEnabled: true, frameAuto: false, frameTop: top, frameBottom: bottom } });
    const snapped = await manual(10 - 0.005, 90 + 0.005);
    assert.deepEqual([snapped.snapshot?.result.frame.topMm, snapped.snapshot?.result.frame.bottomMm], [10, 90]);
    assert.deepEqual(await manual(10 - 0.02, 90), { error: 'Напрямні мають бути всередині висоти напису й не перекривати одна одну.' });

    answer = (command, args) => (command === 'native_frame_rails' && args.request.mode === 'rails' ? Promise.resolve({ value: null }) : undefined);
    assert.deepEqual(await prepare(LETTERS, {}, { values: { frameEnabled: true } }), { error: 'Не вдалося розташувати напрямні. Зменште ширину профілю.' });
    answer = null;

    const { snapshot } = await prepare(LETTERS, {}, { values: { frameEnabled: true } });
    assert.ok(frameCalls().some((c) => c.command === 'native_frame_traces'), 'the build traces the overhangs');
    calls.length = 0;
    await page.evaluate(() => {
      const slider = document.getElementById('density');
      slider.value = '200';
      slider.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await ready();
    const after = await page.evaluate(() => window.BrennholtMountingEditor.snapshot());
    assert.deepEqual(after.result.frame.rows, snapshot.result.frame.rows);
    assert.deepEqual(after.result.frame.braces, snapshot.result.frame.braces);
    const modes = frameCalls().map((c) => c.mode ?? c.command);
    assert.ok(!modes.includes('heights'), modes.join(' '));
    assert.ok(!frameCalls().some((c) => c.mode === 'rails' && c.request.auto === true), 'no new rail search');
    assert.ok(!frameCalls().some((c) => c.command === 'native_frame_braces'), 'no new brace plan');
    assert.ok(!frameCalls().some((c) => c.command === 'native_frame_traces'), 'the traces of the same rails are reused');
  });

  test('pipeline: a chain span that does not increase fails the run', async () => {
    const letters = [bar(0, 0, 12, 300), bar(40, 100, 52, 200), bar(80, 100, 92, 200)];
    let first = null;
    answer = async (command, args) => {
      if (command !== 'native_frame_chain') return undefined;
      if (!first) {
        first = await forward(command, args);
        return first;
      }
      return first.value?.done ? undefined : first;
    };
    const outcome = await prepare(letters, { stepMm: 50 }, { values: { frameEnabled: true } });
    assert.ok(first, 'the chain search ran');
    assert.ok(first.value && !first.value.done, 'the first answer asks about a span');
    assert.deepEqual(outcome, { error: 'Invalid native support span' });
  });

  test('pipeline: editing the profile during a run aborts it with one stop, and its late answer changes nothing', async () => {
    await prepare(LETTERS.slice(0, 3), {}, { values: { frameEnabled: true } });
    let held = null;
    let release;
    const gate = new Promise((resolve) => (release = resolve));
    answer = async (command, args) => {
      if (command !== 'native_frame_drilling' || held) return undefined;
      held = args.jobId;
      const late = await forward(command, args);
      await gate;
      return late;
    };
    await page.evaluate(() => {
      const input = document.getElementById('frameExtension');
      input.value = '5';
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await page.waitForFunction(() => document.getElementById('stop').disabled === false);
    while (!held) await new Promise((resolve) => setTimeout(resolve, 20));
    await page.evaluate(() => {
      const input = document.getElementById('frameProfile');
      input.value = '16';
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await ready();
    release();
    await new Promise((resolve) => setTimeout(resolve, 300));
    const stops = calls.filter((c) => c.command === 'native_fullnest_stop');
    assert.deepEqual(stops.map((c) => c.jobId), [held]);
    const snapshot = await page.evaluate(() => window.BrennholtMountingEditor.snapshot());
    assert.equal(snapshot.result.frame.width, 16);
    assert.equal(snapshot.values.frameProfile, 16);
  });

  test('frameless: a short stroke gets one middle hole, an O its holes from the top, 1001 letters are refused', async () => {
    const short = [{ polys: [rect(0, 0, 12, 24)], lines: [stroke([{ x: 6, y: 6 }, { x: 6, y: 18 }])] }];
    const { snapshot } = await prepare(short);
    const terminal = snapshot.result.holes.filter((h) => h.terminal);
    assert.equal(terminal.length, 1);
    assert.ok(Math.abs(terminal[0].x - 6) < 1e-6 && Math.abs(terminal[0].y - 12) < 1e-6, JSON.stringify(terminal));

    const o = LETTERS[4];
    const { snapshot: ring } = await prepare([o], { stepMm: 300 });
    // Two required holes (its larger side is below the spacing), from its topmost point.
    const holes = ring.result.holes.map((h) => [Math.round(h.x), Math.round(h.y)]).sort((a, b) => a[1] - b[1]);
    assert.deepEqual(holes, [[300, 6], [300, 94]]);

    const density = await page.evaluate(() =>
      window.BrennholtMountingHoles.build([], { diameterMm: 4, stepMm: 150, edgeMm: 3, density: 24 }, null, null).then(() => 'built', (error) => error.message),
    );
    assert.equal(density, 'Invalid hole setting: density');
    const many = Array.from({ length: 1001 }, (_, i) => ({ polys: [rect(i * 3, 0, i * 3 + 2, 2)], lines: [] }));
    assert.deepEqual(await prepare(many), { error: 'Too many letters (maximum 1000)' });
  });

  test('edits: hole spacing names the distance applied, copies without a counterpart are reported, removing a post unchecks its side, no snapshot while busy', async () => {
    const wide = [{ polys: [rect(0, 0, 200, 40)], lines: [stroke([{ x: 6, y: 20 }, { x: 194, y: 20 }])] }];
    await prepare(wide);
    const spaced = await page.evaluate(() => {
      const holes = window.MountingLab.state.result.holes;
      const base = holes.reduce((a, b) => (a.x < b.x ? a : b));
      const tryAt = (dx) => {
        document.getElementById('error').textContent = '';
        const ok = window.BrennholtMountingEdits.commitHole(0, [...window.MountingLab.state.result.holes, { ...base, x: base.x + dx, terminal: false }]);
        return { ok, error: document.getElementById('error').textContent };
      };
      return [tryAt(4.1), tryAt(4.2)];
    });
    assert.deepEqual(spaced, [
      { ok: false, error: 'Надто близько до іншого отвору цієї букви. Мінімум 4.2 мм уздовж центральної лінії.' },
      { ok: true, error: '' },
    ]);

    // Two identical H: one copy's hole is 1 mm off, so moving the other's does not carry over.
    const h = LETTERS[2];
    const shifted = { polys: h.polys.map((r) => r.map((p) => ({ x: p.x + 100, y: p.y }))), lines: h.lines.map((l) => ({ ...l, points: l.points.map((p) => ({ x: p.x + 100, y: p.y })), segments: l.segments.map((s) => ({ ...s, p: s.p.map((p) => ({ x: p.x + 100, y: p.y })) })) })) };
    await prepare([h, shifted]);
    const copyEdit = await page.evaluate(() => {
      const state = window.MountingLab.state;
      const first = state.result.holes.filter((x) => x.owner === 0).reduce((a, b) => (a.y < b.y ? a : b));
      const counterpart = state.result.holes.find((x) => x.owner === 1 && Math.abs(x.x - first.x - 100) < 1e-6 && Math.abs(x.y - first.y) < 1e-6);
      counterpart.y += 1;
      const before = state.result.holes.filter((x) => x.owner === 1).map((x) => [x.x, x.y]);
      const ok = window.BrennholtMountingEdits.moveHole(first, { x: first.x, y: first.y + 2 });
      return { ok, status: document.getElementById('status').textContent, kept: JSON.stringify(before) === JSON.stringify(state.result.holes.filter((x) => x.owner === 1).map((x) => [x.x, x.y])) };
    });
    assert.ok(copyEdit.ok);
    assert.ok(copyEdit.kept, 'the copy keeps its holes');
    assert.match(copyEdit.status, /\nПравку не перенесено на 1 копії: інша схема отворів або немає безпечного місця\./);

    // Removing the left post through its pop-up button.
    await prepare(LETTERS, {}, { values: { frameEnabled: true } });
    await page.locator('.frame-popup[data-connection="side-left"][data-action="remove"]').dispatchEvent('pointerdown', { button: 0, bubbles: true });
    await page.waitForFunction(() => !document.getElementById('frameSideLeft').checked);
    await ready();
    const removed = await page.evaluate(() => window.BrennholtMountingEditor.snapshot());
    assert.equal(removed.values.frameSideLeft, false);
    assert.ok(!removed.result.frame.connectionIds.includes('side-left'));
    assert.ok(removed.suppressedOwners.length >= 1);

    const busy = await page.evaluate(() => {
      const input = document.getElementById('diameter');
      input.value = '5';
      input.dispatchEvent(new Event('input', { bubbles: true }));
      try {
        window.BrennholtMountingEditor.snapshot();
        return 'answered';
      } catch (error) {
        return error.message;
      }
    });
    assert.equal(busy, 'Дочекайтеся завершення редагування.');
    await ready();
  });

  test('frame drags: a rail follows the pointer and is built once on release, an unmoved release builds nothing, a rail end moves the bottom end with it, a short align is explained', async () => {
    await page.setViewportSize({ width: 1400, height: 900 });
    const wide = blockLetters(0, 160);
    await prepare(wide, {}, { values: { frameEnabled: true, frameOverhangs: false } });
    const before = await page.evaluate(() => window.BrennholtMountingEditor.snapshot());
    const centre = async (selector) => {
      const box = await page.locator(selector).first().boundingBox();
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    };
    const pixels = await page.evaluate(() => window.BrennholtMountingView.pixelScale(document.querySelector('#preview svg')));

    // Press and release without moving: a redraw, no native call.
    calls.length = 0;
    let at = await centre('.rail-hit[data-slot="0"]');
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await page.mouse.up();
    await new Promise((resolve) => setTimeout(resolve, 400));
    assert.equal(frameCalls().length, 0);

    // The top rail 10 mm down: one build on release with the dragged offset.
    calls.length = 0;
    at = await centre('.rail-hit[data-slot="0"]');
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await page.mouse.move(at.x, at.y + 5 * pixels, { steps: 3 });
    assert.equal(frameCalls().length, 0, 'no native call while the pointer is held');
    await page.mouse.move(at.x, at.y + 10 * pixels, { steps: 3 });
    await page.mouse.up();
    await ready();
    const moved = await page.evaluate(() => window.BrennholtMountingEditor.snapshot());
    assert.ok(Math.abs(moved.result.frame.topMm - (before.result.frame.topMm + 10)) < 0.05, `${before.result.frame.topMm} → ${moved.result.frame.topMm}`);
    assert.equal(moved.values.frameAuto, false);
    assert.ok(frameCalls().some((c) => c.mode === 'geometry'));

    // The top rail's left end 20 mm to the right: the bottom rail's end goes with it.
    at = await centre('.frame-handle.end-hit[data-slot="0"][data-side="left"]');
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await page.mouse.move(at.x + 20 * pixels, at.y, { steps: 4 });
    await page.mouse.up();
    await ready();
    const ends = await page.evaluate(() => window.BrennholtMountingEditor.snapshot());
    const left = before.result.frame.railEnds[0].left;
    assert.ok(Math.abs(ends.frameEnds[0].left - left - 20) < 0.1 && Math.abs(ends.frameEnds[1].left - left - 20) < 0.1, JSON.stringify(ends.frameEnds));
    assert.equal(ends.values.frameLengthAuto, false);

    // Aligning the bottom end to a top end that would leave the bottom rail too short.
    const short = await page.evaluate(() => {
      const state = window.MountingLab.state;
      const frame = state.result.frame;
      frame.railEnds = [{ left: frame.railEnds[1].right - 10, right: frame.railEnds[0].right }, frame.railEnds[1]];
      window.BrennholtMountingEdits.alignToTop('left');
      return { status: document.getElementById('status').textContent, ends: state.frameEnds, busy: window.MountingLab.busy() };
    });
    assert.match(short.status, /\nДля вирівнювання потрібно збільшити довжину нижньої труби\.$/);
    assert.equal(short.busy, false);
    assert.deepEqual(short.ends, ends.frameEnds);
  });

  test('end to end in the workbench with the real centreline pipeline: holes keep their clearance', async () => {
    const frame = await workbench.evaluate(async (src) => {
      const element = document.createElement('iframe');
      element.id = 'mountingTestFrame';
      element.style.cssText = 'position:fixed;left:0;top:0;width:1200px;height:800px';
      element.src = src;
      document.body.append(element);
      await new Promise((resolve) => element.addEventListener('load', resolve, { once: true }));
      return true;
    }, EDITOR);
    assert.ok(frame);
    const editorFrame = workbench.frame({ url: /mounting\/editor\/index\.html/ });
    await editorFrame.waitForFunction(() => window.BrennholtMountingEditor);
    const { input: desktopInput } = input(LETTERS);
    const snapshot = await editorFrame.evaluate(async (desktopInput) => {
      const saved = { inputKey: desktopInput.key, values: { frameEnabled: true, frameBraceStep: 100 } };
      try {
        return await window.BrennholtMountingEditor.prepare(desktopInput, { enabled: true, diameterMm: 4, edgeMm: 2, stepMm: 100, density: 100, editor: saved });
      } catch (error) {
        return { error: error.message };
      }
    }, desktopInput);
    assert.equal(snapshot.error, undefined);
    const kinds = new Set(snapshot.result.frame.members.map((m) => m.kind));
    for (const kind of ['rail', 'side', 'brace']) assert.ok(kinds.has(kind), `a ${kind} member: ${[...kinds]}`);
    assert.ok(snapshot.result.frame.braces.length >= 1);
    assert.ok(snapshot.result.holes.length >= LETTERS.length * 2);

    const folder = mkdtempSync(path.join(tmpdir(), 'mounting-'));
    try {
      const file = path.join(folder, 'holes.json');
      writeFileSync(file, JSON.stringify({ parts: desktopInput.parts, holes: snapshot.result.holes, edge: 2 }));
      const check = `
import json, sys
from shapely.geometry import Point, Polygon
data = json.load(open(sys.argv[1]))
letters = {p['owner']: Polygon([(q['x'], q['y']) for q in p['polys'][0]], [[(q['x'], q['y']) for q in r] for r in p['polys'][1:]]) for p in data['parts']}
bad = []
for h in data['holes']:
    letter = letters[h['owner']]
    need = h['diameterMm'] / 2 + data['edge'] + 0.1 - 1e-6
    c = Point(h['x'], h['y'])
    if not letter.contains(c) or letter.exterior.distance(c) < need or any(ring.distance(c) < need for ring in letter.interiors):
        bad.append(h)
print(len(bad))
`;
      const bad = execFileSync('/usr/bin/python3', ['-c', check, file], { encoding: 'utf8' }).trim();
      assert.equal(bad, '0');
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
    assert.deepEqual(pageErrors, []);
  });
});
