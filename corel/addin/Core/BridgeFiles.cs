// The bridge folder as the add-in finds it, and the ways it writes there: whole files
// through a temporary name, UTF-8 without byte-order mark (the desktop program's reader
// refuses one), and appended log lines that never fail their caller.
using System;
using System.IO;
using System.Text;
using System.Text.RegularExpressions;

namespace BrennholtCorelToolbar014
{
    public static class BridgeFiles
    {
        public const string Pending = "pending.json";
        public const string PendingTemp = "pending.tmp";
        public const string AddGuard = "add_selection_guard.txt";
        public const string TransferPending = "transfer_pending.json";
        public const string TransferProcessing = "transfer_processing.json";
        public const string TransferResult = "transfer_result.json";
        public const string TransferResultTemp = "transfer_result.tmp";
        public const string LastTransferSvg = "brennholt_last_transfer.svg";
        public const string Audit = "brennholt_transfer_audit.txt";
        public const string UnlockDiag = "brennholt_unlock_diag.txt";

        public static readonly Encoding Utf8 = new UTF8Encoding(false);
        static readonly Regex AppUserModelId = new Regex(@"\A[A-Za-z0-9._-]+![A-Za-z0-9._-]+\z");

        // The application user model id of an "aumid=" desktop route, or null.
        public static string PackageRoute(string desktopRoute)
        {
            if (desktopRoute == null || !desktopRoute.StartsWith("aumid=", StringComparison.Ordinal)) return null;
            string id = desktopRoute.Substring("aumid=".Length);
            return AppUserModelId.IsMatch(id) ? id : null;
        }

        public static string BridgeDir(string desktopRoute, HostServices services)
        {
            string aumid = PackageRoute(desktopRoute);
            if (aumid == null) return Path.Combine(Path.Combine(services.LocalAppData, "VELMORA"), "CorelBridge");
            string family = aumid.Substring(0, aumid.IndexOf('!'));
            string root = services.UnredirectedLocalAppData();
            return Path.Combine(Path.Combine(Path.Combine(Path.Combine(root, "Packages"), family), "LocalState"), "CorelBridge");
        }

        public static void WriteText(string path, string text) { File.WriteAllText(path, text, Utf8); }

        // Writes `temp` whole, then moves it onto `final`; a left-over temp is removed first.
        public static void Publish(string folder, string final, string temp, Action<TextWriter> write, bool replace)
        {
            Directory.CreateDirectory(folder);
            string tempPath = Path.Combine(folder, temp), finalPath = Path.Combine(folder, final);
            DeleteQuietly(tempPath);
            using (var writer = new StreamWriter(tempPath, false, Utf8, 1 << 16)) write(writer);
            if (replace && File.Exists(finalPath)) File.Delete(finalPath);
            File.Move(tempPath, finalPath);
        }

        public static void DeleteQuietly(string path)
        {
            try { if (File.Exists(path)) File.Delete(path); } catch (Exception) { }
        }

        public static void AppendLine(string path, string line)
        {
            try
            {
                Directory.CreateDirectory(Path.GetDirectoryName(path));
                File.AppendAllText(path, line + Environment.NewLine, Utf8);
            }
            catch (Exception) { }
        }

        // The file-name part of a Windows or POSIX path.
        public static string FileNamePart(string path)
        {
            if (path == null) return "";
            int cut = Math.Max(path.LastIndexOf('\\'), path.LastIndexOf('/'));
            return cut < 0 ? path : path.Substring(cut + 1);
        }

        public static string DocumentName(ICorelDocument document)
        {
            string name = SafeRead(() => document.Name);
            if (!string.IsNullOrWhiteSpace(name)) return FileNamePart(name);
            string full = SafeRead(() => document.FullFileName);
            if (!string.IsNullOrWhiteSpace(full)) return FileNamePart(full);
            return "CorelDocument";
        }

        public static T SafeRead<T>(Func<T> read)
        {
            try { return read(); } catch (Exception) { return default(T); }
        }

        public static T SafeRead<T>(Func<T> read, T fallback)
        {
            try { return read(); } catch (Exception) { return fallback; }
        }

        public static void Try(Action action)
        {
            try { action(); } catch (Exception) { }
        }
    }
}
