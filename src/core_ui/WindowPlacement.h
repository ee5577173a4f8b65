#pragma once
// Where the program's shared windows appear.
class QWidget;

// Centres a window over the program's main window (over the active window while no main window is
// shown).
void CentreOverMainWindow(QWidget& window);
