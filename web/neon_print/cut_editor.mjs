// The manual cut editor of the export workspace: the parts' footprints seen from above (y up),
// drafted cut lines on them, and the estimate of how many pieces the drafts would make fit. A
// double click drafts a cut (the print worker places it across the nearest path, clear of holes),
// a double click on a draft removes it, dragging a line moves it and dragging an end turns or
// lengthens it; every moved draft goes back to the worker to be cleared of holes again. The
// drafts are cut together in one step.

import { pointOn } from './bed_cutting.mjs';

export const EDITOR_TEXTS = {
  hint: 'Подвійний клік на деталі додає лінію різу, на лінії прибирає її. Тягни лінію, щоб пересунути, або її кінець, щоб повернути чи подовжити.',
  apply: 'Порізати за лініями',
  estimate: (lines, fitting, total) => `Ліній: ${lines} · вміститься деталей: ${fitting} з ${total}`,
};

const SVG = 'http://www.w3.org/2000/svg';
const dot = (a, b) => a[0] * b[0] + a[1] * b[1];

function svgNode(tag, attributes = {}) {
  const node = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attributes)) node.setAttribute(k, String(v));
  return node;
}

// A cut through `fixed` and `moving` (the dragged end), keeping which end of the range moves.
function turnedCut(fixed, moving, movingIsHigh) {
  const length = Math.hypot(moving[0] - fixed[0], moving[1] - fixed[1]);
  if (length < 0.01) return null;
  const t = movingIsHigh ? [(moving[0] - fixed[0]) / length, (moving[1] - fixed[1]) / length] : [(fixed[0] - moving[0]) / length, (fixed[1] - moving[1]) / length];
  const normal = [t[1], -t[0]];
  const ends = [dot(t, fixed), dot(t, moving)].sort((a, b) => a - b);
  return { normal, offset: dot(normal, fixed), range: ends };
}

