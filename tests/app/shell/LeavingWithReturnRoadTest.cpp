// Leaving one's own changed project with Return at every question: Project > Close, Project > Open
// another project and Project > Exit each save the project in place and then do what the user asked.
// Only another existing file is asked about before it is replaced, and there Return keeps it. New
// pictures are saved under names no file has, and a sample is saved as a copy, Save as included.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

#include "AppTestSupport.h"
#include "ChildForm.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "MessageForms.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "TMainForm.h"
#include "UiHelpers.h"

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every scripted dialog the key Return answers, as a user leaving with Return does.
void pressReturn(DialogScript& dialogs, int times)
{
    for (int i = 0; i < times; ++i)
        dialogs.Key(Qt::Key_Return);
}

class LeavingWithReturnRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        own = CopyDemoProject(ownFolder);
        // A user's own project, not the write-protected sample.
        ASSERT_TRUE(ReplaceInFile(own, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
        other = CopyDemoProject(otherFolder);
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        ASSERT_TRUE(ShowAndOpenThroughMenu(*form, dialogs, own, 2));
    }
    void TearDown() override
    {
        if (CurrentProject)
            CurrentProject->Modified = false;
        if (form)
            form->close();
    }

    // A Pencil stroke through the window's own mouse handling: the window's copy of the picture changes.
    static void drawWithPencil(TChildForm1& window)
    {
        window.SetMeasuringMode(TMeasureMode::ImagePencil);
        TImageMouse& mouse = window.Mouse();
        mouse.MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(10, 10));
        mouse.MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        mouse.MouseMove(Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
        mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
        ASSERT_TRUE(window.windowTitle().contains(QLatin1Char('*'))) << window.windowTitle().toStdString();
    }

    // A contrast view: the window shows its own copy of the picture, which the pencil then draws on.
    static void showOwnCopy(TChildForm1& window)
    {
        ASSERT_TRUE(window.BitmapForDrawing());
        ASSERT_TRUE(window.OwnsBitmap());
    }

    // Opens the sample and draws on image 1 with the pencil (in the window's own copy with ownCopy);
    // nothing else is changed.
    void openSampleAndDrawOnImage1(TImageRecord*& image, bool ownCopy = false)
    {
        dialogs.Choose(other);
        form->Command(QStringLiteral("Projektladen1"))->trigger();
        ASSERT_TRUE(CurrentProject && CurrentProject->WriteProtected);
        image = GetImageRecord(ProjectImages, 1);
        ASSERT_TRUE(image);
        form->ShowImageWindow(image);
        auto* window = dynamic_cast<TChildForm1*>(image->Window);
        ASSERT_TRUE(window);
        if (ownCopy)
            ASSERT_NO_FATAL_FAILURE(showOwnCopy(*window));
        ASSERT_NO_FATAL_FAILURE(drawWithPencil(*window));
        CurrentProject->Modified = false;  // only the picture changed
    }

    // A change the file shows once saved.
    void change(const QString& mark)
    {
        ASSERT_TRUE(CurrentProject && CurrentProject->FileName == own);
        CurrentProject->Description->append(mark);
        CurrentProject->Modified = true;
        dialogs.shown.clear();
    }

    AppEnvironment environment;
    TempFolder ownFolder;
    TempFolder otherFolder;
    DialogScript dialogs;
    StrayQuestionCloser stray;
    std::unique_ptr<TMainForm> form;
    QString own;
    QString other;
};

}  // namespace

TEST_F(LeavingWithReturnRoad, ReturnAtEveryQuestionOfCloseOpenAndExitSavesInPlaceAndGoesOn)
{
    const QStringList leaving{QStringLiteral("Save modified project?"), QStringLiteral("Save project")};

    // Close: saved, then closed.
    ASSERT_NO_FATAL_FAILURE(change(QStringLiteral("Left by Close")));
    pressReturn(dialogs, 2);
    form->Command(QStringLiteral("Projektschliessen1"))->trigger();
    EXPECT_EQ(dialogs.shown, leaving);
    EXPECT_TRUE(stray.asked.isEmpty()) << stray.asked.join('|').toStdString();
    EXPECT_FALSE(CurrentProject);
    EXPECT_TRUE(contents(own).contains("Left by Close"));

    // Open another project: saved, then the other one is open.
    dialogs.Choose(own);
    form->Command(QStringLiteral("Projektladen1"))->trigger();
    ASSERT_NO_FATAL_FAILURE(change(QStringLiteral("Left by Open")));
    dialogs.Choose(other);
    pressReturn(dialogs, 2);
    form->Command(QStringLiteral("Projektladen1"))->trigger();
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Open project")} + leaving);
    EXPECT_TRUE(stray.asked.isEmpty()) << stray.asked.join('|').toStdString();
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, other);
    EXPECT_TRUE(contents(own).contains("Left by Open"));

    // Exit: saved, then the window is gone.
    dialogs.Choose(own);
    form->Command(QStringLiteral("Projektladen1"))->trigger();
    ASSERT_NO_FATAL_FAILURE(change(QStringLiteral("Left by Exit")));
    pressReturn(dialogs, 2);
    form->Command(QStringLiteral("Beenden1"))->trigger();
    EXPECT_EQ(dialogs.shown, leaving);
    EXPECT_TRUE(stray.asked.isEmpty()) << stray.asked.join('|').toStdString();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(contents(own).contains("Left by Exit"));
}

