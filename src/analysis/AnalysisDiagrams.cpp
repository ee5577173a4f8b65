/*
 * Builds and moves the per-analysis diagram settings. InitDiagrams writes default axes, styles and
 * flags for every analysis from the layout settings, ApplyDiagram copies a record onto a chart
 * state, and StoreDiagram reads the chart back into the record. StoreDiagramStyles writes edited
 * styles back into the layout, so the next InitDiagrams starts from them. Axis limits pass through
 * SetAxisLimits, which orders the two assignments so that moving a valid range past the current
 * one counts no inverted step. WidenRange keeps a range from being empty before it reaches an
 * axis.
 */
#include "AnalysisDiagrams.h"

#include <algorithm>
#include <cmath>

#include "NameTables.h"
#include "StringUnit.h"
#include "Units.h"

namespace {

// Indexed by unit number, in the order the header lists the length family. The last three units
// have no length and scale by 1.
constexpr std::array<double, 9> kDiagramUnitFactors = {0.001, 1.0, 1000.0, 1000000.0, 25.4, 304.8, 1.0, 1.0, 1.0};

// One default axis, written as a brace list in InitDiagrams in field order. Unit 6 is the entry
// without a length.
struct DiagramAxisSpec {
    int unit = 6;
    int decimals = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    double increment = 0.0;
    bool automatic = false;  // set before the top and right copies are made, so they take it
};

TAxisParameters diagramAxis(const TAxisParameters& previous, const DiagramAxisSpec& spec)
{
    // Starts from the previous axis, so fields the spec lacks (title visibility, classes,
    // position) are kept. Automatic can only be switched on here, never off, and the title is
    // cleared for the title pass that follows.
    TAxisParameters axis = previous;
    axis.UnitIndex = static_cast<std::uint8_t>(spec.unit);
    axis.UnitFactor = AxisUnitFactor(spec.unit);
    axis.Decimals = spec.decimals;
    axis.ValueFormat = AxisValueFormat(spec.decimals);
    axis.Minimum = spec.minimum;
    axis.Maximum = spec.maximum;
    axis.Increment = spec.increment;
    axis.LabelsSeparation = 5;
    axis.Visible = true;
    if (spec.automatic)
        axis.Automatic = true;
    axis.AxisTitle.clear();
    return axis;
}

QString diagramUnitTitle(const QString& prefix, const TAxisParameters& axis)
{
    // An out-of-range unit index gives an empty name, so the prefix "x' [" becomes "x' []". Longer
    // names are cut to their first four characters.
    const QString name = axis.UnitIndex < LengthUnitNames.size() ? LengthUnitNames[axis.UnitIndex] : QString();
    return prefix + name.left(4) + QLatin1Char(']');
}

}  // namespace

double AxisUnitFactor(int unit)
{
    // Any unit outside the table, including a negative one, scales by 1.
    return unit >= 0 && unit < int(kDiagramUnitFactors.size()) ? kDiagramUnitFactors[std::size_t(unit)] : 1.0;
}

QString AxisValueFormat(int decimals)
{
    // Negative decimals give no zeros. Both -1 and 0 give "#0.", and 3 gives "#0.000".
    return QStringLiteral("#0.") + QString(std::max(decimals, 0), QLatin1Char('0'));
}

int DecimalsOfFormat(const QString& format)
{
    // Counts only the zeros right after the last dot and stops at the first other character, so
    // "#0.0#" gives 1 and a format without a dot gives 0.
    const int dot = format.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    int n = 0;
    for (int i = dot + 1; i < format.size() && format[i] == QLatin1Char('0'); ++i)
        ++n;
    return n;
}

void TChartAxis::SetMinimum(double value)
{
    Minimum = value;
    // The limit is stored even when it inverts the range. The counter only records that this
    // happened.
    if (Minimum > Maximum)
        ++InvertedSteps;
}

void TChartAxis::SetMaximum(double value)
{
    Maximum = value;
    if (Minimum > Maximum)
        ++InvertedSteps;
}

void TExtent2D::InitExtent()
{
    // Sentinels, so that the first UpdateExtent sets all four values and Empty() stays true until
    // then.
    MinX = MinY = 1e30;
    MaxX = MaxY = -1e30;
}

