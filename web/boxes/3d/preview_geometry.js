// The 3-D preview's document of one box (`BrennholtPreviewGeometry`) and the frame members it
// shows (`BrennholtFrameLayout`): every flat-pattern region mapped rigidly into space (face, walls,
// corner tabs, butterfly wings, lips), the hinges they fold about, and the document's checks.
// Space: x right, y up (the flange's height above the face), z towards the bottom edge.
(function installPreviewGeometry(global) {
  'use strict';

  const P = global.BrennholtBoxPattern;
  const J = global.BrennholtBoxJoints;
  const Holes = global.BrennholtBoxHoles;
  const Frame = global.BrennholtBoxFrame;
  const Fields = global.BrennholtBoxFields;
  const R1_TEXT = 'Preview v1 requires R1 and sufficient material/side';
  const SQRT1_2 = Math.SQRT1_2;

  const sub = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
  const add = (a, b) => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
  const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
  const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];

  // The transform {o, u, v, n} of a mapping (x, y) → point.
  function transformOf(map) {
    const o = map(0, 0);
    const u = sub(map(1, 0), o);
    const v = sub(map(0, 1), o);
    return { o, u, v, n: cross(u, v) };
  }

  // Rotation of p about the axis through c with unit direction k by angle a (Rodrigues).
  function rotate(p, c, k, a) {
    const d = sub(p, c);
    const cos = Math.cos(a);
    const sin = Math.sin(a);
    const kd = dot(k, d);
    const kx = cross(k, d);
    return add(c, [0, 1, 2].map((i) => d[i] * cos + kx[i] * sin + k[i] * kd * (1 - cos)));
  }

  const placeOf = ({ o, u, v }, [x, y]) => [0, 1, 2].map((i) => o[i] + x * u[i] + y * v[i]);

  // The two farthest flat points of `panel` that it and `base` put at the same place in space: the
  // ends of the hinge between them; null when they share no edge.
  function sharedEnds(panel, base) {
    const shared = panel.poly.filter((p) => {
      const a = placeOf(panel.transform, p);
      const b = placeOf(base.transform, p);
      return Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) < 1e-6 * Math.max(1, Math.hypot(...a));
    });
    let best = null;
    for (const a of shared) for (const b of shared) if (!best || Math.hypot(b[0] - a[0], b[1] - a[1]) > best.length) best = { a, b, length: Math.hypot(b[0] - a[0], b[1] - a[1]) };
    return best && best.length > 1e-6 ? best : null;
  }

  // Edge-by-edge clipping of a polygon to an axis-aligned rectangle.
  function clipRect(points, [x0, y0, x1, y1]) {
    const eps = 1e-8;
    const planes = [
      [(p) => p[0] >= x0 - eps, (a, b) => [x0, a[1] + ((b[1] - a[1]) * (x0 - a[0])) / (b[0] - a[0])]],
      [(p) => p[0] <= x1 + eps, (a, b) => [x1, a[1] + ((b[1] - a[1]) * (x1 - a[0])) / (b[0] - a[0])]],
      [(p) => p[1] >= y0 - eps, (a, b) => [a[0] + ((b[0] - a[0]) * (y0 - a[1])) / (b[1] - a[1]), y0]],
      [(p) => p[1] <= y1 + eps, (a, b) => [a[0] + ((b[0] - a[0]) * (y1 - a[1])) / (b[1] - a[1]), y1]],
    ];
    let out = points;
    for (const [inside, cut] of planes) {
      const input = out;
      out = [];
      for (let i = 0; i < input.length; i++) {
        const a = input[i];
        const b = input[(i + 1) % input.length];
        if (inside(a)) {
          out.push(a);
          if (!inside(b)) out.push(cut(a, b));
        } else if (inside(b)) out.push(cut(a, b));
      }
      if (!out.length) break;
    }
    return out;
  }

  const area = (points) => Math.abs(points.reduce((sum, p, i) => { const q = points[(i + 1) % points.length]; return sum + p[0] * q[1] - q[0] * p[1]; }, 0)) / 2;

  function inside(points, [x, y]) {
    let hit = false;
    for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
      const [xi, yi] = points[i];
      const [xj, yj] = points[j];
      if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) hit = !hit;
    }
    return hit;
  }

  function regions(box) {
    const W = box.faceW;
    const H = box.faceH;
    const B = box.side;
    const list = [
      { label: 'face', kind: 'face', bounds: [B, B, B + W, B + H], map: (x, y) => [x - B - W / 2, 0, y - B - H / 2] },
      { label: 'top', kind: 'wall', bounds: [B, 0, B + W, B], map: (x, y) => [x - B - W / 2, B - y, -H / 2] },
      { label: 'bottom', kind: 'wall', bounds: [B, B + H, B + W, 2 * B + H], map: (x, y) => [x - B - W / 2, y - B - H, H / 2] },
      { label: 'left', kind: 'wall', bounds: [0, B, B, B + H], map: (x, y) => [-W / 2, B - x, y - B - H / 2] },
      { label: 'right', kind: 'wall', bounds: [B + W, B, 2 * B + W, B + H], map: (x, y) => [W / 2, x - B - W, y - B - H / 2] },
    ];
    for (const corner of P.CORNERS) list.push(cornerRegion(box, corner));
    return list;
  }

  function cornerSigns(box, corner) {
    const W = box.faceW;
    const H = box.faceH;
    const B = box.side;
    const sx = corner === 'tl' || corner === 'bl' ? -1 : 1;
    const sz = corner === 'tl' || corner === 'tr' ? -1 : 1;
    return { sx, sz, cx: sx > 0 ? B + W : B, cy: sz > 0 ? B + H : B, W, H, B };
  }

  function cornerRegion(box, corner) {
    const { sx, sz, cx, cy, W, H, B } = cornerSigns(box, corner);
    const x0 = sx > 0 ? B + W : 0;
    const y0 = sz > 0 ? B + H : 0;
    const map = box.corners[corner] === 'h'
      ? (x, y) => [(sx * W) / 2 - sx * sz * (y - cy), sx * (x - cx), (sz * H) / 2]
      : (x, y) => [(sx * W) / 2, sz * (y - cy), (sz * H) / 2 - sx * sz * (x - cx)];
    return { label: corner, kind: 'tab', bounds: [x0, y0, x0 + B, y0 + B], map };
  }

  function lipRegions(box) {
    const W = box.faceW;
    const H = box.faceH;
    const B = box.side;
    const L = box.returnLip;
    const lips = P.lipSides(box);
    const list = [];
    if (lips.top) list.push({ label: 'top-return', kind: 'return', base: 'top', bounds: [B, -L, B + W, 0], map: (x, y) => [x - B - W / 2, B, -H / 2 - y] });
    if (lips.bottom) list.push({ label: 'bottom-return', kind: 'return', base: 'bottom', bounds: [B, 2 * B + H, B + W, 2 * B + H + L], map: (x, y) => [x - B - W / 2, B, H / 2 - y + 2 * B + H] });
    if (lips.left) list.push({ label: 'left-return', kind: 'return', base: 'left', bounds: [-L, B, 0, B + H], map: (x, y) => [-W / 2 - x, B, y - B - H / 2] });
    if (lips.right) list.push({ label: 'right-return', kind: 'return', base: 'right', bounds: [2 * B + W, B, 2 * B + W + L, B + H], map: (x, y) => [W / 2 - x + 2 * B + W, B, y - B - H / 2] });
    if (P.isFrameKind(box)) {
      for (const corner of P.CORNERS) {
        const { sx, sz, cx, cy } = cornerSigns(box, corner);
        const region = cornerRegion(box, corner).bounds;
        const horizontal = box.corners[corner] === 'h';
        const bounds = horizontal
          ? [sx > 0 ? region[2] : region[0] - L, region[1], sx > 0 ? region[2] + L : region[0], region[3]]
          : [region[0], sz > 0 ? region[3] : region[1] - L, region[2], sz > 0 ? region[3] + L : region[1]];
        const map = horizontal
          ? (x, y) => [(sx * W) / 2 - sx * sz * (y - cy), B, (sz * H) / 2 - sz * (sx * (x - cx) - B)]
          : (x, y) => [(sx * W) / 2 - sx * (sz * (y - cy) - B), B, (sz * H) / 2 - sx * sz * (x - cx)];
        list.push({ label: `${corner}-return`, kind: 'return', base: corner, bounds, map });
      }
    }
    return list;
  }

  // A cassette's lip turns outward: its folded place mirrored across its wall's plane.
  function outwardLip(box, region) {
    const half = { top: [2, -box.faceH / 2], bottom: [2, box.faceH / 2], left: [0, -box.faceW / 2], right: [0, box.faceW / 2] }[region.base];
    if (!half) return region;
    const [axis, plane] = half;
    return {
      ...region,
      map: (x, y) => {
        const p = region.map(x, y);
        p[axis] = 2 * plane - p[axis];
        return p;
      },
    };
  }

  function panelFrom(region, outline, holes) {
    const poly = clipRect(outline, region.bounds);
    if (poly.length < 3 || area(poly) < 0.01) return null;
    return { label: region.label, kind: region.kind, poly, holes: holes.filter((hole) => inside(poly, [hole.x, hole.y])), transform: transformOf(region.map), base: region.base };
  }

  function butterflyWings(box, holes) {
    const wings = [];
    for (const corner of P.CORNERS) {
      const g = J.foldedCornerGeometry(box, corner);
      const h = box.corners[corner] === 'h';
      const { B, W, H } = cornerSigns(box, corner);
      const qx = corner === 'tl' || corner === 'bl' ? 1 : -1;
      const qz = corner === 'tl' || corner === 'tr' ? 1 : -1;
      const smallIndex = J.smallTabIndex(corner, box.corners[corner]);
      const pieces = [
        [`${corner}-wing-0`, [g.C, g.P, g.U, g.F]],
        [`${corner}-wing-1`, [g.C, g.F, g.L, g.Q]],
      ];
      const wallName = h ? (corner === 'tl' || corner === 'tr' ? 'top' : 'bottom') : corner === 'tl' || corner === 'bl' ? 'left' : 'right';
      const wall = regions(box).find((region) => region.label === wallName);
      const tab = cornerRegion(box, corner);
      const axis = h ? [qx * SQRT1_2, SQRT1_2, 0] : [0, SQRT1_2, qz * SQRT1_2];
      const pivot = [g.C[0] - B - W / 2, 0, g.C[1] - B - H / 2];
      pieces.forEach(([label, poly], i) => {
        const onTab = i === smallIndex;
        const base = onTab ? tab : wall;
        const angle = (onTab ? -1 : 1) * qz * qx * (h ? 1 : -1) * (Math.PI / 2);
        const map = (x, y) => rotate(base.map(x, y), pivot, axis, angle);
        wings.push({ label, kind: 'wing', poly, holes: holes.filter((hole) => inside(poly, [hole.x, hole.y])), transform: transformOf(map), base: base.label, corner });
      });
    }
    return wings;
  }

  // The same box in the other second-fold kinds whose lips are sound, for the viewer's selector.
  function otherReturnModels(box, mode) {
    const models = {};
    for (const kind of ['cassette', 'frame']) {
      const other = { ...box, returnType: kind };
      if (kind !== mode && P.returnPlan(other).valid) models[kind] = exportCurrent(other, { otherModes: false });
    }
    return models;
  }

  function exportCurrent(box, { otherModes = true } = {}) {
    if (!(box.faceW > 0 && box.faceH > 0 && box.side > 0)) throw new Error('Invalid box size');
    if (box.mode !== 'manual') throw new Error('Preview v1 supports rectangular manual boxes only');
    if (!['v45', 'puzzle', 'folded'].includes(box.cornerJoint)) throw new Error('Invalid corner joint');
    if (!P.CORNERS.every((corner) => ['h', 'v'].includes(box.corners[corner]))) throw new Error('Invalid corners');
    if (!J.jointValid(box)) throw new Error('Invalid corner joint plan');
    const mode = box.folds === 1 ? 'single' : box.returnType === 'frame' ? 'frame' : 'cassette';
    const butterfly = box.cornerJoint === 'folded';
    const layers = Holes.holeCoordinateLayers(box);
    const holes = layers.holes.map((hole) => ({ x: hole.x, y: hole.y, layer: hole.layer, index: hole.index ?? null, corner: hole.corner ?? null }));
    const contour = P.pathPoints(P.cutPath(box));
    const outline = butterfly ? P.pathPoints(P.outlinePath(box, null)) : contour;
    const panels = [];
    for (const region of regions(box)) {
      const panel = panelFrom(region, outline, holes);
      if (panel) panels.push(panel);
    }
    if (butterfly) panels.push(...butterflyWings(box, holes));
    for (const region of lipRegions(box)) {
      const panel = panelFrom(mode === 'cassette' ? outwardLip(box, region) : region, contour, holes);
      if (panel) panels.push(panel);
    }
    const frameOn = Fields.hasFrame(box);
    const document = {
      schema: 1,
      units: 'mm',
      joint: box.cornerJoint,
      mode,
      dimensions: { width: box.faceW, height: box.faceH, side: box.side, thickness: box.material, bendRadius: 1 },
      lip: mode === 'single' ? 0 : box.returnLip,
      holeDiameter: box.holeDiameter ?? 4,
      cornerCuts: { ...box.corners },
      contour,
      holes,
      grooves: [...P.grooveLines(box), ...P.returnGrooveLines(box)],
      panels,
      wingHinges: [],
      returnHinges: [],
      frameInput: {
        schema: 1,
        units: 'mm',
        enabled: frameOn,
        face: { width: box.faceW, height: box.faceH },
        side: box.side,
        material: box.material,
        profile: { tubeW: box.tubeW, tubeH: box.tubeH },
        recess: box.recess,
        plan: Frame.framePlanOf(box),
      },
    };
    if (otherModes && mode !== 'single') document.returnModels = otherReturnModels(box, mode);
    return validateDocument(prepare(document));
  }

  // Hinges: wings on their corner tab or wall, lips on their wall's rim.
  function prepare(document) {
    const byLabel = new Map(document.panels.map((panel) => [panel.label, panel]));
    document.wingHinges = document.panels
      .filter((panel) => panel.kind === 'wing')
      .map((panel) => {
        // The wing turns about its diagonal groove: C–P for the first wing, C–Q for the second.
        const [a, b] = panel.label.endsWith('-wing-0') ? [panel.poly[0], panel.poly[1]] : [panel.poly[0], panel.poly[3]];
        const length = Math.hypot(b[0] - a[0], b[1] - a[1]);
        return { wingLabel: panel.label, baseLabel: panel.base, origin: a, axis: [(b[0] - a[0]) / length, (b[1] - a[1]) / length], a, b, length };
      });
    // A lip turns about the stretch of its wall's rim that it touches.
    document.returnHinges = document.panels
      .filter((panel) => panel.kind === 'return')
      .map((panel) => {
        const base = byLabel.get(panel.base);
        if (!base) throw new Error(`Lip without its wall: ${panel.label}`);
        const ends = sharedEnds(panel, base);
        if (!ends) throw new Error(`Lip off its wall's rim: ${panel.label}`);
        const axis = [(ends.b[0] - ends.a[0]) / ends.length, (ends.b[1] - ends.a[1]) / ends.length];
        return { wingLabel: panel.label, baseLabel: panel.base, origin: ends.a, axis, a: ends.a, b: ends.b, length: ends.length, mode: document.mode };
      });
    return document;
  }

  function validateDocument(document) {
    const fail = (text) => {
      throw new Error(text);
    };
    if (document?.schema !== 1 || document.units !== 'mm') fail('Invalid preview document');
    if (!['v45', 'puzzle', 'folded'].includes(document.joint) || !['single', 'cassette', 'frame'].includes(document.mode)) fail('Invalid preview document');
    const d = document.dimensions;
    if (!(d.width > 0 && d.height > 0 && d.side > 0 && d.thickness > 0) || d.bendRadius !== 1 || d.thickness < 1 || !(d.side > d.thickness)) fail(R1_TEXT);
    const labels = new Set();
    for (const panel of document.panels) {
      if (labels.has(panel.label)) fail(`Duplicate panel ${panel.label}`);
      labels.add(panel.label);
      if (!['face', 'wall', 'tab', 'wing', 'return'].includes(panel.kind)) fail(`Unknown panel kind ${panel.kind}`);
      if (!panel.poly.every((p) => p.every(Number.isFinite))) fail('Non-finite panel point');
      const { u, v, n } = panel.transform;
      const rigid = Math.abs(dot(u, u) - 1) < 0.001 && Math.abs(dot(v, v) - 1) < 0.001 && Math.abs(dot(u, v)) < 0.001 && Math.abs(dot(n, n) - 1) < 0.001;
      if (!rigid) fail(`Panel ${panel.label} is not rigid`);
    }
    for (const required of ['face', 'left', 'right', 'top', 'bottom']) if (!labels.has(required)) fail(`Missing panel ${required}`);
    const face = document.panels.find((panel) => panel.label === 'face');
    const xs = face.poly.map((p) => p[0]);
    const ys = face.poly.map((p) => p[1]);
    if (Math.abs(Math.max(...xs) - Math.min(...xs) - d.width) > 0.001 || Math.abs(Math.max(...ys) - Math.min(...ys) - d.height) > 0.001) fail('Face panel does not match the dimensions');
    for (const hinge of [...document.wingHinges, ...document.returnHinges]) if (!labels.has(hinge.wingLabel) || !labels.has(hinge.baseLabel)) fail('Hinge names a missing panel');
    if (document.joint === 'folded') for (const corner of P.CORNERS) for (const i of [0, 1]) if (!labels.has(`${corner}-wing-${i}`)) fail('Missing butterfly wing');
    for (const [kind, model] of Object.entries(document.returnModels ?? {})) {
      const same = model?.mode === kind && model.joint === document.joint && ['width', 'height', 'side', 'thickness'].every((key) => model.dimensions?.[key] === d[key]);
      if (!same || model.returnModels) fail(`Invalid second-fold model ${kind}`);
      validateDocument(model);
    }
    const frame = document.frameInput;
    if (frame?.enabled) {
      if (frame.face.width !== d.width || frame.face.height !== d.height || frame.side !== d.side || frame.material !== d.thickness) fail('Frame input does not match the box');
      FrameLayout.fromPlan(frame);
    }
    return document;
  }

  const FrameLayout = {
    fromPlan(input) {
      if (!input?.enabled) return { enabled: false, members: [], profile: input?.profile ?? null, recess: input?.recess ?? 0, braceCount: 0 };
      const depth = input.profile.tubeW;
      const t = input.profile.tubeH;
      const m = input.material;
      const B = input.side;
      const r = input.recess;
      const plan = input.plan;
      if (B - r - depth < m) throw new Error('Рама не вміщується за глибиною короба');
      if (!plan?.valid) throw new Error('Invalid frame plan');
      if (Math.abs(plan.outerWidth - (input.face.width - 2 * m)) > 0.001 || Math.abs(plan.outerHeight - (input.face.height - 2 * m)) > 0.001) throw new Error('Frame size does not match the face');
      if (!(plan.outerWidth > 2 * t && plan.outerHeight > 2 * t)) throw new Error('Frame too small');
      const W = input.face.width;
      const H = input.face.height;
      const y = B - r - depth / 2;
      const at = (x, z) => [x + m - W / 2, y, z + m - H / 2];
      const o = plan.orientations;
      const profile = { width: t, depth };
      const member = (id, role, a, b) => ({ id, role, start: a, end: b, profile, length: Math.hypot(b[0] - a[0], b[2] - a[2]) });
      const members = [];
      const topStart = o.tl === 'v' ? t : 0;
      members.push(member('top', 'perimeter', at(topStart, t / 2), at(topStart + plan.top, t / 2)));
      const bottomStart = o.bl === 'v' ? t : 0;
      members.push(member('bottom', 'perimeter', at(bottomStart, plan.outerHeight - t / 2), at(bottomStart + plan.bottom, plan.outerHeight - t / 2)));
      const leftStart = o.tl === 'h' ? t : 0;
      members.push(member('left', 'perimeter', at(t / 2, leftStart), at(t / 2, leftStart + plan.left)));
      const rightStart = o.tr === 'h' ? t : 0;
      members.push(member('right', 'perimeter', at(plan.outerWidth - t / 2, rightStart), at(plan.outerWidth - t / 2, rightStart + plan.right)));
      plan.braces
        .filter((brace) => brace.active)
        .forEach((brace) => {
          const x = brace.ratio * plan.outerWidth;
          if (x - t / 2 < t || x + t / 2 > plan.outerWidth - t) throw new Error('Brace outside the frame');
          members.push(member(`brace-${brace.index}`, 'brace', at(x, t), at(x, plan.outerHeight - t)));
        });
      return { enabled: true, members, profile, recess: r, braceCount: plan.braceCount };
    },
    fromMembers(members) {
      const ids = new Set();
      for (const item of members) {
        if (ids.has(item.id) || ![...item.start, ...item.end].every(Number.isFinite) || !(item.profile?.width > 0 && item.profile?.depth > 0)) throw new Error('Invalid frame members');
        ids.add(item.id);
      }
      return { enabled: members.length > 0, members, profile: members[0]?.profile ?? null, recess: 0, braceCount: members.filter((item) => item.role === 'brace').length };
    },
  };

  global.BrennholtPreviewGeometry = Object.freeze({ exportCurrent, prepare, validateDocument, R1_TEXT, transformOf, clipRect, sharedEnds });
  global.BrennholtFrameLayout = Object.freeze(FrameLayout);
})(typeof window !== 'undefined' ? window : globalThis);
