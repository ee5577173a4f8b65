/*
 * Checks the geometry helpers with GoogleTest on small inputs whose results can be worked by hand.
 * The helpers covered are orientation transforms and their combination, distances and angles,
 * line, plane and quadrilateral crossings, nearest points, triangle tests, extents and centroids,
 * rectangle mappings and the choice among equivalent rotation angles. Many tests also check which
 * output fields a call clears, copies or leaves alone. The two helpers in the unnamed namespace
 * serve every test.
 */
#include "Geometry.h"
#include "Orientation.h"
#include "PointMakers.h"
#include "Rotations.h"

#include <QPoint>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// Compares each component on its own, so a failure names the axis that differs; a tolerance of 0
// demands exact equality.
void ExpectNear(const Vector3& a, const Vector3& b, double tol)
{
    EXPECT_NEAR(a.X, b.X, tol);
    EXPECT_NEAR(a.Y, b.Y, tol);
    EXPECT_NEAR(a.Z, b.Z, tol);
}

// The matrix is built from the same angles, in whatever RotationOrder the fresh record holds, so a
// caller that changes RotationOrder afterwards holds a matrix made with the earlier order.
ExteriorOrientation Exterior(double scale, double x0, double y0, double z0, double omega, double phi, double kappa)
{
    ExteriorOrientation E;
    E.MeanScale = scale;
    E.X0 = x0;
    E.Y0 = y0;
    E.Z0 = z0;
    E.Omega = omega;
    E.Phi = phi;
    E.Kappa = kappa;
    RotationMatrix(E.RotationMatrix, E.RotationOrder, omega, phi, kappa);
    return E;
}

} // namespace

TEST(Geometry, TransformObjectPointIsScaleRotationAndShift)
{
    // Scale 2, shift (10, 20, 30) and kappa = pi/2 carry P = (1, 0, 5) to shift + 2·R·P = (10 + 0,
    // 20 + 2, 30 + 10) = (10, 22, 40).
    const ExteriorOrientation E = Exterior(2.0, 10, 20, 30, 0, 0, pi / 2);
    ObjectPointRecord P = ObjectPointAt(1, 0, 5, 42);
    P.PointCode = 3;
    P.SX = 0.7;
    // Q starts with a nonzero SZ to show the output is reset before being filled, while point
    // number and code come from P.
    ObjectPointRecord Q;
    Q.SZ = 9;
    TransformObjectPoint(P, E, Q);
    EXPECT_NEAR(Q.X, 10, 1e-12);  // (1, 0) turned by 90 degrees is (0, 1)
    EXPECT_NEAR(Q.Y, 22, 1e-12);
    EXPECT_NEAR(Q.Z, 40, 1e-12);
    EXPECT_EQ(Q.PointNumber, 42);
    EXPECT_EQ(Q.PointCode, 3);
    EXPECT_EQ(Q.SX, 0.0);  // cleared first
    EXPECT_EQ(Q.SZ, 0.0);

    // The same record as input and output must give the same result as a separate target.
    TransformObjectPoint(P, E, P);  // in place
    EXPECT_NEAR(P.Y, 22, 1e-12);

    Vector3 out;
    // The offset (1, 0, 0) from the centre (1, 1, 0) turns to (0, 1, 0), giving (1, 2, 0).
    RotateAboutPoint({2, 1, 0}, {1, 1, 0}, E.RotationMatrix, out);
    ExpectNear(out, {1, 2, 0}, 1e-12);
    // The result (1, 4, 1) is (1, 1, 1) + 3·R·(1, 0, 0) = (1, 1, 1) + (0, 3, 0), so the first
    // vector is the shift and the second the point that is turned and scaled.
    SimilarityTransform3D({1, 1, 1}, {1, 0, 0}, E.RotationMatrix, 3, out);
    ExpectNear(out, {1, 4, 1}, 1e-12);
}

