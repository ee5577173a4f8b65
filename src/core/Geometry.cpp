/*
 * Plain functions on caller-owned points, vectors and matrices, with no state kept between calls.
 * The higher-level routines are built from the lower ones: TransformObjectPoint goes through
 * SimilarityTransform3D and Matrix33Ax, and CombineOrientations goes through TransformObjectPoint
 * and Matrix33Multiply and then reads the angles back with RotationAngles. ClipLineToQuadrilateral
 * runs IntersectLines2D once per side. The point-in-triangle tests compare sums of TriangleArea2D
 * or TriangleArea3D. Most routines copy or read their inputs before writing an output, so an
 * output can be one of the inputs.
 */
#include "Geometry.h"

#include "Orientation.h"
#include "Rotations.h"
#include "Transform2D.h"
#include "Utilities.h"

#include <QPoint>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

Vector3 xyz(const ObjectPointRecord& p)
{
    return Vector3{p.X, p.Y, p.Z};
}

int sign(double x)
{
    // Gives -1, 0 or +1 by subtracting two bools; a NaN fails both comparisons and gives 0.
    return (x > 0.0) - (x < 0.0);
}

// Rounding may push the cosine of (anti)parallel directions just past 1.
double clampedAcos(double c)
{
    return std::acos(std::clamp(c, -1.0, 1.0));
}

double cross2D(double ux, double uy, double vx, double vy)
{
    // The z component of the 2D cross product, which is twice the signed area of the triangle on u
    // and v; for example u = (1, 0) and v = (0, 1) give 1, and swapping them gives -1.
    return ux * vy - uy * vx;
}

} // namespace

// ---- 3D transformations ----

void RotateAboutPoint(const Vector3& P, const Vector3& C, const Matrix3x3& R, Vector3& out)
{
    // P - C is formed and C is copied before out is written, so out may be P or C itself.
    const Vector3 d{P.X - C.X, P.Y - C.Y, P.Z - C.Z};
    const Vector3 c = C;
    Vector3 r;
    Matrix33Ax(R, d, r);
    out = Vector3{c.X + r.X, c.Y + r.Y, c.Z + r.Z};
}

void SimilarityTransform3D(const Vector3& t, const Vector3& v, const Matrix3x3& R, double s, Vector3& out)
{
    // Both inputs are copied before out is assigned, so out may be t or v.
    const Vector3 vv = v;
    const Vector3 tt = t;
    Vector3 r;
    Matrix33Ax(R, vv, r);
    out = Vector3{tt.X + s * r.X, tt.Y + s * r.Y, tt.Z + s * r.Z};
}

void TransformObjectPoint(const ObjectPointRecord& P, const ExteriorOrientation& E, ObjectPointRecord& Q)
{
    // Coordinates, number and code are read before ClearObjectPoint wipes Q, so Q may be the same
    // record as P.
    const Vector3 v = xyz(P);
    const int number = P.PointNumber;
    const int code = P.PointCode;
    Vector3 r;
    // E's projection centre is the translation, its rotation matrix is R and MeanScale is s.
    SimilarityTransform3D(Vector3{E.X0, E.Y0, E.Z0}, v, E.RotationMatrix, E.MeanScale, r);
    ClearObjectPoint(Q);
    Q.X = r.X;
    Q.Y = r.Y;
    Q.Z = r.Z;
    Q.PointNumber = number;
    Q.PointCode = code;
}

void CombineOrientations(const ExteriorOrientation& A, const ExteriorOrientation& B, ExteriorOrientation& C)
{
    ObjectPointRecord centre;
    centre.X = B.X0;
    centre.Y = B.Y0;
    centre.Z = B.Z0;
    ObjectPointRecord moved;
    // B's centre is carried into A's frame with A's scale as well as its rotation and shift; C's
    // MeanScale is never written.
    TransformObjectPoint(centre, A, moved);
    Matrix3x3 R;
    // R is built in a local and C is written only after TransformObjectPoint has read A and B, so
    // C may alias either of them.
    Matrix33Multiply(A.RotationMatrix, B.RotationMatrix, R);

    C.X0 = moved.X;
    C.Y0 = moved.Y;
    C.Z0 = moved.Z;
    C.RotationMatrix = R;
    bool ok = false;
    // The angles are recovered from R in whatever RotationOrder C already holds.
    RotationAngles(R, C.Omega, C.Phi, C.Kappa, C.RotationOrder, ok);
}

