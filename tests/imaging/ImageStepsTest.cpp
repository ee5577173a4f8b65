/*
 * Unit tests for the image processing steps: lookup-table building and application, colour-mode
 * conversion, light fall-off correction, text overlay, filtering and template correlation. Each
 * test builds small pictures, either from RandomPicture through stepsPicture or byte by byte
 * through ScanLine, then runs one Apply…Step function into a prepared output picture. It checks
 * the returned status together with the output bytes, palette or format. The correlation test
 * works on the global TemplateList, so it clears it with ResetTemplateLists before and after use.
 */
#include <gtest/gtest.h>

#include "ImageSteps.h"
#include "PictureChecks.h"
#include "PixelAccess.h"
#include "TemplateList.h"
#include "TmcmImage.h"
#include "Transform2D.h"

#include <QFont>
#include <QGuiApplication>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Builds the tables for one method and channel set. The optional callback runs on the
// default-constructed table before BuildLookupTable, so parameters such as Gmin, Nsteps or Gain
// are already in place when the tables are computed.
TFuncLookupTable stepsLut(int method, std::uint8_t channels = lcIntensity, void (*set)(TFuncLookupTable&) = nullptr)
{
    TFuncLookupTable s;
    if (set)
        set(s);
    BuildLookupTable(s, channels, method);
    return s;
}

// Takes the picture out of the pointer returned by RandomPicture by moving it. The seed is passed
// through, so tests that need different pictures of the same size use different seeds.
TmcmImage stepsPicture(int w, int h, TmcmImageFormat f, unsigned seed = 1)
{
    return std::move(*RandomPicture(w, h, f, seed));
}

}  // namespace