// Saving onto another project's file asks first, naming it; Return answers No and the save dialog
// stays, so the other file is kept as it was.
TEST_F(LeavingWithReturnRoad, AnotherExistingFileIsAskedAboutAndReturnKeepsIt)
{
    ASSERT_NO_FATAL_FAILURE(change(QStringLiteral("Not onto the other")));
    const QByteArray before = contents(other);
    bool dialogStayed = false;
    dialogs.Then([&](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        files.selectFile(other);
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Return);
        dialogStayed = dialog.isVisible();
    });
    dialogs.Key(Qt::Key_Return);  // the replace question
    form->Command(QStringLiteral("Projektspeichernunter1"))->trigger();

    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("Save project"),
                                          QStringLiteral("demo.tvj already exists.\nDo you want to replace it?")}));
    EXPECT_TRUE(stray.asked.isEmpty()) << stray.asked.join('|').toStdString();
    EXPECT_TRUE(dialogStayed);
    EXPECT_EQ(contents(other), before);
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, own);
    EXPECT_TRUE(CurrentProject->Modified);
}

// The project is written as "<name>.tvj" whatever extension is typed: "demo.pho" (the other project's
// own side file) or "demo.abc" typed beside the other project asks about "demo.tvj", and Return keeps
// the other project's files as they were.
TEST_F(LeavingWithReturnRoad, ANameTypedWithAnotherExtensionIsAskedAboutAsWritten)
{
    ASSERT_NO_FATAL_FAILURE(change(QStringLiteral("Not onto the other")));
    const QString otherPoints = otherFolder.file(QStringLiteral("demo.pho"));
    ASSERT_TRUE(QFileInfo::exists(otherPoints));
    const QByteArray project = contents(other);
    const QByteArray points = contents(otherPoints);
    for (const QString& typed : {QStringLiteral("demo.pho"), QStringLiteral("demo.abc")}) {
        SCOPED_TRACE(typed.toStdString());
        dialogs.shown.clear();
        bool dialogStayed = false;
        dialogs.Then([&](QDialog& dialog) {
            auto& files = static_cast<QFileDialog&>(dialog);
            auto* edit = files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(edit);
            files.setDirectory(otherFolder.path());
            edit->setFocus();
            edit->setText(typed);
            QTest::keyClick(edit, Qt::Key_Return);
            dialogStayed = dialog.isVisible();
            if (dialog.isVisible())
                dialog.done(QDialog::Rejected);
        });
        dialogs.Key(Qt::Key_Return);  // the replace question
        form->Command(QStringLiteral("Projektspeichernunter1"))->trigger();

        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("Save project"),
                                              QStringLiteral("demo.tvj already exists.\nDo you want to replace it?")}));
        EXPECT_TRUE(stray.asked.isEmpty()) << stray.asked.join('|').toStdString();
        EXPECT_TRUE(dialogStayed);
        EXPECT_EQ(contents(other), project);
        EXPECT_EQ(contents(otherPoints), points);
        ASSERT_TRUE(CurrentProject);
        EXPECT_EQ(CurrentProject->FileName, own);
        EXPECT_TRUE(CurrentProject->Modified);
    }
}

