// Edit geometry of centreline curves: every operation takes a list of edges and answers a new,
// checked list; its inputs are never changed. Edges are {closed, segments, owner?, owners?,
// repeatInstance?, repeatDetached?, startSplit?, endSplit?}; a segment is {type: "L", p: [a, b]}
// or {type: "C", p: [a, c1, c2, b]} with points [x, y] in millimetres. Bézier segments stay
// exact wherever they are not edited (de Casteljau splits, end points moved with their handles),
// coincident ends of separate edges count as one junction, and split tokens keep the ends a
// split made from being joined again on their own.

const SAME = 1e-6;
const MAX_EDGES = 5000;
const MAX_POINTS = 100000;
const MAX_COORDINATE = 1000000;
const CROSSING_NEAR = 0.02;

export const TEXT = Object.freeze({
  edges: 'Некоректні криві.',
  empty: 'Порожня крива.',
  segment: 'Некоректний сегмент.',
  coordinates: 'Некоректні координати.',
  short: 'Сегмент закороткий. Перемісти вузол трохи далі.',
  gap: 'Розрив між сегментами кривої.',
  closedGap: 'Розрив замкненої кривої.',
  detailed: 'Траєкторія надто детальна.',
  inside: 'Вузол має бути всередині сегмента.',
  split: 'Розділити можна спільний або внутрішній вузол.',
  gone: 'Вузол більше не доступний.',
  join: 'З’єднати можна вільні кінці кривих.',
  last: 'Останню криву не можна видалити повністю.',
});

// --- Points and segments ---------------------------------------------------------------------

const add = (a, b) => [a[0] + b[0], a[1] + b[1]];
const sub = (a, b) => [a[0] - b[0], a[1] - b[1]];
const mul = (a, k) => [a[0] * k, a[1] * k];
const lerp = (a, b, t) => [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t];
const dist = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1]);
const dot = (a, b) => a[0] * b[0] + a[1] * b[1];
const unit = (a) => {
  const l = Math.hypot(a[0], a[1]);
  return l > 0 ? [a[0] / l, a[1] / l] : [0, 0];
};
const copyPoint = (p) => [p[0], p[1]];

function copySegment(seg) {
  return { type: seg.type, p: seg.p.map(copyPoint) };
}

function copyEdge(edge) {
  const out = { ...edge, segments: edge.segments.map(copySegment) };
  if (edge.owners) out.owners = [...edge.owners];
  if (edge.repeatDetached) out.repeatDetached = [...edge.repeatDetached];
  return out;
}

const copyEdges = (edges) => edges.map(copyEdge);

// A line as the cubic with its control points at a third and two thirds.
export function cubic(seg) {
  if (seg.type === 'C') return copySegment(seg);
  const [a, b] = seg.p;
  return { type: 'C', p: [copyPoint(a), lerp(a, b, 1 / 3), lerp(a, b, 2 / 3), copyPoint(b)] };
}

export function pointAt(seg, t) {
  const p = seg.p;
  if (seg.type !== 'C') return lerp(p[0], p[1], t);
  const u = 1 - t;
  const a = u * u * u;
  const b = 3 * u * u * t;
  const c = 3 * u * t * t;
  const d = t * t * t;
  return [a * p[0][0] + b * p[1][0] + c * p[2][0] + d * p[3][0], a * p[0][1] + b * p[1][1] + c * p[2][1] + d * p[3][1]];
}

// De Casteljau halves of a cubic at t.
function splitCubic(seg, t) {
  const [p0, p1, p2, p3] = seg.p;
  const a = lerp(p0, p1, t);
  const b = lerp(p1, p2, t);
  const c = lerp(p2, p3, t);
  const d = lerp(a, b, t);
  const e = lerp(b, c, t);
  const q = lerp(d, e, t);
  return [
    { type: 'C', p: [copyPoint(p0), a, d, q] },
    { type: 'C', p: [copyPoint(q), e, c, copyPoint(p3)] },
  ];
}

const startOf = (seg) => seg.p[0];
const endOf = (seg) => seg.p[seg.p.length - 1];

function segmentLength(seg, steps = 32) {
  if (seg.type !== 'C') return dist(seg.p[0], seg.p[1]);
  let length = 0;
  let prev = seg.p[0];
  for (let k = 1; k <= steps; k++) {
    const p = pointAt(seg, k / steps);
    length += dist(prev, p);
    prev = p;
  }
  return length;
}

// --- Nodes -----------------------------------------------------------------------------------

