// The plan of mounting and cable holes ("Кріплення та підключення"): a 2-D canvas of the
// trajectories on which the user adds, moves and deletes holes, with undo and redo, and which
// colours each stretch by its cable supply. Every change is checked; a failing change is undone
// and its message shown. The document, the wiring settings and the history are remembered for
// the last 8 inputs.
//
// Use: const editor = new HolesEditor(canvas, {onChange(doc), onMessage(text, kind),
//   onCoverage(coverage), onHistory()}); editor.setInput({key, paths, housing, elements?, groups?,
//   construction?}); editor.document is the current hole document (see holes.mjs).

import {
  HOLE_TEXTS, checkHoles, emptyHoleDocument, generateMounts, holeContext, holeShapes, readHoleDocument, synchronizeMounts, validHole,
} from './holes.mjs';
import { measurePath, pathBounds, pointAtLength, projectOnPath } from './trajectories.mjs';
import { checkWiring, loadWiring, wiringCoverage } from './wiring.mjs';
import { historyShortcut } from '../shared/editor-shortcuts.mjs';

export const HISTORY_LIMIT = 50;
export const REMEMBERED_INPUTS = 8;
const PICK_PATH_PX = 12;
const DROP_SNAP_PX = 12;
const DRAG_SNAP_PX = 8;
const MIN_ZOOM = 0.25;
const MAX_ZOOM = 30;
const MARGIN_PX = 24;

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
const copy = (v) => JSON.parse(JSON.stringify(v));

export class HolesEditor {
  constructor(canvas, { onChange = () => {}, onMessage = () => {}, onCoverage = () => {}, onHistory = () => {}, services = {}, storage = globalThis.localStorage } = {}) {
    this.canvas = canvas;
    this.onChange = onChange;
    this.onHistory = onHistory;
    this.onMessage = onMessage;
    this.onCoverage = onCoverage;
    this.services = services;
    this.storage = storage;
    this.kind = 'mount';
    this.input = null;
    this.doc = emptyHoleDocument();
    this.wiring = loadWiring(storage);
    this.past = [];
    this.future = [];
    this.recent = new Map();
    this.selected = null;
    this.drag = null;
    this.view = { zoom: 1, fit: 1, ox: 0, oy: 0 };
    this.generating = null;
    this.coverage = null;
    this.listen();
  }

  // --- Input and memory -----------------------------------------------------------------------

  // A new input: its remembered document, wiring and history, else a fresh document. A
  // placement still running was computed for the old input's paths, so it is dropped.
  setInput({ key, paths, housing, elements = [], groups = [], construction = null }) {
    this.generating?.abort();
    this.remember();
    this.input = { key, paths, housing, elements, groups, construction };
    const kept = this.recent.get(key);
    this.doc = kept ? copy(kept.doc) : emptyHoleDocument();
    this.wiring = kept ? copy(kept.wiring) : this.wiring;
    this.past = kept ? copy(kept.past) : [];
    this.future = kept ? copy(kept.future) : [];
    this.selected = null;
    this.drag = null;
    this.fit();
    this.refresh();
  }

  // New geometry of the same input (another curve quality, fillets or section): holes keep
  // their distances, snapped cable holes follow their targets.
  updateGeometry({ paths, housing, elements = this.input.elements, groups = this.input.groups, construction = null }) {
    Object.assign(this.input, { paths, housing, elements, groups, construction });
    this.refresh();
  }

  remember() {
    if (!this.input) return;
    this.recent.delete(this.input.key);
    this.recent.set(this.input.key, { doc: copy(this.doc), wiring: copy(this.wiring), past: copy(this.past), future: copy(this.future) });
    while (this.recent.size > REMEMBERED_INPUTS) this.recent.delete(this.recent.keys().next().value);
  }

  get document() {
    return copy(this.doc);
  }

  setKind(kind) {
    this.kind = kind === 'cable' ? 'cable' : 'mount';
    this.draw();
  }

  setWiring(settings) {
    this.wiring = checkWiring(settings);
    this.refresh();
  }

  // --- Changes and history --------------------------------------------------------------------

  // Applies a new document when it passes the checks; answers whether it did.
  apply(next, { record = true, link = null } = {}) {
    let doc;
    try {
      doc = readHoleDocument(next);
      if (link && doc.linkRepeats) doc = this.linked(doc, link);
      const fault = this.input ? checkHoles(doc, this.input.paths, this.input.housing, this.input.construction, this.context(doc)) : null;
      if (fault) throw new Error(fault);
    } catch (error) {
      this.onMessage(String(error?.message ?? error), 'bad');
      this.draw();
      return false;
    }
    if (same(doc, this.doc)) return true;
    if (record) this.record(this.doc);
    this.doc = doc;
    this.refresh();
    this.onChange(this.document);
    return true;
  }

