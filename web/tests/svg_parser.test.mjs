// The SVG part parser: path data, transform lists, baking transforms into the shapes, cleaning
// the drawing into top-level shapes, splitting compound paths, and polygons within the curve
// tolerance checked against densely sampled exact curves.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { describe, test } from 'node:test';

import { SVG_SCRIPTS, scriptWindow } from './page_harness.mjs';

const alerts = [];
const window = scriptWindow(SVG_SCRIPTS, {
  before(w) {
    w.ClipperLib = createRequire(import.meta.url)('clipper-lib');
    w.alert = (message) => alerts.push(message);
  },
});
const { SvgParser, SvgPathData, SvgNest, Matrix } = window;
const plain = (value) => JSON.parse(JSON.stringify(value));
const svg = (body) => `<svg xmlns="http://www.w3.org/2000/svg">${body}</svg>`;

// The cleaned drawing's shapes, with the tolerance set for the call.
function cleanShapes(body, tolerance = 0.1) {
  SvgParser.config({ tolerance });
  SvgParser.load(svg(body));
  return [...SvgParser.clean().children];
}

function pathElement(d) {
  return cleanShapes(`<path d="${d}"/>`)[0];
}

function distanceToSegment(p, a, b) {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const t = Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy || 1)));
  return Math.hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}
function distanceToPolyline(p, line) {
  let best = Infinity;
  for (let i = 1; i < line.length; i++) best = Math.min(best, distanceToSegment(p, line[i - 1], line[i]));
  return best;
}

