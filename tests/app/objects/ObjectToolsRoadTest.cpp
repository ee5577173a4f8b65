// The object calculations and the bundle adjustment's input on a copy of the demo project through
// the main window: the distance of control points 1 and 2, their centroid saved, the plane of 1-4
// saved into "Plane"; the input text of the four resected images saved and handed to the program.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "AxOriInputForm.h"
#include "Bodies.h"
#include "CommandFramework.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "ObjectCalculationForm.h"
#include "ObjectToolDialogs.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TextFiles.h"
#include "TMainForm.h"

namespace {

// The constructor registers the dialogs, copies the demo project into the temporary folder and
// opens it through the main window's menu; opened and control record whether that worked and are
// checked by each test before use.
struct ObjectToolsDemo {
    ObjectToolsDemo()
    {
        RegisterObjectToolDialogs();
        demo = CopyDemoProject(folder);
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        opened = ShowAndOpenThroughMenu(*form, dialogs, demo);
        // GetBody looks up "Control points" by name; control starts as null, so the tests'
        // ASSERT_TRUE on it catches a lookup that set nothing.
        ProjectObjects.GetBody(QStringLiteral("Control points"), control);
    }
    // The starter is reset because the bundle test installs a lambda that captures its local
    // launches vector by reference.
    ~ObjectToolsDemo() { SetAdjustmentStarter({}); }

    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    QString demo;
    std::unique_ptr<TMainForm> form;
    bool opened = false;
    TBodyRecord* control = nullptr;
};

// The selection is cleared first, so afterwards exactly the given numbers are selected.
void objectToolsSelectRows(TObjectCalculationForm& f, const QList<int>& numbers)
{
    f.ListView3->clearSelection();
    f.SelectNumbers(numbers);
}

}  // namespace

TEST(ObjectToolsRoad, DistanceCentroidAndPlaneOfTheControlPoints)
{
    ObjectToolsDemo w;
    ASSERT_TRUE(w.opened);
    ASSERT_TRUE(w.control);
    CurrentObject = w.control;
    // Millimetres with three decimals give "2000.000" for the distance below.
    LayoutSettings.MetricUnitsObject = 1;  // mm
    LayoutSettings.DecimalsObject = 3;
    QAction* command = w.form->Command(QStringLiteral("ObjekteBerechnungen1"));
    ASSERT_TRUE(command);
    // The menu state is updated first, so visibility and enabling reflect the opened project.
    w.form->UpdateMenuState();
    ASSERT_TRUE(command->isVisible());
    ASSERT_TRUE(command->isEnabled());
    // Modified is cleared here, so the true checked at the end can only come from the saves in the
    // dialog.
    CurrentProject->Modified = false;

    QString distance, distanceX, counter;
    bool distanceEnabled = false, threeRowsEnabled = true;
    w.dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TObjectCalculationForm*>(&dialog);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Object point calculations"));
        EXPECT_EQ(f->ObjectCombo->currentText(), QStringLiteral("Control points"));
        ASSERT_EQ(f->RowCount(), 8);

        // Distance of 1 and 2: offered for exactly two rows.
        f->ListBox1->setCurrentRow(ocDistance);
        // The distance is offered only for two rows: with three selected, Calculate is disabled,
        // and the counter then reads "2/8".
        objectToolsSelectRows(*f, {1, 2, 3});
        threeRowsEnabled = f->CalculateButton->isEnabled();
        objectToolsSelectRows(*f, {1, 2});
        counter = f->CounterLabel->text();
        distanceEnabled = f->CalculateButton->isEnabled();
        QTest::mouseClick(f->CalculateButton, Qt::LeftButton);
        distance = f->ValueEdit->text();
        // The distance of 2000 equals its X part, while the centroid is X 1000 and Y 0, so points
        // 1 and 2 sit at X 0 and 2000 on Y 0.
        distanceX = f->ResultEdits[1]->text();

        // Their centroid, saved under the first free number.
        f->ListBox1->setCurrentRow(ocCentroid);
        // The centroid uses the same two selected rows; 9 is the first number after the eight
        // control points, and Save puts the new point into the control points.
        QTest::mouseClick(f->CalculateButton, Qt::LeftButton);
        EXPECT_EQ(f->ResultEdits[0]->text(), QStringLiteral("9"));
        QTest::mouseClick(f->SaveButton, Qt::LeftButton);

        // The plane of 1 to 4 into a new object "Plane".
        f->ListBox1->setCurrentRow(ocPlane);
        objectToolsSelectRows(*f, {1, 2, 3, 4});
        QTest::mouseClick(f->CalculateButton, Qt::LeftButton);
        EXPECT_FALSE(f->DEdit->isHidden());
        // A name typed into the output combo makes Save create the new object "Plane", and the
        // object combo then switches to it.
        f->OutputCombo->setEditText(QStringLiteral("Plane"));
        QTest::mouseClick(f->SaveButton, Qt::LeftButton);
        EXPECT_EQ(f->ObjectCombo->currentText(), QStringLiteral("Plane"));
        QTest::mouseClick(f->CloseButton, Qt::LeftButton);
    });
    // Triggering the command runs the dialog modally, and the script above runs inside it.
    command->trigger();
    EXPECT_EQ(w.dialogs.pending(), 0);
    EXPECT_FALSE(threeRowsEnabled);
    EXPECT_TRUE(distanceEnabled);
    EXPECT_EQ(counter, QStringLiteral("2/8"));
    EXPECT_EQ(distance, QStringLiteral("2000.000"));
    EXPECT_EQ(distanceX, QStringLiteral("2000.00000"));

    ObjectPointRecord centroid;
    ASSERT_GE(FindPointXYZ(*w.control->Points, 9, centroid), 0);
    EXPECT_DOUBLE_EQ(centroid.X, 1000.0);
    EXPECT_DOUBLE_EQ(centroid.Y, 0.0);
    TBodyRecord* plane = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Plane"), plane), 0);
    EXPECT_EQ(plane->BodyType, 2);
    ASSERT_TRUE(plane->Points);
    EXPECT_EQ(plane->Points->Count, 4);
    // Points 1 to 4 lie in Z = 0: the normal is the Z axis and the offsets vanish.
    EXPECT_NEAR(std::abs(plane->BodyTypeParameters[2]), 1.0, 1e-9);
    for (const ObjectPointRecord& p : plane->Points->Points)
        EXPECT_NEAR(p.SZ, 0.0, 1e-9);
    EXPECT_TRUE(CurrentProject->Modified);
    // After the dialog closes, CommandMode is back to 0.
    EXPECT_EQ(CommandMode, 0);
}

