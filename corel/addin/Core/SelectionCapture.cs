// Turns the current CorelDRAW selection into one selection record: one object record per
// non-empty subpath of every leaf shape, read node by node from CorelDRAW's curves in
// millimetres, with the leaf's centre, size, style and group, plus a source SVG of the
// same contours. Shapes that are not curves are read through a converted duplicate that
// is deleted again; the document's reference point is put back on every path.
using System;
using System.Collections.Generic;
using System.Globalization;

namespace BrennholtCorelToolbar014
{
    public sealed class CaptureError : Exception
    {
        public CaptureError(string message) : base(message) { }
    }

    public sealed class CaptureLeaf
    {
        public ICorelShape Shape;
        public string GroupKey;
    }

    public static class SelectionCapture
    {
        public const string Protocol = "brennholt-canonical-geometry/0.7-corel-subpaths";
        public const string TooDeep = "Source grouping exceeds 64 levels.";
        public const string NoCurveAfterConvert = "ConvertToCurves produced no Curve.";
        public const int MaxDepth = 64;

        public static JsonObject CaptureCanonicalRequest(ICorelApp app, Language language, HostServices services)
        {
            ICorelDocument document = app.ActiveDocument;
            if (document == null) throw new CaptureError(language.Tr("Немає відкритого документа.", "No Corel document is open."));
            ICorelShapeRange selection = app.ActiveSelectionRange;
            int count = selection == null ? 0 : selection.Count;
            if (count == 0) throw new CaptureError(language.Tr("Нічого не виділено.", "Nothing is selected."));

            var objects = new List<object>();
            int savedReference = document.ReferencePoint;
            try
            {
                document.ReferencePoint = CorelConstants.ReferenceCenter;
                double k = app.ConvertUnits(1, document.Unit, CorelConstants.UnitMillimeter);
                var leaves = new List<CaptureLeaf>();
                for (int i = 1; i <= count; i++)
                    CollectCaptureLeaves(selection.Item(i), leaves, "", "G" + i.ToString(CultureInfo.InvariantCulture), 0);
                int running = 0;
                for (int n = 0; n < leaves.Count; n++)
                    running = CaptureLeaf(leaves[n], n + 1, k, running, objects);
            }
            finally
            {
                BridgeFiles.Try(() => document.ReferencePoint = savedReference);
            }
            if (objects.Count == 0)
                throw new CaptureError(language.Tr("Не вдалося отримати canonical geometry.", "Could not capture canonical geometry."));

            string svg = SourceSvg.BuildSourceSvg(objects);
            string name = BridgeFiles.DocumentName(document);
            var request = new JsonObject();
            request["protocol"] = Protocol;
            request["session_id"] = NewSessionId(services.UtcNow());
            request["source"] = "coreldraw";
            request["document_name"] = name;
            request["source_document_name"] = name;
            request["source_name"] = name + "_selection.svg";
            request["units"] = "mm";
            request["corel_version"] = CorelVersion(app);
            request["adapter"] = "modern-addon";
            request["process_id"] = (long)services.ProcessId;
            request["process_path"] = services.ProcessPath ?? "";
            request["process_bitness"] = services.Is64BitProcess ? "x64" : "x86";
            request["objects"] = objects;
            request["source_svg"] = svg;
            return request;
        }

        public static string CorelVersion(ICorelApp app)
        {
            string version = BridgeFiles.SafeRead(() => app.Version);
            return version ?? "?";
        }

        public static string NewSessionId(DateTime utcNow)
        {
            return utcNow.ToString("yyyyMMddHHmmssfff", CultureInfo.InvariantCulture) + "_" + Guid.NewGuid().ToString("N").Substring(0, 8);
        }

        // Reads one leaf and appends its records; a leaf that cannot be read is dropped.
        static int CaptureLeaf(CaptureLeaf leaf, int leafIndex, double k, int running, List<object> objects)
        {
            ICorelShape duplicate = null;
            try
            {
                ICorelCurve curve = BridgeFiles.SafeRead(() => leaf.Shape.Curve);
                ICorelShape source = leaf.Shape;
                bool proxy = curve == null;
                if (proxy)
                {
                    duplicate = leaf.Shape.Duplicate();
                    duplicate.ConvertToCurves();
                    curve = BridgeFiles.SafeRead(() => duplicate.Curve);
                    if (curve == null) throw new CaptureError(NoCurveAfterConvert);
                    source = duplicate;
                }
                List<JsonObject> records = ExtractCanonicalSubpathObjects(source, curve, k, proxy, leafIndex);
                JsonObject style = CaptureVisualStyle(leaf.Shape);
                foreach (JsonObject record in records)
                {
                    running++;
                    record["id"] = "S" + running.ToString("0000", CultureInfo.InvariantCulture);
                    record["source_index"] = (long)running;
                    record["visual_style"] = style;
                    record["source_group"] = leaf.GroupKey;
                    objects.Add(record);
                }
            }
            catch (Exception) { }
            finally
            {
                if (duplicate != null) BridgeFiles.Try(duplicate.Delete);
            }
            return running;
        }

