#pragma once
// Combo boxes and spin boxes inside a scrolling form take the wheel only while they have the focus.
// A student scrolling a frame with the mouse resting on a closed combo box would otherwise change a
// value never looked at (the image being oriented, a method): the form scrolls instead. A wheel never
// gives them the focus either; a click or Tab does.

class QObject;
class QWidget;

// Installs the program-wide filter once; later calls do nothing.
void InstallScrollWheelGuard();

// The filter's rule for one widget: a combo box or spin box without the focus inside a scroll area
// hands the wheel on.
bool WheelPassesToScrollArea(const QWidget& widget);