// ---- distances and angles ----

double Distance2D(double x1, double y1, double x2, double y2)
{
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

double DistancePointsXY(const ImagePointRecord& P1, const ImagePointRecord& P2)
{
    return Distance2D(P1.X, P1.Y, P2.X, P2.Y);
}

double TPointDistance(const QPoint& a, const QPoint& b)
{
    // The differences of two Integers may leave the Integer range.
    const double dx = static_cast<double>(b.x()) - a.x();
    const double dy = static_cast<double>(b.y()) - a.y();
    return std::sqrt(dx * dx + dy * dy);
}

double Distance3D(const Vector3& a, const Vector3& b)
{
    return Distance3DCoords(a.X, a.Y, a.Z, b.X, b.Y, b.Z);
}

double DistancePointsXYZ(const ObjectPointRecord& P1, const ObjectPointRecord& P2)
{
    return Distance3DCoords(P1.X, P1.Y, P1.Z, P2.X, P2.Y, P2.Z);
}

double Distance3DCoords(double x1, double y1, double z1, double x2, double y2, double z2)
{
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2) + (z1 - z2) * (z1 - z2));
}

bool AngleBetweenVectors(const Vector3& a, const Vector3& b, double& angle)
{
    angle = 0.0;
    const double La = Vector3Length(a);
    const double Lb = Vector3Length(b);
    if (!IsNonZero(La) || !IsNonZero(Lb))
        return false;
    // For a = (1, 0, 0) and b = (1, 1, 0): dot 1, lengths 1 and √2, cosine 0.7071, angle π/4.
    angle = clampedAcos(Vector3Dot(a, b) / (La * Lb));
    return true;
}

double AngleBetweenLines2D(const ImagePointRecord& P1, const ImagePointRecord& P2, const ImagePointRecord& P3,
                           const ImagePointRecord& P4)
{
    const double ux = P2.X - P1.X;
    const double uy = P2.Y - P1.Y;
    const double vx = P4.X - P3.X;
    const double vy = P4.Y - P3.Y;
    const double Lu = std::sqrt(ux * ux + uy * uy);
    const double Lv = std::sqrt(vx * vx + vy * vy);
    if (!IsNonZero(Lu) || !IsNonZero(Lv))
        return 0.0;
    // The angle is in [0, π] and depends on direction: reversing one of the lines gives π minus
    // the angle.
    return clampedAcos((ux * vx + uy * vy) / (Lu * Lv));
}

double FullCircleArcTan(double dx, double dy)
{
    // The nudge turns (0, 0) into an angle of π/4 rather than a division by zero.
    dx += 1e-9;
    dy += 1e-9;
    if (dx == 0.0)
        return dy >= 0.0 ? pi / 2.0 : -pi / 2.0;
    // k is 2 in the first quadrant, 0 for negative dx and -2 in the fourth quadrant. For example,
    // (-1, 1) gives k = 0 and atan(-1) + π = 3π/4, while (1, -1) gives k = -2 and atan(-1) + 2π =
    // 7π/4.
    const int k = (sign(dx) + 1) * sign(dy);
    return std::atan(dy / dx) + pi - k * pi / 2.0;
}

double PolylineLengthXY(const XYcoordinates& points, bool closed)
{
    if (points.empty())
        return 0.0;
    double length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        length += DistancePointsXY(points[i - 1], points[i]);
    // A single point gives 0 even when closed, because its last point is its first.
    if (closed)
        length += DistancePointsXY(points.back(), points.front());
    return length;
}

bool Vector3NearlyEqual(const Vector3& a, const Vector3& b)
{
    // The tolerance is absolute, so it does not scale with the size of the coordinates.
    return std::abs(a.X - b.X) < 1e-4 && std::abs(a.Y - b.Y) < 1e-4 && std::abs(a.Z - b.Z) < 1e-4;
}

// ---- lines, planes and triangles ----

double PointPlaneDistanceNormal(const Vector3& p0, const Vector3& p, double nx, double ny, double nz)
{
    // This is a true distance only when (nx, ny, nz) has unit length; it is positive on the side
    // the normal points to.
    return (p.X - p0.X) * nx + (p.Y - p0.Y) * ny + (p.Z - p0.Z) * nz;
}

