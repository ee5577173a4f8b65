// The camera manager on real widgets, and its main road on the demo project.
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "CameraFile.h"
#include "CameraImports.h"
#include "CameraNewForm.h"
#include "CameraRecord.h"
#include "EditCameraForm.h"
#include "EditorTestSupport.h"
#include "FakeServices.h"
#include "ModalAnswers.h"
#include "ProjectFile.h"
#include "ProjectForm.h"
#include "ProjectScan.h"
#include "ReadNotes.h"
#include "TmcmImage.h"

#include <QLabel>

namespace {
// Fixture that builds a fresh camera manager window for each test and reads its list; the project
// state it shows (ProjectCameras, ProjectImages, CurrentCamera, CurrentImage) is set by each test
// before open().
class CameraNewFormTest : public EditorTest {
protected:
    void TearDown() override
    {
        // The window is destroyed first, then the edit-camera form is reset, and only then does
        // the base fixture tear down, so the window never outlives the state the later steps
        // clear.
        form.reset();
        ResetEditCameraForm();
        EditorTest::TearDown();
    }
    // Builds the window after the test has set up the project, so what the window shows at start
    // comes from that state; for example, the selected camera equals CurrentCamera (see the Remove
    // test).
    void open()
    {
        form = std::make_unique<TCameraNewForm>();
        form->show();
        // Clicks and key presses are sent only once the window is exposed. A failed ASSERT here
        // leaves only this helper, not the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Returns the display text of every row in column 0. A camera with the modified mark shows
    // with a trailing "*", so this list also shows which cameras are marked.
    QStringList rows() const
    {
        QStringList texts;
        const QAbstractItemModel* model = form->ListBoxCameras->model();
        for (int r = 0; r < model->rowCount(); ++r)
            texts << model->index(r, 0).data().toString();
        return texts;
    }
    // Writes a native camera file whose camera has the given name and a sensor of 800 x 600, and
    // returns the file's path. The sensor size matters for tests that later assign the camera to
    // an image.
    QString writeCamera(const QString& fileName, const QString& name)
    {
        TCameraRecord camera;
        InitCameraRecord(camera, 0);
        camera.Camera = name;
        camera.Interior.Sx = 800;
        camera.Interior.Sy = 600;
        int status = 0;
        // A status other than 0 is only reported with EXPECT, so the path is still returned and
        // the test goes on.
        WriteCameraFile(temp.file(fileName), &camera, status);
        EXPECT_EQ(status, 0);
        return temp.file(fileName);
    }
    // Replaced by each open() and released in TearDown.
    std::unique_ptr<TCameraNewForm> form;
};
}  // namespace

// Names clash without regard to case, and each clash takes the next number from a counter that
// keeps running: "x" loads as is, then "X" meets "x" and becomes "a.cam X 1", and the next load
// becomes "a.cam X 2".
TEST_F(CameraNewFormTest, LoadingTheSameNameTwiceNumbersTheCopies)
{
    ModalAnswers answers;
    const QString file = writeCamera(QStringLiteral("a.cam"), QStringLiteral("X"));
    // The lower-case "x" is loaded first so that the later "X" clashes with it.
    writeCamera(QStringLiteral("b.cam"), QStringLiteral("x"));
    open();
    // ModalAnswers answers the file dialog with this filter and file, and collects the text of
    // each message box in messages.
    answers.nameFilter = QStringLiteral("Tevo (*.cam)");
    answers.file = temp.file(QStringLiteral("b.cam"));
    form->LoadCameraButton1->click();
    answers.file = file;
    form->LoadCameraButton1->click();
    form->LoadCameraButton1->click();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("x"), QStringLiteral("a.cam X 1"), QStringLiteral("a.cam X 2")}));
    // Native .cam loads are not marked (no "*" in the rows), so OK stays enabled.
    EXPECT_TRUE(form->BitBtn2->isEnabled());
    EXPECT_TRUE(answers.messages.isEmpty());

    // The project-file filter is not a readable camera format: loading through it shows one
    // message and adds no row.
    answers.nameFilter = QStringLiteral("Tevo (*.tvj)");
    form->LoadCameraButton1->click();
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("This format is currently not supported")});
    EXPECT_EQ(rows().size(), 3);
}

