// Workbench page code: the RARO DODI fresh jobs of the fast estimate and of irregular
// containers. Builds the engine's items from prepared parts (one turned variant per allowed
// angle, from the native cluster variants), starts one `native_fullnest_fresh` job with its
// seed, relays the job's partial plans, checks the final plan in depth, and compares plans.
// Every job is cancelled through its job family (run_control.js).

var __fsJobCounter = 0;

// The seed constants are the multipliers of the MurmurHash3 finaliser, used only as constants.
const BH_SEED_BASE = 0x85ebca6b;
const BH_SEED_WORKER = 0xc2b2ae35;
const BH_SEED_TIME_STEP = 7919;
const BH_JOB_STOP_RESEND_MS = 100;
const BH_PLAN_EPSILON = 1e-9;
// Batched variant calls in flight at once while the items are built: one more than two cores,
// so that both stay busy while the page reads an answer.
const BH_VARIANT_CALLS_IN_FLIGHT = 3;

// Partial plans of every fresh job arrive on one event; each job hears only its own id.
const bhPartialListeners = new Map(); // job id → handler
let bhPartialStream = null;

function bhEnsurePartialStream() {
  const events = window.__BRENNHOLT__?.event;
  if (!events?.listen) return Promise.resolve();
  bhPartialStream ??= Promise.resolve(
    events.listen('native-fullnest-partial', ({ payload }) => bhPartialListeners.get(payload?.jobId)?.(payload.plan)),
  ).then(() => events.ready?.());
  return bhPartialStream;
}

// The seed of one worker: a 32-bit number from the worker index and the time in milliseconds.
function __fsWorkerSeed(workerIndex, nowMs = Date.now()) {
  const worker = Math.imul(workerIndex + 1, BH_SEED_WORKER);
  const time = ((nowMs % 2 ** 32) + workerIndex * BH_SEED_TIME_STEP) % 2 ** 32;
  return (BH_SEED_BASE ^ worker ^ time) >>> 0;
}

// The part gap in whole pixels, rounded up.
function __fsGapPx(resMm) {
  return Math.max(0, Math.ceil(bhGapMm() / resMm));
}

// The PRE-FILL angle list: a benchmark's override, else the orientation policy's angles.
function __velmoraPrefillAnglesFromGlobal() {
  if (Array.isArray(window.benchmarkPrefillAnglesOverride)) return [...window.benchmarkPrefillAnglesOverride];
  return window.__velmoraOrientationConstraintAngles();
}

// One engine item per part: its turned variants at the PRE-FILL angles, in that angle order,
// each variant part marked with its source runs, the hole policy and the gap pad. The variants
// come from a few batched native calls; equal rasters share theirs.
async function __labBuildFullNestItems(parts, resMm, preserveHoles, isCancelled) {
  const angles = __velmoraPrefillAnglesFromGlobal();
  const gapPx = __fsGapPx(resMm);
  const variantLists = await __velmoraNativePartVariants(parts, angles, isCancelled, BH_VARIANT_CALLS_IN_FLIGHT);
  if (typeof isCancelled === 'function' && isCancelled()) throw __velmoraStopError();
  return parts.map((part, itemIndex) => ({
    part,
    itemIndex,
    index: part.index,
    area: Number(part.areaMm2) > 0 ? Number(part.areaMm2) : part.count * resMm * resMm,
    variants: variantLists[itemIndex].map((variant, variantIndex) => ({
      variantIndex,
      angle: variant.angle,
      w: Math.ceil(variant.w),
      h: Math.ceil(variant.h),
      parts: variant.parts.map((p) => ({
        x: p.x,
        y: p.y,
        w: p.w,
        h: p.h,
        labSourceRuns: p.runs,
        labPreserveHoles: Boolean(preserveHoles),
        labPad: gapPx,
        labDW: p.w + 2 * gapPx,
        labDH: p.h + 2 * gapPx,
      })),
    })),
  }));
}

// The engine's `items`, in waiting-list order; an item's index is its place in this list.
function __labSerializeFullNestItems(items) {
  return items.map((item, itemIndex) => ({
    itemIndex,
    area: item.area,
    variants: item.variants.map((variant) => ({
      variantIndex: variant.variantIndex,
      angle: variant.angle,
      w: variant.w,
      h: variant.h,
      parts: variant.parts.map((p) => ({
        x: p.x,
        y: p.y,
        w: p.w,
        h: p.h,
        labPad: p.labPad,
        labDW: p.labDW,
        labDH: p.labDH,
        labSourceRuns: p.labSourceRuns,
        labPreserveHoles: p.labPreserveHoles,
      })),
    })),
  }));
}

// Each placement with its waiting item and variant attached.
function __labHydratePlan(plan, items) {
  if (!plan) return plan;
  const placed = (plan.placed ?? []).map((p) => {
    const item = items[p.itemIndex];
    return { ...p, item, variant: item?.variants[p.variantIndex] };
  });
  return { ...plan, placed };
}

function bhInvalidMembership() {
  return new Error('Invalid native RARO DODI membership');
}

