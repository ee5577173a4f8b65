/*
 * Tests TriangulateObject, which builds a triangle mesh for a body from its object points, its
 * point cloud or its polygons. It also tests the grid index that BuildTriangleGrid lays over the
 * mesh in one plane and that TriangleGridCell looks up. The helpers build bodies from rows of
 * number, X, Y, Z, or as seeded random terrain. Other helpers map a vertex back to its point and
 * collect the distinct vertices of a mesh. The tests check triangle counts, status codes, the mesh
 * extent and box corners, and progress reporting. They also check that a rebuilt mesh drops its
 * old grid and that each grid cell lists every triangle covering a position inside it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "BodyFixtures.h"
#include "Bodies.h"
#include "Delaunay.h"
#include "FakeServices.h"
#include "Geometry.h"
#include "PlaneViews.h"
#include "Settings.h"
#include "Triangulation.h"

namespace {

// Each row is point number, X, Y, Z. The number is cast to int, and the points are added in row
// order.
std::unique_ptr<TBodyRecord> bodyWithPoints(const std::vector<std::array<double, 4>>& points)
{
    auto body = std::make_unique<TBodyRecord>();
    // The point list is created with the body as its owner before any point is added.
    body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
    for (const auto& p : points) {
        ObjectPointRecord r;
        SetObjectPoint(static_cast<int>(p[0]), r, p[1], p[2], p[3]);
        AddPointXYZ(*body->Points, r);
    }
    return body;
}

// Places count points uniformly in the square from (x0, y0) to (x0 + size, y0 + size), numbered 1
// to count. The height is 5·sin(x/7) + 3·cos(y/5), so Z varies smoothly.
std::unique_ptr<TBodyRecord> randomTerrain(unsigned seed, int count, double x0, double y0, double size)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<std::array<double, 4>> points;
    for (int i = 0; i < count; ++i) {
        const double x = x0 + size * u(rng), y = y0 + size * u(rng);
        points.push_back({double(i + 1), x, y, 5.0 * std::sin(x / 7.0) + 3.0 * std::cos(y / 5.0)});
    }
    return bodyWithPoints(points);
}

// The vertex's point: the one of the body's points at its X and Y.
const ObjectPointRecord* pointAt(const TBodyRecord& body, const Vector3& v)
{
    // Matches by exact X and Y, relying on the vertices carrying the points' coordinates
    // unchanged. Returns nullptr if no point matches.
    for (const ObjectPointRecord& p : body.Points->Points)
        if (p.X == v.X && p.Y == v.Y)
            return &p;
    return nullptr;
}

std::set<std::array<double, 3>> vertexSet(const TriangleData& mesh)
{
    // A set, so a corner shared by several triangles counts once. The two triangles of a square
    // give 4 entries.
    std::set<std::array<double, 3>> set;
    for (const TriangleRecord& t : mesh.Triangles)
        for (const Vector3& v : t.Vertices)
            set.insert({v.X, v.Y, v.Z});
    return set;
}

Vector2 inPlane(const Vector3& v, int plane)
{
    // XZ maps to (X, Z) and YZ to (Y, Z). Every other plane, vpElement included, falls back to (X,
    // Y).
    return plane == vpXZ ? Vector2{v.X, v.Z} : plane == vpYZ ? Vector2{v.Y, v.Z} : Vector2{v.X, v.Y};
}

}  // namespace

TEST(TriangulateObject, SquareOfFourPointsGivesTwoTrianglesCarryingThePointsZ)
{
    // Each point has a different Z, so a vertex that took the wrong point's height would be
    // caught.
    auto body = bodyWithPoints({{11, 0, 0, 0}, {12, 1, 0, 1}, {13, 1, 1, 2}, {14, 0, 1, 3}});
    int count = -5;
    // Passing nullptr for services is allowed and reports no progress.
    EXPECT_EQ(TriangulateObject(body.get(), TriangulateObjectPoints, count, nullptr), 0);
    ASSERT_EQ(count, 2);
    const TriangleData& mesh = body->Triangles;
    ASSERT_EQ(mesh.Triangles.size(), 2u);
    EXPECT_EQ(mesh.TriangleCount, 2);
    for (const TriangleRecord& t : mesh.Triangles) {
        for (const Vector3& v : t.Vertices) {
            const ObjectPointRecord* p = pointAt(*body, v);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(v.Z, p->Z) << "point " << p->PointNumber;
        }
        EXPECT_NEAR(Vector3Length(t.Normal), 1.0, 1e-12);
    }
    EXPECT_EQ(vertexSet(mesh).size(), 4u);
    EXPECT_EQ(mesh.MinPoint.X, 0.0);
    EXPECT_EQ(mesh.MinPoint.Z, 0.0);
    EXPECT_EQ(mesh.MaxPoint.Y, 1.0);
    EXPECT_EQ(mesh.MaxPoint.Z, 3.0);
    // Corners[6] must use the maximum Z of 3, so the box corners are rebuilt from the new extent.
    EXPECT_EQ(mesh.Corners[6].Z, 3.0);  // the box corners follow the new extent
    EXPECT_EQ(mesh.MeshStyle.Line.Color, LayoutSettings.TriangulationLine.Color);
    EXPECT_EQ(mesh.MeshStyle.Line.Show, 1);
}

TEST(TriangulateObject, PointCloudOfThreePointsGivesOneTriangleOverTheCloudsExtent)
{
    auto body = std::make_unique<TBodyRecord>();
    body->PointCloud = std::make_unique<TPointCloud>();
    TPointCloud& cloud = *body->PointCloud;
    cloud.CloudPoints = {{0, 2, 1, 5}, {0, 6, 1, -1}, {0, 4, 7, 3}, {0, 100, 100, 100}};
    // CloudCount limits which points are used, so the point at (100, 100, 100) may not become a
    // vertex.
    cloud.CloudCount = 3;  // the fourth is not in use
    UpdatePointCloudExtent(cloud);
    int count = 0;
    EXPECT_EQ(TriangulateObject(body.get(), TriangulatePointCloud, count, nullptr), 0);
    ASSERT_EQ(count, 1);
    std::set<std::array<double, 3>> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert({cloud.CloudPoints[i].X, cloud.CloudPoints[i].Y, cloud.CloudPoints[i].Z});
    EXPECT_EQ(vertexSet(body->Triangles), expected);
    // The mesh extent is copied from the cloud's extent field by field.
    for (auto [mesh, source] : {std::pair{body->Triangles.MinPoint, cloud.MinPoint},
                                std::pair{body->Triangles.MaxPoint, cloud.MaxPoint}}) {
        EXPECT_EQ(mesh.X, source.X);
        EXPECT_EQ(mesh.Y, source.Y);
        EXPECT_EQ(mesh.Z, source.Z);
    }
}

// The mesh of a cloud spans the cloud's extent also where a cloud point is no vertex: the second
// point at (5, 7) is dropped by the triangulation, yet its Z belongs to the extent.
TEST(TriangulateObject, CloudMeshSpansTheCloudsExtentBeyondItsVertices)
{
    auto body = std::make_unique<TBodyRecord>();
    body->PointCloud = std::make_unique<TPointCloud>();
    TPointCloud& cloud = *body->PointCloud;
    // The last two points share X and Y but differ in Z, so only one of them can become a vertex.
    cloud.CloudPoints = {{0, 0, 0, 0}, {0, 10, 0, 0}, {0, 5, 7, -2}, {0, 5, 7, 9}};
    cloud.CloudCount = 4;
    UpdatePointCloudExtent(cloud);
    int count = 0;
    ASSERT_EQ(TriangulateObject(body.get(), TriangulatePointCloud, count, nullptr), 0);
    ASSERT_EQ(count, 1);
    const TriangleData& mesh = body->Triangles;
    EXPECT_EQ(vertexSet(mesh).size(), 3u);
    EXPECT_EQ(mesh.MinPoint.Z, -2.0);
    EXPECT_EQ(mesh.MaxPoint.Z, 9.0);
    EXPECT_EQ(mesh.MaxPoint.X, 10.0);
    EXPECT_EQ(mesh.MaxPoint.Y, 7.0);
    EXPECT_EQ(mesh.Corners[6].Z, 9.0);  // the box corners follow it
}

TEST(TriangulateObject, PolygonVerticesGoInOnceAndMissingPointsAreSkipped)
{
    auto body = bodyWithPoints({{1, 0, 0, 1}, {2, 4, 0, 2}, {3, 4, 4, 3}, {4, 0, 4, 4}, {5, 2, 9, 5}, {6, 9, 9, 6}});
    body->Polygons = std::make_unique<TPolygonList>();
    auto add = [&](const QString& name, std::vector<int> numbers, int pointCount) {
        auto polygon = std::make_unique<TPolygonRecord>(0, body.get(), LayoutSettings.Polygon);
        polygon->Polygon = name;
        for (int n : numbers)
            AddPolygonPoint(*polygon, n);
        polygon->PointCount = pointCount;
        AddPolygon(*body->Polygons, std::move(polygon), false);
    };
    add("A", {1, 2, 3}, 3);
    // B has four numbers and a PointCount of 4. Point 77 is not in the body, so only 3, 4 and 1
    // can be used.
    add("B", {3, 4, 1, 77}, 4);  // shares 1 and 3; 77 does not exist
    add("C", {5, 6}, 2);         // two vertices: not used
    // PointCount 3 limits D to points 2, 3 and 4, so point 6 is never reached.
    add("D", {2, 3, 4, 6}, 3);   // only the first three are in use
    int count = 0;
    EXPECT_EQ(TriangulateObject(body.get(), TriangulatePolygons, count, nullptr), 0);
    // Two triangles over points 1 to 4. Points 5 and 6 appear only in C and past D's count, so
    // they are absent.
    EXPECT_EQ(count, 2);
    const std::set<std::array<double, 3>> expected{{0, 0, 1}, {4, 0, 2}, {4, 4, 3}, {0, 4, 4}};
    EXPECT_EQ(vertexSet(body->Triangles), expected);
}

TEST(TriangulateObject, LowestSourceBitDecides)
{
    auto body = bodyWithPoints({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 0, 1, 0}, {4, 1, 1, 0}});
    // The 3×3 grid cloud gives 9 points, which triangulate to 8 triangles (two per each of its
    // four cells).
    body->PointCloud = MakeGridCloud(3, 3, 1.0, 1.0, 10.0, 10.0, 0);
    int count = 0;
    // Object points are the lowest bit here and win, giving the square's 2 triangles. The status
    // is not checked.
    TriangulateObject(body.get(), TriangulateObjectPoints | TriangulatePointCloud, count, nullptr);
    EXPECT_EQ(count, 2);
    // Here the point cloud is the lowest bit and wins over polygons, giving 8.
    TriangulateObject(body.get(), TriangulatePointCloud | TriangulatePolygons, count, nullptr);
    EXPECT_EQ(count, 8);
}

TEST(TriangulateObject, NothingToTriangulateLeavesAnEmptyMesh)
{
    FakeServices services;
    auto body = bodyWithPoints({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 0, 1, 0}});
    int count = 0;
    // A one-triangle mesh is built first, so each failed request below is seen to clear it.
    ASSERT_EQ(TriangulateObject(body.get(), TriangulateObjectPoints, count, &services), 0);
    ASSERT_EQ(count, 1);

    struct Case {
        const char* name;
        uint8_t sources;
        int status;
    };
    for (const Case c : {Case{"missing cloud", TriangulatePointCloud, -1},
                         Case{"missing polygons", TriangulatePolygons, -1}, Case{"no kind", 0, -1}}) {
        // count is preset to 7, so each failing call must reset it to 0.
        count = 7;
        EXPECT_EQ(TriangulateObject(body.get(), c.sources, count, &services), c.status) << c.name;
        EXPECT_EQ(count, 0) << c.name;
        EXPECT_TRUE(body->Triangles.Triangles.empty()) << c.name;
        EXPECT_EQ(body->Triangles.TriangleCount, 0) << c.name;
        EXPECT_FALSE(services.progressVisible) << c.name;
    }
    count = 7;
    // A null body gives -1 and a zero count.
    EXPECT_EQ(TriangulateObject(nullptr, TriangulateObjectPoints, count, &services), -1);
    EXPECT_EQ(count, 0);

    // Fewer than three distinct points: no triangle.
    auto two = bodyWithPoints({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 0, 5}});
    EXPECT_EQ(TriangulateObject(two.get(), TriangulateObjectPoints, count, nullptr), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(two->Triangles.Triangles.empty());
}

TEST(TriangulateObject, ShowsProgressAndHidesTheBar)
{
    FakeServices services;
    auto body = randomTerrain(5, 2500, 0, 0, 100);
    int count = 0;
    EXPECT_EQ(TriangulateObject(body.get(), TriangulateObjectPoints, count, &services), 0);
    // For random points in the plane, a Delaunay triangulation has close to 2n triangles, so 2500
    // points give well over 4000.
    EXPECT_GT(count, 4000);
    EXPECT_FALSE(services.progressVisible);
    // The collection reports at points 0, 1000 and 2000.
    const auto& seen = services.progressPositions;
    // The positions are percentages of the 2500 points: 1000 points gives 40 and 2000 gives 80.
    for (int position : {0, 40, 80})
        EXPECT_NE(std::find(seen.begin(), seen.end(), position), seen.end()) << position;
}

TEST(TriangulateObject, ExtentIsTheNewMeshsOwn)
{
    // A fresh body's mesh extent starts at the origin, and an earlier mesh lay elsewhere: neither
    // may widen the extent of points far from both.
    auto body = bodyWithPoints({{1, 500000, 5400000, 100}, {2, 500010, 5400000, 101}, {3, 500000, 5400010, 102}});
    // A stale X extent from -50 to 50 is planted. It must not widen the new extent around 500000.
    body->Triangles.MinPoint.X = -50;
    body->Triangles.MaxPoint.X = 50;
    int count = 0;
    TriangulateObject(body.get(), TriangulateObjectPoints, count, nullptr);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(body->Triangles.MinPoint.X, 500000);
    EXPECT_EQ(body->Triangles.MinPoint.Y, 5400000);
    EXPECT_EQ(body->Triangles.MinPoint.Z, 100);
    EXPECT_EQ(body->Triangles.MaxPoint.X, 500010);
    EXPECT_EQ(body->Triangles.MaxPoint.Y, 5400010);
    EXPECT_EQ(body->Triangles.MaxPoint.Z, 102);
}

TEST(TriangulateObject, RebuildingTheMeshDropsItsGrid)
{
    auto body = randomTerrain(1, 50, 0, 0, 10);
    int count = 0, cells = 0;
    TriangulateObject(body.get(), TriangulateObjectPoints, count, nullptr);
    body->Triangles.GridCellWidth = body->Triangles.GridCellHeight = 2.0;
    // Grid of 2-unit cells over the 10-unit terrain. The cell at (5, 5) must exist before the
    // rebuild.
    BuildTriangleGrid(vpXY, body.get(), cells);
    ASSERT_GT(cells, 0);
    int column = 0, row = 0;
    ASSERT_TRUE(TriangleGridCell(body->Triangles, column, row, 5, 5));

    // A smaller mesh: the old cells list triangles that no longer exist.
    body->Points->Points.resize(5);
    body->Points->Count = 5;
    // The point index is invalidated after the list was cut directly, so the triangulation uses
    // only the 5 remaining points.
    body->Points->InvalidatePointIndex();
    TriangulateObject(body.get(), TriangulateObjectPoints, count, nullptr);
    EXPECT_FALSE(body->Triangles.GridAllocated);
    EXPECT_TRUE(body->Triangles.TriangleGrid.empty());
    // Even the mesh's own minimum corner is no longer found, because the grid is gone.
    EXPECT_FALSE(TriangleGridCell(body->Triangles, column, row, body->Triangles.MinPoint.X,
                                  body->Triangles.MinPoint.Y));
}

// ---- grid index ----

TEST(TriangleGrid, TenByTenMeshWithFiveUnitCells)
{
    auto body = bodyWithPoints({{1, 0, 0, 0}, {2, 10, 0, 0}, {3, 10, 10, 0}, {4, 0, 10, 0}});
    int count = 0, cells = 0;
    TriangulateObject(body.get(), TriangulateObjectPoints, count, nullptr);
    TriangleData& mesh = body->Triangles;
    mesh.GridCellWidth = mesh.GridCellHeight = 5.0;
    BuildTriangleGrid(vpXY, body.get(), cells);
    // The extent 0 to 10 with 5-unit cells gives 10/5 + 1 = 3 columns and rows. The extra column
    // and row hold the far edge x = 10 or y = 10.
    EXPECT_EQ(cells, 9);
    EXPECT_TRUE(mesh.GridAllocated);
    EXPECT_EQ(mesh.GridRows, 3);
    EXPECT_EQ(mesh.GridColumns, 3);
    ASSERT_EQ(mesh.TriangleGrid.size(), 3u);
    ASSERT_EQ(mesh.TriangleGrid[0].size(), 3u);

    struct Case {
        double x, y;
        bool inside;
        int column, row;
    };
    // The cell is (coordinate - minimum) / size rounded down. So (4.999, 5) lies in column 0, row
    // 1, and (10, 10) lies in the edge cell (2, 2).
    for (const Case c : {Case{10, 10, true, 2, 2}, Case{0, 0, true, 0, 0}, Case{4.999, 5, true, 0, 1},
                         Case{7.5, 2.5, true, 1, 0}}) {
        int column = -1, row = -1;
        EXPECT_EQ(TriangleGridCell(mesh, column, row, c.x, c.y), c.inside) << c.x << ", " << c.y;
        EXPECT_EQ(column, c.column) << c.x << ", " << c.y;
        EXPECT_EQ(row, c.row) << c.x << ", " << c.y;
    }
    for (const auto& [x, y] :
         {std::pair{-1e-9, 5.0}, std::pair{10.000001, 5.0}, std::pair{5.0, -0.1}, std::pair{5.0, 11.0}}) {
        int column = -1, row = -1;
        EXPECT_FALSE(TriangleGridCell(mesh, column, row, x, y)) << x << ", " << y;
    }
    // Every cell of the square holds at least one of its two triangles, each cell's list once each.
    for (const auto& gridRow : mesh.TriangleGrid)
        for (const TQuadPoints& cell : gridRow) {
            // Count must match the list, each cell of the square lists at least one triangle, and
            // no cell lists a triangle twice.
            EXPECT_EQ(cell.Count, static_cast<int>(cell.Indexes.size()));
            EXPECT_GE(cell.Count, 1);
            EXPECT_EQ(std::set<int>(cell.Indexes.begin(), cell.Indexes.end()).size(), cell.Indexes.size());
        }
}

// The old registration depended on triangle order and missed cells that a triangle crosses without
// a vertex in them or a cell corner inside it: a thin triangle through the middle of cell (1, 0).
TEST(TriangleGrid, ThinTriangleIsListedInEveryCellItCrossesWhateverTheOrder)
{
    auto body = std::make_unique<TBodyRecord>();
    // The triangles are set directly on a body without points. The extent and cell size are filled
    // in by hand below.
    TriangleData& mesh = body->Triangles;
    const std::vector<std::array<Vector3, 3>> triangles = {
        {Vector3{0.1, 0.5, 0}, Vector3{2.9, 0.6, 0}, Vector3{0.1, 0.7, 0}},  // thin, across row 0
        {Vector3{0, 0, 0}, Vector3{3, 3, 0}, Vector3{0, 3, 0}},              // large, sets corners
    };
    for (bool reversed : {false, true}) {
        mesh.Triangles.clear();
        for (const auto& v : triangles) {
            TriangleRecord t;
            t.Vertices = v;
            mesh.Triangles.push_back(t);
        }
        if (reversed)
            std::reverse(mesh.Triangles.begin(), mesh.Triangles.end());
        // The index of the thin triangle depends on the order, so it is recomputed on each pass.
        const int thin = reversed ? 1 : 0;
        mesh.TriangleCount = 2;
        mesh.MinPoint.X = mesh.MinPoint.Y = 0;
        mesh.MaxPoint.X = mesh.MaxPoint.Y = 3;
        mesh.GridCellWidth = mesh.GridCellHeight = 1.0;
        int cells = 0;
        BuildTriangleGrid(vpXY, body.get(), cells);
        // The extent 0 to 3 with unit cells gives 3/1 + 1 = 4 columns and 4 rows.
        ASSERT_EQ(cells, 16);  // 0 .. 3 with unit cells: four columns and rows
        for (int column : {0, 1, 2}) {
            // TriangleGrid is indexed [row][column]. The thin triangle spans x from 0.1 to 2.9 in
            // row 0, so columns 0 to 2 must all list it.
            const auto& indexes = mesh.TriangleGrid[0][static_cast<size_t>(column)].Indexes;
            EXPECT_NE(std::find(indexes.begin(), indexes.end(), thin), indexes.end())
                << "column " << column << (reversed ? " reversed" : "");
        }
        // Not in cells it does not touch.
        const auto& above = mesh.TriangleGrid[1][1].Indexes;
        EXPECT_EQ(std::find(above.begin(), above.end(), thin), above.end());
    }
}

// Whatever position a look-up tests, every triangle that PointInTriangle2D accepts there is listed
// in the position's cell: the grid finds what a search of the whole list finds.
TEST(TriangleGrid, CellsHoldEveryTriangleFoundAtTheirPositions)
{
    struct Case {
        const char* name;
        int plane;
        double cell;
    };
    // Cell heights are 1.5 times the widths, so cells are not square. The sizes range from many
    // tiny cells to a few cells wider than a fifth of the terrain.
    for (const Case c : {Case{"XY fine", vpXY, 0.7}, Case{"XY coarse", vpXY, 9.0}, Case{"XY narrow", vpXY, 0.05},
                         Case{"XZ", vpXZ, 1.3}, Case{"YZ", vpYZ, 2.1}, Case{"element", vpElement, 1.0}}) {
        auto body = randomTerrain(11, 300, 1000, 2000, 40);
        int count = 0, cells = 0;
        TriangulateObject(body.get(), TriangulateObjectPoints, count, nullptr);
        TriangleData& mesh = body->Triangles;
        if (c.plane == vpXZ || c.plane == vpYZ) {
            // Stand the terrain up into the plane.
            for (TriangleRecord& t : mesh.Triangles)
                for (Vector3& v : t.Vertices)
                    v = c.plane == vpXZ ? Vector3{v.X, v.Z, v.Y} : Vector3{v.Z, v.X, v.Y};
            // The extent is swapped the same way as the vertices: Y with Z, and then X with Y for
            // YZ, which gives (Z, X, Y).
            std::swap(mesh.MinPoint.Y, mesh.MinPoint.Z);
            std::swap(mesh.MaxPoint.Y, mesh.MaxPoint.Z);
            if (c.plane == vpYZ) {
                std::swap(mesh.MinPoint.X, mesh.MinPoint.Y);
                std::swap(mesh.MaxPoint.X, mesh.MaxPoint.Y);
            }
        }
        mesh.GridCellWidth = c.cell;
        mesh.GridCellHeight = c.cell * 1.5;
        BuildTriangleGrid(static_cast<uint8_t>(c.plane), body.get(), cells);
        ASSERT_GT(cells, 0) << c.name;

        ImagePointRecord l2, h2;
        // The extent corners in plane coordinates bound the sampled positions.
        ObjectPointToPlanePoint(mesh.MinPoint, c.plane, l2);
        ObjectPointToPlanePoint(mesh.MaxPoint, c.plane, h2);
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        int found = 0;
        for (int i = 0; i < 3000; ++i) {
            const Vector2 p{l2.X + (h2.X - l2.X) * u(rng), l2.Y + (h2.Y - l2.Y) * u(rng)};
            int column = 0, row = 0;
            // Every sampled position lies inside the extent, so it must map to a cell.
            ASSERT_TRUE(TriangleGridCell(mesh, column, row, p.X, p.Y, static_cast<uint8_t>(c.plane))) << c.name;
            const auto& indexes = mesh.TriangleGrid[static_cast<size_t>(row)][static_cast<size_t>(column)].Indexes;
            // Brute-force search of every triangle, to compare against the cell's list.
            for (size_t t = 0; t < mesh.Triangles.size(); ++t) {
                const auto& v = mesh.Triangles[t].Vertices;
                if (!PointInTriangle2D(p, inPlane(v[0], c.plane), inPlane(v[1], c.plane), inPlane(v[2], c.plane)))
                    continue;
                ++found;
                EXPECT_NE(std::find(indexes.begin(), indexes.end(), static_cast<int>(t)), indexes.end())
                    << c.name << ": triangle " << t << " at " << p.X << ", " << p.Y;
            }
        }
        // More than 2500 hits out of 3000 samples show that most samples fell inside triangles, so
        // the check is not vacuous.
        EXPECT_GT(found, 2500) << c.name;
    }
}

TEST(TriangleGrid, UnusableSettingsBuildNoGridAndKeepTheOldOne)
{
    auto body = bodyWithPoints({{1, 0, 0, 0}, {2, 10, 0, 0}, {3, 10, 10, 0}, {4, 0, 10, 0}});
    int count = 0, cells = 0;
    TriangulateObject(body.get(), TriangulateObjectPoints, count, nullptr);
    TriangleData& mesh = body->Triangles;
    mesh.GridCellWidth = mesh.GridCellHeight = 5.0;
    BuildTriangleGrid(vpXY, body.get(), cells);
    // A working 3×3 grid is built first, so each refused setting is seen to keep it.
    ASSERT_EQ(cells, 9);

    struct Case {
        const char* name;
        double width, height;
        uint8_t plane;
    };
    for (const Case c : {Case{"zero width", 0.0, 5.0, vpXY}, Case{"negative height", 5.0, -1.0, vpXY},
                         Case{"not a number", std::nan(""), 5.0, vpXY}, Case{"far too many cells", 1e-7, 1e-7, vpXY},
                         Case{"unknown plane", 5.0, 5.0, 4}}) {
        mesh.GridCellWidth = c.width;
        mesh.GridCellHeight = c.height;
        cells = 7;
        BuildTriangleGrid(c.plane, body.get(), cells);
        // Each refused call reports 0 cells, yet leaves the earlier 3-row grid allocated.
        EXPECT_EQ(cells, 0) << c.name;
        EXPECT_TRUE(mesh.GridAllocated) << c.name;
        EXPECT_EQ(mesh.GridRows, 3) << c.name;
        EXPECT_EQ(mesh.TriangleGrid.size(), 3u) << c.name;
    }
    int column = 0, row = 0;
    // A zero cell width makes the look-up fail even though the grid is still allocated.
    mesh.GridCellWidth = 0.0;
    EXPECT_FALSE(TriangleGridCell(mesh, column, row, 5, 5));

    cells = 7;
    // A null body gives 0 cells.
    BuildTriangleGrid(vpXY, nullptr, cells);
    EXPECT_EQ(cells, 0);
    TBodyRecord empty;
    empty.Triangles.GridCellWidth = empty.Triangles.GridCellHeight = 1.0;
    // A body with no triangles gives 0 cells, and no grid is allocated even though the cell sizes
    // are valid.
    BuildTriangleGrid(vpXY, &empty, cells);
    EXPECT_EQ(cells, 0);
    EXPECT_FALSE(empty.Triangles.GridAllocated);
}
