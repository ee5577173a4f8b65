// Point clouds from rasters monoplotted onto a mesh: which positions are visited and how the array is
// sized, hits against the plain first-hit search through the whole list, misses, colours, progress
// by rows, refused rasters, aborts that give the target its earlier cloud back, and the run as the
// frame starts it (target made by name, project marked modified).

#include "PointCloudRaster.h"

#include "Bodies.h"
#include "Geometry.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "MonoPlotting.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "TmcmImage.h"
#include "Transform2D.h"
#include "Triangulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// A nadir image 100 above Z = 0 with c = 10: pixel (x, y) is the image point (x, y) mm, about ten
// object units on the ground. Its 16 x 16 picture encodes the position in each pixel's colour.
std::unique_ptr<TImageRecord> rasterNadirImage()
{
    auto image = std::make_unique<TImageRecord>();
    SetImageRecordDefaults(*image);
    ImageParameterSet& S = image->Orientation;
    // With the camera 100 above Z = 0 and a principal distance of magnitude 10, the scale is 100 /
    // 10 = 10: an image point 1 mm from the principal point lands about 10 units from the origin
    // on the ground, and pixels left of the principal point land at negative X.
    S.Interior.Ck = -10.0;
    S.Exterior.X0 = 0.0;
    S.Exterior.Y0 = 0.0;
    S.Exterior.Z0 = 100.0;
    // Zero angles keep the image axes parallel to the object axes, which gives the straight-down
    // view the tests rely on.
    RotationMatrix(S.Exterior.RotationMatrix, 0, 0.0, 0.0, 0.0);
    image->Picture = std::make_unique<TmcmImage>(16, 16, IF_RGB24);
    // Each colour is 0x010000 + (y << 8) + x + 1; pixel (3, 2), for example, gives 0x010204. The
    // added 0x010000 and 1 keep every colour above 0, so a colour of 0 in a cloud point can only
    // mean that no colour was taken from the picture.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image->Picture->SetPixel(x, y, TColor(0x010000u + (y << 8) + x + 1));
    return image;
}

// A 5 x 5 raster over the nadir image and the surface, into the named target.
TPointCloudRun smallRun(bool object, TImageRecord* picture, TBodyRecord* surface, const QString& target)
{
    // Upper bounds are never visited, so 0 to 4 in steps of 1 covers columns and rows 0 to 3 for
    // both kinds of raster, and a completed run holds 4 x 4 = 16 points, as the frame-run tests
    // expect.
    TPointCloudRun run;
    run.ObjectRaster = object;
    run.Image = {0, 4, 0, 4, 1, 1};
    run.Object = {0.0, 4.0, 0.0, 4.0, 1.0, 1.0};
    run.Picture = picture;
    run.Surface = surface;
    run.TargetName = target;
    return run;
}

// TriangleCount is reset to the vector's size after every push, so the two never disagree.
void rasterAddTriangle(TriangleData& mesh, Vector3 a, Vector3 b, Vector3 c)
{
    TriangleRecord t;
    t.Vertices = {a, b, c};
    mesh.Triangles.push_back(t);
    mesh.TriangleCount = int(mesh.Triangles.size());
}

// Two triangles over the rectangle [x0, x1] x [y0, y1] at height z.
void rasterAddRectangle(TriangleData& mesh, double x0, double x1, double y0, double y1, double z)
{
    // Both triangles share the diagonal from (x0, y0) to (x1, y1). The normals are recomputed only
    // once the second triangle is in the mesh.
    rasterAddTriangle(mesh, {x0, y0, z}, {x1, y0, z}, {x1, y1, z});
    rasterAddTriangle(mesh, {x0, y0, z}, {x1, y1, z}, {x0, y1, z});
    UpdateTriangleNormals(mesh);
}

// A flat rectangle at height z, 0 by default, as a body that holds triangles and no point list.
std::unique_ptr<TBodyRecord> rasterSurface(double x0, double x1, double y0, double y1, double z = 0.0)
{
    auto body = std::make_unique<TBodyRecord>();
    rasterAddRectangle(body->Triangles, x0, x1, y0, y1, z);
    return body;
}

