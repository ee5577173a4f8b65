// Test patterns: band widths and values of the wedge, square sizes, stripes, the frequency groups,
// the star's sectors, noise, the guards against counts above the width, and the pixel arithmetic.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "Bodies.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "Random.h"
#include "TestPatterns.h"
#include "TmcmImage.h"
#include "Utilities.h"

namespace {

constexpr uint32_t patternsGreen = 0x008000;
constexpr uint32_t patternsBlack = 0x000000;
constexpr uint32_t patternsWhite = 0xFFFFFF;

TestPatternSettings patternsOf(int pattern, int width, int height, int g1)
{
    TestPatternSettings s;
    s.Pattern = pattern;
    s.Width = width;
    s.Height = height;
    s.G1 = g1;
    return s;
}

int patternsGreyAt(const TmcmImage& picture, int x)
{
    return static_cast<int>(picture.Pixel(x, 0) & 0xFF);
}

}  // namespace

TEST(TestPatterns, GreyWedgeBands)
{
    struct Case {
        int n;
        int width;
        int resultWidth;
        std::vector<int> bands;
    };
    const Case cases[] = {{2, 500, 500, {0, 255}},
                          {3, 500, 498, {0, 128, 255}},
                          {5, 500, 500, {0, 64, 128, 192, 255}},
                          {300, 100, 256, {}}};  // n clamped to 256, bands of one pixel at least
    for (const Case& c : cases) {
        TmcmImage picture;
        ASSERT_TRUE(GenerateTestPattern(patternsOf(5, c.width, 10, c.n), nullptr, nullptr, picture));
        EXPECT_EQ(picture.Width(), c.resultWidth) << c.n;
        if (c.bands.empty())
            continue;
        const int band = picture.Width() / static_cast<int>(c.bands.size());
        for (size_t b = 0; b < c.bands.size(); ++b) {
            EXPECT_EQ(patternsGreyAt(picture, static_cast<int>(b) * band), c.bands[b]) << c.n << " band " << b;
            EXPECT_EQ(patternsGreyAt(picture, static_cast<int>(b + 1) * band - 1), c.bands[b]) << c.n;
        }
    }
}

TEST(TestPatterns, ChessWaveFrequencyAndGrid)
{
    TmcmImage chess;
    ASSERT_TRUE(GenerateTestPattern(patternsOf(2, 500, 500, 10), nullptr, nullptr, chess));
    EXPECT_EQ(chess.Pixel(0, 0), patternsGreen);
    EXPECT_EQ(chess.Pixel(49, 49), patternsGreen);
    EXPECT_EQ(chess.Pixel(50, 0), patternsWhite);
    EXPECT_EQ(chess.Pixel(50, 50), patternsGreen);
    // A count above the width would divide by zero: squares of one pixel instead.
    TmcmImage tiny;
    ASSERT_TRUE(GenerateTestPattern(patternsOf(2, 20, 20, 50), nullptr, nullptr, tiny));
    EXPECT_EQ(tiny.Pixel(0, 0), patternsGreen);
    EXPECT_EQ(tiny.Pixel(1, 0), patternsWhite);

    TmcmImage wave;
    ASSERT_TRUE(GenerateTestPattern(patternsOf(7, 500, 10, 20), nullptr, nullptr, wave));
    EXPECT_EQ(wave.Width(), 500);
    EXPECT_EQ(wave.Pixel(0, 0), patternsBlack);
    EXPECT_EQ(wave.Pixel(19, 0), patternsBlack);
    EXPECT_EQ(wave.Pixel(20, 0), patternsGreen);

    TmcmImage frequency;
    ASSERT_TRUE(GenerateTestPattern(patternsOf(8, 500, 10, 1), nullptr, nullptr, frequency));
    EXPECT_EQ(frequency.Width(), 462);  // n = 21
    EXPECT_EQ(frequency.Pixel(461, 0), patternsBlack);
    EXPECT_EQ(frequency.Pixel(460, 0), patternsGreen);  // the first group: one c2, one c1 column
    EXPECT_EQ(frequency.Pixel(459, 0), patternsBlack);  // the second: two c2 columns

    // Taller than wide: horizontal lines all the way down.
    TestPatternSettings g = patternsOf(1, 100, 300, 1);
    g.G2 = 50;
    TmcmImage lines;
    ASSERT_TRUE(GenerateTestPattern(g, nullptr, nullptr, lines));
    EXPECT_EQ(lines.Pixel(75, 250), patternsGreen);
    EXPECT_EQ(lines.Pixel(75, 251), patternsWhite);
    EXPECT_EQ(lines.Pixel(50, 10), patternsGreen);
}

