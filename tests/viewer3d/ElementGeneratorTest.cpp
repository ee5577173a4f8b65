// Geometric elements: the count of every kind against what it generates, the page rules, and the
// edge cases of lines, rasters, spheres, scale bars, centroids, flat surfaces and the point limit.
#include "ElementGenerator.h"

#include "BodyFixtures.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "PointMakers.h"
#include "Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace {

constexpr double elementTestDegree = std::numbers::pi / 180.0;

TElementParameters elementTestParameters()
{
    TElementParameters p;
    p.Circle.Centre = ObjectPointAt(10, 20, 30);
    p.Circle.Radius = 10.0;
    p.Circle.StepAngle = 30.0 * elementTestDegree;  // 12 ring points
    p.Circle.LimitAngle = std::numbers::pi / 2.0;   // pole and rings at 30, 60, 90 degrees
    p.Height = 5.0;
    p.CenterPoint = true;
    p.Point1 = ObjectPointAt(0, 0, 0, 1);
    p.Point2 = ObjectPointAt(10, 0, 0, 2);
    p.Point3 = ObjectPointAt(0, 10, 0, 3);
    p.Spacing = 3.0;
    p.Xmin = 0, p.Xmax = 10, p.DeltaX = 5;
    p.Ymin = 0, p.Ymax = 20, p.DeltaY = 10;
    p.Zmin = 0, p.Zmax = 5, p.DeltaZ = 5;
    return p;
}

// Every element with the fixture's parameters: its point count and polygons.
struct ElementRow {
    int Kind;
    int64_t Count;
    int Polygons;
};
const ElementRow elementRows[] = {
    {ekPoint, 1, 0},
    {ekPerspectiveCenter, 2, 0},
    {ekCentroid, 1, 0},
    {ekCircumscribingBox, 8, 6},
    {ekCube, 8, 6},
    {ekStraightLine, 5, 1},           // 0, 3, 6, 9 and point 2
    {ekTriangle, 6, 5},
    {ekCircle3D, 13, 1},              // 12 and the centre
    {ekSphere, 38, 3 + 12},           // pole, 3 rings of 12, the centre
    {ekCylinder, 25, 2 + 12},
    {ekCone, 14, 1 + 12},
    {ekParaboloid, 121, 10 + 12},     // its hidden centre switch does not count
    {ekPointRaster, 18, 3 * 3 + 2 * 3 + 2 * 3},
    {ekSinusoidalSurface, 9, 6},
    {ekScaleBars, 35, 7 * 10},
    {ekPlane, 9, 0},
};

}  // namespace

TEST(ElementGenerator, CountOfEveryElementMatchesItsPoints)
{
    auto body = MakeFixtureBody();
    TImageRecord image1, image2;
    image1.ImageNumber = 7;
    image2.ImageNumber = 9;
    image2.Orientation.Exterior.X0 = 100;
    for (const ElementRow& row : elementRows) {
        TElementParameters p = elementTestParameters();
        p.Images = {&image1, &image2};
        ASSERT_EQ(SetElementPlane(p, body.get()), true);
        EXPECT_EQ(ElementPointCount(row.Kind, p), row.Count) << ElementNames[size_t(row.Kind)];
        XYZcoordinates points;
        std::vector<TElementPolygon> polygons;
        EXPECT_EQ(GenerateElement(row.Kind, p, body.get(), 100, points, &polygons), esDone)
            << ElementNames[size_t(row.Kind)];
        EXPECT_EQ(int64_t(points.size()), row.Count) << ElementNames[size_t(row.Kind)];
        EXPECT_EQ(int(polygons.size()), row.Polygons) << ElementNames[size_t(row.Kind)];
        if (row.Kind != ekPerspectiveCenter)
            for (size_t i = 0; i < points.size(); ++i)
                ASSERT_EQ(points[i].PointNumber, 100 + int(i)) << ElementNames[size_t(row.Kind)];
    }
}

