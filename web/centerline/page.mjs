// The centreline page ("Центральна лінія"): builds the neon centre lines of the source selected
// in the workbench (from the letter silhouettes, or read from a drawing that already is a
// centre line), lets the user correct them, keeps the result as a curve document through the
// workbench's host interface and sends it out. The page talks to the workbench only through
// `BrennholtAPI.neon` of its parent window (same origin).
import { t, setLanguage as setTextLanguage, report, insetSummary, HELP, mm } from './i18n.mjs';
import { NeonCurveEditor } from './curve-editor.mjs';
import { NeonGuides } from './guides.mjs';
import { joinGeneratedCurves, validateEdits } from './edit-geometry.mjs';
import { recognizeRepeats, activeRepeatGroups, expandRepeatSelection, synchronizeRepeats, validateRepeatGroups } from './repeats.mjs';
import { roundEditableCurves } from './rounding.mjs';

const SVG_NS = 'http://www.w3.org/2000/svg';
const REFRESH_MS = 700;
const RADIUS_KEY = 'brennholt_centerline_rounding_radius';
const OFFSET_TEXT = 'Зміщення силуету: від 0,1 до 1000 мм.';
const RADIUS_TEXT = 'Радіус скруглення: від 0,1 до 1000 мм.';
const JOIN_TOLERANCE = 0.5;

const $ = (id) => document.getElementById(id);
const svgEl = (name, attrs = {}) => {
  const el = document.createElementNS(SVG_NS, name);
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, String(v));
  return el;
};
const copy = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));
const isAbort = (error) => error?.name === 'AbortError' || error?.message === 'Cancelled';

// The workbench's host interface, when this page is framed by a page of the same origin.
function findHost() {
  try {
    if (window.parent === window || window.parent.location.origin !== window.location.origin) return null;
    return window.parent.BrennholtAPI?.neon ?? null;
  } catch {
    return null;
  }
}

const host = findHost();

const state = {
  source: null, // {id, name, geometryKey, svg, modeHint}
  seenKey: null,
  modes: new Map(),
  doc: null,
  base: null, // the editable (unrounded) edges of the document
  epoch: 0,
  generation: 0,
  controller: null,
  outline: null, // the workspace input before narrowing
  narrowed: null, // {input, settings} after narrowing
  narrowingPending: false,
  saving: false,
  rounding: { enabled: false, radius: storedRadius() },
  view: { x: 0, y: 0, scale: 1 },
  fitted: false,
  visible: false,
  timer: null,
  outputBusy: false,
  language: 'uk',
};

function storedRadius() {
  const value = Number(window.localStorage?.getItem(RADIUS_KEY));
  return Number.isFinite(value) && value >= 0.1 && value <= 1000 ? value : 10;
}

// --- Status ----------------------------------------------------------------------------------

function status(text, kind = '') {
  const line = $('neonStatus');
  line.dataset.text = text ?? '';
  line.textContent = t(text ?? '');
  line.dataset.kind = kind;
}

function fail(error) {
  if (isAbort(error)) return;
  status(String(error?.message ?? error), 'bad');
}

// --- Drawing ---------------------------------------------------------------------------------

const view = () => $('neonView');

export function pathD(edge) {
  const xy = (p) => `${p[0]} ${p[1]}`;
  let d = `M${xy(edge.segments[0].p[0])}`;
  for (const seg of edge.segments) d += seg.type === 'C' ? `C${seg.p.slice(1).map(xy).join(' ')}` : `L${xy(seg.p[1])}`;
  return edge.closed ? `${d}Z` : d;
}

const ringsD = (parts, origin = { x: 0, y: 0 }) => parts.map((part) => part.polys.map((ring) => `M${ring.map((p) => `${p.x + origin.x} ${p.y + origin.y}`).join('L')}Z`).join('')).join('');

function displayedEdges() {
  return state.doc?.edges ?? [];
}

