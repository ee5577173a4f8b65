/*
 * Tests the zoom boxes that show a cut-out of a project image around a reported point. They cover
 * how the box count creates and keeps boxes, when a cut-out near an image edge hides its box, and
 * how a box bound to an image number ignores other images and stays empty once that image is
 * deleted. They also check that brightness and contrast are reapplied from an unadjusted source
 * copy, and the pixel read-out text. Each test puts synthetic images into the global project image
 * list, which SetUp and TearDown reset so no test sees another's images.
 */
#include <gtest/gtest.h>

#include "ImageRecord.h"
#include "ProgramState.h"
#include "TmcmImage.h"
#include "ZoomBoxes.h"

namespace {

// A window link whose close and free do nothing; it gives an image a non-null Window, which a box
// needs before it takes that image's points.
class NoWindow : public TImageWindowLink {
public:
    void CloseImageWindow() override {}
    void FreeImageWindow() override {}
};

// A colour picture whose pixel (x, y) has red x, green y and blue = the image number.
TImageRecord* addImage(int number, int width, int height, TImageWindowLink* window)
{
    // Ownership moves to ProjectImages, so the returned raw pointer stays valid only until the
    // record is deleted or the program state is reset.
    auto record = std::make_unique<TImageRecord>();
    record->ImageNumber = number;
    // Example: in image 3, pixel (21, 22) reads 21 | 22 << 8 | 3 << 16; coordinates wrap above
    // 255, which the 60 x 40 images here never reach.
    record->Picture = std::make_unique<TmcmImage>(width, height, IF_RGB24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            record->Picture->SetPixel(x, y, std::uint32_t(x & 0xFF) | (std::uint32_t(y & 0xFF) << 8) |
                                                 (std::uint32_t(number) << 16));
    record->Window = window;
    TImageRecord* raw = record.get();
    AddImageRecord(ProjectImages, std::move(record), false);
    return raw;
}

std::uint32_t centre(const TZoomBoxState& box)
{
    // With an odd width such as 17, Width() / 2 is 8, the half size, so this is the reported
    // point; the mask drops the top byte.
    return box.Display->Pixel(box.Display->Width() / 2, box.Display->Height() / 2) & 0xFFFFFF;
}

class ZoomBoxes : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
    NoWindow window3, window5;
};

}  // namespace

TEST_F(ZoomBoxes, CountCreatesAndFreesBoxesAndKeepsTheOthers)
{
    TImageRecord* image = addImage(3, 60, 40, &window3);
    TZoomBoxes boxes;
    // Count 0: nothing exists, a position changes nothing.
    EXPECT_FALSE(boxes.ShowPoint(image, 20, 20));
    boxes.SetCount(2, 15);
    ASSERT_EQ(boxes.Count(), 2);
    EXPECT_EQ(boxes.Box(0).HalfSize, 8);  // created: 15 div 2 + 1
    ASSERT_TRUE(boxes.ShowPoint(image, 20, 20));
    ASSERT_TRUE(boxes.Box(0).Visible);
    // 2 * 8 + 1 pixels: the half size on each side of the centre pixel.
    EXPECT_EQ(boxes.Box(0).Display->Width(), 17);
    const std::uint32_t before = centre(boxes.Box(1));
    boxes.SetCount(4, 15);
    ASSERT_EQ(boxes.Count(), 4);
    EXPECT_TRUE(boxes.Box(1).Visible);
    // Growing the count leaves the existing boxes' content untouched.
    EXPECT_EQ(centre(boxes.Box(1)), before);
    EXPECT_FALSE(boxes.Box(3).Visible);
    boxes.SetWindowSize(15);
    // A resize gives half size 7 from 15, unlike the creation rule above, so the display becomes
    // 15 wide.
    EXPECT_EQ(boxes.Box(3).HalfSize, 7);
    boxes.SetCount(9, 15);
    EXPECT_EQ(boxes.Count(), MaxZoomBoxes);
    boxes.SetCount(1, 15);
    EXPECT_EQ(boxes.Count(), 1);
}

