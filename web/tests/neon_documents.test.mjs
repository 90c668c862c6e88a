import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, test } from 'node:test';

import { JSDOM } from 'jsdom';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { window } = new JSDOM('<!doctype html><body></body>', { runScripts: 'outside-only' });
for (const file of ['exchange/safe_svg.js', 'centerline/documents.js', 'centerline/output.js', 'centerline/analysis/silhouette.js']) window.eval(readFileSync(path.join(web, file), 'utf8'));
const { BrennholtNeonDocuments: D, BrennholtNeonOutput: O, BrennholtNeonSilhouette: S } = window;
const ClipperLib = createRequire(import.meta.url)('clipper-lib');
const plain = (value) => JSON.parse(JSON.stringify(value));

class MemoryStorage {
  constructor(entries = {}) {
    this.entries = new Map(Object.entries(entries));
    this.writes = 0;
  }
  getItem(key) {
    return this.entries.has(key) ? this.entries.get(key) : null;
  }
  setItem(key, value) {
    this.writes++;
    this.entries.set(key, String(value));
  }
}

const L = (a, b) => ({ type: 'L', p: [a, b] });
const edges = [{ closed: false, segments: [L([0, 0], [10, 0])] }];

function store({ sources = { s1: { geometryKey: 'k1' } }, version = 'centerline-1-aa', storage = new MemoryStorage() } = {}) {
  return { storage, docs: D.create({ sourceInfo: (id) => sources[id] ?? null, version, storage }) };
}

const input = (extra = {}) => ({ sourceId: 's1', sourceKey: 'k1', name: 'Напис', mode: 'silhouette', edges, repeatGroups: [], ...extra });

