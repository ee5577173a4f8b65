// Simulation > Resection on the demo project: noise off gives the image's own orientation with sigma
// and span 0 and a log in the project folder; Esc aborts a long run (Calculate and Close disabled
// while it runs); DLT on five points fails with 2003; the project is left as it was.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "ResectionSimulationForm.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TMainForm.h"
#include "Units.h"

TEST(SimuResectRoad, NoiseOffGivesTheNominalPoseAndAbortsOrFailuresLeaveTheProjectAlone)
{
    DemoRoad road([] { RegisterSimuResectForm(); });
    ASSERT_TRUE(road.opened && road.control);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    const TempFolder& folder = road.folder;
    TImageRecord* image = nullptr;
    ASSERT_NO_FATAL_FAILURE(ResectAndMakeCurrent(road, 2, image));
    const ExteriorOrientation before = image->Orientation.Exterior;
    const int pointsBefore = image->ImagePoints->Count;

    bool disabledWhileRunning = false;
    int abortStatus = 0, dltStatus = 0;
    QString abortLabel, dltLabel;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TSimuResectForm*>(&dialog);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Simulation resection"));
        EXPECT_EQ(f->ImageBox->currentText(), QStringLiteral("2"));
        EXPECT_EQ(f->ObjectBox->currentText(), QStringLiteral("Control points"));
        EXPECT_EQ(f->CheckedNumbers().size(), 8u);
        // A click on the number column sorts the points upwards, the next one downwards.
        {
            const std::vector<int> numbers = f->CheckedNumbers();
            QHeaderView* header = f->PointList->horizontalHeader();
            const auto clickNumbers = [&] {
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
                return f->PointList->model()->index(0, 0).data().toInt();
            };
            EXPECT_EQ(clickNumbers(), *std::min_element(numbers.begin(), numbers.end()));
            EXPECT_EQ(clickNumbers(), *std::max_element(numbers.begin(), numbers.end()));
            EXPECT_EQ(f->CheckedNumbers().size(), 8u);
        }
        EXPECT_TRUE(f->NominalButton->isChecked());
        EXPECT_EQ(f->LogEdit->text(), QStringLiteral("simuresect.txt"));

        // Noise off: the image's own orientation in every run.
        f->ObjectNoiseBox->setChecked(false);
        f->ImageNoiseBox->setChecked(false);
        f->CountEdit->setText(QStringLiteral("50"));
        f->LogBox->setChecked(true);
        QTest::mouseClick(f->CalculateButton, Qt::LeftButton);
        EXPECT_TRUE(f->ErrorLabel->text().isEmpty());
        const double unit = GetUnitFactor(LengthFamily, LayoutSettings.MetricUnitsObject, 0.0);
        EXPECT_NEAR(EditValue(f->MeanEdits[0]) * unit, before.X0, 1e-2);
        EXPECT_NEAR(EditValue(f->MeanEdits[2]) * unit, before.Z0, 1e-2);
        for (int k = 0; k < 6; ++k) {
            EXPECT_NEAR(EditValue(f->SigmaEdits[size_t(k)]), 0.0, 1e-6) << k;
            EXPECT_NEAR(EditValue(f->SpanEdits[size_t(k)]), 0.0, 1e-6) << k;
        }
        EXPECT_EQ(f->RunLabel->text(), QStringLiteral("50/50"));
        QStringList lines = ReadLines(ProtocolFileName(QStringLiteral("simuresect.txt")));
        lines.removeAll(QString());
        EXPECT_EQ(lines.size(), 200);

        // A long noisy run, aborted with Esc.
        f->ImageNoiseBox->setChecked(true);
        f->ImageSigmaEdits[0]->setText(QStringLiteral("0.001"));
        f->ImageSigmaEdits[1]->setText(QStringLiteral("0.001"));
        f->CountEdit->setText(QStringLiteral("20000"));
        f->LogBox->setChecked(false);
        QTimer::singleShot(0, f, [&] {
            disabledWhileRunning = !f->CalculateButton->isEnabled() && !f->CloseButton->isEnabled();
            if (auto* progress = f->findChild<QProgressDialog*>(QStringLiteral("SimulationProgress")))
                QTest::keyClick(progress, Qt::Key_Escape);
        });
        abortStatus = f->RechnenButtonClick();
        abortLabel = f->ErrorLabel->text();
        EXPECT_TRUE(f->CalculateButton->isEnabled());
        EXPECT_TRUE(f->CloseButton->isEnabled());

        // DLT on five points: too few.
        f->DltButton->setChecked(true);
        for (int row = 0; row < 3; ++row)
            f->SetPointChecked(row, false);
        EXPECT_EQ(f->CheckedNumbers().size(), 5u);
        f->CountEdit->setText(QStringLiteral("10"));
        dltStatus = f->RechnenButtonClick();
        dltLabel = f->ErrorLabel->text();
        QTest::mouseClick(f->CloseButton, Qt::LeftButton);
    });
    dialogs.Press(mrOK);
    form.Command(QStringLiteral("SimulationRueckwaertsschnitt1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(disabledWhileRunning);
    EXPECT_EQ(abortStatus, 1000);
    EXPECT_EQ(abortLabel, QStringLiteral("Error = 1000"));
    EXPECT_EQ(dltStatus, 2003);
    EXPECT_EQ(dltLabel, QStringLiteral("Error = 2003"));
    EXPECT_TRUE(dialogs.shown.join(QLatin1Char('\n'))
                    .contains(QStringLiteral("Transformation can not be computed, error: 2003")));

    // The project as it was.
    EXPECT_DOUBLE_EQ(image->Orientation.Exterior.X0, before.X0);
    EXPECT_DOUBLE_EQ(image->Orientation.Exterior.Kappa, before.Kappa);
    EXPECT_EQ(image->ImagePoints->Count, pointsBefore);
    EXPECT_FALSE(CurrentProject->Modified);
}

// The main window makes the active image window's image current whenever it is activated again (as
// when the simulation's progress window closes); the dialog still computes on the image of its box,
// and takes its nominal orientation from that same image.
TEST(SimuResectRoad, ComputesOnTheImageOfItsBoxWhenAnotherImageWindowBecomesActive)
{
    DemoResectedRoad road([] { RegisterSimuResectForm(); });
    ASSERT_TRUE(road.ready);
    TMainForm& form = *road.form;
    TImageRecord* first = GetImageRecord(ProjectImages, 1);
    TImageRecord* second = GetImageRecord(ProjectImages, 2);
    ASSERT_TRUE(first && second);
    form.ShowImageWindow(first);
    TImageWindowManager* manager = ImageWindowManager();
    ASSERT_TRUE(manager && manager->Area());
    QMdiSubWindow* firstWindow = manager->Area()->activeSubWindow();
    ASSERT_TRUE(firstWindow);
    ASSERT_EQ(CurrentImage, first);
    // Image 2 chosen in the project tree, image 1's window still the active one.
    CurrentImage = second;
    CurrentObject = road.control;
    form.UpdateMenuState();
    const auto reactivateFirst = [&] {
        manager->Area()->setActiveSubWindow(nullptr);
        manager->Area()->setActiveSubWindow(firstWindow);
    };
    const ExteriorOrientation nominal = second->Orientation.Exterior;

    road.dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TSimuResectForm*>(&dialog);
        ASSERT_TRUE(f);
        ASSERT_EQ(f->ImageBox->currentText(), QStringLiteral("2"));
        f->ObjectNoiseBox->setChecked(false);
        f->ImageNoiseBox->setChecked(false);
        f->InteriorNoiseBox->setChecked(false);
        f->CountEdit->setText(QStringLiteral("20"));
        const double unit = GetUnitFactor(LengthFamily, LayoutSettings.MetricUnitsObject, 0.0);
        const auto expectImageTwo = [&](const char* when) {
            SCOPED_TRACE(when);
            EXPECT_TRUE(f->ErrorLabel->text().isEmpty());
            EXPECT_NEAR(EditValue(f->MeanEdits[0]) * unit, nominal.X0, 1e-2);
            EXPECT_NEAR(EditValue(f->MeanEdits[1]) * unit, nominal.Y0, 1e-2);
            EXPECT_NEAR(EditValue(f->MeanEdits[2]) * unit, nominal.Z0, 1e-2);
            for (int k = 0; k < 6; ++k) {
                EXPECT_NEAR(EditValue(f->SigmaEdits[size_t(k)]), 0.0, 1e-6) << k;
                EXPECT_NEAR(EditValue(f->SpanEdits[size_t(k)]), 0.0, 1e-6) << k;
            }
        };
        // Image 1's window becomes active while the runs are made.
        QTimer::singleShot(0, f, reactivateFirst);
        EXPECT_EQ(f->RechnenButtonClick(), 0);
        expectImageTwo("window activated during the runs");
        // And once more before the next Calculate: the box still says 2.
        reactivateFirst();
        EXPECT_EQ(f->ImageBox->currentText(), QStringLiteral("2"));
        EXPECT_EQ(f->RechnenButtonClick(), 0);
        expectImageTwo("window activated before the runs");
        QTest::mouseClick(f->CloseButton, Qt::LeftButton);
    });
    form.Command(QStringLiteral("SimulationRueckwaertsschnitt1"))->trigger();
    EXPECT_EQ(road.dialogs.pending(), 0);
}