// Numbers end at 2147483647: every element fits when its last number is 2147483647 itself (its
// polygons within its points) and is refused for that reason, not its size, one number later.
TEST(ElementGenerator, EveryElementEndsItsNumbersAtTheLargestInteger)
{
    auto body = MakeFixtureBody();
    TImageRecord image1, image2;
    image1.ImageNumber = 7;
    image2.ImageNumber = 9;
    image2.Orientation.Exterior.X0 = 100;
    for (const ElementRow& row : elementRows) {
        SCOPED_TRACE(ElementNames[size_t(row.Kind)]);
        TElementParameters p = elementTestParameters();
        p.Images = {&image1, &image2};
        ASSERT_EQ(SetElementPlane(p, body.get()), true);
        const int first = int(int64_t(INT_MAX) - row.Count + 1);
        XYZcoordinates points;
        std::vector<TElementPolygon> polygons;
        ASSERT_EQ(GenerateElement(row.Kind, p, body.get(), first, points, &polygons), esDone);
        ASSERT_EQ(int64_t(points.size()), row.Count);
        int last = INT_MIN;
        for (const ObjectPointRecord& q : points) {
            EXPECT_GE(q.PointNumber, first);
            last = std::max(last, q.PointNumber);
        }
        EXPECT_EQ(last, INT_MAX);
        for (const TElementPolygon& polygon : polygons)
            for (int n : polygon.Numbers)
                EXPECT_GE(n, first);
        EXPECT_EQ(GenerateElement(row.Kind, p, body.get(), first + 1, points, &polygons), esNumbersPastRange);
        EXPECT_TRUE(points.empty());
    }
}

TEST(ElementGenerator, PagesAndControlsFollowTheElement)
{
    const struct {
        int Kind;
        bool PageVisible;
        int Page;
        bool Orientation, Height, Centre, Period, Bars, Deltas;
    } rows[] = {
        {ekPoint, true, epCircleSphere, false, false, false, false, false, false},
        {ekPerspectiveCenter, true, epImageSelection, false, false, false, false, false, false},
        {ekCentroid, false, epCircleSphere, false, false, false, false, false, false},
        {ekCube, true, epPointRaster, false, false, false, false, false, false},
        {ekTriangle, true, epCircleSphere, false, true, false, false, false, false},
        {ekCircle3D, true, epCircleSphere, true, false, true, false, false, false},
        {ekSphere, true, epCircleSphere, false, true, true, false, false, false},
        {ekParaboloid, true, epCircleSphere, true, true, false, false, false, false},
        {ekPointRaster, true, epPointRaster, false, false, false, false, false, true},
        {ekSinusoidalSurface, true, epPointRaster, false, false, false, true, false, true},
        {ekScaleBars, true, epPointRaster, false, false, false, false, true, false},
        {ekPlane, true, epPlane, false, false, false, false, false, false},
    };
    for (const auto& row : rows) {
        const TElementControls c = ElementControls(row.Kind);
        const char* name = ElementNames[size_t(row.Kind)];
        EXPECT_EQ(c.PageVisible, row.PageVisible) << name;
        if (row.PageVisible)
            EXPECT_EQ(c.Page, row.Page) << name;
        EXPECT_EQ(c.Orientation, row.Orientation) << name;
        EXPECT_EQ(c.Height, row.Height) << name;
        EXPECT_EQ(c.CenterPoint, row.Centre) << name;
        EXPECT_EQ(c.Period, row.Period) << name;
        EXPECT_EQ(c.BarCount, row.Bars) << name;
        EXPECT_EQ(c.Deltas, row.Deltas) << name;
    }
    EXPECT_TRUE(ElementControls(ekParaboloid).FocalLength);
    EXPECT_FALSE(ElementControls(ekStraightLine).RenamePage);
    EXPECT_TRUE(ElementControls(ekCone).RenamePage);
}