// A changed sample cannot be saved in place: Return at "Save modified project?" and in the save
// dialog saves it as a copy in the user's documents folder (under a free name), and the project
// the user asked for opens; the sample's file stays as it was.
TEST_F(LeavingWithReturnRoad, AChangedSampleIsSavedAsACopyAndTheOtherProjectOpens)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QFileInfo(documents).isDir());
    ASSERT_TRUE(QFile(QDir(documents).filePath(QStringLiteral("demo.tvj"))).open(QIODevice::WriteOnly));  // taken
    dialogs.Choose(other);
    form->Command(QStringLiteral("Projektladen1"))->trigger();
    ASSERT_TRUE(CurrentProject && CurrentProject->WriteProtected);
    const QByteArray sample = contents(other);
    CurrentProject->Description->append(QStringLiteral("Worked on the sample"));
    CurrentProject->Modified = true;
    dialogs.shown.clear();

    dialogs.Choose(own);
    pressReturn(dialogs, 2);
    form->Command(QStringLiteral("Projektladen1"))->trigger();
    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("Open project"), QStringLiteral("Save modified project?"),
                                          QStringLiteral("Save project")}));
    EXPECT_TRUE(stray.asked.isEmpty()) << stray.asked.join('|').toStdString();
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, own);
    EXPECT_TRUE(contents(QDir(documents).filePath(QStringLiteral("demo 2.tvj"))).contains("Worked on the sample"));
    EXPECT_EQ(contents(other), sample);
}

namespace {

// A picture made by a command (an anaglyph, a rectification): unsaved, named without folder.
TImageRecord* addProduct(TMainForm& form, const QString& name)
{
    auto record = std::make_unique<TImageRecord>();
    record->Picture = CreateImage(IF_RGB24, 40, 30, 0x336699);
    record->Picture->SetModified(true);
    record->Modified = true;
    TImageRecord* raw = record.release();
    TImageRecord* added = form.AddImageToProject(raw, name, 0);
    if (added != raw)
        delete raw;
    else
        form.ShowImageWindow(added);
    MarkProjectModifiedFlag();
    return added;
}

// Return in the file dialog, as a user types it; a dialog that stays open after it (a replace
// question said No) is noted and left with Escape, so that the road goes on.
void returnInFileDialog(DialogScript& dialogs, QStringList& stayed)
{
    dialogs.Then([&stayed](QDialog& dialog) {
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Return);
        if (dialog.isVisible()) {
            stayed << dialog.windowTitle();
            dialog.done(QDialog::Rejected);
        }
    });
}

// The names of the pictures the project file lists, without folder.
QStringList listedPictures(const QString& project)
{
    QStringList names;
    for (const QString& line : ReadLines(project))
        if (line.startsWith(QStringLiteral("ImageFile=")))
            names << QFileInfo(line.mid(10)).fileName();
    return names;
}

}  // namespace

// Two new pictures of one name (the second anaglyph of a pair) whose name a picture of the folder
// already has (another project's product): Return at every question of Close, Save and Exit saves
// each under a name of its own; no replace question comes up, the other picture stays as it was, and
// the project lists both.
TEST_F(LeavingWithReturnRoad, NewPicturesAreSavedUnderFreeNamesWithReturnAtEveryQuestion)
{
    ASSERT_TRUE(ownFolder.write(QStringLiteral("Anaglyphs 1_2.png"), "another project's anaglyph"));
    struct Case {
        const char* command;
        QStringList questions;
    };
    const QStringList images{QStringLiteral("Save new or modified images?"), QStringLiteral("Save image"),
                             QStringLiteral("Save image")};
    const Case cases[] = {
        {"Projektschliessen1", QStringList{QStringLiteral("Save modified project?"), QStringLiteral("Save project")} + images},
        {"Projektspeichern1", images},
        {"Beenden1", QStringList{QStringLiteral("Save modified project?"), QStringLiteral("Save project")} + images},
    };
    QStringList saved;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        if (!CurrentProject) {
            dialogs.Choose(own);
            form->Command(QStringLiteral("Projektladen1"))->trigger();
        }
        ASSERT_TRUE(CurrentProject && CurrentProject->FileName == own);
        std::vector<TImageRecord*> products;
        for (int i = 0; i < 2; ++i) {
            products.push_back(addProduct(*form, QStringLiteral("Anaglyphs 1_2")));
            ASSERT_TRUE(products.back());
        }
        dialogs.shown.clear();
        QStringList stayed;
        pressReturn(dialogs, c.questions.size() - 2);
        returnInFileDialog(dialogs, stayed);
        returnInFileDialog(dialogs, stayed);
        form->Command(QString::fromLatin1(c.command))->trigger();

        EXPECT_EQ(dialogs.shown, c.questions);
        EXPECT_TRUE(stray.asked.isEmpty()) << stray.asked.join('|').toStdString();
        EXPECT_TRUE(stayed.isEmpty()) << stayed.join('|').toStdString();
        stray.asked.clear();
        EXPECT_EQ(ownFolder.read(QStringLiteral("Anaglyphs 1_2.png")), "another project's anaglyph");
        QStringList made;
        for (const QString& name : listedPictures(own))
            if (name.startsWith(QStringLiteral("Anaglyphs 1_2")))
                made << name;
        for (const QString& name : std::as_const(saved))
            made.removeOne(name);
        ASSERT_EQ(made.size(), 2) << made.join('|').toStdString();
        EXPECT_NE(made[0], made[1]);
        for (const QString& name : std::as_const(made)) {
            EXPECT_NE(name, QStringLiteral("Anaglyphs 1_2.png"));
            EXPECT_TRUE(QFileInfo(ownFolder.file(name)).isFile()) << name.toStdString();
        }
        saved << made;
        // Still open after Save: each window's title names the picture's file now.
        if (CurrentProject)
            for (const TImageRecord* product : products) {
                ASSERT_TRUE(product->Window);
                const QString title = dynamic_cast<QWidget*>(product->Window)->windowTitle();
                EXPECT_TRUE(title.contains(QFileInfo(product->ImageFile).fileName())) << title.toStdString();
            }
    }
    EXPECT_FALSE(form->isVisible());
}

