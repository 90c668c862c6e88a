// Workbench page code: the nesting report of a finished result, measured on the unaltered
// source contours of every placed part (net material area, CUT and GROOVE lengths, sheets and
// the used bounds of the last sheet), and the invalidation that drops every result, preview and
// export drawing when the sources change. The report panel is `BrennholtNestingReport`.

const BH_REPORT_DELAY_MS = 80;

var bhNestingReportCache = new Map();
var bhNestingReportTimer = null;
var bhNestingReportPending = null;

function bhEnabledSources() {
  const containers = new Set(bhSourceState?.containerIds ?? []);
  return (bhSourceState?.sources ?? []).filter((source) => source?.enabled === true && !containers.has(source.id));
}

// One text per source set: a result is current while its signature equals the loaded one.
function bhSignature(sources) {
  return (sources ?? []).map((source) => `${source.id}:${source.enabled ? 1 : 0}:${source.qty}:${source.grooveMode ? 1 : 0}`).join('|');
}

function bhReportSheetFrame(root, sheetCount) {
  const frames = root.getAttribute('data-velmora-irregular-frames');
  if (frames) {
    try {
      const list = JSON.parse(frames);
      const last = Array.isArray(list) ? list.at(-1) : null;
      if (last) {
        const name = typeof last.name === 'string' && last.name !== '' ? last.name : null;
        return { x: Number(last.xMm) || 0, y: Number(last.yMm) || 0, width: Number(last.widthMm), height: Number(last.heightMm), rectangular: false, name };
      }
    } catch {
      // An unreadable frame list falls back to the sheet inputs.
    }
  }
  const [width, height] = bhSheetSizeInputs();
  return { x: (sheetCount - 1) * width, y: 0, width, height, rectangular: true };
}

// The placements of a result drawing: {part, matrix, sheet} per physical part; null when a
// group's part cannot be found.
function bhReportPlacements(root) {
  const placements = [];
  for (const group of __velmoraExportPlacedGroups(root)) {
    const sheet = Math.max(1, Number(group.getAttribute('data-velmora-sheet')) || 1);
    const parts = __velmoraPlacedGroupParts(group);
    if (!parts) return null;
    for (const { index, matrix } of parts) placements.push({ part: index, matrix, sheet });
  }
  return placements;
}

function bhContourWorldPoints(node, placement) {
  const matrix = __velmoraSvgMatrixMultiply(placement, __velmoraSvgTransformMatrix(node.getAttribute('transform')));
  return bhPathSubpaths({ getAttribute: () => bhLocalPathData(node) ?? '' }, 0.01).flatMap((subpath) => subpath.points.map((p) => bhTransformPoint(matrix, p.x, p.y)));
}

// The figures of a strip that runs past its sheet, as plain numbers; null when it fits.
function bhReportStripOverflow(preview) {
  const overflow = window.bhStripOverflow?.(preview) ?? null;
  if (!overflow) return null;
  const { stripMm, sheetMm, usableMm, past, outside } = overflow;
  return { stripMm, sheetMm, usableMm, past, outside };
}

function bhBuildNestingReport(resolved = window.bhResolveProductionPreview?.()) {
  const preview = resolved?.preview?.documentElement ?? resolved?.preview ?? resolved?.element;
  const u = meta?.upm;
  if (!preview || !sourceArchive?.mappingReady || !(u > 0)) return null;
  const placements = bhReportPlacements(preview);
  if (!placements) return null;
  const sheetCount = Math.max(1, Number(preview.getAttribute('data-velmora-sheet-count')) || 0, ...placements.map((p) => p.sheet));
  const frame = bhReportSheetFrame(preview, sheetCount);
  const key = JSON.stringify([resolved?.solver, resolved?.layoutType, frame.width, frame.height, placements.map((p) => [p.part, p.sheet, ...BH_MATRIX_KEYS.map((k) => p.matrix[k])])]);
  const cached = bhNestingReportCache.get(sourceArchive)?.get(key);
  if (cached) return cached;

  const seen = new Set();
  let area = 0;
  let cut = 0;
  let groove = 0;
  const lastSheetPoints = [];
  for (const placement of placements) {
    if (seen.has(placement.part)) throw new Error('Duplicate part in nesting report');
    seen.add(placement.part);
    const part = sourceArchive.physicalParts?.[placement.part];
    if (!part) throw new Error('Missing report part mapping');
    for (const index of part.sourceIndices) {
      const item = sourceArchive.items[index];
      if (!item) throw new Error('Missing report part mapping');
      const metric = bhReportContour(item, u);
      area += metric.area;
      if (metric.role === 'groove') groove += metric.length;
      else cut += metric.length;
      if (placement.sheet === sheetCount && metric.sign !== 0) lastSheetPoints.push(...bhContourWorldPoints(item.node, placement.matrix));
    }
  }
  if (lastSheetPoints.length === 0) return null;
  const box = bhPartPolyBBox(lastSheetPoints);
  const report = {
    sheetCount,
    areaMm2: Math.max(0, area),
    cutMm: cut,
    grooveMm: groove,
    sheetWidthMm: frame.width,
    sheetHeightMm: frame.height,
    bounds: { minX: box.minX / u - frame.x, minY: box.minY / u - frame.y, maxX: box.maxX / u - frame.x, maxY: box.maxY / u - frame.y },
    rectangular: frame.rectangular,
    containerName: frame.name ?? null,
    overflow: bhReportStripOverflow(preview),
  };
  const numbers = [report.areaMm2, report.cutMm, report.grooveMm, ...Object.values(report.bounds)];
  if (!numbers.every(Number.isFinite)) return null;
  if (!bhNestingReportCache.has(sourceArchive)) bhNestingReportCache.set(sourceArchive, new Map());
  bhNestingReportCache.get(sourceArchive).set(key, report);
  return report;
}