void TExtent2D::UpdateExtent(double x, double y)
{
    MinX = std::min(MinX, x);
    MaxX = std::max(MaxX, x);
    MinY = std::min(MinY, y);
    MaxY = std::max(MaxY, y);
}

void WidenRange(double& minimum, double& maximum)
{
    // Example: 5..5 becomes 4.5..5.5. A pair at 0..0 is still empty after this step, because a
    // tenth of 0 is 0.
    if (maximum <= minimum) {
        const double tenth = minimum / 10.0;
        maximum = minimum + tenth;
        minimum -= tenth;
    }
    // Reached for a zero minimum, or for a negative one whose negative tenth inverts the pair. For
    // example, -5..-5 first becomes -4.5..-5.5 and then -14.5..5.5.
    if (maximum <= minimum) {
        maximum = minimum + 10.0;
        minimum -= 10.0;
    }
}

void WidenRanges(double& min1, double& max1, double& min2, double& max2)
{
    // Each pair is widened on its own, and the two are never made equal.
    WidenRange(min1, max1);
    WidenRange(min2, max2);
}

void SetAxisLimits(TChartAxis& axis, double minimum, double maximum)
{
    // When the new minimum lies at or above the current maximum, the maximum moves first. For
    // example, going from 0..10 to 20..30 by setting the minimum first would leave 20..10 for a
    // moment. Each limit is set only when it stays on its side of the other, so an inverted
    // request leaves at least one limit unchanged.
    if (minimum >= axis.Maximum) {
        if (maximum > axis.Minimum)
            axis.SetMaximum(maximum);
        if (minimum < axis.Maximum)
            axis.SetMinimum(minimum);
    } else {
        axis.SetMinimum(minimum);
        if (maximum > axis.Minimum)
            axis.SetMaximum(maximum);
    }
}

void SetAxisRange(TChartAxis& axis, bool automatic, double minimum, double maximum, double factor)
{
    axis.Automatic = automatic;
    // Both limits are divided by the factor, so 0..2000 with factor 1000 gives 0..2. A factor of
    // zero counts as 1 so that nothing is divided by it.
    if (factor == 0.0)
        factor = 1.0;
    SetAxisLimits(axis, minimum / factor, maximum / factor);
}

void ApplyAxisParameters(const TAxisParameters& parameters, TChartAxis& axis, bool withStoredRange)
{
    axis.Automatic = parameters.Automatic;
    axis.Visible = parameters.Visible;
    axis.Title = parameters.TitleVisible ? parameters.AxisTitle : QString();
    // A fixed axis gets its stored range widened first, so a saved empty range still shows. An
    // automatic axis keeps the limits it already has.
    if (!parameters.Automatic) {
        double lo = parameters.Minimum;
        double hi = parameters.Maximum;
        WidenRange(lo, hi);
        SetAxisLimits(axis, lo, hi);
    }
    axis.Increment = parameters.Increment;
    axis.ValueFormat = parameters.ValueFormat;
    axis.LabelsSeparation = parameters.LabelsSeparation;
    axis.PositionPercent = parameters.PositionPercent;
    // With withStoredRange, the stored limits are set again unwidened after the widened ones,
    // whether or not the axis is automatic.
    if (withStoredRange)
        SetAxisLimits(axis, parameters.Minimum, parameters.Maximum);
    // No final scaling by UnitFactor: values and ranges share the axis unit, a range in mm would not fit them.
}

void ApplyDiagram(const DiagramRecord& record, TChartState& chart, bool withStoredRange)
{
    chart.LegendVisible = record.LegendVisible;
    for (int a = 0; a < 4; ++a) {
        TChartAxis& axis = chart.Axes[std::size_t(a)];
        axis.LabelFont = LayoutSettings.Font;
        // The same layout font goes onto the value labels and titles of all four axes before their
        // parameters are applied.
        axis.TitleFont = LayoutSettings.Font;
        ApplyAxisParameters(record.Axes[std::size_t(a)], axis, withStoredRange);
    }
    // Only the first title line belongs to the diagram. Lines after it are left here, and
    // RunAnalysis trims them and appends the analysis's own.
    if (chart.TitleLines.isEmpty())
        chart.TitleLines.append(record.DiagramTitle);
    else
        chart.TitleLines[0] = record.DiagramTitle;
    chart.TitleFont = LayoutSettings.Font;
    chart.TitleColor = 0xFF0000;  // blue
    chart.Color = record.ChartColor;
}

