#pragma once
// Combo boxes, spin boxes and sliders take the wheel only while they have the focus, in every window,
// dialog and frame. A student turning the wheel with the mouse resting on a closed combo box would
// otherwise change a value never looked at (a camera type, the image being oriented, a method): a
// scrolling form scrolls instead, anything else stays as it is. In a form that scrolls, a control that
// kept the focus from its last choice slides under the pointer as the form scrolls: there the form
// keeps the wheel, and a value is turned with its open list. A wheel never gives them the focus
// either; a click or Tab does.

class QObject;
class QWidget;

// Installs the program-wide filter once; later calls do nothing.
void InstallScrollWheelGuard();

// The filter's rule for one widget: a combo box, spin box or slider (not a scroll bar) does not take
// the wheel without the focus, nor with it inside a form that scrolls.
bool WheelLeavesValueAlone(const QWidget& widget);
