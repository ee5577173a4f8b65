#include <gtest/gtest.h>

#include "ElementPoints.h"
#include "ImagePoints.h"
#include "Rotations.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

CircleParameters element(double x, double y, double z, double radius, double step)
{
    CircleParameters C;
    C.Centre.X = x;
    C.Centre.Y = y;
    C.Centre.Z = z;
    C.Radius = radius;
    C.StepAngle = step;
    return C;
}

double distance(const ObjectPointRecord& p, const Vector3& q)
{
    return std::sqrt((p.X - q.X) * (p.X - q.X) + (p.Y - q.Y) * (p.Y - q.Y) + (p.Z - q.Z) * (p.Z - q.Z));
}

// Height of p above the centre along the element's axis (the rotated local z) and its distance from
// that axis.
void axial(const CircleParameters& C, const ObjectPointRecord& p, double& height, double& radius)
{
    Vector3 d{p.X - C.Centre.X, p.Y - C.Centre.Y, p.Z - C.Centre.Z};
    Vector3 local;
    Matrix33Atx(C.Rotation, d, local);
    height = local.Z;
    radius = std::hypot(local.X, local.Y);
}

void expectNumbers(const XYZcoordinates& points, int first)
{
    for (size_t i = 0; i < points.size(); ++i)
        ASSERT_EQ(points[i].PointNumber, first + static_cast<int>(i));
}

}  // namespace

TEST(ElementPoints, CirclePointsLieOnTheTurnedCircle)
{
    CircleParameters C = element(1, 2, 3, 5, 0);
    RotationMatrix(C.Rotation, 0, 0.3, -0.2, 0.1);
    CreateCirclePoints(C, 12, 100);
    ASSERT_EQ(C.Points.size(), 12u);
    expectNumbers(C.Points, 100);
    for (const ObjectPointRecord& p : C.Points) {
        double h, r;
        axial(C, p, h, r);
        EXPECT_NEAR(h, 0, 1e-12);
        EXPECT_NEAR(r, 5, 1e-12);
        EXPECT_EQ(p.PointCode, 0);
    }
    // Point 3 of 12 is a quarter turn on: local (0, r, 0).
    EXPECT_NEAR(C.Points[3].X, 1 + 5 * C.Rotation(1, 2), 1e-12);
    CreateCirclePoints(C, 0, 1);
    EXPECT_TRUE(C.Points.empty());
}

TEST(ElementPoints, CylinderConeAndParaboloid)
{
    CircleParameters C = element(10, 0, 0, 2, Pi / 2);
    ASSERT_EQ(CreateRevolutionPoints(C, 1, 0, 7), 8);
    expectNumbers(C.Points, 1);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(C.Points[i].Z, i < 4 ? 0 : 7, 1e-12);
        EXPECT_NEAR(std::hypot(C.Points[i].X - 10, C.Points[i].Y), 2, 1e-12);
    }

    ASSERT_EQ(CreateRevolutionPoints(C, 20, 1, 7), 5);
    expectNumbers(C.Points, 20);
    EXPECT_NEAR(C.Points[4].X, 10, 1e-12);
    EXPECT_NEAR(C.Points[4].Y, 0, 1e-12);
    EXPECT_NEAR(C.Points[4].Z, 7, 1e-12);

    // Paraboloid: step pi/4 gives m = 8, six rings of eight and the vertex; z = rho^2 / (4 f).
    C.StepAngle = Pi / 4;
    RotationMatrix(C.Rotation, 0, 0.4, 0.2, -0.3);
    ASSERT_EQ(CreateRevolutionPoints(C, 1, 2, 3), 49);
    expectNumbers(C.Points, 1);
    for (int q = 1; q <= 6; ++q)
        for (int j = 0; j < 8; ++j) {
            double h, r;
            axial(C, C.Points[(q - 1) * 8 + j], h, r);
            EXPECT_NEAR(r, q * 2.0 / 6, 1e-12);
            EXPECT_NEAR(h, r * r / 12, 1e-12);
        }
    EXPECT_NEAR(distance(C.Points[48], Vector3{10, 0, 0}), 0, 1e-12);

    // Nothing for an unknown type or a step that is not positive; the points stay.
    for (const auto& [type, step] : {std::pair{3, Pi / 2}, {-1, Pi / 2}, {0, 0.0}, {1, -1.0}}) {
        C.StepAngle = step;
        EXPECT_EQ(CreateRevolutionPoints(C, 1, type, 1), 0);
        EXPECT_EQ(C.Points.size(), 49u);
    }
    // A step so small that its rings would not fit into memory is refused the same way.
    C.StepAngle = 1e-12;
    EXPECT_EQ(CreateRevolutionPoints(C, 1, 0, 1), 0);
}

