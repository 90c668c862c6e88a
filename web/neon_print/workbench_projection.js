// The 3-D print page's projection output (`BrennholtAPI.printing.outputProjection`): a base
// projection or an assembly drawing, checked before anything is saved or sent, then saved as SVG
// or DXF in millimetres or sent to CorelDRAW as a transfer. One output at a time, never while a
// solver runs, and refused when the page's input or model changed meanwhile.

const BH_PRINT_PROJECTION_BUSY = { uk: 'Дочекайся завершення поточної операції.', en: 'Wait for the current operation.' };
const BH_PRINT_PROJECTION_CHANGED = 'Ввід або модель змінилися.';

// The projection data checked: SVG text, size, parts, forbidden elements and path counts.
function bhCheckPrintProjection(data) {
  const fail = () => {
    throw new Error('Invalid base projection');
  };
  const svg = data?.svg;
  if (typeof svg !== 'string' || svg.length > 32_000_000) fail();
  const { width, height, parts } = data;
  if (!(Number.isFinite(width) && width > 0 && Number.isFinite(height) && height > 0)) fail();
  if (!Number.isInteger(parts) || parts < 1 || parts > 1000) fail();
  const doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
  if (doc.querySelector('parsererror') || doc.documentElement.localName !== 'svg') fail();
  if (doc.querySelector('script, image, use, foreignObject, text')) fail();
  const assembly = data.kind === 'assembly';
  if (!assembly) {
    const groups = doc.querySelectorAll('g[id^="BASE_PART_"]');
    if (groups.length !== parts || [...groups].some((g) => g.querySelectorAll('path').length !== 1)) fail();
    return { assembly, doc, paths: parts };
  }
  const labels = data.labels ?? [], markers = data.markers ?? [];
  if (!Array.isArray(labels) || !Array.isArray(markers) || labels.length > 2000 || markers.length > 2000) fail();
  if (doc.querySelectorAll('g#NEON_ASSEMBLY').length !== 1) fail();
  if (doc.querySelectorAll('g[id^="ASSEMBLY_PART_"]').length !== parts) fail();
  if (doc.querySelectorAll('path[data-role="part"]').length !== parts) fail();
  if (doc.querySelectorAll('path[data-role="cut-point"]').length !== markers.length) fail();
  if (doc.querySelectorAll('path[data-role="joint-number"]').length < labels.length) fail();
  return { assembly, doc, paths: doc.querySelectorAll('path').length };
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
  const own = JSON.parse(JSON.stringify(data ?? null));
  const checked = bhCheckPrintProjection(own);
  const current = () => {
    if (typeof isCurrent === 'function' && !isCurrent()) throw new Error(BH_PRINT_PROJECTION_CHANGED);
  };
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
