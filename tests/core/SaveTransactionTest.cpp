// The save transaction on its own: text writers write into it, appends build on what the save
// already wrote, and the journal of an interrupted save is rolled forward only within its folder.

#include "SaveTransaction.h"

#include "TestSupport.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

QString journalPath(const TempFolder& folder, const QString& name)
{
    return folder.file(SaveTemporaryPrefix(name) + QStringLiteral("journal"));
}

QString temporaryPath(const TempFolder& folder, const QString& name, const QString& target)
{
    return folder.file(SaveTemporaryPrefix(name) + QStringLiteral("f.") + target);
}

int writeText(const QString& file, int mode, const QString& line)
{
    TTextFile text;
    if (const int st = text.Open(file, mode))
        return st;
    text.WriteLine(line);
    return text.Commit();
}

}  // namespace

TEST(SaveTransactionTest, FilesAppearOnlyAtTheCommitAndAppendsBuildOnTheSave)
{
    TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("a.txt"), "old a\r\n"));
    {
        TSaveTransaction save(folder.path(), QStringLiteral("p"));
        const TSaveScope scope(&save);
        EXPECT_EQ(writeText(folder.file(QStringLiteral("a.txt")), tmRewrite, QStringLiteral("new a")), 0);
        // Not on the disk yet, but an append finds what the save wrote.
        EXPECT_EQ(writeText(folder.file(QStringLiteral("b.txt")), tmRewrite, QStringLiteral("b 1")), 0);
        EXPECT_TRUE(WrittenFileExists(folder.file(QStringLiteral("b.txt"))));
        EXPECT_EQ(writeText(folder.file(QStringLiteral("b.txt")), tmAppend, QStringLiteral("b 2")), 0);
        EXPECT_EQ(writeText(folder.file(QStringLiteral("c.txt")), tmAppend, QStringLiteral("c")), tsFileNotFound);
        EXPECT_EQ(folder.read(QStringLiteral("a.txt")), QByteArray("old a\r\n"));
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("b.txt"))));
        EXPECT_EQ(save.Commit(), 0);
    }
    EXPECT_EQ(folder.read(QStringLiteral("a.txt")), QByteArray("new a\r\n"));
    EXPECT_EQ(folder.read(QStringLiteral("b.txt")), QByteArray("b 1\r\nb 2\r\n"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // Abandoned: nothing changes, no temporary stays, and the log is no part of the save.
    LogFileName = folder.file(QStringLiteral("log.txt"));
    {
        TSaveTransaction save(folder.path(), QStringLiteral("p"));
        const TSaveScope scope(&save);
        EXPECT_EQ(writeText(folder.file(QStringLiteral("a.txt")), tmRewrite, QStringLiteral("lost")), 0);
        StartLogFile(QStringLiteral("logged"), true);
    }
    LogFileName.clear();
    EXPECT_EQ(folder.read(QStringLiteral("a.txt")), QByteArray("new a\r\n"));
    EXPECT_TRUE(folder.read(QStringLiteral("log.txt")).contains("logged"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(SaveTransactionTest, JournalIsRolledForwardOnlyInsideItsFolder)
{
    TempFolder outside;
    ASSERT_TRUE(outside.write(QStringLiteral("victim.txt"), "keep\n"));
    struct Case {
        const char* entry;
        bool valid;
    };
    const Case cases[] = {
        {"target.txt", true},
        {"sub/target.txt", true},
        {"../target.txt", false},
        {"sub/../../target.txt", false},
        {"a/b/target.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        TempFolder folder;
        QDir(folder.path()).mkdir(QStringLiteral("sub"));
        const QString entry = QLatin1String(c.entry);
        const QString target = folder.file(entry);
        const QString temporary = QFileInfo(target).path() + QLatin1Char('/') + SaveTemporaryPrefix(QStringLiteral("p")) +
                                  QStringLiteral("f.") + QFileInfo(target).fileName();
        QDir().mkpath(QFileInfo(temporary).path());
        QFile file(temporary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new\n");
        file.close();
        ASSERT_TRUE(folder.write(QFileInfo(journalPath(folder, QStringLiteral("p"))).fileName(),
                                 "Tevo save journal 1\n" + entry.toUtf8() + "\nend\n"));
        EXPECT_EQ(RecoverSave(folder.path(), QStringLiteral("p")), 0);
        EXPECT_FALSE(QFile::exists(journalPath(folder, QStringLiteral("p"))));
        if (c.valid) {
            EXPECT_EQ(folder.read(entry), QByteArray("new\n"));
            EXPECT_FALSE(QFile::exists(temporary));
        }
        EXPECT_EQ(outside.read(QStringLiteral("victim.txt")), QByteArray("keep\n"));
        EXPECT_FALSE(QFile::exists(QFileInfo(folder.path()).path() + QStringLiteral("/target.txt")));
        QFile::remove(temporary);
    }

    // A journal cut short is no commit: its temporaries go, the targets stay.
    TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("target.txt"), "old\n"));
    ASSERT_TRUE(folder.write(QFileInfo(temporaryPath(folder, QStringLiteral("p"), QStringLiteral("target.txt"))).fileName(), "new\n"));
    ASSERT_TRUE(folder.write(QFileInfo(journalPath(folder, QStringLiteral("p"))).fileName(), "Tevo save journal 1\ntarget.txt\n"));
    EXPECT_EQ(RecoverSave(folder.path(), QStringLiteral("p")), 0);
    EXPECT_EQ(folder.read(QStringLiteral("target.txt")), QByteArray("old\n"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("target.txt")});
}