TEST(ElementPoints, SpherePoles)
{
    struct Case {
        double step, limit;
        int count;
    };
    const Case cases[] = {
        {Pi / 2, Pi, 6},        // pole, ring of 4 on the equator, pole
        {Pi / 2, Pi / 2, 5},    // no south pole
        {Pi / 3, Pi, 14},       // 3 pi/3 comes out a hair off pi: still the pole, not a ring of 6
        {Pi / 4, 0.0, 1},
        {0.0, Pi, 0},
        {1e-9, Pi, 0},          // far too many points
    };
    for (const Case& c : cases) {
        CircleParameters C = element(1, 1, 1, 3, c.step);
        RotationMatrix(C.Rotation, 0, 1, 1, 1);  // not used
        C.LimitAngle = c.limit;
        C.Points.resize(2);
        ASSERT_EQ(CreateSpherePoints(C, 5), c.count) << c.step;
        ASSERT_EQ(C.Points.size(), static_cast<size_t>(c.count));
        expectNumbers(C.Points, 5);
        for (const ObjectPointRecord& p : C.Points)
            EXPECT_NEAR(distance(p, Vector3{1, 1, 1}), 3, 1e-12);
        if (c.count > 0) {
            EXPECT_EQ(C.Points.front().Z, 4);
            EXPECT_EQ(C.Points.front().X, 1);
        }
        if (c.count == 6 || c.count == 14) {
            EXPECT_EQ(C.Points.back().Z, -2);
            EXPECT_EQ(C.Points.back().X, 1);
        }
    }
}

TEST(ElementPoints, SphereOutlineTouchesTheSphere)
{
    const Vector3 viewpoints[] = {{10, 20, 30}, {0, 0, 50}, {60, 0, 0}, {-40, 0, 0}, {0, -30, -2}, {5, 5, -45}};
    for (const Vector3& V : viewpoints) {
        CircleParameters C = element(1, 2, 3, 4, 0);
        CreateSphereOutlinePoints(C, V, 16, 7);
        ASSERT_EQ(C.Points.size(), 16u);
        expectNumbers(C.Points, 7);
        for (const ObjectPointRecord& p : C.Points) {
            // On the sphere, and the line of sight grazes it: radius and sight line are at right angles.
            EXPECT_NEAR(distance(p, Vector3{1, 2, 3}), 4, 1e-9) << V.X << " " << V.Y << " " << V.Z;
            const double dot = (p.X - 1) * (p.X - V.X) + (p.Y - 2) * (p.Y - V.Y) + (p.Z - 3) * (p.Z - V.Z);
            EXPECT_NEAR(dot, 0, 1e-8) << V.X << " " << V.Y << " " << V.Z;
        }
        // The points go round the circle, not back and forth on a line.
        EXPECT_NEAR(distance(C.Points[0], Vector3{C.Points[8].X, C.Points[8].Y, C.Points[8].Z}),
                    2 * distance(C.Points[0], Vector3{C.Points[4].X, C.Points[4].Y, C.Points[4].Z}) / std::sqrt(2.0),
                    1e-9);
    }
    // From inside there is no outline.
    CircleParameters C = element(0, 0, 0, 4, 0);
    CreateSphereOutlinePoints(C, Vector3{1, 1, 1}, 16, 1);
    EXPECT_TRUE(C.Points.empty());
}

