// The binary STL of an audited mesh: an 80-byte header with the program's text padded with zero
// bytes, the triangle count, then per triangle the unit normal and the three vertices as
// little-endian float32 and a zero attribute. Coordinates are written exactly as audited.

export const STL_HEADER = 'Brennholt Neon Print Lab | coordinates in mm | watertight audit';

export function stlBytes(positions, indices) {
  const count = indices.length / 3;
  const buffer = new ArrayBuffer(84 + 50 * count);
  const bytes = new Uint8Array(buffer);
  bytes.set(new TextEncoder().encode(STL_HEADER).subarray(0, 80));
  const view = new DataView(buffer);
  view.setUint32(80, count, true);
  const p = Float32Array.from(positions);
  let at = 84;
  for (let t = 0; t < count; t++) {
    const a = 3 * indices[3 * t], b = 3 * indices[3 * t + 1], c = 3 * indices[3 * t + 2];
    const ux = p[b] - p[a], uy = p[b + 1] - p[a + 1], uz = p[b + 2] - p[a + 2];
    const vx = p[c] - p[a], vy = p[c + 1] - p[a + 1], vz = p[c + 2] - p[a + 2];
    let nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const length = Math.hypot(nx, ny, nz) || 1;
    nx /= length;
    ny /= length;
    nz /= length;
    for (const value of [nx, ny, nz, p[a], p[a + 1], p[a + 2], p[b], p[b + 1], p[b + 2], p[c], p[c + 1], p[c + 2]]) {
      view.setFloat32(at, value, true);
      at += 4;
    }
    view.setUint16(at, 0, true);
    at += 2;
  }
  return bytes;
}
