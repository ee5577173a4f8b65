// Objects > Elements on the demo project: a 3D circle of 12 points round point 106 of "New points", picked
// with "...", previewed without touching the object, then created with its polygon; "Warning" asks
// before overwriting and "Yes to all" stops the questions.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QWheelEvent>
#include <QApplication>
#include <QtTest/QTest>

#include <memory>

#include <cmath>
#include <tuple>
#include <vector>
#include <numbers>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "CreateElementsForm.h"
#include "ElementGenerator.h"
#include "ModalRun.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "SelectForms.h"
#include "Settings.h"
#include "TMainForm.h"
#include "Units.h"
#include "ViewerSurface.h"
#include "Viewport.h"

namespace {

// Answers the point chooser with the point number.
DialogScript::Answer elementsChoosePoint(const QString& number)
{
    // The answer finds the one row whose text is exactly the number, so "106" cannot also match
    // "1060". It makes that row current and selected, then clicks BitBtn1 to close the chooser. A
    // failed ASSERT inside this lambda returns only from the lambda, so a wrong chooser shows up
    // again in the test's later checks.
    return [number](QDialog& dialog) {
        auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
        ASSERT_TRUE(chooser);
        const QList<QListWidgetItem*> items = chooser->ListBox1->findItems(number, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        // Both the current item and the selection are set, so the choice holds whichever of the
        // two the chooser reads when BitBtn1 closes it.
        chooser->ListBox1->setCurrentItem(items.first());
        items.first()->setSelected(true);
        QTest::mouseClick(chooser->BitBtn1, Qt::LeftButton);
    };
}

// Selects the 3D circle row and writes the radius in the object length unit and the step as an
// angle. The step is turned from degrees to radians first: 30° becomes π/6 ≈ 0.5236 and gives 12
// points, and 90° becomes π/2 and gives 4, as the tests below expect. ShowCount then refreshes
// Label34 from the values just written.
void elementsSetCircle(TCreateElementsForm& f, double radius, double stepDegrees)
{
    f.ListBox2->setCurrentRow(ekCircle3D);
    ShowValueInEdit(f.RadiusEdit, radius, 0, 0, LengthFamily, LayoutSettings.MetricUnitsObject, 0, 6, false);
    // The step is passed in radians and shown in the layout's angle units, so the caller can think
    // in degrees whatever unit is set.
    ShowValueInEdit(f.StepEdit, stepDegrees * std::numbers::pi / 180.0, 0, 0, AngleFamily, LayoutSettings.AngleUnits,
                    0, 8, false);
    f.ShowCount();
}

// A copy of the demo project opened through the menu, the elements dialog registered.
struct ElementsRoad : DemoRoad {
    ElementsRoad() : DemoRoad(RegisterCreateElementsForm) {}
};

}  // namespace

// The script queue follows the order in which dialogs open. The first Then is the elements dialog,
// and the second is the chooser that CentrePick opens from inside it. Press(mrOK) answers the "12
// points created" message from Create.
TEST(CreateElementsRoad, CircleRoundPoint106JoinsTheCurrentObject)
{
    ElementsRoad road;
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    TBodyRecord* points106 = nullptr;
    // GetBody gives a negative result when no object has that name, so the ASSERT stops before a
    // null object is used.
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("New points"), points106), 0);
    ObjectPointRecord centre;
    // The centre's coordinates are kept so that every new point's distance from it can be checked
    // after the dialog closes.
    ASSERT_GE(FindPointXYZ(*points106->Points, 106, centre), 0);
    // The dialog works on the current object. Clearing Modified lets the last check prove that
    // Create marked the project.
    CurrentObject = points106;
    CurrentProject->Modified = false;
    const int pointsBefore = points106->Points->Count;
    // An object without polygons can have a null Polygons list, which counts here as 0.
    const int polygonsBefore = points106->Polygons ? points106->Polygons->Count() : 0;

    QString count, startNumber;
    int previewPoints = -1, pointsAfterPreview = -1;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TCreateElementsForm*>(&dialog);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Create geometric elements"));
        // The start number is read before anything is changed, so it is the one the dialog
        // proposed for this object.
        startNumber = f->Edit1->text();
        elementsSetCircle(*f, 100.0, 30.0);
        QTest::mouseClick(f->CentrePick, Qt::LeftButton);  // the chooser answers 106
        // Only X is compared, enough to show that the chooser's answer reached the element
        // parameters.
        EXPECT_DOUBLE_EQ(f->Parameters().Circle.Centre.X, centre.X);
        f->CheckBox4->setChecked(false);
        // CheckBox3 is "Create polygon", so Create also adds the closed ring checked after the
        // dialog closes.
        f->CheckBox3->setChecked(true);
        // ShowCount runs again after the check boxes change, so Label34 holds the count for the
        // final settings before it is read.
        f->ShowCount();
        count = f->Label34->text();
        // An image row reached with the keys shows the count again, as a click on it does.
        const int page = f->PageControl1->currentIndex();
        // Label34 is cleared and the focus put on ListBox1 on its own page, so only the Down key
        // can fill the label again. The page is restored afterwards so the buttons below act as
        // before.
        f->PageControl1->setCurrentWidget(f->ListBox1->parentWidget());
        f->Label34->clear();
        f->ListBox1->setFocus();
        QTest::keyClick(f->ListBox1, Qt::Key_Down);
        EXPECT_EQ(f->Label34->text(), count);
        f->PageControl1->setCurrentIndex(page);
        QTest::mouseClick(f->Button4, Qt::LeftButton);
        // The preview's own body is counted, and the object is counted again, to show that the
        // preview built 12 points without adding any to "New points".
        previewPoints = f->PreviewBody() && f->PreviewBody()->Points ? f->PreviewBody()->Points->Count : -1;
        pointsAfterPreview = points106->Points->Count;
        // Numbers from 1000 keep the 12 new points clear of the object's existing numbers, so no
        // overwrite question is asked. They come out as 1000 to 1011.
        f->Edit1->setText(QStringLiteral("1000"));
        QTest::mouseClick(f->BitBtn2, Qt::LeftButton);  // "12 points created"
        // BitBtn1 closes the elements dialog after Create's message has been answered.
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    });
    dialogs.Then(elementsChoosePoint(QStringLiteral("106"))).Press(mrOK);
    // The modal dialog and every scripted answer run inside trigger(), so all captured values are
    // set once it returns. pending() at 0 shows that each queued answer was used.
    form.Command(QStringLiteral("ObjekteElemente1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(startNumber, QStringLiteral("1")) << "the first free number of the object";
    EXPECT_EQ(count, QStringLiteral("12"));
    EXPECT_EQ(previewPoints, 12);
    EXPECT_EQ(pointsAfterPreview, pointsBefore) << "the preview leaves the object alone";
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("12 points created")));
    EXPECT_EQ(CurrentObject, points106);
    ASSERT_EQ(points106->Points->Count, pointsBefore + 12);
    // Twelve numbers, 1000 to 1011. Each must exist and lie 100 from point 106 in 3D, with the
    // three-argument std::hypot, to within 1e-6.
    for (int number = 1000; number < 1012; ++number) {
        ObjectPointRecord p;
        ASSERT_GE(FindPointXYZ(*points106->Points, number, p), 0) << number;
        EXPECT_NEAR(std::hypot(p.X - centre.X, p.Y - centre.Y, p.Z - centre.Z), 100.0, 1e-6) << number;
    }
    ASSERT_TRUE(points106->Polygons);
    ASSERT_EQ(points106->Polygons->Count(), polygonsBefore + 1);
    // The new polygon is the last in the list. It must be closed and run 1000 to 1011 in creation
    // order.
    const TPolygonRecord* ring = points106->Polygons->Object(points106->Polygons->Count() - 1);
    EXPECT_TRUE(ring->Closing);
    ASSERT_EQ(ring->PointCount, 12);
    EXPECT_EQ(ring->PointNumbers[0], 1000);
    EXPECT_EQ(ring->PointNumbers[11], 1011);
    EXPECT_TRUE(CurrentProject->Modified);
}

