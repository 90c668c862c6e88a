// Editing the page's curves: what the curve editor sees of the page (the unrounded curves, the
// view, the history entries and the repeat groups), the saving of edited curves through the host
// (a failed save restores the curves from before) and the corner rounding.
import { activeRepeatGroups, expandRepeatSelection, synchronizeRepeats } from './repeats.mjs';
import { roundEditableCurves } from './rounding.mjs';
import { $, state, host, copy, status, fail, RADIUS_KEY } from './page-state.mjs';
import { draw, drawEdges, pathD, updateControls, view } from './drawing.mjs';
import { adopt } from './generation.mjs';

const RADIUS_TEXT = 'Радіус скруглення: від 0,1 до 1000 мм.';

export const editablePage = {
  get view() {
    return view();
  },
  get layer() {
    return $('neonOverlay');
  },
  get guides() {
    return state.guides;
  },
  getView: () => state.view,
  // The editor edits the unrounded curves.
  getDocument: () => (state.doc ? { ...state.doc, edges: state.base } : null),
  preview(edges) {
    drawEdges(edges);
  },
  begin() {
    status('Редагую криву…');
  },
  async commit(edges, before, error, options = {}) {
    if (error || !edges) {
      if (before) state.base = before;
      draw();
      if (error) fail(error);
      else status('Редагування скасовано.');
      return false;
    }
    return saveEdges(edges, before, options);
  },
  changed: () => draw(),
  // The undo and redo buttons show what the history holds.
  historyChanged: () => updateControls(),
  pathD,
  captureHistory: () => ({ edges: copy(state.base), rounding: { enabled: state.rounding.enabled, radius: state.rounding.radius } }),
  restoreHistory(entry) {
    state.rounding = { ...entry.rounding };
    $('neonRound').checked = state.rounding.enabled;
    $('neonRadius').value = String(state.rounding.radius);
  },
  expandSelection: (edges, selection) => ($('neonLinkRepeats').checked ? expandRepeatSelection(edges, selection, state.doc?.repeatGroups ?? []) : selection),
  repeatBoxes(edge) {
    if (!$('neonLinkRepeats').checked || !edge?.repeatInstance) return [];
    const group = activeRepeatGroups(state.doc?.repeatGroups ?? [], state.base ?? []).find((g) => g.some((m) => m.id === edge.repeatInstance));
    return group ? group.map((m) => m.box) : [];
  },
};

// Saves edited curves through the host; a failed save restores the curves from before.
async function saveEdges(edges, before, { history = false } = {}) {
  if (!state.doc) return false;
  let next = edges;
  // With linking, an edit of one copy goes to every copy of its letter.
  if ($('neonLinkRepeats').checked && !history) {
    const changed = next.findIndex((edge, i) => JSON.stringify(edge) !== JSON.stringify(before?.[i]));
    const instance = changed >= 0 ? next[changed].repeatInstance : null;
    if (instance) next = synchronizeRepeats(next, instance, state.doc.repeatGroups ?? []).edges;
  }
  const previous = state.base;
  state.base = next;
  state.saving = true;
  status('Зберігаю правки…');
  drawEdges(next);
  updateControls();
  try {
    const doc = await host.edit({
      id: state.doc.id,
      revision: state.doc.revision,
      generation: state.generation,
      edges: next,
      repeatGroups: activeRepeatGroups(state.doc.repeatGroups ?? [], next),
      rounding: state.rounding.enabled ? { radius: state.rounding.radius } : null,
    });
    adopt(doc);
    state.saving = false;
    draw();
    status('Правки збережено.');
    return true;
  } catch (error) {
    state.saving = false;
    state.base = before ?? previous;
    draw();
    fail(error);
    return false;
  }
}

export async function applyRounding() {
  const enabled = $('neonRound').checked;
  const radius = Number(String($('neonRadius').value).replace(',', '.'));
  if (enabled && !(Number.isFinite(radius) && radius >= 0.1 && radius <= 1000)) {
    $('neonRound').checked = state.rounding.enabled;
    fail(new Error(RADIUS_TEXT));
    return;
  }
  if (enabled) window.localStorage?.setItem(RADIUS_KEY, String(radius));
  if (!state.doc) {
    state.rounding = { enabled, radius: enabled ? radius : state.rounding.radius };
    return;
  }
  const history = editablePage.captureHistory();
  state.rounding = { enabled, radius: enabled ? radius : state.rounding.radius };
  try {
    if (enabled) roundEditableCurves(state.base, radius);
  } catch (error) {
    editablePage.restoreHistory(history);
    fail(error);
    return;
  }
  const saved = await saveEdges(state.base, state.base, { history: true });
  if (saved) {
    state.editor.pushHistory(history);
    if (enabled) status('Скруглення застосовано. Скасувати: Ctrl+Z.');
  } else editablePage.restoreHistory(history);
}
