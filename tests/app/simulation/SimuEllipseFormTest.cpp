// Simulation > Ellipse eccentricity on the demo project: one kept instance; a circle on a control point
// seen by two images is intersected, one image gives 2018; an interval (Delta 0 refused, decimals
// shown) runs step-wise until "All"; a batch with one image writes no "XYZ" lines; the 3D-point
// button needs a current object; closing after a change marks the project modified.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "CanvasDrawing.h"
#include "EllipseSimulationForm.h"
#include "FakeServices.h"
#include "ImageRecord.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "SelectForms.h"
#include "Settings.h"
#include "NumericEdit.h"
#include "Rotations.h"
#include "SyntheticCameras.h"
#include "TMainForm.h"
#include "TestSupport.h"
#include "TextFiles.h"
#include "Units.h"

namespace {

// Two oriented images of the synthetic close-range camera and a source object with point 7, where the
// circle is put.
struct EllipseFormScene {
    EllipseFormScene()
    {
        CurrentProject = std::make_unique<TProjectParameters>();
        ReportFolder = folder.path() + QLatin1Char('/');
        for (int station = 0; station < 2; ++station) {
            auto image = std::make_unique<TImageRecord>();
            image->ImageNumber = station + 1;
            image->Orientation = SyntheticImage(SyntheticCameraKind::CloseRange, CalibrationDefault, station);
            AddImageRecord(ProjectImages, std::move(image), false);
        }
        source = ProjectObjects.NewBody(QStringLiteral("Source"));
        source->Points = std::make_unique<TCoordinateListXYZ>(source);
        ObjectPointRecord p;
        SetObjectPoint(7, p, 0.2, -0.1, 0.3);
        AddPointXYZ(*source->Points, p);
        CurrentObject = source;
    }
    AppEnvironment environment;
    TempFolder folder;
    TBodyRecord* source = nullptr;
};

void ellipseFormLength(QLineEdit* edit, double value)
{
    edit->setText(FormatValueUnit(value, LengthFamily, LayoutSettings.MetricUnitsObject, 0, 9, false));
}

// The circle of radius 0.05 at point 7, n = 16.
void ellipseFormCircle(TSimuEllipseForm& f)
{
    f.NumberEdit->setText(QStringLiteral("7"));
    ellipseFormLength(f.CentreEdits[0], 0.2);
    ellipseFormLength(f.CentreEdits[1], -0.1);
    ellipseFormLength(f.CentreEdits[2], 0.3);
    ellipseFormLength(f.RadiusEdit, 0.05);
    f.AngleEdits[0]->setText(QStringLiteral("20"));
    f.CountEdit->setText(QStringLiteral("16"));
}

void ellipseFormCheck(TSimuEllipseForm& f, std::initializer_list<int> rows)
{
    for (int i = 0; i < f.ImageList->count(); ++i)
        f.ImageList->item(i)->setCheckState(Qt::Unchecked);
    for (int row : rows)
        f.ImageList->item(row)->setCheckState(Qt::Checked);
}

// Answers the batch's point list with the first entry chosen, or with the entries of these numbers.
void ellipseBatchPoints(DialogScript& dialogs, QStringList numbers = {})
{
    dialogs.Then([numbers](QDialog& d) {
        auto* list = qobject_cast<TListSelectForm*>(&d);
        ASSERT_TRUE(list);
        if (numbers.isEmpty())
            list->ListBox1->item(0)->setSelected(true);
        for (const QString& number : numbers) {
            const QList<QListWidgetItem*> items = list->ListBox1->findItems(number, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1) << number.toStdString();
            items.front()->setSelected(true);
        }
        QTest::mouseClick(list->BitBtn1, Qt::LeftButton);
    });
}

}  // namespace

