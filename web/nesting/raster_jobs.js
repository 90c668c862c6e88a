// Workbench page code: the one way the page calls a raster command of the native side. Each
// call gets its own job id (prefix, time in milliseconds, "-", counter), registers a cancel that
// sends `native_fullnest_stop` for that id, resends it every 100 ms while the call counts as
// stopped, throws "stopped" when stopped before or after the command, and checks the answer in
// depth before anyone uses it. `__bhStopPartMaskJobs` stops every call in flight at once.
// Also the calls built on it: part masks, copy identity and cluster variants, and the turned
// variants of many single parts through batched cluster-variant calls.

var __velmoraPartMaskJobs = new Set(); // cancel functions of the calls in flight
var __velmoraPartMaskGeneration = 0;
var __velmoraRasterJobCounter = 0;

const BH_STOP_RESEND_MS = 100;
const BH_UNAVAILABLE = {
  partMasks: 'Нативна підготовка деталей доступна у програмі Brennholt.',
  clusterVariants: 'Нативна підготовка варіантів доступна у програмі Brennholt.',
  copyIdentity: 'Native copy identity unavailable',
};
// Answers of the cluster variants beyond these sizes are refused before the page keeps them.
const BH_VARIANT_MAX_SIDE = 32768;
const BH_VARIANT_MAX_PIXELS = 100_000_000;
const BH_VARIANT_MAX_RUNS = 2_000_000;
// One batched variants call covers parts up to these estimates (turned pixels, and source runs
// times angles for the turned runs): far inside the limits above, so that each call stays short
// and several run side by side on the native workers.
const BH_VARIANT_BATCH_PIXELS = 4_000_000;
const BH_VARIANT_BATCH_RUNS = 200_000;
// Failures of a batched call that only its size can cause: the batch is split and asked again.
const BH_VARIANT_SIZE_FAILURE = /^(Cluster variant (pixel|run|work|output) limit|Invalid native variant (part|runs))$/;

// The error of every stop: message "stopped", and a mark that every mode reports as a stop
// rather than as a failure.
function __velmoraStopError() {
  const error = new Error('stopped');
  error.name = 'BrennholtStopped';
  error.brennholtStopped = true;
  return error;
}

function __velmoraIsStopError(error) {
  return error?.brennholtStopped === true || String(error?.message ?? error) === 'stopped';
}

function __bhStopPartMaskJobs() {
  __velmoraPartMaskGeneration++;
  for (const cancel of [...__velmoraPartMaskJobs]) cancel();
}
window.__bhStopPartMaskJobs = __bhStopPartMaskJobs;

// One native raster call. `check` turns the answer into what the caller gets, or throws.
// `together`: the call may share its request with the others the page makes in the same task.
async function __velmoraRunRasterJob({ prefix, command, request, unavailable, isCancelled, check, together = false }) {
  const invoke = window.__BRENNHOLT__?.core?.invoke;
  if (typeof invoke !== 'function') throw new Error(unavailable);
  const jobId = `${prefix}${Date.now()}-${++__velmoraRasterJobCounter}`;
  const generation = __velmoraPartMaskGeneration;
  let cancelled = false;
  const stopped = () => cancelled || generation !== __velmoraPartMaskGeneration || (typeof isCancelled === 'function' && isCancelled() === true);
  if (stopped()) throw __velmoraStopError();
  const cancel = () => {
    cancelled = true;
    Promise.resolve()
      .then(() => invoke('native_fullnest_stop', { jobId }))
      .catch(() => undefined);
  };
  __velmoraPartMaskJobs.add(cancel);
  const timer = setInterval(() => {
    if (stopped()) cancel();
  }, BH_STOP_RESEND_MS);
  try {
    let answer;
    try {
      answer = await invoke(command, { jobId, request }, { together });
    } catch (error) {
      if (stopped()) throw __velmoraStopError();
      throw error instanceof Error ? error : new Error(String(error));
    }
    if (stopped()) throw __velmoraStopError();
    return check(answer);
  } finally {
    clearInterval(timer);
    __velmoraPartMaskJobs.delete(cancel);
  }
}

// Sorted, disjoint runs inside [0, width) after the previous run's end; else `message`.
function bhCheckRunRow(row, width, message) {
  if (!Array.isArray(row)) throw new Error(message);
  let previousEnd = -1;
  for (const run of row) {
    if (!Array.isArray(run) || run.length !== 2) throw new Error(message);
    const [a, b] = run;
    if (!Number.isInteger(a) || !Number.isInteger(b) || a < 0 || a > b || b >= width || a <= previousEnd) throw new Error(message);
    previousEnd = b;
  }
}

// Runs native calls with at most `limit` in flight; `clear` drops the calls not yet started.
function __velmoraCallQueue(limit) {
  let active = 0;
  const waiting = [];
  const next = () => {
    while (active < limit && waiting.length > 0) {
      const { call, resolve, reject } = waiting.shift();
      active++;
      Promise.resolve()
        .then(call)
        .then(resolve, reject)
        .finally(() => {
          active--;
          next();
        });
    }
  };
  return {
    run(call) {
      return new Promise((resolve, reject) => {
        waiting.push({ call, resolve, reject });
        next();
      });
    },
    clear() {
      for (const { reject } of waiting.splice(0)) reject(__velmoraStopError());
    },
  };
}

