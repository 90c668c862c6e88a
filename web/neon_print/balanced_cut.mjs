// The balanced cut search: plans with few cuts are looked for on the projected footprints first
// (a bounded beam search over the cut candidates), and only the best plans are then cut for
// real on the solids. Falls back to the fast search when no plan can be built.

import { autoCutParts, cutPreferringPaths, pathCutCandidates } from './auto_cut.mjs';
import { convexHull, fitOnBed, suggestCut } from './bed_fit.mjs';
import { insideRings } from './bed_cutting.mjs';

const BEAM_WIDTH = 6;
const NARROW_BEAM = 2;
const MAX_EVALUATIONS = 1800;
const POOL = 32;
const KEPT_PLANS = 3;
const SLIT = 0.001;

// A projected piece: its footprint with the slits of earlier cuts, its hull and bed fit.
function projected(S, rings, template, pending = []) {
  const hull = convexHull(rings.flat());
  const fit = fitOnBed(hull, template.bed);
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (const [x, y] of hull) (x0 = Math.min(x0, x)), (y0 = Math.min(y0, y)), (x1 = Math.max(x1, x)), (y1 = Math.max(y1, y));
  return {
    footprint: rings,
    hull,
    fit,
    suggestion: fit.fits ? null : suggestCut(hull, template.bed, template.jointAllowance),
    bounds: { min: [x0, y0, 0], max: [x1, y1, 0] },
    labelPaths: template.labelPaths,
    pathWidth: template.pathWidth,
    cutObstacles: template.cutObstacles,
    jointAllowance: template.jointAllowance,
    connections: [],
    pendingCuts: pending,
  };
}

// The projected pieces after a cut: a thin slit along the cut (within its range) splits the
// footprint; a slit that separates nothing leaves the cut pending.
function cutProjected(S, piece, cut, template) {
  const { CrossSection } = S.wasm;
  const t = [-cut.normal[1], cut.normal[0]];
  const [lo, hi] = cut.range ?? [-1e6, 1e6];
  const at = (s, d) => [cut.normal[0] * (cut.offset + d) + t[0] * s, cut.normal[1] * (cut.offset + d) + t[1] * s];
  const slit = S.own(new CrossSection([[at(lo, -SLIT), at(hi, -SLIT), at(hi, SLIT), at(lo, SLIT)]], 'NonZero'));
  const rest = S.own(CrossSection.difference(S.own(new CrossSection(piece.footprint, 'EvenOdd')), slit));
  const parts = rest.decompose().map(S.own).filter((p) => p.area() > 1e-6);
  if (parts.length < 2) return [projected(S, rest.toPolygons(), template, [...piece.pendingCuts, cut])];
  return parts.map((p) => projected(S, p.toPolygons(), template));
}

const unfinished = (piece) => !piece.fit.fits || piece.pendingCuts.length > 0;

function stateScore(pieces) {
  let score = 0, largest = 0;
  for (const piece of pieces) {
    largest = Math.max(largest, piece.fit.score);
    if (unfinished(piece)) score += Math.max(1, Math.ceil(Math.log2(Math.max(1, piece.fit.score)))) + 0.03 * piece.pendingCuts.length;
  }
  return score + 0.1 * largest + 0.001 * pieces.length;
}

// Plans for one root part: lists of cuts, by fewest cuts, then pieces.
function planRoot(S, part, context) {
  const template = { bed: context.bed, jointAllowance: part.jointAllowance, labelPaths: part.labelPaths, pathWidth: part.pathWidth, cutObstacles: part.cutObstacles };
  let beam = [{ pieces: [projected(S, part.footprint, template)], cuts: [] }];
  const plans = [];
  let evaluations = 0;
  while (beam.length && evaluations < MAX_EVALUATIONS) {
    const next = [];
    for (const state of beam) {
      const index = state.pieces.findIndex(unfinished);
      if (index < 0) continue;
      const piece = state.pieces[index];
      for (const cut of pathCutCandidates(piece, context.bed, { limit: POOL })) {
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
    const best = plans.length ? Math.min(...plans.map((p) => p.cuts.length)) : Infinity;
    const width = best > 6 ? NARROW_BEAM : BEAM_WIDTH;
    beam = next.filter((s) => s.cuts.length + 1 < best).sort((a, b) => a.score - b.score).slice(0, width);
  }
  return plans.sort((a, b) => a.cuts.length - b.cuts.length || a.pieces.length - b.pieces.length).slice(0, KEPT_PLANS).map((p) => p.cuts);
}

// Cuts the real part by a planned recipe: each cut goes to the piece that holds its middle.
function buildRecipe(S, part, recipe, context, machineJoints) {
  let parts = [part];
  const cuts = [];
  for (const cut of recipe) {
    const t = [-cut.normal[1], cut.normal[0]];
    const mid = cut.range ? (cut.range[0] + cut.range[1]) / 2 : 0;
    const point = [cut.normal[0] * cut.offset + t[0] * mid, cut.normal[1] * cut.offset + t[1] * mid];
    const target = parts.find((p) => insideRings(p.footprint, point)) ?? parts.find((p) => !p.fit.fits || p.pendingCuts.length);
    if (!target) throw new Error('recipe');
    const result = cutPreferringPaths(S, target, cut, context, machineJoints);
    const replaced = result.pending ? [result.part] : result.children;
    const at = parts.indexOf(target);
    parts = [...parts.slice(0, at), ...replaced, ...parts.slice(at + 1)];
    cuts.push({ part: target.id, ...cut, children: result.pending ? [] : result.children.map((c) => c.id), ...(result.engine ? { engine: result.engine } : {}) });
  }
  if (parts.some((p) => !p.fit.fits || p.pendingCuts.length)) throw new Error('recipe');
  return { parts, cuts };
}

// The balanced search over all parts; answers like the fast search, with `fallback` set when
// the fast search had to run instead.
export function balancedCutParts(S, parts, context, { machineJoints = null, progress = () => {}, isCancelled = () => false } = {}) {
  let out = [];
  let cuts = [];
  const rest = [];
  for (const part of parts) {
    if (part.fit.fits && !part.pendingCuts.length) {
      out.push(part);
      continue;
    }
    progress({ stage: 'search', cuts: cuts.length, ready: out.length, total: parts.length });
    let built = null;
    for (const recipe of planRoot(S, part, context)) {
      if (isCancelled()) throw new Error('Скасовано.');
      try {
        progress({ stage: 'rebuild', cuts: cuts.length, ready: out.length, total: parts.length });
        built = buildRecipe(S, part, recipe, context, machineJoints);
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
  const fast = autoCutParts(S, rest, context, { machineJoints, progress, isCancelled });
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
