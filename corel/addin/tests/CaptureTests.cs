// ADD: capture through the fake CorelDRAW, the source SVG, the duplicate guard and the queue.
using System;
using System.Collections.Generic;
using System.IO;

namespace BrennholtCorelToolbar014.Tests
{
    public static class CaptureTests
    {
        public static FakeApp Drawing(int unit, params FakeShape[] selected)
        {
            var document = new FakeDocument("C:\\Jobs\\Sign.cdr") { Unit = unit };
            var app = new FakeApp(document);
            foreach (FakeShape shape in selected) { document.Add(shape); app.Selection.Items.Add(shape); }
            return app;
        }

        // A host whose desktop start goes to a recording shell.
        public static BridgeHost Host(TestHome home, FakeApp app, List<string> started = null)
        {
            string exe = Path.Combine(home.Root, "Brennholt.exe");
            File.WriteAllText(exe, "");
            File.WriteAllText(Path.Combine(home.Services.AddinFolder, "desktop-target.txt"), "exe=" + exe + "\n");
            home.Services.ShellStart = (file, folder) => { if (started != null) started.Add(file); };
            return new BridgeHost(app, home.Services, new HostProcessState());
        }

        static List<object> Objects(JsonObject request) { return (List<object>)request["objects"]; }
        static JsonObject Obj(JsonObject request, int i) { return (JsonObject)Objects(request)[i]; }
        static double Num(object value) { return Convert.ToDouble(value); }

        // The same tree, numbers equal to 1e-9.
        static bool Same(object a, object b)
        {
            if (a is double || a is long) return (b is double || b is long) && Math.Abs(Num(a) - Num(b)) < 1e-9;
            var oa = a as JsonObject;
            if (oa != null)
            {
                var ob = b as JsonObject;
                if (ob == null || ob.Count != oa.Count) return false;
                for (int i = 0; i < oa.Count; i++) if (oa[i].Key != ob[i].Key || !Same(oa[i].Value, ob[i].Value)) return false;
                return true;
            }
            if (a is double[]) a = new List<object>(Array.ConvertAll((double[])a, v => (object)v));
            if (b is double[]) b = new List<object>(Array.ConvertAll((double[])b, v => (object)v));
            var la = a as List<object>;
            if (la != null)
            {
                var lb = b as List<object>;
                if (lb == null || lb.Count != la.Count) return false;
                for (int i = 0; i < la.Count; i++) if (!Same(la[i], lb[i])) return false;
                return true;
            }
            return Equals(a, b);
        }

        static JsonObject Capture(TestHome home, FakeApp app)
        {
            return SelectionCapture.CaptureCanonicalRequest(app, new Language { Code = "en" }, home.Services);
        }