TEST(Geometry, CombinedOrientationEqualsTransformingTwice)
{
    const ExteriorOrientation A = Exterior(1.5, 100, -20, 7, 0.1, -0.25, 1.3);
    const ExteriorOrientation B = Exterior(1.0, 3, 4, -5, -0.4, 0.2, 0.05);
    // C gets scale 0.5 and order 4 so the test can see that the combination keeps C's scale and
    // gives its angles in C's own order.
    ExteriorOrientation C = Exterior(0.5, 0, 0, 0, 0, 0, 0);
    C.RotationOrder = 4;
    CombineOrientations(A, B, C);
    EXPECT_EQ(C.MeanScale, 0.5);  // not changed

    ObjectPointRecord viaB;
    ObjectPointRecord expected;
    // The combined projection centre must equal B's centre carried through A.
    TransformObjectPoint(ObjectPointAt(B.X0, B.Y0, B.Z0), A, expected);
    EXPECT_NEAR(C.X0, expected.X, 1e-12);
    EXPECT_NEAR(C.Y0, expected.Y, 1e-12);
    EXPECT_NEAR(C.Z0, expected.Z, 1e-12);

    // A direction turned by B and then by A is turned by C in one step.
    const Vector3 v{0.3, -0.8, 0.5};
    // Turning by B and then by A equals turning by C once, so C's matrix is A times B.
    Vector3 b, ab, c;
    Matrix33Ax(B.RotationMatrix, v, b);
    Matrix33Ax(A.RotationMatrix, b, ab);
    Matrix33Ax(C.RotationMatrix, v, c);
    ExpectNear(c, ab, 1e-12);
    // The angles are those of C's own rotation order.
    Matrix3x3 rebuilt;
    // Rebuilding from C's angles with order 4 must reproduce the matrix, so the angles were taken
    // out for that order and not for another.
    RotationMatrix(rebuilt, 4, C.Omega, C.Phi, C.Kappa);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(rebuilt.e[k], C.RotationMatrix.e[k], 1e-12);

    // Combining into one of the inputs.
    ExteriorOrientation A2 = A;
    // An output that is also the first input must still give the centre found with a separate
    // output.
    CombineOrientations(A2, B, A2);
    EXPECT_NEAR(A2.X0, expected.X, 1e-12);
}

TEST(Geometry, DistancesAndAngles)
{
    // Each variant takes its coordinates in another form; (1, 2, 2) has length 3 and (3, 4) has
    // length 5.
    EXPECT_DOUBLE_EQ(Distance3DCoords(0, 0, 0, 1, 2, 2), 3);
    EXPECT_DOUBLE_EQ(Distance3D({1, 1, 1}, {2, 3, 3}), 3);
    EXPECT_DOUBLE_EQ(DistancePointsXYZ(ObjectPointAt(0, 0, 0), ObjectPointAt(-1, -2, 2)), 3);
    EXPECT_DOUBLE_EQ(Distance2D(1, 1, 4, 5), 5);
    EXPECT_DOUBLE_EQ(DistancePointsXY(ImagePointAt(1, 1), ImagePointAt(-2, -3)), 5);
    EXPECT_DOUBLE_EQ(TPointDistance(QPoint(1, 2), QPoint(4, 6)), 5);
    // Integer differences beyond the Integer range.
    const int big = std::numeric_limits<int>::max();
    EXPECT_DOUBLE_EQ(TPointDistance(QPoint(-big, 0), QPoint(big, 0)), 2.0 * big);

    // angle starts at -1 so the failing call at the end can show it is reset to 0.
    double angle = -1;
    EXPECT_TRUE(AngleBetweenVectors({1, 0, 0}, {0, 2, 0}, angle));
    EXPECT_NEAR(angle, pi / 2, 1e-15);
    // For parallel vectors the cosine can round just above 1; the loose 1e-7 tolerance allows for
    // the lost precision of acos near 1.
    EXPECT_TRUE(AngleBetweenVectors({1, 1, 1}, {3, 3, 3}, angle));  // rounding must not give NaN
    EXPECT_NEAR(angle, 0, 1e-7);
    EXPECT_TRUE(AngleBetweenVectors({0.1, 0.2, 0.3}, {-0.1, -0.2, -0.3}, angle));
    EXPECT_NEAR(angle, pi, 1e-7);
    // A zero-length vector gives false and an angle of 0.
    EXPECT_FALSE(AngleBetweenVectors({0, 0, 0}, {1, 0, 0}, angle));
    EXPECT_EQ(angle, 0.0);

    // Direction (2, 0) against (1, 1) gives pi/4; opposite directions give pi, so directions
    // count, not bare lines; a first line of zero length gives 0.
    EXPECT_NEAR(AngleBetweenLines2D(ImagePointAt(0, 0), ImagePointAt(2, 0), ImagePointAt(1, 1), ImagePointAt(2, 2)),
                pi / 4, 1e-15);
    EXPECT_NEAR(AngleBetweenLines2D(ImagePointAt(0, 0), ImagePointAt(1, 1), ImagePointAt(5, 5), ImagePointAt(2, 2)),
                pi, 1e-7);
    EXPECT_EQ(AngleBetweenLines2D(ImagePointAt(1, 1), ImagePointAt(1, 1), ImagePointAt(0, 0), ImagePointAt(1, 0)), 0.0);
}

