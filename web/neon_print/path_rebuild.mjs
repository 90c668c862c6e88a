// Cutting a part by rebuilding its pieces from the housing's trajectories: the trajectory the
// cut crosses is split there, each piece is swept anew from its fragments with the housing's own
// settings, a little past each cut end, and the material beyond the cut is removed so that the
// piece ends flat in the cut plane with its groove open there; holes are drilled per piece and
// joints the part already has are machined again. A closed trajectory stays whole after its first
// cut (pending) and is split into two stretches by the second. The pieces are proven like every
// cut: their volumes add up to the part's.
//
// Coordinates: the construction notes hold the trajectories as the housing was built (y down);
// a model point (X, Y) is the built point (X + shift x, −Y − shift y).

import { checkCut } from './bed_fit.mjs';
import { checkCutGuards, CUT_TEXTS, insideRings, piecesOfCut } from './bed_cutting.mjs';
import { housingSolid } from './housing_mesh.mjs';
import { MIN_PART_VOLUME, orderBodies, solidFrom } from './print_parts.mjs';

export const REBUILD_TEXTS = {
  unsafeEnd: 'Небезпечний кут торця різу.',
  replayFailed: (reason) => `Не вдалося відтворити збережений різ: ${reason}`,
  notDescribed: 'Деталь не описана траєкторіями корпусу.',
  oneCrossing: 'Лінія різу має перетнути одну траєкторію один раз.',
  pieceSplit: 'Відтворена частина розпалася на кілька тіл.',
  loopPending: 'Спершу заверши різ замкненої траєкторії.',
};

export const PATH_ENGINE = 'path-v1';
// The least cosine between a cut line and the path's normal at the cut end (about 26°).
const MIN_END_COSINE = 0.9;

const dot = (a, b) => a[0] * b[0] + a[1] * b[1];
const fail = (text) => {
  throw new Error(text);
};

// Arc lengths of a path's points.
function arcLengths(points) {
  const out = [0];
  for (let i = 1; i < points.length; i++) out.push(out[i - 1] + Math.hypot(points[i][0] - points[i - 1][0], points[i][1] - points[i - 1][1]));
  return out;
}

// The construction of a part: its own record once rebuilt, or for an uncut part of a model with
// construction notes the trajectories lying on it, whole. Answers null when there is none.
export function constructionOf(part, context) {
  // A pending mesh cut is not part of the trajectories; a pending cut of a closed trajectory is.
  if (part.pendingCuts.length !== (part.construction?.pending?.length ?? 0)) return null;
  if (part.construction) return part.construction;
  const notes = context.construction;
  if (!notes || part.id.includes('.') || part.connections.length) return null;
  const [mx, my] = notes.shift;
  const toModel = ([x, y]) => [x - mx, -y - my];
  const own = new Set();
  const fragments = [];
  notes.paths.forEach((path, index) => {
    const [a, b] = [path.points[0], path.points[1] ?? path.points[0]];
    if (!insideRings(part.footprint, toModel([(a[0] + b[0]) / 2, (a[1] + b[1]) / 2]))) return;
    own.add(index);
    fragments.push({ line: path, from: 0, to: arcLengths(lineOf(path)).at(-1) });
  });
  if (!fragments.length) return null;
  // A hole belongs to the part when its nearest trajectory does.
  const holes = notes.holes.filter((hole) => {
    const distances = notes.paths.map((path) => segmentDistance([hole.x, hole.y], lineOf(path)));
    return own.has(distances.indexOf(Math.min(...distances)));
  });
  return { notes, fragments, holes, pending: [] };
}

// The points of a trajectory as a polyline (a closed one back to its start).
const lineOf = (path) => (path.closed ? [...path.points, path.points[0]] : path.points);

// Whether a part can be cut by rebuilding it from its trajectories.
export const rebuildable = (part, context) => constructionOf(part, context) != null;

// The cut in built coordinates.
function builtPlane(cut, [mx, my]) {
  return { normal: [cut.normal[0], -cut.normal[1]], offset: cut.offset + cut.normal[0] * mx + cut.normal[1] * my };
}

