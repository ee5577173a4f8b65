/*
 * Holds the view state of a TViewport and derives everything drawn from it. Reset sets per-kind
 * axes and angles. ComputeViewMatrices turns the box, pan, zoom, angles and translation into a
 * column-major orthographic projection and model-view, and ProjectToWindow uses those matrices to
 * place a point in window pixels. ApplyMouseMove and ApplyMouseWheel change the state from input.
 * FitExtentsTo, CentreOnExtents and CenterOnObjects size the box and centre on it. The remaining
 * helpers thin point clouds, size camera boxes, colour points by accuracy and lay out the colour
 * scale.
 */
#include "Viewport.h"

#include "Bodies.h"
#include "CameraRecord.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "Settings.h"
#include "Transform2D.h"
#include "Utilities.h"

#include <algorithm>
#include <cmath>

namespace {

struct TKindDefaults {
    const char* Name;
    double OmegaAxis, PhiAxis, KappaAxis;
    double Omega, Phi, Kappa;
};
// Indexed by viewport kind 0..3: the sign of each rotation axis and the starting omega, phi and
// kappa in degrees.
constexpr std::array<TKindDefaults, 4> viewportKindDefaults{{
    {"XYZ", 1, 1, 1, 240, 0, 60},
    {"XY", 0, 0, 1, 0, 0, 0},
    {"XZ", -1, 0, 0, 90, 0, 0},
    {"YZ", 0, -1, 0, 0, -90, 0},
}};

// Column-major, as GL uses, so translations sit at indices 12, 13 and 14.
TMatrix4 viewportIdentity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

void viewportTranslate(TMatrix4& m, double x, double y, double z)
{
    TMatrix4 t = viewportIdentity();
    t[12] = x;
    t[13] = y;
    t[14] = z;
    // m = m·t, as glTranslated does, so the step applied last here acts first on vertices.
    m = MultiplyMatrices(m, t);
}

void viewportScale(TMatrix4& m, double x, double y, double z)
{
    TMatrix4 s = viewportIdentity();
    s[0] = x;
    s[5] = y;
    s[10] = z;
    m = MultiplyMatrices(m, s);
}

// As glRotated: a zero axis leaves the matrix as it is.
void viewportRotate(TMatrix4& m, double degrees, double x, double y, double z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    // Otherwise this is the axis-angle rotation matrix, written column-major.
    if (length < 1e-4 || degrees == 0.0)
        return;
    x /= length;
    y /= length;
    z /= length;
    const double a = degrees * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a), t = 1.0 - c;
    TMatrix4 r = viewportIdentity();
    r[0] = x * x * t + c;
    r[4] = x * y * t - z * s;
    r[8] = x * z * t + y * s;
    r[1] = y * x * t + z * s;
    r[5] = y * y * t + c;
    r[9] = y * z * t - x * s;
    r[2] = x * z * t - y * s;
    r[6] = y * z * t + x * s;
    r[10] = z * z * t + c;
    m = MultiplyMatrices(m, r);
}

// Only one turn is added or taken away. Examples: 365 becomes 5 and -10 becomes 350, but exactly
// 360 stays 360. One mouse step is assumed to change an angle by less than a full turn.
void viewportWrapAngle(double& angle)
{
    if (angle > 360.0)
        angle -= 360.0;
    if (angle < 0.0)
        angle += 360.0;
}

void viewportWiden(ObjectPointRecord& low, ObjectPointRecord& high, double x, double y, double z)
{
    low.X = std::min(low.X, x);
    low.Y = std::min(low.Y, y);
    low.Z = std::min(low.Z, z);
    high.X = std::max(high.X, x);
    high.Y = std::max(high.Y, y);
    high.Z = std::max(high.Z, z);
}

}  // namespace

