// Rulers and guides of the centreline editor: millimetre rulers along the top and left of the
// view; guides dragged out of them snap to nodes and curves, nodes snap to guides. Guides are
// kept per source (the last 30 sources) and never enter documents or outputs.
import { t } from './i18n.mjs';
import { closest, nodes as edgeNodes } from './edit-geometry.mjs';

const SVG_NS = 'http://www.w3.org/2000/svg';
const TOP = 26;
const LEFT = 32;
const SNAP_PX = 8;
const GRAB_PX = 5;
const MAX_SOURCES = 30;
const MAX_TICKS = 1000;
export const GUIDE_HELP = 'Витягни напрямну з лінійки: зверху — горизонтальну, зліва — вертикальну. Напрямні прилипають до вузлів і кривих, вузли — до напрямних. Alt — без прилипання. Вибери напрямну й натисни Delete або поверни її на лінійку, щоб видалити. Esc — скасувати рух. Напрямні не експортуються.';

const svgEl = (name, attrs = {}) => {
  const el = document.createElementNS(SVG_NS, name);
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, String(v));
  return el;
};

// Tick step: the smallest 1, 2, 5 or 10 × 10^⌊log₁₀(72 / scale)⌋ mm that is 72 px or longer.
export function tickStep(scale) {
  const base = 10 ** Math.floor(Math.log10(72 / scale));
  return [1, 2, 5, 10].map((k) => k * base).find((step) => step * scale >= 72) ?? 10 * base;
}

function label(value, step) {
  if (Math.abs(value) < step / 100) return '0';
  const decimals = Math.min(6, Math.max(0, -Math.floor(Math.log10(step / 5) + 1e-9)));
  return String(Number(value.toFixed(decimals)));
}

export class NeonGuides {
  // page: {view (the drawing SVG), host (the element that holds the rulers), getView() →
  // {x, y, scale}, getEdges(), key(), isLineTool(), changed()}
  constructor(page) {
    this.page = page;
    this.bySource = new Map();
    this.selected = null;
    this.drag = null;
    this.top = svgEl('svg', { class: 'neon-ruler neon-ruler-top' });
    this.left = svgEl('svg', { class: 'neon-ruler neon-ruler-left' });
    this.corner = document.createElement('div');
    this.corner.className = 'neon-ruler-corner';
    this.layer = svgEl('g', { id: 'neonGuides' });
    page.host.append(this.top, this.left, this.corner);
    page.view.append(this.layer);
    for (const [ruler, axis] of [
      [this.top, 'horizontal'],
      [this.left, 'vertical'],
    ]) {
      ruler.addEventListener('pointerdown', (event) => this.startFromRuler(event, axis));
    }
    this.onMove = (event) => this.move(event);
    this.onUp = (event) => this.release(event);
    this.setLanguage();
  }

  get guides() {
    const key = this.page.key();
    if (!key) return [];
    if (!this.bySource.has(key)) {
      this.bySource.set(key, []);
      while (this.bySource.size > MAX_SOURCES) this.bySource.delete(this.bySource.keys().next().value);
    }
    return this.bySource.get(key);
  }

  setLanguage() {
    this.corner.textContent = t('мм');
    const help = t(GUIDE_HELP);
    for (const el of [this.top, this.left, this.corner]) el.setAttribute('title', help);
  }

  // The drawing point under a pointer event.
  toMm(event) {
    const { x, y, scale } = this.page.getView();
    const rect = this.page.view.getBoundingClientRect();
    return [x + (event.clientX - rect.left) / scale, y + (event.clientY - rect.top) / scale];
  }

  insideDrawing(event) {
    const rect = this.page.view.getBoundingClientRect();
    return event.clientX >= rect.left + LEFT && event.clientX <= rect.right && event.clientY >= rect.top + TOP && event.clientY <= rect.bottom;
  }

  startFromRuler(event, axis) {
    if (event.button !== 0 || this.page.isLineTool()) return;
    event.preventDefault();
    const [mx, my] = this.toMm(event);
    const guide = { id: `g${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}`, axis, value: axis === 'horizontal' ? my : mx };
    const before = this.guides.map((g) => ({ ...g }));
    this.guides.push(guide);
    this.begin(guide, before, event);
  }

  // A guide within 5 px of a screen point of the drawing, or null.
  hit(event) {
    const [mx, my] = this.toMm(event);
    const { scale } = this.page.getView();
    let best = null;
    for (const guide of this.guides) {
      const d = Math.abs((guide.axis === 'horizontal' ? my : mx) - guide.value) * scale;
      if (d <= GRAB_PX && (!best || d < best.d)) best = { guide, d };
    }
    return best?.guide ?? null;
  }

  grab(guide, event) {
    this.begin(guide, this.guides.map((g) => ({ ...g })), event);
  }

  begin(guide, before, event) {
    this.selected = guide.id;
    this.drag = { guide, before, pointer: event.pointerId };
    window.addEventListener('pointermove', this.onMove);
    window.addEventListener('pointerup', this.onUp);
    this.draw();
  }

  move(event) {
    if (!this.drag) return;
    const { guide } = this.drag;
    const [mx, my] = this.toMm(event);
    let value = guide.axis === 'horizontal' ? my : mx;
    if (!event.altKey) value = this.snapValue(guide.axis, [mx, my]) ?? value;
    guide.value = value;
    this.draw();
  }

