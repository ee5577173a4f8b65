// The chart adapter on a real QCustomPlot (offscreen): one plottable per series whatever its item
// count, records read back as written, axis positions in percent, clicks routed to pages, and the
// bitmap on white.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QtTest/QTest>

#include <qcustomplot.h>

#include "ChartAdapter.h"
#include "Settings.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {
// Builds n items whose keys run 0 to n-1 and whose values cycle 0..6, with end points half a unit
// further and a radius of 0.25 on each item. With n = 1000 the last end point sits at x = 999.5,
// which is the figure the range check in the first test relies on.
ChartSeriesData chartAdapterSeries(ChartSeriesKind kind, int n)
{
    ChartSeriesData data;
    data.Style.Kind = kind;
    data.Style.Identifier = QStringLiteral("s");
    data.Style.Title = QStringLiteral("Series");
    for (int i = 0; i < n; ++i) {
        data.X.push_back(i);
        data.Y.push_back(i % 7);
        data.X2.push_back(i + 0.5);
        data.Y2.push_back(i % 7 + 0.5);
        data.Radius.push_back(0.25);
    }
    return data;
}
}  // namespace

TEST(ChartAdapter, EverySeriesKindIsOnePlottableAndNoItems)
{
    QCustomPlot chart;
    PrepareChart(chart);
    // Seven entries, so seven plottables are expected afterwards. Bar is the fourth entry, which
    // is why index 3 is read back as QCPBars further down.
    const struct {
        ChartSeriesKind kind;
        bool withColours;
    } kinds[] = {{ChartSeriesKind::Line, false}, {ChartSeriesKind::Point, false}, {ChartSeriesKind::Point, true},
                 {ChartSeriesKind::Bar, false},  {ChartSeriesKind::Arrow, true},   {ChartSeriesKind::Bubble, false},
                 {ChartSeriesKind::Label, false}};
    for (const auto& k : kinds) {
        // A thousand items per series make sure that a large series still yields a single
        // plottable and not one item per point.
        ChartSeriesData data = chartAdapterSeries(k.kind, 1000);
        // Only the Point and Arrow entries marked here get a per-item colour table; the other
        // series keep their style colour.
        if (k.withColours)
            data.Colors.assign(1000, 0xFF);
        if (k.kind == ChartSeriesKind::Label)
            data.Labels.assign(1000, QStringLiteral("p"));
        data.BarWidth = 0.25;
        QCPAbstractPlottable* series = AddChartSeries(chart, data);
        ASSERT_TRUE(series);
        // The record read back from the plottable must report the kind it was created with. This
        // shows that the kind travels with the plottable itself.
        EXPECT_EQ(ReadSeriesRecord(*series).Kind, k.kind);
    }
    EXPECT_EQ(chart.plottableCount(), 7);
    auto* bars = qobject_cast<QCPBars*>(chart.plottable(3));
    ASSERT_TRUE(bars);
    EXPECT_DOUBLE_EQ(bars->width(), 0.25);
    // Series of every kind leave the item layer empty; everything is drawn by plottables.
    EXPECT_EQ(chart.itemCount(), 0);
    // The ranges are rescaled and the chart is drawn at a real size before the range check, so it
    // covers what rescaleAxes derived from all seven series.
    chart.rescaleAxes();
    chart.resize(400, 300);
    chart.replot();
    // Arrows and bubbles widen the ranges by their end points and radii.
    EXPECT_GE(chart.xAxis->range().upper, 999.5);
    // Clearing removes every plottable the adapter added, including the custom ones.
    ClearChartSeries(chart);
    EXPECT_EQ(chart.plottableCount(), 0);
}

