// Compares the frame booleans with two independent implementations on 200 random polygon
// pairs: the script port of the same clipping library (contours and signed areas, exactly,
// on the 0.001 mm grid) and shapely (areas). Run by CTest with the probe's path:
//   node frames/tests/boolean_oracles.mjs <frame_boolean_probe>

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const ClipperLib = createRequire(path.join(root, 'web/package.json'))('clipper-lib');
const probe = process.argv[2];

// A small seeded generator, so a failure can be replayed.
let seed = 20261217;
const random = () => ((seed = (seed * 1664525 + 1013904223) >>> 0) / 2 ** 32);

// A simple polygon: a star-shaped ring of random radii at increasing angles (one in each of
// n equal sectors, so no spike is thin enough to cross itself once rounded), in millimetres
// with three decimals; reversed half of the time.
function randomPolygon(cx, cy) {
  const n = 3 + Math.floor(random() * 14);
  const angles = Array.from({ length: n }, (_, k) => ((k + 0.1 + 0.8 * random()) / n) * 2 * Math.PI);
  const ring = angles.map((a) => {
    const r = 5 + random() * 45;
    return [Math.round((cx + r * Math.cos(a)) * 1000) / 1000, Math.round((cy + r * Math.sin(a)) * 1000) / 1000];
  });
  return random() < 0.5 ? ring.reverse() : ring;
}

const cases = Array.from({ length: 200 }, (_, i) => ({
  subject: [randomPolygon(0, 0), ...(i % 3 === 0 ? [randomPolygon(20, 10)] : [])],
  clip: [randomPolygon(15 * random(), 15 * random())],
  operation: i % 2 === 0 ? 'union' : 'difference',
  evenOdd: i % 4 < 2,
}));

const grid = (v) => Math.floor(v * 1000 + 0.5);
const toPaths = (polygons) => polygons.map((ring) => ring.map(([x, y]) => ({ X: grid(x), Y: grid(y) })));
const twiceArea = (ring) => ring.reduce((sum, [x, y], i) => {
  const [px, py] = ring[(i + ring.length - 1) % ring.length];
  return sum + (px * y - x * py);
}, 0);

// The script port's answer: contours depth first, as integer [x, y] lists.
function scriptClipper(c) {
  const clipper = new ClipperLib.Clipper();
  clipper.AddPaths(toPaths(c.subject), ClipperLib.PolyType.ptSubject, true);
  if (c.clip.length > 0) clipper.AddPaths(toPaths(c.clip), ClipperLib.PolyType.ptClip, true);
  const tree = new ClipperLib.PolyTree();
  const fill = c.evenOdd ? ClipperLib.PolyFillType.pftEvenOdd : ClipperLib.PolyFillType.pftNonZero;
  const type = c.operation === 'union' ? ClipperLib.ClipType.ctUnion : ClipperLib.ClipType.ctDifference;
  assert.ok(clipper.Execute(type, tree, fill, fill));
  const contours = [];
  for (let node = tree.GetFirst(); node; node = node.GetNext()) contours.push(node.Contour().map((p) => [p.X, p.Y]));
  return { contours, nodeTotal: tree.Total() };
}

const ours = JSON.parse(execFileSync(probe, { input: JSON.stringify(cases), maxBuffer: 1 << 28 }).toString());
const shapelyAreas = JSON.parse(execFileSync('/usr/bin/python3', ['-c', `
import json, sys
from shapely.geometry import Polygon
from shapely.ops import unary_union
areas = []
for c in json.load(sys.stdin):
    subject = unary_union([Polygon(r) for r in c["subject"]])
    clip = unary_union([Polygon(r) for r in c["clip"]])
    areas.append((subject.union(clip) if c["operation"] == "union" else subject.difference(clip)).area)
print(json.dumps(areas))
`], { input: JSON.stringify(cases) }).toString());

let compared = 0;
for (const [i, c] of cases.entries()) {
  const mine = ours[i];
  assert.equal(mine.error, undefined, `case ${i}: ${mine.error}`);
  const theirs = scriptClipper(c);
  const mineOnGrid = mine.polygons.map((ring) => ring.map(([x, y]) => [Math.round(x * 1000), Math.round(y * 1000)]));
  assert.deepEqual(mineOnGrid, theirs.contours, `case ${i}: contours`);
  assert.equal(mine.nodeTotal, theirs.nodeTotal, `case ${i}: node total`);
  assert.deepEqual(mineOnGrid.map(twiceArea), theirs.contours.map(twiceArea), `case ${i}: signed areas`);
  // With one simple polygon on each side every fill rule fills what shapely fills.
  if (c.subject.length === 1) {
    const net = Math.abs(mine.polygons.reduce((sum, ring) => sum + twiceArea(ring), 0)) / 2;
    // Each vertex lies within half a grid unit of the exact one: the area within that of a
    // band 0.001 mm wide along the outline.
    const perimeter = mine.polygons.reduce((sum, ring) => sum + ring.reduce((s2, [x, y], k) => {
      const [px, py] = ring[(k + ring.length - 1) % ring.length];
      return s2 + Math.hypot(x - px, y - py);
    }, 0), 0);
    const tolerance = 1e-3 * perimeter + 1e-9;
    assert.ok(Math.abs(net - shapelyAreas[i]) <= tolerance, `case ${i}: area ${net} vs shapely ${shapelyAreas[i]}`);
    compared += 1;
  }
}
console.log(`200 pairs agree with the script port; ${compared} areas agree with shapely`);