bool IntersectLines2D(const ImagePointRecord& A1, const ImagePointRecord& A2, const ImagePointRecord& B1,
                      const ImagePointRecord& B2, ImagePointRecord& Q, double& t)
{
    t = 1e30;
    const double ux = A2.X - A1.X;
    const double uy = A2.Y - A1.Y;
    // c is minus the 2D cross product of the two directions; t solves cross(u, B1 + t(B2 - B1) -
    // A1) = 0. For A on the x axis from (0,0) to (1,0) and B from (2,-1) to (2,1): c = -2, t =
    // 0.5, Q = (2, 0). Line A is unbounded.
    const double c = (B1.Y - B2.Y) * ux - (B1.X - B2.X) * uy;
    if (std::abs(c) <= 1e-30)
        return false;
    t = ((B1.Y - A1.Y) * ux - (B1.X - A1.X) * uy) / c;
    const double x = B1.X + (B2.X - B1.X) * t;
    const double y = B1.Y + (B2.Y - B1.Y) * t;
    Q.X = x;
    Q.Y = y;
    return true;
}

bool ClipLineToQuadrilateral(const ImagePointRecord& L1, const ImagePointRecord& L2, const ImagePointRecord& C1,
                             const ImagePointRecord& C2, const ImagePointRecord& C3, const ImagePointRecord& C4,
                             ImagePointRecord& Q1, ImagePointRecord& Q2)
{
    // The sides in order, each as a pair of corner pointers.
    const ImagePointRecord* sides[4][2] = {{&C1, &C2}, {&C2, &C3}, {&C3, &C4}, {&C4, &C1}};
    ImagePointRecord found[2];
    int count = 0;
    for (int s = 0; s < 4; ++s) {
        // Crossings past two are still counted, so three or more make the result false. The loop
        // stops early only when sides 0 and 1 already gave two. A line through a corner meets both
        // sides at that corner (t = 1, then t = 0), so the corner is counted twice.
        if (s >= 2 && count >= 2)
            break;
        ImagePointRecord crossing;
        double t = 0.0;
        if (IntersectLines2D(L1, L2, *sides[s][0], *sides[s][1], crossing, t) && t >= 0.0 && t <= 1.0) {
            if (count < 2)
                found[count] = crossing;
            ++count;
        }
    }
    if (count != 2)
        return false;
    Q1.X = found[0].X;
    Q1.Y = found[0].Y;
    Q2.X = found[1].X;
    Q2.Y = found[1].Y;
    return true;
}

double PerpendicularFootTPoint(const QPoint& P, const QPoint& A, const QPoint& B, QPoint& foot, double& dist)
{
    const double ux = static_cast<double>(B.x()) - A.x();
    const double uy = static_cast<double>(B.y()) - A.y();
    const double L2 = ux * ux + uy * uy;
    const double px = static_cast<double>(P.x()) - A.x();
    const double py = static_cast<double>(P.y()) - A.y();
    // g = (uy px - ux py) / |u|². Moving P by g times u turned a quarter (-uy, ux) lands on the
    // line. Example: A = (0,0), B = (10,0), P = (3,4) gives g = -0.4, foot (3,0), dist -4.
    const double g = IsNonZero(L2) ? (uy * px - ux * py) / L2 : 0.0;
    ImagePointRecord f;
    f.X = P.x() - g * uy;
    f.Y = P.y() + g * ux;
    XYToPoint(f, foot);
    // A = B gives g = 0, so the foot is P and dist is 0.
    dist = g * std::sqrt(L2);
    return g;
}

bool IntersectLinePlane(const Vector3& P0, const Vector3& Q0, const Vector3& d, const Vector3& n, Vector3& X)
{
    const double nd = Vector3Dot(n, d);
    if (!IsNonZero(nd))
        return false;
    const Vector3 w{Q0.X - P0.X, Q0.Y - P0.Y, Q0.Z - P0.Z};
    // s solves n · (P0 + s d - Q0) = 0, so X = P0 + s d lies on the plane.
    const double s = Vector3Dot(w, n) / nd;
    X = Vector3{P0.X + s * d.X, P0.Y + s * d.Y, P0.Z + s * d.Z};
    return true;
}

void ProjectPointOnPlane(const Vector3& P, Vector3& F, double a, double b, double c, double d)
{
    const double nn = a * a + b * b + c * c;
    // Dividing by |n|² means the normal need not be unit length. Example: plane z - 5 = 0 with P =
    // (1, 2, 3) gives t = 2 and F = (1, 2, 5).
    const double t = nn == 0.0 ? 0.0 : (-d - (a * P.X + b * P.Y + c * P.Z)) / nn;
    F = Vector3{P.X + t * a, P.Y + t * b, P.Z + t * c};
}

