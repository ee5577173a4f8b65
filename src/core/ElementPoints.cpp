#include "ElementPoints.h"

#include "Geometry.h"
#include "ImagePoints.h"
#include "Rotations.h"
#include "Utilities.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;
// A step angle so small that its rings would exhaust memory is refused like a zero step.
constexpr double MaxElementPoints = 1e7;
// Polar angles built from the step carry rounding errors; the limit and the south pole are
// matched within this.
constexpr double AngleTolerance = 1e-9;

// Points per ring of the step angle (2 pi / step, halves to even; 0 for a step of two turns or more);
// -1 when the ring would be absurdly large.
int ringPoints(double step)
{
    const double m = std::nearbyint(TwoPi / step);
    return m > MaxElementPoints ? -1 : static_cast<int>(m);
}

// centre + R local
ObjectPointRecord placedPoint(const CircleParameters& C, int number, double x, double y, double z)
{
    const Vector3 local{x, y, z};
    Vector3 turned;
    Matrix33Ax(C.Rotation, local, turned);
    return MakeObjectPoint(number, C.Centre.X + turned.X, C.Centre.Y + turned.Y, C.Centre.Z + turned.Z);
}

void appendRing(CircleParameters& C, XYZcoordinates& points, int m, double step, double radius, double z,
                int first)
{
    for (int j = 0; j < m; ++j) {
        const double a = j * step;
        points.push_back(placedPoint(C, first + static_cast<int>(points.size()), radius * std::cos(a),
                                     radius * std::sin(a), z));
    }
}

}  // namespace

void CreateCirclePoints(CircleParameters& C, int n, int first)
{
    C.Points.assign(static_cast<size_t>(std::max(n, 0)), ObjectPointRecord{});
    const Vector3 centre{C.Centre.X, C.Centre.Y, C.Centre.Z};
    for (int i = 0; i < n; ++i) {
        const double a = TwoPi * i / n;
        const Vector3 local{C.Radius * std::cos(a), C.Radius * std::sin(a), 0.0};
        Vector3 p;
        SimilarityTransform3D(centre, local, C.Rotation, 1.0, p);
        C.Points[static_cast<size_t>(i)] = MakeObjectPoint(first + i, p.X, p.Y, p.Z);
    }
}

int CreateRevolutionPoints(CircleParameters& C, int first, int type, double h)
{
    if (!(C.StepAngle > 0.0) || type < 0 || type > 2)
        return 0;
    const double step = C.StepAngle;
    const int m = ringPoints(step);
    if (m < 0)
        return 0;
    XYZcoordinates points;
    switch (type) {
    case 0:  // cylinder
        points.reserve(2 * static_cast<size_t>(m));
        appendRing(C, points, m, step, C.Radius, 0.0, first);
        appendRing(C, points, m, step, C.Radius, h, first);
        break;
    case 1:  // cone
        points.reserve(static_cast<size_t>(m) + 1);
        appendRing(C, points, m, step, C.Radius, 0.0, first);
        points.push_back(placedPoint(C, first + m, 0.0, 0.0, h));
        break;
    default: {  // paraboloid with focal length h
        const int rings = std::max(m - 2, 0);
        points.reserve(static_cast<size_t>(rings) * m + 1);
        for (int q = 1; q <= rings; ++q) {
            const double rho = q * C.Radius / rings;
            appendRing(C, points, m, step, rho, rho * rho * 0.25 / h, first);
        }
        points.push_back(placedPoint(C, first + static_cast<int>(points.size()), 0.0, 0.0, 0.0));
        break;
    }
    }
    C.Points = std::move(points);
    return static_cast<int>(C.Points.size());
}

int CreateSpherePoints(CircleParameters& C, int first)
{
    C.Points.clear();
    if (!(C.StepAngle > 0.0))
        return 0;
    const double s = C.StepAngle;
    const int m = ringPoints(s);
    const double rings = std::floor((C.LimitAngle + AngleTolerance) / s) + 1;
    if (m < 0 || rings * m > MaxElementPoints)
        return 0;
    const double r = C.Radius;
    const double cx = C.Centre.X, cy = C.Centre.Y, cz = C.Centre.Z;
    auto add = [&](double x, double y, double z) {
        C.Points.push_back(MakeObjectPoint(first + static_cast<int>(C.Points.size()), x, y, z));
    };
    for (int i = 0;; ++i) {
        const double c = i * s;
        if (c > C.LimitAngle + AngleTolerance)
            break;
        if (i == 0) {
            add(cx, cy, cz + r);
            // With rings of no points an endless limit angle would loop forever adding nothing.
            if (m == 0)
                break;
        } else if (std::abs(c - std::numbers::pi) < AngleTolerance) {
            add(cx, cy, cz - r);
        } else {
            for (int e = 0; e < m; ++e)
                add(cx + r * std::sin(c) * std::cos(e * s), cy + r * std::sin(c) * std::sin(e * s),
                    cz + r * std::cos(c));
        }
    }
    return static_cast<int>(C.Points.size());
}

