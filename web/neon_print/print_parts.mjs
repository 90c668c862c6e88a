// The printed parts of an audited housing mesh: opening a mesh as a solid, splitting it into
// its bodies and describing each for the bed: footprint, hull, bed fit and the cut proposed for
// a part that does not fit. Kernel objects live only inside the caller's solid scope `S`;
// records hold plain meshes.

import { convexHull, fitOnBed, suggestCut } from './bed_fit.mjs';
import { serialiseSolid } from './housing_mesh.mjs';

export const PART_TEXTS = {
  badMesh: 'Некоректна сітка деталі.',
  notSolid: 'Не вдалося відкрити об’єм для порізки.',
  tooManyParts: 'Понад 1000 окремих деталей. Експортуй меншими групами.',
  volumeChanged: 'Підготовка змінила об’єм моделі. Експорт заблоковано.',
};

const MAX_INDICES = 3_000_000;
const MAX_COORDINATES = 9_000_000;
const MAX_MAGNITUDE = 1_000_000;
export const MAX_PARTS = 1000;
// Bodies smaller than this are numerical dust of the boolean operations, not parts.
export const MIN_PART_VOLUME = 1e-5;

// The volume tolerance of every cut, joint and packing step.
export const volumeTolerance = (volume) => Math.max(0.02, 1e-5 * Math.abs(volume));

// Opens a mesh {vertices, indices} as a solid: vertices welded by exact coordinates in
// first-seen order. A mesh the kernel refuses is opened again after the kernel's own merge of
// nearly coincident vertices.
export function solidFrom(S, mesh) {
  const { vertices, indices } = mesh ?? {};
  const ok = vertices && indices && indices.length <= MAX_INDICES && vertices.length <= MAX_COORDINATES && vertices.length % 3 === 0 && indices.length % 3 === 0;
  if (!ok) throw new Error(PART_TEXTS.badMesh);
  for (let i = 0; i < vertices.length; i++) if (!(Math.abs(vertices[i]) <= MAX_MAGNITUDE)) throw new Error(PART_TEXTS.badMesh);
  const count = vertices.length / 3;
  const seen = new Map();
  const remap = new Uint32Array(count);
  const welded = [];
  for (let v = 0; v < count; v++) {
    const key = `${vertices[3 * v]},${vertices[3 * v + 1]},${vertices[3 * v + 2]}`;
    let at = seen.get(key);
    if (at === undefined) {
      at = welded.length / 3;
      seen.set(key, at);
      welded.push(vertices[3 * v], vertices[3 * v + 1], vertices[3 * v + 2]);
    }
    remap[v] = at;
  }
  const triVerts = new Uint32Array(indices.length);
  for (let i = 0; i < indices.length; i++) {
    if (!(indices[i] < count)) throw new Error(PART_TEXTS.badMesh);
    triVerts[i] = remap[indices[i]];
  }
  const { Manifold, Mesh } = S.wasm;
  const open = (repair) => {
    const kernelMesh = new Mesh({ numProp: 3, vertProperties: Float32Array.from(welded), triVerts });
    if (repair) kernelMesh.merge();
    const solid = S.own(new Manifold(kernelMesh));
    if (solid.status() !== 'NoError' || solid.isEmpty()) throw new Error(PART_TEXTS.notSolid);
    return solid;
  };
  try {
    return open(false);
  } catch {
    try {
      return open(true);
    } catch {
      throw new Error(PART_TEXTS.notSolid);
    }
  }
}

// The plain mesh of a solid, audited on the coordinates the STL will hold.
export function meshOfSolid(S, solid) {
  const audited = serialiseSolid(S, solid);
  return { vertices: audited.positions, indices: audited.indices, volume: audited.volume };
}

// The axis-aligned box of a flat xyz vertex array.
export function boundsOf(vertices) {
  const min = [Infinity, Infinity, Infinity], max = [-Infinity, -Infinity, -Infinity];
  for (let i = 0; i < vertices.length; i++) {
    const k = i % 3;
    if (vertices[i] < min[k]) min[k] = vertices[i];
    if (vertices[i] > max[k]) max[k] = vertices[i];
  }
  return { min, max };
}

// The part record of one body. `context`: {bed, jointAllowance, labelPaths, pathWidth, floorZ,
// obstacles}.
export function describePart(S, solid, id, context, extra = {}) {
  const mesh = meshOfSolid(S, solid);
  const bounds = boundsOf(mesh.vertices);
  const footprint = S.own(solid.project()).toPolygons();
  const midZ = (bounds.min[2] + bounds.max[2]) / 2;
  const walls = S.own(solid.slice(midZ)).toPolygons();
  const points = [];
  for (let i = 0; i < mesh.vertices.length; i += 3) points.push([mesh.vertices[i], mesh.vertices[i + 1]]);
  const hull = convexHull(points);
  const fit = fitOnBed(hull, context.bed);
  return {
    id,
    mesh,
    bounds,
    footprint,
    walls,
    hull,
    fit,
    suggestion: fit.fits ? null : suggestCut(hull, context.bed, context.jointAllowance ?? 0),
    cutObstacles: context.obstacles ?? [],
    labelPaths: context.labelPaths ?? [],
    pathWidth: context.pathWidth ?? 0,
    floorZ: context.floorZ ?? null,
    jointAllowance: context.jointAllowance ?? 0,
    connections: extra.connections ?? [],
    pendingCuts: extra.pendingCuts ?? [],
    cutJointGap: extra.cutJointGap ?? 0,
  };
}

// Bodies ordered by their lowest x, then their highest y (upper first).
export function orderBodies(S, solids) {
  return solids
    .map((solid) => ({ solid, box: solid.boundingBox() }))
    .sort((a, b) => a.box.min[0] - b.box.min[0] || b.box.max[1] - a.box.max[1])
    .map((entry) => entry.solid);
}

// Splits the model's mesh into its bodies, numbered "1", "2", … .
export function analyseParts(S, mesh, context) {
  const solid = solidFrom(S, mesh);
  const bodies = solid.decompose().map(S.own).filter((body) => body.volume() > MIN_PART_VOLUME);
  if (bodies.length > MAX_PARTS) throw new Error(PART_TEXTS.tooManyParts);
  const total = bodies.reduce((sum, body) => sum + body.volume(), 0);
  if (Math.abs(total - solid.volume()) > volumeTolerance(solid.volume())) throw new Error(PART_TEXTS.volumeChanged);
  return orderBodies(S, bodies).map((body, i) => describePart(S, body, String(i + 1), context));
}