export function nodeCount(edge) {
  return edge.closed ? edge.segments.length : edge.segments.length + 1;
}

export function nodePoint(edge, node) {
  const n = edge.segments.length;
  return node < n ? startOf(edge.segments[node]) : endOf(edge.segments[n - 1]);
}

// The start of the first segment and the end of every segment; a closed edge leaves out its
// last node (equal to the first).
export function nodes(edge) {
  return Array.from({ length: nodeCount(edge) }, (_, k) => copyPoint(nodePoint(edge, k)));
}

export const isEnd = (edge, node) => !edge.closed && (node === 0 || node === edge.segments.length);

export function splitBoundary(edge, node) {
  if (edge.closed) return undefined;
  if (node === 0) return edge.startSplit || undefined;
  if (node === edge.segments.length) return edge.endSplit || undefined;
  return undefined;
}

const hasNode = (edges, edge, node) => Number.isInteger(edge) && edges[edge] && Number.isInteger(node) && node >= 0 && node < nodeCount(edges[edge]);

// Two nodes are one junction when they are the same node, or when one of them is an end,
// neither carries a split token and they coincide.
function linkedNodes(edges, a, b) {
  if (a.edge === b.edge && a.node === b.node) return true;
  const ea = edges[a.edge];
  const eb = edges[b.edge];
  if (!isEnd(ea, a.node) && !isEnd(eb, b.node)) return false;
  if (splitBoundary(ea, a.node) || splitBoundary(eb, b.node)) return false;
  return dist(nodePoint(ea, a.node), nodePoint(eb, b.node)) <= SAME;
}

function allNodes(edges) {
  const out = [];
  edges.forEach((edge, e) => {
    for (let k = 0; k < nodeCount(edge); k++) out.push({ edge: e, node: k, point: nodePoint(edge, k) });
  });
  return out;
}

// A grid of nodes with cells of `cell` millimetres; `near(point, reach)` lists the nodes within
// reach of a point (reach at most one cell).
function nodeGrid(edges, cell) {
  const grid = new Map();
  const key = (x, y) => `${x},${y}`;
  const all = allNodes(edges);
  for (const item of all) {
    const k = key(Math.floor(item.point[0] / cell), Math.floor(item.point[1] / cell));
    if (!grid.has(k)) grid.set(k, []);
    grid.get(k).push(item);
  }
  return {
    all,
    near(point, reach) {
      const cx = Math.floor(point[0] / cell);
      const cy = Math.floor(point[1] / cell);
      const out = [];
      for (let dx = -1; dx <= 1; dx++) {
        for (let dy = -1; dy <= 1; dy++) {
          for (const item of grid.get(key(cx + dx, cy + dy)) ?? []) if (dist(item.point, point) <= reach) out.push(item);
        }
      }
      return out;
    },
  };
}

// Every node linked with the given one (itself included).
function linkedWith(edges, item, grid = nodeGrid(edges, 1e-3)) {
  return grid.near(nodePoint(edges[item.edge], item.node), SAME).filter((other) => linkedNodes(edges, item, other));
}

export function nearestNode(edges, point, tolerance, accept = () => true) {
  let best = null;
  edges.forEach((edge, e) => {
    for (let k = 0; k < nodeCount(edge); k++) {
      const d = dist(nodePoint(edge, k), point);
      if (d < tolerance && (!best || d < best.distance) && accept({ edge: e, node: k })) best = { edge: e, node: k, distance: d };
    }
  });
  return best;
}

// The curve point of an edge nearest to a point: {segment, t, point, distance}.
export function closest(edge, point) {
  let best = null;
  edge.segments.forEach((seg, s) => {
    let t;
    if (seg.type !== 'C') {
      const d = sub(seg.p[1], seg.p[0]);
      const l2 = dot(d, d);
      t = l2 > 0 ? Math.max(0, Math.min(1, dot(sub(point, seg.p[0]), d) / l2)) : 0;
    } else {
      let at = 0;
      let least = Infinity;
      for (let k = 0; k <= 32; k++) {
        const d = dist(pointAt(seg, k / 32), point);
        if (d < least) [least, at] = [d, k / 32];
      }
      let lo = Math.max(0, at - 1 / 32);
      let hi = Math.min(1, at + 1 / 32);
      for (let k = 0; k < 24; k++) {
        const m1 = lo + (hi - lo) / 3;
        const m2 = hi - (hi - lo) / 3;
        if (dist(pointAt(seg, m1), point) <= dist(pointAt(seg, m2), point)) hi = m2;
        else lo = m1;
      }
      t = (lo + hi) / 2;
    }
    const q = pointAt(seg, t);
    const d = dist(q, point);
    if (!best || d < best.distance) best = { segment: s, t, point: q, distance: d };
  });
  return best;
}

