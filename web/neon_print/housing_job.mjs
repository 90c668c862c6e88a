// The generation job of the housing worker: the job's input read into trajectories, elements,
// holes and repeats; one element (or a group of elements built together) built along the retry
// ladder; and the whole layout with its overlap groups, copied repeats, progress and the final
// audit of the combined mesh.

import { AuditError, auditMesh } from './mesh_audit.mjs';
import { MESH_TEXTS, housingSolid, pathEnds, serialiseSolid, sweepSeams } from './housing_mesh.mjs';
import { withSolids } from './kernel.mjs';
import { regulariseContacts } from './self_contacts.mjs';
import { buildSection } from './section_editor.mjs';

export const JOB_TEXTS = {
  outOfBounds: 'Геометрія виходить за межі окремого елемента.',
  notBuilt: (numbers) => `Не побудовано елементи: ${numbers.join(', ')}. `,
  chooseElement: 'Вибери елемент для попереднього перегляду.',
};

const MAX_NODES = 30000;

const fail = (text) => {
  throw new Error(text);
};

// ---------------------------------------------------------------------------------------------
// The job's input. The trajectories, elements, holes and repeats arrive in the shapes of the
// trajectory and hole modules; this one function reads them, so the two sides meet here only.
//   paths: [{closed, points: [[x, y], ...]}] in mm, y down
//   elements: [{indices: [path numbers], bounds?}] (absent: one element per connected group)
//   holes: placed holes [{kind, path?, x, y, angle, width, length, countersink?: {diameter, depth}}],
//          or a hole document whose `placed` (or `holes`) list holds them
//   repeatPlan: {copies: [null | {reference, shift: [dx, dy]}]} (absent: nothing is copied)
//   curves: per path, its circular arcs [{centre: [x, y], radius, from: [x, y], to: [x, y]}]
//           (the fillets of the rounded paths), followed exactly by diffuser sweeps
export function jobInput(job) {
  const paths = (job.paths ?? []).map((path, i) => ({ ...cleanPath(path), arcs: circularArcs(job.curves?.[i]) }));
  const holeList = Array.isArray(job.holes) ? job.holes : job.holes?.placed ?? [];
  const holes = holeList
    .filter((h) => (h.kind === 'mount' ? job.holes?.mountEnabled !== false : job.holes?.cableEnabled !== false))
    .map((h) => ({
      kind: h.kind,
      path: h.path,
      x: Number(h.x),
      y: Number(h.y),
      angle: Number(h.angle ?? 0),
      width: Number(h.width ?? h.diameter),
      length: Number(h.length ?? h.width ?? h.diameter),
      ...(h.countersink && job.holes?.countersink !== false ? { countersink: { diameter: Number(h.countersink.diameter), depth: Number(h.countersink.depth) } } : {}),
    }));
  const elements = Array.isArray(job.elements) && job.elements.length ? job.elements.map((e) => ({ indices: [...e.indices] })) : connectedElements(paths);
  const copies = job.repeatPlan?.copies ?? [];
  return { paths, holes, elements, copies };
}

// The usable arcs of a path's curves: finite centre and ends, a positive radius.
function circularArcs(curves) {
  const point = (p) => Array.isArray(p) && p.length >= 2 && p.every((v) => Number.isFinite(Number(v))) ? [Number(p[0]), Number(p[1])] : null;
  return (Array.isArray(curves) ? curves : [])
    .map((c) => ({ centre: point(c?.centre), radius: Number(c?.radius), from: point(c?.from), to: point(c?.to) }))
    .filter((c) => c.centre && c.from && c.to && c.radius > 0);
}

// Points within 1e-6 of the one before are dropped; a closed path loses a last point that
// repeats its first.
function cleanPath(path) {
  const points = [];
  for (const p of path.points ?? []) {
    const q = [Number(p[0]), Number(p[1])];
    const last = points[points.length - 1];
    if (!last || Math.hypot(q[0] - last[0], q[1] - last[1]) > 1e-6) points.push(q);
  }
  const closed = Boolean(path.closed);
  if (closed && points.length > 1 && Math.hypot(points[0][0] - points.at(-1)[0], points[0][1] - points.at(-1)[1]) <= 1e-6) points.pop();
  return { closed, points };
}

