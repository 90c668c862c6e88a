// Clean-up of what CorelDRAW's SVG import leaves: locked shapes, helper shapes of no type,
// one group wrapped around everything, and outlines of any width. Each step counts what
// it did into the import's diagnostics; a failing shape is skipped, never the import.
using System;

namespace BrennholtCorelToolbar014
{
    public static class ImportCleanup
    {
        public const int MaxDepth = 64;
        public const double HairlineTenthMicrons = 762;   // 0.0762 mm

        public static void UnlockImportedTree(ICorelShapeRange range, UnlockDiagnostic diag)
        {
            int count = range.Count;
            for (int i = 1; i <= count; i++)
            {
                ICorelShape shape;
                try { shape = range.Item(i); } catch (Exception) { diag.TreeChildErrors++; continue; }
                UnlockShapeTree(shape, diag, 0);
            }
        }

        public static void UnlockShapeTree(ICorelShape shape, UnlockDiagnostic diag, int depth)
        {
            if (shape == null || depth > MaxDepth) return;
            diag.TreeVisited++;
            if (BridgeFiles.SafeRead(() => shape.Locked)) diag.TreeLockedBefore++;
            try { shape.Locked = false; } catch (Exception) { diag.TreeSetErrors++; }
            BridgeFiles.Try(shape.Unlock);
            if (BridgeFiles.SafeRead(() => shape.Locked)) diag.TreeLockedAfter++;
            ICorelShapes children = BridgeFiles.SafeRead(() => shape.Shapes);
            int count = children == null ? 0 : BridgeFiles.SafeRead(() => children.Count);
            for (int i = 1; i <= count; i++)
            {
                ICorelShape child;
                try { child = children.Item(i); } catch (Exception) { diag.TreeChildErrors++; continue; }
                UnlockShapeTree(child, diag, depth + 1);
            }
        }

        // Deletes the shapes of no type below `shapes`; returns how many.
        public static int RemoveImportedSvgHelpers(ICorelShapes shapes, int depth)
        {
            if (shapes == null || depth > MaxDepth) return 0;
            int removed = 0;
            for (int i = shapes.Count; i >= 1; i--)
            {
                ICorelShape shape;
                try { shape = shapes.Item(i); } catch (Exception) { continue; }
                if (shape == null) continue;
                bool helper;
                try { helper = shape.Type == CorelConstants.ShapeNone; } catch (Exception) { helper = false; }
                if (helper)
                {
                    BridgeFiles.Try(shape.Unlock);
                    try { shape.Delete(); removed++; continue; } catch (Exception) { }
                }
                try { removed += RemoveImportedSvgHelpers(shape.Shapes, depth + 1); } catch (Exception) { }
            }
            return removed;
        }

        // The same over a range (the imported selection).
        public static int RemoveImportedSvgHelpers(ICorelShapeRange range)
        {
            if (range == null) return 0;
            return RemoveImportedSvgHelpers(new RangeAsShapes(range), 0);
        }

        public static void UngroupSingleImportedWrapper(ICorelShapeRange range, UnlockDiagnostic diag)
        {
            try
            {
                if (range.Count != 1) return;
                ICorelShape wrapper = range.Item(1);
                if (wrapper == null) return;
                ICorelShapes children = wrapper.Shapes;
                if (children == null || children.Count < 1) return;
                diag.OuterUngroupTried = 1;
                BridgeFiles.Try(() => wrapper.Locked = false);
                BridgeFiles.Try(wrapper.Unlock);
                try { wrapper.Ungroup(); diag.OuterUngroupOk = 1; }
                catch (Exception e) { diag.OuterUngroupError = e.Message; }
            }
            catch (Exception e) { diag.OuterUngroupError = e.Message; }
        }

        public static double GetBrennholtHairlineWidth(ICorelDocument document)
        {
            return document.ToUnits(HairlineTenthMicrons, CorelConstants.UnitTenthMicron);
        }

        public static void ApplyHairlineToImportedSelection(ICorelShapeRange range, double width, UnlockDiagnostic diag)
        {
            int count = range.Count;
            for (int i = 1; i <= count; i++)
            {
                ICorelShape shape;
                try { shape = range.Item(i); } catch (Exception) { continue; }
                ApplyHairlineShapeTree(shape, width, diag, 0);
            }
        }

        public static void ApplyHairlineShapeTree(ICorelShape shape, double width, UnlockDiagnostic diag, int depth)
        {
            if (shape == null || depth > MaxDepth) return;
            try
            {
                ICorelOutline outline = shape.Outline;
                if (outline != null && outline.Type != CorelConstants.OutlineNone)
                {
                    outline.Width = width;
                    diag.HairlineApplied++;
                }
            }
            catch (Exception) { }
            ICorelShapes children = BridgeFiles.SafeRead(() => shape.Shapes);
            int count = children == null ? 0 : BridgeFiles.SafeRead(() => children.Count);
            for (int i = 1; i <= count; i++)
            {
                ICorelShape child;
                try { child = children.Item(i); } catch (Exception) { continue; }
                ApplyHairlineShapeTree(child, width, diag, depth + 1);
            }
        }

        // A range seen as a shapes collection, for the walks that take either.
        sealed class RangeAsShapes : ICorelShapes
        {
            readonly ICorelShapeRange range;
            public RangeAsShapes(ICorelShapeRange range) { this.range = range; }
            public int Count { get { return range.Count; } }
            public ICorelShape Item(int index) { return range.Item(index); }
            public ICorelShapeRange FindAllRecursive() { throw new NotSupportedException(); }
        }
    }
}