TEST(ElementGenerator, StraightLineSpacing)
{
    TElementParameters p = elementTestParameters();
    XYZcoordinates points;
    p.Spacing = 0.0;
    ASSERT_EQ(GenerateElement(ekStraightLine, p, nullptr, 1, points, nullptr), esDone);
    ASSERT_EQ(points.size(), 2u) << "spacing 0: the two end points only";
    EXPECT_DOUBLE_EQ(points[1].X, 10.0);
    p.Spacing = 5.0;  // an exact divisor: the last intermediate point lies on point 2
    ASSERT_EQ(GenerateElement(ekStraightLine, p, nullptr, 1, points, nullptr), esDone);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(ElementPointCount(ekStraightLine, p), 4);
    EXPECT_DOUBLE_EQ(points[1].X, 5.0);
    EXPECT_DOUBLE_EQ(points[2].X, 10.0);
    EXPECT_DOUBLE_EQ(points[3].X, 10.0);
    EXPECT_EQ(points[3].PointNumber, 4);
}

TEST(ElementGenerator, RasterDeltaZeroKeepsTheMinimum)
{
    EXPECT_EQ(ElementAxisCount(3.0, 9.0, 0.0), 1);
    EXPECT_EQ(ElementAxisCount(3.0, 9.0, 2.0), 4);
    EXPECT_EQ(ElementAxisCount(3.0, 9.0, 2.5), 3);
    TElementParameters p = elementTestParameters();
    p.DeltaX = 0.0;
    XYZcoordinates points;
    ASSERT_EQ(GenerateElement(ekPointRaster, p, nullptr, 1, points, nullptr), esDone);
    EXPECT_EQ(points.size(), 6u);
    for (const ObjectPointRecord& q : points)
        EXPECT_DOUBLE_EQ(q.X, 0.0);
}

TEST(ElementGenerator, SphereToPiEndsAtAPole)
{
    // 30 degrees divides pi; 50 degrees does not, and the pole is still the last point.
    for (double step : {30.0, 50.0}) {
        TElementParameters p = elementTestParameters();
        p.CenterPoint = false;
        p.Circle.StepAngle = step * elementTestDegree;
        p.Circle.LimitAngle = std::numbers::pi;
        XYZcoordinates points;
        std::vector<TElementPolygon> polygons;
        ASSERT_EQ(GenerateElement(ekSphere, p, nullptr, 1, points, &polygons), esDone);
        EXPECT_EQ(int64_t(points.size()), ElementPointCount(ekSphere, p)) << step;
        const ObjectPointRecord& last = points.back();
        EXPECT_NEAR(last.X, 10.0, 1e-9);
        EXPECT_NEAR(last.Y, 20.0, 1e-9);
        EXPECT_NEAR(last.Z, 20.0, 1e-9) << "centre Z minus the radius";
        EXPECT_GT(std::abs(points[points.size() - 2].Z - 20.0), 1e-6) << step << ": the pole appears once";
        // Meridians run from the north pole to the south pole.
        const int m = ElementRingCount(p.Circle.StepAngle);
        int meridians = 0;
        for (const TElementPolygon& polygon : polygons)
            if (!polygon.Closed) {
                ++meridians;
                EXPECT_EQ(polygon.Numbers.front(), 1);
                EXPECT_EQ(polygon.Numbers.back(), int(points.size()));
            }
        EXPECT_EQ(meridians, m) << step;
    }
}

TEST(ElementGenerator, ScaleBarIntervalsFollowTheHarmonicSeries)
{
    TElementParameters p = elementTestParameters();
    p.BarPoints = 4;
    XYZcoordinates points;
    ASSERT_EQ(GenerateElement(ekScaleBars, p, nullptr, 1, points, nullptr), esDone);
    ASSERT_EQ(points.size(), 28u);
    // Bar 1 runs along X from 0 to 10: intervals L/S times L/2, L/3, L/4.
    const double L = 10.0, S = L / 2 + L / 3 + L / 4;
    const double expected[] = {0.0, L / S * L / 2, L / S * (L / 2 + L / 3), L};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(points[size_t(k)].X, expected[k], 1e-12) << k;
    const double d1 = points[1].X - points[0].X, d2 = points[2].X - points[1].X, d3 = points[3].X - points[2].X;
    EXPECT_NEAR(d1 * 2, d2 * 3, 1e-12);
    EXPECT_NEAR(d2 * 3, d3 * 4, 1e-12);

    // One point a bar: its start; a bar of length 0 adds nothing.
    p.BarPoints = 1;
    ASSERT_EQ(GenerateElement(ekScaleBars, p, nullptr, 1, points, nullptr), esDone);
    ASSERT_EQ(points.size(), 7u);
    EXPECT_DOUBLE_EQ(points[2].X, 10.0);
    EXPECT_DOUBLE_EQ(points[2].Y, 20.0);
    EXPECT_DOUBLE_EQ(points[2].Z, 0.0);
    for (const ObjectPointRecord& q : points)
        EXPECT_TRUE(std::isfinite(q.X) && std::isfinite(q.Y) && std::isfinite(q.Z));
    p.Zmax = p.Zmin;  // bar 3 shrinks to nothing
    ASSERT_EQ(GenerateElement(ekScaleBars, p, nullptr, 1, points, nullptr), esDone);
    EXPECT_EQ(points.size(), 6u);
}