// With Warning on, each existing number asks "Overwrite point" before it is replaced, and the
// answers decide which of 101 to 104 change.
TEST(CreateElementsRoad, WarningAsksBeforeOverwriting)
{
    ElementsRoad road;
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    TBodyRecord* points106 = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("New points"), points106), 0);
    CurrentObject = points106;
    // The old coordinates are kept so that the kept point 101 and the replaced point 102 can be
    // told apart afterwards.
    ObjectPointRecord old101, old102, old103;
    FindPointXYZ(*points106->Points, 101, old101);
    FindPointXYZ(*points106->Points, 102, old102);
    FindPointXYZ(*points106->Points, 103, old103);
    // All four numbers from 101 to 104 already exist, so overwriting replaces points and the count
    // must not grow.
    const int before = points106->Points->Count;
    int stored = -1, refused = -1;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TCreateElementsForm*>(&dialog);
        ASSERT_TRUE(f);
        elementsSetCircle(*f, 5.0, 90.0);  // four points
        // CheckBox2 is "Warning", which asks before each existing number is overwritten.
        f->CheckBox2->setChecked(true);
        f->Edit1->setText(QStringLiteral("101"));
        // 101: No, 102: Yes, 103: Yes to all, 104 without a question.
        stored = f->CreateElement();
        f->Edit1->setText(QStringLiteral("x"));
        // A start number that is not an integer is refused with -1 and shows "Invalid input".
        refused = f->CreateElement();
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    });
    // The three answers go to the overwrite questions for 101, 102 and 103 in that order. Point
    // 104 asks nothing after Yes to all.
    dialogs.Press(mrNo).Press(mrYes).Press(mrYesToAll);
    form.Command(QStringLiteral("ObjekteElemente1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(stored, 3);
    EXPECT_EQ(refused, -1) << "a start number that is no integer creates nothing";
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Invalid input")));
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("Overwrite point")).size(), 3);
    EXPECT_EQ(points106->Points->Count, before);
    ObjectPointRecord p;
    FindPointXYZ(*points106->Points, 101, p);
    EXPECT_DOUBLE_EQ(p.X, old101.X) << "No keeps the point";
    FindPointXYZ(*points106->Points, 102, p);
    EXPECT_NE(p.X, old102.X);
    FindPointXYZ(*points106->Points, 104, p);
    // Only X and Y from the origin are measured, so this relies on the circle's default centre and
    // orientation in the dialog.
    EXPECT_NEAR(std::hypot(p.X, p.Y), 5.0, 1e-9) << "after Yes to all the rest is stored without asking";
}

