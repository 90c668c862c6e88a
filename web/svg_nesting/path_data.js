// SVG nesting utilities: `SvgPathData`, our reader and writer of SVG path data. The parser
// works on these plain segment lists rather than on the browser's segment objects: the same
// code then runs in the page and in node, and a long path is read once and written once.
//
// A segment is {letter, ...values} with the value names of the SVG segment interfaces:
// x, y (end point), x1, y1, x2, y2 (control points), r1, r2, angle, largeArc, sweep (arcs).
// Reading follows the SVG path grammar and, like the browsers, keeps the segments before the
// first error; data that does not begin with a move reads as no segments.
(function installSvgPathData(global) {
  'use strict';

  // Numbers each command takes, by the character code of its upper-case letter; flags of an
  // arc are its fourth and fifth.
  const ARITY = new Map(Object.entries({ M: 2, L: 2, H: 1, V: 1, C: 6, S: 4, Q: 4, T: 2, A: 7, Z: 0 }).map(([l, n]) => [l.charCodeAt(0), n]));
  const upperCode = (code) => code & ~32; // ASCII letters only
  const CODE = Object.fromEntries([...'MLHVCSQTAZ'].map((l) => [l, l.charCodeAt(0)]));

  // Segments of one command keep one shape, which keeps the walks over them fast.
  function segment(letter, upper, v) {
    switch (upper) {
      case CODE.H: return { letter, x: v[0] };
      case CODE.V: return { letter, y: v[0] };
      case CODE.C: return { letter, x1: v[0], y1: v[1], x2: v[2], y2: v[3], x: v[4], y: v[5] };
      case CODE.S: return { letter, x2: v[0], y2: v[1], x: v[2], y: v[3] };
      case CODE.Q: return { letter, x1: v[0], y1: v[1], x: v[2], y: v[3] };
      case CODE.A: return { letter, r1: v[0], r2: v[1], angle: v[2], largeArc: v[3], sweep: v[4], x: v[5], y: v[6] };
      case CODE.Z: return { letter };
      default: return { letter, x: v[0], y: v[1] };
    }
  }

  const POWERS_OF_TEN = Array.from({ length: 16 }, (_, k) => 10 ** k);

  const isBlank = (code) => code === 32 || code === 9 || code === 10 || code === 13 || code === 12;
  const isDigit = (code) => code >= 48 && code <= 57;

  // The text being read and the reading position. A drawing holds millions of numbers, so
  // the reader works on character codes in module state rather than on closures per path;
  // reading is synchronous and never re-entered.
  let source = '';
  let at = 0;

  function skipSeparators(allowComma) {
    while (at < source.length && isBlank(source.charCodeAt(at))) at++;
    if (allowComma && source.charCodeAt(at) === 44) {
      at++;
      while (at < source.length && isBlank(source.charCodeAt(at))) at++;
    }
  }

  // sign? (digits (. digits?)? | . digits) (e sign? digits)?, or null at the position it
  // started. Up to 15 digits without an exponent, the digits as a whole number divided by a
  // power of ten is the correctly rounded value (both operands are exact doubles), so most
  // numbers need no substring; others go through Number().
  function readNumber() {
    const start = at;
    let code = source.charCodeAt(at);
    const negative = code === 45;
    if (code === 43 || code === 45) code = source.charCodeAt(++at);
    let digits = 0;
    let fractionDigits = 0;
    let whole = 0;
    while (isDigit(code)) {
      whole = whole * 10 + (code - 48);
      code = source.charCodeAt(++at);
      digits++;
    }
    if (code === 46) {
      code = source.charCodeAt(++at);
      while (isDigit(code)) {
        whole = whole * 10 + (code - 48);
        code = source.charCodeAt(++at);
        digits++;
        fractionDigits++;
      }
    }
    if (digits === 0) {
      at = start;
      return null;
    }
    if (code === 101 || code === 69) {
      let next = at + 1;
      let exponent = source.charCodeAt(next);
      if (exponent === 43 || exponent === 45) exponent = source.charCodeAt(++next);
      if (isDigit(exponent)) {
        while (isDigit(exponent)) exponent = source.charCodeAt(++next);
        at = next;
        return Number(source.slice(start, at));
      }
    }
    if (digits > 15) return Number(source.slice(start, at));
    const value = fractionDigits === 0 ? whole : whole / POWERS_OF_TEN[fractionDigits];
    return negative ? -value : value;
  }

  function readFlag() {
    const code = source.charCodeAt(at);
    if (code !== 48 && code !== 49) return null;
    at++;
    return code === 49;
  }

  function read(data) {
    source = String(data ?? '');
    at = 0;
    const segments = [];
    const values = [];
    let letter = '';
    let upper = 0;
    skipSeparators(false);
    while (at < source.length) {
      const code = source.charCodeAt(at);
      const letterCode = upperCode(code);
      if (((code >= 65 && code <= 90) || (code >= 97 && code <= 122)) && ARITY.has(letterCode)) {
        letter = source[at];
        upper = letterCode;
        at++;
        skipSeparators(false);
      } else if (letter === '' || upper === CODE.Z) {
        break; // numbers with no command to repeat
      } else if (upper === CODE.M) {
        // Coordinates after a move continue as lines.
        letter = letter === 'M' ? 'L' : 'l';
        upper = CODE.L;
      }
      if (segments.length === 0 && upper !== CODE.M) break;

      const arity = ARITY.get(upper);
      let complete = true;
      for (let i = 0; i < arity; i++) {
        if (i > 0) skipSeparators(true);
        const value = upper === CODE.A && (i === 3 || i === 4) ? readFlag() : readNumber();
        if (value === null) {
          complete = false;
          break;
        }
        values[i] = value;
      }
      if (!complete) break;
      segments.push(segment(letter, upper, values));
      skipSeparators(arity > 0);
    }
    source = '';
    return segments;
  }

  const flag = (value) => (value ? '1' : '0');

  // "M 1 2", "C 1 2 3 4 5 6", "A 5 5 0 1 0 9 9", "z": the letter, then its values.
  function segmentText(s) {
    switch (s.letter.toUpperCase()) {
      case 'Z': return 'z';
      case 'H': return `${s.letter} ${s.x}`;
      case 'V': return `${s.letter} ${s.y}`;
      case 'C': return `${s.letter} ${s.x1} ${s.y1} ${s.x2} ${s.y2} ${s.x} ${s.y}`;
      case 'S': return `${s.letter} ${s.x2} ${s.y2} ${s.x} ${s.y}`;
      case 'Q': return `${s.letter} ${s.x1} ${s.y1} ${s.x} ${s.y}`;
      case 'A': return `${s.letter} ${s.r1} ${s.r2} ${s.angle} ${flag(s.largeArc)} ${flag(s.sweep)} ${s.x} ${s.y}`;
      default: return `${s.letter} ${s.x} ${s.y}`;
    }
  }

  function write(segments) {
    return segments.map(segmentText).join(' ');
  }

  // The pen of a walk over segments: the current point and the start of the current subpath.
  function newPen() {
    return { x: 0, y: 0, startX: 0, startY: 0 };
  }

  function advance(segment, pen) {
    const letter = segment.letter;
    if (letter === 'z' || letter === 'Z') {
      pen.x = pen.startX;
      pen.y = pen.startY;
      return;
    }
    const relative = letter !== letter.toUpperCase();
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

  // The absolute form of a segment; control points of a relative one are measured from the
  // pen before it.
  function absolute(segment, pen) {
    const letter = segment.letter;
    if (letter === letter.toUpperCase()) return segment;
    const x0 = pen.x;
    const y0 = pen.y;
    const s = segment;
    switch (letter) {
      case 'z': return s;
      case 'm': return { letter: 'M', x: x0 + s.x, y: y0 + s.y };
      case 'l': return { letter: 'L', x: x0 + s.x, y: y0 + s.y };
      case 'h': return { letter: 'H', x: x0 + s.x };
      case 'v': return { letter: 'V', y: y0 + s.y };
      case 'c': return { letter: 'C', x1: x0 + s.x1, y1: y0 + s.y1, x2: x0 + s.x2, y2: y0 + s.y2, x: x0 + s.x, y: y0 + s.y };
      case 's': return { letter: 'S', x2: x0 + s.x2, y2: y0 + s.y2, x: x0 + s.x, y: y0 + s.y };
      case 'q': return { letter: 'Q', x1: x0 + s.x1, y1: y0 + s.y1, x: x0 + s.x, y: y0 + s.y };
      case 't': return { letter: 'T', x: x0 + s.x, y: y0 + s.y };
      case 'a': return { ...s, letter: 'A', x: x0 + s.x, y: y0 + s.y };
      default: return s;
    }
  }

  global.SvgPathData = Object.freeze({ read, write, segmentText, newPen, advance, absolute });
})(typeof window !== 'undefined' ? window : globalThis);
