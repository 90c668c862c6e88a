// The curve editor of the centreline page: nodes, Bézier handles and curves are dragged on the
// drawing; nodes are added and deleted, curves split and joined, straight lines drawn, nodes
// selected by a box and moved together, and guides honoured. Every change goes through the
// edit geometry, is shown as a preview while dragging and handed to the page as a commit at
// the end; only a commit the page saved enters the undo history.
import { t } from './i18n.mjs';
import * as G from './edit-geometry.mjs';

// The history keys and the typing test are the module editors' shared ones.
export { historyShortcut, typingTarget } from '../shared/editor-shortcuts.mjs';

const SVG_NS = 'http://www.w3.org/2000/svg';
const DRAG_START_PX = 2;
const SNAP_PX = 10;
const NODE_PX = 8;
const HIT_STROKE_PX = 16;
const HANDLE_MIN_PX = 22;
const HANDLE_APART_PX = 11;
const DOUBLE_CLICK_MS = 500;
const DOUBLE_CLICK_PX = 5;
const HISTORY_ENTRIES = 60;
const HISTORY_CHARS = 8000000;

const svgEl = (name, attrs = {}) => {
  const el = document.createElementNS(SVG_NS, name);
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, String(v));
  return el;
};
const dist = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1]);

export class NeonCurveEditor {
  // page: {view, layer (overlay group), getView() → {x, y, scale}, getDocument() → {edges} or
  // null, preview(edges, selection), begin(info), commit(edges | null, before, error) →
  // Promise<saved>, changed(), historyChanged() (the undo or redo list changed), pathD(edge),
  // captureHistory(), restoreHistory(entry), expandSelection(edges, selection),
  // repeatBoxes(edge), guides, status(text)}
  constructor(page) {
    this.page = page;
    this.enabled = true;
    this.showNodes = true;
    this.available = false;
    this.linked = true;
    this.tool = 'edit';
    this.selection = [];
    this.drag = null;
    this.draft = null;
    this.splitGuards = new Set();
    this.lastClick = null;
    this.undo = [];
    this.redo = [];
    this.edges = null; // the edges shown while a drag previews them
    this.snap = null;
    this.box = null;
    this.menu = null;
    const view = page.view;
    view.addEventListener('pointerdown', (event) => this.pointerDown(event));
    view.addEventListener('pointermove', (event) => this.pointerMove(event));
    view.addEventListener('pointerup', (event) => this.pointerUp(event));
    view.addEventListener('pointercancel', () => this.abort());
    view.addEventListener('lostpointercapture', () => this.drag?.started && this.abort());
    view.addEventListener('contextmenu', (event) => this.contextMenu(event));
    window.addEventListener('blur', () => this.abort());
  }

  // --- State ---------------------------------------------------------------------------------

  currentEdges() {
    return this.edges ?? this.page.getDocument()?.edges ?? null;
  }

  setTool(tool) {
    this.tool = tool === 'line' ? 'line' : 'edit';
    this.closeMenu();
    this.abort();
    this.cancelDraft();
    this.draw();
  }

  cancelDraft() {
    const had = !!this.draft;
    this.draft = null;
    if (had) this.draw();
    return had;
  }

  setAvailable(available) {
    this.available = !!available;
    if (!this.available) {
      this.page.guides?.abort();
      this.closeMenu();
      this.draft = null;
    }
    this.draw();
  }

  setLanguage() {
    this.closeMenu();
  }

  reset() {
    this.page.guides?.abort();
    this.abort();
    this.closeMenu();
    this.draft = null;
    this.splitGuards.clear();
    this.selection = [];
    this.undo = [];
    this.redo = [];
    this.page.historyChanged?.();
    this.draw();
  }

  select(item) {
    this.selection = item ? [item] : [];
    this.draw();
  }

  setSelection(list) {
    this.selection = [...(list ?? [])];
    this.draw();
  }

  // --- Geometry under the pointer -------------------------------------------------------------

  px() {
    return 1 / this.page.getView().scale;
  }

  toMm(event) {
    const { x, y, scale } = this.page.getView();
    const rect = this.page.view.getBoundingClientRect();
    return [x + (event.clientX - rect.left) / scale, y + (event.clientY - rect.top) / scale];
  }

