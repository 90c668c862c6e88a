// Workbench page code: PRE-FILL step by step, for angle sets the native engine does not take
// (anything but distinct quarter turns). The script loop runs the engine's passes through the
// single native search commands (plan, host occupancy, windows, scan, exact fit, near misses),
// turning clusters by any angle with fresh rasters, and verifies every found position exactly
// before it locks a cluster into its host. The checked wrappers of those commands live here.

const BH_PREFILL_STEP_UNAVAILABLE = {
  occupancy: 'Native PRE-FILL occupancy is unavailable.',
  admission: 'Native PRE-FILL admission is unavailable.',
  search: 'Нативний PRE-FILL доступний у програмі Brennholt.',
};
const BH_PREFILL_NEAR_MISS_LIMIT = 500_000;
const BH_PREFILL_MAX_REUSED_TESTS = 5_000_000;

const bhStepWhole = (value) => Number.isSafeInteger(value) && value >= 0;

function bhPrefillStepJob(prefix, command, request, unavailable, check) {
  return __velmoraRunRasterJob({ prefix, command, request, unavailable, check });
}

const bhHostOrigin = (host) => ({ hx0: host.x - (host.pad ?? 0), hy0: host.y - (host.pad ?? 0) });

// --- wrappers ------------------------------------------------------------------------------------

function __velmoraBuildHostLocalOccupancy(parts, host) {
  const { hx0, hy0 } = bhHostOrigin(host);
  const placements = __velmoraDescendants(parts, host).map((part) => ({
    x: part.x - (part.pad ?? 0) - hx0,
    y: part.y - (part.pad ?? 0) - hy0,
    w: part.dw,
    h: part.dh,
    source: part.dilatedRuns,
  }));
  return bhPrefillStepJob('host-occupancy-', 'native_host_occupancy', { w: host.dw, h: host.dh, placements }, BH_PREFILL_STEP_UNAVAILABLE.occupancy, (rows) => {
    const message = 'Invalid native host occupancy';
    if (!Array.isArray(rows) || rows.length !== host.dh) throw new Error(message);
    const grid = new Uint16Array(host.dw * host.dh);
    rows.forEach((row, y) => {
      if (!Array.isArray(row)) throw new Error(message);
      let previous = -1;
      for (const triple of row) {
        const [start, end, count] = Array.isArray(triple) && triple.length === 3 ? triple : [];
        if (![start, end, count].every(Number.isInteger) || start < 0 || start > end || end >= host.dw || start <= previous || count < 1 || count > 65535) throw new Error(message);
        grid.fill(count, y * host.dw + start, y * host.dw + end + 1);
        previous = end;
      }
    });
    return grid;
  });
}

// One byte per frame pixel: set where the host has no hole or something already lies.
function __velmoraPrefillBlockedRuns(host, occupancy) {
  const size = host.dw * host.dh;
  const blocked = new Uint8Array(size);
  for (let i = 0; i < size; i++) blocked[i] = !host.holeMask?.[i] || (occupancy && occupancy[i] > 0) ? 1 : 0;
  return __velmoraMaskRuns(blocked, host.dw, host.dh);
}

function bhCheckScanBest(best, message) {
  if (best === null || best === undefined) return null;
  if (!Number.isInteger(best.x) || !Number.isInteger(best.y) || best.score !== best.x * 1_000_000 + best.y) throw new Error(message);
  return { x: best.x, y: best.y, score: best.score };
}

async function __velmoraClusterFitsHostLocal(cluster, host, dx, dy, occupancy) {
  if (cluster.length > 0 && (!host.holeMask || !(host.holePixels > 0))) return false;
  const { hx0, hy0 } = bhHostOrigin(host);
  const request = {
    w: host.dw,
    h: host.dh,
    hx0,
    hy0,
    step: 1,
    blocked: __velmoraPrefillBlockedRuns(host, occupancy),
    rejected: [],
    variants: [{ parts: cluster.map((p) => ({ x: p.x, y: p.y, w: p.w, h: p.h, runs: p.runs })), windows: [{ minX: dx, minY: dy, maxX: dx, maxY: dy }] }],
  };
  return bhPrefillStepJob('real-cluster-fit-', 'native_prefill_scan', request, BH_PREFILL_STEP_UNAVAILABLE.admission, (answer) => {
    const message = 'Invalid native real cluster fit';
    if (!Array.isArray(answer) || answer.length !== 1) throw new Error(message);
    const [result] = answer;
    if (result?.positionTests !== 1 || typeof result.fit !== 'boolean') throw new Error(message);
    const best = bhCheckScanBest(result.best, message);
    if (result.fit !== (best !== null) || (best && (best.x !== dx || best.y !== dy))) throw new Error(message);
    return result.fit;
  });
}

