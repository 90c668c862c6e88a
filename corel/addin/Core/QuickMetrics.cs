// AREA and PERIMETER: net area and total length of the selected top-level shapes in
// millimetres, read from their curves (non-curves through a converted duplicate).
using System;

namespace BrennholtCorelToolbar014
{
    public sealed class QuickMetrics
    {
        public int SelectedCount, Counted, Skipped;
        public double AreaMm2, PerimeterMm;

        public static QuickMetrics CalculateSelection(ICorelApp app, Language language)
        {
            ICorelDocument document = app.ActiveDocument;
            if (document == null) throw new InvalidOperationException(language.Tr("Немає відкритого документа.", "No Corel document is open."));
            ICorelShapeRange selection = app.ActiveSelectionRange;
            int count = selection == null ? 0 : selection.Count;
            if (count == 0) throw new InvalidOperationException(language.Tr("Спочатку виділи один або кілька об'єктів.", "Select one or more objects first."));
            double k = app.ConvertUnits(1, document.Unit, CorelConstants.UnitMillimeter);
            var metrics = new QuickMetrics { SelectedCount = count };
            for (int i = 1; i <= count; i++)
            {
                ICorelShape duplicate = null;
                try
                {
                    ICorelShape shape = selection.Item(i);
                    ICorelCurve curve = BridgeFiles.SafeRead(() => shape.Curve);
                    if (curve == null)
                    {
                        duplicate = shape.Duplicate();
                        duplicate.ConvertToCurves();
                        curve = duplicate.Curve;
                    }
                    if (curve == null) { metrics.Skipped++; continue; }
                    double area = Math.Abs(curve.Area) * k * k, length = Math.Abs(curve.Length) * k;
                    metrics.AreaMm2 += area;
                    metrics.PerimeterMm += length;
                    metrics.Counted++;
                }
                catch (Exception) { metrics.Skipped++; }
                finally
                {
                    if (duplicate != null) BridgeFiles.Try(duplicate.Delete);
                }
            }
            if (metrics.Counted == 0) throw new InvalidOperationException(language.Tr("Не вдалося отримати геометрію.", "Could not read geometry."));
            return metrics;
        }
    }
}