// A camera file with a value that does not read brings the camera with that value left out, and the message
// names the file, line and value.
TEST_F(CameraNewFormTest, UnreadableValueIsLeftOutAndTheMessageNamesIt)
{
    ModalAnswers answers;
    const QString file = writeCamera(QStringLiteral("bad.cam"), QStringLiteral("Bad"));
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    QByteArray text = damaged.readAll();
    damaged.close();
    // The file's own "Ck=" line is damaged (one written twice would be left out for that).
    const qsizetype at = text.indexOf("\nCk=") + 1;
    ASSERT_GT(at, 0);
    // The line number is 1-based: the number of newlines before the "Ck=" line, plus one. With
    // five newlines before it, the line is 6.
    const int line = static_cast<int>(text.left(at).count('\n')) + 1;
    // Replaces the text from "Ck=" up to the line's '\r', so the line break is kept and every
    // other line keeps its number.
    text.replace(at, text.indexOf('\r', at) - at, "Ck=thirty");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(text);
    damaged.close();
    open();
    answers.nameFilter = QStringLiteral("Tevo (*.cam)");
    answers.file = file;
    form->LoadCameraButton1->click();
    // One message: a fixed heading, then one note line built by ReadNoteLine from the file, the
    // line number, the line's text and the "unreadable" note kind.
    EXPECT_EQ(answers.messages,
              QStringList{QStringLiteral("The camera is loaded, but this was not taken:\n") +
                          ReadNoteLine(TReadNote{file, line, QStringLiteral("Ck=thirty"), QLatin1String(NoteUnreadable)})});
    // The value is left out, but the camera is still added and listed.
    ASSERT_EQ(ProjectCameras.Count(), 1);
    EXPECT_EQ(rows().size(), 1);
}

// A numeric camera file that stops at a damaged value brings no camera; the error names the line.
TEST_F(CameraNewFormTest, ANumericFileThatDoesNotReadNamesTheLineInItsError)
{
    ModalAnswers answers;
    const QString file = temp.file(QStringLiteral("bad.ior"));
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("1 -999 -35.5 0.012 -0.034 -1.1e-4 2.2e-7 12.5\nthree\n0 0\n0 0\n36 24 6000 4000\n");
    damaged.close();
    open();
    answers.nameFilter = QStringLiteral("AICON (*.ior)");
    answers.file = file;
    form->LoadCameraButton1->click();
    ASSERT_EQ(answers.messages.size(), 1);
    // Only the start and end of the message are checked; the text between them is not fixed here.
    EXPECT_TRUE(answers.messages[0].startsWith(QStringLiteral("Error 1004 reading file")))
        << answers.messages[0].toStdString();
    EXPECT_TRUE(answers.messages[0].endsWith(
        ReadNoteLine(TReadNote{file, 2, QStringLiteral("three"), QLatin1String(NoteNumericStop)})))
        << answers.messages[0].toStdString();
    // Unlike the unreadable value in a native file, a numeric file that stops brings no camera at
    // all.
    EXPECT_EQ(ProjectCameras.Count(), 0);
}