// Paths that touch (within 0.01) or lie inside a closed path form one element; elements are
// ordered by their left edge, then their top.
function connectedElements(paths) {
  const parent = paths.map((_, i) => i);
  const find = (i) => (parent[i] === i ? i : (parent[i] = find(parent[i])));
  const box = (p) => {
    const xs = p.points.map((q) => q[0]), ys = p.points.map((q) => q[1]);
    return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
  };
  const boxes = paths.map(box);
  const near = (a, b) =>
    a.points.some((p) => segments(b).some(([s, t]) => segmentDistance(p, s, t) <= 0.01)) ||
    (b.closed && inside(a.points[0], b.points)) ||
    (a.closed && inside(b.points[0], a.points));
  for (let i = 0; i < paths.length; i++)
    for (let j = i + 1; j < paths.length; j++) {
      const [a, b] = [boxes[i], boxes[j]];
      if (a[0] > b[2] + 0.01 || b[0] > a[2] + 0.01 || a[1] > b[3] + 0.01 || b[1] > a[3] + 0.01) continue;
      if (near(paths[i], paths[j]) || near(paths[j], paths[i])) parent[find(i)] = find(j);
    }
  const groups = new Map();
  paths.forEach((_, i) => groups.set(find(i), [...(groups.get(find(i)) ?? []), i]));
  return [...groups.values()]
    .map((indices) => ({ indices, left: Math.min(...indices.map((i) => boxes[i][0])), top: Math.min(...indices.map((i) => boxes[i][1])) }))
    .sort((a, b) => a.left - b.left || a.top - b.top)
    .map(({ indices }) => ({ indices }));
}

const segments = (path) => {
  const n = path.points.length;
  const out = [];
  for (let i = 0; i < (path.closed ? n : n - 1); i++) out.push([path.points[i], path.points[(i + 1) % n]]);
  return out;
};
function segmentDistance(p, a, b) {
  const dx = b[0] - a[0], dy = b[1] - a[1];
  const l2 = dx * dx + dy * dy;
  const t = l2 > 0 ? Math.max(0, Math.min(1, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2)) : 0;
  return Math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}
function inside(p, ring) {
  let hit = false;
  for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
    const a = ring[i], b = ring[j];
    if (a[1] > p[1] !== b[1] > p[1] && p[0] < ((b[0] - a[0]) * (p[1] - a[1])) / (b[1] - a[1]) + a[0]) hit = !hit;
  }
  return hit;
}

// ---------------------------------------------------------------------------------------------
// The prepared job: section profile, end style, origin and shifted trajectories.

export function prepareJob(wasm, job) {
  const input = jobInput(job);
  if (!input.paths.length) fail(MESH_TEXTS.noPaths);
  const nodes = input.paths.reduce((sum, p) => sum + p.points.length, 0);
  if (nodes > MAX_NODES) fail(MESH_TEXTS.tooManyNodes);
  const params = job.params ?? {};
  const endStyle = params.endStyle ?? 'straight';
  if (!['straight', 'round', 'open'].includes(endStyle)) fail(MESH_TEXTS.endStyle);
  const { profile } = buildSection(wasm, job.custom ? { ...params, type: 'custom', custom: job.custom } : params);
  const builtIn = params.neonProfile !== 'diffuser-gen2' && ['u', 'foot', 'retainer'].includes(params.type ?? 'u') && !job.custom;
  const endWall = params.endWall ?? params.wall ?? 1.6;
  if (endStyle === 'straight' && !(Number.isFinite(endWall) && endWall >= 0.2 && endWall <= 200)) fail(MESH_TEXTS.endWall);
  let minX = Infinity, minY = Infinity;
  for (const p of input.paths) for (const [x, y] of p.points) (minX = Math.min(minX, x)), (minY = Math.min(minY, y));
  const origin = [minX, minY];
  const shift = ([x, y]) => [x - origin[0], y - origin[1]];
  const paths = input.paths.map((p) => ({ closed: p.closed, points: p.points.map(shift), arcs: p.arcs.map((a) => ({ ...a, centre: shift(a.centre), from: shift(a.from), to: shift(a.to) })) }));
  const holes = input.holes.map((h) => ({ ...h, x: h.x - origin[0], y: h.y - origin[1] }));
  const ctx = {
    profile: { ...profile, builtIn },
    params: { wall: 1.6, ...params, type: builtIn ? params.type ?? 'u' : 'custom' },
    endStyle: endStyle === 'open' ? 'round' : endStyle,
    endWall,
  };
  return { ctx, paths, holes, elements: input.elements, copies: input.copies, origin, profile, endStyle };
}

