#pragma once
// The control point frame's store rule without its widgets: one number for an image point of the
// frame image and an object point of the current object, each side with its Save switch, Warning
// asking by the object list (the image list when the object has none), Overwrite replacing or
// appending, and the number advancing by the image list.

#include "ImagePoints.h"
#include "ObjectPoints.h"

#include <functional>

class TBodyRecord;
class TImageRecord;

struct TGCPSaveOptions {
    bool SaveImage = true;
    bool SaveObject = true;
    bool Warning = false;
    bool Overwrite = true;
    bool Measured = false;  // the image point's x, y come from a new measurement, not the stored point
};

struct TGCPSaveOutcome {
    bool Saved = false;  // a side was stored
    bool Asked = false;
    std::optional<int> NextNumber;  // the edit's number afterwards; none past 2147483647
};

// Without a current object the object side and its test are skipped.
TGCPSaveOutcome SaveControlPoint(TImageRecord& image, TBodyRecord* object, const ImagePointRecord& imagePoint,
                                 const ObjectPointRecord& objectPoint, const TGCPSaveOptions& options,
                                 const std::function<bool()>& confirm);

// Object browsing: First, Last, Previous and Next within 0 .. count - 1 (-1 for an empty list);
// Previous and Next keep a selection at the end they cannot pass.
int StepObjectSelection(int step /*0 first, 1 previous, 2 next, 3 last*/, int selection, int count);
// The image list's step: first 0, last count - 1, previous not below 0, next not beyond the last
// point; -1 for an empty list.
int StepImageSelection(int step /*0 first, 1 previous, 2 next, 3 last*/, int selection, int count);