// `host`: {ask(action, extra) → promise, run(step) (the workspace's guarded step), apply(drafts)
// → promise (cuts the drafts and takes the new parts)}.
export function createCutEditor(host) {
  let parts = [];
  let drafts = [];
  let estimate = null;
  const box = document.createElement('div');
  box.className = 'cut-editor';
  const svg = svgNode('svg', { id: 'printCutPlan', width: '100%', height: 260, preserveAspectRatio: 'xMidYMid meet' });
  svg.style.background = '#fafafa';
  svg.style.touchAction = 'none';
  const world = svgNode('g', { transform: 'scale(1,-1)' });
  svg.append(world);
  const hint = Object.assign(document.createElement('p'), { className: 'note', textContent: EDITOR_TEXTS.hint });
  const line = document.createElement('div');
  line.className = 'row';
  const apply = Object.assign(document.createElement('button'), { id: 'printCutApply', type: 'button', textContent: EDITOR_TEXTS.apply });
  const summary = Object.assign(document.createElement('span'), { id: 'printCutEstimate', className: 'note' });
  line.append(apply, summary);
  box.append(svg, hint, line);

  let scale = 1;
  function draw() {
    world.replaceChildren();
    let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    for (const part of parts) for (const ring of part.footprint) for (const [x, y] of ring) (x0 = Math.min(x0, x)), (y0 = Math.min(y0, y)), (x1 = Math.max(x1, x)), (y1 = Math.max(y1, y));
    if (!parts.length) return;
    const pad = 0.04 * Math.max(x1 - x0, y1 - y0, 1);
    svg.setAttribute('viewBox', `${x0 - pad} ${-y1 - pad} ${x1 - x0 + 2 * pad} ${y1 - y0 + 2 * pad}`);
    scale = Math.max(x1 - x0, y1 - y0, 1);
    for (const part of parts) {
      const d = part.footprint.map((ring) => `M${ring.map(([x, y]) => `${x} ${y}`).join('L')}Z`).join('');
      const fits = part.fit.fits && !part.pendingCuts.length;
      world.append(svgNode('path', { d, 'fill-rule': 'evenodd', fill: fits ? '#cfe8cf' : '#f3d0cc', stroke: '#555', 'stroke-width': 1, 'vector-effect': 'non-scaling-stroke', 'data-part': part.id }));
    }
    drafts.forEach((draft, index) => {
      const [a, b] = draft.cut.range.map((t) => pointOn(draft.cut, t));
      world.append(svgNode('line', { x1: a[0], y1: a[1], x2: b[0], y2: b[1], stroke: '#c00', 'stroke-width': 3, 'vector-effect': 'non-scaling-stroke', 'data-draft': index, cursor: 'move' }));
      for (const [end, p] of [['low', a], ['high', b]]) world.append(svgNode('circle', { cx: p[0], cy: p[1], r: 0.008 * scale, fill: '#c00', 'data-draft': index, 'data-end': end, cursor: 'crosshair' }));
    });
    summary.textContent = estimate ? EDITOR_TEXTS.estimate(estimate.lines, estimate.fitting, estimate.total) : '';
    apply.disabled = !drafts.length;
  }

  const modelPoint = (event) => {
    const p = new DOMPoint(event.clientX, event.clientY).matrixTransform(world.getScreenCTM().inverse());
    return [p.x, p.y];
  };

  async function project() {
    estimate = drafts.length ? await host.ask('manualProjection', { cuts: drafts }) : null;
    draw();
  }

  svg.addEventListener('dblclick', (event) => {
    const index = event.target.dataset?.draft;
    if (index != null) {
      drafts.splice(Number(index), 1);
      return host.run(project);
    }
    const point = modelPoint(event);
    host.run(async () => {
      drafts.push(await host.ask('manualPlace', { point }));
      await project();
    });
  });

  // Dragging: the line moves along its normal; an end turns the line about the other end.
  let drag = null;
  svg.addEventListener('pointerdown', (event) => {
    const index = event.target.dataset?.draft;
    if (index == null || event.detail > 1) return;
    const draft = drafts[Number(index)];
    drag = { index: Number(index), start: modelPoint(event), cut: draft.cut, end: event.target.dataset.end ?? null, moved: false };
    svg.setPointerCapture(event.pointerId);
  });
  svg.addEventListener('pointermove', (event) => {
    if (!drag) return;
    const p = modelPoint(event);
    const { cut } = drag;
    let next;
    if (!drag.end) next = { ...cut, offset: cut.offset + dot(cut.normal, [p[0] - drag.start[0], p[1] - drag.start[1]]) };
    else {
      const high = drag.end === 'high';
      next = turnedCut(pointOn(cut, cut.range[high ? 0 : 1]), p, high);
    }
    if (!next) return;
    drag.moved = true;
    // The estimate holds again once the moved draft has been cleared and projected.
    estimate = null;
    drafts[drag.index] = { ...drafts[drag.index], cut: next };
    draw();
  });
  svg.addEventListener('pointerup', () => {
    const done = drag;
    drag = null;
    if (!done?.moved) return;
    const draft = drafts[done.index];
    host.run(async () => {
      drafts[done.index] = await host.ask('manualPlace', { part: draft.part, cut: draft.cut });
      await project();
    });
  });

  apply.addEventListener('click', () =>
    host.run(async () => {
      await host.apply(drafts);
      drafts = [];
      estimate = null;
      draw();
    }),
  );

  return {
    element: box,
    // Takes the workspace's parts, shown when `open`; drafts belong to the parts they were drawn
    // on and go with them.
    show(next, open = true) {
      if (next !== parts) (drafts = []), (estimate = null);
      parts = next;
      box.hidden = !open || !parts.length;
      if (!box.hidden) draw();
    },
    get drafts() {
      return drafts.map((d) => ({ part: d.part, cut: d.cut }));
    },
    get estimate() {
      return estimate;
    },
  };
}
