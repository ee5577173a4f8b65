#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Bodies.h"
#include "CameraModel.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "MonoPlotting.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Triangulation.h"

namespace {

// An image with the projection centre at C, principal distance -100 and the rotation R
// (identity: looking straight down).
std::unique_ptr<TImageRecord> makeImage(double x0, double y0, double z0,
                                        const Matrix3x3& R = Matrix3x3{{1, 0, 0, 0, 1, 0, 0, 0, 1}})
{
    auto image = std::make_unique<TImageRecord>();
    ImageParameterSet& S = image->Orientation;
    S.Interior.Ck = -100.0;
    S.Exterior.X0 = x0;
    S.Exterior.Y0 = y0;
    S.Exterior.Z0 = z0;
    S.Exterior.RotationMatrix = R;
    return image;
}

ImagePointRecord imagePoint(double x, double y, int number = 7)
{
    ImagePointRecord p;
    SetImagePoint(number, 0, p, x, y);
    return p;
}

void addTriangle(TriangleData& mesh, const Vector3& a, const Vector3& b, const Vector3& c)
{
    TriangleRecord t;
    t.Vertices = {a, b, c};
    PlaneNormalFromPoints(a, b, c, t.Normal, true);
    mesh.Triangles.push_back(t);
    mesh.TriangleCount = static_cast<int>(mesh.Triangles.size());
}

// Two triangles over the square from (x0, y0) with the side length at the height z.
void addPlane(TriangleData& mesh, double z, double x0 = -1000, double y0 = -1000, double side = 3000)
{
    addTriangle(mesh, {x0, y0, z}, {x0 + side, y0, z}, {x0 + side, y0 + side, z});
    addTriangle(mesh, {x0, y0, z}, {x0 + side, y0 + side, z}, {x0, y0 + side, z});
}

// Both ways of casting: the plain search and the index.
int castBoth(const ImagePointRecord& P, const TImageRecord* image, const TriangleData& mesh, bool nearest,
             ObjectPointRecord& Q, bool aheadOnly = false)
{
    const TMonoplotMeshIndex index(mesh);
    ObjectPointRecord indexed;
    const int viaIndex = MonoplotOnTriangles(P, image, index, nearest, indexed, aheadOnly);
    const int plain = MonoplotOnTriangles(P, image, mesh, nearest, Q, aheadOnly);
    EXPECT_EQ(viaIndex, plain);
    EXPECT_EQ(indexed.PointNumber, Q.PointNumber);
    EXPECT_EQ(indexed.X, Q.X);
    EXPECT_EQ(indexed.Y, Q.Y);
    EXPECT_EQ(indexed.Z, Q.Z);
    return plain;
}

}  // namespace

TEST(MonoplotOnTriangles, PlaneMeshAtTenIsHitAtTenUnderEveryRay)
{
    TriangleData mesh;
    addPlane(mesh, 10.0);
    const auto image = makeImage(50, 60, 100);
    for (bool nearest : {false, true}) {
        ObjectPointRecord Q;
        ASSERT_EQ(castBoth(imagePoint(0, 0), image.get(), mesh, nearest, Q), 0);
        EXPECT_EQ(Q.PointNumber, 7);
        EXPECT_DOUBLE_EQ(Q.X, 50);
        EXPECT_DOUBLE_EQ(Q.Y, 60);
        EXPECT_DOUBLE_EQ(Q.Z, 10);
        for (double x = -40; x <= 40; x += 8)
            for (double y = -40; y <= 40; y += 10) {
                ASSERT_EQ(castBoth(imagePoint(x, y), image.get(), mesh, nearest, Q), 0) << x << ", " << y;
                EXPECT_NEAR(Q.Z, 10, 1e-9);
                // On the ray: 90 below the centre at principal distance 100.
                EXPECT_NEAR(Q.X, 50 + 0.9 * x, 1e-9);
                EXPECT_NEAR(Q.Y, 60 + 0.9 * y, 1e-9);
            }
    }
}

