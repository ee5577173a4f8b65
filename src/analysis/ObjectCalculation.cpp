/*
 * Runs simple geometry on an object's selected points and turns the results into a stored point or
 * a plane object. RunObjectCalculation picks the calculation by kind and writes the result point
 * into state.ResultPoint. It returns the status and values along with a copy of that point. The
 * plane calculation also keeps its adjusted element and its input points in the state;
 * SavePlaneToObject reads only these, so a plane save follows a plane run.
 * ObjectCalculationEnabled and ObjectCalculationControls give the dialog the row counts and result
 * fields of each kind, and ReadObjectCalcResultPoint reads an edited point back before
 * SaveResultPointToObject stores it.
 */
#include "ObjectCalculation.h"

#include "BestFitPlane.h"
#include "Bodies.h"
#include "Geometry.h"
#include "Matrix33.h"
#include "Settings.h"
#include "StringUnit.h"
#include "Units.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>

// Indexed by ObjectCalculationKind, so the order must stay ocCentroid, ocDistance, ocFootPoint,
// ocAngle, ocPlane.
const std::array<QString, ObjectCalculationCount> ObjectCalculationNames = {
    QStringLiteral("Centroid"), QStringLiteral("Distance"), QStringLiteral("Foot point"),
    QStringLiteral("Angle between 2 straight lines"), QStringLiteral("Best-fit plane")};

namespace {

Vector3 objectCalcVector(const ObjectPointRecord& p)
{
    return Vector3{p.X, p.Y, p.Z};
}

// Points by their role codes first..last: each point must carry one of them and every role be
// present; else false.
template <size_t N>
bool objectCalcRoles(const XYZcoordinates& points, int first, std::array<ObjectPointRecord, N>& roles)
{
    std::array<bool, N> found{};
    for (const ObjectPointRecord& p : points) {
        // Role is the offset of the code from first: with first 8, a point of code 10 fills
        // roles[2]. Callers pass exactly N points, so a repeated code overwrites one role and
        // leaves another unfound, and all_of then fails.
        const int role = p.PointCode - first;
        if (role < 0 || role >= static_cast<int>(N))
            return false;
        roles[size_t(role)] = p;
        found[size_t(role)] = true;
    }
    return std::all_of(found.begin(), found.end(), [](bool f) { return f; });
}

}  // namespace

// These counts match the count checks in RunObjectCalculation, so Calculate is only offered where
// the calculation can run; the plane's "> 2" means at least three points.
bool ObjectCalculationEnabled(int kind, int selectedRows)
{
    switch (kind) {
    case ocCentroid: return selectedRows >= 1;
    case ocDistance: return selectedRows == 2;
    case ocFootPoint: return selectedRows == 3;
    case ocAngle: return selectedRows == 4;
    case ocPlane: return selectedRows > 2;
    default: return false;
    }
}

TObjectCalcControls ObjectCalculationControls(int kind)
{
    // Default controls, returned unchanged for the centroid, have every label empty, so every
    // value field is hidden.
    TObjectCalcControls c;
    switch (kind) {
    case ocDistance:
    case ocFootPoint:
        c.ValueLabel = QStringLiteral("Distance");
        break;
    case ocAngle:
        c.ValueLabel = QStringLiteral("Angle");
        c.FurtherLabels = {QStringLiteral("XY"), QStringLiteral("XZ"), QStringLiteral("YZ")};
        break;
    case ocPlane:
        c.ValueLabel = QStringLiteral("Sigma");
        c.FurtherLabels = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        c.ShowD = true;
        c.PlaneReport = true;
        break;
    default:
        break;
    }
    return c;
}

