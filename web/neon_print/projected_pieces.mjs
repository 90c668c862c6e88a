// Pieces of a part as planned on its projected footprint: each with its hull, bed fit and
// proposed cut, and the part's paths, width, obstacles and joint allowance, so that the cut
// candidates and the searches treat it like a part. A cut splits a piece by a thin slit along
// the cut within its range; a slit that separates nothing leaves the cut pending.

import { convexHull, fitOnBed, suggestCut } from './bed_fit.mjs';

const SLIT = 0.001;

// `template`: {bed, jointAllowance, labelPaths, pathWidth, cutObstacles}.
export function projected(S, id, rings, template, pending = []) {
  const hull = convexHull(rings.flat());
  const fit = fitOnBed(hull, template.bed);
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (const [x, y] of hull) (x0 = Math.min(x0, x)), (y0 = Math.min(y0, y)), (x1 = Math.max(x1, x)), (y1 = Math.max(y1, y));
  return {
    id,
    footprint: rings,
    area: S.own(new S.wasm.CrossSection(rings, 'EvenOdd')).area(),
    hull,
    fit,
    suggestion: fit.fits ? null : suggestCut(hull, template.bed, template.jointAllowance),
    bounds: { min: [x0, y0, 0], max: [x1, y1, 0] },
    labelPaths: template.labelPaths,
    pathWidth: template.pathWidth,
    cutObstacles: template.cutObstacles,
    jointAllowance: template.jointAllowance,
    connections: [],
    pendingCuts: pending,
  };
}

export const templateOf = (part, bed) => ({ bed, jointAllowance: part.jointAllowance, labelPaths: part.labelPaths, pathWidth: part.pathWidth, cutObstacles: part.cutObstacles });

// The projected pieces after a cut, numbered after the piece like real children; a pending cut
// keeps the piece's joints.
export function cutProjected(S, piece, cut, template) {
  const { CrossSection } = S.wasm;
  const t = [-cut.normal[1], cut.normal[0]];
  const [lo, hi] = cut.range ?? [-1e6, 1e6];
  const at = (s, d) => [cut.normal[0] * (cut.offset + d) + t[0] * s, cut.normal[1] * (cut.offset + d) + t[1] * s];
  const slit = S.own(new CrossSection([[at(lo, -SLIT), at(hi, -SLIT), at(hi, SLIT), at(lo, SLIT)]], 'NonZero'));
  const rest = S.own(CrossSection.difference(S.own(new CrossSection(piece.footprint, 'EvenOdd')), slit));
  const parts = rest.decompose().map(S.own).filter((p) => p.area() > 1e-6);
  if (parts.length < 2) return [{ ...projected(S, piece.id, rest.toPolygons(), template, [...piece.pendingCuts, cut]), connections: piece.connections }];
  // Numbered in the order the solid's pieces are: by their least x, then their greatest y.
  const boxes = parts.map((p) => ({ p, box: p.bounds() }));
  boxes.sort((a, b) => a.box.min[0] - b.box.min[0] || b.box.max[1] - a.box.max[1]);
  return boxes.map(({ p }, i) => projected(S, `${piece.id}.${i + 1}`, p.toPolygons(), template));
}
