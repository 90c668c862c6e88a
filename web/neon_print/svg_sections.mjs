// Section outlines drawn in an SVG file: every path (and polygon and rect) of the drawing as
// rings of points in millimetres, with their transforms applied and curves flattened. A path
// counts as closed only when each of its subpaths ends with an explicit close command. Path
// data is normalised by svgpath (absolute, no shorthand, no arcs), loaded by the page.

const CURVE_STEPS = 24;
const MM_PER_UNIT = { mm: 1, cm: 10, in: 25.4, pt: 25.4 / 72, pc: 25.4 / 6, px: 25.4 / 96, '': 1 };
export const SVG_TEXTS = { unreadable: 'Не вдалося прочитати SVG-файл.' };

// Millimetres per user unit from the root's width and viewBox (a drawing without units is
// taken as drawn in millimetres).
function rootScale(root) {
  const box = (root.getAttribute('viewBox') ?? '').trim().split(/[\s,]+/).map(Number);
  const match = /^\s*([\d.]+)\s*(mm|cm|in|pt|pc|px|)\s*$/.exec(root.getAttribute('width') ?? '');
  if (!match || box.length !== 4 || !(box[2] > 0)) return 1;
  return (Number(match[1]) * MM_PER_UNIT[match[2]]) / box[2];
}

function transformChain(node, root) {
  const parts = [];
  for (let at = node; at && at !== root.parentNode; at = at.parentNode) {
    const transform = at.getAttribute?.('transform');
    if (transform) parts.unshift(transform);
  }
  return parts.join(' ');
}

const pointsOf = (text) => (text ?? '').trim().split(/[\s,]+/).filter(Boolean).map(Number);

function pathDataOf(node) {
  const name = node.localName;
  if (name === 'path') return node.getAttribute('d') ?? '';
  if (name === 'polygon') {
    const v = pointsOf(node.getAttribute('points'));
    let d = '';
    for (let i = 0; i + 1 < v.length; i += 2) d += `${i ? 'L' : 'M'}${v[i]} ${v[i + 1]}`;
    return d + 'Z';
  }
  const [x, y, w, h] = ['x', 'y', 'width', 'height'].map((k) => Number(node.getAttribute(k) ?? 0));
  return `M${x} ${y}H${x + w}V${y + h}H${x}Z`;
}

// {closed, rings} of one element's path data after `transform`.
export function ringsOfPathData(d, transform = '', scale = 1) {
  const rings = [];
  let ring = null, closed = true, start = null, at = [0, 0];
  const path = globalThis.svgpath(d).abs().unarc().unshort();
  if (transform) path.transform(transform);
  path.scale(scale).iterate((segment) => {
    const [command, ...v] = segment;
    if (command === 'M') {
      if (ring && ring.length) (closed = false), rings.push(ring);
      ring = [[v[0], v[1]]];
      start = at = [v[0], v[1]];
      return;
    }
    ring ??= [at];
    if (command === 'Z') {
      rings.push(ring);
      ring = null;
      at = start;
      return;
    }
    const end = command === 'H' ? [v[0], at[1]] : command === 'V' ? [at[0], v[0]] : [v[v.length - 2], v[v.length - 1]];
    if (command === 'C' || command === 'Q') {
      for (let i = 1; i <= CURVE_STEPS; i++) {
        const t = i / CURVE_STEPS, u = 1 - t;
        const p = command === 'C'
          ? [0, 1].map((k) => u * u * u * at[k] + 3 * u * u * t * v[k] + 3 * u * t * t * v[2 + k] + t * t * t * end[k])
          : [0, 1].map((k) => u * u * at[k] + 2 * u * t * v[k] + t * t * end[k]);
        ring.push(p);
      }
    } else ring.push(end);
    at = end;
  });
  if (ring && ring.length > 1) (closed = false), rings.push(ring);
  // A closing command repeats the start point as the last point: drop the repeat.
  const cleaned = rings.map((r) => (r.length > 1 && r[0][0] === r.at(-1)[0] && r[0][1] === r.at(-1)[1] ? r.slice(0, -1) : r)).filter((r) => r.length >= 3);
  return { closed, rings: cleaned };
}

// The outlines of an SVG text: [{closed, rings}], in millimetres, y down as drawn.
export function sectionPathsOfSvg(text) {
  const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
  const root = doc.documentElement;
  if (!root || root.localName !== 'svg' || doc.querySelector('parsererror')) throw new Error(SVG_TEXTS.unreadable);
  const scale = rootScale(root);
  return [...root.querySelectorAll('path, polygon, rect')]
    .filter((node) => !node.closest('defs, clipPath, mask, pattern, symbol'))
    .map((node) => ringsOfPathData(pathDataOf(node), transformChain(node, root), scale));
}
