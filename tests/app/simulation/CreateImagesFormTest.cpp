// Images > Image creation on the demo project: a chess board put in place of the reference image's
// picture ("Create new image?" answered No), a grey wedge added as a new image, and two images of
// different size refused with a message.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QSpinBox>
#include <QtTest/QTest>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "CreateImagesForm.h"
#include "ImageCtrl.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "NewImagesForm.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "TMainForm.h"
#include "TmcmImage.h"

namespace {

void createImagesMouse(TmcmImageCtrl& view, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QWidget* port = view.viewport();
    QMouseEvent event(type, QPointF(at), QPointF(port->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(port, &event);
}

}  // namespace

TEST(CreateImagesRoad, PatternReplacesTheReferenceOrJoinsAsNewImage)
{
    DemoRoad road([] { RegisterCreateImagesForm(); });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    ASSERT_GE(ProjectImages.Count(), 2);
    TImageRecord* reference = ProjectImages.Object(0);
    ASSERT_TRUE(reference->Picture && !reference->Picture->IsEmpty());
    CurrentImage = reference;
    const int imagesBefore = ProjectImages.Count();
    CurrentProject->Modified = false;
    const TmcmImage* pictureBefore = reference->Picture.get();

    QString chessName;
    QString wedgeName;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TCreateImagesForm*>(&dialog);
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->ApplyButton->isEnabled());
        EXPECT_EQ(f->WidthSpin->value(), reference->Orientation.Interior.Sx);

        f->MethodBox->setCurrentIndex(2);  // chess board
        EXPECT_EQ(f->GLabel[0]->text(), QStringLiteral("Count"));
        EXPECT_TRUE(f->G[1]->isHidden());
        f->G[0]->setValue(8);
        QTest::mouseClick(f->GenerateButton, Qt::LeftButton);
        ASSERT_TRUE(f->Ready());
        EXPECT_TRUE(f->ApplyButton->isEnabled());
        chessName = f->ProposedName();

        // Read-out of the pixel under the mouse: the top-left square has colour 1 (green).
        createImagesMouse(*f->View, QEvent::MouseMove, {3, 2}, Qt::NoButton, Qt::NoButton);
        const int u = int(3 / f->View->Scale()), v = int(2 / f->View->Scale());
        const QString readOut = QStringLiteral("u=%1 v=%2  R=0 G=128 B=0").arg(u).arg(v);
        EXPECT_EQ(form.StatusText(2), readOut);
        // A drag over several moves keeps the picture under the mouse; no read-out meanwhile.
        createImagesMouse(*f->View, QEvent::MouseButtonPress, {40, 40}, Qt::LeftButton, Qt::LeftButton);
        createImagesMouse(*f->View, QEvent::MouseMove, {50, 45}, Qt::NoButton, Qt::LeftButton);
        createImagesMouse(*f->View, QEvent::MouseMove, {70, 60}, Qt::NoButton, Qt::LeftButton);
        createImagesMouse(*f->View, QEvent::MouseButtonRelease, {70, 60}, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(f->View->Origin(), QPoint(30, 20));
        EXPECT_EQ(form.StatusText(2), readOut);
        createImagesMouse(*f->View, QEvent::MouseButtonPress, {5, 5}, Qt::RightButton, Qt::RightButton);
        EXPECT_EQ(f->View->Origin(), QPoint());
        if (qEnvironmentVariableIsSet("TEVO_SAVE_PICTURES"))
            f->grab().save(QStringLiteral("/tmp/create_images.png"));
        QTest::mouseClick(f->ApplyButton, Qt::LeftButton);  // "Create new image?" No: replaced

        f->MethodBox->setCurrentIndex(5);  // grey wedge
        f->G[0]->setValue(3);
        QTest::mouseClick(f->GenerateButton, Qt::LeftButton);
        wedgeName = f->ProposedName();
        EXPECT_EQ(f->Generated()->Width(), reference->Orientation.Interior.Sx / 3 * 3);
        QTest::mouseClick(f->ApplyButton, Qt::LeftButton);  // Yes: a new image

        // The new wedge (image 2 of the combination) differs in size from image 1.
        f->Image1Box->setCurrentIndex(1);
        f->Image2Box->setCurrentIndex(f->Image2Box->count() - 1);
        QTest::mouseClick(f->CombineButton, Qt::LeftButton);
        EXPECT_FALSE(f->Ready());
        QTest::mouseClick(f->CloseButton, Qt::LeftButton);
    });
    dialogs.Press(mrNo).Press(mrYes).Press(mrOK);
    form.Command(QStringLiteral("Bilderzeugung1"))->trigger();

