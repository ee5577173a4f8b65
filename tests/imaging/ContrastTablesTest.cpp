/*
 * Exercises the contrast lookup-table code: the slider-to-value mappings, the single-table
 * builders, BuildLookupAction for each action and channel choice, histogram stretch and
 * equalisation, false colour, and ApplyLookupTables over whole pictures, rectangles, formats and
 * thread counts. Helpers in the anonymous namespace build an identity table, test a table for one
 * value, and run BuildLookupAction for an RGB24 picture with no histogram. Several tests reuse one
 * TLookupTables across calls, so call order matters: a later single-channel action must leave the
 * other channels' tables as the earlier calls left them.
 */
#include <gtest/gtest.h>

#include "ContrastTables.h"
#include "PictureMakers.h"
#include "PixelAccess.h"
#include "TmcmImage.h"

#include <QPoint>
#include <QRect>

#include <cmath>
#include <cstring>

namespace {

// Expected result wherever an action should pass every value through unchanged.
LookupTable identity()
{
    LookupTable t{};
    IdentityLut(t);
    return t;
}

// Stops at the first entry that differs from value, so a full scan happens only for a uniform
// table.
bool allEqual(const LookupTable& t, int value)
{
    for (std::uint8_t v : t)
        if (v != value)
            return false;
    return true;
}

// Uses no histogram, RGB24 and zero false-colour arguments; EXPECT_TRUE records a failure but
// still returns the tables, so the caller's comparisons run and report too.
TLookupTables build(int action, TContrastSliders sliders = {}, std::uint8_t channel = ccAll)
{
    TLookupTables tables;
    EXPECT_TRUE(BuildLookupAction(action, sliders, channel, nullptr, IF_RGB24, 0, 0, 0, tables));
    return tables;
}

}  // namespace

TEST(ContrastTables, SliderEndsStayFinite)
{
    struct Case {
        int position;
        int contrast;
        int brightness;
        double gamma;
        int threshold;
    };
    // Positions 0, 50 and 100 are the ends and middle of the slider, the places where a mapping
    // could leave its valid range.
    const Case cases[] = {
        {0, -255, -255, 0.1, 0},   // gamma 0 would have no table
        {50, 0, 0, 5.0, 127},
        {100, 254, 255, 10.0, 255},  // contrast 255 would divide by zero
    };
    for (const Case& c : cases) {
        // Adds the position to any failure reported inside this loop.
        SCOPED_TRACE(c.position);
        EXPECT_EQ(ContrastOfPosition(c.position), c.contrast);
        EXPECT_EQ(BrightnessOfPosition(c.position), c.brightness);
        EXPECT_DOUBLE_EQ(GammaOfPosition(c.position), c.gamma);
        EXPECT_EQ(ThresholdOfPosition(c.position), c.threshold);
    }
    // The largest gain: everything above 0 saturates, 0 stays black.
    LookupTable t{};
    BrightnessContrastLut(ContrastOfPosition(100), 0, t);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 255);
    // Position 0 gives gamma 0.1, and the expectation below matches out = (in/255)^(1/gamma) *
    // 255: (128/255)^10 is about 0.001, times 255 about 0.26, so 0.
    GammaLut(GammaOfPosition(0), t);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[255], 255);
    EXPECT_EQ(t[128], 0);  // (128/255)^10 * 255 rounds to 0
}

TEST(ContrastTables, ActionsAtSliderPositions)
{
    struct Case {
        const char* name;
        int action;
        TContrastSliders sliders;
        LookupTable expected;
    };
    LookupTable black{};
    LookupTable white{};
    white.fill(255);
    LookupTable thresholdLow{};
    thresholdLow.fill(255);
    thresholdLow[0] = 0;
    LookupTable negative{};
    for (int i = 0; i < 256; ++i)
        negative[size_t(i)] = std::uint8_t(255 - i);
    LookupTable half{};
    for (int i = 0; i < 256; ++i)
        half[size_t(i)] = i <= 127 ? 0 : 255;
    // Slider entries are given in order; only the second changes in the brightness cases and only
    // the fourth in the threshold cases, and gamma's default position is 10, where the table is
    // identity. Threshold position 50 maps to 127, and half keeps 0..127 black, so values at or
    // below the threshold go black.
    const Case cases[] = {
        {"brightness/contrast at the defaults", caBrightnessContrast, {50, 50, 10, 50}, identity()},
        {"gamma at the default", caGamma, {50, 50, 10, 50}, identity()},
        {"brightness 0", caBrightnessContrast, {50, 0, 10, 50}, black},
        {"brightness 100", caBrightnessContrast, {50, 100, 10, 50}, white},
        {"threshold 0 keeps only 0 black", caThreshold, {50, 50, 10, 0}, thresholdLow},
        {"threshold 50", caThreshold, {50, 50, 10, 50}, half},
        {"threshold 100 is black", caThreshold, {50, 50, 10, 100}, black},
        {"positive", caPositive, {}, identity()},
        {"negative", caNegative, {}, negative},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Actions built for ccAll must put the same table in all three channels.
        const TLookupTables t = build(c.action, c.sliders);
        EXPECT_EQ(t.R, c.expected);
        EXPECT_EQ(t.G, c.expected);
        EXPECT_EQ(t.B, c.expected);
    }
}