// --- Handles ---------------------------------------------------------------------------------

// The control points beside a node: the second of the segment ending there and the first of
// the segment starting there, as {edge, segment, point, position}.
export function handles(edges, edge, node) {
  const e = edges[edge];
  const n = e.segments.length;
  const out = [];
  const before = node > 0 ? node - 1 : e.closed ? n - 1 : -1;
  const after = node < n ? node : -1;
  if (before >= 0) out.push({ edge, segment: before, point: 2, position: cubic(e.segments[before]).p[2] });
  if (after >= 0) out.push({ edge, segment: after, point: 1, position: cubic(e.segments[after]).p[1] });
  return out;
}

export function incidentHandles(edges, edge, node) {
  return linkedWith(edges, { edge, node }).flatMap((item) => handles(edges, item.edge, item.node));
}

// --- Checks ----------------------------------------------------------------------------------

export function validateEdits(edges) {
  if (!Array.isArray(edges) || edges.length < 1 || edges.length > MAX_EDGES) throw new Error(TEXT.edges);
  let points = 0;
  for (const edge of edges) {
    if (!edge || !Array.isArray(edge.segments) || edge.segments.length === 0) throw new Error(TEXT.empty);
    for (const seg of edge.segments) {
      const count = seg?.type === 'L' ? 2 : seg?.type === 'C' ? 4 : 0;
      if (!count || !Array.isArray(seg.p) || seg.p.length !== count) throw new Error(TEXT.segment);
      for (const p of seg.p) {
        if (!Array.isArray(p) || p.length !== 2 || !p.every((v) => Number.isFinite(v) && Math.abs(v) <= MAX_COORDINATE)) throw new Error(TEXT.coordinates);
      }
      points += count;
    }
    for (const seg of edge.segments) if (seg.p.every((p) => dist(p, seg.p[0]) <= 1e-8)) throw new Error(TEXT.short);
    for (let k = 1; k < edge.segments.length; k++) if (dist(endOf(edge.segments[k - 1]), startOf(edge.segments[k])) > SAME) throw new Error(TEXT.gap);
    if (edge.closed && dist(endOf(edge.segments.at(-1)), startOf(edge.segments[0])) > SAME) throw new Error(TEXT.closedGap);
  }
  if (points > MAX_POINTS) throw new Error(TEXT.detailed);
  return true;
}

function checked(edges) {
  validateEdits(edges);
  return edges;
}

// --- Splitting -------------------------------------------------------------------------------

export function splitSegment(edges, edge, segment, t) {
  if (!(t > 0 && t < 1)) throw new Error(TEXT.inside);
  const out = copyEdges(edges);
  const e = out[edge];
  if (!e || !e.segments[segment]) throw new Error(TEXT.gone);
  const halves = splitCubic(cubic(e.segments[segment]), t);
  e.segments.splice(segment, 1, ...halves);
  return { edges: checked(out), node: segment + 1 };
}

export function canSplitNode(edges, edge, node) {
  if (!hasNode(edges, edge, node)) return false;
  const e = edges[edge];
  if (e.closed || !isEnd(e, node)) return true;
  return incidentHandles(edges, edge, node).length > 1;
}

export function splitNode(edges, edge, node, token) {
  if (!token || !canSplitNode(edges, edge, node)) throw new Error(TEXT.split);
  const out = copyEdges(edges);
  const e = out[edge];
  const n = e.segments.length;
  if (e.closed) {
    e.segments = [...e.segments.slice(node), ...e.segments.slice(0, node)];
    e.closed = false;
    e.startSplit = token;
    e.endSplit = token;
    return { edges: checked(out), selection: { edge, node: 0 } };
  }
  if (node === 0 || node === n) {
    e[node === 0 ? 'startSplit' : 'endSplit'] = token;
    return { edges: checked(out), selection: { edge, node } };
  }
  const left = { ...e, segments: e.segments.slice(0, node), endSplit: token };
  const right = { ...copyEdge(e), segments: e.segments.slice(node).map(copySegment), startSplit: token };
  if (!e.startSplit) delete left.startSplit;
  if (!e.endSplit) delete right.endSplit;
  out.splice(edge, 1, left, right);
  return { edges: checked(out), selection: { edge: edge + 1, node: 0 } };
}

