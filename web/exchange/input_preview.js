// Input preview of the workbench, display only: the physical parts of the solver's workspace
// (outer contours with their holes, GROOVE parts dashed), the open source curves drawn over
// them, the copies packed into a readable arrangement, and zoom and pan that change the view
// box so that vectors are redrawn at every zoom level with one-pixel strokes. Transport,
// archive and solver geometry never move.

const BH_PREVIEW_STAMP = '0.3.0.58';
const BH_PREVIEW_MAX_SCALE = 20;
const BH_PREVIEW_ZOOM_STEP = 1.2;

var bhInputViewport = { base: null, view: null, maxScale: BH_PREVIEW_MAX_SCALE, dragging: false, start: null, startView: null };
var bhInputPreserveOnResize = new WeakSet();

function bhStyleImportant(element, declarations) {
  for (const [name, value] of Object.entries(declarations)) element.style.setProperty(name, value, 'important');
}

function bh0324RenderInputTopologyPreview() {
  const viewer = document.getElementById('inputViewer');
  if (!viewer || !sourceReady || !sourceArchive?.ready || !sourceArchive.composite || !meta) return false;
  const built = bhBuildPhysicalPartWorkspace();
  if (!built?.workspace) return false;
  const drawing = built.workspace;
  window.bhPaintGroupedPreview?.(drawing);
  drawing.setAttribute('width', '100%');
  drawing.setAttribute('height', '100%');
  drawing.setAttribute('preserveAspectRatio', 'xMidYMid meet');
  drawing.setAttribute('data-brennholt-input-topology-preview', BH_PREVIEW_STAMP);
  for (const element of drawing.querySelectorAll('path,polygon,polyline,rect,circle,ellipse,line')) {
    const grooveGroup = element.closest('[data-brennholt-groove-mode="1"]') !== null;
    bhStyleImportant(element, {
      stroke: '#000000',
      'stroke-width': '1px',
      'vector-effect': 'non-scaling-stroke',
      'stroke-dasharray': grooveGroup ? '6px 4px' : 'none',
      'stroke-linecap': 'butt',
      'stroke-linejoin': 'round',
      'shape-rendering': 'geometricPrecision',
    });
    if (element.getAttribute('data-velmora-hole') === '1' || element.classList.contains('hole')) bhStyleImportant(element, { fill: '#ffffff' });
  }
  window.bhStylePlotterPreviewFrames?.(drawing);
  bhAppendOpenSourcePreview(drawing);
  viewer.replaceChildren(drawing);
  bhInstallInputViewportControls(viewer);
  bhInstallInputPreviewResizable();
  try {
    bhAdaptivePackInputPreview(drawing);
  } catch (error) {
    window.__bhDebugLog?.('warn', 'INPUT PREVIEW PACK failed', String(error?.message ?? error));
  }
  bhInputViewportBindToSvg(drawing);
  if (!bhResultMode) {
    const objects = document.getElementById('objects');
    if (objects) objects.textContent = `${built.roots} / ${built.holes}`;
  }
  window.__bhDebugLog?.('ui', `INPUT TOPOLOGY PREVIEW · ${built.roots} physical parts / ${built.holes} holes · 1.5px CUT · GROOVE = dashed CUT only · same workspace as solver`);
  return true;
}

const bhClosesPath = (element) => bhLocalName(element) === 'path' && /[zZ]/.test(element.getAttribute('d') ?? '');

// Open curves of the archive drawn over the parts, one group per source copy; where the parser
// stood a polygon in for an open curve, the curve itself is shown instead.
function bhAppendOpenSourcePreview(drawing) {
  const byOrder = new Map();
  for (const element of drawing.querySelectorAll('[data-brennholt-source-order]')) {
    const order = element.getAttribute('data-brennholt-source-order');
    if (!byOrder.has(order)) byOrder.set(order, []);
    byOrder.get(order).push(element);
  }
  const groups = new Map();
  for (const item of sourceArchive?.items ?? []) {
    if (item.brennholtOperation === 'groove') continue;
    const key = bhCompositeBucketKey(item.node);
    if (!key || bhDrawableOpenSegments(item.node).length === 0) continue;
    if (!bhClosesPath(item.node)) for (const element of byOrder.get(item.node.getAttribute('data-brennholt-source-order')) ?? []) element.remove();
    let group = groups.get(key);
    if (!group) {
      group = document.createElementNS(BH_DRAWING_NS, 'g');
      group.setAttribute('data-brennholt-open-source-preview', '1');
      group.setAttribute('data-brennholt-source-bucket', key);
      group.setAttribute('pointer-events', 'none');
      groups.set(key, group);
    }
    const clone = document.importNode(item.node, true);
    clone.removeAttribute('id');
    for (const [name, value] of [['fill', 'none'], ['stroke', '#000000'], ['stroke-width', '1px'], ['stroke-dasharray', 'none'], ['vector-effect', 'non-scaling-stroke'], ['stroke-linecap', 'round'], ['stroke-linejoin', 'round']]) {
      clone.setAttribute(name, value);
    }
    group.append(clone);
  }
  for (const group of groups.values()) drawing.append(group);
}

