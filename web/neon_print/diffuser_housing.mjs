// Diffuser v2 housings: the three fixed groove rings drawn for the 6, 8 and 12 mm diffusers,
// the housing built around a chosen groove (from the built-in foot or from a template
// outline), the starting envelope of each size, and the fit's own checks.

import { withCrossSections } from './kernel.mjs';
import { loopBounds, mapPoints, millimetres, splitAtLevel } from './rings.mjs';
import { ribbedEnvelope, sealedSection } from './section_outlines.mjs';

export const DIFFUSER_TEXTS = {
  small: 'Корпус замалий для цього розсіювача. Збільш зовнішню ширину або висоту.',
  cavities: 'Цей SVG-профіль має додаткові порожнини. Для розсіювача обери інший профіль.',
  body: (body) => `Ширина корпусу має бути не менше ${millimetres(body)} мм.`,
  plate: 'Підошва має лишатися нижче дна паза.',
  ribs: 'Ребра можна задати лише для ребристого профілю.',
  clearance: 'Зазор розсіювача робить паз нульової або від’ємної ширини.',
  clearanceText: 'Зазор: число з крапкою або комою, можна зі знаком.',
  size: 'Розсіювач: 6, 8 або 12 мм.',
  housing: 'Ширина й висота корпусу: від 0,2 до 400 мм.',
  wall: 'Стінка: від 0,2 до 200 мм.',
  floor: 'Товщина дна: від 0,2 до 400 мм.',
  foot: 'Ширина й товщина підошви: від 0,2 до 400 мм.',
  separate: 'Окрема висота підошви потребує її товщини.',
};

const ring = (points) => points.map(([x, y]) => [x, y]);
export const DIFFUSER_GROOVES = {
  6: {
    source: 'sections/diffuser-gen2-6mm-revision2.svg',
    sourceHash: '1ae1ce94f83469afcc4026d17df16505233d3909fbf025ef56f00adc4ce7ddaf',
    depth: 6.7539247748, rimStart: 6.5060743243, mouthWidth: 8.6747657658, floorWidth: 7.8692518018, neckWidth: 6.3821490991,
    ring: ring([[4.3373828829, 6.7539247748], [4.0895324324, 6.5060743243], [4.0895324324, 5.0189716216], [3.3459810811, 4.6471959459],
      [3.1600932432, 3.2840184685], [3.9036445946, 2.5404671171], [3.9036445946, 0], [0, 0], [-3.9656072072, 0],
      [-3.9656072072, 2.5404671171], [-3.2220558559, 3.2840184685], [-3.4079436937, 4.6471959459], [-4.151495045, 5.0189716216],
      [-4.151495045, 6.5060743243], [-4.3373828829, 6.7539247748]]),
  },
  8: {
    source: 'sections/diffuser-gen2-8mm.svg',
    sourceHash: '279e6b721df8cf09a3a47c9dabba1e8f68e1ea2aa141c41b1c3fed082ed3dfad',
    depth: 6.8951, rimStart: 6.619296, mouthWidth: 10.204748, floorWidth: 9.65314, neckWidth: 7.722512,
    ring: ring([[5.102374, 6.8951], [4.82657, 6.619296], [4.82657, 5.51608], [4.274962, 5.240276], [3.999158, 3.309648],
      [4.82657, 2.75804], [4.82657, 0], [0.137902, 0], [-4.82657, 0], [-4.82657, 2.75804], [-3.723354, 3.309648],
      [-4.274962, 5.240276], [-4.82657, 5.51608], [-4.82657, 6.619296], [-5.102374, 6.8951]]),
  },
  12: {
    source: 'sections/diffuser-gen2-12mm.svg',
    sourceHash: 'be2b55d4536e532b4871744d5a9878d90d1d1cb7e1c780a2bd407a4d612455d8',
    depth: 6.8162269231, rimStart: 6.5811846154, mouthWidth: 12.2222, floorWidth: 11.7521153846, neckWidth: 10.3418615384,
    ring: ring([[6.1111, 6.8162269231], [5.8760576923, 6.5811846154], [5.8760576923, 4.7008461538], [5.1709307692, 4.2307615385],
      [5.1709307692, 2.8205076923], [5.8760576923, 2.3504230769], [5.8760576923, 0], [0, 0], [-5.8760576923, 0],
      [-5.8760576923, 2.3504230769], [-5.1709307692, 2.8205076923], [-5.1709307692, 4.2307615385], [-5.8760576923, 4.7008461538],
      [-5.8760576923, 6.5811846154], [-6.1111, 6.8162269231]]),
  },
};