export function appendLine(edges, a, b) {
  const out = copyEdges(edges);
  out.push({ closed: false, segments: [{ type: 'L', p: [copyPoint(a), copyPoint(b)] }] });
  return { edges: checked(out), selection: { edge: out.length - 1, node: 1 } };
}

// --- Moving ----------------------------------------------------------------------------------

// Moves one node of an edge (in place) by a delta: the adjacent segment ends and their
// adjacent control points.
function shiftNode(edge, node, delta) {
  const n = edge.segments.length;
  const before = node > 0 ? node - 1 : edge.closed ? n - 1 : -1;
  const after = node < n ? node : -1;
  if (before >= 0) {
    const seg = edge.segments[before];
    const last = seg.p.length - 1;
    seg.p[last] = add(seg.p[last], delta);
    if (seg.type === 'C') seg.p[2] = add(seg.p[2], delta);
  }
  if (after >= 0) {
    const seg = edge.segments[after];
    seg.p[0] = add(seg.p[0], delta);
    if (seg.type === 'C') seg.p[1] = add(seg.p[1], delta);
  }
}

function setNode(edge, node, point) {
  shiftNode(edge, node, sub(point, nodePoint(edge, node)));
}

export function moveNodes(edges, selection, delta, linked = true) {
  const moves = new Map();
  const grid = linked ? nodeGrid(edges, 1e-3) : null;
  for (const item of selection) {
    if (!hasNode(edges, item.edge, item.node)) throw new Error(TEXT.gone);
    const scale = item.scale ?? [1, 1];
    const d = [delta[0] * scale[0], delta[1] * scale[1]];
    const group = linked ? linkedWith(edges, item, grid) : [item];
    for (const other of group) {
      const key = `${other.edge}:${other.node}`;
      if (!moves.has(key)) moves.set(key, { edge: other.edge, node: other.node, d });
    }
  }
  const out = copyEdges(edges);
  for (const { edge, node, d } of moves.values()) shiftNode(out[edge], node, d);
  return checked(out);
}

export function moveNode(edges, edge, node, delta, linked = true) {
  return moveNodes(edges, [{ edge, node }], delta, linked);
}

// The segment becomes a cubic with the control point at the target; with linking, the opposite
// handle at the same node turns to the other side along the new direction, keeping its length.
export function moveHandle(edges, edge, segment, point, target, linked = true) {
  const out = copyEdges(edges);
  const e = out[edge];
  if (!e || !e.segments[segment] || (point !== 1 && point !== 2)) throw new Error(TEXT.gone);
  const n = e.segments.length;
  e.segments[segment] = cubic(e.segments[segment]);
  e.segments[segment].p[point] = copyPoint(target);
  if (linked) {
    const node = point === 1 ? segment : segment + 1;
    const at = nodePoint(e, node % (e.closed ? n : n + 1));
    let opposite = null;
    if (point === 1 && (segment > 0 || e.closed)) opposite = { edge, segment: segment > 0 ? segment - 1 : n - 1, point: 2 };
    else if (point === 2 && (segment < n - 1 || e.closed)) opposite = { edge, segment: segment < n - 1 ? segment + 1 : 0, point: 1 };
    else {
      const around = incidentHandles(out, edge, node === n + 1 ? n : node).filter((h) => !(h.edge === edge && h.segment === segment && h.point === point));
      if (around.length === 1) opposite = around[0];
    }
    if (opposite) {
      const owner = out[opposite.edge];
      owner.segments[opposite.segment] = cubic(owner.segments[opposite.segment]);
      const seg = owner.segments[opposite.segment];
      const length = dist(seg.p[opposite.point], at);
      const dir = unit(sub(target, at));
      if (dir[0] || dir[1]) seg.p[opposite.point] = sub(at, mul(dir, length));
    }
  }
  return checked(out);
}

// --- Snapping and joining --------------------------------------------------------------------

const freeEnd = (edges, item) => isEnd(edges[item.edge], item.node) && incidentHandles(edges, item.edge, item.node).length === 1;

// The nearest other free end within the tolerance of the dragged end, or null.
export function endpointTarget(base, moved, edge, node, tolerance) {
  if (!hasNode(base, edge, node) || !freeEnd(base, { edge, node })) return null;
  const point = nodePoint(moved[edge], node);
  let best = null;
  moved.forEach((other, e) => {
    if (other.closed) return;
    for (const k of [0, other.segments.length]) {
      if (e === edge && k === node) continue;
      if (!hasNode(base, e, k) || !freeEnd(base, { edge: e, node: k })) continue;
      const d = dist(nodePoint(other, k), point);
      if (d <= tolerance && (!best || d < best.distance)) best = { type: 'end', edge: e, node: k, point: copyPoint(nodePoint(other, k)), distance: d };
    }
  });
  return best;
}

