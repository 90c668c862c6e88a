// The workbench's side of the "Рама й отвори" tab: the mounting key of a source's stored design
// and when that design is stale, the stored holes drawn into the composite of the source being
// output, the tube frame added to a prepared transfer, the tab's outputs (CorelDRAW, SVG file,
// letters with holes as a new nesting source), the workbench's own hole generation and the host
// interface `BrennholtAPI.mounting`.

const BH_MOUNT_TEXT = {
  done: { uk: 'Вивід виконано.', en: 'Output completed.' },
  openToNesting: { uk: 'Незамкнена геометрія не може бути передана у порізку.', en: 'Open geometry cannot be passed to cutting.' },
  toNesting: { uk: 'Створено нове джерело з отворами. Оригінал залишено й виключено з нестінгу.', en: 'A new source with holes was created. The original was kept and excluded from nesting.' },
  frameNotReady: { uk: 'Frame is not ready', en: 'Frame is not ready' },
};
const BH_MOUNT_HOLE_STROKE = '0.0762';
const bhMountText = (key) => BH_MOUNT_TEXT[key][bhLanguage === 'en' ? 'en' : 'uk'];
const bhMountDisplayName = (source, fallback) => source?.displayName || source?.originalName || fallback;

// The source whose stored holes join the composite while one of its outputs is built.
var bhMountOutputSourceId = null;

// --- the stored design ---------------------------------------------------------------------

function bhMountSettings(source) {
  return source?.mounting && typeof source.mounting === 'object' ? source.mounting : {};
}

// Changes with everything the stored design was made from.
function bhMountKey(source) {
  const m = bhMountSettings(source);
  const editor = m.editor ?? null;
  return JSON.stringify([
    editor ? 'mount-frame-2' : 'mount-shared-3',
    window.BrennholtMountingLetters.geometryKey(source),
    Boolean(m.enabled),
    m.diameterMm ?? 4,
    m.stepMm ?? 150,
    m.edgeMm ?? 5,
    m.density ?? 100,
    editor,
  ]);
}

function bhMountActive(source) {
  const m = bhMountSettings(source);
  return Boolean(m.enabled) || m.editor?.values?.frameEnabled === true;
}

function bhMountStale(source) {
  if (!bhMountActive(source)) return false;
  const m = bhMountSettings(source);
  return Boolean(m.error) || !m.generated || m.generated.key !== bhMountKey(source);
}

// The stored result when it may reach an output: active, current and with its holes switched on.
function bhMountCurrentResult(source) {
  if (!bhMountActive(source) || bhMountStale(source)) return null;
  return bhMountSettings(source).generated;
}

// --- holes in the composite ----------------------------------------------------------------

// The x offset of every copy of a source in a composite, read from its leaves.
function bhMountCopyOffsets(root, sourceId) {
  const offsets = new Map();
  for (const element of root.querySelectorAll('[data-brennholt-source-id]')) {
    if (element.getAttribute('data-brennholt-source-id') !== sourceId || element.hasAttribute('data-brennholt-mounting-hole')) continue;
    const copy = Number(element.getAttribute('data-brennholt-copy-index'));
    const offset = Number(element.getAttribute('data-brennholt-source-offset-x-mm'));
    if (Number.isInteger(copy) && Number.isFinite(offset) && !offsets.has(copy)) offsets.set(copy, offset);
  }
  return [...offsets].sort((a, b) => a[0] - b[0]);
}

// A hole's placement group comes from the one-copy drawing ("bh_<id>_0_…"); each copy has its own.
function bhMountCopyGroup(group, sourceId, copy) {
  const first = `bh_${sourceId}_0_`;
  return group.startsWith(first) ? `bh_${sourceId}_${copy}_${group.slice(first.length)}` : group;
}