  // A guide's value snapped to the nearest node within 8 px, else the nearest curve point.
  snapValue(axis, point) {
    const { scale } = this.page.getView();
    const reach = SNAP_PX / scale;
    const k = axis === 'horizontal' ? 1 : 0;
    let best = null;
    for (const edge of this.page.getEdges()) {
      for (const p of edgeNodes(edge)) {
        const d = Math.abs(p[k] - point[k]);
        if (d <= reach && (!best || d < best.d)) best = { d, v: p[k] };
      }
    }
    if (best) return best.v;
    for (const edge of this.page.getEdges()) {
      const box = edgeBox(edge);
      if (box[0] - reach > point[0] || box[2] + reach < point[0] || box[1] - reach > point[1] || box[3] + reach < point[1]) continue;
      const near = closest(edge, point);
      if (near.distance <= reach && (!best || near.distance < best.d)) best = { d: near.distance, v: near.point[k] };
    }
    return best?.v ?? null;
  }

  release(event) {
    if (!this.drag) return;
    const { guide } = this.drag;
    window.removeEventListener('pointermove', this.onMove);
    window.removeEventListener('pointerup', this.onUp);
    this.drag = null;
    if (!this.insideDrawing(event)) this.removeGuide(guide.id);
    this.draw();
  }

  removeGuide(id) {
    const list = this.guides;
    const at = list.findIndex((g) => g.id === id);
    if (at >= 0) list.splice(at, 1);
    if (this.selected === id) this.selected = null;
  }

  abort() {
    if (this.drag) {
      const list = this.guides;
      list.splice(0, list.length, ...this.drag.before);
      window.removeEventListener('pointermove', this.onMove);
      window.removeEventListener('pointerup', this.onUp);
      this.drag = null;
    }
    this.selected = null;
    this.draw();
  }

  // Escape aborts a drag and clears the selection; Delete or Backspace removes the selected
  // guide. Answers whether the key was taken.
  shortcut(event) {
    if (event.key === 'Escape' && (this.drag || this.selected)) {
      this.abort();
      return true;
    }
    if ((event.key === 'Delete' || event.key === 'Backspace') && this.selected && !this.drag) {
      this.removeGuide(this.selected);
      this.draw();
      return true;
    }
    return false;
  }

  // Each coordinate (but a locked axis) moves to the nearest guide of its axis within 8 px.
  snapPoint(point, { altKey = false, lockedAxis = null } = {}) {
    if (altKey) return point;
    const { scale } = this.page.getView();
    const reach = SNAP_PX / scale;
    const out = [...point];
    for (const [axis, k] of [
      ['vertical', 0],
      ['horizontal', 1],
    ]) {
      if (lockedAxis === k) continue;
      let best = null;
      for (const guide of this.guides) {
        if (guide.axis !== axis) continue;
        const d = Math.abs(guide.value - point[k]);
        if (d <= reach && (!best || d < best.d)) best = { d, v: guide.value };
      }
      if (best) out[k] = best.v;
    }
    return out;
  }

  draw() {
    const { x, y, scale } = this.page.getView();
    const rect = this.page.view.getBoundingClientRect();
    const width = rect.width;
    const height = rect.height;
    const vw = width / scale;
    const vh = height / scale;
    this.layer.replaceChildren(
      ...this.guides.map((guide) => {
        const horizontal = guide.axis === 'horizontal';
        return svgEl('line', {
          class: `neon-guide${guide.id === this.selected ? ' selected' : ''}`,
          'data-guide': guide.id,
          x1: horizontal ? x : guide.value,
          x2: horizontal ? x + vw : guide.value,
          y1: horizontal ? guide.value : y,
          y2: horizontal ? guide.value : y + vh,
          'vector-effect': 'non-scaling-stroke',
        });
      }),
    );
    const step = tickStep(scale);
    const minor = step / 5;
    this.top.setAttribute('width', String(width));
    this.top.setAttribute('height', String(TOP));
    this.left.setAttribute('width', String(LEFT));
    this.left.setAttribute('height', String(height));
    const ticks = (from, to, place) => {
      const out = [];
      const first = Math.ceil(from / minor);
      for (let i = first, n = 0; i * minor <= to && n < MAX_TICKS; i++, n++) {
        const value = i * minor;
        const major = i % 5 === 0;
        out.push(...place(value, major, major ? label(value, step) : null));
      }
      return out;
    };
    this.top.replaceChildren(
      svgEl('rect', { class: 'neon-ruler-bg', width, height: TOP }),
      ...ticks(x, x + vw, (value, major, text) => {
        const sx = (value - x) * scale;
        const items = [svgEl('line', { class: 'neon-tick', x1: sx, x2: sx, y1: major ? 8 : 18, y2: TOP })];
        if (text !== null) {
          const label = svgEl('text', { x: sx + 2, y: 10, class: 'neon-tick-label' });
          label.textContent = text;
          items.push(label);
        }
        return items;
      }),
    );
    this.left.replaceChildren(
      svgEl('rect', { class: 'neon-ruler-bg', width: LEFT, height }),
      ...ticks(y, y + vh, (value, major, text) => {
        const sy = (value - y) * scale;
        const items = [svgEl('line', { class: 'neon-tick', y1: sy, y2: sy, x1: major ? 10 : 22, x2: LEFT })];
        if (text !== null) {
          const label = svgEl('text', { x: 2, y: sy - 2, class: 'neon-tick-label' });
          label.textContent = text;
          items.push(label);
        }
        return items;
      }),
    );
  }
}

function edgeBox(edge) {
  const box = [Infinity, Infinity, -Infinity, -Infinity];
  for (const seg of edge.segments) {
    for (const [x, y] of seg.p) {
      box[0] = Math.min(box[0], x);
      box[1] = Math.min(box[1], y);
      box[2] = Math.max(box[2], x);
      box[3] = Math.max(box[3], y);
    }
  }
  return box;
}
