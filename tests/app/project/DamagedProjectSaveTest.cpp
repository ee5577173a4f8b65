// A save after an open that did not read every file whole: before it writes over such a file it keeps
// it byte for byte under a free name beside it ("demo.pho.unread"), tells the user once which file
// went where and why, and writes the project in place under its own names; the next open reads the
// saved files whole and says nothing. The autosave writes no file of the project.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <map>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "CameraRecord.h"
#include "Contour.h"
#include "DemoProject.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "ProjectLifecycle.h"
#include "RecentProjects.h"
#include "SaveTransaction.h"
#include "StatusCodes.h"
#include "TestSupport.h"

namespace {

class SavingHost : public TProjectHost {
public:
    bool WaitAborted() override { return false; }
    // Save as answers with saveAs (nothing chosen when it is empty).
    bool ChooseProjectFile(const QString&, QString& target, bool& archive, const QString&) override
    {
        if (saveAs.isEmpty())
            return false;
        target = saveAs;
        archive = false;
        return true;
    }
    QString saveAs;
};

// What the project holds, for comparing two opens.
QString projectData()
{
    QStringList parts;
    parts << QStringLiteral("images %1, cameras %2, objects %3").arg(ProjectImages.Count()).arg(ProjectCameras.Count()).arg(ProjectObjects.Count());
    for (int i = 0; i < ProjectCameras.Count(); ++i)
        if (const TCameraRecord* camera = ProjectCameras.Object(i))
            parts << QStringLiteral("camera %1 ck %2").arg(camera->Camera).arg(camera->Interior.Ck);
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        if (const TBodyRecord* body = ProjectObjects.Object(i))
            parts << QStringLiteral("%1: %2 points, %3 triangles")
                         .arg(ProjectObjects.Key(i))
                         .arg(body->Points ? body->Points->Count : 0)
                         .arg(body->Triangles.Triangles.size());
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (const TImageRecord* image = ProjectImages.Object(i))
            parts << QStringLiteral("image %1 camera %2: %3 points, %4 contours")
                         .arg(image->ImageNumber)
                         .arg(image->Camera ? image->Camera->Camera : QStringLiteral("-"))
                         .arg(image->ImagePoints ? image->ImagePoints->Count : 0)
                         .arg(image->Contours ? image->Contours->Count() : 0);
    return parts.join(QLatin1Char('\n'));
}

// The files of the folder (not the hidden marks of an open project), with their bytes.
std::map<QString, QByteArray> filesOf(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            files[name] = file.readAll();
    }
    return files;
}

QStringList namesOf(const std::map<QString, QByteArray>& files)
{
    QStringList names;
    for (const auto& [name, bytes] : files)
        names << name;
    return names;
}

// The files of after that are not in before, and those of before whose bytes changed.
QStringList added(const std::map<QString, QByteArray>& before, const std::map<QString, QByteArray>& after)
{
    QStringList names;
    for (const auto& [name, bytes] : after)
        if (!before.count(name))
            names << name;
    return names;
}

QStringList changed(const std::map<QString, QByteArray>& before, const std::map<QString, QByteArray>& after)
{
    QStringList names;
    for (const auto& [name, bytes] : before)
        if (!after.count(name) || after.at(name) != bytes)
            names << name;
    return names;
}

// Replaces the first occurrence of from in the file by to.
void damage(const TempFolder& folder, const char* file, const QByteArray& from, const QByteArray& to)
{
    const QByteArray sound = folder.read(QLatin1String(file));
    const qsizetype at = sound.indexOf(from);
    ASSERT_GE(at, 0) << file;
    ASSERT_TRUE(folder.write(QLatin1String(file), QByteArray(sound).replace(at, from.size(), to)));
}

class DamagedProjectSave : public ::testing::Test {
protected:
    AppEnvironment environment;
    TempFolder folder;
    SavingHost host;
    TProjectLifecycle lifecycle{host};

    void close() { ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false)); }
};

}  // namespace

