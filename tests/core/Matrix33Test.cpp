/*
 * Checks the fixed-size 3x3 matrix and 3-vector helpers against results worked by hand or against
 * compositions of simpler helpers. Elements are one-based and stored row-major in e[0..8]. The
 * fused products (AtB, AtA, ABt, Multiply3) are compared with explicit transpose-then-multiply
 * chains. Several calls pass the same object as input and output to show aliasing is allowed. A, B
 * and C are shared read-only fixtures. Tolerance 0 is used wherever the arithmetic is exact in
 * doubles.
 */
#include "Matrix.h"
#include "Matrix33.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Arguments are in row order, so a12 lands in e[1] and a21 in e[3].
Matrix3x3 M33(double a11, double a12, double a13, double a21, double a22, double a23, double a31, double a32,
              double a33)
{
    return Matrix3x3{{a11, a12, a13, a21, a22, a23, a31, a32, a33}};
}

// Compares all nine elements through the one-based operator() and names the failing element in the
// message.
void ExpectNear(const Matrix3x3& a, const Matrix3x3& b, double tol)
{
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(a(i, j), b(i, j), tol) << "element " << i << "," << j;
}

void ExpectNear(const Vector3& a, const Vector3& b, double tol)
{
    EXPECT_NEAR(a.X, b.X, tol);
    EXPECT_NEAR(a.Y, b.Y, tol);
    EXPECT_NEAR(a.Z, b.Z, tol);
}

// det A = -3, so A is not singular; its last element is 10 rather than 9 for that reason.
const Matrix3x3 A = M33(1, 2, 3, 4, 5, 6, 7, 8, 10);
const Matrix3x3 B = M33(-1, 0.5, 2, 3, 1, -2, 0, 4, 1);
const Matrix3x3 C = M33(2, 0, 1, 1, 1, 0, 0, 3, -1);

} // namespace

TEST(Matrix33, ElementAccessIsOneBasedRowMajor)
{
    Matrix3x3 M;
    M(2, 3) = 5.0;
    // One-based row-major: (2,3) maps to e[(2-1)*3 + (3-1)] = e[5].
    EXPECT_EQ(M.e[5], 5.0);
    Vector3 v{1, 2, 3};
    v(2) = 7;
    EXPECT_EQ(v.Y, 7.0);
    EXPECT_EQ(v(3), 3.0);
    Point3 p;
    Point3Set(p, 4, 5, 6);
    EXPECT_EQ(p(1), 4.0);
}

TEST(Matrix33, ProductsAndTransposes)
{
    Matrix3x3 AB;
    Matrix33Multiply(A, B, AB);
    // Row 1 of A (1,2,3) times column 2 of B (0.5,1,4) gives 0.5 + 2 + 12 = 14.5.
    ExpectNear(AB, M33(5, 14.5, 1, 11, 31, 4, 17, 51.5, 8), 1e-15);

    Matrix3x3 At;
    Matrix33Transpose(A, At);
    EXPECT_EQ(At(1, 3), 7.0);
    EXPECT_EQ(At(3, 1), 3.0);

    Matrix3x3 expected, result;
    Matrix33Multiply(At, B, expected);
    // Each fused product must equal the explicit chain: AtB = Aᵀ·B, AtA = Aᵀ·A, ABt = A·Bᵀ.
    Matrix33AtB(A, B, result);
    ExpectNear(result, expected, 1e-14);
    Matrix33Multiply(At, A, expected);
    Matrix33AtA(A, result);
    ExpectNear(result, expected, 1e-14);
    Matrix3x3 Bt;
    Matrix33Transpose(B, Bt);
    Matrix33Multiply(A, Bt, expected);
    Matrix33ABt(A, B, result);
    ExpectNear(result, expected, 1e-14);

    // Through copies: the result may be an input.
    Matrix3x3 S = A;
    // Exact equality (tolerance 0) is required even though source and destination are the same
    // object.
    Matrix33TransposeSafe(S, S);
    ExpectNear(S, At, 0.0);
    Matrix3x3 BC, ABC;
    Matrix33Multiply(B, C, BC);
    Matrix33Multiply(A, BC, ABC);
    Matrix3x3 D = A;
    // Multiply3 forms A·B·C; here the output aliases the first operand, and below it aliases the
    // last.
    Matrix33Multiply3(D, B, C, D);
    ExpectNear(D, ABC, 1e-13);
    D = C;
    Matrix33Multiply3(A, B, D, D);
    ExpectNear(D, ABC, 1e-13);
}

