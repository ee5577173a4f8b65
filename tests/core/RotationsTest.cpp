/*
 * Tests the rotation routines: matrices from three angles in five axis orders, recovery of the
 * angles, quaternions, axis-angle forms, covariance ellipsoids and a look-at orientation. A local
 * reference builds each order from elementary rotations, so the matrix routine is checked against
 * code that does not share its element tables. A seeded sampler supplies angle triples that
 * cluster at gimbal lock and half-turns for the round-trip tests. Most checks compare matrices
 * with MaxElementDifference. They also fix how each routine reports failure, through its ok flag
 * or its return value, and when it must leave its outputs untouched.
 */
#include "Rotations.h"

#include "MatrixChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace {

constexpr double Pi = std::numbers::pi;

// Elementary turn about the first axis. Elements are listed row by row and indexed from 1, so row
// 2 is (0, cos t, -sin t). The check at the end of the first test confirms this layout.
Matrix3x3 Rx(double t)
{
    return Matrix3x3{{1, 0, 0, 0, std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t)}};
}
Matrix3x3 Ry(double t)
{
    return Matrix3x3{{std::cos(t), 0, std::sin(t), 0, 1, 0, -std::sin(t), 0, std::cos(t)}};
}
Matrix3x3 Rz(double t)
{
    return Matrix3x3{{std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t), 0, 0, 0, 1}};
}

// The orders as products of elementary rotations, independent of the element tables.
Matrix3x3 Reference(int order, double omega, double phi, double kappa)
{
    Matrix3x3 R;
    switch (order) {
    case 0:
        // The product is taken left to right, so R = Rx Ry Rz. For order 0 this gives R13 = sin
        // phi, which the first test checks numerically.
        Matrix33Multiply3(Rx(omega), Ry(phi), Rz(kappa), R);
        break;
    case 1:
        Matrix33Multiply3(Ry(phi), Rx(omega), Rz(kappa), R);
        break;
    case 2:
        // Order 2 negates phi in its first factor, so it differs from order 3 only in the sign of
        // phi.
        Matrix33Multiply3(Rz(-phi), Rx(omega), Ry(kappa), R);
        break;
    case 3:
        Matrix33Multiply3(Rz(phi), Rx(omega), Ry(kappa), R);
        break;
    default:
        // Order 4 reverses order 0: Rz Ry Rx, with phi again the middle angle.
        Matrix33Multiply3(Rz(kappa), Ry(phi), Rx(omega), R);
        break;
    }
    return R;
}

Matrix3x3 Identity()
{
    Matrix3x3 I;
    Matrix33Identity(I);
    return I;
}

// How far R is from a proper rotation: |Rt R - I| and |det R - 1|.
double RotationDefect(const Matrix3x3& R)
{
    Matrix3x3 RtR;
    Matrix33AtA(R, RtR);
    return std::fmax(MaxElementDifference(RtR, Identity()), std::fabs(Matrix33Determinant(R) - 1));
}

struct Triple {
    // Angles in radians, in the argument order of RotationMatrix.
    double omega, phi, kappa;
};

// Random angle triples with many at the awkward places: a middle angle at or near +-90 degrees and
// angles at or near a half-turn, where the decomposition loses an angle or arcsin loses its branch.
class AngleSampler {
public:
    // A fixed seed makes every draw, and so every reported failure, reproducible.
    explicit AngleSampler(unsigned seed) : gen_(seed) {}