// The arguments are dx then dy, measured counter-clockwise from +x, so (0, 1) is pi/2; the last
// case is atan(1e-3 / 2) ≈ 5e-4, and every result must lie in [0, 2·pi).
TEST(Geometry, FullCircleArcTanCoversAllQuadrants)
{
    const struct {
        double dx, dy, angle;
    } cases[] = {
        {1, 1, pi / 4}, {-1, 1, 3 * pi / 4}, {-1, -1, 5 * pi / 4}, {1, -1, 7 * pi / 4},
        {0, 1, pi / 2}, {-1, 0, pi},         {0, -1, 3 * pi / 2},  {2, 1e-3, 5e-4},
    };
    for (const auto& c : cases) {
        const double a = FullCircleArcTan(c.dx, c.dy);
        EXPECT_NEAR(a, c.angle, 1e-6) << c.dx << "," << c.dy;
        EXPECT_GE(a, 0.0);
        EXPECT_LT(a, 2 * pi);
    }
}

TEST(Geometry, PolylineLength)
{
    // Open, the unit-square path is 3 sides long; closing adds the side from (0, 1) back to (0,
    // 0), giving 4; an empty or single-point path gives 0 even when closed.
    const XYcoordinates square{ImagePointAt(0, 0), ImagePointAt(1, 0), ImagePointAt(1, 1), ImagePointAt(0, 1)};
    EXPECT_DOUBLE_EQ(PolylineLengthXY(square, false), 3);
    EXPECT_DOUBLE_EQ(PolylineLengthXY(square, true), 4);
    EXPECT_EQ(PolylineLengthXY({}, true), 0.0);
    EXPECT_EQ(PolylineLengthXY({ImagePointAt(3, 4)}, true), 0.0);
}

