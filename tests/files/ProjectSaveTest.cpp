// A project save is all or nothing and never writes outside the project folder: side files that are
// links are refused, a failure or a kill at any step of a save leaves the whole old or the whole new
// project, a full disk keeps the old one, and an archive never replaces a file it did not write.

#include "SaveGenerations.h"

#include "CameraFile.h"
#include "FakeServices.h"
#include "FileTestHosts.h"
#include "OutputFile.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "SaveTransaction.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class ProjectSaveTest : public ::testing::Test {
protected:
    // Every test starts from a cleared state with the generation user signed in, as reopen also
    // does.
    void SetUp() override
    {
        ResetEverything();
        SignInGenerationUser();
    }
    void TearDown() override
    {
        // The fault hook is global; it is cleared first so that a test that stops early leaves no
        // hook for the next.
        SetSaveFaultHook(nullptr);
        ResetEverything();
    }

    QString path() const { return folder.file(QStringLiteral("gen.tvj")); }

    // Builds the project with the images and saves it as generation 1.
    void saveFirst(int images)
    {
        // The project is built in the fixture folder, stamped generation 1 and saved to gen.tvj;
        // the save message is printed if the save fails.
        BuildGenerationProject(folder.path(), images);
        StampGeneration(1);
        ASSERT_EQ(WriteProjectFile(CurrentProject.get(), path(), false), 0) << ProjectSaveMessage().toStdString();
    }

    // Opens the project afresh: the generation it holds throughout, -1 for a mix.
    int reopen()
    {
        // Opens the saved file in a cleared state; an open that fails is reported and returns -1,
        // as does a project whose files hold more than one generation.
        ResetEverything();
        SignInGenerationUser();
        const int status = OpenProjectForTest(path());
        if (status != 0) {
            ADD_FAILURE() << "open status " << status;
            return -1;
        }
        QString reason;
        const int generation = ProjectGeneration(reason);
        if (generation < 0)
            ADD_FAILURE() << reason.toStdString();
        return generation;
    }

    TempFolder folder;
    FakeServices services;
};

}  // namespace

TEST_F(ProjectSaveTest, SideFileThatIsNoRegularFileIsRefusedAndNothingIsWrittenThroughIt)
{
    // The working folder before any save, which must still be current after each refused save.
    const QString cwd = QDir::currentPath();
    // Three kinds of link: to a file or folder outside the project, to an outside name that does
    // not exist, and to /dev/null.
    enum Kind { OutsideFile, MissingTarget, DevNull };
    // The project file, the side files, the camera file and the PointImages folder; each is
    // replaced by a link in turn.
    const char* names[] = {"gen.tvj", "gen.xyz", "gen.pho", "gen.con", "gen.tin",
                           "gen.dtm", "gen.pim", "gen.cam", "PointImages"};
    for (const char* nameText : names)
        for (Kind kind : {OutsideFile, MissingTarget, DevNull}) {
            const QString name = QLatin1String(nameText);
            SCOPED_TRACE(name.toStdString() + " kind " + std::to_string(kind));
            ResetEverything();
            SignInGenerationUser();
            // Each pair starts with a fresh project and a fresh outside folder holding a file and
            // a folder of the user.
            TempFolder project;
            TempFolder outside;
            ASSERT_TRUE(outside.write(QStringLiteral("own.txt"), "the user's own file\n"));
            QDir(outside.path()).mkdir(QStringLiteral("own folder"));
            BuildGenerationProject(project.path(), 2);
            StampGeneration(1);
            const QString projectFile = project.file(QStringLiteral("gen.tvj"));
            ASSERT_EQ(WriteProjectFile(CurrentProject.get(), projectFile, false), 0);

            const QString entry = project.file(name);
            // The first save must have written every named entry, as a file or a folder.
            ASSERT_TRUE(QFileInfo(entry).isFile() || QFileInfo(entry).isDir());
            if (QFileInfo(entry).isDir())
                ASSERT_TRUE(QDir(entry).removeRecursively());
            else
                ASSERT_TRUE(QFile::remove(entry));
            // PointImages links to the outside folder and every other name to the outside file,
            // unless the kind asks for a missing target or /dev/null.
            const QString target = kind == DevNull        ? QStringLiteral("/dev/null")
                                   : kind == MissingTarget ? outside.file(QStringLiteral("missing"))
                                   : name == QLatin1String("PointImages") ? outside.file(QStringLiteral("own folder"))
                                                                          : outside.file(QStringLiteral("own.txt"));
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(entry).constData()), 0);
            const auto projectBefore = FolderSnapshot(project.path());
            const auto outsideBefore = FolderSnapshot(outside.path());

            // The second save, stamped 2, must refuse with tsAccessDenied and give a message that
            // names the link and says it is a symbolic link.
            StampGeneration(2);
            EXPECT_EQ(WriteProjectFile(CurrentProject.get(), projectFile, false), tsAccessDenied);
            EXPECT_TRUE(ProjectSaveMessage().contains(entry)) << ProjectSaveMessage().toStdString();
            EXPECT_TRUE(ProjectSaveMessage().contains(QStringLiteral("symbolic link")));
            // Nothing changed on either side of the link, and no temporary was left.
            EXPECT_EQ(ChangedEntries(projectBefore, FolderSnapshot(project.path())), "");
            EXPECT_EQ(ChangedEntries(outsideBefore, FolderSnapshot(outside.path())), "");
            // A link to a missing name must not create the file it points to.
            EXPECT_FALSE(QFileInfo::exists(outside.file(QStringLiteral("missing"))));
            EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/null")).exists());
            EXPECT_EQ(QDir::currentPath(), cwd);
        }
}

