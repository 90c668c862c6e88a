// Custom section outlines: profiles found in an SVG drawing, the inspection that finds their
// groove and foot, and the resizes of the section editor (groove, fit to the neon, overall
// size, foot width, foot and body heights, rib count). Every function takes the loaded kernel
// and frees all cross-sections it made before it returns or throws.

import { withCrossSections } from './kernel.mjs';
import { loopBounds, mapPoints, millimetres, splitAtLevel } from './rings.mjs';
import { ribbedEnvelope, sealedSection } from './section_outlines.mjs';

export const CUSTOM_TEXTS = {
  notClosed: 'Перерізи мають складатися із явно замкнених контурів SVG.',
  invalid: 'Некоректний SVG-профіль.',
  empty: 'Порожній SVG-профіль.',
  pieces: 'SVG-профіль має бути одним зв’язним тілом.',
  grooveRange: 'Ширина й глибина паза: від 0,2 до 200 мм.',
  tooDeep: (most) => `Паз задалекий від низу профілю: найбільша глибина ${millimetres(most)} мм.`,
  noGroove: 'У профілі не знайдено паза для неону.',
  envelopeRange: 'Ширина й висота профілю: від 0,2 до 400 мм, ширина більша за паз.',
  footRange: 'Ширина підошви: від 0,2 до 400 мм.',
  noFoot: 'У профілі не знайдено підошви.',
  footHeights: 'Висота тіла й товщина підошви: від 0,2 мм, разом до 400 мм.',
  grooveInFoot: 'Паз має лишатися в тілі над підошвою.',
  split: 'Зміна розміру розбиває профіль на частини.',
  opened: 'Зміна розміру відкриває в профілі нові порожнини.',
};

const SIMPLIFY = 0.0001;
const SAME_AREA = 0.00001;
const SPECK_AREA = 0.02;
const SPECK_SHARE = 1 / 10000;

const fail = (text) => {
  throw new Error(text);
};

// The parts of an even-odd region, largest first, and whether the rest are only specks.
function partsBySize(K, region) {
  const parts = K.parts(region)
    .map((part) => ({ part, area: K.area(part) }))
    .filter((p) => p.area > 0)
    .sort((a, b) => b.area - a.area);
  const largest = parts[0]?.area ?? 0;
  const rest = parts.slice(1);
  const restArea = rest.reduce((sum, p) => sum + p.area, 0);
  const specksOnly = rest.every((p) => p.area < SPECK_AREA && p.area < largest * SPECK_SHARE) &&
    restArea <= SPECK_AREA && restArea <= largest * SPECK_SHARE;
  return { parts, specksOnly };
}

function checkShape(loops) {
  if (!Array.isArray(loops) || loops.length < 1 || loops.length > 100) fail(CUSTOM_TEXTS.invalid);
  let points = 0;
  for (const ring of loops) {
    if (!Array.isArray(ring) || ring.length < 3) fail(CUSTOM_TEXTS.invalid);
    for (const p of ring)
      if (!Array.isArray(p) || p.length !== 2 || !p.every((v) => typeof v === 'number' && Number.isFinite(v) && Math.abs(v) <= 1000))
        fail(CUSTOM_TEXTS.invalid);
    points += ring.length;
  }
  if (points > 20000) fail(CUSTOM_TEXTS.invalid);
}

// The groove: the one opening of the sealed outline that spans x = 0 up to the top.
function findSlot(K, loops, material) {
  const sealed = sealedSection(K, loops);
  const openings = K.parts(K.simplify(K.difference(sealed, material), SIMPLIFY)).filter((o) => K.area(o) > 1e-6);
  if (openings.length !== 1) return null;
  const box = K.bounds(openings[0]);
  const sealedTop = Math.max(-Infinity, ...crossingsOfSection(K, sealed, 0));
  if (!(box.minX < 0 && box.maxX > 0)) return null;
  if (Math.abs(sealedTop - box.maxY) > 0.001 || box.maxY - box.minY <= 0.01) return null;
  return { left: box.minX, right: box.maxX, width: box.maxX - box.minX, floor: box.minY, top: box.maxY, depth: box.maxY - box.minY };
}

