// Plotter frames in the physical parts and the result views. The physical part builder hands
// over its parts right after merging the placement groups: a real frame joins the part of its
// group as a CUT contour of its own production part, and a virtual one is built from the
// group's elements. Either way the frame replaces the part's workspace shape, so every solver
// packs the framed area. In the result views the letters of a grouped part are drawn inside its
// frame: solid red for a real frame, dashed for a virtual one or a plain group's rectangle.

const bhPlotterIsFrame = (element) => element.getAttribute('data-brennholt-plotter-frame') === '1';

// The frame becomes the part's only workspace shape and its preview frame.
function bhReservePlotterFootprint(part, group, frame, real) {
  const solid = group.ownerDocument.importNode(frame, true);
  solid.removeAttribute('id');
  solid.setAttribute('data-velmora-solid', '1');
  solid.setAttribute('data-velmora-contour-depth', '0');
  solid.setAttribute('fill', '#292827');
  solid.setAttribute('stroke', 'none');
  if (!real) solid.removeAttribute('data-brennholt-plotter-frame');
  group.replaceChildren(solid);
  group.setAttribute('data-brennholt-group-proxy', frame.getAttribute('data-brennholt-plotter-mode') || 'rectangle');
  part.previewFrame = solid.cloneNode(true);
  part.previewFrameCut = Boolean(real);
}

function bhAttachPlotterFrames(workspace, parts) {
  const items = sourceArchive?.items ?? [];
  const groupOf = new Map([...(workspace?.children ?? [])].map((group) => [Number(group.getAttribute('data-brennholt-physical-part')), group]));
  const keyOf = (item) => item.node.getAttribute('data-brennholt-placement-group');
  const partOfKey = new Map();
  for (const item of items) {
    const key = keyOf(item);
    if (key && !bhPlotterIsFrame(item.node) && Number.isInteger(item.brennholtPhysicalPart) && !partOfKey.has(key)) partOfKey.set(key, item.brennholtPhysicalPart);
  }
  let production = Math.max(-1, ...items.map((item) => (Number.isInteger(item.brennholtProductionPart) ? item.brennholtProductionPart : -1))) + 1;
  const framed = new Set();
  items.forEach((item, index) => {
    if (!bhPlotterIsFrame(item.node)) return;
    const partIndex = partOfKey.get(keyOf(item));
    const part = parts[partIndex];
    const group = groupOf.get(partIndex);
    if (!part || !group) throw new Error('Plotter frame has no placement group');
    Object.assign(item, { brennholtOperation: 'cut', brennholtPhysicalPart: partIndex, brennholtProductionPart: production++, brennholtMaterialSign: 1 });
    part.sourceIndices = [...new Set([...part.sourceIndices, index])].sort((a, b) => a - b);
    group.setAttribute('data-brennholt-source-indices', part.sourceIndices.join(','));
    bhReservePlotterFootprint(part, group, item.node, true);
    framed.add(keyOf(item));
  });

  let host = null;
  try {
    for (const [key, partIndex] of partOfKey) {
      if (framed.has(key)) continue;
      const part = parts[partIndex];
      const group = groupOf.get(partIndex);
      const elements = (part?.sourceIndices ?? []).map((index) => items[index].node).filter((node) => node.getAttribute('data-brennholt-placement-group') === key && !bhPlotterIsReliefLine(node) && bhPlotterClosed(node));
      if (!group || elements.length === 0) continue;
      const source = bhSourceState.sources.find((entry) => entry.id === elements[0].getAttribute('data-brennholt-source-id'));
      if (!bhPlotterConfigured(source) || bhPlotterCfg(source).enabled) continue;
      host ??= bhPlotterMeasureHost();
      bhReservePlotterFootprint(part, group, bhCreatePlotterFrame(elements, bhPlotterCfg(source), key, host), false);
    }
  } finally {
    host?.remove();
  }
}

// Grouped parts of a drawn result: their own elements inside their frame (else inside the
// bounding rectangle that stood in for them).
function bhPaintGroupedPreview(root) {
  if (!root?.querySelectorAll) return;
  for (const group of root.querySelectorAll('[data-brennholt-group-proxy]')) {
    if (group.getAttribute('data-brennholt-group-preview') === '1') continue;
    const index = Number(group.getAttribute('data-brennholt-physical-part') ?? group.getAttribute('data-velmora-part'));
    const part = sourceArchive?.physicalParts?.[index];
    if (!part?.previewNodes?.length) continue;
    const doc = group.ownerDocument;
    const frame = doc.importNode(part.previewFrame ?? group.firstElementChild, true);
    group.replaceChildren(...part.previewNodes.map((node) => doc.importNode(node, true)));
    frame.setAttribute('data-brennholt-group-preview-frame', part.previewFrameCut ? 'cut' : 'virtual');
    group.append(frame);
    group.setAttribute('data-brennholt-group-preview', '1');
  }
  bhStylePlotterPreviewFrames(root);
}

function bhStylePlotterPreviewFrames(root) {
  for (const frame of root?.querySelectorAll?.('[data-brennholt-group-preview-frame]') ?? []) {
    frame.removeAttribute('data-velmora-solid');
    frame.removeAttribute('data-velmora-hole');
    const dashed = frame.getAttribute('data-brennholt-group-preview-frame') === 'virtual';
    for (const [name, value] of [['fill', 'none'], ['stroke', BH_PLOTTER_STROKE], ['stroke-width', '1px'], ['vector-effect', 'non-scaling-stroke'], ['stroke-dasharray', dashed ? '4px 3px' : 'none']]) {
      frame.setAttribute(name, value);
      frame.style.setProperty(name, value, 'important');
    }
  }
}

// The result views draw, then their grouped parts are painted. The views of the engine modules
// load after this file, so they are wrapped once every page script has run.
const BH_PLOTTER_RESULT_VIEWS = [
  ['__tivverShowOriginal', () => 'resultViewer'],
  ['__fsShowPlan', () => 'fsViewer'],
  ['__tcShowResult', () => 'tcViewer'],
  ['__irShowSvg', () => 'irSvgViewer'],
  ['__velmoraShowMultiSheetSvgs', (host) => host],
];

function bhWrapPlotterResultViews() {
  for (const [name, viewer] of BH_PLOTTER_RESULT_VIEWS) {
    const draw = window[name];
    if (typeof draw !== 'function' || draw.bhPlotterPainted) continue;
    const painted = function (...args) {
      // The multi-sheet view gets clones, so painting never reaches the stored drawings.
      if (name === '__velmoraShowMultiSheetSvgs' && Array.isArray(args[1])) {
        args[1] = args[1].map((entry) => ({ ...entry, svg: typeof entry.svg === 'string' ? entry.svg : entry.svg?.cloneNode?.(true) ?? entry.svg }));
      }
      const result = draw.apply(this, args);
      const host = viewer(args[0]);
      try {
        bhPaintGroupedPreview(typeof host === 'string' ? document.getElementById(host) : host);
      } catch (error) {
        console.warn('PLOTTER preview paint', error);
      }
      return result;
    };
    painted.bhPlotterPainted = true;
    window[name] = painted;
  }
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', bhWrapPlotterResultViews, { once: true });
else bhWrapPlotterResultViews();
