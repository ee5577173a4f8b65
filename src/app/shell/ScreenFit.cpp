#include "ScreenFit.h"

#include "ViewRules.h"
#include "WindowLayout.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

QRect AvailableScreenArea(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

namespace {

// Sizes the holder again whenever its frame's layout changes (texts set when it is shown, a group
// shown or hidden), so that the frame never scrolls sideways in a dock another frame left narrow.
class TFrameHolderSizer : public QObject {
public:
    TFrameHolderSizer(QScrollArea& holder, bool sideBySide) : QObject(&holder), holder_(holder), sideBySide_(sideBySide) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The frame's own layout asks, or the frame asks the viewport it stands in.
        if (event->type() == QEvent::LayoutRequest && (watched == holder_.widget() || watched == holder_.viewport()))
            SizeFrameHolder(holder_, sideBySide_);
        return false;
    }

private:
    QScrollArea& holder_;
    bool sideBySide_;
};

}  // namespace

QScrollArea* ScrollingFrameHolder(QWidget* frame, QWidget* parent, bool sideBySide)
{
    auto* holder = new QScrollArea(parent);
    holder->setObjectName(frame->objectName() + QStringLiteral("Scroll"));
    holder->setFrameShape(QFrame::NoFrame);
    holder->setWidgetResizable(true);
    holder->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    holder->setWidget(frame);
    SizeFrameHolder(*holder, sideBySide);
    auto* sizer = new TFrameHolderSizer(*holder, sideBySide);
    frame->installEventFilter(sizer);
    holder->viewport()->installEventFilter(sizer);
    return holder;
}

void SizeFrameHolder(QScrollArea& holder, bool sideBySide)
{
    const QWidget* frame = holder.widget();
    if (!frame)
        return;
    // The frame keeps its width (a vertical bar beside it); its height scrolls.
    const int bar = holder.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int wanted = frame->minimumSizeHint().width() + bar + 2;
    const QRect screen = AvailableScreenArea(holder.parentWidget() ? holder.parentWidget() : &holder);
    // Frames side by side (the bottom row) share the screen's width among them; a right frame may take
    // over a third of it (the image-to-image frame's dimension rows need that on a 1366 px screen).
    const int share = screen.isEmpty() ? wanted : (sideBySide ? screen.width() / 6 : screen.width() * 7 / 20);
    holder.setMinimumWidth(std::min(wanted, share));
    // However many frames share the dock area, their least heights never add up past the screen.
    holder.setMinimumHeight(std::min(frame->minimumSizeHint().height(), 3 * bar));
    // A strip of fixed height (contrast, residuals) takes its height, no more (with room for a
    // sideways bar): the rest of the dock area goes to the point table above it.
    if (frame->maximumHeight() < QWIDGETSIZE_MAX) {
        holder.setMinimumHeight(frame->maximumHeight());
        holder.setMaximumHeight(frame->maximumHeight() + bar);
    }
}

namespace {

// Puts the dialog's laid-out contents into a scroll area filling the dialog.
void scrollDialogContents(QDialog& dialog)
{
    QLayout* contents = dialog.layout();
    if (!contents || dialog.findChild<QScrollArea*>(QStringLiteral("ScreenFitScroll"), Qt::FindDirectChildrenOnly))
        return;
    auto* scroll = new QScrollArea(&dialog);
    scroll->setObjectName(QStringLiteral("ScreenFitScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget;
    // Taking the layout moves the widgets it manages along.
    inner->setLayout(contents);
    scroll->setWidget(inner);
    auto* outer = new QVBoxLayout(&dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // A layout shows a widget added to a shown parent only later (a queued call); until then every
    // field reads as hidden, and the dialog's own code asking what is shown would find nothing.
    if (dialog.isVisible())
        scroll->show();
}

void fitOnScreen(QWidget& window, bool place)
{
    if (!window.isWindow() || window.isMaximized() || window.isFullScreen())
        return;
    const QRect area = AvailableScreenArea(&window);
    if (area.isEmpty())
        return;
    // The frame's margins count: the whole window, title bar included, stays inside.
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    const QSize room = area.size().shrunkBy(margins);
    const QSize needed = window.size().expandedTo(window.minimumSizeHint());
    auto* dialog = qobject_cast<QDialog*>(&window);
    if (dialog && (needed.width() > room.width() || needed.height() > room.height())) {
        scrollDialogContents(*dialog);
        window.setMinimumSize(0, 0);
    }
    const QSize size = window.size().boundedTo(room);
    if (!place) {
        if (size != window.size())
            window.resize(size);
        return;
    }
    const QRect target = KeptInside(QRect(frame.topLeft(), size.grownBy(margins)), area).marginsRemoved(margins);
    if (target != window.geometry())
        window.setGeometry(target);
}

class TKeepOnScreenFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show) {
            // Only the size here: a dialog is centred over its parent in its own show handler, which
            // runs after this and centres nothing that was moved already.
            fitOnScreen(*window, false);
        } else if (event->type() == QEvent::ShowToParent) {
            KeepOnScreen(*window);
            // Once more when the window's own show handler's queued work may have sized it again.
            QTimer::singleShot(0, window, [window] { KeepOnScreen(*window); });
        }
        return false;
    }
};

}  // namespace

void PlaceOnScreen(QWidget& window, QRect client, const QWidget& decorated)
{
    const QRect frame = decorated.frameGeometry();
    const QRect inner = decorated.geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    window.setGeometry(WindowPlaceOnScreen(client, AvailableScreenArea(&decorated), margins));
}

void KeepOnScreen(QWidget& window)
{
    fitOnScreen(window, true);
}

void KeepOnScreenWhenShown(QDialog& dialog)
{
    const QString marker = QStringLiteral("KeepOnScreenFilter");
    if (dialog.findChild<QObject*>(marker, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new TKeepOnScreenFilter(&dialog);
    filter->setObjectName(marker);
    dialog.installEventFilter(filter);
}