  // Handle markers of the single selected node: {edge, segment, point, node, at, shown}.
  handleMarkers(edges) {
    if (this.selection.length !== 1 || !this.showNodes) return [];
    const { edge, node } = this.selection[0];
    if (!edges[edge] || node >= G.nodeCount(edges[edge])) return [];
    const px = this.px();
    const out = [];
    for (const h of G.incidentHandles(edges, edge, node)) {
      const at = G.nodePoint(edges[h.edge], h.point === 1 ? h.segment : h.segment + 1 === edges[h.edge].segments.length && edges[h.edge].closed ? 0 : h.segment + 1);
      const vector = [h.position[0] - at[0], h.position[1] - at[1]];
      const length = Math.hypot(...vector);
      let dir = length > 0 ? [vector[0] / length, vector[1] / length] : [1, 0];
      let shownLength = Math.max(length, HANDLE_MIN_PX * px);
      let shown = [at[0] + dir[0] * shownLength, at[1] + dir[1] * shownLength];
      // Markers too close to an earlier one turn away in steps of π/9.
      for (let k = 1; k <= 32 && out.some((m) => dist(m.shown, shown) < HANDLE_APART_PX * px); k++) {
        const angle = Math.ceil(k / 2) * (Math.PI / 9) * (k % 2 ? 1 : -1);
        const base = Math.atan2(vector[1], vector[0]) + angle;
        dir = [Math.cos(base), Math.sin(base)];
        shownLength = Math.max(length, HANDLE_MIN_PX * px);
        shown = [at[0] + dir[0] * shownLength, at[1] + dir[1] * shownLength];
      }
      out.push({ ...h, at, shown, short: length < HANDLE_MIN_PX * px });
    }
    return out;
  }

  hitTest(event) {
    const edges = this.currentEdges();
    if (!edges) return null;
    const p = this.toMm(event);
    const px = this.px();
    if (this.showNodes) {
      for (const marker of this.handleMarkers(edges)) if (dist(marker.shown, p) <= (NODE_PX / 2 + 2) * px) return { kind: 'handle', marker };
      const node = G.nearestNode(edges, p, (NODE_PX / 2 + 2) * px);
      if (node) return { kind: 'node', edge: node.edge, node: node.node };
    }
    const guide = this.tool === 'edit' ? this.page.guides?.hit(event) : null;
    if (guide) return { kind: 'guide', guide };
    let best = null;
    edges.forEach((edge, e) => {
      const near = G.closest(edge, p);
      if (near.distance <= (HIT_STROKE_PX / 2) * px && (!best || near.distance < best.distance)) best = { kind: 'curve', edge: e, segment: near.segment, t: near.t, distance: near.distance };
    });
    return best;
  }

  // The next point of a line draft: the cursor through the guides, on the start's axis with
  // Shift, onto an existing node within reach unless Alt is held.
  newLinePoint(event) {
    let p = this.toMm(event);
    let locked = null;
    if (event.shiftKey && this.draft?.start) {
      const d = [Math.abs(p[0] - this.draft.start[0]), Math.abs(p[1] - this.draft.start[1])];
      locked = d[0] < d[1] ? 0 : 1;
      p[locked] = this.draft.start[locked];
    }
    p = this.page.guides ? this.page.guides.snapPoint(p, { altKey: event.altKey, lockedAxis: locked }) : p;
    if (!event.altKey) {
      const edges = this.currentEdges() ?? [];
      const node = G.nearestNode(edges, p, SNAP_PX * this.px(), ({ edge, node: k }) => {
        if (locked === null) return true;
        return Math.abs(G.nodePoint(edges[edge], k)[locked] - this.draft.start[locked]) < 1e-9;
      });
      if (node) p = [...G.nodePoint(edges[node.edge], node.node)];
    }
    return p;
  }

  // --- Pointer --------------------------------------------------------------------------------

