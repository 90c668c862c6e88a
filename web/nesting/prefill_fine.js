// Workbench page code: the SMART fine pass after PRE-FILL. Within a time budget chosen by the
// user (`prefillFine`), it retries the shortlisted near misses, and without any near-miss data
// host–cluster pairs planned by hole component, at intermediate angles: first-fit scans walk the
// component's window in time slices, and every found position is confirmed by an exact check on
// the turned, re-rasterised cluster before the cluster is locked into the host.

const BH_FINE_ANGLES = [30, 60, 120, 150, 210, 240, 300, 330, 15, 45, 75, 105, 135, 165, 195, 225, 255, 285, 315, 345];
const BH_FINE_NEAR_MISS_PAIRS = 32;
const BH_FINE_PLAN_PAIRS = 24;

function bhFineCoefficients(angle) {
  const a = __velmoraNormDeg(angle);
  const r = (a * Math.PI) / 180;
  return { angle: a, c: Math.abs(Math.cos(r)), s: Math.abs(Math.sin(r)) };
}

// Pair slice of a budget: a tenth of it, within 700 to 1600 ms.
function __velmoraSmartFinePairSliceMs(budgetSec) {
  return Math.min(1600, Math.max(700, (budgetSec * 1000) / 10));
}

// The four angles tried around a near miss: −30°, −15°, +15°, +30°.
function __velmoraSmartFineNearMissAngles(baseAngle) {
  return [-30, -15, 15, 30].map((d) => __velmoraNormDeg(baseAngle + d));
}

async function __velmoraNativeFinePairs(records, hosts, triedPairs, maxPairs, nearMiss) {
  const globalAngles = nearMiss ? [] : BH_FINE_ANGLES.map(bhFineCoefficients);
  const request = {
    nearMiss,
    maxPairs,
    tried: [...triedPairs],
    angles: globalAngles,
    hosts: hosts.map((host) => ({ holePixels: host.holePixels, area: host.area, components: host.components })),
    candidates: records.map((record) => ({
      host: record.hostSlot,
      key: record.key,
      w: record.cb.w,
      h: record.cb.h,
      area: record.cb.area,
      materialPx: record.materialPx ?? 0,
      score: nearMiss ? record.score : 0,
      angles: nearMiss ? __velmoraSmartFineNearMissAngles(record.baseAngle).map(bhFineCoefficients) : [],
    })),
  };
  return __velmoraRunRasterJob({
    prefix: 'fine-pairs-',
    command: 'native_prefill_pairs',
    request,
    unavailable: 'Нативний PRE-FILL доступний у програмі Brennholt.',
    check(answer) {
      if (!Array.isArray(answer) || answer.length > maxPairs) throw new Error('Invalid native fine pairs');
      const used = new Set();
      return answer.map((row) => {
        const record = Number.isInteger(row?.candidateIndex) ? records[row.candidateIndex] : undefined;
        const host = record ? hosts[record.hostSlot] : undefined;
        const component = host && Number.isInteger(row.componentIndex) ? host.components[row.componentIndex] : undefined;
        const offered = (nearMiss ? request.candidates[row?.candidateIndex]?.angles : globalAngles)?.map((a) => a.angle) ?? [];
        const angles = row?.angles;
        const anglesOk =
          Array.isArray(angles) &&
          angles.length > 0 &&
          new Set(angles).size === angles.length &&
          angles.every((a) => Number.isFinite(a) && a >= 0 && a < 360 && offered.includes(a));
        if (!record || !component || used.has(row.candidateIndex) || !anglesOk || !Number.isFinite(row.score)) throw new Error('Invalid native fine pair');
        used.add(row.candidateIndex);
        const pair = { pairKey: record.key, host: host.part, root: record.root, cluster: record.cluster, cb: record.cb, component, angles, score: row.score };
        if (nearMiss) Object.assign(pair, { reason: record.reason, baseAngle: record.baseAngle });
        return pair;
      });
    },
  });
}

