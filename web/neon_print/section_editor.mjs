// The section the user edits: its state (neon type, housing type, flex dimensions, custom
// outline, diffuser fit), the outline built from it, the dimensions shown on the section
// drawing, and how an edit of one dimension maps onto the state. Pure data: the page draws
// and stores it.

import {
  fitCustom, inspectCustom, resizeCustom, resizeEnvelope, resizeFoot, resizeFootHeights, resizeRibbedProfile,
} from './custom_outlines.mjs';
import { DIFFUSER_GROOVES, DIFFUSER_TEXTS, checkedDiffuserFit, diffuserDisplayShape, diffuserHousing, startingEnvelope } from './diffuser_housing.mjs';
import { loopBounds, millimetres } from './rings.mjs';
import { NEON_PROTRUSION, SECTION_TEXTS, profileFor } from './section_outlines.mjs';

export const EDITOR_TEXTS = {
  value: 'Введи число.',
  neonWidth: 'Ширина неону: від 0,2 до 200 мм.',
  footBody: 'Висота тіла й товщина підошви: від 0,2 до 200 мм.',
  retainerDiffuser: 'Корпус із фіксаторами не поєднується з розсіювачем.',
  noOutline: 'Спершу обери або завантаж профіль.',
};

export const DIMENSION_LABELS = {
  neonWidth: 'Ширина неону',
  grooveWidth: 'Ширина паза',
  width: 'Загальна ширина',
  footWidth: 'Ширина підошви',
  height: 'Загальна висота',
  depth: 'Глибина паза',
  base: 'Товщина дна',
  wall: 'Стінка',
  bodyHeight: 'Висота тіла',
  footThickness: 'Товщина підошви',
  neonHeight: 'Висота неону',
  ribCount: 'Кількість ребер',
};

export const NEON_WIDTHS = [6, 8, 10];
export const HOUSING_TYPES = ['u', 'foot', 'retainer'];

// The starting section of a neon width.
export function builtInDefaults(neonWidth = 6) {
  const wall = 1.6;
  return { neonWidth, depth: 8, base: 2, wall, footWidth: neonWidth + 2 * wall + 6, clearance: 0 };
}

export function defaultSection() {
  return {
    neonProfile: 'rectangular',
    type: 'u',
    ...builtInDefaults(6),
    custom: null,
    customReference: null,
    customName: '',
    libraryId: null,
    diffuser: { size: 6, clearancePerSide: 0 },
  };
}

const isDiffuser = (s) => s.neonProfile === 'diffuser-gen2';
const neonHeightOf = (s) => s.depth + NEON_PROTRUSION;

// The template outline of a diffuser housing that is not the built-in foot.
function diffuserTemplate(wasm, s) {
  if (s.type === 'custom') return s.custom ?? fail(EDITOR_TEXTS.noOutline);
  return inspectCustom(wasm, profileFor({ ...s, type: 'u', neonHeight: neonHeightOf(s) }));
}

const fail = (text) => {
  throw new Error(text);
};

// The outline of the section: {profile, dims, reference}. Throws the page's text.
export function buildSection(wasm, s) {
  if (isDiffuser(s)) {
    if (s.type === 'retainer') fail(EDITOR_TEXTS.retainerDiffuser);
    const template = s.type === 'foot' ? null : diffuserTemplate(wasm, s);
    const profile = diffuserHousing(wasm, { fit: s.diffuser, type: s.type, template, wall: s.wall });
    const floor = profile.slot.floor;
    const reference = diffuserDisplayShape(s.diffuser.size).map(([x, y]) => [x, y + floor]);
    return { profile, dims: diffuserDimensions(s, profile), reference };
  }
  if (s.type === 'custom') {
    const profile = s.custom ?? fail(EDITOR_TEXTS.noOutline);
    return { profile, dims: customDimensions(profile), reference: neonRectangle(profile.slot, s.neonWidth, neonHeightOf(s)) };
  }
  const outline = profileFor({ ...s, neonHeight: neonHeightOf(s) });
  const slot = { left: -outline.channel / 2, right: outline.channel / 2, width: outline.channel, floor: s.base, top: outline.height, depth: s.depth };
  const foot = s.type === 'foot' ? { left: -outline.width / 2, right: outline.width / 2, width: outline.width, top: s.base, bottom: 0 } : undefined;
  const profile = { ...outline, slot, ...(foot ? { foot } : {}), scaleWithWidth: true };
  return { profile, dims: builtInDimensions(s, profile), reference: neonRectangle(slot, s.neonWidth, neonHeightOf(s)) };
}

