// The frame of the 3-D print page in Chromium against the real program: the host it needs,
// the input it follows while shown, its English, its preferences and the profile library file
// saved through the checked export save (a scripted save dialog) and imported again.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';
import { openPrintPage } from './neon_print_page.mjs';

// Reloads the page in its frame and waits for the new document to be ready.
async function reload(frame) {
  await frame.evaluate(() => {
    window.reloading = true;
    location.reload();
  });
  await frame.waitForFunction(() => !window.reloading && window.NeonPrintLab?.ready === true);
}

const square = (size) => `<svg xmlns="http://www.w3.org/2000/svg" width="${size}mm" height="${size}mm" viewBox="0 0 ${size} ${size}"><path d="M0 0H${size}V${size}H0Z"/></svg>`;

describe('3-D print page: shell and host adapter', () => {
  let desktop, browser, dialog, workbench;

  before(async () => {
    dialog = mkdtempSync(path.join(tmpdir(), 'brennholt-dialog-'));
    desktop = await startDesktop({ env: { BRENNHOLT_TEST_SAVE_DIALOG: dialog } });
    browser = await launchBrowser();
    workbench = await openWorkbench(browser, desktop, { viewport: { width: 1400, height: 900 } });
  });
  after(async () => {
    await browser?.close();
    await desktop?.stop();
    rmSync(dialog, { recursive: true, force: true });
  });

  test('outside the workbench the page stops with the host message', async () => {
    await workbench.goto(new URL('/neon_print/index.html', desktop.origin).href);
    await workbench.waitForSelector('#hostMissing');
    assert.equal(await workbench.textContent('#hostMissing'), 'Brennholt desktop host is required.');
  });

  test('the page follows the selected source every 700 ms while shown, and rests while hidden', async () => {
    const { page, frame, problems } = await openPrintPage(browser, desktop, { page: workbench });
    const select = (name) =>
      page.evaluate(([n, svg]) => {
        bhAddSvgSource(n, svg, false);
        return performance.now();
      }, [name, square(name.length)]);
    const shows = async (name, timeout) => {
      await frame.waitForFunction((n) => document.getElementById('inputName').textContent === n, name, { timeout });
      return page.evaluate(() => performance.now());
    };
    const picked = await select('Перший.svg');
    // The poll runs every 700 ms; how soon it shows is a figure to read, not a pass condition,
    // because a loaded machine delays timers.
    const loaded = await shows('Перший.svg', 10000);
    console.log(`source change shown after ${Math.round(loaded - picked)} ms`);
    // Without any source there is no input.
    await page.evaluate(() => [...bhSourceState.sources].forEach((s) => bhDeleteSource(s.id)));
    await shows('Ввід не обрано.', 10000);
    assert.equal(await frame.textContent('#status'), 'Вибери ввід у головному списку джерел.');

    // Behind another tab the page does not follow; shown again, it catches up.
    const shown = () => page.evaluate(() => [BrennholtAPI.printing.visible(), document.documentElement.classList.contains('bh-printing-active')]);
    assert.deepEqual(await shown(), [true, true]);
    await page.evaluate(() => BrennholtAPI.tabs.activate('nesting'));
    assert.deepEqual(await shown(), [false, false]);
    await select('Другий.svg');
    await new Promise((resolve) => setTimeout(resolve, 1600));
    assert.equal(await frame.textContent('#inputName'), 'Ввід не обрано.');
    await page.evaluate(() => BrennholtAPI.tabs.activate('printing'));
    await shows('Другий.svg', 10000);
    assert.deepEqual(problems, []);
  });

  test('in English the page is translated but the source name is not', async () => {
    const { page, frame, problems } = await openPrintPage(browser, desktop, { page: workbench, language: 'en' });
    await page.evaluate((svg) => bhAddSvgSource('Ввід Корпус.svg', svg, false), square(20));
    await frame.waitForFunction(() => document.getElementById('inputName').textContent === 'Ввід Корпус.svg');
    assert.equal(await frame.textContent('#profileCard h2'), 'Section profile');
    assert.equal(await frame.textContent('.page-title'), '3D print · LED neon housings');
    assert.equal(await frame.getAttribute('#profileName', 'placeholder'), 'Profile name');
    assert.equal(await frame.textContent('#status'), 'Input loaded.');
    const builtIn = await frame.textContent('#housing option[value="lib:builtin-1"]');
    assert.equal(builtIn, 'Round, with foot · 6 mm');
    // Back to Ukrainian through the host's language.
    await page.evaluate(() => (window.bhLanguage = 'uk'));
    await frame.waitForFunction(() => document.querySelector('#profileCard h2').textContent === 'Профіль перерізу');
    assert.equal(await frame.textContent('#inputName'), 'Ввід Корпус.svg');
    assert.deepEqual(problems, []);
  });

  test('preferences fall back to their defaults when stored values are broken, and persist', async () => {
    const { page, frame } = await openPrintPage(browser, desktop, { page: workbench });
    await frame.evaluate(() => {
      localStorage.setItem('neon-print-neon-profile', '"neon-x"');
      localStorage.setItem('neon-print-appearance', '{"baseColor": "red", "neonColor": "#112233"}');
      localStorage.setItem('neon-print-diffuser-fit', '{"size": 10}');
      localStorage.setItem('neon-print-housing-envelopes', '[["k", {"size": 8, "clearancePerSide": -9}]]');
    });
    await reload(frame);
    assert.equal(await frame.inputValue('#neonProfile'), 'rectangular');
    assert.equal(await frame.inputValue('#baseColor'), '#bfc7d1');
    assert.equal(await frame.inputValue('#neonColor'), '#112233');
    await frame.selectOption('#neonProfile', 'diffuser-gen2');
    await frame.waitForSelector('#diffuserControls:not([hidden])');
    await reload(frame);
    assert.equal(await frame.inputValue('#neonProfile'), 'diffuser-gen2');
    assert.ok(await frame.$('.dimension[data-dimension="width"]'));
    assert.equal(await frame.evaluate(() => window.NeonPrintLab.prepareHelp('mount')), true);
    assert.equal(await frame.isHidden('#planView'), false);
    assert.equal(await frame.evaluate(() => window.NeonPrintLab.prepareHelp('3d')), true);
    // One help button per topic: the sidebar's, the plan view's (built now) and the export dialog's.
    const topics = ['input', 'profiles', 'dimensions', 'ends', 'export', 'projection', 'projects', 'plan', 'generation', 'mount', 'cable', 'holes', 'appearance', 'wiring', 'cutting'];
    assert.deepEqual((await frame.$$eval('[data-module-help]', (buttons) => buttons.map((b) => b.dataset.moduleHelp))).sort(), [...topics].sort());
    await frame.evaluate(() => localStorage.clear());
  });

  test('the profile library file: saved through the export check, imported again without duplicates', async () => {
    const { page, frame, problems } = await openPrintPage(browser, desktop, { page: workbench });
    writeFileSync(path.join(dialog, 'answer'), 'cancel');
    await frame.click('#exportLibrary');
    await frame.waitForFunction(() => document.getElementById('status').textContent === 'Збереження скасовано.');
    const target = path.join(dialog, 'library.json');
    writeFileSync(path.join(dialog, 'answer'), target);
    await frame.click('#exportLibrary');
    await frame.waitForFunction(() => document.getElementById('status').textContent === 'Бібліотеку профілів збережено.');
    const request = JSON.parse(readFileSync(path.join(dialog, 'requests.jsonl'), 'utf8').trim().split('\n').at(-1));
    assert.equal(request.title, 'Brennholt · 3D print export');
    assert.equal(request.suggested_name ?? request.suggestedName, 'Brennholt_neon_profiles.json');
    const saved = JSON.parse(readFileSync(target, 'utf8'));
    assert.equal(saved.schema, 'brennholt-neon-profiles-1');
    assert.equal(saved.profiles.length, 9);

    await frame.setInputFiles('#importLibrary', target);
    await frame.waitForFunction(() => /^Імпортовано профілів: /.test(document.getElementById('status').textContent));
    assert.equal(await frame.textContent('#status'), 'Імпортовано профілів: 0');
    // A file with one new profile adds that one only.
    saved.profiles.push({ name: 'Новий', profile: { width: 10, height: 8, loops: [[[-5, 0], [5, 0], [5, 8], [3, 8], [3, 2], [-3, 2], [-3, 8], [-5, 8]]] } });
    writeFileSync(target, JSON.stringify(saved));
    await frame.setInputFiles('#importLibrary', target);
    await frame.waitForFunction(() => document.getElementById('status').textContent === 'Імпортовано профілів: 1');
    assert.equal((await frame.evaluate(() => window.parent.BrennholtAPI.printing.library('GET'))).profiles.length, 10);
    await frame.setInputFiles('#importLibrary', { name: 'bad.json', mimeType: 'application/json', buffer: Buffer.from('{"profiles": {}}') });
    await frame.waitForFunction(() => document.getElementById('status').textContent === 'Некоректна бібліотека профілів.');
    assert.deepEqual(problems, []);
  });
});
