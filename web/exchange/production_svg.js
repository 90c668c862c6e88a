// Workbench page code: the production SVG. An audited flat export (one leaf per source contour,
// labelled with its physical part, sheet and operation) becomes the production hierarchy: one
// group per sheet with its outline, a GROOVE and a CUT group, and inside each one compound
// path per physical part in cutting order, the sequence number leading its id (CorelDRAW lists
// objects by id). In the side-by-side form the GROOVE objects sit on a second copy of the sheet
// to the right. Hooks registered in `BrennholtPostprocess` may add to each sheet. The matrix
// and path-data routines are placement_geometry.js.

const BH_PANEL_GAP_MM = 20;
const BH_OUTLINE_STROKE = '#ff7a00';
const BH_ORDER_MODES = ['rows', 'columns', 'nearest'];
const BH_ORDER_CAPTIONS = {
  en: { rows: 'Y → X · rows', columns: 'X → Y · columns', nearest: 'Nearest · minimum travel' },
  uk: { rows: 'Y → X · рядками', columns: 'X → Y · колонками', nearest: 'Nearest · мінімум переїздів' },
};
const BH_MATRIX_SAME = 1e-9;
const BH_NEAREST_TIE = 1e-9;
// Attributes of a leaf that a compound object does not inherit: geometry, placement, routing.
const BH_COMPOUND_DROPPED = new Set([
  'id', 'd', 'transform', 'x', 'y', 'x1', 'y1', 'x2', 'y2', 'cx', 'cy', 'r', 'rx', 'ry', 'width', 'height', 'points',
  'data-brennholt-operation', 'data-brennholt-physical-part', 'data-brennholt-sheet',
]);
const BH_COMPOUND_DROPPED_PREFIXES = ['data-velmora-', 'data-tivver-', 'data-brennholt-source-', 'data-brennholt-export-'];

const bhPad = (value, digits) => String(value).padStart(digits, '0');
const bhDrawingUnits = () => (Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1);

function bhSheetSettingMm(id, fallback) {
  const value = Number(document.getElementById(id)?.value);
  return value > 0 ? value : fallback;
}

// --- post-process hooks ----------------------------------------------------------------------

const bhPostprocessHooks = [];
window.BrennholtPostprocess = Object.freeze({
  register(fn) {
    if (typeof fn === 'function' && !bhPostprocessHooks.includes(fn)) bhPostprocessHooks.push(fn);
  },
  clear() {
    bhPostprocessHooks.length = 0;
  },
  get count() {
    return bhPostprocessHooks.length;
  },
});

// --- compound objects ------------------------------------------------------------------------

const bhSameMatrix = (m, n) => ['a', 'b', 'c', 'd', 'e', 'f'].every((key) => Math.abs(m[key] - n[key]) <= BH_MATRIX_SAME);

function bhMakeCompoundObject(members, operation, partIndex, sheetNo) {
  const present = members.filter(Boolean);
  if (present.length === 0) return null;
  const data = present.map((member) => bhLocalPathData(member));
  if (data.some((d) => d === null)) return null;
  const matrices = present.map((member) => __velmoraSvgTransformMatrix(member.getAttribute('transform')));
  const shared = matrices.every((m) => bhSameMatrix(m, matrices[0]));
  let d;
  if (shared) d = data.join(' ');
  else {
    const moved = data.map((pathData, i) => bhTransformPathData(pathData, matrices[i]));
    if (moved.some((pathData) => pathData === null)) return null;
    d = moved.join(' ');
  }
  const first = present[0];
  const path = first.ownerDocument.createElementNS(BH_SVG_NS, 'path');
  for (const attribute of first.attributes) {
    const name = attribute.name;
    if (BH_COMPOUND_DROPPED.has(name) || BH_COMPOUND_DROPPED_PREFIXES.some((prefix) => name.startsWith(prefix))) continue;
    path.setAttribute(name, attribute.value);
  }
  path.setAttribute('fill-rule', 'evenodd');
  path.setAttribute('clip-rule', 'evenodd');
  path.setAttribute('d', d);
  if (shared) path.setAttribute('transform', __velmoraSvgMatrixText(matrices[0]));
  path.setAttribute('id', `brennholt-${operation}-part-${bhPad(partIndex + 1, 4)}`);
  path.setAttribute('data-brennholt-role', operation === 'groove' ? 'groove-part' : 'cut-part');
  path.setAttribute('data-brennholt-operation', operation);
  path.setAttribute('data-brennholt-physical-part', String(partIndex));
  path.setAttribute('data-brennholt-sheet', String(sheetNo));
  path.setAttribute('data-brennholt-compound', '1');
  path.setAttribute('data-brennholt-subpath-count', String(present.length));
  return path;
}

