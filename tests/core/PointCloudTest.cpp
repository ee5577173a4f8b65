#include <gtest/gtest.h>

#include "BodyFixtures.h"
#include "PointCloud.h"
#include "Random.h"
#include "Settings.h"

#include <algorithm>

namespace {

ObjectPointRecord at(double x, double y)
{
    ObjectPointRecord p;
    p.X = x;
    p.Y = y;
    return p;
}

// Interpolated height and status in one go.
std::pair<double, int> heightAt(const TPointCloud& cloud, double x, double y)
{
    int status = 99;
    const double z = InterpolateRasterZ(cloud, at(x, y), status);
    return {z, status};
}

}  // namespace

TEST(PointCloud, NewCloudTakesTheLayoutStyle)
{
    ResetSettings();
    LayoutSettings.PointCloud.Point.Size = 4;
    const TPointCloud cloud;
    EXPECT_EQ(cloud.CloudStyle.Point.Size, 4);
    EXPECT_EQ(cloud.PointCloudTrans.Scale, 1.0);
    EXPECT_EQ(cloud.PointCloudTrans.ShiftX, 0.0);
    EXPECT_EQ(cloud.CloudCount, 0);
    ResetSettings();
}

TEST(PointCloud, RasterPointsByStorageOrder)
{
    // 4 columns, 3 rows: order 0 stores column by column, order 2 row by row.
    const auto byColumns = MakeGridCloud(4, 3, 2.0, 3.0, 10.0, 20.0, 0);
    const auto byRows = MakeGridCloud(4, 3, 2.0, 3.0, 10.0, 20.0, 2);
    ObjectPointRecord p;
    GetRasterPoint(*byColumns, 2, 1, p);
    EXPECT_EQ(p.PointNumber, 0);
    EXPECT_EQ(p.X, 14.0);
    EXPECT_EQ(p.Y, 23.0);
    EXPECT_EQ(byColumns->CloudPoints[2 * 3 + 1].X, 14.0);
    GetRasterPoint(*byRows, 2, 1, p);
    EXPECT_EQ(p.X, 14.0);
    EXPECT_EQ(p.Y, 23.0);
    EXPECT_DOUBLE_EQ(p.Z, FixtureHeight(14, 23));

    struct Case {
        int column, row;
    };
    for (const Case c : {Case{4, 0}, Case{-1, 0}, Case{0, 3}, Case{0, -1}}) {
        p.X = 77;
        GetRasterPoint(*byColumns, c.column, c.row, p);
        EXPECT_EQ(p.PointNumber, -1) << c.column << " " << c.row;
        EXPECT_EQ(p.X, 77);
    }

    // A grid larger than the points held never reads past them.
    auto shortCloud = MakeGridCloud(4, 3, 2.0, 3.0, 10.0, 20.0, 0);
    shortCloud->CloudCount = 5;
    GetRasterPoint(*shortCloud, 1, 1, p);
    EXPECT_EQ(p.PointNumber, 0);
    GetRasterPoint(*shortCloud, 1, 2, p);
    EXPECT_EQ(p.PointNumber, -1);
    shortCloud->CloudCount = 100;  // more than the array holds
    GetRasterPoint(*shortCloud, 3, 2, p);
    EXPECT_EQ(p.PointNumber, 0);

    // An order outside 0..3 copies nothing.
    byColumns->PointCloudOrder = 9;
    p.X = 77;
    GetRasterPoint(*byColumns, 1, 1, p);
    EXPECT_EQ(p.PointNumber, 0);
    EXPECT_EQ(p.X, 77);
}