TEST(Matrix33, VectorProducts)
{
    const Vector3 x{1, -1, 2};
    Vector3 y;
    Matrix33Ax(A, x, y);
    // Row 1 (1,2,3)·(1,-1,2) = 1 - 2 + 6 = 5; row 3 (7,8,10)·x = 7 - 8 + 20 = 19.
    ExpectNear(y, Vector3{5, 11, 19}, 0.0);
    Matrix33Atx(A, x, y);
    // Atx uses the columns of A: column 1 (1,4,7)·x = 1 - 4 + 14 = 11.
    ExpectNear(y, Vector3{11, 13, 17}, 0.0);
}

TEST(Matrix33, ElementWiseAndDeterminant)
{
    Matrix3x3 R;
    Matrix33Add(A, B, R);
    EXPECT_EQ(R(3, 3), 11.0);
    Matrix33Subtract(A, B, R);
    EXPECT_EQ(R(1, 1), 2.0);
    // Argument order is source, destination, factor: A(3,2) = 8 becomes -16.
    Matrix33Scale(A, R, -2);
    EXPECT_EQ(R(3, 2), -16.0);
    Matrix33Fill(R, 3.5);
    EXPECT_EQ(R(2, 1), 3.5);

    Matrix3x3 I;
    Matrix33Identity(I);
    EXPECT_EQ(Matrix33Determinant(I), 1.0);
    // Expansion along row 1: 1·(50-48) - 2·(40-42) + 3·(32-35) = 2 + 4 - 9 = -3.
    EXPECT_DOUBLE_EQ(Matrix33Determinant(A), -3.0);
    // det(AB) = det A det B
    Matrix3x3 AB;
    Matrix33Multiply(A, B, AB);
    EXPECT_NEAR(Matrix33Determinant(AB), Matrix33Determinant(A) * Matrix33Determinant(B), 1e-12);
}

TEST(Matrix33, ColumnsAndGeneralMatrixBlock)
{
    Matrix3x3 M = A;
    Vector3 v;
    // The column number is one-based, so column 2 of A is (2,5,8).
    Matrix33GetColumn(M, v, 2);
    ExpectNear(v, Vector3{2, 5, 8}, 0.0);
    Matrix33SetColumn(M, Vector3{-1, -2, -3}, 3);
    EXPECT_EQ(M(1, 3), -1.0);
    // Only column 3 changes; the check on M(3,2) shows column 2 keeps its 8.
    EXPECT_EQ(M(3, 3), -3.0);
    EXPECT_EQ(M(3, 2), 8.0);

    MatrixPointer G(4, 5);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 5; ++j)
            G[i][j] = 10 * i + j;
    Matrix3x3 T;
    // G[i][j] = 10i + j encodes each element's position, so T shows that the top-left 3x3 block of
    // the 4x5 matrix is taken.
    Matrix33FromMatrix(G, T);
    ExpectNear(T, M33(11, 12, 13, 21, 22, 23, 31, 32, 33), 0.0);
}