TEST(Geometry, LineCrossings)
{
    // Q's point number shows the crossing writes only X and Y.
    ImagePointRecord Q = ImagePointAt(-7, -7);
    Q.PointNumber = 5;
    double t = 0;
    ASSERT_TRUE(
        IntersectLines2D(ImagePointAt(0, 0), ImagePointAt(1, 0), ImagePointAt(2, -1), ImagePointAt(2, 1), Q, t));
    EXPECT_DOUBLE_EQ(Q.X, 2);
    EXPECT_DOUBLE_EQ(Q.Y, 0);
    // t = 0.5 is the place along the second line from (2, -1) to (2, 1); along the first line the
    // crossing would sit at 2.
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_EQ(Q.PointNumber, 5);

    ImagePointRecord untouched = ImagePointAt(-7, -7);
    EXPECT_FALSE(IntersectLines2D(ImagePointAt(0, 0), ImagePointAt(1, 0), ImagePointAt(0, 1), ImagePointAt(5, 1),
                                  untouched, t));
    // Parallel lines give false, set t to 1e30 and leave the point as it was.
    EXPECT_EQ(t, 1e30);
    EXPECT_EQ(untouched.X, -7);

    // The line y = 0.5 leaves the unit square through the second and the fourth side.
    ImagePointRecord Q1, Q2;
    ASSERT_TRUE(ClipLineToQuadrilateral(ImagePointAt(-3, 0.5), ImagePointAt(3, 0.5), ImagePointAt(0, 0),
                                        ImagePointAt(1, 0), ImagePointAt(1, 1), ImagePointAt(0, 1), Q1, Q2));
    // Q1 is the crossing on the earlier side in the corner order, (1, 0.5), although the line from
    // x = -3 reaches x = 0 first.
    EXPECT_DOUBLE_EQ(Q1.X, 1);
    EXPECT_DOUBLE_EQ(Q1.Y, 0.5);
    EXPECT_DOUBLE_EQ(Q2.X, 0);
    EXPECT_DOUBLE_EQ(Q2.Y, 0.5);
    // A slanted line through the first and third sides.
    ASSERT_TRUE(ClipLineToQuadrilateral(ImagePointAt(0.2, -1), ImagePointAt(0.4, 2), ImagePointAt(0, 0),
                                        ImagePointAt(1, 0), ImagePointAt(1, 1), ImagePointAt(0, 1), Q1, Q2));
    EXPECT_NEAR(Q1.Y, 0, 1e-15);
    EXPECT_NEAR(Q2.Y, 1, 1e-15);
    // Missing the square.
    EXPECT_FALSE(ClipLineToQuadrilateral(ImagePointAt(-3, 2), ImagePointAt(3, 2), ImagePointAt(0, 0),
                                         ImagePointAt(1, 0), ImagePointAt(1, 1), ImagePointAt(0, 1), Q1, Q2));
}

TEST(Geometry, PerpendicularFootOnAPixelLine)
{
    QPoint foot;
    double dist = 0;
    // The foot of (3, 4) on the x axis is (3, 0); the returned -0.4 equals the signed distance -4
    // divided by the length 10 of AB.
    const double g = PerpendicularFootTPoint(QPoint(3, 4), QPoint(0, 0), QPoint(10, 0), foot, dist);
    EXPECT_EQ(foot, QPoint(3, 0));
    EXPECT_DOUBLE_EQ(dist, -4);  // signed: left of the direction A -> B
    EXPECT_DOUBLE_EQ(g, -0.4);
    PerpendicularFootTPoint(QPoint(3, -4), QPoint(0, 0), QPoint(10, 0), foot, dist);
    EXPECT_DOUBLE_EQ(dist, 4);
    // Foot at (2.5, 2.5): halves round to even.
    PerpendicularFootTPoint(QPoint(5, 0), QPoint(0, 0), QPoint(4, 4), foot, dist);
    EXPECT_EQ(foot, QPoint(2, 2));
    // A = B: no line, the point itself.
    EXPECT_EQ(PerpendicularFootTPoint(QPoint(5, 6), QPoint(1, 1), QPoint(1, 1), foot, dist), 0.0);
    EXPECT_EQ(foot, QPoint(5, 6));
    EXPECT_EQ(dist, 0.0);
}

