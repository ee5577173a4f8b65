// Cameras > Optics on the demo project: the image's values loaded with defaults, the depth of field
// calculated, EXIF taken from the picture, a bad entry refused, and OK storing the values with the
// image and marking the project modified.

#include <gtest/gtest.h>

#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <QLineEdit>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include <cmath>
#include <functional>

#include "AppTestSupport.h"
#include "CameraRecord.h"
#include "ImageRecord.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "Optics.h"
#include "OpticsForm.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TMainForm.h"

namespace {

// Fills an edit with setText only, with no key events; the tests use it for both good numbers and
// bad entries such as "abc", then click a button so that the form reads the edits.
void opticsType(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
}

}  // namespace

TEST(OpticsRoad, DepthOfFieldExifAndOkStoreWithTheImage)
{
    // The lambda registers the Optics form for the demo project; road.opened only says the project
    // loaded, so each test checks it before using road.form.
    DemoRoad road([] { RegisterOpticsForm(); });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    const TempFolder& folder = road.folder;
    ASSERT_GE(ProjectImages.Count(), 2);
    TImageRecord* first = ProjectImages.Object(0);
    TImageRecord* second = ProjectImages.Object(1);
    CurrentImage = first;
    // The second image's picture carries f/8, 35 mm, 1/125 s, ISO 200.
    ASSERT_TRUE(folder.write(QStringLiteral("exif.jpg"), JpegWithExif({1, 125, 80, 200, 35})));
    // Only the second image points at a file with EXIF data, so the EXIF button is expected to be
    // greyed for the first image and enabled once the second is chosen.
    second->ImageFile = folder.file(QStringLiteral("exif.jpg"));
    // Object lengths in mm with one decimal give the "3389.4" and "9527.4" texts below; three
    // image decimals let the exposure time show "0.008".
    LayoutSettings.MetricUnitsObject = 1;  // mm
    LayoutSettings.DecimalsObject = 1;
    LayoutSettings.DecimalsImage = 3;
    // Cleared so that the final check proves OK, and not the loading of the demo, marked the
    // project modified.
    CurrentProject->Modified = false;
    // Zero stands for "not set", which the form shows as its 2.8 default; it also lets the later
    // checks see that nothing was stored into this image.
    first->OpticAperture = 0.0;

    QStringList messages;
    // The script runs inside the dialog that the Optik1 command below opens; message boxes raised
    // meanwhile are answered by the Press queue.
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TOpticsForm*>(&dialog);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Optics"));
        EXPECT_EQ(f->ImageBox->currentText(), QString::number(first->ImageNumber));
        EXPECT_EQ(f->Values().Aperture, 2.8);  // the default for a value not set
        EXPECT_FALSE(f->ExifButton->isEnabled());

        opticsType(f->FocalEdit, QStringLiteral("50"));
        opticsType(f->ApertureEdit, QStringLiteral("8"));
        opticsType(f->DistanceEdit, QStringLiteral("5000"));
        opticsType(f->ConfusionEdit, QStringLiteral("0.03"));
        // With f = 50, N = 8, s = 5000 and c = 0.03 the expected values match H = f²/(N·c) + f ≈
        // 10466.7 mm, near = s(H−f)/(H+s−2f) ≈ 3389.4 and far = s(H−f)/(H−s) ≈ 9527.4.
        f->CalculationBox->setCurrentIndex(0);
        QTest::mouseClick(f->FocusButton, Qt::LeftButton);
        EXPECT_NEAR(f->Values().MinFocus, 3389.4, 0.05);
        // The edits hold a number followed by a unit; section takes the text before the first
        // space.
        EXPECT_EQ(f->NearEdit->text().section(QLatin1Char(' '), 0, 0), QStringLiteral("3389.4"));
        EXPECT_EQ(f->FarEdit->text().section(QLatin1Char(' '), 0, 0), QStringLiteral("9527.4"));
        if (qEnvironmentVariableIsSet("TEVO_SAVE_PICTURES"))
            f->grab().save(QStringLiteral("/tmp/optics_form.png"));

        // A bad entry: "Invalid input", the dialog stays open and nothing is stored.
        opticsType(f->ApertureEdit, QStringLiteral("abc"));
        // "abc" in the aperture makes OK raise "Invalid input", which the queued mrOK answers; the
        // dialog must stay open and the first image keep its zero aperture.
        QTest::mouseClick(f->OkButton, Qt::LeftButton);
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(first->OpticAperture, 0.0);
        // Put back so that the final OK is accepted.
        opticsType(f->ApertureEdit, QStringLiteral("8"));

        // The other image: EXIF replaces time, aperture, ISO and focal length.
        f->ImageBox->setCurrentIndex(1);
        // In Qt setCurrentIndex does not emit activated, which only a user's choice does, so the
        // signal is emitted by hand for the form to load image 2.
        emit f->ImageBox->activated(1);
        ASSERT_TRUE(f->ExifButton->isEnabled());
        QTest::mouseClick(f->ExifButton, Qt::LeftButton);
        EXPECT_DOUBLE_EQ(f->Values().ShutterTime, 1.0 / 125.0);
        EXPECT_DOUBLE_EQ(f->Values().Aperture, 8.0);
        EXPECT_EQ(f->Values().Iso, 200);
        EXPECT_DOUBLE_EQ(f->Interior().Focal, 35.0);
        // 1/125 s shows its digit instead of rounding to "0.00 s".
        EXPECT_EQ(f->TimeEdit->text().section(QLatin1Char(' '), 0, 0), QStringLiteral("0.008"));
        // All groups and the buttons fit a 1000-pixel-high screen.
        EXPECT_LT(f->height(), 1000);
        // This OK stores into image 2, the image chosen in the combo, not into the current image.
        QTest::mouseClick(f->OkButton, Qt::LeftButton);
    });
    // One answer for the single "Invalid input" box; pending() at the end proves it was used.
    dialogs.Press(mrOK);  // "Invalid input"
    form.Command(QStringLiteral("Optik1"))->trigger();
    // shown collects the text of every message box that appeared during the command.
    messages = dialogs.shown;

    EXPECT_TRUE(messages.join(QLatin1Char('|')).contains(QStringLiteral("Invalid input")));
    EXPECT_DOUBLE_EQ(second->OpticAperture, 8.0);
    EXPECT_DOUBLE_EQ(second->OpticShutterTime, 1.0 / 125.0);
    EXPECT_EQ(second->OpticASA, 200);
    // The first image still has the zero set before the dialog opened.
    EXPECT_EQ(first->OpticAperture, 0.0);  // only the chosen image takes the values
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(dialogs.pending(), 0);
}

