// A CorelDRAW played in memory: a document with a unit and a reference point, shapes whose
// geometry is kept in millimetres and answered in document units, curves, groups, outline
// and fill colours, duplicates that stay in the document until deleted, an SVG import that
// a test scripts, and command bars. Members can be told to fail as automation calls do.
using System;
using System.Collections;
using System.Collections.Generic;

namespace BrennholtCorelToolbar014.Tests
{
    public sealed class FakeApp : ICorelApp
    {
        public FakeDocument Document;
        public FakeRange Selection = new FakeRange();
        public FakeWindow Window = new FakeWindow();
        public FakeBars Bars = new FakeBars();
        public List<string> Registered = new List<string>();
        public List<FakeDocument> Created = new List<FakeDocument>();
        public bool CanCreate = true;

        public FakeApp(FakeDocument document) { Document = document; if (document != null) document.App = this; }

        public ICorelDocument ActiveDocument { get { return Document; } }
        // A new range object at every call, as CorelDRAW gives it.
        public ICorelShapeRange ActiveSelectionRange { get { return new FakeRange { Items = new List<FakeShape>(Selection.Items) }; } }
        public ICorelWindow ActiveWindow { get { return Window; } }
        public string Version { get { return "24.5.0.731"; } }
        public ICommandBars CommandBars { get { return Bars; } }

        public static double MmPerUnit(int unit)
        {
            switch (unit)
            {
                case CorelConstants.UnitTenthMicron: return 0.0001;
                case CorelConstants.UnitInch: return 25.4;
                case CorelConstants.UnitMillimeter: return 1;
                default: throw new ArgumentException("unit " + unit);
            }
        }

        public double ConvertUnits(double value, int fromUnit, int toUnit) { return value * MmPerUnit(fromUnit) / MmPerUnit(toUnit); }

        public ICorelDocument CreateDocument()
        {
            if (!CanCreate) return null;
            var document = new FakeDocument("New-1") { App = this };
            Created.Add(document);
            Document = document;
            return document;
        }

        public void AddPluginCommand(string commandId, string caption, string tooltip) { Registered.Add(commandId + "|" + caption + "|" + tooltip); }
    }

    public sealed class FakeDocument : ICorelDocument
    {
        public FakeApp App;
        public int Unit { get; set; }
        public int ReferencePoint { get; set; }
        public string Name { get; set; }
        public string FullFileName { get; set; }
        public List<FakeShape> Shapes = new List<FakeShape>();
        public FakeLayer Layer;
        public bool Activated;

        public FakeDocument(string name)
        {
            Name = name;
            FullFileName = "";
            Unit = CorelConstants.UnitMillimeter;
            ReferencePoint = 1;
            Layer = new FakeLayer { Document = this };
        }

        public double K { get { return FakeApp.MmPerUnit(Unit); } }
        public ICorelLayer ActiveLayer { get { return Layer; } }
        public void Activate() { Activated = true; }
        public double ToUnits(double value, int fromUnit) { return value * FakeApp.MmPerUnit(fromUnit) / K; }

        public FakeShape Add(FakeShape shape)
        {
            shape.Attach(this);
            Shapes.Add(shape);
            return shape;
        }
    }

    public sealed class FakeLayer : ICorelLayer
    {
        public FakeDocument Document;
        public string ImportedFile;
        // What the import produces: the new top-level shapes, which become the selection.
        public Func<List<FakeShape>> Produce = () => new List<FakeShape>();
        public string Failure;

        public void Import(string fileName, int filter)
        {
            if (Failure != null) throw new InvalidOperationException(Failure);
            if (filter != CorelConstants.FilterSvg) throw new ArgumentException("filter");
            ImportedFile = fileName;
            Document.App.Selection.Items.Clear();
            foreach (FakeShape shape in Produce())
            {
                Document.Add(shape);
                Document.App.Selection.Items.Add(shape);
            }
        }
    }

    public sealed class FakeRange : ICorelShapeRange
    {
        public List<FakeShape> Items = new List<FakeShape>();
        public int Count { get { return Items.Count; } }
        public ICorelShape Item(int index) { return Items[index - 1]; }
        public void Unlock() { foreach (FakeShape s in Items) s.Unlock(); }
    }

