// Diagram settings of the analyses: defaults from the layout settings, widening of empty ranges,
// axis limits that never pass through an inverted state, records applied to a chart and read back,
// and styles written back to the layout entry they came from.
#include <gtest/gtest.h>

#include <algorithm>

#include "AnalysisDiagrams.h"
#include "NameTables.h"
#include "Settings.h"

namespace {

LayoutParameters diagramLayout()
{
    LayoutParameters layout;
    layout.MetricUnitsImage = 1;  // mm
    layout.DecimalsImage = 3;
    layout.MetricUnitsObject = 2;  // m
    layout.DecimalsObject = 2;
    layout.ImagePoint.Color = 0x11;
    layout.ObjectPoint.Color = 0x22;
    layout.ModelPoint.Color = 0x33;
    layout.RasterLine.Color = 0x44;
    return layout;
}

}  // namespace

// Each pair keeps its order only when it is already non-empty: {1, 2} comes back unchanged. A
// reversed pair such as {5, 3} is widened around its first value by a tenth of it, giving
// 4.5..5.5. An equal pair is widened the same way: 100 by 10 to 90..110. Zero has no tenth, so it
// gets ±10.
TEST(AnalysisDiagrams, WidenRangesMakesEveryPairNonEmpty)
{
    struct Case {
        double lo, hi, wantLo, wantHi;
    };
    const Case cases[] = {
        // A negative pair: the tenth of the minimum turns it round, the second step gives it +-10.
        {0, 0, -10, 10}, {100, 100, 90, 110}, {5, 3, 4.5, 5.5}, {-5, -5, -14.5, 5.5}, {1, 2, 1, 2},
    };
    for (const Case& c : cases) {
        // Both pairs start from the same values, so each must come out with the same widened
        // limits as the first pair.
        double lo = c.lo, hi = c.hi, lo2 = c.lo, hi2 = c.hi;
        WidenRanges(lo, hi, lo2, hi2);
        EXPECT_DOUBLE_EQ(lo, c.wantLo) << c.lo << ".." << c.hi;
        EXPECT_DOUBLE_EQ(hi, c.wantHi) << c.lo << ".." << c.hi;
        EXPECT_DOUBLE_EQ(lo2, c.wantLo);
        EXPECT_DOUBLE_EQ(hi2, c.wantHi);
    }
}

// The cases move a range entirely above, entirely below, inside and overlapping the old one.
// Setting Minimum first when going from 0..10 to 20..30 would briefly hold 20..10. Setting Maximum
// first when going down to -5..-3 would briefly hold 0..-3. InvertedSteps must stay 0 in every
// direction.
TEST(AnalysisDiagrams, SetAxisLimitsNeverPassesThroughAnInvertedRange)
{
    struct Case {
        double fromLo, fromHi, lo, hi;
    };
    const Case cases[] = {{0, 10, 20, 30}, {20, 30, 0, 10}, {0, 10, -5, -3}, {0, 10, 2, 8}, {0, 10, 10, 40}};
    for (const Case& c : cases) {
        TChartAxis axis;
        axis.Minimum = c.fromLo;
        axis.Maximum = c.fromHi;
        SetAxisLimits(axis, c.lo, c.hi);
        EXPECT_EQ(axis.InvertedSteps, 0) << c.fromLo << ".." << c.fromHi << " -> " << c.lo << ".." << c.hi;
        EXPECT_DOUBLE_EQ(axis.Minimum, c.lo);
        EXPECT_DOUBLE_EQ(axis.Maximum, c.hi);
    }
}

// With factor 1000 the stored 20..40 becomes 0.02..0.04 on the axis. A factor of 0 is treated as 1
// instead of dividing by zero, so 20..40 is kept as it is. The automatic flag is copied from the
// second argument each time.
TEST(AnalysisDiagrams, SetAxisRangeDividesByTheFactorAndTakesZeroAsOne)
{
    TChartAxis axis;
    SetAxisRange(axis, false, 20, 40, 1000);
    EXPECT_FALSE(axis.Automatic);
    EXPECT_DOUBLE_EQ(axis.Minimum, 0.02);
    EXPECT_DOUBLE_EQ(axis.Maximum, 0.04);
    SetAxisRange(axis, true, 20, 40, 0);
    EXPECT_TRUE(axis.Automatic);
    EXPECT_DOUBLE_EQ(axis.Minimum, 20);
    EXPECT_DOUBLE_EQ(axis.Maximum, 40);
    EXPECT_EQ(axis.InvertedSteps, 0);
}

