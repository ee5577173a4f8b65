/*
 * Tests image statistics and pixel operations on TmcmImage. ComputeHistograms fills one block per
 * channel with counts, limits, peak, mean and standard deviation over a rectangle; CutHistogram
 * moves the limits inward by a pixel count; BuildStretchLut maps a value range onto 0..255.
 * DrawTargetPattern paints synthetic targets and reports two pixel counts, and the colour
 * functions either write into a target image or change the source, optionally through a supplied
 * colour object.
 */
#include <gtest/gtest.h>

#include "Histograms.h"
#include "PixelAccess.h"

#include <QRect>

#include <cmath>

namespace {

TColor Rgb(int r, int g, int b) { return ComposeColor(r, g, b); }
constexpr TColor kBlack = 0;
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kGrey = 0x808080;

}  // namespace

// A 10 × 10 picture of grey 7 puts all 100 counts at 7, so the peak is 100 and the spread 0.
TEST(Histograms, ConstantPicture) {
    TmcmImage image(10, 10, IF_GREY8);
    image.Fill(GreyColor(7));
    HistogramRecord hist;
    hist[1].Counts[3] = 99;  // stale values from an earlier run
    ASSERT_TRUE(ComputeHistograms(&image, QRect(0, 0, 10, 10), 0, hist));
    EXPECT_EQ(hist[0].Counts[7], 100);
    EXPECT_EQ(hist[0].HistMin, 7);
    EXPECT_EQ(hist[0].HistMax, 7);
    EXPECT_EQ(hist[0].HistPeak, 100);
    EXPECT_EQ(hist[0].HistCount, 100);
    EXPECT_DOUBLE_EQ(hist[0].HistMean, 7);
    EXPECT_DOUBLE_EQ(hist[0].HistStdDev, 0);
    // The stale count is cleared, and unused blocks get the empty range min 255, max 0.
    EXPECT_EQ(hist[1].Counts[3], 0);
    EXPECT_EQ(hist[1].HistMin, 255);
    EXPECT_EQ(hist[2].HistMax, 0);
    // A null image gives false.
    EXPECT_FALSE(ComputeHistograms(nullptr, QRect(), 0, hist));
}

TEST(Histograms, RectangleChoosesTheRegion) {
    TmcmImage image(10, 6, IF_GREY8);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) image.ScanLine(y)[x] = std::uint8_t(x < 5 ? 20 : 40);
    HistogramRecord hist;
    // The corners are inclusive: columns 5..9 and rows 1..2 are 10 pixels, all 40.
    ComputeHistograms(&image, QRect(QPoint(5, 1), QPoint(9, 2)), 0, hist);
    EXPECT_EQ(hist[0].HistCount, 10);
    EXPECT_EQ(hist[0].Counts[40], 10);
    EXPECT_EQ(hist[0].Counts[20], 0);
    // Corners the wrong way round mean the same region.
    ComputeHistograms(&image, QRect(QPoint(9, 2), QPoint(5, 1)), 0, hist);
    EXPECT_EQ(hist[0].HistCount, 10);
    EXPECT_EQ(hist[0].Counts[40], 10);
    // A corner outside (also the "whole picture" rectangle 0, 0, -1, -1): the whole picture.
    for (const QRect& outside : {QRect(QPoint(5, 1), QPoint(10, 2)), QRect(QPoint(0, 0), QPoint(-1, -1))}) {
        ComputeHistograms(&image, outside, 0, hist);
        // Thirty pixels of 20 and thirty of 40 give mean 30; each differs by 10, so the population
        // deviation is exactly 10, where a sample deviation would be larger.
        EXPECT_EQ(hist[0].HistCount, 60);
        EXPECT_EQ(hist[0].Counts[20], 30);
        EXPECT_DOUBLE_EQ(hist[0].HistMean, 30);
        EXPECT_DOUBLE_EQ(hist[0].HistStdDev, 10);
    }
}