// A new picture the user does not save (Escape in "Save image") is named by no file: the project
// written on Close lists no file for it, and opens again without a missing picture.
TEST_F(LeavingWithReturnRoad, APictureLeftUnsavedIsNamedByNoFileOfTheProject)
{
    const TImageRecord* made = addProduct(*form, QStringLiteral("Rectification from image 1"));
    ASSERT_TRUE(made);
    const int number = made->ImageNumber;
    dialogs.shown.clear();
    pressReturn(dialogs, 3);  // save the project, in the save dialog, save the new pictures
    dialogs.Key(Qt::Key_Escape);
    dialogs.Key(Qt::Key_Return);  // the note that it was not saved
    form->Command(QStringLiteral("Projektschliessen1"))->trigger();
    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("Save modified project?"), QStringLiteral("Save project"),
                                          QStringLiteral("Save new or modified images?"), QStringLiteral("Save image"),
                                          QStringLiteral("Image %1: the changed picture was not saved.").arg(number)}));
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_FALSE(CurrentProject);
    EXPECT_FALSE(listedPictures(own).join('|').contains(QStringLiteral("Rectification"))) << listedPictures(own).join('|').toStdString();

    dialogs.shown.clear();
    dialogs.Choose(own);
    form->Command(QStringLiteral("Projektladen1"))->trigger();
    ASSERT_TRUE(CurrentProject && CurrentProject->FileName == own);
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Open project")});
    // The image keeps its number and what was measured in it; only the picture is gone.
    const TImageRecord* reopened = GetImageRecord(ProjectImages, number);
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(reopened->ImageFile.isEmpty());
    EXPECT_FALSE(reopened->Picture);
}

// Save as on a sample proposes a free name in the documents folder, as Close, Open and Exit do:
// Return in the dialog saves the copy and leaves the sample as it was.
TEST_F(LeavingWithReturnRoad, SaveAsOnASampleProposesAFreeNameInTheDocumentsFolder)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QFileInfo(documents).isDir());
    ASSERT_TRUE(QFile(QDir(documents).filePath(QStringLiteral("demo.tvj"))).open(QIODevice::WriteOnly));  // taken
    dialogs.Choose(other);
    form->Command(QStringLiteral("Projektladen1"))->trigger();
    ASSERT_TRUE(CurrentProject && CurrentProject->WriteProtected);
    const QByteArray sample = contents(other);
    CurrentProject->Description->append(QStringLiteral("Worked on the sample"));
    dialogs.shown.clear();

    QStringList stayed;
    returnInFileDialog(dialogs, stayed);
    form->Command(QStringLiteral("Projektspeichernunter1"))->trigger();
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Save project")});
    EXPECT_TRUE(stayed.isEmpty());
    EXPECT_TRUE(stray.asked.isEmpty()) << stray.asked.join('|').toStdString();
    const QString copy = QDir(documents).filePath(QStringLiteral("demo 2.tvj"));
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(CurrentProject->FileName, copy);
    EXPECT_FALSE(CurrentProject->WriteProtected);
    EXPECT_TRUE(contents(copy).contains("Worked on the sample"));
    EXPECT_EQ(contents(other), sample);
}

