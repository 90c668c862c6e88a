// Workbench page code: CorelDRAW object isolation and material bands. In a CorelDRAW capture
// every archived object is one rigid part (its disconnected islands stay together, and an
// object lying inside another never becomes its hole); inside one object, contours that follow
// each other at a small offset (routing around a letter) collapse into one band of which only
// one contour bounds material. The others stay in the archive and travel with the part.

if (!Number.isFinite(window.__brennholtProcessContourBandMm)) window.__brennholtProcessContourBandMm = 1.5;

// The CorelDRAW object a node belongs to: its source, copy and CorelDRAW id; nothing when any
// of the three is missing or the CorelDRAW id is empty.
function bhCorelOwnerKey(element) {
  if (!element || element.nodeType !== 1) return null;
  const source = element.getAttribute('data-brennholt-source-id');
  const copy = element.getAttribute('data-brennholt-copy-index');
  const corel = element.getAttribute('data-velmora-corel-id');
  if (source === null || copy === null || corel === null || corel === '') return null;
  return `${source}::${copy}::${corel}`;
}

// One row per archive item when every item is a CorelDRAW capture with a unique owner key.
function bhCorelArchivePlan() {
  if (!sourceArchive?.ready || !sourceArchive.items?.length) return null;
  const rows = [];
  const keys = new Set();
  const orderToKey = new Map();
  for (const item of sourceArchive.items) {
    const node = item.node;
    if (node.getAttribute('data-brennholt-source-type') !== 'corel') return null;
    const key = bhCorelOwnerKey(node);
    if (key === null || keys.has(key)) return null;
    keys.add(key);
    const order = node.getAttribute('data-brennholt-source-order');
    rows.push({ index: item.index, key, node, order });
    if (order) orderToKey.set(order, key);
  }
  return { rows, keys, orderToKey };
}

// The owner a cleaned node belongs to in the plan: its own key, else the key of its source order.
function bhParserOwnerKey(node, plan) {
  const own = bhCorelOwnerKey(node);
  if (own !== null && plan.keys.has(own)) return own;
  const order = node?.nodeType === 1 ? node.getAttribute('data-brennholt-source-order') : null;
  return (order && plan.orderToKey.get(order)) ?? null;
}

function bhBuildCorelBuckets(nodes, plan) {
  const buckets = new Map(plan.rows.map((row) => [row.key, []]));
  let unowned = 0;
  for (const node of nodes) {
    const key = bhParserOwnerKey(node, plan);
    if (key === null || !buckets.has(key)) {
      unowned++;
      continue;
    }
    buckets.get(key).push(node);
  }
  return { buckets, unowned, missing: plan.rows.filter((row) => buckets.get(row.key).length === 0) };
}

function bhPolyForTopologyNode(element) {
  return bhPartNodePolygon(element);
}

function bhSampleClosedPoly(polygon, max = 72) {
  if (polygon.length <= max) return polygon;
  return Array.from({ length: max }, (_, i) => polygon[Math.floor((i * polygon.length) / max)]);
}

// The median and the 80th percentile of the child's distances to the parent, not the minimum:
// a narrow letter stroke with one close point is no routing offset.
function bhContoursShareProcessBand(child, parent, upm = meta?.upm || 1) {
  const band = Number(window.__brennholtProcessContourBandMm);
  const limit = Math.max(0.05, band > 0 ? band : 1.5) * upm;
  const distances = bhSampleClosedPoly(child, 64).map((p) => bhNearestBoundaryDistance(p, parent)).sort((a, b) => a - b);
  const q = (p) => distances[Math.min(distances.length - 1, Math.max(0, Math.floor((distances.length - 1) * p)))];
  return distances.length > 0 && q(0.5) <= limit && q(0.8) <= 1.55 * limit;
}

// Pre-order walk over forest nodes {source, children} with each node's polygon.
function bhWalkTopologyPolys(roots, nodes, visit) {
  for (const root of roots) bhTreeWalk(root, 0, (treeNode, depth) => visit(treeNode, bhPolyForTopologyNode(nodes[treeNode.source]), depth));
}