function crossingsOfSection(K, section, x) {
  const ys = [];
  for (const ring of K.loops(section))
    for (let i = 0; i < ring.length; i++) {
      const a = ring[i], b = ring[(i + 1) % ring.length];
      if (a[0] === x && b[0] === x) ys.push(a[1], b[1]);
      else if ((a[0] - x) * (b[0] - x) <= 0 && a[0] !== b[0]) ys.push(a[1] + ((x - a[0]) / (b[0] - a[0])) * (b[1] - a[1]));
    }
  return ys;
}

// How high vertical edges climb from the bottom point `start`.
function verticalClimb(loops, start) {
  let y = start[1];
  for (let moved = true; moved; ) {
    moved = false;
    for (const ring of loops)
      for (let i = 0; i < ring.length; i++) {
        const a = ring[i], b = ring[(i + 1) % ring.length];
        for (const [p, q] of [[a, b], [b, a]])
          if (Math.abs(p[0] - start[0]) < 1e-9 && Math.abs(p[1] - y) < 1e-9 && Math.abs(q[0] - start[0]) < 1e-9 && q[1] > y + 1e-9) {
            y = q[1];
            moved = true;
          }
      }
  }
  return y;
}

// `givenTop`: the foot's top height that the profile states, if any.
function findFoot(K, loops, material, top, givenTop) {
  const { minY } = loopBounds(loops);
  const bottom = loops.flat().filter((p) => Math.abs(p[1] - minY) < 1e-9);
  const leftEnd = bottom.reduce((a, b) => (b[0] < a[0] ? b : a));
  const rightEnd = bottom.reduce((a, b) => (b[0] > a[0] ? b : a));
  const footTop = Number.isFinite(givenTop) ? givenTop : Math.min(verticalClimb(loops, leftEnd), verticalClimb(loops, rightEnd));
  const width = rightEnd[0] - leftEnd[0];
  if (!(footTop > minY + 0.001 && footTop < top - 0.001 && width >= 0.2)) return null;
  const outside = K.difference(K.rect(leftEnd[0], minY, rightEnd[0], footTop), material);
  if (K.area(outside) > SAME_AREA) return null;
  return { left: leftEnd[0], right: rightEnd[0], width, top: footTop, bottom: minY };
}

// The largest part of the outline with its size, groove and foot, inside one kernel scope.
function inspectInScope(K, profile) {
  checkShape(profile?.loops);
  const region = K.simplify(K.fromLoops(profile.loops, 'EvenOdd'), SIMPLIFY);
  const { parts, specksOnly } = partsBySize(K, region);
  if (!parts.length) fail(CUSTOM_TEXTS.empty);
  if (!specksOnly) fail(CUSTOM_TEXTS.pieces);
  const material = parts[0].part;
  const loops = K.loops(material);
  const box = K.bounds(material);
  const slot = findSlot(K, loops, material);
  const foot = findFoot(K, loops, material, box.maxY, profile.foot?.top);
  const out = { ...profile, loops, width: box.maxX - box.minX, height: box.maxY - box.minY };
  delete out.slot;
  delete out.foot;
  if (slot) out.slot = slot;
  if (foot) out.foot = foot;
  out.channel = slot ? slot.width : out.width;
  return out;
}

export function inspectCustom(wasm, profile) {
  return withCrossSections(wasm, (K) => inspectInScope(K, profile));
}

// Profiles from the closed paths of an SVG drawing (rings in drawing units, y down): one per
// connected part, ordered left to right, each shifted onto x = 0 and y = 0 and inspected.
export function profilesFromPaths(wasm, paths) {
  if (!paths.length || paths.some((path) => !path.closed)) fail(CUSTOM_TEXTS.notClosed);
  const rings = paths.flatMap((path) => path.rings).map((ring) => ring.map(([x, y]) => [x, -y]));
  return withCrossSections(wasm, (K) => {
    const { parts } = partsBySize(K, K.fromLoops(rings, 'EvenOdd'));
    if (!parts.length) fail(CUSTOM_TEXTS.empty);
    // Specks are dropped only while together they stay specks.
    const largest = parts[0].area;
    const tiny = (p) => p.area < SPECK_AREA && p.area < largest * SPECK_SHARE;
    const specks = parts.filter(tiny).reduce((sum, p) => sum + p.area, 0);
    const kept = specks <= SPECK_AREA && specks <= largest * SPECK_SHARE ? parts.filter((p) => !tiny(p)) : parts;
    const profiles = kept
      .map(({ part }) => ({ loops: K.loops(part), box: K.bounds(part) }))
      .sort((a, b) => a.box.minX - b.box.minX)
      .map(({ loops, box }) => {
        const dx = -(box.minX + box.maxX) / 2, dy = -box.minY;
        return { loops: mapPoints(loops, (x, y) => [x + dx, y + dy]), width: box.maxX - box.minX, height: box.maxY - box.minY, scaleWithWidth: true };
      });
    return profiles.map((profile) => inspectInScope(K, profile));
  });
}

