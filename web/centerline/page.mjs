// The centreline page ("Центральна лінія"): builds the neon centre lines of the source selected
// in the workbench (from the letter silhouettes, or read from a drawing that already is a
// centre line), lets the user correct them, keeps the result as a curve document through the
// workbench's host interface and sends it out. The page talks to the workbench only through
// `BrennholtAPI.neon` of its parent window (same origin). This file follows the source, runs the
// controls, keys and outputs; the drawing, the generation and the editing have files of their own.
import { t, setLanguage as setTextLanguage, mm } from './i18n.mjs';
import { NeonCurveEditor, historyShortcut, typingTarget } from './curve-editor.mjs';
import { NeonGuides } from './guides.mjs';
import { recognizeRepeats, validateRepeatGroups } from './repeats.mjs';
import { $, state, host, status, restate, fail, currentMode } from './page-state.mjs';
import { applyView, draw, drawLegend, fit, updateControls, view } from './drawing.mjs';
import { adopt, cancelWork, clearPage, generate, narrowInput, prepareNarrowing, setSource, stop } from './generation.mjs';
import { applyRounding, editablePage } from './editing.mjs';

const REFRESH_MS = 700;

const sourceKeyOf = (source) => (source ? `${source.id}|${source.geometryKey}` : null);

// --- Source ----------------------------------------------------------------------------------

function loadSource(selected) {
  cancelWork();
  let source;
  try {
    source = host.source(selected.id);
  } catch (error) {
    clearPage();
    fail(error);
    return;
  }
  setSource({ id: source.id, name: source.name, geometryKey: source.geometryKey, svg: source.svg, modeHint: source.modeHint });
  $('neonMode').value = state.modes.get(source.id) ?? source.modeHint ?? 'silhouette';
  $('neonInputName').textContent = source.name;
  draw();
  status('Готово до роботи.');
  // The silhouette is shown at once, so that the user sees what will be built.
  if (currentMode() === 'silhouette') {
    try {
      state.outline = host.prepare(source.id);
      if ($('neonNarrow').checked) prepareNarrowing(false);
      draw();
      fit();
    } catch (error) {
      fail(error);
    }
  }
}

// The stored document of the source in this mode, built before (here, before a reload, or before
// another source was picked): adopted as it was, so that only a changed source builds again.
function restoreStored() {
  const id = `neon-${state.source.id}-${currentMode()}`;
  const listed = (host.list() ?? []).find((d) => d.id === id && d.state === 'ready');
  if (!listed) return;
  try {
    const doc = host.document(id);
    state.generation = host.beginGeneration();
    adopt(doc);
    if (doc.mode === 'silhouette' && !state.outline) state.outline = host.prepare(state.source.id);
    if (doc.silhouetteInset && state.outline) state.narrowed = narrowInput(state.outline, doc.silhouetteInset.distance);
    // Repeat groups that do not check out are recognised again on the editable curves.
    try {
      validateRepeatGroups(doc.repeatGroups ?? []);
    } catch {
      const again = recognizeRepeats(state.base, doc.mode === 'silhouette' ? state.outline : null);
      state.base = again.edges;
      state.doc = { ...state.doc, repeatGroups: again.groups };
    }
    draw();
    fit();
    status('Збережену траєкторію відновлено.');
  } catch {
    // Still loading or gone: the next refresh tries again.
  }
}

function refresh() {
  if (!host || !state.visible) return;
  let selected = null;
  try {
    selected = host.selected();
  } catch {
    selected = null;
  }
  const key = selected ? `${selected.id}|${selected.geometryKey}` : null;
  if (key !== state.seenKey) {
    state.seenKey = key;
    if (selected) loadSource(selected);
    else clearPage('Вибери ввід у головному списку джерел.');
    return;
  }
  if (!state.source) return;
  if (!state.doc && !state.narrowingPending && !state.controller && !state.saving) return restoreStored();
  if (state.doc && !state.saving && !state.controller) {
    const listed = (host.list() ?? []).find((d) => d.id === state.doc.id);
    if (!listed || listed.state !== 'ready' || listed.revision !== state.doc.revision) {
      state.doc = null;
      state.base = null;
      state.editor.reset();
      draw();
    }
  }
}

// --- Outputs ---------------------------------------------------------------------------------