// Holes of a set of paths: those on one of its paths; a hole without a path belongs to the
// element whose padded bounds are nearest to it (so that a hole beside every housing is still
// drilled, and refused, rather than lost).
function holesOf(prepared, indices) {
  const set = new Set(indices);
  return prepared.holes.filter((h) => {
    if (h.path != null) return set.has(h.path);
    let best = -1, bestDistance = Infinity;
    prepared.elements.forEach((e, k) => {
      const b = paddedBounds(prepared, e.indices);
      const d = Math.hypot(Math.max(b[0] - h.x, 0, h.x - b[2]), Math.max(b[1] - h.y, 0, h.y - b[3]));
      if (d < bestDistance) (bestDistance = d), (best = k);
    });
    return best >= 0 && prepared.elements[best].indices.some((i) => set.has(i));
  });
}

// Bounds of the paths padded by the housing's reach: the profile's half width plus the wall at
// straight runs, r·√(2/(1 + cos)) at bends, the diagonal of half width and end wall at straight
// free ends (all + 0.11); a nearly reversing bend makes them infinite.
export function paddedBounds(prepared, indices) {
  const r = prepared.profile.width / 2;
  const base = r + (prepared.ctx.params.wall ?? 0) + 0.11;
  const endPad = Math.hypot(r, prepared.ctx.endWall) + 0.11;
  const b = [Infinity, Infinity, -Infinity, -Infinity];
  const grow = ([x, y], pad) => {
    b[0] = Math.min(b[0], x - pad);
    b[1] = Math.min(b[1], y - pad);
    b[2] = Math.max(b[2], x + pad);
    b[3] = Math.max(b[3], y + pad);
  };
  for (const i of indices) {
    const { points, closed } = prepared.paths[i];
    const n = points.length;
    points.forEach((p, k) => {
      let pad = Math.max(base, prepared.endStyle === 'straight' && !closed && (k === 0 || k === n - 1) ? endPad + 0.0 : base);
      if (closed || (k > 0 && k < n - 1)) {
        const a = points[(k - 1 + n) % n], c = points[(k + 1) % n];
        const d1 = [p[0] - a[0], p[1] - a[1]], d2 = [c[0] - p[0], c[1] - p[1]];
        const cos = (d1[0] * d2[0] + d1[1] * d2[1]) / (Math.hypot(...d1) * Math.hypot(...d2));
        if (1 + cos < 0.08) pad = Infinity;
        else pad = Math.max(pad, r * Math.sqrt(2 / (1 + cos)) + 0.11);
      }
      if (!closed && (k === 0 || k === n - 1) && prepared.endStyle === 'straight') {
        // The end wall lies beyond the end point, along the path.
        const q = points[k === 0 ? 1 : n - 2];
        const d = [p[0] - q[0], p[1] - q[1]];
        const l = Math.hypot(...d);
        grow([p[0] + (d[0] / l) * prepared.ctx.endWall, p[1] + (d[1] / l) * prepared.ctx.endWall], base);
      }
      grow(p, pad);
    });
  }
  return b;
}

// ---------------------------------------------------------------------------------------------
// Building.

// Audit failures that a rebuild by another construction may cure (a degenerate triangle is a
// single-precision collapse that centring can cure); the triangle limit is never retried.
const REBUILT = new Set(['open', 'pointContact', 'degenerate']);