TEST(ElementGenerator, CentroidAndBoxOfEachData)
{
    auto body = MakeFixtureBody();
    const struct {
        int Data;
        double X, Y, Z;
    } rows[] = {
        {edObjectPoints, 1.2, 2.4, 2.4},
        {edPointCloud, 13.0, 23.0, std::nan("")},
        {edTriangles, 1.5, 2.0, 0.0},  // the mean of the mesh's four vertices, not the origin
    };
    for (const auto& row : rows) {
        TElementParameters p;
        p.Data = row.Data;
        XYZcoordinates points;
        ASSERT_EQ(GenerateElement(ekCentroid, p, body.get(), 50, points, nullptr), esDone) << row.Data;
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].PointNumber, 50);
        EXPECT_NEAR(points[0].X, row.X, 1e-12) << row.Data;
        EXPECT_NEAR(points[0].Y, row.Y, 1e-12) << row.Data;
        if (!std::isnan(row.Z))
            EXPECT_NEAR(points[0].Z, row.Z, 1e-12) << row.Data;
        ASSERT_EQ(GenerateElement(ekCircumscribingBox, p, body.get(), 50, points, nullptr), esDone);
        EXPECT_EQ(points.size(), 8u);
    }
    // "Object points" boxes the points alone, not the object's corners, which take in its cloud (X 10 .. 16,
    // Y 20 .. 26).
    TElementParameters p;
    XYZcoordinates points;
    ASSERT_EQ(GenerateElement(ekCircumscribingBox, p, body.get(), 1, points, nullptr), esDone);
    ASSERT_EQ(body->MaxPoint.X, 16.0);
    ASSERT_EQ(body->MaxPoint.Y, 26.0);
    const TCoordinateListXYZ& list = *body->Points;
    EXPECT_EQ(points[0].X, list.MinX);
    EXPECT_EQ(points[0].Y, list.MinY);
    EXPECT_EQ(points[0].Z, list.MinZ);
    EXPECT_EQ(points[6].X, list.MaxX);
    EXPECT_EQ(points[6].Y, list.MaxY);
    EXPECT_EQ(points[6].Z, list.MaxZ);
    EXPECT_LT(list.MaxX, 16.0);
    // An object without the chosen data makes nothing.
    TBodyRecord empty;
    for (int data : {edObjectPoints, edPointCloud, edTriangles}) {
        p.Data = data;
        EXPECT_EQ(GenerateElement(ekCentroid, p, &empty, 1, points, nullptr), esNothing) << data;
        EXPECT_EQ(GenerateElement(ekCircumscribingBox, p, &empty, 1, points, nullptr), esNothing) << data;
        EXPECT_TRUE(points.empty());
    }
}