// Points and arrows are drawn by the adapter's own plottable (no sorting of keys, symbols and
// strokes in batches); the picture must stay the one a point graph of the same style draws.
TEST(ChartAdapter, PointsDrawTheSamePixelsAsAPointGraph)
{
    const struct {
        // The numbers are the adapter's symbol codes. Each case pairs a code with the QCustomPlot
        // shape the reference graph draws.
        std::uint8_t symbolStyle;  // 0 square, 1 circle, 4 plus, 5 cross
        QCPScatterStyle::ScatterShape shape;
        std::uint8_t pattern;  // 0 solid, 1 none, 2 horizontal
        // The colour has red in its low byte, as the decoding into the reference brush below
        // shows. So 0x0000FF is red and 0x00FF00 is green.
        TColor fill;
        bool smooth;
        bool keysInOrder;  // overlapping symbols of two colours, or smoothed ones, depend on the order
    } cases[] = {
        {0, QCPScatterStyle::ssSquare, 1, 0x0000FF, false, false},
        {0, QCPScatterStyle::ssSquare, 0, 0x0000FF, false, false},   // filled in the outline colour
        {0, QCPScatterStyle::ssSquare, 2, 0x0000FF, true, true},
        {0, QCPScatterStyle::ssSquare, 0, 0x00FF00, false, true},    // two colours: one symbol at a time
        {4, QCPScatterStyle::ssPlus, 1, 0x0000FF, false, false},
        {5, QCPScatterStyle::ssCross, 1, 0x0000FF, false, false},
        {5, QCPScatterStyle::ssCross, 1, 0x0000FF, true, true},
        {1, QCPScatterStyle::ssCircle, 0, 0x00FF00, false, true},
    };
    // There are 300 points on a 10 by 10 grid, with steps of 7.31 and 3.17 taken modulo 10. This
    // spreads them at fractional positions, and many of them overlap.
    std::vector<double> x, y;
    for (int i = 0; i < 300; ++i) {
        // Fractional pixel positions and many overlapping symbols.
        x.push_back(std::fmod(i * 7.31, 10.0));
        y.push_back(std::fmod(i * 3.17, 10.0));
    }
    for (const auto& c : cases) {
        std::vector<double> cx = x, cy = y;
        // The reference QCPGraph sorts its data by key when setData is called without the
        // already-sorted flag. Where drawing order changes the picture, both charts are given
        // key-sorted data, so they draw the points in the same order.
        if (c.keysInOrder) {
            std::vector<std::size_t> order(cx.size());
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            // The sort compares the original x values through an index array. Each point is then
            // copied as an x,y pair, so the pairs stay together.
            std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
            for (std::size_t i = 0; i < order.size(); ++i) {
                cx[i] = x[order[i]];
                cy[i] = y[order[i]];
            }
        }
        // Both charts get the same fixed ranges and pixel size. This lets their bitmaps be
        // compared pixel for pixel.
        auto render = [](QCustomPlot& chart) {
            chart.xAxis->setRange(-1, 11);
            chart.yAxis->setRange(-1, 11);
            chart.resize(330, 250);
            chart.replot();
            return chart.toPixmap(330, 250).toImage();
        };
        QCustomPlot adapter;
        PrepareChart(adapter);
        ChartSeriesData data;
        data.Style.Kind = ChartSeriesKind::Point;
        data.Style.SymbolVisible = true;
        data.Style.SymbolSize = 7;
        data.Style.SymbolStyle = c.symbolStyle;
        // 0x0000FF decodes to pure red, matching the QColor(255, 0, 0) pen given to the reference
        // scatter style.
        data.Style.OutlineColor = 0x0000FF;
        data.Style.FillColor = c.fill;
        data.Style.Pattern = c.pattern;
        data.X = cx;
        data.Y = cy;
        // The adapter takes the series by value; data is moved in and not used again.
        QCPAbstractPlottable* points = AddChartSeries(adapter, std::move(data));
        points->setAntialiasedScatters(c.smooth);
        points->setAntialiased(c.smooth);

        QCustomPlot reference;
        PrepareChart(reference);
        QCPGraph* graph = reference.addGraph();
        graph->setData(QVector<double>(cx.begin(), cx.end()), QVector<double>(cy.begin(), cy.end()));
        graph->setLineStyle(QCPGraph::lsNone);
        // This maps the adapter's pattern codes to Qt brush styles: 0 is solid, 1 is no brush, and
        // 2 is horizontal hatching.
        const Qt::BrushStyle brush = c.pattern == 0 ? Qt::SolidPattern : c.pattern == 1 ? Qt::NoBrush : Qt::HorPattern;
        // The brush colour is decoded byte by byte: low byte red, middle byte green, high byte
        // blue. The size 7 matches SymbolSize above.
        graph->setScatterStyle(QCPScatterStyle(c.shape, QPen(QColor(255, 0, 0)),
                                               QBrush(QColor(int(c.fill & 0xFF), int((c.fill >> 8) & 0xFF),
                                                             int((c.fill >> 16) & 0xFF)),
                                                      brush),
                                               7));
        graph->setAntialiasedScatters(c.smooth);
        graph->setAntialiased(c.smooth);

        const QImage drawn = render(adapter);
        const QImage expected = render(reference);
        // Both images must have the same size before the per-pixel loop. This keeps pixel() from
        // reading past either image.
        ASSERT_EQ(drawn.size(), expected.size());
        int differing = 0, marked = 0;
        for (int py = 0; py < drawn.height(); ++py)
            for (int px = 0; px < drawn.width(); ++px) {
                differing += drawn.pixel(px, py) != expected.pixel(px, py);
                // The outline is pure red and the fills are blue or green, so pixels where red
                // beats green are outline pixels of the reference.
                marked += expected.pixelColor(px, py).red() > expected.pixelColor(px, py).green();
            }
        // At least 1000 such pixels show that the reference really drew its symbols. Without this
        // check, two blank images would pass as equal.
        EXPECT_GT(marked, 1000) << int(c.shape);
        EXPECT_EQ(differing, 0) << "shape " << int(c.shape) << " pattern " << int(c.pattern) << " smooth " << c.smooth;
    }
}

