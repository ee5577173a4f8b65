/*
 * Tests the light readers of a project file. ScanProject lists image numbers, counts images and
 * estimates memory. ReadProjectSummary fills the counts, file list and description of a
 * TProjectParameters. ReadProjectImages imports one image record, and LoadProjectImage completes
 * images already in ProjectImages. The fixture writes its lines to one temporary file per test,
 * and each check reads that file back. The tests also set globals such as
 * ApplicationSettings.LoadWindows, ProjectImages and CurrentImage, so ResetEverything runs around
 * each test.
 */
#include "ProjectScan.h"

#include "Bodies.h"
#include "FakeServices.h"
#include "FileTestHosts.h"
#include "ImageCoordinateFile.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "Settings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <limits>

namespace {

class ProjectScanTest : public ::testing::Test {
protected:
    // Running the reset before and after keeps a failed test's global images or loading mode from
    // reaching the next test.
    void SetUp() override { ResetEverything(); }
    void TearDown() override { ResetEverything(); }

    // A project file of image blocks: number, width, height and optionally colour and mode.
    QString blocks(const QStringList& lines)
    {
        // Every call writes the same scan.tvj, so a scan reads only the lines of the latest call.
        const QString path = folder.file(QStringLiteral("scan.tvj"));
        EXPECT_TRUE(WriteLines(path, lines));
        return path;
    }
    // A colour of 0 or a negative mode leaves that line out. For example, block(5, 100, 50, 7)
    // gives "#", ImageNumber=5, ImageWidth=100, ImageHeight=50 and ImageColor=7.
    static QStringList block(int number, int width, int height, int color = 0, int mode = -1)
    {
        QStringList lines = {QStringLiteral("#"), QStringLiteral("ImageNumber=%1").arg(number),
                             QStringLiteral("ImageWidth=%1").arg(width), QStringLiteral("ImageHeight=%1").arg(height)};
        if (color)
            lines << QStringLiteral("ImageColor=%1").arg(color);
        if (mode >= 0)
            lines << QStringLiteral("ImageMode=%1").arg(mode);
        return lines;
    }

    TempFolder folder;
    FakeServices services;
};

}  // namespace

TEST_F(ProjectScanTest, ImageBlocksAreListedCountedAndTheirMemorySummedIn64Bits)
{
    QStringList lines;
    // Number 5 appears twice, so the list holds two distinct numbers while the count is three.
    lines << block(5, 20000, 20000) << block(7, 20000, 20000, 3) << block(5, 100, 50, 7);
    const QString path = blocks(lines);
    int count = -1, status = -1;
    std::int64_t memory = -1;
    // The expected sum below counts every image twice in loading mode 0. A block without a colour
    // line weighs 3 bytes per pixel like colour 7, and colour 3 weighs 1.
    ApplicationSettings.LoadWindows = 0;
    auto list = ScanProject(path, QString(), count, status, memory);
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (QStringList{QStringLiteral("5"), QStringLiteral("7")}));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(status, 0);
    const std::int64_t big = 20000LL * 20000;
    // Here big is 400,000,000, so the first term alone is 2,400,000,000, past the 32-bit limit.
    // The total is 2,400,000,000 + 800,000,000 + 30,000 = 3,200,030,000.
    EXPECT_EQ(memory, 2 * big * 3 + 2 * big * 1 + 2 * 100 * 50 * 3);

    // Every "ImageNumber" line counts an image, also one that repeats the line before it.
    list = ScanProject(blocks({QStringLiteral("ImageNumber=5"), QStringLiteral("ImageNumber=5"),
                               QStringLiteral("ImageWidth=10"), QStringLiteral("ImageHeight=10")}),
                       QString(), count, status, memory);
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, QStringList{QStringLiteral("5")});
    // Two ImageNumber lines are counted, but the list still holds one distinct number.
    EXPECT_EQ(count, 2);

    // Loading mode 2 counts pictures loaded without window once, shown ones twice, others not.
    lines.clear();
    lines << block(1, 10, 10, 7, 1) << block(2, 10, 10, 7, 2) << block(3, 10, 10, 7, 0);
    ApplicationSettings.LoadWindows = 2;
    ScanProject(blocks(lines), QString(), count, status, memory);
    // Each 10 by 10 block weighs 300 at 3 bytes per pixel: mode 1 adds it once, mode 2 twice and
    // mode 0 nothing.
    EXPECT_EQ(memory, 300 + 600);

    // Sizes beyond any picture neither wrap round to a small or negative estimate.
    ApplicationSettings.LoadWindows = 0;
    // (2^31-1)^2 * 2 * 3 overflows 64 bits, so the first case needs each product clamped. The
    // second case has two images of about 2^63 - 2^33 each, and each fits alone. Only their sum
    // overflows, so the sum must clamp too.
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    for (const QStringList& huge : {block(1, 2147483647, 2147483647, 7),
                                    block(1, 2147483647, 2147483647, 3) + block(2, 2147483647, 2147483647, 3)}) {
        ScanProject(blocks(huge), QString(), count, status, memory);
        EXPECT_EQ(memory, most);
    }
}