    // All three angles start uniform. One of five cases then overwrites some of them, so one draw
    // in five stays fully uniform.
    Triple Next()
    {
        double a[3];
        for (double& x : a)
            x = Any();
        switch (Pick(5)) {
        case 0:
            break;
        case 1: // one angle near +-90 degrees (the middle angle of some order)
            a[Pick(3)] = NearQuarterTurn();
            break;
        case 2: // one or more near half-turns
            a[Pick(3)] = NearHalfTurn();
            // The second pick may land on the same slot, so this case can still leave only one
            // near half-turn.
            if (Pick(2))
                a[Pick(3)] = NearHalfTurn();
            break;
        case 3: // both at once
            a[Pick(3)] = NearQuarterTurn();
            // The half-turn may overwrite the quarter-turn just placed, leaving only a near
            // half-turn.
            a[Pick(3)] = NearHalfTurn();
            break;
        default: // exact special values
            for (double& x : a)
                x = Special();
            break;
        }
        return Triple{a[0], a[1], a[2]};
    }

private:
    // Bounds are inclusive, giving 0 to n-1. Pick(2) therefore serves as a fair coin.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen_); }
    double Any() { return std::uniform_real_distribution<double>(-Pi, Pi)(gen_); }
    double Tiny()
    {
        // The six scales run from no offset, through rounding size at 1e-15, up to a visible 1e-3
        // rad.
        static const double scales[] = {0.0, 1e-15, 1e-12, 1e-9, 1e-6, 1e-3};
        const double s = scales[Pick(6)];
        return std::uniform_real_distribution<double>(-s, s)(gen_);
    }
    // For example, a coin of 1 and the 1e-12 scale give pi/2 plus an offset of at most 1e-12 in
    // size.
    double NearQuarterTurn() { return (Pick(2) ? Pi / 2 : -Pi / 2) + Tiny(); }
    double NearHalfTurn() { return (Pick(2) ? Pi : -Pi) + Tiny(); }
    double Special()
    {
        // Pi and -Pi are the same turn, so the decomposition must choose a branch for either. Pi/4
        // serves as a plain value.
        static const double values[] = {0.0, Pi / 2, -Pi / 2, Pi, -Pi, Pi / 4};
        return values[Pick(6)];
    }

    // A single engine feeds every draw, so the sequence depends on the order of the Pick and
    // distribution calls in Next.
    std::mt19937 gen_;
};

} // namespace

TEST(Rotations, MatrixOfEveryOrderIsTheProductOfItsElementaryRotations)
{
    const Triple triples[] = {{0.1, 0.2, 0.3}, {-1.2, 2.5, -3.0}, {3.0, -0.7, 1.9}};
    for (int order = 0; order <= 4; ++order) {
        for (const Triple& t : triples) {
            Matrix3x3 R;
            RotationMatrix(R, order, t.omega, t.phi, t.kappa);
            // The 1e-15 bound demands that the routine's rounding match a straight product of the
            // three factors.
            EXPECT_LT(MaxElementDifference(R, Reference(order, t.omega, t.phi, t.kappa)), 1e-15) << "order " << order;
        }
        Matrix3x3 R;
        RotationMatrix(R, order, 0, 0, 0);
        // Zero angles must give the identity exactly, with no rounding residue in any order.
        EXPECT_EQ(MaxElementDifference(R, Identity()), 0.0);
    }
    Matrix3x3 R;
    RotationMatrix(R, 0, 0.1, 0.2, 0.3);
    // Worked numbers: R13 = sin 0.2 ≈ 0.198669. R33 = cos 0.1 · cos 0.2 ≈ 0.995004 · 0.980067 ≈
    // 0.975170.
    EXPECT_NEAR(R(1, 3), 0.198669, 1e-6);
    EXPECT_NEAR(R(3, 3), 0.975170, 1e-6);
}

TEST(Rotations, MatrixWithUnknownOrderOnlyOrthonormalisesThePrevious)
{
    Matrix3x3 R = Matrix3x3{{2, 0, 0, 0, 3, 0, 0, 0, 5}};
    // Order 7 is unknown and its angles are ignored. The scaled diagonal must come out as exactly
    // the identity.
    RotationMatrix(R, 7, 0.1, 0.2, 0.3);
    EXPECT_EQ(MaxElementDifference(R, Identity()), 0.0);
}

TEST(Rotations, OrthonormalizeRepairsADriftedMatrix)
{
    Matrix3x3 R;
    RotationMatrix(R, 0, 0.3, -0.4, 1.1);
    const Matrix3x3 exact = R;
    // Perturbations of 1e-5 to 3e-5 mimic drift. The repair must remove it to rounding level while
    // staying within 1e-4 of the exact matrix.
    R(1, 1) += 1e-5;
    R(2, 3) -= 3e-5;
    R(3, 2) += 2e-5;
    OrthonormalizeRotation(R);
    EXPECT_LT(RotationDefect(R), 1e-15);
    EXPECT_LT(MaxElementDifference(R, exact), 1e-4);

    // The first column is zero, so the routine is expected to leave this matrix unchanged rather
    // than invent a rotation.
    Matrix3x3 degenerate = Matrix3x3{{0, 1, 2, 0, 3, 4, 0, 5, 6}};
    const Matrix3x3 before = degenerate;
    OrthonormalizeRotation(degenerate);
    EXPECT_EQ(MaxElementDifference(degenerate, before), 0.0);
}