function __velmoraMaskRuns(mask, w, h) {
  const rows = [];
  for (let y = 0; y < h; y++) {
    const row = [];
    const offset = y * w;
    let x = 0;
    while (x < w) {
      if (!mask[offset + x]) {
        x++;
        continue;
      }
      const start = x;
      while (x < w && mask[offset + x]) x++;
      row.push([start, x - 1]);
    }
    rows.push(row);
  }
  return rows;
}

function __velmoraRunsToMask(runs, w, h) {
  const mask = new Uint8Array(w * h);
  runs.forEach((row, y) => {
    for (const [a, b] of row) mask.fill(1, y * w + a, y * w + b + 1);
  });
  return mask;
}

// The part's grown, hole and solid rasters of Part masks, with the hole raster painted.
function __velmoraPrepareNativePartMask(part, radius, isCancelled) {
  const request = { w: part.w, h: part.h, radius, source: part.runs ?? __velmoraMaskRuns(part.mask, part.w, part.h) };
  const invalid = 'Invalid native part masks';
  return __velmoraRunRasterJob({
    prefix: 'part-mask-',
    command: 'native_part_masks',
    request,
    unavailable: BH_UNAVAILABLE.partMasks,
    isCancelled,
    check(answer) {
      const dw = part.w + 2 * radius;
      const dh = part.h + 2 * radius;
      if (
        !answer ||
        answer.dw !== dw ||
        answer.dh !== dh ||
        !Array.isArray(answer.dilatedRuns) ||
        answer.dilatedRuns.length !== dh ||
        !Array.isArray(answer.holeRuns) ||
        answer.holeRuns.length !== dh ||
        !Array.isArray(answer.solidRuns) ||
        answer.solidRuns.length !== part.h ||
        !Number.isInteger(answer.holePixels) ||
        answer.holePixels < 0 ||
        answer.holePixels > dw * dh
      ) {
        throw new Error(invalid);
      }
      for (const row of answer.holeRuns) bhCheckRunRow(row, dw, 'Invalid native hole runs');
      for (const row of answer.solidRuns) bhCheckRunRow(row, part.w, 'Invalid native solid runs');
      const holeMask = __velmoraRunsToMask(answer.holeRuns, dw, dh);
      let count = 0;
      for (const row of answer.holeRuns) for (const [a, b] of row) count += b - a + 1;
      if (count !== answer.holePixels) throw new Error('Invalid native hole count');
      return { ...answer, holeMask };
    },
  });
}

function __velmoraNativeCopyIdentity(shapes, isCancelled) {
  return __velmoraRunRasterJob({
    prefix: 'copy-identity-',
    command: 'native_copy_identity',
    request: { shapes },
    unavailable: BH_UNAVAILABLE.copyIdentity,
    isCancelled,
    check(answer) {
      if (!Array.isArray(answer) || answer.length !== shapes.length) throw new Error('Invalid native copy identity');
      return answer;
    },
  });
}

// Turned copies of a cluster, one per angle: {angle, w, h, area, parts: [{x, y, w, h, runs,
// mask, source}]}, positions relative to the variant's top-left.
function __velmoraNativeClusterVariants(cluster, angles, isCancelled) {
  const request = {
    parts: cluster.map((part) => ({
      x: part.x,
      y: part.y,
      w: part.w,
      h: part.h,
      area: Number(part.areaMm2) || 0,
      runs: part.runs ?? __velmoraMaskRuns(part.mask, part.w, part.h),
    })),
    angles: angles.map((angle) => {
      const radians = (angle * Math.PI) / 180;
      return { angle, c: Math.cos(radians), s: Math.sin(radians) };
    }),
  };
  return __velmoraRunRasterJob({
    prefix: 'cluster-variants-',
    command: 'native_cluster_variants',
    request,
    unavailable: BH_UNAVAILABLE.clusterVariants,
    isCancelled,
    check(answer) {
      if (!Array.isArray(answer) || answer.length !== angles.length) throw new Error('Invalid native cluster variants');
      let pixels = 0;
      let runCount = 0;
      return answer.map((variant) => {
        if (!variant || ![variant.angle, variant.w, variant.h].every(Number.isFinite) || !Array.isArray(variant.parts) || variant.parts.length !== cluster.length) {
          throw new Error('Invalid native cluster variant');
        }
        const parts = variant.parts.map((part, i) => {
          const sizeOk = [part?.w, part?.h].every((side) => Number.isInteger(side) && side >= 1 && side <= BH_VARIANT_MAX_SIDE);
          if (!sizeOk || !Number.isFinite(part.x) || !Number.isFinite(part.y) || !Array.isArray(part.runs) || part.runs.length !== part.h) {
            throw new Error('Invalid native variant part');
          }
          pixels += part.w * part.h;
          if (pixels > BH_VARIANT_MAX_PIXELS) throw new Error('Invalid native variant part');
          for (const row of part.runs) {
            bhCheckRunRow(row, part.w, 'Invalid native variant runs');
            runCount += row.length;
          }
          if (runCount > BH_VARIANT_MAX_RUNS) throw new Error('Invalid native variant runs');
          return bhWithLazyMask({ x: part.x, y: part.y, w: part.w, h: part.h, runs: part.runs, source: cluster[i] });
        });
        const snapped = __velmoraIsOrthAngle(variant.angle) ? __velmoraNormDeg(Math.round(variant.angle / 90) * 90) : variant.angle;
        return { angle: snapped, w: variant.w, h: variant.h, area: variant.area, parts };
      });
    },
  });
}

