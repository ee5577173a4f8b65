/*
 * Implements the measuring tests' helpers: the fake view's control size, a message answerer, mouse
 * sequences fed straight into a TImageMouse, and camera builders. MessageAnswerer sets the modal
 * hook in its constructor and clears it in Stop, which the destructor also calls, so dialogs are
 * answered only while an answerer is alive.
 */
#include "MeasureTestSupport.h"

#include "MessageForms.h"

#include <QDialog>
#include <QPushButton>

#include <cmath>

#include <gtest/gtest.h>

QSize FakeMouseView::ControlSize() const
{
    const TmcmImage* p = image_->Picture.get();
    // The picture size times the scale, truncated: 800 x 600 at scale 0.5 gives 400 x 300, and a
    // width of 333 at 0.5 gives 166. Without a picture the size is an empty QSize.
    return p ? QSize(int(std::trunc(p->Width() * scale)), int(std::trunc(p->Height() * scale))) : QSize();
}

MessageAnswerer::MessageAnswerer(int result)
{
    SetModalHook([this, result](QDialog& dialog) {
        // The hook treats each modal dialog as a TMessageForm1 and records its lines, joined by
        // newlines, before answering.
        auto& form = static_cast<TMessageForm1&>(dialog);
        texts << form.MessageLines().join(QLatin1Char('\n'));
        // Return presses the default button; a box without one is recorded as a test failure and
        // rejected, so the modal run still ends.
        if (result == Return) {
            if (form.DefaultButtonIndex() < 0) {
                ADD_FAILURE() << "no default button: " << texts.last().toStdString();
                form.reject();
            } else {
                form.Button(form.DefaultButtonIndex())->click();
            }
            return;
        }
        // Any other result clicks the first button whose result matches it.
        for (int i = 0; i < form.ButtonCount(); ++i)
            if (form.ButtonResult(i) == result) {
                form.Button(i)->click();
                return;
            }
    });
}

MessageAnswerer::~MessageAnswerer()
{
    Stop();
}

void MessageAnswerer::Stop()
{
    SetModalHook({});
}

void Click(TImageMouse& mouse, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // The move without buttons comes first, so the mouse holds the click position before the
    // press.
    mouse.MouseMove(Qt::NoButton, modifiers, at);
    mouse.MouseDown(button, button, modifiers, at);
    mouse.MouseUp(button, modifiers, at);
}

void Drag(TImageMouse& mouse, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers, Qt::MouseButton releaseButton)
{
    mouse.MouseMove(Qt::NoButton, modifiers, from);
    mouse.MouseDown(Qt::LeftButton, Qt::LeftButton, modifiers, from);
    // The drag passes through the midpoint: from (10, 10) to (30, 50) it moves to (20, 30), then
    // to (30, 50). The release button may differ from the left button pressed.
    const QPoint mid = (from + to) / 2;
    mouse.MouseMove(Qt::LeftButton, modifiers, mid);
    mouse.MouseMove(Qt::LeftButton, modifiers, to);
    mouse.MouseUp(releaseButton, modifiers, to);
}

void MakeFourMarkCamera(TCameraRecord& camera)
{
    camera.CameraType = 1;
    camera.Interior.TransMode = 3;
    const double nominal[4][2] = {{-50, 50}, {50, 50}, {50, -50}, {-50, -50}};
    for (int i = 0; i < 4; ++i) {
        ImagePointRecord mark;
        SetImagePoint(i + 1, 0, mark, nominal[i][0], nominal[i][1]);
        camera.Fiducials.push_back(mark);
    }
    camera.FiducialCount = 4;
}

void AddDiagonalFiducials(TCameraRecord& camera, int count)
{
    for (int i = 0; i < count; ++i) {
        ImagePointRecord mark;
        SetImagePoint(i + 1, 0, mark, i, i);
        camera.Fiducials.push_back(mark);
    }
}