function bhPreviewElementBox(element) {
  const polygon = bhDrawableOpenSegments(element).length > 0 ? bhOpenDrawableWorldSamples(element, 41) : bhPartNodePolygon(element);
  return polygon && polygon.length > 0 ? bhBBox(polygon) : null;
}

function bhPreviewGroupBox(group) {
  return bhUnionBox([...group.querySelectorAll('path,polygon,polyline,rect,circle,ellipse,line')].map(bhPreviewElementBox));
}

// Rows left to right in item order; the shelf width with the best aspect and least waste wins.
function bhInputPreviewShelfPack(items, targetAspect, gap) {
  if (!items || items.length === 0) return null;
  const area = items.reduce((sum, item) => sum + item.w * item.h, 0);
  const maxW = Math.max(...items.map((item) => item.w));
  const sumW = items.reduce((sum, item) => sum + item.w, 0) + gap * (items.length - 1);
  const ideal = Math.max(maxW, Math.sqrt(Math.max(1, area) * Math.max(0.25, targetAspect)));
  const widths = [];
  for (const candidate of [maxW, 0.62 * ideal, 0.78 * ideal, ideal, 1.22 * ideal, 1.5 * ideal, 1.9 * ideal, sumW]) {
    const width = Number(Math.min(sumW, Math.max(maxW, candidate)).toFixed(6));
    if (!widths.includes(width)) widths.push(width);
  }
  let best = null;
  for (const shelf of widths) {
    const placed = [];
    let x = 0;
    let y = 0;
    let rowHeight = 0;
    let right = 0;
    for (const item of items) {
      if (x > 0 && x + item.w > shelf + 1e-9) {
        y += rowHeight + gap;
        x = 0;
        rowHeight = 0;
      }
      placed.push({ item, x, y });
      x += item.w + gap;
      right = Math.max(right, x - gap);
      rowHeight = Math.max(rowHeight, item.h);
    }
    const w = right;
    const h = y + rowHeight;
    const ratio = w / h;
    const waste = (w * h - area) / Math.max(1, area);
    const score = Math.abs(Math.log(Math.max(1e-9, ratio / Math.max(0.01, targetAspect)))) + 0.08 * Math.max(0, waste);
    if (!best || score < best.score) best = { score, placed, w, h };
  }
  return best;
}