TEST(Histograms, ColourBlocksAreRedGreenBlue) {
    TmcmImage image(4, 1, IF_RGB24);
    image.Fill(Rgb(10, 20, 30));
    image.SetPixel(3, 0, Rgb(11, 21, 31));
    HistogramRecord hist;
    ComputeHistograms(&image, QRect(0, 0, 4, 1), 0, hist);
    // Three reds of 10 and one of 11 give count 3 and max 11; the green mean is (3·20 + 21)/4 =
    // 20.25.
    EXPECT_EQ(hist[0].Counts[10], 3);
    EXPECT_EQ(hist[0].HistMax, 11);
    EXPECT_EQ(hist[1].Counts[20], 3);
    EXPECT_EQ(hist[2].Counts[31], 1);
    EXPECT_EQ(hist[2].HistMin, 30);
    EXPECT_DOUBLE_EQ(hist[1].HistMean, 20.25);

    TmcmImage pal(2, 1, IF_PAL8);
    pal.SetPalette({Rgb(1, 2, 3), Rgb(200, 100, 50)});
    pal.ScanLine(0)[1] = 1;
    ComputeHistograms(&pal, QRect(0, 0, 2, 1), 0, hist);
    // A palette pixel is counted by its colour, so index 1 adds red 200, and blue 3 comes from
    // entry 0.
    EXPECT_EQ(hist[0].Counts[200], 1);
    EXPECT_EQ(hist[2].Counts[3], 1);
}

TEST(Histograms, CutMovesTheLimitsInward) {
    HistogramRecord hist;
    hist[1].Counts[10] = 3;
    hist[1].Counts[20] = 4;
    hist[1].Counts[200] = 6;
    // Counts 3, 4 and 6 at 10, 20 and 200: from below, the running total first reaches 5 at 20 (3,
    // then 7); from above, 6 at 200 already reaches 5.
    CutHistogram(5, 1, hist);
    EXPECT_EQ(hist[1].HistMin, 20);
    EXPECT_EQ(hist[1].HistMax, 200);
    CutHistogram(0, 1, hist);
    EXPECT_EQ(hist[1].HistMin, -1);
    EXPECT_EQ(hist[1].HistMax, 256);
    CutHistogram(1000, 1, hist);  // more than there are: the walk ends at the last value
    EXPECT_EQ(hist[1].HistMin, 255);
    EXPECT_EQ(hist[1].HistMax, 0);

    // Through ComputeHistograms: 100 pixels 0..99, 5 % cut.
    TmcmImage ramp(100, 1, IF_GREY8);
    for (int x = 0; x < 100; ++x) ramp.ScanLine(0)[x] = std::uint8_t(x);
    // A 5 % cut of 100 pixels is 5, so values 0..4 move the minimum to 4 and 99..95 the maximum to
    // 95.
    ComputeHistograms(&ramp, QRect(0, 0, 100, 1), 5, hist);
    EXPECT_EQ(hist[0].HistMin, 4);
    EXPECT_EQ(hist[0].HistMax, 95);
    // The deviation sqrt((100² - 1)/12) is that of all values 0..99, so the cut limits leave mean
    // and spread alone.
    EXPECT_NEAR(hist[0].HistStdDev, std::sqrt((100.0 * 100.0 - 1) / 12), 1e-9);
}

TEST(Histograms, StretchTable) {
    std::array<std::uint8_t, 256> table{};
    // v maps to round((v - 50)·255/100), clamped at both ends: 51 gives 2.55 → 3.
    BuildStretchLut(50, 150, table);
    EXPECT_EQ(table[50], 0);
    EXPECT_EQ(table[100], 128);  // 127.5 to the even 128
    EXPECT_EQ(table[150], 255);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);
    EXPECT_EQ(table[51], 3);  // 2.55
    BuildStretchLut(0, 255, table);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table[size_t(i)], i);
    // Swapped limits invert the table; equal limits make a step at the limit.
    BuildStretchLut(255, 0, table);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table[size_t(i)], 255 - i);
    BuildStretchLut(90, 90, table);
    EXPECT_EQ(table[89], 0);
    EXPECT_EQ(table[90], 255);
}

