// Cameras > Optics on the demo project: the image's values loaded with defaults, the depth of field
// calculated, EXIF taken from the picture, a bad entry refused, and OK storing the values with the
// image and marking the project modified.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <cmath>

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

void opticsType(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
}

}  // namespace

TEST(OpticsRoad, DepthOfFieldExifAndOkStoreWithTheImage)
{
    AppEnvironment environment;
    RegisterOpticsForm();
    TempFolder folder;
    DialogScript dialogs;
    const QString demo = CopyDemoProject(folder);
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    ASSERT_TRUE(ShowAndOpenThroughMenu(form, dialogs, demo));
    ASSERT_GE(ProjectImages.Count(), 2);
    TImageRecord* first = ProjectImages.Object(0);
    TImageRecord* second = ProjectImages.Object(1);
    CurrentImage = first;
    // The second image's picture carries f/8, 35 mm, 1/125 s, ISO 200.
    ASSERT_TRUE(folder.write(QStringLiteral("exif.jpg"), JpegWithExif({1, 125, 80, 200, 35})));
    second->ImageFile = folder.file(QStringLiteral("exif.jpg"));
    LayoutSettings.MetricUnitsObject = 1;  // mm
    LayoutSettings.DecimalsObject = 1;
    LayoutSettings.DecimalsImage = 3;
    CurrentProject->Modified = false;
    first->OpticAperture = 0.0;

    QStringList messages;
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
        f->CalculationBox->setCurrentIndex(0);
        QTest::mouseClick(f->FocusButton, Qt::LeftButton);
        EXPECT_NEAR(f->Values().MinFocus, 3389.4, 0.05);
        EXPECT_EQ(f->NearEdit->text().section(QLatin1Char(' '), 0, 0), QStringLiteral("3389.4"));
        EXPECT_EQ(f->FarEdit->text().section(QLatin1Char(' '), 0, 0), QStringLiteral("9527.4"));
        if (qEnvironmentVariableIsSet("TEVO_SAVE_PICTURES"))
            f->grab().save(QStringLiteral("/tmp/optics_form.png"));

        // A bad entry: "Invalid input", the dialog stays open and nothing is stored.
        opticsType(f->ApertureEdit, QStringLiteral("abc"));
        QTest::mouseClick(f->OkButton, Qt::LeftButton);
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(first->OpticAperture, 0.0);
        opticsType(f->ApertureEdit, QStringLiteral("8"));

        // The other image: EXIF replaces time, aperture, ISO and focal length.
        f->ImageBox->setCurrentIndex(1);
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
        QTest::mouseClick(f->OkButton, Qt::LeftButton);
    });
    dialogs.Press(mrOK);  // "Invalid input"
    form.Command(QStringLiteral("Optik1"))->trigger();
    messages = dialogs.shown;

    EXPECT_TRUE(messages.join(QLatin1Char('|')).contains(QStringLiteral("Invalid input")));
    EXPECT_DOUBLE_EQ(second->OpticAperture, 8.0);
    EXPECT_DOUBLE_EQ(second->OpticShutterTime, 1.0 / 125.0);
    EXPECT_EQ(second->OpticASA, 200);
    EXPECT_EQ(first->OpticAperture, 0.0);  // only the chosen image takes the values
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(dialogs.pending(), 0);
}
