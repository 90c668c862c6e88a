// What the add-in needs of Windows besides CorelDRAW: the clock, its own process, folders,
// message boxes, the named lock of the ADD guard, deferred calls of the control's
// dispatcher, and the services of starting the desktop program. The Windows build passes
// the real ones; the tests pass fakes.
using System;
using System.Collections.Generic;

namespace BrennholtCorelToolbar014
{
    public enum MessageIcon { Information, Warning }

    public interface IRunningProcess
    {
        int Id { get; }
        bool HasMainWindow { get; }
        IntPtr MainWindow { get; }
        // Application user model id, else package family + "!Brennholt"; null without a package.
        string PackageIdentity { get; }
        // Full image path; null when the process cannot be opened.
        string ImagePath { get; }
    }

    public enum RegistryHive { CurrentUser, LocalMachine }
    public enum RegistryView { Bits64, Bits32 }

    public interface IRegistryAccess
    {
        // Null when the key or value is missing; throws when the hive or view cannot be opened.
        string ReadString(RegistryHive hive, RegistryView view, string key, string name);
        IList<string> SubKeyNames(RegistryHive hive, RegistryView view, string key);
        void WriteCurrentUserString(string key, string name, string value);
    }

    public sealed class HostServices
    {
        public Func<DateTime> UtcNow = () => DateTime.UtcNow;
        public int ProcessId;
        public string ProcessPath = "";
        public bool Is64BitProcess = true;
        public string LocalAppData = "";
        // Local application data without package redirection; throws when the call fails.
        public Func<string> UnredirectedLocalAppData;
        public string ProgramFiles = "";
        public string AddinFolder = "";
        public Action<string, string, MessageIcon> ShowMessage = (text, caption, icon) => { };
        // Waits at most the given milliseconds; true when the lock was obtained.
        public Func<string, int, bool> EnterNamedLock = (name, ms) => true;
        public Action<string> ReleaseNamedLock = name => { };
        // Runs an action once after the given milliseconds, on the UI thread at idle priority.
        public Action<int, Action> RunLater = (ms, action) => { };

        public Func<string, IList<IRunningProcess>> ProcessesByName = name => new List<IRunningProcess>();
        public Func<IntPtr, bool> BringToFront = window => true;
        public Func<IntPtr> CorelMainWindow = () => IntPtr.Zero;
        public Func<IntPtr, bool> IsMaximized = window => false;
        public Action<IntPtr> Maximize = window => { };
        public Action<string> ActivateApplication = aumid => { throw new InvalidOperationException("No activation manager."); };
        public Action<string, string> ShellStart = (file, workingFolder) => { throw new InvalidOperationException("No shell."); };
        // Null when the user cancels.
        public Func<string, string, string> ChooseFile = (title, filter) => null;
        public Func<string, bool> FileExists = System.IO.File.Exists;
        public IRegistryAccess Registry;
    }
}
