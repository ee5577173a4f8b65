#include "AlgorithmParameters.h"
#include "CodedTargets.h"
#include "EllipseOperator.h"
#include "Histograms.h"
#include "PictureMakers.h"
#include "PixelAccess.h"
#include "SyntheticTargets.h"

#include <QRect>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

TEST(CodeStrings, IntegerRotationAndDecoding)
{
    EXPECT_EQ(BitStringToInteger("10000000", 8), 2);  // the first character weighs 2
    EXPECT_EQ(BitStringToInteger("00000001", 8), 256);
    EXPECT_EQ(BitStringToInteger("11000010", 8), 2 + 4 + 128);
    EXPECT_EQ(BitStringToInteger("1111", 8), 0);  // too short
    QString rotated;
    RotateBitString("100000000001", 12, rotated);
    EXPECT_EQ(rotated, "000000000011");

    struct Case {
        const char* bits;
        int type;
        int status;
        int code;
    };
    const Case cases[] = {
        // Markers at 0 and 6 with '0' behind each: readings "11000010" (134) and "00101100" (104).
        {"101100100010", 1, 0, 104},
        // The same ring read from another start gives the same code.
        {"001010110010", 1, 0, 104},
        // Markers with '0' in front of each (at 1 and 7, zeros at 0 and 6).
        {"011111011111", 1, 0, 2 + 4 + 8 + 16 + 32 + 64 + 128 + 256},
        {"000000000000", 1, 3051, -1},  // no marker
        {"101100100010", 2, 3051, -1},  // the 14-bit code type does not decode
        {"10110010001", 1, 3051, -1},   // wrong length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        int code = 99;
        EXPECT_EQ(DecodeRingCode(c.bits, c.type, code), c.status);
        EXPECT_EQ(code, c.code);
    }
}

TEST(CodeStrings, TransitionsAlternateAndKeepTheirMinimumStep)
{
    // A bright run between samples 5 and 12 of 20 (the ramp filter of a ring).
    std::vector<int> ring(24, 30);
    for (int k = 6; k <= 12; ++k)
        ring[std::size_t(k + 2)] = 230;
    const int n = 20;
    for (int k = 0; k < 2; ++k) {
        ring[std::size_t(k)] = ring[std::size_t(n + k)];
        ring[std::size_t(n + 2 + k)] = ring[std::size_t(2 + k)];
    }
    std::vector<int> F(n);
    for (int k = 0; k < n; ++k)
        F[std::size_t(k)] = 2 * ring[k] - ring[k + 1] - 2 * ring[k + 2] - ring[k + 3] + 2 * ring[k + 4];
    int sign = 0;
    const int rise = FindRingTransition(F, 0, n - 1, sign, 400);
    EXPECT_EQ(sign, 1);  // dark to bright
    EXPECT_NEAR(rise, 5.5, 0.6);
    sign = -sign;
    const int fall = FindRingTransition(F, rise + 2, n - 1, sign, 400);
    EXPECT_EQ(sign, -1);
    EXPECT_NEAR(fall, 12.5, 0.6);
    sign = 1;
    EXPECT_EQ(FindRingTransition(F, fall + 2, n - 1, sign, 400), -1);
    // A step below the minimum is no transition.
    sign = 0;
    EXPECT_EQ(FindRingTransition(F, 0, n - 1, sign, 900), -1);
}

// A transition is placed alike wherever on the ring it lies (large rings have hundreds of samples).
TEST(CodeStrings, TransitionDoesNotDependOnItsPlaceOnTheRing)
{
    const int n = 1200;
    for (int tenth = 0; tenth < 10; ++tenth) {
        const double offset = tenth / 10.0;
        SCOPED_TRACE(offset);
        int nearStart = 0;
        for (const int at : {30, 150, 300, 600, 1100}) {
            SCOPED_TRACE(at);
            // A blurred rise from 30 to 230 at sample at + offset, through the ramp filter of a ring.
            std::vector<double> ring(static_cast<std::size_t>(n + 4));
            for (int k = 0; k < n + 4; ++k)
                ring[std::size_t(k)] = std::round(30 + 200 / (1 + std::exp(-(k - at - offset) / 0.7)));
            std::vector<int> F(static_cast<std::size_t>(n));
            for (int k = 0; k < n; ++k)
                F[std::size_t(k)] = int(2 * ring[k] - ring[k + 1] - 2 * ring[k + 2] - ring[k + 3] + 2 * ring[k + 4]);
            int sign = 0, unwrapped = -1;
            ASSERT_GE(FindRingTransition(F, at - 8, at + 4, sign, 100, &unwrapped), 0);
            if (at == 30) {
                nearStart = unwrapped - at;
                EXPECT_EQ(nearStart, offset < 0.5 ? -2 : -1);  // F[k] is centred on sample k + 2
            }
            EXPECT_EQ(unwrapped - at, nearStart);
        }
    }
}

class CodeRingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitAlgorithmParameters(s);
        s.PointThreshold = -1;
        s.Ell_WindowSize = 20;
        s.DetectCode = 1;
    }
    int Measure(const TmcmImage& image, double cx, double cy)
    {
        double x, y, sx, sy;
        return MeasureEllipse(&image, s, cx + 0.6, cy - 0.4, x, y, sx, sy);
    }
    AlgorithmParameters s;
};

// Rings drawn at random rotations read back as the code of the drawn string.
TEST_F(CodeRingTest, DrawnRingsDecode)
{
    const char* codes[] = {"101100100010", "100111100000", "101000100110", "110011010100", "100101101000",
                           "100010110000"};
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const char* bits : codes) {
        int expected = -1;
        ASSERT_EQ(DecodeRingCode(bits, 1, expected), 0) << bits;
        for (int t = 0; t < 3; ++t) {
            const double rotation = 2 * M_PI * unit(random), cx = 40 + unit(random), cy = 40 + unit(random);
            auto image = CodedTarget(81, cx, cy, 12, bits, rotation);
            SCOPED_TRACE(std::string(bits) + " rotated " + std::to_string(rotation));
            EXPECT_EQ(Measure(*image, cx, cy), 0);
            EXPECT_EQ(s.TargetCode, expected);
        }
    }
}

// The transitions found on the ring are kept as edge points whether or not the result is plotted;
// the plot adds the ellipse's own edge points before them.
TEST_F(CodeRingTest, RingTransitionsAreKeptAsEdgePointsWithAndWithoutThePlot)
{
    const double cx = 40.3, cy = 39.8;
    auto image = CodedTarget(81, cx, cy, 12, "101100100010", 0.2);
    for (int plot : {0, 1}) {
        SCOPED_TRACE(plot);
        s.PlotResult = std::uint8_t(plot);
        ASSERT_EQ(Measure(*image, cx, cy), 0);
        int onRing = 0, onTarget = 0;
        for (const ImagePointRecord& p : s.Ell_EdgePoints) {
            const double r = std::hypot(p.X - cx, p.Y - cy);
            if (r > 2.3 * 12 && r < 2.7 * 12)
                ++onRing;
            else if (std::fabs(r - 12) < 1.5)
                ++onTarget;
        }
        // Eight transitions of the ring, read three times.
        EXPECT_EQ(onRing, 3 * 8);
        EXPECT_EQ(onTarget, plot ? s.Ell_Rays : 0);
        EXPECT_EQ(onRing + onTarget, int(s.Ell_EdgePoints.size()));
    }
}

// A target so small that its ring holds two or four samples is still sampled: the step from the
// dark to the bright half is found on the ring (one transition, so no code).
TEST_F(CodeRingTest, RingsOfAFewSamplesAreRead)
{
    TmcmImage image(40, 40, IF_GREY8);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            image.SetPixel(x, y, (x < 20 ? 30u : 230u) * 0x010101u);
    for (int samples : {2, 4}) {
        SCOPED_TRACE(samples);
        const double r = samples / (2 * M_PI);  // perimeter: the number of samples
        s.Ellipse = {20.0, 20.0, r, r, 0};
        s.CenterGreyValue = 0;
        s.OutsideGreyValue = 0;
        s.Ell_EdgePoints.clear();
        EXPECT_EQ(ReadCodeRing(&image, s, 0.0), 3051);
        ASSERT_EQ(s.Ell_EdgePoints.size(), 1u);
        EXPECT_NEAR(std::hypot(s.Ell_EdgePoints[0].X - 20.0, s.Ell_EdgePoints[0].Y - 20.0), 2.5 * r, 1e-9);
    }
}