void ReadAxisParameters(const TChartAxis& axis, TAxisParameters& parameters)
{
    parameters.Automatic = axis.Automatic;
    parameters.Visible = axis.Visible;
    parameters.AxisTitle = axis.Title;
    // An automatic axis leaves the stored limits as they were, so switching back to fixed restores
    // the last fixed range.
    if (!axis.Automatic) {
        parameters.Minimum = axis.Minimum;
        parameters.Maximum = axis.Maximum;
    }
    parameters.Increment = axis.Increment;
    parameters.ValueFormat = axis.ValueFormat;
    parameters.LabelsSeparation = axis.LabelsSeparation;
    parameters.PositionPercent = axis.PositionPercent;
}

void StoreDiagram(DiagramRecord& record, const TChartState& chart)
{
    record.LegendVisible = chart.LegendVisible;
    // A chart without title lines stores an empty diagram title.
    record.DiagramTitle = chart.TitleLines.isEmpty() ? QString() : chart.TitleLines.first();
    record.ChartColor = chart.Color;
    for (int a = 0; a < 4; ++a)
        ReadAxisParameters(chart.Axes[std::size_t(a)], record.Axes[std::size_t(a)]);
}

void StoreDiagramStyles(const DiagramRecord& record, int analysis, LayoutParameters& layout)
{
    // Mends the chart's forced points, labels, "lines off" and dash switching image, object and model points and the 3D grid.
    const auto pointsBack = [&](PointStyleRecord& into) {
        // These are the analyses whose defaults switch points off. On them, a Show of 0 in the
        // record comes from the defaults rather than an edit, so the layout's own value is kept.
        const bool forcedOff = analysis == 2 || analysis == 3 || analysis == 7 || analysis == 11;
        const bool forcedOn = analysis == 14;  // points on, labels off
        const std::uint8_t show = into.Show;
        const std::uint8_t labels = into.ShowLabels;
        into = record.PointStyle;
        // Example: for analysis 2, with the layout's points shown and the record's Show at 0, Show
        // keeps its layout value. Every other point field comes from the record. For analysis 14,
        // only a change away from the forced values (points on, labels off) counts as an edit.
        if ((forcedOff && record.PointStyle.Show == 0) || (forcedOn && record.PointStyle.Show != 0))
            into.Show = show;
        if (forcedOn && record.PointStyle.ShowLabels == 0)
            into.ShowLabels = labels;
    };
    // Back into the entry the defaults copy from: 4, 5 into "ObjectPoint" and 7, 10-14 into "ModelPoint" lost the edits and restyled other points.
    switch (analysis) {
    case 0: case 1: case 2: case 3: case 6: case 8:
        pointsBack(layout.ImagePoint);
        break;
    case 4: {
        layout.ImagePoint = record.PointStyle;
        // For analysis 4, the grid line style comes from the record except where it holds the
        // values InitDiagrams forces. A Show of 0 and a line type of 1 keep the raster line's own
        // values.
        const LineStyleRecord grid = layout.RasterLine;
        layout.RasterLine = record.LineStyle;
        if (record.LineStyle.Show == 0)
            layout.RasterLine.Show = grid.Show;
        if (record.LineStyle.LineType == 1)
            layout.RasterLine.LineType = grid.LineType;
        break;
    }
    case 5: case 7: case 10: case 11: case 12: case 13:
        pointsBack(layout.ObjectPoint);
        break;
    case 14:
        pointsBack(layout.ModelPoint);
        break;
    default:  // 9 draws with the objects' own styles
        break;
    }
}

