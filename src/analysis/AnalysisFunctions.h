#pragma once
// The fifteen analyses of the analysis window as functions from the window's selections and options
// to series, table columns and axis ranges. Nothing here draws; the window puts the result on its
// charts and hands the columns to the table window.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

#include "AnalysisDiagrams.h"
#include "ObjectPoints.h"

class TBodyRecord;
class TImageRecord;
class TModelRecord;

enum class AnalysisSeriesKind : std::uint8_t { Points, Line, Bars, Arrows, Bubbles };

struct TAnalysisSeries {
    AnalysisSeriesKind Kind = AnalysisSeriesKind::Points;
    QString Identifier;
    QString Title;
    TColor Color = 0;
    // Points, line vertices and bar positions; arrow starts and bubble centres.
    std::vector<double> X;
    std::vector<double> Y;
    // Arrow ends; bubble radii in X2.
    std::vector<double> X2;
    std::vector<double> Y2;
    std::vector<QString> Labels;  // empty, or one per point
    PointStyleRecord Symbol;
    bool ShowSymbols = true;
    // Symbols outlined in the Symbol colour with a clear brush, on a line in the series colour.
    bool HollowSymbols = false;
    bool ShowLine = false;
    bool ShowLabels = false;
    TColor LineColor = 0;
    int LineWidth = 1;
    int PenStyle = 0;  // 0 solid, 1 dash
    // The polygon style a line's edits in the chart properties go back into (not owned).
    LineStyleRecord* LineStyleRef = nullptr;
    void AddPoint(double x, double y, const QString& label = QString());
    void AddArrow(double x0, double y0, double x1, double y1);
    int Count() const { return int(X.size()); }
};

struct TAnalysisColumn {
    QString Title;
    std::uint8_t Kind = 1;  // 0 integer, 1 real
    std::uint8_t Role = 0;  // 0 not plotted, 1 x, 2 y
    TColor Color = 0;
    std::vector<double> Values;
};

struct TAnalysisResult {
    std::vector<TAnalysisSeries> Series;
    std::vector<TAnalysisColumn> Columns;
    std::uint8_t TableRole = 0;  // 1: the row number is the table diagram's x
    bool ShowLines = false;
    bool ShowPoints = false;
    bool Drawn = false;            // ranges set and the chart redrawn
    int Proportional = 0;          // 0 not a plan view, 1 analysis 0, 2 the other plan views
    bool VectorScale = false;
    QStringList ExtraTitles;       // title lines after the diagram title
    bool Histogram = false;        // the statistics panel is filled
    int Total = 0;
    double Mean = 0.0;             // mm
    double Sigma = 0.0;
    double Maximum = 0.0;
    const TAnalysisSeries* Find(const QString& identifier) const;
    const TAnalysisColumn* Column(const QString& title) const;
};

struct TAnalysisInput {
    std::vector<TImageRecord*> Images;  // selected, in list order
    TImageRecord* Focused = nullptr;
    std::vector<TBodyRecord*> Objects;  // selected, in list order
    std::vector<TModelRecord*> Models;  // analysis 14
    int CoordinateItem = 0;             // -1: no choice
    bool PointsBox = true;
    bool PointNumbers = false;
    bool ImageNumbers = false;
    bool RelativeFrequency = false;
    std::array<bool, 6> Exterior{true, true, false, false, false, false};
    std::array<bool, 3> Interior{};
    bool RelativeToImage = false;
    TImageRecord* ReferenceImage = nullptr;
    TModelRecord* ReferenceModel = nullptr;
    ObjectPointRecord ReferencePoint;
    double FootprintHeight = 0.0;
    bool ShowOpticalAxis = false;
    bool ShowFootprints = false;
    int ImageUnit = 1;   // length units
    int ObjectUnit = 1;
    int AngleUnit = 0;
};

// Coordinate items of an analysis ("xy", "x", "y", "d"; "XY", "XZ", "YZ"; "dXYZ", ...; none).
QStringList AnalysisCoordinateItems(int analysis);

// Classes of a histogram over x0..x1: the maximum lands in the last class; a range of zero width
// counts everything in the first class. Values outside the range are not counted.
struct THistogram {
    std::vector<int> Counts;
    double X0 = 0.0;
    double Width = 0.0;
    int Total = 0;
};
THistogram CountClasses(const std::vector<double>& values, double x0, double x1, int classes);

// Runs one analysis on the chart state that ApplyDiagram left; sets its ranges. The camera positions
// switch the record's points on and take its labels flag from the "Image numbers" box.
TAnalysisResult RunAnalysis(int analysis, const TAnalysisInput& input, DiagramRecord& record,
                            TChartState& chart);