function bhInjectMountingHoles(svgText, sources) {
  const source = (sources ?? []).find((entry) => entry?.id === bhMountOutputSourceId);
  const generated = source ? bhMountCurrentResult(source) : null;
  if (!generated?.holes?.length) return svgText;
  const root = window.BrennholtSvg.parse(svgText).documentElement;
  const doc = root.ownerDocument;
  let order = bhPPNextSourceOrder(root);
  for (const [copy, offset] of bhMountCopyOffsets(root, source.id)) {
    for (const hole of generated.holes) {
      const circle = doc.createElementNS(BH_DRAWING_NS, 'circle');
      circle.setAttribute('cx', String(hole.x + offset));
      circle.setAttribute('cy', String(hole.y));
      circle.setAttribute('r', String(hole.diameterMm / 2));
      circle.setAttribute('fill', 'none');
      circle.setAttribute('stroke', '#000000');
      circle.setAttribute('stroke-width', BH_MOUNT_HOLE_STROKE);
      const labels = [
        ['data-brennholt-source-id', source.id],
        ['data-brennholt-source-type', source.type || 'svg'],
        ['data-brennholt-copy-index', copy],
        ['data-brennholt-source-offset-x-mm', offset],
        ['data-brennholt-source-order', order++],
        ['data-brennholt-groove-mode', source.grooveMode ? '1' : '0'],
        ['data-brennholt-operation', 'cut'],
        ['data-brennholt-mounting-hole', '1'],
        ['data-brennholt-mounting-owner', hole.owner],
      ];
      for (const [name, value] of labels) circle.setAttribute(name, String(value));
      if (hole.group) circle.setAttribute('data-brennholt-placement-group', bhMountCopyGroup(hole.group, source.id, copy));
      root.append(circle);
    }
  }
  return new XMLSerializer().serializeToString(root);
}

// --- the tube frame of a prepared transfer ---------------------------------------------------

// Adds the group "TUBE_FRAME" to a prepared transfer's drawing: the stored frame and holes once
// per copy, moved by the copy's offset. Scope "frame" keeps the frame alone. The view box then
// covers what the drawing holds.
function bhMountAddTransferFrame(root, source, scope, letterBox) {
  const frame = bhMountSettings(source).generated?.frame;
  if (!frame?.members?.length || bhMountStale(source)) throw new Error(bhMountText('frameNotReady'));
  const doc = root.ownerDocument;
  const holes = bhMountSettings(source).generated.holes ?? [];
  const group = doc.createElementNS(BH_DRAWING_NS, 'g');
  group.setAttribute('id', 'TUBE_FRAME');
  group.setAttribute('data-operation', 'frame');
  const offsets = bhMountCopyOffsets(window.BrennholtSvg.parse(window.sourceText).documentElement, source.id);
  const box = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
  const grow = (left, top, right, bottom) => {
    box.left = Math.min(box.left, left);
    box.top = Math.min(box.top, top);
    box.right = Math.max(box.right, right);
    box.bottom = Math.max(box.bottom, bottom);
  };
  for (const [copy, offset] of offsets.length ? offsets : [[0, 0]]) {
    const drawing = window.BrennholtMountingWorkspace.frameSvg(frame, holes);
    const frameGroup = doc.importNode(drawing.querySelector('g'), true);
    frameGroup.setAttribute('id', `Brennholt_Tube_Frame_${copy}`);
    frameGroup.setAttribute('transform', `translate(${offset} 0)`);
    group.append(frameGroup);
    const b = frame.bounds;
    grow(b.x + offset, b.y, b.x + b.width + offset, b.y + b.height);
  }
  if (scope === 'frame') root.querySelector('#brennholt-prepared-source')?.remove();
  else if (letterBox) grow(letterBox.x, letterBox.y, letterBox.x + letterBox.w, letterBox.y + letterBox.h);
  root.append(group);
  const width = Math.max(1, box.right - box.left);
  const height = Math.max(1, box.bottom - box.top);
  root.setAttribute('viewBox', `${box.left} ${box.top} ${width} ${height}`);
  root.setAttribute('width', `${width}mm`);
  root.setAttribute('height', `${height}mm`);
}

// --- outputs of the tab ------------------------------------------------------------------------

const bhMountUnit = () => (window.BrennholtMountingUnits.get() === 'in' ? 'in' : 'mm');

