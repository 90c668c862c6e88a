// Workbench page code: open curves. Which subpaths of a drawable are open (closure is
// topological: only an explicit Z closes a subpath), samples and lengths of open curves, the
// test for a CUT contour that merely failed to close, which part owns an open GROOVE curve,
// and the pairing of open endpoints by nearest distance. Uses `SvgPathData`, `GeometryUtil`.

const BH_OPEN_CURVE_TOLERANCE = 0.01; // flattening tolerance of sampled open curves, drawing units

function bhReadPoints(text) {
  const numbers = String(text ?? '').trim().split(/[\s,]+/).filter((part) => part !== '').map(Number);
  const points = [];
  for (let i = 0; i + 1 < numbers.length; i += 2) points.push({ x: numbers[i], y: numbers[i + 1] });
  return points;
}

const bhAttrNumber = (element, name) => {
  const value = Number.parseFloat(element.getAttribute(name));
  return Number.isFinite(value) ? value : 0;
};

// The subpaths of a path as polylines in its own coordinates: {points, closed, drew}.
function bhPathSubpaths(path, tolerance = BH_OPEN_CURVE_TOLERANCE) {
  const { read, newPen, advance, absolute } = window.SvgPathData;
  const geometry = window.GeometryUtil;
  const subpaths = [];
  const pen = newPen();
  let current = null;
  let previous = '';
  let quadratic = null;
  let cubic = null;
  const begin = (x, y) => {
    current = { points: [{ x, y }], closed: false, drew: false };
    subpaths.push(current);
  };
  const addAfterFirst = (line) => {
    for (let i = 1; i < line.length; i++) current.points.push(line[i]);
    current.drew = true;
  };
  const reflect = (control) => ({ x: 2 * pen.x - control.x, y: 2 * pen.y - control.y });
  for (const segment of read(path.getAttribute('d') ?? '')) {
    const s = absolute(segment, pen);
    const letter = s.letter.toUpperCase();
    if (letter === 'M') {
      begin(s.x, s.y);
    } else if (letter === 'Z') {
      if (current) current.closed = true;
    } else {
      if (!current || current.closed) begin(pen.x, pen.y); // drawing on without a move
      const from = { x: pen.x, y: pen.y };
      const to = { x: letter === 'V' ? pen.x : s.x, y: letter === 'H' ? pen.y : s.y };
      if (letter === 'L' || letter === 'H' || letter === 'V') addAfterFirst([from, to]);
      else if (letter === 'Q') {
        quadratic = { x: s.x1, y: s.y1 };
        addAfterFirst(geometry.linearizeQuadratic(from, quadratic, to, tolerance));
      } else if (letter === 'T') {
        quadratic = previous === 'Q' || previous === 'T' ? reflect(quadratic) : from;
        addAfterFirst(geometry.linearizeQuadratic(from, quadratic, to, tolerance));
      } else if (letter === 'C') {
        cubic = { x: s.x2, y: s.y2 };
        addAfterFirst(geometry.linearizeCubic(from, { x: s.x1, y: s.y1 }, cubic, to, tolerance));
      } else if (letter === 'S') {
        const first = previous === 'C' || previous === 'S' ? reflect(cubic) : from;
        cubic = { x: s.x2, y: s.y2 };
        addAfterFirst(geometry.linearizeCubic(from, first, cubic, to, tolerance));
      } else if (letter === 'A') {
        addAfterFirst(geometry.linearizeArc(from, to, s.r1, s.r2, s.angle, s.largeArc, s.sweep, tolerance));
      }
    }
    previous = letter;
    advance(segment, pen);
  }
  return subpaths;
}

function bhOpenSegment(start, end, m, fallback = false) {
  const a = bhApplyPointMatrix(start, m);
  const b = bhApplyPointMatrix(end, m);
  const finite = [a.x, a.y, b.x, b.y].every(Number.isFinite);
  return { start: a, end: b, endpointGapMm: finite ? Math.hypot(a.x - b.x, a.y - b.y) : null, topologicallyOpen: true, fallback };
}

function bhPathOpenSegments(path) {
  const m = bhElementMatrix(path);
  return bhPathSubpaths(path)
    .filter((subpath) => subpath.drew && !subpath.closed)
    .map((subpath) => bhOpenSegment(subpath.points[0], subpath.points.at(-1), m));
}

function bhDrawableOpenSegments(element) {
  const name = bhLocalName(element);
  if (name === 'line') {
    const start = { x: bhAttrNumber(element, 'x1'), y: bhAttrNumber(element, 'y1') };
    const end = { x: bhAttrNumber(element, 'x2'), y: bhAttrNumber(element, 'y2') };
    return [bhOpenSegment(start, end, bhElementMatrix(element))];
  }
  if (name === 'polyline') {
    const points = bhReadPoints(element.getAttribute('points'));
    return points.length >= 2 ? [bhOpenSegment(points[0], points.at(-1), bhElementMatrix(element))] : [];
  }
  if (name === 'path') return bhPathOpenSegments(element);
  return [];
}

