/*
 * Builds test bodies in memory: a bilinear height function, a gridded point cloud stored in one of
 * four raster orders, a fixed five-point body with two polygons, two triangles and a cloud, and a
 * project body filled from number/X/Y/Z rows. MakeFixtureBody gets its cloud from MakeGridCloud
 * and updates extents and triangle normals only after every part is in place. AddPointBody creates
 * its body through ProjectObjects, so it works on the shared program state that the tests reset.
 */
#include "BodyFixtures.h"

#include "ObjectPoints.h"

double FixtureHeight(double x, double y)
{
    // At (0, 0) the height is 1.0. At (2, 2) it is 1 + 1 - 0.5 + 0.4 = 1.9.
    return 1.0 + 0.5 * x - 0.25 * y + 0.1 * x * y;
}

std::unique_ptr<TPointCloud> MakeGridCloud(int columns, int rows, double dx, double dy, double x0, double y0,
                                           uint8_t order, const std::function<double(double, double)>& height)
{
    auto cloud = std::make_unique<TPointCloud>();
    cloud->PointCloudWidth = columns;
    cloud->PointCloudHeight = rows;
    cloud->PointCloudRasterX = dx;
    cloud->PointCloudRasterY = dy;
    cloud->PointCloudOrder = order;
    cloud->CloudPoints.reserve(static_cast<size_t>(columns) * rows);
    auto add = [&](int c, int r) {
        PointCloudPoint p;
        p.X = x0 + c * dx;
        p.Y = y0 + r * dy;
        p.Z = height ? height(p.X, p.Y) : FixtureHeight(p.X, p.Y);
        // The colour holds the point's index in storage order, so a test can tell which stored
        // point a lookup picked.
        p.Color = static_cast<TColor>(cloud->CloudPoints.size());
        cloud->CloudPoints.push_back(p);
    };
    // Orders 2 and 3 walk rows outside and columns inside. Orders 1 and 3 run both indices
    // backwards. For example, order 1 with 4 columns and 3 rows stores column 3 first, with rows
    // 2, 1 and 0 inside it.
    const bool rowMajor = order == 2 || order == 3;
    const bool descending = order == 1 || order == 3;
    const int outer = rowMajor ? rows : columns;
    const int inner = rowMajor ? columns : rows;
    for (int i = 0; i < outer; ++i)
        for (int j = 0; j < inner; ++j) {
            const int o = descending ? outer - 1 - i : i;
            const int n = descending ? inner - 1 - j : j;
            if (rowMajor)
                add(n, o);
            else
                add(o, n);
        }
    // The count is taken from the stored points, so it equals columns * rows.
    cloud->CloudCount = static_cast<int>(cloud->CloudPoints.size());
    // The extent is computed only after every point has been added.
    UpdatePointCloudExtent(*cloud);
    return cloud;
}

std::unique_ptr<TBodyRecord> MakeFixtureBody()
{
    auto body = std::make_unique<TBodyRecord>();
    body->Body = QStringLiteral("Fixture");
    body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
    // Points 1 to 4 form a 3 x 4 rectangle at Z 0. Point 5 stands 12 above point 4.
    const double corners[5][3] = {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}, {0, 4, 0}, {0, 4, 12}};
    for (int i = 0; i < 5; ++i) {
        ObjectPointRecord p;
        // Point numbers start at 1 because the polygons below refer to points 1 to 5.
        SetObjectPoint(i + 1, p, corners[i][0], corners[i][1], corners[i][2]);
        AddPointXYZ(*body->Points, p);
    }

    body->Polygons = std::make_unique<TPolygonList>();
    auto outline = std::make_unique<TPolygonRecord>(0, body.get(), LayoutSettings.Polygon);
    outline->Polygon = QStringLiteral("Outline");
    for (const int n : {1, 2, 3, 4})
        AddPolygonPoint(*outline, n);
    outline->Closing = true;
    AddPolygon(*body->Polygons, std::move(outline), true);
    auto edge = std::make_unique<TPolygonRecord>(0, body.get(), LayoutSettings.Polygon);
    edge->Polygon = QStringLiteral("Edge");
    AddPolygonPoint(*edge, 4);
    AddPolygonPoint(*edge, 5);
    AddPolygon(*body->Polygons, std::move(edge), true);

    TriangleRecord a;
    a.Vertices = {Vector3{0, 0, 0}, Vector3{3, 0, 0}, Vector3{3, 4, 0}};
    TriangleRecord b;
    b.Vertices = {Vector3{0, 0, 0}, Vector3{3, 4, 0}, Vector3{0, 4, 0}};
    // Both triangles use (0,0,0) and (3,4,0), so they split the rectangle along that diagonal.
    body->Triangles.Triangles = {a, b};
    body->Triangles.TriangleCount = 2;

    // The grid has 4 columns and 3 rows, spacing 2 in X and 3 in Y, and starts at (10, 20). It is
    // stored in order 0 with FixtureHeight heights.
    body->PointCloud = MakeGridCloud(4, 3, 2.0, 3.0, 10.0, 20.0, 0);
    // Extents and normals come last because they read the points, triangles and cloud set above.
    UpdateBodyExtents(*body);
    UpdateTriangleNormals(body->Triangles);
    return body;
}

TBodyRecord* AddPointBody(const QString& name, const std::vector<std::array<double, 4>>& points)
{
    TBodyRecord* body = ProjectObjects.NewBody(name);
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    for (const auto& p : points) {
        ObjectPointRecord q;
        // The first value of each row is truncated to an int point number.
        SetObjectPoint(static_cast<int>(p[0]), q, p[1], p[2], p[3]);
        AddPointXYZ(*body->Points, q);
    }
    return body;
}