TEST(Matrix33, VectorArithmeticThroughCopies)
{
    Vector3 a{1, 2, 3};
    const Vector3 b{4, -5, 6};
    Vector3 c;
    Vector3Add(a, b, c);
    ExpectNear(c, Vector3{5, -3, 9}, 0.0);
    // Output aliases the first operand: (1,2,3) - (4,-5,6) = (-3,7,-3).
    Vector3Subtract(a, b, a);
    ExpectNear(a, Vector3{-3, 7, -3}, 0.0);
    Vector3Mean(a, b, a);
    ExpectNear(a, Vector3{0.5, 1, 1.5}, 0.0);
    Vector3Scale(a, a, 2);
    ExpectNear(a, Vector3{1, 2, 3}, 0.0);
    Vector2 p{1, 2};
    Vector2Subtract(p, Vector2{3, 5}, p);
    EXPECT_EQ(p.X, -2.0);
    EXPECT_EQ(p.Y, -3.0);
    Vector3Fill(c, 2);
    ExpectNear(c, Vector3{2, 2, 2}, 0.0);
    Vector3Init(c, -1);
    ExpectNear(c, Vector3{-1, -1, -1}, 0.0);
    Vector3Set(c, 7, 8, 9);
    ExpectNear(c, Vector3{7, 8, 9}, 0.0);

    Vector3 x;
    Vector3Cross(Vector3{1, 2, 3}, b, x);
    // (2·6 - 3·(-5), 3·4 - 1·6, 1·(-5) - 2·4) = (27, 6, -13).
    ExpectNear(x, Vector3{27, 6, -13}, 0.0);
    EXPECT_EQ(Vector3Dot(x, b), 0.0);
    EXPECT_EQ(Vector3Length(Vector3{2, 3, 6}), 7.0);
}

TEST(Matrix33, NormalizeRejectsNegligibleLengths)
{
    Vector3 target{9, 9, 9};
    // A length of 1e-16 makes the call fail and leaves the target untouched.
    EXPECT_FALSE(Vector3Normalize(Vector3{1e-16, 0, 0}, target));
    ExpectNear(target, Vector3{9, 9, 9}, 0.0);
    Vector3 v{3, 0, 4};
    EXPECT_TRUE(Vector3Normalize(v, v));
    ExpectNear(v, Vector3{0.6, 0, 0.8}, 1e-16);
    // 1e-15 itself still counts as negligible; the sign does not matter, since -2e-15 is not
    // negligible.
    EXPECT_FALSE(IsNotNegligible(1e-15));
    EXPECT_TRUE(IsNotNegligible(-2e-15));
}

TEST(Matrix33, AngleBetweenVectors)
{
    double La = 0, Lb = 0;
    EXPECT_DOUBLE_EQ(Vector3Angle(Vector3{1, 0, 0}, Vector3{0, 2, 0}, La, Lb), std::numbers::pi / 2);
    EXPECT_EQ(La, 1.0);
    EXPECT_EQ(Lb, 2.0);
    // A zero vector gives angle 0 instead of failing, and both lengths are still reported.
    EXPECT_EQ(Vector3Angle(Vector3{0, 0, 0}, Vector3{0, 3, 4}, La, Lb), 0.0);
    EXPECT_EQ(La, 0.0);
    EXPECT_EQ(Lb, 5.0);
    // (Anti)parallel vectors whose rounded cosine leaves [-1, 1] still give an angle, not NaN.
    const Vector3 u{0.3, 0.7, 1.1};
    Vector3 w, minusW;
    Vector3Scale(u, w, 3);
    Vector3Scale(u, minusW, -3);
    EXPECT_EQ(Vector3Angle(u, w, La, Lb), 0.0);
    EXPECT_DOUBLE_EQ(Vector3Angle(u, minusW, La, Lb), std::numbers::pi);
}

TEST(Matrix33, RotateInPlane)
{
    const double h = std::numbers::pi / 2;
    struct Case {
        int plane;
        Vector3 expected;
    };
    // At a quarter turn, plane 0 turns (1,0,5) within X-Y, plane 1 within X-Z, and plane 2 within
    // Y-Z; plane numbers 3 and -1 return the input unchanged.
    const Case cases[] = {
        {0, {0, 1, 5}},
        {1, {-5, 0, 1}},
        {2, {1, -5, 0}},
        {3, {1, 0, 5}},
        {-1, {1, 0, 5}},
    };
    for (const Case& c : cases) {
        // Prefilled with 9s so a component that is left unwritten fails the check.
        Vector3 out{9, 9, 9};
        Vector3RotateInPlane(Vector3{1, 0, 5}, c.plane, out, h);
        ExpectNear(out, c.expected, 1e-15);
    }
}