async function output(destination) {
  if (!state.doc || state.outputBusy) return;
  state.outputBusy = true;
  updateControls();
  closeOutputMenu();
  try {
    const answer = destination === 'source' ? await host.addSource(state.doc.id, state.doc.revision) : await host.output(state.doc.id, state.doc.revision, destination);
    if (answer && answer.saved === false) status('Збереження скасовано.');
    else status('Вивід виконано.');
  } catch (error) {
    fail(error);
  } finally {
    state.outputBusy = false;
    updateControls();
  }
}

// --- The output menu: it closes on Escape, a click elsewhere and when the page is hidden ------

function toggleOutputMenu() {
  const menu = $('neonOutputMenu');
  menu.hidden = !menu.hidden;
  $('neonOutputArrow').setAttribute('aria-expanded', String(!menu.hidden));
}

function closeOutputMenu() {
  const open = !$('neonOutputMenu').hidden;
  $('neonOutputMenu').hidden = true;
  $('neonOutputArrow').setAttribute('aria-expanded', 'false');
  return open;
}

// --- Controls --------------------------------------------------------------------------------

function translatePage() {
  for (const el of document.querySelectorAll('[data-t]')) el.textContent = t(el.dataset.t);
  restate();
  state.guides.setLanguage();
  drawLegend();
}

function handleKey(event) {
  if (!state.visible || typingTarget(event.target)) return false;
  const editor = state.editor;
  if (state.guides.shortcut(event)) {
    event.preventDefault();
    return true;
  }
  const history = historyShortcut(event);
  if (history) {
    event.preventDefault();
    if (!state.saving) editor.history(history === 'redo');
    return true;
  }
  if ((event.key === 'Delete' || event.key === 'Backspace') && editor.enabled && editor.showNodes && editor.selection.length) {
    event.preventDefault();
    editor.removeSelected();
    return true;
  }
  if (event.key === 'Escape') {
    if (closeOutputMenu()) return true;
    if (editor.closeMenu() || editor.cancelDraft() || editor.abort()) return true;
    if (state.saving) {
      stop();
      status('Редагування скасовано.');
      return true;
    }
    editor.select(null);
    return true;
  }
  return false;
}

function setVisible(visible) {
  state.visible = !!visible;
  clearInterval(state.timer);
  state.timer = null;
  if (!state.visible) {
    closeOutputMenu();
    state.guides.abort();
    state.editor.cancelDraft();
    state.editor.abort();
    if (state.controller) {
      cancelWork();
      status('Зупинено.');
    }
    return;
  }
  state.timer = setInterval(refresh, REFRESH_MS);
  refresh();
  requestAnimationFrame(() => (state.fitted ? applyView() : fit()));
}

function setLanguage(language) {
  state.language = language === 'en' ? 'en' : 'uk';
  setTextLanguage(state.language);
  document.documentElement.lang = state.language;
  translatePage();
  state.editor.setLanguage();
}

// The wheel zooms about the cursor; the middle button pans.
function installViewControls() {
  const svg = view();
  svg.addEventListener(
    'wheel',
    (event) => {
      event.preventDefault();
      const rect = svg.getBoundingClientRect();
      const factor = Math.exp(Math.max(-1, Math.min(1, -0.001 * event.deltaY)));
      const { x, y, scale } = state.view;
      const at = [x + (event.clientX - rect.left) / scale, y + (event.clientY - rect.top) / scale];
      const next = scale * factor;
      state.view = { scale: next, x: at[0] - (event.clientX - rect.left) / next, y: at[1] - (event.clientY - rect.top) / next };
      applyView();
    },
    { passive: false },
  );
  let pan = null;
  svg.addEventListener('pointerdown', (event) => {
    if (event.button !== 1) return;
    event.preventDefault();
    pan = { x: event.clientX, y: event.clientY, view: { ...state.view } };
    svg.setPointerCapture?.(event.pointerId);
  });
  svg.addEventListener('pointermove', (event) => {
    if (!pan) return;
    state.view = { ...pan.view, x: pan.view.x - (event.clientX - pan.x) / pan.view.scale, y: pan.view.y - (event.clientY - pan.y) / pan.view.scale };
    applyView();
  });
  svg.addEventListener('pointerup', (event) => {
    if (event.button === 1) pan = null;
  });
}