function bhAdaptivePackInputPreview(drawing) {
  const byKey = new Map();
  for (const group of drawing.querySelectorAll('[data-brennholt-source-bucket]')) {
    const key = group.getAttribute('data-brennholt-source-bucket');
    if (!byKey.has(key)) byKey.set(key, []);
    byKey.get(key).push(group);
  }
  const items = [];
  for (const [key, groups] of byKey) {
    const box = bhUnionBox(groups.map(bhPreviewGroupBox));
    if (!box) continue;
    for (const group of groups) {
      if (!group.hasAttribute('data-brennholt-preview-base-transform')) group.setAttribute('data-brennholt-preview-base-transform', group.getAttribute('transform') ?? '');
    }
    items.push({ key, groups, box, w: Math.max(1e-6, box.maxX - box.minX), h: Math.max(1e-6, box.maxY - box.minY) });
  }
  if (items.length <= 1) return false;
  const viewer = drawing.parentElement;
  const vw = viewer?.clientWidth ?? 0;
  const vh = viewer?.clientHeight ?? 0;
  const aspect = vw > 20 && vh > 20 ? vw / vh : 1.7;
  const gap = Math.min(30, Math.max(4, 0.1 * Math.max(...items.map((item) => Math.min(item.w, item.h)))));
  const pad = Math.max(6, 0.6 * gap);
  const packed = bhInputPreviewShelfPack(items, aspect, gap);
  if (!packed) return false;
  for (const { item, x, y } of packed.placed) {
    const dx = pad + x - item.box.minX;
    const dy = pad + y - item.box.minY;
    for (const group of item.groups) {
      const base = group.getAttribute('data-brennholt-preview-base-transform');
      group.setAttribute('transform', `translate(${dx} ${dy})${base ? ` ${base}` : ''}`);
      group.setAttribute('data-brennholt-preview-offset-x', String(dx));
      group.setAttribute('data-brennholt-preview-offset-y', String(dy));
    }
  }
  drawing.setAttribute('viewBox', `0 0 ${Math.max(1, packed.w + 2 * pad)} ${Math.max(1, packed.h + 2 * pad)}`);
  drawing.setAttribute('data-brennholt-adaptive-preview-pack', BH_PREVIEW_STAMP);
  drawing.setAttribute('preserveAspectRatio', 'xMidYMid meet');
  bhRenderOpenCurveMarkers(drawing, bhCurrentGeometryAudit);
  return true;
}

// --- Zoom and pan ------------------------------------------------------------------------

function bhInputReadViewBox(svg) {
  const numbers = String(svg?.getAttribute('viewBox') ?? '').trim().split(/[\s,]+/).map(Number);
  if (numbers.length === 4 && numbers.every(Number.isFinite) && numbers[2] > 0 && numbers[3] > 0) {
    return { x: numbers[0], y: numbers[1], w: numbers[2], h: numbers[3] };
  }
  const size = (attribute, client) => Math.max(1, Number.parseFloat(svg?.getAttribute(attribute)) || svg?.[client] || 1);
  return { x: 0, y: 0, w: size('width', 'clientWidth'), h: size('height', 'clientHeight') };
}

function bhInputViewportScale() {
  const { base, view } = bhInputViewport;
  return base && view && view.w > 0 ? base.w / view.w : 1;
}

const bhPreviewSvg = () => document.querySelector('#inputViewer > svg');

function bhInputViewportApply() {
  const svg = bhPreviewSvg();
  const { view } = bhInputViewport;
  if (!svg || !view) return;
  svg.setAttribute('viewBox', `${view.x} ${view.y} ${view.w} ${view.h}`);
  const viewer = document.getElementById('inputViewer');
  if (viewer) {
    viewer.style.overflow = 'hidden';
    viewer.style.userSelect = 'none';
    viewer.style.touchAction = 'none';
    viewer.style.cursor = bhInputViewport.dragging ? 'grabbing' : bhInputViewportScale() > 1.0001 ? 'grab' : 'default';
  }
}

// The view never zooms out beyond the fitted drawing and never leaves it.
function bhInputViewportClamp() {
  const { base, view } = bhInputViewport;
  if (!base || !view) return;
  view.w = Math.min(base.w, Math.max(base.w / bhInputViewport.maxScale, view.w));
  view.h = Math.min(base.h, Math.max(base.h / bhInputViewport.maxScale, view.h));
  view.x = Math.min(base.x + base.w - view.w, Math.max(base.x, view.x));
  view.y = Math.min(base.y + base.h - view.h, Math.max(base.y, view.y));
}

function bhInputViewportReset() {
  if (!bhInputViewport.base) return;
  bhInputViewport.view = { ...bhInputViewport.base };
  bhInputViewportApply();
}

function bhInputViewportBindToSvg(svg) {
  if (!svg) return;
  bhInputViewport.base = bhInputReadViewBox(svg);
  bhInputViewport.view = { ...bhInputViewport.base };
  bhInputViewport.dragging = false;
  bhInputViewportApply();
}

// One wheel step at the pointer's fractions across the viewer: 1.2× in or out, 1 to 20.
function bhInputViewportZoom(fx, fy, zoomIn) {
  const { base, view } = bhInputViewport;
  if (!base || !view) return;
  const anchorX = view.x + Math.min(1, Math.max(0, fx)) * view.w;
  const anchorY = view.y + Math.min(1, Math.max(0, fy)) * view.h;
  let scale = bhInputViewportScale() * (zoomIn ? BH_PREVIEW_ZOOM_STEP : 1 / BH_PREVIEW_ZOOM_STEP);
  scale = Math.min(bhInputViewport.maxScale, Math.max(1, scale));
  if (Math.abs(scale - 1) < 0.01) scale = 1;
  view.w = base.w / scale;
  view.h = base.h / scale;
  view.x = anchorX - Math.min(1, Math.max(0, fx)) * view.w;
  view.y = anchorY - Math.min(1, Math.max(0, fy)) * view.h;
  bhInputViewportClamp();
  bhInputViewportApply();
}

