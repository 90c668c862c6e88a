// Transfers: routing, the claim, the checks with their failure results, and the clean-up
// of what the fake SVG import produces.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;

namespace BrennholtCorelToolbar014.Tests
{
    public static class ImportTests
    {
        public static string Transfer(string extra = "", string protocol = "brennholt-transfer/0.7")
        {
            return "{\"protocol\":\"" + protocol + "\",\"transfer_id\":\"BH_1\",\"svg_xml\":\"<svg xmlns='http://www.w3.org/2000/svg'/>\"," +
                   "\"source_audit\":{\"ok\":true}" + extra + "}";
        }

        static JsonObject Result(TestHome home) { return (JsonObject)Json.Parse(home.Read(BridgeFiles.TransferResult)); }

        static string Stamp(DateTime when) { return when.ToString("yyyy-MM-ddTHH:mm:ss.fffZ", CultureInfo.InvariantCulture); }

        // A drawing whose import yields one group around two outlined curves.
        static FakeApp Receiver(TestHome home, out BridgeHost host, int unit = CorelConstants.UnitMillimeter)
        {
            FakeApp app = CaptureTests.Drawing(unit);
            app.Document.Layer.Produce = () =>
            {
                FakeShape a = FakeShape.Rect(0, 0, 10, 10), b = FakeShape.Rect(20, 0, 10, 10);
                a.OutlineValue.OutlineType = 1; a.OutlineValue.WidthMm = 1;
                b.OutlineValue.OutlineType = 1; b.OutlineValue.WidthMm = 2;
                a.IsLocked = true;
                return new List<FakeShape> { FakeShape.Group(a, b, new FakeShape { ShapeType = CorelConstants.ShapeNone }) };
            };
            host = CaptureTests.Host(home, app);
            return app;
        }

        static string Outcome(TestHome home)
        {
            if (!home.Has(BridgeFiles.TransferResult)) return "no result";
            JsonObject result = Result(home);
            return (bool)result["ok"] ? "ok" : (string)result["message"];
        }

