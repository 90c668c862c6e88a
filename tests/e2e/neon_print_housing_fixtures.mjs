// Trajectories for housing tests and the housing benchmark: stroke letters as polylines in
// millimetres (y down), a ten-letter sign with its elements, holes and repeat plan, and an SVG of
// the same strokes for the page's input.

const arc = (cx, cy, r, from, to, step = 0.05) => {
  // Sampled so that the chord error stays below `step`.
  const n = Math.max(2, Math.ceil(Math.abs(to - from) / (2 * Math.acos(1 - step / r))));
  return Array.from({ length: n + 1 }, (_, i) => {
    const a = from + ((to - from) * i) / n;
    return [cx + r * Math.cos(a), cy + r * Math.sin(a)];
  });
};
const open = (points) => ({ closed: false, points });
const closed = (points) => ({ closed: true, points });
const shift = (paths, dx, dy = 0) => paths.map((p) => ({ closed: p.closed, points: p.points.map(([x, y]) => [x + dx, y + dy]) }));

// Letters 100 mm high, at most 60 mm wide, drawn from x = 0, y = 0 (top).
export const LETTERS = {
  B: () => [open([[0, 0], [0, 100]]), open([[0, 0], [20, 0], ...arc(20, 25, 25, -Math.PI / 2, Math.PI / 2).slice(1)]), open([[0, 50], [25, 50]]), open([...arc(25, 75, 25, -Math.PI / 2, Math.PI / 2), [0, 100]])],
  R: () => [open([[0, 0], [0, 100]]), open([[0, 0], [20, 0], ...arc(20, 25, 25, -Math.PI / 2, Math.PI / 2).slice(1), [0, 50]]), open([[15, 50], [50, 100]])],
  E: () => [open([[0, 0], [0, 100]]), open([[0, 0], [45, 0]]), open([[0, 50], [35, 50]]), open([[0, 100], [45, 100]])],
  N: () => [open([[0, 100], [0, 0], [50, 100], [50, 0]])],
  H: () => [open([[0, 0], [0, 100]]), open([[50, 0], [50, 100]]), open([[0, 50], [50, 50]])],
  O: () => [closed(arc(28, 50, 28, 0, 2 * Math.PI).slice(0, -1).map(([x, y]) => [x, 50 + (y - 50) * (50 / 28)]))],
  L: () => [open([[0, 0], [0, 100], [45, 100]])],
  T: () => [open([[0, 0], [56, 0]]), open([[28, 0], [28, 100]])],
  S: () => [open([...arc(25, 25, 25, -0.2, -1.5 * Math.PI), ...arc(25, 75, 25, -Math.PI / 2, Math.PI - 0.2).slice(1)])],
  // Letters with counters: a closed bowl, a closed loop, and a crossbar that closes a triangle.
  P: () => [open([[0, 0], [0, 100]]), open([[0, 0], [20, 0], ...arc(20, 25, 25, -Math.PI / 2, Math.PI / 2).slice(1), [0, 50]])],
  D: () => [closed([[0, 0], [0, 100], ...arc(10, 50, 50, Math.PI / 2, -Math.PI / 2).map(([x, y]) => [10 + (x - 10) * 0.8, y])])],
  A: () => [open([[0, 100], [28, 0], [56, 100]]), open([[12, 57], [44, 57]])],
};

// A sign of letters `word` at an 80 mm pitch (both times `scale`); paths, one element per letter,
// a countersunk mounting hole on every letter's first path 20 mm from its start, and a repeat
// plan copying every later letter of the same kind from its first.
export function sign(word = 'BRENNHOLTS', { holes = true, scale = 1 } = {}) {
  const paths = [];
  const elements = [];
  const placed = [];
  const copies = [];
  const first = new Map();
  [...word].forEach((letter, i) => {
    const drawn = LETTERS[letter]().map((p) => ({ closed: p.closed, points: p.points.map(([x, y]) => [x * scale, y * scale]) }));
    const own = shift(drawn, i * 80 * scale, 10);
    const indices = own.map((_, k) => paths.length + k);
    paths.push(...own);
    elements.push({ indices });
    if (holes) {
      // On the middle of the first path's longest segment.
      const pts = own[0].points;
      let k = 0;
      for (let j = 1; j + 1 < pts.length; j++) if (Math.hypot(pts[j + 1][0] - pts[j][0], pts[j + 1][1] - pts[j][1]) > Math.hypot(pts[k + 1][0] - pts[k][0], pts[k + 1][1] - pts[k][1])) k = j;
      const [a, b] = [pts[k], pts[k + 1]];
      placed.push({
        kind: 'mount', path: indices[0], x: (a[0] + b[0]) / 2, y: (a[1] + b[1]) / 2,
        angle: Math.atan2(b[1] - a[1], b[0] - a[0]), width: 4, length: 4, countersink: { angle: 90, diameter: 5.9, depth: 0.95 },
      });
    }
    copies.push(first.has(letter) ? { reference: first.get(letter), shift: [(i - first.get(letter)) * 80 * scale, 0], error: 0 } : null);
    if (!first.has(letter)) first.set(letter, i);
  });
  return { paths, elements, holes: placed, repeatPlan: { copies } };
}

// The strokes as an SVG drawing in millimetres (for the page's input).
export function signSvg(paths) {
  const xs = paths.flatMap((p) => p.points.map((q) => q[0])), ys = paths.flatMap((p) => p.points.map((q) => q[1]));
  const w = Math.ceil(Math.max(...xs) + 20), h = Math.ceil(Math.max(...ys) + 20);
  const d = paths.map((p) => `M${p.points.map(([x, y]) => `${x.toFixed(4)} ${y.toFixed(4)}`).join(' L')}${p.closed ? ' Z' : ''}`);
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${w}mm" height="${h}mm" viewBox="0 0 ${w} ${h}">${d.map((x) => `<path d="${x}" fill="none" stroke="#000"/>`).join('')}</svg>`;
}
