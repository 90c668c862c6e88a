import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { describe, test } from 'node:test';

import { PROFILES, drawMask, loadCenterline, ring, stroke, union } from './centerline_harness.mjs';

const ClipperLib = createRequire(import.meta.url)('clipper-lib');
const context = loadCenterline(['material.js']);
const E = context.BrennholtCenterlineEngine;
const V = E.V;
const engine = context.createNeonEngine();
const run = (mask, w, h, profile) => engine.run({ mask, w, h, opt: PROFILES[profile] });
const plain = (value) => JSON.parse(JSON.stringify(value));
const length = (pts) => pts.slice(1).reduce((sum, p, i) => sum + Math.hypot(p.x - pts[i].x, p.y - pts[i].y), 0);

describe('centreline engine on drawn masks', () => {
  test('a solid disc leaves no edge of any length', () => {
    const result = run(drawMask(60, 60, (x, y) => Math.hypot(x - 30, y - 30) < 20), 60, 60, 'curves');
    assert.ok(result.edges.every((e) => length(e.pts) === 0));
  });

  test('an even ring is one loop at a seeded node', () => {
    const result = run(drawMask(100, 100, ring(50, 50, 40, 28)), 100, 100, 'curves');
    assert.equal(result.edges.length, 1);
    const [edge] = result.edges;
    assert.equal(edge.a, edge.b);
    assert.equal(result.nodes[0].degree, 2);
    assert.equal(result.stats.cycles, 1);
    assert.equal(result.stats.outside, 0);
  });

  test('a counter closed up to a pinhole at a junction leaves a filled cycle, which is removed', () => {
    const mask = drawMask(140, 120, union(stroke(20, 25, 120, 25, 6), stroke(70, 25, 70, 110, 6)), 2);
    mask[28 * 140 + 70] = 0;
    const result = run(mask, 140, 120, 'curves');
    assert.equal(result.stats.before.cycles, 1);
    assert.equal(result.stats.filledCycles, 1);
    assert.equal(result.stats.cycles, 0);
    assert.equal(result.stats.endpoints, 3);
  });

  test('an O whose counter closed up to a diagonal crack loses the filled cycle the crack leaves', () => {
    // The two crack pixels touch only at a corner, so the thinning keeps two cycles; one of them
    // encloses no background pixel centre and is the filled cycle.
    const mask = drawMask(100, 100, (x, y) => Math.hypot(x - 50, y - 50) < 30);
    mask[50 * 100 + 56] = 0;
    mask[51 * 100 + 57] = 0;
    for (const profile of ['curves', 'mixed', 'geometric']) {
      const result = run(mask, 100, 100, profile);
      assert.equal(result.stats.before.cycles, 2, profile);
      assert.equal(result.stats.filledCycles, 1, profile);
      assert.equal(result.stats.cycles, 0, profile);
    }
  });

  test('an X is one crossing node with four straight arms', () => {
    const a = (30 * Math.PI) / 180;
    const [c, s] = [Math.cos(a) * 50, Math.sin(a) * 50];
    const mask = drawMask(140, 140, union(stroke(70 - c, 70 - s, 70 + c, 70 + s, 8), stroke(70 - c, 70 + s, 70 + c, 70 - s, 8)));
    for (const profile of ['curves', 'mixed']) {
      const result = run(mask, 140, 140, profile);
      const junctions = result.nodes.filter((n) => n.degree > 2);
      assert.equal(junctions.length, 1, profile);
      assert.equal(junctions[0].degree, 4);
      assert.ok(junctions[0].crossing, profile);
      assert.equal(result.stats.crossings, 1);
      assert.ok(Math.hypot(junctions[0].p.x - 70, junctions[0].p.y - 70) < 1, profile);
    }
  });

  test('a raster spur of a T is pruned; a short flat-capped stroke survives in the mixed profile', () => {
    const spur = drawMask(140, 140, union(stroke(20, 25, 120, 25, 9), stroke(70, 25, 70, 125, 9), (x, y) => Math.hypot(x - 82, y - 37) < 4));
    const pruned = run(spur, 140, 140, 'curves');
    assert.equal(pruned.stats.before.endpoints, 4);
    assert.equal(pruned.stats.endpoints, 3);
    assert.ok(pruned.stats.pruned >= 1);

    const shortStem = drawMask(140, 80, union(stroke(20, 25, 120, 25, 9), stroke(70, 25, 70, 52, 9)));
    assert.equal(run(shortStem, 140, 80, 'curves').stats.endpoints, 2, 'the curve profile prunes it');
    const kept = run(shortStem, 140, 80, 'mixed');
    assert.equal(kept.stats.endpoints, 3);
    assert.equal(kept.stats.pruned, 0);
  });

  test('a straight bar is one linear edge between two terminals on the wall midline', () => {
    for (const profile of ['mixed', 'geometric']) {
      const result = run(drawMask(120, 40, (x, y) => x >= 10 && x <= 110 && y >= 12.3 && y <= 27.9), 120, 40, profile);
      assert.equal(result.edges.length, 1);
      const [edge] = result.edges;
      assert.ok(edge.linear);
      assert.deepEqual(plain(result.nodes.map((n) => n.degree)), [1, 1]);
      assert.equal(edge.segments.length, 1);
      for (const p of edge.segments[0].p) assert.ok(Math.abs(p.y - 20.1) <= 0.5, `${profile}: ${p.y}`);
    }
  });

  test('a flat-topped A gets its apex back over a flat cap, with straight legs', () => {
    const shape = union(stroke(30, 140, 80, 16, 9), stroke(130, 140, 80, 16, 9), stroke(50, 95, 110, 95, 7));
    const result = run(drawMask(160, 160, (x, y) => y >= 9 && shape(x, y)), 160, 160, 'mixed');
    const bridge = result.edges.filter((e) => e.restoredApex);
    assert.equal(bridge.length, 1);
    assert.ok(bridge[0].flatCap && bridge[0].piecewise);
    const legs = result.edges.filter((e) => [e.a, e.b].some((id) => result.nodes.find((n) => n.id === id).degree === 1));
    assert.equal(legs.length, 2);
    assert.ok(legs.every((e) => e.linear));
  });

  test('a geometric L is one piecewise edge with a sharp corner', () => {
    const mask = drawMask(120, 140, (x, y) => (x >= 20 && x <= 40 && y >= 10 && y <= 120) || (x >= 20 && x <= 100 && y >= 100 && y <= 120));
    const result = run(mask, 120, 140, 'geometric');
    assert.equal(result.edges.length, 1);
    const [edge] = result.edges;
    assert.ok(edge.piecewise);
    assert.equal(edge.segments.length, 2);
    const corner = edge.segments[0].p[1];
    assert.ok(Math.hypot(corner.x - 30, corner.y - 110) < 1.5, JSON.stringify(corner));
  });

  test('two identical letters get identical constructions, shifted', () => {
    const letter = union(stroke(20, 25, 60, 25, 7), stroke(40, 25, 40, 80, 7), (x, y) => Math.hypot(x - 52, y - 62) < 9);
    const result = run(drawMask(200, 100, (x, y) => letter(x, y) || letter(x - 100, y)), 200, 100, 'mixed');
    assert.equal(result.stats.components, 2);
    const left = result.edges.filter((e) => e.segments[0].p[0].x < 100);
    const right = result.edges.filter((e) => e.segments[0].p[0].x >= 100);
    assert.ok(left.length > 0);
    const shifted = left.map((e) => e.segments.map((s) => ({ ...s, p: s.p.map((p) => ({ x: p.x + 100, y: p.y })) })));
    const rounded = (value) => JSON.stringify(value, (key, v) => (typeof v === 'number' ? Math.round(v * 1e6) / 1e6 : v));
    assert.equal(rounded(right.map((e) => e.segments)), rounded(shifted));
    assert.ok(left.some((e) => e.segments.some((s) => s.p.some((p) => p.x > 20 && p.y > 25))), 'placed in the drawing');
  });

  test('a curve that cannot be fitted inside the ink becomes short lines', () => {
    // A zigzag of slowly shrinking teeth over no ink: every split happens at the first tooth,
    // no cubic ever stays on the ink, and below 18 levels the rest becomes straight pieces.
    const pts = [];
    for (let i = 0; i <= 60; i++) pts.push({ x: 10 + i * 1.5, y: 20 + (i % 2 ? 1 : -1) * 3 * 0.93 ** i });
    const raster = E.makeRaster(new Float32Array(110 * 40), 110, 40, new Float64Array(110 * 40));
    const segs = E.fitCurves(pts, 0.01, false, null, null, raster);
    const lines = segs.filter((s) => s.type === 'L');
    assert.ok(lines.length >= 20, `${lines.length} lines`);
    assert.ok(lines.every((s) => Math.hypot(s.p[1].x - s.p[0].x, s.p[1].y - s.p[0].y) < 3));
    for (let k = 1; k < segs.length; k++) assert.deepEqual(plain(segs[k].p[0]), plain(segs[k - 1].p.at(-1)));
  });

  test('a malformed mask is refused', () => {
    assert.throws(() => engine.run({ mask: new Float32Array(3), w: 2, h: 2, opt: {} }), /Invalid centerline mask/);
  });
});

