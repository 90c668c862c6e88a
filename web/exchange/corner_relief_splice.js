// Corner relief merged into the contour, second stage: the exact splice. The polygon merge
// approximates the owner's curves; for an owner that is one closed SVG path the contour is
// rebuilt from the unaltered path instead. Every line and Bézier segment outside the reliefs is
// written unchanged, the segments a relief cuts are split exactly (de Casteljau) where they
// cross the ideal capsule, and between those crossings only the capsule's own arc is inserted.
// The polygon result of the first stage judges which side of the capsule is the new boundary.
// An owner this stage cannot handle keeps its polygon contour, with the reason beside it.

const BH_PP_SPLICE_LAB = '0.4.0';
const BH_PP_ARC_STEP_MM = 0.1;

// --- the owner's path ------------------------------------------------------------------------

const BH_PP_PATH_ARITY = { M: 2, L: 2, H: 1, V: 1, C: 6, S: 4, Q: 4, T: 2, A: 7, Z: 0 };
const BH_PP_PATH_TOKEN = /[A-Za-z]|[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/g;

// One closed subpath of lines, quadratic and cubic segments in absolute coordinates.
function bhPPReadOwnerPath(d) {
  const tokens = String(d ?? '').match(BH_PP_PATH_TOKEN) ?? [];
  const isLetter = (token) => /^[A-Za-z]$/.test(token);
  const segments = [];
  let command = null;
  let relative = false;
  let moves = 0;
  let closed = false;
  let start = { x: 0, y: 0 };
  let current = { x: 0, y: 0 };
  let previous = null; // {type, control} of the last curve, for S and T
  const line = (to) => {
    if (Math.hypot(to.x - current.x, to.y - current.y) >= 1e-12) segments.push({ type: 'L', p0: current, p1: to });
    current = to;
  };
  for (let i = 0; i < tokens.length; ) {
    const token = tokens[i];
    if (isLetter(token)) {
      const upper = token.toUpperCase();
      if (upper === 'A') throw new Error('SVG A/arc command not enabled in 0.4 LAB');
      if (!(upper in BH_PP_PATH_ARITY)) throw new Error(`unsupported SVG path command ${token}`);
      if (upper === 'M' && moves > 0) throw new Error('compound/multi-subpath path not enabled in 0.4 LAB');
      if (upper === 'Z') {
        if (moves !== 1) throw new Error('Z without one active subpath');
        line(start);
        closed = true;
        command = null;
        previous = null;
        i++;
        continue;
      }
      if (upper !== 'M' && moves === 0) throw new Error('path has no initial M');
      command = upper;
      relative = token !== upper;
      i++;
      if (upper === 'M' && (i >= tokens.length || isLetter(tokens[i]))) throw new Error('M has no coordinates');
      continue;
    }
    if (command === null) throw new Error('path command missing');
    const arity = BH_PP_PATH_ARITY[command];
    const values = [];
    for (let k = 0; k < arity; k++, i++) {
      if (i >= tokens.length || isLetter(tokens[i])) throw new Error('path parameter missing');
      const value = Number(tokens[i]);
      if (!Number.isFinite(value)) throw new Error('bad path number');
      values.push(value);
    }
    const point = (x, y) => (relative ? { x: current.x + x, y: current.y + y } : { x, y });
    const reflected = (types) => (previous && types.includes(previous.type) ? { x: 2 * current.x - previous.control.x, y: 2 * current.y - previous.control.y } : current);
    if (command !== 'M') closed = false;
    switch (command) {
      case 'M':
        current = point(values[0], values[1]);
        start = current;
        moves++;
        command = 'L'; // further pairs are lines
        previous = null;
        continue;
      case 'L':
        line(point(values[0], values[1]));
        previous = null;
        break;
      case 'H':
        line({ x: relative ? current.x + values[0] : values[0], y: current.y });
        previous = null;
        break;
      case 'V':
        line({ x: current.x, y: relative ? current.y + values[0] : values[0] });
        previous = null;
        break;
      case 'C':
      case 'S': {
        const c1 = command === 'C' ? point(values[0], values[1]) : reflected(['C', 'S']);
        const rest = command === 'C' ? values.slice(2) : values;
        const c2 = point(rest[0], rest[1]);
        const p1 = point(rest[2], rest[3]);
        segments.push({ type: 'C', p0: current, c1, c2, p1 });
        previous = { type: command, control: c2 };
        current = p1;
        break;
      }
      case 'Q':
      case 'T': {
        const c1 = command === 'Q' ? point(values[0], values[1]) : reflected(['Q', 'T']);
        const p1 = command === 'Q' ? point(values[2], values[3]) : point(values[0], values[1]);
        segments.push({ type: 'Q', p0: current, c1, p1 });
        previous = { type: command, control: c1 };
        current = p1;
        break;
      }
      default:
        break;
    }
  }
  if (moves !== 1) throw new Error('expected one path subpath');
  if (!closed) throw new Error('path is not closed');
  if (segments.length < 3) throw new Error('path has too few segments');
  return segments;
}

function bhPPTransformSegments(segments, m) {
  const map = (p) => ({ x: m.a * p.x + m.c * p.y + m.e, y: m.b * p.x + m.d * p.y + m.f });
  return segments.map((segment) => {
    const moved = { type: segment.type };
    for (const key of ['p0', 'c1', 'c2', 'p1']) if (segment[key]) moved[key] = map(segment[key]);
    return moved;
  });
}

// --- segment geometry ------------------------------------------------------------------------

const bhPPLerp = (a, b, t) => ({ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t });
// Math.hypot is several times slower than the square root, and these run millions of times.
const bhPPDistance = (a, b) => {
  const dx = a.x - b.x;
  const dy = a.y - b.y;
  return Math.sqrt(dx * dx + dy * dy);
};

function bhPPSegmentPoint(segment, t) {
  const u = 1 - t;
  if (segment.type === 'L') return bhPPLerp(segment.p0, segment.p1, t);
  if (segment.type === 'Q') {
    const { p0, c1, p1 } = segment;
    return { x: u * u * p0.x + 2 * u * t * c1.x + t * t * p1.x, y: u * u * p0.y + 2 * u * t * c1.y + t * t * p1.y };
  }
  const { p0, c1, c2, p1 } = segment;
  const a = u * u * u;
  const b = 3 * u * u * t;
  const c = 3 * u * t * t;
  const d = t * t * t;
  return { x: a * p0.x + b * c1.x + c * c2.x + d * p1.x, y: a * p0.y + b * c1.y + c * c2.y + d * p1.y };
}

const bhPPControlPoints = (segment) => [segment.p0, segment.c1, segment.c2, segment.p1].filter(Boolean);

// De Casteljau: the part of a curve from t to 1 (right) or from 0 to t (left).
function bhPPSplitCurve(segment, t, keep) {
  const points = bhPPControlPoints(segment);
  const rows = [points];
  while (rows.at(-1).length > 1) {
    const last = rows.at(-1);
    rows.push(last.slice(1).map((p, i) => bhPPLerp(last[i], p, t)));
  }
  const left = rows.map((row) => row[0]);
  const right = rows.map((row) => row.at(-1)).reverse();
  const part = keep === 'left' ? left : right;
  return segment.type === 'Q' ? { type: 'Q', p0: part[0], c1: part[1], p1: part[2] } : { type: 'C', p0: part[0], c1: part[1], c2: part[2], p1: part[3] };
}

function bhPPSegmentPiece(segment, t0, t1) {
  if (t0 <= 0 && t1 >= 1) return segment;
  if (segment.type === 'L') return { type: 'L', p0: bhPPLerp(segment.p0, segment.p1, t0), p1: bhPPLerp(segment.p0, segment.p1, t1) };
  let piece = t0 > 0 ? bhPPSplitCurve(segment, t0, 'right') : segment;
  if (t1 < 1) piece = bhPPSplitCurve(piece, (t1 - t0) / (1 - t0), 'left');
  return piece;
}

// Distance from p to the segment a–b.
function bhPPPointSegmentDistance(p, a, b) {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const length2 = dx * dx + dy * dy;
  const t = length2 > 0 ? Math.min(1, Math.max(0, ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2)) : 0;
  const ex = p.x - (a.x + t * dx);
  const ey = p.y - (a.y + t * dy);
  return Math.sqrt(ex * ex + ey * ey);
}

// The contour's nearest point to p: {g (path parameter), distance}.
function bhPPNearestOnContour(segments, p) {
  let best = null;
  segments.forEach((segment, index) => {
    let t;
    if (segment.type === 'L') {
      const dx = segment.p1.x - segment.p0.x;
      const dy = segment.p1.y - segment.p0.y;
      const length = Math.hypot(dx, dy);
      t = length < 1e-9 ? 0 : Math.min(1, Math.max(0, ((p.x - segment.p0.x) * dx + (p.y - segment.p0.y) * dy) / (length * length)));
    } else {
      const at = (k) => bhPPDistance(bhPPSegmentPoint(segment, k), p);
      t = 0;
      let bestDistance = Infinity;
      for (let k = 0; k <= 40; k++) {
        const distance = at(k / 40);
        if (distance < bestDistance) [bestDistance, t] = [distance, k / 40];
      }
      let low = Math.max(0, t - 1 / 40);
      let high = Math.min(1, t + 1 / 40);
      for (let step = 0; step < 18; step++) {
        const m1 = low + (high - low) / 3;
        const m2 = high - (high - low) / 3;
        if (at(m1) < at(m2)) high = m2;
        else low = m1;
      }
      const refined = (low + high) / 2;
      t = at(refined) < bestDistance ? refined : t;
    }
    const distance = bhPPDistance(bhPPSegmentPoint(segment, t), p);
    if (!best || distance < best.distance) best = { g: index + t, distance };
  });
  return best;
}

// --- crossings of the capsule ----------------------------------------------------------------

const bhPPCapsuleField = (capsule, p) => bhPPPointSegmentDistance(p, capsule.s, capsule.e) - capsule.R;

// A segment whose control points all lie farther from the axis than R plus the near-miss
// threshold cannot touch the capsule, nor trigger a midpoint test.
function bhPPSegmentFarFromCapsule(segment, capsule, margin) {
  const points = bhPPControlPoints(segment);
  const minX = Math.min(...points.map((p) => p.x));
  const maxX = Math.max(...points.map((p) => p.x));
  const minY = Math.min(...points.map((p) => p.y));
  const maxY = Math.max(...points.map((p) => p.y));
  const gapX = Math.max(0, Math.min(capsule.s.x, capsule.e.x) - maxX, minX - Math.max(capsule.s.x, capsule.e.x));
  const gapY = Math.max(0, Math.min(capsule.s.y, capsule.e.y) - maxY, minY - Math.max(capsule.s.y, capsule.e.y));
  return Math.hypot(gapX, gapY) > capsule.R + margin;
}

function bhPPBisect(f, low, high, fLow) {
  let a = low;
  let b = high;
  let fa = fLow;
  for (let i = 0; i < 44; i++) {
    const mid = (a + b) / 2;
    const value = f(mid);
    if (Math.abs(value) < 1e-10) return mid;
    if (fa < 0 === value < 0) [a, fa] = [mid, value];
    else b = mid;
  }
  return (a + b) / 2;
}

function bhPPSegmentRoots(segment, capsule) {
  const near = Math.max(0.01, 0.05 * capsule.R);
  if (bhPPSegmentFarFromCapsule(segment, capsule, near + 1e-6)) return [];
  const f = (t) => bhPPCapsuleField(capsule, bhPPSegmentPoint(segment, t));
  const step = Math.min(0.2, Math.max(0.025, capsule.R / 8));
  const points = bhPPControlPoints(segment);
  let controlLength = 0;
  for (let i = 1; i < points.length; i++) controlLength += bhPPDistance(points[i - 1], points[i]);
  const length = Math.max(bhPPDistance(segment.p0, segment.p1), controlLength);
  const N = Math.min(320, Math.max(32, Math.ceil(length / step)));
  const roots = [];
  const add = (t) => {
    if (!roots.some((root) => Math.abs(root - t) < 1e-7)) roots.push(t);
  };
  const signChange = (a, b) => (a < 0 && b > 0) || (a > 0 && b < 0);
  let previousT = 0;
  let previous = f(0);
  if (Math.abs(previous) < 1e-7) add(0);
  for (let k = 1; k <= N; k++) {
    const t = k / N;
    const value = f(t);
    if (Math.abs(value) < 1e-7) add(t);
    else if (signChange(previous, value)) add(bhPPBisect(f, previousT, t, previous));
    else if (Math.min(Math.abs(previous), Math.abs(value)) < near) {
      const midT = (previousT + t) / 2;
      const mid = f(midT);
      if (Math.abs(mid) < 1e-5) add(midT);
      else {
        if (signChange(previous, mid)) add(bhPPBisect(f, previousT, midT, previous));
        if (signChange(mid, value)) add(bhPPBisect(f, midT, t, mid));
      }
    }
    previousT = t;
    previous = value;
  }
  return roots;
}

const bhPPModulo = (value, m) => ((value % m) + m) % m;
const bhPPCircularGap = (a, b, m) => {
  const d = bhPPModulo(a - b, m);
  return Math.min(d, m - d);
};

// Every crossing of the contour with the capsule as {g, point}, sorted, near repeats dropped.
function bhPPCapsuleRoots(segments, capsule) {
  const m = segments.length;
  const found = [];
  segments.forEach((segment, index) => {
    for (const t of bhPPSegmentRoots(segment, capsule)) found.push({ g: index + t, point: bhPPSegmentPoint(segment, t) });
  });
  found.sort((a, b) => a.g - b.g);
  const kept = [];
  for (const root of found) {
    if (kept.some((other) => bhPPCircularGap(other.g, root.g, m) < 2e-6 || bhPPDistance(other.point, root.point) < 1e-5)) continue;
    kept.push(root);
  }
  return kept;
}

// The crossings A before and B after the corner along the contour, or null.
function bhPPBracketCorner(segments, roots, corner) {
  const m = segments.length;
  if (roots.length < 2) return null;
  const origin = bhPPNearestOnContour(segments, corner).g;
  let A = null;
  let B = null;
  let back = Infinity;
  let ahead = Infinity;
  for (const root of roots) {
    const forward = bhPPModulo(root.g - origin, m);
    const backward = bhPPModulo(origin - root.g, m);
    if (forward > 1e-7 && forward < ahead) [ahead, B] = [forward, root];
    if (backward > 1e-7 && backward < back) [back, A] = [backward, root];
  }
  if (!A || !B || A === B) return null;
  const span = bhPPModulo(B.g - A.g, m);
  if (!(span > 1e-7 && span <= 0.6 * m)) return null;
  return { A, B };
}

// --- the capsule's boundary ------------------------------------------------------------------

// Arc length t along the boundary: the +n side from s to e, the far cap, the −n side back, the
// near cap.
function bhPPCapsulePoint(capsule, t) {
  const { s, e, R, L, u, n, P } = capsule;
  const at = bhPPModulo(t, P);
  const halfTurn = Math.PI * R;
  if (at <= L) return { x: s.x + R * n.x + u.x * at, y: s.y + R * n.y + u.y * at };
  if (at <= L + halfTurn) {
    const theta = (at - L) / R;
    return { x: e.x + R * (Math.cos(theta) * n.x + Math.sin(theta) * u.x), y: e.y + R * (Math.cos(theta) * n.y + Math.sin(theta) * u.y) };
  }
  if (at <= 2 * L + halfTurn) {
    const along = at - L - halfTurn;
    return { x: e.x - R * n.x - u.x * along, y: e.y - R * n.y - u.y * along };
  }
  const theta = (at - 2 * L - halfTurn) / R;
  return { x: s.x - R * (Math.cos(theta) * n.x + Math.sin(theta) * u.x), y: s.y - R * (Math.cos(theta) * n.y + Math.sin(theta) * u.y) };
}

// The nearest piece of the boundary to p: {t, distance}.
function bhPPCapsuleParameter(capsule, p) {
  const { s, e, R, L, u, n } = capsule;
  const dot = (a, b) => a.x * b.x + a.y * b.y;
  const halfTurn = Math.PI * R;
  const candidates = [];
  const alongPlus = Math.min(L, Math.max(0, dot({ x: p.x - s.x, y: p.y - s.y }, u)));
  candidates.push({ t: alongPlus, distance: bhPPDistance(p, { x: s.x + R * n.x + u.x * alongPlus, y: s.y + R * n.y + u.y * alongPlus }) });
  const far = { x: p.x - e.x, y: p.y - e.y };
  if (dot(far, u) >= 0) candidates.push({ t: L + R * Math.atan2(dot(far, u), dot(far, n)), distance: Math.abs(Math.hypot(far.x, far.y) - R) });
  else candidates.push(null);
  const alongMinus = Math.min(L, Math.max(0, dot({ x: e.x - p.x, y: e.y - p.y }, u)));
  candidates.push({ t: L + halfTurn + alongMinus, distance: bhPPDistance(p, { x: e.x - R * n.x - u.x * alongMinus, y: e.y - R * n.y - u.y * alongMinus }) });
  const nearCap = { x: p.x - s.x, y: p.y - s.y };
  if (-dot(nearCap, u) >= 0) candidates.push({ t: 2 * L + halfTurn + R * Math.atan2(-dot(nearCap, u), -dot(nearCap, n)), distance: Math.abs(Math.hypot(nearCap.x, nearCap.y) - R) });
  let best = null;
  for (const candidate of candidates) if (candidate && (!best || candidate.distance < best.distance)) best = candidate;
  return best;
}

function bhPPArcCandidate(capsule, tA, tB, forward) {
  const length = forward ? bhPPModulo(tB - tA, capsule.P) : bhPPModulo(tA - tB, capsule.P);
  if (!(length > 1e-8)) return null;
  const steps = Math.min(2400, Math.max(4, Math.ceil(length / BH_PP_ARC_STEP_MM)));
  const points = [];
  for (let i = 1; i < steps; i++) {
    const point = bhPPCapsulePoint(capsule, tA + (forward ? 1 : -1) * ((length * i) / steps));
    if (points.length > 0 && bhPPDistance(point, points.at(-1)) <= 1e-9) continue;
    points.push(point);
  }
  return points;
}

function bhPPDistanceToClosedPolygon(p, polygon) {
  let best = Infinity;
  for (let i = 0, j = polygon.length - 1; i < polygon.length; j = i++) best = Math.min(best, bhPPPointSegmentDistance(p, polygon[j], polygon[i]));
  return best;
}

// The distance from a point of the capsule's boundary to the proxy polygon. The edges near the
// capsule go into a grid of cells; a query visits rings of cells around the point until the
// nearest edge found is nearer than any unvisited cell, and measures every edge when nothing
// lies within `reach` of the capsule's box. Exact either way.
function bhPPProxyDistance(proxy, capsule) {
  const reach = 2 * capsule.R + 1;
  const minX = Math.min(capsule.s.x, capsule.e.x) - capsule.R - reach;
  const maxX = Math.max(capsule.s.x, capsule.e.x) + capsule.R + reach;
  const minY = Math.min(capsule.s.y, capsule.e.y) - capsule.R - reach;
  const maxY = Math.max(capsule.s.y, capsule.e.y) + capsule.R + reach;
  const size = Math.max(0.25, capsule.R / 2);
  const columns = Math.max(1, Math.ceil((maxX - minX) / size));
  const rows = Math.max(1, Math.ceil((maxY - minY) / size));
  const cells = new Map();
  const column = (x) => Math.min(columns - 1, Math.max(0, Math.floor((x - minX) / size)));
  const row = (y) => Math.min(rows - 1, Math.max(0, Math.floor((y - minY) / size)));
  for (let i = 0, j = proxy.length - 1; i < proxy.length; j = i++) {
    const a = proxy[j];
    const b = proxy[i];
    if (Math.max(a.x, b.x) < minX || Math.min(a.x, b.x) > maxX || Math.max(a.y, b.y) < minY || Math.min(a.y, b.y) > maxY) continue;
    for (let r = row(Math.min(a.y, b.y)); r <= row(Math.max(a.y, b.y)); r++) {
      for (let c = column(Math.min(a.x, b.x)); c <= column(Math.max(a.x, b.x)); c++) {
        const key = r * columns + c;
        let list = cells.get(key);
        if (!list) cells.set(key, (list = []));
        list.push(a, b);
      }
    }
  }
  const rings = Math.ceil(reach / size) + 1;
  return (p) => {
    if (p.x < minX || p.x > maxX || p.y < minY || p.y > maxY) return bhPPDistanceToClosedPolygon(p, proxy);
    const c0 = column(p.x);
    const r0 = row(p.y);
    let best = Infinity;
    for (let ring = 0; ring <= rings; ring++) {
      for (let r = r0 - ring; r <= r0 + ring; r++) {
        if (r < 0 || r >= rows) continue;
        const edge = r === r0 - ring || r === r0 + ring;
        for (let c = c0 - ring; c <= c0 + ring; c += edge ? 1 : 2 * ring) {
          if (c < 0 || c >= columns) continue;
          const list = cells.get(r * columns + c);
          if (list) for (let k = 0; k < list.length; k += 2) best = Math.min(best, bhPPPointSegmentDistance(p, list[k], list[k + 1]));
          if (ring === 0) break;
        }
      }
      // Every cell not yet visited lies at least `ring` cells away from the point's cell.
      if (best <= ring * size) return best;
    }
    return best <= reach ? best : bhPPDistanceToClosedPolygon(p, proxy);
  };
}

function bhPPArcScore(points, distanceTo) {
  const count = points.length;
  if (count === 0) return Infinity;
  const N = Math.min(64, Math.max(12, count));
  const distances = [];
  for (let k = 0; k < N; k++) distances.push(distanceTo(points[Math.round(((count - 1) * k) / (N - 1))]));
  const mean = distances.reduce((sum, d) => sum + d, 0) / N;
  distances.sort((a, b) => a - b);
  return 0.65 * mean + 0.35 * distances[Math.min(N - 1, Math.floor(0.9 * N))];
}

// The relief arc from A to B along the capsule side that the polygon merge kept, or null.
function bhPPReliefArc(capsule, A, B, proxy, tau) {
  const a = bhPPCapsuleParameter(capsule, A);
  const b = bhPPCapsuleParameter(capsule, B);
  const limit = Math.max(0.025, 0.85 * tau);
  if (a.distance > limit || b.distance > limit) {
    window.__bhDebugLog?.('warn', `PREPROCESS CORNER RELIEF · CAPSULE · A/B capsule residual too large ${a.distance.toFixed(4)}/${b.distance.toFixed(4)} mm`);
    return null;
  }
  const forward = bhPPArcCandidate(capsule, a.t, b.t, true);
  const backward = bhPPArcCandidate(capsule, a.t, b.t, false);
  const distanceTo = bhPPProxyDistance(proxy, capsule);
  const scoreF = forward ? bhPPArcScore(forward, distanceTo) : Infinity;
  const scoreR = backward ? bhPPArcScore(backward, distanceTo) : Infinity;
  const useForward = scoreF <= scoreR;
  const [low, high] = useForward ? [scoreF, scoreR] : [scoreR, scoreF];
  const accepted = low < 0.8 * high || (low < Math.max(0.3, 5 * tau, 0.22 * capsule.R) && high - low > Math.max(0.06, 1.2 * tau));
  if (!accepted || !Number.isFinite(low)) {
    window.__bhDebugLog?.('warn', `PREPROCESS CORNER RELIEF · CAPSULE · capsule side ambiguous · FWD ${scoreF.toFixed(4)} mm · REV ${scoreR.toFixed(4)} mm`);
    return null;
  }
  const points = useForward ? forward : backward;
  window.__bhDebugLog?.(
    'good',
    `PREPROCESS CORNER RELIEF · CAPSULE · BOOLEAN-ORACLE capsule side · chosen ${useForward ? 'FWD' : 'REV'} · score ${low.toFixed(4)} mm vs ${high.toFixed(4)} mm · analytic vertices ${points.length}`,
  );
  return points;
}

// --- the splice ------------------------------------------------------------------------------

const bhPPSpliceNumber = (value) => bhDecimalText(value, 6);

// A written piece of the contour: its command letter and the points after the current one.
function bhPPSegmentCommand(segment) {
  if (segment.type === 'L') return { type: 'L', points: [segment.p1] };
  if (segment.type === 'Q') return { type: 'Q', points: [segment.c1, segment.p1] };
  return { type: 'C', points: [segment.c1, segment.c2, segment.p1] };
}

// Path data of written commands as a template: the text between the x coordinates (commands
// and y coordinates, which no copy moves) and the x coordinates themselves.
function bhPPCommandsTemplate(commands) {
  const pieces = [];
  const xs = [];
  let text = '';
  for (const command of commands) {
    text += text === '' && pieces.length === 0 ? command.type : ` ${command.type}`;
    for (const point of command.points) {
      pieces.push(`${text} `);
      xs.push(point.x);
      text = ` ${bhPPSpliceNumber(point.y)}`;
    }
  }
  pieces.push(text);
  return { pieces, xs };
}

// The template's path data with every x moved by dx.
function bhPPTemplateText({ pieces, xs }, dx = 0) {
  let text = pieces[0];
  for (let i = 0; i < xs.length; i++) text += bhPPSpliceNumber(xs[i] + dx) + pieces[i + 1];
  return text;
}

// The first anchor (an interval's B, then its A) from which the intervals follow each other
// without overlap around the closed path; the intervals as offsets from it, in order.
function bhPPSeam(intervals, m) {
  for (const interval of intervals) {
    for (const anchor of [interval.B.g, interval.A.g]) {
      const placed = intervals
        .map((entry) => {
          const s = bhPPModulo(entry.A.g - anchor, m);
          let e = bhPPModulo(entry.B.g - anchor, m);
          if (e <= s + 1e-9) e += m;
          return { ...entry, s, e };
        })
        .sort((a, b) => a.s - b.s);
      let valid = placed.every((entry) => !(entry.s < -1e-7 || entry.e > m + 1e-6 || entry.e <= entry.s + 1e-8));
      for (let i = 1; valid && i < placed.length; i++) if (placed[i].s < placed[i - 1].e - 1e-6) valid = false;
      if (valid && placed.length > 1) {
        const first = placed[0];
        const last = placed.at(-1);
        if (first.s < 1e-7 && last.e > m - 1e-7 && first.e > 1e-6 && last.s < m - 1e-6) valid = false;
      }
      if (valid) return { anchor, placed };
    }
  }
  return null;
}

// The owner's contour with every relief spliced in, as path commands; throws the reason when
// it cannot.
function bhPPSpliceOwner(segments, proxy, reliefs, tau) {
  const m = segments.length;
  if (m < 2 || proxy.length < 3) throw new Error('too few contour segments');
  if (reliefs.length === 0) throw new Error('no bones for exact splice');
  const intervals = [];
  let rootCount = 0;
  for (const { relief, capsule, corner } of reliefs) {
    const roots = bhPPCapsuleRoots(segments, capsule);
    rootCount += roots.length;
    const bracket = bhPPBracketCorner(segments, roots, corner);
    if (!bracket) throw new Error('bone exact roots do not bracket corner safely');
    const points = bhPPReliefArc(capsule, bracket.A.point, bracket.B.point, proxy, tau);
    if (!points) throw new Error('bone analytic capsule side unavailable');
    intervals.push({ relief, A: bracket.A, B: bracket.B, points });
  }
  const seam = bhPPSeam(intervals, m);
  if (!seam) throw new Error('exact relief intervals overlap around closed path');

  const { anchor } = seam;
  const pointAt = (g) => {
    let index = Math.floor(g);
    let t = g - index;
    if (1 - t < 1e-12) [index, t] = [index + 1, 0];
    return bhPPSegmentPoint(segments[bhPPModulo(index, m)], t);
  };
  let pen = pointAt(anchor);
  const out = [{ type: 'M', points: [pen] }];
  let guard = 0;
  // The unaltered contour between two offsets from the anchor.
  const walk = (fromOffset, toOffset) => {
    let position = anchor + fromOffset;
    const end = anchor + toOffset;
    while (end - position > 1e-12) {
      if (++guard > 3 * m + 32) throw new Error('fractional-anchor traversal guard');
      let index = Math.floor(position);
      let t0 = position - index;
      if (t0 > 1 - 1e-11) {
        index += 1;
        t0 = 0;
        position = index;
      }
      if (1 - t0 < 1e-12) {
        position += 1e-10;
        continue;
      }
      const stop = Math.min(index + 1, end);
      const t1 = Math.min(1, stop - index);
      if (t1 - t0 > 1e-12) {
        const piece = bhPPSegmentPiece(segments[bhPPModulo(index, m)], t0, t1);
        out.push(bhPPSegmentCommand(piece));
        pen = piece.p1;
      }
      position = stop;
    }
  };
  let offset = 0;
  let reliefPoints = 0;
  for (const interval of seam.placed) {
    walk(offset, interval.s);
    for (const point of [...interval.points, interval.B.point]) {
      if (bhPPDistance(point, pen) <= 1e-8) continue;
      out.push({ type: 'L', points: [point] });
      pen = point;
      reliefPoints++;
    }
    offset = interval.e;
  }
  walk(offset, m);
  out.push({ type: 'Z', points: [] });
  const anchorSegment = Math.floor(anchor);
  window.__bhDebugLog?.(
    'good',
    `PREPROCESS CORNER RELIEF · EXACT · FRACTIONAL SEAM · ${reliefs.length} bone(s) = ${intervals.length} splice(s) · anchor seg ${anchorSegment} t=${(anchor - anchorSegment).toFixed(6)} · roots ${rootCount} · endpoint correction 0.0000 mm · local relief points ${reliefPoints}`,
  );
  return { commands: out, splices: intervals.length, reliefPoints };
}

// The closed polyline of a merged contour's path data; null when it is not lines only.
function bhPPProxyPoints(d) {
  const tokens = String(d ?? '').match(BH_PP_PATH_TOKEN) ?? [];
  const points = [];
  let command = null;
  let closed = false;
  for (let i = 0; i < tokens.length; ) {
    const token = tokens[i];
    if (/^[A-Za-z]$/.test(token)) {
      command = token;
      i++;
      if (command === 'Z' || command === 'z') closed = true;
      else if (!'ML'.includes(command) || closed) return null;
      continue;
    }
    if (command !== 'M' && command !== 'L') return null;
    const x = Number(tokens[i]);
    const y = Number(tokens[i + 1]);
    if (!Number.isFinite(x) || !Number.isFinite(y)) return null;
    if (command === 'M' && points.length > 0) return null;
    points.push({ x, y });
    i += 2;
  }
  if (!closed) return null;
  if (points.length > 1 && bhPPDistance(points[0], points.at(-1)) < 1e-7) points.pop();
  return points;
}

// The outcome of the splice of one merged contour: exact commands, the reason of a fallback,
// or no need for an owner that is no path.
function bhPPSpliceOutcome(record, tau) {
  const { path, owner } = record;
  if (bhLocalName(owner) !== 'path') return { type: 'nonpath' };
  let segments;
  try {
    segments = bhPPTransformSegments(bhPPReadOwnerPath(owner.getAttribute('d')), bhElementMatrix(owner));
  } catch (error) {
    return { type: 'fallback', reason: String(error?.message ?? error) };
  }
  const proxy = bhPPProxyPoints(path.getAttribute('d'));
  if (!proxy || proxy.length < 3) return { type: 'fallback', reason: '0.3 proxy path points unavailable' };
  const reliefs = [];
  for (const relief of record.reliefs) {
    const capsule = bhPPCapsule(relief, record.offset);
    if (capsule) reliefs.push({ relief, capsule, corner: { x: relief.cornerX + record.offset, y: relief.cornerY } });
  }
  if (reliefs.length === 0) return { type: 'fallback', reason: 'no generated bones mapped to owner' };
  try {
    const spliced = bhPPSpliceOwner(segments, proxy, reliefs, tau);
    return { type: 'exact', template: bhPPCommandsTemplate(spliced.commands), splices: spliced.splices, reliefPoints: spliced.reliefPoints, curves: segments.filter((segment) => segment.type !== 'L').length };
  } catch (error) {
    return { type: 'fallback', reason: String(error?.message ?? error) };
  }
}

// Rebuilds the merged contours of the first stage from their owners' own paths. A copy moved
// along x from the first one takes that one's outcome, moved.
function bhPPExactSplice(root, merged) {
  const position = new Map([...root.children].map((child, index) => [child, index]));
  const ordered = [...merged].sort((a, b) => (position.get(a.path) ?? 0) - (position.get(b.path) ?? 0));
  const tau = Math.max(0.035, 1.8 * bhPPCurveToleranceMm());
  let exact = 0;
  let curveSegments = 0;
  let reliefPoints = 0;
  const reasons = new Map();
  for (const record of [...ordered.filter((entry) => !entry.twin), ...ordered.filter((entry) => entry.twin)]) {
    record.outcome = record.twin?.outcome ?? bhPPSpliceOutcome(record, tau);
    const { path } = record;
    const outcome = record.outcome;
    if (outcome.type !== 'exact' && !path.getAttribute('d')) path.setAttribute('d', bhPPPolygonPathData(record.polygon));
    if (outcome.type === 'nonpath') {
      path.setAttribute('data-brennholt-preprocess-merge-original-geometry', 'not-needed-nonpath');
    } else if (outcome.type === 'fallback') {
      reasons.set(outcome.reason, (reasons.get(outcome.reason) ?? 0) + 1);
      path.setAttribute('data-brennholt-preprocess-merge-original-geometry-fallback', outcome.reason.slice(0, 160));
    } else {
      path.setAttribute('d', bhPPTemplateText(outcome.template, record.twin ? record.dx : 0));
      path.removeAttribute('transform');
      path.setAttribute('data-brennholt-preprocess-merge-original-geometry', BH_PP_SPLICE_LAB);
      path.setAttribute('data-brennholt-preprocess-merge-exact-splices', String(outcome.splices));
      path.setAttribute('data-brennholt-preprocess-merge-exact-curve-segments', String(outcome.curves));
      path.setAttribute('data-brennholt-preprocess-merge-local-proxy-points', String(outcome.reliefPoints));
      path.setAttribute('data-brennholt-preprocess-merge-match-tol-mm', String(Number(tau.toFixed(6))));
      exact++;
      curveSegments += outcome.curves;
      reliefPoints += outcome.reliefPoints;
    }
  }
  const fallbacks = [...reasons.values()].reduce((sum, count) => sum + count, 0);
  root.setAttribute('data-brennholt-preprocess-original-geometry-lab', BH_PP_SPLICE_LAB);
  root.setAttribute('data-brennholt-preprocess-original-geometry-exact-owners', String(exact));
  root.setAttribute('data-brennholt-preprocess-original-geometry-fallback-owners', String(fallbacks));
  let line = `PREPROCESS CORNER RELIEF · RESULT · exact owners ${exact} · fallback ${fallbacks} · preserved exact curve segments ${curveSegments} · local proxy relief points ${reliefPoints}`;
  if (fallbacks > 0) line += ` · ${[...reasons].map(([reason, count]) => `${count}× ${reason}`).join(' | ')}`;
  window.__bhDebugLog?.(fallbacks > 0 ? 'warn' : 'good', line);
}
