/*
 * Computes object points from image measurements and stores them. A TObjectMeasSession collects
 * one row and one ray per image, along with the current point. ComputeObjectPoint derives a
 * position by the chosen method without changing the session: ray intersection, floating mark,
 * monoplotting on a height grid or on triangles, a plane, or a point-cloud raster.
 * StoreComputedPoint writes the point into a body's list, moves the current point on to the next
 * number and clears the session. The remaining helpers create the measuring body, extend named
 * polygons and step the working point.
 */
#include "ObjectPointCompute.h"

#include "Bodies.h"
#include "Correlation.h"
#include "ImageRecord.h"
#include "Intersection.h"
#include "MonoPlotting.h"
#include "NumericEdit.h"
#include "PlaneViews.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "Transform2D.h"
#include "Utilities.h"

#include <algorithm>

void TObjectMeasSession::AddRow(int imageNumber, double x, double y)
{
    // Rows are unique per image number. An earlier row for the same image is removed before the
    // new one is appended, so re-measuring an image moves it to the last row.
    Rows.erase(std::remove_if(Rows.begin(), Rows.end(), [&](const TRayRow& r) { return r.ImageNumber == imageNumber; }),
               Rows.end());
    Rows.push_back({imageNumber, x, y});
}

void TObjectMeasSession::AddRay(const ImagePointRecord& corrected, int imageNumber)
{
    ImagePointRecord ray = corrected;
    // Both numbers are set to the image number, which is the key DeleteRows later uses to delete
    // the ray.
    ray.PointNumber = imageNumber;
    ray.ImageNumber = imageNumber;
    AddOrReplacePointXY(ImageRays, ray);
}

void TObjectMeasSession::DeleteRows(std::vector<int> rows)
{
    // Indices are deleted from the highest down, so erasing one row does not shift the rows still
    // waiting to be deleted; out-of-range indices are skipped. For example, rows {0, 2} delete 2
    // first, then 0.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows) {
        if (row < 0 || row >= int(Rows.size()))
            continue;
        const int image = Rows[size_t(row)].ImageNumber;
        DeletePointXY(ImageRays, image);
        Rows.erase(Rows.begin() + row);
    }
}

void TObjectMeasSession::TakePoint(const ObjectPointRecord& point)
{
    CurrentPoint = point;
    // PointPending marks the current point as computed but not yet stored. StoreComputedPoint
    // requires it for every method except 0 and clears it after a store.
    PointPending = true;
}

void TObjectMeasSession::PlaceMark(const ObjectPointRecord& mark)
{
    // Mends a mark moved by its buttons being stored with the precisions and code of the point before.
    ObjectPointRecord placed;
    // Only the number and the coordinates carry over; every other field starts from a default
    // record.
    placed.PointNumber = CurrentPoint.PointNumber;
    SetObjectPointXYZ(placed, mark.X, mark.Y, mark.Z);
    TakePoint(placed);
}

void TObjectMeasSession::Clear()
{
    // Clearing leaves CurrentPoint and PointPending as they are.
    Rows.clear();
    ClearPointsXY(ImageRays);
    ClearPointsXY(MatchPoints);
}

int IntersectRays(const TCoordinateListXY& rays, ObjectPointRecord& point, double& intersectionError)
{
    // The spatial value from ForwardIntersection is discarded; only the status and the
    // intersection error reach the caller.
    double spatial = 0.0;
    intersectionError = 0.0;
    return ForwardIntersection(&rays, point, true, intersectionError, spatial);
}

const TBodyRecord* ImageObjectModel(const TImageRecord& image)
{
    // An image with no object model name, or whose named body has no point cloud, gives nullptr.
    if (image.ObjectModelName.isEmpty())
        return nullptr;
    TBodyRecord* body = nullptr;
    ProjectObjects.GetBody(image.ObjectModelName, body);
    return body && body->PointCloud ? body : nullptr;
}