TEST(TestPatterns, SiemensStarHasTwiceNSectors)
{
    TmcmImage star;
    ASSERT_TRUE(GenerateTestPattern(patternsOf(9, 401, 401, 8), nullptr, nullptr, star));
    // Walking round a circle of radius 150 the colour changes 16 times.
    int changes = 0;
    uint32_t last = 0;
    for (int step = 0; step <= 3600; ++step) {
        const double a = (step + 0.5) * 2.0 * M_PI / 3600.0;
        const uint32_t c = star.Pixel(200 + static_cast<int>(std::lround(150 * std::cos(a))),
                                      200 + static_cast<int>(std::lround(150 * std::sin(a))));
        if (step > 0 && c != last)
            ++changes;
        last = c;
    }
    EXPECT_EQ(changes, 16);
    EXPECT_EQ(star.Pixel(0, 0), patternsWhite);  // outside the radius
}

TEST(TestPatterns, NoiseAndGreyMode)
{
    SeedProgramRandom(7);
    TestPatternSettings s = patternsOf(13, 200, 100, 1000);
    s.Grey8 = true;
    TmcmImage noise;
    ASSERT_TRUE(GenerateTestPattern(s, nullptr, nullptr, noise));
    EXPECT_EQ(noise.ImageFormat(), IF_GREY8);
    int extremes = 0;
    for (int y = 0; y < noise.Height(); ++y)
        for (int x = 0; x < noise.Width(); ++x) {
            const uint8_t g = noise.ScanLine(y)[x];
            extremes += g == 0 || g == 255;
        }
    EXPECT_GT(extremes, noise.Width() * noise.Height() * 8 / 10);

    // 8-bit: colours become their grey values.
    TmcmImage chess;
    TestPatternSettings grey = patternsOf(2, 40, 40, 2);
    grey.Grey8 = true;
    ASSERT_TRUE(GenerateTestPattern(grey, nullptr, nullptr, chess));
    EXPECT_EQ(chess.ScanLine(0)[0], 0x80 / 3);
    EXPECT_EQ(chess.ScanLine(0)[20], 255);
}

// Rounding takes halves to the even neighbour: the palette index of a column of the colour scale
// (255 x / W) and the height of the polar resampling (half the reference's diagonal).
TEST(TestPatterns, ColourScaleAndPolarHeightRoundHalvesToEven)
{
    TestPatternSettings scale = patternsOf(6, 510, 2, 8);
    scale.Palette = 1;  // "Blue-Green-Red": every index its own colour
    TmcmImage colours;
    ASSERT_TRUE(GenerateTestPattern(scale, nullptr, nullptr, colours));
    const struct {
        int column;
        int index;
    } columns[] = {{0, 0}, {1, 0}, {3, 2}, {5, 2}, {7, 4}, {509, 254}};
    for (const auto& c : columns)
        EXPECT_EQ(colours.Pixel(c.column, 0), GetPaletteColor(c.index, 1, 127, scale.Color2, scale.Color1)) << c.column;

    TImageRecord reference;
    reference.Picture = std::make_unique<TmcmImage>(3, 4, IF_GREY8);
    TmcmImage polar;
    ASSERT_TRUE(GenerateTestPattern(patternsOf(12, 100, 100, 8), &reference, nullptr, polar));
    EXPECT_EQ(polar.Width(), 360);
    EXPECT_EQ(polar.Height(), 2);  // diagonal 5: 2.5 goes to 2
}

