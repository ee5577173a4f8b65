// Simulation > Spatial intersection on the demo project: the four images resected, 200 runs with
// image noise into a new object and the protocol in the project folder, the orientations as before;
// and Esc during the runs stopping them with the buttons disabled meanwhile.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest/QTest>

#include <vector>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "ImageRecord.h"
#include "IntersectionSimulation.h"
#include "ModalRun.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "Random.h"
#include "Settings.h"
#include "SimuIntersectForm.h"
#include "StringUnit.h"
#include "TMainForm.h"

namespace {

// Opens the demo project through the menu, resects the four images on the control points and
// records every image's orientation, so each test can check that the simulation left them
// unchanged.
struct McsiRoad {
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    std::unique_ptr<TMainForm> form;
    std::vector<ImageParameterSet> before;

    McsiRoad()
    {
        // The form is registered before any menu command, so the scripted dialogs can find it when
        // it opens.
        RegisterSimuIntersectForm();
        const QString demo = CopyDemoProject(folder);
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        EXPECT_TRUE(ShowAndOpenThroughMenu(*form, dialogs, demo));
        TBodyRecord* control = body(QStringLiteral("Control points"));
        EXPECT_TRUE(control);
        for (int number = 1; number <= 4; ++number) {
            TImageRecord* image = GetImageRecord(ProjectImages, number);
            EXPECT_TRUE(image && image->ImagePoints);
            if (image && control)
                ResectOnControlPoints(*image, *control);
        }
        for (int i = 0; i < ProjectImages.Count(); ++i)
            before.push_back(ProjectImages.Object(i)->Orientation);
        CurrentObject = body(QStringLiteral("New points"));
        // Cleared after the resections, so Modified later shows only what the simulation itself
        // changed.
        CurrentProject->Modified = false;
        form->UpdateMenuState();
    }
    ~McsiRoad()
    {
        // A changed project asks whether to save when the form closes; the scripted "No" answers
        // that question and prevents the close from blocking.
        if (CurrentProject && CurrentProject->Modified)
            dialogs.Press(mrNo);
        form->close();
    }
    // Returns null when no object has the name, because GetBody's return value is ignored and b
    // stays null.
    static TBodyRecord* body(const QString& name)
    {
        TBodyRecord* b = nullptr;
        ProjectObjects.GetBody(name, b);
        return b;
    }
    // Compares a sample of exterior and interior values for exact equality, so the runs must put
    // back the very same numbers, not merely close ones.
    void expectOrientationsKept() const
    {
        ASSERT_EQ(static_cast<int>(before.size()), ProjectImages.Count());
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            const ImageParameterSet& now = ProjectImages.Object(i)->Orientation;
            EXPECT_EQ(now.Exterior.X0, before[size_t(i)].Exterior.X0) << i;
            EXPECT_EQ(now.Exterior.Phi, before[size_t(i)].Exterior.Phi) << i;
            EXPECT_EQ(now.Exterior.RotationMatrix(3, 1), before[size_t(i)].Exterior.RotationMatrix(3, 1)) << i;
            EXPECT_EQ(now.Interior.Ck, before[size_t(i)].Interior.Ck) << i;
        }
    }
};

}  // namespace

