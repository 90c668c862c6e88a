// The audit of a printable mesh, run on exactly the single-precision numbers that the binary STL
// will hold: vertices are identified by their float32 coordinates, and the mesh must be a closed,
// consistently wound surface without degenerate triangles or shells that touch only at a point.
// A mesh that fails is never patched here: the caller rebuilds it another way.

export const AUDIT_TEXTS = {
  degenerate: 'STL має вироджений трикутник. Збільш допуск кривих або зменш масштаб.',
  open: 'STL не утворює замкнений узгоджений об’єм. Експорт заблоковано.',
  pointContact: 'STL має оболонки, з’єднані лише точкою. Експорт заблоковано.',
  tooMany: 'Понад мільйон трикутників: збільш допуск кривих.',
};

export const MAX_TRIANGLES = 1_000_000;
const MIN_VOLUME = 1e-6;

export class AuditError extends Error {
  // `mesh` ({positions, faces} as audited) rides along with a point contact, for the local
  // regularisation that the rebuild ladder may try.
  constructor(message, kind, edges = [], mesh = null) {
    super(message);
    this.kind = kind;
    this.edges = edges;
    this.mesh = mesh;
  }
}

// The distance between float32 neighbours at the magnitude of `value`.
function float32Ulp(value) {
  const magnitude = Math.abs(value);
  if (magnitude < 1.1754943508222875e-38) return 1.401298464324817e-45;
  return 2 ** (Math.floor(Math.log2(magnitude)) - 23);
}

// Float32 coordinates with the near-zero values cleared and the vertices close to the lowest or
// highest z placed exactly on it.
function settleCoordinates(positions) {
  const p = Float32Array.from(positions);
  for (let i = 0; i < p.length; i++) if (Math.abs(p[i]) < 1e-12) p[i] = 0;
  let low = Infinity, high = -Infinity;
  for (let i = 2; i < p.length; i += 3) {
    if (p[i] < low) low = p[i];
    if (p[i] > high) high = p[i];
  }
  if (p.length) {
    const band = 4 * float32Ulp(Math.max(Math.abs(high - low), Math.abs(low), Math.abs(high)));
    for (let i = 2; i < p.length; i += 3) {
      if (Math.abs(p[i] - low) <= band) p[i] = low;
      else if (Math.abs(p[i] - high) <= band) p[i] = high;
    }
  }
  return p;
}

// Vertices identified by their exact float32 bits: answers the unique positions and the map of
// every input vertex onto them.
function weld(p) {
  const bits = new Uint32Array(p.buffer, p.byteOffset, p.length);
  const count = p.length / 3;
  let size = 1;
  while (size < count * 2) size <<= 1;
  const table = new Int32Array(size).fill(-1);
  const remap = new Uint32Array(count);
  const unique = new Float32Array(p.length);
  const uniqueBits = new Uint32Array(unique.buffer);
  let kept = 0;
  for (let v = 0; v < count; v++) {
    const a = bits[3 * v], b = bits[3 * v + 1], c = bits[3 * v + 2];
    // -0 and +0 are one coordinate.
    const x = a === 0x80000000 ? 0 : a, y = b === 0x80000000 ? 0 : b, z = c === 0x80000000 ? 0 : c;
    let h = (Math.imul(x, 0x9e3779b1) ^ Math.imul(y, 0x85ebca77) ^ Math.imul(z, 0xc2b2ae3d)) >>> 0;
    h &= size - 1;
    for (;;) {
      const slot = table[h];
      if (slot < 0) {
        table[h] = kept;
        uniqueBits[3 * kept] = x;
        uniqueBits[3 * kept + 1] = y;
        uniqueBits[3 * kept + 2] = z;
        remap[v] = kept++;
        break;
      }
      if (uniqueBits[3 * slot] === x && uniqueBits[3 * slot + 1] === y && uniqueBits[3 * slot + 2] === z) {
        remap[v] = slot;
        break;
      }
      h = (h + 1) & (size - 1);
    }
  }
  return { positions: unique.slice(0, 3 * kept), remap };
}

const faceKey = (a, b, c) => {
  const s = [a, b, c].sort((x, y) => x - y);
  return `${s[0]},${s[1]},${s[2]}`;
};
// +1 for the cyclic order of (a, b, c) after sorting, −1 for the opposite.
const winding = (a, b, c) => {
  const inversions = (a > b) + (a > c) + (b > c);
  return inversions % 2 === 0 ? 1 : -1;
};