TEST(SimuEllipseRoad, IntersectionIntervalsBatchAndPointButtons)
{
    DemoRoad road([] { RegisterSimuEllipseForm(); });
    ASSERT_TRUE(road.opened && road.control);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    const TempFolder& folder = road.folder;
    TBodyRecord* control = road.control;
    for (int number = 1; number <= 2; ++number)
        ResectOnControlPoints(*GetImageRecord(ProjectImages, number), *control);
    CurrentObject = control;  // the command needs an object
    CurrentProject->Modified = false;
    form.UpdateMenuState();
    const double unit = GetUnitFactor(LengthFamily, LayoutSettings.MetricUnitsObject, 0.0);
    const ObjectPointRecord centre = control->Points->Points.front();

    QDialog* first = nullptr;
    int intersection = -1, single = -1, steps = 0;
    QString status, singleStatus, shownMinimum, reopenedDelta;
    bool storedWithoutObject = true, storedWithObject = false;
    QStringList batchLines;
    int targetPoints = -1;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TSimuEllipseForm*>(&dialog);
        ASSERT_TRUE(f);
        first = f;
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Eccentricity"));
        ASSERT_EQ(f->ImageList->count(), ProjectImages.Count());
        f->NumberEdit->setText(QString::number(centre.PointNumber));
        f->CentreEdits[0]->setText(QString::number(centre.X / unit, 'f', 6));
        f->CentreEdits[1]->setText(QString::number(centre.Y / unit, 'f', 6));
        f->CentreEdits[2]->setText(QString::number(centre.Z / unit, 'f', 6));
        f->RadiusEdit->setText(QString::number(20.0 / unit, 'f', 6));
        f->AngleEdits[0]->setText(QStringLiteral("0.3"));
        f->CountEdit->setText(QStringLiteral("12"));

        ellipseFormCheck(*f, {0, 1});
        EXPECT_EQ(f->CalculateClick(true), 1);
        intersection = f->Records.size() == 2 ? 0 : -1;
        status = f->StatusLabel->text();
        EXPECT_FALSE(f->EccentricityLabels[0]->text().isEmpty());
        EXPECT_FALSE(f->EllipseLabels[6]->text().isEmpty());  // mb
        // s0 is a ratio: another length unit changes a, not s0 (the circle's points lie on their
        // ellipse, so a misfit is put in to have an s0 to see).
        ASSERT_GE(f->CurrentRecord, 0);
        const double s0Fitted = f->Records[size_t(f->CurrentRecord)].S0;
        f->Records[size_t(f->CurrentRecord)].S0 = 0.25;
        const int unitShown = f->UnitBox->currentIndex();
        f->UnitBox->setCurrentIndex(unitShown == 2 ? 1 : 2);
        const QString s0 = f->EllipseLabels[5]->text(), a = f->EllipseLabels[2]->text();
        f->UnitBox->setCurrentIndex(unitShown);
        EXPECT_NE(f->EllipseLabels[2]->text(), a);
        EXPECT_EQ(f->EllipseLabels[5]->text(), s0);
        EXPECT_TRUE(s0.startsWith(QStringLiteral("0.25"))) << s0.toStdString();
        f->Records[size_t(f->CurrentRecord)].S0 = s0Fitted;
        EXPECT_NEAR(f->CirclePoint.X, centre.X, 1e-3);
        EXPECT_NEAR(f->CirclePoint.Z, centre.Z, 1e-3);
        EXPECT_EQ(f->PointLabels[0]->text(), QString::number(centre.PointNumber));

        // Test object facing the two cameras, and the circle's own points as an object.
        f->ObjectNameEdit->setText(QStringLiteral("Test circle"));
        f->TestClick();
        f->ObjectNameEdit->setText(QStringLiteral("Circle points"));
        f->ObjectClick();
        TBodyRecord* test = nullptr;
        TBodyRecord* points = nullptr;
        if (ProjectObjects.GetBody(QStringLiteral("Test circle"), test) >= 0 && test->Points) {
            EXPECT_EQ(test->Points->Count, 12);
            EXPECT_EQ(test->Points->Points.front().PointCode, 3000);
        } else {
            ADD_FAILURE() << "no test object";
        }
        if (ProjectObjects.GetBody(QStringLiteral("Circle points"), points) >= 0 && points->Points)
            EXPECT_EQ(points->Points->Count, 12);
        else
            ADD_FAILURE() << "no circle object";
        // Taken names store nothing and say so.
        const int objects = ProjectObjects.Count();
        f->ObjectNameEdit->setText(QStringLiteral("Test circle"));
        f->TestClick();
        f->ObjectNameEdit->setText(QStringLiteral("Circle points"));
        f->ObjectClick();
        EXPECT_EQ(ProjectObjects.Count(), objects);
        if (test && test->Points)
            EXPECT_EQ(test->Points->Count, 12);

        ellipseFormCheck(*f, {0});
        f->CalculateClick(false);
        single = f->IntersectionClick();
        singleStatus = f->StatusLabel->text();

        // The 3D-point button needs a current object.
        CurrentObject = nullptr;
        storedWithoutObject = f->StorePointClick();
        CurrentObject = control;
        storedWithObject = f->StorePointClick();

        // Interval on r: Delta 0 is refused (the dialog stays open and is closed), then 20..40 by 10.
        f->IntervalClick(f->RadiusEdit);
        EXPECT_FALSE(f->Interval.Active);
        f->IntervalClick(f->RadiusEdit);
        ASSERT_TRUE(f->Interval.Active);
        shownMinimum = f->RadiusEdit->text();
        f->IntervalClick(f->RadiusEdit);  // shows the interval with its decimals, then OK
        ASSERT_TRUE(f->Interval.Active);
        f->StepwiseBox->setChecked(true);
        steps = f->CalculateClick(false);
        EXPECT_NEAR(f->Settings.Circle.Radius, 40.0, 1e-6);

        // Batch over two points with one image.
        ellipseFormCheck(*f, {0});
        f->TargetEdit->setText(QStringLiteral("Fitted centres"));
        f->BatchClick();
        batchLines = ReadLines(ProtocolFileName(QStringLiteral("Eccentricity.txt")));
        batchLines.removeAll(QString());
        TBodyRecord* target = nullptr;
        if (ProjectObjects.GetBody(QStringLiteral("Fitted centres"), target) >= 0 && target->Points)
            targetPoints = target->Points->Count;
        QTest::mouseClick(f->CloseButton, Qt::LeftButton);
    });
    dialogs.Press(mrOK).Press(mrOK);  // the two taken names
    // Interval dialog: Delta 0 is refused.
    dialogs.Then([](QDialog& d) {
        auto* i = qobject_cast<TSimuIntervalForm*>(&d);
        ASSERT_TRUE(i);
        EXPECT_EQ(i->windowTitle(), QStringLiteral("Intervalleingabe"));
        i->MinimumEdit->setText(QStringLiteral("0.02"));
        i->MaximumEdit->setText(QStringLiteral("0.04"));
        i->DeltaEdit->setText(QStringLiteral("0"));
        i->OkClick();
        EXPECT_TRUE(i->isVisible());
    });
    dialogs.Then([unit](QDialog& d) {
        auto* i = qobject_cast<TSimuIntervalForm*>(&d);
        ASSERT_TRUE(i);
        i->MinimumEdit->setText(QString::number(20.0 / unit));
        i->MaximumEdit->setText(QString::number(40.0 / unit));
        i->DeltaEdit->setText(QString::number(10.0 / unit));
        QTest::mouseClick(i->OkButton, Qt::LeftButton);
    });
    dialogs.Then([&](QDialog& d) {
        auto* i = qobject_cast<TSimuIntervalForm*>(&d);
        ASSERT_TRUE(i);
        reopenedDelta = i->DeltaEdit->text();
        QTest::mouseClick(i->OkButton, Qt::LeftButton);
    });
    dialogs.Press(mrYes).Press(mrAll);  // "Next interval step"
    dialogs.Then([](QDialog& d) {       // the batch's point list
        auto* list = qobject_cast<TListSelectForm*>(&d);
        ASSERT_TRUE(list);
        list->ListBox1->item(0)->setSelected(true);
        list->ListBox1->item(1)->setSelected(true);
        QTest::mouseClick(list->BitBtn1, Qt::LeftButton);
    });
    form.Command(QStringLiteral("SimulationEllipsen1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(intersection, 0);
    EXPECT_TRUE(status.isEmpty());
    EXPECT_EQ(single, 2018);
    EXPECT_EQ(singleStatus, QStringLiteral("Error=2018"));
    EXPECT_FALSE(storedWithoutObject);
    EXPECT_TRUE(storedWithObject);
    EXPECT_EQ(shownMinimum, QString::number(20.0 / unit));
    EXPECT_EQ(reopenedDelta, QString::number(10.0 / unit));
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(batchLines.size(), 4);
    EXPECT_TRUE(batchLines.filter(QStringLiteral("XYZ")).isEmpty());
    EXPECT_EQ(targetPoints, 0);
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("Next interval step")).size(), 2);
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("An object named \"Test circle\" already exists")).size(), 1);
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("An object named \"Circle points\" already exists")).size(), 1);

    // The same instance shows again; Close answers OK also when nothing changed, and the main window
    // marks the project modified.
    CurrentProject->Modified = false;
    QDialog* second = nullptr;
    dialogs.Then([&](QDialog& d) {
        second = &d;
        EXPECT_FALSE(qobject_cast<TSimuEllipseForm*>(&d)->Interval.Active);
        QTest::mouseClick(qobject_cast<TSimuEllipseForm*>(&d)->CloseButton, Qt::LeftButton);
    });
    form.Command(QStringLiteral("SimulationEllipsen1"))->trigger();
    EXPECT_EQ(second, first);
    EXPECT_TRUE(CurrentProject->Modified);
}

