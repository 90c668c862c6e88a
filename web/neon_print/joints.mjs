// Tongue-and-groove joints machined into the groove floor across a seam: the piece on the
// negative side of the cut gets the tongues, the other loses the sockets. The seam's joints are
// recorded on both pieces so that later cuts keep clear of them and the numbers can be engraved.

import { materialSpans } from './bed_cutting.mjs';
import { socketOutline, TAB_DEPTH, TAB_DIGEST, TAB_OUTLINE } from './joint_tab.mjs';

export const JOINT_TEXTS = {
  clearance: 'Зазор шип–паз: від 0 до 1 мм на сторону.',
  floor: 'Для шип–паза потрібне визначене дно завтовшки від 0,2 мм.',
  noSpan: 'Не вдалося розмістити шипи на цьому різі. Зміни положення або кут лінії.',
  noRoom: 'Шип не вміщується в дно або зачіпає отвір. Зміни положення чи кут різу або вимкни шип–паз.',
  notClosed: 'Не вдалося побудувати замкнений шип–паз. Зміни лінію різу.',
};

export const DEFAULT_JOINTS = { enabled: true, clearance: 0.1 };
const MIN_FLOOR = 0.2;
const MAX_SPANS = 64;
const ROOT_STRIP = 0.1501;
const OPENING_STRIP = 0.15;
const GROW = 0.1;

export function checkJointSettings(value) {
  const settings = { ...DEFAULT_JOINTS, ...(value ?? {}) };
  if (typeof settings.enabled !== 'boolean' || !(typeof settings.clearance === 'number' && settings.clearance >= 0 && settings.clearance <= 1)) throw new Error(JOINT_TEXTS.clearance);
  return { enabled: settings.enabled, clearance: settings.clearance };
}

// The floor of a solid whose floor runs from its lowest z up to `floorTop`: the groove outline
// (floor slice less the wall slice) and the available floor (the three floor slices within the
// groove).
export function prepareJointSection(S, solid, floorTop) {
  const { CrossSection } = S.wasm;
  const bottomZ = solid.boundingBox().min[2];
  if (!(Number.isFinite(floorTop) && floorTop - bottomZ >= MIN_FLOOR - 1e-9)) throw new Error(JOINT_TEXTS.floor);
  const slice = (z) => S.own(solid.slice(z));
  const middle = slice((bottomZ + floorTop) / 2);
  const walls = slice(floorTop + 0.001);
  const groove = S.own(CrossSection.difference(middle, walls));
  const available = S.own(CrossSection.intersection(S.own(CrossSection.intersection(S.own(CrossSection.intersection(middle, slice(floorTop - 0.0001))), slice(bottomZ + 0.0001))), groove));
  return { bottomZ, topZ: floorTop, middle, groove, available };
}

// Local tab coordinates (x along the seam, y into the positive side) to the plane.
const frameOf = (cut, t) => {
  const n = cut.normal, tn = [-n[1], n[0]];
  const origin = [n[0] * cut.offset + tn[0] * t, n[1] * cut.offset + tn[1] * t];
  return ([x, y]) => [origin[0] + tn[0] * x + n[0] * y, origin[1] + tn[1] * x + n[1] * y];
};

const strip = (half, y0, y1) => [[-half, y0], [half, y0], [half, y1], [-half, y1]];

// Middle of the groove's span around tangent `t` on the line parallel to the cut at `shift`.
function grooveMiddle(section, cut, t, shift) {
  const rings = section.groove.toPolygons();
  const spans = materialSpans(rings, { normal: cut.normal, offset: cut.offset + shift });
  const span = spans.find(([lo, hi]) => t >= lo - 2 && t <= hi + 2);
  return span ? (span[0] + span[1]) / 2 : null;
}

// The tongue and socket outlines of one joint at tangent position `t` when both fit the floor
// (and, given the `solid`, lie within it).
function placeAt(S, section, cut, t, clearance, solid) {
  const { CrossSection, Manifold } = S.wasm;
  const toWorld = frameOf(cut, t);
  const half = TAB_OUTLINE.reduce((m, p) => Math.max(m, Math.abs(p[0])), 0);
  const tab = TAB_OUTLINE.map(toWorld);
  const socketLocal = socketOutline(S, clearance).toPolygons();
  const socket = socketLocal.map((ring) => ring.map(toWorld));
  const male = S.own(CrossSection.union(S.own(new CrossSection([tab], 'NonZero')), S.own(new CrossSection([strip(half * 0.9, -ROOT_STRIP, 0.001).map(toWorld)], 'NonZero'))));
  const female = S.own(CrossSection.union(S.own(new CrossSection(socket, 'NonZero')), S.own(new CrossSection([strip(half * 0.9 + clearance, -OPENING_STRIP, 0.001).map(toWorld)], 'NonZero'))));
  for (const shape of [male, female]) {
    const grown = S.own(shape.offset(GROW, 'Round', 2, 32));
    if (S.own(CrossSection.difference(grown, section.available)).area() > 1e-7) return null;
    if (!solid) continue;
    const prism = S.own(S.own(Manifold.extrude(shape, section.topZ - section.bottomZ)).translate([0, 0, section.bottomZ]));
    if (S.own(Manifold.difference(prism, solid)).volume() > 1e-6) return null;
  }
  return { t, tab, socket, male, female };
}

