// How the panels of a preview document fold (`BrennholtFoldModel`): every panel but the face turns
// about its hinge line on the panel it hangs on, by the angle that carries it from the flat sheet
// to its folded place. Positions are 4 × 4 column-major matrices from flat-pattern coordinates
// (x, y, and z across the sheet) into space, so that a chain of partly folded panels stays joined
// along every hinge at any stage of the assembly.
(function installFoldModel(global) {
  'use strict';

  const { sharedEnds } = global.BrennholtPreviewGeometry;

  // The matrix of a transform {o, u, v, n}: (x, y, z) → o + x·u + y·v + z·n.
  const matrixOf = ({ o, u, v, n }) => [...u, 0, ...v, 0, ...n, 0, ...o, 1];

  function multiply(a, b) {
    const out = new Array(16).fill(0);
    for (let column = 0; column < 4; column++) for (let row = 0; row < 4; row++) for (let k = 0; k < 4; k++) out[column * 4 + row] += a[k * 4 + row] * b[column * 4 + k];
    return out;
  }

  // Inverse of a rigid matrix: the transposed rotation and the turned-back translation.
  function invertRigid(m) {
    const out = [m[0], m[4], m[8], 0, m[1], m[5], m[9], 0, m[2], m[6], m[10], 0, 0, 0, 0, 1];
    for (let row = 0; row < 3; row++) out[12 + row] = -(out[row] * m[12] + out[4 + row] * m[13] + out[8 + row] * m[14]);
    return out;
  }

  const apply = (m, [x, y, z = 0]) => [0, 1, 2].map((i) => m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i]);

  // Turn by `angle` about the line through `origin` along the unit `axis` (Rodrigues).
  function turnAbout(origin, axis, angle) {
    const [x, y, z] = axis;
    const c = Math.cos(angle);
    const s = Math.sin(angle);
    const t = 1 - c;
    const r = [t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0, t * x * y - s * z, t * y * y + c, t * y * z + s * x, 0, t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0, 0, 0, 0, 1];
    const moved = apply(r, origin);
    r[12] = origin[0] - moved[0];
    r[13] = origin[1] - moved[1];
    r[14] = origin[2] - moved[2];
    return r;
  }

  // The panel a corner tab hangs on: the wall its small half belongs to.
  function tabBase(corner, orientation) {
    if (orientation === 'h') return corner === 'tl' || corner === 'bl' ? 'left' : 'right';
    return corner === 'tl' || corner === 'tr' ? 'top' : 'bottom';
  }

  function baseOf(panel, corners) {
    if (panel.kind === 'face') return null;
    if (panel.kind === 'wall') return 'face';
    if (panel.kind === 'tab') return tabBase(panel.label, corners[panel.label]);
    return panel.base;
  }

  // The hinge of one panel in flat coordinates, and the angle from flat to folded about it.
  function hingeOf(panel, base) {
    const ends = sharedEnds(panel, base);
    if (!ends) throw new Error(`Panel ${panel.label} does not touch ${base.label}`);
    const axis = [(ends.b[0] - ends.a[0]) / ends.length, (ends.b[1] - ends.a[1]) / ends.length, 0];
    const origin = [ends.a[0], ends.a[1], 0];
    // The farthest point from the hinge, seen from the base's flat frame once folded.
    const relative = multiply(invertRigid(matrixOf(base.transform)), matrixOf(panel.transform));
    const offAxis = (p) => {
      const d = [p[0] - origin[0], p[1] - origin[1], 0];
      const along = d[0] * axis[0] + d[1] * axis[1];
      return [d[0] - along * axis[0], d[1] - along * axis[1], 0];
    };
    const far = panel.poly.reduce((best, p) => (Math.hypot(...offAxis(p)) > Math.hypot(...offAxis(best)) ? p : best), panel.poly[0]);
    const w = offAxis(far);
    const turned = apply(relative, far).map((value, i) => value - origin[i]);
    const kw = [axis[1] * w[2] - axis[2] * w[1], axis[2] * w[0] - axis[0] * w[2], axis[0] * w[1] - axis[1] * w[0]];
    const angle = Math.atan2(turned[0] * kw[0] + turned[1] * kw[1] + turned[2] * kw[2], turned[0] * w[0] + turned[1] * w[1] + turned[2] * w[2]);
    // `across`: the unit flat direction from the hinge into the panel; `inward`: the panel folds
    // towards the base's inner (primed) side.
    const across = w.map((value) => value / Math.hypot(...w));
    return { label: panel.label, kind: panel.kind, base: base.label, a: ends.a, b: ends.b, length: ends.length, origin, axis, angle, across, inward: turned[2] < 0 };
  }

  const onLine = (point, { a, b, length }) => Math.abs((point[0] - a[0]) * (b[1] - a[1]) - (point[1] - a[1]) * (b[0] - a[0])) / length < 1e-6;

  // How each bend ends, at its hinge's ends a and b: `trim` pulls it back, `cap` closes it. Where a
  // frame-kind lip runs on round a corner from a wall to its tab, the corner's bend stops one bend
  // radius below the rim and the two lip bends meet open-ended, as one bend.
  function bendEnds(model, mode, radius) {
    const ends = new Map();
    const bent = [...model.hinges.values()].filter((hinge) => hinge.kind !== 'wall');
    for (const hinge of bent) ends.set(hinge.label, { trim: [0, 0], cap: [true, true] });
    if (mode !== 'frame') return ends;
    for (const corner of bent.filter((hinge) => hinge.kind === 'tab')) {
      const wallLip = model.hinges.get(`${corner.base}-return`);
      const tabLip = model.hinges.get(`${corner.label}-return`);
      if (!wallLip || !tabLip) continue;
      [corner.a, corner.b].forEach((end, i) => onLine(end, wallLip) && (ends.get(corner.label).trim[i] = radius));
      for (const lip of [wallLip, tabLip]) [lip.a, lip.b].forEach((end, i) => onLine(end, corner) && (ends.get(lip.label).cap[i] = false));
    }
    return ends;
  }

  // The folding of a document: the hinge of every panel and the panels' places at any progress.
  function create(document) {
    const panels = new Map(document.panels.map((panel) => [panel.label, panel]));
    const face = panels.get('face');
    if (!face) throw new Error('Missing panel face');
    const hinges = new Map();
    for (const panel of document.panels) {
      const baseLabel = baseOf(panel, document.cornerCuts);
      if (!baseLabel) continue;
      const base = panels.get(baseLabel);
      if (!base) throw new Error(`Panel ${panel.label} hangs on a missing panel ${baseLabel}`);
      hinges.set(panel.label, hingeOf(panel, base));
    }
    const flat = matrixOf(face.transform);

    // `progress(label)` in 0 … 1 for each panel; answers the matrix of every panel.
    function pose(progress) {
      const placed = new Map([['face', flat]]);
      const place = (label, trail = new Set()) => {
        if (placed.has(label)) return placed.get(label);
        if (trail.has(label)) throw new Error(`Panels hang on each other: ${label}`);
        trail.add(label);
        const hinge = hinges.get(label);
        const matrix = multiply(place(hinge.base, trail), turnAbout(hinge.origin, hinge.axis, hinge.angle * progress(label)));
        placed.set(label, matrix);
        return matrix;
      };
      for (const label of panels.keys()) place(label);
      return placed;
    }

    return { hinges, pose, flat };
  }

  global.BrennholtFoldModel = Object.freeze({ create, bendEnds, matrixOf, apply, tabBase });
})(typeof window !== 'undefined' ? window : globalThis);
