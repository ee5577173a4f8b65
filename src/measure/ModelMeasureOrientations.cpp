/*
 * Swaps a stereo model's exterior orientations into its two images and back, provides the body
 * that collects model points, and tests whether an image belongs to a model. Begin must come
 * before Restore has anything to return. Forget keeps the held pointers valid while records are
 * freed.
 */
#include "ModelMeasureOrientations.h"

#include "Bodies.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "StereoModels.h"

#include <memory>

bool TModelOrientationSwap::Begin(TModelRecord* model)
{
    if (!model || !model->LeftImage || !model->RightImage)
        return false;
    // A second Begin, even for another model, returns true without copying, so the kept
    // orientations stay the images' own.
    if (active_)
        return true;
    model_ = model;
    left_ = model->LeftImage;
    right_ = model->RightImage;
    leftOwn_ = left_->Orientation.Exterior;
    rightOwn_ = right_->Orientation.Exterior;
    left_->Orientation.Exterior = model->LeftExterior;
    right_->Orientation.Exterior = model->RightExterior;
    active_ = true;
    return true;
}

void TModelOrientationSwap::Restore()
{
    if (!active_)
        return;
    // An image removed meanwhile is gone with its record: only those still listed get theirs back.
    if (left_ && ProjectImages.IndexOfObject(left_) >= 0)
        left_->Orientation.Exterior = leftOwn_;
    if (right_ && ProjectImages.IndexOfObject(right_) >= 0)
        right_->Orientation.Exterior = rightOwn_;
    active_ = false;
    model_ = nullptr;
    left_ = right_ = nullptr;
}

void TModelOrientationSwap::Forget(const TFreedRecord& freed)
{
    if (!active_)
        return;
    // The images are handed to Drop before the model test, so a Restore triggered by the model's
    // going works only on what is left of them.
    freed.Drop(left_);
    freed.Drop(right_);
    if (freed.Is(model_))
        Restore();
}

TBodyRecord* ModelPointBody(TModelRecord* model)
{
    if (!model)
        return nullptr;
    // A model without a body gets one named after the model; an existing body keeps its name.
    if (!model->ModelPoints) {
        model->ModelPoints = std::make_unique<TBodyRecord>();
        model->ModelPoints->Body = model->ModelName;
    }
    TBodyRecord* body = model->ModelPoints.get();
    // A body without a point list gets an empty one, so callers can rely on Points.
    if (!body->Points)
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
    return body;
}

bool IsModelImage(const TModelRecord* model, const TImageRecord* image)
{
    return model && image && (model->LeftImage == image || model->RightImage == image);
}
