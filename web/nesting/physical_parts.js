// Workbench page code: the physical part builder. Turns a loaded composite (several sources,
// each in several copies) into the workspace of independent parts every nesting mode
// rasterises: one outer material contour with its holes per part. It records for every archived
// source contour its part and whether it is CUT, GROOVE, material or hole, so that export can
// move every original contour with its part. GROOVE curves inside a part never become parts of
// their own; parts the operator grouped for placement are merged behind one reserved rectangle.

const BH_PART_BUILDER_VERSION = '0.3.0.6';
const BH_NO_PARTS_AFTER_CLEAN = 'Після SVG clean не знайдено деталей';

function bhNestingToleranceUnits() {
  const tolerance = n('tol');
  return (Number.isFinite(tolerance) && tolerance > 0 ? tolerance : 0.05) * (meta?.upm || 1);
}

function bhIsGeneratedNonMaterial(element) {
  return element.getAttribute('data-brennholt-preprocess-corner-relief') === '1' || element.getAttribute('data-brennholt-plotter-frame') === '1';
}

// The parser's part tree as forest nodes {source, children}.
function bhPartTreeAsForest(polygons) {
  return polygons.map((polygon) => ({ source: polygon.source, children: bhPartTreeAsForest(polygon.children ?? []) }));
}

function bhMaterialClone(node, depth, hole) {
  const clone = document.importNode(node, true);
  clone.removeAttribute('id');
  clone.setAttribute('data-velmora-contour-depth', String(depth));
  clone.removeAttribute('stroke');
  clone.style?.removeProperty?.('stroke');
  if (hole) {
    clone.setAttribute('data-velmora-hole', '1');
    clone.classList.add('hole');
    clone.setAttribute('fill', '#ffffff');
  } else {
    clone.setAttribute('data-velmora-solid', '1');
    clone.setAttribute('fill', '#292827');
  }
  return clone;
}

// The archive's bookkeeping of one build: which part each record belongs to, with what role.
function bhPartAssignments(items) {
  const partOf = new Map();
  return {
    partOf,
    assign(index, part, operation, sign) {
      const item = items[index];
      if (!item) return;
      if (partOf.has(index) && partOf.get(index) !== part) {
        throw new Error(`SOURCE PART BUILDER: source contour ${index} belongs to multiple physical parts`);
      }
      partOf.set(index, part);
      item.brennholtOperation = item.brennholtOperation && item.brennholtOperation !== operation ? 'mixed' : operation;
      item.brennholtMaterialSign = sign;
      item.brennholtPhysicalPart = part;
    },
  };
}

