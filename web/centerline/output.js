// Design output of a centreline document: the source drawing in millimetres, emptied and rebuilt
// with the source's shapes as reference outlines (`SILHOUETTE`) and one groove path per centre
// line (`NEON_CENTERLINE`), the root marked with the document's id and revision.
(function installNeonOutput(global) {
  'use strict';

  const SVG_NS = 'http://www.w3.org/2000/svg';
  const SHAPES = new Set(['path', 'polygon', 'polyline', 'rect', 'circle', 'ellipse', 'line']);
  const OWN_PREFIXES = ['data-brennholt-', 'data-velmora-'];
  const SPLIT_TOKEN = /^[\w-]{1,128}$/;
  const HAIRLINE = '.0762';

  const ownAttribute = (name) => OWN_PREFIXES.some((prefix) => name.startsWith(prefix));

  function insideDefinitions(element) {
    for (let node = element.parentNode; node && node.nodeType === 1; node = node.parentNode) if (node.localName === 'defs') return true;
    return false;
  }

  function styleValue(element, name) {
    for (const part of (element.getAttribute('style') || '').split(';')) {
      const at = part.indexOf(':');
      if (at > 0 && part.slice(0, at).trim().toLowerCase() === name) return part.slice(at + 1).trim();
    }
    return '';
  }

  // "M" and the first point, then "C" or "L" per segment, "Z" for a closed edge.
  function pathData(edge) {
    const xy = (p) => `${p[0]} ${p[1]}`;
    let d = `M ${xy(edge.segments[0].p[0])}`;
    for (const seg of edge.segments) d += seg.type === 'C' ? ` C ${seg.p.slice(1).map(xy).join(' ')}` : ` L ${xy(seg.p[1])}`;
    return edge.closed ? `${d} Z` : d;
  }

  function build(sourceSvg, document, linesOnly = false) {
    const doc = global.BrennholtNeonDocuments.validate(document);
    const parsed = global.BrennholtSvg.parse(sourceSvg);
    const root = parsed.documentElement;
    const viewBox = (root.getAttribute('viewBox') || '').trim().split(/[\s,]+/).map(Number);
    if (viewBox.length !== 4 || !viewBox.every(Number.isFinite) || !(viewBox[2] > 0) || !(viewBox[3] > 0)) throw new Error('Invalid neon output bounds');
    const shapes = [...root.getElementsByTagName('*')].filter((el) => SHAPES.has(el.localName) && !insideDefinitions(el));
    if (!shapes.length) throw new Error('Empty source');
    const copies = linesOnly ? [] : shapes.map((shape) => shape.cloneNode(false));

    root.replaceChildren();
    for (const attr of [...root.attributes]) if (ownAttribute(attr.name)) root.removeAttribute(attr.name);
    root.setAttribute('data-brennholt-neon-trajectory', doc.id);
    root.setAttribute('data-brennholt-neon-revision', String(doc.revision));

    let [x0, y0, x1, y1] = [viewBox[0], viewBox[1], viewBox[0] + viewBox[2], viewBox[1] + viewBox[3]];
    for (const edge of doc.edges) {
      for (const seg of edge.segments) {
        for (const [x, y] of seg.p) {
          x0 = Math.min(x0, x);
          y0 = Math.min(y0, y);
          x1 = Math.max(x1, x);
          y1 = Math.max(y1, y);
        }
      }
    }
    const width = x1 - x0;
    const height = y1 - y0;
    root.setAttribute('viewBox', `${x0} ${y0} ${width} ${height}`);
    root.setAttribute('width', `${width}mm`);
    root.setAttribute('height', `${height}mm`);

    const group = (id, operation) => {
      const g = parsed.createElementNS(SVG_NS, 'g');
      g.setAttribute('id', id);
      g.setAttribute('data-operation', operation);
      root.appendChild(g);
      return g;
    };
    if (!linesOnly) {
      const silhouette = group('SILHOUETTE', 'reference');
      for (const shape of copies) {
        const outline = shape.getAttribute('data-brennholt-corel-outline');
        const stroke = outline && outline !== 'none' ? outline : styleValue(shape, 'stroke') || shape.getAttribute('stroke') || '';
        for (const attr of [...shape.attributes]) if (ownAttribute(attr.name) || attr.name === 'style') shape.removeAttribute(attr.name);
        shape.setAttribute('fill', 'none');
        shape.setAttribute('stroke', !stroke || stroke === 'none' ? '#000000' : stroke);
        shape.setAttribute('stroke-width', HAIRLINE);
        silhouette.appendChild(shape);
      }
    }
    const centerline = group('NEON_CENTERLINE', 'groove');
    for (const edge of doc.edges) {
      const path = parsed.createElementNS(SVG_NS, 'path');
      path.setAttribute('d', pathData(edge));
      path.setAttribute('fill', 'none');
      path.setAttribute('stroke', '#ff7a00');
      path.setAttribute('stroke-width', HAIRLINE);
      if (!edge.closed && SPLIT_TOKEN.test(edge.startSplit ?? '')) path.setAttribute('data-brennholt-neon-start-split', edge.startSplit);
      if (!edge.closed && SPLIT_TOKEN.test(edge.endSplit ?? '')) path.setAttribute('data-brennholt-neon-end-split', edge.endSplit);
      centerline.appendChild(path);
    }
    return {
      svg: new global.XMLSerializer().serializeToString(parsed),
      originalContours: linesOnly ? 0 : shapes.length,
      generatedContours: doc.edges.length,
      width,
      height,
    };
  }

  global.BrennholtNeonOutput = { build, pathData };
})(typeof self !== 'undefined' ? self : globalThis);