// `count` points along the curve in drawing units, its own transform applied.
function bhOpenDrawableWorldSamples(element, count = 9) {
  const m = bhElementMatrix(element);
  const name = bhLocalName(element);
  let points;
  if (name === 'line') {
    const a = { x: bhAttrNumber(element, 'x1'), y: bhAttrNumber(element, 'y1') };
    const b = { x: bhAttrNumber(element, 'x2'), y: bhAttrNumber(element, 'y2') };
    points = [a, { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 }, b];
  } else if (name === 'polyline') {
    points = bhReadPoints(element.getAttribute('points'));
  } else if (name === 'path') {
    points = bhSamplePolylines(bhPathSubpaths(element).map((subpath) => subpath.points), Math.min(41, Math.max(3, count)));
  } else {
    return bhDrawableOpenSegments(element).flatMap((segment) => [
      segment.start,
      { x: (segment.start.x + segment.end.x) / 2, y: (segment.start.y + segment.end.y) / 2 },
      segment.end,
    ]);
  }
  return points.map((p) => bhApplyPointMatrix(p, m));
}

// `count` points at equal steps of the total length of the polylines (jumps between them are
// not length).
function bhSamplePolylines(polylines, count) {
  const pieces = [];
  let total = 0;
  for (const line of polylines) {
    for (let i = 1; i < line.length; i++) {
      const length = Math.hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
      pieces.push({ a: line[i - 1], b: line[i], from: total, length });
      total += length;
    }
  }
  if (pieces.length === 0) return polylines.flat().slice(0, 1);
  const samples = [];
  let at = 0;
  for (let k = 0; k < count; k++) {
    const target = count === 1 ? 0 : (total * k) / (count - 1);
    while (at < pieces.length - 1 && pieces[at].from + pieces[at].length < target) at++;
    const piece = pieces[at];
    const t = piece.length > 0 ? Math.min(1, Math.max(0, (target - piece.from) / piece.length)) : 0;
    samples.push({ x: piece.a.x + (piece.b.x - piece.a.x) * t, y: piece.a.y + (piece.b.y - piece.a.y) * t });
  }
  return samples;
}

function bhOpenDrawableWorldLengthMm(element, upm = meta?.upm || 1) {
  const samples = bhOpenDrawableWorldSamples(element, 33);
  let length = 0;
  for (let i = 1; i < samples.length; i++) length += Math.hypot(samples[i].x - samples[i - 1].x, samples[i].y - samples[i - 1].y);
  return length / upm;
}

// An open curve whose ends nearly meet around an area is a CUT contour that failed to close.
function bhOpenCurveLooksLikeBrokenClosed(element, upm = meta?.upm || 1) {
  const segments = bhDrawableOpenSegments(element);
  if (segments.length === 0) return false;
  const samples = bhOpenDrawableWorldSamples(element, 17);
  if (samples.length < 3) return false;
  let polygon = null;
  try {
    polygon = bhPartNodePolygon(element);
  } catch {
    polygon = null;
  }
  if (!polygon || !(Math.abs(window.GeometryUtil.polygonArea(polygon)) > 1e-9)) return false;
  const box = bhPartPolyBBox(samples);
  const diagonal = Math.hypot(box.maxX - box.minX, box.maxY - box.minY);
  const gaps = segments.map((segment) => segment.endpointGapMm).filter(Number.isFinite);
  if (gaps.length === 0) return false;
  return Math.min(...gaps) <= Math.max(0.08 * upm, 0.045 * diagonal);
}

// For each open candidate that is not a broken closed curve, the set of root polygons that
// holds most of its samples. Answers Map(candidate index → {setIndex, score}).
function bhClassifyOpenGrooveOwners(candidates, rootSetPolygons, upm = meta?.upm || 1) {
  const owners = new Map();
  const sets = rootSetPolygons.map((polygons) => polygons.filter((polygon) => Array.isArray(polygon) && polygon.length >= 3));
  candidates.forEach((element, index) => {
    if (bhDrawableOpenSegments(element).length === 0 || bhOpenCurveLooksLikeBrokenClosed(element, upm)) return;
    const samples = bhOpenDrawableWorldSamples(element, 11).filter((p) => Number.isFinite(p.x) && Number.isFinite(p.y));
    if (samples.length < 2) return;
    const scores = sets.map((polygons) => samples.filter((p) => polygons.some((polygon) => bhPointInPolygon(p, polygon))).length / samples.length);
    let best = -1;
    for (let s = 0; s < scores.length; s++) if (best < 0 || scores[s] > scores[best]) best = s;
    if (best < 0) return;
    let second = 0;
    for (let s = 0; s < scores.length; s++) if (s !== best) second = Math.max(second, scores[s]);
    if (scores[best] >= 0.72 && (second < 0.35 || scores[best] - second >= 0.25)) owners.set(index, { setIndex: best, score: scores[best] });
  });
  return owners;
}

