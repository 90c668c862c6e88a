// Trajectories of the neon housing: the lines the sweep follows, in millimetres, y down as in
// the drawing. The input's original curves are sampled at the chosen curve quality, cleaned,
// optionally filleted (for construction only), routed (loops with tails as one stroke), split at
// junctions and grouped into elements (the separately built units); repeated elements are
// recognised so that one built model can be copied. The input paths themselves never change.
//
// Data shapes (what the housing job consumes):
//   Path      {closed: boolean, points: [[x, y], …]}  (a closed path does not repeat its first
//             point; an open path may end where it started)
//   Element   {indices: [path index, …], bounds: [minX, minY, maxX, maxY]}, ordered by the
//             left edge of the bounds, then the top
//   Repeat plan {copies: per element null or {reference (element index), pathMap (this
//             element's path index -> the reference's path index), shift [dx, dy] (this box
//             centre minus the reference's), error (mm), holeMap (this hole index -> the
//             reference's), holes (this element's hole indices)}, unique, reused, tolerance}
//   Corner diagnostic {path, point [x, y], colour "red" | "amber" | "blue", kind "acute" |
//             "neon" | "reduced" | "skipped", requested?, actual?, collisions?: [[[x, y], …]]}

import { roundPaths, segmentSegmentDistance } from '../centerline/corner-planner.mjs';
import { recognizePathRepeats } from '../centerline/repeats.mjs';
import { validateEdits } from '../centerline/edit-geometry.mjs';

export { roundPaths, segmentSegmentDistance };

export const TRAJECTORY_TEXTS = {
  tooDetailed: 'SVG надто детальний. Збільш допуск кривих.',
  tooComplex: 'Траєкторія надто складна для вибраної якості. Обери нижчу якість STL.',
  noOriginal: 'Для зміни якості відкрий вихідний SVG або центральну лінію.',
  scale: 'Некоректний масштаб SVG.',
  quality: 'Допуск кривих: від 0,01 до 1 мм.',
  savedQuality: 'Збережена якість',
  coordinates: 'Некоректні координати траєкторії.',
  short: 'Траєкторія закоротка.',
  tolerance: 'Допуск очищення траєкторії: від 0 до 2 мм.',
  radius: 'Радіус скруглення: від 0,1 до 1000 мм.',
  pageRadius: 'Радіус скруглення: від 5 до 1000 мм.',
  choosePreview: 'Вибери елемент для попереднього перегляду.',
  assumedUnits: 'SVG без одиниць прочитано як 96 px на дюйм.',
};

export const QUALITY_PRESETS = Object.freeze([
  { value: 0.1, label: 'Швидка · 0,10 мм' },
  { value: 0.05, label: 'Стандартна · 0,05 мм' },
  { value: 0.025, label: 'Висока · 0,025 мм' },
  { value: 0.01, label: 'Максимальна · 0,01 мм' },
]);
export const DEFAULT_QUALITY = 0.05;
export const QUALITY_KEY = 'neon-print-curve-quality';
export const DEFAULT_CLEAN_TOLERANCE = 0.08;

const MAX_PATHS = 500;
const MAX_POINTS = 30000;
const MAX_COORDINATE = 100000;
const SAME_POINT = 1e-6;
const ALL_PAIRS = 5000;
const MAX_SEGMENTS = 30000;
const MAX_BOX_CHECKS = 4000000;
const MAX_PAIRS = 1000000;
const ELEMENT_TOUCH = 0.01;
const JUNCTION = 0.001;
const REPEAT_TOLERANCE = 0.1;

const fail = (text) => {
  throw new Error(text);
};
const sub = (a, b) => [a[0] - b[0], a[1] - b[1]];
const dot = (a, b) => a[0] * b[0] + a[1] * b[1];
const cross = (a, b) => a[0] * b[1] - a[1] * b[0];
const dist = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1]);
const unit = (a) => {
  const l = Math.hypot(a[0], a[1]);
  return l > 0 ? [a[0] / l, a[1] / l] : [0, 0];
};
const lerp = (a, b, t) => [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t];

// --- Curve quality ----------------------------------------------------------------------------

export function checkQuality(value) {
  const q = Number(value);
  return Number.isFinite(q) && q >= 0.01 && q <= 1 ? q : fail(TRAJECTORY_TEXTS.quality);
}

// The label of a quality: its preset's, or "Збережена якість" for a value from a project.
export const qualityLabel = (value) => QUALITY_PRESETS.find((p) => p.value === value)?.label ?? TRAJECTORY_TEXTS.savedQuality;

export function loadQuality(storage = globalThis.localStorage) {
  try {
    const value = Number(JSON.parse(storage?.getItem(QUALITY_KEY) ?? 'null'));
    return QUALITY_PRESETS.some((p) => p.value === value) ? value : DEFAULT_QUALITY;
  } catch {
    return DEFAULT_QUALITY;
  }
}

