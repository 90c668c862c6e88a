// Automatic cutting of parts that do not fit the bed: cut candidates across the construction
// paths, ranked by how the projected pieces would fit, tried on the solid in order, with a
// bounded backtrack to an ancestor's other options; and the manual editor's safe shift of a cut
// that touches a hole or a joint.

import { convexHull, fitOnBed } from './bed_fit.mjs';
import { CUT_TEXTS, checkCutGuards, cutPart, insideRings, materialSpans } from './bed_cutting.mjs';
import { JOINT_TEXTS } from './joints.mjs';
import { cutFromPaths, rebuildable } from './path_rebuild.mjs';

export const AUTO_TEXTS = {
  failed: (id, reason) => `Не вдалося автоматично порізати деталь ${id}. ${reason} Повернись до ручної порізки.`,
  noCandidate: 'Немає придатного поперечного різу поза вузлами.',
  cutLimit: 'Автопорізка досягла межі 1000 різів. Продовж вручну меншими групами.',
  partLimit: 'Автопорізка перевищує межу 1000 частин.',
  idLimit: 'Забагато послідовних різів. Продовж вручну.',
  unknownMode: 'Невідомий спосіб пошуку різів.',
  noShift: ' Не знайдено безпечного зміщення в межах 10 мм. Пересунь або поверни лінію вручну.',
};

export const CUT_SEARCH_MODES = ['balanced', 'fast'];
const MAX_CUTS = 1000;
const MAX_PARTS = 1000;
const MAX_ID = 90;
export const MAX_BACKTRACKS = 8;
const SHIFT_STEP = 0.5;
const ENVELOPE_CLEARANCE = 1;
const SHIFT_LIMIT = 10;

const dot = (a, b) => a[0] * b[0] + a[1] * b[1];

export function checkCutSearch(mode) {
  if (!CUT_SEARCH_MODES.includes(mode)) throw new Error(AUTO_TEXTS.unknownMode);
  return mode;
}

// Path ends where three or more rays meet within 0.05: junctions a cut keeps away from.
function junctionsOf(paths) {
  const ends = [];
  for (const path of paths) {
    if (path.closed || path.points.length < 2) continue;
    ends.push(path.points[0], path.points[path.points.length - 1]);
  }
  const out = [];
  for (const p of ends) {
    let rays = 0;
    for (const path of paths)
      path.points.forEach((q, i) => {
        if (Math.hypot(q[0] - p[0], q[1] - p[1]) > 0.05) return;
        const last = i === path.points.length - 1;
        rays += path.closed || (i > 0 && !last) ? 2 : 1;
      });
    if (rays >= 3) out.push(p);
  }
  return out;
}