// Faces after the dropping of faces that use a vertex twice and the cancelling of coincident
// faces of opposite winding (last in, first out).
function cleanFaces(indices, remap) {
  const faces = [];
  const open = new Map();
  const alive = [];
  for (let t = 0; t < indices.length; t += 3) {
    const a = remap[indices[t]], b = remap[indices[t + 1]], c = remap[indices[t + 2]];
    if (a === b || b === c || a === c) continue;
    const key = faceKey(a, b, c);
    const w = winding(a, b, c);
    const stack = open.get(key);
    const top = stack?.[stack.length - 1];
    if (top !== undefined && top.w === -w) {
      stack.pop();
      alive[top.face] = false;
      continue;
    }
    const face = faces.length / 3;
    faces.push(a, b, c);
    alive.push(true);
    if (stack) stack.push({ w, face });
    else open.set(key, [{ w, face }]);
  }
  const kept = [];
  for (let f = 0; f < alive.length; f++) if (alive[f]) kept.push(faces[3 * f], faces[3 * f + 1], faces[3 * f + 2]);
  return Uint32Array.from(kept);
}

function signedVolume(p, faces, list) {
  let volume = 0;
  for (const f of list) {
    const a = 3 * faces[3 * f], b = 3 * faces[3 * f + 1], c = 3 * faces[3 * f + 2];
    volume +=
      p[a] * (p[b + 1] * p[c + 2] - p[b + 2] * p[c + 1]) -
      p[a + 1] * (p[b] * p[c + 2] - p[b + 2] * p[c]) +
      p[a + 2] * (p[b] * p[c + 1] - p[b + 1] * p[c]);
  }
  return volume / 6;
}

// Directed edges a→b of the faces, each with the face that holds it.
export function directedEdges(faces, vertexCount) {
  const edges = new Map();
  let twice = null;
  for (let f = 0; f < faces.length / 3; f++) {
    for (let k = 0; k < 3; k++) {
      const a = faces[3 * f + k], b = faces[3 * f + ((k + 1) % 3)];
      const key = a * vertexCount + b;
      if (edges.has(key)) twice ??= [a, b];
      else edges.set(key, f);
    }
  }
  return { edges, twice };
}

// Shells: sets of faces joined across their edges.
export function shellsOf(faces, vertexCount, edges) {
  const faceCount = faces.length / 3;
  const shell = new Int32Array(faceCount).fill(-1);
  const shells = [];
  for (let start = 0; start < faceCount; start++) {
    if (shell[start] >= 0) continue;
    const list = [start];
    shell[start] = shells.length;
    for (let i = 0; i < list.length; i++) {
      const f = list[i];
      for (let k = 0; k < 3; k++) {
        const a = faces[3 * f + k], b = faces[3 * f + ((k + 1) % 3)];
        const other = edges.get(b * vertexCount + a);
        if (other !== undefined && shell[other] < 0) {
          shell[other] = shells.length;
          list.push(other);
        }
      }
    }
    shells.push(list);
  }
  return shells;
}

function isFlat(p, faces, list) {
  for (let axis = 0; axis < 3; axis++) {
    const first = p[3 * faces[3 * list[0]] + axis];
    let flat = true;
    for (const f of list) {
      for (let k = 0; k < 3 && flat; k++) if (p[3 * faces[3 * f + k] + axis] !== first) flat = false;
      if (!flat) break;
    }
    if (flat) return true;
  }
  return false;
}

function checkClosed(p, faces, vertexCount) {
  const { edges, twice } = directedEdges(faces, vertexCount);
  const offending = [];
  if (twice) offending.push(twice);
  for (const key of edges.keys()) {
    const a = Math.floor(key / vertexCount), b = key % vertexCount;
    if (!edges.has(b * vertexCount + a)) {
      offending.push([a, b]);
      if (offending.length >= 20) break;
    }
  }
  if (offending.length) {
    const at = offending.map(([a, b]) => [Array.from(p.slice(3 * a, 3 * a + 3)), Array.from(p.slice(3 * b, 3 * b + 3))]);
    throw new AuditError(AUDIT_TEXTS.open, 'open', at);
  }
  return edges;
}

// Vertices whose faces do not form one closed fan, each with its fans (cycles of faces), at most
// `limit` of them.
export function pinchedVertices(faces, vertexCount, limit = Infinity) {
  const faceCount = faces.length / 3;
  const count = new Uint32Array(vertexCount + 1);
  for (let i = 0; i < faces.length; i++) count[faces[i] + 1]++;
  for (let v = 0; v < vertexCount; v++) count[v + 1] += count[v];
  const fill = count.slice(0, vertexCount);
  const around = new Uint32Array(faces.length);
  for (let f = 0; f < faceCount; f++) for (let k = 0; k < 3; k++) around[fill[faces[3 * f + k]]++] = f;
  const nextOf = new Map();
  const pinched = [];
  for (let v = 0; v < vertexCount && pinched.length < limit; v++) {
    const from = count[v], to = count[v + 1];
    if (to - from < 3) continue;
    nextOf.clear();
    for (let i = from; i < to; i++) {
      const f = around[i];
      const k = faces[3 * f] === v ? 0 : faces[3 * f + 1] === v ? 1 : 2;
      nextOf.set(faces[3 * f + ((k + 1) % 3)], { back: faces[3 * f + ((k + 2) % 3)], face: f });
    }
    const fans = [];
    const seen = new Set();
    for (const first of nextOf.keys()) {
      if (seen.has(first)) continue;
      const fan = [];
      let at = first;
      do {
        seen.add(at);
        const step = nextOf.get(at);
        if (!step) break;
        fan.push(step.face);
        at = step.back;
      } while (at !== first && !seen.has(at));
      fans.push(fan);
    }
    if (fans.length > 1) pinched.push({ vertex: v, fans });
  }
  return pinched;
}