TEST_F(DamagedProjectSave, AFileNotReadWholeIsKeptBesideItAndTheProjectIsSavedInPlace)
{
    struct Case {
        const char* what;
        const char* file;     // the damaged file
        QByteArray from, to;  // its damage; with from empty, the file put beside the project
        // Each file kept and the reason the message gives for it.
        std::vector<std::pair<QString, QString>> kept;
    };
    const QString notWhole = QStringLiteral("was not read whole when the project was opened");
    const QString notNamed = QStringLiteral("was not read when the project was opened: the project file, which was not "
                                            "read whole, does not name it");
    // The point number 103 with a NUL byte inside.
    const auto withNul = [](const char* text) { return QByteArray(text).replace("103", QByteArray("1\0" "03", 4)); };
    const Case cases[] = {
        {"object file line damaged", "demo.tvj", "ObjectFile=demo.xyz", "ObjectFileOdemo.xyz",
         {{"demo.tvj", notWhole}, {"demo.xyz", notNamed}}},
        {"a NUL byte in the object file", "demo.xyz", "         103  1.5", withNul("         103  1.5"),
         {{"demo.xyz", notWhole}}},
        {"a NUL byte in the point file", "demo.pho", "          103 0.63", withNul("          103 0.63"),
         {{"demo.pho", notWhole}}},
        {"a camera value that does not read", "DemoCamera.cam", "\r\nSx=", "\r\nSx=O", {{"DemoCamera.cam", notWhole}}},
        {"a point line cut after Y in the object file", "demo.xyz",
         "         103  1.50000000000000E+0003  0.00000000000000E+0000  0.00000000000000E+0000  0.00000000000000E+0000"
         "  0.00000000000000E+0000  0.00000000000000E+0000 0\r\n",
         "         103  1.50000000000000E+0003  0.00000000000000E+0000\r\n", {{"demo.xyz", notWhole}}},
        {"a contour file that stops reading part way", "demo.con", QByteArray(),
         "Image=1\r\nContour=a\r\n  Nodes=1\r\n  1 2.0 3.0\r\n" + QByteArray(2 << 20, '\0') +
             "\r\nContour=b\r\n  Nodes=1\r\n  2 4.0 5.0\r\n",
         {{"demo.con", notWhole}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        [&] {
            ResetProgramState();
            TempFolder here;
            TProjectLifecycle lifecycle{host};
            const QString project = CopyDemoProject(here);
            ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
            if (c.from.isEmpty())
                ASSERT_TRUE(here.write(QLatin1String(c.file), c.to));
            else
                ASSERT_NO_FATAL_FAILURE(damage(here, c.file, c.from, c.to));
            const std::map<QString, QByteArray> before = filesOf(here.path());

            DialogScript dialogs;
            lifecycle.OpenProject(project, true, ProjectSourceTevo);
            ASSERT_TRUE(CurrentProject);
            ASSERT_FALSE(dialogs.shown.isEmpty());
            EXPECT_TRUE(dialogs.shown.first().startsWith(QStringLiteral("The project is opened, but this was not taken:")));
            const QString opened = projectData();

            dialogs.shown.clear();
            CurrentProject->Modified = true;
            ASSERT_TRUE(lifecycle.SaveProject());
            // Told once which file was kept where, and why.
            ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(QLatin1Char('|')).toStdString();
            const QStringList told = dialogs.shown[0].split(QLatin1Char('\n'));
            ASSERT_EQ(told.size(), int(c.kept.size())) << dialogs.shown[0].toStdString();
            // In place, under its own name.
            EXPECT_EQ(CurrentProject->FileName, QFileInfo(project).absoluteFilePath());
            const std::map<QString, QByteArray> after = filesOf(here.path());
            QStringList keptNames;
            for (size_t k = 0; k < c.kept.size(); ++k) {
                const auto& [file, why] = c.kept[k];
                const QString keptAs = file + QStringLiteral(".unread");
                keptNames << keptAs;
                EXPECT_EQ(told[int(k)], QStringLiteral("\"%1\" %2; it is kept as it was in \"%3\".")
                                            .arg(QDir::toNativeSeparators(here.file(file)), why, keptAs));
                ASSERT_TRUE(after.count(keptAs)) << keptAs.toStdString();
                EXPECT_EQ(after.at(keptAs), before.at(file)) << keptAs.toStdString();
            }
            // No file but the kept ones appeared; the damaged one was written in place.
            keptNames.sort();
            EXPECT_EQ(added(before, after), keptNames);
            if (!c.from.isEmpty())
                EXPECT_TRUE(changed(before, after).contains(QLatin1String(c.file)));

            // A second save says nothing and keeps nothing more.
            dialogs.shown.clear();
            CurrentProject->Modified = true;
            ASSERT_TRUE(lifecycle.SaveProject());
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(added(before, filesOf(here.path())), keptNames);

            // Reopened, the project reads whole, says nothing and holds what the first open had.
            ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
            dialogs.shown.clear();
            EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0)
                << dialogs.shown.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(projectData().toStdString(), opened.toStdString());
            ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
        }();
    }
}

// One letter of demo.pho turned into an x, the user's files demo-1.pho, demo-1.con, demo-1.xyz and
// demo.pho.unread beside it: opened, a point added, saved, opened again, a point added, saved again,
// Return at every question; also with the first save cut short after its commit, as by a crash.
TEST_F(DamagedProjectSave, TwoRunsOnADamagedCopyKeepTheUsersFilesAndTheWorkOfBoth)
{
    for (const bool cutShort : {false, true}) {
        SCOPED_TRACE(cutShort ? "first save cut short after its commit" : "both saves whole");
        [&] {
            ResetProgramState();
            TempFolder here;
            const QString project = CopyDemoProject(here);
            ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
            const QByteArray damagedLine = "           1          103 1.x935376795";
            ASSERT_NO_FATAL_FAILURE(damage(here, "demo.pho", "           1          103 1.4935376795", damagedLine));
            const std::map<QString, QByteArray> users = {{QStringLiteral("demo-1.pho"), "the user's points\n"},
                                                         {QStringLiteral("demo-1.con"), "the user's contours\n"},
                                                         {QStringLiteral("demo-1.xyz"), "the user's objects\n"},
                                                         {QStringLiteral("demo.pho.unread"), "the user's notes\n"}};
            for (const auto& [name, bytes] : users)
                ASSERT_TRUE(here.write(name, bytes));
            const std::map<QString, QByteArray> before = filesOf(here.path());

            const auto run = [&](int point, bool crash) {
                TProjectLifecycle lifecycle{host};
                DialogScript dialogs;
                lifecycle.OpenProject(project, true, ProjectSourceTevo);
                ASSERT_TRUE(CurrentProject);
                TImageRecord* image = ProjectImages.Object(0);
                ASSERT_TRUE(image && image->ImagePoints);
                ImagePointRecord added;
                added.PointNumber = point;
                added.X = 0.25;
                added.Y = -0.5;
                AddPointXY(*image->ImagePoints, added);
                CurrentProject->Modified = true;
                if (crash)
                    SetSaveFaultHook([](const char* step, const QString&) {
                        return std::string(step) == "rename" ? int(tsWriteError) : 0;
                    });
                lifecycle.SaveProject();
                SetSaveFaultHook(nullptr);
                // Ended as a crash would end it, or closed with Return at every question.
                ASSERT_TRUE(lifecycle.SaveOrCloseProject(!crash, CurrentProject->Modified && !crash, true, false));
                ResetProgramState();
            };
            ASSERT_NO_FATAL_FAILURE(run(9001, cutShort));
            // The next open reads every file whole and says nothing but, when it completed the save,
            // which file that save kept where.
            {
                TProjectLifecycle lifecycle{host};
                DialogScript dialogs;
                EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0)
                    << dialogs.shown.join(QLatin1Char('|')).toStdString();
                const QStringList told =
                    cutShort ? QStringList{QStringLiteral("A save of this project that was cut short is completed now: "
                                                          "\"%1\" as it was before that save is kept in "
                                                          "\"demo.pho.2.unread\".")
                                               .arg(QDir::toNativeSeparators(here.file(QStringLiteral("demo.pho"))))}
                             : QStringList();
                EXPECT_EQ(dialogs.shown, told) << dialogs.shown.join(QLatin1Char('|')).toStdString();
                ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
                ResetProgramState();
            }
            ASSERT_NO_FATAL_FAILURE(run(9002, false));

            const std::map<QString, QByteArray> after = filesOf(here.path());
            for (const auto& [name, bytes] : users) {
                ASSERT_TRUE(after.count(name)) << name.toStdString();
                EXPECT_EQ(after.at(name), bytes) << name.toStdString();
            }
            // The damaged bytes lie in exactly one file, and no other file appeared.
            QStringList holding;
            for (const auto& [name, bytes] : after)
                if (bytes.contains(damagedLine))
                    holding << name;
            EXPECT_EQ(holding, QStringList{QStringLiteral("demo.pho.2.unread")});
            EXPECT_EQ(added(before, after), QStringList{QStringLiteral("demo.pho.2.unread")})
                << namesOf(after).join(QLatin1Char(' ')).toStdString();

            // demo.tvj holds the work of both runs.
            TProjectLifecycle lifecycle{host};
            DialogScript dialogs;
            EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
            const TImageRecord* image = ProjectImages.Object(0);
            ASSERT_TRUE(image && image->ImagePoints);
            EXPECT_GE(IndexOfPointXY(*image->ImagePoints, 9001), 0);
            EXPECT_GE(IndexOfPointXY(*image->ImagePoints, 9002), 0);
            ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
        }();
    }
}

