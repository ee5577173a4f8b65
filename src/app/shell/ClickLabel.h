/*
 * A QLabel that calls OnClick when a mouse button is released over it, if OnClick is set.
 */
#pragma once

#include <QLabel>

#include <functional>

// A label that answers clicks.
class TClickLabel : public QLabel {
public:
    std::function<void()> OnClick;
    using QLabel::QLabel;

protected:
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (OnClick)
            OnClick();
    }
};
