#include "CameraModel.h"
#include "CameraRecord.h"
#include "ImagePoints.h"
#include "Matrix33.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "PointMakers.h"
#include "Settings.h"
#include "SyntheticCameras.h"
#include "Transform2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr double cameraPi = std::numbers::pi;

// The correction's passes stop when the shift changes by less than 1e-6 between two passes, in the
// camera's own unit; what the fixed point still lacks then is of that order.
constexpr double passAccuracy = 1e-5;

InteriorOrientation Camera()
{
    InteriorOrientation io;
    InitInteriorOrientation(io);
    return io;
}

ImagePointRecord Corrected(const ImagePointRecord& p, InteriorOrientation io, uint16_t flags,
                           DistortionTrace* trace = nullptr)
{
    ImagePointRecord q;
    CorrectDistortion(p, q, io, flags, trace);
    return q;
}

ImagePointRecord Applied(const ImagePointRecord& p, InteriorOrientation io, uint16_t flags)
{
    ImagePointRecord q;
    ApplyDistortion(p, q, io, flags);
    return q;
}

// A vertical image: R = identity, c = -100, projection centre (0, 0, 100).
ImageParameterSet VerticalImage()
{
    ImageParameterSet S;
    InitInteriorOrientation(S.Interior);
    S.Interior.Ck = -100.0;
    InitExteriorOrientation(S.Exterior);
    S.Exterior.Z0 = 100.0;
    return S;
}

XYcoordinates Table(std::initializer_list<std::pair<double, double>> entries)
{
    XYcoordinates t;
    for (const auto& [angle, radius] : entries)
        t.push_back(ImagePointAt(angle, radius));
    return t;
}

class CameraModelSettings : public ::testing::Test {
protected:
    void SetUp() override { ResetSettings(); }
    void TearDown() override { ResetSettings(); }
};

} // namespace

TEST(CameraModel, NoFlagsLeaveThePointAlone)
{
    InteriorOrientation io = Camera();
    io.Xh = 0.3;
    io.A1 = 1e-3;
    io.C1 = 0.01;
    ImagePointRecord p = ImagePointAt(4.5, -2.25, 17);
    p.PointCode = 3;
    p.SX = 0.1;
    for (const uint16_t flags : {uint16_t(0), DistortionNone}) {
        const ImagePointRecord c = Corrected(p, io, flags);
        const ImagePointRecord a = Applied(p, io, flags);
        for (const ImagePointRecord& q : {c, a}) {
            EXPECT_EQ(q.X, p.X);
            EXPECT_EQ(q.Y, p.Y);
            EXPECT_EQ(q.PointNumber, 17);
            EXPECT_EQ(q.PointCode, 3);
            EXPECT_EQ(q.SX, 0.1);
        }
    }
}

TEST(CameraModel, PrincipalPointAloneIsAShift)
{
    InteriorOrientation io = Camera();
    io.Xh = 0.12;
    io.Yh = -0.07;
    io.A1 = 1e-3;  // not selected
    DistortionTrace trace;
    const ImagePointRecord c = Corrected(ImagePointAt(5, 6), io, DistortionPrincipalPoint, &trace);
    EXPECT_DOUBLE_EQ(c.X, 5 - 0.12);
    EXPECT_DOUBLE_EQ(c.Y, 6 + 0.07);
    EXPECT_EQ(trace.End, DistortionTrace::NoIteration);
    const ImagePointRecord a = Applied(ImagePointAt(5, 6), io, DistortionPrincipalPoint);
    EXPECT_DOUBLE_EQ(a.X, 5 + 0.12);
    EXPECT_DOUBLE_EQ(a.Y, 6 - 0.07);
}

TEST(CameraModel, RadialExamplePassesAndStops)
{
    InteriorOrientation io = Camera();
    io.A1 = 1e-4;
    const ImagePointRecord a = Applied(ImagePointAt(10, 0), io, DistortionRadial);
    EXPECT_NEAR(a.X, 10.1, 1e-12);
    EXPECT_EQ(a.Y, 0.0);

    DistortionTrace trace;
    const ImagePointRecord c = Corrected(ImagePointAt(10.1, 0), io, DistortionRadial, &trace);
    const double passes[] = {9.9969699, 10.0000909, 9.9999973, 10.0000001};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(trace.X[k], passes[k], 5e-8) << "pass " << k + 1;
        EXPECT_EQ(trace.Y[k], 0.0);
    }
    EXPECT_EQ(trace.Passes, 5);
    EXPECT_EQ(trace.End, DistortionTrace::Converged);
    EXPECT_DOUBLE_EQ(trace.X[4], trace.X[3]);  // the stopping pass keeps the estimate
    // The result is the last pass's estimate, not refined further.
    EXPECT_EQ(c.X, trace.X[3]);
    EXPECT_NEAR(c.X, 10.0000001, 5e-8);
    EXPECT_EQ(c.Y, 0.0);
}