TEST(MonoplotOnTriangles, FirstInListOrNearestToTheProjectionCentre)
{
    struct Case {
        const char* name;
        double first, second;  // heights of the planes in list order
        double whenFirst, whenNearest;
    };
    // Camera at height 100; the line counts on both sides of the projection centre.
    for (const Case c : {Case{"below both", 0, 10, 0, 10}, Case{"behind is nearer", 10, 150, 10, 150},
                         Case{"equally far: first of the list", 0, 200, 0, 0},
                         Case{"equally far, other order", 200, 0, 200, 200}}) {
        TriangleData mesh;
        addPlane(mesh, c.first);
        addPlane(mesh, c.second);
        const auto image = makeImage(5, 5, 100);
        ObjectPointRecord Q;
        // The nadir ray: both planes exactly 100 away in the ties.
        ASSERT_EQ(castBoth(imagePoint(0, 0), image.get(), mesh, false, Q), 0) << c.name;
        EXPECT_NEAR(Q.Z, c.whenFirst, 1e-9) << c.name;
        ASSERT_EQ(castBoth(imagePoint(0, 0), image.get(), mesh, true, Q), 0) << c.name;
        EXPECT_NEAR(Q.Z, c.whenNearest, 1e-9) << c.name;
    }
}

TEST(MonoplotOnTriangles, AheadOnlyIgnoresWhatLiesBehindTheProjectionCentre)
{
    struct Case {
        const char* name;
        std::vector<double> heights;  // planes in list order; the camera is at 100 looking down
        int status;
        double whenFirst, whenNearest;
    };
    for (const Case c : {Case{"behind first in the list and nearer", {150, 10}, 0, 10, 10},
                         Case{"behind last in the list", {0, 10, 150}, 0, 0, 10},
                         Case{"only behind", {150, 300}, MonoplotNoIntersection, 0, 0},
                         Case{"through the projection centre", {100}, MonoplotNoIntersection, 0, 0}}) {
        TriangleData mesh;
        for (double z : c.heights)
            addPlane(mesh, z);
        const auto image = makeImage(5, 5, 100);
        for (double x : {0.0, 30.0, -45.0}) {
            ObjectPointRecord Q;
            EXPECT_EQ(castBoth(imagePoint(x, 20), image.get(), mesh, false, Q, true), c.status) << c.name;
            EXPECT_NEAR(Q.Z, c.whenFirst, 1e-9) << c.name;
            EXPECT_EQ(castBoth(imagePoint(x, 20), image.get(), mesh, true, Q, true), c.status) << c.name;
            EXPECT_NEAR(Q.Z, c.whenNearest, 1e-9) << c.name;
        }
    }
    // Many small triangles above and below an oblique camera, so that the index prunes boxes on
    // both sides of the centre: it finds what the list finds.
    TriangleData tiles;
    for (int i = 0; i < 24; ++i)
        for (int j = 0; j < 24; ++j)
            for (double z : {180.0, 0.0}) {
                const double x = -600 + 50 * i, y = -600 + 50 * j;
                addTriangle(tiles, {x, y, z}, {x + 50, y, z}, {x + 50, y + 50, z});
                addTriangle(tiles, {x, y, z}, {x + 50, y + 50, z}, {x, y + 50, z});
            }
    Matrix3x3 tilted;
    RotationMatrix(tilted, 0, 0.6, -0.3, 0.2);
    const auto oblique = makeImage(20, -30, 100, tilted);
    int ahead = 0;
    for (double x = -60; x <= 60; x += 15)
        for (double y = -60; y <= 60; y += 15)
            for (bool nearest : {false, true}) {
                ObjectPointRecord Q;
                if (castBoth(imagePoint(x, y), oblique.get(), tiles, nearest, Q, true) != 0)
                    continue;
                ++ahead;
                // In front of the camera: along the ray from the centre, on the camera's side of the image.
                const Vector3 C{20, -30, 100};
                ObjectPointRecord onRay;
                ASSERT_TRUE(ImageRayToObject(oblique->Orientation, imagePoint(x, y), onRay, 1000.0, 0));
                const double along = (Q.X - C.X) * (onRay.X - C.X) + (Q.Y - C.Y) * (onRay.Y - C.Y) +
                                     (Q.Z - C.Z) * (onRay.Z - C.Z);
                EXPECT_GT(along, 0.0) << x << ", " << y;
            }
    EXPECT_GT(ahead, 40);
}