// The combos show the current image, its camera and the current object, and nothing where there is
// none; without an image OK stores into no image and the dialog stays open.
TEST(OpticsRoad, PresetsFollowTheCurrentImageCameraAndObject)
{
    DemoRoad road([] { RegisterOpticsForm(); });
    // road.control is the demo's control point object, used as the current object in the second
    // case.
    ASSERT_TRUE(road.opened && road.control);
    ASSERT_GE(ProjectImages.Count(), 2);
    TImageRecord* second = ProjectImages.Object(1);
    // A camera is needed for the expected camera text, which is its key in ProjectCameras.
    ASSERT_TRUE(second->Camera);
    const struct {
        const char* what;
        TImageRecord* image;
        TBodyRecord* object;
    } cases[] = {
        {"nothing current", nullptr, nullptr},
        {"image 2 and the control points", second, road.control},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentImage = c.image;
        CurrentObject = c.object;
        CurrentProject->Modified = false;
        // Every image's aperture is saved before the dialog, so that afterwards each can be
        // checked as unchanged unless it is the current image.
        std::vector<double> apertures;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            apertures.push_back(ProjectImages.Object(i)->OpticAperture);
        // "?" rather than empty: in the "nothing current" case an empty text is expected, so the
        // placeholder makes a script that never ran fail.
        QString image = QStringLiteral("?"), camera = QStringLiteral("?"), object = QStringLiteral("?");
        bool openAfterOk = false;
        road.dialogs.Then([&](QDialog& dialog) {
            auto* f = qobject_cast<TOpticsForm*>(&dialog);
            ASSERT_TRUE(f);
            image = f->ImageBox->currentText();
            camera = f->CameraBox->currentText();
            object = f->ObjectBox->currentText();
            // 11 differs from every aperture in the demo project, so a store shows up.
            opticsType(f->ApertureEdit, QStringLiteral("11"));
            QTest::mouseClick(f->OkButton, Qt::LeftButton);
            openAfterOk = f->isVisible();
            // Closes the dialog when OK left it open (no image); after an accepted OK it changes
            // nothing the test reads.
            dialog.reject();
        });
        road.form->Command(QStringLiteral("Optik1"))->trigger();
        EXPECT_EQ(road.dialogs.pending(), 0);
        EXPECT_EQ(image, c.image ? QString::number(c.image->ImageNumber) : QString());
        EXPECT_EQ(camera, c.image ? ProjectCameras.Key(ProjectCameras.IndexOfObject(c.image->Camera)) : QString());
        EXPECT_EQ(object, c.object ? c.object->Body : QString());
        // OK closes the dialog only when there is an image to store into.
        EXPECT_EQ(openAfterOk, !c.image);
        for (int i = 0; i < ProjectImages.Count(); ++i)
            EXPECT_EQ(ProjectImages.Object(i)->OpticAperture,
                      ProjectImages.Object(i) == c.image ? 11.0 : apertures[size_t(i)]) << i;
        // Only a store into an image marks the project modified.
        EXPECT_EQ(CurrentProject->Modified, c.image != nullptr);
    }
}

