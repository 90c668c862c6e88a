// Workbench page code: the engine instance of a maximum-compression run. Each prepared cluster
// becomes one simple polygon (its proxy); this file decides how the user's gap and margin reach
// the engine, repairs or replaces proxies that cross themselves and shifts the rebuilt result
// back by the gap's effect on positions (the audit of the answer is tivver_gap_audit.js).
//
// Two gap modes: "native" sends the outlines and the whole gap as the engine's item separation
// (which the engine also keeps from the strip edge); "clipper-fallback" (after the engine failed
// twice on the gap geometry) grows each proxy by half the gap plus a small guard and sends 0.

const BH_TIVVER_VECTOR_MODES = new Set(['no-prefill-vector', 'portal-vector', 'hybrid-no-prefill', 'prefill-vector']);
const BH_TIVVER_SAFE_GAP_GUARD_MM = 0.03;
const BH_TIVVER_GRID = 10000; // 0.0001 mm
// A proxy grown to cover its part's outline reaches this much further than the measured
// shortfall: the outline's own 2 µm flattening, the 2 µm clean-up of the grown outline, the
// 0.0001 mm grid and the 4 decimals sent.
const BH_TIVVER_COVER_SLACK_MM = 2 * BH_GAP_FLATTEN_MM + 0.0003;
// Shortfalls below this are the outline lying on its proxy's edges (a polygon part).
const BH_TIVVER_COVERED_MM = 1e-6;

var bhTivverInstanceRuntime;
bhTivverInstanceRuntime ??= new WeakMap();

// --- gap figures -------------------------------------------------------------------------------

function bhTivverNonNegativeField(id) {
  const value = Number(document.getElementById(id)?.value);
  return Number.isFinite(value) && value > 0 ? value : 0;
}

function bhTivverGapMm() {
  return bhTivverNonNegativeField('gap');
}

function bhTivverUserMarginMm() {
  return bhTivverNonNegativeField('margin');
}

function bhTivverNormalizeGapMode(mode) {
  const chosen = mode ?? window.preclusterContext?.tivverGapMode;
  return chosen === 'clipper-fallback' ? 'clipper-fallback' : 'native';
}

function bhTivverSafeGapGuardMm(mode) {
  return bhTivverNormalizeGapMode(mode) === 'clipper-fallback' && bhTivverGapMm() > 0 ? BH_TIVVER_SAFE_GAP_GUARD_MM : 0;
}

function bhTivverProxyInflationMm(mode) {
  return bhTivverNormalizeGapMode(mode) === 'clipper-fallback' ? bhTivverGapMm() / 2 + bhTivverSafeGapGuardMm(mode) : 0;
}

function bhTivverCliGapMm(mode) {
  return bhTivverNormalizeGapMode(mode) === 'clipper-fallback' ? 0 : bhTivverGapMm();
}

function bhTivverBoundaryOffsetMm(mode) {
  const gap = bhTivverGapMm();
  return bhTivverUserMarginMm() - (bhTivverNormalizeGapMode(mode) === 'clipper-fallback' ? gap / 2 : gap);
}

function bhTivverSheetHeightMm() {
  const height = Number(document.getElementById('sheetH')?.value);
  return Number.isFinite(height) && height > 0 ? height : 1525;
}

function bhTivverSolverStripHeightMm(mode) {
  return bhTivverSheetHeightMm() - 2 * bhTivverBoundaryOffsetMm(mode);
}

function bhTivverOutputEdgeShiftMm(mode) {
  const gap = bhTivverGapMm();
  return bhTivverNormalizeGapMode(mode) === 'clipper-fallback' ? gap / 2 : gap;
}

function bhTivverEdgeCompLog(context, mode) {
  const f3 = (value) => Number(value).toFixed(3);
  window.__bhDebugLog?.(
    'info',
    `TIVVER EDGE COMP · ${context} · ${bhTivverNormalizeGapMode(mode)} · margin ${f3(bhTivverUserMarginMm())} · gap ${f3(bhTivverGapMm())} · ` +
      `growth ${f3(bhTivverProxyInflationMm(mode))} · guard ${f3(bhTivverSafeGapGuardMm(mode))} · CLI ${f3(bhTivverCliGapMm(mode))} · ` +
      `offset ${f3(bhTivverBoundaryOffsetMm(mode))} · stripH ${f3(bhTivverSolverStripHeightMm(mode))}`,
  );
}

