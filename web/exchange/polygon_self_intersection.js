// The page's own self-intersection test of a closed outline, with the rule and the answer of
// the native polygon preflight: the first zero-length edge, or the first pair of non-adjacent
// edges that cross or touch, everything within 1e-8. Edge i runs from point i to point i + 1,
// the last one back to point 0; a closing point that repeats the first is dropped. Answers
// {edgeA, edgeB, degenerate} or null. The corner-relief merge checks its contours with it and
// the irregular-nesting instance builder checks its proxies.
//
// Pairs are compared in the order (0, 2), (0, 3), …, (1, 3), …, and the first hit is the
// answer. Large outlines find their candidate pairs through a grid of edge boxes and keep that
// order, so the answer is the one of the full comparison.

const BH_PREFLIGHT_EPS = 1e-8;
const BH_PREFLIGHT_MAX_POINTS = 100000;
const BH_PREFLIGHT_MAX_COORDINATE = 1e9;
const BH_PREFLIGHT_GRID_FROM = 64; // edges; below this every pair is compared

function bhPreflightPoints(points) {
  if (!Array.isArray(points) && !(points && typeof points.length === 'number')) throw new Error('Invalid preflight coordinate');
  if (points.length > BH_PREFLIGHT_MAX_POINTS) throw new Error('Preflight point limit');
  const read = [];
  for (const point of points) {
    const x = Number(Array.isArray(point) ? point[0] : point?.x);
    const y = Number(Array.isArray(point) ? point[1] : point?.y);
    if (!Number.isFinite(x) || !Number.isFinite(y) || Math.abs(x) > BH_PREFLIGHT_MAX_COORDINATE || Math.abs(y) > BH_PREFLIGHT_MAX_COORDINATE) {
      throw new Error('Invalid preflight coordinate');
    }
    read.push({ x, y });
  }
  return read;
}

const bhOrient = (p, q, r) => (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);

function bhWithinWidenedBox(p, a, b) {
  const e = BH_PREFLIGHT_EPS;
  return p.x >= Math.min(a.x, b.x) - e && p.x <= Math.max(a.x, b.x) + e && p.y >= Math.min(a.y, b.y) - e && p.y <= Math.max(a.y, b.y) + e;
}

// Edges ab and cd cross properly or touch.
function bhEdgesMeet(a, b, c, d) {
  const e = BH_PREFLIGHT_EPS;
  if (Math.max(a.x, b.x) + e < Math.min(c.x, d.x) || Math.max(c.x, d.x) + e < Math.min(a.x, b.x)) return false;
  if (Math.max(a.y, b.y) + e < Math.min(c.y, d.y) || Math.max(c.y, d.y) + e < Math.min(a.y, b.y)) return false;
  const o1 = bhOrient(a, b, c);
  const o2 = bhOrient(a, b, d);
  const o3 = bhOrient(c, d, a);
  const o4 = bhOrient(c, d, b);
  const opposite = (p, q) => (p > e && q < -e) || (p < -e && q > e);
  if (opposite(o1, o2) && opposite(o3, o4)) return true;
  return (
    (Math.abs(o1) <= e && bhWithinWidenedBox(c, a, b)) ||
    (Math.abs(o2) <= e && bhWithinWidenedBox(d, a, b)) ||
    (Math.abs(o3) <= e && bhWithinWidenedBox(a, c, d)) ||
    (Math.abs(o4) <= e && bhWithinWidenedBox(b, c, d))
  );
}

// Later edges j > i + 1 whose widened boxes may meet edge i's, in increasing order.
function bhEdgeCandidateIndex(points) {
  const n = points.length;
  if (n < BH_PREFLIGHT_GRID_FROM) {
    return (i) => {
      const list = [];
      for (let j = i + 2; j < n; j++) list.push(j);
      return list;
    };
  }
  const e = BH_PREFLIGHT_EPS;
  const boxes = new Float64Array(4 * n);
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (let i = 0; i < n; i++) {
    const a = points[i];
    const b = points[(i + 1) % n];
    boxes[4 * i] = Math.min(a.x, b.x) - e;
    boxes[4 * i + 1] = Math.min(a.y, b.y) - e;
    boxes[4 * i + 2] = Math.max(a.x, b.x) + e;
    boxes[4 * i + 3] = Math.max(a.y, b.y) + e;
    minX = Math.min(minX, boxes[4 * i]);
    minY = Math.min(minY, boxes[4 * i + 1]);
    maxX = Math.max(maxX, boxes[4 * i + 2]);
    maxY = Math.max(maxY, boxes[4 * i + 3]);
  }
  const side = Math.max(1, Math.min(1024, Math.ceil(Math.sqrt(n))));
  const cw = (maxX - minX) / side || 1;
  const ch = (maxY - minY) / side || 1;
  const col = (x) => Math.min(side - 1, Math.max(0, Math.floor((x - minX) / cw)));
  const row = (y) => Math.min(side - 1, Math.max(0, Math.floor((y - minY) / ch)));
  const cells = new Map();
  const cellsOf = (i) => [col(boxes[4 * i]), col(boxes[4 * i + 2]), row(boxes[4 * i + 1]), row(boxes[4 * i + 3])];
  for (let i = 0; i < n; i++) {
    const [c0, c1, r0, r1] = cellsOf(i);
    for (let r = r0; r <= r1; r++) {
      for (let c = c0; c <= c1; c++) {
        const key = r * side + c;
        let list = cells.get(key);
        if (!list) cells.set(key, (list = []));
        list.push(i);
      }
    }
  }
  return (i) => {
    const [c0, c1, r0, r1] = cellsOf(i);
    const found = new Set();
    for (let r = r0; r <= r1; r++) {
      for (let c = c0; c <= c1; c++) {
        for (const j of cells.get(r * side + c) ?? []) if (j >= i + 2) found.add(j);
      }
    }
    return [...found].sort((a, b) => a - b);
  };
}

function __bhFindPolygonSelfIntersection(points) {
  const list = bhPreflightPoints(points);
  if (list.length < 2) return null;
  const first = list[0];
  const last = list[list.length - 1];
  if (Math.abs(first.x - last.x) <= BH_PREFLIGHT_EPS && Math.abs(first.y - last.y) <= BH_PREFLIGHT_EPS) list.pop();
  const n = list.length;
  if (n <= 2) return null;
  const candidates = bhEdgeCandidateIndex(list);
  for (let i = 0; i < n; i++) {
    const a = list[i];
    const b = list[(i + 1) % n];
    if (Math.abs(a.x - b.x) <= BH_PREFLIGHT_EPS && Math.abs(a.y - b.y) <= BH_PREFLIGHT_EPS) return { edgeA: i, edgeB: i, degenerate: true };
    for (const j of candidates(i)) {
      if (i === 0 && j === n - 1) continue; // adjacent through point 0
      if (bhEdgesMeet(a, b, list[j], list[(j + 1) % n])) return { edgeA: i, edgeB: j, degenerate: false };
    }
  }
  return null;
}
