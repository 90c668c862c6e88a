import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { JSDOM } from 'jsdom';

import { loadCenterline } from './centerline_harness.mjs';

// The reader's document side runs on jsdom's parser; flattening needs layout and is tested in
// Chromium (tests/e2e/centerline.test.mjs).
const { window } = new JSDOM('');
const context = loadCenterline(['source.js']);
context.DOMParser = window.DOMParser;
context.XMLSerializer = window.XMLSerializer;
const S = context.BrennholtCenterlineSource;

const svg = (body, attrs = 'viewBox="0 0 100 50"') => `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" ${attrs}>${body}</svg>`;

describe('centreline SVG source reader', () => {
  test('lengths in every unit', () => {
    const cases = [
      ['10mm', 10],
      ['1cm', 10],
      ['1in', 25.4],
      ['72pt', 25.4],
      ['6pc', 25.4],
      ['96px', 25.4],
      ['96', 25.4],
      [' 2.5e1mm ', 25],
    ];
    for (const [text, mm] of cases) assert.ok(Math.abs(S.lengthMM(text) - mm) < 1e-12, text);
    for (const text of ['', '10%', 'mm', '1 0mm', null]) assert.ok(Number.isNaN(S.lengthMM(text)), String(text));
  });

  test('refusals carry the reader texts', () => {
    const cases = [
      [svg('<text x="1" y="1">A</text>'), 'Перетвори текст на криві в Corel перед імпортом SVG.'],
      [svg('<g id="a"><use href="#b"/></g><g id="b"><use href="#a"/></g>'), 'Цикл SVG use.'],
      [svg('<use xlink:href="other.svg#shape"/>'), 'Підтримуються лише внутрішні SVG use-посилання.'],
      [svg('<use href="#nothing"/>'), 'Відсутній SVG use-об’єкт.'],
      [svg('<path d="M0 0H10V10Z" clip-path="url(#c)"/>'), 'Застосуй SVG clipping/mask/CSS-transform до контурів перед імпортом.'],
      [svg('<path d="M0 0H10V10Z" style="transform: rotate(3deg)"/>'), 'Застосуй SVG clipping/mask/CSS-transform до контурів перед імпортом.'],
      [svg('<path d="M0 0H10V10Z"/>', 'width="100%"'), 'SVG потребує viewBox або числових width/height.'],
      [svg('<path d="M0 0H10V10Z"/>', 'width="20000mm" height="10mm"'), 'Неприпустимий фізичний розмір SVG.'],
      [svg('<image href="a.png"/><rect width="0" height="3"/>'.replace('<rect width="0" height="3"/>', '')), 'Немає підтримуваних векторних контурів.'],
      ['<svg', 'Некоректний SVG.'],
      ['x'.repeat(10000001), 'SVG перевищує 10 МБ.'],
    ];
    for (const [text, message] of cases) assert.throws(() => S.sourceSVG(text), { message }, message);
  });

  test('width and height in millimetres without a view box give the size and a view box at 96 dpi', () => {
    const source = S.sourceSVG(svg('<rect x="1" y="1" width="10" height="10"/>', 'width="100mm" height="50mm"'));
    assert.equal(source.widthMm, 100);
    assert.equal(source.heightMm, 50);
    assert.deepEqual(Array.from(source.viewBox), [0, 0, (100 * 96) / 25.4, (50 * 96) / 25.4]);
    assert.equal(source.assumed, false);
  });

  test('a missing side follows the view box; none at all assumes 96 units per inch', () => {
    const one = S.sourceSVG(svg('<rect width="10" height="10"/>', 'viewBox="0 0 200 100" width="50mm"'));
    assert.equal(one.heightMm, 25);
    const none = S.sourceSVG(svg('<rect width="10" height="10"/>', 'viewBox="0 0 96 48"'));
    assert.ok(Math.abs(none.widthMm - 25.4) < 1e-9 && Math.abs(none.heightMm - 12.7) < 1e-9);
    assert.ok(none.assumed);
  });

  test('the clean copy keeps shapes black and unstroked, turns uses into translated groups and drops hidden and non-geometry content', () => {
    const source = S.sourceSVG(
      svg(
        '<defs><path id="p" d="M0 0H5V5Z"/></defs><title>t</title>' +
          '<g style="fill-rule:evenodd" transform="translate(1 2)"><path d="M0 0H10V10Z" fill="red" stroke="blue" style="fill-rule: evenodd"/></g>' +
          '<use href="#p" x="3" y="4" transform="scale(2)"/><rect width="4" height="4" display="none"/><foreignObject/>',
      ),
    );
    const doc = new window.DOMParser().parseFromString(source.svg, 'image/svg+xml');
    const paths = [...doc.getElementsByTagName('path')];
    assert.equal(paths.length, 2);
    assert.ok(paths.every((p) => p.getAttribute('fill') === '#000' && p.getAttribute('stroke') === 'none'));
    assert.equal(paths[0].getAttribute('fill-rule'), 'evenodd');
    assert.equal(paths[1].parentNode.getAttribute('transform'), 'scale(2) translate(3 4)');
    assert.equal(doc.getElementsByTagName('rect').length, 0);
    assert.equal(doc.documentElement.getAttribute('preserveAspectRatio'), 'xMidYMid meet');
  });

  test('a trajectory drawing is read from its centre-line group only, with its split tokens', () => {
    const text = svg(
      '<g id="SILHOUETTE" data-operation="reference"><path d="M0 0H10V10Z"/></g>' +
        '<g id="NEON_CENTERLINE" data-operation="groove"><path d="M1 1L9 9" data-brennholt-neon-start-split="a-1" data-brennholt-neon-end-split="b_2"/></g>',
      'viewBox="0 0 100 50" data-brennholt-neon-trajectory="neon-s1-line"',
    );
    const source = S.sourceSVG(text, { trajectoryOnly: true });
    assert.ok(source.trajectory);
    const doc = new window.DOMParser().parseFromString(source.svg, 'image/svg+xml');
    const paths = [...doc.getElementsByTagName('path')];
    assert.equal(paths.length, 1);
    assert.equal(paths[0].getAttribute('data-brennholt-neon-start-split'), 'a-1');
    assert.equal(S.sourceSVG(text).trajectory, false);
  });

  test('document edges flatten within the tolerance', () => {
    const edges = [{ closed: false, segments: [{ type: 'C', p: [[0, 0], [0, 10], [10, 10], [10, 0]] }, { type: 'L', p: [[10, 0], [20, 0]] }] }];
    const [flat] = S.flattenCurves(edges, 0.05);
    assert.deepEqual(JSON.parse(JSON.stringify(flat.points.at(-1))), [20, 0]);
    assert.ok(flat.points.length > 10);
    // The cubic peaks at y = 7.5; every flattened point lies within the tolerance below it.
    for (const [x, y] of flat.points) if (x <= 10) assert.ok(y <= 7.5 + 1e-9 && (x === 0 || x === 10 || y > 0));
  });
});