// --- polygon steps on the 0.0001 mm grid --------------------------------------------------------

function bhTivverOpenPoints(points) {
  const open = (points ?? []).map((p) => ({ x: Number(p.x ?? p[0]), y: Number(p.y ?? p[1]) }));
  if (open.length > 1 && Math.abs(open[0].x - open.at(-1).x) <= 1e-8 && Math.abs(open[0].y - open.at(-1).y) <= 1e-8) open.pop();
  return open;
}

const bhTivverToGrid = (points) => points.map((p) => ({ X: Math.round(p.x * BH_TIVVER_GRID), Y: Math.round(p.y * BH_TIVVER_GRID) }));
const bhTivverPairs = (path) => path.map((p) => [p.X, p.Y]);

function bhTivverCurveToleranceMm() {
  const value = Number(document.getElementById('tol')?.value);
  return Number.isFinite(value) ? Math.max(0.005, value) : 0.05;
}

function bhTivverClosedData(points, round = true) {
  const r4 = (value) => (round ? Math.round(value * 1e4) / 1e4 : value);
  const data = points.map((p) => [r4(p[0] ?? p.x), r4(p[1] ?? p.y)]);
  if (data.length > 0 && (data[0][0] !== data.at(-1)[0] || data[0][1] !== data.at(-1)[1])) data.push([data[0][0], data[0][1]]);
  return data;
}

function bhTivverNormalizedRecord(answer, extra = {}) {
  return {
    data: bhTivverClosedData(answer.data),
    minX: answer.minX,
    minY: answer.minY,
    maxX: answer.maxX,
    maxY: answer.maxY,
    points: answer.points,
    components: answer.components,
    ...extra,
  };
}

// `join`: "round" (the gap growth of the fallback mode: its arc steps stay within the guard) or
// "miter" (corners kept sharp, squared beyond twice the growth, so that the grown polygon
// covers every point within the growth of the input). `within`: a convex region ({x, y}
// points) the grown polygon is cut to, or null.
async function __bh064SafeOffsetMeta(points, growthMm, join = 'round', within = null) {
  try {
    const open = bhTivverOpenPoints(points);
    if (open.length < 3) return null;
    if (!(growthMm > 1e-9)) {
      const answer = await __velmoraNativeProxyNormalize({ mode: 'plain', paths: [open.map((p) => [p.x, p.y])] });
      if (!answer) return null;
      if (answer.hit) return { error: `offset-self-cross ${answer.hit.edgeA}/${answer.hit.edgeB}` };
      return bhTivverNormalizedRecord(answer, { arcToleranceMm: 0 });
    }
    const Clipper = window.ClipperLib;
    let path = bhTivverToGrid(open);
    if (!Clipper.Clipper.Orientation(path)) path = path.reverse();
    const round = join !== 'miter';
    const arcToleranceMm = round ? Math.min(0.03, Math.max(0.01, bhTivverCurveToleranceMm() / 2)) : 0;
    const offset = new Clipper.ClipperOffset(2, Math.max(1, arcToleranceMm * BH_TIVVER_GRID));
    offset.AddPath(path, round ? Clipper.JoinType.jtRound : Clipper.JoinType.jtMiter, Clipper.EndType.etClosedPolygon);
    const grown = new Clipper.Paths();
    offset.Execute(grown, growthMm * BH_TIVVER_GRID);
    const clipper = new Clipper.Clipper();
    clipper.AddPaths(grown, Clipper.PolyType.ptSubject, true);
    if (within) clipper.AddPath(bhTivverToGrid(within), Clipper.PolyType.ptClip, true);
    const union = new Clipper.Paths();
    clipper.Execute(within ? Clipper.ClipType.ctIntersection : Clipper.ClipType.ctUnion, union, Clipper.PolyFillType.pftNonZero, Clipper.PolyFillType.pftNonZero);
    const simple = Clipper.Clipper.SimplifyPolygons(union, Clipper.PolyFillType.pftNonZero);
    const cleaned = simple.map((piece) => (piece.length >= 3 ? Clipper.Clipper.CleanPolygon(piece, 0.002 * BH_TIVVER_GRID) : []));
    if (cleaned.length === 0) return null;
    const answer = await __velmoraNativeProxyNormalize({ mode: 'offset', paths: cleaned.map(bhTivverPairs) });
    if (!answer) return null;
    if (answer.hit) return { error: `offset-self-cross ${answer.hit.edgeA}/${answer.hit.edgeB}` };
    return bhTivverNormalizedRecord(answer, { components: union.length, arcToleranceMm });
  } catch (error) {
    if (__velmoraIsStopError(error)) throw error;
    return { error: String(error?.message ?? error) };
  }
}