// The result of a resize must stay one body whose only opening is its groove.
function checkedResult(K, profile, loops) {
  const region = K.simplify(K.fromLoops(loops, 'EvenOdd'), SIMPLIFY);
  const { parts, specksOnly } = partsBySize(K, region);
  if (parts.length !== 1 && !specksOnly) fail(CUSTOM_TEXTS.split);
  if (!parts.length) fail(CUSTOM_TEXTS.empty);
  const result = inspectInScope(K, { ...profile, loops: K.loops(parts[0].part) });
  let filled = parts[0].part;
  if (result.slot) filled = K.union([filled, K.rect(result.slot.left, result.slot.floor, result.slot.right, result.slot.top)]);
  const gaps = K.difference(sealedSection(K, result.loops), filled);
  if (K.area(gaps) > SAME_AREA) fail(CUSTOM_TEXTS.opened);
  return result;
}

function grooveResize(K, profile, grooveWidth, depth) {
  const slot = profile.slot ?? fail(CUSTOM_TEXTS.noGroove);
  if (!(grooveWidth >= 0.2 && grooveWidth <= 200 && depth >= 0.2 && depth <= 200)) fail(CUSTOM_TEXTS.grooveRange);
  const bottom = loopBounds(profile.loops).minY;
  if (slot.top - depth < bottom + 0.2) fail(CUSTOM_TEXTS.tooDeep(slot.top - bottom - 0.2));
  const centre = (slot.left + slot.right) / 2;
  const half = (grooveWidth - slot.width) / 2;
  const moved = mapPoints(profile.loops, (x, y) => {
    if (x <= slot.left) return [x - half, y];
    if (x >= slot.right) return [x + half, y];
    return [centre + ((x - centre) * grooveWidth) / slot.width, y];
  });
  let material = K.fromLoops(moved, 'EvenOdd');
  const left = centre - grooveWidth / 2, right = centre + grooveWidth / 2;
  const floor = slot.top - depth;
  // Raising the floor fills the lower groove; lowering it cuts only below the old floor.
  if (floor > slot.floor) material = K.union([material, K.rect(left, slot.floor - 1e-9, right, floor)]);
  else if (floor < slot.floor) material = K.difference(material, K.rect(left, floor, right, slot.floor + 1e-9));
  return checkedResult(K, profile, K.loops(K.simplify(material, SIMPLIFY)));
}

export function resizeCustom(wasm, profile, grooveWidth, depth) {
  return withCrossSections(wasm, (K) => grooveResize(K, inspectInScope(K, profile), grooveWidth, depth));
}

// A custom outline fitted to the neon: scaled by neon width / groove width when it scales with
// the width, then given the groove width and depth.
export function fitCustom(wasm, profile, neonWidth, depth) {
  return withCrossSections(wasm, (K) => {
    let current = inspectInScope(K, profile);
    if (!current.slot) return current;
    if (current.scaleWithWidth !== false) {
      const k = neonWidth / current.slot.width;
      current = inspectInScope(K, { ...current, loops: mapPoints(current.loops, (x, y) => [x * k, y * k]) });
    }
    return grooveResize(K, current, neonWidth, depth);
  });
}

export function scaleCustom(wasm, profile, width, height) {
  return withCrossSections(wasm, (K) => {
    if (!(width >= 0.2 && width <= 400 && height >= 0.2 && height <= 400)) fail(CUSTOM_TEXTS.envelopeRange);
    const current = inspectInScope(K, profile);
    const b = loopBounds(current.loops);
    const sx = width / current.width, sy = height / current.height;
    const foot = current.foot && { top: b.minY + (current.foot.top - b.minY) * sy };
    return checkedResult(K, { ...current, foot }, mapPoints(current.loops, (x, y) => [x * sx, b.minY + (y - b.minY) * sy]));
  });
}