function __velmoraNativePrefillPlan(records, host, fastMode, stats) {
  const request = host
    ? { mode: 'candidates', hostArea: host.areaMm2, holePixels: host.holePixels ?? 0, fastMode, records: records.map((r) => ({ area: r.b.area, w: r.b.w, materialPx: r.materialPx })) }
    : { mode: 'hosts', records: records.map((r) => ({ holePixels: r.holePixels ?? 0, area: r.areaMm2 })) };
  return bhPrefillStepJob('prefill-plan-', 'native_prefill_plan', request, BH_PREFILL_STEP_UNAVAILABLE.search, (answer) => {
    const message = 'Invalid native PRE-FILL plan';
    const indices = answer?.indices;
    if (!Array.isArray(indices) || indices.length > records.length || new Set(indices).size !== indices.length) throw new Error(message);
    if (indices.some((i) => !Number.isInteger(i) || i < 0 || i >= records.length)) throw new Error(message);
    if (!Number.isInteger(answer.candidatePairs) || !Number.isInteger(answer.prefilterSkipped)) throw new Error(message);
    if (host && (answer.candidatePairs !== records.length || answer.prefilterSkipped + indices.length !== records.length)) throw new Error(message);
    if (!host && (answer.candidatePairs !== 0 || answer.prefilterSkipped !== 0)) throw new Error(message);
    if (stats) {
      stats.candidatePairs += answer.candidatePairs;
      stats.prefilterSkipped += answer.prefilterSkipped;
    }
    return indices.map((i) => records[i]);
  });
}

function __velmoraNativePrefillWindows(variants, host, components, materialPx, clusterLen, stats, root) {
  const { hx0, hy0 } = bhHostOrigin(host);
  const request = {
    hx0,
    hy0,
    dw: host.dw,
    dh: host.dh,
    holePixels: host.holePixels ?? 0,
    hostIndex: host.index,
    rootIndex: root.index,
    rootRev: root.__velmoraClusterRev ?? 0,
    resMm: stats?.resMm || 1,
    materialPx,
    clusterLen,
    components,
    variants: variants.map((v) => ({ w: v.w, h: v.h, angle: v.angle })),
  };
  return bhPrefillStepJob('prefill-windows-', 'native_prefill_windows', request, BH_PREFILL_STEP_UNAVAILABLE.search, (answer) => {
    if (!Array.isArray(answer) || answer.length !== variants.length) throw new Error('Invalid native PRE-FILL windows');
    return answer.map((result) => {
      if (!Array.isArray(result?.windows) || result.windows.length > components.length + 1 || typeof result.multiHoleFallback !== 'boolean') throw new Error('Invalid native PRE-FILL result');
      for (const w of result.windows) {
        if (![w?.minX, w?.minY, w?.maxX, w?.maxY, w?.tight, w?.fill].every(Number.isFinite) || w.maxX < w.minX || w.maxY < w.minY) throw new Error('Invalid native PRE-FILL window');
      }
      if (result.nearMiss && (!Number.isFinite(result.nearMiss.score) || !Number.isFinite(result.nearMiss.overflow))) throw new Error('Invalid native near miss');
      return result;
    });
  });
}

function bhRejectedFor(rejectedActual, host, root, variants) {
  const prefix = `${host.index}:${root.index}:${root.__velmoraClusterRev ?? 0}:`;
  const rejected = [];
  for (const key of rejectedActual) {
    if (!key.startsWith(prefix)) continue;
    const [angle, x, y] = key.slice(prefix.length).split(':').map(Number);
    variants.forEach((variant, vi) => {
      if (variant.angle === angle) rejected.push({ vi, x, y });
    });
  }
  return rejected;
}

function bhCheckScanResult(result, message) {
  if (!bhStepWhole(result?.positionTests) || typeof result.fit !== 'boolean') throw new Error(message);
  if (result.reusedPositionTests !== undefined && (!bhStepWhole(result.reusedPositionTests) || result.reusedPositionTests > BH_PREFILL_MAX_REUSED_TESTS)) throw new Error(message);
  const best = bhCheckScanBest(result.best, message);
  if (result.fit !== (best !== null)) throw new Error(message);
  return { ...result, best };
}