export function saveQuality(value, storage = globalThis.localStorage) {
  if (!QUALITY_PRESETS.some((p) => p.value === value)) return;
  try {
    storage?.setItem(QUALITY_KEY, JSON.stringify(value));
  } catch {
    // Storage refused: the choice lives for this page only.
  }
}

// --- Path measures ----------------------------------------------------------------------------

// Cumulative lengths of a path: {points, closed, ls (length at each point, plus the closing
// point for a closed path), length}.
export function measurePath(path) {
  const points = path.points;
  const ring = path.closed ? [...points, points[0]] : points;
  const ls = [0];
  for (let i = 1; i < ring.length; i++) ls.push(ls[i - 1] + dist(ring[i - 1], ring[i]));
  return { points: ring, closed: !!path.closed, ls, length: ls[ls.length - 1] };
}

// Distance along a path: wrapped on a closed path, clamped on an open one.
export function wrapLength(measure, s) {
  const L = measure.length;
  if (!(L > 0)) return 0;
  return measure.closed ? ((s % L) + L) % L : Math.max(0, Math.min(L, s));
}

export function pointAtLength(measure, s) {
  const at = wrapLength(measure, s);
  const { ls, points } = measure;
  let lo = 1;
  let hi = ls.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (ls[mid] < at) lo = mid + 1;
    else hi = mid;
  }
  const span = ls[lo] - ls[lo - 1];
  return lerp(points[lo - 1], points[lo], span > 0 ? (at - ls[lo - 1]) / span : 0);
}

// The direction of a path at s, measured over ±min(0.5, length / 4).
export function directionAtLength(measure, s) {
  const h = Math.min(0.5, measure.length / 4);
  const a = measure.closed ? s - h : Math.max(0, s - h);
  const b = measure.closed ? s + h : Math.min(measure.length, s + h);
  return unit(sub(pointAtLength(measure, b), pointAtLength(measure, a)));
}

function segmentProjection(p, a, b) {
  const d = sub(b, a);
  const l2 = dot(d, d);
  const t = l2 > 0 ? Math.max(0, Math.min(1, dot(sub(p, a), d) / l2)) : 0;
  const q = lerp(a, b, t);
  return { t, point: q, distance: dist(p, q) };
}

export const segmentDistance = (p, a, b) => segmentProjection(p, a, b).distance;

// The nearest point of a path: {s, point, distance}.
export function projectOnPath(measure, p) {
  let best = { s: 0, point: measure.points[0], distance: Infinity };
  for (let i = 1; i < measure.points.length; i++) {
    const hit = segmentProjection(p, measure.points[i - 1], measure.points[i]);
    if (hit.distance < best.distance) best = { s: measure.ls[i - 1] + hit.t * (measure.ls[i] - measure.ls[i - 1]), point: hit.point, distance: hit.distance };
  }
  return best;
}

// Segments of a path as [a, b] pairs (a closed path's closing segment included).
export function pathSegments(path) {
  const pts = path.points;
  const out = [];
  for (let i = 1; i < pts.length; i++) out.push([pts[i - 1], pts[i]]);
  if (path.closed && pts.length > 2) out.push([pts[pts.length - 1], pts[0]]);
  return out;
}

export function pathBounds(paths) {
  const box = [Infinity, Infinity, -Infinity, -Infinity];
  for (const path of paths) {
    for (const [x, y] of path.points) {
      box[0] = Math.min(box[0], x);
      box[1] = Math.min(box[1], y);
      box[2] = Math.max(box[2], x);
      box[3] = Math.max(box[3], y);
    }
  }
  return box;
}

export function signedArea(points) {
  let a = 0;
  for (let i = 0; i < points.length; i++) a += cross(points[i], points[(i + 1) % points.length]);
  return a / 2;
}

