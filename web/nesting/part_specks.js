// Workbench page code: contours the part tree cannot hold. At the nesting tolerance the outline
// of a speck (the sliver where two strokes of a script letter cross) or of a closed line with
// no area flattens to fewer than three points or to no area, and no part is built from it.
// Such a contour bounds no material the engines could see. One that lies on a part's material,
// or within the tolerance of its outline, goes with that part to output and stands there as
// drawn; one on no part is left out of nesting and export, and the import names it.

const BH_SPECK_SAMPLE_MM = 0.001; // the finest flattening of a speck's outline

// The contour's own outline, flattened finely enough to measure a speck, in drawing units.
function bhSpeckOutline(node, toleranceUnits) {
  const parser = window.SvgParser;
  const saved = parser.getTolerance();
  const m = bhElementMatrix(node);
  const scale = Math.sqrt(Math.abs(m.a * m.d - m.b * m.c)) || 1;
  parser.config({ tolerance: Math.min(toleranceUnits, BH_SPECK_SAMPLE_MM * bhUpm()) / scale });
  try {
    return parser.polygonify(node).map((p) => bhApplyPointMatrix(p, m)).filter((p) => Number.isFinite(p.x) && Number.isFinite(p.y));
  } finally {
    parser.config({ tolerance: saved });
  }
}

// On a part's material: inside an odd number of its outlines (outer contours and holes), or
// within `reach` of one of them.
function bhPointOnMaterial(point, outlines, reach) {
  let inside = false;
  for (const outline of outlines) if (bhPointInPolygon(point, outline)) inside = !inside;
  return inside || outlines.some((outline) => bhNearestBoundaryDistance(point, outline) <= reach);
}

// Where the contours the part tree dropped go. `dropped`: {index (archive), nodes}; `parts`:
// {part, outlines} with the material outlines of each part built from the same drawing. Each
// contour goes with the part that holds the most of its outline points, or with none:
// answers {index, part (null: left out), areaMm2} per contour.
function bhPlaceSpecks(dropped, parts, toleranceUnits) {
  const upm = bhUpm();
  const boxes = parts.map((part) => bhPartPolyBBox(part.outlines.flat()));
  return dropped.map(({ index, nodes }) => {
    const outlines = nodes.map((node) => bhSpeckOutline(node, toleranceUnits));
    const points = outlines.flat();
    const box = bhPartPolyBBox(points);
    let part = null;
    let most = 0;
    parts.forEach((candidate, k) => {
      const near = boxes[k];
      if (box.maxX < near.minX - toleranceUnits || box.minX > near.maxX + toleranceUnits || box.maxY < near.minY - toleranceUnits || box.minY > near.maxY + toleranceUnits) return;
      const count = points.filter((point) => bhPointOnMaterial(point, candidate.outlines, toleranceUnits)).length;
      if (count > most) [part, most] = [candidate.part, count];
    });
    const area = outlines.reduce((sum, outline) => sum + (outline.length >= 3 ? Math.abs(window.GeometryUtil.polygonArea(outline)) : 0), 0);
    return { index, part, areaMm2: area / (upm * upm) };
  });
}

// The contours of the loaded input left out of nesting and export, one per contour of a
// source drawing (its copies repeat it); only those of `sourceId` when given.
function bhLeftOutContours(sourceId = null) {
  const seen = new Set();
  const found = [];
  for (const entry of sourceArchive?.leftOutContours ?? []) {
    if (sourceId !== null && entry.sourceId !== sourceId) continue;
    const key = `${entry.sourceId}|${entry.local}`;
    if (seen.has(key)) continue;
    seen.add(key);
    found.push(entry);
  }
  return found;
}

const bhLeftOutIndices = () => new Set((sourceArchive?.leftOutContours ?? []).map((entry) => entry.index));

const bhSpeckAreaText = (mm2) => (mm2 >= 0.1 ? mm2.toFixed(2) : mm2 >= 0.001 ? mm2.toFixed(3) : mm2 > 0 ? '<0.001' : '0');

// The operator's text of the contours left out, compact (the source line) or full (the
// geometry panel); empty when there are none.
function bhLeftOutContoursMessage(contours, compact = false) {
  const count = contours?.length ?? 0;
  if (count === 0) return '';
  const en = bhLanguage === 'en';
  if (compact) return en ? `LEFT OUT: ${count}` : `ПОЗА ДЕТАЛЯМИ: ${count}`;
  const areas = contours.map((entry) => entry.areaMm2).sort((a, b) => a - b);
  const shown = areas.slice(0, 4).map(bhSpeckAreaText).join(', ') + (areas.length > 4 ? ' …' : '');
  const tolerance = String(Number(sourceArchive?.leftOutToleranceMm ?? 0.05));
  return en
    ? `CONTOURS LEFT OUT · ${bhCount(count, 'contours', 'en')} on no part, with no area at the curve tolerance of ${tolerance} mm (area ${shown} mm²): neither nested nor exported.`
    : `КОНТУРИ ПОЗА ДЕТАЛЯМИ · ${bhCount(count, 'contours', 'uk')} поза деталями, без площі при точності кривих ${tolerance} мм (площа ${shown} мм²): не розкладено й не експортовано.`;
}