TEST_F(ProjectSaveTest, FolderOrDeviceWhereASideFileBelongsIsRefused)
{
    saveFirst(2);
    // gen.pho is replaced by a directory and gen.tin by a named pipe.
    const auto cases = {std::make_pair("gen.pho", S_IFDIR), std::make_pair("gen.tin", S_IFIFO)};
    for (const auto& [nameText, type] : cases) {
        const QString entry = folder.file(QLatin1String(nameText));
        SCOPED_TRACE(nameText);
        ASSERT_TRUE(QFile::remove(entry));
        if (type == S_IFDIR)
            ASSERT_TRUE(QDir(folder.path()).mkdir(QLatin1String(nameText)));
        else
            ASSERT_EQ(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0);
        const auto before = FolderSnapshot(folder.path());
        StampGeneration(2);
        EXPECT_EQ(WriteProjectFile(CurrentProject.get(), path(), false), tsAccessDenied);
        EXPECT_TRUE(ProjectSaveMessage().contains(entry));
        EXPECT_EQ(ChangedEntries(before, FolderSnapshot(folder.path())), "");
        // The directory or pipe is removed, so the next case meets only its own non-regular entry.
        ASSERT_TRUE(type == S_IFDIR ? QDir(folder.path()).rmdir(QLatin1String(nameText)) : QFile::remove(entry));
    }
}