    public sealed class FakeShapes : ICorelShapes
    {
        readonly FakeShape owner;
        public FakeShapes(FakeShape owner) { this.owner = owner; }
        public int Count { get { return owner.Children.Count; } }
        public ICorelShape Item(int index) { return owner.Children[index - 1]; }

        public ICorelShapeRange FindAllRecursive()
        {
            var range = new FakeRange();
            Collect(owner, range.Items);
            return range;
        }

        static void Collect(FakeShape shape, List<FakeShape> into)
        {
            foreach (FakeShape child in shape.Children) { into.Add(child); Collect(child, into); }
        }
    }

    // A point of a subpath in millimetres; a cubic segment ends at a point with controls.
    public sealed class FakeSegment
    {
        public double X0, Y0, C1X, C1Y, C2X, C2Y, X1, Y1;
        public bool Cubic;
    }

    public sealed class FakeShape : ICorelShape
    {
        public FakeDocument Document;
        public FakeShape Parent;
        public int ShapeType = 3;   // a curve unless told otherwise
        public List<FakeShape> Children = new List<FakeShape>();
        public List<List<FakeSegment>> SubPaths;    // null: no curve of its own
        public List<bool> ClosedFlags = new List<bool>();
        public List<List<FakeSegment>> ConvertsTo;  // what ConvertToCurves gives a non-curve
        public double CenterX, CenterY, Width, Height;   // millimetres
        public bool IsLocked;
        public bool RefuseUnlock;
        public bool FailShapes;
        public FakeOutline OutlineValue = new FakeOutline();
        public FakeFill FillValue = new FakeFill();
        public double AreaMm2, LengthMm;

        public void Attach(FakeDocument document)
        {
            Document = document;
            foreach (FakeShape child in Children) { child.Parent = this; child.Attach(document); }
        }

        double K { get { return Document.K; } }

        public int Type { get { return ShapeType; } }
        public ICorelShapes Shapes
        {
            get
            {
                if (FailShapes) throw new InvalidOperationException("Shapes unavailable");
                return Children.Count == 0 && ShapeType != CorelConstants.ShapeGroup ? null : new FakeShapes(this);
            }
        }
        public ICorelCurve Curve { get { return SubPaths == null ? null : new FakeCurve(this); } }

        public ICorelShape Duplicate()
        {
            var copy = new FakeShape { ShapeType = ShapeType, SubPaths = SubPaths, ConvertsTo = ConvertsTo, CenterX = CenterX, CenterY = CenterY,
                                       Width = Width, Height = Height, ClosedFlags = ClosedFlags, OutlineValue = OutlineValue, FillValue = FillValue,
                                       AreaMm2 = AreaMm2, LengthMm = LengthMm };
            return Document.Add(copy);
        }

        public void ConvertToCurves()
        {
            if (ConvertsTo != null) { SubPaths = ConvertsTo; ShapeType = 3; }
        }

        public void Delete()
        {
            if (Parent != null) Parent.Children.Remove(this);
            Document.Shapes.Remove(this);
            Document.App.Selection.Items.Remove(this);
        }

        // Positions follow the reference point: the centre only with cdrCenter.
        public double PositionX { get { return (Document.ReferencePoint == CorelConstants.ReferenceCenter ? CenterX : CenterX - Width / 2) / K; } }
        public double PositionY { get { return (Document.ReferencePoint == CorelConstants.ReferenceCenter ? CenterY : CenterY - Height / 2) / K; } }
        public double SizeWidth { get { return Width / K; } }
        public double SizeHeight { get { return Height / K; } }
        public ICorelOutline Outline { get { OutlineValue.Document = Document; return OutlineValue; } }
        public ICorelFill Fill { get { return FillValue; } }

        public bool Locked
        {
            get { return IsLocked; }
            set { if (!value && RefuseUnlock) throw new InvalidOperationException("locked"); IsLocked = value; }
        }
        public void Unlock() { if (!RefuseUnlock) IsLocked = false; }

        public void Ungroup()
        {
            var selection = Document.App.Selection.Items;
            int at = selection.IndexOf(this);
            foreach (FakeShape child in Children) { child.Parent = null; Document.Shapes.Add(child); }
            if (at >= 0) { selection.RemoveAt(at); selection.InsertRange(at, Children); }
            Document.Shapes.Remove(this);
            Children = new List<FakeShape>();
        }

