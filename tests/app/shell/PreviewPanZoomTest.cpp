// The dialogs' picture previews: a drag over several mouse moves keeps the picture under the mouse,
// a right-button release fits it back, the wheel zooms by 1.2 per step both ways.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include "AppTestSupport.h"
#include "ImageCtrl.h"
#include "PreviewPanZoom.h"
#include "TmcmImage.h"

namespace {

void previewMouse(TmcmImageCtrl& view, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QWidget* port = view.viewport();
    QMouseEvent event(type, QPointF(at), QPointF(port->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(port, &event);
}

void previewWheel(QWidget& target, QPoint at, int delta)
{
    QWheelEvent event(QPointF(at), QPointF(target.mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &event);
}

}  // namespace

TEST(PreviewPanZoom, DragResetAndWheel)
{
    AppEnvironment environment;
    TmcmImage picture(400, 300, IF_GREY8);
    ASSERT_FALSE(picture.IsEmpty());
    TmcmImageCtrl view;
    view.resize(200, 150);
    view.SetPicture(&picture);
    view.SetScaleToFit(true);
    AttachPreviewPanZoom(&view);
    view.show();
    QApplication::processEvents();
    const double fitted = view.Scale();
    ASSERT_GT(fitted, 0.0);

    // Three moves of one drag: the origin follows the mouse, not the last step only.
    previewMouse(view, QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
    previewMouse(view, QEvent::MouseMove, {60, 55}, Qt::NoButton, Qt::LeftButton);
    previewMouse(view, QEvent::MouseMove, {70, 62}, Qt::NoButton, Qt::LeftButton);
    previewMouse(view, QEvent::MouseMove, {80, 70}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(view.Origin(), QPoint(30, 20));
    previewMouse(view, QEvent::MouseButtonRelease, {80, 70}, Qt::LeftButton, Qt::NoButton);
    // Moving without a button no longer pans.
    previewMouse(view, QEvent::MouseMove, {10, 10}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(view.Origin(), QPoint(30, 20));

    // Away from the user zooms in, towards the user back out; the view leaves fit mode.
    previewWheel(*view.viewport(), {20, 20}, 120);
    EXPECT_FALSE(view.ScaleToFit());
    EXPECT_NEAR(view.Scale(), fitted * 1.2, 1e-12);
    previewWheel(*view.viewport(), {20, 20}, -120);
    previewWheel(*view.viewport(), {20, 20}, -120);
    EXPECT_NEAR(view.Scale(), fitted / 1.2, 1e-12);

    previewMouse(view, QEvent::MouseButtonPress, {20, 20}, Qt::RightButton, Qt::RightButton);
    previewMouse(view, QEvent::MouseButtonRelease, {20, 20}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(view.Origin(), QPoint());
    EXPECT_TRUE(view.ScaleToFit());
    EXPECT_NEAR(view.Scale(), fitted, 1e-12);
}
