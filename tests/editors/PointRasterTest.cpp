// Object point and point cloud rasters: reading the fields, counts, the four cloud orders and the
// memory guard, without widgets.

#include "AbortingBar.h"
#include "Bodies.h"
#include "EditorTestSupport.h"
#include "PointRaster.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

std::array<QString, 9> rasterTexts(std::initializer_list<const char*> values)
{
    std::array<QString, 9> texts;
    size_t i = 0;
    for (const char* v : values)
        texts[i++] = QString::fromLatin1(v);
    return texts;
}

}  // namespace

using PointRasterTest = EditorTest;

TEST_F(PointRasterTest, FieldsReadInOrderAndStopAtTheFirstInvalid)
{
    struct Case {
        std::array<QString, 9> texts;
        const char* start;
        int bad;
    } cases[] = {
        {rasterTexts({"0", "10", "2.5", "0", "0", "0", "0", "0", "0"}), "11", -1},
        {rasterTexts({"0", "10", "12", "0", "0", "0", "0", "0", "0"}), "1", 2},   // step above the range
        {rasterTexts({"0", "-1", "1", "0", "0", "0", "0", "0", "0"}), "1", 1},    // max below min
        {rasterTexts({"0", "1", "1", "x", "0", "0", "0", "0", "0"}), "1", 3},
        {rasterTexts({"0", "1", "1", "0", "0", "5", "0", "0", "0"}), "1", -1},     // any step on an empty range
        {rasterTexts({"0", "1", "-1", "0", "0", "0", "0", "0", "0"}), "1", 2},
        {rasterTexts({"0", "1", "1", "0", "0", "0", "0", "0", "0"}), "1.5", 9},
        // Point numbers the files keep start at 1.
        {rasterTexts({"0", "1", "1", "0", "0", "0", "0", "0", "0"}), "0", 9},
        {rasterTexts({"0", "1", "1", "0", "0", "0", "0", "0", "0"}), "-3", 9},
        {rasterTexts({"0", "1", "1", "0", "0", "0", "0", "0", "0"}), " 7 ", -1},
    };
    for (const Case& c : cases) {
        PointRasterSettings s;
        EXPECT_EQ(ReadRasterTexts(c.texts, QString::fromLatin1(c.start), 1, s), c.bad) << c.texts[0].toStdString();
    }
    // Lengths in the unit: metres.
    PointRasterSettings s;
    ASSERT_EQ(ReadRasterTexts(rasterTexts({"0", "1", "0.5", "0", "0", "0", "0", "0", "0"}), QStringLiteral("3"), 2, s), -1);
    EXPECT_EQ(s.Max[0], 1000.0);
    EXPECT_EQ(s.Step[0], 500.0);
    EXPECT_EQ(s.StartNumber, 3);
}

TEST_F(PointRasterTest, ObjectPointsNumberedOnZInnermost)
{
    TCoordinateListXYZ list;
    ObjectPointRecord kept;
    SetObjectPoint(1, kept, 9, 9, 9);
    AddPointXYZ(list, kept);
    PointRasterSettings s;
    s.Max = {10.0, 0.0, 0.0};
    s.Step = {2.5, 0.0, 0.0};
    s.StartNumber = 11;
    EXPECT_EQ(RasterPointCount(s, false), 5);
    EXPECT_EQ(CreateObjectPointRaster(list, s), 5);
    ASSERT_EQ(list.Points.size(), 6u);
    EXPECT_EQ(list.Points[0].PointNumber, 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list.Points[size_t(i + 1)].PointNumber, 11 + i);
        EXPECT_DOUBLE_EQ(list.Points[size_t(i + 1)].X, 2.5 * i);
    }
    // The last number may be 2147483647 itself (nothing is counted past it).
    TCoordinateListXYZ top;
    s.StartNumber = 2147483643;
    EXPECT_EQ(CreateObjectPointRaster(top, s), 5);
    ASSERT_EQ(top.Points.size(), 5u);
    EXPECT_EQ(top.Points.back().PointNumber, 2147483647);
    // A step that does not add up exactly: 0.1 added ten times stays just below 1, so 1 is the 11th value.
    TCoordinateListXYZ tenths;
    PointRasterSettings t;
    t.Max = {1.0, 2.0, 1.0};
    t.Step = {0.1, 1.0, 0.5};
    EXPECT_EQ(CreateObjectPointRaster(tenths, t), 11 * 3 * 3);
    EXPECT_DOUBLE_EQ(tenths.Points.back().X, 1.0);
    // Z innermost, then Y, then X.
    EXPECT_EQ(tenths.Points[1].Z, 0.5);
    EXPECT_EQ(tenths.Points[3].Y, 1.0);
    EXPECT_DOUBLE_EQ(tenths.Points[9].X, 0.1);
}

