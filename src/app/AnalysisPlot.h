#pragma once
// Puts an analysis result onto a plot widget: point, line and bar series as the widget's own
// plottables; all arrows of a series, all bubbles and all point labels each as one plottable, so a
// diagram of 100,000 vectors stays one item for the widget.

#include <QString>

#include <vector>

#include <qcustomplot.h>

#include "AnalysisFunctions.h"

QColor AnalysisColor(TColor color);

class TAnalysisArrows : public QCPAbstractPlottable {
    Q_OBJECT
public:
    TAnalysisArrows(QCPAxis* keyAxis, QCPAxis* valueAxis);
    std::vector<double> X0, Y0, X1, Y1;
    double HeadLength = 6.0;  // pixels
    int Count() const { return int(X0.size()); }

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;
};

// Circles with a radius in key-axis units.
class TAnalysisBubbles : public QCPAbstractPlottable {
    Q_OBJECT
public:
    TAnalysisBubbles(QCPAxis* keyAxis, QCPAxis* valueAxis);
    std::vector<double> X, Y, R;

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;
};

// Texts beside points, without frame.
class TAnalysisLabels : public QCPAbstractPlottable {
    Q_OBJECT
public:
    TAnalysisLabels(QCPAxis* keyAxis, QCPAxis* valueAxis);
    std::vector<double> X, Y;
    std::vector<QString> Texts;

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter*, const QRectF&) const override {}
};

// Axes, titles, colour and legend of the state; the result's series when given. Automatic axes are
// scaled to the data; with proportional the left axis takes the bottom axis's scale.
void ShowAnalysisChart(QCustomPlot& plot, const TChartState& state, const TAnalysisResult* result, bool proportional);
// The chart's state as shown (ranges of automatic axes as the widget computed them).
void ReadAnalysisChart(const QCustomPlot& plot, TChartState& state);
// Red bar of factor × length on the bottom axis, 10 pixels above the bottom, with its length.
void DrawVectorScale(QCustomPlot& plot, double length, double factor);
// Project name at the top left and the date at the bottom right, in grey.
void DrawStamp(QCustomPlot& plot, const QString& project, const QString& date);
