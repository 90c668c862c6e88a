// The add-in's JSON: an ordered key-value tree (JsonObject, List<object>, string, long,
// double, bool, null), a compact writer and a strict reader. .NET Framework 4 has no JSON
// serializer that keeps key order, so the bridge records are written and read here.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;

namespace BrennholtCorelToolbar014
{
    public sealed class JsonObject : List<KeyValuePair<string, object>>
    {
        public object this[string key]
        {
            get { int i = IndexOf(key); return i < 0 ? null : base[i].Value; }
            set
            {
                int i = IndexOf(key);
                if (i < 0) Add(new KeyValuePair<string, object>(key, value));
                else base[i] = new KeyValuePair<string, object>(key, value);
            }
        }

        public bool Has(string key) { return IndexOf(key) >= 0; }

        int IndexOf(string key)
        {
            for (int i = 0; i < Count; i++) if (base[i].Key == key) return i;
            return -1;
        }
    }

    public static class Json
    {
        public static string Write(object value)
        {
            var text = new StringWriter(CultureInfo.InvariantCulture);
            Write(text, value);
            return text.ToString();
        }

        // Streams the value: a selection record with its source SVG runs to many megabytes.
        public static void Write(TextWriter text, object value)
        {
            if (value == null) { text.Write("null"); return; }
            if (value is string) { WriteString(text, (string)value); return; }
            if (value is bool) { text.Write((bool)value ? "true" : "false"); return; }
            if (value is int || value is long) { text.Write(Convert.ToInt64(value).ToString(CultureInfo.InvariantCulture)); return; }
            if (value is double) { DecimalText.Write(text, (double)value); return; }
            var obj = value as JsonObject;
            if (obj != null)
            {
                text.Write('{');
                for (int i = 0; i < obj.Count; i++)
                {
                    if (i > 0) text.Write(',');
                    WriteString(text, obj[i].Key);
                    text.Write(':');
                    Write(text, obj[i].Value);
                }
                text.Write('}');
                return;
            }
            var numbers = value as double[];
            if (numbers != null)
            {
                text.Write('[');
                for (int i = 0; i < numbers.Length; i++)
                {
                    if (i > 0) text.Write(',');
                    DecimalText.Write(text, numbers[i]);
                }
                text.Write(']');
                return;
            }
            var list = value as System.Collections.IEnumerable;
            if (list != null)
            {
                text.Write('[');
                bool first = true;
                foreach (object item in list)
                {
                    if (!first) text.Write(',');
                    first = false;
                    Write(text, item);
                }
                text.Write(']');
                return;
            }
            throw new ArgumentException("Cannot write " + value.GetType().Name + " as JSON.");
        }

        // Runs of characters that need no escape are appended whole: the source SVG is long.
        static void WriteString(TextWriter text, string value)
        {
            text.Write('"');
            int run = 0;
            for (int i = 0; i < value.Length; i++)
            {
                char c = value[i];
                if (c >= 0x20 && c != '"' && c != '\\') continue;
                Chunk(text, value, run, i - run);
                run = i + 1;
                switch (c)
                {
                    case '"': text.Write("\\\""); break;
                    case '\\': text.Write("\\\\"); break;
                    case '\n': text.Write("\\n"); break;
                    case '\r': text.Write("\\r"); break;
                    case '\t': text.Write("\\t"); break;
                    case '\b': text.Write("\\b"); break;
                    case '\f': text.Write("\\f"); break;
                    default: text.Write("\\u" + ((int)c).ToString("x4")); break;
                }
            }
            Chunk(text, value, run, value.Length - run);
            text.Write('"');
        }

        static void Chunk(TextWriter text, string value, int start, int count)
        {
            if (count == 0) return;
            if (count == value.Length) { text.Write(value); return; }
            text.Write(value.Substring(start, count));
        }

        public static object Parse(string text)
        {
            var reader = new Reader(text);
            reader.SkipSpace();
            object value = reader.Value(0);
            reader.SkipSpace();
            if (!reader.AtEnd) throw reader.Error("unexpected text after the value");
            return value;
        }

