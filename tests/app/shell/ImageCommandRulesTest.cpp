/*
 * Checks the pure rules behind the image commands: the memory cut-off when loading, save-all file
 * names, copied rectangles, pasted image names, colour hints, zoom text, the image-scale start
 * value, screen-shot numbering and cyclic stepping between image windows. Most tests run a table
 * of cases through one function and stream each case's label into its failure message. The fixture
 * resets the shared program state before and after each test, because some rules read or fill the
 * global image list and settings.
 */
#include <gtest/gtest.h>

#include "ImageCommandRules.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TestSupport.h"

#include <QFile>

#include <memory>
#include <vector>

namespace {

class ImageCommandRulesTest : public ::testing::Test {
protected:
    // Resetting at both ends keeps images added here, for example by the pasted-name test, out of
    // the next test.
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};

TEST_F(ImageCommandRulesTest, LoadSwitchesToNoBitmapsAtTheFileThatPassesTheLimitForThisRunOnly)
{
    struct Case {
        const char* what;
        std::int64_t fileSizeSum;
        std::vector<double> memories;
        bool bitmapsOff;
        int expected;
        int asked;  // bitmap sizes read before the switch
    };
    // The function stops asking for bitmap sizes at the first file that passes the limit, so a
    // passing case asks expected + 1 times. With "all fit" it asks once per file and returns the
    // count. File sizes alone above the limit, switched-off bitmaps, or no files ask nothing and
    // return 0.
    const std::vector<Case> cases = {
        {"all fit", 1000, {1e8, 1e8, 1e8}, false, 3, 3},
        {"exactly at the limit still loads", 1000, {1e8, 2e8, 1e8}, false, 2, 3},
        {"the fourth passes", 1000, {1e8, 1e8, 1e8, 1e8, 1e8}, false, 3, 4},
        {"the second passes", 1000, {2e8, 2e8, 1e3}, false, 1, 2},
        {"the first alone passes", 1000, {4e8, 1.0}, false, 0, 1},
        {"files together above the limit", 400000000, {1.0, 1.0}, false, 0, 0},
        {"user loads no bitmaps", 1000, {1.0, 1.0}, true, 0, 0},
        {"no files", 0, {}, false, 0, 0},
    };
    // The setting is set before the cases and checked after them, so that passing the limit must
    // not write it.
    ApplicationSettings.LoadWindows = 1;
    for (const Case& c : cases) {
        int asked = 0;
        // The size callback counts its own calls in asked, and that count is compared with
        // c.asked.
        const int index = FirstFileWithoutBitmap(c.fileSizeSum, static_cast<int>(c.memories.size()),
                                                 [&](int i) {
                                                     ++asked;
                                                     return c.memories[static_cast<size_t>(i)];
                                                 },
                                                 c.bitmapsOff);
        EXPECT_EQ(index, c.expected) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
    }
    // Passing the limit in one run must leave the next run loading bitmaps again.
    EXPECT_EQ(ApplicationSettings.LoadWindows, 1);
}

TEST_F(ImageCommandRulesTest, SaveAllWritesPrefixNameSuffixBesideTheOldFile)
{
    struct Case {
        QString file, prefix, suffix, expected;
    };
    // Only the last extension is split off, so "x.tif.tif" keeps ".tif.tif" after the prefix. A
    // name without one gets ".bmp", and the dot in "/data.d" is not taken for an extension. Empty
    // prefix and suffix return the same path.
    const std::vector<Case> cases = {
        {"/data/image.tif", "a", "b", "/data/aimageb.tif"},
        {"/data/image", "a", "b", "/data/aimageb.bmp"},
        {"/data/image.tif", "", "", "/data/image.tif"},
        {"/data/x.tif.tif", "p", "", "/data/px.tif.tif"},
        {"/data.d/image", "", "_2", "/data.d/image_2.bmp"},
        {"image.JPG", "new_", "", "new_image.JPG"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrefixedImageFileName(c.file, c.prefix, c.suffix), c.expected) << c.file.toStdString();
}

TEST_F(ImageCommandRulesTest, CopyTakesTheBandInPicturePixelsClippedToThePicture)
{
    struct Case {
        const char* what;
        QPoint a, b;
        double scale;
        QSize picture;
        QRect expected;
    };
    // Window points are divided by the scale. For example, (-10,20)-(100,50) at 0.5 becomes
    // (-20,40)-(200,100), which is clipped to the 150 x 80 picture to give (0,40,150,40). A
    // zero-size band or a zero scale takes the whole picture, while a line or a band outside the
    // picture gives an empty rectangle.
    const std::vector<Case> cases = {
        {"100 x 50 at zoom 0.5", {0, 0}, {100, 50}, 0.5, {1000, 800}, QRect(0, 0, 200, 100)},
        {"corners in any order", {100, 50}, {0, 0}, 0.5, {1000, 800}, QRect(0, 0, 200, 100)},
        {"zoom 2", {10, 10}, {30, 50}, 2.0, {1000, 800}, QRect(5, 5, 10, 20)},
        {"clipped", {-10, 20}, {100, 50}, 0.5, {150, 80}, QRect(0, 40, 150, 40)},
        {"empty selection: whole picture", {5, 5}, {5, 5}, 0.5, {150, 80}, QRect(0, 0, 150, 80)},
        {"a line copies nothing", {0, 5}, {100, 5}, 1.0, {150, 80}, QRect()},
        {"outside the picture", {400, 400}, {500, 500}, 1.0, {150, 80}, QRect()},
        {"no scale: whole picture", {0, 0}, {10, 10}, 0.0, {150, 80}, QRect(0, 0, 150, 80)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CopiedPictureRect(c.a, c.b, c.scale, c.picture), c.expected) << c.what;
}

TEST_F(ImageCommandRulesTest, PastedImageTakesTheFirstUnusedNewImageName)
{
    int counter = 0;
    // With no images the first name is free, and the counter is left at 0.
    EXPECT_EQ(PastedImageName(ProjectImages, counter), "New image0");
    EXPECT_EQ(counter, 0);
    // The four names cover an exact match, a match on the file name of a path, a match that
    // differs only in case, and an unrelated name. The first three take counters 0 to 2, so the
    // next free name is "New image3".
    for (const char* file : {"New image0", "/elsewhere/New image1", "new image2", "Image3"}) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = ProjectImages.Count() + 1;
        image->ImageFile = file;
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    EXPECT_EQ(PastedImageName(ProjectImages, counter), "New image3");
    EXPECT_EQ(counter, 3);
    // A counter that is already past the used names is kept as it is.
    counter = 7;
    EXPECT_EQ(PastedImageName(ProjectImages, counter), "New image7");
}

TEST_F(ImageCommandRulesTest, PaintColorHintSplitsTheComponents)
{
    EXPECT_EQ(PaintColorHint(0x0000FF), "R=255 G=0 B=0");
    EXPECT_EQ(PaintColorHint(0xFF0000), "R=0 G=0 B=255");
    // The colour is read as 0x00BBGGRR, so 0x123456 splits into R=0x56=86, G=0x34=52 and
    // B=0x12=18.
    EXPECT_EQ(PaintColorHint(0x123456), "R=86 G=52 B=18");
}

TEST_F(ImageCommandRulesTest, ZoomTextReadsPercentAndPlainScalesAndRejectsTheRest)
{
    struct Case {
        QString text;
        bool ok;
        double scale;
    };
    const std::vector<Case> cases = {
        {"50%", true, 0.5}, {"100 %", true, 1.0}, {"0.25", true, 0.25}, {"200%", true, 2.0},
        {"abc", false, 0}, {"", false, 0}, {"0%", false, 0}, {"-50%", false, 0},
    };
    for (const Case& c : cases) {
        // The scale starts at 9.0 so that every rejected text can be shown to leave it untouched.
        double scale = 9.0;
        EXPECT_EQ(ReadZoomText(c.text, scale), c.ok) << c.text.toStdString();
        EXPECT_DOUBLE_EQ(scale, c.ok ? c.scale : 9.0) << c.text.toStdString();
    }
    for (double scale : {0.5, 1.0, 2.0, 0.125 * 2}) {
        const QString text = ZoomText(scale);
        EXPECT_TRUE(text.contains(QLatin1Char('%'))) << text.toStdString();
        double back = 0.0;
        ASSERT_TRUE(ReadZoomText(text, back)) << text.toStdString();
        // The round trip is compared within 0.005, since the percent text need not carry every
        // digit of the scale.
        EXPECT_NEAR(back, scale, 0.005) << text.toStdString();
    }
}

TEST_F(ImageCommandRulesTest, ImageScaleStartsWithThePrincipalDistanceWithoutSign)
{
    EXPECT_DOUBLE_EQ(ImageScalePrincipalDistance(-50.0), 50.0);
    EXPECT_DOUBLE_EQ(ImageScalePrincipalDistance(35.0), 35.0);
}

TEST_F(ImageCommandRulesTest, ScreenShotsCountUpAndSkipFilesThatExist)
{
    TempFolder folder;
    int counter = 0;
    // The counter is raised before each name is tried, so counter 0 gives ScreenShot_1.
    EXPECT_EQ(NextScreenShotFile(folder.path(), counter), folder.file("ScreenShot_1.bmp"));
    ASSERT_TRUE(folder.write("ScreenShot_1.bmp", "x"));
    EXPECT_EQ(NextScreenShotFile(folder.path(), counter), folder.file("ScreenShot_2.bmp"));
    EXPECT_EQ(counter, 2);

    // A later run starts again at 0 but must not overwrite the shots of the earlier one.
    TempFolder other;
    ASSERT_TRUE(other.write("ScreenShot_1.bmp", "old"));
    ASSERT_TRUE(other.write("ScreenShot_3.bmp", "old"));
    // Existing files are skipped. ScreenShot_1 is passed over to give _2, and once _2 is written,
    // _3 is passed over to give _4.
    counter = 0;
    EXPECT_EQ(NextScreenShotFile(other.path(), counter), other.file("ScreenShot_2.bmp"));
    ASSERT_TRUE(other.write("ScreenShot_2.bmp", "new"));
    EXPECT_EQ(NextScreenShotFile(other.path(), counter), other.file("ScreenShot_4.bmp"));
    EXPECT_EQ(other.read("ScreenShot_1.bmp"), "old");
}

TEST_F(ImageCommandRulesTest, SteppingGoesCyclicallyToTheNextImageWithAWindow)
{
    struct Case {
        const char* what;
        std::vector<bool> windows;
        int current;
        bool forward;
        bool left;
        int expected;
    };
    // The left button steps cyclically to the nearest image in that direction that has a window,
    // coming back to the current image if only it has one. Another button goes to the first or
    // last image, window or not, but gives -1 when no image has a window. No current image, or no
    // images at all, also gives -1.
    const std::vector<Case> cases = {
        {"previous from 1 with windows on 1 and 3", {true, false, true}, 0, false, true, 2},
        {"next from 1 with windows on 1 and 3", {true, false, true}, 0, true, true, 2},
        {"next from 3 wraps to 1", {true, false, true}, 2, true, true, 0},
        {"previous from 2 without window", {true, false, true}, 1, false, true, 0},
        {"only the current has one", {false, true, false}, 1, true, true, 1},
        {"no window at all", {false, false, false}, 1, true, true, -1},
        {"other button: first", {false, true, false}, 1, false, false, 0},
        {"other button: last", {false, true, false}, 1, true, false, 2},
        {"other button without any window", {false, false}, 0, true, false, -1},
        {"no current image", {true, true}, -1, true, true, -1},
        {"no images", {}, 0, true, true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SteppedImageIndex(c.windows, c.current, c.forward, c.left), c.expected) << c.what;
}

}  // namespace