export function containsPoint(points, p) {
  let inside = false;
  for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
    const [xi, yi] = points[i];
    const [xj, yj] = points[j];
    if (yi > p[1] !== yj > p[1] && p[0] < ((xj - xi) * (p[1] - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// --- Sampling ---------------------------------------------------------------------------------

function checkSampled(paths) {
  const points = paths.reduce((n, p) => n + p.points.length, 0);
  if (paths.length > MAX_PATHS || points > MAX_POINTS) fail(TRAJECTORY_TEXTS.tooDetailed);
  return paths;
}

// The input's original curves sampled at the quality (the largest deviation from the curves).
// `original`: {kind: "document", document: {edges}} or {kind: "svg", text, scale (1)}; none
// (an input without its curves) refuses the change. `reader`: the centreline SVG source reader
// and flattener. Answers {paths, assumedUnits}.
export function sampleOriginal(original, quality, reader = globalThis.BrennholtCenterlineSource) {
  if (!original) fail(TRAJECTORY_TEXTS.noOriginal);
  const tolerance = checkQuality(quality);
  if (original.kind === 'document') {
    validateEdits(original.document?.edges);
    const paths = reader.flattenCurves(original.document.edges, tolerance).map((p) => ({ closed: p.closed, points: p.points.map((q) => [q[0], q[1]]) }));
    return { paths: checkSampled(paths), assumedUnits: false };
  }
  if (original.kind === 'svg') {
    const scale = original.scale ?? 1;
    if (!(Number.isFinite(scale) && scale > 0 && scale <= 1000)) fail(TRAJECTORY_TEXTS.scale);
    const source = reader.sourceSVG(original.text, { trajectoryOnly: true });
    const paths = reader.pathsFromSource(source, tolerance).map((p) => {
      const out = { closed: p.closed, points: p.points.map((q) => [q[0] * scale, q[1] * scale]) };
      if (p.startSplit) out.startSplit = p.startSplit;
      if (p.endSplit) out.endSplit = p.endSplit;
      return out;
    });
    return { paths: checkSampled(paths), assumedUnits: Boolean(source.assumed) };
  }
  return fail(TRAJECTORY_TEXTS.noOriginal);
}

// --- Cleaning ---------------------------------------------------------------------------------

const pointKey = (p) => `${p[0]},${p[1]}`;

// Coordinates that two or more paths share exactly.
export function sharedPoints(paths) {
  const owners = new Map();
  paths.forEach((path, i) => {
    for (const p of path.points) {
      const k = pointKey(p);
      if (!owners.has(k)) owners.set(k, new Set());
      owners.get(k).add(i);
    }
  });
  return new Set([...owners].filter(([, set]) => set.size > 1).map(([k]) => k));
}

// One path cleaned: checked coordinates, near repeats dropped, then points within `tolerance`
// of their kept neighbour dropped unless shared with another path. Answers {path, removed,
// deviation}.
export function cleanPath(path, tolerance = DEFAULT_CLEAN_TOLERANCE, shared = new Set()) {
  if (!(Number.isFinite(tolerance) && tolerance >= 0 && tolerance <= 2)) fail(TRAJECTORY_TEXTS.tolerance);
  const closed = !!path?.closed;
  const input = path?.points;
  if (!Array.isArray(input)) fail(TRAJECTORY_TEXTS.coordinates);
  const pts = [];
  for (const p of input) {
    if (!Array.isArray(p) || !Number.isFinite(p[0]) || !Number.isFinite(p[1]) || Math.abs(p[0]) > MAX_COORDINATE || Math.abs(p[1]) > MAX_COORDINATE) fail(TRAJECTORY_TEXTS.coordinates);
    if (pts.length && dist(pts[pts.length - 1], p) <= SAME_POINT) continue;
    pts.push([p[0], p[1]]);
  }
  if (closed && pts.length > 1 && dist(pts[0], pts[pts.length - 1]) <= SAME_POINT) pts.pop();
  const least = closed ? 3 : 2;
  if (pts.length < least) fail(TRAJECTORY_TEXTS.short);
  const removedAt = [];
  const isShared = (p) => shared.has(pointKey(p));
  let count = pts.length;
  const kept = [pts[0]];
  for (let i = 1; i < pts.length - 1; i++) {
    const p = pts[i];
    if (count > least && !isShared(p) && dist(p, kept[kept.length - 1]) <= tolerance) {
      removedAt.push({ p, from: kept[kept.length - 1], to: pts[i + 1] });
      count--;
      continue;
    }
    kept.push(p);
  }
  kept.push(pts[pts.length - 1]);
  if (closed) {
    while (kept.length > least && !isShared(kept[kept.length - 1]) && dist(kept[kept.length - 1], kept[0]) <= tolerance) {
      const p = kept.pop();
      removedAt.push({ p, from: kept[kept.length - 1], to: kept[0] });
    }
  } else {
    while (kept.length > least && !isShared(kept[kept.length - 2]) && dist(kept[kept.length - 2], kept[kept.length - 1]) <= tolerance) {
      const [p] = kept.splice(kept.length - 2, 1);
      removedAt.push({ p, from: kept[kept.length - 2], to: kept[kept.length - 1] });
    }
  }
  const deviation = removedAt.reduce((m, r) => Math.max(m, segmentDistance(r.p, r.from, r.to)), 0);
  return { path: { ...path, closed, points: kept }, removed: removedAt.length, deviation };
}

// Every path cleaned with the points shared between paths kept. Answers {paths, removed,
// deviation}.
export function preparePaths(paths, tolerance = DEFAULT_CLEAN_TOLERANCE) {
  const shared = sharedPoints(paths);
  let removed = 0;
  let deviation = 0;
  const out = paths.map((path) => {
    const result = cleanPath(path, tolerance, shared);
    removed += result.removed;
    deviation = Math.max(deviation, result.deviation);
    return result.path;
  });
  return { paths: out, removed, deviation };
}

// The rounding settings checked: {enabled, radius}; `page` applies the page control's range.
export function checkRounding(settings, page = false) {
  const enabled = Boolean(settings?.enabled);
  const radius = Number(settings?.radius ?? 10);
  const [low, text] = page ? [5, TRAJECTORY_TEXTS.pageRadius] : [0.1, TRAJECTORY_TEXTS.radius];
  if (!(Number.isFinite(radius) && radius >= low && radius <= 1000)) fail(text);
  return { enabled, radius };
}

// --- Segment pairs ----------------------------------------------------------------------------

// Calls visit(i, j) for the pairs of segments (i < j, ascending) that a geometric test within
// `pad` needs: every pair up to 5000 segments, above that only pairs whose boxes padded by `pad`
// meet. Refuses work beyond the limits with the complexity text.
export function segmentPairs(segments, pad, visit) {
  const n = segments.length;
  if (n > MAX_SEGMENTS) fail(TRAJECTORY_TEXTS.tooComplex);
  if (n <= ALL_PAIRS) {
    for (let i = 0; i < n; i++) for (let j = i + 1; j < n; j++) visit(i, j);
    return;
  }
  const boxes = segments.map(([a, b], i) => ({ i, x0: Math.min(a[0], b[0]) - pad, x1: Math.max(a[0], b[0]) + pad, y0: Math.min(a[1], b[1]) - pad, y1: Math.max(a[1], b[1]) + pad }));
  boxes.sort((p, q) => p.x0 - q.x0 || p.i - q.i);
  const pairs = [];
  let checks = 0;
  const active = [];
  for (const box of boxes) {
    for (let k = active.length - 1; k >= 0; k--) if (active[k].x1 < box.x0) active.splice(k, 1);
    for (const other of active) {
      if (++checks > MAX_BOX_CHECKS) fail(TRAJECTORY_TEXTS.tooComplex);
      if (other.y0 <= box.y1 && box.y0 <= other.y1) {
        pairs.push(other.i < box.i ? [other.i, box.i] : [box.i, other.i]);
        if (pairs.length > MAX_PAIRS) fail(TRAJECTORY_TEXTS.tooComplex);
      }
    }
    active.push(box);
  }
  pairs.sort((p, q) => p[0] - q[0] || p[1] - q[1]);
  for (const [i, j] of pairs) visit(i, j);
}

// --- Routing of loops with tails --------------------------------------------------------------

// Where one open path's end meets a closed loop at the loop's first point (and no other end is
// there), and the tail runs on nearly straight into one side of the loop, the two are swept as
// one open stroke. The tail is never reversed. Answers {paths (construction), from (per
// construction path the input indices it stands for)}.
export function continuousStrokes(paths) {
  const ends = [];
  paths.forEach((path, i) => {
    if (path.closed) ends.push({ i, at: path.points[0], loop: true });
    else {
      ends.push({ i, at: path.points[0], start: true });
      ends.push({ i, at: path.points[path.points.length - 1], start: false });
    }
  });
  const used = new Set();
  const merged = new Map();
  for (const loopEnd of ends.filter((e) => e.loop)) {
    const here = ends.filter((e) => e !== loopEnd && dist(e.at, loopEnd.at) <= SAME_POINT);
    if (here.length !== 1 || here[0].loop || used.has(here[0].i) || used.has(loopEnd.i)) continue;
    const tail = here[0];
    const loop = paths[loopEnd.i].points;
    const tp = paths[tail.i].points;
    const t = unit(sub(tail.start ? tp[1] : tp[tp.length - 2], loopEnd.at));
    const a = unit(sub(loop[1], loop[0]));
    const b = unit(sub(loop[loop.length - 1], loop[0]));
    const da = dot(t, a);
    const db = dot(t, b);
    if (!(Math.min(da, db) <= -0.985 && Math.max(da, db) >= -0.7)) continue;
    // The loop leaves the joint along the side the tail continues (a when the tail's arrival
    // runs on into a), and arrives along the other side when the tail leaves from the joint.
    const forward = [...loop, loop[0]];
    const backward = [loop[0], ...loop.slice(1).reverse(), loop[0]];
    const intoA = da <= db;
    let points;
    if (!tail.start) points = [...tp, ...(intoA ? forward : backward).slice(1)];
    else points = [...(intoA ? backward : forward), ...tp.slice(1)];
    merged.set(loopEnd.i, { closed: false, points: points.map((p) => [...p]), from: [loopEnd.i, tail.i] });
    used.add(loopEnd.i).add(tail.i);
  }
  const out = [];
  const from = [];
  paths.forEach((path, i) => {
    if (merged.has(i)) {
      const m = merged.get(i);
      out.push({ closed: false, points: m.points });
      from.push(m.from);
    } else if (!used.has(i)) {
      out.push({ ...path, points: path.points.map((p) => [...p]) });
      from.push([i]);
    }
  });
  return { paths: out, from };
}

// --- Split at junctions -----------------------------------------------------------------------

// The points where paths meet: every node of a path that lies within 0.001 of another path
// (an end on a line, a shared point, a crossing through a node).
function junctionNodes(paths) {
  const segments = [];
  paths.forEach((path, pi) => pathSegments(path).forEach(([a, b]) => segments.push({ pi, a, b })));
  const nodes = [];
  const add = (p) => {
    if (!nodes.some((q) => dist(q, p) <= JUNCTION)) nodes.push([...p]);
  };
  const grid = segmentGrid(segments);
  paths.forEach((path, pi) => {
    for (const p of path.points) {
      if (grid.near(p, JUNCTION).some((seg) => seg.pi !== pi && segmentDistance(p, seg.a, seg.b) <= JUNCTION)) add(p);
    }
  });
  return nodes;
}

// A uniform grid over segments ({a, b, …}) for near look-ups: `near(p, pad)` answers the
// segments whose cells lie within `pad` of p.
export function segmentGrid(segments) {
  const box = pathBounds([{ points: segments.flatMap((s) => [s.a, s.b]) }]);
  const cell = Math.max(1, Math.hypot(box[2] - box[0], box[3] - box[1]) / 256 || 1);
  const cells = new Map();
  segments.forEach((seg) => {
    for (let x = Math.floor(Math.min(seg.a[0], seg.b[0]) / cell); x <= Math.floor(Math.max(seg.a[0], seg.b[0]) / cell); x++) {
      for (let y = Math.floor(Math.min(seg.a[1], seg.b[1]) / cell); y <= Math.floor(Math.max(seg.a[1], seg.b[1]) / cell); y++) {
        const k = `${x},${y}`;
        if (!cells.has(k)) cells.set(k, []);
        cells.get(k).push(seg);
      }
    }
  });
  return {
    near(p, pad) {
      const out = new Set();
      for (let x = Math.floor((p[0] - pad) / cell); x <= Math.floor((p[0] + pad) / cell); x++)
        for (let y = Math.floor((p[1] - pad) / cell); y <= Math.floor((p[1] + pad) / cell); y++) for (const s of cells.get(`${x},${y}`) ?? []) out.add(s);
      return [...out];
    },
  };
}

// The paths split at their junctions: a segment passing a junction node gets it inserted; an
// open path gives one branch per stretch between junctions, a closed path with junctions one
// per stretch between consecutive junctions. Answers [{closed, points, path (input index)}].
export function junctionBranches(paths) {
  const nodes = junctionNodes(paths);
  const isNode = (p) => nodes.some((q) => dist(q, p) <= JUNCTION);
  const out = [];
  paths.forEach((path, pi) => {
    const ring = path.closed ? [...path.points, path.points[0]] : path.points;
    const pts = [ring[0]];
    for (let i = 1; i < ring.length; i++) {
      const a = ring[i - 1];
      const b = ring[i];
      const inner = nodes
        .map((q) => ({ q, hit: segmentProjection(q, a, b) }))
        .filter(({ q, hit }) => hit.distance <= JUNCTION && dist(q, a) > JUNCTION && dist(q, b) > JUNCTION)
        .sort((x, y) => x.hit.t - y.hit.t);
      for (const { q } of inner) pts.push([...q]);
      pts.push(b);
    }
    const cuts = [];
    for (let i = 1; i < pts.length - 1; i++) if (isNode(pts[i])) cuts.push(i);
    if (path.closed && isNode(pts[0])) cuts.push(0);
    if (!cuts.length) {
      out.push({ closed: !!path.closed, points: (path.closed ? pts.slice(0, -1) : pts).map((p) => [...p]), path: pi });
      return;
    }
    if (!path.closed) {
      let from = 0;
      for (const c of [...cuts, pts.length - 1]) {
        out.push({ closed: false, points: pts.slice(from, c + 1).map((p) => [...p]), path: pi });
        from = c;
      }
      return;
    }
    // A closed path: rotate to its first junction and cut at each further one.
    const loop = pts.slice(0, -1);
    const order = [...new Set(cuts.map((c) => c % loop.length))].sort((x, y) => x - y);
    for (let k = 0; k < order.length; k++) {
      const start = order[k];
      const end = k + 1 < order.length ? order[k + 1] : order[0] + loop.length;
      const piece = [];
      for (let i = start; i <= end; i++) piece.push([...loop[i % loop.length]]);
      out.push({ closed: false, points: piece, path: pi });
    }
  });
  return out;
}

// --- Elements ---------------------------------------------------------------------------------

const boxOfPath = (path) => pathBounds([path]);
const boxesMeet = (a, b, pad) => a[0] <= b[2] + pad && b[0] <= a[2] + pad && a[1] <= b[3] + pad && b[1] <= a[3] + pad;

// Paths grouped into elements: paths whose boxes overlap and that cross or touch (within
// 0.01 mm), or a closed path and a path whose first point lies inside it, belong together.
// Ordered by the left edge of their bounds, then the top.
export function pathElements(paths) {
  const parent = paths.map((_, i) => i);
  const find = (x) => {
    while (parent[x] !== x) x = parent[x] = parent[parent[x]];
    return x;
  };
  const join = (a, b) => {
    parent[find(a)] = find(b);
  };
  const boxes = paths.map(boxOfPath);
  const segments = [];
  paths.forEach((path, pi) => pathSegments(path).forEach(([a, b]) => segments.push([a, b, pi])));
  segmentPairs(segments, ELEMENT_TOUCH, (i, j) => {
    const [a, b, p] = segments[i];
    const [c, d, q] = segments[j];
    if (p === q || find(p) === find(q) || !boxesMeet(boxes[p], boxes[q], ELEMENT_TOUCH)) return;
    if (segmentSegmentDistance(a, b, c, d) <= ELEMENT_TOUCH) join(p, q);
  });
  paths.forEach((path, i) => {
    if (!path.closed) return;
    paths.forEach((other, j) => {
      if (i !== j && find(i) !== find(j) && boxesMeet(boxes[i], boxes[j], ELEMENT_TOUCH) && containsPoint(path.points, other.points[0])) join(i, j);
    });
  });
  const groups = new Map();
  paths.forEach((_, i) => {
    const root = find(i);
    if (!groups.has(root)) groups.set(root, []);
    groups.get(root).push(i);
  });
  return [...groups.values()]
    .map((indices) => ({ indices, bounds: pathBounds(indices.map((i) => paths[i])) }))
    .sort((a, b) => a.bounds[0] - b.bounds[0] || a.bounds[1] - b.bounds[1]);
}

// The elements a build covers: every one for "all", else the chosen one.
export function previewElements(paths, choice) {
  const elements = pathElements(paths);
  if (choice === 'all') return elements;
  const index = Number(choice);
  if (choice === null || choice === undefined || choice === '' || !Number.isInteger(index) || !elements[index]) fail(TRAJECTORY_TEXTS.choosePreview);
  return [elements[index]];
}

// --- Repeated elements ------------------------------------------------------------------------

// A path about a centre, parametrised by arc length: {closed, points, ls, length, breaks
// (vertex positions as fractions of the length), area}.
function describedPath(path, centre) {
  const points = path.points.map((p) => [p[0] - centre[0], p[1] - centre[1]]);
  const m = measurePath({ closed: path.closed, points });
  return { ...m, breaks: m.ls.map((s) => (m.length > 0 ? s / m.length : 0)), area: path.closed ? signedArea(points) : 0 };
}

function rotatedTo(d, start) {
  if (!d.closed) return d;
  const hit = projectOnPath(d, start);
  const offset = hit.s;
  const points = [];
  const breaks = [0];
  const n = d.points.length - 1;
  points.push(hit.point);
  const positions = [];
  for (let i = 0; i < n; i++) positions.push({ s: (((d.ls[i] - offset) % d.length) + d.length) % d.length, p: d.points[i] });
  positions.sort((a, b) => a.s - b.s);
  for (const { s, p } of positions) {
    if (s > 1e-12) {
      points.push(p);
      breaks.push(s / d.length);
    }
  }
  points.push(hit.point);
  breaks.push(1);
  const m = measurePath({ closed: false, points });
  return { ...m, closed: true, breaks, area: d.area };
}

// The largest distance between two described paths, sampled at the union of their breakpoints.
function pathError(a, b) {
  if (a.closed !== b.closed) return Infinity;
  if (a.closed && Math.sign(a.area) !== Math.sign(b.area)) return Infinity;
  const bb = b.closed ? rotatedTo(b, a.points[0]) : b;
  const fractions = [...new Set([...a.breaks, ...bb.breaks])];
  const ma = a.closed ? { ...a, closed: false } : a;
  const mb = { ...bb, closed: false };
  let worst = 0;
  for (const f of fractions) worst = Math.max(worst, dist(pointAtLength(ma, f * ma.length), pointAtLength(mb, f * mb.length)));
  return worst;
}

// One-to-one matching of the paths of B onto A by augmenting paths, candidates sorted by
// error; answers the map (B index -> A index) and the largest error, or null.
function matchPaths(candidates, count) {
  const options = Array.from({ length: count }, () => []);
  for (const c of candidates) options[c.b].push(c);
  options.forEach((list) => list.sort((x, y) => x.error - y.error));
  const ownerOfA = new Array(count).fill(-1);
  const tryAssign = (b, seen) => {
    for (const c of options[b]) {
      if (seen.has(c.a)) continue;
      seen.add(c.a);
      if (ownerOfA[c.a] < 0 || tryAssign(ownerOfA[c.a], seen)) {
        ownerOfA[c.a] = b;
        return true;
      }
    }
    return false;
  };
  for (let b = 0; b < count; b++) if (!tryAssign(b, new Set())) return null;
  const map = new Array(count);
  let error = 0;
  ownerOfA.forEach((b, a) => {
    map[b] = a;
    error = Math.max(error, options[b].find((c) => c.a === a).error);
  });
  return { map, error };
}

// Which elements can reuse an earlier element's model, shifted (translation only, within
// `tolerance`). `construction`: the construction form of each input path (fillets, routing),
// or none; `holes`: placed holes ({path, kind, x, y, width, length, angle}) in input path
// indices.
export function repeatPlan(elements, paths, { construction = null, holes = [], tolerance = REPEAT_TOLERANCE } = {}) {
  const described = elements.map((element) => {
    const [x0, y0, x1, y1] = element.bounds;
    const centre = [(x0 + x1) / 2, (y0 + y1) / 2];
    const own = new Set(element.indices);
    return {
      centre,
      width: x1 - x0,
      height: y1 - y0,
      paths: element.indices.map((i) => describedPath(paths[i], centre)),
      construction: construction ? element.indices.map((i) => describedPath(construction[i], centre)) : null,
      holes: holes.map((h, k) => ({ ...h, k })).filter((h) => own.has(h.path)),
    };
  });
  const copies = elements.map(() => null);
  const representatives = [];
  described.forEach((B, bi) => {
    for (const ai of representatives) {
      const A = described[ai];
      if (A.paths.length !== B.paths.length || A.holes.length !== B.holes.length) continue;
      if (Math.abs(A.width - B.width) > tolerance || Math.abs(A.height - B.height) > tolerance) continue;
      const candidates = [];
      B.paths.forEach((pb, b) =>
        A.paths.forEach((pa, a) => {
          let error = pathError(pa, pb);
          if (error <= tolerance && A.construction) error = Math.max(error, pathError(A.construction[a], B.construction[b]));
          if (error <= tolerance) candidates.push({ a, b, error });
        }),
      );
      const match = matchPaths(candidates, B.paths.length);
      if (!match) continue;
      const shift = [B.centre[0] - A.centre[0], B.centre[1] - A.centre[1]];
      const elementA = elements[ai].indices;
      const elementB = elements[bi].indices;
      const pathMap = {};
      match.map.forEach((a, b) => {
        pathMap[elementB[b]] = elementA[a];
      });
      const holeMap = {};
      const taken = new Set();
      const holesMatch = B.holes.every((hb) => {
        const partner = A.holes.find(
          (ha) =>
            !taken.has(ha.k) &&
            ha.kind === hb.kind &&
            ha.path === pathMap[hb.path] &&
            Math.abs(ha.width - hb.width) <= 1e-6 &&
            Math.abs(ha.length - hb.length) <= 1e-6 &&
            Math.hypot(ha.x + shift[0] - hb.x, ha.y + shift[1] - hb.y) <= 1e-6 &&
            sameAxis(ha.angle, hb.angle),
        );
        if (!partner) return false;
        taken.add(partner.k);
        holeMap[hb.k] = partner.k;
        return true;
      });
      if (!holesMatch) continue;
      copies[bi] = { reference: ai, pathMap, shift, error: match.error, holeMap, holes: B.holes.map((h) => h.k) };
      return;
    }
    representatives.push(bi);
  });
  return { copies, unique: representatives.length, reused: elements.length - representatives.length, tolerance };
}

function sameAxis(a, b) {
  const d = (((a - b) % Math.PI) + Math.PI) % Math.PI;
  return d <= 1e-6 || Math.PI - d <= 1e-6;
}

// Repeated letters for linking mounting holes: the elements handed to the centreline repeat
// recognizer. Answers its groups [{id, box, indices}] with ids "element-" + element index.
export function repeatedLetters(elements, paths) {
  return recognizePathRepeats(
    elements.map((element, e) => ({
      id: `element-${e}`,
      paths: element.indices.map((i) => paths[i].points),
      closed: element.indices.map((i) => !!paths[i].closed),
      indices: [...element.indices],
    })),
  );
}

// --- Sharp-corner diagnostics -----------------------------------------------------------------

const WEDGE_SAMPLES = 24;

// The area (sampled) of a wedge polygon that lies within `half` of any of the segments.
function overlapArea(wedge, segments, half) {
  const box = pathBounds([{ points: wedge }]);
  const w = (box[2] - box[0]) / WEDGE_SAMPLES;
  const h = (box[3] - box[1]) / WEDGE_SAMPLES;
  let hits = 0;
  const cells = [];
  for (let i = 0; i < WEDGE_SAMPLES; i++) {
    for (let j = 0; j < WEDGE_SAMPLES; j++) {
      const p = [box[0] + (i + 0.5) * w, box[1] + (j + 0.5) * h];
      if (!containsPoint(wedge, p)) continue;
      if (segments.some(([a, b]) => segmentDistance(p, a, b) < half)) {
        hits++;
        cells.push([[p[0] - w / 2, p[1] - h / 2], [p[0] + w / 2, p[1] - h / 2], [p[0] + w / 2, p[1] + h / 2], [p[0] - w / 2, p[1] + h / 2]]);
      }
    }
  }
  return { area: hits * w * h, cells };
}

// The wedge of radius r at a corner: the corner, the two arms of length r and the arc between
// their ends on the outer side.
function cornerWedge(p, back, ahead, r) {
  const a0 = Math.atan2(back[1], back[0]);
  let a1 = Math.atan2(ahead[1], ahead[0]);
  let sweep = a1 - a0;
  while (sweep <= -Math.PI) sweep += 2 * Math.PI;
  while (sweep > Math.PI) sweep -= 2 * Math.PI;
  const out = [[...p]];
  for (let k = 0; k <= 8; k++) {
    const a = a0 + (sweep * k) / 8;
    out.push([p[0] + r * Math.cos(a), p[1] + r * Math.sin(a)]);
  }
  return out;
}

// Advisory corner diagnostics. `housingWidth`: the profile width; `neonWidth`: the diffuser's
// reference width, else the groove width, else the channel; `rounding`: the `roundPaths` result
// of the construction when fillets are on, `radius` the requested fillet radius. Answers corner
// diagnostics (see the top).
export function sharpCorners(paths, { housingWidth, neonWidth, rounding = null, radius = null }) {
  const r = housingWidth / 2;
  const neonHalf = neonWidth / 2;
  const all = [];
  paths.forEach((path, pi) => pathSegments(path).forEach(([a, b], k) => all.push({ pi, k, a, b })));
  const out = [];
  paths.forEach((path, pi) => {
    const pts = path.points;
    const n = pts.length;
    for (let i = 0; i < n; i++) {
      if (!path.closed && (i === 0 || i === n - 1)) continue;
      const prev = pts[(i - 1 + n) % n];
      const next = pts[(i + 1) % n];
      const before = unit(sub(pts[i], prev));
      const after = unit(sub(next, pts[i]));
      const c = 1 + dot(before, after);
      const acute = c < 0.08;
      const contact = path.closed && c <= 0.5;
      if (!acute && !contact) continue;
      const own = new Set([(i - 1 + n) % n, i % (path.closed ? n : n - 1)]);
      const others = all.filter((s) => !(s.pi === pi && own.has(s.k))).map((s) => [s.a, s.b]);
      const test = (radius) => overlapArea(cornerWedge(pts[i], [-before[0], -before[1]], after, radius), others, radius);
      if (acute) {
        const hit = test(r);
        out.push({ path: pi, point: [...pts[i]], kind: 'acute', colour: hit.area > 0.001 ? 'red' : 'amber', ...(hit.area > 0.001 ? { collisions: hit.cells } : {}) });
      } else {
        const hit = test(neonHalf);
        if (hit.area > 0.001) out.push({ path: pi, point: [...pts[i]], kind: 'neon', colour: 'red', collisions: hit.cells });
      }
    }
  });
  if (rounding) {
    rounding.paths.forEach((rp, pi) => {
      for (const f of rp.fillets) {
        if (radius != null && f.radius < radius - 0.001) out.push({ path: pi, point: [...f.from], kind: 'reduced', colour: 'blue', requested: radius, actual: f.radius });
        const arc = arcOf(f);
        const near = paths.some((other, oi) => oi !== pi && other.closed && pathSegments(other).some(([a, b]) => arc.some((p) => segmentDistance(p, a, b) < neonWidth - 0.05)));
        if (near) out.push({ path: pi, point: [...f.from], kind: 'neon', colour: 'red' });
      }
    });
    for (const s of rounding.skippedCorners ?? []) out.push({ path: s.path, point: [...s.point], kind: 'skipped', colour: 'blue' });
  }
  return out;
}

function arcOf(f) {
  const start = Math.atan2(f.from[1] - f.centre[1], f.from[0] - f.centre[0]);
  return Array.from({ length: 9 }, (_, k) => {
    const a = start + (f.sign * f.angle * k) / 8;
    return [f.centre[0] + f.radius * Math.cos(a), f.centre[1] + f.radius * Math.sin(a)];
  });
}

// --- The whole preparation --------------------------------------------------------------------

// From the input's original curves to what the housing job and the hole plan use: the cleaned
// input paths (cleaning tolerance = the curve quality), their construction form with fillets
// when rounding is on, the elements and the repeated letters. Answers {paths, construction
// (null without fillets), rounding (the planner's counts, or null), elements, groups, removed,
// deviation, assumedUnits, quality}.
export function prepareTrajectories(original, { quality = DEFAULT_QUALITY, rounding = null, reader } = {}) {
  const sampled = sampleOriginal(original, quality, reader);
  const cleaned = preparePaths(sampled.paths, Math.min(2, checkQuality(quality)));
  const round = rounding?.enabled ? roundPaths(cleaned.paths, checkRounding(rounding)) : null;
  const elements = pathElements(cleaned.paths);
  return {
    paths: cleaned.paths,
    construction: round ? round.paths : null,
    rounding: round,
    elements,
    groups: repeatedLetters(elements, cleaned.paths),
    removed: cleaned.removed,
    deviation: cleaned.deviation,
    assumedUnits: sampled.assumedUnits,
    quality,
  };
}