// A reference object without a point list (a new object, or one with only a cloud) has no usable
// points: Calculate says 2003 as for too few points, instead of doing nothing.
TEST(SimuResectRoad, AReferenceWithoutAPointListSays2003)
{
    DemoRoad road([] { RegisterSimuResectForm(); });
    ASSERT_TRUE(road.opened && road.control);
    TImageRecord* image = nullptr;
    ASSERT_NO_FATAL_FAILURE(ResectAndMakeCurrent(road, 2, image));
    TBodyRecord* empty = ProjectObjects.NewBody(QStringLiteral("Empty"));
    ASSERT_TRUE(empty);
    ASSERT_FALSE(empty->Points);
    int status = 0;
    QString label;
    road.dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TSimuResectForm*>(&dialog);
        ASSERT_TRUE(f);
        f->ObjectBox->setCurrentIndex(f->ObjectBox->findText(QStringLiteral("Empty")));
        ASSERT_EQ(f->ObjectBox->currentText(), QStringLiteral("Empty"));
        f->CountEdit->setText(QStringLiteral("10"));
        status = f->RechnenButtonClick();
        label = f->ErrorLabel->text();
        QTest::mouseClick(f->CloseButton, Qt::LeftButton);
    });
    road.dialogs.Press(mrOK);
    road.form->Command(QStringLiteral("SimulationRueckwaertsschnitt1"))->trigger();
    EXPECT_EQ(road.dialogs.pending(), 0);
    EXPECT_EQ(status, 2003);
    EXPECT_EQ(label, QStringLiteral("Error = 2003"));
    EXPECT_TRUE(road.dialogs.shown.contains(QStringLiteral("Transformation can not be computed, error: 2003")))
        << road.dialogs.shown.join(QLatin1Char('|')).toStdString();
}

