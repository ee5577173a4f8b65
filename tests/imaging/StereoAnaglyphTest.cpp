// The stereo window's anaglyph: the reduction of large pictures, and the window's offsets, display
// switches and colour mode reaching the builder.

#include <gtest/gtest.h>

#include "AnaglyphBuilder.h"
#include "AnaglyphColors.h"
#include "FakeServices.h"
#include "ImageRows.h"
#include "Rectification.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StereoAnaglyph.h"
#include "StereoWindowModel.h"
#include "TmcmImage.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Each byte, not each pixel, gets 7 x + 13 y + seed cut to eight bits, so the three channels of an
// RGB pixel differ by 7 and two pictures with different seeds differ everywhere.
std::unique_ptr<TmcmImage> stereoTestPicture(int width, int height, int seed, TmcmImageFormat format)
{
    auto picture = std::make_unique<TmcmImage>(width, height, format);
    // A grey row holds width bytes and an RGB row three times as many.
    const int bytes = format == IF_GREY8 ? 1 : 3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * bytes; ++x)
            picture->ScanLine(y)[x] = std::uint8_t(7 * x + 13 * y + seed);
    return picture;
}

// Blue, green, red of a picture's pixel, black outside; grey counts as three equal bytes.
const std::uint8_t* stereoPixel(const TmcmImage& picture, int x, int y, std::uint8_t* grey)
{
    // Static, so the pointer returned for outside positions stays valid after the call.
    static const std::uint8_t black[3] = {0, 0, 0};
    if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height())
        return black;
    // Grey pixels are copied into the caller's three-byte buffer, so the result is only good until
    // the same buffer is filled again.
    if (picture.ImageFormat() == IF_GREY8) {
        grey[0] = grey[1] = grey[2] = picture.ScanLine(y)[x];
        return grey;
    }
    return picture.ScanLine(y) + 3 * x;
}

}  // namespace

TEST(StereoAnaglyph, LargeLeftPicturesAreReduced)
{
    // Only the largest picture is halved; 4000 x 3000 and anything smaller is built at full size.
    EXPECT_EQ(StereoReductionFactor(9000, 9000), 2);  // 324e6 bytes in 24 bits
    EXPECT_EQ(StereoReductionFactor(4000, 3000), 1);
    EXPECT_EQ(StereoReductionFactor(800, 600), 1);
}

TEST(StereoAnaglyph, OffsetsSwitchesAndColourModeReachTheBuilder)
{
    ResetProgramState();
    ResetAnaglyphColors();
    LayoutSettings.AnaglyphMode = 3;  // "Color": red from the left, green and blue from the right
    const auto left = stereoTestPicture(40, 30, 1, IF_RGB24);
    const auto right = stereoTestPicture(40, 30, 50, IF_GREY8);
    const TStereoParallax parallax = StereoParallaxFromSpins(10.0, 2, 3);  // left (7, 3), right (-7, -3)
    std::unique_ptr<TmcmImage> built;
    // Reduction 1 with both sides switched on; the builder writes its picture into built and
    // returns 0 on success.
    ASSERT_EQ(BuildStereoAnaglyph(left.get(), right.get(), parallax, 1, true, true, built), 0);
    ASSERT_TRUE(built);
    ASSERT_EQ(built->Width(), 40);
    ASSERT_EQ(built->Height(), 30);
    int wrong = 0;
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c) {
            std::uint8_t grey[3];
            // Output pixel (c, r) reads the left picture at (c + 7, r + 3), so column 35 reads x =
            // 42, off the picture and black; the right side reads (c - 7, r - 3), black in the
            // first seven columns and first three rows.
            const std::uint8_t* l = stereoPixel(*left, c + parallax.LeftX, r + parallax.LeftY, grey);
            // Red is copied out before the right lookup can reuse the grey buffer.
            const std::uint8_t red = l[2];
            const std::uint8_t* rt = stereoPixel(*right, c + parallax.RightX, r + parallax.RightY, grey);
            const std::uint8_t* out = built->ScanLine(r) + 3 * c;
            // The grey right picture gives its one byte to both green and blue, and any wrong
            // channel counts the pixel once.
            wrong += out[2] != red || out[1] != rt[1] || out[0] != rt[0];
        }
    EXPECT_EQ(wrong, 0);
    // The builder leaves the chosen colour mode in the anaglyph colour preset.
    EXPECT_EQ(AnaglyphColors().Preset, 3);

    // Both sides off: black.
    ASSERT_EQ(BuildStereoAnaglyph(left.get(), right.get(), parallax, 1, false, false, built), 0);
    // All 3 x 40 bytes of every row are checked, not only the pixels.
    int lit = 0;
    for (int r = 0; r < 30; ++r)
        for (int x = 0; x < 3 * 40; ++x)
            lit += built->ScanLine(r)[x] != 0;
    EXPECT_EQ(lit, 0);

    // Reduced by two: half the size.
    ASSERT_EQ(BuildStereoAnaglyph(left.get(), right.get(), parallax, 2, true, true, built), 0);
    // 40 / 2 by 30 / 2.
    EXPECT_EQ(built->Width(), 20);
    EXPECT_EQ(built->Height(), 15);

    EXPECT_NE(BuildStereoAnaglyph(nullptr, right.get(), parallax, 1, true, true, built), 0);
    // A failed build also empties the picture left over from the previous call.
    EXPECT_FALSE(built);
    // Both global states are reset again so later tests start clean.
    ResetProgramState();
    ResetAnaglyphColors();
}

// The stereo window sets its progress bar every 500 rows; the anaglyph dialog, through the same
// builder, every 50.
TEST(StereoAnaglyph, ProgressBarEvery500RowsWhereTheDialogSetsItEvery50)
{
    ResetProgramState();
    ResetAnaglyphColors();
    SetRectificationThreads(1);  // one thread reports every step it reaches
    const int rows = 1200;
    const auto left = stereoTestPicture(4, rows, 1, IF_GREY8);
    const auto right = stereoTestPicture(4, rows, 9, IF_GREY8);
    const auto every = [rows](int step) {
        std::vector<int> positions;
        for (int done = step; done <= rows; done += step)
            positions.push_back(int(std::lround(100.0 * done / rows)));
        return positions;
    };
    FakeServices stereo;
    std::unique_ptr<TmcmImage> built;
    ASSERT_EQ(BuildStereoAnaglyph(left.get(), right.get(), StereoParallaxFromSpins(0.0, 0, 0), 1, true, true, built,
                                  &stereo),
              0);
    EXPECT_EQ(stereo.progressPositions, every(500));
    EXPECT_EQ(stereo.progressPositions, (std::vector<int>{42, 83}));
    FakeServices dialog;
    ASSERT_EQ(BuildAnaglyphImage(left.get(), right.get(), AnaglyphReducedArea(4, rows, 1), AnaglyphColors().Matrix,
                                 built, &dialog),
              0);
    EXPECT_EQ(dialog.progressPositions, every(50));
    ResetRectificationThreads();
    ResetProgramState();
    ResetAnaglyphColors();
}