// A Delaunay terrain of random points with a tilted sheet over part of it listed first, so that the
// first triangle in the list and the nearest one differ.
std::unique_ptr<TBodyRecord> rasterTerrain(int points, unsigned seed)
{
    auto body = std::make_unique<TBodyRecord>();
    body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
    // A fixed seed makes the terrain, and so every expected hit, the same on each run.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-60.0, 60.0);
    for (int i = 0; i < points; ++i) {
        ObjectPointRecord p;
        const double x = u(rng), y = u(rng);
        // Heights follow 5 sin(x / 9) cos(y / 13), so the terrain stays between -5 and 5, well
        // below the sheet's heights of 20 to 40.
        SetObjectPoint(i + 1, p, x, y, 5.0 * std::sin(x / 9.0) * std::cos(y / 13.0));
        body->Points->Points.push_back(p);
    }
    body->Points->Count = points;
    // The points were pushed straight into the vector, so the count is set by hand and the point
    // index is invalidated before the triangulation reads the list.
    body->Points->InvalidatePointIndex();
    int count = 0;
    TriangulateObject(body.get(), TriangulateObjectPoints, count, nullptr);
    TriangleList sheet;
    TriangleData extra;
    // The two sheet triangles share the edge from (-20, -25, 30) to (0, 40, 25). Together they
    // span X from -55 to 35 and Y from -25 to 40, inside the terrain's ±60.
    rasterAddTriangle(extra, {-20, -25, 30}, {35, -10, 20}, {0, 40, 25});
    rasterAddTriangle(extra, {-20, -25, 30}, {-55, 10, 40}, {0, 40, 25});
    UpdateTriangleNormals(extra);
    TriangleList& list = body->Triangles.Triangles;
    // Inserting the sheet at the middle of the list leaves terrain triangles both before and after
    // it. Under the sheet, the first triangle in list order is therefore sometimes terrain and
    // sometimes sheet, so a first-in-list search and a highest-surface search give different
    // answers.
    list.insert(list.begin() + long(list.size() / 2), extra.Triangles.begin(), extra.Triangles.end());
    body->Triangles.TriangleCount = int(list.size());
    return body;
}

// The plain rule: the first triangle of the whole list whose plane the vertical line meets inside it.
bool rasterPlainVerticalHit(const TriangleList& triangles, double x, double y, Vector3& hit)
{
    // Each triangle's plane is cut by the vertical line through (x, y, 0) and (x, y, 100). The cut
    // counts only if it lies inside that triangle, and the first such triangle in list order wins
    // even if a later one lies higher.
    for (const TriangleRecord& t : triangles) {
        Vector3 X;
        if (IntersectLinePlane3Points(t.Vertices[0], t.Vertices[1], t.Vertices[2], {x, y, 0.0}, {x, y, 100.0}, X) &&
            PointInTriangle3D(X, t.Vertices[0], t.Vertices[1], t.Vertices[2])) {
            hit = X;
            return true;
        }
    }
    return false;
}

// Records each reported percent and answers the abort query. The first report is 0, before any
// row, so abortAfterRow = 2 confirms the abort once percents holds three entries: 0 and two rows.
struct RasterRecorder {
    std::vector<int> percents;
    int abortAfterRow = -1;  // rows done when the abort is confirmed; -1 never
    TRasterRunHooks hooks()
    {
        return {[this](int p) { percents.push_back(p); },
                [this] { return abortAfterRow >= 0 && int(percents.size()) - 1 == abortAfterRow; }};
    }
};

