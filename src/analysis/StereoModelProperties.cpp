/*
 * Stereo model operations work directly on TModelRecord: numbered models, orientations moved
 * between the model's two blocks and its images, and the model's point body. Copy and delete walk
 * the given numbers last to first. PointClipboard is the buffer shared by copy and paste, and
 * ModelPointBody creates the body and its list when they are missing.
 */
#include "StereoModelProperties.h"

#include "Bodies.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "RelativeOrientation.h"
#include "StereoModels.h"

#include <memory>

XYZcoordinates PointClipboard;

TModelRecord* NewStereoModel(TModelListStructure& models, int& counter)
{
    // The counter advances before the name is built, so a counter of 2 yields Model3. The list
    // receives the name even if it is already in use.
    ++counter;
    const QString name = QStringLiteral("Model") + QString::number(counter);
    auto model = std::make_unique<TModelRecord>();
    model->ModelName = name;
    TModelRecord* made = model.get();
    models.Add(name, std::move(model));
    return made;
}

bool RelativeToExterior(TModelRecord& model, double base)
{
    if (model.LeftImage)
        model.LeftImage->Orientation.Exterior = model.LeftExterior;
    if (model.RightImage) {
        ExteriorOrientation& right = model.RightImage->Orientation.Exterior;
        right = model.RightExterior;
        // Only the projection centre is scaled, and the angles stay as in the model: X0 = 1 with
        // base 0.5 becomes 0.5.
        right.X0 *= base;
        right.Y0 *= base;
        right.Z0 *= base;
    }
    // A missing image is skipped; the result is false only when neither image is set.
    return model.LeftImage || model.RightImage;
}

bool ExteriorToRelative(TModelRecord& model)
{
    if (!model.LeftImage || !model.RightImage)
        return false;
    ExteriorToRelativeOrientation(model.LeftImage->Orientation.Exterior, model.RightImage->Orientation.Exterior,
                                  model.LeftExterior, model.RightExterior, model.Method);
    model.ModelOriented = 1;
    return true;
}

void RelativeToRelative(TModelRecord& model)
{
    // The model's blocks are both source and target, re-expressed in the form of model.Method.
    ExteriorToRelativeOrientation(model.LeftExterior, model.RightExterior, model.LeftExterior, model.RightExterior,
                                  model.Method);
    model.ModelOriented = 1;
}

TBodyRecord& ModelPointBody(TModelRecord& model)
{
    if (!model.ModelPoints) {
        model.ModelPoints = std::make_unique<TBodyRecord>();
        // The point list is created separately, so a body that exists without one is also
        // completed.
        model.ModelPoints->Body = model.ModelName;
    }
    if (!model.ModelPoints->Points)
        model.ModelPoints->Points = std::make_unique<TCoordinateListXYZ>(model.ModelPoints.get());
    return *model.ModelPoints;
}

void CopyModelPoints(const TModelRecord& model, const std::vector<int>& numbers, XYZcoordinates& clipboard)
{
    // The clipboard is cleared first, so a model without points leaves it empty. Numbers with no
    // point are skipped.
    clipboard.clear();
    if (!model.ModelPoints || !model.ModelPoints->Points)
        return;
    for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) {
        ObjectPointRecord p;
        if (FindPointXYZ(*model.ModelPoints->Points, *it, p) >= 0)
            clipboard.push_back(p);
    }
}

int PasteModelPoints(TModelRecord& model, const XYZcoordinates& clipboard)
{
    if (!model.ModelPoints)
        return 0;
    TCoordinateListXYZ& points = *ModelPointBody(model).Points;
    for (const ObjectPointRecord& p : clipboard)
        AddPointXYZ(points, p);
    // The count is the clipboard size; nothing returned by AddPointXYZ is used.
    return int(clipboard.size());
}

int DeleteModelPoints(TModelRecord& model, const std::vector<int>& numbers)
{
    if (!model.ModelPoints || !model.ModelPoints->Points)
        return 0;
    int deleted = 0;
    for (auto it = numbers.rbegin(); it != numbers.rend(); ++it)
        deleted += DeletePointXYZ(*model.ModelPoints->Points, *it);
    return deleted;
}

TBodyRecord* ModelPointsToObject(const TModelRecord& model, TBodyStructure& objects)
{
    if (!model.ModelPoints || !objects.OwnsItsBodies())
        return nullptr;
    // The model frees its own body: the project gets a body of its own, beside any of the same name.
    auto copy = std::make_unique<TBodyRecord>();
    CopyBodyRecord(*model.ModelPoints, copy.get());
    TBodyRecord* made = copy.get();
    // A negative result from AddBody means the body was not added, and nil is returned.
    if (objects.AddBody(copy, model.ModelName, true) < 0)
        return nullptr;
    return made;
}

void TransformPoint(ObjectPointRecord& point, const TAxisTransform& transform)
{
    // Pointers to the three coordinates let one loop handle every axis: factor 2 and offset 10
    // turn 3 into 16.
    double* axes[3] = {&point.X, &point.Y, &point.Z};
    for (int i = 0; i < 3; ++i)
        if (transform.Use[size_t(i)])
            *axes[i] = *axes[i] * transform.Factor[size_t(i)] + transform.Offset[size_t(i)];
}

int TransformModelPoints(TCoordinateListXYZ& points, const std::vector<int>* numbers, const TAxisTransform& transform)
{
    int changed = 0;
    if (!numbers) {
        // In place: equal numbers would all land on the first point of that number.
        for (ObjectPointRecord& p : points.Points) {
            TransformPoint(p, transform);
            ++changed;
        }
        UpdateBoundsXYZ(points);
        return changed;
    }
    for (int number : *numbers) {
        ObjectPointRecord p;
        if (FindPointXYZ(points, number, p) < 0)
            continue;
        TransformPoint(p, transform);
        // Each point is found by number, changed on a copy and written back. Numbers with no point
        // add nothing to the count.
        AddOrReplacePointXYZ(points, p);
        ++changed;
    }
    return changed;
}
