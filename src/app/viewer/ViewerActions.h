#pragma once
// Pop-up actions that the 3D windows (viewer, new images) share, so both act the same.
#include "ProgramState.h"
#include "Viewer3D.h"
#include "Viewport.h"

// Scale 1 and the view as it started.
inline void ResetViewerScale(T3Dviewer& viewer)
{
    viewer.ObjectScale = 1.0;
    viewer.ResetView();
    viewer.Resize();
}

// The view fitted to the current object's extents (zoomed to it when there is one).
inline void FitViewerToCurrentObject(T3Dviewer& viewer, TViewport& viewport)
{
    viewer.FitExtents(CurrentObject, true, false);
    if (CurrentObject)
        viewport.Zoom = FitZoom(viewport);
}