function neonRectangle(slot, width, height) {
  if (!slot) return null;
  const centre = (slot.left + slot.right) / 2;
  return [[centre - width / 2, slot.floor], [centre + width / 2, slot.floor], [centre + width / 2, slot.floor + height], [centre - width / 2, slot.floor + height]];
}

const horizontal = (key, value, x0, x1, y) => ({ key, value, from: [x0, y], to: [x1, y] });
const vertical = (key, value, y0, y1, x) => ({ key, value, from: [x, y0], to: [x, y1] });

function builtInDimensions(s, p) {
  const b = loopBounds(p.loops);
  const dims = [horizontal('neonWidth', s.neonWidth, p.slot.left, p.slot.right, p.height + 1.5)];
  const wallX = p.slot.right + s.wall;
  if (s.type === 'foot') {
    dims.push(horizontal('footWidth', p.width, b.minX, b.maxX, -2));
    dims.push(vertical('bodyHeight', s.depth, s.base, p.height, b.maxX + 2));
    dims.push(vertical('footThickness', s.base, 0, s.base, b.minX - 2));
  } else {
    dims.push(horizontal('width', p.width, b.minX, b.maxX, -2));
    dims.push(vertical('height', p.height, 0, p.height, b.maxX + 2));
    dims.push(vertical('depth', s.depth, p.slot.floor, p.height, 0));
    dims.push(vertical('base', s.base, 0, s.base, 0));
  }
  dims.push(horizontal('wall', s.wall, p.slot.right, wallX, p.height - 1));
  dims.push({ ...vertical('neonHeight', neonHeightOf(s), p.slot.floor, p.slot.floor + neonHeightOf(s), p.slot.left - 1), readonly: true });
  return dims;
}

function customDimensions(p) {
  const b = loopBounds(p.loops);
  const dims = [];
  if (p.slot) {
    dims.push(horizontal('grooveWidth', p.slot.width, p.slot.left, p.slot.right, p.slot.top + 1.5));
    dims.push(vertical('depth', p.slot.depth, p.slot.floor, p.slot.top, (p.slot.left + p.slot.right) / 2));
  }
  dims.push(horizontal('width', p.width, b.minX, b.maxX, b.minY - 2));
  footOrHeight(dims, p, b);
  if (p.ribCount != null) dims.push({ key: 'ribCount', value: p.ribCount, from: [b.maxX + 4, b.maxY], to: [b.maxX + 4, b.maxY] });
  return dims;
}

// The foot width, then either the body height and foot thickness (a foot below the groove
// floor) or the overall height.
function footOrHeight(dims, p, b) {
  if (p.foot) dims.push(horizontal('footWidth', p.foot.width, p.foot.left, p.foot.right, b.minY - 4));
  if (p.foot && (!p.slot || p.foot.top <= p.slot.floor + 1e-9)) {
    dims.push(vertical('bodyHeight', b.maxY - p.foot.top, p.foot.top, b.maxY, b.maxX + 2));
    dims.push(vertical('footThickness', p.foot.top - b.minY, b.minY, p.foot.top, b.minX - 2));
  } else dims.push(vertical('height', p.height, b.minY, b.maxY, b.maxX + 2));
}

