// The mounting editor's checks of native frame answers, as the pages apply them before they
// use an answer. Each returns the page's error text, or null when the answer passes.

const finiteCoordinate = (v) => typeof v === 'number' && Number.isFinite(v) && Math.abs(v) <= 1e9;
const optionalBoolean = (point, key) => !(key in point) || typeof point[key] === 'boolean';
const RAIL_FLAGS = ['terminal', 'anchor', 'freeEnd', 'junction', 'corner', 'minFill', 'offAxis', 'railDistributed'];

function railPointOk(p, flags = RAIL_FLAGS) {
  if (!p || typeof p !== 'object' || !finiteCoordinate(p.x) || !finiteCoordinate(p.y)) return false;
  if (!flags.every((key) => optionalBoolean(p, key))) return false;
  return !('endDistance' in p) || (Number.isFinite(p.endDistance) && p.endDistance >= 0);
}

function ascendingByHeight(points) {
  for (let i = 1; i < points.length; i += 1) {
    const a = points[i - 1];
    const b = points[i];
    if (b.y < a.y || (b.y === a.y && b.x < a.x)) return false;
  }
  return true;
}

// Heights: 1 to 100 finite numbers, strictly ascending, each within 0.02 of the band.
export function checkRailHeights(answer, { profile, boundsY, boundsHeight }) {
  const lo = boundsY + profile / 2;
  const hi = boundsY + boundsHeight - profile / 2;
  const ok =
    Array.isArray(answer) && answer.length >= 1 && answer.length <= 100 &&
    answer.every((v, i) => Number.isFinite(v) && v >= lo - 0.02 && v <= hi + 0.02 && (i === 0 || v > answer[i - 1]));
  return ok ? null : 'Invalid native rail heights';
}

// Choices: one entry per item, valid rail points in ascending (y, x) order.
export function checkFrameChoices(answer, items) {
  const ok =
    Array.isArray(answer) && answer.length === items.length &&
    answer.every((entry) => Array.isArray(entry) && entry.length <= 200000 && entry.every((p) => railPointOk(p)) &&
      ascendingByHeight(entry));
  return ok ? null : 'Invalid native frame choices';
}

// Rail selection: null, or one ascending list per group, six finite scores and two candidate rows.
export function checkRailSelection(answer, request) {
  if (answer === null) return null;
  const heights = request.candidates.map((c) => c.y);
  const rows = answer?.rows;
  const ok =
    Array.isArray(answer.chosen) && answer.chosen.length === request.groups.length &&
    answer.chosen.every((entry) => Array.isArray(entry) && entry.length <= 200000 &&
      entry.every((p) => railPointOk(p, RAIL_FLAGS.slice(0, 7))) && ascendingByHeight(entry)) &&
    Array.isArray(answer.score) && answer.score.length === 6 && answer.score.every(Number.isFinite) &&
    Array.isArray(rows) && rows.length === 2 && rows.every(Number.isFinite) && rows[1] > rows[0] &&
    rows.every((y) => heights.includes(y)) && (!request.auto || rows[1] - rows[0] >= request.profile + 0.1);
  return ok ? null : 'Invalid native rail selection';
}

// Rail candidates: one list per query of one row per group; valid points, at most 200,000.
export function checkRailCandidates(answer, request) {
  let count = 0;
  const flags = ['terminal', 'anchor', 'freeEnd', 'offAxis'];
  const ok =
    Array.isArray(answer?.rows) && answer.rows.length === request.queries.length &&
    answer.rows.every((rows) => Array.isArray(rows) && rows.length === request.groups.length &&
      rows.every((row) => Array.isArray(row?.points) && Array.isArray(row?.extra) &&
        [...row.points, ...row.extra].every((p) => {
          count += 1;
          return railPointOk(p, flags);
        })));
  return ok && count <= 200000 ? null : 'Invalid native rail candidates';
}