// A kind outside 0..3 still gets unit zoom, zeroed angles and the ±1 X and Y box, but its Name and
// axes keep their old values.
void TViewport::Reset(int kind)
{
    Kind = static_cast<std::uint8_t>(kind);
    Visible = true;
    Zoom = 1.0;
    TransX = TransY = TransZ = 0.0;
    Omega = Phi = Kappa = 0.0;
    PanX = PanY = PanZ = 0.0;
    MinCorner = ObjectPointRecord();
    MaxCorner = ObjectPointRecord();
    MinCorner.X = MinCorner.Y = -1.0;
    MaxCorner.X = MaxCorner.Y = 1.0;
    if (kind < 0 || kind > 3)
        return;
    const TKindDefaults& d = viewportKindDefaults[static_cast<size_t>(kind)];
    Name = QString::fromLatin1(d.Name);
    OmegaAxis = d.OmegaAxis;
    PhiAxis = d.PhiAxis;
    KappaAxis = d.KappaAxis;
    Omega = d.Omega;
    Phi = d.Phi;
    Kappa = d.Kappa;
}

QString ViewportStatusText(const TViewport& v)
{
    // Translations and angles are shown as whole numbers; zoom gets 10 decimals because it can
    // become very small.
    const auto whole = [](double x) { return QString::number(x, 'f', 0); };
    return QStringLiteral(" X=") + whole(v.TransX) + QStringLiteral("  Y=") + whole(v.TransY) + QStringLiteral("  Z=")
           + whole(v.TransZ) + QStringLiteral("  o=") + whole(v.Omega) + QStringLiteral("  p=") + whole(v.Phi)
           + QStringLiteral("  k=") + whole(v.Kappa) + QStringLiteral("  m=") + QString::number(v.Zoom, 'f', 10);
}

// Column-major product a·b, with element (row, col) stored at col*4 + row.
TMatrix4 MultiplyMatrices(const TMatrix4& a, const TMatrix4& b)
{
    TMatrix4 r{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[static_cast<size_t>(k * 4 + row)] * b[static_cast<size_t>(col * 4 + k)];
            r[static_cast<size_t>(col * 4 + row)] = sum;
        }
    return r;
}

// The projection equals glOrtho over the box with near and far planes at ∓100000. It needs r ≠ l,
// t ≠ b and a non-zero Width and Height. The call also writes ExtentX, ExtentY and ExtentZ back
// into v.
TViewMatrices ComputeViewMatrices(TViewport& v, bool scaleWithZoom)
{
    TViewMatrices m;
    const double l = v.MinCorner.X, r = v.MaxCorner.X, b = v.MinCorner.Y, t = v.MaxCorner.Y;
    const double n = -100000.0, f = 100000.0;
    m.Projection = viewportIdentity();
    m.Projection[0] = 2.0 / (r - l);
    m.Projection[5] = 2.0 / (t - b);
    m.Projection[10] = -2.0 / (f - n);
    m.Projection[12] = -(r + l) / (r - l);
    m.Projection[13] = -(t + b) / (t - b);
    m.Projection[14] = -(f + n) / (f - n);

    v.ExtentX = v.MaxCorner.X - v.MinCorner.X;
    v.ExtentY = v.MaxCorner.Y - v.MinCorner.Y;
    v.ExtentZ = v.MaxCorner.Z - v.MinCorner.Z;
    m.ModelView = viewportIdentity();
    viewportTranslate(m.ModelView, v.PanX, v.PanY, 0.0);
    // Translating by +Trans before the turns put centred objects off screen: Trans is shown mid-box and turned about.
    viewportTranslate(m.ModelView, (l + r) / 2, (b + t) / 2, 0.0);
    // The projection maps ExtentX onto Width pixels, so this scale makes one world unit span Zoom
    // pixels on both axes, whatever the box's aspect. Example: at Zoom 2, a 10-unit edge spans 20
    // pixels. SymbolScale 1/Zoom keeps symbols at a fixed pixel size.
    viewportScale(m.ModelView, v.Zoom * v.ExtentX / v.Width, v.Zoom * v.ExtentY / v.Height, v.Zoom);
    m.SymbolScale = scaleWithZoom ? 1.0 / v.Zoom : 1.0;
    viewportRotate(m.ModelView, v.Omega, v.OmegaAxis, 0, 0);
    viewportRotate(m.ModelView, v.Phi, 0, v.PhiAxis, 0);
    viewportRotate(m.ModelView, v.Kappa, 0, 0, v.KappaAxis);
    // Vertices see these steps in reverse: Trans moves to the origin, the kappa, phi and omega
    // turns follow, then the scale, then the box centre and the pan.
    viewportTranslate(m.ModelView, -v.TransX, -v.TransY, -v.TransZ);
    return m;
}