TObjectMeasResult ComputeObjectPoint(const TObjectMeasSession& session, const TObjectMeasInput& in)
{
    // The result starts from the current point, so a method that is skipped or fails leaves the
    // coordinates as they were.
    TObjectMeasResult r;
    r.Point = session.CurrentPoint;
    switch (in.Method) {
    case 0:
        // Intersection needs at least two rays; with fewer, the status keeps its initial value.
        if (session.ImageRays.Count > 1) {
            r.Status = IntersectRays(session.ImageRays, r.Point, r.IntersectionError);
            r.ReportError = r.Status != 0;
        }
        break;
    case 1:
        if (in.FloatingMark) {
            SetObjectPointXYZ(r.Point, in.FloatingMark->X, in.FloatingMark->Y, in.FloatingMark->Z);
            r.Status = 0;
        }
        break;
    case 2:
        if (in.Image)
            r.Status = MonoplotOnHeightGrid(in.Measured, in.Image,
                                            in.InputObject ? in.InputObject->PointCloud.get() : nullptr, r.Point);
        break;
    case 3:
        if (in.Image && in.InputObject)
            r.Status = MonoplotOnTriangles(in.Measured, in.Image, in.InputObject->Triangles, false, r.Point);
        break;
    case 4:
        if (in.Image) {
            ImagePointRecord plane;
            // A failed inverse projection leaves the status unchanged.
            if (PlaneProjectiveInverse(in.Measured, plane, in.Image->Orientation)) {
                // Mends a point on an XZ or YZ plane stored with its height in Y: the plane's axes are the image's.
                Vector3 object{plane.X, plane.Y, 0.0};
                PlanePointTo3D(Vector2{plane.X, plane.Y}, in.Image->Orientation.Exterior.ReferencePlane, object);
                SetObjectPointXYZ(r.Point, object.X, object.Y, object.Z);
                r.Status = 0;
            }
        }
        break;
    case 5:
        // The status starts as a failure and becomes 0 only when the image has an object model
        // with a point cloud.
        r.Status = Status::NoTrianglesOrMemory;
        if (in.Image)
            if (const TBodyRecord* model = ImageObjectModel(*in.Image)) {
                ObjectPointRecord raster = r.Point;
                // The pixel is rounded to a raster cell, so pixel (12.6, 3.4) reads cell (13, 3).
                GetRasterPoint(*model->PointCloud, RoundToInt(in.Pixel.X), RoundToInt(in.Pixel.Y), raster);
                SetObjectPointXYZ(r.Point, raster.X, raster.Y, raster.Z);
                r.Status = 0;
            }
        break;
    default: break;
    }
    // This overwrites the flag set by method 0. For every method, an error is reported only when
    // the status is non-zero and there are at least two rays.
    r.ReportError = r.Status != 0 && session.ImageRays.Count > 1;
    // A limit of 0 or less turns the check off. For example, a limit of 0.05 with an error of 0.08
    // sets ErrorExceeded, while Status stays unchanged.
    r.ErrorExceeded = in.PermittedError > 0.0 && r.IntersectionError > in.PermittedError;
    return r;
}

int MatchSecondRay(TCoordinateListXY& matchPoints, int mode, const QPoint* start, const QPoint* end)
{
    // Mode 0 does no matching and returns 0. Any mode other than 0 or 1, or fewer than two match
    // points, returns -1.
    if (mode == 0)
        return 0;
    if (mode != 1)
        return -1;
    if (matchPoints.Count < 2)
        return -1;
    // When both pixel ends are given, matching runs along the epipolar segment between them;
    // otherwise it runs over all the match points without that constraint.
    if (start && end)
        return MatchStereoPointOnEpipolar(matchPoints.Points, matchPoints.Count, TPixelPoint{start->x(), start->y()},
                                          TPixelPoint{end->x(), end->y()});
    return MatchStereoPoint(matchPoints.Points, matchPoints.Count);
}

TObjectStoreOutcome StoreComputedPoint(TBodyRecord& output, TObjectMeasSession& session, int method,
                                       const QString& numberText, bool warning,
                                       const std::function<bool(int)>& confirm, const TCoordinateListXYZ* browsed)
{
    TObjectStoreOutcome out;
    if (!output.Points)
        output.Points = std::make_unique<TCoordinateListXYZ>(&output);
    ObjectPointRecord result = session.CurrentPoint;
    // Method 0 recomputes the intersection from the rays at store time; every other method needs a
    // pending computed point.
    if (method == 0)
        out.Status = IntersectRays(session.ImageRays, result, out.IntersectionError);
    else if (!session.PointPending)
        out.Status = Status::TooFewObservations;  // mends Save storing the last point again under the next number
    if (out.Status != 0)
        return out;
    int number = 0;
    // An unreadable number stops the store before anything is written, and Stored stays false.
    if (!ReadStorableNumber(numberText, number)) {
        out.NumberRefused = true;
        return out;
    }
    result.PointNumber = number;
    TCoordinateListXYZ& list = *output.Points;
    // With the warning on, an existing number is overwritten only when a confirm function is given
    // and returns true. Asked tells the caller that a question was put.
    if (warning && ObjectPointExists(list, number)) {
        out.Asked = true;
        if (!confirm || !confirm(number))
            return out;
    }
    // The time stamp is reset to 0 before the point is added or replaces the entry with the same
    // number.
    result.TimeStamp = 0.0;
    out.Index = AddOrReplacePointXYZ(list, result);
    UpdateBoundsXYZ(list);
    list.Selected = out.Index;
    out.Stored = true;
    out.Number = number;
    session.CurrentPoint = result;
    // The next number is looked up in the browsed list when one is given, otherwise in the output
    // list. If the lookup yields 13 after storing 12, the current point becomes number 13; if it
    // yields nothing, the number stays 12.
    out.NextNumber = NextFreeNumberXYZ(browsed ? *browsed : list, number);
    session.CurrentPoint.PointNumber = out.NextNumber.value_or(number);
    session.PointPending = false;
    // The session is cleared after each store, so the next point starts with no rows, rays or
    // match points.
    session.Clear();
    MarkProjectModifiedFlag();
    return out;
}

