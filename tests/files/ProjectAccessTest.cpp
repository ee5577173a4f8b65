#include "ProjectAccess.h"

#include "FileTestHosts.h"
#include "ProjectFile.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTime>

namespace {

class ProjectAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        signIn(QStringLiteral("Muster"), QStringLiteral("Erika"), QStringLiteral("12345"));
    }
    void TearDown() override { ResetProgramState(); }

    static void signIn(const QString& name, const QString& firstName, const QString& regNumber)
    {
        CurrentUser.Name = name;
        CurrentUser.FirstName = firstName;
        CurrentUser.RegNumber = regNumber;
        CurrentUser.Info = PackUserIdentity(CurrentUser, AccessKey());
    }
    // A small project file saved now by the signed-in user under the name.
    QString save(const QString& name)
    {
        TProjectParameters project;
        project.FileName = folder.file(QStringLiteral("project.tvj"));
        project.CreationDate = EncodeDateTime(QDate(2024, 3, 5), QTime());
        project.CreationTime = QTime(14, 15, 16).msecsSinceStartOfDay() / 86400000.0;
        const QString path = folder.file(name);
        TTextFile f;
        EXPECT_EQ(f.Open(path, tmRewrite), 0);
        f.WriteLine(QStringLiteral("# Tevo Student 2.5"));
        f.WriteLine(QStringLiteral("Version=Tevo 2.5"));
        WriteAccessLines(f, project, path);
        EXPECT_EQ(f.Commit(), 0);
        return path;
    }

    TempFolder folder;
};

}  // namespace

TEST_F(ProjectAccessTest, OwnerOpensOtherUsersAreRefused)
{
    const QString path = save(QStringLiteral("project.tvj"));
    EXPECT_EQ(CheckProjectAccess(path, false), 0);
    signIn(QStringLiteral(" muster "), QStringLiteral("ERIKA"), QStringLiteral("12345 "));
    EXPECT_EQ(CheckProjectAccess(path, false), 0);
    signIn(QStringLiteral("Muster"), QStringLiteral("Erika"), QStringLiteral("54321"));
    EXPECT_EQ(CheckProjectAccess(path, false), AccessRefused);
    EXPECT_EQ(CheckProjectAccess(path, true), 0);  // already validated: not opened
    EXPECT_EQ(CheckProjectAccess(folder.file(QStringLiteral("missing.tvj")), false), tsFileNotFound);
}

TEST_F(ProjectAccessTest, CopiesUnderAnotherNameAndFilesWithoutAccessLines)
{
    const QString path = save(QStringLiteral("project.tvj"));
    const QString renamed = folder.file(QStringLiteral("other.tvj"));
    ASSERT_TRUE(QFile::copy(path, renamed));
    EXPECT_EQ(CheckProjectAccess(renamed, false), AccessRefused);
    const QString upper = folder.file(QStringLiteral("PROJECT.tvj"));
    ASSERT_TRUE(QFile::copy(path, upper));
    EXPECT_EQ(CheckProjectAccess(upper, false), AccessRefused);

    // Every project file ends with its access lines: one without them is damaged, not opened.
    const QString bare = folder.file(QStringLiteral("bare.tvj"));
    ASSERT_TRUE(WriteLines(bare, {QStringLiteral("Version=Tevo 2.5")}));
    EXPECT_EQ(CheckProjectAccess(bare, false), ProjectFileDamaged);
}

// The autosave copy holds the project's own name: refused as it lies, it opens for its owner once
// copied back under the project's name.
TEST_F(ProjectAccessTest, AutosaveCopyOpensOnlyUnderTheProjectsName)
{
    const QString backup = save(QStringLiteral("$Backup_project.tvj"));
    EXPECT_EQ(CheckProjectAccess(backup, false), AccessRefused);
    QStringList lines = FileLines(backup);
    QString plain;
    UnscrambleText(DecodeAccessValue(lines.last().mid(12)), AccessKey(), plain);
    EXPECT_EQ(plain.split(QStringLiteral("!x#")).value(2), QStringLiteral("project.tvj"));

    TempFolder elsewhere;
    const QString restored = elsewhere.file(QStringLiteral("project.tvj"));
    ASSERT_TRUE(QFile::copy(backup, restored));
    EXPECT_EQ(CheckProjectAccess(restored, false), 0);
    signIn(QStringLiteral("Someone"), QStringLiteral("Else"), QStringLiteral("1"));
    EXPECT_EQ(CheckProjectAccess(restored, false), AccessRefused);

    // A file of another name that merely looks like a backup carries its own name.
    signIn(QStringLiteral("Muster"), QStringLiteral("Erika"), QStringLiteral("12345"));
    EXPECT_EQ(CheckProjectAccess(save(QStringLiteral("$Backup_other.tvj")), false), 0);
}