// A picture of the project changed by a pencil drag in its window: Close asks whether to save it,
// and Return at every question writes the drawn picture onto its own file, with no replace question
// that would lead back into the dialog.
TEST_F(LeavingWithReturnRoad, APencilDragIsAskedAboutOnCloseAndReturnSavesItInPlace)
{
    TImageRecord* image = ProjectImages.Object(0);
    ASSERT_TRUE(image);
    form->ShowImageWindow(image);
    auto* window = dynamic_cast<TChildForm1*>(image->Window);
    ASSERT_TRUE(window);
    const QString file = image->ImageFile;
    const QByteArray before = contents(file);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_NO_FATAL_FAILURE(drawWithPencil(*window));
    const bool projectModified = CurrentProject->Modified;
    dialogs.shown.clear();

    QStringList stayed;
    pressReturn(dialogs, projectModified ? 3 : 1);
    returnInFileDialog(dialogs, stayed);
    form->Command(QStringLiteral("Projektschliessen1"))->trigger();

    QStringList expected{QStringLiteral("Save new or modified images?"), QStringLiteral("Save image")};
    if (projectModified)
        expected = QStringList{QStringLiteral("Save modified project?"), QStringLiteral("Save project")} + expected;
    EXPECT_EQ(dialogs.shown, expected);
    EXPECT_TRUE(stray.asked.isEmpty()) << stray.asked.join('|').toStdString();
    EXPECT_TRUE(stayed.isEmpty()) << stayed.join('|').toStdString();
    EXPECT_FALSE(CurrentProject);
    EXPECT_NE(contents(file), before) << "the drawn picture is in its file";
}

// Save all images writes bitmaps: a drawing only in the window stays there, unsaved and marked; once
// put into the bitmap it is saved in place and the title loses the mark.
TEST_F(LeavingWithReturnRoad, SaveAllImagesSavesADrawingInPlaceOnceItIsInTheBitmap)
{
    TImageRecord* image = ProjectImages.Object(0);
    ASSERT_TRUE(image);
    form->ShowImageWindow(image);
    auto* window = dynamic_cast<TChildForm1*>(image->Window);
    ASSERT_TRUE(window);
    const QString file = image->ImageFile;
    const QByteArray before = contents(file);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_NO_FATAL_FAILURE(showOwnCopy(*window));
    ASSERT_NO_FATAL_FAILURE(drawWithPencil(*window));
    ASSERT_TRUE(HasUnsavedPicture(*image));

    pressReturn(dialogs, 1);
    form->Command(QStringLiteral("AlleBilderspeichern1"))->trigger();
    EXPECT_EQ(contents(file), before);
    EXPECT_TRUE(PictureEditedInWindow(*image));
    EXPECT_TRUE(window->windowTitle().contains(QLatin1Char('*'))) << window->windowTitle().toStdString();

    ASSERT_TRUE(window->StoreDisplayedInRecord());
    pressReturn(dialogs, 1);
    form->Command(QStringLiteral("AlleBilderspeichern1"))->trigger();
    EXPECT_NE(contents(file), before) << "the drawn picture is in its file";
    EXPECT_FALSE(HasUnsavedPicture(*image));
    EXPECT_FALSE(window->windowTitle().contains(QLatin1Char('*'))) << window->windowTitle().toStdString();
}

