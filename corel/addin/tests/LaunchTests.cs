// Starting or focusing the desktop program over fake processes, registry and dialog.
using System;
using System.Collections.Generic;
using System.IO;

namespace BrennholtCorelToolbar014.Tests
{
    public sealed class FakeProcess : IRunningProcess
    {
        public int Id { get; set; }
        public bool HasMainWindow { get; set; }
        public IntPtr MainWindow { get; set; }
        public string PackageIdentity { get; set; }
        public string ImagePath { get; set; }
    }

    public sealed class FakeRegistry : IRegistryAccess
    {
        public readonly Dictionary<string, string> Values = new Dictionary<string, string>(StringComparer.OrdinalIgnoreCase);
        public readonly List<string> Written = new List<string>();
        public bool FailLocalMachine;

        static string Key(RegistryHive hive, RegistryView view, string key) { return hive + "|" + view + "|" + key; }

        public void Set(RegistryHive hive, RegistryView view, string key, string name, string value) { Values[Key(hive, view, key) + "|" + name] = value; }

        public string ReadString(RegistryHive hive, RegistryView view, string key, string name)
        {
            if (hive == RegistryHive.LocalMachine && FailLocalMachine) throw new UnauthorizedAccessException();
            string value;
            return Values.TryGetValue(Key(hive, view, key) + "|" + name, out value) ? value : null;
        }

        public IList<string> SubKeyNames(RegistryHive hive, RegistryView view, string key)
        {
            if (hive == RegistryHive.LocalMachine && FailLocalMachine) throw new UnauthorizedAccessException();
            var names = new List<string>();
            string prefix = Key(hive, view, key) + "\\";
            foreach (string k in Values.Keys)
            {
                if (!k.StartsWith(prefix, StringComparison.OrdinalIgnoreCase)) continue;
                string sub = k.Substring(prefix.Length);
                sub = sub.Substring(0, sub.IndexOf('|'));
                if (!names.Contains(sub)) names.Add(sub);
            }
            return names;
        }

        public void WriteCurrentUserString(string key, string name, string value)
        {
            Written.Add(key + "=" + value);
            Set(RegistryHive.CurrentUser, RegistryView.Bits64, key, name, value);
        }
    }

    public static class LaunchTests
    {
        sealed class Rig
        {
            public readonly TestHome Home = new TestHome();
            public readonly List<string> Log = new List<string>();
            public readonly List<FakeProcess> Processes = new List<FakeProcess>();
            public readonly FakeRegistry Registry = new FakeRegistry();
            public string Route = "";
            public string Chosen;

            public Rig()
            {
                HostServices s = Home.Services;
                s.Registry = Registry;
                s.ProcessesByName = name => Processes.FindAll(p => BridgeFiles.FileNamePart(p.ImagePath ?? "").StartsWith(name + ".", StringComparison.OrdinalIgnoreCase))
                                                     .ConvertAll(p => (IRunningProcess)p);
                s.BringToFront = window => { Log.Add("focus " + window); return true; };
                s.ActivateApplication = id => Log.Add("activate " + id);
                s.ShellStart = (file, folder) => Log.Add("start " + file + " in " + folder);
                s.ChooseFile = (title, filter) => { Log.Add("dialog " + title); return Chosen; };
            }

            public DesktopLauncher Launcher { get { return new DesktopLauncher(Home.Services, () => Route); } }

            public string Exe(params string[] parts)
            {
                string path = Home.Root;
                foreach (string part in parts) path = Path.Combine(path, part);
                Directory.CreateDirectory(Path.GetDirectoryName(path));
                File.WriteAllText(path, "");
                return path;
            }

            public string Run()
            {
                try { Launcher.LaunchOrFocusDesktop(); }
                catch (Exception e) { Log.Add("error " + e.Message); }
                return string.Join("; ", Log);
            }
        }

