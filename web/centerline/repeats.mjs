// Repeated letters: letters (or connected line drawings) of the same shape and size are
// recognised by normalised outlines; while linking is on, an edit of one copy is applied to
// every copy, scaled box to box. Also the recognition of repeated path components for the 3-D
// print page.

const SIZE_TOLERANCE = 0.500001;
const SAMPLES = 160;
const FLATTEN = 24;
const MAX_GROUPS = 2500;
const MAX_MEMBERS = 5000;
const MAX_ID = 100;
const MAX_COORDINATE = 1000000;

export const TEXT = Object.freeze({
  groups: 'Некоректні групи повторів.',
  group: 'Некоректна група повторів.',
  member: 'Некоректний повтор.',
  many: 'Забагато повторів.',
});

const dist = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1]);
const lerp = (a, b, t) => [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t];

function segmentDistance(p, a, b) {
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  const l2 = dx * dx + dy * dy;
  const t = l2 > 0 ? Math.max(0, Math.min(1, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2)) : 0;
  return Math.hypot(p[0] - a[0] - dx * t, p[1] - a[1] - dy * t);
}

function boxOf(paths) {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const path of paths) {
    for (const [x, y] of path) {
      x0 = Math.min(x0, x);
      y0 = Math.min(y0, y);
      x1 = Math.max(x1, x);
      y1 = Math.max(y1, y);
    }
  }
  return { x: x0, y: y0, width: Math.max(0.001, x1 - x0), height: Math.max(0.001, y1 - y0) };
}

// The path's own vertices and 160 equal steps along it, in order of position.
function resample(points, closed) {
  const pts = closed && points.length > 1 && dist(points[0], points[points.length - 1]) === 0 ? points.slice(0, -1) : points;
  const ring = closed ? [...pts, pts[0]] : pts;
  const at = [0];
  for (let i = 1; i < ring.length; i++) at.push(at[i - 1] + dist(ring[i - 1], ring[i]));
  const total = at[at.length - 1];
  const positions = at.slice(0, closed ? pts.length : ring.length);
  for (let i = 0; i < SAMPLES; i++) positions.push(closed ? (total * i) / SAMPLES : (total * i) / (SAMPLES - 1));
  positions.sort((a, b) => a - b);
  let k = 1;
  return positions.map((s) => {
    while (k < ring.length - 1 && at[k] < s) k++;
    const span = at[k] - at[k - 1];
    return ring.length < 2 ? [...ring[0]] : lerp(ring[k - 1], ring[k], span > 0 ? Math.min(1, Math.max(0, (s - at[k - 1]) / span)) : 0);
  });
}

// A descriptor of one letter or line drawing: its box and its paths normalised to the box.
function describe(id, paths, closed, extra) {
  const box = boxOf(paths);
  const norm = (p) => [(p[0] - box.x) / box.width, (p[1] - box.y) / box.height];
  return {
    id,
    box,
    closed,
    paths: paths.map((path, i) => {
      const points = path.map(norm);
      return { points, samples: resample(points, closed[i]), closed: closed[i] };
    }),
    ...extra,
  };
}

// Greatest distance from the samples of one path to the polyline of another.
function oneWay(from, to) {
  const ring = to.closed ? [...to.points, to.points[0]] : to.points;
  let worst = 0;
  for (const p of from.samples) {
    let best = Infinity;
    for (let i = 1; i < ring.length; i++) best = Math.min(best, segmentDistance(p, ring[i - 1], ring[i]));
    if (ring.length === 1) best = dist(p, ring[0]);
    worst = Math.max(worst, best);
  }
  return worst;
}

function alike(a, b) {
  if (Math.abs(a.box.width - b.box.width) > SIZE_TOLERANCE || Math.abs(a.box.height - b.box.height) > SIZE_TOLERANCE) return false;
  if (a.paths.length !== b.paths.length) return false;
  const scale = Math.max(a.box.width, a.box.height, b.box.width, b.box.height);
  const limit = Math.min(0.15, Math.max(0.04, 0.001 * scale));
  const used = new Set();
  for (const path of a.paths) {
    let best = null;
    b.paths.forEach((other, j) => {
      if (used.has(j) || other.closed !== path.closed) return;
      const error = Math.max(oneWay(path, other), oneWay(other, path)) * scale;
      if (!best || error < best.error) best = { j, error };
    });
    if (!best || best.error > limit) return false;
    used.add(best.j);
  }
  return true;
}