// Each case pairs a method code and parameter setter with input/output entries of the red table.
// For example, negative maps 77 to 255 - 77 = 178. With three steps, 0..84 go to 0, 85..169 to 128
// and 170..255 to 255. Linear from 50 to 100 maps 75 to 128, halfway up 255. Gain 2 with offset
// -10 maps 6 to 2 and 100 to 190. Gamma 2 maps 64 to about sqrt(64/255)*255 ≈ 127.7, so 128.
TEST(ImageStepsLookup, TablesOfTheMethods)
{
    struct Case {
        const char* what;
        int method;
        void (*set)(TFuncLookupTable&);
        std::vector<std::pair<int, int>> entries;  // input, expected output
    };
    // The reversed cases show that Gmin > Gmax gives an all-zero table for two thresholds, while
    // linear then acts as a threshold at 201. Nsteps of 0, 1 or above 256 leave values unchanged.
    const std::vector<Case> cases = {
        {"positive", 0, nullptr, {{0, 0}, {77, 77}, {255, 255}}},
        {"negative", 1, nullptr, {{0, 255}, {77, 178}, {255, 0}}},
        {"threshold", 2, [](TFuncLookupTable& s) { s.Gmin = 100; }, {{99, 0}, {100, 255}, {255, 255}}},
        {"two thresholds", 3, [](TFuncLookupTable& s) { s.Gmin = 10; s.Gmax = 20; },
         {{9, 0}, {10, 255}, {20, 255}, {21, 0}}},
        {"two thresholds reversed", 3, [](TFuncLookupTable& s) { s.Gmin = 200; s.Gmax = 100; },
         {{0, 0}, {100, 0}, {150, 0}, {200, 0}, {255, 0}}},
        {"steps 0", 4, [](TFuncLookupTable& s) { s.Nsteps = 0; }, {{0, 0}, {1, 1}, {128, 128}, {255, 255}}},
        {"steps 1", 4, [](TFuncLookupTable& s) { s.Nsteps = 1; }, {{0, 0}, {200, 200}, {255, 255}}},
        {"steps 3", 4, [](TFuncLookupTable& s) { s.Nsteps = 3; },
         {{0, 0}, {84, 0}, {85, 128}, {169, 128}, {170, 255}, {255, 255}}},
        {"steps 2", 4, [](TFuncLookupTable& s) { s.Nsteps = 2; }, {{127, 0}, {128, 255}}},
        {"steps beyond 256", 4, [](TFuncLookupTable& s) { s.Nsteps = 100000; }, {{3, 3}, {254, 254}}},
        {"linear reversed", 5, [](TFuncLookupTable& s) { s.Gmin = 200; s.Gmax = 100; },
         {{0, 0}, {200, 0}, {201, 255}, {255, 255}}},
        {"linear from 255", 5, [](TFuncLookupTable& s) { s.Gmin = 255; s.Gmax = 255; },
         {{254, 0}, {255, 255}}},
        {"linear", 5, [](TFuncLookupTable& s) { s.Gmin = 50; s.Gmax = 100; },
         {{49, 0}, {50, 0}, {75, 128}, {100, 255}, {101, 255}}},
        {"gain 1 offset 300", 6, [](TFuncLookupTable& s) { s.Gain = 1; s.Offset = 300; },
         {{0, 255}, {128, 255}, {255, 255}}},
        {"gain 2 offset -10", 6, [](TFuncLookupTable& s) { s.Gain = 2; s.Offset = -10; },
         {{0, 0}, {5, 0}, {6, 2}, {100, 190}, {200, 255}}},
        {"gamma 1", 7, [](TFuncLookupTable& s) { s.Gamma = 1; }, {{0, 0}, {1, 1}, {100, 100}, {255, 255}}},
        {"gamma 2", 7, [](TFuncLookupTable& s) { s.Gamma = 2; }, {{0, 0}, {64, 128}, {255, 255}}},
        {"background", 14, [](TFuncLookupTable& s) { s.BackRed = 10; s.BackGreen = 20; s.BackBlue = 30; },
         {{0, 10}, {255, 10}}},
        {"unknown code acts as positive", 99, nullptr, {{0, 0}, {77, 77}}},
    };
    for (const Case& c : cases) {
        const TFuncLookupTable s = stepsLut(c.method, lcIntensity, c.set);
        for (const auto& [in, out] : c.entries)
            EXPECT_EQ(s.Red[size_t(in)], out) << c.what << " at " << in;
        // Only methods up to 7 must give identical red, green and blue tables. The background
        // method fills each table with its own colour, 10, 20 and 30, so it and the unknown code
        // are excluded.
        if (c.method <= 7)
            EXPECT_TRUE(s.Red == s.Green && s.Red == s.Blue) << c.what;
    }
    // Nsteps outside 2..256 is stored as 256.
    EXPECT_EQ(stepsLut(4, lcIntensity, [](TFuncLookupTable& s) { s.Nsteps = 1; }).Nsteps, 256);
    EXPECT_EQ(stepsLut(4, lcIntensity, [](TFuncLookupTable& s) { s.Nsteps = 100000; }).Nsteps, 256);
    // The background case is rebuilt here because the loop above only reads the red table. Green
    // and blue must hold their own back colour at every index.
    const TFuncLookupTable back = stepsLut(14, lcIntensity, [](TFuncLookupTable& s) {
        s.BackRed = 10; s.BackGreen = 20; s.BackBlue = 30; });
    EXPECT_EQ(back.Green[5], 20);
    EXPECT_EQ(back.Blue[250], 30);
}

// GainOfContrast maps a contrast to a gain and ContrastOfGain maps it back. Contrast 127 gives
// 255/128 and -127 gives 128/255. Contrasts above 254 give gain 255 but read back as 254. Anything
// at or below -255 gives gain 0 and reads back as -255.
TEST(ImageStepsLookup, ContrastAndGain)
{
    struct Case {
        int contrast;
        double gain;
        int shownBack;
    };
    for (const Case c : {Case{0, 1.0, 0}, Case{127, 255.0 / 128, 127}, Case{-127, 128.0 / 255, -127},
                         Case{254, 255.0, 254}, Case{255, 255.0, 254}, Case{-255, 0.0, -255},
                         Case{-400, 0.0, -255}}) {
        EXPECT_DOUBLE_EQ(GainOfContrast(c.contrast), c.gain) << c.contrast;
        EXPECT_EQ(ContrastOfGain(GainOfContrast(c.contrast)), c.shownBack) << c.contrast;
    }
    // Non-finite gains are clamped: infinity reads back as kContrastMax and NaN as kContrastMin.
    EXPECT_EQ(ContrastOfGain(std::numeric_limits<double>::infinity()), kContrastMax);
    EXPECT_EQ(ContrastOfGain(std::nan("")), kContrastMin);
}