function applyView() {
  const svg = view();
  const rect = svg.getBoundingClientRect();
  const { x, y, scale } = state.view;
  svg.setAttribute('viewBox', `${x} ${y} ${Math.max(1e-6, rect.width / scale)} ${Math.max(1e-6, rect.height / scale)}`);
  editor?.draw();
  guides?.draw();
}

// Fits the outline and curves with a margin of 8 % of the larger size (at least 10 mm).
function fit() {
  const box = [Infinity, Infinity, -Infinity, -Infinity];
  const addPoint = (x, y) => {
    box[0] = Math.min(box[0], x);
    box[1] = Math.min(box[1], y);
    box[2] = Math.max(box[2], x);
    box[3] = Math.max(box[3], y);
  };
  const origin = state.outline?.origin ?? { x: 0, y: 0 };
  for (const part of state.outline?.parts ?? []) for (const ring of part.polys) for (const p of ring) addPoint(p.x + origin.x, p.y + origin.y);
  for (const edge of [...displayedEdges(), ...(state.base ?? [])]) for (const seg of edge.segments) for (const p of seg.p) addPoint(p[0], p[1]);
  if (!Number.isFinite(box[0])) return;
  const margin = Math.max(10, 0.08 * Math.max(box[2] - box[0], box[3] - box[1]));
  const rect = view().getBoundingClientRect();
  const w = box[2] - box[0] + 2 * margin;
  const h = box[3] - box[1] + 2 * margin;
  const scale = Math.min(rect.width / w, rect.height / h) || 1;
  state.view = { scale, x: box[0] - margin - (rect.width / scale - w) / 2, y: box[1] - margin - (rect.height / scale - h) / 2 };
  state.fitted = true;
  applyView();
}

function drawEdges(edges) {
  $('neonEdges').replaceChildren(...edges.map((edge) => svgEl('path', { d: pathD(edge), class: 'neon-edge', 'vector-effect': 'non-scaling-stroke' })));
}

function drawLegend() {
  const legend = $('neonLegend');
  const settings = state.narrowed?.settings;
  const lines = [];
  if (state.outline) lines.push(t('Сірий — початковий силует'));
  if (settings) lines.push(t('Блакитний — звужений силует'));
  lines.push(t('Помаранчевий — центральна лінія'));
  legend.replaceChildren(...lines.map((text) => Object.assign(document.createElement('span'), { textContent: text })));
  if (settings) {
    const reduced = settings.parts.filter((part) => part.distance < settings.distance - 0.005);
    const used = reduced.map((part) => part.distance);
    const summary = insetSummary(settings.distance, reduced.length, settings.parts.length, Math.min(...used), Math.max(...used));
    legend.append(Object.assign(document.createElement('b'), { id: 'neonInsetSummary', textContent: summary }));
  }
  const edges = displayedEdges();
  let length = 0;
  for (const edge of edges) for (const seg of edge.segments) length += segmentLength(seg);
  $('neonReport').textContent = edges.length ? report(edges.length, length, edges.filter((e) => e.closed).length) : '';
}

function segmentLength(seg) {
  if (seg.type !== 'C') return Math.hypot(seg.p[1][0] - seg.p[0][0], seg.p[1][1] - seg.p[0][1]);
  let total = 0;
  let prev = seg.p[0];
  for (let k = 1; k <= 24; k++) {
    const t0 = k / 24;
    const u = 1 - t0;
    const p = [0, 1].map((i) => u * u * u * seg.p[0][i] + 3 * u * u * t0 * seg.p[1][i] + 3 * u * t0 * t0 * seg.p[2][i] + t0 * t0 * t0 * seg.p[3][i]);
    total += Math.hypot(p[0] - prev[0], p[1] - prev[1]);
    prev = p;
  }
  return total;
}

function draw() {
  const outline = state.outline;
  $('neonOutline').setAttribute('d', outline ? ringsD(outline.parts, outline.origin) : '');
  const narrowed = state.narrowed?.settings ? state.narrowed.input : null;
  $('neonNarrowed').setAttribute('d', narrowed ? ringsD(narrowed.parts, narrowed.origin) : '');
  drawEdges(displayedEdges());
  drawLegend();
  editor.setAvailable(!!state.doc && !state.controller);
  editor.draw();
  guides.draw();
  updateControls();
}