// Where a dragged free end would connect: the nearest free end, a nearer node of another edge
// (a junction), or else the nearest point on another edge's curve; null when none is in reach.
export function connectionTarget(base, moved, edge, node, tolerance) {
  if (!hasNode(base, edge, node) || !freeEnd(base, { edge, node })) return null;
  const point = nodePoint(moved[edge], node);
  let best = endpointTarget(base, moved, edge, node, tolerance);
  moved.forEach((other, e) => {
    if (e === edge) return;
    for (let k = 0; k < nodeCount(other); k++) {
      const d = dist(nodePoint(other, k), point);
      if (d <= tolerance && (!best || d < best.distance)) best = { type: 'node', edge: e, node: k, point: copyPoint(nodePoint(other, k)), distance: d };
    }
  });
  if (best) return best;
  moved.forEach((other, e) => {
    if (e === edge) return;
    const near = closest(other, point);
    if (near && near.distance <= tolerance && (!best || near.distance < best.distance)) best = { type: 'curve', edge: e, segment: near.segment, t: near.t, point: near.point, distance: near.distance };
  });
  return best;
}

// Edges of two different repeat instances lose their instance and record both as detached.
function detachInstances(edges, a, b) {
  const ia = edges[a]?.repeatInstance;
  const ib = edges[b]?.repeatInstance;
  if (!ia || !ib || ia === ib) return;
  for (const edge of edges) {
    if (edge.repeatInstance !== ia && edge.repeatInstance !== ib) continue;
    edge.repeatDetached = [...new Set([...(edge.repeatDetached ?? []), ia, ib])];
    delete edge.repeatInstance;
  }
}

function reversedEdge(edge) {
  const out = { ...edge, segments: [...edge.segments].reverse().map((seg) => ({ type: seg.type, p: [...seg.p].reverse().map(copyPoint) })) };
  if (edge.startSplit) out.endSplit = edge.startSplit;
  else delete out.endSplit;
  if (edge.endSplit) out.startSplit = edge.endSplit;
  else delete out.startSplit;
  return out;
}

export function joinEndpoints(edges, from, to) {
  if (!hasNode(edges, from.edge, from.node) || !hasNode(edges, to.edge, to.node) || !isEnd(edges[from.edge], from.node) || !isEnd(edges[to.edge], to.node) || (from.edge === to.edge && from.node === to.node)) {
    throw new Error(TEXT.join);
  }
  const out = copyEdges(edges);
  detachInstances(out, from.edge, to.edge);
  setNode(out[from.edge], from.node, nodePoint(out[to.edge], to.node));
  if (from.edge === to.edge) {
    const e = out[from.edge];
    e.closed = true;
    delete e.startSplit;
    delete e.endSplit;
    const last = e.segments.at(-1);
    last.p[last.p.length - 1] = copyPoint(startOf(e.segments[0]));
    return { edges: checked(out), selection: { edge: from.edge, node: 0 } };
  }
  const [lowItem, highItem] = from.edge < to.edge ? [from, to] : [to, from];
  let first = out[lowItem.edge];
  let second = out[highItem.edge];
  if (lowItem.node === 0) first = reversedEdge(first);
  if (highItem.node !== 0) second = reversedEdge(second);
  const owners = [...new Set([first.owner, ...(first.owners ?? []), second.owner, ...(second.owners ?? [])].filter((o) => o !== undefined && o !== null))];
  const joined = { ...first, segments: [...first.segments, ...second.segments], closed: false };
  if (owners.length > 1) joined.owners = owners;
  if (second.endSplit) joined.endSplit = second.endSplit;
  else delete joined.endSplit;
  const detached = [...new Set([...(first.repeatDetached ?? []), ...(second.repeatDetached ?? [])])];
  if (detached.length) joined.repeatDetached = detached;
  const joint = first.segments.length;
  out[lowItem.edge] = joined;
  out.splice(highItem.edge, 1);
  return { edges: checked(out), selection: { edge: lowItem.edge, node: joint } };
}

