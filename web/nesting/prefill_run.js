// Workbench page code: the PRE-FILL run. Small parts and clusters go into the holes of larger
// parts. With distinct quarter-turn angles the whole sheet goes to the native PRE-FILL engine in
// one call; its answer is checked in depth and its placements are replayed on the page's own
// part records and SVG groups, with everything restored when anything fails. Other angle sets
// go to the step-by-step script loop (prefill_steps.js). Also the cluster operations both use:
// bounds, moves, quarter turns of groups and rasters, and snapshots.

const BH_PREFILL_PROGRESS_EVENT = 'native-prefill-progress';
const BH_PREFILL_MAX_SIDE = 32768;
const BH_PREFILL_NEAR_MISS_LIST = 80;
let bhPrefillJobCounter = 0;

const bhPrefillUpm = () => (Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1);
const bhPrefillSafe = (value) => Number.isSafeInteger(value);
const bhPrefillWhole = (value) => Number.isSafeInteger(value) && value >= 0;

function __velmoraPrefillSearchMode() {
  return window.benchmarkPrefillSearchOverride ?? 'fast';
}

function __velmoraSmartFineBudgetSec() {
  if (window.benchmarkSmartFineOverride !== undefined && window.benchmarkSmartFineOverride !== null) return Math.max(0, Number(window.benchmarkSmartFineOverride) || 0);
  const value = Number(document.getElementById('prefillFine')?.value);
  return Number.isFinite(value) ? Math.max(0, value) : 0;
}

// The zero record of a PRE-FILL run without the fine stage.
function bhPrefillNoFineRecord() {
  return { enabled: false, budgetSec: 0, elapsedMs: 0, accepted: 0, pairPlans: 0, pairsTried: 0, angleVariants: 0, positionTests: 0, correctionRejects: 0, budgetHit: false, acceptedByAngle: {} };
}

// --- cluster operations --------------------------------------------------------------------------

function __velmoraClusterBounds(cluster) {
  const x = Math.min(...cluster.map((p) => p.x));
  const y = Math.min(...cluster.map((p) => p.y));
  const right = Math.max(...cluster.map((p) => p.x + p.w));
  const bottom = Math.max(...cluster.map((p) => p.y + p.h));
  return { x, y, w: right - x, h: bottom - y, right, bottom, area: cluster.reduce((sum, p) => sum + (Number(p.areaMm2) || 0), 0) };
}

function __velmoraIsDescendant(part, host) {
  for (let parent = part?.parent; parent; parent = parent.parent) if (parent === host) return true;
  return false;
}

function __velmoraDescendants(parts, host) {
  return parts.filter((part) => __velmoraIsDescendant(part, host));
}

function bhPrefillGroupMatrix(group) {
  const text = group.getAttribute('transform');
  return text && text.trim() !== '' ? __velmoraSvgTransformMatrix(text) : __velmoraSvgMatrixIdentity();
}

function __velmoraShiftGroup(group, dx, dy) {
  if (Math.abs(dx) < 1e-9 && Math.abs(dy) < 1e-9) return;
  const text = group.getAttribute('transform');
  if (text && text.trim() !== '') {
    const m = __velmoraSvgTransformMatrix(text);
    group.setAttribute('transform', `matrix(${m.a} ${m.b} ${m.c} ${m.d} ${m.e + dx} ${m.f + dy})`);
  } else group.setAttribute('transform', `translate(${dx} ${dy})`);
}

function __velmoraMoveCluster(cluster, dx, dy, resMm) {
  const u = bhPrefillUpm();
  for (const part of cluster) {
    if (part.group) __velmoraShiftGroup(part.group, dx * resMm * u, dy * resMm * u);
    part.x += dx;
    part.y += dy;
  }
}

function __velmoraPrependMatrixToGroup(group, r) {
  const m = __velmoraSvgMatrixMultiply(r, bhPrefillGroupMatrix(group));
  group.setAttribute('transform', `matrix(${m.a} ${m.b} ${m.c} ${m.d} ${m.e} ${m.f})`);
}

