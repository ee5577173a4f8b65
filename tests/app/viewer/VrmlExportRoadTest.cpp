// File > Export > VRML on the demo project: the four resected cameras as one definition and three
// uses, the message with the counts, the save dialog's own overwrite question and a failed write told; the
// VRML viewer gets the scene file from the project folder, and a viewer that does not start is told.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "ImageRecord.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TMainForm.h"
#include "TextFiles.h"
#include "UiHelpers.h"

TEST(VrmlExportRoad, ResectedDemoGoesOutWithFourCameras)
{
    DemoRoad road;
    ASSERT_TRUE(road.opened && road.control);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    const TempFolder& folder = road.folder;
    TBodyRecord* control = road.control;
    for (int number = 1; number <= 4; ++number) {
        TImageRecord* image = GetImageRecord(ProjectImages, number);
        ASSERT_TRUE(image);
        ResectOnControlPoints(*image, *control);
    }
    LayoutSettings.ShowCameras = 1;
    LayoutSettings.ShowCameraImage = 0;
    LayoutSettings.ShowPoints = 1;
    LayoutSettings.ShowErrors = 0;
    int points = 0;
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        if (ProjectObjects.Object(i)->BodyActive && ProjectObjects.Object(i)->Points)
            points += ProjectObjects.Object(i)->Points->Count;
    ASSERT_GT(points, 0);

    QAction* command = form.Command(QStringLiteral("ExportVRML1"));
    ASSERT_TRUE(command);
    const QString file = folder.file(QStringLiteral("scene"));
    dialogs.shown.clear();
    QStringList resultButtons;
    dialogs.Choose(file).Then([&](QDialog& dialog) {
        auto& box = static_cast<TMessageForm1&>(dialog);
        for (int i = 0; i < box.ButtonCount(); ++i)
            resultButtons << box.Button(i)->text();
        box.Button(0)->click();
    });
    command->trigger();
    EXPECT_EQ(resultButtons, (QStringList{QStringLiteral("&OK"), QStringLiteral("&Help")}));
    EXPECT_EQ(CurrentHelpKeyword(), QStringLiteral("Projekt_Exportieren_VRML"));
    const QString written = file + QStringLiteral(".wrl");
    const QStringList lines = ReadLines(written);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("#VRML V2.0 utf8"));
    EXPECT_EQ(lines.filter(QStringLiteral("DEF Camera Group {")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("USE Camera")).size(), 3);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^# Image \\d+$"))).size(), 4);
    // Each camera frame is placed by a rotation and its projection centre.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^  rotation "))).size(), 4);
    const ExteriorOrientation& first = GetImageRecord(ProjectImages, 1)->Orientation.Exterior;
    EXPECT_TRUE(lines.contains(QStringLiteral("  translation %1 %2 %3")
                                   .arg(first.X0, 0, 'f', 6)
                                   .arg(first.Y0, 0, 'f', 6)
                                   .arg(first.Z0, 0, 'f', 6)));
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_TRUE(dialogs.shown.last().startsWith(QString::number(points) + QStringLiteral(" Points")))
        << dialogs.shown.join('|').toStdString();
    EXPECT_TRUE(dialogs.shown.last().endsWith(QStringLiteral(" Image rays\n created as VRML")))
        << dialogs.shown.last().toStdString();

    // "All files" writes nothing and says nothing.
    dialogs.shown.clear();
    const QString other = folder.file(QStringLiteral("other"));
    dialogs.Then([other](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_TRUE(files);
        files->selectNameFilter(files->nameFilters().value(1));
        files->selectFile(other);
        dialog.done(QDialog::Accepted);
    });
    command->trigger();
    EXPECT_EQ(dialogs.shown.size(), 1);  // the file dialog alone
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_FALSE(QFileInfo::exists(other + QStringLiteral(".wrl")));

    // The file exists: the save dialog asks about it ("scene" typed, ".wrl" added before it looks), and
    // after Yes the export asks nothing more, each time again.
    const qint64 size = QFileInfo(written).size();
    LayoutSettings.ShowPoints = 0;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        dialogs.shown.clear();
        dialogs.Type(folder.path(), QStringLiteral("scene"), 1).Press(mrYes).Press(mrOK);
        command->trigger();
        EXPECT_EQ(dialogs.pending(), 0);
        ASSERT_EQ(dialogs.shown.size(), 3) << dialogs.shown.join('|').toStdString();
        EXPECT_EQ(dialogs.shown[1], QStringLiteral("scene.wrl already exists.\nDo you want to replace it?"));
        EXPECT_TRUE(dialogs.shown.last().endsWith(QStringLiteral("created as VRML"))) << dialogs.shown.last().toStdString();
    }
    EXPECT_NE(QFileInfo(written).size(), size) << "rewritten without the points";

    // A folder that does not exist.
    dialogs.shown.clear();
    dialogs.Choose(folder.file(QStringLiteral("no folder/x.wrl"))).Press(mrOK);
    command->trigger();
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_TRUE(dialogs.shown.last().startsWith(QStringLiteral("Error ")));
    EXPECT_TRUE(dialogs.shown.last().endsWith(QStringLiteral(" writing file")));
    EXPECT_EQ(CurrentHelpKeyword(), QStringLiteral("Projekt_Exportieren_VRML"));
    CurrentProject->Modified = false;
}

