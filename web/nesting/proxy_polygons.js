// Workbench page code: proxy polygons. The irregular-nesting engine packs one simple polygon per
// item, so every root of a strip (a single part, or a PRE-FILL cluster) is described by one
// outline: from its vector shapes (placed rigidly into sheet millimetres by the native side), or
// for a cluster from its raster with the holes filled. Also the checked wrappers of the native
// polygon services (vector proxy, proxy normalisation, proxy polygon, gap audit, preflight)
// and small polygon utilities. Clipper works on integers: millimetres × 1000 here.

const BH_PROXY_UNAVAILABLE = {
  proxyPolygon: 'Native proxy polygon is unavailable.',
  vectorProxy: 'Native vector proxy is unavailable.',
  normalize: 'Native proxy normalization is unavailable.',
  gapAudit: 'Native gap audit is unavailable.',
  preflight: 'Native polygon preflight is unavailable.',
};
const BH_PROXY_SCALE = 1000;
// Proxy calls of one preparation in flight at once: each is a round trip to the program, so
// hundreds of parts one after another spend most of their time waiting. They are made together
// (one request per task), and the answers of a group come in one task and start the next group
// in one request. Half the native side's live jobs, so another job of the page still finds room.
const BH_PROXY_CALLS_IN_FLIGHT = 8;

const bhProxyFinite = (value) => typeof value === 'number' && Number.isFinite(value);
const bhProxyWhole = (value) => Number.isInteger(value) && value >= 0;

// A call also stops when the prepared input it works for is replaced while it runs.
function bhProxyContextGuard() {
  const context = window.preclusterContext;
  return () => window.preclusterContext !== context;
}

// `together`: the call may travel with the others of its task (the many small calls of one
// preparation); a single large call goes on its own.
function bhProxyJob(prefix, command, request, unavailable, check, together = true) {
  return __velmoraRunRasterJob({ prefix, command, request, unavailable, isCancelled: bhProxyContextGuard(), check, together });
}

function bhCheckProxyPoints(points, message) {
  if (!Array.isArray(points)) throw new Error(message);
  for (const p of points) if (!bhProxyFinite(p?.x) || !bhProxyFinite(p?.y) || p.x < 0 || p.y < 0) throw new Error(message);
}

// Starts `start(item)` for every item of `list` in order, a few at a time, for a loop that takes
// the answers one by one in the same order, so its statuses, checks and first failure stay those
// of a loop that calls one after another. `stop()` drops the calls not yet started; an answer
// the loop never reaches is dropped quietly.
function bhProxyCallsAhead(list, start) {
  const queue = __velmoraCallQueue(BH_PROXY_CALLS_IN_FLIGHT);
  const answers = list.map((item) => queue.run(() => start(item)));
  for (const answer of answers) answer.catch(() => undefined);
  return { answers, stop: () => queue.clear() };
}

// --- native wrappers ---------------------------------------------------------------------------

function __velmoraNativeProxyPolygon(paths, cleaned) {
  const message = 'Invalid native proxy polygon';
  return bhProxyJob('pp-', 'native_proxy_polygon', { paths, cleaned }, BH_PROXY_UNAVAILABLE.proxyPolygon, (answer) => {
    if (answer === null) return null;
    if (!answer || !Array.isArray(answer.points) || answer.points.length === 0) throw new Error(message);
    if (!bhProxyFinite(answer.minX) || !bhProxyFinite(answer.minY)) throw new Error(message);
    if (answer.components !== paths.length || answer.usedHull !== paths.length > 1) throw new Error(message);
    bhCheckProxyPoints(answer.points, message);
    return { points: answer.points.map((p) => ({ x: p.x, y: p.y })), minX: answer.minX, minY: answer.minY, components: answer.components, usedHull: answer.usedHull };
  });
}