TEST(TargetPatterns, EllipseEdgesMixByCoveredArea) {
    TmcmImage image(21, 21, IF_GREY8);
    int count0 = -1, count1 = -1;
    // The centre 10.5 is the middle of pixel 10, since pixel x covers [x, x + 1].
    EXPECT_EQ(DrawTargetPattern(&image, tpEllipse, 10.5, 10.5, 5, 5, 0, kBlack, kGrey, kWhite, count0, count1), -1);
    EXPECT_EQ(image.ScanLine(10)[10], 255);
    EXPECT_EQ(image.ScanLine(0)[0], 0);
    // The window around the centre: round(5) + 5 each side, clipped to the picture.
    EXPECT_EQ(count0 + count1, 21 * 21);
    // Grey values are 255 times the covered share: summed they give the disc's area.
    double area = 0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) area += image.ScanLine(y)[x] / 255.0;
    // The summed coverage should match pi·25 ≈ 78.5.
    EXPECT_NEAR(area, M_PI * 25, 0.5);
    // A boundary pixel against a fine count of its area inside the circle.
    int inside = 0;
    const int n = 400;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Each pixel is split into 400 × 400 sample points, measured from the centre.
            const double px = 14 + (i + 0.5) / n - 10.5, py = 13 + (j + 0.5) / n - 10.5;
            inside += px * px + py * py <= 25;
        }
    EXPECT_NEAR(image.ScanLine(13)[14], 255.0 * inside / (n * n), 1.5);
    EXPECT_GT(image.ScanLine(13)[14], 0);
    EXPECT_LT(image.ScanLine(13)[14], 255);
}

TEST(TargetPatterns, EllipseKeepsPixelsFarOutsideAndCountsBackground) {
    TmcmImage image(60, 40, IF_RGB24);
    image.Fill(Rgb(0, 0, 200));
    int count0 = 0, count1 = 0;
    // The background equals the fill colour, so pixels outside the ellipse look the same whether
    // written or not.
    DrawTargetPattern(&image, tpEllipse, 30, 20, 8, 4, 0.6, Rgb(0, 0, 200), kGrey, Rgb(255, 255, 0), count0, count1);
    EXPECT_EQ(image.Pixel(30, 20), Rgb(255, 255, 0));
    EXPECT_EQ(image.Pixel(17, 20), Rgb(0, 0, 200));  // inside the window, outside the ellipse
    EXPECT_EQ(image.Pixel(0, 0), Rgb(0, 0, 200));    // outside the window
    // Half-width 13 = round(8) + 5, so the window is 27 × 27 = 729 pixels, all counted.
    const int window = (30 + 13 - (30 - 13) + 1) * (20 + 13 - (20 - 13) + 1);
    EXPECT_EQ(count0 + count1, window);
    // The ellipse area is pi·8·4 ≈ 100.5.
    EXPECT_GT(count1, int(M_PI * 8 * 4 * 0.9));
    EXPECT_LT(count1, int(M_PI * 8 * 4 * 1.5));
}

TEST(TargetPatterns, ConeFadesFromTheCentre) {
    TmcmImage image(30, 30, IF_GREY8);
    image.Fill(GreyColor(9));
    int count0 = 0, count1 = 0;
    // The semi-axes come out as 10 and 5, half of a and b, as the count below shows.
    DrawTargetPattern(&image, tpCone, 15, 15, 20, 10, 1.0, kBlack, kBlack, kWhite, count0, count1);
    EXPECT_EQ(image.ScanLine(15)[15], 255);
    EXPECT_EQ(image.ScanLine(15)[25], 0);    // on the rim: colour1
    EXPECT_EQ(image.ScanLine(15)[20], 127);  // halfway: truncate(255 - 255 * 0.5)
    EXPECT_EQ(image.ScanLine(20)[15], 0);
    EXPECT_EQ(image.ScanLine(21)[15], 9);    // outside: untouched and not counted
    int insideCone = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) insideCone += ((15.0 - x) / 10) * ((15.0 - x) / 10) + ((15.0 - y) / 5) * ((15.0 - y) / 5) <= 1;
    EXPECT_EQ(count0 + count1, insideCone);
    EXPECT_GE(count0, 4);  // the rim pixels equal colour1
}

