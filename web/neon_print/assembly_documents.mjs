// The assembly drawing of cut pieces (SVG, millimetres, y down): every piece's base outline in
// its place in the sign, its engraved joint numbers as they read from above, and a red dot with
// the pair's number on every seam. Also the data of the A4 plan drawn from the same pieces.

import { digitPolygons } from './joint_numbers.mjs';
import { contactFace, OUTLINE_STROKE, pathData, svgFrame, svgNumber } from './base_projection.mjs';
import { solidFrom } from './print_parts.mjs';

export const ASSEMBLY_TEXTS = { tooComplex: 'Схема надто складна. Експортуй меншими групами.' };
const MAX_CHARACTERS = 32_000_000;
const DOT_RADIUS = 0.5;
const FREE_DIGITS = 3;

const dotRing = ([x, y]) => Array.from({ length: 16 }, (_, i) => [x + DOT_RADIUS * Math.cos((i * Math.PI) / 8), y + DOT_RADIUS * Math.sin((i * Math.PI) / 8)]);

// The drawing of `pieces` ({id, rings (y up, in the sign's place), labels: [{number, position,
// direction, height}]}) and `markers` ([{number, point (y up)}]). Answers the projection data
// {svg, width, height, parts, kind, labels, markers} and the plan data (y down from 0, 0).
export function assemblyDrawing(pieces, markers) {
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (const piece of pieces) for (const ring of piece.rings) for (const [x, y] of ring) (x0 = Math.min(x0, x)), (x1 = Math.max(x1, x)), (y0 = Math.min(y0, -y)), (y1 = Math.max(y1, -y));
  const down = ([x, y]) => [x - x0, -y - y0];
  const labels = [];
  const groups = pieces.map((piece, i) => {
    const paths = [`<path data-role="part" d="${pathData(piece.rings.map((r) => r.map(down)))}" fill="none" fill-rule="evenodd" stroke="#000000" stroke-width="${OUTLINE_STROKE}"/>`];
    for (const label of piece.labels ?? []) {
      // Read from above: the digits along the label's direction, not mirrored.
      const d = label.direction, side = [-d[1], d[0]];
      const place = ([x, y]) => down([label.position[0] + d[0] * x + side[0] * y, label.position[1] + d[1] * x + side[1] * y]);
      const digits = digitPolygons(label.number, label.height).polygons.map((ring) => ring.map(place));
      paths.push(`<path data-role="joint-number" data-number="${label.number}" d="${pathData(digits)}" fill="#176785"/>`);
      labels.push({ number: label.number, part: piece.id });
    }
    return `<g id="ASSEMBLY_PART_${i + 1}" data-part="${piece.id}">${paths.join('')}</g>`;
  });
  const joined = pieces.some((piece) => piece.labels?.length);
  const dots = markers.map((marker) => {
    const at = down(marker.point);
    const number = joined ? '' : `<path data-role="joint-number" data-number="${marker.number}" d="${pathData(digitPolygons(marker.number, FREE_DIGITS).polygons.map((r) => r.map(([x, y]) => [at[0] + 2 + x + digitPolygons(marker.number, FREE_DIGITS).width / 2, at[1] - y])))}" fill="#176785"/>`;
    return `<path data-role="cut-point" data-number="${marker.number}" d="${pathData([dotRing(at)])}" fill="#d93b32"/>${number}`;
  });
  const width = x1 - x0, height = y1 - y0;
  const svg = svgFrame(width, height, `<g id="NEON_ASSEMBLY">${groups.join('')}${dots.join('')}</g>`);
  if (svg.length > MAX_CHARACTERS) throw new Error(ASSEMBLY_TEXTS.tooComplex);
  return {
    projection: { svg, width, height, parts: pieces.length, kind: 'assembly', labels, markers: markers.map((m) => ({ number: m.number, point: down(m.point).map((v) => Number(svgNumber(v))) })) },
    paper: { items: pieces.map((piece) => ({ id: piece.id, rings: piece.rings.map((r) => r.map(down)) })), markers: markers.map((m) => ({ number: m.number, point: down(m.point) })) },
  };
}

// The assembly pieces of cut parts in their place: each part's base outline with the labels its
// joints carry.
export function assemblyPieces(S, parts) {
  return parts.map((part) => {
    const solid = solidFrom(S, part.mesh);
    const rings = solid.decompose().map(S.own).flatMap((body) => contactFace(S, body).rings);
    const labels = (part.connections ?? []).filter((c) => c.label).map((c) => ({ number: c.label.number, position: c.label.position, direction: c.label.direction, height: c.label.height }));
    return { id: part.id, rings, labels };
  });
}

// One marker per joint pair at its seam point.
export function seamMarkers(parts) {
  const seen = new Map();
  for (const part of parts) for (const c of part.connections ?? []) if (c.number && !seen.has(c.id)) seen.set(c.id, { number: c.number, point: c.root });
  return [...seen.values()].sort((a, b) => a.number - b.number);
}