// Each field stands in its sub-group, and each sub-group in its group.
TEST(SimuEllipseForm, FieldsStandUnderTheirSubCaptions)
{
    ResetProgramState();
    TSimuEllipseForm f(nullptr, nullptr);
    const auto groupOf = [](const QWidget* w) {
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (const auto* box = qobject_cast<const QGroupBox*>(p))
                return box;
        return static_cast<const QGroupBox*>(nullptr);
    };
    const struct {
        const QWidget* field;
        const char* caption;
        const char* group;
    } cases[] = {
        {f.NumberEdit, "Nominal values", "3D circle"},
        {f.PickButton, "Nominal values", "3D circle"},
        {f.CentreEdits[0], "Nominal values", "3D circle"},
        {f.CentreEdits[2], "Nominal values", "3D circle"},
        {f.RadiusEdit, "Circle parameters", "3D circle"},
        {f.AngleEdits[0], "Circle parameters", "3D circle"},
        {f.AngleEdits[2], "Circle parameters", "3D circle"},
        {f.CountEdit, "Circle parameters", "3D circle"},
        {f.ObjectNameEdit, "Object", "3D circle"},
        {f.ObjectButton, "Object", "3D circle"},
        {f.CircleButton, "Object", "3D circle"},
        {f.SphereButton, "Object", "3D circle"},
        {f.OrientationEdits[0], "Exterior orientation", "3D circle"},
        {f.UnitBox, "Options", "Image space"},
        {f.DistortionBox, "Options", "Image space"},
        {f.CorrectedLabels[0], "Options", "Image space"},
        {f.CalculateButton, "Options", "Image space"},
        {f.StepwiseBox, "Options", "Image space"},
        {f.TestButton, "Options", "Image space"},
        {f.ImageView, "Image", "Image space"},
        {f.PointLabels[0], "3D coordinates", "Intersection"},
        {f.PointLabels[6], "3D coordinates", "Intersection"},
        {f.StorePointButton, "3D coordinates", "Intersection"},
        {f.NominalDiffLabels[0], "Differences Nominal - Actual", "Intersection"},
        {f.CircleDiffLabels[2], "Differences Circle - Ellipse", "Intersection"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        const QGroupBox* box = groupOf(c.field);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->title(), QString::fromLatin1(c.caption));
        const QGroupBox* outer = groupOf(box);
        ASSERT_TRUE(outer);
        EXPECT_EQ(outer->title(), QString::fromLatin1(c.group));
    }
}

