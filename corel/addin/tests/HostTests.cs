// The host: the command bar across runs and host instances, language following, command
// state, AREA / PERIMETER / COUNT and the bridge folder.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;

namespace BrennholtCorelToolbar014.Tests
{
    public static class HostTests
    {
        static string Captions(FakeBar bar)
        {
            var captions = new List<string>();
            foreach (FakeControl control in bar.ControlList.Items) captions.Add(control.Caption);
            return string.Join(",", captions);
        }

        public static void Register(List<KeyValuePair<string, Action>> tests)
        {
            tests.Add(new KeyValuePair<string, Action>("JSON text reads back and numbers keep ten decimals", () =>
            {
                const string text = "{\"a\":\"q\\\"\\\\\\n\\u0001\\u00e9<\",\"b\":[1,-2.5,true,null,{}],\"c\":12345678901234}";
                Check.Equal(text.Replace("\\u00e9", "\u00e9"), Json.Write(Json.Parse(text)), "round trip");
                Check.Equal("ab", (string)((JsonObject)Json.Parse(" {\"a\" : \"ab\"} "))["a"], "spaces");
                foreach (string bad in new[] { "{\"a\":}", "[1,]", "{} x", "\"\\x\"", "" })
                    Check.True(Check.Throws(() => Json.Parse(bad)).StartsWith("Invalid JSON"), "refused: " + bad);
                var cases = new[] { new object[] { 0.1 + 0.2, "0.3" }, new object[] { -1e-11, "0" }, new object[] { 123456789012.5, "123456789012.5" },
                                    new object[] { -0.00000000015, "-0.0000000002" }, new object[] { 2.0, "2" }, new object[] { 1e-10, "0.0000000001" } };
                foreach (object[] c in cases) Check.Equal((string)c[1], DecimalText.Format((double)c[0]), "number " + c[1]);
            }));

            tests.Add(new KeyValuePair<string, Action>("the first host builds one bar; a second host only removes duplicate bars", () =>
            {
                using (var home = new TestHome())
                {
                    FakeApp app = CaptureTests.Drawing(CorelConstants.UnitMillimeter);
                    Directory.CreateDirectory(Path.Combine(home.Services.AddinFolder, "icons"));
                    foreach (string icon in new[] { "brennholt.bmp", "add.bmp", "perimeter.bmp", "count.bmp" })
                        File.WriteAllText(Path.Combine(Path.Combine(home.Services.AddinFolder, "icons"), icon), "");
                    File.WriteAllText(Path.Combine(home.Services.AddinFolder, "version.txt"), " Brennholt Corel Bridge 0.15.25-install \n");
                    var process = new HostProcessState();
                    var first = new BridgeHost(app, home.Services, process);
                    first.OnLoaded();
                    Check.Equal(1, app.Bars.Bars.Count, "bars");
                    FakeBar bar = app.Bars.Bars[0];
                    Check.Equal("Brennholt · Bridge vBrennholt Corel Bridge 0.15.25-install,ДОДАТИ,ПЛОЩА,ПЕРИМЕТР,КІЛЬКІСТЬ", Captions(bar), "buttons");
                    Check.Equal("Brennholt.AddSelection|Додати в Brennholt|Додає поточне виділення в Brennholt", app.Registered[0], "registration order");
                    Check.Equal(5, app.Registered.Count, "registered");
                    Check.Equal(null, bar.ControlList.Items[2].Icon, "AREA without its icon");
                    Check.True(bar.ControlList.Items[1].Icon.EndsWith("add.bmp"), "ADD icon");
                    Check.Equal("118,62,58,82,72", string.Join(",", bar.ControlList.Items.ConvertAll(c => c.Width.ToString())), "widths");
                    Check.Equal(PluginCommands.PluginCategory, bar.ControlList.Items[0].Category, "category");

                    app.Bars.Add("BRENNHOLT", 1, false);
                    var second = new BridgeHost(app, home.Services, process);
                    second.OnLoaded();
                    Check.Equal(1, app.Bars.Bars.Count, "duplicate bar removed");
                    Check.Equal(5, app.Registered.Count, "nothing registered twice");
                    Check.Equal(5, bar.ControlList.Count, "no new buttons");
                }
            }));

            tests.Add(new KeyValuePair<string, Action>("an earlier run's bar is reused; untagged buttons are found by their texts", () =>
            {
                using (var home = new TestHome())
                {
                    FakeApp app = CaptureTests.Drawing(CorelConstants.UnitMillimeter);
                    var bar = (FakeBar)app.Bars.Add("Brennholt", 1, false);
                    bar.ControlList.Items.Add(new FakeControl { Owner = bar.ControlList, Tag = "brennholt.area", Caption = "x" });
                    bar.ControlList.Items.Add(new FakeControl { Owner = bar.ControlList, Caption = "add" });
                    bar.ControlList.Items.Add(new FakeControl { Owner = bar.ControlList, ToolTipText = "Додати виділене в Brennholt" });
                    bar.ControlList.Items.Add(new FakeControl { Owner = bar.ControlList, DescriptionText = "Open Brennholt" });
                    bar.ControlList.Items.Add(new FakeControl { Owner = bar.ControlList, Caption = "Other" });
                    new BridgeHost(app, home.Services, new HostProcessState()).OnLoaded();
                    Check.Equal(1, app.Bars.Bars.Count, "one bar");
                    Check.Equal("ПЛОЩА,ДОДАТИ,Brennholt · Bridge vunknown,Other,ПЕРИМЕТР,КІЛЬКІСТЬ", Captions(bar), "buttons kept, duplicate ADD deleted");
                    Check.Equal("Brennholt.AddSelection", bar.ControlList.Items[1].Tag, "tag restored");
                }
            }));

            tests.Add(new KeyValuePair<string, Action>("the bar follows ui_language.txt at the next tick", () =>
            {
                using (var home = new TestHome())
                {
                    FakeApp app = CaptureTests.Drawing(CorelConstants.UnitMillimeter);
                    BridgeHost host = CaptureTests.Host(home, app);
                    host.OnLoaded();
                    string file = Language.LanguageFile(home.Services.LocalAppData);
                    Directory.CreateDirectory(Path.GetDirectoryName(file));
                    File.WriteAllText(file, " EN\r\n");
                    host.Tick();
                    FakeBar bar = app.Bars.Bars[0];
                    Check.Equal("Brennholt · Bridge vunknown,ADD,AREA,PERIMETER,COUNT", Captions(bar), "English");
                    Check.Equal("Add selection to Brennholt", bar.ControlList.Items[1].ToolTipText, "tooltip");
                    Check.True(app.Registered[0].Contains("Додати в Brennholt"), "registered captions keep the start-up language");
                    File.WriteAllText(file, "de");
                    File.SetLastWriteTimeUtc(file, DateTime.UtcNow.AddSeconds(5));
                    host.Tick();
                    Check.Equal("ДОДАТИ", bar.ControlList.Items[1].Caption, "anything but en is Ukrainian");
                }
            }));

            tests.Add(new KeyValuePair<string, Action>("AREA, PERIMETER and COUNT report the selection", () =>
            {
                using (var home = new TestHome())
                {
                    FakeApp app = CaptureTests.Drawing(CorelConstants.UnitInch, FakeShape.RectangleObject(0, 0, 100, 50));
                    BridgeHost host = CaptureTests.Host(home, app);
                    host.Language.Code = "en";
                    QuickMetrics metrics = QuickMetrics.CalculateSelection(app, host.Language);
                    Check.Equal("5000.00 мм²" + Environment.NewLine + "0.005000 м²", BridgeHost.AreaText(metrics.AreaMm2, CultureInfo.InvariantCulture), "area");
                    Check.Equal("300.00 мм" + Environment.NewLine + "0.300 м", BridgeHost.PerimeterText(metrics.PerimeterMm, CultureInfo.InvariantCulture), "perimeter");
                    Check.Equal("5000,00 мм²" + Environment.NewLine + "0,005000 м²", BridgeHost.AreaText(metrics.AreaMm2, new CultureInfo("uk-UA")), "user's culture");
                    Check.Equal(1, app.Document.Shapes.Count, "duplicate deleted");
                    host.OnPluginCommand(PluginCommands.Count);
                    Check.Equal("Brennholt — Count: 1", home.Messages[0], "count");
                    app.Selection.Items[0] = new FakeShape { ShapeType = 1, Document = app.Document };
                    host.OnPluginCommand(PluginCommands.Area);
                    Check.Equal("Brennholt: Could not read geometry.", home.Messages[1], "no geometry");
                }
            }));

            tests.Add(new KeyValuePair<string, Action>("command state and the bridge folder", () =>
            {
                using (var home = new TestHome())
                {
                    FakeApp app = CaptureTests.Drawing(CorelConstants.UnitMillimeter);
                    BridgeHost host = CaptureTests.Host(home, app);
                    bool enabled = false;
                    int check = 1;
                    host.OnUpdatePluginCommand("brennholt.addselection", ref enabled, ref check);
                    Check.Equal(false, enabled, "ADD without a selection");
                    host.OnUpdatePluginCommand(PluginCommands.OpenDesktop, ref enabled, ref check);
                    Check.Equal(true, enabled, "OpenDesktop always");
                    Check.Equal(0, check, "unchecked");
                    app.Selection.Items.Add(app.Document.Add(FakeShape.Rect(0, 0, 1, 1)));
                    host.OnUpdatePluginCommand(PluginCommands.Perimeter, ref enabled, ref check);
                    Check.Equal(true, enabled, "with a selection");

                    Check.Equal(home.Bridge, host.BridgeDir(), "plain route");
                    Check.Equal("Pkg.Family_abc!Brennholt", BridgeFiles.PackageRoute("aumid=Pkg.Family_abc!Brennholt"), "package route");
                    Check.Equal(null, BridgeFiles.PackageRoute("aumid=Pkg Family!App"), "blank in the id");
                    Check.Equal(null, BridgeFiles.PackageRoute("AUMID=Pkg!App"), "case-sensitive prefix");
                    Check.Equal(Path.Combine(home.Services.LocalAppData, "Packages/Pkg/LocalState/CorelBridge"),
                                BridgeFiles.BridgeDir("aumid=Pkg!App", home.Services), "packaged folder");
                }
            }));
        }
    }
}