TEST(AnalysisDiagrams, DefaultsFollowTheLayoutAndResetUserChanges)
{
    // Every record gets values that the defaults must overwrite (automatic flag, colour, title) or
    // keep (VectorFactor, and the class count of non-histogram analyses).
    DiagramRecords records;
    for (DiagramRecord& r : records) {
        r.Axes[AxisBottom].Automatic = false;
        r.ChartColor = 0x123456;
        r.DiagramTitle = QStringLiteral("mine");
        r.VectorFactor = 250;
        r.Axes[AxisBottom].Classes = 7;
    }
    // PointNumbers shows up as PointStyle.ShowLabels on analysis 0. VectorChoice 1 shows up as
    // VectorMode 1 there, but not on analysis 1.
    InitDiagrams(records, {.PointNumbers = true, .ImageNumbers = false, .VectorChoice = 1}, diagramLayout());
    for (int i = 0; i < AnalysisCount; ++i) {
        const DiagramRecord& r = records[std::size_t(i)];
        EXPECT_TRUE(r.Bottom().Automatic && r.Left().Automatic) << i;
        EXPECT_TRUE(r.Bottom().TitleVisible && r.Left().TitleVisible) << i;
        EXPECT_FALSE(r.Axes[AxisTop].TitleVisible || r.Axes[AxisRight].TitleVisible) << i;
        EXPECT_EQ(r.ChartColor, 0xFFFFFFu) << i;
        EXPECT_EQ(r.DiagramTitle, AnalysisDiagramNames[std::size_t(i)]);
        EXPECT_EQ(r.VectorFactor, 250) << "kept over the defaults";
    }
    // Each case pairs an analysis with its default axis titles and the layout colour its points
    // take. The fixture's distinct colours tell the entries apart: ImagePoint's 0x11 for analyses
    // 0, 1, 2 and 4, ObjectPoint's 0x22 for 7, 10, 11 and 13, and ModelPoint's 0x33 for 14. The
    // unit index and value format follow the layout too, for example three decimals as "#0.000"
    // with image unit 1.
    struct Case {
        int index;
        QString bottomTitle;
        QString leftTitle;
        TColor style;
        int bottomUnit;
        QString format;
        AnalysisChart chart;
    };
    const Case cases[] = {
        {0, "x' [mm]", "y' [mm]", 0x11, 1, "#0.000", AnalysisChart::Plan},
        {1, "Image radius [mm]", "Residuals [\u00b5m]", 0x11, 1, "#0.000", AnalysisChart::Scatter},
        {2, "Residuals [\u00b5m]", "", 0x11, 0, "#0.0", AnalysisChart::Histogram},
        {4, "[m]", "[m]", 0x11, 2, "#0.00", AnalysisChart::Plan},
        {7, "Image sequence count", "Image scale number", 0x22, 6, "#0.", AnalysisChart::Orientation},
        {10, "Distance [m]", "Residuals [mm]", 0x22, 2, "#0.00", AnalysisChart::Scatter},
        {11, "Residuals [mm]", "Frequency", 0x22, 1, "#0.0000", AnalysisChart::Histogram},
        {13, "Distance [m]", "Error [mm]", 0x22, 2, "#0.00", AnalysisChart::Scatter},
        {14, "Stereo model", "", 0x33, 6, "#0.", AnalysisChart::Orientation},
    };
    for (const Case& c : cases) {
        const DiagramRecord& r = records[std::size_t(c.index)];
        EXPECT_EQ(r.Bottom().AxisTitle, c.bottomTitle) << c.index;
        EXPECT_EQ(r.Left().AxisTitle, c.leftTitle) << c.index;
        EXPECT_EQ(r.PointStyle.Color, c.style) << c.index;
        EXPECT_EQ(r.Bottom().UnitIndex, c.bottomUnit) << c.index;
        EXPECT_EQ(r.Bottom().ValueFormat, c.format) << c.index;
        EXPECT_EQ(r.DiagramChart, c.chart) << c.index;
    }
    // Both records had Classes set to 7 before the reset; only the histogram goes back to 20.
    EXPECT_EQ(records[2].Bottom().Classes, 20) << "the histograms start again at 20 classes";
    EXPECT_EQ(records[0].Bottom().Classes, 7) << "other analyses keep theirs";
    EXPECT_DOUBLE_EQ(records[4].Left().Increment, 500);
    // Analysis 4 takes its line style from the layout's RasterLine entry (colour 0x44), with line
    // type 1.
    EXPECT_EQ(records[4].LineStyle.Color, 0x44u);
    EXPECT_EQ(records[4].LineStyle.LineType, 1);
    EXPECT_EQ(records[7].LineStyle.Color, 0xFFu);
    EXPECT_TRUE(records[0].PointStyle.ShowLabels);
    EXPECT_EQ(records[0].VectorMode, 1);
    EXPECT_EQ(records[1].VectorMode, 0);
    // The top axis is visible for analysis 0 but not for 1, and the right axis of 9 is hidden, so
    // axis visibility differs per analysis.
    EXPECT_TRUE(records[0].Axes[AxisTop].Visible);
    EXPECT_FALSE(records[1].Axes[AxisTop].Visible);
    EXPECT_FALSE(records[9].Axes[AxisRight].Visible);
}