function diffuserDimensions(s, p) {
  const b = loopBounds(p.loops);
  const dims = [horizontal('width', p.width, b.minX, b.maxX, b.minY - 2)];
  if (s.type === 'foot') {
    dims.push(vertical('height', p.height, b.minY, b.maxY, b.maxX + 2));
    dims.push(vertical('base', p.slot.floor, 0, p.slot.floor, 0));
    dims.push(horizontal('wall', s.diffuser.housingWall ?? s.wall, p.slot.right, p.slot.right + (s.diffuser.housingWall ?? s.wall), b.maxY - 1));
  } else {
    footOrHeight(dims, p, b);
    if (p.ribCount != null) dims.push({ key: 'ribCount', value: p.ribCount, from: [b.maxX + 4, b.maxY], to: [b.maxX + 4, b.maxY] });
  }
  dims.push({ ...vertical('neonHeight', DIFFUSER_GROOVES[s.diffuser.size].depth, p.slot.floor, p.slot.top, p.slot.left - 1), readonly: true });
  return dims;
}

const within = (v, low, high, text) => (Number.isFinite(v) && v >= low && v <= high ? v : fail(text));

// The state after setting dimension `key` to `value`; throws the page's text and leaves `s`
// unchanged when the edit does not build.
export function applyDimension(wasm, s, key, value) {
  if (!Number.isFinite(value)) fail(EDITOR_TEXTS.value);
  let next = { ...s };
  if (isDiffuser(s)) next = applyDiffuserDimension(wasm, s, key, value);
  else if (s.type === 'custom') next.custom = applyCustomDimension(wasm, s.custom ?? fail(EDITOR_TEXTS.noOutline), key, value);
  else {
    if (key === 'neonWidth') next.neonWidth = within(value, 0.2, 200, EDITOR_TEXTS.neonWidth);
    else if (key === 'height') next.depth = value - s.base;
    else if (key === 'width') {
      if (s.type === 'foot') next.footWidth = value;
      else next.wall = (value - s.neonWidth) / 2;
    } else if (key === 'bodyHeight') next.depth = within(value, 0.2, 200, EDITOR_TEXTS.footBody);
    else if (key === 'footThickness') next.base = within(value, 0.2, 200, EDITOR_TEXTS.footBody);
    else if (['depth', 'base', 'wall', 'footWidth'].includes(key)) next[key] = value;
    if (s.type === 'foot') next.footWidth = Math.max(next.footWidth, next.neonWidth + 2 * next.wall);
  }
  buildSection(wasm, next);
  return next;
}

function applyCustomDimension(wasm, profile, key, value) {
  const p = inspectCustom(wasm, profile);
  switch (key) {
    case 'grooveWidth': return resizeCustom(wasm, p, value, p.slot.depth);
    case 'depth': return resizeCustom(wasm, p, p.slot.width, value);
    case 'width': return resizeEnvelope(wasm, p, value, p.height);
    case 'height': return resizeEnvelope(wasm, p, p.width, value);
    case 'footWidth': return resizeFoot(wasm, p, value);
    case 'bodyHeight': return resizeFootHeights(wasm, p, p.foot.top - p.foot.bottom, value);
    case 'footThickness': return resizeFootHeights(wasm, p, value, p.height - (p.foot.top - p.foot.bottom));
    case 'ribCount': return resizeRibbedProfile(wasm, p, value);
    default: return p;
  }
}

function applyDiffuserDimension(wasm, s, key, value) {
  const built = buildSection(wasm, s).profile;
  const groove = DIFFUSER_GROOVES[s.diffuser.size];
  const fit = { ...s.diffuser, housingWidth: built.width, housingHeight: built.height };
  if (key === 'width') fit.housingWidth = value;
  else if (key === 'height') fit.housingHeight = value;
  else if (key === 'wall') fit.housingWall = within(value, 0.2, 200, DIFFUSER_TEXTS.wall);
  else if (key === 'base') fit.housingHeight = groove.depth + within(value, 0.2, 400, DIFFUSER_TEXTS.floor);
  else if (key === 'footWidth') fit.footWidth = value;
  else if (key === 'footThickness') Object.assign(fit, { footThickness: value, separateFootHeight: true });
  else if (key === 'bodyHeight') fit.housingHeight = (built.foot ? built.foot.top : 0) + value;
  else if (key === 'ribCount') fit.ribCount = value;
  return { ...s, diffuser: checkedDiffuserFit(fit) };
}

