// Output units: `BrennholtExportUnits`, the boundary where a finished drawing or geometry record
// leaves the program. Everything inside is millimetres; for inch output the SVG keeps its view
// box and geometry and only states its physical size in inches, and geometry records have
// their length values divided by 25.4 under renamed keys.
(function installExportUnits(global) {
  'use strict';

  const MM_PER_INCH = 25.4;
  const UNKNOWN_UNIT = 'Unknown output unit';

  // Keys whose numbers are lengths, besides any key ending "Mm" or "_mm".
  const LENGTH_KEYS = new Set([
    'x', 'y', 'width', 'height', 'left', 'right', 'top', 'bottom', 'topX', 'bottomX', 'topY', 'bottomY', 'length',
    'start', 'end', 'radius', 'r', 'gap', 'extension', 'profileWidth', 'axisLength', 'outerW', 'outerH', 'rows',
  ]);
  const isLengthKey = (key) => LENGTH_KEYS.has(key) || key.endsWith('Mm') || key.endsWith('_mm');

  // Millimetres per unit of an SVG length; a bare number is in CSS pixels.
  const MM_PER_SVG_UNIT = { mm: 1, cm: 10, in: MM_PER_INCH, px: MM_PER_INCH / 96, pt: MM_PER_INCH / 72, pc: MM_PER_INCH / 6, '': MM_PER_INCH / 96 };
  const SVG_LENGTH = /^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)\s*(mm|cm|in|px|pt|pc)?\s*$/;

  function unit(value) {
    const text = String(value ?? '').trim().toLowerCase();
    if (text === 'mm' || text === 'in') return text;
    throw new Error(UNKNOWN_UNIT);
  }

  function factor(value) {
    return unit(value) === 'in' ? MM_PER_INCH : 1;
  }

  function number(mm, value, digits) {
    const target = unit(value);
    const places = digits ?? (target === 'in' ? 6 : 3);
    const converted = Number(mm) / factor(target);
    if (!Number.isFinite(converted)) throw new Error('Invalid output length');
    return Number(converted.toFixed(places));
  }

  function format(mm, value, language = 'uk', digits) {
    const target = unit(value);
    const places = digits ?? (target === 'in' ? 4 : 2);
    const locale = language === 'en' ? 'en-US' : 'uk-UA';
    return new Intl.NumberFormat(locale, { maximumFractionDigits: places }).format(Number(mm) / factor(target));
  }

  function inchesOf(text) {
    const match = SVG_LENGTH.exec(String(text ?? ''));
    if (!match) throw new Error('SVG output needs physical dimensions');
    const inches = (Number(match[1]) * MM_PER_SVG_UNIT[match[2] ?? '']) / MM_PER_INCH;
    if (!Number.isFinite(inches) || inches <= 0) throw new Error('Invalid SVG output dimensions');
    return `${inches}in`;
  }

  // Inch output restates only the width and height; the view box, paths, transforms and
  // operation hierarchy stay as they are, so the drawing keeps its physical size.
  function svg(text, value) {
    if (unit(value) === 'mm') return text;
    let document;
    try {
      document = new global.DOMParser().parseFromString(String(text ?? ''), 'image/svg+xml');
    } catch {
      throw new Error('Invalid output SVG');
    }
    const root = document?.documentElement;
    if (!root || document.getElementsByTagNameNS('*', 'parsererror').length > 0 || root.localName !== 'svg') {
      throw new Error('Invalid output SVG');
    }
    const width = inchesOf(root.getAttribute('width'));
    const height = inchesOf(root.getAttribute('height'));
    root.setAttribute('width', width);
    root.setAttribute('height', height);
    return new global.XMLSerializer().serializeToString(document);
  }

  // Records and lists are plain data; anything else is shared as it is.
  function deepCopy(value) {
    if (Array.isArray(value)) return value.map(deepCopy);
    if (value === null || typeof value !== 'object') return value;
    return Object.fromEntries(Object.entries(value).map(([member, item]) => [member, deepCopy(item)]));
  }

  function convert(value, target, key) {
    if (typeof value === 'string') return key === 'svg' ? svg(value, target) : value;
    if (typeof value === 'number') return isLengthKey(key) ? value / MM_PER_INCH : value;
    if (Array.isArray(value)) return value.map((item) => convert(item, target, key));
    if (value === null || typeof value !== 'object') return value;
    const out = {};
    for (const [member, item] of Object.entries(value)) {
      if (member === 'sourceToMm') out[member] = deepCopy(item);
      else if (member === 'units' && item === 'mm') out[member] = target;
      else {
        const renamed = member.endsWith('Mm') ? `${member.slice(0, -2)}In` : member.endsWith('_mm') ? `${member.slice(0, -3)}_in` : member;
        out[renamed] = convert(item, target, member);
      }
    }
    return out;
  }

  function geometry(value, target, key = '') {
    const to = unit(target);
    if (to === 'mm') return deepCopy(value);
    return convert(value, to, key);
  }

  global.BrennholtExportUnits = Object.freeze({ unit, factor, number, format, svg, geometry });
})(typeof window !== 'undefined' ? window : globalThis);