// Each value of the image space stands under its own caption: the eccentricity under dx', dy', and the
// star operator's point count (Edit44) under n.
TEST(SimuEllipseForm, ImageSpaceValuesStandUnderTheirCaptions)
{
    ResetProgramState();
    TSimuEllipseForm f(nullptr, nullptr);
    auto* grid = qobject_cast<QGridLayout*>(f.StarCountEdit->parentWidget()->layout());
    ASSERT_TRUE(grid);
    // The nearest text above the field in its column: before any run the values are empty.
    const auto captionOf = [grid](QWidget* field) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(field), &row, &column, &rows, &columns);
        for (int above = row - 1; above >= 0; --above)
            if (QLayoutItem* item = grid->itemAtPosition(above, column))
                if (const auto* label = qobject_cast<const QLabel*>(item->widget()); label && !label->text().isEmpty())
                    return label->text();
        return QString();
    };
    const struct {
        QWidget* field;
        const char* caption;
    } cases[] = {
        {f.CentreLabels[0], "x'"},       {f.CentreLabels[1], "y'"},       {f.EllipseLabels[2], "a"},
        {f.EllipseLabels[7], "a/b"},     {f.EccentricityLabels[0], "dx'"}, {f.EccentricityLabels[1], "dy'"},
        {f.CentroidLabels[0], "x'"},     {f.CentroidLabels[1], "y'"},     {f.StarLabels[0], "x'"},
        {f.StarLabels[1], "y'"},         {f.StarCountEdit, "n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(captionOf(c.field), QString::fromUtf8(c.caption)) << c.caption;
    // The captions' rows leave the dialog within a 768-pixel screen, its title bar and a panel included.
    EXPECT_LE(f.minimumSizeHint().height(), 768 - 48);
}

// "Pt.No." of 0 or below is refused where it is typed: the files keep only positive numbers, so image
// and object points stored under it were dropped when the project was read again.
TEST(SimuEllipseForm, PointNumbersOfZeroOrBelowAreRefused)
{
    EllipseFormScene scene;
    TSimuEllipseForm f(nullptr);
    f.show();
    ASSERT_EQ(f.ImageList->count(), 2);
    f.ImageList->item(0)->setCheckState(Qt::Checked);
    f.ImageList->item(1)->setCheckState(Qt::Checked);
    ellipseFormCircle(f);
    const struct {
        const char* number;
        bool taken;
    } cases[] = {{"0", false}, {"-3", false}, {"7", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        f.NumberEdit->setText(QLatin1String(c.number));
        const int objectPoints = scene.source->Points->Count;
        EXPECT_EQ(f.CalculateClick(true), c.taken ? 1 : 0);
        EXPECT_EQ(f.Records.size(), c.taken ? 2u : 0u);
        EXPECT_EQ(f.NumberEdit->palette().color(QPalette::Base) == QColor(0xFF, 0x80, 0x00), !c.taken);
        f.StoreCentresClick(true);
        EXPECT_EQ(f.StorePointClick(), c.taken);
        EXPECT_EQ(scene.source->Points->Count, objectPoints + (c.taken ? 1 : 0));
    }
    for (int number = 1; number <= 2; ++number) {
        const TImageRecord* image = GetImageRecord(ProjectImages, number);
        ASSERT_TRUE(image->ImagePoints);
        ASSERT_EQ(image->ImagePoints->Count, 1);
        EXPECT_EQ(image->ImagePoints->Points.front().PointNumber, 7);
    }
    for (const ObjectPointRecord& p : scene.source->Points->Points)
        EXPECT_GE(p.PointNumber, 1);
}

// An image row reached with the keys is taken as a click on it: its orientation is shown. Space ticks
// the row and shows nothing new.
TEST(SimuEllipseForm, AnImageReachedWithTheKeysShowsItsOrientation)
{
    EllipseFormScene scene;
    TSimuEllipseForm f(nullptr);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    ASSERT_EQ(f.ImageList->count(), 2);
    f.ImageList->setCurrentRow(0);
    f.ImageList->setFocus();
    const auto shownX0 = [&f] { return f.OrientationEdits[0]->text(); };
    const auto x0Of = [](int number) {
        return FormatValueUnit(GetImageRecord(ProjectImages, number)->Orientation.Exterior.X0, LengthFamily,
                               LayoutSettings.MetricUnitsObject, 0, std::max(0, LayoutSettings.DecimalsObject) + 3,
                               false);
    };
    ASSERT_NE(x0Of(1), x0Of(2));
    const struct {
        Qt::Key key;
        int shown;  // the image whose X0 is shown, 0 for none yet
    } keys[] = {{Qt::Key_Space, 0}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}, {Qt::Key_End, 2}};
    for (const auto& k : keys) {
        SCOPED_TRACE(testing::Message() << "key " << k.key);
        const QString before = shownX0();
        QTest::keyClick(f.ImageList, k.key);
        EXPECT_EQ(shownX0(), k.shown ? x0Of(k.shown) : before);
    }
    EXPECT_EQ(f.ImageList->item(0)->checkState(), Qt::Checked);
}

// The store buttons keep what was computed: no 3D point before an intersection has given one (it was
// point 0 at the origin, dropped when the project was read again), and the centres keep the number
// they were made for when Pt.No. is changed afterwards.
TEST(SimuEllipseForm, StoreButtonsKeepWhatWasComputed)
{
    EllipseFormScene scene;
    TSimuEllipseForm f(nullptr);
    f.show();
    ASSERT_EQ(f.ImageList->count(), 2);
    ellipseFormCheck(f, {0, 1});
    ellipseFormCircle(f);
    f.NumberEdit->setText(QStringLiteral("5"));
    const int objectPoints = scene.source->Points->Count;
    EXPECT_FALSE(f.StorePointClick());
    EXPECT_EQ(scene.source->Points->Count, objectPoints);

    ASSERT_EQ(f.CalculateClick(false), 1);
    ASSERT_EQ(f.Records.size(), 2u);
    EXPECT_FALSE(f.StorePointClick());  // ellipses alone give no 3D point
    EXPECT_EQ(scene.source->Points->Count, objectPoints);

    // Pt.No. 7 is read before the invalid radius refuses the run, and the "Object" button reads it too.
    f.NumberEdit->setText(QStringLiteral("7"));
    f.RadiusEdit->setText(QStringLiteral("x"));
    EXPECT_EQ(f.CalculateClick(false), 0);
    ellipseFormLength(f.RadiusEdit, 0.05);
    f.ObjectNameEdit->clear();
    f.ObjectClick();
    const struct {
        bool fitted;
        int stored;
    } cases[] = {{false, 1}, {true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fitted ? "Ellipse adjustment" : "Circle center");
        f.StoreCentresClick(c.fitted);
        for (int number = 1; number <= 2; ++number) {
            const TImageRecord* image = GetImageRecord(ProjectImages, number);
            ASSERT_TRUE(image->ImagePoints);
            ASSERT_EQ(image->ImagePoints->Count, c.stored);
            for (const ImagePointRecord& p : image->ImagePoints->Points)
                EXPECT_EQ(p.PointNumber, 5);
        }
    }

    f.NumberEdit->setText(QStringLiteral("5"));
    ASSERT_EQ(f.CalculateClick(true), 1);
    EXPECT_TRUE(f.StorePointClick());
    ASSERT_EQ(scene.source->Points->Count, objectPoints + 1);
    EXPECT_EQ(scene.source->Points->Points.back().PointNumber, 5);
}

// With an interval on and one image checked and clicked, the batch simulates that image with the
// orientation in the "Exterior orientation" edits, as "Calculate ellipses" does.
TEST(SimuEllipseForm, BatchWithAnIntervalUsesTheEditedOrientation)
{
    EllipseFormScene scene;
    DialogScript dialogs;
    TSimuEllipseForm f(nullptr);
    f.show();
    ellipseFormCircle(f);
    f.ImageList->item(0)->setCheckState(Qt::Checked);
    f.ImageClicked(0);
    const TImageRecord* image = GetImageRecord(ProjectImages, 1);
    ellipseFormLength(f.OrientationEdits[0], image->Orientation.Exterior.X0 + 0.05);
    dialogs.Then([](QDialog& d) {
        auto* i = qobject_cast<TSimuIntervalForm*>(&d);
        ASSERT_TRUE(i);
        i->MinimumEdit->setText(QStringLiteral("16"));
        i->MaximumEdit->setText(QStringLiteral("20"));
        i->DeltaEdit->setText(QStringLiteral("2"));
        QTest::mouseClick(i->OkButton, Qt::LeftButton);
    });
    f.IntervalClick(f.CountEdit);  // an interval on n, which shows its minimum 16
    ASSERT_TRUE(f.Interval.Active);
    ASSERT_EQ(f.CountEdit->text(), QStringLiteral("16"));
    ellipseBatchPoints(dialogs);  // the batch's point list: its first
    ASSERT_EQ(f.BatchClick(), 0);
    EXPECT_EQ(dialogs.pending(), 0);
    const QStringList ellipses =
        ReadLines(ProtocolFileName(QStringLiteral("Eccentricity.txt"))).filter(QRegularExpression(QStringLiteral("^Ellipse;")));
    ASSERT_EQ(ellipses.size(), 1);

    // The orientation as the form reads it from its edits.
    ExteriorOrientation edited = image->Orientation.Exterior;
    const int objectUnit = LayoutSettings.MetricUnitsObject, angleUnit = LayoutSettings.AngleUnits;
    double* values[6] = {&edited.X0, &edited.Y0, &edited.Z0, &edited.Omega, &edited.Phi, &edited.Kappa};
    for (int k = 0; k < 6; ++k)
        ASSERT_TRUE(ReadFloatFromEdit(f.OrientationEdits[size_t(k)], *values[k], k < 3 ? LengthFamily : AngleFamily,
                                      k < 3 ? objectUnit : angleUnit, 0, 0));
    edited.RotationOrder = 0;
    RotationMatrix(edited.RotationMatrix, 0, edited.Omega, edited.Phi, edited.Kappa);
    TEllipseSimulationSettings settings = f.Settings;
    std::vector<TEllipseRecord> records, own;
    XYcoordinates track;
    TImageRecord* chosen = GetImageRecord(ProjectImages, 1);
    ASSERT_EQ(SimulateEllipses({chosen}, settings, &edited, false, nullptr, records, track), 0);
    ASSERT_EQ(SimulateEllipses({chosen}, settings, nullptr, false, nullptr, own, track), 0);
    EXPECT_EQ(ellipses.front(), EllipseRecordLine(7, records.front()));
    EXPECT_NE(ellipses.front(), EllipseRecordLine(7, own.front()));
}

// A batch over two points with two images leaves its last intersection in the dialog, though no
// "Intersection" was pressed before: the labels show point 2's ellipse-based point, its deviations
// and both differences, and "+" stores point 2's circle-based point.
TEST(SimuEllipseForm, BatchLeavesItsLastIntersectionShownAndStored)
{
    EllipseFormScene scene;
    ObjectPointRecord one, two;
    SetObjectPoint(1, one, 0.1, 0.05, 0.25);
    SetObjectPoint(2, two, -0.1, 0.1, 0.2);
    AddPointXYZ(*scene.source->Points, one);
    AddPointXYZ(*scene.source->Points, two);
    DialogScript dialogs;
    TSimuEllipseForm f(nullptr);
    f.show();
    ellipseFormCheck(f, {0, 1});
    ellipseFormCircle(f);
    ellipseBatchPoints(dialogs, {QStringLiteral("1"), QStringLiteral("2")});
    ASSERT_EQ(f.BatchClick(), 0);
    EXPECT_EQ(dialogs.pending(), 0);

    // Point 2 simulated and intersected on its own.
    TEllipseSimulationSettings settings = f.Settings;
    settings.Circle.Centre = two;
    std::vector<TEllipseRecord> records;
    XYcoordinates track;
    ASSERT_EQ(SimulateEllipses({GetImageRecord(ProjectImages, 1), GetImageRecord(ProjectImages, 2)}, settings, nullptr,
                               false, nullptr, records, track),
              0);
    ObjectPointRecord ellipse, circle;
    ASSERT_EQ(IntersectEllipseCentres(records, 2, ellipse, circle), 0);
    ASSERT_GT(std::abs(ellipse.X - two.X) + std::abs(ellipse.Y - two.Y), 0.0);  // differences worth showing

    const int decimals = std::max(0, LayoutSettings.DecimalsObject) + 4;
    const auto text = [&](double v) {
        return FormatValueUnit(v, LengthFamily, LayoutSettings.MetricUnitsObject, 0, decimals, false);
    };
    EXPECT_EQ(f.PointLabels[0]->text(), QStringLiteral("2"));
    const double values[6] = {ellipse.X, ellipse.Y, ellipse.Z, ellipse.SX, ellipse.SY, ellipse.SZ};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(f.PointLabels[size_t(i + 1)]->text(), text(values[i])) << i;
    const double nominal[3] = {two.X - ellipse.X, two.Y - ellipse.Y, two.Z - ellipse.Z};
    const double circleDiff[3] = {circle.X - ellipse.X, circle.Y - ellipse.Y, circle.Z - ellipse.Z};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.NominalDiffLabels[size_t(i)]->text(), text(nominal[i])) << i;
        EXPECT_EQ(f.CircleDiffLabels[size_t(i)]->text(), text(circleDiff[i])) << i;
    }

    const int objectPoints = scene.source->Points->Count;
    ASSERT_TRUE(f.StorePointClick());
    ASSERT_EQ(scene.source->Points->Count, objectPoints + 1);
    const ObjectPointRecord& stored = scene.source->Points->Points.back();
    EXPECT_EQ(stored.PointNumber, 2);
    EXPECT_DOUBLE_EQ(stored.X, circle.X);
    EXPECT_DOUBLE_EQ(stored.Y, circle.Y);
    EXPECT_DOUBLE_EQ(stored.Z, circle.Z);
}

