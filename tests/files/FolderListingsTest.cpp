#include "FolderListings.h"

#include "FileTestHosts.h"
#include "ParameterFile.h"
#include "ProgramState.h"
#include "ProjectImageBlocks.h"
#include "ProjectScan.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class FolderListingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("sub/deeper")));
        for (const char* name : {"photo.jpg", "Mixed.JPG", "sub/inner.jpg", "sub/deeper/deep.jpg", ".hidden.jpg"})
            ASSERT_TRUE(WriteLines(folder.file(QLatin1String(name)), {QStringLiteral("x")}));
        ASSERT_TRUE(QFile::link(folder.file(QStringLiteral("photo.jpg")), folder.file(QStringLiteral("link.jpg"))));
        ASSERT_TRUE(QFile::link(folder.file(QStringLiteral("nowhere.jpg")), folder.file(QStringLiteral("dangling.jpg"))));
    }
    void TearDown() override { ResetProgramState(); }

    QString at(const char* relative) const { return folder.file(QLatin1String(relative)); }

    TempFolder folder;
};

}  // namespace

// Every answer is the file system's own, whether the folder is asked file by file or listed.
TEST_F(FolderListingsTest, AnswersAsTheFileSystemDoes)
{
    const QString paths[] = {
        at("photo.jpg"), at("gone.jpg"), at("sub/inner.jpg"), at("sub/gone.jpg"), at("sub/deeper/deep.jpg"),
        at("sub"), at("sub/"), at("sub/deeper/../inner.jpg"), at("sub/./inner.jpg"), at("missing/photo.jpg"),
        at("photo.jpg/x"), at("mixed.jpg"), at("MIXED.JPG"), at("Mixed.JPG"), at("PHOTO.JPG"), at(".hidden.jpg"),
        at("link.jpg"), at("dangling.jpg"), at("C:\\Photos\\photo.jpg"), at("."), at(".."), QString(),
        QStringLiteral("/"), QStringLiteral("relative-nowhere.jpg"),
    };
    for (int directLookups : {0, 3, 1000}) {
        TFolderListings listings(directLookups);
        for (int pass = 0; pass < 2; ++pass)
            for (const QString& path : paths)
                EXPECT_EQ(listings.Exists(path), QFileInfo::exists(path))
                    << path.toStdString() << " direct " << directLookups << " pass " << pass;
    }
}

// The project reader looks for many pictures through the listings: found ones get their full path,
// missing ones keep their name and are reported when the image is completed.
TEST_F(FolderListingsTest, ImageBlocksFindTheSamePicturesAsFileByFile)
{
    const QStringList names = {QStringLiteral("photo.jpg"), QStringLiteral("gone.jpg"), QStringLiteral("sub/inner.jpg"),
                               QStringLiteral("sub/gone.jpg"), QStringLiteral("mixed.jpg"), QStringLiteral("Mixed.JPG"),
                               QStringLiteral("D:\\old\\photo.jpg"), QStringLiteral("sub\\deeper\\deep.jpg")};
    QStringList lines;
    const int count = 40;  // more than a folder is asked file by file
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("#") << QStringLiteral("ImageNumber=%1").arg(i)
              << QStringLiteral("ImageFile=") + names[(i - 1) % names.size()];
    const QString path = folder.file(QStringLiteral("blocks.tvj"));
    ASSERT_TRUE(WriteLines(path, lines));

    auto read = [&](TFolderListings* listings) {
        ResetProgramState();
        TTextFile f;
        EXPECT_EQ(f.Open(path, tmRead), 0);
        TParameterReader reader(f);
        int status = 0;
        TImageRecord* image = nullptr;
        QString line;
        while (reader.ReadRawLine(line))
            ReadImageKeyword(reader, line, 0, status, image, false, 0, folder.path(), listings);
        EXPECT_EQ(status, 0);
        QStringList files;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            files << ProjectImages.Object(i)->ImageFile;
        return files;
    };
    const QStringList oneByOne = read(nullptr);
    TFolderListings listings;
    const QStringList listed = read(&listings);
    ASSERT_EQ(listed.size(), count);
    EXPECT_EQ(listed, oneByOne);
    EXPECT_EQ(listed[0], at("photo.jpg"));
    EXPECT_EQ(listed[1], at("gone.jpg"));  // missing: the name is kept
    EXPECT_EQ(listed[2], at("sub/inner.jpg"));
    EXPECT_EQ(listed[6], at("photo.jpg"));  // a foreign path found beside the project

    // A later block names the missing "sub/gone.jpg" again: it is reported when the image is completed.
    ASSERT_EQ(listed[count - 1 - 4], at("sub/gone.jpg"));
    int flags = 0;
    LoadProjectImage(count - 1 - 4, false, true, flags, true);
    EXPECT_EQ(flags, ProjectImageFileMissing);
    EXPECT_EQ(ProjectImages.Object(count - 1 - 4)->ImageFile, at("sub/gone.jpg"));
    flags = 0;
    LoadProjectImage(2, false, true, flags, true);
    EXPECT_EQ(flags, 0);
}
