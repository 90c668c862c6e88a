// Workbench page code: part rasters. Every top-level group of the prepared workspace (one per
// physical part) becomes a part record with a raster on the global pixel grid and, unless the
// caller needs the rasters only, the native masks (grown by the gap, holes, solid). Copies share
// work: groups with the same translated vector description are drawn once, copies the copy
// plans identify reuse their template's raster outright, and equal rasters get their masks
// once. Also the exact-change hashes of part geometry. Native calls go through raster_jobs.js;
// the hash primitives are the source archive's (`__velmoraHashString`,
// `__velmoraCanonicalGeometryNode`).

const BH_PART_GROUP_MARKERS = ['data-velmora-part', 'data-velmora-source-index'];
const BH_RASTER_SHAPES = ['path', 'polygon', 'polyline', 'rect', 'circle', 'ellipse', 'line'];
const BH_VECTOR_KEY_TAGS = new Set(['g', ...BH_RASTER_SHAPES]);
const BH_DEFAULT_WORKSPACE_VIEWBOX = '0 0 100000 100000';
// A pixel is material when it is opaque enough and dark enough.
const BH_MATERIAL_MIN_ALPHA = 20;
const BH_MATERIAL_MAX_MEAN = 210;
// Copy plans: largest copy error a match may have, and the error below which a copy is exact.
const BH_COPY_MAX_ERROR_MM = 0.01;
const BH_COPY_EXACT_MM = 1e-8;
const BH_PREPARE_YIELD_EVERY = 4;
const BH_YIELD_SLICE_MS = 16;
// Rendered parts share images of at most this many pixels a side.
const BH_ATLAS_SIDE = 4096;
// Native mask calls in flight at once while parts are prepared.
const BH_MASK_CALLS_IN_FLIGHT = 4;
const BH_MASK_PREP_LABEL = { en: 'Preparing part masks', uk: 'Підготовка масок деталей' };

function bhGapMm() {
  const gap = Number(document.getElementById('gap')?.value);
  return Number.isFinite(gap) && gap > 0 ? gap : 0;
}
const bhUpm = () => (Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1);