// The final plan must place known items once each, in their variant's exact size and angle,
// on whole pixels inside the grid (a GW of 0: a strip open to the right). A plan still being
// built (`complete` false allowed) is checked the same way.
function __fsCheckPlan(plan, serialized, GW, GH, { partial = false } = {}) {
  if (!plan || !Array.isArray(plan.placed) || (!partial && plan.complete !== true) || !Number.isFinite(plan.usedW)) {
    throw new Error('Invalid native RARO DODI plan');
  }
  const seen = new Set();
  for (const p of plan.placed) {
    const item = Number.isInteger(p?.itemIndex) ? serialized[p.itemIndex] : undefined;
    const variant = item && Number.isInteger(p.variantIndex) ? item.variants[p.variantIndex] : undefined;
    if (!variant || seen.has(p.itemIndex)) throw bhInvalidMembership();
    seen.add(p.itemIndex);
    if (![p.x, p.y, p.w, p.h, p.angle].every(Number.isFinite)) throw bhInvalidMembership();
    if (p.x < 0 || p.y < 0 || (GW > 0 && p.x + p.w > GW) || p.y + p.h > GH) throw bhInvalidMembership();
    if (p.w !== variant.w || p.h !== variant.h || p.angle !== variant.angle) throw bhInvalidMembership();
  }
  return plan;
}

function __fsPlanStats(plan, resMm) {
  let area = 0;
  let right = 0;
  let bottom = 0;
  for (const p of plan?.placed ?? []) {
    area += Number(p.item?.area) || 0;
    right = Math.max(right, p.x + (p.variant?.w ?? p.w));
    bottom = Math.max(bottom, p.y + (p.variant?.h ?? p.h));
  }
  return { count: plan?.placed?.length ?? 0, area, usedW: right * resMm, usedH: bottom * resMm };
}

// Larger placed area, then more parts, then the narrower, then the lower layout.
function __fsPlanBetter(a, b, resMm) {
  if (!a) return false;
  if (!b) return true;
  const x = __fsPlanStats(a, resMm);
  const y = __fsPlanStats(b, resMm);
  if (Math.abs(x.area - y.area) > BH_PLAN_EPSILON) return x.area > y.area;
  if (x.count !== y.count) return x.count > y.count;
  if (Math.abs(x.usedW - y.usedW) > BH_PLAN_EPSILON) return x.usedW < y.usedW;
  return x.usedH < y.usedH;
}

// A sheet's six jobs send the same items: serialised once per items list, where the page
// object can share a value between calls.
const bhSharedItemsByList = new WeakMap();
function bhSharedItems(items) {
  const share = window.__BRENNHOLT__?.core?.sharedJson;
  if (typeof share !== 'function' || items === null || typeof items !== 'object') return items;
  if (!bhSharedItemsByList.has(items)) bhSharedItemsByList.set(items, share(items));
  return bhSharedItemsByList.get(items);
}

// One fresh layout job. Answers {type "done", best, …} or null after a failure or a cancel.
async function __fsSpawnWorker(payload, onMessage, irregular = false, jobList = null) {
  const invoke = window.__BRENNHOLT__?.core?.invoke;
  if (typeof invoke !== 'function') {
    window.safeStatus?.('Native RARO DODI is unavailable.', 'warn');
    return null;
  }
  const jobId = `fn-${Date.now()}-${++__fsJobCounter}`;
  const family = jobList ?? bhJobFamily(irregular ? 'irregular' : 'fast');
  let cancelled = false;
  let resend = null;
  const sendStop = () => invoke('native_fullnest_stop', { jobId }).catch(() => undefined);
  const cancel = () => {
    if (cancelled) return;
    cancelled = true;
    sendStop();
    resend = setInterval(sendStop, BH_JOB_STOP_RESEND_MS);
  };
  family.add(cancel);
  const { workerIndex } = payload;
  try {
    await bhEnsurePartialStream();
    if (cancelled) return null;
    bhPartialListeners.set(jobId, (plan) => {
      if (!cancelled) onMessage?.({ type: 'partial', plan });
    });
    const request = { ...payload, items: bhSharedItems(payload.items), seed: __fsWorkerSeed(workerIndex) };
    const plan = await invoke('native_fullnest_fresh', { jobId, request });
    if (cancelled) return null;
    __fsCheckPlan(plan, payload.items, payload.GW, payload.GH);
    const stats = { tests: plan.tests, workerIndex };
    onMessage?.({ type: 'best', plan, stats });
    const done = { type: 'done', best: plan, stats, completed: 1, totalTests: plan.tests, workerIndex, freshLayouts: 1, repairAttempts: 0, repairAccepted: 0 };
    onMessage?.(done);
    return done;
  } catch (error) {
    if (!cancelled) window.__bhDebugLog?.('bad', `FAST RARO DODI worker ${workerIndex} failed · ${String(error?.message ?? error)}`);
    return null;
  } finally {
    bhPartialListeners.delete(jobId);
    if (resend !== null) clearInterval(resend);
    family.delete(cancel);
  }
}
