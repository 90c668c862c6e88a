// The boxes page in headless Chromium inside a fake workbench: pages are served from web/ (the
// three.js files from node_modules, as the program packs them) on one origin; the fake parent
// records the page's requests, answers them through `window.answer(data)` (an object to reply,
// null to stay silent) and offers a first-fit tube-cutting adapter.
import { readFileSync, existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(webRoot, 'package.json'));
const { chromium } = require('playwright-core');

export const ORIGIN = 'http://boxes.test';
const VENDOR = {
  'vendor/three/three.module.js': 'node_modules/three/build/three.module.js',
  'vendor/three/three.core.js': 'node_modules/three/build/three.core.js',
  'vendor/three/OrbitControls.js': 'node_modules/three/examples/jsm/controls/OrbitControls.js',
};
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };

const PARENT = `<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0">
<iframe id="compositeModeFrame" src="/boxes/index.html" style="width:1280px;height:800px;border:0"></iframe>
<script>
  window.requests = [];
  window.answer = (data) => ({ ok: true, count: (data.items || []).length, message: 'added', saved: true });
  window.packCalls = 0;
  window.BrennholtAPI = { language: () => window.hostLanguage || 'uk' };
  window.BrennholtNativePacking = Object.freeze({
    async optimize(lengths, stock, kerf, trim, remnants, minRemnant) {
      window.packCalls++;
      window.lastRemnants = remnants;
      if (window.packDelay) await new Promise((r) => setTimeout(r, window.packDelay));
      const bars = [];
      const usable = (length) => length - 2 * trim;
      const pool = remnants.map((length) => ({ stockLength: length, isRemnant: true, indices: [], used: -kerf }));
      lengths.forEach((length, index) => {
        let bar = [...pool, ...bars].find((b) => b.used + kerf + length <= usable(b.stockLength));
        if (!bar) { bar = { stockLength: stock, isRemnant: false, indices: [], used: -kerf }; bars.push(bar); }
        bar.used += kerf + length;
        bar.indices.push(index);
      });
      return { bars: [...pool.filter((b) => b.indices.length), ...bars].map(({ used, ...b }) => b), unplaced: [] };
    },
  });
  window.addEventListener('message', (event) => {
    const frame = document.getElementById('compositeModeFrame');
    if (event.source !== frame.contentWindow || !event.data || event.data.module !== 'composite-box') return;
    window.requests.push(event.data);
    const reply = window.answer(event.data);
    if (reply) frame.contentWindow.postMessage({ type: 'BRENNHOLT_COMPOSITE_REPLY', requestId: event.data.requestId, ...reply }, location.origin);
  });
</script></body></html>`;

export async function launch({ webgl = false } = {}) {
  const args = ['--no-sandbox', '--no-first-run', '--disable-background-networking'];
  if (webgl) args.push('--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist');
  else args.push('--disable-gpu');
  return chromium.launch({ executablePath: process.env.BRENNHOLT_CHROMIUM ?? '/usr/bin/chromium', args });
}

// A page at the fake workbench (or the boxes page alone with `alone`), with `storage` put into
// local storage before the boxes page starts. Answers {page, frame}.
export async function openBoxes(browser, { storage = {}, alone = false, viewport = { width: 1300, height: 820 } } = {}) {
  const context = await browser.newContext({ viewport });
  await context.route(`${ORIGIN}/**`, (route) => {
    const url = new URL(route.request().url());
    const relative = decodeURIComponent(url.pathname).replace(/^\//, '');
    if (relative === 'parent.html') return route.fulfill({ contentType: 'text/html', body: PARENT });
    const file = path.join(webRoot, VENDOR[relative] ?? relative);
    if (!file.startsWith(webRoot) || !existsSync(file)) return route.fulfill({ status: 404, body: 'missing' });
    return route.fulfill({ contentType: TYPES[path.extname(file)] ?? 'application/octet-stream', body: readFileSync(file) });
  });
  await context.addInitScript((entries) => {
    try {
      if (!sessionStorage.getItem('seeded')) {
        sessionStorage.setItem('seeded', '1');
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      }
    } catch {
      // The sandboxed 3-D frame has no storage.
    }
  }, storage);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${ORIGIN}/${alone ? 'boxes/index.html' : 'parent.html'}`);
  const frame = alone ? page.mainFrame() : await (await page.waitForSelector('#compositeModeFrame')).contentFrame();
  await frame.waitForFunction(() => window.BrennholtCompositePage && document.querySelector('#boxView svg'));
  return { page, frame, context, errors };
}
