// The main window's side of the image windows: adding images, opening and placing windows, the
// large-memory warning, stereo pairs, thumbnails and saving an image.
#include "EventLoopChecks.h"
#include "ChildForm.h"
#include "ImageCtrl.h"
#include "ImageWindowHost.h"
#include "ImageIO.h"
#include "ImageWindows.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "MeasureTestSupport.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StereoModels.h"
#include "TestSupport.h"
#include "Thumbnail.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QTest>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

class RecordingHost : public TImageWindowHost {
public:
    void ShowStatusText(int panel, const QString& text) override { status[panel] = text; }
    std::map<int, QString> status;
};

class ImageWindowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        InstallImageWindowHost(&host);
        area.resize(1200, 900);
        area.show();
        manager = std::make_unique<TImageWindowManager>(&area, &thumbs);
        manager->ImageWindowWidth = 600;
        manager->ImageWindowHeight = 450;
    }
    void TearDown() override
    {
        manager.reset();
        InstallImageWindowHost(nullptr);
        ResetProgramState();
    }
    // A picture file in the temporary folder.
    QString WritePicture(const QString& name, int width, int height)
    {
        auto picture = MakeGreyPicture(width, height);
        const QString file = folder.file(name);
        EXPECT_EQ(picture->SaveToFile(file), 0);
        return file;
    }

    TempFolder folder;
    RecordingHost host;
    QMdiArea area;
    QWidget thumbs;
    std::unique_ptr<TImageWindowManager> manager;
};

TEST_F(ImageWindowsTest, AddedImagesTakeTheFirstFreeNumberAndOpenTheirWindow)
{
    ApplicationSettings.LoadWindows = 1;
    const QString file = WritePicture("a.png", 80, 60);
    TImageRecord* first = manager->AddImageToProject(nullptr, file, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ImageNumber, 1);
    ASSERT_TRUE(first->Window);
    EXPECT_EQ(manager->FindImageWindowByTag(1), first->Window);
    EXPECT_TRUE(manager->FindImageWindowByTag(1)->windowTitle().startsWith("Image :1: a.png"));
    TImageRecord* second = manager->AddImageToProject(nullptr, file, 1);
    EXPECT_EQ(second->ImageNumber, 2);
    TImageRecord* fifth = manager->AddImageToProject(nullptr, file, 5);
    EXPECT_EQ(fifth->ImageNumber, 5);
    EXPECT_EQ(ProjectImages.Count(), 3);
    EXPECT_EQ(manager->NewImageCounter, 4);
    EXPECT_EQ(area.subWindowList().size(), 3);
    // One tile per window on the thumbnails page.
    EXPECT_EQ(thumbs.findChildren<QGroupBox*>().size(), 3);

    // The largest number is taken by the next one asking for it; after it no number is left, and
    // the image is not added rather than numbered past it.
    ApplicationSettings.LoadWindows = 2;
    TImageRecord* last = manager->AddImageToProject(nullptr, file, 2147483647);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->ImageNumber, 2147483647);
    EXPECT_EQ(manager->AddImageToProject(nullptr, file, 2147483647), nullptr);
    EXPECT_EQ(ProjectImages.Count(), 4);
}

