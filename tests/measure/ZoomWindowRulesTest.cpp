// The zoom window's arithmetic: the square cut around a pixel and shifted inwards at the borders,
// the pick under the cross with the pixel correction, factor and brightness limits, keys, caption.
#include "TmcmImage.h"
#include "ZoomWindowRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ZoomWindowRules, TheViewIsTwoHPixelsSquareShiftedInwardsAtTheBorders)
{
    // Each case gives the requested factor and the cursor pixel in a 200 x 150 source, then the
    // expected half-size h, the factor the view ends with and its top-left corner. At 8: Trunc(201
    // / 16) = 12, so the factor becomes 201 / 24 = 8.375 and the inside case starts at 100 - 12 =
    // 88 and 70 - 12 = 58. At the bottom right it starts at 200 - 24 = 176 and 150 - 24 = 126.
    struct Case {
        double z;
        int cx, cy, width, height;
        int h;
        double zAfter;
        int l, t;
    };
    const Case cases[] = {
        {8.0, 100, 70, 200, 150, 12, 201.0 / 24.0, 88, 58},    // inside: centred
        {8.0, 5, 5, 200, 150, 12, 201.0 / 24.0, 0, 0},         // top left: from 0, not centred
        {8.0, 195, 148, 200, 150, 12, 201.0 / 24.0, 176, 126}, // bottom right: ends at the border
        {4.0, 100, 70, 200, 150, 25, 201.0 / 50.0, 75, 45},
        {1.0, 100, 70, 200, 150, 100, 1.005, 0, 0},            // wider than the source: from 0
        {20.0, 100, 70, 200, 150, 12, 201.0 / 24.0, 88, 58},   // factor kept within 1 .. 8
    };
    for (const Case& c : cases) {
        const TZoomView v = CutZoomView(201, c.z, c.cx, c.cy, c.width, c.height);
        EXPECT_EQ(v.H, c.h) << c.z;
        EXPECT_DOUBLE_EQ(v.Z, c.zAfter) << c.z;
        EXPECT_EQ(v.L, c.l) << c.cx;
        EXPECT_EQ(v.T, c.t) << c.cy;
        EXPECT_EQ(v.R - v.L + 1, 2 * c.h);
        EXPECT_EQ(v.B - v.T + 1, 2 * c.h);
        // The factor is recomputed from h, so the 2h cut pixels span the 201-pixel view exactly,
        // with no rounding left over.
        EXPECT_DOUBLE_EQ(2 * v.H * v.Z, 201.0);  // 2h pixels fill the view
    }
    // Re-cutting around the view's centre keeps the view.
    const TZoomView v = CutZoomView(201, 8.0, 100, 70, 200, 150);
    // At 8 the view starts at column 88, and 88 plus h = 12 brings the centre back to column 100,
    // the first cut's cursor.
    const TZoomView again = CutZoomView(201, v.Z, ZoomViewCentreX(v), ZoomViewCentreY(v), 200, 150);
    EXPECT_EQ(again.L, v.L);
    EXPECT_EQ(again.T, v.T);
}