// The outline of polylines stroked with half-width hw and mitred corners (cut square beyond
// `miter` half-widths), optionally clipped to y ≥ top; as an inside(x, y) predicate.
function strokedOutline(lines, hw, miter, top = -Infinity) {
  const scale = 100;
  const offset = new ClipperLib.ClipperOffset(miter, 0.25);
  for (const line of lines) offset.AddPath(line.map(([x, y]) => ({ X: x * scale, Y: y * scale })), ClipperLib.JoinType.jtMiter, ClipperLib.EndType.etOpenButt);
  let paths = new ClipperLib.Paths();
  offset.Execute(paths, hw * scale);
  if (top > -Infinity) {
    const clipper = new ClipperLib.Clipper();
    clipper.AddPaths(paths, ClipperLib.PolyType.ptSubject, true);
    clipper.AddPath([{ X: -1e6, Y: top * scale }, { X: 1e6, Y: top * scale }, { X: 1e6, Y: 1e6 }, { X: -1e6, Y: 1e6 }], ClipperLib.PolyType.ptClip, true);
    const clipped = new ClipperLib.Paths();
    clipper.Execute(ClipperLib.ClipType.ctIntersection, clipped);
    paths = clipped;
  }
  const rings = paths.map((ring) => ring.map((p) => ({ x: p.X / scale, y: p.Y / scale })));
  return (x, y) => rings.filter((ring) => context.BrennholtCenterlineMaterial.inside({ x, y }, ring)).length % 2 === 1;
}

