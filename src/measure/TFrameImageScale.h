#pragma once
// The docked frame "Image scale number": image scale number, GSD and imaging distance from an image
// and an object distance, and a table of results with means and deviations. The arithmetic lives in
// ImageScaleRules.h; the values are one set for the program run, kept when the frame is hidden.

#include "CursorReadout.h"
#include "ImageScaleRules.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QGroupBox;
class QPushButton;
class QTableWidget;
class QToolButton;

class TFrameImageScale : public QWidget, public TImageScaleDistanceView {
    Q_OBJECT
public:
    explicit TFrameImageScale(QWidget* parent = nullptr);
    ~TFrameImageScale() override;

    void InitFrame();
    // The window's measured distance; only with TakeOver set (a click, not a movement).
    void TakeDistance(int mode, double pixelDistance, double imageDistance, double objectDistance);
    // The image windows' read-outs: every movement and click, the clicks flagged.
    void TakeDistance(bool takeOver, int decimals, double s, double sImage, double sObject) override
    {
        TakeOver = takeOver;
        TakeDistance(decimals, s, sImage, sObject);
    }
    void SetPrincipalDistance(double principalDistance);
    void Recompute();
    void ShowTable();

    void CalculateMetricDistanceClick();
    void CalculateScaleClick();
    void CalculateImagingDistanceClick();
    void PickImagePointsClick();
    void PickObjectPointsClick();
    void AddToTableClick();
    void DeleteLastClick();
    void ClearTableClick();

    TImageScaleState State;
    bool TakeOver = false;
    std::function<void()> Closed;

    QLabel* Panel2 = nullptr;
    QToolButton *spFrameHelp = nullptr, *spCloseFrame = nullptr;
    QPushButton* Panel1 = nullptr;
    QGroupBox *GroupBox5 = nullptr, *GroupBox1 = nullptr, *GroupBox2 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr,
              *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr, *Edit9 = nullptr;
    QToolButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr, *SpeedButton4 = nullptr,
                *SpeedButton5 = nullptr, *SpeedButton6 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QLabel *Label3 = nullptr, *Label5 = nullptr;
    QLabel* LabelPrincipalDistance = nullptr;  // names the value of Edit8

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool pickTwo(const QString& title, const QStringList& numbers, int& first, int& second);
    // Each column half the grid's width less 20.
    void fitColumns();
};

// The frame while it is shown (nil otherwise): the image windows hand it their measured distances.
TFrameImageScale* VisibleImageScaleFrame();