// Object points: each axis starts at its minimum and grows by its step while the value stays at or
// below the maximum, so the sum's rounding can add or drop the last value; the count names the
// values that loop makes. A cloud runs by trunc((max - min) / step) + 1 values from its bound.
TEST_F(PointRasterTest, ObjectAxesStopByComparisonCloudAxesByCount)
{
    struct Case {
        double min, max, step;
        int objectCount;
        double objectLast;
        int cloudCount;
        double cloudLast;
    } const cases[] = {
        {0.0, 0.3, 0.1, 3, 0.2, 3, 0.2},      // 0.1 + 0.1 + 0.1 passes 0.3
        {0.0, 0.6, 0.1, 7, 0.6, 6, 0.5},      // the sum lands on 0.6; 0.6 / 0.1 = 5.999...
        {0.0, 2.3, 0.1, 23, 2.2, 23, 2.2},
        {0.0, 0.7, 0.1, 8, 0.7, 7, 0.6},
        {0.0, 0.65, 0.1, 7, 0.6, 7, 0.6},     // not a whole number of steps
        {1.1, 1.4, 0.1, 3, 1.3, 3, 1.3},
        {0.0, 10.0, 2.5, 5, 10.0, 5, 10.0},
        {2.0, 2.0, 0.0, 1, 2.0, 1, 2.0},
        {1e17, 1e17 + 1024, 1.0, 1, 1e17, 1025, 1e17 + 1024},  // the sum cannot grow by 1: one value, no endless loop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " by " + std::to_string(c.step));
        PointRasterSettings s;
        s.Min = {c.min, 0.0, 0.0};
        s.Max = {c.max, 0.0, 0.0};
        s.Step = {c.step, 0.0, 0.0};
        TCoordinateListXYZ list;
        EXPECT_EQ(ObjectRasterAxisCount(c.min, c.max, c.step), c.objectCount);
        EXPECT_EQ(RasterPointCount(s, false), c.objectCount);
        ASSERT_EQ(CreateObjectPointRaster(list, s), c.objectCount);
        EXPECT_DOUBLE_EQ(list.Points.back().X, c.objectLast);
        EXPECT_LE(list.Points.back().X, c.max);
        EXPECT_EQ(RasterAxisCount(c.min, c.max, c.step), c.cloudCount);
        EXPECT_EQ(RasterPointCount(s, true), c.cloudCount);
        TBodyRecord body;
        EXPECT_EQ(CreatePointRaster(body, s, 0, nullptr, nullptr), c.cloudCount);
        EXPECT_DOUBLE_EQ(body.PointCloud->CloudPoints.back().X, c.cloudLast);
        EXPECT_EQ(CreatePointRaster(body, s, 1, nullptr, nullptr), c.cloudCount);
        EXPECT_EQ(body.PointCloud->CloudPoints.front().X, c.max);
        EXPECT_GE(body.PointCloud->CloudPoints.back().X, c.min);
    }
}

TEST_F(PointRasterTest, CloudOrders)
{
    using XY = std::pair<double, double>;
    const std::vector<XY> expected[4] = {
        {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}},
        {{1, 2}, {1, 1}, {1, 0}, {0, 2}, {0, 1}, {0, 0}},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}},
        {{1, 2}, {0, 2}, {1, 1}, {0, 1}, {1, 0}, {0, 0}},
    };
    for (int order = 0; order < 4; ++order) {
        TBodyRecord body;
        PointRasterSettings s;
        s.Min = {0.0, 0.0, -3.0};
        s.Max = {1.0, 2.0, 7.0};
        s.Step = {1.0, 1.0, 1.0};
        ASSERT_EQ(CreatePointRaster(body, s, order), 6);
        const TPointCloud& cloud = *body.PointCloud;
        std::vector<XY> got;
        for (const PointCloudPoint& p : cloud.CloudPoints) {
            got.emplace_back(p.X, p.Y);
            EXPECT_EQ(p.Z, -3.0);
        }
        EXPECT_EQ(got, expected[order]) << "order " << order;
        EXPECT_EQ(cloud.PointCloudWidth, 2);
        EXPECT_EQ(cloud.PointCloudHeight, 3);
        EXPECT_EQ(cloud.PointCloudOrder, order);
        EXPECT_EQ(cloud.CloudModified, 1);
        EXPECT_EQ(cloud.PointCloud, QStringLiteral("Point raster"));
        // The raster lookup finds the grid whatever the order.
        ObjectPointRecord q;
        q.X = 0.5;
        q.Y = 1.5;
        int status = 1;
        EXPECT_DOUBLE_EQ(InterpolateRasterZ(cloud, q, status), -3.0);
        EXPECT_EQ(status, 0);
    }
}