TEST(Rotations, AnglesOfOrderZeroExamples)
{
    struct Case {
        Triple given;
        Triple expected;
    };
    const Case cases[] = {
        {{0.1, 0.2, 0.3}, {0.1, 0.2, 0.3}},
        {{0.1, 2.0, 0.3}, {0.1 - Pi, Pi - 2.0, 0.3 - Pi}},
        {{0.5, Pi / 2, 0.2}, {0.5, Pi / 2, 0.2}},
    };
    for (const Case& c : cases) {
        Matrix3x3 R;
        RotationMatrix(R, 0, c.given.omega, c.given.phi, c.given.kappa);
        // The value 9 marks outputs the routine never wrote. The ok flag starts false for the same
        // reason.
        double omega = 9, phi = 9, kappa = 9;
        bool ok = false;
        RotationAngles(R, omega, phi, kappa, 0, ok);
        EXPECT_TRUE(ok);
        EXPECT_NEAR(omega, c.expected.omega, 1e-12);
        EXPECT_NEAR(phi, c.expected.phi, 1e-12);
        EXPECT_NEAR(kappa, c.expected.kappa, 1e-12);
    }
}

TEST(Rotations, AnglesWithTheMiddleAngleInRangeAreRecoveredExactly)
{
    // Outer angles anywhere in (-pi, pi], including beyond +-90 degrees and negative phi for order 1.
    const Triple triples[] = {{0.2, -0.4, 2.5}, {-1.3, 2.9, -2.2}, {0.7, -3.0, 0.1}};
    for (int order = 0; order <= 4; ++order) {
        for (Triple t : triples) {
            // Put the middle angle of the order into [-pi/2, pi/2].
            if (order == 0 || order == 4)
                std::swap(t.omega, t.phi);
            Matrix3x3 R;
            RotationMatrix(R, order, t.omega, t.phi, t.kappa);
            double omega = 9, phi = 9, kappa = 9;
            bool ok = false;
            RotationAngles(R, omega, phi, kappa, order, ok);
            EXPECT_TRUE(ok) << "order " << order;
            EXPECT_NEAR(omega, t.omega, 1e-12) << "order " << order;
            EXPECT_NEAR(phi, t.phi, 1e-12) << "order " << order;
            EXPECT_NEAR(kappa, t.kappa, 1e-12) << "order " << order;
        }
    }
}

TEST(Rotations, AnglesOfHandMadeMatricesAtTheLimits)
{
    struct Case {
        const char* what;
        Matrix3x3 R;
    };
    const Case cases[] = {
        // A half-turn about the first axis: the arcsin branches of omega both give 0.
        {"half turn", Matrix3x3{{1, 0, 0, 0, -1, 0, 0, 0, -1}}},
        // R13 rounded just above 1.
        {"R13 above 1", Matrix3x3{{0, 0, 1 + 2e-16, 0, 1, 0, -1, 0, 0}}},
        // Exact gimbal lock with the cosine exactly zero.
        {"gimbal lock", Matrix3x3{{0, 0, 1, 1, 0, 0, 0, 1, 0}}},
    };
    for (const Case& c : cases) {
        for (int order = 0; order <= 4; ++order) {
            double omega = 9, phi = 9, kappa = 9;
            bool ok = false;
            RotationAngles(c.R, omega, phi, kappa, order, ok);
            EXPECT_TRUE(ok) << c.what << ", order " << order;
            Matrix3x3 rebuilt;
            RotationMatrix(rebuilt, order, omega, phi, kappa);
            // Angles at the limits are not unique, so only the rebuilt matrix is compared.
            EXPECT_LT(MaxElementDifference(rebuilt, c.R), 1e-15) << c.what << ", order " << order;
        }
    }
}