// Works like gluProject with y growing upward from Bottom. It returns false when w is 0; otherwise
// it returns true only inside the depth range, and it never checks x or y against the viewport.
bool ProjectToWindow(const TViewMatrices& m, const TViewport& v, double x, double y, double z, double& wx, double& wy)
{
    const TMatrix4 pm = MultiplyMatrices(m.Projection, m.ModelView);
    const double in[4] = {x, y, z, 1.0};
    double clip[4] = {0, 0, 0, 0};
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k)
            clip[row] += pm[static_cast<size_t>(k * 4 + row)] * in[k];
    if (clip[3] == 0.0)
        return false;
    const double nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
    wx = v.Left + (nx + 1.0) * 0.5 * v.Width;
    wy = v.Bottom + (ny + 1.0) * 0.5 * v.Height;
    return nz >= -1.0 && nz <= 1.0;
}

bool ApplyMouseMove(TViewport& v, unsigned shift, double dx, double dy)
{
    // The shift set must match exactly, so an extra button or modifier does nothing.
    switch (shift) {
    // A plain left drag turns the view only for kind 0.
    case ssLeft:
        if (v.Kind == 0) {
            v.Phi += dx;
            v.Omega += dy;
        }
        break;
    case ssShift | ssLeft:
        // Each pixel pans by 1% of the box. Y is subtracted because mouse y grows downward while
        // GL y grows upward.
        v.PanX += 0.01 * dx * (v.MaxCorner.X - v.MinCorner.X);
        v.PanY -= 0.01 * dy * (v.MaxCorner.Y - v.MinCorner.Y);
        break;
    case ssShift | ssAlt | ssLeft:
        v.TransZ += dy / v.Zoom;
        break;
    case ssCtrl | ssLeft:
        // Each move event changes zoom by a factor of 1.1; dragging upward zooms in.
        if (dy < 0)
            v.Zoom *= 1.1;
        else if (dy > 0)
            v.Zoom /= 1.1;
        break;
    case ssAlt | ssLeft:
        if (v.Kind <= 1)
            v.Kappa += dx;
        else if (v.Kind == 2)
            v.Phi += dx;
        else if (v.Kind == 3)
            v.Omega += dx;
        break;
    default:
        break;
    }
    // True whenever the left button is held, even when nothing changed, for example a plain left
    // drag on kind 1.
    if (!(shift & ssLeft))
        return false;
    viewportWrapAngle(v.Omega);
    viewportWrapAngle(v.Phi);
    viewportWrapAngle(v.Kappa);
    return true;
}

bool ApplyMouseWheel(TViewport& v, unsigned shift, int delta)
{
    // Only Ctrl alone zooms. A negative delta multiplies zoom by 1.5, a positive one divides it by
    // 1.5.
    if (shift != ssCtrl || delta == 0)
        return false;
    if (delta < 0)
        v.Zoom *= 1.5;
    else
        v.Zoom /= 1.5;
    return true;
}

void FitExtentsTo(TViewport& v, const TBodyRecord* body, bool restart, bool withCameras, double objectScale)
{
    // restart inverts the box to ±1.7e308 so the first widen sets it. With restart, no body and no
    // cameras, the box stays inverted.
    if (restart) {
        v.MinCorner.X = v.MinCorner.Y = v.MinCorner.Z = 1.7e308;
        v.MaxCorner.X = v.MaxCorner.Y = v.MaxCorner.Z = -1.7e308;
    }
    if (body) {
        viewportWiden(v.MinCorner, v.MaxCorner, body->MinPoint.X, body->MinPoint.Y, body->MinPoint.Z);
        viewportWiden(v.MinCorner, v.MaxCorner, body->MaxPoint.X, body->MaxPoint.Y, body->MaxPoint.Z);
    }
    if (withCameras)
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            const ExteriorOrientation& e = ProjectImages.Object(i)->Orientation.Exterior;
            // Camera centres are multiplied by objectScale to match the units of the bodies.
            viewportWiden(v.MinCorner, v.MaxCorner, e.X0 * objectScale, e.Y0 * objectScale, e.Z0 * objectScale);
        }
}