  pointerDown(event) {
    if (event.button !== 0) return;
    // Guides can be taken whenever the pointer is not on a node or handle being edited.
    if ((!this.available || !this.enabled) && this.tool === 'edit') {
      const guide = this.page.guides?.hit(event);
      if (guide) {
        event.preventDefault();
        this.page.guides.grab(guide, event);
      }
      return;
    }
    this.closeMenu();
    const edges = this.currentEdges();
    if (!edges) return;
    if (this.tool === 'line') {
      event.preventDefault();
      const p = this.newLinePoint(event);
      if (!this.draft) this.draft = { start: p, end: p };
      else {
        const start = this.draft.start;
        this.draft = null;
        if (dist(start, p) > 1e-6) {
          const before = edges;
          let result;
          try {
            result = G.appendLine(edges, start, p);
          } catch (error) {
            this.page.commit(null, before, error);
            return;
          }
          this.selection = [result.selection];
          this.finish(before, this.page.captureHistory(), result.edges);
        }
      }
      this.draw();
      return;
    }
    const hit = this.hitTest(event);
    if (hit?.kind === 'guide') {
      event.preventDefault();
      this.page.guides.grab(hit.guide, event);
      return;
    }
    this.page.view.setPointerCapture?.(event.pointerId);
    const start = [event.clientX, event.clientY];
    const base = edges;
    if (!hit) {
      this.drag = { kind: 'box', start, startMm: this.toMm(event), base, previous: [...this.selection], started: false };
      return;
    }
    if (hit.kind === 'handle') {
      this.drag = { kind: 'handle', marker: hit.marker, start, startMm: this.toMm(event), base, started: false, hit };
      return;
    }
    if (hit.kind === 'node') {
      const item = { edge: hit.edge, node: hit.node };
      const at = this.selection.findIndex((s) => s.edge === item.edge && s.node === item.node);
      const group = at >= 0 && this.selection.length > 1;
      if (at >= 0) this.selection = [this.selection[at], ...this.selection.filter((_, i) => i !== at)];
      else this.selection = [item];
      this.drag = { kind: group ? 'group' : 'node', item, start, startMm: this.toMm(event), base, started: false, hit, previous: [...this.selection] };
      this.draw();
      return;
    }
    const param = Math.min(0.999, Math.max(0.001, hit.t));
    this.drag = { kind: 'curve', curve: { ...hit, t: param }, start, startMm: this.toMm(event), base, started: false, hit, previous: [...this.selection] };
  }

  pointerMove(event) {
    if (this.tool === 'line' && this.draft) {
      this.draft.end = this.newLinePoint(event);
      this.draw();
      return;
    }
    const drag = this.drag;
    if (!drag) return;
    if (!drag.started) {
      if (Math.hypot(event.clientX - drag.start[0], event.clientY - drag.start[1]) < DRAG_START_PX) return;
      drag.started = true;
      drag.history = this.page.captureHistory();
      if (drag.kind === 'curve') {
        // The curve first gets a node at the grabbed point; that node is dragged.
        try {
          const split = G.splitSegment(drag.base, drag.curve.edge, drag.curve.segment, drag.curve.t);
          drag.base = split.edges;
          drag.item = { edge: drag.curve.edge, node: split.node };
          this.selection = [drag.item];
          drag.kind = 'node';
          drag.fresh = true;
        } catch (error) {
          this.drag = null;
          this.page.commit(null, drag.base, error);
          return;
        }
      }
      if (drag.kind === 'group') drag.items = this.page.expandSelection(drag.base, this.selection);
      if (drag.kind !== 'box') this.page.begin({ kind: drag.kind });
    }
    const now = this.toMm(event);
    if (drag.kind === 'box') {
      const [x0, x1] = [Math.min(drag.startMm[0], now[0]), Math.max(drag.startMm[0], now[0])];
      const [y0, y1] = [Math.min(drag.startMm[1], now[1]), Math.max(drag.startMm[1], now[1])];
      this.box = [x0, y0, x1, y1];
      const inside = [];
      drag.base.forEach((edge, e) => {
        for (let k = 0; k < G.nodeCount(edge); k++) {
          const p = G.nodePoint(edge, k);
          if (p[0] >= x0 && p[0] <= x1 && p[1] >= y0 && p[1] <= y1) inside.push({ edge: e, node: k });
        }
      });
      this.selection = inside;
      this.draw();
      return;
    }
    let delta = [now[0] - drag.startMm[0], now[1] - drag.startMm[1]];
    let locked = null;
    if (event.shiftKey) {
      locked = Math.abs(delta[0]) < Math.abs(delta[1]) ? 0 : 1;
      delta[locked] = 0;
    }
    let edges;
    this.snap = null;
    try {
      if (drag.kind === 'handle') {
        const m = drag.marker;
        const target = [m.position[0] + delta[0], m.position[1] + delta[1]];
        edges = G.moveHandle(drag.base, m.edge, m.segment, m.point, target, this.linked && !event.altKey);
      } else if (drag.kind === 'group') {
        edges = G.moveNodes(drag.base, drag.items, delta, !event.altKey);
      } else {
        const { edge, node } = drag.item;
        const from = G.nodePoint(drag.base[edge], node);
        let moved = G.moveNode(drag.base, edge, node, delta, !event.altKey);
        const guarded = drag.fresh || this.splitGuards.has(G.splitBoundary(drag.base[edge], node));
        const target = !event.altKey && !guarded ? G.connectionTarget(drag.base, moved, edge, node, SNAP_PX * this.px()) : null;
        if (target) {
          this.snap = target;
          const exact = [target.point[0] - from[0], target.point[1] - from[1]];
          moved = G.moveNode(drag.base, edge, node, exact, false);
        } else if (this.page.guides) {
          const wanted = [from[0] + delta[0], from[1] + delta[1]];
          const snapped = this.page.guides.snapPoint(wanted, { altKey: event.altKey, lockedAxis: locked });
          if (snapped[0] !== wanted[0] || snapped[1] !== wanted[1]) moved = G.moveNode(drag.base, edge, node, [snapped[0] - from[0], snapped[1] - from[1]], !event.altKey);
        }
        edges = moved;
      }
    } catch {
      return; // an impossible intermediate shape is not shown
    }
    drag.edges = edges;
    drag.altKey = event.altKey;
    this.edges = edges;
    this.page.preview(edges, this.selection);
    this.draw();
  }

