#pragma once
// Columns of numbers shown by the table and diagram window: their statistics, the grid's cell texts,
// the copy and export texts and the points of the diagram. No widgets here; the window only maps it.

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

using DataVector = std::vector<double>;

// 0x00BBGGRR; "none" for the number column.
inline constexpr std::uint32_t TableColorNone = 0x1FFFFFFF;

class TTableColumn {
public:
    double MinValue = 0;
    double MaxValue = 0;
    double MeanValue = 0;
    double StdDev = 0;
    std::uint32_t ColumnColor = 0;
    // 0 integer values, 1 real values, 2 packed RGB (red in the low byte).
    std::uint8_t ValueKind = 1;
    // 0 not plotted, 1 the x values, 2 a y series.
    std::uint8_t ChartRole = 0;
    QString Title;
    DataVector Values;

    // Copies the values and computes min, max, mean and the population deviation (divisor n).
    void SetData(std::uint8_t kind, const DataVector& values);
};

// One y series of the diagram.
struct TTableSeries {
    QString Title;
    std::uint32_t Color = 0;
    DataVector X;
    DataVector Y;
};

struct TTableChart {
    std::uint8_t XKind = 0;
    std::uint8_t YKind = 0;
    std::vector<TTableSeries> Series;
};

class TTableDiagModel {
public:
    TTableDiagModel();

    // Drops every column and starts again with the "No." column of that kind and role.
    void ClearTable(std::uint8_t kind, std::uint8_t role);
    // Index -1 appends a new column; an index >= 0 replaces the column at min(index, count-1)
    // (the number column at 0 stays). The column stays owned by the model.
    TTableColumn& AddColumn(int index, std::uint8_t kind, std::uint8_t role, std::uint32_t color, const QString& title);
    // The number column counts 1..longest.
    void SetRowNumbers();

    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TTableColumn& Column(int index) { return *columns_[static_cast<std::size_t>(index)]; }
    const TTableColumn& Column(int index) const { return *columns_[static_cast<std::size_t>(index)]; }
    int LongestColumn() const;

    // Grid: header row, the longest column's values, one empty row, four statistics rows.
    int GridRowCount() const { return LongestColumn() + 6; }
    QString GridCell(int row, int column) const;

    // Every cell followed by TAB, every row by CR.
    QString CopyText() const;
    // One CR LF line per grid row, every cell followed by ";".
    QString ExportText() const;

    // The last column with role 1 gives x, every role-2 column a series; empty without either.
    // Kind 0 values are truncated toward zero; RGB columns are not plotted.
    TTableChart ChartData() const;

private:
    std::vector<std::unique_ptr<TTableColumn>> columns_;
};

// General format: shortest form up to 15 significant digits.
QString TableNumberText(double value);
// Kind 2: "r/g/b" of the value truncated to an integer.
QString TableRgbText(double value);