// Save all images with a prefix typed: a name that another file of the folder carries is asked about
// first. Return keeps that file, and the picture keeps its name and its mark (the status bar says so);
// Yes writes it there.
TEST_F(LeavingWithReturnRoad, SaveAllImagesAsksBeforeATypedPrefixReplacesAnotherFile)
{
    TImageRecord* image = ProjectImages.Object(0);
    ASSERT_TRUE(image);
    form->ShowImageWindow(image);
    ASSERT_TRUE(image->Picture);
    image->Picture->SetModified(true);
    const QString own = image->ImageFile;
    const QFileInfo info(own);
    const QString other = info.dir().filePath(QStringLiteral("x") + info.fileName());
    QFile mine(other);
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine\n");
    mine.close();
    const auto typePrefix = [](QDialog& dialog) {
        auto* question = qobject_cast<TMessageForm*>(&dialog);
        ASSERT_TRUE(question);
        question->EditValue1->setText(QStringLiteral("x"));
        question->EditValue2->clear();
        question->done(mrYes);
    };
    dialogs.shown.clear();
    dialogs.Then(typePrefix).Key(Qt::Key_Return);
    form->Command(QStringLiteral("AlleBilderspeichern1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("already exists")),
              QStringList{QFileInfo(other).fileName() + QStringLiteral(" already exists.\nDo you want to replace it?")});
    EXPECT_TRUE(stray.asked.isEmpty()) << stray.asked.join('|').toStdString();
    EXPECT_EQ(contents(other), "mine\n");
    EXPECT_EQ(image->ImageFile, own);
    EXPECT_TRUE(image->Picture->Modified());
    EXPECT_EQ(form->StatusText(2), QStringLiteral("1 images not saved: their files were kept"));

    dialogs.Then(typePrefix).Press(mrYes);
    form->Command(QStringLiteral("AlleBilderspeichern1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_NE(contents(other), "mine\n");
    EXPECT_EQ(image->ImageFile, other);
    EXPECT_FALSE(image->Picture->Modified());
}

// A sample drawn on with the pencil and nothing else changed: Return at every question of Close
// saves the sample as a copy in the documents folder, the drawn picture beside the copy, and the
// copy names it. The sample's folder gets no file and no change.
TEST_F(LeavingWithReturnRoad, APencilDrawingOnASampleIsSavedBesideACopyOfTheSample)
{
    const auto sampleBefore = FolderSnapshot(otherFolder.path());
    TImageRecord* image = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSampleAndDrawOnImage1(image));
    dialogs.shown.clear();

    QStringList stayed;
    pressReturn(dialogs, 1);  // "Save new or modified images?"
    returnInFileDialog(dialogs, stayed);  // "Save project": the copy
    returnInFileDialog(dialogs, stayed);  // "Save image"
    form->Command(QStringLiteral("Projektschliessen1"))->trigger();

    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("Save new or modified images?"), QStringLiteral("Save project"),
                                          QStringLiteral("Save image")}));
    EXPECT_TRUE(stayed.isEmpty()) << stayed.join('|').toStdString();
    EXPECT_TRUE(stray.asked.isEmpty()) << stray.asked.join('|').toStdString();
    EXPECT_FALSE(CurrentProject);
    EXPECT_EQ(ChangedEntries(sampleBefore, FolderSnapshot(otherFolder.path())), "");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString copy = QDir(documents).filePath(QStringLiteral("demo.tvj"));
    ASSERT_TRUE(QFileInfo(copy).isFile());
    // The copy names the drawn picture (beside it, without folder) and the sample's others where they are.
    bool named = false;
    for (const QString& line : ReadLines(copy))
        named = named || (line.startsWith(QStringLiteral("ImageFile=")) &&
                          QFileInfo(QDir(documents), line.mid(10)).absoluteFilePath() ==
                              QDir(documents).filePath(QStringLiteral("demo1.png")));
    EXPECT_TRUE(named) << ReadLines(copy).filter(QStringLiteral("ImageFile=")).join('|').toStdString();
    EXPECT_TRUE(QFileInfo(QDir(documents).filePath(QStringLiteral("demo1.png"))).isFile());
}

// An earlier copy of the sample lies in the documents folder with its drawn picture: Exit with
// Return at every question saves the new drawing beside the new copy under a name no file there
// has, and the copy names it; the earlier copy's picture stays as it was.
TEST_F(LeavingWithReturnRoad, ExitSavesASamplesDrawingUnderAFreeNameBesideAnEarlierCopy)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    const QString earlierPicture = QDir(documents).filePath(QStringLiteral("demo1.png"));
    // The copy as the program saved it: no longer marked as a sample.
    const QString earlierCopy = QDir(documents).filePath(QStringLiteral("demo.tvj"));
    ASSERT_TRUE(QFile::copy(other, earlierCopy));
    ASSERT_TRUE(ReplaceInFile(earlierCopy, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
    ASSERT_TRUE(QFile::copy(otherFolder.file(QStringLiteral("demo1.png")), earlierPicture));
    const QByteArray earlier = contents(earlierPicture);
    TImageRecord* image = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSampleAndDrawOnImage1(image));
    dialogs.shown.clear();

    QStringList stayed;
    pressReturn(dialogs, 1);              // "Save new or modified images?"
    returnInFileDialog(dialogs, stayed);  // "Save project": the copy
    returnInFileDialog(dialogs, stayed);  // "Save image"
    form->Command(QStringLiteral("Beenden1"))->trigger();

    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("Save new or modified images?"), QStringLiteral("Save project"),
                                          QStringLiteral("Save image")}));
    EXPECT_TRUE(stayed.isEmpty()) << stayed.join('|').toStdString();
    EXPECT_TRUE(stray.asked.isEmpty()) << stray.asked.join('|').toStdString();
    EXPECT_FALSE(form->isVisible());
    const QString copy = QDir(documents).filePath(QStringLiteral("demo 2.tvj"));
    ASSERT_TRUE(QFileInfo(copy).isFile());
    EXPECT_TRUE(listedPictures(copy).contains(QStringLiteral("demo1 2.png"))) << listedPictures(copy).join('|').toStdString();
    EXPECT_TRUE(QFileInfo(QDir(documents).filePath(QStringLiteral("demo1 2.png"))).isFile());
    EXPECT_EQ(contents(earlierPicture), earlier);
}

