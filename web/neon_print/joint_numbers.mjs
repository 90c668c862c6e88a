// Joint numbers: the pairs numbered in the numeric order of their ids, drawn as seven-segment
// bars (outline polygons, independent of any font) and engraved into the underside of both
// pieces of a pair, mirrored so that they read correctly from below.

import { insideRings } from './bed_cutting.mjs';

export const NUMBER_TEXTS = {
  brokenPair: 'Порушено пару шип–паз. Повернись до схеми порізки.',
  pending: 'Є незавершені різи. Додай другий різ замкненої деталі або скасуй перший.',
  tooMany: 'Забагато номерів стиків.',
  floor: 'Для номера стику потрібне дно від 0,8 мм: гравіювання 0,5 мм і залишок 0,3 мм.',
  noRoom: (number) => `Немає місця для номера стику ${number} знизу. Пересунь різ подалі від отвору або іншого стику.`,
  unchecked: 'Не вдалося перевірити гравіювання номерів стиків.',
};

const MAX_NUMBER = 9999;
export const ENGRAVE_DEPTH = 0.5;
const ENGRAVE_FLOOR = 0.8;
export const LABEL_HEIGHTS = [6, 5, 4, 3];
const DISTANCES = [6, 8, 10, 12, 15, 18, 22, 28, 36, 48, 64];
const ALONG_PATH = [6, 8, 10, 12, 15, 18, 22, 28, 36, 48, 64, 80, 100, 125, 150, 180, 220];
const LATERAL = [0, -1, 1, -2, 2, -4, 4, -6, 6];
const BOX_MARGIN = 0.5;

const collator = new Intl.Collator('en', { numeric: true });

// Every connection id must occur once as "male" and once as "female" on two different pieces;
// answers the map id → number, in numeric order of the ids.
export function numberJoints(parts) {
  const seen = new Map();
  for (const part of parts) {
    if (part.pendingCuts?.length) throw new Error(NUMBER_TEXTS.pending);
    for (const connection of part.connections ?? []) {
      if (!seen.has(connection.id)) seen.set(connection.id, []);
      seen.get(connection.id).push({ role: connection.role, part: part.id });
    }
  }
  for (const list of seen.values()) {
    const roles = list.map((entry) => entry.role).sort();
    if (list.length !== 2 || roles[0] !== 'female' || roles[1] !== 'male' || list[0].part === list[1].part) throw new Error(NUMBER_TEXTS.brokenPair);
  }
  const ids = [...seen.keys()].sort(collator.compare);
  if (ids.length > MAX_NUMBER) throw new Error(NUMBER_TEXTS.tooMany);
  return new Map(ids.map((id, i) => [id, i + 1]));
}

// Seven-segment bars in a 2 × 3 cell: [x, y, width, height].
const BARS = {
  a: [0, 2.5, 2, 0.5],
  b: [1.5, 1.25, 0.5, 1.75],
  c: [1.5, 0, 0.5, 1.75],
  d: [0, 0, 2, 0.5],
  e: [0, 0, 0.5, 1.75],
  f: [0, 1.25, 0.5, 1.75],
  g: [0, 1.25, 2, 0.5],
};
const DIGITS = ['abcdef', 'bc', 'abdeg', 'abcdg', 'bcfg', 'acdfg', 'acdefg', 'abc', 'abcdefg', 'abcdfg'];
const ADVANCE = 2.5;

// The digits of `number` as bar rectangles (counter-clockwise), centred on the origin, `height`
// tall: the cell grid scaled by height / 3, total width (n × 2.5 − 0.4) × scale.
export function digitPolygons(number, height) {
  if (!(Number.isInteger(number) && number >= 1 && number <= MAX_NUMBER)) throw new Error(NUMBER_TEXTS.tooMany);
  const scale = height / 3;
  const text = String(number);
  const width = text.length * ADVANCE - 0.4;
  const out = [];
  [...text].forEach((digit, i) => {
    for (const bar of DIGITS[Number(digit)]) {
      const [x, y, w, h] = BARS[bar];
      const x0 = (i * ADVANCE + x - width / 2) * scale, y0 = (y - 1.5) * scale;
      out.push([[x0, y0], [x0 + w * scale, y0], [x0 + w * scale, y0 + h * scale], [x0, y0 + h * scale]]);
    }
  });
  return { polygons: out, width: width * scale, height, stroke: 0.5 * scale };
}

// The label frame of a candidate: centre and unit reading direction in the bed plane.
function labelFrame(centre, direction) {
  const side = [-direction[1], direction[0]];
  return ([x, y]) => [centre[0] + direction[0] * x + side[0] * y, centre[1] + direction[1] * x + side[1] * y];
}

