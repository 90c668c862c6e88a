// Cutting one printed part by a vertical plane n·p = offset. A cut without a range severs the
// whole part; a finite cut severs only the material between its range's ends along the tangent
// t = (−n_y, n_x), so a closed loop cut once stays whole and keeps the cut pending until a second
// cut separates it. Every cut is checked against the hull, the holes and the joints first, and
// proven on the solid afterwards: the pieces keep the parent's volume.

import { checkCut } from './bed_fit.mjs';
import { describePart, MIN_PART_VOLUME, orderBodies, solidFrom, volumeTolerance } from './print_parts.mjs';

export const CUT_TEXTS = {
  outside: 'Лінія не розділяє деталь. Пересунь її всередину деталі.',
  joint: 'Лінія перетинає вже зроблений шип–паз. Пересунь різ.',
  hole: 'Лінія різу зачіпає отвір або потай. Пересунь різ подалі від отвору.',
  tooManyPending: 'Забагато незавершених різів. Скасуй зайві лінії.',
  crossing: 'Лінії різу перетинаються в матеріалі. Рознеси стики.',
  repeated: 'Ця лінія вже є у схемі. Пересунь наступний різ.',
  endInside: 'Кінець лінії всередині каркасу. Продовж лінію до порожнього місця з обох боків різу.',
  noMaterial: 'Коротка лінія не перетинає каркас.',
  tooManyFragments: 'Забагато фрагментів від одного різу. Вибери іншу лінію.',
  volumeChanged: 'Порізка змінила об’єм деталі. Вибери іншу лінію.',
  jointsLost: 'Не вдалося зберегти з’єднання після порізки. Зміни лінію різу.',
};

export const HOLE_CLEARANCE = 0.5;
export const MAX_PENDING_CUTS = 24;
const MAX_FRAGMENTS = 1000;
// How far a rejoined group's cutting prism reaches into the empty space around its material.
const REJOIN_MARGIN = 0.05;
const SAME_PLANE_OFFSET = 1e-4;

const dot = (a, b) => a[0] * b[0] + a[1] * b[1];
const tangentOf = (cut) => [-cut.normal[1], cut.normal[0]];
// The point at tangent position `t` on the cut's line.
export const pointOn = (cut, t) => {
  const tn = tangentOf(cut);
  return [cut.normal[0] * cut.offset + tn[0] * t, cut.normal[1] * cut.offset + tn[1] * t];
};

// Even-odd containment in a set of rings.
export function insideRings(rings, p) {
  let inside = false;
  for (const ring of rings)
    for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
      const a = ring[i], b = ring[j];
      if (a[1] > p[1] !== b[1] > p[1] && p[0] < ((b[0] - a[0]) * (p[1] - a[1])) / (b[1] - a[1]) + a[0]) inside = !inside;
    }
  return inside;
}

// Tangent positions where the cut's line crosses the rings' edges, sorted.
export function lineCrossings(rings, cut) {
  const tn = tangentOf(cut);
  const out = [];
  for (const ring of rings)
    for (let i = 0; i < ring.length; i++) {
      const a = ring[i], b = ring[(i + 1) % ring.length];
      const da = dot(cut.normal, a) - cut.offset, db = dot(cut.normal, b) - cut.offset;
      if ((da > 0) === (db > 0)) continue;
      const u = da / (da - db);
      out.push(dot(tn, [a[0] + u * (b[0] - a[0]), a[1] + u * (b[1] - a[1])]));
    }
  return out.sort((x, y) => x - y);
}

// The material spans of the line: [enter, leave] tangent pairs of the footprint.
export function materialSpans(rings, cut) {
  const crossings = lineCrossings(rings, cut);
  const spans = [];
  for (let i = 0; i + 1 < crossings.length; i += 2) spans.push([crossings[i], crossings[i + 1]]);
  return spans;
}

const within = (range, t) => !range || (t >= range[0] && t <= range[1]);
const overlaps = (range, lo, hi) => !range || (hi >= range[0] && lo <= range[1]);

