#include "ScrollWheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

bool isValueControl(const QObject* object)
{
    // A scroll bar is what the wheel is for.
    if (qobject_cast<const QAbstractSlider*>(object))
        return !qobject_cast<const QScrollBar*>(object);
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object);
}

// The scroll areas around the widget, nearest first. The MDI area is no form: the image windows in
// it keep their own wheel.
QAbstractScrollArea* nextScrollArea(const QWidget* from)
{
    for (QWidget* w = from ? from->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (w->isWindow())
            return nullptr;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w); area && !qobject_cast<QMdiArea*>(area))
            return area;
    }
    return nullptr;
}

class TScrollWheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            // The styles give these controls the wheel focus: a wheel turned over one would take the
            // focus first and then the value.
            if (auto* w = qobject_cast<QWidget*>(watched); w && isValueControl(w) && w->focusPolicy() == Qt::WheelFocus)
                w->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel || !isValueControl(watched))
            return false;
        auto* control = static_cast<QWidget*>(watched);
        if (!WheelLeavesValueAlone(*control))
            return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!nextScrollArea(control)) {
            // Outside a scroll area the value stays and the holder gets the wheel (a dialog whose
            // wheel acts on its view): an ignored event goes on to the parent.
            wheel->ignore();
            return true;
        }
        // The nearest scroll area that still moves that way scrolls.
        for (QAbstractScrollArea* area = nextScrollArea(control); area; area = nextScrollArea(area)) {
            QWidget* viewport = area->viewport();
            QWheelEvent passed(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                               wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                               wheel->phase(), wheel->inverted(), wheel->source());
            passed.setTimestamp(wheel->timestamp());
            QCoreApplication::sendEvent(viewport, &passed);
            if (passed.isAccepted())
                break;
        }
        // Taken or not by a scroll area, the value stays.
        return true;
    }
};

// A form around the widget that has something to scroll (a frame taller than its dock).
bool inScrollingForm(const QWidget& widget)
{
    for (QWidget* w = widget.parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto* form = qobject_cast<QScrollArea*>(w))
            for (const QScrollBar* bar : {form->verticalScrollBar(), form->horizontalScrollBar()})
                if (bar->maximum() > bar->minimum())
                    return true;
    return false;
}

}  // namespace

bool WheelLeavesValueAlone(const QWidget& widget)
{
    if (!isValueControl(&widget))
        return false;
    if (!widget.hasFocus())
        return true;
    // A control keeps the focus from its last choice while the form scrolls it under the pointer: the
    // wheel goes on scrolling the form. An open list is a popup, which takes every wheel itself.
    return inScrollingForm(widget);
}

void InstallScrollWheelGuard()
{
    static QPointer<TScrollWheelGuard> installed;
    if (installed || !qApp)
        return;
    installed = new TScrollWheelGuard(qApp);
    qApp->installEventFilter(installed);
}
