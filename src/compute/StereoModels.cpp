#include "StereoModels.h"

#include "Bodies.h"

TModelListStructure ProjectModels;
TModelRecord* CurrentModel = nullptr;

TModelRecord::TModelRecord() = default;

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
    if (Object(index) == CurrentModel)
        CurrentModel = nullptr;
    return Delete(index);
}

void ResetStereoModels()
{
    CurrentModel = nullptr;
    ProjectModels.Clear();
}
