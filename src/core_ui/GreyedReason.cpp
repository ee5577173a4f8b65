#include "GreyedReason.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QStatusTipEvent>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace {

const char* const kReasonProperty = "tevoGreyedReason";
const char* const kOwnToolTipProperty = "tevoOwnToolTip";
const char* const kOwnStatusTipProperty = "tevoOwnStatusTip";

// Shows the status tips that reach the window in its info line; the line's own text comes back
// when the mouse leaves (unless the window wrote another meanwhile).
class TStatusTipLine : public QObject {
public:
    TStatusTipLine(QWidget& window, QLabel& line) : QObject(&window), line_(&line) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::StatusTip || !line_)
            return false;
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        if (!tip.isEmpty()) {
            if (shown_.isEmpty())
                own_ = line_->text();
            shown_ = tip;
            line_->setText(tip);
        } else if (!shown_.isEmpty()) {
            if (line_->text() == shown_)
                line_->setText(own_);
            shown_.clear();
        }
        return false;
    }

private:
    QPointer<QLabel> line_;
    QString own_;
    QString shown_;
};

}  // namespace

void EnableOrSayWhy(QWidget* control, const QString& reason)
{
    if (!control)
        return;
    const QString shown = control->property(kReasonProperty).toString();
    // The hints the control has of its own: kept while the reason stands in their place (they may
    // have been set since the last reason).
    if (shown.isEmpty() || control->toolTip() != shown)
        control->setProperty(kOwnToolTipProperty, control->toolTip());
    if (shown.isEmpty() || control->statusTip() != shown)
        control->setProperty(kOwnStatusTipProperty, control->statusTip());
    control->setEnabled(reason.isEmpty());
    control->setProperty(kReasonProperty, reason);
    if (reason.isEmpty()) {
        control->setToolTip(control->property(kOwnToolTipProperty).toString());
        control->setStatusTip(control->property(kOwnStatusTipProperty).toString());
    } else {
        control->setToolTip(reason);
        control->setStatusTip(reason);
    }
}

QString GreyedReason(const QWidget* control)
{
    return control && !control->isEnabled() ? control->property(kReasonProperty).toString() : QString();
}

void ShowStatusTipsIn(QWidget& window, QLabel& line)
{
    window.installEventFilter(new TStatusTipLine(window, line));
}
