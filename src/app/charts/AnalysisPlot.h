#pragma once
// Puts an analysis result onto a chart through the chart adapter: one plot series per result
// series (all arrows of a series in one plottable), the axes, title and legend of the chart state,
// the vector scale bar and the stamp.

#include <QString>

#include <memory>

#include "AnalysisFunctions.h"
#include "ChartAdapter.h"

class QCustomPlot;

// The chart record (adapter axis order) of a chart state.
ChartRecord AnalysisChartRecord(const TChartState& state);
// Back from a chart record: title lines, colour, legend and the four axes.
void AnalysisChartState(const ChartRecord& record, TChartState& state);
// The series as the adapter draws it; pointStyle, when given, is the style record the chart
// properties dialog writes the series' edits into.
ChartSeriesData AnalysisSeriesData(const TAnalysisSeries& series, PointStyleRecord* pointStyle);

// Series, then axes, titles, colour and legend; automatic axes fit the series, which read their
// numbers from the result (kept alive by the chart) without copies. With proportional the left axis
// takes the bottom axis's scale.
void ShowAnalysisChart(QCustomPlot& plot, const TChartState& state, std::shared_ptr<const TAnalysisResult> result,
                       PointStyleRecord* pointStyle, bool proportional);
// Red bar of factor × length on the bottom axis, 10 pixels above the bottom, with its length.
void DrawVectorScale(QCustomPlot& plot, double length, double factor);
// Project name at the top left and the date at the bottom right, in grey; the date follows the
// chart's corner at each redraw.
void DrawStamp(QCustomPlot& plot, const QString& project, const QString& date);
