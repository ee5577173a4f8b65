#pragma once
// Parts the docked frames share: the middle that scrolls and the button that closes the frame.
//
// A docked frame taller than its dock (a small screen, a frame beside others) keeps its commands in
// reach: the frame's middle parts scroll between its title row and its command buttons, which stay
// in view above and below.

#include <QScrollArea>
#include <QShowEvent>

class QAbstractButton;
class QVBoxLayout;

class TFrameMiddle : public QScrollArea {
    Q_OBJECT
public:
    explicit TFrameMiddle(QWidget* parent = nullptr);

    // The layout the frame's middle parts go into.
    QVBoxLayout* Layout() const { return layout_; }

    // As wide as the parts need, a few rows high: the rest scrolls.
    QSize minimumSizeHint() const override;
    // Every part shown, nothing scrolled.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVBoxLayout* layout_;
};

// The height at which the frame shows all its parts, none of its middles scrolled.
int FrameFullHeight(const QWidget& frame);

// The button that closes the frame as the user closes it (its "x" or "Close"): marked, so that the
// dock's own close does the same.
void MarkFrameClose(QAbstractButton* button);
// The frame's marked close button that is enabled; nil when it has none.
QAbstractButton* FindFrameClose(const QWidget& frame);
// Minimising and restoring send spontaneous hide and show events: the form is neither closed nor opened
// (taken as a close and an open, a restore refilled forms over what the user typed and ended measuring).
bool IsMinimizeOrRestore(const QEvent* event);
