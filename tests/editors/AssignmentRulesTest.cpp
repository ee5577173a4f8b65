// Image assignments: renumbering single images and by offset, stations, cameras, file replacement
// and the order of the image list.
#include <QImage>

#include "AssignmentRules.h"
#include "EditorTestSupport.h"
#include "ImageRecord.h"

namespace {

// AddImages creates records with the given numbers and moves them into the project list. It
// returns raw pointers that stay valid until the list is cleared.
class AssignmentRulesTest : public EditorTest {
protected:
    std::vector<TImageRecord*> AddImages(const std::vector<int>& numbers)
    {
        std::vector<TImageRecord*> added;
        for (int n : numbers) {
            auto image = std::make_unique<TImageRecord>();
            image->ImageNumber = n;
            // The pointer is taken before the move, because the unique_ptr is empty afterwards.
            added.push_back(image.get());
            AddImageRecord(ProjectImages, std::move(image), false);
        }
        return added;
    }
    // Reads the numbers in list order and checks that each key is the number as text, so a
    // renumbering that leaves a stale key fails here.
    std::vector<int> Numbers() const
    {
        std::vector<int> n;
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            n.push_back(ProjectImages.Object(i)->ImageNumber);
            EXPECT_EQ(ProjectImages.Key(i), QString::number(n.back()));  // re-keyed
        }
        return n;
    }
};

