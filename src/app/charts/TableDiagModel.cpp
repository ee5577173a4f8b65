/*
 * Keeps numeric columns for a grid-and-diagram view, with column 0 always a row-number column and
 * further columns holding values plus their min, max, mean and population deviation. GridCell lays
 * each column out as a title row, its values, a blank row and four statistics rows. The copy and
 * export texts walk every cell of that grid. ChartData pairs the x column with each y column.
 * Columns are held through unique_ptr, so a reference from AddColumn stays valid while columns_
 * grows, until that column is replaced or the table is cleared. SetRowNumbers should run after the
 * value columns are filled, because it counts up to the longest of them.
 */
#include "TableDiagModel.h"

#include <algorithm>
#include <cmath>

void TTableColumn::SetData(std::uint8_t kind, const DataVector& values)
{
    ValueKind = kind;
    Values = values;
    // The ±1e30 starts let the first value win both comparisons; on empty input they stay as they
    // are, and mean and deviation stay 0. Example: {2, 4} gives min 2, max 4, mean 3, squares 1 +
    // 1 = 2, StdDev sqrt(2 / 2) = 1.
    MinValue = 1e30;
    MaxValue = -1e30;
    MeanValue = 0;
    StdDev = 0;
    double sum = 0;
    for (double v : Values) {
        MinValue = std::min(MinValue, v);
        MaxValue = std::max(MaxValue, v);
        sum += v;
    }
    // The min/max loop runs before this return, so an empty column still has its sentinels reset
    // rather than keeping earlier statistics.
    if (Values.empty())
        return;
    const double n = static_cast<double>(Values.size());
    MeanValue = sum / n;
    double squares = 0;
    for (double v : Values)
        squares += (v - MeanValue) * (v - MeanValue);
    StdDev = std::sqrt(squares / n);
}

QString TableNumberText(double value)
{
    // Example: 0.1 gives "0.1", 1e20 gives "1e+20", 3.0 gives "3".
    return QString::number(value, 'g', 15);
}

QString TableRgbText(double value)
{
    // The cast truncates toward zero before the bytes are taken. Example: 65280 gives 0 & 0xFF =
    // 0, then (65280 >> 8) & 0xFF = 255, then 0, so the text is "0/255/0".
    const auto packed = static_cast<std::int64_t>(value);
    return QStringLiteral("%1/%2/%3").arg(packed & 0xFF).arg((packed >> 8) & 0xFF).arg((packed >> 16) & 0xFF);
}

TTableDiagModel::TTableDiagModel()
{
    // ClearTable always leaves exactly one column, so front() in SetRowNumbers and Column(0) in
    // GridCell have a column to refer to.
    ClearTable(0, 0);
}

void TTableDiagModel::ClearTable(std::uint8_t kind, std::uint8_t role)
{
    columns_.clear();
    auto number = std::make_unique<TTableColumn>();
    number->ValueKind = kind;
    number->ChartRole = role;
    number->ColumnColor = TableColorNone;
    number->Title = QStringLiteral("No.");
    columns_.push_back(std::move(number));
}

TTableColumn& TTableDiagModel::AddColumn(int index, std::uint8_t kind, std::uint8_t role, std::uint32_t color,
                                         const QString& title)
{
    auto column = std::make_unique<TTableColumn>();
    column->ValueKind = kind;
    column->ChartRole = role;
    column->ColumnColor = color;
    column->Title = title;
    // The reference is taken before the unique_ptr is moved into the vector; the column object
    // itself does not move.
    TTableColumn& result = *column;
    // With only the number column (last 0) or a negative index, the column is appended. Otherwise
    // the index is clamped to 1..last and the old column there is destroyed. Example: 3 columns
    // (last 2) and index 0 replaces column 1; index 7 replaces column 2.
    const int last = ColumnCount() - 1;
    if (index < 0 || last < 1)
        columns_.push_back(std::move(column));
    else
        columns_[static_cast<std::size_t>(std::clamp(index, 1, last))] = std::move(column);
    return result;
}

int TTableDiagModel::LongestColumn() const
{
    std::size_t longest = 0;
    // Starts at 1 so the number column's own length does not feed back into the count
    // SetRowNumbers uses.
    for (std::size_t c = 1; c < columns_.size(); ++c)
        longest = std::max(longest, columns_[c]->Values.size());
    return static_cast<int>(longest);
}

