// Starts the desktop program or brings its window to the front: by the installer's route
// (a package's application user model id, or a program path), else a running instance by
// name, else the program file in remembered, fixed and registered places, else the file
// the user picks.
using System;
using System.Collections.Generic;
using System.IO;

namespace BrennholtCorelToolbar014
{
    public sealed class DesktopLauncher
    {
        public const string NotSelected = "Brennholt Desktop executable was not selected.";
        public const string ConnectorKey = @"Software\Brennholt\CorelConnector";
        public const string LegacyConnectorKey = @"Software\VELMORA\CorelConnector";
        public const string UninstallKey = @"Software\Microsoft\Windows\CurrentVersion\Uninstall";
        static readonly string[] ProgramNames = { "Brennholt", "velmora-desktop" };
        static readonly string[] ProgramFileNames = { "Brennholt.exe", "velmora-desktop.exe" };

        readonly HostServices services;
        readonly Func<string> desktopRoute;

        public DesktopLauncher(HostServices services, Func<string> desktopRoute)
        {
            this.services = services;
            this.desktopRoute = desktopRoute;
        }

        public void LaunchOrFocusDesktop()
        {
            string route = desktopRoute() ?? "";
            string aumid = BridgeFiles.PackageRoute(route);
            if (aumid != null)
            {
                foreach (IRunningProcess process in services.ProcessesByName("Brennholt"))
                {
                    if (string.Equals(process.PackageIdentity, aumid, StringComparison.OrdinalIgnoreCase) && process.HasMainWindow)
                    {
                        FocusProcess(process);
                        return;
                    }
                }
                services.ActivateApplication(aumid);
                return;
            }
            if (route.StartsWith("exe=", StringComparison.Ordinal))
            {
                string exe = route.Substring("exe=".Length);
                if (services.FileExists(exe))
                {
                    string name = BridgeFiles.FileNamePart(exe);
                    int dot = name.LastIndexOf('.');
                    if (dot > 0) name = name.Substring(0, dot);
                    foreach (IRunningProcess process in services.ProcessesByName(name))
                    {
                        if (process.HasMainWindow && string.Equals(process.ImagePath, exe, StringComparison.OrdinalIgnoreCase))
                        {
                            FocusProcess(process);
                            return;
                        }
                    }
                    Start(exe);
                    return;
                }
            }
            foreach (string name in ProgramNames)
            {
                foreach (IRunningProcess process in services.ProcessesByName(name))
                {
                    if (process.PackageIdentity == null && process.HasMainWindow)
                    {
                        FocusProcess(process);
                        return;
                    }
                }
            }
            string found = FindDesktopExe();
            if (found == null)
            {
                found = services.ChooseFile("Choose Brennholt Desktop executable",
                                            "Brennholt Desktop (Brennholt.exe)|Brennholt.exe|Executable (*.exe)|*.exe");
                if (found == null) throw new InvalidOperationException(NotSelected);
                SaveDesktopExe(found);
            }
            Start(found);
        }

        void FocusProcess(IRunningProcess process)
        {
            BridgeFiles.Try(() => services.BringToFront(process.MainWindow));
        }

        void Start(string exe)
        {
            services.ShellStart(exe, DirectoryPart(exe));
        }

        static string DirectoryPart(string path)
        {
            int cut = Math.Max(path.LastIndexOf('\\'), path.LastIndexOf('/'));
            return cut < 0 ? "" : path.Substring(0, cut);
        }

        static string Join(string folder, params string[] parts)
        {
            string separator = folder.Contains("\\") ? "\\" : "/";
            string path = folder.TrimEnd('\\', '/');
            foreach (string part in parts) path += separator + part;
            return path;
        }

        public string FindDesktopExe()
        {
            string remembered = LoadDesktopExe();
            if (!string.IsNullOrWhiteSpace(remembered) && services.FileExists(remembered)) return remembered;
            foreach (string candidate in FixedCandidates())
            {
                if (services.FileExists(candidate)) { SaveDesktopExe(candidate); return candidate; }
            }
            string registered = FindDesktopFromUninstallRegistry();
            if (registered != null) SaveDesktopExe(registered);
            return registered;
        }