TEST(SimuIntersectRoad, TwoHundredRunsWithImageNoiseOnTheDemo)
{
    McsiRoad road;
    const int objectsBefore = ProjectObjects.Count();
    // With only image noise on, the standard deviations of the new points come from the 0.001
    // image sigmas alone.
    FunctionSettings.SigmaXpic.Value = FunctionSettings.SigmaYpic.Value = 0.001;
    FunctionSettings.UseOrientationNoise = FunctionSettings.UseInteriorNoise = 0;
    bool calculated = false;
    road.dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TSimuIntersectForm*>(&dialog);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Simulation intersection"));
        ASSERT_GE(f->ListImages->count(), 4);
        f->SelectImages(0);
        // With no image selected, Calculate stays disabled until images 1 to 4 are selected.
        EXPECT_FALSE(f->ButtonCalculate->isEnabled());
        for (int i = 0; i < f->ListImages->count(); ++i)
            f->ListImages->item(i)->setSelected(f->ListImages->item(i)->text().toInt() <= 4);
        EXPECT_TRUE(f->ButtonCalculate->isEnabled());
        EXPECT_EQ(f->ListObjects->currentItem()->text(), QStringLiteral("New points"));
        f->EditRuns->setText(QStringLiteral("200"));
        // Clicking the first noise box, and not merely setting it, updates the setting's Active
        // flag that is checked next.
        if (!f->NoiseChecks[0]->isChecked())
            f->NoiseChecks[0]->click();
        EXPECT_TRUE(FunctionSettings.SigmaXpic.Active);
        f->CheckNewObject->setChecked(true);
        f->EditNewObject->setText(QStringLiteral("MCS"));
        QTest::mouseClick(f->ButtonCalculate, Qt::LeftButton);
        // The counter shows "0/1" until a run is made, so any other text means the runs took
        // place.
        calculated = f->LabelCounter->text() != QStringLiteral("0/1");
        double sx = 0;
        EXPECT_TRUE(TextToFloat(f->LabelSigma[0]->text(), sx));
        QTest::mouseClick(f->ButtonClose, Qt::LeftButton);
    });
    road.form->Command(QStringLiteral("SimulationVorwaertsschnitt1"))->trigger();
    EXPECT_TRUE(calculated);

    TBodyRecord* result = McsiRoad::body(QStringLiteral("MCS"));
    ASSERT_TRUE(result && result->Points);
    EXPECT_EQ(ProjectObjects.Count(), objectsBefore + 1);
    // The new object holds one point per point of "New points", each with positive standard
    // deviations from the noise.
    EXPECT_EQ(result->Points->Count, 16);
    for (const ObjectPointRecord& p : result->Points->Points) {
        EXPECT_GT(p.SX, 0.0) << p.PointNumber;
        EXPECT_GT(p.SY, 0.0) << p.PointNumber;
        EXPECT_GT(p.SZ, 0.0) << p.PointNumber;
    }
    const QString report = ReportFolder + QString::fromLatin1(IntersectionSimulationReport);
    // The demo is a sample: its protocols go to the user's data folder.
    EXPECT_EQ(report, UserDataFolder() + QString::fromLatin1(IntersectionSimulationReport));
    const QStringList lines = ReadLines(report);
    ASSERT_GE(lines.size(), 16);
    EXPECT_EQ(lines[2], QStringLiteral("Object = New points"));
    EXPECT_EQ(lines[5], QStringLiteral("Iterations = 200"));
    EXPECT_TRUE(CurrentProject->Modified);
    road.expectOrientationsKept();
}

TEST(SimuIntersectRoad, EscapeStopsTheRunsWithTheButtonsDisabled)
{
    // The orientation noise is switched on here so that restoring the orientations after a stop is
    // actually tested.
    McsiRoad road;
    const int objectsBefore = ProjectObjects.Count();
    FunctionSettings.UseImageNoise = 1;
    FunctionSettings.UseOrientationNoise = 1;
    FunctionSettings.SigmaXpic.Value = 0.001;
    FunctionSettings.NoiseX0.Value = 0.01;
    bool calculateOff = false, closeOff = false, abortOn = false, stillOpen = false, stopped = false;
    road.dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TSimuIntersectForm*>(&dialog);
        ASSERT_TRUE(f);
        // With 100000 runs, the Escape key arrives while the runs are still going.
        f->EditRuns->setText(QStringLiteral("100000"));
        f->CheckNewObject->setChecked(true);
        // The zero-delay timer fires only when Calculate handles events during its runs; it
        // records the button states at that moment, then presses Escape.
        QTimer::singleShot(0, f, [&, f] {
            calculateOff = !f->ButtonCalculate->isEnabled();
            closeOff = !f->ButtonClose->isEnabled();
            abortOn = f->ButtonAbort->isEnabled();
            QTest::keyClick(f, Qt::Key_Escape);
        });
        // Calculate returns false when stopped; the dialog stays open, and no object is added and
        // nothing is marked as changed.
        stopped = !f->Calculate();
        stillOpen = f->isVisible();
        EXPECT_FALSE(f->Running());
        EXPECT_TRUE(f->ButtonClose->isEnabled());
        QTest::mouseClick(f->ButtonClose, Qt::LeftButton);
    });
    road.form->Command(QStringLiteral("SimulationVorwaertsschnitt1"))->trigger();
    EXPECT_TRUE(calculateOff);
    EXPECT_TRUE(closeOff);
    EXPECT_TRUE(abortOn);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(ProjectObjects.Count(), objectsBefore);
    EXPECT_FALSE(CurrentProject->Modified);
    road.expectOrientationsKept();
}