TEST(PointCloudRaster, ImageRasterVisitsBelowTheUpperBoundsIntoTheSizedArray)
{
    const auto image = rasterNadirImage();
    // A plane of ±500 covers every position of these rasters: at most 11 pixels, or about 110
    // units, so every visited position hits.
    const auto surface = rasterSurface(-500, 500, -500, 500);
    struct Case {
        const char* name;
        TImageRaster raster;
        std::int64_t array;
        std::vector<int> xs, ys;
    };
    // Each case gives the array size ImageRasterShownCount reports and the columns and rows
    // visited. The array can be larger than the visited count, e.g. 121 slots for 9 x 9 = 81
    // points, and max below min visits no column at all.
    const Case cases[] = {
        {"0..9 step 1 visits 0..8 with 11 per row", {0, 9, 0, 9, 1, 1}, 121, {0, 1, 2, 3, 4, 5, 6, 7, 8},
         {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"steps of 3 and 4", {0, 9, 2, 11, 3, 4}, 4 * 3, {0, 3, 6}, {2, 6, 10}},
        {"a single column", {5, 6, -2, 1, 1, 2}, 3 * 3, {5}, {-2, 0}},
        {"max below min visits nothing", {4, 2, 0, 3, 1, 1}, 0, {}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImageRasterShownCount(c.raster), c.array);
        TBodyRecord target;
        // Empty hooks give no progress reports and no abort.
        ASSERT_EQ(MonoplotImageRaster(image.get(), c.raster, &target, surface.get(), {}), RasterDone);
        ASSERT_TRUE(target.PointCloud);
        const TPointCloud& cloud = *target.PointCloud;
        // The cloud's array has the reported size, while CloudCount counts only the positions
        // actually visited.
        EXPECT_EQ(std::int64_t(cloud.CloudPoints.size()), c.array);
        EXPECT_EQ(cloud.CloudCount, int(c.xs.size() * c.ys.size()));
        EXPECT_EQ(cloud.PointCloudFormat, 2);
        EXPECT_EQ(cloud.CloudModified, 1);
        // Points fill the array from its start, row by row with x fastest. Each expected value
        // runs the pixel through the inverse of ImageToPixel into image coordinates, then
        // monoplots it on the same triangles.
        size_t k = 0;
        for (int y : c.ys)
            for (int x : c.xs) {
                ImagePointRecord pixel, P;
                SetImagePointXY(pixel, x, y);
                TransformPointAffineInverse(pixel, P, image->Orientation.ImageToPixel);
                ObjectPointRecord Q;
                // MonoplotOnTriangles returns 0 for a hit.
                ASSERT_EQ(MonoplotOnTriangles(P, image.get(), surface->Triangles, false, Q), 0);
                ASSERT_LT(k, cloud.CloudPoints.size());
                const PointCloudPoint& p = cloud.CloudPoints[k++];
                EXPECT_DOUBLE_EQ(p.X, Q.X) << x << ", " << y;
                EXPECT_DOUBLE_EQ(p.Y, Q.Y) << x << ", " << y;
                EXPECT_DOUBLE_EQ(p.Z, Q.Z);
            }
    }
}

TEST(PointCloudRaster, ImageRasterMissesStayAtTheOriginAndColoursComeFromInsideThePicture)
{
    const auto image = rasterNadirImage();
    // Only X >= 0 is covered: pixels left of the principal point miss.
    const auto surface = rasterSurface(0, 500, -500, 500);
    TBodyRecord target;
    // Columns -3 to 2 and rows 14 to 17 give 6 x 4 = 24 positions. Rows 16 and 17 lie past the
    // 16-row picture, and negative columns lie left of it.
    ASSERT_EQ(MonoplotImageRaster(image.get(), {-3, 3, 14, 18, 1, 1}, &target, surface.get(), {}), RasterDone);
    const TPointCloud& cloud = *target.PointCloud;
    ASSERT_EQ(cloud.CloudCount, 6 * 4);
    int hits = 0, misses = 0;
    size_t k = 0;
    for (int y = 14; y < 18; ++y)
        for (int x = -3; x < 3; ++x) {
            ImagePointRecord pixel, P;
            SetImagePointXY(pixel, x, y);
            TransformPointAffineInverse(pixel, P, image->Orientation.ImageToPixel);
            ObjectPointRecord Q;
            const bool hit = MonoplotOnTriangles(P, image.get(), surface->Triangles, false, Q) == 0;
            const PointCloudPoint& p = cloud.CloudPoints[k++];
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            // A miss leaves its slot at the origin with colour 0.
            if (!hit) {
                ++misses;
                EXPECT_EQ(p.X, 0.0);
                EXPECT_EQ(p.Y, 0.0);
                EXPECT_EQ(p.Z, 0.0);
                EXPECT_EQ(p.Color, 0u);
                continue;
            }
            ++hits;
            EXPECT_DOUBLE_EQ(p.X, Q.X);
            // A hit takes its colour from the picture only where the pixel exists (x >= 0 and y <
            // 16). A hit past the picture's edge still gets its coordinates but colour 0.
            const bool inside = x >= 0 && y < 16;
            EXPECT_EQ(p.Color, inside ? image->Picture->Pixel(x, y) : 0u);
        }
    EXPECT_GT(hits, 0);
    EXPECT_GT(misses, 0);
}

TEST(PointCloudRaster, ImageRasterMatchesThePlainFirstHitOnATerrainWithAnOverlappingSheet)
{
    auto image = rasterNadirImage();
    // 400 random points give a mesh of more than 500 triangles, the sheet included.
    const auto terrain = rasterTerrain(400, 7);
    ASSERT_GT(terrain->Triangles.Triangles.size(), 500u);
    TBodyRecord target;
    const TImageRaster raster{-7, 7, -7, 7, 1, 1};
    ASSERT_EQ(MonoplotImageRaster(image.get(), raster, &target, terrain.get(), {}), RasterDone);
    size_t k = 0;
    int hits = 0;
    for (int y = -7; y < 7; ++y)
        for (int x = -7; x < 7; ++x) {
            ImagePointRecord pixel, P;
            SetImagePointXY(pixel, x, y);
            TransformPointAffineInverse(pixel, P, image->Orientation.ImageToPixel);
            ObjectPointRecord Q;
            hits += MonoplotOnTriangles(P, image.get(), terrain->Triangles, false, Q) == 0;
            const PointCloudPoint& p = target.PointCloud->CloudPoints[k++];
            // Exact equality: the raster must agree bit for bit with a monoplot on the whole
            // triangle list, including where the sheet overlaps the terrain. Positions near ±70
            // units fall past the terrain's ±60, so only more than 100 of the 196 positions are
            // required to hit.
            EXPECT_EQ(p.X, Q.X) << x << ", " << y;
            EXPECT_EQ(p.Z, Q.Z) << x << ", " << y;
        }
    EXPECT_GT(hits, 100);
}

TEST(PointCloudRaster, ObjectRasterFindsTheFirstTriangleOfTheListThroughTheGrid)
{
    const auto image = rasterNadirImage();
    struct Case {
        const char* name;
        std::unique_ptr<TBodyRecord> surface;
        TObjectRaster raster;
    };
    std::vector<Case> cases;
    // Terrain points lie within ±60, so a raster reaching ±70 by ±66 runs past the mesh and gives
    // misses as well as hits.
    cases.push_back({"terrain with a sheet listed in the middle, beyond its extent too", rasterTerrain(600, 3),
                     {-70.0, 70.0, -66.0, 66.0, 1.7, 2.3}});
    // The lower plane listed first wins where both cover the position.
    auto stacked = rasterSurface(0, 10, 0, 10, 1.0);
    // The z = 9 rectangle overlaps the z = 1 one from 5 to 10 on both axes. There the lower
    // rectangle must still be returned, because it comes first in the list.
    rasterAddRectangle(stacked->Triangles, 5, 20, 5, 20, 9.0);
    cases.push_back({"stacked planes", std::move(stacked), {-1.0, 22.0, -1.0, 22.0, 0.5, 0.5}});
    // Positions on shared edges and just outside the corners (within the test's tolerance).
    cases.push_back({"edges and corners", rasterSurface(0, 8, 0, 8, 2.0), {-0.51, 8.6, -0.51, 8.6, 0.05, 0.05}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBodyRecord target;
        ASSERT_EQ(MonoplotObjectRaster(image.get(), c.raster, c.surface.get(), {}, &target), RasterDone);
        const TPointCloud& cloud = *target.PointCloud;
        // The cloud is read as columns x rows in row-major order, using the counts the object
        // raster helpers report.
        const std::int64_t columns = ObjectRasterColumns(c.raster), rows = ObjectRasterRows(c.raster);
        ASSERT_EQ(cloud.CloudCount, int(columns * rows));
        int hits = 0, misses = 0;
        for (std::int64_t r = 0; r < rows; ++r)
            for (std::int64_t col = 0; col < columns; ++col) {
                const double X = c.raster.XMin + double(col) * c.raster.DX;
                const double Y = c.raster.YMin + double(r) * c.raster.DY;
                Vector3 expected;
                const bool hit = rasterPlainVerticalHit(c.surface->Triangles.Triangles, X, Y, expected);
                hits += hit;
                misses += !hit;
                const PointCloudPoint& p = cloud.CloudPoints[size_t(r * columns + col)];
                if (!hit)
                    expected = Vector3{0.0, 0.0, 0.0};
                EXPECT_EQ(p.X, expected.X) << X << ", " << Y;
                EXPECT_EQ(p.Y, expected.Y) << X << ", " << Y;
                EXPECT_EQ(p.Z, expected.Z) << X << ", " << Y;
                // The object raster takes no colour from the picture, so every point's colour is
                // 0.
                EXPECT_EQ(p.Color, 0u);
            }
        EXPECT_GT(hits, 0);
        EXPECT_GT(misses, 0);
    }
}

TEST(PointCloudRaster, ProgressCountsRowsDoneWhereverTheRasterLies)
{
    const auto image = rasterNadirImage();
    const auto surface = rasterSurface(-500, 500, -500, 500);
    struct Case {
        const char* name;
        bool object;
        TImageRaster image;
        TObjectRaster world;
        std::vector<int> percents;
    };
    // Percents are rows done over all rows, truncated, after a first report of 0. Four rows give
    // 0, 25, 50, 75, 100; three give 0, 33, 66, 100. Object rows -2 and -1, or -9 and -7, are two
    // rows each, so 0, 50, 100. Where the rows lie does not change the numbers.
    const Case cases[] = {
        {"image rows ending at 0", false, {0, 2, -4, 0, 1, 1}, {}, {0, 25, 50, 75, 100}},
        {"image rows far from 0", false, {0, 2, 100, 103, 1, 1}, {}, {0, 33, 66, 100}},
        {"object rows ending at 0", true, {}, {0.0, 1.0, -2.0, 0.0, 0.5, 1.0}, {0, 50, 100}},
        {"object rows below 0", true, {}, {0.0, 1.0, -9.0, -5.0, 0.5, 2.0}, {0, 50, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterRecorder recorder;
        TBodyRecord target;
        const int status = c.object ? MonoplotObjectRaster(image.get(), c.world, surface.get(), recorder.hooks(), &target)
                                    : MonoplotImageRaster(image.get(), c.image, &target, surface.get(), recorder.hooks());
        EXPECT_EQ(status, RasterDone);
        EXPECT_EQ(recorder.percents, c.percents);
    }
}

TEST(PointCloudRaster, RefusedRastersAllocateNothingAndLeaveTheTargetAlone)
{
    const auto image = rasterNadirImage();
    const auto surface = rasterSurface(-500, 500, -500, 500);
    struct Case {
        const char* name;
        bool object;
        TImageRaster image;
        TObjectRaster world;
        TRasterCheck check;
    };
    // A zero or negative step in either direction is BadStep. Spans with too many positions are
    // TooLarge: 1 << 20 per axis is about 10^12 positions, the full int range spans 2 x 2147483647
    // per axis, and 100 / 1e-3 is about 10^5 per axis.
    const Case cases[] = {
        {"image step 0", false, {0, 9, 0, 9, 0, 1}, {}, TRasterCheck::BadStep},
        {"image step below 0", false, {0, 9, 0, 9, 1, -2}, {}, TRasterCheck::BadStep},
        {"image raster too large", false, {0, 1 << 20, 0, 1 << 20, 1, 1}, {}, TRasterCheck::TooLarge},
        {"image raster over the whole integer range", false, {-2147483647, 2147483647, -2147483647, 2147483647, 1, 1}, {},
         TRasterCheck::TooLarge},
        {"object step 0", true, {}, {0.0, 10.0, 0.0, 10.0, 0.0, 1.0}, TRasterCheck::BadStep},
        {"object step below 0", true, {}, {0.0, 10.0, 0.0, 10.0, 1.0, -1.0}, TRasterCheck::BadStep},
        {"object step 1e-30", true, {}, {0.0, 10.0, 0.0, 10.0, 1e-30, 1.0}, TRasterCheck::TooLarge},
        {"object steps 1e-3 on a side of 100", true, {}, {0.0, 100.0, 0.0, 100.0, 1e-3, 1e-3}, TRasterCheck::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // size starts at -1, so the check is seen to set it; every refused raster reports 0.
        std::int64_t size = -1;
        EXPECT_EQ(c.object ? CheckObjectRaster(c.world, size) : CheckImageRaster(c.image, size), c.check);
        EXPECT_EQ(size, 0);
        // Each refusal has a non-empty message of its own.
        EXPECT_FALSE(RasterCheckMessage(c.check).isEmpty());

        TBodyRecord target;
        RasterRecorder recorder;
        const int status = c.object ? MonoplotObjectRaster(image.get(), c.world, surface.get(), recorder.hooks(), &target)
                                    : MonoplotImageRaster(image.get(), c.image, &target, surface.get(), recorder.hooks());
        // A refused run reports no progress at all and puts no cloud into the target.
        EXPECT_EQ(status, RasterRefused);
        EXPECT_FALSE(target.PointCloud);
        EXPECT_TRUE(recorder.percents.empty());

        // Through the frame's run: a message, and no object made for the name.
        TBodyStructure objects;
        TPointCloudRun run;
        run.ObjectRaster = c.object;
        run.Image = c.image;
        run.Object = c.world;
        run.Picture = image.get();
        run.Surface = surface.get();
        run.TargetName = QStringLiteral("Cloud");
        TBodyRecord* made = nullptr;
        QString message;
        EXPECT_EQ(RunPointCloudRaster(objects, run, recorder.hooks(), made, message), RasterRefused);
        EXPECT_EQ(message, RasterCheckMessage(c.check));
        EXPECT_EQ(objects.Count(), 0);
    }
    std::int64_t size = 0;
    // 10 / 0.01 + 1 = 1001 positions per axis, both ends counted in the size, is within the limit.
    EXPECT_EQ(CheckObjectRaster({0.0, 10.0, 0.0, 10.0, 0.01, 0.01}, size), TRasterCheck::Ok);
    EXPECT_EQ(size, 1001 * 1001);
}

TEST(PointCloudRaster, AnAbortGivesTheTargetItsEarlierCloudBack)
{
    const auto image = rasterNadirImage();
    const auto surface = rasterSurface(-500, 500, -500, 500);
    for (const bool object : {false, true}) {
        SCOPED_TRACE(object ? "object raster" : "image raster");
        TBodyRecord target;
        // The earlier cloud gets distinct values in its fields, so any change the run made to it
        // would show.
        target.PointCloud = std::make_unique<TPointCloud>();
        TPointCloud& old = *target.PointCloud;
        // The first member of each point is its colour, as the check of 12 for the second point
        // shows.
        old.CloudPoints = {{11, 1.0, 2.0, 3.0}, {12, 4.0, 5.0, 6.0}, {13, 7.0, 8.0, 9.0}};
        old.CloudCount = 3;
        old.PointCloudFormat = 1;
        old.PointCloudWidth = 3;
        old.PointCloudHeight = 1;
        old.PointCloud = QStringLiteral("old.dtm");
        // The pointer is kept to check that, afterwards, the target holds the very same cloud
        // object.
        const TPointCloud* before = target.PointCloud.get();

        RasterRecorder recorder;
        // The abort comes after two of the five rows of either raster, mid-run.
        recorder.abortAfterRow = 2;
        const int status =
            object ? MonoplotObjectRaster(image.get(), {0.0, 5.0, 0.0, 5.0, 1.0, 1.0}, surface.get(), recorder.hooks(),
                                          &target)
                   : MonoplotImageRaster(image.get(), {0, 5, 0, 5, 1, 1}, &target, surface.get(), recorder.hooks());
        EXPECT_EQ(status, RasterAborted);
        EXPECT_EQ(recorder.percents.size(), 3u);  // 0 and two rows
        ASSERT_EQ(target.PointCloud.get(), before);
        EXPECT_EQ(old.CloudCount, 3);
        ASSERT_EQ(old.CloudPoints.size(), 3u);
        EXPECT_EQ(old.CloudPoints[1].Color, 12u);
        EXPECT_EQ(old.CloudPoints[2].Z, 9.0);
        EXPECT_EQ(old.PointCloudFormat, 1);
        EXPECT_EQ(old.PointCloudWidth, 3);
        EXPECT_EQ(old.PointCloud, QStringLiteral("old.dtm"));

        TBodyRecord fresh;
        recorder = RasterRecorder{};
        recorder.abortAfterRow = 1;
        // This check runs the image raster in both passes of the loop.
        MonoplotImageRaster(image.get(), {0, 5, 0, 5, 1, 1}, &fresh, surface.get(), recorder.hooks());
        EXPECT_FALSE(fresh.PointCloud) << "a cloud made for the run goes again";
    }
}

TEST(PointCloudRaster, TheFramesRunMakesTheTargetMarksTheProjectAndKeepsAnAbortedTarget)
{
    ResetProgramState();
    const auto image = rasterNadirImage();
    const auto surface = rasterSurface(-500, 500, -500, 500);
    for (const bool object : {false, true}) {
        SCOPED_TRACE(object ? "object raster" : "image raster");
        // Each pass starts with a new project, so the Modified flag is seen fresh.
        CurrentProject = std::make_unique<TProjectParameters>();
        TBodyStructure objects;
        // Terrain exists beforehand, so a count of 2 below means exactly one object was made for
        // New cloud.
        TBodyRecord* existing = objects.NewBody(QStringLiteral("Terrain"));
        ASSERT_TRUE(existing);
        TPointCloudRun run = smallRun(object, image.get(), surface.get(), QStringLiteral("New cloud"));

        // Aborted: the object made before the run stays, without points, and the project is marked.
        RasterRecorder recorder;
        // One row is done, then the abort is confirmed.
        recorder.abortAfterRow = 1;
        TBodyRecord* target = nullptr;
        QString message;
        EXPECT_EQ(RunPointCloudRaster(objects, run, recorder.hooks(), target, message), RasterAborted);
        ASSERT_EQ(objects.Count(), 2);
        TBodyRecord* made = objects.Find(QStringLiteral("New cloud"));
        ASSERT_TRUE(made);
        EXPECT_EQ(target, made);
        // The made object may have a cloud, but not one with points.
        EXPECT_FALSE(made->PointCloud && made->PointCloud->CloudCount > 0);
        EXPECT_TRUE(message.isEmpty());
        EXPECT_TRUE(CurrentProject->Modified);

        // Completed: the same name fills that object's cloud; the project is modified.
        CurrentProject->Modified = false;
        // Empty hooks, so the run completes, and the 4 x 4 raster fills 16 points.
        ASSERT_EQ(RunPointCloudRaster(objects, run, {}, target, message), RasterDone);
        ASSERT_EQ(objects.Count(), 2);
        EXPECT_EQ(target, made);
        ASSERT_TRUE(target->PointCloud);
        EXPECT_EQ(target->PointCloud->CloudCount, 16);
        EXPECT_TRUE(CurrentProject->Modified);

        // An existing name (in other letters) is reused, not made again.
        CurrentProject->Modified = false;
        // The lookup ignores letter case: terrain finds the object named Terrain.
        run.TargetName = QStringLiteral("terrain");
        ASSERT_EQ(RunPointCloudRaster(objects, run, {}, target, message), RasterDone);
        EXPECT_EQ(target, existing);
        EXPECT_EQ(objects.Count(), 2);
        EXPECT_TRUE(CurrentProject->Modified);

        // Of two objects named "Terrain" the one chosen gets the cloud, not the first of the name.
        TBodyRecord* twin = objects.NewBody(QStringLiteral("Made"));
        ASSERT_TRUE(twin);
        // Renaming the new object leaves two objects named Terrain. run.Target picks the one meant
        // over the name, and it is cleared afterwards so the next run looks up by name again.
        objects.RenameBody(objects.IndexOfObject(twin), QStringLiteral("Terrain"));
        run.Target = twin;
        ASSERT_EQ(RunPointCloudRaster(objects, run, {}, target, message), RasterDone);
        EXPECT_EQ(target, twin);
        run.Target = nullptr;

        // A name of only blanks counts as no target at all: RasterMissing.
        run.TargetName = QStringLiteral("  ");
        EXPECT_EQ(RunPointCloudRaster(objects, run, {}, target, message), RasterMissing);
    }
    ResetProgramState();
}

// A new target name makes the object before the run, also when there is no mesh to compute on: the
// object stays (without a cloud), is handed back and the project is marked; an existing target is
// left as it was.
TEST(PointCloudRaster, ANewTargetNameMakesTheObjectEvenWithoutAMesh)
{
    ResetProgramState();
    const auto image = rasterNadirImage();
    TBodyRecord flat;  // an object without triangles
    struct Case {
        const char* name;
        bool object;
        TBodyRecord* surface;
    } const cases[] = {
        {"image raster, no current object", false, nullptr},
        {"image raster, object without mesh", false, &flat},
        {"object raster, no current object", true, nullptr},
        {"object raster, object without mesh", true, &flat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentProject = std::make_unique<TProjectParameters>();
        TBodyStructure objects;
        TBodyRecord* existing = objects.NewBody(QStringLiteral("Terrain"));
        ASSERT_TRUE(existing);
        TPointCloudRun run = smallRun(c.object, image.get(), c.surface, QStringLiteral("Empty cloud"));
        TBodyRecord* target = nullptr;
        QString message;
        // Without a mesh, the run reports RasterMissing with an empty message, yet the named
        // object is still made and handed back.
        EXPECT_EQ(RunPointCloudRaster(objects, run, {}, target, message), RasterMissing);
        EXPECT_TRUE(message.isEmpty());
        ASSERT_EQ(objects.Count(), 2);
        TBodyRecord* made = objects.Find(QStringLiteral("Empty cloud"));
        ASSERT_TRUE(made);
        EXPECT_EQ(target, made);
        // The made object gets no cloud at all, not even an empty one.
        EXPECT_FALSE(made->PointCloud);
        EXPECT_TRUE(CurrentProject->Modified);

        // Again under the same name: nothing more is made.
        run.TargetName = QStringLiteral("empty CLOUD");
        EXPECT_EQ(RunPointCloudRaster(objects, run, {}, target, message), RasterMissing);
        EXPECT_EQ(objects.Count(), 2);
        EXPECT_FALSE(made->PointCloud);
    }
    ResetProgramState();
}

// An image-raster run marks the project however it ends, also over an existing target it left as it
// was; an object-raster run that neither completes nor makes its target leaves the flag alone.
TEST(PointCloudRaster, AnImageRasterRunOverAnExistingTargetMarksTheProjectHoweverItEnds)
{
    ResetProgramState();
    const auto image = rasterNadirImage();
    const auto surface = rasterSurface(-500, 500, -500, 500);
    TBodyRecord flat;  // an object without triangles
    struct Case {
        const char* name;
        bool object;
        TBodyRecord* surface;
        int abortAfterRow;  // -1: never
        int status;
        bool modified;
    } const cases[] = {
        {"image raster aborted", false, surface.get(), 1, RasterAborted, true},
        {"image raster without mesh", false, &flat, -1, RasterMissing, true},
        {"image raster completed", false, surface.get(), -1, RasterDone, true},
        {"object raster aborted", true, surface.get(), 1, RasterAborted, false},
        {"object raster without mesh", true, &flat, -1, RasterMissing, false},
        {"object raster completed", true, surface.get(), -1, RasterDone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentProject = std::make_unique<TProjectParameters>();
        TBodyStructure objects;
        TBodyRecord* existing = objects.NewBody(QStringLiteral("Terrain"));
        ASSERT_TRUE(existing);
        // The target name matches the existing object, so no object is made, and the flag can only
        // come from the run itself.
        TPointCloudRun run = smallRun(c.object, image.get(), c.surface, QStringLiteral("Terrain"));
        RasterRecorder recorder;
        recorder.abortAfterRow = c.abortAfterRow;
        TBodyRecord* target = nullptr;
        QString message;
        EXPECT_EQ(RunPointCloudRaster(objects, run, recorder.hooks(), target, message), c.status);
        EXPECT_EQ(objects.Count(), 1);
        EXPECT_EQ(CurrentProject->Modified, c.modified);
    }
    ResetProgramState();
}

}  // namespace