void CreateSphereOutlinePoints(CircleParameters& C, const Vector3& V, int n, int first)
{
    C.Points.clear();
    const Vector3 centre{C.Centre.X, C.Centre.Y, C.Centre.Z};
    const double D = Distance3D(V, centre);
    // The arcsine of Radius / D above 1 (or 0 / 0) would give points that are not numbers.
    if (!(D >= std::abs(C.Radius)) || D == 0.0 || n <= 0)
        return;
    const double beta = std::asin(C.Radius / D);
    const double L = D * std::cos(beta);
    const double rho = L * C.Radius / D;
    Vector3 toCentre;
    Vector3Subtract(centre, V, toCentre);
    Vector3 M;
    Vector3Scale(toCentre, M, L * std::cos(beta) / D);
    Vector3Add(V, M, M);

    // The circle's plane faces the viewpoint like a camera at V looking at the centre: the rotation
    // maps the local (0, 0, -1) axis onto d.
    Vector3 d;
    Vector3Normalize(toCentre, d);
    Vector3 h{0.0, d.Y, d.Z};
    Vector3Normalize(h, h);  // looking along X it stays 0: omega pi/2, and phi turns the axis onto d
    const Vector3 axis{0.0, 0.0, -1.0};
    Matrix3x3 R;
    double omega = std::acos(std::clamp(-h.Z, -1.0, 1.0));
    RotationMatrix(R, 0, omega, 0.0, 0.0);
    omega = MatchAngleToVector(axis, h, R, omega, 0.0, 0.0, 1);
    RotationMatrix(R, 0, omega, 0.0, 0.0);
    Vector3 w;
    Matrix33Ax(R, axis, w);
    double phi = std::acos(std::clamp(-Vector3Dot(w, d), -1.0, 1.0));
    RotationMatrix(R, 0, omega, phi, 0.0);
    phi = MatchAngleToVector(axis, d, R, omega, phi, 0.0, 2);
    RotationMatrix(R, 0, omega, phi, 0.0);

    C.Points.assign(static_cast<size_t>(n), ObjectPointRecord{});
    for (int i = 0; i < n; ++i) {
        const double a = TwoPi * i / n;
        Vector3 p;
        SimilarityTransform3D(M, Vector3{rho * std::cos(a), rho * std::sin(a), 0.0}, R, 1.0, p);
        C.Points[static_cast<size_t>(i)] = MakeObjectPoint(first + i, p.X, p.Y, p.Z);
    }
}

void EllipsePointAtAngle(const EllipseParameters& E, ImagePointRecord& P, double t, double k, double s)
{
    if (!(E.A > 0.0) || !(E.B > 0.0))
        return;
    const double A = E.A * s;
    const double B = E.B * s;
    const double denominator = std::sqrt((A * std::sin(t)) * (A * std::sin(t)) + (B * std::cos(t)) * (B * std::cos(t)));
    // With s = 0 the radius would be 0 / 0, a point that is not a number.
    const double rho = denominator > 0.0 ? A * B / denominator : 0.0;
    const double f = t + k * E.Theta;
    P.X = E.CentreX + rho * std::cos(f);
    P.Y = E.CentreY + rho * std::sin(f);
}

double EllipseArcLength(const EllipseParameters& E, double t1, double t2)
{
    // A vanishing first semi-axis has no length (and would give NaN).
    if (!IsNonZero(E.A))
        return 0.0;
    const double e2 = 1.0 - (E.B * E.B) / (E.A * E.A);
    auto S = [&](double x) { return E.A * (x + (std::sin(x) * std::cos(x) - x) * e2 / 4.0); };
    return std::abs(S(t1) - S(t2));
}

int64_t BinomialCoefficient(int n, int k)
{
    if (n <= 0 || k <= 0 || n < k)
        return 1;
    // Exact in integers (factorials as Doubles lose digits beyond 18!); results beyond the range of
    // Int64 saturate.
    k = std::min(k, n - k);
    __int128 result = 1;
    for (int i = 1; i <= k; ++i) {
        result = result * (n - k + i) / i;  // C(n - k + i, i), always a whole number
        if (result > std::numeric_limits<int64_t>::max())
            return std::numeric_limits<int64_t>::max();
    }
    return static_cast<int64_t>(result);
}
