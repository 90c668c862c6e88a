// SVG nesting utilities: `SvgParser`, the page's SVG part parser. This build carries its two
// curve-preserving steps, which the source import runs before anything else so that a
// compound path splits the way a CorelDRAW selection does, without flattening its curves:
// `pathToAbsolute` and `splitPath`. Both read and write the path's segment list (the
// path-segment support loaded before this script).
(function installSvgParser(global) {
  'use strict';

  // Current point and subpath start, moved by one segment given as absolute or relative.
  function advance(segment, pen) {
    const letter = segment.pathSegTypeAsLetter;
    if (letter === 'z' || letter === 'Z') {
      pen.x = pen.startX;
      pen.y = pen.startY;
      return;
    }
    const relative = letter === letter.toLowerCase();
    const upper = letter.toUpperCase();
    if (upper === 'H') pen.x = relative ? pen.x + segment.x : segment.x;
    else if (upper === 'V') pen.y = relative ? pen.y + segment.y : segment.y;
    else {
      pen.x = relative ? pen.x + segment.x : segment.x;
      pen.y = relative ? pen.y + segment.y : segment.y;
    }
    if (upper === 'M') {
      pen.startX = pen.x;
      pen.startY = pen.y;
    }
  }

  // The absolute form of a relative segment, its control points measured from the pen before it.
  function absoluteSegment(path, segment, pen) {
    const x0 = pen.x;
    const y0 = pen.y;
    const s = segment;
    switch (s.pathSegTypeAsLetter) {
      case 'm': return path.createSVGPathSegMovetoAbs(x0 + s.x, y0 + s.y);
      case 'l': return path.createSVGPathSegLinetoAbs(x0 + s.x, y0 + s.y);
      case 'h': return path.createSVGPathSegLinetoHorizontalAbs(x0 + s.x);
      case 'v': return path.createSVGPathSegLinetoVerticalAbs(y0 + s.y);
      case 'c': return path.createSVGPathSegCurvetoCubicAbs(x0 + s.x, y0 + s.y, x0 + s.x1, y0 + s.y1, x0 + s.x2, y0 + s.y2);
      case 's': return path.createSVGPathSegCurvetoCubicSmoothAbs(x0 + s.x, y0 + s.y, x0 + s.x2, y0 + s.y2);
      case 'q': return path.createSVGPathSegCurvetoQuadraticAbs(x0 + s.x, y0 + s.y, x0 + s.x1, y0 + s.y1);
      case 't': return path.createSVGPathSegCurvetoQuadraticSmoothAbs(x0 + s.x, y0 + s.y);
      case 'a': return path.createSVGPathSegArcAbs(x0 + s.x, y0 + s.y, s.r1, s.r2, s.angle, s.largeArcFlag, s.sweepFlag);
      default: return null;
    }
  }

  function pathToAbsolute(path) {
    if (!path || String(path.localName) !== 'path' || !path.pathSegList) throw new Error('invalid path');
    const list = path.pathSegList;
    const pen = { x: 0, y: 0, startX: 0, startY: 0 };
    for (let i = 0; i < list.numberOfItems; i++) {
      const segment = list.getItem(i);
      const absolute = absoluteSegment(path, segment, pen);
      advance(segment, pen);
      if (absolute) list.replaceItem(absolute, i);
    }
  }

  const flag = (value) => (value ? '1' : '0');

  function segmentText(s) {
    const letter = s.pathSegTypeAsLetter;
    switch (letter.toUpperCase()) {
      case 'Z': return letter;
      case 'H': return `${letter} ${s.x}`;
      case 'V': return `${letter} ${s.y}`;
      case 'C': return `${letter} ${s.x1} ${s.y1} ${s.x2} ${s.y2} ${s.x} ${s.y}`;
      case 'S': return `${letter} ${s.x2} ${s.y2} ${s.x} ${s.y}`;
      case 'Q': return `${letter} ${s.x1} ${s.y1} ${s.x} ${s.y}`;
      case 'A': return `${letter} ${s.r1} ${s.r2} ${s.angle} ${flag(s.largeArcFlag)} ${flag(s.sweepFlag)} ${s.x} ${s.y}`;
      default: return `${letter} ${s.x} ${s.y}`;
    }
  }

  const isMove = (segment) => segment.pathSegTypeAsLetter === 'M' || segment.pathSegTypeAsLetter === 'm';

  // One path per subpath, each a copy of the path's attributes (its id included; the caller
  // makes the ids unique). Pieces that hold only a move are dropped.
  function splitPath(path) {
    if (!path || String(path.localName) !== 'path' || !path.parentNode || !path.pathSegList) return false;
    const list = path.pathSegList;
    const segments = [];
    for (let i = 0; i < list.numberOfItems; i++) segments.push(list.getItem(i));
    if (!segments.slice(1).some(isMove)) return false;

    const pieces = [];
    const pen = { x: 0, y: 0, startX: 0, startY: 0 };
    for (const segment of segments) {
      advance(segment, pen);
      if (isMove(segment)) {
        pieces.push({ texts: [`M ${pen.x} ${pen.y}`] });
        continue;
      }
      // Relative segments keep their meaning: every piece starts with an absolute move.
      pieces.at(-1)?.texts.push(segmentText(segment));
    }
    const inserted = [];
    for (const piece of pieces) {
      if (piece.texts.length < 2) continue;
      const element = path.cloneNode(false);
      element.setAttribute('d', piece.texts.join(' '));
      path.parentNode.insertBefore(element, path);
      inserted.push(element);
    }
    path.remove();
    return inserted;
  }

  global.SvgParser = global.SvgParser ?? {};
  Object.assign(global.SvgParser, { pathToAbsolute, splitPath });
})(typeof window !== 'undefined' ? window : globalThis);
