// Colouring a point cloud from oriented images: which image a point takes, its colour, and what is
// left alone.
#include "ColorPointClouds.h"

#include "CameraModel.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "PointCloud.h"
#include "SyntheticCameras.h"
#include "TmcmImage.h"
#include "Transform2D.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

namespace {

constexpr TColor kCloudRed = 0x0000FF;
constexpr TColor kCloudGreen = 0x00FF00;
constexpr TColor kCloudBlue = 0xFF0000;
constexpr TColor kCloudOld = 0x123456;

struct CloudImageSpec {
    int Station;
    TColor Color;
    int Width;  // the picture is Width x (2/3 Width) pixels spread over the whole format
};

// An oriented image of the close-range pixel camera with a uniformly coloured picture; a narrow
// picture (3 pixels) has a single inner column, so the image origin (column 1.5) falls outside it.
std::unique_ptr<TImageRecord> cloudImage(const CloudImageSpec& spec)
{
    auto image = std::make_unique<TImageRecord>();
    image->Orientation = SyntheticImage(SyntheticCameraKind::CloseRangePixels, CalibrationDefault, spec.Station);
    const int height = std::max(3, spec.Width * 2 / 3);
    SetImageToPixelTransform(spec.Width, height, image->Orientation.ImageToPixel, 6000.0 / spec.Width,
                             4000.0 / height);
    image->Picture = std::make_unique<TmcmImage>(spec.Width, height, IF_RGB24);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* line = image->Picture->ScanLine(y);
        for (int x = 0; x < spec.Width; ++x) {
            line[3 * x] = std::uint8_t(spec.Color >> 16);
            line[3 * x + 1] = std::uint8_t(spec.Color >> 8);
            line[3 * x + 2] = std::uint8_t(spec.Color);
        }
    }
    return image;
}

double cloudGroundHeight()
{
    const XYZcoordinates points = SyntheticObjectPoints(SyntheticCameraKind::CloseRangePixels);
    double sum = 0.0;
    for (const ObjectPointRecord& p : points) sum += p.Z;
    return sum / double(points.size());
}

// The ground point on the ray of the image point (x, y) of a station.
ObjectPointRecord cloudGroundPoint(int station, double x, double y)
{
    const ImageParameterSet set = SyntheticImage(SyntheticCameraKind::CloseRangePixels, CalibrationDefault, station);
    ImagePointRecord p;
    p.X = x;
    p.Y = y;
    ObjectPointRecord q;
    EXPECT_TRUE(ImageRayAtHeight(p, set, q, cloudGroundHeight()));
    return q;
}

struct CloudColorCase {
    const char* Name;
    std::vector<CloudImageSpec> Images;
    int Station;  // the point lies on the ray of this station's image point (X, Y)
    double X, Y;
    TColor Expected;
};

TEST(ColorPointClouds, EachPointTakesTheImageHoldingItNearestItsOrigin)
{
    const std::vector<CloudColorCase> cases = {
        {"centre of station 0, seen by both", {{0, kCloudRed, 60}, {1, kCloudBlue, 60}}, 0, 0.0, 0.0, kCloudRed},
        {"centre of station 1, seen by both", {{0, kCloudRed, 60}, {1, kCloudBlue, 60}}, 1, 0.0, 0.0, kCloudBlue},
        {"tie: the earlier image", {{0, kCloudRed, 60}, {0, kCloudGreen, 60}}, 0, 800.0, -500.0, kCloudRed},
        {"tie, other order", {{0, kCloudGreen, 60}, {0, kCloudRed, 60}}, 0, 800.0, -500.0, kCloudGreen},
        // The nearer image's picture does not hold the point: the other image colours it (not black).
        {"nearest image misses it", {{0, kCloudRed, 3}, {1, kCloudBlue, 60}}, 0, 0.0, 0.0, kCloudBlue},
        // Projected into some image but held by no picture: black.
        {"outside every picture is black", {{0, kCloudRed, 3}}, 0, 0.0, 0.0, 0},
        {"beyond the format is black", {{0, kCloudRed, 60}}, 0, 3500.0, 0.0, 0},
        {"no images keeps its colour", {}, 0, 0.0, 0.0, kCloudOld},
    };
    for (const CloudColorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::unique_ptr<TImageRecord>> owned;
        std::vector<const TImageRecord*> images;
        for (const CloudImageSpec& spec : c.Images) {
            owned.push_back(cloudImage(spec));
            images.push_back(owned.back().get());
        }
        const ObjectPointRecord p = cloudGroundPoint(c.Station, c.X, c.Y);
        TPointCloud cloud;
        cloud.CloudPoints.push_back({kCloudOld, p.X, p.Y, p.Z});
        cloud.CloudCount = 1;

        TCloudColoring coloring;
        ASSERT_TRUE(ComputeCloudColors(cloud, images, coloring));
        EXPECT_EQ(cloud.CloudPoints[0].Color, kCloudOld) << "computing alone changed the cloud";
        ApplyCloudColors(coloring, cloud);
        EXPECT_EQ(cloud.CloudPoints[0].Color, c.Expected);
        EXPECT_EQ(cloud.CloudModified, c.Expected == kCloudOld ? 0 : 1);
    }
}