TEST(ContrastTables, ContrastAndGammaShapes)
{
    LookupTable t{};
    BrightnessContrastLut(-128, 0, t);  // gain 127/255
    EXPECT_EQ(t[255], 127);
    EXPECT_EQ(t[1], 0);  // 0.498 rounds down
    BrightnessContrastLut(128, 0, t);  // gain 255/127
    EXPECT_EQ(t[63], 126);  // 126.496
    // 128 * 255/127 is about 257, which is clipped to 255.
    EXPECT_EQ(t[128], 255);
    GammaLut(2.0, t);
    EXPECT_EQ(t[64], 128);  // sqrt(64/255) * 255 = 127.75
}

TEST(ContrastTables, SingleChannelsAccumulate)
{
    TLookupTables tables;
    // Only red gets the negative; green and blue are expected to stay identity.
    ASSERT_TRUE(BuildLookupAction(caNegative, {}, ccRed, nullptr, IF_RGB24, 0, 0, 0, tables));
    EXPECT_EQ(tables.R[0], 255);
    EXPECT_EQ(tables.G, identity());
    EXPECT_EQ(tables.B, identity());
    ASSERT_TRUE(BuildLookupAction(caThreshold, {50, 50, 10, 50}, ccBlue, nullptr, IF_RGB24, 0, 0, 0, tables));
    EXPECT_EQ(tables.R[0], 255);  // red keeps its negative
    EXPECT_EQ(tables.B[200], 255);
    EXPECT_EQ(tables.B[100], 0);
    // ccAll with the positive action resets every channel, undoing both single-channel results.
    ASSERT_TRUE(BuildLookupAction(caPositive, {}, ccAll, nullptr, IF_RGB24, 0, 0, 0, tables));
    EXPECT_EQ(tables.R, identity());
    EXPECT_EQ(tables.G, identity());
    EXPECT_EQ(tables.B, identity());
}

TEST(ContrastTables, HistogramActions)
{
    HistogramRecord hist{};
    // Red spans 50..150 equally, green is one value, blue all zero counts.
    for (int i = 50; i <= 150; ++i)
        hist[0].Counts[i] = 10;
    hist[0].HistMin = 50;
    hist[0].HistMax = 150;
    // 101 values from 50 to 150 at 10 each make 1010.
    hist[0].HistCount = 1010;
    hist[1].Counts[80] = 1010;
    hist[1].HistMin = 80;
    hist[1].HistMax = 80;
    hist[1].HistCount = 1010;

    TLookupTables tables;
    // Stretch needs a histogram and fails without one.
    EXPECT_FALSE(BuildLookupAction(caStretch, {}, ccAll, nullptr, IF_RGB24, 0, 0, 0, tables));
    EXPECT_EQ(tables.R, identity());  // nothing without a histogram

    ASSERT_TRUE(BuildLookupAction(caStretch, {}, ccAll, &hist, IF_RGB24, 0, 0, 0, tables));
    EXPECT_EQ(tables.R[50], 0);
    EXPECT_EQ(tables.R[100], 128);  // 127.5 to even
    EXPECT_EQ(tables.R[150], 255);
    EXPECT_EQ(tables.G[79], 0);  // a single value: a step there
    EXPECT_EQ(tables.G[80], 255);

    ASSERT_TRUE(BuildLookupAction(caEqualize, {}, ccRed, &hist, IF_RGB24, 0, 0, 0, tables));
    EXPECT_EQ(tables.R[49], 0);
    EXPECT_EQ(tables.R[150], 255);
    // The cumulative share at 100 is 51 of 101 equal bins (510 of 1010 counts), about 128.8; the
    // tolerance of 1 accepts either rounding.
    EXPECT_NEAR(tables.R[100], 51.0 / 101.0 * 255.0, 1.0);
    EXPECT_EQ(tables.G[80], 255);  // green keeps its stretch

    // A grey picture takes block 0 for every table.
    TLookupTables greyTables;
    ASSERT_TRUE(BuildLookupAction(caStretch, {}, ccAll, &hist, IF_GREY8, 0, 0, 0, greyTables));
    EXPECT_EQ(greyTables.B, greyTables.R);
    EXPECT_EQ(greyTables.B[150], 255);
}

