// Rules of the chart properties dialog on its working copy: the parallel axis, the reading chain
// of the axis edits, the legend combo, the series page per kind and the style write-back.

#include <gtest/gtest.h>

#include "ChartProperties.h"
#include "Settings.h"

namespace {
// Four default axes, so each of the indices ChartPartnerAxis maps from exists in the chart.
ChartRecord chartPropsFourAxes()
{
    ChartRecord chart;
    chart.Axes.resize(4);
    return chart;
}
}  // namespace

TEST(ChartProperties, ParallelAxisNeverGetsAnInvertedRange)
{
    struct Case {
        double min, max, partnerMin;
    } cases[] = {{10, 5, 4}, {3, 3, 2}, {-2, 8, -2}};
    for (const Case& c : cases) {
        ChartAxisRecord from;
        from.Minimum = c.min;
        from.Maximum = c.max;
        from.ValueFormat = QStringLiteral("0.00");
        from.Increment = 0.5;
        from.LabelSeparation = 7;
        from.PositionPercent = 25;
        // The title is not copied, so the partner keeps its own.
        from.Title = QStringLiteral("kept apart");
        ChartAxisRecord to;
        CopyAxisSettings(from, to);
        EXPECT_DOUBLE_EQ(to.Minimum, c.partnerMin) << c.min << ".." << c.max;
        EXPECT_DOUBLE_EQ(to.Maximum, c.max);
        EXPECT_EQ(to.ValueFormat, QStringLiteral("0.00"));
        EXPECT_DOUBLE_EQ(to.Increment, 0.5);
        EXPECT_EQ(to.LabelSeparation, 7);
        EXPECT_DOUBLE_EQ(to.PositionPercent, 25);
        EXPECT_TRUE(to.Title.isEmpty());
    }
    EXPECT_EQ(ChartPartnerAxis(ChartAxisBottom), ChartAxisTop);
    EXPECT_EQ(ChartPartnerAxis(ChartAxisRight), ChartAxisLeft);
    // Bottom pairs with top and right with left. An index beyond the four axes has no partner and
    // gives -1.
    EXPECT_EQ(ChartPartnerAxis(4), -1);
}

TEST(ChartProperties, StoringTheAxisPageCopiesToThePartnerWhenAsked)
{
    TChartPropertiesState state;
    state.Open(chartPropsFourAxes(), ChartAxisLeft, {});
    ASSERT_EQ(state.CurrentAxisIndex, ChartAxisLeft);
    // With the left axis current, storing its edits also copies them to the right axis, which gets
    // the corrected range 4..5.
    ASSERT_TRUE(state.StoreAxis({"10", "5", "1", "3"}));
    EXPECT_DOUBLE_EQ(state.Work.Axes[ChartAxisLeft].Minimum, 10);
    EXPECT_DOUBLE_EQ(state.Work.Axes[ChartAxisRight].Minimum, 4);
    EXPECT_DOUBLE_EQ(state.Work.Axes[ChartAxisRight].Maximum, 5);

    // With copying switched off, the partner keeps the values from the previous store.
    state.ToParallelAxis = false;
    ASSERT_TRUE(state.StoreAxis({"0", "50", "1", "3"}));
    EXPECT_DOUBLE_EQ(state.Work.Axes[ChartAxisRight].Maximum, 5);

    // "from parallel axis" brings the partner's values back.
    state.FromParallelAxis();
    // Copying back uses the same rule, so the left axis takes the right axis's range 4..5.
    EXPECT_DOUBLE_EQ(state.Work.Axes[ChartAxisLeft].Minimum, 4);
    EXPECT_DOUBLE_EQ(state.Work.Axes[ChartAxisLeft].Maximum, 5);
}

// The four texts are read in order: minimum, maximum, increment, spacing. Each is written as it
// reads, and reading stops at the first text that does not read. The return value is that text's
// index, or -1. The starting values -1 to -4 show which fields were written.
TEST(ChartProperties, AxisEditsAreReadAsAChainThatStopsAtTheFirstBadOne)
{
    struct Case {
        ChartAxisTexts texts;
        int invalid;
        double min, max, increment;
        int spacing;
        bool automatic = true;
    } cases[] = {
        {{"1", "9", "2", "4"}, -1, 1, 9, 2, 4},
        {{"x", "9", "2", "4"}, 0, -1, -2, -3, -4},
        {{"1", "", "2", "4"}, 1, 1, -2, -3, -4},
        {{"1", "9", "2", "4.5"}, 3, 1, 9, 2, -4},
        {{"1,5", "9", "2", "4"}, -1, 1.5, 9, 2, 4},
        // A fixed range needs its maximum above its minimum; an automatic axis does not use them.
        {{"10", "5", "2", "4"}, 1, 10, -2, -3, -4, false},
        {{"5", "5", "2", "4"}, 1, 5, -2, -3, -4, false},
        {{"5", "10", "2", "4"}, -1, 5, 10, 2, 4, false},
        {{"10", "5", "2", "4"}, -1, 10, 5, 2, 4, true},
    };
    for (const Case& c : cases) {
        ChartAxisRecord axis;
        axis.Automatic = c.automatic;
        axis.Minimum = -1;
        axis.Maximum = -2;
        axis.Increment = -3;
        axis.LabelSeparation = -4;
        EXPECT_EQ(ReadAxisTexts(c.texts, axis), c.invalid) << c.texts.Minimum.toStdString();
        EXPECT_DOUBLE_EQ(axis.Minimum, c.min);
        EXPECT_DOUBLE_EQ(axis.Maximum, c.max);
        EXPECT_DOUBLE_EQ(axis.Increment, c.increment);
        EXPECT_EQ(axis.LabelSeparation, c.spacing);
    }
}

