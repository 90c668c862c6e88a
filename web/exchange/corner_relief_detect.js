// Corner relief: the candidate corners of one source. The source's own composite (one copy,
// without any generated geometry) is parsed; its closed contours are nested by containment, and
// every inside corner of material (a corner where a contour turns against its own orientation)
// and every corner of a hole gets one relief record along the corner's bisector. In GROOVE mode
// only the groove walls (containment depth 1 and 2 modulo 4) are relieved.

const BH_PP_DRAWABLE_TAGS = new Set(['path', 'polygon', 'polyline', 'rect', 'circle', 'ellipse', 'line']);
const BH_PP_MIN_ANGLE_DEG = 2;
const BH_PP_MAX_CORNER_DEG = 178.5;

// The composite build without reliefs, frames or drilling holes: the layer this code wraps.
const bhPPPlainComposite = window.bhBuildComposite;

const bhPPIsReliefLine = (element) => element.getAttribute('data-brennholt-preprocess-corner-relief') === '1';
const bhPPIsGeneratedExtra = (element) => element.getAttribute('data-brennholt-plotter-frame') === '1' || element.getAttribute('data-brennholt-mounting-hole') === '1';

// Drawables of every source copy in document order, without relief lines and other generated
// geometry, keyed "{source id}::{copy index}" (a missing copy index counts "0"). Their positions
// in a list are the owner indices of the reliefs.
function bhPPOwnerIndex(root) {
  const index = new Map();
  for (const element of root.getElementsByTagName('*')) {
    if (!BH_PP_DRAWABLE_TAGS.has(bhLocalName(element))) continue;
    const id = element.getAttribute('data-brennholt-source-id');
    if (!id || bhPPIsReliefLine(element) || bhPPIsGeneratedExtra(element)) continue;
    const key = `${id}::${element.getAttribute('data-brennholt-copy-index') ?? '0'}`;
    let list = index.get(key);
    if (!list) index.set(key, (list = []));
    list.push(element);
  }
  return index;
}

function bhPPCurveToleranceMm() {
  const value = Number(document.getElementById('tol')?.value);
  return Number.isFinite(value) && value > 0 ? value : 0.05;
}

// Runs `action` with the part parser at the curve tolerance (the composite is in millimetres).
function bhPPWithCurveTolerance(action) {
  const parser = window.SvgParser;
  const saved = parser.getTolerance();
  parser.config({ tolerance: bhPPCurveToleranceMm() });
  try {
    return action();
  } finally {
    parser.config({ tolerance: saved });
  }
}

// Finite points without repeats closer than 1e-7; with more than `keepFrom` points a last point
// on the first is dropped too.
function bhPPCleanPolygon(points, keepFrom = 3) {
  const clean = [];
  for (const point of points ?? []) {
    if (!Number.isFinite(point?.x) || !Number.isFinite(point?.y)) continue;
    const last = clean[clean.length - 1];
    if (last && Math.hypot(point.x - last.x, point.y - last.y) < 1e-7) continue;
    clean.push({ x: point.x, y: point.y });
  }
  if (clean.length > keepFrom && Math.hypot(clean[0].x - clean.at(-1).x, clean[0].y - clean.at(-1).y) < 1e-7) clean.pop();
  return clean;
}

function bhPPSignedArea(points) {
  let twice = 0;
  for (let i = 0, j = points.length - 1; i < points.length; j = i++) twice += points[j].x * points[i].y - points[i].x * points[j].y;
  return twice / 2;
}

const bhPPToolRadius = (diameter) => Math.max(0.1, Number(diameter) === 0 ? 3 : Number(diameter)) / 2;