    EXPECT_TRUE(chessName.startsWith(QStringLiteral("Chess board")));
    EXPECT_TRUE(wedgeName.startsWith(QStringLiteral("Grey wedge")));
    // Replaced in place: the same picture object, now the chess board (top-left square in colour 1).
    EXPECT_EQ(reference->Picture.get(), pictureBefore);
    EXPECT_TRUE(reference->Picture->Modified());
    EXPECT_EQ(reference->Picture->Pixel(0, 0), 0x008000u);
    ASSERT_EQ(ProjectImages.Count(), imagesBefore + 1);
    const TImageRecord* added = ProjectImages.Object(ProjectImages.Count() - 1);
    ASSERT_TRUE(added->Picture);
    EXPECT_EQ(added->Picture->Pixel(0, 0) & 0xFF, 0u);
    EXPECT_EQ(added->Picture->Pixel(added->Picture->Width() - 1, 0) & 0xFF, 255u);
    EXPECT_TRUE(CurrentProject->Modified);
    const QString shown = dialogs.shown.join(QLatin1Char('|'));
    EXPECT_EQ(shown.count(QStringLiteral("Create new image?")), 2);
    EXPECT_TRUE(shown.contains(QStringLiteral("different size")));
    EXPECT_EQ(dialogs.pending(), 0);
}

