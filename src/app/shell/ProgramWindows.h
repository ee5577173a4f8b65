#pragma once
// Every frame, dialog and window the program offers joins the main window's registry here, and the
// measuring operators are installed; the program and the tests that need the whole set call it.

void RegisterProgramWindows();