function bhBuildPhysicalPartWorkspace() {
  if (!sourceArchive?.ready || !sourceArchive.composite || !sourceText) return null;
  const started = performance.now();
  const items = sourceArchive.items;
  for (const item of items) {
    delete item.brennholtOperation;
    delete item.brennholtMaterialSign;
    delete item.brennholtPhysicalPart;
    delete item.brennholtProductionPart;
  }
  const tolerance = bhNestingToleranceUnits();
  const nodes = bhParseDrawingShapes(sourceText, tolerance).filter((node) => !bhIsGeneratedNonMaterial(node));
  if (nodes.length === 0) throw new Error(BH_NO_PARTS_AFTER_CLEAN);

  const buckets = new Map();
  for (const node of nodes) {
    const key = bhCompositeBucketKey(node);
    if (!key) throw new Error('SOURCE PART BUILDER: parser node lost source/copy identity');
    if (!buckets.has(key)) buckets.set(key, []);
    buckets.get(key).push(node);
  }
  const archiveByBucket = new Map();
  items.forEach((item, index) => {
    const key = bhCompositeBucketKey(item.node);
    if (!key) return;
    if (!archiveByBucket.has(key)) archiveByBucket.set(key, []);
    archiveByBucket.get(key).push(index);
  });

  const workspace = document.createElementNS(BH_DRAWING_NS, 'svg');
  workspace.setAttribute('xmlns', BH_DRAWING_NS);
  workspace.setAttribute('viewBox', (meta?.vb ?? [0, 0, 1, 1]).join(' '));
  workspace.setAttribute('width', `${meta?.wmm ?? 1}mm`);
  workspace.setAttribute('height', `${meta?.hmm ?? 1}mm`);
  workspace.setAttribute('data-brennholt-physical-part-builder', BH_PART_BUILDER_VERSION);

  const assignments = bhPartAssignments(items);
  const parts = [];
  let holeCount = 0;
  let processContours = 0;
  let specks = 0;
  const leftOut = [];

  for (const [bucketKey, bucketNodes] of buckets) {
    const grooveMode = bucketNodes.some((node) => node.getAttribute('data-brennholt-groove-mode') === '1');
    const compositeBox = bucketNodes.some((node) => node.getAttribute('data-brennholt-source-type') === 'composite-box');
    const forestMode = grooveMode || compositeBox;
    const roots = forestMode
      ? bhBuildGrooveContainmentForest(bucketNodes)
      : bhPartTreeAsForest(window.SvgNest.getParts(bucketNodes));
    const treeNodes = new Set();
    const bucketParts = [];
    const placeDropped = () => {
      const placed = bhPlaceDroppedContours(bucketNodes, forestMode, { treeNodes, bucketParts, assignments, tolerance });
      specks += placed.joined;
      leftOut.push(...placed.leftOut);
    };
    if (roots.length === 0) {
      placeDropped();
      continue;
    }

    // One original object split by the parser into several roots is one part, never two.
    const rootIndices = roots.map((root) => {
      const indices = new Set();
      bhTreeWalk(root, 0, (node) => {
        const index = bhArchiveIndexForParserNode(bucketNodes[node.source]);
        if (index !== null) indices.add(index);
      });
      return indices;
    });
    const union = bhUnionFind(roots.length);
    const firstRootOf = new Map();
    rootIndices.forEach((indices, r) => {
      for (const index of indices) {
        if (firstRootOf.has(index)) union.union(firstRootOf.get(index), r);
        else firstRootOf.set(index, r);
      }
      if (compositeBox) union.union(0, r);
    });
    const sets = new Map();
    roots.forEach((root, r) => {
      const key = union.find(r);
      if (!sets.has(key)) sets.set(key, []);
      sets.get(key).push(r);
    });
    const rootSets = [...sets.values()];

    // Open curves of this bucket that no root tree holds, owned by the part they lie in.
    const owned = rootSets.map(() => []);
    if (forestMode) {
      const inTrees = new Set(rootIndices.flatMap((indices) => [...indices]));
      const candidates = (archiveByBucket.get(bucketKey) ?? []).filter((index) => !inTrees.has(index));
      if (compositeBox) {
        for (const index of candidates) {
          const node = items[index].node;
          if (node.getAttribute('data-brennholt-operation') === 'groove' && bhDrawableOpenSegments(node).length > 0) owned[0].push(index);
        }
      } else {
        const polygons = rootSets.map((set) => set.map((r) => bhPartNodePolygon(bucketNodes[roots[r].source])));
        for (const [c, owner] of bhClassifyOpenGrooveOwners(candidates.map((index) => items[index].node), polygons)) owned[owner.setIndex].push(candidates[c]);
      }
    }

    rootSets.forEach((set, s) => {
      const partIndex = parts.length;
      const group = document.createElementNS(BH_DRAWING_NS, 'g');
      const sourceIndices = new Set();
      const materialNodes = [];
      let solids = 0;
      for (const r of set) {
        bhTreeWalk(roots[r], 0, (treeNode, depth) => {
          treeNodes.add(treeNode.source);
          const node = bucketNodes[treeNode.source];
          const index = bhArchiveIndexForParserNode(node);
          const cycle = depth % 4;
          const explicit = node.getAttribute('data-brennholt-operation') || (index !== null ? items[index]?.node.getAttribute('data-brennholt-operation') : null);
          const operation = compositeBox ? (explicit === 'groove' ? 'groove' : 'cut') : grooveMode && (cycle === 1 || cycle === 2) ? 'groove' : 'cut';
          const hole = compositeBox ? explicit === 'drill' : grooveMode ? cycle === 3 : depth % 2 === 1;
          const process = operation === 'groove';
          if (index !== null) {
            assignments.assign(index, partIndex, operation, process ? 0 : hole ? -1 : 1);
            sourceIndices.add(index);
          }
          if (process) {
            processContours++;
            return;
          }
          if (compositeBox && hole) return; // drill holes travel with the part, bound no material
          group.append(bhMaterialClone(node, depth, hole));
          materialNodes.push(node);
          if (hole) holeCount++;
          else solids++;
        });
      }
      if (compositeBox) {
        for (const index of archiveByBucket.get(bucketKey) ?? []) {
          if (items[index].node.getAttribute('data-brennholt-operation') !== 'drill') continue;
          assignments.assign(index, partIndex, 'cut', -1);
          sourceIndices.add(index);
        }
      }
      if (solids === 0) throw new Error(`SOURCE PART BUILDER: physical part ${partIndex} has no material outer contour`);
      for (const index of owned[s]) {
        assignments.assign(index, partIndex, 'groove', 0);
        sourceIndices.add(index);
        processContours++;
      }
      const record = { index: partIndex, sourceIndices: [...sourceIndices].sort((a, b) => a - b), grooveMode, bucketKey, group };
      for (const [name, value] of [
        ['data-velmora-part', partIndex],
        ['data-velmora-source-index', partIndex],
        ['data-brennholt-physical-part', partIndex],
        ['data-brennholt-groove-mode', grooveMode ? '1' : '0'],
        ['data-brennholt-source-bucket', bucketKey],
      ]) group.setAttribute(name, String(value));
      workspace.append(group);
      parts.push(record);
      bucketParts.push({ part: partIndex, materialNodes });
    });

    placeDropped();
  }

  bhAttachCornerReliefs(items, assignments);
  const merged = bhMergeSourcePlacementGroups(parts, items);
  for (const part of merged) {
    part.group.setAttribute('data-brennholt-source-indices', part.sourceIndices.join(','));
    delete part.group;
  }
  sourceArchive.physicalParts = merged;
  window.bhAttachPlotterFrames?.(workspace, merged, assignments.partOf);

  const leftOutIndices = new Set(leftOut.map((entry) => entry.index));
  const missing = [];
  items.forEach((item, index) => {
    if (!Number.isInteger(item.brennholtPhysicalPart) && !leftOutIndices.has(index)) missing.push(index);
  });
  const leftOutBefore = JSON.stringify(bhLeftOutContours());
  sourceArchive.leftOutContours = leftOut;
  sourceArchive.leftOutToleranceMm = tolerance / (meta?.upm || 1);
  sourceArchive.physicalHoleCount = holeCount;
  sourceArchive.physicalProcessContourCount = processContours;
  sourceArchive.parserRootCount = merged.length;
  sourceArchive.mappingCheck = {
    checked: items.length,
    mismatches: missing.length,
    errors: 0,
    physicalParts: merged.length,
    originalContours: items.length,
    missingIndices: missing.slice(0, 50),
    leftOut: leftOut.length,
    leftOutIndices: leftOut.slice(0, 50).map((entry) => entry.index),
  };
  sourceArchive.mappingReady = merged.length > 0 && missing.length === 0;
  const holesOut = document.getElementById('holesOut');
  if (holesOut) holesOut.textContent = `${merged.length} / ${holeCount}`;
  window.__bhDebugLog?.(
    sourceArchive.mappingReady ? 'good' : 'bad',
    `AUTO PART BUILDER · ${items.length} original contours -> ${merged.length} physical parts · holes ${holeCount} · groove/process ${processContours} · ` +
      `specks with their parts ${specks} · left out ${leftOut.length} · mapping ${sourceArchive.mappingReady ? 'OK' : 'FAIL'}`,
  );
  // The source lines and the geometry panel name what is left out; a build at another
  // tolerance may change it.
  if (JSON.stringify(bhLeftOutContours()) !== leftOutBefore) window.bhRenderSources?.();
  return { workspace, roots: merged.length, holes: holeCount, parseMs: performance.now() - started, physicalPartBuilder: true };
}