// A variant part's `mask` is painted from its runs when first read: most callers need the runs only.
function bhWithLazyMask(record) {
  let mask = null;
  return Object.defineProperty(record, 'mask', {
    enumerable: true,
    configurable: true,
    get: () => (mask ??= __velmoraRunsToMask(record.runs, record.w, record.h)),
    set: (value) => {
      mask = value;
    },
  });
}

// Pixels of a w × h raster turned by every angle (its turned box, rounded up).
function bhTurnedPixels(part, angles) {
  let pixels = 0;
  for (const angle of angles) {
    const c = Math.abs(Math.cos((angle * Math.PI) / 180));
    const s = Math.abs(Math.sin((angle * Math.PI) / 180));
    pixels += Math.ceil(part.w * c + part.h * s) * Math.ceil(part.w * s + part.h * c);
  }
  return pixels;
}

// The variants of each part of a batch, as a call for that part alone answers them: every part
// of a cluster turns about its own centre, so its turned raster does not depend on the other
// parts, and alone it fills its variant from the top-left corner.
async function bhBatchVariants(batch, angles, isCancelled) {
  let variants;
  try {
    variants = await __velmoraNativeClusterVariants(batch, angles, isCancelled);
  } catch (error) {
    if (batch.length === 1 || !BH_VARIANT_SIZE_FAILURE.test(String(error?.message))) throw error;
    const half = Math.ceil(batch.length / 2);
    const first = await bhBatchVariants(batch.slice(0, half), angles, isCancelled);
    return [...first, ...(await bhBatchVariants(batch.slice(half), angles, isCancelled))];
  }
  return batch.map((part, i) =>
    variants.map((variant) => {
      const { w, h, runs } = variant.parts[i];
      return { angle: variant.angle, w, h, area: Number(part.areaMm2) || 0, parts: [bhWithLazyMask({ x: 0, y: 0, w, h, runs, source: part })] };
    }),
  );
}

// Consecutive runs of entries ({part, runs, key}) whose turned rasters stay within one batched
// call's budget.
function bhVariantBatches(entries, angles) {
  const batches = [];
  let batch = [];
  let pixels = 0;
  let runs = 0;
  for (const entry of entries) {
    const entryPixels = bhTurnedPixels(entry.part, angles);
    const entryRuns = angles.length * entry.runs.reduce((sum, row) => sum + row.length, 0);
    if (batch.length > 0 && (pixels + entryPixels > BH_VARIANT_BATCH_PIXELS || runs + entryRuns > BH_VARIANT_BATCH_RUNS)) {
      batches.push(batch);
      batch = [];
      pixels = 0;
      runs = 0;
    }
    batch.push(entry);
    pixels += entryPixels;
    runs += entryRuns;
  }
  if (batch.length > 0) batches.push(batch);
  return batches;
}

// Turned copies of many single parts, one list per part in the form of
// `__velmoraNativeClusterVariants([part], angles)`, from a few batched calls with at most
// `inFlight` at once. Parts with equal rasters share one list.
async function __velmoraNativePartVariants(parts, angles, isCancelled, inFlight) {
  const keys = [];
  const unique = new Map(); // raster key → {part, runs, key} of the first part with that raster
  for (const part of parts) {
    const runs = part.runs ?? __velmoraMaskRuns(part.mask, part.w, part.h);
    const key = JSON.stringify([part.w, part.h, runs]);
    keys.push(key);
    if (!unique.has(key)) unique.set(key, { part, runs, key });
  }
  const queue = __velmoraCallQueue(inFlight);
  const lists = new Map(); // raster key → its variants
  try {
    const calls = bhVariantBatches([...unique.values()], angles).map((batch) => {
      const answer = queue.run(() => bhBatchVariants(batch.map((entry) => entry.part), angles, isCancelled));
      answer.catch(() => undefined); // awaited below, in order
      return { batch, answer };
    });
    for (const { batch, answer } of calls) {
      const answered = await answer;
      batch.forEach((entry, i) => lists.set(entry.key, answered[i]));
    }
  } finally {
    queue.clear();
  }
  return keys.map((key) => lists.get(key));
}

function __velmoraNormDeg(a) {
  let value = Number(a) % 360;
  if (value < 0) value += 360;
  if (Math.abs(value - 360) <= 1e-9) value = 0;
  return value;
}

function __velmoraIsOrthAngle(a) {
  const q = __velmoraNormDeg(a) / 90;
  return Math.abs(q - Math.round(q)) < 1e-9;
}
