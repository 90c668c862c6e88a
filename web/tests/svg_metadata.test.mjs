// The table of metadata attributes: one name per attribute under the four prefixes, and the
// rules by prefix that decide what survives each kind of copy.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { scriptWindow } from './page_harness.mjs';

const window = scriptWindow(['exchange/safe_svg.js', 'exchange/svg_metadata.js']);
const { BrennholtSvgMetadata: metadata, BrennholtSvg } = window;

describe('SVG metadata attributes', () => {
  test('every attribute has one entry under one of the four prefixes', () => {
    const names = Object.values(metadata.ATTR);
    assert.equal(new Set(names).size, names.length);
    for (const name of names) assert.match(name, /^data-(brennholt|velmora|bh|tivver)-[a-z0-9-]+$/);
    assert.ok(Object.isFrozen(metadata) && Object.isFrozen(metadata.ATTR) && Object.isFrozen(metadata.VALUE));
  });

  test('the rules by prefix', () => {
    const attributes = [
      'data-brennholt-source-order', 'data-brennholt-export-rank', 'data-brennholt-corel-fill', 'data-brennholt-groove-mode',
      'data-brennholt-operation', 'data-velmora-corel-id', 'data-velmora-x-mm', 'data-tivver-item', 'data-bh-pp-hit', 'fill', 'id',
    ];
    const picked = (rule) => attributes.filter((name) => metadata[rule](name));
    assert.deepEqual([...picked('keptOnShapeRewrite')], attributes.slice(0, 7));
    assert.deepEqual([...picked('strippedFromExportClone')], ['data-velmora-corel-id', 'data-velmora-x-mm', 'data-tivver-item']);
    assert.deepEqual([...picked('skippedInPresentationCopy')], [
      'data-brennholt-source-order', 'data-brennholt-export-rank', 'data-velmora-corel-id', 'data-velmora-x-mm', 'data-tivver-item',
    ]);
    assert.deepEqual([...picked('droppedFromCorelTransfer')], [
      'data-brennholt-source-order', 'data-brennholt-groove-mode', 'data-brennholt-operation', 'data-velmora-corel-id',
    ]);
    assert.deepEqual([...picked('sourceHashTransport')], ['data-brennholt-source-order', 'data-brennholt-corel-fill', 'data-velmora-corel-id']);
    assert.deepEqual([...picked('strippedFromSheetOutline')], attributes.slice(0, 8));
    assert.deepEqual([...picked('strippedFromModuleOutput')], attributes.slice(0, 7));
  });

  test('stripping a tree', () => {
    const root = BrennholtSvg.parse(`<svg xmlns="http://www.w3.org/2000/svg" data-brennholt-composite="1">
      <g data-velmora-sheet="1"><path data-brennholt-plotter-frame="1" data-brennholt-placement-group="bh_a_0_g" fill="red" d="M0 0"/></g></svg>`).documentElement;
    const incoming = (name) => metadata.INCOMING_SOURCE_STRIPPED.includes(name);
    assert.equal(metadata.stripAttributes(root, incoming), 2);
    assert.equal(root.querySelector('path').getAttribute('fill'), 'red');
    assert.equal(metadata.stripAttributes(root, metadata.strippedFromSheetOutline), 2);
    assert.equal(metadata.stripAttributes(null, incoming), 0);
  });
});
