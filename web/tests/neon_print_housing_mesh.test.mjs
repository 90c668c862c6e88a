// The housing solid in node with the packaged kernel: what drilling really removes from the
// floor, measured on the solid (removed volume and slices through the countersink).
import './packaged_modules.mjs';

import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';

const { loadKernel, withSolids } = await import('../neon_print/kernel.mjs');
const { housingSolid } = await import('../neon_print/housing_mesh.mjs');
const { buildSection, defaultSection, resetDimensions } = await import('../neon_print/section_editor.mjs');
const { countersinkFor, housingOfProfile } = await import('../neon_print/holes.mjs');

describe('drilling the housing floor', () => {
  let wasm, job;
  const paths = [{ closed: false, points: [[0, 0], [100, 0]] }];
  before(async () => {
    wasm = await loadKernel();
    const { profile } = buildSection(wasm, defaultSection());
    job = { profile: { ...profile, builtIn: true }, params: defaultSection(), endStyle: 'straight', endWall: 1.6 };
  });
  // Removed volume, and the hole's radius in slices at the given heights (from the area the
  // drilled slice lost against the plain one).
  const measure = (holes, heights) =>
    withSolids(wasm, (S) => {
      const plain = housingSolid(S, paths, [], job);
      const drilled = housingSolid(S, paths, holes, job);
      const radius = (z) => Math.sqrt((S.own(plain.slice(z)).area() - S.own(drilled.slice(z)).area()) / Math.PI);
      return { removed: plain.volume() - drilled.volume(), radii: heights.map(radius) };
    });

  test('a countersunk 5 mm hole in a 6 mm groove: a 90° cone 5.9 mm across at the floor and 0.45 mm deep', () => {
    const housing = housingOfProfile(buildSection(wasm, defaultSection()).profile);
    assert.equal(housing.channel, 6);
    const sink = countersinkFor(5, housing);
    const floor = job.profile.slot.floor;
    const hole = { kind: 'mount', x: 50, y: 0, angle: 0, width: 5, length: 5 };
    const through = measure([hole], []);
    const sunk = measure([{ ...hole, countersink: sink }], [floor - 0.001, floor - sink.depth / 2, floor - sink.depth - 0.01, 0.5]);
    // The hole outline is a polygon inscribed in its circle: its area is within 0.3 % of the circle's.
    const near = (value, expected, share) => Math.abs(value - expected) <= share * expected;
    assert.ok(near(through.removed, Math.PI * 2.5 ** 2 * floor, 0.004), String(through.removed));
    const r1 = 2.5, r2 = 2.95, h = 0.45;
    const cone = (Math.PI * h * (r1 * r1 + r1 * r2 + r2 * r2)) / 3 - Math.PI * r1 * r1 * h;
    assert.ok(near(sunk.removed - through.removed, cone, 0.01), `${sunk.removed - through.removed} vs ${cone}`);
    const [top, middle, below, bottom] = sunk.radii;
    assert.ok(near(top, 2.95 - 0.001, 0.003), String(top));
    assert.ok(near(middle, 2.5 + sink.depth / 2, 0.003), String(middle));
    assert.ok(near(below, 2.5, 0.003) && near(bottom, 2.5, 0.003), `${below} ${bottom}`);
  });
});