// A new overall size: only the material beside the groove stretches, heights scale, and the
// groove gets its width and depth back. Without a groove the outline scales.
export function resizeEnvelope(wasm, profile, width, height) {
  return withCrossSections(wasm, (K) => {
    const current = inspectInScope(K, profile);
    if (!current.slot) return scaleCustom(wasm, current, width, height);
    const slot = current.slot;
    if (!(width >= 0.2 && width <= 400 && height >= 0.2 && height <= 400 && width > slot.width)) fail(CUSTOM_TEXTS.envelopeRange);
    const b = loopBounds(current.loops);
    const s = (width - slot.width) / (current.width - slot.width);
    const sy = height / current.height;
    const stretched = mapPoints(current.loops, (x, y) => {
      const ny = b.minY + (y - b.minY) * sy;
      if (x >= slot.right) return [slot.right + (x - slot.right) * s, ny];
      if (x <= slot.left) return [slot.left - (slot.left - x) * s, ny];
      return [x, ny];
    });
    const foot = current.foot && { top: b.minY + (current.foot.top - b.minY) * sy };
    const scaled = checkedResult(K, { ...current, foot }, stretched);
    return grooveResize(K, scaled, slot.width, slot.depth);
  });
}

// The foot rebuilt about its centre with a new width.
export function resizeFoot(wasm, profile, footWidth) {
  return withCrossSections(wasm, (K) => {
    if (!(footWidth >= 0.2 && footWidth <= 400)) fail(CUSTOM_TEXTS.footRange);
    const current = inspectInScope(K, profile);
    const foot = current.foot ?? fail(CUSTOM_TEXTS.noFoot);
    const centre = (foot.left + foot.right) / 2;
    const material = K.fromLoops(current.loops, 'EvenOdd');
    const body = K.difference(material, K.rect(foot.left - 1e-9, foot.bottom - 1, foot.right + 1e-9, foot.top));
    const rebuilt = K.union([body, K.rect(centre - footWidth / 2, foot.bottom, centre + footWidth / 2, foot.top + 1e-9)]);
    return checkedResult(K, { ...current, foot: { top: foot.top } }, K.loops(K.simplify(rebuilt, SIMPLIFY)));
  });
}

// New foot thickness and body height: heights map piecewise below and above the shoulder.
export function resizeFootHeights(wasm, profile, footHeight, bodyHeight) {
  return withCrossSections(wasm, (K) => {
    if (!(footHeight >= 0.2 && bodyHeight >= 0.2 && footHeight + bodyHeight <= 400)) fail(CUSTOM_TEXTS.footHeights);
    const current = inspectInScope(K, profile);
    const foot = current.foot ?? fail(CUSTOM_TEXTS.noFoot);
    const oldFoot = foot.top - foot.bottom, oldBody = current.height - oldFoot;
    const mapY = (y) =>
      y <= foot.top ? foot.bottom + ((y - foot.bottom) * footHeight) / oldFoot : foot.bottom + footHeight + ((y - foot.top) * bodyHeight) / oldBody;
    if (current.slot && current.slot.floor < foot.top - 1e-9) fail(CUSTOM_TEXTS.grooveInFoot);
    const mapped = mapPoints(splitAtLevel(current.loops, foot.top), (x, y) => [x, mapY(y)]);
    return checkedResult(K, { ...current, foot: { top: foot.bottom + footHeight } }, mapped);
  });
}

// A ribbed outside with a new rib count; the ribs leave 0.2 mm beside the groove.
export function resizeRibbedProfile(wasm, profile, ribCount, chordError = 0.02) {
  return withCrossSections(wasm, (K) => {
    const current = inspectInScope(K, profile);
    const slot = current.slot ?? fail(CUSTOM_TEXTS.noGroove);
    const b = loopBounds(current.loops);
    const ring = ribbedEnvelope({
      width: current.width,
      height: current.height,
      count: ribCount,
      minHalfWidth: Math.max(Math.abs(slot.left), Math.abs(slot.right)) + 0.2,
      chordError,
    }).map(([x, y]) => [x + (b.minX + b.maxX) / 2, y + b.minY]);
    const material = K.difference(K.fromLoops([ring], 'NonZero'), K.rect(slot.left, slot.floor, slot.right, slot.top + 1));
    return checkedResult(K, { ...current, ribCount }, K.loops(K.simplify(material, SIMPLIFY)));
  });
}
