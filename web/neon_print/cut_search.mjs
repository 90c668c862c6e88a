// The fast search for a cut sequence: repeatedly the first unfinished part (too big for the bed,
// or with pending cuts) is cut by its best-ranked candidate that the attempt accepts, then by the
// finer second pass, and without success the search goes back to the last cut of an ancestor
// with its remaining options, at most 8 times. The same search plans on projected footprints and
// cuts real solids; only the attempt differs.

import { rankedCuts } from './cut_candidates.mjs';

export const AUTO_TEXTS = {
  failed: (id, reason) => `Не вдалося автоматично порізати деталь ${id}. ${reason} Повернись до ручної порізки.`,
  noCandidate: 'Немає придатного поперечного різу поза вузлами.',
  cutLimit: 'Автопорізка досягла межі 1000 різів. Продовж вручну меншими групами.',
  partLimit: 'Автопорізка перевищує межу 1000 частин.',
  idLimit: 'Забагато послідовних різів. Продовж вручну.',
  unknownMode: 'Невідомий спосіб пошуку різів.',
  noShift: ' Не знайдено безпечного зміщення в межах 10 мм. Пересунь або поверни лінію вручну.',
};

const MAX_CUTS = 1000;
const MAX_PARTS = 1000;
const MAX_ID = 90;
export const MAX_BACKTRACKS = 8;

export const unfinished = (part) => !part.fit.fits || part.pendingCuts.length > 0;

// `attempt(part, cut)` answers {pending: true, part} or {children, engine?}, or throws. With a
// `depth`, a sequence that reaches that many cuts unfinished is a dead end, left like a part
// without candidates. Answers {parts, cuts: [{part, ...cut, children, engine?}], backtracks}.
export function searchCuts(parts, bed, attempt, { stage = 'mesh', depth = Infinity, progress = () => {}, isCancelled = () => false } = {}) {
  let state = { parts: [...parts], cuts: [] };
  const decisions = [];
  let backtracks = 0;
  for (;;) {
    if (isCancelled()) throw new Error('Скасовано.');
    const part = state.parts.find(unfinished);
    if (!part) break;
    if (state.cuts.length >= MAX_CUTS) throw new Error(AUTO_TEXTS.cutLimit);
    if (part.id.length + 2 > MAX_ID) throw new Error(AUTO_TEXTS.idLimit);
    const deepest = state.cuts.length >= depth;
    let ranked = deepest ? { cuts: [], refusal: null } : rankedCuts(part, bed, 24);
    let options = ranked.cuts;
    let applied = tryOptions(state, part, options, 0, attempt);
    if (!applied.next && !deepest) {
      ranked = rankedCuts(part, bed, 64);
      options = ranked.cuts;
      applied = tryOptions(state, part, options, 0, attempt);
    }
    if (applied.next) {
      decisions.push({ before: state, part, options, index: applied.index });
      state = applied.next;
      if (state.parts.length > MAX_PARTS) throw new Error(AUTO_TEXTS.partLimit);
      progress({ stage, cuts: state.cuts.length, ready: state.parts.filter((p) => !unfinished(p)).length, total: state.parts.length });
      continue;
    }
    // Back to the last cut of an ancestor, with its remaining options.
    let resumed = false;
    while (decisions.length && backtracks < MAX_BACKTRACKS) {
      const last = decisions.pop();
      if (!(part.id === last.part.id || part.id.startsWith(`${last.part.id}.`))) continue;
      backtracks++;
      const again = tryOptions(last.before, last.part, last.options, last.index + 1, attempt);
      if (again.next) {
        decisions.push({ ...last, index: again.index });
        state = again.next;
        resumed = true;
        break;
      }
    }
    if (!resumed) throw Object.assign(new Error(AUTO_TEXTS.failed(part.id, applied.error ?? ranked.refusal ?? AUTO_TEXTS.noCandidate)), { backtracks });
  }
  return { parts: state.parts, cuts: state.cuts, backtracks };
}

function tryOptions(state, part, options, from, attempt) {
  let error = null;
  for (let i = from; i < options.length; i++) {
    try {
      const result = attempt(part, options[i]);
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
