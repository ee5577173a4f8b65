// The rotation calculator: quaternions of rotations (half-turns included), angles of every order back
// and forth, orthonormalising and RᵀR, what assigning writes into an image's block, and the texts.

#include <gtest/gtest.h>

#include "Orientation.h"
#include "RotationCalculator.h"
#include "StringUnit.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr double kRotPi = std::numbers::pi;

void rotExpectSameMatrix(const Matrix3x3& a, const Matrix3x3& b, double tolerance, const char* what)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a.e[i], b.e[i], tolerance) << what << " element " << i;
}

Matrix3x3 rotIdentity()
{
    Matrix3x3 I;
    Matrix33Identity(I);
    return I;
}

}  // namespace

TEST(RotationCalculator, QuaternionsOfRotations)
{
    const double h = std::sqrt(0.5);
    struct Case {
        const char* what;
        Matrix3x3 R;
        RotationQuaternion q;
    };
    const Case cases[] = {
        {"identity", rotIdentity(), {1, 0, 0, 0}},
        {"180 degrees about x", RotationFromAngles(0, kRotPi, 0, 0), {0, 1, 0, 0}},
        {"180 degrees about y", RotationFromAngles(0, 0, kRotPi, 0), {0, 0, 1, 0}},
        {"180 degrees about z", RotationFromAngles(0, 0, 0, kRotPi), {0, 0, 0, 1}},
        {"90 degrees about x", RotationFromAngles(0, kRotPi / 2, 0, 0), {h, h, 0, 0}},
    };
    for (const Case& c : cases) {
        const RotationQuaternion q = QuaternionFromRotation(c.R);
        EXPECT_NEAR(q.q0, c.q.q0, 1e-12) << c.what;
        EXPECT_NEAR(q.q1, c.q.q1, 1e-12) << c.what;
        EXPECT_NEAR(q.q2, c.q.q2, 1e-12) << c.what;
        EXPECT_NEAR(q.q3, c.q.q3, 1e-12) << c.what;
        EXPECT_NEAR(q.Norm2(), 1.0, 1e-12) << c.what;
    }
    // Wherever 1 + trace leaves q0 clearly above 0 the quaternion is the formula's from the trace,
    // with q0 positive, also close to a half-turn.
    const double c170 = std::cos(170 * kRotPi / 360), s170 = std::sin(170 * kRotPi / 360);
    const double c150 = std::cos(150 * kRotPi / 360), s150 = std::sin(150 * kRotPi / 360);
    const struct {
        const char* what;
        Matrix3x3 R;
        RotationQuaternion q;
    } formulaCases[] = {
        {"omega -170 degrees", RotationFromAngles(0, -170 * kRotPi / 180, 0, 0), {c170, -s170, 0, 0}},
        {"kappa -150 degrees", RotationFromAngles(0, 0, 0, -150 * kRotPi / 180), {c150, 0, 0, -s150}},
        {"omega 170 degrees", RotationFromAngles(0, 170 * kRotPi / 180, 0, 0), {c170, s170, 0, 0}},
    };
    for (const auto& c : formulaCases) {
        const RotationQuaternion q = QuaternionFromRotation(c.R);
        EXPECT_NEAR(q.q0, c.q.q0, 1e-12) << c.what;
        EXPECT_NEAR(q.q1, c.q.q1, 1e-12) << c.what;
        EXPECT_NEAR(q.q2, c.q.q2, 1e-12) << c.what;
        EXPECT_NEAR(q.q3, c.q.q3, 1e-12) << c.what;
    }
    // Digit for digit the trace formula's, also where q0 is not the largest component: m shows how far
    // a typed matrix is from a rotation (1.1 x R(120 degrees about x): q1 = 1.1 sin 60, m = 1.1575).
    Matrix3x3 scaled;
    Matrix33Scale(RotationFromAngles(0, 120 * kRotPi / 180, 0, 0), scaled, 1.1);
    const struct {
        const char* what;
        Matrix3x3 R;
        double m;
    } traceCases[] = {
        {"small angles", RotationFromAngles(0, 0.3, -0.2, 1.1), 1.0},
        {"omega 120 degrees", RotationFromAngles(0, 120 * kRotPi / 180, 0, 0), 1.0},
        {"kappa 100, phi 30 degrees", RotationFromAngles(0, 0, 30 * kRotPi / 180, 100 * kRotPi / 180), 1.0},
        {"1.1 x omega 120 degrees", scaled, 1.1575},
    };
    for (const auto& c : traceCases) {
        const Matrix3x3& R = c.R;
        const RotationQuaternion q = QuaternionFromRotation(R);
        const double q0 = 0.5 * std::sqrt(1 + R(1, 1) + R(2, 2) + R(3, 3));
        EXPECT_EQ(q.q0, q0) << c.what;
        EXPECT_EQ(q.q1, (R(3, 2) - R(2, 3)) / (4 * q0)) << c.what;
        EXPECT_EQ(q.q2, (R(1, 3) - R(3, 1)) / (4 * q0)) << c.what;
        EXPECT_EQ(q.q3, (R(2, 1) - R(1, 2)) / (4 * q0)) << c.what;
        EXPECT_NEAR(q.Norm2(), c.m, 1e-12) << c.what;
    }
    // A reflection (trace -3) still gives finite values.
    Matrix3x3 M;
    Matrix33Identity(M);
    Matrix33Scale(M, M, -1);
    const RotationQuaternion r = QuaternionFromRotation(M);
    EXPECT_TRUE(std::isfinite(r.q0) && std::isfinite(r.q1) && std::isfinite(r.q2) && std::isfinite(r.q3));
}