async function __velmoraNativePrefillScan(variants, host, occupancy, windowRows, step, rejectedActual, root, blockedRuns) {
  if (!windowRows.some((rows) => rows.length > 0)) return variants.map(() => ({ positionTests: 0, fit: false, best: null }));
  const { hx0, hy0 } = bhHostOrigin(host);
  const request = {
    w: host.dw,
    h: host.dh,
    hx0,
    hy0,
    step,
    blocked: blockedRuns ?? __velmoraPrefillBlockedRuns(host, occupancy),
    rejected: bhRejectedFor(rejectedActual, host, root, variants),
    variants: variants.map((variant, i) => ({
      parts: variant.parts.map((p) => ({ x: p.x, y: p.y, w: p.w, h: p.h, runs: p.runs })),
      windows: windowRows[i].map((w) => ({ minX: w.minX, minY: w.minY, maxX: w.maxX, maxY: w.maxY })),
    })),
  };
  return bhPrefillStepJob('prefill-scan-', 'native_prefill_scan', request, BH_PREFILL_STEP_UNAVAILABLE.search, (answer) => {
    if (!Array.isArray(answer) || answer.length !== variants.length) throw new Error('Invalid native PRE-FILL scan');
    return answer.map((result) => bhCheckScanResult(result, 'Invalid native PRE-FILL position'));
  });
}

function __velmoraNearMissPush(stats, entry) {
  stats.__nearMissCollected ??= [];
  if (stats.__nearMissCollected.length >= BH_PREFILL_NEAR_MISS_LIMIT) throw new Error('PRE-FILL near-miss candidate limit');
  stats.__nearMissCollected.push(entry);
}

function __velmoraFastWindowsForVariant(result, stats) {
  if (result.multiHoleFallback) stats.multiHoleFallbacks++;
  if (result.nearMiss) __velmoraNearMissPush(stats, result.nearMiss);
  return result.windows;
}

async function __velmoraFinalizeNearMissStats(stats) {
  const entries = stats.__nearMissCollected ?? [];
  delete stats.__nearMissCollected;
  const invoke = window.__BRENNHOLT__?.core?.invoke;
  if (typeof invoke !== 'function') throw new Error(BH_PREFILL_STEP_UNAVAILABLE.search);
  const request = {
    entries: entries.map((e) => ({ hostIndex: e.hostIndex, rootIndex: e.rootIndex, rootRev: e.rootRev, baseAngle: e.baseAngle, minX: e.comp.minX, minY: e.comp.minY, maxX: e.comp.maxX, maxY: e.comp.maxY, score: e.score, overflow: e.overflow })),
  };
  const answer = await invoke('native_prefill_nearmiss', { jobId: `prefill-nearmiss-${Date.now()}-${++__velmoraRasterJobCounter}`, request });
  const count = answer?.uniqueCount;
  const indices = answer?.indices;
  const valid =
    Number.isInteger(count) &&
    count >= 0 &&
    count <= entries.length &&
    Array.isArray(indices) &&
    indices.length === Math.min(80, count) &&
    new Set(indices).size === indices.length &&
    indices.every((i) => Number.isInteger(i) && i >= 0 && i < entries.length);
  if (!valid) throw new Error('Invalid native near-miss shortlist');
  stats.nearMisses = indices.map((i) => entries[i]);
  stats.nearMissCount = count;
}

async function __velmoraMaskComponents(mask, w, h, minArea = 4) {
  return bhPrefillStepJob('mask-components-', 'native_mask_components', { w, h, minArea, source: __velmoraMaskRuns(mask, w, h) }, BH_PREFILL_STEP_UNAVAILABLE.search, (answer) => {
    if (!Array.isArray(answer)) throw new Error('Invalid native component');
    let previous = Infinity;
    let total = 0;
    for (const c of answer) {
      const fields = ['area', 'minX', 'minY', 'maxX', 'maxY', 'w', 'h'];
      const ok =
        fields.every((key) => Number.isInteger(c?.[key])) &&
        c.area >= minArea &&
        c.area <= previous &&
        c.minX >= 0 &&
        c.maxX < w &&
        c.minY >= 0 &&
        c.maxY < h &&
        c.w === c.maxX - c.minX + 1 &&
        c.h === c.maxY - c.minY + 1 &&
        c.w >= 1 &&
        c.h >= 1 &&
        c.area <= c.w * c.h;
      if (!ok) throw new Error('Invalid native component');
      previous = c.area;
      total += c.area;
    }
    if (total > w * h) throw new Error('Invalid native component area');
    return answer;
  });
}

// --- turning by any angle ----------------------------------------------------------------------