export const DEFAULT_DIFFUSER_FIT = Object.freeze({ size: 6, clearancePerSide: 0 });
export const DIFFUSER_PAGE_DEFAULTS = Object.freeze({ housingWidth: 9.2, housingHeight: 10, housingWall: 1.6, floor: 2 });
const CROWN_HEIGHT = { 6: 3, 8: 3, 12: 4 };

const fail = (text) => {
  throw new Error(text);
};
const inRange = (v, low, high) => typeof v === 'number' && Number.isFinite(v) && v >= low && v <= high;
const outward = (points, by) => points.map(([x, y]) => [x + Math.sign(x) * by, y]);

// The clearance field: an optional sign (+, - or −), digits with a point or a comma.
export function parseClearanceText(text) {
  const match = /^\s*([+\-−]?)(\d+(?:[.,]\d*)?|[.,]\d+)\s*$/.exec(String(text));
  if (!match) fail(DIFFUSER_TEXTS.clearanceText);
  const value = Number(match[2].replace(',', '.'));
  return match[1] === '-' || match[1] === '−' ? -value : value;
}

// A diffuser fit checked and copied: only the known keys.
export function checkedDiffuserFit(fit) {
  const groove = DIFFUSER_GROOVES[fit?.size] ?? fail(DIFFUSER_TEXTS.size);
  const clearance = fit.clearancePerSide ?? 0;
  if (!Number.isFinite(clearance) || !(Number((groove.floorWidth + 2 * clearance).toFixed(8)) > 0)) fail(DIFFUSER_TEXTS.clearance);
  const out = { size: fit.size, clearancePerSide: clearance };
  for (const key of ['housingWidth', 'housingHeight'])
    if (fit[key] != null) out[key] = inRange(fit[key], 0.2, 400) ? fit[key] : fail(DIFFUSER_TEXTS.housing);
  for (const key of ['footWidth', 'footThickness'])
    if (fit[key] != null) out[key] = inRange(fit[key], 0.2, 400) ? fit[key] : fail(DIFFUSER_TEXTS.foot);
  if (fit.housingWall != null) out.housingWall = inRange(fit.housingWall, 0.2, 200) ? fit.housingWall : fail(DIFFUSER_TEXTS.wall);
  if (fit.ribCount != null) out.ribCount = fit.ribCount;
  if (fit.separateFootHeight === true) {
    if (out.footThickness == null) fail(DIFFUSER_TEXTS.separate);
    out.separateFootHeight = true;
  }
  return out;
}

// The display shape of a diffuser (never printed): the reference groove with a half-ellipse
// crown over its mouth.
export function diffuserDisplayShape(size) {
  const groove = DIFFUSER_GROOVES[size];
  const half = groove.mouthWidth / 2, crown = CROWN_HEIGHT[size];
  const arc = [];
  for (let i = 1; i < 32; i++) {
    const a = (Math.PI * i) / 32;
    arc.push([half * Math.cos(a), groove.depth + crown * Math.sin(a)]);
  }
  return [...groove.ring, ...arc];
}