TEST(ChartProperties, AnotherAxisIsChosenOnlyWhenTheCurrentOneReads)
{
    TChartPropertiesState state;
    state.Open(chartPropsFourAxes(), 7, {});
    // An axis index the chart does not hold falls back to the bottom axis.
    EXPECT_EQ(state.CurrentAxisIndex, ChartAxisBottom);  // an axis the chart does not hold
    // Before switching, ChooseAxis reads the current axis's edits. An unreadable minimum keeps the
    // bottom axis as the current one.
    EXPECT_FALSE(state.ChooseAxis(ChartAxisLeft, {"a", "1", "1", "1"}));
    EXPECT_EQ(state.CurrentAxisIndex, ChartAxisBottom);
    EXPECT_TRUE(state.ChooseAxis(ChartAxisLeft, {"0", "1", "1", "1"}));
    EXPECT_EQ(state.CurrentAxisIndex, ChartAxisLeft);
    // Test and Accept stop at an unreadable edit.
    EXPECT_FALSE(state.ReadPages({"0", "1", "?", "1"}, nullptr));
}

TEST(ChartProperties, LegendComboFollowsVisibilityAndAlignment)
{
    ChartRecord chart;
    const struct {
        int index;
        bool visible;
        int alignment;
    } cases[] = {{0, false, 2}, {1, true, 0}, {2, true, 1}, {3, true, 2}, {4, true, 3}};
    for (const auto& c : cases) {
        chart.LegendAlignment = 2;
        SetLegendFromCombo(chart, c.index);
        EXPECT_EQ(chart.LegendVisible, c.visible) << c.index;
        EXPECT_EQ(chart.LegendAlignment, c.alignment) << c.index;
        EXPECT_EQ(LegendComboIndex(chart), c.index);
    }
}

TEST(ChartProperties, SeriesPageByKind)
{
    ChartSeriesRecord line;
    line.Kind = ChartSeriesKind::Line;
    line.Color = 0xFF;
    // A black symbol colour on a line series makes the page show the line colour, 0xFF, as the
    // symbol colour.
    line.SymbolColor = 0;  // black fill shows the line colour
    line.LineWidth = 3;
    ChartSeriesPage page = ShowSeriesPage(line);
    EXPECT_TRUE(page.CurveEnabled && page.WidthEnabled && page.LineStyleEnabled);
    EXPECT_EQ(page.SymbolColor, 0xFFu);
    EXPECT_EQ(page.Width, 3);

    ChartSeriesRecord arrow;
    arrow.Kind = ChartSeriesKind::Arrow;
    arrow.Color = 0x00FF00;
    arrow.OutlineColor = 0x0000FF;
    // Arrows are shown as point series: "Curve" open, width 1 and closed, no line style.
    ChartSeriesRecord point;
    point.Kind = ChartSeriesKind::Point;
    point.Color = 0x00FF00;
    point.OutlineColor = 0x0000FF;
    for (ChartSeriesRecord* series : {&arrow, &point}) {
        series->LineWidth = 4;
        page = ShowSeriesPage(*series);
        EXPECT_TRUE(page.CurveEnabled) << int(series->Kind);
        EXPECT_FALSE(page.WidthEnabled || page.LineStyleEnabled) << int(series->Kind);
        EXPECT_EQ(page.Width, 1) << int(series->Kind);
        // For point and arrow series, the page's line colour comes from Color and its symbol
        // colour from OutlineColor.
        EXPECT_EQ(page.LineColor, 0x00FF00u);
        EXPECT_EQ(page.SymbolColor, 0x0000FFu);
    }

    // Reading back: a line keeps line and symbol colours apart, a point series takes the symbol colour.
    ChartSeriesPage edited;
    edited.Curve = false;
    edited.LineColor = 0x111111;
    edited.SymbolColor = 0x222222;
    edited.Size = 9;
    edited.Symbol = true;
    edited.SymbolStyle = 4;
    edited.Width = 2;
    // Reading back into a line series: Curve false hides the line, and the line and symbol colours
    // are kept apart.
    ReadSeriesPage(edited, line);
    EXPECT_FALSE(line.LineVisible);
    EXPECT_EQ(line.Color, 0x111111u);
    EXPECT_EQ(line.SymbolColor, 0x222222u);
    EXPECT_EQ(line.LineWidth, 2);
    // An arrow takes its Color from the page's symbol colour, and its ArrowHeight from Size.
    ReadSeriesPage(edited, arrow);
    EXPECT_EQ(arrow.Color, 0x222222u);
    EXPECT_EQ(arrow.ArrowHeight, 9);
    EXPECT_EQ(arrow.SymbolStyle, 4);
}