TEST_F(ProjectSaveTest, FailureOrKillAtEveryStepLeavesTheWholeOldOrTheWholeNewProject)
{
    saveFirst(3);
    // The reopen reads generation 1, so the save below is the save of an opened project.
    ASSERT_EQ(reopen(), 1);
    // The steps of one save of the opened project.
    std::vector<std::string> steps;
    std::map<QString, int> writes;
    // A hook that fails nothing; it records each step name and, for each write step, the name of
    // the file written.
    SetSaveFaultHook([&](const char* step, const QString& file) {
        steps.emplace_back(step);
        if (QLatin1String(step) == QLatin1String("write"))
            ++writes[QFileInfo(file).fileName()];
        return 0;
    });
    StampGeneration(2);
    ASSERT_EQ(WriteProjectFile(CurrentProject.get(), path(), false), 0);
    SetSaveFaultHook(nullptr);
    // Each file of the save is written once, the contours of every image included; the chip file the open
    // read holds the chip's picture already and is left as it is.
    const std::map<QString, int> once = {{QStringLiteral("gen.tvj"), 1}, {QStringLiteral("gen.pho"), 1},
                                         {QStringLiteral("gen.con"), 1}, {QStringLiteral("gen.xyz"), 1},
                                         {QStringLiteral("gen.dtm"), 1}, {QStringLiteral("gen.tin"), 1},
                                         {QStringLiteral("gen.pim"), 1}};
    EXPECT_EQ(writes, once);
    // Nor is the chip kept aside as a file the open did not read.
    EXPECT_EQ(QDir(folder.file(QStringLiteral("PointImages"))).entryList({QStringLiteral("*.unread")}, QDir::Files),
              QStringList());
    EXPECT_EQ(ProjectSaveMessage(), QString());
    // The index of the commit step: failures at or before it must keep the old project, failures
    // after it the new one.
    const auto commit = std::find(steps.begin(), steps.end(), "commit");
    ASSERT_NE(commit, steps.end());
    const size_t commitStep = static_cast<size_t>(commit - steps.begin());
    // Each of these step names must occur at least once in a save.
    for (const char* step : {"create", "write", "journal", "rename", "done"})
        EXPECT_NE(std::find(steps.begin(), steps.end(), step), steps.end()) << step;

    // Every attempt is stamped with its own generation, from 3 up, so a reopen shows which save it
    // read.
    int generation = 3;
    // The first pass makes step k return tsWriteError; the second kills the process at step k.
    for (bool kill : {false, true})
        for (size_t k = 0; k < steps.size(); ++k, ++generation) {
            SCOPED_TRACE((kill ? "kill at step " : "failure at step ") + std::to_string(k) + " " + steps[k]);
            const int old = reopen();
            ASSERT_GE(old, 1);
            StampGeneration(generation);
            size_t calls = 0;
            if (!kill) {
                // calls counts every hook call, so the k-th call matches the k-th entry of the
                // recorded steps.
                SetSaveFaultHook([&](const char*, const QString&) { return calls++ == k ? tsWriteError : 0; });
                EXPECT_EQ(WriteProjectFile(CurrentProject.get(), path(), false), tsWriteError);
                SetSaveFaultHook(nullptr);
                EXPECT_FALSE(ProjectSaveMessage().isEmpty());
                // Up to the commit, a failure leaves no leftover files; after it, leftovers are
                // only checked once the project is reopened below.
                if (k <= commitStep)
                    EXPECT_EQ(SaveLeftovers(folder.path()), QStringList());
            } else {
                // The save runs in a process that is killed at step k; the test expects exit code
                // 9.
                EXPECT_EQ(ExitCodeWhenKilledAtSaveStep(k, [&] { WriteProjectFile(CurrentProject.get(), path(), false); }), 9);
            }
            // With the commit at, say, step 10, a failure or kill at step 10 still reopens the old
            // generation, while one at step 11 gives the new one.
            EXPECT_EQ(reopen(), k > commitStep ? generation : old);
            EXPECT_EQ(SaveLeftovers(folder.path()), QStringList());
        }
}