// CorelDRAW ("active", "new") or an SVG file ("svg") of the tab's source in the chosen scope.
async function bhMountSend(destination) {
  const W = window.BrennholtMountingWorkspace;
  if (bhPreparedOutputBusy || window.bhAnySolverBusy?.() === true) return;
  const source = W.source();
  if (!source) return;
  bhPreparedOutputBusy = true;
  W.closeMenu();
  W.controls();
  try {
    W.store();
    bhMountOutputSourceId = source.id;
    window.bhShowSource(source.id);
    const scope = W.scope();
    const transfer = bhBuildPreparedTransfer(source, destination === 'new' ? 'new' : 'active', scope);
    if (destination === 'svg') {
      const content = window.BrennholtExportUnits ? window.BrennholtExportUnits.svg(transfer.svg_xml, bhMountUnit()) : transfer.svg_xml;
      const answer = await window.__BRENNHOLT__.core.invoke('save_svg', { request: { content, suggestedName: `${bhMountDisplayName(source, 'Brennholt')}_frame_holes.svg` } });
      if (answer?.saved) W.message(bhMountText('done'));
    } else {
      await window.bhSendResultToCorel(destination, () => transfer, bhMountUnit());
      W.message(bhMountText('done'));
    }
  } catch (error) {
    W.message(String(error?.message ?? error), 'bad');
  } finally {
    bhMountOutputSourceId = null;
    try {
      window.bhShowSource(source.id);
    } catch (error) {
      window.__bhDebugLog?.('warn', 'MOUNTING OUTPUT · source not shown again', String(error?.message ?? error));
    }
    bhPreparedOutputBusy = false;
    W.controls();
  }
}

// Every attribute of the workbench's own bookkeeping, so the holes never come back as a second
// automatic hole operation of the new source. The holes stay marked as drilled, so that the
// mounting tab on the new source takes its letters without them.
function bhMountStripBookkeeping(root) {
  for (const element of [root, ...root.getElementsByTagName('*')]) {
    if (element.getAttribute('data-brennholt-mounting-hole') === '1') element.setAttribute(BH_MOUNT_DRILLED, '1');
    for (const { name } of [...element.attributes]) {
      if (name.startsWith('data-brennholt-') || name.startsWith('data-velmora-')) element.removeAttribute(name);
    }
  }
}

// The letters with their holes, one copy, as a new source; the parent stays but leaves nesting.
async function bhMountToNesting() {
  const W = window.BrennholtMountingWorkspace;
  if (bhPreparedOutputBusy || window.bhAnySolverBusy?.() === true) return;
  const parent = W.source();
  if (!parent) return;
  bhPreparedOutputBusy = true;
  W.controls();
  let created = null;
  try {
    W.store();
    bhMountOutputSourceId = parent.id;
    const text = window.bhBuildComposite([{ ...parent, qty: 1, enabled: true }]);
    if (window.bhAuditCompositeOpenCurves(text).blocking) throw new Error(bhMountText('openToNesting'));
    const root = window.BrennholtSvg.parse(text).documentElement;
    bhMountStripBookkeeping(root);
    const name = `${bhMountDisplayName(parent, 'Макет')} · з отворами.svg`;
    bhMountOutputSourceId = null;
    const record = bhAddSvgSource(name, new XMLSerializer().serializeToString(root), false);
    record.qty = parent.qty;
    record.grooveMode = Boolean(parent.grooveMode);
    record.respectGrouping = Boolean(parent.respectGrouping);
    record.mountingParentId = parent.id;
    parent.enabled = false;
    created = record;
  } catch (error) {
    W.message(String(error?.message ?? error), 'bad');
  } finally {
    bhMountOutputSourceId = null;
    bhPreparedOutputBusy = false;
    W.controls();
  }
  if (!created) return;
  // The tabs switch only once the output has let go of them.
  window.BrennholtAPI?.tabs?.activate?.('nesting');
  window.bhShowSource(created.id);
  bhScheduleSave();
  window.bhRenderSources?.();
  safeStatus(bhMountText('toNesting'), 'good');
}

// --- the workbench's hole generation ------------------------------------------------------------

const BH_MOUNT_GENERATION_DELAY_MS = 250;
const bhMountGeneration = { timer: null, controller: null };

// Generates a source's holes (and frame) again a quarter of a second after its last change; a
// newer change aborts the run before it. A design made in the editor is made again there (its
// frame and hand edits live in the editor's state); holes alone come from the fixing-hole
// generator, without the editor.
// Whether a hole generation waits or runs; the tab's outputs wait for it.
function bhMountGenerating() {
  return bhMountGeneration.timer !== null || bhMountGeneration.controller !== null;
}

