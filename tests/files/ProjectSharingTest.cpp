// A project folder shared by running copies and users: an open while another copy saves reads one
// save throughout, an interrupted save of one user is neither saved past nor rolled over a newer
// save, a committed save in a folder that cannot be written still opens, and long names save.

#include "SaveGenerations.h"

#include "FakeServices.h"
#include "Contour.h"
#include "FileTestHosts.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "SaveTransaction.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Opens the project afresh: the generation it holds throughout; -1 for a mix, -100 - status when
// the open failed. validated: the user's access was checked before (as the main window does).
int openedGeneration(const QString& path, bool validated = false)
{
    ResetEverything();
    SignInGenerationUser();
    const int status = OpenProjectForTest(path, validated);
    if (status != 0)
        return -100 - status;
    QString reason;
    return ProjectGeneration(reason);
}

// Opens the project and saves it as the generation: the save's status, or 200 + what went wrong
// before it.
int openAndSave(const QString& path, int generation, bool validated = false)
{
    if (openedGeneration(path, validated) < 0)
        return 200;
    StampGeneration(generation);
    return WriteProjectFile(CurrentProject.get(), path, false);
}

// Opens the project and saves it as the generation, dying as the first file of the committed save
// takes its place: the save is decided, and none of its files is in place yet.
int openAndDieAfterCommit(const QString& path, int generation, bool validated = false)
{
    if (openedGeneration(path, validated) < 0)
        return 200;
    SetSaveFaultHook([](const char* step, const QString&) {
        if (QLatin1String(step) == QLatin1String("rename"))
            _exit(9);
        return 0;
    });
    StampGeneration(generation);
    WriteProjectFile(CurrentProject.get(), path, false);
    return 0;
}

// "user NAME" as the program names the user in its messages.
QString userText(uid_t uid)
{
    const passwd* entry = ::getpwuid(uid);
    return QStringLiteral("user ") + (entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid));
}

class ProjectSharingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetEverything();
        SignInGenerationUser();
    }
    void TearDown() override
    {
        SetSaveFaultHook(nullptr);
        SetLockWaitLimit(waitLimit);
        ResetEverything();
    }

    QString path() const { return folder.file(QStringLiteral("gen.tvj")); }

    TempFolder folder;
    FakeServices services;
    const int waitLimit = LockWaitLimit();
};

}  // namespace

TEST_F(ProjectSharingTest, OpensWhileAnotherCopySavesAreOneSaveThroughout)
{
    BuildGenerationProject(folder.path(), 40);  // as the saving program builds it
    StampGeneration(1);
    ASSERT_EQ(WriteProjectFile(CurrentProject.get(), path(), false), 0);
    const QString program = QStringLiteral(TEVO_SAVE_LOOP);
    QProcess saver;
    saver.start(program, {path(), QStringLiteral("2")});
    saver.setReadChannel(QProcess::StandardOutput);
    ASSERT_TRUE(saver.waitForReadyRead(60000));

    // At least 60 opens, and on until they have met several saves (a loaded machine saves slower).
    std::set<int> seen;
    for (int open = 0; open < 600 && (open < 60 || seen.size() <= 2); ++open) {
        const int generation = openedGeneration(path());
        ASSERT_GE(generation, 1) << "open " << open;
        seen.insert(generation);
    }
    // The other copy saved all along: none of its saves failed while the opens held their lock.
    EXPECT_EQ(saver.state(), QProcess::Running) << saver.readAllStandardError().toStdString();
    saver.kill();
    saver.waitForFinished(10000);
    EXPECT_GT(seen.size(), 2u);
}