async function __bhSimplifyVectorPolygon(points) {
  try {
    const open = bhTivverOpenPoints(points);
    if (open.length < 3) return null;
    const Clipper = window.ClipperLib;
    const pieces = Clipper.Clipper.SimplifyPolygon(bhTivverToGrid(open), Clipper.PolyFillType.pftNonZero);
    if (pieces.length === 0) return null;
    const answer = await __velmoraNativeProxyNormalize({ mode: 'offset', paths: pieces.map(bhTivverPairs) });
    return answer ? answer.points : null;
  } catch (error) {
    if (__velmoraIsStopError(error)) throw error;
    return null;
  }
}

// --- proxies that cover their parts ------------------------------------------------------------

// The root's real outline as flat rings, in millimetres relative to `origin` (the proxy's frame).
function bhTivverOutlineRings(root, origin) {
  const u = bhUpm();
  return bhGapRings(root.group).map((ring) => ring.map((value, i) => value / u - (i % 2 === 0 ? origin.x : origin.y)));
}

// How far the root's proxy must grow to cover the root's real outline (`rings`): a proxy whose
// curves are flattened by chords (or cleaned, simplified, taken from a raster) lies inside the
// outline by up to its tolerance, and the engine keeps the gap between proxies. `points` are
// the proxy in the rings' frame. 0 when the proxy covers the outline.
function bhTivverCoverGrowthMm(rings, points) {
  const shortfall = bhProxyShortfallMm(points, rings);
  return shortfall > BH_TIVVER_COVERED_MM ? shortfall + BH_TIVVER_COVER_SLACK_MM : 0;
}

// The polygon sent in native gap mode: the proxy grown by `coverMm` (sharp corners) within
// `room` (bhTivverStripRoom), or as it is, normalised; {data (closed, relative to its minimum),
// minX, minY (in the proxy's frame)}, or null.
async function bhTivverNativeShape(points, coverMm, room) {
  if (coverMm > 0) {
    const grown = await __bh064SafeOffsetMeta(points, coverMm, 'miter', room);
    return grown && !grown.error && grown.data.length >= 4 ? { data: grown.data, minX: grown.minX, minY: grown.minY } : null;
  }
  const normalized = await bhTivverNormalizePlain(points);
  const data = normalized ? bhTivverClosedData(normalized.data) : [];
  return data.length >= 4 ? { data, minX: normalized.minX, minY: normalized.minY } : null;
}

// --- instance ----------------------------------------------------------------------------------

function bhTivverInstanceName(mode, suffix) {
  let base = String(window.sourceName ?? '').replace(/\.svg$/i, '');
  base = base ? base.replace(/[^A-Za-z0-9_-]+/g, '_') : 'Brennholt';
  const tails = { 'no-prefill-vector': '_vector_no_prefill', 'portal-vector': '_vector_hole_portal_lab', 'prefill-vector': '_prefill_vector_root' };
  return `${base}${tails[mode] ?? '_precluster'}${suffix ? `_${suffix}` : ''}`;
}

function bhTivverHash8(text) {
  let hash = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) hash = Math.imul(hash ^ text.charCodeAt(i), 0x01000193) >>> 0;
  return hash.toString(16).padStart(8, '0');
}

// The plain normalisation of a proxy outline, as sent to the engine in native gap mode.
function bhTivverNormalizePlain(points) {
  return __velmoraNativeProxyNormalize({ mode: 'plain', paths: [bhTivverOpenPoints(points).map((p) => [p.x, p.y])] });
}