TEST_F(CodeRingTest, RingsThatCannotBeRead)
{
    const double cx = 40.3, cy = 39.8;
    // 14-bit codes never decode.
    auto good = CodedTarget(81, cx, cy, 12, "101100100010", 0.2);
    s.DetectCode = 2;
    EXPECT_EQ(Measure(*good, cx, cy), 3051);
    s.DetectCode = 1;
    EXPECT_EQ(ReadCodeRing(good.get(), s, 0.0), 0);
    s.DetectCode = 0;
    EXPECT_EQ(ReadCodeRing(good.get(), s, 0.0), 3050);
    s.DetectCode = 1;

    // Sixteen segments alternate: more transitions than twelve bits can have. The reading is refused
    // and no more ring positions are kept than the code has bits.
    auto noisy = CodedTarget(81, cx, cy, 12, "1010101010101010", 0.1);
    s.Ellipse = {cx, cy, 12, 12, 0};
    s.CenterGreyValue = 230;
    s.OutsideGreyValue = 30;
    s.PlotResult = 1;
    s.Ell_EdgePoints.clear();
    EXPECT_EQ(ReadCodeRing(noisy.get(), s, 0.0), 3051);
    EXPECT_LE(s.Ell_EdgePoints.size(), 12u);
    EXPECT_EQ(Measure(*noisy, cx, cy), 3051);
    s.PlotResult = 0;

    // A ring that decodes with sharp segment edges; with the rise into its first bit smoothed into
    // a ramp only three transitions remain, an odd count: the string stays all '0'.
    const QString bits = QStringLiteral("100111100000");
    auto sharp = CodedTarget(81, cx, cy, 12, bits, 0.0);
    EXPECT_EQ(Measure(*sharp, cx, cy), 0);
    auto ramp = RenderByArea(81, 81, 230, 30, 4, [&](double x, double y) {
        const double d = std::hypot(x - cx, y - cy);
        if (d <= 12)
            return 1.0;
        if (d < 24 || d > 36)
            return 0.0;
        double a = std::atan2(y - cy, x - cx) * 180 / M_PI;
        if (a < -30 || a >= 30) {
            a -= 360 * std::floor(a / 360);
            return bits[std::min(11, int(a / 30))] == QLatin1Char('1') ? 1.0 : 0.0;
        }
        return (a + 30) / 60;
    });
    EXPECT_EQ(Measure(*ramp, cx, cy), 3051);
}

class DetectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitAlgorithmParameters(s);
        s.ThresholdMin = 130;
        s.Blob_Contrast = 0;
        s.Interest_PointOffset = 1000;
    }
    AlgorithmParameters s;
};

TEST_F(DetectionTest, FindsEveryDiscOfANoisyPicture)
{
    constexpr int size = 2000, count = 200;
    auto image = CreateImage(IF_GREY8, size, size, GreyColor(30));
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::pair<double, double>> centres;
    // One disc per cell of a 20 x 10 grid.
    for (int k = 0; k < count; ++k) {
        const double r = 4 + 4 * unit(random);
        const double cx = (k % 20) * 100 + 30 + 40 * unit(random), cy = (k / 20) * 200 + 30 + 140 * unit(random);
        int c0, c1;
        DrawTargetPattern(image.get(), tpEllipse, cx, cy, r, r, 0, GreyColor(30), GreyColor(30), GreyColor(220), c0,
                          c1);
        centres.push_back({cx - 0.5, cy - 0.5});
    }
    std::normal_distribution<double> noise(0.0, 8.0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            SetGreyPixel(*image, x, y, std::uint8_t(ClampToByte(RoundPixel(GetGreyPixel(*image, x, y) + noise(random)))));

    InterestPointArray points;
    ASSERT_EQ(DetectTargets(image.get(), s, QRect(0, 0, size, size), true, points), count);
    ASSERT_EQ(points.size(), std::size_t(count));
    EXPECT_EQ(s.ThresholdMax, 255);
    std::vector<bool> matched(count, false);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const InterestPointRecord& p = points[i];
        EXPECT_EQ(p.PointNumber, 1001 + int(i));
        EXPECT_EQ(p.PointCode, 1);
        int nearest = -1;
        double best = 1e9;
        for (int k = 0; k < count; ++k) {
            const double d = std::hypot(p.X - centres[std::size_t(k)].first, p.Y - centres[std::size_t(k)].second);
            if (d < best) {
                best = d;
                nearest = k;
            }
        }
        ASSERT_GE(nearest, 0);
        // The centre of the bounding box, in whole pixels: within a pixel in each coordinate.
        EXPECT_LE(std::fabs(p.X - centres[std::size_t(nearest)].first), 1.0) << p.X << " " << p.Y;
        EXPECT_LE(std::fabs(p.Y - centres[std::size_t(nearest)].second), 1.0) << p.X << " " << p.Y;
        EXPECT_FALSE(matched[std::size_t(nearest)]);
        matched[std::size_t(nearest)] = true;
    }
}

