// Automatic cutting of parts that do not fit the bed, and the manual editor's safe shift of a
// cut that touches a hole or a joint. A part built from trajectories is first cut by a sequence
// planned on its projection and rebuilt from its paths; otherwise, or when that fails, the fast
// search cuts the solid, each cut rebuilt from the paths where it can be, else cut in the mesh.

import { CUT_TEXTS, cutPart } from './bed_cutting.mjs';
import { AUTO_TEXTS, searchCuts, unfinished } from './cut_search.mjs';
import { JOINT_TEXTS } from './joints.mjs';
import { buildFromPaths } from './path_plan.mjs';
import { cutFromPaths, rebuildable } from './path_rebuild.mjs';

export { AUTO_TEXTS, MAX_BACKTRACKS } from './cut_search.mjs';
export { pathCutCandidates } from './cut_candidates.mjs';

export const CUT_SEARCH_MODES = ['balanced', 'fast'];
const SHIFT_STEP = 0.5;
const SHIFT_LIMIT = 10;

export function checkCutSearch(mode) {
  if (!CUT_SEARCH_MODES.includes(mode)) throw new Error(AUTO_TEXTS.unknownMode);
  return mode;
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

// The fast automatic search over all parts. `progress` gets {stage, cuts, ready, total}; with
// `paths` false the planned rebuild is skipped (the caller has tried it already).
// Answers {parts, cuts: [{part, ...cut, children, engine?}], backtracks}.
export function autoCutParts(S, parts, context, { machineJoints = null, progress = () => {}, isCancelled = () => false, paths = true } = {}) {
  const planned = [];
  const list = parts.flatMap((part) => {
    if (!paths || !unfinished(part) || !rebuildable(part, context)) return [part];
    try {
      const built = buildFromPaths(S, part, context, { machineJoints, isCancelled });
      planned.push(...built.cuts);
      progress({ stage: 'rebuild', cuts: planned.length, ready: built.parts.length, total: built.parts.length });
      return built.parts;
    } catch (error) {
      if (isCancelled()) throw error;
      return [part];
    }
  });
  const attempt = (part, cut) => trial(S, part, cut, context, machineJoints);
  const found = searchCuts(list, context.bed, attempt, { stage: 'mesh', progress, isCancelled });
  return { parts: found.parts, cuts: [...planned, ...found.cuts], backtracks: found.backtracks };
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
