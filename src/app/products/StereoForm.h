#pragma once
// Measure > Stereo: a floating mark measured over the anaglyph of a stereo model. The window maps its
// controls onto the headless stereo model (StereoWindowModel.h, StereoHeightSearch.h) and paints it.

#include "StereoHeightSearch.h"
#include "StereoWindowModel.h"

#include <QDialog>
#include <QImage>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QTimer;
class QToolButton;
class TMainServices;
class TmcmImage;
class TStereoAnaglyphView;
class TStereoSmallView;

class TStereoForm : public QDialog {
    Q_OBJECT
public:
    explicit TStereoForm(TMainServices* host, QWidget* parent = nullptr);
    ~TStereoForm() override;

    // Models and objects listed, the current model's images loaded, the mark on the first point.
    void FormShow();
    void LoadModelImages();
    // Builds the anaglyph (asking before a reduced one); false when none was built.
    bool LoadAnaglyph();
    void RedrawMark();
    // Zoom with the view's centre kept; values outside 0.1 .. 4 are ignored.
    void SetZoom(double zoom);
    void CentreOnMark();
    void ShowMarkValues(const ObjectPointRecord& point, bool withNumber);
    void Navigate(StereoNavigation where);
    void GotoPoint();
    void NextFreeNumber();
    void SavePoint();
    void DeletePoint();
    void SetMeasuring(bool measuring);
    // The mark to the height of best correlation around its present height.
    void AutoHeight();
    void UpdateStereoControls();
    // Anaglyph view events in view pixels.
    void AnaglyphClick(QPoint position);
    void AnaglyphMove(QPoint position, Qt::KeyboardModifiers modifiers);
    void MarkWheel(int delta, Qt::KeyboardModifiers modifiers);
    // A click in a small view at that image pixel.
    void SmallViewClick(bool right, QPointF pixel);

    QComboBox* ComboBox1 = nullptr;  // stereo models
    QComboBox* ComboBox2 = nullptr;  // objects
    QPushButton* BitBtn3 = nullptr;  // Load
    QPushButton* BitBtn1 = nullptr;  // Options
    QPushButton* BitBtn4 = nullptr;  // Help
    QToolButton* ZoomInButton = nullptr;
    QToolButton* ZoomOutButton = nullptr;
    QToolButton* SpeedButton4 = nullptr;  // 100%
    QToolButton* BitBtn5 = nullptr;       // Center
    QSpinBox* mcmIntSpin3 = nullptr;      // x-parallax
    QSpinBox* mcmIntSpin2 = nullptr;      // y-parallax
    QToolButton* Label3 = nullptr;        // "px": resets the x spin
    QToolButton* Label4 = nullptr;        // "py"
    QGroupBox* GroupBox1 = nullptr;       // left image
    QGroupBox* GroupBox2 = nullptr;       // right image
    QCheckBox* CheckBox1 = nullptr;       // left "Display"
    QCheckBox* CheckBox2 = nullptr;       // right "Display"
    TStereoSmallView* PaintBox2 = nullptr;
    TStereoSmallView* PaintBox3 = nullptr;
    TStereoAnaglyphView* PaintBox1 = nullptr;
    QWidget* AnaglyphWidget() const;  // PaintBox1 as a widget
    QScrollBar* ScrollBar1 = nullptr;  // horizontal
    QScrollBar* ScrollBar2 = nullptr;  // vertical
    QLineEdit* EditNumber = nullptr;   // Pt.No.
    QLineEdit* EditCode = nullptr;
    QLineEdit* EditX = nullptr;
    QLineEdit* EditY = nullptr;
    QLineEdit* EditZ = nullptr;
    QToolButton* AxisX = nullptr;
    QToolButton* AxisY = nullptr;
    QToolButton* AxisZ = nullptr;
    QPushButton* ButtonMeasure = nullptr;
    QToolButton* ButtonNextFree = nullptr;
    QToolButton* sbFirst = nullptr;
    QToolButton* sbPrevious = nullptr;
    QToolButton* sbNext = nullptr;
    QToolButton* sbLast = nullptr;
    QToolButton* spGotoPoint = nullptr;
    QToolButton* spDeletePoint = nullptr;
    QPushButton* SaveBitBtn = nullptr;
    QLabel* Panel[3] = {};
    QProgressBar* ProgressBar1 = nullptr;
    QTimer* Timer1 = nullptr;  // blinks the Measure caption while measuring

    TStereoState State;
    std::unique_ptr<TmcmImage> Anaglyph;
    bool Measuring = false;
    // The correlation of the height search; empty: the measuring operators' correlation of the pictures.
    StereoWindowCorrelation Correlation;
    // Shown after a height search with the show switch on.
    std::optional<StereoHeightDiagram> Diagram;
    // The first correlation windows of a height search while the search waits.
    QImage SearchWindows[2];
    // The wait of a height search after its first windows (ms); empty: a wait in which the window
    // paints but takes no input.
    std::function<void(int ms)> Pause;

protected:
    void showEvent(QShowEvent* event) override;
    // Restored from maximised: the window with its frame is kept inside the screen.
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TCoordinateListXYZ* objectPoints() const;
    void setMark(const ObjectPointRecord& point);
    void applyParallax();
    void syncScrollBars();
    void repaintViews();
    void openOptions();
    void openHelp();
    double defaultCorrelation(QPoint left, QPoint right) const;
    void pauseSearch(int ms);

    TMainServices* host_ = nullptr;
    bool shown_ = false;
    bool searching_ = false;      // a height search runs (it waits in an event loop)
    bool returnPressed_ = false;  // an Enter pressed in this window waits for its release
    std::unique_ptr<TmcmImage> reduced_[2];  // small-view copies of large pictures
};

void RegisterStereoForm();
