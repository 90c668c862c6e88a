// Starts the real desktop program for a test and drives it from headless Chromium.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const require = createRequire(path.join(root, 'web/package.json'));
const { chromium } = require('playwright-core');

export const buildDir = process.env.BRENNHOLT_BUILD_DIR ?? path.join(root, 'build/dev');
export const desktopBinary = path.join(buildDir, 'app/velmora_desktop');
// The same program with test engines behind the job commands.
export const testEnginesBinary = path.join(buildDir, 'app/velmora_desktop_test_engines');

// A fresh per-user folder (or `userFolder`, to start again on the files of an earlier run) and
// the program serving pages only (no display). `launcher` is a command line the program is
// started through (`['taskset', '-c', '9,10']` for a benchmark).
export async function startDesktop({ env = {}, display, binary = desktopBinary, userFolder, launcher = [] } = {}) {
  userFolder ??= mkdtempSync(path.join(tmpdir(), 'brennholt-e2e-'));
  const childEnv = { ...process.env, LOCALAPPDATA: userFolder, ASAN_OPTIONS: 'detect_leaks=0', ...env };
  delete childEnv.WAYLAND_DISPLAY;
  if (display) childEnv.DISPLAY = display;
  else delete childEnv.DISPLAY;
  const [program, ...args] = [...launcher, binary];
  const child = spawn(program, args, { env: childEnv, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const launchUrl = display
    ? null
    : await new Promise((resolve, reject) => {
        let out = '';
        child.stdout.on('data', (chunk) => {
          out += chunk;
          const match = out.match(/serving at (http:\/\/\S+)/);
          if (match) resolve(match[1]);
        });
        exited.then(({ code }) => reject(new Error(`desktop exited with ${code}: ${stderr}`)));
      });
  return {
    child,
    userFolder,
    launchUrl,
    origin: launchUrl && new URL(launchUrl).origin,
    exited,
    stderr: () => stderr,
    async stop({ keepUserFolder = false } = {}) {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      const result = await exited;
      if (!keepUserFolder) rmSync(userFolder, { recursive: true, force: true });
      return result;
    },
  };
}

// Run in a page before its scripts: the welcome and the module tours count as seen.
export function markToursSeen() {
  try {
    localStorage.setItem('brennholt_guided_help_v1_done', '1');
    for (const mode of ['composite', 'neon', 'printing']) localStorage.setItem(`brennholt_module_tour_v1_${mode}_hidden`, '1');
  } catch {
    // Pages without storage show no tours either.
  }
}

// Pages of this browser start as after the first start: the welcome and the module tours are
// marked seen, so that they cover nothing a test clicks. `newPage({ firstStart: true })` gives a
// page with an empty local storage, for the tests of the tours themselves.
export async function launchBrowser() {
  const browser = await chromium.launch({
    executablePath: process.env.BRENNHOLT_CHROMIUM ?? '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  const newPage = browser.newPage.bind(browser);
  browser.newPage = async ({ firstStart = false, ...options } = {}) => {
    const page = await newPage(options);
    if (!firstStart) await page.addInitScript(markToursSeen);
    return page;
  };
  return browser;
}

// A browser page signed in to the program through its one-time launch link; `pageOptions`
// (a viewport, for example) go to the new page.
export async function openWorkbench(browser, desktop, pageOptions = {}) {
  const page = await browser.newPage(pageOptions);
  await page.goto(desktop.launchUrl);
  await page.waitForFunction(() => window.__BRENNHOLT__ !== undefined);
  return page;
}

// The program on an empty source session (no sample drawings), its save dialog scripted through
// the files of `dialog`, and the workbench open in Chromium once the session is restored. The
// page's uncaught errors are pushed onto `pageErrors`; `env` joins the program's environment.
export async function openEmptyWorkbench(pageErrors, { env = {} } = {}) {
  const dialog = mkdtempSync(path.join(tmpdir(), 'brennholt-dialog-'));
  const desktop = await startDesktop({ userFolder: emptySessionFolder(), env: { BRENNHOLT_TEST_SAVE_DIALOG: dialog, ...env } });
  const browser = await launchBrowser();
  const page = await openRestoredWorkbench(browser, desktop, pageErrors, { viewport: { width: 1500, height: 950 } });
  return { desktop, browser, page, dialog };
}

// A new user folder whose stored source session is empty (no sample drawings).
export function emptySessionFolder() {
  const userFolder = mkdtempSync(path.join(tmpdir(), 'brennholt-e2e-'));
  mkdirSync(path.join(userFolder, 'Brennholt'));
  writeFileSync(path.join(userFolder, 'Brennholt', 'source_session.json'), JSON.stringify({ version: 1, viewMode: 'all', selectedId: null, sources: [] }));
  return userFolder;
}

// The workbench open once its source session is restored; the page's uncaught errors are
// pushed onto `pageErrors`.
export async function openRestoredWorkbench(browser, desktop, pageErrors, pageOptions = {}) {
  const page = await openWorkbench(browser, desktop, pageOptions);
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.waitForFunction(() => window.__bhSourceSessionRestored === true);
  return page;
}

// Closes what openEmptyWorkbench opened: the browser, the program (which must end cleanly) and
// the dialog folder; the page must have thrown nothing meanwhile.
export async function closeWorkbench({ browser, desktop, dialog }, pageErrors) {
  await browser?.close();
  const ended = await desktop?.stop();
  if (dialog) rmSync(dialog, { recursive: true, force: true });
  assert.equal(ended?.code, 0, desktop?.stderr());
  assert.deepEqual(pageErrors, []);
}

// Sets a workbench field as a user's change does.
export const setField = (page, id, value) =>
  page.evaluate(
    ([id, value]) => {
      const field = document.getElementById(id);
      field.value = String(value);
      field.dispatchEvent(new Event('change', { bubbles: true }));
    },
    [id, value],
  );

// Replaces the source `previousId` (none at first) by a drawing and waits until it is ready to
// run; answers the new source's id.
export async function replaceSource(page, previousId, name, svg) {
  const id = await page.evaluate(
    ([previous, name, svg]) => {
      if (previous) bhDeleteSource(previous);
      return bhAddSvgSource(name, svg, false).id;
    },
    [previousId, name, svg],
  );
  await page.evaluate(() => bhEnsureAllForNesting());
  await page.waitForFunction(() => window.__brennholtSourceReady === true && !document.getElementById('runPrimarySolver').disabled, null, { timeout: 30000 });
  return id;
}

// Clicks the production SVG export, which lives in the menu of the result's output button:
// the menu is opened first, as a user does.
export async function clickExport(page) {
  const inClosedMenu = await page.evaluate(() => document.getElementById('export')?.closest('#bhOutputMenu')?.hidden === true);
  if (inClosedMenu) await page.click('#bhOutputArrow');
  await page.click('#export');
}

// Saves the shown result through the output menu as `name`.svg and as `name`.dxf (the DXF
// dialog's first choice) into the dialog folder, as a user does; answers the two paths.
export async function saveSvgAndDxf(page, dialog, name) {
  const saved = async (file) => {
    await page.waitForFunction((target) => document.getElementById('bh0325OutputStatus')?.textContent.endsWith(target), file, { timeout: 30000 });
    return file;
  };
  const svg = path.join(dialog, `${name}.svg`);
  writeFileSync(path.join(dialog, 'answer'), svg);
  await clickExport(page);
  await saved(svg);
  const dxf = path.join(dialog, `${name}.dxf`);
  writeFileSync(path.join(dialog, 'answer'), dxf);
  await page.evaluate(() => {
    window.__e2eExport = window.bhExportProduction({ brennholtFormat: 'dxf' });
  });
  await page.waitForSelector('.bh-choice-dialog select');
  await page.click('.bh-choice-dialog button.primary');
  await page.evaluate(() => window.__e2eExport);
  return [svg, await saved(dxf)];
}

// Clicks the workbench's RUN button and waits until the run has ended and every solver is idle;
// answers the run's state and status lines.
export async function runToTheEnd(page, { timeout = 120000 } = {}) {
  await page.click('#bhPrimaryDesktopButton');
  await page.waitForFunction(() => window.fsRunning === true, null, { timeout: 10000 });
  await page.waitForFunction(() => window.fsRunning === false && !window.bhAnySolverBusy(), null, { timeout });
  return page.evaluate(() => ({ state: document.getElementById('fsState').textContent, status: document.getElementById('status').textContent }));
}