// One joint per material span of the seam within the cut's range, placed in the groove of
// `section`; `solid` (optional) is the piece the joints must lie within.
export function placeJoints(S, section, cut, clearance, solid = null) {
  const spans = materialSpans(section.middle.toPolygons(), cut).filter(([lo, hi]) => !cut.range || (hi >= cut.range[0] && lo <= cut.range[1]));
  if (!spans.length || spans.length > MAX_SPANS) throw new Error(JOINT_TEXTS.noSpan);
  const joints = [];
  for (const [lo, hi] of spans) {
    const seamMiddle = (lo + hi) / 2;
    const tries = [grooveMiddle(section, cut, seamMiddle, TAB_DEPTH / 2 + clearance / 2), grooveMiddle(section, cut, seamMiddle, TAB_DEPTH / 2), grooveMiddle(section, cut, seamMiddle, 0)].filter((t) => t != null);
    let placed = null;
    for (const t of tries) if ((placed = placeAt(S, section, cut, t, clearance, solid))) break;
    if (!placed) throw new Error(JOINT_TEXTS.noRoom);
    joints.push(placed);
  }
  return joints;
}

// Joints on the seam of `cut` across `solid`, machined into the pieces. `pieces` are the cut's
// solids; answers {pieces, gap, connections} (connections paired by id, one per piece side).
export function makeJoints(S, solid, pieces, cut, { clearance, floorTop, parentId, firstIndex = 1 }) {
  const { Manifold } = S.wasm;
  const section = prepareJointSection(S, solid, floorTop);
  const joints = placeJoints(S, section, cut, clearance, solid);
  const height = section.topZ - section.bottomZ;
  const prism = (shape) => S.own(S.own(Manifold.extrude(shape, height)).translate([0, 0, section.bottomZ]));
  const sideOf = (piece) => {
    const box = piece.boundingBox();
    return cut.normal[0] * (box.min[0] + box.max[0]) / 2 + cut.normal[1] * (box.min[1] + box.max[1]) / 2 - cut.offset;
  };
  let removed = 0, added = 0;
  const out = pieces.map((piece) => {
    const negative = sideOf(piece) < 0;
    let body = piece;
    for (const joint of joints) {
      const tool = prism(negative ? joint.male : joint.female);
      // A joint belongs to the pieces that touch its tool: the tongue's root strip lies in the
      // negative piece, the socket in the positive one.
      if (S.own(Manifold.intersection(body, tool)).volume() <= 1e-9) continue;
      const before = body.volume();
      body = S.own(negative ? Manifold.union(body, tool) : Manifold.difference(body, tool));
      if (negative) added += body.volume() - before;
      else removed += before - body.volume();
    }
    if (body.isEmpty() || body.status() !== 'NoError') throw new Error(JOINT_TEXTS.notClosed);
    return body;
  });
  const connections = joints.map((joint, i) => connectionOf(joint, cut, clearance, section, `${parentId}:${firstIndex + i}`));
  return { pieces: out, gap: removed - added, connections };
}

// The record of a joint on its seam: the outlines, the guard later cuts keep clear of and the
// anchors that tell which piece holds each side.
export function connectionOf(joint, cut, clearance, section, id) {
  const toWorld = frameOf(cut, joint.t);
  const half = TAB_OUTLINE.reduce((m, p) => Math.max(m, Math.abs(p[0])), 0) + clearance + 0.2;
  return {
    id,
    root: toWorld([0, 0]),
    normal: [...cut.normal],
    axis: [...cut.normal],
    labelOrigin: toWorld([0, 0]),
    clearance,
    bottomZ: section.bottomZ,
    topZ: section.topZ,
    templateHash: TAB_DIGEST,
    male: joint.tab,
    socket: joint.socket,
    // The outlines machined (tongue with its root strip, socket with its opening), so that a
    // piece rebuilt from its trajectories gets its joints again.
    tools: { male: joint.male.toPolygons(), female: joint.female.toPolygons() },
    guard: strip(half, -0.2 - ROOT_STRIP, TAB_DEPTH + clearance + 0.2).map(toWorld),
    maleAnchor: toWorld([0, -1]),
    femaleAnchor: toWorld([0, TAB_DEPTH + clearance + 1]),
  };
}

// The joint machining step of a cut for the given settings, or null when joints are off.
export function jointMachining(settings, floorTop) {
  if (!settings?.enabled) return null;
  // The settings travel with the step so that a planner can lay out the same joints in projection.
  const machine = (S, solid, pieces, cut, partId) => makeJoints(S, solid, pieces, cut, { clearance: settings.clearance, floorTop, parentId: partId });
  return Object.assign(machine, { clearance: settings.clearance, floorTop });
}
