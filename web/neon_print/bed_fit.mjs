// How a printed part lies on the printer bed: the convex hull of its projection, the rotation
// about z with which it needs the least share of the bed, and the straight cut proposed for a
// part that does not fit. Pure 2-D geometry in millimetres, y up.

export const BED_TEXTS = {
  bed: 'Розмір стола: від 20 до 10000 мм по кожній осі.',
  cut: 'Некоректна лінія різу.',
};

export const DEFAULT_BED = [220, 220];
const BED_MIN = 20;
const BED_MAX = 10000;
// A part fits when each side is within this of the bed side.
export const FIT_SLACK = 0.0001;

// The bed [x, y] as numbers, or the bed message.
export function checkBed(bed) {
  const ok = Array.isArray(bed) && bed.length === 2 && bed.every((v) => typeof v === 'number' && Number.isFinite(v) && v >= BED_MIN && v <= BED_MAX);
  if (!ok) throw new Error(BED_TEXTS.bed);
  return [bed[0], bed[1]];
}

// A cut {normal, offset, range?} checked and copied: a unit normal, a finite offset and, for a
// finite cut, a range along the tangent (−n_y, n_x) at least 0.01 long.
export function checkCut(cut) {
  const n = cut?.normal;
  const good =
    Array.isArray(n) && n.length === 2 && n.every(Number.isFinite) && Math.abs(Math.hypot(n[0], n[1]) - 1) <= 1e-6 && Number.isFinite(cut.offset) &&
    (cut.range == null || (Array.isArray(cut.range) && cut.range.length === 2 && cut.range.every(Number.isFinite) && cut.range[1] - cut.range[0] >= 0.01));
  if (!good) throw new Error(BED_TEXTS.cut);
  return { normal: [n[0], n[1]], offset: cut.offset, ...(cut.range ? { range: [cut.range[0], cut.range[1]] } : {}) };
}