TObjectCalcResult RunObjectCalculation(int kind, const XYZcoordinates& selected, const TCoordinateListXYZ* points,
                                       TObjectCalcState& state)
{
    TObjectCalcResult r;
    // Starts as too few, so a kind whose count check fails keeps this status without setting it
    // itself.
    r.Status = ObjectCalcStatusTooFew;
    const size_t n = selected.size();
    ObjectPointRecord& result = state.ResultPoint;
    switch (kind) {
    case ocCentroid:
        if (n >= 1) {
            double x = 0, y = 0, z = 0;
            for (const ObjectPointRecord& p : selected) {
                x += p.X;
                y += p.Y;
                z += p.Z;
            }
            // The plain mean of the points: (0,0,0) and (2,4,6) give (1,2,3).
            SetObjectPointXYZ(result, x / double(n), y / double(n), z / double(n));
            r.Status = 0;
        }
        break;
    case ocDistance:
        if (n == 2) {
            const ObjectPointRecord& p1 = selected[0];
            const ObjectPointRecord& p2 = selected[1];
            // The result point holds the difference vector p2 - p1, not a position: p1 (1,1,1) and
            // p2 (4,5,1) give (3,4,0) with distance 5.
            SetObjectPointXYZ(result, p2.X - p1.X, p2.Y - p1.Y, p2.Z - p1.Z);
            r.Value = DistancePointsXYZ(p1, p2);
            r.Status = 0;
        }
        break;
    case ocFootPoint:
        if (n == 3) {
            std::array<ObjectPointRecord, 3> roles;  // A point, B and C the line
            // Code 8 marks the point, 9 and 10 the two points of the line; PointLineFoot3D takes
            // the line first and the point last.
            if (!objectCalcRoles(selected, 8, roles)) {
                r.Status = ObjectCalcStatusCodes;
                break;
            }
            // Only X, Y and Z of foot are copied back, and only on status 0, so a failed foot
            // leaves the result point as it was.
            ObjectPointRecord foot = result;
            double distance = 0.0;
            r.Status = PointLineFoot3D(roles[1], roles[2], roles[0], foot, distance);
            if (r.Status == 0) {
                SetObjectPointXYZ(result, foot.X, foot.Y, foot.Z);
                r.Value = distance;
            }
        }
        break;
    case ocAngle:
        if (n == 4) {
            std::array<ObjectPointRecord, 4> roles;
            // Codes 8 to 9 give the first line, 10 to 11 the second; each direction runs from the
            // lower code to the higher.
            if (!objectCalcRoles(selected, 8, roles)) {
                r.Status = ObjectCalcStatusCodes;
                break;
            }
            Vector3 d1, d2;
            Vector3Subtract(objectCalcVector(roles[1]), objectCalcVector(roles[0]), d1);
            Vector3Subtract(objectCalcVector(roles[3]), objectCalcVector(roles[2]), d2);
            // Value and AngleDefined[0] are the spatial angle; Further[0..2] and
            // AngleDefined[1..3] hold the plane projections.
            r.AngleDefined[0] = AngleBetweenVectors(d1, d2, r.Value);
            // XY drops Z, XZ drops Y, YZ drops X.
            for (int plane = 0; plane < 3; ++plane) {
                Vector3 a = d1, b = d2;
                // Plane 0 zeroes component 3 (Z), plane 1 component 2 (Y), plane 2 component 1
                // (X).
                const int dropped = 3 - plane;
                a(dropped) = 0.0;
                b(dropped) = 0.0;
                r.AngleDefined[size_t(plane + 1)] = AngleBetweenVectors(a, b, r.Further[size_t(plane)]);
            }
            r.Status = 0;
        }
        return r;  // the angle leaves the result point as it is
    case ocPlane:
        // A plane that fails leaves nothing to save, not the plane before it.
        state.PlaneValid = false;
        if (n < 3)
            break;
        if (n > size_t(ObjectCalcMaxPlanePoints)) {
            r.Status = ObjectCalcStatusTooMany;
            break;
        }
        {
            const int level = 1;  // the dialog's protocol: head, passes and result, whatever the settings
            double sigma0 = 0.0;
            int status = 0;
            // The element starts from the last plane result and is moved back whatever the status;
            // PlanePoints is replaced too, while PlaneValid alone records success.
            ElementAdjustedPar element = state.PlaneResult;
            BestFitPlane(selected, level, status, element, sigma0);
            r.Status = status;
            state.PlaneResult = std::move(element);
            state.PlanePoints = selected;
            state.PlaneValid = status == 0;
            const ObjectPointRecord& c = state.PlaneResult.Centre;
            // Centre, sigma and coefficients are reported as the adjustment left them, also for a
            // nonzero status.
            SetObjectPointXYZ(result, c.X, c.Y, c.Z);
            r.Value = sigma0;
            r.Further = {state.PlaneResult.PlaneA, state.PlaneResult.PlaneB, state.PlaneResult.PlaneC};
            r.D = state.PlaneResult.PlaneD;
        }
        break;
    default:
        return r;
    }
    // Reached by every case that breaks, whatever its status. The number is the first free one of
    // the object's list, or 1 without a list or a free number; the code is cleared to 0.
    result.PointNumber = points ? NextFreeNumberXYZ(*points, 0).value_or(1) : 1;
    result.PointCode = 0;
    r.PointSet = true;
    r.Point = result;
    return r;
}

QString ObjectCalculationMessage(int status)
{
    // Status 2003 gives "Calculation error 2003".
    return status == 0 ? QString() : QStringLiteral("Calculation error ") + QString::number(status);
}