// A drawing that the user leaves unsaved at Exit (the picture's save dialog cancelled, or No at
// replacing another file) is named as not saved before the program ends.
TEST_F(LeavingWithReturnRoad, ExitSaysWhichDrawingWasNotSaved)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    const QString earlierPicture = QDir(documents).filePath(QStringLiteral("demo1.png"));
    ASSERT_TRUE(QFile::copy(otherFolder.file(QStringLiteral("demo1.png")), earlierPicture));
    const QByteArray earlier = contents(earlierPicture);
    const QString notSaved = QStringLiteral("Image 1: the changed picture was not saved.");
    struct Case {
        const char* what;
        std::function<void()> answer;  // the picture's save dialog and what follows it
    };
    const Case cases[] = {
        {"dialog cancelled", [&] { dialogs.Key(Qt::Key_Escape); }},
        {"No at replacing the earlier picture",
         [&] {
             dialogs.Then([&](QDialog& dialog) {
                 static_cast<QFileDialog&>(dialog).selectFile(earlierPicture);
                 QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Return);
             });
             dialogs.Press(mrNo);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!form) {
            dialogs.SignIn();
            form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
            ASSERT_TRUE(ShowAndOpenThroughMenu(*form, dialogs, own, 2));
        }
        TImageRecord* image = nullptr;
        ASSERT_NO_FATAL_FAILURE(openSampleAndDrawOnImage1(image));
        dialogs.shown.clear();
        QStringList stayed;
        pressReturn(dialogs, 1);              // "Save new or modified images?"
        returnInFileDialog(dialogs, stayed);  // "Save project": the copy
        c.answer();
        dialogs.Key(Qt::Key_Return);  // the note
        form->Command(QStringLiteral("Beenden1"))->trigger();
        EXPECT_TRUE(stayed.isEmpty()) << stayed.join('|').toStdString();
        EXPECT_TRUE(dialogs.shown.contains(notSaved)) << dialogs.shown.join('|').toStdString();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(contents(earlierPicture), earlier);
        form.reset();
    }
}

// Save all images after another question with a value (the file name of a rectification): its
// prefix and suffix come up empty, and Return saves the drawn picture of a sample outside the
// sample's folder under its own name; the project names it and is marked modified.
TEST_F(LeavingWithReturnRoad, SaveAllImagesStartsEmptyAndLeavesTheSamplesFolderAlone)
{
    const auto sampleBefore = FolderSnapshot(otherFolder.path());
    TImageRecord* image = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSampleAndDrawOnImage1(image, true));
    // The drawing goes into the bitmap, which is what Save all images writes.
    auto* window = dynamic_cast<TChildForm1*>(image->Window);
    ASSERT_TRUE(window && window->StoreDisplayedInRecord());

    // An earlier question's value, kept in the form as the user left it.
    QString name = QStringLiteral("Rectification from image 1");
    dialogs.Then([](QDialog& dialog) { dialog.done(mrYes); });
    ASSERT_EQ(AskSingleValue(QStringLiteral("Create rectified image?"), QStringLiteral("File name"), name, 4), mrYes);

    QString prefix = QStringLiteral("?");
    QString suffix = QStringLiteral("?");
    dialogs.Then([&](QDialog& dialog) {
        auto* question = qobject_cast<TMessageForm*>(&dialog);
        ASSERT_TRUE(question);
        prefix = question->EditValue1->text();
        suffix = question->EditValue2->text();
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Return);
    });
    form->Command(QStringLiteral("AlleBilderspeichern1"))->trigger();

    EXPECT_EQ(prefix, QString());
    EXPECT_EQ(suffix, QString());
    EXPECT_EQ(ChangedEntries(sampleBefore, FolderSnapshot(otherFolder.path())), "");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(image->ImageFile, QDir(documents).filePath(QStringLiteral("demo1.png")));
    EXPECT_TRUE(QFileInfo(image->ImageFile).isFile());
    EXPECT_FALSE(HasUnsavedPicture(*image));
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_TRUE(form->StatusText(0).contains(QDir::toNativeSeparators(documents))) << form->StatusText(0).toStdString();  // said where
}

