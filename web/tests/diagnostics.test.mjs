import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { FRAME_SCRIPTS, loadPage, settle } from './page_harness.mjs';

const LINE = /^\[\d{2}:\d{2}:\d{2}\] /;
const body = (line) => line.replace(LINE, '');

describe('diagnostics log', () => {
  let page;
  afterEach(() => page?.close());

  test('entries: time, kind in capitals, two blanks, values; one entry per text line', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { window } = page;
    window.__bhDebugClear();
    const error = new window.Error('boom');
    error.stack = 'Error: boom\n    at run (page.js:3:1)';
    const circular = {};
    circular.self = circular;
    window.__bhDebugLog('good', 'plain text', 42, { a: [1, 2n] }, null, undefined);
    window.__bhDebugLog('', 'no kind');
    window.__bhDebugLog(undefined, 'missing kind');
    window.__bhDebugLog('native-cpu', error);
    window.__bhDebugLog('warn', circular);
    const lines = window.__bhDebugText().split('\n');
    assert.ok(lines.slice(0, 4).every((line) => LINE.test(line)), lines.join('\n'));
    assert.deepEqual(lines.map((line) => (LINE.test(line) ? body(line) : line)), [
      'GOOD  plain text 42 {"a":[1,"2"]} null undefined',
      'INFO  no kind',
      'INFO  missing kind',
      'NATIVE-CPU  Error: boom',
      '    at run (page.js:3:1)',
      'WARN  [object Object]',
    ]);
  });

  test('the drawer text starts the log; the open view redraws at most every 100 ms', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { window, document, clock } = page;
    const view = document.getElementById('debugLog');
    const drawer = document.getElementById('debugDrawer');
    const first = window.__bhDebugText().split('\n');
    assert.equal(first[0], 'Brennholt diagnostics ready.');
    drawer.open = true;
    clock.tick(100);
    const shown = view.textContent;
    window.__bhDebugLog('ui', 'one');
    window.__bhDebugLog('ui', 'two');
    assert.equal(view.textContent, shown, 'not redrawn at once');
    clock.tick(99);
    assert.equal(view.textContent, shown);
    clock.tick(1);
    assert.match(view.textContent, /UI {2}one\n.*UI {2}two$/);
    window.__bhDebugLog('ui', 'three');
    window.__bhDebugFlush();
    assert.match(view.textContent, /UI {2}three$/, 'a flush redraws at once');

    // A closed drawer's view catches up when it opens.
    drawer.open = false;
    window.__bhDebugLog('ui', 'while closed');
    clock.tick(500);
    assert.doesNotMatch(view.textContent, /while closed/);
    drawer.open = true;
    drawer.dispatchEvent(new window.Event('toggle'));
    assert.match(view.textContent, /UI {2}while closed\n/);
  });

  test('keeps the last 50,000 lines and shows the last 1,200', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { window, document } = page;
    window.__bhDebugClear();
    for (let i = 0; i < 60_123; i++) window.__bhDebugLog('n', i);
    const kept = window.__bhDebugText().split('\n');
    assert.equal(kept.length, 50_000);
    assert.equal(body(kept[0]), 'N  10123');
    assert.equal(body(kept.at(-1)), 'N  60122');
    window.__bhDebugFlush();
    const view = document.getElementById('debugLog');
    const shown = view.textContent.split('\n');
    assert.equal(shown.length, 1_200);
    assert.equal(body(shown[0]), 'N  58923');

    // A redraw rewrites the blocks at the two ends of the view and keeps the ones between.
    const middle = view.children[5];
    const middleText = middle.textContent;
    for (let i = 0; i < 30; i++) window.__bhDebugLog('n', 'more', i);
    window.__bhDebugFlush();
    assert.equal(view.children[5], middle);
    assert.equal(middle.textContent, middleText);
    const after = view.textContent.split('\n');
    assert.equal(after.length, 1_200);
    assert.equal(body(after[0]), 'N  58953');
    assert.equal(body(after.at(-1)), 'N  more 29');
  });

  test('clear leaves one line, "cleared", of the kind log', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { window, document } = page;
    window.__bhDebugLog('ui', 'something');
    document.getElementById('debugClear').click();
    const lines = window.__bhDebugText().split('\n');
    assert.equal(lines.length, 1);
    assert.equal(body(lines[0]), 'LOG  cleared');
    assert.equal(document.getElementById('debugLog').textContent, lines[0], 'the view is flushed at once');
  });

  test('console warnings and errors, uncaught errors, rejections and source-ready are logged', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { window, warnings } = page;
    const startLines = window.__bhDebugText().split('\n').map(body);
    assert.ok(startLines.includes(`INIT  Brennholt v0.15.64 ${window.location.href}`), startLines.join('\n'));
    window.__bhDebugClear();
    const hookedError = window.console.error;
    window.console.warn('[Brennholt] careful', 3);
    assert.deepEqual(warnings.at(-1), ['[Brennholt] careful', 3], 'the console still prints');
    assert.equal(hookedError.__bhDiagnosticsHook, true);
    window.dispatchEvent(new window.ErrorEvent('error', { message: 'Uncaught TypeError: x is null', filename: 'http://127.0.0.1/a.js', lineno: 12 }));
    window.dispatchEvent(new window.ErrorEvent('error', { message: 'no line', filename: 'b.js' }));
    window.dispatchEvent(new window.ErrorEvent('error', { message: 'no file' }));
    const rejection = new window.Event('unhandledrejection');
    rejection.reason = 'engine gone';
    window.dispatchEvent(rejection);
    window.dispatchEvent(new window.CustomEvent('brennholt:source-ready', { detail: { name: 'logo', objects: 3 } }));
    assert.deepEqual(window.__bhDebugText().split('\n').map(body), [
      'WARN  [Brennholt] careful 3',
      'WINDOW ERROR  Uncaught TypeError: x is null http://127.0.0.1/a.js:12',
      'WINDOW ERROR  no line b.js:0',
      'WINDOW ERROR  no file',
      'PROMISE  engine gone',
      'SOURCE READY  {"name":"logo","objects":3}',
    ]);
  });
});