// The four reverse focus calculations give back what the depth of field was computed from, each
// through its own row of the drop-down; the angle, resolution and exposure buttons show their results.
TEST(OpticsDialog, FocusCalculationsAndGroupButtons)
{
    AppEnvironment environment;
    CurrentProject = std::make_unique<TProjectParameters>();
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    // Ck is only the stored principal distance; the tests type the focal length into FocalEdit.
    image->Orientation.Interior.Ck = -50.0;
    image->Orientation.Interior.FormatWidth = 36.0;
    image->Orientation.Interior.FormatHeight = 24.0;
    image->Orientation.Interior.Px = 0.005;
    CurrentImage = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);
    LayoutSettings.MetricUnitsObject = 1;  // mm

    TOpticsForm f(nullptr);
    f.show();
    opticsType(f.FocalEdit, QStringLiteral("50"));
    opticsType(f.ApertureEdit, QStringLiteral("8"));
    opticsType(f.DistanceEdit, QStringLiteral("5000"));
    opticsType(f.ConfusionEdit, QStringLiteral("0.03"));
    f.CalculationBox->setCurrentIndex(0);
    // Baseline depth of field, the same numbers as in the road test, from which each reverse row
    // below must recover its input.
    QTest::mouseClick(f.FocusButton, Qt::LeftButton);
    ASSERT_NEAR(f.Values().MinFocus, 3389.4, 0.05);
    ASSERT_NEAR(f.Values().MaxFocus, 9527.4, 0.05);

    // A row of the calculation drop-down, the edit that row solves for, a wrong value put there
    // first, how to read the result, and the value it must give back.
    struct Reverse {
        int row;
        QLineEdit* edit;
        const char* wrong;
        std::function<double()> value;
        double expected;
    };
    const Reverse cases[] = {
        {1, f.ApertureEdit, "3", [&] { return f.Values().Aperture; }, 8.0},
        {2, f.FocalEdit, "20", [&] { return f.Interior().Focal; }, 50.0},
        {3, f.DistanceEdit, "1000", [&] { return f.Values().Distance; }, 5000.0},
        {4, f.ConfusionEdit, "0.1", [&] { return f.Values().CircleOfConfusion; }, 0.03},
    };
    // Each row overwrites its wrong entry with the value that yields the baseline near and far
    // limits; 0.1 % of the expected value is allowed.
    for (const Reverse& c : cases) {
        SCOPED_TRACE(c.row);
        f.CalculationBox->setCurrentIndex(c.row);
        opticsType(c.edit, QString::fromLatin1(c.wrong));
        QTest::mouseClick(f.FocusButton, Qt::LeftButton);
        EXPECT_NEAR(c.value(), c.expected, c.expected * 1e-3);
    }

    QTest::mouseClick(f.AngleButton, Qt::LeftButton);
    // Half of the 36 mm format width over the 50 mm focal length, doubled.
    EXPECT_NEAR(f.Values().HorAngle, 2.0 * std::atan(18.0 / 50.0), 1e-6);
    opticsType(f.KellEdit, QStringLiteral("2"));
    QTest::mouseClick(f.ResolutionButton, Qt::LeftButton);
    EXPECT_NEAR(f.Values().ImageResolution, 100.0, 1e-9);  // 1 / 2 / 0.005 mm
    // The parser takes the unit written after the number.
    opticsType(f.TimeEdit, QStringLiteral("0.01 s"));
    opticsType(f.SpeedEdit, QStringLiteral("10 m/s"));
    QTest::mouseClick(f.ExposureButton, Qt::LeftButton);
    // 0.01 s × 10 m/s = 0.1 m, which is 100 in the mm units set above.
    EXPECT_NEAR(f.Values().ObjectBlur, 100.0, 1e-9);  // 0.01 s at 10 m/s
    // Image blur is object blur × f/(s−f): 100 × 50 / 4950 ≈ 1.0101 mm.
    EXPECT_NEAR(f.Values().ImageBlur, 100.0 * 50.0 / (5000.0 - 50.0), 1e-6);
    EXPECT_FALSE(f.ImageBlurEdit->text().isEmpty());

    // A focus distance of 0 (read by the resolution button) keeps the image distance and the scale as
    // they were.
    const QString imageDistance = f.ImageDistanceEdit->text(), scale = f.ScaleEdit->text();
    // Zero is accepted as a distance; the test compares the image distance and scale texts with
    // those saved before it.
    opticsType(f.DistanceEdit, QStringLiteral("0"));
    QTest::mouseClick(f.ResolutionButton, Qt::LeftButton);
    EXPECT_EQ(f.Values().Distance, 0.0);
    EXPECT_FALSE(imageDistance.isEmpty());
    EXPECT_EQ(f.ImageDistanceEdit->text(), imageDistance);
    EXPECT_EQ(f.ScaleEdit->text(), scale);
}

