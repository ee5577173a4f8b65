#pragma once
// The modal "Rectification" dialog: images, method and options, control points and the plane fit,
// the output area in a plan view, preview and the creation of a rectified image, mosaic or
// orthophoto. A thin view over RectificationModel.h.

#include <QDialog>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "ProjectBound.h"
#include "RectificationModel.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QTimer;
class QToolButton;
class TBodyRecord;
class TmcmImage;
struct ObjectPointRecord;
class TImageRecord;
class TMainServices;
class TRectificationForm;

// The plan view: paints the picture the form drew and hands mouse work back to the form.
class TRectPlanView : public QWidget {
    Q_OBJECT
public:
    explicit TRectPlanView(TRectificationForm& form, QWidget* parent);
    QImage Canvas;
    bool Dragging = false;
    QPointF DragFrom, DragTo;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TRectificationForm& form_;
};

// While it is open the object properties it opens may delete its object.
class TRectificationForm : public QDialog, public TProjectBound {
    Q_OBJECT
public:
    TRectificationForm(TMainServices& host, QWidget* parent);
    ~TRectificationForm() override;

    void DropProject() override { current_ = nullptr; body_ = nullptr; }
    // The image or object about to be freed is worked on no more.
    void ForgetRecord(const TFreedRecord& freed) override
    {
        freed.Drop(current_);
        freed.Drop(body_);
    }

    // Set-up
    QListWidget* ImageList = nullptr;
    QLabel* Thumbnail = nullptr;  // the selected image, then the last preview
    QComboBox* ModeCombo = nullptr;
    QComboBox* MethodCombo = nullptr;
    QComboBox* FunctionCombo = nullptr;
    QPushButton* CombinationLabel = nullptr;
    QPushButton* ResamplingLabel = nullptr;
    QPushButton* OptionsButton = nullptr;
    // Control points and transformation
    QGroupBox* ControlGroup = nullptr;
    QLabel* ImageLabel = nullptr;
    QPushButton* ObjectButton = nullptr;
    QPushButton* ObjectPropertiesButton = nullptr;
    QListWidget* clbImagePoints = nullptr;
    QListWidget* clbObjectPoints = nullptr;
    QPushButton* TransferRight = nullptr;
    QPushButton* TransferLeft = nullptr;
    QPushButton* TransferAll = nullptr;
    QCheckBox* AutoTransfer = nullptr;
    QGroupBox* TransformationGroup = nullptr;
    QPushButton* CalculateButton = nullptr;
    QPushButton* AssignButton = nullptr;
    QCheckBox* AutoCalculate = nullptr;
    QPushButton* LogButton = nullptr;
    QLabel* SigmaLabel = nullptr;
    QTableWidget* Coefficients = nullptr;
    QGroupBox* ObjectGroup = nullptr;
    QLabel* ObjectCounts = nullptr;
    // Dimensions
    QPushButton* PlaneLabel = nullptr;
    QLabel* AxisULabel = nullptr;
    QLabel* AxisVLabel = nullptr;
    QLineEdit* MinU = nullptr;
    QLineEdit* MaxU = nullptr;
    QLineEdit* MinV = nullptr;
    QLineEdit* MaxV = nullptr;
    QLineEdit* ResU = nullptr;
    QLineEdit* ResV = nullptr;
    QLineEdit* SizeU = nullptr;
    QLineEdit* SizeV = nullptr;
    QCheckBox* ResolutionLock = nullptr;
    QLabel* HeightLabel = nullptr;
    QLineEdit* PlaneHeight = nullptr;
    QLabel* SizeLabel = nullptr;
    QLineEdit* GridSpacing = nullptr;
    QLineEdit* AngleEdit = nullptr;
    QCheckBox* DimensionsIsPlot = nullptr;
    QCheckBox* MirrorY = nullptr;   // "Mirror on Y axis": mirror columns
    QCheckBox* MirrorX = nullptr;   // "Mirror on X axis": mirror rows
    QCheckBox* AutoPreview = nullptr;
    QCheckBox* ShowGrid = nullptr;
    QCheckBox* ShowImages = nullptr;
    QCheckBox* ShowFootprints = nullptr;
    QCheckBox* ShowPath = nullptr;
    QCheckBox* ShowObjectPoints = nullptr;
    QPushButton* PreviewButton = nullptr;
    QPushButton* CreateButton = nullptr;
    QPushButton* RegionButton = nullptr;
    QPushButton* AroundCentreButton = nullptr;
    TRectPlanView* PlanView = nullptr;
    std::array<QLabel*, 3> StatusPanels{};

    // Actions (public for the view and tests).
    void SelectImage(int row);
    void Calculate();
    void Assign();
    void Preview();
    void Create();
    void UpdateFromObjectPoints();
    void UpdateFromImagePositions();
    void UpdateFromControlPoints();
    void AutoScaling();
    void DefineAroundCentre();
    void DefineRegion();
    void NextPlane();
    void SchedulePreview();