// --- sheet outlines --------------------------------------------------------------------------

function bhStripOutlineMetadata(element) {
  for (const node of [element, ...element.getElementsByTagName('*')]) {
    for (const attribute of [...node.attributes]) {
      const name = attribute.name;
      if (name === 'style' || name.startsWith('data-brennholt-') || name.startsWith('data-velmora-') || name.startsWith('data-tivver-')) {
        node.removeAttributeNode(attribute);
      }
    }
    node.setAttribute('fill', 'none');
    node.setAttribute('stroke', BH_OUTLINE_STROKE);
    node.setAttribute('stroke-width', '1');
    node.setAttribute('vector-effect', 'non-scaling-stroke');
  }
}

function bhCreateSheetOutline(sheetNo, resolved, xOffsetMm = 0, doc = document) {
  const u = bhDrawingUnits();
  const id = `brennholt-sheet-${bhPad(sheetNo, 3)}-outline`;
  let outline;
  if (resolved?.layoutType === 'irregular') {
    const frame = resolved.preview?.querySelector?.(`[data-velmora-irregular-frame="${sheetNo}"]`);
    if (!frame) throw new Error('Irregular container outline is missing.');
    outline = doc.importNode(frame, true);
    outline.removeAttribute('class');
    outline.removeAttribute('data-velmora-irregular-frame');
    outline.setAttribute('transform', `translate(${xOffsetMm * u} 0) ${outline.getAttribute('transform') ?? ''}`.trim());
    bhStripOutlineMetadata(outline);
  } else {
    const W = bhSheetSettingMm('sheetW', 2050);
    const H = bhSheetSettingMm('sheetH', 1525);
    outline = doc.createElementNS(BH_SVG_NS, 'rect');
    const attributes = {
      x: ((sheetNo - 1) * W + xOffsetMm) * u,
      y: 0,
      width: W * u,
      height: H * u,
      fill: 'none',
      stroke: BH_OUTLINE_STROKE,
      'stroke-width': Math.max(1, u),
    };
    for (const [name, value] of Object.entries(attributes)) outline.setAttribute(name, String(value));
  }
  outline.setAttribute('id', id);
  outline.setAttribute('data-brennholt-role', 'sheet-outline');
  outline.setAttribute('data-brennholt-sheet-frame', String(sheetNo));
  return outline;
}

// --- cutting order ---------------------------------------------------------------------------

// The box of a leaf: its parser polygon (at least two finite points) under its own transform.
function bhLeafBox(leaf) {
  let points;
  try {
    points = (window.SvgParser.polygonify(leaf) ?? []).filter((p) => Number.isFinite(p?.x) && Number.isFinite(p?.y));
  } catch {
    return null;
  }
  if (points.length < 2) return null;
  const placed = bhTransformPolygon(points, leaf.getAttribute('transform')).filter((p) => Number.isFinite(p.x) && Number.isFinite(p.y));
  if (placed.length === 0) return null;
  return {
    minX: Math.min(...placed.map((p) => p.x)),
    minY: Math.min(...placed.map((p) => p.y)),
    maxX: Math.max(...placed.map((p) => p.x)),
    maxY: Math.max(...placed.map((p) => p.y)),
  };
}