TEST(CameraModel, RadialTermsVanishAtTheZeroCrossingRadius)
{
    InteriorOrientation io = Camera();
    io.R0 = 8.0;
    io.K0 = 2e-3;
    io.A1 = 3e-4;
    io.A2 = -2e-6;
    io.A3 = 1e-8;
    const double r = 8.0 / std::sqrt(2.0);
    const ImagePointRecord a = Applied(ImagePointAt(r, r), io, DistortionRadial);
    EXPECT_NEAR(a.X, r * (1 + 2e-3), 1e-12);
    EXPECT_NEAR(a.Y, r * (1 + 2e-3), 1e-12);
    const ImagePointRecord c = Corrected(a, io, DistortionRadial);
    EXPECT_NEAR(c.X, r, passAccuracy);
}

TEST(CameraModel, AffinityNeverMovesY)
{
    InteriorOrientation io = Camera();
    io.C1 = 2e-3;
    io.C2 = -1e-3;
    for (const auto& p : {ImagePointAt(10, 5), ImagePointAt(-7, 12), ImagePointAt(0, -9)}) {
        const ImagePointRecord a = Applied(p, io, DistortionAffinity);
        EXPECT_EQ(a.Y, p.Y);
        EXPECT_DOUBLE_EQ(a.X, p.X + 2e-3 * p.X - 1e-3 * p.Y);
        const ImagePointRecord c = Corrected(a, io, DistortionAffinity);
        EXPECT_EQ(c.Y, p.Y);
        EXPECT_NEAR(c.X, p.X, passAccuracy);
    }
}

TEST(CameraModel, DivergenceStopsAtOnceWithTheDivergedValue)
{
    // Millimetre cameras, a 36 x 24 mm and a 230 x 230 mm aerial format: the limit stays 1000.
    const struct {
        SyntheticCameraKind kind;
        double x, a1;
    } cases[] = {
        {SyntheticCameraKind::CloseRange, 20, 1.0},     // pass 1 lands at -7980
        {SyntheticCameraKind::Aerial, 100, 1.6e-3},    // pass 1 lands at -1500
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SyntheticCameraKindName(c.kind));
        InteriorOrientation io = SyntheticInterior(c.kind, CalibrationNoModel);
        io.A1 = c.a1;
        DistortionTrace trace;
        const ImagePointRecord q = Corrected(ImagePointAt(c.x, 0), io, DistortionRadial, &trace);
        EXPECT_EQ(trace.End, DistortionTrace::Diverged);
        EXPECT_EQ(trace.Passes, 1);
        EXPECT_DOUBLE_EQ(q.X, c.x - c.x * c.a1 * c.x * c.x);
    }

    // Below the limit the next pass goes on.
    InteriorOrientation io = SyntheticInterior(SyntheticCameraKind::CloseRange, CalibrationNoModel);
    DistortionTrace trace;
    io.A1 = 2.0;
    Corrected(ImagePointAt(-4, 3), io, DistortionRadial, &trace);  // pass 1 lands at (196, -147)
    EXPECT_EQ(trace.End, DistortionTrace::Diverged);
    EXPECT_EQ(trace.Passes, 2);
}

TEST(CameraModel, DivergenceLimitFollowsTheFormatOfPixelCameras)
{
    // A camera measured in pixels: points far beyond 1000 are ordinary.
    InteriorOrientation io = SyntheticInterior(SyntheticCameraKind::CloseRangePixels, CalibrationDefault);
    const ImagePointRecord corner = ImagePointAt(io.FormatXmax, io.FormatYmax);
    DistortionTrace trace;
    const ImagePointRecord c = Corrected(corner, io, DistortionAll, &trace);
    EXPECT_EQ(trace.End, DistortionTrace::Converged);
    const ImagePointRecord back = Applied(c, io, DistortionAll);
    EXPECT_NEAR(back.X, corner.X, passAccuracy);
    EXPECT_NEAR(back.Y, corner.Y, passAccuracy);

    // Without any distortion coefficient the corrected corner is the corner itself.
    InteriorOrientation plain = SyntheticInterior(SyntheticCameraKind::CloseRangePixels, CalibrationNoModel);
    const ImagePointRecord same = Corrected(corner, plain, DistortionRadial, &trace);
    EXPECT_NE(trace.End, DistortionTrace::Diverged);
    EXPECT_EQ(same.X, corner.X);
    EXPECT_EQ(same.Y, corner.Y);

    // A real divergence is still caught, at twice the format.
    plain.A1 = 1e-3;
    Corrected(corner, plain, DistortionRadial, &trace);
    EXPECT_EQ(trace.End, DistortionTrace::Diverged);
    EXPECT_EQ(trace.Passes, 1);
}