// OK follows the cosine of the middle angle, not a rebuild of the matrix: a rotation typed with two
// decimals, a reflection or a scaled rotation have angles; only a middle sine beyond 1 has none.
TEST(Rotations, AnglesOfMatricesThatAreNoExactRotation)
{
    // The matrix of (0.1, 0.2, 0.3) in order 0, rounded to two decimals.
    const Matrix3x3 rounded{{0.94, -0.29, 0.2, 0.31, 0.94, -0.1, -0.16, 0.15, 0.98}};
    double omega = 9, phi = 9, kappa = 9;
    bool ok = false;
    RotationAngles(rounded, omega, phi, kappa, 0, ok);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(omega, 0.1, 3e-3);
    EXPECT_NEAR(phi, 0.2, 3e-3);
    // Two-decimal rounding moves each angle by under 3e-3.
    EXPECT_NEAR(kappa, 0.3, 3e-3);

    Matrix3x3 scaled;
    RotationMatrix(scaled, 0, 0.1, 0.2, 0.3);
    Matrix33Scale(scaled, scaled, 1.5);
    const struct {
        const char* what;
        Matrix3x3 R;
        bool ok;
    } cases[] = {
        {"rounded", rounded, true},
        {"reflection", Matrix3x3{{1, 0, 0, 0, 1, 0, 0, 0, -1}}, true},
        {"scaled by 1.5", scaled, true},
        {"zero", Matrix3x3{}, true},
        {"middle sines of 1.5", Matrix3x3{{0, 0, 1.5, 0, 0, 1.5, 1.5, 1.5, 0}}, false},
        {"middle sines of -1 - 1e-9", Matrix3x3{{0, 0, -1 - 1e-9, 0, 0, -1 - 1e-9, -1 - 1e-9, -1 - 1e-9, 0}}, false},
    };
    for (const auto& c : cases) {
        for (int order = 0; order <= 4; ++order) {
            omega = 9, phi = 9, kappa = 9;
            // Ok starts as the opposite of the expected result, so a routine that never sets the
            // flag fails.
            ok = !c.ok;
            RotationAngles(c.R, omega, phi, kappa, order, ok);
            EXPECT_EQ(ok, c.ok) << c.what << ", order " << order;
            // Angles must stay finite even when ok is false.
            EXPECT_TRUE(std::isfinite(omega) && std::isfinite(phi) && std::isfinite(kappa)) << c.what;
        }
    }
    // The angles of the scaled rotation are those of the rotation.
    RotationAngles(scaled, omega, phi, kappa, 0, ok);
    // A uniform scale of 1.5 cancels out of the angles to within 1e-14.
    EXPECT_NEAR(omega, 0.1, 1e-14);
    EXPECT_NEAR(phi, 0.2, 1e-14);
    EXPECT_NEAR(kappa, 0.3, 1e-14);

    // An unknown order or a matrix with a NaN leaves the angles alone.
    Matrix3x3 withNaN = Identity();
    withNaN(2, 1) = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Matrix3x3 R;
        int order;
    };
    // Orders 5 and 255 are unknown. Any NaN element also leaves the outputs alone.
    const Case untouched[] = {{Identity(), 5}, {Identity(), 255}, {withNaN, 0}};
    for (const Case& c : untouched) {
        // Distinct sentinels 9, 8 and 7 would also reveal swapped outputs.
        omega = 9, phi = 8, kappa = 7;
        ok = true;
        RotationAngles(c.R, omega, phi, kappa, c.order, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(omega, 9.0);
        EXPECT_EQ(phi, 8.0);
        EXPECT_EQ(kappa, 7.0);
    }
}

