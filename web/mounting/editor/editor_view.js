// The mounting editor's preview: `BrennholtMountingView.draw` redraws the whole SVG from the
// editor state (frame, letters, hidden bar parts, member seams, centrelines, rejected points,
// holes, frame controls) and `fit`, `zoom`, `toDrawing` handle the view box.
(function installMountingView(global) {
  'use strict';

  const SVG_NS = 'http://www.w3.org/2000/svg';
  const MAX_REJECTED = 250;
  const ZOOM_STEP = 1.15;

  function node(name, attributes = {}, parent = null) {
    const element = global.document.createElementNS(SVG_NS, name);
    for (const [key, value] of Object.entries(attributes)) if (value !== undefined && value !== null) element.setAttribute(key, String(value));
    parent?.append(element);
    return element;
  }

  const pathOf = (rings) => rings.map((ring) => `M${ring.map((p) => `${p.x} ${p.y}`).join('L')}Z`).join('');
  const lineOf = (points) => (points.length ? `M${points.map((p) => `${p.x} ${p.y}`).join('L')}` : '');

  // The view covering the lettering box and the frame bounds with a 2.5 % margin.
  function fit(box, frame) {
    let x0 = box.x;
    let y0 = box.y;
    let x1 = box.x + box.width;
    let y1 = box.y + box.height;
    const b = frame?.bounds;
    if (b && b.width > 0) {
      x0 = Math.min(x0, b.x);
      y0 = Math.min(y0, b.y);
      x1 = Math.max(x1, b.x + b.width);
      y1 = Math.max(y1, b.y + b.height);
    }
    const margin = 0.025 * Math.max(x1 - x0, y1 - y0, 1);
    return { x: x0 - margin, y: y0 - margin, width: x1 - x0 + 2 * margin, height: y1 - y0 + 2 * margin };
  }

  // Zooms by one wheel notch about a drawing point; null when the new width leaves the range.
  function zoom(view, point, notches, letteringWidth) {
    const factor = ZOOM_STEP ** notches;
    const width = view.width * factor;
    if (width < 0.005 * letteringWidth || width > 30 * letteringWidth) return null;
    return { x: point.x - (point.x - view.x) * factor, y: point.y - (point.y - view.y) * factor, width, height: view.height * factor };
  }

  function toDrawing(svg, event) {
    const matrix = svg.getScreenCTM();
    if (!matrix) return { x: 0, y: 0 };
    const p = new DOMPoint(event.clientX, event.clientY).matrixTransform(matrix.inverse());
    return { x: p.x, y: p.y };
  }

  // Screen pixels per drawing millimetre.
  function pixelScale(svg) {
    const matrix = svg.getScreenCTM();
    return matrix ? Math.hypot(matrix.a, matrix.b) || 1 : 1;
  }

  // Each member's two end edges (corners 0–3 and 1–2), duplicates within 0.001 mm dropped.
  function seams(members) {
    const out = [];
    const same = (a, b) => Math.abs(a.x - b.x) <= 0.001 && Math.abs(a.y - b.y) <= 0.001;
    for (const member of members ?? []) {
      const poly = member.poly ?? [];
      if (poly.length < 4) continue;
      for (const [i, j] of [[0, 3], [1, 2]]) {
        const seam = [poly[i], poly[j]];
        if (!out.some((s) => (same(s[0], seam[0]) && same(s[1], seam[1])) || (same(s[0], seam[1]) && same(s[1], seam[0])))) out.push(seam);
      }
    }
    return out;
  }

  // The letter outlines hold nearly all of a drawing's vertices and change only with a new parts
  // list, while a frame drag redraws the preview on every pointer move. So the outline nodes
  // (the letters layer and the clip path behind the frame) are kept per preview host and moved
  // into each new drawing instead of being rebuilt and re-parsed.
  const outlineCache = new WeakMap();

  function outlines(host, parts) {
    const cached = outlineCache.get(host);
    const same = cached && cached.parts === parts && cached.polys.length === parts.length && parts.every((part, i) => part.polys === cached.polys[i] && part.owner === cached.owners[i]);
    if (same) return cached;
    const letters = node('g', { class: 'layer-letters' });
    for (const part of parts) node('path', { d: pathOf(part.polys), class: 'letter', 'fill-rule': 'evenodd', 'data-owner': part.owner }, letters);
    const entry = {
      parts,
      polys: parts.map((part) => part.polys),
      owners: parts.map((part) => part.owner),
      letters,
      clip: null,
      clipPath() {
        this.clip ??= node('path', { d: pathOf(parts.flatMap((p) => p.polys)), 'clip-rule': 'evenodd' });
        return this.clip;
      },
    };
    outlineCache.set(host, entry);
    return entry;
  }

  function drawFrame(group, frame, outline, clipId, defs) {
    node('path', { d: pathOf(frame.polys ?? []), class: 'frame-body', 'fill-rule': 'evenodd' }, group);
    (frame.rows ?? []).forEach((y, k) => {
      const ends = frame.railEnds?.[k];
      if (ends) node('line', { x1: ends.left, y1: y, x2: ends.right, y2: y, class: 'rail-axis' }, group);
    });
    // Connection and overhang bars where they lie behind the letters.
    const clip = node('clipPath', { id: clipId }, defs);
    clip.append(outline.clipPath());
    const hidden = node('g', { 'clip-path': `url(#${clipId})` }, group);
    for (const bar of (frame.bars ?? []).slice(2)) node('path', { d: pathOf([bar]), class: 'bar-hidden' }, hidden);
    for (const [a, b] of seams(frame.members)) node('line', { x1: a.x, y1: a.y, x2: b.x, y2: b.y, class: 'seam' }, group);
  }

  function drawLines(group, diagnostics, frameless) {
    for (const line of diagnostics ?? []) {
      if (line.kind !== 'line') continue;
      node('path', { d: lineOf(line.points ?? []) + (line.loop ? 'Z' : ''), class: 'centreline' }, group);
      if (frameless) for (const [a, b] of line.extensions ?? []) node('line', { x1: a.x, y1: a.y, x2: b.x, y2: b.y, class: 'extension' }, group);
    }
  }

  function drawRejected(group, diagnostics, size) {
    const rejected = (diagnostics ?? []).filter((d) => d.kind === 'rejected').slice(0, MAX_REJECTED);
    for (const r of rejected) {
      const cls = r.reason === 'edge' ? 'rejected-edge' : 'rejected-near';
      node('path', { d: `M${r.x - size} ${r.y - size}L${r.x + size} ${r.y + size}M${r.x - size} ${r.y + size}L${r.x + size} ${r.y - size}`, class: cls }, group);
    }
  }

  function drawHoles(group, holes, numbers, fontSize) {
    holes.forEach((hole, i) => {
      node('circle', { cx: hole.x, cy: hole.y, r: hole.diameterMm / 2, class: hole.terminal ? 'hole terminal' : 'hole', 'data-hole': i }, group);
      if (numbers) {
        const label = node('text', { x: hole.x, y: hole.y - hole.diameterMm / 2 - fontSize * 0.3, class: 'hole-number', 'font-size': fontSize }, group);
        label.textContent = String(i + 1);
      }
    });
  }

  // view: {box, view, parts, result, show{lines, frame, rejected, numbers, holes}, frameless}.
  function draw(host, model) {
    host.replaceChildren();
    if (!model.box) return null;
    const view = model.view ?? fit(model.box, model.result?.frame);
    const svg = node('svg', { viewBox: `${view.x} ${view.y} ${view.width} ${view.height}`, preserveAspectRatio: 'xMidYMid meet', class: 'preview-svg' }, host);
    const defs = node('defs', {}, svg);
    const unit = Math.max(view.width, view.height) / 800;
    svg.style.setProperty('--u', String(unit));
    const result = model.result;
    const frame = result?.frame;
    const outline = outlines(host, model.parts ?? []);
    if (frame && model.show.frame) drawFrame(node('g', { class: 'layer-frame' }, svg), frame, outline, 'letterClip', defs);
    svg.append(outline.letters);
    if (result && model.show.lines) drawLines(node('g', { class: 'layer-lines' }, svg), result.diagnostics, !frame);
    if (result && model.show.rejected) drawRejected(node('g', { class: 'layer-rejected' }, svg), result.diagnostics, 3 * unit);
    if (result && model.show.holes && !model.hideHoles) drawHoles(node('g', { class: 'layer-holes' }, svg), result.holes ?? [], model.show.numbers, 10 * unit);
    const controls = node('g', { class: 'layer-controls' }, svg);
    return { svg, controls, unit };
  }

  global.BrennholtMountingView = Object.freeze({ draw, fit, zoom, toDrawing, pixelScale, node, pathOf, seams });
})(typeof window !== 'undefined' ? window : globalThis);