// The outside of a template outline for a width × height housing.
function templateOutside(K, { fit, template, groove, width, height }) {
  if (template.loops.length !== 1) fail(DIFFUSER_TEXTS.cavities);
  const b = loopBounds(template.loops);
  const sx = width / (b.maxX - b.minX), cx = (b.minX + b.maxX) / 2;
  const scaled = mapPoints(template.loops, (x, y) => [(x - cx) * sx, y - b.minY]);
  const sealed = K.loops(sealedSection(K, scaled));
  const half = groove.mouthWidth / 2 + fit.clearancePerSide;
  const highest = (x) => {
    let top = -Infinity;
    for (const r of sealed)
      for (let i = 0; i < r.length; i++) {
        const a = r[i], c = r[(i + 1) % r.length];
        if ((a[0] - x) * (c[0] - x) <= 0 && a[0] !== c[0]) top = Math.max(top, a[1] + ((x - a[0]) / (c[0] - a[0])) * (c[1] - a[1]));
      }
    return top;
  };
  const rim = Math.min(highest(half), highest(-half));
  if (!(rim > 0)) fail(DIFFUSER_TEXTS.small);
  let loops;
  if (fit.ribCount != null) {
    if (template.ribCount == null) fail(DIFFUSER_TEXTS.ribs);
    loops = [ribbedEnvelope({ width, height, count: fit.ribCount, minHalfWidth: Math.max(...groove.ring.map((p) => Math.abs(p[0]))) + fit.clearancePerSide + 0.2, chordError: 0.02 })];
  } else {
    const sy = height / rim;
    loops = mapPoints(sealed, (x, y) => [x, y * sy]);
  }
  let outside = K.intersection(K.fromLoops(loops, 'EvenOdd'), K.rect(-1000, 0, 1000, height));
  const footTop = template.foot ? (template.foot.top - b.minY) * (fit.ribCount != null ? 1 : height / rim) : null;
  if (fit.separateFootHeight && footTop != null) {
    // The body above the template's foot stretched down onto the new plate, and the plate.
    const plate = fit.footThickness;
    const body = K.loops(K.intersection(outside, K.rect(-1000, footTop, 1000, height)));
    const stretched = mapPoints(splitAtLevel(body, footTop), (x, y) => [x, plate + ((y - footTop) * (height - plate)) / (height - footTop)]);
    const plateWidth = fit.footWidth ?? template.foot.width * sx;
    outside = K.union([K.fromLoops(stretched, 'EvenOdd'), K.rect(-plateWidth / 2, 0, plateWidth / 2, plate)]);
  } else if (footTop != null && (fit.footThickness != null || fit.footWidth != null)) {
    // The foot keeps its bottom; its shoulder moves to the requested thickness and width.
    const thickness = fit.footThickness ?? footTop;
    const mapped = mapPoints(splitAtLevel(K.loops(outside), footTop), (x, y) =>
      [x, y <= footTop ? (y * thickness) / footTop : thickness + ((y - footTop) * (height - thickness)) / (height - footTop)]);
    outside = K.fromLoops(mapped, 'EvenOdd');
    if (fit.footWidth != null) {
      const above = K.intersection(outside, K.rect(-1000, thickness, 1000, height));
      outside = K.union([above, K.rect(-fit.footWidth / 2, 0, fit.footWidth / 2, thickness + 1e-9)]);
    }
  }
  return outside;
}

function housingInScope(K, { fit: rawFit, type, template, wall: sectionWall }) {
  const fit = checkedDiffuserFit(rawFit);
  const groove = DIFFUSER_GROOVES[fit.size];
  const c = fit.clearancePerSide;
  const builtInFoot = type === 'foot';
  const width = fit.housingWidth ?? template?.width ?? DIFFUSER_PAGE_DEFAULTS.housingWidth;
  const height = fit.housingHeight ?? template?.height ?? DIFFUSER_PAGE_DEFAULTS.housingHeight;
  const floor = height - groove.depth;
  if (floor < 0.2 || width <= groove.floorWidth + 2 * c + 0.4) fail(DIFFUSER_TEXTS.small);

  let outside;
  if (builtInFoot) {
    const wall = fit.housingWall ?? sectionWall ?? 1.6;
    const body = groove.mouthWidth + 2 * c + 2 * wall;
    if (width < body - 1e-9) fail(DIFFUSER_TEXTS.body(body));
    const plateTop = fit.separateFootHeight ? fit.footThickness : floor;
    if (plateTop > floor + 1e-9) fail(DIFFUSER_TEXTS.plate);
    outside = K.union([K.rect(-width / 2, 0, width / 2, plateTop), K.rect(-body / 2, 0, body / 2, height)]);
  } else {
    outside = templateOutside(K, { fit, template, groove, width, height });
  }

  const placed = outward(groove.ring, c).map(([x, y]) => [x, y + floor]);
  // The groove, grown by 0.2 mm more, must lie inside the outside up to the rim.
  const grown = K.fromLoops([outward(groove.ring, c + 0.2).map(([x, y]) => [x, y + floor])], 'EvenOdd');
  const sticking = K.intersection(K.difference(grown, outside), K.rect(-1000, -1000, 1000, floor + groove.rimStart));
  if (K.area(sticking) > 0.0001) fail(DIFFUSER_TEXTS.small);
  // The cutting tool: the placed groove with its mouth carried straight up past the top.
  const first = placed[0], last = placed[placed.length - 1];
  const tool = [...placed, [last[0], height + 1], [first[0], height + 1]];
  const material = K.simplify(K.difference(outside, K.fromLoops([tool], 'NonZero')), 1e-5);
  const parts = K.parts(material).filter((p) => K.area(p) > 1e-9);
  if (parts.length !== 1) fail(DIFFUSER_TEXTS.small);
  const box = K.bounds(parts[0]);
  if (Math.abs(box.maxX - box.minX - width) > 0.001) fail(DIFFUSER_TEXTS.small);
  const grooveBox = loopBounds([placed]);
  return {
    loops: K.loops(parts[0]),
    width: box.maxX - box.minX,
    height: box.maxY - box.minY,
    channel: groove.floorWidth + 2 * c,
    slot: { left: grooveBox.minX, right: grooveBox.maxX, width: grooveBox.maxX - grooveBox.minX, floor, top: height, depth: height - floor },
    ...(template?.foot && !builtInFoot ? { foot: { ...template.foot } } : {}),
    ...(fit.ribCount != null ? { ribCount: fit.ribCount } : {}),
    diffuser: {
      size: fit.size,
      clearancePerSide: c,
      source: groove.source,
      sourceHash: groove.sourceHash,
      groove: placed,
      reference: groove.ring.map(([x, y]) => [x, y + floor]),
      referenceWidth: groove.floorWidth,
      mouthWidth: groove.mouthWidth + 2 * c,
      nominalHeight: groove.depth,
    },
  };
}