TEST_F(ProjectSaveTest, RandomKillsOfASavingProcessLeaveOneSaveThroughout)
{
    // The saving program builds its project with 40 images, so the project saved here has as many.
    const int images = 40;  // as the saving program builds it
    saveFirst(images);
    // Path of the saving program, given when the tests are built.
    const QString program = QStringLiteral(TEVO_SAVE_LOOP);
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();

    // How long the program takes to start and finish its first save.
    QProcess probe;
    // waitForReadyRead waits up to 60 seconds for the program's first output; the time until then
    // is taken as its first save.
    const auto start = std::chrono::steady_clock::now();
    probe.start(program, {path(), QStringLiteral("2")});
    probe.setReadChannel(QProcess::StandardOutput);
    ASSERT_TRUE(probe.waitForReadyRead(60000));
    const auto firstSave = std::chrono::steady_clock::now() - start;
    probe.kill();
    probe.waitForFinished(10000);
    // The probe may have saved before its kill, so the generation found afterwards becomes the
    // reference.
    int last = reopen();
    ASSERT_GE(last, 1);

    // A fixed seed, so every run uses the same delays.
    std::mt19937 random(19);
    // Delays range from 0 to three times the first save; with a first save of 200 ms, kills fall
    // anywhere up to 600 ms.
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(firstSave * 3).count();
    std::uniform_int_distribution<long long> delay(0, span);
    int newer = 0;
    for (int trial = 1; trial <= 20; ++trial) {
        // Each trial's program stamps generations from trial * 100000 upward; trial 3 may only
        // leave 300000 to 399999.
        const int first = trial * 100000;
        SCOPED_TRACE("trial " + std::to_string(trial));
        QProcess saver;
        saver.start(program, {path(), QString::number(first)});
        ASSERT_TRUE(saver.waitForStarted(10000));
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        saver.kill();  // SIGKILL
        ASSERT_TRUE(saver.waitForFinished(10000));
        const int now = reopen();
        // After each kill the project is whole, either at the last generation or at one from this
        // trial's range, never a mix, which reopen would report as -1.
        EXPECT_TRUE(now == last || (now >= first && now < first + 100000)) << now << " after " << last;
        newer += now != last ? 1 : 0;
        last = now;
        // A killed save leaves no leftover files once the project is reopened.
        EXPECT_EQ(SaveLeftovers(folder.path()), QStringList());
    }
    // The delays reach past the first save: some kills come after a save was committed.
    EXPECT_GT(newer, 0);
}

namespace {

// A save of the open project, stamped with its generation, in another running copy of the program
// that stops just before it writes the project file; its exit code: 0 saved, 1 not saved.
int heldSave(const QString& path, int generation, const std::function<void()>& pause)
{
    // held makes only the first write of a .tvj file pause; later ones go on.
    bool held = false;
    SetSaveFaultHook([&](const char* step, const QString& file) {
        if (!held && QLatin1String(step) == QLatin1String("write") && file.endsWith(QStringLiteral(".tvj"))) {
            held = true;
            pause();
        }
        return 0;
    });
    StampGeneration(generation);
    // WriteProjectFile's status is reduced to 0 or 1 for the exit code.
    return WriteProjectFile(CurrentProject.get(), path, false) == 0 ? 0 : 1;
}

}  // namespace

TEST_F(ProjectSaveTest, TwoCopiesSavingOneProjectEachCommitTheirWholeSet)
{
    saveFirst(3);
    ASSERT_EQ(reopen(), 1);
    // Both copies have written every side file and stand at the project file; the first goes on
    // while the second still writes.
    PausingChild first([&](const auto& pause) { return heldSave(path(), 2, pause); });
    ASSERT_TRUE(first.Paused());
    PausingChild second([&](const auto& pause) { return heldSave(path(), 3, pause); });
    ASSERT_TRUE(second.Paused());
    EXPECT_EQ(first.Finish(), 0);
    // After the first finishes the project is whole at generation 2; after the second it is whole
    // at 3, with no leftovers.
    EXPECT_EQ(reopen(), 2);
    EXPECT_EQ(second.Finish(), 0);
    EXPECT_EQ(reopen(), 3);
    EXPECT_EQ(SaveLeftovers(folder.path()), QStringList());
}

