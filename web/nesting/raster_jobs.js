// Workbench page code: the one way the page calls a raster command of the native side. Each
// call gets its own job id (prefix, time in milliseconds, "-", counter), registers a cancel that
// sends `native_fullnest_stop` for that id, resends it every 100 ms while the call counts as
// stopped, throws "stopped" when stopped before or after the command, and checks the answer in
// depth before anyone uses it. `__bhStopPartMaskJobs` stops every call in flight at once.
// Also the calls built on it: part masks, copy identity and cluster variants.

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
async function __velmoraRunRasterJob({ prefix, command, request, unavailable, isCancelled, check }) {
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
      answer = await invoke(command, { jobId, request });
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
          return { x: part.x, y: part.y, w: part.w, h: part.h, runs: part.runs, mask: __velmoraRunsToMask(part.runs, part.w, part.h), source: cluster[i] };
        });
        const snapped = __velmoraIsOrthAngle(variant.angle) ? __velmoraNormDeg(Math.round(variant.angle / 90) * 90) : variant.angle;
        return { angle: snapped, w: variant.w, h: variant.h, area: variant.area, parts };
      });
    },
  });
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
