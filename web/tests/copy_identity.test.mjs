import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { scriptWindow } from './page_harness.mjs';

const window = scriptWindow(['svg_nesting/matrix.js', 'svg_nesting/path_data.js', 'nesting/copy_identity.js']);
const plain = (value) => JSON.parse(JSON.stringify(value));

// The description of the first group of an SVG body, at `upm` units per millimetre.
function describe_(body, upm = 1) {
  const doc = new window.DOMParser().parseFromString(`<svg xmlns="http://www.w3.org/2000/svg">${body}</svg>`, 'image/svg+xml');
  return plain(window.BrennholtCopyIdentity.describe(doc.querySelector('g'), upm));
}

describe('copy identity description', () => {
  test('groups that cannot be described exactly have no description', () => {
    const cases = [
      '<g transform="translate(1 2)"><path d="M0 0 L1 0 L1 1 Z"/></g>',
      '<g style="transform: rotate(3deg)"><path d="M0 0 L1 0 L1 1 Z"/></g>',
      '<g><path d="M0 0 L1 0 Z M5 5 L6 5 Z"/></g>',
      '<g><path d="M0 0 A5 5 0 0 1 10 0"/></g>',
      '<g><path d="M0 0 L1 0 L1 1 Z"/><g><circle r="3"/></g></g>',
      '<g><ellipse rx="1" ry="2"/></g>',
      '<g><line x2="5"/></g>',
      '<g><rect width="4" height="2" rx="1"/></g>',
      '<g><path d="M0 0"/></g>',
    ];
    for (const body of cases) assert.equal(describe_(body), null, body);
    assert.equal(describe_('<g><path d="M0 0 L1 0 L1 1 Z"/></g>', 0), null);
    assert.equal(describe_('<g><path d="M0 0 L1 0 L1 1 Z"/></g>', -2), null);
  });

  test('points carry their roles and the placement inside the group', () => {
    const shape = describe_('<g><g transform="translate(10 0)"><path d="M0 0 C1 0 2 1 2 2 s1 2 2 2 L0 4 z" class="hole"/></g></g>', 2);
    assert.deepEqual(shape.points, [
      [5, 0], [5.5, 0], [6, 0.5], [6, 1], // C: its controls and end point
      [6, 1.5], [6.5, 2], [7, 2], // s reflects the second control about the current point
      [5, 2], // L; the closing point equals the start and is listed once
    ]);
    assert.deepEqual(JSON.parse(shape.roles), [
      'node:path:hole', 'hole:E', 'hole:C1', 'hole:C2', 'hole:E', 'hole:C1', 'hole:C2', 'hole:E', 'hole:E', 'closed',
    ]);
    assert.equal(shape.cyclic, false);

    // A smooth cubic after a line starts from the current point.
    assert.deepEqual(describe_('<g><path d="M0 0 L2 0 S3 1 4 0"/></g>').points, [[0, 0], [2, 0], [2, 0], [3, 1], [4, 0]]);
    // An open path returning to its start keeps both ends; a closed one lists the start once.
    assert.equal(describe_('<g><path d="M0 0 L2 0 L2 2 L0 0"/></g>').points.length, 4);
    assert.equal(describe_('<g><path d="M0 0 L2 0 L2 2 L0 0 Z"/></g>').points.length, 3);
    // A rectangle without a width is a degenerate one of width 0.
    assert.deepEqual(describe_('<g><rect x="1" y="1" height="2"/></g>').points, [[1, 1], [1, 1], [1, 3], [1, 3]]);
  });

  test('only a single closed outline of end points is cyclic; a hole never matches a solid', () => {
    assert.equal(describe_('<g><polygon points="0 0 4 0 4 3"/></g>').cyclic, true);
    assert.equal(describe_('<g><path d="M0 0 L4 0 L4 3 Z"/></g>').cyclic, true);
    assert.equal(describe_('<g><path d="M0 0 Q4 0 4 3 Z"/></g>').cyclic, false);
    assert.equal(describe_('<g><polygon points="0 0 4 0 4 3"/><polygon points="9 0 9 1 8 1"/></g>').cyclic, false);
    assert.equal(describe_('<g><polyline points="0 0 4 0 4 3"/></g>').cyclic, false);
    const solid = describe_('<g><polygon points="0 0 4 0 4 3"/></g>');
    const hole = describe_('<g><polygon class="hole" points="0 0 4 0 4 3"/></g>');
    assert.deepEqual(solid.points, hole.points);
    assert.notEqual(solid.roles, hole.roles);
  });
});
