// Plate packing of print pieces against a stand-in for the raster engine (a first-fit scan that
// honours the blocked rows and the pad); the real engine is driven by the browser tests.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';

import { AUDIT_TEXTS, auditMesh } from '../neon_print/mesh_audit.mjs';
import { checkPlate, packPlates, PACK_TEXTS, placedPieceMesh, rasterGrid, rasterRows } from '../neon_print/plate_packing.mjs';
import { meshAtTranslation } from '../neon_print/print_export.mjs';
import { firstFit, loadSolids, meshOf, withScope } from './neon_print_solids_harness.mjs';

let wasm;
before(async () => (wasm = await loadSolids()));

const square = (w, h) => [[[0, 0], [w, 0], [w, h], [0, h]]];
function boxPiece(S, id, w, h) {
  const solid = S.own(S.wasm.Manifold.cube([w, h, 5]));
  const mesh = meshOf(solid);
  return { id, mesh, footprint: square(w, h), rotationDegrees: 0, translation: [0, 0, 0], volume: mesh.volume, connections: [] };
}

describe('plate packing', () => {
  test('the raster covers every touched cell; runs a pixel apart merge', () => {
    assert.deepEqual(rasterRows(square(1, 0.5), 0.25, 4, 2), [[[0, 3]], [[0, 3]]]);
    const two = [...square(0.2, 0.2), [[0.6, 0], [0.9, 0], [0.9, 0.2], [0.6, 0.2]]];
    assert.deepEqual(rasterRows(two, 0.25, 4, 1), [[[0, 3]]]);
    assert.deepEqual(rasterGrid([220, 220]), { res: 0.2864583333333333, GW: 768, GH: 768, pad: 13 });
  });

  test('nine small pieces land on one plate; a bed-sized piece the grid rejects gets its own plate at angle 0', async () => {
    await withScope(wasm, async (S) => {
      const nine = Array.from({ length: 9 }, (_, i) => boxPiece(S, String(i + 1), 30, 20));
      const requests = [];
      const one = await packPlates(S, nine, [220, 220], { solve: (r) => (requests.push(r), firstFit(r)) });
      assert.equal(one.fitsOnOneBed, true);
      assert.equal(one.gridColumns, 1);
      assert.equal(one.plates.length, 1);
      assert.equal(requests[0].objective, 'compact');
      assert.ok(Math.abs(auditMesh(...stlTriangles(one.stl)).volume - 9 * 3000) < 0.1);

      const full = await packPlates(S, [boxPiece(S, '1', 220.00005, 100), boxPiece(S, '2', 30, 20)], [220, 220], { solve: firstFit });
      assert.equal(full.plates.length, 2);
      const big = full.parts.find((p) => p.id === '1');
      assert.equal(big.rotationDegrees, 0);
      assert.deepEqual(full.plates.map((p) => p.parts), [['2'], ['1']]);
      assert.deepEqual(full.plates[1].origin, [1.2 * 220, 0, 0]);
      assert.equal(full.fitsOnOneBed, false);
    });
  });

  test('the exact check refuses pieces 2.9 mm apart and accepts 3.01; a bad engine answer is refused', async () => {
    withScope(wasm, (S) => {
      const at = (x) => square(20, 20).map((ring) => ring.map(([u, v]) => [u + x, v]));
      assert.throws(() => checkPlate(S, [{ id: '1.1', outline: at(0) }, { id: '1.2', outline: at(22.9) }], [220, 220]), { message: PACK_TEXTS.gap('1.1', '1.2') });
      checkPlate(S, [{ id: '1.1', outline: at(0) }, { id: '1.2', outline: at(23.01) }], [220, 220]);
      assert.throws(() => checkPlate(S, [{ id: '3', outline: at(201) }], [220, 220]), { message: PACK_TEXTS.outside('3') });
    });
    await withScope(wasm, async (S) => {
      const pieces = [boxPiece(S, '1', 30, 20)];
      await assert.rejects(packPlates(S, pieces, [220, 220], { solve: () => ({ complete: false, placed: [] }) }), { message: PACK_TEXTS.badAnswer });
      await assert.rejects(packPlates(S, pieces, [220, 220], { solve: (r) => ({ complete: true, placed: [{ ...firstFit(r).placed[0], x: 0.5 }] }) }), { message: PACK_TEXTS.badMap });
      await assert.rejects(packPlates(S, pieces, [220, 220], {}), { message: PACK_TEXTS.noEngine });
    });
  });

  // A 20 × 10 × 5 box whose top fans from a corner 0.00003 mm inside its far edge: sound at the
  // origin, flat in float32 beyond 1024 mm.
  const e = 3e-5;
  const vertices = [0, 0, 0, 20, 0, 0, 20, 10, 0, 0, 10, 0, 0, 0, 5, 20, 0, 5, 20, 10, 5, 0, 10, 5, 10, 10 - e, 5];
  const indices = [0, 2, 1, 0, 3, 2, 4, 5, 8, 5, 6, 8, 6, 7, 8, 7, 4, 8, 0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7];

  test('a thin triangle that single precision lays flat on a far plate: the plain move is refused, the placed piece stays closed with its volume', () => {
    const mesh = { vertices: Float32Array.from(vertices), indices: Uint32Array.from(indices) };
    assert.equal(auditMesh(mesh.vertices, mesh.indices).volume, 1000);
    for (const [angle, at] of [[0, [1320, -1056]], [90, [1340, -1300]], [270, [1500.5, -1250.25]]]) {
      const a = (angle * Math.PI) / 180;
      const moved = vertices.map((v, i) => (i % 3 === 0 ? v * Math.cos(a) - vertices[i + 1] * Math.sin(a) + at[0] : i % 3 === 1 ? vertices[i - 1] * Math.sin(a) + v * Math.cos(a) + at[1] : v));
      assert.throws(() => auditMesh(moved, indices), { message: AUDIT_TEXTS.degenerate }, `${angle}°`);
      const placed = placedPieceMesh(mesh, angle, at);
      assert.ok(Math.abs(placed.volume - 1000) < 0.02, `${angle}°: ${placed.volume}`);
      assert.equal(placed.bodies, 1);
      const [x, y] = [placed.bounds.min[0] + placed.bounds.max[0], placed.bounds.min[1] + placed.bounds.max[1]].map((v) => v / 2);
      const centre = [10 * Math.cos(a) - 5 * Math.sin(a) + at[0], 10 * Math.sin(a) + 5 * Math.cos(a) + at[1]];
      assert.ok(Math.hypot(x - centre[0], y - centre[1]) < 1e-3, `${angle}°`);
      // The combined audit of the plates sees the same float32 numbers.
      assert.equal(auditMesh(placed.positions, placed.indices).volume, placed.volume);
    }
  });

  test('a piece whose mesh fails the audit only once moved is moved as its audited mesh, recorded as the agreement "closed-translation"', () =>
    withScope(wasm, (S) => {
      // The same box as a solid of the kernel's interface, moved in double precision.
      const solid = (v) => ({
        numTri: () => indices.length / 3,
        simplify() {
          return this;
        },
        getMesh: () => ({ numProp: 3, vertProperties: Float32Array.from(v), triVerts: Uint32Array.from(indices) }),
        translate: (by) => solid(v.map((c, i) => c + by[i % 3])),
        delete() {},
      });
      assert.equal(meshAtTranslation(S, solid(vertices), [5, 5, 0]).agreement, undefined);
      const far = meshAtTranslation(S, solid(vertices), [1320, -1056, 0]);
      assert.equal(far.agreement, 'closed-translation');
      assert.ok(Math.abs(far.mesh.volume - 1000) <= 1e-5, String(far.mesh.volume));
      assert.equal(auditMesh(far.mesh.vertices, far.mesh.indices).volume, far.mesh.volume);
      // A mesh that fails where it stands gets no agreement.
      assert.throws(() => meshAtTranslation(S, solid(vertices.map((c, i) => c + (i % 3 === 0 ? 1320 : i % 3 === 1 ? -1056 : 0))), [1, 1, 0]), { message: AUDIT_TEXTS.degenerate });
    }));
});

// The positions and triangles of a binary STL.
function stlTriangles(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset);
  const count = view.getUint32(80, true);
  const positions = new Float32Array(9 * count);
  for (let t = 0; t < count; t++) for (let k = 0; k < 9; k++) positions[9 * t + k] = view.getFloat32(84 + 50 * t + 12 + 4 * k, true);
  return [positions, Uint32Array.from({ length: 3 * count }, (_, i) => i)];
}