function __velmoraNativeVectorProxy(request) {
  const message = 'Invalid native vector proxy';
  const sources = request.candidates.filter((candidate) => candidate.area > 0).length;
  return bhProxyJob('vp-', 'native_vector_proxy', request, BH_PROXY_UNAVAILABLE.vectorProxy, (answer) => {
    if (answer === null) return null;
    const fields = ['absoluteMinXmm', 'absoluteMinYmm', 'width', 'height', 'rigidError'];
    if (!answer || !Array.isArray(answer.points) || answer.points.length < 3) throw new Error(message);
    if (answer.pointCount !== answer.points.length || answer.sourcePolygons !== sources || answer.vector !== true) throw new Error(message);
    if (fields.some((key) => !bhProxyFinite(answer[key]))) throw new Error(message);
    if (answer.width < 0 || answer.height < 0 || answer.rigidError < 0 || answer.rigidError > 1e-6) throw new Error(message);
    bhCheckProxyPoints(answer.points, message);
    return {
      points: answer.points.map((p) => ({ x: p.x, y: p.y })),
      absoluteMinXmm: answer.absoluteMinXmm,
      absoluteMinYmm: answer.absoluteMinYmm,
      width: answer.width,
      height: answer.height,
      sourcePolygons: answer.sourcePolygons,
      pointCount: answer.pointCount,
      vector: true,
      rigidError: answer.rigidError,
    };
  });
}

function bhCheckPreflightHit(hit, count, message) {
  if (hit === null) return null;
  if (!hit || !bhProxyWhole(hit.edgeA) || !bhProxyWhole(hit.edgeB) || typeof hit.degenerate !== 'boolean') throw new Error(message);
  if (hit.edgeA > hit.edgeB || hit.edgeB >= count || (hit.edgeA === hit.edgeB) !== hit.degenerate) throw new Error(message);
  return { edgeA: hit.edgeA, edgeB: hit.edgeB, degenerate: hit.degenerate };
}

function __velmoraNativeProxyNormalize(request) {
  const message = 'Invalid native proxy normalization';
  return bhProxyJob('pn-', 'native_proxy_normalize', request, BH_PROXY_UNAVAILABLE.normalize, (answer) => {
    if (answer === null) return null;
    if (!answer || !Array.isArray(answer.points) || answer.points.length < 3) throw new Error(message);
    if (!Array.isArray(answer.data) || answer.data.length !== answer.points.length) throw new Error(message);
    for (const pair of answer.data) {
      if (!Array.isArray(pair) || pair.length !== 2 || !bhProxyFinite(pair[0]) || !bhProxyFinite(pair[1]) || pair[0] < 0 || pair[1] < 0) throw new Error(message);
    }
    if (![answer.minX, answer.minY, answer.maxX, answer.maxY].every(bhProxyFinite) || answer.minX > answer.maxX || answer.minY > answer.maxY) throw new Error(message);
    if (answer.components !== request.paths.length || !bhProxyWhole(answer.selected) || answer.selected >= answer.components) throw new Error(message);
    if (answer.points.length !== request.paths[answer.selected].length) throw new Error(message);
    if (answer.points.some((p) => !bhProxyFinite(p?.x) || !bhProxyFinite(p?.y))) throw new Error(message);
    const hit = bhCheckPreflightHit(answer.hit ?? null, answer.points.length, message);
    return { ...answer, hit };
  });
}

// The layout's gaps measured by the native side: `request` is {placed [{points, rootIndex}],
// target, margin, boundaryOffset, stripHeight}; a minimum nothing gave is infinity.
function __velmoraNativeGapAudit(request) {
  const message = 'Invalid native gap audit';
  const count = request.placed.length;
  const roots = new Set(request.placed.map((entry) => entry.rootIndex));
  return bhProxyJob('ga-', 'native_gap_audit', request, BH_PROXY_UNAVAILABLE.gapAudit, (answer) => {
    if (!answer || typeof answer !== 'object') throw new Error(message);
    const minGap = answer.minGap ?? null;
    const minBoundary = answer.minBoundary ?? null;
    const pair = answer.pair ?? null;
    if (minGap !== null && (!bhProxyFinite(minGap) || minGap < 0)) throw new Error(message);
    if (minBoundary !== null && !bhProxyFinite(minBoundary)) throw new Error(message);
    if (!bhProxyWhole(answer.checked) || answer.checked > (count * (count - 1)) / 2) throw new Error(message);
    if (typeof answer.gapOk !== 'boolean' || typeof answer.marginOk !== 'boolean') throw new Error(message);
    if ((minBoundary === null) !== (count === 0) || (minGap === null) !== (answer.checked === 0)) throw new Error(message);
    if ((pair === null) !== (minGap === null)) throw new Error(message);
    if (pair !== null && (!Array.isArray(pair) || pair.length !== 2 || !pair.every((index) => roots.has(index)))) throw new Error(message);
    return {
      minGap: minGap ?? Infinity,
      minBoundary: minBoundary ?? Infinity,
      pair,
      checked: answer.checked,
      gapOk: answer.gapOk,
      marginOk: answer.marginOk,
    };
  }, false);
}

