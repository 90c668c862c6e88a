// Block letters for the mounting editor tests: outlines in millimetres and hand-written
// centrelines, handed to the editor through the centreline service's interface.

const pt = (x, y) => ({ x, y });
const poly = (...xy) => xy.reduce((out, v, i) => (i % 2 ? [...out.slice(0, -1), pt(out.at(-1), v)] : [...out, v]), []);
const ellipse = (cx, cy, rx, ry, n = 48) => Array.from({ length: n }, (_, k) => pt(cx + rx * Math.sin((2 * Math.PI * k) / n), cy - ry * Math.cos((2 * Math.PI * k) / n)));
const line = (points, startEnd, endEnd, loop = false) => ({
  points,
  segments: points.slice(1).map((p, i) => ({ type: 'L', p: [points[i], p] })).concat(loop ? [{ type: 'L', p: [points.at(-1), points[0]] }] : []),
  loop,
  startEnd,
  endEnd,
  apexPoints: [],
});

// I, L, H, T and O of 12 mm strokes, 100 mm high, starting at x = dx.
export function blockLetters(dx = 0, height = 100) {
  const h = height;
  const s = (x) => x + dx;
  return [
    { polys: [poly(s(0), 0, s(12), 0, s(12), h, s(0), h)], lines: [line([pt(s(6), 6), pt(s(6), h - 6)], true, true)] },
    { polys: [poly(s(30), 0, s(42), 0, s(42), h - 12, s(80), h - 12, s(80), h, s(30), h)], lines: [line([pt(s(36), 6), pt(s(36), h - 6), pt(s(74), h - 6)], true, true)] },
    {
      polys: [poly(s(100), 0, s(112), 0, s(112), h / 2 - 6, s(148), h / 2 - 6, s(148), 0, s(160), 0, s(160), h, s(148), h, s(148), h / 2 + 6, s(112), h / 2 + 6, s(112), h, s(100), h)],
      lines: [line([pt(s(106), 6), pt(s(106), h / 2)], true, false), line([pt(s(106), h / 2), pt(s(106), h - 6)], false, true), line([pt(s(154), 6), pt(s(154), h / 2)], true, false), line([pt(s(154), h / 2), pt(s(154), h - 6)], false, true), line([pt(s(106), h / 2), pt(s(154), h / 2)], false, false)],
    },
    {
      polys: [poly(s(180), 0, s(240), 0, s(240), 12, s(216), 12, s(216), h, s(204), h, s(204), 12, s(180), 12)],
      lines: [line([pt(s(186), 6), pt(s(210), 6)], true, false), line([pt(s(210), 6), pt(s(234), 6)], false, true), line([pt(s(210), 6), pt(s(210), h - 6)], false, true)],
    },
    { polys: [ellipse(s(300), h / 2, 40, h / 2), ellipse(s(300), h / 2, 28, h / 2 - 12).reverse()], lines: [line(ellipse(s(300), h / 2, 34, h / 2 - 6), false, false, true)] },
  ];
}
export const LETTERS = blockLetters();

// The editor's input and the centrelines by owner.
export function input(letters, key = 'source-1:v1', name = 'Test') {
  const parts = letters.map((l, owner) => ({ owner, group: '', polys: l.polys }));
  let width = 0;
  let height = 0;
  for (const part of parts) for (const ring of part.polys) for (const p of ring) { width = Math.max(width, p.x); height = Math.max(height, p.y); }
  const d = (polys) => polys.map((ring) => `M${ring.map((p) => `${p.x} ${p.y}`).join('L')}Z`).join('');
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} ${height}" width="${width}mm" height="${height}mm">${parts.map((p) => `<path fill-rule="evenodd" d="${d(p.polys)}"/>`).join('')}</svg>`;
  return { input: { key, name, width, height, origin: { x: 0, y: 0 }, parts, svg }, lines: Object.fromEntries(letters.map((l, owner) => [owner, l.lines])) };
}

// Runs in the editor page before its scripts: a recording bridge that the test answers
// (`brennholtTestInvoke`) and a centreline service that hands out `window.__testLines`.
export function editorInit() {
  window.__BRENNHOLT__ = {
    core: {
      invoke: async (command, args) => {
        const answer = await window.brennholtTestInvoke(command, args);
        if (answer && answer.error !== undefined) throw new Error(answer.error);
        return answer?.value;
      },
    },
  };
  const bounds = (rings) => {
    let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    for (const r of rings) for (const p of r) { x0 = Math.min(x0, p.x); y0 = Math.min(y0, p.y); x1 = Math.max(x1, p.x); y1 = Math.max(y1, p.y); }
    return { x: x0, y: y0, width: x1 - x0, height: y1 - y0 };
  };
  let key = 0;
  const fake = {
    get sourceKey() { return key; },
    async prepareSource(svg, parts) {
      key++;
      for (const part of parts) part.box = bounds(part.polys);
    },
    async analyze(part, signal) {
      if (signal?.aborted) { const e = new Error('Aborted'); e.name = 'AbortError'; throw e; }
      const box = part.box ?? bounds(part.polys);
      const rel = (p) => ({ x: p.x - box.x, y: p.y - box.y });
      const lines = JSON.parse(JSON.stringify(window.__testLines[part.owner] ?? [])).map((l) => ({ ...l, points: l.points.map(rel), segments: l.segments.map((s) => ({ ...s, p: s.p.map(rel) })), apexPoints: [] }));
      const meta = { profile: 'geometric', resolution: 10, topology: { endpoints: 0, junctions: 0, cycles: 0 } };
      lines.analysisMeta = meta;
      return { lines, meta };
    },
  };
  Object.defineProperty(window, 'BrennholtLabCenterline', { configurable: true, get: () => fake, set() {} });
}