// The constructions of a unit tried in turn while its mesh fails the audit with open or
// unbalanced edges, a point contact or a collapsed triangle, each only where it changes the
// construction: the construction as placed; seam pieces of swept outlines overlapping their
// neighbours by 0.002, 0.003 and 0.0005 mm; the construction centred on the unit's middle (more
// single-precision resolution), which the later steps keep; the filleted arcs of a diffuser
// housing swept as the plain wedges of their sampled points instead of along their circles, which
// the later steps keep too; the floor of a swept outline
// re-extruded where it is proven constant; closed paths of swept outlines built from wedges that
// share their miter faces; the outside of a diffuser housing built from flat extrusions; seam
// overlaps of 0.005 mm; and elements built together each in its own coordinates before the union.
// The variants that can tell only from the built solid whether they apply (the proven floor, the
// planar outside) are skipped there when they do not.
export function rebuildLadder(prepared, indices, elements = [indices]) {
  const bounds = paddedBounds(prepared, indices);
  const middle = [(bounds[0] + bounds[2]) / 2, (bounds[1] + bounds[3]) / 2];
  const centred = Number.isFinite(middle[0]) && Number.isFinite(middle[1]) && (middle[0] !== 0 || middle[1] !== 0);
  const at = centred ? { shift: middle } : {};
  const swept = !prepared.ctx.profile.builtIn;
  const seams = swept && sweepSeams(indices.map((i) => prepared.paths[i]), prepared.profile.width) > 0;
  const steps = [{ name: 'placed' }];
  if (seams) for (const overlap of [0.002, 0.003, 0.0005]) steps.push({ name: 'overlap', overlap });
  if (centred) steps.push({ name: 'centred', shift: middle });
  // From here on the filleted arcs of a diffuser housing are swept as the plain wedges of their
  // sampled points.
  const arcs = swept && prepared.ctx.params.neonProfile === 'diffuser-gen2' && indices.some((i) => prepared.paths[i].arcs?.length);
  if (arcs) steps.push({ name: 'plainWedges', ...at });
  const rest = steps.length;
  if (swept && prepared.profile.slot?.floor > 0) steps.push({ name: 'provenFloor', variant: 'provenFloor', ...at });
  if (swept && indices.some((i) => prepared.paths[i].closed)) steps.push({ name: 'sharedMiters', variant: 'sharedMiters', ...at });
  if (swept && prepared.ctx.params.neonProfile === 'diffuser-gen2') steps.push({ name: 'planarOutside', variant: 'planarOutside', ...at });
  if (seams) steps.push({ name: 'mergedSeams', overlap: 0.005, ...at });
  if (elements.length > 1)
    steps.push({
      name: 'ownCoordinates',
      parts: elements.map((list) => {
        const b = paddedBounds(prepared, list);
        const own = [(b[0] + b[2]) / 2, (b[1] + b[3]) / 2];
        return { indices: list.map((i) => indices.indexOf(i)), middle: own.every(Number.isFinite) ? own : [0, 0] };
      }),
    });
  return arcs ? steps.map((step, k) => (k >= rest - 1 ? { ...step, plainWedges: true } : step)) : steps;
}

// One construction of the ladder: the paths and holes moved by the step's shift, built, drilled,
// serialised along the simplify ladder, and moved back (y is mirrored) onto the coordinates the
// STL will hold, where it is audited again. Answers null for a variant that does not apply. A
// point contact's mesh is marked with the move that brings it back.
export function constructStep(wasm, prepared, paths, holes, step) {
  const [cx, cy] = step.shift ?? [0, 0];
  const move = ([x, y]) => [x - cx, y - cy];
  const moved = paths.map((p) => ({
    closed: p.closed,
    points: p.points.map(move),
    ...(p.arcs?.length && !step.plainWedges ? { arcs: p.arcs.map((a) => ({ ...a, centre: move(a.centre), from: move(a.from), to: move(a.to) })) } : {}),
  }));
  const movedHoles = holes.map((h) => ({ ...h, x: h.x - cx, y: h.y - cy }));
  const ctx = { ...prepared.ctx, ...(step.overlap ? { overlap: step.overlap } : {}), ...(step.variant ? { variant: step.variant } : {}) };
  const parts = step.parts?.map((part) => ({ ...part, middle: [part.middle[0] - cx, part.middle[1] - cy] })) ?? null;
  let mesh;
  try {
    mesh = withSolids(wasm, (S) => {
      const solid = housingSolid(S, moved, movedHoles, ctx, parts);
      return solid ? serialiseSolid(S, solid) : null;
    });
  } catch (error) {
    if (error instanceof AuditError && error.mesh) error.moveBack = [cx, -cy];
    throw error;
  }
  if (!mesh) return null;
  return cx === 0 && cy === 0 ? mesh : { ...translateMesh(mesh, cx, -cy), stlTolerance: mesh.stlTolerance };
}

