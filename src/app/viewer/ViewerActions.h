#pragma once
// Pop-up actions that the 3D windows (viewer, new images) share, so both act the same.
#include "ProgramState.h"
#include "Viewer3D.h"
#include "Viewport.h"

// Action 0: scale 1 and the view as it started; 1: the view fitted to the current object's extents
// (zoomed to it when there is one). False for any other action.
inline bool RunSharedViewerAction(int action, T3Dviewer& viewer, TViewport& viewport)
{
    switch (action) {
    case 0:
        viewer.ObjectScale = 1.0;
        viewer.ResetView();
        viewer.Resize();
        return true;
    case 1:
        viewer.FitExtents(CurrentObject, true, false);
        if (CurrentObject)
            viewport.Zoom = FitZoom(viewport);
        return true;
    default:
        return false;
    }
}
