/*
 * Keeps a child rectangle over a parent widget and lets the mouse move it or drag its handles,
 * always clamped to the parent. The three free functions do the geometry and hold no state:
 * FrameGripAt picks the part under the pointer, and MoveFrameRect and ResizeFrameRect work out the
 * new rectangle. MoveResizeFrame calls them from its mouse handlers. A press records the grip, the
 * pointer and the rectangle; each move recomputes from that press state and emits Moving or
 * Resizing. A release clears the grip and emits Moved or Resized only when the rectangle changed.
 */
#include "MoveResizeFrame.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

QRect MoveFrameRect(const QRect& start, int dx, int dy, const QRect& bounds)
{
    // The size is cut to the bounds first, so each clamp below keeps its low limit at or under its
    // high one. Example: bounds (0,0,100,80) and start (90,10,30,20) with dx 0 give x = clamp(90,
    // 0, 70) = 70.
    const int w = std::min(start.width(), bounds.width());
    const int h = std::min(start.height(), bounds.height());
    const int x = std::clamp(start.left() + dx, bounds.left(), bounds.left() + bounds.width() - w);
    const int y = std::clamp(start.top() + dy, bounds.top(), bounds.top() + bounds.height() - h);
    return QRect(x, y, w, h);
}

QRect ResizeFrameRect(const QRect& start, FrameGrip grip, int dx, int dy, const QRect& bounds, int minSize)
{
    // Edges as exclusive right/bottom so that sizes are plain differences.
    int left = start.left();
    int top = start.top();
    int right = start.left() + start.width();
    int bottom = start.top() + start.height();
    const int bRight = bounds.left() + bounds.width();
    const int bBottom = bounds.top() + bounds.height();
    const bool holdsLeft = grip == FrameGrip::TopLeft || grip == FrameGrip::Left || grip == FrameGrip::BottomLeft;
    const bool holdsRight = grip == FrameGrip::TopRight || grip == FrameGrip::Right || grip == FrameGrip::BottomRight;
    const bool holdsTop = grip == FrameGrip::TopLeft || grip == FrameGrip::Top || grip == FrameGrip::TopRight;
    const bool holdsBottom =
        grip == FrameGrip::BottomLeft || grip == FrameGrip::Bottom || grip == FrameGrip::BottomRight;
    // A minimum larger than the bounds would leave no valid position; the bounds win.
    const int minW = std::min(minSize, bounds.width());
    const int minH = std::min(minSize, bounds.height());
    // Each edge's clamp range is kept non-empty by max or min. Example: bounds 0..100, start
    // (10,10,50,50) held Left with dx +100 gives left = clamp(110, 0, 44) = 44, so the width stops
    // at minW = 16.
    if (holdsLeft)
        left = std::clamp(left + dx, bounds.left(), std::max(bounds.left(), right - minW));
    if (holdsRight)
        right = std::clamp(right + dx, std::min(bRight, left + minW), bRight);
    if (holdsTop)
        top = std::clamp(top + dy, bounds.top(), std::max(bounds.top(), bottom - minH));
    if (holdsBottom)
        bottom = std::clamp(bottom + dy, std::min(bBottom, top + minH), bBottom);
    return QRect(left, top, right - left, bottom - top);
}

FrameGrip FrameGripAt(const QSize& size, const QPoint& p, int handleSize)
{
    const int w = size.width();
    const int h = size.height();
    if (p.x() < 0 || p.y() < 0 || p.x() >= w || p.y() >= h)
        return FrameGrip::None;
    // Column and row bands: 0 at the start, 1 around the middle, 2 at the end, -1 elsewhere.
    auto band = [handleSize](int v, int extent) {
        // Example with handleSize 7 and extent 100: v below 7 is band 0, v from 93 is band 2, and
        // 46..54 is band 1. That is one pixel wider on each side than the middle handle paintEvent
        // draws at 46..52.
        if (v < handleSize)
            return 0;
        if (v >= extent - handleSize)
            return 2;
        const int mid = extent / 2;
        if (v >= mid - handleSize / 2 - 1 && v <= mid + handleSize / 2 + 1)
            return 1;
        return -1;
    };
    const int col = band(p.x(), w);
    const int row = band(p.y(), h);
    static constexpr FrameGrip grips[3][3] = {
        {FrameGrip::TopLeft, FrameGrip::Top, FrameGrip::TopRight},
        {FrameGrip::Left, FrameGrip::Move, FrameGrip::Right},
        {FrameGrip::BottomLeft, FrameGrip::Bottom, FrameGrip::BottomRight},
    };
    // The centre cell and any point between handles fall to Move, so only the eight handles
    // resize. Example: (50,3) in a 100-wide frame is column 1, row 0, which gives Top.
    if (col < 0 || row < 0 || (col == 1 && row == 1))
        return FrameGrip::Move;
    return grips[row][col];
}