// "Intersection" numbers both points with the number the records were made for: a Pt.No. read
// since (here by "Object") belongs to no circle the centres were taken of.
TEST(SimuEllipseForm, IntersectionNumbersThePointAsItsRecords)
{
    EllipseFormScene scene;
    TSimuEllipseForm f(nullptr);
    f.show();
    ellipseFormCheck(f, {0, 1});
    ellipseFormCircle(f);
    f.NumberEdit->setText(QStringLiteral("5"));
    ASSERT_EQ(f.CalculateClick(false), 1);
    f.NumberEdit->setText(QStringLiteral("7"));
    f.ObjectNameEdit->clear();
    f.ObjectClick();
    ASSERT_EQ(f.Settings.Circle.Centre.PointNumber, 7);  // read by "Object"
    ASSERT_EQ(f.IntersectionClick(), 0);
    EXPECT_EQ(f.EllipsePoint.PointNumber, 5);
    EXPECT_EQ(f.PointLabels[0]->text(), QStringLiteral("5"));
    const int objectPoints = scene.source->Points->Count;
    ASSERT_TRUE(f.StorePointClick());
    ASSERT_EQ(scene.source->Points->Count, objectPoints + 1);
    EXPECT_EQ(scene.source->Points->Points.back().PointNumber, 5);
}

// "Differences Nominal - Actual" are taken to the circle the shown point was intersected from: not to
// X, Y, Z typed and read (by "Object") since the run, and not, after a batch stopped at a point whose
// projection failed, to that point instead of the one before, whose intersection is shown.
TEST(SimuEllipseForm, NominalDifferencesAreToTheCircleIntersected)
{
    EllipseFormScene scene;
    const auto expectNominal = [](const TSimuEllipseForm& f, const ObjectPointRecord& nominal) {
        const int decimals = std::max(0, LayoutSettings.DecimalsObject) + 4;
        const ObjectPointRecord& p = f.EllipsePoint;
        const double differences[3] = {nominal.X - p.X, nominal.Y - p.Y, nominal.Z - p.Z};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f.NominalDiffLabels[size_t(i)]->text(),
                      FormatValueUnit(differences[i], LengthFamily, LayoutSettings.MetricUnitsObject, 0, decimals, false))
                << i;
    };
    ObjectPointRecord seven;
    SetObjectPoint(7, seven, 0.2, -0.1, 0.3);
    {
        SCOPED_TRACE("\"Object\" after the run");
        TSimuEllipseForm f(nullptr);
        f.show();
        ellipseFormCheck(f, {0, 1});
        ellipseFormCircle(f);
        ASSERT_EQ(f.CalculateClick(false), 1);
        ellipseFormLength(f.CentreEdits[0], 0.5);
        ellipseFormLength(f.CentreEdits[1], 0.4);
        ellipseFormLength(f.CentreEdits[2], -0.2);
        f.ObjectNameEdit->clear();
        f.ObjectClick();
        ASSERT_DOUBLE_EQ(f.Settings.Circle.Centre.X, 0.5);  // read by "Object"
        ASSERT_EQ(f.IntersectionClick(), 0);
        ASSERT_NEAR(f.EllipsePoint.X, seven.X, 1e-3);
        expectNominal(f, seven);
    }
    {
        SCOPED_TRACE("batch stopped at a failed projection");
        // Point 3 lies at the second image's projection centre: the first image is simulated, the second
        // cannot project it, and the batch stops there with point 1's intersection the last made.
        const ExteriorOrientation& second = GetImageRecord(ProjectImages, 2)->Orientation.Exterior;
        ObjectPointRecord one, three;
        SetObjectPoint(1, one, 0.1, 0.05, 0.25);
        SetObjectPoint(3, three, second.X0, second.Y0, second.Z0);
        AddPointXYZ(*scene.source->Points, one);
        AddPointXYZ(*scene.source->Points, three);
        DialogScript dialogs;
        TSimuEllipseForm f(nullptr);
        f.show();
        ellipseFormCheck(f, {0, 1});
        ellipseFormCircle(f);
        ellipseBatchPoints(dialogs, {QStringLiteral("1"), QStringLiteral("3")});
        ASSERT_EQ(f.BatchClick(), 0);
        EXPECT_EQ(dialogs.pending(), 0);
        ASSERT_EQ(f.Records.size(), 1u);  // point 3 seen by the first image only
        ASSERT_EQ(f.Settings.Circle.Centre.PointNumber, 3);
        EXPECT_EQ(f.PointLabels[0]->text(), QStringLiteral("1"));
        ASSERT_NEAR(f.EllipsePoint.X, one.X, 1e-3);
        expectNominal(f, one);
    }
}

