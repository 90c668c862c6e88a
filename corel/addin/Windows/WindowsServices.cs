// The Windows services of the add-in: its process, folders, message boxes, the named
// mutex of the ADD guard, idle one-shot timers, processes and their package identity,
// bringing a window to the front, the application activation manager, the shell, the
// registry in both views and the open-file dialog. Built only by the Windows build.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;
using System.Windows.Threading;
using Microsoft.Win32;
using WinRegistryHive = Microsoft.Win32.RegistryHive;
using WinRegistryView = Microsoft.Win32.RegistryView;

namespace BrennholtCorelToolbar014
{
    public static class WindowsServices
    {
        static readonly Dictionary<string, Mutex> Held = new Dictionary<string, Mutex>();

        public static HostServices Create(Dispatcher dispatcher)
        {
            Process self = Process.GetCurrentProcess();
            string addin = Path.GetDirectoryName(typeof(WindowsServices).Assembly.Location);
            return new HostServices
            {
                ProcessId = self.Id,
                ProcessPath = SafeMainModule(self),
                Is64BitProcess = Environment.Is64BitProcess,
                LocalAppData = Environment.GetFolderPath(Environment.SpecialFolder.LocalApplicationData),
                UnredirectedLocalAppData = UnredirectedLocalAppData,
                ProgramFiles = Environment.GetFolderPath(Environment.SpecialFolder.ProgramFiles),
                AddinFolder = addin,
                ShowMessage = (text, caption, icon) => System.Windows.MessageBox.Show(text, caption, System.Windows.MessageBoxButton.OK,
                    icon == MessageIcon.Warning ? System.Windows.MessageBoxImage.Warning : System.Windows.MessageBoxImage.Information),
                EnterNamedLock = EnterNamedLock,
                ReleaseNamedLock = ReleaseNamedLock,
                RunLater = (ms, action) =>
                {
                    var timer = new DispatcherTimer(DispatcherPriority.ApplicationIdle, dispatcher) { Interval = TimeSpan.FromMilliseconds(ms) };
                    timer.Tick += (s, e) => { timer.Stop(); action(); };
                    timer.Start();
                },
                ProcessesByName = ProcessesByName,
                BringToFront = TryForceForeground,
                CorelMainWindow = () => Process.GetCurrentProcess().MainWindowHandle,
                IsMaximized = window => IsZoomed(window),
                Maximize = window => ShowWindowAsync(window, 3),
                ActivateApplication = Activate,
                ShellStart = (file, folder) => Process.Start(new ProcessStartInfo(file) { UseShellExecute = true, WorkingDirectory = folder }),
                ChooseFile = ChooseFile,
                Registry = new WindowsRegistry(),
            };
        }

        static string SafeMainModule(Process process)
        {
            try { return process.MainModule.FileName; } catch (Exception) { return ""; }
        }

        static bool EnterNamedLock(string name, int ms)
        {
            var mutex = new Mutex(false, name);
            bool taken;
            try { taken = mutex.WaitOne(ms); }
            catch (AbandonedMutexException) { taken = true; }
            if (!taken) { mutex.Dispose(); return false; }
            Held[name] = mutex;
            return true;
        }

        static void ReleaseNamedLock(string name)
        {
            Mutex mutex;
            if (!Held.TryGetValue(name, out mutex)) return;
            Held.Remove(name);
            try { mutex.ReleaseMutex(); } catch (Exception) { }
            mutex.Dispose();
        }

        static string UnredirectedLocalAppData()
        {
            var localAppData = new Guid("F1B32785-6FBA-4FCF-9D55-7B8E7F157091");
            IntPtr path;
            int hr = SHGetKnownFolderPath(ref localAppData, 0x10000, IntPtr.Zero, out path);
            if (hr != 0) Marshal.ThrowExceptionForHR(hr);
            try { return Marshal.PtrToStringUni(path); } finally { Marshal.FreeCoTaskMem(path); }
        }

        static IList<IRunningProcess> ProcessesByName(string name)
        {
            var found = new List<IRunningProcess>();
            foreach (Process process in Process.GetProcessesByName(name)) found.Add(new RunningProcess(process));
            return found;
        }

        sealed class RunningProcess : IRunningProcess
        {
            readonly Process process;
            public RunningProcess(Process process) { this.process = process; }
            public int Id { get { return process.Id; } }
            public IntPtr MainWindow { get { return process.MainWindowHandle; } }
            public bool HasMainWindow { get { return process.MainWindowHandle != IntPtr.Zero; } }
            public string PackageIdentity { get { return ProcessPackage(process.Id); } }
            public string ImagePath { get { return ProcessExe(process.Id); } }
        }

        static string ProcessPackage(int id)
        {
            IntPtr handle = OpenProcess(0x1000, false, id);
            if (handle == IntPtr.Zero) return null;
            try
            {
                int length = 256;
                var text = new StringBuilder(length);
                if (GetApplicationUserModelId(handle, ref length, text) == 0) return text.ToString();
                length = 256;
                text = new StringBuilder(length);
                if (GetPackageFamilyName(handle, ref length, text) == 0) return text + "!Brennholt";
                return null;
            }
            catch (EntryPointNotFoundException) { return null; }
            finally { CloseHandle(handle); }
        }