// The point and direction `distance` along the path from its point nearest to `from`, walking the
// way that points along `heading`; null past the path's end.
function alongPath(path, from, heading, distance) {
  const pts = path.closed ? [...path.points, path.points[0]] : path.points;
  let best = null;
  for (let i = 0; i + 1 < pts.length; i++) {
    const a = pts[i], b = pts[i + 1];
    const dx = b[0] - a[0], dy = b[1] - a[1], length = Math.hypot(dx, dy);
    if (length < 1e-12) continue;
    const u = Math.max(0, Math.min(1, ((from[0] - a[0]) * dx + (from[1] - a[1]) * dy) / (length * length)));
    const gap = Math.hypot(a[0] + u * dx - from[0], a[1] + u * dy - from[1]);
    if (!best || gap < best.gap) best = { gap, i, u };
  }
  if (!best) return null;
  const forward = (() => {
    const a = pts[best.i], b = pts[best.i + 1];
    return (b[0] - a[0]) * heading[0] + (b[1] - a[1]) * heading[1] >= 0;
  })();
  let left = distance;
  let i = best.i, u = best.u;
  for (let guard = 0; guard < 2 * pts.length + 2; guard++) {
    const a = pts[i], b = pts[i + 1];
    const length = Math.hypot(b[0] - a[0], b[1] - a[1]);
    const room = forward ? (1 - u) * length : u * length;
    if (room >= left) {
      const t = forward ? u + left / length : u - left / length;
      const direction = forward ? [(b[0] - a[0]) / length, (b[1] - a[1]) / length] : [(a[0] - b[0]) / length, (a[1] - b[1]) / length];
      return { point: [a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])], direction };
    }
    left -= room;
    if (forward) {
      if (i + 2 >= pts.length) return null;
      (i += 1), (u = 0);
    } else {
      if (i === 0) return null;
      (i -= 1), (u = 1);
    }
  }
  return null;
}

// Candidates of one connection: on its own side of the seam, by score, then along the paths.
function candidatesOf(connection, paths = []) {
  const back = connection.role === 'male' ? -1 : 1;
  const axis = [connection.axis[0] * back, connection.axis[1] * back];
  const lateral = [-axis[1], axis[0]];
  const out = [];
  for (const d of DISTANCES)
    for (const o of LATERAL)
      out.push({
        centre: [connection.labelOrigin[0] + axis[0] * d + lateral[0] * o, connection.labelOrigin[1] + axis[1] * d + lateral[1] * o],
        direction: lateral,
        score: d + 0.5 * Math.abs(o),
      });
  for (const path of paths)
    for (const d of ALONG_PATH) {
      const at = alongPath(path, connection.labelOrigin, axis, d);
      if (at) out.push({ centre: at.point, direction: at.direction, score: d + 0.01 });
    }
  return out.sort((a, b) => a.score - b.score);
}

// Engraves the numbers of every connection of a piece into its underside. `solid` is the piece
// (owned by `S`), `numbers` the map of `numberJoints`, `obstacles` the hole outlines, `paths` the
// construction paths near which labels may also follow the path. Answers
// {solid, labels, engravedVolume}.
export function engraveJoints(S, solid, connections, numbers, obstacles = [], paths = []) {
  const { CrossSection, Manifold } = S.wasm;
  if (!connections.length) return { solid, labels: [], engravedVolume: 0 };
  const bottomZ = solid.boundingBox().min[2];
  const floors = [0.0001, 0.4, 0.7999].map((dz) => S.own(solid.slice(bottomZ + dz)));
  const blocked = [...obstacles, ...connections.map((c) => c.guard)];
  const labels = [];
  let body = solid;
  let engraved = 0;
  for (const connection of connections) {
    const number = numbers.get(connection.id);
    if (connection.topZ - connection.bottomZ < ENGRAVE_FLOOR - 1e-9) throw new Error(NUMBER_TEXTS.floor);
    let label = null;
    for (const height of LABEL_HEIGHTS) {
      const digits = digitPolygons(number, height);
      const half = [digits.width / 2 + BOX_MARGIN, height / 2 + BOX_MARGIN];
      for (const candidate of candidatesOf(connection, paths)) {
        const toWorld = labelFrame(candidate.centre, candidate.direction);
        const box = [[-half[0], -half[1]], [half[0], -half[1]], [half[0], half[1]], [-half[0], half[1]]].map(toWorld);
        const boxSection = S.own(new CrossSection([box], 'NonZero'));
        if (floors.some((floor) => S.own(CrossSection.difference(boxSection, floor)).area() > 1e-9)) continue;
        if (blocked.some((ring) => ring.some((p) => insideRings([box], p)) || box.some((p) => insideRings([ring], p)))) continue;
        if (labels.some((other) => other.box.some((p) => insideRings([box], p)) || box.some((p) => insideRings([other.box], p)))) continue;
        const prism = S.own(S.own(Manifold.extrude(boxSection, ENGRAVE_FLOOR)).translate([0, 0, bottomZ]));
        if (S.own(Manifold.difference(prism, body)).volume() > 1e-6) continue;
        // Seen from below the bed plane is mirrored: the digits are drawn mirrored across the
        // reading direction so that they read correctly there.
        const outlines = digits.polygons.map((ring) => ring.map(([x, y]) => toWorld([-x, y])).reverse());
        label = { number, position: candidate.centre, direction: candidate.direction, depth: ENGRAVE_DEPTH, height, stroke: digits.stroke, width: digits.width, preferredHeight: 6, reduced: height < 6, mirroredFromAbove: true, outlines, box };
        break;
      }
      if (label) break;
    }
    if (!label) throw new Error(NUMBER_TEXTS.noRoom(number));
    const tool = S.own(S.own(Manifold.extrude(S.own(new CrossSection(label.outlines, 'NonZero')), ENGRAVE_DEPTH + 0.001)).translate([0, 0, bottomZ - 0.001]));
    const expected = S.own(new CrossSection(label.outlines, 'NonZero')).area() * ENGRAVE_DEPTH;
    const before = body.volume();
    body = S.own(Manifold.difference(body, tool));
    const removed = before - body.volume();
    if (Math.abs(removed - expected) > Math.max(0.001, 1e-6 * before)) throw new Error(NUMBER_TEXTS.unchecked);
    engraved += removed;
    labels.push(label);
    connection.number = number;
    connection.label = label;
  }
  return { solid: body, labels, engravedVolume: engraved };
}
