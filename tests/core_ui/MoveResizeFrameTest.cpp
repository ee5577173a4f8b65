/*
 * Tests MoveResizeFrame, a child widget that the mouse drags to move or resize a rectangle inside
 * its parent, and the free functions FrameGripAt, MoveFrameRect and ResizeFrameRect, which pick
 * the grip under a point and compute the new rectangle. The widget tests build a 400x300 parent
 * holding a 100x80 frame at 100,100. They drive it with synthetic press, move, move, release
 * sequences, then check FrameRect and count the Moving, Moved, Resizing and Resized signals with
 * QSignalSpy. The rules test calls the free functions directly with 100x100 bounds and a minimum
 * size of 16.
 */
#include <gtest/gtest.h>

#include "MoveResizeFrame.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWidget>

namespace {

// Sends a left-button drag to the frame, the points given in its parent's coordinates; local
// positions are taken from the frame's geometry at each step, as a real pointer would see them.
void moveFrameDrag(MoveResizeFrame& frame, QPoint fromParent, QPoint toParent)
{
    // The parent point is mapped into the frame's local coordinates at each call. After the frame
    // has moved on the first move event, the same parent point therefore gives a different local
    // position, as a real pointer would.
    auto send = [&frame](QEvent::Type type, QPoint inParent, Qt::MouseButton button, Qt::MouseButtons held) {
        const QPointF local = frame.mapFromParent(inParent);
        QMouseEvent e(type, local, frame.mapToGlobal(local), button, held, Qt::NoModifier);
        QApplication::sendEvent(&frame, &e);
    };
    send(QEvent::MouseButtonPress, fromParent, Qt::LeftButton, Qt::LeftButton);
    // Two steps, so that the second move is computed after the frame already moved once.
    send(QEvent::MouseMove, (fromParent + toParent) / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, toParent, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, toParent, Qt::LeftButton, Qt::NoButton);
}

// The frame is a Qt child of parent, so parent owns and deletes it when the fixture is destroyed.
struct MoveFrameFixture {
    QWidget parent;
    MoveResizeFrame* frame;
    MoveFrameFixture()
    {
        parent.resize(400, 300);
        frame = new MoveResizeFrame(&parent);
        // The frame covers 100..199 by 100..179, well inside the 400x300 parent, so the first
        // drags in each test are not clamped.
        frame->SetFrameRect(QRect(100, 100, 100, 80));
        frame->show();
        parent.show();
    }
};

TEST(MoveResizeFrame, DragInsideMovesAndReportsTheNewRectangle)
{
    MoveFrameFixture f;
    QSignalSpy moving(f.frame, &MoveResizeFrame::Moving);
    QSignalSpy moved(f.frame, &MoveResizeFrame::Moved);
    QSignalSpy resized(f.frame, &MoveResizeFrame::Resized);
    // Grabbed at 130,120, away from every grip, and dropped at 160,90. The offset of +30,-30 moves
    // the top-left corner from 100,100 to 130,70 without changing the size. Moving fires once per
    // move event, so twice, and Moved fires once.
    moveFrameDrag(*f.frame, QPoint(130, 120), QPoint(160, 90));
    EXPECT_EQ(f.frame->FrameRect(), QRect(130, 70, 100, 80));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toRect(), QRect(130, 70, 100, 80));
    EXPECT_EQ(moving.count(), 2);
    EXPECT_EQ(resized.count(), 0);
}

TEST(MoveResizeFrame, HandlesResizeOnlyTheEdgesTheyHold)
{
    MoveFrameFixture f;
    QSignalSpy resizing(f.frame, &MoveResizeFrame::Resizing);
    QSignalSpy resized(f.frame, &MoveResizeFrame::Resized);
    QSignalSpy moved(f.frame, &MoveResizeFrame::Moved);
    // Bottom-right corner handle: the top-left corner stays.
    moveFrameDrag(*f.frame, QPoint(198, 178), QPoint(238, 198));
    EXPECT_EQ(f.frame->FrameRect(), QRect(100, 100, 140, 100));
    // Left edge middle: only the left edge moves.
    moveFrameDrag(*f.frame, QPoint(102, 150), QPoint(82, 150));
    EXPECT_EQ(f.frame->FrameRect(), QRect(80, 100, 160, 100));
    EXPECT_EQ(resized.count(), 2);
    // Only a lower bound is checked, since the test does not pin how many intermediate updates a
    // drag reports.
    EXPECT_GE(resizing.count(), 2);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(resized.at(1).at(0).toRect(), QRect(80, 100, 160, 100));
}

