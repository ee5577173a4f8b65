#pragma once
// The right-docked zoom images frame: up to eight boxes of enlarged cut-outs around the cursor or a
// point, each following its own image or whichever image reports a position.

#include <QGroupBox>

#include <vector>

#include "FrameRegistry.h"
#include "PanelFrames.h"
#include "ZoomBoxes.h"

class QComboBox;
class QScrollArea;
class QSlider;
class QSpinBox;
class QToolButton;
class QVBoxLayout;
class TZoomPicture;

// One box: its group, combo, picture and collapse shape over the state kept in the frame.
class TImageBox : public QGroupBox {
    Q_OBJECT
public:
    TImageBox(int index, QWidget* parent);
    int Index = 0;
    QComboBox* ComboBox = nullptr;
    TZoomPicture* ImageCtrl = nullptr;
    QWidget* Shape = nullptr;  // the corner shape that collapses and expands the box
    // The image entries of the combo: "Current image" and the project's image numbers.
    void FillImages(int chosenNumber);
    // Square: as high as the scroll box is wide.
    QSize sizeHint() const override;
};

class TFrameZoomImages : public TFrame, public TZoomPointView {
    Q_OBJECT
public:
    TFrameZoomImages(TMainServices& host, QWidget* parent);
    void InitFrame() override;
    void PrepareFrame() override {}
    void RefreshView() override;

    void ShowPoint(const TImageRecord* image, double x, double y) override;
    void mcmIntSpin1Change();
    void IntSpinWindowChange();
    void BrightnessContrastChange();
    void CloseFrame();

    TZoomBoxes& Boxes() { return boxes_; }
    TImageBox* BoxWidget(int i) const { return widgets_[static_cast<size_t>(i)]; }

    QSpinBox* mcmIntSpin1 = nullptr;
    QSpinBox* IntSpinWindow = nullptr;
    QSlider* TrackBar1 = nullptr;
    QSlider* TrackBar2 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showBox(int i);
    void comboChanged(int i);

    TZoomBoxes boxes_;
    std::vector<TImageBox*> widgets_;
    QWidget* boxArea_ = nullptr;
    QVBoxLayout* boxLayout_ = nullptr;
};