TEST(ColorPointClouds, PicturesAreSampledBilinearlyAtTheImagePosition)
{
    // A picture whose red rises by 10 per column: the sampled red follows the sub-pixel column.
    auto image = cloudImage({0, 0, 60});
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) image->Picture->ScanLine(y)[3 * x + 2] = std::uint8_t(10 * (x % 25));
    const std::vector<const TImageRecord*> images = {image.get()};
    const ObjectPointRecord p = cloudGroundPoint(0, -1250.0, 0.0);  // column 30 - 12.5 = 17.5
    double column = 0.0, row = 0.0;
    ASSERT_EQ(ChooseCloudColorImage(images, p, column, row), 0);
    EXPECT_NEAR(column, 17.5, 0.05);

    TPointCloud cloud;
    cloud.CloudPoints.push_back({kCloudOld, p.X, p.Y, p.Z});
    cloud.CloudCount = 1;
    TCloudColoring coloring;
    ASSERT_TRUE(ComputeCloudColors(cloud, images, coloring));
    ASSERT_EQ(coloring.FoundCount, 1);
    EXPECT_NEAR(double(coloring.Colors[0] & 0xFF), 175.0, 1.0);
    EXPECT_EQ(coloring.Colors[0] >> 8, 0u);
}

TEST(ColorPointClouds, OnlyChangedPointsCountAndAnAbortLeavesTheCloud)
{
    auto image = cloudImage({0, kCloudRed, 60});
    const std::vector<const TImageRecord*> images = {image.get()};
    TPointCloud cloud;
    const ObjectPointRecord seen = cloudGroundPoint(0, 0.0, 0.0);
    // The projection centre itself projects into no image.
    ObjectPointRecord unseen;
    unseen.X = image->Orientation.Exterior.X0;
    unseen.Y = image->Orientation.Exterior.Y0;
    unseen.Z = image->Orientation.Exterior.Z0;
    for (int i = 0; i < 250; ++i) {
        const ObjectPointRecord& p = i % 2 == 0 ? seen : unseen;
        cloud.CloudPoints.push_back({i < 10 ? kCloudRed : kCloudOld, p.X, p.Y, p.Z});
    }
    cloud.CloudCount = 250;

    // Already red points stay as they were: coloring them again changes nothing.
    TPointCloud red;
    red.CloudPoints.push_back({kCloudRed, seen.X, seen.Y, seen.Z});
    red.CloudCount = 1;
    TCloudColoring coloring;
    ASSERT_TRUE(ComputeCloudColors(red, images, coloring));
    EXPECT_EQ(ApplyCloudColors(coloring, red), 0);
    EXPECT_EQ(red.CloudModified, 0);

    std::vector<int> steps;
    EXPECT_FALSE(ComputeCloudColors(cloud, images, coloring, [&](int percent) {
        steps.push_back(percent);
        return steps.size() < 2;
    }));
    EXPECT_EQ(steps, (std::vector<int>{0, 40}));

    ASSERT_TRUE(ComputeCloudColors(cloud, images, coloring));
    EXPECT_EQ(coloring.FoundCount, 125);

    // Only points that found an image step the progress: of 0, 100 and 200 only 100 is seen here.
    TPointCloud stepped;
    for (int i = 0; i < 300; ++i) {
        const ObjectPointRecord& p = i >= 50 && i < 150 ? seen : unseen;
        stepped.CloudPoints.push_back({kCloudOld, p.X, p.Y, p.Z});
    }
    stepped.CloudCount = 300;
    steps.clear();
    TCloudColoring steppedColoring;
    ASSERT_TRUE(ComputeCloudColors(stepped, images, steppedColoring, [&](int percent) {
        steps.push_back(percent);
        return true;
    }));
    EXPECT_EQ(steps, (std::vector<int>{33}));
    EXPECT_EQ(steppedColoring.FoundCount, 100);
    EXPECT_EQ(ApplyCloudColors(coloring, cloud), 120);  // the even points from 10 on
    EXPECT_EQ(cloud.CloudModified, 1);
    EXPECT_EQ(cloud.CloudPoints[11].Color, kCloudOld);
}

}  // namespace
