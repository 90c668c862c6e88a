// Hand edits of the mounting editor: `BrennholtMountingEdits`. In hole mode holes are moved,
// added and removed, tested locally against the letter, the frame and the other holes of the
// letter, and repeated on the letter's copies; each edited letter keeps its own hole list
// (an override) across recomputations. In frame mode rails are dragged with a local preview
// and one native build on release, and braces are added or removed by the brace command.
(function installMountingEdits(global) {
  'use strict';

  const document = global.document;
  const $ = (id) => document.getElementById(id);
  const lab = () => global.MountingLab;
  const V = () => global.BrennholtMountingView;
  const M = () => global.BrennholtCenterlineMaterial;
  const N = () => global.BrennholtMountingNative;
  const fill = (text, ...values) => text.replace(/\{(\d+)\}/g, (_, i) => String(values[Number(i)]));

  const TEXT = {
    inside: 'Отвір має бути всередині букви із заданим запасом.',
    tube: 'Отвір має вміщуватися у трубі із заданим запасом.',
    nearLine: 'Надто близько до іншого отвору цієї букви. Мінімум {0} мм уздовж центральної лінії.',
    near: 'Надто близько до іншого отвору цієї букви. Мінімум {0} мм.',
    tooMany: 'Забагато отворів (максимум 10000).',
    manual: 'Отворів: {0} · ручне редагування',
    skipped: 'Правку не перенесено на {0} копії: інша схема отворів або немає безпечного місця.',
    missing: 'Бракує мінімальних кріплень: {0}',
    noMetric: 'Native manual junctions not prepared',
    noRoom: 'Немає місця для ще однієї перемички.',
    frameMode: 'Режим: рама · редагувати отвори',
    holeMode: 'Режим: отвори · перейти до рами',
    align: 'Для вирівнювання потрібно збільшити довжину нижньої труби.',
  };
  const MAX_HOLES = 10000;
  const COPY_REACH = 0.5;
  const CLICK_PIXELS = 4;

  const same = (a, b) => Math.abs(a.x - b.x) <= 1e-6 && Math.abs(a.y - b.y) <= 1e-6;
  const distance = (a, b) => Math.hypot(a.x - b.x, a.y - b.y);

  // --- Arc metrics of a frameless result ----------------------------------------------------

  // Per letter: its centrelines planned with end offset 0, their junctions in one call, and
  // the arc metric over them.
  async function prepareMetrics(result, parts, signal) {
    const P = global.BrennholtLabPlacement;
    const owners = parts.map((part) => part.owner);
    const planLists = parts.map((part) =>
      (result.diagnostics ?? []).filter((d) => d.kind === 'line' && d.owner === part.owner).map((line) => P.plan({ ...line, retainedAnchorPoints: undefined }, part.polys, { offset: 0, skipFeatures: true })),
    );
    const withLines = planLists.map((plans, i) => [plans, i]).filter(([plans]) => plans.length);
    const nodes = withLines.length ? await global.BrennholtNativePlacementFeatures.graphs(withLines.map(([plans]) => plans), signal) : [];
    const metrics = new Map();
    withLines.forEach(([plans, i], k) => metrics.set(owners[i], P.arcMetric(plans, nodes[k])));
    return metrics;
  }

  // --- Hole rules ---------------------------------------------------------------------------

  function partOf(owner) {
    return lab().state.parts?.find((part) => part.owner === owner) ?? null;
  }

  // The first broken rule's message, or '' when the hole may stand among `others`.
  function holeReason(hole, others) {
    const L = lab();
    const state = L.state;
    const settings = L.holeSettings();
    const radius = hole.diameterMm / 2;
    const part = partOf(hole.owner);
    if (!part || M().clearance(hole, part.polys) < radius + settings.edgeMm + 0.1 - 1e-6) return TEXT.inside;
    const frame = state.result?.frame ?? state.displayResult?.frame ?? null;
    if (frame) {
      const margin = Math.max(Number($('frameEdge').value), radius + 0.1);
      if (!frame.bars.some((bar) => M().clearance(hole, [bar]) >= margin - 1e-6)) return TEXT.tube;
    }
    const minimum = Number($('minSupport').value) || 0;
    const metric = frame ? null : state.metrics?.get(hole.owner);
    if (!frame && !metric) throw new Error(TEXT.noMetric);
    for (const other of others) {
      if (other.owner !== hole.owner) continue;
      const overlap = radius + other.diameterMm / 2 + 0.2;
      const straight = distance(hole, other);
      const along = frame ? straight : metric.between(hole, other);
      if (straight < overlap - 1e-6 || along < minimum - 1e-6) {
        // The distance that was actually required: the larger of the two rules.
        const shown = Number(Math.max(overlap, minimum).toFixed(3));
        return fill(frame ? TEXT.near : TEXT.nearLine, shown);
      }
    }
    return '';
  }

  // --- Overrides ----------------------------------------------------------------------------

  function recount(result) {
    const counts = new Map();
    for (const h of result.holes) counts.set(h.owner, (counts.get(h.owner) ?? 0) + 1);
    for (const support of result.supports ?? []) {
      const least = Math.min(...support.owners.map((o) => counts.get(o) ?? 0));
      support.missing = Math.max(0, support.required - least);
    }
    const patterns = new Set();
    for (const part of lab().state.parts ?? []) {
      const box = part.box ?? global.BrennholtLabGlyphMatch.boxOf(part.polys);
      patterns.add(result.holes.filter((h) => h.owner === part.owner).map((h) => `${(h.x - box.x).toFixed(2)},${(h.y - box.y).toFixed(2)}`).sort().join(';'));
    }
    result.patterns = patterns.size;
  }

  // On every publish: overridden letters take their holes only from their own lists.
  function applyOverrides(result) {
    result.automaticHoles = result.holes.slice();
    const overrides = lab().state.holeOverrides ?? {};
    const owners = new Set(Object.keys(overrides).map(Number));
    result.rejectedManual = 0;
    if (!owners.size) return;
    const diameter = lab().holeSettings().diameterMm;
    const gathered = result.holes.filter((h) => !owners.has(h.owner));
    const state = lab().state;
    const previous = state.result;
    state.result = result; // the rules read the frame of the result being published
    try {
      for (const owner of owners) {
        for (const hole of overrides[owner]) {
          const candidate = { ...hole, owner, diameterMm: diameter, manual: true };
          if (holeReason(candidate, gathered) === '') gathered.push(candidate);
          else result.rejectedManual++;
        }
      }
    } finally {
      state.result = previous;
    }
    result.holes = gathered;
    recount(result);
  }

  function holesOf(owner) {
    return lab().state.result.holes.filter((h) => h.owner === owner);
  }

  // Stores a letter's new hole list and repeats the change on its copies.
  function commitHole(owner, next) {
    const L = lab();
    const state = L.state;
    const result = state.result;
    const old = holesOf(owner);
    const removed = old.filter((h) => !next.some((n) => same(n, h)));
    const added = next.filter((n) => !old.some((h) => same(n, h)));
    for (const hole of added) {
      const reason = holeReason(hole, next.filter((n) => n !== hole));
      if (reason) {
        L.showError(reason);
        L.draw();
        return false;
      }
    }
    const part = partOf(owner);
    const lists = new Map([[owner, next.map((h) => ({ ...h, manual: true }))]]);
    let skipped = 0;
    for (const copy of global.BrennholtLabGlyphMatch.copiesOf(state.parts, owner)) {
      const map = (p) => ({ x: p.x - part.box.x + copy.box.x, y: p.y - part.box.y + copy.box.y });
      let list = holesOf(copy.owner).slice();
      let missed = false;
      for (const hole of removed) {
        const target = map(hole);
        let best = -1;
        let bestDistance = Infinity;
        list.forEach((h, i) => {
          const d = distance(h, target);
          if (d <= COPY_REACH && d <= bestDistance) {
            best = i;
            bestDistance = d;
          }
        });
        if (best < 0) missed = true;
        else list.splice(best, 1);
      }
      if (missed && added.length) {
        skipped++;
        continue;
      }
      let refused = false;
      for (const hole of added) {
        const p = map(hole);
        if (list.some((h) => distance(h, p) <= 0.01)) continue;
        const candidate = { ...hole, ...p, owner: copy.owner, manual: true };
        if (holeReason(candidate, list)) {
          refused = true;
          break;
        }
        list.push(candidate);
      }
      if (refused) {
        skipped++;
        continue;
      }
      if (missed) skipped++;
      lists.set(copy.owner, list.map((h) => ({ ...h, manual: true })));
    }
    const holes = result.holes.filter((h) => !lists.has(h.owner));
    for (const list of lists.values()) holes.push(...list);
    if (holes.length > MAX_HOLES) {
      L.showError(TEXT.tooMany);
      return false;
    }
    for (const [o, list] of lists) state.holeOverrides[o] = list;
    result.holes = holes;
    recount(result);
    L.showError('');
    L.draw();
    const lines = [fill(TEXT.manual, holes.length)];
    if (skipped) lines.push(fill(TEXT.skipped, skipped));
    const missing = (result.supports ?? []).filter((s) => s.missing > 0);
    if (missing.length) lines.push(fill(TEXT.missing, missing.map((s) => `буква ${s.owners.map((o) => o + 1).join(', ')} — ${s.missing}`).join('; ')));
    L.status(lines.join('\n'));
    controls();
    return true;
  }

  // Adds a hole at a drawing point: it belongs to the first letter that holds it.
  function addHole(point) {
    const L = lab();
    const state = L.state;
    const settings = L.holeSettings();
    const part = state.parts.find((p) => M().clearance(point, p.polys) >= settings.diameterMm / 2 + settings.edgeMm + 0.1);
    if (!part || state.result.holes.length >= MAX_HOLES) return false;
    const hole = { x: point.x, y: point.y, owner: part.owner, group: null, diameterMm: settings.diameterMm, terminal: false, manual: true };
    return commitHole(part.owner, [...holesOf(part.owner), hole]);
  }

  function moveHole(hole, to) {
    const list = holesOf(hole.owner).map((h) => (h === hole ? { ...h, x: to.x, y: to.y, manual: true } : h));
    return commitHole(hole.owner, list);
  }

  function removeHole(hole) {
    return commitHole(hole.owner, holesOf(hole.owner).filter((h) => h !== hole));
  }

  function resetHoles() {
    const state = lab().state;
    state.holeOverrides = {};
    if (state.result?.automaticHoles) {
      state.result.holes = state.result.automaticHoles.slice();
      recount(state.result);
    }
    lab().draw();
    controls();
  }

  // --- Frame edits --------------------------------------------------------------------------

  // Builds with the given rail offsets and publishes without refitting the view.
  async function moveFrame(topMm, bottomMm) {
    const L = lab();
    const state = L.state;
    state.controller?.abort();
    state.epoch++;
    const epoch = state.epoch;
    const controller = new AbortController();
    state.controller = controller;
    L.setValue('frameAuto', false);
    L.setValue('frameTop', topMm.toFixed(2));
    L.setValue('frameBottom', bottomMm.toFixed(2));
    L.controls();
    state.startedAt = performance.now();
    try {
      await global.BrennholtLabCenterline.prepareSource(state.source, state.parts, state.scale, controller.signal);
      const result = await global.BrennholtLabFrame.build(state.parts, L.holeSettings(), L.frameSettings(), controller.signal, () => {});
      if (state.epoch !== epoch) return;
      L.publish(result, false);
    } catch (error) {
      if (state.epoch !== epoch || N().isAbort(error)) return;
      state.result = null;
      L.draw();
      L.showError(error.message);
    } finally {
      if (state.epoch === epoch) {
        state.controller = null;
        L.cutTable();
        controls();
      }
    }
  }

  // "+" or "−" on a connection: the native brace command, then a rebuild.
  async function braceCommand(id, remove) {
    const L = lab();
    const state = L.state;
    const result = state.result;
    if (!result?.frame || L.busy()) return;
    const controller = new AbortController();
    state.controller = controller;
    const frame = result.frame;
    const parts = state.parts.map((part) => global.BrennholtLabBraces.part(part));
    const { diameterMm, edgeMm, stepMm } = L.holeSettings();
    let answer;
    try {
      answer = remove
        ? await global.BrennholtLabBraces.owners(frame, parts, { diameterMm, edgeMm, stepMm }, { ...L.frameSettings(), braceStepMm: frame.braceStepMm, braceGapMm: frame.braceGapMm }, id, controller.signal)
        : await global.BrennholtLabBraces.add(frame, parts, id, controller.signal);
    } catch (error) {
      if (state.controller === controller) state.controller = null;
      if (!N().isAbort(error) && state.result === result) L.status(`${$('status').textContent}\n${error.message}`);
      return;
    }
    if (controller.signal.aborted || state.controller !== controller || state.result !== result) return;
    state.controller = null;
    const stored = frame.braces.map((b) => ({ id: b.id, topX: b.topX, bottomX: b.bottomX }));
    if (!remove && !answer) {
      L.status(`${$('status').textContent}\n${TEXT.noRoom}`);
      return;
    }
    if (remove) {
      state.frameSuppressedOwners = [...new Set([...state.frameSuppressedOwners, ...answer])];
      if (id === 'side-left') L.setValue('frameSideLeft', false);
      if (id === 'side-right') L.setValue('frameSideRight', false);
      state.frameBraces = stored.filter((b) => b.id !== id);
    } else {
      const random = Math.random().toString(36).slice(2, 7).padEnd(5, '0');
      state.frameBraces = [...stored, { ...answer, id: `manual-${Date.now()}-${random}` }];
    }
    await moveFrame(frame.topMm, frame.bottomMm);
  }

  // --- Pointer handling ---------------------------------------------------------------------

  let drag = null;

  function stopDrags() {
    const state = lab()?.state;
    if (!state) return;
    state.draggingFrame = null;
    state.draggingHole = null;
    drag = null;
  }

  function controls() {
    const L = lab();
    if (!L) return;
    const state = L.state;
    const button = $('editMode');
    const holes = state.editMode === 'holes';
    button.textContent = holes ? TEXT.holeMode : TEXT.frameMode;
    button.disabled = !state.result || L.busy();
    const reset = $('resetHoleEdits');
    reset.hidden = !holes;
    reset.disabled = !Object.keys(state.holeOverrides ?? {}).length || !global.BrennholtMountingEditor?.ready?.();
    $('holeHint').hidden = !holes;
  }

  function holeAt(point, unit) {
    const holes = lab().state.result?.holes ?? [];
    let best = null;
    let bestDistance = Infinity;
    for (const hole of holes) {
      const d = distance(hole, point);
      if (d <= Math.max(hole.diameterMm / 2, 8 * unit) && d < bestDistance) {
        best = hole;
        bestDistance = d;
      }
    }
    return best;
  }

  // The local frame drawn while a rail, rail end or brace is dragged: no overhang supports.
  function previewFrame({ top, bottom, ends, braces }) {
    const frame = drag.frame;
    const lettering = frame.letterBounds;
    const shape = global.BrennholtNativeFrameGeometry.preview({
      bounds: lettering,
      rows: [lettering.y + top, lettering.y + bottom],
      width: frame.width,
      extension: frame.extension,
      ends,
      braces,
      overhangs: [],
      sides: frame.sides,
    });
    return { ...frame, ...shape, members: [] };
  }

  const copyEnds = (ends) => ends.map((e) => ({ left: e.left, right: e.right }));
  const storedBraces = (braces) => braces.map((b) => ({ id: b.id, topX: b.topX, bottomX: b.bottomX }));

  // The dragged frame for a pointer position: offsets, rail ends and braces.
  function dragged(point) {
    const frame = drag.frame;
    const w = frame.width;
    const out = { top: drag.top, bottom: drag.bottom, ends: copyEnds(frame.railEnds), braces: storedBraces(frame.braces) };
    if (drag.kind === 'rail') {
      const dy = point.y - drag.start.y;
      const height = frame.letterBounds.height;
      if (drag.slot === 0) out.top = Math.min(Math.max(drag.top + dy, w / 2), drag.bottom - w - 0.1);
      else out.bottom = Math.max(Math.min(drag.bottom + dy, height - w / 2), drag.top + w + 0.1);
    } else if (drag.kind === 'edge') {
      const moved = drag.slot === 0 ? [0, 1] : [1];
      let dx = Math.max(-100000, Math.min(100000, point.x - drag.start.x));
      for (const k of moved) {
        const e = frame.railEnds[k];
        if (drag.side === 'left') dx = Math.min(dx, e.right - 2 * w - e.left);
        else dx = Math.max(dx, e.left + 2 * w - e.right);
      }
      for (const k of moved) out.ends[k][drag.side] += dx;
    } else if (drag.kind === 'brace') {
      const limits = frame.railEnds.map((e) => [e.left + w / 2, e.right - w / 2]);
      const brace = frame.braces.find((b) => b.id === drag.id);
      let dx = point.x - drag.start.x;
      if (drag.part !== 'bottom') dx = Math.max(limits[0][0] - brace.topX, Math.min(limits[0][1] - brace.topX, dx));
      if (drag.part !== 'top') dx = Math.max(limits[1][0] - brace.bottomX, Math.min(limits[1][1] - brace.bottomX, dx));
      out.braces = out.braces.map((b) => (b.id !== drag.id ? b : { ...b, topX: b.topX + (drag.part !== 'bottom' ? dx : 0), bottomX: b.bottomX + (drag.part !== 'top' ? dx : 0) }));
    }
    return out;
  }

  // "До верхньої": the bottom rail's end on that side moves to the top rail's.
  function alignToTop(side) {
    const L = lab();
    const state = L.state;
    const frame = state.result.frame;
    L.setValue('frameAuto', false);
    L.setValue('frameTop', frame.topMm.toFixed(2));
    L.setValue('frameBottom', frame.bottomMm.toFixed(2));
    const ends = copyEnds(frame.railEnds);
    ends[1][side] = ends[0][side];
    if (ends[1].right - ends[1].left < 2 * frame.width) {
      L.status(`${$('status').textContent}\n${TEXT.align}`);
      L.controls();
      return;
    }
    L.setValue('frameLengthAuto', false);
    state.frameEnds = ends;
    moveFrame(frame.topMm, frame.bottomMm);
  }

  function decorate(drawn) {
    const L = lab();
    const state = L.state;
    if (!drawn) return;
    const { svg, controls: layer, unit } = drawn;
    const frame = state.result?.frame;
    if (frame && state.editMode === 'frame' && $('showFrame').checked && !state.draggingFrame) {
      frame.rows.forEach((y, slot) => {
        const bar = V().node('path', { d: V().pathOf([frame.bars[slot]]), class: 'frame-hit rail-hit', 'data-slot': slot }, layer);
        V().node('title', {}, bar).textContent = slot === 0 ? 'Рухати верхню трубу вгору/вниз' : 'Рухати нижню трубу вгору/вниз';
      });
      const r = Math.max(0.18 * frame.width, 0.005 * frame.letterBounds.width);
      frame.rows.forEach((y, slot) => {
        const ends = frame.railEnds[slot];
        for (const side of ['left', 'right']) {
          const x = ends[side];
          V().node('rect', { x: x - r, y: y - frame.width / 2, width: 2 * r, height: frame.width, class: 'frame-hit end-hit', 'data-slot': slot, 'data-side': side }, layer);
          V().node('circle', { cx: x, cy: y, r: r * 0.6, class: 'frame-handle end-hit', 'data-slot': slot, 'data-side': side }, layer);
          if (slot === 1) {
            const button = V().node('g', { class: 'frame-popup', 'data-action': 'align', 'data-side': side }, layer);
            V().node('rect', { x: x - 3 * r, y: y + frame.width / 2 + 0.3 * r, width: 6 * r, height: 1.6 * r, rx: 0.3 * r }, button);
            V().node('text', { x, y: y + frame.width / 2 + 1.5 * r, 'font-size': r }, button).textContent = 'До верхньої';
          }
        }
      });
      frame.connectionIds.forEach((id, k) => {
        const [a, b] = frame.connections[k];
        const bar = V().node('path', { d: V().pathOf([frame.bars[2 + k]]), class: 'frame-hit connection-hit', 'data-connection': id }, layer);
        V().node('title', {}, bar).textContent = String(id).startsWith('side-') ? 'Наведіть для додавання або видалення перемички' : 'Середина — рухати; кінці — нахиляти; + / − — додати / видалити';
        const mid = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
        if (!String(id).startsWith('side-')) {
          V().node('circle', { cx: mid.x, cy: mid.y + 2 * r, r: r * 0.6, class: 'frame-handle brace-hit', 'data-brace': id, 'data-part': 'mid' }, layer);
          V().node('circle', { cx: a.x, cy: a.y, r: r * 0.6, class: 'frame-handle brace-hit', 'data-brace': id, 'data-part': 'top' }, layer);
          V().node('circle', { cx: b.x, cy: b.y, r: r * 0.6, class: 'frame-handle brace-hit', 'data-brace': id, 'data-part': 'bottom' }, layer);
        }
        for (const [sign, text] of [[-1, '+'], [1, '−']]) {
          const button = V().node('g', { class: 'frame-popup', 'data-connection': id, 'data-action': text === '+' ? 'add' : 'remove' }, layer);
          V().node('circle', { cx: mid.x + sign * 1.5 * r, cy: mid.y, r }, button);
          V().node('text', { x: mid.x + sign * 1.5 * r, y: mid.y + r * 0.45, 'font-size': 1.3 * r }, button).textContent = text;
        }
      });
    }
    svg.addEventListener('wheel', (event) => {
      event.preventDefault();
      const next = V().zoom(state.view, V().toDrawing(svg, event), Math.sign(event.deltaY), state.box.width);
      if (next) {
        state.view = next;
        L.draw();
      }
    }, { passive: false });
    svg.addEventListener('dblclick', (event) => {
      if (state.editMode === 'holes' || event.target.closest('.frame-hit, .frame-popup')) return;
      state.view = null;
      L.draw();
    });
    svg.addEventListener('contextmenu', (event) => {
      if (state.editMode === 'holes') event.preventDefault();
    });
    svg.addEventListener('pointerdown', (event) => pointerDown(event, svg, unit));
  }

  function pointerDown(event, svg, unit) {
    const L = lab();
    const state = L.state;
    const point = V().toDrawing(svg, event);
    const screen = { x: event.clientX, y: event.clientY };
    const pan = () => ({ kind: 'pan', start: point, view: { ...state.view }, screen, scale: V().pixelScale(svg) });
    if (state.editMode === 'holes' && state.result && $('enabled').checked && !L.busy()) {
      const hole = holeAt(point, 1 / V().pixelScale(svg));
      if (event.button === 2 && hole) {
        event.preventDefault();
        removeHole(hole);
        return;
      }
      if (event.button === 1) drag = pan();
      else if (event.button === 0 && hole) {
        drag = { kind: 'hole', hole, start: point, last: null };
        state.draggingHole = drag;
      } else if (event.button === 0) drag = { kind: 'hole-add', start: point, screen };
      else return;
    } else {
      if (event.button !== 0) return;
      const popup = event.target.closest('.frame-popup');
      const control = event.target.closest('.rail-hit, .end-hit, .brace-hit, .connection-hit');
      const frame = state.result?.frame;
      if (popup && frame && !L.busy()) {
        if (popup.dataset.action === 'align') alignToTop(popup.dataset.side);
        else braceCommand(popup.dataset.connection, popup.dataset.action === 'remove');
        return;
      }
      const braceId = control?.dataset.brace ?? (control?.classList.contains('connection-hit') && !String(control.dataset.connection).startsWith('side-') ? control.dataset.connection : null);
      const kind = control?.classList.contains('rail-hit') ? 'rail' : control?.classList.contains('end-hit') ? 'edge' : braceId ? 'brace' : null;
      if (kind && frame && !L.busy()) {
        clearTimeout(state.timer);
        state.timer = null;
        drag = {
          kind,
          slot: Number(control.dataset.slot),
          side: control.dataset.side,
          id: braceId,
          part: control.dataset.part ?? 'mid',
          start: point,
          top: frame.topMm,
          bottom: frame.bottomMm,
          frame,
          result: state.result,
          saved: { auto: $('frameAuto').checked, autoLength: $('frameLengthAuto').checked, length: $('frameLength').value, ends: state.frameEnds, braces: state.frameBraces },
        };
        state.draggingFrame = drag;
        state.activeFrameId = braceId;
        L.setValue('frameAuto', false);
        L.setValue('frameTop', frame.topMm.toFixed(2));
        L.setValue('frameBottom', frame.bottomMm.toFixed(2));
        if (kind === 'edge') {
          L.setValue('frameLengthAuto', false);
          L.setValue('frameLength', Number(frame.lengthMm.toFixed(3)));
        }
        L.controls();
        global.BrennholtMountingLog?.write('frame.drag', { kind, top: frame.topMm, bottom: frame.bottomMm });
      } else drag = pan();
    }
    // The preview is redrawn whole during a drag, so the drag listens on the window and
    // reads positions through the current drawing (its view does not change meanwhile).
    const current = () => state.drawn?.svg ?? svg;
    const move = (e) => pointerMove(e, current());
    const detach = () => {
      global.removeEventListener('pointermove', move);
      global.removeEventListener('pointerup', up);
      global.removeEventListener('pointercancel', cancelDrag);
    };
    const up = (e) => {
      detach();
      pointerUp(e, current());
    };
    const cancelDrag = () => {
      detach();
      if (drag?.saved) {
        global.BrennholtMountingLog?.write('frame.drag', { status: 'cancel' });
        L.setValue('frameAuto', drag.saved.auto);
        L.setValue('frameLengthAuto', drag.saved.autoLength);
        L.setValue('frameLength', drag.saved.length);
        state.frameEnds = drag.saved.ends;
        state.frameBraces = drag.saved.braces;
        state.result = drag.result;
        L.controls();
      }
      stopDrags();
      L.draw();
    };
    global.addEventListener('pointermove', move);
    global.addEventListener('pointerup', up);
    global.addEventListener('pointercancel', cancelDrag);
  }

  let frameRequest = 0;

  function pointerMove(event, svg) {
    const L = lab();
    const state = L.state;
    if (!drag) return;
    if (drag.kind === 'pan') {
      state.view = { ...drag.view, x: drag.view.x - (event.clientX - drag.screen.x) / drag.scale, y: drag.view.y - (event.clientY - drag.screen.y) / drag.scale };
      L.draw();
      return;
    }
    const point = V().toDrawing(svg, event);
    if (drag.frame) {
      const current = dragged(point);
      drag.current = current;
      cancelAnimationFrame(frameRequest);
      frameRequest = requestAnimationFrame(() => {
        if (!drag?.frame) return;
        state.result = { ...drag.result, frame: previewFrame(current) };
        L.draw();
      });
      return;
    }
    if (drag.kind === 'hole') {
      const others = holesOf(drag.hole.owner).filter((h) => h !== drag.hole);
      const candidate = { ...drag.hole, x: point.x, y: point.y };
      const reason = holeReason(candidate, others);
      L.showError(reason);
      if (!reason) {
        drag.last = point;
        const circle = svg.querySelector(`circle[data-hole="${state.result.holes.indexOf(drag.hole)}"]`);
        circle?.setAttribute('cx', point.x);
        circle?.setAttribute('cy', point.y);
      }
    }
  }

  function pointerUp(event, svg) {
    const L = lab();
    const state = L.state;
    const current = drag;
    stopDrags();
    if (!current) return;
    if (current.frame) {
      cancelAnimationFrame(frameRequest);
      state.result = current.result;
      state.activeFrameId = null;
      const next = current.current;
      const frame = current.frame;
      const moved =
        next &&
        (Math.abs(next.top - current.top) > 1e-9 ||
          Math.abs(next.bottom - current.bottom) > 1e-9 ||
          JSON.stringify(next.ends) !== JSON.stringify(copyEnds(frame.railEnds)) ||
          JSON.stringify(next.braces) !== JSON.stringify(storedBraces(frame.braces)));
      if (!moved) {
        L.draw();
        return;
      }
      if (current.kind === 'edge') state.frameEnds = next.ends;
      // A brace added by hand keeps its whole record; planned ones go back as positions.
      if (current.kind === 'brace') state.frameBraces = next.braces.map((b) => (String(b.id).startsWith('manual-') ? { ...frame.braces.find((o) => o.id === b.id), ...b } : b));
      moveFrame(next.top, next.bottom);
      return;
    }
    if (current.kind === 'hole') {
      if (current.last && distance(current.last, current.hole) > 1e-6) moveHole(current.hole, current.last);
      else L.draw();
      return;
    }
    if (current.kind === 'hole-add') {
      if (Math.hypot(event.clientX - current.screen.x, event.clientY - current.screen.y) <= CLICK_PIXELS) addHole(current.start);
    }
  }

  function toggleMode() {
    const state = lab().state;
    state.editMode = state.editMode === 'holes' ? 'frame' : 'holes';
    controls();
    lab().draw();
  }

  function install() {
    $('editMode').addEventListener('click', toggleMode);
    $('resetHoleEdits').addEventListener('click', resetHoles);
    controls();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', install, { once: true });
  else install();

  global.BrennholtMountingEdits = Object.freeze({
    prepareMetrics,
    holeReason,
    applyOverrides,
    commitHole,
    addHole,
    moveHole,
    removeHole,
    resetHoles,
    moveFrame,
    braceCommand,
    alignToTop,
    stopDrags,
    controls,
    decorate,
    TEXT,
  });
})(typeof window !== 'undefined' ? window : globalThis);