// A palette picture is searched by the grey values of its colours, not by its scrambled indices.
TEST_F(DetectionTest, PalettePictureGivesTheTargetsOfItsGreyPicture)
{
    auto grey = CreateImage(IF_GREY8, 120, 80, GreyColor(30));
    const double centres[][2] = {{30.5, 25.5}, {80.5, 50.5}};
    for (const auto& c : centres) {
        int c0, c1;
        DrawTargetPattern(grey.get(), tpEllipse, c[0], c[1], 6, 6, 0, GreyColor(30), GreyColor(30), GreyColor(220), c0,
                          c1);
    }
    const auto palette = ScrambledPalettePicture(*grey);
    InterestPointArray fromGrey, fromPalette;
    ASSERT_EQ(DetectTargets(grey.get(), s, QRect(0, 0, 120, 80), true, fromGrey), 2);
    ASSERT_EQ(DetectTargets(palette.get(), s, QRect(0, 0, 120, 80), true, fromPalette), 2);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(fromPalette[i].X, fromGrey[i].X);
        EXPECT_EQ(fromPalette[i].Y, fromGrey[i].Y);
    }
}

TEST_F(DetectionTest, SizeLimitsCornersAndRectangle)
{
    auto image = CreateImage(IF_GREY8, 200, 120, GreyColor(30));
    // A 64 x 63 block (4032 pixels): beyond every fill, whatever the size limits say.
    for (int y = 20; y < 83; ++y)
        for (int x = 20; x < 84; ++x)
            SetGreyPixel(*image, x, y, 220);
    InterestPointArray points;
    s.BlobMaxSize = 100000;
    EXPECT_EQ(DetectTargets(image.get(), s, QRect(0, 0, 200, 120), true, points), 0);
    s.BlobMinSize = s.BlobMaxSize = 0;
    EXPECT_EQ(DetectTargets(image.get(), s, QRect(0, 0, 200, 120), true, points), 0);

    // A 7 x 7 square at (150, 60): accepted while all four corners around it are darker.
    InitAlgorithmParameters(s);
    s.ThresholdMin = 130;
    s.Blob_Contrast = 0;
    for (int y = 57; y <= 63; ++y)
        for (int x = 147; x <= 153; ++x)
            SetGreyPixel(*image, x, y, 220);
    EXPECT_EQ(DetectTargets(image.get(), s, QRect(0, 0, 200, 120), true, points), 1);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].X, 150.0);
    EXPECT_EQ(points[0].Y, 60.0);
    EXPECT_EQ(points[0].PointNumber, 1);
    // Without the append flag nothing is added.
    EXPECT_EQ(DetectTargets(image.get(), s, QRect(0, 0, 200, 120), false, points), 0);
    EXPECT_EQ(points.size(), 1u);
    // One corner as bright as the centre: rejected.
    SetGreyPixel(*image, 154, 64, 220);
    points.clear();
    EXPECT_EQ(DetectTargets(image.get(), s, QRect(0, 0, 200, 120), true, points), 0);
    SetGreyPixel(*image, 154, 64, 30);
    // Too small for the size limits, or outside the rectangle.
    s.BlobMinSize = 50;
    EXPECT_EQ(DetectTargets(image.get(), s, QRect(0, 0, 200, 120), true, points), 0);
    s.BlobMinSize = 25;
    EXPECT_EQ(DetectTargets(image.get(), s, QRect(0, 0, 140, 120), true, points), 0);
    EXPECT_EQ(DetectTargets(image.get(), s, QRect(), true, points), 0);
    EXPECT_EQ(DetectTargets(nullptr, s, QRect(0, 0, 200, 120), true, points), 0);
    // A dark target on a bright ground.
    auto dark = CreateImage(IF_GREY8, 60, 60, GreyColor(200));
    for (int y = 25; y <= 31; ++y)
        for (int x = 25; x <= 31; ++x)
            SetGreyPixel(*dark, x, y, 40);
    s.PatternType = 1;
    EXPECT_EQ(DetectTargets(dark.get(), s, QRect(0, 0, 60, 60), true, points), 1);
}

}  // namespace
