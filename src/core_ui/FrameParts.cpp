#include "FrameParts.h"

#include <QAbstractButton>
#include <QEvent>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

TFrameMiddle::TFrameMiddle(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("FrameMiddle"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // Its least width is the parts' own: only the height scrolls.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("FrameMiddleParts"));
    layout_ = new QVBoxLayout(content);
    layout_->setContentsMargins(0, 0, 0, 0);
    setWidget(content);
    content->installEventFilter(this);
}

QSize TFrameMiddle::minimumSizeHint() const
{
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int frame = 2 * frameWidth();
    const QSize parts = widget() ? widget()->minimumSizeHint() : QSize();
    // A few rows of the parts stay in sight; no more than they need.
    const int rows = 4 * fontMetrics().height();
    return {parts.width() + bar + frame, std::min(parts.height(), rows) + frame};
}

QSize TFrameMiddle::sizeHint() const
{
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int frame = 2 * frameWidth();
    // As wide as the parts like to be, as high as they need.
    const QSize parts = widget() ? widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) : QSize();
    const int least = widget() ? widget()->minimumSizeHint().height() : 0;
    return {parts.width() + bar + frame, least + frame};
}

bool TFrameMiddle::eventFilter(QObject* watched, QEvent* event)
{
    // A part shown, hidden or collapsed changes what the frame around needs.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

int FrameFullHeight(const QWidget& frame)
{
    int height = frame.minimumSizeHint().height();
    for (const TFrameMiddle* middle : frame.findChildren<TFrameMiddle*>())
        if (middle->isVisibleTo(&frame))
            height += middle->sizeHint().height() - middle->minimumSizeHint().height();
    return height;
}

namespace {
const char* const kFrameCloseProperty = "tevoFrameClose";
}  // namespace

void MarkFrameClose(QAbstractButton* button)
{
    if (button)
        button->setProperty(kFrameCloseProperty, true);
}

QAbstractButton* FindFrameClose(const QWidget& frame)
{
    for (QAbstractButton* button : frame.findChildren<QAbstractButton*>())
        if (button->property(kFrameCloseProperty).toBool() && button->isEnabled())
            return button;
    return nullptr;
}

bool IsMinimizeOrRestore(const QEvent* event)
{
    return event->spontaneous();
}
