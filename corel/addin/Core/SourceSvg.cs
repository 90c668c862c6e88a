// The source SVG of a selection record: one path per object record, each translated to
// where its leaf's centre stands inside a 5 mm margin. Coordinates keep CorelDRAW's upward
// y, so the picture is the vertical mirror image of the selection; the workbench reflects
// an SVG without a y-axis marker when it loads it.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;

namespace BrennholtCorelToolbar014
{
    public static class SourceSvg
    {
        const double Margin = 5;
        const double MinPage = 10;
        static readonly char[] Special = { '&', '"', '<', '>' };

        public static string BuildSourceSvg(List<object> objects)
        {
            double minX = double.MaxValue, minY = double.MaxValue, maxX = double.MinValue, maxY = double.MinValue;
            foreach (JsonObject record in objects)
            {
                double x, y, w, h;
                Frame(record, out x, out y, out w, out h);
                minX = Math.Min(minX, x - w / 2); minY = Math.Min(minY, y - h / 2);
                maxX = Math.Max(maxX, x + w / 2); maxY = Math.Max(maxY, y + h / 2);
            }
            double cw = Math.Max(0, maxX - minX), ch = Math.Max(0, maxY - minY);
            double pageW = Math.Max(MinPage, cw + 2 * Margin), pageH = Math.Max(MinPage, ch + 2 * Margin);

            // One buffer sized for the usual path lengths: growing in small pieces is slow on mono.
            var svg = new StringBuilder(1024 + objects.Count * 1024);
            svg.Append("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"");
            Attr(svg, "viewBox", "0 0 " + Number(pageW) + " " + Number(pageH));
            Attr(svg, "width", Number(pageW) + "mm");
            Attr(svg, "height", Number(pageH) + "mm");
            Attr(svg, "data-brennholt-corel-content-width-mm", Number(cw));
            Attr(svg, "data-brennholt-corel-content-height-mm", Number(ch));
            svg.Append('>');
            foreach (JsonObject record in objects)
            {
                double x, y, w, h;
                Frame(record, out x, out y, out w, out h);
                double cx = x - minX + Margin, cy = y - minY + Margin;
                var center = new JsonObject();
                center["x"] = cx;
                center["y"] = cy;
                record["svg_center_mm"] = center;

                var style = record["visual_style"] as JsonObject ?? new JsonObject();
                string fill = (style["fill"] as string) ?? "#000000";
                svg.Append("<path");
                Attr(svg, "data-velmora-corel-id", (string)record["id"]);
                Attr(svg, "data-brennholt-corel-group", (record["source_group"] as string) ?? "");
                Attr(svg, "data-velmora-corel-index", Convert.ToInt64(record["source_index"]).ToString(CultureInfo.InvariantCulture));
                Attr(svg, "transform", "translate(" + Number(cx) + " " + Number(cy) + ")");
                Attr(svg, "fill", fill);
                Attr(svg, "stroke", "none");
                Attr(svg, "data-brennholt-corel-outline", (style["stroke"] as string) ?? "none");
                Attr(svg, "data-brennholt-corel-outline-width-mm", Number(Math.Max(0, style.Has("stroke_width_mm") ? Convert.ToDouble(style["stroke_width_mm"]) : 0)));
                Attr(svg, "data-brennholt-corel-fill", fill);
                Attr(svg, "data-brennholt-corel-fill-mode", (style["fill_mode"] as string) ?? "fallback");
                Attr(svg, "fill-rule", "evenodd");
                svg.Append(" d=\"");
                PathData(svg, (JsonObject)((List<object>)record["subpaths"])[0]);
                svg.Append('"');
                svg.Append("/>");
            }
            svg.Append("</svg>");
            return svg.ToString();
        }

        static void Frame(JsonObject record, out double x, out double y, out double w, out double h)
        {
            var transform = (JsonObject)record["design_transform"];
            var bounds = (JsonObject)record["bounds_mm"];
            x = Convert.ToDouble(transform["x_mm"]); y = Convert.ToDouble(transform["y_mm"]);
            w = Convert.ToDouble(bounds["width"]); h = Convert.ToDouble(bounds["height"]);
        }

        // Path data holds only digits, signs, dots, blanks and letters: nothing to escape.
        static void PathData(StringBuilder d, JsonObject subpath)
        {
            var segments = (List<object>)subpath["segments"];
            bool first = true;
            foreach (JsonObject segment in segments)
            {
                if (first) { d.Append("M "); Pair(d, segment["p0"]); first = false; }
                if ((string)segment["type"] == "cubic")
                {
                    d.Append("C ");
                    Pair(d, segment["c1"]); Pair(d, segment["c2"]); Pair(d, segment["p1"]);
                }
                else
                {
                    d.Append("L ");
                    Pair(d, segment["p1"]);
                }
            }
            if (Equals(subpath["closed"], true)) d.Append("Z ");
        }

        static void Pair(StringBuilder d, object point)
        {
            var pair = (double[])point;
            DecimalText.Append(d, pair[0]);
            d.Append(' ');
            DecimalText.Append(d, pair[1]);
            d.Append(' ');
        }

        public static string Number(double value) { return DecimalText.Format(value); }

        static void Attr(StringBuilder svg, string name, string value)
        {
            svg.Append(' ').Append(name).Append("=\"").Append(Escape(value)).Append('"');
        }

        public static string Escape(string value)
        {
            if (value.IndexOfAny(Special) < 0) return value;
            return value.Replace("&", "&amp;").Replace("\"", "&quot;").Replace("<", "&lt;").Replace(">", "&gt;");
        }
    }
}
