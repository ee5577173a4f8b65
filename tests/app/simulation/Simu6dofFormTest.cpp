// Simulation > 6DOF on the demo project: the control points as reference, the new points as locator
// moved by a nominal pose; without noise the pose comes back with sigma 0, "Resection only" with pose 0
// gives the identity, Calculate replaces the image points and marks the project modified, and a
// locator of three points fails with 2003, the image holding the points simulated for it.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "Settings.h"
#include "SixDofSimulationForm.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "TMainForm.h"
#include "Units.h"

TEST(Simu6dofRoad, NominalPoseComesBackAndCalculateReplacesTheImagePoints)
{
    DemoRoad road([] { RegisterSimu6dofForm(); });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    TBodyRecord* control = nullptr;
    TBodyRecord* probe = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), control), 0);
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("New points"), probe), 0);
    probe->Points->Points.back().PointCode = 1;  // the probing tip
    TBodyRecord* few = ProjectObjects.NewBody(QStringLiteral("Few"));
    ASSERT_TRUE(few);
    few->Points = std::make_unique<TCoordinateListXYZ>(few);
    for (int i = 0; i < 3; ++i)
        AddPointXYZ(*few->Points, probe->Points->Points[size_t(i)]);
    TImageRecord* image = nullptr;
    ASSERT_NO_FATAL_FAILURE(ResectAndMakeCurrent(road, 1, image));
    const double unit = GetUnitFactor(LengthFamily, LayoutSettings.MetricUnitsObject, 0.0);
    const double shift = 0.01;  // in the object unit

    bool modifiedAfterCalculate = false;
    bool modifiedAfterFailure = false;
    int projected = 0, failedStatus = 0, pointsAfterFailure = -1;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TSimu6dofForm*>(&dialog);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Simulation 6DOF"));
        EXPECT_EQ(f->ReferenceImageBox->currentText(), QStringLiteral("Control points"));
        EXPECT_EQ(f->LogEdit->text(), QStringLiteral("simu6dof.txt"));
        f->LocatorImageBox->setCurrentIndex(f->LocatorImageBox->findText(QStringLiteral("New points")));
        ASSERT_EQ(f->TipBox->count(), 1);  // only the point with a code
        EXPECT_EQ(f->TipBox->itemText(0), QString::number(probe->Points->Points.back().PointNumber));
        f->TipBox->setCurrentIndex(0);
        EXPECT_FALSE(f->TipLabels[0]->text().isEmpty());
        f->ReferenceObjectNoise->setChecked(false);
        f->LocatorObjectNoise->setChecked(false);
        f->ReferenceImageNoise->setChecked(false);
        f->LocatorImageNoise->setChecked(false);
        f->NominalEdits[0]->setText(QString::number(shift));
        f->NominalEdits[5]->setText(QStringLiteral("0"));
        f->CountEdit->setText(QStringLiteral("20"));
        QTest::mouseClick(f->CalculateButton, Qt::LeftButton);
        modifiedAfterCalculate = CurrentProject->Modified;
        projected = image->ImagePoints->Count;
        EXPECT_NEAR(EditValue(f->MeanEdits[0]), shift, 1e-6);
        for (int k = 1; k < 6; ++k)
            EXPECT_NEAR(EditValue(f->MeanEdits[size_t(k)]), 0.0, 1e-6) << k;
        for (int k = 0; k < 6; ++k) {
            EXPECT_NEAR(EditValue(f->SigmaEdits[size_t(k)]), 0.0, 1e-6) << k;
            EXPECT_NEAR(EditValue(f->SpanEdits[size_t(k)]), 0.0, 1e-6) << k;
        }
        const ObjectPointRecord& tip = probe->Points->Points.back();
        EXPECT_NEAR(EditValue(f->TipMeanEdits[0]) * unit, tip.X + shift * unit, 1e-3);
        EXPECT_NEAR(EditValue(f->TipMeanEdits[2]) * unit, tip.Z, 1e-3);

        // Resection only with pose 0: the identity.
        f->ResectionOnlyBox->setChecked(true);
        EXPECT_FALSE(f->LocatorImageBox->isEnabled());
        EXPECT_FALSE(f->NominalEdits[0]->isEnabled());
        f->NominalEdits[0]->setText(QStringLiteral("0"));
        EXPECT_EQ(f->RechnenButtonClick(), 0);
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(EditValue(f->MeanEdits[size_t(k)]), 0.0, 1e-6) << k;

        // A locator of three points.
        f->ResectionOnlyBox->setChecked(false);
        f->LocatorImageBox->setCurrentIndex(f->LocatorImageBox->findText(QStringLiteral("Few")));
        CurrentProject->Modified = false;
        failedStatus = f->RechnenButtonClick();
        pointsAfterFailure = image->ImagePoints->Count;
        modifiedAfterFailure = CurrentProject->Modified;
        EXPECT_EQ(f->ErrorLabel->text(), QStringLiteral("Error = 2003"));
        QTest::mouseClick(f->CloseButton, Qt::LeftButton);
    });
    dialogs.Press(mrOK);
    form.Command(QStringLiteral("Simulation6DOF1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(modifiedAfterCalculate);
    EXPECT_EQ(projected, control->Points->Count + probe->Points->Count);
    EXPECT_EQ(failedStatus, 2003);
    EXPECT_EQ(pointsAfterFailure, control->Points->Count + few->Points->Count);
    EXPECT_TRUE(modifiedAfterFailure);
    EXPECT_TRUE(dialogs.shown.join(QLatin1Char('\n'))
                    .contains(QStringLiteral("Transformation can not be computed, error: 2003")));
}

// With "Resection only" the locator for image coordinates is the reference object, also after another
// reference is chosen: the probing tip offered and shown is that object's point, the one Calculate uses.
TEST(Simu6dofForm, ResectionOnlyShowsTheTipOfTheChosenReference)
{
    AppEnvironment environment;
    const struct {
        const char* name;
        double x;
    } objects[] = {{"A", 1.0}, {"B", 2.0}};
    for (const auto& o : objects) {
        TBodyRecord* body = ProjectObjects.NewBody(QLatin1String(o.name));
        ASSERT_TRUE(body);
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
        ObjectPointRecord target, tip;
        SetObjectPoint(1, target, 0.0, 0.0, 0.0);
        SetObjectPoint(900, tip, o.x, 0.5, -0.25);
        tip.PointCode = 1;
        AddPointXYZ(*body->Points, target);
        AddPointXYZ(*body->Points, tip);
    }
    TSimu6dofForm f(nullptr);
    f.ReferenceImageBox->setCurrentIndex(f.ReferenceImageBox->findText(QStringLiteral("A")));
    f.ResectionOnlyBox->setChecked(true);
    f.ReferenceImageBox->setCurrentIndex(f.ReferenceImageBox->findText(QStringLiteral("B")));
    EXPECT_EQ(f.LocatorImageBox->currentText(), QStringLiteral("B"));
    ASSERT_EQ(f.TipBox->count(), 1);
    f.TipBox->setCurrentIndex(0);
    EXPECT_EQ(f.TipLabels[0]->text(), FormatValueUnit(2.0, LengthFamily, LayoutSettings.MetricUnitsObject, 0,
                                                      LayoutSettings.DecimalsObject, false));
}

// An object without a point list (a new object, or one with only a cloud), chosen in any of the four
// lists, has no usable points: Calculate says 2003 and shows no pose, where it did nothing for image
// coordinates and quietly used the image-coordinate object for object coordinates.
TEST(Simu6dofRoad, AnObjectWithoutAPointListSays2003)
{
    DemoRoad road([] { RegisterSimu6dofForm(); });
    ASSERT_TRUE(road.opened);
    TImageRecord* image = nullptr;
    ASSERT_NO_FATAL_FAILURE(ResectAndMakeCurrent(road, 1, image));
    TBodyRecord* empty = ProjectObjects.NewBody(QStringLiteral("Empty"));
    ASSERT_TRUE(empty);
    ASSERT_FALSE(empty->Points);
    road.dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TSimu6dofForm*>(&dialog);
        ASSERT_TRUE(f);
        QComboBox* const boxes[] = {f->ReferenceImageBox, f->LocatorImageBox, f->ReferenceObjectBox,
                                    f->LocatorObjectBox};
        for (QComboBox* box : boxes) {
            SCOPED_TRACE(box->objectName().toStdString() + " " + std::to_string(box->count()));
            f->ReferenceImageBox->setCurrentIndex(f->ReferenceImageBox->findText(QStringLiteral("Control points")));
            f->LocatorImageBox->setCurrentIndex(f->LocatorImageBox->findText(QStringLiteral("New points")));
            f->ReferenceObjectBox->setCurrentIndex(0);
            f->LocatorObjectBox->setCurrentIndex(0);
            box->setCurrentIndex(box->findText(QStringLiteral("Empty")));
            ASSERT_EQ(box->currentText(), QStringLiteral("Empty"));
            f->CountEdit->setText(QStringLiteral("5"));
            f->MeanEdits[0]->clear();
            f->ErrorLabel->clear();
            EXPECT_EQ(f->RechnenButtonClick(), 2003);
            EXPECT_EQ(f->ErrorLabel->text(), QStringLiteral("Error = 2003"));
            EXPECT_TRUE(f->MeanEdits[0]->text().isEmpty());
        }
        QTest::mouseClick(f->CloseButton, Qt::LeftButton);
    });
    for (int i = 0; i < 4; ++i)
        road.dialogs.Press(mrOK);
    road.form->Command(QStringLiteral("Simulation6DOF1"))->trigger();
    EXPECT_EQ(road.dialogs.pending(), 0);
    EXPECT_EQ(road.dialogs.shown.count(QStringLiteral("Transformation can not be computed, error: 2003")), 4)
        << road.dialogs.shown.join(QLatin1Char('|')).toStdString();
}

