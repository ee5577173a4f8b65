/*
 * Catches any exception that escapes an event delivery. TevoApplication::notify passes each
 * delivery through DeliverGuarded, which turns the exception into a log line and an error box and
 * returns false.
 */
#include "EventGuard.h"

#include <exception>

#include "MessageForms.h"
#include "TextFiles.h"

namespace {

bool reportingEscapedException = false;

void reportEscapedException(const QString& what)
{
    const QString text = QStringLiteral("Unexpected error: %1\nThe command was stopped.").arg(what);
    WriteLogLine(text);
    // Set while the box is up, so an exception raised while the box is showing is only logged and
    // boxes never pile up.
    if (reportingEscapedException)
        return;
    reportingEscapedException = true;
    try {
        ShowMessageBox(text, MessageKind::Error, ButtonSet({MessageButton::OK}));
    } catch (...) {
        WriteLogLine(QStringLiteral("The error message could not be shown."));
    }
    reportingEscapedException = false;
}

}  // namespace

bool DeliverGuarded(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (const std::exception& e) {
        reportEscapedException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportEscapedException(QStringLiteral("unknown exception"));
    }
    return false;
}

bool TevoApplication::notify(QObject* receiver, QEvent* event)
{
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}