TEST(CameraModel, FisheyeKeepsTheAxisAndThePrincipalPoint)
{
    InteriorOrientation io = Camera();
    io.Ck = -8.0;
    io.Xh = 0.2;
    io.Yh = -0.1;
    io.Pr = 1.0;
    for (const uint16_t bit : {DistortionFisheyeStereo, DistortionFisheyeOrthographic, DistortionFisheyeEquidistant}) {
        const ImagePointRecord a = Applied(ImagePointAt(5, 0), io, bit);
        EXPECT_GT(a.X, 0.0);
        EXPECT_LT(a.X, 5.0);  // a fish-eye pulls points in
        EXPECT_NEAR(a.Y, 0.0, 1e-15);
        const ImagePointRecord c = Corrected(ImagePointAt(5, 0), io, bit);
        EXPECT_GT(c.X, 5.0);
        EXPECT_NEAR(c.Y, 0.0, 1e-15);

        const uint16_t flags = uint16_t(bit | DistortionPrincipalPoint);
        const ImagePointRecord centre = Corrected(ImagePointAt(0.2, -0.1), io, flags);
        EXPECT_NEAR(centre.X, 0.0, 1e-15);
        EXPECT_NEAR(centre.Y, 0.0, 1e-15);
        const ImagePointRecord image = Applied(ImagePointAt(0, 0), io, flags);
        EXPECT_DOUBLE_EQ(image.X, 0.2);
        EXPECT_DOUBLE_EQ(image.Y, -0.1);
    }
    // The projections themselves at theta = 45 degrees (r = |f|).
    const double f = 8.0;
    EXPECT_NEAR(Applied(ImagePointAt(8, 0), io, DistortionFisheyeStereo).X, 2 * f * std::sin(cameraPi / 8), 1e-12);
    EXPECT_NEAR(Applied(ImagePointAt(8, 0), io, DistortionFisheyeOrthographic).X, f * std::sin(cameraPi / 4), 1e-12);
    EXPECT_NEAR(Applied(ImagePointAt(8, 0), io, DistortionFisheyeEquidistant).X, f * cameraPi / 4, 1e-12);
    // Stereographic before orthographic before equidistant.
    EXPECT_EQ(Applied(ImagePointAt(6, 2), io, DistortionFisheyeStereo | DistortionFisheyeEquidistant).X,
              Applied(ImagePointAt(6, 2), io, DistortionFisheyeStereo).X);
    EXPECT_EQ(Applied(ImagePointAt(6, 2), io, DistortionFisheyeOrthographic | DistortionFisheyeEquidistant).X,
              Applied(ImagePointAt(6, 2), io, DistortionFisheyeOrthographic).X);
}

TEST(CameraModel, FisheyeWritesThePrincipalDistanceIntoPr)
{
    InteriorOrientation io = Camera();
    io.Ck = -8.0;
    io.Pr = 3.0;
    ImagePointRecord q;
    CorrectDistortion(ImagePointAt(1, 1), q, io, DistortionRadial);
    EXPECT_EQ(io.Pr, 3.0);
    CorrectDistortion(ImagePointAt(1, 1), q, io, DistortionFisheyeEquidistant);
    EXPECT_EQ(io.Pr, -8.0);
    io.Pr = 3.0;
    ApplyDistortion(ImagePointAt(1, 1), q, io, DistortionFisheyeStereo);
    EXPECT_EQ(io.Pr, -8.0);
    // The shift works on a copy.
    io.Pr = 3.0;
    double x = 1, y = 1, dx = 0, dy = 0, d3 = 5;
    ComputeDistortionShift(x, y, dx, dy, d3, io, DistortionFisheyeStereo);
    EXPECT_EQ(io.Pr, 3.0);
}

TEST(CameraModel, TermPrecedenceDiffersBetweenTheDirections)
{
    // Correction: the angular term replaces the radial one; application: the other way round.
    InteriorOrientation io = Camera();
    io.Ck = -20.0;
    io.A1 = 1e-3;
    io.A2 = -2e-4;
    const uint16_t both = DistortionRadial | DistortionAngular;
    const ImagePointRecord p = ImagePointAt(6, -4);
    EXPECT_EQ(Corrected(p, io, both).X, Corrected(p, io, DistortionAngular).X);
    EXPECT_EQ(Applied(p, io, both).X, Applied(p, io, DistortionRadial).X);
    EXPECT_NE(Applied(p, io, DistortionAngular).X, Applied(p, io, DistortionRadial).X);

    // The angular polynomial: d = A1 tau² + A2 tau³ along the radius.
    const double r = std::hypot(6.0, 4.0);
    const double tau = std::atan(r / 20.0);
    const double d = 1e-3 * tau * tau - 2e-4 * tau * tau * tau;
    const ImagePointRecord a = Applied(p, io, DistortionAngular);
    EXPECT_NEAR(a.X, 6 + d * 6 / r, 1e-14);
    EXPECT_NEAR(a.Y, -4 - d * 4 / r, 1e-14);

    // Application after a fish-eye: decentring of the fish-eye point with the cross term of the input.
    io.B1 = 1e-4;
    io.B2 = -2e-4;
    const ImagePointRecord fe = Applied(p, io, DistortionFisheyeEquidistant);
    const double r2 = fe.X * fe.X + fe.Y * fe.Y;
    const ImagePointRecord withTan = Applied(p, io, DistortionFisheyeEquidistant | DistortionDecentring);
    EXPECT_NEAR(withTan.X, fe.X + 1e-4 * (2 * fe.X * fe.X + r2) + 2 * -2e-4 * 6 * -4, 1e-14);
    EXPECT_NEAR(withTan.Y, fe.Y + -2e-4 * (2 * fe.Y * fe.Y + r2) + 2 * 1e-4 * 6 * -4, 1e-14);
}

