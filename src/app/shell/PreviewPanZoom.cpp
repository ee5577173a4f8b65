/*
 * Gives a TmcmImageCtrl drag-to-pan, wheel zoom and right-click reset through its mouse signals.
 * ZoomPreview and ResetPreview can also be called directly.
 */
#include "PreviewPanZoom.h"

#include <QObject>
#include <QPoint>

#include "ImageCtrl.h"

namespace {

// Drag state in viewport coordinates: the display coordinates of the signals move with the origin.
class TPreviewPanZoomHandler : public QObject {
public:
    // Parenting to the view deletes the handler together with the view, so the handler needs no
    // other owner.
    explicit TPreviewPanZoomHandler(TmcmImageCtrl* view) : QObject(view), view_(view)
    {
        connect(view, &TmcmImageCtrl::MousePressed, this,
                [this](Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint display) {
                    if (button != Qt::LeftButton)
                        return;
                    dragging_ = true;
                    // Stores viewport coordinates because display coordinates move with the origin
                    // during the drag.
                    dragStart_ = view_->ToViewport(display);
                    dragOrigin_ = view_->Origin();
                });
        connect(view, &TmcmImageCtrl::MouseMoved, this, [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint display) {
            if (dragging_ && (buttons & Qt::LeftButton))
                view_->SetOrigin(dragOrigin_ + (view_->ToViewport(display) - dragStart_));
        });
        connect(view, &TmcmImageCtrl::MouseReleased, this,
                [this](Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint) {
                    if (button == Qt::LeftButton)
                        dragging_ = false;
                    else if (button == Qt::RightButton)
                        ResetPreview(view_);
                });
        connect(view, &TmcmImageCtrl::WheelTurned, this,
                [this](int delta, Qt::KeyboardModifiers, QPoint) { ZoomPreview(view_, delta); });
    }

private:
    TmcmImageCtrl* view_;
    bool dragging_ = false;
    QPoint dragStart_;
    QPoint dragOrigin_;
};

}  // namespace

void AttachPreviewPanZoom(TmcmImageCtrl* view)
{
    new TPreviewPanZoomHandler(view);
}

// A zero delta is ignored. Fitting is switched off first, then a scale of 2 becomes 2.4 for a
// positive delta and about 1.667 for a negative one.
void ZoomPreview(TmcmImageCtrl* view, int delta)
{
    if (delta == 0)
        return;
    const double scale = view->Scale();
    view->SetScaleToFit(false);
    view->SetScale(delta > 0 ? scale * kPreviewZoomStep : scale / kPreviewZoomStep);
}

void ResetPreview(TmcmImageCtrl* view)
{
    view->SetOrigin(QPoint());
    view->SetScaleToFit(true);
}