void InitDiagrams(DiagramRecords& records, const TDiagramControls& controls, const LayoutParameters& layout)
{
    // Image axes use the image unit and decimals, and object axes the object unit and decimals.
    // Negative object decimals count as 0.
    const int iu = layout.MetricUnitsImage;
    const int idec = layout.DecimalsImage;
    const int ou = layout.MetricUnitsObject;
    const int odec = std::max(layout.DecimalsObject, 0);
    // Polygon lines count as shown when either the polygon or its line is switched on. Analyses 8
    // and 9 use this for their line flag.
    const bool polygonLines = layout.Polygon.Line.Show != 0 || layout.Polygon.Show != 0;
    // Chart type of each analysis, indexed by analysis number.
    const std::array<AnalysisChart, AnalysisCount> charts = {
        AnalysisChart::Plan,        AnalysisChart::Scatter, AnalysisChart::Histogram, AnalysisChart::Orientation,
        AnalysisChart::Plan,        AnalysisChart::Orientation, AnalysisChart::Plan,  AnalysisChart::Orientation,
        AnalysisChart::Plan,        AnalysisChart::Plan,    AnalysisChart::Scatter,   AnalysisChart::Histogram,
        AnalysisChart::Plan,        AnalysisChart::Scatter, AnalysisChart::Orientation};

    for (int i = 0; i < AnalysisCount; ++i) {
        DiagramRecord& r = records[std::size_t(i)];
        TAxisParameters& b = r.Axes[AxisBottom];
        TAxisParameters& l = r.Axes[AxisLeft];
        TAxisParameters& t = r.Axes[AxisTop];
        TAxisParameters& rt = r.Axes[AxisRight];
        bool copies = false;
        bool copiesVisible = false;
        // For plan views, the left axis becomes a copy of the bottom one so both share unit and
        // range. It keeps only its own class count and gets its own increment, and the top and
        // right axes copy both later.
        auto plan = [&](const DiagramAxisSpec& spec, double leftIncrement) {
            b = diagramAxis(b, spec);
            const int classes = l.Classes;
            l = b;
            l.Classes = classes;
            l.Increment = leftIncrement;
            copies = true;
        };
        switch (i) {
        case 0:
        case 6:
        case 8:
            r.PointStyle = layout.ImagePoint;
            // Image plan of -5..5 in the image unit. The bottom axis is made automatic for
            // analyses 0 and 6 but keeps its previous flag for 8, and the top and right copies
            // inherit that.
            plan({iu, idec, -5, 5, 0, i != 8}, 0);
            copiesVisible = true;
            break;
        case 1:
            r.PointStyle = layout.ImagePoint;
            b = diagramAxis(b, {iu, idec, 0, 5, 0, true});
            l = diagramAxis(l, {0, 1, 0, 0.01, 0.1, true});
            break;
        case 2:
            r.PointStyle = layout.ImagePoint;
            b = diagramAxis(b, {0, 1, 0, 0.01, 0.1});
            l = diagramAxis(l, {6, 0, 0, 100, 0});
            b.Classes = 20;
            l.Classes = 20;
            break;
        case 3:
            r.PointStyle = layout.ImagePoint;
            b = diagramAxis(b, {6, 0, 0, 1000, 0});
            l = diagramAxis(l, {0, idec, 0, 0.01, 0.1});
            break;
        case 4:
            r.PointStyle = layout.ImagePoint;
            r.LineStyle = layout.RasterLine;
            r.LineStyle.LineType = 1;
            // The grid line style comes in with line type 1, which StoreDiagramStyles treats as
            // the default when writing back.
            plan({ou, odec, -1000, 1000, 0, true}, 500);
            copiesVisible = true;
            break;
        case 5:
            r.PointStyle = layout.ObjectPoint;
            b = diagramAxis(b, {6, 0, 0, 1000, 0});
            l = diagramAxis(l, {6, odec, -1000, 1000, 500, true});
            break;
        case 7:
            r.PointStyle = layout.ObjectPoint;
            // Analyses 7 and 13 copy bottom and left onto top and right themselves. Those copies
            // stay visible, because the hiding below skips these two analyses.
            r.LineStyle.Color = 0xFF;
            b = diagramAxis(b, {6, 0, 1, 1000, 0});
            l = diagramAxis(l, {6, 0, 0, 1000, 0});
            t = b;
            rt = l;
            break;
        case 9:
            r.PointStyle = layout.ObjectPoint;
            r.LineStyle = layout.Polygon.Line;
            // Analysis 9 gets top and right copies of its axes, but the copies are hidden.
            plan({ou, odec, -1000, 1000, 1}, 1);
            copiesVisible = false;
            break;
        case 10:
            r.PointStyle = layout.ObjectPoint;
            b = diagramAxis(b, {ou, odec, 0, 1000, 1, true});
            l = diagramAxis(l, {1, 4, 0, 5, 0.01, true});
            break;
        case 11:
            r.PointStyle = layout.ObjectPoint;
            b = diagramAxis(b, {1, 4, 0, 5, 0});
            l = diagramAxis(l, {6, 0, 0, 100, 0});
            b.Classes = 20;
            break;
        case 12:
            r.PointStyle = layout.ObjectPoint;
            plan({ou, odec, -1000, 1000, 0, true}, 0);
            copiesVisible = true;
            break;
        case 13:
            r.PointStyle = layout.ObjectPoint;
            b = diagramAxis(b, {ou, odec, 0, 2000, 0});
            l = diagramAxis(l, {1, 4, -1, 1, 0});
            t = b;
            rt = l;
            break;
        case 14:
            r.PointStyle = layout.ModelPoint;
            b = diagramAxis(b, {6, 0, 0, 1000, 0});
            l = diagramAxis(l, {6, odec, -1000, 1000, 500, true});
            break;
        default:
            break;
        }
        // Analysis 8 draws polygon outlines in the polygon line style, replacing the image point
        // case's line style.
        if (i == 8)
            r.LineStyle = layout.Polygon.Line;
        // Plan analyses copy the finished bottom and left axes onto top and right with the chosen
        // visibility. All other analyses except 7 and 13 hide top and right.
        if (copies) {
            t = b;
            rt = l;
            t.Visible = copiesVisible;
            rt.Visible = copiesVisible;
        } else if (i != 7 && i != 13) {
            t.Visible = false;
            rt.Visible = false;
        }

        // Titles after the copies.
        switch (i) {
        case 0: case 6: case 8:
            b.AxisTitle = diagramUnitTitle(QStringLiteral("x' ["), b);
            l.AxisTitle = diagramUnitTitle(QStringLiteral("y' ["), l);
            break;
        case 1:
            b.AxisTitle = diagramUnitTitle(QStringLiteral("Image radius ["), b);
            l.AxisTitle = diagramUnitTitle(QStringLiteral("Residuals ["), l);
            break;
        case 2:
            b.AxisTitle = diagramUnitTitle(QStringLiteral("Residuals ["), b);
            break;
        case 3:
            b.AxisTitle = QStringLiteral("Image number");
            l.AxisTitle = diagramUnitTitle(QStringLiteral("Residuals ["), l);
            break;
        case 4: case 9:
            b.AxisTitle = diagramUnitTitle(QStringLiteral("["), b);
            l.AxisTitle = diagramUnitTitle(QStringLiteral("["), l);
            break;
        case 5:
            b.AxisTitle = QStringLiteral("Image number");
            break;
        case 7:
            b.AxisTitle = QStringLiteral("Image sequence count");
            l.AxisTitle = QStringLiteral("Image scale number");
            break;
        case 10:
            b.AxisTitle = diagramUnitTitle(QStringLiteral("Distance ["), b);
            l.AxisTitle = diagramUnitTitle(QStringLiteral("Residuals ["), l);
            break;
        case 11:
            b.AxisTitle = diagramUnitTitle(QStringLiteral("Residuals ["), b);
            l.AxisTitle = QStringLiteral("Frequency");
            break;
        case 13:
            b.AxisTitle = diagramUnitTitle(QStringLiteral("Distance ["), b);
            l.AxisTitle = diagramUnitTitle(QStringLiteral("Error ["), l);
            break;
        case 14:
            b.AxisTitle = QStringLiteral("Stereo model");
            break;
        default:
            break;
        }

        // Flags.
        r.VectorMode = 0;
        // Every record starts with vectors off and lines hidden. The cases below switch them on,
        // and analyses 2, 3, 7 and 11 also hide their points.
        r.LineStyle.Show = 0;
        switch (i) {
        case 0:
            // Only analyses 0, 4, 8 and 9 take the window's point-number and image-number
            // switches. Of those, 0, 4 and 9 also take its vector choice.
            r.PointStyle.ShowLabels = controls.PointNumbers;
            r.ShowImageNumbers = controls.ImageNumbers;
            r.VectorMode = controls.VectorChoice;
            break;
        case 2: case 11:
            r.PointStyle.Show = 0;
            break;
        case 3:
            r.PointStyle.Show = 0;
            r.LineStyle.Show = 1;
            break;
        case 4:
            r.PointStyle.ShowLabels = controls.PointNumbers;
            r.ShowImageNumbers = controls.ImageNumbers;
            r.VectorMode = controls.VectorChoice;
            break;
        case 5: case 6:
            r.LineStyle.Show = 1;
            break;
        case 7:
            r.PointStyle.Show = 0;
            r.LineStyle.Show = 1;
            break;
        case 8:
            r.PointStyle.ShowLabels = controls.PointNumbers;
            r.ShowImageNumbers = controls.ImageNumbers;
            r.LineStyle.Show = polygonLines;
            break;
        case 9:
            r.PointStyle.ShowLabels = controls.PointNumbers;
            r.ShowImageNumbers = controls.ImageNumbers;
            r.VectorMode = controls.VectorChoice;
            r.LineStyle.Show = polygonLines;
            break;
        case 14:
            r.PointStyle.Show = 1;
            r.PointStyle.ShowLabels = 0;
            r.LineStyle.Show = 1;
            break;
        default:
            break;
        }

        // Set for every analysis: the default chart colour, the analysis name as title and its
        // chart type. Top and right titles are then hidden.
        r.ChartColor = 0xFFFFFF;
        r.DiagramTitle = AnalysisDiagramNames[std::size_t(i)];
        r.DiagramChart = charts[std::size_t(i)];
        // Overrides whatever the specs set, so a spec's automatic flag only reaches the top and
        // right copies made earlier.
        for (int a : {AxisBottom, AxisLeft}) {
            r.Axes[std::size_t(a)].TitleVisible = true;
            r.Axes[std::size_t(a)].Automatic = true;
            r.Axes[std::size_t(a)].Visible = true;
        }
        t.TitleVisible = false;
        rt.TitleVisible = false;
    }
}