// The running number of new image names starts at 1 in each run of the program: the first image
// that Images > Create new images makes in a new project is "Image1", the first test pattern's
// proposed name "Grid1".
TEST(CreateImagesRoad, TheFirstNewImageOfARunIsNumberOne)
{
    const struct {
        const char* command;
        const char* expected;
    } cases[] = {{"Bilderanlegen1", "Image1"}, {"Bilderzeugung1", "Grid1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        AppEnvironment environment;
        RegisterNewImagesForm();
        RegisterCreateImagesForm();
        DialogScript dialogs;
        dialogs.SignIn();
        TMainForm form(QStringList{QStringLiteral("tevo")});
        form.show();
        form.Command(QStringLiteral("NeuesProjekt1"))->trigger();
        ASSERT_TRUE(CurrentProject);
        QString name;
        dialogs.Then([&](QDialog& dialog) {
            if (auto* f = qobject_cast<TNewImagesForm*>(&dialog)) {
                f->SpinNewImages->setValue(1);
                f->SpinFirstNumber->setValue(1);
                f->CreateSingleImagesClick();
                name = ProjectImages.Count() == 1 ? ProjectImages.Object(0)->ImageFile : QString();
            } else if (auto* f = qobject_cast<TCreateImagesForm*>(&dialog)) {
                f->MethodBox->setCurrentIndex(1);  // grid
                QTest::mouseClick(f->GenerateButton, Qt::LeftButton);
                name = f->ProposedName();
            }
            dialog.reject();
        });
        if (QLatin1String(c.command) == QLatin1String("Bilderanlegen1"))
            dialogs.Press(mrYes);  // Create 1 images?
        form.Command(QLatin1String(c.command))->trigger();
        EXPECT_EQ(name, QLatin1String(c.expected));
        EXPECT_EQ(dialogs.pending(), 0);
        CurrentProject->Modified = false;
    }
}

// Every pattern through the dialog, in colour and 8-bit, smooth where it applies, every shape of the
// point patterns and every palette of the colour scale give a picture of the asked format; the four
// combinations work pixel by pixel.
TEST(CreateImagesDialog, EveryPatternShapePaletteAndCombination)
{
    AppEnvironment environment;
    CurrentProject = std::make_unique<TProjectParameters>();
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    image->Orientation.Interior.Sx = 120;
    image->Orientation.Interior.Sy = 90;
    image->Picture = std::make_unique<TmcmImage>(120, 90, IF_RGB24);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            image->Picture->SetPixel(x, y, uint32_t(x * 2) | (uint32_t(y * 2) << 8));
    CurrentImage = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Targets"));
    ASSERT_TRUE(body);
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    for (int i = 0; i < 4; ++i) {
        ObjectPointRecord p;
        SetObjectPoint(i + 1, p, 10.0 * (i % 2), 10.0 * (i / 2), 0.0);
        AddPointXYZ(*body->Points, p);
    }
    CurrentObject = body;

    TCreateImagesForm f(nullptr);
    f.show();
    for (int pattern = 0; pattern < 14; ++pattern)
        for (const bool grey8 : {false, true}) {
            SCOPED_TRACE(QStringLiteral("pattern %1 grey8 %2").arg(pattern).arg(grey8).toStdString());
            f.MethodBox->setCurrentIndex(pattern);
            f.Grey8Button->setChecked(grey8);
            f.SmoothButton->setChecked(grey8);
            const int variants = pattern == 4 || pattern == 10 || pattern == 11 ? f.ShapeBox->count()
                                 : pattern == 6                 ? f.PaletteBox->count()
                                                                : 1;
            for (int v = 0; v < variants; ++v) {
                if (pattern == 6)
                    f.PaletteBox->setCurrentIndex(v);
                else
                    f.ShapeBox->setCurrentIndex(v);
                QTest::mouseClick(f.GenerateButton, Qt::LeftButton);
                ASSERT_TRUE(f.Ready()) << v;
                ASSERT_FALSE(f.Generated()->IsEmpty()) << v;
                EXPECT_TRUE(f.ApplyButton->isEnabled());
                EXPECT_EQ(f.View->Picture(), f.Generated());
                if (pattern == 12) {  // polar: 360 degrees by half the diagonal, the reference's format
                    EXPECT_EQ(f.Generated()->Width(), 360);
                    EXPECT_EQ(f.Generated()->Height(), 75);
                    EXPECT_EQ(f.Generated()->ImageFormat(), IF_RGB24);
                } else {
                    EXPECT_GT(f.Generated()->Width(), 1);
                    EXPECT_EQ(f.Generated()->Height(), 90);
                    EXPECT_EQ(f.Generated()->ImageFormat() != IF_RGB24, grey8) << v;
                }
            }
        }

    // The image with itself: every operation combines pixel by pixel (red 2x at x = 10).
    ASSERT_GE(f.Image1Box->findText(QStringLiteral("1")), 0);
    f.Image1Box->setCurrentIndex(f.Image1Box->findText(QStringLiteral("1")));
    f.Image2Box->setCurrentIndex(f.Image2Box->findText(QStringLiteral("1")));
    const uint32_t redAt10[4] = {40, 0, 0, 20};
    for (int operation = 0; operation < 4; ++operation) {
        SCOPED_TRACE(operation);
        f.OperationBox->setCurrentIndex(operation);
        QTest::mouseClick(f.CombineButton, Qt::LeftButton);
        ASSERT_TRUE(f.Ready());
        EXPECT_EQ(f.ProposedName(), f.OperationBox->currentText());
        EXPECT_EQ(f.Generated()->Pixel(10, 0) & 0xFF, redAt10[operation]);
    }
}

// "Polar coordinates" without the reference's picture (no reference image, or one whose picture is
// not loaded) makes nothing and says nothing: the preview, the proposed name and Apply stay as they
// were, before any pattern and after one. Once the picture is there, the polar picture is made.
TEST(CreateImagesDialog, PolarCoordinatesNeedTheReferencePicture)
{
    AppEnvironment environment;
    CurrentProject = std::make_unique<TProjectParameters>();
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    image->Orientation.Interior.Sx = 80;
    image->Orientation.Interior.Sy = 60;
    TImageRecord* unloaded = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);
    QStringList messages;
    SetModalHook([&messages](QDialog& dialog) {
        if (auto* box = dynamic_cast<TMessageForm1*>(&dialog)) {
            messages << box->MessageLines().join(QLatin1Char('\n'));
            box->Button(0)->click();
        }
    });
    const int polar = 12, chess = 2;
    for (TImageRecord* reference : {static_cast<TImageRecord*>(nullptr), unloaded}) {
        SCOPED_TRACE(reference ? "picture not loaded" : "no reference image");
        CurrentImage = reference;
        TCreateImagesForm f(nullptr);
        f.show();
        f.MethodBox->setCurrentIndex(polar);
        QTest::mouseClick(f.GenerateButton, Qt::LeftButton);
        EXPECT_FALSE(f.Ready());
        EXPECT_TRUE(f.Generated()->IsEmpty());
        EXPECT_FALSE(f.ApplyButton->isEnabled());
        EXPECT_TRUE(f.ProposedName().isEmpty());

        f.MethodBox->setCurrentIndex(chess);
        QTest::mouseClick(f.GenerateButton, Qt::LeftButton);
        ASSERT_TRUE(f.Ready());
        const QString chessName = f.ProposedName();
        const QSize size(f.Generated()->Width(), f.Generated()->Height());
        const uint32_t topLeft = f.Generated()->Pixel(0, 0);
        f.MethodBox->setCurrentIndex(polar);
        QTest::mouseClick(f.GenerateButton, Qt::LeftButton);
        EXPECT_TRUE(f.Ready());
        EXPECT_TRUE(f.ApplyButton->isEnabled());
        EXPECT_EQ(f.ProposedName(), chessName);
        EXPECT_EQ(QSize(f.Generated()->Width(), f.Generated()->Height()), size);
        EXPECT_EQ(f.Generated()->Pixel(0, 0), topLeft);
        EXPECT_EQ(f.View->Picture(), f.Generated());

        if (reference) {
            reference->Picture = std::make_unique<TmcmImage>(80, 60, IF_GREY8);
            reference->Picture->Fill(0x404040);
            QTest::mouseClick(f.GenerateButton, Qt::LeftButton);
            ASSERT_TRUE(f.Ready());
            EXPECT_TRUE(f.ProposedName().startsWith(QStringLiteral("Polar coordinates")));
            EXPECT_EQ(f.Generated()->Width(), 360);
            EXPECT_EQ(f.Generated()->Height(), 50);  // half the diagonal of 80 x 60
            EXPECT_EQ(f.Generated()->Pixel(0, 0) & 0xFF, 0x40u);
            reference->Picture.reset();
        }
    }
    SetModalHook({});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    CurrentImage = nullptr;
}