TEST_F(PointRasterTest, RasterTooLargeForMemoryIsRefusedBeforeAllocating)
{
    PointRasterSettings s;
    s.Max = {1e9, 1e9, 1e6};
    s.Step = {1.0, 1.0, 1.0};
    EXPECT_DOUBLE_EQ(RasterPointCount(s, false), (1e9 + 1) * (1e9 + 1) * (1e6 + 1));  // past a long long
    EXPECT_FALSE(RasterFitsInMemory(RasterPointCount(s, false), false));
    EXPECT_GT(RasterPointCount(s, true), 0);
    EXPECT_FALSE(RasterFitsInMemory(RasterPointCount(s, true), true));
    TBodyRecord body;
    EXPECT_EQ(CreatePointRaster(body, s, 0), 0);
    EXPECT_FALSE(body.PointCloud);
    TCoordinateListXYZ list;
    EXPECT_EQ(CreateObjectPointRaster(list, s), 0);
    EXPECT_TRUE(list.Points.empty());
    EXPECT_TRUE(RasterFitsInMemory(1000, false));
    EXPECT_FALSE(RasterFitsInMemory(0, false));
    EXPECT_FALSE(RasterFitsInMemory(RasterAxisCount(0, 1e300, 1e-300), false));  // an infinite count
    EXPECT_EQ(RasterAxisCount(0, 1, 0.5), 3);
    EXPECT_EQ(RasterAxisCount(1, 0, 0.5), 0);  // a maximum below the minimum
}

TEST_F(PointRasterTest, AbortLeavesTheObjectAsItWas)
{
    // 101 X rows of object points or cloud columns; abort at the start, half-way, never.
    struct Case {
        bool cloud;
        int abortAt;
        int made;
    } cases[] = {{false, 0, 0}, {false, 50, 0}, {false, -1, 101}, {true, 0, 0}, {true, 50, 0}, {true, -1, 101}};
    for (const Case& c : cases) {
        TBodyRecord body;
        body.Points = std::make_unique<TCoordinateListXYZ>(&body);
        ObjectPointRecord kept;
        SetObjectPoint(7, kept, 1, 2, 3);
        AddPointXYZ(*body.Points, kept);
        body.PointCloud = std::make_unique<TPointCloud>();
        body.PointCloud->CloudPoints.resize(2);
        body.PointCloud->CloudPoints[1].X = 5.0;
        body.PointCloud->CloudCount = 2;
        body.PointCloud->PointCloud = QStringLiteral("scan");
        PointRasterSettings s;
        s.Max = {100.0, 0.0, 0.0};
        s.Step = {1.0, 0.0, 0.0};
        s.StartNumber = 10;
        TAbortingBar bar(c.abortAt);
        const int made = c.cloud ? CreatePointRaster(body, s, 0, &bar, &bar.Abort)
                                 : CreateObjectPointRaster(*body.Points, s, &bar, &bar.Abort);
        const std::string what = (c.cloud ? "cloud, abort at " : "points, abort at ") + std::to_string(c.abortAt);
        EXPECT_EQ(made, c.made) << what;
        EXPECT_EQ(bar.Shown, 1) << what;
        EXPECT_EQ(bar.Hidden, 1) << what;
        ASSERT_FALSE(bar.Positions.empty()) << what;
        EXPECT_TRUE(std::is_sorted(bar.Positions.begin(), bar.Positions.end())) << what;
        if (c.abortAt < 0)
            EXPECT_GE(bar.Positions.back(), 99) << what;
        else
            EXPECT_GE(bar.Positions.back(), c.abortAt) << what;
        const size_t points = c.cloud || c.made == 0 ? 1u : 102u;
        ASSERT_EQ(body.Points->Points.size(), points) << what;
        EXPECT_EQ(body.Points->Points[0].PointNumber, 7) << what;
        EXPECT_EQ(body.Points->MaxX, points == 1u ? 1.0 : 100.0) << what;
        const TPointCloud& cloud = *body.PointCloud;
        const bool cloudMade = c.cloud && c.made > 0;
        EXPECT_EQ(cloud.CloudCount, cloudMade ? 101 : 2) << what;
        EXPECT_EQ(cloud.PointCloud, cloudMade ? QStringLiteral("Point raster") : QStringLiteral("scan")) << what;
        if (!cloudMade)
            EXPECT_EQ(cloud.CloudPoints[1].X, 5.0) << what;
    }
    // An aborted cloud raster makes no cloud for a body without one.
    TBodyRecord bare;
    PointRasterSettings s;
    s.Max = {10.0, 0.0, 0.0};
    s.Step = {1.0, 0.0, 0.0};
    TAbortingBar bar(0);
    EXPECT_EQ(CreatePointRaster(bare, s, 2, &bar, &bar.Abort), 0);
    EXPECT_FALSE(bare.PointCloud);
}
