// Times the add-in's capture of a large selection through the fake CorelDRAW under mono:
// 5,000 subpaths (1,000 compound curves of five 13-segment subpaths, every fourth curve
// in a group), read node by node, with the source SVG, and the record written to pending.json.
//   sh bench/corel/addin_capture_bench.sh [rounds]
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using BrennholtCorelToolbar014;
using BrennholtCorelToolbar014.Tests;

public static class AddinCaptureBench
{
    const int Curves = 1000, SubpathsPerCurve = 5, SegmentsPerSubpath = 13;

    static FakeShape Curve(int index)
    {
        var subpaths = new List<double[]>();
        double x0 = (index % 40) * 60, y0 = (index / 40) * 60;
        for (int s = 0; s < SubpathsPerCurve; s++)
        {
            var points = new double[SegmentsPerSubpath * 2];
            double r = 25 - 4 * s;
            for (int k = 0; k < SegmentsPerSubpath; k++)
            {
                double a = 2 * Math.PI * k / SegmentsPerSubpath;
                points[2 * k] = x0 + 30 + r * Math.Cos(a);
                points[2 * k + 1] = y0 + 30 + r * Math.Sin(a);
            }
            subpaths.Add(points);
        }
        FakeShape shape = FakeShape.Polygon(subpaths.ToArray());
        foreach (var subpath in shape.SubPaths)
            for (int k = 0; k < subpath.Count; k += 2)
            {
                FakeSegment g = subpath[k];
                g.Cubic = true;
                g.C1X = g.X0 + 1; g.C1Y = g.Y0; g.C2X = g.X1 - 1; g.C2Y = g.Y1;
            }
        shape.OutlineValue.OutlineType = 1;
        shape.FillValue.Color = new FakeColor { R = 200, G = 30, B = 10 };
        return index % 4 == 0 ? FakeShape.Group(shape) : shape;
    }

    public static int Main(string[] args)
    {
        int rounds = args.Length > 0 ? int.Parse(args[0]) : 10;
        var shapes = new List<FakeShape>();
        for (int i = 0; i < Curves; i++) shapes.Add(Curve(i));
        FakeApp app = CaptureTests.Drawing(CorelConstants.UnitMillimeter, shapes.ToArray());
        var services = new HostServices { ProcessId = 4812, ProcessPath = "CorelDRW.exe" };
        var language = new Language();
        string folder = System.IO.Path.Combine(System.IO.Path.GetTempPath(), "brennholt-addin-bench-" + Guid.NewGuid().ToString("N"));
        var times = new List<double>();
        var cpu = new List<double>();   // processor time: the machine is shared, wall time swings with its load
        Process self = Process.GetCurrentProcess();
        int records = 0, length = 0;
        for (int round = 0; round <= rounds; round++)
        {
            self.Refresh();
            TimeSpan cpuBefore = self.TotalProcessorTime;
            var watch = Stopwatch.StartNew();
            JsonObject request = SelectionCapture.CaptureCanonicalRequest(app, language, services);
            SelectionPublisher.PublishPendingNow(folder, request);
            watch.Stop();
            self.Refresh();
            double cpuSeconds = (self.TotalProcessorTime - cpuBefore).TotalSeconds;
            records = ((List<object>)request["objects"]).Count;
            length = (int)new System.IO.FileInfo(System.IO.Path.Combine(folder, BridgeFiles.Pending)).Length;
            System.IO.File.Delete(System.IO.Path.Combine(folder, BridgeFiles.Pending));
            if (round > 0) { times.Add(watch.Elapsed.TotalSeconds); cpu.Add(cpuSeconds); }   // the first round warms the JIT
        }
        System.IO.Directory.Delete(folder, true);
        times.Sort();
        cpu.Sort();
        Console.WriteLine(string.Format(CultureInfo.InvariantCulture,
            "{{\"benchmark\":\"addin_capture\",\"subpaths\":{0},\"file_bytes\":{1},\"rounds\":{2},\"median_s\":{3:0.000},\"min_s\":{4:0.000},\"max_s\":{5:0.000},\"median_cpu_s\":{6:0.000},\"target_s\":0.5}}",
            records, length, times.Count, times[times.Count / 2], times[0], times[times.Count - 1], cpu[cpu.Count / 2]));
        return records == Curves * SubpathsPerCurve ? 0 : 1;
    }
}
