/*
 * Exercises the table model with no window at all. SetData derives each column's minimum, maximum,
 * mean and standard deviation. The grid lays out captions, values, one empty row and four
 * statistics rows. AddColumn's index chooses which column is replaced, CopyText and ExportText
 * render the grid as text, and ChartData picks the x column, the y series and their length. Each
 * test builds its own model and calls SetRowNumbers before reading the grid or texts.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>

#include "TableDiagModel.h"

namespace {
// Holds the figures one column must show after SetData.
struct TableDiagStatsCase {
    DataVector Values;
    double Min, Max, Mean, StdDev;
};
}  // namespace

TEST(TableDiagModel, StatisticsPerColumn)
{
    // An empty column keeps 1e30 and -1e30 as minimum and maximum and 0 for mean and deviation.
    // {-2, 4} has mean 1 and deviations of 3 each, so the deviation, divided by n, is 3.
    const TableDiagStatsCase cases[] = {
        {{}, 1e30, -1e30, 0, 0},
        {{1, 2, 3, 4}, 1, 4, 2.5, std::sqrt(1.25)},
        {{-3}, -3, -3, -3, 0},
        {{5, 5, 5}, 5, 5, 5, 0},
        {{-2, 4}, -2, 4, 1, 3},
    };
    for (const auto& c : cases) {
        TTableColumn column;
        column.SetData(1, c.Values);
        EXPECT_EQ(column.MinValue, c.Min);
        EXPECT_EQ(column.MaxValue, c.Max);
        EXPECT_DOUBLE_EQ(column.MeanValue, c.Mean);
        // A tolerance is used because sqrt(1.25) need not come out bit-identical.
        EXPECT_NEAR(column.StdDev, c.StdDev, 1e-12);
    }
}

TEST(TableDiagModel, GridShowsValuesStatisticsAndLabels)
{
    TTableDiagModel model;
    // The arguments are index, kind, chart role, colour and title; Long keeps five values.
    model.AddColumn(-1, 0, 1, 0xFF, QStringLiteral("Long")).SetData(0, {2.7, 3, 4, 5, 6});
    model.AddColumn(-1, 1, 2, 0x808080, QStringLiteral("Short")).SetData(1, {1, 2, 3, 4});
    // The packed value holds red 64, green 128 and blue 255 with red in the low byte; kind 2 shows
    // it as "64/128/255".
    model.AddColumn(-1, 2, 0, 0, QStringLiteral("Colour")).SetData(2, {64 + 128 * 256 + 255 * 65536});
    model.AddColumn(-1, 1, 0, 0, QStringLiteral("Empty")).SetData(1, {});
    // SetRowNumbers fills column 0 with 1 to 5, the length of the longest column.
    model.SetRowNumbers();

    // Row 0 holds the captions, followed by 5 values, one empty row and four label rows: 1 + 5 + 1
    // + 4 = 11.
    ASSERT_EQ(model.GridRowCount(), 11);
    EXPECT_EQ(model.GridCell(0, 0), "No.");
    EXPECT_EQ(model.GridCell(5, 0), "5");
    EXPECT_EQ(model.GridCell(1, 1), "2.7");
    EXPECT_EQ(model.GridCell(1, 3), "64/128/255");
    // Labels after the longest column, each column's figures after its own values and one empty row.
    EXPECT_EQ(model.GridCell(6, 0), "");
    EXPECT_EQ(model.GridCell(7, 0), "Min.");
    EXPECT_EQ(model.GridCell(10, 0), "St.dev.");
    EXPECT_EQ(model.GridCell(5, 2), "");
    // Short's four values end at row 4 and row 5 stays empty, so its Min. of 1 sits at row 6, one
    // row above the labels.
    EXPECT_EQ(model.GridCell(6, 2), "1");
    EXPECT_EQ(model.GridCell(8, 2), "2.5");
    EXPECT_EQ(model.GridCell(9, 2).left(5), "1.118");
    EXPECT_EQ(model.GridCell(10, 2), "");
    // The empty column's statistics start right after its empty row 1 and show the 1e30 start
    // values.
    EXPECT_EQ(model.GridCell(2, 4), "1e+30");
    EXPECT_EQ(model.GridCell(3, 4), "-1e+30");
    EXPECT_EQ(model.GridCell(4, 4), "0");
    // Long is as long as the number column, so its Min. of 2.7 lines up with the labels.
    EXPECT_EQ(model.GridCell(7, 1), "2.7");
}

TEST(TableDiagModel, AddColumnWithIndexReplacesThatColumn)
{
    TTableDiagModel model;
    model.AddColumn(-1, 1, 1, 0, QStringLiteral("A"));
    model.AddColumn(-1, 1, 2, 0, QStringLiteral("B"));
    // Index 1 replaces A in place, so the count stays at 3.
    model.AddColumn(1, 0, 2, 0, QStringLiteral("C"));
    ASSERT_EQ(model.ColumnCount(), 3);
    EXPECT_EQ(model.Column(1).Title, "C");
    EXPECT_EQ(model.Column(2).Title, "B");
    // Beyond the end: the last column; the number column is never replaced.
    model.AddColumn(9, 0, 2, 0, QStringLiteral("D"));
    model.AddColumn(0, 0, 2, 0, QStringLiteral("E"));
    ASSERT_EQ(model.ColumnCount(), 3);
    EXPECT_EQ(model.Column(0).Title, "No.");
    EXPECT_EQ(model.Column(1).Title, "E");
    EXPECT_EQ(model.Column(2).Title, "D");
    // Only the number column: the index appends.
    model.ClearTable(0, 0);
    model.AddColumn(0, 0, 2, 0, QStringLiteral("F"));
    ASSERT_EQ(model.ColumnCount(), 2);
    EXPECT_EQ(model.Column(1).Title, "F");
}

TEST(TableDiagModel, CopyAndExportTexts)
{
    TTableDiagModel model;
    model.AddColumn(-1, 0, 1, 0xFF, QStringLiteral("X")).SetData(0, {1});
    model.AddColumn(-1, 1, 2, 0, QStringLiteral("Y")).SetData(1, {0.5});
    model.SetRowNumbers();
    // Each cell ends in a tab and each row in a CR; the empty row is three tabs.
    EXPECT_EQ(model.CopyText(), "No.\tX\tY\t\r1\t1\t0.5\t\r\t\t\t\rMin.\t1\t0.5\t\rMax.\t1\t0.5\t\r"
                                "Mean\t1\t0.5\t\rSt.dev.\t0\t0\t\r");
    // Export ends rows in CR LF. SkipEmptyParts drops only the empty text after the last line end,
    // so the empty grid row stays as ";;;".
    const QStringList lines = model.ExportText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "No.;X;Y;");
    EXPECT_EQ(lines[2], ";;;");
    EXPECT_EQ(lines[6], "St.dev.;0;0;");
}

TEST(TableDiagModel, ChartPicksLaterXAndTruncatesIntegers)
{
    TTableDiagModel model;
    // ClearTable(0, 1) gives the number column the x role, and the later x columns override it.
    model.ClearTable(0, 1);
    model.AddColumn(-1, 1, 1, 0, QStringLiteral("X1")).SetData(1, {10, 20, 30});
    model.AddColumn(-1, 0, 2, 0xFF, QStringLiteral("Y")).SetData(0, {2.7, -2.7, 1});
    model.AddColumn(-1, 1, 1, 0, QStringLiteral("X2")).SetData(1, {0.5, 1.5});
    model.AddColumn(-1, 2, 2, 0, QStringLiteral("RGB")).SetData(2, {255, 255});
    model.SetRowNumbers();
    TTableChart chart = model.ChartData();
    // RGB has role 2 yet yields no series, so Y is the only series.
    ASSERT_EQ(chart.Series.size(), 1u);
    EXPECT_EQ(chart.XKind, 1);
    EXPECT_EQ(chart.YKind, 0);
    EXPECT_EQ(chart.Series[0].Title, "Y");
    EXPECT_EQ(chart.Series[0].Color, 0xFFu);
    // X2 comes after X1 and wins, and its two values cut Y to two points.
    EXPECT_EQ(chart.Series[0].X, (DataVector{0.5, 1.5}));
    // Kind 0 truncates toward zero: 2.7 becomes 2 and -2.7 becomes -2.
    EXPECT_EQ(chart.Series[0].Y, (DataVector{2, -2}));

    // No y column: nothing to plot.
    model.Column(2).ChartRole = 0;
    EXPECT_TRUE(model.ChartData().Series.empty());
    // No x column either after the later ones are dropped.
    model.Column(2).ChartRole = 2;
    // Column 0 is the number column, whose x role came from ClearTable(0, 1).
    model.Column(0).ChartRole = 0;
    model.Column(1).ChartRole = 0;
    model.Column(3).ChartRole = 0;
    EXPECT_TRUE(model.ChartData().Series.empty());
}