  // A step into the history; the page's undo and redo buttons follow it.
  record(before) {
    this.past.push(copy(before));
    if (this.past.length > HISTORY_LIMIT) this.past.shift();
    this.future = [];
    this.onHistory();
  }

  undo() {
    if (!this.past.length) return false;
    this.future.push(copy(this.doc));
    this.doc = this.past.pop();
    this.refresh();
    this.onChange(this.document);
    return true;
  }

  redo() {
    if (!this.future.length) return false;
    this.past.push(copy(this.doc));
    this.doc = this.future.pop();
    this.refresh();
    this.onChange(this.document);
    return true;
  }

  // The check context of the current geometry and the document's sizes, made once for both.
  context(doc = this.doc) {
    const key = JSON.stringify(doc.settings);
    const { paths, housing, construction } = this.input;
    const c = this.cached;
    if (c?.input !== this.input || c.paths !== paths || c.housing !== housing || c.construction !== construction || c.key !== key) {
      const ctx = holeContext(doc, paths, housing, construction);
      this.cached = { input: this.input, paths, housing, construction, key, ctx };
    }
    return { ...this.cached.ctx, doc };
  }

  // Mounting holes of a repeated letter re-created on its repeats.
  linked(doc, path) {
    const member = this.input.groups.flat().find((m) => m.indices.includes(path));
    return member ? synchronizeMounts(doc, this.input.paths, this.input.groups, member.id) : doc;
  }

  // Switching mounting holes on places them automatically when they were never generated.
  async setMountEnabled(flag) {
    const next = { ...this.doc, mountEnabled: Boolean(flag) };
    if (!this.apply(next)) return false;
    if (flag && !this.doc.generated && !this.doc.holes.some((h) => h.kind === 'mount')) return this.generate();
    return true;
  }

  // Places the mounting holes automatically; a second call cancels a run in progress.
  async generate() {
    if (this.generating) {
      this.generating.abort();
      return false;
    }
    const controller = new AbortController();
    this.generating = controller;
    this.onMessage(HOLE_TEXTS.placing, 'busy');
    try {
      const { paths, housing, construction } = this.input;
      const result = await generateMounts(this.doc, paths, housing, { ...this.services, signal: controller.signal, construction });
      if (controller.signal.aborted) return false;
      const ok = this.apply(result.document);
      if (ok) this.onMessage(result.message, result.message ? 'warn' : '');
      return ok;
    } catch (error) {
      if (!controller.signal.aborted) this.onMessage(String(error?.message ?? error), 'bad');
      return false;
    } finally {
      this.generating = null;
    }
  }

  // --- Geometry -------------------------------------------------------------------------------

  shapes() {
    if (!this.input) return [];
    try {
      const { geometry, targets } = this.context();
      return holeShapes(this.doc, this.input.paths, this.input.housing, { geometry, targets });
    } catch {
      return [];
    }
  }

  targets() {
    return this.input ? this.context().targets : [];
  }

  refresh() {
    this.measures = this.input ? this.input.paths.map(measurePath) : [];
    if (this.input) {
      const shapes = this.shapes();
      let cables = [];
      try {
        const ctx = this.context();
        cables = shapes.filter((s) => s.kind === 'cable' && validHole(s, shapes, ctx) === null);
      } catch {
        cables = [];
      }
      this.coverage = this.doc.cableEnabled ? wiringCoverage(this.input.paths, cables, this.wiring, this.input.elements) : null;
      this.onCoverage(this.coverage);
    }
    this.draw();
  }

  get scale() {
    return this.view.fit * this.view.zoom;
  }

  toScreen([x, y]) {
    return [x * this.scale + this.view.ox, y * this.scale + this.view.oy];
  }

  toWorld([x, y]) {
    return [(x - this.view.ox) / this.scale, (y - this.view.oy) / this.scale];
  }

  fit() {
    if (!this.input?.paths.length) return;
    const [x0, y0, x1, y1] = pathBounds(this.input.paths);
    const w = Math.max(1, this.canvas.width - 2 * MARGIN_PX);
    const h = Math.max(1, this.canvas.height - 2 * MARGIN_PX);
    const fit = Math.min(w / Math.max(1e-6, x1 - x0), h / Math.max(1e-6, y1 - y0));
    this.view = { zoom: 1, fit, ox: MARGIN_PX + (w - (x1 - x0) * fit) / 2 - x0 * fit, oy: MARGIN_PX + (h - (y1 - y0) * fit) / 2 - y0 * fit };
  }