TEST(Rotations, AnglesAndQuaternionsRebuildTheMatrixForEveryOrder)
{
    for (int order = 0; order <= 4; ++order) {
        // One seed per order keeps each order's 10000 draws reproducible and distinct from the
        // other orders.
        AngleSampler sampler(20240611u + static_cast<unsigned>(order));
        int failures = 0;
        for (int n = 0; n < 10000; ++n) {
            const Triple t = sampler.Next();
            Matrix3x3 R;
            RotationMatrix(R, order, t.omega, t.phi, t.kappa);

            double omega = 0, phi = 0, kappa = 0;
            bool ok = false;
            RotationAngles(R, omega, phi, kappa, order, ok);
            Matrix3x3 rebuilt;
            RotationMatrix(rebuilt, order, omega, phi, kappa);
            const double eAngles = MaxElementDifference(rebuilt, R);

            double q1 = 0, q2 = 0, q3 = 0, q0 = 0;
            RotationToQuaternionStable(R, q1, q2, q3, q0);
            Matrix3x3 fromStable;
            // The returned value is the quaternion's norm, which must be 1 to within 1e-14.
            const double norm = QuaternionToRotation(fromStable, q1, q2, q3, q0);
            const double eStable = MaxElementDifference(fromStable, R);

            QuaternionRecord Q;
            RotationToQuaternion(R, Q);
            Matrix3x3 fromPlain;
            // This call takes q0 first, unlike the Stable pair, which takes it last.
            QuaternionToRotationOrthonormal(fromPlain, Q.q0, Q.q1, Q.q2, Q.q3);
            const double ePlain = MaxElementDifference(fromPlain, R);

            // The quaternion's matrix carries absolute rounding in its small elements, as an adjusted
            // matrix does; near the gimbal lock that noise must not spoil the angles.
            bool okNoisy = false;
            RotationAngles(fromStable, omega, phi, kappa, order, okNoisy);
            RotationMatrix(rebuilt, order, omega, phi, kappa);
            const double eNoisy = MaxElementDifference(rebuilt, fromStable);

            const bool good = ok && okNoisy && eAngles <= 1e-12 && eNoisy <= 1e-12 && eStable <= 1e-12
                && ePlain <= 1e-12 && std::fabs(norm - 1) < 1e-14 && Q.q0 >= 0;
            // Every failure is counted, but only the first five are printed with their angles and
            // errors.
            if (!good && ++failures <= 5)
                ADD_FAILURE() << "order " << order << " angles (" << t.omega << ", " << t.phi << ", " << t.kappa
                              << "): ok " << ok << okNoisy << ", angles " << eAngles << ", noisy " << eNoisy
                              << ", stable " << eStable << ", plain " << ePlain << ", norm " << norm << ", q0 "
                              << Q.q0;
        }
        EXPECT_EQ(failures, 0) << "order " << order;
    }
}

TEST(Rotations, QuaternionExamples)
{
    QuaternionRecord Q{9, 9, 9, 9};
    RotationToQuaternion(Identity(), Q);
    EXPECT_EQ(Q.q1, 0.0);
    EXPECT_EQ(Q.q2, 0.0);
    EXPECT_EQ(Q.q3, 0.0);
    EXPECT_EQ(Q.q0, 1.0);

    Matrix3x3 R;
    // A scaled quaternion returns its norm, 2, and still gives exactly the identity.
    EXPECT_EQ(QuaternionToRotation(R, 0, 0, 0, 2), 2.0);
    EXPECT_EQ(MaxElementDifference(R, Identity()), 0.0);

    const Matrix3x3 kept = Matrix3x3{{1, 2, 3, 4, 5, 6, 7, 8, 9}};
    R = kept;
    // Both calls return -1 and leave R as it was. The later call with 0.1 in the last slot returns
    // 0.
    EXPECT_EQ(QuaternionToRotationChecked(R, 1, 0, 0, 0), -1);
    EXPECT_EQ(QuaternionToRotationChecked(R, 0, 1, 0, 0), -1);
    EXPECT_EQ(MaxElementDifference(R, kept), 0.0);
    EXPECT_EQ(QuaternionToRotationChecked(R, 2, 0, 0, 0.1), 0);
    EXPECT_LT(RotationDefect(R), 1e-15);
    // The expected turn is 2 · atan2(0.1, 2.0) ≈ 0.0999 rad, read from the first column as
    // atan2(R21, R11).
    EXPECT_NEAR(std::atan2(R(2, 1), R(1, 1)), 2 * std::atan2(0.1, 2.0), 1e-15); // a turn about the third axis

    // Half-turns have q0 = 0: the vector part comes from the largest component.
    const Matrix3x3 halfTurns[] = {
        Matrix3x3{{1, 0, 0, 0, -1, 0, 0, 0, -1}},
        Matrix3x3{{-1, 0, 0, 0, 1, 0, 0, 0, -1}},
        Matrix3x3{{-1, 0, 0, 0, -1, 0, 0, 0, 1}},
        Matrix3x3{{0, 1, 0, 1, 0, 0, 0, 0, -1}},
    };
    for (const Matrix3x3& H : halfTurns) {
        double q1, q2, q3, q0;
        RotationToQuaternionStable(H, q1, q2, q3, q0);
        // An exact zero scalar is expected, not merely a small one.
        EXPECT_EQ(q0, 0.0);
        EXPECT_DOUBLE_EQ(q1 * q1 + q2 * q2 + q3 * q3, 1.0);
        Matrix3x3 back;
        QuaternionToRotation(back, q1, q2, q3, q0);
        EXPECT_LT(MaxElementDifference(back, H), 1e-15);
        RotationToQuaternion(H, Q);
        QuaternionToRotation(back, Q.q1, Q.q2, Q.q3, Q.q0);
        EXPECT_LT(MaxElementDifference(back, H), 1e-15);
    }
}