function group(descriptors) {
  const groups = [];
  for (const d of descriptors) {
    const home = groups.find((g) => alike(g[0], d) && g.every((m) => Math.abs(m.box.width - d.box.width) <= SIZE_TOLERANCE && Math.abs(m.box.height - d.box.height) <= SIZE_TOLERANCE));
    if (home) home.push(d);
    else groups.push([d]);
  }
  return groups.filter((g) => g.length >= 2);
}

// --- Curves of an edge ----------------------------------------------------------------------

function segmentPoint(seg, t) {
  const p = seg.p;
  if (seg.type !== 'C') return lerp(p[0], p[1], t);
  const u = 1 - t;
  return [0, 1].map((k) => u * u * u * p[0][k] + 3 * u * u * t * p[1][k] + 3 * u * t * t * p[2][k] + t * t * t * p[3][k]);
}

function flattenEdge(edge) {
  const out = [edge.segments[0].p[0]];
  for (const seg of edge.segments) {
    for (let k = 1; k <= FLATTEN; k++) out.push(segmentPoint(seg, k / FLATTEN));
  }
  return out;
}

const endKey = (p) => `${Math.round(p[0] * 1e5)},${Math.round(p[1] * 1e5)}`;

// Edges sharing end points (to 10⁻⁵) as parts: lists of edge indices.
function lineParts(edges, indices) {
  const parent = new Map(indices.map((i) => [i, i]));
  const find = (x) => {
    while (parent.get(x) !== x) x = parent.get(x);
    return x;
  };
  const byKey = new Map();
  for (const i of indices) {
    const edge = edges[i];
    const last = edge.segments[edge.segments.length - 1].p;
    for (const p of [edge.segments[0].p[0], last[last.length - 1]]) {
      const k = endKey(p);
      if (byKey.has(k)) parent.set(find(i), find(byKey.get(k)));
      else byKey.set(k, i);
    }
  }
  const parts = new Map();
  for (const i of indices) {
    const root = find(i);
    if (!parts.has(root)) parts.set(root, []);
    parts.get(root).push(i);
  }
  return [...parts.values()];
}

// --- Interfaces ------------------------------------------------------------------------------

export function recognizeRepeats(edges, input = null) {
  const out = edges.map((edge) => {
    const copy = { ...edge };
    delete copy.repeatInstance;
    delete copy.repeatDetached;
    return copy;
  });
  // Letters joined to other letters take no part.
  const joined = new Set();
  for (const edge of out) {
    for (const owner of edge.owners ?? []) if (owner !== edge.owner) joined.add(edge.owner).add(owner);
  }
  let descriptors;
  if (input) {
    const origin = input.origin ?? { x: 0, y: 0 };
    descriptors = [];
    for (const part of input.parts ?? []) {
      if (joined.has(part.owner)) continue;
      const indices = out.map((edge, i) => (edge.owner === part.owner ? i : -1)).filter((i) => i >= 0);
      if (!indices.length) continue;
      const rings = part.polys.map((ring) => ring.map((p) => [p.x + origin.x, p.y + origin.y]));
      descriptors.push(describe(`part-${part.owner}`, rings, rings.map(() => true), { indices, owner: part.owner }));
    }
  } else {
    const free = out.map((edge, i) => (joined.has(edge.owner) ? -1 : i)).filter((i) => i >= 0);
    descriptors = lineParts(out, free).map((indices, n) =>
      describe(
        `line-${n}`,
        indices.map((i) => flattenEdge(out[i])),
        indices.map((i) => !!out[i].closed),
        { indices },
      ),
    );
  }
  const groups = group(descriptors).map((members) =>
    members.map((m) => {
      for (const i of m.indices) out[i].repeatInstance = m.id;
      return input ? { id: m.id, box: { ...m.box }, owner: m.owner } : { id: m.id, box: { ...m.box } };
    }),
  );
  return { edges: out, groups };
}

export function recognizePathRepeats(parts) {
  const descriptors = parts.map((part) => describe(part.id, part.paths, part.closed, { indices: part.indices }));
  return group(descriptors).map((members) => members.map((m) => ({ id: m.id, box: { ...m.box }, indices: [...m.indices] })));
}

