// The section drawing: the outline filled in the base colour on a 310 × 250 view, the reference
// neon dashed in the neon colour, and each dimension as a measured line whose value opens a
// number field in its place (a click, Enter or Space). Read-only values have no button role.

import { DIMENSION_LABELS } from './section_editor.mjs';
import { millimetres } from './rings.mjs';

const SVG = 'http://www.w3.org/2000/svg';
const VIEW = { width: 310, height: 250, originX: 154, baseY: 205, span: 145 };

function element(name, attributes, parent) {
  const node = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  parent?.append(node);
  return node;
}

const pathOf = (loops, X, Y) =>
  loops.map((ring) => ring.map(([x, y], i) => `${i ? 'L' : 'M'}${X(x).toFixed(3)} ${Y(y).toFixed(3)}`).join('') + 'Z').join('');

// Draws `section` ({profile, dims, reference}) into `svg`; `onEdit(key, value)` receives each
// committed value.
export function drawSection(svg, section, { baseColor, neonColor, onEdit }) {
  svg.replaceChildren();
  svg.setAttribute('viewBox', `0 0 ${VIEW.width} ${VIEW.height}`);
  const { profile, dims, reference } = section;
  const scale = VIEW.span / Math.max(profile.width, profile.height);
  const X = (x) => VIEW.originX + x * scale;
  const Y = (y) => VIEW.baseY - y * scale;
  element('line', { x1: 0, y1: VIEW.baseY, x2: VIEW.width, y2: VIEW.baseY, class: 'section-base', 'stroke-dasharray': '4 3' }, svg);
  element('path', { d: pathOf(profile.loops, X, Y), fill: baseColor, 'fill-rule': 'evenodd', class: 'section-outline' }, svg);
  if (reference)
    element('path', {
      d: pathOf([reference], X, Y), fill: neonColor, 'fill-opacity': 0.2, stroke: neonColor, 'stroke-dasharray': '3 2', class: 'section-neon',
    }, svg);
  for (const dim of dims) drawDimension(svg, dim, X, Y, onEdit);
}

function drawDimension(svg, dim, X, Y, onEdit) {
  const group = element('g', { class: 'dimension', 'data-dimension': dim.key }, svg);
  const [x0, y0] = dim.from, [x1, y1] = dim.to;
  if (x0 !== x1 || y0 !== y1) element('line', { x1: X(x0), y1: Y(y0), x2: X(x1), y2: Y(y1), class: 'dimension-line' }, group);
  const text = dim.key === 'ribCount' ? `${DIMENSION_LABELS.ribCount}: ${dim.value}` : millimetres(dim.value);
  const label = element('text', { x: X((x0 + x1) / 2), y: Y((y0 + y1) / 2) - 3, 'text-anchor': 'middle', class: 'dimension-value' }, group);
  label.textContent = text;
  const title = element('title', {}, group);
  title.textContent = DIMENSION_LABELS[dim.key];
  if (dim.readonly) return;
  group.setAttribute('role', 'button');
  group.setAttribute('tabindex', '0');
  group.setAttribute('aria-label', DIMENSION_LABELS[dim.key]);
  const open = () => openField(svg, group, dim, onEdit);
  group.addEventListener('click', open);
  group.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    open();
  });
}

// A number field laid over the value; Enter or leaving it commits, Escape cancels.
function openField(svg, group, dim, onEdit) {
  const host = svg.parentElement;
  host.querySelector('.dimension-field')?.remove();
  const box = group.querySelector('text').getBoundingClientRect();
  const frame = host.getBoundingClientRect();
  const field = document.createElement('input');
  Object.assign(field, { type: 'number', step: dim.key === 'ribCount' ? '1' : '0.05', value: String(Number(dim.value.toFixed(4))), className: 'dimension-field' });
  field.setAttribute('aria-label', DIMENSION_LABELS[dim.key]);
  field.dataset.dimension = dim.key;
  Object.assign(field.style, { left: `${box.left - frame.left - 12}px`, top: `${box.top - frame.top - 4}px` });
  let done = false;
  const finish = (commit) => {
    if (done) return;
    done = true;
    const value = field.valueAsNumber;
    field.remove();
    if (commit && value !== dim.value) onEdit(dim.key, value);
  };
  field.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') finish(true);
    else if (event.key === 'Escape') finish(false);
  });
  field.addEventListener('blur', () => finish(true));
  host.append(field);
  field.focus();
  field.select();
}