TEST(CameraModel, DistortionShiftWithoutThePrincipalPoint)
{
    InteriorOrientation io = Camera();
    io.Xh = 0.5;
    io.Yh = -0.25;
    io.A1 = 1e-4;

    double x = 10, y = 0, dx = 1, dy = 1, d3 = 1;
    ComputeDistortionShift(x, y, dx, dy, d3, io, DistortionNone | DistortionAll);
    EXPECT_EQ(x, 10.0);
    EXPECT_EQ(dx, 0.0);
    EXPECT_EQ(dy, 0.0);
    EXPECT_EQ(d3, 0.0);

    // Application: x := 10 + 0.5 + 0.1; dx := the distortion alone, as input minus result.
    for (const uint16_t pp : {DistortionPrincipalPoint, DistortionAll}) {
        x = 10;
        y = 0;
        ComputeDistortionShift(x, y, dx, dy, d3, io, uint16_t(pp | DistortionRadial));
        EXPECT_NEAR(x, 10.6, 1e-12);
        EXPECT_NEAR(y, -0.25, 1e-12);
        EXPECT_NEAR(dx, -0.1, 1e-12);
        EXPECT_NEAR(dy, 0.0, 1e-12);
        EXPECT_EQ(d3, 0.0);
        // Removal brings it back, with the opposite shift.
        ComputeDistortionShift(x, y, dx, dy, d3, io, uint16_t(pp | DistortionRadial | DistortionCorrect));
        EXPECT_NEAR(x, 10.0, passAccuracy);
        EXPECT_NEAR(y, 0.0, 1e-12);
        EXPECT_NEAR(dx, 0.1, passAccuracy);
        EXPECT_NEAR(dy, 0.0, 1e-12);
    }
}

TEST(CameraModel, LensMapLookups)
{
    int status = 7;
    EXPECT_EQ(LensMapForward({}, 10), 0.0);
    EXPECT_EQ(LensMapInverse({}, status, 1.0), 0.0);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(LensMapForward(Table({{10, 2}}), 10), 0.0);
    EXPECT_EQ(LensMapInverse(Table({{10, 2}}), status, 2.0), 0.0);
    EXPECT_EQ(status, -2);

    // Uneven steps: every angle is read from the segment that holds it, ends included.
    const XYcoordinates t = Table({{0, 0}, {10, 1.8}, {15, 2.8}, {30, 6.5}, {40, 9.9}});
    const struct {
        double angle, radius;
    } cases[] = {{0, 0}, {5, 0.9}, {10, 1.8}, {14, 2.6}, {22.5, 4.65}, {29, 6.5 - 3.7 / 15}, {40, 9.9},
                 {45, 11.6}, {-2, -0.36}};
    for (const auto& c : cases) {
        EXPECT_NEAR(LensMapForward(t, c.angle), c.radius, 1e-12) << c.angle;
        EXPECT_NEAR(LensMapInverse(t, status, c.radius), c.angle, 1e-12) << c.radius;
        EXPECT_EQ(status, 0);
    }
    // A segment of one radius has no inverse, one of one angle no forward value; the other way
    // each gives its radius or angle.
    const XYcoordinates flat = Table({{0, 0}, {10, 2}, {20, 2}});
    EXPECT_EQ(LensMapInverse(flat, status, 2.5), 0.0);
    EXPECT_EQ(status, -2);
    EXPECT_EQ(LensMapForward(Table({{5, 1}, {5, 2}}), 5), 0.0);
    const struct {
        XYcoordinates table;
        double angle, radius;
    } degenerate[] = {
        {flat, 15, 2},
        {Table({{0, 0}, {10, 5}, {20, 5}, {30, 8}}), 15, 5},
    };
    for (const auto& d : degenerate)
        EXPECT_EQ(LensMapForward(d.table, d.angle), d.radius) << d.angle;
    const struct {
        XYcoordinates table;
        double radius, angle;
    } steep[] = {
        {Table({{5, 1}, {5, 2}}), 1.5, 5},
        {Table({{0, 0}, {10, 5}, {10, 7}, {30, 8}}), 6, 10},
    };
    for (const auto& d : steep) {
        status = 7;
        EXPECT_EQ(LensMapInverse(d.table, status, d.radius), d.angle) << d.radius;
        EXPECT_EQ(status, 0);
    }
}

TEST(CameraModel, LensMapFailureLeavesOnlyThePrincipalPoint)
{
    InteriorOrientation io = Camera();
    io.Xh = 0.1;
    io.A1 = 1e-3;  // would shift the point, but is not applied without a usable map
    DistortionTrace trace;
    const ImagePointRecord c =
        Corrected(ImagePointAt(5, 5), io, DistortionLensMap | DistortionRadial | DistortionPrincipalPoint, &trace);
    EXPECT_EQ(trace.End, DistortionTrace::LensMapFailed);
    EXPECT_DOUBLE_EQ(c.X, 4.9);
    EXPECT_DOUBLE_EQ(c.Y, 5.0);
}

