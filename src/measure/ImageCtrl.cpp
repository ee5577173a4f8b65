/*
 * Shows a borrowed picture in a scroll area, at a set scale or fitted to the viewport, and emits
 * its mouse events as signals carrying display coordinates of the scaled picture. Changing the
 * picture, the scale or the fit runs UpdateRanges, which sizes the scroll bars from ContentSize,
 * and then asks for a repaint. Painting translates by origin minus scroll position, and ToDisplay
 * and ToViewport apply exactly that shift and its inverse. The wheel is passed on to the parent
 * whenever nothing is connected to WheelTurned.
 */
#include "ImageCtrl.h"

#include "ImagePyramid.h"
#include "TmcmImage.h"

#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

TmcmImageCtrl::TmcmImageCtrl(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Tracking lets MouseMoved fire while no button is held.
    viewport()->setMouseTracking(true);
    // The opaque attribute relies on paintEvent filling its whole rectangle with the window colour
    // before anything else.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
}

void TmcmImageCtrl::SetPicture(const TmcmImage* picture, const TImagePyramid* pyramid)
{
    picture_ = picture;
    pyramid_ = pyramid;
    UpdateRanges();
    viewport()->update();
}

double TmcmImageCtrl::Scale() const
{
    // While fitting, the smaller of the two ratios is used so the whole picture shows: a viewport
    // of 400x300 and a picture of 800x400 give min(0.5, 0.75) = 0.5. scale_ is kept but ignored
    // until fit is switched off.
    if (!fit_ || !picture_ || picture_->IsEmpty())
        return scale_;
    const QSize client = viewport()->size();
    return std::min(double(client.width()) / picture_->Width(), double(client.height()) / picture_->Height());
}

void TmcmImageCtrl::SetScale(double scale)
{
    // The negated comparison rejects zero, negative values and NaN alike, leaving the old scale in
    // place.
    if (!(scale > 0.0))
        return;
    scale_ = scale;
    UpdateRanges();
    viewport()->update();
}

void TmcmImageCtrl::SetScaleToFit(bool fit)
{
    fit_ = fit;
    // A fitted picture never exceeds the viewport, so the bars stay off instead of taking room.
    setHorizontalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    UpdateRanges();
    viewport()->update();
}

void TmcmImageCtrl::SetOrigin(QPoint origin)
{
    origin_ = origin;
    viewport()->update();
}

QSize TmcmImageCtrl::ContentSize() const
{
    if (!picture_ || picture_->IsEmpty())
        return {};
    const double s = Scale();
    // Truncation, not rounding: a picture 801 pixels wide at scale 0.5 gives 400.
    return {int(std::trunc(picture_->Width() * s)), int(std::trunc(picture_->Height() * s))};
}

QPoint TmcmImageCtrl::ScrollPosition() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void TmcmImageCtrl::SetScrollPosition(QPoint position)
{
    horizontalScrollBar()->setValue(position.x());
    verticalScrollBar()->setValue(position.y());
}

QPoint TmcmImageCtrl::ScrollRange() const
{
    return {horizontalScrollBar()->maximum(), verticalScrollBar()->maximum()};
}

QPoint TmcmImageCtrl::ToDisplay(QPoint viewportPos) const
{
    // Example: with scroll (100, 0) and origin (10, 10), viewport (0, 0) is display (90, -10);
    // ToViewport takes it back.
    return viewportPos + ScrollPosition() - origin_;
}

QPoint TmcmImageCtrl::ToViewport(QPoint display) const
{
    return display - ScrollPosition() + origin_;
}

void TmcmImageCtrl::UpdateRanges()
{
    // While fitting, the content counts as empty, so both ranges become 0.
    const QSize content = fit_ ? QSize() : ContentSize();
    QSize client = viewport()->size();
    // A picture that fits the control without scroll bars must not keep the bars it had while
    // larger (they would take the room that makes it fit).
    if (const QSize whole = maximumViewportSize(); content.width() <= whole.width() && content.height() <= whole.height())
        client = whole;
    // The range's maximum is content minus client and never negative: content 1000 wide in a
    // client 600 wide scrolls 0..400.
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - client.width()));
    verticalScrollBar()->setRange(0, std::max(0, content.height() - client.height()));
    // A page step of at least 1 keeps the bars valid for a viewport of zero size.
    horizontalScrollBar()->setPageStep(std::max(1, client.width()));
    verticalScrollBar()->setPageStep(std::max(1, client.height()));
}

void TmcmImageCtrl::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    if (!picture_ || picture_->IsEmpty())
        return;
    const QPoint shift = origin_ - ScrollPosition();
    painter.translate(shift);
    // The dirty rectangle is moved into display coordinates and clipped to the picture, so only
    // the visible part is rendered.
    const QRect target = event->rect().translated(-shift);
    const double s = Scale();
    const QSize content = ContentSize();
    RenderPictureView(painter, *picture_, pyramid_, s, target.intersected(QRect(QPoint(0, 0), content)));
    // The overlay is drawn under the same translation, so it works in display coordinates like the
    // mouse signals.
    if (OverlayPainter)
        OverlayPainter(painter);
}

void TmcmImageCtrl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The ranges depend on the viewport size, which is final only after the base class has handled
    // the resize.
    UpdateRanges();
}

void TmcmImageCtrl::mousePressEvent(QMouseEvent* event)
{
    // Positions pass through ToDisplay, so receivers get picture coordinates independent of scroll
    // and origin.
    emit MousePressed(event->button(), event->buttons(), event->modifiers(), ToDisplay(event->position().toPoint()));
}

void TmcmImageCtrl::mouseMoveEvent(QMouseEvent* event)
{
    emit MouseMoved(event->buttons(), event->modifiers(), ToDisplay(event->position().toPoint()));
}

void TmcmImageCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    emit MouseReleased(event->button(), event->buttons(), event->modifiers(), ToDisplay(event->position().toPoint()));
}

void TmcmImageCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit MouseDoubleClicked(ToDisplay(event->position().toPoint()));
}

void TmcmImageCtrl::wheelEvent(QWheelEvent* event)
{
    // Mends a frame's overview picture swallowing the wheel: with nobody zooming, what holds it scrolls.
    if (!isSignalConnected(QMetaMethod::fromSignal(&TmcmImageCtrl::WheelTurned))) {
        event->ignore();
        return;
    }
    // Accepting keeps the parent from scrolling as well.
    event->accept();
    emit WheelTurned(event->angleDelta().y(), event->modifiers(), ToDisplay(event->position().toPoint()));
}

void TmcmImageCtrl::scrollContentsBy(int, int)
{
    // The scroll offset is applied when painting through the translation, so nothing is moved
    // here; the viewport is just repainted.
    viewport()->update();
}
