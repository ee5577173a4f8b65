// The two anaglyph dialogs: the colour dialog's presets, user matrix and closing rules, and the
// anaglyph dialog's preview, window frame, Create and abort, on synthetic images and, through the
// main window's menu, on a copy of the demo project.

#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSlider>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest/QTest>

#include "AnaglyphBuilder.h"
#include "AnaglyphColors.h"
#include "AnaglyphColorsForm.h"
#include "AnaglyphForm.h"
#include "AppTestSupport.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "MoveResizeFrame.h"
#include "ProgramState.h"
#include "Rectification.h"
#include "Settings.h"
#include "TMainForm.h"
#include "TmcmImage.h"

#include <cstring>
#include <memory>

namespace {

class AnaglyphTestHost : public TDetachedMainServices {
public:
    TImageRecord* AddImageToProject(TImageRecord* record, const QString& name, int) override
    {
        record->ImageNumber = 100 + ProjectImages.Count();
        record->ImageFile = name;
        AddImageRecord(ProjectImages, std::unique_ptr<TImageRecord>(record), false);
        return record;
    }
};

// Clean mixing state and dialogs before and after each test.
struct AnaglyphDialogsEnvironment {
    AppEnvironment environment;
    AnaglyphDialogsEnvironment() { ResetAnaglyphColorsForm(); }
    ~AnaglyphDialogsEnvironment()
    {
        ResetAnaglyphColorsForm();
        ResetRectificationThreads();
    }
};

TImageRecord* anaglyphAddImage(int number, std::unique_ptr<TmcmImage> picture)
{
    auto record = std::make_unique<TImageRecord>();
    record->ImageNumber = number;
    record->ImageFile = QStringLiteral("/pictures/pair") + QString::number(number) + QStringLiteral(".png");
    record->Picture = std::move(picture);
    TImageRecord* raw = record.get();
    AddImageRecord(ProjectImages, std::move(record), false);
    return raw;
}

std::unique_ptr<TmcmImage> anaglyphTestPicture(int width, int height, TmcmImageFormat format)
{
    auto p = std::make_unique<TmcmImage>(width, height, format);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = p->ScanLine(y);
        for (int i = 0; i < width * p->BytesPerPixel(); ++i)
            row[i] = std::uint8_t(3 * i + 7 * y);
    }
    return p;
}

