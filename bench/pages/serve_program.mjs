// What every page benchmark needs: the repository root, the desktop program serving its pages
// only (no display), and a headless Chromium.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { chromium } = createRequire(path.join(root, 'web/package.json'))('playwright-core');

// Debian's Chromium (or BRENNHOLT_CHROMIUM) without sandbox, GPU and background traffic, plus
// the given arguments.
export function launchChromium(extraArgs = []) {
  return chromium.launch({
    executablePath: process.env.BRENNHOLT_CHROMIUM ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', ...extraArgs],
  });
}

// Starts the program with its per-user files in `userFolder`; `url` resolves with the one-time
// launch link it prints.

export function startProgram(binary, userFolder) {
  const env = { ...process.env, LOCALAPPDATA: userFolder, ASAN_OPTIONS: 'detect_leaks=0' };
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
