#include <gtest/gtest.h>

#include "AnaglyphColors.h"
#include "AnaglyphImages.h"
#include "TmcmImage.h"

#include <QRect>

#include <memory>

namespace {

TEST(AnaglyphImages, PreviewFitsTheView)
{
    struct Case {
        int w, h, vw, vh;
        int pw, ph;
        double f;
    } cases[] = {
        {4000, 3000, 800, 600, 800, 600, 5.0},
        {4000, 3000, 300, 400, 533, 400, 4000.0 / 533},  // portrait view
        {1000, 1000, 800, 600, 800, 800, 1.25},
        {600, 400, 800, 600, 800, 533, 0.75},            // enlarged
        {100000, 10, 800, 600, 800, 1, 125.0},
    };
    for (const Case& c : cases) {
        const AnaglyphPreviewGeometry g = AnaglyphPreviewSize(c.w, c.h, c.vw, c.vh);
        EXPECT_EQ(g.Width, c.pw) << c.w << "x" << c.h;
        EXPECT_EQ(g.Height, c.ph) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(g.Scale, c.f) << c.w << "x" << c.h;
    }
}

// A picture whose pixels name their own column and row, so a made image tells where it was taken.
std::unique_ptr<TmcmImage> anaglyphPlacePicture(int width, int height)
{
    auto picture = std::make_unique<TmcmImage>(width, height, IF_RGB24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = picture->ScanLine(y) + 3 * x;
            p[0] = std::uint8_t(x & 255);
            p[1] = std::uint8_t((x >> 8) | ((y >> 8) << 4));
            p[2] = std::uint8_t(y & 255);
        }
    return picture;
}

QPoint anaglyphPlaceOf(const TmcmImage& image, int x, int y)
{
    const std::uint8_t* p = image.ScanLine(y) + 3 * x;
    return QPoint(p[0] | ((p[1] & 15) << 8), p[2] | ((p[1] >> 4) << 8));
}

// A window laid over a detail of the preview makes that detail: the first view column and row of
// the frame show the first picture column and row made, the last ones lie inside the made area and
// less than one preview step before its end.
TEST(AnaglyphImages, WindowOverThePreviewMakesTheDetailItShows)
{
    TAnaglyphColors colors;
    colors.Preset = 3;  // "Color": identical images keep their colours
    colors.SetAnaglyphMatrix();
    const QRect frame(300, 100, 100, 150);
    const struct {
        int w, h;
    } cases[] = {{1000, 750}, {3000, 2250}, {300, 225}, {4000, 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const auto picture = anaglyphPlacePicture(c.w, c.h);
        const AnaglyphPreviewGeometry g = AnaglyphPreviewSize(c.w, c.h, 400, 300);
        std::unique_ptr<TmcmImage> preview;
        ASSERT_EQ(BuildAnaglyphImage(picture.get(), picture.get(),
                                     AnaglyphPreviewSettings(g, 0, 0, 0, 0, true, true), colors.Matrix, preview),
                  0);
        const AnaglyphBuildSettings made = AnaglyphFrameArea(frame, g.Scale, c.w, c.h);
        const QPoint first = anaglyphPlaceOf(*preview, frame.left(), frame.top());
        const QPoint last = anaglyphPlaceOf(*preview, frame.right(), frame.bottom());
        EXPECT_EQ(first, QPoint(made.OriginX, made.OriginY));
        const int madeRight = made.OriginX + made.Width - 1;
        const int madeBottom = made.OriginY + made.Height - 1;
        EXPECT_GE(last.x(), made.OriginX);
        EXPECT_LE(last.x(), madeRight);
        EXPECT_LT(madeRight - last.x(), g.Scale + 1);
        EXPECT_GE(last.y(), made.OriginY);
        EXPECT_LE(last.y(), madeBottom);
        EXPECT_LT(madeBottom - last.y(), g.Scale + 1);
    }
}

TEST(AnaglyphImages, FrameAreaIsCutToThePictureAndReadOutAsCreated)
{
    // The frame over the whole view gives the whole picture.
    AnaglyphBuildSettings a = AnaglyphFrameArea(QRect(0, 0, 800, 600), 5.0, 4000, 3000);
    EXPECT_EQ(a.OriginX, 0);
    EXPECT_EQ(a.OriginY, 0);
    EXPECT_EQ(a.Width, 4000);
    EXPECT_EQ(a.Height, 3000);
    a = AnaglyphFrameArea(QRect(700, 500, 200, 200), 5.0, 4000, 3000);
    EXPECT_EQ(a.OriginX, 3500);
    EXPECT_EQ(a.Width, 500);
    EXPECT_EQ(a.Height, 500);
    a = AnaglyphFrameArea(QRect(-3, 10, 20, 30), 2.5, 4000, 3000);
    EXPECT_EQ(a.OriginX, 0);
    EXPECT_EQ(a.OriginY, 25);
    EXPECT_EQ(a.Width, 43);  // x1 = round(42.5) = 42
    EXPECT_EQ(a.Height, 76);
    EXPECT_EQ(AnaglyphFrameReadout(QRect(700, 500, 200, 200), 5.0, 4000, 3000),
              QStringLiteral("x=3500  y=2500  Size=500x500"));
    EXPECT_EQ(AnaglyphFrameReadout(QRect(10, 20, 100, 50), 5.0, 4000, 3000),
              QStringLiteral("x=50  y=100  Size=501x251"));
}

// A window in the black band below a wide picture's preview (4000 x 1000 in an 800 x 600 view: the
// preview is 800 x 200) covers no pixel of the picture: it is said to lie outside, not to be too large.
TEST(AnaglyphImages, WindowBesideThePreviewLiesOutsideThePicture)
{
    const struct {
        const char* name;
        QRect frame;
        int status;
    } cases[] = {
        {"below the picture", QRect(100, 300, 200, 150), kAnaglyphWindowOutside},
        {"touching its last row", QRect(100, 199, 200, 150), 0},
        {"over the whole view", QRect(0, 0, 800, 600), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AnaglyphBuildSettings a = AnaglyphFrameArea(c.frame, 5.0, 4000, 1000);
        EXPECT_EQ(AnaglyphAreaStatus(a), c.status);
        if (c.status != 0)
            EXPECT_EQ(AnaglyphStatusText(c.status), QStringLiteral("The window lies outside the picture"));
    }
    AnaglyphBuildSettings huge;
    huge.Width = 20000;
    huge.Height = 20000;
    EXPECT_EQ(AnaglyphAreaStatus(huge), kAnaglyphTooLarge);
}

TEST(AnaglyphImages, PreviewSettingsAndName)
{
    const AnaglyphPreviewGeometry g = AnaglyphPreviewSize(4000, 3000, 800, 600);
    const AnaglyphBuildSettings s = AnaglyphPreviewSettings(g, 3, -4, 5, 6, true, false);
    EXPECT_EQ(s.Width, 800);
    EXPECT_DOUBLE_EQ(s.StepY, 5.0);
    EXPECT_EQ(s.LeftY, -4);
    EXPECT_EQ(s.RightX, 5);
    EXPECT_FALSE(s.UseRight);
    EXPECT_EQ(AnaglyphImageName(12, 13), QStringLiteral("Anaglyphs 12_13"));
}

}  // namespace
