// The Monte Carlo of the coordinate transformation dialog: "Activate" turns Calculate into the
// simulation, whose means are shown; refused methods say so, unreadable inputs end silently, and
// Abort in the progress leaves the parameters and the protocol as they were.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "3DtransForm.h"
#include "AppTestSupport.h"
#include "Bodies.h"
#include "BodyFixtures.h"
#include "FrameRegistry.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TMainForm.h"
#include "TextFiles.h"
#include "TransformationDialogs.h"

namespace {

struct SimulationDialogFixture {
    explicit SimulationDialogFixture(int objectUnit = 1, bool onALine = false)
    {
        RegisterTransformationDialogs();
        CurrentProject = std::make_unique<TProjectParameters>();
        ReportFolder = folder.path() + QLatin1Char('/');
        LayoutSettings.MetricUnitsObject = objectUnit;
        LayoutSettings.DecimalsObject = 3;
        // The target is the source turned by 90 degrees about Z and shifted.
        if (onALine) {
            // Points on one line leave the turn about it open: no run can succeed.
            source = AddPointBody(QStringLiteral("Source"), {{1, 0, 0, 0}, {2, 100, 0, 0}, {3, 200, 0, 0}});
            AddPointBody(QStringLiteral("Target"), {{1, 10, 20, 30}, {2, 10, 120, 30}, {3, 10, 220, 30}});
        } else {
            source = AddPointBody(QStringLiteral("Source"), {{1, 0, 0, 0}, {2, 100, 0, 0}, {3, 0, 100, 0},
                                                             {4, 100, 100, 50}, {5, 50, 20, 10}});
            AddPointBody(QStringLiteral("Target"), {{1, 10, 20, 30}, {2, 10, 120, 30}, {3, -90, 20, 30},
                                                    {4, -90, 120, 80}, {5, -10, 70, 40}});
        }
        CurrentObject = source;
        host = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        std::unique_ptr<QDialog> made((*FindDialogFactory(QStringLiteral("TPhoto3DtransForm1")))(*host, host.get()));
        form.reset(qobject_cast<TPhoto3DtransForm1*>(made.release()));
        form->show();
        // The target chosen as a user does: the dialog opens with the source only.
        const int target = form->ComboBoxEx2->findText(QStringLiteral("Target"));
        form->ComboBoxEx2->setCurrentIndex(target);
        emit form->ComboBoxEx2->activated(target);
    }
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    TBodyRecord* source = nullptr;
    std::unique_ptr<TMainForm> host;
    std::unique_ptr<TPhoto3DtransForm1> form;
};

}  // namespace

TEST(TransformationSimulationDialog, ActivateSimulatesAndShowsTheMeans)
{
    SimulationDialogFixture f;
    ASSERT_TRUE(f.form);
    EXPECT_EQ(f.form->CountEdit->text(), QStringLiteral("500"));
    EXPECT_EQ(f.form->SigmaSourceEdit->text(), QStringLiteral("0.000 mm"));
    f.form->ComboBox1->setCurrentIndex(tmHelmert7);
    QTest::mouseClick(f.form->CalculateButton, Qt::LeftButton);
    const double single = f.form->State.TransformParameters.X0;
    EXPECT_NEAR(single, 10.0, 1e-6);

    f.form->ActivateBox->setChecked(true);
    f.form->CountEdit->setText(QStringLiteral("20"));
    f.form->State.TransformParameters = ExteriorOrientation{};
    QTest::mouseClick(f.form->CalculateButton, Qt::LeftButton);
    EXPECT_TRUE(f.dialogs.shown.isEmpty()) << f.dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_NEAR(f.form->State.TransformParameters.X0, single, 1e-9);
    EXPECT_NEAR(f.form->State.Sigma0, 0.0, 1e-12);
    EXPECT_TRUE(f.form->ResultEdits[0]->text().startsWith(QStringLiteral("10.0000")));
    EXPECT_EQ(f.folder.read(QStringLiteral("SimuTrans.txt")).count("\r\n"), 20 + 4);
    EXPECT_EQ(f.form->LastSimulation.Runs, 20);

    // 3-2-1 has no simulation; a count that is not a number ends without a word or a file.
    f.form->ComboBox1->setCurrentIndex(tm321);
    f.dialogs.Press(mrOK);
    QTest::mouseClick(f.form->CalculateButton, Qt::LeftButton);
    EXPECT_EQ(f.dialogs.shown, QStringList{QStringLiteral("Calculation error\n2016")});
    ASSERT_TRUE(QFile::remove(f.folder.file(QStringLiteral("SimuTrans.txt"))));
    f.form->ComboBox1->setCurrentIndex(tmHelmert7);
    f.form->CountEdit->setText(QStringLiteral("many"));
    EXPECT_EQ(f.form->Calculate(), 4002);
    EXPECT_EQ(f.dialogs.shown.size(), 1);
    EXPECT_FALSE(QFile::exists(f.folder.file(QStringLiteral("SimuTrans.txt"))));
}