// The guards of a cut before any solid work (refusals in the order the user meets them).
export function checkCutGuards(part, cut) {
  const along = part.hull.map((p) => dot(cut.normal, p));
  if (!(cut.offset > Math.min(...along) + 1e-6 && cut.offset < Math.max(...along) - 1e-6)) throw new Error(CUT_TEXTS.outside);
  const tn = tangentOf(cut);
  for (const connection of part.connections ?? []) {
    const guard = connection.guard;
    if (!guard) continue;
    const d = guard.map((p) => dot(cut.normal, p) - cut.offset);
    const t = guard.map((p) => dot(tn, p));
    if (Math.min(...d) < 0 && Math.max(...d) > 0 && overlaps(cut.range, Math.min(...t), Math.max(...t))) throw new Error(CUT_TEXTS.joint);
  }
  for (const ring of part.cutObstacles ?? []) {
    const t = ring.map((p) => dot(tn, p));
    if (!overlaps(cut.range, Math.min(...t) - HOLE_CLEARANCE, Math.max(...t) + HOLE_CLEARANCE)) continue;
    const d = ring.map((p) => dot(cut.normal, p) - cut.offset);
    if (Math.min(...d) < HOLE_CLEARANCE && Math.max(...d) > -HOLE_CLEARANCE) throw new Error(CUT_TEXTS.hole);
  }
}

// Whether two finite cuts cross at a point inside the material.
function crossInMaterial(part, a, b) {
  const det = a.normal[0] * b.normal[1] - a.normal[1] * b.normal[0];
  if (Math.abs(det) < 1e-12) return false;
  const p = [(a.offset * b.normal[1] - b.offset * a.normal[1]) / det, (a.normal[0] * b.offset - b.normal[0] * a.offset) / det];
  return within(a.range, dot(tangentOf(a), p)) && within(b.range, dot(tangentOf(b), p)) && insideRings(part.footprint, p);
}

// Whether two cuts lie on one plane: 1 with the same normal, −1 with the opposite one, else 0.
// Offsets closer than a tenth of a micrometre are one plane: cuts placed from the same straight
// path on either side of a loop differ by rounding, and as two planes they would only leave a
// sliver between them.
function planeSign(a, b) {
  for (const sign of [1, -1])
    if (Math.abs(a.normal[0] - sign * b.normal[0]) <= 1e-6 && Math.abs(a.normal[1] - sign * b.normal[1]) <= 1e-6 && Math.abs(a.offset - sign * b.offset) <= SAME_PLANE_OFFSET) return sign;
  return 0;
}

// Two cuts on one plane whose ranges overlap are the same line drawn twice.
function sameLine(a, b) {
  const sign = planeSign(a, b);
  if (!sign) return false;
  if (!a.range || !b.range) return true;
  const [lo, hi] = sign > 0 ? b.range : [-b.range[1], -b.range[0]];
  return hi >= a.range[0] && lo <= a.range[1];
}

// The guards of a finite cut against the footprint and the part's pending cuts.
function checkFiniteCut(part, cut) {
  if (part.pendingCuts.some((other) => sameLine(other, cut))) throw new Error(CUT_TEXTS.repeated);
  if (part.pendingCuts.length >= MAX_PENDING_CUTS) throw new Error(CUT_TEXTS.tooManyPending);
  const crossings = lineCrossings(part.footprint, cut).filter((t) => within(cut.range, t));
  if (!crossings.length) throw new Error(CUT_TEXTS.noMaterial);
  for (const t of cut.range) if (insideRings(part.footprint, pointOn(cut, t))) throw new Error(CUT_TEXTS.endInside);
  for (const other of part.pendingCuts) if (other.range && crossInMaterial(part, cut, other)) throw new Error(CUT_TEXTS.crossing);
}

// A cut severs the whole part when it has no range or its range holds every crossing.
function severesAll(part, cut) {
  if (!cut.range) return true;
  return lineCrossings(part.footprint, cut).every((t) => within(cut.range, t));
}