// An offset walks the selected rows in their order and stops at the first number already held; what
// changed before the stop stays changed, and the list is re-keyed either way.
TEST_F(AssignmentRulesTest, OffsetsStopAtTheFirstNumberAlreadyHeld)
{
    struct Case {
        const char* name;
        std::vector<int> images;
        std::vector<int> selected;  // positions in row order; -1: a row naming no image
        int offset;
        int status;
        std::vector<int> after;
    };
    // Traces: "changed before the stop stay" turns 1 into 4, then finds 5 held for image 2, so it
    // stops with 1 changed. "-5 keeps numbers not above 0": 3 - 5 = -2, so 3 stays and 7 becomes
    // 2. "past the largest number": 2147483640 + 10 would exceed the int maximum of 2147483647, so
    // the number stays.
    const Case cases[] = {
        {"+10", {1, 2, 3}, {0, 1, 2}, 10, AssignDone, {11, 12, 13}},
        {"+1 stops at image 1: 2 exists", {1, 2, 3}, {0, 1, 2}, 1, AssignNumberTaken, {1, 2, 3}},
        {"+1 from the top down", {1, 2, 3}, {2, 1, 0}, 1, AssignDone, {2, 3, 4}},
        {"changed before the stop stay", {1, 2, 5}, {0, 1, 2}, 3, AssignNumberTaken, {4, 2, 5}},
        {"+1 onto an unselected image", {1, 2, 3}, {0, 1}, 1, AssignNumberTaken, {1, 2, 3}},
        {"-5 keeps numbers not above 0", {3, 7}, {0, 1}, -5, AssignDone, {3, 2}},
        {"-5 onto a kept number", {3, 8}, {0, 1}, -5, AssignNumberTaken, {3, 8}},
        {"a row without image stops", {1, 2, 3}, {0, -1, 2}, 10, AssignDone, {11, 2, 3}},
        {"past the largest number keeps it", {2147483640}, {0}, 10, AssignDone, {2147483640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty list, so the numbers of one case cannot block the next.
        ClearImageList(ProjectImages);
        const std::vector<TImageRecord*> images = AddImages(c.images);
        std::vector<TImageRecord*> selected;
        for (int k : c.selected)
            selected.push_back(k < 0 ? nullptr : images[size_t(k)]);
        EXPECT_EQ(OffsetImageNumbers(ProjectImages, selected, c.offset), c.status);
        EXPECT_EQ(Numbers(), c.after);
    }
}

TEST_F(AssignmentRulesTest, NumberTextAndSingleNumbers)
{
    struct Case {
        const char* text;
        bool offset, valid;
        int value;
    };
    // "+x" is read as an offset but not valid. "0" is invalid because numbers start at 1. "1.5"
    // and "" give no number.
    const Case cases[] = {{"12", false, true, 12}, {"+10", true, true, 10}, {"-5", true, true, -5},
                          {"+x", true, false, 0}, {"1.5", false, false, 0}, {"0", false, false, 0},
                          {"", false, false, 0},  {"abc", false, false, 0}};
    for (const Case& c : cases) {
        const TNumberText t = ParseImageNumberText(QString::fromLatin1(c.text));
        EXPECT_EQ(t.IsOffset, c.offset) << c.text;
        EXPECT_EQ(t.Valid, c.valid) << c.text;
        // Value is compared only for valid text.
        if (c.valid) {
            EXPECT_EQ(t.Value, c.value) << c.text;
        }
    }
    const std::vector<TImageRecord*> images = AddImages({1, 2});
    EXPECT_EQ(RenumberImage(ProjectImages, *images[0], 2), AssignNumberTaken);
    // Renumbering to the image's own number changes nothing and reports so.
    EXPECT_EQ(RenumberImage(ProjectImages, *images[0], 1), AssignNothing);
    // The project file keeps image numbers from 1 up.
    EXPECT_EQ(RenumberImage(ProjectImages, *images[0], 0), AssignInvalid);
    EXPECT_EQ(RenumberImage(ProjectImages, *images[0], -1), AssignInvalid);
    EXPECT_EQ(RenumberImage(ProjectImages, *images[0], 5), AssignDone);
    EXPECT_EQ(Numbers(), (std::vector<int>{5, 2}));
    // A station text that is no number changes nothing; "4" sets the station of both images.
    EXPECT_EQ(SetStationNumbers(images, QStringLiteral("x")), AssignNothing);
    EXPECT_EQ(SetStationNumbers(images, QStringLiteral("4")), AssignDone);
    EXPECT_EQ(images[1]->StationNumber, 4);
}

TEST_F(AssignmentRulesTest, CamerasAndSensorWindows)
{
    const std::vector<TImageRecord*> images = AddImages({1, 2});
    images[0]->Orientation.Interior.Sx = 800;
    images[0]->Orientation.Interior.Sy = 600;
    images[0]->Orientation.Interior.Px = 0.01;
    images[0]->Orientation.Interior.Py = 0.01;
    // Format from pixel count times pixel size. FormatXmax is half the width: 800 x 0.01 / 2 =
    // 4.0. FormatHeight is the full height: 600 x 0.01 = 6.0.
    EXPECT_EQ(ReassignCameras({images[0]}), 0);
    EXPECT_DOUBLE_EQ(images[0]->Orientation.Interior.FormatXmax, 4.0);
    EXPECT_DOUBLE_EQ(images[0]->Orientation.Interior.FormatHeight, 6.0);
    TCameraRecord camera;
    camera.Camera = QStringLiteral("C");
    EXPECT_EQ(AssignCamera(images, &camera), 0);
    EXPECT_EQ(images[1]->Camera, &camera);
    // Removing the cameras leaves both images without one.
    RemoveCameras(images);
    EXPECT_EQ(images[0]->Camera, nullptr);
}

TEST_F(AssignmentRulesTest, AnotherSizedFileDropsTheCamera)
{
    const std::vector<TImageRecord*> images = AddImages({1});
    TImageRecord& image = *images[0];
    const QString small = temp.file(QStringLiteral("small.png"));
    const QString same = temp.file(QStringLiteral("same.png"));
    const QString large = temp.file(QStringLiteral("large.png"));
    QImage(40, 30, QImage::Format_Grayscale8).save(small);
    QImage(40, 30, QImage::Format_Grayscale8).save(same);
    QImage(50, 30, QImage::Format_Grayscale8).save(large);
    image.ImageFile = small;
    ASSERT_TRUE(LoadImagePicture(image));
    TCameraRecord camera;
    image.Camera = &camera;
    // A missing file is refused, and the old file name stays.
    EXPECT_FALSE(ReplaceImageFile(image, temp.file(QStringLiteral("missing.png"))));
    EXPECT_EQ(image.ImageFile, small);
    // A file of the same size, 40 x 30, keeps the camera.
    EXPECT_TRUE(ReplaceImageFile(image, same));
    EXPECT_EQ(image.Camera, &camera);
    // A width of 50 instead of 40 reloads the picture and drops the camera.
    EXPECT_TRUE(ReplaceImageFile(image, large));
    EXPECT_EQ(image.ImageFile, large);
    EXPECT_EQ(image.Picture->Width(), 50);
    EXPECT_EQ(image.Camera, nullptr);
}

TEST_F(AssignmentRulesTest, ListFollowsTheRowOrder)
{
    const std::vector<TImageRecord*> images = AddImages({1, 2, 3, 4});
    // Images named in the row order come first in that order; image 3, not named, follows at the
    // end: {4, 2, 1, 3}.
    ReorderImageList(ProjectImages, {images[3], images[1], images[0]});
    EXPECT_EQ(Numbers(), (std::vector<int>{4, 2, 1, 3}));
    // Lookup by number still finds image 3 after reordering.
    EXPECT_EQ(GetImageRecord(ProjectImages, 3), images[2]);
}

}  // namespace