// --- Source ----------------------------------------------------------------------------------

function clearPage(text) {
  cancelWork();
  state.source = null;
  state.doc = null;
  state.base = null;
  state.outline = null;
  state.narrowed = null;
  state.fitted = false;
  editor.reset();
  draw();
  if (text) status(text);
}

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
  state.source = { id: source.id, name: source.name, geometryKey: source.geometryKey, svg: source.svg, modeHint: source.modeHint };
  state.doc = null;
  state.base = null;
  state.outline = null;
  state.narrowed = null;
  state.fitted = false;
  editor.reset();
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

const currentMode = () => ($('neonMode').value === 'line' ? 'line' : 'silhouette');
const sourceKeyOf = (source) => (source ? `${source.id}|${source.geometryKey}` : null);

// Adopts a stored document: its rounding base becomes the editable curves.
function adopt(doc) {
  state.doc = doc;
  state.base = copy(doc.rounding?.baseEdges ?? doc.edges);
  state.rounding.enabled = !!doc.rounding;
  if (doc.rounding) state.rounding.radius = doc.rounding.radius;
  $('neonRound').checked = state.rounding.enabled;
  $('neonRadius').value = String(state.rounding.radius);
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
  if (!state.doc && !state.narrowingPending && !state.controller && !state.saving) {
    const id = `neon-${state.source.id}-${currentMode()}`;
    const listed = (host.list() ?? []).find((d) => d.id === id && d.state === 'ready');
    if (listed) {
      try {
        const doc = host.document(id);
        if (doc.edited || doc.silhouetteInset) {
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
        }
      } catch {
        // Still loading or gone: the next refresh tries again.
      }
    }
    return;
  }
  if (state.doc && !state.saving && !state.controller) {
    const listed = (host.list() ?? []).find((d) => d.id === state.doc.id);
    if (!listed || listed.state !== 'ready' || listed.revision !== state.doc.revision) {
      state.doc = null;
      state.base = null;
      editor.reset();
      draw();
    }
  }
}

// --- Generation ------------------------------------------------------------------------------

function cancelWork() {
  state.epoch++;
  if (state.controller) {
    state.controller.abort();
    state.controller = null;
    host?.cancelGeneration();
  }
}

function narrowingDistance() {
  const value = Number(String($('neonOffset').value).replace(',', '.'));
  if (!(Number.isFinite(value) && value >= 0.1 && value <= 1000)) throw new Error(OFFSET_TEXT);
  return value;
}

function narrowInput(input, distance) {
  return window.BrennholtNeonSilhouette.narrowSilhouette(input, distance, window.ClipperLib);
}

// Drops the document, narrows the silhouette at once and draws it.
function prepareNarrowing(announce = true) {
  state.doc = null;
  state.base = null;
  editor.reset();
  try {
    if (!state.outline) state.outline = host.prepare(state.source.id);
    state.narrowed = $('neonNarrow').checked ? narrowInput(state.outline, narrowingDistance()) : null;
    state.narrowingPending = false;
    draw();
    if (announce) status('Силует підготовлено. Натисни «Побудувати траєкторію».');
  } catch (error) {
    state.narrowed = null;
    draw();
    fail(error);
  }
}

