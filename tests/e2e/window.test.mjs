import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { after, before, test } from 'node:test';

import { startDesktop } from './desktop.mjs';

const TITLE = 'Brennholt 1.6.47 · WIN7 LEGACY';
let xvfb;
let display;

before(async () => {
  // Xvfb picks a free display number and writes it to the given descriptor.
  xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(':' + text.trim());
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
});

after(() => xvfb?.kill());

function windowInfo() {
  try {
    return execFileSync('xwininfo', ['-name', TITLE], {
      env: { ...process.env, DISPLAY: display },
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'ignore'],
    });
  } catch {
    return null;
  }
}

test('with a display the program opens its one window at its size and title', async () => {
  const desktop = await startDesktop({ display });
  try {
    let info = null;
    for (let i = 0; i < 100 && !info; i++) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      info = windowInfo();
    }
    assert.ok(info, `no window titled "${TITLE}": ${desktop.stderr()}`);
    assert.match(info, /Width: 1500\n/);
    assert.match(info, /Height: 950\n/);
  } finally {
    await desktop.stop();
  }
});
