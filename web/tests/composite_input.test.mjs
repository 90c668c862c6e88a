// The composite input: copies side by side in millimetres, placements baked into each leaf,
// definitions kept out of the cut geometry and `use` instances expanded or refused.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { source, sourcesWindow, svgDoc } from './workbench_sources_page.mjs';

const window = sourcesWindow();
const parse = (text) => new window.DOMParser().parseFromString(text, 'image/svg+xml').documentElement;
const leaves = (root) => [...root.children].filter((child) => child.localName !== 'defs');
const matrixOf = (leaf) => window.__velmoraSvgTransformMatrix(leaf.getAttribute('transform'));
const at = (leaf, x, y) => ({ ...window.bhTransformPoint(matrixOf(leaf), x, y) });

describe('composite build', () => {
  test('copies start at 0, 120 and 240 mm and the composite is 290 mm wide', () => {
    const wide = svgDoc('<rect x="0" y="0" width="100" height="40"/>', 'width="100mm" height="40mm" viewBox="0 0 100 40"');
    const narrow = svgDoc('<rect x="0" y="0" width="50" height="30"/>', 'width="50mm" height="30mm" viewBox="0 0 50 30"');
    const root = parse(window.bhBuildComposite([source('a', wide, { qty: 2 }), source('b', narrow)]));
    assert.equal(root.getAttribute('viewBox'), '0 0 290 40');
    assert.equal(root.getAttribute('width'), '290mm');
    const placed = leaves(root).map((leaf) => [leaf.getAttribute('data-brennholt-source-id'), leaf.getAttribute('data-brennholt-copy-index'), leaf.getAttribute('data-brennholt-source-offset-x-mm'), at(leaf, 0, 0).x]);
    assert.deepEqual(placed, [['a', '0', '0', 0], ['a', '1', '120', 120], ['b', '0', '240', 240]]);
    assert.deepEqual(leaves(root).map((leaf) => leaf.getAttribute('data-brennholt-source-order')), ['0', '1', '2']);
  });

  test('a 1000 × 500 view box drawn at 100 × 50 mm maps (500, 250) to (50, 25)', () => {
    const root = parse(window.bhBuildComposite([source('a', svgDoc('<circle cx="500" cy="250" r="100"/>', 'width="100mm" height="50mm" viewBox="0 0 1000 500"'))]));
    const [leaf] = leaves(root);
    assert.deepEqual(at(leaf, 500, 250), { x: 50, y: 25 });
    assert.equal(leaf.getAttribute('data-brennholt-source-scale-x'), '0.1');
  });

  test('viewports: a width alone keeps the y scale 1, no size means 1 unit per millimetre', () => {
    const cases = [
      ['width="100mm" viewBox="0 0 1000 500"', { w: 100, h: 500, vw: 1000, vh: 500 }],
      ['viewBox="10 20 300 200"', { x: 10, y: 20, w: 300, h: 200 }],
      ['width="1in" height="96"', { vw: 25.4, vh: 25.4, w: 25.4, h: 25.4 }],
      ['width="0" height="5cm"', { w: 50, h: 50 }],
    ];
    for (const [attributes, expected] of cases) {
      const viewport = window.bhSvgViewport(parse(svgDoc('', attributes)));
      for (const [key, value] of Object.entries(expected)) assert.ok(Math.abs(viewport[key] - value) < 1e-9, `${attributes}: ${key} ${viewport[key]}`);
    }
  });

  test('nested group transforms become one matrix on the leaf; groups are not emitted', () => {
    const drawing = svgDoc('<g transform="translate(10 0)"><g transform="translate(0 5) scale(2)"><rect x="1" y="1" width="2" height="2"/></g></g>');
    const root = parse(window.bhBuildComposite([source('a', drawing)]));
    assert.equal(root.getElementsByTagName('g').length, 0);
    assert.deepEqual(at(leaves(root)[0], 1, 1), { x: 12, y: 7 });
  });

  test('respected grouping names the group below an Inkscape layer, not the layer', () => {
    const drawing = svgDoc('<g xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" inkscape:groupmode="layer"><g><rect width="1" height="1"/><rect x="3" width="1" height="1"/></g><rect x="6" width="1" height="1"/></g>');
    const root = parse(window.bhBuildComposite([source('a', drawing, { respectGrouping: true })]));
    assert.deepEqual(leaves(root).map((leaf) => leaf.getAttribute('data-brennholt-placement-group')), ['bh_a_0_SVG1', 'bh_a_0_SVG1', null]);
  });

  test('incoming plotter and grouping marks are dropped; ids are prefixed with their references', () => {
    const drawing = svgDoc('<defs><clipPath id="c"><rect width="5" height="5"/></clipPath></defs><path id="p" d="M0 0 H5 V5 Z" clip-path="url(#c)" data-brennholt-plotter-frame="1" data-brennholt-placement-group="x"/>');
    const root = parse(window.bhBuildComposite([source('s', drawing)]));
    const [leaf] = leaves(root);
    assert.equal(leaf.getAttribute('id'), 'bh_s_0_p');
    assert.equal(leaf.getAttribute('clip-path'), 'url(#bh_s_0_c)');
    assert.equal(leaf.hasAttribute('data-brennholt-plotter-frame'), false);
    assert.equal(leaf.hasAttribute('data-brennholt-placement-group'), false);
  });
});