// Bands of one object's contour tree: a child sharing a band with its parent contour joins the
// parent's band; any other child starts a band one level deeper.
function bhBuildMaterialBands(roots, nodes) {
  const polygonOf = new Map();
  const polygon = (treeNode) => {
    if (!polygonOf.has(treeNode)) polygonOf.set(treeNode, bhPolyForTopologyNode(nodes[treeNode.source]));
    return polygonOf.get(treeNode);
  };
  const grow = (band, treeNode) => {
    for (const child of treeNode.children ?? []) {
      const childPolygon = polygon(child);
      const parentPolygon = polygon(treeNode);
      if (childPolygon && parentPolygon && bhContoursShareProcessBand(childPolygon, parentPolygon)) {
        band.members.push(child);
        grow(band, child);
      } else {
        const nested = { depth: band.depth + 1, members: [child], children: [], rep: null };
        band.children.push(nested);
        grow(nested, child);
      }
    }
  };
  const area = (treeNode) => {
    const p = polygon(treeNode);
    return p ? Math.abs(window.GeometryUtil.polygonArea(p)) : 0;
  };
  const pickRepresentatives = (band) => {
    const ranked = [...band.members].sort((a, b) => area(b) - area(a));
    band.rep = band.depth % 2 === 0 ? ranked[0] : ranked.at(-1);
    band.children.forEach(pickRepresentatives);
  };
  return roots.map((root) => {
    const band = { depth: 0, members: [root], children: [], rep: null };
    grow(band, root);
    pickRepresentatives(band);
    return band;
  });
}

function bhBandSummary(bands) {
  const summary = { bands: 0, totalContours: 0, materialContours: 0, processContours: 0, holes: 0 };
  const visit = (band) => {
    summary.bands++;
    summary.totalContours += band.members.length;
    if (band.depth % 2 === 1) summary.holes++;
    band.children.forEach(visit);
  };
  bands.forEach(visit);
  summary.materialContours = summary.bands;
  summary.processContours = summary.totalContours - summary.materialContours;
  return summary;
}

function bhAppendMaterialBands(group, band, nodes) {
  const clone = bhMaterialClone(nodes[band.rep.source], band.depth, band.depth % 2 === 1);
  clone.setAttribute('data-brennholt-material-band', String(band.depth));
  clone.setAttribute('data-brennholt-process-hidden', String(band.members.length - 1));
  group.append(clone);
  for (const child of band.children) bhAppendMaterialBands(group, child, nodes);
}

function bhBuildIndependentWorkspaceCorel() {
  const plan = bhCorelArchivePlan();
  if (!plan) return null;
  if (!engineOK()) throw new Error('SVGnest engine не готовий');
  if (!sourceText) throw new Error('Спочатку завантаж SVG');
  const started = performance.now();
  const nodes = bhParseDrawingShapes(sourceText, bhNestingToleranceUnits());
  if (nodes.length === 0) throw new Error(BH_NO_PARTS_AFTER_CLEAN);
  const mapped = bhBuildCorelBuckets(nodes, plan);
  if (mapped.unowned > 0 || mapped.missing.length > 0) {
    window.__bhDebugLog?.('warn', `COREL OBJECT MAP fallback · cleaned ${nodes.length} · unowned ${mapped.unowned} · missing owners ${mapped.missing.length}`);
    return null;
  }
  const workspace = bhWorkspaceRoot();
  workspace.setAttribute('data-brennholt-corel-object-isolation', '1');
  let holes = 0;
  let processContours = 0;
  let disconnected = 0;
  for (const row of plan.rows) {
    const bucket = mapped.buckets.get(row.key);
    const roots = bhPartTreeAsForest(window.SvgNest.getParts(bucket));
    if (roots.length === 0) {
      window.__bhDebugLog?.('warn', `COREL OBJECT MAP empty topology · archive ${row.index}`);
      return null;
    }
    const bands = bhBuildMaterialBands(roots, bucket);
    const summary = bhBandSummary(bands);
    const group = document.createElementNS(BH_DRAWING_NS, 'g');
    group.setAttribute('data-velmora-part', String(row.index));
    group.setAttribute('data-velmora-source-index', String(row.index));
    group.setAttribute('data-brennholt-corel-owner', row.key);
    if (roots.length > 1) {
      group.setAttribute('data-brennholt-rigid-islands', String(roots.length));
      disconnected++;
    }
    group.setAttribute('data-brennholt-source-contours', String(summary.totalContours));
    group.setAttribute('data-brennholt-material-contours', String(summary.materialContours));
    group.setAttribute('data-brennholt-process-contours', String(summary.processContours));
    for (const band of bands) bhAppendMaterialBands(group, band, bucket);
    holes += summary.holes;
    processContours += summary.processContours;
    workspace.append(group);
  }
  sourceArchive.parserRootCount = plan.rows.length;
  sourceArchive.corelObjectCount = plan.rows.length;
  sourceArchive.corelObjectIsolation = true;
  const holesOut = document.getElementById('holesOut');
  if (holesOut) holesOut.textContent = `${plan.rows.length} / ${holes}`;
  const check = window.__velmoraVerifySourceParserMapping(workspace);
  sourceArchive.mappingCheck = check;
  sourceArchive.mappingReady = sourceArchive.ready && sourceArchive.items.length === plan.rows.length && check.ok;
  window.__bhDebugLog?.(
    sourceArchive.mappingReady ? 'good' : 'bad',
    `COREL OBJECT ISOLATION · ${sourceArchive.items.length} original -> ${plan.rows.length} independent parser parts · material holes ${holes} · ` +
      `process contours ${processContours} ignored by solver · band <=${Number(window.__brennholtProcessContourBandMm).toFixed(2)}mm · ` +
      `rigid multi-island ${disconnected} · mapping ${sourceArchive.mappingReady ? 'OK' : 'FAIL'}`,
  );
  return { workspace, roots: plan.rows.length, holes, parseMs: performance.now() - started, corelObjectIsolation: true };
}