TEST(ImageStepsLookup, ChannelSetChoosesTheTables)
{
    struct Case {
        std::uint8_t channels;
        bool red, green, blue;
    };
    // The negative table is used because its entry 0 is 255 exactly where a channel was chosen and
    // stays 0 elsewhere, so each case shows which tables the channel bits selected.
    for (const Case c : {Case{lcRed, true, false, false}, Case{lcGreen, false, true, false},
                         Case{lcBlue, false, false, true}, Case{lcIntensity, true, true, true},
                         Case{std::uint8_t(lcRed | lcBlue), true, false, true}}) {
        const TFuncLookupTable s = stepsLut(1, c.channels);
        EXPECT_EQ(s.Red[0] == 255, c.red) << int(c.channels);
        EXPECT_EQ(s.Green[0] == 255, c.green) << int(c.channels);
        EXPECT_EQ(s.Blue[0] == 255, c.blue) << int(c.channels);
    }
    // Applied to a colour picture, {Red} changes only the red bytes.
    const TmcmImage in = stepsPicture(7, 5, IF_RGB24);
    TmcmImage out(7, 5, IF_RGB24);
    // In IF_RGB24 byte 2 of a pixel is red and bytes 0 and 1 are blue and green, so only byte 2
    // must be inverted.
    ASSERT_EQ(ApplyLookupTableStep(stepsLut(1, lcRed), &in, &out), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const std::uint8_t* a = in.ScanLine(y) + 3 * x;
            const std::uint8_t* b = out.ScanLine(y) + 3 * x;
            EXPECT_EQ(b[0], a[0]);
            EXPECT_EQ(b[1], a[1]);
            EXPECT_EQ(b[2], 255 - a[2]);
        }
}

// Method 9 on a constant picture of grey g gives a threshold at g: entries below g become 0 and
// the rest 255. The ramp checks method 8, a stretch of the source range 40..80 onto 0..255, so 60
// lands halfway at 128.
TEST(ImageStepsLookup, HistogramMethodsReadTheSource)
{
    for (const int g : {0, 37, 255}) {
        TmcmImage constant(9, 4, IF_GREY8);
        constant.Fill(GreyColor(g));
        TFuncLookupTable s;
        // The source picture is passed as the fourth argument, because these methods derive their
        // tables from its pixel values rather than from the table's parameters.
        BuildLookupTable(s, lcIntensity, 9, &constant);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(s.Red[size_t(i)], i < g ? 0 : 255) << "g " << g << " i " << i;
        // A grey picture leaves the green and blue tables.
        EXPECT_EQ(s.Green[100], 100);
    }
    TmcmImage ramp(4, 1, IF_GREY8);
    const std::uint8_t values[] = {40, 50, 60, 80};
    std::memcpy(ramp.ScanLine(0), values, 4);
    TFuncLookupTable s;
    // Blue is stretched as well, because for a grey picture the intensity set reaches every table.
    BuildLookupTable(s, lcIntensity, 8, &ramp);
    EXPECT_EQ(s.Red[39], 0);
    EXPECT_EQ(s.Red[60], 128);
    EXPECT_EQ(s.Red[80], 255);
    EXPECT_EQ(s.Blue[80], 255);
    // No source: the tables stay.
    TFuncLookupTable none = stepsLut(1);
    // A null source leaves the previously built negative table as it was, so entry 0 stays 255.
    BuildLookupTable(none, lcIntensity, 8, nullptr);
    EXPECT_EQ(none.Red[0], 255);
}

