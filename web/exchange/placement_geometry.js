// Placement geometry of the workbench: the matrix routines and the one text form in which
// placements are written ("matrix(a b c d e f)", each number snapped and written with 14
// significant digits), the path data of any drawable, the flattened rings of a group, the
// convex hull of points, and the exact transform of path data.
// Composite build, exports, reports and production output all place geometry through these.

const BH_MATRIX_KEYS = ['a', 'b', 'c', 'd', 'e', 'f'];

function __velmoraSvgMatrixIdentity() {
  return { a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 };
}

// A·B: B is applied to a point first.
function __velmoraSvgMatrixMultiply(A, B) {
  return {
    a: A.a * B.a + A.c * B.b,
    b: A.b * B.a + A.d * B.b,
    c: A.a * B.c + A.c * B.d,
    d: A.b * B.c + A.d * B.d,
    e: A.a * B.e + A.c * B.f + A.e,
    f: A.b * B.e + A.d * B.f + A.f,
  };
}

function __velmoraSvgTransformMatrix(text) {
  const trimmed = String(text ?? '').trim();
  if (trimmed === '') return __velmoraSvgMatrixIdentity();
  if (!/(matrix|translate|scale|rotate|skewX|skewY)\s*\(/.test(trimmed)) throw new Error(`Cannot consolidate SVG transform: ${text}`);
  const m = window.Matrix.fromTransformText(trimmed);
  return { a: m.a, b: m.b, c: m.c, d: m.d, e: m.e, f: m.f };
}

function bhMatrixNumberText(value) {
  let v = Number(value);
  if (Math.abs(v) < 1e-12) v = 0;
  else if (Math.abs(v - Math.round(v)) <= 1e-12) v = Math.round(v);
  return v.toPrecision(14);
}

function __velmoraSvgMatrixText(m) {
  return `matrix(${BH_MATRIX_KEYS.map((key) => bhMatrixNumberText(m[key])).join(' ')})`;
}

function bhTransformPoint(m, x, y) {
  return { x: m.a * x + m.c * y + m.e, y: m.b * x + m.d * y + m.f };
}

const bhNumberAttr = (element, name) => {
  const value = Number.parseFloat(element.getAttribute(name));
  return Number.isFinite(value) ? value : 0;
};

// The element's own geometry as path data (its transform not applied), or null.
function bhLocalPathData(element) {
  const name = String(element?.localName ?? '').toLowerCase();
  const v = (attribute) => bhNumberAttr(element, attribute);
  switch (name) {
    case 'path': {
      const d = element.getAttribute('d') ?? '';
      return d.trim() === '' ? null : d;
    }
    case 'line':
      return `M ${v('x1')} ${v('y1')} L ${v('x2')} ${v('y2')}`;
    case 'polygon':
    case 'polyline': {
      const numbers = String(element.getAttribute('points') ?? '').split(/[\s,]+/).map(Number.parseFloat).filter(Number.isFinite);
      if (numbers.length < 4) return null;
      let d = `M ${numbers[0]} ${numbers[1]}`;
      for (let i = 2; i + 1 < numbers.length; i += 2) d += ` L ${numbers[i]} ${numbers[i + 1]}`;
      return name === 'polygon' ? `${d} Z` : d;
    }
    case 'rect': {
      const [x, y, w, h] = [v('x'), v('y'), v('width'), v('height')];
      if (!(w > 0 && h > 0)) return null;
      let rx = Math.max(0, v('rx'));
      let ry = Math.max(0, v('ry'));
      if (rx === 0 && ry === 0) return `M ${x} ${y} L ${x + w} ${y} L ${x + w} ${y + h} L ${x} ${y + h} Z`;
      if (rx === 0) rx = ry;
      if (ry === 0) ry = rx;
      rx = Math.min(rx, w / 2);
      ry = Math.min(ry, h / 2);
      const arc = `A ${rx} ${ry} 0 0 1`;
      return (
        `M ${x + rx} ${y} L ${x + w - rx} ${y} ${arc} ${x + w} ${y + ry} L ${x + w} ${y + h - ry} ${arc} ${x + w - rx} ${y + h} ` +
        `L ${x + rx} ${y + h} ${arc} ${x} ${y + h - ry} L ${x} ${y + ry} ${arc} ${x + rx} ${y} Z`
      );
    }
    case 'circle':
    case 'ellipse': {
      const rx = name === 'circle' ? v('r') : v('rx');
      const ry = name === 'circle' ? v('r') : v('ry');
      if (!(rx > 0 && ry > 0)) return null;
      const [cx, cy] = [v('cx'), v('cy')];
      return `M ${cx + rx} ${cy} A ${rx} ${ry} 0 1 0 ${cx - rx} ${cy} A ${rx} ${ry} 0 1 0 ${cx + rx} ${cy} Z`;
    }
    default:
      return null;
  }
}

const BH_DRAWABLES = 'path, polygon, polyline, rect, circle, ellipse, line';

// Every ring of the drawables in `group`, in the coordinates of the group's parent (the
// group's and its descendants' transforms applied), its curves flattened to `tolerance` in
// those units: flat [x0, y0, x1, y1, …] arrays, a closed ring ending with its first point.
function bhGroupRings(group, tolerance) {
  const rings = [];
  const chain = (element) => {
    let matrix = __velmoraSvgMatrixIdentity();
    for (let node = element; node && node !== group.parentNode; node = node.parentNode) {
      if (node.getAttribute) matrix = __velmoraSvgMatrixMultiply(__velmoraSvgTransformMatrix(node.getAttribute('transform')), matrix);
    }
    return matrix;
  };
  for (const element of group.querySelectorAll(BH_DRAWABLES)) {
    const d = bhLocalPathData(element);
    if (!d) continue;
    const m = chain(element);
    const scale = Math.sqrt(Math.abs(m.a * m.d - m.b * m.c)) || 1;
    for (const subpath of bhPathSubpaths({ getAttribute: () => d }, tolerance / scale)) {
      if (subpath.points.length < 2) continue;
      const ring = [];
      for (const p of subpath.closed ? [...subpath.points, subpath.points[0]] : subpath.points) {
        const q = bhTransformPoint(m, p.x, p.y);
        ring.push(q.x, q.y);
      }
      rings.push(ring);
    }
  }
  return rings;
}

// The convex hull of points {x, y}, counter-clockwise in a y-up frame, without a closing
// repeat (monotone chain; points on its edges left out).
function bhConvexHull(points) {
  const sorted = [...points].sort((a, b) => a.x - b.x || a.y - b.y);
  const cross = (o, a, b) => (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  const chain = (list) => {
    const out = [];
    for (const p of list) {
      while (out.length >= 2 && cross(out.at(-2), out.at(-1), p) <= 0) out.pop();
      out.push(p);
    }
    out.pop();
    return out;
  };
  return [...chain(sorted), ...chain([...sorted].reverse())];
}

function bhMatrixSimilarity(m) {
  const sx = Math.hypot(m.a, m.b);
  const sy = Math.hypot(m.c, m.d);
  const dot = m.a * m.c + m.b * m.d;
  const scale = Math.max(1e-12, (sx + sy) / 2);
  if (!(sx > 1e-12 && sy > 1e-12 && Math.abs(sx - sy) <= 1e-8 * scale && Math.abs(dot) <= 1e-8 * sx * sy)) return null;
  return { scale, angle: (Math.atan2(m.b, m.a) * 180) / Math.PI, reflects: m.a * m.d - m.b * m.c < 0 };
}

const BH_PATH_ARITY = { M: 2, L: 2, H: 1, V: 1, C: 6, S: 4, Q: 4, T: 2, A: 7, Z: 0 };

// Path data in absolute M, L, Q, C, A and Z commands with every point transformed; exact for
// lines and Béziers, arcs only under a similarity. Null when that is not possible.
function bhTransformPathData(d, m) {
  const tokens = String(d ?? '').match(/[AaCcHhLlMmQqSsTtVvZz]|[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/g);
  if (!tokens) return null;
  const similarity = bhMatrixSimilarity(m);
  const out = [];
  const point = (x, y) => {
    const p = bhTransformPoint(m, x, y);
    return `${p.x} ${p.y}`;
  };
  let x = 0;
  let y = 0;
  let startX = 0;
  let startY = 0;
  let cubic = null;
  let quadratic = null;
  let command = null;
  let i = 0;
  while (i < tokens.length) {
    if (/^[A-Za-z]$/.test(tokens[i])) command = tokens[i++];
    else if (command === null || command === 'Z' || command === 'z') break;
    const upper = command.toUpperCase();
    const relative = command !== upper;
    const arity = BH_PATH_ARITY[upper];
    if (upper === 'Z') {
      out.push('Z');
      x = startX;
      y = startY;
      cubic = null;
      quadratic = null;
      continue;
    }
    if (i + arity > tokens.length || tokens.slice(i, i + arity).some((token) => /^[A-Za-z]$/.test(token))) return null;
    const n = tokens.slice(i, i + arity).map(Number);
    i += arity;
    const ox = relative ? x : 0;
    const oy = relative ? y : 0;
    let lastCubic = null;
    let lastQuadratic = null;
    switch (upper) {
      case 'M':
        x = n[0] + ox;
        y = n[1] + oy;
        startX = x;
        startY = y;
        out.push(`M ${point(x, y)}`);
        command = relative ? 'l' : 'L';
        break;
      case 'L':
        x = n[0] + ox;
        y = n[1] + oy;
        out.push(`L ${point(x, y)}`);
        break;
      case 'H':
        x = n[0] + ox;
        out.push(`L ${point(x, y)}`);
        break;
      case 'V':
        y = n[0] + oy;
        out.push(`L ${point(x, y)}`);
        break;
      case 'C':
      case 'S': {
        const first = upper === 'C' ? { x: n[0] + ox, y: n[1] + oy } : cubic ? { x: 2 * x - cubic.x, y: 2 * y - cubic.y } : { x, y };
        const k = upper === 'C' ? 2 : 0;
        lastCubic = { x: n[k] + ox, y: n[k + 1] + oy };
        x = n[k + 2] + ox;
        y = n[k + 3] + oy;
        out.push(`C ${point(first.x, first.y)} ${point(lastCubic.x, lastCubic.y)} ${point(x, y)}`);
        break;
      }
      case 'Q':
      case 'T': {
        lastQuadratic = upper === 'Q' ? { x: n[0] + ox, y: n[1] + oy } : quadratic ? { x: 2 * x - quadratic.x, y: 2 * y - quadratic.y } : { x, y };
        const k = upper === 'Q' ? 2 : 0;
        x = n[k] + ox;
        y = n[k + 1] + oy;
        out.push(`Q ${point(lastQuadratic.x, lastQuadratic.y)} ${point(x, y)}`);
        break;
      }
      case 'A': {
        if (!similarity) return null;
        x = n[5] + ox;
        y = n[6] + oy;
        const sweep = similarity.reflects ? (n[4] !== 0 ? 0 : 1) : n[4] !== 0 ? 1 : 0;
        out.push(`A ${Math.abs(n[0] * similarity.scale)} ${Math.abs(n[1] * similarity.scale)} ${n[2] + similarity.angle} ${n[3] !== 0 ? 1 : 0} ${sweep} ${point(x, y)}`);
        break;
      }
      default:
        return null;
    }
    cubic = lastCubic;
    quadratic = lastQuadratic;
  }
  return out.length > 0 ? out.join(' ') : null;
}
