// Mounting and cable holes of the neon housing. Each hole is stored as a distance along one
// input path, so that it stays in place when the curve quality, fillets or the section change;
// the placed form (position, direction, size, countersink) is computed from the paths each time.
//
// Data shapes (what the housing job consumes):
//   Hole document {version: 1, settings: {spacing, diameter, endOffset, edge, minSupport,
//     cableWidth, cableLength, endGap}, mountEnabled, cableEnabled, generated, linkRepeats,
//     countersink, holes: [Hole]}
//   Hole   {id, kind: "mount" | "cable", path (input path index), s (mm along the input path),
//     snap?: null | "start" | "end", repeatKey?}
//   Placed hole (`holeShapes`) {id, kind, path, s, x, y, angle (radians, path direction),
//     width, length (a mount: both the diameter; a cable: the slot across × along the path),
//     countersink?: {angle: 90, diameter, depth}} — x, y in the same millimetres as the paths
//   Housing {channel (groove width at the floor), available (the width a countersink may use;
//     the channel unless a custom outline narrows it), floor (floor thickness)}

import { filletArcLength } from '../centerline/corner-planner.mjs';
import {
  directionAtLength, measurePath, pathSegments, pointAtLength, projectOnPath, segmentDistance, segmentGrid, wrapLength,
} from './trajectories.mjs';

export const HOLE_TEXTS = {
  format: 'Непідтримуваний формат отворів.',
  tooMany: 'Забагато отворів (максимум 2000).',
  size: 'Некоректний розмір отворів: ',
  cableLength: 'Довжина кабельного отвору має бути не меншою за ширину.',
  noPath: 'Отвір не належить траєкторії.',
  beyondEnd: 'Отвір виходить за кінець лінії.',
  tooBig: 'Отвір завеликий для паза або надто близький до торця. Зменш розмір чи відступ у додаткових налаштуваннях.',
  overlap: 'Отвори перекриваються. Посунь або видали один із них.',
  countersinkDiameter: 'Діаметр кріпильного отвору має бути меншим за діаметр потаю (ширина паза мінус 0,1 мм).',
  countersinkFloor: 'Дно затонке для потаю 90°. Збільш товщину дна або вимкни потай у додаткових налаштуваннях.',
  snap: 'Прив’язка кабелю неможлива на цьому стику.',
  missingSupports: 'Частина кріплень не вмістилася. Зменш діаметр або відступи; можна додати отвори вручну.',
  placing: 'Розставляю кріпильні отвори…',
  linkFailed: 'Не вдалося зіставити кріплення на повторній літері.',
  repeats: (count, letters) => `Повтори: ${count} · літер: ${letters} · допуск 0,5 мм`,
  noRepeats: 'Повторів немає · допуск 0,5 мм',
};

export const HOLE_SETTING_RANGES = {
  spacing: [150, 20, 500],
  diameter: [4, 0.5, 30],
  endOffset: [15, 0, 1000],
  edge: [0.5, 0, 20],
  minSupport: [0, 0, 1000],
  cableWidth: [2, 0.5, 30],
  cableLength: [4, 0.5, 100],
  endGap: [3, 0, 1000],
};
export const MAX_HOLES = 2000;
const MAX_REPEAT_KEY = 100;
const END_TOUCH = 0.05;
const THROUGH_COS = -Math.cos((20 * Math.PI) / 180);
const OUTLINE_END_POINTS = 25;
const HOLE_GAP = 0.2;
const LINK_ERROR = 0.2;

const fail = (text) => {
  throw new Error(text);
};
const dist = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1]);
const dot = (a, b) => a[0] * b[0] + a[1] * b[1];

export function defaultHoleSettings() {
  return Object.fromEntries(Object.entries(HOLE_SETTING_RANGES).map(([k, [v]]) => [k, v]));
}

export function emptyHoleDocument() {
  return { version: 1, settings: defaultHoleSettings(), mountEnabled: true, cableEnabled: true, generated: false, linkRepeats: true, countersink: true, holes: [] };
}