// A name whose line break, tab or other control character (or blank at the start of the file's name)
// a line of the project file cannot keep is refused before anything is written, with the reason.
TEST_F(ProjectSaveTest, NameThatAProjectFileLineCannotKeepIsRefusedBeforeWriting)
{
    saveFirst(2);
    // The file list, hidden files included, that every refused save must leave as it is.
    const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    const struct {
        QString name;
        bool refused;
    } cases[] = {
        {QStringLiteral("line\nbreak"), true},   {QStringLiteral("carriage\rreturn"), true},
        {QStringLiteral("tab\tname"), true},     {QStringLiteral(" blank first"), true},
        {QStringLiteral("para\u2029graph"), true}, {QStringLiteral("sub\ndir/plain"), true},
        {QStringLiteral("plain name"), false},   {QStringLiteral("blank last "), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Each name becomes a .tvj file in the folder; "sub\ndir/plain" puts the line break in a
        // folder name.
        const QString target = folder.file(c.name + QStringLiteral(".tvj"));
        // ProjectNameRefusal gives the reason text, empty when the name is accepted; a blank at
        // the end of a name is accepted, one at the start is not.
        const QString refusal = ProjectNameRefusal(target);
        EXPECT_EQ(!refusal.isEmpty(), c.refused);
        if (!c.refused)
            continue;
        // A refused save returns 2004, and its message is exactly the refusal text.
        EXPECT_EQ(WriteProjectFile(CurrentProject.get(), target, false), 2004);
        EXPECT_EQ(ProjectSaveMessage(), refusal);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), before);
    }
    // The old project, still generation 1, is untouched by every refused save.
    EXPECT_EQ(reopen(), 1);
}

TEST_F(ProjectSaveTest, FailedWriteKeepsTheWholeOldProject)
{
    saveFirst(3);
    const auto before = FolderSnapshot(folder.path());
    // A write error (a full disk) in each of the project's files in turn.
    for (const char* name : {"gen.tvj", "gen.pho", "gen.con", "gen.xyz", "gen.dtm", "gen.tin", "gen.pim"}) {
        SCOPED_TRACE(name);
        const QString file = folder.file(QLatin1String(name));
        // The hook fails only the write step of this one file; every other step goes through.
        SetSaveFaultHook([&](const char* step, const QString& target) {
            return QLatin1String(step) == QLatin1String("write") && target == file ? tsWriteError : 0;
        });
        StampGeneration(2);
        EXPECT_EQ(WriteProjectFile(CurrentProject.get(), path(), false), tsWriteError);
        SetSaveFaultHook(nullptr);
        EXPECT_TRUE(ProjectSaveMessage().contains(file));
        // Each failed save leaves the folder exactly as the first save left it.
        EXPECT_EQ(ChangedEntries(before, FolderSnapshot(folder.path())), "");
    }
    EXPECT_EQ(reopen(), 1);
}

TEST_F(ProjectSaveTest, FullDiskKeepsTheWholeOldProject)
{
    // Mounting needs root; without it, or without tmpfs, the test is skipped.
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const QString mountPoint = folder.file(QStringLiteral("small"));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("small")));
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("size=256k"), QStringLiteral("tevo-test"), mountPoint}) != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // The destructor unmounts on every way out of the test, ASSERT failures included.
    struct Unmount {
        QString point;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {point}); }
    } unmount{mountPoint};

    const QString project = mountPoint + QStringLiteral("/gen.tvj");
    BuildGenerationProject(mountPoint, 3);
    StampGeneration(1);
    // Generation 1 fits into the 256k file system.
    ASSERT_EQ(WriteProjectFile(CurrentProject.get(), project, false), 0);
    const auto before = FolderSnapshot(mountPoint);
    // A cloud far larger than the disk.
    TPointCloud& cloud = *ProjectObjects.Find(QStringLiteral("Fixture"))->PointCloud;
    // 40000 copies of the first cloud point; CloudCount is kept equal to the vector size.
    cloud.CloudPoints.resize(40000, cloud.CloudPoints.front());
    cloud.CloudCount = static_cast<int>(cloud.CloudPoints.size());
    StampGeneration(2);
    EXPECT_EQ(WriteProjectFile(CurrentProject.get(), project, false), tsWriteError);
    EXPECT_TRUE(ProjectSaveMessage().contains(QStringLiteral("the disk is full"))) << ProjectSaveMessage().toStdString();
    EXPECT_EQ(ChangedEntries(before, FolderSnapshot(mountPoint)), "");
    // A single file says so too.
    QString message;
    // A single 1 MiB file on the same small disk gets the same error and message.
    EXPECT_EQ(WriteOutputFile(mountPoint + QStringLiteral("/large.bin"), QByteArray(1 << 20, 'x'), &message), tsWriteError);
    EXPECT_TRUE(message.contains(QStringLiteral("the disk is full"))) << message.toStdString();

    ResetEverything();
    SignInGenerationUser();
    // Reopening from the mount point finds generation 1, the whole old project.
    ASSERT_EQ(OpenProjectForTest(project), 0);
    QString reason;
    EXPECT_EQ(ProjectGeneration(reason), 1) << reason.toStdString();
}

