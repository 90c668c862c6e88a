// The housing of one element (or of elements built together): built-in outlines as 2-D stroke
// regions extruded and grooved, custom and diffuser outlines swept along the trajectories, holes
// drilled with their countersinks, the drawing's y mirrored, and the solid serialised by the
// simplify ladder into the first mesh that passes the float32 audit. Coordinates are millimetres;
// the trajectories come shifted by the layout origin, y down.

import { holeOutline } from './holes.mjs';
import { AuditError, AUDIT_TEXTS, MAX_TRIANGLES, auditMesh } from './mesh_audit.mjs';
import { sealedSection } from './section_outlines.mjs';

export const MESH_TEXTS = {
  noPaths: 'Спочатку імпортуй або створи траєкторію.',
  tooManyNodes: 'Забагато вузлів: збільш допуск кривих.',
  endStyle: 'Невідомий варіант торця.',
  endWall: 'Товщина торцевої стінки: від 0,2 до 200 мм.',
  lipDepth: 'Для утримувальних губок потрібна глибина паза від 1 мм.',
  reversal: 'Майже зворотний поворот траєкторії. Заокругли кут або розділи лінію.',
  customParts: 'SVG-переріз має бути одним зв’язним тілом, можна з внутрішніми отворами.',
  loopTooSmall: 'Радіус траєкторії замалий для SVG-профілю. Збільш радіус або зменш ширину профілю.',
  sectionsOverlap: 'Перерізи профілю перекриваються на повороті траєкторії.',
  pathsApproach: 'SVG-профіль наближається або перетинається на траєкторії. Розділи лінії чи обери готовий U-профіль із об’єднанням вузлів.',
  holeMisses: 'Отвір не проходить крізь дно корпусу.',
  countersinkWall: 'Потай зачіпає бортик або виходить за дно. Посунь отвір або вимкни потай.',
  countersinkFloor: 'Для потаю потрібен профіль із визначеним дном паза.',
  countersinkDepth: 'Дно затонке для потаю 90°. Збільш товщину дна або вимкни потай у додаткових налаштуваннях.',
  holesSplit: 'Отвори розділяють корпус. Зменш діаметр або зміни розташування.',
  notClosed: 'Не вдалося побудувати замкнену модель: ',
};

export const SIMPLIFY_LADDER = [0.002, 0.001, 0.0001, 0.00001, 0.000001];
const JUNCTION_GAP = 0.001;
const MIN_BODY_VOLUME = 1e-6;

const fail = (text) => {
  throw new Error(text);
};

// ---------------------------------------------------------------------------------------------
// Trajectories.

const sub = (a, b) => [a[0] - b[0], a[1] - b[1]];
const unit = (v) => {
  const l = Math.hypot(v[0], v[1]);
  return [v[0] / l, v[1] / l];
};
const leftNormal = (d) => [-d[1], d[0]];