describe('definitions and use instances', () => {
  test('shapes inside clip paths, masks, markers, patterns and symbols never become leaves', () => {
    const drawing = svgDoc(
      '<defs><rect id="r" width="3" height="3"/></defs><clipPath id="c"><circle r="4"/></clipPath><mask id="m"><rect width="9" height="9"/></mask>' +
        '<marker id="k"><path d="M0 0 L1 1"/></marker><pattern id="t"><rect width="2" height="2"/></pattern><symbol id="y"><rect width="7" height="7"/></symbol>' +
        '<rect x="20" y="20" width="10" height="10"/>',
    );
    const root = parse(window.bhBuildComposite([source('a', drawing)]));
    assert.equal(leaves(root).length, 1);
    assert.equal(at(leaves(root)[0], 20, 20).x, 20);
  });

  test('use instances are expanded with their offset; a symbol is fitted into the instance', () => {
    const drawing = svgDoc(
      '<defs><path id="dot" d="M0 0 H2 V2 H0 Z"/><symbol id="box" viewBox="0 0 10 10"><rect width="10" height="10"/></symbol></defs>' +
        '<use href="#dot" x="5" y="6"/><use href="#dot" transform="translate(30 0)"/><use href="#box" x="50" width="20" height="20"/>',
    );
    const root = parse(window.bhBuildComposite([source('a', drawing)]));
    const placed = leaves(root);
    assert.equal(placed.length, 3);
    assert.deepEqual(at(placed[0], 0, 0), { x: 5, y: 6 });
    assert.deepEqual(at(placed[1], 0, 0), { x: 30, y: 0 });
    assert.deepEqual(at(placed[2], 10, 10), { x: 70, y: 20 });
    assert.equal(root.getElementsByTagName('symbol').length, 0);
    assert.equal(root.getElementsByTagName('use').length, 0);
  });

  test('an instance that cannot be expanded refuses the source with the reason', () => {
    const cases = [
      [svgDoc('<use href="#missing"/>'), /SVG use references a missing element: #missing/],
      [svgDoc('<g id="loop"><rect width="1" height="1"/><use href="#loop"/></g>'), /SVG use reference cycle: #loop/],
      [svgDoc('<use href="other.svg#x"/>'), /SVG use without a reference inside the drawing/],
    ];
    for (const [drawing, message] of cases) assert.throws(() => window.bhAddSvgSource('bad.svg', drawing, false), message);
    assert.equal(window.bhSourceState.sources.length, 0);
  });
});