// "Object targets" are the current object's points seen in the reference image: without a reference
// image or without a current object nothing is made and Apply stays greyed, as for "Polar
// coordinates"; with both, the picture is made.
TEST(CreateImagesDialog, ObjectTargetsNeedAReferenceImageAndAnObject)
{
    AppEnvironment environment;
    CurrentProject = std::make_unique<TProjectParameters>();
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    image->Orientation.Interior.Sx = 80;
    image->Orientation.Interior.Sy = 60;
    TImageRecord* reference = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Targets"));
    ASSERT_TRUE(body);
    const int targets = 11;
    const struct {
        const char* name;
        TImageRecord* reference;
        TBodyRecord* object;
    } cases[] = {
        {"neither", nullptr, nullptr},
        {"no reference image", nullptr, body},
        {"no current object", reference, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentImage = c.reference;
        CurrentObject = c.object;
        TCreateImagesForm f(nullptr);
        f.show();
        f.MethodBox->setCurrentIndex(targets);
        ASSERT_EQ(f.MethodBox->currentText(), QStringLiteral("Object targets"));
        QTest::mouseClick(f.GenerateButton, Qt::LeftButton);
        EXPECT_FALSE(f.Ready());
        EXPECT_TRUE(f.Generated()->IsEmpty());
        EXPECT_FALSE(f.ApplyButton->isEnabled());
        EXPECT_TRUE(f.ProposedName().isEmpty());
    }
    CurrentImage = reference;
    CurrentObject = body;
    TCreateImagesForm f(nullptr);
    f.show();
    f.MethodBox->setCurrentIndex(targets);
    QTest::mouseClick(f.GenerateButton, Qt::LeftButton);
    EXPECT_TRUE(f.Ready());
    EXPECT_TRUE(f.ApplyButton->isEnabled());
    EXPECT_EQ(f.Generated()->Width(), 80);
    CurrentImage = nullptr;
    CurrentObject = nullptr;
}

// The colour panels stand where the pattern uses their colour: the background where a pattern leaves
// pixels unset ("Empty image" is nothing but background), none for the patterns that set every
// pixel from their own values (grey wedge, polar coordinates, noise).
TEST(CreateImagesDialog, ColourPanelsShowWhereThePatternUsesThem)
{
    AppEnvironment environment;
    TCreateImagesForm f(nullptr);
    f.show();
    const struct {
        const char* pattern;
        bool background, color1, color2;
    } cases[] = {
        {"Empty image", true, false, false},      {"Grid", true, true, false},
        {"Chess board", true, true, false},       {"Raster", true, true, false},
        {"Point grid", true, true, true},         {"Grey wedge", false, false, false},
        {"Color scale", false, true, true},       {"Wave pattern", false, true, true},
        {"Frequency pattern", false, true, true}, {"Siemens star", true, true, true},
        {"Point patterns", true, true, true},     {"Object targets", true, true, true},
        {"Polar coordinates", false, false, false}, {"Noise", false, false, false},
    };
    ASSERT_EQ(f.MethodBox->count(), 14);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const int index = f.MethodBox->findText(QLatin1String(c.pattern));
        ASSERT_GE(index, 0);
        f.MethodBox->setCurrentIndex(index);
        EXPECT_EQ(f.BackgroundPanel->isVisible(), c.background);
        EXPECT_EQ(f.Color1Panel->isVisible(), c.color1);
        EXPECT_EQ(f.Color2Panel->isVisible(), c.color2);
    }
}

