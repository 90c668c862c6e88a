// Desktop layer: the result preview metrics. Labels the result viewer `resultViewer` with the
// used width along its top and the sheet height along its left edge (drawn by the style block
// from data attributes, so no element is added), gives every sheet or remnant outline the same
// 1 px stroke, and wraps the render functions of every nesting mode once to publish the
// metrics after they draw. Adds no observer: live engine drawings cost nothing extra.

const BH055_DEFAULT_SHEET_HEIGHT_MM = 1525;
const BH055_LABELS = {
  uk: { top: (length) => `ЗАЙНЯТА ШИРИНА · ${length}`, left: (length) => `ВИСОТА ЛИСТА · ${length}`, leftContainer: (length) => `ВИСОТА КОНТЕЙНЕРА · ${length}` },
  en: { top: (length) => `USED WIDTH · ${length}`, left: (length) => `SHEET HEIGHT · ${length}`, leftContainer: (length) => `CONTAINER HEIGHT · ${length}` },
};
const BH055_MULTI_SHEET_HOSTS = new Set(['fsViewer', 'tcViewer']);
const BH055_WRAP_MARK = '__bh055Wrapped';
const BH055_WRAPPED_ORIGINAL = '__bh055Original';

const BH055_STYLE = `
#resultViewer.bh055-result-metrics { position: relative; padding-top: 28px; padding-left: 48px; }
#resultViewer.bh055-result-metrics::before { content: attr(data-bh055-top); position: absolute; top: 7px; left: 48px;
  right: 0; text-align: center; font-size: 12px; font-weight: 800; color: #f0aa46; pointer-events: none; z-index: 3;
  white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
#resultViewer.bh055-result-metrics::after { content: attr(data-bh055-left); position: absolute; left: 9px; top: 50%;
  writing-mode: vertical-rl; transform: translateY(-50%) rotate(180deg); font-size: 12px; font-weight: 800;
  color: #f0aa46; pointer-events: none; z-index: 3; white-space: nowrap; }
:is(#resultViewer, #fsViewer, #tcViewer) [data-velmora-sheet-frame="1"],
:is(svg.tivver-result, .tivver-result > svg) > rect:first-of-type:not([data-velmora-sheet-guide="1"]),
svg[data-velmora-full-nest-sheet-test="1"] > rect:first-of-type,
svg[data-velmora-tile-lab="1"] > rect:first-of-type,
:is(#resultViewer, #irSvgViewer, #hyViewer) :is(.ir-container-shape, .hy-container-shape)
  :is(path, polygon, polyline, rect, circle, ellipse) {
  stroke: #ff8a1f !important; stroke-width: 1px !important; vector-effect: non-scaling-stroke !important;
}
`;

function bh055Viewer() {
  return document.getElementById('resultViewer');
}

function bh055FormatLength(mm) {
  if (!Number.isFinite(mm)) return '—';
  const units = window.BrennholtUnits;
  if (units && typeof units.format === 'function') {
    try {
      return String(units.format(mm));
    } catch {
      // Falls back to millimetres below.
    }
  }
  return `${mm.toFixed(1)} mm`;
}

function bh055ReadNumber(viewer, attribute) {
  const text = viewer.getAttribute(attribute);
  return text === null || text.trim() === '' ? Number.NaN : Number(text);
}

function bh055RefreshMetricText() {
  const viewer = bh055Viewer();
  if (!viewer) return;
  const usedW = bh055ReadNumber(viewer, 'data-bh055-used-w');
  const height = bh055ReadNumber(viewer, 'data-bh055-height');
  if (!Number.isFinite(usedW) || !Number.isFinite(height)) {
    viewer.classList.remove('bh055-result-metrics');
    viewer.removeAttribute('data-bh055-top');
    viewer.removeAttribute('data-bh055-left');
    return;
  }
  const labels = bhLanguage === 'en' ? BH055_LABELS.en : BH055_LABELS.uk;
  viewer.setAttribute('data-bh055-top', labels.top(bh055FormatLength(usedW)));
  const left = document.getElementById('sheetMode')?.value === 'irregular' ? labels.leftContainer : labels.left;
  viewer.setAttribute('data-bh055-left', left(bh055FormatLength(height)));
  viewer.classList.add('bh055-result-metrics');
}

function bh055SetResultMetrics(usedWidthMm, heightMm) {
  const viewer = bh055Viewer();
  const usedW = Number(usedWidthMm);
  const height = Number(heightMm);
  if (!viewer || !Number.isFinite(usedW) || !Number.isFinite(height)) return;
  viewer.setAttribute('data-bh055-used-w', String(usedW));
  viewer.setAttribute('data-bh055-height', String(height));
  bh055RefreshMetricText();
}