TEST_F(CameraNewFormTest, ForeignCameraBlocksOkUntilSavedNatively)
{
    ModalAnswers answers;
    TCameraRecord source;
    InitCameraRecord(source, 0);
    source.Camera = QStringLiteral("Aicon");
    source.Interior.Sx = 800;
    source.Interior.Sy = 600;
    int status = 0;
    // Writes the camera through the save routine into an .ior file, which is then loaded through
    // the AICON filter.
    SaveCamera(temp.file(QStringLiteral("cam.ior")), &source, 1, status, false);
    ASSERT_EQ(status, 0);
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    // An image is made current so that the Image button has a target; it still stays disabled
    // below because the loaded camera is marked.
    CurrentImage = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);
    open();
    answers.nameFilter = QStringLiteral("AICON (*.ior)");
    answers.file = temp.file(QStringLiteral("cam.ior"));
    form->LoadCameraButton1->click();
    ASSERT_EQ(ProjectCameras.Count(), 1);
    const QString name = ProjectCameras.Object(0)->Camera;
    // A camera loaded through the AICON filter carries the modified mark, shown as "*".
    ASSERT_EQ(rows(), QStringList{name + QLatin1Char('*')});
    // While the selected camera is marked, OK (BitBtn2), Image (BitBtn1) and BitBtn3 are all
    // disabled.
    EXPECT_FALSE(form->BitBtn2->isEnabled());
    EXPECT_FALSE(form->BitBtn1->isEnabled());
    EXPECT_FALSE(form->BitBtn3->isEnabled());

    // Saved as a numeric file it stays marked.
    answers.file = temp.file(QStringLiteral("again.ior"));
    // Saving to another numeric file does not clear the mark; only the native save further down
    // does.
    form->SaveCameraButton1->click();
    EXPECT_TRUE(QFileInfo::exists(temp.file(QStringLiteral("again.ior"))));
    EXPECT_EQ(rows(), QStringList{name + QLatin1Char('*')});

    // A name the forced extension turns into an existing file asks first; No leaves that file alone.
    QFile other(temp.file(QStringLiteral("other.ior")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("keep");
    other.close();
    // With the AICON filter still chosen, the typed "other.cam" is saved as "other.ior". That file
    // exists, so a confirmation comes first. No runs first because after Yes the "keep" content is
    // gone and could no longer be checked.
    for (const int answer : {int(mrNo), int(mrYes)}) {
        answers.messages.clear();
        answers.messageResult = answer;
        answers.file = temp.file(QStringLiteral("other.cam"));
        form->SaveCameraButton1->click();
        EXPECT_EQ(answers.messages, QStringList{QStringLiteral("other.ior already exists.\nDo you want to replace it?")});
        QFile check(temp.file(QStringLiteral("other.ior")));
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        // The file still holds "keep" only when the answer was No.
        EXPECT_EQ(check.readAll() == "keep", answer == mrNo) << answer;
    }
    // Later prompts in this test are answered Yes.
    answers.messageResult = mrYes;

    answers.nameFilter = QStringLiteral("Tevo (*.cam)");
    // A name without an extension gets ".cam" under the Tevo filter. The native save clears the
    // mark, re-enables OK and Image, and makes the written file the camera's own file.
    answers.file = temp.file(QStringLiteral("native"));
    form->SaveCameraButton1->click();
    EXPECT_EQ(rows(), QStringList{name});
    EXPECT_TRUE(form->BitBtn2->isEnabled());
    EXPECT_TRUE(form->BitBtn1->isEnabled());
    EXPECT_EQ(ProjectCameras.Object(0)->CameraFile, temp.file(QStringLiteral("native.cam")));
}

TEST_F(CameraNewFormTest, RemoveUnlinksImagesAndSelectsTheFirstCamera)
{
    ModalAnswers answers;
    auto first = std::make_unique<TCameraRecord>();
    InitCameraRecord(*first, 0);
    first->Camera = QStringLiteral("First");
    first->Modified = false;
    auto second = std::make_unique<TCameraRecord>();
    InitCameraRecord(*second, 0);
    second->Camera = QStringLiteral("second");
    second->Modified = false;
    AddProjectCamera(std::move(first));
    // Only the second camera is linked to the image and is current, so removing it must clear both
    // links.
    TCameraRecord* used = AddProjectCamera(std::move(second));
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 7;
    image->Camera = used;
    // The name stored in the image's orientation differs in case from the camera's name; the test
    // still expects the image to be unlinked, because the link is found through the pointer.
    image->Orientation.Interior.CameraName = QStringLiteral("SECOND");
    TImageRecord* record = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);
    CurrentImage = record;
    CurrentCamera = used;
    open();
    EXPECT_EQ(form->SelectedCamera, used);
    // The Image button's caption carries the current image's number.
    EXPECT_EQ(form->BitBtn1->text(), QStringLiteral("Image 7"));
    form->BitBtn12->click();
    // Remove asks first (the text has two spaces as shown). The default answer is taken, and the
    // camera goes.
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Delete camera  \"second\" ?")});
    EXPECT_EQ(record->Camera, nullptr);
    EXPECT_EQ(CurrentCamera, nullptr);
    EXPECT_EQ(rows(), QStringList{QStringLiteral("First")});
    // After the removal, the first remaining camera becomes the selected one.
    EXPECT_EQ(form->SelectedCamera, ProjectCameras.Object(0));
}

