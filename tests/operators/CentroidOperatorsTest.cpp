#include <gtest/gtest.h>

#include "AlgorithmParameters.h"
#include "CentroidOperators.h"
#include "Histograms.h"
#include "PixelAccess.h"
#include "Random.h"

#include <cmath>
#include <functional>
#include <random>

namespace {

enum class Op { Window, Blob, Gradient };

void Square(TmcmImage& image, int x0, int y0, int x1, int y1, int value)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            SetGreyPixel(image, x, y, std::uint8_t(value));
}

// colour as 0x00BBGGRR
void ColourSquare(TmcmImage& image, int x0, int y0, int x1, int y1, TColor colour)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            image.SetPixel(x, y, colour);
}

int RunOperator(Op op, const TmcmImage* image, const AlgorithmParameters& s, int cx, int cy, double& x, double& y)
{
    std::unique_ptr<TmcmImage> mask;
    switch (op) {
    case Op::Window: return CentroidInWindow(image, s, cx, cy, x, y);
    case Op::Blob: return CentroidOfBlob(image, mask, s, cx, cy, x, y);
    case Op::Gradient: return GradientCentroid(image, s, cx, cy, x, y);
    }
    return -99;
}

struct CentroidCase {
    const char* name;
    std::function<std::unique_ptr<TmcmImage>()> picture;
    std::function<void(AlgorithmParameters&)> settings;
    Op op;
    int cx, cy;
    int status;
    double x, y;  // checked on status 0
};

std::unique_ptr<TmcmImage> Grey(int value = 0) { return CreateImage(IF_GREY8, 100, 80, GreyColor(value)); }

// Pixels just inside both ends of the 16 x 16 window of size 15 around (50, 40), one just outside.
std::unique_ptr<TmcmImage> WindowCorners()
{
    auto image = Grey();
    SetGreyPixel(*image, 43, 33, 200);
    SetGreyPixel(*image, 58, 48, 200);
    SetGreyPixel(*image, 42, 32, 250);
    SetGreyPixel(*image, 59, 49, 250);
    return image;
}

// A 3 x 3 spot around (50, 40) and a single pixel at (54, 44), not connected.
std::unique_ptr<TmcmImage> TwoSpots()
{
    auto image = Grey(10);
    Square(*image, 49, 39, 51, 41, 200);
    SetGreyPixel(*image, 54, 44, 200);
    return image;
}

std::unique_ptr<TmcmImage> BorderSpot()
{
    auto image = Grey();
    Square(*image, 1, 1, 3, 3, 200);
    return image;
}

std::unique_ptr<TmcmImage> ThresholdEdge()
{
    auto image = Grey();
    SetGreyPixel(*image, 45, 40, 180);
    Square(*image, 54, 39, 54, 41, 181);
    return image;
}

// Red spot around (20, 20), green spot around (30, 20): R + G + B div 3 = 83 for both.
std::unique_ptr<TmcmImage> RedAndGreen()
{
    auto image = CreateImage(IF_RGB24, 60, 40, 0);
    ColourSquare(*image, 19, 19, 21, 21, 0x0000FA);
    ColourSquare(*image, 29, 19, 31, 21, 0x00FA00);
    return image;
}

void Threshold(AlgorithmParameters& s, int t) { s.PointThreshold = t; }

