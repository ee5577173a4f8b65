#pragma once
// The contrast bar docked at the bottom: sliders for brightness, contrast, gamma and threshold,
// positive, negative and false-colour tables, histogram stretch and equalisation, a channel choice,
// and storing the adjusted display into the image's bitmap. The display goes through the tables;
// the bitmap stays as it is until Store. Slider moves are coalesced: the latest value is drawn.

#include "FrameRegistry.h"

#include <vector>

class QLabel;
class QSlider;
class QToolButton;
class TChildForm1;
struct TLookupTables;

class TFrameContrast : public TFrame {
    Q_OBJECT
public:
    TFrameContrast(TMainServices& host, QWidget* parent);
    ~TFrameContrast() override;

    void InitFrame() override;

    // Builds the tables of the action (ContrastAction) and shows the current image through them.
    void ApplyLookup(int action);
    void Reset();
    // Asks, then puts the window's display into the image's bitmap. False when nothing was stored.
    bool Store();
    // The channel buttons: 4 all, 1 red, 2 green, 3 blue.
    void SetChannel(int channel);
    int Channel() const;
    // Actions waiting for the coalesced redraw (tests).
    bool Pending() const { return !pending_.empty(); }

    QSlider* TrackBar4 = nullptr;  // contrast
    QSlider* TrackBar5 = nullptr;  // brightness
    QSlider* TrackBar7 = nullptr;  // gamma
    QSlider* TrackBar6 = nullptr;  // threshold
    QLabel* LabelG2 = nullptr;
    QLabel* LabelG1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label9 = nullptr;
    QToolButton* sbLUTpos = nullptr;
    QToolButton* sbLUTneg = nullptr;
    QToolButton* sbLUTcol = nullptr;
    QToolButton* sbHistStretch = nullptr;
    QToolButton* sbHistEqual = nullptr;
    QToolButton* SpeedButton5 = nullptr;  // all channels
    QToolButton* SpeedButton6 = nullptr;  // red
    QToolButton* SpeedButton7 = nullptr;  // green
    QToolButton* SpeedButton8 = nullptr;  // blue
    QToolButton* SpeedButton4 = nullptr;  // reset
    QToolButton* SpeedButton3 = nullptr;  // store
    QToolButton* SpeedButton1 = nullptr;  // close
    QToolButton* SpeedButton2 = nullptr;  // help

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SliderMoved(int action);
    void RunPending();
    void Redisplay();
    void UpdateHints();

    std::vector<int> pending_;
    bool resetting_ = false;
};

// The tables of the contrast bar (one set in the program) and whether the window was adjusted with
// them: the image information frame draws them over its histogram.
const TLookupTables& ContrastLookupTables();
bool WindowUsesContrastTables(const TChildForm1* window);
// Back to the identity and all channels, forgetting the adjusted windows (tests).
void ResetContrastState();