function distanceToSegment(p, a, b) {
  const dx = b[0] - a[0], dy = b[1] - a[1];
  const l2 = dx * dx + dy * dy;
  const t = l2 > 0 ? Math.max(0, Math.min(1, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2)) : 0;
  return Math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

function segmentsCross(a, b, c, d) {
  const side = (p, q, r) => (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
  const d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// The distance between two segments (0 where they cross).
export function segmentGap(a, b, c, d) {
  if (segmentsCross(a, b, c, d)) return 0;
  return Math.min(distanceToSegment(a, c, d), distanceToSegment(b, c, d), distanceToSegment(c, a, b), distanceToSegment(d, a, b));
}

const segmentsOf = (path) => {
  const n = path.points.length;
  const count = path.closed ? n : n - 1;
  const out = [];
  for (let i = 0; i < count; i++) out.push([path.points[i], path.points[(i + 1) % n]]);
  return out;
};

// The ends of the open paths: free unless they lie within 0.001 of another path's segment.
export function pathEnds(paths) {
  const ends = [];
  paths.forEach((path, index) => {
    if (path.closed) return;
    const pts = path.points;
    for (const [at, point, neighbour] of [['start', pts[0], pts[1]], ['end', pts[pts.length - 1], pts[pts.length - 2]]]) {
      // Another path, or a stretch of its own path away from this end (a line that ends on itself).
      const touches = paths.some((other, j) => {
        const segments = segmentsOf(other);
        return segments.some(([a, b], k) => {
          if (j === index && (at === 'start' ? k <= 1 : k >= segments.length - 2)) return false;
          return distanceToSegment(point, a, b) <= JUNCTION_GAP;
        });
      });
      ends.push({ path: index, at, point, direction: unit(sub(point, neighbour)), free: !touches });
    }
  });
  return ends;
}

// ---------------------------------------------------------------------------------------------
// 2-D stroke regions of the built-in outlines.

function counterClockwise(ring) {
  let area = 0;
  for (let i = 0; i < ring.length; i++) {
    const a = ring[i], b = ring[(i + 1) % ring.length];
    area += a[0] * b[1] - b[0] * a[1];
  }
  return area < 0 ? ring.slice().reverse() : ring;
}

const circleSides = (r) => Math.min(512, Math.max(48, 2 * Math.ceil(Math.PI / Math.sqrt(0.08 / r))));

function disc(centre, r, sides) {
  const ring = [];
  for (let i = 0; i < sides; i++) {
    const a = (2 * Math.PI * i) / sides;
    ring.push([centre[0] + r * Math.cos(a), centre[1] + r * Math.sin(a)]);
  }
  return ring;
}

// A round end's disc: 96 equal angles plus the two directions across the path, so that the disc
// meets the strip's edges exactly.
function endDisc(centre, direction, r) {
  const across = Math.atan2(direction[0], -direction[1]);
  const angles = new Set();
  for (let i = 0; i < 96; i++) angles.add((2 * Math.PI * i) / 96);
  const wrap = (a) => ((a % (2 * Math.PI)) + 2 * Math.PI) % (2 * Math.PI);
  angles.add(wrap(across));
  angles.add(wrap(across + Math.PI));
  const sorted = [...angles].sort((a, b) => a - b).filter((a, i, all) => i === 0 || a - all[i - 1] > 1e-9);
  return sorted.map((a) => [centre[0] + r * Math.cos(a), centre[1] + r * Math.sin(a)]);
}

// The region of half width `h` about the paths: one quadrilateral per segment, join pieces at
// every inner vertex, discs at junction ends, and at free ends a rectangle of `extend` beyond
// the end (straight) or a disc (round). Answers a cross-section owned by `S`.
export function strokeRegion(S, paths, ends, h, { extend = 0, round = false } = {}) {
  const { CrossSection } = S.wasm;
  const pieces = [];
  for (const path of paths) {
    const pts = path.points;
    const n = pts.length;
    const segments = segmentsOf(path);
    const directions = segments.map(([a, b]) => unit(sub(b, a)));
    segments.forEach(([a, b], i) => {
      const nrm = leftNormal(directions[i]);
      pieces.push([
        [a[0] + h * nrm[0], a[1] + h * nrm[1]], [b[0] + h * nrm[0], b[1] + h * nrm[1]],
        [b[0] - h * nrm[0], b[1] - h * nrm[1]], [a[0] - h * nrm[0], a[1] - h * nrm[1]],
      ]);
    });
    const inner = path.closed ? [...Array(n).keys()] : [...Array(Math.max(0, n - 2)).keys()].map((i) => i + 1);
    for (const i of inner) {
      const d1 = directions[(i - 1 + segments.length) % segments.length], d2 = directions[i % segments.length];
      const cos = d1[0] * d2[0] + d1[1] * d2[1];
      if (1 + cos < 1e-8) fail(MESH_TEXTS.reversal);
      const cross = d1[0] * d2[1] - d1[1] * d2[0];
      if (Math.abs(cross) < 1e-12 && cos > 0) continue;
      const n1 = leftNormal(d1), n2 = leftNormal(d2);
      const m = [(n1[0] + n2[0]) / (1 + cos), (n1[1] + n2[1]) / (1 + cos)];
      const p = pts[i];
      for (const s of [1, -1])
        pieces.push([p, [p[0] + s * h * n1[0], p[1] + s * h * n1[1]], [p[0] + s * h * m[0], p[1] + s * h * m[1]], [p[0] + s * h * n2[0], p[1] + s * h * n2[1]]]);
    }
  }
  for (const end of ends) {
    if (!end.free) pieces.push(disc(end.point, h, circleSides(h)));
    else if (round) pieces.push(endDisc(end.point, end.direction, h));
    else if (extend > 0) {
      const d = end.direction, nrm = leftNormal(d), p = end.point;
      const q = [p[0] + extend * d[0], p[1] + extend * d[1]];
      pieces.push([[p[0] + h * nrm[0], p[1] + h * nrm[1]], [q[0] + h * nrm[0], q[1] + h * nrm[1]], [q[0] - h * nrm[0], q[1] - h * nrm[1]], [p[0] - h * nrm[0], p[1] - h * nrm[1]]]);
    }
  }
  const united = S.own(new CrossSection(pieces.map(counterClockwise), 'Positive'));
  const grown = S.own(united.offset(0.00001, 'Miter', 20));
  const back = S.own(grown.offset(-0.00001, 'Miter', 20));
  return S.own(back.simplify(0.0001));
}

const extrudeAt = (S, section, height, z) => {
  const solid = S.own(S.wasm.Manifold.extrude(section, height));
  return z ? S.own(solid.translate([0, 0, z])) : solid;
};

// The outside and the groove tool of a built-in housing (types "u", "foot", "retainer") along `paths`.
function builtInSolid(S, paths, ends, job) {
  const { profile, params } = job;
  const c = profile.channel / 2;
  const o = c + params.wall;
  const f = Math.max(0, profile.width / 2 - o);
  const z = profile.height;
  const base = profile.slot.floor;
  const depth = z - base;
  const straight = job.endStyle === 'straight';
  const outerRegion = strokeRegion(S, paths, ends, o, { extend: straight ? job.endWall : 0, round: !straight });
  let outer = extrudeAt(S, outerRegion, z, 0);
  if (f > 1e-9) {
    const footRegion = strokeRegion(S, paths, ends, o + f, { extend: straight ? job.endWall : 0, round: !straight });
    outer = S.own(S.wasm.Manifold.union(outer, extrudeAt(S, footRegion, base, 0)));
  }
  const grooveRegion = strokeRegion(S, paths, ends, c, { round: !straight });
  let tool;
  if (params.type === 'retainer') {
    if (depth < 1) fail(MESH_TEXTS.lipDepth);
    const lip = Math.min(0.4, 0.08 * params.neonWidth);
    const lipRegion = strokeRegion(S, paths, ends, c - lip, { round: !straight });
    tool = S.own(S.wasm.Manifold.union(extrudeAt(S, grooveRegion, depth - 0.8, base), extrudeAt(S, lipRegion, 1.801, z - 0.801)));
  } else tool = extrudeAt(S, grooveRegion, depth + 1, base);
  return { outer, tool };
}

// ---------------------------------------------------------------------------------------------
// Swept custom and diffuser outlines.

// Miter frames of a path: per point the bisector normal scaled by 1/(1 + cos) of the turn.
function miterFrames(points, closed) {
  const n = points.length;
  const dirs = [];
  const count = closed ? n : n - 1;
  for (let i = 0; i < count; i++) dirs.push(unit(sub(points[(i + 1) % n], points[i])));
  return points.map((_, i) => {
    const before = closed ? dirs[(i - 1 + n) % n] : dirs[Math.max(0, i - 1)];
    const after = closed ? dirs[i] : dirs[Math.min(count - 1, i)];
    const cos = before[0] * after[0] + before[1] * after[1];
    if (1 + cos < 1e-8) fail(MESH_TEXTS.reversal);
    const n1 = leftNormal(before), n2 = leftNormal(after);
    return [(n1[0] + n2[0]) / (1 + cos), (n1[1] + n2[1]) / (1 + cos)];
  });
}

// Clearance checks of a sweep of width `w` along one path: three consecutive points may not turn
// tighter than the outline's half width, the miter frames may not cross on a segment, and
// segments that are not near each other along the path must stay `w` apart.
function checkSweepClearance(points, closed, w, { far = true } = {}) {
  const n = points.length;
  const frames = miterFrames(points, closed);
  const count = closed ? n : n - 1;
  const inner = closed ? n : n - 2;
  for (let k = 0; k < inner; k++) {
    const i = closed ? k : k + 1;
    const p0 = points[(i - 1 + n) % n], p1 = points[i], p2 = points[(i + 1) % n];
    const a = Math.hypot(p1[0] - p0[0], p1[1] - p0[1]), b = Math.hypot(p2[0] - p1[0], p2[1] - p1[1]), c = Math.hypot(p2[0] - p0[0], p2[1] - p0[1]);
    const cross = Math.abs((p1[0] - p0[0]) * (p2[1] - p0[1]) - (p1[1] - p0[1]) * (p2[0] - p0[0]));
    if (cross < 1e-12) continue;
    const radius = (a * b * c) / (2 * cross);
    if (radius < w / 2 + 0.001) fail(MESH_TEXTS.loopTooSmall);
  }
  for (let i = 0; i < count; i++) {
    const a = points[i], b = points[(i + 1) % n];
    const d = unit(sub(b, a));
    const change = (frames[(i + 1) % n][0] - frames[i][0]) * d[0] + (frames[(i + 1) % n][1] - frames[i][1]) * d[1];
    if (Math.abs(change) * (w / 2) >= Math.hypot(b[0] - a[0], b[1] - a[1]) - 1e-6) fail(MESH_TEXTS.sectionsOverlap);
  }
  if (!far) return;
  // Positions along the path, for comparing only far-apart segments.
  const along = [0];
  for (let i = 1; i <= count; i++) along.push(along[i - 1] + Math.hypot(points[i % n][0] - points[i - 1][0], points[i % n][1] - points[i - 1][1]));
  const total = along[count];
  for (let i = 0; i < count; i++) {
    for (let j = i + 2; j < count; j++) {
      let gap = along[j] - along[i + 1];
      if (closed) gap = Math.min(gap, total - (along[j + 1] - along[i]));
      if (gap <= 1.6 * w) continue;
      if (segmentGap(points[i], points[(i + 1) % n], points[j], points[(j + 1) % n]) < w) fail(MESH_TEXTS.pathsApproach);
    }
  }
}

function checkPathsApart(paths, w) {
  const boxes = paths.map((p) => {
    const xs = p.points.map((q) => q[0]), ys = p.points.map((q) => q[1]);
    return [Math.min(...xs) - w, Math.min(...ys) - w, Math.max(...xs) + w, Math.max(...ys) + w];
  });
  for (let i = 0; i < paths.length; i++)
    for (let j = i + 1; j < paths.length; j++) {
      const a = boxes[i], b = boxes[j];
      if (a[0] > b[2] || b[0] > a[2] || a[1] > b[3] || b[1] > a[3]) continue;
      for (const [p, q] of segmentsOf(paths[i]))
        for (const [r, t] of segmentsOf(paths[j])) if (segmentGap(p, q, r, t) < w) fail(MESH_TEXTS.pathsApproach);
    }
}

// A closed mesh of `loops` (outline rings: counter-clockwise outsides, clockwise holes, x across
// the path and y up) placed at every path point in its miter frame; open paths are capped by the
// outline's triangulation. With `roundEnds`, every free end is rounded by turning each outline
// point about the vertical axis through the end point (a revolution of the outline, point by
// point, so that asymmetric outlines stay closed), capped just short of the quarter turn. `frames`
// replaces the path's own miter frames (a piece cut from a longer path keeps that path's frames).
const ROUND_STEPS = 32;
export function sweepMesh(S, loops, points, closed, roundEnds = null, frames = miterFrames(points, closed)) {
  let stations = points.map((p, i) => ({ p, across: frames[i], along: [0, 0] }));
  if (!closed && roundEnds) {
    const n = points.length;
    const dome = (p, across, out) => {
      const list = [];
      for (let k = 1; k < ROUND_STEPS; k++) {
        const phi = (Math.PI / 2) * (k / ROUND_STEPS);
        list.push({ p, across: [across[0] * Math.cos(phi), across[1] * Math.cos(phi)], along: [out[0] * Math.sin(phi), out[1] * Math.sin(phi)] });
      }
      return list;
    };
    if (roundEnds.start) stations = [...dome(points[0], frames[0], unit(sub(points[0], points[1]))).reverse(), ...stations];
    if (roundEnds.end) stations = [...stations, ...dome(points[n - 1], frames[n - 1], unit(sub(points[n - 1], points[n - 2])))];
  }
  const flat = loops.flat();
  const ringSize = flat.length;
  const positions = new Float32Array(stations.length * ringSize * 3);
  stations.forEach(({ p, across, along }, i) => {
    flat.forEach(([x, y], k) => {
      const at = 3 * (i * ringSize + k);
      const r = Math.abs(x);
      positions[at] = p[0] + across[0] * x + along[0] * r;
      positions[at + 1] = p[1] + across[1] * x + along[1] * r;
      positions[at + 2] = y;
    });
  });
  const tris = [];
  const steps = closed ? stations.length : stations.length - 1;
  let offset = 0;
  for (const ring of loops) {
    for (let k = 0; k < ring.length; k++) {
      const u = offset + k, w = offset + ((k + 1) % ring.length);
      for (let i = 0; i < steps; i++) {
        const s0 = i * ringSize, s1 = ((i + 1) % stations.length) * ringSize;
        tris.push(s0 + u, s0 + w, s1 + w, s0 + u, s1 + w, s1 + u);
      }
    }
    offset += ring.length;
  }
  if (!closed) {
    const cap = S.wasm.triangulate(loops, 1e-9);
    const last = (stations.length - 1) * ringSize;
    for (const [a, b, c] of cap) tris.push(a, c, b, last + a, last + b, last + c);
  }
  const mesh = new S.wasm.Mesh({ numProp: 3, vertProperties: positions, triVerts: Uint32Array.from(tris) });
  mesh.merge();
  const solid = S.own(new S.wasm.Manifold(mesh));
  if (solid.status() !== 'NoError') fail(MESH_TEXTS.notClosed + solid.status());
  return solid;
}

// The circular arcs of a path (fillets, {centre, radius, from, to}) followed exactly:
// where a run of the path's points goes from an arc's one end to its other (in either direction)
// over points on its circle, the run is replaced by stations at equal angles on that circle, each
// with the circle's unit radius as its frame, so that every outline point of that stretch lies on
// its own concentric circle: the outline revolved about the arc's centre. The steps keep the
// chord of the outermost outline point (at radius + `reach` from the centre) within min(0.01, that
// distance / 10) of its circle, and at most 5°. The two end stations are the path's own points,
// so the stretch meets its straight neighbours in their own plane. Answers {points, frames}
// (frames: exact frames by station, the rest left to the miter frames), or null when no arc lies
// on the path.
const ON_ARC = 1e-6;
function arcCourse(points, closed, arcs, reach) {
  const n = points.length;
  const near = (p, q) => Math.hypot(p[0] - q[0], p[1] - q[1]) <= ON_ARC;
  const runs = [];
  for (const arc of arcs ?? []) {
    if (!(arc.radius > reach + 0.001)) continue;
    const onCircle = (p) => Math.abs(Math.hypot(p[0] - arc.centre[0], p[1] - arc.centre[1]) - arc.radius) <= ON_ARC * Math.max(1, arc.radius);
    for (let i = 0; i < n; i++) {
      const first = near(points[i], arc.from) ? arc.to : near(points[i], arc.to) ? arc.from : null;
      if (!first) continue;
      let j = i + 1;
      while (j < (closed ? i + n : n) && !near(points[j % n], first) && onCircle(points[j % n])) j++;
      if (j < (closed ? i + n : n) && near(points[j % n], first) && j - i >= 2) runs.push({ arc, i, j });
    }
  }
  if (!runs.length) return null;
  runs.sort((a, b) => a.i - b.i);
  const frames = new Map();
  const out = [];
  const stretch = ({ arc, i, j }) => {
    const [cx, cy] = arc.centre;
    const a = points[i % n], b = points[j % n];
    const start = Math.atan2(a[1] - cy, a[0] - cx);
    const mid = points[(i + 1) % n];
    // Sense of travel: counter-clockwise (+1) when the second point turns left about the centre.
    const sense = Math.sign((a[0] - cx) * (mid[1] - cy) - (a[1] - cy) * (mid[0] - cx)) || 1;
    const outer = arc.radius + reach;
    const tolerance = Math.min(0.01, outer / 10);
    const step = Math.min((5 * Math.PI) / 180, 2 * Math.acos(1 - tolerance / outer));
    let turn = sense * Math.atan2((a[0] - cx) * (b[1] - cy) - (a[1] - cy) * (b[0] - cx), (a[0] - cx) * (b[0] - cx) + (a[1] - cy) * (b[1] - cy));
    if (turn <= 0) turn += 2 * Math.PI;
    const count = Math.max(1, Math.ceil(turn / step));
    const stations = [];
    for (let k = 0; k <= count; k++) {
      const angle = start + (sense * turn * k) / count;
      const point = k === 0 ? a : k === count ? b : [cx + arc.radius * Math.cos(angle), cy + arc.radius * Math.sin(angle)];
      // The left normal of the travel direction: the radius, outward when turning clockwise.
      frames.set(point, [-sense * Math.cos(angle), -sense * Math.sin(angle)]);
      stations.push(point);
    }
    return stations;
  };
  // A closed path is walked from the start of its first arc, so that no arc runs over its seam.
  const begin = closed ? runs[0].i : 0;
  const end = closed ? begin + n : n;
  let at = begin;
  for (const run of runs) {
    if (run.i < at) continue;
    for (; at < run.i; at++) out.push(points[at % n]);
    out.push(...stretch(run).slice(0, -1));
    at = run.j;
  }
  for (; at < end; at++) out.push(points[at % n]);
  return { points: out, frames };
}

// The miter frames of `points`, with the exact frames of an arc course where it gives them.
const courseFrames = (points, closed, exact) => miterFrames(points, closed).map((frame, i) => exact?.get(points[i]) ?? frame);

const extendPath = (points, ends, index, length) => {
  const out = points.slice();
  for (const end of ends) {
    if (end.path !== index || !end.free || length <= 0) continue;
    const q = [end.point[0] + length * end.direction[0], end.point[1] + length * end.direction[1]];
    if (end.at === 'start') out.unshift(q);
    else out.push(q);
  }
  return out;
};

// The outline regions of a custom or diffuser sweep: the sealed outside and the channel, both
// one connected region (fragments below 0.02 mm² and 1/10,000 of the body dropped).
function sweepOutlines(S, profile) {
  const { CrossSection } = S.wasm;
  const material = S.own(new CrossSection(profile.loops, 'EvenOdd'));
  const parts = S.own(material.simplify(0.0001)).decompose().map(S.own);
  const largest = Math.max(...parts.map((p) => p.area()));
  const kept = parts.filter((p) => p.area() >= 0.02 || p.area() >= largest / 10000);
  if (kept.length !== 1) fail(MESH_TEXTS.customParts);
  const body = kept[0];
  const loops = body.toPolygons().map((ring) => ring.map((p) => [p[0], p[1]]));
  if (!profile.slot) return { sealed: loops, channel: null };
  const K = {
    fromLoops: (l, rule = 'EvenOdd') => S.own(new CrossSection(l, rule)),
    union: (list) => S.own(CrossSection.union(list)),
    simplify: (a, t) => S.own(a.simplify(t)),
  };
  const sealed = sealedSection(K, loops);
  const opening = S.own(CrossSection.difference(sealed, body));
  const top = S.own(new CrossSection([[[profile.slot.left, profile.slot.top], [profile.slot.right, profile.slot.top], [profile.slot.right, profile.slot.top + 1], [profile.slot.left, profile.slot.top + 1]]], 'Positive'));
  const channel = S.own(CrossSection.union(opening, top));
  const biggest = (section) => {
    const pieces = S.own(section.simplify(0.0001)).decompose().map(S.own);
    pieces.sort((a, b) => b.area() - a.area());
    return pieces[0].toPolygons().map((ring) => ring.map((p) => [p[0], p[1]]));
  };
  const sealedParts = S.own(sealed.simplify(0.0001)).decompose().map(S.own);
  if (sealedParts.length !== 1) fail(MESH_TEXTS.customParts);
  const sealedLoops = sealedParts[0].toPolygons().map((ring) => ring.map((p) => [p[0], p[1]]));
  // The sealed outside keeps the material's own holes (cavities of the outline).
  const holes = loops.filter((ring) => signedArea(ring) < 0);
  return { sealed: [...sealedLoops, ...holes], channel: biggest(channel) };
}

function signedArea(ring) {
  let area = 0;
  for (let i = 0; i < ring.length; i++) {
    const a = ring[i], b = ring[(i + 1) % ring.length];
    area += a[0] * b[1] - b[0] * a[1];
  }
  return area / 2;
}

// Open paths whose ends meet in pairs (a corner drawn as two lines, and no third path there) are
// swept as one path, so that the corner gets a miter joint instead of two open caps; only where
// the joined path keeps clear of itself (a single sweep may not overlap itself, separate sweeps
// are united).
export function joinCorners(paths, w) {
  const clear = (path) => {
    try {
      checkSweepClearance(path.points, path.closed, w);
      const ends = pathEnds([path]);
      return ends.every((e) => e.free);
    } catch {
      return false;
    }
  };
  let out = paths.map((p) => ({ closed: p.closed, points: p.points.slice() }));
  const key = (p) => `${p[0]},${p[1]}`;
  for (;;) {
    const at = new Map();
    out.forEach((p, i) => {
      if (p.closed) return;
      for (const [end, point] of [['start', p.points[0]], ['end', p.points[p.points.length - 1]]]) at.set(key(point), [...(at.get(key(point)) ?? []), { i, end }]);
    });
    let joined = false;
    for (const [k, list] of at) {
      if (list.length !== 2) continue;
      const [a, b] = list;
      const point = k.split(',').map(Number);
      const third = out.some((p, j) => j !== a.i && j !== b.i && segmentsOf(p).some(([u, v]) => distanceToSegment(point, u, v) <= JUNCTION_GAP));
      if (third) continue;
      if (a.i === b.i) {
        const ring = { closed: true, points: out[a.i].points.slice(0, -1) };
        if (ring.points.length < 3 || !clear(ring)) continue;
        out[a.i] = ring;
      } else {
        const first = a.end === 'end' ? out[a.i].points : out[a.i].points.slice().reverse();
        const second = b.end === 'start' ? out[b.i].points : out[b.i].points.slice().reverse();
        const merged = { closed: false, points: [...first, ...second.slice(1)] };
        if (!clear(merged)) continue;
        out = out.filter((_, j) => j !== a.i && j !== b.i);
        out.push(merged);
      }
      joined = true;
      break;
    }
    if (!joined) return out;
  }
}

// Pairs of path ends at one point (and no third line there): the point, the direction into the
// corner, the direction out of it, and the shorter of the two end segments.
function cornerEnds(paths, ends) {
  const out = [];
  const at = new Map();
  for (const end of ends) {
    const key = `${end.point[0]},${end.point[1]}`;
    at.set(key, [...(at.get(key) ?? []), end]);
  }
  for (const list of at.values()) {
    if (list.length !== 2) continue;
    const [a, b] = list;
    const seg = (end) => {
      const pts = paths[end.path].points;
      return end.at === 'start' ? Math.hypot(pts[1][0] - pts[0][0], pts[1][1] - pts[0][1]) : Math.hypot(pts.at(-1)[0] - pts.at(-2)[0], pts.at(-1)[1] - pts.at(-2)[1]);
    };
    const into = a.direction;
    const outOf = [-b.direction[0], -b.direction[1]];
    if (Math.abs(into[0] * outOf[1] - into[1] * outOf[0]) < 1e-9) continue;
    out.push([a.point, into, outOf, Math.min(seg(a), seg(b))]);
  }
  return out;
}

// An outline widened across the path by `overlap` on each side (the rebuild ladder's seam
// overlap), so that a seam piece crosses its neighbours' side faces instead of lying in them.
const widened = (loops, overlap, w) => (overlap ? loops.map((ring) => ring.map(([x, y]) => [x * (1 + (2 * overlap) / w), y])) : loops);

// A closed path swept as one wedge per segment, each cut by the path's own miter planes at both
// ends, so that neighbouring wedges share their miter face exactly; the union of the wedges
// replaces the one ring-shaped sweep, whose mesh the kernel triangulates differently.
function miterWedges(S, loops, points) {
  const frames = miterFrames(points, true);
  const n = points.length;
  const wedges = points.map((p, i) => sweepMesh(S, loops, [p, points[(i + 1) % n]], false, null, [frames[i], frames[(i + 1) % n]]));
  return S.own(S.wasm.Manifold.union(wedges));
}

// The sealed outside of a diffuser U housing as horizontal bands of constant width centred on the
// path ([{low, high, half}] from the bottom up), or null when the outline is not such a stack of
// centred rectangles (sloped or off-centre sides, cavities).
export function outsideBands(sealed) {
  if (sealed.length !== 1) return null;
  const ring = sealed[0];
  const axisAligned = ring.every((a, i) => {
    const b = ring[(i + 1) % ring.length];
    return Math.abs(a[0] - b[0]) < 1e-9 || Math.abs(a[1] - b[1]) < 1e-9;
  });
  if (!axisAligned) return null;
  const levels = [...new Set(ring.map((p) => p[1]))].sort((a, b) => a - b);
  const bands = [];
  for (let k = 0; k + 1 < levels.length; k++) {
    const y = (levels[k] + levels[k + 1]) / 2;
    const xs = [];
    ring.forEach((a, i) => {
      const b = ring[(i + 1) % ring.length];
      if (a[1] > y !== b[1] > y) xs.push(a[0]);
    });
    xs.sort((a, b) => a - b);
    if (xs.length !== 2 || Math.abs(xs[0] + xs[1]) > 1e-6) return null;
    bands.push({ low: levels[k], high: levels[k + 1], half: (xs[1] - xs[0]) / 2 });
  }
  return bands.length ? bands : null;
}

// The planar outside of a swept housing: each band's stroke region (with the end walls or round
// ends of the built-in outlines) extruded between its heights. Its faces are the flat faces of
// extrusions instead of sweeps whose quads the kernel splits along the path. The corner pieces
// (three points through a corner of two separate lines) give those corners the sweep's miter
// instead of a junction disc.
function planarOutside(S, paths, ends, corners, bands, job) {
  const straight = job.endStyle === 'straight';
  const atCorner = (end) => corners.some((piece) => piece[1][0] === end.point[0] && piece[1][1] === end.point[1]);
  const strokes = [...paths, ...corners.map((points) => ({ closed: false, points }))];
  const kept = ends.filter((end) => !atCorner(end));
  const layers = bands.map(({ low, high, half }) => extrudeAt(S, strokeRegion(S, strokes, kept, half, { extend: straight ? job.endWall : 0, round: !straight }), high - low, low));
  return layers.length === 1 ? layers[0] : S.own(S.wasm.Manifold.union(layers));
}

// The seam pieces a swept construction of `paths` needs: corners where two line ends meet
// without being swept as one path.
export function sweepSeams(paths, w) {
  const joined = joinCorners(paths, w);
  return cornerEnds(joined, pathEnds(joined)).length;
}

// The swept outside and the swept channel tool of a custom or diffuser outline.
function customSolid(S, given, givenEnds, job) {
  const { profile } = job;
  const { sealed, channel } = sweepOutlines(S, profile);
  const sealedWidth = Math.max(...sealed.flat().map((p) => p[0])) - Math.min(...sealed.flat().map((p) => p[0]));
  const paths = joinCorners(given, sealedWidth);
  const arcs = given.flatMap((p) => p.arcs ?? []);
  const ends = paths.length === given.length ? givenEnds : pathEnds(paths);
  const widthOf = (loops) => {
    const xs = loops.flat().map((p) => p[0]);
    return Math.max(...xs) - Math.min(...xs);
  };
  const w = widthOf(sealed);
  const reach = Math.max(...sealed.flat().map((p) => Math.abs(p[0])));
  const diffuser = job.params.neonProfile === 'diffuser-gen2';
  const straight = job.endStyle === 'straight';
  const bands = job.variant === 'planarOutside' ? outsideBands(sealed) : null;
  if (job.variant === 'planarOutside' && !bands) return null;
  const outside = [];
  const tools = [];
  // Without junctions, separate paths (a letter and its counter) and far-apart stretches of one
  // path must stay a width apart; at junctions the paths meet by design.
  const junctions = ends.some((e) => !e.free);
  if (!junctions) checkPathsApart(paths, w);
  paths.forEach((path, index) => {
    if (path.closed && path.points.length < 3) fail(MESH_TEXTS.loopTooSmall);
    checkSweepClearance(path.points, path.closed, w, { far: !junctions });
    const free = (at) => ends.some((e) => e.path === index && e.at === at && e.free);
    const round = straight || path.closed ? null : { start: free('start'), end: free('end') };
    // Filleted arcs of a diffuser housing are followed exactly (the plain wedges of the sampled
    // arc are the rebuild ladder's fall-back).
    const course = arcs.length && diffuser ? arcCourse(path.points, path.closed, arcs, reach) : null;
    const own = course?.points ?? path.points;
    const points = path.closed ? own : extendPath(own, ends, index, straight ? job.endWall : 0);
    const sweep = (loops, along) =>
      path.closed && job.variant === 'sharedMiters' ? miterWedges(S, loops, along) : sweepMesh(S, loops, along, path.closed, round, courseFrames(along, path.closed, course?.frames));
    if (!bands) outside.push(sweep(sealed, points));
    if (channel) tools.push(sweep(channel, own));
  });
  // Corners where two ends meet but the lines stay separate: a short piece swept through the
  // corner with its miter joint closes the outside and opens the channel there.
  const corners = [];
  for (const [p, d1, d2, shortest] of cornerEnds(paths, ends)) {
    const e = Math.min(shortest, 1.2 * w);
    const piece = [[p[0] - e * d1[0], p[1] - e * d1[1]], p, [p[0] + e * d2[0], p[1] + e * d2[1]]];
    try {
      checkSweepClearance(piece, false, w, { far: false });
    } catch {
      continue;
    }
    corners.push(piece);
    if (!bands) outside.push(sweepMesh(S, widened(sealed, job.overlap, w), piece, false));
    if (channel) tools.push(sweepMesh(S, channel, piece, false));
  }
  if (bands) outside.push(planarOutside(S, paths, ends, corners, bands, job));
  const outer = outside.length === 1 ? outside[0] : S.own(S.wasm.Manifold.union(outside));
  return { outer, tool: tools.length === 0 ? null : tools.length === 1 ? tools[0] : S.own(S.wasm.Manifold.union(tools)) };
}

// ---------------------------------------------------------------------------------------------
// Holes.

// The ring of a hole: the hole plan's outline (a circle for a mounting hole, a slot along the
// path for a cable hole), counter-clockwise, without the repeated point where the two round ends
// of a circle meet.
function holeRing(hole) {
  const outline = holeOutline(hole);
  const ring = outline.filter((p, i) => {
    const q = outline[(i + 1) % outline.length];
    return Math.hypot(p[0] - q[0], p[1] - q[1]) > 1e-9;
  });
  return counterClockwise(ring);
}

const volumeOf = (solid) => solid.volume();
const bodyCount = (S, solid) => solid.decompose().map(S.own).filter((part) => part.volume() > MIN_BODY_VOLUME).length;

function drill(S, solid, holes, job) {
  if (!holes.length) return solid;
  const { CrossSection, Manifold } = S.wasm;
  const height = job.profile.height;
  const floor = job.profile.slot?.floor;
  const bodiesBefore = bodyCount(S, solid);
  let body = solid;
  for (const hole of holes) {
    const outline = S.own(new CrossSection([holeRing(hole)], 'Positive'));
    let tool = extrudeAt(S, outline, height + 2, -1);
    if (hole.countersink) {
      if (floor == null) fail(MESH_TEXTS.countersinkFloor);
      // A 90° countersink: its depth follows from the two diameters.
      const { diameter } = hole.countersink;
      const depth = (diameter - hole.width) / 2;
      if (depth >= floor) fail(MESH_TEXTS.countersinkDepth);
      const diskRing = disc([hole.x, hole.y], diameter / 2, 96);
      const diskSection = S.own(new CrossSection([counterClockwise(diskRing)], 'Positive'));
      const below = S.own(body.slice(floor - 0.0005));
      const above = S.own(body.slice(floor + 0.0005));
      const outside = S.own(CrossSection.difference(diskSection, below)).area();
      const onWall = S.own(CrossSection.intersection(diskSection, above)).area();
      if (outside > 1e-7 || onWall > 1e-7) fail(MESH_TEXTS.countersinkWall);
      // A 45° cone of the hole's own outline, from inside the hole (so that it crosses the hole's
      // wall instead of meeting it in a seam) up to 0.0001 above the groove floor.
      const r = hole.width / 2, inset = Math.min(0.05, r / 2);
      const bottom = S.own(new CrossSection([holeRing({ ...hole, x: 0, y: 0, width: 2 * (r - inset), length: 2 * (r - inset) })], 'Positive'));
      const height = depth + inset + 0.0001;
      // The kernel reads a single number as the x scale only (y scaled to 0): both axes are given.
      const grow = (r - inset + height) / (r - inset);
      const cone = S.own(Manifold.extrude(bottom, height, 0, 0, [grow, grow]));
      tool = S.own(Manifold.union(tool, S.own(cone.translate([hole.x, hole.y, floor - depth - inset]))));
    }
    const next = S.own(Manifold.difference(body, tool));
    if (volumeOf(body) - volumeOf(next) < 0.001) fail(MESH_TEXTS.holeMisses);
    body = next;
  }
  if (bodyCount(S, body) !== bodiesBefore) fail(MESH_TEXTS.holesSplit);
  return body;
}

// ---------------------------------------------------------------------------------------------
// The solid and its mesh.

// The outside of the housing and the tool that cuts its groove (null: no groove).
function outerAndGroove(S, paths, job) {
  const ends = pathEnds(paths);
  return job.profile.builtIn ? builtInSolid(S, paths, ends, job) : customSolid(S, paths, ends, job);
}

const grooved = (S, built) => (!built ? null : built.tool ? S.own(S.wasm.Manifold.difference(built.outer, built.tool)) : built.outer);

// The solid with its floor (z from 0 to `floor`) extruded afresh from its own cross-section and
// united with it, so that the floor's faces are those of one plain extrusion; only where the
// floor is proven constant: the cross-sections near its bottom, in its middle and near its top
// agree, and its volume is that cross-section's area times the floor thickness. Answers null
// otherwise. (The slab is united with the whole solid: cut at the floor, the two parts would meet
// in a face whose edges the slice and the cut place a rounding error apart.)
function reextrudedFloor(S, solid, floor) {
  if (!(floor > 0)) return null;
  const { CrossSection, Manifold } = S.wasm;
  const section = S.own(solid.slice(floor / 2));
  const area = section.area();
  if (!(area > 0)) return null;
  for (const z of [floor * 0.01, floor * 0.99]) {
    const other = S.own(solid.slice(z));
    const apart = S.own(CrossSection.difference(section, other)).area() + S.own(CrossSection.difference(other, section)).area();
    if (apart > 1e-7 * Math.max(1, area)) return null;
  }
  const below = S.own(solid.trimByPlane([0, 0, -1], -floor));
  if (Math.abs(below.volume() - area * floor) > 1e-6 * area * floor) return null;
  return S.own(Manifold.union(extrudeAt(S, section, floor, 0), solid));
}

// Elements built together, each in its own coordinates (about its `middle`, for single-precision
// resolution) and moved back: their outsides are united and their grooves cut from the union, so
// that a groove stays open where a neighbour's wall reaches into it.
function unitedParts(S, paths, parts, job) {
  const outers = [], tools = [];
  for (const { indices, middle: [mx, my] } of parts) {
    const moved = indices.map((i) => ({ closed: paths[i].closed, points: paths[i].points.map(([x, y]) => [x - mx, y - my]) }));
    const { outer, tool } = outerAndGroove(S, moved, job);
    outers.push(S.own(outer.translate([mx, my, 0])));
    if (tool) tools.push(S.own(tool.translate([mx, my, 0])));
  }
  const unite = (list) => (list.length === 1 ? list[0] : S.own(S.wasm.Manifold.union(list)));
  return grooved(S, { outer: unite(outers), tool: tools.length ? unite(tools) : null });
}

// A piece rebuilt from cut trajectories is swept past its cut ends; the material over each ring
// of `rings` (the plan beyond a cut end) is removed through the whole height, so that the piece
// ends flat in the cut plane with its groove open there.
function trimmed(S, solid, rings, height) {
  const mask = S.own(new S.wasm.CrossSection(rings.map(counterClockwise), 'Positive'));
  return S.own(S.wasm.Manifold.difference(solid, extrudeAt(S, mask, height + 2, -1)));
}

// The housing solid of `paths` (shifted by the origin, y down) with `holes`, mirrored to y up;
// with `parts` ([{indices, middle}]) each part is built in its own coordinates first; `job.trim`
// (rings in the plan) is removed before drilling.
// A construction variant of the rebuild ladder that changes nothing for these paths answers null.
export function housingSolid(S, paths, holes, job, parts = null) {
  let raw = parts ? unitedParts(S, paths, parts, job) : grooved(S, outerAndGroove(S, paths, job));
  if (!raw) return null;
  if (job.variant === 'provenFloor') raw = reextrudedFloor(S, raw, job.profile.slot?.floor ?? 0);
  if (!raw) return null;
  if (job.trim?.length) raw = trimmed(S, raw, job.trim, job.profile.height);
  const drilled = drill(S, raw, holes, job);
  const mirrored = S.own(drilled.mirror([0, 1, 0]));
  const status = mirrored.status();
  if (status !== 'NoError') fail(MESH_TEXTS.notClosed + status);
  if (mirrored.isEmpty()) fail(MESH_TEXTS.notClosed + 'empty');
  return mirrored;
}

// The first version of `solid` along the simplify ladder whose mesh passes the audit.
export function serialiseSolid(S, solid) {
  if (solid.numTri() > MAX_TRIANGLES * 4) throw new AuditError(AUDIT_TEXTS.tooMany, 'tooMany');
  let lastError = null;
  for (const tolerance of SIMPLIFY_LADDER) {
    const simplified = S.own(solid.simplify(tolerance));
    const mesh = simplified.getMesh();
    const positions = mesh.numProp === 3 ? mesh.vertProperties : positionsOnly(mesh);
    try {
      return { ...auditMesh(positions, mesh.triVerts), stlTolerance: tolerance };
    } catch (error) {
      if (!(error instanceof AuditError) || error.kind === 'tooMany') throw error;
      error.stlTolerance = tolerance;
      lastError = error;
    }
  }
  throw lastError;
}

function positionsOnly(mesh) {
  const count = mesh.vertProperties.length / mesh.numProp;
  const out = new Float32Array(3 * count);
  for (let v = 0; v < count; v++) for (let k = 0; k < 3; k++) out[3 * v + k] = mesh.vertProperties[v * mesh.numProp + k];
  return out;
}

export { AuditError };
