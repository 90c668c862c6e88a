// The drawing of the centreline page: the source outline, the narrowed outline, the curves, the
// legend and report, the view box (fitting, zoom and pan) and the state of the page's buttons.
import { t, report, insetSummary } from './i18n.mjs';
import { $, state, currentMode } from './page-state.mjs';

const SVG_NS = 'http://www.w3.org/2000/svg';

export const svgEl = (name, attrs = {}) => {
  const el = document.createElementNS(SVG_NS, name);
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, String(v));
  return el;
};

export const view = () => $('neonView');

export function pathD(edge) {
  const xy = (p) => `${p[0]} ${p[1]}`;
  let d = `M${xy(edge.segments[0].p[0])}`;
  for (const seg of edge.segments) d += seg.type === 'C' ? `C${seg.p.slice(1).map(xy).join(' ')}` : `L${xy(seg.p[1])}`;
  return edge.closed ? `${d}Z` : d;
}

const ringsD = (parts, origin = { x: 0, y: 0 }) => parts.map((part) => part.polys.map((ring) => `M${ring.map((p) => `${p.x + origin.x} ${p.y + origin.y}`).join('L')}Z`).join('')).join('');

const displayedEdges = () => state.doc?.edges ?? [];

export function applyView() {
  const svg = view();
  const rect = svg.getBoundingClientRect();
  const { x, y, scale } = state.view;
  svg.setAttribute('viewBox', `${x} ${y} ${Math.max(1e-6, rect.width / scale)} ${Math.max(1e-6, rect.height / scale)}`);
  state.editor?.draw();
  state.guides?.draw();
}

// Fits the outline and curves with a margin of 8 % of the larger size (at least 10 mm). A view
// not laid out yet (a hidden frame) is fitted when it shows.
export function fit() {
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
  const rect = view().getBoundingClientRect();
  if (!(rect.width > 0 && rect.height > 0)) return;
  const margin = Math.max(10, 0.08 * Math.max(box[2] - box[0], box[3] - box[1]));
  const w = box[2] - box[0] + 2 * margin;
  const h = box[3] - box[1] + 2 * margin;
  const scale = Math.min(rect.width / w, rect.height / h);
  state.view = { scale, x: box[0] - margin - (rect.width / scale - w) / 2, y: box[1] - margin - (rect.height / scale - h) / 2 };
  state.fitted = true;
  applyView();
}

export function drawEdges(edges) {
  $('neonEdges').replaceChildren(...edges.map((edge) => svgEl('path', { d: pathD(edge), class: 'neon-edge', 'vector-effect': 'non-scaling-stroke' })));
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

export function drawLegend() {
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

// The buttons follow the page: what runs, what there is to send out, and the editor's history.
export function updateControls() {
  const busy = !!state.controller;
  $('neonGenerate').disabled = !state.source || busy;
  $('neonStop').disabled = !busy && !state.saving;
  for (const id of ['neonOutputMain', 'neonOutputArrow', 'neonAddSource']) $(id).disabled = !state.doc || state.outputBusy || busy;
  const editor = state.editor;
  $('neonUndo').disabled = !editor?.undo.length || state.saving;
  $('neonRedo').disabled = !editor?.redo.length || state.saving;
  $('neonNarrowRow').hidden = currentMode() !== 'silhouette';
}

export function draw() {
  const outline = state.outline;
  $('neonOutline').setAttribute('d', outline ? ringsD(outline.parts, outline.origin) : '');
  const narrowed = state.narrowed?.settings ? state.narrowed.input : null;
  $('neonNarrowed').setAttribute('d', narrowed ? ringsD(narrowed.parts, narrowed.origin) : '');
  drawEdges(displayedEdges());
  drawLegend();
  state.editor.setAvailable(!!state.doc && !state.controller);
  state.editor.draw();
  state.guides.draw();
  updateControls();
}