// The cut candidates across the part's paths (`limit` 24, or 64 with the finer second pass).
export function pathCutCandidates(part, bed, { limit = 24 } = {}) {
  const second = limit > 24;
  const step = Math.min(...bed) * (second ? 0.09 : 0.18);
  const w = part.pathWidth;
  const junctions = junctionsOf(part.labelPaths);
  const centre = [(part.bounds.min[0] + part.bounds.max[0]) / 2, (part.bounds.min[1] + part.bounds.max[1]) / 2];
  const s = part.suggestion;
  const positions = [];
  part.labelPaths.forEach((path, trajectory) => {
    const pts = path.points;
    const count = path.closed ? pts.length : pts.length - 1;
    for (let i = 0; i < count; i++) {
      const a = pts[i], b = pts[(i + 1) % pts.length];
      const length = Math.hypot(b[0] - a[0], b[1] - a[1]);
      if (length < 1e-9) continue;
      const at = new Set([length / 2]);
      for (let d = step, n = 0; d < length && n < 1000; d += step, n++) at.add(d);
      if (s) {
        const da = dot(s.normal, a) - s.offset, db = dot(s.normal, b) - s.offset;
        if (da > 0 !== db > 0) {
          const u = (da / (da - db)) * length;
          const reach = Math.max(12, 0.75 * w + 8);
          for (const d of [u, u - reach, u + reach]) if (d > 0 && d < length) at.add(d);
        }
      }
      const dir = [(b[0] - a[0]) / length, (b[1] - a[1]) / length];
      for (const d of at) positions.push({ p: [a[0] + dir[0] * d, a[1] + dir[1] * d], dir, trajectory, segment: [a, b] });
    }
  });
  for (const q of positions) {
    const fromCentre = Math.hypot(q.p[0] - centre[0], q.p[1] - centre[1]);
    q.score = (s ? Math.abs(dot(s.normal, q.p) - s.offset) : fromCentre) + 0.0001 * fromCentre;
  }
  positions.sort((x, y) => x.score - y.score);
  const valid = [];
  for (const q of positions) {
    const cut = candidateCut(part, q, junctions);
    if (cut) valid.push({ ...q, cut });
  }
  // One per trajectory first, then by score, keeping the step spacing between chosen positions.
  const chosen = [];
  const spaced = (q) => chosen.every((c) => Math.hypot(c.p[0] - q.p[0], c.p[1] - q.p[1]) >= step - 1e-9);
  const seen = new Set();
  for (const q of valid) if (!seen.has(q.trajectory) && spaced(q)) seen.add(q.trajectory), chosen.push(q);
  for (const q of valid) if (chosen.length < limit && !chosen.includes(q) && spaced(q)) chosen.push(q);
  return chosen.slice(0, limit).map((q) => q.cut);
}

// The cut perpendicular to the path at a position, or null when a guard refuses it.
function candidateCut(part, q, junctions) {
  const w = part.pathWidth;
  for (const path of part.labelPaths) {
    if (path.closed || path.points.length < 2) continue;
    for (const end of [path.points[0], path.points[path.points.length - 1]]) if (Math.hypot(end[0] - q.p[0], end[1] - q.p[1]) < 10) return null;
  }
  if (!insideRings(part.footprint, q.p)) return null;
  const normal = q.dir;
  const offset = dot(normal, q.p);
  const tn = [-normal[1], normal[0]];
  const t = dot(tn, q.p);
  const spans = materialSpans(part.footprint, { normal, offset });
  const index = spans.findIndex(([lo, hi]) => t >= lo && t <= hi);
  if (index < 0) return null;
  const [lo, hi] = spans[index];
  const width = hi - lo;
  if (width < 0.6 * w || width > 1.35 * w + 0.2 || Math.abs((lo + hi) / 2 - t) > 0.3 * width) return null;
  const far = 0.75 * Math.max(w, width) + 7;
  if (junctions.some((j) => Math.hypot(j[0] - q.p[0], j[1] - q.p[1]) <= far)) return null;
  const before = index > 0 ? (spans[index - 1][1] + lo) / 2 : -Infinity;
  const after = index + 1 < spans.length ? (hi + spans[index + 1][0]) / 2 : Infinity;
  const range = [Math.max(lo - 1, before), Math.min(hi + 1, after)];
  // Exactly one trajectory crosses the range, steeply and at the position.
  let crossings = 0;
  for (const path of part.labelPaths) {
    const pts = path.points;
    const count = path.closed ? pts.length : pts.length - 1;
    for (let i = 0; i < count; i++) {
      const a = pts[i], b = pts[(i + 1) % pts.length];
      const da = dot(normal, a) - offset, db = dot(normal, b) - offset;
      if (da > 0 === db > 0 && da !== 0) continue;
      if (da === 0 && db === 0) return null;
      const u = da / (da - db);
      const x = [a[0] + u * (b[0] - a[0]), a[1] + u * (b[1] - a[1])];
      const tx = dot(tn, x);
      if (tx < range[0] || tx > range[1]) continue;
      const length = Math.hypot(b[0] - a[0], b[1] - a[1]);
      if (Math.abs(dot(normal, [(b[0] - a[0]) / length, (b[1] - a[1]) / length])) < 0.94 || Math.abs(tx - t) > 0.1) return null;
      crossings++;
    }
  }
  if (crossings !== 1) return null;
  const cut = { normal, offset, range };
  try {
    checkCutGuards(part, cut);
  } catch {
    return null;
  }
  // With joints, holes keep 1 mm from the joint envelope on either side of the seam.
  if (part.jointAllowance > 0)
    for (const ring of part.cutObstacles) {
      const t = ring.map((p) => dot(tn, p));
      if (Math.max(...t) < range[0] || Math.min(...t) > range[1]) continue;
      if (Math.min(...ring.map((p) => Math.abs(dot(normal, p) - offset))) < part.jointAllowance + ENVELOPE_CLEARANCE) return null;
    }
  const keep = Math.max(20, 2 * w);
  for (const pending of part.pendingCuts) {
    const mid = pending.range ? (pending.range[0] + pending.range[1]) / 2 : 0;
    const p = [pending.normal[0] * pending.offset - pending.normal[1] * mid, pending.normal[1] * pending.offset + pending.normal[0] * mid];
    if (Math.hypot(p[0] - q.p[0], p[1] - q.p[1]) < keep) return null;
  }
  return cut;
}