function bhMountGenerateHoles(sourceId) {
  clearTimeout(bhMountGeneration.timer);
  bhMountGeneration.controller?.abort();
  window.bhInvalidateNesting?.();
  bhMountGeneration.timer = setTimeout(() => bhMountRunGeneration(sourceId), BH_MOUNT_GENERATION_DELAY_MS);
}

async function bhMountGenerate(source, m, signal) {
  const letters = window.BrennholtMountingLetters;
  const parts = letters.parts(source);
  const settings = { diameterMm: m.diameterMm ?? 4, stepMm: m.stepMm ?? 150, edgeMm: m.edgeMm ?? 5, density: m.density ?? 100 };
  if (!m.editor) {
    const answer = await window.BrennholtMountingHoles.build(parts, settings, null, signal);
    return { holes: answer.holes, frame: null };
  }
  const W = window.BrennholtMountingWorkspace;
  const input = letters.input(parts, bhMountDisplayName(source, 'Brennholt'), letters.geometryKey(source));
  const snapshot = await W.generate(input, { enabled: Boolean(m.enabled), ...settings, editor: m.editor }, signal);
  if (signal.aborted) return null;
  const result = W.result(snapshot, input);
  const { result: _result, ...editor } = snapshot;
  Object.assign(m, { editor, stepMm: snapshot.stepMm, density: 100 });
  return result;
}

async function bhMountRunGeneration(sourceId) {
  bhMountGeneration.timer = null;
  const source = bhSourceById(sourceId);
  if (!source || bhPreparedOutputBusy || window.bhAnySolverBusy?.() === true) return;
  const controller = new AbortController();
  bhMountGeneration.controller = controller;
  const m = (source.mounting = bhMountSettings(source));
  try {
    if (bhMountActive(source)) {
      const result = await bhMountGenerate(source, m, controller.signal);
      if (!result || controller.signal.aborted) return;
      m.error = null;
      m.generated = { ...result, key: bhMountKey(source) };
    } else {
      m.generated = null;
    }
  } catch (error) {
    if (controller.signal.aborted || error?.name === 'AbortError') return;
    m.error = String(error?.message ?? error);
    safeStatus(m.error, 'bad');
  } finally {
    if (bhMountGeneration.controller === controller) bhMountGeneration.controller = null;
  }
  window.bhInvalidateNesting?.();
  if (bhSourceState.viewMode === 'source' && bhSourceState.selectedId === source.id) window.bhShowSource(source.id);
  bhScheduleSave();
  window.bhRenderSources?.();
}

(function bhInstallMountingBridge() {
  const innerBuild = window.bhBuildComposite;
  if (typeof innerBuild === 'function' && !innerBuild.bhMountingHoles) {
    const build = function bhBuildComposite(sources) {
      return bhInjectMountingHoles(innerBuild(sources), sources);
    };
    build.bhMountingHoles = true;
    window.bhBuildComposite = build;
    if (window.BrennholtAPI?.sources) window.BrennholtAPI.sources.buildComposite = build;
  }
  // The composite of the output source differs from the one shown before the output.
  const innerSignature = window.bhSignature;
  if (typeof innerSignature === 'function') {
    window.bhSignature = function bhSignature(sources) {
      const list = sources ?? [];
      const output = list.find((source) => source?.id === bhMountOutputSourceId);
      return output ? `${innerSignature(list)}|MOUNT:${output.id}:${bhMountKey(output)}` : innerSignature(list);
    };
  }
  const W = window.BrennholtMountingWorkspace;
  const api = (window.BrennholtAPI = window.BrennholtAPI || {});
  api.mounting = Object.freeze({ enter: W.enter, store: W.store, send: bhMountSend, toNesting: bhMountToNesting, stock: () => W.production(false), print: () => W.production(true) });
  api.preparation = {
    ...(api.preparation ?? {}),
    generateHoles: bhMountGenerateHoles,
    editFrame: (id) => {
      if (id) bhSourceState.selectedId = id;
      api.tabs?.activate?.('mounting');
    },
  };
})();
