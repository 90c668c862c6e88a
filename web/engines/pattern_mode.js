// Workbench page code: the repeating pattern on sheets. The largest family of identical parts
// gets a periodic lattice learned natively for one member (or taken from the learned-pattern
// cache in local storage); the lattice is then fitted onto as many sheets as the family needs:
// per sheet the native side ranks the best patterns at every allowed global angle, picks the
// winner and its frame, and the page refines the phase, compacts the rows and guards the real
// curve gap (pattern_bounds.js). All heavy work is the pattern commands'; this is their driver.

var __brennholtPatternSheets = null;
var __brennholtPatternExportSvg = null;

const BH_TC_OWNER = 'pattern:sheets';
const BH_TC_CACHE_KEY = 'BRENNHOLT_TILE_PATTERN_CACHE_V15';
const BH_TC_MAX_SHEETS = 100;
const BH_TC_STOP_MS = 100;
const BH_TC_UNAVAILABLE = 'Нативний Pattern доступний у програмі Brennholt.';
const BH_TC_GUARD_DEBUG_ANGLE = 180;
let bhTcLearningOpen = false;
// Raised by every run: a run that an immediate stop left unwinding learns from it that a newer
// run owns the mode, drops its late answers and leaves the newer run's state alone.
let bhTcRunGeneration = 0;

const bhTc = (id) => document.getElementById(id);

function bhTcLine(id) {
  let line = bhTc(id);
  if (!line) {
    line = document.createElement('div');
    line.id = id;
    bhTc('tilePatternTestPanel')?.prepend(line);
  }
  return line;
}

const bhTcState = (text) => {
  bhTcLine('tcState').textContent = text;
};

function bhTcProgress(value, label, indeterminate = false) {
  try {
    window.__bhSetResultProgress?.(value, label, indeterminate, BH_TC_OWNER);
  } catch (error) {
    console.warn('[Brennholt] pattern progress skipped', error);
  }
}

function bhTcResultLine(texts) {
  try {
    window.__bhSetResultLine?.(texts, BH_TC_OWNER);
  } catch (error) {
    console.warn('[Brennholt] pattern result line skipped', error);
  }
}

function bhTcStopped() {
  const error = new Error('stopped');
  error.bhStopped = true;
  return error;
}

// One pattern command; while it runs a stop request is repeated to the native side every
// 100 ms, and an answer that arrives after a stop request, or for a run a newer one replaced,
// is dropped as "stopped".
async function __tcInvoke(command, args) {
  const invoke = window.__BRENNHOLT__?.core?.invoke;
  if (typeof invoke !== 'function') throw new Error(BH_TC_UNAVAILABLE);
  const generation = bhTcRunGeneration;
  if (window.tcStopRequested === true) throw bhTcStopped();
  const timer = setInterval(() => {
    if (window.tcStopRequested === true) invoke('native_pattern_stop', {}).catch(() => undefined);
  }, BH_TC_STOP_MS);
  try {
    const answer = await invoke(command, args);
    if (window.tcStopRequested === true || generation !== bhTcRunGeneration) throw bhTcStopped();
    return answer;
  } finally {
    clearInterval(timer);
  }
}

// The raster geometry and settings of a run.
function __tcSettings() {
  const number = (id, fallback) => {
    const value = Number(bhTc(id)?.value);
    return Number.isFinite(value) ? value : fallback;
  };
  const res = number('postRes', 1);
  const resMm = Math.max(0.25, res > 0 ? res : 1);
  const gapMm = Math.max(0, number('gap', 0));
  const sheetW = number('sheetW', 0) > 0 ? number('sheetW', 0) : 2050;
  const sheetH = number('sheetH', 0) > 0 ? number('sheetH', 0) : 1525;
  const marginMm = Math.max(0, number('margin', 0));
  const safeW = sheetW - 2 * marginMm;
  const safeH = sheetH - 2 * marginMm;
  return {
    resMm,
    gapMm,
    gapPx: Math.max(0, Math.ceil(gapMm / resMm)),
    compactGapPx: Math.max(0, Math.ceil(gapMm / Math.max(0.05, resMm))),
    sheetW,
    sheetH,
    marginMm,
    safeW,
    safeH,
    GW: safeW / resMm,
    GH: safeH / resMm,
    patternCount: number('tcPatternCount', 5),
    phaseGrid: Math.max(2, number('tcPhaseGrid', 6)),
    freeGrowth: bhTc('tcFreeGrowth')?.checked === true,
    growthWindow: bhTc('tcGrowthWindow')?.value || 'auto',
    useCache: bhTc('tcUseCache')?.checked !== false,
  };
}

