// Local regularisation of a shell that touches itself at a few vertices: single-precision
// rounding can close a micron-wide gap between two parts of one surface to a single shared point,
// which the audit refuses as a point contact. Each fan of faces at such a vertex gets its own copy
// of the vertex, moved one micron into its own fan, so that the copies are distinct float32 points
// and every fan closes on its own; the result meets the same audit as any rebuilt mesh. Separate
// bodies that touch at a point are never regularised.

import { AUDIT_TEXTS, AuditError, auditMesh, directedEdges, pinchedVertices, shellsOf } from './mesh_audit.mjs';

export const CONTACT_TEXTS = {
  separateBodies: 'Окремі тіла торкаються лише точкою.',
};

export const MAX_CONTACTS = 32;
const NUDGE = 0.001;

// `mesh` is the audited form {positions, faces} that a point-contact failure carries. Answers the
// audited mesh; throws an AuditError otherwise.
export function regulariseContacts({ positions, faces }) {
  const vertexCount = positions.length / 3;
  const pinched = pinchedVertices(faces, vertexCount, MAX_CONTACTS + 1);
  if (!pinched.length || pinched.length > MAX_CONTACTS) throw new AuditError(AUDIT_TEXTS.pointContact, 'pointContact');
  const shells = shellsOf(faces, vertexCount, directedEdges(faces, vertexCount).edges);
  const shellOf = new Int32Array(faces.length / 3);
  shells.forEach((list, s) => list.forEach((f) => (shellOf[f] = s)));
  for (const { fans } of pinched) {
    const first = shellOf[fans[0][0]];
    if (fans.some((fan) => fan.some((f) => shellOf[f] !== first))) throw new AuditError(CONTACT_TEXTS.separateBodies, 'separateBodies');
  }
  const out = Array.from(positions);
  const outFaces = Uint32Array.from(faces);
  for (const { vertex, fans } of pinched) {
    const at = [0, 1, 2].map((k) => positions[3 * vertex + k]);
    for (const fan of fans) {
      // Into the fan: the mean of the unit directions to the fan's other corners.
      const into = [0, 0, 0];
      for (const f of fan)
        for (let k = 0; k < 3; k++) {
          const v = faces[3 * f + k];
          if (v === vertex) continue;
          const d = [0, 1, 2].map((a) => positions[3 * v + a] - at[a]);
          const l = Math.hypot(...d);
          if (l > 0) for (let a = 0; a < 3; a++) into[a] += d[a] / l;
        }
      const l = Math.hypot(...into);
      if (!(l > 0)) throw new AuditError(AUDIT_TEXTS.pointContact, 'pointContact');
      const copy = out.length / 3;
      out.push(...at.map((c, a) => c + (NUDGE * into[a]) / l));
      for (const f of fan) for (let k = 0; k < 3; k++) if (outFaces[3 * f + k] === vertex) outFaces[3 * f + k] = copy;
    }
  }
  return auditMesh(Float32Array.from(out), outFaces);
}