TEST(CameraModel, ApplyingAnUnusableLensMapLeavesPointsWhereTheyAre)
{
    InteriorOrientation io = Camera();
    io.Focal = 10.0;
    io.Xh = 0.1;
    io.Yh = -0.2;
    io.A1 = 1e-3;  // not applied without a usable map, as in the correction
    // Empty (a map file missing or unreadable), one entry, one angle twice.
    const XYcoordinates unusable[] = {{}, Table({{10, 2}}), Table({{5, 1}, {5, 2}})};
    const uint16_t flagSets[] = {DistortionLensMap, DistortionLensMap | DistortionPrincipalPoint,
                                 DistortionLensMap | DistortionRadial | DistortionPrincipalPoint,
                                 DistortionLensMap | DistortionAll};
    const ImagePointRecord points[] = {ImagePointAt(5, 0), ImagePointAt(-3.5, 2.25), ImagePointAt(0.5, -7)};
    for (const XYcoordinates& table : unusable) {
        io.LensMapTable = table;
        for (const uint16_t flags : flagSets) {
            const bool principal = flags & (DistortionPrincipalPoint | DistortionAll);
            for (const ImagePointRecord& p : points) {
                const ImagePointRecord a = Applied(p, io, flags);
                EXPECT_DOUBLE_EQ(a.X, p.X + (principal ? io.Xh : 0.0)) << table.size() << " " << flags;
                EXPECT_DOUBLE_EQ(a.Y, p.Y + (principal ? io.Yh : 0.0)) << table.size() << " " << flags;
                // The correction takes it back to the same point where it has no map either; one
                // angle twice still gives every radius that angle.
                if (table.size() < 2) {
                    const ImagePointRecord c = Corrected(a, io, flags);
                    EXPECT_NEAR(c.X, p.X, 1e-12) << table.size() << " " << flags;
                    EXPECT_NEAR(c.Y, p.Y, 1e-12) << table.size() << " " << flags;
                }
                // No distortion is shown for it.
                double x = p.X, y = p.Y, dx = 1, dy = 1, d3 = 1;
                ComputeDistortionShift(x, y, dx, dy, d3, io, flags);
                EXPECT_NEAR(dx, 0.0, 1e-12) << table.size() << " " << flags;
                EXPECT_NEAR(dy, 0.0, 1e-12) << table.size() << " " << flags;
            }
        }
    }

    // A usable map still moves the point radially to the table's radius of its field angle, and the
    // correction takes it back.
    io.LensMapTable = Table({{0, 0}, {45, 10}});
    const uint16_t flags = DistortionLensMap;
    for (const ImagePointRecord& p : points) {
        const double r = std::hypot(p.X, p.Y);
        const double u = std::atan(r / io.Focal) * 180.0 / cameraPi * 10.0 / 45.0;
        const ImagePointRecord a = Applied(p, io, flags);
        EXPECT_NEAR(a.X, p.X * u / r, 1e-12);
        EXPECT_NEAR(a.Y, p.Y * u / r, 1e-12);
        const ImagePointRecord c = Corrected(a, io, flags);
        EXPECT_NEAR(c.X, p.X, 1e-12);
        EXPECT_NEAR(c.Y, p.Y, 1e-12);
    }
}

TEST(CameraModel, CollinearityOfAVerticalImage)
{
    ImageParameterSet S = VerticalImage();
    ImagePointRecord q = ImagePointAt(-1, -1, 0);
    q.PointCode = 9;
    ASSERT_TRUE(ObjectToImage(ObjectPointAt(10, 20, 0, 5), S, q));
    EXPECT_DOUBLE_EQ(q.X, 10);
    EXPECT_DOUBLE_EQ(q.Y, 20);
    EXPECT_EQ(q.PointNumber, 5);
    EXPECT_EQ(q.PointCode, 9);  // untouched

    ObjectPointRecord back = ObjectPointAt(0, 0, 0);
    ASSERT_TRUE(ImageRayAtHeight(ImagePointAt(10, 20, 5), S, back, 0.0));
    EXPECT_NEAR(back.X, 10, 1e-12);
    EXPECT_NEAR(back.Y, 20, 1e-12);
    EXPECT_EQ(back.Z, 0.0);
    EXPECT_EQ(back.PointNumber, 5);

    // A point on the camera's vanishing plane and an image not oriented.
    ImagePointRecord kept = ImagePointAt(-1, -1);
    EXPECT_FALSE(ObjectToImage(ObjectPointAt(10, 20, 100), S, kept));
    EXPECT_EQ(kept.X, -1.0);
    S.Exterior.CoordSystem = 0;
    EXPECT_FALSE(ObjectToImage(ObjectPointAt(10, 20, 0), S, kept));
    EXPECT_EQ(kept.X, -1.0);
}

TEST(CameraModel, RaysThatMissTheHeightOrHaveNoScale)
{
    ImageParameterSet S = VerticalImage();
    // Looking at the horizon: the ray of the image centre runs parallel to the plane Z = 0.
    S.Exterior.RotationMatrix = Matrix3x3{{1, 0, 0, 0, 0, -1, 0, 1, 0}};
    ObjectPointRecord Q = ObjectPointAt(7, 8, 9);
    EXPECT_FALSE(ImageRayAtHeight(ImagePointAt(0, 0), S, Q, 0.0));
    EXPECT_EQ(Q.X, 7.0);
    EXPECT_EQ(Q.Y, 8.0);

    ObjectPointRecord R = ObjectPointAt(7, 8, 9);
    EXPECT_FALSE(ImageRayToObject(S, ImagePointAt(1, 1), R, 0.0, 0));
    EXPECT_EQ(R.X, 7.0);
    EXPECT_EQ(R.Z, 9.0);
}