TEST(CentroidOperators, TableOfCases)
{
    const double any = std::nan("");
    const CentroidCase cases[] = {
        {"window 15 covers 16 x 16", WindowCorners, [](auto& s) { Threshold(s, 100); }, Op::Window, 50, 40, 0, 50.5,
         40.5},
        {"threshold 180 excludes 180 (window)", ThresholdEdge, [](auto& s) { Threshold(s, 180); }, Op::Window, 50, 40, 0,
         54, 40},
        {"threshold 180 excludes 180 (blob)", ThresholdEdge, [](auto& s) { Threshold(s, 180); }, Op::Blob, 45, 40,
         3010, any, any},
        {"threshold 179 takes 180 (blob)", ThresholdEdge, [](auto& s) { Threshold(s, 179); }, Op::Blob, 45, 40, 0, 45,
         40},
        {"uniform window", [] { return Grey(100); }, [](auto& s) { Threshold(s, 150); }, Op::Window, 50, 40, 3010, any,
         any},
        {"uniform blob", [] { return Grey(100); }, [](auto& s) { Threshold(s, 150); }, Op::Blob, 50, 40, 3010, any, any},
        {"uniform gradient", [] { return Grey(100); }, [](auto&) {}, Op::Gradient, 50, 40, 3010, any, any},
        {"uniform, automatic threshold", [] { return Grey(100); }, [](auto&) {}, Op::Window, 50, 40, 3010, any, any},
        {"border: window outside", BorderSpot, [](auto& s) { Threshold(s, 100); }, Op::Window, 2, 2, 3001, any, any},
        {"border: blob ignores the outside", BorderSpot, [](auto& s) { Threshold(s, 100); }, Op::Blob, 2, 2, 0, 2, 2},
        {"border: gradient clips", BorderSpot, [](auto&) {}, Op::Gradient, 2, 2, 0, 2, 2},
        {"border: far outside", BorderSpot, [](auto& s) { Threshold(s, 100); }, Op::Blob, -40, 300, 3010, any, any},
        {"blob start pixel failing", TwoSpots, [](auto& s) { Threshold(s, 100); }, Op::Blob, 52, 42, 3010, any, any},
        {"two spots: window weights both", TwoSpots, [](auto& s) { Threshold(s, 100); }, Op::Window, 50, 40, 0, 50.4,
         40.4},
        {"two spots: blob only the connected one", TwoSpots, [](auto& s) { Threshold(s, 100); }, Op::Blob, 50, 40, 0,
         50, 40},
        {"two spots: automatic threshold", TwoSpots, [](auto&) {}, Op::Blob, 50, 40, 0, 50, 40},
        {"two spots: gradient", TwoSpots, [](auto& s) { s.CoG_WindowSize = 5; }, Op::Gradient, 50, 40, 0, 50, 40},
        {"dark target", [] {
             auto image = Grey(200);
             Square(*image, 60, 30, 62, 32, 40);
             return image;
         },
         [](auto& s) {
             Threshold(s, 100);
             s.PatternType = 1;
         },
         Op::Window, 58, 29, 0, 61, 31},
        {"pattern any is never a target", TwoSpots, [](auto& s) {
             Threshold(s, 100);
             s.PatternType = 5;
         },
         Op::Window, 50, 40, 3010, any, any},
        {"colour: Channels 0 is the mean", RedAndGreen, [](auto& s) { Threshold(s, 82); }, Op::Window, 25, 20, 0, 25,
         20},
        {"colour: mean 83 is not above 83", RedAndGreen, [](auto& s) { Threshold(s, 83); }, Op::Window, 25, 20, 3010,
         any, any},
        {"colour: Channels 1 red", RedAndGreen, [](auto& s) {
             Threshold(s, 82);
             s.Channels = 1;
         },
         Op::Window, 25, 20, 0, 20, 20},
        {"colour: red target", RedAndGreen, [](auto& s) {
             Threshold(s, 100);
             s.PatternType = 2;
         },
         Op::Window, 25, 20, 0, 20, 20},
        {"colour: green target", RedAndGreen, [](auto& s) {
             Threshold(s, 100);
             s.PatternType = 3;
         },
         Op::Blob, 30, 20, 0, 30, 20},
        {"colour: gradient uses green whatever Channels says", RedAndGreen, [](auto& s) {
             s.Channels = 1;
             s.CoG_WindowSize = 9;
         },
         Op::Gradient, 26, 20, 0, 30, 20},
    };
    for (const CentroidCase& c : cases) {
        SCOPED_TRACE(c.name);
        AlgorithmParameters s;
        InitAlgorithmParameters(s);
        c.settings(s);
        auto image = c.picture();
        double x = -1, y = -2;
        EXPECT_EQ(RunOperator(c.op, image.get(), s, c.cx, c.cy, x, y), c.status);
        if (c.status == 0) {
            EXPECT_NEAR(x, c.x, 1e-9);
            EXPECT_NEAR(y, c.y, 1e-9);
        } else {
            EXPECT_EQ(x, -1);  // untouched on failure
            EXPECT_EQ(y, -2);
        }
    }
    AlgorithmParameters s;
    InitAlgorithmParameters(s);
    double x = 0, y = 0;
    for (Op op : {Op::Window, Op::Blob, Op::Gradient})
        EXPECT_EQ(RunOperator(op, nullptr, s, 5, 5, x, y), 3001);
}