// With "Warning" and "Create polygon" the circle's polygon joins only points this Create stored: a No
// keeps the user's point out of any new polygon, and every Create marks the project, even one that
// stored nothing.
TEST(CreateElementsRoad, PolygonsJoinOnlyThePointsACreateStored)
{
    // Each case gives the answers queued in order, the points CreateElement must report and the
    // polygons it must add. With four No answers nothing is stored. With No, Yes, Yes to all,
    // three are stored but no polygon is added. Only Yes to all stores all four and adds one
    // polygon.
    const struct {
        const char* answers;
        std::vector<int> presses;
        int stored;
        int polygons;  // added to the object
    } cases[] = {
        {"No at every question", {mrNo, mrNo, mrNo, mrNo}, 0, 0},
        {"No, Yes, Yes to all", {mrNo, mrYes, mrYesToAll}, 3, 0},
        {"Yes to all", {mrYesToAll}, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers);
        // A fresh road for each case restores the demo copy, so 101 to 104 exist again and no
        // polygon from an earlier case is counted.
        ElementsRoad road;
        ASSERT_TRUE(road.opened);
        DialogScript& dialogs = road.dialogs;
        TBodyRecord* points106 = nullptr;
        ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("New points"), points106), 0);
        CurrentObject = points106;
        CurrentProject->Modified = false;
        const int polygonsBefore = points106->Polygons ? points106->Polygons->Count() : 0;
        int stored = -1;
        dialogs.Then([&](QDialog& dialog) {
            auto* f = qobject_cast<TCreateElementsForm*>(&dialog);
            ASSERT_TRUE(f);
            elementsSetCircle(*f, 5.0, 90.0);  // four points, 101..104 exist
            f->CheckBox2->setChecked(true);
            f->CheckBox3->setChecked(true);
            f->Edit1->setText(QStringLiteral("101"));
            stored = f->CreateElement();
            QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
        });
        // One press is queued per expected question. The first case needs four because no Yes to
        // all ends the questions, and pending() at 0 proves that exactly these were asked.
        for (const int press : c.presses)
            dialogs.Press(press);
        road.form->Command(QStringLiteral("ObjekteElemente1"))->trigger();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ((points106->Polygons ? points106->Polygons->Count() : 0) - polygonsBefore, c.polygons);
        // Modified is cleared before each case and expected set after it, even in the case that
        // stored nothing.
        EXPECT_TRUE(CurrentProject->Modified);
    }
}

