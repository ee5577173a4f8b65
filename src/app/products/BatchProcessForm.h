#pragma once
// Processes > Batch processing: composes a list of batch steps from six pages over chosen images,
// tests or runs them with progress, abort and a report, and saves and loads them as presets. The
// steps, their runs and the presets are the imaging library's; this dialog maps its pages to them.
#include <QDialog>
#include <QPoint>

#include <memory>
#include <vector>

#include "BatchPages.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class TMainServices;
class TmcmImage;

class TBatchProcessForm : public QDialog {
    Q_OBJECT
public:
    explicit TBatchProcessForm(TMainServices& host, QWidget* parent = nullptr);
    ~TBatchProcessForm() override;

    // The page's check; writes the settings and the current object the page names.
    bool CheckStepPreconditions(int page);
    // Adds (replace false) or replaces the step at the index with the active page's step.
    void BuildBatchStep(bool replace, int index);
    // The current step's values into its page, and its images selected.
    void ShowStepInPages();
    // -1 everything, -2 only the buttons, else the page.
    void RefreshBatchPages(int part);
    // Runs the selected steps; a test run stores nothing.
    void RunBatch(bool test);
    void Start();
    // Between images: stops a running batch.
    void AbortRun() { abort_ = true; }
    bool Running() const { return running_; }

    // The controls' values and back (the active page is Page).
    TBatchPageValues PageValues() const;
    void ShowPageValues(const TBatchPageValues& values);

    std::vector<int> SelectedImageNumbers() const;
    void SelectStepImages(const std::vector<int>& numbers);
    void RemoveSelectedSteps();
    void ReassignImages();
    void MoveSelectedSteps(int direction);  // -1 up, +1 down
    // The preset combo's commands: 0 load (file dialog), 1 save (name question, file dialog), 2.. listed.
    void PresetCommand(int index);
    void NewTargetObject();
    void OpenOptions();

    const TBatchStepList& Steps() const { return steps_; }
    const QStringList& PresetFiles() const { return presetFiles_; }
    const QString& ReportFile() const { return reportFile_; }
    const QString& OutputFile() const { return outputFile_; }

    QListWidget* ListBox1 = nullptr;  // images
    QListWidget* ListBox2 = nullptr;  // steps
    QPlainTextEdit* Memo1 = nullptr;  // report
    QLabel* Preview = nullptr;
    QComboBox* ComboDetails = nullptr;
    QPushButton* BitBtn9 = nullptr;      // save log file
    QPushButton* SpeedButton3 = nullptr; // result protocol
    QPushButton* BitBtn4 = nullptr;      // add
    QPushButton* BitBtn5 = nullptr;      // replace
    QPushButton* BitBtn7 = nullptr;      // remove
    QPushButton* BitBtn6 = nullptr;      // reassign images
    QPushButton* BitBtn8 = nullptr;      // test
    QPushButton* SpeedButton1 = nullptr; // up
    QPushButton* SpeedButton2 = nullptr; // down
    QComboBox* ComboBox5 = nullptr;      // presets
    QLabel* ErrorLabel = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    // Image coordinates.
    QComboBox* CoordMethod = nullptr;
    QComboBox* CoordObject = nullptr;
    // Image processing.
    QComboBox* ComboBox14 = nullptr;  // function
    QComboBox* ComboBox15 = nullptr;  // method
    QCheckBox* CheckReplace = nullptr;
    QGroupBox* FilterOptions = nullptr;
    QSlider* TrackBar6 = nullptr;
    QLabel* EffectLabel = nullptr;
    QSpinBox* SpinFilterSize = nullptr;
    QSpinBox* SpinThreshold = nullptr;
    QDoubleSpinBox* SpinNoise = nullptr;
    QGroupBox* ContrastOptions = nullptr;
    QLabel* LabelFirst = nullptr;
    QSpinBox* SpinFirst = nullptr;   // "Gain"
    QLabel* LabelSecond = nullptr;
    QSpinBox* SpinSecond = nullptr;  // "Offset"
    QLabel* LabelGamma = nullptr;
    QDoubleSpinBox* SpinGamma = nullptr;
    // Image measurement.
    QComboBox* ComboBox2 = nullptr;   // method
    QComboBox* ComboBox13 = nullptr;  // "Save"
    QComboBox* ComboReference = nullptr;
    QSpinBox* SpinNewCode = nullptr;
    QSpinBox* SpinReferenceCode = nullptr;
    QGroupBox* MeasureParameters = nullptr;
    QSpinBox* SpinWindowSize = nullptr;
    QComboBox* ComboColor = nullptr;
    QSpinBox* SpinMeasureThreshold = nullptr;
    // Orientation.
    QComboBox* OrientMethod = nullptr;
    QComboBox* ControlObject = nullptr;
    QComboBox* InitialValues = nullptr;
    QComboBox* Calibration = nullptr;
    // 3D coordinates.
    QComboBox* Method3D = nullptr;
    QComboBox* TargetObject = nullptr;
    QPushButton* SpeedButton6 = nullptr;  // new target object
    QComboBox* SurfaceObject = nullptr;
    // Rectification.
    QComboBox* ComboBox17 = nullptr;  // plane function
    QCheckBox* CheckAllImages = nullptr;
    QCheckBox* CheckBox2 = nullptr;   // "Manually"
    QTableWidget* Grid = nullptr;
    std::array<QLineEdit*, 5> AreaEdits{};  // X min, X max, Y min, Y max, dX
    QLabel* SizeLabel = nullptr;
    // Group boxes that can be dropped on the step list, one per page.
    std::array<QGroupBox*, BatchPageCount> DragBoxes{};
    // Bottom bar.
    QPushButton* BitBtn1 = nullptr;   // Start
    QPushButton* ButtonAbort = nullptr;
    QPushButton* BitBtn2 = nullptr;   // Close
    QPushButton* BitBtn3 = nullptr;   // Help
    QPushButton* BitBtn10 = nullptr;  // Options

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPages();
    void fillObjectCombo(QComboBox* combo) const;
    void updateLookupOptionControls();
    void updateEffectLabel();
    void updateMeasureParameters();
    void storingChosen(int index);
    void showPlaneCoefficients(const ImageParameterSet& set);
    bool readPlaneCoefficients(ImageParameterSet& set) const;
    void showBatchArea(const TRectificationArea& area);
    bool readBatchArea(TRectificationArea& area) const;
    void showAreaSize();
    void showPreview(const TmcmImage* picture);
    void selectImages(int how);  // 0 all, 1 none, 2 toggle
    void selectSteps(int how);
    void syncStepSelection();
    void addStepItem(int at, const TBatchStepItem& item);
    void setRunning(bool running);
    void saveLogFile();
    void loadPresetFile(const QString& file);
    void presetSucceeded(const QString& name, const QString& file);

    TMainServices& host_;
    TBatchStepList steps_;
    QStringList presetFiles_;
    QString reportFile_;
    QString protocolFile_;
    QString outputFile_;
    int exportLayout_ = 9;
    TRectificationArea batchArea_;
    bool running_ = false;
    bool abort_ = false;
    QPoint dragStart_;
    QGroupBox* parametersBox_ = nullptr;  // the rectification coefficients, draggable as well
};

void RegisterBatchProcessForm();