// The faces of a cell lying on a cut plane, as a cross-section in (t, z), less the severed
// ranges of that plane: where two cells meet there, the cuts do not separate them.
function contactOutsideRanges(S, cell, plane) {
  const { CrossSection } = S.wasm;
  const mesh = cell.getMesh();
  const p = mesh.vertProperties, n = mesh.numProp, tri = mesh.triVerts;
  const tn = tangentOf(plane);
  const on = (v) => Math.abs(p[v * n] * plane.normal[0] + p[v * n + 1] * plane.normal[1] - plane.offset) <= 1e-5;
  const loops = [];
  for (let f = 0; f < tri.length; f += 3) {
    if (!on(tri[f]) || !on(tri[f + 1]) || !on(tri[f + 2])) continue;
    const ring = [0, 1, 2].map((k) => [p[tri[f + k] * n] * tn[0] + p[tri[f + k] * n + 1] * tn[1], p[tri[f + k] * n + 2]]);
    const area = (ring[1][0] - ring[0][0]) * (ring[2][1] - ring[0][1]) - (ring[2][0] - ring[0][0]) * (ring[1][1] - ring[0][1]);
    if (Math.abs(area) < 1e-12) continue;
    loops.push(area > 0 ? ring : ring.reverse());
  }
  if (!loops.length) return null;
  const section = S.own(new CrossSection(loops, 'Positive'));
  const slots = plane.ranges.map(([lo, hi]) => [[lo, -1e7], [hi, -1e7], [hi, 1e7], [lo, 1e7]]);
  return S.own(CrossSection.difference(section, S.own(new CrossSection(slots, 'Positive'))));
}

// The distinct planes of the cuts, each with the tangent ranges it severs (null: all of it),
// expressed along the plane's first cut's tangent.
function planesOf(cuts) {
  const planes = [];
  for (const cut of cuts) {
    let plane = planes.find((candidate) => planeSign(candidate, cut));
    const sign = plane ? planeSign(plane, cut) : 1;
    if (!plane) planes.push((plane = { normal: cut.normal, offset: cut.offset, ranges: [] }));
    if (!cut.range || plane.ranges === null) plane.ranges = null;
    else plane.ranges.push(sign > 0 ? cut.range : [-cut.range[1], -cut.range[0]]);
  }
  return planes;
}

// The pieces of `solid` cut by every plane of `cuts`, with the cells that touch across a plane
// outside its severed ranges joined again.
function partitionByCuts(S, solid, cuts) {
  const { CrossSection } = S.wasm;
  const planes = planesOf(cuts);
  let cells = [solid];
  for (const plane of planes) {
    const next = [];
    for (const cell of cells) for (const half of cell.splitByPlane([plane.normal[0], plane.normal[1], 0], plane.offset)) for (const body of S.own(half).decompose()) {
      S.own(body);
      if (body.volume() > 1e-9) next.push(body);
    }
    if (next.length > MAX_FRAGMENTS) throw new Error(CUT_TEXTS.tooManyFragments);
    cells = next;
  }
  const parent = cells.map((_, i) => i);
  const find = (i) => (parent[i] === i ? i : (parent[i] = find(parent[i])));
  for (const plane of planes) {
    if (!plane.ranges) continue;
    const sides = cells.map((cell) => {
      const box = cell.boundingBox();
      return dot(plane.normal, [(box.min[0] + box.max[0]) / 2, (box.min[1] + box.max[1]) / 2]) - plane.offset;
    });
    const contacts = cells.map((cell) => contactOutsideRanges(S, cell, plane));
    for (let i = 0; i < cells.length; i++)
      for (let j = i + 1; j < cells.length; j++) {
        if (!contacts[i] || !contacts[j] || sides[i] > 0 === sides[j] > 0 || find(i) === find(j)) continue;
        if (S.own(CrossSection.intersection(contacts[i], contacts[j])).area() > 1e-6) parent[find(i)] = find(j);
      }
  }
  const groups = new Map();
  cells.forEach((cell, i) => {
    const root = find(i);
    if (!groups.has(root)) groups.set(root, []);
    groups.get(root).push(cell);
  });
  const grouped = [...groups.values()];
  if (grouped.length === 1) return [solid];
  return grouped.map((group) => (group.length === 1 ? group[0] : rejoined(S, solid, group, grouped)));
}