        public static void Register(List<KeyValuePair<string, Action>> tests)
        {
            tests.Add(new KeyValuePair<string, Action>("an exe route focuses its running program and starts nothing", () =>
            {
                var rig = new Rig();
                string exe = rig.Exe("apps", "Brennholt.exe");
                rig.Route = "exe=" + exe;
                rig.Processes.Add(new FakeProcess { Id = 1, HasMainWindow = true, MainWindow = (IntPtr)7, ImagePath = exe.ToUpperInvariant() });
                Check.Equal("focus 7", rig.Run(), "focus");
                rig.Log.Clear();
                rig.Processes.Clear();
                Check.Equal("start " + exe + " in " + Path.GetDirectoryName(exe), rig.Run(), "start");
            }));

            tests.Add(new KeyValuePair<string, Action>("a package route activates unless its own instance runs", () =>
            {
                var rig = new Rig { Route = "aumid=Pkg_x!Brennholt" };
                rig.Processes.Add(new FakeProcess { HasMainWindow = true, MainWindow = (IntPtr)3, ImagePath = "Brennholt.exe", PackageIdentity = "Other!Brennholt" });
                rig.Processes.Add(new FakeProcess { HasMainWindow = true, MainWindow = (IntPtr)4, ImagePath = "Brennholt.exe" });
                Check.Equal("activate Pkg_x!Brennholt", rig.Run(), "activation");
                rig.Log.Clear();
                rig.Processes.Add(new FakeProcess { HasMainWindow = true, MainWindow = (IntPtr)5, ImagePath = "Brennholt.exe", PackageIdentity = "PKG_X!brennholt" });
                Check.Equal("focus 5", rig.Run(), "own instance");
            }));

            tests.Add(new KeyValuePair<string, Action>("without a route: running program, remembered, fixed, registered, then the dialog", () =>
            {
                var rig = new Rig();
                rig.Processes.Add(new FakeProcess { HasMainWindow = false, ImagePath = "velmora-desktop.exe" });
                Check.Equal("dialog Choose Brennholt Desktop executable; error " + DesktopLauncher.NotSelected, rig.Run(), "nothing found");

                rig.Log.Clear();
                rig.Processes.Add(new FakeProcess { HasMainWindow = true, MainWindow = (IntPtr)9, ImagePath = "velmora-desktop.exe" });
                Check.Equal("focus 9", rig.Run(), "running unpackaged program");
                rig.Processes.Clear();

                rig.Home.Services.LocalAppData = Path.Combine(rig.Home.Root, "local");
                string remembered = rig.Exe("old", "Brennholt.exe");
                rig.Registry.Set(RegistryHive.CurrentUser, RegistryView.Bits64, DesktopLauncher.LegacyConnectorKey, "DesktopExe", remembered);
                Check.Equal(remembered, rig.Launcher.FindDesktopExe(), "remembered under the old key");
                File.Delete(remembered);
                string fixedCandidate = rig.Exe("local", "Brennholt Beta", "velmora-desktop.exe");
                Check.Equal(fixedCandidate, rig.Launcher.FindDesktopExe(), "a deleted remembered file is skipped");
                Check.Equal(DesktopLauncher.ConnectorKey + "=" + fixedCandidate, rig.Registry.Written[0], "the hit is remembered");
                string better = rig.Exe("local", "Programs", "Brennholt", "Brennholt.exe");
                File.Delete(fixedCandidate);
                Check.Equal(better, rig.Launcher.FindDesktopExe(), "the next hit replaces it");
            }));

            tests.Add(new KeyValuePair<string, Action>("uninstall entries give the install folder or the icon's bare path", () =>
            {
                var rig = new Rig { };
                rig.Registry.FailLocalMachine = true;
                string icon = rig.Exe("inst", "Brennholt.exe");
                string key = DesktopLauncher.UninstallKey + "\\{abc}";
                rig.Registry.Set(RegistryHive.CurrentUser, RegistryView.Bits32, key, "DisplayName", "velmora desktop");
                rig.Registry.Set(RegistryHive.CurrentUser, RegistryView.Bits32, key, "DisplayIcon", " \"" + icon + "\",0 ");
                Check.Equal(icon, rig.Launcher.FindDesktopFromUninstallRegistry(), "quoted icon with index");
                Check.Equal(icon, DesktopLauncher.IconPath("\"" + icon + "\",0"), "icon path");
                Check.Equal(",0", DesktopLauncher.IconPath(",0"), "a leading comma stays");
                string located = rig.Exe("loc", "velmora-desktop.exe");
                rig.Registry.Set(RegistryHive.CurrentUser, RegistryView.Bits64, DesktopLauncher.UninstallKey + "\\B", "DisplayName", "Brennholt 1.0");
                rig.Registry.Set(RegistryHive.CurrentUser, RegistryView.Bits64, DesktopLauncher.UninstallKey + "\\B", "InstallLocation", "\"" + Path.GetDirectoryName(located) + "\"");
                Check.Equal(located, rig.Launcher.FindDesktopFromUninstallRegistry(), "the 64-bit view comes first");
                rig.Chosen = "/picked/Brennholt.exe";
                rig.Registry.Values.Clear();
                Check.Equal("dialog Choose Brennholt Desktop executable; start /picked/Brennholt.exe in /picked", rig.Run(), "the chosen file");
                Check.Equal(DesktopLauncher.ConnectorKey + "=/picked/Brennholt.exe", rig.Registry.Written[rig.Registry.Written.Count - 1], "remembered");
            }));
        }
    }
}