// One relief record of a corner; lengths along the unit bisector (bx, by) from the corner.
function bhPPReliefRecord({ target, kind, owner, vertex, angle, corner, bisector, diameter }) {
  const R = bhPPToolRadius(diameter);
  const tangentReach = R / Math.sin((angle * Math.PI) / 360);
  const endCenter = tangentReach + BH_PP_EXTRA_MM + R;
  return {
    key: `${target}:${owner}:v${vertex}`,
    target,
    kind,
    ownerLocalIndex: owner,
    vertexIndex: vertex,
    angleDeg: angle,
    cornerX: corner.x,
    cornerY: corner.y,
    bx: bisector.x,
    by: bisector.y,
    x1: corner.x + bisector.x * R,
    y1: corner.y + bisector.y * R,
    x2: corner.x + bisector.x * endCenter,
    y2: corner.y + bisector.y * endCenter,
    toolRadiusMm: R,
    startOffsetMm: R,
    tangentReachMm: tangentReach,
    extraReachMm: BH_PP_EXTRA_MM,
    endExtraRadiusMm: R,
    endCenterMm: endCenter,
    centerlineLengthMm: Math.max(0, endCenter - R),
    physicalStartMm: 0,
    physicalEndMm: endCenter + R,
    reliefModel: BH_PP_MODEL,
    enabled: true,
  };
}

// The relieved corners of one cleaned polygon.
function bhPPPolygonCorners(polygon, hole, maxAngle) {
  const area = bhPPSignedArea(polygon);
  const corners = [];
  const n = polygon.length;
  for (let i = 0; i < n; i++) {
    const p = polygon[i];
    const prev = polygon[(i - 1 + n) % n];
    const next = polygon[(i + 1) % n];
    const la = Math.hypot(prev.x - p.x, prev.y - p.y);
    const lb = Math.hypot(next.x - p.x, next.y - p.y);
    if (la < 1e-9 || lb < 1e-9) continue;
    const a = { x: (prev.x - p.x) / la, y: (prev.y - p.y) / la };
    const b = { x: (next.x - p.x) / lb, y: (next.y - p.y) / lb };
    const angle = (Math.acos(bhPPClamp(a.x * b.x + a.y * b.y, -1, 1)) * 180) / Math.PI;
    if (!(angle > BH_PP_MIN_ANGLE_DEG && angle < BH_PP_MAX_CORNER_DEG && angle <= maxAngle + 1e-9)) continue;
    const turn = -a.x * b.y + a.y * b.x;
    const signed = turn * area;
    if (hole ? !(signed > 1e-8) : !(signed < -1e-8)) continue;
    const sx = a.x + b.x;
    const sy = a.y + b.y;
    const length = Math.hypot(sx, sy);
    if (!(length > 0)) continue;
    if (!(Math.sin((angle * Math.PI) / 360) > 1e-6)) continue;
    corners.push({ vertex: i, angle, corner: { x: p.x, y: p.y }, bisector: { x: sx / length, y: sy / length } });
  }
  return corners;
}

function bhPPDetectCandidates(source) {
  if (!source) throw new Error('PREPROCESS: source missing');
  const cfg = bhPPCfg(source);
  const target = bhPPTarget(source);
  let root;
  try {
    const text = bhPPPlainComposite([{ ...source, qty: 1, enabled: true }]);
    root = window.BrennholtSvg.parse(text).documentElement;
  } catch {
    throw new Error('PREPROCESS: source SVG parse error');
  }
  if (bhLocalName(root) !== 'svg') throw new Error('PREPROCESS: source SVG parse error');
  const owners = bhPPOwnerIndex(root).get(`${source.id}::0`) ?? [];
  const reliefs = [];
  bhPPWithCurveTolerance(() => {
    const forest = bhBuildGrooveContainmentForest(owners, 1);
    const walk = [];
    for (const tree of forest) bhTreeWalk(tree, 0, (node, depth) => walk.push([node.source, depth]));
    for (const [owner, depth] of walk) {
      const cycle = depth % 4;
      if (target === 'groove' && cycle !== 1 && cycle !== 2) continue;
      const polygon = bhPPCleanPolygon(bhPartNodePolygon(owners[owner]), 3);
      if (polygon.length < 3 || Math.abs(bhPPSignedArea(polygon)) < 1e-9) continue;
      const hole = target === 'groove' ? cycle === 2 : depth % 2 === 1;
      for (const corner of bhPPPolygonCorners(polygon, hole, cfg.maxAngleDeg)) {
        reliefs.push(bhPPReliefRecord({ target, kind: hole ? 'HOLE' : 'BODY', owner, diameter: cfg.toolDiameterMm, ...corner }));
      }
    }
  });
  return reliefs;
}