// The density window: the chosen millimetres, or six times the largest part side, to 25 mm,
// within 200 … 800.
function __tcGrowthWindowMm(part, settings) {
  if (settings.growthWindow !== 'auto') return Number(settings.growthWindow);
  const side = Math.max(1, Math.max(part.w, part.h) * Math.max(0.05, settings.resMm));
  return Math.min(800, Math.max(200, Math.round((side * 6) / 25) * 25));
}

function __tcOrientationKey() {
  const fixed = bhTc('fixedAxisAngle')?.value ?? '';
  return [
    `part=${window.__velmoraOrientationMode()}`,
    `|search=${window.__velmoraRotationSearchMode()}`,
    `|eq180=${window.__velmoraOrientation180() ? 1 : 0}`,
    `|fixed=${fixed}`,
    `|rel=${window.__velmoraPatternRelativeAngles().join(',')}`,
    `|glob=${window.__velmoraPatternGlobalAngles().join(',')}`,
  ].join('');
}

function __tcInputStamp(settings) {
  return JSON.stringify([
    window.sourceText ?? '',
    settings.sheetW,
    settings.sheetH,
    settings.marginMm,
    settings.gapMm,
    bhTc('postRes')?.value ?? '',
    settings.phaseGrid,
    settings.patternCount,
    settings.freeGrowth,
    __tcOrientationKey(),
    window.__velmoraAllowPartNesting?.() === true,
  ]);
}

// --- families ----------------------------------------------------------------------------------

const BH_TC_DRAWABLE = 'path,polygon,polyline,rect,circle,ellipse,line';

function bhTcPartNodes(part) {
  const archive = window.sourceArchive;
  const proxy = part.group?.hasAttribute('data-brennholt-group-proxy');
  if (archive?.mappingReady && !proxy) {
    const own = archive.items[archive.physicalParts?.[part.index]?.sourceIndices?.[0] ?? part.index]?.node;
    if (own) return [own];
  }
  return [...(part.group?.querySelectorAll(BH_TC_DRAWABLE) ?? [])];
}

// The part raster as the pattern commands read it: one byte per pixel, 1 for material.
function bhTcMaskPixels(part) {
  return Array.from(part.mask ?? [], (value) => (value ? 1 : 0));
}

const BH_TC_MASKS_PER_TURN = 8;

function bhTcSameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function bhTcMaskHash(mask) {
  let hash = 0x811c9dc5;
  for (let i = 0; i < mask.length; i++) hash = Math.imul(hash ^ mask[i], 0x01000193);
  return hash >>> 0;
}

// The rasters of the families request. Copies of one part have equal rasters: each distinct
// one is written out once and shared by every copy in the request, and the page draws between
// every few parts, so that hundreds of copies of a large letter neither hold the page while
// their pixels are written nor keep a click of STOP waiting.
async function bhTcFamilyMasks(parts) {
  const share = window.__BRENNHOLT__?.core?.sharedJson;
  const known = new Map(); // size and hash → [{mask, value}]
  const masks = [];
  for (const [position, part] of parts.entries()) {
    if (position > 0 && position % BH_TC_MASKS_PER_TURN === 0) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      if (window.tcStopRequested === true) throw bhTcStopped();
    }
    const mask = part.mask ?? new Uint8Array(0);
    const key = `${part.w}x${part.h}:${bhTcMaskHash(mask)}`;
    const candidates = known.get(key) ?? [];
    let entry = candidates.find((candidate) => bhTcSameBytes(candidate.mask, mask));
    if (!entry) {
      const pixels = bhTcMaskPixels(part);
      entry = { mask, value: typeof share === 'function' ? share(pixels) : pixels };
      candidates.push(entry);
      known.set(key, candidates);
    }
    masks.push(entry.value);
  }
  return masks;
}

