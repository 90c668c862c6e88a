// The source geometry audit: closure is topological, open CUT contours block nesting, open
// curves that are GROOVE geometry of a part are allowed, and endpoint gaps pair nearest first.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { source, sourcesWindow, svgDoc } from './workbench_sources_page.mjs';

const window = sourcesWindow();
const audit = (svg, fields = {}) => window.bhAuditCompositeOpenCurves(window.bhBuildComposite([source('s', svg, fields)]));

describe('open contours', () => {
  test('a triangle without Z is one open CUT contour that blocks; with Z nothing is open', () => {
    const open = audit(svgDoc('<path d="M0 0 L10 0 L10 10 L0 0"/>'));
    assert.equal(open.blocking, true);
    assert.equal(open.blockedOpenContours, 1);
    assert.deepEqual([...open.blockedGapsMm], [0]);
    assert.equal(open.coincidentBlockedPairs, 1);
    window.bhLanguage = 'en';
    assert.equal(
      window.bhGeometryAuditMessage(open),
      'OPEN CUT GEOMETRY · 1 open contour(s) · 2 endpoint(s). Estimated closure gap(s): 0.000 mm. 1 endpoint pair(s) coincide geometrically but the curve is still topologically OPEN. Close the curves in the source file. Nesting is blocked.',
    );
    const closed = audit(svgDoc('<path d="M0 0 L10 0 L10 10 Z"/>'));
    assert.equal(closed.blocking, false);
    assert.equal(window.bhGeometryAuditMessage(closed), '');
  });

  test('gaps read 0.050 and 0.25; five gaps list the four smallest and an ellipsis', () => {
    window.bhLanguage = 'en';
    const message = window.bhGeometryAuditMessage({ blocking: true, blockedOpenContours: 5, openContours: 5, blockedGapsMm: [3, 0.25, 0.05, 1, 2], coincidentBlockedPairs: 0 });
    assert.match(message, /Estimated closure gap\(s\): 0\.050, 0\.25, 1\.00, 2\.00 … mm\./);
    assert.equal(window.bhGeometryAuditMessage({ blocking: true, blockedOpenContours: 2, openContours: 2, blockedGapsMm: [0.25] }, true), 'OPEN CUT: 2 · 0.25 mm');
    window.bhLanguage = 'uk';
    assert.equal(window.bhGeometryAuditMessage({ blocking: true, blockedOpenContours: 2, openContours: 2, blockedGapsMm: [0.25] }, true), 'НЕЗАМКНУТО: 2 · 0.25 мм');
  });

  test('in GROOVE mode a line inside a part is allowed, the same line outside every part blocks', () => {
    const part = '<rect x="0" y="0" width="50" height="50"/>';
    const inside = audit(svgDoc(`${part}<line x1="10" y1="25" x2="40" y2="25"/>`), { grooveMode: true });
    assert.equal(inside.blocking, false);
    assert.equal(inside.allowedGrooveOpen, 1);
    const outside = audit(svgDoc(`${part}<line x1="60" y1="25" x2="90" y2="25"/>`), { grooveMode: true });
    assert.equal(outside.blocking, true);
  });

  test('only the first copy is audited; a copy without an index counts as the first', () => {
    const composite = window.bhBuildComposite([source('s', svgDoc('<polyline points="0,0 5,5"/>'), { qty: 3 })]);
    assert.equal(window.bhAuditCompositeOpenCurves(composite).blockedOpenContours, 1);
    const unlabelled = svgDoc('<polyline points="0,0 5,5"/>');
    assert.equal(window.bhAuditCompositeOpenCurves(unlabelled).bySource.source.blockedOpenContours, 1);
  });

  test('an unreadable drawing blocks and cannot be overridden', () => {
    const result = window.bhAuditCompositeOpenCurves('<svg');
    assert.equal(result.blocking, true);
    assert.ok(result.parseError);
    assert.equal(window.bhCanOverrideGeometryAudit(result), false);
  });
});

describe('endpoint pairing', () => {
  // The definition: repeatedly the closest remaining pair, the first in index order on ties.
  function naivePairs(points) {
    const left = points.map((p, i) => i);
    const pairs = [];
    while (left.length > 1) {
      let best = null;
      for (let a = 0; a < left.length; a++) {
        for (let b = a + 1; b < left.length; b++) {
          const d = Math.hypot(points[left[a]].x - points[left[b]].x, points[left[a]].y - points[left[b]].y);
          if (!best || d < best[0]) best = [d, a, b];
        }
      }
      pairs.push([left[best[1]], left[best[2]], best[0]]);
      left.splice(best[2], 1);
      left.splice(best[1], 1);
    }
    return pairs;
  }

  test('the fast pairing equals the definition on random and tied points', () => {
    let seed = 7;
    const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    for (const [count, grid] of [[41, 0], [200, 0], [120, 4], [64, 2]]) {
      const points = Array.from({ length: count }, () => (grid ? { x: Math.floor(random() * grid), y: Math.floor(random() * grid) } : { x: random() * 500, y: random() * 80 }));
      const expected = naivePairs(points).map(([a, b, d]) => [points[a], points[b], d]);
      const actual = window.bhPairEndpointGaps(points).map((pair) => [pair.a, pair.b, pair.gap]);
      assert.deepEqual(JSON.parse(JSON.stringify(actual)), JSON.parse(JSON.stringify(expected)), `${count} points`);
    }
  });

  test('an odd point stays unpaired; points that are not finite are left out', () => {
    const pairs = window.bhPairEndpointGaps([{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 9, y: 9 }, { x: Number.NaN, y: 0 }]);
    assert.equal(pairs.length, 1);
    assert.equal(pairs[0].gap, 1);
  });
});
