// The solid of one preview panel (`BrennholtPanelSolid`): its flat outline with round holes,
// extruded by the sheet thickness into the box (local z from −thickness to 0, the outer side at
// z = 0), its triangles in three draw groups: 0 the coated outer skin, 1 the primed inner skin,
// 2 the cut edges. three.js is passed in, as the preview frame gets it as a module.
(function installPanelSolid(global) {
  'use strict';

  const GROUPS = Object.freeze({ coating: 0, primer: 1, cut: 2 });

  const BEND_RADIUS = 1;
  const BEND_STEPS = 24;
  const ON_LINE = 1e-6;

  // The face with its corners rounded by the bend radius, so that it stays inside the corner bends.
  function roundedFace(poly) {
    const xs = poly.map((p) => p[0]);
    const ys = poly.map((p) => p[1]);
    const [x0, x1, y0, y1] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
    const r = BEND_RADIUS;
    const corners = [[x1 - r, y0 + r, -Math.PI / 2], [x1 - r, y1 - r, 0], [x0 + r, y1 - r, Math.PI / 2], [x0 + r, y0 + r, Math.PI]];
    const out = [];
    for (const [cx, cy, start] of corners) for (let k = 0; k <= 6; k++) out.push([cx + r * Math.cos(start + (k * Math.PI) / 12), cy + r * Math.sin(start + (k * Math.PI) / 12)]);
    return out;
  }

  // Pulls the end of a solid back from a bend: every vertex on the hinge line moves into the panel
  // by the bend radius, and, where the panel folds towards its primed side, by its depth as well,
  // which cuts the end at 45°.
  function trimAt(position, { a, b, into, inward }) {
    const length = Math.hypot(b[0] - a[0], b[1] - a[1]);
    const along = [(b[0] - a[0]) / length, (b[1] - a[1]) / length];
    for (let i = 0; i < position.count; i++) {
      const dx = position.getX(i) - a[0];
      const dy = position.getY(i) - a[1];
      const t = dx * along[0] + dy * along[1];
      if (Math.abs(dx * along[1] - dy * along[0]) > ON_LINE || t < -ON_LINE || t > length + ON_LINE) continue;
      const shift = BEND_RADIUS + (inward ? -position.getZ(i) : 0);
      position.setXY(i, position.getX(i) + into[0] * shift, position.getY(i) + into[1] * shift);
    }
  }

  // `trims`: the hinge edges of the panel that end at a bend, each {a, b, into, inward}.
  function geometry(THREE, panel, { thickness, holeDiameter, curveSegments = 10, trims = [] }) {
    const outline = panel.kind === 'face' ? roundedFace(panel.poly) : panel.poly;
    const shape = new THREE.Shape(outline.map(([x, y]) => new THREE.Vector2(x, y)));
    for (const hole of panel.holes) {
      const path = new THREE.Path();
      path.absarc(hole.x, hole.y, holeDiameter / 2, 0, Math.PI * 2, true);
      shape.holes.push(path);
    }
    const solid = new THREE.ExtrudeGeometry(shape, { depth: thickness, bevelEnabled: false, curveSegments });
    solid.translate(0, 0, -thickness);
    // The extrusion draws both lids in its first group and the walls in its second; the lid at
    // z = 0 is the coated skin, the other the primed one.
    const [lids, walls] = solid.groups;
    const attributes = ['position', 'normal', 'uv'].filter((name) => solid.getAttribute(name));
    const position = solid.getAttribute('position');
    const order = { [GROUPS.coating]: [], [GROUPS.primer]: [], [GROUPS.cut]: [] };
    for (let first = lids.start; first < lids.start + lids.count; first += 3) {
      const outer = [0, 1, 2].every((k) => Math.abs(position.getZ(first + k)) < thickness / 2);
      order[outer ? GROUPS.coating : GROUPS.primer].push(first);
    }
    for (let first = walls.start; first < walls.start + walls.count; first += 3) order[GROUPS.cut].push(first);
    const out = new THREE.BufferGeometry();
    for (const name of attributes) {
      const source = solid.getAttribute(name);
      const size = source.itemSize;
      const values = new Float32Array(position.count * size);
      let at = 0;
      for (const group of [GROUPS.coating, GROUPS.primer, GROUPS.cut]) {
        for (const first of order[group]) for (let k = 0; k < 3; k++) for (let c = 0; c < size; c++) values[at++] = source.array[(first + k) * size + c];
      }
      out.setAttribute(name, new THREE.BufferAttribute(values, size));
    }
    let start = 0;
    for (const group of [GROUPS.coating, GROUPS.primer, GROUPS.cut]) {
      const count = order[group].length * 3;
      out.addGroup(start, count, group);
      start += count;
    }
    solid.dispose();
    for (const trim of trims) trimAt(out.getAttribute('position'), trim);
    out.computeVertexNormals();
    return out;
  }

  // The sheet round a bend in the base panel's coordinates, once the panel on `hinge` has folded a
  // quarter turn. Profile coordinates: X from the hinge into the base, Y away from the base's
  // coated side. A fold towards the primed side has a coated outside of the bend radius and a sharp
  // inside where the two 45° ends meet; a fold towards the coated side (an outward lip) has a
  // concave coated face of the bend radius and a back face of the radius plus the thickness.
  function bendProfile(thickness, inward) {
    const r = BEND_RADIUS;
    const m = thickness;
    const arc = (cx, cy, radius, from, to) => Array.from({ length: BEND_STEPS + 1 }, (_, k) => from + ((to - from) * k) / BEND_STEPS).map((angle) => [cx + radius * Math.cos(angle), cy + radius * Math.sin(angle)]);
    if (inward) {
      const outside = arc(r, r, r, Math.PI, 1.5 * Math.PI).reverse(); // from (0, r) round to (r, 0)
      return { points: [...outside, [r + m, m], [m, m], [m, r + m]], coated: BEND_STEPS };
    }
    const coatedFace = arc(r, -r, r, Math.PI / 2, Math.PI); // from (r, 0) round to (0, −r)
    const back = arc(r, -r, r + m, Math.PI, Math.PI / 2); // from (−m, −r) round to (r, m)
    return { points: [...coatedFace, ...back], coated: BEND_STEPS };
  }

  // `trim` and `cap` at the hinge's ends a and b: how far the bend stops short, whether it is closed.
  // The closed ends' outlines come with the geometry as `userData.rims`.
  function bend(THREE, hinge, { thickness, trim = [0, 0], cap = [true, true] }) {
    const { points, coated } = bendProfile(thickness, hinge.inward);
    const into = hinge.across.map((value) => -value); // from the hinge into the base
    const place = ([X, Y], s) => [hinge.a[0] + hinge.axis[0] * s + into[0] * X, hinge.a[1] + hinge.axis[1] * s + into[1] * X, -Y];
    const ends = [trim[0], hinge.length - trim[1]];
    const coatingFaces = [];
    const otherFaces = [];
    points.forEach((p, i) => {
      const q = points[(i + 1) % points.length];
      const quad = [place(p, ends[0]), place(q, ends[0]), place(q, ends[1]), place(p, ends[0]), place(q, ends[1]), place(p, ends[1])];
      (i < coated ? coatingFaces : otherFaces).push(...quad);
    });
    const caps = [];
    for (const triangle of THREE.ShapeUtils.triangulateShape(points.map(([x, y]) => new THREE.Vector2(x, y)), [])) {
      if (cap[0]) caps.push(...triangle.map((k) => place(points[k], ends[0])));
      if (cap[1]) caps.push(...[...triangle].reverse().map((k) => place(points[k], ends[1])));
    }
    const out = new THREE.BufferGeometry();
    // Only a closed end is a free rim of the sheet; it alone gets an outline.
    out.userData.rims = [0, 1].filter((i) => cap[i]).map((i) => points.map((p) => place(p, ends[i])));
    out.setAttribute('position', new THREE.Float32BufferAttribute([...coatingFaces, ...otherFaces, ...caps].flat(), 3));
    out.addGroup(0, coatingFaces.length, GROUPS.coating);
    out.addGroup(coatingFaces.length, otherFaces.length, GROUPS.primer);
    out.addGroup(coatingFaces.length + otherFaces.length, caps.length, GROUPS.cut);
    out.computeVertexNormals();
    return out;
  }

  global.BrennholtPanelSolid = Object.freeze({ geometry, bend, bendProfile, GROUPS, BEND_RADIUS, BEND_STEPS });
})(typeof window !== 'undefined' ? window : globalThis);
