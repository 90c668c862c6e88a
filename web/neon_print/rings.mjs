// Plain ring geometry of section outlines (rings of [x, y] in millimetres, y up), without the
// kernel: bounds, crossings and point maps.

export function loopBounds(loops) {
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (const ring of loops)
    for (const [x, y] of ring) {
      if (x < minX) minX = x;
      if (x > maxX) maxX = x;
      if (y < minY) minY = y;
      if (y > maxY) maxY = y;
    }
  return { minX, minY, maxX, maxY };
}

export function signedArea(ring) {
  let twice = 0;
  for (let i = 0; i < ring.length; i++) {
    const [x0, y0] = ring[i];
    const [x1, y1] = ring[(i + 1) % ring.length];
    twice += x0 * y1 - x1 * y0;
  }
  return twice / 2;
}

export function* edges(loops) {
  for (const ring of loops) for (let i = 0; i < ring.length; i++) yield [ring[i], ring[(i + 1) % ring.length]];
}

// The heights where the outline meets the vertical line at `x` (vertical edges on it give both
// ends).
export function crossingsAtX(loops, x) {
  const ys = [];
  for (const [a, b] of edges(loops)) {
    if (a[0] === x && b[0] === x) ys.push(a[1], b[1]);
    else if ((a[0] - x) * (b[0] - x) <= 0 && a[0] !== b[0]) ys.push(a[1] + ((x - a[0]) / (b[0] - a[0])) * (b[1] - a[1]));
  }
  return ys;
}

export const highestAtX = (loops, x) => Math.max(-Infinity, ...crossingsAtX(loops, x));

export const mapPoints = (loops, f) => loops.map((ring) => ring.map(([x, y]) => f(x, y)));

// Inserts a point wherever an edge crosses the height `level`, so a map that bends there stays
// exact on every edge.
export function splitAtLevel(loops, level) {
  return loops.map((ring) => {
    const out = [];
    for (let i = 0; i < ring.length; i++) {
      const a = ring[i], b = ring[(i + 1) % ring.length];
      out.push(a);
      if ((a[1] - level) * (b[1] - level) < 0) out.push([a[0] + ((level - a[1]) / (b[1] - a[1])) * (b[0] - a[0]), level]);
    }
    return out;
  });
}

// A number for a page text: at most two decimals, with the decimal comma.
export const millimetres = (value) => String(Number(Number(value).toFixed(2))).replace('.', ',');