export function checkHoleSettings(settings) {
  const out = {};
  for (const [key, [fallback, low, high]] of Object.entries(HOLE_SETTING_RANGES)) {
    const v = settings?.[key] ?? fallback;
    if (!(typeof v === 'number' && Number.isFinite(v) && v >= low && v <= high)) fail(HOLE_TEXTS.size + key);
    out[key] = v;
  }
  if (out.cableLength < out.cableWidth) fail(HOLE_TEXTS.cableLength);
  return out;
}

// A checked copy of a hole document (from a project or the editor).
export function readHoleDocument(value) {
  if (!value || typeof value !== 'object' || value.version !== 1) fail(HOLE_TEXTS.format);
  const holes = value.holes ?? [];
  if (!Array.isArray(holes)) fail(HOLE_TEXTS.format);
  if (holes.length > MAX_HOLES) fail(HOLE_TEXTS.tooMany);
  const flag = (key, fallback) => (value[key] === undefined ? fallback : typeof value[key] === 'boolean' ? value[key] : fail(HOLE_TEXTS.format));
  const ids = new Set();
  return {
    version: 1,
    settings: checkHoleSettings(value.settings ?? {}),
    mountEnabled: flag('mountEnabled', true),
    cableEnabled: flag('cableEnabled', true),
    generated: flag('generated', false),
    linkRepeats: flag('linkRepeats', true),
    countersink: flag('countersink', true),
    holes: holes.map((h) => {
      const ok =
        h && typeof h.id === 'string' && h.id.length > 0 && h.id.length <= 200 && !ids.has(h.id) &&
        (h.kind === 'mount' || h.kind === 'cable') &&
        Number.isInteger(h.path) && h.path >= 0 &&
        Number.isFinite(h.s) && h.s >= 0 &&
        (h.snap === undefined || h.snap === null || h.snap === 'start' || h.snap === 'end') &&
        (h.repeatKey === undefined || (typeof h.repeatKey === 'string' && h.repeatKey.length <= MAX_REPEAT_KEY));
      if (!ok) fail(HOLE_TEXTS.format);
      ids.add(h.id);
      const hole = { id: h.id, kind: h.kind, path: h.path, s: h.s };
      if (h.snap) hole.snap = h.snap;
      if (h.repeatKey !== undefined) hole.repeatKey = h.repeatKey;
      return hole;
    }),
  };
}

// --- Housing and countersink ------------------------------------------------------------------

// The hole-relevant sizes of a built section profile ({slot, channel?}): for a custom outline
// the countersink may use twice the smaller distance from the centre to the groove walls.
export function housingOfProfile(profile, custom = false) {
  const slot = profile.slot;
  const channel = profile.channel ?? slot.width;
  const available = custom ? 2 * Math.min(Math.abs(slot.left), Math.abs(slot.right)) : channel;
  return { channel, available, floor: slot.floor };
}

// The 90° countersink of a mounting hole of `diameter` in the housing.
export function countersinkFor(diameter, housing) {
  const size = Math.min(Math.min(housing.channel, housing.available ?? housing.channel) - 0.1, diameter + 4);
  const depth = (size - diameter) / 2;
  if (!(depth > 0.00001)) fail(HOLE_TEXTS.countersinkDiameter);
  if (depth > housing.floor) fail(HOLE_TEXTS.countersinkFloor);
  return { angle: 90, diameter: size, depth };
}

// --- Geometry paths and distances -------------------------------------------------------------

// Physical length along a construction path (fillets of the corner planner) at source distance
// s: piecewise linear across each fillet; a closed rounded path starts at its first fillet's end.
function filletMap(construction, sourceLength) {
  const fillets = construction?.fillets ?? [];
  if (!fillets.length) return (s) => s;
  const closed = construction.closed;
  const origin = closed ? fillets[0].end : 0;
  const wrap = (s) => (closed ? (((s - origin) % sourceLength) + sourceLength) % sourceLength : s);
  const spans = fillets.map((f) => ({ start: wrap(f.start), span: f.end - f.start, arc: filletArcLength(f) })).sort((a, b) => a.start - b.start);
  return (s) => {
    const u = wrap(s);
    let out = u;
    for (const { start, span, arc } of spans) {
      if (u >= start + span) out -= span - arc;
      else if (u > start && span > 0) out -= (u - start) * (1 - arc / span);
    }
    return out;
  };
}

