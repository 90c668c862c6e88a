// The offline user manuals: links that resolve, the same chapters in both languages, no scripts.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';

import { JSDOM } from 'jsdom';

const helpDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../help');
const manual = (lang) => new JSDOM(readFileSync(path.join(helpDir, `manual-${lang}.html`), 'utf8')).window.document;

test('both manuals: contents links resolve, the same chapter ids in the same order, no script', () => {
  const chapters = {};
  for (const lang of ['uk', 'en']) {
    const doc = manual(lang);
    assert.equal(doc.documentElement.lang, lang);
    assert.equal(doc.querySelectorAll('script').length, 0, lang);
    assert.equal([...doc.querySelectorAll('*')].some((e) => [...e.attributes].some((a) => a.name.startsWith('on'))), false, `${lang}: no handlers`);
    const links = [...doc.querySelectorAll('#contents + ol a')].map((a) => a.getAttribute('href'));
    assert.ok(links.length >= 20, lang);
    for (const href of links) assert.ok(doc.querySelector(`h2${href}`), `${lang}: ${href}`);
    chapters[lang] = links;
    assert.equal(links.at(-1), '#tube-frame');
    assert.deepEqual([...doc.querySelectorAll('nav a')].map((a) => a.getAttribute('href')), ['manual-uk.html', 'manual-en.html']);
  }
  assert.deepEqual(chapters.uk, chapters.en);
});
