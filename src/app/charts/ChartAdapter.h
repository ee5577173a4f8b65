#pragma once
// The chart adapter: every chart of the program is a QCustomPlot, and this is the one place that
// knows how the program's chart notions sit on it. Callers:
//   - PrepareChart once per plot (title row, four axes, axis positions in percent);
//   - AddChartSeries per series: lines on QCPGraph (QCPCurve for lines whose x values go back),
//     bars on QCPBars, and custom plottables for points, arrows (ONE plottable draws all arrows of
//     a series), bubbles and labels; ClearChartSeries drops them;
//   - ReadChartRecord / ApplyChartRecord map title, background, legend, axes and series styles to
//     and from the plain ChartRecord (src/analysis/ChartProperties.h) that the chart properties
//     dialog edits;
//   - ConnectChartClicks: axis click (page 1), series click (page 2), double click (page 0);
//   - ChartBitmap / CopyChartToClipboard: the chart on white.
// Axis indexes everywhere: 0 bottom, 1 top, 2 left, 3 right.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ChartProperties.h"

class QCPAbstractPlottable;
class QFont;
class QCPAxis;
class QCustomPlot;
class QObject;
class QPixmap;

struct ChartSeriesData {
    // Kind, identifier, title, colours, symbol and line; the attached style records ride along.
    ChartSeriesRecord Style;
    std::vector<double> X, Y;
    std::vector<double> X2, Y2;     // arrows: end points
    std::vector<double> Radius;     // bubbles: radius in value-axis units
    double BarWidth = 0;            // bars: width in key-axis units (0: the chart's default)
    std::vector<TColor> Colors;     // optional colour per item (points, arrows, bubbles)
    std::vector<QString> Labels;    // labels: the text per point; others: optional marks
    int KeyAxis = ChartAxisBottom;  // bottom or top
    int ValueAxis = ChartAxisLeft;  // left or right
};

// Title row (multi-line text), white background, legend hidden, top and right axes hidden.
void PrepareChart(QCustomPlot& chart);
QCPAxis* ChartAxis(const QCustomPlot& chart, int index);
// 0..3 for the four axes of the chart, -1 for any other.
int ChartAxisIndex(const QCustomPlot& chart, const QCPAxis* axis);

// Appends one series; the plottable stays owned by the chart. Points, arrows, bubbles and labels
// keep their data as given: handed over by move they are not copied.
QCPAbstractPlottable* AddChartSeries(QCustomPlot& chart, const ChartSeriesData& data);
QCPAbstractPlottable* AddChartSeries(QCustomPlot& chart, ChartSeriesData&& data);

// Vectors a series reads from its caller's storage instead of its own: Keep holds that storage
// alive as long as the plottable lives; a null pointer leaves the series' own vector in use.
struct ChartSeriesSource {
    std::shared_ptr<const void> Keep;
    const std::vector<double>* X = nullptr;
    const std::vector<double>* Y = nullptr;
    const std::vector<double>* X2 = nullptr;
    const std::vector<double>* Y2 = nullptr;
    const std::vector<double>* Radius = nullptr;
    const std::vector<QString>* Labels = nullptr;
};
// Points, arrows, bubbles and labels read from the source without a copy; other kinds copy it.
QCPAbstractPlottable* AddChartSeries(QCustomPlot& chart, ChartSeriesData&& data, const ChartSeriesSource& source);
// Removes every plottable of the chart.
void ClearChartSeries(QCustomPlot& chart);

// Settings of one axis. A fixed axis keeps its range; an automatic one is fitted to its series.
void SetChartAxis(QCustomPlot& chart, int index, const ChartAxisRecord& axis);
ChartAxisRecord ReadChartAxis(const QCustomPlot& chart, int index);
// The distance of the axis from its own edge in percent of the plot area (kept on resizes).
void SetAxisPositionPercent(QCustomPlot& chart, int index, double percent);

void SetChartTitle(QCustomPlot& chart, const QStringList& lines);
// The font and colour of the chart title.
void SetChartTitleFont(QCustomPlot& chart, const QFont& font, TColor color);
// The fonts of an axis's values (labelFont) and of its title.
void SetChartAxisFonts(QCustomPlot& chart, int index, const QFont& labelFont, const QFont& titleFont);
QStringList ChartTitle(const QCustomPlot& chart);

ChartRecord ReadChartRecord(const QCustomPlot& chart);
// Title, background, legend and the first four axes; with series, the style of each series
// (matched by position) as well. Without replot the caller draws the chart itself.
void ApplyChartRecord(QCustomPlot& chart, const ChartRecord& record, bool withSeries, bool replot = true);
ChartSeriesRecord ReadSeriesRecord(const QCPAbstractPlottable& series);
void ApplySeriesRecord(QCPAbstractPlottable& series, const ChartSeriesRecord& record);

// page 0 (double click on the chart), 1 (axis click, with its index) or 2 (series click).
using ChartClickHandler = std::function<void(int page, int axisIndex, QCPAbstractPlottable* series)>;
void ConnectChartClicks(QCustomPlot& chart, QObject* context, ChartClickHandler handler);

QPixmap ChartBitmap(QCustomPlot& chart);
void CopyChartToClipboard(QCustomPlot& chart);