async function __velmoraBuildTivverInstanceForRoots(roots, suffix = '', orientationOverride, stripHeightOverride = null, gapMode = 'native') {
  const context = window.preclusterContext;
  if (!context) throw new Error('Спочатку зроби PRE-FILL');
  const generation = window.__velmoraPartMaskGeneration;
  const guard = () => {
    if (window.preclusterContext !== context || window.__velmoraPartMaskGeneration !== generation) throw __velmoraStopError();
  };
  const mode = bhTivverNormalizeGapMode(gapMode);
  const fallback = mode === 'clipper-fallback';
  const vectorPrep = BH_TIVVER_VECTOR_MODES.has(context.mode);
  const resMm = Number(context.resMm) > 0 ? Number(context.resMm) : 1;
  const growth = bhTivverProxyInflationMm(mode);
  const orientations = orientationOverride !== undefined ? orientationOverride : (window.__velmoraTivverOrientations?.() ?? null);
  // What each sent polygon may fill: the room its part's outline takes across the strip under
  // the turns the engine checks, with the cover's slack (and in the fallback mode the gap's
  // growth) on either side.
  const turns = bhTivverCheckedTurns(orientations);
  const roomOf = (rings) => bhTivverStripRoom(rings, turns, (fallback ? growth : 0) + BH_TIVVER_COVER_SLACK_MM);
  const items = [];
  const itemMap = [];
  const counts = { selfCross: 0, repaired: 0, rasterFallback: 0, covered: 0, coverMm: 0 };
  let proxyPoints = 0;

  const rasterProxy = async (root) => {
    const proxy = await __velmoraBuildClusterProxy(root, resMm);
    guard();
    if (!proxy) return null;
    return { ...proxy, originX: root.x * resMm + proxy.localOffsetX, originY: root.y * resMm + proxy.localOffsetY };
  };

  const originOf = (proxy) => (vectorPrep ? { x: proxy.absoluteMinXmm, y: proxy.absoluteMinYmm } : { x: proxy.originX, y: proxy.originY });

  // Each root's proxy, its preflight and (no hit) the growth that covers its outline and (native
  // mode) the polygon sent, started ahead of the loop below, which awaits them in the order it
  // would have called them.
  const ahead = bhProxyCallsAhead(roots, async (root) => {
    const proxy = vectorPrep ? __velmoraBuildVectorTivverProxy(root) : rasterProxy(root);
    const usable = proxy.then((found) => (found && found.points.length >= 3 ? found.points : null));
    const hit = usable.then((points) => (points ? __velmoraNativePolygonPreflight(points) : null));
    const rings = Promise.all([proxy, usable, hit]).then(([found, points, crossed]) => (points && !crossed ? bhTivverOutlineRings(root, originOf(found)) : null));
    const cover = Promise.all([usable, rings]).then(([points, outline]) => (outline ? bhTivverCoverGrowthMm(outline, points) : null));
    const shaped = fallback ? null : Promise.all([usable, cover, rings]).then(([points, coverMm, outline]) => (coverMm === null ? null : bhTivverNativeShape(points, coverMm, roomOf(outline))));
    await Promise.allSettled([proxy, hit, rings, cover, shaped]);
    return { proxy, hit, rings, cover, shaped };
  });
  try {
    for (let position = 0; position < roots.length; position++) {
      const root = roots[position];
      const calls = await ahead.answers[position];
      let kind = vectorPrep ? 'vector-root' : 'raster';
      let proxy = await calls.proxy;
      guard();
      if (!proxy || proxy.points.length < 3) throw new Error(`${vectorPrep ? 'VECTOR' : 'RASTER'} Tivver proxy failed for cluster ${root.index}`);
      let origin = originOf(proxy);
      let points = proxy.points;

      const hit = await calls.hit;
      guard();
      if (hit) {
        counts.selfCross++;
        let repaired = null;
        if (vectorPrep) {
          const simple = await __bhSimplifyVectorPolygon(points);
          guard();
          if (simple && simple.length >= 3 && !(await __velmoraNativePolygonPreflight(simple))) repaired = simple;
          guard();
        }
        if (repaired) {
          // The simplified outline keeps the proxy's coordinates.
          points = repaired;
          kind = 'vector-repaired';
          counts.repaired++;
          window.__bhDebugLog?.('warn', `TIVVER PROXY PREFLIGHT · root ${root.index} · self-intersection edges ${hit.edgeA}/${hit.edgeB} · VECTOR simplified`);
        } else if (vectorPrep && context.mode === 'prefill-vector') {
          const raster = await rasterProxy(root);
          const rasterHit = raster && raster.points.length >= 3 ? await __velmoraNativePolygonPreflight(raster.points) : true;
          guard();
          if (!raster || raster.points.length < 3 || rasterHit) throw new Error(`Tivver proxy preflight failed for cluster ${root.index} · vector edges ${hit.edgeA}/${hit.edgeB}`);
          points = raster.points;
          origin = { x: raster.originX, y: raster.originY };
          kind = 'raster-fallback';
          counts.rasterFallback++;
          window.__bhDebugLog?.('warn', `TIVVER PROXY PREFLIGHT · root ${root.index} · self-intersection edges ${hit.edgeA}/${hit.edgeB} · RASTER fallback ${resMm.toFixed(3)} mm`);
        } else {
          throw new Error(`Tivver VECTOR proxy self-intersection · cluster ${root.index} · edges ${hit.edgeA}/${hit.edgeB}`);
        }
      }

      const rings = hit ? bhTivverOutlineRings(root, origin) : await calls.rings;
      const coverMm = hit ? bhTivverCoverGrowthMm(rings, points) : await calls.cover;
      guard();
      if (coverMm > 0) {
        counts.covered++;
        counts.coverMm = Math.max(counts.coverMm, coverMm);
      }

      let shape;
      if (fallback) {
        // One offset: the gap's growth with its round joins, on top of the growth that covers
        // the outline.
        const grown = await __bh064SafeOffsetMeta(points, growth + coverMm, 'round', roomOf(rings));
        guard();
        if (!grown || grown.error || grown.data.length < 4) {
          throw new Error(`SAFE GAP offset failed for cluster ${root.index}${grown?.error ? ` · ${grown.error}` : ''}`);
        }
        const grownHit = await __velmoraNativePolygonPreflight(grown.data.slice(0, -1));
        guard();
        if (grownHit) throw new Error(`SAFE GAP offset still self-crosses · cluster ${root.index} · edges ${grownHit.edgeA}/${grownHit.edgeB}`);
        shape = { data: grown.data, minX: grown.minX, minY: grown.minY, arcToleranceMm: grown.arcToleranceMm };
      } else {
        const sent = await (hit ? bhTivverNativeShape(points, coverMm, roomOf(rings)) : calls.shaped);
        guard();
        if (!sent) throw new Error(`Proxy normalization failed for cluster ${root.index}`);
        shape = { ...sent, arcToleranceMm: 0 };
      }

      const r4 = (value) => Math.round(value * 1e4) / 1e4;
      const itemId = items.length;
      items.push({
        id: itemId,
        demand: 1,
        dxf: `cluster_${String(root.index).padStart(3, '0')}.dxf`,
        allowed_orientations: orientations,
        shape: { type: 'simple_polygon', data: shape.data },
      });
      itemMap.push({
        root,
        itemId,
        globalRootIndex: root.index,
        proxyMode: fallback ? `${kind}+safe-gap` : kind,
        proxyPoints: shape.data.length,
        inflatedData: shape.data,
        originalProxyData: bhTivverOpenPoints(points).map((p) => [r4(p.x - shape.minX), r4(p.y - shape.minY)]),
        safeGapHalfMm: fallback ? growth : 0,
        outlineCoverMm: coverMm,
        safeGapArcToleranceMm: shape.arcToleranceMm,
        originXmm: origin.x + shape.minX,
        originYmm: origin.y + shape.minY,
      });
      proxyPoints += shape.data.length;
    }
  } finally {
    ahead.stop();
  }

  const stripHeight = Number.isFinite(stripHeightOverride) && stripHeightOverride > 0 ? stripHeightOverride : bhTivverSolverStripHeightMm(mode);
  const instance = { name: bhTivverInstanceName(context.mode, suffix), items, strip_height: Math.round(stripHeight * 1e4) / 1e4 };
  const diagnosis = __velmoraValidateTivverInstance(instance);
  Object.assign(context, {
    tivverInputDiagnostics: diagnosis,
    tivverRequestedGapMm: bhTivverGapMm(),
    tivverCliGapMm: bhTivverCliGapMm(mode),
    tivverSafeGapGuardMm: bhTivverSafeGapGuardMm(mode),
    tivverProxyInflationMm: growth,
    tivverGapMode: mode,
    tivverUserMarginMm: bhTivverUserMarginMm(),
    tivverBoundaryOffsetMm: bhTivverBoundaryOffsetMm(mode),
    tivverSolverStripHeightMm: instance.strip_height,
  });
  bhTivverInstanceRuntime.set(instance, {
    gapMode: mode,
    requestedGapMm: bhTivverGapMm(),
    cliGapMm: bhTivverCliGapMm(mode),
    boundaryOffsetMm: bhTivverBoundaryOffsetMm(mode),
    stripHeightMm: instance.strip_height,
  });
  if (!diagnosis.ok) throw new Error(`Tivver input invalid: ${diagnosis.errors.slice(0, 4).join(' | ')}`);

  const gapText = fallback
    ? `CLIPPER FALLBACK +${growth.toFixed(3)} mm (guard +${bhTivverSafeGapGuardMm(mode)}/side) · CLI 0`
    : `NATIVE GAP CLI ${bhTivverGapMm().toFixed(3)} mm · proxy inflation OFF`;
  window.__bhDebugLog?.(
    'info',
    `TIVVER PROXY PREFLIGHT · ${items.length} items · self-cross ${counts.selfCross} · vector-repair ${counts.repaired} · raster-fallback ${counts.rasterFallback} · ` +
      `outline cover ${counts.covered} (up to +${counts.coverMm.toFixed(4)} mm) · ${gapText} · input-hash ${bhTivverHash8(JSON.stringify(items.map((item) => item.shape.data)))}`,
  );
  let proxyMode = vectorPrep ? 'vector-root' : 'raster';
  if (counts.rasterFallback > 0) proxyMode = 'mixed-vector-raster';
  return { instance, itemMap, proxyMode, proxyPoints };
}