// Close to a half-turn 1 + trace is a difference of nearly equal elements: the quaternion stays a unit
// one with q0 >= 0 and gives the matrix back, also from the matrix as the grid shows it (8 decimals).
TEST(RotationCalculator, QuaternionsNearHalfTurnsStayUnit)
{
    const double degrees[] = {179.9, 179.99, 179.9999, -179.99};
    for (int axis = 0; axis < 3; ++axis) {
        for (const double d : degrees) {
            SCOPED_TRACE(testing::Message() << "axis " << axis << ", " << d << " degrees");
            double angles[3] = {0, 0, 0};
            angles[axis] = d * kRotPi / 180;
            const Matrix3x3 R = RotationFromAngles(0, angles[0], angles[1], angles[2]);
            const RotationQuaternion q = QuaternionFromRotation(R);
            EXPECT_NEAR(q.Norm2(), 1.0, 1e-12);
            EXPECT_GE(q.q0, 0.0);
            // The true quaternion: cos and sin of half the angle about the axis.
            const double half = d * kRotPi / 360;
            const double parts[3] = {q.q1, q.q2, q.q3};
            EXPECT_NEAR(q.q0, std::fabs(std::cos(half)), 1e-12);
            EXPECT_NEAR(std::fabs(parts[axis]), std::fabs(std::sin(half)), 1e-12);
            rotExpectSameMatrix(RotationFromQuaternion(q), R, 1e-12, "quaternion round trip");

            std::array<QString, 9> cells;
            for (size_t i = 0; i < 9; ++i)
                cells[i] = MatrixCellText(R.e[i]);
            Matrix3x3 shown;
            ASSERT_TRUE(ReadMatrixCells(cells, shown));
            const RotationQuaternion g = QuaternionFromRotation(shown);
            EXPECT_NEAR(g.Norm2(), 1.0, 1e-8);
            EXPECT_GE(g.q0, 0.0);
            rotExpectSameMatrix(RotationFromQuaternion(g), R, 1e-8, "round trip of the shown matrix");
        }
    }
}

TEST(RotationCalculator, EveryOrderThereAndBack)
{
    const double angles[][3] = {{0.1, -0.2, 0.3}, {-1.2, 0.7, 2.9}, {0, 0, 0}, {0.4, 1.3, -0.6}};
    for (int order = 0; order <= 4; ++order) {
        for (const auto& a : angles) {
            const Matrix3x3 R = RotationFromAngles(order, a[0], a[1], a[2]);
            EXPECT_NEAR(Matrix33Determinant(R), 1.0, 1e-12);
            // through the quaternion
            rotExpectSameMatrix(RotationFromQuaternion(QuaternionFromRotation(R)), R, 1e-12, "quaternion round trip");
            // through the angles of the order
            double o = 9, p = 9, k = 9;
            ASSERT_TRUE(AnglesFromRotation(R, order, o, p, k)) << order;
            rotExpectSameMatrix(RotationFromAngles(order, o, p, k), R, 1e-12, "angle round trip");
        }
    }
    // The quaternion's angles are those of Omega-Phi-Kappa.
    const Matrix3x3 R = RotationFromAngles(0, 0.1, -0.2, 0.3);
    double o = 0, p = 0, k = 0;
    ASSERT_TRUE(AnglesFromQuaternion(QuaternionFromRotation(R), o, p, k));
    EXPECT_NEAR(o, 0.1, 1e-12);
    EXPECT_NEAR(p, -0.2, 1e-12);
    EXPECT_NEAR(k, 0.3, 1e-12);
}