// Arrows of a colour each: every run of one colour gets its own pen.
TEST(ChartAdapter, ArrowsKeepTheirColours)
{
    QCustomPlot chart;
    PrepareChart(chart);
    ChartSeriesData data;
    data.Style.Kind = ChartSeriesKind::Arrow;
    // There are four horizontal arrows from x = 1 to x = 9, at heights 1, 3, 5 and 7. Their
    // midpoints are at x = 5.
    data.X = {1, 1, 1, 1};
    data.Y = {1, 3, 5, 7};
    data.X2 = {9, 9, 9, 9};
    data.Y2 = {1, 3, 5, 7};
    // The first two arrows share a colour and form one run; the other two form a run each.
    data.Colors = {0x0000FF, 0x0000FF, 0x00FF00, 0xFF0000};
    // Without smoothing the strokes keep their pure colours.
    AddChartSeries(chart, std::move(data))->setAntialiased(false);
    chart.xAxis->setRange(0, 10);
    chart.yAxis->setRange(0, 8);
    chart.resize(300, 200);
    chart.replot();
    const QImage image = chart.toPixmap(300, 200).toImage();
    // In the same byte order, 0x0000FF decodes to red, 0x00FF00 to green and 0xFF0000 to blue.
    const QColor expected[4] = {QColor(255, 0, 0), QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
    for (int i = 0; i < 4; ++i) {
        // This is the pixel at the middle of arrow i, at (5, 1 + 2i).
        const QPoint middle = chart.plottable(0)->coordsToPixels(5, 1 + 2 * i).toPoint();
        bool found = false;
        // One pixel up or down is accepted, because rounding can put a one-pixel stroke next to
        // the exact coordinate.
        for (int dy = -1; dy <= 1; ++dy)
            found = found || image.pixelColor(middle + QPoint(0, dy)) == expected[i];
        EXPECT_TRUE(found) << i;
    }
}

// A series reading its caller's numbers holds them while it lives and lets go when dropped; a
// line copies them and holds nothing.
TEST(ChartAdapter, SeriesFromCallerStorageKeepsItAlive)
{
    for (ChartSeriesKind kind : {ChartSeriesKind::Arrow, ChartSeriesKind::Point, ChartSeriesKind::Line}) {
        QCustomPlot chart;
        PrepareChart(chart);
        // The test holds one reference to the shared store. source.Keep adds a second while the
        // source lives.
        auto store = std::make_shared<std::vector<std::vector<double>>>(
            std::vector<std::vector<double>>{{1, 2, 3}, {4, 5, 6}, {1.5, 2.5, 9}, {4, 5, -2}});
        ChartSeriesSource source;
        source.Keep = store;
        // The X and Y pointers reach into the store, so the series can read the values without
        // copying them.
        source.X = &(*store)[0];
        source.Y = &(*store)[1];
        // Only arrows need end points. Here they are X2 = {1.5, 2.5, 9} and Y2 = {4, 5, -2}.
        if (kind == ChartSeriesKind::Arrow) {
            source.X2 = &(*store)[2];
            source.Y2 = &(*store)[3];
        }
        ChartSeriesData style;
        style.Style.Kind = kind;
        AddChartSeries(chart, std::move(style), source);
        // Resetting the source drops its reference. From here on, any count above 1 belongs to the
        // series.
        source = {};
        const bool borrowed = kind != ChartSeriesKind::Line;
        // Arrows and points keep the store alive, giving a count of 2. A line copies the values,
        // so only the test's own reference remains.
        EXPECT_EQ(store.use_count(), borrowed ? 2 : 1) << int(kind);
        chart.rescaleAxes();
        // Keys run from 1 to 3 for every kind, so the lower x bound is 1 in all cases.
        EXPECT_DOUBLE_EQ(chart.xAxis->range().lower, 1) << int(kind);
        // Arrow ends widen the ranges, point and line values do not reach them.
        EXPECT_DOUBLE_EQ(chart.xAxis->range().upper, kind == ChartSeriesKind::Arrow ? 9 : 3) << int(kind);
        // Values run from 4 to 6, so points and lines start at 4. An arrow's end value of -2 pulls
        // its lower bound down to -2, and its end key of 9 raises its upper x bound to 9.
        EXPECT_DOUBLE_EQ(chart.yAxis->range().lower, kind == ChartSeriesKind::Arrow ? -2 : 4) << int(kind);
        ClearChartSeries(chart);
        // Clearing the chart destroys the series, and with it the series' reference to the store.
        EXPECT_EQ(store.use_count(), 1) << int(kind);
    }
}

TEST(ChartAdapter, ChartRecordReadsBackAsApplied)
{
    QCustomPlot chart;
    PrepareChart(chart);
    AddChartSeries(chart, chartAdapterSeries(ChartSeriesKind::Line, 10));
    ChartRecord record = ReadChartRecord(chart);
    // A freshly prepared chart reports four axes and one record per series.
    ASSERT_EQ(record.Axes.size(), 4u);
    ASSERT_EQ(record.Series.size(), 1u);
    record.TitleLines = QStringList{QStringLiteral("Rad.sym. distortion"), QStringLiteral("Camera: A")};
    record.Background = 0x00FFFF;
    record.LegendVisible = true;
    record.LegendAlignment = 3;
    // The axis list is indexed by the adapter's axis constants.
    ChartAxisRecord& left = record.Axes[ChartAxisLeft];
    left.Automatic = false;
    left.Minimum = -2;
    left.Maximum = 8;
    // The two decimals in "0.00" must reach the left axis as a number precision of 2, which is
    // checked against yAxis below.
    left.ValueFormat = QStringLiteral("0.00");
    left.Title = QStringLiteral("dr [mm]");
    left.Increment = 2;
    left.PositionPercent = 10;
    left.GridVisible = true;
    left.GridStyle = 2;
    // 0x0000FF is red in this byte order, so the plottable's pen must come out as QColor(255, 0,
    // 0).
    record.Series[0].Color = 0x0000FF;
    record.Series[0].LineWidth = 3;
    record.Series[0].Title = QStringLiteral("Image 1");
    ApplyChartRecord(chart, record, true);

    // Every field written above must come back unchanged. The same record is reused afterwards to
    // check how hiding the legend is applied.
    const ChartRecord back = ReadChartRecord(chart);
    EXPECT_EQ(back.TitleLines, record.TitleLines);
    EXPECT_EQ(back.Background, 0x00FFFFu);
    EXPECT_TRUE(back.LegendVisible);
    EXPECT_EQ(back.LegendAlignment, 3);
    const ChartAxisRecord& l = back.Axes[ChartAxisLeft];
    EXPECT_FALSE(l.Automatic);
    EXPECT_DOUBLE_EQ(l.Minimum, -2);
    EXPECT_DOUBLE_EQ(l.Maximum, 8);
    EXPECT_EQ(l.ValueFormat, QStringLiteral("0.00"));
    EXPECT_EQ(chart.yAxis->numberPrecision(), 2);
    EXPECT_EQ(l.Title, QStringLiteral("dr [mm]"));
    EXPECT_DOUBLE_EQ(l.Increment, 2);
    EXPECT_DOUBLE_EQ(l.PositionPercent, 10);
    EXPECT_TRUE(l.GridVisible);
    EXPECT_EQ(l.GridStyle, 2);
    EXPECT_EQ(back.Series[0].Color, 0x0000FFu);
    EXPECT_EQ(back.Series[0].LineWidth, 3);
    EXPECT_EQ(chart.plottable(0)->name(), QStringLiteral("Image 1"));
    EXPECT_EQ(chart.plottable(0)->pen().color(), QColor(255, 0, 0));

    // "None" hides the legend.
    record.LegendVisible = false;
    // Only LegendVisible differs from the record applied before, so the hidden legend comes from
    // that one field.
    ApplyChartRecord(chart, record, false);
    EXPECT_FALSE(chart.legend->visible());
}

TEST(ChartAdapter, AxisPositionInPercentOfThePlotArea)
{
    QCustomPlot chart;
    PrepareChart(chart);
    // The axis rectangle only has a real height once the widget has a size, and the offset is a
    // percentage of that height.
    chart.resize(500, 400);
    for (double percent : {0.0, 25.0, 50.0}) {
        SetAxisPositionPercent(chart, ChartAxisBottom, percent);
        chart.replot();
        const int height = chart.axisRect()->height();
        // The offset is negative and equals the percentage of the axis rect height. For example,
        // 25% of a 300-pixel-high rect gives an offset of -75. A tolerance of one pixel allows for
        // rounding.
        EXPECT_NEAR(-chart.xAxis->offset(), percent * height / 100.0, 1.0) << percent;
    }
}

// An axis increment is the step where the range leaves room for it; on a range many hundred steps
// wide the labels would run into one another, so the step grows by whole multiples instead.
TEST(ChartAdapter, IncrementIsKeptWhereItFitsAndMultipliedWhereItWouldCrowd)
{
    QCustomPlot chart;
    PrepareChart(chart);
    chart.resize(500, 400);
    struct Case {
        double lower, upper, increment;
        bool exact;
    };
    // The first two ranges hold 5 increments each (0.5/0.1 and 10/2), so the increment is kept as
    // it is. The other two hold 50 and 200 increments, so the step must grow.
    const Case cases[] = {{0, 0.5, 0.1, true}, {-2, 8, 2, true}, {-2.5, 2.5, 0.1, false}, {0, 1000, 5, false}};
    for (const Case& c : cases) {
        ChartAxisRecord axis;
        axis.Automatic = false;
        axis.Minimum = c.lower;
        axis.Maximum = c.upper;
        axis.Increment = c.increment;
        SetChartAxis(chart, ChartAxisBottom, axis);
        chart.replot();
        const QVector<double> ticks = chart.xAxis->tickVector();
        // Two ticks are the minimum needed to measure a step.
        ASSERT_GE(ticks.size(), 2) << c.upper;
        const double step = ticks[1] - ticks[0];
        const QFontMetrics metrics(chart.xAxis->tickLabelFont());
        int widest = 0;
        for (const QString& text : chart.xAxis->tickVectorLabels())
            widest = std::max(widest, metrics.horizontalAdvance(text));
        // Neighbouring ticks must be further apart, in pixels, than the widest label. Otherwise
        // the labels would overlap.
        EXPECT_GT(std::abs(chart.xAxis->coordToPixel(ticks[1]) - chart.xAxis->coordToPixel(ticks[0])), widest)
            << c.upper;
        const double multiple = step / c.increment;
        // The step must be a whole multiple of the increment. For example, a step of 0.5 over an
        // increment of 0.1 gives 5.
        EXPECT_NEAR(multiple, std::round(multiple), 1e-9) << c.upper;
        if (c.exact)
            EXPECT_NEAR(step, c.increment, 1e-12) << c.upper;
        else
            EXPECT_GT(step, c.increment) << c.upper;
    }
}

// An automatic axis without series follows its partner (top the bottom, right the left); one with series
// fits its own data.
TEST(ChartAdapter, AnAutomaticAxisWithoutSeriesFollowsItsPartner)
{
    QCustomPlot chart;
    chart.resize(400, 300);
    // This chart is not prepared by PrepareChart. Only the bottom and left axes carry a graph,
    // with keys 1 to 3.
    QCPGraph* graph = chart.addGraph(chart.xAxis, chart.yAxis);
    graph->setData({1, 2, 3}, {-2, 0, 3});
    // The secondary axes start far from any data. If they simply kept their own ranges, the checks
    // below would fail.
    chart.yAxis2->setRange(-7, -6);
    chart.xAxis2->setRange(-7, -6);
    ChartAxisRecord fixed;
    fixed.Automatic = false;
    fixed.Minimum = 0.5;
    fixed.Maximum = 1.5;
    ChartAxisRecord automatic;  // automatic by default
    SetChartAxis(chart, ChartAxisBottom, automatic);
    SetChartAxis(chart, ChartAxisTop, automatic);
    // The left axis is fixed at 0.5 to 1.5. The right axis has no series, so it must take exactly
    // that range.
    SetChartAxis(chart, ChartAxisLeft, fixed);
    SetChartAxis(chart, ChartAxisRight, automatic);
    EXPECT_EQ(chart.yAxis->range(), QCPRange(0.5, 1.5));
    EXPECT_EQ(chart.yAxis2->range(), chart.yAxis->range());
    EXPECT_EQ(chart.xAxis2->range(), chart.xAxis->range());
    // The bottom axis has a series, so it fits the graph's keys 1 to 3. The top axis then follows
    // whatever the bottom axis ended up with.
    EXPECT_LE(chart.xAxis->range().lower, 1.0);
    EXPECT_GE(chart.xAxis->range().upper, 3.0);
}

// The increment stays the label step on an axis with room for its labels; only where neighbouring
// labels would come closer than the label separation (percent of a label's size) does it become a
// whole multiple, and a larger separation asks for more room.
TEST(ChartAdapter, IncrementGivesWayOnlyWhereLabelsWouldComeTooClose)
{
    QCustomPlot chart;
    PrepareChart(chart);
    chart.resize(400, 400);
    chart.replot();
    struct Case {
        int index;
        double lower, upper, increment;
        int separation;
        // A positive step is the exact step expected. Zero only asks for a whole multiple of the
        // increment above 1.5 that still keeps the label gap.
        double step;  // 0: a whole multiple above the increment
    };
    // Ranges of 8 and 10 increments keep the increment on both axes. A range of 200 increments of
    // 0.1 must grow. So must 10 increments once the separation asks for five times a label's size.
    const Case cases[] = {
        {ChartAxisLeft, 0, 40, 5, 5, 5},      {ChartAxisBottom, 0, 40, 5, 5, 5},
        {ChartAxisBottom, 0, 10, 1, 5, 1},    {ChartAxisLeft, 0, 10, 1, 5, 1},
        {ChartAxisBottom, -10, 10, 0.1, 5, 0}, {ChartAxisLeft, -10, 10, 0.1, 5, 0},
        {ChartAxisBottom, 0, 10, 1, 400, 0},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.index) + " " + std::to_string(c.upper) + " at " +
                                  std::to_string(c.increment) + " sep " + std::to_string(c.separation);
        ChartAxisRecord record;
        record.Automatic = false;
        record.Minimum = c.lower;
        record.Maximum = c.upper;
        record.Increment = c.increment;
        // The number of decimals follows the increment. This keeps label widths in line with what
        // is being tested.
        record.ValueFormat = c.increment < 1 ? QStringLiteral("0.0") : QStringLiteral("0");
        record.LabelSeparation = c.separation;
        SetChartAxis(chart, c.index, record);
        chart.replot();
        const ChartAxisRecord back = ReadChartAxis(chart, c.index);
        // The separation and the increment read back as set, even when the drawn step is larger.
        // The record keeps what the caller gave, not the step in use.
        EXPECT_EQ(back.LabelSeparation, c.separation) << label;
        EXPECT_DOUBLE_EQ(back.Increment, c.increment) << label;

        QCPAxis& axis = *ChartAxis(chart, c.index);
        const QVector<double> ticks = axis.tickVector();
        ASSERT_GE(ticks.size(), 2) << label;
        const double step = ticks[1] - ticks[0];
        if (c.step > 0) {
            EXPECT_NEAR(step, c.step, 1e-9) << label;
            continue;
        }
        const double multiple = step / c.increment;
        EXPECT_GT(multiple, 1.5) << label;
        EXPECT_NEAR(multiple, std::round(multiple), 1e-9) << label;
        // Neighbouring labels keep at least the separation between them.
        const QFontMetrics metrics(axis.tickLabelFont());
        double size = 0;
        for (const QString& text : axis.tickVectorLabels())
            size = std::max<double>(size, axis.orientation() == Qt::Horizontal ? metrics.horizontalAdvance(text)
                                                                               : metrics.height());
        const double pixels = std::abs(axis.coordToPixel(ticks[1]) - axis.coordToPixel(ticks[0]));
        // With a separation of 5, neighbouring ticks must be at least 1.05 label sizes apart. With
        // 400, they must be at least 5 label sizes apart.
        EXPECT_GE(pixels, size * (1 + c.separation / 100.0)) << label;
    }
}

