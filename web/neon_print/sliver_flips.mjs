// Thin triangles laid flat by single-precision rounding. Far from the origin the float32 grid
// of the STL is coarse (steps of 0.000122 mm from 1024 mm out), so a triangle only a few
// ten-thousandths of a millimetre thick can round onto one line. Such a triangle is removed by
// turning the edge across from its middle corner: the neighbour across that edge is split at the
// middle corner, which lies on the edge, so the surface, its volume and its closedness stay
// exactly as they were. A turn that would give an edge twice is not made; the audit then refuses
// the mesh as before.

import { isDegenerate } from './mesh_audit.mjs';

// The corner of a flat triangle that lies between the other two: the middle one along the axis
// on which the three spread the most.
function middleCorner(p, corners) {
  let axis = 0, spread = -1;
  for (let k = 0; k < 3; k++) {
    const values = corners.map((v) => p[3 * v + k]);
    const extent = Math.max(...values) - Math.min(...values);
    if (extent > spread) (spread = extent), (axis = k);
  }
  const order = [0, 1, 2].sort((i, j) => p[3 * corners[i] + axis] - p[3 * corners[j] + axis]);
  return order[1];
}

// `p`: welded float32 positions; `faces`: the audit's faces on them. Answers the faces with every
// flat triangle turned away where that is possible.
export function flipSlivers(p, faces) {
  const out = Uint32Array.from(faces);
  const n = p.length / 3;
  const faceCount = out.length / 3;
  const edges = new Map();
  const setFace = (t, a, b, c) => {
    out.set([a, b, c], 3 * t);
    edges.set(a * n + b, t).set(b * n + c, t).set(c * n + a, t);
  };
  const queue = [];
  for (let t = 0; t < faceCount; t++) {
    const [a, b, c] = out.subarray(3 * t, 3 * t + 3);
    edges.set(a * n + b, t).set(b * n + c, t).set(c * n + a, t);
    if (isDegenerate(p, a, b, c)) queue.push(t);
  }
  // Each turn can leave at most two flat triangles; the bound only stops a cycle.
  let budget = 4 * queue.length + 16;
  while (queue.length && budget-- > 0) {
    const t = queue.pop();
    const corners = Array.from(out.subarray(3 * t, 3 * t + 3));
    if (!isDegenerate(p, ...corners)) continue;
    const k = middleCorner(p, corners);
    const m = corners[k], u = corners[(k + 1) % 3], v = corners[(k + 2) % 3];
    const g = edges.get(v * n + u);
    if (g === undefined) continue;
    const d = Array.from(out.subarray(3 * g, 3 * g + 3)).find((x) => x !== u && x !== v);
    if (d === undefined || d === m || edges.has(m * n + d) || edges.has(d * n + m)) continue;
    edges.delete(u * n + v);
    edges.delete(v * n + u);
    // (m, u, v) and (v, u, d) become (u, d, m) and (d, v, m).
    setFace(t, u, d, m);
    setFace(g, d, v, m);
    queue.push(t, g);
  }
  return out;
}