// Pixels per unit that fit the box. Example: a Width of 800 and a Height of 600 over sides of 200
// by 100 give min(4, 6) = 4. A box that is flat on one axis uses its other side; with neither side
// positive the result is 0.
double FitZoom(const TViewport& v)
{
    const double sx = v.MaxCorner.X - v.MinCorner.X, sy = v.MaxCorner.Y - v.MinCorner.Y;
    if (!(sx > 0.0) || !(sy > 0.0))
        return sx > 0.0 ? v.Width / sx : (sy > 0.0 ? v.Height / sy : 0.0);
    return std::min(v.Width / sx, v.Height / sy);
}

void CentreOnExtents(TViewport& v, double fill)
{
    // An inverted or NaN box leaves the viewport unchanged.
    if (!(v.MaxCorner.X >= v.MinCorner.X) || !(v.MaxCorner.Y >= v.MinCorner.Y) || !(v.MaxCorner.Z >= v.MinCorner.Z))
        return;
    v.PanX = v.PanY = v.PanZ = 0.0;
    v.TransX = (v.MinCorner.X + v.MaxCorner.X) / 2;
    v.TransY = (v.MinCorner.Y + v.MaxCorner.Y) / 2;
    v.TransZ = (v.MinCorner.Z + v.MaxCorner.Z) / 2;
    const double zoom = FitZoom(v);
    // fill below 1 leaves a margin. When the fit gives 0 or infinity, the old zoom stays.
    if (zoom > 0.0 && std::isfinite(zoom))
        v.Zoom = fill * zoom;
}

bool CenterOnObjects(TViewport& v)
{
    bool first = true;
    for (int i = 0; i < ProjectObjects.Count(); ++i) {
        const TBodyRecord* body = ProjectObjects.Object(i);
        // An object without points, cloud or mesh takes no part: alone it left the box at ±1.7e308, the view lost.
        if (!body->BodyActive || !(body->MaxPoint.X >= body->MinPoint.X))
            continue;
        FitExtentsTo(v, body, first, false, 1.0);
        first = false;
    }
    // Pan and Trans are reset even when no object qualified; Trans then comes from the box as it
    // already was. The result is false in that case.
    v.PanX = v.PanY = v.PanZ = 0.0;
    v.TransX = (v.MinCorner.X + v.MaxCorner.X) / 2;
    v.TransY = (v.MinCorner.Y + v.MaxCorner.Y) / 2;
    v.TransZ = (v.MinCorner.Z + v.MaxCorner.Z) / 2;
    return !first;
}

// Example: 1,000,000 points with a limit of 100,000 give step 10. A negative limit acts like its
// absolute value, and 0 draws every point.
int ViewerCloudStep(int count, int limit)
{
    if (limit == 0)
        return 1;
    // A cloud smaller than its limit would give a step of 0 and never advance.
    return std::max(1, count / std::abs(limit));
}

void PackCloudBatch(const TPointCloud& cloud, int limit, bool pointColours, TColor styleColor, TCloudBatch& batch)
{
    const int count = CloudPointsInUse(cloud);
    const int step = ViewerCloudStep(count, limit);
    // That is ceil(count / step). Example: count 10 with step 3 draws the points at 0, 3, 6 and 9,
    // four in all, matching the loop below.
    const size_t drawn = count > 0 ? static_cast<size_t>((count - 1) / step + 1) : 0;
    batch.Vertices.resize(drawn * 3);
    batch.Colors.resize(drawn * 3);
    if (drawn == 0)
        return;
    const PointCloudPoint* points = cloud.CloudPoints.data();
    // Vertices are stored relative to the first point, so the float conversion keeps its precision
    // even at large coordinates.
    batch.OriginX = points[0].X;
    batch.OriginY = points[0].Y;
    batch.OriginZ = points[0].Z;
    float* v = batch.Vertices.data();
    std::uint8_t* c = batch.Colors.data();
    for (int i = 0; i < count; i += step) {
        const PointCloudPoint& p = points[i];
        *v++ = static_cast<float>(p.X - batch.OriginX);
        *v++ = static_cast<float>(p.Y - batch.OriginY);
        *v++ = static_cast<float>(p.Z - batch.OriginZ);
        const TColor color = pointColours ? p.Color : styleColor;
        *c++ = static_cast<std::uint8_t>(color & 0xFF);
        *c++ = static_cast<std::uint8_t>((color >> 8) & 0xFF);
        *c++ = static_cast<std::uint8_t>((color >> 16) & 0xFF);
    }
}

