// The display rules of the image window: zoom ratios, zoom targets, captions, bands, colour values,
// the epipolar snap, thumbnail clicks, the overview zoom, image numbers and the mode rules.
#include "ImageRecord.h"
#include "MeasureModes.h"
#include "ProgramState.h"
#include "Settings.h"
#include "AlgorithmParameters.h"
#include "TmcmImage.h"
#include "ViewRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

// A reduction is rounded so that the whole picture fits; an enlargement is rounded up, so that the
// picture may exceed the client by less than one step.
TEST(ZoomRules, FitRoundsAReductionDownAndAnEnlargementUp)
{
    // Each case is client width and height, then bitmap width and height. The smaller of the two
    // axis ratios decides: 1001 x 800 gives min(1.001, 1.0) = 1, 2999 x 3000 gives 2.999, which
    // rounds up to 3/1, and 400 x 400 gives 0.4, for which 1/2 is too large, so 1/3.
    struct Case {
        int clientW, clientH, bitmapW, bitmapH;
        ZoomRatio expected;
    };
    const Case cases[] = {
        {500, 400, 1000, 800, {1, 2}},
        {1500, 1200, 1000, 800, {2, 1}},  // 1.5: the numerator rounds up
        {2500, 2000, 1000, 800, {3, 1}},
        {2999, 3000, 1000, 800, {3, 1}},
        {2000, 1600, 1000, 800, {2, 1}},  // a window shrunk to its fitted picture keeps the ratio
        {1000, 800, 1000, 800, {1, 1}},
        {1001, 800, 1000, 800, {1, 1}},   // the height is filled already
        {400, 400, 1000, 800, {1, 3}},    // 0.4: the first 1/n not above it
        {3000, 3000, 1000, 800, {3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clientW << "x" << c.clientH);
        const ZoomRatio ratio = FitZoomRatio(c.clientW, c.clientH, c.bitmapW, c.bitmapH);
        EXPECT_EQ(ratio, c.expected);
        // The single-scale overload must give the same ratio when handed that limiting ratio.
        EXPECT_EQ(FitZoomRatio(std::min(double(c.clientW) / c.bitmapW, double(c.clientH) / c.bitmapH)), c.expected);
    }
}

TEST(ZoomRules, KeptInsideMovesAndShrinksARectangleIntoTheArea)
{
    struct Case {
        QRect rect, area, expected;
    };
    // A rectangle that overruns the area is moved back: 750 + 100 exceeds 800, so x becomes 700,
    // and 580 + 50 exceeds 600, so y becomes 550. One larger than the area is cut to the area, and
    // a null area leaves it as it is.
    const Case cases[] = {
        {QRect(10, 10, 100, 50), QRect(0, 0, 800, 600), QRect(10, 10, 100, 50)},     // inside: unchanged
        {QRect(750, 580, 100, 50), QRect(0, 0, 800, 600), QRect(700, 550, 100, 50)},  // past the corner: moved back
        {QRect(-30, -5, 100, 50), QRect(0, 0, 800, 600), QRect(0, 0, 100, 50)},
        {QRect(300, 200, 1000, 900), QRect(0, 0, 800, 600), QRect(0, 0, 800, 600)},  // larger: shrunk
        {QRect(0, 0, 100, 50), QRect(20, 30, 400, 300), QRect(20, 30, 100, 50)},      // area with an offset
        {QRect(5, 5, 100, 50), QRect(), QRect(5, 5, 100, 50)},                       // no area: as it is
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeptInside(c.rect, c.area), c.expected) << c.rect.x() << "," << c.rect.y();
}

TEST(ZoomRules, StepsRunThroughTheRatiosBothWays)
{
    struct Case {
        ZoomRatio from;
        int direction;
        ZoomRatio to;
    };
    // Steps run 1/3, 1/2, 1/1, 2/1 in either direction; direction 0 returns 1/1 from any ratio.
    // The third argument is the current scale.
    const Case cases[] = {
        {{1, 2}, +1, {1, 1}}, {{1, 1}, +1, {2, 1}}, {{2, 1}, -1, {1, 1}}, {{1, 1}, -1, {1, 2}},
        {{1, 3}, +1, {1, 2}}, {{1, 2}, -1, {1, 3}}, {{5, 1}, 0, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.Numerator << "/" << c.from.Denominator << " " << c.direction);
        EXPECT_EQ(StepZoomRatio(c.from, c.direction, c.from.Scale()), c.to);
    }
    // Below 0.05 no further reduction.
    EXPECT_EQ(StepZoomRatio({1, 25}, -1, 0.04), (ZoomRatio{1, 25}));
}

TEST(ZoomRules, TargetsStayBelowEightAndWithinTheMemoryLimits)
{
    struct Case {
        const char* name;
        bool absolute;
        double factor, current;
        int w, h;
        double expected;  // <= 0: refused
    };
    // Absolute requests stand alone; relative ones multiply the current scale (2 x 0.25 = 0.5).
    // Enlargements are rounded to whole numbers, with 7.5 going up to 8, and 8 is refused. A
    // result equal to the current scale, or a scale of 0, is refused too. Large bitmaps limit the
    // result: 5 on a width of 10000 becomes 4, i.e. 40000 pixels.
    const Case cases[] = {
        {"3 on 10000 x 10000 is reduced to 2", true, 3.0, 1.0, 10000, 10000, 2.0},
        {"2 on 10000 x 10000 is allowed", true, 2.0, 1.0, 10000, 10000, 2.0},
        {"40000 pixels of width at most", true, 5.0, 1.0, 10000, 100, 4.0},
        {"enlargements become whole numbers", true, 2.4, 1.0, 100, 100, 2.0},
        {"8 is never reached", true, 8.0, 1.0, 100, 100, 0.0},
        {"7.6 rounds to 8: refused", true, 7.6, 1.0, 100, 100, 0.0},
        {"7.5 rounds to 8: refused", true, 7.5, 1.0, 100, 100, 0.0},
        {"7.4 rounds to 7", true, 7.4, 1.0, 100, 100, 7.0},
        {"7 is the largest", true, 7.0, 1.0, 100, 100, 7.0},
        {"the current scale changes nothing", true, 0.5, 0.5, 100, 100, 0.0},
        {"a scale of 0 is refused", true, 0.0, 1.0, 100, 100, 0.0},
        {"relative requests multiply", false, 2.0, 0.25, 100, 100, 0.5},
        {"relative below 1 multiplies too", false, 0.5, 0.5, 100, 100, 0.25},
        {"relative 1 keeps the scale", false, 1.0, 2.0, 100, 100, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double t = ZoomTargetScale(c.absolute, c.factor, c.current, c.w, c.h);
        // A refusal is only required to be 0 or below, so only its sign is checked.
        if (c.expected <= 0.0)
            EXPECT_LE(t, 0.0);
        else
            EXPECT_DOUBLE_EQ(t, c.expected);
    }
}

TEST(ZoomRules, RatioFromScaleAndCentring)
{
    // Scales of 1 and above become n/1, those below become 1/n.
    EXPECT_EQ(ZoomRatioFromScale(3.0), (ZoomRatio{3, 1}));
    EXPECT_EQ(ZoomRatioFromScale(0.25), (ZoomRatio{1, 4}));
    EXPECT_EQ(ZoomRatioFromScale(1.0), (ZoomRatio{1, 1}));
    // Centred, then clamped to the scroll range.
    EXPECT_EQ(CenterScrollPosition(500, 400, 2.0, QSize(400, 300), QPoint(2000, 2000)), QPoint(800, 650));
    EXPECT_EQ(CenterScrollPosition(10, 10, 1.0, QSize(400, 300), QPoint(2000, 2000)), QPoint(0, 0));
    EXPECT_EQ(CenterScrollPosition(5000, 5000, 1.0, QSize(400, 300), QPoint(600, 700)), QPoint(600, 700));
    // Go to a point projected trillions of pixels away (a control point near the camera's plane):
    // the window scrolls to the edge on that side.
    EXPECT_EQ(CenterScrollPosition(2.8e13, -1e13, 1.0, QSize(400, 300), QPoint(600, 700)), QPoint(600, 0));
    EXPECT_EQ(CenterScrollPosition(-2.8e13, 1e13, 4.0, QSize(400, 300), QPoint(600, 700)), QPoint(0, 700));
}

TEST(CaptionRules, RenumberingChangesOnlyTheNumberBetweenTheFirstTwoColons)
{
    struct Case {
        QString number, text, base;
    };
    // The result is "Image :" followed by the number and the text from its second colon on; with
    // one colon it starts there, with none the whole text follows. Later colons, as in drive
    // letters, are kept. An empty number returns the text unchanged.
    const Case cases[] = {
        {"5", "Image: 5: demo1.png", "Image :5: demo1.png"},
        {"7", "Image :5: C:\\photos\\site\\img.jpg", "Image :7: C:\\photos\\site\\img.jpg"},
        {"12", "Image :7: D:/a:b.tif", "Image :12: D:/a:b.tif"},
        {"", "anything at all", "anything at all"},
        // One colon: the remainder starts at it; none: nothing is deleted.
        {"7", "Image 5: a.png", "Image :7: a.png"},
        {"7", "abc", "Image :7abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CaptionBase(c.number, c.text), c.base);
    }
    // The ratio is appended as (numerator:denominator), then " *" for each flag that is set.
    EXPECT_EQ(WindowCaption("Image :5: x", {1, 2}, false, false), "Image :5: x (1:2)");
    EXPECT_EQ(WindowCaption("Image :5: x", {3, 1}, true, false), "Image :5: x (3:1) *");
    EXPECT_EQ(WindowCaption("Image :5: x", {1, 1}, true, true), "Image :5: x (1:1) * *");
}

TEST(BandRules, ShiftAndCtrlDrawSquaresAndTheReadoutCountsPixels)
{
    // Code 1 makes a square from the start point with the larger extent as side: dx 30, dy 10
    // gives 30 x 30. Code 2 centres a square on the start point with the larger extent as half
    // side: 10 and 5 give (90, 90) to (110, 110). Code 0 keeps the plain rectangle. These are the
    // codes PressModifierCode returns for Shift and Ctrl.
    QRect band;
    band.setCoords(100, 100, 100, 100);
    BandCorners(1, QPoint(100, 100), QPoint(130, 110), band);
    EXPECT_EQ(band, QRect(QPoint(100, 100), QPoint(130, 130)));
    band.setCoords(100, 100, 100, 100);
    BandCorners(2, QPoint(100, 100), QPoint(110, 105), band);
    EXPECT_EQ(band, QRect(QPoint(90, 90), QPoint(110, 110)));
    band.setCoords(100, 100, 100, 100);
    BandCorners(0, QPoint(100, 100), QPoint(120, 140), band);
    EXPECT_EQ(band, QRect(QPoint(100, 100), QPoint(120, 140)));
    // At scale 2 the band of display 20..40 covers pixels 10..20.
    band.setCoords(20, 20, 40, 30);
    // The read-out is the top-left pixel as column/row, followed by inclusive counts: columns 10
    // to 20 are 11 and rows 10 to 15 are 6.
    EXPECT_EQ(BandReadout(band, 2.0), "10/10 [11x6]");
}

TEST(BandRules, NormalizeOrdersAndClampsTheCorners)
{
    QRect band, pixels;
    // The corners are swapped into order and clamped to 0 and to width or height minus 1: x from
    // -5 and 120 becomes 0 and 99, y 90 becomes 79. Pixel corners are the display corners divided
    // by the scale: 10 / 2 = 5 and 79 / 2 = 39.5, which rounds to the even 40.
    band.setCoords(120, 90, -5, 10);  // dragged up and to the left, beyond the picture
    NormalizeBand(band, 100, 80, 2.0, pixels);
    EXPECT_EQ(band, QRect(QPoint(0, 10), QPoint(99, 79)));
    EXPECT_EQ(pixels.left(), 0);
    EXPECT_EQ(pixels.top(), 5);
    EXPECT_EQ(pixels.right(), 50);  // 49.5 rounds to the even 50
    EXPECT_EQ(pixels.bottom(), 40);
}

TEST(BandRules, MagnifierZoomsToTheBandUnlessItNeedsEightOrMore)
{
    QRect band;
    // A 200 x 150 band in a 400 x 300 client doubles the current scale 1. A 40 x 30 band would
    // need 10, which is refused like any factor of 8 or more. A band without width is refused as
    // well.
    band.setCoords(100, 75, 300, 225);  // half as wide and high as the client
    EXPECT_DOUBLE_EQ(MagnifierScale(band, QSize(400, 300), 1.0), 2.0);
    band.setCoords(100, 100, 140, 130);
    EXPECT_LE(MagnifierScale(band, QSize(400, 300), 1.0), 0.0);
    band.setCoords(100, 100, 100, 200);  // no width
    EXPECT_LE(MagnifierScale(band, QSize(400, 300), 1.0), 0.0);
}

TEST(CopyColorValues, RowsOfTabTerminatedValuesEachEndedByACarriageReturn)
{
    TmcmImage grey(4, 4, IF_GREY8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            grey.ScanLine(y)[x] = std::uint8_t(10 * y + x);
    QRect band;
    band.setCoords(1, 1, 2, 2);
    // At zoom 1 the band picks columns and rows 1 and 2. Every value is followed by a tab and
    // every row by a carriage return. A band whose corners coincide gives an empty text.
    EXPECT_EQ(CopyColorValuesText(grey, band, 1.0), QStringLiteral("11\t12\t\r21\t22\t\r"));
    band.setCoords(3, 3, 3, 3);  // no extent
    EXPECT_TRUE(CopyColorValuesText(grey, band, 1.0).isEmpty());
    band.setCoords(6, 6, 11, 11);  // at zoom 3 to the last shown pixel, which rounds to column 4
    // At zoom 3 the display band 6 to 11 yields columns and rows 2 and 3.
    EXPECT_EQ(CopyColorValuesText(grey, band, 3.0), QStringLiteral("22\t23\t\r32\t33\t\r"));

    TmcmImage colour(2, 2, IF_RGB24);
    colour.SetPixel(0, 0, 0x030201);  // red 1, green 2, blue 3
    band.setCoords(0, 0, 1, 0);
    // A colour pixel gives three values, red, green and blue, in that order; the untouched second
    // pixel gives three zeros.
    EXPECT_EQ(CopyColorValuesText(colour, band, 1.0), QStringLiteral("1\t2\t3\t0\t0\t0\t\r"));
}

TEST(EpipolarSnap, FreeWithinTheCatchRadiusBackOnTheLineBeyond)
{
    QPoint foot;
    // A point 3 from the line stays free within the catch radius 5 and returns false. At 9 it is
    // caught, and foot is set to the perpendicular foot (50, 0).
    EXPECT_FALSE(EpipolarSnapFoot(QPoint(50, 3), QPoint(0, 0), QPoint(100, 0), 5.0, foot));
    ASSERT_TRUE(EpipolarSnapFoot(QPoint(50, 9), QPoint(0, 0), QPoint(100, 0), 5.0, foot));
    EXPECT_EQ(foot, QPoint(50, 0));
}

TEST(OverviewZoom, OutFromOneHalvesInsteadOfReachingZero)
{
    // Zooming out from above 1 subtracts 1 (3 to 2, 1.48 to 0.48); from 1 or below it halves, so
    // the zoom never reaches 0. Zooming in from 1 or below doubles (0.25 to 0.5 to 1 to 2).
    const struct {
        double from;
        int direction;
        double to;
    } cases[] = {{1.0, -1, 0.5}, {3.0, -1, 2.0}, {2.0, -1, 1.0}, {1.48, -1, 0.48}, {0.5, -1, 0.25},
                 {1.0, +1, 2.0}, {0.5, +1, 1.0}, {0.25, +1, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.direction);
        EXPECT_DOUBLE_EQ(OverviewZoomStep(c.from, c.direction), c.to);
    }
}

TEST(ThumbnailRules, ClickScalesToTheBitmapByIntegerDivision)
{
    // Each coordinate is scaled by bitmap size over thumbnail size: 50 x 800 / 100 = 400, 37 x 600
    // / 75 = 296.
    EXPECT_EQ(ThumbnailToBitmap(QPoint(50, 37), QSize(100, 75), QSize(800, 600)), QPoint(400, 296));
    EXPECT_EQ(ThumbnailToBitmap(QPoint(99, 74), QSize(100, 75), QSize(800, 600)), QPoint(792, 592));
}

TEST(NumberRules, NumberBelowOneOrInUseTakesTheFirstFreeAboveIt)
{
    ResetProgramState();
    // Numbers 1, 2, 3, 5 and the two largest ints are taken, so 4 is the first gap and no free
    // number lies above INT_MAX - 2.
    for (int n : {1, 2, 3, 5, INT_MAX - 1, INT_MAX}) {
        auto record = std::make_unique<TImageRecord>();
        record->ImageNumber = n;
        AddImageRecord(ProjectImages, std::move(record), false);
    }
    // Past 2147483647 there is none: the image is not numbered (and not added), never wrapped.
    const struct {
        int wanted;
        std::optional<int> expected;
    } cases[] = {{0, 4},  {-3, 4}, {2, 4}, {5, 6}, {7, 7}, {4, 4}, {INT_MAX - 2, INT_MAX - 2},
                 {INT_MAX - 1, std::nullopt}, {INT_MAX, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        // A wanted number below 1 or in use yields the first free number above it (0, -3 and 2 all
        // give 4, 5 gives 6). A free number is kept as it is. From INT_MAX - 1 on, no free number
        // remains, so the result is empty.
        EXPECT_EQ(ChooseImageNumber(ProjectImages, c.wanted), c.expected);
    }
    ResetProgramState();
}

TEST(StereoLayout, TwoHalvesBesideEachOtherWithAGap)
{
    QRect left, right;
    // Both halves come out 400 x 700; the right one starts at 404, leaving 4 pixels between them.
    StereoPairRects(1001, 700, 200, left, right);
    EXPECT_EQ(left, QRect(0, 0, 400, 700));
    EXPECT_EQ(right, QRect(404, 0, 400, 700));
}

TEST(CascadeLayout, StepsDownTheAreaAndStartsAgainWhereTheNextWouldLeaveIt)
{
    // The spare room is the area minus the window: 77 across and 210 down in the first cases.
    // Positions step by 24 while both spares allow, here 0, 24, 48 and 72, and the index then
    // wraps, so index 4 is 0 and index 5 is 24. A spare of 30 allows only two places; no spare
    // allows only 0.
    const struct {
        int index;
        QSize window, area;
        int step;
        QPoint expected;
    } cases[] = {
        {0, {540, 420}, {617, 630}, 24, {0, 0}},
        {3, {540, 420}, {617, 630}, 24, {72, 72}},    // 77 px spare across: three steps
        {4, {540, 420}, {617, 630}, 24, {0, 0}},      // the fourth step would leave the area
        {5, {540, 420}, {617, 630}, 24, {24, 24}},
        {2, {600, 600}, {600, 600}, 24, {0, 0}},      // no room to step at all
        {1, {400, 300}, {2000, 330}, 24, {24, 24}},   // the height limits: two places
        {2, {400, 300}, {2000, 330}, 24, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CascadePosition(c.index, c.window, c.area, c.step), c.expected) << c.index;
}

TEST(ModeRules, HalfPixelShiftByModeAndOperator)
{
    // With PixelCenterShift 1, most modes shift by -0.5; point modes under operator 2 or 3, edge
    // and contour modes and point selection do not shift. A PixelCenterShift of 0 turns the shift
    // off.
    LayoutParameters layout;
    layout.PixelCenterShift = 1;
    const struct {
        TMeasureMode mode;
        int op;
        double shift;
    } cases[] = {
        {TMeasureMode::MeasureImagePoints, 0, -0.5}, {TMeasureMode::MeasureImagePoints, 2, 0.0},
        {TMeasureMode::MeasureObjectPoints, 0, -0.5}, {TMeasureMode::MeasureMonoPlotting, 3, 0.0},
        {TMeasureMode::InteriorOrientation, 0, -0.5}, {TMeasureMode::InteriorOrientation, 2, -0.5},
        {TMeasureMode::RelativeOrientation, 4, -0.5}, {TMeasureMode::MeasureGCP, 2, -0.5},
        {TMeasureMode::MeasureEdgeAny, 0, 0.0},       {TMeasureMode::MeasureEdgeHor, 0, 0.0},
        {TMeasureMode::MeasureEdgeVer, 0, 0.0},       {TMeasureMode::MeasureImageContour, 0, 0.0},
        {TMeasureMode::SelectImagePoint, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << ModeIndex(c.mode) << " op " << c.op);
        EXPECT_DOUBLE_EQ(HalfPixelShift(c.mode, c.op, layout), c.shift);
    }
    layout.PixelCenterShift = 0;
    EXPECT_DOUBLE_EQ(HalfPixelShift(TMeasureMode::InteriorOrientation, 0, layout), 0.0);
}

TEST(ModeRules, ModifierCodesOfPressAndRelease)
{
    // Only the left button gives a code: Shift 1, Ctrl 2, Alt 3, Alt with Ctrl 4. Any other
    // combination, and the right button, give 0. The release codes follow the same table without a
    // button.
    EXPECT_EQ(PressModifierCode(Qt::LeftButton, Qt::ShiftModifier), 1);
    EXPECT_EQ(PressModifierCode(Qt::LeftButton, Qt::ControlModifier), 2);
    EXPECT_EQ(PressModifierCode(Qt::LeftButton, Qt::AltModifier), 3);
    EXPECT_EQ(PressModifierCode(Qt::LeftButton, Qt::AltModifier | Qt::ControlModifier), 4);
    EXPECT_EQ(PressModifierCode(Qt::RightButton, Qt::ShiftModifier), 0);
    EXPECT_EQ(PressModifierCode(Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier), 0);
    EXPECT_EQ(ReleaseModifierCode(Qt::NoModifier), 0);
    EXPECT_EQ(ReleaseModifierCode(Qt::ShiftModifier), 1);
    EXPECT_EQ(ReleaseModifierCode(Qt::AltModifier | Qt::ControlModifier), 4);
    EXPECT_EQ(ReleaseModifierCode(Qt::AltModifier | Qt::ShiftModifier), 0);
}

TEST(ModeRules, PopupsZoomWindowsClosingAndCursorBox)
{
    // Counting over all MeasureModeCount modes, 9 use the zoom window and 7 can be closed.
    EXPECT_EQ(ModePopup(TMeasureMode::Nothing), TModePopup::Child);
    EXPECT_EQ(ModePopup(TMeasureMode::SelectRectangle), TModePopup::Band);
    EXPECT_EQ(ModePopup(TMeasureMode::MeasureImagePoints), TModePopup::None);
    int zoomModes = 0, closable = 0;
    for (int m = 0; m < MeasureModeCount; ++m) {
        zoomModes += IsZoomWindowMode(TMeasureMode(m));
        closable += IsClosableMode(TMeasureMode(m));
    }
    EXPECT_EQ(zoomModes, 9);
    EXPECT_EQ(closable, 7);
    EXPECT_FALSE(IsClosableMode(TMeasureMode::MeasureImagePoints));
    // The radius is divided by the second argument (15 / 100 = 0.15); when the second argument is
    // 0 the radius is returned unchanged.
    EXPECT_DOUBLE_EQ(CatchSearchRadius(15.0, 100.0), 0.15);
    EXPECT_DOUBLE_EQ(CatchSearchRadius(15.0, 0.0), 15.0);

    AlgorithmParameters settings;
    settings.CoG_WindowSize = 15;
    settings.Ell_WindowSize = 6;
    // Each call gives the first argument, the scale, the settings with their window sizes 15 and
    // 6, and template sizes. Only option 4 returns the template sizes 11 and 21; with 0 and 0 it
    // gives 1.
    EXPECT_EQ(GraphicCursorHalfSize(0, 2.0, settings, 0, 0).HalfWidth, 10);
    EXPECT_EQ(GraphicCursorHalfSize(2, 2.0, settings, 0, 0).HalfWidth, 15);
    EXPECT_EQ(GraphicCursorHalfSize(3, 0.5, settings, 0, 0).HalfWidth, 3);
    EXPECT_EQ(GraphicCursorHalfSize(4, 1.0, settings, 0, 0).HalfWidth, 1);
    const TCursorBoxSize templ = GraphicCursorHalfSize(4, 2.0, settings, 11, 21);
    EXPECT_EQ(templ.HalfWidth, 11);
    EXPECT_EQ(templ.HalfHeight, 21);
}