function __velmoraNativePolygonPreflight(points) {
  const finite = (points ?? []).filter((p) => bhProxyFinite(p?.x ?? p?.[0]) && bhProxyFinite(p?.y ?? p?.[1]));
  const pairs = finite.map((p) => (Array.isArray(p) ? [p[0], p[1]] : [p.x, p.y]));
  return bhProxyJob('pf-', 'native_polygon_preflight', { points: pairs }, BH_PROXY_UNAVAILABLE.preflight, (answer) =>
    bhCheckPreflightHit(answer ?? null, pairs.length, 'Invalid native polygon preflight'),
  );
}

// --- polygon utilities -------------------------------------------------------------------------

// How far the rings (flat [x0, y0, x1, y1, …] arrays) reach outside the proxy polygon (points
// {x, y} in the same frame): the largest distance of a ring point outside it to its edges, 0
// when every point lies inside or on it. The edges are kept in bands of height, so that a point
// meets the few edges of its own band first.
function bhProxyShortfallMm(points, rings) {
  const n = points.length;
  let [y0, y1] = [Infinity, -Infinity];
  for (const p of points) [y0, y1] = [Math.min(y0, p.y), Math.max(y1, p.y)];
  const count = Math.max(1, Math.ceil(Math.sqrt(n)));
  const height = (y1 - y0) / count || 1;
  const bandOf = (y) => Math.min(count - 1, Math.max(0, Math.floor((y - y0) / height)));
  const bands = Array.from({ length: count }, () => []);
  for (let i = 0; i < n; i++) {
    const [a, b] = [points[i], points[(i + 1) % n]];
    for (let band = bandOf(Math.min(a.y, b.y)); band <= bandOf(Math.max(a.y, b.y)); band++) bands[band].push(i);
  }
  const distanceTo = (x, y, i) => {
    const [a, b] = [points[i], points[(i + 1) % n]];
    return bhGapPointSegment(x, y, a.x, a.y, b.x, b.y);
  };
  let shortfall = 0;
  for (const ring of rings) {
    for (let k = 0; k + 1 < ring.length; k += 2) {
      const [x, y] = [ring[k], ring[k + 1]];
      const own = y >= y0 && y <= y1 ? bands[bandOf(y)] : null;
      if (own) {
        // Even-odd along +x: only the edges of the point's band can cross its row.
        let inside = false;
        for (const i of own) {
          const [a, b] = [points[i], points[(i + 1) % n]];
          if (a.y > y !== b.y > y && x < ((b.x - a.x) * (y - a.y)) / (b.y - a.y) + a.x) inside = !inside;
        }
        if (inside) continue;
        // A near edge of its own band that is no farther than the shortfall so far settles it.
        if (own.some((i) => distanceTo(x, y, i) <= shortfall)) continue;
      }
      let nearest = Infinity;
      for (let i = 0; i < n && nearest > shortfall; i++) nearest = Math.min(nearest, distanceTo(x, y, i));
      if (nearest > shortfall && nearest < Infinity) shortfall = nearest;
    }
  }
  return shortfall;
}

function __velmoraRotatedWH(w, h, angle) {
  const a = (Number(angle) * Math.PI) / 180;
  const c = Math.abs(Math.cos(a));
  const s = Math.abs(Math.sin(a));
  return { w: w * c + h * s, h: w * s + h * c };
}

// The group's own placement as six numbers; the browser consolidates anything but a plain
// matrix or translation.
function __velmoraParseRigidGroupMatrix(group) {
  const text = group?.getAttribute?.('transform');
  if (text === null || text === undefined || text.trim() === '') return [1, 0, 0, 1, 0, 0];
  const number = '[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?';
  const matrix = text.match(new RegExp(`^\\s*matrix\\(\\s*((?:${number}[\\s,]*){6})\\)\\s*$`));
  if (matrix) {
    const values = matrix[1].match(new RegExp(number, 'g')).map(Number);
    if (values.length === 6) return values;
  }
  const translate = text.match(new RegExp(`^\\s*translate\\(\\s*(${number})(?:[\\s,]+(${number}))?\\s*\\)\\s*$`));
  if (translate) return [1, 0, 0, 1, Number(translate[1]), translate[2] === undefined ? 0 : Number(translate[2])];
  try {
    const m = __velmoraSvgTransformMatrix(text);
    const values = [m.a, m.b, m.c, m.d, m.e, m.f];
    if (values.every(Number.isFinite)) return values;
  } catch {
    // reported below
  }
  throw new Error(`Unsupported group transform for VECTOR proxy: ${text}`);
}