// Joins a dragged free end to its snap target: a free end joins the two curves; a node or a
// curve point (split there first) takes the end onto it, both keeping their edges.
export function connectEndpoint(edges, from, to) {
  if (to.type === 'end') return joinEndpoints(edges, from, to);
  let work = edges;
  let target = { edge: to.edge, node: to.node };
  if (to.type === 'curve') {
    const split = splitSegment(edges, to.edge, to.segment, to.t);
    work = split.edges;
    target = { edge: to.edge, node: split.node };
  }
  if (!hasNode(work, from.edge, from.node) || !hasNode(work, target.edge, target.node) || from.edge === target.edge) throw new Error(TEXT.join);
  const out = copyEdges(work);
  setNode(out[from.edge], from.node, nodePoint(out[target.edge], target.node));
  for (const item of [from, target]) {
    const e = out[item.edge];
    if (!e.closed && item.node === 0) delete e.startSplit;
    if (!e.closed && item.node === e.segments.length) delete e.endSplit;
  }
  detachInstances(out, from.edge, target.edge);
  return { edges: checked(out), selection: { edge: from.edge, node: from.node } };
}

// --- Deleting --------------------------------------------------------------------------------

// Handle lengths of one cubic through the two pieces, by least squares over their samples.
function fitMerged(left, right) {
  const a = startOf(left);
  const b = endOf(right);
  const lengthLeft = segmentLength(left);
  const lengthRight = segmentLength(right);
  const total = lengthLeft + lengthRight;
  const share = Math.min(0.99, Math.max(0.01, total > 0 ? lengthLeft / total : 0.5));
  let t0 = unit(sub(left.p[1], a));
  if (!t0[0] && !t0[1]) t0 = unit(sub(endOf(left), a));
  let t1 = unit(sub(right.p[2], b));
  if (!t1[0] && !t1[1]) t1 = unit(sub(startOf(right), b));
  const samples = [];
  for (let k = 0; k <= 62; k++) {
    const u = k / 62;
    const q = u <= share ? pointAt(left, u / share) : pointAt(right, (u - share) / (1 - share));
    samples.push([u, q]);
  }
  let c00 = 0;
  let c01 = 0;
  let c11 = 0;
  let x0 = 0;
  let x1 = 0;
  for (const [u, q] of samples) {
    const w = 1 - u;
    const b0 = w * w * w;
    const b1 = 3 * w * w * u;
    const b2 = 3 * w * u * u;
    const b3 = u * u * u;
    const A0 = mul(t0, b1);
    const A1 = mul(t1, b2);
    const rest = sub(q, add(mul(a, b0 + b1), mul(b, b2 + b3)));
    c00 += dot(A0, A0);
    c01 += dot(A0, A1);
    c11 += dot(A1, A1);
    x0 += dot(A0, rest);
    x1 += dot(A1, rest);
  }
  const det = c00 * c11 - c01 * c01;
  let l0 = Math.abs(det) > 1e-12 ? (x0 * c11 - x1 * c01) / det : NaN;
  let l1 = Math.abs(det) > 1e-12 ? (c00 * x1 - c01 * x0) / det : NaN;
  if (!(l0 >= 0 && l0 <= 2 * total && l1 >= 0 && l1 <= 2 * total)) {
    l0 = Math.min(total, dist(left.p[1], a) / share);
    l1 = Math.min(total, dist(right.p[2], b) / (1 - share));
  }
  return { type: 'C', p: [copyPoint(a), add(a, mul(t0, l0)), add(b, mul(t1, l1)), copyPoint(b)] };
}

// Two consecutive segments as one: the cubic they were split from, one line, or a fitted cubic.
function mergeSegments(left, right) {
  if (left.type === 'L' && right.type === 'L') return { type: 'L', p: [copyPoint(startOf(left)), copyPoint(endOf(right))] };
  const l = cubic(left);
  const r = cubic(right);
  const q = endOf(l);
  const toLeft = dist(q, l.p[2]);
  const toRight = dist(q, r.p[1]);
  if (toLeft + toRight > 0) {
    const t = toLeft / (toLeft + toRight);
    if (t > 0 && t < 1) {
      const whole = { type: 'C', p: [copyPoint(l.p[0]), add(l.p[0], mul(sub(l.p[1], l.p[0]), 1 / t)), add(r.p[3], mul(sub(r.p[2], r.p[3]), 1 / (1 - t))), copyPoint(r.p[3])] };
      const [a, b] = splitCubic(whole, t);
      const same = (x, y) => x.p.every((p, i) => dist(p, y.p[i]) <= 1e-7);
      if (same(a, l) && same(b, r)) return whole;
    }
  }
  return fitMerged(l, r);
}