describe('centreline document store', () => {
  test('publishing the same source and mode twice keeps one document with revision 2', () => {
    const { docs, storage } = store();
    assert.equal(docs.publish(input()).revision, 1);
    const second = docs.publish(input({ name: 'Напис 2' }));
    assert.equal(second.revision, 2);
    assert.equal(second.id, 'neon-s1-silhouette');
    assert.deepEqual(plain(docs.list()), [{ id: 'neon-s1-silhouette', name: 'Напис 2', revision: 2, sourceId: 's1', mode: 'silhouette', state: 'ready', edges: 1 }]);
    assert.equal(JSON.parse(storage.getItem(D.STORAGE_KEY)).length, 1);
    docs.publish(input({ mode: 'line' }));
    assert.deepEqual(plain(docs.list().map((d) => d.id)), ['neon-s1-silhouette', 'neon-s1-line']);
  });

  test('a document of another engine version lists as "engine" and cannot be fetched; a changed source as "source"', () => {
    const { storage } = store();
    D.create({ sourceInfo: () => ({ geometryKey: 'k1' }), version: 'centerline-1-old', storage }).publish(input());
    const sources = { s1: { geometryKey: 'k1' } };
    const docs = D.create({ sourceInfo: (id) => sources[id], version: 'centerline-1-new', storage });
    assert.equal(docs.list()[0].state, 'engine');
    assert.throws(() => docs.get('neon-s1-silhouette'), { message: 'Траєкторія застаріла. Перебудуй її у розділі «Неон».' });
    sources.s1 = { hash: 'other' };
    assert.equal(docs.list()[0].state, 'source');
    const failing = D.create({ sourceInfo: () => { throw new Error('gone'); }, version: 'centerline-1-new', storage });
    assert.equal(failing.list()[0].state, 'source');
    assert.throws(() => docs.get('neon-x-line'), { message: 'Траєкторію не знайдено.' });
    assert.throws(() => docs.publish(input()), { message: 'Джерело змінилося під час побудови.' });
  });

  test('a library over 4,000,000 characters is refused and nothing is written; an unreadable one stays unchanged', () => {
    const { docs, storage } = store({ sources: { s1: { geometryKey: 'k1' }, s2: { geometryKey: 'k2' } } });
    // About 1.5 million characters per document.
    const long = (i, k) => [i + 0.123456789012345 + k, 7.987654321098765 + k];
    const heavy = Array.from({ length: 5000 }, (_, i) => ({ closed: false, segments: [0, 1].map((k) => ({ type: 'C', p: [long(i, k), long(i, k + 0.25), long(i, k + 0.5), long(i, k + 1)] })) }));
    docs.publish(input({ edges: heavy }));
    docs.publish(input({ edges: heavy, mode: 'line' }));
    const before = storage.getItem(D.STORAGE_KEY);
    const writes = storage.writes;
    assert.throws(() => docs.publish(input({ edges: heavy, sourceId: 's2', sourceKey: 'k2' })), { message: 'Бібліотека траєкторій завелика.' });
    assert.equal(storage.writes, writes);
    assert.equal(storage.getItem(D.STORAGE_KEY), before);
    assert.equal(docs.list().length, 2);
    const oversized = new MemoryStorage({ [D.STORAGE_KEY]: 'x'.repeat(4000001) });
    assert.throws(() => D.create({ sourceInfo: () => null, version: 'v', storage: oversized }), { message: 'Бібліотека траєкторій завелика.' });

    const broken = new MemoryStorage({ [D.STORAGE_KEY]: '[{"schema":1,' });
    assert.throws(() => D.create({ sourceInfo: () => null, version: 'v', storage: broken }), { message: 'Не вдалося прочитати бібліотеку траєкторій. Збережені дані залишено без змін.' });
    assert.equal(broken.getItem(D.STORAGE_KEY), '[{"schema":1,');
    assert.equal(broken.writes, 0);
    assert.throws(() => D.create({ sourceInfo: () => null, version: 'v', storage: new MemoryStorage({ [D.STORAGE_KEY]: '{}' }) }), { message: 'Некоректна бібліотека траєкторій.' });
  });

  test('removing: an unknown id is refused, a known one is written away', () => {
    const { docs, storage } = store();
    docs.publish(input());
    assert.throws(() => docs.remove('neon-s9-line'), { message: 'Траєкторію не знайдено.' });
    docs.remove('neon-s1-silhouette');
    assert.equal(storage.getItem(D.STORAGE_KEY), '[]');
  });

  test('validate refuses malformed documents with their texts', () => {
    const doc = { ...input(), schema: 1, units: 'mm', id: 'neon-s1-silhouette', version: 'v', revision: 1 };
    const C = (p) => ({ type: 'C', p });
    const cases = [
      [{ ...doc, schema: 2 }, 'Некоректна траєкторія неону.'],
      [{ ...doc, revision: 0 }, 'Некоректна траєкторія неону.'],
      [{ ...doc, name: 'x'.repeat(251) }, 'Некоректна траєкторія неону.'],
      [{ ...doc, edges: [] }, 'Некоректна траєкторія неону.'],
      [{ ...doc, edges: [{ closed: false, segments: [] }] }, 'Порожня крива.'],
      [{ ...doc, edges: [{ closed: false, segments: [C([[0, 0], [1, 1]])] }] }, 'Некоректний сегмент.'],
      [{ ...doc, edges: [{ closed: false, segments: [L([0, 0], [1e7, 0])] }] }, 'Некоректні координати траєкторії.'],
      [{ ...doc, edges: Array.from({ length: 5000 }, () => ({ closed: false, segments: Array.from({ length: 6 }, () => C([[0, 0], [1, 1], [2, 2], [3, 3]])) })) }, 'Траєкторія надто детальна.'],
      [{ ...doc, silhouetteInset: { distance: 0.05, parts: [] } }, 'Некоректне звуження силуету.'],
      [{ ...doc, silhouetteInset: { distance: 8, parts: [{ owner: 0, distance: 9 }] } }, 'Некоректне звуження силуету.'],
      [{ ...doc, mode: 'line', silhouetteInset: { distance: 8, parts: [] } }, 'Некоректне звуження силуету.'],
      [{ ...doc, rounding: { radius: 5, baseEdges: [] } }, 'Некоректне скруглення траєкторії.'],
      [{ ...doc, rounding: { radius: 0.05, baseEdges: edges } }, 'Некоректне скруглення траєкторії.'],
    ];
    for (const [bad, message] of cases) assert.throws(() => D.validate(bad), { message }, message);
    const good = D.validate({ ...doc, silhouetteInset: { distance: 8, parts: [{ owner: 'a', distance: 4.5 }] }, rounding: { radius: 10, baseEdges: edges }, edited: true, editedAt: 5, stray: 1 });
    assert.equal(good.stray, undefined);
    assert.equal(good.rounding.baseEdges.length, 1);
  });
});

