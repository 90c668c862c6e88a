// Workbench page code: the gap audit of a maximum-compression result, measured on what is
// exported: the result drawing rebuilt from the source geometry. The strip run's final audit
// sends every placed part's outer outline (curves flattened to 2 µm, in millimetres of the
// engine's strip, turned and moved as placed) to the native gap audit, whose answer decides.
// What that outline does not hold, the command does not see; it is measured here on the real
// outlines: the parts PRE-FILL nested in a part's holes against their host, holes included, and
// against each other, and a group with rings outside its root's outer outline (a part of several
// outer contours, a speck across an outline) against its neighbours.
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

// Whether every ring of a placed group starts inside `outer`, its root part's outer outline,
// which then holds the root's holes and every part nested in them.
function bhAuditRingHoldsGroup(outer, parts) {
  return parts.every(({ rings }) => rings.every((ring) => ring === outer || bhGapInsideRing(outer, ring[0], ring[1])));
}

// A placed group's whole outline: every ring of its parts, in one posed outline.
function bhAuditGroupOutline(parts) {
  const box = { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };
  for (const part of parts) {
    box.x0 = Math.min(box.x0, part.box.x0);
    box.y0 = Math.min(box.y0, part.box.y0);
    box.x1 = Math.max(box.x1, part.box.x1);
    box.y1 = Math.max(box.y1, part.box.y1);
  }
  return { rings: parts.flatMap(({ rings }) => rings), box };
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

// The closer of two page measures {distance (mm, null when no pair came within reach), pair,
// checked}, their pairs counted together.
function bhAuditCloser(a, b) {
  const closer = b.distance !== null && (a.distance === null || b.distance < a.distance) ? b : a;
  return { ...closer, checked: a.checked + b.checked };
}

// What the native audit is sent for a rebuilt drawing, and the page's measure of what its
// outlines do not hold: {request, page: {distance (mm, null when no pair came within reach),
// pair, checked, boundary (the clearance to the strip's edges of the rings outside their
// root's outline; null when there are none)}}.
function bhAuditStripRequest(drawing, mode, context) {
  const u = bhUpm();
  const target = bhTivverGapMm();
  const reach = (target + 1) * u;
  const recorded = (value, fallback) => (Number.isFinite(value) ? value : fallback);
  const boundaryOffset = recorded(context?.tivverBoundaryOffsetMm, bhTivverBoundaryOffsetMm(mode));
  const stripHeight = recorded(context?.tivverSolverStripHeightMm, bhTivverSolverStripHeightMm(mode));
  const placed = [];
  const wholes = [];
  const beyond = new Set(); // positions of the groups with rings outside their root's outline
  let page = { distance: null, pair: null, checked: 0 };
  let boundary = null;
  for (const group of __velmoraExportPlacedGroups(drawing)) {
    const rootIndex = Number(group.getAttribute('data-velmora-root-index'));
    const parts = bhAuditPlacedParts(group);
    const outer = parts.length > 0 ? bhGapOuterRing(parts[0].rings) : null;
    if (!outer) throw new Error(`no outline for placed part ${rootIndex}`);
    placed.push({ points: bhAuditStripPoints(outer, u, boundaryOffset), rootIndex });
    const whole = bhAuditGroupOutline(parts);
    if (!bhAuditRingHoldsGroup(outer, parts)) {
      beyond.add(wholes.length);
      // The strip's edges lie `boundaryOffset` outside the strip the points are sent in.
      const [x0, y0, y1] = [whole.box.x0 / u, whole.box.y0 / u, whole.box.y1 / u];
      const clearance = Math.min(x0, y0, stripHeight + 2 * boundaryOffset - y1);
      boundary = boundary === null ? clearance : Math.min(boundary, clearance);
    }
    wholes.push(whole);
    if (parts.length < 2) continue;
    const closest = bhGapClosestPair(parts, reach);
    page = bhAuditCloser(page, { distance: closest.distance === null ? null : closest.distance / u, pair: [rootIndex, rootIndex], checked: closest.checked });
  }
  if (beyond.size > 0) {
    const closest = bhGapClosestPair(wholes, reach, (a, b) => beyond.has(a) || beyond.has(b));
    const pair = closest.distance === null ? null : [placed[closest.a].rootIndex, placed[closest.b].rootIndex];
    page = bhAuditCloser(page, { distance: closest.distance === null ? null : closest.distance / u, pair, checked: closest.checked });
  }
  return { request: { placed, target, margin: bhTivverUserMarginMm(), boundaryOffset, stripHeight }, page: { ...page, boundary } };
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
    const { request, page } = bhAuditStripRequest(drawing, mode, context);
    const measured = performance.now();
    const answer = await __velmoraNativeGapAudit(request);
    const answered = performance.now();
    const pageFirst = page.distance !== null && !(answer.minGap <= page.distance);
    const boundaryFirst = page.boundary !== null && !(answer.minBoundary <= page.boundary);
    const audit = {
      gapMode: mode,
      target: request.target,
      margin: request.margin,
      guard: bhTivverSafeGapGuardMm(mode),
      minGap: pageFirst ? page.distance : answer.minGap,
      minBoundary: boundaryFirst ? page.boundary : answer.minBoundary,
      pair: pageFirst ? page.pair : answer.pair,
      checked: answer.checked + page.checked,
      gapOk: answer.gapOk && (page.distance === null || page.distance >= request.target),
      marginOk: answer.marginOk && (page.boundary === null || page.boundary >= request.margin),
    };
    if (context) context.tivverSafeGapAudit = audit;
    const points = request.placed.reduce((sum, { points }) => sum + points.length, 0);
    bhAuditLogLine(
      audit,
      mode === 'native' ? 'NATIVE GAP AUDIT' : 'CLIPPER FALLBACK AUDIT',
      `${request.placed.length} outlines · ${points} points · in the page ${bhAuditFigure(page.distance ?? Infinity)} mm · ` +
        `page ${(measured - started).toFixed(0)} ms · command ${(answered - measured).toFixed(0)} ms`,
    );
    return audit;
  } catch (error) {
    if (__velmoraIsStopError(error)) throw error;
    window.__bhDebugLog?.('warn', `SAFE GAP AUDIT unavailable · ${String(error?.message ?? error)}`);
    return null;
  }
}