async function generate() {
  if (!host || !state.source) return;
  cancelWork();
  let fresh;
  try {
    fresh = host.source(state.source.id);
  } catch {
    fresh = null;
  }
  if (!fresh || fresh.geometryKey !== state.source.geometryKey) {
    clearPage('Джерело змінилося. Завантаж його повторно.');
    state.seenKey = null;
    return;
  }
  const epoch = ++state.epoch;
  const generation = host.beginGeneration();
  state.generation = generation;
  const controller = new AbortController();
  state.controller = controller;
  state.doc = null;
  state.base = null;
  editor.reset();
  status('Будую центральні лінії…');
  draw();
  const source = state.source;
  const mode = currentMode();
  try {
    let edges;
    let repeats;
    let inset;
    if (mode === 'line') {
      const S = window.BrennholtCenterlineSource;
      edges = S.curvesFromSource(S.sourceSVG(fresh.svg, { trajectoryOnly: true })).map((edge) => ({
        closed: !!edge.closed,
        segments: edge.segments.map((seg) => ({ type: seg.type, p: seg.p.map((p) => [p[0], p[1]]) })),
        ...(edge.startSplit ? { startSplit: edge.startSplit } : {}),
        ...(edge.endSplit ? { endSplit: edge.endSplit } : {}),
      }));
      validateEdits(edges);
      edges = joinGeneratedCurves(edges, JOIN_TOLERANCE);
      repeats = recognizeRepeats(edges);
    } else {
      const original = host.prepare(source.id);
      state.outline = original;
      let input = original;
      if ($('neonNarrow').checked) {
        state.narrowed = narrowInput(original, narrowingDistance());
        input = state.narrowed.input;
        inset = state.narrowed.settings;
      } else state.narrowed = null;
      draw();
      if (!state.fitted) fit();
      const lines = window.BrennholtCenterlines;
      await lines.prepareSource(input.svg, input.parts, 1, controller.signal);
      if (epoch !== state.epoch) return;
      const R = window.BrennholtCenterlineRefinement;
      const M = window.BrennholtCenterlineMaterial;
      edges = [];
      for (const part of input.parts) {
        const result = await lines.analyze(part, controller.signal);
        const box = part.box;
        const local = { polys: part.polys.map((ring) => ring.map((p) => ({ x: p.x - box.x, y: p.y - box.y }))), box: { x: 0, y: 0, width: box.width, height: box.height } };
        const straightened = R.straightenFreeEnds(result.lines, local, (p) => M.clearance(p, local.polys));
        result.lines.forEach((line, i) => {
          edges.push({
            closed: !!line.loop,
            owner: part.owner,
            segments: straightened[i].map((seg) => ({ type: seg.type, p: seg.p.map((p) => [p.x + box.x + input.origin.x, p.y + box.y + input.origin.y]) })),
          });
        });
      }
      edges = joinGeneratedCurves(edges, JOIN_TOLERANCE);
      repeats = recognizeRepeats(edges, original);
    }
    if (epoch !== state.epoch) return;
    const doc = await host.publish({
      generation,
      sourceId: source.id,
      sourceKey: source.geometryKey,
      name: source.name,
      mode,
      edges: repeats.edges,
      repeatGroups: repeats.groups,
      ...(inset ? { silhouetteInset: inset } : {}),
    });
    if (epoch !== state.epoch) return;
    state.controller = null;
    adopt(doc);
    draw();
    if (!state.fitted) fit();
    status('Траєкторія готова.');
  } catch (error) {
    if (epoch !== state.epoch) return;
    state.controller = null;
    draw();
    fail(error);
  }
}

function stop() {
  const saving = state.saving;
  cancelWork();
  host?.cancelGeneration();
  // The curves still shown stay editable under a fresh generation.
  if (state.doc) state.generation = host.beginGeneration();
  if (saving && state.doc) {
    state.base = copy(state.doc.rounding?.baseEdges ?? state.doc.edges);
    draw();
  }
  status('Зупинено.');
}

// --- Editing ---------------------------------------------------------------------------------

