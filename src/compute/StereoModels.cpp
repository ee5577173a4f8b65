#include "StereoModels.h"

#include "Bodies.h"
#include "ProjectBound.h"

TModelListStructure ProjectModels;
TModelRecord* CurrentModel = nullptr;
int NewModelCounter = 0;

namespace {

// The models' links to freed records, and the current model.
void ForgetInModels(const TFreedRecord& freed)
{
    freed.Drop(CurrentModel);
    for (int i = 0; i < ProjectModels.Count(); ++i) {
        TModelRecord* model = ProjectModels.Object(i);
        if (!model)
            continue;
        freed.Drop(model->LeftImage);
        freed.Drop(model->RightImage);
        // Mends a crash: a deleted control object stayed the model's reference object.
        freed.Drop(model->ControlBody);
    }
}

[[maybe_unused]] const bool modelsForget = (AddRecordForgetHook(&ForgetInModels), true);

// Every field zero: no scale, no rotation, no coordinate system (CoordSystem 0, which no projection takes).
ExteriorOrientation ZeroBlock()
{
    ExteriorOrientation block;
    block.MeanScale = 0.0;
    block.RotationMatrix = Matrix3x3{};
    block.ProjectivePar.fill(0.0);
    block.CoordSystem = 0;
    block.ReferencePlane = 0;
    return block;
}

}  // namespace

TModelRecord::TModelRecord() : LeftExterior(ZeroBlock()), RightExterior(ZeroBlock()), AbsoluteOrientation(ZeroBlock())
{
}

TModelRecord::~TModelRecord() = default;

bool CopyModel(const TModelRecord& source, TModelRecord* target)
{
    if (target == nullptr)
        return false;
    if (target == &source)
        return true;
    if (source.ModelPoints) {
        // A deep copy: the working copy and the model must never share points or polygons.
        if (!target->ModelPoints)
            target->ModelPoints = std::make_unique<TBodyRecord>();
        target->ModelPoints->BodyText.clear();
        CopyBodyRecord(*source.ModelPoints, target->ModelPoints.get());
    }
    target->ModelFlag = source.ModelFlag;
    target->ModelOriented = source.ModelOriented;
    target->ModelFile = source.ModelFile;
    target->ModelName = source.ModelName;
    target->LeftImage = source.LeftImage;
    target->RightImage = source.RightImage;
    target->NumModelPoints = source.NumModelPoints;
    target->Method = source.Method;
    target->LeftExterior = source.LeftExterior;
    target->RightExterior = source.RightExterior;
    target->MeanYparallax = source.MeanYparallax;
    target->ApproxBaseLength = source.ApproxBaseLength;
    target->StartPoint = source.StartPoint;
    return true;
}

bool TModelListStructure::DeleteModel(int index)
{
    if (!IsValidIndex(index))
        return false;
    ForgetModelReferences(Object(index));
    return Delete(index);
}

void ForgetModelReferences(const TModelRecord* model)
{
    if (!model)
        return;
    ForgetRecordEverywhere({.Model = model});
    // The model's points are a body of their own, freed with it: whoever measures into them lets go.
    if (model->ModelPoints)
        ForgetRecordEverywhere({.Body = model->ModelPoints.get()});
}

void ResetStereoModels()
{
    CurrentModel = nullptr;
    NewModelCounter = 0;
    ProjectModels.Clear();
}
