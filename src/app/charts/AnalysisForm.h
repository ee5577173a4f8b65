#pragma once
// "Analysis functions": the user picks images (or stereo models), objects and one of 15 analyses;
// the window draws it on one of four charts and hands its numbers to the table window. The
// analyses, their settings and ranges are headless (AnalysisFunctions, AnalysisDiagrams).

#include <QDialog>

#include <array>
#include <memory>

#include "AnalysisFunctions.h"
#include "FrameRegistry.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QCustomPlot;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QTabWidget;
class TEditAreaForm;
class TTableDiagForm;

// The settings that live for the whole run, outside the window.
struct TAnalysisRunState {
    DiagramRecords Diagrams;
    int CurrentDiagram = 0;
    ObjectPointRecord ReferencePoint;
    double FootprintHeight = 0.0;
    bool ProportionalAxes = false;
    std::array<double, 4> ImageRange{};   // x' min, x' max, y' min, y' max (mm)
    std::array<double, 6> ObjectRange{};  // X min, X max, Y min, Y max, Z min, Z max
};
TAnalysisRunState& AnalysisRunState();

class TAnalysisNewForm : public QDialog {
    Q_OBJECT
public:
    TAnalysisNewForm(TMainServices& host, QWidget* parent = nullptr);
    ~TAnalysisNewForm() override;

    void SelectDiagram(int index);
    bool ReadDiagramOptions(int index);
    void UpdateAnalysis();
    void ShowDataRanges();
    void ShowTableWindow();
    void InitDiagrams();
    void ClearAllSeries();

    // The chart of an analysis, and the one shown last (nil before the first showing).
    QCustomPlot* Chart(AnalysisChart chart) const { return charts_[std::size_t(chart) - 1]; }
    QCustomPlot* CurrentChart() const { return currentChart_; }
    const TAnalysisResult& LastResult() const { return *lastResult_; }
    const TChartState& ChartState(AnalysisChart chart) const { return states_[std::size_t(chart) - 1]; }

    QListWidget* ImageList = nullptr;
    QListWidget* ObjectList = nullptr;
    QListWidget* FunctionList = nullptr;
    QLabel* ImageListCaption = nullptr;
    QGroupBox* CoordinateGroup = nullptr;
    QTabWidget* OptionPages = nullptr;
    QCheckBox* PointsBox = nullptr;
    QCheckBox* PointNumbersBox = nullptr;
    QCheckBox* ImageNumbersBox = nullptr;
    QCheckBox* RadiusBox = nullptr;
    QCheckBox* RelativeFrequencyBox = nullptr;
    QCheckBox* RelativeToImageBox = nullptr;
    QCheckBox* ApplyImageRangeBox = nullptr;
    QCheckBox* ApplyObjectRangeBox = nullptr;
    QCheckBox* ProjectBox = nullptr;
    QCheckBox* DateBox = nullptr;
    QCheckBox* ProportionalBox = nullptr;
    QLineEdit* RadiusEdit = nullptr;
    QLineEdit* FactorEdit = nullptr;
    QLineEdit* VectorLengthEdit = nullptr;
    QLineEdit* ClassesEdit = nullptr;
    QLineEdit* HeightEdit = nullptr;
    QRadioButton* OriginButton = nullptr;
    QRadioButton* CentroidButton = nullptr;
    QRadioButton* PointNumberButton = nullptr;
    QComboBox* VectorChoice = nullptr;
    QComboBox* ReferenceCombo = nullptr;
    QComboBox* LegendChoice = nullptr;
    QSlider* TrackBar = nullptr;
    QListWidget* ExteriorList = nullptr;
    QListWidget* InteriorList = nullptr;
    std::array<QLabel*, 4> ImageRangeLabels{};
    std::array<QLabel*, 6> ObjectRangeLabels{};
    std::array<QLabel*, 4> StatisticLabels{};  // total, mean, sigma, maximum
    QPushButton* TableButton = nullptr;
    QPushButton* UpdateButton = nullptr;
    TEditAreaForm* AreaForm = nullptr;

    void CoordinateClicked(int item);
    void FunctionClicked(int index);
    void ProportionalClicked();
    void ImageRangeButtonClicked();
    void CameraRangeButtonClicked();
    void ObjectRangeButtonClicked();
    void ObjectBoxButtonClicked();
    void CentroidClicked();
    void CopyChart();
    // The chart properties on a page (0 general, 1 the axis, 2 the data) of the chart (nil: the
    // current one); afterwards styles and chart settings go back into the analysis's record.
    void OpenProperties(QCustomPlot* chart, int page, int axis);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void fillLists(bool models);
    void setCoordinateItems(const QStringList& items);
    int coordinateItem() const;
    TAnalysisInput input() const;
    TTableDiagForm* tableWindow();
    void propertiesDone();

    TMainServices& host_;
    std::array<QCustomPlot*, 4> charts_{};
    std::array<QGroupBox*, 4> groups_{};
    std::array<TChartState, 4> states_{};
    // Each chart popup's "&Proportional" and "Legend" entries, checked to match.
    std::array<QAction*, 4> proportionalEntries_{};
    std::array<QAction*, 4> legendEntries_{};
    QStackedWidget* stack_ = nullptr;
    QButtonGroup* coordinateButtons_ = nullptr;
    QCustomPlot* currentChart_ = nullptr;
    // Shared with the chart, whose series read their numbers from it.
    std::shared_ptr<const TAnalysisResult> lastResult_ = std::make_shared<TAnalysisResult>();
    bool listingModels_ = false;
    bool updating_ = false;
};

// Registers "TAnalysisNewForm" (kept for the run) and the area dialog.
void RegisterAnalysisDialogs();