TEST(ElementGenerator, FlatSinusoidalSurfaceStaysFinite)
{
    TElementParameters p = elementTestParameters();
    p.Xmax = p.Xmin;
    p.Zmin = 2.0, p.Zmax = 6.0;
    XYZcoordinates points;
    ASSERT_EQ(GenerateElement(ekSinusoidalSurface, p, nullptr, 1, points, nullptr), esDone);
    ASSERT_EQ(points.size(), 3u);
    for (const ObjectPointRecord& q : points)
        EXPECT_DOUBLE_EQ(q.Z, 4.0) << "sine factor 0: the middle height";
    // With extents the wave shows: a quarter period along both axes is the top.
    p = elementTestParameters();
    p.Xmin = 0, p.Xmax = 4, p.DeltaX = 1;
    p.Ymin = 0, p.Ymax = 4, p.DeltaY = 1;
    p.Zmin = 2.0, p.Zmax = 6.0;
    ASSERT_EQ(GenerateElement(ekSinusoidalSurface, p, nullptr, 1, points, nullptr), esDone);
    EXPECT_NEAR(points[1 * 5 + 1].Z, 6.0, 1e-12);
    EXPECT_NEAR(points[1 * 5 + 3].Z, 2.0, 1e-12);
}

TEST(ElementGenerator, CentrePointNumbering)
{
    TElementParameters p = elementTestParameters();
    XYZcoordinates points;
    for (int kind : {ekCircle3D, ekCylinder, ekCone}) {
        ASSERT_EQ(GenerateElement(kind, p, nullptr, 10, points, nullptr), esDone);
        EXPECT_EQ(points.front().PointNumber, 10) << ElementNames[size_t(kind)];
        EXPECT_DOUBLE_EQ(points.front().X, 10.0);
        EXPECT_DOUBLE_EQ(points.front().Z, 30.0);
        EXPECT_EQ(points[1].PointNumber, 11);
    }
    ASSERT_EQ(GenerateElement(ekSphere, p, nullptr, 10, points, nullptr), esDone);
    EXPECT_DOUBLE_EQ(points.back().Z, 30.0) << "the sphere's centre comes after its points";
    EXPECT_EQ(points.back().PointNumber, 10 + int(points.size()) - 1);
    // The paraboloid hides the switch: no centre, the vertex at the centre is its last point.
    ASSERT_EQ(GenerateElement(ekParaboloid, p, nullptr, 10, points, nullptr), esDone);
    EXPECT_EQ(points.size(), 121u);
    EXPECT_NEAR(points.back().X, 10.0, 1e-12);
    EXPECT_NEAR(points.back().Z, 30.0, 1e-12);
    // The circle's points lie on it.
    p.CenterPoint = false;
    p.Circle.Omega = 0.3;
    p.Circle.Phi = -0.2;
    ASSERT_EQ(GenerateElement(ekCircle3D, p, nullptr, 1, points, nullptr), esDone);
    for (const ObjectPointRecord& q : points)
        EXPECT_NEAR(std::hypot(q.X - 10, q.Y - 20, q.Z - 30), 10.0, 1e-9);
}

TEST(ElementGenerator, TooManyPointsAreRefused)
{
    TElementParameters p = elementTestParameters();
    p.Xmax = 1000, p.DeltaX = 0.001;  // 1,000,001 x 3 x 2 points
    p.Ymax = 20, p.DeltaY = 10;
    p.Zmax = 5, p.DeltaZ = 5;
    EXPECT_EQ(ElementPointCount(ekPointRaster, p), 6'000'006);
    p.DeltaY = 0.001;  // 1e6 x 2e4 x 2: far beyond the limit
    EXPECT_GT(ElementPointCount(ekPointRaster, p), ElementPointLimit);
    XYZcoordinates points;
    EXPECT_EQ(GenerateElement(ekPointRaster, p, nullptr, 1, points, nullptr), esTooManyPoints);
    EXPECT_TRUE(points.empty());
    p.Spacing = 1e-9;
    EXPECT_EQ(GenerateElement(ekStraightLine, p, nullptr, 1, points, nullptr), esTooManyPoints);
    // Numbers that would run past the integer range are refused for that reason.
    p = elementTestParameters();
    EXPECT_EQ(GenerateElement(ekCube, p, nullptr, 2147483645, points, nullptr), esNumbersPastRange);
}