// A saved project file holds the name it is saved as (Save, Save as), so it opens under that name. A
// copy the project does not move to (Export > Project) holds the project's own name: it opens only
// when named like the project.
TEST_F(ProjectAccessTest, SavesHoldTheirOwnNameAndExportedCopiesTheProjects)
{
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("export"))));
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("back"))));
    const struct {
        const char* target;
        bool archive;
        bool exportCopy;
        int status;  // of the check on the written file
    } cases[] = {
        {"demo.tvj", false, false, 0},
        {"new.tvj", false, false, 0},
        {"archive.tvj", true, false, 0},
        {"export/handin.tvj", true, true, AccessRefused},
        {"export/plain.tvj", false, true, AccessRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        TProjectParameters project;
        project.FileName = folder.file(QStringLiteral("demo.tvj"));
        const QString target = folder.file(QLatin1String(c.target));
        ASSERT_EQ(WriteProjectFile(&project, target, c.archive, c.exportCopy), 0);
        EXPECT_EQ(project.FileName, folder.file(QStringLiteral("demo.tvj")));
        EXPECT_EQ(CheckProjectAccess(target, false), c.status);
        // Under the project's name, in a folder of its own, every copy opens for its owner.
        const QString named = folder.file(QStringLiteral("back/demo.tvj"));
        QFile::remove(named);
        ASSERT_TRUE(QFile::copy(target, named));
        EXPECT_EQ(CheckProjectAccess(named, false), c.exportCopy || QLatin1String(c.target) == QLatin1String("demo.tvj")
                                                        ? 0
                                                        : AccessRefused);
    }
}

// Names beyond the single-byte code page (file and student) come back whole: the owner opens the
// project, a student whose name only looks the same to that code page does not.
TEST_F(ProjectAccessTest, NamesInAnyScriptOpenForTheirOwnerOnly)
{
    signIn(QStringLiteral("张"), QStringLiteral("伟"), QStringLiteral("2024"));
    const QString path = save(QStringLiteral("测量练习.tvj"));
    EXPECT_EQ(CheckProjectAccess(path, false), 0);
    QString name, firstName, regNumber;
    bool released = true;
    EXPECT_TRUE(UnpackUserIdentity(CurrentUser.Info, AccessKey(), name, firstName, regNumber, released));
    EXPECT_EQ(name, QStringLiteral("张"));
    EXPECT_EQ(firstName, QStringLiteral("伟"));
    signIn(QStringLiteral("李"), QStringLiteral("伟"), QStringLiteral("2024"));
    EXPECT_EQ(CheckProjectAccess(path, false), AccessRefused);

    signIn(QStringLiteral("Müller"), QStringLiteral("Zoë 🙂"), QStringLiteral("7"));
    const QString other = save(QStringLiteral("Übung 🙂 Ж.tvj"));
    EXPECT_EQ(CheckProjectAccess(other, false), 0);
    const QString renamed = folder.file(QStringLiteral("Übung 🙂 Ч.tvj"));
    ASSERT_TRUE(QFile::copy(other, renamed));
    EXPECT_EQ(CheckProjectAccess(renamed, false), AccessRefused);
}

TEST_F(ProjectAccessTest, ReleasedProjectsOpenForEveryUser)
{
    const QString path = save(QStringLiteral("project.tvj"));
    QStringList lines = FileLines(path);
    const qsizetype info = lines.indexOf(QRegularExpression(QStringLiteral("^AccessInfo=.*")));
    ASSERT_GE(info, 0);
    const QString value = DecodeAccessValue(lines[info].mid(11));

    auto withPrefix = [&](int length) {
        QString count = QString::number(length).leftJustified(4, QLatin1Char('*'));
        QString prefix;
        ScrambleText(count, AccessKey(), prefix);
        QStringList changed = lines;
        changed[info] = QStringLiteral("AccessInfo=") + EncodeAccessValue(prefix + value);
        EXPECT_TRUE(WriteLines(path, changed));
    };
    signIn(QStringLiteral("Someone"), QStringLiteral("Else"), QStringLiteral("1"));
    withPrefix(static_cast<int>(value.size()));
    CurrentProject = std::make_unique<TProjectParameters>();
    EXPECT_EQ(CheckProjectAccess(path, false), 0);
    EXPECT_TRUE(CurrentProject->Unblocked);
    // A prefix whose count is not the length of the rest is no release.
    withPrefix(static_cast<int>(value.size()) + 1);
    EXPECT_EQ(CheckProjectAccess(path, false), AccessRefused);
}