TEST(CentroidOperators, ChannelValueSelectsTheChannel)
{
    auto image = CreateImage(IF_RGB24, 4, 4, 0x1E64C8);  // R 200, G 100, B 30
    EXPECT_EQ(ChannelValue(*image, 0, 1, 1), 110);
    EXPECT_EQ(ChannelValue(*image, 4, 1, 1), 110);
    EXPECT_EQ(ChannelValue(*image, 1, 1, 1), 200);
    EXPECT_EQ(ChannelValue(*image, 2, 1, 1), 100);
    EXPECT_EQ(ChannelValue(*image, 3, 1, 1), 30);
    auto grey = CreateImage(IF_GREY8, 4, 4, GreyColor(77));
    EXPECT_EQ(ChannelValue(*grey, 1, 2, 3), 77);
}

TEST(CentroidOperators, BlobMaskMarksTheConnectedTargetPixels)
{
    auto image = TwoSpots();
    AlgorithmParameters s;
    InitAlgorithmParameters(s);
    std::unique_ptr<TmcmImage> mask;
    int count = 0;
    TmcmImage* m = ExtractBlob(*image, mask, s, 50, 40, 9, 9, 100, count);
    ASSERT_EQ(m, mask.get());
    ASSERT_EQ(m->Width(), 9);
    EXPECT_EQ(count, 9);
    int marked = 0;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            if (m->ScanLine(y)[x]) {
                ++marked;
                EXPECT_EQ(m->ScanLine(y)[x], 255);
                EXPECT_LE(std::abs(x - 4), 1);  // origin (46, 36): the spot is at 3..5
                EXPECT_LE(std::abs(y - 4), 1);
            }
    EXPECT_EQ(marked, 9);
    // A blob larger than the window stops at the window; a big window on a big blob needs no recursion.
    auto big = Grey(200);
    std::unique_ptr<TmcmImage> bigMask;
    ExtractBlob(*big, bigMask, s, 50, 40, 61, 61, 100, count);
    EXPECT_EQ(count, 61 * 61);
}

TEST(EdgeProfile, RampEdgesAndRejections)
{
    std::vector<int> filtered;
    double p = -7;
    int contrast = 0;
    // Bright to dark between samples 5 and 6: contrast positive, position in between.
    const std::vector<int> down{200, 200, 200, 200, 200, 200, 20, 20, 20, 20, 20, 20};
    EXPECT_TRUE(FindEdgeOnProfile(down, filtered, INT_MAX, int(down.size()), false, p, contrast));
    EXPECT_GT(contrast, 0);
    EXPECT_NEAR(p, 5.5, 0.51);
    EXPECT_TRUE(FindEdgeOnProfile(down, filtered, INT_MAX, int(down.size()), true, p, contrast));
    EXPECT_NEAR(p, 5.5, 1e-9);  // symmetric ramp: the zero crossing lies halfway
    std::vector<int> up(down.rbegin(), down.rend());
    EXPECT_TRUE(FindEdgeOnProfile(up, filtered, INT_MAX, int(up.size()), true, p, contrast));
    EXPECT_LT(contrast, 0);
    EXPECT_NEAR(p, 5.5, 1e-9);
    // Constant and short profiles: no edge.
    const std::vector<int> flat(12, 90), shortOne{1, 200, 3, 200, 5};
    EXPECT_FALSE(FindEdgeOnProfile(flat, filtered, INT_MAX, 12, true, p, contrast));
    EXPECT_EQ(contrast, 0);
    EXPECT_FALSE(FindEdgeOnProfile(shortOne, filtered, INT_MAX, 5, true, p, contrast));
    // The index limit hides the edge behind it.
    EXPECT_FALSE(FindEdgeOnProfile(down, filtered, 2, int(down.size()), false, p, contrast));
}