bool IntersectLinePlane3Points(const Vector3& P1, const Vector3& P2, const Vector3& P3, const Vector3& L1,
                               const Vector3& L2, Vector3& X)
{
    Vector3 normal;
    if (!PlaneNormalFromPoints(P1, P2, P3, normal, true))
        return false;
    Vector3 direction;
    if (!UnitDirection(L1, L2, direction))
        return false;
    // With a unit direction, the line parameter is the signed distance from L1 along L1 → L2; P1
    // serves as the plane's point.
    return IntersectLinePlane(L1, P1, direction, normal, X);
}

int PointLineFoot3D(const ObjectPointRecord& A, const ObjectPointRecord& B, const ObjectPointRecord& P,
                    ObjectPointRecord& Foot, double& Dist)
{
    const Vector3 a = xyz(A);
    const Vector3 b = xyz(B);
    const Vector3 p = xyz(P);
    const Vector3 d{b.X - a.X, b.Y - a.Y, b.Z - a.Z};
    const double dd = Vector3Dot(d, d);
    if (!IsNonZero(dd))
        return -1;
    const Vector3 ap{p.X - a.X, p.Y - a.Y, p.Z - a.Z};
    // s is the projection of P - A onto B - A in units of that segment: 0 at A, 1 at B.
    const double s = Vector3Dot(ap, d) / dd;
    Foot.X = a.X + s * d.X;
    Foot.Y = a.Y + s * d.Y;
    Foot.Z = a.Z + s * d.Z;
    Dist = PointLineDistance(p, a, b);
    return 0;
}

int NearestPointToLine(const XYZcoordinates& points, const ObjectPointRecord& A, const ObjectPointRecord& B,
                       ObjectPointRecord& Best, double limit)
{
    const Vector3 a = xyz(A);
    const Vector3 b = xyz(B);
    int result = -1;
    // Any finite distance replaces this start value; a NaN distance never does.
    double best = 1.7e308;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double d = PointLineDistance(xyz(points[i]), a, b);
        // Strict less-than keeps the first of equal distances.
        if (d < best) {
            best = d;
            result = static_cast<int>(i);
        }
    }
    if (result < 0)
        return -1;
    Best = points[static_cast<std::size_t>(result)];
    // A distance exactly equal to limit is accepted.
    return limit < best ? -1 : result;
}

double TriangleArea3D(const Vector3& a, const Vector3& b, const Vector3& c)
{
    const Vector3 u{b.X - a.X, b.Y - a.Y, b.Z - a.Z};
    const Vector3 v{c.X - a.X, c.Y - a.Y, c.Z - a.Z};
    Vector3 n;
    Vector3Cross(u, v, n);
    // Half the length of the cross product of the two edges is the triangle's area.
    return Vector3Length(n) / 2.0;
}

double TriangleArea2D(const Vector2& a, const Vector2& b, const Vector2& c)
{
    return std::abs(cross2D(b.X - a.X, b.Y - a.Y, c.X - a.X, c.Y - a.Y)) / 2.0;
}

bool PointInTriangle3D(const Vector3& P, const Vector3& A, const Vector3& B, const Vector3& C)
{
    const double F = TriangleArea3D(A, B, C);
    if (F == 0.0)
        return false;
    const double parts = TriangleArea3D(A, B, P) + TriangleArea3D(A, C, P) + TriangleArea3D(B, C, P);
    // Outside points make the three parts add up to more than F. The 1 % relative margin accepts
    // points on or very near the edges.
    return std::abs(F - parts) < F / 100.0;
}

bool PointInTriangle2D(const Vector2& P, const Vector2& A, const Vector2& B, const Vector2& C)
{
    const double F = TriangleArea2D(A, B, C);
    if (F == 0.0)
        return false;
    const double parts = TriangleArea2D(A, B, P) + TriangleArea2D(A, C, P) + TriangleArea2D(B, C, P);
    // Example: A = (0,0), B = (2,0), C = (0,2) has area 2. P = (1,1) on the hypotenuse gives parts
    // 1 + 1 + 0 = 2, which is inside. P = (2,2) gives 2 + 2 + 2 = 6, which is outside.
    return std::abs(F - parts) < F / 100.0;
}