    // State for the view and tests.
    const TRectificationArea& Area() const { return area_; }
    const TRectificationArea& PlotArea() const { return plot_; }
    const TRectificationFit& Fit() const { return fit_; }
    const std::map<int, TPlaneResidual>& Residuals() const { return residuals_; }
    const TPlanViewMapping* Mapping() const { return mappingValid_ ? &mapping_ : nullptr; }
    int PreviewRuns() const { return previewRuns_; }
    // Where the last preview picture was drawn in the view (empty when none was).
    QRectF PreviewRect() const { return previewRect_; }
    int MethodCode() const;
    // The image format's corners projected onto the plane at the plane height, in plane coordinates.
    std::vector<QPointF> footprint(const TImageRecord& image) const;
    void ViewMouseMoved(const QPointF& p);
    void ViewDragged(const QPointF& from, const QPointF& to);
    void CopyView();
    void RedrawView();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void buildControls();
    void fitToScreen();
    void fillImageList();
    void refreshMethod();
    // Preview and Create, greyed with the reason where they cannot run.
    void refreshButtons();
    void refreshPointLists();
    void refreshCoefficients();
    void refreshStatus();
    void showArea();
    void loadAreaFromBody();
    void storeAreaInBody(const TRectificationArea& area) const;
    bool readAreaEdit(QLineEdit* edit, int which);
    void imageItemChanged(QListWidgetItem* item);
    void pointChecksChanged(bool fromImageList);
    void transfer(int direction);
    // With areaOnly just the area edits are read (">>"): no image, size or surface check.
    bool checkInput(TRectificationArea& area, double& spacing, bool quiet = false, bool areaOnly = false);
    bool takeInput();
    void takeAreaAsPlot();
    void areaChanged();
    void drawAreaRed(const TRectificationArea& area);
    bool confirmRegion(const TRectificationArea& area);
    void takeBoundingBox(const std::vector<QPointF>& points);
    void applyPlotArea(const TRectificationArea& area, bool preview);
    void runPreviewInto(QPainter& painter, const TRectificationArea& area);
    static const TmcmImage* referencePicture(const std::vector<TImageRecord*>& images);
    static void setCoordinateSystems(const std::vector<TImageRecord*>& images, int code);
    bool surfaceReady(int code) const;
    bool buildMeshIndex(const TRectificationArea& area, double divisions);
    static std::unique_ptr<TmcmImage> targetPicture(const TmcmImage& reference, int width, int height);
    TRectificationRun rectificationRun(const std::vector<TImageRecord*>& images, const TRectificationArea& area) const;
    std::vector<TImageRecord*> checkedImages(bool loadedOnly) const;
    bool fittedFrame(TPlaneFrame& frame) const;
    QPointF planePoint(const ObjectPointRecord& p, int plane) const;
    void chooseObject();
    void showImageProperties();
    void showThumbnail(const TmcmImage* picture);
    void showObjectProperties();
    void openOptions();
    void message(const QString& text) const;

    TMainServices& host_;
    TImageRecord* current_ = nullptr;
    TBodyRecord* body_ = nullptr;
    TRectificationFit fit_;
    std::map<int, TPlaneResidual> residuals_;
    TOrientationBackup backup_;
    TRectificationArea area_;
    TRectificationArea plot_;
    bool plotValid_ = false;
    double gridSpacing_ = 0.0;
    TPlanViewMapping mapping_;
    bool mappingValid_ = false;
    QTimer* previewTimer_ = nullptr;
    int previewRuns_ = 0;
    QRectF previewRect_;
    bool filling_ = false;
    QScrollArea* leftScroll_ = nullptr;  // the left column
    bool shown_ = false;
};

// "Define area": a rectangle of the plane around a reference point (distances to the minimum and to
// the maximum of each axis).
class TEditRectForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditRectForm(QWidget* parent = nullptr);
    ~TEditRectForm() override;

    // Before showing: the area, the reference point and the unit; after OK: Area.
    TRectificationArea Area;
    double RefU = 0.0, RefV = 0.0;
    int Unit = 1;
    int Decimals = 3;

    std::array<QLineEdit*, 6> Edits{};  // reference u, to min u, to max u, reference v, to min v, to max v
    std::array<QLabel*, 2> Totals{};
    QPushButton* OkButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The index of the first edit that does not read, -1 when all do.
    int readAll(TRectAroundPoint& rect) const;
    void distanceEdited();

    std::array<double, 6> shownValues_{};
    std::array<QString, 6> shownTexts_;
};

// Registers "TRectificationForm" and "TEditRectForm".
void RegisterRectificationDialogs();