function bhStructuredPartMeta(grouped, sheet, part) {
  const leaves = [...(grouped.get(`${sheet}|${part}|groove`) ?? []), ...(grouped.get(`${sheet}|${part}|cut`) ?? [])];
  let rank = Infinity;
  let source = part;
  let box = null;
  for (const leaf of leaves) {
    const leafRank = Number(leaf.getAttribute('data-brennholt-export-rank'));
    if (leaf.hasAttribute('data-brennholt-export-rank') && Number.isFinite(leafRank)) rank = Math.min(rank, leafRank);
    const leafSource = Number(leaf.getAttribute('data-brennholt-export-source'));
    if (leaf.hasAttribute('data-brennholt-export-source') && Number.isFinite(leafSource)) source = Math.min(source, leafSource);
    const leafBox = bhLeafBox(leaf);
    if (leafBox) {
      box = box
        ? { minX: Math.min(box.minX, leafBox.minX), minY: Math.min(box.minY, leafBox.minY), maxX: Math.max(box.maxX, leafBox.maxX), maxY: Math.max(box.maxY, leafBox.maxY) }
        : leafBox;
    }
  }
  box ??= { minX: 0, minY: 0, maxX: 0, maxY: 0 };
  return {
    part,
    rank: Number.isFinite(rank) ? rank : part,
    source,
    ...box,
    cx: (box.minX + box.maxX) / 2,
    cy: (box.minY + box.maxY) / 2,
    w: Math.max(0, box.maxX - box.minX),
    h: Math.max(0, box.maxY - box.minY),
  };
}

const bhByKeys = (...keys) => (a, b) => {
  for (const key of keys) if (a[key] !== b[key]) return a[key] - b[key];
  return 0;
};

// Bands along one axis: seed = the first part in band order; its band is every part that
// reaches the seed's centre line within eps; each band is then read across.
function bhOrderByBands(entries, eps, axis) {
  const [lo, hi, centre] = axis === 'x' ? ['minX', 'maxX', 'cx'] : ['minY', 'maxY', 'cy'];
  const seedOrder = axis === 'x' ? bhByKeys('minX', 'cx', 'minY', 'source') : bhByKeys('minY', 'cy', 'minX', 'source');
  const bandOrder = axis === 'x' ? bhByKeys('minY', 'cy', 'minX', 'source') : bhByKeys('minX', 'cx', 'minY', 'source');
  const remaining = [...entries];
  const order = [];
  while (remaining.length > 0) {
    remaining.sort(seedOrder);
    const line = remaining[0][centre];
    let band = remaining.filter((entry) => entry[lo] - eps <= line && line <= entry[hi] + eps);
    if (band.length === 0) band = [remaining[0]];
    band.sort(bandOrder);
    for (const entry of band) {
      order.push(entry);
      remaining.splice(remaining.indexOf(entry), 1);
    }
  }
  return order;
}

function bhOrderByNearestGeometry(entries) {
  const u = bhDrawingUnits();
  const margin = Number(document.getElementById('margin')?.value);
  let x = (Number.isFinite(margin) ? margin : 0) * u;
  let y = x;
  const remaining = [...entries];
  const order = [];
  while (remaining.length > 0) {
    let best = -1;
    let bestDistance = Infinity;
    remaining.forEach((entry, i) => {
      const dx = x - Math.min(Math.max(x, entry.minX), entry.maxX);
      const dy = y - Math.min(Math.max(y, entry.minY), entry.maxY);
      const distance = dx * dx + dy * dy;
      const current = remaining[best];
      const closer = distance < bestDistance - BH_NEAREST_TIE;
      const tie = best >= 0 && Math.abs(distance - bestDistance) <= BH_NEAREST_TIE && (entry.source < current.source || (entry.source === current.source && entry.part < current.part));
      if (best < 0 || closer || tie) [best, bestDistance] = [i, distance];
    });
    const [picked] = remaining.splice(best, 1);
    order.push(picked);
    x = picked.cx;
    y = picked.cy;
  }
  return order;
}

