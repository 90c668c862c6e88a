// The later rungs of the rebuild ladder with the packaged kernel: each construction variant is
// reached only when the constructions before it fail, builds the same housing another way, and
// its mesh is checked here on its float32 coordinates without the page's audit; the local
// regularisation of a shell touching itself; and the re-centred audit of a diffuser layout.
import './packaged_modules.mjs';

import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';

const { loadKernel, withSolids } = await import('../neon_print/kernel.mjs');
const H = await import('../neon_print/housing_job.mjs');
const { AuditError, AUDIT_TEXTS, auditMesh, weldedFaces } = await import('../neon_print/mesh_audit.mjs');
const { CONTACT_TEXTS, regulariseContacts } = await import('../neon_print/self_contacts.mjs');
const { buildSection, defaultSection, resetDimensions } = await import('../neon_print/section_editor.mjs');
const { roundPaths } = await import('../neon_print/trajectories.mjs');

// An audit of its own: vertices are the same only when their float32 coordinates are; every edge
// is used exactly twice, in opposite directions; every vertex's triangles form one fan; no
// triangle's corners lie on one line; the enclosed volume is positive.
function checkIndependently(positions, indices) {
  const p = Float32Array.from(positions);
  const ids = new Map();
  const id = (v) => {
    const key = `${p[3 * v]},${p[3 * v + 1]},${p[3 * v + 2]}`;
    if (!ids.has(key)) ids.set(key, ids.size);
    return ids.get(key);
  };
  const corner = (v) => [p[3 * v], p[3 * v + 1], p[3 * v + 2]];
  const tris = [];
  let volume = 0;
  for (let t = 0; t < indices.length; t += 3) {
    const [a, b, c] = [indices[t], indices[t + 1], indices[t + 2]].map(corner);
    const u = [b[0] - a[0], b[1] - a[1], b[2] - a[2]], w = [c[0] - a[0], c[1] - a[1], c[2] - a[2]];
    const n = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]];
    if (n.every((x) => x === 0)) return `degenerate triangle ${t / 3}`;
    volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0])) / 6;
    tris.push([indices[t], indices[t + 1], indices[t + 2]].map(id));
  }
  const directed = new Map();
  for (const [a, b, c] of tris)
    for (const [s, e] of [[a, b], [b, c], [c, a]]) {
      const key = `${s}>${e}`;
      if (directed.has(key)) return `edge ${key} used twice in one direction`;
      directed.set(key, [s, e]);
    }
  for (const [s, e] of directed.values()) if (!directed.has(`${e}>${s}`)) return `open edge ${s}>${e}`;
  const next = new Map();
  for (const [a, b, c] of tris)
    for (const [v, out, back] of [[a, b, c], [b, c, a], [c, a, b]]) {
      if (!next.has(v)) next.set(v, new Map());
      next.get(v).set(out, back);
    }
  for (const [v, ring] of next) {
    let at = ring.keys().next().value, steps = 0;
    const first = at;
    do (at = ring.get(at)), steps++;
    while (at !== first && steps <= ring.size);
    if (steps !== ring.size) return `vertex ${v} joins separate fans`;
  }
  return volume > 1e-6 ? null : `volume ${volume}`;
}

// A construction that fails the audit at every step where `fails(step)` and builds for real
// elsewhere (by default: every step before `name`).
function failingBefore(name, fails = (step) => step.name !== name) {
  const tried = [];
  const construct = (...args) => {
    tried.push(args[4].name);
    if (fails(args[4])) throw new AuditError(AUDIT_TEXTS.open, 'open');
    return H.constructStep(...args);
  };
  return { tried, construct };
}

// Paths filleted by the corner planner, with the job's `curves` (the fillet arcs) as the page
// sends them.
function filleted(paths, radius) {
  const round = roundPaths(paths, { enabled: true, radius });
  return {
    paths: round.paths.map((p) => ({ closed: p.closed, points: p.points })),
    curves: round.paths.map((p) => p.fillets.map(({ centre, radius, from, to }) => ({ centre, radius, from, to }))),
    fillets: round.paths.flatMap((p) => p.fillets),
  };
}

