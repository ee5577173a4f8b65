/*
 * Tests for building a red-cyan style anaglyph from a left and a right picture: every output pixel
 * is compared with a reference that samples each picture at the settings' origin, step and per-eye
 * offsets (black outside) and mixes the two samples with TAnaglyphColors::MixAnaglyphPixel.
 * Further tests cover grey and colour inputs, refused formats and sizes, the 3e8-byte output limit
 * and the reduction and window helpers, reuse of an output picture by BuildAnaglyphInto, and equal
 * results across thread counts with progress and abort.
 */
#include <gtest/gtest.h>

#include "AnaglyphBuilder.h"
#include "AnaglyphColors.h"
#include "FakeServices.h"
#include "ImageRows.h"
#include "PixelAccess.h"
#include "Rectification.h"
#include "TmcmImage.h"

#include <QRect>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// A picture whose every pixel differs from its neighbours in all three channels.
std::unique_ptr<TmcmImage> anaglyphColourPicture(int width, int height, int seed)
{
    // Each step in x changes the three bytes by 7, 5 and 13, and each step in y by 3, 11 and 2, so
    // a sample read one pixel off differs in every channel; the seed makes left and right differ.
    auto picture = std::make_unique<TmcmImage>(width, height, IF_RGB24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = picture->ScanLine(y) + 3 * x;
            p[0] = std::uint8_t(7 * x + 3 * y + seed);
            p[1] = std::uint8_t(5 * x + 11 * y + 2 * seed);
            p[2] = std::uint8_t(13 * x + 2 * y + 3 * seed);
        }
    return picture;
}