// The housing outline of a diffuser fit. `type` "foot" builds the built-in foot; any other type
// builds on `template` (a profile of one ring). Throws the page's text when it does not build.
export function diffuserHousing(wasm, request) {
  return withCrossSections(wasm, (K) => housingInScope(K, request));
}

// The smallest starting envelope of a size that builds: height and width from the template and
// the groove, the width grown by a quarter at a time up to 400 mm, then bisected.
export function startingEnvelope(wasm, { size, clearancePerSide = 0, type, template, wall }) {
  const groove = DIFFUSER_GROOVES[size] ?? fail(DIFFUSER_TEXTS.size);
  const c = clearancePerSide;
  const builtInFoot = type === 'foot';
  const wallWidth = wall ?? 1.6;
  let height = Math.max(template?.height ?? 0, groove.depth + 0.2001);
  let width = Math.max(template?.width ?? 0, groove.floorWidth + 2 * c + 0.4001, builtInFoot ? groove.mouthWidth + 2 * c + 2 * wallWidth : 0);
  let separate = null;
  if (size !== 6) {
    // The 6 mm envelope without clearance, scaled by the ratio of mouth widths.
    const six = startingEnvelope(wasm, { size: 6, type, template, wall });
    const ratio = groove.mouthWidth / DIFFUSER_GROOVES[6].mouthWidth;
    width = Math.max(six.housingWidth * ratio + 2 * c, groove.floorWidth + 2 * c + 0.4001);
    height = Math.max(six.housingHeight * ratio, groove.depth + 0.2001);
    if (builtInFoot) separate = (six.housingHeight - DIFFUSER_GROOVES[6].depth) * ratio;
  }
  const fitFor = (w) => ({
    size,
    clearancePerSide: c,
    housingWidth: Number(w.toFixed(4)),
    housingHeight: Number(height.toFixed(4)),
    ...(builtInFoot ? { housingWall: size === 6 ? wallWidth : wallWidth * (groove.mouthWidth / DIFFUSER_GROOVES[6].mouthWidth) } : {}),
    ...(separate != null && separate < height - groove.depth ? { footThickness: Number(separate.toFixed(4)), separateFootHeight: true } : {}),
  });
  const builds = (w) => {
    try {
      diffuserHousing(wasm, { fit: fitFor(w), type, template, wall });
      return true;
    } catch {
      return false;
    }
  };
  if (builds(width)) return fitFor(width);
  let low = width, high = width;
  while (!builds(high)) {
    if (high >= 400) fail(DIFFUSER_TEXTS.small);
    low = high;
    high = Math.min(400, high * 1.25);
  }
  for (let i = 0; i < 20 && high - low > 0.0001; i++) {
    const middle = (low + high) / 2;
    if (builds(middle)) high = middle;
    else low = middle;
  }
  return fitFor(Math.ceil(high * 10000) / 10000);
}