// Preview centres and fits the element again but keeps the angles the user turned the view to.
TEST(CreateElementsRoad, PreviewKeepsTheTurnedView)
{
    ElementsRoad road;
    ASSERT_TRUE(road.opened);
    DialogScript& dialogs = road.dialogs;
    // GetBody writes the found object straight into CurrentObject.
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), CurrentObject), 0);
    double omegaTurned = 0, phiTurned = 0, omegaAfter = 0, phiAfter = 0, zoomFirst = 0, zoomAfter = 0;
    double transXAfter = 0, centreX = 0;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TCreateElementsForm*>(&dialog);
        ASSERT_TRUE(f);
        elementsSetCircle(*f, 500.0, 30.0);
        QTest::mouseClick(f->Button4, Qt::LeftButton);
        // The first zoom is kept as the base for the fit check after the radius is doubled.
        zoomFirst = f->PreviewViewport()->Zoom;
        // Turn the view with the left button held.
        QWidget* surface = f->Panel5->Surface();
        // Synthetic mouse events go straight to the view's surface. sendEvent is synchronous, so
        // the turned angles can be read right after the release. A move carries NoButton as its
        // button and LeftButton among the held buttons, as Qt expects during a drag.
        const auto mouse = [surface](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(at), QPointF(surface->mapToGlobal(at)), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(surface, &event);
        };
        mouse(QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, {80, 70}, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, {80, 70}, Qt::LeftButton, Qt::NoButton);
        omegaTurned = f->PreviewViewport()->Omega;
        phiTurned = f->PreviewViewport()->Phi;
        // A larger circle: previewed again, centred and fitted to it.
        elementsSetCircle(*f, 1000.0, 30.0);
        QTest::mouseClick(f->Button4, Qt::LeftButton);
        omegaAfter = f->PreviewViewport()->Omega;
        phiAfter = f->PreviewViewport()->Phi;
        zoomAfter = f->PreviewViewport()->Zoom;
        transXAfter = f->PreviewViewport()->TransX;
        centreX = f->Parameters().Circle.Centre.X;
        // Reject closes the dialog without creating anything.
        dialog.reject();
    });
    road.form->Command(QStringLiteral("ObjekteElemente1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    // A default viewport supplies the starting angles, so the drag is shown to have changed both
    // Omega and Phi.
    TViewport defaults(0);
    EXPECT_NE(omegaTurned, defaults.Omega);
    EXPECT_NE(phiTurned, defaults.Phi);
    EXPECT_EQ(omegaAfter, omegaTurned);
    EXPECT_EQ(phiAfter, phiTurned);
    // TransX is compared with the circle centre's X to show that the preview centred on the
    // element.
    EXPECT_NEAR(transXAfter, centreX, 1e-6) << "centred on the element";
    EXPECT_NEAR(zoomAfter, zoomFirst / 2, zoomFirst * 1e-6) << "fitted to the element twice the size";
}

// "Point numbers from" takes only what the object file keeps: from 0 or -1 the points would come back
// lost or as a second point 1. Each is refused with "Invalid input" and nothing is created.
TEST(CreateElementsRoad, StartNumbersTheObjectFileCannotHoldAreRefused)
{
    ElementsRoad road;
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    TBodyRecord* points106 = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("New points"), points106), 0);
    CurrentObject = points106;
    const int before = points106->Points->Count;
    const char* const texts[] = {"0", "-1", "abc", ""};
    std::vector<int> created;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TCreateElementsForm*>(&dialog);
        ASSERT_TRUE(f);
        elementsSetCircle(*f, 5.0, 90.0);
        // Warning is off and no answer is queued, so the only dialogs expected are the four
        // refusals.
        f->CheckBox2->setChecked(false);
        for (const char* text : texts) {
            f->Edit1->setText(QString::fromLatin1(text));
            created.push_back(f->CreateElement());
        }
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    });
    form.Command(QStringLiteral("ObjekteElemente1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    // Each of the four texts must return -1: zero, a negative number, letters and an empty string.
    EXPECT_EQ(created, std::vector<int>(std::size(texts), -1));
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("Invalid input")).size(), qsizetype(std::size(texts)));
    EXPECT_EQ(points106->Points->Count, before);
    // No point number 0 or below may be left in the object.
    for (const ObjectPointRecord& p : points106->Points->Points)
        EXPECT_GT(p.PointNumber, 0);
}