let wasm, diffuser;
before(async () => {
  wasm = await loadKernel();
  diffuser = resetDimensions(wasm, { ...defaultSection(), neonProfile: 'diffuser-gen2', diffuser: { size: 6, clearancePerSide: 0 } });
});
// A letter "O" of radius r about (x, y), y down.
const ring = (x, y, r, n = 24) => ({ closed: true, points: [...Array(n).keys()].map((k) => [x + r * Math.cos((2 * Math.PI * k) / n), y + r * Math.sin((2 * Math.PI * k) / n)]) });

describe('construction variants of the rebuild ladder', () => {
  const line = { closed: false, points: [[0, 0], [40, 0], [40, 25]] };

  test('the ladder of a diffuser letter: the seam overlaps, centred, then the variants in their order', () => {
    const cases = [
      // A ring: no seams, a closed path.
      [[ring(30, 30, 20)], diffuser, ['placed', 'centred', 'provenFloor', 'sharedMiters', 'planarOutside']],
      // An open line of a built-in U: nothing is swept.
      [[line], defaultSection(), ['placed', 'centred']],
      // Two lines meeting at a corner, swept separately with a seam piece.
      [[{ closed: false, points: [[0, 0], [40, 0]] }, { closed: false, points: [[40, 0], [40, 30], [10, 30], [10, 8]] }], diffuser,
        ['placed', 'overlap', 'overlap', 'overlap', 'centred', 'provenFloor', 'planarOutside', 'mergedSeams']],
      // A filleted ring: its arcs fall back to plain wedges after centring.
      [filleted([{ closed: true, points: [[0, 0], [60, 0], [60, 60], [0, 60]] }], 10), diffuser,
        ['placed', 'centred', 'plainWedges', 'provenFloor', 'sharedMiters', 'planarOutside']],
      // The same for a built-in U, which is not swept.
      [filleted([{ closed: true, points: [[0, 0], [60, 0], [60, 60], [0, 60]] }], 10), defaultSection(), ['placed', 'centred']],
    ];
    for (const [given, params, names] of cases) {
      const { paths, curves } = Array.isArray(given) ? { paths: given } : given;
      const prepared = H.prepareJob(wasm, { paths, curves, params });
      assert.deepEqual(H.rebuildLadder(prepared, paths.map((_, i) => i)).map((s) => s.name), names);
    }
  });

  // Each variant: reached after every earlier step failed, and the same housing (volume, bounds,
  // one body) as the construction as placed.
  const variants = [
    ['provenFloor', () => [ring(30, 30, 20)]],
    ['sharedMiters', () => [ring(30, 30, 20)]],
    ['planarOutside', () => [line]],
  ];
  for (const [name, paths] of variants)
    test(`"${name}" rebuilds the housing when the constructions before it fail`, () => {
      const prepared = H.prepareJob(wasm, { paths: paths(), params: diffuser });
      const placed = H.buildUnit(wasm, prepared, [0]);
      assert.equal(placed.rebuild, 'placed');
      const run = failingBefore(name);
      const rebuilt = H.buildUnit(wasm, prepared, [0], { construct: run.construct });
      const names = H.rebuildLadder(prepared, [0]).map((s) => s.name);
      assert.deepEqual(run.tried, names.slice(0, names.indexOf(name) + 1));
      assert.equal(rebuilt.rebuild, name);
      assert.equal(checkIndependently(rebuilt.positions, rebuilt.indices), null);
      assert.equal(rebuilt.bodies, 1);
      assert.ok(Math.abs(rebuilt.volume - placed.volume) < 1e-3 * placed.volume, `${rebuilt.volume} vs ${placed.volume}`);
      for (const k of [0, 1, 2]) {
        assert.ok(Math.abs(rebuilt.bounds.min[k] - placed.bounds.min[k]) < 0.01, `min ${k}`);
        assert.ok(Math.abs(rebuilt.bounds.max[k] - placed.bounds.max[k]) < 0.01, `max ${k}`);
      }
    });

  test('a variant that changes nothing is passed over: a sloped outline has no planar outside', () => {
    const custom = { loops: [[[-7, 0], [7, 0], [6.5, 12], [-6.5, 12]]], width: 14, height: 12 };
    const params = resetDimensions(wasm, { ...defaultSection(), neonProfile: 'diffuser-gen2', type: 'custom', custom, diffuser: { size: 6, clearancePerSide: 0 } });
    const prepared = H.prepareJob(wasm, { paths: [line], params });
    const planar = H.rebuildLadder(prepared, [0]).find((s) => s.name === 'planarOutside');
    assert.equal(H.constructStep(wasm, prepared, prepared.paths, [], planar), null);
    const run = failingBefore('planarOutside');
    assert.throws(() => H.buildUnit(wasm, prepared, [0], { construct: run.construct }), { message: AUDIT_TEXTS.open });
    assert.equal(run.tried.at(-1), 'planarOutside');
  });
});