async function __tcLargestFamily(parts) {
  const upm = Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1;
  const paths = await __tcInvoke('native_pattern_family', {
    request: {
      mode: 'paths',
      upm,
      groups: parts.map((part) => bhTcPartNodes(part).map((node) => ({ tag: bhLocalName(node), d: bhLocalName(node) === 'path' ? node.getAttribute('d') : null }))),
    },
  });
  const signatures = paths?.signatures;
  if (!Array.isArray(signatures) || signatures.length !== parts.length || signatures.some((s) => s !== null && typeof s !== 'string')) {
    throw new Error('Invalid native Pattern signatures');
  }
  const loops = (part) =>
    bhTcPartNodes(part)
      .map((node) => ({ tag: bhLocalName(node), points: window.SvgParser.polygonify(node).map((p) => ({ x: p.x, y: p.y })) }))
      .filter((loop) => loop.points.length >= 2 && loop.points.every((p) => Number.isFinite(p.x) && Number.isFinite(p.y)));
  const masks = await bhTcFamilyMasks(parts);
  const answer = await __tcInvoke('native_pattern_family', {
    request: {
      mode: 'families',
      upm,
      parts: parts.map((part, i) => {
          const signature = part.copyFamilySignature ?? signatures[i];
          return {
            signature: signature ?? null,
            loops: signature ? [] : loops(part),
            w: part.w,
            h: part.h,
            count: part.count,
            mask: masks[i],
            areaMm2: Number(part.areaMm2) || 0,
          };
        }),
    },
  });
  if (!Array.isArray(answer?.families) || !Array.isArray(answer.rasterHashes) || answer.rasterHashes.length !== parts.length) {
    throw new Error('Invalid native Pattern families');
  }
  const owner = new Map();
  const families = answer.families.map((family) => {
    if (typeof family?.signature !== 'string' || !['VECTOR', 'RASTER'].includes(family.signatureMode) || !Array.isArray(family.indices) || family.indices.length === 0) {
      throw new Error('Invalid Pattern family members');
    }
    for (const index of family.indices) {
      if (!Number.isInteger(index) || index < 0 || index >= parts.length || owner.has(index)) throw new Error('Invalid Pattern family membership');
      owner.set(index, family);
    }
    return {
      signature: family.signature,
      signatureMode: family.signatureMode,
      parts: family.indices.map((index) => parts[index]),
      rasterSignature: answer.rasterHashes[family.indices[0]],
    };
  });
  if (owner.size !== parts.length) throw new Error('Incomplete Pattern family membership');
  return families;
}

// --- learning and its cache --------------------------------------------------------------------

function __tcCacheKey(family, settings, windowMm) {
  return `tc36|${family.signature}|raster=${family.rasterSignature}|res=${settings.resMm}|gap=${settings.gapPx}|fg=${settings.freeGrowth ? 1 : 0}|gw=${windowMm}|${__tcOrientationKey()}`;
}

function bhTcReadCache() {
  try {
    const parsed = JSON.parse(window.localStorage.getItem(BH_TC_CACHE_KEY) || '{}');
    return parsed && typeof parsed === 'object' ? parsed : {};
  } catch {
    return {};
  }
}

function bhTcWriteCache(key, learned) {
  try {
    const cache = bhTcReadCache();
    const { patterns, pairs, checks, latticeTests, rawPairs, gapRecovery, gapContinuation } = learned;
    cache[key] = { patterns, pairs, checks, latticeTests, rawPairs, gapRecovery, gapContinuation, createdAt: Date.now() };
    window.localStorage.setItem(BH_TC_CACHE_KEY, JSON.stringify(cache));
  } catch (error) {
    window.__bhDebugLog?.('warn', `PATTERN CACHE WRITE FAILED · ${String(error?.message ?? error)}`);
  }
}

function bhTcTrig() {
  return Array.from({ length: 720 }, (_, i) => {
    const r = (i * 0.5 * Math.PI) / 180;
    return { c: Math.cos(r), s: Math.sin(r), cc: Math.cos(-r), ss: Math.sin(-r) };
  });
}

async function __tcLearnPattern(part, settings, windowMm) {
  const events = window.__BRENNHOLT__?.event;
  const unlisten = [];
  const onProgress = ({ payload }) => {
    const phase = String(payload?.phase ?? '');
    const percent = Math.round(100 * Math.min(1, Math.max(0, Number(payload?.progress) || 0)));
    bhTcState(`learn · ${phase} ${percent}%`);
    bhTcProgress(8 + Math.min(72, 0.72 * percent), `Патерн · ${phase} ${percent}%`);
  };
  try {
    if (events?.listen) {
      unlisten.push(await events.listen('native-pattern-progress', onProgress));
      unlisten.push(await events.listen('native-pattern-debug', ({ payload }) => window.__bhDebugLog?.('info', `PATTERN DEBUG · ${JSON.stringify(payload)}`)));
    }
    bhTcLearningOpen = true;
    const answer = await __tcInvoke('native_pattern_pipeline', {
      request: {
        w: part.w,
        h: part.h,
        mask: bhTcMaskPixels(part),
        area: part.count,
        gapPx: settings.gapPx,
        resMm: settings.resMm,
        maxPairs: 36,
        maxPatterns: 12,
        relAngles: window.__velmoraPatternRelativeAngles(),
        freeGrowth: settings.freeGrowth,
        growthWindowMm: windowMm,
        trig: bhTcTrig(),
        debug: false,
        debugAngle: BH_TC_GUARD_DEBUG_ANGLE,
      },
    });
    bhTcLearningOpen = false;
    if (!Array.isArray(answer?.patterns) || !Array.isArray(answer.pairs) || !Number.isInteger(answer.checks)) throw new Error('Invalid native Pattern pipeline result');
    return answer;
  } finally {
    for (const stop of unlisten) if (typeof stop === 'function') stop();
  }
}