TEST(PointCloud, InterpolationReproducesABilinearSurfaceInEveryOrder)
{
    SeedProgramRandom(3);
    // The four raster orders, and (order 4 here) the points of a grid in shuffled order.
    for (const uint8_t order : {0, 1, 2, 3, 4}) {
        auto cloud = MakeGridCloud(5, 4, 2.0, 0.5, -3.0, 100.0, order % 4);
        if (order == 4) {
            std::shuffle(cloud->CloudPoints.begin(), cloud->CloudPoints.end(), ProgramRandom());
            cloud->PointCloudOrder = 0;
        }
        ASSERT_TRUE(BuildRasterIndex(*cloud));
        // A grid in a plain order needs no table of grid positions.
        EXPECT_EQ(cloud->Raster.Cells.size(), order == 4 ? 20u : 0u);
        // Grid points, the upper edges and corners, and positions inside.
        struct Case {
            double x, y;
        };
        std::vector<Case> cases = {{-3, 100}, {5, 101.5}, {5, 100}, {-3, 101.5}, {1, 101.5}, {5, 100.7}};
        for (int i = 0; i < 50; ++i)
            cases.push_back({-3 + 8 * RandomUniform(), 100 + 1.5 * RandomUniform()});
        for (const Case& c : cases) {
            const auto [z, status] = heightAt(*cloud, c.x, c.y);
            ASSERT_EQ(status, 0) << int(order) << " " << c.x << " " << c.y;
            EXPECT_NEAR(z, FixtureHeight(c.x, c.y), 1e-12) << int(order) << " " << c.x << " " << c.y;
        }
        for (const Case& c : {Case{-3.001, 100}, Case{5.001, 101}, Case{0, 99.99}, Case{0, 101.51}}) {
            const auto [z, status] = heightAt(*cloud, c.x, c.y);
            EXPECT_EQ(status, -1) << int(order) << " " << c.x << " " << c.y;
            EXPECT_EQ(z, 0.0);
        }
    }
}

TEST(PointCloud, InterpolationNeedsAUsableGrid)
{
    auto cloud = MakeGridCloud(3, 3, 1.0, 1.0, 0.0, 0.0, 0);
    EXPECT_EQ(heightAt(*cloud, 0, 0).first, FixtureHeight(0, 0));  // exactly the first grid point
    EXPECT_EQ(heightAt(*cloud, 0, 0).second, 0);

    cloud->PointCloudRasterX = 0;
    EXPECT_EQ(heightAt(*cloud, 1, 1).second, -1);
    cloud->PointCloudRasterX = 1;
    cloud->PointCloudWidth = 4;  // more grid positions than points
    EXPECT_EQ(heightAt(*cloud, 1, 1).second, -1);
    EXPECT_FALSE(BuildRasterIndex(*cloud));
    cloud->PointCloudWidth = 3;
    EXPECT_TRUE(BuildRasterIndex(*cloud));
    EXPECT_EQ(heightAt(*cloud, 1, 1).second, 0);

    TPointCloud empty;
    empty.PointCloudRasterX = empty.PointCloudRasterY = 1;
    EXPECT_EQ(heightAt(empty, 0, 0).second, -1);

    // A single column: only its own X is inside.
    const auto column = MakeGridCloud(1, 4, 1.0, 1.0, 0.0, 0.0, 0);
    EXPECT_NEAR(heightAt(*column, 0, 2.5).first, FixtureHeight(0, 2.5), 1e-12);
    EXPECT_EQ(heightAt(*column, 0.1, 2.5).second, -1);
}

TEST(PointCloud, HolesCountOnlyWhereTheyHaveAShare)
{
    auto cloud = MakeGridCloud(3, 3, 1.0, 1.0, 0.0, 0.0, 0);
    // Move grid point (1, 1) away, far off the grid: a hole in the middle.
    cloud->CloudPoints[1 * 3 + 1].X = 50;
    cloud->InvalidateRasterIndex();
    EXPECT_EQ(heightAt(*cloud, 0.5, 0.5).second, -1);
    EXPECT_EQ(heightAt(*cloud, 1.5, 1.5).second, -1);
    // On a grid line the cell's other side has no share.
    const auto [z, status] = heightAt(*cloud, 0.0, 0.5);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(z, FixtureHeight(0, 0.5), 1e-12);
    EXPECT_EQ(heightAt(*cloud, 2.0, 2.0).second, 0);
}