// Where the cut crosses the fragments inside its range: [{fragment, s, point, direction}].
function crossingsOf(construction, cut, plane) {
  const [mx, my] = construction.notes.shift;
  const out = [];
  construction.fragments.forEach((fragment, f) => {
    const points = lineOf(fragment.line);
    const along = arcLengths(points);
    for (let i = 0; i + 1 < points.length; i++) {
      const a = points[i], b = points[i + 1];
      const da = dot(plane.normal, a) - plane.offset, db = dot(plane.normal, b) - plane.offset;
      if ((da > 0 === db > 0 && da !== 0) || da === db) continue;
      const u = da / (da - db);
      const point = [a[0] + u * (b[0] - a[0]), a[1] + u * (b[1] - a[1])];
      const length = Math.hypot(b[0] - a[0], b[1] - a[1]);
      const s = along[i] + u * length;
      if (!fragment.line.closed && (s <= fragment.from || s >= fragment.to)) continue;
      const t = dot([-cut.normal[1], cut.normal[0]], [point[0] - mx, -point[1] - my]);
      if (cut.range && (t < cut.range[0] || t > cut.range[1])) continue;
      out.push({ fragment: f, s, point, direction: [(b[0] - a[0]) / length, (b[1] - a[1]) / length] });
    }
  });
  return out;
}

// The plan ring beyond a cut end: from the cut line outwards, wide and deep enough to hold the
// part of the sweep that runs past the cut.
function trimRing(end, past, reach) {
  const tangent = [-end.normal[1], end.normal[0]];
  let side = 0, depth = 0;
  for (const q of past) {
    const d = [q[0] - end.point[0], q[1] - end.point[1]];
    side = Math.max(side, Math.abs(dot(tangent, d)));
    depth = Math.max(depth, dot(end.outward, d));
  }
  const half = side + reach, far = depth + reach;
  const at = (t, n) => [end.point[0] + tangent[0] * t + end.outward[0] * n, end.point[1] + tangent[1] * t + end.outward[1] * n];
  return [at(-half, 0), at(half, 0), at(half, far), at(-half, far)];
}

// The points a fragment is swept along, running `reach` past each cut end over the line's own
// points (so that the stations before the cut keep their original frames), and the trim rings.
function sweptFragment(fragment, reach) {
  const { line } = fragment;
  if (line.closed) return { path: line, trims: [] };
  const along = arcLengths(line.points);
  const n = line.points.length;
  let first = 0, last = n - 1;
  if (fragment.start) for (let j = 0; j < n && along[j] <= fragment.from - reach; j++) first = j;
  if (fragment.end) for (let j = n - 1; j >= 0 && along[j] >= fragment.to + reach; j--) last = j;
  const points = line.points.slice(first, last + 1);
  const trims = [];
  if (fragment.start) trims.push(trimRing(fragment.start, points.filter((_, j) => along[first + j] < fragment.from), reach));
  if (fragment.end) trims.push(trimRing(fragment.end, points.filter((_, j) => along[first + j] > fragment.to), reach));
  return { path: { closed: false, points, ...(line.arcs ? { arcs: line.arcs } : {}) }, trims };
}

// A closed trajectory cut at two places: its ring unrolled three times as an open line, so that
// both pieces, and the stretches swept past their cut ends, lie on it away from its ends.
function splitRing(fragment, first, second) {
  const ring = fragment.line.points;
  const total = arcLengths(lineOf(fragment.line)).at(-1);
  const line = { closed: false, points: [...ring, ...ring, ...ring, ring[0]], ...(fragment.line.arcs ? { arcs: fragment.line.arcs } : {}) };
  const [a, b] = first.s < second.s ? [first, second] : [second, first];
  return [
    { line, from: a.s + total, to: b.s + total, start: a.endBackward, end: b.endForward },
    { line, from: b.s + total, to: a.s + 2 * total, start: b.endBackward, end: a.endForward },
  ];
}