// The estimated fit of the pieces of a candidate: the part's hull points on each side of the
// plane, widened by the joint allowance at the seam.
function estimateScore(part, cut, bed) {
  const sides = [[], []];
  for (const ring of part.footprint) for (const p of ring) sides[dot(cut.normal, p) > cut.offset ? 0 : 1].push(p);
  let worst = 0;
  sides.forEach((points, k) => {
    if (!points.length) return;
    const grow = (k === 0 ? -1 : 1) * part.jointAllowance;
    const seam = points.map((p) => [p[0], p[1]]);
    // The seam side reaches the joint allowance beyond the plane.
    for (const ring of part.footprint) for (const p of ring) if (Math.abs(dot(cut.normal, p) - cut.offset) < part.pathWidth * 2) seam.push([p[0] - cut.normal[0] * grow, p[1] - cut.normal[1] * grow]);
    worst = Math.max(worst, fitOnBed(convexHull(seam), bed).score);
  });
  return worst;
}

// An automatic cut: a part that can be rebuilt from its trajectories is cut that way first, and
// by the mesh when the rebuild fails.
export function cutPreferringPaths(S, part, cut, context, machineJoints) {
  if (rebuildable(part, context))
    try {
      return cutFromPaths(S, part, cut, context, machineJoints);
    } catch {
      // The mesh cut below answers for the cut.
    }
  return cutPart(S, part, cut, context, machineJoints);
}

// Cuts with the pieces' volumes proven; answers the children or the pending part, when the cut
// makes progress: no piece keeps 99.99 % of the part, and the fit improves.
function trial(S, part, cut, context, machineJoints) {
  const result = cutPreferringPaths(S, part, cut, context, machineJoints);
  if (result.pending) return result;
  const parentVolume = part.mesh.volume;
  if (result.children.some((child) => child.mesh.volume >= 0.9999 * parentVolume)) throw new Error(CUT_TEXTS.outside);
  const worst = Math.max(...result.children.map((child) => child.fit.score));
  if (!result.children.every((child) => child.fit.fits) && worst > part.fit.score - 1e-5) throw new Error(AUTO_TEXTS.noCandidate);
  return result;
}