TEST(ZoomWindowRules, PickUnderTheCrossWithThePixelCorrection)
{
    // Trunc(201 / 8) = 25 gives the factor 201 / 50 = 4.02.
    const TZoomView v = CutZoomView(201, 4.0, 100, 70, 200, 150);
    ASSERT_DOUBLE_EQ(v.Z, 4.02);
    struct Case {
        int correction;
        double x;
    };
    // Correction 0 divides the view position by the factor. Correction 1 measures from the middle
    // of the view pixel and subtracts half a pixel: 100.5 / 4.02 = 25, giving 24.5. Correction 2
    // measures from its left edge and adds half a pixel: 24.75 + 0.5.
    const Case cases[] = {
        {0, v.L + 100.0 / 4.02},
        {1, v.L + 100.5 / 4.02 - 0.5},
        {2, v.L + 99.5 / 4.02 + 0.5},
    };
    for (const Case& c : cases) {
        double x = 0.0, y = 0.0;
        ZoomPick(v, 100, 100, c.correction, x, y);
        EXPECT_DOUBLE_EQ(x, c.x) << c.correction;
        // The view coordinate is 100 on both axes, so the y offset from the top row equals the x
        // offset from the left column.
        EXPECT_DOUBLE_EQ(y - v.T, c.x - v.L) << c.correction;
    }
    double x = 0.0, y = 0.0;
    ZoomPick(v, 100, 100, 0, x, y);
    EXPECT_NEAR(x - v.L, 24.88, 0.005);

    // With the centre correction every view position picks the pixel drawn under it.
    for (const double z : {4.0, 8.0, 3.0}) {
        const TZoomView w = CutZoomView(201, z, 60, 60, 200, 150);
        for (int X = 0; X < 201; ++X) {
            // With correction 1, x = L + (X + 0.5) / Z - 0.5, and because L is whole, rounding x
            // gives L + floor((X + 0.5) / Z). This is the source pixel drawn at view position X.
            ZoomPick(w, X, X, 1, x, y);
            EXPECT_EQ(int(std::floor(x + 0.5)), w.L + int(std::floor((X + 0.5) / w.Z))) << z << " " << X;
        }
    }
}