TEST(TargetPatterns, RectangleIsUprightPatternOfTheGivenSize) {
    TmcmImage image(100, 100, IF_GREY8);
    image.Fill(GreyColor(60));
    int count0 = 0, count1 = 0;
    // Centre on a pixel corner with angle 0: the pattern's pixels land on whole image pixels.
    DrawTargetPattern(&image, tpRectangle, 50.5, 50.5, 10, 4, 0, kBlack, kGrey, kWhite, count0, count1);
    EXPECT_EQ(count0, 134);
    EXPECT_EQ(count1, 55);
    int target = 0, background = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const int v = image.ScanLine(y)[x];
            target += v == 255;
            background += v == 0;
        }
    EXPECT_EQ(target, 55);
    // Pattern column 0 sits at image x 40 (50.5 - 10.5) and row 0 at y 46, so pattern (5, 2) is
    // pixel (45, 48); the target fills pattern columns 5..15 and rows 2..6, 11 × 5 = 55.
    EXPECT_EQ(image.ScanLine(48)[45], 255);  // pattern (5, 2)
    EXPECT_EQ(image.ScanLine(52)[55], 255);  // pattern (15, 6)
    EXPECT_EQ(image.ScanLine(47)[45], 0);
    EXPECT_EQ(image.ScanLine(50)[40], 0);    // pattern column 0
    EXPECT_EQ(image.ScanLine(50)[60], 0);    // pattern column 20, sampled exactly
    EXPECT_EQ(image.ScanLine(50)[61], 60);   // beyond the pattern: untouched
    EXPECT_EQ(background, 21 * 9 - 55);
}

TEST(TargetPatterns, CrossChessboardAndTrianglesCounts) {
    struct Case {
        int type;
        double a, b;
        int count0, count1;
    };
    const Case cases[] = {
        {tpCross, 3, 1, 16, 33},       // 7 x 7, bars of width 3
        {tpChessboard, 2.5, 1.5, 12, 12},  // 6 x 4
        {tpTriangles, 3, 2, 17, 18},   // 7 x 5
    };
    for (const Case& c : cases) {
        TmcmImage image(40, 40, IF_RGB24);
        int count0 = 0, count1 = 0;
        DrawTargetPattern(&image, c.type, 20, 20, c.a, c.b, 0.3, kBlack, Rgb(0, 0, 255), kWhite, count0, count1);
        // The totals equal the stated sides: 49, 24 and 35.
        EXPECT_EQ(count0, c.count0) << c.type;
        EXPECT_EQ(count1, c.count1) << c.type;
        EXPECT_EQ(image.Pixel(0, 0), kBlack) << c.type;
    }
    // Degenerate sizes draw nothing and do not fail.
    TmcmImage image(10, 10, IF_GREY8);
    int count0 = 5, count1 = 5;
    DrawTargetPattern(&image, tpChessboard, 5, 5, 0, 0, 0, kBlack, kGrey, kWhite, count0, count1);
    DrawTargetPattern(&image, tpEllipse, 5, 5, 0, 3, 0, kBlack, kGrey, kWhite, count0, count1);
    EXPECT_EQ(count0 + count1, 0);
    DrawTargetPattern(nullptr, tpCross, 5, 5, 3, 1, 0, kBlack, kGrey, kWhite, count0, count1);
}

// Without the odd-size flag the upright patterns keep their rounded double sizes: even sides too.
TEST(TargetPatterns, WithoutOddSizeTheSidesStayAsRounded) {
    struct Case {
        int type;
        double a, b;
        int count0, count1;
    };
    const Case cases[] = {
        {tpRectangle, 10, 4, 105, 55},  // 20 x 8, the 11 x 5 target as with odd sides
        {tpCross, 3, 1, 9, 27},         // 6 x 6, bars of width 3
        {tpChessboard, 2.5, 1.5, 7, 8}, // 5 x 3
        {tpTriangles, 3, 2, 12, 12},    // 6 x 4, two mirrored halves
    };
    for (const Case& c : cases) {
        TmcmImage image(40, 40, IF_RGB24);
        int count0 = 0, count1 = 0;
        DrawTargetPattern(&image, c.type, 20, 20, c.a, c.b, 0, kBlack, Rgb(0, 0, 255), kWhite, count0, count1, false);
        // The totals again equal the sides: 160, 36, 15 and 24.
        EXPECT_EQ(count0, c.count0) << c.type;
        EXPECT_EQ(count1, c.count1) << c.type;
    }
}

