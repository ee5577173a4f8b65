#pragma once
// The "Normal-case images" dialog: a stereo model or two oriented images turned into a normal-case
// pair, previewed, created as new images and, with "Steromodell", as a new model. The geometry lives
// in NormalImages.h; the dialog maps its controls onto it, keeps the images' orientations and the
// rectification settings while it is open and puts them back when it closes.

#include <QDialog>
#include <QRect>

#include "NormalImages.h"

#include <array>
#include <memory>

class MoveResizeFrame;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;
class TImageRecord;
class TMainServices;
class TModelRecord;
class TmcmImage;
class TmcmImageCtrl;

class TNormalImagesForm : public QDialog {
    Q_OBJECT
public:
    TNormalImagesForm(TMainServices& host, QWidget* parent);
    ~TNormalImagesForm() override;

    QComboBox* ComboBox1 = nullptr;  // stereo model
    QComboBox* ComboBox3 = nullptr;  // left image
    QComboBox* ComboBox4 = nullptr;  // right image
    QComboBox* ComboBox2 = nullptr;  // image format
    QLineEdit* Edit9 = nullptr;      // principal distance
    QLabel* Label14 = nullptr;       // "absolute" / "relative"
    std::array<QLineEdit*, 8> ExtentEdits{};  // Edit1..Edit8: X min, X max, Y min, Y max left, then right
    std::array<QLabel*, 4> SizeLabels{};      // Label9, Label10, Label15, Label16
    QToolButton* SpeedButton7 = nullptr;      // the right area follows the left
    QToolButton* SpeedButton17 = nullptr;     // mirror columns
    QToolButton* SpeedButton19 = nullptr;     // mirror rows
    QToolButton* SpeedButton4 = nullptr;      // reset window
    QPushButton* BitBtn5 = nullptr;  // Preview
    QPushButton* BitBtn1 = nullptr;  // Create
    QPushButton* BitBtn4 = nullptr;  // Steromodell
    QPushButton* BitBtn2 = nullptr;  // Close
    QPushButton* BitBtn3 = nullptr;  // Help
    std::array<QGroupBox*, 4> GroupBoxes{};
    TmcmImageCtrl* LeftImageCtrl1 = nullptr;
    TmcmImageCtrl* RightImageCtrl1 = nullptr;
    TmcmImageCtrl* LeftNormalImageCtrl1 = nullptr;
    TmcmImageCtrl* RightNormalImageCtrl1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QProgressBar* ProgressBar = nullptr;

    TImageRecord* LeftImage = nullptr;
    TImageRecord* RightImage = nullptr;
    NormalCaseArea LeftArea, RightArea;
    NormalCaseArea LeftReference, RightReference;
    double Factor = 1.0;
    bool ModelMode = false;
    TModelRecord* ChosenModel = nullptr;  // the model of ComboBox1 whose pair is loaded
    bool PairValid = false;     // both images in the base system
    bool WindowsShown = false;  // the window rectangles over the input views
    QRect LeftWindow, RightWindow;  // display pixels of the input views
    // The move/resize frames of the two window rectangles, over the input pictures.
    std::array<MoveResizeFrame*, 2> WindowFrames{};
    int MarkerTop = 16;             // viewport row of the marker lines

    // Steps of the dialog, public for the tests.
    void LoadPair(TImageRecord* left, TImageRecord* right, const ExteriorOrientation* leftE,
                  const ExteriorOrientation* rightE);
    bool ComputeOutputFormat();
    void ShowState();
    bool ReadPrincipalDistance();
    bool ReadDimensions();
    bool CheckImageSize();
    void WindowToArea(int side);
    void ResetWindows();
    void ComboBox1Select(int index);
    void ComboBox3Select(int index);
    void ComboBox4Select(int index);
    void ComboBox2Select(int index);
    void ExtentEdited(int edit);
    void Preview();
    void Create();
    void CreateStereoModel();
    // The marker lines sit at one row of both normal-case views.
    void MoveMarkers(int top);

    const TmcmImage* LeftPreview() const { return previews_[0].get(); }
    const TmcmImage* RightPreview() const { return previews_[1].get(); }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillLists();
    void clearViews(bool input, bool normal);
    void showInput(int side);
    void formClose();
    const ExteriorOrientation& exteriorForCreate(int side) const;
    void connectView(TmcmImageCtrl* view, int pair);
    void zoomPair(int pair, bool in);
    // The frame's bounds laid over the displayed input picture of a side; the frame scaled along.
    void placeWindowBounds(int side);
    void frameChanged(int side, bool finished);

    TMainServices& host_;
    NormalSettingsBackup settings_;
    TNormalOrientationBackup orientations_;
    bool opened_ = false;
    bool closed_ = false;
    ExteriorOrientation baseLeft_, baseRight_;  // the pair in the base system, centres kept
    std::array<std::unique_ptr<TmcmImage>, 2> reduced_;   // shown copies of very large pictures
    std::array<std::unique_ptr<TmcmImage>, 2> previews_;
    // Panning and window editing.
    QPoint pressViewport_;
    std::array<QPoint, 2> pressScroll_{};
    int dragPair_ = -1;
    // Over each input view, a widget of the displayed picture's size holding the frame inside it.
    std::array<QWidget*, 2> windowBounds_{};
    bool markerDrag_ = false;
    int editingExtent_ = -1;
};

// Registers "TNormalImagesForm" with the main window.
void RegisterNormalImagesForm();