// The material of a group of cells taken from the whole solid at once: the kernel's union of
// cells that only touch on a slanted cut plane can leave them as two shells meeting there, which
// is no closed volume. The solid is cut instead by a prism over the group's projection grown
// into the empty space around it, less the other groups' projections, so that its walls pass
// through material only on the severed stretches of the cut planes.
function rejoined(S, solid, group, grouped) {
  const { CrossSection, Manifold } = S.wasm;
  const projection = (cells) => S.own(CrossSection.union(cells.map((cell) => S.own(cell.project()))));
  const others = projection(grouped.filter((other) => other !== group).flat());
  const grown = S.own(projection(group).offset(REJOIN_MARGIN, 'Miter', 4));
  const region = S.own(CrossSection.difference(grown, others));
  const box = solid.boundingBox();
  const height = box.max[2] - box.min[2] + 2;
  const prism = S.own(S.own(Manifold.extrude(region, height)).translate([0, 0, box.min[2] - 1]));
  return S.own(Manifold.intersection(solid, prism));
}

// Cuts `part` by `cut`. `context` is the part context of `describePart`; `machineJoints`
// (optional) machines the seam's joints into the pieces: (S, parentSolid, pieces, cut, partId) →
// {pieces, gap, connections}.
// Answers {pending: true, part} when the cut does not yet separate a closed loop, else
// {pending: false, children}. Every refusal throws and leaves `part` unchanged.
export function cutPart(S, part, cutGiven, context, machineJoints = null) {
  const cut = checkCut(cutGiven);
  checkCutGuards(part, cut);
  if (cut.range) checkFiniteCut(part, cut);
  const solid = solidFrom(S, part.mesh);
  const planes = part.pendingCuts.length || !severesAll(part, cut) ? [...part.pendingCuts, cut] : [cut];
  const pieces = partitionByCuts(S, solid, planes).filter((piece) => piece.volume() > MIN_PART_VOLUME);
  if (pieces.length > MAX_FRAGMENTS) throw new Error(CUT_TEXTS.tooManyFragments);
  if (pieces.length < 2) {
    if (!cut.range) throw new Error(CUT_TEXTS.outside);
    return { pending: true, part: { ...part, pendingCuts: [...part.pendingCuts, cut] } };
  }
  const { children, gap } = piecesOfCut(S, part, solid, orderBodies(S, pieces), cut, context, machineJoints);
  return { pending: false, children, cut, gap };
}

// Joints made earlier follow the child that holds their anchor; a new joint is recorded on both
// of its children.
export function placeConnections(children, inherited, made) {
  const place = (connection) => {
    const owner = children.find((child) => insideRings(child.footprint, connection.anchor));
    if (!owner) throw new Error(CUT_TEXTS.jointsLost);
    owner.connections.push(connection);
  };
  for (const connection of inherited) place(connection);
  for (const connection of made) {
    place({ ...connection, role: 'male', anchor: connection.maleAnchor });
    place({ ...connection, role: 'female', anchor: connection.femaleAnchor });
  }
}

// The children of a cut from its ordered piece solids: joints machined into them, the volume
// proven against the parent's (less the joint gap), earlier joints following their anchors.
export function piecesOfCut(S, part, solid, ordered, cut, context, machineJoints) {
  const parentVolume = solid.volume();
  let pieceSolids = ordered;
  let gap = 0;
  let made = [];
  if (machineJoints) ({ pieces: pieceSolids, gap, connections: made } = machineJoints(S, solid, pieceSolids, cut, part.id));
  const total = pieceSolids.reduce((sum, piece) => sum + piece.volume(), 0);
  if (Math.abs(total - (parentVolume - gap)) > volumeTolerance(parentVolume)) throw new Error(CUT_TEXTS.volumeChanged);
  const children = pieceSolids.map((piece, i) => describePart(S, piece, `${part.id}.${i + 1}`, context));
  placeConnections(children, part.connections ?? [], made);
  for (const child of children) child.cutJointGap = gap;
  return { children, gap };
}
