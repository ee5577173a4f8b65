#pragma once
// Pieces the docked measuring frames build the same way: the title row (caption, "?" help, the
// frame's own buttons, close last), small tool buttons, the blinking "Measure" button while a
// measurement is active, and the zoom steps of the overview picture.

#include <QString>

#include <initializer_list>

class QAbstractButton;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TChildForm1;
class TmcmImageCtrl;

// A tool button with its text and, when one is given, its hint.
QToolButton* NewFrameToolButton(const QString& text, const QString& hint = QString());
// The "Close" push button of a frame's title row.
QPushButton* NewFrameCloseButton();
// The small "x" at the right end of a frame's title row, hint "Close".
QToolButton* NewFrameCloseCross();
// The title row on top of the frame's layout: the caption takes the free width, the buttons follow.
void AddFrameTitle(QVBoxLayout* layout, QLabel* caption, std::initializer_list<QWidget*> buttons);

// A stopped timer of the owner that, once started, makes the button's text blink between "Measure"
// and "Active".
QTimer* NewMeasureBlinkTimer(QWidget* owner, QAbstractButton* button);
// The window of the current image; without one the measure button is reset and there is nothing to do.
TChildForm1* CurrentImageWindowOrReset(QAbstractButton* measureButton);

// One zoom step (+1 in, -1 out) of the current image's window; the main window's zoom display follows.
void ZoomCurrentImageWindow(int direction);

// The overview picture fitted into its control again.
void FitOverview(TmcmImageCtrl& overview);
// One zoom step of the overview picture in or out.
void ZoomOverview(TmcmImageCtrl& overview, int direction);