  // The nearest path point within `px` screen pixels: {path, s, point, distance}.
  pathAt(screen, px = PICK_PATH_PX, only = null) {
    const p = this.toWorld(screen);
    let best = null;
    this.measures.forEach((m, i) => {
      if (only !== null && i !== only) return;
      const hit = projectOnPath(m, p);
      if (!best || hit.distance < best.distance) best = { path: i, ...hit };
    });
    return best && (only !== null || best.distance * this.scale <= px) ? best : null;
  }

  holeAt(screen) {
    let best = null;
    for (const shape of this.shapes()) {
      const [x, y] = this.toScreen([shape.x, shape.y]);
      const d = Math.hypot(x - screen[0], y - screen[1]);
      const reach = Math.max(6, (Math.max(shape.width, shape.length) / 2) * this.scale);
      if (d <= reach && (!best || d < best.d)) best = { shape, d };
    }
    return best?.shape ?? null;
  }

  // A snap target on the path within `mm` of the world point, nearest first.
  targetNear(path, point, mm) {
    let best = null;
    for (const t of this.targets()) {
      if (t.path !== path) continue;
      const d = Math.hypot(t.point[0] - point[0], t.point[1] - point[1]);
      if (d <= mm && (!best || d < best.d)) best = { t, d };
    }
    return best?.t ?? null;
  }

  // --- Interaction ----------------------------------------------------------------------------

  newId(kind) {
    const ids = new Set(this.doc.holes.map((h) => h.id));
    let n = this.doc.holes.length;
    while (ids.has(`${kind}-${n}`)) n++;
    return `${kind}-${n}`;
  }

  doubleClick(event) {
    if (!this.input) return;
    const screen = [event.offsetX, event.offsetY];
    const hole = this.holeAt(screen);
    if (hole) {
      if (hole.kind === 'mount') this.apply({ ...this.doc, holes: this.doc.holes.filter((h) => h.id !== hole.id) }, { link: hole.path });
      return;
    }
    const hit = this.pathAt(screen);
    if (!hit) return;
    const hole2 = { id: this.newId(this.kind), kind: this.kind, path: hit.path, s: hit.s };
    if (this.kind === 'cable' && !event.altKey) {
      const { endGap, cableLength } = this.doc.settings;
      const target = this.targetNear(hit.path, hit.point, Math.max(DROP_SNAP_PX / this.scale, endGap + cableLength / 2));
      if (target) Object.assign(hole2, { s: target.s, snap: target.end });
    }
    if (this.apply({ ...this.doc, holes: [...this.doc.holes, hole2] }, { link: hole2.kind === 'mount' ? hit.path : null })) this.selected = hole2.id;
    this.draw();
  }

  pointerDown(event) {
    if (!this.input || (event.button ?? 0) !== 0) return;
    const screen = [event.offsetX, event.offsetY];
    const hole = this.holeAt(screen);
    if (hole) {
      this.selected = hole.id;
      this.drag = { kind: 'hole', id: hole.id, path: hole.path, start: copy(this.doc), moved: false };
    } else {
      this.selected = null;
      this.drag = { kind: 'pan', from: screen, origin: { ...this.view } };
    }
    this.draw();
  }

  pointerMove(event) {
    if (!this.drag) return;
    const screen = [event.offsetX, event.offsetY];
    if (this.drag.kind === 'pan') {
      this.view.ox = this.drag.origin.ox + screen[0] - this.drag.from[0];
      this.view.oy = this.drag.origin.oy + screen[1] - this.drag.from[1];
      this.draw();
      return;
    }
    const hit = this.pathAt(screen, Infinity, this.drag.path);
    if (!hit) return;
    const current = this.doc.holes.find((h) => h.id === this.drag.id);
    if (!current) return;
    const moved = { ...current, s: hit.s };
    delete moved.snap;
    if (current.kind === 'cable' && !event.altKey) {
      const target = this.targetNear(hit.path, hit.point, DRAG_SNAP_PX / this.scale);
      if (target) Object.assign(moved, { s: target.s, snap: target.end });
    }
    // Steps of one drag share one history entry: recorded when the drag ends.
    if (this.apply({ ...this.doc, holes: this.doc.holes.map((h) => (h.id === moved.id ? moved : h)) }, { record: false, link: current.kind === 'mount' ? current.path : null })) this.drag.moved = true;
  }

  pointerUp() {
    const drag = this.drag;
    this.drag = null;
    if (drag?.kind === 'hole' && drag.moved && !same(drag.start, this.doc)) this.record(drag.start);
  }

