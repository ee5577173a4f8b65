#pragma once
// The chart properties dialog: edits a working copy of any chart's title, background, legend, four
// axes and the style of one series; "Test" applies it, "Accept" applies it and writes the series
// style into the style record attached to the series. A thin view over TChartPropertiesState.

#include <QDialog>

#include "ChartProperties.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QCPAbstractPlottable;
class QCPAxis;
class QCustomPlot;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

class TDiagramOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TDiagramOptionsForm(QWidget* parent = nullptr);

    // Set by the caller before showing; the axis or the series are optional.
    QCustomPlot* TargetChart = nullptr;
    QCPAxis* TargetAxis = nullptr;
    QCPAbstractPlottable* TargetSeries = nullptr;

    void ShowGeneralAndAxis();
    void ShowAxis(int index);
    bool ReadGeneralAndAxis();
    void ShowSeries(int row);
    bool ReadSeries();
    void StoreSeriesStyle();
    // The buttons; false when an axis edit did not read (nothing applied).
    bool Test();
    bool Accept();

    const TChartPropertiesState& State() const { return state_; }
    QTabWidget* Pages() const { return pages_; }
    QComboBox* SymbolStyleCombo() const { return symbolStyle_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool seriesRowChosen() const;
    void chooseAxis(int index);
    void chooseSeriesRow(int row);
    ChartAxisTexts axisTexts() const;
    ChartSeriesPage seriesPage() const;
    void readAxisFields(ChartAxisRecord& axis) const;

    TChartPropertiesState state_;
    QTabWidget* pages_ = nullptr;
    // General
    QPlainTextEdit* title_ = nullptr;
    QPushButton* background_ = nullptr;
    QComboBox* legend_ = nullptr;
    // Axes
    QButtonGroup* axisGroup_ = nullptr;
    QCheckBox* gridVisible_ = nullptr;
    QComboBox* gridStyle_ = nullptr;
    QSpinBox* gridWidth_ = nullptr;
    QPushButton* gridColor_ = nullptr;
    QCheckBox* axisVisible_ = nullptr;
    QLineEdit* axisTitle_ = nullptr;
    QCheckBox* automatic_ = nullptr;
    QLineEdit* minimum_ = nullptr;
    QLineEdit* maximum_ = nullptr;
    QLineEdit* increment_ = nullptr;
    QLineEdit* format_ = nullptr;
    QLineEdit* spacing_ = nullptr;
    QDoubleSpinBox* position_ = nullptr;
    QCheckBox* toParallel_ = nullptr;
    // Data
    QListWidget* seriesList_ = nullptr;
    QCheckBox* curve_ = nullptr;
    QPushButton* lineColor_ = nullptr;
    QSpinBox* lineWidth_ = nullptr;
    QComboBox* lineStyle_ = nullptr;
    QCheckBox* symbol_ = nullptr;
    QPushButton* symbolColor_ = nullptr;
    QSpinBox* symbolSize_ = nullptr;
    QComboBox* symbolStyle_ = nullptr;
    QPushButton* fillColor_ = nullptr;
    QComboBox* pattern_ = nullptr;
    bool filling_ = false;
};

// Opens the one properties dialog modally on the chart: page 0, 1 on the axis (0..3) or 2 on the
// series. The dialog lives as long as the chart's window.
void ShowChartProperties(QCustomPlot& chart, int page, int axisIndex, QCPAbstractPlottable* series);
// The dialog ShowChartProperties uses for the chart (made on first use).
TDiagramOptionsForm& DiagramOptionsFormFor(QCustomPlot& chart);
