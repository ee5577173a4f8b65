#include "GCPMeasRules.h"

#include "Bodies.h"
#include "ImageMeasRules.h"
#include "ImageRecord.h"
#include "ObjectPointCompute.h"

namespace {

// With Overwrite over a point of the same number, the point as stored at this moment with only the
// measured values taken from the frame; otherwise the frame's point as it is.
template <class Point, class List, class Find, class TakeMeasured>
Point OverwrittenPoint(const List& list, const Point& point, bool overwrite, Find find, TakeMeasured take)
{
    Point stored;
    if (!overwrite || find(list, point.PointNumber, stored) < 0)
        return point;
    take(stored, point);
    return stored;
}

}  // namespace

TGCPSaveOutcome SaveControlPoint(TImageRecord& image, TBodyRecord* object, const ImagePointRecord& imagePoint,
                                 const ObjectPointRecord& objectPoint, const TGCPSaveOptions& o,
                                 const std::function<bool()>& confirm)
{
    TGCPSaveOutcome out;
    out.NextNumber = imagePoint.PointNumber;
    if (!o.SaveImage && !o.SaveObject)
        return out;
    const int number = imagePoint.PointNumber;
    if (o.Warning) {
        bool exists = false;
        if (object && object->Points)
            exists = ObjectPointExists(*object->Points, number);
        else if (image.ImagePoints)
            exists = IndexOfPointXY(*image.ImagePoints, number) >= 0;
        if (exists) {
            out.Asked = true;
            if (!confirm || !confirm())
                return out;
        }
    }
    if (o.SaveImage) {
        if (!image.ImagePoints)
            image.ImagePoints = std::make_unique<TCoordinateListXY>();
        TCoordinateListXY& list = *image.ImagePoints;
        // Mends a browsed point's re-save (not a new measurement) undoing a switch-off or precisions set elsewhere.
        const ImagePointRecord point = OverwrittenPoint(
            list, imagePoint, o.Overwrite && !o.Measured,
            [](const TCoordinateListXY& l, int n, ImagePointRecord& p) { return FindPointXY(l, n, p); },
            [](ImagePointRecord& stored, const ImagePointRecord& measured) {
                stored.X = measured.X;
                stored.Y = measured.Y;
            });
        if (o.Overwrite)
            list.Selected = AddOrReplacePointXY(list, point);
        else
            AddPointXY(list, point);
        out.Saved = true;
    }
    if (o.SaveObject && object) {
        if (!object->Points)
            object->Points = std::make_unique<TCoordinateListXYZ>(object);
        TCoordinateListXYZ& list = *object->Points;
        ObjectPointRecord edited = objectPoint;
        edited.PointNumber = number;
        // Mends a re-saved control point losing its deviations, off state, colour and covariance.
        const ObjectPointRecord point = OverwrittenPoint(
            list, edited, o.Overwrite,
            [](const TCoordinateListXYZ& l, int n, ObjectPointRecord& p) { return FindPointXYZ(l, n, p); },
            [](ObjectPointRecord& stored, const ObjectPointRecord& typed) {
                stored.X = typed.X;
                stored.Y = typed.Y;
                stored.Z = typed.Z;
                stored.PointCode = typed.PointCode;
                stored.TimeStamp = 0.0;
            });
        if (o.Overwrite)
            list.Selected = AddOrReplacePointXYZ(list, point);
        else
            AddPointXYZ(list, point);
        UpdateBoundsXYZ(list);
        out.Saved = true;
    }
    if (out.Saved) {
        MarkProjectModifiedFlag();
        if (!image.ImagePoints)
            image.ImagePoints = std::make_unique<TCoordinateListXY>();
        out.NextNumber = NextFreePointNumberXY(*image.ImagePoints, number);
    }
    return out;
}

int StepObjectSelection(int step, int selection, int count)
{
    if (count <= 0)
        return -1;
    switch (step) {
    case 0: return 0;
    case 3: return count - 1;
    case 1: return selection >= 1 && selection <= count - 1 ? selection - 1 : selection;
    case 2: return selection >= 0 && selection <= count - 2 ? selection + 1 : selection;
    default: return selection;
    }
}

int StepImageSelection(int step, int selection, int count)
{
    return step < 0 || step > 3 ? selection : StepSelection(static_cast<TPointStep>(step), selection, count);
}