TEST(MonoplotOnTriangles, FailuresLeaveTheNumberAndZeroCoordinates)
{
    TriangleData plane, empty;
    addPlane(plane, 0.0, 0, 0, 10);
    const auto image = makeImage(5, 5, 100);
    const auto sideways = makeImage(5, 5, 100, Matrix3x3{{1, 0, 0, 0, 0, -1, 0, 1, 0}});  // looks along +Y
    struct Case {
        const char* name;
        const TImageRecord* image;
        const TriangleData* mesh;
        ImagePointRecord point;
        int status;
    };
    for (const Case c :
         {Case{"no image", nullptr, &empty, imagePoint(0, 0), MonoplotNoImage},
          Case{"empty mesh", image.get(), &empty, imagePoint(0, 0), MonoplotNoSurface},
          Case{"ray beside the mesh", image.get(), &plane, imagePoint(90, 0), MonoplotNoIntersection},
          Case{"ray parallel to the mesh", sideways.get(), &plane, imagePoint(0, 0), MonoplotNoIntersection}}) {
        for (bool nearest : {false, true}) {
            ObjectPointRecord Q;
            SetObjectPoint(99, Q, 1, 2, 3);
            Q.PointCode = 4;
            Q.SX = 0.5;
            EXPECT_EQ(castBoth(c.point, c.image, *c.mesh, nearest, Q), c.status) << c.name;
            EXPECT_EQ(Q.PointNumber, 7) << c.name;
            EXPECT_EQ(Q.PointCode, 0) << c.name;
            EXPECT_EQ(Q.SX, 0.0) << c.name;
            EXPECT_EQ(Q.X, 0.0) << c.name;
            EXPECT_EQ(Q.Y, 0.0) << c.name;
            EXPECT_EQ(Q.Z, 0.0) << c.name;
        }
    }
    // An index built over nothing, or moved from, is an empty surface.
    TMonoplotMeshIndex index;
    EXPECT_EQ(index.Build(empty), MonoplotNoSurface);
    ObjectPointRecord Q;
    EXPECT_EQ(MonoplotOnTriangles(imagePoint(0, 0), image.get(), index, false, Q), MonoplotNoSurface);
    TMonoplotMeshIndex full(plane);
    TMonoplotMeshIndex moved(std::move(full));
    EXPECT_EQ(MonoplotOnTriangles(imagePoint(0, 0), image.get(), full, false, Q), MonoplotNoSurface);
    EXPECT_EQ(MonoplotOnTriangles(imagePoint(0, 0), nullptr, moved, false, Q), MonoplotNoImage);
    EXPECT_EQ(MonoplotOnTriangles(imagePoint(0, 0), image.get(), moved, false, Q), 0);
}