std::unique_ptr<TmcmImage> anaglyphGreyPicture(int width, int height)
{
    // Grey values 9x + 17y, so neighbouring pixels differ in both directions.
    auto picture = std::make_unique<TmcmImage>(width, height, IF_GREY8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture->ScanLine(y)[x] = std::uint8_t(9 * x + 17 * y);
    return picture;
}

// Setting the preset alone is not enough: SetAnaglyphMatrix fills the Matrix that the builder
// receives.
TAnaglyphColors anaglyphPreset(int preset)
{
    TAnaglyphColors colors;
    colors.Preset = std::uint8_t(preset);
    colors.SetAnaglyphMatrix();
    return colors;
}

// The sample of a picture as three bytes, black outside: the reading the builder must match.
std::array<std::uint8_t, 3> anaglyphSample(const TmcmImage& picture, int x, int y)
{
    // Any coordinate outside the picture reads as black, which is what parallax pushing samples
    // off the edge must give.
    if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height())
        return {0, 0, 0};
    // A grey pixel is read as one byte and repeated into all three channels.
    if (picture.ImageFormat() == IF_GREY8) {
        const std::uint8_t g = picture.ScanLine(y)[x];
        return {g, g, g};
    }
    const std::uint8_t* p = picture.ScanLine(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

// Every output pixel against the single-pixel mix of the samples the settings name.
void expectPlainMix(const TmcmImage& out, const TmcmImage& left, const TmcmImage& right,
                    const AnaglyphBuildSettings& s, TAnaglyphColors& colors)
{
    ASSERT_EQ(out.ImageFormat(), IF_RGB24);
    ASSERT_EQ(out.Width(), s.Width);
    ASSERT_EQ(out.Height(), s.Height);
    int wrong = 0;
    for (int r = 0; r < s.Height; ++r)
        for (int c = 0; c < s.Width; ++c) {
            // The source pixel is the origin plus the rounded step times the output index: with
            // StepX 5, column 3 samples x = origin + 15.
            const int x = s.OriginX + RoundPixel(s.StepX * c);
            const int y = s.OriginY + RoundPixel(s.StepY * r);
            // A switched-off eye contributes black rather than its picture.
            auto l = s.UseLeft ? anaglyphSample(left, x + s.LeftX, y + s.LeftY) : std::array<std::uint8_t, 3>{};
            auto rt = s.UseRight ? anaglyphSample(right, x + s.RightX, y + s.RightY) : std::array<std::uint8_t, 3>{};
            std::array<std::uint8_t, 3> expected{};
            colors.MixAnaglyphPixel(l.data(), rt.data(), expected.data());
            const std::uint8_t* p = out.ScanLine(r) + 3 * c;
            if (p[0] != expected[0] || p[1] != expected[1] || p[2] != expected[2])
                ++wrong;
        }
    // Mismatches are counted so a broken build gives one failure, not one per pixel.
    EXPECT_EQ(wrong, 0);
}

TEST(AnaglyphBuilder, IdenticalPicturesWithoutParallaxReproduceTheColours)
{
    auto picture = anaglyphColourPicture(37, 23, 1);
    TAnaglyphColors colors = anaglyphPreset(3);
    std::unique_ptr<TmcmImage> out;
    // A reduction factor of 1 covers the whole 37 x 23 picture one to one.
    ASSERT_EQ(BuildAnaglyphImage(picture.get(), picture.get(), AnaglyphReducedArea(37, 23, 1), colors.Matrix, out), 0);
    ASSERT_TRUE(out);
    for (int y = 0; y < 23; ++y)
        ASSERT_EQ(std::memcmp(out->ScanLine(y), picture->ScanLine(y), 3 * 37), 0) << y;
}

TEST(AnaglyphBuilder, SamplesFollowParallaxesStepsWindowsAndSwitches)
{
    auto left = anaglyphColourPicture(40, 30, 1);
    // The right picture has a different size, so its offsets and edges are checked apart from the
    // left's.
    auto right = anaglyphColourPicture(35, 32, 9);
    auto grey = anaglyphGreyPicture(40, 30);
    struct Case {
        const char* name;
        const TmcmImage* left;
        const TmcmImage* right;
        int preset;
        AnaglyphBuildSettings s;
    };
    AnaglyphBuildSettings whole = AnaglyphReducedArea(40, 30, 1);
    AnaglyphBuildSettings shifted = whole;
    // Left x offset 40 on a 40-wide picture puts every left sample outside, so the left
    // contributes only black.
    shifted.LeftX = 40;  // every left sample outside
    shifted.RightX = -3;
    shifted.RightY = 4;
    // A window from (5, 7) to (24, 19) inside the picture, with its own offsets for each eye.
    AnaglyphBuildSettings window = AnaglyphWindowArea(40, 30, QRect(QPoint(5, 7), QPoint(24, 19)));
    window.LeftX = -2;
    window.RightY = 1;
    AnaglyphBuildSettings preview;  // whole steps of a reduced view
    preview.Width = 8;
    preview.Height = 6;
    // A step of 5 samples every fifth pixel in each direction over an 8 x 6 output.
    preview.StepX = preview.StepY = 5;
    preview.LeftY = 2;
    AnaglyphBuildSettings reduced = AnaglyphReducedArea(40, 30, 3);
    AnaglyphBuildSettings leftOff = whole;
    leftOff.UseLeft = false;
    const Case cases[] = {
        {"parallax", left.get(), right.get(), 1, shifted},
        {"window", left.get(), right.get(), 6, window},
        {"whole steps", left.get(), right.get(), 0, preview},
        {"reduced", left.get(), right.get(), 5, reduced},
        {"left off", left.get(), right.get(), 3, leftOff},
        {"grey left, colour right", grey.get(), right.get(), 3, window},
        {"grey left, colour right, Dubois", grey.get(), right.get(), 6, shifted},
        {"colour left, grey right", left.get(), grey.get(), 0, whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAnaglyphColors colors = anaglyphPreset(c.preset);
        std::unique_ptr<TmcmImage> out;
        ASSERT_EQ(BuildAnaglyphImage(c.left, c.right, c.s, colors.Matrix, out), 0);
        expectPlainMix(*out, *c.left, *c.right, c.s, colors);
    }
}

TEST(AnaglyphBuilder, GreyLeftWithColourRightMixesEachInItsOwnLayout)
{
    // Pixel by pixel values, so that a grey picture read at three bytes a pixel shows at once.
    TmcmImage grey(4, 1, IF_GREY8);
    // Distinct greys so that reading the grey picture at three bytes per pixel would give visibly
    // wrong reds.
    const std::uint8_t greys[4] = {10, 20, 30, 40};
    std::memcpy(grey.ScanLine(0), greys, 4);
    TmcmImage colour(4, 1, IF_RGB24);
    const std::uint8_t bgrs[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::memcpy(colour.ScanLine(0), bgrs, 12);
    TAnaglyphColors colors = anaglyphPreset(3);
    std::unique_ptr<TmcmImage> out;
    ASSERT_EQ(BuildAnaglyphImage(&grey, &colour, AnaglyphReducedArea(4, 1, 1), colors.Matrix, out), 0);
    // Color: red from the left grey, green and blue from the right picture.
    const std::uint8_t expected[12] = {1, 2, 10, 4, 5, 20, 7, 8, 30, 10, 11, 40};
    EXPECT_EQ(std::memcmp(out->ScanLine(0), expected, 12), 0);

    // Red Cyan of a grey left keeps its grey value (the weights add up to 1).
    colors = anaglyphPreset(0);
    // Both inputs grey with Red Cyan: pixel 2's green and blue stay 30, since the preset's right
    // weights add up to 1.
    ASSERT_EQ(BuildAnaglyphImage(&grey, &grey, AnaglyphReducedArea(4, 1, 1), colors.Matrix, out), 0);
    EXPECT_EQ(out->ScanLine(0)[3 * 2 + 2], 30);
    EXPECT_EQ(out->ScanLine(0)[3 * 2 + 1], 30);
}

TEST(AnaglyphBuilder, RefusesWhatItCannotReadOrHold)
{
    auto colour = anaglyphColourPicture(10, 10, 0);
    TmcmImage palette(10, 10, IF_GREY8);
    ASSERT_TRUE(palette.ConvertTo(IF_PAL8));
    TmcmImage empty;
    const TAnaglyphColors colors;
    // The output starts non-null so the test can see a refusal clear it.
    std::unique_ptr<TmcmImage> out = std::make_unique<TmcmImage>();
    EXPECT_EQ(BuildAnaglyphImage(colour.get(), &palette, AnaglyphReducedArea(10, 10, 1), colors.Matrix, out),
              kAnaglyphBadFormat);
    // A refused pair leaves the output empty and has a non-empty status text.
    EXPECT_FALSE(out);
    EXPECT_FALSE(AnaglyphStatusText(kAnaglyphBadFormat).isEmpty());
    EXPECT_EQ(BuildAnaglyphImage(&empty, colour.get(), AnaglyphReducedArea(10, 10, 1), colors.Matrix, out),
              kAnaglyphNoPicture);
    EXPECT_EQ(BuildAnaglyphImage(colour.get(), nullptr, AnaglyphReducedArea(10, 10, 1), colors.Matrix, out),
              kAnaglyphNoPicture);
    // 20000 x 20000 at four bytes a pixel is 1.6e9 bytes, far over 3e8, so the size is refused
    // before anything is read.
    AnaglyphBuildSettings huge;
    huge.Width = 20000;
    huge.Height = 20000;
    EXPECT_EQ(BuildAnaglyphImage(colour.get(), colour.get(), huge, colors.Matrix, out), kAnaglyphTooLarge);
    EXPECT_EQ(AnaglyphStatusText(kAnaglyphTooLarge), QStringLiteral("Output image too large"));
    EXPECT_FALSE(out);
}

TEST(AnaglyphBuilder, OutputSizeLimitAndReduction)
{
    // 24-bit output counts four bytes a pixel against 3e8.
    EXPECT_TRUE(AnaglyphOutputFits(15000, 5000));
    // 15000 x 5000 x 4 is exactly 3e8 and fits; one more column makes 300,020,000 and does not. A
    // zero size never fits.
    EXPECT_FALSE(AnaglyphOutputFits(15001, 5000));
    EXPECT_FALSE(AnaglyphOutputFits(0, 10));
    EXPECT_TRUE(AnaglyphOutputFits(1, 1));
    // 8660 squared times 4 is 299,982,400, under the limit, so no reduction; 9000 squared times 4
    // is 324,000,000, so the factor becomes 2, halving each side to 4500 with a step of 2.
    EXPECT_EQ(AnaglyphReductionFactor(8660, 8660), 1);
    EXPECT_EQ(AnaglyphReductionFactor(9000, 9000), 2);
    const AnaglyphBuildSettings r = AnaglyphReducedArea(9000, 9000, 2);
    EXPECT_EQ(r.Width, 4500);
    EXPECT_EQ(r.Height, 4500);
    EXPECT_DOUBLE_EQ(r.StepX, 2.0);

    // A window partly outside is cut to the picture.
    AnaglyphBuildSettings w = AnaglyphWindowArea(100, 80, QRect(QPoint(-5, 70), QPoint(150, 90)));
    EXPECT_EQ(w.OriginX, 0);
    EXPECT_EQ(w.OriginY, 70);
    EXPECT_EQ(w.Width, 100);
    EXPECT_EQ(w.Height, 10);
    // A window wholly to the right of the picture is cut to width 0.
    w = AnaglyphWindowArea(100, 80, QRect(QPoint(120, 10), QPoint(150, 20)));
    EXPECT_EQ(w.Width, 0);
}

TEST(AnaglyphBuilder, IntoAPictureKeepsItWhenItFitsAndRemakesItOtherwise)
{
    auto left = anaglyphColourPicture(30, 20, 2);
    auto right = anaglyphColourPicture(30, 20, 4);
    TAnaglyphColors colors = anaglyphPreset(0);
    const AnaglyphBuildSettings s = AnaglyphReducedArea(30, 20, 1);
    // An RGB24 picture of exactly the output size is reused: its first row stays at the same
    // address.
    TmcmImage out(30, 20, IF_RGB24);
    const std::uint8_t* bits = out.ScanLine(0);
    ASSERT_EQ(BuildAnaglyphInto(left.get(), right.get(), s, colors.Matrix, out), 0);
    EXPECT_EQ(out.ScanLine(0), bits);
    expectPlainMix(out, *left, *right, s, colors);

    // A grey output and a too-small one are both remade; expectPlainMix asserts the RGB24 format
    // and the 30 x 20 size.
    TmcmImage grey(30, 20, IF_GREY8);
    ASSERT_EQ(BuildAnaglyphInto(left.get(), right.get(), s, colors.Matrix, grey), 0);
    expectPlainMix(grey, *left, *right, s, colors);
    TmcmImage small(5, 5, IF_RGB24);
    ASSERT_EQ(BuildAnaglyphInto(left.get(), right.get(), s, colors.Matrix, small), 0);
    expectPlainMix(small, *left, *right, s, colors);

    // A refused pair leaves the picture as it was.
    TmcmImage palette(30, 20, IF_GREY8);
    ASSERT_TRUE(palette.ConvertTo(IF_PAL8));
    // On refusal the target keeps its 7 x 3 grey form.
    TmcmImage kept(7, 3, IF_GREY8);
    EXPECT_EQ(BuildAnaglyphInto(&palette, right.get(), s, colors.Matrix, kept), kAnaglyphBadFormat);
    EXPECT_EQ(kept.Width(), 7);
    EXPECT_EQ(kept.ImageFormat(), IF_GREY8);
}

TEST(AnaglyphBuilder, ThreadsProgressAndAbort)
{
    auto left = anaglyphColourPicture(64, 300, 3);
    auto right = anaglyphColourPicture(64, 300, 5);
    const TAnaglyphColors colors = anaglyphPreset(6);
    const AnaglyphBuildSettings s = AnaglyphReducedArea(64, 300, 1);
    std::unique_ptr<TmcmImage> one, many;
    // One thread and four threads must give identical rows; the four-thread build also reports
    // progress ending at 100.
    SetRectificationThreads(1);
    ASSERT_EQ(BuildAnaglyphImage(left.get(), right.get(), s, colors.Matrix, one), 0);
    SetRectificationThreads(4);
    FakeServices progress;
    ASSERT_EQ(BuildAnaglyphImage(left.get(), right.get(), s, colors.Matrix, many, &progress), 0);
    for (int y = 0; y < 300; ++y)
        ASSERT_EQ(std::memcmp(one->ScanLine(y), many->ScanLine(y), 3 * 64), 0) << y;
    ASSERT_FALSE(progress.progressPositions.empty());
    EXPECT_EQ(progress.progressPositions.back(), 100);

    // An abort flag already set stops the build with kImageRowsAborted and leaves no output.
    std::atomic<bool> abort{true};
    std::unique_ptr<TmcmImage> aborted;
    EXPECT_EQ(BuildAnaglyphImage(left.get(), right.get(), s, colors.Matrix, aborted, nullptr, &abort),
              kImageRowsAborted);
    EXPECT_FALSE(aborted);
    // The thread count is shared state, so it is put back for later tests.
    ResetRectificationThreads();
}

}  // namespace