// The point of a plan at an arc position, as the page measures it.
function planPointAt(plan, pos) {
  const [points, ls] = plan;
  let j = 1;
  while (j < ls.length - 1 && ls[j] < pos) j += 1;
  if (ls.length < 2) return points[0];
  const step = ls[j] - ls[j - 1] || 1;
  const t = (pos - ls[j - 1]) / step;
  return { x: points[j - 1].x + t * (points[j].x - points[j - 1].x), y: points[j - 1].y + t * (points[j].y - points[j - 1].y) };
}

// Placement features: one answer per item, corners and curved per plan, nodes of two hits or
// more whose positions lie on their plans near the node.
export function checkPlacementFeatures(answer, request) {
  let count = 0;
  const pointOk = (p) => p && finiteCoordinate(p.x) && finiteCoordinate(p.y) && Object.keys(p).length === 2;
  const ok =
    Array.isArray(answer) && answer.length === request.items.length &&
    answer.every((item, i) => {
      const plans = request.items[i][0];
      const length = (k) => plans[k][2];
      return Array.isArray(item.corners) && item.corners.length === plans.length &&
        item.corners.every((list, k) => Array.isArray(list) &&
          list.every((c) => (count += 1) && Number.isFinite(c) && c >= 0 && c <= length(k) + 1e-7)) &&
        Array.isArray(item.curved) && item.curved.length === plans.length &&
        item.curved.every((list) => Array.isArray(list) && list.every((p) => (count += 1) && pointOk(p))) &&
        Array.isArray(item.nodes) && item.nodes.every((node) => {
          count += 1 + (node.hits?.length ?? 0);
          return pointOk(node.q) && Array.isArray(node.hits) && node.hits.length >= 2 &&
            node.hits.every((hit) => {
              if (Object.keys(hit).length !== 2 || !Number.isInteger(hit.index) || hit.index < 0 ||
                hit.index >= plans.length) return false;
              const l = length(hit.index);
              const scale = Math.max(1, l);
              if (!Number.isFinite(hit.pos) || hit.pos < 0 || hit.pos > l + 1e-7 * scale) return false;
              const at = planPointAt(plans[hit.index], hit.pos);
              return Math.hypot(at.x - node.q.x, at.y - node.q.y) <= 0.002 + 2e-7 * scale;
            });
        });
    });
  return ok && count <= 200000 ? null : 'Invalid native placement features';
}

// A brace as the editor accepts it: both ends on their rails (half a profile in from the
// ends), a hidden share in [0, 1], optional flags, an owner among the sent letters and a
// cost of at least 0.
function braceOk(brace, request) {
  const { width: w, railEnds: [top, bottom] } = request.shape;
  const onRail = (x, ends) => Number.isFinite(x) && x >= ends.left + w / 2 - 1e-7 && x <= ends.right - w / 2 + 1e-7;
  const owners = new Set(request.parts.map((part) => part.owner));
  return Boolean(brace) && typeof brace === 'object' && !Array.isArray(brace) &&
    onRail(brace.topX, top) && onRail(brace.bottomX, bottom) &&
    Number.isFinite(brace.hiddenFraction) && brace.hiddenFraction >= 0 && brace.hiddenFraction <= 1 &&
    ['structural', 'strokeSupport'].every((key) => !(key in brace) || typeof brace[key] === 'boolean') &&
    (!('owner' in brace) || owners.has(brace.owner)) &&
    (!('cost' in brace) || (Number.isFinite(brace.cost) && brace.cost >= 0));
}

// Brace plan: at most 100 valid braces with non-empty, distinct string ids.
export function checkBracePlan(answer, request) {
  const ids = new Set();
  const ok = Array.isArray(answer) && answer.length <= 100 && answer.every((brace) => {
    if (!braceOk(brace, request) || typeof brace.id !== 'string' || brace.id === '' || ids.has(brace.id)) return false;
    ids.add(brace.id);
    return true;
  });
  return ok ? null : 'Invalid native brace plan';
}

// An added brace: null (no room) or one valid brace.
export function checkAddedBrace(answer, request) {
  return answer === null || braceOk(answer, request) ? null : 'Invalid native added brace';
}

// Brace owners: sent owners only.
export function checkBraceOwners(answer, request) {
  const owners = new Set(request.parts.map((part) => part.owner));
  return Array.isArray(answer) && answer.every((owner) => owners.has(owner)) ? null : 'Invalid native brace owners';
}