const near = (p, x, y, within) => Math.hypot(p.x - x, p.y - y) <= within;

describe('sharp corners of straight strokes', () => {
  test('an N has clean sharp corners: its corner branches are dropped and its strokes meet where their axes cross', () => {
    // Strokes of 16 px meeting at 26.6°; the corners sharp, or cut square as a sign maker's
    // offset tool leaves them. Straight letters take the geometric profile; the mixed one
    // rounds an acute corner whose branch it pruned, so it is shown on the sharp corners only.
    for (const [miter, profiles] of [
      [6, ['geometric', 'mixed']],
      [2, ['geometric']],
    ]) {
      const mask = drawMask(100, 150, strokedOutline([[[20, 130], [20, 30], [70, 130], [70, 30]]], 8, miter));
      for (const profile of profiles) {
        const result = run(mask, 100, 150, profile);
        const label = `miter ${miter}, ${profile}`;
        assert.equal(result.edges.length, 1, label);
        const [edge] = result.edges;
        assert.ok(edge.piecewise, label);
        assert.deepEqual(plain(result.nodes.map((n) => n.degree)), [1, 1], label);
        assert.deepEqual(edge.segments.map((s) => s.type), ['L', 'L', 'L'], label);
        const corners = [edge.segments[0].p[1], edge.segments[1].p[1]].sort((p, q) => p.y - q.y);
        assert.ok(near(corners[0], 20, 30, 1) && near(corners[1], 70, 130, 1), `${label}: ${JSON.stringify(corners)}`);
        assert.equal(result.stats.outside, 0, label);
      }
    }
  });

  // A chain up one leg of a Λ (legs 40° apart, half-width 8 px, axes crossing at (60, 40)) and
  // down the other, turning at `turnY`; the top of the Λ cut flat at y = top.
  function lambdaCorner(top, turnY) {
    const [s, c] = [Math.sin(Math.PI / 9), Math.cos(Math.PI / 9)];
    const foot = (side) => [60 + side * 100 * s, 40 + 100 * c];
    const mask = drawMask(140, 150, strokedOutline([[foot(-1), [60, 40], foot(1)]], 8, 10, top));
    const df = E.distanceField(mask, 140, 150);
    const ctx = { raster: E.makeRaster(mask, 140, 150, df), opt: PROFILES.geometric, geometric: true };
    const across = (turnY - 40) * Math.tan(Math.PI / 9);
    const chain = [{ x: foot(-1)[0], y: foot(-1)[1] }, { x: 60 - across, y: turnY }, { x: 60 + across, y: turnY }, { x: foot(1)[0], y: foot(1)[1] }];
    const edge = { a: 0, b: 1, pts: E.resample(chain, 1), radius: 8 };
    E.straightenCorners(ctx, edge);
    return edge;
  }

  test('a two-run corner under a flat top becomes a truncated apex', () => {
    // The axes cross inside, 3 px under the cut: the cap runs midway between the flat top and
    // the inner corner (23.4 px under the crossing), where the axes are 7.4 px apart.
    const edge = lambdaCorner(37, 48);
    assert.ok(edge.piecewise && edge.flatCap);
    assert.equal(edge.pts.length, 4);
    const [, c1, c2] = edge.pts;
    const mid = 40 + (23.4 - 3) / 2;
    assert.ok(Math.abs(c1.y - mid) < 1 && Math.abs(c2.y - mid) < 1, JSON.stringify([c1, c2]));
    assert.ok(Math.abs(V.dist(c1, c2) - 2 * (mid - 40) * Math.tan(Math.PI / 9)) < 1);
  });

  test('a turn whose axes cross outside the ink gets a flat stroke corner one radius inside the end wall', () => {
    const edge = lambdaCorner(44, 52);
    assert.ok(edge.piecewise && edge.flatCap);
    assert.equal(edge.pts.length, 4);
    const [, c1, c2] = edge.pts;
    assert.ok(Math.abs(c1.y - 52) < 0.5 && Math.abs(c2.y - 52) < 0.5, JSON.stringify([c1, c2]));
    for (const [p, side] of [[c1, -1], [c2, 1]]) assert.ok(Math.abs(p.x - (60 + side * 12 * Math.tan(Math.PI / 9))) < 0.5, JSON.stringify(p));
  });

  test('a straight run ending in a curve that leaves it at a right angle keeps its sharp corner', () => {
    // A bar to the right, then a quarter circle of radius 40 starting straight down from (100, 30).
    const arc = (x, y) => Math.abs(Math.hypot(x - 60, y - 30) - 40) <= 8 && y >= 30 && x >= 55;
    const corner = (x, y) => x >= 92 && x <= 108 && y >= 22 && y <= 38;
    const result = run(drawMask(160, 110, union(stroke(20, 30, 100, 30, 8), arc, corner)), 160, 110, 'mixed');
    assert.equal(result.edges.length, 1);
    const segs = result.edges[0].segments;
    const k = segs.findIndex((s) => s.type === 'L' && near(s.p[1], 100, 30, 1.5));
    assert.ok(k >= 0 && segs[k + 1] && segs[k + 1].type === 'C', JSON.stringify(segs));
    assert.ok(Math.abs(segs[k].p[1].y - segs[k].p[0].y) < 0.5, 'the bar stays level');
    const [p0, p1] = segs[k + 1].p;
    const out = V.unit(V.sub(p1, p0));
    assert.ok(out.y > 0.95, `the curve leaves downwards: ${JSON.stringify(out)}`);
  });
});