// A left-button drag on the frame between two points of its parent; the release only when asked,
// so that the read-out can be checked in the middle of a drag.
void anaglyphDragFrame(MoveResizeFrame& frame, QPoint from, QPoint to, bool pressed = false)
{
    auto send = [&frame](QEvent::Type type, QPoint inParent, Qt::MouseButton button, Qt::MouseButtons held) {
        const QPointF local = frame.mapFromParent(inParent);
        QMouseEvent e(type, local, frame.mapToGlobal(local), button, held, Qt::NoModifier);
        QApplication::sendEvent(&frame, &e);
    };
    if (!pressed)
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    if (pressed)
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

TImageRecord* anaglyphFind(const QString& name)
{
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (ProjectImages.Object(i)->ImageFile == name)
            return ProjectImages.Object(i);
    return nullptr;
}

TEST(AnaglyphColorsForm, ShowsThePresetAndLetsOnlyTheUserMatrixBeEdited)
{
    AnaglyphDialogsEnvironment env;
    TAnaglyphColorsForm& form = AnaglyphColorsForm();
    EXPECT_EQ(&form, &AnaglyphColorsForm());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Anaglyph calculation"));
    form.show();
    EXPECT_EQ(form.ComboBox1->currentIndex(), 1);
    EXPECT_EQ(form.Grid->item(0, 0)->text(), QStringLiteral("1.000"));
    EXPECT_EQ(form.Grid->item(1, 4)->text(), QStringLiteral("1.000"));
    EXPECT_FALSE(form.Grid->item(0, 0)->flags() & Qt::ItemIsEditable);
    // The whole matrix is in view, the factor column and the last output row included.
    QApplication::processEvents();
    EXPECT_LE(form.Grid->columnViewportPosition(7) + form.Grid->columnWidth(7), form.Grid->viewport()->width());
    EXPECT_LE(form.Grid->rowViewportPosition(2) + form.Grid->rowHeight(2), form.Grid->viewport()->height());

    // "User" before any edit is the Red Green matrix, now editable.
    form.ComboBox1->setCurrentIndex(7);
    EXPECT_EQ(AnaglyphColors().Preset, 7);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(form.Grid->item(r, c)->text(),
                      (r == 0 && c == 0) || (r == 1 && c == 4) ? QStringLiteral("1.000") : QStringLiteral("0.000"))
                << r << "," << c;
    EXPECT_TRUE(form.Grid->item(2, 5)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(form.Grid->item(2, 6)->flags() & Qt::ItemIsEditable);

    // Auto scale takes effect at the next matrix: Optimized's red row divided by 1.614.
    form.CheckBoxAutoScale->setChecked(true);
    form.ComboBox1->setCurrentIndex(5);
    EXPECT_EQ(form.Grid->item(0, 7)->text(), QStringLiteral("1.614"));
    EXPECT_EQ(form.Grid->item(0, 6)->text(), QStringLiteral("1.000"));
    form.hide();
}

// A bad cell keeps the dialog open after OK, and Abort, Esc and the title bar then leave it open
// until an OK succeeds. Abort without a failed OK puts back the preset, auto scale and matrices of
// the showing, so that the calling window's drop-down names the mix in use.
TEST(AnaglyphColorsForm, BadCellKeepsItOpenUntilAnOkSucceedsAndAbortDropsEdits)
{
    AnaglyphDialogsEnvironment env;
    TAnaglyphColorsForm& form = AnaglyphColorsForm();
    const AnaglyphMatrix before = AnaglyphColors().Matrix;
    DialogScript dialogs;
    dialogs.Then([&](QDialog&) {
        form.ComboBox1->setCurrentIndex(5);
        form.CheckBoxAutoScale->setChecked(true);
        QTest::mouseClick(form.ButtonAbort, Qt::LeftButton);
    });
    EXPECT_EQ(RunModal(form), int(QDialog::Rejected));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(AnaglyphColors().Preset, 1);
    EXPECT_FALSE(AnaglyphColors().AutoScale);
    for (size_t r = 0; r < 3; ++r)
        EXPECT_EQ(AnaglyphColors().Matrix.Rows[r].Coefficients, before.Rows[r].Coefficients) << r;

    struct Attempt {
        const char* what;
        std::function<void()> close;
    };
    const Attempt attempts[] = {
        {"Abort", [&form] { QTest::mouseClick(form.ButtonAbort, Qt::LeftButton); }},
        {"Esc", [&form] { QTest::keyClick(&form, Qt::Key_Escape); }},
        {"title bar", [&form] { form.close(); }},
    };
    std::vector<std::string> closedBy;
    bool openAfterBadOk = false;
    dialogs.Then([&](QDialog&) {
        form.ComboBox1->setCurrentIndex(7);
        form.Grid->item(0, 1)->setText(QStringLiteral("0.5"));
        form.Grid->item(1, 2)->setText(QStringLiteral("abc"));
        QTest::mouseClick(form.ButtonOK, Qt::LeftButton);
        openAfterBadOk = form.isVisible() && form.result() == 0;
        for (const Attempt& attempt : attempts) {
            attempt.close();
            if (!form.isVisible())
                closedBy.push_back(attempt.what);
        }
        // Mended, the cells close with OK and become the user matrix.
        form.Grid->item(1, 2)->setText(QStringLiteral("0,25"));
        QTest::mouseClick(form.ButtonOK, Qt::LeftButton);
    });
    EXPECT_EQ(RunModal(form), int(mrOK));
    EXPECT_TRUE(openAfterBadOk);
    EXPECT_TRUE(closedBy.empty()) << closedBy.front();
    EXPECT_EQ(AnaglyphColors().Preset, 7);
    EXPECT_DOUBLE_EQ(AnaglyphColors().UserMatrix.Rows[0].Coefficients[1], 0.5);
    EXPECT_DOUBLE_EQ(AnaglyphColors().UserMatrix.Rows[1].Coefficients[2], 0.25);

    // The next showing starts afresh: Abort closes again.
    dialogs.Then([&](QDialog&) {
        form.ComboBox1->setCurrentIndex(3);
        QTest::mouseClick(form.ButtonAbort, Qt::LeftButton);
    });
    EXPECT_EQ(RunModal(form), int(QDialog::Rejected));
    EXPECT_EQ(AnaglyphColors().Preset, 7);
    EXPECT_EQ(dialogs.pending(), 0);
}

// With auto scale a row of weights adding up to 0 shows as it is, factor 1, and "User" then closes
// with OK.
TEST(AnaglyphColorsForm, AutoScaledZeroRowShowsUnscaledAndUserClosesWithOk)
{
    AnaglyphDialogsEnvironment env;
    TAnaglyphColorsForm& form = AnaglyphColorsForm();
    DialogScript dialogs;
    QStringList blueRow, userBlueRow;
    const auto row = [&form](int r) {
        QStringList texts;
        for (int c = 0; c < 8; ++c)
            texts << form.Grid->item(r, c)->text().trimmed();
        return texts;
    };
    dialogs.Then([&](QDialog&) {
        form.CheckBoxAutoScale->setChecked(true);
        form.ComboBox1->setCurrentIndex(0);
        form.ComboBox1->setCurrentIndex(1);  // Red Green, made again with auto scale
        blueRow = row(2);
        form.ComboBox1->setCurrentIndex(7);  // User
        userBlueRow = row(2);
        QTest::mouseClick(form.ButtonOK, Qt::LeftButton);
    });
    EXPECT_EQ(RunModal(form), int(mrOK));
    EXPECT_EQ(dialogs.pending(), 0);
    const QStringList unscaled{"0.000", "0.000", "0.000", "0.000", "0.000", "0.000", "0.000", "1.000"};
    EXPECT_EQ(blueRow, unscaled);
    EXPECT_EQ(userBlueRow, unscaled);
    EXPECT_EQ(AnaglyphColors().Preset, 7);
}

struct AnaglyphFormFixture {
    AnaglyphDialogsEnvironment env;
    AnaglyphTestHost host;
    TImageRecord* left;
    TImageRecord* right;
    std::unique_ptr<TAnaglyphForm> form;

    AnaglyphFormFixture(TmcmImageFormat leftFormat = IF_GREY8)
    {
        left = anaglyphAddImage(12, anaglyphTestPicture(160, 120, leftFormat));
        right = anaglyphAddImage(13, anaglyphTestPicture(150, 130, IF_RGB24));
        anaglyphAddImage(14, nullptr);  // listed but without a picture
        form = std::make_unique<TAnaglyphForm>(host, nullptr);
        form->show();
    }
};

TEST(AnaglyphForm, ChoosingImagesEnablesPreviewAndSetsRangesAndCaptions)
{
    AnaglyphFormFixture f;
    TAnaglyphForm& form = *f.form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Anaglyphs"));
    EXPECT_EQ(form.ImageCombos[0]->count(), 3);
    EXPECT_EQ(form.ImageGroups[0]->title(), QStringLiteral("Input image left"));
    EXPECT_FALSE(form.ButtonCreate->isEnabled());
    EXPECT_FALSE(form.WindowFrame->isVisible());

    form.ChooseImage(0, 12);
    form.ChooseImage(1, 14);
    EXPECT_FALSE(form.ButtonCreate->isEnabled()) << "image 14 has no picture";
    form.ChooseImage(1, 13);
    EXPECT_TRUE(form.ButtonCreate->isEnabled());
    EXPECT_TRUE(form.ButtonPreview->isEnabled());
    EXPECT_EQ(form.ImageGroups[0]->title(), QStringLiteral("pair12.png"));
    EXPECT_EQ(form.Sliders[0]->maximum(), 160);
    EXPECT_EQ(form.Sliders[1]->minimum(), -120);
    EXPECT_EQ(form.Spins[3]->maximum(), 130);
    EXPECT_EQ(form.Sliders[2]->tickInterval(), 15);

    // 160 x 120 in a 400 x 300 view: f = 0.4.
    EXPECT_DOUBLE_EQ(form.Scale, 0.4);
    ASSERT_FALSE(form.AnaglyphView->pixmap().isNull());
    EXPECT_EQ(form.AnaglyphView->pixmap().width(), 400);

    // A slider sets its spin; the label beside it sets it back to 0.
    form.Sliders[2]->setValue(-7);
    EXPECT_EQ(form.Parallax(2), -7);
    QTest::mouseClick(form.ResetLabels[2], Qt::LeftButton);
    EXPECT_EQ(form.Parallax(2), 0);

    // The colour mode reaches the mixing and the layout settings.
    form.ColorMode->setCurrentIndex(3);
    emit form.ColorMode->activated(3);
    EXPECT_EQ(AnaglyphColors().Preset, 3);
    EXPECT_EQ(LayoutSettings.AnaglyphMode, 3);

    // "..." opens the colour dialog; its OK brings the chosen preset back to the drop-down.
    DialogScript dialogs;
    dialogs.Then([](QDialog& dialog) {
        auto* colors = qobject_cast<TAnaglyphColorsForm*>(&dialog);
        ASSERT_TRUE(colors);
        EXPECT_EQ(colors->ComboBox1->currentIndex(), 3);
        colors->ComboBox1->setCurrentIndex(6);
        QTest::mouseClick(colors->ButtonOK, Qt::LeftButton);
    });
    QTest::mouseClick(form.ButtonColors, Qt::LeftButton);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(form.ColorMode->currentIndex(), 6);
    EXPECT_EQ(LayoutSettings.AnaglyphMode, 6);
    EXPECT_EQ(AnaglyphColors().Preset, 6);
}

TEST(AnaglyphForm, WindowFrameReadsOutAndCutsTheCreatedImage)
{
    AnaglyphFormFixture f;
    TAnaglyphForm& form = *f.form;
    form.ChooseImage(0, 12);
    form.ChooseImage(1, 13);
    form.Spins[0]->setValue(3);
    form.Spins[3]->setValue(-2);
    form.ButtonDefineWindow->click();
    ASSERT_TRUE(form.WindowFrame->isVisible());
    EXPECT_EQ(form.WindowFrame->FrameRect(), QRect(0, 0, 400, 300));
    EXPECT_EQ(form.StatusPanel->text(), QStringLiteral("x=0  y=0  Size=160x120"));
    // The top-left handle dragged to (250, 150) of the view; the read-out follows during the drag.
    anaglyphDragFrame(*form.WindowFrame, QPoint(0, 0), QPoint(126, 76));
    EXPECT_EQ(form.StatusPanel->text(), QStringLiteral("x=50  y=30  Size=110x90"));
    anaglyphDragFrame(*form.WindowFrame, QPoint(126, 76), QPoint(250, 150), true);
    EXPECT_EQ(form.WindowFrame->FrameRect(), QRect(250, 150, 150, 150));
    // 250 .. 400 view pixels at f = 0.4 is 100 .. 160, cut to 159.
    EXPECT_EQ(form.StatusPanel->text(), QStringLiteral("x=100  y=60  Size=60x60"));

    DialogScript dialogs;
    dialogs.Then([](QDialog& dialog) {
        auto* question = qobject_cast<TMessageForm*>(&dialog);
        ASSERT_TRUE(question);
        EXPECT_EQ(question->LabelMessage->text(), QStringLiteral("Create new image?"));
        EXPECT_EQ(question->EditValue1->text(), QStringLiteral("Anaglyphs 12_13"));
        dialog.done(mrYes);
    });
    QTest::mouseClick(form.ButtonCreate, Qt::LeftButton);
    EXPECT_EQ(form.result(), int(mrOK));
    TImageRecord* made = anaglyphFind(QStringLiteral("Anaglyphs 12_13"));
    ASSERT_TRUE(made && made->Picture);
    EXPECT_EQ(made->Picture->ImageFormat(), IF_RGB24);
    EXPECT_EQ(made->Picture->Width(), 60);
    EXPECT_EQ(made->Picture->Height(), 60);

    // Pixel for pixel what the builder makes of that window with the parallaxes.
    AnaglyphBuildSettings s = AnaglyphWindowArea(160, 120, QRect(QPoint(100, 60), QPoint(159, 119)));
    s.LeftX = 3;
    s.RightY = -2;
    std::unique_ptr<TmcmImage> expected;
    ASSERT_EQ(BuildAnaglyphImage(f.left->Picture.get(), f.right->Picture.get(), s, AnaglyphColors().Matrix, expected), 0);
    for (int y = 0; y < 60; ++y)
        ASSERT_EQ(std::memcmp(made->Picture->ScanLine(y), expected->ScanLine(y), 3 * 60), 0) << y;
}

// "Create new image?" starts in its name edit with the proposed name: Alt+Y and Return create the
// image under it, and a letter typed there goes into the name.
TEST(AnaglyphForm, CreateQuestionStartsInTheNameEdit)
{
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    struct Case {
        const char* name;
        std::vector<Key> keys;
        const char* image;
    };
    const Case cases[] = {
        {"Alt+Y", {{Qt::Key_Y, Qt::AltModifier}}, "Anaglyphs 12_13"},
        {"Return", {{Qt::Key_Return}}, "Anaglyphs 12_13"},
        {"Y typed, then Return", {{Qt::Key_End}, {Qt::Key_Y}, {Qt::Key_Return}}, "Anaglyphs 12_13y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnaglyphFormFixture f;
        f.form->ChooseImage(0, 12);
        f.form->ChooseImage(1, 13);
        const int before = ProjectImages.Count();
        DialogScript dialogs;
        dialogs.Then([&c](QDialog& dialog) {
            for (const Key& k : c.keys)
                if (dialog.isVisible())
                    QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, k.key, k.modifiers);
        });
        QTest::mouseClick(f.form->ButtonCreate, Qt::LeftButton);
        EXPECT_EQ(f.form->result(), int(mrOK));
        EXPECT_EQ(ProjectImages.Count(), before + 1);
        EXPECT_TRUE(anaglyphFind(QString::fromLatin1(c.image)));
    }
}

// A second anaglyph of the pair is proposed under a name of its own, so that the two never save into
// one file; another project's picture of that name in the folder leaves the name as it is (saving the
// anaglyph there proposes a free name).
TEST(AnaglyphForm, TheNameQuestionProposesANameNoOtherImageHas)
{
    struct Case {
        const char* what;
        bool earlierAnaglyph;  // one made before in this project, unsaved
        bool fileInFolder;     // "Anaglyphs 12_13.png" in the project's folder
        const char* proposed;
    };
    const Case cases[] = {
        {"the first", false, false, "Anaglyphs 12_13"},
        {"the second of the pair", true, false, "Anaglyphs 12_13 2"},
        {"another project's in the folder", false, true, "Anaglyphs 12_13"},
        {"both", true, true, "Anaglyphs 12_13 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnaglyphFormFixture f;
        TempFolder folder;
        CurrentProject = std::make_unique<TProjectParameters>();
        CurrentProject->Directory = folder.path() + QLatin1Char('/');
        if (c.fileInFolder)
            ASSERT_TRUE(folder.write(QStringLiteral("Anaglyphs 12_13.png"), "another project's"));
        if (c.earlierAnaglyph) {
            TImageRecord* earlier = anaglyphAddImage(20, anaglyphTestPicture(16, 12, IF_RGB24));
            earlier->ImageFile = QStringLiteral("Anaglyphs 12_13");
        }
        f.form->ChooseImage(0, 12);
        f.form->ChooseImage(1, 13);
        QString proposed;
        DialogScript dialogs;
        dialogs.Then([&proposed](QDialog& dialog) {
            if (auto* question = qobject_cast<TMessageForm*>(&dialog))
                proposed = question->EditValue1->text();
            QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Return);
        });
        QTest::mouseClick(f.form->ButtonCreate, Qt::LeftButton);
        EXPECT_EQ(proposed, QString::fromLatin1(c.proposed));
        EXPECT_TRUE(anaglyphFind(QString::fromLatin1(c.proposed)));
        CurrentProject.reset();
    }
}

TEST(AnaglyphForm, DeclinedNameAndAbortedRunLeaveTheProjectAsItWas)
{
    AnaglyphFormFixture f;
    TAnaglyphForm& form = *f.form;
    form.ChooseImage(0, 12);
    form.ChooseImage(1, 13);
    const int before = ProjectImages.Count();
    DialogScript dialogs;
    dialogs.Press(mrNo);
    QTest::mouseClick(form.ButtonCreate, Qt::LeftButton);
    EXPECT_EQ(ProjectImages.Count(), before);
    EXPECT_TRUE(form.isVisible());

    // "Abort" pressed while the rows run (one thread, so the run is still going at the first
    // progress step): nothing joins the project and the dialog stays.
    SetRectificationThreads(1);
    dialogs.Then([&form](QDialog& dialog) {
        QMetaObject::invokeMethod(form.ButtonAbort, "click", Qt::QueuedConnection);
        dialog.done(mrYes);
    });
    QTest::mouseClick(form.ButtonCreate, Qt::LeftButton);
    EXPECT_EQ(ProjectImages.Count(), before);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Progress->isVisible());
    EXPECT_TRUE(form.ButtonCreate->isEnabled());
    EXPECT_EQ(dialogs.pending(), 0);

    // Without the abort the same Create goes through.
    dialogs.Press(mrYes);
    QTest::mouseClick(form.ButtonCreate, Qt::LeftButton);
    EXPECT_EQ(ProjectImages.Count(), before + 1);
}

TEST(AnaglyphForm, OutputSizeIsCheckedForTheTwentyFourBitResult)
{
    // An 8-bit left picture of 75 MB is fine itself, but its 24-bit anaglyph would be 300.08 MB.
    AnaglyphDialogsEnvironment env;
    AnaglyphTestHost host;
    anaglyphAddImage(1, std::make_unique<TmcmImage>(20000, 3751, IF_GREY8));
    anaglyphAddImage(2, anaglyphTestPicture(40, 30, IF_RGB24));
    TAnaglyphForm form(host, nullptr);
    form.show();
    form.ChooseImage(0, 1);
    form.ChooseImage(1, 2);
    DialogScript dialogs;
    dialogs.Press(mrYes).Press(mrAbort);
    QTest::mouseClick(form.ButtonCreate, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1], QStringLiteral("Output image too large"));
    EXPECT_EQ(ProjectImages.Count(), 2);
    EXPECT_TRUE(form.isVisible());
}

