// The float32 audit of printable meshes and the binary STL writer, on small hand-made meshes.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { AUDIT_TEXTS, auditMesh } from '../neon_print/mesh_audit.mjs';
import { STL_HEADER, stlBytes } from '../neon_print/stl_writer.mjs';

// An axis-aligned box as 8 vertices and 12 outward triangles, shifted by `at`.
function box([x0, y0, z0], [x1, y1, z1], offset = 0) {
  const positions = [x0, y0, z0, x1, y0, z0, x1, y1, z0, x0, y1, z0, x0, y0, z1, x1, y0, z1, x1, y1, z1, x0, y1, z1];
  const faces = [0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7];
  return { positions, indices: faces.map((i) => i + offset) };
}
const join = (...meshes) => {
  const positions = [], indices = [];
  for (const m of meshes) {
    const base = positions.length / 3;
    positions.push(...m.positions);
    indices.push(...m.indices.map((i) => i + base));
  }
  return { positions, indices };
};
const audit = (m) => auditMesh(Float32Array.from(m.positions), Uint32Array.from(m.indices));
const refusal = (m) => {
  try {
    audit(m);
    return null;
  } catch (error) {
    return error.message;
  }
};

test('closed meshes pass: bodies, volume, flat shells removed, opposite coincident faces cancelled, float32 twins welded', () => {
  const cube = box([0, 0, 0], [10, 10, 10]);
  const one = audit(cube);
  assert.equal(one.bodies, 1);
  assert.ok(Math.abs(one.volume - 1000) < 1e-6);
  assert.equal(audit(join(cube, box([20, 0, 0], [21, 1, 1]))).bodies, 2);
  // A sealed cavity is no new body.
  const cavity = box([2, 2, 2], [3, 3, 3]);
  cavity.indices = cavity.indices.map((_, i, all) => all[i - (i % 3) + [0, 2, 1][i % 3]]);
  assert.equal(audit(join(cube, cavity)).bodies, 1);
  // A zero-thickness sheet (two squares of opposite winding with different diagonals).
  const sheet = { positions: [30, 0, 0, 31, 0, 0, 31, 1, 0, 30, 1, 0], indices: [0, 1, 2, 0, 2, 3, 1, 0, 3, 1, 3, 2] };
  const withSheet = audit(join(cube, sheet));
  assert.equal(withSheet.removedFlatShells, 1);
  assert.equal(withSheet.indices.length, 36);
  // A coincident pair of opposite faces cancels.
  const pair = { positions: [40, 0, 0, 41, 0, 0, 40, 1, 0], indices: [0, 1, 2, 0, 2, 1] };
  assert.equal(audit(join(cube, pair)).indices.length, 36);
  // Two vertices one float64 step apart are one float32 vertex: the face between them is dropped.
  const twins = join(cube, { positions: [10, 10, 10 + 1e-9, 10, 0, 0], indices: [6, 0, 1].map((i) => i) });
  twins.indices.splice(-3, 3, 6, 8, 0);
  assert.equal(audit(twins).indices.length, 36);
});

test('refusals: degenerate triangle, open or unbalanced edges, shells meeting at a point, over a million triangles', () => {
  const cube = box([0, 0, 0], [10, 10, 10]);
  // Split the top face through a point on its edge: one triangle of zero area.
  const degenerate = { positions: [...cube.positions, 5, 0, 10], indices: [...cube.indices.slice(0, 6), 4, 8, 6, 8, 5, 6, 4, 6, 7, ...cube.indices.slice(12), 4, 5, 8] };
  assert.equal(refusal(degenerate), AUDIT_TEXTS.degenerate);
  const open = { positions: cube.positions, indices: cube.indices.slice(3) };
  assert.equal(refusal(open), AUDIT_TEXTS.open);
  try {
    audit(open);
  } catch (error) {
    assert.ok(error.edges.length >= 1 && error.edges.length <= 20);
  }
  const inverted = { positions: cube.positions, indices: cube.indices.map((_, i, all) => all[i - (i % 3) + [0, 2, 1][i % 3]]) };
  assert.equal(refusal(inverted), AUDIT_TEXTS.open);
  assert.equal(refusal(join(cube, box([10, 10, 10], [20, 20, 20]))), AUDIT_TEXTS.pointContact);
  const many = { positions: [0, 0, 0, 1, 0, 0, 0, 1, 0], indices: new Array(3 * 1_000_001).fill(0) };
  assert.equal(refusal(many), 'Понад мільйон трикутників: збільш допуск кривих.');
});

test('binary STL: header text, count, 84 + 50 × triangles bytes, unit normals and the audited coordinates', () => {
  const mesh = audit(box([0.1, 0, 0], [10, 10, 10]));
  const bytes = stlBytes(mesh.positions, mesh.indices);
  assert.equal(bytes.length, 84 + 50 * 12);
  assert.equal(new TextDecoder().decode(bytes.subarray(0, STL_HEADER.length)), 'Brennholt Neon Print Lab | coordinates in mm | watertight audit');
  assert.ok(bytes.subarray(STL_HEADER.length, 80).every((b) => b === 0));
  const view = new DataView(bytes.buffer);
  assert.equal(view.getUint32(80, true), 12);
  for (let t = 0; t < 12; t++) {
    const at = 84 + 50 * t;
    const n = [0, 1, 2].map((k) => view.getFloat32(at + 4 * k, true));
    assert.ok(Math.abs(Math.hypot(...n) - 1) < 1e-6);
    assert.equal(view.getUint16(at + 48, true), 0);
  }
  assert.equal(view.getFloat32(84 + 12, true) === Math.fround(0.1) || [...Array(9).keys()].some((k) => view.getFloat32(84 + 12 + 4 * k, true) === Math.fround(0.1)), true);
});
