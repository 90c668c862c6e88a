// The 3-D model data of a box: every panel folds a quarter turn about its hinge on the panel it
// hangs on (staying joined along that hinge at every stage), ends at its folded place, and its
// solid carries the coated skin outside, the primer inside and the cut edges apart.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import * as THREE from 'three';

import { loadBoxScripts } from './box_geometry_harness.mjs';

const g = loadBoxScripts();
const box = (fields = {}) => g.BrennholtBoxFields.normalize(fields);
const G = g.BrennholtPreviewGeometry;
const Fold = g.BrennholtFoldModel;
const near = (a, b, tolerance = 1e-6) => a.every((value, i) => Math.abs(value - b[i]) < tolerance);

const BOXES = [
  ['default 45° box', {}],
  ['corners turned to the sides', { cornerLayout: 'lr' }],
  ['puzzle corners', { cornerJoint: 'puzzle' }],
  ['butterfly', { cornerJoint: 'folded' }],
  ['cassette on all sides', { folds: 2 }],
  ['frame-kind lips on the corner tabs', { folds: 2, returnType: 'frame', returnLip: 23, side: 60 }],
  ['butterfly with frame-kind lips', { folds: 2, returnType: 'frame', returnLip: 23, side: 60, cornerJoint: 'folded' }],
];

describe('folding the panels', () => {
  for (const [name, fields] of BOXES) {
    test(name, () => {
      const doc = G.exportCurrent(box(fields));
      const model = Fold.create(doc);
      assert.equal(model.hinges.size, doc.panels.length - 1);
      const placed = (progress) => model.pose(() => progress);
      const folded = placed(1);
      const flat = placed(0);
      for (const panel of doc.panels) {
        const { o, u, v } = panel.transform;
        for (const [x, y] of panel.poly) {
          assert.ok(near(Fold.apply(folded.get(panel.label), [x, y]), o.map((c, i) => c + x * u[i] + y * v[i]), 1e-6), `${panel.label} folded`);
          assert.ok(Math.abs(Fold.apply(flat.get(panel.label), [x, y])[1]) < 1e-9, `${panel.label} lies flat`);
        }
      }
      for (const hinge of model.hinges.values()) {
        assert.ok(Math.abs(Math.abs(hinge.angle) - Math.PI / 2) < 1e-6, `${hinge.label} turns a quarter turn, not ${hinge.angle}`);
        assert.ok(hinge.length > 1, hinge.label);
      }
      // Midway, a panel and its base still meet along the hinge while the panel's far side has left
      // the sheet: a turn about the hinge, not a slide.
      for (const progress of [0.3, 0.7]) {
        const matrices = placed(progress);
        for (const hinge of model.hinges.values()) {
          for (const end of [hinge.a, hinge.b]) assert.ok(near(Fold.apply(matrices.get(hinge.label), end), Fold.apply(matrices.get(hinge.base), end), 1e-6), `${hinge.label} joined at ${progress}`);
        }
      }
    });
  }

  test('a lip hinges on the stretch of its wall rim it touches', () => {
    const doc = G.exportCurrent(box({ folds: 2 }));
    const top = doc.returnHinges.find((hinge) => hinge.wingLabel === 'top-return');
    assert.deepEqual([top.baseLabel, top.a[1], top.b[1], top.length, top.axis[1]], ['top', 0, 0, 900, 0]);
    assert.deepEqual([Math.min(top.a[0], top.b[0]), Math.max(top.a[0], top.b[0])], [100, 1000]);
  });

  test('a panel that does not touch the panel it hangs on refuses to fold', () => {
    const doc = G.exportCurrent(box({ folds: 2 }));
    doc.panels.find((panel) => panel.label === 'top-return').base = 'bottom';
    assert.throws(() => Fold.create(doc), { message: 'Panel top-return does not touch bottom' });
  });
});

