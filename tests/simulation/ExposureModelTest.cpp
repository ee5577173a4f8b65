// The exposure model: orientation during the exposure, the pixel orientation of the renderer's
// focal-plane shutter, the image point a moving camera records, and the sensor transformation.

#include <gtest/gtest.h>

#include "ExposureModel.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "SyntheticScene.h"

#include <cmath>
#include <numbers>

namespace {

// Builds settings with a fixed seven-entry motion. The orientation checks read entries 1 to 3 as
// position change and 4 to 6 as angle change per unit of tau. For example, at tau 0.25 this motion
// moves X0 by 7.5 and Kappa by 0.0025.
ExposureSettings exposureTestMotion(uint8_t shutter, double t)
{
    ExposureSettings s;
    s.Motion = {1.0, 30.0, -12.0, 5.0, 0.002, -0.003, 0.01};
    s.ExposureTime = t;
    s.ShutterType = shutter;
    return s;
}

// Checks that e is e0 moved linearly by tau times each motion rate, with its matrix rebuilt from
// the moved angles and the rotation order and scale carried over. Angle tolerances are tighter
// than position ones because the angle rates are small.
void exposureExpectOrientationAt(const ExteriorOrientation& e, const ExteriorOrientation& e0, const ExposureSettings& s,
                         double tau)
{
    EXPECT_NEAR(e.X0, e0.X0 + tau * s.Motion[1], 1e-12);
    EXPECT_NEAR(e.Y0, e0.Y0 + tau * s.Motion[2], 1e-12);
    EXPECT_NEAR(e.Z0, e0.Z0 + tau * s.Motion[3], 1e-12);
    EXPECT_NEAR(e.Omega, e0.Omega + tau * s.Motion[4], 1e-15);
    EXPECT_NEAR(e.Phi, e0.Phi + tau * s.Motion[5], 1e-15);
    EXPECT_NEAR(e.Kappa, e0.Kappa + tau * s.Motion[6], 1e-15);
    Matrix3x3 R;
    // The expected matrix is built from e's own angles in e0's order. An orientation that moves
    // the angles but keeps the starting matrix fails here.
    RotationMatrix(R, e0.RotationOrder, e.Omega, e.Phi, e.Kappa);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(e.RotationMatrix.e[i], R.e[i], 1e-15);
    EXPECT_EQ(e.RotationOrder, e0.RotationOrder);
    EXPECT_EQ(e.MeanScale, e0.MeanScale);  // the motion's scale entry is never used
}

}  // namespace

// For a horizontal shutter the fraction is column / W, and for a vertical one it is row / H. No
// shutter, or an exposure time of zero or less, gives 0 everywhere.
TEST(ExposureModel, PixelOrientationFollowsTheShutter)
{
    ExteriorOrientation e0 = synthscene::Camera(100, 200, 1000, 0.01, -0.02, 0.3).Exterior;
    // A non-default rotation order, with the matrix rebuilt in it, makes the order's carry-over
    // visible in the orientation check.
    e0.RotationOrder = 1;
    RotationMatrix(e0.RotationMatrix, 1, e0.Omega, e0.Phi, e0.Kappa);
    constexpr int W = 40, H = 30;
    struct Case {
        uint8_t shutter;
        double t;
        int column, row;
        double tau;
    };
    // Example: column 10 of W = 40 gives tau 0.25. Row 29 plays no part for the horizontal
    // shutter.
    const Case cases[] = {
        {ShutterNone, 0.01, W - 1, H - 1, 0.0},            // no shutter: E0 everywhere
        {ShutterHorizontal, 0.0, W - 1, H - 1, 0.0},       // t <= 0: E0
        {ShutterVertical, -1.0, W - 1, H - 1, 0.0},
        {ShutterHorizontal, 0.01, 0, H - 1, 0.0},          // column 0 starts the exposure
        {ShutterHorizontal, 0.01, W - 1, 0, double(W - 1) / W},
        {ShutterHorizontal, 0.01, 10, 29, 10.0 / W},
        {ShutterVertical, 0.01, W - 1, 0, 0.0},            // rows for the vertical shutter
        {ShutterVertical, 0.01, 0, H - 1, double(H - 1) / H},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shutter " << int(c.shutter) << " t " << c.t << " at " << c.column << ","
                                        << c.row);
        const ExposureSettings s = exposureTestMotion(c.shutter, c.t);
        // The exact comparison requires the fraction to be computed as exactly column / W or row /
        // H.
        EXPECT_DOUBLE_EQ(ShutterFraction(s, c.column, c.row, W, H), c.tau);
        exposureExpectOrientationAt(PixelExposureOrientation(e0, s, c.column, c.row, W, H), e0, s, c.tau);
    }
}

