// Outlines of the built-in housings (U, U with a foot, U with retaining lips), the sealed
// outline that measures grooves and silhouettes, and ribbed outsides.

import { edges, loopBounds, millimetres } from './rings.mjs';

export const SECTION_TEXTS = {
  range: 'Перевір розміри перерізу: додатні величини до 200 мм.',
  depth: 'Глибина паза більша за висоту неону. Зменш глибину або збільш висоту неону.',
  footWidth: (body) => `Ширина підошви має бути від ${millimetres(body)} до 400 мм.`,
  ribCount: (most) => `Кількість ребер: ціле число від 1 до ${most}.`,
  ribWidth: 'Ребра не вміщуються: паз заширокий для цієї ширини профілю.',
};

const LIP_HEIGHT = 0.8;
const MIN_POINT_GAP = 1e-6;
export const NEON_PROTRUSION = 1.5;

const finiteIn = (value, low, high) => Number.isFinite(value) && value >= low && value <= high;

// The outline of a built-in housing: {loops, channel, width, height}.
export function profileFor(params) {
  const { type = 'u', neonWidth, neonHeight, depth, base, wall } = params;
  const clearance = params.clearance ?? 0;
  if (![neonWidth, neonHeight, depth, base, wall].every((v) => finiteIn(v, 0.2, 200)) || !finiteIn(clearance, 0, 200))
    throw new Error(SECTION_TEXTS.range);
  if (depth > neonHeight) throw new Error(SECTION_TEXTS.depth);
  const c = neonWidth / 2 + clearance;
  const o = c + wall;
  const z = base + depth;
  let f = 0;
  if (type === 'foot') {
    const body = neonWidth + 2 * clearance + 2 * wall;
    if (params.footWidth == null) f = 3;
    else if (!finiteIn(params.footWidth, body, 400)) throw new Error(SECTION_TEXTS.footWidth(body));
    else f = (params.footWidth - body) / 2;
  }
  let right = [[o, z], [c, z], [c, base]];
  if (type === 'retainer') {
    const lip = Math.min(0.4, 0.08 * neonWidth);
    right = [[o, z], [c - lip, z], [c - lip, z - LIP_HEIGHT], [c, z - LIP_HEIGHT], [c, base]];
  }
  const left = right.map(([x, y]) => [-x, y]).reverse();
  const ring = [[-o - f, 0], [o + f, 0], [o + f, base], [o, base], ...right, ...left, [-o, base], [-o - f, base]];
  const kept = [];
  for (const p of ring) {
    const last = kept[kept.length - 1];
    if (!last || Math.hypot(p[0] - last[0], p[1] - last[1]) >= MIN_POINT_GAP) kept.push(p);
  }
  return { loops: [kept], channel: 2 * c, width: 2 * (o + f), height: z };
}

// The outline with its groove filled across: for every band between two neighbouring point
// heights, a trapezoid from the leftmost to the rightmost edge crossing the band. Steps and
// feet of the outside stay. Answers a cross-section of the scope `K`.
export function sealedSection(K, loops) {
  const levels = [...new Set(loops.flat().map((p) => p[1]))].sort((a, b) => a - b);
  const bands = [];
  for (let i = 0; i + 1 < levels.length; i++) {
    const y0 = levels[i], y1 = levels[i + 1], middle = (y0 + y1) / 2;
    let leftEdge = null, rightEdge = null, leftX = Infinity, rightX = -Infinity;
    for (const [a, b] of edges(loops)) {
      if ((a[1] - middle) * (b[1] - middle) >= 0) continue;
      const x = a[0] + ((middle - a[1]) / (b[1] - a[1])) * (b[0] - a[0]);
      if (x < leftX) (leftX = x), (leftEdge = [a, b]);
      if (x > rightX) (rightX = x), (rightEdge = [a, b]);
    }
    if (!leftEdge || rightX - leftX <= 0) continue;
    const at = ([a, b], y) => a[0] + ((y - a[1]) / (b[1] - a[1])) * (b[0] - a[0]);
    bands.push([[at(leftEdge, y0), y0], [at(rightEdge, y0), y0], [at(rightEdge, y1), y1], [at(leftEdge, y1), y1]]);
  }
  const pieces = bands.map((band) => K.fromLoops([band], 'NonZero'));
  const united = K.union(pieces);
  return K.simplify(united, 0.0001);
}

const rise = (e, s) => e + (1 - e) * Math.sqrt(s * (2 - s));
const fall = (e, s) => e + (1 - e) * Math.cos((Math.PI * s) / 2);

function distanceToChord(p, a, b) {
  const dx = b[0] - a[0], dy = b[1] - a[1];
  const length = Math.hypot(dx, dy);
  if (length === 0) return Math.hypot(p[0] - a[0], p[1] - a[1]);
  return Math.abs((p[0] - a[0]) * dy - (p[1] - a[1]) * dx) / length;
}

// A ribbed outside of `count` ribs over `height`, `width` wide at the rib crests, never narrower
// than `minHalfWidth` on either side: one counter-clockwise ring centred on x = 0.
export function ribbedEnvelope({ width, height, count, minHalfWidth = 0, chordError = 0.02 }) {
  const most = Math.floor(height + 1e-9);
  if (!Number.isInteger(count) || count < 1 || count > most) throw new Error(SECTION_TEXTS.ribCount(Math.max(1, most)));
  const h = width / 2;
  const r = minHalfWidth / h;
  if (!(r < 1)) throw new Error(SECTION_TEXTS.ribWidth);
  const valley = Math.max(0.9085, r), tip = Math.max(0.765, r);
  const right = [];
  for (let rib = 0; rib < count; rib++) {
    const low = rib === 0 ? tip : valley;
    const high = rib === count - 1 ? tip : valley;
    const samples = [];
    for (let i = 0; i <= 12; i++) {
      const t = i / 12;
      const x = t <= 0.5 ? h * rise(low, 2 * t) : h * fall(high, 2 * t - 1);
      samples.push([x, (height * (rib + t)) / count]);
    }
    for (let i = rib === 0 ? 0 : 1; i <= 12; i++) {
      if ((i === 5 || i === 7) && distanceToChord(samples[i], samples[i - 1], samples[i + 1]) <= chordError) continue;
      right.push(samples[i]);
    }
  }
  right[right.length - 1] = [right[right.length - 1][0], height];
  right[0] = [right[0][0], 0];
  const left = right.map(([x, y]) => [-x, y]).reverse();
  return [...right, ...left];
}

export const outlineSize = (loops) => {
  const b = loopBounds(loops);
  return { width: b.maxX - b.minX, height: b.maxY - b.minY };
};
