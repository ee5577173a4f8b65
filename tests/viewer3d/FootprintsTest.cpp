// Footprint plot geometry: area to pixels, ticks, footprints on the plane, magnification, the F
// quantile and confidence ellipses.
#include "Footprints.h"

#include "CameraRecord.h"
#include "ImagePoints.h"
#include "Matrix33.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "ProgramState.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>

TEST(FootprintGeometry, AreaToPixels)
{
    const TFootprintArea area;  // -2000 .. 2000 both ways
    const double s = FootprintScale(area, 440, 240);
    EXPECT_DOUBLE_EQ(s, 0.05) << "the narrower fit wins";
    const struct {
        double X, Y;
        QPoint Pixel;
    } rows[] = {{-2000, 2000, {20, 20}}, {2000, -2000, {220, 220}}, {0, 0, {120, 120}}};
    for (const auto& row : rows)
        EXPECT_EQ(FootprintPixel(area, s, row.X, row.Y), row.Pixel) << row.X << " " << row.Y;
    const TFootprintArea unit{0, 0, 10, 10, 0};
    EXPECT_EQ(FootprintPixel(unit, 1.0, 0.5, 9.5).x(), 20) << "halves go to the even neighbour";
    EXPECT_EQ(FootprintPixel(unit, 1.0, 1.5, 8.5), QPoint(22, 22));
}

// An extent that is empty, reversed, infinite or too small for a finite scale cannot be drawn; one
// of a nanometre can, and its far positions saturate instead of overflowing.
TEST(FootprintGeometry, AreasWithoutUsableExtentAreRefusedAndFarPositionsSaturate)
{
    const struct {
        const char* name;
        TFootprintArea area;
        int refused;
    } rows[] = {
        {"the default", {}, 0},
        {"Ymax -0 over Ymin 0", {-10, 0, 10, -0.0, 0}, 2},
        {"Xmax = Xmin", {7, -10, 7, 10, 0}, 1},
        {"reversed", {-10, 5, 10, 4, 0}, 2},
        {"infinite", {-1e308, 0, 1e308, 10, 0}, 1},
        {"below any finite scale", {0, 0, 1e-320, 10, 0}, 1},
        {"a nanometre", {0, 0, 1e-9, 1e-9, 0}, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FootprintAreaRefused(row.area, 500, 500), row.refused) << row.name;
    const TFootprintArea tiny{0, 0, 1e-9, 1e-9, 0};
    const double s = FootprintScale(tiny, 500, 500);
    EXPECT_EQ(FootprintPixel(tiny, s, 1e-9, 0), QPoint(480, 480));
    EXPECT_EQ(FootprintPixel(tiny, s, 1000.0, -1000.0), QPoint(INT_MAX, INT_MAX));
    EXPECT_EQ(FootprintPixel(tiny, s, -1000.0, 1000.0), QPoint(INT_MIN, INT_MIN));
    EXPECT_EQ(FootprintPixel(tiny, std::nan(""), 1.0, 1.0), QPoint(0, 0));
}

TEST(FootprintGeometry, TicksAndSpacing)
{
    const TFootprintArea area;
    EXPECT_DOUBLE_EQ(FootprintGridSpacing(area, false, 250.0), 400.0);
    EXPECT_DOUBLE_EQ(FootprintGridSpacing(area, true, 250.0), 250.0);
    EXPECT_DOUBLE_EQ(FootprintGridSpacing(area, true, 0.0), 400.0);
    const struct {
        double Min, Max, G;
        std::vector<double> Ticks;
    } rows[] = {{-2000, 2000, 1000, {-2000, -1000, 0, 1000, 2000}},
                {130, 420, 100, {100, 200, 300, 400}},
                {-130, 100, 100, {-100, 0, 100}},
                {0, 10, 0, {}}};
    for (const auto& row : rows) {
        const std::vector<double> ticks = FootprintTicks(row.Min, row.Max, row.G);
        ASSERT_EQ(ticks.size(), row.Ticks.size()) << row.Min;
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], row.Ticks[i], 1e-9);
    }
}

