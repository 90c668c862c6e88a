// Numbers as invariant decimal text with at most ten decimals, no exponent and no trailing
// zeros. Written with integer arithmetic: a large selection has hundreds of thousands of
// coordinates, and the framework's round-trip formatting is several times slower.
using System;
using System.Globalization;
using System.IO;
using System.Text;

namespace BrennholtCorelToolbar014
{
    public static class DecimalText
    {
        const double Scale = 1e10;
        const double FastLimit = 1e8;   // |value| * Scale stays well inside a long
        [ThreadStatic] static char[] buffer;

        public static void Append(StringBuilder text, double value)
        {
            int start, length;
            char[] digits = Digits(value, out start, out length);
            text.Append(digits, start, length);
        }

        public static void Write(TextWriter text, double value)
        {
            int start, length;
            char[] digits = Digits(value, out start, out length);
            text.Write(digits, start, length);
        }

        // The text of the value in a reused buffer, from `start` for `length` characters.
        static char[] Digits(double value, out int start, out int length)
        {
            char[] digits = buffer ?? (buffer = new char[32]);
            int at = digits.Length;
            if (double.IsNaN(value) || double.IsInfinity(value) || Math.Abs(value) < 1e-10) return One(digits, '0', out start, out length);
            if (Math.Abs(value) >= FastLimit)
            {
                // Beyond any drawing's size; decimal cannot hold the largest doubles.
                string big = Math.Abs(value) < 1e20 ? ((decimal)Math.Round(value, 10)).ToString("0.##########", CultureInfo.InvariantCulture)
                                                    : value.ToString("F0", CultureInfo.InvariantCulture);
                start = 0;
                length = big.Length;
                return big.ToCharArray();
            }
            long scaled = (long)Math.Round(Math.Abs(value) * Scale, MidpointRounding.AwayFromZero);
            if (scaled == 0) return One(digits, '0', out start, out length);
            // Digits from the right: ten decimals in two five-digit halves (int arithmetic is
            // cheaper), trailing zeros dropped, then the whole part.
            long whole = scaled / 10000000000L, decimals = scaled % 10000000000L;
            bool fraction = false;
            int low = (int)(decimals % 100000), high = (int)(decimals / 100000);
            for (int i = 0; i < 10; i++)
            {
                int half = i < 5 ? low : high;
                int digit = half % 10;
                if (i < 5) low /= 10; else high /= 10;
                if (!fraction && digit == 0) continue;
                fraction = true;
                digits[--at] = (char)('0' + digit);
            }
            if (fraction) digits[--at] = '.';
            do { digits[--at] = (char)('0' + (int)(whole % 10)); whole /= 10; } while (whole > 0);
            if (value < 0) digits[--at] = '-';
            start = at;
            length = digits.Length - at;
            return digits;
        }

        static char[] One(char[] digits, char c, out int start, out int length)
        {
            digits[0] = c;
            start = 0;
            length = 1;
            return digits;
        }

        public static string Format(double value)
        {
            var text = new StringBuilder(24);
            Append(text, value);
            return text.ToString();
        }
    }
}