TEST_F(ProjectSaveTest, ArchiveNeverReplacesAFileItDidNotWrite)
{
    TempFolder elsewhere;
    BuildGenerationProject(elsewhere.path(), 2);
    StampGeneration(1);
    // A camera file named like the archive's object file.
    TCameraRecord* camera = ProjectCameras.Object(0);
    // The camera file takes the name archive.xyz, which the archive's object file will also want.
    camera->CameraFile = elsewhere.file(QStringLiteral("archive.xyz"));
    int status = -7;
    WriteCameraFile(camera->CameraFile, camera, status);
    ASSERT_EQ(status, 0);
    const QByteArray cameraBytes = elsewhere.read(QStringLiteral("archive.xyz"));
    // The user's own files in the archive folder.
    ASSERT_TRUE(folder.write(QStringLiteral("gen1.jpg"), "my own photo\n"));
    ASSERT_TRUE(folder.write(QStringLiteral("gen2_2.jpg"), "another photo of mine\n"));

    const QString archive = folder.file(QStringLiteral("archive.tvj"));
    // Saved with the last argument true into the folder that already holds the user's gen1.jpg and
    // gen2_2.jpg.
    ASSERT_EQ(WriteProjectFile(CurrentProject.get(), archive, true), 0) << ProjectSaveMessage().toStdString();
    EXPECT_EQ(folder.read(QStringLiteral("gen1.jpg")), QByteArray("my own photo\n"));
    EXPECT_EQ(folder.read(QStringLiteral("gen2_2.jpg")), QByteArray("another photo of mine\n"));
    // gen1.jpg is taken, so that picture is copied as gen1_2.jpg; gen2.jpg is free and keeps its
    // name, even though gen2_2.jpg exists.
    EXPECT_EQ(folder.read(QStringLiteral("gen1_2.jpg")), elsewhere.read(QStringLiteral("gen1.jpg")));
    EXPECT_EQ(folder.read(QStringLiteral("gen2.jpg")), elsewhere.read(QStringLiteral("gen2.jpg")));
    // The camera file moves aside to archive_2.xyz, and archive.xyz holds the object file, which
    // starts with "Body Fixture".
    EXPECT_EQ(folder.read(QStringLiteral("archive_2.xyz")), cameraBytes);
    EXPECT_TRUE(folder.read(QStringLiteral("archive.xyz")).startsWith("Body Fixture"));
    const QStringList lines = FileLines(archive);
    // The archive's lines name each copy by its new name.
    EXPECT_TRUE(lines.contains(QStringLiteral("ImageFile=gen1_2.jpg")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ImageFile=gen2.jpg")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Camera=archive_2.xyz")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ObjectFile=archive.xyz")));
    EXPECT_EQ(SaveLeftovers(folder.path()), QStringList());
}