        IEnumerable<string> FixedCandidates()
        {
            string local = services.LocalAppData, programs = services.ProgramFiles;
            yield return Join(local, "Programs", "Brennholt", "Brennholt.exe");
            yield return Join(local, "Brennholt", "Brennholt.exe");
            yield return Join(programs, "Brennholt", "Brennholt.exe");
            yield return Join(local, "Brennholt Beta", "velmora-desktop.exe");
            yield return Join(local, "Programs", "Brennholt Beta", "velmora-desktop.exe");
            yield return Join(local, "Programs", "Brennholt", "velmora-desktop.exe");
            yield return Join(programs, "Brennholt", "velmora-desktop.exe");
            yield return Join(programs, "Brennholt Beta", "velmora-desktop.exe");
            yield return Join(local, "VELMORA Desktop Beta", "velmora-desktop.exe");
            yield return Join(local, "Programs", "VELMORA Desktop Beta", "velmora-desktop.exe");
            yield return Join(local, "Programs", "velmora-desktop", "velmora-desktop.exe");
            yield return Join(programs, "VELMORA Desktop Beta", "velmora-desktop.exe");
        }

        public string FindDesktopFromUninstallRegistry()
        {
            if (services.Registry == null) return null;
            foreach (RegistryHive hive in new[] { RegistryHive.CurrentUser, RegistryHive.LocalMachine })
            {
                foreach (RegistryView view in new[] { RegistryView.Bits64, RegistryView.Bits32 })
                {
                    try
                    {
                        foreach (string sub in services.Registry.SubKeyNames(hive, view, UninstallKey))
                        {
                            string key = UninstallKey + "\\" + sub;
                            string display = services.Registry.ReadString(hive, view, key, "DisplayName") ?? "";
                            if (display.IndexOf("Brennholt", StringComparison.OrdinalIgnoreCase) < 0 &&
                                display.IndexOf("VELMORA", StringComparison.OrdinalIgnoreCase) < 0) continue;
                            string location = (services.Registry.ReadString(hive, view, key, "InstallLocation") ?? "").Replace("\"", "");
                            if (location.Trim().Length > 0)
                            {
                                foreach (string file in ProgramFileNames)
                                {
                                    string candidate = Join(location, file);
                                    if (services.FileExists(candidate)) return candidate;
                                }
                            }
                            string icon = IconPath(services.Registry.ReadString(hive, view, key, "DisplayIcon"));
                            if (icon != null && services.FileExists(icon) &&
                                Array.Exists(ProgramFileNames, f => string.Equals(BridgeFiles.FileNamePart(icon), f, StringComparison.OrdinalIgnoreCase)))
                                return icon;
                        }
                    }
                    catch (Exception) { }
                }
            }
            return null;
        }

        // A DisplayIcon value without quotes and without its ",index" part.
        public static string IconPath(string value)
        {
            if (value == null) return null;
            string path = value.Trim().Replace("\"", "");
            int comma = path.IndexOf(',');
            if (comma > 0) path = path.Substring(0, comma);
            return path.Length == 0 ? null : path;
        }

        public string LoadDesktopExe()
        {
            if (services.Registry == null) return null;
            foreach (string key in new[] { ConnectorKey, LegacyConnectorKey })
            {
                string value = BridgeFiles.SafeRead(() => services.Registry.ReadString(RegistryHive.CurrentUser, RegistryView.Bits64, key, "DesktopExe"));
                if (!string.IsNullOrWhiteSpace(value)) return value;
            }
            return null;
        }

        public void SaveDesktopExe(string path)
        {
            if (services.Registry != null) BridgeFiles.Try(() => services.Registry.WriteCurrentUserString(ConnectorKey, "DesktopExe", path));
        }
    }
}