// Net area per CorelDRAW object: the representatives of its bands, + for material, − for holes;
// the length counts every contour, routing included, since each is a real machine path.
function bhComputeCorelNetArea(text) {
  const plan = bhCorelArchivePlan();
  if (!plan) return null;
  const upm = meta?.upm || 1;
  const nodes = bhParseDrawingShapes(text, BH_AREA_TOLERANCE_MM * upm);
  const mapped = bhBuildCorelBuckets(nodes, plan);
  if (mapped.unowned > 0 || mapped.missing.length > 0) return null;
  const info = { totalMm2: 0, totalLengthMm: 0, partAreas: [], partLengths: [], parts: plan.rows.length, holes: 0, loops: 0, toleranceMm: BH_AREA_TOLERANCE_MM, processContours: 0, processContourBandMm: window.__brennholtProcessContourBandMm, corelObjectIsolation: true, materialContourBands: true };
  for (const row of plan.rows) {
    const bucket = mapped.buckets.get(row.key);
    const roots = bhPartTreeAsForest(window.SvgNest.getParts(bucket));
    const bands = bhBuildMaterialBands(roots, bucket);
    let net = 0;
    const visit = (band) => {
      const polygon = bhPolyForTopologyNode(bucket[band.rep.source]);
      if (polygon) net += ((band.depth % 2 === 0 ? 1 : -1) * Math.abs(window.GeometryUtil.polygonArea(polygon))) / (upm * upm);
      else window.__bhDebugLog?.('warn', 'COREL MATERIAL AREA polygonify failed');
      band.children.forEach(visit);
    };
    bands.forEach(visit);
    let length = 0;
    bhWalkTopologyPolys(roots, bucket, (treeNode, polygon) => {
      if (!polygon) return;
      length += __velmoraVectorPolygonPerimeter(polygon) / upm;
      info.loops++;
    });
    const summary = bhBandSummary(bands);
    info.holes += summary.holes;
    info.processContours += summary.processContours;
    info.partAreas.push(Math.max(0, net));
    info.partLengths.push(length);
    info.totalMm2 += Math.max(0, net);
    info.totalLengthMm += length;
  }
  return info;
}

function bhInstallCorelObjectIsolation() {
  const previousWorkspace = window.buildIndependentWorkspace;
  if (typeof previousWorkspace === 'function' && !previousWorkspace.bhCorelIsolation) {
    const wrapped = function buildIndependentWorkspace(...args) {
      return bhBuildIndependentWorkspaceCorel() ?? previousWorkspace(...args);
    };
    wrapped.bhCorelIsolation = true;
    window.buildIndependentWorkspace = wrapped;
  }
  const previousArea = window.__velmoraComputeSourceNetArea;
  if (typeof previousArea === 'function' && !previousArea.bhCorelIsolation) {
    const wrapped = function __velmoraComputeSourceNetArea(text) {
      try {
        return bhComputeCorelNetArea(text) ?? previousArea(text);
      } catch (error) {
        console.warn('COREL isolated NET AREA fallback', error);
        return previousArea(text);
      }
    };
    wrapped.bhCorelIsolation = true;
    window.__velmoraComputeSourceNetArea = wrapped;
  }
}