TEST(ChartProperties, StoreSeriesStyleWritesTheAttachedRecord)
{
    PointStyleRecord pointStyle;
    LineStyleRecord lineStyle;
    ChartSeriesPage page;
    page.Curve = true;
    page.Symbol = false;
    page.LineColor = 0x123456;
    page.Width = 4;
    page.LineStyle = 2;
    page.SymbolColor = 0x654321;
    page.Size = 11;
    page.SymbolStyle = 7;
    page.Pattern = 3;
    page.FillColor = 0xABCDEF;

    ChartSeriesRecord points;
    points.Kind = ChartSeriesKind::Point;
    points.PointStyleRef = &pointStyle;
    points.LineStyleRef = &lineStyle;
    // A point series writes only the point style. Symbol false gives Show 0, and pattern and fill
    // colour become brush type and brush colour.
    StoreSeriesStyle(page, points);
    EXPECT_EQ(pointStyle.Show, 0);
    EXPECT_EQ(pointStyle.Color, 0x654321u);
    EXPECT_EQ(pointStyle.Size, 11);
    EXPECT_EQ(pointStyle.Type, 7);
    EXPECT_EQ(pointStyle.BrushType, 3);
    EXPECT_EQ(pointStyle.BrushColor, 0xABCDEFu);
    EXPECT_EQ(lineStyle.Color, 0u);  // a point series leaves the line style alone

    ChartSeriesRecord line;
    line.Kind = ChartSeriesKind::Line;
    line.LineStyleRef = &lineStyle;
    // A line series writes its line style; Curve true gives Show 1.
    StoreSeriesStyle(page, line);
    EXPECT_EQ(lineStyle.Show, 1);
    EXPECT_EQ(lineStyle.Color, 0x123456u);
    EXPECT_EQ(lineStyle.LineWidth, 4);
    EXPECT_EQ(lineStyle.LineType, 2);

    ChartSeriesRecord bare;
    // A series with no attached style records leaves nothing to write.
    StoreSeriesStyle(page, bare);  // nothing attached: nothing to write, no crash
}

TEST(ChartProperties, SeriesListHoldsActiveSeriesAndSelectsTheClickedOne)
{
    ChartRecord chart = chartPropsFourAxes();
    for (const char* id : {"1", "2", "3"}) {
        ChartSeriesRecord s;
        s.Identifier = QString::fromLatin1(id);
        // Series "2" is inactive.
        s.Active = std::string(id) != "2";
        chart.Series.push_back(s);
    }
    TChartPropertiesState state;
    state.Open(chart, -1, QStringLiteral("3"));
    // Only active series get rows, and the rows give indices into Work.Series: {0, 2}.
    EXPECT_EQ(state.SeriesRows(), (std::vector<int>{0, 2}));
    // Opening by identifier selects by series index, so "3" selects index 2, not row 1.
    EXPECT_EQ(state.SelectedSeries, 2);
    state.Open(chart, -1, QStringLiteral("2"));  // inactive: not listed, nothing selected
    EXPECT_EQ(state.SelectedSeries, -1);

    // Choosing another row applies the page to the previous one first.
    state.Open(chart, -1, QStringLiteral("1"));
    ChartSeriesPage page = ShowSeriesPage(state.Work.Series[0]);
    page.LineColor = 0x0000AA;
    // The page is first applied to the previously selected series 0, and only then is series 2
    // selected.
    state.ChooseSeries(2, page);
    EXPECT_EQ(state.Work.Series[0].Color, 0x0000AAu);
    EXPECT_EQ(state.SelectedSeries, 2);
    // With no series selected Test still applies the axes.
    state.SelectedSeries = -1;
    // With no series selected the page is not used, and reading the axes alone succeeds.
    EXPECT_TRUE(state.ReadPages({"0", "1", "0", "5"}, &page));
}