// From a viewpoint on the surface the outline shrinks to that point; only a viewpoint at the centre of a
// sphere of radius 0 leaves nothing to look at.
TEST(ElementPoints, SphereOutlineFromTheSurface)
{
    const Vector3 viewpoints[] = {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (const Vector3& V : viewpoints) {
        CircleParameters C = element(0, 0, 0, 1, 0);
        CreateSphereOutlinePoints(C, V, 4, 3);
        ASSERT_EQ(C.Points.size(), 4u) << V.X << " " << V.Y << " " << V.Z;
        expectNumbers(C.Points, 3);
        for (const ObjectPointRecord& p : C.Points)
            EXPECT_NEAR(distance(p, V), 0, 1e-12) << V.X << " " << V.Y << " " << V.Z;
    }
    CircleParameters C = element(2, 2, 2, 0, 0);
    CreateSphereOutlinePoints(C, Vector3{2, 2, 2}, 4, 1);
    EXPECT_TRUE(C.Points.empty());
}

// Seen along the X axis the camera's omega is that of a zero vector (pi/2), and phi alone turns the
// circle's axis towards the sphere: the outline starts on the Y axis.
TEST(ElementPoints, SphereOutlineSeenAlongX)
{
    const double r = std::sqrt(1 - 0.01);
    const struct {
        Vector3 V;
        double x, y;  // of the circle's centre; the first point's Y
    } cases[] = {{{10, 0, 0}, 0.1, r}, {{-10, 0, 0}, -0.1, -r}};
    for (const auto& c : cases) {
        CircleParameters C = element(0, 0, 0, 1, 0);
        CreateSphereOutlinePoints(C, c.V, 4, 1);
        ASSERT_EQ(C.Points.size(), 4u);
        expectNumbers(C.Points, 1);
        const double expected[4][3] = {{c.x, c.y, 0}, {c.x, 0, r}, {c.x, -c.y, 0}, {c.x, 0, -r}};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(C.Points[i].X, expected[i][0], 1e-12) << c.V.X;
            EXPECT_NEAR(C.Points[i].Y, expected[i][1], 1e-12) << c.V.X;
            EXPECT_NEAR(C.Points[i].Z, expected[i][2], 1e-12) << c.V.X;
        }
    }
}

TEST(ElementPoints, EllipsePoints)
{
    EllipseParameters E{10, 20, 2, 1, 0};
    struct Case {
        double theta, t, k, s, x, y;
    };
    const Case cases[] = {
        {0, 0, 1, 1, 12, 20},
        {0, Pi / 2, 1, 1, 10, 21},
        {0, Pi, 1, 2, 6, 20},
        {Pi / 2, 0, 1, 1, 10, 22},   // turned a quarter
        {Pi / 2, 0, 0, 1, 12, 20},   // rotation factor 0: not turned
        {Pi / 2, 0, -1, 1, 10, 18},
        {0, 0, 1, 0, 10, 20},        // scaled to nothing: the centre
    };
    for (const Case& c : cases) {
        E.Theta = c.theta;
        ImagePointRecord P;
        P.PointNumber = 4;
        EllipsePointAtAngle(E, P, c.t, c.k, c.s);
        EXPECT_NEAR(P.X, c.x, 1e-12) << c.theta << " " << c.t << " " << c.k << " " << c.s;
        EXPECT_NEAR(P.Y, c.y, 1e-12) << c.theta << " " << c.t << " " << c.k << " " << c.s;
        EXPECT_EQ(P.PointNumber, 4);
    }
    // At 45 degrees the polar radius is a b / sqrt((a^2 + b^2) / 2).
    E.Theta = 0;
    ImagePointRecord P;
    EllipsePointAtAngle(E, P, Pi / 4, 1, 1);
    EXPECT_NEAR(std::hypot(P.X - 10, P.Y - 20), 2 / std::sqrt(2.5), 1e-12);

    for (const auto& [a, b] : {std::pair{0.0, 1.0}, {1.0, 0.0}, {-2.0, 1.0}}) {
        ImagePointRecord Q;
        Q.X = 5;
        EllipsePointAtAngle(EllipseParameters{0, 0, a, b, 0}, Q, 0, 1, 1);
        EXPECT_EQ(Q.X, 5);
    }
}