// Repeatedly the closest remaining pair of points, its distance a gap; an odd point stays
// unpaired. Equal distances go to the pair (i, j) that comes first in index order, as a scan
// of all pairs would find it. A heap of each point's nearest unused neighbour (found on a grid)
// keeps this near n log n instead of cubic.
function bhPairEndpointGaps(points) {
  const finite = [];
  points.forEach((p) => {
    if (Number.isFinite(p?.x) && Number.isFinite(p?.y)) finite.push(p);
  });
  const count = finite.length;
  if (count < 2) return [];
  const box = bhPartPolyBBox(finite);
  const side = Math.max(1, Math.ceil(Math.sqrt(count)));
  const cell = Math.max((box.maxX - box.minX) / side, (box.maxY - box.minY) / side) || 1;
  const cols = Math.max(1, Math.ceil((box.maxX - box.minX) / cell) + 1);
  const rows = Math.max(1, Math.ceil((box.maxY - box.minY) / cell) + 1);
  const cellOf = (p) => [Math.min(cols - 1, Math.floor((p.x - box.minX) / cell)), Math.min(rows - 1, Math.floor((p.y - box.minY) / cell))];
  const grid = new Map();
  finite.forEach((p, i) => {
    const [c, r] = cellOf(p);
    const key = r * cols + c;
    if (!grid.has(key)) grid.set(key, []);
    grid.get(key).push(i);
  });
  const used = new Uint8Array(count);

  const nearest = (i) => {
    const p = finite[i];
    const [c0, r0] = cellOf(p);
    let best = -1;
    let bestD = Infinity;
    const maxRing = Math.max(cols, rows);
    for (let ring = 0; ring <= maxRing; ring++) {
      for (let r = r0 - ring; r <= r0 + ring; r++) {
        if (r < 0 || r >= rows) continue;
        for (let c = c0 - ring; c <= c0 + ring; c++) {
          if (c < 0 || c >= cols || (Math.abs(r - r0) !== ring && Math.abs(c - c0) !== ring)) continue;
          for (const j of grid.get(r * cols + c) ?? []) {
            if (j === i || used[j]) continue;
            const d = Math.hypot(p.x - finite[j].x, p.y - finite[j].y);
            if (d < bestD || (d === bestD && j < best)) [best, bestD] = [j, d];
          }
        }
      }
      // Every point beyond this ring lies farther than ring · cell.
      if (best >= 0 && bestD < ring * cell) break;
    }
    return best < 0 ? null : [bestD, i, best];
  };

  const before = (x, y) => x[0] < y[0] || (x[0] === y[0] && (Math.min(x[1], x[2]) - Math.min(y[1], y[2]) || Math.max(x[1], x[2]) - Math.max(y[1], y[2])) < 0);
  const heap = [];
  const push = (entry) => {
    heap.push(entry);
    for (let k = heap.length - 1; k > 0; ) {
      const up = (k - 1) >> 1;
      if (!before(heap[k], heap[up])) break;
      [heap[k], heap[up]] = [heap[up], heap[k]];
      k = up;
    }
  };
  const pop = () => {
    const top = heap[0];
    const last = heap.pop();
    if (heap.length > 0) {
      heap[0] = last;
      for (let k = 0; ; ) {
        const l = 2 * k + 1;
        const r = l + 1;
        let m = k;
        if (l < heap.length && before(heap[l], heap[m])) m = l;
        if (r < heap.length && before(heap[r], heap[m])) m = r;
        if (m === k) break;
        [heap[k], heap[m]] = [heap[m], heap[k]];
        k = m;
      }
    }
    return top;
  };
  for (let i = 0; i < count; i++) {
    const entry = nearest(i);
    if (entry) push(entry);
  }
  const pairs = [];
  while (heap.length > 0) {
    const [d, i, j] = pop();
    if (used[i]) continue;
    if (used[j]) {
      const fresh = nearest(i);
      if (fresh) push(fresh);
      continue;
    }
    used[i] = 1;
    used[j] = 1;
    const [a, b] = i < j ? [i, j] : [j, i];
    pairs.push({ a: finite[a], b: finite[b], gap: d });
  }
  return pairs;
}
