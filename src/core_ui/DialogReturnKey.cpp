#include "DialogReturnKey.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace {

bool isReturn(const QKeyEvent& key)
{
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
           && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Whether the button belongs to a dialog, as Qt decides it for autoDefault: a dialog between it and
// its window (a dialog shown in a dock counts).
bool inDialog(const QPushButton& button)
{
    for (const QWidget* w = button.parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<const QDialog*>(w))
            return true;
        if (w->isWindow())
            return false;
    }
    return false;
}

// Whether a button of the button's window is its default.
bool hasNamedDefault(const QPushButton& button)
{
    const QWidget* window = button.window();
    for (const QPushButton* other : window->findChildren<QPushButton*>())
        if (other->isDefault())
            return true;
    return false;
}

class TDialogReturnKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Polish && type != QEvent::ParentChange && type != QEvent::KeyPress)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !inDialog(*button))
            return false;
        if (type != QEvent::KeyPress) {
            // Qt makes dialog buttons autoDefault: Return in an edit pressed the first of them ("...", "Help", "Rename").
            if (button->autoDefault() && !button->isDefault())
                button->setAutoDefault(false);
            return false;
        }
        // Where the dialog names a default, a focused button still takes Return itself (the default
        // would take it otherwise); without one, Return goes on to the window's own key handling.
        if (isReturn(*static_cast<QKeyEvent*>(event)) && !button->autoDefault() && !button->isDefault()
            && hasNamedDefault(*button)) {
            if (button->isEnabled())
                button->click();
            return true;
        }
        return false;
    }
};

}  // namespace

void InstallDialogReturnKey()
{
    static QPointer<TDialogReturnKey> installed;
    if (installed || !qApp)
        return;
    installed = new TDialogReturnKey(qApp);
    qApp->installEventFilter(installed);
}
