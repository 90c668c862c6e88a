// Our own console test runner: every test is a named action; a failed check throws. Ends
// with "N passed, N failed" and exits 1 when anything failed. With a mode argument it plays
// one side of the bridge for the desktop program's contract test instead.
using System;
using System.Collections.Generic;
using System.IO;

namespace BrennholtCorelToolbar014.Tests
{
    public sealed class CheckFailed : Exception
    {
        public CheckFailed(string message) : base(message) { }
    }

    public static class Check
    {
        public static void Equal<T>(T expected, T actual, string what = "")
        {
            if (!EqualityComparer<T>.Default.Equals(expected, actual))
                throw new CheckFailed(what + " expected <" + expected + "> but was <" + actual + ">");
        }

        public static void Near(double expected, double actual, double tolerance, string what = "")
        {
            if (Math.Abs(expected - actual) > tolerance) throw new CheckFailed(what + " expected " + expected + " but was " + actual);
        }

        public static void True(bool condition, string what)
        {
            if (!condition) throw new CheckFailed(what);
        }

        public static string Throws(Action action)
        {
            try { action(); }
            catch (CheckFailed) { throw; }
            catch (Exception e) { return e.Message; }
            throw new CheckFailed("expected an error");
        }
    }

    // A bridge folder and per-user folders under a fresh temporary folder.
    public sealed class TestHome : IDisposable
    {
        public readonly string Root = Path.Combine(Path.GetTempPath(), "brennholt-addin-" + Guid.NewGuid().ToString("N"));
        public readonly HostServices Services;
        public readonly List<string> Messages = new List<string>();
        public DateTime Now = DateTime.UtcNow;

        public TestHome()
        {
            Directory.CreateDirectory(Root);
            Services = new HostServices
            {
                UtcNow = () => Now,
                ProcessId = 4812,
                ProcessPath = "/corel/Programs64/CorelDRW.exe",
                LocalAppData = Path.Combine(Root, "local"),
                UnredirectedLocalAppData = () => Path.Combine(Root, "local"),
                ProgramFiles = Path.Combine(Root, "programs"),
                AddinFolder = Path.Combine(Root, "addin"),
                ShowMessage = (text, caption, icon) => Messages.Add(caption + ": " + text),
            };
            Directory.CreateDirectory(Services.AddinFolder);
        }

        public string Bridge { get { return Path.Combine(Path.Combine(Services.LocalAppData, "VELMORA"), "CorelBridge"); } }
        public string File(string name) { return Path.Combine(Bridge, name); }
        public bool Has(string name) { return System.IO.File.Exists(File(name)); }
        public string Read(string name) { return System.IO.File.ReadAllText(File(name)); }
        public void Write(string name, string text)
        {
            Directory.CreateDirectory(Bridge);
            System.IO.File.WriteAllText(File(name), text);
        }

        public void Dispose()
        {
            try { Directory.Delete(Root, true); } catch (Exception) { }
        }
    }

    public static class TestRunner
    {
        public static int Main(string[] args)
        {
            if (args.Length > 0) return ContractModes.Run(args);
            var tests = new List<KeyValuePair<string, Action>>();
            CaptureTests.Register(tests);
            ImportTests.Register(tests);
            HostTests.Register(tests);
            LaunchTests.Register(tests);
            int passed = 0, failed = 0;
            foreach (var test in tests)
            {
                try { test.Value(); passed++; }
                catch (Exception e)
                {
                    failed++;
                    Console.WriteLine("FAIL " + test.Key + ": " + (e is CheckFailed ? e.Message : e.ToString()));
                }
            }
            Console.WriteLine(passed + " passed, " + failed + " failed");
            return failed == 0 ? 0 : 1;
        }
    }
}