// Show all in the image area of a 1366 x 768 screen: the windows, each as large as the default, step
// down and right from the top-left corner, so none hides the title bar of one opened before it.
TEST_F(ImageWindowsTest, WindowsOpenedOneAfterAnotherCascadeAndLeaveEveryTitleBarInSight)
{
    area.resize(620, 630);
    ApplicationSettings.LoadWindows = 1;
    const QString file = WritePicture("a.png", 800, 600);
    std::vector<QRect> placed;
    for (int i = 0; i < 4; ++i) {
        TImageRecord* record = manager->AddImageToProject(nullptr, file, 0);
        ASSERT_TRUE(record && record->Window);
        placed.push_back(static_cast<TChildForm1*>(record->Window)->SubWindow()->geometry());
    }
    const QRect inside = area.viewport()->rect();
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_TRUE(inside.contains(placed[i])) << i;
        // The picture's aspect at the default size; only the place differs.
        EXPECT_EQ(placed[i].size(), placed[0].size()) << i;
        for (size_t later = i + 1; later < placed.size(); ++later) {
            const QRect titleBar(placed[i].topLeft(), QSize(placed[i].width(), 16));
            EXPECT_FALSE(placed[later].intersects(titleBar)) << i << " under " << later;
        }
    }
    EXPECT_EQ(placed[0].topLeft(), QPoint(0, 0));
    EXPECT_GT(placed[1].top(), placed[0].top());
    EXPECT_GT(placed[1].left(), placed[0].left());
}