// Closing the manager any way (OK, Abort, the window's close) has the image tree rebuilt, so that
// cameras added, renamed or removed show there at once.
TEST_F(CameraNewFormTest, EveryWayOfClosingRebuildsTheImageTree)
{
    // FakeServices counts the requests to rebuild the image tree. Each way of closing must add
    // exactly one request.
    FakeServices services;
    for (const char* way : {"OK", "Abort", "close"}) {
        // Each pass builds a new window, so every way of closing starts from an open form.
        open();
        const int before = services.imageTreeUpdates;
        if (QByteArray(way) == "OK")
            form->BitBtn2->click();
        else if (QByteArray(way) == "Abort")
            form->BitBtn9->click();
        else
            form->close();
        EXPECT_FALSE(form->isVisible()) << way;
        EXPECT_EQ(services.imageTreeUpdates, before + 1) << way;
    }
}

// The camera's sensor is 800 x 600 while the image's bitmap is 640 x 480. Assigning it fails with
// a message, the window stays open and the image keeps no camera.
TEST_F(CameraNewFormTest, ImageRefusesACameraOfAnotherSensorSize)
{
    ModalAnswers answers;
    auto camera = std::make_unique<TCameraRecord>();
    InitCameraRecord(*camera, 0);
    camera->Camera = QStringLiteral("C");
    camera->Interior.Sx = 800;
    camera->Interior.Sy = 600;
    camera->Modified = false;
    TCameraRecord* c = AddProjectCamera(std::move(camera));
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    image->Picture = std::make_unique<TmcmImage>(640, 480, IF_GREY8);
    CurrentImage = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);
    open();
    ASSERT_EQ(form->SelectedCamera, c);
    form->BitBtn1->click();
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Bitmap size is not equal to sensor size")});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(CurrentImage->Camera, nullptr);
}

TEST_F(CameraNewFormTest, NewNamesDoNotEvictExistingCameras)
{
    ModalAnswers answers;
    // The editor opened by New gets a sensor size and is confirmed with its BitBtn2; any other
    // dialog is left to the default answers.
    answers.other = [](QDialog& dialog) {
        if (auto* editor = dynamic_cast<TEditCameraForm*>(&dialog)) {
            editor->Edit(FieldSx)->setText(QStringLiteral("800"));
            editor->Edit(FieldSy)->setText(QStringLiteral("600"));
            editor->BitBtn2->click();
        }
    };
    auto existing = std::make_unique<TCameraRecord>();
    InitCameraRecord(*existing, 0);
    // This name takes number 1, so the generated name must skip it rather than replace the
    // existing camera.
    existing->Camera = QStringLiteral("New camera 1");
    existing->Modified = false;
    TCameraRecord* kept = AddProjectCamera(std::move(existing));
    open();
    // Cleared so that New starts with no camera selected.
    form->SelectedCamera = nullptr;
    form->BitBtn4->click();
    ASSERT_EQ(ProjectCameras.Count(), 2);
    // The existing camera keeps its place and its pointer; the new one is added after it.
    EXPECT_EQ(ProjectCameras.Object(0), kept);
    EXPECT_EQ(ProjectCameras.Key(1), QStringLiteral("New camera 2"));
    // A second opening does not start again at the first number.
    form->hide();
    form->show();
    form->SelectedCamera = nullptr;
    ProjectCameras.Object(1)->Modified = false;
    form->BitBtn4->click();
    ASSERT_EQ(ProjectCameras.Count(), 3);
    EXPECT_EQ(ProjectCameras.Key(2), QStringLiteral("New camera 3"));
}