        // Builders, all in millimetres.
        public static FakeShape Polygon(params double[][] subpaths)
        {
            var shape = new FakeShape { SubPaths = new List<List<FakeSegment>>() };
            foreach (double[] points in subpaths)
            {
                var segments = new List<FakeSegment>();
                for (int i = 0; i < points.Length; i += 2)
                {
                    int j = (i + 2) % points.Length;
                    segments.Add(new FakeSegment { X0 = points[i], Y0 = points[i + 1], X1 = points[j], Y1 = points[j + 1] });
                }
                shape.SubPaths.Add(segments);
                shape.ClosedFlags.Add(true);
            }
            shape.FitBounds();
            return shape;
        }

        public static FakeShape Rect(double x, double y, double w, double h)
        {
            return Polygon(new[] { x, y, x + w, y, x + w, y + h, x, y + h });
        }

        // A rectangle that is not a curve: read only through a converted duplicate.
        public static FakeShape RectangleObject(double x, double y, double w, double h)
        {
            FakeShape curve = Rect(x, y, w, h);
            return new FakeShape { ShapeType = 1, ConvertsTo = curve.SubPaths, ClosedFlags = curve.ClosedFlags, CenterX = curve.CenterX,
                                   CenterY = curve.CenterY, Width = w, Height = h, AreaMm2 = w * h, LengthMm = 2 * (w + h) };
        }

        public static FakeShape Group(params FakeShape[] children)
        {
            var group = new FakeShape { ShapeType = CorelConstants.ShapeGroup, Children = new List<FakeShape>(children) };
            foreach (FakeShape child in children) child.Parent = group;
            return group;
        }

        public void FitBounds()
        {
            double minX = double.MaxValue, minY = double.MaxValue, maxX = double.MinValue, maxY = double.MinValue;
            foreach (var subpath in SubPaths)
                foreach (FakeSegment s in subpath)
                {
                    minX = Math.Min(minX, Math.Min(s.X0, s.X1)); maxX = Math.Max(maxX, Math.Max(s.X0, s.X1));
                    minY = Math.Min(minY, Math.Min(s.Y0, s.Y1)); maxY = Math.Max(maxY, Math.Max(s.Y0, s.Y1));
                }
            if (minX > maxX) return;
            CenterX = (minX + maxX) / 2; CenterY = (minY + maxY) / 2; Width = maxX - minX; Height = maxY - minY;
            AreaMm2 = Width * Height; LengthMm = 2 * (Width + Height);
        }
    }

    public sealed class FakeCurve : ICorelCurve
    {
        readonly FakeShape shape;
        public FakeCurve(FakeShape shape) { this.shape = shape; }
        double K { get { return shape.Document.K; } }
        public int SubPathCount { get { return shape.SubPaths.Count; } }
        public ICorelSubPath SubPath(int index)
        {
            return new FakeSubPath { Segments = shape.SubPaths[index - 1], IsClosed = shape.ClosedFlags.Count >= index && shape.ClosedFlags[index - 1], K = K };
        }
        public double Area { get { return shape.AreaMm2 / K / K; } }
        public double Length { get { return shape.LengthMm / K; } }
    }

    public sealed class FakeSubPath : ICorelSubPath
    {
        public List<FakeSegment> Segments;
        public bool IsClosed;
        public double K;
        public bool Closed { get { return IsClosed; } }
        public int SegmentCount { get { return Segments.Count; } }
        public ICorelSegment Segment(int index) { return new FakeSegmentView { S = Segments[index - 1], K = K }; }
    }

    public sealed class FakeSegmentView : ICorelSegment
    {
        public FakeSegment S;
        public double K;
        public int Type { get { return S.Cubic ? CorelConstants.SegmentCurve : 0; } }
        public ICorelNode StartNode { get { return new FakeNode { X = S.X0 / K, Y = S.Y0 / K }; } }
        public ICorelNode EndNode { get { return new FakeNode { X = S.X1 / K, Y = S.Y1 / K }; } }
        public double StartingControlPointX { get { return S.C1X / K; } }
        public double StartingControlPointY { get { return S.C1Y / K; } }
        public double EndingControlPointX { get { return S.C2X / K; } }
        public double EndingControlPointY { get { return S.C2Y / K; } }
    }

