#pragma once
// A window's destructor body runs before QWidget's, which hides and deletes the children: signals the
// children send then (focus leaving an edit, a dock being hidden) must not reach the half-destroyed
// window. Call at the end of the window's destructor.
class QObject;

void DisconnectChildrenFrom(QObject* window);