// Each calculate button reads f and its own group (the resolution button the focus distance too): a
// bad entry in another group neither stops it nor is reported. OK reads every group.
TEST(OpticsDialog, EachButtonReadsItsOwnGroup)
{
    AppEnvironment environment;
    CurrentProject = std::make_unique<TProjectParameters>();
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    image->Orientation.Interior.Ck = -50.0;
    image->Orientation.Interior.FormatWidth = 36.0;
    image->Orientation.Interior.FormatHeight = 24.0;
    image->Orientation.Interior.Px = 0.005;
    CurrentImage = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);
    LayoutSettings.MetricUnitsObject = 1;  // mm

    TOpticsForm f(nullptr);
    f.show();
    DialogScript dialogs;
    opticsType(f.FocalEdit, QStringLiteral("50"));
    opticsType(f.ApertureEdit, QStringLiteral("8"));
    opticsType(f.DistanceEdit, QStringLiteral("5000"));
    opticsType(f.ConfusionEdit, QStringLiteral("0.03"));
    f.CalculationBox->setCurrentIndex(0);
    // The button under test, an edit of another group that is spoiled, a step typing the button's
    // own inputs, the result to read and its expected value.
    struct Case {
        const char* name;
        QPushButton* button;
        QLineEdit* bad;
        std::function<void()> type;
        std::function<double()> value;
        double expected;
    };
    const Case cases[] = {
        {"focus with a bad velocity", f.FocusButton, f.SpeedEdit, [] {}, [&] { return f.Values().MinFocus; }, 3389.4},
        {"angles with a bad aperture", f.AngleButton, f.ApertureEdit, [] {}, [&] { return f.Values().HorAngle; },
         2.0 * std::atan(18.0 / 50.0)},
        {"resolution with a bad exposure time", f.ResolutionButton, f.TimeEdit,
         [&] { opticsType(f.KellEdit, QStringLiteral("2")); },
         [&] { return f.Values().ImageResolution; }, 100.0},
        {"exposure with a bad format width", f.ExposureButton, f.WidthEdit,
         [&] {
             opticsType(f.TimeEdit, QStringLiteral("0.01 s"));
             opticsType(f.SpeedEdit, QStringLiteral("10 m/s"));
         },
         [&] { return f.Values().ObjectBlur; }, 100.0},
    };
    // Each case types its inputs, spoils the foreign edit, clicks and then restores the spoiled
    // text, so the next case starts from valid entries.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.type();
        const QString kept = c.bad->text();
        opticsType(c.bad, QStringLiteral("abc"));
        QTest::mouseClick(c.button, Qt::LeftButton);
        // 0.05 covers the one-decimal rounding of the focus value; the other results are exact.
        EXPECT_NEAR(c.value(), c.expected, 0.05);
        // An empty list means no message box, such as "Invalid input", was raised.
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
        opticsType(c.bad, kept);
    }
    // OK reads them all: a bad velocity keeps the dialog open with "Invalid input".
    opticsType(f.SpeedEdit, QStringLiteral("abc"));
    // Unlike the calculate buttons, OK reads the velocity too.
    QTest::mouseClick(f.OkButton, Qt::LeftButton);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Invalid input")});
}