// scipy and scikit-image, on masks with a blank border.
function pythonPeers(masks) {
  const script = `
import sys, json, numpy as np
from scipy.ndimage import distance_transform_edt
from skimage.morphology import skeletonize, thin
out = []
for m in json.load(sys.stdin):
    a = np.array(m['mask'], dtype=float).reshape(m['h'], m['w']) >= 0.5
    out.append({'df': np.maximum(distance_transform_edt(a) - 0.5, 0).ravel().tolist(),
                'zhang': skeletonize(a).astype(int).ravel().tolist(), 'guo': thin(a).astype(int).ravel().tolist()})
print(json.dumps(out))
`;
  const input = masks.map(({ w, h, mask }) => ({ w, h, mask: Array.from(mask) }));
  const result = spawnSync('/usr/bin/python3', ['-c', script], { input: JSON.stringify(input), maxBuffer: 1 << 28 });
  assert.equal(result.status, 0, String(result.stderr));
  return JSON.parse(result.stdout);
}

describe('distance field and thinnings against scipy and scikit-image', () => {
  const masks = [
    { w: 60, h: 30, shape: stroke(8, 15, 52, 15, 6) },
    { w: 70, h: 70, shape: ring(35, 35, 28, 16) },
    { w: 80, h: 80, shape: union(stroke(10, 15, 70, 15, 6), stroke(40, 15, 40, 70, 6)) },
    { w: 90, h: 90, shape: union(stroke(10, 10, 80, 80, 5), stroke(10, 80, 80, 10, 5)) },
    { w: 90, h: 70, shape: (x, y) => Math.hypot(x - 40, y - 35) < 25 + 6 * Math.sin(x / 5) || Math.hypot(x - 65, y - 40) < 15 },
  ].map((m) => ({ ...m, mask: drawMask(m.w, m.h, m.shape) }));
  const peers = pythonPeers(masks);

  test('the distance field equals distance_transform_edt − 0.5, clamped at 0', () => {
    masks.forEach(({ w, h, mask }, k) => {
      const df = E.distanceField(mask, w, h);
      for (let i = 0; i < w * h; i++) assert.ok(Math.abs(df[i] - peers[k].df[i]) <= 1e-6, `mask ${k} pixel ${i}`);
    });
  });

  test('Guo–Hall thinning equals thin', () => {
    masks.forEach(({ w, h, mask }, k) => {
      assert.deepEqual(Array.from(E.thinWith(mask, w, h, 'guo').skeleton), peers[k].guo, `mask ${k}`);
    });
  });

  // skeletonize's lookup table departs from the published Zhang–Suen conditions in 25 of the
  // 256 neighbourhoods (it also removes pixels on right-angled staircase corners, and takes
  // some two-neighbour ends in the other sub-iteration), so a branch may end a few pixels
  // longer or shorter, or run a pixel aside: the differing pixels form short runs beside or at
  // the end of the common skeleton.
  test('Zhang–Suen thinning matches skeletonize up to short runs at the common skeleton', () => {
    masks.forEach(({ w, h, mask }, k) => {
      const ours = E.thinWith(mask, w, h, 'zhang').skeleton;
      const theirs = peers[k].zhang;
      const differs = (i) => !!ours[i] !== !!theirs[i];
      const seen = new Set();
      let common = 0;
      for (let i = 0; i < w * h; i++) {
        if (ours[i] && theirs[i]) common++;
        if (!differs(i) || seen.has(i)) continue;
        const run = [i];
        seen.add(i);
        let touches = false;
        for (let r = 0; r < run.length; r++) {
          const x = run[r] % w;
          const y = (run[r] - x) / w;
          for (let dy = -1; dy <= 1; dy++) {
            for (let dx = -1; dx <= 1; dx++) {
              const j = (y + dy) * w + x + dx;
              if (ours[j] && theirs[j]) touches = true;
              if (differs(j) && !seen.has(j)) {
                seen.add(j);
                run.push(j);
              }
            }
          }
        }
        assert.ok(touches && run.length <= 6, `mask ${k}: a run of ${run.length} at ${i % w},${Math.floor(i / w)}`);
      }
      assert.ok(common > 0.85 * ours.reduce((sum, v) => sum + v, 0), `mask ${k}`);
    });
  });
});