TEST(Rotations, QuaternionAnglesAgreeWithTheMatrixAngles)
{
    const Triple triples[] = {{0.1, 0.2, 0.3}, {-2.0, 1.1, 2.8}, {3.0, -1.4, -0.5}};
    for (const Triple& t : triples) {
        Matrix3x3 R;
        RotationMatrix(R, 0, t.omega, t.phi, t.kappa);
        QuaternionRecord Q;
        RotationToQuaternion(R, Q);
        double omega = 9, phi = 9, kappa = 9;
        EXPECT_TRUE(QuaternionRecordToAngles(Q, omega, phi, kappa));
        EXPECT_NEAR(omega, t.omega, 1e-12);
        EXPECT_NEAR(phi, t.phi, 1e-12);
        EXPECT_NEAR(kappa, t.kappa, 1e-12);
    }
    // A vanishing denominator sets that angle to 0 and reports it.
    const double h = std::sqrt(0.5);
    double omega = 9, phi = 9, kappa = 9;
    // These are the components of a quarter turn about the first axis.
    EXPECT_FALSE(QuaternionToAngles(omega, phi, kappa, h, h, 0, 0));
    EXPECT_EQ(omega, 0.0);
    EXPECT_NEAR(kappa, 0.0, 1e-15);
    // A quaternion rounded just beyond unit length still gives phi, not NaN.
    const double above = std::nextafter(h, 1.0);
    // Guards the premise: one ulp above sqrt(0.5) makes the squared length exceed 1.
    ASSERT_GT(2 * above * above, 1.0);
    QuaternionToAngles(omega, phi, kappa, above, 0, above, 0);
    // The value must be exactly Pi/2, so the argument is clamped before arcsin.
    EXPECT_EQ(phi, Pi / 2);
}

TEST(Rotations, AxisAngle)
{
    Vector3 axis;
    // The angle is 2 · acos(cos 0.3) = 0.6. The axis (0, 0, 2) comes back normalised to Z = 1.
    EXPECT_NEAR(QuaternionToAxisAngle(axis, 0, 0, 2, std::cos(0.3)), 0.6, 1e-15);
    EXPECT_EQ(axis.Z, 1.0);
    // A scalar rounded above 1 gives angle 0 instead of NaN, and the tiny axis is returned as
    // given, not normalised.
    EXPECT_EQ(QuaternionToAxisAngle(axis, 0, 0, 1e-17, 1 + 2e-16), 0.0); // rounded w, tiny axis kept
    EXPECT_EQ(axis.Z, 1e-17);

    // Rows scaled by 2, 3, 4: the lengths come back, and the normalised rows are the transposed rotation.
    Matrix3x3 R;
    RotationMatrix(R, 0, 0.4, -0.3, 1.2);
    Matrix3x3 M = R;
    for (int c = 1; c <= 3; ++c) {
        M(1, c) *= 2;
        M(2, c) *= 3;
        M(3, c) *= 4;
    }
    double ax, ay, az, angle, s1, s2, s3;
    // The row lengths come back in s1 to s3, here 2, 3 and 4.
    ASSERT_TRUE(MatrixToAxisAngle(M, ax, ay, az, angle, s1, s2, s3));
    EXPECT_NEAR(s1, 2, 1e-15);
    EXPECT_NEAR(s2, 3, 1e-15);
    EXPECT_NEAR(s3, 4, 1e-15);
    // Rebuild by Rodrigues' formula and compare with Rt.
    const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    const Matrix3x3 rodrigues{{c + ax * ax * k, ax * ay * k - az * s, ax * az * k + ay * s,     //
                               ay * ax * k + az * s, c + ay * ay * k, ay * az * k - ax * s,     //
                               az * ax * k - ay * s, az * ay * k + ax * s, c + az * az * k}};
    Matrix3x3 Rt;
    Matrix33Transpose(R, Rt);
    // The axis and angle describe Rt, not R.
    EXPECT_LT(MaxElementDifference(rodrigues, Rt), 1e-14);

    M(2, 1) = M(2, 2) = M(2, 3) = 0;
    ax = ay = az = angle = s1 = s2 = s3 = 7;
    // A zero row makes the call fail and leave every output at its sentinel.
    EXPECT_FALSE(MatrixToAxisAngle(M, ax, ay, az, angle, s1, s2, s3));
    EXPECT_EQ(s1, 7.0);
    EXPECT_EQ(angle, 7.0);
}

