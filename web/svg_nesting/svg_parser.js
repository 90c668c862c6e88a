// SVG nesting utilities: `SvgParser`, the page's SVG part parser. It loads a drawing through
// the safe SVG boundary, bakes every transform into the coordinates of the shapes, brings the
// shapes to the top level, drops what is not a shape, splits compound paths into one path per
// subpath and turns a shape into a polygon within the curve tolerance (the largest distance
// between a curve and its polygon, in the drawing's units). Uses `BrennholtSvg`, `Matrix`,
// `GeometryUtil`, `SvgPathData` and the attribute rules of `BrennholtSvgMetadata`.
//
// `pathToAbsolute` and `splitPath` also serve on their own: the source import runs them before
// anything else, so that compound paths split the way a CorelDRAW selection does while every
// curve stays a curve.
(function installSvgParser(global) {
  'use strict';

  const SVG_NS = 'http://www.w3.org/2000/svg';
  const SHAPES = new Set(['svg', 'circle', 'ellipse', 'path', 'polygon', 'polyline', 'rect', 'line']);
  const TRANSFORM_CARRIERS = new Set(['g', 'svg', 'defs', 'clipPath']);
  // Closing points of a contour that repeat its first point within this distance are dropped.
  const POINT_TOLERANCE = 0.005;
  const MOVE_BATCH = 4096;

  let tolerance = 2;
  let svgRoot = null;
  const pathData = () => global.SvgPathData;
  // The segments last read from or written into a path, with the data they belong to: baking,
  // splitting and polygonising each need them, and reading is the costly part. Kept on the
  // element under a symbol: a weak map of tens of thousands of paths slows every collection.
  const SEGMENTS = Symbol('brennholt path segments');

  function segmentsOf(path) {
    const d = path.getAttribute('d') ?? '';
    const cached = path[SEGMENTS];
    if (cached && cached.d === d) return cached.segments;
    const segments = pathData().read(d);
    path[SEGMENTS] = { d, segments };
    return segments;
  }

  const number = (element, name, fallback = Number.NaN) => {
    const value = Number.parseFloat(element.getAttribute(name));
    return Number.isNaN(value) ? fallback : value;
  };

  function config(options = {}) {
    const value = Number(options?.tolerance);
    if (Number.isFinite(value) && value > 0) tolerance = value;
  }

  function getTolerance() {
    return tolerance;
  }

  function load(text) {
    if (text === undefined || text === null || String(text) === '') throw new Error('invalid SVG string');
    const boundary = global.BrennholtSvg;
    if (typeof boundary?.parse !== 'function') throw new Error('Invalid SVG');
    const root = boundary.parse(String(text))?.documentElement;
    if (!root || root.localName !== 'svg') throw new Error('SVG has no children');
    svgRoot = root;
    return root;
  }

  function getStyle() {
    if (!svgRoot) return false;
    return [...svgRoot.children].find((child) => child.localName === 'style') ?? false;
  }

  // --- Baking transforms -------------------------------------------------------------------

  function keepsOnRewrite(name) {
    if (name === 'id' || name === 'class') return true;
    return global.BrennholtSvgMetadata.keptOnShapeRewrite(name);
  }

  // A new element in place of `element`, carrying its id, class and system labels.
  function replaceWith(element, localName) {
    const replacement = element.ownerDocument.createElementNS(SVG_NS, localName);
    for (const attribute of [...element.attributes]) {
      if (keepsOnRewrite(attribute.name)) replacement.setAttributeNS(attribute.namespaceURI, attribute.name, attribute.value);
    }
    element.replaceWith(replacement);
    return replacement;
  }

  // Relative size of the numeric noise that still counts a matrix as a plain turn and scale.
  const SIMILARITY_EPSILON = 1e-12;

  // Whether the matrix keeps circles circles (a turn, a uniform scale, perhaps a mirror).
  function keepsCircles({ a, b, c, d }) {
    const size = a * a + b * b + c * c + d * d;
    return Math.abs(a * a + c * c - (b * b + d * d)) <= SIMILARITY_EPSILON * size && Math.abs(a * b + c * d) <= SIMILARITY_EPSILON * size;
  }

  // How the matrix maps an arc's radii, turn and sweep. A turn with a uniform scale, which is
  // what drawings put on curves, turns the arc's ellipse with the matrix and scales its radii.
  // Any other matrix (a mirror, unequal scales, a skew) maps the ellipse onto another ellipse,
  // read off the principal axes of (L·E)(L·E)ᵀ, where L is the matrix's linear part and E the
  // ellipse's own turn and radii; a mirror also reverses the direction of travel.
  function arcMapping(m) {
    const { a, b, c, d } = m;
    const size = Math.abs(a) + Math.abs(b) + Math.abs(c) + Math.abs(d);
    if (Math.abs(a - d) <= SIMILARITY_EPSILON * size && Math.abs(b + c) <= SIMILARITY_EPSILON * size) {
      const rotation = (Math.atan2(b, d) * 180) / Math.PI;
      const scale = Math.hypot(a, c);
      return (s) => ({ r1: s.r1 * scale, r2: s.r2 * scale, angle: s.angle + rotation, sweep: s.sweep });
    }
    const mirrored = a * d - b * c < 0;
    return (s) => {
      const phi = (s.angle * Math.PI) / 180;
      const cos = Math.cos(phi);
      const sin = Math.sin(phi);
      // The columns of L·E: the images of the ellipse's two semi-axes.
      const ux = (a * cos + c * sin) * s.r1;
      const uy = (b * cos + d * sin) * s.r1;
      const vx = (c * cos - a * sin) * s.r2;
      const vy = (d * cos - b * sin) * s.r2;
      const p = ux * ux + vx * vx;
      const q = ux * uy + vx * vy;
      const r = uy * uy + vy * vy;
      const mean = (p + r) / 2;
      const root = Math.hypot((p - r) / 2, q);
      return {
        r1: Math.sqrt(mean + root),
        r2: Math.sqrt(Math.max(0, mean - root)),
        angle: (Math.atan2(2 * q, p - r) * 90) / Math.PI,
        sweep: mirrored ? !s.sweep : s.sweep,
      };
    };
  }

  function bakePath(path, m) {
    const { newPen, advance, absolute, segmentText } = pathData();
    const { a, b, c, d, e, f } = m;
    const mapArc = arcMapping(m);
    const pen = newPen();
    const baked = [];
    for (const segment of segmentsOf(path)) {
      const s = absolute(segment, pen);
      let { x, y } = s;
      if (s.letter === 'H') y = pen.y;
      else if (s.letter === 'V') x = pen.x;
      const tx = a * x + c * y + e;
      const ty = b * x + d * y + f;
      switch (s.letter) {
        case 'M': case 'L': case 'T':
          baked.push({ letter: s.letter, x: tx, y: ty });
          break;
        case 'H': case 'V':
          baked.push({ letter: 'L', x: tx, y: ty });
          break;
        case 'C':
          baked.push({
            letter: 'C',
            x1: a * s.x1 + c * s.y1 + e, y1: b * s.x1 + d * s.y1 + f,
            x2: a * s.x2 + c * s.y2 + e, y2: b * s.x2 + d * s.y2 + f,
            x: tx, y: ty,
          });
          break;
        case 'S':
          baked.push({ letter: 'S', x2: a * s.x2 + c * s.y2 + e, y2: b * s.x2 + d * s.y2 + f, x: tx, y: ty });
          break;
        case 'Q':
          baked.push({ letter: 'Q', x1: a * s.x1 + c * s.y1 + e, y1: b * s.x1 + d * s.y1 + f, x: tx, y: ty });
          break;
        case 'A': {
          const { r1, r2, angle, sweep } = mapArc(s);
          baked.push({ letter: 'A', r1, r2, angle, largeArc: s.largeArc, sweep, x: tx, y: ty });
          break;
        }
        default:
          baked.push({ letter: segment.letter }); // a close keeps its own letter
      }
      advance(segment, pen);
    }
    // The segments one after another without separators: "M 1 2L 3 4z".
    let text = '';
    for (const segment of baked) text += segmentText(segment);
    path.setAttribute('d', text);
    path.removeAttribute('transform');
    path[SEGMENTS] = { d: text, segments: baked };
  }

  function bakePoints(element, m) {
    let text = '';
    for (const point of readPoints(element.getAttribute('points'))) {
      const q = m.apply(point.x, point.y);
      text += `${q.x},${q.y} `;
    }
    element.setAttribute('points', text);
    element.removeAttribute('transform');
  }

  // An ellipse as a path of two half arcs, in place of `element` and with its labels.
  function ellipseAsPath(element, cx, cy, rx, ry) {
    const path = replaceWith(element, 'path');
    path.setAttribute('d', `M ${cx - rx},${cy} A ${rx} ${ry} 0 1 0 ${cx + rx},${cy} A ${rx} ${ry} 0 1 0 ${cx - rx},${cy} Z`);
    return path;
  }

  function bakeShape(element, m) {
    switch (element.localName) {
      case 'ellipse': {
        const cx = number(element, 'cx', 0);
        const cy = number(element, 'cy', 0);
        bakePath(ellipseAsPath(element, cx, cy, number(element, 'rx'), number(element, 'ry')), m);
        return;
      }
      case 'path':
        bakePath(element, m);
        return;
      case 'circle': {
        const cx = number(element, 'cx', 0);
        const cy = number(element, 'cy', 0);
        const r = number(element, 'r');
        // Under unequal scales or a skew a circle becomes an ellipse, which only a path holds.
        if (!keepsCircles(m)) {
          bakePath(ellipseAsPath(element, cx, cy, r, r), m);
          return;
        }
        const centre = m.apply(cx, cy);
        element.setAttribute('cx', String(centre.x));
        element.setAttribute('cy', String(centre.y));
        element.setAttribute('r', String(r * Math.hypot(m.a, m.c)));
        element.removeAttribute('transform');
        return;
      }
      case 'line': {
        const a = m.apply(number(element, 'x1', 0), number(element, 'y1', 0));
        const b = m.apply(number(element, 'x2', 0), number(element, 'y2', 0));
        element.setAttribute('x1', String(a.x));
        element.setAttribute('y1', String(a.y));
        element.setAttribute('x2', String(b.x));
        element.setAttribute('y2', String(b.y));
        element.removeAttribute('transform');
        return;
      }
      case 'rect': {
        const corners = rectCorners(element);
        const polygon = replaceWith(element, 'polygon');
        polygon.setAttribute('points', corners.map((c) => `${c.x},${c.y} `).join(''));
        bakePoints(polygon, m);
        return;
      }
      case 'polygon':
      case 'polyline':
        bakePoints(element, m);
        return;
      default:
        // Other elements keep their own transform.
    }
  }

  // Depth first from the root; the walk keeps its own stack, so deep nesting cannot exhaust
  // the call stack. Composing matrices equals reading the inherited and own transform lists
  // as one list, without building ever longer texts down a deep tree.
  function bakeTransforms(root) {
    const stack = [[root, new global.Matrix()]];
    while (stack.length > 0) {
      const [element, inherited] = stack.pop();
      const own = element.getAttribute('transform');
      const matrix = own ? inherited.multiply(global.Matrix.fromTransformText(own)) : inherited;
      if (TRANSFORM_CARRIERS.has(element.localName)) {
        element.removeAttribute('transform');
        for (const child of element.children) stack.push([child, matrix]);
      } else if (!matrix.isIdentity()) {
        bakeShape(element, matrix);
      }
    }
  }

  // --- Cleaning ----------------------------------------------------------------------------

  // Every element but an `svg` hands its child nodes to its parent, deepest first. Elements
  // without child nodes have nothing to hand on and are left out of the walk.
  function flatten(root) {
    const preorder = [];
    const stack = [root];
    while (stack.length > 0) {
      const element = stack.pop();
      preorder.push(element);
      for (const child of element.children) if (child.firstChild) stack.push(child);
    }
    for (let i = preorder.length - 1; i > 0; i--) {
      const element = preorder[i];
      if (element.localName === 'svg') continue;
      const parent = element.parentNode;
      // Moved in batches: one call per batch, not per node. Text and comments would only be
      // filtered out at their new place, so they go at once.
      const children = [...element.children];
      for (let at = 0; at < children.length; at += MOVE_BATCH) parent.append(...children.slice(at, at + MOVE_BATCH));
      if (element.firstChild) element.textContent = '';
    }
  }

  // Leaves that are not shapes go: emptied groups, definitions, text and comment nodes.
  function filter(root) {
    const leaves = [];
    const stack = [root];
    while (stack.length > 0) {
      const node = stack.pop();
      if (!node.firstChild) {
        if (node !== root && !(node.nodeType === 1 && SHAPES.has(node.localName))) leaves.push(node);
        continue;
      }
      for (let child = node.firstChild; child; child = child.nextSibling) stack.push(child);
    }
    for (const node of leaves) node.remove();
  }

  function clean() {
    if (!svgRoot) throw new Error('SVG has no children');
    bakeTransforms(svgRoot);
    flatten(svgRoot);
    filter(svgRoot);
    for (const path of [...svgRoot.getElementsByTagNameNS(SVG_NS, 'path')].reverse()) splitPath(path);
    return svgRoot;
  }

  // --- Curve-preserving path steps ---------------------------------------------------------

  function isPath(element) {
    return Boolean(element) && element.nodeType === 1 && element.localName === 'path';
  }

  function pathToAbsolute(path) {
    if (!isPath(path)) throw new Error('invalid path');
    const { write, newPen, advance, absolute } = pathData();
    const pen = newPen();
    const segments = segmentsOf(path).map((segment) => {
      const result = absolute(segment, pen);
      advance(segment, pen);
      return result;
    });
    path.setAttribute('d', write(segments));
  }

  const isMove = (segment) => segment.letter === 'M' || segment.letter === 'm';

  // One path per subpath, each a shallow copy of the path (its id included; the caller makes
  // ids unique). Each piece starts with an absolute move, so relative segments keep their
  // meaning; pieces that hold only a move are dropped.
  function splitPath(path) {
    if (!isPath(path) || !path.parentNode) return false;
    const { segmentText, newPen, advance } = pathData();
    const segments = segmentsOf(path);
    if (!segments.slice(1).some(isMove)) return false;

    const pieces = [];
    const pen = newPen();
    for (const segment of segments) {
      advance(segment, pen);
      if (isMove(segment)) pieces.push([`M ${pen.x} ${pen.y}`]);
      else pieces.at(-1).push(segmentText(segment));
    }
    const inserted = [];
    for (const texts of pieces) {
      if (texts.length < 2) continue;
      const piece = path.cloneNode(false);
      piece.setAttribute('d', texts.join(' '));
      path.parentNode.insertBefore(piece, path);
      inserted.push(piece);
    }
    path.remove();
    return inserted;
  }

  // --- Polygons ----------------------------------------------------------------------------

  function readPoints(text) {
    const numbers = String(text ?? '').trim().split(/[\s,]+/).filter((part) => part !== '').map(Number.parseFloat);
    const points = [];
    for (let i = 0; i + 1 < numbers.length; i += 2) points.push({ x: numbers[i], y: numbers[i + 1] });
    return points;
  }

  function rectCorners(rect) {
    const x = number(rect, 'x', 0);
    const y = number(rect, 'y', 0);
    const w = number(rect, 'width');
    const h = number(rect, 'height');
    return [{ x, y }, { x: x + w, y }, { x: x + w, y: y + h }, { x, y: y + h }];
  }

  // ⌈2π / acos(1 − tolerance / r)⌉ points keep every chord within the tolerance of the circle.
  function ellipsePoints(cx, cy, rx, ry) {
    const r = Math.max(rx, ry);
    if (!(r >= tolerance / 2)) return [];
    const wanted = Math.ceil((2 * Math.PI) / Math.acos(1 - tolerance / r));
    const count = Number.isNaN(wanted) ? 3 : Math.min(global.GeometryUtil.MAX_CURVE_PIECES, Math.max(3, wanted));
    const points = [];
    for (let i = 0; i < count; i++) {
      const angle = (i * 2 * Math.PI) / count;
      points.push({ x: cx + rx * Math.cos(angle), y: cy + ry * Math.sin(angle) });
    }
    return points;
  }

  function pathPoints(path) {
    const { newPen, advance, absolute } = pathData();
    const geometry = global.GeometryUtil;
    const points = [];
    const pen = newPen();
    let previous = '';
    let quadraticControl = null;
    let cubicControl = null;
    const addAfterFirst = (line) => {
      for (let i = 1; i < line.length; i++) points.push(line[i]);
    };
    const reflect = (control) => ({ x: 2 * pen.x - control.x, y: 2 * pen.y - control.y });

    for (const segment of segmentsOf(path)) {
      const s = absolute(segment, pen);
      const current = { x: pen.x, y: pen.y };
      const end = { x: s.x, y: s.y };
      switch (s.letter) {
        case 'M':
        case 'L':
          points.push(end);
          break;
        case 'H':
          points.push({ x: s.x, y: pen.y });
          break;
        case 'V':
          points.push({ x: pen.x, y: s.y });
          break;
        case 'Q':
          quadraticControl = { x: s.x1, y: s.y1 };
          addAfterFirst(geometry.linearizeQuadratic(current, quadraticControl, end, tolerance));
          break;
        case 'T':
          quadraticControl = previous === 'Q' || previous === 'T' ? reflect(quadraticControl) : current;
          addAfterFirst(geometry.linearizeQuadratic(current, quadraticControl, end, tolerance));
          break;
        case 'C':
          cubicControl = { x: s.x2, y: s.y2 };
          addAfterFirst(geometry.linearizeCubic(current, { x: s.x1, y: s.y1 }, cubicControl, end, tolerance));
          break;
        case 'S': {
          const first = previous === 'C' || previous === 'S' ? reflect(cubicControl) : current;
          cubicControl = { x: s.x2, y: s.y2 };
          addAfterFirst(geometry.linearizeCubic(current, first, cubicControl, end, tolerance));
          break;
        }
        case 'A':
          addAfterFirst(geometry.linearizeArc(current, end, s.r1, s.r2, s.angle, s.largeArc, s.sweep, tolerance));
          break;
        default: // a close adds no point
      }
      previous = s.letter.toUpperCase();
      advance(segment, pen);
    }
    return points;
  }

  function polygonify(element) {
    if (!element || element.nodeType !== 1) return [];
    let points;
    switch (element.localName) {
      case 'polygon':
      case 'polyline':
        points = readPoints(element.getAttribute('points'));
        break;
      case 'rect':
        points = rectCorners(element);
        break;
      case 'circle': {
        const r = number(element, 'r');
        points = ellipsePoints(number(element, 'cx', 0), number(element, 'cy', 0), r, r);
        break;
      }
      case 'ellipse':
        points = ellipsePoints(number(element, 'cx', 0), number(element, 'cy', 0), number(element, 'rx'), number(element, 'ry'));
        break;
      case 'path':
        points = pathPoints(element);
        break;
      default:
        return [];
    }
    while (points.length > 1) {
      const first = points[0];
      const last = points.at(-1);
      if (Math.abs(first.x - last.x) >= POINT_TOLERANCE || Math.abs(first.y - last.y) >= POINT_TOLERANCE) break;
      points.pop();
    }
    // A contour with a coordinate that is not a number has no shape to nest.
    if (points.some((p) => !Number.isFinite(p.x) || !Number.isFinite(p.y))) return [];
    return points;
  }

  global.SvgParser = Object.freeze({
    config,
    getTolerance,
    load,
    getStyle,
    clean,
    pathToAbsolute,
    splitPath,
    polygonify,
  });
})(typeof window !== 'undefined' ? window : globalThis);