function bhClearNestingReport() {
  if (bhNestingReportTimer !== null) clearTimeout(bhNestingReportTimer);
  bhNestingReportTimer = null;
  bhNestingReportPending = null;
  window.BrennholtNestingReport?.clear?.();
}

const bhSolversBusy = () => Boolean(window.bhAnySolverBusy?.());

// Builds the newest requested report 80 ms after the first request, once no solver is busy.
function bhScheduleNestingReport(resolved) {
  if (bhSolversBusy()) {
    bhClearNestingReport();
    return;
  }
  bhNestingReportPending = resolved ?? null;
  if (bhNestingReportTimer !== null) return;
  bhNestingReportTimer = setTimeout(() => {
    bhNestingReportTimer = null;
    const request = bhNestingReportPending;
    bhNestingReportPending = null;
    try {
      const current = window.bhResolveProductionPreview?.() ?? request;
      if (bhSolversBusy() || !current) {
        window.BrennholtNestingReport?.clear?.();
        return;
      }
      const report = bhBuildNestingReport(current);
      if (report) window.BrennholtNestingReport?.set?.(report);
      else window.BrennholtNestingReport?.clear?.();
    } catch (error) {
      window.BrennholtNestingReport?.clear?.();
      console.warn('Nesting report unavailable', error);
    }
  }, BH_REPORT_DELAY_MS);
}

// Published results of the solvers, each the export drawing or the sheets of one mode.
const BH_PUBLISHED_RESULTS = [
  '__brennholtFullNestSheets', '__brennholtFullNestExportSvg', '__brennholtRectangleExportSvg', '__brennholtPatternExportSvg',
  'tivverRenderedSvg', 'tivverSheets',
];

// Drops every result after a source change, and every trace of it on screen together (views,
// progress and result line, report, export status): results made from other sources must never
// be exported or sent, nor look as if they could.
function bhInvalidateNesting() {
  bhClearNestingReport();
  bhNestingReportCache = new Map();
  bhReportMetricCache = new Map();
  const call = (name, ...args) => {
    try {
      window[name]?.(...args);
    } catch (error) {
      console.warn(`[Brennholt] ${name} failed`, error);
    }
  };
  call('__bhResetResultArea');
  call('bh0325SetOutputStatus', '');
  const unplaced = document.getElementById('unplacedResult');
  if (unplaced) {
    unplaced.hidden = true;
    unplaced.replaceChildren();
  }
  window.bhPatternState = null;
  bhCurrentCompositeSignature = '';
  bhResultMode = false;
  bhSetGeometryOverride(false);
  call('bhClearCorelResultLatch', 'invalidate');
  preclusterContext = null;
  preclusterCacheKey = '';
  window.__brennholtIrregularExportSvg = null;
  window.__brennholtIrregularSheets = null;
  for (const name of BH_PUBLISHED_RESULTS) if (name in window) window[name] = null;
  window.__brennholtLastSourceAudit = null;
  for (const id of ['export', 'tivverOnlyBtn']) {
    const button = document.getElementById(id);
    if (button) button.disabled = true;
  }
  for (const id of ['resultViewer', 'runGrid', 'tabs', 'fsViewer', 'tcViewer', 'irSvgViewer', 'prefillViewer']) document.getElementById(id)?.replaceChildren();
  call('bhSetStatLabels', 'source');
  window.dispatchEvent(new Event('brennholt:results-invalidated'));
}
