#include "CameraModel.h"

#include "ImagePoints.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "PlaneViews.h"
#include "Settings.h"
#include "Transform2D.h"
#include "Utilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr double degree = std::numbers::pi / 180.0;

constexpr uint16_t Fisheye = DistortionFisheyeStereo | DistortionFisheyeOrthographic | DistortionFisheyeEquidistant;
constexpr uint16_t PrincipalPointTerms = DistortionPrincipalPoint | DistortionAll;
constexpr uint16_t RadialTerms = DistortionRadial | DistortionAll;
constexpr uint16_t DecentringTerms = DistortionDecentring | DistortionAll;
constexpr uint16_t AffinityTerms = DistortionAffinity | DistortionAll;
constexpr uint16_t ShiftTerms = RadialTerms | DecentringTerms | AffinityTerms | DistortionAngular | Fisheye;

constexpr int MaxPasses = 10;
constexpr double PassChangeLimit = 1e-6;

bool has(uint16_t flags, uint16_t bits)
{
    return (flags & bits) != 0;
}

// The largest extent of the camera's format in its own unit: the format window, the picture in image
// units and the principal distance. Cameras measured in pixels have values in the thousands.
double formatExtent(const InteriorOrientation& I)
{
    const double values[] = {I.FormatXmin, I.FormatXmax, I.FormatYmin, I.FormatYmax, I.FormatWidth, I.FormatHeight,
                             I.Sx * I.Px,  I.Sy * I.Py,  I.Ck};
    double extent = 0.0;
    for (const double v : values) {
        if (std::isfinite(v))
            extent = std::max(extent, std::abs(v));
    }
    return extent;
}

// A corrected coordinate beyond this has diverged.
double divergenceLimit(const InteriorOrientation& I)
{
    // 1000 alone left points beyond 1000 px of a pixel camera uncorrected after one pass; twice the format holds them.
    return std::max(1000.0, 2.0 * formatExtent(I));
}

// rho of the fish-eye projection chosen by the flags (stereographic before orthographic before
// equidistant) for the field angle theta.
double fisheyeRadius(uint16_t flags, double f, double theta)
{
    if (has(flags, DistortionFisheyeStereo))
        return 2.0 * f * std::sin(theta / 2.0);
    if (has(flags, DistortionFisheyeOrthographic))
        return f * std::sin(theta);
    return f * theta;
}

// The fish-eye image of (x, y): scaled to rho / r, the centre stays.
void fisheyePoint(uint16_t flags, double f, double& x, double& y)
{
    const double r = std::sqrt(x * x + y * y);
    if (r > 0.0) {
        const double scale = fisheyeRadius(flags, f, std::atan(r / f)) / r;
        x *= scale;
        y *= scale;
    } else {
        x = 0.0;
        y = 0.0;
    }
}

// K0 + A1 (r² - R0²) + ... + A5 (r¹⁰ - R0¹⁰)
double radialFactor(const InteriorOrientation& I, double r2)
{
    const double q2 = I.R0 * I.R0;
    double rk = r2;
    double qk = q2;
    double D = I.K0 + I.A1 * (rk - qk);
    rk *= r2;
    qk *= q2;
    D += I.A2 * (rk - qk);
    rk *= r2;
    qk *= q2;
    D += I.A3 * (rk - qk);
    rk *= r2;
    qk *= q2;
    D += I.A4 * (rk - qk);
    rk *= r2;
    qk *= q2;
    D += I.A5 * (rk - qk);
    return D;
}

// The angular term at (x, y), r2 = x² + y²: a shift along the radius of A1 tau² + A2 tau³ + ... + A7 tau⁸
// of the ray angle tau. Sets (sx, sy) except at the principal point.
void angularShift(const InteriorOrientation& I, double x, double y, double r2, double& sx, double& sy)
{
    const double r = std::sqrt(r2);
    if (!(r > 0.0))
        return;
    const double tau = std::atan(r / -I.Ck);
    const double t2 = tau * tau;
    const double d =
        t2 * (I.A1 + tau * (I.A2 + tau * (I.A3 + tau * (I.A4 + tau * (I.A5 + tau * (I.A6 + tau * I.A7))))));
    sx = d * x / r;
    sy = d * y / r;
}

