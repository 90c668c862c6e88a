// Workbench page code: the original export of physical parts. Nesting results are never
// exported from the simplified contours the engines saw: the output is rebuilt from the
// unaltered archived source contours, each moved by its part's placement, and every archived
// contour must appear exactly once with the geometry hash taken at load. Only after that check
// passes are the routing labels of the production output attached.

const BH_SHEET_FRAME_STROKE = '#ff7a00';

function bhCarriesTransport(node) {
  const selector = '[data-velmora-corel-id],[data-velmora-corel-index],[data-brennholt-source-id],[data-brennholt-corel-outline]';
  return node.nodeType === 1 && (node.matches(selector) || node.querySelector(selector) !== null);
}

// The system's own drawings carry transport labels (capture identity, source, copy) that are
// not geometry; they are removed before hashing, so both sides of the audit agree.
function bhInstallTransportAwareSourceHash() {
  const previous = window.__velmoraSourceHashIgnoringPlacementTransform;
  if (typeof previous !== 'function' || previous.bhTransportAware) return;
  const wrapped = function __velmoraSourceHashIgnoringPlacementTransform(node) {
    if (!node || !bhCarriesTransport(node)) return previous(node);
    const clone = __velmoraSafeSourceClone(node);
    window.BrennholtSvgMetadata.stripAttributes(clone, (name) => window.BrennholtSvgMetadata.sourceHashTransport(String(name).toLowerCase()));
    return __velmoraHashString(__velmoraCanonicalGeometryNode(clone, true, true));
  };
  wrapped.bhTransportAware = true;
  window.__velmoraSourceHashIgnoringPlacementTransform = wrapped;
}

function bhRawPolygon(element) {
  return __velmoraCleanVectorPolygon(window.SvgParser.polygonify(element));
}

function bhUnionBox(boxes) {
  const present = boxes.filter(Boolean);
  if (present.length === 0) return null;
  return present.reduce((a, b) => ({ minX: Math.min(a.minX, b.minX), minY: Math.min(a.minY, b.minY), maxX: Math.max(a.maxX, b.maxX), maxY: Math.max(a.maxY, b.maxY) }));
}

// For composites: an archived leaf carries its placement in its own transform, and a workspace
// solid may carry one too; the smaller of the raw and placed comparisons decides.
function bhTransformAwareMapping(workspace) {
  const check = { checked: 0, mismatches: 0, errors: 0, ok: false, transformAware: true, transformedMatches: 0, rawMatches: 0, maxError: 0 };
  const items = sourceArchive?.items ?? [];
  if (!sourceArchive?.ready) return check;
  const groups = [...(workspace?.children ?? [])].filter((child) => child.localName === 'g' && child.hasAttribute('data-velmora-part'));
  if (groups.length !== items.length) {
    check.mismatches = Math.abs(groups.length - items.length);
    return check;
  }
  const tolerance = Math.max(1, bhNestingToleranceUnits() * 2.5);
  items.forEach((item, i) => {
    try {
      const solids = [...groups[i].querySelectorAll('[data-velmora-solid="1"]')];
      if (solids.length === 0) throw new Error('no solid');
      const raw = bhUnionBox(solids.map((solid) => bhBBox(bhRawPolygon(solid) ?? [])));
      const placed = bhUnionBox(solids.map((solid) => bhBBox(bhTransformPolygon(bhRawPolygon(solid) ?? [], solid.getAttribute('transform')))));
      const polygon = bhRawPolygon(item.node) ?? [];
      const source = bhBBox(polygon);
      let error = Math.min(bhBBoxErr(source, raw), bhBBoxErr(source, placed));
      let transformed = false;
      if (item.node.hasAttribute('transform')) {
        const moved = bhBBox(bhTransformPolygon(polygon, item.node.getAttribute('transform')));
        const movedError = Math.min(bhBBoxErr(moved, raw), bhBBoxErr(moved, placed));
        if (movedError < error) [error, transformed] = [movedError, true];
      }
      check.checked++;
      check.maxError = Math.max(check.maxError, Number.isFinite(error) ? error : 0);
      if (!(error <= tolerance)) check.mismatches++;
      else if (transformed) check.transformedMatches++;
      else check.rawMatches++;
    } catch {
      check.errors++;
    }
  });
  check.ok = check.checked === items.length && check.mismatches === 0 && check.errors === 0;
  if (check.ok) console.info('Brennholt SOURCE mapping OK', check);
  else console.warn('Brennholt SOURCE mapping still failed', check);
  return check;
}