MoveResizeFrame::MoveResizeFrame(QWidget* parent) : QWidget(parent)
{
    // Qt paints no background for the frame, so paintEvent draws only the lines and handles over
    // the parent's picture. Mouse tracking lets moves without a button update the cursor.
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    hide();
    ResetToParent();
}

QRect MoveResizeFrame::ParentBounds() const
{
    // The parent's rect is in the same coordinates as this widget's geometry. Without a parent the
    // frame's own size is the limit.
    return parentWidget() ? parentWidget()->rect() : QRect(QPoint(0, 0), size());
}

void MoveResizeFrame::SetFrameRect(const QRect& r)
{
    // normalized() turns a rectangle with negative width or height around. A zero offset only
    // clamps it into the parent.
    setGeometry(MoveFrameRect(r.normalized(), 0, 0, ParentBounds()));
}

void MoveResizeFrame::ResetToParent()
{
    setGeometry(ParentBounds());
}

void MoveResizeFrame::SetHandleColor(const QColor& c)
{
    handleColor_ = c;
    update();
}

void MoveResizeFrame::SetFrameColor(const QColor& c)
{
    frameColor_ = c;
    update();
}

QPoint MoveResizeFrame::PointerInParent(const QMouseEvent* event) const
{
    // Parent coordinates stay fixed while the frame moves under the pointer during a drag;
    // frame-local positions would shift with every step.
    return mapToParent(event->position().toPoint());
}

void MoveResizeFrame::UpdateCursor(FrameGrip grip)
{
    switch (grip) {
    case FrameGrip::TopLeft:
    case FrameGrip::BottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case FrameGrip::TopRight:
    case FrameGrip::BottomLeft:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case FrameGrip::Top:
    case FrameGrip::Bottom:
        setCursor(Qt::SizeVerCursor);
        break;
    case FrameGrip::Left:
    case FrameGrip::Right:
        setCursor(Qt::SizeHorCursor);
        break;
    case FrameGrip::Move:
        setCursor(Qt::SizeAllCursor);
        break;
    case FrameGrip::None:
        unsetCursor();
        break;
    }
}

void MoveResizeFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    // A dark line under the light one keeps the frame visible on bright and dark pictures alike.
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    p.drawRect(r.adjusted(1, 1, -2, -2));
    p.setPen(QPen(frameColor_, 1, Qt::DashLine));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const int hs = HandleSize;
    // Handles sit at the start, middle and end of each side. The centre cell is skipped, matching
    // the Move centre in FrameGripAt. A drawn rectangle covers one pixel more than its size, so hs
    // - 1 gives handles hs pixels wide.
    const int xs[3] = {0, (r.width() - hs) / 2, r.width() - hs};
    const int ys[3] = {0, (r.height() - hs) / 2, r.height() - hs};
    p.setPen(Qt::black);
    p.setBrush(handleColor_);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            if (row != 1 || col != 1)
                p.drawRect(xs[col], ys[row], hs - 1, hs - 1);
}

void MoveResizeFrame::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Later moves compute from this press state, not from the previous move, so rounding and
    // clamping never build up over a drag.
    dragGrip_ = FrameGripAt(size(), event->position().toPoint(), HandleSize);
    pressInParent_ = PointerInParent(event);
    pressRect_ = geometry();
    event->accept();
}

void MoveResizeFrame::mouseMoveEvent(QMouseEvent* event)
{
    // With no drag running, a move only updates the cursor for the part under the pointer.
    if (dragGrip_ == FrameGrip::None) {
        UpdateCursor(FrameGripAt(size(), event->position().toPoint(), HandleSize));
        return;
    }
    const QPoint d = PointerInParent(event) - pressInParent_;
    if (dragGrip_ == FrameGrip::Move) {
        const QRect r = MoveFrameRect(pressRect_, d.x(), d.y(), ParentBounds());
        // Signals are emitted only when the clamped rectangle really changed.
        if (r != geometry()) {
            setGeometry(r);
            emit Moving(r);
        }
    } else {
        const QRect r = ResizeFrameRect(pressRect_, dragGrip_, d.x(), d.y(), ParentBounds(), MinimumSize);
        if (r != geometry()) {
            setGeometry(r);
            emit Resizing(r);
        }
    }
    event->accept();
}

void MoveResizeFrame::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || dragGrip_ == FrameGrip::None) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const FrameGrip grip = dragGrip_;
    // The drag is cleared before the signals, so slots already see no drag running. A drag that
    // ends where it began emits nothing.
    dragGrip_ = FrameGrip::None;
    const QRect r = geometry();
    if (r != pressRect_) {
        if (grip == FrameGrip::Move)
            emit Moved(r);
        else
            emit Resized(r);
    }
    event->accept();
}