// True when the corners a, b, c (vertex numbers into `p`) lie on one line.
export function isDegenerate(p, a, b, c) {
  const ux = p[3 * b] - p[3 * a], uy = p[3 * b + 1] - p[3 * a + 1], uz = p[3 * b + 2] - p[3 * a + 2];
  const vx = p[3 * c] - p[3 * a], vy = p[3 * c + 1] - p[3 * a + 1], vz = p[3 * c + 2] - p[3 * a + 2];
  return uy * vz - uz * vy === 0 && uz * vx - ux * vz === 0 && ux * vy - uy * vx === 0;
}

// The mesh as the audit reads it: settled float32 coordinates, vertices welded by their bits, and
// the faces left after dropping faces that use a vertex twice and cancelling coincident ones.
export function weldedFaces(positions, indices) {
  const welded = weld(settleCoordinates(positions));
  return { positions: welded.positions, faces: cleanFaces(indices, welded.remap) };
}

// Audits a mesh (`positions` x, y, z triples, `indices` triangles) on its float32 coordinates.
// Answers the audited mesh that the STL is written from: {positions, indices, volume, bodies,
// bounds, removedFlatShells}; throws an AuditError with the page's text otherwise.
export function auditMesh(positions, indices) {
  if (indices.length / 3 > MAX_TRIANGLES) throw new AuditError(AUDIT_TEXTS.tooMany, 'tooMany');
  const welded = weldedFaces(positions, indices);
  const p = welded.positions;
  let faces = welded.faces;
  const vertexCount = p.length / 3;
  for (let f = 0; f < faces.length / 3; f++) {
    const a = faces[3 * f], b = faces[3 * f + 1], c = faces[3 * f + 2];
    if (isDegenerate(p, a, b, c)) throw new AuditError(AUDIT_TEXTS.degenerate, 'degenerate', [[a, b, c].map((v) => Array.from(p.slice(3 * v, 3 * v + 3)))]);
  }
  let edges = checkClosed(p, faces, vertexCount);
  // Flat shells (zero thickness) are removed and the rest audited again.
  let shells = shellsOf(faces, vertexCount, edges);
  const flat = shells.filter((list) => isFlat(p, faces, list));
  if (flat.length) {
    const drop = new Set(flat.flat());
    const kept = [];
    for (let f = 0; f < faces.length / 3; f++) if (!drop.has(f)) kept.push(faces[3 * f], faces[3 * f + 1], faces[3 * f + 2]);
    faces = Uint32Array.from(kept);
    edges = checkClosed(p, faces, vertexCount);
    shells = shellsOf(faces, vertexCount, edges);
  }
  const volume = signedVolume(p, faces, shells.flat());
  if (!(volume > MIN_VOLUME)) throw new AuditError(AUDIT_TEXTS.open, 'open');
  if (pinchedVertices(faces, vertexCount, 1).length) throw new AuditError(AUDIT_TEXTS.pointContact, 'pointContact', [], { positions: p, faces });
  const bodies = shells.filter((list) => signedVolume(p, faces, list) > MIN_VOLUME).length;
  // Only the vertices the faces use are written.
  const used = new Int32Array(vertexCount).fill(-1);
  const out = [];
  const outFaces = new Uint32Array(faces.length);
  for (let i = 0; i < faces.length; i++) {
    const v = faces[i];
    if (used[v] < 0) {
      used[v] = out.length / 3;
      out.push(p[3 * v], p[3 * v + 1], p[3 * v + 2]);
    }
    outFaces[i] = used[v];
  }
  const finalPositions = Float32Array.from(out);
  const min = [Infinity, Infinity, Infinity], max = [-Infinity, -Infinity, -Infinity];
  for (let i = 0; i < finalPositions.length; i++) {
    const axis = i % 3;
    if (finalPositions[i] < min[axis]) min[axis] = finalPositions[i];
    if (finalPositions[i] > max[axis]) max[axis] = finalPositions[i];
  }
  return { positions: finalPositions, indices: outFaces, volume, bodies, bounds: { min, max }, removedFlatShells: flat.length };
}