// A reference image beyond the size limit: the size edits take the limit and the dialog says so, in
// words that name the reference's size and the limit. Within the limits nothing is said.
TEST(CreateImagesDialog, ReferenceBeyondTheSizeLimitIsClampedAndSaid)
{
    AppEnvironment environment;
    CurrentProject = std::make_unique<TProjectParameters>();
    for (const auto& [width, height, clamped] :
         std::vector<std::tuple<int, int, bool>>{{30000, 20000, true}, {20000, 15000, false}}) {
        SCOPED_TRACE(width);
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = 1;
        image->Orientation.Interior.Sx = width;
        image->Orientation.Interior.Sy = height;
        CurrentImage = image.get();
        TCreateImagesForm f(nullptr);
        f.show();
        EXPECT_EQ(f.WidthSpin->value(), std::min(width, 20000));
        EXPECT_EQ(f.HeightSpin->value(), height);
        const QLabel* note = f.findChild<QLabel*>(QStringLiteral("SizeNote"));
        ASSERT_TRUE(note);
        EXPECT_EQ(note->isVisible(), clamped);
        if (clamped)
            EXPECT_EQ(note->text(),
                      QStringLiteral("The reference image has 30000 x 20000 pixels; the size is limited to 2 ... 20000 "
                                     "pixels a side."));
        CurrentImage = nullptr;
    }
}

// "Noise" reports its rows in the main window's progress bar: shown, every 50 rows, hidden.
TEST(CreateImagesDialog, NoiseShowsItsRowsInTheProgressBar)
{
    AppEnvironment environment;
    class Host : public TDetachedMainServices {
    public:
        void ShowProgressBar() override { calls << QStringLiteral("show"); }
        void SetProgressPosition(int position) override { calls << QString::number(position); }
        void HideProgressBar() override { calls << QStringLiteral("hide"); }
        QStringList calls;
    } host;
    TCreateImagesForm f(&host);
    f.MethodBox->setCurrentIndex(13);
    f.WidthSpin->setValue(40);
    f.HeightSpin->setValue(200);
    QTest::mouseClick(f.GenerateButton, Qt::LeftButton);
    EXPECT_EQ(host.calls, QStringList({"show", "0", "25", "50", "75", "hide"}));
    EXPECT_TRUE(f.ApplyButton->isEnabled());
}

// Memory that runs out for the pattern is said, with the size asked for; the dialog goes on.
TEST(CreateImagesDialog, MemoryRunningOutIsSaid)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves address space of its own";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer reserves address space of its own";
#endif
#endif
    AppEnvironment environment;
    CurrentProject = std::make_unique<TProjectParameters>();
    QStringList messages;
    SetModalHook([&messages](QDialog& dialog) {
        if (auto* box = dynamic_cast<TMessageForm1*>(&dialog)) {
            messages << box->MessageLines().join(QLatin1Char('\n'));
            box->Button(0)->click();
        }
    });
    TCreateImagesForm f(nullptr);
    f.show();
    f.MethodBox->setCurrentIndex(0);
    f.WidthSpin->setValue(20000);
    f.HeightSpin->setValue(20000);
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    if (pages <= 0)
        GTEST_SKIP() << "the process size is not known here";
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    rlimit tight = before;
    // Room for the message box, not for 20000 x 20000 colour pixels (1.2 GB).
    tight.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
    if (before.rlim_cur != RLIM_INFINITY && before.rlim_cur < tight.rlim_cur)
        GTEST_SKIP() << "already limited";
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    QTest::mouseClick(f.GenerateButton, Qt::LeftButton);
    setrlimit(RLIMIT_AS, &before);
    SetModalHook({});
    EXPECT_EQ(messages, QStringList{QStringLiteral("Not enough memory for an image of 20000 x 20000 pixels")});
    EXPECT_FALSE(f.Ready());
    EXPECT_FALSE(f.ApplyButton->isEnabled());
    // With memory the next try works.
    f.WidthSpin->setValue(50);
    f.HeightSpin->setValue(40);
    QTest::mouseClick(f.GenerateButton, Qt::LeftButton);
    EXPECT_TRUE(f.Ready());
}
