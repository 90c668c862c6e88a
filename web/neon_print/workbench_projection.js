// The 3-D print page's projection output (`BrennholtAPI.printing.outputProjection`): a base
// projection or an assembly drawing, checked before anything is saved or sent, then saved as SVG
// or DXF in millimetres or sent to CorelDRAW as a transfer. One output at a time, never while a
// solver runs, and refused when the page's input or model changed meanwhile.

const BH_PRINT_PROJECTION_BUSY = { uk: 'Дочекайся завершення поточної операції.', en: 'Wait for the current operation.' };
const BH_PRINT_PROJECTION_CHANGED = { uk: 'Ввід або модель змінилися.', en: 'The input or model changed.' };
const BH_PRINT_PROJECTION_MAX_TEXT = 32_000_000;
const BH_PRINT_PROJECTION_MAX_PARTS = 1000;
const BH_PRINT_PROJECTION_MAX_MARKS = 2000;

const bhPrintProjectionCount = (value, max) => Number.isInteger(value) && value >= 0 && value <= max;

// The projection data checked: its text, size and part count ("Invalid base projection"), then
// its contours ("Invalid base projection contours"): no element that is not a drawn contour,
// and exactly the paths its counts give. The elements are looked for in the text as given,
// since the safe reader would drop them unseen. An assembly counts its joint numbers in
// `labels` and its cut points in `markers`.
function bhCheckPrintProjection(data) {
  const invalid = (text) => {
    throw new Error(text);
  };
  const svg = data?.svg;
  if (typeof svg !== 'string' || svg.length > BH_PRINT_PROJECTION_MAX_TEXT) invalid('Invalid base projection');
  const { width, height, parts } = data;
  if (!(Number.isFinite(width) && width > 0 && Number.isFinite(height) && height > 0)) invalid('Invalid base projection');
  if (!Number.isInteger(parts) || parts < 1 || parts > BH_PRINT_PROJECTION_MAX_PARTS) invalid('Invalid base projection');

  const contours = () => invalid('Invalid base projection contours');
  let doc;
  try {
    window.BrennholtSvg.parse(svg);
    doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
  } catch {
    contours();
  }
  if (doc.getElementsByTagNameNS('*', 'parsererror').length > 0 || doc.documentElement.localName !== 'svg') contours();
  if (doc.querySelector('script, image, use, foreignObject, text')) contours();
  const paths = doc.getElementsByTagName('path').length;
  const assembly = data.kind === 'assembly';
  if (!assembly) {
    if (paths !== parts) contours();
    return { assembly, paths };
  }
  const labels = data.labels;
  const markers = data.markers ?? 0;
  if (!bhPrintProjectionCount(labels, BH_PRINT_PROJECTION_MAX_MARKS) || !bhPrintProjectionCount(markers, BH_PRINT_PROJECTION_MAX_MARKS)) contours();
  const role = (name) => doc.querySelectorAll(`path[data-role="${name}"]`).length;
  const root = doc.getElementById('NEON_ASSEMBLY');
  const partGroups = root ? [...root.children].filter((child) => child.localName === 'g').length : -1;
  if (paths !== parts + labels + markers || role('cut-point') !== markers || partGroups !== parts || role('part') !== parts || role('joint-number') !== labels) {
    contours();
  }
  return { assembly, paths };
}

// The input this output was asked for, to tell whether it is still the one shown.
function bhPrintProjectionInput() {
  try {
    return JSON.stringify(window.BrennholtAPI?.printing?.selected?.() ?? null);
  } catch {
    return null;
  }
}

function bhPrintProjectionAbort() {
  return new DOMException(BH_PRINT_PROJECTION_CHANGED[bhLanguage === 'en' ? 'en' : 'uk'], 'AbortError');
}

function bhPrintProjectionTransfer(data, checked, destination) {
  return {
    protocol: 'brennholt-transfer/0.7',
    transfer_id: `BH_NEON_BASE_${Date.now()}_${Math.random().toString(36).slice(2, 8).padEnd(6, '0')}`,
    destination,
    units: 'mm',
    geometry_mode: 'generated-base-projection-svg',
    layout_type: checked.assembly ? 'neon-assembly' : 'neon-base',
    precision_target_mm: 0.05,
    width_mm: data.width,
    height_mm: data.height,
    svg_xml: data.svg,
    corel_safe: { groups: 1 + data.parts, locks: 0, references: 0, compound_parts: checked.paths },
    ...(checked.assembly ? { assembly_parts: data.parts, joint_labels: data.labels } : {}),
    source_audit: { ok: true, expected: checked.paths, unique: checked.paths, missing: 0, duplicates: 0, hash_mismatch: 0, original_contours: 0, generated_contours: data.contours ?? checked.paths },
    sources: { count: 1, parts: checked.paths, kinds: [checked.assembly ? 'neon-assembly' : 'neon-base-projection'] },
  };
}

async function bhPrintOutputProjection(data, destination, isCurrent) {
  if (bhPreparedOutputBusy || window.bhAnySolverBusy?.()) throw new Error(BH_PRINT_PROJECTION_BUSY[bhLanguage === 'en' ? 'en' : 'uk']);
  const input = bhPrintProjectionInput();
  // Without a freshness callback nothing tells that the model is still the one drawn.
  const current = () => {
    if (!bhPrintingFrameShown() || bhPrintProjectionInput() !== input || typeof isCurrent !== 'function' || !isCurrent()) throw bhPrintProjectionAbort();
  };
  const own = JSON.parse(JSON.stringify(data ?? null));
  const checked = bhCheckPrintProjection(own);
  bhPreparedOutputBusy = true;
  try {
    current();
    const stem = checked.assembly ? 'Brennholt-neon-assembly-mm.' : 'Brennholt-neon-base-mm.';
    if (destination === 'svg' || destination === 'dxf') {
      const request = { content: own.svg, suggestedName: stem + destination };
      if (destination === 'dxf') {
        const version = await window.BrennholtDxf.version(bhLanguage, 'mm');
        if (!version) return { saved: false };
        Object.assign(request, { version, units: 'mm' });
      }
      current();
      return await bhInvokeNative(destination === 'dxf' ? 'save_dxf' : 'save_svg', { request });
    }
    if (destination === 'active' || destination === 'new') {
      return await bhSendResultToCorel(destination, (target) => (current(), bhPrintProjectionTransfer(own, checked, target)), 'mm');
    }
    throw new Error('Invalid projection destination');
  } finally {
    bhPreparedOutputBusy = false;
    window.bhPreparedOutputUi?.();
  }
}
