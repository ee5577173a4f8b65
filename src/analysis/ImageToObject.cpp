/*
 * Turns the measured points of one image into object points of a body. The target is resolved
 * first: the chosen body if the list still holds it, else the body of that name, else a new body
 * added under the name. Each point is optionally freed of distortion and set at (x', y', c). It is
 * then optionally moved by the exterior orientation, or replaced by the inverse plane projective
 * transformation carried into 3D. Each point ends up added, replaced, kept or skipped, and the
 * result counts each case.
 */
#include "ImageToObject.h"

#include "Bodies.h"
#include "CameraModel.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "PlaneViews.h"
#include "Settings.h"
#include "Transform2D.h"

#include <memory>

QString ImageToObjectName(const QString& imageEntry)
{
    return QStringLiteral("Image ") + imageEntry;
}

ImageToObjectResult ImageToObject(const TImageRecord* image, TBodyStructure& objects, const QString& name,
                                  const ImageToObjectOptions& options, TBodyRecord* chosen)
{
    ImageToObjectResult result;
    if (!image || !image->ImagePoints || name.isEmpty())
        return result;
    // A chosen body no longer in the list falls back to the lookup by name, and from there to a
    // new body.
    TBodyRecord* target = chosen && objects.IndexOfObject(chosen) >= 0 ? chosen : nullptr;
    if (!target && (objects.GetBody(name, target) < 0 || !target)) {
        auto made = std::make_unique<TBodyRecord>();
        target = made.get();
        // When adding fails, the result returns with Target null and Created false, and no point
        // is converted.
        if (objects.AddBody(made, name, true) < 0)
            return result;
        result.Created = true;
    }
    if (!target->Points)
        target->Points = std::make_unique<TCoordinateListXYZ>(target);
    TCoordinateListXYZ& points = *target->Points;
    result.Target = target;

    const ImageParameterSet& set = image->Orientation;
    // CorrectDistortion may note the fish-eye distance in the interior block: work on a copy.
    InteriorOrientation interior = set.Interior;
    // c comes from the image's own interior block, not from the working copy, so what
    // CorrectDistortion notes in the copy never changes the distance a point is placed at.
    const double principalDistance = set.Interior.Ck;
    bool replaced = false;
    for (const ImagePointRecord& measured : image->ImagePoints->Points) {
        ImagePointRecord p = measured;
        if (options.CorrectDistortion)
            CorrectDistortion(measured, p, interior, ImageCorrectionAll);
        ObjectPointRecord q;
        SetObjectPoint(measured.PointNumber, q, p.X, p.Y, principalDistance);
        if (options.Transform == itoExterior) {
            ObjectPointRecord moved;
            TransformObjectPoint(q, set.Exterior, moved);
            q = moved;
        } else if (options.Transform == itoProjective) {
            double x = 0, y = 0;
            // A point whose projective inverse fails is counted as skipped and never reaches the
            // body.
            if (!ProjectiveInverseXY(x, y, set.Exterior.ProjectivePar, p.X, p.Y)) {
                ++result.Skipped;
                continue;
            }
            // Mends a point of an XZ or YZ plane made with its height in Y: the plane's axes are the image's.
            Vector3 object{x, y, 0.0};
            PlanePointTo3D(Vector2{x, y}, set.Exterior.ReferencePlane, object);
            SetObjectPoint(measured.PointNumber, q, object.X, object.Y, object.Z);
        }
        if (!ObjectPointExists(points, q.PointNumber)) {
            AddPointXYZ(points, q);
            ++result.Added;
        } else if (options.Overwrite) {
            q.TimeStamp = 0;  // becomes now
            AddOrReplacePointXYZ(points, q);
            ++result.Replaced;
            replaced = true;
        } else {
            ++result.Kept;
        }
    }
    // Bounds are refreshed only after a replacement; the added-only path leaves them to
    // AddPointXYZ.
    if (replaced)
        UpdateBoundsXYZ(points);
    return result;
}
