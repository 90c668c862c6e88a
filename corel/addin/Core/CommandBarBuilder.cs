// Builds the "Brennholt" command bar once per CorelDRAW process and keeps it single: an
// earlier run's bar and buttons are found again by name, tag or any known text, duplicates
// are deleted (or hidden when CorelDRAW refuses), and missing buttons are added.
using System;
using System.Collections.Generic;
using System.IO;

namespace BrennholtCorelToolbar014
{
    // Shared by all host instances of one CorelDRAW process.
    public sealed class HostProcessState
    {
        public readonly object Lock = new object();
        public bool BarBuilt;
        public bool RouteRead;
        public string DesktopRoute = "";
        public static readonly HostProcessState Current = new HostProcessState();
    }

    public static class CommandBarBuilder
    {
        public static ICommandBar FindBar(ICorelApp app)
        {
            var matches = new List<ICommandBar>();
            foreach (ICommandBar bar in app.CommandBars)
            {
                string name;
                try { name = bar.Name; } catch (Exception) { continue; }
                if (string.Equals(name, PluginCommands.BarName, StringComparison.OrdinalIgnoreCase)) matches.Add(bar);
            }
            if (matches.Count == 0) return null;
            for (int i = matches.Count - 1; i >= 1; i--) DeleteOrHide(matches[i].Delete, v => matches[i].Visible = v, v => matches[i].Enabled = v);
            return matches[0];
        }

        static void DeleteOrHide(Action delete, Action<bool> visible, Action<bool> enabled)
        {
            try { delete(); }
            catch (Exception)
            {
                BridgeFiles.Try(() => visible(false));
                BridgeFiles.Try(() => enabled(false));
            }
        }

        // Returns the error text of an interrupted build, or null.
        public static string Build(ICorelApp app, Language language, string version, string iconFolder)
        {
            try
            {
                ICommandBar bar = FindBar(app) ?? app.CommandBars.Add(PluginCommands.BarName, CorelConstants.BarTop, false);
                foreach (PluginCommand command in PluginCommands.BarOrder(version))
                    EnsureToolbarButton(bar, command, language, iconFolder);
                BridgeFiles.Try(() => bar.Visible = true);
                BridgeFiles.Try(() => bar.Enabled = true);
                UpdateToolbarLanguage(app, language, version);
                return null;
            }
            catch (Exception e) { return "TOOLBAR ERROR: " + e.Message; }
        }

        public static void EnsureToolbarButton(ICommandBar bar, PluginCommand command, Language language, string iconFolder)
        {
            ICommandBarControls controls = bar.Controls;
            IList<string> known = PluginCommands.KnownTexts(command);
            var belonging = new List<ICommandBarControl>();
            int count = controls.Count;
            for (int i = 1; i <= count; i++)
            {
                ICommandBarControl control = controls.Item(i);
                if (Belongs(control, command, known)) belonging.Add(control);
            }
            for (int i = belonging.Count - 1; i >= 1; i--)
            {
                ICommandBarControl extra = belonging[i];
                DeleteOrHide(extra.Delete, v => extra.Visible = v, v => extra.Enabled = v);
            }
            ICommandBarControl button = belonging.Count > 0 ? belonging[0]
                : controls.AddCustomButton(PluginCommands.PluginCategory, command.Id, 0, false);
            string tip = language.Tr(command.ButtonTipUk, command.ButtonTipEn);
            BridgeFiles.Try(() => button.Tag = command.Id);
            BridgeFiles.Try(() => button.Caption = language.Tr(command.ButtonUk, command.ButtonEn));
            BridgeFiles.Try(() => button.ToolTipText = tip);
            BridgeFiles.Try(() => button.DescriptionText = tip);
            BridgeFiles.Try(() => button.Width = command.Width);
            BridgeFiles.Try(() => button.Enabled = true);
            BridgeFiles.Try(() => button.Visible = true);
            string icon = Path.Combine(iconFolder, command.Icon);
            if (File.Exists(icon)) BridgeFiles.Try(() => button.SetIcon2(icon));
        }

        static bool Belongs(ICommandBarControl control, PluginCommand command, IList<string> known)
        {
            if (PluginCommands.Is(BridgeFiles.SafeRead(() => control.Tag) ?? "", command.Id)) return true;
            foreach (string text in new[] { BridgeFiles.SafeRead(() => control.Caption), BridgeFiles.SafeRead(() => control.ToolTipText),
                                            BridgeFiles.SafeRead(() => control.DescriptionText) })
            {
                foreach (string name in known)
                    if (string.Equals(text ?? "", name, StringComparison.OrdinalIgnoreCase)) return true;
            }
            return false;
        }

        public static void UpdateToolbarLanguage(ICorelApp app, Language language, string version)
        {
            ICommandBar bar = BridgeFiles.SafeRead(() => FindBar(app));
            if (bar == null) return;
            ICommandBarControls controls = bar.Controls;
            foreach (PluginCommand command in PluginCommands.BarOrder(version))
            {
                for (int i = 1; i <= controls.Count; i++)
                {
                    ICommandBarControl control = controls.Item(i);
                    if (!PluginCommands.Is(BridgeFiles.SafeRead(() => control.Tag) ?? "", command.Id)) continue;
                    string tip = language.Tr(command.ButtonTipUk, command.ButtonTipEn);
                    BridgeFiles.Try(() => control.Caption = language.Tr(command.ButtonUk, command.ButtonEn));
                    BridgeFiles.Try(() => control.ToolTipText = tip);
                    BridgeFiles.Try(() => control.DescriptionText = tip);
                    break;
                }
            }
        }
    }
}
