#pragma once
// Shared pieces of the measuring tests: a fake window view for the headless mouse dispatch, a
// picture maker and a message-box answerer.
#include "CameraRecord.h"
#include "ImageMouse.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "PictureMakers.h"
#include "TmcmImage.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Fiducial marks 1..count of the camera at (i, i), i = 0..count-1.
void AddDiagonalFiducials(TCameraRecord& camera, int count);
// An analogue camera (affine marks) with four fiducial marks at the corners of a 100 mm square.
void MakeFourMarkCamera(TCameraRecord& camera);

class FakeMouseView : public TImageMouseView {
public:
    explicit FakeMouseView(TImageRecord* image) : image_(image) {}
    double Scale() const override { return scale; }
    QSize ControlSize() const override;
    QSize ClientSize() const override { return client; }
    QPoint ScrollPosition() const override { return scroll; }
    void SetScrollPosition(QPoint p) override { scroll = p; }
    TImageRecord* Image() const override { return image_; }
    const TmcmImage* DisplayedBitmap() const override { return image_->Picture.get(); }
    TmcmImage* BitmapForDrawing() override { return image_->Picture.get(); }
    TmcmImage* BitmapForPencil() override { return image_->Picture.get(); }
    void BitmapChanged(const QRect& pixels) override { changed |= pixels; }
    void ZoomStep(int direction, double, double) override { zoomSteps.push_back(direction); }
    void ZoomAtPoint(bool absolute, double s, double x, double y) override
    {
        zooms.push_back({absolute ? 1.0 : 0.0, s, x, y});
    }
    void Repaint() override { ++repaints; }
    void ApplyCursor(TModeCursor c, bool hidden, bool) override
    {
        cursor = c;
        cursorHidden = hidden;
    }
    bool OpenZoomWindow(ImagePointRecord& p) override
    {
        ++zoomWindows;
        if (pick)
            p = *pick;
        return pick != nullptr;
    }
    void MoveScreenCursor(QPoint d) override { screenCursor = d; }
    void ShowPopup(TModePopup p, QPoint) override { popups.push_back(p); }
    void RefreshCaption() override {}

    double scale = 1.0;
    QSize client{400, 300};
    QPoint scroll;
    QRect changed;
    std::vector<int> zoomSteps;
    std::vector<std::array<double, 4>> zooms;
    int repaints = 0;
    TModeCursor cursor = TModeCursor::Default;
    bool cursorHidden = false;
    int zoomWindows = 0;
    const ImagePointRecord* pick = nullptr;
    QPoint screenCursor{-1, -1};
    std::vector<TModePopup> popups;

private:
    TImageRecord* image_;
};

// Answers every message box with the button of the result (Return: the box's default button, as the
// Return key) and keeps the texts shown, until Stop or the end of its scope.
class MessageAnswerer {
public:
    static constexpr int Return = -1;
    explicit MessageAnswerer(int result);
    ~MessageAnswerer();
    void Stop();
    QStringList texts;
};

// A left click (press and release) at a display position.
void Click(TImageMouse& mouse, QPoint at, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A drag with the left button from one display position to another.
void Drag(TImageMouse& mouse, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
          Qt::MouseButton releaseButton = Qt::LeftButton);
