// Numbers written into generated path data: at most `digits` (0 to 8) decimals, without
// trailing zeros, "0" for anything that rounds to zero. Built from the whole and the decimal
// part as integers, since merged contours of many copies write millions of numbers.

const BH_DECIMAL_SCALE = [1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000];
const BH_DECIMAL_ZEROS = ['', '0', '00', '000', '0000', '00000', '000000', '0000000', '00000000'];

function bhDecimalText(value, digits) {
  const scale = BH_DECIMAL_SCALE[digits];
  let units = Math.round(value * scale);
  if (units === 0) return '0';
  if (!Number.isFinite(units)) return String(value);
  let sign = '';
  if (units < 0) {
    sign = '-';
    units = -units;
  }
  const whole = Math.floor(units / scale);
  let fraction = units - whole * scale;
  if (fraction === 0) return sign + whole;
  let places = digits;
  while (fraction % 10 === 0) {
    fraction /= 10;
    places--;
  }
  const text = String(fraction);
  return `${sign}${whole}.${BH_DECIMAL_ZEROS[places - text.length]}${text}`;
}
