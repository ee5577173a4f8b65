/*
 * Tests two conversions: rescaling a camera measured in pixels to metric units by a pixel size,
 * and recovering position, rotation and camera constant from a plane projective parameter block.
 * projectiveOf builds such a block from a known camera, so the recovered values can be compared
 * with the ones that made it. Both functions return 0 on success. Refused input gives 2004 and
 * leaves the camera, orientation and constant untouched. Iteration passes that cannot reach the
 * constant give 2012 and likewise change nothing.
 */
#include <gtest/gtest.h>

#include "CameraRecord.h"
#include "CameraScaling.h"
#include "Orientation.h"
#include "Rotations.h"

#include <cmath>

// With a pixel size of 0.005: Ck 4000 becomes -20 and Yh 20 becomes -0.1, so both flip sign. Sx
// 6000 gives a width of 30, thus a format of plus or minus 15. B2 and C2 flip sign as well, while
// A5 is left alone.
TEST(ScaleCameraByPixelSize, PixelCameraBecomesMetric)
{
    TCameraRecord camera;
    InteriorOrientation& io = camera.Interior;
    io.Ck = 4000;
    io.Xh = 10;
    io.Yh = 20;
    io.Sx = 6000;
    io.Sy = 4000;
    io.A1 = 0.1;
    io.A2 = 0.01;
    io.A3 = 0.001;
    io.A4 = 0.0001;
    io.A5 = 7;
    io.B1 = 0.2;
    io.B2 = 0.3;
    io.C1 = 40;
    io.C2 = 80;
    ASSERT_EQ(ScaleCameraByPixelSize(&camera, 0.005), 0);
    EXPECT_DOUBLE_EQ(io.Ck, -20);
    EXPECT_DOUBLE_EQ(io.Xh, 0.05);
    EXPECT_DOUBLE_EQ(io.Yh, -0.1);
    EXPECT_DOUBLE_EQ(io.Px, 0.005);
    EXPECT_DOUBLE_EQ(io.Py, 0.005);
    EXPECT_DOUBLE_EQ(io.FormatXmin, -15);
    EXPECT_DOUBLE_EQ(io.FormatXmax, 15);
    EXPECT_DOUBLE_EQ(io.FormatYmin, -10);
    EXPECT_DOUBLE_EQ(io.FormatYmax, 10);
    EXPECT_DOUBLE_EQ(io.FormatWidth, 30);
    EXPECT_DOUBLE_EQ(io.FormatHeight, 20);
    // Normalised radial terms divided by powers of d^2 = 400; decentring by d = 20, affinity by 4000 px.
    EXPECT_DOUBLE_EQ(io.A1, 0.1 / 400);
    EXPECT_DOUBLE_EQ(io.A2, 0.01 / (400.0 * 400));
    EXPECT_DOUBLE_EQ(io.A3, 0.001 / (400.0 * 400 * 400));
    EXPECT_DOUBLE_EQ(io.A4, 0.0001 / (400.0 * 400 * 400 * 400));
    EXPECT_EQ(io.A5, 7);
    EXPECT_DOUBLE_EQ(io.B1, 0.01);
    EXPECT_DOUBLE_EQ(io.B2, -0.015);
    EXPECT_DOUBLE_EQ(io.C1, 0.01);
    EXPECT_DOUBLE_EQ(io.C2, -0.02);
    EXPECT_TRUE(camera.Modified);
}

// Zero, negative and NaN pixel sizes must all be refused. The camera keeps its values and is not
// marked modified.
TEST(ScaleCameraByPixelSize, RefusesBadPixelSizeAndMissingCamera)
{
    for (const double s : {0.0, -0.005, std::nan("")}) {
        TCameraRecord camera;
        camera.Interior.Ck = 4000;
        camera.Interior.Xh = 10;
        EXPECT_EQ(ScaleCameraByPixelSize(&camera, s), 2004) << s;
        EXPECT_EQ(camera.Interior.Ck, 4000);
        EXPECT_EQ(camera.Interior.Xh, 10);
        EXPECT_FALSE(camera.Modified);
    }
    // A null camera gets the same refusal code instead of being dereferenced.
    EXPECT_EQ(ScaleCameraByPixelSize(nullptr, 0.005), 2004);
}

namespace {
// The plane projective block that a camera with constant c at (X0, Y0, Z0 = m) and rotation R gives
// in the convention the conversion inverts.
ExteriorOrientation projectiveOf(double c, double X0, double Y0, double m, const Matrix3x3& R)
{
    ExteriorOrientation E;
    TransParameterSet& p = E.ProjectivePar;
    p[0] = X0 * c / m;
    p[1] = R(1, 1) * c / m;
    p[2] = R(1, 2) * c / m;
    p[3] = Y0 * c / m;
    p[4] = R(2, 1) * c / m;
    p[5] = R(2, 2) * c / m;
    p[6] = R(3, 1) / m;
    p[7] = R(3, 2) / m;
    return E;
}
}  // namespace