// The shift of the ideal point (x, y) as the correction sees it: the angular term replaces the radial
// one, a fish-eye projection both; decentring and affinity at the ideal point. f is the fish-eye
// principal distance.
void correctionShift(const InteriorOrientation& I, uint16_t flags, double f, double x, double y, double& Dx,
                     double& Dy)
{
    const double r2 = x * x + y * y;
    double sx = 0.0, sy = 0.0, tx = 0.0, ty = 0.0, ax = 0.0;
    if (has(flags, RadialTerms)) {
        const double D = radialFactor(I, r2);
        sx = x * D;
        sy = y * D;
    }
    if (has(flags, DistortionAngular))
        angularShift(I, x, y, r2, sx, sy);
    if (has(flags, Fisheye)) {
        double xf = x, yf = y;
        fisheyePoint(flags, f, xf, yf);
        sx = xf - x;
        sy = yf - y;
    }
    if (has(flags, DecentringTerms)) {
        tx = I.B1 * (2.0 * x * x + r2) + 2.0 * I.B2 * x * y;
        ty = I.B2 * (2.0 * y * y + r2) + 2.0 * I.B1 * x * y;
    }
    if (has(flags, AffinityTerms))
        ax = I.C1 * x + I.C2 * y;
    Dx = sx + tx + ax;
    Dy = sy + ty;
}

bool finite(double a, double b)
{
    return std::isfinite(a) && std::isfinite(b);
}

// CorrectDistortion on a read-only camera.
void correct(const ImagePointRecord& P, ImagePointRecord& Q, const InteriorOrientation& I, uint16_t flags,
             DistortionTrace* trace)
{
    Q = P;
    if (trace)
        *trace = DistortionTrace{};

    bool lensMapFailed = false;
    if (has(flags, DistortionLensMap)) {
        const double r = std::sqrt(Q.X * Q.X + Q.Y * Q.Y);
        int status = 0;
        const double v = LensMapInverse(I.LensMapTable, status, r);
        if (status == 0) {
            const double ri = I.Focal * std::tan(v * degree);
            if (r > 0.0) {
                const double scale = (ri - r) / r;
                Q.X += scale * Q.X;
                Q.Y += scale * Q.Y;
            }
        } else {
            lensMapFailed = true;
        }
    }
    if (has(flags, PrincipalPointTerms)) {
        Q.X -= I.Xh;
        Q.Y -= I.Yh;
    }
    if (lensMapFailed) {
        if (trace)
            trace->End = DistortionTrace::LensMapFailed;
        return;
    }
    if (!has(flags, ShiftTerms))
        return;

    const double x0 = Q.X;
    const double y0 = Q.Y;
    const double f = I.Ck;
    const double limit = divergenceLimit(I);
    double prevX = 0.0, prevY = 0.0;
    double Dx = 0.0, Dy = 0.0;
    DistortionTrace::Ending end = DistortionTrace::PassLimit;
    int pass = 1;
    for (; pass <= MaxPasses; ++pass) {
        correctionShift(I, flags, f, Q.X, Q.Y, Dx, Dy);
        if (!finite(Dx, Dy)) {
            end = DistortionTrace::Failed;
        } else if (pass >= 2 && std::abs(Dx - prevX) < PassChangeLimit && std::abs(Dy - prevY) < PassChangeLimit) {
            end = DistortionTrace::Converged;  // Dx, Dy belong to the estimate kept
        } else {
            prevX = Dx;
            prevY = Dy;
            Q.X = x0 - Dx;
            Q.Y = y0 - Dy;
            if (std::abs(Q.X) > limit || std::abs(Q.Y) > limit)
                end = DistortionTrace::Diverged;
        }
        if (trace) {
            trace->Passes = pass;
            trace->X[pass - 1] = Q.X;
            trace->Y[pass - 1] = Q.Y;
        }
        if (end != DistortionTrace::PassLimit)
            break;
    }
    if (trace)
        trace->End = end;
}

