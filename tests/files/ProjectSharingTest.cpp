// A project folder shared by running copies and users: an open while another copy saves reads one
// save throughout, an interrupted save of one user is neither saved past nor rolled over a newer
// save, a committed save in a folder that cannot be written still opens, and long names save.

#include "SaveGenerations.h"

#include "FakeServices.h"
#include "FileTestHosts.h"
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

#include <map>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every entry below the folder with its bytes (folders as "folder").
std::map<QString, QByteArray> folderContents(const QString& folder)
{
    std::map<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        entries[QDir(folder).relativeFilePath(path)] =
            it.fileInfo().isDir() ? QByteArray("folder") : file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
    }
    return entries;
}

// The entries that differ between two snapshots.
std::string changedEntries(const std::map<QString, QByteArray>& before, const std::map<QString, QByteArray>& after)
{
    QStringList changed;
    for (const auto& [name, bytes] : before)
        if (!after.count(name) || after.at(name) != bytes)
            changed << name;
    for (const auto& [name, bytes] : after)
        if (!before.count(name))
            changed << name + QStringLiteral(" (new)");
    return changed.join(QStringLiteral(", ")).toStdString();
}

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
        ResetEverything();
    }

    QString path() const { return folder.file(QStringLiteral("gen.tvj")); }

    TempFolder folder;
    FakeServices services;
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

    std::set<int> seen;
    for (int open = 0; open < 60; ++open) {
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

    // The other user's save meets a committed save it cannot finish: it says so and saves nothing.
    const auto before = folderContents(folder.path());
    EXPECT_NE(ExitCodeAsUser(second, [&] { return openAndSave(path(), 3); }), 0);
    EXPECT_EQ(changedEntries(before, folderContents(folder.path())), "");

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
    const auto before = folderContents(folder.path());
    EXPECT_EQ(ExitCodeAsUser(user, [&] { return openedGeneration(path()); }), 2);
    EXPECT_EQ(changedEntries(before, folderContents(folder.path())), "");

    // Writable again: the next open finishes the save.
    ASSERT_EQ(::chmod(dir.constData(), 0755), 0);
    EXPECT_EQ(ExitCodeAsUser(user, [&] { return openedGeneration(path()); }), 2);
    EXPECT_EQ(SaveLeftovers(folder.path()), QStringList());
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
        // The access lines keep the name in Windows-1252, which holds no Chinese: the access check
        // is passed as done before reading.
        EXPECT_EQ(openAndSave(file, 2, true), 0) << ProjectSaveMessage().toStdString();
        EXPECT_EQ(openedGeneration(file, true), 2);
        // A save cut short after its commit is found and finished under the long name.
        EXPECT_EQ(ExitCodeAsUser(::geteuid(), [&] { return openAndDieAfterCommit(file, 3, true); }), 9);
        EXPECT_NE(SaveLeftovers(project.path()), QStringList());
        EXPECT_EQ(openedGeneration(file, true), 3);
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