TEST_F(ProjectSharingTest, AnInterruptedSaveOfOneUserIsNeitherSavedPastNorLost)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as two users needs the superuser";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    const uid_t first = 65534;
    const uid_t second = 65533;
    ASSERT_EQ(ExitCodeAsUser(first, [&] {
                  BuildGenerationProject(folder.path(), 3);
                  StampGeneration(1);
                  return WriteProjectFile(CurrentProject.get(), path(), false);
              }),
              0);
    ASSERT_EQ(ExitCodeAsUser(first, [&] { return openAndDieAfterCommit(path(), 2); }), 9);

    // The other user opens that save as it stands; a save meets it and says so, saving nothing.
    const auto before = FolderSnapshot(folder.path());
    const QString owner = userText(first);
    EXPECT_EQ(ExitCodeAsUser(second, [&] {
                  const int generation = openedGeneration(path());
                  return ProjectOpenMessage().contains(owner) ? generation : 201;
              }),
              2);
    EXPECT_EQ(ExitCodeAsUser(second, [&] {
                  const int status = openAndSave(path(), 3);
                  return ProjectSaveMessage().contains(owner) ? status : 201;
              }),
              tsAccessDenied);
    EXPECT_EQ(ChangedEntries(before, FolderSnapshot(folder.path())), "");

    // The first user's open finishes that save; after it the other user saves as usual.
    EXPECT_EQ(ExitCodeAsUser(first, [&] { return openedGeneration(path()); }), 2);
    EXPECT_EQ(SaveLeftovers(folder.path()), QStringList());
    EXPECT_EQ(ExitCodeAsUser(second, [&] { return openAndSave(path(), 3); }), 0);
    EXPECT_EQ(ExitCodeAsUser(first, [&] { return openedGeneration(path()); }), 3);
    EXPECT_EQ(ExitCodeAsUser(first, [&] { return openAndSave(path(), 4); }), 0);
    EXPECT_EQ(ExitCodeAsUser(second, [&] { return openedGeneration(path()); }), 4);
}

TEST_F(ProjectSharingTest, ACommittedSaveInAFolderThatCannotBeWrittenOpensAsThatSaveLeftIt)
{
    // Permissions do not stop the superuser: it acts as another user that owns the folder.
    const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
    const QByteArray dir = QFile::encodeName(folder.path());
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(dir.constData(), user, user), 0);
    ASSERT_EQ(::chmod(dir.constData(), 0755), 0);
    ASSERT_EQ(ExitCodeAsUser(user, [&] {
                  BuildGenerationProject(folder.path(), 3);
                  StampGeneration(1);
                  return WriteProjectFile(CurrentProject.get(), path(), false);
              }),
              0);
    ASSERT_EQ(ExitCodeAsUser(user, [&] { return openAndDieAfterCommit(path(), 2); }), 9);

    ASSERT_EQ(::chmod(dir.constData(), 0555), 0);
    // The project names its side files by the path it was saved under: read through another path
    // to the folder, they are still the save's.
    TempFolder elsewhere;
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(QFile::encodeName(elsewhere.path()).constData(), user, user), 0);
    const QString link = elsewhere.file(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(folder.path(), link));
    struct Way {
        const char* what;
        QString project;
    };
    std::vector<Way> ways = {{"its own path", path()}, {"a link to its folder", link + QStringLiteral("/gen.tvj")}};
    const QString mountPoint = elsewhere.file(QStringLiteral("mount"));
    struct Unmount {
        QString point;
        bool mounted = false;
        ~Unmount()
        {
            if (mounted)
                QProcess::execute(QStringLiteral("umount"), {point});
        }
    } unmount{mountPoint};
    if (::geteuid() == 0 && QDir(elsewhere.path()).mkdir(QStringLiteral("mount")) &&
        QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), folder.path(), mountPoint}) == 0) {
        unmount.mounted = true;
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), mountPoint}) == 0)
            ways.push_back({"a read-only mount of its folder", mountPoint + QStringLiteral("/gen.tvj")});
    }
    const auto before = FolderSnapshot(folder.path());
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        EXPECT_EQ(ExitCodeAsUser(user, [&] {
                      const int generation = openedGeneration(way.project);
                      return ProjectOpenMessage().contains(QStringLiteral("cannot be written")) ? generation : 201;
                  }),
                  2);
        EXPECT_EQ(ChangedEntries(before, FolderSnapshot(folder.path())), "");
    }

    // Writable again: the next open finishes the save.
    ASSERT_EQ(::chmod(dir.constData(), 0755), 0);
    EXPECT_EQ(ExitCodeAsUser(user, [&] { return openedGeneration(path()); }), 2);
    EXPECT_EQ(SaveLeftovers(folder.path()), QStringList());
}