TEST(FootprintGeometry, TickDecimalsKeepNeighboursApart)
{
    // Lengths in mm, shown in m (unit size 1000).
    const struct {
        double Min, Max, G;
        int Decimals;
    } rows[] = {{0, 2000, 200, 1},        // a zero minimum has no significant digit: the spacing decides
                {500, 2000, 50, 2},       // 0.5 m shows with one, a 0.05 m spacing needs two
                {30, 900, 80, 2},         // the minimum's 0.03 needs two already
                {-7386, 8864, 1625, 3},   // 1.625 m is shown whole
                {0, 1000, 1000 / 3.0, 4},  // an endless spacing stops three beyond its first digit
                {-20000, 20000, 4000, 0}, // ten units and more: whole numbers
                {0, 2000, 0, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(FootprintTickDecimals(row.Min, row.Max, row.G, 1000.0), row.Decimals) << row.Min << " " << row.G;
}

TEST(FootprintGeometry, FormatOnThePlane)
{
    ResetProgramState();
    ImageParameterSet image;
    image.Interior.Ck = -50.0;
    image.Interior.FormatXmin = -18.0;
    image.Interior.FormatXmax = 18.0;
    image.Interior.FormatYmin = -12.0;
    image.Interior.FormatYmax = 12.0;
    image.Exterior.X0 = 100.0;
    image.Exterior.Y0 = 50.0;
    image.Exterior.Z0 = 110.0;
    std::array<ObjectPointRecord, 4> corners;
    ASSERT_TRUE(FootprintCorners(image, 10.0, corners));
    const double expected[4][2] = {{64, 26}, {64, 74}, {136, 74}, {136, 26}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(corners[k].X, expected[k][0], 1e-9) << k;
        EXPECT_NEAR(corners[k].Y, expected[k][1], 1e-9) << k;
    }
}

TEST(FootprintGeometry, MagnificationQuantileAndEllipses)
{
    EXPECT_DOUBLE_EQ(FootprintFactor(-5), 1e-5);
    EXPECT_DOUBLE_EQ(FootprintFactor(0), 1.0);
    EXPECT_DOUBLE_EQ(FootprintFactor(10), 1e10);
    // Table values of F(3, 5).
    EXPECT_NEAR(FootprintFQuantile(1), 5.409, 1e-3);
    EXPECT_NEAR(FootprintFQuantile(2), 12.06, 1e-2);
    EXPECT_LT(FootprintFQuantile(0), FootprintFQuantile(1));
    const struct {
        Matrix3x3 M;
        double Q, A, B, Theta;
    } rows[] = {{Matrix3x3{{4, 0, 0, 0, 1, 0, 0, 0, 9}}, 1.0, 12.0, 6.0, 0.0},
                {Matrix3x3{{2.5, 1.5, 0, 1.5, 2.5, 0, 0, 0, 1}}, 4.0, 24.0, 12.0, std::numbers::pi / 4},
                {Matrix3x3{{1, 0, 0, 0, 4, 0, 0, 0, 1}}, 1.0, 12.0, 6.0, std::numbers::pi / 2}};
    for (const auto& row : rows) {
        // Factor 2, scale 3: semi-axes are roots of the variances times q, f and s.
        const TFootprintEllipse e = FootprintConfidenceEllipse(row.M, row.Q, 2.0, 3.0);
        EXPECT_NEAR(e.A, row.A, 1e-12);
        EXPECT_NEAR(e.B, row.B, 1e-12);
        EXPECT_NEAR(e.Theta, row.Theta, 1e-12);
    }
}

TEST(FootprintGeometry, ImagePointsFollowTheFootprintCorners)
{
    ImageParameterSet image;
    image.Interior.FormatXmin = -10.0;
    image.Interior.FormatXmax = 10.0;
    image.Interior.FormatYmin = -5.0;
    image.Interior.FormatYmax = 5.0;
    // A tilted image: its footprint is a trapezoid.
    const std::array<QPoint, 4> pixels = {QPoint(100, 300), QPoint(140, 100), QPoint(260, 100), QPoint(300, 300)};
    std::vector<ImagePointRecord> points(4);
    const double xy[4][2] = {{-10, -5}, {10, 5}, {0, 0}, {10, -5}};
    for (size_t k = 0; k < 4; ++k) {
        points[k].PointNumber = int(k) + 1;
        points[k].X = xy[k][0];
        points[k].Y = xy[k][1];
    }
    const auto mapped = FootprintImagePoints(image, pixels, points);
    ASSERT_EQ(mapped.size(), 4u);
    EXPECT_EQ(mapped[0].first, 1);
    EXPECT_NEAR(mapped[0].second.x(), 100, 1e-6);
    EXPECT_NEAR(mapped[0].second.y(), 300, 1e-6);
    EXPECT_NEAR(mapped[1].second.x(), 260, 1e-6);
    EXPECT_NEAR(mapped[1].second.y(), 100, 1e-6);
    EXPECT_NEAR(mapped[3].second.x(), 300, 1e-6);
    // The format centre goes to the crossing of the diagonals, not to the mean of the corners.
    EXPECT_NEAR(mapped[2].second.x(), 200, 1e-6);
    EXPECT_NEAR(mapped[2].second.y(), 175, 1e-6);
}
