import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, test } from 'node:test';
import vm from 'node:vm';

// The utilities are classic scripts; run them in one context as the page does.
const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const context = vm.createContext({ Math, Number, Object, Array, Boolean });
context.ClipperLib = createRequire(import.meta.url)('clipper-lib');
for (const file of ['svg_nesting/matrix.js', 'svg_nesting/geometry_util.js', 'svg_nesting/svg_nest.js']) {
  vm.runInContext(readFileSync(path.join(webRoot, file), 'utf8'), context, { filename: file });
}
const { GeometryUtil, SvgNest } = context;
const Matrix = vm.runInContext('Matrix', context);

// Objects made inside the context have its prototypes; compare their values.
const plain = (value) => JSON.parse(JSON.stringify(value));

const square = (x, y, size) => [
  { x, y },
  { x: x + size, y },
  { x: x + size, y: y + size },
  { x, y: y + size },
];

function distanceToPolyline(point, polyline) {
  let best = Infinity;
  for (let i = 1; i < polyline.length; i++) {
    const a = polyline[i - 1];
    const b = polyline[i];
    const dx = b.x - a.x;
    const dy = b.y - a.y;
    const t = Math.max(0, Math.min(1, ((point.x - a.x) * dx + (point.y - a.y) * dy) / (dx * dx + dy * dy || 1)));
    best = Math.min(best, Math.hypot(point.x - (a.x + t * dx), point.y - (a.y + t * dy)));
  }
  return best;
}