function __velmoraGlobalMatrixForOrthRotation(box, angle, resMm) {
  return __velmoraGlobalMatrixForAnyRotation(box, Math.round(__velmoraNormDeg(angle) / 90) * 90, resMm);
}

// Pixel (x, y) to (h − 1 − y, x) for a quarter turn clockwise on screen (y down), and so on.
function __velmoraRotateMaskOrth(mask, w, h, angle) {
  const q = ((Math.round(Number(angle) / 90) % 4) + 4) % 4;
  if (q === 0) return { mask: mask.slice(), w, h };
  const odd = q % 2 === 1;
  const W = odd ? h : w;
  const H = odd ? w : h;
  const out = new Uint8Array(W * H);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const value = mask[y * w + x];
      if (!value) continue;
      let nx;
      let ny;
      if (q === 1) [nx, ny] = [h - 1 - y, x];
      else if (q === 2) [nx, ny] = [w - 1 - x, h - 1 - y];
      else [nx, ny] = [y, w - 1 - x];
      out[ny * W + nx] = value;
    }
  }
  return { mask: out, w: W, h: H };
}

function __velmoraRotateClusterOrthogonal(cluster, angle, resMm) {
  const q = ((Math.round(Number(angle) / 90) % 4) + 4) % 4;
  if (q === 0) return;
  const box = __velmoraClusterBounds(cluster);
  const matrix = __velmoraGlobalMatrixForOrthRotation(box, q * 90, resMm);
  for (const part of cluster) {
    const relX = part.x - box.x;
    const relY = part.y - box.y;
    if (q === 1) [part.x, part.y] = [box.x + box.h - relY - part.h, box.y + relX];
    else if (q === 2) [part.x, part.y] = [box.x + box.w - relX - part.w, box.y + box.h - relY - part.h];
    else [part.x, part.y] = [box.x + relY, box.y + box.w - relX - part.w];
    const turned = __velmoraRotateMaskOrth(part.mask ?? __velmoraRunsToMask(part.runs, part.w, part.h), part.w, part.h, q * 90);
    if (part.solidRuns) part.solidRuns = __velmoraMaskRuns(__velmoraRotateMaskOrth(__velmoraRunsToMask(part.solidRuns, part.w, part.h), part.w, part.h, q * 90).mask, turned.w, turned.h);
    if (Number.isFinite(part.dw) && Number.isFinite(part.dh)) {
      if (part.dilatedRuns) {
        const dilated = __velmoraRotateMaskOrth(__velmoraRunsToMask(part.dilatedRuns, part.dw, part.dh), part.dw, part.dh, q * 90);
        part.dilatedRuns = __velmoraMaskRuns(dilated.mask, dilated.w, dilated.h);
      }
      if (part.holeMask) part.holeMask = __velmoraRotateMaskOrth(part.holeMask, part.dw, part.dh, q * 90).mask;
      if (q % 2 === 1) [part.dw, part.dh] = [part.dh, part.dw];
    }
    part.mask = turned.mask;
    part.w = turned.w;
    part.h = turned.h;
    part.runs = __velmoraMaskRuns(turned.mask, turned.w, turned.h);
    if (part.group) __velmoraPrependMatrixToGroup(part.group, matrix);
  }
}

const BH_PREFILL_SNAPSHOT_KEYS = ['x', 'y', 'w', 'h', 'mask', 'runs', 'solidRuns', 'count', 'areaMm2', 'holeCount', 'pad', 'dw', 'dh', 'dilatedRuns', 'holeMask', 'holePixels'];

function __velmoraSnapshotCluster(cluster) {
  return cluster.map((part) => ({
    part,
    transform: part.group?.getAttribute('transform') ?? null,
    values: Object.fromEntries(BH_PREFILL_SNAPSHOT_KEYS.map((key) => [key, part[key]])),
  }));
}

function __velmoraRestoreClusterSnapshot(snapshot) {
  for (const { part, transform, values } of snapshot) {
    Object.assign(part, values);
    if (part.group) {
      if (transform === null) part.group.removeAttribute('transform');
      else part.group.setAttribute('transform', transform);
    }
  }
}

