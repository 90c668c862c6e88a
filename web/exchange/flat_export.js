// Workbench page code: the flat export of a nesting result from the source geometry. The
// solvers place proxies; what goes to the machine must be the user's own curves. Each placed
// group of a result drawing brings back the archived, unaltered source contours of its item,
// moved by the item's placement, and the rebuild is audited: every archived contour exactly
// once, unchanged but for its placement, with no lock-like attribute, reference or group.
// This is the base form; the physical-part exporter (original_export.js) replaces it at start
// and falls back to it when the archive lists no physical parts.

function bhEmptySourceAudit(expected) {
  return { expected, unique: 0, missing: 0, duplicates: 0, unexpected: 0, hashMismatch: 0, lockAttrs: 0, references: 0, groupCount: 0, missingSource: 0, ok: false };
}

function bhMappingFailure(archive) {
  let text = `SOURCE mapping verification failed: ${archive.items.length} original vs ${archive.parserRootCount ?? '?'} parser roots`;
  const check = archive.mappingCheck;
  if (check) text += ` · checked ${check.checked} · mismatch ${check.mismatches} · errors ${check.errors}`;
  return new Error(text);
}

// The root part of a placed group in the prepared input's cluster context.
function bhPlacedRoot(group) {
  const context = window.preclusterContext;
  const parts = context?.parts ?? [];
  const rootIndex = group.getAttribute('data-velmora-root-index');
  if (rootIndex !== null && rootIndex !== '') {
    const root = parts.find((part) => String(part.index) === rootIndex) ?? parts[Number(rootIndex)];
    if (root) return root;
  }
  const item = group.getAttribute('data-tivver-item');
  const map = context?.itemMap;
  const entry = map instanceof Map ? (map.get(item) ?? map.get(Number(item))) : map?.[item];
  if (entry === undefined || entry === null) return null;
  const root = typeof entry === 'object' ? (entry.root ?? entry) : entry;
  return typeof root === 'object' ? root : (parts[Number(root)] ?? null);
}

function __velmoraBuildOriginalExportSvg(resultDrawing, mode, options = {}) {
  const archive = window.sourceArchive;
  if (!archive?.ready) throw new Error('Original SOURCE archive unavailable');
  if (!archive.mappingReady) throw bhMappingFailure(archive);
  const u = Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1;
  const sheetField = (id, fallback) => (Number(document.getElementById(id)?.value) > 0 ? Number(document.getElementById(id).value) : fallback);
  const width = options.widthMm > 0 ? options.widthMm : sheetField('sheetW', 2050);
  const height = options.heightMm > 0 ? options.heightMm : sheetField('sheetH', 1525);

  const doc = document.implementation.createDocument(BH_SVG_NS, 'svg', null);
  const root = doc.documentElement;
  root.setAttribute('viewBox', `0 0 ${width * u} ${height * u}`);
  root.setAttribute('width', `${width}mm`);
  root.setAttribute('height', `${height}mm`);
  root.setAttribute('version', '1.1');
  __velmoraCopySourceRootPresentation(root);
  for (const defs of archive.defs ?? []) root.append(doc.importNode(__velmoraSafeSourceClone(defs), true));

  const audit = bhEmptySourceAudit(archive.items.length);
  const exported = new Map(); // archive index → clone
  const emit = (index, outer, partMatrix) => {
    const item = archive.items[index];
    if (!item) {
      audit.missingSource++;
      return;
    }
    if (exported.has(index)) audit.duplicates++;
    const clone = doc.importNode(__velmoraSafeSourceClone(item.node), true);
    if (window.__velmoraSourceHashIgnoringPlacementTransform(clone) !== item.hash) audit.hashMismatch++;
    const own = __velmoraSvgTransformMatrix(clone.getAttribute('transform'));
    clone.setAttribute('transform', __velmoraSvgMatrixText(__velmoraSvgMatrixMultiply(__velmoraSvgMatrixMultiply(outer, partMatrix), own)));
    for (const attribute of [...clone.attributes]) {
      const name = attribute.name;
      if (name.startsWith('data-velmora-') || name.startsWith('data-tivver-') || __velmoraLockishAttr(attribute)) clone.removeAttributeNode(attribute);
    }
    root.append(clone);
    exported.set(index, clone);
  };

  const placed = __velmoraOrderExportGroups(__velmoraExportPlacedGroups(resultDrawing), mode);
  for (const group of placed) {
    const outer = __velmoraSvgTransformMatrix(group.getAttribute('transform'));
    const direct = group.getAttribute('data-velmora-direct-source-index');
    if (direct !== null && direct !== '') {
      emit(Number(direct), outer, __velmoraSvgTransformMatrix(group.getAttribute('data-velmora-part-transform')));
      continue;
    }
    const rootPart = bhPlacedRoot(group);
    if (!rootPart) {
      audit.missingSource++;
      continue;
    }
    for (const member of __velmoraCluster(window.preclusterContext.parts, rootPart)) {
      emit(member.index, outer, __velmoraSvgTransformMatrix(member.group?.getAttribute('transform')));
    }
  }

  __velmoraCorelUnlockTree(root);
  const safety = __velmoraCorelSafeAudit(root);
  audit.lockAttrs = safety.lockAttrs;
  audit.references = safety.references;
  audit.groupCount = root.getElementsByTagName('g').length;
  for (const [index, clone] of exported) {
    if (window.__velmoraSourceHashIgnoringPlacementTransform(clone) !== archive.items[index].hash) audit.hashMismatch++;
  }
  audit.unique = exported.size;
  audit.missing = archive.items.length - exported.size;
  audit.ok =
    audit.missing === 0 && audit.duplicates === 0 && audit.unexpected === 0 && audit.hashMismatch === 0 && audit.missingSource === 0 && safety.ok && audit.groupCount === 0;

  window.__brennholtLastSourceAudit = audit;
  if (window.preclusterContext) window.preclusterContext.lastSourceAudit = audit;
  window.__velmoraRenderSourceAudit?.(audit);
  return { svg: new XMLSerializer().serializeToString(root), check: audit };
}