// The audited mesh of the paths `indices` (of the elements `elements`) with their holes: the
// first construction of the rebuild ladder whose mesh passes the audit. Every construction meets
// the same audit. When none passes, the first mesh that failed on a point contact is tried with
// its self-contacts regularised; otherwise (or when that fails too) the last failure stands.
// `construct` builds one step (tests replace it).
export function buildUnit(wasm, prepared, indices, { elements = [indices], construct = constructStep } = {}) {
  const paths = indices.map((i) => prepared.paths[i]);
  const holes = holesOf(prepared, indices);
  let lastError = null;
  let contact = null;
  // The rest of the ladder is worked out only when the construction as placed fails.
  let steps = [{ name: 'placed' }];
  for (let k = 0; k < steps.length; k++) {
    try {
      const mesh = construct(wasm, prepared, paths, holes, steps[k]);
      if (mesh) return { ...mesh, holes, rebuild: steps[k].name };
    } catch (error) {
      if (!(error instanceof AuditError) || !REBUILT.has(error.kind)) throw error;
      lastError = error;
      if (error.kind === 'pointContact' && error.mesh) contact ??= error;
      if (k === 0) steps = rebuildLadder(prepared, indices, elements);
    }
  }
  if (contact) {
    try {
      const [dx, dy] = contact.moveBack ?? [0, 0];
      return { ...translateMesh(regulariseContacts(contact.mesh), dx, dy), stlTolerance: contact.stlTolerance, holes, rebuild: 'regularised' };
    } catch (error) {
      if (!(error instanceof AuditError)) throw error;
      if (error.kind === 'separateBodies') lastError = error;
    }
  }
  throw lastError;
}

export function translateMesh(mesh, dx, dy) {
  const positions = new Float32Array(mesh.positions.length);
  for (let i = 0; i < positions.length; i += 3) {
    positions[i] = mesh.positions[i] + dx;
    positions[i + 1] = mesh.positions[i + 1] + dy;
    positions[i + 2] = mesh.positions[i + 2];
  }
  return auditMesh(positions, mesh.indices);
}

// One mesh of several meshes that do not touch.
export function combineMeshes(meshes) {
  const count = meshes.reduce((sum, m) => sum + m.positions.length, 0);
  const positions = new Float32Array(count);
  const indices = new Uint32Array(meshes.reduce((sum, m) => sum + m.indices.length, 0));
  let at = 0, ia = 0;
  for (const m of meshes) {
    positions.set(m.positions, at);
    for (let i = 0; i < m.indices.length; i++) indices[ia + i] = m.indices[i] + at / 3;
    at += m.positions.length;
    ia += m.indices.length;
  }
  return { positions, indices };
}

// Solids of single elements (unmirrored, undrilled) for the overlap test of a group: pairs whose
// common volume exceeds 1e-9, or whose union has fewer bodies than the two (a shared face), are
// joined.
export function overlappingPairs(wasm, prepared, group) {
  return withSolids(wasm, (S) => {
    const solids = group.map((e) => housingSolid(S, prepared.elements[e].indices.map((i) => prepared.paths[i]), [], prepared.ctx));
    const bodies = solids.map((s) => s.decompose().map(S.own).length);
    const pairs = [];
    for (let a = 0; a < group.length; a++)
      for (let b = a + 1; b < group.length; b++) {
        const common = S.own(S.wasm.Manifold.intersection(solids[a], solids[b]));
        if (common.volume() > 1e-9) pairs.push([group[a], group[b]]);
        else {
          const union = S.own(S.wasm.Manifold.union(solids[a], solids[b]));
          if (union.decompose().map(S.own).length < bodies[a] + bodies[b]) pairs.push([group[a], group[b]]);
        }
      }
    return pairs;
  });
}

