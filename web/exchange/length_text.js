// Length text: `BrennholtLengthText`, reading a typed length into millimetres and writing
// trimmed decimals. A length reads as a decimal (a comma may stand for the point), a plain or
// mixed fraction, or feet and inches (3'-6", 3' 6, 2 ft), with an optional unit word; a bare
// number is in the default unit. Used by the length fields of the workbench.
(function installLengthText(global) {
  'use strict';

  const MM_PER_INCH = 25.4;
  const INCHES_PER_FOOT = 12;
  const MAX_LENGTH_MM = 1e8;

  const ERROR = Object.freeze({
    feet: 'Invalid feet and inches',
    missingInches: 'Missing inches',
    inches: 'Invalid inches',
    length: 'Invalid length',
    zeroDenominator: 'Zero denominator',
    range: 'Length out of range',
  });

  const fail = (text) => {
    throw new Error(text);
  };

  // Typographic signs as people paste them: minus and en dash, primes and curly quotes.
  function normalise(text) {
    return String(text ?? '')
      .trim()
      .replace(/[\u2212\u2013]/g, '-')
      .replace(/[\u2032\u2019]/g, "'")
      .replace(/[\u2033\u201C\u201D]/g, '"');
  }

  const FEET_MARK = /'|ft|foot|feet/i;
  const FEET = /^([+-]?)(\d+(?:[.,]\d+)?|[.,]\d+)\s*('|feet|foot|ft)(.*)$/is;
  const UNIT_SUFFIX = /\s*(mm|мм|inches|inch|in|")\s*$/i;
  const MIXED_FRACTION = /^([+-]?)(\d+)\s+(\d+)\/(\d+)$/;
  const FRACTION = /^([+-]?\d+)\/(\d+)$/;
  const DECIMAL = /^[+-]?(?:\d+(?:\.\d+)?|\.\d+)$/;

  // Twelve significant digits drop the binary noise of inch products (1.5 × 25.4 reads 38.1,
  // not 38.099999999999994) and keep far more precision than any cutter has.
  function checkRange(mm) {
    if (!Number.isFinite(mm) || Math.abs(mm) > MAX_LENGTH_MM) fail(ERROR.range);
    return Number(mm.toPrecision(12));
  }

  // The value of a length without feet, and the millimetres per unit it is written in.
  function readPlain(text, scale) {
    let body = text;
    const unit = UNIT_SUFFIX.exec(body);
    if (unit) {
      scale = /^(mm|мм)$/i.test(unit[1]) ? 1 : MM_PER_INCH;
      body = body.slice(0, unit.index);
    }
    body = body.trim();
    const commas = body.split(',').length - 1;
    if (body === '' || commas > 1 || (commas === 1 && body.includes('.'))) fail(ERROR.length);
    body = body.replace(',', '.');

    const mixed = MIXED_FRACTION.exec(body);
    if (mixed) {
      const [, sign, whole, numerator, denominator] = mixed;
      if (Number(denominator) === 0) fail(ERROR.zeroDenominator);
      const magnitude = Number(whole) + Number(numerator) / Number(denominator);
      return { value: sign === '-' ? -magnitude : magnitude, scale };
    }
    const fraction = FRACTION.exec(body);
    if (fraction) {
      if (Number(fraction[2]) === 0) fail(ERROR.zeroDenominator);
      return { value: Number(fraction[1]) / Number(fraction[2]), scale };
    }
    if (!DECIMAL.test(body)) fail(ERROR.length);
    return { value: Number(body), scale };
  }

  // Feet notation does not depend on the display unit; what follows the feet is inches.
  function readFeet(text) {
    const match = FEET.exec(text);
    if (!match) fail(ERROR.feet);
    const [, sign, feetText] = match;
    let rest = match[4].trim();
    if (rest.startsWith('-')) {
      rest = rest.slice(1).trim();
      if (rest === '') fail(ERROR.missingInches);
    }
    let inches = 0;
    if (rest !== '') {
      if (!/^[\d.,]/.test(rest) || /mm|мм|'/i.test(rest) || FEET_MARK.test(rest)) fail(ERROR.inches);
      // Only inch words can follow here, so the value is in inches.
      inches = readPlain(rest, MM_PER_INCH).value;
    }
    const total = (Number(feetText.replace(',', '.')) * INCHES_PER_FOOT + inches) * MM_PER_INCH;
    return checkRange(sign === '-' ? -total : total);
  }

  // Millimetres of a typed length; `unit` ("mm" or "in") is the unit of a bare number.
  function parse(input, unit = 'mm') {
    const text = normalise(input);
    if (FEET_MARK.test(text)) return readFeet(text);
    const { value, scale } = readPlain(text, unit === 'in' ? MM_PER_INCH : 1);
    return checkRange(value * scale);
  }

  // Fixed decimals with trailing zeros and a bare point removed; "-0" reads "0".
  function decimal(value, digits = 6) {
    const number = Number(value);
    if (!Number.isFinite(number)) return '—';
    let text = number.toFixed(digits);
    if (text.includes('.') && !/e/i.test(text)) text = text.replace(/0+$/, '').replace(/\.$/, '');
    return text === '-0' ? '0' : text;
  }

  global.BrennholtLengthText = Object.freeze({ parse, decimal, MM_PER_INCH, ERROR });
})(typeof window !== 'undefined' ? window : globalThis);