// Gives width, height and depth, with the depth a quarter of the size. Example: a size of 1 on a
// 36 × 24 format gives {1, 0.667, 0.25}.
std::array<double, 3> CameraBoxSizes(const LayoutParameters& layout, const InteriorOrientation& interior)
{
    const double size = layout.CameraSize;
    double s2 = size;
    // Without a sensor width the box stays square: the height / width ratio gave GL an infinite box.
    if (layout.UseCameraSize && interior.FormatWidth != 0.0)
        s2 = size * interior.FormatHeight / interior.FormatWidth;
    return {size, s2, size * 0.25};
}

double PointSigma3D(const ObjectPointRecord& p)
{
    return std::sqrt(p.SX * p.SX + p.SY * p.SY + p.SZ * p.SZ);
}

bool PointSigmaRange(const TBodyRecord* body, double& smallest, double& largest)
{
    // Mends 1e30 and -1e30 stored as the scale's ends: a list without points gives no range.
    if (!body || !body->Points || body->Points->Points.empty())
        return false;
    // With no points the function returns false before these are written, so the caller's values
    // stay unchanged.
    smallest = 1e30;
    largest = -1e30;
    for (const ObjectPointRecord& p : body->Points->Points) {
        const double s = PointSigma3D(p);
        smallest = std::min(smallest, s);
        largest = std::max(largest, s);
    }
    return true;
}

TColor AccuracyColor(const ObjectPointRecord& point, const LayoutParameters& layout)
{
    // The second colour first, as the colour scale, the footprints and the coordinate table pass them.
    return ValueToPaletteColor(layout.ColorMap, layout.ColorRight, layout.ColorLeft, PointSigma3D(point),
                               layout.ObjectMinError, layout.ObjectMaxError, layout.ObjectResidualLimit);
}

// The threshold marks the limit's position on 0..boxWidth-1. The interval count is how many labels
// fit, minus one, rounded down to tens. Example: boxWidth 1000 with labelWidth 40 gives 25 - 1 =
// 24, so 20 intervals and 19 inner labels. With 300 and 40 it gives 0, so 2 intervals and one
// label at the midpoint.
TColorScaleLayout ColorScaleLabels(double min, double max, double limit, int boxWidth, int labelWidth)
{
    TColorScaleLayout layout;
    // min = max (points without deviations after "Min" and "Max") would divide by zero: the line stays at 0.
    if (max != min)
        layout.ThresholdX = RoundToInt(LinearInterpolation(limit, min, 0.0, max, static_cast<double>(boxWidth - 1)));
    // With max below min, ThresholdX is kept and no labels are made.
    if (!(max > min))
        return layout;
    const int w = std::max(1, labelWidth);
    int n = ((boxWidth / w - 1) / 10) * 10;
    if (n < 1)
        n = 2;
    layout.Intervals = n;
    const double step = (max - min) / n;
    for (int i = 1; i < n; ++i) {
        const double value = min + i * step;
        layout.Values.push_back(value);
        layout.Positions.push_back(RoundToInt(LinearInterpolation(value, min, 0.0, max, static_cast<double>(boxWidth - 1))));
    }
    return layout;
}

int ColorStripIndex(int column, int width)
{
    // Maps a column onto the 0..255 palette index. Example: with width 256, the index equals the
    // column.
    if (width <= 1)
        return 0;
    return static_cast<int>(std::trunc(column * 255.0 / (width - 1)));
}

int ColorStripThreshold(double min, double max, double limit)
{
    // min = max would divide by zero at every paint of the strip.
    if (max == min)
        return 0;
    // The limit's position as an index on the same 0..255 strip.
    return static_cast<int>(std::trunc(LinearInterpolation(limit, min, 0.0, max, 255.0)));
}

std::array<bool, 3> EditableAngles(int kind)
{
    // The first two entries are true only for kind 0; the third is true for kinds 0 and 1.
    return {kind == 0, kind == 0, kind == 0 || kind == 1};
}