// radius := the image radius of a field angle from the lens map; false (radius 0) for a table of fewer
// than two entries or an angle whose segment has no width (one angle twice).
bool lensMapForward(const XYcoordinates& table, double angle, double& radius)
{
    radius = 0.0;
    const std::size_t n = table.size();
    if (n < 2)
        return false;
    // Segment by value, ends extrapolated: a mean-step index and 0 outside put points on the centre.
    std::size_t i = 0;
    while (i + 2 < n && !(angle < table[i + 1].X))
        ++i;
    const ImagePointRecord& a = table[i];
    const ImagePointRecord& b = table[i + 1];
    if (a.X == b.X)
        return false;
    radius = a.Y + (angle - a.X) * (b.Y - a.Y) / (b.X - a.X);
    return true;
}

// The distortion applied to the ideal point (px, py): (qx, qy) := the measured point.
void applyXY(double px, double py, const InteriorOrientation& I, uint16_t flags, double& qx, double& qy)
{
    double x = px, y = py;
    double sx = 0.0, sy = 0.0, tx = 0.0, ty = 0.0, ax = 0.0;
    const bool principal = has(flags, PrincipalPointTerms);
    const double xh = principal ? I.Xh : 0.0;
    const double yh = principal ? I.Yh : 0.0;

    if (has(flags, Fisheye))
        fisheyePoint(flags, I.Ck, x, y);
    const double r2 = x * x + y * y;
    if (has(flags, DistortionAngular))
        angularShift(I, x, y, r2, sx, sy);
    if (has(flags, RadialTerms)) {
        const double D = radialFactor(I, r2);
        sx = x * D;
        sy = y * D;
    }
    if (has(flags, DecentringTerms)) {
        tx = I.B1 * (2.0 * x * x + r2) + 2.0 * I.B2 * px * py;
        ty = I.B2 * (2.0 * y * y + r2) + 2.0 * I.B1 * px * py;
    }
    if (has(flags, AffinityTerms))
        ax = I.C1 * x + I.C2 * y;
    qx = x + xh + sx + tx + ax;
    qy = y + yh + sy + ty;

    if (has(flags, DistortionLensMap)) {
        const double r = std::sqrt(qx * qx + qy * qy);
        const double v = I.Focal > 0.0 ? std::atan(r / I.Focal) / degree : 0.0;
        double u = 0.0;
        if (!lensMapForward(I.LensMapTable, v, u)) {
            // Mends an empty or unusable map moving every point to the centre; as correcting: principal point only.
            qx = px + xh;
            qy = py + yh;
            return;
        }
        if (r > 0.0) {
            const double scale = (u - r) / r;
            qx += scale * qx;
            qy += scale * qy;
        }
    }
}

void apply(const ImagePointRecord& P, ImagePointRecord& Q, const InteriorOrientation& I, uint16_t flags)
{
    const double px = P.X;
    const double py = P.Y;
    Q = P;
    applyXY(px, py, I, flags, Q.X, Q.Y);
}

// The terms applyXY takes without a transcendental function, read once for a run of points.
struct PlainTerms {
    double Xh, Yh;                 // 0 without the principal point terms
    double K0, A[5], Q[5];         // radial: A1..A5 and R0's powers R0², R0⁴, ... as radialFactor forms them
    double B1, B2, B1x2, B2x2;     // decentring, with 2 B1 and 2 B2 (exact)
    double C1, C2;
    bool Radial, Decentring, Affinity;
};

typedef double CamLanes __attribute__((vector_size(32)));
typedef long long CamLaneMask __attribute__((vector_size(32)));

#define TEVO_CAM_SPLAT(v) CamLanes{(v), (v), (v), (v)}

