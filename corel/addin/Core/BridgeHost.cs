// Everything the hosted control does, without WPF: start-up, the bridge-timer tick,
// command state and dispatch, and ADD. The Windows control forwards its Loaded event, its
// dispatcher timer and CorelDRAW's plug-in command events here.
using System;
using System.Globalization;
using System.IO;
using System.Text;

namespace BrennholtCorelToolbar014
{
    public sealed class BridgeHost
    {
        public const string DefaultVersion = "0.15.25-install";

        readonly ICorelApp app;
        readonly HostServices services;
        readonly HostProcessState process;
        public readonly Language Language = new Language();
        public readonly SelectionPublisher Publisher = new SelectionPublisher();
        public readonly TransferImport Import;
        public readonly DesktopLauncher Launcher;
        public string Version = DefaultVersion;
        public string StatusLine = "";
        bool toolbarDone;

        public BridgeHost(ICorelApp app, HostServices services, HostProcessState process)
        {
            this.app = app;
            this.services = services;
            this.process = process;
            Version = ReadVersion(services.AddinFolder);
            Import = new TransferImport(app, services, Language, BridgeDir);
            Launcher = new DesktopLauncher(services, DesktopRoute);
        }

        public static string ReadVersion(string addinFolder)
        {
            try
            {
                string text = File.ReadAllText(Path.Combine(addinFolder, "version.txt"), Encoding.UTF8).Trim();
                return text.Length == 0 ? "unknown" : text;
            }
            catch (Exception) { return "unknown"; }
        }

        public string DesktopRoute()
        {
            lock (process.Lock)
            {
                if (!process.RouteRead)
                {
                    process.RouteRead = true;
                    try { process.DesktopRoute = File.ReadAllText(Path.Combine(services.AddinFolder, "desktop-target.txt"), Encoding.UTF8).Trim(); }
                    catch (Exception) { process.DesktopRoute = ""; }
                }
                return process.DesktopRoute;
            }
        }

        public string BridgeDir() { return BridgeFiles.BridgeDir(DesktopRoute(), services); }

        // Loaded, in this order: the language, the status line, the 500 ms bridge timer (whose
        // ticks call Tick), the command bar. The Windows control passes its timer start and
        // its subscription to CorelDRAW's command events.
        public void OnLoaded(Action startTimer = null, Action subscribe = null)
        {
            ReloadLanguage(true);
            if (startTimer != null) startTimer();
            EnsureToolbar(subscribe);
        }

        public void Tick()
        {
            ReloadLanguage(false);
            BridgeFiles.Try(() => Publisher.TryPublishQueuedSelection(BridgeDir()));
            BridgeFiles.Try(Import.TryConsumeTransfer);
        }

        public void ReloadLanguage(bool force)
        {
            if (Language.Reload(services.LocalAppData, force) && toolbarDone)
                BridgeFiles.Try(() => CommandBarBuilder.UpdateToolbarLanguage(app, Language, Version));
        }

        // Subscribing to CorelDRAW's command events is the Windows control's part; it passes it in.
        public void EnsureToolbar(Action subscribe = null)
        {
            if (toolbarDone) return;
            toolbarDone = true;
            lock (process.Lock)
            {
                if (process.BarBuilt)
                {
                    BridgeFiles.Try(() => CommandBarBuilder.FindBar(app));
                    return;
                }
                try
                {
                    foreach (PluginCommand command in PluginCommands.RegistrationOrder(Version))
                        BridgeFiles.Try(() => app.AddPluginCommand(command.Id, Language.Tr(command.CaptionUk, command.CaptionEn),
                                                                   Language.Tr(command.TooltipUk, command.TooltipEn)));
                    if (subscribe != null) BridgeFiles.Try(subscribe);
                    string error = CommandBarBuilder.Build(app, Language, Version, Path.Combine(services.AddinFolder, "icons"));
                    if (error != null) StatusLine = error;
                }
                finally
                {
                    process.BarBuilt = true;
                }
            }
        }

        public void OnUpdatePluginCommand(string commandId, ref bool enabled, ref int checkState)
        {
            enabled = true;
            checkState = 0;
            if (PluginCommands.Is(commandId, PluginCommands.AddSelection) || PluginCommands.Is(commandId, PluginCommands.Area) ||
                PluginCommands.Is(commandId, PluginCommands.Perimeter) || PluginCommands.Is(commandId, PluginCommands.Count))
            {
                try
                {
                    ICorelShapeRange range = app.ActiveDocument == null ? null : app.ActiveSelectionRange;
                    enabled = range != null && range.Count > 0;
                }
                catch (Exception) { enabled = false; }
            }
        }

        public void OnPluginCommand(string commandId)
        {
            ReloadLanguage(false);
            try
            {
                if (PluginCommands.Is(commandId, PluginCommands.OpenDesktop)) Launcher.LaunchOrFocusDesktop();
                else if (PluginCommands.Is(commandId, PluginCommands.AddSelection)) SendSelectionToDesktop();
                else if (PluginCommands.Is(commandId, PluginCommands.Area))
                {
                    QuickMetrics m = QuickMetrics.CalculateSelection(app, Language);
                    services.ShowMessage(AreaText(m.AreaMm2, CultureInfo.CurrentCulture), "Brennholt — " + Language.Tr("Площа", "Area"), MessageIcon.Information);
                }
                else if (PluginCommands.Is(commandId, PluginCommands.Perimeter))
                {
                    QuickMetrics m = QuickMetrics.CalculateSelection(app, Language);
                    services.ShowMessage(PerimeterText(m.PerimeterMm, CultureInfo.CurrentCulture), "Brennholt — " + Language.Tr("Периметр", "Perimeter"), MessageIcon.Information);
                }
                else if (PluginCommands.Is(commandId, PluginCommands.Count))
                {
                    int count = BridgeFiles.SafeRead(() => app.ActiveSelectionRange.Count);
                    services.ShowMessage(count.ToString(CultureInfo.InvariantCulture), "Brennholt — " + Language.Tr("Кількість", "Count"), MessageIcon.Information);
                }
            }
            catch (Exception e)
            {
                services.ShowMessage(e.Message, "Brennholt", MessageIcon.Warning);
            }
        }

        public static string AreaText(double mm2, CultureInfo culture)
        {
            return mm2.ToString("0.00", culture) + " мм²" + Environment.NewLine + (mm2 / 1000000).ToString("0.000000", culture) + " м²";
        }

        public static string PerimeterText(double mm, CultureInfo culture)
        {
            return mm.ToString("0.00", culture) + " мм" + Environment.NewLine + (mm / 1000).ToString("0.000", culture) + " м";
        }

        public void SendSelectionToDesktop()
        {
            try
            {
                ReloadLanguage(false);
                JsonObject request = SelectionCapture.CaptureCanonicalRequest(app, Language, services);
                string folder = BridgeDir();
                if (!Publisher.ClaimAddSelectionGuard(folder, (string)request["document_name"], (string)request["source_svg"], services)) return;
                Publisher.PublishPending(folder, request);
                Launcher.LaunchOrFocusDesktop();
            }
            catch (Exception e)
            {
                services.ShowMessage(e.Message, "Brennholt — Corel Connector", MessageIcon.Warning);
            }
        }
    }
}
