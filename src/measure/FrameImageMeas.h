#pragma once
// The docked frame "Image measurement": the operator choice, the number of the next point, the
// Measure switch of the current image's window, the store rule of measured points, an overview of
// the image (or a magnified result window around the last click), stepping through, centring on and
// deleting points, the series measurement and the interest operators.

#include "ImagePoints.h"
#include "ImageRecord.h"
#include "ImageMeasRules.h"
#include "ProjectBound.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class TChildForm1;
class TmcmImage;
class TmcmImageCtrl;
struct AlgorithmParameters;

// The interest operators and the target detection: fill the list with points in pixel coordinates
// and return their count; set by whoever provides them.
using TInterestOperator =
    std::function<int(const TmcmImage& bitmap, AlgorithmParameters& settings, InterestPointArray& points)>;
void SetInterestOperator(TInterestOperator op);

// The message box after a failed operator is shown only when this is set (off by default).
extern bool OperatorErrorMessages;

class TFrameImageMeas : public QWidget {
    Q_OBJECT
public:
    explicit TFrameImageMeas(QWidget* parent = nullptr);
    ~TFrameImageMeas() override;

    void InitFrame();
    void PrepareFrame();
    void StoreImagePoint();
    void ShowPoint(int index);
    int FindSelectedPoint() const;
    void ShowMeasuredValues();
    bool RemeasureImage(TImageRecord* image);
    void ShowResultWindow(const ImagePointRecord& centre);
    void DrawOverview();

    // Buttons and popup items.
    void ButtonMeasureClick();
    void NextFreeNumberClick();
    void StepClick(TPointStep step);
    void GotoPointClick();
    void DeletePointClick();
    void SingleImageClick();
    void ImageSequenceClick();
    void StopClick();
    void InterestStartClick();
    void OriginalImageClick();
    void ResultImageClick();
    void OverviewZoom(int direction);  // +1 in, -1 out
    void OverviewOriginalSize();
    void OverviewFit();
    void ToggleUnits();
    void CloseFrame();
    // The project closes: its image, window and pictures go (the records are about to be freed).
    void DropProject();
    // A record about to be freed: a series forgets the image's backup; the target image going
    // leaves the frame without target, result and overview.
    void ForgetRecord(const TFreedRecord& freed);
    bool SeriesRunning() const { return seriesRunning_; }

    TImageRecord* TargetImage = nullptr;
    std::unique_ptr<TmcmImage> ResultImage;
    int ResultHalfSize = 0;
    bool ResultShown = false;
    QPoint PanStart, PanOrigin;
    ImagePointRecord MeasuredPoint;
    ImagePointRecord MeasuredPixelPoint;
    ImagePointRecord ResultCentre;

    QLabel* Panel2 = nullptr;
    QPushButton* Panel4 = nullptr;   // "Close"
    QToolButton* spCloseFrame = nullptr;  // "x", hint "Close"
    // The image, the method, the point, the series measurement, the interest operator and the
    // image window's zoom; each collapses by its corner.
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr, *GroupBox4 = nullptr,
              *GroupBox5 = nullptr, *GroupBox6 = nullptr;
    std::vector<QGroupBox*> CollapsibleBoxes() const
    {
        return {GroupBox1, GroupBox2, GroupBox3, GroupBox4, GroupBox5, GroupBox6};
    }
    TmcmImageCtrl* OverviewImageCtrl = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QComboBox* cbMethods = nullptr;
    QSpinBox* EditPoint = nullptr;
    QPushButton* ButtonMeasure = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // Save
    QCheckBox* CheckBox2 = nullptr;  // Warning
    QCheckBox* CheckBox3 = nullptr;  // Overwrite
    QLabel* Label13 = nullptr;
    QLabel *Label8 = nullptr, *Label9 = nullptr;
    QLabel *Label5 = nullptr, *Label6 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    QLabel *Label16 = nullptr, *Label17 = nullptr;
    QLabel* Label19 = nullptr;
    QLabel *Label22 = nullptr, *Label24 = nullptr;
    QLabel* Label25 = nullptr;  // how many points the last series stored
    QPushButton *BitBtn2 = nullptr, *BitBtn4 = nullptr, *BitBtn5 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QTimer* Timer1 = nullptr;
    QAction* Ergebnisbild1 = nullptr;
    QAction* Originalbild1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void PaintOverview(QPainter& painter);
    void BindOverviewEvents();
    void BeginSeries();
    void EndSeries();
    void MarkProjectModified();
    // The red line under the values: the code and what it means; hidden for a success.
    void showStatus(int status);

    bool pixelUnits_ = false;
    bool seriesRunning_ = false;
    bool stopRequested_ = false;
    bool interestRunning_ = false;  // Esc stops the interest operator
    bool lastStored_ = false;       // the last StoreImagePoint put the point into the list
    int seriesMeasured_ = 0;        // points the running (or last) series measured
    int seriesStored_ = 0;          // of them stored
    std::vector<std::pair<TImageRecord*, std::unique_ptr<TCoordinateListXY>>> seriesBackups_;
    std::unique_ptr<TmcmImage> overviewPicture_;
};

// The image window the frame last prepared or switched; repainted after every store and delete.
extern TChildForm1* ImageMeasureWindow;
