// The balanced cut search: plans with few cuts are looked for on the projected footprints first
// (a bounded beam search over the cut candidates, below the cuts of an incumbent plan: the one
// proposed for a housing built from trajectories, else a seed found by the fast search on the
// footprint), and only the best plans, then the incumbent, are cut for real on the solids. Falls
// back to the fast search when no plan can be built.

import { autoCutParts, cutPreferringPaths, pathCutCandidates } from './auto_cut.mjs';
import { unfinished } from './cut_search.mjs';
import { buildPlanned, buildRecipe, planOnPaths } from './path_plan.mjs';
import { rebuildable } from './path_rebuild.mjs';
import { cutProjected, projected, templateOf } from './projected_pieces.mjs';
import { planProjected } from './projected_search.mjs';

const BEAM_WIDTH = 6;
const NARROW_BEAM = 2;
const MAX_EVALUATIONS = 1800;
const POOL = 32;
const KEPT_PLANS = 3;
export const SEED_DEPTH = 12;

function stateScore(pieces) {
  let score = 0, largest = 0;
  for (const piece of pieces) {
    largest = Math.max(largest, piece.fit.score);
    if (unfinished(piece)) score += Math.max(1, Math.ceil(Math.log2(Math.max(1, piece.fit.score)))) + 0.03 * piece.pendingCuts.length;
  }
  return score + 0.1 * largest + 0.001 * pieces.length;
}

// The seed plan of a part without a proposal from its trajectories: the fast search on the
// part's footprint, at most 12 cuts deep. Null when it finds no plan.
export function seedPlan(S, part, context, { isCancelled = () => false } = {}) {
  try {
    return planProjected(S, part, part.footprint, context.bed, { depth: SEED_DEPTH, isCancelled }).cuts;
  } catch (error) {
    if (isCancelled()) throw error;
    return null;
  }
}

// Plans for one root part with fewer cuts than `incumbent` (when given): lists of cuts, by
// fewest cuts, then pieces.
function planRoot(S, part, context, incumbent) {
  const template = templateOf(part, context.bed);
  let beam = [{ pieces: [projected(S, part.id, part.footprint, template)], cuts: [] }];
  const plans = [];
  let evaluations = 0;
  while (beam.length && evaluations < MAX_EVALUATIONS) {
    const next = [];
    for (const state of beam) {
      const index = state.pieces.findIndex(unfinished);
      if (index < 0) continue;
      const piece = state.pieces[index];
      for (const cut of pathCutCandidates(piece, context.bed, { limit: POOL }).cuts) {
        if (++evaluations > MAX_EVALUATIONS) break;
        const children = cutProjected(S, piece, cut, template);
        // Progress: no child keeps (almost) the whole piece unless the cut is pending.
        const pending = children.length === 1;
        if (!pending && !(children.every((c) => c.fit.fits) || Math.max(...children.map((c) => c.fit.score)) < piece.fit.score - 1e-5)) continue;
        const pieces = [...state.pieces.slice(0, index), ...children, ...state.pieces.slice(index + 1)];
        const made = { pieces, cuts: [...state.cuts, cut], score: stateScore(pieces) };
        if (!pieces.some(unfinished)) plans.push(made);
        else next.push(made);
      }
    }
    const best = Math.min(incumbent?.length ?? Infinity, ...plans.map((p) => p.cuts.length));
    const width = best > 6 ? NARROW_BEAM : BEAM_WIDTH;
    beam = next.filter((s) => s.cuts.length + 1 < best).sort((a, b) => a.score - b.score).slice(0, width);
  }
  return plans.sort((a, b) => a.cuts.length - b.cuts.length || a.pieces.length - b.pieces.length).slice(0, KEPT_PLANS).map((p) => p.cuts);
}

// The balanced search over all parts; answers like the fast search, with `fallback` set when
// the fast search had to run instead.
export function balancedCutParts(S, parts, context, { machineJoints = null, progress = () => {}, isCancelled = () => false } = {}) {
  let out = [];
  let cuts = [];
  const rest = [];
  for (const part of parts) {
    if (!unfinished(part)) {
      out.push(part);
      continue;
    }
    progress({ stage: 'search', cuts: cuts.length, ready: out.length, total: parts.length });
    // The proposal from the trajectories is the incumbent, each final group of paths rebuilt as
    // its own housing; without one, the seed plan, cut like the beam's plans.
    let proposal = null;
    if (rebuildable(part, context))
      try {
        proposal = planOnPaths(S, part, context, { machineJoints, isCancelled }).cuts;
      } catch (error) {
        if (isCancelled()) throw error;
      }
    const incumbent = proposal ?? seedPlan(S, part, context, { isCancelled });
    const cutOne = (S2, target, cut) => cutPreferringPaths(S2, target, cut, context, machineJoints);
    const builds = planRoot(S, part, context, incumbent).map((recipe) => () => buildRecipe(S, part, recipe, cutOne));
    if (proposal) builds.push(() => buildPlanned(S, part, proposal, context, machineJoints));
    else if (incumbent) builds.push(() => buildRecipe(S, part, incumbent, cutOne));
    let built = null;
    for (const build of builds) {
      if (isCancelled()) throw new Error('Скасовано.');
      try {
        progress({ stage: 'rebuild', cuts: cuts.length, ready: out.length, total: parts.length });
        built = build();
        break;
      } catch {
        built = null;
      }
    }
    if (built) {
      out.push(...built.parts);
      cuts.push(...built.cuts);
    } else rest.push(part);
  }
  if (!rest.length) return { parts: orderLike(parts, out), cuts, backtracks: 0, fallback: false };
  progress({ stage: 'fallback', cuts: cuts.length, ready: out.length, total: parts.length });
  const fast = autoCutParts(S, rest, context, { machineJoints, progress, isCancelled, paths: false });
  out.push(...fast.parts);
  cuts.push(...fast.cuts);
  return { parts: orderLike(parts, out), cuts, backtracks: fast.backtracks, fallback: true };
}

// Pieces in the order of their root parts, children after their parents' places.
function orderLike(roots, pieces) {
  const rank = new Map(roots.map((p, i) => [p.id, i]));
  const rootOf = (id) => id.split('.')[0];
  const collator = new Intl.Collator('en', { numeric: true });
  return [...pieces].sort((a, b) => (rank.get(rootOf(a.id)) ?? 0) - (rank.get(rootOf(b.id)) ?? 0) || collator.compare(a.id, b.id));
}
