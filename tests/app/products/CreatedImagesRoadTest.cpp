// Pictures the program makes (anaglyph, normal images, rectification, paste: a fresh record; image
// transformation, distortion-free and corrected images: the source's orientation copied, the picture
// of another size) join the project with their real size, are saved with it and open again without
// a size complaint. A new image keeps its given name beside another program's file of that name in
// the project's folder, and saving it there takes a free name and leaves that file as it was.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QComboBox>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "CreateImagesForm.h"
#include "ImageCorrForm.h"
#include "NewImagesForm.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "MessageForms.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TMainForm.h"

namespace {

struct CreatedImage {
    const char* name;
    bool sourceOrientation;  // the creator copies image 1's orientation
    TmcmImageFormat format;
    int width, height;
};

}  // namespace

TEST(CreatedImagesRoad, EveryCreatedPictureIsStoredWithItsRealSize)
{
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    const QString demo = CopyDemoProject(folder);
    ASSERT_TRUE(ReplaceInFile(demo, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));  // the user's own copy
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    ASSERT_TRUE(ShowAndOpenThroughMenu(form, dialogs, demo));
    const TImageRecord* source = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(source && source->Picture);

    const CreatedImage made[] = {
        {"Anaglyph", false, IF_RGB24, 321, 203},
        {"Normal image", false, IF_GREY8, 410, 290},
        {"Pasted", false, IF_RGB24, 64, 48},
        {"Transformation", true, IF_GREY8, 600, 800},
        {"Distortion-free", true, IF_GREY8, 812, 611},
    };
    std::vector<int> numbers;
    for (const CreatedImage& c : made) {
        auto record = std::make_unique<TImageRecord>();
        if (c.sourceOrientation)
            record->Orientation = source->Orientation;
        record->Picture = CreateImage(c.format, c.width, c.height, 0x808080);
        record->Picture->SetModified(true);
        record->Modified = true;
        TImageRecord* raw = record.release();
        TImageRecord* added = form.AddImageToProject(raw, QString::fromUtf8(c.name), 0);
        ASSERT_EQ(added, raw) << c.name;
        EXPECT_EQ(added->Orientation.Interior.Sx, c.width) << c.name;
        EXPECT_EQ(added->Orientation.Interior.Sy, c.height) << c.name;
        numbers.push_back(added->ImageNumber);
    }

    // Saved with the pictures, closed, opened again.
    TImageWindowManager* windows = form.ImageWindows();
    ASSERT_TRUE(windows);
    windows->SaveDialog = [&](const TImageRecord& record, const QString&, QString& chosen) {
        chosen = folder.file(QStringLiteral("made%1.bmp").arg(record.ImageNumber));
        return true;
    };
    dialogs.Press(mrYes);  // "Save new or modified images?"
    form.Command(QStringLiteral("Projektspeichern1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_FALSE(CurrentProject->Modified);
    form.Command(QStringLiteral("Projektschliessen1"))->trigger();
    ASSERT_FALSE(CurrentProject);

    dialogs.shown.clear();
    dialogs.Choose(demo);
    form.Command(QStringLiteral("Projektladen1"))->trigger();
    ASSERT_TRUE(CurrentProject && CurrentProject->FileName == demo);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_FALSE(dialogs.shown.join(QLatin1Char('\n')).contains(QStringLiteral("Bitmap size"))) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    for (std::size_t i = 0; i < std::size(made); ++i) {
        const CreatedImage& c = made[i];
        SCOPED_TRACE(c.name);
        const TImageRecord* image = GetImageRecord(ProjectImages, numbers[i]);
        ASSERT_TRUE(image);
        EXPECT_TRUE(QFileInfo(image->ImageFile).isFile());
        EXPECT_EQ(image->Orientation.Interior.Sx, c.width);
        EXPECT_EQ(image->Orientation.Interior.Sy, c.height);
        ASSERT_TRUE(image->Picture);
        EXPECT_EQ(image->Picture->Width(), c.width);
        EXPECT_EQ(image->Picture->Height(), c.height);
    }
    dialogs.Press(mrNo);
    form.close();
}

// Images > Create images, Images > Synthetic images and the image-processing dialog's "Image object"
// name their images "Image", the pattern's name and the running counter, also where the project's
// folder holds another program's picture of that name. Saving the new pictures there (Save all
// images, or Project > Save with Return at every question) writes them under a free name; the other
// program's files stay byte for byte.
TEST(CreatedImagesRoad, ANewImageKeepsItsNameAndIsSavedBesideAFileOfThatName)
{
    struct Road {
        const char* what;
        bool saveAll;  // Images > Save all images; else Project > Save with Return at every question
    };
    const Road roads[] = {{"Save all images", true}, {"Project > Save", false}};
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        AppEnvironment environment;
        RegisterNewImagesForm();
        RegisterCreateImagesForm();
        RegisterImageCorrForm();
        TempFolder folder;
        DialogScript dialogs;
        const QString demo = CopyDemoProject(folder);
        ASSERT_TRUE(ReplaceInFile(demo, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));  // the user's own copy
        dialogs.SignIn();
        TMainForm form(QStringList{QStringLiteral("tevo")});
        ASSERT_TRUE(ShowAndOpenThroughMenu(form, dialogs, demo));
        const QDir projectFolder(CurrentProject->Directory);
        // Another program's picture under the name the next new image takes.
        QStringList foreign;
        const auto lieInTheWay = [&](const QString& pattern) {
            const QString name = pattern + QString::number(form.NewImageCounter());
            foreign << name;
            QFile file(projectFolder.filePath(name + QStringLiteral(".bmp")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("another program's " + name.toUtf8());
        };
        const int before = ProjectImages.Count();

        lieInTheWay(QStringLiteral("Image"));  // Images > Create images, one image without a picture
        dialogs.Then([](QDialog& dialog) {
            auto* f = qobject_cast<TNewImagesForm*>(&dialog);
            ASSERT_TRUE(f);
            f->SpinNewImages->setValue(1);
            f->CreateSingleImagesClick();
            dialog.accept();
        });
        dialogs.Press(mrYes);  // "Create  1  images?"
        form.Command(QStringLiteral("Bilderanlegen1"))->trigger();

        lieInTheWay(QStringLiteral("Grid"));  // Images > Synthetic images, a grid as a new image
        CurrentImage = GetImageRecord(ProjectImages, 1);
        dialogs.Then([](QDialog& dialog) {
            auto* f = qobject_cast<TCreateImagesForm*>(&dialog);
            ASSERT_TRUE(f);
            f->MethodBox->setCurrentIndex(1);
            QTest::mouseClick(f->GenerateButton, Qt::LeftButton);
            QTest::mouseClick(f->ApplyButton, Qt::LeftButton);
            QTest::mouseClick(f->CloseButton, Qt::LeftButton);
        });
        dialogs.Press(mrYes);  // "Create new image?"
        form.Command(QStringLiteral("Bilderzeugung1"))->trigger();

        lieInTheWay(QStringLiteral("Image"));  // Image processing, the negative of image 1 as an image object
        dialogs.Then([](QDialog& dialog) {
            auto* f = qobject_cast<TImageCorrForm*>(&dialog);
            ASSERT_TRUE(f);
            f->ChooseImage(1);
            f->SelectImages({1});
            f->Pages->setCurrentIndex(TImageCorrForm::PageContrast);
            f->LutMethod->setCurrentIndex(1);
            QTest::mouseClick(f->ButtonAdd, Qt::LeftButton);
            QTest::mouseClick(f->ButtonPreview, Qt::LeftButton);
            QTest::mouseClick(f->ButtonImageObject, Qt::LeftButton);
            dialog.reject();
        });
        form.Command(QStringLiteral("Bildverarbeitung1"))->trigger();
        EXPECT_EQ(dialogs.pending(), 0) << dialogs.shown.join('|').toStdString();

        ASSERT_EQ(ProjectImages.Count(), before + 3);
        QStringList names;
        for (int i = before; i < ProjectImages.Count(); ++i)
            names << ProjectImages.Object(i)->ImageFile;
        EXPECT_EQ(names, foreign);

        dialogs.shown.clear();
        if (road.saveAll) {
            dialogs.Then([](QDialog& dialog) {
                auto* question = qobject_cast<TMessageForm*>(&dialog);
                ASSERT_TRUE(question);
                question->EditValue1->clear();
                question->EditValue2->clear();
                question->done(mrYes);
            });
            form.Command(QStringLiteral("AlleBilderspeichern1"))->trigger();
        } else {
            // "Save new or modified images?", then "Save image" for each new picture, Return in each.
            for (int i = 0; i < 3; ++i)
                dialogs.Key(Qt::Key_Return);
            form.Command(QStringLiteral("Projektspeichern1"))->trigger();
        }
        EXPECT_EQ(dialogs.pending(), 0) << dialogs.shown.join('|').toStdString();
        for (const QString& name : std::as_const(foreign))
            EXPECT_EQ(folder.read(name + QStringLiteral(".bmp")), "another program's " + name.toUtf8()) << name.toStdString();
        // The two new pictures went to free names beside them; the image without a picture wrote nothing.
        const QString extension = road.saveAll ? QStringLiteral(".bmp") : QStringLiteral(".png");
        for (int k : {1, 2}) {
            const TImageRecord* image = ProjectImages.Object(before + k);
            ASSERT_TRUE(image->Picture);
            EXPECT_FALSE(image->Picture->Modified());
            EXPECT_EQ(QFileInfo(image->ImageFile).fileName(), foreign[k] + QStringLiteral(" 2") + extension);
            TmcmImage saved;
            EXPECT_EQ(saved.LoadFromFile(projectFolder.filePath(foreign[k] + QStringLiteral(" 2") + extension)), 0);
        }
        EXPECT_EQ(ProjectImages.Object(before)->ImageFile, foreign[0]);
        if (CurrentProject)
            CurrentProject->Modified = false;
        dialogs.Press(mrNo);
        form.close();
    }
}
