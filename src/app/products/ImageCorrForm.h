#pragma once
// The "Image processing" dialog: a list of correction steps built on six pages, tested and
// previewed on the chosen image (also inside an area of interest), run over the selected images by
// "Start" and kept as ".tvr" presets. Steps, pipeline, presets and the run over images live in
// src/imaging (ImageSteps.h, ImagePipeline.h, ImagePresets.h, ImageCorrRun.h); the dialog maps its
// controls onto them.

#include "ImageSteps.h"
#include "Utilities.h"

#include <QDialog>
#include <QPointF>
#include <QRect>
#include <QStringList>

#include <array>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class MoveResizeFrame;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QToolButton;
class TImageRecord;
class TMainServices;
class TmcmImage;

class TImageCorrForm : public QDialog {
    Q_OBJECT
public:
    TImageCorrForm(TMainServices& host, QWidget* parent);
    ~TImageCorrForm() override;

    enum Page { PageContrast, PageFilter, PageColor, PageLightFallOff, PageText, PageCorrelation };

    // Images and steps.
    QListWidget* ImageList = nullptr;  // item data: image number
    QListWidget* StepList = nullptr;   // rows mirror Steps
    TImageStepList Steps;
    QTabWidget* Pages = nullptr;

    // Contrast page.
    QComboBox* LutMethod = nullptr;
    QSpinBox* Threshold1 = nullptr;  // "Threshold", "Threshold 1", "Min."
    QSpinBox* Threshold2 = nullptr;  // "Threshold 2", "Max."
    QSpinBox* StepCount = nullptr;
    QSpinBox* Contrast = nullptr;    // -255..254
    QSpinBox* Brightness = nullptr;  // -255..255
    QDoubleSpinBox* Gamma = nullptr;
    QSlider* GammaSlider = nullptr;
    QPushButton* BackColor = nullptr;
    std::array<QCheckBox*, 4> Channels{};  // Intensity, Red, Green, Blue
    QCheckBox* CheckHistogram = nullptr;
    QCheckBox* CheckPath = nullptr;        // "g -> g'"
    QWidget* Diagram = nullptr;  // the 128 x 128 curve diagram
    std::array<QLabel*, 4> PixelSwatches{};  // colour, red, green, blue under the pointer

    // Filter page.
    QComboBox* FilterMethod = nullptr;
    QSlider* FilterEffect = nullptr;
    QLabel* FilterEffectText = nullptr;
    QSpinBox* FilterSize = nullptr;
    QSpinBox* FilterThreshold = nullptr;
    QLabel* FilterThresholdLabel = nullptr;
    QDoubleSpinBox* NoiseLevel = nullptr;

    // Colour page.
    QComboBox* ColorMode = nullptr;
    QLabel* ColorFormat = nullptr;  // "8 Bit" or "24 Bit RGB"

    // Light fall-off page.
    QLineEdit* FormatX = nullptr;
    QLineEdit* FormatY = nullptr;
    QLineEdit* FocalLength = nullptr;
    QCheckBox* FromCameraData = nullptr;

    // Text page.
    std::array<QToolButton*, 5> Corners{};
    QLineEdit* TextPosX = nullptr;
    QLineEdit* TextPosY = nullptr;
    QPlainTextEdit* TextLines = nullptr;
    QPushButton* TextFont = nullptr;
    QCheckBox* TextOpaque = nullptr;
    QPushButton* TextColor = nullptr;
    QPushButton* TextBackColor = nullptr;

    // Correlation page.
    QComboBox* Template = nullptr;
    QDoubleSpinBox* CorrThreshold = nullptr;
    QLabel* TemplateSize = nullptr;

    // Views and buttons.
    QWidget* InputView = nullptr;   // the linked views
    QWidget* ResultView = nullptr;
    QToolButton* ButtonAoi = nullptr;
    MoveResizeFrame* AreaFrame = nullptr;
    QPushButton* ButtonPreview = nullptr;
    QPushButton* ButtonStart = nullptr;
    QPushButton* ButtonImageObject = nullptr;
    QPushButton* ButtonClose = nullptr;
    QPushButton* ButtonHelp = nullptr;
    QPushButton* ButtonInput = nullptr;
    QPushButton* ButtonTest = nullptr;
    QToolButton* ButtonLive = nullptr;
    QToolButton* ButtonOverwrite = nullptr;
    QPushButton* ButtonAbort = nullptr;
    QToolButton* ButtonAdd = nullptr;
    QToolButton* ButtonReplace = nullptr;
    QToolButton* ButtonPreviewUpTo = nullptr;
    QToolButton* ButtonRemove = nullptr;
    QToolButton* ButtonUp = nullptr;
    QToolButton* ButtonDown = nullptr;
    QComboBox* Presets = nullptr;
    QLabel* ErrorLabel = nullptr;
    QStatusBar* StatusBar = nullptr;
    std::array<QLabel*, 2> StatusPanels{};
    QProgressBar* Progress = nullptr;

