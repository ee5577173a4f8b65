#pragma once
// Diagram settings of the analysis window: one record per analysis with its four axes, the defaults
// written from the layout settings, and the rules that put a record onto a chart and read it back.
// The chart is a plain state record here; the window copies it onto its plot widget.

#include <QFont>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

#include "Settings.h"

inline constexpr int AnalysisCount = 15;

// Axis order in records and chart states.
enum AnalysisAxis : int { AxisBottom = 0, AxisLeft = 1, AxisTop = 2, AxisRight = 3 };

struct TAxisParameters {
    QString AxisTitle;
    int Decimals = 0;
    double Increment = 0.0;
    double Minimum = 0.0;  // in the axis's display unit
    double Maximum = 0.0;
    std::uint8_t UnitIndex = 6;
    double UnitFactor = 1.0;  // mm per display unit
    int Classes = 20;
    QString ValueFormat;
    bool Visible = true;
    bool TitleVisible = true;
    bool Automatic = true;
    int LabelsSeparation = 5;
    double PositionPercent = 0.0;
};

// Which of the four charts shows an analysis.
enum class AnalysisChart : std::uint8_t { Orientation = 1, Histogram = 2, Plan = 3, Scatter = 4 };

struct DiagramRecord {
    std::array<TAxisParameters, 4> Axes;  // bottom, left, top, right
    QString DiagramTitle;
    TColor ChartColor = 0xFFFFFF;
    PointStyleRecord PointStyle;
    LineStyleRecord LineStyle;
    bool ShowImageNumbers = false;
    bool RadiusActive = false;
    std::uint8_t VectorMode = 0;  // 0 none, 1 error vectors, 2 cross with ellipse, 3 sigma of the third axis
    double VectorFactor = 0.0;
    double Radius = 0.0;        // mm
    double VectorLength = 0.0;  // mm
    bool LegendVisible = false;
    AnalysisChart DiagramChart = AnalysisChart::Plan;

    TAxisParameters& Bottom() { return Axes[AxisBottom]; }
    TAxisParameters& Left() { return Axes[AxisLeft]; }
    const TAxisParameters& Bottom() const { return Axes[AxisBottom]; }
    const TAxisParameters& Left() const { return Axes[AxisLeft]; }
};

using DiagramRecords = std::array<DiagramRecord, AnalysisCount>;

// One chart axis as the window shows it.
struct TChartAxis {
    bool Automatic = true;
    bool Visible = true;
    QString Title;
    double Minimum = 0.0;
    double Maximum = 10.0;
    double Increment = 0.0;
    QString ValueFormat;
    int LabelsSeparation = 5;
    double PositionPercent = 0.0;
    QFont LabelFont;  // the values along the axis
    QFont TitleFont;
    // Counts limit changes that left minimum above maximum; a chart would swap or refuse them.
    int InvertedSteps = 0;

    void SetMinimum(double value);
    void SetMaximum(double value);
};

// Legend alignment: 0 left, 1 right, 2 top, 3 bottom.
struct TChartState {
    std::array<TChartAxis, 4> Axes;
    QStringList TitleLines;
    QFont TitleFont;
    TColor TitleColor = 0;
    TColor Color = 0xFFFFFF;
    bool LegendVisible = false;
    int LegendAlignment = 1;
};

// The option controls that the defaults copy.
struct TDiagramControls {
    bool PointNumbers = false;
    bool ImageNumbers = false;
    std::uint8_t VectorChoice = 0;
};

// mm per unit of the length family: µm, mm, m, km, inch, ft, none, %, px.
double AxisUnitFactor(int unit);
// "#0." followed by that many zeros.
QString AxisValueFormat(int decimals);
// Decimals of a value format ("#0.00" gives 2, "#0." and "#,##0" give 0).
int DecimalsOfFormat(const QString& format);

// Defaults of all 15 records from the layout settings and the option controls; the vector factor,
// radius, vector length, legend switch and the classes of analyses other than the histograms stay.
void InitDiagrams(DiagramRecords& records, const TDiagramControls& controls, const LayoutParameters& layout);

// Each pair made non-empty: an empty or inverted pair widens by a tenth of the minimum around the
// minimum; when that leaves it empty or inverted (a pair at zero, a negative minimum), by 10.
void WidenRanges(double& min1, double& max1, double& min2, double& max2);
void WidenRange(double& minimum, double& maximum);

// New limits in an order that never leaves minimum above maximum on the way.
void SetAxisLimits(TChartAxis& axis, double minimum, double maximum);
// Automatic flag, then minimum / factor and maximum / factor (a factor of 0 counts as 1).
void SetAxisRange(TChartAxis& axis, bool automatic, double minimum, double maximum, double factor);

void ApplyAxisParameters(const TAxisParameters& parameters, TChartAxis& axis, bool withStoredRange);
// Also the fonts: the layout font on every axis's values and title and on the chart title, which is blue.
void ApplyDiagram(const DiagramRecord& record, TChartState& chart, bool withStoredRange);
void ReadAxisParameters(const TChartAxis& axis, TAxisParameters& parameters);
void StoreDiagram(DiagramRecord& record, const TChartState& chart);

// The record's point (and for analysis 4 line) style back into the layout entry its defaults came
// from, so that edits made on the chart survive the next InitDiagrams.
void StoreDiagramStyles(const DiagramRecord& record, int analysis, LayoutParameters& layout);

// Extents: minima start at +1e30, maxima at -1e30.
struct TExtent2D {
    double MinX, MaxX, MinY, MaxY;
    TExtent2D() { InitExtent(); }
    void InitExtent();
    void UpdateExtent(double x, double y);
    bool Empty() const { return MaxX < MinX; }
};

// The option controls of the analysis window as read for a record.
struct TDiagramOptions {
    bool Points = true;
    bool PointNumbers = false;
    bool ImageNumbers = false;
    bool Radius = false;
    int VectorChoice = 0;
    QString Classes;
    QString Factor;
    QString VectorLength;
    QString RadiusText;
    QString FootprintText;
};
// Reads the options into the record in a fixed order and stops at the first invalid number; what was
// read before stays. Lengths are in the bottom axis's unit (the footprint height in the object
// unit) unless the text names one.
bool ReadDiagramOptions(const TDiagramOptions& options, DiagramRecord& record, int objectUnit,
                        double& footprintHeight);
// The option page a function shows: 0 "Points", 1 "Residuals", 2 "Orientations"; -1 keeps the page.
int AnalysisOptionPage(int analysis);