function removeEdge(out, edge) {
  if (out.length <= 1) throw new Error(TEXT.last);
  out.splice(edge, 1);
}

// Deletes one node in place; answers the points of removed ends and their new neighbours.
function deleteInPlace(out, edge, node) {
  const e = out[edge];
  const n = e.segments.length;
  if ((!e.closed && n === 1) || (e.closed && n <= 2)) {
    removeEdge(out, edge);
    return [];
  }
  if (!e.closed && node === 0) {
    const gone = copyPoint(startOf(e.segments[0]));
    e.segments.shift();
    delete e.startSplit;
    return [gone, copyPoint(startOf(e.segments[0]))];
  }
  if (!e.closed && node === n) {
    const gone = copyPoint(endOf(e.segments[n - 1]));
    e.segments.pop();
    delete e.endSplit;
    return [gone, copyPoint(endOf(e.segments.at(-1)))];
  }
  if (node > 0) {
    e.segments.splice(node - 1, 2, mergeSegments(e.segments[node - 1], e.segments[node]));
  } else {
    const merged = mergeSegments(e.segments[n - 1], e.segments[0]);
    e.segments = [merged, ...e.segments.slice(1, n - 1)];
  }
  return [];
}

export function deleteNode(edges, edge, node) {
  return deleteNodes(edges, [{ edge, node }]);
}

export function deleteNodes(edges, selection) {
  const byEdge = new Map();
  for (const item of selection) {
    if (!hasNode(edges, item.edge, item.node)) throw new Error(TEXT.gone);
    if (!byEdge.has(item.edge)) byEdge.set(item.edge, new Set());
    byEdge.get(item.edge).add(item.node);
  }
  const out = copyEdges(edges);
  const affected = [];
  for (const edge of [...byEdge.keys()].sort((a, b) => b - a)) {
    const doomed = [...byEdge.get(edge)].sort((a, b) => b - a);
    if (nodeCount(out[edge]) - doomed.length < 2) {
      removeEdge(out, edge);
      continue;
    }
    for (const node of doomed) affected.push(...deleteInPlace(out, edge, node));
  }
  return affected.length ? joinGeneratedCurves(out, 0.5, affected) : checked(out);
}

// --- Joining generated branches ----------------------------------------------------------------

const compatible = (a, b) =>
  a.owner === b.owner && (a.repeatInstance ?? null) === (b.repeatInstance ?? null) && !a.startSplit && !a.endSplit && !b.startSplit && !b.endSplit;

function endCompatible(edges, a, b) {
  return compatible(edges[a.edge], edges[b.edge]) && !splitBoundary(edges[a.edge], a.node) && !splitBoundary(edges[b.edge], b.node);
}

// The unit direction of an edge leaving one of its ends.
function leaving(edge, node) {
  const seg = node === 0 ? cubic(edge.segments[0]) : cubic(edge.segments.at(-1));
  const [from, next, far] = node === 0 ? [seg.p[0], seg.p[1], seg.p[3]] : [seg.p[3], seg.p[2], seg.p[0]];
  const d = unit(sub(next, from));
  return d[0] || d[1] ? d : unit(sub(far, from));
}

// Whether some edge other than `skip` passes within `reach` of a point.
function passesNear(edges, point, reach, skip) {
  return edges.some((edge, e) => !skip.has(e) && closest(edge, point).distance <= reach);
}

function endSegmentChord(edge, node) {
  const seg = node === 0 ? edge.segments[0] : edge.segments.at(-1);
  return dist(startOf(seg), endOf(seg));
}

