// Imports a finished layout that the desktop program left as transfer_pending.json. The
// add-in it is routed to claims it by renaming it (the first renamer owns it), checks it,
// imports its SVG into the active or a new document, cleans the imported shapes up and
// answers with transfer_result.json. Every claimed transfer gets exactly one result.
using System;
using System.Globalization;
using System.IO;
using System.Text;

namespace BrennholtCorelToolbar014
{
    public sealed class TransferImportResult
    {
        public string DocumentName;
        public int ImportedCount;
        public UnlockDiagnostic Diagnostic;
    }

    public sealed class TransferImport
    {
        public const string ResultProtocol06 = "brennholt-transfer-result/0.6";
        public const string ResultProtocol07 = "brennholt-transfer-result/0.7";
        public const string StaleTransfer = "Stale Brennholt transfer expired. Re-send it from Brennholt.";
        public const string SourceAuditBlocked = "Brennholt SOURCE AUDIT is not OK. Import blocked.";
        public const double ClaimTimeoutSeconds = 60;
        public const double MaxAgeSeconds = 30;
        public const double MaxAheadSeconds = 300;

        readonly ICorelApp app;
        readonly HostServices services;
        readonly Language language;
        readonly Func<string> bridgeDir;

        public TransferImport(ICorelApp app, HostServices services, Language language, Func<string> bridgeDir)
        {
            this.app = app;
            this.services = services;
            this.language = language;
            this.bridgeDir = bridgeDir;
        }

        string Bitness { get { return services.Is64BitProcess ? "x64" : "x86"; } }

        public bool TransferTargetsCurrentProcess(string pendingPath)
        {
            try
            {
                if (!File.Exists(pendingPath)) return false;
                var transfer = Json.Parse(File.ReadAllText(pendingPath, Encoding.UTF8)) as JsonObject;
                if (transfer == null) return true;
                string adapter = Text(transfer["target_adapter"]);
                if (!string.IsNullOrWhiteSpace(adapter) && !string.Equals(adapter, "modern-addon", StringComparison.OrdinalIgnoreCase))
                    return false;
                if (transfer.Has("target_process_id"))
                {
                    long id = ToInteger(transfer["target_process_id"]);
                    if (id > 0) return id == services.ProcessId;
                }
                string path = Text(transfer["target_process_path"]);
                if (string.IsNullOrWhiteSpace(path)) return true;
                string own = services.ProcessPath;
                if (string.IsNullOrWhiteSpace(own)) return false;
                return string.Equals(FullPath(path), FullPath(own), StringComparison.OrdinalIgnoreCase);
            }
            catch (IOException) { return false; }
            catch (UnauthorizedAccessException) { return false; }
            catch (Exception) { return true; }
        }

        static string FullPath(string path)
        {
            string trimmed = path.Trim();
            try { return Path.GetFullPath(trimmed); } catch (Exception) { return trimmed; }
        }