describe('second-fold models', () => {
  test('a two-fold box carries its other sound second-fold kind; one fold carries none', () => {
    const doc = G.exportCurrent(box({ folds: 2, side: 60, returnLip: 23 }));
    assert.deepEqual(Object.keys(doc.returnModels), ['frame']);
    const frame = doc.returnModels.frame;
    assert.deepEqual([frame.mode, frame.joint, frame.dimensions], ['frame', doc.joint, doc.dimensions]);
    assert.ok(frame.panels.some((panel) => panel.label === 'tl-return'));
    assert.ok(Fold.create(frame).hinges.size > 0);
    assert.equal(G.exportCurrent(box()).returnModels, undefined);
    // A frame-kind notch that does not fit leaves that kind out.
    assert.deepEqual(Object.keys(G.exportCurrent(box({ folds: 2, side: 30, returnLip: 40, returnLayout: 'lr' })).returnModels), []);
  });

  test('a second-fold model of another joint or size is refused', () => {
    for (const change of [{ joint: 'puzzle' }, { dimensions: { width: 999, height: 1000, side: 60, thickness: 3, bendRadius: 1 } }, { mode: 'cassette' }]) {
      const doc = G.exportCurrent(box({ folds: 2, side: 60, returnLip: 23 }));
      Object.assign(doc.returnModels.frame, change);
      assert.throws(() => G.validateDocument(doc), { message: 'Invalid second-fold model frame' });
    }
  });
});

describe('panel solids', () => {
  test('the coated skin lies on the outside of the box, the primer inside, the thickness within', () => {
    const doc = G.exportCurrent(box({ folds: 2 }));
    const m = doc.dimensions.thickness;
    const centre = new THREE.Vector3(0, doc.dimensions.side / 2, 0);
    for (const panel of doc.panels.filter((item) => item.kind !== 'return')) {
      const geometry = g.BrennholtPanelSolid.geometry(THREE, panel, { thickness: m, holeDiameter: doc.holeDiameter });
      assert.deepEqual(geometry.groups.map((group) => group.materialIndex), [0, 1, 2]);
      const position = geometry.getAttribute('position');
      const normal = geometry.getAttribute('normal');
      const [coating, primer, cut] = geometry.groups;
      for (let i = coating.start; i < coating.start + coating.count; i++) assert.ok(Math.abs(position.getZ(i)) < 1e-9 && normal.getZ(i) > 0.99);
      for (let i = primer.start; i < primer.start + primer.count; i++) assert.ok(Math.abs(position.getZ(i) + m) < 1e-6 && normal.getZ(i) < -0.99);
      assert.ok(cut.count > 0 && coating.count > 0 && coating.count === primer.count);
      // The panel's outer side (its local +z) faces away from the middle of the box.
      const { o, u, v, n } = panel.transform;
      const [x, y] = panel.poly[0];
      const point = new THREE.Vector3(...o.map((c, i) => c + x * u[i] + y * v[i]));
      if (panel.kind !== 'wing') assert.ok(new THREE.Vector3(...n).dot(point.sub(centre)) > 0, panel.label);
    }
  });
});