// Yields to the page: a zero timeout while a benchmark runs, else the next animation frame.
function __velmoraSleep() {
  if (window.__velmoraBenchmarkRunning === true || typeof requestAnimationFrame !== 'function') {
    return new Promise((resolve) => setTimeout(resolve, 0));
  }
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

// --- geometry hashes -------------------------------------------------------------------------

function __velmoraShapeHash(group) {
  return __velmoraHashString(__velmoraCanonicalGeometryNode(group, true, true));
}

function __velmoraFullGroupHash(group) {
  return __velmoraHashString(__velmoraCanonicalGeometryNode(group, false, true));
}

// The part's geometry hash as prepared; moving or turning the group later keeps it.
function __velmoraAttachSourceGeometryHash(part) {
  part.sourceShapeHash = __velmoraShapeHash(part.group);
  return part.sourceShapeHash;
}

function __velmoraRenderGeometryCheck(check) {
  const pill = document.getElementById('geometryInfo');
  if (!pill) return;
  if (!check) {
    pill.className = 'pill';
    pill.textContent = 'GEOMETRY —';
  } else if (check.ok) {
    pill.className = 'pill good';
    pill.textContent = `GEOMETRY OK · ${check.unique}/${check.expected} parts · shape + cluster state exact`;
  } else {
    pill.className = 'pill bad';
    pill.textContent = `GEOMETRY FAIL · missing ${check.missing} · duplicate ${check.duplicates} · shape ${check.shapeMismatch} · clone ${check.cloneMismatch}`;
  }
}

// --- bounding box and pixels -----------------------------------------------------------------

let bhMeasureSvg = null;

// The hidden SVG that measures groups in the workspace's user units.
function bhMeasuringSvg(workspace) {
  if (!bhMeasureSvg) {
    bhMeasureSvg = document.createElementNS(BH_SVG_NS, 'svg');
    bhMeasureSvg.setAttribute('aria-hidden', 'true');
    bhMeasureSvg.style.cssText = 'position:absolute;left:-100000px;top:0;width:10px;height:10px;visibility:hidden;overflow:hidden';
  }
  if (!bhMeasureSvg.isConnected) document.body.append(bhMeasureSvg);
  bhMeasureSvg.setAttribute('viewBox', workspace?.getAttribute?.('viewBox') || BH_DEFAULT_WORKSPACE_VIEWBOX);
  return bhMeasureSvg;
}

// The groups' boxes in workspace units, their own transforms included, as the browser measures
// them: each clone in a holder of its own, all mounted at once so that the page lays out once.
function __velmoraTransformBBoxes(groups, workspace) {
  const svg = bhMeasuringSvg(workspace);
  const holders = groups.map((group) => {
    const holder = document.createElementNS(BH_SVG_NS, 'g');
    holder.append(document.importNode(group, true));
    return holder;
  });
  svg.append(...holders);
  try {
    return holders.map((holder) => {
      const box = holder.getBBox();
      return { x: box.x, y: box.y, width: box.width, height: box.height };
    });
  } finally {
    for (const holder of holders) holder.remove();
  }
}

function __velmoraTransformBBox(group, workspace = group?.ownerSVGElement ?? group?.parentElement) {
  return __velmoraTransformBBoxes([group], workspace)[0];
}

let bhRasterCanvas = null;

// RGBA bytes of an SVG drawn into a w × h canvas.
async function __velmoraRenderRasterPixels(svgText, w, h) {
  const url = URL.createObjectURL(new Blob([svgText], { type: 'image/svg+xml' }));
  try {
    const image = new Image(w, h);
    image.src = url;
    await image.decode();
    bhRasterCanvas ??= document.createElement('canvas');
    bhRasterCanvas.width = w;
    bhRasterCanvas.height = h;
    const context = bhRasterCanvas.getContext('2d', { willReadFrequently: true });
    context.clearRect(0, 0, w, h);
    context.drawImage(image, 0, 0, w, h);
    return context.getImageData(0, 0, w, h).data;
  } finally {
    URL.revokeObjectURL(url);
  }
}

function bhRasterStyle(fillOnly) {
  const shapes = BH_RASTER_SHAPES.join(',');
  const stroke = fillOnly ? 'stroke:none!important' : 'stroke:#000!important;stroke-opacity:1!important';
  return (
    `${shapes}{fill:#000!important;fill-opacity:1!important;opacity:1!important;${stroke}}` +
    `.hole{fill:#fff!important;stroke:none!important}`
  );
}

// --- vector key ------------------------------------------------------------------------------

const bhNoKey = () => {
  throw new Error('no vector key');
};

function bhMovedNumber(text, shift) {
  const value = Number(text);
  if (text === null || !Number.isFinite(value)) bhNoKey();
  return value + shift;
}

function bhMovedPathSegments(d, dx, dy) {
  const segments = window.SvgPathData.read(d ?? '');
  if (String(d ?? '').trim() !== '' && segments.length === 0) bhNoKey();
  return segments.map((segment) => {
    const moved = { ...segment };
    if (segment.letter !== segment.letter.toUpperCase()) return moved; // relative: unchanged
    for (const key of ['x', 'x1', 'x2']) if (key in moved) moved[key] += dx;
    for (const key of ['y', 'y1', 'y2']) if (key in moved) moved[key] += dy;
    for (const value of Object.values(moved)) if (typeof value === 'number' && !Number.isFinite(value)) bhNoKey();
    return moved;
  });
}

const BH_MOVED_COORDINATES = {
  line: { x1: 'x', y1: 'y', x2: 'x', y2: 'y' },
  rect: { x: 'x', y: 'y' },
  circle: { cx: 'x', cy: 'y' },
  ellipse: { cx: 'x', cy: 'y' },
};

function bhVectorNode(element, dx, dy, isRoot) {
  const tag = String(element.localName).toLowerCase();
  if (!BH_VECTOR_KEY_TAGS.has(tag)) bhNoKey();
  const attributes = [];
  for (const attribute of element.attributes) {
    const name = attribute.name;
    if (isRoot && BH_PART_GROUP_MARKERS.includes(name)) continue;
    if (name === 'transform' || name.endsWith('href')) bhNoKey();
    if (name === 'style' && /(^|;)\s*transform\s*:/i.test(attribute.value)) bhNoKey();
    let value = attribute.value;
    const axis = BH_MOVED_COORDINATES[tag]?.[name];
    if (tag === 'path' && name === 'd') value = bhMovedPathSegments(attribute.value, dx, dy);
    else if ((tag === 'polygon' || tag === 'polyline') && name === 'points') {
      const numbers = attribute.value.trim().split(/[\s,]+/).filter((t) => t !== '').map(Number);
      if (numbers.some((number) => !Number.isFinite(number))) bhNoKey();
      value = numbers.map((number, i) => number + (i % 2 === 0 ? dx : dy));
    } else if (axis) value = bhMovedNumber(attribute.value, axis === 'x' ? dx : dy);
    attributes.push([name, value]);
  }
  attributes.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  const children = [...element.children].map((child) => bhVectorNode(child, dx, dy, false));
  return [tag, attributes, children];
}

// Equal keys draw equal rasters: the group's description moved to the raster's own origin.
// Null when the group holds anything the description cannot capture exactly.
function __velmoraRasterVectorKey(group, w, h, fillOnly, x0Units, y0Units) {
  try {
    return JSON.stringify([w, h, fillOnly, bhVectorNode(group, -x0Units, -y0Units, true)]);
  } catch {
    return null;
  }
}

// --- rasterization ---------------------------------------------------------------------------

// Where a group's raster lies on the grid (snapped outward), its vector key, and the view box
// that draws it. `box` is the group's measured box.
function bhRasterFrame(box, group, resMm, fillOnly, keyed) {
  const upm = bhUpm();
  const x0 = Math.floor(box.x / upm / resMm) * resMm;
  const x1 = Math.ceil((box.x + box.width) / upm / resMm) * resMm;
  const y0 = Math.floor(box.y / upm / resMm) * resMm;
  const y1 = Math.ceil((box.y + box.height) / upm / resMm) * resMm;
  const w = Math.max(1, Math.round((x1 - x0) / resMm));
  const h = Math.max(1, Math.round((y1 - y0) / resMm));
  return {
    w,
    h,
    x: Math.round(x0 / resMm),
    y: Math.round(y0 / resMm),
    key: keyed ? __velmoraRasterVectorKey(group, w, h, Boolean(fillOnly), x0 * upm, y0 * upm) : null,
    viewBox: `${x0 * upm} ${y0 * upm} ${(x1 - x0) * upm} ${(y1 - y0) * upm}`,
    empty: !(x1 > x0 && y1 > y0),
    drawn: null, // once drawn: {pixels (RGBA), stride (pixels a row), ox, oy}
  };
}

// Draws the groups of many frames with one image: each in a viewport of its own at a
// whole-pixel place of the image, which renders it as alone (but for a rare edge pixel, which
// depends on the place) and decodes once.
// `jobs` are {frame, group}; each frame learns where in the image's RGBA bytes it was drawn.
async function __velmoraRenderRasterFrames(jobs, fillOnly) {
  const serializer = new XMLSerializer();
  let pending = [...jobs];
  while (pending.length > 0) {
    const placed = [];
    let x = 0;
    let y = 0;
    let rowHeight = 0;
    let width = 0;
    for (const job of pending) {
      const { w, h } = job.frame;
      if (x > 0 && x + w > BH_ATLAS_SIDE) {
        x = 0;
        y += rowHeight;
        rowHeight = 0;
      }
      if (placed.length > 0 && y + h > BH_ATLAS_SIDE) break;
      placed.push({ ...job, ox: x, oy: y });
      x += w;
      rowHeight = Math.max(rowHeight, h);
      width = Math.max(width, x);
    }
    const height = y + rowHeight;
    const viewports = placed.map(
      ({ frame, group, ox, oy }) =>
        `<svg x="${ox}" y="${oy}" width="${frame.w}" height="${frame.h}" viewBox="${frame.viewBox}" preserveAspectRatio="none">${serializer.serializeToString(group)}</svg>`,
    );
    const svg = `<svg xmlns="${BH_SVG_NS}" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}"><style>${bhRasterStyle(fillOnly)}</style>${viewports.join('')}</svg>`;
    const pixels = await window.__velmoraRenderRasterPixels(svg, width, height);
    for (const { frame, ox, oy } of placed) frame.drawn = { pixels, stride: width, ox, oy };
    pending = pending.slice(placed.length);
  }
}

async function __velmoraRasterizePart(workspace, group, resMm, index, fillOnly, cache) {
  const frame = cache?.frames?.get(group) ?? bhRasterFrame(__velmoraTransformBBox(group, workspace), group, resMm, fillOnly, Boolean(cache));
  const { w, h, x, y, key } = frame;
  const cached = key === null ? null : cache.records.get(key);
  if (cached) {
    cache.hits++;
    return { ...cached, index, group, x, y, originalX: x, originalY: y, mask: cached.mask.slice() };
  }

  const mask = new Uint8Array(w * h);
  let count = 0;
  if (!frame.empty) {
    if (!frame.drawn) await __velmoraRenderRasterFrames([{ frame, group }], fillOnly);
    const { pixels, stride, ox, oy } = frame.drawn;
    for (let row = 0, i = 0; row < h; row++) {
      for (let column = 0, p = ((oy + row) * stride + ox) * 4; column < w; column++, i++, p += 4) {
        const mean = (pixels[p] + pixels[p + 1] + pixels[p + 2]) / 3;
        if (pixels[p + 3] > BH_MATERIAL_MIN_ALPHA && mean < BH_MATERIAL_MAX_MEAN) {
          mask[i] = 1;
          count++;
        }
      }
    }
    frame.drawn = null; // the mask keeps what matters; the image goes with its last frame
  }
  const part = {
    index,
    group,
    x,
    y,
    originalX: x,
    originalY: y,
    w,
    h,
    mask,
    runs: __velmoraMaskRuns(mask, w, h),
    count,
    areaMm2: count * resMm * resMm,
    holeCount: group.querySelectorAll('.hole').length,
    movedIntoHole: false,
    insideHostInitially: false,
  };
  if (key !== null) cache.records.set(key, part);
  return part;
}

// The frames of every group that will be drawn (not a copy of an earlier group), with the
// groups of distinct vector keys drawn together: always all of them at once, so that each part
// keeps its place in the shared images, and with it its edge pixels.
async function bhPrerenderGroups(workspace, groups, plans, resMm, fillOnly) {
  const frames = new Map();
  const keys = new Set();
  const jobs = [];
  const drawn = groups.filter((_, position) => plans[position].base === position);
  const boxes = __velmoraTransformBBoxes(drawn, workspace);
  drawn.forEach((group, i) => {
    const frame = bhRasterFrame(boxes[i], group, resMm, fillOnly, true);
    frames.set(group, frame);
    if (frame.empty || (frame.key !== null && keys.has(frame.key))) return;
    if (frame.key !== null) keys.add(frame.key);
    jobs.push({ frame, group });
  });
  await __velmoraRenderRasterFrames(jobs, fillOnly);
  return frames;
}

// --- copy plans ------------------------------------------------------------------------------

function bhLeafShapes(group) {
  return [...group.getElementsByTagName('*')].filter((element) => BH_RASTER_SHAPES.includes(String(element.localName).toLowerCase()));
}

// The template key and source offset of a group the composite marked as a copy of a source.
function bhTrustedCopy(group) {
  const token = window.__bhCopyTemplateToken;
  const leaves = bhLeafShapes(group);
  if (!token || leaves.length === 0) return null;
  const trusted = leaves.every(
    (leaf) => leaf.getAttribute('data-brennholt-template-token') === token && leaf.hasAttribute('data-brennholt-template-local'),
  );
  if (!trusted) return null;
  const key = JSON.stringify(
    leaves.map((leaf) => [leaf.getAttribute('data-brennholt-source-id'), leaf.getAttribute('data-brennholt-template-local'), leaf.classList.contains('hole')]),
  );
  const offsetText = leaves[0].getAttribute('data-brennholt-source-offset-x-mm');
  const offset = offsetText === null || offsetText.trim() === '' ? Number.NaN : Number(offsetText);
  return { key, offset };
}

function bhCheckCopyMatch(match, position) {
  const finite = ['c', 's', 'tx', 'ty', 'angle', 'error'].every((name) => Number.isFinite(match?.[name]));
  if (
    !finite ||
    !Number.isInteger(match.base) ||
    match.base < 0 ||
    match.base > position ||
    !(match.error < BH_COPY_MAX_ERROR_MM) ||
    Math.abs(match.c * match.c + match.s * match.s - 1) > 1e-8
  ) {
    throw new Error('Invalid native copy identity');
  }
}

async function __velmoraCopyPlans(groups, normalizeImported, isCancelled) {
  const plans = [];
  const firstByKey = new Map(); // template key → {position, offset}
  const described = []; // {position, description}
  const identity = window.BrennholtCopyIdentity;
  groups.forEach((group, position) => {
    const trusted = bhTrustedCopy(group);
    const first = trusted ? firstByKey.get(trusted.key) : undefined;
    if (first && Number.isFinite(trusted.offset) && Number.isFinite(first.offset)) {
      plans.push({ base: first.position, own: true, dx: trusted.offset - first.offset, error: 0 });
      return;
    }
    if (trusted && !first) firstByKey.set(trusted.key, { position, offset: trusted.offset });
    plans.push({ base: position, root: position, guard: 0, signature: null });
    if (normalizeImported && typeof identity?.describe === 'function') {
      described.push({ position, description: identity.describe(group, bhUpm()) });
    }
  });

  if (described.length > 0) {
    const matches = await __velmoraNativeCopyIdentity(
      described.map((entry) => entry.description),
      isCancelled,
    );
    matches.forEach((match, i) => {
      bhCheckCopyMatch(match, i);
      const { position, description } = described[i];
      const base = described[match.base].position;
      plans[position] = { base, root: plans[base].root ?? base, guard: 0, signature: null, c: match.c, s: match.s, tx: match.tx, ty: match.ty, angle: match.angle, error: match.error };
      if (base === position && description) plans[position].signature = `COPY:${JSON.stringify(description)}`;
    });
  }

  plans.forEach((plan) => {
    if (plan.own) return;
    if (plan.base !== plan.root) throw new Error('Invalid copy plan');
  });
  plans.forEach((plan) => {
    if (!plan.own && plan.error > BH_COPY_EXACT_MM) plans[plan.base].guard = Math.max(plans[plan.base].guard, plan.error);
  });
  plans.forEach((plan) => {
    if (plan.own) plan.root = plans[plan.base].root ?? plan.base;
  });
  return plans;
}

// --- preparation -----------------------------------------------------------------------------

function bhCopyNormalization(plan, template, group, resMm) {
  const upm = bhUpm();
  const base = template.copyNormalization ?? __velmoraSvgMatrixIdentity();
  if (plan.own) {
    const dx = Math.round(plan.dx / resMm);
    const matrix = { ...base, e: base.e + (dx * resMm - base.a * plan.dx) * upm, f: base.f - base.b * plan.dx * upm };
    return { matrix, dx, dy: 0 };
  }
  const box = __velmoraTransformBBox(group);
  const dx = Math.round(box.x / upm / resMm - template.x);
  const dy = Math.round(box.y / upm / resMm - template.y);
  const { c, s, tx, ty } = plan;
  const matrix = { a: c, b: -s, c: s, d: c, e: (dx * resMm - c * tx - s * ty) * upm, f: (dy * resMm + s * tx - c * ty) * upm };
  return { matrix, dx, dy };
}

async function __velmoraPrepareIndependentParts(workspace, resMm, options = {}) {
  // `masks: false` leaves out the native masks, for callers that use the rasters only.
  const { fillOnly = false, isCancelled, masks: withMasks = true } = options;
  const cancelled = () => typeof isCancelled === 'function' && isCancelled() === true;
  const started = performance.now();
  const gap = bhGapMm();
  const groups = [...workspace.children].filter((child) => String(child.localName).toLowerCase() === 'g' && !child.classList.contains('bin'));
  const plans = await window.__velmoraCopyPlans(groups, Boolean(fillOnly), isCancelled);
  const rasterCache = { records: new Map(), hits: 0, frames: await bhPrerenderGroups(workspace, groups, plans, resMm, fillOnly) };
  const maskCalls = new Map(); // mask key → the pending native masks
  const queue = __velmoraCallQueue(BH_MASK_CALLS_IN_FLIGHT);
  const templates = new Map(); // group position → its record
  const stats = { uniqueMasks: 0, maskHits: 0, owned: 0, matched: 0 };

  // Every record with its raster first, each asking for its masks as soon as it has its raster:
  // several mask calls are in flight while the next records are drawn.
  const pending = [];
  for (let position = 0; position < groups.length; position++) {
    if (cancelled()) break;
    const group = groups[position];
    const plan = plans[position];
    let part;
    const template = plan.base !== position ? templates.get(plan.base) : undefined;
    if (template) {
      const { matrix, dx, dy } = bhCopyNormalization(plan, template, group, resMm);
      group.setAttribute('transform', __velmoraSvgMatrixText(matrix));
      part = {
        ...template,
        index: position,
        group,
        x: template.x + dx,
        y: template.y + dy,
        originalX: template.x + dx,
        originalY: template.y + dy,
        mask: template.mask.slice(),
        parent: null,
        copyNormalization: matrix,
      };
      if (plan.own) stats.owned++;
      else stats.matched++;
    } else {
      part = await window.__velmoraRasterizePart(workspace, group, resMm, position, fillOnly, rasterCache);
    }
    const familyPlan = plans[plan.root ?? plan.base] ?? plan;
    part.copyFamilySignature = familyPlan.signature ?? null;
    part.copyFamilyDeviation = Number(familyPlan.guard) || 0;
    const radius = Math.ceil((gap + 2 * part.copyFamilyDeviation) / resMm);
    let masks = null;
    if (withMasks) {
      const maskKey = JSON.stringify([part.w, part.h, radius, part.runs]);
      masks = maskCalls.get(maskKey);
      if (masks) stats.maskHits++;
      else {
        const record = part;
        masks = queue.run(() => window.__velmoraPrepareNativePartMask(record, radius, isCancelled));
        masks.catch(() => undefined); // awaited below, in order
        maskCalls.set(maskKey, masks);
        stats.uniqueMasks++;
      }
    }
    templates.set(position, part);
    pending.push({ part, radius, masks });
  }

  const parts = [];
  let lastYield = performance.now();
  try {
    for (const { part, radius, masks } of pending) {
      window.safeStatus?.({ uk: `${BH_MASK_PREP_LABEL.uk}: ${part.index + 1}/${groups.length}…`, en: `${BH_MASK_PREP_LABEL.en}: ${part.index + 1}/${groups.length}…` });
      if (masks) {
        const answer = await masks;
        Object.assign(part, {
          pad: radius,
          dw: answer.dw,
          dh: answer.dh,
          solidRuns: answer.solidRuns,
          dilatedRuns: answer.dilatedRuns,
          holeMask: answer.holeMask.slice(),
          holePixels: answer.holePixels,
        });
      }
      part.parent = null;
      __velmoraAttachSourceGeometryHash(part);
      parts.push(part);
      // Every fourth part the page may draw, once it has worked for a frame's time since it last did.
      if (parts.length % BH_PREPARE_YIELD_EVERY === 0 && performance.now() - lastYield >= BH_YIELD_SLICE_MS) {
        await __velmoraSleep();
        lastYield = performance.now();
      }
    }
  } finally {
    queue.clear();
  }

  const seconds = ((performance.now() - started) / 1000).toFixed(2);
  window.safeStatus?.(
    `MASK PREP · ${parts.length} parts · ${stats.uniqueMasks} unique masks · ${stats.maskHits} reused · ${rasterCache.hits} vector reuses · ` +
      `${stats.owned} owned copies · ${stats.matched} matched copies · ${seconds} s`,
  );
  return parts;
}