// --- Start -----------------------------------------------------------------------------------

function install() {
  state.guides = new NeonGuides({
    view: view(),
    host: $('neonViewHost'),
    getView: () => state.view,
    getEdges: () => state.base ?? [],
    key: () => sourceKeyOf(state.source),
    isLineTool: () => state.editor?.tool === 'line',
  });
  const editor = (state.editor = new NeonCurveEditor(editablePage));
  $('neonMode').addEventListener('change', () => {
    if (state.source) state.modes.set(state.source.id, currentMode());
    cancelWork();
    state.doc = null;
    state.base = null;
    editor.reset();
    if (currentMode() === 'silhouette' && state.source && !state.outline) {
      try {
        state.outline = host.prepare(state.source.id);
      } catch (error) {
        fail(error);
      }
    }
    draw();
  });
  const narrowingChanged = () => {
    if (!state.source) return;
    cancelWork();
    prepareNarrowing(true);
  };
  $('neonNarrow').addEventListener('change', narrowingChanged);
  $('neonOffset').addEventListener('change', narrowingChanged);
  $('neonGenerate').addEventListener('click', () => generate());
  $('neonStop').addEventListener('click', () => stop());
  $('neonOutputMain').addEventListener('click', toggleOutputMenu);
  $('neonOutputArrow').addEventListener('click', toggleOutputMenu);
  for (const button of document.querySelectorAll('#neonOutputMenu [data-destination]')) button.addEventListener('click', () => output(button.dataset.destination));
  $('neonAddSource').addEventListener('click', () => output('source'));
  $('neonFit').addEventListener('click', () => fit());
  $('neonEditNodes').addEventListener('change', () => {
    editor.enabled = $('neonEditNodes').checked;
    editor.draw();
  });
  $('neonShowNodes').addEventListener('change', () => {
    editor.showNodes = $('neonShowNodes').checked;
    editor.draw();
  });
  $('neonLinkHandles').addEventListener('change', () => {
    editor.linked = $('neonLinkHandles').checked;
  });
  $('neonLinkRepeats').addEventListener('change', () => editor.draw());
  $('neonUndo').addEventListener('click', () => editor.history(false));
  $('neonRedo').addEventListener('click', () => editor.history(true));
  for (const button of document.querySelectorAll('[data-tool]')) {
    button.addEventListener('click', () => {
      editor.setTool(button.dataset.tool);
      for (const other of document.querySelectorAll('[data-tool]')) other.setAttribute('aria-pressed', String(other === button));
    });
  }
  $('neonRound').addEventListener('change', () => applyRounding());
  $('neonRadius').addEventListener('change', () => {
    if ($('neonRound').checked) applyRounding();
  });
  // A press anywhere but inside the menu or the buttons that open it closes it.
  document.addEventListener(
    'pointerdown',
    (event) => {
      if (!event.target.closest?.('.bh-output-split')) closeOutputMenu();
    },
    true,
  );
  installViewControls();
  window.addEventListener('keydown', (event) => {
    if (handleKey(event)) event.stopPropagation();
  });
  window.addEventListener('resize', () => applyView());
  $('neonRadius').value = String(state.rounding.radius);
  draw();
}

let engineReady = false;

window.BrennholtNeon = {
  handleShortcut: (event) => handleKey(event),
  setLanguage,
  setVisible,
  generate: () => generate(),
  get document() {
    return state.doc ? { ...JSON.parse(JSON.stringify(state.doc)) } : null;
  },
  get source() {
    return state.source ? { ...state.source } : null;
  },
  get sourceId() {
    return state.source?.id ?? null;
  },
  get ready() {
    return !!host && engineReady;
  },
  // For the browser tests: the editor and the guides.
  get editor() {
    return state.editor;
  },
  get guides() {
    return state.guides;
  },
  get view() {
    return { ...state.view };
  },
};

if (!host) {
  document.body.classList.add('neon-no-host');
  $('neonStatus').textContent = 'Brennholt host required';
  $('neonStatus').dataset.kind = 'bad';
} else {
  install();
  setLanguage(host.language());
  Promise.resolve(host.ready())
    .then(() => window.BrennholtCenterlineClient.fingerprint())
    .then(() => {
      engineReady = true;
    })
    .catch(fail);
  setVisible(host.visible());
}
export { mm };
