// The assembly drawing of cut pieces (SVG, millimetres, y down): every piece's base outline in
// its place in the sign, its engraved joint numbers as they read from above, and a red dot with
// the pair's number on every seam. Also the data of the A4 plan drawn from the same pieces.

import { digitPolygons } from './joint_numbers.mjs';
import { contactFace, OUTLINE_STROKE, pathData, svgFrame } from './base_projection.mjs';
import { solidFrom } from './print_parts.mjs';

export const ASSEMBLY_TEXTS = { tooComplex: 'Схема надто складна. Експортуй меншими групами.' };
const MAX_CHARACTERS = 32_000_000;
const DOT_RADIUS = 0.5;
const FREE_DIGITS = 3;

const dotRing = ([x, y]) => Array.from({ length: 16 }, (_, i) => [x + DOT_RADIUS * Math.cos((i * Math.PI) / 8), y + DOT_RADIUS * Math.sin((i * Math.PI) / 8)]);

// The drawing of `pieces` ({id, rings (y up, in the sign's place), labels: [{number, position,
// direction, height}]}) and `markers` ([{number, point (y up)}]). Answers the projection data
// {svg, width, height, parts, kind, labels, markers}, `labels` and `markers` counting the joint
// number and cut point paths as the host's check does, and the plan data (y down from 0, 0).
export function assemblyDrawing(pieces, markers) {
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (const piece of pieces) for (const ring of piece.rings) for (const [x, y] of ring) (x0 = Math.min(x0, x)), (x1 = Math.max(x1, x)), (y0 = Math.min(y0, -y)), (y1 = Math.max(y1, -y));
  const down = ([x, y]) => [x - x0, -y - y0];
  let labels = 0;
  const groups = pieces.map((piece, i) => {
    const paths = [`<path data-role="part" d="${pathData(piece.rings.map((r) => r.map(down)))}" fill="none" fill-rule="evenodd" stroke="#000000" stroke-width="${OUTLINE_STROKE}"/>`];
    for (const label of piece.labels ?? []) {
      // Read from above: the digits along the label's direction, not mirrored.
      const d = label.direction, side = [-d[1], d[0]];
      const place = ([x, y]) => down([label.position[0] + d[0] * x + side[0] * y, label.position[1] + d[1] * x + side[1] * y]);
      const digits = digitPolygons(label.number, label.height).polygons.map((ring) => ring.map(place));
      paths.push(`<path data-role="joint-number" data-number="${label.number}" d="${pathData(digits)}" fill="#176785"/>`);
      labels++;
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
    projection: { svg, width, height, parts: pieces.length, kind: 'assembly', labels: labels + (joined ? 0 : markers.length), markers: markers.length },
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

// The seam markers of the finished parts: one per joint pair at its seam point, numbered as the
// pair; without any joints, the seams of the cuts found on the pieces' base outlines.
export function seamMarkers(parts, pieces, cuts) {
  if (!parts.some((part) => part.connections?.length)) return cutSeamMarkers(pieces, cuts);
  const seen = new Map();
  for (const part of parts) for (const c of part.connections ?? []) if (c.number && !seen.has(c.id)) seen.set(c.id, { number: c.number, point: c.root });
  return [...seen.values()].sort((a, b) => a.number - b.number);
}

const ON_PLANE = 0.001;
const MIN_SHARED = 0.01;

// The spans (along the cut's tangent) of a piece's outline edges that lie on the cut's plane.
function spansOnPlane(piece, cut) {
  const [nx, ny] = cut.normal;
  const spans = [];
  for (const ring of piece.rings)
    ring.forEach((a, i) => {
      const b = ring[(i + 1) % ring.length];
      if (Math.abs(nx * a[0] + ny * a[1] - cut.offset) > ON_PLANE || Math.abs(nx * b[0] + ny * b[1] - cut.offset) > ON_PLANE) return;
      const u = -ny * a[0] + nx * a[1], v = -ny * b[0] + nx * b[1];
      spans.push([Math.min(u, v), Math.max(u, v)]);
    });
  return spans;
}

// Seams of cuts without joints, numbered in cut order: where the base outlines of pieces from two
// different children of a cut share an edge on its plane (overlap above 0.01 mm), a dot at the
// middle of every merged shared span. A cut that left a closed loop pending takes the children of
// the cut that later separated it.
function cutSeamMarkers(pieces, cuts) {
  const markers = [];
  const descends = (id, child) => id === child || id.startsWith(`${child}.`);
  cuts.forEach((cut, k) => {
    const children = cut.children.length ? cut.children : cuts.slice(k + 1).find((later) => later.part === cut.part && later.children.length)?.children ?? [];
    const sides = children.map((child) => pieces.filter((piece) => descends(piece.id, child)).flatMap((piece) => spansOnPlane(piece, cut)));
    const shared = [];
    for (let i = 0; i < sides.length; i++)
      for (let j = i + 1; j < sides.length; j++)
        for (const a of sides[i])
          for (const b of sides[j]) {
            const lo = Math.max(a[0], b[0]), hi = Math.min(a[1], b[1]);
            if (hi - lo > MIN_SHARED) shared.push([lo, hi]);
          }
    shared.sort((a, b) => a[0] - b[0]);
    const merged = [];
    for (const span of shared) {
      const last = merged[merged.length - 1];
      if (last && span[0] <= last[1]) last[1] = Math.max(last[1], span[1]);
      else merged.push([...span]);
    }
    const [nx, ny] = cut.normal;
    for (const [lo, hi] of merged) {
      const middle = (lo + hi) / 2;
      markers.push({ number: k + 1, point: [nx * cut.offset - ny * middle, ny * cut.offset + nx * middle] });
    }
  });
  return markers;
}