  async pointerUp(event) {
    const drag = this.drag;
    if (!drag) return;
    this.drag = null;
    this.page.view.releasePointerCapture?.(event.pointerId);
    if (drag.kind === 'box') {
      this.box = null;
      this.draw();
      return;
    }
    if (!drag.started) {
      this.click(drag, event);
      return;
    }
    let edges = drag.edges ?? drag.base;
    const before = this.page.getDocument()?.edges ?? drag.base;
    if (this.snap && !drag.altKey && drag.item) {
      try {
        const joined = G.connectEndpoint(drag.edges, drag.item, this.snap);
        edges = joined.edges;
        this.selection = [joined.selection];
      } catch (error) {
        this.snap = null;
        this.edges = null;
        await this.page.commit(null, before, error);
        this.draw();
        return;
      }
    }
    this.snap = null;
    await this.finish(before, drag.history, edges, drag.item ? [drag.item] : []);
  }

  click(drag, event) {
    const now = performance.now();
    const p = [event.clientX, event.clientY];
    const hit = drag.hit;
    const last = this.lastClick;
    const same =
      last &&
      now - last.time <= DOUBLE_CLICK_MS &&
      Math.hypot(p[0] - last.p[0], p[1] - last.p[1]) <= DOUBLE_CLICK_PX &&
      last.kind === hit?.kind &&
      last.edge === hit?.edge &&
      (hit?.kind !== 'node' || last.node === hit.node);
    this.lastClick = { time: now, p, kind: hit?.kind, edge: hit?.edge, node: hit?.node };
    if (!same || !hit) return;
    this.lastClick = null;
    if (hit.kind === 'node') this.removeSelected();
    else if (hit.kind === 'curve' && hit.t > 0.001 && hit.t < 0.999) this.insertAt(hit.edge, hit.segment, hit.t);
  }

  // --- Operations -----------------------------------------------------------------------------

  async finish(before, history, edges, dragged = []) {
    this.edges = null;
    try {
      G.validateEdits(edges);
    } catch (error) {
      await this.page.commit(null, before, error);
      this.draw();
      return false;
    }
    const saved = await this.page.commit(edges, before, null);
    if (saved) {
      this.pushHistory(history);
      for (const item of dragged) {
        const token = G.splitBoundary(edges[item.edge] ?? {}, item.node);
        if (token) this.splitGuards.delete(token);
      }
    }
    this.draw();
    return saved;
  }