// --- native PRE-FILL -------------------------------------------------------------------------

function bhPrefillSourceSignature(parts) {
  return JSON.stringify(parts.map((part) => [part.index, part.parent?.index ?? null, part.__velmoraClusterRev ?? 0, part.x, part.y, part.w, part.h, part.group?.getAttribute('transform') ?? null]));
}

function bhPrefillSettingsSignature(angles, mode) {
  return JSON.stringify([bhPrefillUpm(), angles, mode, __velmoraSmartFineBudgetSec(), document.getElementById('gap')?.value ?? '']);
}

function bhPrefillRequest(parts, resMm, angles, mode) {
  return {
    resMm,
    fastMode: mode === 'fast',
    angles: angles.map((angle) => {
      const a = __velmoraNormDeg(angle);
      const r = (a * Math.PI) / 180;
      return { angle: a, c: Math.cos(r), s: Math.sin(r) };
    }),
    parts: parts.map((part) => ({
      index: part.index,
      parent: part.parent?.index ?? null,
      rev: part.__velmoraClusterRev ?? 0,
      x: part.x,
      y: part.y,
      w: part.w,
      h: part.h,
      area: part.areaMm2,
      count: part.count ?? 0,
      pad: part.pad,
      dw: part.dw,
      dh: part.dh,
      runs: part.runs,
      dilatedRuns: part.dilatedRuns,
      holeRuns: __velmoraMaskRuns(part.holeMask ?? new Uint8Array(part.dw * part.dh), part.dw, part.dh),
      holePixels: part.holePixels ?? 0,
    })),
  };
}

// The reply's actions simulated on the request's parents and revisions; throws the first fault.
function bhCheckPrefillReply(reply, request) {
  const fail = (text) => {
    throw new Error(text);
  };
  const parts = request.parts;
  if (!reply || typeof reply !== 'object' || !Array.isArray(reply.actions) || reply.actions.length > parts.length) fail('Invalid native PRE-FILL reply');
  if (!Array.isArray(reply.states) || reply.states.length !== parts.length || !reply.stats) fail('Invalid native PRE-FILL reply');
  if (!Array.isArray(reply.stats.nearMisses) || reply.stats.nearMisses.length > BH_PREFILL_NEAR_MISS_LIST) fail('Invalid native PRE-FILL reply');

  const known = new Set(parts.map((part) => part.index));
  const parent = new Map(parts.map((part) => [part.index, part.parent]));
  const rev = new Map(parts.map((part) => [part.index, part.rev]));
  const angles = request.angles.map((angle) => angle.angle);
  for (const action of reply.actions) {
    const { rootIndex, hostIndex } = action ?? {};
    const ok =
      known.has(rootIndex) &&
      known.has(hostIndex) &&
      rootIndex !== hostIndex &&
      parent.get(rootIndex) === null &&
      parent.get(hostIndex) === null &&
      angles.includes(action.angle) &&
      bhPrefillSafe(action.targetX) &&
      bhPrefillSafe(action.targetY);
    if (!ok) fail('Invalid native PRE-FILL action');
    parent.set(rootIndex, hostIndex);
    rev.set(hostIndex, rev.get(hostIndex) + 1);
  }
  const seen = new Set();
  for (const state of reply.states) {
    const index = state?.index;
    const sizes = [state?.w, state?.h, state?.dw, state?.dh];
    const ok =
      known.has(index) &&
      !seen.has(index) &&
      (state.parent ?? null) === parent.get(index) &&
      state.rev === rev.get(index) &&
      [state.x, state.y].every(bhPrefillSafe) &&
      sizes.every((value) => bhPrefillSafe(value) && value >= 1 && value <= BH_PREFILL_MAX_SIDE);
    if (!ok) fail('Invalid native PRE-FILL state');
    seen.add(index);
  }

  const stats = reply.stats;
  const counters = ['passes', 'variantBuilds', 'positionTests', 'candidatePairs', 'prefilterSkipped', 'componentWindows', 'multiHoleFallbacks', 'nearMissCount'];
  if (!counters.every((key) => bhPrefillWhole(stats[key]))) fail('Invalid native PRE-FILL statistics');
  for (const key of ['reusedPositionTests', 'scanCacheHits']) if (stats[key] !== undefined && !bhPrefillWhole(stats[key])) fail('Invalid native PRE-FILL statistics');
  const histogram = {};
  for (const action of reply.actions) histogram[String(action.angle)] = (histogram[String(action.angle)] ?? 0) + 1;
  const accepted = stats.acceptedByAngle;
  const acceptedKeys = accepted && typeof accepted === 'object' ? Object.keys(accepted) : null;
  if (!acceptedKeys || acceptedKeys.length !== Object.keys(histogram).length || acceptedKeys.some((key) => accepted[key] !== histogram[key])) fail('Invalid native PRE-FILL statistics');
  if (stats.nearMissCount < stats.nearMisses.length) fail('Invalid native PRE-FILL statistics');
  if (!Array.isArray(stats.angles) || stats.angles.length !== angles.length || stats.angles.some((angle, i) => angle !== angles[i]) || stats.resMm !== request.resMm) fail('Invalid native PRE-FILL settings');

  for (const miss of stats.nearMisses) {
    const comp = miss?.comp;
    const compOk =
      comp &&
      ['area', 'minX', 'minY', 'maxX', 'maxY', 'w', 'h'].every((key) => bhPrefillSafe(comp[key])) &&
      comp.minX >= 0 &&
      comp.minY >= 0 &&
      comp.maxX < BH_PREFILL_MAX_SIDE &&
      comp.maxY < BH_PREFILL_MAX_SIDE &&
      comp.w === comp.maxX - comp.minX + 1 &&
      comp.h === comp.maxY - comp.minY + 1 &&
      comp.w >= 1 &&
      comp.h >= 1 &&
      comp.area >= 1 &&
      comp.area <= comp.w * comp.h;
    const ok =
      known.has(miss?.hostIndex) &&
      known.has(miss?.rootIndex) &&
      bhPrefillWhole(miss.rootRev) &&
      Number.isFinite(miss.baseAngle) &&
      miss.baseAngle >= 0 &&
      miss.baseAngle < 360 &&
      Number.isFinite(miss.score) &&
      miss.score >= 0 &&
      Number.isFinite(miss.overflow) &&
      miss.overflow >= 0 &&
      bhPrefillWhole(miss.materialPx) &&
      (miss.reason === 'bbox' || miss.reason === 'shape') &&
      compOk;
    if (!ok) fail('Invalid native PRE-FILL near miss');
  }
}