TEST(CameraModel, ImageRayThroughTheObjectPoint)
{
    const ImageParameterSet S = VerticalImage();
    ObjectPointRecord Q = ObjectPointAt(0, 0, 0, 44);
    // Scale 1 puts the point one principal distance away from the centre, along the ray.
    ASSERT_TRUE(ImageRayToObject(S, ImagePointAt(10, 20), Q, 1.0, 0));
    EXPECT_DOUBLE_EQ(Q.X, 10);
    EXPECT_DOUBLE_EQ(Q.Y, 20);
    EXPECT_DOUBLE_EQ(Q.Z, 0);
    EXPECT_EQ(Q.PointNumber, 44);
    ASSERT_TRUE(ImageRayToObject(S, ImagePointAt(10, 20), Q, 0.5, 0));
    EXPECT_DOUBLE_EQ(Q.Z, 50);
}

TEST_F(CameraModelSettings, PlaneOrientationMapsOntoTheReferencePlane)
{
    ImageParameterSet S;
    S.Interior = SyntheticInterior(SyntheticCameraKind::CloseRange, CalibrationDefault);
    // Plane (metres) -> ideal image (mm) of an oblique view.
    SetTransform2D(S.Exterior.ProjectivePar, 0.4, 4.1, 0.3, -0.2, -0.25, 3.8, 0.02, -0.03);
    S.Exterior.CoordSystem = 3;
    LayoutSettings.ImageCorrections = DistortionAll;

    const double u = 1.25, v = -0.75, h = 0.4;
    ImagePointRecord ideal;
    ASSERT_TRUE(PlaneProjectiveForward(ImagePointAt(u, v), ideal, S));
    ImagePointRecord measured;
    InteriorOrientation io = S.Interior;
    ApplyDistortion(ideal, measured, io, DistortionAll);
    measured.PointNumber = 31;
    measured.PointCode = 2;

    const struct {
        uint8_t plane;
        double x, y, z;
    } cases[] = {{0, u, v, h}, {1, u, h, v}, {2, h, u, v}, {3, u, v, h}};
    for (const auto& c : cases) {
        S.Exterior.ReferencePlane = c.plane;
        ObjectPointRecord Q;
        ImageToObjectAtHeight(measured, S, 3, h, Q);
        EXPECT_NEAR(Q.X, c.x, passAccuracy) << "plane " << int(c.plane);
        EXPECT_NEAR(Q.Y, c.y, passAccuracy) << "plane " << int(c.plane);
        EXPECT_NEAR(Q.Z, c.z, passAccuracy) << "plane " << int(c.plane);
        EXPECT_EQ(Q.PointNumber, 31);
        EXPECT_EQ(Q.PointCode, 2);
    }

    // Other orientation types touch only number and code.
    for (const uint8_t type : {uint8_t(0), uint8_t(4)}) {
        ObjectPointRecord Q = ObjectPointAt(7, 8, 9);
        ImageToObjectAtHeight(measured, S, type, h, Q);
        EXPECT_EQ(Q.X, 7.0);
        EXPECT_EQ(Q.Y, 8.0);
        EXPECT_EQ(Q.Z, 9.0);
        EXPECT_EQ(Q.PointNumber, 31);
    }
}

// For every camera kind, calibration model and distortion setting. Where the ten passes end without
// the shift settling (the fish-eye projections far from the centre), the estimate must still have
// come most of the way.
TEST(CameraModel, DistortionRoundTripsOverTheFormat)
{
    for (const SyntheticCameraKind kind : SyntheticCameraKinds()) {
        for (const SyntheticModelCase& m : SyntheticModelCases()) {
            InteriorOrientation io = SyntheticInterior(kind, m.Model);
            const bool fisheye = (m.Flags & (DistortionFisheyeStereo | DistortionFisheyeOrthographic |
                                             DistortionFisheyeEquidistant)) != 0;
            int failures = 0;
            double largestShift = 0.0;
            for (const ImagePointRecord& p : FormatGrid(io, 21)) {
                // Ideal -> measured -> ideal.
                ImagePointRecord measured, ideal;
                ApplyDistortion(p, measured, io, m.Flags);
                DistortionTrace there, back;
                CorrectDistortion(measured, ideal, io, m.Flags, &there);
                const double shift = std::hypot(measured.X - p.X, measured.Y - p.Y);
                largestShift = std::max(largestShift, shift);
                // Measured -> ideal -> measured.
                ImagePointRecord corrected, again;
                CorrectDistortion(p, corrected, io, m.Flags, &back);
                ApplyDistortion(corrected, again, io, m.Flags);
                const auto tolerance = [&](const DistortionTrace& t) {
                    if (t.End != DistortionTrace::PassLimit)
                        return passAccuracy;
                    EXPECT_TRUE(fisheye) << m.Name << ": ten passes without settling";
                    return 0.1 * shift + passAccuracy;
                };
                if (std::abs(ideal.X - p.X) > tolerance(there) || std::abs(ideal.Y - p.Y) > tolerance(there) ||
                    std::abs(again.X - p.X) > tolerance(back) || std::abs(again.Y - p.Y) > tolerance(back)) {
                    if (++failures <= 3)
                        ADD_FAILURE() << SyntheticCameraKindName(kind) << ", " << m.Name << ": (" << p.X << ", "
                                      << p.Y << ") -> " << ideal.X - p.X << ", " << ideal.Y - p.Y << " / "
                                      << again.X - p.X << ", " << again.Y - p.Y;
                }
            }
            // The cases do distort, except where the setting selects nothing.
            if (m.Flags > DistortionNone)
                EXPECT_GT(largestShift, 1e-4 / SyntheticMillimetresPerUnit(kind))
                    << SyntheticCameraKindName(kind) << ", " << m.Name;
        }
    }
}

