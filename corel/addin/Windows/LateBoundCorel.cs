// The CorelDRAW facade over the automation objects: the application, document, shape
// range, layer and command-bar collection through the bound interop types, every other
// member late by name (dynamic), so one library serves every CorelDRAW version from X7 on.
// Built only by the Windows build.
using System;
using System.Collections;
using System.Collections.Generic;
using VG = Corel.Interop.VGCore;

namespace BrennholtCorelToolbar014
{
    public sealed class LateBoundCorel : ICorelApp
    {
        readonly VG.Application app;
        public LateBoundCorel(VG.Application app) { this.app = app; }

        public ICorelDocument ActiveDocument { get { return app.ActiveDocument == null ? null : new Document(app.ActiveDocument); } }
        public ICorelShapeRange ActiveSelectionRange { get { return app.ActiveSelectionRange == null ? null : new Range(app.ActiveSelectionRange); } }
        public ICorelWindow ActiveWindow { get { dynamic w = ((dynamic)app).ActiveWindow; return w == null ? null : new Window(w); } }
        public string Version { get { return app.Version; } }
        public double ConvertUnits(double value, int fromUnit, int toUnit) { return app.ConvertUnits(value, (VG.cdrUnit)fromUnit, (VG.cdrUnit)toUnit); }
        public ICorelDocument CreateDocument() { VG.Document d = app.CreateDocument(); return d == null ? null : new Document(d); }
        public void AddPluginCommand(string commandId, string caption, string tooltip) { app.AddPluginCommand(commandId, caption, tooltip); }
        public ICommandBars CommandBars { get { return new Bars(app.CommandBars); } }

        // A child by index: Item first, the default index second.
        internal static dynamic At(dynamic collection, int index)
        {
            try { return collection.Item(index); } catch (Exception) { return collection[index]; }
        }

        sealed class Document : ICorelDocument
        {
            readonly VG.Document d;
            public Document(VG.Document d) { this.d = d; }
            public int Unit { get { return (int)d.Unit; } set { d.Unit = (VG.cdrUnit)value; } }
            public int ReferencePoint { get { return (int)d.ReferencePoint; } set { ((dynamic)d).ReferencePoint = value; } }
            public string Name { get { return ((dynamic)d).Name; } }
            public string FullFileName { get { return ((dynamic)d).FullFileName; } }
            public ICorelLayer ActiveLayer { get { VG.Layer l = d.ActiveLayer; return l == null ? null : new Layer(l); } }
            public void Activate() { d.Activate(); }
            public double ToUnits(double value, int fromUnit) { return ((dynamic)d).ToUnits(value, fromUnit); }
        }

        sealed class Layer : ICorelLayer
        {
            readonly VG.Layer l;
            public Layer(VG.Layer l) { this.l = l; }
            public void Import(string fileName, int filter) { l.Import(fileName, (VG.cdrFilter)filter, null); }
        }

        sealed class Range : ICorelShapeRange
        {
            readonly VG.ShapeRange r;
            public Range(VG.ShapeRange r) { this.r = r; }
            public int Count { get { return r.Count; } }
            public ICorelShape Item(int index) { dynamic s = At(r, index); return s == null ? null : new Shape(s); }
            public void Unlock() { ((dynamic)r).Unlock(); }
        }

        internal sealed class DynamicRange : ICorelShapeRange
        {
            readonly dynamic r;
            public DynamicRange(dynamic r) { this.r = r; }
            public int Count { get { return (int)r.Count; } }
            public ICorelShape Item(int index) { dynamic s = At(r, index); return s == null ? null : new Shape(s); }
            public void Unlock() { r.Unlock(); }
        }

        sealed class Shapes : ICorelShapes
        {
            readonly dynamic s;
            public Shapes(dynamic s) { this.s = s; }
            public int Count { get { return (int)s.Count; } }
            public ICorelShape Item(int index) { dynamic x = At(s, index); return x == null ? null : new Shape(x); }
            public ICorelShapeRange FindAllRecursive() { return new DynamicRange(s.FindShapes(Type.Missing, 0, true, Type.Missing)); }
        }

        sealed class Shape : ICorelShape
        {
            readonly dynamic s;
            public Shape(dynamic s) { this.s = s; }
            public int Type { get { return (int)s.Type; } }
            public ICorelShapes Shapes { get { dynamic c = s.Shapes; return c == null ? null : new Shapes(c); } }
            public ICorelCurve Curve { get { dynamic c = s.Curve; return c == null ? null : new Curve(c); } }
            public ICorelShape Duplicate() { return new Shape(s.Duplicate()); }
            public void ConvertToCurves() { s.ConvertToCurves(); }
            public void Delete() { s.Delete(); }
            public double PositionX { get { return (double)s.PositionX; } }
            public double PositionY { get { return (double)s.PositionY; } }
            public double SizeWidth { get { return (double)s.SizeWidth; } }
            public double SizeHeight { get { return (double)s.SizeHeight; } }
            public ICorelOutline Outline { get { return new Outline(s.Outline); } }
            public ICorelFill Fill { get { return new Fill(s.Fill); } }
            public bool Locked { get { return (bool)s.Locked; } set { s.Locked = value; } }
            public void Unlock() { s.Unlock(); }
            public void Ungroup() { s.Ungroup(); }
        }

        sealed class Curve : ICorelCurve
        {
            readonly dynamic c;
            public Curve(dynamic c) { this.c = c; }
            public int SubPathCount { get { return (int)c.SubPaths.Count; } }
            public ICorelSubPath SubPath(int index) { return new SubPath(At(c.SubPaths, index)); }
            public double Area { get { return (double)c.Area; } }
            public double Length { get { return (double)c.Length; } }
        }

