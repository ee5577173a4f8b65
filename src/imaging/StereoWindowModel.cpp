/*
 * Holds the stereo window's geometry without drawing anything. It covers the expected parallax and
 * its whole-pixel offsets, the step for moving the floating mark by wheel, drag and keys, and the
 * mapping between picture pixels and view positions through reduction, zoom, scroll and per-side
 * offset. Placing the mark by click, projecting it into both pictures and navigating the point
 * list all work on a TStereoState, whose Left and Right image records may be null. Saving writes
 * the mark into a body's point list, creating the list when it is absent.
 */
#include "StereoWindowModel.h"

#include "Bodies.h"
#include "CameraModel.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "Matrix33.h"
#include "Settings.h"
#include "Transform2D.h"
#include "Units.h"

#include <algorithm>
#include <cmath>

namespace {

int stereoSign(double v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Returns nullptr for None, which WheelMoveMark uses to refuse the move.
double* stereoAxisValue(ObjectPointRecord& p, StereoAxis axis)
{
    switch (axis) {
    case StereoAxis::X: return &p.X;
    case StereoAxis::Y: return &p.Y;
    case StereoAxis::Z: return &p.Z;
    case StereoAxis::None: break;
    }
    return nullptr;
}

// Half a pixel where whole pixel coordinates denote pixel centres.
// Mends drawing on the pixel's corner: marks and points sat half a pixel off their feature, as did a mark set by eye.
double stereoCentreShift()
{
    return LayoutSettings.PixelCenterShift ? 0.5 : 0.0;
}

}  // namespace

bool StereoViewShowsAsIs(int width, int height)
{
    // The product is taken in 64 bits so that large pictures cannot overflow int.
    return static_cast<long long>(width) * height <= kStereoViewPixelLimit;
}

// Parallax in pixels is base times Ck, divided by the distance from the camera midpoint to the
// points' centroid, divided by the pixel size. For example, base 2, Ck 0.05, distance 100 and Px
// 0.00001 give 100.
double ComputeExpectedParallax(const ImageParameterSet& left, const ImageParameterSet& right,
                               const TCoordinateListXYZ* points)
{
    const Vector3 c1{left.Exterior.X0, left.Exterior.Y0, left.Exterior.Z0};
    const Vector3 c2{right.Exterior.X0, right.Exterior.Y0, right.Exterior.Z0};
    const double base = Distance3D(c1, c2);
    Vector3 middle;
    Vector3Mean(c1, c2, middle);
    Vector3 centre;
    if (points && points->Count > 0) {
        ObjectPointRecord centroid;
        ComputeCentroidXYZ(*points, centroid);
        centre = Vector3{centroid.X, centroid.Y, centroid.Z};
    }
    double distance = Distance3D(middle, centre);
    // A distance of 0 would divide by zero, so 1000 is used instead.
    if (distance == 0.0)
        distance = 1000.0;
    const double pixel = left.Interior.Px;
    // A pixel size of 0 gives an infinite parallax, which has no whole-pixel offset.
    if (pixel == 0.0)
        return 0.0;
    return std::fabs(base * left.Interior.Ck / distance / pixel);
}

// Half the expected parallax goes to each side in opposite directions, plus the spin value. For
// example, expected 11.0 and px 2 give lrint(5.5)=6, so LeftX is 8 and RightX is -8. The vertical
// spin is split the same way.
TStereoParallax StereoParallaxFromSpins(double expectedParallax, int px, int py)
{
    TStereoParallax p;
    p.LeftX = px + static_cast<int>(std::lrint(expectedParallax / 2.0));
    p.RightX = -p.LeftX;
    p.LeftY = py;
    p.RightY = -py;
    return p;
}

// The step is the object distance of the first two points divided by their pixel distance in the
// left picture. scaleNumber is the same distance per image-coordinate unit. Both stay 1 with no
// picture, fewer than two points or a failed projection, and a zero distance keeps its value at 1.
double ComputeMarkStep(const TImageRecord* left, const TCoordinateListXYZ* points, double& scaleNumber)
{
    scaleNumber = 1.0;
    double step = 1.0;
    if (!left || !points || points->Count < 2)
        return step;
    const ObjectPointRecord& a = points->Points[0];
    const ObjectPointRecord& b = points->Points[1];
    const double d = DistancePointsXYZ(a, b);
    ImagePointRecord ia, ib, pa, pb;
    if (!ProjectObjectPoint(*left, a, ia, true, pa) || !ProjectObjectPoint(*left, b, ib, true, pb))
        return step;
    const double pixels = DistancePointsXY(pa, pb);
    if (pixels > 0)
        step = d / pixels;
    const double image = DistancePointsXY(ia, ib);
    if (image > 0)
        scaleNumber = d / image;
    return step;
}

// Control (x100) is checked before Alt (x0.1) and Shift (x10), so Control wins when several are
// held. The scaled step is rounded by RoundToLeadingDigit, then multiplied by the wheel
// resolution.
double StereoStepSize(double step, Qt::KeyboardModifiers modifiers, double wheelResolution)
{
    double s = step;
    if (modifiers & Qt::ControlModifier)
        s = step * 100.0;
    else if (modifiers & Qt::AltModifier)
        s = step * 0.1;
    else if (modifiers & Qt::ShiftModifier)
        s = step * 10.0;
    return RoundToLeadingDigit(s) * wheelResolution;
}

// Only the wheel's direction counts: any positive delta moves one step up the axis, any negative
// one step down.
bool WheelMoveMark(ObjectPointRecord& point, StereoAxis axis, int delta, double step)
{
    double* value = stereoAxisValue(point, axis);
    if (!value || delta == 0)
        return false;
    *value += stereoSign(delta) * step;
    return true;
}

// A drag moves along the two axes other than the locked one, mapping Z to (X,Y), X to (Y,Z) and Y
// to (Z,X). Only the sign of each pixel delta is used.
bool DragMoveMark(ObjectPointRecord& point, StereoAxis axis, int dx, int dy, double step)
{
    StereoAxis horizontal = StereoAxis::None, vertical = StereoAxis::None;
    switch (axis) {
    case StereoAxis::Z: horizontal = StereoAxis::X; vertical = StereoAxis::Y; break;
    case StereoAxis::X: horizontal = StereoAxis::Y; vertical = StereoAxis::Z; break;
    case StereoAxis::Y: horizontal = StereoAxis::Z; vertical = StereoAxis::X; break;
    case StereoAxis::None: return false;
    }
    dx = stereoSign(dx);
    dy = stereoSign(dy);
    if (dx == 0 && dy == 0)
        return false;
    *stereoAxisValue(point, horizontal) += dx * step;
    *stereoAxisValue(point, vertical) -= dy * step;
    return true;
}

bool ProjectMark(const TStereoState& state, const ObjectPointRecord& point, QPointF& left, QPointF& right,
                 bool& leftOk, bool& rightOk)
{
    ImagePointRecord image, pixel;
    // The same records are reused for the right side; the left position is copied out before they
    // are overwritten.
    leftOk = state.Left && ProjectObjectPoint(*state.Left, point, image, true, pixel);
    if (leftOk)
        left = QPointF(pixel.X, pixel.Y);
    rightOk = state.Right && ProjectObjectPoint(*state.Right, point, image, true, pixel);
    if (rightOk)
        right = QPointF(pixel.X, pixel.Y);
    return leftOk || rightOk;
}

bool ProjectMarkInside(const TStereoState& state, const ObjectPointRecord& point, QPointF& left, QPointF& right)
{
    bool lOk = false, rOk = false;
    if (!ProjectMark(state, point, left, right, lOk, rOk) || !lOk || !rOk)
        return false;
    // Positions are rounded to the nearest whole pixel before the area test.
    const auto inside = [](const TImageRecord& image, QPointF p) {
        ImagePointRecord pixel;
        pixel.X = static_cast<double>(std::lrint(p.x()));
        pixel.Y = static_cast<double>(std::lrint(p.y()));
        return IsInPixelArea(image, pixel);
    };
    return inside(*state.Left, left) && inside(*state.Right, right);
}

// view = (pixel + shift - side offset) * reduction * zoom + scroll. For example, pixel 100, shift
// 0.5, offset 6, reduction 0.5, zoom 2 and scroll -20 give 94.5 - 20 = 74.5.
QPointF StereoPixelToView(const TStereoState& state, QPointF pixel, bool right)
{
    const double ox = right ? state.Parallax.RightX : state.Parallax.LeftX;
    const double oy = right ? state.Parallax.RightY : state.Parallax.LeftY;
    const double shift = stereoCentreShift();
    const double f = state.Reduction * state.Zoom;
    return QPointF((pixel.x() + shift - ox) * f + state.Scroll.x(), (pixel.y() + shift - oy) * f + state.Scroll.y());
}

// This is the inverse of StereoPixelToView; a zero factor returns the origin instead of dividing.
QPointF StereoViewToPixel(const TStereoState& state, QPointF view, bool right)
{
    const double ox = right ? state.Parallax.RightX : state.Parallax.LeftX;
    const double oy = right ? state.Parallax.RightY : state.Parallax.LeftY;
    const double shift = stereoCentreShift();
    const double f = state.Reduction * state.Zoom;
    if (f == 0.0)
        return {};
    return QPointF((view.x() - state.Scroll.x()) / f - shift + ox, (view.y() - state.Scroll.y()) / f - shift + oy);
}

// Scroll is a non-positive offset, limited so the zoomed picture leaves no gap at the right or
// bottom; a picture narrower than the view stays at 0. For example, width 1000, zoom 2 and view
// 800 allow -1200..0.
void ClampStereoScroll(TStereoState& state)
{
    const int maxX = std::max(0, static_cast<int>(state.Picture.width() * state.Zoom) - state.View.width());
    const int maxY = std::max(0, static_cast<int>(state.Picture.height() * state.Zoom) - state.View.height());
    state.Scroll.setX(std::clamp(state.Scroll.x(), -maxX, 0));
    state.Scroll.setY(std::clamp(state.Scroll.y(), -maxY, 0));
}

// Keeps the picture point under the view centre fixed: it is found with the old zoom, then scroll
// is set so it lands at the centre at the new zoom. The negated range test also refuses a NaN
// zoom.
bool SetStereoZoom(TStereoState& state, double zoom)
{
    if (!(zoom >= kStereoZoomMin && zoom <= kStereoZoomMax))
        return false;
    const double cx = (state.View.width() / 2.0 - state.Scroll.x()) / state.Zoom;
    const double cy = (state.View.height() / 2.0 - state.Scroll.y()) / state.Zoom;
    state.Zoom = zoom;
    state.Scroll = QPoint(static_cast<int>(std::lrint(state.View.width() / 2.0 - cx * zoom)),
                          static_cast<int>(std::lrint(state.View.height() / 2.0 - cy * zoom)));
    ClampStereoScroll(state);
    return true;
}

// Puts picture pixel (column, row) at the view centre; near the edges the clamp leaves it
// off-centre.
void ScrollAnaglyphTo(TStereoState& state, double row, double column)
{
    const double f = state.Zoom * state.Reduction;
    const double shift = stereoCentreShift();
    state.Scroll = QPoint(-static_cast<int>(std::lrint(f * (column + shift) - state.View.width() / 2.0)),
                          -static_cast<int>(std::lrint(f * (row + shift) - state.View.height() / 2.0)));
    ClampStereoScroll(state);
}

bool CentreOnPoint(TStereoState& state, const ObjectPointRecord& point)
{
    QPointF l, r;
    bool lOk = false, rOk = false;
    if (!ProjectMark(state, point, l, r, lOk, rOk))
        return false;
    // The side offsets are removed so both projections refer to one anaglyph position. Their
    // midpoint is centred when both sides project, else the one that does.
    const QPointF a = l - QPointF(state.Parallax.LeftX, state.Parallax.LeftY);
    const QPointF b = r - QPointF(state.Parallax.RightX, state.Parallax.RightY);
    const QPointF centre = lOk && rOk ? (a + b) / 2.0 : (lOk ? a : b);
    ScrollAnaglyphTo(state, centre.y(), centre.x());
    return true;
}

QString StereoZoomText(double reduction, double zoom)
{
    return QStringLiteral("Image=") + QString::number(static_cast<int>(reduction * 100)) + QStringLiteral("%") +
           QStringLiteral("    Zoom=") + QString::number(static_cast<int>(zoom * 100)) + QStringLiteral("%");
}

QString StereoPointerText(const TStereoState& state, QPoint pointer)
{
    const QPointF l = StereoViewToPixel(state, pointer, false);
    const QPointF r = StereoViewToPixel(state, pointer, true);
    const auto f = [](double v) { return QString::number(v, 'f', 2); };
    return QStringLiteral("  u1=") + f(l.x()) + QStringLiteral("  v1=") + f(l.y()) + QStringLiteral("    ") +
           QStringLiteral("  u2=") + f(r.x()) + QStringLiteral("  v2=") + f(r.y());
}

// The view position becomes a left-picture pixel, then image coordinates through the inverse of
// ImageToPixel. The left orientation's ray through it gives the object point for s.
bool StereoClickRay(const TStereoState& state, QPointF view, double s, ObjectPointRecord& point)
{
    if (!state.Left)
        return false;
    const QPointF pixel = StereoViewToPixel(state, view, false);
    ImagePointRecord p, image;
    p.X = pixel.x();
    p.Y = pixel.y();
    if (!TransformPointAffineInverse(p, image, state.Left->Orientation.ImageToPixel))
        return false;
    return ImageRayToObject(state.Left->Orientation, image, point, s, LayoutSettings.ImageCorrections);
}

bool StereoClickMark(const TStereoState& state, QPointF view, bool measuring, const TCoordinateListXYZ* points,
                     ObjectPointRecord& mark)
{
    if (!state.Left || !points || points->Count == 0)
        return false;
    // While measuring, only X, Y and Z move onto the click ray, so the mark's number, code and
    // other fields are kept.
    if (measuring) {
        ObjectPointRecord onRay = mark;
        if (!StereoClickRay(state, view, state.ScaleNumber, onRay))
            return false;
        mark.X = onRay.X;
        mark.Y = onRay.Y;
        mark.Z = onRay.Z;
        return true;
    }
    // Two ray points, at ScaleNumber and twice it, define the click line. The stored point nearest
    // that line is taken with practically no distance limit, and a negative index means none.
    ObjectPointRecord a, b, best;
    if (!StereoClickRay(state, view, state.ScaleNumber, a) || !StereoClickRay(state, view, 2 * state.ScaleNumber, b))
        return false;
    if (NearestPointToLine(points->Points, a, b, best, 1e300) < 0)
        return false;
    mark = best;
    return true;
}

// Selected is clamped first, so a stale index past the end steps from the last point. Next from no
// selection starts at the first point, and navigation never wraps.
int NavigatePoint(TCoordinateListXYZ& points, StereoNavigation where)
{
    if (points.Count <= 0)
        return -1;
    const int last = points.Count - 1;
    const int current = std::clamp(points.Selected, 0, last);
    int index = 0;
    switch (where) {
    case StereoNavigation::First: index = 0; break;
    case StereoNavigation::Previous: index = std::max(0, current - 1); break;
    case StereoNavigation::Next: index = points.Selected < 0 ? 0 : std::min(current + 1, last); break;
    case StereoNavigation::Last: index = last; break;
    }
    points.Selected = index;
    return index;
}

QString SavePointQuestion(int number, bool exists)
{
    // \r separates the question from the overwrite line, which is empty when the number is new.
    return QStringLiteral("Save point  ") + QString::number(number) + QStringLiteral(" ?") + QStringLiteral("\r") +
           (exists ? QStringLiteral("Overwrite existing point?") : QString());
}

QString DeletePointQuestion(int number)
{
    return QStringLiteral("Delete point  ") + QString::number(number) + QStringLiteral(" ?");
}

void SaveMarkPoint(TBodyRecord& body, const ObjectPointRecord& mark, int number, int code)
{
    if (!body.Points)
        body.Points = std::make_unique<TCoordinateListXYZ>(&body);
    ObjectPointRecord point = mark;
    point.PointNumber = number;
    point.PointCode = code;
    point.TimeStamp = 0.0;
    // A point with an existing number is replaced and the bounds recomputed; a new number is
    // added.
    if (ObjectPointExists(*body.Points, number)) {
        AddOrReplacePointXYZ(*body.Points, point);
        UpdateBoundsXYZ(*body.Points);
    } else {
        AddPointXYZ(*body.Points, point);
    }
}