// Contours of a bucket that no tree holds (their polygons vanished at the tolerance; in a
// forest, open curves are the owners' business) go with the part they lie on, or are left out:
// {joined (count), leftOut (records)}. `treeNodes`: indices of the bucket's nodes in the trees;
// `bucketParts`: {part, materialNodes} of the parts built from the bucket.
function bhPlaceDroppedContours(bucketNodes, forestMode, { treeNodes, bucketParts, assignments, tolerance }) {
  const dropped = new Map();
  bucketNodes.forEach((node, k) => {
    const index = bhArchiveIndexForParserNode(node);
    if (treeNodes.has(k) || index === null || assignments.partOf.has(index)) return;
    if (forestMode && bhDrawableOpenSegments(node).length > 0) return;
    if (!dropped.has(index)) dropped.set(index, { index, nodes: [] });
    dropped.get(index).nodes.push(node);
  });
  const result = { joined: 0, leftOut: [] };
  if (dropped.size === 0) return result;
  const parts = bucketParts.map((part) => ({ part: part.part, outlines: part.materialNodes.map(bhPartNodePolygon).filter(Boolean) }));
  for (const placed of bhPlaceSpecks([...dropped.values()], parts, tolerance)) {
    if (placed.part !== null) {
      assignments.assign(placed.index, placed.part, 'cut', 0);
      result.joined++;
      continue;
    }
    const node = sourceArchive.items[placed.index].node;
    const { index, areaMm2 } = placed;
    result.leftOut.push({ index, sourceId: node.getAttribute('data-brennholt-source-id'), local: node.getAttribute('data-brennholt-template-local') ?? String(index), areaMm2 });
  }
  return result;
}