// A reference picture one pixel wide or high is resampled like any other, into a fresh picture: it
// never hands on the pattern generated before. Its samples lie on whole pixels.
TEST(TestPatterns, PolarOfAOnePixelPictureIsItsOwn)
{
    const struct {
        int width, height;
        TmcmImageFormat format;
        int polarHeight;
        int angle, radius;  // a sample inside the picture
        int x, y;           // the pixel it takes
    } cases[] = {
        {5, 1, IF_GREY8, 3, 0, 2, 4, 0},
        {5, 1, IF_GREY8, 3, 0, 1, 3, 0},
        {1, 4, IF_RGB24, 2, 90, 0, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        TImageRecord reference;
        reference.Picture = std::make_unique<TmcmImage>(c.width, c.height, c.format);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                reference.Picture->SetPixel(x, y, 0x0A0A0Au * uint32_t(1 + x + y) + (c.format == IF_RGB24 ? 0x000300u * y : 0u));
        TmcmImage polar;
        ASSERT_TRUE(GenerateTestPattern(patternsOf(1, 100, 100, 8), nullptr, nullptr, polar));  // the grid first
        ASSERT_TRUE(GenerateTestPattern(patternsOf(12, 100, 100, 8), &reference, nullptr, polar));
        EXPECT_EQ(polar.Width(), 360);
        EXPECT_EQ(polar.Height(), c.polarHeight);
        EXPECT_EQ(polar.ImageFormat(), c.format);
        EXPECT_EQ(polar.Pixel(c.angle, c.radius), reference.Picture->Pixel(c.x, c.y));
        EXPECT_EQ(polar.Pixel(45, c.polarHeight - 1), patternsBlack);  // outside the picture
    }
}

// "Polar coordinates" is made from the reference's picture only, "Object targets" from a reference
// image and an object: without them nothing is made and the picture keeps the pattern generated before.
TEST(TestPatterns, PolarAndObjectTargetsWithoutTheirSourceMakeNothing)
{
    TImageRecord withoutPicture;
    TImageRecord withEmptyPicture;
    withEmptyPicture.Picture = std::make_unique<TmcmImage>();
    TBodyRecord object;
    const struct {
        const char* name;
        int pattern;
        const TImageRecord* reference;
        const TBodyRecord* object;
    } cases[] = {
        {"polar, no reference", 12, nullptr, nullptr},
        {"polar, picture not loaded", 12, &withoutPicture, nullptr},
        {"polar, empty picture", 12, &withEmptyPicture, nullptr},
        {"targets, no reference", 11, nullptr, &object},
        {"targets, no object", 11, &withoutPicture, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TmcmImage picture;
        ASSERT_TRUE(GenerateTestPattern(patternsOf(2, 40, 30, 2), nullptr, nullptr, picture));  // a chess board first
        const uint32_t topLeft = picture.Pixel(0, 0), inner = picture.Pixel(25, 5);
        EXPECT_FALSE(TestPatternHasSource(patternsOf(c.pattern, 40, 30, 8), c.reference, c.object));
        EXPECT_FALSE(GenerateTestPattern(patternsOf(c.pattern, 40, 30, 8), c.reference, c.object, picture));
        EXPECT_EQ(picture.Width(), 40);
        EXPECT_EQ(picture.Height(), 30);
        EXPECT_EQ(picture.Pixel(0, 0), topLeft);
        EXPECT_EQ(picture.Pixel(25, 5), inner);
    }
}

TEST(TestPatterns, PointPatternsFallBackToTheCentre)
{
    TestPatternSettings s = patternsOf(10, 101, 101, 21);
    s.G2 = 21;
    TmcmImage centre;
    ASSERT_TRUE(GenerateTestPattern(s, nullptr, nullptr, centre));
    EXPECT_EQ(centre.Pixel(50, 50), patternsGreen);
    EXPECT_EQ(centre.Pixel(5, 5), patternsWhite);

    // A measured point of the reference image is drawn at its pixel position.
    TImageRecord reference;
    reference.Orientation.ImageToPixel = {0, 1, 0, 0, 0, 1};
    reference.ImagePoints = std::make_unique<TCoordinateListXY>();
    ImagePointRecord p;
    p.PointNumber = 1;
    p.X = 20.0;
    p.Y = 70.0;
    reference.ImagePoints->Points.push_back(p);
    reference.ImagePoints->Count = 1;
    TmcmImage measured;
    ASSERT_TRUE(GenerateTestPattern(s, &reference, nullptr, measured));
    EXPECT_EQ(measured.Pixel(20, 70), patternsGreen);
    EXPECT_EQ(measured.Pixel(50, 50), patternsWhite);
}

TEST(TestPatterns, PointGridTargetsCoverTheirSizeInTheirColours)
{
    // One target at (20, 20) of a point grid with sizes 8 x 8: the box and the centroid of its pixels that
    // are not background, and how many of them are exactly colour 1 or colour 2.
    struct Case {
        const char* shape;
        int kind;
        int colours;  // 2: colour 1 and colour 2; 1: colour 1 on the background; 0: a blend of the two (cone)
    };
    const Case cases[] = {{"Ellipse", 0, 1},    {"Cone", 1, 0},      {"Cross", 2, 2},
                          {"Chessboard", 3, 2}, {"Triangles", 4, 2}, {"Rectangle", 5, 1}};
    constexpr uint32_t red = 0x0000FF;
    for (const Case& c : cases) {
        TestPatternSettings s = patternsOf(4, 40, 40, 8);
        s.G3 = 8;
        s.G2 = s.G4 = 20;
        s.Color2 = red;
        s.Shape = c.kind;
        TmcmImage grid;
        ASSERT_TRUE(GenerateTestPattern(s, nullptr, nullptr, grid));
        int left = 99, right = -1, top = 99, bottom = -1, colour1 = 0, colour2 = 0, count = 0;
        double sumX = 0, sumY = 0;
        for (int y = 11; y < 30; ++y)
            for (int x = 11; x < 30; ++x) {
                const uint32_t v = grid.Pixel(x, y);
                if (v == patternsWhite)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                colour1 += v == patternsGreen;
                colour2 += v == red;
                sumX += x;
                sumY += y;
                ++count;
            }
        SCOPED_TRACE(c.shape);
        // Centred on the point's pixel: a measured centroid gives the point back.
        ASSERT_GT(count, 0);
        EXPECT_NEAR(sumX / count, 20.0, 0.1);
        EXPECT_NEAR(sumY / count, 20.0, 0.1);
        EXPECT_GE(right - left + 1, 7);
        EXPECT_LE(right - left + 1, 10);
        EXPECT_GE(bottom - top + 1, 7);
        EXPECT_LE(bottom - top + 1, 10);
        EXPECT_NEAR((left + right) / 2.0, 20.0, 1.0);
        EXPECT_NEAR((top + bottom) / 2.0, 20.0, 1.0);
        if (c.colours > 0)
            EXPECT_GT(colour1, 0);
        if (c.colours == 2)
            EXPECT_GT(colour2, 0);
        if (c.colours == 1)
            EXPECT_EQ(colour2, 0);
    }
}

// Measured points lie between pixels: each target of a point pattern has its centre there, in colour and in
// 8-bit grey (the darkness-weighted centroid of the target against the white background). The upright
// shapes lost their partly covered edge column and row and moved by up to half a pixel.
TEST(TestPatterns, PointTargetsBetweenPixelsKeepTheirCentre)
{
    struct Shape {
        const char* name;
        int kind;
    };
    const Shape shapes[] = {{"Ellipse", 0}, {"Cone", 1},      {"Cross", 2},
                            {"Chessboard", 3}, {"Triangles", 4}, {"Rectangle", 5}};
    const double offsets[][2] = {{0.02, 0.5}, {0.25, 0.75}, {0.5, 0.98}, {0.75, 0.25}, {0.98, 0.02}};
    for (const int size : {3, 8, 9})
    for (const bool grey : {false, true})
        for (const Shape& shape : shapes)
            for (const auto& offset : offsets) {
                SCOPED_TRACE(std::string(shape.name) + (grey ? " grey" : " colour") + " size " + std::to_string(size) +
                             " at +" + std::to_string(offset[0]) + ", +" + std::to_string(offset[1]));
                TestPatternSettings s = patternsOf(10, 101, 81, size);
                s.G2 = size;  // the height of a measured point's target
                s.Shape = shape.kind;
                s.Grey8 = grey;
                TImageRecord reference;
                reference.Orientation.ImageToPixel = {0, 1, 0, 0, 0, 1};
                reference.ImagePoints = std::make_unique<TCoordinateListXY>();
                ImagePointRecord p;
                p.PointNumber = 1;
                p.X = 50.0 + offset[0];
                p.Y = 40.0 + offset[1];
                reference.ImagePoints->Points.push_back(p);
                reference.ImagePoints->Count = 1;
                TmcmImage picture;
                ASSERT_TRUE(GenerateTestPattern(s, &reference, nullptr, picture));
                const int n = picture.BytesPerPixel();
                double sum = 0, sumX = 0, sumY = 0;
                for (int y = 0; y < picture.Height(); ++y)
                    for (int x = 0; x < picture.Width(); ++x) {
                        double w = 0;
                        for (int k = 0; k < n; ++k)
                            w += 255 - picture.ScanLine(y)[n * x + k];
                        sum += w;
                        sumX += w * x;
                        sumY += w * y;
                    }
                ASSERT_GT(sum, 0);
                EXPECT_NEAR(sumX / sum, p.X, 0.05);
                EXPECT_NEAR(sumY / sum, p.Y, 0.05);
            }
}

TEST(TestPatterns, PixelArithmetic)
{
    TmcmImage a(4, 1, IF_GREY8);
    TmcmImage b(4, 1, IF_GREY8);
    const uint8_t av[4] = {10, 200, 100, 255};
    const uint8_t bv[4] = {20, 100, 100, 255};
    std::copy(av, av + 4, a.ScanLine(0));
    std::copy(bv, bv + 4, b.ScanLine(0));
    const std::vector<std::vector<int>> expected = {
        {30, 255, 200, 255}, {0, 100, 0, 0}, {10, 100, 0, 0}, {15, 150, 100, 255}};
    for (int op = 0; op < 4; ++op) {
        TmcmImage result;
        ASSERT_TRUE(CombinePictures(a, b, op, result));
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(result.ScanLine(0)[x], expected[size_t(op)][size_t(x)]) << op << " " << x;
    }
    TmcmImage other(5, 1, IF_GREY8);
    TmcmImage colour(4, 1, IF_RGB24);
    TmcmImage result;
    EXPECT_FALSE(CombinePictures(a, other, 0, result));
    EXPECT_FALSE(CombinePictures(a, colour, 0, result));
    EXPECT_TRUE(result.IsEmpty());
    EXPECT_EQ(TestPatternName(1, 5), QStringLiteral("Grid5"));
}