// Stretching a palette picture takes each channel's range from its own colour, like a 24-bit one.
TEST(ImageStepsLookup, HistogramStretchingOfAPaletteStretchesEachChannelByItsOwnRange)
{
    // A palette picture is made by converting a grey one. The four palette entries and the pixel
    // indices 0..3 make every entry appear once in the histogram.
    TmcmImage pal(4, 1, IF_GREY8);
    ASSERT_TRUE(pal.ConvertTo(IF_PAL8));
    pal.SetPalette({ComposeColor(100, 0, 20), ComposeColor(120, 100, 120), ComposeColor(140, 200, 180),
                    ComposeColor(150, 255, 220)});
    for (int x = 0; x < 4; ++x)
        pal.ScanLine(0)[x] = std::uint8_t(x);
    TFuncLookupTable s;
    BuildLookupTable(s, lcIntensity, 8, &pal);
    TmcmImage out;
    ASSERT_EQ(ApplyLookupTableStep(s, &pal, &out), 0);
    // Red spans 100..150, so 120 becomes 20/50*255 = 102 and 140 becomes 204. Green already spans
    // 0..255 and is unchanged. Blue spans 20..220, so 120 becomes 100/200*255 ≈ 128 and 180
    // becomes 204.
    const std::uint32_t expected[4] = {ComposeColor(0, 0, 0), ComposeColor(102, 100, 128), ComposeColor(204, 200, 204),
                                       ComposeColor(255, 255, 255)};
    ASSERT_GE(out.Palette().size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(out.Palette()[size_t(k)], expected[k]) << "entry " << k;
}

// The same negative table is applied to grey bytes directly, and to a palette picture through its
// palette only.
TEST(ImageStepsLookup, AppliesToEveryFormat)
{
    const TFuncLookupTable negative = stepsLut(1);
    const TmcmImage grey = stepsPicture(5, 3, IF_GREY8);
    TmcmImage out(5, 3, IF_GREY8);
    ASSERT_EQ(ApplyLookupTableStep(negative, &grey, &out), 0);
    EXPECT_EQ(out.ScanLine(2)[4], 255 - grey.ScanLine(2)[4]);
    // A palette picture keeps its bytes and maps its palette.
    TmcmImage pal(3, 2, IF_GREY8);
    pal.ConvertTo(IF_PAL8);
    // Every palette entry is the same colour, so whichever entry pixel 7 uses, its mapped value
    // must be 255 minus each channel: 245, 235, 225.
    pal.SetPalette(std::vector<std::uint32_t>(256, ComposeColor(10, 20, 30)));
    pal.ScanLine(0)[0] = 7;
    TmcmImage palOut;
    ASSERT_EQ(ApplyLookupTableStep(negative, &pal, &palOut), 0);
    EXPECT_EQ(palOut.ScanLine(0)[0], 7);
    EXPECT_EQ(palOut.Palette()[7], ComposeColor(245, 235, 225));
    // Missing pictures: nothing.
    EXPECT_EQ(ApplyLookupTableStep(negative, nullptr, &out), 0);
}

// The table lists, for each colour mode and input kind, the status and, on success, the output
// format and first byte. Modes 4, 5 and 6 pick red (200), green (120) and blue (30) of the test
// pixel. Mode 2 gives 116, which equals (200 + 120 + 30) / 3 with the fraction dropped.
TEST(ImageStepsColor, ModeAndFormatMatrix)
{
    const TmcmImage grey = stepsPicture(4, 3, IF_GREY8);
    TmcmImage rgb(4, 3, IF_RGB24);
    rgb.ScanLine(0)[0] = 30;   // blue
    rgb.ScanLine(0)[1] = 120;  // green
    rgb.ScanLine(0)[2] = 200;  // red
    struct Case {
        int mode;
        bool fromGrey;
        int status;
        TmcmImageFormat format;
        int first;  // first byte of pixel (0, 0), -1 unchecked
    };
    const std::vector<Case> cases = {
        {0, true, 0, IF_GREY8, grey.ScanLine(0)[0]},
        {3, true, 0, IF_RGB24, grey.ScanLine(0)[0]},
        {1, true, kStepFormatRefused, IF_NONE, -1},
        {2, true, kStepFormatRefused, IF_NONE, -1},
        {4, true, kStepFormatRefused, IF_NONE, -1},
        {7, true, kStepFormatRefused, IF_NONE, -1},
        {0, false, 0, IF_RGB24, 30},
        {1, false, 0, IF_GREY8, 134},  // 0.2989 * 200 + 0.5867 * 120 + 0.1144 * 30
        {2, false, 0, IF_GREY8, 116},
        {3, false, kStepFormatRefused, IF_NONE, -1},
        {4, false, 0, IF_GREY8, 200},
        {5, false, 0, IF_GREY8, 120},
        {6, false, 0, IF_GREY8, 30},
        {7, false, 0, IF_RGB24, -1},
        {8, false, 0, IF_RGB24, -1},
    };
    for (const Case& c : cases) {
        const TmcmImage& in = c.fromGrey ? grey : rgb;
        TFuncColorMode step;
        step.ColorMode = std::uint8_t(c.mode);
        // The output is sized and formatted by ImageStepOutputFormat for this step and input. The
        // same call is used for refused cases, which is why their format column is IF_NONE.
        auto out = CreateImageLike(&in, ImageStepOutputFormat(TImageStep(step), in.ImageFormat()));
        // The output is pre-filled with 99 so a refused step can be told apart from one that wrote
        // into the output.
        out->Fill(GreyColor(99));
        EXPECT_EQ(ApplyColorModeStep(step, &in, out.get()), c.status) << c.mode << " grey " << c.fromGrey;
        if (c.status != 0) {
            EXPECT_EQ(out->ScanLine(0)[0], 99) << "refused output untouched, mode " << c.mode;
            continue;
        }
        EXPECT_EQ(out->ImageFormat(), c.format) << c.mode;
        if (c.first >= 0)
            EXPECT_EQ(out->ScanLine(0)[0], c.first) << c.mode;
    }
    // A palette picture is refused in every mode.
    TmcmImage pal(2, 2, IF_GREY8);
    pal.ConvertTo(IF_PAL8);
    TmcmImage out(2, 2, IF_PAL8);
    // A default TFuncColorMode is enough here, since the palette format alone leads to refusal.
    EXPECT_EQ(ApplyColorModeStep(TFuncColorMode{}, &pal, &out), kStepFormatRefused);
}

// Mode 7 converts RGB to IHS and mode 8 converts back; the test measures the largest channel
// difference after the round trip.
TEST(ImageStepsColor, IhsRoundTripWithinTwo)
{
    // Colours of a natural picture come back within 2. (Bright, strongly saturated colours may move
    // by up to 4: hue has only 256 steps; see the whole cube below.)
    TmcmImage rgb(36, 36, IF_RGB24);
    // The gradients keep every channel in 60..255: at most 60 + 4*35 = 200, 60 + 5*35 = 235, and
    // 200 - 3*35 + 35 = 130.
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 36; ++x) {
            std::uint8_t* p = rgb.ScanLine(y) + 3 * x;
            p[0] = std::uint8_t(60 + 4 * x);
            p[1] = std::uint8_t(60 + 5 * y);
            p[2] = std::uint8_t(200 - 3 * x + y);
        }
    TFuncColorMode to, back;
    to.ColorMode = 7;
    back.ColorMode = 8;
    TmcmImage ihs(36, 36, IF_RGB24), again(36, 36, IF_RGB24);
    ASSERT_EQ(ApplyColorModeStep(to, &rgb, &ihs), 0);
    ASSERT_EQ(ApplyColorModeStep(back, &ihs, &again), 0);
    int worst = 0;
    for (int y = 0; y < 36; ++y)
        for (int i = 0; i < 3 * 36; ++i)
            worst = std::max(worst, std::abs(rgb.ScanLine(y)[i] - again.ScanLine(y)[i]));
    EXPECT_LE(worst, 2);
    // The whole colour cube (every 15th value): nearly all within 2, none beyond 4.
    TmcmImage cube(18 * 18, 18, IF_RGB24), cubeIhs(18 * 18, 18, IF_RGB24), cubeBack(18 * 18, 18, IF_RGB24);
    // Each row of the cube picture fixes red at 15*y. Across a row, x walks blue through x % 18
    // and green through x / 18, giving all 18^3 = 5832 combinations of multiples of 15 from 0 to
    // 255.
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18 * 18; ++x) {
            std::uint8_t* p = cube.ScanLine(y) + 3 * x;
            p[0] = std::uint8_t(15 * (x % 18));
            p[1] = std::uint8_t(15 * (x / 18));
            p[2] = std::uint8_t(15 * y);
        }
    ASSERT_EQ(ApplyColorModeStep(to, &cube, &cubeIhs), 0);
    ASSERT_EQ(ApplyColorModeStep(back, &cubeIhs, &cubeBack), 0);
    int beyondTwo = 0, cubeWorst = 0;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18 * 18; ++x) {
            int e = 0;
            for (int c = 0; c < 3; ++c)
                e = std::max(e, std::abs(cube.ScanLine(y)[3 * x + c] - cubeBack.ScanLine(y)[3 * x + c]));
            beyondTwo += e > 2;
            cubeWorst = std::max(cubeWorst, e);
        }
    // At most 1 percent of the 5832 cube colours, that is 58, may move by more than 2.
    EXPECT_LE(beyondTwo, 18 * 18 * 18 / 100);
    EXPECT_LE(cubeWorst, 4);
    // Grey stays grey with saturation 0 and intensity the grey value.
    TmcmImage g(1, 1, IF_RGB24), gi(1, 1, IF_RGB24);
    // In the IHS output, byte 2 holds the intensity and byte 0 the saturation, which is why those
    // two bytes are read.
    g.Fill(GreyColor(90));
    ASSERT_EQ(ApplyColorModeStep(to, &g, &gi), 0);
    EXPECT_EQ(gi.ScanLine(0)[2], 90);
    EXPECT_EQ(gi.ScanLine(0)[0], 0);
}