        public static void CollectCaptureLeaves(ICorelShape shape, List<CaptureLeaf> leaves, string groupKey, string rootKey, int depth)
        {
            if (shape == null) return;
            if (depth > MaxDepth) throw new CaptureError(TooDeep);
            bool group = BridgeFiles.SafeRead(() => shape.Type) == CorelConstants.ShapeGroup;
            if (group && groupKey.Length == 0) groupKey = rootKey;
            bool hasCurve = BridgeFiles.SafeRead(() => shape.Curve) != null;
            if (!hasCurve)
            {
                int children;
                ICorelShapes shapes = null;
                try
                {
                    shapes = shape.Shapes;
                    children = shapes == null ? 0 : shapes.Count;
                }
                catch (Exception)
                {
                    if (group) throw;
                    children = 0;
                }
                if (children > 0)
                {
                    for (int i = 1; i <= children; i++)
                        CollectCaptureLeaves(shapes.Item(i), leaves, groupKey, rootKey, depth + 1);
                    return;
                }
            }
            leaves.Add(new CaptureLeaf { Shape = shape, GroupKey = groupKey });
        }

        public static List<JsonObject> ExtractCanonicalSubpathObjects(ICorelShape shape, ICorelCurve curve, double k, bool proxy, int leafIndex)
        {
            double x = shape.PositionX * k, y = shape.PositionY * k;
            double width = Math.Abs(shape.SizeWidth) * k, height = Math.Abs(shape.SizeHeight) * k;
            int subpathCount = curve.SubPathCount;
            var records = new List<JsonObject>();
            for (int s = 1; s <= subpathCount; s++)
            {
                ICorelSubPath subpath = curve.SubPath(s);
                int segmentCount = subpath.SegmentCount;
                if (segmentCount == 0) continue;
                var segments = new List<object>();
                for (int g = 1; g <= segmentCount; g++)
                {
                    ICorelSegment segment = subpath.Segment(g);
                    var record = new JsonObject();
                    bool cubic = segment.Type == CorelConstants.SegmentCurve;
                    record["type"] = cubic ? "cubic" : "line";
                    record["p0"] = Point(segment.StartNode.PositionX, segment.StartNode.PositionY, k, x, y);
                    if (cubic)
                    {
                        record["c1"] = Point(segment.StartingControlPointX, segment.StartingControlPointY, k, x, y);
                        record["c2"] = Point(segment.EndingControlPointX, segment.EndingControlPointY, k, x, y);
                    }
                    record["p1"] = Point(segment.EndNode.PositionX, segment.EndNode.PositionY, k, x, y);
                    segments.Add(record);
                }
                var subpathRecord = new JsonObject();
                subpathRecord["id"] = "SP" + s.ToString("000", CultureInfo.InvariantCulture);
                subpathRecord["closed"] = BridgeFiles.SafeRead(() => subpath.Closed);
                subpathRecord["segments"] = segments;

                var transform = new JsonObject();
                transform["x_mm"] = x;
                transform["y_mm"] = y;
                var bounds = new JsonObject();
                bounds["width"] = width;
                bounds["height"] = height;
                var obj = new JsonObject();
                obj["id"] = "";
                obj["source_index"] = 0L;
                obj["source_geometry_mode"] = proxy ? "temporary_curve_proxy" : "native_curve";
                obj["design_transform"] = transform;
                obj["bounds_mm"] = bounds;
                obj["subpaths"] = new List<object> { subpathRecord };
                obj["corel_leaf_index"] = (long)leafIndex;
                obj["corel_subpath_index"] = (long)s;
                obj["corel_split_from_compound"] = subpathCount > 1;
                records.Add(obj);
            }
            return records;
        }

        // A point as a bare pair: a large selection holds hundreds of thousands of them.
        static double[] Point(double px, double py, double k, double x, double y)
        {
            return new[] { px * k - x, py * k - y };
        }

        public static JsonObject CaptureVisualStyle(ICorelShape shape)
        {
            var style = new JsonObject();
            style["fill"] = "#000000";
            style["fill_mode"] = "fallback";
            style["stroke"] = "none";
            style["stroke_width_mm"] = 0.0;
            style["outline_present"] = false;
            try
            {
                ICorelOutline outline = shape.Outline;
                int type = outline.Type;
                style["outline_type"] = (long)type;
                if (type != CorelConstants.OutlineNone)
                {
                    style["outline_present"] = true;
                    style["stroke"] = CorelColorToHex(outline.Color);
                    // Taken as points; whether CorelDRAW reports this width in points or in
                    // document units is not settled for every version.
                    style["stroke_width_mm"] = Math.Max(0.001, outline.Width * 25.4 / 72.0);
                    BridgeFiles.Try(() => style["outline_color_type"] = (long)outline.Color.Type);
                    BridgeFiles.Try(() => style["outline_color_name"] = outline.Color.Name);
                }
            }
            catch (Exception) { }
            try
            {
                ICorelFill fill = shape.Fill;
                int type = fill.Type;
                style["fill_type"] = (long)type;
                if (type == CorelConstants.FillNone) { style["fill"] = "none"; style["fill_mode"] = "none"; }
                else if (type == CorelConstants.FillUniform) { style["fill"] = CorelColorToHex(fill.UniformColor); style["fill_mode"] = "uniform"; }
                else { style["fill"] = "#000000"; style["fill_mode"] = "complex-fallback"; }
            }
            catch (Exception) { }
            return style;
        }

        public static string CorelColorToHex(ICorelColor color)
        {
            try
            {
                ICorelColor copy = color.GetCopy();
                copy.ConvertToRGB();
                return "#" + Channel(copy.RGBRed) + Channel(copy.RGBGreen) + Channel(copy.RGBBlue);
            }
            catch (Exception) { return "#000000"; }
        }

        static string Channel(int value)
        {
            return Math.Max(0, Math.Min(255, value)).ToString("X2", CultureInfo.InvariantCulture);
        }
    }
}