// C = R diag(s1², s2², s3²) Rt from a rotation R and semi-axes, back to the semi-axes and a rotation
// that rebuilds C.
TEST(Rotations, CovarianceEllipsoidHasTheRootsOfItsEigenvaluesAndItsPrincipalAxes)
{
    struct Case {
        const char* name;
        double omega, phi, kappa;  // rotation order 0
        double a, b, c;            // semi-axes along x, y, z before the rotation
    };
    const Case cases[] = {
        {"diagonal, variances 2 3 4", 0, 0, 0, std::sqrt(2.0), std::sqrt(3.0), 2},
        {"turned 30 degrees about z", 0, 0, std::numbers::pi / 6, 2, 1, 0.5},
        {"general rotation", 0.4, -0.3, 1.2, 3, 2, 1},
        {"flat: one axis zero", 0.2, 0.1, -0.7, 2, 0, 1},
        {"two equal axes", 0.3, 0.5, 0.1, 1, 1, 0.25},
        {"a sphere", 0.3, 0.5, 0.1, 1.5, 1.5, 1.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Matrix3x3 R;
        RotationMatrix(R, 0, k.omega, k.phi, k.kappa);
        const double v[3] = {k.a * k.a, k.b * k.b, k.c * k.c};
        Matrix3x3 C;
        // Builds C = R diag(v) Rᵀ element by element.
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c)
                C(r, c) = R(r, 1) * v[0] * R(c, 1) + R(r, 2) * v[1] * R(c, 2) + R(r, 3) * v[2] * R(c, 3);
        double ax, ay, az, angle, s[3];
        ASSERT_TRUE(CovarianceToAxisAngle(C, ax, ay, az, angle, s[0], s[1], s[2]));
        double expected[3] = {k.a, k.b, k.c}, got[3] = {s[0], s[1], s[2]};
        // The routine may return the semi-axes in any order, so both lists are sorted.
        std::sort(expected, expected + 3);
        std::sort(got, got + 3);
        for (int i = 0; i < 3; ++i)  // as variances: the root of a rounding-sized one is not small
            EXPECT_NEAR(got[i] * got[i], expected[i] * expected[i], 1e-12);
        const double cs = std::cos(angle), sn = std::sin(angle), m = 1 - cs;
        const Matrix3x3 Q{{cs + ax * ax * m, ax * ay * m - az * sn, ax * az * m + ay * sn,  //
                           ay * ax * m + az * sn, cs + ay * ay * m, ay * az * m - ax * sn,  //
                           az * ax * m - ay * sn, az * ay * m + ax * sn, cs + az * az * m}};
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) {
                // Each s[i] pairs with column i of Q, the rotation rebuilt from the axis and
                // angle.
                const double rebuilt = Q(r, 1) * s[0] * s[0] * Q(c, 1) + Q(r, 2) * s[1] * s[1] * Q(c, 2) +
                                       Q(r, 3) * s[2] * s[2] * Q(c, 3);
                EXPECT_NEAR(rebuilt, C(r, c), 1e-9) << r << "," << c;
            }
    }
    // The reader's case in the export: 30 degrees about z comes back as that turn, not its mirror.
    Matrix3x3 R;
    RotationMatrix(R, 0, 0, 0, std::numbers::pi / 6);
    // The upper block gets variances 4 and 1 and C33 = 0.25, so s1 = 2, s2 = 1 and s3 = 0.5, each
    // along the turned axes.
    Matrix3x3 C{{0, 0, 0, 0, 0, 0, 0, 0, 0.25}};
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c)
            C(r, c) = R(r, 1) * 4 * R(c, 1) + R(r, 2) * 1 * R(c, 2);
    double ax, ay, az, angle, s1, s2, s3;
    ASSERT_TRUE(CovarianceToAxisAngle(C, ax, ay, az, angle, s1, s2, s3));
    // Absolute values allow the equal turn about -z with the angle negated.
    EXPECT_NEAR(std::fabs(angle), std::numbers::pi / 6, 1e-12);
    EXPECT_NEAR(std::fabs(az), 1, 1e-12);
    EXPECT_NEAR(s1, 2, 1e-12);
    EXPECT_NEAR(s2, 1, 1e-12);
    EXPECT_NEAR(s3, 0.5, 1e-12);
    // A diagonal matrix keeps its axes: no turn.
    ASSERT_TRUE(CovarianceToAxisAngle(Matrix3x3{{2, 0, 0, 0, 3, 0, 0, 0, 4}}, ax, ay, az, angle, s1, s2, s3));
    // A diagonal C must give exactly no turn, with s taken from the x, y and z axes in turn: √2,
    // √3 and 2.
    EXPECT_EQ(angle, 0.0);
    EXPECT_NEAR(s1, std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(s3, 2, 1e-15);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A zero matrix, a negative-definite matrix and a NaN must each fail and leave the outputs
    // untouched.
    for (const Matrix3x3& bad : {Matrix3x3{{0, 0, 0, 0, 0, 0, 0, 0, 0}}, Matrix3x3{{-1, 0, 0, 0, -2, 0, 0, 0, -3}},
                                 Matrix3x3{{1, 0, 0, 0, nan, 0, 0, 0, 1}}}) {
        ax = ay = az = angle = s1 = s2 = s3 = 7;
        EXPECT_FALSE(CovarianceToAxisAngle(bad, ax, ay, az, angle, s1, s2, s3));
        EXPECT_EQ(s1, 7.0);
    }
}