// SetImageToPixelTransform places the image origin at the picture centre, (W/2, H/2). With
// principal distance Ck of -10, pixels farther from the centre are divided by cos^4 of half the
// off-axis angle and so brightened.
TEST(ImageStepsLightFallOff, OriginKeptCornersBrightened)
{
    const int W = 40, H = 30;
    TFuncLightFallOff step;
    step.Parameters.Interior.Ck = -10;
    SetImageToPixelTransform(W, H, step.Parameters.ImageToPixel, 1.0, 1.0);
    TmcmImage in(W, H, IF_RGB24);
    in.Fill(ComposeColor(100, 100, 250));
    TmcmImage out(W, H, IF_RGB24);
    ASSERT_EQ(ApplyLightFallOff(step, &in, &out), 0);
    // Pixel (W/2, H/2) is the image origin: f = 1.
    const std::uint8_t* centre = out.ScanLine(H / 2) + 3 * (W / 2);
    // The fill colour's red is 100 and blue is 250, read as bytes 2 and 0.
    EXPECT_EQ(centre[2], 100);
    EXPECT_EQ(centre[0], 250);
    const std::uint8_t* corner = out.ScanLine(0);
    // r = sqrt(20^2 + 15^2), theta = atan(r / 10), value 100 / cos^4(theta / 2).
    const double theta = std::atan(std::hypot(20.0, 15.0) / 10);
    // Pixel (0, 0) lies 20 and 15 pixels from the origin, so r = 25 and theta = atan(2.5) ≈ 1.190.
    // cos(0.595)^4 ≈ 0.470, so red becomes about 212.7. The blue 250 is lifted past 255 and held
    // at 255.
    EXPECT_EQ(corner[2], RoundPixel(100 / std::pow(std::cos(theta / 2), 4)));
    EXPECT_GT(corner[2], 100);
    EXPECT_EQ(corner[0], 255);  // limited
    // Principal distance 0 is refused.
    step.Parameters.Interior.Ck = 0;
    EXPECT_NE(ApplyLightFallOff(step, &in, &out), 0);
}

