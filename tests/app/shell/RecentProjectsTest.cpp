// Recent projects, dropped files and the backup copy.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "AppTestSupport.h"
#include "FakeServices.h"
#include "MessageForms.h"
#include "ProgramState.h"
#include "ProjectLifecycle.h"
#include "RecentProjects.h"
#include "Settings.h"
#include "TextFiles.h"

TEST(ProjectHistory, MenuCaptionsNumberTheEntriesMostRecentFirst)
{
    TProjectHistory history;
    for (int i = 1; i <= 10; ++i)
        history.Add(QStringLiteral("/p/%1.tvj").arg(i), false);
    history.Add(QStringLiteral("/p/5.tvj"), false);
    ASSERT_EQ(history.Count(), TProjectHistory::MaxEntries);
    EXPECT_EQ(history.Caption(0), QStringLiteral("1: /p/5.tvj"));
    EXPECT_EQ(history.Caption(1), QStringLiteral("2: /p/10.tvj"));
    EXPECT_EQ(history.Caption(7), QStringLiteral("8: /p/3.tvj"));
}

TEST(ProjectHistory, TheFileNameIsTheCaptionAfterItsFirstColon)
{
    const std::pair<const char*, const char*> cases[] = {
        {"&1: /p/a.tvj", "/p/a.tvj"},
        {"5:/p/a.tvj  ", "/p/a.tvj"},
        {"&2: C:\\p\\a.tvj", "C:\\p\\a.tvj"},
        {"&3: /p/x:y.tvj", "/p/x:y.tvj"},
        {"&4: /p/R&&D.tvj", "/p/R&D.tvj"},
        {"&1:", ""},
        {"no colon", ""},
    };
    for (const auto& [caption, file] : cases)
        EXPECT_EQ(HistoryFileName(QString::fromUtf8(caption)), QString::fromUtf8(file)) << caption;
    // The menu caption of an entry reads back as its file.
    TProjectHistory history;
    history.Add(QStringLiteral("/p/x:y.tvj"), false);
    EXPECT_EQ(HistoryFileName(history.Caption(0)), QStringLiteral("/p/x:y.tvj"));
}

TEST(ProjectHistory, FileTypesOfRecentAndDroppedFiles)
{
    EXPECT_EQ(ProjectTypeOfFile(QStringLiteral("/x/a.prj")), ProjectSourceStereo);
    // The recent list and the preview mind the case; a dropped file does not.
    EXPECT_EQ(ProjectTypeOfFile(QStringLiteral("/x/X.PRJ")), ProjectSourceTevo);
    EXPECT_EQ(ProjectTypeOfFile(QStringLiteral("/x/a.Prj")), ProjectSourceTevo);
    EXPECT_EQ(ProjectTypeOfFile(QStringLiteral("/x/a.tvj")), ProjectSourceTevo);
    EXPECT_EQ(ProjectTypeOfFile(QStringLiteral("/x/prj.tvj")), ProjectSourceTevo);
    EXPECT_EQ(ClassifyDroppedFile(QStringLiteral("/x/A.TVJ")), DroppedFileKind::Project);
    EXPECT_EQ(ClassifyDroppedFile(QStringLiteral("/x/a.prj")), DroppedFileKind::StereoProject);
    EXPECT_EQ(ClassifyDroppedFile(QStringLiteral("/x/a.Cam")), DroppedFileKind::Camera);
    EXPECT_EQ(ClassifyDroppedFile(QStringLiteral("/x/a.png")), DroppedFileKind::Image);
}

namespace {
class BackupTest : public ::testing::Test {
protected:
    AppEnvironment environment;
    TempFolder folder;
    TProjectHost host;
    TProjectLifecycle lifecycle{host};
};
}  // namespace

TEST_F(BackupTest, TheBackupLiesBesideTheProjectAndChangesNothingOfIt)
{
    const QString project = CopyDemoProject(folder);
    ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));  // the user's own copy
    DialogScript dialogs;
    ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    CurrentProject->Modified = true;
    const QString coordinates = ProjectImages.Object(0)->ImageCoords;
    const double date = CurrentProject->CreationDate;
    // An edited camera: its file is the user's save's to write.
    TCameraRecord* camera = ProjectCameras.Object(0);
    ASSERT_TRUE(camera);
    const QString cameraFile = camera->CameraFile;
    const auto bytesOf = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray cameraBytes = bytesOf(cameraFile);
    ASSERT_FALSE(cameraBytes.isEmpty());
    camera->Interior.Ck -= 1.25;
    camera->Modified = true;

    const QString backup = BackupFileName(*CurrentProject);
    EXPECT_EQ(backup, QDir(folder.path()).filePath(QStringLiteral("$Backup_demo.tvj")));
    EXPECT_EQ(WriteBackupCopy(*CurrentProject), 0);
    EXPECT_TRUE(QFileInfo::exists(backup));
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("$Backup_demo.pho"))));
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(CurrentProject->FileName, QFileInfo(project).absoluteFilePath());
    EXPECT_EQ(CurrentProject->CreationDate, date);
    EXPECT_EQ(ProjectImages.Object(0)->ImageCoords, coordinates);
    EXPECT_EQ(LayoutSettings.IgnorePathNames, 1);  // as the demo set it
    EXPECT_TRUE(camera->Modified);
    EXPECT_EQ(camera->CameraFile, cameraFile);
    EXPECT_EQ(bytesOf(cameraFile), cameraBytes);

    // The backup holds the project's name: refused as it lies, it opens with the same points once
    // put back under that name.
    const int points = ProjectImages.Object(0)->ImagePoints->Count;
    ASSERT_EQ(lifecycle.SaveOrCloseProject(false, false, true, false), true);
    EXPECT_EQ(lifecycle.OpenProject(backup, true, ProjectSourceTevo), OpenCancelled);
    EXPECT_EQ(dialogs.shown.value(dialogs.shown.size() - 1), QStringLiteral("No permission to read the project file"));
    ASSERT_TRUE(QFile::remove(project));
    ASSERT_TRUE(QFile::copy(backup, project));
    ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    EXPECT_EQ(ProjectImages.Object(0)->ImagePoints->Count, points);

    // A project that was never saved has its backup in the user's data folder.
    lifecycle.SaveOrCloseProject(false, false, true, false);
    lifecycle.NewProject();
    EXPECT_EQ(QFileInfo(BackupFileName(*CurrentProject)).absolutePath(), QFileInfo(UserDataFolder()).absolutePath());
}