        // Bridge-timer step.
        public void TryConsumeTransfer()
        {
            string folder = bridgeDir();
            string pending = Path.Combine(folder, BridgeFiles.TransferPending);
            if (!File.Exists(pending) || !TransferTargetsCurrentProcess(pending)) return;
            Audit(folder, "ROUTE MATCH pid=" + services.ProcessId.ToString(CultureInfo.InvariantCulture) + " bitness=" + Bitness + " path=" + services.ProcessPath);

            string processing = Path.Combine(folder, BridgeFiles.TransferProcessing);
            try
            {
                if (File.Exists(processing))
                {
                    double age = (services.UtcNow() - File.GetLastWriteTimeUtc(processing)).TotalSeconds;
                    if (age <= ClaimTimeoutSeconds) return;
                    File.Delete(processing);
                }
                File.Move(pending, processing);
            }
            catch (Exception) { return; }

            string protocol = ResultProtocol06, transferId = "";
            JsonObject transfer = null;
            try
            {
                transfer = Json.Parse(File.ReadAllText(processing, Encoding.UTF8)) as JsonObject;
                if (transfer == null) throw new InvalidDataException("Invalid Brennholt transfer JSON.");
                string transferProtocol = Text(transfer["protocol"]);
                if (transferProtocol != "brennholt-transfer/0.6" && transferProtocol != "brennholt-transfer/0.7")
                    throw new InvalidDataException("Unexpected transfer protocol: " + transferProtocol);
                if (transferProtocol == "brennholt-transfer/0.7") protocol = ResultProtocol07;
                transferId = Text(transfer["transfer_id"]);
                string destination = transfer.Has("destination") ? Text(transfer["destination"]) : "active";
                CheckAge(transfer);
                Audit(folder, "CLAIM " + transferId + " destination=" + destination);
                string svg = Text(transfer["svg_xml"]);
                if (string.IsNullOrWhiteSpace(svg) || svg.IndexOf("<svg", StringComparison.OrdinalIgnoreCase) < 0)
                    throw new InvalidDataException("Transfer contains no SVG.");
                if (!ReadSourceAuditOk(transfer)) throw new InvalidDataException(SourceAuditBlocked);

                TransferImportResult imported = ImportTransferSvg(svg, destination, transfer);
                var result = new JsonObject();
                result["protocol"] = protocol;
                result["transferId"] = transferId;
                result["ok"] = true;
                result["message"] = language.Tr("Імпорт ORIGINAL SOURCE geometry завершено.", "ORIGINAL SOURCE geometry import completed.");
                result["destination"] = destination;
                result["documentName"] = imported.DocumentName;
                result["importedCount"] = (long)imported.ImportedCount;
                result["unlockDiagnostic"] = imported.Diagnostic.ToJson();
                result["sourceAuditOk"] = true;
                result["precisionTargetMm"] = 0.05;
                AddReceiver(result);
                WriteTransferResult(folder, result);
                PresentImportedResult(true);
                services.RunLater(250, () => PresentImportedResult(false));
                services.RunLater(750, () => PresentImportedResult(false));
                Audit(folder, "RESULT " + transferId + " OK imported=" + imported.ImportedCount.ToString(CultureInfo.InvariantCulture) + " doc=" + imported.DocumentName);
            }
            catch (Exception e)
            {
                Audit(folder, "RESULT " + transferId + " FAIL " + e.Message);
                var result = new JsonObject();
                result["protocol"] = protocol;
                result["transferId"] = transferId;
                result["ok"] = false;
                result["message"] = e.Message;
                result["sourceAuditOk"] = transfer != null && ReadSourceAuditOk(transfer);
                AddReceiver(result);
                BridgeFiles.Try(() => WriteTransferResult(folder, result));
            }
            finally
            {
                BridgeFiles.DeleteQuietly(processing);
            }
        }

        void CheckAge(JsonObject transfer)
        {
            if (!transfer.Has("requested_at_utc")) return;
            DateTimeOffset requested;
            if (!DateTimeOffset.TryParse(Text(transfer["requested_at_utc"]), CultureInfo.InvariantCulture, DateTimeStyles.AssumeUniversal, out requested))
                throw new InvalidDataException("Invalid transfer timestamp.");
            double age = (new DateTimeOffset(services.UtcNow(), TimeSpan.Zero) - requested).TotalSeconds;
            if (age > MaxAgeSeconds || age < -MaxAheadSeconds) throw new InvalidDataException(StaleTransfer);
        }

        void AddReceiver(JsonObject result)
        {
            result["receiverProcessId"] = (long)services.ProcessId;
            result["receiverProcessPath"] = services.ProcessPath ?? "";
            result["receiverBitness"] = Bitness;
            result["receiverCorelVersion"] = SelectionCapture.CorelVersion(app);
        }

        public static bool ReadSourceAuditOk(JsonObject transfer)
        {
            var audit = transfer["source_audit"] as JsonObject;
            return audit != null && ToBoolean(audit["ok"]);
        }

