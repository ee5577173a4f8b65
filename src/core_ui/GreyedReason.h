#pragma once
// A greyed command button says why. The enabling rule gives the reason (empty when the command may
// run); the button is greyed with the reason as its tool tip and status tip, so that pointing at it
// shows what is missing in the status bar. Enabled again, it gets its own hints back.

class QLabel;
class QString;
class QWidget;

// Enabled when the reason is empty, else greyed and saying the reason.
void EnableOrSayWhy(QWidget* control, const QString& reason);
// The reason the greyed control says; empty while it is enabled.
QString GreyedReason(const QWidget* control);

// A dialog has no status bar of the main window: the status tips of its controls (a greyed button's
// reason among them) show in its own info line while the mouse is over them.
void ShowStatusTipsIn(QWidget& window, QLabel& line);
