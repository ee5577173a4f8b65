/*
 * Turns a cursor position in an image window into the object point under it and into the status
 * bar text. CursorObjectPointAt takes one of two paths, chosen by the image's coordinate system.
 * Images in object model coordinates read the raster point cloud of the body named by the image.
 * Every other image inverts its plane projective transform and lifts the plane point onto its
 * reference plane. CursorStatusText only formats the values it is given.
 */
#include "CursorReadout.h"

#include "Bodies.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "PlaneViews.h"
#include "ProgramState.h"
#include "StringUnit.h"
#include "Transform2D.h"
#include "Units.h"

namespace {
// The exterior orientation's coordinate system value that sends CursorObjectPointAt to the body's
// point cloud instead of the plane inverse.
constexpr std::uint8_t kCursorObjectModelSystem = 4;
}

void CursorObjectPointAt(const TImageRecord& image, const ImagePointRecord& imagePoint, QPoint pixel,
                         ObjectPointRecord& point)
{
    if (image.Orientation.Exterior.CoordSystem == kCursorObjectModelSystem) {
        TBodyRecord* body = nullptr;
        // A missing model name, a negative lookup result or a null body each leave point as the
        // caller passed it.
        if (image.ObjectModelName.isEmpty() || ProjectObjects.GetBody(image.ObjectModelName, body) < 0 || !body)
            return;
        if (body->PointCloud)
            GetRasterPoint(*body->PointCloud, pixel.x(), pixel.y(), point);
        else
            SetObjectPointXYZ(point, 0.0, 0.0, 0.0);
        return;
    }
    ImagePointRecord plane;
    // A failing inverse leaves point untouched, so the caller keeps its previous value.
    if (!PlaneProjectiveInverse(imagePoint, plane, image.Orientation))
        return;
    // Mends the height of an XZ or YZ plane read as Y: the plane's two coordinates go on the image's plane axes.
    Vector3 object{plane.X, plane.Y, 0.0};
    PlanePointTo3D(Vector2{plane.X, plane.Y}, image.Orientation.Exterior.ReferencePlane, object);
    // Only X, Y and Z are copied back; every other field of point keeps its value.
    point.X = object.X;
    point.Y = object.Y;
    point.Z = object.Z;
}

QString CursorStatusText(double u, double v, const ImagePointRecord& imagePoint, TColor colour, int unit,
                         int decimals)
{
    int r = 0, g = 0, b = 0;
    SplitColorRGB(colour, r, g, b);
    return QStringLiteral("u=") + FloatToText(0, 2, u) + QStringLiteral(" v=") + FloatToText(0, 2, v) +
           QStringLiteral("  x'=") + FormatValueUnit(imagePoint.X, LengthFamily, unit, 0, decimals, true) +
           QStringLiteral("  y'=") + FormatValueUnit(imagePoint.Y, LengthFamily, unit, 0, decimals, true) +
           QStringLiteral("  R=") + QString::number(r) + QStringLiteral(" G=") + QString::number(g) +
           QStringLiteral(" B=") + QString::number(b);
}

// Defined out of line, so derived views can be deleted through a TImageScaleDistanceView pointer.
TImageScaleDistanceView::~TImageScaleDistanceView() = default;