// A neon width button: the groove width of a built-in housing, or a custom outline scaled from
// its reference outline.
export function setNeonWidth(wasm, s, width) {
  const next = { ...s, neonWidth: width };
  if (s.type === 'foot') next.footWidth = Math.max(s.footWidth, width + 2 * s.wall);
  if (s.type === 'custom' && s.customReference) {
    const reference = inspectCustom(wasm, s.customReference);
    if (reference.slot && reference.scaleWithWidth !== false)
      next.custom = fitCustom(wasm, reference, width, reference.slot.depth * (width / reference.slot.width));
  }
  buildSection(wasm, next);
  return next;
}

// "Відновити розміри": the starting dimensions of the chosen neon width.
export function resetDimensions(wasm, s) {
  const next = { ...s, ...builtInDefaults(s.neonWidth) };
  if (s.type === 'custom' && s.customReference) {
    const reference = inspectCustom(wasm, s.customReference);
    next.custom = reference.slot && reference.scaleWithWidth !== false
      ? fitCustom(wasm, reference, s.neonWidth, reference.slot.depth * (s.neonWidth / reference.slot.width))
      : reference;
  }
  if (isDiffuser(s)) {
    const template = s.type === 'foot' ? null : diffuserTemplate(wasm, next);
    next.diffuser = startingEnvelope(wasm, { size: s.diffuser.size, clearancePerSide: s.diffuser.clearancePerSide, type: s.type, template, wall: next.wall });
  }
  return next;
}

// The section settings stored with a profile of the library.
export function sectionSettingsOf(s) {
  const flex = { neonWidth: s.neonWidth, neonHeight: neonHeightOf(s), depth: s.depth, base: s.base, wall: s.wall };
  if (s.type === 'foot' && s.footWidth != null) flex.footWidth = s.footWidth;
  return { type: s.type, flex, ...(isDiffuser(s) ? { diffuser: { ...s.diffuser } } : {}) };
}

// The library entry of the current section under `name`.
export function libraryEntryOf(wasm, s, name) {
  const { profile } = buildSection(wasm, s);
  const b = loopBounds(profile.loops);
  const loops = profile.loops.map((ring) => ring.map(([x, y]) => [x - (b.minX + b.maxX) / 2, y - b.minY]));
  const entry = { width: profile.width, height: profile.height, loops, scaleWithWidth: profile.scaleWithWidth !== false };
  if (profile.foot) entry.foot = { top: profile.foot.top - b.minY };
  if (profile.ribCount != null) entry.ribCount = profile.ribCount;
  entry.sectionSettings = sectionSettingsOf(s);
  return { name, profile: entry };
}

// The section of a library entry: its housing type, flex values, diffuser fit and outline.
export function sectionFromLibrary(wasm, s, entry) {
  const stored = entry.profile ?? {};
  let outline = { loops: stored.loops, scaleWithWidth: stored.scaleWithWidth !== false };
  if (stored.foot) outline.foot = { top: stored.foot.top };
  const ribs = stored.ribCount ?? (entry.id === 'builtin-9' && entry.name?.startsWith('Ребристий') ? 7 : undefined);
  if (ribs != null) outline.ribCount = ribs;
  outline = inspectCustom(wasm, outline);
  const settings = stored.sectionSettings;
  const next = { ...s, type: 'custom', custom: outline, customReference: outline, customName: entry.name, libraryId: entry.id ?? null };
  if (settings) {
    Object.assign(next, { type: settings.type }, settings.flex);
    delete next.neonHeight;
    if (settings.diffuser) Object.assign(next, { neonProfile: 'diffuser-gen2', diffuser: { ...settings.diffuser } });
    else next.neonProfile = 'rectangular';
  }
  if (next.type === 'custom' && outline.slot) next.neonWidth = outline.slot.width;
  buildSection(wasm, next);
  return next;
}

export const describeDimension = (dim) => `${DIMENSION_LABELS[dim.key]}: ${dim.key === 'ribCount' ? dim.value : millimetres(dim.value) + ' мм'}`;
export { SECTION_TEXTS };