TEST(ImageStepsText, CornersAndSkippedLines)
{
    TmcmImage in(60, 40, IF_GREY8);
    in.Fill(GreyColor(0));
    TFuncTextMode step;
    step.HasFont = true;
    // White ink on a black picture makes any non-zero byte count as drawn text.
    step.Font = {QGuiApplication::font().family(), 8, ComposeColor(255, 255, 255)};
    step.Lines = {QStringLiteral("I")};
    // Reports whether any pixel in the half-open rectangle [x0, x1) x [y0, y1) is non-zero.
    auto inked = [](const TmcmImage& image, int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (image.ScanLine(y)[x] > 0)
                    return true;
        return false;
    };
    struct Case {
        int corner;
        int x0, y0, x1, y1;  // quadrant that gets ink
    };
    // Corners 1 to 4 are top-left, top-right, bottom-left and bottom-right, each checked against
    // the matching quarter of the 60 by 40 picture.
    for (const Case c : {Case{1, 0, 0, 30, 20}, Case{2, 30, 0, 60, 20}, Case{3, 0, 20, 30, 40},
                         Case{4, 30, 20, 60, 40}}) {
        step.TextCorner = std::uint8_t(c.corner);
        TmcmImage out(60, 40, IF_GREY8);
        ASSERT_EQ(ApplyTextStep(step, &in, &out), 0);
        EXPECT_TRUE(inked(out, c.x0, c.y0, c.x1, c.y1)) << c.corner;
        EXPECT_FALSE(inked(out, 0, 0, 60, 40) && !inked(out, c.x0, c.y0, c.x1, c.y1)) << c.corner;
    }
    // Corner 4 with a line wider than the picture skips it: x < 0.
    step.TextCorner = 4;
    // Two hundred 'W's at 8 points are wider than 60 pixels, so right alignment would start at a
    // negative x and the line is drawn nowhere.
    step.Lines = {QString(200, QLatin1Char('W'))};
    TmcmImage out(60, 40, IF_GREY8);
    ASSERT_EQ(ApplyTextStep(step, &in, &out), 0);
    EXPECT_FALSE(inked(out, 0, 0, 60, 40));
    // Named by its first line.
    step.Lines = {QStringLiteral("first"), QStringLiteral("second")};
    EXPECT_EQ(TextStepName(step), QStringLiteral("first"));
    // Without a font the default one draws.
    step.HasFont = false;
    step.TextCorner = 1;
    // With HasFont cleared, the font comes from the context's DefaultFont, whose colour is set to
    // white so the drawing is visible.
    TImageStepContext context;
    context.DefaultFont.Color = ComposeColor(255, 255, 255);
    ASSERT_EQ(ApplyTextStep(step, &in, &out, context), 0);
    EXPECT_TRUE(inked(out, 0, 0, 60, 40));
}

