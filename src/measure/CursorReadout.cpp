#include "CursorReadout.h"

#include "Bodies.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "StringUnit.h"
#include "Transform2D.h"
#include "Units.h"

namespace {
constexpr std::uint8_t kCursorObjectModelSystem = 4;
}

void CursorObjectPointAt(const TImageRecord& image, const ImagePointRecord& imagePoint, QPoint pixel,
                         ObjectPointRecord& point)
{
    if (image.Orientation.Exterior.CoordSystem == kCursorObjectModelSystem) {
        TBodyRecord* body = nullptr;
        if (image.ObjectModelName.isEmpty() || ProjectObjects.GetBody(image.ObjectModelName, body) < 0 || !body)
            return;
        if (body->PointCloud)
            GetRasterPoint(*body->PointCloud, pixel.x(), pixel.y(), point);
        else
            SetObjectPointXYZ(point, 0.0, 0.0, 0.0);
        return;
    }
    ImagePointRecord plane;
    if (!PlaneProjectiveInverse(imagePoint, plane, image.Orientation))
        return;
    point.X = plane.X;
    point.Y = plane.Y;
    point.Z = 0.0;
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

TImageScaleDistanceView::~TImageScaleDistanceView() = default;