describe('diagnostics drawer', () => {
  let page;
  afterEach(() => page?.close());

  function stubCopy(window, { clipboard, command }) {
    const copied = [];
    Object.defineProperty(window.navigator, 'clipboard', {
      configurable: true,
      value: clipboard && {
        writeText: async (text) => {
          if (clipboard === 'refuse') throw new Error('denied');
          copied.push(['clipboard', text]);
        },
      },
    });
    window.document.execCommand = (name) => {
      const area = window.document.querySelector('textarea');
      copied.push(['command', name, area?.value, area?.style.left]);
      return command;
    };
    return copied;
  }

  test('copy shows its result for 1.2 s through the clipboard, the copy command or neither', async () => {
    const cases = [
      { clipboard: 'accept', command: false, label: 'Скопійовано', route: 'clipboard' },
      { clipboard: 'refuse', command: true, label: 'Скопійовано', route: 'command' },
      { clipboard: undefined, command: true, label: 'Скопійовано', route: 'command' },
      { clipboard: 'refuse', command: false, label: 'Не скопійовано — збережіть TXT', route: 'command' },
    ];
    for (const { clipboard, command, label, route } of cases) {
      page = await loadPage(FRAME_SCRIPTS);
      const { window, document, clock } = page;
      const copied = stubCopy(window, { clipboard, command });
      const focused = document.getElementById('sheetW');
      focused.focus();
      const button = document.getElementById('debugCopy');
      button.click();
      await settle();
      assert.equal(button.textContent, label, `${clipboard}/${command}`);
      assert.equal(copied.at(-1)[0], route);
      assert.equal(copied.at(-1)[route === 'clipboard' ? 1 : 2], window.__bhDebugText());
      if (route === 'command') assert.equal(copied.at(-1)[3], '-10000px', 'the text area lies outside the window');
      assert.equal(document.querySelector('textarea'), null, 'the text area is removed');
      assert.equal(document.activeElement, focused, 'the focus comes back');
      clock.tick(1199);
      assert.equal(button.textContent, label);
      clock.tick(1);
      assert.equal(button.textContent, 'Копіювати лог');
      page.close();
    }
    page = null;
  });

  test('save downloads the whole log as a dated text file and releases it 1 s later', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { window, document, clock } = page;
    const made = [];
    const revoked = [];
    window.URL.createObjectURL = (blob) => {
      made.push(blob);
      return 'blob:diagnostics';
    };
    window.URL.revokeObjectURL = (address) => revoked.push(address);
    let download = null;
    window.HTMLAnchorElement.prototype.click = function () {
      download = { name: this.download, href: this.href, inPage: this.isConnected };
    };
    window.__bhDebugLog('good', 'Ш ü');
    document.getElementById('debugSave').click();
    assert.match(download.name, /^Brennholt_diagnostics_\d{4}-\d{2}-\d{2}T\d{2}-\d{2}-\d{2}-\d{3}Z\.txt$/);
    assert.equal(download.href, 'blob:diagnostics');
    assert.equal(made[0].type, 'text/plain;charset=utf-8');
    const saved = await new Promise((resolve) => {
      const reader = new window.FileReader();
      reader.onload = () => resolve(reader.result);
      reader.readAsText(made[0]);
    });
    assert.equal(saved, window.__bhDebugText());
    clock.tick(999);
    assert.deepEqual(revoked, []);
    clock.tick(1);
    assert.deepEqual(revoked, ['blob:diagnostics']);
  });

  test('the drawer labels follow the page language', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { window, document } = page;
    const labels = () => ['debugSummary', 'debugCopy', 'debugSave', 'debugClear'].map((id) => document.getElementById(id).textContent);
    assert.deepEqual(labels(), ['Діагностика', 'Копіювати лог', 'Зберегти TXT', 'Очистити']);
    const select = document.getElementById('uiLanguage');
    select.value = 'en';
    select.dispatchEvent(new window.Event('change', { bubbles: true }));
    assert.deepEqual(labels(), ['Diagnostics', 'Copy log', 'Save TXT', 'Clear']);
  });
});
