// A save after an open that did not read every file whole: no file that the open did not read whole
// is written over, the project's data go under a free name that the project names, the user is told
// once, and the saved project reopens with all the data the first open had.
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
#include "ImageRecord.h"
#include "ProgramState.h"
#include "ProjectLifecycle.h"
#include "TestSupport.h"

namespace {

class SavingHost : public TProjectHost {
public:
    bool WaitAborted() override { return false; }
    bool ChooseProjectFile(const QString&, QString&, bool&, const QString&) override { return false; }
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
            parts << QStringLiteral("%1: %2 points").arg(ProjectObjects.Key(i)).arg(body->Points ? body->Points->Count : 0);
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (const TImageRecord* image = ProjectImages.Object(i))
            parts << QStringLiteral("image %1 camera %2: %3 points, %4 contours")
                         .arg(image->ImageNumber)
                         .arg(image->Camera ? image->Camera->Camera : QStringLiteral("-"))
                         .arg(image->ImagePoints ? image->ImagePoints->Count : 0)
                         .arg(image->Contours ? image->Contours->Count() : 0);
    return parts.join(QLatin1Char('\n'));
}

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

}  // namespace

TEST(DamagedProjectSave, AFileNotReadWholeStaysAsItWasAndTheProjectNamesItsData)
{
    struct Case {
        const char* what;
        const char* file;      // the damaged file
        QByteArray from, to;   // its damage; with from empty, the file put beside the project
        QString kept;          // the file that must stay as it is (besides the damaged one)
        const char* savedAs;   // the project file the save writes
        const char* dataIn;    // the file the project names for the data instead
    };
    // The point number 103 with a NUL byte inside.
    const auto withNul = [](const char* text) { return QByteArray(text).replace("103", QByteArray("1\0" "03", 4)); };
    const Case cases[] = {
        {"object file line damaged", "demo.tvj", "ObjectFile=demo.xyz", "ObjectFileOdemo.xyz",
         QStringLiteral("demo.xyz"), "demo.tvj", "ObjectFile=demo-1.xyz"},
        {"a NUL byte in the object file", "demo.xyz", "         103  1.5", withNul("         103  1.5"), QString(),
         "demo.tvj", "ObjectFile=demo-1.xyz"},
        {"a NUL byte in the point file", "demo.pho", "          103 0.63", withNul("          103 0.63"), QString(),
         "demo-1.tvj", "ImageCoords=demo-1.pho"},
        {"a camera value that does not read", "DemoCamera.cam", "\r\nSx=", "\r\nSx=O", QString(), "demo.tvj",
         "Camera=DemoCamera_2.cam"},
        {"a point line cut after Y in the object file", "demo.xyz",
         "         103  1.50000000000000E+0003  0.00000000000000E+0000  0.00000000000000E+0000  0.00000000000000E+0000"
         "  0.00000000000000E+0000  0.00000000000000E+0000 0\r\n",
         "         103  1.50000000000000E+0003  0.00000000000000E+0000\r\n", QString(), "demo.tvj",
         "ObjectFile=demo-1.xyz"},
        {"a contour file that stops reading part way", "demo.con", QByteArray(),
         "Image=1\r\nContour=a\r\n  Nodes=1\r\n  1 2.0 3.0\r\n" + QByteArray(2 << 20, '\0') +
             "\r\nContour=b\r\n  Nodes=1\r\n  2 4.0 5.0\r\n",
         QString(), "demo-1.tvj", "ImageCoords=demo-1.pho"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppEnvironment environment;
        TempFolder folder;
        SavingHost host;
        TProjectLifecycle lifecycle{host};
        const QString project = CopyDemoProject(folder);
        ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));  // the user's own
        if (c.from.isEmpty()) {
            ASSERT_TRUE(folder.write(QLatin1String(c.file), c.to));
        } else {
            const QByteArray sound = folder.read(QLatin1String(c.file));
            const qsizetype at = sound.indexOf(c.from);
            ASSERT_GE(at, 0);
            ASSERT_TRUE(folder.write(QLatin1String(c.file), QByteArray(sound).replace(at, c.from.size(), c.to)));
        }
        const std::map<QString, QByteArray> before = filesOf(folder.path());

        DialogScript dialogs;
        lifecycle.OpenProject(project, true, ProjectSourceTevo);
        ASSERT_TRUE(CurrentProject);
        ASSERT_FALSE(dialogs.shown.isEmpty());
        EXPECT_TRUE(dialogs.shown.first().startsWith(QStringLiteral("The project is opened, but this was not taken:")));
        const QString opened = projectData();

        dialogs.shown.clear();
        CurrentProject->Modified = true;
        ASSERT_TRUE(lifecycle.SaveProject());
        // Told once where the data went.
        ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("stays as it is"))) << dialogs.shown[0].toStdString();
        EXPECT_EQ(CurrentProject->FileName, folder.file(QLatin1String(c.savedAs)));
        const QString saved = QString::fromUtf8(folder.read(QLatin1String(c.savedAs)));
        EXPECT_TRUE(saved.contains(QLatin1String(c.dataIn))) << c.dataIn;
        // Every file that did not read whole, and every other file it did not write, is as it was.
        const auto expectKept = [&] {
            const std::map<QString, QByteArray> after = filesOf(folder.path());
            for (const QString& name : {QString::fromLatin1(c.file), c.kept})
                if (!name.isEmpty() && name != QLatin1String(c.savedAs)) {
                    ASSERT_TRUE(after.count(name)) << name.toStdString();
                    EXPECT_EQ(after.at(name), before.at(name)) << name.toStdString();
                }
        };
        expectKept();

        // A second save says nothing more and keeps the files as they are.
        dialogs.shown.clear();
        CurrentProject->Modified = true;
        ASSERT_TRUE(lifecycle.SaveProject());
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
        expectKept();

        // Reopened, the saved project holds what the first open had, and names no damaged file.
        const QString reopen = CurrentProject->FileName;
        ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
        dialogs.shown.clear();
        EXPECT_EQ(lifecycle.OpenProject(reopen, true, ProjectSourceTevo), 0)
            << dialogs.shown.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(projectData().toStdString(), opened.toStdString());
        ASSERT_TRUE(lifecycle.SaveOrCloseProject(false, false, true, false));
    }
}