// A range the user fixed is gone after the next reset on the axes the defaults make automatic: the top and
// right copies of an automatic bottom axis are automatic too; copies of an axis the defaults leave alone keep
// its state.
TEST(AnalysisDiagrams, ResetCopiesTheAutomaticBottomAxisToTopAndRight)
{
    struct Case {
        int index;
        bool topAndRightAutomatic;
    };
    // Analyses 0, 4, 6 and 12 copy their automatic bottom axis to top and right. Analyses 7, 8, 9
    // and 13 leave those copies alone, so the false set on every axis survives the second reset
    // there.
    const Case cases[] = {{0, true}, {4, true}, {6, true}, {12, true}, {7, false}, {8, false}, {9, false}, {13, false}};
    DiagramRecords records;
    InitDiagrams(records, {}, diagramLayout());
    for (DiagramRecord& r : records)
        for (TAxisParameters& axis : r.Axes)
            axis.Automatic = false;  // as read back from a chart whose ranges the user fixed
    InitDiagrams(records, {}, diagramLayout());
    for (const Case& c : cases) {
        const DiagramRecord& r = records[std::size_t(c.index)];
        EXPECT_TRUE(r.Bottom().Automatic && r.Left().Automatic) << c.index;
        EXPECT_EQ(r.Axes[AxisTop].Automatic, c.topAndRightAutomatic) << c.index;
        EXPECT_EQ(r.Axes[AxisRight].Automatic, c.topAndRightAutomatic) << c.index;
    }
}

// Applying a record gives every axis's values and title and the chart's title the layout font, the
// title in blue.
TEST(AnalysisDiagrams, ApplyingARecordSetsTheLayoutFontAndTheBlueTitle)
{
    // LayoutSettings is global, so the font is saved and put back at the end. Only EXPECT checks
    // come between, so the restore is always reached.
    const QFont saved = LayoutSettings.Font;
    LayoutSettings.Font = QFont(QStringLiteral("Courier"), 13);
    DiagramRecord record;
    record.DiagramTitle = QStringLiteral("Title");
    TChartState chart;
    // A different title colour is set first, so the check afterwards shows that ApplyDiagram
    // overwrote it.
    chart.TitleColor = 0x00FF00;
    ApplyDiagram(record, chart, false);
    for (const TChartAxis& axis : chart.Axes) {
        EXPECT_EQ(axis.LabelFont, LayoutSettings.Font);
        EXPECT_EQ(axis.TitleFont, LayoutSettings.Font);
    }
    EXPECT_EQ(chart.TitleFont, LayoutSettings.Font);
    EXPECT_EQ(chart.TitleColor, 0xFF0000u);  // BGR: blue
    LayoutSettings.Font = saved;
}

