// Cutting a housing built from trajectories by a plan: the whole cut sequence is first planned
// on the part's projected footprint (its holes filled, grown by 0.001) with the fast search's
// candidates, second pass and backtracks, its joints laid out on the floor; the plan is then
// carried out on the solid, every cut rebuilding its pieces from their trajectories. The pieces
// must all fit the bed.

import { insideRings, pointOn } from './bed_cutting.mjs';
import { AUTO_TEXTS, unfinished } from './cut_search.mjs';
import { constructionOf, cutFromPaths, finalConstructions, segmentDistance, sweptGroup } from './path_rebuild.mjs';
import { numberJoints } from './joint_numbers.mjs';
import { jointPlanner } from './projected_joints.mjs';
import { planProjected } from './projected_search.mjs';

const GROW = 0.001;

// The footprint the plan works on: holes and countersinks filled, grown by 0.001.
function planningFootprint(S, part) {
  const { CrossSection } = S.wasm;
  const outline = S.own(new CrossSection(part.footprint, 'EvenOdd'));
  const filled = part.cutObstacles.length ? S.own(CrossSection.union(outline, S.own(new CrossSection(part.cutObstacles, 'NonZero')))) : outline;
  return S.own(filled.offset(GROW, 'Miter', 2)).toPolygons();
}

// The plan for `part`: {cuts, parts, numbers}, the cuts in order, the projected pieces and, with
// the joint machining step `machineJoints`, the joints laid out on them and numbered as the
// machined ones will be.
export function planOnPaths(S, part, context, { machineJoints = null, progress, isCancelled } = {}) {
  const joints = jointPlanner(S, part, machineJoints);
  const { parts, cuts } = planProjected(S, part, planningFootprint(S, part), context.bed, { joints, progress, isCancelled });
  return { cuts, parts, numbers: joints ? numberJoints(parts) : new Map() };
}

// Cuts the real part by a planned recipe with `cutOne(S, target, cut)`: each cut goes to the
// piece that holds the middle of its range. Answers {parts, cuts} when every piece fits.
export function buildRecipe(S, part, recipe, cutOne) {
  let parts = [part];
  const cuts = [];
  for (const planned of recipe) {
    const cut = { normal: planned.normal, offset: planned.offset, ...(planned.range ? { range: planned.range } : {}) };
    const mid = cut.range ? (cut.range[0] + cut.range[1]) / 2 : 0;
    const target = parts.find((p) => insideRings(p.footprint, pointOn(cut, mid))) ?? parts.find(unfinished);
    if (!target) throw new Error(AUTO_TEXTS.noCandidate);
    const result = cutOne(S, target, cut);
    const replaced = result.pending ? [result.part] : result.children;
    const at = parts.indexOf(target);
    parts = [...parts.slice(0, at), ...replaced, ...parts.slice(at + 1)];
    cuts.push({ part: target.id, ...cut, children: result.pending ? [] : result.children.map((c) => c.id), ...(result.engine ? { engine: result.engine } : {}) });
  }
  if (parts.some(unfinished)) throw new Error(AUTO_TEXTS.noCandidate);
  return { parts, cuts };
}

// The part cut by a planned recipe with every piece rebuilt from its trajectories: the final
// pieces are swept once each from their own paths, and every cut of the sequence puts together
// the final pieces on each of its sides, its joints machined and its volumes proven.
export function buildPlanned(S, part, recipe, context, machineJoints = null) {
  const finals = finalConstructions(constructionOf(part, context), recipe).map((piece) => ({ probe: piece.probe, solid: sweptGroup(S, piece.notes, piece) }));
  const sweep = (S2, notes, group) => {
    const inside = finals.filter((f) => f.probe && group.cores.some((core) => segmentDistance(f.probe, core) <= 1e-6));
    if (!inside.length) return sweptGroup(S2, notes, group);
    return inside.length === 1 ? inside[0].solid : S2.own(S2.wasm.Manifold.union(inside.map((f) => f.solid)));
  };
  return buildRecipe(S, part, recipe, (S2, target, cut) => cutFromPaths(S2, target, cut, context, machineJoints, sweep));
}

// The part cut by its sequence planned in projection, every piece rebuilt from its trajectories.
export function buildFromPaths(S, part, context, { machineJoints = null, progress, isCancelled } = {}) {
  return buildPlanned(S, part, planOnPaths(S, part, context, { machineJoints, progress, isCancelled }).cuts, context, machineJoints);
}