// --- one sheet ----------------------------------------------------------------------------------

const bhTcNorm = (angle) => ((Number(angle) % 360) + 360) % 360;
const bhTcRotate = (v, degrees) => {
  const r = (degrees * Math.PI) / 180;
  return { dx: v.dx * Math.cos(r) - v.dy * Math.sin(r), dy: v.dx * Math.sin(r) + v.dy * Math.cos(r) };
};

function bhTcRotatedBox(part, angle) {
  const r = (angle * Math.PI) / 180;
  const c = Math.abs(Math.cos(r));
  const s = Math.abs(Math.sin(r));
  return { w: part.w * c + part.h * s, h: part.w * s + part.h * c };
}

// The raster variant of the part alone at an angle with the gap as pad, cached per part.
const bhTcVariantCache = new WeakMap();
async function __tcVariant(part, angle, gapPx) {
  const key = `${bhTcNorm(angle).toFixed(4)}|g${gapPx}`;
  if (!bhTcVariantCache.has(part)) bhTcVariantCache.set(part, new Map());
  const cache = bhTcVariantCache.get(part);
  if (!cache.has(key)) {
    const pending = window.__velmoraNativeClusterVariants([part], [angle], () => window.tcStopRequested === true).then(([variant]) => ({ angle, w: variant.w, h: variant.h, p: variant.parts[0], pad: gapPx }));
    pending.catch(() => cache.delete(key));
    cache.set(key, pending);
  }
  return cache.get(key);
}

function bhTcRawVariant(variant) {
  const p = variant.p;
  return { w: variant.w, h: variant.h, x: p.x, y: p.y, pad: variant.pad, rawRaster: { w: p.w, h: p.h, runs: p.runs } };
}

// The motif at global angle A with exact bounds on each copy.
async function bhTcMotif(pattern, part, angle, resMm) {
  const basis = Array.isArray(pattern.basis) && pattern.basis.length > 0 ? pattern.basis : [{ cx: part.w / 2, cy: part.h / 2, angle: 0 }];
  const copies = basis.map((copy) => {
    const turned = bhTcRotate({ dx: copy.cx, dy: copy.cy }, angle);
    const copyAngle = bhTcNorm(Number(copy.angle) + angle);
    const box = bhTcRotatedBox(part, copyAngle);
    return { cx: turned.dx, cy: turned.dy, angle: copyAngle, w: box.w, h: box.h };
  });
  return window.BrennholtPatternBounds ? window.BrennholtPatternBounds.basis(part, copies, resMm) : copies;
}

// Lattice vectors are {dx, dy} on the page and in the learned patterns; the fit and layout
// records carry them as points {x, y}.
const bhTcPoint = (v) => ({ x: v.dx, y: v.dy });
const bhTcVector = (p) => (p && Number.isFinite(p.x) && Number.isFinite(p.y) ? { dx: p.x, dy: p.y } : null);

const bhTcBasisRecord = (copy) => {
  const record = { cx: copy.cx, cy: copy.cy, angle: copy.angle, w: copy.w, h: copy.h };
  if (copy.bounds) record.bounds = copy.bounds;
  return record;
};

async function __tcFitOne(pattern, part, angle, remaining, settings) {
  const v1 = bhTcRotate(pattern.v1, angle);
  const v2 = bhTcRotate(pattern.v2, angle);
  const motif = await bhTcMotif(pattern, part, angle, settings.resMm);
  const variants = [];
  const orth = Math.abs(angle / 90 - Math.round(angle / 90)) < 1e-9;
  if (!orth && [v1.dx, v1.dy, v2.dx, v2.dy].some((value) => Math.abs(value) < 1.5)) {
    for (const copy of motif) variants.push(bhTcRawVariant(await __tcVariant(part, copy.angle, settings.gapPx)));
  }
  const answer = await __tcInvoke('native_pattern_layout', {
    request: {
      fit: {
        partW: part.w,
        partH: part.h,
        familyCount: remaining,
        sheetW: settings.GW,
        sheetH: settings.GH,
        v1: bhTcPoint(v1),
        v2: bhTcPoint(v2),
        basis: motif.map(bhTcBasisRecord),
        phaseGrid: settings.phaseGrid,
      },
      angle,
      variants,
    },
  });
  const cells = settings.phaseGrid * settings.phaseGrid;
  const fitV1 = bhTcVector(answer?.fitV1);
  const fitV2 = bhTcVector(answer?.fitV2);
  if (
    !Array.isArray(answer?.placed) ||
    answer.count !== answer.placed.length ||
    !Number.isInteger(answer.phaseIndex) ||
    answer.phaseIndex < 0 ||
    answer.phaseIndex >= cells ||
    typeof answer.refitApplied !== 'boolean' ||
    !fitV1 ||
    !fitV2
  ) {
    throw new Error('Invalid native Pattern layout');
  }
  return {
    ...answer,
    fitV1,
    fitV2,
    pattern,
    angle,
    pu: Math.floor(answer.phaseIndex / settings.phaseGrid),
    pv: answer.phaseIndex % settings.phaseGrid,
    basisCount: motif.length,
    rawFitV1: v1,
    rawFitV2: v2,
  };
}