TEST_F(ProjectScanTest, SearchTextAndMissingFile)
{
    const QString path = blocks({QStringLiteral("ImageFile=/a/Photo1.jpg"), QStringLiteral("# photo in a comment"),
                                 QStringLiteral("ImageFile=/a/photo2.jpg"), QStringLiteral("Camera=x")});
    int count = -1, status = -1;
    std::int64_t memory = -1;
    auto list = ScanProject(path, QStringLiteral("PHOTO"), count, status, memory);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isEmpty());
    EXPECT_EQ(status, 2);
    // A missing file gives no list and sets all three outputs to 0, so the earlier values do not
    // survive.
    EXPECT_FALSE(ScanProject(folder.file(QStringLiteral("none.tvj")), QString(), count, status, memory));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(memory, 0);
}

TEST_F(ProjectScanTest, SummaryOfAProject)
{
    // Description=2 takes the next two lines verbatim, so "Cameras=9" becomes description text.
    // The camera count comes from the later Cameras=2.
    const QString path = blocks({QStringLiteral("Description=2"), QStringLiteral("first"), QStringLiteral("Cameras=9"),
                                 QStringLiteral("Cameras=2"), QStringLiteral("ImageNumber=1"),
                                 QStringLiteral("ImageFile=/x/a.jpg"), QStringLiteral("ImageNumber=2"),
                                 QStringLiteral("ImageFile=/x/b.jpg")});
    TProjectParameters project;
    ASSERT_EQ(ReadProjectSummary(path, project), 0);
    EXPECT_EQ(project.CameraCount, 2);
    EXPECT_EQ(project.ImageCount, 2);
    ASSERT_TRUE(project.ImageFiles);
    EXPECT_EQ(*project.ImageFiles, (QStringList{QStringLiteral("/x/a.jpg"), QStringLiteral("/x/b.jpg")}));
    ASSERT_TRUE(project.Description);
    EXPECT_EQ(*project.Description, (QStringList{QStringLiteral("first"), QStringLiteral("Cameras=9")}));
    // The same parameters are read a second time. The description grows to four lines, while the
    // image files stay at two.
    ASSERT_EQ(ReadProjectSummary(path, project), 0);
    EXPECT_EQ(project.Description->size(), 4);
    EXPECT_EQ(project.ImageFiles->size(), 2);
    EXPECT_EQ(ReadProjectSummary(folder.file(QStringLiteral("none.tvj")), project), tsFileNotFound);
}

// A read that fails after opening (more than a line's worth of binary bytes) ends the scan and the
// summary with the read status, whatever they found before: no list and no counts that look whole.
TEST_F(ProjectScanTest, AReadErrorAfterOpeningEndsTheScanAndTheSummary)
{
    // 2 << 20 is 2 MiB of zero bytes followed by three non-text bytes.
    const QByteArray binary = QByteArray(2 << 20, '\0') + "\x01\x02\xff";
    const QByteArray head = "Cameras=2\r\nImageNumber=1\r\nImageWidth=10\r\nImageHeight=10\r\nImageFile=a.jpg\r\n";
    const QByteArray tail = "\r\nImageNumber=2\r\nImageFile=b.jpg\r\nCameras=5\r\n";
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"binary between the blocks", head + binary + tail},
        {"binary at the end", head + binary},
        {"binary at the start", binary + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(folder.write(QStringLiteral("bad.tvj"), c.text));
        const QString path = folder.file(QStringLiteral("bad.tvj"));
        // The empty search and the search for IMAGEFILE must both end with the read status, even
        // though a match could have been found before the bad bytes.
        for (const QString& search : {QString(), QStringLiteral("IMAGEFILE")}) {
            int count = -1, status = -1;
            std::int64_t memory = -1;
            EXPECT_FALSE(ScanProject(path, search, count, status, memory)) << search.toStdString();
            EXPECT_EQ(status, tsReadError);
            EXPECT_EQ(count, 0);
            EXPECT_EQ(memory, 0);
        }
        TProjectParameters project;
        EXPECT_EQ(ReadProjectSummary(path, project), tsReadError);
    }
}

TEST_F(ProjectScanTest, OneImageImportedFromAnotherProject)
{
    QStringList lines = {QStringLiteral("Version=Tevo 2.5")};
    // Each block is followed by its own StationNumber, so the import of image 7 must pick up 77,
    // not 55.
    lines << block(5, 10, 10) << QStringLiteral("StationNumber=55") << block(7, 30, 20) << QStringLiteral("StationNumber=77");
    const QString path = blocks(lines);
    auto existing = std::make_unique<TImageRecord>();
    existing->ImageNumber = 3;
    // An image numbered 3 already exists, so asking for number 3 forces another number. The
    // existing record makes the expected count two.
    AddImageRecord(ProjectImages, std::move(existing), false);
    int status = -7;
    TImageRecord* image = ReadProjectImages(path, 7, 3, status);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(status, 1006);
    EXPECT_EQ(ProjectImages.Count(), 2);
    EXPECT_EQ(image->StationNumber, 77);
    EXPECT_EQ(image->Orientation.Interior.Sx, 30);
    EXPECT_NE(image->ImageNumber, 3);  // taken: the next free number
    EXPECT_EQ(ReadProjectImages(folder.file(QStringLiteral("none.tvj")), 7, 0, status), nullptr);
    EXPECT_EQ(status, tsFileNotFound);
}