    // Working steps edited by the pages; "Add" copies the active page's one.
    TFuncLookupTable WorkLut;
    TFuncFilter WorkFilter;
    TFuncColorMode WorkColor;
    TFuncLightFallOff WorkLight;
    TFuncTextMode WorkText;
    TFuncCorrelation WorkCorrelation;

    TImageRecord* SourceImage = nullptr;
    QRect AreaOfInterest;  // image pixels, used while the frame is shown
    QStringList PresetFiles;  // parallel to the preset drop-down's entries after the first two

    // Image list: shows the image (of that project number) as input and makes it current.
    void ChooseImage(int imageNumber);
    // Selects the images of these numbers in the image list.
    void SelectImages(const QList<int>& imageNumbers);
    void AddStep();
    void ReplaceStep();
    void RemoveSteps();
    void MoveSteps(bool up);
    // Step list click: the step goes back into its page.
    void ShowStep(int index);
    void Test();
    // All steps (lastIndex -1) or up to the selected one.
    void Preview(bool upToSelected = false);
    void Start();
    void MakeImageObject();
    void ResultToInput();
    // Preset drop-down entries: 0 "Load preset", 1 "Save preset", then remembered presets.
    void PresetChosen(int index);
    // Rebuilds the working contrast step from the contrast page.
    void UpdateLookupTable();
    // Shows or hides the area frame; Reset lays it over the whole displayed picture.
    void SetAreaOfInterestShown(bool shown);
    void ResetAreaOfInterest();
    // The views' shared zoom and the picture corner in view pixels; a right click fits again.
    void SetViewZoom(double zoom, const QPointF& origin);
    void FitViews();
    double ViewZoom() const { return zoom_; }
    QPointF ViewOrigin() const { return origin_; }
    // Pointer over a view (view pixels): readouts, and the g -> g' path when checked.
    void PointerOverView(bool result, const QPoint& position);
    // A left click on a view: the background colour of method 14 takes the pixel's colour.
    void ViewClicked(bool result, const QPoint& position);
    // The diagram: pointer moves, and free-hand drawing with the left button.
    void DiagramPointer(const QPoint& position, bool drawing, bool released);

    const TmcmImage* InputPicture() const { return input_.get(); }
    const TmcmImage* ResultPicture() const { return result_.get(); }
    // The contrast page's mapped thumbnail while the live preview shows it, else nil.
    const TmcmImage* LivePicture() const { return thumbShown_ ? thumbMapped_.get() : nullptr; }
    // The working step's (contrast) name shown for the method and its context for running steps.
    TImageStepContext StepContext();
    // The g -> g' path of the last pointer position: the red (grey), green and blue input values;
    // -1 before any.
    const std::array<int, 3>& PathValues() const { return pathValues_; }
    int PathValue() const { return pathValues_[0]; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void buildContrastPage(QWidget* page);
    void buildFilterPage(QWidget* page);
    void buildColorPage(QWidget* page);
    void buildLightPage(QWidget* page);
    void buildTextPage(QWidget* page);
    void buildCorrelationPage(QWidget* page);
    void fillImageList();
    void fillStepList(const std::vector<int>& selected = {});
    std::vector<int> selectedSteps() const;
    void updateButtons();
    void showContrastControls();
    void showFilterControls();
    bool readStepParameters();
    TImageStep currentWorkingStep() const;
    void showStepProgress(int percent);
    bool beginRun();
    void endRun();
    void showResult(std::unique_ptr<TmcmImage> picture, bool fit);
    void showPipelineError(int status, int failedStep);
    void frameChanged();
    void placeAreaFrame();
    void pickColor(QPushButton* swatch);
    void mapThumbnail();
    void liveTest();
    void templateChosen();
    bool pixelAt(bool result, const QPoint& position, QPoint& pixel, TColor& colour) const;

    TMainServices& host_;
    std::unique_ptr<TmcmImage> input_;
    std::unique_ptr<TmcmImage> result_;
    std::unique_ptr<TmcmImage> thumb_;
    std::unique_ptr<TmcmImage> thumbMapped_;
    double zoom_ = 1.0;
    QPointF origin_;
    bool running_ = false;
    std::atomic<bool> abort_{false};
    std::array<int, 3> pathValues_{-1, -1, -1};
    QPoint lastDiagram_{-1, -1};
    std::vector<std::pair<QSpinBox*, QSlider*>> valueSliders_;
    bool thumbShown_ = false;  // the result view shows the mapped thumbnail of the live preview
    bool showingStep_ = false;
};

// Registers "TImageCorrForm" with the main window.
void RegisterImageCorrForm();