// OK takes a camera only from a selected row: after New is aborted no row is selected, and the row
// clicked before must not become the current camera.
TEST_F(CameraNewFormTest, OkWithNoRowSelectedLeavesTheCurrentCamera)
{
    ModalAnswers answers;
    answers.other = [](QDialog& dialog) {
        if (auto* editor = dynamic_cast<TEditCameraForm*>(&dialog))
            editor->BitBtn9->click();
    };
    // Two unmarked cameras, A and B, so that the second row can be clicked and then left.
    for (const char* name : {"A", "B"}) {
        auto camera = std::make_unique<TCameraRecord>();
        InitCameraRecord(*camera, 0);
        camera->Camera = QString::fromLatin1(name);
        camera->Modified = false;
        AddProjectCamera(std::move(camera));
    }
    TCameraRecord* b = ProjectCameras.Object(1);
    CurrentCamera = nullptr;
    open();
    QListView* list = form->ListBoxCameras;
    // A real mouse click on the centre of row 1 selects B, which a programmatic selection might
    // not show.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    ASSERT_EQ(form->SelectedCamera, b);
    // The editor is aborted, so no camera is added, and New leaves no row selected and no selected
    // camera.
    form->BitBtn4->click();
    EXPECT_EQ(ProjectCameras.Count(), 2);
    EXPECT_EQ(form->SelectedCamera, nullptr);
    EXPECT_TRUE(list->selectionModel()->selectedIndexes().isEmpty());
    // OK with nothing selected leaves CurrentCamera null, even though B had been clicked before.
    form->BitBtn2->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(CurrentCamera, nullptr);

    // A selected row is still taken.
    open();
    list = form->ListBoxCameras;
    // On a fresh window, a clicked row is taken by OK.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    form->BitBtn2->click();
    EXPECT_EQ(CurrentCamera, b);
}

// A row chosen with the arrow keys is the selected camera, as with a click: the panel shows it and
// "Image" assigns it. Tab into the list with no row selected chooses nothing.
TEST_F(CameraNewFormTest, ArrowKeysChooseTheCameraThatImageAssigns)
{
    ModalAnswers answers;
    for (const char* name : {"A", "B"}) {
        auto camera = std::make_unique<TCameraRecord>();
        InitCameraRecord(*camera, 0);
        camera->Camera = QString::fromLatin1(name);
        camera->Modified = false;
        AddProjectCamera(std::move(camera));
    }
    TCameraRecord* a = ProjectCameras.Object(0);
    TCameraRecord* b = ProjectCameras.Object(1);

    CurrentCamera = nullptr;
    open();
    ASSERT_EQ(form->SelectedCamera, nullptr);
    // A FocusIn event with the tab reason is sent straight to the list. With no current camera it
    // must not choose the first row, so the name edit stays empty.
    QFocusEvent tabbedIn(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(form->ListBoxCameras, &tabbedIn);
    EXPECT_EQ(form->SelectedCamera, nullptr);
    EXPECT_TRUE(form->Edit1->text().isEmpty());
    form->close();

    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 3;
    TImageRecord* record = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);
    CurrentImage = record;
    CurrentCamera = a;
    // With CurrentCamera a, the new window opens with A selected, so the Down key moves to row 1.
    open();
    ASSERT_EQ(form->SelectedCamera, a);
    QTest::keyClick(form->ListBoxCameras, Qt::Key_Down);
    EXPECT_EQ(form->ListBoxCameras->currentIndex().row(), 1);
    EXPECT_EQ(form->SelectedCamera, b);
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("B"));
    // Image assigns the camera chosen by the keyboard to the current image, makes it current and
    // closes without a message.
    form->BitBtn1->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(record->Camera, b);
    EXPECT_EQ(CurrentCamera, b);
    EXPECT_TRUE(answers.messages.isEmpty());
}

