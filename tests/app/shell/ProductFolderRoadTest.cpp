// A picture made in a project is offered for saving beside that project, also after another project
// of the same run saved its picture elsewhere; and a picture a project cannot find is named with its
// folder when the project opens.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QtTest/QTest>

#include <memory>

#include "AppTestSupport.h"
#include "ImageRecord.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "TMainForm.h"

namespace {

// A picture made by a command (rectification, orthophoto): a name without a folder and unsaved.
TImageRecord* makeProduct(TMainForm& form, const QString& name)
{
    auto record = std::make_unique<TImageRecord>();
    record->Picture = CreateImage(IF_GREY8, 64, 48, 0x808080);
    record->Picture->SetModified(true);
    record->Modified = true;
    TImageRecord* raw = record.release();
    TImageRecord* added = form.AddImageToProject(raw, name, 0);
    if (added != raw)
        delete raw;
    return added;
}

}  // namespace

TEST(ProductFolderRoad, EachProjectsPictureIsSavedBesideItAndAMissingOneIsNamed)
{
    AppEnvironment environment;
    TempFolder folderA;
    TempFolder folderB;
    DialogScript dialogs;
    const QString a = CopyDemoProject(folderA);
    const QString b = CopyDemoProject(folderB);
    for (const QString& project : {a, b})
        ASSERT_TRUE(ReplaceInFile(project, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));  // the user's copies
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    ASSERT_TRUE(ShowAndOpenThroughMenu(form, dialogs, a, 2));

    // Return at "Save new or modified images?" and in "Save image" saves each project's picture,
    // noting the folder the dialog started in.
    QStringList startFolders;
    auto saveWithReturn = [&] {
        dialogs.shown.clear();
        dialogs.Key(Qt::Key_Return);
        dialogs.Then([&](QDialog& dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(&dialog))
                startFolders << QDir(files->directory()).absolutePath();
            QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Return);
        });
        form.Command(QStringLiteral("Projektspeichern1"))->trigger();
        EXPECT_EQ(dialogs.shown,
                  (QStringList{QStringLiteral("Save new or modified images?"), QStringLiteral("Save image")}));
    };

    const TImageRecord* rectified = makeProduct(form, QStringLiteral("Rectified"));
    ASSERT_TRUE(rectified);
    saveWithReturn();
    EXPECT_EQ(QFileInfo(rectified->ImageFile).absolutePath(), QDir(folderA.path()).absolutePath());
    ASSERT_FALSE(CurrentProject->Modified);

    dialogs.Choose(b);
    form.Command(QStringLiteral("Projektladen1"))->trigger();
    ASSERT_TRUE(CurrentProject && CurrentProject->FileName == b);
    const TImageRecord* ortho = makeProduct(form, QStringLiteral("Orthophoto"));
    ASSERT_TRUE(ortho);
    saveWithReturn();
    const QString orthoFile = ortho->ImageFile;
    EXPECT_EQ(startFolders, (QStringList{QDir(folderA.path()).absolutePath(), QDir(folderB.path()).absolutePath()}));
    EXPECT_EQ(QFileInfo(orthoFile).absolutePath(), QDir(folderB.path()).absolutePath());
    EXPECT_TRUE(QFileInfo(orthoFile).isFile());
    ASSERT_FALSE(CurrentProject->Modified);

    // Reopened without its picture: the message says which file it looked for, and where.
    form.Command(QStringLiteral("Projektschliessen1"))->trigger();
    ASSERT_TRUE(QFile::remove(orthoFile));
    dialogs.shown.clear();
    dialogs.Choose(b);
    form.Command(QStringLiteral("Projektladen1"))->trigger();
    ASSERT_TRUE(CurrentProject && CurrentProject->FileName == b);
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Image file could not be loaded\n") +
                                       QDir::toNativeSeparators(QFileInfo(orthoFile).absoluteFilePath())))
        << dialogs.shown.join(QLatin1Char('|')).toStdString();
    form.close();
}
