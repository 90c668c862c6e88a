// The solid of one preview panel (`BrennholtPanelSolid`): its flat outline with round holes,
// extruded by the sheet thickness into the box (local z from −thickness to 0, the outer side at
// z = 0), its triangles in three draw groups: 0 the coated outer skin, 1 the primed inner skin,
// 2 the cut edges. three.js is passed in, as the preview frame gets it as a module.
(function installPanelSolid(global) {
  'use strict';

  const GROUPS = Object.freeze({ coating: 0, primer: 1, cut: 2 });

  function geometry(THREE, panel, { thickness, holeDiameter, curveSegments = 10 }) {
    const shape = new THREE.Shape(panel.poly.map(([x, y]) => new THREE.Vector2(x, y)));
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
    return out;
  }

  global.BrennholtPanelSolid = Object.freeze({ geometry, GROUPS });
})(typeof window !== 'undefined' ? window : globalThis);