// applyXY for the plain terms, four points at a time in the same order of operations (AVX2 has no
// fused multiply-add, so nothing is contracted): the same doubles. The arrays hold n rounded up to four.
__attribute__((target_clones("avx2", "default"))) void applyPlainLanes(double* xs, double* ys, int n,
                                                                       const PlainTerms& t)
{
    const CamLanes zero = TEVO_CAM_SPLAT(0.0), two = TEVO_CAM_SPLAT(2.0);
    const CamLanes xh = TEVO_CAM_SPLAT(t.Xh), yh = TEVO_CAM_SPLAT(t.Yh);
    const CamLanes k0 = TEVO_CAM_SPLAT(t.K0);
    const CamLanes a1 = TEVO_CAM_SPLAT(t.A[0]), a2 = TEVO_CAM_SPLAT(t.A[1]), a3 = TEVO_CAM_SPLAT(t.A[2]), a4 = TEVO_CAM_SPLAT(t.A[3]),
                   a5 = TEVO_CAM_SPLAT(t.A[4]);
    const CamLanes q1 = TEVO_CAM_SPLAT(t.Q[0]), q2 = TEVO_CAM_SPLAT(t.Q[1]), q3 = TEVO_CAM_SPLAT(t.Q[2]), q4 = TEVO_CAM_SPLAT(t.Q[3]),
                   q5 = TEVO_CAM_SPLAT(t.Q[4]);
    const CamLanes b1 = TEVO_CAM_SPLAT(t.B1), b2 = TEVO_CAM_SPLAT(t.B2), b1x2 = TEVO_CAM_SPLAT(t.B1x2), b2x2 = TEVO_CAM_SPLAT(t.B2x2);
    const CamLanes c1 = TEVO_CAM_SPLAT(t.C1), c2 = TEVO_CAM_SPLAT(t.C2);
    if (!t.Radial && !t.Decentring && !t.Affinity) {
        // Only the principal point: the zero terms' sums come down to one addition of 0, which still
        // turns a negative zero positive.
        for (int k = 0; k < n; k += 4) {
            CamLanes x, y;
            std::memcpy(&x, xs + k, sizeof x);
            std::memcpy(&y, ys + k, sizeof y);
            const CamLanes qx = x + xh + zero;
            const CamLanes qy = y + yh + zero;
            std::memcpy(xs + k, &qx, sizeof qx);
            std::memcpy(ys + k, &qy, sizeof qy);
        }
        return;
    }
    for (int k = 0; k < n; k += 4) {
        CamLanes x, y;
        std::memcpy(&x, xs + k, sizeof x);
        std::memcpy(&y, ys + k, sizeof y);
        const CamLanes r2 = x * x + y * y;
        CamLanes sx = zero, sy = zero, tx = zero, ty = zero, ax = zero;
        if (t.Radial) {
            CamLanes rk = r2;
            CamLanes D = k0 + a1 * (rk - q1);
            rk *= r2;
            D += a2 * (rk - q2);
            rk *= r2;
            D += a3 * (rk - q3);
            rk *= r2;
            D += a4 * (rk - q4);
            rk *= r2;
            D += a5 * (rk - q5);
            sx = x * D;
            sy = y * D;
        }
        if (t.Decentring) {
            // Without a fish-eye step the point is its own input: px py is x y.
            tx = b1 * (two * x * x + r2) + b2x2 * x * y;
            ty = b2 * (two * y * y + r2) + b1x2 * x * y;
        }
        if (t.Affinity)
            ax = c1 * x + c2 * y;
        const CamLanes qx = x + xh + sx + tx + ax;
        const CamLanes qy = y + yh + sy + ty;
        std::memcpy(xs + k, &qx, sizeof qx);
        std::memcpy(ys + k, &qy, sizeof qy);
    }
}

#undef TEVO_CAM_SPLAT

} // namespace