TEST_F(ProjectScanTest, CompletingImagesAfterAProjectWasRead)
{
    // The 40 by 30 picture matches image 1. Image 2 claims 12000 by 9000 for the same file, and
    // image 3 names a file that does not exist.
    QImage picture(40, 30, QImage::Format_RGB888);
    picture.fill(Qt::gray);
    const QString file = folder.file(QStringLiteral("small.png"));
    ASSERT_TRUE(picture.save(file));
    auto add = [&](int number, int sx, int sy, const QString& imageFile, int mode) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        image->ImageFile = imageFile;
        image->ImageMode = static_cast<uint8_t>(mode);
        image->Orientation.Interior.Sx = sx;
        image->Orientation.Interior.Sy = sy;
        AddImageRecord(ProjectImages, std::move(image), false);
    };
    add(1, 40, 30, file, 0);
    add(2, 12000, 9000, file, 0);
    add(3, 40, 30, folder.file(QStringLiteral("gone.png")), 0);
    // Loading mode 1 would give each image a window, but the large image below is loaded without
    // one.
    ApplicationSettings.LoadWindows = 1;

    int flags = 0;
    // Loading image 0 sets its folder from its file path and makes it the current image.
    LoadProjectImage(0, false, false, flags, true);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(services.shownWindows, std::vector<TImageRecord*>{ProjectImages.Object(0)});
    EXPECT_EQ(ProjectImages.Object(0)->ImageFolder, folder.path());
    EXPECT_EQ(CurrentImage, ProjectImages.Object(0));

    // A large image is loaded without a window even in loading mode 1; its size differs.
    LoadProjectImage(1, false, false, flags, true);
    // Flags are only added to, never cleared by LoadProjectImage, so the test resets them before
    // checking a different image.
    EXPECT_EQ(flags, ProjectImageSizeDiffers);
    EXPECT_TRUE(ProjectImages.Object(1)->Picture && !ProjectImages.Object(1)->Picture->IsEmpty());
    EXPECT_EQ(services.shownWindows.size(), 1u);

    flags = 0;
    LoadProjectImage(2, false, false, flags, true);
    EXPECT_EQ(flags, ProjectImageFileMissing);
    // A problem met again sets no further bit.
    LoadProjectImage(2, false, false, flags, true);
    EXPECT_EQ(flags, ProjectImageFileMissing);

    // Without bitmaps the coordinates are still read.
    TCoordinateListXY points;
    ImagePointRecord p;
    SetImagePoint(9, 0, p, 1.5, 2.5);
    AddPointXY(points, p);
    int status = -1;
    // One point numbered 9 is written to p.pho, so the reload can show that coordinates arrive
    // without a bitmap.
    ExportImageCoordinates(folder.file(QStringLiteral("p.pho")), false, false, 0, 1, &points, status);
    ASSERT_EQ(status, 0);
    // Dropping the picture lets the check after the call tell that this argument set loads no
    // bitmap.
    ProjectImages.Object(0)->Picture.reset();
    ProjectImages.Object(0)->ImageCoords = folder.file(QStringLiteral("p.pho"));
    flags = 0;
    LoadProjectImage(0, false, true, flags, false);
    EXPECT_EQ(flags, 0);
    EXPECT_FALSE(ProjectImages.Object(0)->Picture);
    ASSERT_TRUE(ProjectImages.Object(0)->ImagePoints);
    EXPECT_EQ(ProjectImages.Object(0)->ImagePoints->Points.size(), 1u);
}

TEST_F(ProjectScanTest, SummaryCountsTheBodiesOfTheObjectFile)
{
    CurrentUser.RegNumber = QStringLiteral("1");
    for (const char* name : {"First", "Second"}) {
        TBodyRecord* body = ProjectObjects.NewBody(QLatin1String(name));
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
        ObjectPointRecord p;
        SetObjectPoint(1, p, 1.0, 2.0, 3.0);
        AddPointXYZ(*body->Points, p);
    }
    TProjectParameters project;
    const QString path = folder.file(QStringLiteral("objects.tvj"));
    // The written project holds only the two bodies of the global ProjectObjects, so the summary
    // expects two objects and no cameras or images.
    ASSERT_EQ(WriteProjectFile(&project, path, false), 0);
    TProjectParameters summary;
    ASSERT_EQ(ReadProjectSummary(path, summary), 0);
    EXPECT_EQ(summary.ObjectCount, 2);
    EXPECT_EQ(summary.CameraCount, 0);
    EXPECT_EQ(summary.ImageCount, 0);
}
