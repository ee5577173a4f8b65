#pragma once
// The zoom window: a magnified square of an image window's picture around the cursor, a cross to
// place a measurement under, brightness, contrast, channel views, factor, wheel and arrow buttons.
// A click picks the pixel position under the cross and closes the window. The arithmetic lives in
// ZoomWindowRules.h.

#include "ImagePoints.h"
#include "Utilities.h"  // TColor
#include "ZoomWindowRules.h"

#include <QDialog>

#include <memory>

class QTimer;
class QToolButton;
class TChildForm1;
class TImageMouse;
class TmcmImage;

class TZoomForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TZoomForm1(QWidget* parent = nullptr);
    ~TZoomForm1() override;

    // Cuts the view of the source around pixel (cx, cy) and centres the form on the screen position.
    void ShowZoomAround(const TmcmImage* source, int cx, int cy, QPoint screen);
    void MoveZoomView(int dx, int dy);
    void UpdateZoomCaption();
    // The keys of the key table by their codes (ZoomKeyCode), with Shift.
    void HandleZoomKey(int code, bool shift);
    // A move of the cross to a view position and a click there.
    void CrossMoved(QPoint at);
    void CrossClicked(QPoint at);
    void WheelTurned(int delta);

    double Z = 4.0;
    TZoomView View;
    TColor CrossColor = 0x0000FF;
    QString ZoomViewText;
    ImagePointRecord Picked;  // under the cross
    ImagePointRecord Result;  // at the click
    QPoint Cross{-1, -1};     // view position of the cross; (-1, -1) none
    int Tag = 0;              // 1 after a pick
    int ZoomBrightness = 0;
    int ZoomContrast = 0;
    // The read-outs of the image window follow the cross (its scale converts to display positions).
    TImageMouse* Readouts = nullptr;
    double ReadoutScale = 1.0;

    const TmcmImage& ViewImage() const { return *view_; }
    const TmcmImage& CopyImage() const { return *copy_; }

    QWidget* ZoomImage = nullptr;  // the view with the cross
    QToolButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr,
                *SpeedButton4 = nullptr;
    QTimer* Timer1 = nullptr;
    QToolButton* HeldButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void arrowClicked(QToolButton* button);
    void adjustView();
    TColor colourUnderCross(QPoint at) const;

    const TmcmImage* source_ = nullptr;
    std::unique_ptr<TmcmImage> view_;
    std::unique_ptr<TmcmImage> copy_;
    QPoint screen_;
};

// The image window's zoom window: factor of ZoomFactor, cross in the CursorSymbol colour, cut around
// the cursor pixel, shown modally; the window is repainted afterwards. True with a picked position
// (pixel coordinates).
bool OpenZoomWindowFor(TZoomForm1& form, TChildForm1& window, ImagePointRecord& picked);
// Makes the program's one zoom window as a child of the owner and lets the image windows open it;
// it goes with the owner.
void InstallZoomWindow(QWidget* owner);