        sealed class SubPath : ICorelSubPath
        {
            readonly dynamic p;
            public SubPath(dynamic p) { this.p = p; }
            public bool Closed { get { return (bool)p.Closed; } }
            public int SegmentCount { get { return (int)p.Segments.Count; } }
            public ICorelSegment Segment(int index) { return new Segment(At(p.Segments, index)); }
        }

        sealed class Segment : ICorelSegment
        {
            readonly dynamic g;
            public Segment(dynamic g) { this.g = g; }
            public int Type { get { return (int)g.Type; } }
            public ICorelNode StartNode { get { return new Node(g.StartNode); } }
            public ICorelNode EndNode { get { return new Node(g.EndNode); } }
            public double StartingControlPointX { get { return (double)g.StartingControlPointX; } }
            public double StartingControlPointY { get { return (double)g.StartingControlPointY; } }
            public double EndingControlPointX { get { return (double)g.EndingControlPointX; } }
            public double EndingControlPointY { get { return (double)g.EndingControlPointY; } }
        }

        sealed class Node : ICorelNode
        {
            readonly dynamic n;
            public Node(dynamic n) { this.n = n; }
            public double PositionX { get { return (double)n.PositionX; } }
            public double PositionY { get { return (double)n.PositionY; } }
        }

        sealed class Outline : ICorelOutline
        {
            readonly dynamic o;
            public Outline(dynamic o) { this.o = o; }
            public int Type { get { return (int)o.Type; } }
            public ICorelColor Color { get { return new Color(o.Color); } }
            public double Width { get { return (double)o.Width; } set { o.Width = value; } }
        }

        sealed class Fill : ICorelFill
        {
            readonly dynamic f;
            public Fill(dynamic f) { this.f = f; }
            public int Type { get { return (int)f.Type; } }
            public ICorelColor UniformColor { get { return new Color(f.UniformColor); } }
        }

        sealed class Color : ICorelColor
        {
            readonly dynamic c;
            public Color(dynamic c) { this.c = c; }
            public int Type { get { return (int)c.Type; } }
            public string Name { get { return (string)c.Name; } }
            public ICorelColor GetCopy() { return new Color(c.GetCopy()); }
            public void ConvertToRGB() { c.ConvertToRGB(); }
            public int RGBRed { get { return (int)c.RGBRed; } }
            public int RGBGreen { get { return (int)c.RGBGreen; } }
            public int RGBBlue { get { return (int)c.RGBBlue; } }
        }

        sealed class Window : ICorelWindow
        {
            readonly dynamic w;
            public Window(dynamic w) { this.w = w; }
            public ICorelView ActiveView { get { return new View(w.ActiveView); } }
            public void Refresh() { w.Refresh(); }
        }

        sealed class View : ICorelView
        {
            readonly dynamic v;
            public View(dynamic v) { this.v = v; }
            public void ToFitSelection() { v.ToFitSelection(); }
            public void ToFitAllObjects() { v.ToFitAllObjects(); }
        }

        sealed class Bars : ICommandBars
        {
            readonly VG.CommandBars bars;
            public Bars(VG.CommandBars bars) { this.bars = bars; }
            public ICommandBar Add(string name, int position, bool temporary) { return new Bar(((dynamic)bars).Add(name, position, temporary)); }
            public IEnumerator<ICommandBar> GetEnumerator() { foreach (object bar in (IEnumerable)bars) yield return new Bar(bar); }
            IEnumerator IEnumerable.GetEnumerator() { return GetEnumerator(); }
        }

        sealed class Bar : ICommandBar
        {
            readonly dynamic b;
            public Bar(dynamic b) { this.b = b; }
            public string Name { get { return (string)b.Name; } }
            public ICommandBarControls Controls { get { return new Controls(b.Controls); } }
            public bool Visible { get { return (bool)b.Visible; } set { b.Visible = value; } }
            public bool Enabled { get { return (bool)b.Enabled; } set { b.Enabled = value; } }
            public void Delete() { b.Delete(); }
        }

        sealed class Controls : ICommandBarControls
        {
            readonly dynamic c;
            public Controls(dynamic c) { this.c = c; }
            public int Count { get { return (int)c.Count; } }
            public ICommandBarControl Item(int index) { return new Control(At(c, index)); }
            public ICommandBarControl AddCustomButton(string categoryId, string commandId, int index, bool temporary)
            {
                return new Control(c.AddCustomButton(categoryId, commandId, index, temporary));
            }
        }

        sealed class Control : ICommandBarControl
        {
            readonly dynamic c;
            public Control(dynamic c) { this.c = c; }
            public string Tag { get { return (string)c.Tag; } set { c.Tag = value; } }
            public string Caption { get { return (string)c.Caption; } set { c.Caption = value; } }
            public string ToolTipText { get { return (string)c.ToolTipText; } set { c.ToolTipText = value; } }
            public string DescriptionText { get { return (string)c.DescriptionText; } set { c.DescriptionText = value; } }
            public int Width { get { return (int)c.Width; } set { c.Width = value; } }
            public bool Enabled { get { return (bool)c.Enabled; } set { c.Enabled = value; } }
            public bool Visible { get { return (bool)c.Visible; } set { c.Visible = value; } }
            public void Delete() { c.Delete(); }
            public void SetIcon2(string imageFile) { c.SetIcon2(imageFile); }
        }
    }
}