// Numbers end at 2147483647: four points from 2147483644 are the last that fit; from 2147483645 on
// they would pass it, which is what the refusal says (not "too many points"), and nothing is made.
TEST(CreateElementsRoad, StartNumbersWhosePointsWouldPassTheLargestIntegerAreRefusedWithThatReason)
{
    ElementsRoad road;
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    TBodyRecord* points106 = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("New points"), points106), 0);
    CurrentObject = points106;
    const int before = points106->Points->Count;
    struct Case {
        const char* start;
        int created;
        // Each case holds the start text, the points CreateElement should report and the one
        // message expected, if any.
        const char* said;  // nullptr: nothing
    } cases[] = {
        {"2147483647", 0, "Point numbers from 2147483647: 4 points would pass 2147483647"},
        {"2147483645", 0, "Point numbers from 2147483645: 4 points would pass 2147483647"},
        {"2147483644", 4, nullptr},
    };
    std::vector<int> created;
    // The size is taken once before the cases and once after each, so there is one more entry than
    // cases. Case i's messages are the shown dialogs between entries i and i+1.
    std::vector<qsizetype> messages;  // the count of dialogs shown before and after each
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TCreateElementsForm*>(&dialog);
        ASSERT_TRUE(f);
        elementsSetCircle(*f, 5.0, 90.0);
        // The boundary cases rely on exactly four points. From 2147483644 the numbers run 44, 45,
        // 46, 47 and end on the largest int; from 2147483645 the fourth would need 2147483648.
        ASSERT_EQ(ElementPointCount(ekCircle3D, f->Parameters()), 4);
        f->CheckBox2->setChecked(false);
        messages.push_back(dialogs.shown.size());
        for (const Case& c : cases) {
            f->Edit1->setText(QString::fromLatin1(c.start));
            created.push_back(f->CreateElement());
            messages.push_back(dialogs.shown.size());
        }
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    });
    form.Command(QStringLiteral("ObjekteElemente1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_EQ(created.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].start);
        EXPECT_EQ(created[i], cases[i].created);
        const QStringList said = dialogs.shown.mid(messages[i], messages[i + 1] - messages[i]);
        // The successful case must show no message at all when CreateElement is called directly.
        EXPECT_EQ(said, cases[i].said ? QStringList{QString::fromLatin1(cases[i].said)} : QStringList{});
    }
    // Only the last case adds points: four, from 2147483644 to 2147483647.
    EXPECT_EQ(points106->Points->Count, before + 4);
    for (int n : {2147483644, 2147483645, 2147483646, 2147483647})
        EXPECT_TRUE(ObjectPointExists(*points106->Points, n)) << n;
}

TEST(CreateElementsRoad, NewObjectTakesThePoints)
{
    ElementsRoad road;
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    // With no current object, the element list starts disabled until an object is chosen.
    CurrentObject = nullptr;
    bool listEnabledBefore = true, listEnabledAfter = false;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TCreateElementsForm*>(&dialog);
        ASSERT_TRUE(f);
        listEnabledBefore = f->ListBox2->isEnabled();
        f->ComboBox1->setEditText(QStringLiteral("Bolts"));
        // SpeedButton4 takes the typed name "Bolts". No object has that name, so a "Create object"
        // question is asked and answered by the first queued press, mrYes.
        QTest::mouseClick(f->SpeedButton4, Qt::LeftButton);
        listEnabledAfter = f->ListBox2->isEnabled();
        f->ListBox2->setCurrentRow(ekPoint);
        ShowValueInEdit(f->CentreEdits[0], 7.0, 0, 0, LengthFamily, LayoutSettings.MetricUnitsObject, 0, 6, false);
        // The radius is hidden for a point, so an invalid one does not matter.
        f->RadiusEdit->setText(QStringLiteral("?"));
        // Create stores the single point and shows "1 points created", answered by the queued
        // mrOK.
        QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    });
    dialogs.Press(mrYes).Press(mrOK);
    form.Command(QStringLiteral("ObjekteElemente1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_FALSE(listEnabledBefore) << "no current object: no element to choose";
    EXPECT_TRUE(listEnabledAfter);
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Create object \"Bolts\"?")));
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("1 points created")));
    TBodyRecord* bolts = nullptr;
    // The new object must exist under the typed name and have become the current object, holding
    // one point at X = 7.
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Bolts"), bolts), 0);
    EXPECT_EQ(CurrentObject, bolts);
    ASSERT_TRUE(bolts->Points);
    ASSERT_EQ(bolts->Points->Count, 1);
    EXPECT_DOUBLE_EQ(bolts->Points->Points[0].X, 7.0);
}