// A log name typed in place of "simu6dof.txt", under which a file lies, is asked about before the run:
// Return keeps the file and runs nothing (the image's points stay); Yes runs and writes it.
TEST(Simu6dofRoad, ATypedLogNameOfAnExistingFileIsAskedAboutBeforeTheRun)
{
    DemoRoad road([] { RegisterSimu6dofForm(); });
    ASSERT_TRUE(road.opened);
    TImageRecord* image = nullptr;
    ASSERT_NO_FATAL_FAILURE(ResectAndMakeCurrent(road, 1, image));
    const QString log = ProtocolFileName(QStringLiteral("mine.txt"));
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("mine\n");
    }
    const auto contents = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    CurrentProject->Modified = false;
    bool modifiedAfterNo = true;
    QByteArray afterNo;
    road.dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TSimu6dofForm*>(&dialog);
        ASSERT_TRUE(f);
        f->LocatorImageBox->setCurrentIndex(f->LocatorImageBox->findText(QStringLiteral("New points")));
        f->CountEdit->setText(QStringLiteral("5"));
        f->LogBox->setChecked(true);
        f->LogEdit->setText(QStringLiteral("mine.txt"));
        EXPECT_EQ(f->RechnenButtonClick(), 0);  // Return at the question
        modifiedAfterNo = CurrentProject->Modified;
        afterNo = contents();
        f->RechnenButtonClick();  // Yes
        QTest::mouseClick(f->CloseButton, Qt::LeftButton);
    });
    road.dialogs.Key(Qt::Key_Return).Press(mrYes);
    road.form->Command(QStringLiteral("Simulation6DOF1"))->trigger();
    EXPECT_EQ(road.dialogs.shown.filter(QStringLiteral("already exists")),
              (QStringList(2, QStringLiteral("mine.txt already exists.\nDo you want to replace it?"))));
    EXPECT_EQ(afterNo, "mine\n");
    EXPECT_FALSE(modifiedAfterNo) << "nothing ran: the image's points stay";
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_NE(contents(), "mine\n");
}