// Finite points; the closing repeat dropped; SVGnest's clean-up taken when it keeps a polygon.
function bhProxyCleanPolygon(points) {
  const finite = (points ?? []).filter((p) => bhProxyFinite(p?.x) && bhProxyFinite(p?.y)).map((p) => ({ x: p.x, y: p.y }));
  if (finite.length < 3) return null;
  if (finite.length > 3 && Math.abs(finite[0].x - finite.at(-1).x) <= 1e-7 && Math.abs(finite[0].y - finite.at(-1).y) <= 1e-7) finite.pop();
  let clean = finite;
  const cleaner = window.SvgNest?.cleanPolygon;
  if (typeof cleaner === 'function') {
    const cleaned = cleaner(finite);
    if (Array.isArray(cleaned) && cleaned.length >= 3) clean = cleaned.map((p) => ({ x: p.x, y: p.y }));
  }
  return clean.length >= 3 ? clean : null;
}

function bhProxySignedArea(points) {
  if (typeof window.GeometryUtil?.polygonArea === 'function') return window.GeometryUtil.polygonArea(points);
  let sum = 0;
  for (let i = 0, j = points.length - 1; i < points.length; j = i++) sum += (points[j].x + points[i].x) * (points[j].y - points[i].y);
  return sum / 2;
}

async function __velmoraBuildVectorProxyFromGroup(group) {
  const solids = [...(group?.children ?? [])].filter((child) => child.getAttribute('data-velmora-solid') === '1');
  if (solids.length === 0) return null;
  const candidates = [];
  for (const child of solids) {
    let polygon;
    try {
      polygon = window.SvgParser.polygonify(child);
    } catch (error) {
      console.warn('VECTOR polygonify failed', error);
      continue;
    }
    const clean = bhProxyCleanPolygon(polygon);
    if (!clean) continue;
    candidates.push({ points: clean.map((p) => [p.x, p.y]), area: Math.abs(bhProxySignedArea(clean)) });
  }
  if (!candidates.some((candidate) => candidate.area > 0)) return null;
  const matrix = __velmoraParseRigidGroupMatrix(group);
  const upm = Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1;
  return __velmoraNativeVectorProxy({ candidates, matrix, upm });
}

function bhProxyGroups(workspace) {
  return [...workspace.children].filter((child) => String(child.localName).toLowerCase() === 'g' && !child.classList.contains('bin'));
}

async function __velmoraPrepareVectorParts(workspace) {
  const groups = bhProxyGroups(workspace);
  const parts = [];
  let totalPoints = 0;
  const ahead = bhProxyCallsAhead(groups, __velmoraBuildVectorProxyFromGroup);
  try {
    for (let index = 0; index < groups.length; index++) {
      window.safeStatus?.(`VECTOR proxy: ${index + 1}/${groups.length}…`);
      const group = groups[index];
      const proxy = await ahead.answers[index];
      if (!proxy || proxy.points.length < 3) throw new Error(`VECTOR proxy failed for part ${index}`);
      const part = {
        index,
        group,
        parent: null,
        x: proxy.absoluteMinXmm,
        y: proxy.absoluteMinYmm,
        w: proxy.width,
        h: proxy.height,
        areaMm2: Math.abs(bhProxySignedArea(proxy.points)),
        vectorProxy: proxy,
        vectorOnly: true,
        holeCount: group.querySelectorAll('[data-velmora-hole="1"]').length,
      };
      __velmoraAttachSourceGeometryHash(part);
      parts.push(part);
      totalPoints += proxy.pointCount ?? proxy.points.length;
    }
  } finally {
    ahead.stop();
  }
  return { parts, totalPoints, avgPoints: parts.length > 0 ? totalPoints / parts.length : 0 };
}

async function __velmoraBuildVectorTivverProxy(root) {
  const proxy = root?.vectorOnly && root.vectorProxy ? root.vectorProxy : await __velmoraBuildVectorProxyFromGroup(root?.group);
  if (!proxy || !Array.isArray(proxy.points) || proxy.points.length < 3) return null;
  return {
    root,
    points: proxy.points.map((p) => ({ x: p.x, y: p.y })),
    absoluteMinXmm: proxy.absoluteMinXmm,
    absoluteMinYmm: proxy.absoluteMinYmm,
    width: proxy.width,
    height: proxy.height,
    components: 1,
    usedHull: false,
    vector: true,
    pointCount: proxy.pointCount ?? proxy.points.length,
    rigidError: proxy.rigidError,
  };
}

