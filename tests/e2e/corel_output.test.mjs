// The round trip to CorelDRAW through the real program and its bridge commands: a fast estimate,
// then SEND TO COREL to a CorelDRAW the program is told is running, claimed by a fake receiver
// that writes the transfer result as the add-in does. Also the result latch, the output menu's
// keyboard, and the boxes page's file saved through the scripted dialog.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';

const SVG_NS = 'http://www.w3.org/2000/svg';
const drawing = `<svg xmlns="${SVG_NS}" xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" width="200mm" height="100mm" viewBox="0 0 200 100">
  <path id="a" d="M10 10 H60 V60 H10 Z" inkscape:locked="true" data-brennholt-corel-outline="none" data-brennholt-corel-outline-width-mm="0.2"/>
  <path id="b" d="M80 10 H130 V40 H80 Z" lock="1"/>
  <path id="c" d="M150 10 H190 V90 H150 Z M160 20 H180 V30 H160 Z"/></svg>`;
const boxFixture = `<!doctype html><html><body><script>
window.ask = (message) => parent.postMessage({ module: 'composite-box', version: 1, ...message }, location.origin);
window.replies = [];
addEventListener('message', (event) => { if (event.data?.type === 'BRENNHOLT_COMPOSITE_REPLY') replies.push(event.data); });
</script></body></html>`;

function boxItem(design) {
  const svg = `<svg xmlns="${SVG_NS}" width="300mm" height="200mm" viewBox="0 0 300 200">
    <g id="CUT" data-operation="cut"><path d="M0 0 H300 V200 H0 Z"/></g>
    <g id="MOUNT_HOLES" data-operation="drill"><circle cx="30" cy="30" r="3"/><circle cx="270" cy="30" r="3"/></g>
    <g id="V-CUT" data-operation="groove"><line x1="20" y1="0" x2="20" y2="200"/></g>${design ? '<g id="SOURCE"><path d="M100 80 h40 v40 h-40 Z"/></g>' : ''}</svg>`;
  return { name: design ? 'Design' : 'Plain', quantity: 2, blankWidth: 300, blankHeight: 200, holes: 2, svg };
}