TEST_F(ImageWindowsTest, LoadWindowsTwoAddsNeitherPictureNorWindow)
{
    ApplicationSettings.LoadWindows = 2;
    TImageRecord* image = manager->AddImageToProject(nullptr, WritePicture("a.png", 80, 60), 3);
    EXPECT_EQ(image->ImageNumber, 3);
    EXPECT_FALSE(image->Picture);
    EXPECT_FALSE(image->Window);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST_F(ImageWindowsTest, TheLargeMemoryWarningIsGivenOncePerRun)
{
    ApplicationSettings.LoadWindows = 1;
    manager->ImageMemoryWarningLimit = 10000;  // three 80 x 60 grey pictures exceed it
    const QString file = WritePicture("a.png", 80, 60);
    MessageAnswerer answer(mrOK);
    for (int i = 0; i < 5; ++i)
        manager->AddImageToProject(nullptr, file, 0);
    ASSERT_EQ(answer.texts.size(), 1);
    EXPECT_EQ(answer.texts[0], "Total data size of images is too large!\nImage windows will not be created.");
}

TEST_F(ImageWindowsTest, AnUnreadablePictureGivesAStatusAndNoWindow)
{
    QFile bad(folder.file("bad.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 4;
    image->ImageFile = folder.file("bad.png");
    manager->ShowImageWindow(image.get());
    EXPECT_FALSE(image->Window);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_TRUE(host.status[1].startsWith("Error 100 reading file bad.png")) << host.status[1].toStdString();
}

TEST_F(ImageWindowsTest, StereoPairWithoutTheRightFilePlacesTheLeftAndClosesTheOthers)
{
    ApplicationSettings.LoadWindows = 1;
    const QString file = WritePicture("a.png", 800, 600);
    TImageRecord* left = manager->AddImageToProject(nullptr, file, 1);
    TImageRecord* other = manager->AddImageToProject(nullptr, file, 2);
    ApplicationSettings.LoadWindows = 2;
    TImageRecord* right = manager->AddImageToProject(nullptr, folder.file("missing.png"), 3);
    ASSERT_TRUE(other->Window);
    auto owned = std::make_unique<TModelRecord>();
    TModelRecord& model = *owned;
    model.LeftImage = left;
    model.RightImage = right;
    ProjectModels.Add(QStringLiteral("pair"), std::move(owned));
    EXPECT_FALSE(manager->ShowModelImageWindows(&model));
    ASSERT_TRUE(left->Window);
    // Placed in the left half; no taller than its picture allows.
    const QRect placed = static_cast<TChildForm1*>(left->Window)->SubWindow()->geometry();
    EXPECT_EQ(placed.topLeft(), QPoint(0, 0));
    EXPECT_EQ(placed.width(), 300);
    EXPECT_LE(placed.height(), 450);
    EXPECT_FALSE(right->Window);
    EXPECT_FALSE(other->Window);
    EXPECT_SOON_EQ(area.subWindowList().size(), 1);

    manager->DetachImageFromModels(left);
    EXPECT_EQ(model.LeftImage, nullptr);
    EXPECT_EQ(model.RightImage, right);
}

// Opening a stereo pair closes the other windows: a drawing held only in one's own copy is asked
// about as on any other closing. Yes puts it into the picture, No drops it, Cancel keeps that window.
TEST_F(ImageWindowsTest, OpeningAStereoPairAsksBeforeAnotherWindowsDrawingIsLost)
{
    const struct {
        const char* name;
        int answer;
        bool closed;
        bool recordDrawn;
    } cases[] = {
        {"Yes", mrYes, true, true},
        {"No", mrNo, true, false},
        {"Cancel", mrCancel, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationSettings.LoadWindows = 1;
        const QString file = WritePicture("a.png", 40, 30);
        TImageRecord* left = manager->AddImageToProject(nullptr, file, 1);
        TImageRecord* right = manager->AddImageToProject(nullptr, file, 2);
        TImageRecord* other = manager->AddImageToProject(nullptr, file, 3);
        auto* window = dynamic_cast<TChildForm1*>(other->Window);
        ASSERT_TRUE(window);
        TmcmImage* drawing = window->BitmapForDrawing();
        ASSERT_TRUE(drawing);
        drawing->SetPixel(5, 5, 0xFFFFFF);
        drawing->SetModified(true);
        ASSERT_NE(other->Picture->Pixel(5, 5) & 0xFF, 0xFFu);
        auto owned = std::make_unique<TModelRecord>();
        TModelRecord& model = *owned;
        model.LeftImage = left;
        model.RightImage = right;
        ProjectModels.Add(QStringLiteral("pair"), std::move(owned));

        MessageAnswerer answer(c.answer);
        EXPECT_TRUE(manager->ShowModelImageWindows(&model));
        answer.Stop();
        EXPECT_EQ(answer.texts, QStringList{QStringLiteral("Transfer window image to bitmap?")});
        EXPECT_EQ(other->Window == nullptr, c.closed);
        ASSERT_TRUE(other->Picture);
        EXPECT_EQ((other->Picture->Pixel(5, 5) & 0xFF) == 0xFF, c.recordDrawn);
        EXPECT_EQ(HasUnsavedPicture(*other), !(c.answer == mrNo));
        if (!c.closed)
            EXPECT_EQ(window->DisplayedBitmap()->Pixel(5, 5) & 0xFF, 0xFFu) << "the drawing is still shown";

        manager->CloseAllImageWindows();
        ResetProgramState();
    }
}

TEST_F(ImageWindowsTest, AThumbnailClickAtTheCentreCentresTheWindowOnTheBitmapCentre)
{
    ApplicationSettings.LoadWindows = 1;
    TImageRecord* image = manager->AddImageToProject(nullptr, WritePicture("a.png", 800, 600), 1);
    auto* window = static_cast<TChildForm1*>(image->Window);
    window->ZoomAtPoint(true, 3.0, 0, 0);
    ASSERT_DOUBLE_EQ(window->Scale(), 3.0);
    ASSERT_TRUE(window->Thumbnail);
    TmcmImageCtrl* view = window->Thumbnail->PageView;
    const QSize size = view->viewport()->size();
    manager->ThumbnailMouseUp(1, Qt::LeftButton, QPoint(size.width() / 2, size.height() / 2), size);
    const QSize client = window->ImageCtrl1->viewport()->size();
    const QPoint expected(int(3.0 * 800 * (size.width() / 2) / size.width()) - client.width() / 2,
                          int(3.0 * 600 * (size.height() / 2) / size.height()) - client.height() / 2);
    EXPECT_NEAR(window->ScrollPosition().x(), expected.x(), 3);
    EXPECT_NEAR(window->ScrollPosition().y(), expected.y(), 3);
    EXPECT_DOUBLE_EQ(window->Scale(), 3.0);
    EXPECT_EQ(ActiveImageWindow, window);
    // The tile shows a reduced copy made from the window's pyramid.
    EXPECT_LT(window->Thumbnail->Picture->Width(), 800);
}

TEST_F(ImageWindowsTest, AFailedSaveKeepsTheNameAndTheUnsavedMarks)
{
    ApplicationSettings.LoadWindows = 1;
    const QString file = WritePicture("a.png", 40, 30);
    TImageRecord* image = manager->AddImageToProject(nullptr, file, 1);
    image->Modified = true;
    image->Picture->SetModified(true);
    manager->SaveDialog = [&](const TImageRecord&, const QString&, QString& chosen) {
        chosen = folder.file("no such folder/b.png");
        return true;
    };
    MessageAnswerer answer(mrOK);
    EXPECT_FALSE(manager->SaveImageAs(image, true, false));
    ASSERT_EQ(answer.texts.size(), 1);
    EXPECT_TRUE(answer.texts[0].startsWith("Error ")) << answer.texts[0].toStdString();
    EXPECT_TRUE(answer.texts[0].contains(" writing file"));
    EXPECT_EQ(image->ImageFile, file);
    EXPECT_TRUE(image->Modified);
    EXPECT_TRUE(image->Picture->Modified());

    manager->SaveDialog = [&](const TImageRecord&, const QString& proposal, QString& chosen) {
        EXPECT_TRUE(proposal.endsWith("/a"));
        chosen = folder.file("b.png");
        return true;
    };
    EXPECT_TRUE(manager->SaveImageAs(image, true, false));
    EXPECT_EQ(image->ImageFile, folder.file("b.png"));
    EXPECT_FALSE(image->Modified);
    EXPECT_FALSE(image->Picture->Modified());
    EXPECT_TRUE(QFile::exists(folder.file("b.png")));
    // Without askAlways an image that has a name is not saved.
    EXPECT_FALSE(manager->SaveImageAs(image, false, false));
}

// A pencil drawing lives in the window's own copy: a save of the record's picture leaves that copy
// marked unsaved (closing the window still asks about it); a save from the window writes the drawing.
TEST_F(ImageWindowsTest, SavingTheRecordsPictureLeavesTheWindowsDrawingUnsaved)
{
    ApplicationSettings.LoadWindows = 1;
    TImageRecord* image = manager->AddImageToProject(nullptr, WritePicture("a.png", 40, 30), 1);
    auto* window = dynamic_cast<TChildForm1*>(image->Window);
    ASSERT_TRUE(window);
    TmcmImage* drawing = window->BitmapForDrawing();
    ASSERT_TRUE(drawing);
    drawing->SetPixel(5, 5, 0xFFFFFF);
    drawing->SetModified(true);
    ASSERT_NE(image->Picture->Pixel(5, 5) & 0xFF, 0xFFu);
    ASSERT_TRUE(PictureEditedInWindow(*image));

    QString target;
    manager->SaveDialog = [&](const TImageRecord&, const QString&, QString& chosen) {
        chosen = target;
        return true;
    };
    target = folder.file("record.png");
    EXPECT_TRUE(manager->SaveImageAs(image, true, false));
    EXPECT_TRUE(PictureEditedInWindow(*image));
    EXPECT_TRUE(HasUnsavedPicture(*image));
    TmcmImage saved;
    ASSERT_EQ(saved.LoadFromFile(target), 0);
    EXPECT_NE(saved.Pixel(5, 5) & 0xFF, 0xFFu);

    target = folder.file("drawing.png");
    EXPECT_TRUE(manager->SaveImageAs(image, true, true));
    EXPECT_FALSE(HasUnsavedPicture(*image));
    ASSERT_EQ(saved.LoadFromFile(target), 0);
    EXPECT_EQ(saved.Pixel(5, 5) & 0xFF, 0xFFu);
}

// A window's own copy saved onto the picture's own file: the copy of the colour picture replaces it
// without a question, a grey channel copy only after the replace question, where Return keeps the file.
TEST_F(ImageWindowsTest, AChannelCopySavedOntoThePicturesOwnFileAsksAndReturnKeepsTheColourFile)
{
    ApplicationSettings.LoadWindows = 1;
    const struct {
        const char* name;
        int channel;  // 0: the window's copy of the colour picture
        bool asked;
    } cases[] = {{"copy of the picture", 0, false}, {"red channel", 4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = folder.file(QStringLiteral("c%1.png").arg(c.channel));
        ASSERT_EQ(MakeColourPicture(40, 30)->SaveToFile(file), 0);
        const QByteArray before = folder.read(QFileInfo(file).fileName());
        TImageRecord* image = manager->AddImageToProject(nullptr, file, c.channel + 1);
        ASSERT_TRUE(image && image->Picture);
        auto* window = dynamic_cast<TChildForm1*>(image->Window);
        ASSERT_TRUE(window);
        if (c.channel)
            window->ShowColorChannel(c.channel);
        TmcmImage* drawing = window->BitmapForDrawing();
        ASSERT_TRUE(drawing);
        drawing->SetPixel(5, 5, 0xFFFFFF);
        drawing->SetModified(true);
        manager->SaveDialog = [&](const TImageRecord&, const QString&, QString& chosen) {
            chosen = file;
            return true;
        };
        MessageAnswerer returnKey(MessageAnswerer::Return);
        const QStringList& asked = returnKey.texts;
        const bool written = manager->SaveImageAs(image, true, true);
        returnKey.Stop();
        EXPECT_EQ(written, !c.asked);
        TmcmImage saved;
        ASSERT_EQ(saved.LoadFromFile(file), 0);
        EXPECT_EQ(saved.ImageFormat(), IF_RGB24);
        if (c.asked) {
            EXPECT_EQ(asked, QStringList{QFileInfo(file).fileName() +
                                         QStringLiteral(" already exists.\nDo you want to replace it?")});
            EXPECT_EQ(folder.read(QFileInfo(file).fileName()), before) << "the colour file is kept";
            EXPECT_TRUE(PictureEditedInWindow(*image)) << "the drawing is still unsaved";
        } else {
            EXPECT_TRUE(asked.isEmpty()) << asked.join('|').toStdString();
            EXPECT_EQ(saved.Pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
        }
    }
}

// The program's file dialog: the proposal (the name without extension) or any name typed without
// one is saved in the picture's own format with its extension, a picture without a format as PNG.
TEST_F(ImageWindowsTest, ANameWithoutExtensionIsSavedInThePicturesFormat)
{
    ApplicationSettings.LoadWindows = 0;
    TImageRecord* bitmap = manager->AddImageToProject(nullptr, WritePicture("a.bmp", 40, 30), 1);
    TImageRecord* created = manager->AddImageToProject(nullptr, WritePicture("c.png", 20, 10), 2);
    ASSERT_TRUE(bitmap && bitmap->Picture && created && created->Picture);
    created->Picture->SetFileFormat(FF_DETECT);
    const struct {
        TImageRecord* Image;
        const char* Typed;
        const char* Saved;
        TmcmFileFormat Format;
    } cases[] = {{bitmap, "", "a.bmp", FF_BMP}, {bitmap, "copy", "copy.bmp", FF_BMP},
                 {bitmap, "copy.png", "copy.png", FF_PNG}, {created, "new", "new.png", FF_PNG}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        QString proposed;
        SetModalHook([&](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            ASSERT_TRUE(files);
            proposed = files->selectedFiles().value(0);
            if (*c.Typed)
                files->selectFile(folder.file(c.Typed));
            dialog.done(QDialog::Accepted);
        });
        EXPECT_TRUE(manager->SaveImageAs(c.Image, true, false));
        SetModalHook({});
        EXPECT_EQ(c.Image->ImageFile, folder.file(c.Saved));
        TmcmImage read;
        TmcmFileFormat format = FF_DETECT;
        EXPECT_EQ(ReadImageFile(folder.file(c.Saved), read, format), 0);
        EXPECT_EQ(format, c.Format);
        if (!*c.Typed)
            EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("a.bmp")) << "the proposal is saved as it stands";
    }
}

TEST_F(ImageWindowsTest, RenumberingKeepsTheCaptionAndTheTile)
{
    ApplicationSettings.LoadWindows = 1;
    TImageRecord* image = manager->AddImageToProject(nullptr, WritePicture("a.png", 40, 30), 5);
    image->ImageNumber = 7;
    manager->RefreshImageCaptions(image);
    auto* window = static_cast<TChildForm1*>(image->Window);
    EXPECT_TRUE(window->windowTitle().startsWith("Image :7: a.png (")) << window->windowTitle().toStdString();
    EXPECT_EQ(window->Thumbnail->PageNo->title(), "Image 7");
}

TEST_F(ImageWindowsTest, ResetAndClearingCloseEveryWindowWhateverItsMode)
{
    ApplicationSettings.LoadWindows = 1;
    const QString file = WritePicture("a.png", 40, 30);
    TImageRecord* a = manager->AddImageToProject(nullptr, file, 1);
    manager->AddImageToProject(nullptr, file, 2);
    for (TChildForm1* window : manager->Windows())
        window->SetMeasuringMode(TMeasureMode::MeasureImagePoints);
    manager->ResetImageWindows(0);
    EXPECT_EQ(static_cast<TChildForm1*>(a->Window)->Mode(), TMeasureMode::Nothing);
    manager->CloseAllImageWindows();
    EXPECT_TRUE(manager->Windows().empty());
    EXPECT_FALSE(a->Window);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

}  // namespace

TEST(SaveImageStartFolderRule, OwnFolderThenTheProjectsThenTheLastNeverTheWorkingFolder)
{
    struct Case {
        const char* file;
        const char* last;
        const char* project;
        const char* folder;
    } cases[] = {
        {"/data/pics/a.png", "/last", "/proj/", "/data/pics"},
        {"pics/a.png", "/last", "/proj/", "/proj/pics"},  // relative to the project
        // A new picture of this project, after another project's picture was saved in this run.
        {"a.png", "/last", "/proj/", "/proj/"},
        {"", "/last", "/proj/", "/proj/"},
        {"", "", "/proj/", "/proj/"},  // a new picture (rectified, anaglyph) of a fresh run
        {"a.png", "", "/proj/", "/proj/"},
        {"a.png", "/last", "", "/last"},  // a project not yet saved has no folder
        {"", "", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveImageStartFolder(QString::fromLatin1(c.file), QString::fromLatin1(c.last),
                                       QString::fromLatin1(c.project)),
                  QString::fromLatin1(c.folder))
            << c.file << " | " << c.last;
}

// The image open dialog starts in the folder it is given; without one, or with one that is gone (a
// moved picture), in the working folder, never in the folder an earlier dialog of the run visited.
TEST(ImageOpenDialog, StartsInTheGivenFolderElseTheWorkingFolder)
{
    const TempFolder visited;
    const TempFolder given;
    {
        QFileDialog earlier;
        earlier.setDirectory(visited.path());
    }
    ASSERT_NE(QDir(visited.path()).canonicalPath(), QDir::current().canonicalPath());
    const std::pair<QString, QString> cases[] = {
        {given.path(), given.path()},
        {QString(), QDir::currentPath()},
        {given.file(QStringLiteral("gone")), QDir::currentPath()},
    };
    for (const auto& [folder, start] : cases) {
        QFileDialog dialog;
        SetUpImageOpenDialog(dialog, folder);
        EXPECT_EQ(QDir(dialog.directory().absolutePath()).canonicalPath(), QDir(start).canonicalPath())
            << folder.toStdString();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Open image file"));
        EXPECT_EQ(dialog.nameFilters(), ImageOpenFileFilters());
    }
}

// The first file type of the image open dialogs lists every picture the program reads, the icon
// format aside; what it leaves out shows only under "All files".
TEST(ImageOpenDialog, TheImagesFilterListsEveryFormatTheProgramReadsButIcons)
{
    const TempFolder folder;
    const auto picture = MakeGreyPicture(8, 6);
    const struct {
        const char* Name;
        bool Listed;
    } cases[] = {{"a.bmp", true},  {"a.jpg", true},  {"a.jpeg", true}, {"a.png", true},  {"a.tif", true},
                 {"a.tiff", true}, {"a.pgm", true},  {"a.ppm", true},  {"a.gif", true},  {"a.pcx", true},
                 {"a.sgi", true},  {"a.rgb", true},  {"a.tga", true},  {"a.ico", false}};
    for (const auto& c : cases) {
        const QString file = folder.file(QString::fromLatin1(c.Name));
        ASSERT_EQ(WriteImageFile(file, *picture, FF_DETECT, CP_NOCOMP, 90), 0) << c.Name;
        TmcmImage read;
        TmcmFileFormat format = FF_DETECT;
        ASSERT_EQ(ReadImageFile(file, read, format), 0) << c.Name;  // the program reads it
    }
    const QString first = ImageOpenFileFilters().value(0);
    const QStringList patterns =
        first.mid(first.indexOf(QLatin1Char('(')) + 1).chopped(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList listed = QDir(folder.path()).entryList(patterns, QDir::Files);
    for (const auto& c : cases)
        EXPECT_EQ(listed.contains(QString::fromLatin1(c.Name)), c.Listed) << c.Name;
}

TEST_F(ImageWindowsTest, ANewImageIsOfferedForSavingInTheProjectFolder)
{
    ApplicationSettings.LoadWindows = 1;
    TImageRecord* image = manager->AddImageToProject(nullptr, WritePicture("a.png", 40, 30), 1);
    image->ImageFile = QStringLiteral("a.png");  // a name without a folder, as a new picture has
    CurrentProject = std::make_unique<TProjectParameters>();
    CurrentProject->Directory = folder.path() + QLatin1Char('/');
    manager->LastImageFolder.clear();
    QString proposed;
    manager->SaveDialog = [&](const TImageRecord&, const QString& proposal, QString&) {
        proposed = proposal;
        return false;
    };
    EXPECT_FALSE(manager->SaveImageAs(image, true, false));
    EXPECT_EQ(proposed, QDir::cleanPath(folder.path()) + QStringLiteral("/a"));
    CurrentProject.reset();
}

// Saving a picture asks before it replaces another picture's file, in the program's own box, and
// Return there keeps that file and ends the save (no way back into the dialog, so no endless round);
// the picture's own file and a new name are written without a question.
TEST_F(ImageWindowsTest, OnlyAnotherExistingFileIsAskedAboutAndReturnKeepsIt)
{
    ApplicationSettings.LoadWindows = 0;
    struct Case {
        const char* ImageFile;  // as the record names it; relative names lie in the project folder
        const char* Chosen;
        bool Asked;
        bool Written;
    } cases[] = {
        {"own.png", "own.png", false, true},
        {"", "own.png", false, true},  // a relative name of the project
        {"own.png", "other.png", true, false},
        {"own.png", "new.png", false, true},
    };
    CurrentProject = std::make_unique<TProjectParameters>();
    CurrentProject->Directory = folder.path() + QLatin1Char('/');
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ImageFile) + " -> " + c.Chosen);
        QFile::remove(folder.file("new.png"));
        const QString own = WritePicture("own.png", 40, 30);
        WritePicture("other.png", 20, 10);
        const QByteArray otherBefore = folder.read("other.png");
        TImageRecord* image = manager->AddImageToProject(nullptr, own, 1);
        ASSERT_TRUE(image && image->Picture);
        image->ImageFile = *c.ImageFile ? own : QStringLiteral("own.png");
        const QString named = image->ImageFile;
        image->Picture->SetPixel(1, 1, 255);
        image->Picture->SetModified(true);
        manager->SaveDialog = [&](const TImageRecord&, const QString&, QString& chosen) {
            chosen = folder.file(QString::fromLatin1(c.Chosen));
            return true;
        };
        MessageAnswerer returnKey(MessageAnswerer::Return);
        const QStringList& asked = returnKey.texts;
        host.status.clear();
        EXPECT_EQ(manager->SaveImageAs(image, true, false), c.Written);
        returnKey.Stop();
        if (c.Asked) {
            EXPECT_EQ(asked, QStringList{QStringLiteral("other.png already exists.\nDo you want to replace it?")});
            EXPECT_EQ(folder.read("other.png"), otherBefore);
            EXPECT_EQ(image->ImageFile, named);
            EXPECT_TRUE(image->Picture->Modified());
            EXPECT_EQ(host.status[2], QStringLiteral("Image not saved"));
        } else {
            EXPECT_TRUE(asked.isEmpty()) << asked.join('|').toStdString();
            EXPECT_EQ(image->ImageFile, folder.file(QString::fromLatin1(c.Chosen)));
            EXPECT_FALSE(image->Picture->Modified());
        }
        DeleteImageRecord(ProjectImages, ProjectImages.IndexOfObject(image));
    }
    CurrentProject.reset();
}

// The save dialog offers the picture's own format, compression and quality, and the file is written
// with what the user chose there: a JPEG at quality 50 is smaller than at 95.
TEST_F(ImageWindowsTest, TheSaveDialogPreselectsTheFormatAndWritesTheChosenQuality)
{
    ApplicationSettings.LoadWindows = 0;
    auto photo = MakeColourPicture(200, 150);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            photo->SetPixel(x, y, std::uint32_t((x * 37 + y * 11) % 256) | std::uint32_t((x * y) % 256) << 8);
    ASSERT_EQ(photo->SaveToFile(folder.file("photo.jpg")), 0);
    TImageRecord* jpeg = manager->AddImageToProject(nullptr, folder.file("photo.jpg"), 1);
    TImageRecord* bitmap = manager->AddImageToProject(nullptr, WritePicture("plain.bmp", 40, 30), 2);
    ASSERT_TRUE(jpeg && jpeg->Picture && bitmap && bitmap->Picture);
    ASSERT_EQ(jpeg->Picture->FileFormat(), FF_JPEG);
    const struct {
        TImageRecord* Image;
        const char* Filter;
        int Quality;  // 0: left as offered
        const char* Saved;
    } cases[] = {{bitmap, "BMP (*.bmp)", 0, "plain.bmp"},
                 {jpeg, "JPEG (*.jpg *.jpeg)", 50, "q50.jpg"},
                 {jpeg, "JPEG (*.jpg *.jpeg)", 95, "q95.jpg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Saved);
        QString offered;
        SetModalHook([&](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            ASSERT_TRUE(files);
            offered = files->selectedNameFilter();
            auto* quality = dialog.findChild<QSpinBox*>(QStringLiteral("Quality"));
            ASSERT_TRUE(quality);
            EXPECT_EQ(quality->value(), c.Image->Picture->Quality());
            if (c.Quality > 0) {
                quality->setValue(c.Quality);
                files->selectFile(folder.file(QString::fromLatin1(c.Saved)));
            }
            dialog.done(QDialog::Accepted);
        });
        EXPECT_TRUE(manager->SaveImageAs(c.Image, true, false));
        SetModalHook({});
        EXPECT_EQ(offered, QString::fromLatin1(c.Filter));
        EXPECT_TRUE(QFileInfo::exists(folder.file(QString::fromLatin1(c.Saved))));
    }
    EXPECT_LT(QFileInfo(folder.file("q50.jpg")).size(), QFileInfo(folder.file("q95.jpg")).size());
}