TEST(PointCloud, LookupFollowsPointsChangedBehindItsBack)
{
    auto cloud = MakeGridCloud(4, 4, 1.0, 1.0, 0.0, 0.0, 0);
    ASSERT_EQ(heightAt(*cloud, 1.5, 1.5).second, 0);
    // Shifted in place without telling the cloud: the cell no longer fits and the lookup rebuilds.
    for (PointCloudPoint& p : cloud->CloudPoints)
        p.X += 10;
    EXPECT_EQ(heightAt(*cloud, 1.5, 1.5).second, -1);
    EXPECT_NEAR(heightAt(*cloud, 11.5, 1.5).first, FixtureHeight(1.5, 1.5), 1e-12);
    // Heights changed in place are read as they are.
    for (PointCloudPoint& p : cloud->CloudPoints)
        p.Z = 7;
    EXPECT_EQ(heightAt(*cloud, 12.25, 2.5).first, 7);
    // A grown array (new buffer, new count) is noticed as well.
    PointCloudPoint extra;
    extra.X = 99;
    cloud->CloudPoints.push_back(extra);
    cloud->CloudCount = 17;
    cloud->CloudPoints.shrink_to_fit();
    EXPECT_EQ(heightAt(*cloud, 12.25, 2.5).first, 7);
}

TEST(PointCloud, CopyTakesPointsAndRasterButNotExtentOrTransformation)
{
    auto source = MakeGridCloud(3, 2, 1.0, 2.0, 5.0, 6.0, 2);
    source->PointCloud = QStringLiteral("ground.dtm");
    source->PointCloudFormat = 2;
    source->CloudModified = 1;
    source->CloudStyle.Point.Size = 9;
    source->PointCloudTrans.Scale = 3;
    TPointCloud target;
    target.PointCloudTrans.ShiftX = 4;
    target.MinPoint.X = -8;
    EXPECT_FALSE(CopyPointCloud(*source, nullptr));
    ASSERT_TRUE(CopyPointCloud(*source, &target));
    EXPECT_EQ(target.CloudCount, 6);
    ASSERT_EQ(target.CloudPoints.size(), 6u);
    EXPECT_EQ(target.CloudPoints[5].Z, source->CloudPoints[5].Z);
    EXPECT_EQ(target.PointCloud, "ground.dtm");
    EXPECT_EQ(target.PointCloudWidth, 3);
    EXPECT_EQ(target.PointCloudHeight, 2);
    EXPECT_EQ(target.PointCloudRasterY, 2.0);
    EXPECT_EQ(target.PointCloudOrder, 2);
    EXPECT_EQ(target.PointCloudFormat, 2);
    EXPECT_EQ(target.CloudModified, 1);
    EXPECT_EQ(target.CloudStyle.Point.Size, 9);
    EXPECT_EQ(target.PointCloudTrans.Scale, 1.0);
    EXPECT_EQ(target.PointCloudTrans.ShiftX, 4.0);
    EXPECT_EQ(target.MinPoint.X, -8);
    EXPECT_NEAR(heightAt(target, 6.5, 7).first, FixtureHeight(6.5, 7), 1e-12);
}

TEST(PointCloud, ExtentAndCentroidOverThePointsInUse)
{
    auto cloud = MakeGridCloud(3, 2, 1.0, 2.0, 5.0, 6.0, 0);
    cloud->CloudCount = 4;  // the first two columns
    UpdatePointCloudExtent(*cloud);
    EXPECT_EQ(cloud->MinPoint.X, 5);
    EXPECT_EQ(cloud->MaxPoint.X, 6);
    EXPECT_EQ(cloud->MaxPoint.Y, 8);
    ObjectPointRecord centre;
    centre.PointNumber = 5;
    ComputePointCloudCentroid(*cloud, centre);
    EXPECT_EQ(centre.PointNumber, 0);
    EXPECT_DOUBLE_EQ(centre.X, 5.5);
    EXPECT_DOUBLE_EQ(centre.Y, 7);

    TPointCloud empty;
    UpdatePointCloudExtent(empty);
    EXPECT_EQ(empty.MinPoint.Z, 1e30);
    EXPECT_EQ(empty.MaxPoint.Z, -1e30);
    centre.X = 3;
    ComputePointCloudCentroid(empty, centre);
    EXPECT_EQ(centre.X, 0);
}