// A log name typed in place of the proposed one, under which a file lies, is asked about before a run
// writes it: Return keeps the file and calculates nothing (the status bar says so), Yes writes it and
// later runs ask no more. The proposed name is rewritten by every run, as every protocol.
TEST(SimuResectRoad, ATypedLogNameOfAnExistingFileIsAskedAboutBeforeItIsWritten)
{
    DemoRoad road([] { RegisterSimuResectForm(); });
    ASSERT_TRUE(road.opened && road.control);
    TImageRecord* image = nullptr;
    ASSERT_NO_FATAL_FAILURE(ResectAndMakeCurrent(road, 2, image));
    // Where the protocols go (for the demo, a sample, the user's folder).
    const auto read = [](const char* name) {
        QFile file(ProtocolFileName(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (const auto& [name, bytes] : {std::pair{"simuresect.txt", "an earlier run\n"}, std::pair{"mine.txt", "mine\n"}}) {
        QFile file(ProtocolFileName(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList runs;  // the run counter after each Calculate
    QByteArray afterNo;
    QString statusAfterNo;
    road.dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TSimuResectForm*>(&dialog);
        ASSERT_TRUE(f);
        f->ObjectNoiseBox->setChecked(false);
        f->ImageNoiseBox->setChecked(false);
        f->CountEdit->setText(QStringLiteral("5"));
        f->LogBox->setChecked(true);
        const auto calculate = [&] {
            f->RunLabel->clear();
            QTest::mouseClick(f->CalculateButton, Qt::LeftButton);
            runs << f->RunLabel->text();
        };
        calculate();  // the proposed name
        f->LogEdit->setText(QStringLiteral("mine.txt"));
        calculate();  // Return at the question
        afterNo = read("mine.txt");
        statusAfterNo = road.form->StatusText(2);
        calculate();  // Yes
        calculate();  // asked no more
    });
    road.dialogs.Key(Qt::Key_Return).Press(mrYes);
    road.form->Command(QStringLiteral("SimulationRueckwaertsschnitt1"))->trigger();
    EXPECT_EQ(road.dialogs.pending(), 0);
    EXPECT_EQ(road.dialogs.shown.filter(QStringLiteral("already exists")),
              (QStringList(2, QStringLiteral("mine.txt already exists.\nDo you want to replace it?"))));
    ASSERT_EQ(runs.size(), 4);
    EXPECT_TRUE(runs[1].isEmpty()) << "nothing was calculated after No";
    EXPECT_FALSE(runs[2].isEmpty());
    EXPECT_EQ(afterNo, "mine\n");
    EXPECT_EQ(statusAfterNo, QStringLiteral("Not calculated: mine.txt was kept"));
    EXPECT_NE(read("mine.txt"), "mine\n");
    EXPECT_NE(read("simuresect.txt"), "an earlier run\n");
}