// However the dialog closes (Close, Esc, the window's x), the output log is closed and stands under its
// name with every run of that showing, not only at the next showing or at program end.
TEST(SimuEllipseForm, EveryWayOutCommitsTheOutputLog)
{
    EllipseFormScene scene;
    const struct {
        const char* way;
        std::function<void(TSimuEllipseForm&)> close;
    } cases[] = {
        {"Close", [](TSimuEllipseForm& f) { QTest::mouseClick(f.CloseButton, Qt::LeftButton); }},
        {"Esc", [](TSimuEllipseForm& f) { QTest::keyClick(f.RadiusEdit, Qt::Key_Escape); }},
        {"window x", [](TSimuEllipseForm& f) { f.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        const QString name = QStringLiteral("log ") + QLatin1String(c.way) + QStringLiteral(".txt");
        TSimuEllipseForm f(nullptr);
        f.show();
        ellipseFormCheck(f, {0, 1});
        ellipseFormCircle(f);
        f.FileBox->setChecked(true);
        f.FileEdit->setText(name);
        ASSERT_EQ(f.CalculateClick(false), 1);
        ASSERT_EQ(f.CalculateClick(true), 1);
        c.close(f);
        EXPECT_FALSE(f.isVisible());
        QStringList lines = ReadLines(ProtocolFileName(name));
        lines.removeAll(QString());
        ASSERT_EQ(lines.size(), 3);  // the header and both runs
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Circle X;")));
    }
}

// A batch whose "Eccentricity.txt" cannot be written (here read-only) says so with the file's name,
// and leaves the target object of that name as it was: it was emptied for a batch that never ran.
TEST(SimuEllipseForm, ABatchThatCannotWriteItsFileSaysSoAndKeepsTheTarget)
{
    EllipseFormScene scene;
    FakeServices services;
    TBodyRecord* kept = ProjectObjects.NewBody(QStringLiteral("Fitted centres"));
    kept->Points = std::make_unique<TCoordinateListXYZ>(kept);
    ObjectPointRecord p;
    SetObjectPoint(3, p, 1.0, 2.0, 3.0);
    AddPointXYZ(*kept->Points, p);
    const QString path = ProtocolFileName(QStringLiteral("Eccentricity.txt"));
    ASSERT_TRUE(scene.folder.write(QStringLiteral("Eccentricity.txt"), "previous batch\r\n"));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    DialogScript dialogs;
    TSimuEllipseForm f(nullptr);
    f.show();
    ellipseFormCheck(f, {0, 1});
    ellipseFormCircle(f);
    f.TargetEdit->setText(QStringLiteral("Fitted centres"));
    ellipseBatchPoints(dialogs);  // the batch's point list: its first
    CurrentProject->Modified = false;
    EXPECT_GT(f.BatchClick(), 0);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(services.protocolFailures.size(), 1);
    for (const QString& told : services.protocolFailures)
        EXPECT_TRUE(told.contains(QStringLiteral("Eccentricity.txt"))) << told.toStdString();
    TBodyRecord* target = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Fitted centres"), target), 0);
    EXPECT_EQ(target, kept);
    ASSERT_TRUE(target->Points);
    ASSERT_EQ(target->Points->Count, 1);
    EXPECT_EQ(target->Points->Points.front().PointNumber, 3);
    EXPECT_FALSE(CurrentProject->Modified);
    EXPECT_EQ(scene.folder.read(QStringLiteral("Eccentricity.txt")), QByteArray("previous batch\r\n"));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A circle read again after the run ("Object", "Test", the 3D "+" read the edits) is not the circle of
// the records: "Intersection" logs the records' circle and the Delta the screen shows, near 0, not the
// distance to the circle typed since.
TEST(SimuEllipseForm, TheLogShowsTheCircleOfTheRecordsItWrites)
{
    EllipseFormScene scene;
    const struct {
        const char* button;
        std::function<void(TSimuEllipseForm&)> reRead;
    } cases[] = {
        {"Object", [](TSimuEllipseForm& f) {
             f.ObjectNameEdit->clear();
             f.ObjectClick();
         }},
        {"Test", [](TSimuEllipseForm& f) {
             f.ObjectNameEdit->setText(QStringLiteral("Test circle"));
             f.TestClick();
         }},
        {"3D +", [](TSimuEllipseForm& f) { ASSERT_TRUE(f.StorePointClick()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        const QString name = QStringLiteral("log ") + QLatin1String(c.button) + QStringLiteral(".txt");
        TSimuEllipseForm f(nullptr);
        f.show();
        ellipseFormCheck(f, {0, 1});
        ellipseFormCircle(f);  // X 0.2, r 0.05
        const auto degrees = [](QLineEdit* edit, double value) {
            edit->setText(FormatValueUnit(value * M_PI / 180.0, AngleFamily, LayoutSettings.AngleUnits, 0, 12, false));
        };
        degrees(f.AngleEdits[0], 20.0);
        f.FileBox->setChecked(true);
        f.FileEdit->setText(name);
        ASSERT_EQ(f.CalculateClick(true), 1);
        ellipseFormLength(f.CentreEdits[0], 0.5);
        ellipseFormLength(f.RadiusEdit, 0.08);
        degrees(f.AngleEdits[0], 35.0);
        c.reRead(f);
        ASSERT_DOUBLE_EQ(f.Settings.Circle.Centre.X, 0.5);  // read again
        ASSERT_EQ(f.IntersectionClick(), 0);
        QTest::mouseClick(f.CloseButton, Qt::LeftButton);

        QStringList lines = ReadLines(ProtocolFileName(name));
        lines.removeAll(QString());
        ASSERT_EQ(lines.size(), 3);
        QStringList fields = lines[2].split(QLatin1Char(';'));
        ASSERT_GE(fields.size(), 7 + 9 + 9);
        const auto field = [&](int i) {
            bool ok = false;
            const double v = QString(fields[i]).replace(DecimalSign(), QLatin1Char('.')).toDouble(&ok);
            EXPECT_TRUE(ok) << fields[i].toStdString();
            return v;
        };
        EXPECT_DOUBLE_EQ(field(0), 0.2);   // Circle X
        EXPECT_DOUBLE_EQ(field(3), 0.05);  // Radius
        EXPECT_NEAR(field(4), 20.0, 1e-6);  // Omega, degrees
        EXPECT_NEAR(field(7), f.EllipsePoint.X, 1e-12);  // 15 digits
        const double deltaX = field(7 + 6);
        EXPECT_LT(std::abs(deltaX), 1e-3);
        EXPECT_EQ(f.NominalDiffLabels[0]->text(),
                  FormatValueUnit(deltaX, LengthFamily, LayoutSettings.MetricUnitsObject, 0,
                                  std::max(0, LayoutSettings.DecimalsObject) + 4, false));
    }
}

// A batch whose target is named like the source object (in any letter case) is refused with a word
// before anything runs: no point list, no batch file, the objects as they were.
TEST(SimuEllipseForm, BatchTargetNamedLikeTheSourceIsRefused)
{
    EllipseFormScene scene;  // "Source", current, point 7
    DialogScript dialogs;
    TSimuEllipseForm f(nullptr);
    f.show();
    ellipseFormCheck(f, {0, 1});
    ellipseFormCircle(f);
    f.TargetEdit->setText(QStringLiteral(" source "));
    dialogs.Press(mrOK);
    EXPECT_EQ(f.BatchClick(), -1);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral(
        "The target object must differ from the source object \"Source\". Enter another name for the target object.")))
        << dialogs.shown.join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(ProtocolFileName(QStringLiteral("Eccentricity.txt"))));
    ASSERT_EQ(ProjectObjects.Count(), 1);
    EXPECT_EQ(ProjectObjects.Object(0), scene.source);
    EXPECT_EQ(CurrentObject, scene.source);
    ASSERT_EQ(scene.source->Points->Count, 1);
    EXPECT_EQ(scene.source->Points->Points[0].PointNumber, 7);
}

// A batch whose target "T" replaces an existing object moves the objects after it; "Source object" then
// makes the object of the chosen name current, not the one at the entry's old place.
TEST(SimuEllipseForm, SourceObjectChoosesByNameAfterABatchReplacedItsTarget)
{
    EllipseFormScene scene;  // "Source", current
    ASSERT_TRUE(ProjectObjects.NewBody(QStringLiteral("T")));
    ASSERT_TRUE(ProjectObjects.NewBody(QStringLiteral("B")));
    DialogScript dialogs;
    TSimuEllipseForm f(nullptr);
    f.show();
    ellipseFormCheck(f, {0, 1});
    ellipseFormCircle(f);
    f.TargetEdit->setText(QStringLiteral("T"));
    ellipseBatchPoints(dialogs);  // the batch's point list: its first
    ASSERT_EQ(f.BatchClick(), 0);
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_EQ(ProjectObjects.Count(), 3);
    ASSERT_EQ(ProjectObjects.Key(2), QStringLiteral("T"));  // replaced: deleted and made anew at the end
    ASSERT_EQ(ProjectObjects.Key(1), QStringLiteral("B"));
    ASSERT_EQ(CurrentObject, scene.source);
    EXPECT_EQ(f.SourceBox->currentText(), QStringLiteral("Source"));
    for (const char* name : {"B", "T", "Source"}) {
        SCOPED_TRACE(name);
        const int index = f.SourceBox->findText(QLatin1String(name));
        ASSERT_GE(index, 0);
        f.SourceBox->setCurrentIndex(index);
        emit f.SourceBox->activated(index);
        ASSERT_TRUE(CurrentObject);
        EXPECT_EQ(CurrentObject->Body, QLatin1String(name));
    }
}

// The interval edit shows light green, and a step the reader refuses (r of 0, below its minimum) shows
// the invalid mark there while the edit stays the interval's: the run ends without a message.
TEST(SimuEllipseForm, ARefusedIntervalStepShowsInTheIntervalEdit)
{
    EllipseFormScene scene;
    const double unit = GetUnitFactor(LengthFamily, LayoutSettings.MetricUnitsObject, 0.0);
    // What the edit shows beside its text, as painted.
    const auto shown = [](QLineEdit* edit) {
        const QImage picture = edit->grab().toImage();
        return picture.pixelColor(picture.width() - 6, picture.height() / 2);
    };
    const QColor green(0xc0, 0xff, 0xc0), invalid = ColorToQColor(EditColorInvalid);
    const struct {
        const char* interval;
        double minimum, maximum, delta;  // in the object unit
        int runs;
        QColor colour;
    } cases[] = {
        {"0 .. 20 by 1", 0.0, 20.0, 1.0, 0, invalid},
        {"0.02 .. 0.04 by 0.01", 0.02, 0.04, 0.01, 3, green},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        DialogScript dialogs;
        TSimuEllipseForm f(nullptr);
        f.resize(1300, 700);
        f.show();
        ellipseFormCheck(f, {0, 1});
        ellipseFormCircle(f);
        dialogs.Then([&](QDialog& d) {
            auto* i = qobject_cast<TSimuIntervalForm*>(&d);
            ASSERT_TRUE(i);
            i->MinimumEdit->setText(QString::number(c.minimum / unit));
            i->MaximumEdit->setText(QString::number(c.maximum / unit));
            i->DeltaEdit->setText(QString::number(c.delta / unit));
            QTest::mouseClick(i->OkButton, Qt::LeftButton);
        });
        f.IntervalClick(f.RadiusEdit);
        ASSERT_TRUE(f.Interval.Active);
        EXPECT_EQ(shown(f.RadiusEdit), green);
        EXPECT_EQ(f.CalculateClick(false), c.runs);
        EXPECT_EQ(f.IntervalEdit, f.RadiusEdit);
        EXPECT_EQ(shown(f.RadiusEdit), c.colour);
        EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Intervalleingabe")});  // no message
    }
}

// An output log that cannot be written is told with its name and reason, once for run after run: one
// that does not open (read-only, or no name given), and one that opened but cannot take its place when
// it is closed (made read-only meanwhile). The read-only file keeps its content.
TEST(SimuEllipseForm, AnOutputLogThatCannotBeWrittenIsToldOnce)
{
    EllipseFormScene scene;
    const struct {
        const char* why;
        const char* name;
        bool protectBefore;  // read-only before the first run, else before "Close file"
        const char* told;
    } cases[] = {
        {"read-only", "protected.txt", true, "protected.txt"},
        {"no name", "", true, "no file name"},
        {"read-only by the close", "later.txt", false, "later.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        FakeServices services;
        const QString name = QLatin1String(c.name);
        const QString path = ProtocolFileName(name);
        const auto protect = [&] {
            ASSERT_TRUE(scene.folder.write(name, "kept\r\n"));
            ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
        };
        if (!name.isEmpty() && c.protectBefore)
            protect();
        // The file there is asked about once; Yes lets the runs try it.
        DialogScript dialogs;
        if (!name.isEmpty() && c.protectBefore)
            dialogs.Press(mrYes);
        TSimuEllipseForm f(nullptr);
        f.show();
        ellipseFormCheck(f, {0, 1});
        ellipseFormCircle(f);
        f.FileBox->setChecked(true);
        f.FileEdit->setText(name);
        for (int run = 0; run < 3; ++run)
            ASSERT_EQ(f.CalculateClick(false), 1);
        if (!c.protectBefore)
            protect();
        QTest::mouseClick(f.CloseFileButton, Qt::LeftButton);
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(dialogs.shown.size(), !name.isEmpty() && c.protectBefore ? 1 : 0);
        EXPECT_EQ(services.protocolFailures.size(), 1) << services.protocolFailures.join(QLatin1Char('|')).toStdString();
        for (const QString& told : services.protocolFailures)
            EXPECT_TRUE(told.contains(QLatin1String(c.told))) << told.toStdString();
        if (!name.isEmpty()) {
            EXPECT_EQ(scene.folder.read(name), QByteArray("kept\r\n"));
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
}

// Help in "Next interval step" opens the dialog's own topic, not that of an earlier message box.
TEST(SimuEllipseForm, HelpInTheIntervalQuestionOpensTheDialogsTopic)
{
    EllipseFormScene scene;
    FakeServices services;
    const double unit = GetUnitFactor(LengthFamily, LayoutSettings.MetricUnitsObject, 0.0);
    DialogScript dialogs;
    dialogs.Press(mrOK);  // an earlier box with a topic of its own
    ShowMessageBoxHelp(QStringLiteral("Earlier"), MessageKind::Information,
                       ButtonSet({MessageButton::OK, MessageButton::Help}), QStringLiteral("Another_Topic"));
    TSimuEllipseForm f(nullptr);
    f.show();
    ellipseFormCheck(f, {0, 1});
    ellipseFormCircle(f);
    dialogs.Then([unit](QDialog& d) {
        auto* i = qobject_cast<TSimuIntervalForm*>(&d);
        ASSERT_TRUE(i);
        i->MinimumEdit->setText(QString::number(0.02 / unit));
        i->MaximumEdit->setText(QString::number(0.03 / unit));
        i->DeltaEdit->setText(QString::number(0.01 / unit));
        QTest::mouseClick(i->OkButton, Qt::LeftButton);
    });
    f.IntervalClick(f.RadiusEdit);
    ASSERT_TRUE(f.Interval.Active);
    f.StepwiseBox->setChecked(true);
    dialogs.Then([](QDialog& d) {
        auto* box = qobject_cast<TMessageForm1*>(&d);
        ASSERT_TRUE(box);
        for (int i = 0; i < box->ButtonCount(); ++i)
            if (box->Button(i)->text().remove(QLatin1Char('&')) == QStringLiteral("Help"))
                QTest::mouseClick(box->Button(i), Qt::LeftButton);
        box->done(mrAll);
    });
    EXPECT_EQ(f.CalculateClick(false), 2);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("Next interval step")).size(), 1);
    EXPECT_EQ(services.manualTopics, QStringList{QStringLiteral("Simulation_Ellipsen")});
}

// A log name typed into the field, under which a file lies, is asked about before the first run
// opens it: Return keeps the file and turns the log off (the status bar says so); Yes writes it, and
// the runs after it, the log closed and opened again, ask no more. A file chosen through "..." was
// asked about by the save dialog.
TEST(SimuEllipseForm, ATypedLogNameOfAnExistingFileIsAskedAboutBeforeItIsOpened)
{
    EllipseFormScene scene;
    ASSERT_TRUE(scene.folder.write(QStringLiteral("mine.txt"), "mine\r\n"));
    ASSERT_TRUE(scene.folder.write(QStringLiteral("chosen.txt"), "chosen\r\n"));
    const QString question = QStringLiteral("mine.txt already exists.\nDo you want to replace it?");
    DialogScript dialogs;
    TSimuEllipseForm f(nullptr);
    f.show();
    ellipseFormCheck(f, {0, 1});
    ellipseFormCircle(f);
    f.FileBox->setChecked(true);
    f.FileEdit->setText(QStringLiteral("mine.txt"));
    dialogs.Key(Qt::Key_Return);
    ASSERT_EQ(f.CalculateClick(false), 1);
    EXPECT_EQ(dialogs.shown, QStringList{question});
    EXPECT_FALSE(f.FileBox->isChecked());
    EXPECT_EQ(scene.folder.read(QStringLiteral("mine.txt")), QByteArray("mine\r\n"));

    f.FileBox->setChecked(true);
    dialogs.shown.clear();
    dialogs.Press(mrYes);
    ASSERT_EQ(f.CalculateClick(false), 1);
    QTest::mouseClick(f.CloseFileButton, Qt::LeftButton);
    ASSERT_EQ(f.CalculateClick(false), 1);
    QTest::mouseClick(f.CloseFileButton, Qt::LeftButton);
    EXPECT_EQ(dialogs.shown, QStringList{question});
    EXPECT_TRUE(f.FileBox->isChecked());
    EXPECT_TRUE(ReadLines(ProtocolFileName(QStringLiteral("mine.txt"))).value(0).startsWith(QStringLiteral("Circle X;")));

    // Through "...": the dialog asks (Yes), the run then writes without a second question.
    dialogs.shown.clear();
    dialogs.Type(scene.folder.path(), QStringLiteral("chosen.txt")).Press(mrYes);
    QTest::mouseClick(f.FileButton, Qt::LeftButton);
    ASSERT_EQ(f.CalculateClick(false), 1);
    QTest::mouseClick(f.CloseFileButton, Qt::LeftButton);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("already exists")),
              QStringList{QStringLiteral("chosen.txt already exists.\nDo you want to replace it?")});
    EXPECT_TRUE(ReadLines(scene.folder.file(QStringLiteral("chosen.txt"))).value(0).startsWith(QStringLiteral("Circle X;")));
}
