// Workbench page code: `BrennholtCopyIdentity.describe`, the exact description of a part group
// that `native_copy_identity` compares to find rigid copies. It lists the control points of the
// group's elements (Bézier controls included) with their roles, so that two groups match only
// when their outlines are the same curves under a rotation and a translation. Whatever cannot
// be described exactly gets no description (null), and such a group stays independent. Reads
// path data through `SvgPathData` and transforms through `Matrix`; never changes the drawing.
(function installCopyIdentity(global) {
  'use strict';

  const DESCRIBED_TAGS = new Set(['path', 'polygon', 'polyline', 'rect', 'circle', 'ellipse', 'line']);
  // A closed path that ends this close to its start lists the start once.
  const CLOSING_TOLERANCE_MM = 1e-10;

  class NoDescription extends Error {}
  const refuse = () => {
    throw new NoDescription();
  };

  const localName = (element) => String(element.localName ?? element.nodeName ?? '').toLowerCase();
  const hasStyleTransform = (element) => /(^|;)\s*transform\s*:/i.test(element.getAttribute('style') ?? '');

  function transformOf(element) {
    const text = element.getAttribute('transform');
    return text === null ? new global.Matrix() : global.Matrix.fromTransformText(text);
  }

  // Maps the element's coordinates into the group's: its own transform, then each ancestor's
  // below the group.
  function placementMatrix(element, group) {
    let matrix = new global.Matrix();
    for (let node = element; node && node !== group; node = node.parentElement) {
      if (hasStyleTransform(node)) refuse();
      matrix = transformOf(node).multiply(matrix);
    }
    return matrix;
  }

  function numberAttribute(element, name) {
    const text = element.getAttribute(name);
    if (text === null) return 0;
    const value = Number(text);
    if (!Number.isFinite(value)) refuse();
    return value;
  }

  function pointList(element) {
    const numbers = String(element.getAttribute('points') ?? '').trim().split(/[\s,]+/).filter((t) => t !== '').map(Number);
    if (numbers.some((n) => !Number.isFinite(n)) || numbers.length % 2 !== 0) refuse();
    const points = [];
    for (let i = 0; i < numbers.length; i += 2) points.push([numbers[i], numbers[i + 1]]);
    return points;
  }

  // The points of one path in drawing order; answers whether it closes.
  function describePath(element, add) {
    const segments = global.SvgPathData.read(element.getAttribute('d') ?? '');
    if (!Array.isArray(segments)) refuse();
    let x = 0;
    let y = 0;
    let startX = 0;
    let startY = 0;
    let cubic = null;
    let quadratic = null;
    let moves = 0;
    let closed = false;
    let added = 0;
    const addPoint = (px, py, role) => {
      add(px, py, role);
      added++;
    };
    for (const segment of segments) {
      const letter = segment.letter;
      const upper = letter.toUpperCase();
      const relative = letter !== upper;
      const ox = relative ? x : 0;
      const oy = relative ? y : 0;
      if (upper === 'Z') {
        x = startX;
        y = startY;
        closed = true;
        cubic = null;
        quadratic = null;
        continue;
      }
      if (upper === 'M') {
        if (++moves > 1) refuse(); // compound paths are not described
        x = segment.x + ox;
        y = segment.y + oy;
        startX = x;
        startY = y;
        addPoint(x, y, 'E');
        cubic = null;
        quadratic = null;
        continue;
      }
      if (upper === 'A') refuse(); // an arc is never matched by its end points alone
      const nx = upper === 'V' ? x : segment.x + ox;
      const ny = upper === 'H' ? y : segment.y + oy;
      switch (upper) {
        case 'C':
        case 'S': {
          const c1 = upper === 'C' ? [segment.x1 + ox, segment.y1 + oy] : cubic ? [2 * x - cubic[0], 2 * y - cubic[1]] : [x, y];
          const c2 = [segment.x2 + ox, segment.y2 + oy];
          addPoint(c1[0], c1[1], 'C1');
          addPoint(c2[0], c2[1], 'C2');
          addPoint(nx, ny, 'E');
          cubic = c2;
          quadratic = null;
          break;
        }
        case 'Q':
        case 'T': {
          const control = upper === 'Q' ? [segment.x1 + ox, segment.y1 + oy] : quadratic ? [2 * x - quadratic[0], 2 * y - quadratic[1]] : [x, y];
          addPoint(control[0], control[1], 'Q1');
          addPoint(nx, ny, 'E');
          quadratic = control;
          cubic = null;
          break;
        }
        case 'L':
        case 'H':
        case 'V':
          addPoint(nx, ny, 'E');
          cubic = null;
          quadratic = null;
          break;
        default:
          refuse();
      }
      x = nx;
      y = ny;
    }
    return { closed, added };
  }

  function describe(group, upm) {
    try {
      if (!(Number(upm) > 0)) return null;
      const elements = [...group.getElementsByTagName('*')].filter((element) => DESCRIBED_TAGS.has(localName(element)));
      if (group.hasAttribute('transform') || hasStyleTransform(group)) return null;
      const points = [];
      const roles = [];
      for (const element of elements) {
        if (hasStyleTransform(element)) return null;
        const m = placementMatrix(element, group);
        const tag = localName(element);
        const kind = element.classList.contains('hole') ? 'hole' : 'solid';
        roles.push(`node:${tag}:${kind}`);
        const add = (x, y, role) => {
          if (!Number.isFinite(x) || !Number.isFinite(y)) refuse();
          roles.push(`${kind}:${role}`);
          points.push([(m.a * x + m.c * y + m.e) / upm, (m.b * x + m.d * y + m.f) / upm]);
        };
        if (tag === 'path') {
          const before = points.length;
          const path = describePath(element, add);
          // The drawn closing point equals the start: list it once.
          if (path.closed && path.added > 1) {
            const start = points[before];
            const end = points[points.length - 1];
            if (Math.hypot(end[0] - start[0], end[1] - start[1]) <= CLOSING_TOLERANCE_MM) {
              points.pop();
              roles.pop();
            }
          }
          roles.push(path.closed ? 'closed' : 'open');
        } else if (tag === 'polygon' || tag === 'polyline') {
          for (const [x, y] of pointList(element)) add(x, y, 'E');
          roles.push(tag === 'polygon' ? 'closed' : 'open');
        } else if (tag === 'rect') {
          const rx = element.getAttribute('rx');
          const ry = element.getAttribute('ry');
          if ((rx !== null && Number(rx) !== 0) || (ry !== null && Number(ry) !== 0)) return null;
          const x = numberAttribute(element, 'x');
          const y = numberAttribute(element, 'y');
          const w = numberAttribute(element, 'width');
          const h = numberAttribute(element, 'height');
          add(x, y, 'E');
          add(x + w, y, 'E');
          add(x + w, y + h, 'E');
          add(x, y + h, 'E');
          roles.push('closed');
        } else {
          return null; // circles, ellipses and lines are not described
        }
      }
      if (points.length < 2) return null;
      const cyclic =
        elements.length === 1 &&
        roles[roles.length - 1] === 'closed' &&
        roles.every((role) => role.startsWith('node:') || role === 'closed' || role.endsWith(':E'));
      return { points, roles: JSON.stringify(roles), cyclic };
    } catch {
      return null;
    }
  }

  const api = Object.freeze({ describe });
  global.BrennholtCopyIdentity = api;
  if (typeof module === 'object' && module?.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
