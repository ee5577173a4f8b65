#pragma once
// The point selection panel, the mouse coordinates, zoom images and help frames: what the main window
// asks of them (found by dynamic_cast) and their registration.

#include <QString>

#include "Utilities.h"  // TColor

class TImageMouse;
class TImageRecord;
class TmcmImage;

// The point selection panel under the tree.
class TPointPanelView {
public:
    virtual ~TPointPanelView();
    // kind 0 image point, 1 object point; navigation 0 given, 1 first, 2 last, 3 previous, 4 next.
    virtual int SelectPanelPoint(int kind, int number, int navigation) = 0;
    // After a chip was cut: kind 0 object point, 1 image point (the image windows' numbering).
    virtual void PointImageCut(int kind, int number) = 0;
    virtual bool SelectionHasPointImages() const = 0;
    virtual int PointImagePictures() const = 0;
    // A project opened or closed: the point number shows its start value, 1.
    virtual void ResetPointNumber() = 0;
    // An object point caught on an image ray: its number, when the panel shows object points.
    virtual void TakeCaughtObjectPoint(int number) = 0;
};

// The zoom images frame: a position in pixels of an image.
class TZoomPointView {
public:
    virtual ~TZoomPointView();
    virtual void ShowPoint(const TImageRecord* image, double x, double y) = 0;
};

// The mouse coordinates frame.
class TReadoutView {
public:
    virtual ~TReadoutView();
    virtual void UpdateReadouts(const TImageMouse& mouse, TImageRecord* image, const TmcmImage* bitmap, bool onClick,
                                TColor colour) = 0;
};

// Registers the point selection panel and the three frames.
void RegisterPanelFrames();
