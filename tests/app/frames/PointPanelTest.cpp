/*
 * Tests the point panel's helper functions without opening a window: selecting image and object
 * points by number and navigation step, the panel heights that switch between layouts, chip scale
 * and mode numbers, finding a point's chips in a point image list, and exporting chips to files.
 * Each test builds small lists with the local helpers or the point makers. It then checks the
 * returned number together with the out parameters and the list's Selected field, which the
 * selection functions update only when they find a point.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "ImagePoints.h"
#include "ObjectPoints.h"
#include "PointImages.h"
#include "PointMakers.h"
#include "PointPanel.h"
#include "TestSupport.h"
#include "TmcmImage.h"

namespace {

// Numbers go in in the order given. Each number n becomes a point whose point number is n and
// whose X is n * 10, which lets the navigation test check that the right record was copied out.
TCoordinateListXY imageList(std::initializer_list<int> numbers)
{
    TCoordinateListXY list;
    for (int n : numbers)
        AddPointXY(list, ImagePointAt(n * 10.0, n, n));
    return list;
}

// A 4 x 4 RGB chip in which only pixel (0, 0) is set, so chips added from different colours can be
// told apart.
std::unique_ptr<TmcmImage> chip(std::uint32_t colour)
{
    auto picture = std::make_unique<TmcmImage>(4, 4, IF_RGB24);
    picture->SetPixel(0, 0, colour);
    return picture;
}

}  // namespace

TEST(PointPanelNavigation, ImagePointsStepThroughTheList)
{
    // Entries 5, 7 and 9 sit at indices 0, 1 and 2.
    TCoordinateListXY list = imageList({5, 7, 9});
    // From 7: Next 9, Next stays 9, then from 5 Previous stays 5, Last 9, First 5, Given 8 unchanged.
    struct Case { int from; int navigation; int expected; int index; };
    // Each row is a start number, a navigation, the number expected back and the list index
    // expected back, where -1 means nothing was selected. A start number that is not in the list
    // returns unchanged for Given, Previous and First (8, -3), but Next from it goes to the first
    // entry: 8 gives 5 at index 0.
    const Case cases[] = {
        {7, NavigateNext, 9, 2},   {9, NavigateNext, 9, 2},   {5, NavigatePrevious, 5, 0},
        {5, NavigateLast, 9, 2},   {9, NavigateFirst, 5, 0},  {8, NavigateGiven, 8, -1},
        {7, NavigateGiven, 7, 1},  {9, NavigatePrevious, 7, 1}, {-3, NavigateFirst, -3, -1},
        {8, NavigateNext, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " nav " << c.navigation);
        // Selected is reset before each case so that a miss can be shown to leave it alone.
        list.Selected = 1;
        ImagePointRecord point;
        // Sentinel number: it survives only if the function did not write the record.
        point.PointNumber = -99;
        int index = 0;
        EXPECT_EQ(SelectPanelPointXY(&list, c.from, c.navigation, point, index), c.expected);
        EXPECT_EQ(index, c.index);
        // A found point is copied into the record, and list.Selected moves to its index.
        if (c.index >= 0) {
            EXPECT_EQ(point.PointNumber, c.expected);
            EXPECT_EQ(point.X, c.expected * 10.0);
            EXPECT_EQ(list.Selected, c.index);
        } else {
            EXPECT_EQ(point.PointNumber, -99);  // nothing shown changes
            EXPECT_EQ(list.Selected, 1);
        }
    }
    TCoordinateListXY empty;
    ImagePointRecord point;
    int index = 0;
    // An empty list and a null list behave like a miss: the start number comes back and index is
    // -1.
    EXPECT_EQ(SelectPanelPointXY(&empty, 4, NavigateFirst, point, index), 4);
    EXPECT_EQ(SelectPanelPointXY(nullptr, 4, NavigateFirst, point, index), 4);
    EXPECT_EQ(index, -1);
}

TEST(PointPanelNavigation, ObjectPointsStartAtOneAndDoNotStepFromAnAbsentNumberBackwards)
{
    TCoordinateListXYZ list;
    for (int n : {1, 4, 12})
        AddPointXYZ(list, ObjectPointAt(n, 2 * n, 3 * n, n));
    ObjectPointRecord point;
    int index = 0;
    EXPECT_EQ(SelectPanelPointXYZ(&list, 1, NavigateGiven, point, index), 1);
    EXPECT_EQ(point.Z, 3.0);
    // Next from 4 (index 1) reaches 12 at index 2.
    EXPECT_EQ(SelectPanelPointXYZ(&list, 4, NavigateNext, point, index), 12);
    EXPECT_EQ(list.Selected, 2);
    EXPECT_EQ(SelectPanelPointXYZ(&list, 7, NavigatePrevious, point, index), 7);
    EXPECT_EQ(index, -1);
    // As with image points, Next from the absent 7 starts at the first entry, 1.
    EXPECT_EQ(SelectPanelPointXYZ(&list, 7, NavigateNext, point, index), 1);
    TCoordinateListXYZ empty;
    EXPECT_EQ(SelectPanelPointXYZ(&empty, 1, NavigateGiven, point, index), 1);
    EXPECT_EQ(index, -1);
}

TEST(PointPanelLayout, HeightsModesAndChipScale)
{
    // 101 -> point images 301 -> coordinates 101; and the other ways round.
    EXPECT_EQ(PanelHeightAfterImages(101), 301);
    // Coordinates toggle 101 and 171, and from 301 they return to 101. Images toggle 171 and 301,
    // and from 101 they go to 301.
    EXPECT_EQ(PanelHeightAfterCoordinates(301), 101);
    EXPECT_EQ(PanelHeightAfterCoordinates(101), 171);
    EXPECT_EQ(PanelHeightAfterCoordinates(171), 101);
    EXPECT_EQ(PanelHeightAfterImages(171), 301);
    EXPECT_EQ(PanelHeightAfterImages(301), 171);
    // The three values fit ChipScale(n) = n / 10.
    EXPECT_DOUBLE_EQ(ChipScale(10), 1.0);
    EXPECT_DOUBLE_EQ(ChipScale(1), 0.1);
    EXPECT_DOUBLE_EQ(ChipScale(5), 0.5);
    EXPECT_EQ(CatchPointMode(PanelImagePoint), 30);
    EXPECT_EQ(CatchPointMode(PanelObjectPoint), 25);
    EXPECT_EQ(ChipCuttingMode(PanelImagePoint), 36);
    EXPECT_EQ(ChipCuttingMode(PanelObjectPoint), 35);
}

TEST(PointPanelChips, ThePicturesOfAPointAndTheOneToDelete)
{
    // List entries: 0 and 2 and 3 belong to point 12, entry 1 to point 3.
    TPointImageList list;
    AddPointImage(list, 12, chip(1), false);
    AddPointImage(list, 3, chip(2), false);
    AddPointImage(list, 12, chip(3), false);
    AddPointImage(list, 12, chip(4), false);
    // Entries are returned in list order; an unknown number or a null list gives an empty vector.
    EXPECT_EQ(ChipEntries(&list, 12), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(ChipEntries(&list, 5), std::vector<int>{});
    EXPECT_EQ(ChipEntries(nullptr, 5), std::vector<int>{});
    // Shown is the third; Previous twice reaches the first, whose list entry is 0.
    EXPECT_EQ(ChipEntryOfPicture(&list, 12, 0), 0);
    // The third picture of point 12 is list entry 3; there is no fourth, so -1 comes back.
    EXPECT_EQ(ChipEntryOfPicture(&list, 12, 2), 3);
    EXPECT_EQ(ChipEntryOfPicture(&list, 12, 3), -1);
    EXPECT_EQ(ChipEntryOfPicture(&list, 3, 0), 1);
}

TEST(PointPanelChips, ExportedChipsStayInTheChosenFolder)
{
    TempFolder folder;
    const QString out = folder.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    // Names with parent steps, both kinds of slash, a drive prefix and a tab; each must give a
    // file directly in out whose name starts with "O=".
    for (const char* object : {"../x", "..", "a/b\\c", "C:evil", "tab\there", "Objekt 1"}) {
        SCOPED_TRACE(object);
        const QString path = ChipFilePath(out, QString::fromUtf8(object), QStringLiteral("12"), QStringLiteral("1"));
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(out).absolutePath());
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("O=")));
    }
    EXPECT_EQ(ChipFilePath(out, QStringLiteral("Objekt 1"), QStringLiteral("7"), QStringLiteral("2")),
              QDir(out).absoluteFilePath(QStringLiteral("O=Objekt 1 P=7 I=2.jpg")));

    TPointImageList list;
    AddPointImage(list, 12, chip(0x0000FF), false);
    AddPointImage(list, 12, chip(0x00FF00), false);
    AddPointImage(list, 3, chip(0xFF0000), false);
    int written = 0;
    ASSERT_EQ(ExportPointImages(list, QStringLiteral("../x"), true, out, written), 0);
    EXPECT_EQ(written, 3);
    const QStringList files = QDir(out).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{"O=___x P=12 I=1.jpg", "O=___x P=12 I=2.jpg", "O=___x P=3 I=3.jpg"}));
    // Nothing is written next to out, where an unsanitised "../x" would have put it.
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("x P=12 I=1.jpg"))));
    // An image's chips: the image number and "1".
    TPointImageList imageChips;
    AddPointImage(imageChips, 5, chip(1), true);
    ASSERT_EQ(ExportPointImages(imageChips, QStringLiteral("17"), false, out, written), 0);
    EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("O=17 P=5 I=1.jpg"))));
    // Nothing to write is no failure.
    TPointImageList none;
    // written still held 1 from the previous export; it is reset to 0 even though nothing is
    // written.
    EXPECT_EQ(ExportPointImages(none, QStringLiteral("x"), true, out, written), 0);
    EXPECT_EQ(written, 0);
}