// Groups of fragments that touch (within 0.01) anywhere but at the cuts' crossings.
function touchingGroups(fragments, cutPoints) {
  const coreOf = (fragment) => {
    const points = lineOf(fragment.line);
    if (fragment.line.closed) return points;
    const along = arcLengths(points);
    const inner = points.filter((_, j) => along[j] > fragment.from && along[j] < fragment.to);
    const pointAt = (s) => {
      const i = Math.max(0, along.findIndex((v) => v >= s) - 1);
      const l = along[i + 1] - along[i] || 1;
      const u = (s - along[i]) / l;
      return [points[i][0] + u * (points[i + 1][0] - points[i][0]), points[i][1] + u * (points[i + 1][1] - points[i][1])];
    };
    return [pointAt(fragment.from), ...inner, pointAt(fragment.to)];
  };
  const cores = fragments.map(coreOf);
  const near = (p, line) => cutPoints.every((c) => Math.hypot(p[0] - c[0], p[1] - c[1]) > 1e-6) && segmentDistance(p, line) <= 0.01;
  const parent = fragments.map((_, i) => i);
  const find = (i) => (parent[i] === i ? i : (parent[i] = find(parent[i])));
  for (let i = 0; i < fragments.length; i++)
    for (let j = i + 1; j < fragments.length; j++)
      if (cores[i].some((p) => near(p, cores[j])) || cores[j].some((p) => near(p, cores[i]))) parent[find(i)] = find(j);
  const groups = new Map();
  fragments.forEach((_, i) => groups.set(find(i), [...(groups.get(find(i)) ?? []), i]));
  return { groups: [...groups.values()], cores };
}

// The distance from a point to a polyline.
export function segmentDistance(p, line) {
  let best = Infinity;
  for (let i = 0; i + 1 < line.length; i++) {
    const [a, b] = [line[i], line[i + 1]];
    const d = [b[0] - a[0], b[1] - a[1]];
    const l2 = dot(d, d);
    const u = l2 > 0 ? Math.max(0, Math.min(1, dot([p[0] - a[0], p[1] - a[1]], d) / l2)) : 0;
    best = Math.min(best, Math.hypot(p[0] - a[0] - u * d[0], p[1] - a[1] - u * d[1]));
  }
  return best;
}

// A joint of the part machined again into the rebuilt piece its tool meets: the tongue added,
// the socket removed.
function machineAgain(S, built, connection) {
  const { CrossSection, Manifold } = S.wasm;
  if (!connection.tools) fail(CUT_TEXTS.jointsLost);
  const male = connection.role === 'male';
  const outline = S.own(new CrossSection(male ? connection.tools.male : connection.tools.female, 'NonZero'));
  const tool = S.own(S.own(Manifold.extrude(outline, connection.topZ - connection.bottomZ)).translate([0, 0, connection.bottomZ]));
  const piece = built.find((b) => S.own(Manifold.intersection(b.solid, tool)).volume() > 1e-9);
  if (!piece) fail(CUT_TEXTS.jointsLost);
  piece.solid = S.own(male ? Manifold.union(piece.solid, tool) : Manifold.difference(piece.solid, tool));
}

// The trajectories of a construction split by a cut, in the plane only: {pending: true,
// construction} for the first cut across a closed trajectory, else {groups: [{fragments,
// holes}], cutPoints} with the fragments of each piece and the holes drilled into it.
function splitConstruction(construction, cut) {
  const { notes } = construction;
  const plane = builtPlane(cut, notes.shift);
  const crossings = crossingsOf(construction, cut, plane);
  if (crossings.length !== 1) fail(REBUILD_TEXTS.oneCrossing);
  const [crossing] = crossings;
  const along = dot(plane.normal, crossing.direction);
  if (Math.abs(along) < MIN_END_COSINE) fail(REBUILD_TEXTS.unsafeEnd);
  // The cut end of the stretch before the crossing faces along the path, the other one back.
  const forward = along > 0 ? plane.normal : [-plane.normal[0], -plane.normal[1]];
  const end = (outward) => ({ point: crossing.point, normal: plane.normal, outward });
  const here = { fragment: crossing.fragment, s: crossing.s, point: crossing.point, endForward: end(forward), endBackward: end([-forward[0], -forward[1]]) };
  const split = construction.fragments[crossing.fragment];
  const waiting = construction.pending ?? [];
  if (waiting.length && waiting[0].fragment !== crossing.fragment) fail(REBUILD_TEXTS.loopPending);
  // A closed trajectory cut once stays whole; the cut waits for a second one.
  if (split.line.closed && !waiting.length) return { pending: true, construction: { ...construction, pending: [here] } };
  const pieces = split.line.closed ? splitRing(split, waiting[0], here) : [{ ...split, to: here.s, end: here.endForward }, { ...split, from: here.s, start: here.endBackward }];
  const fragments = [...construction.fragments.filter((_, f) => f !== crossing.fragment), ...pieces];
  const cutPoints = [here.point, ...waiting.map((w) => w.point)];
  const { groups, cores } = touchingGroups(fragments, cutPoints);
  if (groups.length < 2) fail(CUT_TEXTS.outside);
  // Each hole goes to the group whose trajectories pass nearest to it.
  const holeGroup = construction.holes.map((hole) => {
    let best = 0, bestDistance = Infinity;
    groups.forEach((group, g) => {
      for (const f of group) {
        const d = segmentDistance([hole.x, hole.y], cores[f]);
        if (d < bestDistance) (bestDistance = d), (best = g);
      }
    });
    return best;
  });
  return {
    groups: groups.map((group, g) => ({ fragments: group.map((f) => fragments[f]), cores: group.map((f) => cores[f]), holes: construction.holes.filter((_, h) => holeGroup[h] === g) })),
    cutPoints,
  };
}