// Groups of elements whose padded bounds overlap (within 0.01).
export function boundGroups(boxes) {
  const parent = boxes.map((_, i) => i);
  const find = (i) => (parent[i] === i ? i : (parent[i] = find(parent[i])));
  for (let i = 0; i < boxes.length; i++)
    for (let j = i + 1; j < boxes.length; j++) {
      const a = boxes[i], b = boxes[j];
      if (a[0] <= b[2] + 0.01 && b[0] <= a[2] + 0.01 && a[1] <= b[3] + 0.01 && b[1] <= a[3] + 0.01) parent[find(i)] = find(j);
    }
  const groups = new Map();
  boxes.forEach((_, i) => groups.set(find(i), [...(groups.get(find(i)) ?? []), i]));
  return [...groups.values()];
}

const isMeshQuality = (error) => error instanceof AuditError;

// The generation of a job. `post` sends the worker's messages; `ask(overlaps)` answers whether
// to build joined elements together. Answers the final {model, stl parts} or throws a failure
// {error, failed, meshQualityRetry, elements, phase}. `auditLayout` audits the combined layout
// (tests replace it).
export async function generate(wasm, job, { post, ask, now = () => Date.now(), auditLayout = auditMesh }) {
  const prepared = prepareJob(wasm, job);
  const elementCount = prepared.elements.length;
  const boxes = prepared.elements.map((e) => paddedBounds(prepared, e.indices));
  if (job.sendLayoutFrame && elementCount > 1) {
    const all = boxes.reduce((b, x) => [Math.min(b[0], x[0]), Math.min(b[1], x[1]), Math.max(b[2], x[2]), Math.max(b[3], x[3])], [Infinity, Infinity, -Infinity, -Infinity]);
    post({ layoutFrame: { origin: prepared.origin, bounds: all } });
  }
  const base = {
    profile: prepared.profile,
    origin: prepared.origin,
    endStyle: prepared.endStyle,
    preparedPaths: prepared.paths.map((p) => ({ closed: p.closed, points: p.points })),
    freeEnds: pathEnds(prepared.paths).filter((e) => e.free).length,
    cutSweepSettings: prepared.ctx,
  };
  if (job.generationScope !== 'all' && elementCount > 1) {
    const chosen = job.element ?? 0;
    if (!(chosen >= 0 && chosen < elementCount)) throw failure(new Error(JOB_TEXTS.chooseElement), [], 'building');
    try {
      const mesh = buildUnit(wasm, prepared, prepared.elements[chosen].indices);
      return { ...base, mesh, scope: 'sample', element: chosen, ...constructionNotes(prepared, [prepared.elements[chosen].indices], mesh.holes, null) };
    } catch (error) {
      throw failure(error, [chosen + 1], 'building');
    }
  }
  // The whole layout.
  const groups = boundGroups(boxes);
  const total = elementCount;
  const state = { done: 0, total, active: [], failed: [], copies: 0, reused: 0, phase: 'checkingOverlap' };
  const progress = (extra = {}) => post({ progress: { ...state, active: [...state.active], failed: [...state.failed] }, ...extra });
  // Overlap: elements of one group built alone and intersected.
  const joinedPairs = [];
  for (const group of groups.filter((g) => g.length > 1)) {
    state.active = group.map((e) => e + 1);
    progress();
    try {
      joinedPairs.push(...overlappingPairs(wasm, prepared, group));
    } catch {
      // An element that does not build alone is reported when it is built.
    }
  }
  // The check is over: the line names no element while the overlap question waits.
  if (state.active.length) {
    state.active = [];
    progress();
  }
  const parent = prepared.elements.map((_, i) => i);
  const find = (i) => (parent[i] === i ? i : (parent[i] = find(parent[i])));
  for (const [a, b] of joinedPairs) parent[find(a)] = find(b);
  const units = new Map();
  prepared.elements.forEach((_, i) => units.set(find(i), [...(units.get(find(i)) ?? []), i]));
  const joined = [...units.values()].filter((u) => u.length > 1);
  if (joined.length) {
    post({ overlaps: joined.map((u) => u.map((e) => e + 1)) });
    const go = await ask(joined);
    if (!go) {
      post({ overlapCancelled: true });
      return null;
    }
  }
  // Copies: an element and its representative that match exactly (1e-8), or were never near
  // another element, and neither is built together with another.
  const lone = new Set(groups.filter((g) => g.length === 1).map((g) => g[0]));
  const alone = (e) => units.get(find(e)).length === 1;
  const copyOf = new Map();
  prepared.copies.forEach((copy, i) => {
    if (!copy || copy.reference === i || prepared.copies[copy.reference] || !alone(i) || !alone(copy.reference)) return;
    if ((lone.has(i) && lone.has(copy.reference)) || (copy.error ?? Infinity) <= 1e-8) copyOf.set(i, copy);
  });
  state.copies = copyOf.size;
  state.phase = 'building';
  const built = new Map();
  const meshes = [];
  const errors = [];
  let lastSent = now();
  for (const unit of [...units.values()].sort((a, b) => a[0] - b[0])) {
    if (unit.length === 1 && copyOf.has(unit[0])) continue;
    state.active = unit.map((e) => e + 1);
    progress();
    try {
      const indices = unit.flatMap((e) => prepared.elements[e].indices);
      const mesh = buildUnit(wasm, prepared, indices, { elements: unit.map((e) => prepared.elements[e].indices) });
      const box = unit.map((e) => boxes[e]).reduce((b, x) => [Math.min(b[0], x[0]), Math.min(b[1], x[1]), Math.max(b[2], x[2]), Math.max(b[3], x[3])]);
      // y is mirrored: the drawing's [top, bottom] becomes [−bottom, −top].
      if (mesh.bounds.min[0] < box[0] - 1e-4 || mesh.bounds.max[0] > box[2] + 1e-4 || mesh.bounds.min[1] < -box[3] - 1e-4 || mesh.bounds.max[1] > -box[1] + 1e-4)
        fail(JOB_TEXTS.outOfBounds);
      for (const e of unit) built.set(e, mesh);
      meshes.push(mesh);
    } catch (error) {
      state.failed.push(...unit.map((e) => e + 1));
      errors.push(error);
    }
    state.done += unit.length;
    state.active = [];
    const extra = {};
    if (now() - lastSent > 1000 && meshes.length) {
      extra.model = partialModel(meshes);
      lastSent = now();
    }
    progress(extra);
  }
  for (const [e, copy] of copyOf) {
    const source = built.get(copy.reference);
    if (!source) {
      state.failed.push(e + 1);
      state.done++;
      continue;
    }
    meshes.push(translateMesh(source, copy.shift[0], -copy.shift[1]));
    state.reused++;
    state.done++;
    progress();
  }
  if (errors.length || state.failed.length) {
    const numbers = [...state.failed].sort((a, b) => a - b);
    const first = errors[0] ?? new Error('');
    // A layout of one element answers that element's own error.
    const text = total === 1 ? String(first.message ?? first) : JOB_TEXTS.notBuilt(numbers) + String(first.message ?? first);
    const error = new Error(text);
    throw failure(error, numbers, 'building', isMeshQuality(first));
  }
  state.phase = 'assembly';
  progress();
  const combined = combineMeshes(meshes);
  let mesh;
  let origin = prepared.origin;
  let recentred = null;
  try {
    mesh = auditLayout(combined.positions, combined.indices);
  } catch (error) {
    // A diffuser layout with closed contours is audited once more re-centred on its middle
    // (more single-precision resolution); its origin then names the new 0, 0.
    const retried = error instanceof AuditError && error.kind !== 'tooMany' && prepared.ctx.params.neonProfile === 'diffuser-gen2' && prepared.paths.some((p) => p.closed);
    if (!retried) throw failure(error, [], 'assembly');
    const mx = (Math.min(...meshes.map((m) => m.bounds.min[0])) + Math.max(...meshes.map((m) => m.bounds.max[0]))) / 2;
    const my = (Math.min(...meshes.map((m) => m.bounds.min[1])) + Math.max(...meshes.map((m) => m.bounds.max[1]))) / 2;
    try {
      mesh = translateMesh({ positions: combined.positions.map((v, i) => v - (i % 3 === 0 ? mx : i % 3 === 1 ? my : 0)), indices: combined.indices }, 0, 0);
    } catch (again) {
      throw failure(again, [], 'assembly');
    }
    // A model point (x, y) stands for the drawing point (origin x + x, origin y − y).
    origin = [origin[0] + mx, origin[1] - my];
    base.preparedPaths = prepared.paths.map((p) => ({ closed: p.closed, points: p.points.map(([x, y]) => [x - mx, y + my]) }));
    recentred = [mx, my];
  }
  const unitPaths = [...units.values()].map((u) => u.flatMap((e) => prepared.elements[e].indices));
  return {
    ...base,
    ...constructionNotes(prepared, unitPaths, holesOf(prepared, unitPaths.flat()), recentred),
    origin,
    ...(recentred ? { recentred } : {}),
    mesh: { ...mesh, holes: meshes.flatMap((m) => m.holes ?? []), stlTolerance: Math.min(...meshes.map((m) => m.stlTolerance ?? 0.002)) },
    scope: 'all',
    generation: { copies: state.copies, reused: state.reused, total },
  };
}