const editablePage = {
  get view() {
    return view();
  },
  get layer() {
    return $('neonOverlay');
  },
  get guides() {
    return guides;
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

async function applyRounding() {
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
    editor.pushHistory(history);
    if (enabled) status('Скруглення застосовано. Скасувати: Ctrl+Z.');
  } else editablePage.restoreHistory(history);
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

function closeOutputMenu() {
  $('neonOutputMenu').hidden = true;
}

// --- Controls --------------------------------------------------------------------------------

function updateControls() {
  const busy = !!state.controller;
  $('neonGenerate').disabled = !state.source || busy;
  $('neonStop').disabled = !busy && !state.saving;
  for (const id of ['neonOutputMain', 'neonOutputArrow', 'neonAddSource']) $(id).disabled = !state.doc || state.outputBusy || busy;
  $('neonUndo').disabled = !editor.undo.length;
  $('neonRedo').disabled = !editor.redo.length;
  $('neonNarrowRow').hidden = currentMode() !== 'silhouette';
}

function translatePage() {
  for (const el of document.querySelectorAll('[data-t]')) el.textContent = t(el.dataset.t);
  for (const el of document.querySelectorAll('[data-t-title]')) el.title = t(el.dataset.tTitle);
  const line = $('neonStatus');
  if (line.dataset.text) line.textContent = t(line.dataset.text);
  guides.setLanguage();
  drawLegend();
}

function showHelp(topic) {
  const box = $('neonHelp');
  $('neonHelpText').textContent = t(HELP[topic] ?? '');
  box.dataset.topic = topic;
  box.hidden = false;
}

function typing(event) {
  const el = event.target;
  return !!el && (el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.tagName === 'SELECT' || el.isContentEditable);
}

// Undo with Ctrl (or Cmd) and Z / "z" / "я", redo with Shift, or with Y / "y" / "н".
function historyKey(event) {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || typing(event)) return null;
  const key = String(event.key).toLowerCase();
  if (event.code === 'KeyZ' || key === 'z' || key === 'я') return event.shiftKey ? 'redo' : 'undo';
  if (event.code === 'KeyY' || key === 'y' || key === 'н') return 'redo';
  return null;
}

function handleKey(event) {
  if (!state.visible || typing(event)) return false;
  if (guides.shortcut(event)) {
    event.preventDefault();
    return true;
  }
  const history = historyKey(event);
  if (history) {
    event.preventDefault();
    editor.history(history === 'redo');
    return true;
  }
  if ((event.key === 'Delete' || event.key === 'Backspace') && editor.enabled && editor.showNodes && editor.selection.length) {
    event.preventDefault();
    editor.removeSelected();
    return true;
  }
  if (event.key === 'Escape') {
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
    guides.abort();
    editor.cancelDraft();
    editor.abort();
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
  editor.setLanguage();
}

// --- Start -----------------------------------------------------------------------------------

let editor;
let guides;

function install() {
  guides = new NeonGuides({
    view: view(),
    host: $('neonViewHost'),
    getView: () => state.view,
    getEdges: () => state.base ?? [],
    key: () => sourceKeyOf(state.source),
    isLineTool: () => editor?.tool === 'line',
  });
  editor = new NeonCurveEditor(editablePage);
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
  $('neonOutputMain').addEventListener('click', () => {
    const menu = $('neonOutputMenu');
    menu.hidden = !menu.hidden;
  });
  $('neonOutputArrow').addEventListener('click', () => {
    const menu = $('neonOutputMenu');
    menu.hidden = !menu.hidden;
  });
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
  for (const button of document.querySelectorAll('[data-help]')) button.addEventListener('click', () => showHelp(button.dataset.help));
  $('neonHelpClose').addEventListener('click', () => ($('neonHelp').hidden = true));
  // The wheel zooms about the cursor; the middle button pans.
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
  window.addEventListener('keydown', (event) => {
    if (handleKey(event)) event.stopPropagation();
  });
  window.addEventListener('resize', () => applyView());
  $('neonRadius').value = String(state.rounding.radius);
  draw();
}

window.BrennholtNeon = {
  handleShortcut: (event) => handleKey(event),
  setLanguage,
  setVisible,
  generate: () => generate(),
  get document() {
    return state.doc ? { ...copy(state.doc), edges: copy(state.doc.edges) } : null;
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
    return editor;
  },
  get guides() {
    return guides;
  },
  get view() {
    return { ...state.view };
  },
};

let engineReady = false;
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