void TTableDiagModel::SetRowNumbers()
{
    // Example: value columns of 3 and 5 entries give numbers 1..5. Going through SetData also
    // gives the number column statistics: min 1, max 5, mean 3.
    const int n = LongestColumn();
    DataVector numbers(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        numbers[static_cast<std::size_t>(i)] = i + 1;
    TTableColumn& number = *columns_.front();
    number.SetData(number.ValueKind, numbers);
}

// Row 0 is the title, rows 1..n are the values, row n+1 is blank and rows n+2..n+5 are the
// statistics. Example with longest 5 and a column of 3 values: the values sit in rows 1-3, row 4
// is blank and its statistics sit in rows 5-8. Column 0 with its 5 numbers has its labels in rows
// 7-10. GridRowCount (5 + 6 = 11) covers rows 0..10.
QString TTableDiagModel::GridCell(int row, int column) const
{
    if (column < 0 || column >= ColumnCount() || row < 0)
        return {};
    const TTableColumn& col = Column(column);
    if (row == 0)
        return col.Title;
    const int n = static_cast<int>(col.Values.size());
    if (row <= n) {
        const double v = col.Values[static_cast<std::size_t>(row - 1)];
        // Only value cells use the RGB text for kind 2; the statistics below are always plain
        // numbers.
        return col.ValueKind == 2 ? TableRgbText(v) : TableNumberText(v);
    }
    // The labels stand after the longest column, each column's figures after its own values.
    const int statRow = column == 0 ? row - LongestColumn() - 2 : row - n - 2;
    if (statRow < 0 || statRow > 3)
        return {};
    if (column == 0) {
        static const char* const labels[] = {"Min.", "Max.", "Mean", "St.dev."};
        return QString::fromLatin1(labels[statRow]);
    }
    const double stats[] = {col.MinValue, col.MaxValue, col.MeanValue, col.StdDev};
    return TableNumberText(stats[statRow]);
}

namespace {
// Every cell, empty ones and the last of a row included, gets the separator after it, so the
// columns stay aligned. Example with two columns: "No.\tA\t\r".
QString tableDiagJoinedCells(const TTableDiagModel& model, QChar afterCell, const QString& afterRow)
{
    QString text;
    const int rows = model.GridRowCount();
    const int columns = model.ColumnCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            text += model.GridCell(r, c);
            text += afterCell;
        }
        text += afterRow;
    }
    return text;
}
}  // namespace

QString TTableDiagModel::CopyText() const
{
    // Tab after each cell and CR after each row; ExportText uses ';' and CR LF over the same grid.
    return tableDiagJoinedCells(*this, QLatin1Char('\t'), QStringLiteral("\r"));
}

QString TTableDiagModel::ExportText() const
{
    return tableDiagJoinedCells(*this, QLatin1Char(';'), QStringLiteral("\r\n"));
}

TTableChart TTableDiagModel::ChartData() const
{
    TTableChart chart;
    const TTableColumn* x = nullptr;
    std::vector<const TTableColumn*> ys;
    // A later role-1 column replaces an earlier one as x. RGB columns never become series. Column
    // 0 takes part with whatever role ClearTable gave it.
    for (const auto& column : columns_) {
        if (column->ChartRole == 1)
            x = column.get();
        else if (column->ChartRole == 2 && column->ValueKind != 2)
            ys.push_back(column.get());
    }
    // Returns an empty chart with kinds 0 when there is no x, when x is RGB, or when there is no
    // series.
    if (!x || x->ValueKind == 2 || ys.empty())
        return chart;
    chart.XKind = x->ValueKind;
    // The y kind is taken from the first series only.
    chart.YKind = ys.front()->ValueKind;
    // The shortest of x and all series sets n, so every series has the same length and no index
    // passes a column's end.
    std::size_t n = x->Values.size();
    for (const TTableColumn* y : ys)
        n = std::min(n, y->Values.size());
    auto plotted = [](const TTableColumn& column, std::size_t i) {
        const double v = column.Values[i];
        // Kind 0 truncates toward zero: 2.7 plots as 2, -2.7 as -2.
        return column.ValueKind == 0 ? std::trunc(v) : v;
    };
    for (const TTableColumn* y : ys) {
        TTableSeries series;
        series.Title = y->Title;
        series.Color = y->ColumnColor;
        series.X.resize(n);
        series.Y.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            series.X[i] = plotted(*x, i);
            series.Y[i] = plotted(*y, i);
        }
        chart.Series.push_back(std::move(series));
    }
    return chart;
}