        public TransferImportResult ImportTransferSvg(string svg, string destination, JsonObject transfer)
        {
            ICorelDocument document;
            if (string.Equals(destination, "new", StringComparison.OrdinalIgnoreCase))
            {
                document = app.CreateDocument();
                if (document == null) throw new InvalidOperationException(language.Tr("Corel не зміг створити новий документ.", "Corel could not create a new document."));
            }
            else
            {
                document = app.ActiveDocument;
                if (document == null)
                    throw new InvalidOperationException(language.Tr("Немає активного Corel-документа. Відкрий документ або вибери SEND TO NEW COREL.",
                                                                    "There is no active Corel document. Open one or choose SEND TO NEW COREL."));
            }
            string units = Text(transfer["display_units"]);
            if (units == "in") document.Unit = CorelConstants.UnitInch;
            else if (units == "mm") document.Unit = CorelConstants.UnitMillimeter;
            else if (units.Length != 0) throw new InvalidDataException("Unknown display units.");
            BridgeFiles.Try(document.Activate);

            string folder = bridgeDir();
            Directory.CreateDirectory(folder);
            string svgFile = Path.Combine(folder, BridgeFiles.LastTransferSvg);
            BridgeFiles.WriteText(svgFile, svg);
            ICorelLayer layer = document.ActiveLayer;
            if (layer == null) throw new InvalidOperationException("Active Corel layer is unavailable.");
            try { layer.Import(svgFile, CorelConstants.FilterSvg); }
            catch (Exception e) { throw new InvalidOperationException("Corel SVG direct Import failed: " + e.Message); }

            var diag = new UnlockDiagnostic();
            CleanUp(document, diag);
            BridgeFiles.AppendLine(Path.Combine(folder, BridgeFiles.UnlockDiag),
                                   services.UtcNow().ToLocalTime().ToString("yyyy-MM-dd HH:mm:ss", CultureInfo.InvariantCulture) + diag.ToLine());
            int imported = 0;
            try { imported = app.ActiveSelectionRange.Count; } catch (Exception) { }
            Audit(folder, "HAIRLINE width=762 tenth-microns / 0.0762mm via ToUnits applied=" + diag.HairlineApplied.ToString(CultureInfo.InvariantCulture));
            return new TransferImportResult { DocumentName = BridgeFiles.DocumentName(document), ImportedCount = imported, Diagnostic = diag };
        }

        void CleanUp(ICorelDocument document, UnlockDiagnostic diag)
        {
            try
            {
                ICorelShapeRange range = app.ActiveSelectionRange;
                if (range == null || range.Count < 1) return;
                diag.TopLevelCount = BridgeFiles.SafeRead(() => range.Count, -1);
                diag.TopLevelLockedBefore = CountLocked(range);
                try { range.Unlock(); } catch (Exception e) { diag.TopUnlockError = e.Message; }
                ImportCleanup.UnlockImportedTree(range, diag);
                diag.SvgHelpersRemoved += ImportCleanup.RemoveImportedSvgHelpers(range);
                ImportCleanup.UngroupSingleImportedWrapper(range, diag);
                BridgeFiles.Try(() => diag.SvgHelpersRemoved += ImportCleanup.RemoveImportedSvgHelpers(app.ActiveSelectionRange));
                BridgeFiles.Try(() => ImportCleanup.ApplyHairlineToImportedSelection(app.ActiveSelectionRange,
                                                                                   ImportCleanup.GetBrennholtHairlineWidth(document), diag));
                try
                {
                    int found = 0, locked = 0;
                    for (int i = 1; i <= range.Count; i++)
                    {
                        ICorelShapes children = range.Item(i).Shapes;
                        if (children == null) continue;
                        ICorelShapeRange all = children.FindAllRecursive();
                        for (int j = 1; j <= all.Count; j++)
                        {
                            found++;
                            ICorelShape shape = all.Item(j);
                            if (BridgeFiles.SafeRead(() => shape.Locked)) locked++;
                        }
                    }
                    diag.RecursiveCount = found;
                    diag.LockedBefore = locked;
                    diag.LockedAfterRangeUnlock = locked;
                }
                catch (Exception e) { diag.FindAllError = e.Message; }
                diag.LockedFinal = diag.TreeLockedAfter;
            }
            catch (Exception e) { diag.OuterError = e.Message; }
        }

