// Building the centre lines of the page's source ("Побудувати траєкторію"): in line mode the
// source's curves are read as the trajectory; in silhouette mode the letters (narrowed first when
// asked) are analysed by the centreline engine, letter by letter. The result is published through
// the host as the source's curve document. Every run has its epoch: a run overtaken by a newer
// one, a stop or another source is dropped.
import { joinGeneratedCurves, validateEdits } from './edit-geometry.mjs';
import { recognizeRepeats } from './repeats.mjs';
import { $, state, host, copy, status, fail, currentMode } from './page-state.mjs';
import { readyText } from './i18n.mjs';
import { draw, fit } from './drawing.mjs';

const OFFSET_TEXT = 'Зміщення силуету: від 0,1 до 1000 мм.';
const JOIN_TOLERANCE = 0.5;

export function cancelWork() {
  state.epoch++;
  if (state.controller) {
    state.controller.abort();
    state.controller = null;
    host?.cancelGeneration();
  }
}

// Makes `source` (or none) the page's source and drops everything built from the one before.
export function setSource(source) {
  cancelWork();
  state.source = source;
  state.doc = null;
  state.base = null;
  state.outline = null;
  state.narrowed = null;
  state.fitted = false;
  state.editor.reset();
}

// Drops the page's source and everything built from it.
export function clearPage(text) {
  setSource(null);
  draw();
  if (text) status(text);
}

function narrowingDistance() {
  const value = Number(String($('neonOffset').value).replace(',', '.'));
  if (!(Number.isFinite(value) && value >= 0.1 && value <= 1000)) throw new Error(OFFSET_TEXT);
  return value;
}

export function narrowInput(input, distance) {
  return window.BrennholtNeonSilhouette.narrowSilhouette(input, distance, window.ClipperLib);
}

// Drops the document, narrows the silhouette at once and draws it.
export function prepareNarrowing(announce = true) {
  state.doc = null;
  state.base = null;
  state.editor.reset();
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

// The source's own curves read as the trajectory.
function lineEdges(svg) {
  const S = window.BrennholtCenterlineSource;
  const edges = S.curvesFromSource(S.sourceSVG(svg, { trajectoryOnly: true })).map((edge) => ({
    closed: !!edge.closed,
    segments: edge.segments.map((seg) => ({ type: seg.type, p: seg.p.map((p) => [p[0], p[1]]) })),
    ...(edge.startSplit ? { startSplit: edge.startSplit } : {}),
    ...(edge.endSplit ? { endSplit: edge.endSplit } : {}),
  }));
  validateEdits(edges);
  return joinGeneratedCurves(edges, JOIN_TOLERANCE);
}

// The centre lines of the letters of `input`, each line shifted by its letter's box and the
// input's origin, with free ends straightened; and how many letters took no line (the round
// dots, whose skeleton is one point).
async function silhouetteEdges(input, signal, epoch) {
  const lines = window.BrennholtCenterlines;
  await lines.prepareSource(input.svg, input.parts, 1, signal);
  if (epoch !== state.epoch) return null;
  const R = window.BrennholtCenterlineRefinement;
  const M = window.BrennholtCenterlineMaterial;
  const edges = [];
  let dots = 0;
  for (const part of input.parts) {
    const result = await lines.analyze(part, signal);
    if (!result.lines.length) dots++;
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
  return { edges: joinGeneratedCurves(edges, JOIN_TOLERANCE), dots };
}

export async function generate() {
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
  state.editor.reset();
  status('Будую центральні лінії…');
  draw();
  const source = state.source;
  const mode = currentMode();
  try {
    let repeats;
    let inset;
    let dots = 0;
    if (mode === 'line') repeats = recognizeRepeats(lineEdges(fresh.svg));
    else {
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
      const built = await silhouetteEdges(input, controller.signal, epoch);
      if (!built) return;
      repeats = recognizeRepeats(built.edges, original);
      dots = built.dots;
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
    // A new result is shown whole.
    fit();
    status(() => readyText(dots));
  } catch (error) {
    if (epoch !== state.epoch) return;
    state.controller = null;
    draw();
    fail(error);
  }
}

// Adopts a stored document: its rounding base becomes the editable curves.
export function adopt(doc) {
  state.doc = doc;
  state.base = copy(doc.rounding?.baseEdges ?? doc.edges);
  state.rounding.enabled = !!doc.rounding;
  if (doc.rounding) state.rounding.radius = doc.rounding.radius;
  $('neonRound').checked = state.rounding.enabled;
  $('neonRadius').value = String(state.rounding.radius);
}

export function stop() {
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
