/*
 * Installs an application-wide event filter that turns an F1 press without modifiers into a click
 * on a Help button. It first looks for the nearest Help button around the focus in a window other
 * than the main window, then for the "?" of the docked frame that holds the focus. When neither is
 * found the key passes on untouched, so other widgets keep their own F1 handling.
 */
#include "HelpKey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>

namespace {

bool isHelpButton(const QAbstractButton& button)
{
    QString caption = button.text();
    // Removing '&' makes a caption with a mnemonic, such as "&Help", still match.
    caption.remove(QLatin1Char('&'));
    if (caption == QLatin1String("Help"))
        return true;
    // The frames' small "?" buttons say what they do in their hint only.
    return (caption.isEmpty() || caption == QLatin1String("?")) && button.toolTip() == QLatin1String("Help");
}

class THelpKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is ignored, while any other modifier, such as Shift+F1, lets the key
        // pass on.
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        QAbstractButton* help = HelpButtonFor(static_cast<QWidget*>(watched));
        // A docked frame's "?" on the press: an edit takes the release and the main window would never
        // see the key.
        if (!help)
            help = FrameHelpButtonFor(static_cast<QWidget*>(watched));
        if (!help)
            return false;
        help->click();
        // Returning true consumes the press, so F1 causes no second action.
        return true;
    }
};

}  // namespace

QAbstractButton* HelpButtonFor(QWidget* focus)
{
    if (!focus)
        return nullptr;
    QWidget* window = focus->window();
    if (qobject_cast<QMainWindow*>(window))
        return nullptr;
    // From the focus outwards, so that a page or panel with a Help button of its own wins.
    for (QWidget* area = focus; area; area = area == window ? nullptr : area->parentWidget()) {
        const QList<QAbstractButton*> buttons = area->findChildren<QAbstractButton*>();
        for (QAbstractButton* button : buttons)
            if (button->window() == window && button->isVisible() && button->isEnabled() && isHelpButton(*button))
                return button;
    }
    return nullptr;
}

QAbstractButton* FrameHelpButtonFor(QWidget* focus)
{
    QDockWidget* dock = nullptr;
    // The dock test comes before the window test, so a floating dock, which is itself a window, is
    // still found. A separate window stops the search.
    for (QWidget* w = focus; w && !dock; w = w->parentWidget()) {
        dock = qobject_cast<QDockWidget*>(w);
        if (!dock && w->isWindow())
            break;
    }
    if (!dock)
        return nullptr;
    const QList<QAbstractButton*> buttons = dock->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        QString caption = button->text();
        caption.remove(QLatin1Char('&'));
        if (button->isVisible() && button->isEnabled() && (caption == QLatin1String("?") || isHelpButton(*button)))
            return button;
    }
    return nullptr;
}

void InstallHelpKey()
{
    // The QPointer becomes null when its filter dies with the application object, so a new
    // application object can have the filter installed again.
    static QPointer<QObject> installed;
    if (installed || !qApp)
        return;
    auto* filter = new THelpKeyFilter(qApp);
    qApp->installEventFilter(filter);
    installed = filter;
}