TEST(RotationCalculator, InputsThatGiveNoResult)
{
    double o = 7, p = 8, k = 9;
    EXPECT_FALSE(AnglesFromQuaternion({0, 0, 0, 0}, o, p, k));
    EXPECT_EQ(o, 7.0);
    // A middle sine beyond 1 has no angle.
    Matrix3x3 scaled = RotationFromAngles(4, 0.1, 0.8, 0.3);
    Matrix33Scale(scaled, scaled, 2.0);
    EXPECT_FALSE(AnglesFromRotation(scaled, 4, o, p, k));
    EXPECT_EQ(k, 9.0);

    Matrix3x3 read = rotIdentity();
    std::array<QString, 9> cells;
    cells.fill(QStringLiteral("0,5"));
    ASSERT_TRUE(ReadMatrixCells(cells, read));
    EXPECT_EQ(read(3, 3), 0.5);
    cells[8] = QStringLiteral("x");
    EXPECT_FALSE(ReadMatrixCells(cells, read));
    EXPECT_EQ(read(1, 1), 0.5) << "an unreadable grid leaves the matrix";
}

TEST(RotationCalculator, OrthonormalisingAndTransposeProduct)
{
    const Matrix3x3 R = RotationFromAngles(0, 0.4, -0.5, 0.6);
    rotExpectSameMatrix(TransposeTimesSelf(R), rotIdentity(), 1e-14, "RtR of a rotation");
    EXPECT_EQ(DeterminantText(TransposeTimesSelf(R)), QStringLiteral("1.00000000"));

    Matrix3x3 disturbed = R;
    disturbed(1, 2) += 0.01;
    disturbed(3, 1) -= 0.02;
    const Matrix3x3 N = Orthonormalised(disturbed);
    rotExpectSameMatrix(TransposeTimesSelf(N), rotIdentity(), 1e-14, "RtR of the orthonormalised matrix");
    EXPECT_NEAR(Matrix33Determinant(N), 1.0, 1e-14);
    // The first column keeps its direction.
    const double length = std::hypot(disturbed(1, 1), disturbed(2, 1), disturbed(3, 1));
    EXPECT_NEAR(N(3, 1), disturbed(3, 1) / length, 1e-14);

    Matrix3x3 twice = R;
    Matrix33Scale(twice, twice, 2.0);
    EXPECT_NEAR(TransposeTimesSelf(twice)(2, 2), 4.0, 1e-13);
    EXPECT_EQ(DeterminantText(twice), QStringLiteral("8.00000000"));
}

// Assigning writes order, matrix and angles; the quaternion and every other field stay as stored.
TEST(RotationCalculator, AssigningWritesOrderMatrixAndAnglesOnly)
{
    ExteriorOrientation e;
    e.X0 = 12;
    e.MeanScale = 3;
    e.Quaternion = {0.9, 0.1, 0.1, 0.1};
    AssignRotation(e, 1, 0.2, 0.3, -0.4);
    EXPECT_EQ(e.RotationOrder, 1);
    EXPECT_EQ(e.Omega, 0.2);
    EXPECT_EQ(e.Kappa, -0.4);
    rotExpectSameMatrix(e.RotationMatrix, RotationFromAngles(1, 0.2, 0.3, -0.4), 0, "matrix");
    EXPECT_EQ(e.Quaternion, (std::array<double, 4>{0.9, 0.1, 0.1, 0.1}));
    EXPECT_EQ(e.X0, 12.0);
    EXPECT_EQ(e.MeanScale, 3.0);
}

TEST(RotationCalculator, CellAndValueTexts)
{
    EXPECT_EQ(MatrixCellText(1.0), QStringLiteral("  1.00000000"));
    EXPECT_EQ(MatrixCellText(-0.123456789), QStringLiteral(" -0.12345679"));
    EXPECT_EQ(DeterminantText(rotIdentity()), QStringLiteral("1.00000000"));
    for (const double v : {0.0, 1.0, -0.7071067811865476, 1.234567890123e-7}) {
        const QString text = QuaternionValueText(v);
        EXPECT_EQ(text.size(), 18) << text.toStdString();
        double back = 0;
        ASSERT_TRUE(TextToFloat(text, back)) << text.toStdString();
        EXPECT_NEAR(back, v, 1e-9 * std::max(1.0, std::fabs(v)));
    }
}