describe('bends', () => {
  const Solid = g.BrennholtPanelSolid;
  const r = Solid.BEND_RADIUS;

  test('a bend joins the 45° ends of a folded tab, ear or lip to its base on both skins', () => {
    for (const fields of [{}, { cornerJoint: 'folded' }, { folds: 2 }, { folds: 2, returnType: 'frame', returnLip: 23, side: 60 }]) {
      const doc = G.exportCurrent(box(fields));
      const m = doc.dimensions.thickness;
      const model = Fold.create(doc);
      const placed = model.pose(() => 1);
      const hinges = [...model.hinges.values()].filter((hinge) => hinge.kind !== 'wall');
      assert.ok(hinges.length >= 4);
      for (const hinge of hinges) {
        const flatAt = (from, direction, distance, z) => [from[0] + direction[0] * distance, from[1] + direction[1] * distance, z];
        const into = hinge.across.map((value) => -value);
        // Profile points of the bend where it meets the child's and the base's ends, and those ends.
        const meets = hinge.inward
          ? [[[0, r], hinge.label, flatAt(hinge.a, hinge.across, r, 0)], [[m, r + m], hinge.label, flatAt(hinge.a, hinge.across, r + m, -m)], [[r, 0], hinge.base, flatAt(hinge.a, into, r, 0)], [[r + m, m], hinge.base, flatAt(hinge.a, into, r + m, -m)]]
          : [[[0, -r], hinge.label, flatAt(hinge.a, hinge.across, r, 0)], [[-m, -r], hinge.label, flatAt(hinge.a, hinge.across, r, -m)], [[r, 0], hinge.base, flatAt(hinge.a, into, r, 0)], [[r, m], hinge.base, flatAt(hinge.a, into, r, -m)]];
        const profile = Solid.bendProfile(m, hinge.inward).points;
        for (const [[X, Y], label, end] of meets) {
          assert.ok(profile.some(([px, py]) => Math.abs(px - X) < 1e-9 && Math.abs(py - Y) < 1e-9), `${hinge.label} profile has ${X}, ${Y}`);
          const fromBend = Fold.apply(placed.get(hinge.base), flatAt(hinge.a, into, X, -Y));
          assert.ok(near(fromBend, Fold.apply(placed.get(label), end), 1e-6), `${hinge.label} meets ${label} at ${X}, ${Y}`);
        }
      }
      assert.ok(hinges.some((hinge) => !hinge.inward) === (fields.folds === 2 && !fields.returnType), 'only cassette lips fold outward');
    }
  });

  test('panel ends are pulled back by the radius and cut at 45° where they fold towards the primer', () => {
    const doc = G.exportCurrent(box());
    const m = doc.dimensions.thickness;
    const hinge = Fold.create(doc).hinges.get('tl');
    const tab = doc.panels.find((panel) => panel.label === 'tl');
    const geometry = Solid.geometry(THREE, tab, { thickness: m, holeDiameter: doc.holeDiameter, trims: [{ a: hinge.a, b: hinge.b, into: hinge.across, inward: hinge.inward }] });
    const position = geometry.getAttribute('position');
    const distances = { 0: [], [-m]: [] };
    for (let i = 0; i < position.count; i++) {
      const z = Math.round(position.getZ(i) * 1e6) / 1e6;
      const d = (position.getX(i) - hinge.a[0]) * hinge.across[0] + (position.getY(i) - hinge.a[1]) * hinge.across[1];
      distances[z === 0 ? 0 : -m].push(d);
    }
    assert.ok(Math.abs(Math.min(...distances[0]) - r) < 1e-6 && Math.abs(Math.min(...distances[-m]) - (r + m)) < 1e-6);
    const face = Solid.geometry(THREE, doc.panels.find((panel) => panel.label === 'face'), { thickness: m, holeDiameter: 4 });
    face.computeBoundingBox();
    assert.deepEqual([face.boundingBox.min.x, face.boundingBox.max.x], [50, 1050]);
    const corner = face.getAttribute('position');
    const sharpCorner = Array.from({ length: corner.count }, (_, i) => [corner.getX(i), corner.getY(i)]).some(([x, y]) => Math.hypot(x - 50, y - 50) < 0.29);
    assert.equal(sharpCorner, false, 'the face corner is rounded');
  });

  test('a frame-kind lip runs round the corner as one bend; the corner bend stops below it', () => {
    const doc = G.exportCurrent(box({ folds: 2, returnType: 'frame', returnLip: 23, side: 60 }));
    const model = Fold.create(doc);
    const ends = Fold.bendEnds(model, doc.mode, r);
    const corner = model.hinges.get('tl');
    const rimEnd = [corner.a, corner.b].findIndex((end) => end[0] === 0);
    assert.deepEqual(ends.get('tl').trim, rimEnd === 0 ? [r, 0] : [0, r]);
    const open = (label) => [model.hinges.get(label).a, model.hinges.get(label).b].filter((_, i) => !ends.get(label).cap[i]);
    assert.deepEqual(open('left-return'), [[0, 60], [0, 1060]]);
    assert.deepEqual(open('tl-return'), [[0, 60]]);
    const cassette = G.exportCurrent(box({ folds: 2, side: 60 }));
    assert.ok([...Fold.bendEnds(Fold.create(cassette), cassette.mode, r).values()].every((end) => end.cap.every(Boolean) && end.trim.every((t) => t === 0)));
    const bend = Solid.bend(THREE, model.hinges.get('tl-return'), { thickness: 3, ...ends.get('tl-return') });
    const withCaps = Solid.bend(THREE, model.hinges.get('tl-return'), { thickness: 3 });
    assert.ok(bend.groups[2].count < withCaps.groups[2].count && bend.groups[2].count > 0);
    assert.deepEqual([bend.userData.rims.length, withCaps.userData.rims.length], [1, 2]);
  });
});
