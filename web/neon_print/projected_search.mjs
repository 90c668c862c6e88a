// The fast search run on a part's projected footprint instead of its solid: it plans a cut
// sequence without cutting anything. A projected cut must make progress (no piece keeps 99.99 %
// of the piece's area) and improve the bed fit, or leave a cut pending.

import { CUT_TEXTS } from './bed_cutting.mjs';
import { AUTO_TEXTS, searchCuts } from './cut_search.mjs';
import { cutProjected, projected, templateOf } from './projected_pieces.mjs';

// The planned cuts of `part` over the footprint `rings`, in order, and the projected pieces:
// {parts, cuts}; throws when the search fails. `depth` bounds the number of cuts (see
// `searchCuts`); `joints` (see `jointPlanner`) lays out the joints of every separating cut.
export function planProjected(S, part, rings, bed, { depth, joints = null, progress, isCancelled } = {}) {
  const template = templateOf(part, bed);
  const attempt = (piece, cut) => {
    const split = cutProjected(S, piece, cut, template);
    if (split.length === 1) return { pending: true, part: split[0] };
    const children = joints ? joints(piece, cut, split, template) : split;
    if (children.some((child) => child.area >= 0.9999 * piece.area)) throw new Error(CUT_TEXTS.outside);
    const worst = Math.max(...children.map((child) => child.fit.score));
    if (!children.every((child) => child.fit.fits) && worst > piece.fit.score - 1e-5) throw new Error(AUTO_TEXTS.noCandidate);
    return { children };
  };
  return searchCuts([projected(S, part.id, rings, template)], bed, attempt, { stage: 'search', depth, progress, isCancelled });
}