  pushHistory(entry) {
    if (!entry) return;
    this.undo.push(entry);
    this.redo = [];
    this.trimHistory();
    this.page.historyChanged?.();
  }

  // At most 60 entries and 8,000,000 characters: the oldest undo entries go first, then the
  // oldest redo entries.
  trimHistory() {
    const size = (list) => list.reduce((n, entry) => n + JSON.stringify(entry).length, 0);
    while (this.undo.length + this.redo.length > HISTORY_ENTRIES || size(this.undo) + size(this.redo) > HISTORY_CHARS) {
      if (this.undo.length) this.undo.shift();
      else if (this.redo.length) this.redo.shift();
      else break;
    }
  }

  async history(redo = false) {
    const from = redo ? this.redo : this.undo;
    const to = redo ? this.undo : this.redo;
    if (!from.length) return false;
    const entry = from[from.length - 1];
    const current = this.page.captureHistory();
    this.page.restoreHistory(entry);
    this.page.preview(entry.edges, []);
    const saved = await this.page.commit(entry.edges, this.page.getDocument()?.edges, null, { history: true });
    if (saved) {
      from.pop();
      to.push(current);
      this.trimHistory();
      this.selection = [];
    } else this.page.restoreHistory(current);
    this.page.historyChanged?.();
    this.draw();
    return saved;
  }

  async insertAt(edge, segment, t) {
    const edges = this.currentEdges();
    const history = this.page.captureHistory();
    try {
      const split = G.splitSegment(edges, edge, segment, t);
      this.selection = [{ edge, node: split.node }];
      return await this.finish(edges, history, split.edges);
    } catch (error) {
      await this.page.commit(null, edges, error);
      return false;
    }
  }

  async splitSelected() {
    const edges = this.currentEdges();
    if (this.selection.length !== 1 || !edges) return false;
    const { edge, node } = this.selection[0];
    const token = `s${Date.now().toString(36)}${Math.random().toString(36).slice(2, 8)}`;
    const history = this.page.captureHistory();
    try {
      const split = G.splitNode(edges, edge, node, token);
      this.selection = [split.selection];
      const saved = await this.finish(edges, history, split.edges);
      if (saved) this.splitGuards.add(token);
      return saved;
    } catch (error) {
      await this.page.commit(null, edges, error);
      return false;
    }
  }

  async removeSelected() {
    const edges = this.currentEdges();
    if (!edges || !this.selection.length) return false;
    const previous = [...this.selection];
    const targets = this.selection.length > 1 ? this.page.expandSelection(edges, this.selection) : this.selection;
    const history = this.page.captureHistory();
    try {
      const result = G.deleteNodes(edges, targets);
      this.selection = [];
      return await this.finish(edges, history, result);
    } catch (error) {
      this.selection = previous;
      await this.page.commit(null, edges, error);
      this.draw();
      return false;
    }
  }

  // Escape, a cancelled pointer, a lost capture or a blurred window: a box selection restores
  // the selection before it; a started drag shows the curves from before and is cancelled.
  abort() {
    const drag = this.drag;
    if (!drag) return false;
    this.drag = null;
    this.box = null;
    this.snap = null;
    if (drag.kind === 'box') this.selection = drag.previous;
    else if (drag.started) {
      this.selection = drag.previous ?? [];
      this.edges = null;
      const before = this.page.getDocument()?.edges ?? drag.base;
      this.page.preview(before, this.selection);
      this.page.commit(null, before, null);
    }
    this.draw();
    return true;
  }

  // --- Node menu ------------------------------------------------------------------------------

