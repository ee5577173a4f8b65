#pragma once
// The orientation frames and dialogs in the main window's registry.

// Registers the frame "FrameResect" and the dialog "TIntersectForm". Called once at start-up,
// before the main window is made.
void RegisterOrientationFrames();