describe('filleted arcs of a diffuser housing', () => {
  const R = 10;
  const square = { closed: true, points: [[0, 0], [60, 0], [60, 60], [0, 60]] };
  // The section of the housing (the outline's material) and its widest reach across the path.
  const sectionOf = (params) =>
    withSolids(wasm, (S) => {
      const { profile } = buildSection(wasm, params);
      const rings = S.own(S.own(new S.wasm.CrossSection(profile.loops, 'EvenOdd')).simplify(0.0001)).toPolygons();
      let area = 0, moment = 0;
      for (const ring of rings)
        ring.forEach((p, i) => {
          const q = ring[(i + 1) % ring.length], c = p[0] * q[1] - q[0] * p[1];
          (area += c / 2), (moment += ((p[0] + q[0]) * c) / 6);
        });
      return { area, across: moment / area, reach: Math.max(...profile.loops.flat().map((p) => Math.abs(p[0]))) };
    });
  // How far the outside strays beyond the circle of radius + reach about each fillet's centre
  // (the vertices within the fillet's sector), and how many vertices lie on that circle.
  const outsideOfArcs = (mesh, origin, fillets, reach) =>
    fillets.map((f) => {
      // Model coordinates: shifted by the origin, y mirrored.
      const model = (p) => [p[0] - origin[0], origin[1] - p[1]];
      const c = model(f.centre);
      const away = (p) => [p[0] - c[0], p[1] - c[1]];
      const [u, w] = [away(model(f.from)), away(model(f.to))];
      const cross = (a, b) => a[0] * b[1] - a[1] * b[0];
      const sense = Math.sign(cross(u, w));
      let beyond = -Infinity, on = 0;
      for (let v = 0; v < mesh.positions.length; v += 3) {
        const d = away([mesh.positions[v], mesh.positions[v + 1]]);
        if (!(sense * cross(u, d) > 1e-3 && sense * cross(d, w) > 1e-3)) continue;
        const r = Math.hypot(d[0], d[1]) - (f.radius + reach);
        beyond = Math.max(beyond, r);
        if (Math.abs(r) < 1e-4) on++;
      }
      return { beyond, on };
    });

  test('are swept along their circles: a closed audited housing of the analytic volume whose outside lies on the arcs', () => {
    for (const size of [6, 8, 12]) {
      const params = resetDimensions(wasm, { ...defaultSection(), neonProfile: 'diffuser-gen2', diffuser: { size, clearancePerSide: 0 } });
      const { area, across, reach } = sectionOf(params);
      const { paths, curves, fillets } = filleted([square], R);
      assert.equal(fillets.length, 4);
      const exact = H.buildUnit(wasm, H.prepareJob(wasm, { paths, curves, params }), [0]);
      assert.equal(exact.rebuild, 'placed');
      assert.equal(checkIndependently(exact.positions, exact.indices), null, `size ${size}`);
      assert.equal(exact.bodies, 1);
      // The section swept along the straight runs and (about its centroid, which lies `across` to
      // the left of the path, here inside the turn) round the four quarter circles.
      const analytic = area * (4 * (60 - 2 * R) + 2 * Math.PI * (R - across));
      // A circle faceted within the 0.01 mm chord tolerance of the fillet sampling loses at most
      // about 4/3 · 0.01 / ρ of the volume swept at radius ρ.
      const allowance = (4 / 3) * 0.01 * area * 2 * Math.PI;
      assert.ok(Math.abs(exact.volume - analytic) <= allowance, `size ${size}: ${exact.volume} vs ${analytic} ± ${allowance}`);
      // The sampled arc's plain wedges put their miters up to a chord's sagitta outside the circle.
      const plain = H.buildUnit(wasm, H.prepareJob(wasm, { paths, params }), [0]);
      const origin = H.prepareJob(wasm, { paths, params }).origin;
      for (const { beyond, on } of outsideOfArcs(exact, origin, fillets, reach)) assert.ok(beyond < 1e-5 && on > 0, `size ${size}: ${beyond}, ${on} on the circle`);
      for (const { beyond } of outsideOfArcs(plain, origin, fillets, reach)) assert.ok(beyond > 1e-3, `size ${size}: plain ${beyond}`);
    }
  });

  test('are followed whichever way an open line runs over them, with straight and round ends', () => {
    const line = { closed: false, points: [[0, 0], [60, 0], [60, 60]] };
    for (const [points, endStyle] of [[line.points, 'straight'], [[...line.points].reverse(), 'straight'], [line.points, 'round']]) {
      const { paths, curves, fillets } = filleted([{ closed: false, points }], R);
      const prepared = H.prepareJob(wasm, { paths, curves, params: { ...diffuser, endStyle } });
      const mesh = H.buildUnit(wasm, prepared, [0]);
      assert.equal(checkIndependently(mesh.positions, mesh.indices), null);
      assert.equal(mesh.bodies, 1);
      const [{ beyond, on }] = outsideOfArcs(mesh, prepared.origin, fillets, sectionOf(diffuser).reach);
      assert.ok(beyond < 1e-5 && on > 0, `${endStyle}: ${beyond}, ${on}`);
    }
  });

  test('fall back to the plain wedges of the sampled arcs when the circular sweep fails the audit', () => {
    const { paths, curves, fillets } = filleted([square], R);
    const prepared = H.prepareJob(wasm, { paths, curves, params: diffuser });
    const exact = H.buildUnit(wasm, prepared, [0]);
    const run = failingBefore('plainWedges', (step) => !step.plainWedges);
    const rebuilt = H.buildUnit(wasm, prepared, [0], { construct: run.construct });
    assert.deepEqual(run.tried, ['placed', 'centred', 'plainWedges']);
    assert.equal(rebuilt.rebuild, 'plainWedges');
    assert.equal(checkIndependently(rebuilt.positions, rebuilt.indices), null);
    assert.equal(rebuilt.bodies, 1);
    assert.ok(Math.abs(rebuilt.volume - exact.volume) < 1e-3 * exact.volume, `${rebuilt.volume} vs ${exact.volume}`);
    for (const { beyond } of outsideOfArcs(rebuilt, prepared.origin, fillets, sectionOf(diffuser).reach)) assert.ok(beyond > 1e-3, `the sampled arcs: ${beyond}`);
  });
});