        static string ProcessExe(int id)
        {
            IntPtr handle = OpenProcess(0x1000, false, id);
            if (handle == IntPtr.Zero) return null;
            try
            {
                int length = 32768;
                var text = new StringBuilder(length);
                return QueryFullProcessImageName(handle, 0, text, ref length) ? text.ToString() : null;
            }
            finally { CloseHandle(handle); }
        }

        public static bool TryForceForeground(IntPtr window)
        {
            try
            {
                uint own = GetCurrentThreadId();
                uint target = GetWindowThreadProcessId(window, IntPtr.Zero);
                uint foreground = GetWindowThreadProcessId(GetForegroundWindow(), IntPtr.Zero);
                bool attachTarget = target != own, attachForeground = foreground != own && foreground != target;
                if (attachTarget) AttachThreadInput(own, target, true);
                if (attachForeground) AttachThreadInput(own, foreground, true);
                try
                {
                    BringWindowToTop(window);
                    bool set = SetForegroundWindow(window);
                    SetFocus(window);
                    return set || GetForegroundWindow() == window;
                }
                finally
                {
                    if (attachForeground) AttachThreadInput(own, foreground, false);
                    if (attachTarget) AttachThreadInput(own, target, false);
                }
            }
            catch (Exception)
            {
                BringWindowToTop(window);
                return SetForegroundWindow(window);
            }
        }

        static void Activate(string aumid)
        {
            var type = Type.GetTypeFromCLSID(new Guid("45BA127D-10A8-46EA-8AB7-56EA9078943C"));
            object manager = Activator.CreateInstance(type);
            try
            {
                uint processId;
                int hr = ((IApplicationActivationManager)manager).ActivateApplication(aumid, "", 0, out processId);
                if (hr != 0) Marshal.ThrowExceptionForHR(hr);
            }
            finally { Marshal.ReleaseComObject(manager); }
        }

        static string ChooseFile(string title, string filter)
        {
            var dialog = new Microsoft.Win32.OpenFileDialog { Title = title, Filter = filter, CheckFileExists = true, Multiselect = false };
            return dialog.ShowDialog() == true ? dialog.FileName : null;
        }

        sealed class WindowsRegistry : IRegistryAccess
        {
            static RegistryKey Open(RegistryHive hive, RegistryView view, string key)
            {
                RegistryKey root = RegistryKey.OpenBaseKey(hive == RegistryHive.CurrentUser ? WinRegistryHive.CurrentUser : WinRegistryHive.LocalMachine,
                                                           view == RegistryView.Bits64 ? WinRegistryView.Registry64 : WinRegistryView.Registry32);
                return root.OpenSubKey(key);
            }

            public string ReadString(RegistryHive hive, RegistryView view, string key, string name)
            {
                using (RegistryKey k = Open(hive, view, key)) return k == null ? null : k.GetValue(name) as string;
            }

            public IList<string> SubKeyNames(RegistryHive hive, RegistryView view, string key)
            {
                using (RegistryKey k = Open(hive, view, key)) return k == null ? new string[0] : k.GetSubKeyNames();
            }

            public void WriteCurrentUserString(string key, string name, string value)
            {
                using (RegistryKey k = Registry.CurrentUser.CreateSubKey(key)) k.SetValue(name, value, RegistryValueKind.String);
            }
        }

        [ComImport, Guid("2e941141-7f97-4756-ba1d-9decde894a3d"), InterfaceType(ComInterfaceType.InterfaceIsIUnknown)]
        interface IApplicationActivationManager
        {
            [PreserveSig] int ActivateApplication([MarshalAs(UnmanagedType.LPWStr)] string appUserModelId,
                                                  [MarshalAs(UnmanagedType.LPWStr)] string arguments, int options, out uint processId);
        }

        [DllImport("shell32.dll")] static extern int SHGetKnownFolderPath(ref Guid id, uint flags, IntPtr token, out IntPtr path);
        [DllImport("kernel32.dll")] static extern IntPtr OpenProcess(int access, bool inherit, int id);
        [DllImport("kernel32.dll")] static extern bool CloseHandle(IntPtr handle);
        [DllImport("kernel32.dll", CharSet = CharSet.Unicode)] static extern int GetApplicationUserModelId(IntPtr process, ref int length, StringBuilder id);
        [DllImport("kernel32.dll", CharSet = CharSet.Unicode)] static extern int GetPackageFamilyName(IntPtr process, ref int length, StringBuilder name);
        [DllImport("kernel32.dll", CharSet = CharSet.Unicode)] static extern bool QueryFullProcessImageName(IntPtr process, int flags, StringBuilder name, ref int length);
        [DllImport("kernel32.dll")] static extern uint GetCurrentThreadId();
        [DllImport("user32.dll")] static extern IntPtr GetForegroundWindow();
        [DllImport("user32.dll")] static extern uint GetWindowThreadProcessId(IntPtr window, IntPtr processId);
        [DllImport("user32.dll")] static extern bool AttachThreadInput(uint attach, uint to, bool doAttach);
        [DllImport("user32.dll")] static extern bool BringWindowToTop(IntPtr window);
        [DllImport("user32.dll")] static extern bool SetForegroundWindow(IntPtr window);
        [DllImport("user32.dll")] static extern IntPtr SetFocus(IntPtr window);
        [DllImport("user32.dll")] static extern bool IsZoomed(IntPtr window);
        [DllImport("user32.dll")] static extern bool ShowWindowAsync(IntPtr window, int command);
    }
}