TEST(CreateElementsRoad, TakenNameChoosesThatObject)
{
    ElementsRoad road;
    ASSERT_TRUE(road.opened && road.control);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    // The road's control object is compared with the object that typing its name makes current.
    TBodyRecord* control = road.control;
    CurrentObject = nullptr;
    const int objects = ProjectObjects.Count();
    bool listEnabled = false;
    QString chosen;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TCreateElementsForm*>(&dialog);
        ASSERT_TRUE(f);
        f->ComboBox1->setEditText(QStringLiteral("Control points"));
        // The name already belongs to an object, so SpeedButton4 makes that object current without
        // a question. The object count stays the same.
        QTest::mouseClick(f->SpeedButton4, Qt::LeftButton);
        listEnabled = f->ListBox2->isEnabled();
        chosen = f->ComboBox1->currentText();
        dialog.reject();
    });
    form.Command(QStringLiteral("ObjekteElemente1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("Create object")).size(), 0) << "nothing to confirm";
    EXPECT_EQ(ProjectObjects.Count(), objects);
    EXPECT_EQ(CurrentObject, control);
    EXPECT_TRUE(listEnabled);
    EXPECT_EQ(chosen, QStringLiteral("Control points"));
}

TEST(CreateElementsRoad, OrientationCaptionGoesWithItsEdits)
{
    ElementsRoad road;
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), CurrentObject), 0);
    QStringList mismatched;
    int oriented = 0;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TCreateElementsForm*>(&dialog);
        ASSERT_TRUE(f);
        // Every row is selected in turn. isVisibleTo(f) judges visibility within the dialog even
        // before the dialog itself is shown.
        for (int k = 0; k < f->ListBox2->count(); ++k) {
            f->ListBox2->setCurrentRow(k);
            const bool edits = f->AngleEdits[0]->isVisibleTo(f);
            oriented += edits;
            // The orientation caption must be shown exactly when the first angle edit is, and any
            // row that breaks this is named in the failure.
            if (f->OrientationLabel->isVisibleTo(f) != edits)
                mismatched << f->ListBox2->item(k)->text();
        }
        dialog.reject();
    });
    form.Command(QStringLiteral("ObjekteElemente1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(oriented, 4) << "3D circle, cylinder, cone, paraboloid";
    EXPECT_TRUE(mismatched.isEmpty()) << mismatched.join(QLatin1Char(',')).toStdString();
}

TEST(CreateElementsRoad, PreviewFitsTheElementIntoTheView)
{
    ElementsRoad road;
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), CurrentObject), 0);
    bool drawn = false;
    int inside = 0, previewed = 0;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TCreateElementsForm*>(&dialog);
        ASSERT_TRUE(f);
        // The short wait lets the dialog show so the view can get a size. Without a size, drawn
        // stays false and the test is skipped.
        QTest::qWait(50);
        // Half a metre round the origin: far larger than the view at zoom 1.
        elementsSetCircle(*f, 500.0, 30.0);
        QTest::mouseClick(f->Button4, Qt::LeftButton);
        ASSERT_TRUE(f->PreviewBody() && f->PreviewBody()->Points);
        TViewport v = *f->PreviewViewport();
        drawn = v.Width > 0 && v.Height > 0;
        // Each preview point is projected with the preview's own matrices. It counts as inside
        // only if the projection succeeds and lands within zero to Width and zero to Height.
        const TViewMatrices m = ComputeViewMatrices(v, false);
        for (const ObjectPointRecord& p : f->PreviewBody()->Points->Points) {
            ++previewed;
            double wx = 0, wy = 0;
            inside += ProjectToWindow(m, v, p.X, p.Y, p.Z, wx, wy) && wx >= 0 && wx <= v.Width && wy >= 0 &&
                      wy <= v.Height;
        }
        dialog.reject();
    });
    form.Command(QStringLiteral("ObjekteElemente1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    if (!drawn)
        GTEST_SKIP() << "no OpenGL view here (run under xvfb-run)";
    // The 500 circle with a 30° step gives 12 points, and all of them must fall inside the window.
    EXPECT_EQ(previewed, 12);
    EXPECT_EQ(inside, previewed);
}

// The plane page edits the one raster box: it opens with the object's X and Y bounds as the raster
// page does, and its "Extents" set the box that the "Point raster" page then shows. Ctrl and the
// wheel over the dialog, outside the view, zoom the preview.
TEST(CreateElementsRoad, PlaneAndRasterShareTheirBoxAndTheWheelZoomsThePreview)
{
    ElementsRoad road;
    ASSERT_TRUE(road.opened && road.control);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    CurrentObject = road.control;
    // The object needs more than two points with different X bounds, so its box is not empty on
    // opening.
    const TCoordinateListXYZ& list = *road.control->Points;
    ASSERT_GT(list.Count, 2);
    ASSERT_NE(list.MaxX, list.MinX);
    const auto text = [](QLineEdit* edit) { return edit->text(); };
    QStringList planeOnOpening, rasterOnOpening, planeAfterExtents, rasterAfterExtents;
    double zmin = -1.0, zoomBefore = 0.0, zoomAfter = 0.0;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TCreateElementsForm*>(&dialog);
        ASSERT_TRUE(f);
        f->ListBox2->setCurrentRow(ekPlane);
        // Xmin Xmax dX Ymin Ymax dY on both pages.
        const auto planeTexts = [&] {
            QStringList t;
            for (QLineEdit* edit : f->PlaneExtentEdits)
                t << text(edit);
            return t;
        };
        const auto rasterTexts = [&] {
            QStringList t;
            for (size_t k : {0, 1, 2, 3, 4, 5})
                t << text(f->RasterEdits[k]);
            return t;
        };
        planeOnOpening = planeTexts();
        rasterOnOpening = rasterTexts();
        // Points 1 and 2 500 mm apart, point 3 700 mm from their line: a box unlike the object's.
        TElementParameters& p = f->Parameters();
        p.Point1.X = p.Point1.Y = p.Point1.Z = 0.0;
        p.Point2 = p.Point1;
        p.Point2.X = 300.0;
        p.Point2.Y = 400.0;
        p.Point3 = p.Point1;
        p.Point3.Z = 700.0;
        p.Zmin = -250.0;
        // Extents rebuilds the shared box from the three points. Switching to the point raster row
        // then shows that same box.
        QTest::mouseClick(f->ExtentsButton, Qt::LeftButton);
        planeAfterExtents = planeTexts();
        f->ListBox2->setCurrentRow(ekPointRaster);
        rasterAfterExtents = rasterTexts();
        zmin = p.Zmin;

        zoomBefore = f->PreviewViewport()->Zoom;
        // The wheel is sent to the dialog at (2, 2), away from the view, with Ctrl held. Its angle
        // delta of -120 is one notch, and it must raise the zoom.
        const QPoint free(2, 2);
        QWheelEvent wheel(free, f->mapToGlobal(QPointF(free)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f, &wheel);
        zoomAfter = f->PreviewViewport()->Zoom;
        dialog.reject();
    });
    form.Command(QStringLiteral("ObjekteElemente1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(planeOnOpening, rasterOnOpening) << "the object's bounds on both pages";
    EXPECT_EQ(rasterAfterExtents, planeAfterExtents);
    ASSERT_EQ(rasterAfterExtents.size(), 6);
    // Xmin Xmax Ymin Ymax as the raster page shows them.
    const std::pair<int, double> expected[] = {{0, 0.0}, {1, 500.0}, {3, 0.0}, {4, 700.0}};
    for (const auto& [k, value] : expected) {
        QLineEdit edit;
        edit.setText(rasterAfterExtents[k]);
        double shown = -1.0;
        ASSERT_TRUE(ReadLengthFromEdit(&edit, shown, LayoutSettings.MetricUnitsObject, 0, 0)) << k;
        EXPECT_NEAR(shown, value, 0.5) << rasterAfterExtents[k].toStdString();
    }
    // After Extents, Zmin must be 0 instead of the -250 set before it.
    EXPECT_EQ(zmin, 0.0);
    EXPECT_GT(zoomAfter, zoomBefore);
}

// The circle centre typed as a careless user would: a value that is no finite length in the object unit
// marks its edit and creates nothing. Create still reports "0 points created" and marks the project like
// any Create; Preview shows the element empty.
TEST(CreateElementsRoad, CircleCentreThatIsNoFiniteLengthCreatesNothing)
{
    ElementsRoad road;
    ASSERT_TRUE(road.opened && road.control);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    CurrentObject = road.control;
    CurrentProject->Modified = false;
    LayoutSettings.MetricUnitsObject = 3;  // km: "1e306" alone overflows
    // Snapshots every object's points as number and coordinates, so any added or moved point in
    // any object shows up.
    auto points = [] {
        std::vector<std::tuple<int, double, double, double>> all;
        for (int i = 0; i < ProjectObjects.Count(); ++i)
            if (const TBodyRecord* body = ProjectObjects.Object(i); body->Points)
                for (const ObjectPointRecord& p : body->Points->Points)
                    all.emplace_back(p.PointNumber, p.X, p.Y, p.Z);
        return all;
    };
    const auto before = points();
    // The texts cover values that are finite only as typed, very large exponents, nan, inf,
    // letters and an empty edit.
    const QStringList typed = {QStringLiteral("1e303 km"), QStringLiteral("-1e303 km"), QStringLiteral("1e306"),
                               QStringLiteral("nan"), QStringLiteral("inf"), QStringLiteral("1e999"),
                               QStringLiteral("abc"), QString()};
    struct Refusal {
        QString text;
        int edit;
        bool create;
        int shown;
        bool marked;
        QString message;
        int previewPoints;
    };
    std::vector<Refusal> refusals;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TCreateElementsForm*>(&dialog);
        ASSERT_TRUE(f);
        elementsSetCircle(*f, 5.0, 90.0);
        // Start number 5000 is used, so a circle that got through would add new points and change
        // the snapshot.
        f->Edit1->setText(QStringLiteral("5000"));
        for (const QString& text : typed)
            for (int k = 0; k < 3; ++k)
                for (const bool create : {true, false}) {
                    // Each text goes in each of the three centre edits, once with Create and once
                    // with Preview: 8 × 3 × 2 = 48 records.
                    QLineEdit* edit = f->CentreEdits[size_t(k)];
                    const QString old = edit->text();
                    if (!create) {
                        // A valid preview of four points is shown first, so a later count of 0
                        // proves the refusal emptied it.
                        QTest::mouseClick(f->Button4, Qt::LeftButton);  // the valid circle on show first
                        ASSERT_TRUE(f->PreviewBody() && f->PreviewBody()->Points);
                        EXPECT_EQ(f->PreviewBody()->Points->Count, 4);
                    }
                    // The old text is removed and the new one typed key by key, so the edit takes
                    // it as from the keyboard.
                    edit->selectAll();
                    QTest::keyClick(edit, Qt::Key_Delete);
                    QTest::keyClicks(edit, text);
                    const qsizetype shown = dialogs.shown.size();
                    QTest::mouseClick(create ? f->BitBtn2 : f->Button4, Qt::LeftButton);
                    // Each record keeps how many dialogs appeared, whether the edit's text turned
                    // red, the last message and the preview's point count.
                    refusals.push_back({text, k, create, int(dialogs.shown.size() - shown),
                                        edit->palette().color(QPalette::Text) == QColor(Qt::red),
                                        dialogs.shown.size() > shown ? dialogs.shown.last() : QString(),
                                        f->PreviewBody() && f->PreviewBody()->Points
                                            ? f->PreviewBody()->Points->Count
                                            : 0});
                    // The valid centre is put back so that the next round starts from the valid
                    // circle.
                    edit->setText(old);
                }
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    });
    form.Command(QStringLiteral("ObjekteElemente1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    // One record for each text, edit and button.
    ASSERT_EQ(refusals.size(), size_t(typed.size()) * 3 * 2);
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(testing::Message() << '"' << r.text.toStdString() << "\" in centre edit " << r.edit
                                        << (r.create ? ", Create" : ", Preview"));
        EXPECT_TRUE(r.marked);
        if (r.create) {
            // Create shows one message, "0 points created", while Preview shows none and leaves
            // the preview empty.
            EXPECT_EQ(r.shown, 1);
            EXPECT_EQ(r.message, QStringLiteral("0 points created"));
        } else {
            EXPECT_EQ(r.shown, 0);
            EXPECT_EQ(r.previewPoints, 0);
        }
    }
    EXPECT_TRUE(points() == before) << "no object point added or changed";
    // Modified is cleared at the start and must be set again, though no Create stored a point.
    EXPECT_TRUE(CurrentProject->Modified);
}