TEST_F(ProjectAccessTest, IdentityPackingAndControlCharacters)
{
    const QString key = QStringLiteral("05.03.2024 14:15:16");
    UserParameters user;
    user.Name = QStringLiteral("Doe");
    user.FirstName = QStringLiteral("Jane");
    user.RegNumber = QStringLiteral("77");
    const QString packed = PackUserIdentity(user, key);
    QString name, first, reg;
    bool released = true;
    EXPECT_TRUE(UnpackUserIdentity(packed, key, name, first, reg, released));
    EXPECT_FALSE(released);
    EXPECT_EQ(QStringList({name, first, reg}), QStringList({QStringLiteral("Doe"), QStringLiteral("Jane"), QStringLiteral("77")}));
    EXPECT_FALSE(UnpackUserIdentity(packed, QStringLiteral("another key"), name, first, reg, released));

    // "Ú" shifted by the key's first character "0" scrambles to a line feed: the line must hold.
    signIn(QString(QChar(0xDA)) + QStringLiteral("lfsson"), QStringLiteral("\u00c9va"), QStringLiteral("9"));
    const QString path = save(QStringLiteral("project.tvj"));
    const QStringList lines = FileLines(path);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("AccessInfo=")));
    EXPECT_EQ(CheckProjectAccess(path, false), 0);
}

TEST_F(ProjectAccessTest, ASingleByteCharacterElsewhereDoesNotLockTheOwnerOut)
{
    // Lines of a single-byte editor (Windows-1252 umlauts) in a file whose access lines hold
    // characters beyond ASCII, written in UTF-8.
    const QString path = save(QStringLiteral("project.tvj"));
    QByteArray bytes = folder.read(QStringLiteral("project.tvj"));
    const qsizetype access = bytes.indexOf("AccessTime=");
    ASSERT_GT(access, 0);
    ASSERT_TRUE(std::any_of(bytes.begin() + access, bytes.end(), [](char c) { return (c & 0x80) != 0; }));
    bytes.insert(access, "# Aufnahmen vom M\xFC" "nsterplatz\r\nImageFile=C:\\Bilder\\Stra\xDF" "e 1.jpg\r\n");
    ASSERT_TRUE(folder.write(QStringLiteral("project.tvj"), bytes));

    EXPECT_EQ(CheckProjectAccess(path, false), 0);
    signIn(QStringLiteral("Muster"), QStringLiteral("Erika"), QStringLiteral("54321"));
    EXPECT_EQ(CheckProjectAccess(path, false), AccessRefused);
}

TEST_F(ProjectAccessTest, DamagedFilesSaySoInsteadOfRefusing)
{
    const QString path = save(QStringLiteral("project.tvj"));
    const QByteArray saved = folder.read(QStringLiteral("project.tvj"));
    const QStringList lines = FileLines(path);
    ASSERT_EQ(lines.size(), 5);
    QString noDate;
    ScrambleText(QStringLiteral("no date at all"), AccessKey(), noDate);
    const QString otherKey = PackUserIdentity(CurrentUser, QStringLiteral("01.01.2000 00:00:00"));
    // The AccessInfo line's UTF-8 bytes read as Windows-1252 and saved again as UTF-8.
    const QString misread = QString::fromLatin1(lines[3].toUtf8());
    ASSERT_NE(misread, lines[3]);

    struct Case {
        const char* what;
        QByteArray bytes;
        int status;
    };
    auto with = [&](int index, const QString& line) {
        QStringList changed = lines;
        changed[index] = line;
        return changed.join(QStringLiteral("\r\n")).toUtf8();
    };
    const Case cases[] = {
        {"an access time that is no date", with(2, QStringLiteral("AccessTime=") + EncodeAccessValue(noDate)),
         AccessLinesDamaged},
        {"an identity scrambled with another time", with(3, QStringLiteral("AccessInfo=") + EncodeAccessValue(otherKey)),
         AccessLinesDamaged},
        {"an identity decoded wrongly", with(3, misread), AccessLinesDamaged},
        {"the block cut after the access time", lines.mid(0, 3).join(QStringLiteral("\r\n")).toUtf8(),
         AccessLinesDamaged},
        // One NUL byte costs its line, not the project; binary data ends the reading.
        {"a NUL byte before the access lines", QByteArray(saved).insert(2, '\0'), 0},
        {"binary data before the access lines", QByteArray(saved).insert(2, QByteArray(2 << 20, '\0')), tsReadError},
        {"cut off before the access lines", lines.mid(0, 2).join(QStringLiteral("\r\n")).toUtf8(), ProjectFileDamaged},
        {"cut in its first line", saved.left(5), ProjectFileDamaged},
        {"an empty file", QByteArray(), ProjectFileDamaged},
        {"blank lines only", QByteArray("\r\n \r\n"), ProjectFileDamaged},
        {"the file as saved", saved, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(folder.write(QStringLiteral("project.tvj"), c.bytes));
        EXPECT_EQ(CheckProjectAccess(path, false), c.status);
        EXPECT_EQ(ProjectAccessMessage(c.status).isEmpty(), c.status == 0);
    }
    EXPECT_EQ(ProjectAccessMessage(AccessRefused), QStringLiteral("No permission to read the project file"));
    EXPECT_TRUE(ProjectAccessMessage(AccessLinesDamaged).startsWith(QStringLiteral("The project file is damaged")));
    EXPECT_TRUE(ProjectAccessMessage(ProjectFileDamaged).startsWith(QStringLiteral("The project file is damaged")));
}