// A sample's folder is not the user's: its backup and the backup's side files go to the user's data
// folder, and nothing is added to the sample's folder.
TEST_F(BackupTest, ASamplesBackupGoesToTheUsersDataFolder)
{
    const QString sample = CopyDemoProject(folder);
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    ASSERT_TRUE(QDir().mkpath(UserDataFolder()));  // made at the program's start
    DialogScript dialogs;
    ASSERT_EQ(lifecycle.OpenProject(sample, true, ProjectSourceTevo), 0);
    ASSERT_TRUE(CurrentProject->WriteProtected);
    CurrentProject->Modified = true;
    const QString backup = BackupFileName(*CurrentProject);
    EXPECT_EQ(backup, UserDataFolder() + QStringLiteral("$Backup_demo.tvj"));
    EXPECT_EQ(WriteBackupCopy(*CurrentProject), 0);
    EXPECT_TRUE(QFileInfo::exists(backup));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), files);
    EXPECT_EQ(CurrentProject->FileName, QFileInfo(sample).absoluteFilePath());
    EXPECT_TRUE(CurrentProject->WriteProtected);
    CurrentProject->Modified = false;
}

TEST(Backup, DueOnTagZeroWhileAProjectIsOpenAndModified)
{
    for (int open = 0; open < 2; ++open)
        for (int modified = 0; modified < 2; ++modified)
            for (int tag = 0; tag < 2; ++tag)
                EXPECT_EQ(BackupDue(open, modified, tag), open && modified && tag == 0) << open << modified << tag;
}

TEST_F(BackupTest, DroppedCameraAndImagesJoinTheProjectUntilAProjectFileOpens)
{
    const QString project = CopyDemoProject(folder);
    FakeServices services;
    DialogScript dialogs;
    ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    while (ProjectCameras.Count() > 0)
        DeleteProjectCamera(0);
    TempFolder other;
    const QString otherProject = CopyDemoProject(other);
    // The open project is modified by the drop: "Save modified project?" is answered No.
    dialogs.Press(mrNo);
    EXPECT_TRUE(HandleDroppedFiles({folder.file(QStringLiteral("DemoCamera.cam")), folder.file(QStringLiteral("demo1.png")),
                                    folder.file(QStringLiteral("demo2.png")), otherProject,
                                    folder.file(QStringLiteral("demo3.png"))},
                                   lifecycle, services));
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Save modified project?")});
    // The project reader adds its images through the same service, without a file.
    services.addedImageFiles.removeAll(QString());
    EXPECT_EQ(services.addedImageFiles,
              (QStringList{folder.file(QStringLiteral("demo1.png")), folder.file(QStringLiteral("demo2.png"))}));
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, QFileInfo(otherProject).absoluteFilePath());
    EXPECT_FALSE(services.progressVisible);
}

// A dropped camera file that does not read is named to the user and nothing is added; one with a damaged
// value is added and the value named.
TEST_F(BackupTest, ADroppedCameraFileSaysWhatItDidNotTake)
{
    const QString project = CopyDemoProject(folder);
    FakeServices services;
    DialogScript dialogs;
    ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    QFile source(folder.file(QStringLiteral("DemoCamera.cam")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray camera = source.readAll();
    const struct {
        const char* name;
        QByteArray content;
        const char* message;  // the start of the one message shown, "" for none
        bool taken;
    } cases[] = {
        {"plain.cam", QByteArray(camera).replace("Camera=DemoCamera", "Camera=Plain"), "", true},
        {"damaged.cam", QByteArray(camera).replace("Camera=DemoCamera", "Camera=Damaged").replace("Sx=800", "Sx=8x0"),
         "The camera is loaded, but this was not taken:", true},
        {"empty.cam", QByteArray("no camera here\n"), "Error ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = folder.file(QLatin1String(c.name));
        QFile target(file);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write(c.content);
        target.close();
        dialogs.shown.clear();
        const int cameras = ProjectCameras.Count();
        QString folderSet;
        EXPECT_TRUE(HandleDroppedFiles({file}, lifecycle, services, [&](const QString& f) { folderSet = f; }));
        EXPECT_EQ(folderSet, QFileInfo(file).absolutePath());
        EXPECT_EQ(ProjectCameras.Count(), cameras + (c.taken ? 1 : 0));
        if (QByteArray(c.message).isEmpty()) {
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
        } else {
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_TRUE(dialogs.shown[0].startsWith(QLatin1String(c.message))) << dialogs.shown[0].toStdString();
            EXPECT_TRUE(dialogs.shown[0].contains(QLatin1String(c.name))) << dialogs.shown[0].toStdString();
        }
    }
    CurrentProject->Modified = false;
}