  contextMenu(event) {
    event.preventDefault();
    if (!this.available || !this.enabled || this.tool !== 'edit') return;
    const hit = this.hitTest(event);
    if (hit?.kind !== 'node') return;
    if (!this.selection.some((s) => s.edge === hit.edge && s.node === hit.node)) this.selection = [{ edge: hit.edge, node: hit.node }];
    this.draw();
    const edges = this.currentEdges();
    const single = this.selection.length === 1;
    const menu = document.createElement('div');
    menu.className = 'neon-node-menu';
    menu.setAttribute('role', 'menu');
    const split = document.createElement('button');
    split.type = 'button';
    split.textContent = t('Розділити');
    split.disabled = !(single && G.canSplitNode(edges, this.selection[0].edge, this.selection[0].node));
    split.addEventListener('click', () => {
      this.closeMenu();
      this.splitSelected();
    });
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = t(single ? 'Видалити вузол · Delete' : 'Видалити вибрані вузли · Delete');
    remove.addEventListener('click', () => {
      this.closeMenu();
      this.removeSelected();
    });
    menu.append(split, remove);
    document.body.append(menu);
    const rect = menu.getBoundingClientRect();
    menu.style.left = `${Math.max(4, Math.min(event.clientX, window.innerWidth - rect.width - 4))}px`;
    menu.style.top = `${Math.max(4, Math.min(event.clientY, window.innerHeight - rect.height - 4))}px`;
    this.menu = menu;
    if (!split.disabled) split.focus();
  }

  closeMenu() {
    const had = !!this.menu;
    this.menu?.remove();
    this.menu = null;
    return had;
  }

  // --- Overlay --------------------------------------------------------------------------------

  draw() {
    const layer = this.page.layer;
    const edges = this.currentEdges();
    layer.replaceChildren();
    if (!edges || !this.available) return;
    const px = this.px();
    for (const [e, edge] of edges.entries()) {
      layer.append(svgEl('path', { class: 'neon-hit', d: this.page.pathD(edge), 'stroke-width': HIT_STROKE_PX, 'vector-effect': 'non-scaling-stroke', 'data-edge': e }));
    }
    if (this.draft) {
      layer.append(svgEl('line', { class: 'neon-draft', x1: this.draft.start[0], y1: this.draft.start[1], x2: this.draft.end[0], y2: this.draft.end[1], 'vector-effect': 'non-scaling-stroke' }));
    }
    if (!this.showNodes || !this.enabled) return;
    const first = this.selection[0];
    if (first && edges[first.edge]) {
      for (const box of this.page.repeatBoxes(edges[first.edge])) {
        const pad = 6 * px;
        layer.append(svgEl('rect', { class: 'neon-repeat-box', x: box.x - pad, y: box.y - pad, width: box.width + 2 * pad, height: box.height + 2 * pad, 'vector-effect': 'non-scaling-stroke' }));
      }
    }
    const selected = new Set(this.selection.map((s) => `${s.edge}:${s.node}`));
    const squares = [];
    edges.forEach((edge, e) => {
      for (let k = 0; k < G.nodeCount(edge); k++) {
        const key = `${e}:${k}`;
        const free = G.isEnd(edge, k) && G.incidentHandles(edges, e, k).length === 1;
        squares.push({ p: G.nodePoint(edge, k), e, k, selected: selected.has(key), free, order: selected.has(key) ? 2 : free ? 1 : 0 });
      }
    });
    squares.sort((a, b) => a.order - b.order);
    const half = (NODE_PX / 2) * px;
    for (const s of squares) {
      layer.append(
        svgEl('rect', {
          class: `neon-node${s.selected ? ' selected' : s.free ? ' free' : ''}`,
          x: s.p[0] - half,
          y: s.p[1] - half,
          width: 2 * half,
          height: 2 * half,
          'vector-effect': 'non-scaling-stroke',
          'data-edge': s.e,
          'data-node': s.k,
        }),
      );
    }
    for (const m of this.handleMarkers(edges)) {
      layer.append(svgEl('line', { class: `neon-handle-line${m.short ? ' short' : ''}`, x1: m.at[0], y1: m.at[1], x2: m.shown[0], y2: m.shown[1], 'vector-effect': 'non-scaling-stroke' }));
      layer.append(svgEl('circle', { class: `neon-handle${m.short ? ' short' : ''}`, cx: m.shown[0], cy: m.shown[1], r: 3.5 * px, 'vector-effect': 'non-scaling-stroke' }));
    }
    if (this.box) {
      const [x0, y0, x1, y1] = this.box;
      layer.append(svgEl('rect', { class: 'neon-box', x: x0, y: y0, width: x1 - x0, height: y1 - y0, 'vector-effect': 'non-scaling-stroke' }));
    }
    if (this.snap) layer.append(svgEl('circle', { class: 'neon-snap', cx: this.snap.point[0], cy: this.snap.point[1], r: 9 * px, 'vector-effect': 'non-scaling-stroke' }));
  }
}