TEST(AnalysisDiagrams, FixedRangesAreAppliedNonEmptyAndReadBack)
{
    struct Case {
        double lo, hi, wantLo, wantHi;
    };
    // The empty ranges widen as WidenRanges does: 0..0 to -10..10 and 5..5 to 4.5..5.5. The
    // non-empty -2..3 passes through unchanged.
    const Case cases[] = {{0, 0, -10, 10}, {5, 5, 4.5, 5.5}, {-2, 3, -2, 3}};
    for (const Case& c : cases) {
        DiagramRecord record;
        record.DiagramTitle = QStringLiteral("Title");
        record.Axes[AxisBottom].Automatic = false;
        record.Axes[AxisBottom].Minimum = c.lo;
        record.Axes[AxisBottom].Maximum = c.hi;
        TChartState chart;
        ApplyDiagram(record, chart, false);
        EXPECT_DOUBLE_EQ(chart.Axes[AxisBottom].Minimum, c.wantLo);
        EXPECT_DOUBLE_EQ(chart.Axes[AxisBottom].Maximum, c.wantHi);
        EXPECT_EQ(chart.Axes[AxisBottom].InvertedSteps, 0);
        EXPECT_EQ(chart.TitleLines.value(0), QStringLiteral("Title"));

        // The chart is edited after applying, so StoreDiagram must copy back the range, the axis
        // title and the legend flag from the chart, not from the record.
        chart.Axes[AxisBottom].Title = QStringLiteral("changed");
        chart.LegendVisible = true;
        StoreDiagram(record, chart);
        EXPECT_DOUBLE_EQ(record.Bottom().Minimum, c.wantLo);
        EXPECT_EQ(record.Bottom().AxisTitle, QStringLiteral("changed"));
        EXPECT_TRUE(record.LegendVisible);
    }
    // An automatic axis does not hand its computed range back.
    DiagramRecord record;
    record.Axes[AxisLeft].Minimum = 1;
    record.Axes[AxisLeft].Maximum = 2;
    TChartState chart;
    // The chart's -50 differs from the record's stored 1. Keeping 1 shows that StoreDiagram skips
    // the range of the left axis, which the default record leaves automatic.
    chart.Axes[AxisLeft].Minimum = -50;
    StoreDiagram(record, chart);
    EXPECT_DOUBLE_EQ(record.Left().Minimum, 1);
}

TEST(AnalysisDiagrams, StylesGoBackToTheEntryTheyCameFrom)
{
    // Each analysis starts from a fresh layout and fresh records, so an edit stored for one index
    // cannot leak into the next iteration.
    for (int index = 0; index < AnalysisCount; ++index) {
        LayoutParameters layout = diagramLayout();
        DiagramRecords records;
        InitDiagrams(records, {}, layout);
        DiagramRecord& r = records[std::size_t(index)];
        r.PointStyle.Size = 99;
        r.LineStyle.LineWidth = 7;
        // StoreDiagramStyles writes the edited styles into the layout entry the analysis drew its
        // defaults from. A second InitDiagrams from that layout must then show the edit again.
        StoreDiagramStyles(r, index, layout);
        DiagramRecords again;
        InitDiagrams(again, {}, layout);
        if (index == 9) {
            EXPECT_NE(again[9].PointStyle.Size, 99) << "drawn in the objects' own styles";
            continue;
        }
        EXPECT_EQ(again[std::size_t(index)].PointStyle.Size, 99) << "edit of analysis " << index << " lost";
        // Only analysis 4 took its line style from RasterLine, so only its line width of 7 may
        // reach that entry.
        if (index == 4)
            EXPECT_EQ(layout.RasterLine.LineWidth, 7);
        else
            EXPECT_NE(layout.RasterLine.LineWidth, 7) << index;
    }
}