    public sealed class FakeNode : ICorelNode
    {
        public double X, Y;
        public double PositionX { get { return X; } }
        public double PositionY { get { return Y; } }
    }

    public sealed class FakeOutline : ICorelOutline
    {
        public FakeDocument Document;
        public int OutlineType = CorelConstants.OutlineNone;
        public FakeColor ColorValue = new FakeColor();
        public double WidthMm;
        public int Type { get { return OutlineType; } }
        public ICorelColor Color { get { return ColorValue; } }
        // Reported in points on reading, set in document units (as the add-in assumes).
        public double Width
        {
            get { return WidthMm * 72 / 25.4; }
            set { WidthMm = value * Document.K; }
        }
    }

    public sealed class FakeFill : ICorelFill
    {
        public int FillType = CorelConstants.FillUniform;
        public FakeColor Color = new FakeColor();
        public int Type { get { return FillType; } }
        public ICorelColor UniformColor { get { return Color; } }
    }

    // A colour in CMYK-like storage that only turns into RGB through ConvertToRGB.
    public sealed class FakeColor : ICorelColor
    {
        public int R, G, B;
        public bool Rgb;
        public int Type { get { return Rgb ? 5 : 2; } }
        public string Name { get { return "fake"; } }
        public ICorelColor GetCopy() { return new FakeColor { R = R, G = G, B = B }; }
        public void ConvertToRGB() { Rgb = true; }
        public int RGBRed { get { if (!Rgb) throw new InvalidOperationException("not RGB"); return R; } }
        public int RGBGreen { get { return G; } }
        public int RGBBlue { get { return B; } }
    }

    public sealed class FakeWindow : ICorelWindow
    {
        public string Fitted = "";
        public ICorelView ActiveView { get { return new FakeView { Window = this }; } }
        public void Refresh() { }
    }

    public sealed class FakeView : ICorelView
    {
        public FakeWindow Window;
        public void ToFitSelection() { Window.Fitted = "selection"; }
        public void ToFitAllObjects() { Window.Fitted = "all"; }
    }

    public sealed class FakeBars : ICommandBars
    {
        public List<FakeBar> Bars = new List<FakeBar>();
        public ICommandBar Add(string name, int position, bool temporary)
        {
            var bar = new FakeBar { Owner = this, BarName = name };
            Bars.Add(bar);
            return bar;
        }
        public IEnumerator<ICommandBar> GetEnumerator() { foreach (FakeBar bar in Bars.ToArray()) yield return bar; }
        IEnumerator IEnumerable.GetEnumerator() { return GetEnumerator(); }
    }

    public sealed class FakeBar : ICommandBar
    {
        public FakeBars Owner;
        public string BarName;
        public FakeControls ControlList = new FakeControls();
        public string Name { get { return BarName; } }
        public ICommandBarControls Controls { get { return ControlList; } }
        public bool Visible { get; set; }
        public bool Enabled { get; set; }
        public void Delete() { Owner.Bars.Remove(this); }
    }

    public sealed class FakeControls : ICommandBarControls
    {
        public List<FakeControl> Items = new List<FakeControl>();
        public int Count { get { return Items.Count; } }
        public ICommandBarControl Item(int index) { return Items[index - 1]; }
        public ICommandBarControl AddCustomButton(string categoryId, string commandId, int index, bool temporary)
        {
            var control = new FakeControl { Owner = this, Command = commandId, Category = categoryId };
            Items.Add(control);
            return control;
        }
    }

    public sealed class FakeControl : ICommandBarControl
    {
        public FakeControls Owner;
        public string Command = "", Category = "", Icon;
        public string Tag { get; set; }
        public string Caption { get; set; }
        public string ToolTipText { get; set; }
        public string DescriptionText { get; set; }
        public int Width { get; set; }
        public bool Enabled { get; set; }
        public bool Visible { get; set; }
        public void Delete() { Owner.Items.Remove(this); }
        public void SetIcon2(string imageFile) { Icon = imageFile; }
    }
}