async function __velmoraMaskToLargestPolygon(mask, w, h, resMm, preparedRuns) {
  const rows = preparedRuns ?? __velmoraMaskRuns(mask, w, h);
  const Clipper = window.ClipperLib;
  const rectangles = [];
  rows.forEach((row, y) => {
    for (const [start, end] of row ?? []) {
      const x0 = Math.round(start * resMm * BH_PROXY_SCALE);
      const x1 = Math.round((end + 1) * resMm * BH_PROXY_SCALE);
      const y0 = Math.round(y * resMm * BH_PROXY_SCALE);
      const y1 = Math.round((y + 1) * resMm * BH_PROXY_SCALE);
      rectangles.push([
        { X: x0, Y: y0 },
        { X: x1, Y: y0 },
        { X: x1, Y: y1 },
        { X: x0, Y: y1 },
      ]);
    }
  });
  if (rectangles.length === 0) return null;
  const clipper = new Clipper.Clipper();
  clipper.AddPaths(rectangles, Clipper.PolyType.ptSubject, true);
  const union = new Clipper.Paths();
  clipper.Execute(Clipper.ClipType.ctUnion, union, Clipper.PolyFillType.pftNonZero, Clipper.PolyFillType.pftNonZero);
  if (union.length === 0) return null;
  const cleaned = union.length === 1 ? Clipper.Clipper.CleanPolygon(union[0], Math.max(200, resMm * 350)) : [];
  const toMm = (path) => path.map((p) => [p.X / BH_PROXY_SCALE, p.Y / BH_PROXY_SCALE]);
  return __velmoraNativeProxyPolygon(union.map(toMm), toMm(cleaned));
}

async function __velmoraBuildClusterProxy(root, resMm) {
  if (!root?.solidRuns) throw new Error('Native solid proxy is unavailable.');
  const answer = await __velmoraMaskToLargestPolygon(null, root.w, root.h, resMm, root.solidRuns);
  if (!answer || answer.points.length < 3) return null;
  const xs = answer.points.map((p) => p.x);
  const ys = answer.points.map((p) => p.y);
  return {
    root,
    points: answer.points,
    localOffsetX: answer.minX,
    localOffsetY: answer.minY,
    width: Math.max(...xs) - Math.min(...xs),
    height: Math.max(...ys) - Math.min(...ys),
    components: answer.components,
    usedHull: answer.usedHull,
  };
}

// Offset by `delta` mm with round joins; the largest piece, relative to its own minimum and
// closed. {data, minX, minY}, or null.
function __velmoraOffsetSimplePolygonMeta(points, delta) {
  if (!Array.isArray(points) || points.length < 3) return null;
  const Clipper = window.ClipperLib;
  const path = points.map((p) => ({ X: Math.round((p.x ?? p[0]) * BH_PROXY_SCALE), Y: Math.round((p.y ?? p[1]) * BH_PROXY_SCALE) }));
  const offset = new Clipper.ClipperOffset(2, 250);
  offset.AddPath(path, Clipper.JoinType.jtRound, Clipper.EndType.etClosedPolygon);
  const solution = new Clipper.Paths();
  offset.Execute(solution, delta * BH_PROXY_SCALE);
  if (solution.length === 0) return null;
  let best = solution[0];
  for (const candidate of solution) if (Math.abs(Clipper.Clipper.Area(candidate)) > Math.abs(Clipper.Clipper.Area(best))) best = candidate;
  const mm = best.map((p) => ({ x: p.X / BH_PROXY_SCALE, y: p.Y / BH_PROXY_SCALE }));
  const minX = Math.min(...mm.map((p) => p.x));
  const minY = Math.min(...mm.map((p) => p.y));
  const round4 = (value) => Math.round(value * 1e4) / 1e4;
  const data = mm.map((p) => [round4(p.x - minX), round4(p.y - minY)]);
  const first = data[0];
  const last = data.at(-1);
  if (first[0] !== last[0] || first[1] !== last[1]) data.push([first[0], first[1]]);
  return { data, minX, minY };
}