TEST_F(ProjectSharingTest, AnotherUsersJournalCountsOnlyWhereThatUserCouldHaveSaved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as two users needs the superuser";
    const uid_t owner = 65534;
    const uid_t other = 65533;
    const QByteArray dir = QFile::encodeName(folder.path());
    // An access list that lets both users write the folder, which its permission bits do not.
    const auto bothUsersListed = [&] {
        QByteArray list;
        const auto add = [&list](quint16 tag, quint16 perm, quint32 id) {
            for (int i = 0; i < 2; ++i)
                list.append(char((tag >> (8 * i)) & 0xFF));
            for (int i = 0; i < 2; ++i)
                list.append(char((perm >> (8 * i)) & 0xFF));
            for (int i = 0; i < 4; ++i)
                list.append(char((id >> (8 * i)) & 0xFF));
        };
        list.append(QByteArray("\x02\x00\x00\x00", 4));
        add(0x01, 7, 0xFFFFFFFF);
        add(0x02, 7, owner);
        add(0x02, 7, other);
        add(0x04, 5, 0xFFFFFFFF);
        add(0x10, 7, 0xFFFFFFFF);
        add(0x20, 5, 0xFFFFFFFF);
        return ::setxattr(dir.constData(), "system.posix_acl_access", list.constData(), size_t(list.size()), 0) == 0;
    };
    struct Case {
        const char* what;
        mode_t folderMode;
        bool accessList;
        bool journalReadable;
        bool honoured;  // the other user could have replaced the owner's files there
    };
    const Case cases[] = {
        {"a shared sticky folder", 01777, false, true, false},
        {"a shared sticky folder, the journal unreadable", 01777, false, false, false},
        {"a folder open to all", 0777, false, true, true},
        {"a folder shared through an access list", 0755, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& entry : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(folder.file(entry));
        ::removexattr(dir.constData(), "system.posix_acl_access");
        ASSERT_EQ(::chmod(dir.constData(), c.folderMode), 0);
        if (c.accessList && !bothUsersListed()) {
            std::printf("[   NOTE   ] %s: no access lists on this file system\n", c.what);
            continue;
        }
        ASSERT_EQ(ExitCodeAsUser(owner, [&] {
                      BuildGenerationProject(folder.path(), 3);
                      StampGeneration(1);
                      return WriteProjectFile(CurrentProject.get(), path(), false);
                  }),
                  0);
        // The other user's save of the owner's project, cut short after its commit.
        ASSERT_EQ(ExitCodeAsUser(other, [&] { return openAndDieAfterCommit(path(), 9); }), 9);
        const QStringList journals = QDir(folder.path()).entryList({QStringLiteral("*.journal")}, QDir::Files | QDir::Hidden);
        ASSERT_EQ(journals.size(), 1);
        if (!c.journalReadable)
            ASSERT_EQ(::chmod(QFile::encodeName(folder.file(journals.front())).constData(), 0600), 0);

        const QString by = userText(other);
        if (c.honoured) {
            EXPECT_EQ(ExitCodeAsUser(owner, [&] {
                          const int generation = openedGeneration(path());
                          return ProjectOpenMessage().contains(by) ? generation : 201;
                      }),
                      9);
            EXPECT_EQ(ExitCodeAsUser(owner, [&] { return openAndSave(path(), 2); }), tsAccessDenied);
            continue;
        }
        // The owner's project opens as the owner left it and saves; the journal stays where it is.
        EXPECT_EQ(ExitCodeAsUser(owner, [&] {
                      const int generation = openedGeneration(path());
                      return ProjectOpenMessage().isEmpty() ? generation : 201;
                  }),
                  1);
        EXPECT_EQ(ExitCodeAsUser(owner, [&] { return openAndSave(path(), 2); }), 0);
        EXPECT_EQ(ExitCodeAsUser(owner, [&] { return openedGeneration(path()); }), 2);
        EXPECT_TRUE(QFileInfo::exists(folder.file(journals.front())));
    }
}

// In a shared sticky folder another user may leave a committed journal of a "save" of the owner's
// project that names only a file the project does not have (its contour file), with a temporary of
// their own: no save of the project, for a save always writes the project file. It neither stops
// the owner's saves nor puts its contours into the project.
TEST_F(ProjectSharingTest, AnotherUsersJournalWithoutTheProjectFileNeitherStopsASaveNorIsRead)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as two users needs the superuser";
    const uid_t owner = 65534;
    const uid_t other = 65533;
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 01777), 0);
    ASSERT_EQ(ExitCodeAsUser(owner, [&] {
                  BuildGenerationProject(folder.path(), 3);
                  StampGeneration(1);
                  return WriteProjectFile(CurrentProject.get(), path(), false);
              }),
              0);
    // The project without contours: no contour file.
    const QString contours = folder.file(QStringLiteral("gen.con"));
    const QByteArray contourBytes = folder.read(QStringLiteral("gen.con"));
    ASSERT_FALSE(contourBytes.isEmpty());
    ASSERT_TRUE(QFile::remove(contours));

    const QString prefix = SaveTemporaryPrefix(QStringLiteral("gen")) + QStringLiteral("forged12");
    ASSERT_EQ(ExitCodeAsUser(other, [&] {
                  const bool written =
                      folder.write(prefix + QStringLiteral(".f.gen.con"), contourBytes) &&
                      folder.write(prefix + QStringLiteral(".journal"), "Tevo save journal 2\ngen.con\nend\n");
                  return written ? 0 : 1;
              }),
              0);

    // Opened by its owner: no contour, nothing said of another user's save.
    const auto openedContours = [&] {
        ResetEverything();
        SignInGenerationUser();
        if (OpenProjectForTest(path(), false) != 0)
            return 200;
        if (!ProjectOpenMessage().isEmpty())
            return 201;
        int count = 0;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            if (const TImageRecord* image = ProjectImages.Object(i); image && image->Contours)
                count += image->Contours->Count();
        return count;
    };
    EXPECT_EQ(ExitCodeAsUser(owner, openedContours), 0);
    // Saved by its owner as usual; the forged files stay as they are, and no contour file appears.
    EXPECT_EQ(ExitCodeAsUser(owner, [&] {
                  if (openedContours() != 0)
                      return 202;
                  StampGeneration(2);
                  return WriteProjectFile(CurrentProject.get(), path(), false);
              }),
              0);
    EXPECT_FALSE(QFileInfo::exists(contours));
    EXPECT_EQ(folder.read(prefix + QStringLiteral(".f.gen.con")), contourBytes);
    EXPECT_TRUE(QFileInfo::exists(folder.file(prefix + QStringLiteral(".journal"))));
}