// Only time and shutter are set, so the motion keeps its default. The result must equal the plain
// projection exactly for every shutter type, and the count reported through passes must not exceed
// 1.
TEST(ExposureModel, ZeroMotionGivesThePlainProjectionAfterOnePass)
{
    const ImageParameterSet S = synthscene::Camera(0, 0, 1000, 0.02, 0.01, 0.1);
    ObjectPointRecord P;
    SetObjectPoint(7, P, 120.0, -80.0, 15.0);
    ImagePointRecord plain, pixel;
    // The same flag is handed to ExposurePoint, so both results come from the same projection
    // path.
    ASSERT_TRUE(ProjectObjectPoint(S, P, plain, true, pixel));
    for (uint8_t shutter : {ShutterNone, ShutterHorizontal, ShutterVertical}) {
        ExposureSettings s;
        s.ExposureTime = 0.01;
        s.ShutterType = shutter;
        ImagePointRecord A;
        int passes = -1;
        ASSERT_EQ(ExposurePoint(S, P, s, true, A, &passes), ExposurePointOk);
        EXPECT_DOUBLE_EQ(A.X, plain.X);
        EXPECT_DOUBLE_EQ(A.Y, plain.Y);
        EXPECT_EQ(A.PointNumber, 7);
        EXPECT_LE(passes, 1);
    }
}

// The recorded point A is a fixed point: the orientation at the tau implied by A's own position
// projects the object point back onto A. ExposurePoint reaches it within ExposurePointPasses
// passes.
TEST(ExposureModel, MovingCameraRecordsThePointWhereTheSlitMeetsIt)
{
    const ImageParameterSet S = synthscene::Camera(0, 0, 1000);
    ObjectPointRecord P;
    SetObjectPoint(3, P, 150.0, 60.0, 0.0);
    ExposureSettings s = exposureTestMotion(ShutterHorizontal, 0.004);
    // The camera moves in X and Y and turns in kappa only; its height and tilts stay fixed.
    s.Motion = {1.0, 100.0, 40.0, 0.0, 0.0, 0.0, 0.02};
    const InteriorOrientation& io = S.Interior;
    for (uint8_t shutter : {ShutterHorizontal, ShutterVertical}) {
        SCOPED_TRACE(int(shutter));
        s.ShutterType = shutter;
        ImagePointRecord A;
        int passes = 0;
        ASSERT_EQ(ExposurePoint(S, P, s, false, A, &passes), ExposurePointOk);
        EXPECT_LE(passes, ExposurePointPasses);
        // At the moment the slit passes A, the camera sees the point exactly at A.
        const double tau = shutter == ShutterHorizontal ? (A.X - io.FormatXmin) / io.FormatWidth
                                                        : (io.FormatYmax - A.Y) / io.FormatHeight;
        // The tau expression measures from the left edge for the horizontal shutter and from the
        // top edge, FormatYmax, for the vertical one. For example, A.X a quarter of the width past
        // FormatXmin gives 0.25.
        ImageParameterSet moved = S;
        moved.Exterior = ExposureOrientation(S.Exterior, s, tau);
        ImagePointRecord seen, pixel;
        ASSERT_TRUE(ProjectObjectPoint(moved, P, seen, false, pixel));
        EXPECT_NEAR(seen.X, A.X, 1e-9);
        EXPECT_NEAR(seen.Y, A.Y, 1e-9);
        // And it differs from the start and the mid-exposure picture.
        ImagePointRecord start;
        ASSERT_TRUE(ProjectObjectPoint(S, P, start, false, pixel));
        // A separation above 0.1 makes a result that ignored the motion fail.
        EXPECT_GT(std::hypot(start.X - A.X, start.Y - A.Y), 0.1);
    }
}