// Object point -> measured image point -> back at the point's height and along the ray, for every camera
// kind, calibration model and distortion setting, from every station. The correction's passes leave a
// small error in the image, which the way back carries into the object at the image's scale.
TEST_F(CameraModelSettings, ObjectImageObjectRoundTrips)
{
    for (const SyntheticCameraKind kind : SyntheticCameraKinds()) {
        const XYZcoordinates points = SyntheticObjectPoints(kind);
        const double rounding = 1e-9 * SyntheticObjectExtent(points);
        for (const SyntheticModelCase& m : SyntheticModelCases()) {
            LayoutSettings.ImageCorrections = m.Flags;
            for (int station = 0; station < SyntheticStationCount(kind); ++station) {
                const ImageParameterSet S = SyntheticImage(kind, m.Model, station);
                const XYcoordinates photo = SyntheticPhotograph(S, points, m.Flags);
                ASSERT_GE(photo.size(), 12u) << SyntheticCameraKindName(kind) << " station " << station;
                int failures = 0;
                for (const ImagePointRecord& measured : photo) {
                    ObjectPointRecord P;
                    for (const ObjectPointRecord& o : points)
                        if (o.PointNumber == measured.PointNumber)
                            P = o;
                    InteriorOrientation io = S.Interior;
                    ImagePointRecord ideal, remeasured;
                    CorrectDistortion(measured, ideal, io, m.Flags);
                    ApplyDistortion(ideal, remeasured, io, m.Flags);
                    const double imageError = std::hypot(remeasured.X - measured.X, remeasured.Y - measured.Y);
                    const double tolerance = rounding + 4.0 * imageError * S.Exterior.MeanScale;
                    ObjectPointRecord viaRay;
                    ASSERT_TRUE(ImageRayAtHeight(ideal, S, viaRay, P.Z));
                    ObjectPointRecord viaSetting;
                    ImageToObjectAtHeight(measured, S, S.Exterior.CoordSystem, P.Z, viaSetting);
                    // Two points of the ray, far apart: the object point lies on the line through them.
                    ObjectPointRecord near, far;
                    ASSERT_TRUE(ImageRayToObject(S, measured, near, 1.0, m.Flags));
                    ASSERT_TRUE(ImageRayToObject(S, measured, far, 2.0 * S.Exterior.MeanScale, m.Flags));
                    const double offRay = PointLineDistance({P.X, P.Y, P.Z}, {near.X, near.Y, near.Z},
                                                            {far.X, far.Y, far.Z});
                    const double err = std::max({std::abs(viaRay.X - P.X), std::abs(viaRay.Y - P.Y),
                                                 std::abs(viaSetting.X - P.X), std::abs(viaSetting.Y - P.Y),
                                                 std::abs(viaSetting.Z - P.Z), offRay});
                    if (err > tolerance && ++failures <= 3)
                        ADD_FAILURE() << SyntheticCameraKindName(kind) << ", " << m.Name << ", station " << station
                                      << ", point " << P.PointNumber << ": " << err;
                    EXPECT_EQ(viaSetting.PointNumber, measured.PointNumber);
                }
            }
        }
    }
}