async function __velmoraNativeFineScan(variant, host, occupancy, scanWindow, step, rejectedActual, root, startCursor, testOffset, pairDeadline) {
  const { hx0, hy0 } = bhHostOrigin(host);
  const request = {
    firstFit: true,
    startCursor,
    testOffset,
    budgetMs: Math.max(0, pairDeadline - performance.now()),
    w: host.dw,
    h: host.dh,
    hx0,
    hy0,
    step,
    blocked: __velmoraPrefillBlockedRuns(host, occupancy),
    rejected: bhRejectedFor(rejectedActual, host, root, [variant]).map(({ x, y }) => ({ vi: 0, x, y })),
    variants: [{ parts: variant.parts.map((p) => ({ x: p.x, y: p.y, w: p.w, h: p.h, runs: p.runs })), windows: [scanWindow] }],
  };
  return __velmoraRunRasterJob({
    prefix: 'fine-scan-',
    command: 'native_prefill_scan',
    request,
    unavailable: 'Нативний PRE-FILL доступний у програмі Brennholt.',
    check(answer) {
      const message = 'Invalid native fine scan';
      if (!Array.isArray(answer) || answer.length !== 1) throw new Error(message);
      const [result] = answer;
      if (!bhStepWhole(result?.positionTests) || !Number.isInteger(result.cursor) || result.cursor < startCursor || result.cursor - startCursor !== result.positionTests) throw new Error(message);
      if (typeof result.budgetHit !== 'boolean' || typeof result.fit !== 'boolean' || (result.budgetHit && result.fit)) throw new Error(message);
      const best = bhCheckScanBest(result.best, message);
      if (result.fit !== (best !== null)) throw new Error(message);
      if (best && (best.x < scanWindow.minX || best.x > scanWindow.maxX || best.y < scanWindow.minY || best.y > scanWindow.maxY)) throw new Error(message);
      return { ...result, best };
    },
  });
}

function __velmoraSmartFinePairsFromNearMisses(parts, stats, triedPairs) {
  const byIndex = new Map(parts.map((part) => [part.index, part]));
  const hosts = [];
  const records = [];
  for (const miss of stats.nearMisses ?? []) {
    const host = byIndex.get(miss.hostIndex);
    const root = byIndex.get(miss.rootIndex);
    if (!host || !root || host.parent || root.parent || host === root || __velmoraIsDescendant(host, root)) continue;
    const cluster = __velmoraCluster(parts, root);
    hosts.push({ part: host, holePixels: host.holePixels ?? 0, area: host.areaMm2 ?? 0, components: [miss.comp] });
    records.push({
      hostSlot: hosts.length - 1,
      root,
      cluster,
      cb: __velmoraClusterBounds(cluster),
      materialPx: cluster.reduce((sum, p) => sum + (p.count ?? 0), 0),
      key: `${host.index}:${root.index}:${root.__velmoraClusterRev ?? 0}:nm:${miss.baseAngle}`,
      baseAngle: miss.baseAngle,
      reason: miss.reason,
      score: miss.score,
    });
  }
  if (records.length === 0) return [];
  return __velmoraNativeFinePairs(records, hosts, triedPairs, BH_FINE_NEAR_MISS_PAIRS, true);
}

async function __velmoraSmartFinePairPlan(parts, triedPairs, componentCache) {
  const hosts = [];
  const records = [];
  for (const host of parts.filter((part) => !part.parent && part.holePixels > 0)) {
    if (!componentCache.has(host.index)) componentCache.set(host.index, await __velmoraMaskComponents(host.holeMask, host.dw, host.dh, 6));
    const components = componentCache.get(host.index);
    if (components.length === 0) continue;
    hosts.push({ part: host, holePixels: host.holePixels, area: host.areaMm2 ?? 0, components });
    for (const root of parts.filter((part) => !part.parent && part !== host && !__velmoraIsDescendant(host, part))) {
      const cluster = __velmoraCluster(parts, root);
      records.push({
        hostSlot: hosts.length - 1,
        root,
        cluster,
        cb: __velmoraClusterBounds(cluster),
        materialPx: cluster.reduce((sum, p) => sum + (p.count ?? 0), 0),
        key: `${host.index}:${root.index}:${root.__velmoraClusterRev ?? 0}`,
      });
    }
  }
  if (records.length === 0) return [];
  return __velmoraNativeFinePairs(records, hosts, triedPairs, BH_FINE_PLAN_PAIRS, false);
}

