// The chart adapter on a real QCustomPlot (offscreen): one plottable per series whatever its item
// count, records read back as written, axis positions in percent, clicks routed to pages, and the
// bitmap on white.

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QtTest/QTest>

#include <qcustomplot.h>

#include "ChartAdapter.h"
#include "Settings.h"

namespace {
// Item i runs from (i, i % 7) to (i + 0.5, i % 7 + 0.5) with radius 0.25. For example, i = 9 gives
// (9, 2) to (9.5, 2.5).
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

// A series of 1000 items must still be a single plottable, and no kind may add QCPItems.
TEST(ChartAdapter, EverySeriesKindIsOnePlottableAndNoItems)
{
    QCustomPlot chart;
    PrepareChart(chart);
    const struct {
        ChartSeriesKind kind;
        bool withColours;
    } kinds[] = {{ChartSeriesKind::Line, false}, {ChartSeriesKind::Point, false}, {ChartSeriesKind::Point, true},
                 {ChartSeriesKind::Bar, false},  {ChartSeriesKind::Arrow, true},   {ChartSeriesKind::Bubble, false},
                 {ChartSeriesKind::Label, false}};
    for (const auto& k : kinds) {
        ChartSeriesData data = chartAdapterSeries(k.kind, 1000);
        if (k.withColours)
            data.Colors.assign(1000, 0xFF);
        if (k.kind == ChartSeriesKind::Label)
            data.Labels.assign(1000, QStringLiteral("p"));
        QCPAbstractPlottable* series = AddChartSeries(chart, data);
        ASSERT_TRUE(series);
        // Each plottable must carry a record that reads back the kind it was made from.
        EXPECT_EQ(ReadSeriesRecord(*series).Kind, k.kind);
    }
    // One plottable for each of the seven entries in `kinds`.
    EXPECT_EQ(chart.plottableCount(), 7);
    EXPECT_EQ(chart.itemCount(), 0);
    chart.rescaleAxes();
    chart.resize(400, 300);
    chart.replot();
    // Arrows and bubbles widen the ranges by their end points and radii.
    EXPECT_GE(chart.xAxis->range().upper, 999.5);
    ClearChartSeries(chart);
    EXPECT_EQ(chart.plottableCount(), 0);
}

TEST(ChartAdapter, ChartRecordReadsBackAsApplied)
{
    QCustomPlot chart;
    PrepareChart(chart);
    AddChartSeries(chart, chartAdapterSeries(ChartSeriesKind::Line, 10));
    ChartRecord record = ReadChartRecord(chart);
    // A freshly prepared chart with one series reports four axes and one series.
    ASSERT_EQ(record.Axes.size(), 4u);
    ASSERT_EQ(record.Series.size(), 1u);
    record.TitleLines = QStringList{QStringLiteral("Rad.sym. distortion"), QStringLiteral("Camera: A")};
    record.Background = 0x00FFFF;
    record.LegendVisible = true;
    record.LegendAlignment = 3;
    ChartAxisRecord& left = record.Axes[ChartAxisLeft];
    left.Automatic = false;
    left.Minimum = -2;
    left.Maximum = 8;
    left.ValueFormat = QStringLiteral("0.00");
    left.Title = QStringLiteral("dr [mm]");
    left.Increment = 2;
    left.PositionPercent = 10;
    left.GridVisible = true;
    left.GridStyle = 2;
    record.Series[0].Color = 0x0000FF;
    record.Series[0].LineWidth = 3;
    record.Series[0].Title = QStringLiteral("Image 1");
    ApplyChartRecord(chart, record, true);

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
    // The format "0.00" has two decimals, so the left axis must show precision 2.
    EXPECT_EQ(chart.yAxis->numberPrecision(), 2);
    EXPECT_EQ(l.Title, QStringLiteral("dr [mm]"));
    EXPECT_DOUBLE_EQ(l.Increment, 2);
    EXPECT_DOUBLE_EQ(l.PositionPercent, 10);
    EXPECT_TRUE(l.GridVisible);
    EXPECT_EQ(l.GridStyle, 2);
    EXPECT_EQ(back.Series[0].Color, 0x0000FFu);
    EXPECT_EQ(back.Series[0].LineWidth, 3);
    EXPECT_EQ(chart.plottable(0)->name(), QStringLiteral("Image 1"));
    // Colour 0x0000FF becomes pure red on the pen, so the record's low byte is red.
    EXPECT_EQ(chart.plottable(0)->pen().color(), QColor(255, 0, 0));

    // "None" hides the legend.
    record.LegendVisible = false;
    // Reapplies the same record with only the legend switched off.
    ApplyChartRecord(chart, record, false);
    EXPECT_FALSE(chart.legend->visible());
}

TEST(ChartAdapter, AxisPositionInPercentOfThePlotArea)
{
    QCustomPlot chart;
    PrepareChart(chart);
    chart.resize(500, 400);
    for (double percent : {0.0, 25.0, 50.0}) {
        SetAxisPositionPercent(chart, ChartAxisBottom, percent);
        chart.replot();
        const int height = chart.axisRect()->height();
        // The offset is negative, and its size is the percentage of the axis rect's height: 25 %
        // of a 300 px rect gives -75, within 1 px.
        EXPECT_NEAR(-chart.xAxis->offset(), percent * height / 100.0, 1.0) << percent;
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    chart.replot();
    struct Click {
        int page, axis;
        QCPAbstractPlottable* series;
    };
    std::vector<Click> clicks;
    ConnectChartClicks(chart, &chart, [&](int page, int axis, QCPAbstractPlottable* s) { clicks.push_back({page, axis, s}); });

    const QRect rect = chart.axisRect()->rect();
    // Three pixels below the axis rect lands on the bottom axis, which must route to page 1.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(rect.center().x(), rect.bottom() + 3));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].page, 1);
    EXPECT_EQ(clicks[0].axis, ChartAxisBottom);

    // Y at x = 4 is 4 % 7 = 4, so this pixel lies on the line and must route to page 2 with that
    // series.
    const QPointF onLine = series->coordsToPixels(4.0, 4.0);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, onLine.toPoint());
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[1].page, 2);
    EXPECT_EQ(clicks[1].series, series);

    // A double click inside the plot, 40 px above and 7 px right of the centre, must report page 0
    // last.
    QTest::mouseDClick(&chart, Qt::LeftButton, {}, rect.center() + QPoint(7, -40));
    ASSERT_FALSE(clicks.empty());
    EXPECT_EQ(clicks.back().page, 0);
}

TEST(ChartAdapter, BitmapIsOnWhite)
{
    QCustomPlot chart;
    PrepareChart(chart);
    ChartRecord record = ReadChartRecord(chart);
    record.Background = 0x1E140A;
    ApplyChartRecord(chart, record, false);
    chart.resize(200, 150);
    const QImage image = ChartBitmap(chart).toImage();
    ASSERT_FALSE(image.isNull());
    // The bitmap is white even with a dark background set, yet the chart's own record must still
    // hold that background afterwards.
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(ReadChartRecord(chart).Background, 0x1E140Au);
}