TEST_F(ZoomBoxes, CutOutsNearTheEdgesHide)
{
    TImageRecord* image = addImage(3, 60, 40, &window3);
    TZoomBoxes boxes;
    boxes.SetCount(1, 15);
    boxes.SetWindowSize(15);  // half size 7
    struct Case { double x, y; bool shown; };
    // With half size 7 in a 60 x 40 image, a box shows only for centres 7..52 in x and 7..32 in y,
    // after rounding: 6.6 becomes 7 and shows, while 6.4 becomes 6 and hides.
    const Case cases[] = {{7, 7, true},     {6, 20, false},   {52, 32, true},   {53, 20, false},
                          {20, 33, false},  {6.6, 7, true},   {52.4, 32.4, true}, {30, 6.4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        boxes.ShowPoint(image, c.x, c.y);
        EXPECT_EQ(boxes.Box(0).Visible, c.shown);
        if (c.shown) {
            ASSERT_EQ(boxes.Box(0).Display->Width(), 15);
            EXPECT_EQ(centre(boxes.Box(0)), std::uint32_t(std::lround(c.x)) | (std::uint32_t(std::lround(c.y)) << 8) |
                                                (3u << 16));
        }
    }
}

TEST_F(ZoomBoxes, ABoxOnAnImageIgnoresOthersAndEmptiesWhenItsImageGoes)
{
    TImageRecord* image3 = addImage(3, 60, 40, &window3);
    TImageRecord* image5 = addImage(5, 60, 40, &window5);
    TImageRecord* noWindow = addImage(7, 60, 40, nullptr);
    TZoomBoxes boxes;
    boxes.SetCount(2, 9);
    boxes.Box(0).ImageNumber = 3;  // box 1 follows whichever image reports
    boxes.ShowPoint(image5, 20, 20);
    EXPECT_FALSE(boxes.Box(0).Visible);
    ASSERT_TRUE(boxes.Box(1).Visible);
    // Shifting by 16 leaves blue, which holds the image number.
    EXPECT_EQ(centre(boxes.Box(1)) >> 16, 5u);
    boxes.ShowPoint(image3, 21, 22);
    ASSERT_TRUE(boxes.Box(0).Visible);
    EXPECT_EQ(centre(boxes.Box(0)), 21u | (22u << 8) | (3u << 16));
    // An image without a window reaches no box.
    boxes.ShowPoint(noWindow, 25, 25);
    // Box 1 still shows image 3, its last report.
    EXPECT_EQ(centre(boxes.Box(1)) >> 16, 3u);

    // Image 3 goes: its box holds its number, shows nothing and does not move to the image now at
    // its list position.
    DeleteImageRecord(ProjectImages, ProjectImages.IndexOf(QStringLiteral("3")));
    boxes.ShowPoint(image5, 20, 20);
    EXPECT_FALSE(boxes.Box(0).Visible);
    EXPECT_EQ(boxes.Box(0).ImageNumber, 3);
    EXPECT_TRUE(boxes.Box(1).Visible);
}

TEST_F(ZoomBoxes, BrightnessAndContrastWorkOnTheSourceCopy)
{
    // Contrast percent maps to -255..255: 10 gives 25.5.
    EXPECT_EQ(ZoomContrast(100), 255);
    EXPECT_EQ(ZoomContrast(-100), -255);
    EXPECT_EQ(ZoomContrast(10), 26);  // 25.5 rounds away from zero
    EXPECT_EQ(ZoomContrast(0), 0);

    TImageRecord* image = addImage(3, 60, 40, &window3);
    TZoomBoxes boxes;
    boxes.SetCount(2, 9);
    boxes.ShowPoint(image, 20, 10);
    boxes.ApplyBrightnessContrast(50, 0);
    // Brightness adds to each channel of (20, 10, 3): 70, 60, 53.
    EXPECT_EQ(centre(boxes.Box(0)), 70u | (60u << 8) | (53u << 16));
    // Applied to the source again, not on top of the last result.
    boxes.ApplyBrightnessContrast(10, 0);
    EXPECT_EQ(centre(boxes.Box(0)), 30u | (20u << 8) | (13u << 16));
    // Full contrast spreads the values to the ends around 128.
    boxes.ApplyBrightnessContrast(0, 100);
    // All of (20, 10, 3) lies below 128, so full contrast drives each channel to 0.
    EXPECT_EQ(centre(boxes.Box(1)), 0u);
    // The source stays the unadjusted cut-out.
    const int r = boxes.Box(0).HalfSize;
    EXPECT_EQ(boxes.Box(0).Source->Pixel(r, r) & 0xFFFFFF, 20u | (10u << 8) | (3u << 16));
}

TEST_F(ZoomBoxes, PixelTextUnderTheMouse)
{
    TmcmImage chip(5, 5, IF_RGB24);
    chip.SetPixel(2, 1, 0x00030201);
    // At zoom 4, (8.2, 3.9) falls in chip pixel (2, 1); the low byte is red.
    EXPECT_EQ(ZoomBoxPixelText(chip, 8.2, 3.9, 4.0), QStringLiteral("u=2 v=1  R=1 G=2 B=3"));
    // 30 / 4 lands beyond the 5-pixel chip, so there is no text.
    EXPECT_TRUE(ZoomBoxPixelText(chip, 30, 3, 4.0).isEmpty());
    EXPECT_TRUE(ZoomBoxPixelText(chip, -3, 3, 4.0).isEmpty());
    EXPECT_TRUE(ZoomBoxPixelText(TmcmImage(), 1, 1, 1.0).isEmpty());
}
