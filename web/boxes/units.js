// Lengths on the boxes page (`BrennholtCompositeUnits`): all state stays in millimetres; fields and
// texts show millimetres or inches. Typed values are read with the workbench's length parser.
(function installCompositeUnits(global) {
  'use strict';

  const MM_PER_INCH = 25.4;
  const INVALID = 'Введіть коректний розмір. Залишки розділяйте комами, дробову частину — крапкою.';

  const trimmed = (value, digits) => {
    let text = Number(value).toFixed(digits);
    if (text.includes('.')) text = text.replace(/0+$/, '').replace(/\.$/, '');
    return text === '-0' ? '0' : text;
  };

  // A field's text: millimetres as they are, inches with up to 8 decimals.
  function fieldText(mm, unit) {
    if (!Number.isFinite(Number(mm))) return '';
    return unit === 'in' ? trimmed(mm / MM_PER_INCH, 8) : trimmed(mm, 6);
  }

  // Millimetres of a typed text in `unit`, or null when it is no length within [min, max].
  function parseField(text, unit, min = -Infinity, max = Infinity) {
    let mm;
    try {
      mm = global.BrennholtLengthText.parse(text, unit);
    } catch {
      return null;
    }
    if (!Number.isFinite(mm) || mm < min - 1e-10 || mm > max + 1e-10) return null;
    return mm;
  }

  // A displayed length: locale digits (2 decimals in mm, 3 in inches) and its unit.
  function display(mm, unit, language = 'uk') {
    const locale = language === 'en' ? 'en-US' : 'uk-UA';
    const inches = unit === 'in';
    const value = inches ? mm / MM_PER_INCH : mm;
    const digits = new Intl.NumberFormat(locale, { maximumFractionDigits: inches ? 3 : 2, useGrouping: false }).format(value);
    return `${digits} ${inches ? 'in' : language === 'en' ? 'mm' : 'мм'}`;
  }

  // The remnant list converted group by group; counts ("2x") and profiles ("20x20:") stay.
  function convertRemnants(text, from, to) {
    if (from === to) return String(text ?? '');
    const factor = from === 'mm' ? 1 / MM_PER_INCH : MM_PER_INCH;
    const digits = to === 'in' ? 8 : 12;
    const convert = (value) => trimmed(Number(value) * factor, digits);
    const entry = (token) => {
      const match = token.trim().match(/^(\d+)\s*[xX×]\s*(\d*\.?\d+)$/);
      if (match) return `${match[1]}x${convert(match[2])}`;
      return /^\d*\.?\d+$/.test(token.trim()) ? convert(token.trim()) : token.trim();
    };
    return String(text ?? '')
      .split(/(;|\n)/)
      .map((group) => {
        if (group === ';' || group === '\n') return group;
        const colon = group.indexOf(':');
        let head = '';
        let list = group;
        if (colon >= 0) {
          const sizes = group.slice(0, colon).split(/[xX×]/).map((s) => s.trim());
          head = `${sizes.map((s) => (/^\d*\.?\d+$/.test(s) ? convert(s) : s)).join('x')}: `;
          list = group.slice(colon + 1);
        }
        const separator = list.includes(',') ? ',' : /\s/.test(list.trim()) ? ' ' : ',';
        const entries = list.split(separator === ',' ? ',' : /\s+/).filter((t) => t.trim() !== '').map(entry);
        return head + entries.join(separator === ',' ? ', ' : ' ');
      })
      .join('');
  }

  global.BrennholtCompositeUnits = Object.freeze({ MM_PER_INCH, INVALID, fieldText, parseField, display, convertRemnants });
})(typeof window !== 'undefined' ? window : globalThis);