TEST(MoveResizeFrame, DragsStopAtTheParentAndAtTheMinimumSize)
{
    MoveFrameFixture f;
    // The offset of +450,-340 would put the frame at 550,-240. The move stops at the right limit
    // (400 - 100 = 300) and the top limit (0), and the size stays 100x80.
    moveFrameDrag(*f.frame, QPoint(150, 140), QPoint(600, -200));
    EXPECT_EQ(f.frame->FrameRect(), QRect(300, 0, 100, 80));
    // Top-left handle dragged past the opposite corner keeps the minimum size.
    moveFrameDrag(*f.frame, QPoint(302, 2), QPoint(500, 200));
    EXPECT_EQ(f.frame->FrameRect(),
              QRect(400 - MoveResizeFrame::MinimumSize, 80 - MoveResizeFrame::MinimumSize,
                    MoveResizeFrame::MinimumSize, MoveResizeFrame::MinimumSize));
}

TEST(MoveResizeFrame, RectangleSetFromCodeIsClampedAndSilent)
{
    MoveFrameFixture f;
    QSignalSpy moved(f.frame, &MoveResizeFrame::Moved);
    // The rectangle hangs over the right and top edges. It is shifted inside the parent with its
    // size kept, which gives 300,0.
    f.frame->SetFrameRect(QRect(350, -20, 100, 50));
    EXPECT_EQ(f.frame->FrameRect(), QRect(300, 0, 100, 50));
    // A rectangle larger than the parent is cut down to the parent's full area.
    f.frame->SetFrameRect(QRect(-10, -10, 900, 900));
    EXPECT_EQ(f.frame->FrameRect(), QRect(0, 0, 400, 300));
    f.frame->SetFrameRect(QRect(10, 10, 20, 20));
    f.frame->ResetToParent();
    EXPECT_EQ(f.frame->FrameRect(), QRect(0, 0, 400, 300));
    // None of the rectangles set from code emit Moved.
    EXPECT_EQ(moved.count(), 0);
}

TEST(MoveResizeFrame, RectangleRules)
{
    const QRect bounds(0, 0, 100, 100);
    struct Case {
        FrameGrip grip;
        int dx, dy;
        QRect expected;
    } cases[] = {
        {FrameGrip::Right, 500, 0, QRect(10, 10, 90, 20)},
        {FrameGrip::Bottom, 0, -500, QRect(10, 10, 20, 16)},
        {FrameGrip::TopLeft, -50, -50, QRect(0, 0, 30, 30)},
        {FrameGrip::TopRight, 5, 2, QRect(10, 12, 25, 18)},
        {FrameGrip::TopRight, 0, 9, QRect(10, 14, 20, 16)},  // the top stops at the minimum height
        {FrameGrip::BottomLeft, 4, 4, QRect(14, 10, 16, 24)},
        {FrameGrip::Top, 3, 0, QRect(10, 10, 20, 20)},  // horizontal motion is ignored by a top grip
    };
    // Worked cases on 10,10,20,20 within 0..100: Right +500 stops at the bounds, giving width 90.
    // Bottom -500 stops at the minimum height of 16. TopLeft -50,-50 stops at 0,0, giving 30x30.
    // TopRight +5,+2 widens the frame to 25 and lowers the top to 12, giving height 18.
    for (const Case& c : cases)
        EXPECT_EQ(ResizeFrameRect(QRect(10, 10, 20, 20), c.grip, c.dx, c.dy, bounds, 16), c.expected)
            << int(c.grip);
    // 10-30 clamps to 0 and 10+95 = 105 clamps to 100-20 = 80. The size is kept.
    EXPECT_EQ(MoveFrameRect(QRect(10, 10, 20, 20), -30, 95, bounds), QRect(0, 80, 20, 20));
    // A frame wider than the bounds is placed at 0 and cut to the bounds' width of 100.
    EXPECT_EQ(MoveFrameRect(QRect(10, 10, 200, 20), 5, 0, bounds), QRect(0, 10, 100, 20));

    // With a grip margin of 7, the points near both edges of a corner pick that corner. Points
    // near one edge pick the side grip only near its middle: 50,2 is Top, while 30,2 is still
    // Move.
    const QSize s(100, 60);
    EXPECT_EQ(FrameGripAt(s, QPoint(1, 1), 7), FrameGrip::TopLeft);
    EXPECT_EQ(FrameGripAt(s, QPoint(50, 2), 7), FrameGrip::Top);
    EXPECT_EQ(FrameGripAt(s, QPoint(98, 58), 7), FrameGrip::BottomRight);
    EXPECT_EQ(FrameGripAt(s, QPoint(3, 30), 7), FrameGrip::Left);
    EXPECT_EQ(FrameGripAt(s, QPoint(30, 2), 7), FrameGrip::Move);
    EXPECT_EQ(FrameGripAt(s, QPoint(50, 30), 7), FrameGrip::Move);
    // x = 100 lies outside the 100-wide size, so no grip applies.
    EXPECT_EQ(FrameGripAt(s, QPoint(100, 30), 7), FrameGrip::None);
}

}  // namespace