// A wide picture (200 x 60 in the 400 x 300 view) leaves a black band below its preview; a window
// drawn there holds no pixel of the picture, and Create says so instead of "Output image too large".
TEST(AnaglyphForm, WindowBelowAWidePictureIsSaidToLieOutsideIt)
{
    AnaglyphDialogsEnvironment env;
    AnaglyphTestHost host;
    anaglyphAddImage(1, anaglyphTestPicture(200, 60, IF_RGB24));
    anaglyphAddImage(2, anaglyphTestPicture(200, 60, IF_RGB24));
    TAnaglyphForm form(host, nullptr);
    form.show();
    form.ChooseImage(0, 1);
    form.ChooseImage(1, 2);
    ASSERT_EQ(form.AnaglyphView->pixmap().height(), 120);
    form.ButtonDefineWindow->click();
    form.WindowFrame->SetFrameRect(QRect(50, 180, 200, 100));
    ASSERT_EQ(form.WindowFrame->FrameRect(), QRect(50, 180, 200, 100));
    DialogScript dialogs;
    dialogs.Press(mrYes).Press(mrAbort);
    QTest::mouseClick(form.ButtonCreate, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1], QStringLiteral("The window lies outside the picture"));
    EXPECT_EQ(ProjectImages.Count(), 2);
    EXPECT_TRUE(form.isVisible());

    // Moved over the picture, the same window makes its part of it.
    form.WindowFrame->SetFrameRect(QRect(50, 60, 200, 100));
    dialogs.Press(mrYes);
    QTest::mouseClick(form.ButtonCreate, Qt::LeftButton);
    EXPECT_EQ(ProjectImages.Count(), 3);
    EXPECT_EQ(form.result(), int(mrOK));
}