TEST(ChartAdapter, ClicksOpenThePagesOfTheirTarget)
{
    QCustomPlot chart;
    PrepareChart(chart);
    chart.resize(500, 400);
    QCPAbstractPlottable* series = AddChartSeries(chart, chartAdapterSeries(ChartSeriesKind::Line, 10));
    chart.rescaleAxes();
    chart.show();
    // Mouse events only reach the chart once its window is shown and exposed. The replot
    // afterwards lays the chart out at its final size.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    chart.replot();
    struct Click {
        int page, axis;
        QCPAbstractPlottable* series;
    };
    std::vector<Click> clicks;
    // Each click is recorded as the page, the axis index and the series that was hit, so the later
    // checks can read them in order.
    ConnectChartClicks(chart, &chart, [&](int page, int axis, QCPAbstractPlottable* s) { clicks.push_back({page, axis, s}); });

    const QRect rect = chart.axisRect()->rect();
    // A click 3 pixels below the plot area lands on the bottom axis, and the adapter routes it to
    // page 1.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(rect.center().x(), rect.bottom() + 3));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].page, 1);
    EXPECT_EQ(clicks[0].axis, ChartAxisBottom);

    // Item 4 of the helper series has value 4 % 7 = 4, so (4, 4) is a point on the line.
    const QPointF onLine = series->coordsToPixels(4.0, 4.0);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, onLine.toPoint());
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[1].page, 2);
    EXPECT_EQ(clicks[1].series, series);

    // A double click inside the plot area, away from the axes, must leave page 0 as the last
    // callback.
    QTest::mouseDClick(&chart, Qt::LeftButton, {}, rect.center() + QPoint(7, -40));
    ASSERT_FALSE(clicks.empty());
    EXPECT_EQ(clicks.back().page, 0);
}

TEST(ChartAdapter, BitmapIsOnWhite)
{
    QCustomPlot chart;
    PrepareChart(chart);
    ChartRecord record = ReadChartRecord(chart);
    // A dark background is set first, so a white pixel in the bitmap cannot come from the chart's
    // own colour.
    record.Background = 0x1E140A;
    ApplyChartRecord(chart, record, false);
    chart.resize(200, 150);
    const QImage image = ChartBitmap(chart).toImage();
    ASSERT_FALSE(image.isNull());
    // The bitmap is drawn on white whatever the chart's background is.
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white));
    // Making the bitmap does not change the background stored on the chart.
    EXPECT_EQ(ReadChartRecord(chart).Background, 0x1E140Au);
}
