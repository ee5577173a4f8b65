/*
 * Implements the 3x3 matrix and 3-vector arithmetic declared in the header, plus point
 * constructions built from it. Matrix routines index through the 1-based M(i, j) accessor over
 * nine row-major values, while add, subtract and scale loop over the raw array. Frames, plane
 * normals and distances chain Vector3Subtract, Vector3Cross and Vector3Normalize, and report
 * degenerate input through a false result. Products, transposes and cross products write while
 * still reading, so their outputs must be distinct; the copy-first variants and the vector
 * routines that build a temporary allow aliasing.
 */
#include "Matrix33.h"

#include "Matrix.h"

#include <cmath>

void Matrix33Fill(Matrix3x3& M, double value)
{
    for (double& x : M.e)
        x = value;
}

void Matrix33Identity(Matrix3x3& M)
{
    M = Matrix3x3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

void Matrix33Multiply(const Matrix3x3& A, const Matrix3x3& B, Matrix3x3& C)
{
    // Entry (i, j) is row i of A dotted with column j of B; with A the identity, C(i, j) = B(i,
    // j).
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            C(i, j) = A(i, 1) * B(1, j) + A(i, 2) * B(2, j) + A(i, 3) * B(3, j);
}

void Matrix33Multiply3(const Matrix3x3& A, const Matrix3x3& B, const Matrix3x3& C, Matrix3x3& D)
{
    // A is copied and B C goes into the local t, so D is written only from locals and may be A, B
    // or C.
    const Matrix3x3 a = A;
    Matrix3x3 t;
    Matrix33Multiply(B, C, t);
    Matrix33Multiply(a, t, D);
}

void Matrix33Transpose(const Matrix3x3& A, Matrix3x3& B)
{
    // Writes land at swapped positions, so with B being A, A(2, 1) would be overwritten by A(1, 2)
    // before it is read; hence the distinct-output rule.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            B(j, i) = A(i, j);
}

void Matrix33TransposeSafe(const Matrix3x3& A, Matrix3x3& B)
{
    // The copy lets B be A: Matrix33Transpose then reads only from a.
    const Matrix3x3 a = A;
    Matrix33Transpose(a, B);
}

void Matrix33AtA(const Matrix3x3& A, Matrix3x3& C)
{
    Matrix33AtB(A, A, C);
}

void Matrix33AtB(const Matrix3x3& A, const Matrix3x3& B, Matrix3x3& C)
{
    // Entry (i, j) is column i of A dotted with column j of B, giving At B without forming the
    // transpose.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            C(i, j) = A(1, i) * B(1, j) + A(2, i) * B(2, j) + A(3, i) * B(3, j);
}

void Matrix33ABt(const Matrix3x3& A, const Matrix3x3& B, Matrix3x3& C)
{
    // Entry (i, j) is row i of A dotted with row j of B.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            C(i, j) = A(i, 1) * B(j, 1) + A(i, 2) * B(j, 2) + A(i, 3) * B(j, 3);
}

void Matrix33Ax(const Matrix3x3& A, const Vector3& x, Vector3& y)
{
    y.X = A(1, 1) * x.X + A(1, 2) * x.Y + A(1, 3) * x.Z;
    y.Y = A(2, 1) * x.X + A(2, 2) * x.Y + A(2, 3) * x.Z;
    y.Z = A(3, 1) * x.X + A(3, 2) * x.Y + A(3, 3) * x.Z;
}

void Matrix33Atx(const Matrix3x3& A, const Vector3& x, Vector3& y)
{
    y.X = A(1, 1) * x.X + A(2, 1) * x.Y + A(3, 1) * x.Z;
    y.Y = A(1, 2) * x.X + A(2, 2) * x.Y + A(3, 2) * x.Z;
    y.Z = A(1, 3) * x.X + A(2, 3) * x.Y + A(3, 3) * x.Z;
}

void Matrix33Add(const Matrix3x3& A, const Matrix3x3& B, Matrix3x3& C)
{
    // Each element is read before it is written, so C may be A or B here.
    for (int k = 0; k < 9; ++k)
        C.e[k] = A.e[k] + B.e[k];
}

void Matrix33Subtract(const Matrix3x3& A, const Matrix3x3& B, Matrix3x3& C)
{
    for (int k = 0; k < 9; ++k)
        C.e[k] = A.e[k] - B.e[k];
}

void Matrix33Scale(const Matrix3x3& A, Matrix3x3& B, double s)
{
    for (int k = 0; k < 9; ++k)
        B.e[k] = s * A.e[k];
}

double Matrix33Determinant(const Matrix3x3& A)
{
    // Rule of Sarrus: three products along the diagonals minus three along the anti-diagonals; the
    // identity gives 1 - 0 = 1.
    return A(1, 1) * A(2, 2) * A(3, 3) + A(1, 2) * A(2, 3) * A(3, 1) + A(1, 3) * A(2, 1) * A(3, 2)
        - A(3, 3) * A(1, 2) * A(2, 1) - A(3, 2) * A(1, 1) * A(2, 3) - A(3, 1) * A(2, 2) * A(1, 3);
}

void Matrix33SetColumn(Matrix3x3& M, const Vector3& v, int k)
{
    const Vector3 c = v;
    // k is not checked; it must lie in 1..3 or the accessor indexes outside e.
    M(1, k) = c.X;
    M(2, k) = c.Y;
    M(3, k) = c.Z;
}

void Matrix33GetColumn(const Matrix3x3& M, Vector3& v, int k)
{
    v.X = M(1, k);
    v.Y = M(2, k);
    v.Z = M(3, k);
}

void Matrix33FromMatrix(const MatrixPointer& M, Matrix3x3& A)
{
    // The assert is active only without NDEBUG; M is read with the same indices 1..3 as A.
    assert(M.Rows() >= 3 && M.Cols() >= 3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            A(i, j) = M[i][j];
}

void Vector3Fill(Vector3& v, double value)
{
    v.X = v.Y = v.Z = value;
}

void Vector3Init(Vector3& v, double value)
{
    Vector3Fill(v, value);
}

void Vector3Set(Vector3& v, double X, double Y, double Z)
{
    v.X = X;
    v.Y = Y;
    v.Z = Z;
}

void Point3Set(Point3& p, double X, double Y, double Z)
{
    Vector3Set(p, X, Y, Z);
}

void Vector3Add(const Vector3& a, const Vector3& b, Vector3& c)
{
    c = Vector3{a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}

void Vector3Subtract(const Vector3& a, const Vector3& b, Vector3& c)
{
    c = Vector3{a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}

void Vector3Mean(const Vector3& a, const Vector3& b, Vector3& c)
{
    c = Vector3{(a.X + b.X) / 2, (a.Y + b.Y) / 2, (a.Z + b.Z) / 2};
}

void Vector2Subtract(const Vector2& a, const Vector2& b, Vector2& c)
{
    c = Vector2{a.X - b.X, a.Y - b.Y};
}

void Vector3Scale(const Vector3& a, Vector3& b, double s)
{
    b = Vector3{s * a.X, s * a.Y, s * a.Z};
}

void Vector3Cross(const Vector3& a, const Vector3& b, Vector3& c)
{
    // Right-handed: a = (1, 0, 0) and b = (0, 1, 0) give c = (0, 0, 1).
    c.X = a.Y * b.Z - a.Z * b.Y;
    c.Y = a.Z * b.X - a.X * b.Z;
    c.Z = a.X * b.Y - a.Y * b.X;
}

double Vector3Dot(const Vector3& a, const Vector3& b)
{
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

double Vector3Length(const Vector3& a)
{
    return std::sqrt(a.X * a.X + a.Y * a.Y + a.Z * a.Z);
}

bool IsNotNegligible(double x)
{
    // An absolute threshold, independent of the scale of the coordinates.
    return std::fabs(x) > 1e-15;
}

bool Vector3Normalize(const Vector3& a, Vector3& b)
{
    const double L = Vector3Length(a);
    if (!IsNotNegligible(L))
        return false;
    b = Vector3{a.X / L, a.Y / L, a.Z / L};
    return true;
}

double Vector3Angle(const Vector3& a, const Vector3& b, double& La, double& Lb)
{
    La = Vector3Length(a);
    Lb = Vector3Length(b);
    if (!IsNotNegligible(La) || !IsNotNegligible(Lb))
        return 0.0;
    // Rounding may push the cosine of (anti)parallel vectors just past 1.
    const double c = Vector3Dot(a, b) / (La * Lb);
    // Outside [-1, 1] std::acos returns NaN.
    return std::acos(std::fmax(-1.0, std::fmin(1.0, c)));
}

void Vector3RotateInPlane(const Vector3& v, int plane, Vector3& out, double angle)
{
    out = v;
    double* u;
    double* w;
    switch (plane) {
    case 0:
        u = &out.X;
        w = &out.Y;
        break;
    case 1:
        u = &out.X;
        w = &out.Z;
        break;
    case 2:
        u = &out.Y;
        w = &out.Z;
        break;
    default:
        return;
    }
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Both originals are saved because *w needs u0 after *u is overwritten; angle pi/2 in plane 0
    // turns (1, 0, 0) into (0, 1, 0).
    const double u0 = *u;
    const double w0 = *w;
    *u = c * u0 - s * w0;
    *w = s * u0 + c * w0;
}

bool OrthonormalFrameFromPoints(const Point3& p1, const Point3& p2, const Point3& p3, Vector3& X, Vector3& Y,
                                Vector3& Z)
{
    Vector3 d;
    Vector3Subtract(p2, p1, d);
    // Fails when p1 and p2 coincide to within the negligible length.
    if (!Vector3Normalize(d, X))
        return false;
    Vector3 e;
    Vector3Subtract(p3, p1, e);
    Vector3 n;
    Vector3Cross(X, e, n);
    // n vanishes when p3 lies on the line through p1 and p2, so collinear points also fail.
    if (!Vector3Normalize(n, Z))
        return false;
    Vector3 y;
    // Z and X are orthonormal, so Z x X already has unit length and needs no normalising.
    Vector3Cross(Z, X, y);
    Y = y;
    return true;
}

bool PlaneNormalFromPoints(const Point3& p1, const Point3& p2, const Point3& p3, Vector3& N, bool normalise)
{
    Vector3 a;
    Vector3 b;
    Vector3Subtract(p2, p1, a);
    Vector3Subtract(p3, p1, b);
    Vector3 n;
    Vector3Cross(a, b, n);
    N = n;
    // Without normalising, |N| is twice the triangle's area, and true is returned even for
    // collinear points.
    if (normalise)
        return Vector3Normalize(N, N);
    return true;
}

double PointPlaneDistance(const Point3& p, const Point3& p0, const Vector3& n)
{
    Vector3 d;
    Vector3Subtract(p, p0, d);
    // Positive on the side n points to; a non-unit n scales the result by |n|.
    return Vector3Dot(d, n);
}

double PointLineDistanceDir(const Point3& p, const Point3& q, const Vector3& d)
{
    Vector3 a;
    Vector3Subtract(p, q, a);
    Vector3 c;
    // |(p - q) x d| = |p - q| sin(theta) |d|, which is the distance only when |d| = 1.
    Vector3Cross(a, d, c);
    return Vector3Length(c);
}

bool UnitDirection(const Point3& a, const Point3& b, Vector3& u)
{
    Vector3 d;
    Vector3Subtract(b, a, d);
    const double L = Vector3Length(d);
    // Written as !(L > 0) so a NaN length also fails; unlike Vector3Normalize, any positive
    // length, however small, passes.
    if (!(L > 0.0))
        return false;
    u = Vector3{d.X / L, d.Y / L, d.Z / L};
    return true;
}

double PointLineDistance(const Point3& p, const Point3& a, const Point3& b)
{
    Vector3 d;
    if (!UnitDirection(a, b, d)) {
        // No line through one point: the distance from that point.
        Vector3 v;
        Vector3Subtract(p, a, v);
        return Vector3Length(v);
    }
    return PointLineDistanceDir(p, a, d);
}