        sealed class Reader
        {
            const int MaxDepth = 512;
            readonly string text;
            int at;

            public Reader(string text) { this.text = text ?? ""; }
            public bool AtEnd { get { return at >= text.Length; } }

            public FormatException Error(string what)
            {
                return new FormatException("Invalid JSON at character " + at + ": " + what + ".");
            }

            public void SkipSpace()
            {
                while (at < text.Length && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) at++;
            }

            public object Value(int depth)
            {
                if (depth > MaxDepth) throw Error("nesting too deep");
                if (AtEnd) throw Error("missing value");
                char c = text[at];
                if (c == '{') return Object(depth);
                if (c == '[') return Array(depth);
                if (c == '"') return String();
                if (Literal("true")) return true;
                if (Literal("false")) return false;
                if (Literal("null")) return null;
                return NumberValue();
            }

            bool Literal(string word)
            {
                if (string.CompareOrdinal(text, at, word, 0, word.Length) != 0) return false;
                at += word.Length;
                return true;
            }

            JsonObject Object(int depth)
            {
                var obj = new JsonObject();
                at++;
                SkipSpace();
                if (!AtEnd && text[at] == '}') { at++; return obj; }
                while (true)
                {
                    SkipSpace();
                    if (AtEnd || text[at] != '"') throw Error("expected a key");
                    string key = String();
                    SkipSpace();
                    if (AtEnd || text[at] != ':') throw Error("expected ':'");
                    at++;
                    SkipSpace();
                    obj[key] = Value(depth + 1);
                    SkipSpace();
                    if (AtEnd) throw Error("unterminated object");
                    if (text[at] == ',') { at++; continue; }
                    if (text[at] == '}') { at++; return obj; }
                    throw Error("expected ',' or '}'");
                }
            }

            List<object> Array(int depth)
            {
                var list = new List<object>();
                at++;
                SkipSpace();
                if (!AtEnd && text[at] == ']') { at++; return list; }
                while (true)
                {
                    SkipSpace();
                    list.Add(Value(depth + 1));
                    SkipSpace();
                    if (AtEnd) throw Error("unterminated array");
                    if (text[at] == ',') { at++; continue; }
                    if (text[at] == ']') { at++; return list; }
                    throw Error("expected ',' or ']'");
                }
            }

            string String()
            {
                at++;
                var value = new StringBuilder();
                while (true)
                {
                    if (AtEnd) throw Error("unterminated string");
                    char c = text[at++];
                    if (c == '"') return value.ToString();
                    if (c < 0x20) throw Error("control character in a string");
                    if (c != '\\') { value.Append(c); continue; }
                    if (AtEnd) throw Error("unterminated escape");
                    char e = text[at++];
                    switch (e)
                    {
                        case '"': value.Append('"'); break;
                        case '\\': value.Append('\\'); break;
                        case '/': value.Append('/'); break;
                        case 'b': value.Append('\b'); break;
                        case 'f': value.Append('\f'); break;
                        case 'n': value.Append('\n'); break;
                        case 'r': value.Append('\r'); break;
                        case 't': value.Append('\t'); break;
                        case 'u':
                            int code;
                            if (at + 4 > text.Length || !int.TryParse(text.Substring(at, 4), NumberStyles.AllowHexSpecifier, CultureInfo.InvariantCulture, out code))
                                throw Error("bad \\u escape");
                            value.Append((char)code);
                            at += 4;
                            break;
                        default: throw Error("unknown escape");
                    }
                }
            }

            object NumberValue()
            {
                int start = at;
                if (at < text.Length && text[at] == '-') at++;
                while (at < text.Length && "0123456789+-.eE".IndexOf(text[at]) >= 0) at++;
                string number = text.Substring(start, at - start);
                if (number.Length == 0 || number == "-") throw Error("unexpected character");
                long whole;
                if (number.IndexOfAny(new[] { '.', 'e', 'E' }) < 0 &&
                    long.TryParse(number, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out whole))
                    return whole;
                double real;
                if (!double.TryParse(number, NumberStyles.Float, CultureInfo.InvariantCulture, out real)) throw Error("bad number");
                return real;
            }
        }
    }
}