TEST(ElementGenerator, PolygonsJoinStoredPointsOnly)
{
    TElementParameters p = elementTestParameters();
    XYZcoordinates points;
    std::vector<TElementPolygon> polygons;
    ASSERT_EQ(GenerateElement(ekCube, p, nullptr, 1, points, &polygons), esDone);
    TBodyRecord body;
    body.Points = std::make_unique<TCoordinateListXYZ>(&body);
    for (const ObjectPointRecord& q : points)
        if (q.PointNumber != 8)
            AddPointXYZ(*body.Points, q);
    // Corner 8 is missing: the top face and the edge 4-8 are skipped.
    EXPECT_EQ(AddElementPolygons(body, polygons, LayoutSettings.Polygon), 4);
    ASSERT_TRUE(body.Polygons);
    ASSERT_EQ(body.Polygons->Count(), 4);
    const TPolygonRecord* bottom = body.Polygons->Object(0);
    EXPECT_TRUE(bottom->Closing);
    EXPECT_EQ(bottom->PointCount, 4);
    EXPECT_EQ(bottom->Owner, &body);
    EXPECT_FALSE(body.Polygons->Object(1)->Closing);
}

TEST(ElementGenerator, BestFitPlaneIsTheOneTheObjectHolds)
{
    // Points in the plane Z = 0; the plane stored with the object is Z = 5 (a fit kept from before).
    auto body = MakeFixtureBody();
    body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
    const double xy[4][2] = {{0, 0}, {10, 0}, {0, 10}, {10, 10}};
    for (int i = 0; i < 4; ++i)
        AddPointXYZ(*body->Points, ObjectPointAt(xy[i][0], xy[i][1], 0, i + 1));
    struct Case {
        const char* What;
        bool Stored;
        double D;  // of 0 X + 0 Y + 1 Z + D = 0
    };
    const Case cases[] = {{"stored plane", true, -5.0}, {"none stored: no plane, nothing made", false, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        body->BodyType = c.Stored ? 2 : 0;
        body->BodyTypeParameters = {0, 0, 1, -5, 0, 0, 0, 0};
        body->ReferencePoints = {ObjectPointAt(0, 0, 5), ObjectPointAt(0, 0, 5), ObjectPointAt(10, 0, 5),
                                 ObjectPointAt(0, 10, 5)};
        TElementParameters p = elementTestParameters();
        ASSERT_TRUE(SetElementPlane(p, body.get()));  // a plane through the three points first
        p.PlaneSource = 1;
        if (!c.Stored) {
            EXPECT_FALSE(SetElementPlane(p, body.get()));
            EXPECT_EQ(p.Plane.PlaneA, 0.0);
            EXPECT_EQ(p.Plane.PlaneB, 0.0);
            EXPECT_EQ(p.Plane.PlaneC, 0.0);
            EXPECT_EQ(p.Plane.PlaneD, 0.0);
            XYZcoordinates none;
            EXPECT_NE(GenerateElement(ekPlane, p, body.get(), 1, none, nullptr), esDone);
            EXPECT_TRUE(none.empty());
            continue;
        }
        ASSERT_TRUE(SetElementPlane(p, body.get()));
        EXPECT_NEAR(std::abs(p.Plane.PlaneC), 1.0, 1e-9);
        EXPECT_NEAR(p.Plane.PlaneD * p.Plane.PlaneC, c.D, 1e-9);
        XYZcoordinates points;
        ASSERT_EQ(GenerateElement(ekPlane, p, body.get(), 1, points, nullptr), esDone);
        ASSERT_EQ(points.size(), 9u);
        for (const ObjectPointRecord& q : points)
            EXPECT_NEAR(q.Z, -c.D, 1e-9);
        // A grid, not one spot: its corners lie the raster box's X and Y extents apart.
        EXPECT_NEAR(DistancePointsXYZ(points.front(), points.back()), std::hypot(10.0, 20.0), 1e-9);
    }
}

// "Best-fit plane" over an object that keeps no fitted plane shows a, b, c, d as 0; a plane typed
// there takes its frame from the points on the page, as a stored plane does from its own points.
TEST(ElementGenerator, TypedBestFitPlaneSpreadsItsGridOnThePlane)
{
    struct Case {
        const char* What;
        ObjectPointRecord P1, P2, P3;
        size_t Made;
    };
    const Case cases[] = {
        {"points on the page", ObjectPointAt(0, 0, 0, 1), ObjectPointAt(10, 0, 0, 2), ObjectPointAt(0, 10, 0, 3), 9},
        {"points off the plane", ObjectPointAt(2, 3, -7, 1), ObjectPointAt(2, 13, 4, 2), ObjectPointAt(-8, 3, 9, 3), 9},
        {"no points: no frame, nothing made", ObjectPointAt(0, 0, 0), ObjectPointAt(0, 0, 0), ObjectPointAt(0, 0, 0),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TElementParameters p = elementTestParameters();
        p.Point1 = c.P1;
        p.Point2 = c.P2;
        p.Point3 = c.P3;
        p.PlaneSource = 1;
        ASSERT_FALSE(SetElementPlane(p, nullptr));
        p.Plane.PlaneC = 1.0;  // typed: Z = 5
        p.Plane.PlaneD = -5.0;
        p.Xmin = 0, p.Xmax = 10, p.DeltaX = 5;
        p.Ymin = 0, p.Ymax = 10, p.DeltaY = 5;
        XYZcoordinates points;
        const int status = GenerateElement(ekPlane, p, nullptr, 1, points, nullptr);
        ASSERT_EQ(points.size(), c.Made);
        if (c.Made == 0) {
            EXPECT_EQ(status, esNothing);
            continue;
        }
        EXPECT_EQ(status, esDone);
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].Z, 5.0, 1e-9);
            for (size_t j = 0; j < i; ++j)
                EXPECT_GT(DistancePointsXYZ(points[i], points[j]), 4.999) << i << " and " << j;
        }
        // The grid starts at point 1 on the plane and spans the X and Y extents.
        EXPECT_NEAR(points.front().X, c.P1.X, 1e-9);
        EXPECT_NEAR(points.front().Y, c.P1.Y, 1e-9);
        EXPECT_NEAR(DistancePointsXYZ(points.front(), points.back()), std::hypot(10.0, 10.0), 1e-9);
    }
}