TEST(ObjectToolsRoad, BundleTextOfTheFourImagesSavedAndHandedToTheProgram)
{
    ObjectToolsDemo w;
    ASSERT_TRUE(w.opened);
    ASSERT_TRUE(w.control);
    ASSERT_EQ(ProjectImages.Count(), 4);
    for (int i = 0; i < 4; ++i)
        ResectOnControlPoints(*ProjectImages.Object(i), *w.control);
    CurrentObject = w.control;
    // The stored input file name is cleared, so the first Adjustment has no file to pass.
    AxOriInputFileName().clear();
    const QString program = w.folder.file(QStringLiteral("adjust.sh"));
    ASSERT_TRUE(w.folder.write(QStringLiteral("adjust.sh"), "#!/bin/sh\n"));
    // The script is marked executable for its owner before it is stored as the adjustment program.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    StoreAdjustmentProgram(program);
    std::vector<TAdjustmentLaunch> launches;
    // The starter records each launch and reports success in place of running the program.
    SetAdjustmentStarter([&](const TAdjustmentLaunch& launch) {
        launches.push_back(launch);
        return true;
    });
    QAction* command = w.form->Command(QStringLiteral("Eingabedaten1"));
    ASSERT_TRUE(command);
    w.form->UpdateMenuState();
    ASSERT_TRUE(command->isVisible());

    const QString saved = w.folder.file(QStringLiteral("bundle.axo"));
    QStringList text;
    w.dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TAxOriInputForm*>(&dialog);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Ax.Ori Input"));
        EXPECT_EQ(TAxOriInputForm::RowCount(f->CheckListBox1), 4);
        EXPECT_EQ(TAxOriInputForm::RowCount(f->CheckListBox3), 8);
        // Before any save "Adjustment" starts the program without an input file.
        QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
        TAxOriInputForm::SetTicked(f->CheckListBox2, 0, true);
        QTest::mouseClick(f->SpeedButton1, Qt::LeftButton);
        text = f->Memo1->toPlainText().split(QLatin1Char('\n'));
        // The save dialog that BitBtn1 opens is answered by the queued Choose(saved); the BitBtn2
        // after it becomes launches[1], with the saved file as its only argument.
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);  // answered with the file below
        QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
        QTest::mouseClick(f->BitBtn4, Qt::LeftButton);
    });
    w.dialogs.Choose(saved);
    command->trigger();
    EXPECT_EQ(w.dialogs.pending(), 0);
    EXPECT_FALSE(w.dialogs.shown.contains(QStringLiteral("Save the input file first.")));

    // The lines between "#eor air rad " and the next empty line are the image lines, one for each
    // of the four images.
    const qsizetype eor = text.indexOf(QStringLiteral("#eor air rad "));
    const qsizetype blank = text.indexOf(QString(), eor);
    ASSERT_GT(eor, 0);
    EXPECT_EQ(blank - eor - 1, 4);
    // Image 1's line carries its resected X0.
    const double x0 = GetImageRecord(ProjectImages, 1)->Orientation.Exterior.X0;
    // The X0 of image 1 appears with ten decimals on the first image line.
    EXPECT_TRUE(text[eor + 1].contains(QString::number(x0, 'f', 10))) << text[eor + 1].toStdString();
    EXPECT_EQ(text[6].left(6), QStringLiteral("#ior  "));

    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The saved file is compared byte for byte: the header line and the blank line after it end in
    // CRLF, and the comment line is checked in the file's single-byte encoding.
    EXPECT_TRUE(bytes.startsWith("@proxyz 0@\r\n\r\n"));
    EXPECT_TRUE(bytes.contains("// \xC4u\xDF" "ere Orientierungen\r\n"));
    // Saving also sets the stored input file name to the chosen path.
    EXPECT_EQ(AxOriInputFileName(), saved);
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[0].Program, program);
    EXPECT_TRUE(launches[0].Arguments.isEmpty()) << launches[0].Arguments.join(' ').toStdString();
    // Both launches send their output to AxOri.txt in ReportFolder, which the last check ties to
    // the opened project's report folder.
    EXPECT_EQ(launches[0].OutputFile, ReportFolder + QStringLiteral("AxOri.txt"));
    EXPECT_EQ(launches[1].Program, program);
    EXPECT_EQ(launches[1].Arguments, QStringList{saved});
    EXPECT_EQ(launches[1].OutputFile, ReportFolder + QStringLiteral("AxOri.txt"));
    EXPECT_EQ(ReportFolder, ProjectReportFolder(*CurrentProject));
}
