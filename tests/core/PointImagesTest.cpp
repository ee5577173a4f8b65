/*
 * Exercises the keyed list of point image chips: adding with and without replacement, deleting by
 * index, loading a chip from a file for a point number, and saving a chip either under a generated
 * name below the report folder or under a caller's path. Each test resets the shared program state
 * before and after, and works inside its own temporary folder.
 */
#include <gtest/gtest.h>

#include "PointImages.h"
#include "ProgramState.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Makes a solid RGB chip 8 pixels high, whose width identifies it in the list checks.
std::unique_ptr<TmcmImage> chip(int width, uint32_t colour = 0x808080)
{
    auto picture = std::make_unique<TmcmImage>(width, 8, IF_RGB24);
    picture->Fill(colour);
    return picture;
}

class PointImages : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
    TempFolder folder;
};

}  // namespace

TEST_F(PointImages, AddKeepsDuplicatesUnlessReplacing)
{
    TPointImageList list;
    AddPointImage(list, 5, chip(10), false);
    AddPointImage(list, 7, chip(11), false);
    AddPointImage(list, 5, chip(12), false);
    // A null chip is not added, so the count stays at three.
    AddPointImage(list, 9, nullptr, false);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Key(2), QStringLiteral("5"));

    AddPointImage(list, 5, chip(13), true);  // the first chip of 5 goes, the new one is appended
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Key(0), QStringLiteral("7"));
    // The older chip of 5 that survives keeps its place, so the widths read 12 then 13.
    EXPECT_EQ(list.Object(1)->Width(), 12);
    EXPECT_EQ(list.Object(2)->Width(), 13);

    DeletePointImage(list, 10);  // ignored
    DeletePointImage(list, 0);
    EXPECT_EQ(list.Count(), 2);
    ClearPointImages(list);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(PointImages, LoadNeedsAPositiveNumberAndAReadableFile)
{
    auto picture = chip(6);
    const QString good = folder.file(QStringLiteral("chip.png"));
    ASSERT_EQ(picture->SaveToFile(good), 0);
    ASSERT_TRUE(folder.write(QStringLiteral("bad.png"), QByteArray("nope")));
    const TPointImageList list;
    struct Case {
        int number;
        QString file;
        bool loads;
    };
    // Only a positive number with an existing, decodable file loads; zero, negative, missing,
    // non-image and empty names all give null.
    const Case cases[] = {
        {1, good, true},
        {0, good, false},
        {-3, good, false},
        {1, folder.file(QStringLiteral("none.png")), false},
        {1, folder.file(QStringLiteral("bad.png")), false},
        {1, QString(), false},
    };
    for (const Case& c : cases) {
        const auto loaded = LoadPointImage(list, c.number, c.file);
        EXPECT_EQ(loaded != nullptr, c.loads) << c.number << " " << c.file.toStdString();
        if (loaded)
            EXPECT_EQ(loaded->Width(), 6);
    }
}

TEST_F(PointImages, SaveWithoutNameGoesBelowTheProjectFolderWithSafeNames)
{
    ReportFolder = folder.path() + QLatin1Char('/');
    const TPointImageList list;
    auto picture = chip(16, 0x204060);
    // The generated name is "O=... P=... I=....jpg" in a PointImages subfolder, and path
    // separators in its parts become "_", so "Wall/North" turns into "Wall_North". The chip is
    // switched to JPEG at quality 100 for the write.
    EXPECT_EQ(SavePointImage(list, QStringLiteral("Wall/North"), QStringLiteral("12"), QStringLiteral("..\\3"),
                             picture.get(), QString()),
              0);
    EXPECT_EQ(picture->Compression(), CP_JPEG);
    EXPECT_EQ(picture->Quality(), 100);
    const QString expected = folder.file(QStringLiteral("PointImages/O=Wall_North P=12 I=_._3.jpg"));
    ASSERT_TRUE(QFileInfo::exists(expected));
    EXPECT_EQ(QDir(folder.file(QStringLiteral("PointImages"))).entryList(QDir::Files).size(), 1);
    TmcmImage back;
    ASSERT_EQ(back.LoadFromFile(expected), 0);
    EXPECT_EQ(back.Width(), 16);

    // A name given by the caller is used as it is; its folder is made.
    const QString named = folder.file(QStringLiteral("export/deep/chip 1.jpg"));
    EXPECT_EQ(SavePointImage(list, QString(), QString(), QString(), picture.get(), named), 0);
    EXPECT_TRUE(QFileInfo::exists(named));

    EXPECT_EQ(SavePointImage(list, QString(), QString(), QString(), nullptr, named), -1);
}