async function __velmoraBuildTivverInstance(gapMode = 'native') {
  const context = window.preclusterContext;
  if (!context) throw new Error('Спочатку зроби PRE-FILL');
  const roots = context.parts.filter((part) => !part.parent);
  const built = await __velmoraBuildTivverInstanceForRoots(roots, '', undefined, null, gapMode);
  Object.assign(context, { tivverItemMap: built.itemMap, tivverInstance: built.instance, tivverProxyMode: built.proxyMode, tivverProxyPoints: built.proxyPoints });
  return built.instance;
}

// --- edge compensation -------------------------------------------------------------------------

function bhTivverApplyEdgeCompensation(svg) {
  if (!svg) return svg;
  const mode = bhTivverNormalizeGapMode();
  const shift = bhTivverOutputEdgeShiftMm(mode);
  const u = Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1;
  if (shift > 0) {
    const number = '[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?';
    const leading = new RegExp(`^\\s*translate\\(\\s*(${number})(?:\\s*,\\s*|\\s+)(${number})\\s*\\)`);
    for (const group of svg.querySelectorAll('[data-tivver-item]')) {
      const transform = group.getAttribute('transform') ?? '';
      const match = transform.match(leading);
      if (match) {
        const rest = transform.slice(match[0].length);
        group.setAttribute('transform', `translate(${Number(match[1]) - shift * u} ${Number(match[2]) - shift * u})${rest}`);
      }
      for (const name of ['data-velmora-x-mm', 'data-velmora-y-mm']) {
        const value = Number(group.getAttribute(name));
        if (group.hasAttribute(name) && Number.isFinite(value)) group.setAttribute(name, String(value - shift));
      }
    }
  }
  svg.setAttribute('data-bh-tivver-edge-compensation-mm', String(shift));
  svg.setAttribute('data-bh-tivver-gap-mode', mode);
  svg.setAttribute('data-bh-tivver-proxy-inflation-mm', String(bhTivverProxyInflationMm(mode)));
  svg.setAttribute('data-bh-tivver-user-margin-mm', String(bhTivverUserMarginMm()));
  svg.setAttribute('data-bh-tivver-solver-offset-mm', String(bhTivverBoundaryOffsetMm(mode)));
  return svg;
}

function bhInstallTivverEdgeCompensation() {
  const rebuild = window.__tivverOriginalSolution;
  if (typeof rebuild !== 'function' || rebuild.bhEdgeCompensated) return;
  const compensated = function __tivverOriginalSolution(...args) {
    return bhTivverApplyEdgeCompensation(rebuild.apply(this, args));
  };
  compensated.bhEdgeCompensated = true;
  window.__tivverOriginalSolution = compensated;
}