void ApplyDistortionXY(double* xs, double* ys, int n, const InteriorOrientation& I, uint16_t flags)
{
    if (n <= 0)
        return;
    if (has(flags, Fisheye | DistortionAngular | DistortionLensMap)) {
        for (int k = 0; k < n; ++k)
            applyXY(xs[k], ys[k], I, flags, xs[k], ys[k]);
        return;
    }
    PlainTerms t{};
    const bool principal = has(flags, PrincipalPointTerms);
    t.Xh = principal ? I.Xh : 0.0;
    t.Yh = principal ? I.Yh : 0.0;
    t.Radial = has(flags, RadialTerms);
    t.Decentring = has(flags, DecentringTerms);
    t.Affinity = has(flags, AffinityTerms);
    t.K0 = I.K0;
    const double a[5] = {I.A1, I.A2, I.A3, I.A4, I.A5};
    const double q2 = I.R0 * I.R0;
    double qk = q2;
    for (int i = 0; i < 5; ++i) {
        t.A[i] = a[i];
        t.Q[i] = qk;
        qk *= q2;
    }
    t.B1 = I.B1;
    t.B2 = I.B2;
    t.B1x2 = 2.0 * I.B1;
    t.B2x2 = 2.0 * I.B2;
    t.C1 = I.C1;
    t.C2 = I.C2;
    // Whole groups of four; the last group's spare lanes run on copies, never past the arrays.
    const int whole = n & ~3;
    applyPlainLanes(xs, ys, whole, t);
    if (whole < n) {
        double tx[4], ty[4];
        for (int k = 0; k < 4; ++k) {
            tx[k] = xs[whole + (k < n - whole ? k : 0)];
            ty[k] = ys[whole + (k < n - whole ? k : 0)];
        }
        applyPlainLanes(tx, ty, 4, t);
        std::memcpy(xs + whole, tx, sizeof(double) * size_t(n - whole));
        std::memcpy(ys + whole, ty, sizeof(double) * size_t(n - whole));
    }
}

bool ObjectToImage(const ObjectPointRecord& P, const ImageParameterSet& S, ImagePointRecord& Q)
{
    const ExteriorOrientation& E = S.Exterior;
    if (E.CoordSystem == 0)
        return false;
    const Matrix3x3& R = E.RotationMatrix;
    const double dX = P.X - E.X0;
    const double dY = P.Y - E.Y0;
    const double dZ = P.Z - E.Z0;
    const double kx = R(1, 1) * dX + R(2, 1) * dY + R(3, 1) * dZ;
    const double ky = R(1, 2) * dX + R(2, 2) * dY + R(3, 2) * dZ;
    const double N = R(1, 3) * dX + R(2, 3) * dY + R(3, 3) * dZ;
    if (!IsNonZero(N))
        return false;
    const double c = S.Interior.Ck;
    Q.X = c * kx / N;
    Q.Y = c * ky / N;
    Q.PointNumber = P.PointNumber;
    return true;
}

bool ImageRayToObject(const ImageParameterSet& S, const ImagePointRecord& P, ObjectPointRecord& Q, double s,
                      uint16_t flags)
{
    if (s == 0.0)
        return false;
    ImagePointRecord corrected;
    correct(P, corrected, S.Interior, flags, nullptr);
    const ExteriorOrientation& E = S.Exterior;
    const Matrix3x3& R = E.RotationMatrix;
    const double x = corrected.X;
    const double y = corrected.Y;
    const double c = S.Interior.Ck;
    Q.X = E.X0 + s * (R(1, 1) * x + R(1, 2) * y + R(1, 3) * c);
    Q.Y = E.Y0 + s * (R(2, 1) * x + R(2, 2) * y + R(2, 3) * c);
    Q.Z = E.Z0 + s * (R(3, 1) * x + R(3, 2) * y + R(3, 3) * c);
    return true;
}

bool ImageRayAtHeight(const ImagePointRecord& P, const ImageParameterSet& S, ObjectPointRecord& Q, double h)
{
    const double x = P.X;
    const double y = P.Y;
    Q.Z = h;
    Q.PointNumber = P.PointNumber;
    Q.PointCode = P.PointCode;
    const ExteriorOrientation& E = S.Exterior;
    const Matrix3x3& R = E.RotationMatrix;
    const double c = -std::abs(S.Interior.Ck);
    const double d = R(3, 1) * x + R(3, 2) * y + R(3, 3) * c;
    if (!IsNonZero(d))
        return false;
    const double k = (h - E.Z0) / d;
    Q.X = E.X0 + k * (R(1, 1) * x + R(1, 2) * y + R(1, 3) * c);
    Q.Y = E.Y0 + k * (R(2, 1) * x + R(2, 2) * y + R(2, 3) * c);
    return true;
}