TEST(ElementPoints, EllipseArcLength)
{
    const EllipseParameters circle{0, 0, 3, 3, 0};
    EXPECT_NEAR(EllipseArcLength(circle, 0, Pi / 2), 3 * Pi / 2, 1e-12);
    EXPECT_NEAR(EllipseArcLength(circle, Pi / 2, 0), 3 * Pi / 2, 1e-12);
    // The series' value for a = 2, b = 1 around the whole ellipse: 2 (2 pi - 2 pi 0.75 / 4).
    EXPECT_NEAR(EllipseArcLength(EllipseParameters{0, 0, 2, 1, 0}, 0, 2 * Pi), 3.25 * Pi, 1e-12);
    EXPECT_EQ(EllipseArcLength(EllipseParameters{0, 0, 0, 1, 0}, 0, Pi), 0.0);
}

TEST(ElementPoints, BinomialCoefficients)
{
    struct Case {
        int n, k;
        int64_t value;
    };
    const Case cases[] = {
        {10, 3, 120},
        {5, 0, 1},
        {3, 5, 1},
        {0, 0, 1},
        {-2, 1, 1},
        {10, 10, 1},
        {10, 1, 10},
        {20, 10, 184756},
        {30, 15, 155117520},                   // beyond 18! the factorials as Doubles are not exact
        {60, 30, 118264581564861424},
        {66, 33, 7219428434016265740},
        {67, 33, std::numeric_limits<int64_t>::max()},
        {170, 85, std::numeric_limits<int64_t>::max()},
        {1000, 3, 166167000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BinomialCoefficient(c.n, c.k), c.value) << c.n << " " << c.k;
}

// A step of two full turns or more rounds to rings of no points: what is left is what stands apart from the
// rings (the apex, the vertex, the north pole), and a cylinder has nothing.
TEST(ElementPoints, StepBeyondTwoTurnsLeavesNoRing)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int type;  // 0..2 revolution types, 3 the sphere
        double limit;
        int count;
        Vector3 local;  // of the one point, in the element's frame
    };
    const Case cases[] = {
        {0, 0, 0, {}},
        {1, 0, 1, {0, 0, 7}},     // the apex
        {2, 0, 1, {0, 0, 0}},     // the vertex
        {3, Pi, 1, {0, 0, 2}},    // the north pole
        {3, inf, 1, {0, 0, 2}},   // no further ring can add a point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CircleParameters C = element(10, -3, 4, 2, 5 * Pi);
        if (c.type < 3)
            RotationMatrix(C.Rotation, 0, 0.4, 0.2, -0.3);
        C.LimitAngle = c.limit;
        C.Points.resize(3);
        const int made = c.type < 3 ? CreateRevolutionPoints(C, 11, c.type, 7) : CreateSpherePoints(C, 11);
        EXPECT_EQ(made, c.count);
        EXPECT_EQ(C.Points.size(), static_cast<size_t>(c.count));
        expectNumbers(C.Points, 11);
        if (c.count == 1 && C.Points.size() == 1) {
            Vector3 turned;
            Matrix33Ax(C.Rotation, c.local, turned);
            EXPECT_NEAR(distance(C.Points[0], Vector3{10 + turned.X, -3 + turned.Y, 4 + turned.Z}), 0, 1e-12);
        }
    }
}