async function __velmoraSmartFineFill(parts, resMm, base, budgetSec) {
  const record = bhPrefillNoFineRecord();
  if (!(budgetSec > 0)) return record;
  record.enabled = true;
  record.budgetSec = budgetSec;
  const started = performance.now();
  const deadline = started + budgetSec * 1000;
  const step = Math.max(1, Math.round(2 / resMm));
  const slice = __velmoraSmartFinePairSliceMs(budgetSec);
  const triedPairs = new Set();
  const rejectedActual = new Set();
  const componentCache = new Map();
  const variantCache = new Map();
  const rev = (part) => part.__velmoraClusterRev ?? 0;
  const count = (table, angle) => (table[String(angle)] = (table[String(angle)] ?? 0) + 1);

  while (performance.now() < deadline) {
    let pairs = await __velmoraSmartFinePairsFromNearMisses(parts, base, triedPairs);
    if (pairs.length === 0 && (base.nearMisses ?? []).length === 0) pairs = await __velmoraSmartFinePairPlan(parts, triedPairs, componentCache);
    record.pairPlans++;
    if (pairs.length === 0) break;
    let placed = false;
    for (const pair of pairs) {
      if (performance.now() >= deadline) break;
      record.pairsTried++;
      triedPairs.add(pair.pairKey);
      if (pair.host.parent || pair.root.parent) continue;
      const cluster = __velmoraCluster(parts, pair.root);
      const occupancy = await __velmoraBuildHostLocalOccupancy(parts, pair.host);
      const pairDeadline = Math.min(deadline, performance.now() + slice);
      const { hx0, hy0 } = bhHostOrigin(pair.host);
      angles: for (const angle of pair.angles) {
        if (performance.now() >= pairDeadline) break;
        const key = [pair.root.index, rev(pair.root), angle].join(':');
        if (!variantCache.has(key)) {
          variantCache.set(key, (await __velmoraNativeClusterVariants(cluster, [angle]))[0]);
          record.angleVariants++;
          base.variantBuilds++;
        }
        const variant = variantCache.get(key);
        const c = pair.component;
        if (variant.w > c.w || variant.h > c.h) continue;
        const scanWindow = { minX: hx0 + c.minX, minY: hy0 + c.minY, maxX: hx0 + c.maxX - variant.w + 1, maxY: hy0 + c.maxY - variant.h + 1 };
        if (scanWindow.maxX < scanWindow.minX || scanWindow.maxY < scanWindow.minY) continue;
        let cursor = 0;
        for (;;) {
          const scan = await __velmoraNativeFineScan(variant, pair.host, occupancy, scanWindow, step, rejectedActual, pair.root, cursor, record.positionTests, pairDeadline);
          cursor = scan.cursor;
          record.positionTests += scan.positionTests;
          base.positionTests += scan.positionTests;
          if (scan.budgetHit) break angles;
          if (!scan.best) break;
          const snapshot = __velmoraSnapshotCluster(cluster);
          let fits;
          let dx;
          let dy;
          try {
            await __velmoraRotateClusterAny(cluster, angle, resMm);
            const box = __velmoraClusterBounds(cluster);
            dx = scan.best.x - box.x;
            dy = scan.best.y - box.y;
            fits = await __velmoraClusterFitsHostLocal(cluster, pair.host, dx, dy, occupancy);
          } catch (error) {
            __velmoraRestoreClusterSnapshot(snapshot);
            throw error;
          }
          if (!fits) {
            __velmoraRestoreClusterSnapshot(snapshot);
            rejectedActual.add([pair.host.index, pair.root.index, rev(pair.root), angle, scan.best.x, scan.best.y].join(':'));
            record.correctionRejects++;
            window.safeStatus?.(`SMART FINE: raster correction reject · cluster ${pair.root.index} · ${angle}°`);
            continue;
          }
          __velmoraMoveCluster(cluster, dx, dy, resMm);
          pair.root.parent = pair.host;
          pair.host.__velmoraClusterRev = rev(pair.host) + 1;
          record.accepted++;
          count(record.acceptedByAngle, angle);
          count(base.acceptedByAngle, angle);
          window.safeStatus?.(`SMART FINE · +${record.accepted} · host ${pair.host.index} ← cluster ${pair.root.index} · ${angle}° · ${((performance.now() - started) / 1000).toFixed(1)}s / ${budgetSec}s`);
          await __velmoraSleep();
          placed = true;
          break angles;
        }
      }
      if (placed) break;
      await __velmoraSleep();
    }
    if (!placed) break;
  }
  record.elapsedMs = performance.now() - started;
  record.budgetHit = performance.now() >= deadline;
  return record;
}