        public static void Register(List<KeyValuePair<string, Action>> tests)
        {
            tests.Add(new KeyValuePair<string, Action>("a transfer is imported, cleaned up and answered", () =>
            {
                using (var home = new TestHome())
                {
                    BridgeHost host;
                    FakeApp app = Receiver(home, out host);
                    home.Write(BridgeFiles.TransferPending, Transfer(",\"display_units\":\"in\""));
                    host.Tick();
                    JsonObject result = Result(home);
                    Check.Equal("brennholt-transfer-result/0.7", (string)result["protocol"], "protocol");
                    Check.Equal(true, (bool)result["ok"], "ok: " + Json.Write(result));
                    Check.Equal("active", (string)result["destination"], "destination");
                    Check.Equal(2L, (long)result["importedCount"], "imported count");
                    JsonObject diag = (JsonObject)result["unlockDiagnostic"];
                    Check.Equal("1,1,1,1,2", string.Join(",", diag["topLevelCount"], diag["outerUngroupTried"], diag["outerUngroupOk"],
                                                          diag["svgHelpersRemoved"], diag["hairlineApplied"]), "diagnostics " + Json.Write(diag));
                    Check.Equal(1L, (long)diag["treeLockedBefore"], "locked before");
                    Check.Equal(0L, (long)diag["lockedFinal"], "locked after");
                    Check.Equal(CorelConstants.UnitInch, app.Document.Unit, "display units applied");
                    foreach (FakeShape shape in app.Selection.Items)
                    {
                        Check.Near(0.0762, shape.OutlineValue.WidthMm, 1e-12, "hairline in an inch document");
                        Check.True(!shape.IsLocked, "unlocked");
                    }
                    Check.Equal("selection", app.Window.Fitted, "view fitted");
                    Check.True(!home.Has(BridgeFiles.TransferProcessing) && !home.Has(BridgeFiles.TransferPending), "claim file removed");
                    Check.True(home.Read(BridgeFiles.LastTransferSvg).StartsWith("<svg"), "SVG kept for the import");
                    string[] audit = File.ReadAllLines(home.File(BridgeFiles.Audit));
                    Check.True(audit[0].Contains(" | ROUTE MATCH pid=4812 bitness=x64 path=/corel/Programs64/CorelDRW.exe"), audit[0]);
                    Check.True(audit[1].EndsWith(" | CLAIM BH_1 destination=active"), audit[1]);
                    Check.True(audit[2].Contains("HAIRLINE width=762 tenth-microns / 0.0762mm via ToUnits applied=2"), audit[2]);
                    Check.True(audit[3].Contains("PRESENT fitted=selection foreground=requested preserveMax=no"), audit[3]);
                    Check.True(audit[4].Contains("RESULT BH_1 OK imported=2 doc=Sign.cdr"), audit[4]);
                    string diagLine = File.ReadAllText(home.File(BridgeFiles.UnlockDiag));
                    Check.True(diagLine.Contains(" | top=1 topLockedBefore=0 recursive="), diagLine);
                    Check.True(diagLine.Contains(" final=0 treeVisited=4 treeBefore=1 treeAfter=0 treeSetErr=0 treeChildErr=0 outerUngroupTried=1 outerUngroupOk=1 outerUngroupErr= svgHelpersRemoved=1 "), diagLine);
                }
            }));

            tests.Add(new KeyValuePair<string, Action>("routing keeps other receivers' transfers in place", () =>
            {
                var cases = new[]
                {
                    new[] { ",\"target_process_id\":99", "no result" },
                    new[] { ",\"target_process_id\":\"4812\",\"target_process_path\":\"D:\\\\other.exe\"", "ok" },
                    new[] { ",\"target_adapter\":\"x3-gms\"", "no result" },
                    new[] { ",\"target_adapter\":\"Modern-Addon\",\"target_process_path\":\" /corel/Programs64/../Programs64/CORELDRW.EXE \"", "ok" },
                    new[] { ",\"target_process_path\":\"/corel/other/CorelDRW.exe\"", "no result" },
                };
                foreach (string[] c in cases)
                {
                    using (var home = new TestHome())
                    {
                        BridgeHost host;
                        Receiver(home, out host);
                        home.Write(BridgeFiles.TransferPending, Transfer(c[0]));
                        host.Tick();
                        Check.Equal(c[1], Outcome(home), c[0]);
                        Check.Equal(c[1] == "no result", home.Has(BridgeFiles.TransferPending), "pending stays " + c[0]);
                    }
                }
                using (var home = new TestHome())
                {
                    BridgeHost first, second;
                    Receiver(home, out first);
                    FakeApp other = Receiver(home, out second);
                    home.Write(BridgeFiles.TransferPending, Transfer());
                    first.Tick();
                    File.Delete(home.File(BridgeFiles.TransferResult));
                    second.Tick();
                    Check.Equal("no result", Outcome(home), "the second receiver finds nothing");
                    Check.Equal(0, other.Selection.Count, "nothing imported twice");
                }
            }));

            tests.Add(new KeyValuePair<string, Action>("checks answer with failure results", () =>
            {
                DateTime now = DateTime.UtcNow;
                var cases = new[]
                {
                    new[] { Transfer(",\"requested_at_utc\":\"" + Stamp(now.AddSeconds(-31)) + "\""), TransferImport.StaleTransfer },
                    new[] { Transfer(",\"requested_at_utc\":\"" + Stamp(now.AddSeconds(-29)) + "\""), "ok" },
                    new[] { Transfer(",\"requested_at_utc\":\"" + Stamp(now.AddMinutes(4)) + "\""), "ok" },
                    new[] { Transfer(",\"requested_at_utc\":\"" + Stamp(now.AddMinutes(6)) + "\""), TransferImport.StaleTransfer },
                    new[] { Transfer(",\"requested_at_utc\":\"yesterday\""), "Invalid transfer timestamp." },
                    new[] { Transfer("", "brennholt-transfer/0.8"), "Unexpected transfer protocol: brennholt-transfer/0.8" },
                    new[] { Transfer(",\"display_units\":\"MM\""), "Unknown display units." },
                    new[] { Transfer(",\"destination\":\"NEW\""), "ok" },
                    new[] { "{\"protocol\":\"brennholt-transfer/0.6\",\"transfer_id\":7,\"svg_xml\":\"<SVG/>\"}", TransferImport.SourceAuditBlocked },
                    new[] { "{\"protocol\":\"brennholt-transfer/0.6\",\"svg_xml\":\" \",\"source_audit\":{\"ok\":true}}", "Transfer contains no SVG." },
                    new[] { "[1,2]", "Invalid Brennholt transfer JSON." },
                };
                foreach (string[] c in cases)
                {
                    using (var home = new TestHome())
                    {
                        home.Now = now;
                        BridgeHost host;
                        FakeApp app = Receiver(home, out host);
                        home.Write(BridgeFiles.TransferPending, c[0]);
                        host.Tick();
                        Check.Equal(c[1], Outcome(home), c[0]);
                        Check.True(!home.Has(BridgeFiles.TransferProcessing) && !home.Has(BridgeFiles.TransferPending), "claim removed " + c[0]);
                        if (c[0].Contains("\"destination\":\"NEW\"")) Check.Equal(1, app.Created.Count, "a new document");
                        if (c[0].Contains("brennholt-transfer/0.8")) Check.Equal("brennholt-transfer-result/0.6", (string)Result(home)["protocol"], "protocol of a refusal");
                        if (c[0].Contains("transfer_id\":7"))
                        {
                            Check.Equal("7", (string)Result(home)["transferId"], "a number id as text");
                            Check.Equal(false, (bool)Result(home)["sourceAuditOk"], "source audit");
                        }
                        if (c[1] == "Transfer contains no SVG.") Check.Equal("", (string)Result(home)["transferId"], "no transfer_id");
                        if (c[1] != "ok") Check.True(File.ReadAllText(home.File(BridgeFiles.Audit)).Contains(" FAIL " + c[1]), "audit of " + c[1]);
                    }
                }
            }));

            tests.Add(new KeyValuePair<string, Action>("a fresh claim delays; one older than 60 s is taken over", () =>
            {
                using (var home = new TestHome())
                {
                    BridgeHost host;
                    Receiver(home, out host);
                    home.Write(BridgeFiles.TransferPending, Transfer());
                    home.Write(BridgeFiles.TransferProcessing, "{}");
                    File.SetLastWriteTimeUtc(home.File(BridgeFiles.TransferProcessing), home.Now.AddSeconds(-10));
                    host.Tick();
                    Check.Equal("no result", Outcome(home), "delayed");
                    Check.True(home.Has(BridgeFiles.TransferPending), "still pending");
                    File.SetLastWriteTimeUtc(home.File(BridgeFiles.TransferProcessing), home.Now.AddSeconds(-61));
                    host.Tick();
                    Check.Equal("ok", Outcome(home), "taken over");
                }
            }));

            tests.Add(new KeyValuePair<string, Action>("locked shapes are unlocked down to depth 64 and helpers removed", () =>
            {
                using (var home = new TestHome())
                {
                    BridgeHost host;
                    FakeApp app = Receiver(home, out host);
                    var leaves = new List<FakeShape>();
                    app.Document.Layer.Produce = () =>
                    {
                        FakeShape shape = FakeShape.Rect(0, 0, 1, 1);
                        shape.IsLocked = true;
                        leaves.Add(shape);
                        for (int i = 0; i < 64; i++)
                        {
                            shape = FakeShape.Group(shape, new FakeShape { ShapeType = CorelConstants.ShapeNone });
                            shape.IsLocked = true;
                        }
                        return new List<FakeShape> { shape, FakeShape.Rect(5, 5, 1, 1) };
                    };
                    home.Write(BridgeFiles.TransferPending, Transfer());
                    host.Tick();
                    JsonObject diag = (JsonObject)Result(home)["unlockDiagnostic"];
                    Check.Equal(false, leaves[0].IsLocked, "deepest shape unlocked");
                    Check.Equal(0L, (long)diag["outerUngroupTried"], "two top-level shapes: no wrapper");
                    Check.Equal(64L, (long)diag["svgHelpersRemoved"], "helpers");
                    // The top-level group is already unlocked with the range as a whole.
                    Check.Equal(64L, (long)diag["treeLockedBefore"], "locked shapes below the top");
                    Check.Equal(0L, (long)diag["treeLockedAfter"], "none left locked");
                }
            }));
        }
    }
}