// Save as over another project's files replaces them without a word: the open never met them.
TEST_F(DamagedProjectSave, SaveAsOverAnotherProjectKeepsNothingAndSaysNothing)
{
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "opened from a damaged project file" : "opened whole");
        [&] {
            ResetProgramState();
            TempFolder here;
            TempFolder older;
            const QString project = CopyDemoProject(here);
            ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
            if (damaged)
                ASSERT_NO_FATAL_FAILURE(damage(here, "demo.tvj", "ObjectFile=demo.xyz", "ObjectFileOdemo.xyz"));
            const QString other = CopyDemoProject(older);
            ASSERT_TRUE(ReplaceInFile(other, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
            ASSERT_TRUE(older.write(QStringLiteral("demo.con"), "Image=1\r\n"));
            const std::map<QString, QByteArray> olderBefore = filesOf(older.path());

            TProjectLifecycle lifecycle{host};
            DialogScript dialogs;
            lifecycle.OpenProject(project, true, ProjectSourceTevo);
            ASSERT_TRUE(CurrentProject);
            dialogs.shown.clear();
            host.saveAs = other;
            ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, true, false, true));
            host.saveAs.clear();
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(CurrentProject->FileName, QFileInfo(other).absoluteFilePath());
            EXPECT_EQ(added(olderBefore, filesOf(older.path())), QStringList());
            // Nor at the next save.
            CurrentProject->Modified = true;
            ASSERT_TRUE(lifecycle.SaveProject());
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(added(olderBefore, filesOf(older.path())), QStringList());
            ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
        }();
    }
}