// "Image" is the window's default: Return in the list (or on the window) assigns the selected camera
// to the current image and closes with OK. Return in the name edit does not: the typed name stays for
// "Apply" and the window stays open.
TEST_F(CameraNewFormTest, ReturnAssignsTheCameraButNotFromTheNameEdit)
{
    ModalAnswers answers;
    auto camera = std::make_unique<TCameraRecord>();
    InitCameraRecord(*camera, 0);
    camera->Camera = QStringLiteral("A");
    camera->Modified = false;
    TCameraRecord* a = AddProjectCamera(std::move(camera));
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 3;
    TImageRecord* record = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);
    CurrentImage = record;
    CurrentCamera = a;
    open();
    ASSERT_EQ(form->SelectedCamera, a);
    ASSERT_TRUE(form->BitBtn1->isEnabled());
    // Image is the dialog's default button, so Return elsewhere in the window triggers it.
    EXPECT_TRUE(form->BitBtn1->isDefault());
    form->Edit1->setFocus();
    form->Edit1->selectAll();
    QTest::keyClicks(form->Edit1, QStringLiteral("Renamed"));
    // Return in the name edit does not reach the default button: the window stays open, the image
    // gets no camera and the typed text stays.
    QTest::keyClick(form->Edit1, Qt::Key_Return);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(record->Camera, nullptr);
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("Renamed"));
    // Apply takes the typed name into the camera.
    form->BitBtn11->click();
    EXPECT_EQ(a->Camera, QStringLiteral("Renamed"));

    // Saved again, the camera is assigned with Return from the list.
    a->Modified = false;
    form->RefreshCameraList();
    ASSERT_TRUE(form->BitBtn1->isEnabled());
    form->ListBoxCameras->setFocus();
    QTest::keyClick(form->ListBoxCameras, Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
    // Return in the list acts as Image: the dialog closes as Accepted with the camera assigned.
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(record->Camera, a);
    EXPECT_TRUE(answers.messages.isEmpty());
}