bool ReadDiagramOptions(const TDiagramOptions& options, DiagramRecord& record, int objectUnit,
                        double& footprintHeight)
{
    // The switches are stored first and stay even when a later number fails.
    record.PointStyle.Show = options.Points;
    record.PointStyle.ShowLabels = options.PointNumbers;
    record.ShowImageNumbers = options.ImageNumbers;
    // Vector choices outside 0..3 are clamped, so 7 becomes 3 and -1 becomes 0.
    record.VectorMode = std::uint8_t(std::clamp(options.VectorChoice, 0, 3));
    record.RadiusActive = options.Radius;
    int classes = 0;
    // Below 1 or over 10000 classes is an invalid number: 0 divided the range by zero, a negative count or a
    // typed 2000000000 made arrays of that size and ended the program.
    if (!TextToInt(options.Classes.trimmed(), classes) || classes < 1 || classes > 10000)
        return false;
    // Classes go onto the bottom axis, the one the histograms read when counting.
    record.Bottom().Classes = classes;
    double value = 0;
    // The factor, vector length, radius and footprint height are parsed in this order. A failure
    // leaves the fields already written.
    if (!TypedTextToFloat(options.Factor.trimmed(), value))
        return false;
    record.VectorFactor = value;
    // The vector length and the radius take the bottom axis's unit unless the text names one. The
    // footprint height takes the given object unit instead.
    const int unit = record.Bottom().UnitIndex;
    if (!ParseLengthUnit(CommaToPoint(options.VectorLength), unit, value))
        return false;
    record.VectorLength = value;
    if (!ParseLengthUnit(CommaToPoint(options.RadiusText), unit, value))
        return false;
    record.Radius = value;
    if (!ParseLengthUnit(CommaToPoint(options.FootprintText), objectUnit, value))
        return false;
    footprintHeight = value;
    return true;
}

int AnalysisOptionPage(int analysis)
{
    switch (analysis) {
    case 2: case 11: return 1;
    case 5: case 14: return 2;
    case 8: case 13: return -1;
    default: return 0;
    }
}