function bhTcCheckFit(answer, refinement, phaseGrid) {
  const limit = refinement ? 24 : phaseGrid * phaseGrid;
  if (
    !Array.isArray(answer?.placed) ||
    !Number.isInteger(answer.phaseIndex) ||
    answer.phaseIndex < 0 ||
    answer.phaseIndex >= limit ||
    answer.count !== answer.placed.length ||
    !(answer.capacity >= answer.count)
  ) {
    throw new Error('Invalid native Pattern result');
  }
  if (refinement && (typeof answer.refinementAccepted !== 'boolean' || !Number.isFinite(answer.phaseFu) || !Number.isFinite(answer.phaseFv))) {
    throw new Error('Invalid native Pattern refinement');
  }
  return answer;
}

// The native phase search of a candidate's lattice (used by the refinement and the gap guard).
async function __tcPatternFit(fit, phaseGrid) {
  const answer = await __tcInvoke('native_pattern_fit', { request: { ...fit, v1: bhTcPoint(fit.v1), v2: bhTcPoint(fit.v2) } });
  return bhTcCheckFit(answer, Boolean(fit.phaseCenter), phaseGrid);
}

async function __tcFinePhaseRefine(candidate, part, remaining, settings) {
  const motif = await bhTcMotif(candidate.pattern, part, candidate.angle, settings.resMm);
  const answer = await __tcPatternFit(
    {
      partW: part.w,
      partH: part.h,
      familyCount: remaining,
      sheetW: settings.GW,
      sheetH: settings.GH,
      v1: candidate.fitV1,
      v2: candidate.fitV2,
      basis: motif.map(bhTcBasisRecord),
      phaseGrid: settings.phaseGrid,
      phaseCenter: [candidate.pu / settings.phaseGrid, candidate.pv / settings.phaseGrid],
      refinementBase: { count: candidate.count, capacity: candidate.capacity, usedW: candidate.usedW, usedH: candidate.usedH },
    },
    settings.phaseGrid,
  );
  return answer.refinementAccepted ? { ...candidate, ...answer, phaseRefined: true } : candidate;
}

async function __tcFiniteEdgeCompact(candidate, part, settings) {
  if ((candidate.placed?.length ?? 0) < 2) return candidate;
  const variants = [];
  const indexOf = new Map();
  const items = [];
  for (const placement of candidate.placed) {
    const key = bhTcNorm(placement.angle).toFixed(4);
    if (!indexOf.has(key)) {
      indexOf.set(key, variants.length);
      variants.push(bhTcRawVariant(await __tcVariant(part, placement.angle, settings.compactGapPx)));
    }
    const box = bhTcRotatedBox(part, placement.angle);
    items.push({ x: placement.x, y: placement.y, cx: placement.cx, cy: placement.cy, w: box.w, h: box.h, variant: indexOf.get(key) });
  }
  const answer = await __tcInvoke('native_pattern_compact', { request: { items, variants, gapPx: settings.compactGapPx, deriveSolid: true } });
  if (!Array.isArray(answer?.placed) || answer.placed.length !== items.length || answer.placed.some((p) => !Number.isFinite(p?.x) || !Number.isFinite(p?.cx))) {
    throw new Error('Invalid native Pattern compaction result');
  }
  const compacted = { ...candidate, ...answer, placed: candidate.placed.map((p, i) => ({ ...p, x: answer.placed[i].x, cx: answer.placed[i].cx })) };
  const bounds = window.BrennholtPatternBounds;
  // The rows slide on the raster: a slide that brings two real outlines under the gap, where
  // the lattice kept it, is not taken.
  if (bounds && !bounds.inside(compacted, part, settings.resMm, settings.GW, settings.GH)) return candidate;
  if (bounds && bounds.separated(compacted, part, settings.resMm, settings.gapMm) === false && bounds.separated(candidate, part, settings.resMm, settings.gapMm) !== false) return candidate;
  return compacted;
}

