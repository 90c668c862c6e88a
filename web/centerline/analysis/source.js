// SVG sources for centreline work: reads a drawing's physical size, rebuilds it as a clean
// SVG of plain filled shapes (refusing what would change the geometry unseen: text, clipping,
// masks, CSS transforms, outside references), and flattens its shapes into millimetre
// polylines through the browser's own transformation matrices and the svgpath normaliser.
(function installCenterlineSource(global) {
  'use strict';

  const SVG_NS = 'http://www.w3.org/2000/svg';
  const XLINK_NS = 'http://www.w3.org/1999/xlink';
  const MAX_TEXT = 10000000;
  const MAX_POINTS = 30000;
  const MAX_USE_DEPTH = 12;
  const MAX_SPLIT_LEVELS = 16;
  const UNIT_MM = { mm: 1, cm: 10, in: 25.4, pt: 25.4 / 72, pc: 25.4 / 6, px: 25.4 / 96, '': 25.4 / 96 };

  const TEXT = {
    tooLarge: 'SVG перевищує 10 МБ.',
    invalid: 'Некоректний SVG.',
    text: 'Перетвори текст на криві в Corel перед імпортом SVG.',
    noSize: 'SVG потребує viewBox або числових width/height.',
    badSize: 'Неприпустимий фізичний розмір SVG.',
    clipping: 'Застосуй SVG clipping/mask/CSS-transform до контурів перед імпортом.',
    externalUse: 'Підтримуються лише внутрішні SVG use-посилання.',
    useCycle: 'Цикл SVG use.',
    missingUse: 'Відсутній SVG use-об’єкт.',
    empty: 'Немає підтримуваних векторних контурів.',
    noMatrix: 'SVG не має матриці координат.',
    points: 'Некоректні SVG points.',
    segment: 'Непідтримуваний SVG сегмент ',
    tooDetailed: 'SVG надто детальний. Збільш допуск кривих.',
  };

  const SKIPPED = new Set(['defs', 'metadata', 'title', 'desc', 'style', 'script', 'foreignObject', 'image', 'clipPath', 'mask']);
  const SHAPES = new Set(['path', 'rect', 'circle', 'ellipse', 'line', 'polyline', 'polygon']);
  const GEOMETRY = ['d', 'x', 'y', 'width', 'height', 'rx', 'ry', 'cx', 'cy', 'r', 'x1', 'y1', 'x2', 'y2', 'points'];
  const SPLIT_ATTRS = ['data-brennholt-neon-start-split', 'data-brennholt-neon-end-split'];
  const NUMBER = /^\s*[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?\s*$/;

  // Millimetres of a length with an optional unit; NaN for anything else.
  function lengthMM(text) {
    const match = /^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)\s*(mm|cm|in|pt|pc|px)?\s*$/i.exec(String(text ?? ''));
    if (!match) return NaN;
    return Number(match[1]) * UNIT_MM[(match[2] || '').toLowerCase()];
  }

  function styleValue(el, name) {
    const style = el.getAttribute('style') || '';
    for (const part of style.split(';')) {
      const at = part.indexOf(':');
      if (at > 0 && part.slice(0, at).trim().toLowerCase() === name) return part.slice(at + 1).trim();
    }
    return null;
  }

  function parseViewBox(text) {
    if (!text) return null;
    const values = text.trim().split(/[\s,]+/).map(Number);
    if (values.length !== 4 || !values.every(Number.isFinite) || values[2] <= 0 || values[3] <= 0) return null;
    return values;
  }

  function physicalSize(root) {
    let viewBox = parseViewBox(root.getAttribute('viewBox'));
    let widthMm = lengthMM(root.getAttribute('width'));
    let heightMm = lengthMM(root.getAttribute('height'));
    const valid = (v) => Number.isFinite(v) && v > 0;
    let assumed = false;
    if (!viewBox) {
      if (!valid(widthMm) || !valid(heightMm)) throw new Error(TEXT.noSize);
      viewBox = [0, 0, (widthMm * 96) / 25.4, (heightMm * 96) / 25.4];
    } else if (valid(widthMm) && !valid(heightMm)) {
      heightMm = (widthMm * viewBox[3]) / viewBox[2];
    } else if (!valid(widthMm) && valid(heightMm)) {
      widthMm = (heightMm * viewBox[2]) / viewBox[3];
    } else if (!valid(widthMm) && !valid(heightMm)) {
      widthMm = (viewBox[2] * 25.4) / 96;
      heightMm = (viewBox[3] * 25.4) / 96;
      assumed = true;
    }
    if (Math.max(widthMm, heightMm) > 10000 || Math.min(widthMm, heightMm) < 0.01) throw new Error(TEXT.badSize);
    return { viewBox, widthMm, heightMm, assumed };
  }

  function hrefOf(el) {
    return el.getAttribute('href') ?? el.getAttributeNS(XLINK_NS, 'href') ?? el.getAttribute('xlink:href');
  }

  function findById(doc, id) {
    for (const el of doc.getElementsByTagName('*')) if (el.getAttribute('id') === id) return el;
    return null;
  }

  // Recursive copy of the supported elements into `out`; answers the number of shapes copied.
  function copyInto(out, el, doc, chain, splitTokens) {
    const name = el.localName;
    if (SKIPPED.has(name)) return 0;
    const style = el.getAttribute('style') || '';
    if (el.hasAttribute('clip-path') || el.hasAttribute('mask') || /(^|;)\s*(clip-path|mask|transform)\s*:/i.test(style)) {
      throw new Error(TEXT.clipping);
    }
    if (el.getAttribute('display') === 'none' || (styleValue(el, 'display') || '').toLowerCase() === 'none') return 0;
    const target = out.ownerDocument;
    if (name === 'use') {
      const href = hrefOf(el) || '';
      if (!href.startsWith('#')) throw new Error(TEXT.externalUse);
      const id = href.slice(1);
      if (chain.includes(id) || chain.length >= MAX_USE_DEPTH) throw new Error(TEXT.useCycle);
      const referenced = findById(doc, id);
      if (!referenced) throw new Error(TEXT.missingUse);
      const group = target.createElementNS(SVG_NS, 'g');
      const x = Number(el.getAttribute('x')) || 0;
      const y = Number(el.getAttribute('y')) || 0;
      group.setAttribute('transform', `${el.getAttribute('transform') || ''} translate(${x} ${y})`.trim());
      out.appendChild(group);
      if (referenced.localName === 'symbol' || SKIPPED.has(referenced.localName)) {
        let count = 0;
        for (const child of referenced.children) count += copyInto(group, child, doc, [...chain, id], splitTokens);
        return count;
      }
      return copyInto(group, referenced, doc, [...chain, id], splitTokens);
    }
    if (name === 'svg' || name === 'g') {
      const group = target.createElementNS(SVG_NS, 'g');
      const transform = el.getAttribute('transform');
      if (name === 'svg' && el.parentNode && el.parentNode.nodeType === 1) {
        const x = Number(el.getAttribute('x')) || 0;
        const y = Number(el.getAttribute('y')) || 0;
        group.setAttribute('transform', `translate(${x} ${y})`);
      } else if (transform) group.setAttribute('transform', transform);
      out.appendChild(group);
      let count = 0;
      for (const child of el.children) count += copyInto(group, child, doc, chain, splitTokens);
      return count;
    }
    if (!SHAPES.has(name)) return 0;
    const shape = target.createElementNS(SVG_NS, name);
    for (const attr of GEOMETRY) if (el.hasAttribute(attr)) shape.setAttribute(attr, el.getAttribute(attr));
    if (el.hasAttribute('transform')) shape.setAttribute('transform', el.getAttribute('transform'));
    const fillRule = el.getAttribute('fill-rule') || styleValue(el, 'fill-rule');
    if (fillRule) shape.setAttribute('fill-rule', fillRule);
    if (splitTokens) for (const attr of SPLIT_ATTRS) if (el.hasAttribute(attr)) shape.setAttribute(attr, el.getAttribute(attr));
    shape.setAttribute('fill', '#000');
    shape.setAttribute('stroke', 'none');
    out.appendChild(shape);
    return 1;
  }

  function trajectoryGroup(root) {
    for (const el of root.getElementsByTagName('*')) {
      if (el.localName === 'g' && el.getAttribute('id') === 'NEON_CENTERLINE' && (el.getAttribute('data-operation') ?? 'groove') === 'groove') return el;
    }
    return null;
  }

  // The clean copy of a drawing with its physical size.
  function sourceSVG(text, { trajectoryOnly = false } = {}) {
    if (typeof text !== 'string') throw new Error(TEXT.invalid);
    if (text.length > MAX_TEXT) throw new Error(TEXT.tooLarge);
    let doc;
    try {
      doc = new global.DOMParser().parseFromString(text, 'image/svg+xml');
    } catch {
      throw new Error(TEXT.invalid);
    }
    const root = doc && doc.documentElement;
    if (!root || root.localName !== 'svg' || doc.getElementsByTagName('parsererror').length) throw new Error(TEXT.invalid);
    for (const el of doc.getElementsByTagName('*')) if (el.localName === 'text') throw new Error(TEXT.text);
    const size = physicalSize(root);
    const preserveAspectRatio = root.getAttribute('preserveAspectRatio') || 'xMidYMid meet';
    const clean = doc.implementation.createDocument(SVG_NS, 'svg', null);
    const out = clean.documentElement;
    out.setAttribute('viewBox', size.viewBox.join(' '));
    out.setAttribute('width', `${size.widthMm}mm`);
    out.setAttribute('height', `${size.heightMm}mm`);
    out.setAttribute('preserveAspectRatio', preserveAspectRatio);
    const trajectory = trajectoryOnly && root.hasAttribute('data-brennholt-neon-trajectory') ? trajectoryGroup(root) : null;
    let shapes = 0;
    if (trajectory) shapes = copyInto(out, trajectory, doc, [], true);
    else for (const child of root.children) shapes += copyInto(out, child, doc, [], false);
    if (!shapes) throw new Error(TEXT.empty);
    return {
      svg: new global.XMLSerializer().serializeToString(clean),
      viewBox: size.viewBox,
      widthMm: size.widthMm,
      heightMm: size.heightMm,
      assumed: size.assumed,
      preserveAspectRatio,
      trajectory: !!trajectory,
    };
  }

  // The view box → millimetre map of preserveAspectRatio: [scaleX, scaleY, offsetX, offsetY].
  function viewBoxToMm(source) {
    const [vx, vy, vw, vh] = source.viewBox;
    const parts = source.preserveAspectRatio.trim().split(/\s+/);
    const align = parts[0] || 'xMidYMid';
    let sx = source.widthMm / vw;
    let sy = source.heightMm / vh;
    let ox = 0;
    let oy = 0;
    if (align !== 'none') {
      const s = (parts[1] || 'meet') === 'slice' ? Math.max(sx, sy) : Math.min(sx, sy);
      sx = sy = s;
      const fx = /xMid/.test(align) ? 0.5 : /xMax/.test(align) ? 1 : 0;
      const fy = /YMid/.test(align) ? 0.5 : /YMax/.test(align) ? 1 : 0;
      ox = (source.widthMm - vw * s) * fx;
      oy = (source.heightMm - vh * s) * fy;
    }
    return (x, y) => [ox + (x - vx) * sx, oy + (y - vy) * sy];
  }

  function attrNumber(el, name) {
    const raw = el.getAttribute(name);
    if (raw === null) return 0;
    if (NUMBER.test(raw)) return Number(raw);
    const animated = el[name];
    return animated && animated.baseVal && typeof animated.baseVal.value === 'number' ? animated.baseVal.value : 0;
  }

  // Path data of a shape element in its own coordinates.
  function shapePathData(el) {
    const n = (name) => attrNumber(el, name);
    switch (el.localName) {
      case 'path':
        return el.getAttribute('d') || '';
      case 'line':
        return `M${n('x1')} ${n('y1')}L${n('x2')} ${n('y2')}`;
      case 'polyline':
      case 'polygon': {
        const raw = (el.getAttribute('points') || '').trim();
        const values = raw ? raw.split(/[\s,]+/).map(Number) : [];
        if (values.length < 4 || values.length % 2 || !values.every(Number.isFinite)) throw new Error(TEXT.points);
        let d = `M${values[0]} ${values[1]}`;
        for (let i = 2; i < values.length; i += 2) d += `L${values[i]} ${values[i + 1]}`;
        return el.localName === 'polygon' ? `${d}Z` : d;
      }
      case 'rect': {
        const [x, y, w, h] = [n('x'), n('y'), n('width'), n('height')];
        if (!(w > 0 && h > 0)) return '';
        let rx = el.hasAttribute('rx') ? n('rx') : NaN;
        let ry = el.hasAttribute('ry') ? n('ry') : NaN;
        if (!(rx > 0)) rx = ry > 0 ? ry : 0;
        if (!(ry > 0)) ry = rx;
        rx = Math.min(rx, w / 2);
        ry = Math.min(ry, h / 2);
        if (!(rx > 0 && ry > 0)) return `M${x} ${y}H${x + w}V${y + h}H${x}Z`;
        return (
          `M${x + rx} ${y}H${x + w - rx}A${rx} ${ry} 0 0 1 ${x + w} ${y + ry}V${y + h - ry}` +
          `A${rx} ${ry} 0 0 1 ${x + w - rx} ${y + h}H${x + rx}A${rx} ${ry} 0 0 1 ${x} ${y + h - ry}` +
          `V${y + ry}A${rx} ${ry} 0 0 1 ${x + rx} ${y}Z`
        );
      }
      case 'circle':
      case 'ellipse': {
        const [cx, cy] = [n('cx'), n('cy')];
        const rx = el.localName === 'circle' ? n('r') : n('rx');
        const ry = el.localName === 'circle' ? n('r') : n('ry');
        if (!(rx > 0 && ry > 0)) return '';
        return `M${cx - rx} ${cy}A${rx} ${ry} 0 1 0 ${cx + rx} ${cy}A${rx} ${ry} 0 1 0 ${cx - rx} ${cy}Z`;
      }
      default:
        return '';
    }
  }

  // Subdivides a cubic (points [x, y]) until both control points lie within `tol` of the chord.
  function flattenCubic(p0, p1, p2, p3, tol, out, level = 0) {
    const near = (p) => {
      const dx = p3[0] - p0[0];
      const dy = p3[1] - p0[1];
      const l2 = dx * dx + dy * dy;
      const t = l2 > 0 ? Math.max(0, Math.min(1, ((p[0] - p0[0]) * dx + (p[1] - p0[1]) * dy) / l2)) : 0;
      return Math.hypot(p[0] - p0[0] - dx * t, p[1] - p0[1] - dy * t) <= tol;
    };
    if (level >= MAX_SPLIT_LEVELS || (near(p1) && near(p2))) {
      out.push(p3);
      return;
    }
    const mid = (a, b) => [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2];
    const a = mid(p0, p1);
    const b = mid(p1, p2);
    const c = mid(p2, p3);
    const d = mid(a, b);
    const e = mid(b, c);
    const f = mid(d, e);
    flattenCubic(p0, a, d, f, tol, out, level + 1);
    flattenCubic(f, e, c, p3, tol, out, level + 1);
  }

  // Flattens segment lists ({type, p: [[x, y], ...]}) into one point list.
  function flattenSegments(segments, tol) {
    if (!segments.length) return [];
    const points = [segments[0].p[0]];
    for (const seg of segments) {
      if (seg.type === 'C') flattenCubic(seg.p[0], seg.p[1], seg.p[2], seg.p[3], tol, points);
      else points.push(seg.p[seg.p.length - 1]);
    }
    return points;
  }

  // Subpaths of normalised path data, each {segments, closed}, in the shape's coordinates
  // mapped through `map`.
  function subpathsOf(d, map) {
    const normalised = global.svgpath(d).abs().unshort().unarc();
    if (normalised.err) throw new Error(normalised.err);
    const subpaths = [];
    let current = null;
    let x = 0;
    let y = 0;
    let startX = 0;
    let startY = 0;
    const lineTo = (nx, ny) => {
      current.segments.push({ type: 'L', p: [map(x, y), map(nx, ny)] });
      x = nx;
      y = ny;
    };
    for (const seg of normalised.segments) {
      const cmd = seg[0];
      if (cmd === 'M') {
        current = { segments: [], closed: false, start: map(seg[1], seg[2]) };
        subpaths.push(current);
        x = startX = seg[1];
        y = startY = seg[2];
        continue;
      }
      if (!current) {
        current = { segments: [], closed: false, start: map(x, y) };
        subpaths.push(current);
      }
      switch (cmd) {
        case 'L':
          lineTo(seg[1], seg[2]);
          break;
        case 'H':
          lineTo(seg[1], y);
          break;
        case 'V':
          lineTo(x, seg[1]);
          break;
        case 'C':
          current.segments.push({ type: 'C', p: [map(x, y), map(seg[1], seg[2]), map(seg[3], seg[4]), map(seg[5], seg[6])] });
          x = seg[5];
          y = seg[6];
          break;
        case 'Q': {
          const [qx, qy, ex, ey] = seg.slice(1);
          const c1 = [x + (2 / 3) * (qx - x), y + (2 / 3) * (qy - y)];
          const c2 = [ex + (2 / 3) * (qx - ex), ey + (2 / 3) * (qy - ey)];
          current.segments.push({ type: 'C', p: [map(x, y), map(c1[0], c1[1]), map(c2[0], c2[1]), map(ex, ey)] });
          x = ex;
          y = ey;
          break;
        }
        case 'Z':
          current.closed = true;
          if (Math.hypot(x - startX, y - startY) > 1e-10) lineTo(startX, startY);
          x = startX;
          y = startY;
          current = null;
          break;
        default:
          throw new Error(TEXT.segment + cmd);
      }
    }
    return subpaths;
  }

  // Lays the clean drawing out hidden and answers each shape's matrix into view-box units.
  function withLayout(source, work) {
    const doc = global.document;
    const host = doc.createElement('div');
    host.setAttribute('style', 'position:absolute;left:-100000px;top:0;width:1px;height:1px;overflow:hidden;visibility:hidden');
    const parsed = new global.DOMParser().parseFromString(source.svg, 'image/svg+xml').documentElement;
    const root = doc.importNode(parsed, true);
    root.setAttribute('width', String(source.viewBox[2]));
    root.setAttribute('height', String(source.viewBox[3]));
    root.setAttribute('preserveAspectRatio', 'none');
    host.appendChild(root);
    doc.body.appendChild(host);
    try {
      const rootMatrix = root.getScreenCTM && root.getScreenCTM();
      if (!rootMatrix) throw new Error(TEXT.noMatrix);
      const inverse = rootMatrix.inverse();
      return work(root, (el) => {
        const m = el.getScreenCTM && el.getScreenCTM();
        if (!m) throw new Error(TEXT.noMatrix);
        const local = inverse.multiply(m);
        // The view box starts at its own origin inside the laid-out element.
        return [local.a, local.b, local.c, local.d, local.e + source.viewBox[0], local.f + source.viewBox[1]];
      });
    } finally {
      host.remove();
    }
  }

  // Millimetre paths of a clean source: {points, closed, segments (with preserveCurves),
  // startSplit, endSplit}; points as [x, y].
  function pathsFromSource(source, tolerance = 0.08, preserveCurves = false) {
    const toMm = viewBoxToMm(source);
    return withLayout(source, (root, matrixOf) => {
      const paths = [];
      let total = 0;
      for (const el of root.querySelectorAll('path, rect, circle, ellipse, line, polyline, polygon')) {
        const d = shapePathData(el);
        if (!d) continue;
        const [a, b, c, dd, e, f] = matrixOf(el);
        const map = (x, y) => toMm(a * x + c * y + e, b * x + dd * y + f);
        const subpaths = subpathsOf(d, map);
        for (const sub of subpaths) {
          const points = sub.segments.length ? flattenSegments(sub.segments, tolerance) : [sub.start];
          total += points.length;
          if (total > MAX_POINTS) throw new Error(TEXT.tooDetailed);
          if (points.length < 2) continue;
          const path = { points, closed: sub.closed };
          if (preserveCurves) path.segments = sub.segments;
          if (source.trajectory && subpaths.length === 1 && !sub.closed) {
            path.startSplit = el.getAttribute(SPLIT_ATTRS[0]) || undefined;
            path.endSplit = el.getAttribute(SPLIT_ATTRS[1]) || undefined;
          }
          paths.push(path);
        }
      }
      return paths;
    });
  }

  // Curve document edges of a source: the segments without the points.
  function curvesFromSource(source) {
    return pathsFromSource(source, 0.08, true).map(({ points, ...edge }) => {
      const out = { closed: edge.closed, segments: edge.segments };
      if (edge.startSplit) out.startSplit = edge.startSplit;
      if (edge.endSplit) out.endSplit = edge.endSplit;
      return out;
    });
  }

  // Document edges flattened the same way: {points, closed}.
  function flattenCurves(edges, tolerance = 0.08) {
    return edges.map((edge) => ({ points: flattenSegments(edge.segments, tolerance), closed: !!edge.closed }));
  }

  global.BrennholtCenterlineSource = { lengthMM, sourceSVG, pathsFromSource, curvesFromSource, flattenCurves, TEXT };
})(typeof self !== 'undefined' ? self : globalThis);
