#pragma once
// Windows that fit the screen: the available area of a widget's screen, docked frames that scroll
// instead of growing the main window, and dialogs that are kept inside the available area (their
// contents scroll when the dialog would be larger).

#include <QRect>

class QDialog;
class QScrollArea;
class QWidget;

// The available area (without task bars) of the widget's screen, else of the primary screen.
QRect AvailableScreenArea(const QWidget* widget);

// A scroll area holding the frame for a dock: as wide as the frame needs (up to a quarter of the
// screen, a sixth for frames side by side) and as tall as the dock allows, scrolling what does
// not fit.
QScrollArea* ScrollingFrameHolder(QWidget* frame, QWidget* parent, bool sideBySide);
// The holder's least size again, from what its frame needs now (its texts set).
void SizeFrameHolder(QScrollArea& holder, bool sideBySide);

// Moves the top-level window into the available area; a window larger than it is shrunk, a dialog
// getting its contents put into a scroll area first so that nothing is cut off.
void KeepOnScreen(QWidget& window);

// Gives the window the stored client rectangle, kept inside the available area together with a
// frame like the decorated window's (a window not yet shown has no frame of its own to measure).
void PlaceOnScreen(QWidget& window, QRect client, const QWidget& decorated);

// From now on the dialog is kept on the screen each time it is shown.
void KeepOnScreenWhenShown(QDialog& dialog);