describe('a shell touching itself at a point', () => {
  // The audited form of a kernel mesh: what a point-contact failure carries.
  const failureOf = (positions, indices) => {
    try {
      auditMesh(positions, indices);
    } catch (error) {
      return error;
    }
    assert.fail('the fixture passes the audit');
  };
  const meshOf = (build) =>
    withSolids(wasm, (S) => {
      const m = build(S).getMesh();
      return { positions: Float32Array.from(m.vertProperties), indices: Uint32Array.from(m.triVerts) };
    });
  // Two pyramids apex to apex at (0, 0, 1), joined round the side by a frame of boxes: one shell
  // that touches itself at the apex.
  const hourglass = (S) => {
    const { CrossSection, Manifold } = S.wasm;
    const square = S.own(CrossSection.square([2, 2], true));
    const lower = S.own(Manifold.extrude(square, 1, 0, 0, [0, 0]));
    const upper = S.own(S.own(lower.mirror([0, 0, 1])).translate([0, 0, 2]));
    const box = (min, max) => S.own(S.own(Manifold.cube([max[0] - min[0], max[1] - min[1], max[2] - min[2]])).translate(min));
    return S.own(Manifold.union([lower, upper, box([-1, -1, -1], [3, 1, 0]), box([2, -1, -1], [3, 1, 3]), box([-1, -1, 2], [3, 1, 3])]));
  };
  const cubesAt = (S, corners) => S.own(S.wasm.Manifold.union(corners.map((c) => S.own(S.own(S.wasm.Manifold.cube([1, 1, 1])).translate(c)))));

  test('is regularised by a micron at the contact and meets the audit; separate bodies touching stay refused', () => {
    const pinched = meshOf(hourglass);
    const error = failureOf(pinched.positions, pinched.indices);
    assert.equal(error.kind, 'pointContact');
    const mended = regulariseContacts(error.mesh);
    assert.equal(checkIndependently(mended.positions, mended.indices), null);
    assert.equal(mended.bodies, 1);
    // Only the apex moved, by a micron at most, and the volume stays.
    const apexCopies = [];
    for (let v = 0; v < mended.positions.length / 3; v++) {
      const q = [0, 1, 2].map((k) => mended.positions[3 * v + k]);
      if (Math.hypot(q[0], q[1], q[2] - 1) < 0.01) apexCopies.push(q);
    }
    assert.equal(apexCopies.length, 2);
    for (const q of apexCopies) assert.ok(Math.hypot(q[0], q[1], q[2] - 1) <= 0.0010001);
    const cases = [
      // Two cubes sharing a corner: two bodies.
      [[[0, 0, 0], [1, 1, 1]], CONTACT_TEXTS.separateBodies],
      // 33 such pairs: beyond the 32 contacts that may be regularised.
      [[...Array(33).keys()].flatMap((k) => [[3 * k, 0, 0], [3 * k + 1, 1, 1]]), AUDIT_TEXTS.pointContact],
    ];
    for (const [corners, text] of cases) {
      const touching = meshOf((S) => cubesAt(S, corners));
      assert.throws(() => regulariseContacts(failureOf(touching.positions, touching.indices).mesh), { message: text });
    }
  });

  test('the ladder regularises the first point-contact mesh only after every construction failed', () => {
    const prepared = H.prepareJob(wasm, { paths: [{ closed: false, points: [[100, 0], [100, 40]] }], params: defaultSection() });
    const pinched = meshOf(hourglass);
    const tried = [];
    const construct = (...args) => {
      tried.push(args[4].name);
      throw failureOf(pinched.positions, pinched.indices);
    };
    const mesh = H.buildUnit(wasm, prepared, [0], { construct });
    assert.deepEqual(tried, ['placed', 'centred']);
    assert.equal(mesh.rebuild, 'regularised');
    assert.equal(checkIndependently(mesh.positions, mesh.indices), null);
    const touching = meshOf((S) => cubesAt(S, [[0, 0, 0], [1, 1, 1]]));
    const apart = () => {
      throw failureOf(touching.positions, touching.indices);
    };
    assert.throws(() => H.buildUnit(wasm, prepared, [0], { construct: apart }), { message: CONTACT_TEXTS.separateBodies });
  });
});

