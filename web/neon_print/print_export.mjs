// The print context of a built housing model, and the export of finished parts as print pieces:
// engraved, turned to their best bed angle, moved to the origin, audited and checked against the
// bed once more.

import { FIT_SLACK } from './bed_fit.mjs';
import { holeOutline } from './holes.mjs';
import { engraveJoints, numberJoints } from './joint_numbers.mjs';
import { TAB_DEPTH } from './joint_tab.mjs';
import { AuditError } from './mesh_audit.mjs';
import { placedPieceMesh } from './plate_packing.mjs';
import { boundsOf, meshOfSolid, solidFrom } from './print_parts.mjs';

export const EXPORT_TEXTS = {
  notFitting: (id) => `Деталь ${id} ще не вміщується на столі.`,
  grew: (id) => `Деталь ${id} перевищує стіл після підготовки STL.`,
  unknownMode: 'Невідомий варіант експорту STL.',
};

export const EXPORT_MODES = ['whole', 'combined'];
export const UNCUT_FILE = 'brennholt-neon-base-uncut-mm.stl';
export const PLATES_FILE = 'brennholt-neon-plates-mm.stl';

export function checkExportMode(mode) {
  if (!EXPORT_MODES.includes(mode)) throw new Error(EXPORT_TEXTS.unknownMode);
  return mode;
}

// The part context of a housing model (mesh y up; the model's paths and holes are y down):
// construction paths, path width, floor top and the hole and countersink outlines.
export function printContext(model, bed, joints) {
  const up = ([x, y]) => [x, -y];
  const obstacles = [];
  for (const hole of model.holes ?? []) {
    obstacles.push(holeOutline(hole).map(up));
    if (hole.countersink) obstacles.push(holeOutline({ ...hole, width: hole.countersink.diameter, length: Math.max(hole.length ?? 0, hole.countersink.diameter) }).map(up));
  }
  return {
    bed,
    pathWidth: model.profile?.width ?? 0,
    floorTop: model.profile?.slot?.floor ?? null,
    labelPaths: (model.preparedPaths ?? []).map((path) => ({ closed: Boolean(path.closed), points: path.points.map(up) })),
    obstacles,
    jointAllowance: joints?.enabled ? TAB_DEPTH : 0,
    construction: model.cutSweepSettings && model.cutConstruction ? { settings: model.cutSweepSettings, ...model.cutConstruction } : null,
  };
}

const fileOf = (id) => `detail-${id.replaceAll('.', '-')}-mm.stl`;

// The audited mesh of the turned solid moved by `translation`. When only the moved mesh fails the
// audit (the turned one passes), the turned mesh as audited is moved instead, in double precision
// and checked on the float32 numbers it then has (thin triangles the rounding lays flat turned
// away): the agreement "closed-translation", taken only when the volume stays within
// max(1e-6, 1e-8 × volume).
export function meshAtTranslation(S, turned, translation) {
  const placed = S.own(turned.translate(translation));
  try {
    return { placed, mesh: meshOfSolid(S, placed) };
  } catch (error) {
    if (!(error instanceof AuditError) || error.kind === 'tooMany') throw error;
    let rotated;
    try {
      rotated = meshOfSolid(S, turned);
    } catch {
      throw error;
    }
    const moved = placedPieceMesh(rotated, 0, translation);
    if (!(Math.abs(moved.volume - rotated.volume) <= Math.max(1e-6, 1e-8 * Math.abs(rotated.volume)))) throw error;
    return { placed, mesh: { vertices: moved.positions, indices: moved.indices, volume: moved.volume }, agreement: 'closed-translation' };
  }
}

// The print pieces of finished parts. Answers one record per part with its mesh and footprint
// in bed coordinates; `progress` gets {done, total} after each piece.
export function exportPrintParts(S, parts, bed, progress = () => {}) {
  const numbers = numberJoints(parts);
  return parts.map((part, index) => {
    if (!part.fit.fits) throw new Error(EXPORT_TEXTS.notFitting(part.id));
    let solid = solidFrom(S, part.mesh);
    const connections = part.connections.map((c) => ({ ...c }));
    let engravedVolume = 0;
    if (connections.length) ({ solid, engravedVolume } = engraveJoints(S, solid, connections, numbers, part.cutObstacles, part.labelPaths));
    const rotationDegrees = (-part.fit.angle * 180) / Math.PI;
    const turned = S.own(solid.rotate([0, 0, rotationDegrees]));
    const box = turned.boundingBox();
    const translation = [-box.min[0], -box.min[1], -box.min[2]];
    const { placed, mesh, agreement } = meshAtTranslation(S, turned, translation);
    const bounds = boundsOf(mesh.vertices);
    const size = [bounds.max[0] - bounds.min[0], bounds.max[1] - bounds.min[1]];
    if (size[0] > bed[0] + FIT_SLACK || size[1] > bed[1] + FIT_SLACK) throw new Error(EXPORT_TEXTS.grew(part.id));
    progress({ done: index + 1, total: parts.length });
    return {
      id: part.id,
      file: fileOf(part.id),
      rotationDegrees,
      translation,
      bounds,
      sourceBounds: part.bounds,
      volume: mesh.volume,
      mesh,
      footprint: S.own(placed.project()).toPolygons(),
      ...(connections.length ? { connections, engravedVolume } : {}),
      ...(agreement ? { serializationAgreement: agreement } : {}),
    };
  });
}