TEST(VrmlExportRoad, ViewerGetsTheSceneFileOrTheUserHearsWhyNot)
{
    DemoRoad road;
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    const QString& demo = road.project;
    ApplicationSettings.VrmlViewer = QCoreApplication::applicationFilePath();  // a program that exists
    form.UpdateMenuState();
    QAction* command = form.Command(QStringLiteral("GrafikVRMLViewer1"));
    ASSERT_TRUE(command && command->isEnabled());
    QString started;
    QStringList arguments;
    bool starts = true;
    SetProgramStarter([&](const QString& program, const QStringList& args) {
        started = program;
        arguments = args;
        return starts;
    });
    dialogs.shown.clear();
    command->trigger();
    EXPECT_EQ(started, ApplicationSettings.VrmlViewer);
    ASSERT_EQ(arguments.size(), 1);
    // The temporary scene goes into the open project's folder, where textures named by their bare file
    // name are found, and nowhere else.
    EXPECT_EQ(QFileInfo(arguments[0]).canonicalPath(), QFileInfo(demo).canonicalPath());
    EXPECT_EQ(QFileInfo(arguments[0]).fileName(), QStringLiteral("$$Tevo$$.wrl"));
    EXPECT_EQ(QFileInfo(ApplicationSettings.VrmlFile).absoluteFilePath(), QFileInfo(arguments[0]).absoluteFilePath());
    EXPECT_FALSE(QFileInfo::exists(QDir(UserDataFolder()).filePath(QStringLiteral("$$Tevo$$.wrl"))));
    const QStringList lines = ReadLines(arguments[0]);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("#VRML V2.0 utf8"));
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // The folder is taken each time the command runs: the project in another folder, the scene there.
    const TempFolder moved;
    CurrentProject->Directory = QDir(moved.path()).absolutePath() + QLatin1Char('/');
    arguments.clear();
    command->trigger();
    ASSERT_EQ(arguments.size(), 1);
    EXPECT_EQ(QFileInfo(arguments[0]).canonicalPath(), QFileInfo(moved.path()).canonicalFilePath());
    EXPECT_TRUE(QFileInfo::exists(moved.file(QStringLiteral("$$Tevo$$.wrl"))));
    // A project not saved yet has no folder: the user's data folder, never the process's current one,
    // which is whatever folder an earlier project left current.
    CurrentProject->Directory.clear();
    arguments.clear();
    const TempFolder current;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    command->trigger();
    QDir::setCurrent(before);
    ASSERT_EQ(arguments.size(), 1);
    EXPECT_EQ(QFileInfo(arguments[0]).canonicalPath(), QFileInfo(UserDataFolder()).canonicalFilePath());
    EXPECT_FALSE(QFileInfo::exists(current.file(QStringLiteral("$$Tevo$$.wrl"))));

    // A sample keeps its scene beside its textures, as any project; a folder that cannot be written (as the
    // examples are installed) sends it to the user's data folder, and the viewer comes.
    const TempFolder locked;
    const QString userScene = QDir(UserDataFolder()).filePath(QStringLiteral("$$Tevo$$.wrl"));
    struct Case {
        const char* name;
        QString folder;
        bool sample;
        bool inOwnFolder;
    };
    const Case cases[] = {
        {"a sample", QFileInfo(demo).absolutePath() + QLatin1Char('/'), true, true},
        {"a read-only folder", QDir(locked.path()).absolutePath() + QLatin1Char('/'), false, false},
    };
    ASSERT_TRUE(QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                         QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    QFile probe(locked.file(QStringLiteral("probe")));
    const bool lockedWritable = probe.open(QIODevice::WriteOnly);
    if (lockedWritable)
        probe.remove();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Root writes into any folder.
        if (!c.inOwnFolder && lockedWritable)
            continue;
        const QString ownScene = c.folder + QStringLiteral("$$Tevo$$.wrl");
        QFile::remove(ownScene);
        QFile::remove(userScene);
        CurrentProject->Directory = c.folder;
        CurrentProject->WriteProtected = c.sample;
        arguments.clear();
        dialogs.shown.clear();
        command->trigger();
        EXPECT_TRUE(dialogs.shown.isEmpty());
        ASSERT_EQ(arguments.size(), 1);
        EXPECT_EQ(QFileInfo(arguments[0]).canonicalFilePath(),
                  QFileInfo(c.inOwnFolder ? ownScene : userScene).canonicalFilePath());
        EXPECT_EQ(QFileInfo::exists(ownScene), c.inOwnFolder);
    }
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CurrentProject->WriteProtected = false;
    CurrentProject->Directory = QFileInfo(demo).absolutePath() + QLatin1Char('/');

    starts = false;
    dialogs.Press(mrOK);
    command->trigger();
    SetProgramStarter(nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.first().endsWith(QStringLiteral(" could not be started.")));
    CurrentProject->Modified = false;
}