function bhInstallTransformAwareSourceVerifier() {
  const previous = window.__velmoraVerifySourceParserMapping;
  if (typeof previous !== 'function' || previous.bhTransformAware) return;
  const wrapped = function __velmoraVerifySourceParserMapping(workspace) {
    const composite = (sourceArchive?.items ?? []).some((item) => item.node.hasAttribute('data-brennholt-source-id'));
    return composite ? bhTransformAwareMapping(workspace) : previous(workspace);
  };
  wrapped.bhTransformAware = true;
  window.__velmoraVerifySourceParserMapping = wrapped;
}

function bhStripOperationMetadata(root) {
  if (!root) return root;
  for (const element of [root, ...root.querySelectorAll('[data-brennholt-operation]')]) element.removeAttribute('data-brennholt-operation');
  return root;
}

function bhSheetSizeInputs() {
  const width = n('sheetW');
  const height = n('sheetH');
  return [width > 0 ? width : 2050, height > 0 ? height : 1525];
}

// Rebuilds a result drawing from the archived originals of its physical parts; {svg, check}.
function bhBuildPhysicalOriginalExportSvg(preview, mode, options = {}) {
  if (!sourceArchive?.ready) throw new Error('Original SOURCE archive unavailable');
  const parts = sourceArchive.physicalParts;
  if (!Array.isArray(parts) || parts.length === 0) {
    if (typeof bhPreviousOriginalExporter === 'function') return bhPreviousOriginalExporter(preview, mode, options);
    throw new Error('Original SOURCE export unavailable');
  }
  const items = sourceArchive.items;
  if (!sourceArchive.mappingReady) {
    const missing = sourceArchive.mappingCheck?.missingIndices ?? [];
    throw new Error(`SOURCE physical mapping failed: ${items.length} original contours -> ${parts.length} physical parts${missing.length > 0 ? ` · missing ${missing.join(',')}` : ''}`);
  }
  const upm = meta?.upm || 1;
  const [sheetW, sheetH] = bhSheetSizeInputs();
  const width = options.widthMm > 0 ? options.widthMm : sheetW;
  const height = options.heightMm > 0 ? options.heightMm : sheetH;
  const doc = document.implementation.createDocument(BH_DRAWING_NS, 'svg', null);
  const root = doc.documentElement;
  root.setAttribute('viewBox', `0 0 ${width * upm} ${height * upm}`);
  root.setAttribute('width', `${width}mm`);
  root.setAttribute('height', `${height}mm`);
  root.setAttribute('version', '1.1');
  __velmoraCopySourceRootPresentation(root);
  for (const defs of sourceArchive.defs ?? []) {
    const copy = doc.importNode(defs, true);
    __velmoraCorelUnlockTree(copy);
    root.append(copy);
  }

  const exported = new Map(); // archive index → clone
  const routing = [];
  const ranks = new Map();
  let missingRecords = 0;
  let duplicates = 0;
  let hashMismatch = 0;
  const emitPart = (partIndex, placement, sheet) => {
    const part = parts[partIndex];
    if (!part) {
      missingRecords++;
      return;
    }
    const rankKey = `${sheet}|${partIndex}`;
    if (!ranks.has(rankKey)) ranks.set(rankKey, ranks.size);
    for (const index of part.sourceIndices) {
      const item = items[index];
      if (!item) {
        missingRecords++;
        continue;
      }
      if (exported.has(index)) duplicates++;
      // The import is the copy; it is unlocked in place.
      const clone = doc.importNode(item.node, true);
      __velmoraCorelUnlockTree(clone);
      if (window.__velmoraSourceHashIgnoringPlacementTransform(clone) !== item.hash) hashMismatch++;
      const own = __velmoraSvgTransformMatrix(clone.getAttribute('transform'));
      clone.setAttribute('transform', __velmoraSvgMatrixText(__velmoraSvgMatrixMultiply(placement, own)));
      for (const attribute of [...clone.attributes]) {
        if (attribute.name.startsWith('data-velmora-') || attribute.name.startsWith('data-tivver-') || __velmoraLockishAttr(attribute)) clone.removeAttributeNode(attribute);
      }
      root.append(clone);
      exported.set(index, clone);
      routing.push({ clone, item, partIndex, sheet, rank: ranks.get(rankKey), x: placement.e / upm, y: placement.f / upm, source: part.sourceIndices[0] });
    }
  };

  for (const group of __velmoraOrderExportGroups(__velmoraExportPlacedGroups(preview), mode)) {
    const sheet = Math.max(1, Number(group.getAttribute('data-velmora-sheet')) || 1);
    const placed = __velmoraPlacedGroupParts(group);
    if (!placed) missingRecords++;
    for (const part of placed ?? []) emitPart(part.index, part.matrix, sheet);
  }

  __velmoraCorelUnlockTree(root);
  const safety = __velmoraCorelSafeAudit(root);
  const groupCount = root.getElementsByTagName('g').length;
  let afterMismatch = 0;
  for (const [index, clone] of exported) if (window.__velmoraSourceHashIgnoringPlacementTransform(clone) !== items[index].hash) afterMismatch++;
  // The contours the part builder left out (named at import) are not expected.
  const leftOut = bhLeftOutIndices();
  const unique = exported.size;
  let missing = missingRecords;
  items.forEach((_, index) => {
    if (!exported.has(index) && !leftOut.has(index)) missing++;
  });
  const check = {
    ok: false,
    expected: items.length - leftOut.size,
    unique,
    missing,
    leftOut: leftOut.size,
    duplicates,
    unexpected: 0,
    hashMismatch: Math.max(hashMismatch, afterMismatch),
    groupCount,
    lockAttrs: safety.lockAttrs,
    references: safety.references,
  };
  check.ok = check.missing === 0 && check.duplicates === 0 && check.hashMismatch === 0 && check.groupCount === 0 && safety.ok;
  if (check.ok) {
    for (const entry of routing) {
      const production = entry.item.brennholtProductionPart;
      entry.clone.setAttribute('data-brennholt-operation', entry.item.brennholtOperation || 'cut');
      entry.clone.setAttribute('data-brennholt-physical-part', String(Number.isInteger(production) ? production : entry.partIndex));
      entry.clone.setAttribute('data-brennholt-sheet', String(entry.sheet));
      entry.clone.setAttribute('data-brennholt-export-rank', String(entry.rank));
      entry.clone.setAttribute('data-brennholt-export-x-mm', String(entry.x));
      entry.clone.setAttribute('data-brennholt-export-y-mm', String(entry.y));
      entry.clone.setAttribute('data-brennholt-export-source', String(entry.source));
    }
  }
  window.__brennholtLastSourceAudit = check;
  if (preclusterContext) preclusterContext.lastSourceAudit = check;
  __velmoraRenderSourceAudit(check);
  return { svg: new XMLSerializer().serializeToString(root), check };
}