// The construction notes the cut planner rebuilds pieces from: the groups of paths built as one
// housing (`branchConstruction`), the sweep settings (`cutSweepSettings`, in the base) and the
// trajectories with their arcs and drilled holes as they were built, y down, with the shift that
// a re-centred layout applied (`cutConstruction`: model x = x − shift x, model y = −y − shift y).
function constructionNotes(prepared, units, holes, recentred) {
  return {
    branchConstruction: units.map((indices) => [...indices].sort((a, b) => a - b)),
    cutConstruction: {
      paths: prepared.paths.map((p) => ({ closed: p.closed, points: p.points, ...(p.arcs?.length ? { arcs: p.arcs } : {}) })),
      holes,
      shift: recentred ?? [0, 0],
    },
  };
}

// The elements built so far, shown while the layout is built (never exported).
function partialModel(meshes) {
  const { positions, indices } = combineMeshes(meshes);
  const min = [0, 1, 2].map((k) => Math.min(...meshes.map((m) => m.bounds.min[k])));
  const max = [0, 1, 2].map((k) => Math.max(...meshes.map((m) => m.bounds.max[k])));
  return {
    vertices: positions,
    indices,
    partial: true,
    bounds: { min, max },
    volume: meshes.reduce((sum, m) => sum + m.volume, 0),
    components: meshes.reduce((sum, m) => sum + m.bodies, 0),
    triangles: indices.length / 3,
  };
}

// A failure message of the worker.
export function failure(error, failed, phase, meshQuality = error instanceof AuditError) {
  const out = new Error(String(error?.message ?? error));
  out.failure = { error: out.message, failed, meshQualityRetry: meshQuality, elements: failed, phase };
  return out;
}

// The model the worker answers for a generation's result (without its display neon).
export function modelRecord(result) {
  const { mesh } = result;
  return {
    vertices: mesh.positions,
    indices: mesh.indices,
    volume: mesh.volume,
    triangles: mesh.indices.length / 3,
    watertight: true,
    bounds: mesh.bounds,
    components: mesh.bodies,
    profile: result.profile,
    origin: result.origin,
    endStyle: result.endStyle,
    preparedPaths: result.preparedPaths,
    freeEnds: result.freeEnds,
    branchConstruction: result.branchConstruction,
    cutSweepSettings: result.cutSweepSettings,
    cutConstruction: result.cutConstruction,
    holes: mesh.holes ?? [],
    repairs: mesh.removedFlatShells ? [{ kind: 'removedSheets', count: mesh.removedFlatShells }] : [],
    stlTolerance: mesh.stlTolerance,
    scope: result.scope,
    element: result.element,
    ...(result.generation ? { generation: result.generation } : {}),
  };
}