// The fast automatic search over all parts. `progress` gets {stage, cuts, ready, total}.
// Answers {parts, cuts: [{part, ...cut, children}], backtracks}.
export function autoCutParts(S, parts, context, { machineJoints = null, progress = () => {}, isCancelled = () => false } = {}) {
  let state = { parts: [...parts], cuts: [] };
  const decisions = [];
  let backtracks = 0;
  const unfinished = (list) => list.find((p) => !p.fit.fits || p.pendingCuts.length);
  for (;;) {
    if (isCancelled()) throw new Error('Скасовано.');
    const part = unfinished(state.parts);
    if (!part) break;
    if (state.cuts.length >= MAX_CUTS) throw new Error(AUTO_TEXTS.cutLimit);
    if (part.id.length + 2 > MAX_ID) throw new Error(AUTO_TEXTS.idLimit);
    const ranked = (limit) =>
      pathCutCandidates(part, context.bed, { limit })
        .map((cut) => ({ cut, score: estimateScore(part, cut, context.bed) }))
        .sort((a, b) => a.score - b.score)
        .map((c) => c.cut);
    let options = ranked(24);
    let applied = tryOptions(S, state, part, options, 0, context, machineJoints);
    if (!applied.next) {
      options = ranked(64);
      applied = tryOptions(S, state, part, options, 0, context, machineJoints);
    }
    if (applied.next) {
      decisions.push({ before: state, part, options, index: applied.index });
      state = applied.next;
      if (state.parts.length > MAX_PARTS) throw new Error(AUTO_TEXTS.partLimit);
      progress({ stage: 'mesh', cuts: state.cuts.length, ready: state.parts.filter((p) => p.fit.fits && !p.pendingCuts.length).length, total: state.parts.length });
      continue;
    }
    // Back to the last cut of an ancestor, with its remaining options.
    let resumed = false;
    while (decisions.length && backtracks < MAX_BACKTRACKS) {
      const last = decisions.pop();
      if (!(part.id === last.part.id || part.id.startsWith(`${last.part.id}.`))) continue;
      backtracks++;
      const again = tryOptions(S, last.before, last.part, last.options, last.index + 1, context, machineJoints);
      if (again.next) {
        decisions.push({ ...last, index: again.index });
        state = again.next;
        resumed = true;
        break;
      }
    }
    if (!resumed) throw Object.assign(new Error(AUTO_TEXTS.failed(part.id, applied.error ?? AUTO_TEXTS.noCandidate)), { backtracks });
  }
  return { parts: state.parts, cuts: state.cuts, backtracks };
}

function tryOptions(S, state, part, options, from, context, machineJoints) {
  let error = null;
  for (let i = from; i < options.length; i++) {
    try {
      const result = trial(S, part, options[i], context, machineJoints);
      const at = state.parts.indexOf(part);
      const replaced = result.pending ? [result.part] : result.children;
      const parts = [...state.parts.slice(0, at), ...replaced, ...state.parts.slice(at + 1)];
      const cuts = [...state.cuts, { part: part.id, ...options[i], children: result.pending ? [] : result.children.map((c) => c.id), ...(result.engine ? { engine: result.engine } : {}) }];
      return { next: { parts, cuts }, index: i };
    } catch (e) {
      error = e.message;
    }
  }
  return { next: null, error };
}

// The manual editor's cut: a cut refused near a hole or a joint is tried again shifted in
// 0.5 mm steps up to 10 mm either way. Answers the cut result with the cut actually made.
export function safeCut(S, part, cut, context, machineJoints = null) {
  // Refusals of a seam too near a hole or a joint: the hole and joint guards, a tongue that meets
  // a hole, and a joint whose anchor falls into a hole beside the seam.
  const retried = [CUT_TEXTS.hole, CUT_TEXTS.joint, CUT_TEXTS.jointsLost, JOINT_TEXTS.noRoom];
  let first;
  try {
    return { ...cutPart(S, part, cut, context, machineJoints), cut };
  } catch (error) {
    if (!retried.includes(error.message)) throw error;
    first = error;
  }
  for (let shift = SHIFT_STEP; shift <= SHIFT_LIMIT + 1e-9; shift += SHIFT_STEP)
    for (const sign of [1, -1]) {
      const moved = { ...cut, offset: cut.offset + sign * shift };
      try {
        return { ...cutPart(S, part, moved, context, machineJoints), cut: moved };
      } catch (error) {
        if (!retried.includes(error.message)) continue;
      }
    }
  throw new Error(first.message + AUTO_TEXTS.noShift);
}