TEST(SimuIntersectRoad, TakenObjectNameIsRefusedBeforeTheRuns)
{
    McsiRoad road;
    const int objectsBefore = ProjectObjects.Count();
    QString counter;
    road.dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TSimuIntersectForm*>(&dialog);
        ASSERT_TRUE(f);
        for (int i = 0; i < f->ListImages->count(); ++i)
            f->ListImages->item(i)->setSelected(f->ListImages->item(i)->text().toInt() <= 4);
        f->EditRuns->setText(QStringLiteral("50"));
        f->CheckNewObject->setChecked(true);
        f->EditNewObject->setText(QStringLiteral("Control points"));
        QTest::mouseClick(f->ButtonCalculate, Qt::LeftButton);
        counter = f->LabelCounter->text();
        QTest::mouseClick(f->ButtonClose, Qt::LeftButton);
    });
    // The OK answers the message refusing the name; the runs never start, so the counter stays at
    // "0/1".
    road.dialogs.Press(mrOK);
    road.form->Command(QStringLiteral("SimulationVorwaertsschnitt1"))->trigger();
    EXPECT_EQ(road.dialogs.pending(), 0);
    EXPECT_TRUE(road.dialogs.shown.contains(
        QStringLiteral("An object named \"Control points\" already exists. Enter another name for the new object.")))
        << road.dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(counter, QStringLiteral("0/1")) << "no run was made";
    EXPECT_EQ(ProjectObjects.Count(), objectsBefore);
    road.expectOrientationsKept();
}

// Every "Calculate" seeds the generator afresh: two calculations that start from the same generator
// state still give different results.
TEST(SimuIntersectRoad, EveryCalculationDrawsFromAFreshSeed)
{
    McsiRoad road;
    // Large enough that two result sets differ in the decimals shown.
    FunctionSettings.SigmaXpic.Value = FunctionSettings.SigmaYpic.Value = 0.1;
    FunctionSettings.UseOrientationNoise = FunctionSettings.UseInteriorNoise = 0;
    // Six sigma labels and six RMS labels per calculation give the 12 entries checked below.
    QStringList results[2];
    road.dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TSimuIntersectForm*>(&dialog);
        ASSERT_TRUE(f);
        for (int i = 0; i < f->ListImages->count(); ++i)
            f->ListImages->item(i)->setSelected(f->ListImages->item(i)->text().toInt() <= 4);
        f->EditRuns->setText(QStringLiteral("50"));
        if (!f->NoiseChecks[0]->isChecked())
            f->NoiseChecks[0]->click();
        f->CheckNewObject->setChecked(false);
        for (QStringList& shown : results) {
            // Both calculations begin from the same seed, so any difference between their results
            // must come from Calculate seeding again.
            SeedProgramRandom(77);
            EXPECT_TRUE(f->Calculate());
            for (size_t i = 0; i < 6; ++i)
                shown << f->LabelSigma[i]->text() << f->LabelRms[i]->text();
        }
        QTest::mouseClick(f->ButtonClose, Qt::LeftButton);
    });
    road.form->Command(QStringLiteral("SimulationVorwaertsschnitt1"))->trigger();
    ASSERT_EQ(results[0].size(), 12);
    double sx = 0;
    EXPECT_TRUE(TextToFloat(results[0][0], sx));
    EXPECT_GT(sx, 0.0);
    EXPECT_NE(results[0], results[1]);
}

// At the end of the runs the counter shows the elapsed time as a time of day in the locale's long
// time format.
TEST(SimuIntersectRoad, RunCounterShowsTheElapsedTimeInTheLocalesLongTimeFormat)
{
    McsiRoad road;
    // The destructor restores the format settings even when an assertion ends the test early.
    struct Restore {
        ~Restore() { ResetFormatSettings(); }
    } restore;
    // The US locale writes the long time with AM or PM, which the pattern below expects.
    SetSystemFormatSettings(FormatSettingsOfLocale(QLocale(QLocale::English, QLocale::UnitedStates)));
    FunctionSettings.SigmaXpic.Value = FunctionSettings.SigmaYpic.Value = 0.001;
    FunctionSettings.UseOrientationNoise = FunctionSettings.UseInteriorNoise = 0;
    QString counter;
    road.dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TSimuIntersectForm*>(&dialog);
        ASSERT_TRUE(f);
        for (int i = 0; i < f->ListImages->count(); ++i)
            f->ListImages->item(i)->setSelected(f->ListImages->item(i)->text().toInt() <= 4);
        f->EditRuns->setText(QStringLiteral("20"));
        f->CheckNewObject->setChecked(false);
        EXPECT_TRUE(f->Calculate());
        counter = f->LabelCounter->text();
        QTest::mouseClick(f->ButtonClose, Qt::LeftButton);
    });
    road.form->Command(QStringLiteral("SimulationVorwaertsschnitt1"))->trigger();
    // A short run: a few seconds past midnight, written the US way.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^12:00:\\d\\d AM$")).match(counter).hasMatch()) << counter.toStdString();
}