// A mesh file named at the open as damaged: the autosave leaves it (and every other file of the
// project) as it is, and the user's save keeps it before writing the mesh as it was read.
TEST_F(DamagedProjectSave, ADamagedMeshFileIsLeftByTheAutosaveAndKeptByTheSave)
{
    const QString project = CopyExampleProject(folder, QStringLiteral("facade"));
    ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
    // One letter in a vertex of the second triangle.
    const QByteArray mesh = folder.read(QStringLiteral("facade.tin"));
    const qsizetype second = mesh.indexOf("\n", mesh.indexOf("Count=")) + 1;
    const qsizetype vertex = mesh.indexOf("\n", mesh.indexOf("\n", mesh.indexOf("\n", second) + 1) + 1) + 1;
    ASSERT_GT(vertex, 0);
    const qsizetype digit = mesh.indexOf("E+", vertex) - 3;
    ASSERT_TRUE(folder.write(QStringLiteral("facade.tin"), QByteArray(mesh).replace(digit, 1, "x")));
    const std::map<QString, QByteArray> before = filesOf(folder.path());

    DialogScript dialogs;
    lifecycle.OpenProject(project, true, ProjectSourceTevo);
    ASSERT_TRUE(CurrentProject);
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_TRUE(dialogs.shown.first().contains(QStringLiteral("facade.tin"))) << dialogs.shown.first().toStdString();
    const QString opened = projectData();
    QStringList meshNames;
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        meshNames << ProjectObjects.Object(i)->Triangles.MeshName;

    // The autosave: only files of its own, and the bodies still name their own mesh files.
    CurrentProject->Modified = true;
    ASSERT_EQ(WriteBackupCopy(*CurrentProject), 0);
    const std::map<QString, QByteArray> backedUp = filesOf(folder.path());
    EXPECT_EQ(changed(before, backedUp), QStringList());
    for (const QString& name : added(before, backedUp))
        EXPECT_TRUE(name.startsWith(QLatin1String("$Backup_"))) << name.toStdString();
    EXPECT_TRUE(backedUp.count(QStringLiteral("$Backup_facade.tin")));
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        EXPECT_EQ(ProjectObjects.Object(i)->Triangles.MeshName, meshNames.value(i));

    // The save keeps the damaged mesh file and writes the mesh as read in its place.
    dialogs.shown.clear();
    ASSERT_TRUE(lifecycle.SaveProject());
    ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.shown[0], QStringLiteral("\"%1\" was not read whole when the project was opened; it is kept as "
                                               "it was in \"facade.tin.unread\".")
                                    .arg(QDir::toNativeSeparators(folder.file(QStringLiteral("facade.tin")))));
    const std::map<QString, QByteArray> saved = filesOf(folder.path());
    ASSERT_TRUE(saved.count(QStringLiteral("facade.tin.unread")));
    EXPECT_EQ(saved.at(QStringLiteral("facade.tin.unread")), before.at(QStringLiteral("facade.tin")));

    ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
    dialogs.shown.clear();
    EXPECT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0)
        << dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(projectData().toStdString(), opened.toStdString());
    close();
}