// The diagram follows its sliders and switches, and its pop-up "Copy" puts it on the clipboard.
TEST(OpticsDialog, DiagramRedrawsAndCopies)
{
    AppEnvironment environment;
    CurrentProject = std::make_unique<TProjectParameters>();
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    image->Orientation.Interior.Ck = -50.0;
    image->Orientation.Interior.FormatWidth = 36.0;
    image->Orientation.Interior.FormatHeight = 24.0;
    image->Orientation.Interior.Px = 0.005;
    CurrentImage = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);

    TOpticsForm f(nullptr);
    f.show();
    // The diagram is found by its object name "Diagram".
    auto* diagram = f.findChild<QWidget*>(QStringLiteral("Diagram"));
    ASSERT_TRUE(diagram);
    QImage last = diagram->grab().toImage();
    // processEvents lets pending repaints happen before the grab; last is replaced each time, so
    // each check sees only the latest change.
    const auto changed = [&] {
        QApplication::processEvents();
        const QImage now = diagram->grab().toImage();
        const bool differs = now != last;
        last = now;
        return differs;
    };
    f.HorizontalZoom->setValue(3);
    EXPECT_TRUE(changed()) << "horizontal zoom";
    f.VerticalZoom->setValue(-4);
    EXPECT_TRUE(changed()) << "vertical zoom";
    f.CaptionBox->setChecked(false);
    EXPECT_TRUE(changed()) << "caption";
    f.HorizontalButton->setChecked(true);
    EXPECT_TRUE(changed()) << "direction";
    f.OffsetSpin->setValue(6.0);
    EXPECT_TRUE(changed()) << "offset";

    // Cleared so that an image left on the clipboard cannot pass the size check.
    QApplication::clipboard()->clear();
    QString offered;
    // A zero timer fires inside the pop-up's own event loop, since sending the context menu event
    // blocks while the menu is open; it takes the first action and presses Return. Without a
    // pop-up it returns and offered stays empty.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        offered = menu->actions().value(0)->text();
        menu->setActiveAction(menu->actions().value(0));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), diagram->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(diagram, &event);
    EXPECT_EQ(offered, QStringLiteral("Copy"));
    const QImage copied = QApplication::clipboard()->image();
    // The clipboard holds the picture in device pixels, the widget size times its device pixel
    // ratio.
    EXPECT_EQ(copied.size(), diagram->size() * diagram->devicePixelRatio());
}