TEST(OrientationFromPlaneProjective, RecoversPositionRotationAndConstant)
{
    Matrix3x3 R;
    RotationMatrix(R, 0, 0.05, -0.08, 0.6);
    const double c = -0.15;
    for (const bool iterate : {false, true}) {
        ExteriorOrientation E = projectiveOf(c, 120.0, -35.0, 800.0, R);
        // Set to 2 only to check that the conversion resets it to 0, the order whose angles the
        // test compares.
        E.RotationOrder = 2;
        double constant = c;
        ASSERT_EQ(OrientationFromPlaneProjective(E, constant, c, iterate), 0);
        EXPECT_NEAR(constant, c, 1e-12);
        EXPECT_NEAR(E.Z0, 800.0, 1e-9);
        EXPECT_NEAR(E.X0, 120.0, 1e-9);
        EXPECT_NEAR(E.Y0, -35.0, 1e-9);
        EXPECT_EQ(E.RotationOrder, 0);
        EXPECT_NEAR(E.Omega, 0.05, 1e-12);
        EXPECT_NEAR(E.Phi, -0.08, 1e-12);
        EXPECT_NEAR(E.Kappa, 0.6, 1e-12);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                EXPECT_NEAR(E.RotationMatrix(i, j), R(i, j), 1e-12);
        // The conversion completes the block with the third rotation column, scaled like the
        // entries beside it.
        EXPECT_NEAR(E.ProjectivePar[8], c * R(1, 3) / 800.0, 1e-15);
        EXPECT_NEAR(E.ProjectivePar[9], c * R(2, 3) / 800.0, 1e-15);
        EXPECT_NEAR(E.ProjectivePar[10], R(3, 3) / 800.0, 1e-15);
    }
}

TEST(OrientationFromPlaneProjective, IterateReplacesTheConstantOnlyWhenAsked)
{
    Matrix3x3 R;
    RotationMatrix(R, 0, 0.05, -0.08, 0.6);
    const ExteriorOrientation source = projectiveOf(-0.15, 0, 0, 500.0, R);

    // A wrong constant: kept without iterating, replaced by the estimate from the block otherwise.
    ExteriorOrientation E = source;
    // Without iteration the supplied constant is trusted even though it is wrong (-0.2 against the
    // block's -0.15).
    double constant = -0.2;
    ASSERT_EQ(OrientationFromPlaneProjective(E, constant, 0, false), 0);
    EXPECT_EQ(constant, -0.2);

    E = source;
    ASSERT_EQ(OrientationFromPlaneProjective(E, constant, -0.15, true), 0);
    EXPECT_NEAR(constant, -0.15, 1e-12);
}

TEST(OrientationFromPlaneProjective, ZeroConstantChangesNothing)
{
    Matrix3x3 R;
    RotationMatrix(R, 0, 0.1, 0.2, 0.3);
    // X0 is overwritten after building the block as a sentinel; it must survive the refused call.
    ExteriorOrientation E = projectiveOf(-0.1, 1, 2, 300, R);
    E.X0 = 7;
    const ExteriorOrientation before = E;
    double constant = 0;
    // A zero constant is refused with 2004 even when iteration is asked for, and no field may
    // move.
    EXPECT_EQ(OrientationFromPlaneProjective(E, constant, -0.1, true), 2004);
    EXPECT_EQ(constant, 0);
    EXPECT_EQ(E.X0, 7);
    EXPECT_EQ(E.ProjectivePar, before.ProjectivePar);
    EXPECT_EQ(E.Omega, before.Omega);
}

TEST(OrientationFromPlaneProjective, CalibrationDoesNotHangOnTheSceneSizeOrUnit)
{
    // The same view of a plane 2 m, 10 m and 50 m away, in mm and in m: the passes reach c, or say that
    // they cannot and change nothing, alike at every size. A rule of one object unit let a view 10 m away
    // fail that gave c 5 m away, and in metres took the start value of a nearly straight view as c.
    struct Case {
        const char* name;
        double omega, phi, kappa, start;
        int status;
    };
    const Case cases[] = {
        {"tilted 29 degrees, from -6", 0.5, 0.0, 0.1, -6.0, 0},
        {"tilted 29 degrees, from -10", 0.5, 0.0, 0.1, -10.0, 0},
        {"tilted 9 degrees: the passes creep", 0.15, 0.0, 0.1, -6.0, 2012},
        {"nearly straight: the start value stays", 0.05, 0.02, 0.3, -6.0, 2012},
        {"tilted the other way: the passes run off", 0.0, 0.5, 0.1, -6.0, 2012},
    };
    const double truth = -8.0;
    for (const Case& k : cases) {
        Matrix3x3 R;
        RotationMatrix(R, 0, k.omega, k.phi, k.kappa);
        double first = 0.0;
        for (const double distance : {2000.0, 10000.0, 50000.0}) {
            for (const double unit : {1.0, 0.001}) {
                SCOPED_TRACE(::testing::Message() << k.name << ", " << distance * unit << (unit == 1.0 ? " mm" : " m"));
                ExteriorOrientation E = projectiveOf(truth, 100.0 * unit, 50.0 * unit, distance * unit, R);
                // Sentinel for the failure branch: a refused or stalled run must leave X0 at 7.
                E.X0 = 7.0;
                double c = k.start;
                const int status = OrientationFromPlaneProjective(E, c, k.start, true);
                EXPECT_EQ(status, k.status);
                if (status != 0) {
                    EXPECT_EQ(c, k.start);
                    EXPECT_EQ(E.X0, 7.0);
                    continue;
                }
                // A tolerance of 0.3 percent of 8, i.e. 0.024, for the constant, and the same
                // share of the distance for Z0.
                EXPECT_NEAR(c, truth, 0.003 * std::fabs(truth));
                EXPECT_NEAR(E.Z0, distance * unit, 0.003 * distance * unit);
                // The first success per case becomes the reference; every later size and unit must
                // give the same constant to 1e-9 relative.
                if (first == 0.0)
                    first = c;
                EXPECT_NEAR(c, first, 1e-9 * std::fabs(first));
            }
        }
    }
}