// The index must find exactly what the search through the list finds, for both rules, on a mesh
// with overlapping layers, walls, repeated and degenerate triangles and a stored normal that is
// not the triangle's own.
TEST(MonoplotOnTriangles, IndexFindsWhatTheListSearchFinds)
{
    auto body = std::make_unique<TBodyRecord>();
    body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 3000; ++i) {
        ObjectPointRecord p;
        const double x = 200 * u(rng), y = 200 * u(rng);
        SetObjectPoint(i + 1, p, x, y, 8 * std::sin(x / 15) + 5 * std::cos(y / 11));
        AddPointXYZ(*body->Points, p);
    }
    int count = 0;
    TriangulateObject(body.get(), TriangulateObjectPoints, count, nullptr);
    ASSERT_GT(count, 5000);
    TriangleData mesh = body->Triangles;
    addPlane(mesh, 4.0, 50, 50, 100);                                   // a layer through the terrain
    addTriangle(mesh, {100, 0, -20}, {100, 200, -20}, {100, 100, 60});  // a wall
    addTriangle(mesh, {0, 120, -20}, {200, 120, -20}, {100, 120, 60});  // another
    mesh.Triangles.push_back(mesh.Triangles[100]);                      // a repeat
    addTriangle(mesh, {10, 10, 0}, {20, 20, 0}, {30, 30, 0});           // degenerate
    TriangleRecord tilted = mesh.Triangles[200];
    tilted.Normal = Vector3{0.6, 0.0, 0.8};                             // not its own normal
    mesh.Triangles.push_back(tilted);
    TriangleRecord unnormalised = mesh.Triangles[300];
    Vector3Scale(unnormalised.Normal, unnormalised.Normal, 1e-3);
    mesh.Triangles.push_back(unnormalised);
    const TMonoplotMeshIndex index(mesh);
    EXPECT_EQ(index.TriangleCount(), static_cast<int>(mesh.Triangles.size()));

    struct Station {
        const char* name;
        double x0, y0, z0, omega, phi, kappa;
    };
    int hits = 0, checked = 0;
    for (const Station s : {Station{"vertical", 100, 100, 300, 0, 0, 0},
                            Station{"oblique", -50, 80, 120, 0.3, -0.8, 0.2},
                            Station{"inside, sideways", 100, 100, 5, 1.5708, 0, 0},
                            Station{"inside, level", 90, 60, 2, 0, 1.5707963267948966, 0.4}}) {
        Matrix3x3 R;
        RotationMatrix(R, 0, s.omega, s.phi, s.kappa);
        const auto image = makeImage(s.x0, s.y0, s.z0, R);
        for (int i = 0; i < 1500; ++i) {
            const ImagePointRecord P = i == 0 ? imagePoint(0, 0) : imagePoint(160 * u(rng) - 80, 160 * u(rng) - 80);
            for (bool nearest : {false, true}) {
                ObjectPointRecord plain, indexed;
                const int a = MonoplotOnTriangles(P, image.get(), mesh, nearest, plain);
                const int b = MonoplotOnTriangles(P, image.get(), index, nearest, indexed);
                ++checked;
                ASSERT_EQ(a, b) << s.name << " ray " << i << (nearest ? " nearest" : " first");
                ASSERT_EQ(plain.X, indexed.X) << s.name << " ray " << i;
                ASSERT_EQ(plain.Y, indexed.Y) << s.name << " ray " << i;
                ASSERT_EQ(plain.Z, indexed.Z) << s.name << " ray " << i;
                hits += a == 0;
            }
        }
    }
    EXPECT_GT(hits, checked / 2);
}

// ---- height grid ----

namespace {

// A grid cloud from (x0, y0) with the spacings and heights from the function, column by column.
template <class Height>
std::unique_ptr<TPointCloud> gridCloud(int columns, int rows, double dx, double dy, double x0, double y0, Height height)
{
    auto cloud = std::make_unique<TPointCloud>();
    cloud->PointCloudWidth = columns;
    cloud->PointCloudHeight = rows;
    cloud->PointCloudRasterX = dx;
    cloud->PointCloudRasterY = dy;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            PointCloudPoint p;
            p.X = x0 + c * dx;
            p.Y = y0 + r * dy;
            p.Z = height(p.X, p.Y);
            cloud->CloudPoints.push_back(p);
        }
    cloud->CloudCount = static_cast<int>(cloud->CloudPoints.size());
    UpdatePointCloudExtent(*cloud);
    return cloud;
}

double slope(double x, double y)
{
    return 12.0 + 0.1 * x - 0.05 * y;  // above 0 over the grid: the profile ends at height 0
}

// Distance of Q from the image point's ray.
double offRay(const ImagePointRecord& P, const TImageRecord& image, const ObjectPointRecord& Q)
{
    ObjectPointRecord far;
    ImageRayToObject(image.Orientation, P, far, 1000.0, 0);
    const ExteriorOrientation& E = image.Orientation.Exterior;
    return PointLineDistance(Vector3{Q.X, Q.Y, Q.Z}, Vector3{E.X0, E.Y0, E.Z0}, Vector3{far.X, far.Y, far.Z});
}

}  // namespace