async function __velmoraRefreshPartGeometry(part, resMm) {
  const workspace = part.group?.ownerSVGElement ?? part.group?.parentElement;
  if (!workspace) throw new Error('PRE-FILL rotated group has no workspace');
  const fresh = await window.__velmoraRasterizePart(workspace, part.group, resMm, part.index, false);
  const radius = Math.ceil(bhGapMm() / resMm);
  const masks = await __velmoraPrepareNativePartMask(fresh, radius);
  Object.assign(part, {
    x: fresh.x,
    y: fresh.y,
    w: fresh.w,
    h: fresh.h,
    mask: fresh.mask,
    runs: fresh.runs,
    count: fresh.count,
    holeCount: fresh.holeCount,
    pad: radius,
    dw: masks.dw,
    dh: masks.dh,
    solidRuns: masks.solidRuns,
    dilatedRuns: masks.dilatedRuns,
    holeMask: masks.holeMask.slice(),
    holePixels: masks.holePixels,
  });
}

async function __velmoraRotateClusterAny(cluster, angle, resMm) {
  const a = __velmoraNormDeg(angle);
  if (Math.abs(a) < 1e-9) return;
  if (__velmoraIsOrthAngle(a)) {
    __velmoraRotateClusterOrthogonal(cluster, a, resMm);
    return;
  }
  const matrix = __velmoraGlobalMatrixForAnyRotation(__velmoraClusterBounds(cluster), a, resMm);
  for (const part of cluster) if (part.group) __velmoraPrependMatrixToGroup(part.group, matrix);
  for (const part of cluster) await __velmoraRefreshPartGeometry(part, resMm);
}

// --- the script loop -----------------------------------------------------------------------------

function bhPrefillStats(angles, mode, resMm) {
  return { angles, searchMode: mode, resMm, passes: 0, variantBuilds: 0, positionTests: 0, candidatePairs: 0, prefilterSkipped: 0, componentWindows: 0, multiHoleFallbacks: 0, acceptedByAngle: {}, nearMisses: [], nearMissCount: 0 };
}

