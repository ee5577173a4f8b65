#include "AlgorithmParameters.h"
#include "CentroidOperators.h"
#include "EdgeOperators.h"
#include "ImagePoints.h"
#include "MeasureOperators.h"
#include "PixelAccess.h"
#include "SyntheticTargets.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

namespace {

// Left of x = 24.5 bright, right dark (or the other way round): a sharp vertical step.
std::unique_ptr<TmcmImage> VerticalStep(int left, int right)
{
    auto image = CreateImage(IF_GREY8, 50, 40, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            SetGreyPixel(*image, x, y, std::uint8_t(x <= 24 ? left : right));
    return image;
}

TEST(ProfileEdges, ShortConstantAndSpreadProfilesGiveNoEdge)
{
    std::vector<int> filtered;
    double position = 99;
    int contrast = 1;
    // Five samples: no filter position at all.
    const std::vector<int> five{10, 200, 10, 200, 10};
    EXPECT_EQ(FindLineOnProfile(five, filtered, 5, position), 0);
    EXPECT_EQ(position, -1.0);
    EXPECT_FALSE(FindEdgeOnProfile(five, filtered, INT_MAX, 5, true, position, contrast));

    // Constant: both extremes at index 2, contrast 0.
    const std::vector<int> flat(20, 120);
    EXPECT_FALSE(FindEdgeOnProfile(flat, filtered, INT_MAX, 20, true, position, contrast));
    EXPECT_EQ(contrast, 0);
    EXPECT_EQ(position, 2.0);
    EXPECT_EQ(FindLineOnProfile(flat, filtered, 20, position), 0);

    // Convex up to sample 10, concave after it: the ramp filter's first maximum (at 2) and first
    // minimum (at 12) lie ten samples apart, so nothing is accepted; the position is their midpoint.
    std::vector<int> bend(20);
    for (int i = 0; i < 20; ++i)
        bend[std::size_t(i)] = i <= 10 ? i * i : 100 + 20 * (i - 10) - (i - 10) * (i - 10);
    EXPECT_FALSE(FindEdgeOnProfile(bend, filtered, INT_MAX, 20, true, position, contrast));
    EXPECT_NE(contrast, 0);
    EXPECT_DOUBLE_EQ(position, 7.0);
}

TEST(ProfileEdges, LineFoundBetweenItsFlanks)
{
    struct Case {
        std::vector<int> profile;
        int sign;         // of the contrast
        double position;  // of the line's centre
    };
    const Case cases[] = {
        {{50, 50, 50, 50, 50, 50, 200, 50, 50, 50, 50, 50, 50}, +1, 6.0},  // bright line
        {{200, 200, 200, 200, 200, 50, 200, 200, 200, 200, 200, 200}, -1, 5.0},  // dark line
        {{50, 50, 50, 50, 50, 125, 125, 50, 50, 50, 50, 50}, +1, 5.5},      // two pixels wide
    };
    for (const Case& c : cases) {
        std::vector<int> filtered;
        double position = 0;
        const int contrast = FindLineOnProfile(c.profile, filtered, int(c.profile.size()), position);
        EXPECT_EQ((contrast > 0) - (contrast < 0), c.sign);
        EXPECT_NEAR(position, c.position, 1e-9);
    }
}

TEST(ProfileEdges, SamplesFollowTheSegmentAndStopAtThePicture)
{
    auto image = CreateImage(IF_GREY8, 30, 20, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            SetGreyPixel(*image, x, y, std::uint8_t(x + 10 * y));
    std::vector<int> profile;
    EXPECT_EQ(SampleGreyProfile(image.get(), 2, 3, 12, 3, 0, profile), 10);
    EXPECT_EQ(profile.front(), 32);
    EXPECT_EQ(profile.back(), 41);
    // Upwards along column 0.
    ASSERT_EQ(SampleGreyProfile(image.get(), 0, 10, 0, 5, 0, profile), 5);
    EXPECT_EQ(profile[1], 90);
    // A segment of 0.4 pixel rounds to no sample; one leaving the picture ends at its border.
    EXPECT_EQ(SampleGreyProfile(image.get(), 5, 5, 5.4, 5, 0, profile), 0);
    EXPECT_EQ(SampleGreyProfile(image.get(), 20, 5, 40, 5, 0, profile), 9);
    EXPECT_EQ(SampleGreyProfile(nullptr, 0, 0, 9, 0, 0, profile), 0);
    double x = 7, y = 8;
    EXPECT_EQ(MeasureEdgeOnLine(image.get(), 0, 0, 5, 5, 5, 5, x, y), 0);
    EXPECT_EQ(x, 7.0);
    EXPECT_EQ(y, 8.0);

    // The channel selector picks red, green, blue or their mean of a colour picture.
    auto colour = CreateImage(IF_RGB24, 10, 4, 0);
    for (int yy = 0; yy < 4; ++yy)
        for (int xx = 0; xx < 10; ++xx)
            SetRgbPixel(*colour, xx, yy, 30 | (60 << 8) | (90 << 16));  // blue 30, green 60, red 90
    const std::pair<int, int> channels[] = {{1, 90}, {2, 60}, {3, 30}, {0, 60}};
    for (const auto& [channel, value] : channels) {
        ASSERT_EQ(SampleGreyProfile(colour.get(), 0, 1, 5, 1, channel, profile), 5);
        EXPECT_EQ(profile[2], value) << channel;
    }
}

// Straight steps rendered by area and blurred: the ramp measured across is within 0.25 pixel of
// the true edge, and without bias.
TEST(EdgeAccuracy, BlurredStepsAcrossTheEdge)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double sum = 0.0, worst = 0.0;
    const int trials = 200;
    for (int t = 0; t < trials; ++t) {
        const double edge = 20 + unit(random), sigma = 0.5 + 0.7 * unit(random);
        auto image = RenderByArea(41, 5, 210, 40, 16, [&](double x, double) { return BlurredStep(edge - x, sigma); });
        double x = 0, y = 0;
        const int contrast = MeasureEdgeOnLine(image.get(), 0, 0, 10, 2, 31, 2, x, y);
        ASSERT_GT(contrast, 0) << "edge " << edge << " sigma " << sigma;
        EXPECT_NEAR(x, edge, 0.25) << "sigma " << sigma;
        EXPECT_DOUBLE_EQ(y, 2.0);
        sum += x - edge;
        worst = std::max(worst, std::fabs(x - edge));
    }
    EXPECT_LT(std::fabs(sum / trials), 0.03);
    std::printf("[ edges ] across: worst %.3f px, mean %.4f px over %d steps\n", worst, sum / trials, trials);
}

TEST(EdgeAccuracy, AnyDirectionFindsTheEdgeLineAtEveryAngle)
{
    std::mt19937 random(9);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double worst = 0.0;
    for (int degrees = 0; degrees <= 90; degrees += 5) {
        const double a = degrees * M_PI / 180, nx = std::cos(a), ny = std::sin(a);
        const double px = 30 + unit(random), py = 30 + unit(random), sigma = 0.5 + 0.7 * unit(random);
        // Bright on the side the normal points away from.
        auto image = RenderByArea(61, 61, 200, 50, 8, [&](double x, double y) {
            return BlurredStep(-((x - px) * nx + (y - py) * ny), sigma);
        });
        double x = 0, y = 0;
        ASSERT_EQ(MeasureEdgeAnyDirection(image.get(), 0, 0, 30, 30, 10, x, y), 0) << degrees;
        const double distance = std::fabs((x - px) * nx + (y - py) * ny);
        EXPECT_LT(distance, 0.3) << degrees << " degrees";
        worst = std::max(worst, distance);
    }
    std::printf("[ edges ] any direction: worst %.3f px from the edge line\n", worst);
}

TEST(EdgeOperator, DirectionRulesOfTheRecipe)
{
    AlgorithmParameters s;
    InitAlgorithmParameters(s);
    s.Algorithm = 6;
    s.Edge_WindowSize = 10;
    auto brightToDark = VerticalStep(200, 40);
    auto darkToBright = VerticalStep(40, 200);

    // Horizontal: the profile runs over the window left to right, and its ends are stored back.
    s.Edge_Direction = 1;
    s.ProfileStart = s.ProfileEnd = {22, 15};
    ImagePointRecord p;
    EXPECT_EQ(MeasureImagePoint(brightToDark.get(), s, p), 0);
    EXPECT_NEAR(p.X, 24.5, 0.05);
    EXPECT_NEAR(p.Y, 15.0, 1e-9);
    EXPECT_EQ(p.PointCode, s.Edge_PointCode);
    EXPECT_EQ(s.ProfileStart.X, 12);
    EXPECT_EQ(s.ProfileEnd.X, 32);
    EXPECT_EQ(s.ProfileEnd.Y, 15);

    // Dark to bright has a negative contrast in sampling direction: no edge horizontally ...
    s.ProfileStart = s.ProfileEnd = {22, 15};
    EXPECT_EQ(MeasureImagePoint(darkToBright.get(), s, p), 3030);
    // ... nor vertically across a vertical step, but "Any" finds it by its magnitude.
    s.Edge_Direction = 2;
    s.ProfileStart = s.ProfileEnd = {22, 15};
    EXPECT_EQ(MeasureImagePoint(brightToDark.get(), s, p), 3030);
    EXPECT_EQ(s.ProfileStart.Y, 5);
    EXPECT_EQ(s.ProfileEnd.Y, 25);
    s.Edge_Direction = 0;
    s.ProfileStart = s.ProfileEnd = {22, 15};
    EXPECT_EQ(MeasureImagePoint(darkToBright.get(), s, p), 0);
    EXPECT_NEAR(p.X, 24.5, 0.05);
    EXPECT_EQ(s.ProfileEnd.X, 22);  // "Any" leaves the profile ends

    // Nothing within reach: 3030 and the origin.
    auto flat = CreateImage(IF_GREY8, 50, 40, GreyColor(90));
    double x = 5, y = 5;
    EXPECT_EQ(MeasureEdgeAnyDirection(flat.get(), 0, 0, 20, 20, 10, x, y), 3030);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
}

TEST(EdgeOperator, AnyDirectionTakesTheFirstOfEqualProfiles)
{
    // Bright where x >= 25 or y >= 25 (from the click at (20, 20) the horizontal profile meets the
    // step at x = 24.5, the vertical one at y = 24.5, both sharp and of the same height).
    auto corner = CreateImage(IF_GREY8, 50, 50, 0);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            SetGreyPixel(*corner, x, y, std::uint8_t(x >= 25 || y >= 25 ? 200 : 50));
    std::vector<int> profile, filtered;
    double xh = 0, yh = 0, xv = 0, yv = 0;
    const int ch = MeasureEdgeOnLine(corner.get(), 0, 0, 10, 20, 30, 20, xh, yh);
    const int cv = MeasureEdgeOnLine(corner.get(), 0, 0, 20, 10, 20, 30, xv, yv);
    ASSERT_EQ(std::abs(ch), std::abs(cv));
    double x = 0, y = 0;
    ASSERT_EQ(MeasureEdgeAnyDirection(corner.get(), 0, 0, 20, 20, 10, x, y), 0);
    EXPECT_NEAR(x, 24.5, 0.05);
    EXPECT_NEAR(y, 20.0, 1e-9);

    // A stronger vertical step wins over the horizontal one.
    for (int y2 = 25; y2 < 50; ++y2)
        for (int x2 = 0; x2 < 25; ++x2)
            SetGreyPixel(*corner, x2, y2, 255);
    ASSERT_EQ(MeasureEdgeAnyDirection(corner.get(), 0, 0, 20, 20, 10, x, y), 0);
    EXPECT_NEAR(x, 20.0, 1e-9);
    EXPECT_NEAR(y, 24.5, 0.05);
}

TEST(EdgeOperator, StepAlongEdgeFollowsTheLine)
{
    struct Case {
        double degrees;  // direction of the edge line
        bool steep;
    };
    const Case cases[] = {{10, false}, {-15, false}, {80, true}, {95, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const double a = c.degrees * M_PI / 180, dx = std::cos(a), dy = std::sin(a);
        const double px = 40.3, py = 40.6;
        auto image = RenderByArea(81, 81, 200, 50, 8, [&](double x, double y) {
            return BlurredStep((x - px) * dy - (y - py) * dx, 0.7);
        });
        ImagePointRecord point, previous, next;
        point.X = px + 0.2;
        point.Y = py - 0.3;
        EXPECT_EQ(StepAlongEdge(image.get(), 0, 0, point, previous, next, 15), 0);
        EXPECT_EQ(previous.X, point.X);
        EXPECT_EQ(previous.Y, point.Y);
        // One window further along the main axis, on the edge line.
        if (c.steep)
            EXPECT_DOUBLE_EQ(next.Y, point.Y + 15);
        else
            EXPECT_DOUBLE_EQ(next.X, point.X + 15);
        EXPECT_LT(std::fabs((next.X - px) * dy - (next.Y - py) * dx), 0.3);
    }
}

}  // namespace