// Every filter method runs on a grey and a colour picture, and the output must keep the input's
// width and format. The context supplies a 3 by 3 structuring picture and algorithm parameters,
// which some methods read instead of the step.
TEST(ImageStepsFilter, EveryMethodDeliversAPictureLikeTheInput)
{
    const TmcmImage grey = stepsPicture(24, 18, IF_GREY8, 5);
    const TmcmImage rgb = stepsPicture(24, 18, IF_RGB24, 6);
    TmcmImage structuring(3, 3, IF_GREY8);
    TImageStepContext context;
    context.Structuring = &structuring;
    AlgorithmParameters alg;
    InitAlgorithmParameters(alg);
    alg.FilterSize = 3;
    // FilterSize 3 with only Mask(0, 0) set and factor 1 defines the kernel that the user method 7
    // applies later.
    alg.Mask(0, 0) = 1;
    alg.FilterFactor = 1;
    context.Algorithm = &alg;
    for (int method = 0; method < kFilterMethodCount; ++method)
        for (const TmcmImage* in : {&grey, &rgb}) {
            // Methods 8 and 9 to 12 take only grey input, so the colour picture is skipped for
            // them.
            const bool greyOnly = method == 8 || (method >= 9 && method <= 12);
            if (greyOnly && in == &rgb)
                continue;
            TFuncFilter step;
            step.FilterMethod = std::uint8_t(method);
            // Method 19 is run with size 2 and method 18 with threshold 4. All other methods use
            // size 3 and threshold 0.
            step.FilterSize = method == 19 ? 2 : 3;
            step.NoiseLevel = 2;
            step.FilterThreshold = method == 18 ? 4 : 0;
            // IF_NONE asks CreateImageLike for an output in the input's own format.
            auto out = CreateImageLike(in, IF_NONE);
            EXPECT_EQ(ApplyFilterStep(step, in, out.get(), context), 0) << method;
            EXPECT_EQ(out->Width(), in->Width());
            EXPECT_EQ(out->ImageFormat(), in->ImageFormat()) << method;
        }
    // User kernel with only the centre set reproduces the input.
    TFuncFilter user;
    user.FilterMethod = 7;
    auto out = CreateImageLike(&rgb, IF_NONE);
    ASSERT_EQ(ApplyFilterStep(user, &rgb, out.get(), context), 0);
    EXPECT_TRUE(SamePictureBytes(*out, rgb));
}

