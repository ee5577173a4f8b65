#pragma once
// Fixed-size 3x3 matrices and 3-vectors: plain values, nothing allocated.
// Element access is 1-based: M(i, j) with row i and column j in 1..3, v(i) with i in 1..3.

class MatrixPointer;

// Nine Doubles, row-major.
struct Matrix3x3 {
    double e[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};

    double& operator()(int i, int j) { return e[3 * (i - 1) + (j - 1)]; }
    double operator()(int i, int j) const { return e[3 * (i - 1) + (j - 1)]; }
};

// Three Doubles X, Y, Z; components 1..3 through v(i).
struct Vector3 {
    double X = 0;
    double Y = 0;
    double Z = 0;

    double& operator()(int i) { return this->*Member[i - 1]; }
    double operator()(int i) const { return this->*Member[i - 1]; }

private:
    static constexpr double Vector3::*Member[3] = {&Vector3::X, &Vector3::Y, &Vector3::Z};
};

// A point has the layout of a vector, and every vector operation applies to it.
using Point3 = Vector3;

// A pair of Doubles, for the planar helpers.
struct Vector2 {
    double X = 0;
    double Y = 0;
};

// ---- 3x3 matrices ----
void Matrix33Fill(Matrix3x3& M, double value);
void Matrix33Identity(Matrix3x3& M);
// C = A B; C must be distinct from A and B.
void Matrix33Multiply(const Matrix3x3& A, const Matrix3x3& B, Matrix3x3& C);
// D = A B C through copies; D may be any of the inputs.
void Matrix33Multiply3(const Matrix3x3& A, const Matrix3x3& B, const Matrix3x3& C, Matrix3x3& D);
// B = A transposed; B must be distinct from A.
void Matrix33Transpose(const Matrix3x3& A, Matrix3x3& B);
// B = A transposed through a copy; A and B may be the same.
void Matrix33TransposeSafe(const Matrix3x3& A, Matrix3x3& B);
// C = At A; C distinct from A.
void Matrix33AtA(const Matrix3x3& A, Matrix3x3& C);
// C = At B; C distinct from A and B.
void Matrix33AtB(const Matrix3x3& A, const Matrix3x3& B, Matrix3x3& C);
// C = A Bt; C distinct from A and B.
void Matrix33ABt(const Matrix3x3& A, const Matrix3x3& B, Matrix3x3& C);
// y = A x; y distinct from x.
void Matrix33Ax(const Matrix3x3& A, const Vector3& x, Vector3& y);
// y = At x; y distinct from x.
void Matrix33Atx(const Matrix3x3& A, const Vector3& x, Vector3& y);
void Matrix33Add(const Matrix3x3& A, const Matrix3x3& B, Matrix3x3& C);
void Matrix33Subtract(const Matrix3x3& A, const Matrix3x3& B, Matrix3x3& C);
void Matrix33Scale(const Matrix3x3& A, Matrix3x3& B, double s);
double Matrix33Determinant(const Matrix3x3& A);
// Column k (1..3) of M := v.
void Matrix33SetColumn(Matrix3x3& M, const Vector3& v, int k);
// v := column k (1..3) of M.
void Matrix33GetColumn(const Matrix3x3& M, Vector3& v, int k);
// A := the top-left 3x3 block of a general matrix with at least three rows and columns.
void Matrix33FromMatrix(const MatrixPointer& M, Matrix3x3& A);

// ---- 3-vectors and points ----
void Vector3Fill(Vector3& v, double value);
void Vector3Init(Vector3& v, double value);
void Vector3Set(Vector3& v, double X, double Y, double Z);
void Point3Set(Point3& p, double X, double Y, double Z);
// c = a + b, c = a - b, c = (a + b) / 2; c may be a or b.
void Vector3Add(const Vector3& a, const Vector3& b, Vector3& c);
void Vector3Subtract(const Vector3& a, const Vector3& b, Vector3& c);
void Vector3Mean(const Vector3& a, const Vector3& b, Vector3& c);
// c = a - b for pairs; c may be a or b.
void Vector2Subtract(const Vector2& a, const Vector2& b, Vector2& c);
void Vector3Scale(const Vector3& a, Vector3& b, double s);
// c = a x b; c distinct from a and b.
void Vector3Cross(const Vector3& a, const Vector3& b, Vector3& c);
double Vector3Dot(const Vector3& a, const Vector3& b);
double Vector3Length(const Vector3& a);
// |x| > 1e-15: a length that is not negligible.
bool IsNotNegligible(double x);
// b = a / |a| and true when |a| is not negligible; else b unchanged and false. b may be a.
bool Vector3Normalize(const Vector3& a, Vector3& b);
// The angle between a and b in radians (0 when either is negligible); La, Lb always receive the lengths.
double Vector3Angle(const Vector3& a, const Vector3& b, double& La, double& Lb);
// out := v with the component pair of the plane (0: 1-2, 1: 1-3, 2: 2-3) rotated by angle.
void Vector3RotateInPlane(const Vector3& v, int plane, Vector3& out, double angle);

// ---- constructions on points ----
// X along p1->p2, Z normal to the plane of the points, Y = Z x X; false when the points are degenerate.
bool OrthonormalFrameFromPoints(const Point3& p1, const Point3& p2, const Point3& p3, Vector3& X, Vector3& Y,
                                Vector3& Z);
// N = (p2 - p1) x (p3 - p1), normalised on request.
bool PlaneNormalFromPoints(const Point3& p1, const Point3& p2, const Point3& p3, Vector3& N, bool normalise);
// Signed distance of p from the plane through p0 with unit normal n.
double PointPlaneDistance(const Point3& p, const Point3& p0, const Vector3& n);
// Distance of p from the line through q with unit direction d.
double PointLineDistanceDir(const Point3& p, const Point3& q, const Vector3& d);
// u = (b - a) / |b - a| and true when the points differ at all; else u unchanged and false.
bool UnitDirection(const Point3& a, const Point3& b, Vector3& u);
// Distance of p from the line through a and b; the distance from a when a = b.
double PointLineDistance(const Point3& p, const Point3& a, const Point3& b);