        public static void Register(List<KeyValuePair<string, Action>> tests)
        {
            tests.Add(new KeyValuePair<string, Action>("compound curves split into one record per non-empty subpath", () =>
            {
                using (var home = new TestHome())
                {
                    FakeShape letter = FakeShape.Polygon(new double[] { 0, 0, 30, 0, 30, 40, 0, 40 }, new double[] { 5, 5, 10, 5, 10, 10 },
                                                         new double[] { 15, 20, 25, 20, 25, 30 });
                    JsonObject request = Capture(home, Drawing(CorelConstants.UnitMillimeter, letter));
                    Check.Equal(3, Objects(request).Count, "records");
                    for (int i = 0; i < 3; i++)
                    {
                        JsonObject record = Obj(request, i);
                        Check.Equal((long)(i + 1), (long)record["corel_subpath_index"], "subpath index");
                        Check.Equal(true, (bool)record["corel_split_from_compound"], "split");
                        Check.Equal("S000" + (i + 1), (string)record["id"], "id");
                        Check.Equal(Json.Write(Obj(request, 0)["design_transform"]), Json.Write(record["design_transform"]), "transform");
                        Check.Equal(Json.Write(Obj(request, 0)["bounds_mm"]), Json.Write(record["bounds_mm"]), "bounds");
                    }
                    Check.Equal("{\"x_mm\":15,\"y_mm\":20}", Json.Write(Obj(request, 0)["design_transform"]), "centre");
                    Check.Equal("SP002", (string)((JsonObject)((List<object>)Obj(request, 1)["subpaths"])[0])["id"], "subpath id");

                    FakeShape hollow = FakeShape.Rect(0, 0, 10, 10);
                    hollow.SubPaths.Add(new List<FakeSegment>());
                    JsonObject single = Capture(home, Drawing(CorelConstants.UnitMillimeter, hollow));
                    Check.Equal(1, Objects(single).Count, "empty subpath gives no record");
                    Check.Equal(1L, (long)Obj(single, 0)["corel_subpath_index"], "index");
                    Check.Equal(true, (bool)Obj(single, 0)["corel_split_from_compound"], "split of a two-subpath curve");

                    JsonObject plain = Capture(home, Drawing(CorelConstants.UnitMillimeter, FakeShape.Rect(0, 0, 10, 10)));
                    Check.Equal(false, (bool)Obj(plain, 0)["corel_split_from_compound"], "single subpath");
                    Check.Equal("native_curve", (string)Obj(plain, 0)["source_geometry_mode"], "mode");
                }
            }));

            tests.Add(new KeyValuePair<string, Action>("a rectangle is read through a duplicate that is deleted again", () =>
            {
                using (var home = new TestHome())
                {
                    FakeApp app = Drawing(CorelConstants.UnitMillimeter, FakeShape.RectangleObject(10, 10, 20, 10));
                    app.Document.ReferencePoint = 4;
                    JsonObject request = Capture(home, app);
                    Check.Equal("temporary_curve_proxy", (string)Obj(request, 0)["source_geometry_mode"], "mode");
                    Check.Equal(1, app.Document.Shapes.Count, "shapes left in the document");
                    Check.Equal(4, app.Document.ReferencePoint, "reference point");
                    Check.Equal("[[-10,-5],[10,-5]]", Json.Write(new List<object> { ((JsonObject)((List<object>)((JsonObject)((List<object>)Obj(request, 0)["subpaths"])[0])["segments"])[0])["p0"],
                                                                                  ((JsonObject)((List<object>)((JsonObject)((List<object>)Obj(request, 0)["subpaths"])[0])["segments"])[0])["p1"] }), "first segment");
                }
            }));

            tests.Add(new KeyValuePair<string, Action>("groups give their top-level key; 65 levels fail and write nothing", () =>
            {
                using (var home = new TestHome())
                {
                    FakeShape inner = FakeShape.Rect(0, 0, 5, 5);
                    JsonObject request = Capture(home, Drawing(CorelConstants.UnitMillimeter, FakeShape.Rect(20, 0, 5, 5),
                                                               FakeShape.Group(FakeShape.Group(inner))));
                    Check.Equal("", (string)Obj(request, 0)["source_group"], "curve on its own");
                    Check.Equal("G2", (string)Obj(request, 1)["source_group"], "curve in a group in a group");
                    Check.True(((string)request["source_svg"]).Contains("data-brennholt-corel-group=\"G2\""), "group in the SVG");

                    FakeShape deep = FakeShape.Rect(0, 0, 5, 5);
                    for (int i = 0; i < 65; i++) deep = FakeShape.Group(deep);
                    FakeApp app = Drawing(CorelConstants.UnitMillimeter, deep);
                    app.Document.ReferencePoint = 4;
                    BridgeHost host = Host(home, app);
                    host.OnPluginCommand(PluginCommands.AddSelection);
                    Check.Equal("Brennholt — Corel Connector: Source grouping exceeds 64 levels.", string.Join("\n", home.Messages), "message");
                    Check.True(!home.Has(BridgeFiles.Pending), "nothing written");
                    Check.Equal(4, app.Document.ReferencePoint, "reference point after a failure");

                    FakeShape ok = FakeShape.Rect(0, 0, 5, 5);
                    for (int i = 0; i < 64; i++) ok = FakeShape.Group(ok);
                    Check.Equal(1, Objects(Capture(home, Drawing(CorelConstants.UnitMillimeter, ok))).Count, "64 levels pass");
                }
            }));

            tests.Add(new KeyValuePair<string, Action>("an inch document gives the millimetre document's record", () =>
            {
                using (var home = new TestHome())
                {
                    Func<FakeShape> shape = () =>
                    {
                        FakeShape s = FakeShape.Polygon(new double[] { 1, 2, 40, 2, 40, 30 });
                        s.SubPaths[0][1].Cubic = true;
                        s.SubPaths[0][1].C1X = 41; s.SubPaths[0][1].C1Y = 10; s.SubPaths[0][1].C2X = 42; s.SubPaths[0][1].C2Y = 20;
                        s.OutlineValue.OutlineType = 1; s.OutlineValue.WidthMm = 0.5;
                        return s;
                    };
                    JsonObject mm = Capture(home, Drawing(CorelConstants.UnitMillimeter, shape()));
                    JsonObject inch = Capture(home, Drawing(CorelConstants.UnitInch, shape()));
                    Check.True(Same(mm["objects"], inch["objects"]), "objects: " + Json.Write(mm["objects"]) + " vs " + Json.Write(inch["objects"]));
                    Check.Equal((string)mm["source_svg"], (string)inch["source_svg"], "source SVG");
                    Check.Near(0.5, Num(((JsonObject)Obj(mm, 0)["visual_style"])["stroke_width_mm"]), 1e-9, "outline width");
                }
            }));

            tests.Add(new KeyValuePair<string, Action>("the source SVG frames the selection with a 5 mm margin", () =>
            {
                using (var home = new TestHome())
                {
                    FakeShape curve = FakeShape.Rect(100, 200, 20, 10);
                    curve.FillValue.Color = new FakeColor { R = 300, G = -4, B = 0 };
                    curve.OutlineValue.OutlineType = 1;
                    curve.OutlineValue.ColorValue = new FakeColor { R = 255, G = 0, B = 0 };
                    JsonObject request = Capture(home, Drawing(CorelConstants.UnitMillimeter, curve));
                    string svg = (string)request["source_svg"];
                    Check.True(svg.StartsWith("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" viewBox=\"0 0 30 20\" width=\"30mm\" height=\"20mm\" " +
                                              "data-brennholt-corel-content-width-mm=\"20\" data-brennholt-corel-content-height-mm=\"10\">"), svg);
                    Check.True(svg.Contains("<path data-velmora-corel-id=\"S0001\" data-brennholt-corel-group=\"\" data-velmora-corel-index=\"1\" " +
                                            "transform=\"translate(15 10)\" fill=\"#FF0000\" stroke=\"none\" data-brennholt-corel-outline=\"#FF0000\""), svg);
                    Check.True(svg.Contains(" fill-rule=\"evenodd\" d=\"M -10 -5 L 10 -5 L 10 5 L -10 5 L -10 -5 Z \"/></svg>"), svg);
                    JsonObject style = (JsonObject)Obj(request, 0)["visual_style"];
                    Check.Equal("#FF0000", (string)style["stroke"], "stroke");
                    Check.Equal("{\"x\":15,\"y\":10}", Json.Write(Obj(request, 0)["svg_center_mm"]), "centre in the SVG");
                    Check.Equal("0", SourceSvg.Number(-1e-12), "tiny");
                    Check.Equal("0.1234567891", SourceSvg.Number(0.12345678912), "ten decimals");
                    Check.Equal("-2.5", SourceSvg.Number(-2.5), "negative");
                    Check.Equal("Sign.cdr_selection.svg", (string)request["source_name"], "source name");
                    Check.Equal("brennholt-canonical-geometry/0.7-corel-subpaths,coreldraw,mm,modern-addon,x64",
                                string.Join(",", request["protocol"], request["source"], request["units"], request["adapter"], request["process_bitness"]), "header");
                }
            }));

            tests.Add(new KeyValuePair<string, Action>("ADD twice within 1.8 s sends once; a waiting record queues the next ones", () =>
            {
                using (var home = new TestHome())
                {
                    var started = new List<string>();
                    FakeApp app = Drawing(CorelConstants.UnitMillimeter, FakeShape.Rect(0, 0, 10, 10));
                    BridgeHost host = Host(home, app, started);
                    host.OnPluginCommand(PluginCommands.AddSelection);
                    string first = home.Read(BridgeFiles.Pending);
                    home.Now = home.Now.AddMilliseconds(1700);
                    host.OnPluginCommand(PluginCommands.AddSelection);
                    Check.Equal(0, host.Publisher.Queued, "second press within 1.8 s is dropped");
                    Check.Equal(first, home.Read(BridgeFiles.Pending), "the record stays");
                    Check.Equal(1, started.Count, "desktop started once");
                    Check.Equal(0, home.Messages.Count, "no message");

                    home.Now = home.Now.AddMilliseconds(200);
                    host.OnPluginCommand(PluginCommands.AddSelection);
                    app.Selection.Items[0] = app.Document.Add(FakeShape.Rect(0, 0, 20, 20));
                    host.OnPluginCommand(PluginCommands.AddSelection);
                    Check.Equal(2, host.Publisher.Queued, "two records queued behind the waiting one");
                    host.Tick();
                    Check.Equal(first, home.Read(BridgeFiles.Pending), "nothing goes out while pending.json waits");
                    File.Delete(home.File(BridgeFiles.Pending));
                    host.Tick();
                    string second = home.Read(BridgeFiles.Pending);
                    Check.True(second.Contains("\"width\":10"), "oldest first");
                    host.Tick();
                    Check.Equal(second, home.Read(BridgeFiles.Pending), "one per tick, only after acknowledgement");
                    File.Delete(home.File(BridgeFiles.Pending));
                    host.Tick();
                    Check.True(home.Read(BridgeFiles.Pending).Contains("\"width\":20"), "then the newer one");
                    Check.True(!home.Has(BridgeFiles.PendingTemp), "no temporary file left");
                    string guard = File.ReadAllText(home.File(BridgeFiles.AddGuard));
                    Check.True(System.Text.RegularExpressions.Regex.IsMatch(guard, "^[0-9]+\\|[0-9A-F]{64}$"), guard);
                }
            }));

            tests.Add(new KeyValuePair<string, Action>("capture refuses an empty selection and unreadable geometry", () =>
            {
                using (var home = new TestHome())
                {
                    Check.Equal("No Corel document is open.", Check.Throws(() => Capture(home, new FakeApp(null))), "no document");
                    Check.Equal("Nothing is selected.", Check.Throws(() => Capture(home, Drawing(CorelConstants.UnitMillimeter))), "empty");
                    var blank = new FakeShape { ShapeType = 1 };
                    FakeApp app = Drawing(CorelConstants.UnitMillimeter, blank);
                    Check.Equal("Could not capture canonical geometry.", Check.Throws(() => Capture(home, app)), "no curve");
                    Check.Equal(1, app.Document.Shapes.Count, "the failed duplicate is deleted");
                }
            }));
        }
    }
}