TEST(Rotations, LookAtTurnsTheViewingAxisOntoTheTarget)
{
    double omega = 9, phi = 9, kappa = 9;
    Matrix3x3 R;
    // Looking from (0, 0, 10) down to the origin follows -z, the viewing axis, so the identity
    // results.
    LookAtOrientation(Vector3{0, 0, 10}, Vector3{0, 0, 0}, omega, phi, kappa, R);
    EXPECT_EQ(omega, 0.0);
    EXPECT_EQ(phi, 0.0);
    EXPECT_EQ(kappa, 0.0);
    EXPECT_LT(MaxElementDifference(R, Identity()), 1e-15);

    // The offset (0, 0, 4) points straight up, opposite the viewing axis.
    const Vector3 targets[] = {{3, 4, -5}, {-3, 4, 5}, {2, -7, 1}, {-1, -1, -1}, {5, 0.5, 0}, {0, 0, 4}};
    const Vector3 P0{1, 2, 3};
    for (const Vector3& offset : targets) {
        Vector3 P1;
        Vector3Add(P0, offset, P1);
        LookAtOrientation(P0, P1, omega, phi, kappa, R);
        // Kappa must always be 0, and R must match RotationMatrix in order 0.
        EXPECT_EQ(kappa, 0.0);
        Matrix3x3 expected;
        RotationMatrix(expected, 0, omega, phi, kappa);
        EXPECT_LT(MaxElementDifference(R, expected), 1e-15);
        Vector3 viewing, direction;
        // The camera's -z axis, mapped by R into world space, must point along the normalised
        // offset to the target.
        Matrix33Ax(R, Vector3{0, 0, -1}, viewing);
        Vector3Normalize(offset, direction);
        EXPECT_NEAR(viewing.X, direction.X, 1e-12) << offset.X << " " << offset.Y << " " << offset.Z;
        EXPECT_NEAR(viewing.Y, direction.Y, 1e-12);
        EXPECT_NEAR(viewing.Z, direction.Z, 1e-12);
    }

    // Coinciding points, or a direction along the first axis: angles 0 and the identity.
    for (const Vector3& P1 : {Vector3{1, 2, 3}, Vector3{8, 2, 3}}) {
        omega = phi = kappa = 9;
        LookAtOrientation(P0, P1, omega, phi, kappa, R);
        EXPECT_EQ(omega, 0.0);
        EXPECT_EQ(phi, 0.0);
        EXPECT_EQ(MaxElementDifference(R, Identity()), 0.0);
    }
}