describe('CorelDRAW output through the real program', () => {
  let desktop;
  let browser;
  let page;
  let work;
  let bridge;
  let receiver;
  const claimed = [];
  const pageErrors = [];

  // The add-in's part: claims a pending transfer and answers with its result.
  function startReceiver() {
    receiver = setInterval(() => {
      const pending = path.join(bridge, 'transfer_pending.json');
      if (!existsSync(pending)) return;
      const processing = path.join(bridge, 'transfer_processing.json');
      renameSync(pending, processing);
      const transfer = JSON.parse(readFileSync(processing, 'utf8'));
      claimed.push(transfer);
      const result = {
        protocol: 'brennholt-transfer-result/0.7',
        transferId: transfer.transfer_id,
        ok: true,
        message: 'ORIGINAL SOURCE geometry import completed.',
        destination: transfer.destination,
        documentName: 'Layout.cdr',
        importedCount: transfer.corel_safe.compound_parts,
        sourceAuditOk: true,
      };
      writeFileSync(path.join(bridge, 'transfer_result.tmp'), JSON.stringify(result));
      renameSync(path.join(bridge, 'transfer_result.tmp'), path.join(bridge, 'transfer_result.json'));
    }, 50);
  }

  before(async () => {
    work = mkdtempSync(path.join(tmpdir(), 'brennholt-corel-'));
    const userFolder = mkdtempSync(path.join(tmpdir(), 'brennholt-e2e-'));
    mkdirSync(path.join(userFolder, 'Brennholt'));
    writeFileSync(path.join(userFolder, 'Brennholt', 'source_session.json'), '{"version":1,"sources":[],"selectedId":null,"viewMode":"all"}');
    const listing = path.join(work, 'processes.txt');
    writeFileSync(listing, '4812\tCorelDRW64.exe\t24\tC:\\Program Files\\Corel\\CorelDRAW Graphics Suite 2022\\Programs64\\CorelDRW64.exe\n');
    mkdirSync(path.join(work, 'dialog'));
    desktop = await startDesktop({ userFolder, env: { BRENNHOLT_TEST_COREL_PROCESSES: listing, BRENNHOLT_TEST_SAVE_DIALOG: path.join(work, 'dialog') } });
    bridge = path.join(userFolder, 'VELMORA', 'CorelBridge');
    browser = await launchBrowser();
    page = await openWorkbench(browser, desktop, { viewport: { width: 1500, height: 950 } });
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await page.route(/\/boxes\/index\.html\?/, (route) => route.fulfill({ contentType: 'text/html; charset=utf-8', body: boxFixture }));
    await page.waitForFunction(() => window.__bhSourceSessionRestored === true);
    startReceiver();
  });
  after(async () => {
    clearInterval(receiver);
    await browser?.close();
    const ended = await desktop?.stop();
    rmSync(work, { recursive: true, force: true });
    assert.equal(ended?.code, 0, desktop?.stderr());
  });

  const buttons = () =>
    page.evaluate(() => ({
      active: !document.getElementById('desktopCorelApply').disabled,
      fresh: !document.getElementById('desktopCorelNew').disabled,
      ready: document.documentElement.dataset.brennholtCorelOutputReady,
    }));

  test('a fast estimate goes to CorelDRAW unlocked with its outlines, and the import is reported', async () => {
    await page.evaluate((svg) => window.bhAddSvgSource('parts.svg', svg, true), drawing);
    await page.waitForFunction(() => window.__brennholtSourceReady === true && window.sourceArchive?.physicalParts?.length === 3, null, { timeout: 30000 });
    await page.evaluate(() => {
      const set = (id, value) => {
        const field = document.getElementById(id);
        field.value = String(value);
        field.dispatchEvent(new Event('change', { bubbles: true }));
      };
      set('sheetW', 400);
      set('sheetH', 300);
      set('solverMode', 'fullnest');
    });
    assert.deepEqual(await buttons(), { active: false, fresh: false, ready: '0' });
    await page.click('#bhPrimaryDesktopButton', { timeout: 120000 });
    await page.waitForFunction(() => window.fsRunning === false && !window.bhAnySolverBusy() && !document.getElementById('desktopCorelApply').disabled, null, { timeout: 120000 });

    // The latch keeps the result while another solver tab is looked at.
    await page.selectOption('#solverMode', 'tivver');
    await page.waitForTimeout(300);
    assert.deepEqual(await buttons(), { active: true, fresh: true, ready: '1' });
    await page.selectOption('#solverMode', 'fullnest');

    // The menu by keyboard: arrow down opens it on its first enabled entry, Escape closes it.
    await page.focus('#bhOutputArrow');
    await page.keyboard.press('ArrowDown');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('bhOutputMenu').hidden, document.activeElement.id]), [false, 'desktopCorelNew']);
    await page.keyboard.press('End');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'bhExportDxf');
    await page.keyboard.press('Escape');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('bhOutputMenu').hidden, document.activeElement.id]), [true, 'bhOutputArrow']);

    await page.click('#desktopCorelApply');
    await page.waitForFunction(() => /^Передано в Corel · /.test(document.getElementById('status').textContent), null, { timeout: 15000 });
    assert.equal(claimed.length, 1);
    const transfer = claimed[0];
    assert.equal(await page.textContent('#status'), `Передано в Corel · Layout.cdr · ${transfer.corel_safe.compound_parts} objects`);
    assert.deepEqual(
      [transfer.target_adapter, transfer.target_process_id, transfer.destination, transfer.display_units, transfer.source_audit.ok],
      ['modern-addon', 4812, 'active', 'mm', true],
    );
    assert.match(transfer.transfer_id, /^BH_\d+_[0-9a-z]{7}$/);

    const parsed = await page.evaluate((xml) => {
      const root = new DOMParser().parseFromString(xml, 'image/svg+xml').documentElement;
      const all = [root, ...root.getElementsByTagName('*')];
      const names = new Set(all.flatMap((e) => [...e.attributes].map((a) => a.name)));
      const restored = all.find((e) => e.getAttribute('d')?.startsWith('M10 10') || e.getAttribute('d')?.startsWith('M 10 10'));
      return {
        error: root.getElementsByTagName('parsererror').length,
        root: Object.fromEntries(['data-brennholt-transfer', 'data-brennholt-geometry', 'data-brennholt-precision-target-mm', 'data-brennholt-output-hierarchy'].map((n) => [n, root.getAttribute(n)])),
        transport: [...names].filter((n) => /^data-velmora-corel-|^data-brennholt-source-|^data-brennholt-(session-id|copy-index|groove-mode|operation)$/.test(n)),
        locks: [...names].filter((n) => /^(inkscape:locked|lock)$/.test(n)),
        restored: restored ? [restored.getAttribute('stroke'), restored.getAttribute('stroke-width')] : null,
      };
    }, transfer.svg_xml);
    assert.deepEqual(parsed, {
      error: 0,
      root: {
        'data-brennholt-transfer': '0.7',
        'data-brennholt-geometry': 'ORIGINAL_SOURCE_STRUCTURED_COMPOUND',
        'data-brennholt-precision-target-mm': '0.05',
        'data-brennholt-output-hierarchy': 'SHEET/GROOVE+CUT/COMPOUND_PART',
      },
      transport: [],
      locks: [],
      restored: ['none', null],
    });
    const file = path.join(work, 'transfer.svg');
    writeFileSync(file, transfer.svg_xml);
    const objects = execFileSync('inkscape', ['--query-all', file], { encoding: 'utf8' }).trim().split('\n');
    assert.ok(objects.length > 3, objects.join('\n'));

    await page.waitForFunction(() => !window.bhCorelTransferBusy(), null, { timeout: 15000 });
  });

  test('the latch: an irregular run empties it; another source disables the buttons', async () => {
    const renewed = await page.evaluate(() => {
      const before = window.bhCorelResultLatch;
      window.dispatchEvent(new Event('brennholt:irregular-run-start'));
      return before !== null && window.bhCorelResultLatch !== before;
    });
    assert.equal(renewed, true);
    await page.evaluate(() =>
      window.bhAddSvgSource('other.svg', '<svg xmlns="http://www.w3.org/2000/svg" width="50mm" height="50mm" viewBox="0 0 50 50"><path d="M0 0H50V50H0Z"/></svg>', true),
    );
    await page.waitForFunction(() => document.getElementById('desktopCorelApply').disabled === true, null, { timeout: 5000 });
    assert.deepEqual(await buttons(), { active: false, fresh: false, ready: '0' });
  });

  test('boxes: the SVG file opens in Inkscape; a box with a design goes to CorelDRAW but not into the nesting', async () => {
    await page.click('#compositeModeBtn');
    const boxes = await (await page.waitForSelector('#compositeModeFrame[src]', { state: 'attached' })).contentFrame();
    for (let i = 0; i < 200 && !boxes.url().includes('/boxes/'); i++) await page.waitForTimeout(25);
    await boxes.waitForFunction(() => typeof window.ask === 'function');
    const items = [boxItem(false)];
    const snapshot = { units: 'mm', result: { items, invalid: [] } };
    await boxes.evaluate((s) => (window.BrennholtCompositeOutput = { snapshot: () => s }), snapshot);
    const target = path.join(work, 'dialog', 'boxes.svg');
    writeFileSync(path.join(work, 'dialog', 'answer'), target);
    const reply = async (message) => {
      const count = await boxes.evaluate(() => window.replies.length);
      await boxes.evaluate((m) => window.ask(m), message);
      await boxes.waitForFunction((n) => window.replies.length > n, count, { timeout: 15000 });
      return boxes.evaluate(() => window.replies.at(-1));
    };
    const saved = await reply({ type: 'BRENNHOLT_SAVE_COMPOSITE_FILE', requestId: 's1', format: 'svg', outputUnits: 'mm', items, snapshot: JSON.stringify(snapshot) });
    assert.deepEqual(saved, { type: 'BRENNHOLT_COMPOSITE_REPLY', requestId: 's1', ok: true, saved: true });
    const ids = execFileSync('inkscape', ['--query-all', target], { encoding: 'utf8' });
    assert.match(ids, /^brennholt-box-001,/m);
    assert.match(ids, /^brennholt-box-002,/m);

    const sent = await reply({ type: 'BRENNHOLT_SEND_COMPOSITE_TO_COREL', requestId: 's2', target: 'new', items: [boxItem(true)], outputUnits: 'mm' });
    assert.equal(sent.ok, true);
    assert.match(sent.message, /^Передачу в Corel поставлено в чергу · BH_BOX_\d+_[0-9a-z]{7}$/);
    const added = await reply({ type: 'BRENNHOLT_ADD_COMPOSITE_BOXES', requestId: 's3', items: [boxItem(true)] });
    assert.equal(added.ok, false);
    assert.match(added.message, /^Короб «Design» містить імпортований дизайн SOURCE\./);
    await page.click('#nestingModeBtn');
    assert.deepEqual(pageErrors, []);
  });
});