int ReadObjectCalcResultPoint(const std::array<QString, 5>& texts, int lengthUnit, ObjectPointRecord& point)
{
    int number = 0, code = 0;
    // Edits are checked in order and the first that fails returns its index; point is written only
    // when all five read, and -1 then reports success.
    if (!TextToInt(texts[0].trimmed(), number) || number <= 0)
        return 0;
    if (!TextToInt(texts[1].trimmed(), code))
        return 1;
    double xyz[3] = {};
    for (int i = 0; i < 3; ++i)
        if (!ParseLengthUnit(CommaToPoint(texts[size_t(2 + i)].trimmed()), lengthUnit, xyz[i]) || !std::isfinite(xyz[i]))
            return 2 + i;
    SetObjectPoint(number, point, xyz[0], xyz[1], xyz[2]);
    point.PointCode = code;
    return -1;
}

int SaveResultPointToObject(TBodyRecord& body, const ObjectPointRecord& point)
{
    // The list is made on the first save, with the body passed to it.
    if (!body.Points)
        body.Points = std::make_unique<TCoordinateListXYZ>(&body);
    ObjectPointRecord stored = point;
    stored.TimeStamp = 0.0;  // stamped now
    // A point of the same number is replaced, so the index may be an existing one.
    const int index = AddOrReplacePointXYZ(*body.Points, stored);
    // Bounds and body extents are refreshed after each save, as SavePlaneToObject also does.
    UpdateBoundsXYZ(*body.Points);
    UpdateBodyExtents(body);
    return index;
}

TBodyRecord* ResolvePlaneDestination(TBodyStructure& objects, TBodyRecord* calculationObject, const QString& output,
                                     bool& created)
{
    created = false;
    const QString name = output.trimmed();
    // An empty name, or the calculation object's own name in any letter case, keeps the plane in
    // the calculation object, which may be null.
    if (name.isEmpty() || (calculationObject && name.compare(calculationObject->Body, Qt::CaseInsensitive) == 0))
        return calculationObject;
    TBodyRecord* body = nullptr;
    // An existing object of that name is reused and created stays false.
    if (objects.GetBody(name, body) >= 0)
        return body;
    body = objects.NewBody(name);
    // created is false when NewBody returns null.
    created = body != nullptr;
    return body;
}

int SavePlaneToObject(TBodyRecord& destination, const TObjectCalcState& state, int code)
{
    const ElementAdjustedPar& plane = state.PlaneResult;
    const double a = plane.PlaneA, b = plane.PlaneB, c = plane.PlaneC, d = plane.PlaneD;
    destination.BodyType = 2;
    destination.BodyTypeParameters = {a, b, c, d, 0, 0, 0, 0};

    std::array<Vector3, 3> projected;
    for (size_t i = 0; i < 3; ++i)
        ProjectPointOnPlane(objectCalcVector(plane.StartPoints[i]), projected[i], a, b, c, d);
    Vector3 x, y, z;
    // When the frame cannot be formed from the projected points, the object's rotation is left as
    // it was.
    if (OrthonormalFrameFromPoints(projected[0], projected[1], projected[2], x, y, z)) {
        Matrix3x3 R;
        Matrix33SetColumn(R, x, 1);
        Matrix33SetColumn(R, y, 2);
        Matrix33SetColumn(R, z, 3);
        destination.BodyRotation = R;
    }
    SetObjectPointXYZ(destination.ReferencePoints[0], plane.Centre.X, plane.Centre.Y, plane.Centre.Z);
    for (size_t i = 0; i < 3; ++i)
        SetObjectPointXYZ(destination.ReferencePoints[i + 1], projected[i].X, projected[i].Y, projected[i].Z);

    if (!destination.Points)
        destination.Points = std::make_unique<TCoordinateListXYZ>(&destination);
    TCoordinateListXYZ& list = *destination.Points;
    // One stamp for the whole save, so every point of one plane carries the same time.
    const double stamp = EncodeDateTime(QDate::currentDate(), QTime::currentTime());
    for (const ObjectPointRecord& p : state.PlanePoints) {
        Vector3 foot;
        ProjectPointOnPlane(objectCalcVector(p), foot, a, b, c, d);
        ObjectPointRecord copy = p;
        copy.PointCode = code;
        // SX, SY and SZ hold the point minus its foot: a point (0,0,5) whose foot is (0,0,0) gets
        // (0,0,5).
        copy.SX = p.X - foot.X;
        copy.SY = p.Y - foot.Y;
        copy.SZ = p.Z - foot.Z;
        copy.TimeStamp = stamp;
        AddOrReplacePointXYZ(list, copy);
    }
    UpdateBoundsXYZ(list);
    UpdateBodyExtents(destination);
    // Counts the plane's input points, not the distinct numbers left in the list after
    // replacements.
    return static_cast<int>(state.PlanePoints.size());
}
