// The hosted control CorelDRAW creates from the workspace files. It stays invisible and
// forwards Loaded, its 500 ms dispatcher timer and CorelDRAW's plug-in command events to
// the portable BridgeHost. Built only by the Windows build (WPF and CorelDRAW's interop).
using System;
using System.Windows;
using System.Windows.Controls;
using System.Windows.Threading;

namespace BrennholtCorelToolbar014
{
    public class BrennholtBridgeHost : UserControl
    {
        readonly Corel.Interop.VGCore.Application corel;
        readonly BridgeHost host;
        readonly TextBlock status = new TextBlock();
        DispatcherTimer timer;

        public BrennholtBridgeHost(object app)
        {
            corel = (Corel.Interop.VGCore.Application)app;
            HostServices services = WindowsServices.Create(Dispatcher);
            host = new BridgeHost(new LateBoundCorel(corel), services, HostProcessState.Current);
            var panel = new StackPanel();
            panel.Children.Add(new TextBlock { Text = "Brennholt" });
            panel.Children.Add(status);
            Content = panel;
            Visibility = Visibility.Collapsed;
            Width = 1;
            Height = 1;
            Opacity = 0;
            Loaded += OnLoaded;
        }

        void OnLoaded(object sender, RoutedEventArgs e)
        {
            host.OnLoaded(StartTimer, Subscribe);
            status.Text = host.StatusLine;
        }

        void StartTimer()
        {
            timer = new DispatcherTimer(DispatcherPriority.Normal, Dispatcher) { Interval = TimeSpan.FromMilliseconds(500) };
            timer.Tick += (s, a) => host.Tick();
            timer.Start();
        }

        void Subscribe()
        {
            try { corel.OnPluginCommand += id => host.OnPluginCommand(id); } catch (Exception) { }
            try
            {
                corel.OnUpdatePluginCommand += (string id, ref bool enabled, ref Corel.Interop.VGCore.cdrCommandCheckState check) =>
                {
                    int state = (int)check;
                    host.OnUpdatePluginCommand(id, ref enabled, ref state);
                    check = (Corel.Interop.VGCore.cdrCommandCheckState)state;
                };
            }
            catch (Exception) { }
        }
    }
}