// The convex hull of 2-D points, counter-clockwise, without collinear points.
export function convexHull(points) {
  const sorted = points.map((p) => [p[0], p[1]]).sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  if (sorted.length < 3) return sorted;
  const cross = (o, a, b) => (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
  const half = (list) => {
    const out = [];
    for (const p of list) {
      while (out.length >= 2 && cross(out[out.length - 2], out[out.length - 1], p) <= 0) out.pop();
      out.push(p);
    }
    out.pop();
    return out;
  };
  return [...half(sorted), ...half([...sorted].reverse())];
}

// Extent of the points along the unit direction (cos a, sin a): [min, max].
function spread(points, a) {
  const c = Math.cos(a), s = Math.sin(a);
  let lo = Infinity, hi = -Infinity;
  for (const [x, y] of points) {
    const v = x * c + y * s;
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  return [lo, hi];
}

// Width and height of the points turned by −a (the part rotated so that direction a lies along x).
export function sizeAt(points, a) {
  const [x0, x1] = spread(points, a);
  const [y0, y1] = spread(points, a + Math.PI / 2);
  return { width: x1 - x0, height: y1 - y0 };
}

function fitAt(points, a, bed) {
  const { width, height } = sizeAt(points, a);
  return { angle: a, width, height, score: Math.max(width / bed[0], height / bed[1]), fits: width <= bed[0] + FIT_SLACK && height <= bed[1] + FIT_SLACK };
}

const modPi = (a) => ((a % Math.PI) + Math.PI) % Math.PI;

// Angles in [lo, hi] where A cos a + B sin a equals c (and where it peaks, for c null).
function sinusoidRoots(A, B, c, lo, hi) {
  const R = Math.hypot(A, B);
  if (R < 1e-15) return [];
  const phi = Math.atan2(B, A);
  const bases = c == null ? [phi, phi + Math.PI] : Math.abs(c) <= R ? [phi + Math.acos(c / R), phi - Math.acos(c / R)] : [];
  const out = [];
  for (const base of bases) for (let k = -3; k <= 3; k++) {
    const a = base + k * Math.PI;
    if (a > lo && a < hi) out.push(a);
  }
  return out;
}

// The bed fit of a hull: the rotation with the least score (max of the two side ratios). Between
// neighbouring event angles (hull edge directions and their perpendiculars) the supporting points
// are fixed, so width and height are sinusoids whose exact crossings of the bed sides, of the
// bed's ratio and whose extrema are candidates, with the midpoints. Angle 0 wins at once when it fits.
export function fitOnBed(hull, bed) {
  const first = fitAt(hull, 0, bed);
  if (first.fits || hull.length < 2) return first;
  const events = new Set([0]);
  for (let i = 0; i < hull.length; i++) {
    const p = hull[i], q = hull[(i + 1) % hull.length];
    if (p[0] === q[0] && p[1] === q[1]) continue;
    const d = Math.atan2(q[1] - p[1], q[0] - p[0]);
    events.add(modPi(d));
    events.add(modPi(d + Math.PI / 2));
  }
  const sorted = [...events].sort((a, b) => a - b);
  sorted.push(sorted[0] + Math.PI);
  const candidates = [...sorted];
  for (let i = 0; i + 1 < sorted.length; i++) {
    const lo = sorted[i], hi = sorted[i + 1];
    const mid = (lo + hi) / 2;
    candidates.push(mid);
    // The supporting points in the middle of the interval stay supporting throughout it.
    const support = (a) => {
      const c = Math.cos(a), s = Math.sin(a);
      let min = hull[0], max = hull[0];
      for (const p of hull) {
        if (p[0] * c + p[1] * s < min[0] * c + min[1] * s) min = p;
        if (p[0] * c + p[1] * s > max[0] * c + max[1] * s) max = p;
      }
      return [max[0] - min[0], max[1] - min[1]];
    };
    // width(a) = dx cos a + dy sin a; height(a) = ex (−sin a) + ey cos a.
    const [dx, dy] = support(mid);
    const [ex, ey] = support(mid + Math.PI / 2);
    const width = [dx, dy], height = [ey, -ex];
    for (const a of sinusoidRoots(width[0], width[1], bed[0], lo, hi)) candidates.push(a);
    for (const a of sinusoidRoots(height[0], height[1], bed[1], lo, hi)) candidates.push(a);
    for (const a of sinusoidRoots(width[0] * bed[1] - height[0] * bed[0], width[1] * bed[1] - height[1] * bed[0], 0, lo, hi)) candidates.push(a);
    for (const a of sinusoidRoots(width[0], width[1], null, lo, hi)) candidates.push(a);
    for (const a of sinusoidRoots(height[0], height[1], null, lo, hi)) candidates.push(a);
  }
  let best = first;
  for (const a of candidates) {
    const fit = fitAt(hull, modPi(a), bed);
    if (fit.score < best.score - 1e-12) best = fit;
  }
  return best;
}

// The cut proposed for a part that does not fit: the minimum-area rectangle over the hull's edge
// directions (ties within 1e-5 settled by the bed score) is laid on the bed the better way round,
// and the cut runs across the side that overshoots the bed more, at the first of n equal
// divisions, n chosen so that each division leaves room for the joint's tongue.
export function suggestCut(hull, bed, jointAllowance = 0) {
  if (hull.length < 2) return null;
  let best = null;
  for (let i = 0; i < hull.length; i++) {
    const p = hull[i], q = hull[(i + 1) % hull.length];
    if (p[0] === q[0] && p[1] === q[1]) continue;
    const a = Math.atan2(q[1] - p[1], q[0] - p[0]);
    const { width, height } = sizeAt(hull, a);
    const straight = Math.max(width / bed[0], height / bed[1]);
    const turned = Math.max(width / bed[1], height / bed[0]);
    const rect = { a, width, height, area: width * height, score: Math.min(straight, turned), turned: turned < straight };
    if (!best || rect.area < best.area - 1e-5 || (Math.abs(rect.area - best.area) <= 1e-5 && rect.score < best.score)) best = rect;
  }
  const sides = best.turned ? [bed[1], bed[0]] : [bed[0], bed[1]];
  const alongFirst = best.width / sides[0] >= best.height / sides[1];
  const direction = alongFirst ? best.a : best.a + Math.PI / 2;
  const side = alongFirst ? sides[0] : sides[1];
  const [lo, hi] = spread(hull, direction);
  const extent = hi - lo;
  const n = Math.max(2, Math.ceil(extent / Math.max(1, 0.98 * side - jointAllowance)));
  return { normal: [Math.cos(direction), Math.sin(direction)], offset: lo + extent / n };
}
