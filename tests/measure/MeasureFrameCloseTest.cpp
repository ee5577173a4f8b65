// The measuring frames' close controls: the "x" of the title row (hint "Close"), the "Close" beside
// it and, where the frame has one, the closing button below; each closes the frame.
#include "FrameImageMeas.h"
#include "ProgramState.h"
#include "TFrameEdgeMeas.h"
#include "TFrameGCPMeas.h"
#include "TFrameInterior.h"
#include "TFrameObjectMeas.h"

#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One frame under test: a name for the trace, a factory that builds it, and the texts its close
// controls must show.
struct CloseCase {
    const char* name;
    // Makes the frame and hands back its close controls; closed() tells whether it closed.
    std::function<std::unique_ptr<QWidget>(std::vector<QAbstractButton*>& controls, std::function<bool()>& closed)>
        make;
    std::vector<QString> texts;  // the controls' texts, in the order handed back
};

// Counts calls of the frame's Closed callback. closed() reports whether any call came since the
// last check and resets the count, so each control on the same frame is judged on its own.
template <typename Frame>
std::unique_ptr<QWidget> closedByCallback(std::unique_ptr<Frame> frame, std::function<bool()>& closed)
{
    // Shared, because the counter must outlive the frame's callback and the closed() lambda held
    // by the caller.
    auto count = std::make_shared<int>(0);
    frame->Closed = [count] { ++*count; };
    closed = [count] {
        const bool was = *count > 0;
        *count = 0;
        return was;
    };
    return frame;
}

TEST(MeasureFrameClose, EveryCloseControlClosesTheFrame)
{
    const QString x = QStringLiteral("x"), close = QStringLiteral("Close");
    const CloseCase cases[] = {
        {"Image measurement",
         [](auto& controls, auto& closed) {
             auto frame = std::make_unique<TFrameImageMeas>();
             controls = {frame->Panel4, frame->spCloseFrame};
             TFrameImageMeas* f = frame.get();
             // This frame is judged by visibility instead: closing hides it, and closed() shows it
             // again so the next control starts from a visible frame.
             closed = [f] {
                 const bool hidden = !f->isVisible();
                 f->show();
                 return hidden;
             };
             return std::unique_ptr<QWidget>(std::move(frame));
         },
         {close, x}},
        {"Object point measurement",
         [](auto& controls, auto& closed) {
             auto frame = std::make_unique<TFrameObjectMeas>();
             controls = {frame->Panel4, frame->spCloseFrame};
             return closedByCallback(std::move(frame), closed);
         },
         {close, x}},
        {"Interior orientation",
         [](auto& controls, auto& closed) {
             auto frame = std::make_unique<TFrameInterior>();
             // This frame has a third control, the Abort button below.
             controls = {frame->Panel3, frame->spCloseFrame, frame->BitBtn2};
             return closedByCallback(std::move(frame), closed);
         },
         {close, x, QStringLiteral("Abort")}},
        {"Control point measurement",
         [](auto& controls, auto& closed) {
             auto frame = std::make_unique<TFrameGCPMeas>();
             controls = {frame->Panel4, frame->spCloseFrame};
             return closedByCallback(std::move(frame), closed);
         },
         {close, x}},
        {"Contour measurement",
         [](auto& controls, auto& closed) {
             auto frame = std::make_unique<TFrameEdgeMeas>();
             controls = {frame->Panel4, frame->spCloseFrame, frame->BitBtn1};
             return closedByCallback(std::move(frame), closed);
         },
         {close, x, close}},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Program state is reset for each case so frames do not see one another's state.
        ResetProgramState();
        std::vector<QAbstractButton*> controls;
        std::function<bool()> closed;
        std::unique_ptr<QWidget> frame = c.make(controls, closed);
        // Shown first, so the visibility check for the image frame can see the click hide it.
        frame->show();
        ASSERT_EQ(controls.size(), c.texts.size());
        for (size_t i = 0; i < controls.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(controls[i]);
            EXPECT_EQ(controls[i]->text(), c.texts[i]);
            // Only the "x" controls are also checked for the "Close" hint.
            if (c.texts[i] == x)
                EXPECT_EQ(controls[i]->toolTip(), close);
            // Each click must close the frame; closed() resets, so one closing cannot count for a
            // later control.
            QTest::mouseClick(controls[i], Qt::LeftButton);
            EXPECT_TRUE(closed());
        }
    }
    // Reset again so later tests do not inherit the last frame's state.
    ResetProgramState();
}

}  // namespace
