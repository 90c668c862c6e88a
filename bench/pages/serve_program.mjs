// What every page benchmark needs: the repository root, the desktop program serving its pages
// only (no display), and a headless Chromium.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { markToursSeen } from '../../tests/e2e/desktop.mjs';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const { chromium } = createRequire(path.join(root, 'web/package.json'))('playwright-core');

// Chromium without sandbox, GPU and background traffic, plus the given arguments.
export const chromiumArgs = (extraArgs = []) => ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', ...extraArgs];

// Debian's Chromium (or BRENNHOLT_CHROMIUM) with the arguments above.
export function launchChromium(extraArgs = []) {
  return chromium.launch({
    executablePath: process.env.BRENNHOLT_CHROMIUM ?? '/usr/bin/chromium',
    args: chromiumArgs(extraArgs),
  });
}

// Starts the program with its per-user files in `userFolder` (and the variables `extraEnv`);
// `url` resolves with the one-time launch link it prints.

export function startProgram(binary, userFolder, extraEnv = {}) {
  const env = { ...process.env, LOCALAPPDATA: userFolder, ASAN_OPTIONS: 'detect_leaks=0', ...extraEnv };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = spawn(binary, [], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  const url = new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = out.match(/serving at (http:\/\/\S+)/);
      if (match) resolve(match[1]);
    });
    child.on('exit', (code) => reject(new Error(`velmora_desktop exited with ${code}`)));
  });
  return { child, url };
}

// One step in the page (a function of `argument` that measures its own wall time), after a
// garbage collection (the browser needs --js-flags=--expose-gc): its answer with the page
// thread's own CPU time, which a machine shared with other work inflates less.
export async function timedPageStep(page, cdp, step, argument) {
  const cpu = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'ThreadTime').value;
  await page.evaluate(() => window.gc());
  const before = await cpu();
  const result = await page.evaluate(step, argument);
  return { ...result, cpuMs: ((await cpu()) - before) * 1000 };
}

// A benchmark in the workbench page: starts the program with a fresh per-user folder, opens the
// page in Chromium (with garbage collection on call) once the source session is restored, runs
// `measure(page, cdp)` and writes the result it answers to `output` as JSON. `env` adds variables
// of the program (its scripted save dialog, for example).
export async function runPageBenchmark(binary, output, measure, { env = {} } = {}) {
  const userFolder = mkdtempSync(path.join(tmpdir(), 'brennholt-bench-'));
  const { child, url } = startProgram(binary, userFolder, env);
  const launchUrl = await url;
  const browser = await launchChromium(['--js-flags=--expose-gc']);
  try {
    const page = await browser.newPage({ viewport: { width: 1500, height: 950 } });
    // The tours of a first start would cover what a benchmark clicks.
    await page.addInitScript(markToursSeen);
    await page.goto(launchUrl);
    await page.waitForFunction(() => window.__bhSourceSessionRestored === true);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const result = await measure(page, cdp);
    console.log(JSON.stringify(result, null, 2));
    mkdirSync(path.dirname(output), { recursive: true });
    writeFileSync(output, `${JSON.stringify(result, null, 2)}\n`);
    return result;
  } finally {
    await browser.close();
    child.kill('SIGTERM');
    rmSync(userFolder, { recursive: true, force: true });
  }
}
