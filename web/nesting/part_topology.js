// Workbench page code: the geometric topology of contours. Polygons of drawable elements in
// drawing units (their own transform applied), the "mostly inside" test, and the containment
// forest that decides which contour is material, groove or hole in GROOVE mode and for
// composite boxes. Uses `SvgParser`, `GeometryUtil` and `Matrix`.

// Finer contours of the mounting analysis, filled by the sign-frame code around its use of the
// forest; while an element has one, it stands in for the parser's polygon.
var bhMountContourCache = new Map();

function __velmoraCleanVectorPolygon(points) {
  if (!Array.isArray(points)) return null;
  const clean = points.filter((p) => Number.isFinite(p?.x) && Number.isFinite(p?.y)).map((p) => ({ x: p.x, y: p.y }));
  while (clean.length > 1 && clean[0].x === clean.at(-1).x && clean[0].y === clean.at(-1).y) clean.pop();
  return clean.length >= 3 ? clean : null;
}

function bhElementMatrix(element) {
  return window.Matrix.fromTransformText(element?.getAttribute?.('transform') ?? '');
}

function bhApplyPointMatrix(point, m) {
  return { x: m.a * point.x + m.c * point.y + m.e, y: m.b * point.x + m.d * point.y + m.f };
}

function bhTransformPolygon(points, transformText) {
  const m = window.Matrix.fromTransformText(transformText ?? '');
  return points.map((p) => bhApplyPointMatrix(p, m));
}

// The parser's polygon of the element (cleaned), in drawing units after its own transform.
function bhPartNodePolygon(element) {
  const cached = bhMountContourCache.get(element);
  if (cached) return cached;
  const polygon = __velmoraCleanVectorPolygon(window.SvgParser.polygonify(element));
  if (!polygon) return null;
  const m = bhElementMatrix(element);
  return m.isIdentity() ? polygon : polygon.map((p) => bhApplyPointMatrix(p, m));
}

function bhPartPolyBBox(points) {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const p of points) {
    if (p.x < minX) minX = p.x;
    if (p.x > maxX) maxX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.y > maxY) maxY = p.y;
  }
  return { minX, minY, maxX, maxY };
}

// Distance from a point to the nearest edge of a closed polygon.
function bhNearestBoundaryDistance(point, polygon) {
  let best = Infinity;
  for (let i = 0, j = polygon.length - 1; i < polygon.length; j = i++) {
    const a = polygon[j];
    const b = polygon[i];
    const dx = b.x - a.x;
    const dy = b.y - a.y;
    const lengthSquared = dx * dx + dy * dy;
    const t = lengthSquared > 0 ? Math.min(1, Math.max(0, ((point.x - a.x) * dx + (point.y - a.y) * dy) / lengthSquared)) : 0;
    best = Math.min(best, Math.hypot(point.x - (a.x + t * dx), point.y - (a.y + t * dy)));
  }
  return best;
}

// Even-odd ray cast to the right; a horizontal edge would divide by zero.
function bhPointInPolygon(point, polygon) {
  let inside = false;
  for (let i = 0, j = polygon.length - 1; i < polygon.length; j = i++) {
    const a = polygon[i];
    const b = polygon[j];
    if (a.y > point.y !== b.y > point.y) {
      const dy = b.y - a.y || 1e-18;
      if (point.x < ((b.x - a.x) * (point.y - a.y)) / dy + a.x) inside = !inside;
    }
  }
  return inside;
}

// At least 72 % of up to 24 sampled child vertices inside the parent, within the parent's box.
function bhPolygonMostlyInside(child, parent, upm = meta?.upm || 1, childBox = bhPartPolyBBox(child), parentBox = bhPartPolyBBox(parent)) {
  const eps = Math.max(1e-6, 0.002 * upm);
  if (childBox.minX < parentBox.minX - eps || childBox.maxX > parentBox.maxX + eps) return false;
  if (childBox.minY < parentBox.minY - eps || childBox.maxY > parentBox.maxY + eps) return false;
  const step = Math.max(1, Math.floor(child.length / 24));
  let tested = 0;
  let inside = 0;
  for (let i = 0; i < child.length; i += step) {
    tested++;
    if (bhPointInPolygon(child[i], parent)) inside++;
  }
  return tested > 0 && inside / tested >= 0.72;
}

function bhCompositeBucketKey(element) {
  const id = element?.getAttribute?.('data-brennholt-source-id');
  const copy = element?.getAttribute?.('data-brennholt-copy-index');
  if (!id || copy === null || copy === undefined || copy === '') return null;
  return `${id}::${copy}`;
}