export function joinGeneratedCurves(edges, tolerance = 0.5, affected = null) {
  const grid = nodeGrid(edges, tolerance);
  const neighbours = new Map();
  const key = (item) => `${item.edge}:${item.node}`;
  const ends = [];
  edges.forEach((edge, e) => {
    if (edge.closed) return;
    for (const k of [0, edge.segments.length]) ends.push({ edge: e, node: k });
  });
  for (const end of ends) {
    const point = nodePoint(edges[end.edge], end.node);
    neighbours.set(
      key(end),
      grid.near(point, tolerance).filter((item) => !(item.edge === end.edge && item.node === end.node)),
    );
  }
  const links = new Map(); // end key → {other end, point}
  const link = (a, b, point) => {
    links.set(key(a), { end: b, point });
    links.set(key(b), { end: a, point });
  };
  for (const end of ends) {
    if (links.has(key(end))) continue;
    const near = neighbours.get(key(end));
    if (!near.length || near.some((item) => !isEnd(edges[item.edge], item.node)) || near.some((item) => item.edge <= end.edge)) continue;
    const point = nodePoint(edges[end.edge], end.node);
    if (affected && affected.every((p) => dist(p, point) > tolerance)) continue;
    if (!affected && near.length === 3) {
      const four = [end, ...near];
      if (new Set(four.map((item) => item.edge)).size !== 4) continue;
      if (four.some((item) => dist(nodePoint(edges[item.edge], item.node), point) > SAME || neighbours.get(key(item))?.length !== 3)) continue;
      if (four.some((item) => !endCompatible(edges, end, item))) continue;
      if (passesNear(edges, point, CROSSING_NEAR, new Set(four.map((item) => item.edge)))) continue;
      const dirs = four.map((item) => leaving(edges[item.edge], item.node));
      const pairings = [
        [[0, 1], [2, 3]],
        [[0, 2], [1, 3]],
        [[0, 3], [1, 2]],
      ].filter((pairing) => pairing.every(([i, j]) => dot(dirs[i], dirs[j]) <= -0.9));
      if (pairings.length !== 1) continue;
      for (const [i, j] of pairings[0]) link(four[i], four[j], copyPoint(point));
      continue;
    }
    if (near.length !== 1) continue;
    const other = near[0];
    if (neighbours.get(key(other))?.length !== 1 || links.has(key(other)) || !endCompatible(edges, end, other)) continue;
    const otherPoint = nodePoint(edges[other.edge], other.node);
    const gap = dist(point, otherPoint);
    if (gap >= endSegmentChord(edges[end.edge], end.node) || gap >= endSegmentChord(edges[other.edge], other.node)) continue;
    const mid = lerp(point, otherPoint, 0.5);
    if (passesNear(edges, mid, CROSSING_NEAR, new Set([end.edge, other.edge]))) continue;
    link(end, other, mid);
  }
  if (!links.size) return checked(copyEdges(edges));
  // Chains of linked edges, followed from a free end.
  const out = copyEdges(edges);
  const used = new Set();
  const placed = new Map(); // lowest edge index → joined edge
  for (const start of ends) {
    if (used.has(start.edge) || links.has(key(start))) continue;
    const chain = [];
    let at = start;
    for (;;) {
      const e = at.edge;
      if (used.has(e)) break;
      used.add(e);
      const forward = at.node === 0;
      const far = { edge: e, node: forward ? edges[e].segments.length : 0 };
      chain.push({ edge: e, forward });
      const next = links.get(key(far));
      if (!next) break;
      at = next.end;
    }
    if (chain.length < 2) continue;
    const lowest = chain.reduce((m, c) => (c.edge < m.edge ? c : m), chain[0]);
    const ordered = lowest.forward ? chain : [...chain].reverse().map((c) => ({ edge: c.edge, forward: !c.forward }));
    const pieces = ordered.map(({ edge, forward }) => {
      const oriented = forward ? copyEdge(out[edge]) : reversedEdge(out[edge]);
      return { edge, oriented, forward };
    });
    // Linked ends move to their link points, with their handles.
    for (let k = 0; k + 1 < pieces.length; k++) {
      const a = pieces[k];
      const b = pieces[k + 1];
      const aEnd = { edge: a.edge, node: a.forward ? edges[a.edge].segments.length : 0 };
      const target = links.get(key(aEnd)).point;
      setNode(a.oriented, a.oriented.segments.length, target);
      setNode(b.oriented, 0, target);
    }
    const first = pieces[0].oriented;
    const last = pieces.at(-1).oriented;
    const joined = { ...out[lowest.edge], segments: pieces.flatMap((p) => p.oriented.segments), closed: false };
    delete joined.startSplit;
    delete joined.endSplit;
    if (first.startSplit) joined.startSplit = first.startSplit;
    if (last.endSplit) joined.endSplit = last.endSplit;
    const detached = [...new Set(pieces.flatMap((p) => p.oriented.repeatDetached ?? []))];
    if (detached.length) joined.repeatDetached = detached;
    else delete joined.repeatDetached;
    placed.set(lowest.edge, { joined, members: new Set(chain.map((c) => c.edge)) });
  }
  const gone = new Set();
  for (const { members } of placed.values()) for (const m of members) gone.add(m);
  const result = [];
  out.forEach((edge, e) => {
    if (placed.has(e)) result.push(placed.get(e).joined);
    else if (!gone.has(e)) result.push(edge);
  });
  return checked(result);
}