async function __velmoraPreClusterFillLegacy(parts, resMm) {
  const step = Math.max(1, Math.round(2 / resMm));
  const angles = __velmoraPrefillAnglesFromGlobal();
  const mode = __velmoraPrefillSearchMode();
  const fast = mode === 'fast';
  const stats = bhPrefillStats(angles, mode, resMm);
  for (const part of parts) if (!Number.isFinite(part.__velmoraClusterRev)) part.__velmoraClusterRev = 0;
  const variantCache = new Map();
  const componentCache = new Map();
  const candidateCache = new Map();
  const rejectedActual = new Set();
  const rev = (part) => part.__velmoraClusterRev ?? 0;
  let formed = 0;
  let pass = 0;
  let changed = true;

  const candidateRecord = (root) => {
    const cached = candidateCache.get(root);
    if (cached && cached.rev === rev(root)) return cached.record;
    const cluster = __velmoraCluster(parts, root);
    const record = { root, cluster, b: __velmoraClusterBounds(cluster), materialPx: cluster.reduce((sum, p) => sum + (p.count ?? 0), 0) };
    candidateCache.set(root, { rev: rev(root), record });
    return record;
  };
  const variantsOf = async (record) => {
    const key = [record.root.index, rev(record.root), angles.join(',')].join(':');
    if (!variantCache.has(key)) {
      variantCache.set(key, await __velmoraNativeClusterVariants(record.cluster, angles));
      stats.variantBuilds += angles.length;
    }
    return variantCache.get(key);
  };

  while (changed && pass < Math.max(4, parts.length)) {
    changed = false;
    pass++;
    stats.passes = pass;
    const hosts = await __velmoraNativePrefillPlan(parts.filter((part) => !part.parent), null, fast);
    for (const host of hosts) {
      if (host.parent) continue;
      let occupancy = null;
      let blocked = null;
      let components = [];
      for (;;) {
        occupancy ??= await __velmoraBuildHostLocalOccupancy(parts, host);
        if (fast) {
          if (!componentCache.has(host.index)) componentCache.set(host.index, host.holeMask ? await __velmoraMaskComponents(host.holeMask, host.dw, host.dh, 6) : []);
          components = componentCache.get(host.index);
        }
        const roots = parts.filter((part) => !part.parent && part !== host && !__velmoraIsDescendant(host, part));
        const planned = await __velmoraNativePrefillPlan(roots.map(candidateRecord), host, fast, stats);
        const { hx0, hy0 } = bhHostOrigin(host);
        let target = null;
        for (const record of planned) {
          const variants = await variantsOf(record);
          let windowRows;
          let windowResults = null;
          if (fast) {
            windowResults = await __velmoraNativePrefillWindows(variants, host, components, record.materialPx, record.cluster.length, stats, record.root);
            windowRows = windowResults.map((result) => __velmoraFastWindowsForVariant(result, stats));
          } else {
            windowRows = variants.map((v) => {
              const w = { minX: hx0, minY: hy0, maxX: hx0 + host.dw - v.w, maxY: hy0 + host.dh - v.h };
              return w.maxX >= w.minX && w.maxY >= w.minY ? [w] : [];
            });
          }
          if (windowRows.some((rows) => rows.length > 0)) blocked ??= __velmoraPrefillBlockedRuns(host, occupancy);
          const scans = await __velmoraNativePrefillScan(variants, host, occupancy, windowRows, step, rejectedActual, record.root, blocked);
          variants.forEach((variant, vi) => {
            const rows = windowRows[vi];
            if (rows.length === 0) {
              if (fast) stats.prefilterSkipped++;
              return;
            }
            if (fast) stats.componentWindows += rows.length;
            const scan = scans[vi];
            stats.positionTests += scan.positionTests;
            if (scan.reusedPositionTests !== undefined) {
              stats.reusedPositionTests = (stats.reusedPositionTests ?? 0) + scan.reusedPositionTests;
              stats.scanCacheHits = (stats.scanCacheHits ?? 0) + 1;
            }
            if (scan.best && (!target || scan.best.score < target.score)) {
              target = { root: record.root, cluster: record.cluster, angle: variant.angle, x: scan.best.x, y: scan.best.y, score: scan.best.score };
            }
            if (fast && !scan.fit) {
              const withComponent = rows.filter((w) => w.comp);
              if (withComponent.length > 0) {
                const widest = withComponent.reduce((best, w) => (w.tight > best.tight ? w : best));
                const P = record.materialPx;
                const fill = P / Math.max(1, widest.comp.area);
                __velmoraNearMissPush(stats, {
                  hostIndex: host.index,
                  rootIndex: record.root.index,
                  rootRev: rev(record.root),
                  baseAngle: variant.angle,
                  comp: widest.comp,
                  reason: 'shape',
                  overflow: 0,
                  materialPx: P,
                  score: P * (0.6 + Math.min(1, widest.tight)) * (0.6 + Math.min(1, 2 * fill)),
                });
              }
            }
          });
          if (target) break;
        }
        if (!target) break;

        const key = [host.index, target.root.index, rev(target.root), target.angle, target.x, target.y].join(':');
        const cluster = __velmoraCluster(parts, target.root);
        const snapshot = __velmoraSnapshotCluster(cluster);
        let fits;
        let dx;
        let dy;
        try {
          await __velmoraRotateClusterAny(cluster, target.angle, resMm);
          const box = __velmoraClusterBounds(cluster);
          dx = target.x - box.x;
          dy = target.y - box.y;
          fits = await __velmoraClusterFitsHostLocal(cluster, host, dx, dy, occupancy);
        } catch (error) {
          __velmoraRestoreClusterSnapshot(snapshot);
          throw error;
        }
        if (!fits) {
          __velmoraRestoreClusterSnapshot(snapshot);
          rejectedActual.add(key);
          window.safeStatus?.(`PRE-FILL: rejected raster correction · cluster ${target.root.index} · ${Number(target.angle).toFixed(1)}°`);
        } else {
          __velmoraMoveCluster(cluster, dx, dy, resMm);
          target.root.parent = host;
          host.__velmoraClusterRev = rev(host) + 1;
          occupancy = null;
          blocked = null;
          formed++;
          stats.acceptedByAngle[String(target.angle)] = (stats.acceptedByAngle[String(target.angle)] ?? 0) + 1;
          changed = true;
          window.safeStatus?.(
            `PRE-FILL ${fast ? 'FAST' : 'LEGACY'} · pass ${pass} · host ${host.index} · cluster ${target.root.index} · rot ${target.angle}° · locked ${formed} · tests ${stats.positionTests} · skipped ${stats.prefilterSkipped}`,
          );
        }
        await __velmoraSleep();
      }
    }
  }

  await __velmoraFinalizeNearMissStats(stats);
  const budget = __velmoraSmartFineBudgetSec();
  if (budget > 0 && typeof window.__velmoraSmartFineFill === 'function') {
    stats.smartFine = await window.__velmoraSmartFineFill(parts, resMm, stats, budget);
    formed += stats.smartFine.accepted;
  } else stats.smartFine = bhPrefillNoFineRecord();
  __velmoraPreClusterFill.lastStats = stats;
  return formed;
}