async function __velmoraPreClusterFill(parts, resMm, cycle, totalCycles, sheetNo) {
  const angles = __velmoraPrefillAnglesFromGlobal();
  const mode = __velmoraPrefillSearchMode();
  const normalised = angles.map(__velmoraNormDeg);
  const distinct = new Set(normalised).size === normalised.length;
  if (!distinct || angles.some((angle) => ![0, 90, 180, 270].includes(angle))) {
    return window.__velmoraPreClusterFillLegacy(parts, resMm, cycle, totalCycles, sheetNo);
  }
  const invoke = window.__BRENNHOLT__?.core?.invoke;
  if (typeof invoke !== 'function') throw new Error('Native PRE-FILL is unavailable.');
  const indices = new Set();
  for (const part of parts) {
    if (indices.has(part.index)) throw new Error('Duplicate PRE-FILL source IDs');
    indices.add(part.index);
  }

  const jobId = `prefill-engine-${Date.now()}-${++bhPrefillJobCounter}`;
  const generation = __velmoraPartMaskGeneration;
  let cancelled = false;
  const stopped = () => cancelled || generation !== __velmoraPartMaskGeneration;
  const cancel = () => {
    cancelled = true;
    Promise.resolve()
      .then(() => invoke('native_fullnest_stop', { jobId }))
      .catch(() => undefined);
  };
  __velmoraPartMaskJobs.add(cancel);
  const timer = setInterval(() => {
    if (stopped()) cancel();
  }, 100);
  let unlisten = null;

  const snapshot = __velmoraSnapshotCluster(parts);
  const parents = new Map(parts.map((part) => [part, part.parent ?? null]));
  const revisions = new Map(parts.map((part) => [part, part.__velmoraClusterRev]));
  const restore = () => {
    __velmoraRestoreClusterSnapshot(snapshot);
    for (const part of parts) {
      part.parent = parents.get(part);
      part.__velmoraClusterRev = revisions.get(part);
    }
  };
  const sourceSignature = bhPrefillSourceSignature(parts);
  const settingsSignature = bhPrefillSettingsSignature(angles, mode);
  let replaying = false;
  try {
    if (stopped()) throw __velmoraStopError();
    const request = bhPrefillRequest(parts, resMm, angles, mode);
    const listen = window.__BRENNHOLT__?.event?.listen;
    if (typeof listen === 'function') {
      unlisten = await listen(BH_PREFILL_PROGRESS_EVENT, (event) => {
        const payload = event?.payload;
        const progress = payload?.progress;
        if (payload?.jobId !== jobId || stopped() || !Number.isInteger(progress?.formed)) return;
        window.safeStatus?.(`PRE-FILL · native · pass ${progress.pass} · locked ${progress.formed} · tests ${progress.positionTests}`);
      });
    }
    let reply;
    try {
      reply = await invoke('native_prefill_engine', { jobId, request });
    } catch (error) {
      if (stopped()) throw __velmoraStopError();
      throw error instanceof Error ? error : new Error(String(error));
    }
    if (stopped()) throw __velmoraStopError();
    if (bhPrefillSourceSignature(parts) !== sourceSignature) throw new Error('PRE-FILL source changed');
    if (bhPrefillSettingsSignature(angles, mode) !== settingsSignature) throw new Error('PRE-FILL settings changed');
    bhCheckPrefillReply(reply, request);

    replaying = true;
    const byIndex = new Map(parts.map((part) => [part.index, part]));
    let done = 0;
    for (const action of reply.actions) {
      if (stopped()) throw __velmoraStopError();
      if (bhPrefillSettingsSignature(angles, mode) !== settingsSignature) throw new Error('PRE-FILL settings changed');
      const root = byIndex.get(action.rootIndex);
      const host = byIndex.get(action.hostIndex);
      const cluster = __velmoraCluster(parts, root);
      if (action.angle !== 0) __velmoraRotateClusterOrthogonal(cluster, action.angle, resMm);
      const box = __velmoraClusterBounds(cluster);
      __velmoraMoveCluster(cluster, action.targetX - box.x, action.targetY - box.y, resMm);
      root.parent = host;
      host.__velmoraClusterRev = (host.__velmoraClusterRev ?? 0) + 1;
      if (++done % 8 === 0) await __velmoraSleep();
    }
    for (const state of reply.states) {
      const part = byIndex.get(state.index);
      const same = part.x === state.x && part.y === state.y && part.w === state.w && part.h === state.h && part.dw === state.dw && part.dh === state.dh;
      if (!same || (part.parent?.index ?? null) !== (state.parent ?? null)) throw new Error('Native PRE-FILL replay mismatch');
    }
    for (const state of reply.states) byIndex.get(state.index).__velmoraClusterRev = state.rev;

    if (stopped()) throw __velmoraStopError();
    const stats = { ...reply.stats, searchMode: mode };
    let formed = reply.actions.length;
    const budget = __velmoraSmartFineBudgetSec();
    if (budget > 0 && typeof window.__velmoraSmartFineFill === 'function') {
      stats.smartFine = await window.__velmoraSmartFineFill(parts, resMm, stats, budget);
      formed += stats.smartFine.accepted;
    } else stats.smartFine = bhPrefillNoFineRecord();
    if (stopped()) throw __velmoraStopError();
    __velmoraPreClusterFill.lastStats = stats;
    return formed;
  } catch (error) {
    if (replaying) restore();
    throw error;
  } finally {
    clearInterval(timer);
    __velmoraPartMaskJobs.delete(cancel);
    try {
      if (typeof unlisten === 'function') unlisten();
    } catch {
      // The listener ends with the page.
    }
  }
}