// ---- extents and centroids ----

// Mends a maximum that is not a number, which no comparison would ever replace.
void UpdateMinMaxXY(const ImagePointRecord& P, ImagePointRecord& Min, ImagePointRecord& Max)
{
    if (P.X < Min.X || std::isnan(Min.X))
        Min.X = P.X;
    if (P.Y < Min.Y || std::isnan(Min.Y))
        Min.Y = P.Y;
    if (P.X > Max.X || std::isnan(Max.X))
        Max.X = P.X;
    if (P.Y > Max.Y || std::isnan(Max.Y))
        Max.Y = P.Y;
}

// The same mend: a NaN bound would never be replaced.
void UpdateMinMax3D(const Vector3& p, Vector3& Min, Vector3& Max)
{
    // Vector3 is indexed 1 to 3 here through its call operator.
    for (int i = 1; i <= 3; ++i) {
        if (p(i) < Min(i) || std::isnan(Min(i)))
            Min(i) = p(i);
        if (p(i) > Max(i) || std::isnan(Max(i)))
            Max(i) = p(i);
    }
}

void ObjectPointsCentroid(const XYZcoordinates& points, ObjectPointRecord& Q)
{
    double sx = 0.0;
    double sy = 0.0;
    double sz = 0.0;
    for (const ObjectPointRecord& p : points) {
        sx += p.X;
        sy += p.Y;
        sz += p.Z;
    }
    const std::size_t n = points.size();
    // The sums are taken before Q is cleared, so Q may be one of the listed points.
    ClearObjectPoint(Q);
    if (n == 0)
        return;
    Q.X = sx / static_cast<double>(n);
    Q.Y = sy / static_cast<double>(n);
    Q.Z = sz / static_cast<double>(n);
}

void RectToRectTransform(const ImagePointRecord& A1, const ImagePointRecord& A2, const ImagePointRecord& B1,
                         const ImagePointRecord& B2, bool flipY, TransParameterSet& T)
{
    const ImagePointRecord a1 = A1, a2 = A2, b1 = B1, b2 = B2;
    SetTransform2D(T, 0, 0, 0, 0, 0, 0, 0, 0);
    if (b2.X == b1.X || b2.Y == b1.Y)
        return;
    // The maps are x_A = a0 + a1 x_B and y_A = b0 + b2 y_B, and the entries not set here stay
    // zero. Example: B from (0,0) to (100,50) and A from (10,20) to (210,120) give a1 = 2, a0 =
    // 10, b2 = 2, b0 = 20.
    const double sx = (a2.X - a1.X) / (b2.X - b1.X);
    const double sy = (a2.Y - a1.Y) / (b2.Y - b1.Y);
    T[1] = sx;                // a1
    T[0] = a1.X - b1.X * sx;  // a0
    // With flipY, B2's y maps to A1's y and B1's y maps to A2's y, since b0 + b2 B2.Y = A1.Y.
    if (flipY) {
        T[5] = -sy;               // b2
        T[3] = a1.Y + b2.Y * sy;  // b0
    } else {
        T[5] = sy;
        T[3] = a1.Y - b1.Y * sy;
    }
}

// ---- vector matching ----

double MatchAngleToVector(const Vector3& v, const Vector3& target, const Matrix3x3& R, double omega, double phi,
                          double kappa, int type)
{
    // A type outside 1 to 3 selects kappa and changes no angle in the trials, so every trial
    // repeats the original and d is returned.
    const double d = type == 1 ? omega : type == 2 ? phi : kappa;
    Vector3 mapped;
    Matrix33Ax(R, v, mapped);
    if (Vector3NearlyEqual(mapped, target))
        return d;
    // Angles that give the same rotation up to sign or a half turn of this axis; each is tried in
    // turn.
    const double candidates[] = {-d, pi - d, pi + d, d - pi, -pi - d};
    for (const double candidate : candidates) {
        double angles[3] = {omega, phi, kappa};
        if (type >= 1 && type <= 3)
            angles[type - 1] = candidate;
        Matrix3x3 trial;
        // The trials are always built in rotation order 0, whatever order R came from.
        RotationMatrix(trial, 0, angles[0], angles[1], angles[2]);
        Matrix33Ax(trial, v, mapped);
        if (Vector3NearlyEqual(mapped, target))
            return candidate;
    }
    return d;
}