TEST(Geometry, LinesAndPlanes)
{
    Vector3 X{9, 9, 9};
    // The crossing (1, 2, 3) lies straight below (1, 2, 10) on the plane z = 3; a third vector
    // along x gives no crossing and leaves the output unchanged.
    ASSERT_TRUE(IntersectLinePlane({1, 2, 10}, {0, 0, 3}, {0, 0, -2}, {0, 0, 1}, X));
    ExpectNear(X, {1, 2, 3}, 1e-15);
    Vector3 untouched{9, 9, 9};
    EXPECT_FALSE(IntersectLinePlane({1, 2, 10}, {0, 0, 3}, {1, 0, 0}, {0, 0, 1}, untouched));
    ExpectNear(untouched, {9, 9, 9}, 0);

    // The three points span the plane z = 2 and the line is the vertical through (5, 6); collinear
    // plane points or two equal line points give false.
    ASSERT_TRUE(IntersectLinePlane3Points({0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {5, 6, 0}, {5, 6, 1}, X));
    ExpectNear(X, {5, 6, 2}, 1e-12);
    EXPECT_FALSE(IntersectLinePlane3Points({0, 0, 2}, {1, 0, 2}, {2, 0, 2}, {5, 6, 0}, {5, 6, 1}, X));  // collinear
    EXPECT_FALSE(IntersectLinePlane3Points({0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {5, 6, 1}, {5, 6, 1}, X));  // no line

    Vector3 F;
    // The coefficients (0, 0, 2, -4) describe 2z - 4 = 0, i.e. z = 2; all-zero normal coefficients
    // leave the point where it is.
    ProjectPointOnPlane({3, 4, 5}, F, 0, 0, 2, -4);  // plane z = 2
    ExpectNear(F, {3, 4, 2}, 1e-15);
    ProjectPointOnPlane({3, 4, 5}, F, 0, 0, 0, 1);
    ExpectNear(F, {3, 4, 5}, 0);
    // The two points differ by 3 along the normal (0, 0, 1).
    EXPECT_DOUBLE_EQ(PointPlaneDistanceNormal({0, 0, 1}, {7, 8, 4}, 0, 0, 1), 3);

    ObjectPointRecord foot = ObjectPointAt(0, 0, 0, 77);
    double dist = -1;
    // Foot (5, 0, 0) and distance sqrt(3² + 4²) = 5; the call returns 0 and keeps the foot's point
    // number 77, while equal line points return -1 and leave the foot alone.
    ASSERT_EQ(PointLineFoot3D(ObjectPointAt(0, 0, 0), ObjectPointAt(2, 0, 0), ObjectPointAt(5, 3, 4), foot, dist), 0);
    EXPECT_DOUBLE_EQ(foot.X, 5);
    EXPECT_DOUBLE_EQ(foot.Y, 0);
    EXPECT_DOUBLE_EQ(dist, 5);
    EXPECT_EQ(foot.PointNumber, 77);
    ObjectPointRecord same = ObjectPointAt(1, 1, 1);
    EXPECT_EQ(PointLineFoot3D(ObjectPointAt(1, 2, 3), ObjectPointAt(1, 2, 3), ObjectPointAt(5, 3, 4), same, dist), -1);
    EXPECT_EQ(same.X, 1);
}

TEST(Geometry, NearestPointToLine)
{
    const XYZcoordinates points{ObjectPointAt(0, 5, 0, 1), ObjectPointAt(3, 0.5, 0, 2), ObjectPointAt(-4, -0.5, 0, 3),
                                ObjectPointAt(1, 0, 0, 4)};
    const ObjectPointRecord A = ObjectPointAt(0, 0, 0);
    const ObjectPointRecord B = ObjectPointAt(1, 0, 0);
    ObjectPointRecord best;
    // Distances from the x axis are 5, 0.5, 0.5 and 0, so index 3 wins, the point numbered 4.
    EXPECT_EQ(NearestPointToLine(points, A, B, best, 1.0), 3);
    EXPECT_EQ(best.PointNumber, 4);
    // On a tie the first point wins; over the limit the result is -1 but Best holds it.
    const XYZcoordinates tied{ObjectPointAt(0, 5, 0, 1), ObjectPointAt(3, 0.5, 0, 2), ObjectPointAt(-4, -0.5, 0, 3)};
    EXPECT_EQ(NearestPointToLine(tied, A, B, best, 1.0), 1);
    EXPECT_EQ(best.PointNumber, 2);
    EXPECT_EQ(NearestPointToLine(tied, A, B, best, 0.0), -1);
    EXPECT_EQ(best.PointNumber, 2);
    // Limit 0 finds only a point exactly on the line.
    EXPECT_EQ(NearestPointToLine(points, A, B, best, 0.0), 3);
    ObjectPointRecord kept = ObjectPointAt(0, 0, 0, 99);
    // An empty list returns -1 and leaves the output record as it was.
    EXPECT_EQ(NearestPointToLine({}, A, B, kept, 1e9), -1);
    EXPECT_EQ(kept.PointNumber, 99);
}

TEST(Geometry, TrianglesAreasAndInsideTests)
{
    // Legs 2 and 3 give area 3; the 2D area is positive for both vertex orders.
    EXPECT_DOUBLE_EQ(TriangleArea3D({0, 0, 0}, {2, 0, 0}, {0, 0, 3}), 3);
    EXPECT_DOUBLE_EQ(TriangleArea2D({0, 0}, {2, 0}, {0, 3}), 3);
    EXPECT_DOUBLE_EQ(TriangleArea2D({0, 0}, {0, 3}, {2, 0}), 3);  // either orientation

    const Vector2 A{0, 0}, B{4, 0}, C{0, 3};
    // The centroid (4/3, 1) is inside and a vertex counts as inside; (3, 3) lies beyond the edge
    // x/4 + y/3 = 1, and collinear or coincident corners reject every point.
    EXPECT_TRUE(PointInTriangle2D({4.0 / 3, 1}, A, B, C));
    EXPECT_TRUE(PointInTriangle2D({0, 0}, A, B, C));
    EXPECT_FALSE(PointInTriangle2D({3, 3}, A, B, C));
    EXPECT_FALSE(PointInTriangle2D({-0.5, 1}, A, B, C));
    EXPECT_FALSE(PointInTriangle2D({1, 0}, A, B, {2, 0}));  // degenerate
    EXPECT_FALSE(PointInTriangle2D({0, 0}, A, A, A));

    // The triangle lies in z = 1; (3, 3, 1) is past the edge x + y = 4, and collinear corners give
    // false.
    EXPECT_TRUE(PointInTriangle3D({1, 1, 1}, {0, 0, 1}, {4, 0, 1}, {0, 4, 1}));
    EXPECT_FALSE(PointInTriangle3D({3, 3, 1}, {0, 0, 1}, {4, 0, 1}, {0, 4, 1}));
    EXPECT_FALSE(PointInTriangle3D({1, 1, 1}, {0, 0, 1}, {1, 1, 1}, {2, 2, 1}));
}

TEST(Geometry, ExtentsAndCentroids)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The start values hold NaN; the expected results show a NaN bound is replaced by the first
    // point instead of staying NaN.
    ImagePointRecord Min = ImagePointAt(nan, 1e30);
    ImagePointRecord Max = ImagePointAt(-1e30, nan);
    for (const auto& p : {ImagePointAt(2, -1), ImagePointAt(-3, 4), ImagePointAt(1, 1)})
        UpdateMinMaxXY(p, Min, Max);
    EXPECT_EQ(Min.X, -3);
    EXPECT_EQ(Min.Y, -1);
    EXPECT_EQ(Max.X, 2);
    EXPECT_EQ(Max.Y, 4);

    Vector3 lo{1e30, nan, 1e30};
    Vector3 hi{-1e30, -1e30, -1e30};
    UpdateMinMax3D({1, 2, 3}, lo, hi);
    UpdateMinMax3D({-1, 5, 0}, lo, hi);
    ExpectNear(lo, {-1, 2, 0}, 0);
    ExpectNear(hi, {1, 5, 3}, 0);

    ObjectPointRecord Q = ObjectPointAt(7, 7, 7, 3);
    // The centroid of (0, 0, 0), (2, 4, 6) and (4, 2, 0) is (2, 2, 2); the point number is reset
    // to 0, and an empty list gives 0.
    ObjectPointsCentroid({ObjectPointAt(0, 0, 0), ObjectPointAt(2, 4, 6), ObjectPointAt(4, 2, 0)}, Q);
    EXPECT_DOUBLE_EQ(Q.X, 2);
    EXPECT_DOUBLE_EQ(Q.Y, 2);
    EXPECT_DOUBLE_EQ(Q.Z, 2);
    EXPECT_EQ(Q.PointNumber, 0);
    ObjectPointsCentroid({}, Q);
    EXPECT_EQ(Q.X, 0.0);
}

TEST(Geometry, RectangleOntoRectangle)
{
    TransParameterSet T;
    // Filling with 5 shows which entries the call writes: the first 12 only.
    T.fill(5.0);
    // The screen rectangle (0, 0)-(200, 100) onto the image window (-10, -5)-(10, 5).
    RectToRectTransform(ImagePointAt(-10, -5), ImagePointAt(10, 5),
                        ImagePointAt(0, 0), ImagePointAt(200, 100), false, T);
    // x' = T0 + T1·x with T1 = 20/200 = 0.1 and T0 = -10, so x = 200 gives 10; the cross terms T2
    // and T4 are 0.
    EXPECT_DOUBLE_EQ(T[0] + T[1] * 200, 10);
    EXPECT_DOUBLE_EQ(T[3] + T[5] * 100, 5);
    EXPECT_EQ(T[2], 0.0);
    EXPECT_EQ(T[4], 0.0);
    EXPECT_EQ(T[12], 5.0);  // spare places untouched
    // Flipped: the top of B lands on the bottom of A.
    RectToRectTransform(ImagePointAt(-10, -5), ImagePointAt(10, 5),
                        ImagePointAt(0, 0), ImagePointAt(200, 100), true, T);
    // Flipped, T3 = 5 and T5 = -0.1, so y = 0 maps to 5 and y = 100 to -5.
    EXPECT_DOUBLE_EQ(T[3] + T[5] * 0, 5);
    EXPECT_DOUBLE_EQ(T[3] + T[5] * 100, -5);
    EXPECT_DOUBLE_EQ(T[0] + T[1] * 0, -10);
    // A rectangle without width leaves the block zero.
    RectToRectTransform(ImagePointAt(-10, -5), ImagePointAt(10, 5), ImagePointAt(3, 0), ImagePointAt(3, 100), false, T);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(T[static_cast<std::size_t>(k)], 0.0) << k;
}

TEST(Geometry, MatchAngleToVectorPicksTheEquivalentAngle)
{
    const double omega = 0.3, phi = -0.2, kappa = 0.7;
    Matrix3x3 R;
    // The last argument picks the angle: the results show 1 is omega, 2 is phi and 3 is kappa.
    RotationMatrix(R, 0, omega, phi, kappa);
    const Vector3 v{0.2, 0.5, -0.8};
    Vector3 target;
    Matrix33Ax(R, v, target);
    // A matrix that already turns v onto target returns kappa unchanged.
    EXPECT_EQ(MatchAngleToVector(v, target, R, omega, phi, kappa, 3), kappa);

    // The caller's matrix was built with kappa' = pi - kappa; the target needs kappa.
    Matrix3x3 wrong;
    RotationMatrix(wrong, 0, omega, phi, pi - kappa);
    const Matrix3x3 saved = wrong;
    // The matrix built with pi - kappa misses the target, so kappa is returned; the caller's
    // matrix is not modified.
    EXPECT_NEAR(MatchAngleToVector(v, target, wrong, omega, phi, pi - kappa, 3), kappa, 1e-12);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(wrong.e[k], saved.e[k]);
    // Omega given with the wrong sign.
    RotationMatrix(wrong, 0, -omega, phi, kappa);
    EXPECT_NEAR(MatchAngleToVector(v, target, wrong, -omega, phi, kappa, 1), omega, 1e-12);
    // No candidate fits: the angle comes back.
    EXPECT_EQ(MatchAngleToVector(v, {5, 5, 5}, R, omega, phi, kappa, 2), phi);
}
