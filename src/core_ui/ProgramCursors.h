#pragma once
// The program's own cursors in the screen cursor table, slots 3 to 13: catch 3, zoom 4, pipette 5,
// pencil 6, the edge cursors 7 (horizontal), 8 (vertical) and 9 (all directions), and the three
// measuring cursors 11, 12 and 13 (chosen by the setting MeasurementCursor 1 to 3).

#include <QCursor>
#include <QGuiApplication>

enum : int {
    CatchCursor = 3,
    ZoomCursor = 4,
    PipetteCursor = 5,
    PencilCursor = 6,
    EdgeCursorHor = 7,
    EdgeCursorVer = 8,
    EdgeCursorAll = 9,
    MessCursor1 = 11,
    MessCursor2 = 12,
    MessCursor3 = 13,
};

// Draws the cursors into their slots (again after a change of screen).
void LoadProgramCursors();
// The cursor of a slot; the arrow for a slot that holds none.
QCursor ScreenCursor(int index);
// Whether the slot holds one of the program's cursors.
bool HasScreenCursor(int index);

// The hourglass while the guard lives; restored however the work ends (failure, abort, exception).
class TWaitCursor {
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};