// A renamed camera keeps its old key until it is saved. A loaded camera is renamed when its name
// meets the renamed camera's new name or its old key, in any case: the list never holds two cameras of
// one name, and the renamed camera is not replaced. After the native save the keys are the names.
TEST_F(CameraNewFormTest, ALoadedCameraMeetingARenamedOneIsRenamed)
{
    // Each case names the camera written in the loaded file and the row that camera must get. In
    // the first it meets the new name "B" as "b"; in the second it meets the old key "A".
    struct Case {
        const char* name;
        const char* fileCamera;
        const char* loadedAs;
    } const cases[] = {
        {"the new name", "b", "b.cam b 1"},
        {"the old name, still the key", "A", "b.cam A 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalAnswers answers;
        // Each pass starts from an empty camera list, with the single camera A current, so the
        // window opens with A selected.
        ProjectCameras.Clear();
        auto camera = std::make_unique<TCameraRecord>();
        InitCameraRecord(*camera, 0);
        camera->Camera = QStringLiteral("A");
        camera->Modified = false;
        TCameraRecord* renamed = AddProjectCamera(std::move(camera));
        CurrentCamera = renamed;
        const QString file = writeCamera(QStringLiteral("b.cam"), QString::fromLatin1(c.fileCamera));
        open();
        ASSERT_EQ(form->SelectedCamera, renamed);
        form->Edit1->selectAll();
        // Renames A to B through the name edit and Apply. The key stays "A" until the camera is
        // saved.
        QTest::keyClicks(form->Edit1, QStringLiteral("B"));
        form->BitBtn11->click();
        ASSERT_EQ(renamed->Camera, QStringLiteral("B"));

        answers.nameFilter = QStringLiteral("Tevo (*.cam)");
        answers.file = file;
        form->LoadCameraButton1->click();
        EXPECT_TRUE(answers.messages.isEmpty());
        // The renamed camera shows marked ("B*"). The loaded camera takes the file name and the
        // number 1 in either case, so no two rows share a name, not even one differing only in
        // case.
        EXPECT_EQ(rows(), (QStringList{QStringLiteral("B*"), QString::fromLatin1(c.loadedAs)}));
        ASSERT_EQ(ProjectCameras.Count(), 2);
        EXPECT_EQ(ProjectCameras.Object(0), renamed);

        // The renamed camera is chosen again before saving, because the load may have changed the
        // selection.
        form->SelectedCamera = renamed;
        answers.file = temp.file(QStringLiteral("saved-") + QString::fromLatin1(c.fileCamera) + QStringLiteral(".cam"));
        form->SaveCameraButton1->click();
        // After the native save the renamed camera's key is its name "B"; the loaded camera's key
        // stays as it was loaded.
        EXPECT_EQ(ProjectCameras.Key(0), QStringLiteral("B"));
        EXPECT_EQ(ProjectCameras.Key(1), QString::fromLatin1(c.loadedAs));
        EXPECT_EQ(ProjectCameras.Find(QStringLiteral("B")), renamed);
        // The window and CurrentCamera are reset before the next pass clears the camera list.
        form.reset();
        CurrentCamera = nullptr;
    }
}

// Apply marks the camera once the user has edited its name, even when the text ends as it began.
TEST_F(CameraNewFormTest, ApplyAfterEditingTheNameMarksTheCamera)
{
    auto camera = std::make_unique<TCameraRecord>();
    InitCameraRecord(*camera, 0);
    camera->Camera = QStringLiteral("A");
    camera->Modified = false;
    CurrentCamera = AddProjectCamera(std::move(camera));
    open();
    ASSERT_TRUE(form->BitBtn2->isEnabled());
    // Apply with no edit in the name field leaves the camera unmarked and OK enabled.
    form->BitBtn11->click();  // not edited: nothing changes
    EXPECT_EQ(rows(), QStringList{QStringLiteral("A")});
    EXPECT_TRUE(form->BitBtn2->isEnabled());

    form->Edit1->setFocus();
    // end(false) moves the cursor to the end without selecting. Typing "x" and then Backspace
    // leaves "A", but the field still counts as edited.
    form->Edit1->end(false);
    QTest::keyClicks(form->Edit1, QStringLiteral("x"));
    QTest::keyClick(form->Edit1, Qt::Key_Backspace);
    ASSERT_EQ(form->Edit1->text(), QStringLiteral("A"));
    form->BitBtn11->click();
    // Apply after that edit marks the camera ("A*") and disables OK, even though the name is
    // unchanged.
    EXPECT_EQ(rows(), QStringList{QStringLiteral("A*")});
    EXPECT_FALSE(form->BitBtn2->isEnabled());
}

// "To library" writes the file but does not refresh the window: OK, disabled for the camera marked
// before, stays so until the next refresh (a click on the row).
TEST_F(CameraNewFormTest, CopyToLibraryLeavesTheListUntilTheNextRefresh)
{
    ModalAnswers answers;
    // The library path ends in a slash, and the folder is not made before the copy.
    ApplicationSettings.CameraLibrary = temp.file(QStringLiteral("library/"));
    auto camera = std::make_unique<TCameraRecord>();
    InitCameraRecord(*camera, 0);
    camera->Camera = QStringLiteral("A");
    camera->Interior.Sx = 800;
    camera->Interior.Sy = 600;
    // With this principal distance the library file name carries "c25" (24.6 shown as 25),
    // followed by the sensor size in brackets.
    camera->Interior.Ck = -24.6;
    camera->Modified = true;
    CurrentCamera = AddProjectCamera(std::move(camera));
    open();
    ASSERT_EQ(rows(), QStringList{QStringLiteral("A*")});
    ASSERT_FALSE(form->BitBtn2->isEnabled());
    form->BitBtn6->click();
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Copy camera \"A\" to library?")});
    EXPECT_TRUE(QFileInfo::exists(temp.file(QStringLiteral("library/A c25 [800x600].cam"))));
    // The camera has no file of its own, so the library copy clears its mark.
    EXPECT_FALSE(CurrentCamera->Modified);
    // The mark is gone, but the window has not been refreshed, so OK is still disabled.
    EXPECT_FALSE(form->BitBtn2->isEnabled());
    QListView* list = form->ListBoxCameras;
    // A click on the row refreshes the list: the "*" goes and OK is enabled.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(rows(), QStringList{QStringLiteral("A")});
    EXPECT_TRUE(form->BitBtn2->isEnabled());
}

// ---- The main road on the demo project --------------------------------------------------------------

namespace {
// Copies only the regular files at the top level of from, not subfolders, and gives each copy
// owner read and write permission, so the copied project can be written even if its sources were
// read-only. QFile::copy does not overwrite, so the target folder should not hold these files yet.
void CopyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files);
    while (it.hasNext()) {
        it.next();
        QFile::copy(it.filePath(), QDir(to).filePath(it.fileName()));
        QFile(QDir(to).filePath(it.fileName())).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}
}  // namespace

