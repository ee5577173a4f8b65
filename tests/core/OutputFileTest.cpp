// The shared output file: the whole new file or the whole old one, the old file's permissions kept,
// no temporary left behind, and every refusal and failure told with its status and the file's name.

#include <gtest/gtest.h>

#include "OutputFile.h"
#include "SaveTransaction.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

QStringList outputFileEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

TEST(OutputFile, ReplacesTheWholeFileKeepingItsPermissions)
{
    TempFolder folder;
    const QString target = folder.file(QStringLiteral("report.txt"));
    ASSERT_TRUE(folder.write(QStringLiteral("report.txt"), "old content"));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    EXPECT_EQ(WriteOutputFile(target, QByteArray("new")), 0);
    EXPECT_EQ(folder.read(QStringLiteral("report.txt")), QByteArray("new"));
    struct stat s {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0640u);
    EXPECT_EQ(outputFileEntries(folder.path()), QStringList{QStringLiteral("report.txt")});

    // Appending starts from the old content.
    TOutputFile file;
    ASSERT_EQ(file.Open(target, true), 0);
    file.Device()->write(" and more");
    EXPECT_EQ(file.Commit(), 0);
    EXPECT_EQ(folder.read(QStringLiteral("report.txt")), QByteArray("new and more"));
}

TEST(OutputFile, AFailureAtAnyStepKeepsTheOldFileAndSaysWhich)
{
    TempFolder folder;
    const QString target = folder.file(QStringLiteral("data.txt"));
    for (const char* failing : {"create", "write", "rename"}) {
        SCOPED_TRACE(failing);
        ASSERT_TRUE(folder.write(QStringLiteral("data.txt"), "old"));
        SetSaveFaultHook([&](const char* step, const QString&) {
            return QLatin1String(step) == QLatin1String(failing) ? int(tsWriteError) : 0;
        });
        QString message;
        EXPECT_EQ(WriteOutputFile(target, QByteArray("new"), &message), tsWriteError);
        SetSaveFaultHook(nullptr);
        EXPECT_TRUE(message.contains(QStringLiteral("data.txt"))) << message.toStdString();
        EXPECT_EQ(folder.read(QStringLiteral("data.txt")), QByteArray("old"));
        EXPECT_EQ(outputFileEntries(folder.path()), QStringList{QStringLiteral("data.txt")});
    }
    // The writer's own failure commits nothing either.
    EXPECT_EQ(WriteOutputFile(target, [](QIODevice& device) { device.write("half"); return 101; }), 101);
    EXPECT_EQ(folder.read(QStringLiteral("data.txt")), QByteArray("old"));
    EXPECT_EQ(outputFileEntries(folder.path()), QStringList{QStringLiteral("data.txt")});
}

TEST(OutputFile, RefusalsGiveTheirStatusAndReason)
{
    TempFolder folder;
    TempFolder outside;
    ASSERT_TRUE(QFile::link(outside.file(QStringLiteral("x")), folder.file(QStringLiteral("link.txt"))));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    struct Case {
        const char* name;
        int status;
        const char* reason;
    } const cases[] = {
        {"link.txt", 5, "symbolic link"},
        {"sub", 5, "folder"},
        {"missing/file.txt", 3, "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString message;
        EXPECT_EQ(WriteOutputFile(folder.file(QLatin1String(c.name)), QByteArray("x"), &message), c.status);
        EXPECT_TRUE(message.contains(QLatin1String(c.reason))) << message.toStdString();
    }
    EXPECT_EQ(outputFileEntries(outside.path()), QStringList());
}