TEST_F(ProjectSharingTest, ProjectsWithNamesUpToTheFileSystemsLimitSaveAndReopen)
{
    const QString names[] = {QString(250, QLatin1Char('p')), QString(80, QChar(0x5F71))};  // 250 and 240 bytes
    for (const QString& name : names) {
        SCOPED_TRACE(QFile::encodeName(name).size());
        ResetEverything();
        SignInGenerationUser();
        TempFolder project;
        const QString file = project.file(name + QStringLiteral(".tvj"));
        BuildGenerationProject(project.path(), 2);
        StampGeneration(1);
        ASSERT_EQ(WriteProjectFile(CurrentProject.get(), file, false), 0) << ProjectSaveMessage().toStdString();
        EXPECT_EQ(openAndSave(file, 2), 0) << ProjectSaveMessage().toStdString();
        EXPECT_EQ(openedGeneration(file), 2);
        // A save cut short after its commit is found and finished under the long name.
        EXPECT_EQ(ExitCodeAsUser(::geteuid(), [&] { return openAndDieAfterCommit(file, 3); }), 9);
        EXPECT_NE(SaveLeftovers(project.path()), QStringList());
        EXPECT_EQ(openedGeneration(file), 3);
        EXPECT_EQ(SaveLeftovers(project.path()), QStringList());

        // The mark that tells other running copies that the project is open here.
        const QStringList files = QDir(project.path()).entryList(QDir::Files | QDir::Hidden);
        TProjectInUse mark;
        EXPECT_FALSE(mark.Hold(file));
        EXPECT_EQ(QDir(project.path()).entryList(QDir::Files | QDir::Hidden).size(), files.size() + 1);
        mark.Release();
        EXPECT_EQ(QDir(project.path()).entryList(QDir::Files | QDir::Hidden), files);
    }
}