function bhOrderedPartEntries(grouped, sheet, mode) {
  const parts = [];
  for (const key of grouped.keys()) {
    const [keySheet, part] = key.split('|');
    if (Number(keySheet) === sheet && !parts.includes(Number(part))) parts.push(Number(part));
  }
  const entries = parts.map((part) => bhStructuredPartMeta(grouped, sheet, part));
  const eps = Math.max(1, 0.05 * bhDrawingUnits());
  if (mode === 'rows') return bhOrderByBands(entries, eps, 'y');
  if (mode === 'columns') return bhOrderByBands(entries, eps, 'x');
  return bhOrderByNearestGeometry(entries);
}

function bhOrderStructuredParts(grouped, sheet, mode) {
  return bhOrderedPartEntries(grouped, sheet, mode).map((entry) => entry.part);
}

function bhStructuredOrderDiagnostic(entries, sheet, mode) {
  const u = bhDrawingUnits();
  const rows = entries.map((entry, i) => ({
    seq: i + 1,
    part: entry.part + 1,
    rank: entry.rank + 1,
    minX: entry.minX / u,
    minY: entry.minY / u,
    maxX: entry.maxX / u,
    maxY: entry.maxY / u,
    cx: entry.cx / u,
    cy: entry.cy / u,
    source: entry.source + 1,
  }));
  const text = rows.map((row) => `#${row.seq}=P${row.part}[${row.minX.toFixed(1)},${row.minY.toFixed(1)}→${row.maxX.toFixed(1)},${row.maxY.toFixed(1)}]`).join(' → ');
  window.__bhDebugLog?.('info', `CUT ORDER ${String(mode).toUpperCase()} · sheet ${sheet} · ${text}`);
  return rows;
}

// --- the structured build --------------------------------------------------------------------

function bhExportOrderMode(orderMode) {
  return orderMode || document.getElementById('exportOrder')?.value || 'nearest';
}