describe('centreline design output', () => {
  const source =
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 50" width="100mm" height="50mm" data-brennholt-composite="1" data-velmora-x="1">' +
    '<defs><path id="d" d="M0 0L1 1"/></defs>' +
    '<path d="M10 10L40 10L40 40Z" data-brennholt-corel-outline="#123456" style="fill:red;stroke:blue" data-velmora-corel-id="S0001"/>' +
    '<rect x="50" y="10" width="20" height="20" stroke="none"/></svg>';
  const doc = (docEdges) => ({ ...input(), schema: 1, units: 'mm', id: 'neon-s1-silhouette', version: 'v', revision: 3, edges: docEdges });

  test('a closed edge ends with Z, an open edge with split tokens carries both; the silhouette keeps the outlines', () => {
    const out = O.build(
      source,
      doc([
        { closed: true, segments: [L([20, 15], [35, 15]), L([35, 15], [35, 30]), L([35, 30], [20, 15])] },
        { closed: false, startSplit: 'abc-1', endSplit: 'def_2', segments: [{ type: 'C', p: [[55, 20], [60, 5], [65, 35], [110, 20]] }] },
      ]),
    );
    assert.equal(out.originalContours, 2);
    assert.equal(out.generatedContours, 2);
    assert.equal(out.width, 110);
    assert.equal(out.height, 50);
    const root = new window.DOMParser().parseFromString(out.svg, 'image/svg+xml').documentElement;
    assert.equal(root.getAttribute('viewBox'), '0 0 110 50');
    assert.equal(root.getAttribute('width'), '110mm');
    assert.equal(root.getAttribute('data-brennholt-neon-trajectory'), 'neon-s1-silhouette');
    assert.equal(root.getAttribute('data-brennholt-neon-revision'), '3');
    assert.equal(root.getAttribute('data-brennholt-composite'), null);
    assert.equal(root.getAttribute('data-velmora-x'), null);
    const [silhouette, centerline] = [...root.children];
    assert.deepEqual([silhouette.id, silhouette.getAttribute('data-operation'), centerline.id, centerline.getAttribute('data-operation')], ['SILHOUETTE', 'reference', 'NEON_CENTERLINE', 'groove']);
    const [outline, box] = [...silhouette.children];
    assert.equal(outline.getAttribute('stroke'), '#123456');
    assert.equal(outline.getAttribute('fill'), 'none');
    assert.equal(outline.getAttribute('style'), null);
    assert.equal(outline.getAttribute('data-velmora-corel-id'), null);
    assert.equal(box.getAttribute('stroke'), '#000000');
    assert.equal(box.getAttribute('stroke-width'), '.0762');
    const [closed, opened] = [...centerline.children];
    assert.match(closed.getAttribute('d'), /Z$/);
    assert.equal(closed.getAttribute('d'), 'M 20 15 L 35 15 L 35 30 L 20 15 Z');
    assert.equal(opened.getAttribute('d'), 'M 55 20 C 60 5 65 35 110 20');
    assert.equal(opened.getAttribute('data-brennholt-neon-start-split'), 'abc-1');
    assert.equal(opened.getAttribute('data-brennholt-neon-end-split'), 'def_2');
    assert.equal(opened.getAttribute('stroke'), '#ff7a00');
  });

  test('lines only leaves the silhouette out; bad bounds and empty sources are refused', () => {
    const out = O.build(source, doc(edges), true);
    assert.equal(out.originalContours, 0);
    const root = new window.DOMParser().parseFromString(out.svg, 'image/svg+xml').documentElement;
    assert.deepEqual([...root.children].map((c) => c.id), ['NEON_CENTERLINE']);
    assert.throws(() => O.build('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 0 5"><path d="M0 0L1 1"/></svg>', doc(edges)), { message: 'Invalid neon output bounds' });
    assert.throws(() => O.build('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 5 5"><defs><path d="M0 0L1 1"/></defs></svg>', doc(edges)), { message: 'Empty source' });
  });
});