  keyDown(event) {
    const key = event.key;
    if (key === 'Escape' && this.drag) {
      if (this.drag.kind === 'hole') {
        this.doc = this.drag.start;
        this.refresh();
        this.onChange(this.document);
      } else this.view = this.drag.origin;
      this.drag = null;
      this.draw();
      return true;
    }
    if ((key === 'Delete' || key === 'Backspace') && this.selected) {
      const hole = this.doc.holes.find((h) => h.id === this.selected);
      if (hole) this.apply({ ...this.doc, holes: this.doc.holes.filter((h) => h.id !== hole.id) }, { link: hole.kind === 'mount' ? hole.path : null });
      this.selected = null;
      return true;
    }
    const history = historyShortcut(event);
    if (history) {
      if (history === 'redo') this.redo();
      else this.undo();
      return true;
    }
    return false;
  }

  wheel(event) {
    const screen = [event.offsetX, event.offsetY];
    const world = this.toWorld(screen);
    const zoom = Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, this.view.zoom * Math.exp(-event.deltaY / 500)));
    this.view.zoom = zoom;
    this.view.ox = screen[0] - world[0] * this.scale;
    this.view.oy = screen[1] - world[1] * this.scale;
    this.draw();
  }

  listen() {
    const c = this.canvas;
    if (!c.addEventListener) return;
    c.addEventListener('dblclick', (e) => this.doubleClick(e));
    c.addEventListener('pointerdown', (e) => {
      c.setPointerCapture?.(e.pointerId);
      c.focus?.();
      this.pointerDown(e);
    });
    c.addEventListener('pointermove', (e) => this.pointerMove(e));
    c.addEventListener('pointerup', () => this.pointerUp());
    c.addEventListener('pointercancel', () => this.pointerUp());
    c.addEventListener('wheel', (e) => {
      e.preventDefault();
      this.wheel(e);
    }, { passive: false });
    c.addEventListener('keydown', (e) => {
      if (this.keyDown(e)) e.preventDefault();
    });
  }

  // --- Drawing --------------------------------------------------------------------------------

  draw() {
    const ctx = this.canvas.getContext?.('2d');
    if (!ctx || !this.input) return;
    const { width, height } = this.canvas;
    ctx.clearRect(0, 0, width, height);
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    const channelPx = Math.max(2, this.input.housing.channel * this.scale);
    const stroke = (points, colour, w) => {
      if (points.length < 2) return;
      ctx.beginPath();
      points.forEach((p, i) => (i ? ctx.lineTo(...this.toScreen(p)) : ctx.moveTo(...this.toScreen(p))));
      ctx.strokeStyle = colour;
      ctx.lineWidth = w;
      ctx.stroke();
    };
    const missing = new Set((this.coverage?.missing ?? []).flatMap((e) => this.input.elements[e]?.indices ?? []));
    this.measures.forEach((m, i) => {
      stroke(m.points, missing.has(i) ? '#9aa3ad' : this.coverage ? '#f0a040' : '#c8d0da', channelPx);
      for (const [a, b] of this.coverage?.intervals[i] ?? []) {
        const part = m.points.filter((_, k) => m.ls[k] >= a && m.ls[k] <= b);
        stroke([pointOn(m, a), ...part, pointOn(m, b)], '#3cb371', channelPx);
      }
      stroke(m.points, '#33414f', 1);
    });
    if (this.kind === 'cable' || this.drag) {
      ctx.fillStyle = '#1f78d1';
      for (const t of this.targets()) {
        const [x, y] = this.toScreen(t.point);
        ctx.fillRect(x - 3, y - 3, 6, 6);
      }
    }
    for (const shape of this.shapes()) {
      const [x, y] = this.toScreen([shape.x, shape.y]);
      ctx.save();
      ctx.translate(x, y);
      ctx.rotate(shape.angle);
      const w = Math.max(4, shape.width * this.scale);
      const l = Math.max(4, shape.length * this.scale);
      ctx.beginPath();
      if (shape.kind === 'mount') ctx.arc(0, 0, w / 2, 0, 2 * Math.PI);
      else if (ctx.roundRect) ctx.roundRect(-l / 2, -w / 2, l, w, w / 2);
      else ctx.rect(-l / 2, -w / 2, l, w);
      ctx.fillStyle = shape.kind === 'mount' ? '#1c2530' : '#d13b3b';
      ctx.fill();
      if (shape.id === this.selected) {
        ctx.lineWidth = 2;
        ctx.strokeStyle = '#1f78d1';
        ctx.stroke();
      }
      ctx.restore();
    }
  }
}

// A point of a path at s without wrapping (an interval may end at a closed path's full length).
const pointOn = (m, s) => pointAtLength({ ...m, closed: false }, s);