TEST_F(ProjectSharingTest, ALockHeldElsewhereIsWaitedForABoundedTimeAndNamed)
{
    BuildGenerationProject(folder.path(), 3);
    StampGeneration(1);
    ASSERT_EQ(WriteProjectFile(CurrentProject.get(), path(), false), 0);
    SetLockWaitLimit(300);
    const QByteArray dir = QFile::encodeName(folder.path());
    const QByteArray mark = QFile::encodeName(folder.file(QStringLiteral(".~gen.tvj.tevo-open")));
    const auto holdFolder = [&](const std::function<void()>& pause) {
        const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            return 1;
        pause();
        return 0;
    };
    const auto holdMark = [&](const std::function<void()>& pause) {
        const int fd = ::open(mark.constData(), O_RDWR | O_CREAT, 0644);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0)
            return 1;
        pause();
        return 0;
    };

    // Another program holds the folder: the save and the open give up and name it.
    {
        PausingChild holder(holdFolder);
        ASSERT_TRUE(holder.Paused());
        const QString who = QStringLiteral("process %1)").arg(holder.Pid());
        StampGeneration(2);
        EXPECT_EQ(WriteProjectFile(CurrentProject.get(), path(), false), tsAccessDenied);
        EXPECT_TRUE(ProjectSaveMessage().contains(who)) << ProjectSaveMessage().toStdString();
        EXPECT_EQ(openedGeneration(path()), -100 - tsAccessDenied);
        EXPECT_TRUE(ProjectOpenMessage().contains(who)) << ProjectOpenMessage().toStdString();
        EXPECT_EQ(holder.Finish(), 0);
    }
    EXPECT_EQ(openAndSave(path(), 2), 0);
    EXPECT_EQ(openedGeneration(path()), 2);
    // The program that took the lock has ended; a program it started holds it on and is named.
    {
        PausingChild holder([&](const std::function<void()>& pause) {
            const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                return 1;
            if (::fork() == 0) {
                pause();
                _exit(0);
            }
            return 0;
        });
        ASSERT_TRUE(holder.Paused());
        StampGeneration(3);
        EXPECT_EQ(WriteProjectFile(CurrentProject.get(), path(), false), tsAccessDenied);
        EXPECT_FALSE(ProjectSaveMessage().contains(QStringLiteral("process %1)").arg(holder.Pid())));
        EXPECT_TRUE(ProjectSaveMessage().contains(QStringLiteral("(program tevo_files_test"))) << ProjectSaveMessage().toStdString();
    }

    // Another program holds the user's own in-use mark: nothing is marked, and it is named.
    {
        PausingChild holder(holdMark);
        ASSERT_TRUE(holder.Paused());
        TProjectInUse inUse;
        EXPECT_FALSE(inUse.Hold(path()));
        EXPECT_TRUE(inUse.Message().contains(QStringLiteral("process %1)").arg(holder.Pid())))
            << inUse.Message().toStdString();
        EXPECT_EQ(holder.Finish(), 0);
    }
    {
        TProjectInUse inUse;
        EXPECT_FALSE(inUse.Hold(path()));
        EXPECT_TRUE(inUse.Message().isEmpty());
    }

    // Another user's mark is never waited for, however long the wait may be.
    if (::geteuid() == 0) {
        ASSERT_TRUE(folder.write(QStringLiteral(".~gen.tvj.tevo-open"), QByteArray()));
        ASSERT_EQ(::chown(mark.constData(), 65534, 65534), 0);
        SetLockWaitLimit(120000);
        PausingChild holder(holdMark);
        ASSERT_TRUE(holder.Paused());
        TProjectInUse inUse;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(inUse.Hold(path()));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        EXPECT_TRUE(inUse.Message().contains(QStringLiteral("process %1)").arg(holder.Pid())))
            << inUse.Message().toStdString();
        EXPECT_EQ(holder.Finish(), 0);
    }
}