var bhPreviousOriginalExporter = null;

function bhInstallPhysicalOriginalExporter() {
  const current = window.__velmoraBuildOriginalExportSvg;
  if (current?.bhPhysicalExporter) return;
  bhPreviousOriginalExporter = typeof current === 'function' ? current : null;
  const wrapped = function __velmoraBuildOriginalExportSvg(preview, mode, options) {
    return bhBuildPhysicalOriginalExportSvg(preview, mode, options);
  };
  wrapped.bhPhysicalExporter = true;
  window.__velmoraBuildOriginalExportSvg = wrapped;
}

// Sheet frames of a resolved result around the exported panels, at an offset in millimetres.
function bhAppendPanelFrames(group, resolved, offsetXMm = 0, offsetYMm = 0) {
  const upm = meta?.upm || 1;
  const [sheetW, sheetH] = bhSheetSizeInputs();
  const frames = [];
  if (resolved?.layoutType === 'irregular') {
    frames.push({ x: offsetXMm, width: resolved.widthMm, height: resolved.heightMm });
  } else {
    const layoutWidth = Number(resolved?.widthMm) || 0;
    const count = Math.max(1, Number(resolved?.frameCount) || Math.ceil(layoutWidth / sheetW));
    for (let i = 0; i < count; i++) {
      const remaining = layoutWidth - i * sheetW;
      frames.push({ x: offsetXMm + i * sheetW, width: remaining > 0 ? Math.min(sheetW, remaining) : sheetW, height: sheetH });
    }
  }
  const doc = group.ownerDocument;
  frames.forEach((frame, i) => {
    if (!(frame.width > 0)) return;
    const rect = doc.createElementNS(BH_DRAWING_NS, 'rect');
    for (const [name, value] of [
      ['x', frame.x * upm],
      ['y', offsetYMm * upm],
      ['width', frame.width * upm],
      ['height', frame.height * upm],
      ['fill', 'none'],
      ['stroke', BH_SHEET_FRAME_STROKE],
      ['stroke-width', Math.max(1, upm)],
      ['data-brennholt-sheet-frame', i + 1],
    ]) rect.setAttribute(name, String(value));
    group.append(rect);
  });
  return group;
}
