#pragma once
// The information frames of the main window: the coordinates table, image and object
// information, the contrast bar and the residual display, registered by their slot names.

void RegisterInfoFrames();

// Every image window draws its overlay again (after a display setting changed).
void RedrawAllImageWindows();