TEST(AnaglyphForm, RefusesAPictureItCannotRead)
{
    AnaglyphDialogsEnvironment env;
    AnaglyphTestHost host;
    auto palette = anaglyphTestPicture(40, 30, IF_GREY8);
    ASSERT_TRUE(palette->ConvertTo(IF_PAL8));
    anaglyphAddImage(1, std::move(palette));
    anaglyphAddImage(2, anaglyphTestPicture(40, 30, IF_RGB24));
    TAnaglyphForm form(host, nullptr);
    form.show();
    form.ChooseImage(0, 1);
    form.ChooseImage(1, 2);
    DialogScript dialogs;
    dialogs.Press(mrOK);
    QTest::mouseClick(form.ButtonCreate, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0], AnaglyphStatusText(kAnaglyphBadFormat));
    EXPECT_EQ(ProjectImages.Count(), 2);
}

TEST(AnaglyphRoad, DemoImagesOneAndTwoMakeAnAnaglyphImage)
{
    AnaglyphDialogsEnvironment env;
    TempFolder folder;
    DialogScript dialogs;
    RegisterAnaglyphForm();
    const QString demo = CopyDemoProject(folder);
    dialogs.SignIn();
    auto form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
    ASSERT_TRUE(ShowAndOpenThroughMenu(*form, dialogs, demo));
    QAction* command = form->Command(QStringLiteral("Anaglyphenbild1"));
    ASSERT_TRUE(command && command->isVisible());
    const int before = ProjectImages.Count();
    // As after opening the project: no picture loaded yet. Unloaded as the program does it, so their
    // windows close instead of keeping a freed picture.
    for (int number : {1, 2})
        UnloadImage(*GetImageRecord(ProjectImages, number));
    dialogs.Then([](QDialog& dialog) {
        auto* anaglyphs = qobject_cast<TAnaglyphForm*>(&dialog);
        ASSERT_TRUE(anaglyphs);
        const auto choose = [anaglyphs] {
            for (int side = 0; side < 2; ++side) {
                QComboBox* combo = anaglyphs->ImageCombos[size_t(side)];
                const int index = combo->findData(side + 1);
                ASSERT_GE(index, 0);
                combo->setCurrentIndex(index);
                emit combo->activated(index);
            }
        };
        // Only loaded pictures are used: chosen before they are shown, the images are not read.
        choose();
        EXPECT_FALSE(GetImageRecord(ProjectImages, 1)->Picture);
        EXPECT_FALSE(anaglyphs->ButtonCreate->isEnabled());
        EXPECT_FALSE(anaglyphs->ButtonPreview->isEnabled());
        EXPECT_TRUE(anaglyphs->ButtonCreate->toolTip().contains(QStringLiteral("left image 1 is not loaded")))
            << anaglyphs->ButtonCreate->toolTip().toStdString();
        // Shown (their pictures loaded), they are taken.
        for (int number : {1, 2})
            ASSERT_TRUE(LoadImagePicture(*GetImageRecord(ProjectImages, number)));
        choose();
        ASSERT_TRUE(anaglyphs->ButtonCreate->isEnabled());
        QTest::mouseClick(anaglyphs->ButtonCreate, Qt::LeftButton);
    });
    dialogs.Press(mrYes);  // the name question
    command->trigger();
    EXPECT_EQ(dialogs.pending(), 0) << dialogs.shown.join('|').toStdString();
    ASSERT_EQ(ProjectImages.Count(), before + 1);
    TImageRecord* made = anaglyphFind(QStringLiteral("Anaglyphs 1_2"));
    ASSERT_TRUE(made && made->Picture);
    EXPECT_EQ(made->Picture->Width(), 800);
    EXPECT_EQ(made->Picture->Height(), 600);
    EXPECT_EQ(made->Picture->BitCount(), 24);
    EXPECT_TRUE(CurrentProject->Modified);
    dialogs.Press(mrNo);  // do not save the changed project
    form->close();
}

}  // namespace