TEST(ExposureModel, UnprojectablePointsAndEmptyFormats)
{
    ImageParameterSet S = synthscene::Camera(0, 0, 1000);
    ExposureSettings s = exposureTestMotion(ShutterVertical, 0.01);
    // With zero height and tilt rates, the point at the camera's height stays in the projection
    // centre's horizontal plane at every tau, so it has no image.
    s.Motion = {1.0, 30.0, -12.0, 0.0, 0.0, 0.0, 0.0};  // the camera stays at its height
    ObjectPointRecord level;  // in the plane of the projection centre: no image
    SetObjectPoint(1, level, 100.0, 0.0, 1000.0);
    ImagePointRecord A;
    EXPECT_EQ(ExposurePoint(S, level, s, false, A), ExposurePointNotProjected);

    // A format of no height: no slit, the plain projection.
    ObjectPointRecord P;
    SetObjectPoint(2, P, 50.0, 20.0, 0.0);
    // Collapsing the Y extent leaves the vertical shutter no slit to sweep. The result must then
    // match the plain projection exactly.
    S.Interior.FormatYmin = S.Interior.FormatYmax = 0.0;
    ImagePointRecord plain, pixel;
    ASSERT_TRUE(ProjectObjectPoint(S, P, plain, false, pixel));
    ASSERT_EQ(ExposurePoint(S, P, s, false, A), ExposurePointOk);
    EXPECT_DOUBLE_EQ(A.X, plain.X);
    EXPECT_DOUBLE_EQ(A.Y, plain.Y);
}

// Each case is traced through the table. The in-plane offset takes (3, 2) to (3.5, 1.75). Scale
// 1.01 takes (10, -4) to (10.1, -4.04). A quarter turn about (1, 1) takes the offset (1, 0) to (0,
// 1), giving (1, 2). The axial offset of 1 with c = -50 scales by -50 / -49, so 4.9 becomes 5.0.
TEST(ExposureModel, SensorTransformation)
{
    struct Case {
        const char* name;
        double m, ox, oy, oz, omega, phi, kappa, cx, cy;
        double x, y, ex, ey;
    };
    const double c = -50.0;
    const Case cases[] = {
        {"identity", 1, 0, 0, 0, 0, 0, 0, 0, 0, 3.5, -7.25, 3.5, -7.25},
        {"identity about a point", 1, 0, 0, 0, 0, 0, 0, 4, 5, 3.5, -7.25, 3.5, -7.25},
        {"offset in the plane", 1, 0.5, -0.25, 0, 0, 0, 0, 0, 0, 3, 2, 3.5, 1.75},
        {"scale", 1.01, 0, 0, 0, 0, 0, 0, 0, 0, 10, -4, 10.1, -4.04},
        {"quarter turn about a corner", 1, 0, 0, 0, 0, 0, std::numbers::pi / 2, 1, 1, 2, 1, 1, 2},
        // Towards the lens by 1 mm: the point is projected back onto the image plane.
        {"offset along the axis", 1, 0, 0, 1, 0, 0, 0, 0, 0, 4.9, -9.8, 4.9 * c / (c + 1), -9.8 * c / (c + 1)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SensorTransformation t;
        t.Scale = k.m;
        t.Ox = k.ox;
        t.Oy = k.oy;
        t.Oz = k.oz;
        t.Omega = k.omega;
        t.Phi = k.phi;
        t.Kappa = k.kappa;
        t.Cx = k.cx;
        t.Cy = k.cy;
        // The rotation is built from the angles just set, before the transformation is applied.
        BuildSensorRotation(t);
        ImagePointRecord p;
        SetImagePoint(12, 4, p, k.x, k.y);
        p.SX = 0.3;
        ApplySensorTransformation(t, c, p);
        EXPECT_NEAR(p.X, k.ex, 1e-12);
        EXPECT_NEAR(p.Y, k.ey, 1e-12);
        EXPECT_EQ(p.PointNumber, 12);
        EXPECT_EQ(p.PointCode, 4);
        // Only X and Y change; point number, code and SX pass through untouched.
        EXPECT_EQ(p.SX, 0.3);
    }
}
