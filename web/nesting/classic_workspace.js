// Workbench core: the classic workspace of independent parts for a drawing that is not a
// composite: the parser's part tree gives one part per root (odd depths are holes), and a
// mapping check proves each archived object lines up with its part. The physical part builder
// (physical_parts.js) and the CorelDRAW isolation (corel_isolation.js) are tried before it.

function bhWorkspaceRoot() {
  const workspace = document.createElementNS(BH_DRAWING_NS, 'svg');
  workspace.setAttribute('xmlns', BH_DRAWING_NS);
  workspace.setAttribute('viewBox', (meta?.vb ?? [0, 0, 1, 1]).join(' '));
  workspace.setAttribute('width', `${meta?.wmm ?? 1}mm`);
  workspace.setAttribute('height', `${meta?.hmm ?? 1}mm`);
  return workspace;
}

function buildIndependentWorkspace() {
  if (!engineOK()) throw new Error('SVGnest engine не готовий');
  if (!sourceText) throw new Error('Спочатку завантаж SVG');
  const started = performance.now();
  const shapes = bhParseDrawingShapes(sourceText, bhNestingToleranceUnits());
  if (shapes.length === 0) throw new Error(BH_NO_PARTS_AFTER_CLEAN);
  const roots = window.SvgNest.getParts(shapes);
  const ready = sourceArchive.ready && sourceArchive.items.length === roots.length;
  if (!ready) console.warn('SOURCE mapping unavailable:', `${sourceArchive.items.length} archive items vs ${roots.length} parser roots`);
  const workspace = bhWorkspaceRoot();
  let holes = 0;
  roots.forEach((root, index) => {
    const group = document.createElementNS(BH_DRAWING_NS, 'g');
    group.setAttribute('data-velmora-part', String(index));
    group.setAttribute('data-velmora-source-index', String(index));
    bhTreeWalk(root, 0, (polygon, depth) => {
      const hole = depth % 2 === 1;
      group.append(bhMaterialClone(shapes[polygon.source], depth, hole));
      if (hole) holes++;
    });
    workspace.append(group);
  });
  const holesOut = document.getElementById('holesOut');
  if (holesOut) holesOut.textContent = `${roots.length} / ${holes}`;
  sourceArchive.parserRootCount = roots.length;
  const check = window.__velmoraVerifySourceParserMapping(workspace);
  sourceArchive.mappingCheck = check;
  sourceArchive.mappingReady = ready && check.ok;
  return { workspace, roots: roots.length, holes, parseMs: performance.now() - started };
}

function bhBBoxOfElement(element) {
  const polygon = bhPartNodePolygon(element);
  return polygon ? bhPartPolyBBox(polygon) : null;
}

// Largest absolute difference of the four box coordinates; infinite when a box is missing.
function bhBBoxErr(a, b) {
  if (!a || !b) return Infinity;
  return Math.max(Math.abs(a.minX - b.minX), Math.abs(a.minY - b.minY), Math.abs(a.maxX - b.maxX), Math.abs(a.maxY - b.maxY));
}

function bhBBox(points) {
  const finite = points.filter((p) => Number.isFinite(p?.x) && Number.isFinite(p?.y));
  return finite.length > 0 ? bhPartPolyBBox(finite) : null;
}

// Item i against the first solid of group i: their boxes must agree within 2.5 curve tolerances.
function __velmoraVerifySourceParserMapping(workspace) {
  const groups = [...(workspace?.children ?? [])].filter((child) => child.hasAttribute('data-velmora-part'));
  const items = sourceArchive?.items ?? [];
  const check = { checked: 0, mismatches: 0, errors: 0, ok: false };
  if (groups.length !== items.length) {
    check.mismatches = Math.abs(groups.length - items.length);
    return check;
  }
  const tolerance = Math.max(1, bhNestingToleranceUnits() * 2.5);
  items.forEach((item, i) => {
    try {
      const solid = groups[i].querySelector('[data-velmora-solid="1"]');
      const error = bhBBoxErr(bhBBoxOfElement(item.node), solid ? bhBBoxOfElement(solid) : null);
      check.checked++;
      if (!(error <= tolerance)) check.mismatches++;
    } catch {
      check.errors++;
    }
  });
  check.ok = check.checked === items.length && check.mismatches === 0 && check.errors === 0;
  return check;
}

function applyPreviewWidth() {
  for (const svg of document.querySelectorAll('#resultViewer svg, #prefillViewer svg')) {
    svg.setAttribute('width', '100%');
    svg.style.maxWidth = '100%';
    svg.style.height = 'auto';
  }
}
