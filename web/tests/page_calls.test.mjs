// Every optional call of a page function reaches a function some page defines: a call written
// `window.name?.(…)` (or through `global`, `globalThis`, `self`) or `bhName?.(…)` does nothing,
// without a word, when no page script defines that name, so a misspelt or missing function
// never shows. Names of the browser itself are left out.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// The browser's own functions of the window that pages call where they exist.
const BROWSER = new Set([
  'addEventListener', 'removeEventListener', 'dispatchEvent', 'matchMedia', 'requestAnimationFrame', 'cancelAnimationFrame',
  'requestIdleCallback', 'cancelIdleCallback', 'queueMicrotask', 'structuredClone', 'postMessage', 'print', 'getComputedStyle',
  'getSelection', 'scrollTo', 'focus', 'open', 'close', 'fetch', 'setTimeout', 'clearTimeout', 'setInterval', 'clearInterval',
  'reportError', 'showSaveFilePicker', 'showOpenFilePicker', 'alert', 'confirm', 'prompt',
]);
const GLOBAL_OBJECT = '(?:window|globalThis|self|global)';
// Names that only a page defines: the workbench's own prefixes.
const PAGE_NAME = '(?:__[A-Za-z0-9_$]+|bh[A-Z0-9][\\w$]*|velmora[A-Z][\\w$]*|tivver[A-Z][\\w$]*)';

function pageFiles(folder = webRoot) {
  const out = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    if (entry.name === 'node_modules' || (folder === webRoot && entry.name === 'tests')) continue;
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) out.push(...pageFiles(full));
    else if (/\.(m?js|html)$/.test(entry.name)) out.push(full);
  }
  return out;
}

const files = pageFiles().map((file) => ({ file: path.relative(webRoot, file), text: readFileSync(file, 'utf8') }));

// A global: a top-level function or binding of a classic script, or a property set on the
// window (also through `Object.defineProperty`).
const GLOBAL_DEFINITION = new RegExp(
  [
    '^(?:async\\s+)?function\\s*\\*?\\s*([A-Za-z_$][\\w$]*)\\s*\\(',
    '^(?:var|let|const)\\s+([A-Za-z_$][\\w$]*)\\s*=',
    `(?<![\\w$.])${GLOBAL_OBJECT}\\.([A-Za-z_$][\\w$]*)\\s*(?:=(?!=)|\\?\\?=|\\|\\|=)`,
    `defineProperty\\(\\s*${GLOBAL_OBJECT}\\s*,\\s*['"]([A-Za-z_$][\\w$]*)['"]`,
  ].join('|'),
  'gm',
);
// The keys of `Object.assign(window, { a, b: … })`.
const ASSIGNED = new RegExp(`Object\\.assign\\(\\s*${GLOBAL_OBJECT}\\s*,\\s*\\{([^}]*)\\}`, 'g');
// A page-prefixed name may also be a function or binding declared anywhere.
const ANY_DEFINITION = new RegExp(`(?:function\\s*\\*?\\s*(${PAGE_NAME})\\s*\\(|\\b(?:var|let|const)\\s+(${PAGE_NAME})\\s*=)`, 'g');

const globals = new Set();
const declared = new Set();
for (const { text } of files) {
  for (const match of text.matchAll(GLOBAL_DEFINITION)) globals.add(match.slice(1).find(Boolean));
  for (const match of text.matchAll(ASSIGNED)) for (const key of match[1].matchAll(/(?:^|,)\s*([A-Za-z_$][\w$]*)/g)) globals.add(key[1]);
  for (const match of text.matchAll(ANY_DEFINITION)) declared.add(match.slice(1).find(Boolean));
}

const QUALIFIED_CALL = new RegExp(`(?<![\\w$.])${GLOBAL_OBJECT}\\.([A-Za-z_$][\\w$]*)\\?\\.\\(`, 'g');
const BARE_CALL = new RegExp(`(?<![\\w$.])(${PAGE_NAME})\\?\\.\\(`, 'g');

function missingCalls() {
  const missing = new Map();
  const note = (name, file, index, text) => {
    const line = text.slice(0, index).split('\n').length;
    if (!missing.has(name)) missing.set(name, `${file}:${line}`);
  };
  for (const { file, text } of files) {
    for (const match of text.matchAll(QUALIFIED_CALL)) {
      const name = match[1];
      if (!BROWSER.has(name) && !globals.has(name)) note(name, file, match.index, text);
    }
    for (const match of text.matchAll(BARE_CALL)) {
      const name = match[1];
      if (!globals.has(name) && !declared.has(name)) note(name, file, match.index, text);
    }
  }
  return [...missing].map(([name, where]) => `${name} (first called at ${where})`).sort();
}

test('no page calls an optional page function that no page defines', () => {
  assert.deepEqual(missingCalls(), []);
});

test('the check finds a call through the window and one through an installer\'s global', () => {
  // The definitions the check knows, and a call of each form of a name that nothing defines.
  assert.ok(globals.has('safeStatus') && globals.has('BrennholtMountingProduction'));
  const probe = 'window.bhNowhereDefined?.(1); global.notDefinedAnywhere?.(2); bhAlsoNowhere?.(3); window.print?.();';
  const found = [...probe.matchAll(QUALIFIED_CALL)].map((m) => m[1]).filter((name) => !BROWSER.has(name) && !globals.has(name));
  const bare = [...probe.matchAll(BARE_CALL)].map((m) => m[1]).filter((name) => !globals.has(name) && !declared.has(name));
  assert.deepEqual([...found, ...bare], ['bhNowhereDefined', 'notDefinedAnywhere', 'bhAlsoNowhere']);
});