function bh055ClearResultMetrics() {
  try {
    window.bhClearNestingReport?.();
  } catch (error) {
    console.warn('[Brennholt] nesting report clear failed', error);
  }
  const viewer = bh055Viewer();
  if (!viewer) return;
  viewer.removeAttribute('data-bh055-used-w');
  viewer.removeAttribute('data-bh055-height');
  bh055RefreshMetricText();
}

// An empty, zero or unreadable sheet-height field stands for the standard 1525 mm sheet.
function bh055SheetHeightMm() {
  const value = Number.parseFloat(document.getElementById('sheetH')?.value);
  return Number.isFinite(value) && value !== 0 ? value : BH055_DEFAULT_SHEET_HEIGHT_MM;
}

// The strip width the engine wrote into its drawing: the number after the word "w:".
function bh055DrawingWidthMm(svg) {
  if (typeof window.__tivverParseMetrics === 'function') return Number(window.__tivverParseMetrics(svg)?.width);
  if (typeof svg !== 'string' || svg === '') return Number.NaN;
  const text = svg.replace(/<[^>]*>/g, ' ').replace(/\s+/g, ' ');
  const match = text.match(/(?:^|[^\p{L}\p{N}_])w:\s*([0-9.]+)/iu);
  return match ? Number(match[1]) : Number.NaN;
}

function bh055ContainerHeightMm(container) {
  return Number(container?.heightMm);
}

// The metrics of each wrapped render function, from its arguments.
const BH055_HOOKS = [
  ['__tivverShowOriginal', () => [bh055DrawingWidthMm(window.tivverRawSvg), bh055SheetHeightMm()]],
  ['__tivverUpdatePreview', (svg) => [bh055DrawingWidthMm(svg), bh055SheetHeightMm()]],
  ['__fsShowPlan', (plan, resMm) => [Number(window.__fsPlanStats?.(plan, resMm)?.usedW), bh055SheetHeightMm()]],
  [
    '__velmoraShowMultiSheetSvgs',
    (host, entries) => {
      const hostId = typeof host === 'string' ? host : host?.id;
      if (!BH055_MULTI_SHEET_HOSTS.has(hostId) || !Array.isArray(entries)) return null;
      const widths = entries.map((entry) => Number(entry?.usedW)).filter(Number.isFinite);
      return widths.length ? [Math.max(...widths), bh055SheetHeightMm()] : null;
    },
  ],
  [
    '__irRenderPlan',
    (plan, container) => [Number(window.__irPlanBoundsMm?.(plan, container)?.usedW), bh055ContainerHeightMm(container)],
  ],
  [
    '__hyBuildResultSvg',
    (...args) => {
      const container = args.find((arg) => arg && typeof arg === 'object' && Number.isFinite(Number(arg.heightMm)));
      return [Number(args[4]), bh055ContainerHeightMm(container)];
    },
  ],
];

function bh055WrapRenderFunction(name, metrics) {
  const wrapped = window[name];
  if (typeof wrapped !== 'function' || wrapped[BH055_WRAP_MARK]) return false;
  const wrapper = function (...args) {
    const result = wrapped.apply(this, args);
    try {
      const found = metrics(...args);
      if (found) bh055SetResultMetrics(found[0], found[1]);
    } catch {
      // A metric that cannot be computed leaves the labels as they were.
    }
    return result;
  };
  wrapper[BH055_WRAP_MARK] = true;
  wrapper[BH055_WRAPPED_ORIGINAL] = wrapped;
  window[name] = wrapper;
  return true;
}

function bh055InstallSafePreviewHooks() {
  if (window.__bh055SafePreviewInstalled) return;
  window.__bh055SafePreviewInstalled = true;

  if (!document.getElementById('bh055SafePreviewStyle')) {
    const style = document.createElement('style');
    style.id = 'bh055SafePreviewStyle';
    style.textContent = BH055_STYLE;
    document.head.append(style);
  }
  let hooked = 0;
  for (const [name, metrics] of BH055_HOOKS) {
    try {
      if (bh055WrapRenderFunction(name, metrics)) hooked++;
    } catch (error) {
      console.warn(`[Brennholt] preview hook ${name} skipped`, error);
    }
  }
  document.getElementById('uiLanguage')?.addEventListener('change', () => setTimeout(bh055RefreshMetricText, 0));
  try {
    window.__bhDebugLog?.('ui', `SAFE PREVIEW · used width and sheet height labels · 1 px sheet outlines · ${hooked} render hook(s)`);
  } catch {
    // The diagnostics log never stops the page.
  }
}