TEST(ColourOperations, ConvertColorChannel) {
    TmcmImage grey(4, 4, IF_GREY8);
    grey.Fill(GreyColor(50));
    // Channel modes on a grey picture fail and leave it unchanged.
    for (int mode : {1, 2, 4, 5, 6}) EXPECT_EQ(ConvertColorChannel(nullptr, &grey, nullptr, mode), -1) << mode;
    EXPECT_EQ(grey.ImageFormat(), IF_GREY8);
    EXPECT_EQ(grey.ScanLine(0)[0], 50);

    TmcmImage colour(3, 2, IF_RGB24);
    colour.Fill(Rgb(30, 60, 120));
    colour.SetFileFormat(FF_PNG);
    EXPECT_EQ(ConvertColorChannel(nullptr, &colour, nullptr, 3), -1);
    TmcmImage target;
    struct Case {
        int mode;
        int value;
    };
    // From (30, 60, 120): modes 4, 5 and 6 take red, green and blue, and mode 2 gives the mean (30
    // + 60 + 120)/3 = 70.
    for (const Case& c : {Case{2, 70}, Case{4, 30}, Case{5, 60}, Case{6, 120}}) {
        ASSERT_EQ(ConvertColorChannel(nullptr, &colour, &target, c.mode), 0) << c.mode;
        EXPECT_EQ(target.ImageFormat(), IF_GREY8);
        EXPECT_EQ(target.ScanLine(1)[2], c.value) << c.mode;
    }
    EXPECT_EQ(colour.ImageFormat(), IF_RGB24);
    // Modes that convert nothing: the target still gets the picture.
    TmcmImage copy;
    EXPECT_EQ(ConvertColorChannel(nullptr, &grey, &copy, 0), 0);
    EXPECT_EQ(copy.ScanLine(3)[3], 50);
    // In place, with a supplied colour object; the picture keeps its file settings.
    TmcmImageColor kernel;
    ASSERT_EQ(ConvertColorChannel(&kernel, &colour, nullptr, 4), 0);
    EXPECT_EQ(colour.ImageFormat(), IF_GREY8);
    EXPECT_EQ(colour.ScanLine(0)[0], 30);
    EXPECT_EQ(colour.FileFormat(), FF_PNG);

    TmcmImage pal(2, 2, IF_PAL8);
    // A palette picture fails in every mode 0..8, as does a null source.
    for (int mode = 0; mode <= 8; ++mode) EXPECT_EQ(ConvertColorChannel(nullptr, &pal, &target, mode), -1);
    EXPECT_EQ(ConvertColorChannel(nullptr, nullptr, &target, 2), -1);
}

TEST(ColourOperations, BrightnessContrastIntoViewOrImage) {
    TmcmImage image(2, 2, IF_GREY8);
    image.Fill(GreyColor(100));
    TmcmImage view;
    // With a target the result goes there: 100 + 30 = 130, and the source keeps 100.
    ASSERT_EQ(AdjustBrightnessContrast(nullptr, &image, &view, 30, 0), 0);
    EXPECT_EQ(view.ScanLine(1)[1], 130);
    EXPECT_EQ(image.ScanLine(1)[1], 100);
    TmcmImageColor kernel;
    // Without a target the source itself changes to 100 - 20 = 80.
    ASSERT_EQ(AdjustBrightnessContrast(&kernel, &image, nullptr, -20, 0), 0);
    EXPECT_EQ(image.ScanLine(0)[0], 80);
    ASSERT_NE(kernel.ResultImage(), nullptr);  // the supplied object keeps its result
    EXPECT_EQ(kernel.ResultImage()->ScanLine(0)[0], 80);
    // A null source gives -1.
    EXPECT_EQ(AdjustBrightnessContrast(nullptr, nullptr, &view, 1, 1), -1);
}