// The geometry the holes are placed on: per input path its measure, the construction measure
// (fillets) and the map from input distance to physical distance.
export function holeGeometry(paths, construction = null) {
  return paths.map((path, i) => {
    const source = measurePath(path);
    const built = construction?.[i] ? measurePath(construction[i]) : source;
    return { path, source, built, toBuilt: construction?.[i] ? filletMap(construction[i], source.length) : (s) => s };
  });
}

// Ends of open paths: free unless within 0.05 of another path; a joined end is "through" when
// it runs straight on into another path, a "branch" when it meets a straight through line
// (with the factor 1/sin of its angle to that line), else "attached".
export function lineEnds(paths) {
  const out = [];
  paths.forEach((path, pi) => {
    if (path.closed) return;
    const pts = path.points;
    for (const end of ['start', 'end']) {
      const p = end === 'start' ? pts[0] : pts[pts.length - 1];
      const q = end === 'start' ? pts[1] : pts[pts.length - 2];
      const own = unitOf(q, p);
      const rays = [];
      paths.forEach((other, oi) => {
        if (oi === pi) return;
        const m = measurePath(other);
        const hit = projectOnPath(m, p);
        if (hit.distance > END_TOUCH) return;
        const h = Math.min(0.5, m.length / 4);
        if (other.closed || hit.s > 1e-9) rays.push(unitOf(pointAtLength(m, hit.s - h), hit.point));
        if (other.closed || hit.s < m.length - 1e-9) rays.push(unitOf(pointAtLength(m, hit.s + h), hit.point));
      });
      if (!rays.length) {
        out.push({ path: pi, end, point: [...p], kind: 'free', factor: 1 });
        continue;
      }
      const best = Math.min(...rays.map((r) => dot(own, r)));
      let straightest = Infinity;
      for (let i = 0; i < rays.length; i++) for (let j = i + 1; j < rays.length; j++) straightest = Math.min(straightest, dot(rays[i], rays[j]));
      if (best < THROUGH_COS && !(straightest < best)) out.push({ path: pi, end, point: [...p], kind: 'through', factor: 1 });
      else if (straightest < THROUGH_COS) {
        const sine = Math.sqrt(Math.max(0, 1 - Math.max(...rays.map((r) => dot(own, r) ** 2))));
        out.push({ path: pi, end, point: [...p], kind: 'branch', factor: sine > 1e-6 ? 1 / sine : 1 });
      } else out.push({ path: pi, end, point: [...p], kind: 'attached', factor: 1 });
    }
  });
  return out;
}

function unitOf(to, from) {
  const d = [to[0] - from[0], to[1] - from[1]];
  const l = Math.hypot(d[0], d[1]);
  return l > 0 ? [d[0] / l, d[1] / l] : [0, 0];
}

// Cable snap targets: endGap + cableLength/2 from each free or branch end (a branch adds
// channel/2 × factor), in input distances; targets outside their path are dropped.
export function cableTargets(paths, settings, housing, ends = lineEnds(paths)) {
  const out = [];
  for (const e of ends) {
    if (e.kind !== 'free' && e.kind !== 'branch') continue;
    const L = measurePath(paths[e.path]).length;
    const from = settings.endGap + settings.cableLength / 2 + (e.kind === 'branch' ? (housing.channel / 2) * e.factor : 0);
    if (from > L) continue;
    const s = e.end === 'start' ? from : L - from;
    out.push({ path: e.path, end: e.end, s, point: pointAtLength(measurePath(paths[e.path]), s) });
  }
  return out;
}

// --- Placed holes -----------------------------------------------------------------------------