void ImageToObjectAtHeight(const ImagePointRecord& P, const ImageParameterSet& S, uint8_t orientationType, double h,
                           ObjectPointRecord& Q)
{
    Q.PointNumber = P.PointNumber;
    Q.PointCode = P.PointCode;
    ImagePointRecord corrected;
    correct(P, corrected, S.Interior, LayoutSettings.ImageCorrections, nullptr);
    switch (orientationType) {
    case 1:
    case 2:
        ImageRayAtHeight(corrected, S, Q, h);
        break;
    case 3: {
        // Image -> reference plane (u, v); the height is the coordinate along the plane's normal.
        // Mends the object-to-plane reordering used backwards, which put the height over v on planes 1 and 2.
        ImagePointRecord plane;
        PlaneProjectiveInverse(corrected, plane, S);
        const int view = S.Exterior.ReferencePlane;
        Vector3 object{plane.X, plane.Y, h};
        PlanePointTo3D(Vector2{plane.X, plane.Y}, view, object);
        if (view == 1)
            object.Y = h;
        else if (view == 2)
            object.X = h;
        else
            object.Z = h;
        Q.X = object.X;
        Q.Y = object.Y;
        Q.Z = object.Z;
        break;
    }
    default:
        break;
    }
}

void CorrectDistortion(const ImagePointRecord& P, ImagePointRecord& Q, InteriorOrientation& I, uint16_t flags,
                       DistortionTrace* trace)
{
    if (has(flags, Fisheye))
        I.Pr = I.Ck;
    correct(P, Q, I, flags, trace);
}

void ApplyDistortion(const ImagePointRecord& P, ImagePointRecord& Q, InteriorOrientation& I, uint16_t flags)
{
    if (has(flags, Fisheye))
        I.Pr = I.Ck;
    apply(P, Q, I, flags);
}

void ComputeDistortionShift(double& x, double& y, double& dx, double& dy, double& d3, const InteriorOrientation& I,
                            uint16_t flags)
{
    dx = 0.0;
    dy = 0.0;
    d3 = 0.0;
    if (has(flags, DistortionNone))
        return;
    ImagePointRecord P;
    P.X = x;
    P.Y = y;
    ImagePointRecord Q;
    const bool correcting = has(flags, DistortionCorrect);
    if (correcting)
        correct(P, Q, I, flags, nullptr);
    else
        apply(P, Q, I, flags);
    dx = x - Q.X;
    dy = y - Q.Y;
    // Also under 0x20, which applies the principal point too: left in, it would be shown as distortion.
    if (has(flags, PrincipalPointTerms)) {
        dx += correcting ? -I.Xh : I.Xh;
        dy += correcting ? -I.Yh : I.Yh;
    }
    x = Q.X;
    y = Q.Y;
}

double LensMapForward(const XYcoordinates& table, double angle)
{
    double radius = 0.0;
    lensMapForward(table, angle, radius);
    return radius;
}

double LensMapInverse(const XYcoordinates& table, int& status, double radius)
{
    const std::size_t n = table.size();
    if (n == 0) {
        status = -1;
        return 0.0;
    }
    if (n == 1) {
        status = -2;
        return 0.0;
    }
    status = 0;
    std::size_t i = 0;
    while (i + 2 < n && !(radius < table[i + 1].Y))
        ++i;
    const ImagePointRecord& a = table[i];
    const ImagePointRecord& b = table[i + 1];
    if (!IsNonZero(a.Y - b.Y)) {
        status = -2;
        return 0.0;
    }
    return a.X + (radius - a.Y) * (b.X - a.X) / (b.Y - a.Y);
}
