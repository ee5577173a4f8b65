#pragma once
// The orientation tools in the main window's registry: rotation matrices, image to object and the
// free-format orientation import.

// Registers "TRotationForm", "TImageToObjectForm" and "TImportOrientForm". Called once at start-up,
// before the main window is made.
void RegisterOrientationToolDialogs();