describe('the audit of the whole layout', () => {
  const run = (paths, params, auditLayout) => H.generate(wasm, { paths, params, generationScope: 'all' }, { post: () => {}, ask: async () => true, ...(auditLayout ? { auditLayout } : {}) });
  const failsOnce = () => {
    throw new AuditError(AUDIT_TEXTS.open, 'open');
  };

  test('a diffuser layout with closed contours is audited again re-centred, and its origin names the new 0, 0', async () => {
    const letters = [ring(20, 30, 12), ring(70, 30, 12)];
    const plain = await run(letters, diffuser);
    assert.equal(plain.recentred, undefined);
    const model = await run(letters, diffuser, failsOnce);
    assert.equal(model.recentred.length, 2);
    assert.equal(checkIndependently(model.mesh.positions, model.mesh.indices), null);
    assert.equal(model.mesh.bodies, 2);
    for (const k of [0, 1]) assert.ok(Math.abs(model.mesh.bounds.min[k] + model.mesh.bounds.max[k]) < 1e-3, `axis ${k} centred`);
    // A model point (x, y) stands for the drawing point (origin x + x, origin y − y), before and after.
    const drawn = (m, x, y) => [m.origin[0] + x, m.origin[1] - y];
    const near = (a, b) => a.every((v, k) => Math.abs(v - b[k]) < 1e-3);
    assert.ok(near(drawn(model, model.mesh.bounds.min[0], model.mesh.bounds.max[1]), drawn(plain, plain.mesh.bounds.min[0], plain.mesh.bounds.max[1])));
    // The prepared paths (y down, from the origin) name the same drawing points.
    const point = (m) => [m.origin[0] + m.preparedPaths[0].points[0][0], m.origin[1] + m.preparedPaths[0].points[0][1]];
    assert.ok(near(point(model), point(plain)));
    assert.ok(near(point(plain), [32, 30]));
    // Other layouts keep the failure of their assembly.
    const cases = [
      [[{ closed: false, points: [[0, 0], [30, 0]] }, { closed: false, points: [[60, 0], [90, 0]] }], diffuser],
      [letters, defaultSection()],
    ];
    for (const [paths, params] of cases)
      await assert.rejects(run(paths, params, failsOnce), (error) => error.failure?.phase === 'assembly' && error.message === AUDIT_TEXTS.open);
  });
});
