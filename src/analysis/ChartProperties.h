#pragma once
// The editable settings of a chart as plain records (title, background, legend, four axes, the
// style of each series) and the rules of the chart properties dialog on its working copies. The
// chart widget is mapped to and from these records by the chart adapter of the application.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct PointStyleRecord;
struct LineStyleRecord;
using TColor = std::uint32_t;

// Axis order of every chart: bottom (X), top (X2), left (Y), right (Y2).
inline constexpr int ChartAxisBottom = 0;
inline constexpr int ChartAxisTop = 1;
inline constexpr int ChartAxisLeft = 2;
inline constexpr int ChartAxisRight = 3;
inline constexpr int ChartAxisCount = 4;

struct ChartAxisRecord {
    bool Visible = true;
    QString Title;
    // "0", "0.00", "###,#" or "" (general): the decimals after the point are shown.
    QString ValueFormat;
    bool Automatic = true;
    double Minimum = 0;
    double Maximum = 1;
    double Increment = 0;  // 0: chosen by the chart
    int LabelSeparation = 5;
    // Distance of the axis from its own edge of the plot area, in percent of the area.
    double PositionPercent = 0;
    bool GridVisible = false;
    std::uint8_t GridStyle = 0;  // pen style index 0..6
    int GridWidth = 1;
    TColor GridColor = 0xC0C0C0;
};

// Series kinds; a bar, bubble or label series is edited like a point series.
enum class ChartSeriesKind : std::uint8_t { Line, Point, Bar, Arrow, Bubble, Label };

struct ChartSeriesRecord {
    ChartSeriesKind Kind = ChartSeriesKind::Line;
    QString Identifier;
    QString Title;
    bool Active = true;
    TColor Color = 0xFF;  // series colour: line, bar or arrow shaft
    bool LineVisible = true;
    int LineWidth = 1;
    std::uint8_t LineStyle = 0;  // pen style index 0..6
    bool SymbolVisible = false;
    TColor SymbolColor = 0;   // symbol fill of a line series
    TColor OutlineColor = 0;  // symbol outline
    int SymbolSize = 5;
    std::uint8_t SymbolStyle = 0;  // 0..8
    TColor FillColor = 0xFFFFFF;
    std::uint8_t Pattern = 0;  // brush style index 0..7
    int ArrowHeight = 5;
    int ArrowWidth = 5;
    // Style records of the analysis window that Accept writes back (not owned).
    PointStyleRecord* PointStyleRef = nullptr;
    LineStyleRecord* LineStyleRef = nullptr;
};

// Legend alignment: 0 left, 1 right, 2 top, 3 bottom.
struct ChartRecord {
    QStringList TitleLines;
    TColor Background = 0xFFFFFF;
    bool LegendVisible = false;
    std::uint8_t LegendAlignment = 1;
    std::vector<ChartAxisRecord> Axes;  // at least the four of every chart
    std::vector<ChartSeriesRecord> Series;
};

// The parallel axis: bottom and top, left and right; -1 for any other index.
int ChartPartnerAxis(int index);
// Format, maximum, minimum (maximum - 1 when the source minimum is not below its maximum),
// increment, label separation and position.
void CopyAxisSettings(const ChartAxisRecord& from, ChartAxisRecord& to);

// "Legend" combo: 0 "None", else alignment + 1.
int LegendComboIndex(const ChartRecord& chart);
void SetLegendFromCombo(ChartRecord& chart, int index);

// The texts of the axis page's number edits.
struct ChartAxisTexts {
    QString Minimum;
    QString Maximum;
    QString Increment;
    QString LabelSpacing;
};
ChartAxisTexts ShowAxisTexts(const ChartAxisRecord& axis);
// Reads minimum, maximum, increment and label spacing in this order; the first unreadable one
// stops the chain (it and the ones after it keep their values). Returns the index 0..3 of the
// unreadable edit, or -1 when all were read.
int ReadAxisTexts(const ChartAxisTexts& texts, ChartAxisRecord& axis);

// The controls of the "Data" page.
struct ChartSeriesPage {
    bool Curve = false;
    bool CurveEnabled = true;
    TColor LineColor = 0;
    int Width = 1;
    bool WidthEnabled = true;
    std::uint8_t LineStyle = 0;
    bool LineStyleEnabled = true;
    bool Symbol = false;
    TColor SymbolColor = 0;
    int Size = 5;
    std::uint8_t SymbolStyle = 0;
    TColor FillColor = 0xFFFFFF;
    std::uint8_t Pattern = 0;
};
ChartSeriesPage ShowSeriesPage(const ChartSeriesRecord& series);
void ReadSeriesPage(const ChartSeriesPage& page, ChartSeriesRecord& series);
// Writes the page into the series' attached style records (a point style for point-like series,
// a line style for line series); nothing for a series without one.
void StoreSeriesStyle(const ChartSeriesPage& page, const ChartSeriesRecord& series);

// The dialog's working state: a copy of the target chart, the axis on the axes page and the
// series on the data page.
class TChartPropertiesState {
public:
    // axisIndex: the clicked axis (-1 or unknown: the bottom axis); seriesId: the clicked series.
    void Open(const ChartRecord& target, int axisIndex, const QString& seriesId);

    ChartRecord Work;
    int CurrentAxisIndex = 0;
    int SelectedSeries = -1;  // index into Work.Series; only active series are listed
    bool ToParallelAxis = true;

    // The rows of the series list: indexes into Work.Series of the active series.
    std::vector<int> SeriesRows() const;

    // Stores the axis page (and its partner when "to parallel axis" is down); false with the index
    // of the unreadable edit when the chain stopped.
    bool StoreAxis(const ChartAxisTexts& texts, int* invalidField = nullptr);
    // Another axis chosen: the current one is stored first and only then does the choice count.
    bool ChooseAxis(int index, const ChartAxisTexts& texts);
    // "from parallel axis": the partner's settings onto the current axis.
    void FromParallelAxis();
    // Another series row: the page is applied to the previous series first.
    void ChooseSeries(int workIndex, const ChartSeriesPage& page);
    // Test and Accept: the axis page and, with a selected series, the data page into Work. False
    // (nothing to apply) when an axis edit is unreadable.
    bool ReadPages(const ChartAxisTexts& texts, const ChartSeriesPage* page);
};