// The point halfway along a polyline.
function halfway(line) {
  const along = arcLengths(line);
  const half = along.at(-1) / 2;
  const i = Math.max(0, along.findIndex((v) => v >= half) - 1);
  const u = (half - along[i]) / (along[i + 1] - along[i] || 1);
  return [line[i][0] + u * (line[i + 1][0] - line[i][0]), line[i][1] + u * (line[i + 1][1] - line[i][1])];
}

// The final pieces of a sequence of cuts, in the plane: the construction split cut by cut, each
// cut splitting the piece whose trajectories it crosses. Each piece has a `probe`, a point on
// its trajectories away from the cuts.
export function finalConstructions(construction, cuts) {
  let pieces = [construction];
  for (const cut of cuts) {
    const at = pieces.findIndex((piece) => crossingsOf(piece, cut, builtPlane(cut, piece.notes.shift)).length > 0);
    if (at < 0) fail(REBUILD_TEXTS.oneCrossing);
    const split = splitConstruction(pieces[at], cut);
    const replaced = split.pending
      ? [split.construction]
      : split.groups.map((group) => ({ notes: construction.notes, fragments: group.fragments, holes: group.holes, pending: [], probe: halfway(group.cores[0]) }));
    pieces = [...pieces.slice(0, at), ...replaced, ...pieces.slice(at + 1)];
  }
  return pieces;
}

// The housing solid of a group of fragments, as built (before the shift), with its holes.
export function sweptGroup(S, notes, group) {
  const settings = notes.settings;
  const reach = settings.profile.width + (settings.endWall ?? 0) + 1;
  const swept = group.fragments.map((fragment) => sweptFragment(fragment, reach));
  return housingSolid(S, swept.map((w) => w.path), group.holes, { ...settings, trim: swept.flatMap((w) => w.trims) });
}

// Cuts `part` by `cut` by rebuilding both sides from the trajectories. Answers
// {pending: false, children, cut, gap, engine} like a mesh cut, or {pending: true, part} for
// the first cut across a closed trajectory; every refusal throws. `sweep(S, notes, group)`
// makes each piece's solid as built (by default swept anew).
export function cutFromPaths(S, part, cutGiven, context, machineJoints = null, sweep = sweptGroup) {
  const cut = checkCut(cutGiven);
  const construction = constructionOf(part, context);
  if (!construction) fail(REBUILD_TEXTS.notDescribed);
  checkCutGuards(part, cut);
  const split = splitConstruction(construction, cut);
  if (split.pending) {
    const pendingCut = { normal: cut.normal, offset: cut.offset, ...(cut.range ? { range: cut.range } : {}) };
    return { pending: true, part: { ...part, pendingCuts: [...part.pendingCuts, pendingCut], construction: split.construction }, engine: PATH_ENGINE };
  }
  const { notes } = construction;
  const [mx, my] = notes.shift;
  const built = split.groups.map((group) => {
    const placed = S.own(sweep(S, notes, group).translate([-mx, -my, 0]));
    const bodies = placed.decompose().map(S.own).filter((body) => body.volume() > MIN_PART_VOLUME);
    if (bodies.length !== 1) fail(REBUILD_TEXTS.pieceSplit);
    return { solid: bodies[0], construction: { notes, fragments: group.fragments, holes: group.holes, pending: [] } };
  });
  for (const connection of part.connections) machineAgain(S, built, connection);
  const ordered = orderBodies(S, built.map((b) => b.solid));
  const { children, gap } = piecesOfCut(S, part, solidFrom(S, part.mesh), ordered, cut, context, machineJoints);
  children.forEach((child, i) => (child.construction = built.find((b) => b.solid === ordered[i]).construction));
  return { pending: false, children, cut, gap, engine: PATH_ENGINE };
}