// A pencil stroke on a contrast view changes the image window's copy only. Save and Save as write the
// project and leave the picture to its window; Close, which frees the window, asks about it.
TEST_F(LeavingWithReturnRoad, SavingLeavesAWindowOnlyChangeToItsWindowAndCloseAsksAboutIt)
{
    struct Road {
        const char* command;
        bool choosesFile;
    };
    for (const Road road : {Road{"Projektspeichern1", false}, Road{"Projektspeichernunter1", true}}) {
        SCOPED_TRACE(road.command);
        if (!CurrentProject)
            ASSERT_TRUE(ShowAndOpenThroughMenu(*form, dialogs, own, 2));
        TImageRecord* image = ProjectImages.Object(0);
        ASSERT_TRUE(image);
        form->ShowImageWindow(image);
        auto* window = dynamic_cast<TChildForm1*>(image->Window);
        ASSERT_TRUE(window && image->Picture);
        ASSERT_NO_FATAL_FAILURE(showOwnCopy(*window));
        ASSERT_NO_FATAL_FAILURE(drawWithPencil(*window));
        window->SetMeasuringMode(TMeasureMode::Nothing);
        ASSERT_TRUE(PictureEditedInWindow(*image));
        ASSERT_FALSE(image->Picture->Modified());
        const QString file = image->ImageFile;
        const QByteArray before = contents(file);
        ASSERT_FALSE(before.isEmpty());
        ASSERT_NO_FATAL_FAILURE(change(QStringLiteral("Saved beside a window's drawing")));

        if (road.choosesFile)
            dialogs.Choose(own);
        form->Command(QString::fromLatin1(road.command))->trigger();
        const QStringList expected =
            road.choosesFile ? QStringList{QStringLiteral("Save project")} : QStringList{};
        EXPECT_EQ(dialogs.shown, expected);
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_FALSE(CurrentProject->Modified);
        EXPECT_TRUE(ReadLines(own).contains(QStringLiteral("Saved beside a window's drawing")));
        EXPECT_EQ(contents(file), before);
        EXPECT_TRUE(PictureEditedInWindow(*image)) << "the change stays in its window";

        dialogs.shown.clear();
        QStringList stayed;
        pressReturn(dialogs, 1);
        returnInFileDialog(dialogs, stayed);
        form->Command(QStringLiteral("Projektschliessen1"))->trigger();
        EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("Save new or modified images?"), QStringLiteral("Save image")}));
        EXPECT_TRUE(stray.asked.isEmpty()) << stray.asked.join('|').toStdString();
        EXPECT_TRUE(stayed.isEmpty()) << stayed.join('|').toStdString();
        EXPECT_FALSE(CurrentProject);
        EXPECT_NE(contents(file), before) << "the window's picture is in its file";
        dialogs.shown.clear();
    }
}

// A drawing on a colour picture's red channel, left with Return at every question: the channel's grey
// copy goes to a free name beside the picture, whose own colour file stays as it was.
TEST_F(LeavingWithReturnRoad, ADrawingOnAColourChannelNeverReplacesTheColourPicturesFile)
{
    TImageRecord* image = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(image);
    const QString file = image->ImageFile;
    const QDir folder = QFileInfo(file).absoluteDir();
    QImage colour(800, 600, QImage::Format_RGB888);
    colour.fill(QColor(200, 40, 40));
    ASSERT_TRUE(colour.save(file, "PNG"));
    const QByteArray before = contents(file);
    const QStringList picturesBefore = folder.entryList({QStringLiteral("*.png")}, QDir::Files);
    form->ShowImageWindow(image);
    auto* window = dynamic_cast<TChildForm1*>(image->Window);
    ASSERT_TRUE(window && image->Picture);
    ASSERT_EQ(image->Picture->ImageFormat(), IF_RGB24);
    window->ShowColorChannel(4);
    ASSERT_TRUE(window->OwnsBitmap());
    ASSERT_NO_FATAL_FAILURE(drawWithPencil(*window));
    window->SetMeasuringMode(TMeasureMode::Nothing);
    const bool projectModified = CurrentProject->Modified;
    dialogs.shown.clear();

    QStringList stayed;
    pressReturn(dialogs, projectModified ? 3 : 1);
    returnInFileDialog(dialogs, stayed);
    form->Command(QStringLiteral("Projektschliessen1"))->trigger();
    EXPECT_TRUE(stray.asked.isEmpty()) << stray.asked.join('|').toStdString();
    EXPECT_TRUE(stayed.isEmpty()) << stayed.join('|').toStdString();
    EXPECT_FALSE(CurrentProject);
    EXPECT_EQ(contents(file), before) << "the colour picture's file is kept";
    EXPECT_TRUE(listedPictures(own).contains(QFileInfo(file).fileName()));
    QStringList added = folder.entryList({QStringLiteral("*.png")}, QDir::Files);
    for (const QString& name : picturesBefore)
        added.removeAll(name);
    ASSERT_EQ(added.size(), 1) << added.join('|').toStdString();
    const QImage channel(folder.filePath(added.constFirst()));
    EXPECT_TRUE(channel.isGrayscale());
    EXPECT_EQ(qGray(channel.pixel(400, 300)), 200) << "the red channel's copy";
}