export function validateRepeatGroups(groups) {
  if (!Array.isArray(groups)) throw new Error(TEXT.groups);
  if (groups.length > MAX_GROUPS) throw new Error(TEXT.many);
  const ids = new Set();
  let members = 0;
  for (const g of groups) {
    if (!Array.isArray(g) || g.length < 2) throw new Error(TEXT.group);
    members += g.length;
    if (members > MAX_MEMBERS) throw new Error(TEXT.many);
    for (const m of g) {
      const box = m?.box;
      const okId = typeof m?.id === 'string' && m.id.length > 0 && m.id.length <= MAX_ID && !ids.has(m.id);
      const okBox = box && ['x', 'y', 'width', 'height'].every((k) => Number.isFinite(box[k]) && Math.abs(box[k]) <= MAX_COORDINATE) && box.width > 0 && box.height > 0;
      if (!okId || !okBox) throw new Error(TEXT.member);
      ids.add(m.id);
    }
  }
  return true;
}

// The groups restricted to members that are not detached and still have edges (or are
// `include`); groups of fewer than two are dropped.
export function activeRepeatGroups(groups, edges, include = null) {
  const detached = new Set(edges.flatMap((edge) => edge.repeatDetached ?? []));
  const present = new Set(edges.map((edge) => edge.repeatInstance).filter(Boolean));
  return (groups ?? [])
    .map((g) => g.filter((m) => !detached.has(m.id) && (present.has(m.id) || m.id === include)))
    .filter((g) => g.length >= 2);
}

const memberEdges = (edges, id) => edges.map((edge, i) => (edge.repeatInstance === id ? i : -1)).filter((i) => i >= 0);

export function expandRepeatSelection(edges, selection, groups) {
  const active = activeRepeatGroups(groups, edges);
  const sources = new Map(); // group → source member
  const out = [];
  const seen = new Set();
  const push = (item) => {
    const key = `${item.edge}:${item.node}`;
    if (seen.has(key)) return;
    seen.add(key);
    out.push(item);
  };
  for (const item of selection) {
    push(item);
    const id = edges[item.edge]?.repeatInstance;
    const g = id && active.find((members) => members.some((m) => m.id === id));
    if (!g) continue;
    if (!sources.has(g)) sources.set(g, g.find((m) => m.id === id));
    const source = sources.get(g);
    const own = memberEdges(edges, id);
    const position = own.indexOf(item.edge);
    for (const m of g) {
      if (m.id === id) continue;
      const target = memberEdges(edges, m.id)[position];
      if (target === undefined) continue;
      const scale = [m.box.width / source.box.width, m.box.height / source.box.height];
      push({ edge: target, node: item.node, scale });
    }
  }
  return out;
}

export function synchronizeRepeats(edges, instance, groups) {
  const g = activeRepeatGroups(groups, edges, instance).find((members) => members.some((m) => m.id === instance));
  const identity = new Map(edges.map((_, i) => [i, i]));
  if (!g) return { edges, map: identity };
  const source = g.find((m) => m.id === instance);
  const sourceEdges = memberEdges(edges, instance).map((i) => edges[i]);
  const others = new Map(g.filter((m) => m.id !== instance).map((m) => [m.id, m]));
  const out = [];
  const map = new Map();
  const placed = new Set();
  edges.forEach((edge, i) => {
    const member = others.get(edge.repeatInstance);
    if (!member) {
      map.set(i, out.length);
      out.push(edge);
      return;
    }
    if (placed.has(member.id)) return;
    placed.add(member.id);
    const mapPoint = (p) => [member.box.x + ((p[0] - source.box.x) * member.box.width) / source.box.width, member.box.y + ((p[1] - source.box.y) * member.box.height) / source.box.height];
    const owner = edge.owner;
    for (const from of sourceEdges) {
      const copy = { ...from, segments: from.segments.map((seg) => ({ type: seg.type, p: seg.p.map(mapPoint) })), repeatInstance: member.id };
      if (owner === undefined) delete copy.owner;
      else copy.owner = owner;
      delete copy.owners;
      out.push(copy);
    }
  });
  return { edges: out, map };
}
