#pragma once
// The "Image transformation" frame: the current image transformed by a hand-set plane
// transformation into a preview, a new project image or a stack of new images. The state of
// ImageTransformation.h is kept between openings; the frame maps its controls onto it.

#include <QWidget>

#include <array>
#include <functional>

#include "ImageTransformation.h"
#include "ProjectBound.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TImageRecord;
class TMainServices;

// The state kept for the program run.
ImageTransState& ImageTransFrameState();

class TFrameImageTrans : public QWidget {
    Q_OBJECT
public:
    TFrameImageTrans(TMainServices& host, QWidget* parent);
    ~TFrameImageTrans() override;

    void InitFrame();
    void PrepareFrame();
    void ShowSettings();
    void ShowParameters();
    bool ReadParameters();
    // The project closes: its images go from the frame (their records are about to be freed).
    void DropProject();
    // A record about to be freed: the source image going leaves the frame without source.
    void ForgetRecord(const TFreedRecord& freed);

    TImageRecord* SourceImage = nullptr;
    ImageTransArea Area;
    std::function<void()> Closed;  // the dock hides the frame

    QLabel* Panel1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* PreviewImageCtrl = nullptr;
    QLabel* Label3 = nullptr;   // resampling
    QLabel* Label30 = nullptr;  // kind
    QLineEdit* Edit11 = nullptr;  // rotation
    QLineEdit* Edit12 = nullptr;  // scale
    QToolButton* SpeedButton1 = nullptr;  // +90
    QToolButton* SpeedButton2 = nullptr;  // -90
    QToolButton* SpeedButton3 = nullptr;  // mirror rows
    QToolButton* SpeedButton4 = nullptr;  // mirror columns
    QLabel* Label17 = nullptr;
    QLabel* Label18 = nullptr;
    QPushButton* Button1 = nullptr;  // Reset
    // Edit1, Edit2, Edit7, Edit9, Edit13, Edit15, Edit17 (X) and Edit3, Edit4, Edit8, Edit10, Edit14,
    // Edit16, Edit18 (Y), row by row.
    std::array<QLineEdit*, 7> EditX{};
    std::array<QLineEdit*, 7> EditY{};
    std::array<QLabel*, 7> LabelX{};
    std::array<QLabel*, 7> LabelY{};
    QLineEdit* Edit5 = nullptr;  // A1
    QLineEdit* Edit6 = nullptr;  // A2
    QSpinBox* mcmIntSpin1 = nullptr;
    QSpinBox* mcmIntSpin2 = nullptr;
    QSpinBox* UpDown1 = nullptr;
    QSpinBox* UpDown2 = nullptr;
    int UpDownPosition[2] = {0, 0};  // the up-downs' positions before their next step
    QPushButton* ButtonPreview = nullptr;
    QPushButton* ButtonCreate = nullptr;
    QPushButton* ButtonStack = nullptr;
    QToolButton* spCloseFrame = nullptr;
    QPushButton* ButtonClose = nullptr;  // "Close" under the frame

    void Label30Click();
    void Label3Click();
    void Edit11KeyUp();
    void SpeedButtonClick(int button);
    void Button1Click();
    void Edit1KeyUp();
    void UpDownChanged(int which, int position);
    void ButtonPreviewClick();
    void ButtonCreateClick();
    void ButtonStackClick();
    void CloseFrame();

private:
    bool prepareRun(bool checkData);
    TMainServices& host_;
    int resamplingShown_ = -1;
};

// Registers "FrameImageTrans" with the main window.
void RegisterImageTransFrames();