// A palette picture counts its colours per channel: each table comes from its own channel's
// histogram, so green and blue keep their own ranges and the mapped colours spread over 0..255.
TEST(ContrastTables, PalettePictureTakesEachChannelsOwnHistogram)
{
    const auto picture = MakePalettePicture(64, 32);
    HistogramRecord hist{};
    // Fills one histogram block per channel from the whole picture.
    ASSERT_TRUE(ComputeHistograms(picture.get(), QRect(0, 0, 64, 32), 0, hist));

    TLookupTables stretch;
    ASSERT_TRUE(BuildLookupAction(caStretch, {}, ccAll, &hist, IF_PAL8, 0, 0, 0, stretch));
    struct Case {
        const LookupTable& table;
        int low;
        int high;
    };
    // Each case gives the lowest and highest value that channel has in the picture; stretch must
    // map them to 0 and 255.
    const Case cases[] = {{stretch.R, 0, 63}, {stretch.G, 100, 163}, {stretch.B, 129, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.low);
        EXPECT_EQ(c.table[size_t(c.low)], 0);
        EXPECT_EQ(c.table[size_t(c.high)], 255);
    }

    // Equalisation: green's 64 equal values climb from 1/64 of the range at 100 to the top at 163.
    TLookupTables equal;
    ASSERT_TRUE(BuildLookupAction(caEqualize, {}, ccAll, &hist, IF_PAL8, 0, 0, 0, equal));
    EXPECT_EQ(equal.G[99], 0);
    // One of 64 equal values is 255/64, about 3.98, which rounds to 4.
    EXPECT_EQ(equal.G[100], 4);
    EXPECT_EQ(equal.G[163], 255);
    EXPECT_EQ(equal.B[128], 0);
    EXPECT_EQ(equal.B[255], 255);

    // The stretched palette: colour 0 black, colour 63 white, colour 32 grey in every channel.
    TmcmImage mapped(64, 32, IF_PAL8);
    // For a PAL8 picture the tables map the palette entries; the last argument is the thread
    // count.
    ASSERT_TRUE(ApplyLookupTables(*picture, QRect(0, 0, 64, 32), mapped, QPoint(0, 0), stretch, 1));
    EXPECT_EQ(mapped.Palette()[0], 0u);
    EXPECT_EQ(mapped.Palette()[63], 0xFFFFFFu);
    int r = 0, g = 0, b = 0;
    SplitColorRGB(mapped.Palette()[32], r, g, b);
    // Red 32 stretched over 0..63 is 32 * 255/63 = 129.5, which lands on 130; green and blue are
    // expected to reach the same value from their own ranges.
    EXPECT_EQ(r, 130);
    EXPECT_EQ(g, 130);
    EXPECT_EQ(b, 130);
}

TEST(ContrastTables, FalseColourFollowsThePalette)
{
    TLookupTables tables;
    // Two colours: red (0x0000FF) up to 127, blue (0xFF0000) above.
    ASSERT_TRUE(BuildLookupAction(caFalseColor, {}, ccAll, nullptr, IF_RGB24, cmTwoColours, 0x0000FF, 0xFF0000, tables));
    // Up to 127 the first colour gives full red and no blue; from 128 the second gives the
    // reverse.
    EXPECT_EQ(tables.R[127], 255);
    EXPECT_EQ(tables.B[127], 0);
    EXPECT_EQ(tables.R[128], 0);
    EXPECT_EQ(tables.B[128], 255);
}

