// Workbench page code: which result is current for production. Every nesting mode publishes
// its export drawing in a page global, only when every part was placed; export, the nesting
// report and the CorelDRAW output ask this resolver for the one of the selected solver and
// container, with its canvas size, file-name suffix, layout type and sheet count.

const BH_RESOLVER_DEFAULT_SHEET_MM = { w: 2050, h: 1525 };

function bhResolverNumber(element, name) {
  const value = Number(element?.getAttribute?.(name));
  return element?.hasAttribute?.(name) && Number.isFinite(value) ? value : null;
}

function bhPublishedDrawing(value) {
  if (!value) return null;
  if (typeof value === 'string') return window.BrennholtSvg.parse(value).documentElement;
  return value.documentElement ?? value;
}

function bhResolveProductionPreview() {
  const solver = document.getElementById('solverMode')?.value || 'tivver';
  const container = document.getElementById('sheetMode')?.value || 'sheets';
  const field = (id, fallback) => (Number(document.getElementById(id)?.value) > 0 ? Number(document.getElementById(id).value) : fallback);
  const sheetW = field('sheetW', BH_RESOLVER_DEFAULT_SHEET_MM.w);
  const sheetH = field('sheetH', BH_RESOLVER_DEFAULT_SHEET_MM.h);
  const twoDigits = (count) => String(count).padStart(2, '0');
  const record = (preview, widthMm, heightMm, suffix, layoutType, frameCount) =>
    preview ? { solver, container, preview, widthMm, heightMm, suffix, layoutType, frameCount } : null;
  const sheetCount = (preview) => bhResolverNumber(preview, 'data-velmora-sheet-count') ?? 1;
  const combinedWidth = (preview) => bhResolverNumber(preview, 'data-velmora-combined-width-mm') ?? sheetW;

  if (solver === 'fullnest' && container === 'irregular') {
    const preview = bhPublishedDrawing(window.__brennholtIrregularExportSvg);
    return record(
      preview,
      bhResolverNumber(preview, 'data-velmora-container-width-mm') ?? sheetW,
      bhResolverNumber(preview, 'data-velmora-container-height-mm') ?? sheetH,
      'IRREGULAR_FULL_NEST_ORIGINAL_FLAT',
      'irregular',
      sheetCount(preview),
    );
  }
  if (solver === 'rectangles' && container === 'sheets') {
    const current = typeof window.bhRectangleResultIsCurrent === 'function' ? window.bhRectangleResultIsCurrent() : true;
    const preview = current ? bhPublishedDrawing(window.__brennholtRectangleExportSvg) : null;
    return record(preview, combinedWidth(preview), sheetH, 'RECTANGLE_SHEETS_ORIGINAL_FLAT', 'fast-estimate-sheets', sheetCount(preview));
  }
  if (solver === 'fullnest' && container === 'sheets') {
    const preview = bhPublishedDrawing(window.__brennholtFullNestExportSvg);
    const frames = sheetCount(preview);
    return record(preview, combinedWidth(preview), sheetH, `FAST_ESTIMATE_SHEETS_${twoDigits(frames)}_ORIGINAL_FLAT`, 'fast-estimate-sheets', frames);
  }
  if (solver === 'pattern' && container === 'sheets') {
    const preview = bhPublishedDrawing(window.__brennholtPatternExportSvg);
    const frames = sheetCount(preview);
    return record(preview, combinedWidth(preview), sheetH, `REPEATING_PATTERN_SHEETS_${twoDigits(frames)}_ORIGINAL_FLAT`, 'pattern-sheets', frames);
  }
  if (solver === 'tivver') {
    if (window.bhTivverExportBlocked === true) return null;
    const preview = bhPublishedDrawing(window.tivverRenderedSvg);
    if (!preview) return null;
    if (preview.hasAttribute('data-velmora-sheet-guide')) {
      return record(
        preview,
        bhResolverNumber(preview, 'data-velmora-canvas-width-mm') ?? sheetW,
        bhResolverNumber(preview, 'data-velmora-sheet-height-mm') ?? sheetH,
        'SHEET_GUIDE_STRIP_ORIGINAL_FLAT',
        'sheet-guide-strip',
        1,
      );
    }
    return record(preview, sheetW, sheetH, 'ORIGINAL_FLAT', 'strip', 0);
  }
  return null;
}