async function __tcFitPatterns(patterns, part, remaining, settings) {
  const portfolio = await __tcInvoke('native_pattern_policy', { request: { mode: 'finite_portfolio', list: patterns, limit: settings.patternCount } });
  if (!Array.isArray(portfolio)) throw new Error('Invalid finite Pattern policy');
  const selected = portfolio;
  const candidates = [];
  let materialRejected = 0;
  let tests = 0;
  const angles = window.__velmoraPatternGlobalAngles();
  for (const pattern of selected) {
    for (const angle of angles) {
      if (!window.__velmoraPatternAllowedAtGlobal(pattern, angle)) {
        materialRejected++;
        continue;
      }
      candidates.push(await __tcFitOne(pattern, part, angle, remaining, settings));
      tests += settings.phaseGrid * settings.phaseGrid;
    }
  }
  const winners = await __tcInvoke('native_pattern_policy', {
    request: {
      mode: 'fit_winners',
      list: candidates.map((c) => ({ capacity: c.capacity, count: c.count, usedW: c.usedW, usedH: c.usedH, density: Number(c.pattern.density) || 0, angle: c.angle })),
    },
  });
  const pick = Array.isArray(winners) ? winners[0] : null;
  const valid = (i) => i === null || (Number.isInteger(i) && i >= 0 && i < candidates.length);
  if (!pick || !valid(pick.any) || !valid(pick.clean)) throw new Error('Invalid native Pattern winner');
  const slots = ['any', 'clean'].filter((slot) => pick[slot] !== null);
  let best = null;
  if (slots.length > 0) {
    const frame = await __tcInvoke('native_pattern_policy', {
      request: {
        mode: 'frame_choice',
        list: slots.map((slot) => {
          const c = candidates[pick[slot]];
          return { slot, angle: c.angle, count: c.count, usedW: c.usedW, usedH: c.usedH };
        }),
      },
    });
    const choice = Array.isArray(frame) ? frame[0] : null;
    if (choice) {
      if (!slots.includes(choice.slot)) throw new Error('Invalid Pattern frame choice');
      const { slot, ...rest } = choice;
      best = { ...candidates[pick[slot]], ...rest };
    }
  }
  if (best && window.tcStopRequested !== true) {
    best = await __tcFinePhaseRefine(best, part, remaining, settings);
    best = await __tcFiniteEdgeCompact(best, part, settings);
    if (window.BrennholtPatternBounds) {
      best = await window.BrennholtPatternBounds.finish(best, part, remaining, settings.resMm, { w: settings.GW, h: settings.GH, gapMm: settings.gapMm }, settings.phaseGrid);
    }
  }
  const tested = (test) => selected.filter(test).length;
  return {
    best,
    tests,
    angles,
    phaseGrid: settings.phaseGrid,
    safeW: settings.safeW,
    safeH: settings.safeH,
    selected: selected.length,
    testedB1: tested((p) => (Number(p.basisCount) || p.basis?.length || 1) === 1),
    testedB2: tested((p) => (Number(p.basisCount) || p.basis?.length || 1) === 2),
    testedG: tested((p) => String(p.source ?? '').includes('FREE GROWTH') || (Number(p.basisCount) || p.basis?.length || 1) > 2),
    materialRejected,
  };
}

// --- drawings ------------------------------------------------------------------------------------

function bhTcSheetSvg(fit, part, settings) {
  const u = Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1;
  const { sheetW: W, sheetH: H, marginMm: M } = settings;
  const svg = bhSvgElement('svg', { xmlns: BH_SVG_NS, viewBox: `0 0 ${W * u} ${H * u}`, width: `${W}mm`, height: `${H}mm`, 'data-velmora-tile-lab': '1' });
  svg.append(
    bhSvgElement('rect', { x: 0, y: 0, width: W * u, height: H * u, fill: '#ffffff' }),
    bhSvgElement('rect', { x: M * u, y: M * u, width: (W - 2 * M) * u, height: (H - 2 * M) * u, fill: '#edf2f7', stroke: '#94a3b8' }),
  );
  for (const placement of fit.best?.placed ?? []) {
    const group = __fsPlacedPartGroup({ x: placement.x, y: placement.y, angle: placement.angle, item: { part } }, settings.resMm, M, 'tc-part');
    if (group) svg.append(group);
  }
  return svg;
}

// The sheets side by side; every placement assigned to the family's parts in order.
function bhTcExportSvg(fits, family, settings) {
  const u = Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1;
  const { sheetW: W, sheetH: H, marginMm: M } = settings;
  const N = fits.length;
  const root = bhSvgElement('svg', {
    xmlns: BH_SVG_NS,
    viewBox: `0 0 ${W * N * u} ${H * u}`,
    width: `${W * N}mm`,
    height: `${H}mm`,
    'data-brennholt-pattern-multisheet': '1',
    'data-velmora-combined-width-mm': W * N,
    'data-velmora-sheet-count': N,
  });
  let next = 0;
  fits.forEach((fit, i) => {
    for (const placement of fit.best?.placed ?? []) {
      const part = family.parts[next++];
      if (!part) return;
      const group = __fsPlacedPartGroup({ x: placement.x, y: placement.y, angle: placement.angle, item: { part } }, settings.resMm, M, 'tc-part');
      if (!group) continue;
      group.replaceChildren();
      group.setAttribute('transform', `translate(${i * W * u} 0) ${group.getAttribute('transform')}`);
      group.setAttribute('data-velmora-x-mm', String(Number(group.getAttribute('data-velmora-x-mm')) + i * W));
      group.setAttribute('data-velmora-sheet', String(i + 1));
      root.append(group);
    }
  });
  return next === family.parts.length ? root : null;
}