describe('SVG part parser', () => {
  test('path data reads like the browsers read it', () => {
    const letters = (d) => SvgPathData.read(d).map((s) => s.letter).join('');
    const cases = [
      ['M10-20L.5.5 1e1 2E-1', 'MLL', [10, -20, 0.5, 0.5, 10, 0.2]],
      ['m1,2 3,4 5 6z', 'mllz', [1, 2, 3, 4, 5, 6]],
      ['M0 0 a5 5 0 1150 50', 'Ma', [0, 0, 5, 5, 0, true, true, 50, 50]],
      ['M0 0 L10', 'M', [0, 0]],
      ['L10 10', '', []],
      ['M0 0 Z 5 5', 'MZ', [0, 0]],
      ['M0 0 h10 v-5 H2 V1 c1 2 3 4 5 6 s1 2 3 4 q1 2 3 4 t5 6', 'MhvHVcsqt', null],
      ['', '', []],
    ];
    for (const [d, expected, values] of cases) {
      assert.equal(letters(d), expected, d);
      if (values) {
        const read = SvgPathData.read(d).flatMap((s) => Object.entries(s).filter(([k]) => k !== 'letter').map(([, v]) => v));
        assert.deepEqual(plain(read), values, d);
      }
    }

    // Every number reads to the same double as the language's own reading of it.
    let seed = 7;
    const random = (n) => {
      seed = (seed * 48271) % 2147483647;
      return seed % n;
    };
    const digits = (count) => Array.from({ length: count }, () => random(10)).join('');
    for (let i = 0; i < 20000; i++) {
      const whole = digits(random(12));
      const fraction = random(3) === 0 ? '' : `.${digits(1 + random(12))}`;
      const exponent = random(6) === 0 ? `e${['', '-', '+'][random(3)]}${digits(1 + random(2))}` : '';
      const text = `${['', '-', '+'][random(3)]}${whole || (fraction ? '' : '0')}${fraction}${exponent}`;
      const [move] = SvgPathData.read(`M${text} 0`);
      assert.ok(Object.is(move.x, Number(text)), text);
    }
  });

  test('transform lists read into one matrix; damaged operations drop out', () => {
    const cases = [
      ['translate(10,20) scale(2)', [2, 0, 0, 2, 10, 20]],
      ['translate(10)', [1, 0, 0, 1, 10, 0]],
      ['scale(2 3)', [2, 0, 0, 3, 0, 0]],
      ['rotate(90 10 10)', [0, 1, -1, 0, 20, 0]],
      ['matrix(1,2,3,4,5,6)', [1, 2, 3, 4, 5, 6]],
      ['skewX(45)', [1, 0, 1, 1, 0, 0]],
      ['translate(1,2,3) scale(2) rotate(1,2)', [2, 0, 0, 2, 0, 0]],
      ['translate(x 5)', [1, 0, 0, 1, 0, 5]],
      ['', [1, 0, 0, 1, 0, 0]],
    ];
    for (const [text, expected] of cases) {
      const m = Matrix.fromTransformText(text).toArray().map((v) => Math.round(v * 1e9) / 1e9 + 0);
      assert.deepEqual(plain(m), expected, text);
    }
  });

  test('transforms are baked into the shapes, which keep their labels', () => {
    const shapes = cleanShapes(`
      <g transform="translate(10,20) scale(2)">
        <circle cx="5" cy="5" r="3" data-brennholt-source-order="0"/>
        <g transform="rotate(90)">
          <rect id="r" x="1" y="1" width="4" height="2" rx="1" fill="red" data-brennholt-source-order="7" data-velmora-corel-id="c7"/>
        </g>
        <line x1="0" y1="0" x2="1" y2="0"/>
        <polyline points="0,0 1,1"/>
      </g>`);
    const circle = shapes.find((s) => s.localName === 'circle');
    assert.deepEqual(['cx', 'cy', 'r', 'transform'].map((name) => circle.getAttribute(name)), ['20', '30', '6', null]);
    const polygon = shapes.find((s) => s.localName === 'polygon');
    assert.equal(polygon.id, 'r');
    assert.equal(polygon.getAttribute('data-brennholt-source-order'), '7');
    assert.equal(polygon.getAttribute('data-velmora-corel-id'), 'c7');
    assert.equal(polygon.getAttribute('fill'), null, 'a replaced element keeps only its id, class and labels');
    const corners = SvgParser.polygonify(polygon).map((p) => [Math.round(p.x * 1e9) / 1e9, Math.round(p.y * 1e9) / 1e9]);
    assert.deepEqual(plain(corners), [[8, 22], [8, 30], [4, 30], [4, 22]]);
    const line = shapes.find((s) => s.localName === 'line');
    assert.deepEqual(['x1', 'y1', 'x2', 'y2'].map((name) => line.getAttribute(name)), ['10', '20', '12', '20']);
    assert.equal(shapes.find((s) => s.localName === 'polyline').getAttribute('points'), '10,20 12,22 ');
  });

  test('a baked path, ellipse and circle draw what the transform drew', () => {
    const d = 'M10 10 h20 v10 l-5 5 c-2 2 -4 2 -6 0 s-4 -2 -6 0 q-3 -3 -3 -8 t2 -4 a4 4 0 0 1 8 0 A12 5 35 1 0 40 12 z';
    const reference = SvgParser.polygonify(pathElement(d));
    // A turn with a uniform scale keeps arcs as they are; mirrors, unequal scales and skews
    // map each arc's ellipse onto another one.
    const transforms = [
      'translate(7 -3) rotate(30) scale(1.5)',
      'translate(0 100) scale(1 -1)',
      'rotate(20) scale(-1.5 1.5)',
      'scale(2 0.5) rotate(15)',
      'skewX(30) translate(3 4)',
    ];
    for (const transform of transforms) {
      const m = Matrix.fromTransformText(transform);
      const [baked] = cleanShapes(`<g transform="${transform}"><path d="${d}"/></g>`, 0.1);
      assert.equal(baked.getAttribute('transform'), null);
      assert.doesNotMatch(baked.getAttribute('d'), /[a-y]/, 'every segment is absolute, lines replace h and v');
      const polygon = SvgParser.polygonify(baked);
      // Curves are flattened after the transform, so compare shapes, not point lists.
      for (const point of reference.map((p) => m.apply(p.x, p.y))) {
        assert.ok(distanceToPolyline(point, [...polygon, polygon[0]]) < 0.25, `${transform}: ${point.x},${point.y}`);
      }
    }

    const [moved] = cleanShapes('<path d="M0 0 h5 V3 a2 1 10 0 1 -5 0 z" transform="translate(10 20) scale(2)"/>');
    assert.equal(moved.getAttribute('d'), 'M 10 20L 20 20L 20 26A 4 2 10 0 1 10 26z');

    const [ellipse] = cleanShapes('<ellipse cx="5" cy="5" rx="4" ry="2" class="k" transform="rotate(90 5 5)"/>', 0.01);
    assert.equal(ellipse.localName, 'path');
    assert.equal(ellipse.getAttribute('class'), 'k');
    for (const p of SvgParser.polygonify(ellipse)) {
      // Turned a quarter: x spans 2 around 5, y spans 4.
      const level = ((p.x - 5) / 2) ** 2 + ((p.y - 5) / 4) ** 2;
      assert.ok(Math.abs(level - 1) < 1e-9, `${p.x},${p.y}`);
    }

    // Stretched, a circle becomes an ellipse; mirrored, it stays a circle.
    const [stretched] = cleanShapes('<circle cx="1" cy="2" r="3" data-brennholt-source-order="4" transform="scale(2 1)"/>', 0.01);
    assert.deepEqual([stretched.localName, stretched.getAttribute('data-brennholt-source-order')], ['path', '4']);
    for (const p of SvgParser.polygonify(stretched)) assert.ok(Math.abs(((p.x - 2) / 6) ** 2 + ((p.y - 2) / 3) ** 2 - 1) < 1e-9);
    const [mirrored] = cleanShapes('<circle cx="1" cy="2" r="3" transform="scale(-2 2)"/>');
    assert.deepEqual(['cx', 'cy', 'r'].map((name) => mirrored.getAttribute(name)), ['-2', '4', '6']);
  });

  test('cleaning leaves only shapes at the top level', () => {
    const shapes = cleanShapes(`
      <title>t</title><defs><linearGradient id="g"/></defs>
      <g><g><g><path d="M0 0 L1 0 L1 1 Z"/></g></g><text>hello</text><!-- note --></g>
      <use href="#x"/><rect width="2" height="2"/>
      <svg x="5"><g><circle r="4"/></g></svg>`);
    assert.deepEqual(shapes.map((s) => s.localName).sort(), ['path', 'rect', 'svg']);
    assert.deepEqual([...shapes.find((s) => s.localName === 'svg').childNodes].map((n) => n.localName), ['circle']);
    assert.equal(SvgParser.getStyle(), false);
  });

  test('compound paths split into their subpaths', () => {
    SvgParser.load(svg('<g><path id="p" fill="red" data-brennholt-source-order="3" d="M0 0 L10 0 L10 10 Z M20 0 l10 0 l0 10 z"/></g>'));
    const group = SvgParser.clean();
    const pieces = [...group.children];
    assert.deepEqual(pieces.map((p) => p.getAttribute('d')), ['M 0 0 L 10 0 L 10 10 z', 'M 20 0 l 10 0 l 0 10 z']);
    for (const piece of pieces) {
      assert.deepEqual([piece.id, piece.getAttribute('fill'), piece.getAttribute('data-brennholt-source-order')], ['p', 'red', '3']);
    }

    const doc = SvgParser.load(svg('<path d="M0 0 L10 10 M20 20"/><path d="M10 10 l20 0 l0 20 z m5 7 l3 0 z"/><path d="M0 0 L1 1"/>'));
    const [lone, relative, single] = [...doc.children];
    assert.deepEqual(plain(SvgParser.splitPath(lone).map((p) => p.getAttribute('d'))), ['M 0 0 L 10 10']);
    assert.deepEqual(plain(SvgParser.splitPath(relative).map((p) => p.getAttribute('d'))), ['M 10 10 l 20 0 l 0 20 z', 'M 15 17 l 3 0 z']);
    assert.equal(SvgParser.splitPath(single), false);
    assert.equal(SvgParser.splitPath(window.document.createElementNS('http://www.w3.org/2000/svg', 'path')), false);
  });

  test('paths become absolute; only paths do', () => {
    const doc = SvgParser.load(svg('<path d="M10 10 l20 0 h5 v5 c1 1 2 2 3 3 s1 1 2 2 q1 1 2 2 t1 1 a5 5 30 0 1 5 5 z m5 7 l3 0"/><rect/>'));
    const [path, rect] = [...doc.children];
    SvgParser.pathToAbsolute(path);
    assert.equal(
      path.getAttribute('d'),
      'M 10 10 L 30 10 H 35 V 15 C 36 16 37 17 38 18 S 39 19 40 20 Q 41 21 42 22 T 43 23 A 5 5 30 0 1 48 28 z M 15 17 L 18 17',
    );
    assert.throws(() => SvgParser.pathToAbsolute(rect), /invalid path/);
    assert.throws(() => SvgParser.pathToAbsolute(null), /invalid path/);
  });

  test('polygons of the simple shapes', () => {
    const polygon = (body, tolerance) => SvgParser.polygonify(cleanShapes(body, tolerance)[0]);
    assert.equal(polygon('<path d="M0 0 L10 0 L10 10 L0 10 L0 0 Z"/>').length, 4);
    assert.equal(polygon('<circle cx="0" cy="0" r="100"/>', 2).length, Math.ceil((2 * Math.PI) / Math.acos(0.98)));
    assert.equal(polygon('<circle r="100"/>', 2).length, 32);
    assert.equal(polygon('<circle r="0.9"/>', 2).length, 0, 'below half the tolerance');
    assert.equal(polygon('<circle r="1"/>', 2).length, 3);
    assert.deepEqual(plain(polygon('<rect x="1" y="2" width="3" height="4"/>')), [{ x: 1, y: 2 }, { x: 4, y: 2 }, { x: 4, y: 6 }, { x: 1, y: 6 }]);
    assert.deepEqual(plain(polygon('<polygon points="0,0 5,0 5,5 0,0.004"/>')), [{ x: 0, y: 0 }, { x: 5, y: 0 }, { x: 5, y: 5 }]);
    const ellipse = polygon('<ellipse cx="0" cy="0" rx="10" ry="5"/>', 0.5);
    assert.ok(ellipse.every((p) => Math.abs((p.x / 10) ** 2 + (p.y / 5) ** 2 - 1) < 1e-9));
    assert.deepEqual(plain(SvgParser.polygonify(window.document.createElement('div'))), []);
  });

  test('curves stay within the tolerance of the exact curve', () => {
    const cubic = (p0, c1, c2, p3) => (t) => {
      const u = 1 - t;
      const f = (k) => u * u * u * p0[k] + 3 * u * u * t * c1[k] + 3 * u * t * t * c2[k] + t * t * t * p3[k];
      return { x: f(0), y: f(1) };
    };
    const quadratic = (p0, c, p2) => (t) => {
      const u = 1 - t;
      const f = (k) => u * u * p0[k] + 2 * u * t * c[k] + t * t * p2[k];
      return { x: f(0), y: f(1) };
    };
    // An arc given in centre form, drawn from its end points.
    const arc = (cx, cy, rx, ry, phiDeg, from, sweepAngle) => {
      const phi = (phiDeg * Math.PI) / 180;
      const at = (theta) => ({
        x: cx + rx * Math.cos(phi) * Math.cos(theta) - ry * Math.sin(phi) * Math.sin(theta),
        y: cy + rx * Math.sin(phi) * Math.cos(theta) + ry * Math.cos(phi) * Math.sin(theta),
      });
      const a = at(from);
      const b = at(from + sweepAngle);
      const flags = `${Math.abs(sweepAngle) > Math.PI ? 1 : 0} ${sweepAngle > 0 ? 1 : 0}`;
      return { d: `M ${a.x} ${a.y} A ${rx} ${ry} ${phiDeg} ${flags} ${b.x} ${b.y}`, curve: (t) => at(from + t * sweepAngle) };
    };
    const cases = [
      { d: 'M0 0 C 0 100 100 100 100 0', curve: cubic([0, 0], [0, 100], [100, 100], [100, 0]) },
      { d: 'M0 0 C 300 0 -200 0 100 0', curve: cubic([0, 0], [300, 0], [-200, 0], [100, 0]) }, // overshoots along its chord
      { d: 'M0 0 C 300 50 -200 50 100 0', curve: cubic([0, 0], [300, 50], [-200, 50], [100, 0]) },
      { d: 'M0 0 c 10 40 50 40 60 0 s 50 -40 60 0', curve: (t) => (t < 0.5 ? cubic([0, 0], [10, 40], [50, 40], [60, 0])(2 * t) : cubic([60, 0], [70, -40], [110, -40], [120, 0])(2 * t - 1)) },
      { d: 'M0 0 Q 50 100 100 0', curve: quadratic([0, 0], [50, 100], [100, 0]) },
      { d: 'M0 0 Q 25 50 50 0 T 100 0', curve: (t) => (t < 0.5 ? quadratic([0, 0], [25, 50], [50, 0])(2 * t) : quadratic([50, 0], [75, -50], [100, 0])(2 * t - 1)) },
      arc(50, 0, 50, 50, 0, Math.PI, -Math.PI),
      arc(10, 20, 80, 20, 30, 0.3, 4.5),
      arc(-5, 7, 3, 40, -70, 2, -2.5),
      arc(0, 0, 1000, 1000, 0, 0, 0.2),
    ];
    for (const tolerance of [2, 0.25, 0.01]) {
      for (const { d, curve } of cases) {
        const path = pathElement(d);
        SvgParser.config({ tolerance });
        const points = SvgParser.polygonify(path);
        // A closing point equal to the first was dropped; the check needs the whole curve.
        const end = curve(1);
        const polyline = Math.hypot(points.at(-1).x - end.x, points.at(-1).y - end.y) < 1e-9 ? points : [...points, end];
        for (let i = 0; i <= 2000; i++) {
          const exact = curve(i / 2000);
          assert.ok(distanceToPolyline(exact, polyline) <= tolerance * (1 + 1e-9) + 1e-9, `${d} at tolerance ${tolerance}`);
        }
      }
    }
  });

  test('loading refuses what is not a drawing', () => {
    for (const text of ['', undefined, null]) assert.throws(() => SvgParser.load(text), /invalid SVG string/);
    assert.throws(() => SvgParser.load('<!DOCTYPE svg [<!ENTITY a "b">]><svg xmlns="http://www.w3.org/2000/svg"/>'), /Unsupported SVG XML declaration/);
    assert.throws(() => SvgParser.load('<svg/>'), /Invalid SVG/);
  });

  test('absurd numbers give no polygon or a clear error, never a hang or an alert', () => {
    assert.deepEqual(plain(SvgParser.polygonify(pathElement('M0 0 L1e400 0 L0 1 Z'))), []);
    const huge = SvgParser.polygonify(cleanShapes('<circle r="1e300"/>', 0.01)[0]);
    assert.ok(huge.length <= window.GeometryUtil.MAX_CURVE_PIECES && huge.length >= 3);
    const curve = SvgParser.polygonify(pathElement('M0 0 C 1e200 1e200 -1e200 1e200 5 5'));
    assert.ok(curve.length <= window.GeometryUtil.MAX_CURVE_PIECES + 1);

    SvgNest.config({ curveTolerance: 0.3 });
    SvgNest.parsesvg(svg('<rect x="0" y="0" width="1e13" height="10"/>'));
    assert.throws(() => SvgNest.getParts(), /Coordinate outside allowed range/);
    assert.deepEqual(alerts, []);
  });

  test('parts of a drawing nest by containment and point at their shapes', () => {
    SvgNest.config({ curveTolerance: 0.3 });
    const root = SvgNest.parsesvg(
      svg(`<g transform="translate(100 0)">
        <path d="M0 0 h100 v100 h-100 z M10 10 h80 v80 h-80 z"/>
        <circle cx="50" cy="50" r="20"/>
      </g>
      <rect x="300" y="0" width="50" height="50" transform="rotate(45 325 25)"/>
      <line x1="0" y1="0" x2="10" y2="10"/>`),
    );
    assert.equal(SvgParser.getTolerance(), 0.3);
    const tree = (nodes) => nodes.map((node) => [root.children[node.source].localName, tree(node.children)]);
    // Flattening appends a group's shapes at the root's end: the rectangle comes first.
    assert.deepEqual(plain(tree(SvgNest.getParts())), [['polygon', []], ['path', [['path', [['circle', []]]]]]]);
  });
});
