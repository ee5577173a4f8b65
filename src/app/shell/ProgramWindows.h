#pragma once
// Every frame, dialog and window the program offers, registered with the main window at start-up.
// The program and the tests of the whole command table share this one list.

void RegisterProgramWindows();
