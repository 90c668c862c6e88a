// Workbench page code: exact measures of one archived contour for the nesting report. The area
// comes from the contour's own curves (Béziers integrated exactly, arcs by their segment areas),
// never from the simplified polygon the engines saw; copies that differ only by translation are
// measured once.

const BH_GAUSS_NODES = [(1 - Math.sqrt(3 / 5)) / 2, 0.5, (1 + Math.sqrt(3 / 5)) / 2];
const BH_GAUSS_WEIGHTS = [5 / 18, 4 / 9, 5 / 18];
const BH_REPORT_CHORDS = 8192;

// Signed area between an SVG arc and its chord.
function bhReportArcArea(x1, y1, rx, ry, angleDegrees, largeArc, sweep, x2, y2) {
  const arc = GeometryUtil.arcCentre({ x: x1, y: y1 }, { x: x2, y: y2 }, rx, ry, angleDegrees, largeArc, sweep);
  if (arc === null) return 0;
  return (arc.rx * arc.ry * (arc.delta - Math.sin(arc.delta))) / 2;
}

// ∫ (x dy − y dx) over one polynomial segment given by its point and derivative functions.
function bhGaussLineIntegral(at, derivative) {
  let sum = 0;
  for (let k = 0; k < 3; k++) {
    const p = at(BH_GAUSS_NODES[k]);
    const q = derivative(BH_GAUSS_NODES[k]);
    sum += BH_GAUSS_WEIGHTS[k] * (p.x * q.y - p.y * q.x);
  }
  return sum;
}

// Area of a single closed subpath of path data, exact for lines, Béziers and arcs.
function bhReportPathArea(d) {
  const normal = bhTransformPathData(d, __velmoraSvgMatrixIdentity());
  if (normal === null) throw new Error('Unknown report path command');
  const tokens = normal.split(' ');
  if (tokens.some((token) => /^[A-Za-z]$/.test(token) && !'MLQCAZ'.includes(token))) throw new Error('Unknown report path command');
  const letters = tokens.filter((token) => /^[A-Z]$/.test(token));
  if (letters.filter((letter) => letter === 'M').length !== 1 || letters.at(-1) !== 'Z' || letters.slice(0, -1).includes('Z')) {
    throw new Error('Unclassified report contour');
  }
  let twice = 0;
  let arcs = 0;
  let x = 0;
  let y = 0;
  let startX = 0;
  let startY = 0;
  const line = (x2, y2) => {
    twice += x * y2 - y * x2;
    x = x2;
    y = y2;
  };
  for (let i = 0; i < tokens.length; ) {
    const letter = tokens[i++];
    const take = (count) => tokens.slice(i, (i += count)).map(Number);
    if (letter === 'M') {
      [x, y] = take(2);
      [startX, startY] = [x, y];
    } else if (letter === 'L') {
      const [x2, y2] = take(2);
      line(x2, y2);
    } else if (letter === 'Q') {
      const [cx, cy, x2, y2] = take(4);
      const [x0, y0] = [x, y];
      twice += bhGaussLineIntegral(
        (t) => ({ x: (1 - t) ** 2 * x0 + 2 * (1 - t) * t * cx + t * t * x2, y: (1 - t) ** 2 * y0 + 2 * (1 - t) * t * cy + t * t * y2 }),
        (t) => ({ x: 2 * (1 - t) * (cx - x0) + 2 * t * (x2 - cx), y: 2 * (1 - t) * (cy - y0) + 2 * t * (y2 - cy) }),
      );
      [x, y] = [x2, y2];
    } else if (letter === 'C') {
      const [c1x, c1y, c2x, c2y, x2, y2] = take(6);
      const [x0, y0] = [x, y];
      const bez = (a, b, c, e, t) => (1 - t) ** 3 * a + 3 * (1 - t) ** 2 * t * b + 3 * (1 - t) * t * t * c + t ** 3 * e;
      const der = (a, b, c, e, t) => 3 * (1 - t) ** 2 * (b - a) + 6 * (1 - t) * t * (c - b) + 3 * t * t * (e - c);
      twice += bhGaussLineIntegral(
        (t) => ({ x: bez(x0, c1x, c2x, x2, t), y: bez(y0, c1y, c2y, y2, t) }),
        (t) => ({ x: der(x0, c1x, c2x, x2, t), y: der(y0, c1y, c2y, y2, t) }),
      );
      [x, y] = [x2, y2];
    } else if (letter === 'A') {
      const [rx, ry, angle, large, sweep, x2, y2] = take(7);
      arcs += bhReportArcArea(x, y, rx, ry, angle, large !== 0, sweep !== 0, x2, y2);
      line(x2, y2);
    } else if (letter === 'Z') {
      line(startX, startY);
    } else {
      throw new Error('Unknown report path command');
    }
  }
  return Math.abs(twice / 2 + arcs);
}

// Total length of path data, flattened far below any cutting tolerance.
function bhPathDataLength(d, tolerance = 1e-4) {
  let length = 0;
  for (const subpath of bhPathSubpaths({ getAttribute: () => d }, tolerance)) {
    const p = subpath.points;
    for (let i = 1; i < p.length; i++) length += Math.hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    if (subpath.closed && p.length > 1) length += Math.hypot(p[0].x - p.at(-1).x, p[0].y - p.at(-1).y);
  }
  return length;
}

// Length under a general affine map: chords between points sampled along the untransformed
// path, then transformed.
function bhSampledTransformedLength(d, m) {
  const polylines = bhPathSubpaths({ getAttribute: () => d }, 1e-4).map((subpath) => (subpath.closed ? [...subpath.points, subpath.points[0]] : subpath.points));
  const samples = bhSamplePolylines(polylines, BH_REPORT_CHORDS).map((p) => bhTransformPoint(m, p.x, p.y));
  let length = 0;
  for (let i = 1; i < samples.length; i++) length += Math.hypot(samples[i].x - samples[i - 1].x, samples[i].y - samples[i - 1].y);
  return length;
}

var bhReportMetricCache = new Map();

// {sign, role, u, area (mm², signed), length (mm)} of one archive record, cached by template:
// copies that differ only by translation cost one measurement.
function bhReportContour(item, u) {
  const node = item.node;
  const d = bhLocalPathData(node);
  if (d === null) throw new Error('Contour measurements unavailable');
  const m = __velmoraSvgTransformMatrix(node.getAttribute('transform'));
  const sign = Number.isInteger(item.brennholtMaterialSign) ? item.brennholtMaterialSign : 1;
  const role = item.brennholtOperation || 'cut';
  const key = [d, m.a, m.b, m.c, m.d, sign, role, u].join('|');
  const cached = bhReportMetricCache.get(key);
  if (cached) return cached;
  const area = sign === 0 ? 0 : (sign * bhReportPathArea(d) * Math.abs(m.a * m.d - m.b * m.c)) / (u * u);
  const sx = Math.hypot(m.a, m.b);
  const sy = Math.hypot(m.c, m.d);
  let length;
  if (Math.abs(sx - sy) < 1e-7 && Math.abs(m.a * m.c + m.b * m.d) < 1e-7) length = (bhPathDataLength(d) * sx) / u;
  else {
    const linear = { ...m, e: 0, f: 0 };
    const moved = bhTransformPathData(d, linear);
    length = (moved !== null ? bhPathDataLength(moved) : bhSampledTransformedLength(d, linear)) / u;
  }
  const metric = { sign, role, u, area, length };
  bhReportMetricCache.set(key, metric);
  return metric;
}
