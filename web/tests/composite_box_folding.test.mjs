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