// Frame traces: one list of components per item; for a prepared item at most 16 × its
// centreline points of components, of paths and of path points, every point within the
// centrelines' box (widened by 1e-7); for an item with runs the runs' counts and points.
export function checkFrameTraces(answer, request) {
  if (!Array.isArray(answer) || answer.length !== request.items.length) return 'Invalid native frame traces';
  for (let i = 0; i < answer.length; i += 1) {
    const item = request.items[i];
    const prepared = Boolean(item.prepare);
    const linePoints = prepared ? item.prepare.lines.flat() : [];
    const runPoints = prepared ? [] : (item.runs ?? []).flat();
    const limit = prepared ? 16 * linePoints.length : (item.runs ?? []).length;
    const pointLimit = prepared ? 16 * linePoints.length : 2 * runPoints.length;
    const xs = linePoints.map((p) => p.x);
    const ys = linePoints.map((p) => p.y);
    const box = { x0: Math.min(...xs) - 1e-7, x1: Math.max(...xs) + 1e-7, y0: Math.min(...ys) - 1e-7, y1: Math.max(...ys) + 1e-7 };
    const pointOk = (p) => p && Number.isFinite(p.x) && Number.isFinite(p.y) && (prepared
      ? p.x >= box.x0 && p.x <= box.x1 && p.y >= box.y0 && p.y <= box.y1
      : runPoints.some((q) => q.x === p.x && q.y === p.y));
    const components = answer[i];
    if (!Array.isArray(components) || components.length > limit) return 'Invalid native frame components';
    let paths = 0;
    let points = 0;
    for (const component of components) {
      if (!Number.isFinite(component?.maximum) || component.maximum < 0 || !Array.isArray(component.paths) ||
        component.paths.length === 0 || (paths += component.paths.length) > limit) return 'Invalid native frame component';
      for (const path of component.paths) {
        if (!Array.isArray(path) || path.length < 2 || (points += path.length) > pointLimit || !path.every(pointOk))
          return 'Invalid native frame path';
      }
    }
  }
  return null;
}

const lengthMatches = (piece) => Number.isFinite(piece.lengthMm) && piece.lengthMm > 0.1 &&
  Math.abs(piece.lengthMm - Math.hypot(piece.b.x - piece.a.x, piece.b.y - piece.a.y)) <= 1e-7 * Math.max(1, piece.lengthMm);
const finitePoint = (p) => p && Number.isFinite(p.x) && Number.isFinite(p.y);

// Frame pieces: one list per path, at most 200,000 pieces each, lengths that match their ends.
export function checkFramePieces(answer, request) {
  if (!Array.isArray(answer) || answer.length !== request.paths.length) return 'Invalid native frame pieces';
  if (!answer.every((list) => Array.isArray(list) && list.length <= 200000)) return 'Invalid native piece list';
  const ok = answer.every((list) => list.every((piece) => finitePoint(piece?.a) && finitePoint(piece?.b) && lengthMatches(piece)));
  return ok ? null : 'Invalid native piece geometry';
}

// Trimmed chains: one entry per chain, null or at most as many cuts as segments, indices
// increasing below the chain's length, four finite corners and a matching length.
export function checkFrameTrims(answer, request) {
  if (!Array.isArray(answer) || answer.length !== request.chains.length) return 'Invalid native frame trims';
  for (let c = 0; c < answer.length; c += 1) {
    const cuts = answer[c];
    if (cuts === null) continue;
    if (!Array.isArray(cuts) || cuts.length > request.chains[c].length) return 'Invalid native frame cut';
    let previous = -1;
    for (const cut of cuts) {
      const ok = Number.isInteger(cut?.index) && cut.index > previous && cut.index < request.chains[c].length &&
        finitePoint(cut.a) && finitePoint(cut.b) && Array.isArray(cut.poly) && cut.poly.length === 4 &&
        cut.poly.every(finitePoint) && lengthMatches(cut);
      if (!ok) return 'Invalid native frame geometry';
      previous = cut.index;
    }
  }
  return null;
}