// A line that names no file the open could read (one letter changed in its value, a file moved away, a
// name that points at another file of the project): the save writes nothing over a file the open did not
// read. The file that holds the data stays on disk byte for byte, in place or kept beside it, and one
// message after the save says where; the damaged project file is kept as well.
TEST_F(DamagedProjectSave, ALineNamingNoReadableFileCostsNoFileOnDisk)
{
    struct Case {
        const char* what;
        const char* example;
        QByteArray from, to;  // the change in the project file
        const char* data;     // the file whose bytes must stay on disk
        // The files kept (each with its kept name) and the name of a file the message says stays.
        std::vector<std::pair<QString, QString>> kept;
        QString stays;
    };
    const Case cases[] = {
        {"one letter of the object file's name", "demo", "ObjectFile=demo.xyz", "ObjectFile=dOmo.xyz", "demo.xyz",
         {{"demo.tvj", "demo.tvj.unread"}, {"demo.xyz", "demo.xyz.unread"}}, QStringLiteral("dOmo.xyz")},
        {"the object file moved away, another under the project's name", "demo", "ObjectFile=demo.xyz",
         "ObjectFile=points.xyz", "demo.xyz",
         {{"demo.tvj", "demo.tvj.unread"}, {"demo.xyz", "demo.xyz.unread"}}, QStringLiteral("points.xyz")},
        {"the object line naming the point file", "demo", "ObjectFile=demo.xyz", "ObjectFile=demo.pho", "demo.xyz",
         {{"demo.xyz", "demo.xyz.unread"}}, QString()},
        {"one letter of the model file's name", "facade", "ModelFile=facade.mod", "ModelFile=fOcade.mod",
         "facade.mod", {{"facade.tvj", "facade.tvj.unread"}}, QStringLiteral("fOcade.mod")},
        {"one letter of the camera file's name", "demo", "Camera=DemoCamera.cam", "Camera=DOmoCamera.cam",
         "DemoCamera.cam", {{"demo.tvj", "demo.tvj.unread"}}, QStringLiteral("DOmoCamera.cam")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        [&] {
            ResetProgramState();
            TempFolder here;
            TProjectLifecycle lifecycle{host};
            const QString project = CopyExampleProject(here, QLatin1String(c.example));
            ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
            ASSERT_NO_FATAL_FAILURE(damage(here, QFileInfo(project).fileName().toLatin1().constData(), c.from, c.to));
            const std::map<QString, QByteArray> before = filesOf(here.path());

            DialogScript dialogs;
            lifecycle.OpenProject(project, true, ProjectSourceTevo);
            ASSERT_TRUE(CurrentProject);
            // A file named and not read is named at the open.
            if (!c.stays.isEmpty()) {
                ASSERT_FALSE(dialogs.shown.isEmpty());
                EXPECT_TRUE(dialogs.shown.first().contains(c.stays)) << dialogs.shown.first().toStdString();
            }

            // Save with no change, as with the tool bar's button.
            dialogs.shown.clear();
            ASSERT_TRUE(lifecycle.SaveProject());
            ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(QLatin1Char('|')).toStdString();
            const QString told = dialogs.shown[0];
            const std::map<QString, QByteArray> after = filesOf(here.path());
            QStringList keptNames;
            for (const auto& [file, keptAs] : c.kept) {
                keptNames << keptAs;
                EXPECT_TRUE(told.contains(QStringLiteral("kept as it was in \"%1\"").arg(keptAs))) << told.toStdString();
                ASSERT_TRUE(after.count(keptAs)) << keptAs.toStdString();
                EXPECT_EQ(after.at(keptAs), before.at(file)) << keptAs.toStdString();
            }
            if (!c.stays.isEmpty())
                EXPECT_TRUE(told.contains(QDir::toNativeSeparators(here.file(c.stays)))) << told.toStdString();
            keptNames.sort();
            EXPECT_EQ(added(before, after), keptNames) << namesOf(after).join(QLatin1Char(' ')).toStdString();
            // The data's bytes are on disk: in place, or in the file kept for it.
            const QString data = QLatin1String(c.data);
            const bool inPlace = after.count(data) && after.at(data) == before.at(data);
            const bool keptAside = after.count(data + QStringLiteral(".unread")) &&
                                   after.at(data + QStringLiteral(".unread")) == before.at(data);
            EXPECT_TRUE(inPlace || keptAside) << c.data;

            // Told once: the next save says nothing and keeps nothing more.
            dialogs.shown.clear();
            CurrentProject->Modified = true;
            ASSERT_TRUE(lifecycle.SaveProject());
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(added(before, filesOf(here.path())), keptNames);
            ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
        }();
    }
}

// Every image point deleted and saved, then points measured again in a later run: no save meets a
// point file that the open before it did not read, so none keeps one or says a word; the points of
// the last run are read back.
TEST_F(DamagedProjectSave, PointsDeletedAndMeasuredAgainLeaveNoFileToKeep)
{
    const QString project = CopyDemoProject(folder);
    ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
    const std::map<QString, QByteArray> before = filesOf(folder.path());
    DialogScript dialogs;
    const auto reopen = [&] {
        ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
        ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    };
    ASSERT_EQ(lifecycle.OpenProject(project, true, ProjectSourceTevo), 0);
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (TImageRecord* image = ProjectImages.Object(i); image && image->ImagePoints)
            ClearPointsXY(*image->ImagePoints);
    CurrentProject->Modified = true;
    ASSERT_TRUE(lifecycle.SaveProject());
    ASSERT_NO_FATAL_FAILURE(reopen());
    CurrentProject->Modified = true;
    ASSERT_TRUE(lifecycle.SaveProject());  // still none
    ASSERT_NO_FATAL_FAILURE(reopen());
    TImageRecord* image = ProjectImages.Object(0);
    ASSERT_TRUE(image);
    if (!image->ImagePoints)
        image->ImagePoints = std::make_unique<TCoordinateListXY>();
    ImagePointRecord point;
    point.PointNumber = 9001;
    point.X = 0.25;
    AddPointXY(*image->ImagePoints, point);
    CurrentProject->Modified = true;
    ASSERT_TRUE(lifecycle.SaveProject());
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(added(before, filesOf(folder.path())), QStringList());
    ASSERT_NO_FATAL_FAILURE(reopen());
    image = ProjectImages.Object(0);
    ASSERT_TRUE(image && image->ImagePoints);
    EXPECT_EQ(image->ImagePoints->Points.size(), 1u);
    EXPECT_GE(IndexOfPointXY(*image->ImagePoints, 9001), 0);
    close();
}

// A save cut short after its commit and completed by the next save of the same run: that save says
// which file the first one kept where, once.
TEST_F(DamagedProjectSave, ASaveCompletedByTheNextSaveSaysWhatItKept)
{
    const QString project = CopyDemoProject(folder);
    ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
    ASSERT_NO_FATAL_FAILURE(damage(folder, "demo.pho", "           1          103 1.4935376795",
                                   "           1          103 1.x935376795"));
    const QByteArray damaged = folder.read(QStringLiteral("demo.pho"));
    DialogScript dialogs;
    lifecycle.OpenProject(project, true, ProjectSourceTevo);
    ASSERT_TRUE(CurrentProject);
    dialogs.shown.clear();
    CurrentProject->Modified = true;
    SetSaveFaultHook([](const char* step, const QString&) { return std::string(step) == "rename" ? int(tsWriteError) : 0; });
    EXPECT_FALSE(lifecycle.SaveProject());
    SetSaveFaultHook(nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_FALSE(dialogs.shown[0].contains(QStringLiteral(".unread"))) << dialogs.shown[0].toStdString();

    dialogs.shown.clear();
    ASSERT_TRUE(lifecycle.SaveProject());
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("A save of this project that was cut short is completed now: "
                                                        "\"%1\" as it was before that save is kept in \"demo.pho.unread\".")
                                             .arg(QDir::toNativeSeparators(folder.file(QStringLiteral("demo.pho"))))});
    EXPECT_EQ(folder.read(QStringLiteral("demo.pho.unread")), damaged);
    dialogs.shown.clear();
    CurrentProject->Modified = true;
    ASSERT_TRUE(lifecycle.SaveProject());
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    close();
}
