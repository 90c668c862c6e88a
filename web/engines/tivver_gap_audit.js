// Workbench page code: the gap audit of a maximum-compression result, measured on what is
// exported: the result drawing rebuilt from the source geometry. The strip run's final audit
// sends every placed part's outline (curves flattened to 2 µm, in millimetres of the engine's
// strip, turned and moved as placed) to the native gap audit, whose answer decides. The parts
// PRE-FILL nested in a part's holes lie inside that outline, where the command does not look:
// they are measured here against their host's outline, holes included, and against each other.
// The Finish post-pass measures its plans' drawings here in the page (bhAuditResultDrawing).

// The Finish's measure accepts pairs this much under the gap and the margin: flattening and
// rounding of a few micrometres, never a raster or chord step.
const BH_TIVVER_GAP_SLACK_MM = 0.01;
// Coordinates sent to the native audit are rounded to this fraction of a millimetre.
const BH_AUDIT_POINT_SCALE = 1e6;

const bhAuditFigure = (value) => (Number.isFinite(value) ? value.toFixed(3) : 'n/a');

function bhAuditLogLine(audit, label, detail) {
  const pass = audit.gapOk && audit.marginOk;
  window.__bhDebugLog?.(
    pass ? 'good' : 'bad',
    `${label} · ${detail} · target ${bhAuditFigure(audit.target)} · guard ${bhAuditFigure(audit.guard)} · min gap ${bhAuditFigure(audit.minGap)} · ` +
      `pair ${audit.pair ? audit.pair.join('/') : '—'} · boundary ${bhAuditFigure(audit.minBoundary)} / margin ${bhAuditFigure(audit.margin)} · near pairs ${audit.checked} · ${pass ? 'PASS' : 'CHECK'}`,
  );
}

// The audit record of a result drawing measured in the page, logged under `label`: {gapMode,
// target, margin, guard, minGap, minBoundary (null when nothing is measured), pair (the root
// indices), checked (pairs within the gap plus 1 mm), gapOk, marginOk}. Every root group is one
// outline of its parts' rings (holes included, so that a part in another's hole is measured to
// the hole's edge) in sheet millimetres.
function bhAuditResultDrawing(drawing, label) {
  const u = bhUpm();
  const mode = bhTivverNormalizeGapMode();
  const target = bhTivverGapMm();
  const margin = bhTivverUserMarginMm();
  const identity = __velmoraSvgMatrixIdentity();
  const groups = [...drawing.querySelectorAll('g[data-velmora-root-index]')];
  const outlines = groups.map((group) => bhGapPose(bhGapRings(group), identity));
  const closest = bhGapClosestPair(outlines, (target + 1) * u);
  const height = bhTivverSheetHeightMm() * u;
  const boundary = outlines.reduce((low, { box }) => (box.x0 <= box.x1 ? Math.min(low, box.x0, box.y0, height - box.y1) : low), Infinity);
  const minGap = closest.distance === null ? null : closest.distance / u;
  const minBoundary = Number.isFinite(boundary) ? boundary / u : null;
  const rootOf = (position) => Number(groups[position].getAttribute('data-velmora-root-index'));
  const audit = {
    gapMode: mode,
    target,
    margin,
    guard: bhTivverSafeGapGuardMm(mode),
    minGap,
    minBoundary,
    pair: closest.distance === null ? null : [rootOf(closest.a), rootOf(closest.b)],
    checked: closest.checked,
    gapOk: minGap === null || minGap >= target - BH_TIVVER_GAP_SLACK_MM,
    marginOk: minBoundary === null || minBoundary >= margin - BH_TIVVER_GAP_SLACK_MM,
  };
  bhAuditLogLine(audit, label, `real outlines · slack ${bhAuditFigure(BH_TIVVER_GAP_SLACK_MM)}`);
  return audit;
}

// --- the strip run's final audit ------------------------------------------------------------

// The parts of a placed group as posed outlines in drawing units, its root first.
function bhAuditPlacedParts(group) {
  const matrix = __velmoraSvgTransformMatrix(group.getAttribute('transform'));
  return [...group.children].filter((child) => String(child.localName).toLowerCase() === 'g').map((part) => bhGapPose(bhGapRings(part), matrix));
}

// The ring the native audit measures a placed group by: its root part's outer outline, which
// holds the root's holes and every part nested in them. Should anything of the group lie
// outside it, the convex hull of the whole group: a cover that is never closer to a neighbour
// than the parts themselves.
function bhAuditOuterRing(parts) {
  const outer = bhGapOuterRing(parts[0].rings);
  if (!outer) return null;
  const covered = parts.every(({ rings }) => rings.every((ring) => ring === outer || bhGapInsideRing(outer, ring[0], ring[1])));
  return covered ? outer : bhGapHull(parts.flatMap(({ rings }) => rings));
}

