#pragma once
// Combo boxes, spin boxes and sliders take the wheel only while they have the focus, in every window,
// dialog and frame. A student turning the wheel with the mouse resting on a closed combo box would
// otherwise change a value never looked at (a camera type, the image being oriented, a method): a
// scrolling form scrolls instead, anything else stays as it is. A wheel never gives them the focus
// either; a click or Tab does.

class QObject;
class QWidget;

// Installs the program-wide filter once; later calls do nothing.
void InstallScrollWheelGuard();

// The filter's rule for one widget: a combo box, spin box or slider (not a scroll bar) without the
// focus does not take the wheel.
bool WheelLeavesValueAlone(const QWidget& widget);