// The "off" and the dash an analysis forces on its own chart are not the user's: closing the chart
// properties leaves the program's point and grid switches as they were, while a flag the user did
// switch in the chart still reaches them.
TEST(AnalysisDiagrams, ForcedChartFlagsStayOutOfTheDisplaySwitches)
{
    struct Case {
        const char* name;
        int analysis;
        bool userShowsPoints;  // the chart's points switched on by the user
        std::uint8_t modelShow = 1;  // the model point display before, the opposite of what the chart forces
        std::uint8_t modelLabels = 0;
    };
    const Case cases[] = {
        {"Histogram of image residuals", 2, false}, {"Image statistics", 3, false},
        {"Camera positions", 4, false},             {"Image scales", 7, false},
        {"Histogram of object residuals", 11, false}, {"Image statistics, points on", 3, true},
        {"Stereo model, points on and labels off", 14, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every point and grid switch starts on, with line type 0. This is the opposite of what
        // the listed analyses force on their own charts, so any forced value written back would
        // show as a change.
        LayoutParameters layout = diagramLayout();
        layout.ImagePoint.Show = 1;
        layout.ObjectPoint.Show = 1;
        layout.ModelPoint.Show = c.modelShow;
        layout.ModelPoint.ShowLabels = c.modelLabels;
        layout.RasterLine.Show = 1;
        layout.RasterLine.LineType = 0;
        DiagramRecords records;
        InitDiagrams(records, {}, layout);
        DiagramRecord& r = records[std::size_t(c.analysis)];
        // Here the layout's image points are off while the user has the chart's points on. Storing
        // must copy that user switch back, turning ImagePoint.Show on again.
        if (c.userShowsPoints) {
            layout.ImagePoint.Show = 0;
            r.PointStyle.Show = 1;
        }
        r.PointStyle.Size = 42;  // an edit made in the dialog
        StoreDiagramStyles(r, c.analysis, layout);
        EXPECT_EQ(layout.ImagePoint.Show, 1);
        EXPECT_EQ(layout.ObjectPoint.Show, 1);
        EXPECT_EQ(layout.ModelPoint.Show, c.modelShow);
        EXPECT_EQ(layout.ModelPoint.ShowLabels, c.modelLabels);
        EXPECT_EQ(layout.RasterLine.Show, 1);
        EXPECT_EQ(layout.RasterLine.LineType, 0);
        // The size of 42 must reach whichever of the three point entries the analysis writes to;
        // the largest of the three finds it.
        const int edited = std::max({layout.ImagePoint.Size, layout.ObjectPoint.Size, layout.ModelPoint.Size});
        EXPECT_EQ(edited, 42);
    }
}

TEST(AnalysisDiagrams, OptionsStopAtTheFirstInvalidNumber)
{
    struct Case {
        QString classes, factor, length, radius, height;
        bool ok;
        int classesRead;
        double factorRead;
        double lengthRead;
    };
    // Reading stops at the first invalid field. Fields before it are read, and fields after it
    // keep the record's values (20 classes, factor 1, length 7). "2 m" carries its own unit and is
    // read as 2000 against the bottom axis unit index 1. Class counts are only accepted from 1 to
    // 10000.
    const Case cases[] = {
        {"16", "100", "0.1", "2", "5", true, 16, 100, 0.1},
        {"x", "100", "0.1", "2", "5", false, 20, 1, 7},
        {"16", "abc", "0.1", "2", "5", false, 16, 1, 7},
        {"16", "50", "?", "2", "5", false, 16, 50, 7},
        {"16", "50", "2 m", "2", "5", true, 16, 50, 2000},
        // A class count no histogram can draw is an invalid number, not an allocation of that many classes.
        {"2000000000", "100", "0.1", "2", "5", false, 20, 1, 7},
        {"10001", "100", "0.1", "2", "5", false, 20, 1, 7},
        {"0", "100", "0.1", "2", "5", false, 20, 1, 7},
        {"-3", "100", "0.1", "2", "5", false, 20, 1, 7},
        {"1", "100", "0.1", "2", "5", true, 1, 100, 0.1},
        {"10000", "100", "0.1", "2", "5", true, 10000, 100, 0.1},
    };
    for (const Case& c : cases) {
        DiagramRecord record;
        // The record is prepared before each read, so a field that was not reached can be
        // recognised by these starting values.
        record.Axes[AxisBottom].UnitIndex = 1;
        record.VectorFactor = 1;
        record.VectorLength = 7;
        // The footprint height starts at -1 and is only checked when the read succeeds.
        double height = -1;
        const TDiagramOptions options{.Points = false, .PointNumbers = true, .ImageNumbers = true, .Radius = true,
                                      .VectorChoice = 2, .Classes = c.classes, .Factor = c.factor,
                                      .VectorLength = c.length, .RadiusText = c.radius, .FootprintText = c.height};
        EXPECT_EQ(ReadDiagramOptions(options, record, 2, height), c.ok) << c.classes.toStdString();
        EXPECT_EQ(record.Bottom().Classes, c.classesRead);
        EXPECT_DOUBLE_EQ(record.VectorFactor, c.factorRead);
        EXPECT_DOUBLE_EQ(record.VectorLength, c.lengthRead);
        // VectorMode comes from VectorChoice 2 and ShowLabels from PointNumbers, even in the cases
        // that fail. The switches are therefore applied before any text field is parsed.
        EXPECT_EQ(record.VectorMode, 2) << "the switches come first";
        EXPECT_TRUE(record.PointStyle.ShowLabels);
        if (c.ok)
            EXPECT_DOUBLE_EQ(height, 5000) << "footprint height in the object unit (m)";
    }
}

// The defaults leave what they do not name (the axis position among them); a stored range is applied
// raw, on an automatic axis too, and never passes through an inverted range.
TEST(AnalysisDiagrams, DefaultsKeepThePositionAndStoredRangesApplyRaw)
{
    DiagramRecords records;
    for (DiagramRecord& r : records)
        r.Axes[AxisBottom].PositionPercent = 40;
    for (DiagramRecord& r : records)
        r.ShowImageNumbers = true;
    // Every bottom axis has position 40 and image numbers switched on beforehand. The defaults,
    // with image numbers off, turn the flag off only for analyses 0, 4, 8 and 9 and leave the
    // position alone.
    InitDiagrams(records, {.PointNumbers = false, .ImageNumbers = false, .VectorChoice = 0}, diagramLayout());
    for (int i = 0; i < AnalysisCount; ++i) {
        EXPECT_DOUBLE_EQ(records[std::size_t(i)].Bottom().PositionPercent, 40) << i;
        // "Image numbers" is set by the defaults of the four analyses that label images only.
        const bool fromBox = i == 0 || i == 4 || i == 8 || i == 9;
        EXPECT_EQ(records[std::size_t(i)].ShowImageNumbers, !fromBox) << i;
    }

    struct Case {
        const char* name;
        bool automatic;
        double lo, hi, wantLo, wantHi;
    };
    // With the third argument true, the stored minimum 5 of an empty range stays as it is and only
    // the maximum moves: to 10 on an automatic axis, to 5.5 on a fixed one. The same fixed 5..5
    // applied with false gave 4.5..5.5.
    const Case cases[] = {{"automatic, empty range", true, 5, 5, 5, 10},
                          {"automatic, range", true, -2, 3, -2, 3},
                          {"fixed, empty range", false, 5, 5, 5, 5.5},
                          {"fixed, range", false, 1, 4, 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagramRecord record;
        record.Axes[AxisBottom].Automatic = c.automatic;
        record.Axes[AxisBottom].Minimum = c.lo;
        record.Axes[AxisBottom].Maximum = c.hi;
        TChartState chart;
        ApplyDiagram(record, chart, true);
        EXPECT_DOUBLE_EQ(chart.Axes[AxisBottom].Minimum, c.wantLo);
        EXPECT_DOUBLE_EQ(chart.Axes[AxisBottom].Maximum, c.wantHi);
        EXPECT_EQ(chart.Axes[AxisBottom].InvertedSteps, 0);
    }
}