function bhInstallInputViewportControls(viewer) {
  if (!viewer || viewer.dataset.bhViewportControls === '1') return;
  viewer.dataset.bhViewportControls = '1';
  const fractions = (event) => {
    const rect = viewer.getBoundingClientRect();
    return [(event.clientX - rect.left) / Math.max(1, rect.width), (event.clientY - rect.top) / Math.max(1, rect.height)];
  };
  viewer.addEventListener(
    'wheel',
    (event) => {
      if (!bhPreviewSvg()) return;
      event.preventDefault();
      const [fx, fy] = fractions(event);
      bhInputViewportZoom(fx, fy, event.deltaY < 0);
    },
    { passive: false },
  );
  viewer.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 || bhInputViewportScale() <= 1.0001) return;
    bhInputViewport.dragging = true;
    bhInputViewport.start = fractions(event);
    bhInputViewport.startView = { ...bhInputViewport.view };
    viewer.setPointerCapture?.(event.pointerId);
    bhInputViewportApply();
  });
  viewer.addEventListener('pointermove', (event) => {
    if (!bhInputViewport.dragging) return;
    const [fx, fy] = fractions(event);
    const start = bhInputViewport.startView;
    bhInputViewport.view = { ...start, x: start.x - (fx - bhInputViewport.start[0]) * start.w, y: start.y - (fy - bhInputViewport.start[1]) * start.h };
    bhInputViewportClamp();
    bhInputViewportApply();
  });
  const end = () => {
    if (!bhInputViewport.dragging) return;
    bhInputViewport.dragging = false;
    bhInputViewportApply();
  };
  viewer.addEventListener('pointerup', end);
  viewer.addEventListener('pointercancel', end);
  viewer.addEventListener('dblclick', bhInputViewportReset);
  window.__bhDebugLog?.('ui', 'INPUT PREVIEW VIEWPORT · TRUE SVG viewBox zoom · 1px non-scaling stroke · drag pan · double-click reset');
}

var bhInputPreviewResizeTimer = null;

// The preview frame resizes from its lower-right corner; a wide frame puts the preview above
// the statistics, and the preview is packed again once the resizing has settled.
function bhInstallInputPreviewResizable() {
  const viewer = document.getElementById('inputViewer');
  if (!viewer || viewer.dataset.bhResizable === '1' || typeof ResizeObserver !== 'function') return;
  viewer.dataset.bhResizable = '1';
  const caption = () => {
    viewer.title = bhLanguage === 'en' ? 'Drag the lower-right corner to resize preview' : 'Тягніть нижній правий кут, щоб змінити розмір прев’ю';
  };
  caption();
  document.getElementById('uiLanguage')?.addEventListener('change', () => setTimeout(caption, 0));
  new ResizeObserver(() => {
    const overview = viewer.closest('.overview');
    if (overview) {
      const share = viewer.offsetWidth / Math.max(1, overview.clientWidth);
      if (share > 0.7) overview.classList.add('bh-overview-wide');
      else if (share < 0.57) overview.classList.remove('bh-overview-wide');
    }
    clearTimeout(bhInputPreviewResizeTimer);
    bhInputPreviewResizeTimer = setTimeout(() => {
      const svg = bhPreviewSvg();
      if (!svg) return;
      const shown = bhInputViewport.view ? { ...bhInputViewport.view } : null;
      try {
        bhAdaptivePackInputPreview(svg);
      } catch (error) {
        window.__bhDebugLog?.('warn', 'INPUT PREVIEW PACK failed', String(error?.message ?? error));
      }
      bhInputViewportBindToSvg(svg);
      if (shown && bhInputPreserveOnResize.has(svg)) {
        bhInputViewport.view = shown;
        bhInputViewportClamp();
        bhInputViewportApply();
      }
    }, 90);
  }).observe(viewer);
}