// A flat closed ring in drawing units as [x, y] points in millimetres of the engine's strip,
// whose edges lie `offsetMm` inside the sheet's; the closing repeat is dropped.
function bhAuditStripPoints(ring, u, offsetMm) {
  const round = (value) => Math.round(value * BH_AUDIT_POINT_SCALE) / BH_AUDIT_POINT_SCALE;
  const closed = ring.length >= 4 && ring[0] === ring.at(-2) && ring[1] === ring.at(-1);
  const points = [];
  for (let i = 0; i < ring.length - (closed ? 2 : 0); i += 2) points.push([round(ring[i] / u - offsetMm), round(ring[i + 1] / u - offsetMm)]);
  return points;
}

// What the native audit is sent for a rebuilt drawing, and the page's measure of the parts
// nested in holes: {request, nested: {distance (mm, null when no pair came within reach), pair,
// checked}}.
function bhAuditStripRequest(drawing, mode, context) {
  const u = bhUpm();
  const target = bhTivverGapMm();
  const recorded = (value, fallback) => (Number.isFinite(value) ? value : fallback);
  const boundaryOffset = recorded(context?.tivverBoundaryOffsetMm, bhTivverBoundaryOffsetMm(mode));
  const stripHeight = recorded(context?.tivverSolverStripHeightMm, bhTivverSolverStripHeightMm(mode));
  const placed = [];
  let nested = { distance: null, pair: null, checked: 0 };
  for (const group of __velmoraExportPlacedGroups(drawing)) {
    const rootIndex = Number(group.getAttribute('data-velmora-root-index'));
    const parts = bhAuditPlacedParts(group);
    const ring = parts.length > 0 ? bhAuditOuterRing(parts) : null;
    if (!ring) throw new Error(`no outline for placed part ${rootIndex}`);
    placed.push({ points: bhAuditStripPoints(ring, u, boundaryOffset), rootIndex });
    if (parts.length < 2) continue;
    const closest = bhGapClosestPair(parts, (target + 1) * u);
    nested = { ...nested, checked: nested.checked + closest.checked };
    if (closest.distance !== null && (nested.distance === null || closest.distance / u < nested.distance)) {
      nested = { ...nested, distance: closest.distance / u, pair: [rootIndex, rootIndex] };
    }
  }
  return { request: { placed, target, margin: bhTivverUserMarginMm(), boundaryOffset, stripHeight }, nested };
}

// The audit of the engine's drawing, rebuilt from the source geometry as the result will be (a
// drawing with nothing to rebuild measures nothing; the runner refuses it when it rebuilds).
// The record is kept on the prepared input as `tivverSafeGapAudit`; null when no audit could
// be made.
async function __bh064AuditSafeGap(svgText) {
  const context = window.preclusterContext;
  try {
    const drawing = window.__tivverOriginalSolution(svgText) ?? document.createElementNS('http://www.w3.org/2000/svg', 'svg');
    const mode = bhTivverNormalizeGapMode();
    const started = performance.now();
    const { request, nested } = bhAuditStripRequest(drawing, mode, context);
    const measured = performance.now();
    const answer = await __velmoraNativeGapAudit(request);
    const answered = performance.now();
    const nestedFirst = nested.distance !== null && !(answer.minGap <= nested.distance);
    const audit = {
      gapMode: mode,
      target: request.target,
      margin: request.margin,
      guard: bhTivverSafeGapGuardMm(mode),
      minGap: nestedFirst ? nested.distance : answer.minGap,
      minBoundary: answer.minBoundary,
      pair: nestedFirst ? nested.pair : answer.pair,
      checked: answer.checked + nested.checked,
      gapOk: answer.gapOk && (nested.distance === null || nested.distance >= request.target),
      marginOk: answer.marginOk,
    };
    if (context) context.tivverSafeGapAudit = audit;
    const points = request.placed.reduce((sum, { points }) => sum + points.length, 0);
    bhAuditLogLine(
      audit,
      mode === 'native' ? 'NATIVE GAP AUDIT' : 'CLIPPER FALLBACK AUDIT',
      `${request.placed.length} outlines · ${points} points · nested ${bhAuditFigure(nested.distance ?? Infinity)} mm · ` +
        `page ${(measured - started).toFixed(0)} ms · command ${(answered - measured).toFixed(0)} ms`,
    );
    return audit;
  } catch (error) {
    if (__velmoraIsStopError(error)) throw error;
    window.__bhDebugLog?.('warn', `SAFE GAP AUDIT unavailable · ${String(error?.message ?? error)}`);
    return null;
  }
}