TEST(ImageStepsFilter, RefusalsAndMissingStructuring)
{
    const TmcmImage grey = stepsPicture(16, 16, IF_GREY8);
    TmcmImage out(16, 16, IF_GREY8);
    // Methods 9 to 12 need a structuring picture. Without a context they return kStepNoStructuring
    // instead of filtering.
    for (int method = 9; method <= 12; ++method) {
        TFuncFilter step;
        step.FilterMethod = std::uint8_t(method);
        EXPECT_EQ(ApplyFilterStep(step, &grey, &out), kStepNoStructuring) << method;
    }
    TFuncFilter strange;
    strange.FilterMethod = 2;
    // An unknown effect code on a known method, and an unknown method code, are both reported as
    // kStepBadParameter.
    strange.FilterEffect = 7;
    EXPECT_EQ(ApplyFilterStep(strange, &grey, &out), kStepBadParameter);
    strange.FilterMethod = 99;
    strange.FilterEffect = 0;
    EXPECT_EQ(ApplyFilterStep(strange, &grey, &out), kStepBadParameter);
}

TEST(ImageStepsFilter, HeavyAveragingRunsTheMeanTwice)
{
    const TmcmImage grey = stepsPicture(20, 20, IF_GREY8, 9);
    TFuncFilter step;
    step.FilterMethod = 1;
    step.FilterEffect = 1;
    TmcmImage once(20, 20, IF_GREY8), twice(20, 20, IF_GREY8), heavy(20, 20, IF_GREY8);
    ASSERT_EQ(ApplyFilterStep(step, &grey, &once), 0);
    ASSERT_EQ(ApplyFilterStep(step, &once, &twice), 0);
    // Effect 2 must give exactly the bytes of two passes of effect 1, and must differ from a
    // single pass on this random picture.
    step.FilterEffect = 2;
    ASSERT_EQ(ApplyFilterStep(step, &grey, &heavy), 0);
    EXPECT_TRUE(SamePictureBytes(heavy, twice));
    EXPECT_FALSE(SamePictureBytes(heavy, once));
}

// The search picture is a deterministic pattern, (7x + 13y) mod 256, so a 7 by 7 patch copied from
// it matches best at its own place.
TEST(ImageStepsCorrelation, TemplateFoundByName)
{
    TmcmImage search(40, 30, IF_GREY8);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            search.ScanLine(y)[x] = std::uint8_t((x * 7 + y * 13) % 256);
    TFuncCorrelation step;
    step.TemplateName = QStringLiteral("cross.png");
    TmcmImage out(40, 30, IF_GREY8);
    // With the template lists cleared, a named template that cannot be found gives status 5003.
    ResetTemplateLists();
    EXPECT_EQ(ApplyCorrelationStep(step, &search, &out), 5003);
    TemplateList = std::make_unique<TTemplateList>();
    auto record = std::make_unique<TTemplateRecord>();
    record->TemplateName = step.TemplateName;
    record->TemplateImage = std::make_unique<TmcmImage>();
    // The template is the 7 by 7 region whose top-left corner is (10, 10), so its centre is (13,
    // 13), where the output peaks at 255.
    search.CopyRegion(*record->TemplateImage, 10, 10, 7, 7);
    TemplateList->Add(step.TemplateName, std::move(record));
    EXPECT_EQ(ApplyCorrelationStep(step, &search, &out), 0);
    EXPECT_EQ(out.ScanLine(13)[13], 255);  // the template's own place
    // The global template lists are cleared again so later tests do not see this record.
    ResetTemplateLists();
}
