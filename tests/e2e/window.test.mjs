import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { after, before, test } from 'node:test';

import { startDesktop } from './desktop.mjs';
import { freePort, openWindowPage } from './window_page.mjs';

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

// What the page keeps in its local storage (the language, the first-start welcome, the tours'
// flags) belongs to the web view's site data in the per-user folder: a second start on the same
// folder finds it and shows no first-start welcome again.
test('the window keeps the page\'s local storage across a restart with the same user folder', async () => {
  const start = async (userFolder) => {
    const port = await freePort();
    const desktop = await startDesktop({ display, userFolder, env: { WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}` } });
    const page = await openWindowPage(port);
    await page.waitFor(`document.readyState === 'complete' && window.__bhSourceSessionRestored === true`, 60000);
    return { desktop, page };
  };
  const welcome = `!document.getElementById('bhTourCard')?.hidden && document.getElementById('bhTourTitle')?.textContent`;

  let { desktop, page } = await start();
  const userFolder = desktop.userFolder;
  try {
    assert.equal(await page.waitFor(welcome), 'Оберіть мову');
    // English, Continue, then no tour: as a first-time user answers the welcome.
    await page.evaluate(`(document.getElementById('uiLanguageEn').click(), document.getElementById('bhTourNext').click(), 0)`);
    assert.equal(await page.waitFor(welcome), 'Get to know Brennholt');
    await page.evaluate(`(document.getElementById('bhTourSkip').click(), localStorage.setItem('brennholt_e2e_probe', 'kept'), 0)`);
    page.close();
    await desktop.stop({ keepUserFolder: true });

    ({ desktop, page } = await start(userFolder));
    await new Promise((resolve) => setTimeout(resolve, 1500)); // the welcome would show 420 ms after the start
    assert.deepEqual(await page.evaluate(`[localStorage.getItem('brennholt_e2e_probe'), localStorage.getItem('brennholt_ui_lang'), localStorage.getItem('brennholt_guided_help_v1_done')]`), ['kept', 'en', '1']);
    assert.equal(await page.evaluate(welcome), false);
    assert.equal(await page.evaluate(`document.getElementById('uiLanguage').value`), 'en');
  } finally {
    page.close();
    await desktop.stop();
  }
});