// The sub-pixel edge is the same wherever along its profile the edge lies (rays and code rings run to
// hundreds of samples).
TEST(EdgeProfile, SubPixelEdgeDoesNotDependOnItsPlaceAlongTheProfile)
{
    for (const double offset : {0.2, 0.35, 0.7}) {
        SCOPED_TRACE(offset);
        double nearStart = 0;
        for (const int start : {30, 150, 300, 1000, 3000}) {
            SCOPED_TRACE(start);
            std::vector<int> profile(std::size_t(start + 40));
            for (std::size_t i = 0; i < profile.size(); ++i)
                profile[i] = int(std::lround(20 + 180 / (1 + std::exp(-(double(i) - start - offset) / 0.9))));
            std::vector<int> filtered;
            double p = -1;
            int contrast = 0;
            ASSERT_TRUE(FindEdgeOnProfile(profile, filtered, INT_MAX, int(profile.size()), true, p, contrast));
            if (start == 30) {
                nearStart = p - start;
                EXPECT_NEAR(nearStart, offset, 0.25);
            }
            EXPECT_NEAR(p - start, nearStart, 1e-9);
        }
    }
}

// The search both profile operators share: every response is filtered, the limit only stops the
// search, the first of equal extremes wins, and start stays where no response passes it.
TEST(EdgeProfile, ExtremesOfTheFilteredProfile)
{
    const std::vector<int> profile{0, 0, 0, 10, 0, 0, 0, 10, 0, 0};
    std::vector<int> filtered;
    const std::array<int, 5> centre{0, 0, 1, 0, 0};
    const TProfileExtremes none{.Max = 0, .Min = 0, .MaxIndex = -1, .MinIndex = -1};

    TProfileExtremes e = FilterProfileExtremes(profile, filtered, 100, centre, INT_MAX, none);
    EXPECT_EQ(filtered, (std::vector<int>{0, 0, 0, 10, 0, 0, 0, 10, 0, 0}));
    EXPECT_EQ(e.Max, 10);
    EXPECT_EQ(e.MaxIndex, 3);
    EXPECT_EQ(e.MinIndex, -1);  // nothing below the start's 0

    e = FilterProfileExtremes(profile, filtered, 10, centre, 2, none);
    EXPECT_EQ(filtered[3], 10);
    EXPECT_EQ(e.MaxIndex, -1);

    e = FilterProfileExtremes(profile, filtered, 8, {-1, 0, 0, 0, 0}, INT_MAX,
                              {.Max = -INT_MAX, .Min = INT_MAX, .MaxIndex = 0, .MinIndex = 0});
    EXPECT_EQ(filtered, (std::vector<int>{0, 0, 0, 0, 0, -10, 0, 0}));
    EXPECT_EQ(e.Min, -10);
    EXPECT_EQ(e.MinIndex, 5);
    EXPECT_EQ(e.Max, 0);
    EXPECT_EQ(e.MaxIndex, 2);
}

TEST(EdgeProfile, AutomaticThresholdOfBrightAndDarkTargets)
{
    // A square of half size 5: on the axis rays the ramp lies between samples 5 and 6, the outer half
    // of the radius is samples 3..6 (220, 220, 220, 20).
    auto bright = Grey(20);
    Square(*bright, 45, 35, 55, 45, 220);
    const int t = EstimateTargetThreshold(*bright, 50, 40, 7);
    EXPECT_GT(t, 120);
    EXPECT_LE(t, 680 / 4 + 30);  // the diagonals see more of the bright inside than the axes
    // The mirrored picture gives the mirrored threshold: 10 above the mean instead of below.
    auto dark = Grey(220);
    Square(*dark, 45, 35, 55, 45, 20);
    EXPECT_EQ(EstimateTargetThreshold(*dark, 50, 40, 7), 240 - t);
    // Window half size 4 on a target of radius 3: the edge still gets a filter response.
    auto small = Grey(20);
    Square(*small, 47, 37, 53, 43, 220);
    const int ts = EstimateTargetThreshold(*small, 50, 40, 4);
    EXPECT_GT(ts, 20);
    EXPECT_LT(ts, 220);
    // Rays that leave the picture stop at its border; a flat picture has no contrast to offset by.
    auto flat = Grey(20);
    EXPECT_EQ(EstimateTargetThreshold(*flat, 98, 0, 400), 20);
    EXPECT_EQ(EstimateTargetThreshold(*flat, -50, 900, 10), 0);
}

// ---- accuracy on rendered discs ------------------------------------------------------------------

struct AccuracyFigures {
    double meanX = 0, meanY = 0, maxX = 0, maxY = 0, rms = 0;
    int failures = 0;
};