TEST(MonoplotOnHeightGrid, RaysMeetAPlanarGridOnTheRay)
{
    // Bilinear interpolation of a plane is exact, and so is the profile through it.
    const auto grid = gridCloud(51, 41, 2.0, 2.5, 0.0, 0.0, slope);
    const auto image = makeImage(48, 52, 200);
    // Image points up to 20 off the centre stay over the grid.
    for (double x = -20; x <= 20; x += 5)
        for (double y = -20; y <= 20; y += 4) {
            const ImagePointRecord P = imagePoint(x, y);
            ObjectPointRecord Q;
            ASSERT_EQ(MonoplotOnHeightGrid(P, image.get(), grid.get(), Q), 0) << x << ", " << y;
            EXPECT_EQ(Q.PointNumber, 7);
            EXPECT_NEAR(Q.Z, slope(Q.X, Q.Y), 1e-9);
            EXPECT_LT(offRay(P, *image, Q), 1e-6) << x << ", " << y;
        }
}

TEST(MonoplotOnHeightGrid, VerticalRayTakesTheHeightBelowTheProjectionCentre)
{
    const auto grid = gridCloud(51, 41, 2.0, 2.5, 0.0, 0.0, slope);
    ObjectPointRecord Q;
    // The nadir point of a vertical image: its ray meets height 0 right below the centre.
    const auto image = makeImage(48.5, 52.25, 200);
    ASSERT_EQ(MonoplotOnHeightGrid(imagePoint(0, 0), image.get(), grid.get(), Q), 0);
    EXPECT_EQ(Q.X, 48.5);
    EXPECT_EQ(Q.Y, 52.25);
    EXPECT_NEAR(Q.Z, slope(48.5, 52.25), 1e-12);
    // Beside the grid there is no height: -1 with the position below the centre and Z 0.
    const auto beside = makeImage(-30, 52, 200);
    EXPECT_EQ(MonoplotOnHeightGrid(imagePoint(0, 0), beside.get(), grid.get(), Q), -1);
    EXPECT_EQ(Q.X, -30);
    EXPECT_EQ(Q.Y, 52);
    EXPECT_EQ(Q.Z, 0);
}

TEST(MonoplotOnHeightGrid, FirstCrossingFromTheProjectionCentreOutward)
{
    // A block 50 high between X 60 and 70 hides the ground behind it.
    const auto grid = gridCloud(101, 21, 1.0, 1.0, 0.0, 0.0,
                                [](double x, double) { return x >= 60 && x <= 70 ? 50.0 : 0.0; });
    // From (0, 10, 100) at 45 degrees down towards X 100 on the ground; the block's face (a ramp
    // from 0 at X 59 to 50 at X 60 in the grid) comes first.
    const auto image = makeImage(0, 10, 100);
    ObjectPointRecord Q;
    ASSERT_EQ(MonoplotOnHeightGrid(imagePoint(100, 0), image.get(), grid.get(), Q), 0);
    EXPECT_NEAR(Q.Y, 10, 1e-9);
    EXPECT_GT(Q.X, 58.5);
    EXPECT_LT(Q.X, 60.5);
    EXPECT_GT(Q.Z, 0.0);
}

