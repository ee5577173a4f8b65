/*
 * Carries out the object dialog's actions on ProjectObjects and its values without widgets.
 * Creating, deleting and renaming an object change CurrentObject or the list and mark the project
 * modified. The three readers (transformation, dimensions, point cloud raster) share one
 * convention: they parse all their texts first and return the index of the first one that fails,
 * so the dialog can mark that field, or -1 after storing. TransformObjectPoints applies a
 * transformation read by ReadTransformation to every point of an object and refreshes its bounds.
 * ObjectControls derives the enabling of the pages and the style button from the object and the
 * page index.
 */
#include "ObjectActions.h"
#include "ObjectPointCompute.h"

#include "Bodies.h"
#include "Geometry.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "StringUnit.h"
#include "Units.h"

QString NextNewObjectName(const TBodyStructure& objects, int& counter)
{
    // The counter is raised before each try and keeps its last value. Example: with counter 2 and
    // "Object3" taken, it tries Object3, then Object4, and leaves the counter at 4.
    QString name;
    do
        name = QStringLiteral("Object") + QString::number(++counter);
    while (objects.IndexOf(name) >= 0);
    return name;
}

TBodyRecord* NewProjectObject()
{
    TBodyRecord* body = ProjectObjects.NewBody(NextNewObjectName(ProjectObjects, NewObjectCounter));
    // NewBody may give no object; only a created one becomes current and marks the project.
    if (body) {
        CurrentObject = body;
        MarkProjectModifiedFlag();
    }
    return body;
}

bool DeleteProjectObjectAt(int index)
{
    if (!DeleteProjectObject(index))
        return false;
    // The first remaining object becomes current, since the deleted one may have been current;
    // with an empty list CurrentObject becomes null.
    CurrentObject = ProjectObjects.Count() > 0 ? ProjectObjects.Object(0) : nullptr;
    MarkProjectModifiedFlag();
    return true;
}

bool RenameProjectObject(int index, const QString& name)
{
    if (!ProjectObjects.IsValidIndex(index))
        return false;
    ProjectObjects.RenameBody(index, name);
    MarkProjectModifiedFlag();
    return true;
}

int ReadTransformation(const std::array<QString, 7>& texts, int lengthUnit, int angleUnit,
                       ExteriorOrientation& transformation)
{
    // The values are collected first, so the transformation is left untouched when any text fails.
    double v[7] = {};
    for (int i = 0; i < 7; ++i) {
        const QString& text = texts[size_t(i)];
        bool ok = false;
        // Texts 0 to 2 are lengths in lengthUnit and 3 to 5 are angles in angleUnit, both with a
        // comma accepted as decimal point. Text 6, the scale, is read as a typed number from the
        // trimmed text.
        if (i < 3)
            ok = ParseValueUnit(CommaToPoint(text), LengthFamily, lengthUnit, v[i]);
        else if (i < 6)
            ok = ParseValueUnit(CommaToPoint(text), AngleFamily, angleUnit, v[i]);
        else
            ok = TypedTextToFloat(text.trimmed(), v[i]);
        if (!ok)
            return i;
    }
    transformation.X0 = v[0];
    transformation.Y0 = v[1];
    transformation.Z0 = v[2];
    transformation.Omega = v[3];
    transformation.Phi = v[4];
    transformation.Kappa = v[5];
    transformation.MeanScale = v[6];
    // The stored rotation order and the order passed to RotationMatrix are both 0, so the matrix
    // matches the angles as stored.
    transformation.RotationOrder = 0;
    RotationMatrix(transformation.RotationMatrix, 0, v[3], v[4], v[5]);
    return -1;
}

int TransformObjectPoints(const ExteriorOrientation& transformation, TBodyRecord& target)
{
    if (!target.Points)
        return 0;
    TCoordinateListXYZ& list = *target.Points;
    for (ObjectPointRecord& point : list.Points) {
        ObjectPointRecord moved;
        // The moved point is built in a fresh record, so the point keeps only what
        // TransformObjectPoint writes into it.
        TransformObjectPoint(point, transformation, moved);
        point = moved;
    }
    // The bounds are recomputed once after all points have moved, not per point.
    UpdateBoundsXYZ(list);
    return int(list.Points.size());
}

int ApplyDimensions(const std::array<QString, 6>& texts, int lengthUnit, TBodyRecord& body)
{
    double v[6] = {};
    // Each maximum is checked right after its minimum. Example: Xmin "5" and Xmax "3" return 1,
    // and the body's box stays as it was.
    for (int i = 0; i < 6; ++i) {
        if (!ParseValueUnit(CommaToPoint(texts[size_t(i)]), LengthFamily, lengthUnit, v[i]))
            return i;
        // A maximum reads from its minimum up to 1e30.
        if (i % 2 == 1 && (v[i] < v[i - 1] || v[i] > 1e30))
            return i;
    }
    // The minima sit at even indices and the maxima at odd ones, giving the box corners (Xmin,
    // Ymin, Zmin) and (Xmax, Ymax, Zmax).
    SetObjectPoint(0, body.MinPoint, v[0], v[2], v[4]);
    SetObjectPoint(0, body.MaxPoint, v[1], v[3], v[5]);
    return -1;
}

int ApplyPointCloudValues(const std::array<QString, 4>& texts, int lengthUnit, int format, int order,
                          TPointCloud& cloud)
{
    // An index outside the valid range keeps the old value; the raster index is invalidated even
    // when a text later fails.
    if (format >= 0 && format < 3)
        cloud.PointCloudFormat = uint8_t(format);
    if (order >= 0 && order < 4)
        cloud.PointCloudOrder = uint8_t(order);
    cloud.InvalidateRasterIndex();
    // All four are checked before any is stored: a refused OK and then Close would keep half of them.
    double spacing[2] = {};
    for (int i = 0; i < 2; ++i)
        if (!ParseValueUnit(CommaToPoint(texts[size_t(i)]), LengthFamily, lengthUnit, spacing[i]) || spacing[i] < 0.0
            || spacing[i] > 1e30)
            return i;
    int counts[2] = {};
    // A count may be 0 up to the cloud's point count. Example: with CloudCount 100, "100" reads
    // and "101" returns its index.
    for (int i = 0; i < 2; ++i)
        if (!TextToInt(texts[size_t(2 + i)].trimmed(), counts[i]) || counts[i] < 0 || counts[i] > cloud.CloudCount)
            return 2 + i;
    cloud.PointCloudRasterX = spacing[0];
    cloud.PointCloudRasterY = spacing[1];
    cloud.PointCloudWidth = counts[0];
    cloud.PointCloudHeight = counts[1];
    return -1;
}

ObjectControlStates ObjectControls(const TBodyRecord* object, int page)
{
    ObjectControlStates s;
    s.Pages = object != nullptr;
    if (!object)
        return s;
    // Polygons count only when the object has a polygon list with a current polygon.
    const bool polygon = object->Polygons && object->Polygons->Current >= 0;
    // The style button is on for page 2 and page 5 always, for page 3 only with a current polygon,
    // and for page 4 only with a point cloud; it is never on for pages 0 and 1.
    s.StyleButton = page == 2 || (page == 3 && polygon) || (page == 4 && object->PointCloud) || page == 5;
    return s;
}