describe('silhouette narrowing', () => {
  const ring = (cx, cy, r, n = 180, reverse = false) => {
    const pts = Array.from({ length: n }, (_, i) => ({ x: cx + r * Math.cos((2 * Math.PI * i) / n), y: cy + r * Math.sin((2 * Math.PI * i) / n) }));
    return reverse ? pts.reverse() : pts;
  };
  const workspace = () => ({
    key: 'k',
    name: 'O',
    width: 200,
    height: 80,
    origin: { x: 0, y: 0 },
    parts: [
      { owner: 0, group: '', polys: [ring(40, 40, 30), ring(40, 40, 20, 180, true)], box: { x: 10, y: 10, width: 60, height: 60 } },
      { owner: 1, group: '', polys: [[{ x: 100, y: 10 }, { x: 160, y: 10 }, { x: 160, y: 70 }, { x: 100, y: 70 }]] },
    ],
    svg: '<svg/>',
  });

  test('a thin letter narrowed by 8 mm keeps its counter at the largest safe multiple of 0.01 mm', () => {
    const { input, settings } = S.narrowSilhouette(workspace(), 8, ClipperLib);
    assert.equal(settings.distance, 8);
    const [o, block] = settings.parts;
    assert.equal(block.distance, 8);
    assert.equal(o.owner, 0);
    // The 10 mm ring closes at 5 mm; a distance d is safe while 1.05 d stays below that.
    assert.ok(o.distance >= 4.7 && o.distance <= 4.76, String(o.distance));
    assert.ok(Math.abs(o.distance * 100 - Math.round(o.distance * 100)) < 1e-9);
    assert.equal(input.parts[0].polys.length, 2, 'the counter is kept');
    assert.equal(input.parts[0].box, undefined);
    const xs = input.parts[1].polys[0].map((p) => p.x);
    assert.ok(Math.abs(Math.min(...xs) - 108) < 1e-6 && Math.abs(Math.max(...xs) - 152) < 1e-6);
    assert.match(input.svg, /^<svg[^>]*viewBox="0 0 200 80"[^>]*width="200mm"/);
    assert.equal((input.svg.match(/fill-rule="evenodd"/g) || []).length, 2);
  });

  test('a distance of 0 changes nothing; a distance outside 0 to 1000 is refused', () => {
    const same = S.narrowSilhouette(workspace(), 0, ClipperLib);
    assert.equal(same.settings, null);
    assert.deepEqual(plain(same.input.parts[1].polys), workspace().parts[1].polys);
    for (const d of [-1, 1001, Number.NaN]) assert.throws(() => S.narrowSilhouette(workspace(), d, ClipperLib), { message: 'Invalid silhouette inset' });
    // A letter that cannot keep 0.1 mm stays unchanged with distance 0.
    const hair = { ...workspace(), parts: [{ owner: 5, polys: [ring(40, 40, 30), ring(40, 40, 29.9, 180, true)] }] };
    assert.deepEqual(plain(S.narrowSilhouette(hair, 3, ClipperLib).settings.parts), [{ owner: 5, distance: 0 }]);
  });
});