namespace {

// Both NaN (any payload: a NaN position samples nothing either way), or the same bits.
bool CameraSameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(CameraModel, ApplyingToRowsGivesThePerPointDoublesBitForBit)
{
    // Three cameras (millimetres with every term set, pixels with values in the thousands, negative
    // zeros alone) under every group of terms, alone and together, with the flags ApplyDistortion does
    // not read (0x1, 0x40) and with the fish-eye, angular and lens-map steps that stay per point. The
    // points run over the centre (both zeros), the format, far outside, non-finite values, and counts
    // that are no multiple of the four lanes.
    InteriorOrientation mm = Camera();
    mm.Ck = -24.0;
    mm.Xh = 0.013;
    mm.Yh = -0.021;
    mm.R0 = 12.0;
    mm.K0 = 1e-5;
    mm.A1 = -2e-4;
    mm.A2 = 3e-7;
    mm.A3 = -1e-10;
    mm.A4 = 2e-14;
    mm.A5 = -1e-18;
    mm.A6 = 1e-20;
    mm.A7 = -1e-22;
    mm.B1 = 3e-6;
    mm.B2 = -4e-6;
    mm.C1 = 1e-5;
    mm.C2 = -2e-5;
    mm.Focal = 24.0;
    mm.LensMapTable = Table({{0, 0}, {20, 8.9}, {40, 20.5}, {60, 42.0}});
    InteriorOrientation px = mm;
    px.Ck = 3500.0;
    px.Xh = 12.5;
    px.Yh = -7.25;
    px.R0 = 0.0;
    px.A1 = -3e-9;
    px.A2 = 4e-16;
    px.B1 = 2e-8;
    px.B2 = 1e-8;
    px.Focal = 3500.0;
    px.LensMapTable = Table({{0, 0}, {30, 2000.0}, {60, 6000.0}});

    const uint16_t flagSets[] = {
        0,
        DistortionNone,
        DistortionPrincipalPoint,
        DistortionRadial,
        DistortionRadial | DistortionDecentring,
        DistortionDecentring | DistortionAffinity,
        DistortionPrincipalPoint | DistortionRadial | DistortionDecentring | DistortionAffinity,
        DistortionAll,
        DistortionAll | DistortionNone | DistortionCorrect,
        DistortionAngular | DistortionPrincipalPoint,
        DistortionFisheyeStereo | DistortionRadial,
        DistortionFisheyeOrthographic | DistortionAll,
        DistortionFisheyeEquidistant | DistortionDecentring,
        DistortionLensMap | DistortionAll,
    };
    // Negative zeros for the principal point: a sum of zeros must keep the per-point sign.
    InteriorOrientation zeros = Camera();
    zeros.Xh = -0.0;
    zeros.Yh = -0.0;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> xs0 = {0.0, -0.0, 0.0, 1e-310, -3.2, 17.75, -1200.0, 2736.5, 1e150, -1e200, inf, nan, 5.5};
    std::vector<double> ys0 = {0.0, 0.0, -0.0, -1e-310, 2.6, -11.125, 900.0, -1824.0, 1e150, 3.0, 1.0, 2.0, -inf};
    for (int k = 0; k < 300; ++k) {
        xs0.push_back(-20.0 + 0.137 * k);
        ys0.push_back(15.0 - 0.093 * k);
    }
    // Where zero terms decide the sign of a zero result or turn an overflow into NaN: points whose
    // result is zero (x = -Xh, the centre, r = R0 on an axis), points near 2^100 whose high powers
    // overflow, in groups of four with ordinary points.
    const double big = std::ldexp(1.0, 100);
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{-0.5, 0.0}, {3.0, 0.0}, {0.0, -3.0},
                                                                   {-0.5, -0.0}, {2.5, 1.5}, {big, 1.0},
                                                                   {-big, big}, {std::nextafter(big, inf), 0.5},
                                                                   {1.25, -2.0}, {1e-300, -1e-300}, {0.75, 0.25}}) {
        xs0.push_back(x);
        ys0.push_back(y);
    }
    // Only the first radial term; zero and negative-zero coefficients between ones in use, with the
    // principal point at x = 0.5 and R0 = 3; R0 so large that its powers overflow; a coefficient that
    // overflows the sum.
    InteriorOrientation firstOnly = Camera();
    firstOnly.A1 = -2e-4;
    InteriorOrientation gaps = Camera();
    gaps.Xh = 0.5;
    gaps.Yh = -0.0;
    gaps.R0 = 3.0;
    gaps.K0 = 0.0;
    gaps.A1 = -0.0;
    gaps.A2 = 3e-7;
    gaps.A4 = 2e-14;
    gaps.B1 = 0.0;
    gaps.B2 = -4e-6;
    gaps.C1 = -0.0;
    InteriorOrientation hugeR0 = firstOnly;
    hugeR0.R0 = 1e100;
    InteriorOrientation overflowing = firstOnly;
    overflowing.A1 = 0.0;
    overflowing.A3 = 1e300;
    overflowing.C2 = 1e-5;
    const struct {
        const char* name;
        const InteriorOrientation& io;
    } cameras[] = {{"mm", mm},
                   {"pixel", px},
                   {"negative zeros", zeros},
                   {"first radial term only", firstOnly},
                   {"zero terms between", gaps},
                   {"R0 powers overflow", hugeR0},
                   {"a term overflows", overflowing}};
    for (const auto& camera : cameras)
        for (const uint16_t flags : flagSets)
            for (const int n : {1, 3, 4, 5, 13, int(xs0.size())}) {
                std::vector<double> xs(xs0.begin(), xs0.begin() + n), ys(ys0.begin(), ys0.begin() + n);
                ApplyDistortionXY(xs.data(), ys.data(), n, camera.io, flags);
                for (int k = 0; k < n; ++k) {
                    ImagePointRecord p;
                    p.X = xs0[size_t(k)];
                    p.Y = ys0[size_t(k)];
                    const ImagePointRecord q = Applied(p, camera.io, flags);
                    ASSERT_TRUE(CameraSameDouble(xs[size_t(k)], q.X) && CameraSameDouble(ys[size_t(k)], q.Y))
                        << camera.name << ", flags " << flags << ", " << n << " points, point " << k << " ("
                        << p.X << ", " << p.Y << "): " << xs[size_t(k)] << ", " << ys[size_t(k)] << " against "
                        << q.X << ", " << q.Y;
                }
            }
}
