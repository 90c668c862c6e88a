// The style sheets of the pages: every module page the workbench frames links the shared help
// styles, no sheet carries a copy of them, and no sheet under web/ is left that no page links.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';

import { JSDOM } from 'jsdom';

const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const SHARED_HELP = 'shared/module-help.css';
const read = (file) => readFileSync(path.join(webRoot, file), 'utf8');

// The page's own files under web/, as paths relative to it (the npm files and tests left out).
function files(extension, folder = '') {
  return readdirSync(path.join(webRoot, folder), { withFileTypes: true }).flatMap((entry) => {
    const file = path.posix.join(folder, entry.name);
    if (entry.isDirectory()) return ['node_modules', 'tests'].includes(file) ? [] : files(extension, file);
    return file.endsWith(extension) ? [file] : [];
  });
}

// The sheets a page links, as paths relative to web/.
const linkedSheets = (page) =>
  [...new JSDOM(read(page)).window.document.querySelectorAll('link[rel="stylesheet"]')].map((link) => path.posix.normalize(path.posix.join(path.posix.dirname(page), link.getAttribute('href').split('?')[0])));

// The module pages, as the workbench's frames load them.
const modulePages = [...read('workbench/module_frames.js').matchAll(/page: '\.\/([^'?]+)/g)].map((match) => match[1]);

test('every module page links the shared help styles, and only that sheet styles the help buttons', () => {
  assert.deepEqual(modulePages, ['boxes/index.html', 'centerline/index.html', 'neon_print/index.html']);
  assert.deepEqual(modulePages.filter((page) => !linkedSheets(page).includes(SHARED_HELP)), []);
  const copies = files('.css').filter((sheet) => sheet !== SHARED_HELP && /\.(bh-module-help|module-help-heading|module-help-action)\b/.test(read(sheet)));
  assert.deepEqual(copies, []);
});

test('no style sheet under web/ is linked by no page', () => {
  const linked = new Set(files('.html').flatMap(linkedSheets));
  for (const sheet of linked) assert.ok(files('.css').includes(sheet), `${sheet} is linked but missing`);
  assert.deepEqual(files('.css').filter((sheet) => !linked.has(sheet)), []);
});
