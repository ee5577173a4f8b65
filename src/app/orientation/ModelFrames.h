#pragma once
// The stereo model tools in the main window's registry: the relative orientation frame, the model
// properties dialog and the absolute orientation dialog.

// Registers "FrameRelOri", "TModelPropertiesForm" and "TAbsoluteOrientationForm". Called once at
// start-up, before the main window is made.
void RegisterModelFrames();
