#pragma once
// A rectangle over a parent widget that the user drags to move and resizes by its eight handles
// (corners and edge middles). The rectangle always stays inside the parent. Used for window and
// area-of-interest frames over image views.

#include <QColor>
#include <QRect>
#include <QWidget>

class QMouseEvent;
class QPaintEvent;

// Which part of the frame a drag holds.
enum class FrameGrip {
    None,
    Move,
    TopLeft,
    Top,
    TopRight,
    Right,
    BottomRight,
    Bottom,
    BottomLeft,
    Left,
};

// The rectangle after moving start by (dx, dy), its size kept and its position clamped to bounds.
// A rectangle larger than bounds is first cut to bounds' size.
QRect MoveFrameRect(const QRect& start, int dx, int dy, const QRect& bounds);
// The rectangle after dragging the grip of start by (dx, dy): only the edges the grip holds move,
// each stops at bounds and keeps at least minSize between itself and the opposite edge.
QRect ResizeFrameRect(const QRect& start, FrameGrip grip, int dx, int dy, const QRect& bounds, int minSize);
// The grip under point p (frame-local coordinates) of a frame of the given size with square
// handles of handleSize pixels; Move inside the frame away from the handles, None outside.
FrameGrip FrameGripAt(const QSize& size, const QPoint& p, int handleSize);

class MoveResizeFrame : public QWidget {
    Q_OBJECT
public:
    // The frame is a child of parent and starts hidden, over the parent's whole area.
    explicit MoveResizeFrame(QWidget* parent);

    // Position and size in the parent's coordinates.
    QRect FrameRect() const { return geometry(); }
    // Sets the rectangle from code, clamped to the parent; emits nothing.
    void SetFrameRect(const QRect& r);
    // Lays the frame over the parent's whole area.
    void ResetToParent();

    void SetHandleColor(const QColor& c);
    void SetFrameColor(const QColor& c);

    static constexpr int HandleSize = 7;
    static constexpr int MinimumSize = 2 * HandleSize + 2;

signals:
    // During a drag, with the rectangle it has now.
    void Moving(const QRect& r);
    void Resizing(const QRect& r);
    // At the end of a drag that changed the rectangle.
    void Moved(const QRect& r);
    void Resized(const QRect& r);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect ParentBounds() const;
    QPoint PointerInParent(const QMouseEvent* event) const;
    void UpdateCursor(FrameGrip grip);

    FrameGrip dragGrip_ = FrameGrip::None;
    QPoint pressInParent_;
    QRect pressRect_;
    QColor handleColor_ = Qt::white;
    QColor frameColor_ = Qt::white;
};