function bhBuildStructuredProductionSvg(auditedFlatSvg, resolved, { splitOperations = false, orderMode = null } = {}) {
  if (!auditedFlatSvg) throw new Error('Structured output: audited SVG missing.');
  const input = typeof auditedFlatSvg === 'string' ? window.BrennholtSvg.parse(auditedFlatSvg).documentElement : (auditedFlatSvg.documentElement ?? auditedFlatSvg);
  const mode = bhExportOrderMode(orderMode);
  const u = bhDrawingUnits();
  const W0 = Number(resolved?.widthMm) > 0 ? Number(resolved.widthMm) : bhSheetSettingMm('sheetW', 2050);
  const H = Number(resolved?.heightMm) > 0 ? Number(resolved.heightMm) : bhSheetSettingMm('sheetH', 1525);
  const W = splitOperations ? 2 * W0 + BH_PANEL_GAP_MM : W0;
  const shiftMm = W0 + BH_PANEL_GAP_MM;

  const doc = document.implementation.createDocument(BH_SVG_NS, 'svg', null);
  const root = doc.documentElement;
  const rootAttributes = {
    version: '1.1',
    viewBox: `0 0 ${W * u} ${H * u}`,
    width: `${W}mm`,
    height: `${H}mm`,
    'data-brennholt-output-mode': splitOperations ? 'structured-cut-groove-side-by-side' : 'structured-production',
    'data-brennholt-output-hierarchy': 'sheet/groove+cut/compound-part',
  };
  for (const [name, value] of Object.entries(rootAttributes)) root.setAttribute(name, value);
  __velmoraCopySourceRootPresentation(root);

  const leaves = [];
  for (const child of input.children) {
    if (String(child.localName).toLowerCase() === 'defs') root.append(doc.importNode(child, true));
    else leaves.push(child);
  }

  const grouped = new Map();
  let sheetCount = Math.max(1, Number(resolved?.frameCount) || 0);
  for (const leaf of leaves) {
    const part = Number(leaf.getAttribute('data-brennholt-physical-part'));
    if (!leaf.hasAttribute('data-brennholt-physical-part') || !Number.isFinite(part)) continue;
    const sheetValue = Number(leaf.getAttribute('data-brennholt-sheet'));
    const sheet = Number.isFinite(sheetValue) && sheetValue !== 0 ? sheetValue : 1;
    sheetCount = Math.max(sheetCount, sheet);
    const operation = String(leaf.getAttribute('data-brennholt-operation') ?? '').toLowerCase() === 'groove' ? 'groove' : 'cut';
    const key = `${sheet}|${part}|${operation}`;
    if (!grouped.has(key)) grouped.set(key, []);
    grouped.get(key).push(leaf);
  }

  let compounds = 0;
  let fallbacks = 0;
  const group = (id, role, sheet) => {
    const element = doc.createElementNS(BH_SVG_NS, 'g');
    if (id) element.setAttribute('id', id);
    element.setAttribute('data-brennholt-role', role);
    if (sheet !== undefined) element.setAttribute('data-brennholt-sheet', String(sheet));
    return element;
  };
  for (let sheet = 1; sheet <= sheetCount; sheet++) {
    const prefix = `brennholt-sheet-${bhPad(sheet, 3)}`;
    const sheetGroup = group(prefix, 'sheet-group', sheet);
    const cutPanel = splitOperations ? group(null, 'cut-panel', sheet) : sheetGroup;
    const groovePanel = splitOperations ? group(null, 'groove-panel', sheet) : sheetGroup;
    const outline = bhCreateSheetOutline(sheet, resolved, 0, doc);
    cutPanel.append(outline);
    if (splitOperations) groovePanel.append(bhCreateSheetOutline(sheet, resolved, shiftMm, doc));
    const grooveGroup = group(`${prefix}-groove`, 'groove-group');
    const cutGroup = group(`${prefix}-cut`, 'cut-group');

    const entries = bhOrderedPartEntries(grouped, sheet, mode);
    bhStructuredOrderDiagnostic(entries, sheet, mode);
    entries.forEach((entry, position) => {
      const seq = position + 1;
      for (const operation of ['groove', 'cut']) {
        const members = grouped.get(`${sheet}|${entry.part}|${operation}`);
        if (!members || members.length === 0) continue;
        let object = bhMakeCompoundObject(members, operation, entry.part, sheet);
        if (object) compounds++;
        else {
          fallbacks++;
          object = group(null, `${operation}-part-fallback`);
          object.setAttribute('data-brennholt-combine-fallback', '1');
          object.setAttribute('data-brennholt-physical-part', String(entry.part));
          object.setAttribute('data-brennholt-operation', operation);
          for (const member of members) object.append(doc.importNode(member, true));
        }
        object.setAttribute('id', `brennholt-${bhPad(seq, 4)}-${operation}-part-${bhPad(entry.part + 1, 4)}`);
        object.setAttribute('data-brennholt-export-seq', String(seq));
        object.setAttribute('data-brennholt-export-order', mode);
        if (splitOperations && operation === 'groove') {
          object.setAttribute('transform', `translate(${shiftMm * u} 0) ${object.getAttribute('transform') ?? ''}`.trim());
        }
        (operation === 'groove' ? grooveGroup : cutGroup).append(object);
      }
    });

    if (splitOperations) {
      cutPanel.append(cutGroup);
      groovePanel.append(grooveGroup);
      sheetGroup.append(cutPanel, groovePanel);
    } else {
      sheetGroup.append(grooveGroup, cutGroup);
    }
    const context = { sheetNo: sheet, sheetGroup, cutGroup, grooveGroup, outline, resolved, splitOperations };
    for (const hook of bhPostprocessHooks) {
      try {
        hook(context);
      } catch (error) {
        console.error('POSTPROCESS hook failed', error);
        throw error;
      }
    }
    root.append(sheetGroup);
  }

  bhStripOperationMetadata(root);
  root.setAttribute('data-brennholt-export-order', mode);
  root.setAttribute('data-brennholt-compound-count', String(compounds));
  root.setAttribute('data-brennholt-combine-fallback-count', String(fallbacks));
  root.setAttribute('data-brennholt-postprocess-hooks', String(bhPostprocessHooks.length));
  if (fallbacks > 0) {
    window.__bhDebugLog?.('warn', `STRUCTURED OUTPUT · ${fallbacks} physical operation object(s) could not be flattened to one compound path; kept as fallback groups · order ${mode}`);
  } else {
    window.__bhDebugLog?.('good', `STRUCTURED OUTPUT · ${compounds} compound physical objects · ${sheetCount} sheet group(s) · GEOMETRIC order ${mode}`);
  }
  return { svg: root, widthMm: W, heightMm: H, compounds, fallbacks, sheetCount };
}

