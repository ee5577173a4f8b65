#pragma once
// F1 in a window with a Help button presses that button, so the key opens the same topic through
// the same service as the button; in a docked frame it presses the frame's "?". The rest of the main
// window (tree, image windows) keeps its own F1 (quick help).

class QAbstractButton;
class QWidget;

// Installs the key for the whole application (once; later calls do nothing).
void InstallHelpKey();
// The Help button that F1 in `focus` presses: the nearest one around the focus within its window
// (a push button captioned "Help", or a tool button whose hint is "Help"), visible and enabled;
// nil when there is none or the window is the main window.
QAbstractButton* HelpButtonFor(QWidget* focus);
// The "?" button of the docked frame that holds `focus` (its dock widget's visible, enabled button
// captioned "?" or hinted "Help"), which F1 in the frame presses; nil outside a dock or without one.
QAbstractButton* FrameHelpButtonFor(QWidget* focus);
