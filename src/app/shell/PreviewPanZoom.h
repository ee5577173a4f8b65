#pragma once
// Mouse handling shared by the small picture previews of dialogs: the left button drags the picture,
// a right-button release puts it back at the origin fitted into the view, and each wheel step zooms
// by 1.2 (larger away from the user).

class QPoint;
class TmcmImageCtrl;

constexpr double kPreviewZoomStep = 1.2;

// Wires the view's mouse signals; the handler lives as long as the view.
void AttachPreviewPanZoom(TmcmImageCtrl* view);

// One wheel step (sign of delta) applied to the view, as if turned over it.
void ZoomPreview(TmcmImageCtrl* view, int delta);

// Back to the origin, fitted into the view.
void ResetPreview(TmcmImageCtrl* view);
