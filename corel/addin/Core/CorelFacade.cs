// The CorelDRAW members the add-in calls, and nothing more. The Windows build implements
// them over CorelDRAW's automation objects (bound or late-bound); the tests over a fake
// document. A member that CorelDRAW cannot answer throws, as the automation call would.
using System.Collections.Generic;

namespace BrennholtCorelToolbar014
{
    public static class CorelConstants
    {
        public const int UnitTenthMicron = 0;   // cdrTenthMicron
        public const int UnitInch = 1;          // cdrInch
        public const int UnitMillimeter = 3;    // cdrMillimeter
        public const int ReferenceCenter = 9;   // cdrCenter
        public const int ShapeNone = 0;         // cdrNoShape
        public const int ShapeGroup = 7;        // cdrGroupShape
        public const int SegmentCurve = 1;      // cdrCurveSegment
        public const int OutlineNone = 0;
        public const int FillNone = 0;
        public const int FillUniform = 1;
        public const int FilterSvg = 1345;      // cdrSVG
        public const int BarTop = 1;            // cuiBarTop
    }

    public interface ICorelApp
    {
        ICorelDocument ActiveDocument { get; }
        ICorelShapeRange ActiveSelectionRange { get; }
        ICorelWindow ActiveWindow { get; }
        string Version { get; }
        double ConvertUnits(double value, int fromUnit, int toUnit);
        ICorelDocument CreateDocument();
        void AddPluginCommand(string commandId, string caption, string tooltip);
        ICommandBars CommandBars { get; }
    }

    public interface ICorelDocument
    {
        int Unit { get; set; }
        int ReferencePoint { get; set; }
        string Name { get; }
        string FullFileName { get; }
        ICorelLayer ActiveLayer { get; }
        void Activate();
        double ToUnits(double value, int fromUnit);
    }

    public interface ICorelLayer
    {
        void Import(string fileName, int filter);
    }

    public interface ICorelShapeRange
    {
        int Count { get; }
        ICorelShape Item(int index);   // 1-based
        void Unlock();
    }

    public interface ICorelShapes
    {
        int Count { get; }
        ICorelShape Item(int index);   // 1-based
        // FindShapes with no name, type 0, recursive, no query.
        ICorelShapeRange FindAllRecursive();
    }

    public interface ICorelShape
    {
        int Type { get; }
        ICorelShapes Shapes { get; }
        ICorelCurve Curve { get; }
        ICorelShape Duplicate();
        void ConvertToCurves();
        void Delete();
        double PositionX { get; }
        double PositionY { get; }
        double SizeWidth { get; }
        double SizeHeight { get; }
        ICorelOutline Outline { get; }
        ICorelFill Fill { get; }
        bool Locked { get; set; }
        void Unlock();
        void Ungroup();
    }

    public interface ICorelCurve
    {
        int SubPathCount { get; }
        ICorelSubPath SubPath(int index);   // 1-based
        double Area { get; }
        double Length { get; }
    }

    public interface ICorelSubPath
    {
        bool Closed { get; }
        int SegmentCount { get; }
        ICorelSegment Segment(int index);   // 1-based
    }

    public interface ICorelSegment
    {
        int Type { get; }
        ICorelNode StartNode { get; }
        ICorelNode EndNode { get; }
        double StartingControlPointX { get; }
        double StartingControlPointY { get; }
        double EndingControlPointX { get; }
        double EndingControlPointY { get; }
    }

    public interface ICorelNode
    {
        double PositionX { get; }
        double PositionY { get; }
    }

    public interface ICorelOutline
    {
        int Type { get; }
        ICorelColor Color { get; }
        double Width { get; set; }
    }

    public interface ICorelFill
    {
        int Type { get; }
        ICorelColor UniformColor { get; }
    }

    public interface ICorelColor
    {
        int Type { get; }
        string Name { get; }
        ICorelColor GetCopy();
        void ConvertToRGB();
        int RGBRed { get; }
        int RGBGreen { get; }
        int RGBBlue { get; }
    }

    public interface ICorelWindow
    {
        ICorelView ActiveView { get; }
        void Refresh();
    }

    public interface ICorelView
    {
        void ToFitSelection();
        void ToFitAllObjects();
    }

    public interface ICommandBars : IEnumerable<ICommandBar>
    {
        ICommandBar Add(string name, int position, bool temporary);
    }

    public interface ICommandBar
    {
        string Name { get; }
        ICommandBarControls Controls { get; }
        bool Visible { get; set; }
        bool Enabled { get; set; }
        void Delete();
    }

    public interface ICommandBarControls
    {
        int Count { get; }
        ICommandBarControl Item(int index);   // 1-based
        ICommandBarControl AddCustomButton(string categoryId, string commandId, int index, bool temporary);
    }

    public interface ICommandBarControl
    {
        string Tag { get; set; }
        string Caption { get; set; }
        string ToolTipText { get; set; }
        string DescriptionText { get; set; }
        int Width { get; set; }
        bool Enabled { get; set; }
        bool Visible { get; set; }
        void Delete();
        void SetIcon2(string imageFile);
    }
}