// In each run the bar shows the share of runs done before it: 0, 25, 50, 75 for four runs, then 0
// again at the end; it never reaches 100.
TEST(SimuIntersectRoad, ProgressBarShowsTheRunsDoneBeforeEachRun)
{
    McsiRoad road;
    FunctionSettings.SigmaXpic.Value = FunctionSettings.SigmaYpic.Value = 0.001;
    FunctionSettings.UseOrientationNoise = FunctionSettings.UseInteriorNoise = 0;
    // The bar belongs to the main form, not to the dialog.
    auto* bar = road.form->findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
    ASSERT_TRUE(bar);
    std::vector<int> positions;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) { positions.push_back(value); });
    road.dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TSimuIntersectForm*>(&dialog);
        ASSERT_TRUE(f);
        for (int i = 0; i < f->ListImages->count(); ++i)
            f->ListImages->item(i)->setSelected(f->ListImages->item(i)->text().toInt() <= 4);
        f->EditRuns->setText(QStringLiteral("4"));
        f->CheckNewObject->setChecked(false);
        // QProgressBar signals only on a change, so setting 100 first makes the reset to 0 at the
        // start visible.
        bar->setValue(100);  // the show's reset to 0 is then seen
        positions.clear();
        EXPECT_TRUE(f->Calculate());
        QTest::mouseClick(f->ButtonClose, Qt::LeftButton);
    });
    road.form->Command(QStringLiteral("SimulationVorwaertsschnitt1"))->trigger();
    // For 4 runs the bar shows 0/4, 1/4, 2/4 and 3/4 of 100, then returns to 0.
    EXPECT_EQ(positions, (std::vector<int>{0, 25, 50, 75, 0}));
}

// Two objects may carry one name: the runs take the object of the row chosen, here the second "New
// points" (three of the first one's points), not the first of that name.
TEST(SimuIntersectRoad, RunsTakeTheChosenRowsObjectOfTwoOfOneName)
{
    McsiRoad road;
    TBodyRecord* points = McsiRoad::body(QStringLiteral("New points"));
    ASSERT_TRUE(points && points->Points && points->Points->Count > 3);
    TBodyRecord* twin = ProjectObjects.NewBody(QStringLiteral("Twin"));
    ASSERT_TRUE(twin);
    // After the rename, a lookup by name still returns the first object; the assertion below
    // confirms this, so only the chosen row can lead the runs to the twin.
    ProjectObjects.RenameBody(ProjectObjects.IndexOfObject(twin), points->Body);
    ASSERT_EQ(McsiRoad::body(points->Body), points);
    twin->Points = std::make_unique<TCoordinateListXYZ>(twin);
    for (int i = 0; i < 3; ++i)
        AddPointXYZ(*twin->Points, points->Points->Points[size_t(i)]);
    road.dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TSimuIntersectForm*>(&dialog);
        ASSERT_TRUE(f);
        for (int i = 0; i < f->ListImages->count(); ++i)
            f->ListImages->item(i)->setSelected(f->ListImages->item(i)->text().toInt() <= 4);
        // The row index is taken from the object's index in ProjectObjects, so the list's rows
        // follow the order of the objects.
        f->ListObjects->setCurrentRow(ProjectObjects.IndexOfObject(twin));
        f->EditRuns->setText(QStringLiteral("3"));
        f->CheckNewObject->setChecked(true);
        f->EditNewObject->setText(QStringLiteral("MCS"));
        QTest::mouseClick(f->ButtonCalculate, Qt::LeftButton);
        QTest::mouseClick(f->ButtonClose, Qt::LeftButton);
    });
    road.form->Command(QStringLiteral("SimulationVorwaertsschnitt1"))->trigger();
    EXPECT_EQ(road.dialogs.pending(), 0);
    TBodyRecord* result = McsiRoad::body(QStringLiteral("MCS"));
    ASSERT_TRUE(result && result->Points);
    // Three points show that the twin, not the first object of that name, was used.
    EXPECT_EQ(result->Points->Count, 3);
}
