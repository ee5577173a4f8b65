/*
 * Stores one measured control point under a single number on two sides, the frame image's point
 * list and the current object's point list, then advances the number by the image list.
 * SaveControlPoint puts the Warning question first, so a declined confirm leaves both lists
 * untouched. It then writes the image side, then the object side, and marks the project modified
 * only after a write. The two step helpers move a selection through the object or the image list:
 * the object side keeps its own bounds, and the image side hands the step to StepSelection.
 */
#include "GCPMeasRules.h"

#include "Bodies.h"
#include "ImageMeasRules.h"
#include "ImageRecord.h"
#include "ObjectPointCompute.h"

TGCPSaveOutcome SaveControlPoint(TImageRecord& image, TBodyRecord* object, const ImagePointRecord& imagePoint,
                                 const ObjectPointRecord& objectPoint, const TGCPSaveOptions& o,
                                 const std::function<bool()>& confirm)
{
    TGCPSaveOutcome out;
    // NextNumber starts as the point's own number, so an early return (both Save switches off, or
    // the question declined) leaves the edit's number unchanged.
    out.NextNumber = imagePoint.PointNumber;
    if (!o.SaveImage && !o.SaveObject)
        return out;
    const int number = imagePoint.PointNumber;
    if (o.Warning) {
        // The object list is asked whenever the object has one; the image list is asked only
        // otherwise, so a number found only among the image points raises no question while an
        // object list exists.
        bool exists = false;
        if (object && object->Points)
            exists = ObjectPointExists(*object->Points, number);
        else if (image.ImagePoints)
            exists = IndexOfPointXY(*image.ImagePoints, number) >= 0;
        if (exists) {
            out.Asked = true;
            // A missing confirm callback counts as a no; Asked stays true so the caller still
            // learns the question arose.
            if (!confirm || !confirm())
                return out;
        }
    }
    if (o.SaveImage) {
        if (!image.ImagePoints)
            image.ImagePoints = std::make_unique<TCoordinateListXY>();
        TCoordinateListXY& list = *image.ImagePoints;
        ImagePointRecord point = imagePoint;
        // Mends a browsed point's re-save (not a new measurement) undoing a switch-off or precisions set elsewhere.
        if (ImagePointRecord stored; o.Overwrite && !o.Measured && FindPointXY(list, point.PointNumber, stored) >= 0) {
            stored.X = imagePoint.X;
            stored.Y = imagePoint.Y;
            point = stored;
        }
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
        ObjectPointRecord point = objectPoint;
        // The object point always takes the image point's number, whatever number objectPoint
        // carried.
        point.PointNumber = number;
        // Mends a re-saved control point losing its deviations, off state, colour and covariance.
        if (ObjectPointRecord stored; o.Overwrite && FindPointXYZ(list, number, stored) >= 0) {
            stored.X = objectPoint.X;
            stored.Y = objectPoint.Y;
            stored.Z = objectPoint.Z;
            stored.PointCode = objectPoint.PointCode;
            // Only coordinates and code come from the new measurement; the stored record keeps its
            // other fields, and its time stamp is reset to 0.0.
            stored.TimeStamp = 0.0;
            point = stored;
        }
        if (o.Overwrite)
            list.Selected = AddOrReplacePointXYZ(list, point);
        else
            AddPointXYZ(list, point);
        // Bounds are recomputed after every object write, replace or append.
        UpdateBoundsXYZ(list);
        out.Saved = true;
    }
    if (out.Saved) {
        MarkProjectModifiedFlag();
        // The image list is created here when missing, so NextFreePointNumberXY has a list even
        // when only the object side was saved.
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
    // Previous and Next leave an out-of-range selection as it is: with count 5, selection -1 stays
    // -1 for both, and selection 4 stays 4 on Next.
    case 1: return selection >= 1 && selection <= count - 1 ? selection - 1 : selection;
    case 2: return selection >= 0 && selection <= count - 2 ? selection + 1 : selection;
    default: return selection;
    }
}

int StepImageSelection(int step, int selection, int count)
{
    // Steps outside 0..3 return the selection unchanged; the others are cast in enum order (0
    // First, 1 Previous, 2 Next, 3 Last), so unlike the object step a selection of -1 goes to 0 on
    // Next.
    return step < 0 || step > 3 ? selection : StepSelection(static_cast<TPointStep>(step), selection, count);
}
