// The add-in's side of the contract test with the desktop program's bridge commands:
//   add LOCALAPPDATA            ADD of a 20 x 10 mm curve; prints the session id
//   import LOCALAPPDATA PID     one bridge-timer tick as CorelDRAW process PID; prints the import count
using System;
using System.IO;

namespace BrennholtCorelToolbar014.Tests
{
    public static class ContractModes
    {
        public static int Run(string[] args)
        {
            var services = new HostServices
            {
                LocalAppData = args[1],
                UnredirectedLocalAppData = () => args[1],
                AddinFolder = Path.Combine(args[1], "addin"),
                ShellStart = (file, folder) => { },
                ShowMessage = (text, caption, icon) => Console.Error.WriteLine(caption + ": " + text),
            };
            Directory.CreateDirectory(services.AddinFolder);
            File.WriteAllText(Path.Combine(services.AddinFolder, "desktop-target.txt"), "exe=" + typeof(ContractModes).Assembly.Location);
            FakeApp app = CaptureTests.Drawing(CorelConstants.UnitMillimeter, FakeShape.Rect(100, 200, 20, 10));
            if (args[0] == "add" && args.Length == 2)
            {
                var host = new BridgeHost(app, services, new HostProcessState());
                host.OnPluginCommand(PluginCommands.AddSelection);
                string pending = Path.Combine(host.BridgeDir(), BridgeFiles.Pending);
                if (!File.Exists(pending)) return 1;
                Console.WriteLine((string)((JsonObject)Json.Parse(File.ReadAllText(pending)))["session_id"]);
                return 0;
            }
            if (args[0] == "import" && args.Length == 3)
            {
                services.ProcessId = int.Parse(args[2]);
                app = CaptureTests.Drawing(CorelConstants.UnitMillimeter);
                app.Document.Layer.Produce = () => new System.Collections.Generic.List<FakeShape> { FakeShape.Rect(0, 0, 5, 5), FakeShape.Rect(9, 0, 5, 5) };
                var host = new BridgeHost(app, services, new HostProcessState());
                host.Tick();
                Console.WriteLine(app.Selection.Count);
                return 0;
            }
            Console.Error.WriteLine("usage: BrennholtAddinTests.exe [add LOCALAPPDATA | import LOCALAPPDATA PID]");
            return 2;
        }
    }
}