// The placed holes of a document (a snapped cable hole follows its target; a snap without a
// target fails). `construction`: the construction form of each input path, or none.
export function holeShapes(doc, paths, housing, { construction = null, geometry = holeGeometry(paths, construction), targets = cableTargets(paths, doc.settings, housing) } = {}) {
  const { settings } = doc;
  const sink = doc.countersink ? countersinkFor(settings.diameter, housing) : null;
  return doc.holes.map((hole) => {
    const g = geometry[hole.path];
    if (!g) return { ...hole, missing: true };
    let s = hole.s;
    if (hole.kind === 'cable' && hole.snap) {
      const target = targets.find((t) => t.path === hole.path && t.end === hole.snap);
      if (!target) fail(HOLE_TEXTS.snap);
      s = target.s;
    }
    s = wrapLength(g.source, s);
    const physical = g.toBuilt(s);
    const [x, y] = pointAtLength(g.built, physical);
    const d = directionAtLength(g.built, physical);
    const mount = hole.kind === 'mount';
    const shape = {
      id: hole.id, kind: hole.kind, path: hole.path, s, physical, x, y, angle: Math.atan2(d[1], d[0]),
      width: mount ? settings.diameter : settings.cableWidth,
      length: mount ? settings.diameter : settings.cableLength,
    };
    if (mount && sink) shape.countersink = { ...sink };
    return shape;
  });
}

// The slot outline of a placed hole grown by `grow` (25 points on each round end).
export function holeOutline(shape, grow = 0, width = shape.width) {
  const r = width / 2 + grow;
  const half = Math.max(0, (shape.length - width) / 2);
  const c = Math.cos(shape.angle);
  const s = Math.sin(shape.angle);
  const out = [];
  for (const [sign, from] of [[1, -Math.PI / 2], [-1, Math.PI / 2]]) {
    const cx = shape.x + sign * half * c;
    const cy = shape.y + sign * half * s;
    for (let k = 0; k < OUTLINE_END_POINTS; k++) {
      const a = shape.angle + from + (Math.PI * k) / (OUTLINE_END_POINTS - 1);
      out.push([cx + r * Math.cos(a), cy + r * Math.sin(a)]);
    }
  }
  return out;
}

function centreSegment(shape, width) {
  const half = Math.max(0, (shape.length - width) / 2);
  const d = [Math.cos(shape.angle), Math.sin(shape.angle)];
  return [[shape.x - half * d[0], shape.y - half * d[1]], [shape.x + half * d[0], shape.y + half * d[1]]];
}

function segSegDistance([a, b], [c, d]) {
  return Math.min(segmentDistance(a, c, d), segmentDistance(b, c, d), segmentDistance(c, a, b), segmentDistance(d, a, b));
}

const footprintWidth = (shape) => (shape.countersink ? shape.countersink.diameter : shape.width);

// The context of validity checks: the geometry, the line ends, the segments of every path.
export function holeContext(doc, paths, housing, construction = null) {
  const geometry = holeGeometry(paths, construction);
  const ends = lineEnds(paths);
  const segments = geometry.flatMap((g) => pathSegments({ closed: g.built.closed, points: g.built.closed ? g.built.points.slice(0, -1) : g.built.points }).map(([a, b]) => ({ a, b })));
  return { doc, paths, housing, geometry, ends, grid: segmentGrid(segments), targets: cableTargets(paths, doc.settings, housing, ends) };
}