// 200 discs of random radius 3..12 at random sub-pixel centres, measured from clicks up to one pixel
// off with a window of about three radii. The drawing puts pixel (x, y) on the square (x, y)..(x+1,
// y+1), so the disc's centre in pixel coordinates is its drawing centre minus 0.5.
AccuracyFigures MeasureDiscs(Op op, int threshold, int maxRadius, double noiseSigma, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, noiseSigma);
    AccuracyFigures f;
    double sumX = 0, sumY = 0, sumSq = 0;
    const int n = 200;
    for (int k = 0; k < n; ++k) {
        const double r = 3 + unit(random) * (maxRadius - 3);
        const double cx = 40 + unit(random), cy = 40 + unit(random);
        auto image = CreateImage(IF_GREY8, 80, 80, GreyColor(20));
        int c0 = 0, c1 = 0;
        DrawTargetPattern(image.get(), tpEllipse, cx, cy, r, r, 0.0, GreyColor(20), GreyColor(20), GreyColor(220), c0,
                          c1);
        if (noiseSigma > 0)
            for (int y = 0; y < 80; ++y) {
                std::uint8_t* row = image->ScanLine(y);
                for (int x = 0; x < 80; ++x)
                    row[x] = std::uint8_t(ClampToByte(int(std::lround(row[x] + noise(random)))));
            }
        AlgorithmParameters s;
        InitAlgorithmParameters(s);
        s.PointThreshold = threshold;
        s.CoG_WindowSize = int(std::lround(3 * r)) + 1;
        const double tx = cx - 0.5, ty = cy - 0.5;
        const int clickX = int(std::lround(tx + 2 * unit(random) - 1)), clickY = int(std::lround(ty + 2 * unit(random) - 1));
        double x = 0, y = 0;
        if (RunOperator(op, image.get(), s, clickX, clickY, x, y) != 0) {
            ++f.failures;
            continue;
        }
        const double ex = x - tx, ey = y - ty;
        sumX += ex;
        sumY += ey;
        sumSq += ex * ex + ey * ey;
        f.maxX = std::max(f.maxX, std::fabs(ex));
        f.maxY = std::max(f.maxY, std::fabs(ey));
    }
    f.meanX = sumX / n;
    f.meanY = sumY / n;
    f.rms = std::sqrt(sumSq / (2 * n));
    return f;
}

TEST(CentroidAccuracy, RenderedDiscs)
{
    struct Case {
        const char* name;
        Op op;
        int threshold, maxRadius;
        double maxError;
    };
    const Case cases[] = {
        {"window, threshold midway", Op::Window, 120, 12, 0.2},
        {"blob, threshold midway", Op::Blob, 120, 12, 0.2},
        {"window, automatic threshold", Op::Window, -1, 12, 0.35},
        {"blob, automatic threshold", Op::Blob, -1, 12, 0.35},
        // Squared differences as weights: the anti-aliased rim's pixel steps are uneven (the larger
        // the more of a pixel the rim covers), and squaring pulls each row and column towards its
        // largest step; along the rim these pulls share their phase and do not cancel. Unbiased on
        // average, but single discs of radius 3..5 are off by up to about 0.42 pixel (rms 0.19) with
        // any window or click; absolute differences as weights would measure the same discs to 0.01.
        {"gradient", Op::Gradient, -1, 5, 0.45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AccuracyFigures f = MeasureDiscs(c.op, c.threshold, c.maxRadius, 0.0, 4711);
        EXPECT_EQ(f.failures, 0);
        EXPECT_LT(std::fabs(f.meanX), 0.05);
        EXPECT_LT(std::fabs(f.meanY), 0.05);
        EXPECT_LE(f.maxX, c.maxError);
        EXPECT_LE(f.maxY, c.maxError);
        const AccuracyFigures noisy = MeasureDiscs(c.op, c.threshold, c.maxRadius, 2.0, 4712);
        EXPECT_EQ(noisy.failures, 0);
        std::printf("[ figures  ] %-30s mean %+.4f %+.4f  max %.3f %.3f  rms %.4f  rms (noise 2) %.4f\n", c.name,
                    f.meanX, f.meanY, f.maxX, f.maxY, f.rms, noisy.rms);
    }
}

}  // namespace