TEST(ElementGenerator, PlaneGridLiesInThePlane)
{
    TElementParameters p = elementTestParameters();
    p.Point1 = ObjectPointAt(1, 1, 1, 1);
    p.Point2 = ObjectPointAt(11, 1, 11, 2);
    p.Point3 = ObjectPointAt(1, 8, 1, 3);
    ASSERT_TRUE(SetElementPlane(p, nullptr));
    // The extents go into the one raster box, its minima to 0.
    p.Xmin = p.Ymin = p.Zmin = -3.0;
    ElementPlaneExtents(p);
    EXPECT_EQ(p.Xmin, 0.0);
    EXPECT_EQ(p.Ymin, 0.0);
    EXPECT_EQ(p.Zmin, 0.0);
    EXPECT_NEAR(p.Xmax, std::sqrt(200.0), 1e-9);
    EXPECT_NEAR(p.Ymax, 7.0, 1e-9);
    p.DeltaX = p.Xmax;
    p.DeltaY = p.Ymax;
    XYZcoordinates points;
    ASSERT_EQ(GenerateElement(ekPlane, p, nullptr, 1, points, nullptr), esDone);
    ASSERT_EQ(points.size(), 4u);
    // The grid's corners are the three points and the fourth corner of their rectangle.
    EXPECT_NEAR(points[0].X, 1, 1e-9);
    EXPECT_NEAR(points[2].X, 11, 1e-9);
    EXPECT_NEAR(points[2].Z, 11, 1e-9);
    EXPECT_NEAR(points[1].Y, 8, 1e-9);
    EXPECT_NEAR(points[3].X, 11, 1e-9);
    EXPECT_NEAR(points[3].Y, 8, 1e-9);
    // Without a plane nothing is made.
    TElementParameters none;
    EXPECT_EQ(GenerateElement(ekPlane, none, nullptr, 1, points, nullptr), esNothing);
}