TEST_F(CameraNewFormTest, DemoProjectNewCameraSavedCopiedAndAssigned)
{
    const QString demo = temp.file(QStringLiteral("demo"));
    QDir().mkpath(demo);
    // TEVO_EXAMPLES_DIR is given by the build. The demo is copied into the temporary folder so
    // that the test never writes to the example files.
    CopyFolder(QStringLiteral(TEVO_EXAMPLES_DIR "/demo"), demo);
    const QString projectFile = QDir(demo).filePath(QStringLiteral("demo.tvj"));
    CurrentProject = std::make_unique<TProjectParameters>();
    CurrentProject->AccessValidated = true;
    int status = 0;
    ReadProjectFile(CurrentProject.get(), projectFile, status, false);
    // Any status of 0 or below counts as a successful read here.
    ASSERT_LE(status, 0);
    CurrentProject->FileName = projectFile;
    ApplicationSettings.CameraLibrary = temp.file(QStringLiteral("library/"));
    int flags = 0;
    LoadProjectImage(0, true, true, flags, false);
    // Image number 1 of the demo already has a camera, which the window must select and show by
    // name.
    CurrentImage = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(CurrentImage && CurrentImage->Camera);
    TCameraRecord* demoCamera = CurrentImage->Camera;

    ModalAnswers answers;
    open();
    EXPECT_EQ(form->SelectedCamera, demoCamera);
    EXPECT_EQ(form->Edit1->text(), demoCamera->Camera);

    // New digital camera: c 35, 800 x 600 pixels of 0.01 mm.
    answers.other = [](QDialog& dialog) {
        auto* editor = dynamic_cast<TEditCameraForm*>(&dialog);
        ASSERT_TRUE(editor);
        editor->Edit(FieldCk)->setText(QStringLiteral("35"));
        editor->Edit(FieldSx)->setText(QStringLiteral("800"));
        editor->Edit(FieldSy)->setText(QStringLiteral("600"));
        editor->Edit(FieldPx)->setText(QStringLiteral("0.01"));
        editor->Edit(FieldPy)->setText(QStringLiteral("0.01"));
        editor->SpeedButton3->click();
        editor->BitBtn2->click();
    };
    // ComboBox2 is set to its first entry before New; with it, the typed 35 is stored as -35.
    form->ComboBox2->setCurrentIndex(0);
    form->BitBtn4->click();
    TCameraRecord* created = form->SelectedCamera;
    ASSERT_TRUE(created);
    EXPECT_EQ(created->Camera, QStringLiteral("New camera 1"));
    EXPECT_DOUBLE_EQ(created->Interior.Ck, -35.0);
    EXPECT_DOUBLE_EQ(created->Interior.FormatXmax, 4.0);
    EXPECT_TRUE(created->Modified);
    // A new camera is marked until it is saved, so OK and Image are disabled.
    EXPECT_FALSE(form->BitBtn2->isEnabled());
    EXPECT_FALSE(form->BitBtn1->isEnabled());

    // Saved to a temporary folder: the mark goes.
    answers.nameFilter = QStringLiteral("Tevo (*.cam)");
    answers.file = temp.file(QStringLiteral("saved.cam"));
    form->SaveCameraButton1->click();
    // The native save clears the mark and enables OK again.
    EXPECT_FALSE(created->Modified);
    EXPECT_TRUE(form->BitBtn2->isEnabled());

    // Copied into the library.
    form->BitBtn6->click();
    // The library file name is built from the name, c35 and the sensor size.
    EXPECT_TRUE(QFileInfo::exists(temp.file(QStringLiteral("library/New camera 1 c35 [800x600].cam"))));
    EXPECT_EQ(answers.messages.last(), QStringLiteral("Copy camera \"New camera 1\" to library?"));

    // Assigned to image 1.
    ASSERT_TRUE(form->BitBtn1->isEnabled());
    // Image assigns the new camera to image 1, makes it current, closes as Accepted and copies its
    // principal distance into the image's orientation.
    form->BitBtn1->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(CurrentImage->Camera, created);
    EXPECT_EQ(CurrentCamera, created);
    EXPECT_DOUBLE_EQ(CurrentImage->Orientation.Interior.Ck, -35.0);

    // Project information of the demo: 4 images, 2 objects and now 2 cameras.
    TProjectForm info;
    info.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
    EXPECT_EQ(info.LabelImages->text(), QStringLiteral("4"));
    EXPECT_EQ(info.LabelObjects->text(), QStringLiteral("2"));
    EXPECT_EQ(info.LabelCameras->text(), QStringLiteral("2"));
    EXPECT_EQ(info.Label4->text(), projectFile);
}
