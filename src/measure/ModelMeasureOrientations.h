#pragma once
// Model point measurement puts the model's orientations into its two images for as long as it runs.
// The images' own orientations are kept here, not in the images, so that a second start cannot
// overwrite them with the model's and every way of ending the measurement can put them back.

#include "Orientation.h"
#include "ProjectBound.h"

class TBodyRecord;
class TImageRecord;
class TModelRecord;

class TModelOrientationSwap {
public:
    // Keeps the left and right images' exterior orientations and puts the model's in their place.
    // While a swap is held a further Begin changes nothing (the first copy is the images' own).
    // False for a nil model or a model without both images.
    bool Begin(TModelRecord* model);
    // Puts the kept orientations back into the images that are still in the project; harmless when
    // nothing is held.
    void Restore();
    // A record about to be freed: a freed image leaves the swap (nothing is put back into it); the
    // model's own going puts the images' orientations back and ends the swap.
    void Forget(const TFreedRecord& freed);
    bool Active() const { return active_; }
    TModelRecord* Model() const { return model_; }

private:
    bool active_ = false;
    TModelRecord* model_ = nullptr;
    TImageRecord* left_ = nullptr;
    TImageRecord* right_ = nullptr;
    ExteriorOrientation leftOwn_;
    ExteriorOrientation rightOwn_;
};

// The body that receives the model's points, made and named like the model when it has none; nil
// for a nil model. It has a point list.
TBodyRecord* ModelPointBody(TModelRecord* model);
// True when the image is the model's left or right image (a nil model holds none).
bool IsModelImage(const TModelRecord* model, const TImageRecord* image);