// Whether one placed hole may stay: null when valid, else the message.
export function validHole(shape, shapes, ctx) {
  const { doc, housing, geometry, ends, grid } = ctx;
  const margin = doc.settings.edge;
  const g = geometry[shape.path];
  if (!g || shape.missing) return HOLE_TEXTS.noPath;
  const L = g.built.length;
  const at = shape.physical ?? shape.s;
  const half = shape.length / 2;
  const endKind = (end) => ends.find((e) => e.path === shape.path && e.end === end)?.kind ?? 'free';
  if (!g.built.closed) {
    for (const [end, room] of [['start', at], ['end', L - at]]) {
      const free = endKind(end) === 'free';
      if (room < half - 1e-9 && (shape.kind === 'mount' || free)) return HOLE_TEXTS.beyondEnd;
      if (free && room < half + margin - 0.001) return HOLE_TEXTS.tooBig;
      if (free && shape.countersink && room < shape.countersink.diameter / 2 + 0.05) return HOLE_TEXTS.tooBig;
    }
  }
  const reach = housing.channel / 2 + 0.001;
  const inside = (outline) => outline.every((p) => grid.near(p, reach).some((seg) => segmentDistance(p, seg.a, seg.b) <= reach));
  if (!inside(holeOutline(shape, margin + 0.02))) return HOLE_TEXTS.tooBig;
  if (shape.countersink && !inside(holeOutline({ ...shape, length: shape.countersink.diameter }, 0.02, shape.countersink.diameter))) return HOLE_TEXTS.tooBig;
  const own = centreSegment(shape, shape.width);
  for (const other of shapes) {
    if (other === shape || other.id === shape.id || other.missing) continue;
    const gap = segSegDistance(own, centreSegment(other, other.width)) - footprintWidth(shape) / 2 - footprintWidth(other) / 2;
    if (gap < HOLE_GAP - 1e-9) return HOLE_TEXTS.overlap;
  }
  return null;
}

// The first fault of a whole document, or null. `ctx`: a context made for the same paths,
// housing and settings, when the caller keeps one.
export function checkHoles(doc, paths, housing, construction = null, ctx = holeContext(doc, paths, housing, construction)) {
  if (doc.holes.length > MAX_HOLES) return HOLE_TEXTS.tooMany;
  let shapes;
  try {
    shapes = holeShapes(doc, paths, housing, { geometry: ctx.geometry, targets: ctx.targets });
  } catch (error) {
    return String(error?.message ?? error);
  }
  for (const shape of shapes) {
    const fault = validHole(shape, shapes, ctx);
    if (fault) return fault;
  }
  return null;
}

// --- Automatic mounting holes -----------------------------------------------------------------

// Places the mounting holes through the mounting editor's placement service: connected lines
// (joined through the service's junction graphs) form groups, each spaced at the pitch from the
// end offset; a point is valid when a mounting hole there passes the checks and keeps clear of
// every cable hole. All previous mounting holes are replaced; cable holes stay. Answers
// {document, missing, message}.
export async function generateMounts(doc, paths, housing, { placement = globalThis.BrennholtLabPlacement, features = globalThis.BrennholtNativePlacementFeatures, signal, construction = null } = {}) {
  const settings = doc.settings;
  const ctx = holeContext(doc, paths, housing, construction);
  const ends = ctx.ends;
  const lines = paths.map((path, i) => ({
    points: path.points.map(([x, y]) => ({ x, y })),
    loop: !!path.closed,
    startEnd: !path.closed && ends.some((e) => e.path === i && e.end === 'start' && e.kind === 'free'),
    endEnd: !path.closed && ends.some((e) => e.path === i && e.end === 'end' && e.kind === 'free'),
  }));
  const plans = lines.map((line) => placement.plan(line, null, { offset: 0, skipFeatures: true }));
  const [nodes] = await features.graphs([plans], signal);
  abortIf(signal);
  const parent = paths.map((_, i) => i);
  const find = (x) => (parent[x] === x ? x : (parent[x] = find(parent[x])));
  for (const node of nodes ?? []) for (let k = 1; k < node.hits.length; k++) parent[find(node.hits[k])] = find(node.hits[0]);
  const groups = new Map();
  paths.forEach((_, i) => {
    if (!groups.has(find(i))) groups.set(find(i), []);
    groups.get(find(i)).push(i);
  });
  const cables = doc.holes.filter((h) => h.kind === 'cable');
  const cableShapes = holeShapes({ ...doc, holes: cables }, paths, housing, { geometry: ctx.geometry, targets: ctx.targets });
  const sink = doc.countersink ? countersinkFor(settings.diameter, housing) : null;
  const mountAt = (point, members) => {
    let best = null;
    for (const i of members) {
      const hit = projectOnPath(ctx.geometry[i].source, point);
      if (!best || hit.distance < best.distance) best = { path: i, s: hit.s, distance: hit.distance };
    }
    return best;
  };
  const holes = [...cables];
  let missing = 0;
  let n = 0;
  for (const members of groups.values()) {
    abortIf(signal);
    const valid = (p) => {
      const at = mountAt([p.x, p.y], members);
      if (!at) return false;
      const [shape] = holeShapes({ ...doc, holes: [{ id: 'candidate', kind: 'mount', path: at.path, s: at.s }] }, paths, housing, { geometry: ctx.geometry, targets: ctx.targets });
      return validHole(shape, cableShapes, ctx) === null;
    };
    const result = await placement.select(
      members.map((i) => lines[i]),
      settings.spacing,
      null,
      { offset: settings.endOffset, diameter: sink ? sink.diameter : settings.diameter, minSupportMm: settings.minSupport, valid },
      signal,
    );
    abortIf(signal);
    missing += Number(result?.missingSupports) || 0;
    for (const p of result?.accepted ?? []) {
      const at = mountAt([p.x, p.y], members);
      if (at) holes.push({ id: `mount-${n++}`, kind: 'mount', path: at.path, s: at.s });
    }
  }
  const document = readHoleDocument({ ...doc, generated: true, holes });
  return { document, missing, message: missing > 0 ? HOLE_TEXTS.missingSupports : '' };
}