describe('the rebuild ladder of a unit', () => {
  let wasm, H, audit;
  before(async () => {
    wasm = await loadKernel();
    H = await import('../neon_print/housing_job.mjs');
    audit = await import('../neon_print/mesh_audit.mjs');
  });
  const letterL = (x) => ({ closed: false, points: [[x, 0], [x, 40], [x + 20, 40]] });
  const prepare = (paths) => H.prepareJob(wasm, { paths, params: defaultSection() });
  // A construction that fails the audit in the listed ways first, then builds for real.
  const failing = (kinds) => {
    const tried = [];
    const construct = (...args) => {
      const step = args[4];
      tried.push(step.name);
      const kind = kinds[tried.length - 1];
      if (kind) throw new audit.AuditError(audit.AUDIT_TEXTS[kind] ?? kind, kind);
      return H.constructStep(...args);
    };
    return { tried, construct };
  };

  test('a mesh failing the audit is rebuilt another way and meets the same audit; the last failure stands', () => {
    const prepared = prepare([letterL(100)]);
    assert.deepEqual(H.rebuildLadder(prepared, [0]).map((s) => s.name), ['placed', 'centred']);
    const plain = H.buildUnit(wasm, prepared, [0]);
    assert.equal(plain.rebuild, 'placed');
    const retried = failing(['open']);
    const centred = H.buildUnit(wasm, prepared, [0], { construct: retried.construct });
    assert.deepEqual(retried.tried, ['placed', 'centred']);
    assert.equal(centred.rebuild, 'centred');
    // Built about its middle and moved back: the same housing in the same place.
    assert.ok(Math.abs(centred.volume - plain.volume) < 1e-3);
    assert.deepEqual(centred.bounds.min.map((v) => Math.round(v * 1000)), plain.bounds.min.map((v) => Math.round(v * 1000)));
    // What the audit answers for the rebuilt mesh is what it answers for the written coordinates.
    assert.equal(audit.auditMesh(centred.positions, centred.indices).volume, centred.volume);
    const none = failing(['open', 'pointContact']);
    assert.throws(() => H.buildUnit(wasm, prepared, [0], { construct: none.construct }), { message: audit.AUDIT_TEXTS.pointContact });
    assert.deepEqual(none.tried, ['placed', 'centred']);
    // The triangle limit and refusals of the construction are never retried.
    const limit = failing(['tooMany']);
    assert.throws(() => H.buildUnit(wasm, prepared, [0], { construct: limit.construct }), { message: audit.AUDIT_TEXTS.tooMany });
    assert.deepEqual(limit.tried, ['placed']);
  });

  test('a swept outline with a seam piece at a corner is retried with the seam overlapping its neighbours', () => {
    const params = resetDimensions(wasm, { ...defaultSection(), neonProfile: 'diffuser-gen2', diffuser: { size: 6, clearancePerSide: 0 } });
    // Two lines meeting at a corner that cannot be swept as one path (it would pass too near itself).
    const paths = [{ closed: false, points: [[0, 0], [40, 0]] }, { closed: false, points: [[40, 0], [40, 30], [10, 30], [10, 8]] }];
    const prepared = H.prepareJob(wasm, { paths, params });
    const ladder = H.rebuildLadder(prepared, [0, 1]);
    assert.deepEqual(ladder.map((s) => [s.name, s.overlap ?? null]), [
      ['placed', null], ['overlap', 0.002], ['overlap', 0.003], ['overlap', 0.0005], ['centred', null], ['provenFloor', null], ['planarOutside', null], ['mergedSeams', 0.005],
    ]);
    const placed = H.constructStep(wasm, prepared, prepared.paths, [], ladder[0]);
    for (const step of ladder.slice(1)) {
      const mesh = H.constructStep(wasm, prepared, prepared.paths, [], step);
      assert.equal(mesh.bodies, 1, step.name);
      // The seam piece stands out by the overlap at most: a few mm³ on a 5000 mm³ housing.
      assert.ok(Math.abs(mesh.volume - placed.volume) < 3, `${step.name} ${step.overlap}: ${mesh.volume} vs ${placed.volume}`);
    }
  });

  test('elements built together are tried each in its own coordinates before the union', () => {
    const prepared = prepare([letterL(0), letterL(21)]);
    const elements = [[0], [1]];
    const ladder = H.rebuildLadder(prepared, [0, 1], elements);
    assert.deepEqual(ladder.map((s) => s.name), ['placed', 'centred', 'ownCoordinates']);
    const together = H.buildUnit(wasm, prepared, [0, 1], { elements });
    const retried = failing(['open', 'open']);
    const own = H.buildUnit(wasm, prepared, [0, 1], { elements, construct: retried.construct });
    assert.equal(own.rebuild, 'ownCoordinates');
    assert.equal(own.bodies, together.bodies);
    assert.ok(Math.abs(own.volume - together.volume) < 1e-3, `${own.volume} ${together.volume}`);
  });
});