TBodyRecord* EnsureMeasuringBody(TBodyRecord* body)
{
    // Without a body, an existing "New object" body is taken or a new one is created; in either
    // case the body ends up with a point list.
    if (!body) {
        const QString name = QStringLiteral("New object");
        ProjectObjects.GetBody(name, body);
        if (!body)
            body = ProjectObjects.NewBody(name);
    }
    if (body && !body->Points)
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
    return body;
}

TBodyRecord* CreateOutputBody(const QString& name)
{
    const QString trimmed = name.trimmed();
    // A blank name creates nothing and returns nullptr.
    if (trimmed.isEmpty())
        return nullptr;
    TBodyRecord* body = nullptr;
    // Mends a second body of the same name, which the next open would leave out: the existing one is taken.
    ProjectObjects.GetBody(trimmed, body);
    if (!body) {
        body = ProjectObjects.NewBody(trimmed);
        // The project is marked modified only when a new body was actually made.
        MarkProjectModifiedFlag();
    }
    return EnsureMeasuringBody(body);
}

namespace {
TPolygonRecord* PolygonOf(TBodyRecord& body, const QString& name)
{
    // Polygons are looked up by name; a missing one is created with the layout's polygon settings
    // and added to the body.
    if (!body.Polygons)
        body.Polygons = std::make_unique<TPolygonList>();
    if (TPolygonRecord* found = body.Polygons->Find(name))
        return found;
    auto polygon = std::make_unique<TPolygonRecord>(0, &body, LayoutSettings.Polygon);
    polygon->Polygon = name;
    return AddPolygon(*body.Polygons, std::move(polygon), false);
}
}  // namespace

void AppendPolygonPoint(TBodyRecord& body, const QString& name, int number)
{
    // A blank name does nothing. The name is trimmed before lookup, so " a" and "a" share one
    // polygon.
    if (name.trimmed().isEmpty())
        return;
    if (TPolygonRecord* polygon = PolygonOf(body, name.trimmed()))
        AddPolygonPoint(*polygon, number);
    MarkProjectModifiedFlag();
}

void ClosePolygon(TBodyRecord& body, const QString& name)
{
    if (name.trimmed().isEmpty())
        return;
    if (TPolygonRecord* polygon = PolygonOf(body, name.trimmed()))
        polygon->Closing = true;
    MarkProjectModifiedFlag();
}

double ButtonStepFactor(Qt::KeyboardModifiers m)
{
    // Ctrl is tested first, so Ctrl+Shift steps by 10 and Shift+Alt steps by 100.
    if (m & Qt::ControlModifier)
        return 10.0;
    if (m & Qt::ShiftModifier)
        return 100.0;
    if (m & Qt::AltModifier)
        return 0.1;
    return 1.0;
}

void MoveWorkPoint(ObjectPointRecord& point, int axis, double steps)
{
    // Axes 1 to 3 move X, Y or Z by steps times the matching floating-mark delta, and any other
    // axis leaves the point alone. For example, 10 steps with DeltaFloatingMarkZ 0.01 raise Z by
    // 0.1.
    switch (axis) {
    case 1: point.X += steps * LayoutSettings.DeltaFloatingMarkX; break;
    case 2: point.Y += steps * LayoutSettings.DeltaFloatingMarkY; break;
    case 3: point.Z += steps * LayoutSettings.DeltaFloatingMarkZ; break;
    default: break;
    }
}