// --- export order list -----------------------------------------------------------------------

function bh0348CleanExportOrderUi(quiet = false) {
  const select = document.getElementById('exportOrder');
  if (!select) return;
  for (const option of [...select.options]) if (!BH_ORDER_MODES.includes(option.value)) option.remove();
  const captions = BH_ORDER_CAPTIONS[document.getElementById('uiLanguage')?.value === 'en' ? 'en' : 'uk'];
  for (const option of select.options) option.textContent = captions[option.value];
  if (!BH_ORDER_MODES.includes(select.value)) select.value = 'nearest';
  if (!quiet) window.__bhDebugLog?.('ui', 'EXPORT ORDER UI · rows / columns / nearest only');
}

// --- boundaries for the pattern mode ---------------------------------------------------------

function bhExactPathNodes(node, matrix, out) {
  const own = __velmoraSvgMatrixMultiply(matrix, __velmoraSvgTransformMatrix(node.getAttribute('transform')));
  if (String(node.localName).toLowerCase() === 'g') {
    for (const child of node.children) if (!bhExactPathNodes(child, own, out)) return false;
    return true;
  }
  const d = bhLocalPathData(node);
  const moved = d === null ? null : bhTransformPathData(d, own);
  if (moved === null) return false;
  out.push(moved);
  return true;
}

// The exact box of nodes under a matrix, measured by the browser on their transformed curves.
function __bhOriginalTransformedBounds(nodes, matrix) {
  const paths = [];
  try {
    for (const node of nodes) if (!bhExactPathNodes(node, matrix, paths)) return null;
  } catch {
    return null;
  }
  if (paths.length === 0) return null;
  const svg = document.createElementNS(BH_SVG_NS, 'svg');
  svg.style.cssText = 'position:absolute;left:-100000px;top:0;visibility:hidden';
  const holder = document.createElementNS(BH_SVG_NS, 'g');
  for (const d of paths) {
    const path = document.createElementNS(BH_SVG_NS, 'path');
    path.setAttribute('d', d);
    holder.append(path);
  }
  svg.append(holder);
  try {
    document.body.append(svg);
    const box = holder.getBBox();
    return [box.x, box.y, box.x + box.width, box.y + box.height];
  } catch {
    return null;
  } finally {
    svg.remove();
  }
}

// One closed contour of a node as a polygon, or null, so compound contours keep their outline.
function __bhPatternBoundaryPolygon(node, matrix) {
  const u = bhDrawingUnits();
  let d;
  try {
    const local = bhLocalPathData(node);
    d = local === null ? null : bhTransformPathData(local, __velmoraSvgMatrixMultiply(matrix, __velmoraSvgTransformMatrix(node.getAttribute('transform'))));
  } catch {
    return null;
  }
  if (d === null || (d.match(/M/g) ?? []).length !== 1 || !/Z\s*$/.test(d)) return null;
  const path = document.createElementNS(BH_SVG_NS, 'path');
  path.setAttribute('d', d);
  try {
    window.SvgParser.config({ tolerance: 0.005 * u });
    const points = window.SvgParser.polygonify(path);
    return points.length >= 3 ? points : null;
  } catch {
    return null;
  } finally {
    const tolerance = Number(document.getElementById('tol')?.value);
    window.SvgParser.config({ tolerance: (Number.isFinite(tolerance) && tolerance > 0 ? tolerance : 0.05) * u });
  }
}