// Failures keep the image point's number with zero coordinates. Once the ray has its ground point G
// (also where no height is found then), the current body holds the projection centre as point 90000
// and G as 80000 with the image point's code, replacing earlier points of those numbers.
TEST(MonoplotOnHeightGrid, FailuresAndTheRayInTheCurrentBody)
{
    const auto grid = gridCloud(11, 11, 1.0, 1.0, 0.0, 0.0, slope);
    const auto flatGrid = gridCloud(11, 11, 0.0, 0.0, 0.0, 0.0, slope);
    const auto image = makeImage(5, 5, 50);
    // The projection centre's own height: no ray to height 0.
    const auto level = makeImage(5, 5, 50, Matrix3x3{{1, 0, 0, 0, 0, -1, 0, 1, 0}});
    // Almost level: the ray reaches height 0 some 1e22 away and passes high over the grid.
    const double tiny = 1e-20;
    const auto almostLevel = makeImage(5, 5, 50, Matrix3x3{{1, 0, 0, 0, tiny, -1, 0, 1, tiny}});

    struct Case {
        const char* name;
        const TImageRecord* image;
        const TPointCloud* grid;
        int status;
        bool rayStored;
    };
    for (const Case c : {Case{"no image", nullptr, nullptr, MonoplotNoImage, false},
                         Case{"no grid", image.get(), nullptr, MonoplotNoSurface, false},
                         Case{"level ray", level.get(), grid.get(), MonoplotNoSurface, false},
                         Case{"zero spacings", image.get(), flatGrid.get(), MonoplotNoSurface, true},
                         Case{"almost level ray", almostLevel.get(), grid.get(), MonoplotNoIntersection, true},
                         Case{"found", image.get(), grid.get(), 0, true}}) {
        TBodyRecord body;
        body.Points = std::make_unique<TCoordinateListXYZ>(&body);
        for (int number : {1, 80000, 90000}) {
            ObjectPointRecord p;
            SetObjectPoint(number, p, number, 0, 0);
            p.PointCode = 5;
            AddPointXYZ(*body.Points, p);
        }
        CurrentObject = &body;
        ImagePointRecord P = imagePoint(c.status == 0 ? 3 : 0, c.status == 0 ? 1 : 0);
        P.PointCode = 33;
        ObjectPointRecord Q;
        SetObjectPoint(99, Q, 1, 2, 3);
        EXPECT_EQ(MonoplotOnHeightGrid(P, c.image, c.grid, Q), c.status) << c.name;
        CurrentObject = nullptr;
        if (c.status != 0) {
            EXPECT_EQ(Q.PointNumber, 7) << c.name;
            EXPECT_EQ(Q.X, 0) << c.name;
            EXPECT_EQ(Q.Y, 0) << c.name;
            EXPECT_EQ(Q.Z, 0) << c.name;
        }

        const XYZcoordinates& points = body.Points->Points;
        ASSERT_EQ(points.size(), 3u) << c.name;  // replaced in place, nothing appended
        EXPECT_EQ(points[0].X, 1) << c.name;
        const ObjectPointRecord& ground = points[1];
        const ObjectPointRecord& centre = points[2];
        EXPECT_EQ(ground.PointNumber, 80000);
        EXPECT_EQ(centre.PointNumber, 90000);
        if (!c.rayStored) {
            EXPECT_EQ(ground.X, 80000) << c.name;
            EXPECT_EQ(centre.X, 90000) << c.name;
            continue;
        }
        const ExteriorOrientation& E = c.image->Orientation.Exterior;
        EXPECT_EQ(centre.X, E.X0) << c.name;
        EXPECT_EQ(centre.Y, E.Y0) << c.name;
        EXPECT_EQ(centre.Z, E.Z0) << c.name;
        EXPECT_EQ(centre.PointCode, 0) << c.name;
        ObjectPointRecord G;
        ASSERT_TRUE(ImageRayAtHeight(P, c.image->Orientation, G, 0.0)) << c.name;
        EXPECT_EQ(ground.X, G.X) << c.name;
        EXPECT_EQ(ground.Y, G.Y) << c.name;
        EXPECT_EQ(ground.Z, 0) << c.name;
        EXPECT_EQ(ground.PointCode, 33) << c.name;
        EXPECT_EQ(ground.SX, 0) << c.name;
    }

    // Without a point list the current body gets nothing, and the point is found all the same.
    TBodyRecord bare;
    CurrentObject = &bare;
    ObjectPointRecord Q;
    EXPECT_EQ(MonoplotOnHeightGrid(imagePoint(3, 1), image.get(), grid.get(), Q), 0);
    CurrentObject = nullptr;
    EXPECT_FALSE(bare.Points);
}