// Generated corner reliefs travel with the part of the contour they were cut for.
function bhAttachCornerReliefs(items, assignments) {
  let attached = 0;
  items.forEach((item, index) => {
    const node = item.node;
    if (node.getAttribute('data-brennholt-preprocess-corner-relief') !== '1' || assignments.partOf.has(index)) return;
    const owner = Number(node.getAttribute('data-brennholt-relief-owner-order'));
    const part = Number.isInteger(owner) ? items[owner]?.brennholtPhysicalPart : undefined;
    if (!Number.isInteger(part)) return;
    assignments.assign(index, part, node.getAttribute('data-brennholt-relief-target') === 'groove' ? 'groove' : 'cut', 0);
    attached++;
  });
  if (attached > 0) window.__bhDebugLog?.('good', `PREPROCESS PART ATTACH · ${attached} generated corner-relief process curve(s) attached to physical parts`);
}

// Parts whose contours share a placement group become one part; its material is one rectangle
// over all of them, because several disconnected solids cannot be one outer contour.
function bhMergeSourcePlacementGroups(parts, items) {
  for (const item of items) if (Number.isInteger(item.brennholtPhysicalPart)) item.brennholtProductionPart = item.brennholtPhysicalPart;
  for (const part of parts) {
    // Reliefs attached after the part was recorded.
    const indices = new Set(part.sourceIndices);
    items.forEach((item, index) => {
      if (item.brennholtPhysicalPart === part.index) indices.add(index);
    });
    part.sourceIndices = [...indices].sort((a, b) => a - b);
  }
  const groupOf = (part) => {
    for (const index of part.sourceIndices) {
      const value = items[index]?.node.getAttribute('data-brennholt-placement-group');
      if (value) return value;
    }
    return null;
  };
  const names = parts.map(groupOf);
  if (names.every((name) => name === null)) return parts;
  const union = bhUnionFind(parts.length);
  const firstOf = new Map();
  names.forEach((name, p) => {
    if (name === null) return;
    if (firstOf.has(name)) union.union(firstOf.get(name), p);
    else firstOf.set(name, p);
  });
  const sets = new Map();
  parts.forEach((part, p) => {
    const key = union.find(p);
    if (!sets.has(key)) sets.set(key, []);
    sets.get(key).push(part);
  });
  const merged = [];
  for (const members of sets.values()) {
    const index = merged.length;
    const [first, ...rest] = members;
    const explicit = members.some((part) => groupOf(part) !== null);
    const record = { ...first, index, sourceIndices: [...new Set(members.flatMap((part) => part.sourceIndices))].sort((a, b) => a - b), groupedParts: members.length, previewNodes: null };
    if (explicit) {
      for (const part of rest) {
        record.group.append(...part.group.children);
        part.group.remove();
      }
      const contours = [...record.group.children];
      record.previewNodes = contours.map((node) => node.cloneNode(true));
      const box = bhPartPolyBBox(contours.flatMap((node) => bhPartNodePolygon(node) ?? []));
      const size = [box.maxX - box.minX, box.maxY - box.minY];
      if (![box.minX, box.minY, ...size].every(Number.isFinite) || !(size[0] > 0) || !(size[1] > 0)) throw new Error('Source group has invalid placement bounds.');
      const rect = document.createElementNS(BH_DRAWING_NS, 'rect');
      for (const [name, value] of [['x', box.minX], ['y', box.minY], ['width', size[0]], ['height', size[1]], ['data-velmora-solid', '1'], ['fill', '#292827'], ['data-velmora-contour-depth', 0]]) {
        rect.setAttribute(name, String(value));
      }
      record.group.replaceChildren(rect);
      record.group.setAttribute('data-brennholt-group-proxy', 'bounding-rectangle');
    }
    for (const name of ['data-velmora-part', 'data-velmora-source-index', 'data-brennholt-physical-part']) record.group.setAttribute(name, String(index));
    for (const sourceIndex of record.sourceIndices) items[sourceIndex].brennholtPhysicalPart = index;
    merged.push(record);
  }
  return merged;
}

