#pragma once
// Pop-up actions that the 3D windows (viewer, new images) share, so both act the same.
#include "ProgramState.h"
#include "Viewer3D.h"
#include "Viewport.h"

#include <cmath>

// Action 0: scale 1 and the view as it started; 1: the view fitted to the current object's extents
// and centred on them (the view stays as it is when there is no such box). False for any other action.
inline bool RunSharedViewerAction(int action, T3Dviewer& viewer, TViewport& viewport)
{
    switch (action) {
    case 0:
        viewer.ObjectScale = 1.0;
        viewer.ResetView();
        viewer.Resize();
        return true;
    case 1: {
        const ObjectPointRecord low = viewport.MinCorner, high = viewport.MaxCorner;
        viewer.FitExtents(CurrentObject, true, false);
        const auto spans = [](double low, double high) { return high - low > 0.0 && std::isfinite(high - low); };
        // No current object (or an empty or flat one) left a box of ±1.7e308 or no extent and an unusable view.
        if (!CurrentObject || !spans(viewport.MinCorner.X, viewport.MaxCorner.X)
            || !spans(viewport.MinCorner.Y, viewport.MaxCorner.Y)) {
            viewport.MinCorner = low;
            viewport.MaxCorner = high;
            return true;
        }
        // The view shows its translation mid-box: "Fit" after "Origin" or "Reset" left the object aside.
        viewport.TransX = (viewport.MinCorner.X + viewport.MaxCorner.X) / 2;
        viewport.TransY = (viewport.MinCorner.Y + viewport.MaxCorner.Y) / 2;
        viewport.TransZ = (viewport.MinCorner.Z + viewport.MaxCorner.Z) / 2;
        viewport.Zoom = FitZoom(viewport);
        return true;
    }
    default:
        return false;
    }
}