function abortIf(signal) {
  if (signal?.aborted) throw signal.reason ?? new DOMException('Aborted', 'AbortError');
}

// --- Linked repeats ---------------------------------------------------------------------------

const randomKey = () => (globalThis.crypto?.randomUUID?.() ?? `${Date.now().toString(36)}${Math.random().toString(36).slice(2)}`).replace(/-/g, '').slice(0, 16);

// Re-creates the mounting holes of the repeated letter `sourceId` on every other member of its
// group (`groups` from `repeatedLetters`): positions scaled through the two boxes and projected
// onto the nearest path of the target (error at most 0.2 mm). Linked holes share a repeat key
// and get ids "linked-" + target id + "-" + key. Answers the new document.
export function synchronizeMounts(doc, paths, groups, sourceId, makeKey = randomKey) {
  const group = groups.find((g) => g.some((m) => m.id === sourceId));
  if (!group) return doc;
  const source = group.find((m) => m.id === sourceId);
  const measures = paths.map(measurePath);
  const members = new Set(source.indices);
  const others = group.filter((m) => m !== source);
  const onOthers = new Set(others.flatMap((m) => m.indices));
  const sourceHoles = doc.holes.filter((h) => h.kind === 'mount' && members.has(h.path)).map((h) => (h.repeatKey ? h : { ...h, repeatKey: makeKey() }));
  const keyed = new Map(sourceHoles.map((h) => [h.id, h]));
  const holes = doc.holes.filter((h) => !(h.kind === 'mount' && onOthers.has(h.path))).map((h) => keyed.get(h.id) ?? h);
  for (const target of others) {
    for (const h of sourceHoles) {
      const [x, y] = pointAtLength(measures[h.path], h.s);
      const p = [target.box.x + ((x - source.box.x) * target.box.width) / source.box.width, target.box.y + ((y - source.box.y) * target.box.height) / source.box.height];
      let best = null;
      for (const i of target.indices) {
        const hit = projectOnPath(measures[i], p);
        if (!best || hit.distance < best.distance) best = { path: i, s: hit.s, distance: hit.distance };
      }
      if (!best || best.distance > LINK_ERROR) fail(HOLE_TEXTS.linkFailed);
      holes.push({ id: `linked-${target.id}-${h.repeatKey}`, kind: 'mount', path: best.path, s: best.s, repeatKey: h.repeatKey });
    }
  }
  return readHoleDocument({ ...doc, holes });
}

// The view's repeat line.
export const repeatSummary = (groups) => (groups.length ? HOLE_TEXTS.repeats(groups.length, groups.reduce((n, g) => n + g.length, 0)) : HOLE_TEXTS.noRepeats);
