// The display neon of a housing (a silicone reference, never printed), built in its own worker
// from the same inputs as the housing: for flex neon a rectangle 0.1 mm narrower than the groove,
// standing on the groove floor and as high as the neon; for a diffuser its reference groove with
// the crown, inset by 0.05. Answers {vertices, indices} (y up) or {error}.

import { diffuserDisplayShape } from './diffuser_housing.mjs';
import { pathEnds, strokeRegion, sweepMesh } from './housing_mesh.mjs';
import { prepareJob } from './housing_job.mjs';
import { loadKernel, withSolids } from './kernel.mjs';
import { NEON_PROTRUSION } from './section_outlines.mjs';

export function neonPreviewMesh(wasm, job) {
  const prepared = prepareJob(wasm, job);
  const chosen = job.generationScope !== 'all' && prepared.elements.length > 1 ? prepared.elements[job.element ?? 0]?.indices ?? [] : null;
  const paths = chosen ? chosen.map((i) => prepared.paths[i]) : prepared.paths;
  const { profile } = prepared;
  const slot = profile.slot;
  if (!slot) throw new Error('no groove');
  const round = prepared.ctx.endStyle !== 'straight';
  return withSolids(wasm, (S) => {
    const { Manifold, CrossSection } = S.wasm;
    let solid;
    if (profile.diffuser) {
      const shape = diffuserDisplayShape(profile.diffuser.size).map(([x, y]) => [x, y + slot.floor]);
      const section = S.own(S.own(S.own(new CrossSection([shape], 'Positive')).offset(-0.05, 'Miter', 20)).simplify(0.02));
      const loops = section.toPolygons().map((ring) => ring.map((p) => [p[0], p[1]]));
      const ends = pathEnds(paths);
      const pieces = paths.map((path, index) => {
        const free = (at) => ends.some((e) => e.path === index && e.at === at && e.free);
        return sweepMesh(S, loops, path.points, path.closed, round && !path.closed ? { start: free('start'), end: free('end') } : null);
      });
      solid = S.own(S.own(pieces.length === 1 ? pieces[0] : S.own(Manifold.union(pieces))).simplify(0.05));
    } else {
      const height = slot.depth + NEON_PROTRUSION;
      const region = strokeRegion(S, paths, pathEnds(paths), (slot.width - 0.1) / 2, { round });
      solid = S.own(S.own(Manifold.extrude(region, height)).translate([0, 0, slot.floor]));
    }
    const mirrored = S.own(solid.mirror([0, 1, 0]));
    const mesh = mirrored.getMesh();
    return { vertices: Float32Array.from(mesh.vertProperties), indices: Uint32Array.from(mesh.triVerts) };
  });
}

self.onmessage = async (event) => {
  try {
    const wasm = await loadKernel();
    const mesh = neonPreviewMesh(wasm, event.data);
    self.postMessage(mesh, [mesh.vertices.buffer, mesh.indices.buffer]);
  } catch (error) {
    self.postMessage({ error: String(error?.message ?? error) });
  }
};