TEST(Matrix33, FrameAndNormalFromPoints)
{
    Vector3 X{9, 9, 9}, Y{9, 9, 9}, Z{9, 9, 9};
    EXPECT_TRUE(OrthonormalFrameFromPoints(Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{0, 1, 0}, X, Y, Z));
    ExpectNear(X, Vector3{1, 0, 0}, 0.0);
    ExpectNear(Y, Vector3{0, 1, 0}, 0.0);
    ExpectNear(Z, Vector3{0, 0, 1}, 0.0);

    // Skew points: a right-handed orthonormal frame.
    EXPECT_TRUE(OrthonormalFrameFromPoints(Point3{1, 2, 3}, Point3{4, 0, 3}, Point3{2, 5, 7}, X, Y, Z));
    EXPECT_NEAR(Vector3Dot(X, Y), 0.0, 1e-15);
    EXPECT_NEAR(Vector3Dot(X, Z), 0.0, 1e-15);
    Vector3 XxY;
    Vector3Cross(X, Y, XxY);
    ExpectNear(XxY, Z, 1e-15);

    Vector3 Zkept{7, 7, 7};
    X = Vector3{};
    // For collinear points the call returns false, and Zkept shows that Z is not written.
    EXPECT_FALSE(OrthonormalFrameFromPoints(Point3{0, 0, 0}, Point3{1, 1, 1}, Point3{2, 2, 2}, X, Y, Zkept));
    ExpectNear(Zkept, Vector3{7, 7, 7}, 0.0);
    EXPECT_FALSE(OrthonormalFrameFromPoints(Point3{1, 1, 1}, Point3{1, 1, 1}, Point3{2, 2, 3}, X, Y, Z));

    Vector3 N;
    // The unnormalized normal is (p2-p1)×(p3-p1) = (2,0,0)×(0,3,0) = (0,0,6); passing true scales
    // it to unit length.
    EXPECT_TRUE(PlaneNormalFromPoints(Point3{0, 0, 0}, Point3{2, 0, 0}, Point3{0, 3, 0}, N, false));
    ExpectNear(N, Vector3{0, 0, 6}, 0.0);
    EXPECT_TRUE(PlaneNormalFromPoints(Point3{0, 0, 0}, Point3{2, 0, 0}, Point3{0, 3, 0}, N, true));
    ExpectNear(N, Vector3{0, 0, 1}, 0.0);
    EXPECT_FALSE(PlaneNormalFromPoints(Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{2, 0, 0}, N, true));
}

TEST(Matrix33, Distances)
{
    // The distance is signed: positive on the side the normal points to, so z = 3 gives 2 and z =
    // -3 gives -4 from the plane z = 1.
    EXPECT_DOUBLE_EQ(PointPlaneDistance(Point3{1, 2, 3}, Point3{0, 0, 1}, Vector3{0, 0, 1}), 2.0);
    EXPECT_DOUBLE_EQ(PointPlaneDistance(Point3{1, 2, -3}, Point3{0, 0, 1}, Vector3{0, 0, 1}), -4.0);
    EXPECT_DOUBLE_EQ(PointLineDistanceDir(Point3{0, 3, 4}, Point3{5, 0, 0}, Vector3{1, 0, 0}), 5.0);
    EXPECT_DOUBLE_EQ(PointLineDistance(Point3{0, 3, 4}, Point3{5, 0, 0}, Point3{-2, 0, 0}), 5.0);
    // No line through a single point: the distance from it.
    EXPECT_DOUBLE_EQ(PointLineDistance(Point3{0, 3, 4}, Point3{0, 0, 0}, Point3{0, 0, 0}), 5.0);

    Vector3 u{9, 9, 9};
    // Separations of about 1e-15 and 1e-20 still yield a direction; in these cases only identical
    // points fail, and they leave u untouched.
    EXPECT_TRUE(UnitDirection(Point3{1, 1, 1}, Point3{1, 1, 1 + 1e-20 * 1e5}, u));
    EXPECT_TRUE(UnitDirection(Point3{0, 0, 0}, Point3{0, 0, 1e-20}, u));
    ExpectNear(u, Vector3{0, 0, 1}, 0.0);
    u = Vector3{9, 9, 9};
    EXPECT_FALSE(UnitDirection(Point3{1, 2, 3}, Point3{1, 2, 3}, u));
    ExpectNear(u, Vector3{9, 9, 9}, 0.0);
}