TEST(ContrastTables, ApplyMapsPicturesAndRectangles)
{
    TmcmImage colour(40, 30, IF_RGB24);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            std::uint8_t* p = colour.ScanLine(y) + 3 * x;
            p[0] = std::uint8_t(x);       // blue
            p[1] = std::uint8_t(y);       // green
            p[2] = std::uint8_t(x + y);   // red
        }
    TLookupTables tables;
    // Only red's table is set; the checks below expect green and blue to pass their values
    // through.
    NegativeLut(tables.R);

    // The whole picture into a second one: only red changes.
    TmcmImage shown(40, 30, IF_RGB24);
    ASSERT_TRUE(ApplyLookupTables(colour, QRect(0, 0, 40, 30), shown, QPoint(0, 0), tables, 4));
    // Samples every 7th row and 9th column rather than every pixel.
    for (int y = 0; y < 30; y += 7)
        for (int x = 0; x < 40; x += 9) {
            const std::uint8_t* p = shown.ScanLine(y) + 3 * x;
            EXPECT_EQ(p[0], x);
            EXPECT_EQ(p[1], y);
            EXPECT_EQ(p[2], 255 - (x + y));
        }

    // A band: only the band of the display changes.
    TmcmImage band(40, 30, IF_RGB24);
    // Copying first keeps the original values outside the band, so the checks below can tell
    // mapped pixels from untouched ones.
    ASSERT_TRUE(band.Assign(colour));
    // The 5 by 4 rectangle at (10, 5) covers x 10..14 and y 5..8 and is written back at the same
    // place.
    ASSERT_TRUE(ApplyLookupTables(colour, QRect(10, 5, 5, 4), band, QPoint(10, 5), tables, 1));
    // At x 10, y 5 red is 15, so the negative gives 240.
    EXPECT_EQ(band.ScanLine(5)[3 * 10 + 2], 255 - 15);
    EXPECT_EQ(band.ScanLine(8)[3 * 14 + 2], 255 - 22);
    EXPECT_EQ(band.ScanLine(4)[3 * 10 + 2], 14);  // above the band
    EXPECT_EQ(band.ScanLine(5)[3 * 15 + 2], 20);  // right of it
    EXPECT_EQ(band.ScanLine(9)[3 * 14 + 2], 23);  // below it

    // Different formats are refused; a band outside the picture does nothing.
    TmcmImage grey(40, 30, IF_GREY8);
    EXPECT_FALSE(ApplyLookupTables(colour, QRect(0, 0, 40, 30), grey, QPoint(0, 0), tables));
    // A rectangle wholly outside the 40 by 30 picture returns false.
    EXPECT_FALSE(ApplyLookupTables(colour, QRect(50, 50, 5, 5), shown, QPoint(0, 0), tables));

    // Grey uses the red table, in place.
    grey.Fill(0x00404040);
    // Source and destination are the same picture, so mapping happens in place.
    ASSERT_TRUE(ApplyLookupTables(grey, QRect(0, 0, 40, 30), grey, QPoint(0, 0), tables));
    EXPECT_EQ(grey.ScanLine(29)[39], 255 - 0x40);
}

TEST(ContrastTables, ThreadsGiveTheSamePicture)
{
    // Large enough for several threads (about 1 MB per thread).
    TmcmImage source(1500, 1200, IF_RGB24);
    for (int y = 0; y < source.Height(); ++y) {
        std::uint8_t* row = source.ScanLine(y);
        for (int x = 0; x < 3 * source.Width(); ++x)
            row[x] = std::uint8_t((x * 7 + y * 13) & 0xFF);
    }
    TLookupTables tables;
    // Each channel gets a different table, so a thread that swapped channels would also differ.
    GammaLut(2.2, tables.R);
    NegativeLut(tables.G);
    ThresholdLut(100, tables.B);
    TmcmImage one(1500, 1200, IF_RGB24);
    TmcmImage many(1500, 1200, IF_RGB24);
    ASSERT_TRUE(ApplyLookupTables(source, QRect(0, 0, 1500, 1200), one, QPoint(0, 0), tables, 1));
    // Same work split over 8 threads; the result must match the single-threaded one byte for byte.
    ASSERT_TRUE(ApplyLookupTables(source, QRect(0, 0, 1500, 1200), many, QPoint(0, 0), tables, 8));
    for (int y = 0; y < 1200; ++y)
        ASSERT_EQ(0, std::memcmp(one.ScanLine(y), many.ScanLine(y), 3 * 1500)) << "row " << y;
}