TEST(ZoomWindowRules, AZoomPickIsShiftedByHalfAPixelAtMostOnce)
{
    struct Case {
        double windowShift;
        bool fromZoom;
        int correction;
        double shift;
    };
    // The window's half-pixel shift applies to ordinary picks and to zoom picks with correction 0.
    // Correction 1 or 2 already shifts the pick, so the window shift drops to zero.
    const Case cases[] = {
        {-0.5, false, 1, -0.5}, {-0.5, true, 0, -0.5}, {-0.5, true, 1, 0.0},
        {-0.5, true, 2, 0.0},   {0.0, true, 0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickHalfPixelShift(c.windowShift, c.fromZoom, c.correction), c.shift)
            << c.windowShift << " " << c.fromZoom << " " << c.correction;
}

TEST(ZoomWindowRules, FactorBrightnessAndContrastStopAtTheirLimits)
{
    // A step adds or subtracts 1. The results are clamped to 1 .. 8, so 8.375 + 1 gives 8 and
    // 1.005 - 1 gives 1.
    EXPECT_EQ(StepZoomFactor(8.375, +1), 8.0);
    EXPECT_EQ(StepZoomFactor(1.005, -1), 1.0);
    EXPECT_DOUBLE_EQ(StepZoomFactor(4.02, +1), 5.02);
    EXPECT_DOUBLE_EQ(StepZoomFactor(4.02, 0), 3.02);  // the wheel's zero counts as down
    EXPECT_EQ(InitialZoomFactor(0), 1.0);
    EXPECT_EQ(InitialZoomFactor(8), 8.0);
    EXPECT_EQ(InitialZoomFactor(30), 8.0);

    // After 200 steps from zero, each value has stopped at its limit. Contrast goes no higher than
    // 254, but it can go down to -254.
    int brightness = 0, contrast = 0, up = 0;
    for (int i = 0; i < 200; ++i) {
        brightness = StepZoomBrightness(brightness, false);
        contrast = StepZoomContrast(contrast, true);
        up = StepZoomBrightness(up, true);
    }
    EXPECT_EQ(brightness, -255);
    EXPECT_EQ(contrast, 254);
    EXPECT_EQ(up, 255);
    EXPECT_EQ(StepZoomContrast(-253, false), -254);
}

TEST(ZoomWindowRules, MovesStepByAnEighthOfTheFormAtTheFactor)
{
    const TZoomView v = CutZoomView(201, 8.0, 100, 70, 200, 150);
    struct Case {
        int dx, dy, cx, cy;
    };
    // Round((242 div 8) / 8.375) = Round(3.58) = 4, Round((241 div 8) / 8.375) = 4.
    const Case cases[] = {{0, 0, 100, 70}, {1, 0, 104, 70}, {-1, 0, 96, 70}, {0, 1, 100, 74}, {0, -1, 100, 66}};
    // A zero step leaves the centre unchanged. A unit step moves one axis by 4 source pixels, and
    // a positive dy moves the centre down.
    for (const Case& c : cases) {
        int cx = 0, cy = 0;
        ZoomMoveCentre(v, c.dx, c.dy, 242, 241, cx, cy);
        EXPECT_EQ(cx, c.cx) << c.dx << " " << c.dy;
        EXPECT_EQ(cy, c.cy) << c.dx << " " << c.dy;
    }
}

TEST(ZoomWindowRules, CaptionsAndFormatNames)
{
    // The factor in percent rounds halves to the even neighbour: 837.5 gives 838. An empty channel
    // text still leaves the two separating spaces.
    EXPECT_EQ(ZoomCaption(201.0 / 24.0, QString()), QStringLiteral("Zoom factor 838%  "));
    EXPECT_EQ(ZoomCaption(4.02, QStringLiteral("Blue")), QStringLiteral("Zoom factor 402%  Blue"));
    EXPECT_EQ(ZoomCaption(1.005, QString()), QStringLiteral("Zoom factor 100%  "));  // 100.5: the even neighbour
    EXPECT_EQ(ZoomFormatName(IF_GREY8), QStringLiteral("Greyvalues 8 bit"));
    EXPECT_EQ(ZoomFormatName(IF_PAL8), QStringLiteral("Color values 8 bit"));
    EXPECT_EQ(ZoomFormatName(IF_RGB24), QStringLiteral("RGB 24 bit"));
    EXPECT_EQ(ZoomFormatName(IF_NONE), QStringLiteral("unknown"));
}

TEST(ZoomWindowRules, KeysOfTheKeyTable)
{
    struct Case {
        int key;
        bool keypad;
        TZoomKey action;
    };
    // The keypad flag separates the keys: main-row 0 resets, keypad 0 does nothing. Keypad 2, 7, 9
    // and slash choose channels, while main-row 2 and the keypad plus and minus do nothing. F3 and
    // the equals key are second keys for red and factor up.
    const Case cases[] = {
        {Qt::Key_Escape, false, TZoomKey::Cancel},  {Qt::Key_Left, false, TZoomKey::Left},
        {Qt::Key_Up, false, TZoomKey::Up},          {Qt::Key_Right, false, TZoomKey::Right},
        {Qt::Key_Down, false, TZoomKey::Down},      {Qt::Key_0, false, TZoomKey::Reset},
        {Qt::Key_0, true, TZoomKey::None},          {Qt::Key_H, false, TZoomKey::Brightness},
        {Qt::Key_K, false, TZoomKey::Contrast},     {Qt::Key_B, false, TZoomKey::Blue},
        {Qt::Key_2, true, TZoomKey::Blue},          {Qt::Key_G, false, TZoomKey::Green},
        {Qt::Key_7, true, TZoomKey::Green},         {Qt::Key_R, false, TZoomKey::Red},
        {Qt::Key_F3, false, TZoomKey::Red},         {Qt::Key_I, false, TZoomKey::Intensity},
        {Qt::Key_9, true, TZoomKey::Intensity},     {Qt::Key_O, false, TZoomKey::Original},
        {Qt::Key_Slash, true, TZoomKey::Original},  {Qt::Key_Plus, false, TZoomKey::FactorUp},
        {Qt::Key_Equal, false, TZoomKey::FactorUp}, {Qt::Key_Minus, false, TZoomKey::FactorDown},
        {Qt::Key_Plus, true, TZoomKey::None},       {Qt::Key_Minus, true, TZoomKey::None},
        {Qt::Key_2, false, TZoomKey::None},         {Qt::Key_X, false, TZoomKey::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZoomKeyOf(ZoomKeyCode(c.key, c.keypad)), c.action) << c.key << " " << c.keypad;
    EXPECT_EQ(ZoomChannelOf(TZoomKey::Blue), 6);
    EXPECT_EQ(ZoomChannelOf(TZoomKey::Intensity), 2);
    EXPECT_EQ(ZoomChannelOf(TZoomKey::Original), 0);
    EXPECT_EQ(ZoomChannelText(TZoomKey::Green), QStringLiteral("Green"));
}

}  // namespace