describe('SVG nesting utilities', () => {
  test('matrices compose in transform-list order', () => {
    const m = new Matrix().translate(10, 20).scale(2);
    assert.deepEqual(plain(m.apply(1, 1)), { x: 12, y: 22 });
    const r = new Matrix().rotate(90, 5, 5).apply(10, 5);
    assert.ok(Math.abs(r.x - 5) < 1e-12 && Math.abs(r.y - 10) < 1e-12);
    assert.equal(new Matrix().isIdentity(), true);
    assert.deepEqual(plain(new Matrix().skewX(45).toArray().map((v) => Math.round(v * 1e9) / 1e9)), [1, 0, 1, 1, 0, 0]);
  });

  test('area and containment', () => {
    assert.equal(GeometryUtil.polygonArea(square(0, 0, 10)), 100);
    assert.equal(GeometryUtil.polygonArea([...square(0, 0, 10)].reverse()), -100);
    assert.equal(GeometryUtil.pointInPolygon({ x: 5, y: 5 }, square(0, 0, 10)), true);
    assert.equal(GeometryUtil.pointInPolygon({ x: 15, y: 5 }, square(0, 0, 10)), false);
  });

  test('curves flatten within the tolerance', () => {
    const tolerance = 0.05;
    const cubic = (t, p0, c1, c2, p3) => {
      const u = 1 - t;
      const f = (k) => u * u * u * p0[k] + 3 * u * u * t * c1[k] + 3 * u * t * t * c2[k] + t * t * t * p3[k];
      return { x: f('x'), y: f('y') };
    };
    const cases = [
      [{ x: 0, y: 0 }, { x: 0, y: 100 }, { x: 100, y: 100 }, { x: 100, y: 0 }],
      [{ x: 0, y: 0 }, { x: 300, y: 50 }, { x: -200, y: 50 }, { x: 100, y: 0 }],
    ];
    for (const [p0, c1, c2, p3] of cases) {
      const line = GeometryUtil.linearizeCubic(p0, c1, c2, p3, tolerance);
      assert.deepEqual(plain(line[0]), p0);
      assert.deepEqual(plain(line.at(-1)), p3);
      for (let i = 0; i <= 400; i++) assert.ok(distanceToPolyline(cubic(i / 400, p0, c1, c2, p3), line) <= tolerance + 1e-9);
    }
    const quadratic = GeometryUtil.linearizeQuadratic({ x: 0, y: 0 }, { x: 50, y: 100 }, { x: 100, y: 0 }, tolerance);
    for (let i = 0; i <= 400; i++) {
      const t = i / 400;
      const point = { x: 100 * t, y: 2 * (1 - t) * t * 100 };
      assert.ok(distanceToPolyline(point, quadratic) <= tolerance + 1e-9);
    }
  });

  test('arcs pass through their centre form within the tolerance', () => {
    // Half circle of radius 50 from (0, 0) to (100, 0), centre (50, 0).
    for (const sweep of [0, 1]) {
      const line = GeometryUtil.linearizeArc({ x: 0, y: 0 }, { x: 100, y: 0 }, 50, 50, 0, 0, sweep, 0.1);
      assert.deepEqual(plain(line.at(-1)), { x: 100, y: 0 });
      for (const point of line) assert.ok(Math.abs(Math.hypot(point.x - 50, point.y) - 50) < 1e-9);
      const side = Math.sign(line[Math.floor(line.length / 2)].y);
      assert.equal(side, sweep ? -1 : 1, 'sweep 1 turns in the positive angle direction, upwards on screen');
      // The sagitta bound: chords stay within 0.1 of the circle.
      for (let i = 1; i < line.length; i++) {
        const m = { x: (line[i].x + line[i - 1].x) / 2, y: (line[i].y + line[i - 1].y) / 2 };
        assert.ok(50 - Math.hypot(m.x - 50, m.y) <= 0.1 + 1e-9);
      }
    }
    // Radii too small for the endpoints are scaled up to reach them.
    const scaled = GeometryUtil.linearizeArc({ x: 0, y: 0 }, { x: 100, y: 0 }, 10, 10, 0, 0, 1, 0.1);
    assert.ok(Math.abs(Math.hypot(scaled[1].x - 50, scaled[1].y) - 50) < 1e-9);
  });

  test('parts nest by containment and tiny or degenerate polygons drop', () => {
    SvgNest.config({ curveTolerance: 0.3 });
    const outer = square(0, 0, 100);
    const hole = square(10, 10, 50);
    const island = square(20, 20, 10);
    const separate = square(200, 0, 30);
    const speck = square(300, 0, 0.1);
    const line = [{ x: 0, y: 0 }, { x: 5, y: 5 }];
    const shapes = [hole, outer, island, separate, speck, line];
    context.SvgParser = { polygonify: (shape) => shape };
    const roots = SvgNest.getParts(shapes);
    assert.deepEqual(plain(roots.map((p) => p.source)), [1, 3]);
    assert.deepEqual(plain(roots[0].children.map((p) => p.source)), [0]);
    assert.deepEqual(plain(roots[0].children[0].children.map((p) => p.source)), [2]);
  });

  test('clean-up removes self-intersections and near-duplicate points', () => {
    SvgNest.config({ curveTolerance: 0.3 });
    const bowtie = [{ x: 0, y: 0 }, { x: 10, y: 10 }, { x: 10, y: 0 }, { x: 0, y: 10 }];
    const cleaned = SvgNest.cleanPolygon(bowtie);
    assert.equal(cleaned.length, 3);
    assert.ok(Math.abs(Math.abs(GeometryUtil.polygonArea(cleaned)) - 25) < 1e-6);
    const noisy = [...square(0, 0, 10), { x: 0, y: 0.01 }];
    assert.equal(SvgNest.cleanPolygon(noisy).length, 4);
    assert.equal(SvgNest.cleanPolygon([{ x: 0, y: 0 }]), null);
  });

  test('clean-up keeps fine detail wherever a polygon lies and refuses what no grid holds', () => {
    SvgNest.config({ curveTolerance: 0.01 });
    // A 0.02 notch survives on a part far from the origin and on a large part, whose grid is
    // coarser but still far finer than any curve tolerance.
    for (const [x, size] of [[1e9, 10], [0, 40000], [-3e6, 0.5]]) {
      const notched = [{ x, y: 0 }, { x: x + size, y: 0 }, { x: x + size, y: size }, { x: x + size / 2 + 0.02, y: size }, { x: x + size / 2, y: size - 0.02 }, { x, y: size }];
      const cleaned = SvgNest.cleanPolygon(notched);
      assert.equal(cleaned.length, 6, `${x} ${size}`);
      for (const point of notched) assert.ok(cleaned.some((q) => Math.abs(q.x - point.x) < 1e-3 && Math.abs(q.y - point.y) < 1e-3), `${x} ${size}`);
    }
    for (const polygon of [square(0, 0, 1e13), [{ x: 0, y: 0 }, { x: 1, y: NaN }, { x: 0, y: 1 }], [{ x: 0, y: 0 }, { x: Infinity, y: 0 }, { x: 0, y: 1 }]]) {
      assert.throws(() => SvgNest.cleanPolygon(polygon), /Coordinate outside allowed range/);
    }
  });
});