function bhArchiveIndexForParserNode(element) {
  const text = element?.getAttribute?.('data-brennholt-source-order');
  if (text === null || text === undefined || !/^\d+$/.test(String(text).trim())) return null;
  return Number(text);
}

// Boxes on a uniform grid; a box covering too many cells is tried for every query.
function bhBoxGrid(boxes) {
  const all = boxes.reduce(
    (a, b) => (b ? { minX: Math.min(a.minX, b.minX), minY: Math.min(a.minY, b.minY), maxX: Math.max(a.maxX, b.maxX), maxY: Math.max(a.maxY, b.maxY) } : a),
    { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity },
  );
  const side = Math.max(1, Math.min(512, Math.ceil(Math.sqrt(boxes.length))));
  const cw = (all.maxX - all.minX) / side || 1;
  const ch = (all.maxY - all.minY) / side || 1;
  const col = (x) => Math.min(side - 1, Math.max(0, Math.floor((x - all.minX) / cw)));
  const row = (y) => Math.min(side - 1, Math.max(0, Math.floor((y - all.minY) / ch)));
  const cells = new Map();
  const everywhere = [];
  boxes.forEach((box, index) => {
    if (!box) return;
    const [c0, c1, r0, r1] = [col(box.minX), col(box.maxX), row(box.minY), row(box.maxY)];
    if ((c1 - c0 + 1) * (r1 - r0 + 1) > 64) {
      everywhere.push(index);
      return;
    }
    for (let r = r0; r <= r1; r++) {
      for (let c = c0; c <= c1; c++) {
        const key = r * side + c;
        let list = cells.get(key);
        if (!list) cells.set(key, (list = []));
        list.push(index);
      }
    }
  });
  // Indices of the boxes that may hold the point, in no particular order.
  return (x, y) => {
    const local = cells.get(row(y) * side + col(x));
    return local ? local.concat(everywhere) : everywhere;
  };
}

function bhSortByAreaDescending(nodes, areas) {
  return nodes.sort((a, b) => areas[b.source] - areas[a.source]);
}

// The geometric containment forest of the closed contours among `elements`: each contour's
// parent is the smallest larger contour that mostly contains it (the first in element order on
// equal areas); children and roots by falling area. Nodes are {source: element index, children}.
function bhBuildGrooveContainmentForest(elements, upm = meta?.upm || 1) {
  const polygons = [];
  const areas = [];
  const boxes = [];
  elements.forEach((element, index) => {
    let polygon = null;
    try {
      if (bhDrawableOpenSegments(element).length === 0) polygon = bhPartNodePolygon(element);
    } catch {
      polygon = null;
    }
    const area = polygon ? Math.abs(window.GeometryUtil.polygonArea(polygon)) : 0;
    if (polygon && area > 1e-9) {
      polygons[index] = polygon;
      areas[index] = area;
      boxes[index] = bhPartPolyBBox(polygon);
    }
  });
  const candidatesAt = bhBoxGrid(boxes);
  const nodes = [];
  for (let i = 0; i < elements.length; i++) if (polygons[i]) nodes[i] = { source: i, children: [] };
  const roots = [];
  for (let i = 0; i < elements.length; i++) {
    if (!polygons[i]) continue;
    const box = boxes[i];
    let parent = -1;
    for (const j of candidatesAt((box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2)) {
      if (j === i || !(areas[j] > areas[i] * (1 + 1e-10))) continue;
      if (parent >= 0 && (areas[j] > areas[parent] || (areas[j] === areas[parent] && j > parent))) continue;
      if (bhPolygonMostlyInside(polygons[i], polygons[j], upm, box, boxes[j])) parent = j;
    }
    if (parent >= 0) nodes[parent].children.push(nodes[i]);
    else roots.push(nodes[i]);
  }
  for (const node of nodes) if (node && node.children.length > 1) bhSortByAreaDescending(node.children, areas);
  return bhSortByAreaDescending(roots, areas);
}

// Depth first, parents before children.
function bhTreeWalk(node, depth, visitor) {
  const stack = [[node, depth]];
  while (stack.length > 0) {
    const [current, level] = stack.pop();
    visitor(current, level);
    const children = current.children ?? [];
    for (let i = children.length - 1; i >= 0; i--) stack.push([children[i], level + 1]);
  }
}

// Joins sets of integers; `find` answers a set's representative.
function bhUnionFind(count) {
  const parent = Array.from({ length: count }, (_, i) => i);
  const find = (x) => {
    while (parent[x] !== x) {
      parent[x] = parent[parent[x]];
      x = parent[x];
    }
    return x;
  };
  return {
    find,
    union(a, b) {
      const ra = find(a);
      const rb = find(b);
      if (ra !== rb) parent[Math.max(ra, rb)] = Math.min(ra, rb);
    },
  };
}
