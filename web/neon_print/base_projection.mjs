// The projection of a housing's underside: per body, the triangles lying on its lowest plane
// united into the contact face, drawn y down from 0, 0 as an SVG for cutting or marking a backing
// plate. Also the drawing's shared pieces: path data and the SVG frame in millimetres.

import { solidFrom } from './print_parts.mjs';

export const PROJECTION_TEXTS = {
  badMesh: 'Некоректна сітка для проєкції.',
  notClosed: 'Для проєкції потрібен замкнений корпус.',
  noBase: 'Нижня підошва не має замкненої площі для проєкції.',
  tooComplex: 'Проєкція надто складна. Експортуй меншими групами.',
};

const MAX_POINTS = 500_000;
const MAX_CONTOURS = 10_000;
const CONTACT_BAND = 0.01;
export const OUTLINE_STROKE = 0.0762;

// A number with at most 6 decimals.
export const svgNumber = (v) => {
  const text = (Math.round(v * 1e6) / 1e6).toFixed(6).replace(/\.?0+$/, '');
  return text === '-0' ? '0' : text;
};

export const pathData = (rings) => rings.map((ring) => `M${ring.map(([x, y]) => `${svgNumber(x)} ${svgNumber(y)}`).join(' L')} Z`).join(' ');

export const svgFrame = (width, height, body) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="${svgNumber(width)}mm" height="${svgNumber(height)}mm" viewBox="0 0 ${svgNumber(width)} ${svgNumber(height)}">${body}</svg>`;

// The contact face of one body (rings, y up).
export function contactFace(S, body) {
  const { CrossSection } = S.wasm;
  const mesh = body.getMesh();
  const p = mesh.vertProperties, n = mesh.numProp, tri = mesh.triVerts;
  let low = Infinity;
  for (let v = 0; v < p.length / n; v++) low = Math.min(low, p[v * n + 2]);
  const loops = [];
  for (let f = 0; f < tri.length; f += 3) {
    const corners = [0, 1, 2].map((k) => tri[f + k] * n);
    if (corners.some((c) => p[c + 2] > low + CONTACT_BAND)) continue;
    const ring = corners.map((c) => [p[c], p[c + 1]]);
    const area = (ring[1][0] - ring[0][0]) * (ring[2][1] - ring[0][1]) - (ring[2][0] - ring[0][0]) * (ring[1][1] - ring[0][1]);
    if (Math.abs(area) < 1e-12) continue;
    loops.push(area > 0 ? ring : ring.reverse());
  }
  if (!loops.length) throw new Error(PROJECTION_TEXTS.noBase);
  const face = S.own(new CrossSection(loops, 'Positive'));
  if (face.isEmpty() || face.area() <= 0) throw new Error(PROJECTION_TEXTS.noBase);
  return { rings: face.toPolygons(), area: face.area(), planeZ: low };
}

// The base projection of a mesh {vertices, indices}: one `BASE_PART_`n group per body.
export function baseProjection(S, mesh) {
  let solid;
  try {
    solid = solidFrom(S, mesh);
  } catch (error) {
    throw new Error(/сітка/.test(error.message) ? PROJECTION_TEXTS.badMesh : PROJECTION_TEXTS.notClosed);
  }
  const bodies = solid.decompose().map(S.own).filter((b) => b.volume() > 1e-9);
  const faces = bodies.map((body) => contactFace(S, body));
  const all = faces.flatMap((f) => f.rings);
  const points = all.reduce((sum, ring) => sum + ring.length, 0);
  if (points > MAX_POINTS || all.length > MAX_CONTOURS) throw new Error(PROJECTION_TEXTS.tooComplex);
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (const ring of all) for (const [x, y] of ring) (x0 = Math.min(x0, x)), (x1 = Math.max(x1, x)), (y0 = Math.min(y0, -y)), (y1 = Math.max(y1, -y));
  const place = (rings) => rings.map((ring) => ring.map(([x, y]) => [x - x0, -y - y0]));
  const polygons = faces.map((f) => place(f.rings));
  const groups = polygons.map((rings, i) => `<g id="BASE_PART_${i + 1}"><path d="${pathData(rings)}" fill="none" fill-rule="evenodd" stroke="#000000" stroke-width="${OUTLINE_STROKE}"/></g>`);
  const width = x1 - x0, height = y1 - y0;
  return {
    svg: svgFrame(width, height, `<g id="BASE_PROJECTION" data-operation="cut">${groups.join('')}</g>`),
    width,
    height,
    parts: bodies.length,
    contours: all.length,
    area: faces.reduce((sum, f) => sum + f.area, 0),
    planeZ: Math.min(...faces.map((f) => f.planeZ)),
    polygons,
    bounds: { minX: x0, minY: y0, maxX: x1, maxY: y1 },
  };
}