function bhPhysicalPartRecord(index) {
  return sourceArchive?.physicalParts?.[index] ?? null;
}

// A finer contour of an element for the mounting analysis: sampled at 0.025 mm, and again finer
// for small contours, its transform applied; null when fewer than 3 distinct points remain.
function bhMountContour(node) {
  const parser = window.SvgParser;
  const saved = parser.getTolerance();
  const m = bhElementMatrix(node);
  const scale = Math.max(1e-12, Math.hypot(m.a, m.b, m.c, m.d));
  const upm = meta?.upm || 1;
  const sample = (mm) => {
    parser.config({ tolerance: (mm * upm) / (4 * scale) });
    const points = [];
    for (const p of parser.polygonify(node).map((q) => bhApplyPointMatrix(q, m))) {
      if (!Number.isFinite(p.x) || !Number.isFinite(p.y)) return null;
      const last = points.at(-1);
      if (!last || Math.abs(last.x - p.x) > 1e-9 || Math.abs(last.y - p.y) > 1e-9) points.push(p);
    }
    if (points.length > 1 && Math.abs(points[0].x - points.at(-1).x) <= 1e-9 && Math.abs(points[0].y - points.at(-1).y) <= 1e-9) points.pop();
    return points.length >= 3 ? points : null;
  };
  try {
    let contour = sample(0.025);
    if (contour) {
      const box = bhPartPolyBBox(contour);
      const finer = Math.max(0.0005, Math.min(0.025, (box.maxY - box.minY) / upm / 2000));
      if (finer < 0.025) contour = sample(finer) ?? contour;
    }
    return contour;
  } finally {
    parser.config({ tolerance: saved });
  }
}

function bhInstallSourcePartBuilder() {
  const previous = window.buildIndependentWorkspace;
  if (typeof previous !== 'function' || previous.bhPhysicalPartBuilder) return;
  const wrapped = function buildIndependentWorkspace(...args) {
    return bhBuildPhysicalPartWorkspace() ?? previous(...args);
  };
  wrapped.bhPhysicalPartBuilder = true;
  window.buildIndependentWorkspace = wrapped;
}