// --- the run -------------------------------------------------------------------------------------

function bhTcOtherSolverBusy() {
  return ['running', 'tivverRunning', 'irRunning', 'fsRunning'].some((flag) => window[flag] === true);
}

// While a pattern run goes on the other modes' run controls are off; afterwards each mode
// redraws its own by its rules.
function bhTcSyncControls() {
  const run = bhTc('tcRun');
  if (run) run.disabled = window.__brennholtSourceReady !== true || window.tcRunning === true;
  const stop = bhTc('tcStop');
  if (stop) stop.disabled = window.tcRunning !== true;
  if (window.tcRunning === true) {
    for (const id of ['tivverRunBtn', 'fsRun', 'rectRun', 'irRun']) {
      const control = bhTc(id);
      if (control) control.disabled = true;
    }
    return;
  }
  const tivver = bhTc('tivverRunBtn');
  if (tivver) tivver.disabled = window.__brennholtSourceReady !== true;
  for (const redraw of ['__fsUpdateButtons', '__irUpdateButtons']) {
    try {
      window[redraw]?.();
    } catch (error) {
      console.warn(`[Brennholt] ${redraw} skipped`, error);
    }
  }
}

async function __tcRun() {
  if (window.tcRunning === true || window.__brennholtSourceReady !== true) return;
  const selected = bhTc('solverMode')?.value === 'pattern';
  __brennholtPatternSheets = null;
  __brennholtPatternExportSvg = null;
  const exportButton = bhTc('export');
  if (selected && exportButton) exportButton.disabled = true;
  if (bhTcOtherSolverBusy()) {
    window.safeStatus?.('TILE LAB: інший solver зараз працює. Зупини його перед тестом.', 'warn');
    return;
  }
  window.tcStopRequested = false;
  window.tcRunning = true;
  const generation = ++bhTcRunGeneration;
  bhTcSyncControls();
  bhTcProgress(5, 'Патерн · підготовка…', true);
  window.safeStatus?.({ uk: 'Патерн · підготовка…', en: 'Pattern · preparing…' });
  bhTcState('preparing…');
  const settings = __tcSettings();
  const stamp = __tcInputStamp(settings);
  try {
    const { workspace } = window.buildIndependentWorkspace();
    const parts = await window.__velmoraPrepareIndependentParts(workspace, settings.resMm, { fillOnly: true, isCancelled: () => window.tcStopRequested === true });
    for (const part of parts) part.parent = null;
    if (window.tcStopRequested === true) throw bhTcStopped();
    bhTcState('families…');
    const families = await __tcLargestFamily(parts);
    const family = families[0];
    if (!family || family.parts.length < 2) throw new Error('Не знайдено хоча б 2 однакових деталей');
    const part = family.parts[0];
    const F = family.parts.length;
    const P = parts.length;
    const windowMm = __tcGrowthWindowMm(part, settings);
    const key = __tcCacheKey(family, settings, windowMm);
    let learned = settings.useCache ? bhTcReadCache()[key] : null;
    const cacheHit = Boolean(learned && Array.isArray(learned.patterns) && learned.patterns.length > 0);
    if (cacheHit) window.__bhDebugLog?.('good', `CACHE HIT · ${key}`);
    else {
      learned = await __tcLearnPattern(part, settings, windowMm);
      if (learned.patterns.length === 0) throw new Error(`PAIR/LATTICE: identical family знайдена (${F}), але 2D pattern не побудовано · pair candidates ${learned.pairs.length}`);
      bhTcWriteCache(key, learned);
    }
    bhTcProgress(84, 'Патерн · розкладка на листи…');
    window.safeStatus?.({ uk: 'Патерн · розкладка на листи…', en: 'Pattern · laying out the sheets…' });
    const fits = [];
    let remaining = F;
    while (remaining > 0 && window.tcStopRequested !== true) {
      if (fits.length >= BH_TC_MAX_SHEETS) throw new Error('Pattern: понад 100 листів, зупинено захистом');
      const sheetNo = fits.length + 1;
      bhTcState(`лист ${sheetNo}…`);
      const fit = await __tcFitPatterns(learned.patterns, part, remaining, settings);
      if (window.tcStopRequested === true) throw bhTcStopped();
      if (__tcInputStamp(__tcSettings()) !== stamp) throw new Error('Pattern: налаштування або макет змінилися — повторіть розрахунок.');
      const count = Math.min(remaining, fit.best?.count ?? 0);
      if (!fit.best || count <= 0) throw new Error(`Pattern: лист ${sheetNo} не прийняв жодної деталі`);
      if (fit.best.placed.length > count) fit.best = { ...fit.best, placed: fit.best.placed.slice(0, count), count };
      fits.push(fit);
      remaining -= count;
      window.safeStatus?.(
        { uk: `ПОВТОРЮВАНИЙ ПАТЕРН · лист ${sheetNo}: ${count} деталей · залишилось ${remaining}`, en: `REPEATING PATTERN · sheet ${sheetNo}: ${count} parts · ${remaining} left` },
        remaining > 0 ? 'warn' : 'good',
      );
    }
    if (window.tcStopRequested === true) throw bhTcStopped();
    const sheets = fits.map((fit) => ({ svg: bhTcSheetSvg(fit, part, settings), count: fit.best.placed.length, usedW: fit.best.usedW * settings.resMm }));
    window.__velmoraShowMultiSheetSvgs('tcViewer', sheets, 'sheet');
    __brennholtPatternSheets = fits;
    if (F === P) __brennholtPatternExportSvg = bhTcExportSvg(fits, family, settings);
    else {
      window.safeStatus?.(
        {
          uk: `ПАТЕРН: export вимкнено — патерн охоплює ${F}/${P} деталей; решта типів ще не розкладені`,
          en: `PATTERN: export disabled — the pattern covers ${F}/${P} parts; the other kinds are not laid out yet`,
        },
        'warn',
      );
    }
    if (bhTc('solverMode')?.value === 'pattern' && exportButton) exportButton.disabled = !__brennholtPatternExportSvg;
    bhTcResultLine({ uk: `${fits.length} лист(и) · ${F}/${P} деталей`, en: `${fits.length} sheet(s) · ${F}/${P} parts` });
    const learnedFrom = cacheHit ? 'pattern cache' : 'new learned pattern';
    const line = {
      uk: `ПОВТОРЮВАНИЙ ПАТЕРН готово · ${fits.length} лист(и) · ${F}/${F} identical · ${learnedFrom}`,
      en: `REPEATING PATTERN done · ${fits.length} sheet(s) · ${F}/${F} identical · ${learnedFrom}`,
    };
    if (F === P) window.safeStatus?.(line, 'good');
    bhTcState('done');
    bhTcProgress(100, 'готово');
  } catch (error) {
    if (generation !== bhTcRunGeneration) return;
    __brennholtPatternExportSvg = null;
    const stopped = error?.bhStopped === true || window.tcStopRequested === true || __velmoraIsStopError(error);
    bhTcProgress(0, stopped ? 'зупинено' : 'помилка');
    if (stopped) {
      bhTcState('stopped');
      window.safeStatus?.('TILE LAB stopped', 'warn');
    } else {
      bhTcState('error');
      window.safeStatus?.(`TILE LAB: ${String(error?.message ?? error)}`, 'bad');
    }
  } finally {
    if (generation === bhTcRunGeneration) {
      if (bhTcLearningOpen) {
        bhTcLearningOpen = false;
        window.__BRENNHOLT__?.core?.invoke?.('native_pattern_stop', {})?.catch?.(() => undefined);
      }
      window.tcRunning = false;
      bhTcSyncControls();
      window.dispatchEvent(new CustomEvent('brennholt:solver-idle'));
    }
  }
}

function bhTcStopClick() {
  if (window.tcRunning !== true) return;
  window.tcStopRequested = true;
  bhTcState('stopping…');
  window.__BRENNHOLT__?.core?.invoke?.('native_pattern_stop', {})?.catch?.(() => undefined);
}

function bhTcInstall() {
  const run = bhTc('tcRun');
  if (!run || run.dataset.bhPattern === '1') return;
  run.dataset.bhPattern = '1';
  run.addEventListener('click', () => window.__tcRun());
  bhTc('tcStop')?.addEventListener('click', () => bhTcStopClick());
  window.addEventListener('brennholt:source-ready', () => {
    __brennholtPatternSheets = null;
    __brennholtPatternExportSvg = null;
    bhTc('tcViewer')?.replaceChildren(Object.assign(document.createElement('div'), { textContent: 'Новий SVG завантажено. Натисни LEARN + RUN TILE.' }));
    bhTcSyncControls();
  });
  bhTcSyncControls();
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', bhTcInstall, { once: true });
else bhTcInstall();