        static int CountLocked(ICorelShapeRange range)
        {
            try
            {
                int locked = 0;
                for (int i = 1; i <= range.Count; i++)
                {
                    ICorelShape shape = range.Item(i);
                    if (BridgeFiles.SafeRead(() => shape.Locked)) locked++;
                }
                return locked;
            }
            catch (Exception) { return -1; }
        }

        public void PresentImportedResult(bool fit)
        {
            IntPtr main = BridgeFiles.SafeRead(services.CorelMainWindow);
            bool wasMaximized = main != IntPtr.Zero && BridgeFiles.SafeRead(() => services.IsMaximized(main));
            string fitted = "no";
            if (fit)
            {
                ICorelWindow window = BridgeFiles.SafeRead(() => app.ActiveWindow);
                if (window != null)
                {
                    bool selection = BridgeFiles.SafeRead(() => app.ActiveSelectionRange.Count) > 0;
                    BridgeFiles.Try(() => { if (selection) window.ActiveView.ToFitSelection(); else window.ActiveView.ToFitAllObjects(); });
                    BridgeFiles.Try(window.Refresh);
                    fitted = selection ? "selection" : "all";
                }
            }
            bool foreground = false;
            if (main != IntPtr.Zero)
            {
                foreground = BridgeFiles.SafeRead(() => services.BringToFront(main));
                if (wasMaximized && !BridgeFiles.SafeRead(() => services.IsMaximized(main)))
                {
                    BridgeFiles.Try(() => services.Maximize(main));
                    foreground = BridgeFiles.SafeRead(() => services.BringToFront(main)) || foreground;
                }
            }
            Audit(bridgeDir(), "PRESENT fitted=" + fitted + " foreground=" + (foreground ? "ok" : "requested") + " preserveMax=" + (wasMaximized ? "yes" : "no"));
        }

        public static void WriteTransferResult(string folder, JsonObject result)
        {
            BridgeFiles.Publish(folder, BridgeFiles.TransferResult, BridgeFiles.TransferResultTemp, w => Json.Write(w, result), true);
        }

        void Audit(string folder, string text)
        {
            BridgeFiles.AppendLine(Path.Combine(folder, BridgeFiles.Audit),
                                   services.UtcNow().ToLocalTime().ToString("yyyy-MM-dd HH:mm:ss.fff", CultureInfo.InvariantCulture) + " | " + text);
        }

        static string Text(object value)
        {
            if (value == null) return "";
            if (value is string) return (string)value;
            if (value is bool) return (bool)value ? "True" : "False";
            if (value is double) return ((double)value).ToString("R", CultureInfo.InvariantCulture);
            if (value is long) return ((long)value).ToString(CultureInfo.InvariantCulture);
            return Json.Write(value);
        }

        static long ToInteger(object value)
        {
            try
            {
                if (value is long) return (long)value;
                if (value is double) return Convert.ToInt64((double)value);
                if (value is string) return long.Parse((string)value, NumberStyles.Integer, CultureInfo.InvariantCulture);
            }
            catch (Exception) { }
            return 0;
        }

        static bool ToBoolean(object value)
        {
            if (value is bool) return (bool)value;
            if (value is long) return (long)value != 0;
            if (value is double) return (double)value != 0;
            bool parsed;
            return value is string && bool.TryParse(((string)value).Trim(), out parsed) && parsed;
        }
    }
}
