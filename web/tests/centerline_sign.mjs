// A ten-letter sign, "BRENNHOLTS", drawn as a sign maker's block letters: every letter is the
// outline of its stroked skeleton (12 mm strokes, 100 mm capitals), united with Clipper into
// one outer ring and its holes. Millimetres, y down.
import { createRequire } from 'node:module';

const ClipperLib = createRequire(import.meta.url)('clipper-lib');

const STROKE = 12;
const SCALE = 1000;

const arc = (cx, cy, rx, ry, a0, a1, n = 40) =>
  Array.from({ length: n + 1 }, (_, i) => {
    const a = ((a0 + ((a1 - a0) * i) / n) * Math.PI) / 180;
    return [cx + rx * Math.cos(a), cy + ry * Math.sin(a)];
  });

// Skeletons: lists of open polylines in a 60 × 100 cell.
const LETTERS = {
  B: [[[0, 0], [0, 100]], [[0, 0], [28, 0], ...arc(28, 24, 22, 24, -90, 90).slice(1), [0, 48]], [[0, 48], [30, 48], ...arc(30, 74, 26, 26, -90, 90).slice(1), [0, 100]]],
  R: [[[0, 100], [0, 0], [28, 0], ...arc(28, 25, 24, 25, -90, 90).slice(1), [0, 50]], [[22, 50], [54, 100]]],
  E: [[[50, 0], [0, 0], [0, 100], [50, 100]], [[0, 50], [42, 50]]],
  N: [[[0, 100], [0, 0], [50, 100], [50, 0]]],
  H: [[[0, 0], [0, 100]], [[50, 0], [50, 100]], [[0, 50], [50, 50]]],
  O: [arc(27, 50, 27, 50, 0, 360, 96)],
  L: [[[0, 0], [0, 100], [48, 100]]],
  T: [[[0, 0], [56, 0]], [[28, 0], [28, 100]]],
  S: [[...arc(26, 25, 24, 25, -10, -270, 40), ...arc(26, 75, 26, 25, -90, 170, 40).slice(1)]],
};

function letterRings(name, dx, dy) {
  const offset = new ClipperLib.ClipperOffset(2, 0.02 * SCALE);
  for (const line of LETTERS[name]) {
    offset.AddPath(
      line.map(([x, y]) => ({ X: Math.round((x + dx) * SCALE), Y: Math.round((y + dy) * SCALE) })),
      ClipperLib.JoinType.jtMiter,
      ClipperLib.EndType.etOpenSquare,
    );
  }
  const tree = new ClipperLib.PolyTree();
  offset.Execute(tree, (STROKE / 2) * SCALE);
  const [outer] = tree.Childs();
  const ring = (contour) => contour.map((p) => ({ x: p.X / SCALE, y: p.Y / SCALE }));
  return [ring(outer.Contour()), ...outer.Childs().map((hole) => ring(hole.Contour()))];
}

export function sign() {
  const word = 'BRENNHOLTS';
  const parts = [...word].map((name, owner) => ({ owner, name, polys: letterRings(name, 15 + owner * 74, 15) }));
  const width = 15 + word.length * 74 + 5;
  const height = 130;
  const d = (polys) => polys.map((ring) => `M${ring.map((p) => `${p.x} ${p.y}`).join('L')}Z`).join('');
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} ${height}" width="${width}mm" height="${height}mm">` +
    parts.map((p) => `<path fill-rule="evenodd" d="${d(p.polys)}"/>`).join('') +
    '</svg>';
  return { word, parts, svg, viewBox: [0, 0, width, height] };
}

// The letters in grey with their centre lines (millimetres relative to each letter's box) in
// orange and the segment joints in blue, as SVG text.
export function signPicture(parts, letters, viewBox) {
  const fixed = (v) => v.toFixed(3);
  let body = '';
  parts.forEach((part, i) => {
    const d = part.polys.map((ring) => `M${ring.map((p) => `${fixed(p.x)} ${fixed(p.y)}`).join('L')}Z`).join('');
    body += `<path fill="#c8ccd2" fill-rule="evenodd" d="${d}"/>`;
    const at = (q) => `${fixed(q.x + part.box.x)} ${fixed(q.y + part.box.y)}`;
    for (const line of letters[i].lines) {
      const path = line.segments.map((seg, k) => `${k ? '' : `M${at(seg.p[0])}`}${seg.type === 'C' ? `C${seg.p.slice(1).map(at).join(' ')}` : `L${at(seg.p[1])}`}`).join('');
      body += `<path fill="none" stroke="#ff7a00" stroke-width="0.8" d="${path}"/>`;
      for (const seg of line.segments) body += `<circle r="0.6" fill="#0057d9" cx="${fixed(seg.p.at(-1).x + part.box.x)}" cy="${fixed(seg.p.at(-1).y + part.box.y)}"/>`;
    }
  });
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${viewBox.join(' ')}"><rect x="${viewBox[0]}" y="${viewBox[1]}" width="${viewBox[2]}" height="${viewBox[3]}" fill="#fff"/>${body}</svg>`;
}