TEST(TransformationSimulationDialog, AbortInTheProgressChangesNothing)
{
    SimulationDialogFixture f;
    ASSERT_TRUE(f.form);
    ASSERT_TRUE(f.folder.write(QStringLiteral("SimuTrans.txt"), "earlier"));
    f.form->ComboBox1->setCurrentIndex(tmHelmert7);
    f.form->ActivateBox->setChecked(true);
    f.form->CountEdit->setText(QStringLiteral("100000000"));
    f.form->SigmaSourceEdit->setText(QStringLiteral("0.1"));
    f.form->State.TransformParameters.X0 = 123.0;
    bool found = false;
    // The first look at the events during the runs presses Abort.
    QTimer::singleShot(0, f.form.get(), [&] {
        if (auto* progress = f.form->findChild<QProgressDialog*>(QStringLiteral("SimulationProgress"))) {
            found = true;
            progress->cancel();
        }
    });
    EXPECT_EQ(f.form->Calculate(), 1000);
    EXPECT_TRUE(found);
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
    EXPECT_EQ(f.form->State.TransformParameters.X0, 123.0);
    EXPECT_EQ(f.folder.read(QStringLiteral("SimuTrans.txt")), QByteArray("earlier"));
}

TEST(TransformationSimulationDialog, SigmasAreLengthsInTheUnitTheListsShow)
{
    // The lists show metres: a sigma typed as 0.002 is 2 mm of noise on every coordinate, not 0.002 mm.
    SimulationDialogFixture f(2);
    ASSERT_TRUE(f.form);
    EXPECT_EQ(f.form->SigmaSourceEdit->text(), QStringLiteral("0.000 m"));
    EXPECT_EQ(f.form->SigmaTargetEdit->text(), QStringLiteral("0.000 m"));
    f.form->ComboBox1->setCurrentIndex(tmHelmert7);
    f.form->ActivateBox->setChecked(true);
    f.form->CountEdit->setText(QStringLiteral("50"));
    f.form->SigmaSourceEdit->setText(QStringLiteral("0.002"));
    QTest::mouseClick(f.form->CalculateButton, Qt::LeftButton);
    EXPECT_TRUE(f.dialogs.shown.isEmpty()) << f.dialogs.shown.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(f.form->LastSimulation.Runs, 50);
    // 2 mm on five points 100 mm apart moves the shift by about a millimetre; 0.002 mm would not reach 0.01.
    EXPECT_GT(f.form->LastSimulation.StdDev[0], 0.1);
    EXPECT_LT(f.form->LastSimulation.StdDev[0], 10.0);

    // A unit typed with the value wins over the lists' unit.
    f.form->SigmaSourceEdit->setText(QStringLiteral("2 \u00b5m"));
    QTest::mouseClick(f.form->CalculateButton, Qt::LeftButton);
    ASSERT_EQ(f.form->LastSimulation.Runs, 50);
    EXPECT_LT(f.form->LastSimulation.StdDev[0], 0.01);
}

// A simulation in which every run fails shows the zero means, the scale too, and says so: OK would
// otherwise store the old parameters as if they were its result.
TEST(TransformationSimulationDialog, EveryRunFailingShowsTheZeroMeansAndSaysSo)
{
    SimulationDialogFixture f(1, true);
    ASSERT_TRUE(f.form);
    f.form->ComboBox1->setCurrentIndex(tmHelmert7);
    f.form->ActivateBox->setChecked(true);
    f.form->CountEdit->setText(QStringLiteral("5"));
    ExteriorOrientation old;
    old.X0 = 123.0;
    old.MeanScale = 2.0;
    f.form->State.TransformParameters = old;
    f.dialogs.Press(mrOK);
    QTest::mouseClick(f.form->CalculateButton, Qt::LeftButton);
    EXPECT_EQ(f.form->LastSimulation.Runs, 5);
    EXPECT_EQ(f.form->LastSimulation.Failed, 5);
    ASSERT_EQ(f.dialogs.shown.size(), 1);
    EXPECT_TRUE(f.dialogs.shown[0].startsWith(QStringLiteral("No run of the simulation succeeded")))
        << f.dialogs.shown[0].toStdString();
    EXPECT_EQ(f.form->State.TransformParameters.X0, 0.0);
    EXPECT_EQ(f.form->State.TransformParameters.MeanScale, 0.0);
    EXPECT_TRUE(f.form->ResultEdits[0]->text().startsWith(QStringLiteral("0.0000")))
        << f.form->ResultEdits[0]->text().toStdString();
}

// A negative count is refused with a range error before the protocol is touched; other unreadable
// counts end without a word.
TEST(TransformationSimulationDialog, NegativeCountEndsWithARangeError)
{
    SimulationDialogFixture f;
    ASSERT_TRUE(f.form);
    ASSERT_TRUE(f.folder.write(QStringLiteral("SimuTrans.txt"), "earlier"));
    f.form->ComboBox1->setCurrentIndex(tmHelmert7);
    f.form->ActivateBox->setChecked(true);
    f.form->CountEdit->setText(QStringLiteral("-3"));
    f.dialogs.Press(mrOK);
    EXPECT_EQ(f.form->Calculate(), 4002);
    ASSERT_EQ(f.dialogs.shown.size(), 1);
    EXPECT_TRUE(f.dialogs.shown[0].startsWith(QStringLiteral("Range check error"))) << f.dialogs.shown[0].toStdString();
    EXPECT_EQ(f.folder.read(QStringLiteral("SimuTrans.txt")), QByteArray("earlier"));
}
