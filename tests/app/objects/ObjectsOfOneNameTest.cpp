// Two objects may carry one name (Rename takes a taken name, and project files read them back). The
// windows that list the project's objects found the chosen one by its name and so always took the
// first of the two; each must take the object of the row chosen, here the second.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QTableView>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>

#include "AnalysisForm.h"
#include "AppTestSupport.h"
#include "BatchPages.h"
#include "BatchProcessForm.h"
#include "BatchSteps.h"
#include "CoordinatesTable.h"
#include "CoordinatesTableFrame.h"
#include "Bodies.h"
#include "CreateElementsForm.h"
#include "DeformationsForm.h"
#include "EllipseSimulationForm.h"
#include "ImageTransForm.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "NewImagesForm.h"
#include "NoiseForm.h"
#include "NoiseSimulation.h"
#include "ObjectCalculation.h"
#include "ObjectCalculationForm.h"
#include "ObjectDialogs.h"
#include "ObjectPoints.h"
#include "ObjectRows.h"
#include "PointEditForm.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TransformPointsForm.h"
#include "TransformQuestions.h"
#include "SimuIntersectForm.h"
#include "Viewer3D.h"

namespace {

// Three points 1..3 at height z; with a polygon of points 1 and 2 when asked.
TBodyRecord* oneNameBody(const QString& name, double z, bool polygon = false)
{
    // The body is made under a name no other object has yet, "Made 0" for the first and "Made 1"
    // for the second, and only then gets the shared name through RenameBody.
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Made %1").arg(ProjectObjects.Count()));
    // A null return reaches the callers, which assert on both bodies before using either.
    if (!body)
        return nullptr;
    ProjectObjects.RenameBody(ProjectObjects.IndexOfObject(body), name);
    // A fresh list replaces any points the body came with, so each body holds exactly points 1 to
    // 3.
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    for (int i = 1; i <= 3; ++i) {
        ObjectPointRecord p;
        // Point i lies at (10i, 20i, z): (10, 20), (20, 40) and (30, 60), all on one line and all
        // at one height, so that any X of 100 or more and any difference in Z can only come from
        // the window under test.
        SetObjectPoint(i, p, 10.0 * i, 20.0 * i, z);
        AddPointXYZ(*body->Points, p);
    }
    // The list's bounds are brought up before the body's extents; the Analysis case compares what
    // it reads against MinPoint.Z, which is 0 for the first body and 2 for the twin.
    UpdateBoundsXYZ(*body->Points);
    UpdateBodyExtents(*body);
    if (polygon) {
        body->Polygons = std::make_unique<TPolygonList>();
        // Only the twin is built with this two-point polygon, and the intersection case tells the
        // two bodies apart by it.
        auto line = std::make_unique<TPolygonRecord>(2, body, GraphStyle{});
        line->PointNumbers = {1, 2};
        // PointCount is kept equal to the two numbers just set.
        line->PointCount = 2;
        AddPolygon(*body->Polygons, std::move(line), false);
    }
    return body;
}

// A best-fit plane of the calculation object's points 1 to 4, saved as the output box is set: the one of
// the two objects that became the plane.
const TBodyRecord* planeSavedTo(TBodyRecord* calculation, TBodyRecord* first, TBodyRecord* twin,
                                const std::function<void(QComboBox& output)>& setOutput, int saves = 1)
{
    ObjectPointRecord p;
    // Points 1 to 3 are collinear, so a fourth point at (50, 0, 0) is needed before a plane
    // through points 1 to 4 is determined.
    SetObjectPoint(4, p, 50.0, 0.0, 0.0);  // off the line of 1 to 3
    AddPointXYZ(*calculation->Points, p);
    // CurrentObject is set before the form is built and the calculation object is set again on the
    // form, so both places name the same body.
    CurrentObject = calculation;
    TObjectCalculationForm form(nullptr);
    form.CalculationObject = calculation;
    form.show();
    // The plane is chosen by its row in ListBox1 before the points are selected and the
    // calculation runs.
    form.ListBox1->setCurrentRow(ocPlane);
    form.SelectNumbers({1, 2, 3, 4});
    // The result is 0 when the plane was computed; the output box is set only after this, so every
    // way of setting it starts from a finished calculation.
    EXPECT_EQ(form.Calculate(), 0);
    setOutput(*form.OutputCombo);
    // With saves = 2, the second Save is made with the box untouched, which is what
    // SaveAgainGoesWhereTheFirstSaveWent checks.
    for (int i = 0; i < saves; ++i)
        form.Save();
    // Both planes when a later Save went elsewhere.
    return first->BodyType == 2 ? (twin->BodyType == 2 ? nullptr : first) : twin->BodyType == 2 ? twin : nullptr;
}

// The current object's points moved by 100 in X into the target the box is set to: the one of the two
// objects that got them.
const TBodyRecord* transformedInto(TBodyRecord* first, TBodyRecord* twin,
                                   const std::function<void(QComboBox& target)>& setTarget)
{
    // The counts are taken before the form opens, because a transform into a body can grow its
    // list as well as move its points.
    const std::size_t firstCount = first->Points->Points.size(), twinCount = twin->Points->Points.size();
    TTransCoordForm form;
    form.show();
    setTarget(*form.ComboBox2);
    // Every point starts below X = 100, with point 1 at X = 10 and point 3 at X = 30, so an offset
    // of 100 puts every transformed point at X = 110 or more.
    form.Fields[tfOffsetX]->setText(QStringLiteral("100"));
    // Clicking BitBtn1 runs the transform, and the form is expected to close as accepted.
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The points go in as they are numbered: the object they went to changed, the other did not.
    const auto changed = [](const TBodyRecord* body, std::size_t count) {
        // A body counts as changed when its size differs from the one taken at opening or when any
        // of its points has reached X = 100.
        return body->Points->Points.size() != count ||
               std::any_of(body->Points->Points.begin(), body->Points->Points.end(),
                           [](const ObjectPointRecord& p) { return p.X >= 100.0; });
    };
    const bool inFirst = changed(first, firstCount), inTwin = changed(twin, twinCount);
    // A body is returned only when it alone changed; if both or neither changed, null is returned,
    // and that fails the test's comparison with the twin.
    return inFirst && !inTwin ? first : inTwin && !inFirst ? twin : nullptr;
}

// The coordinates frame showing the object points with the fourth row (the twin's first point) current.
void showFourthObjectRow(TFramePoints& frame)
{
    // InitFrame comes before the table is filled, and the table is filled before the current index
    // is set, since Model has no row 3 until FillTable has run.
    frame.InitFrame();
    frame.show();
    frame.CheckBox1->setChecked(true);
    // With two bodies of three points each, rows 0 to 2 are the first body's points and rows 3 to
    // 5 are the twin's.
    frame.FillTable(ptObjectPoints);
    frame.ListView1->selectionModel()->setCurrentIndex(
        frame.Model->index(3, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace

// Each window is opened with the first of two "Twin" objects current and the second chosen in its
// list; the case hands back what the window took.
TEST(ObjectsOfOneName, ChoosersTakeTheChosenRowsObject)
{
    // Each case pairs a trace label with a function that drives one window and returns the body
    // the window acted on.
    struct Case {
        const char* where;
        std::function<const TBodyRecord*(TBodyRecord* first, TBodyRecord* twin)> take;
    };
    // Every case is run against freshly made bodies and must return the twin; a null return or the
    // first body fails it.
    const Case cases[] = {
        {"Transformations: the object shown at opening",
         [](TBodyRecord*, TBodyRecord* twin) -> const TBodyRecord* {
             TDetachedMainServices host;
             // The twin is made current before the form is built, so the row the form shows at
             // opening, mapped back through its project index, must be 1 and not the row of the
             // first name match.
             CurrentObject = twin;
             TImageTransForm form(host, nullptr);
             form.show();
             const int row = form.ComboBox3->currentIndex();
             // A row that is not a valid project index gives null.
             return ProjectObjects.IsValidIndex(row) ? ProjectObjects.Object(row) : nullptr;
         }},
        {"Transformations: the object chosen",
         [](TBodyRecord* first, TBodyRecord*) -> const TBodyRecord* {
             TDetachedMainServices host;
             CurrentObject = first;
             TImageTransForm form(host, nullptr);
             form.show();
             // setCurrentIndex alone does not emit QComboBox::activated, so the signal is emitted
             // by hand as a user's choice would emit it.
             form.ComboBox3->setCurrentIndex(1);
             emit form.ComboBox3->activated(1);
             return CurrentObject;
         }},
        {"New images: the object chosen",
         [](TBodyRecord* first, TBodyRecord*) -> const TBodyRecord* {
             TDetachedMainServices host;
             CurrentObject = first;
             TNewImagesForm form(host, nullptr, ViewerSurfaceKind::Unavailable);
             // The hook runs once RunModal shows the dialog; it chooses row 1 and closes the
             // dialog, and it is cleared afterwards so that no later modal run picks it up.
             SetModalHook([&](QDialog&) {
                 form.ComboObject->setCurrentIndex(1);
                 emit form.ComboObject->activated(1);
                 QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
             });
             RunModal(form);
             SetModalHook({});
             return CurrentObject;
         }},
        {"Create elements: New object with a chosen row",
         [](TBodyRecord* first, TBodyRecord*) -> const TBodyRecord* {
             TDetachedMainServices host;
             CurrentObject = first;
             TCreateElementsForm form(host);
             form.show();
             form.ComboBox1->setCurrentIndex(1);
             emit form.ComboBox1->activated(1);
             // SpeedButton4 runs the case's "New object" action, and the body made current
             // afterwards is what is returned.
             form.SpeedButton4->click();
             return CurrentObject;
         }},
        {"Deformations: the second object compared",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             CurrentObject = first;
             // Metric units and three decimals fix the cell's text, so a mean Z difference of 2
             // between the bodies reads "-2.000".
             LayoutSettings.MetricUnitsObject = 1;
             LayoutSettings.DecimalsObject = 3;
             TDeformationsForm form(nullptr);
             form.ComboBox2->setCurrentIndex(1);
             form.Calculate();
             // The twin lies 2 above the first; the first compared with itself shows no difference.
             const QTableWidgetItem* meanZ = form.ListView1->item(0, 3);
             // A missing cell or any other text yields the first body, which fails the case.
             return meanZ && meanZ->text() == QStringLiteral("-2.000") ? twin : first;
         }},
        {"Deformations: the object the differences are saved to",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             CurrentObject = first;
             TDeformationsForm form(nullptr);
             form.ComboBox2->setCurrentIndex(1);
             form.Calculate();
             // Row 1 of ComboBox3 is the save target, while ComboBox2 row 1 already chose the twin
             // for comparison.
             form.ComboBox3->setCurrentIndex(1);
             form.Save();
             // The saved points carry the differences in their standard deviations.
             const auto saved = [](const TBodyRecord* body) { return body->Points->Points[0].SZ != 0.0; };
             return saved(first) ? first : saved(twin) ? twin : nullptr;
         }},
        {"Coordinates table: the object whose point a row switches off",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             std::vector<TPointRow> rows;
             // The rows come from the object point list, where row 3 is the twin's point 1;
             // rows.at throws if there are fewer than four rows.
             EXPECT_TRUE(TakePointRows(ptObjectPoints, true, rows));
             EXPECT_TRUE(SetPointSwitchedOn(ptObjectPoints, rows.at(3), false));
             const auto off = [](const TBodyRecord* body) { return body->Points->Points[0].PointOff != 0; };
             // Each body's point 1 is checked for PointOff, the first body before the twin.
             return off(first) ? first : off(twin) ? twin : nullptr;
         }},
        {"Coordinates table: the object whose point a row deletes",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             std::vector<TPointRow> rows;
             EXPECT_TRUE(TakePointRows(ptObjectPoints, true, rows));
             // Exactly one row must be deleted, and the body that lost it drops from 3 points to
             // 2.
             EXPECT_EQ(DeletePointRows(ptObjectPoints, {rows.at(3)}), 1);
             return first->Points->Points.size() == 2 ? first : twin->Points->Points.size() == 2 ? twin : nullptr;
         }},
        {"Coordinates frame: the object whose point a row click selects",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             TDetachedMainServices host;
             CurrentObject = first;
             TFramePoints frame(host, nullptr);
             showFourthObjectRow(frame);
             // The click should make point index 0 of the clicked row's body the selected one; the
             // first body is checked before the twin.
             frame.ListView1Click();
             return first->Points->Selected == 0 ? first : twin->Points->Selected == 0 ? twin : nullptr;
         }},
        {"Coordinates frame: the object whose point a row edits",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             TDetachedMainServices host;
             // The dialogs are registered so that Bearbeiten1Click has a point editor to open,
             // which the hook below can recognize.
             RegisterObjectDialogs();
             CurrentObject = first;
             TFramePoints frame(host, nullptr);
             showFourthObjectRow(frame);
             const TCoordinateListXYZ* edited = nullptr;
             // The hook records which point list the editor was given and rejects the dialog, so
             // no point is changed.
             SetModalHook([&](QDialog& dialog) {
                 if (auto* editor = qobject_cast<TEdit3DPointForm*>(&dialog))
                     edited = editor->PointList;
                 dialog.reject();
             });
             frame.Bearbeiten1Click();
             SetModalHook({});
             // Pointer identity with each body's list decides the result; any other list, or no
             // editor at all, gives null.
             return edited == first->Points.get() ? first : edited == twin->Points.get() ? twin : nullptr;
         }},
        {"Object calculations: the object a plane is saved to",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             // The first body is the calculation object, and row 1 of Output is chosen directly.
             return planeSavedTo(first, first, twin, [](QComboBox& output) { output.setCurrentIndex(1); });
         }},
        {"Object calculations: the calculation object's own name typed as the output",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             // The twin is the calculation object, and the name typed is the one both bodies
             // share; the plane must go to the twin itself and not to the first name match.
             return planeSavedTo(twin, first, twin, [&](QComboBox& output) { output.setEditText(first->Body); });
         }},
        {"Object calculations: a row reached with the keys after typing",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             return planeSavedTo(first, first, twin, [](QComboBox& output) {
                 output.setFocus();
                 // The typed "Tw" may start a completion; Down is pressed at most four times until
                 // row 1 is current.
                 QTest::keyClicks(output.lineEdit(), QStringLiteral("Tw"));
                 for (int i = 0; i < 4 && output.currentIndex() != 1; ++i)
                     QTest::keyClick(&output, Qt::Key_Down);
                 EXPECT_EQ(output.currentIndex(), 1);
             });
         }},
        {"Object calculations: the current row chosen again in the list after typing",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             return planeSavedTo(first, first, twin, [](QComboBox& output) {
                 output.setCurrentIndex(1);
                 QTest::keyClicks(output.lineEdit(), QStringLiteral("Tw"));
                 // Row 1 was current before the typing, so setting it again changes no index, and
                 // only the activated signal tells the box that the row was chosen.
                 output.setCurrentIndex(1);
                 emit output.activated(1);  // what the list does for the row it shows already
             });
         }},
        {"Object calculations: the calculation object's own name typed and confirmed with Return",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             return planeSavedTo(twin, first, twin, [&](QComboBox& output) {
                 output.setFocus();
                 // selectAll lets the typed name replace the shown text instead of being appended
                 // to it.
                 output.lineEdit()->selectAll();
                 QTest::keyClicks(output.lineEdit(), first->Body);
                 QTest::keyClick(output.lineEdit(), Qt::Key_Return);
             });
         }},
        {"Object calculations: the second row chosen, then Return",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             return planeSavedTo(first, first, twin, [](QComboBox& output) {
                 output.setFocus();
                 output.setCurrentIndex(1);
                 // Return is pressed with row 1 shown and nothing typed.
                 QTest::keyClick(output.lineEdit(), Qt::Key_Return);
             });
         }},
        {"Object calculations: the calculation object's own name typed, then the focus leaves the box",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             return planeSavedTo(twin, first, twin, [&](QComboBox& output) {
                 // The window is made active so that setFocus takes effect and the later focus
                 // change really takes it away from the box.
                 QApplication::setActiveWindow(output.window());
                 output.setFocus();
                 QTest::keyClicks(output.lineEdit(), first->Body);
                 // Moving the focus to the window makes the box lose it with the typed name still
                 // in place.
                 output.window()->setFocus();
             });
         }},
        {"Deformations: the object the differences are saved to, chosen then Return",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             CurrentObject = first;
             TDeformationsForm form(nullptr);
             form.show();
             form.ComboBox2->setCurrentIndex(1);
             form.Calculate();
             form.ComboBox3->setFocus();
             form.ComboBox3->setCurrentIndex(1);
             // Return is pressed in ComboBox3's line edit after row 1 was chosen, and before Save.
             QTest::keyClick(form.ComboBox3->lineEdit(), Qt::Key_Return);
             form.Save();
             const auto saved = [](const TBodyRecord* body) { return body->Points->Points[0].SZ != 0.0; };
             return saved(first) ? first : saved(twin) ? twin : nullptr;
         }},
        {"Transform points: the target preset with the current object",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             CurrentObject = twin;
             // The target is left as the form presets it with the current body, the twin.
             return transformedInto(first, twin, [](QComboBox&) {});
         }},
        {"Transform points: the target chosen",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             CurrentObject = first;
             // The first body is current, so the preset target is its row, and row 1 is chosen in
             // its place.
             return transformedInto(first, twin, [](QComboBox& target) { target.setCurrentIndex(1); });
         }},
        {"Eccentricity: the source object chosen",
         [](TBodyRecord* first, TBodyRecord*) -> const TBodyRecord* {
             CurrentObject = first;
             TSimuEllipseForm form(nullptr);
             form.show();
             // As with the other combo boxes, the choice is followed by the activated signal,
             // since the index change alone does not emit it.
             form.SourceBox->setCurrentIndex(1);
             emit form.SourceBox->activated(1);
             return CurrentObject;
         }},
        {"Batch processing: the object an image coordinates step simulates from",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             TDetachedMainServices host;
             CurrentObject = first;
             TBatchProcessForm form(host);
             form.show();
             form.PageControl1->setCurrentIndex(BatchPageImageCoordinates);
             // Row 1 of CoordObject is read into the step by BatchStepFromPage from the page's
             // values.
             form.CoordObject->setCurrentIndex(1);
             TBatchStep step = BatchStepFromPage(form.PageValues(), {}, 3);
             // Without points the first is refused before the (missing) images are; the twin is not.
             first->Points.reset();
             TBatchContext context;
             context.Store = false;
             // Storing is turned off in the context before the step runs.
             const int status = RunImageCoordinatesStep(std::get<TFuncImageCoordinates>(step), context);
             // kBatchNoImages means the twin, which has points, got as far as the missing images;
             // kBatchNoObject means the step found the first body, which has no points; any other
             // status gives null.
             return status == kBatchNoImages ? twin : status == kBatchNoObject ? first : nullptr;
         }},
        {"3D and absolute transformations: the object the points go to",
         [](TBodyRecord*, TBodyRecord*) -> const TBodyRecord* {
             DialogScript dialogs;
             // The scripted Yes answers the question whether the coordinates the body already
             // holds may be overwritten.
             dialogs.Press(mrYes);  // overwrite the coordinates it holds
             QComboBox box;
             box.setEditable(true);
             // The box is filled with the project's rows, and the destination is asked for with
             // both the shown text and the body of the shown row.
             AddProjectObjectRows(&box);
             box.setCurrentIndex(1);
             const auto destination = AskTransformDestination(box.currentText(), ObjectOfShownRow(&box));
             return destination ? destination->Body : nullptr;
         }},
        {"Noise: the object the noise went to",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             TDetachedMainServices host;
             DialogScript dialogs;
             // OK is scripted for the message that Apply shows.
             dialogs.Press(mrOK);
             // A fresh set of project parameters is installed before the form is built.
             CurrentProject = std::make_unique<TProjectParameters>();
             TNoiseForm form(host);
             form.ShowMode(NoiseObjectCoordinates);
             // Row 1 of ListSelection is selected, and noise of 1 is set in all three edit fields.
             form.ListSelection->item(1)->setSelected(true);
             for (int i = 0; i < 3; ++i)
                 form.Edits[size_t(i)]->setText(QStringLiteral("1"));
             EXPECT_EQ(form.Apply(), 1);
             // Points 1 and 2 start at the same Z, so any difference between them marks the body
             // that received the noise.
             const auto moved = [](const TBodyRecord* body) { return body->Points->Points[0].Z != body->Points->Points[1].Z; };
             return moved(first) ? first : moved(twin) ? twin : nullptr;
         }},
        {"Intersection simulation: the object whose lengths are listed",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             TDetachedMainServices host;
             CurrentObject = first;
             TSimuIntersectForm form(host);
             // Row 1 of ListObjects is made current before the lengths check box is clicked.
             form.ListObjects->setCurrentRow(1);
             form.CheckLengths->click();
             // Only the twin has a polygon of two points.
             return form.ListDistances->topLevelItemCount() == 1 ? twin : first;
         }},
        {"Analysis: the object whose box is taken",
         [](TBodyRecord* first, TBodyRecord* twin) -> const TBodyRecord* {
             TDetachedMainServices host;
             CurrentObject = first;
             TAnalysisNewForm form(host);
             form.show();
             // Row 1 is selected with ClearAndSelect, so no other row stays selected when the
             // object's box is taken.
             form.ObjectList->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
             form.ObjectBoxButtonClicked();
             // Index 4 of ObjectRange is compared against the bodies' MinPoint.Z: 2 for the twin
             // and 0 for the first.
             const double minZ = AnalysisRunState().ObjectRange[4];
             return minZ == twin->MinPoint.Z ? twin : minZ == first->MinPoint.Z ? first : nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // Each case gets a new environment and newly made bodies, so no save, deletion or change
        // of state carries over into the next case.
        AppEnvironment environment;
        TBodyRecord* first = oneNameBody(QStringLiteral("Twin"), 0.0);
        TBodyRecord* twin = oneNameBody(QStringLiteral("Twin"), 2.0, true);
        ASSERT_TRUE(first && twin);
        // The twin must sit at project index 1, the row every case chooses.
        ASSERT_EQ(ProjectObjects.IndexOfObject(twin), 1);
        // A lookup by name gives the first body, so a window that resolves its choice by name
        // returns the first and fails the case.
        ASSERT_EQ(ProjectObjects.Find(QStringLiteral("Twin")), first);
        EXPECT_EQ(c.take(first, twin), twin);
        // CurrentObject is cleared before the environment that owns the bodies ends.
        CurrentObject = nullptr;
    }
}

// The first row of a name picked from the Output list while the second object of that name is the
// calculation object: the plane goes to the picked row's object, not by the name to the calculation object.
TEST(ObjectsOfOneName, ThePlaneGoesToTheFirstRowPickedFromTheOutputList)
{
    AppEnvironment environment;
    TBodyRecord* first = oneNameBody(QStringLiteral("Twin"), 0.0);
    TBodyRecord* twin = oneNameBody(QStringLiteral("Twin"), 2.0, true);
    ASSERT_TRUE(first && twin);
    // The twin is the calculation object while row 0, the first body, is chosen; the plane must go
    // to the first body even though the name shown is the twin's own.
    EXPECT_EQ(planeSavedTo(twin, first, twin, [](QComboBox& output) { output.setCurrentIndex(0); }),
              first);
    CurrentObject = nullptr;
}

// Save pressed again with nothing touched goes where the first Save went, and Return puts no typed name
// into the Output list.
TEST(ObjectsOfOneName, SaveAgainGoesWhereTheFirstSaveWent)
{
    // Each road sets the Output box one way, and then two Saves run in a row.
    struct Road {
        const char* how;
        bool calculationIsTwin;
        bool madeNew;  // the plane goes to an object made under a typed name
        std::function<void(QComboBox& output)> set;
    };
    const Road roads[] = {
        {"the calculation object's own name typed over the first row", true, false,
         [](QComboBox& output) {
             output.setCurrentIndex(0);
             output.setFocus();
             output.lineEdit()->selectAll();
             // Typing over row 0 leaves the box showing "Twin" with no row chosen by the user; the
             // twin is the calculation object.
             QTest::keyClicks(output.lineEdit(), QStringLiteral("Twin"));
         }},
        {"the calculation object's own name typed and confirmed with Return", true, false,
         [](QComboBox& output) {
             output.setFocus();
             QTest::keyClicks(output.lineEdit(), QStringLiteral("Twin"));
             QTest::keyClick(output.lineEdit(), Qt::Key_Return);
             // Return must leave the list at its two project rows, with no row added for the typed
             // name.
             EXPECT_EQ(output.count(), 2);
         }},
        {"the second row chosen", false, false, [](QComboBox& output) { output.setCurrentIndex(1); }},
        {"a new name typed and confirmed with Return", false, true,
         [](QComboBox& output) {
             output.setFocus();
             QTest::keyClicks(output.lineEdit(), QStringLiteral("Plane"));
             QTest::keyClick(output.lineEdit(), Qt::Key_Return);
             // Here too the list keeps two rows, and "Plane" exists only as the body made when
             // Save is pressed.
             EXPECT_EQ(output.count(), 2);
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.how);
        AppEnvironment environment;
        TBodyRecord* first = oneNameBody(QStringLiteral("Twin"), 0.0);
        TBodyRecord* twin = oneNameBody(QStringLiteral("Twin"), 2.0, true);
        ASSERT_TRUE(first && twin);
        // The twin is the calculation object on the roads flagged for it, and the first body on
        // the others.
        const TBodyRecord* got = planeSavedTo(road.calculationIsTwin ? twin : first, first, twin, road.set, 2);
        if (road.madeNew) {
            // Both Saves went to the one object made under the new name.
            EXPECT_TRUE(first->BodyType != 2 && twin->BodyType != 2);
            // Two Saves under the new name make exactly one body, giving three in all.
            EXPECT_EQ(ProjectObjects.Count(), 3);
            const TBodyRecord* made = ProjectObjects.Find(QStringLiteral("Plane"));
            ASSERT_TRUE(made);
            EXPECT_EQ(made->BodyType, 2);
        } else {
            // On each of the other roads both Saves must end on the twin.
            EXPECT_EQ(got, twin);
        }
        CurrentObject = nullptr;
    }
}

// A name typed over the shown row goes by the name, also when it is that row's text: with the second of
// two "Twin" objects shown, typing "Twin" names the first.
TEST(ObjectsOfOneName, ANameTypedOverTheShownRowGoesByTheName)
{
    AppEnvironment environment;
    TBodyRecord* first = oneNameBody(QStringLiteral("Twin"), 0.0);
    // No polygon is needed here, since only the transform's target is looked at.
    TBodyRecord* twin = oneNameBody(QStringLiteral("Twin"), 2.0);
    ASSERT_TRUE(first && twin);
    CurrentObject = twin;
    // The text shown, "Twin", is selected and replaced by the same text; it still counts as typed,
    // so the name is looked up and resolves to the first body, not to the twin's row.
    const auto typeOverTheRow = [](QComboBox& target) {
        QApplication::setActiveWindow(target.window());
        target.setFocus();
        target.lineEdit()->selectAll();
        QTest::keyClicks(target.lineEdit(), QStringLiteral("Twin"));
    };
    EXPECT_EQ(transformedInto(first, twin, typeOverTheRow), first);
    CurrentObject = nullptr;
}

// A list filled before objects came and went still gives each row its own object, and none for a
// row whose object has gone.
TEST(ObjectsOfOneName, RowsKeepTheirObjectWhileTheProjectChanges)
{
    AppEnvironment environment;
    TBodyRecord* first = oneNameBody(QStringLiteral("Twin"), 0.0);
    TBodyRecord* twin = oneNameBody(QStringLiteral("Twin"), 2.0);
    // A third body, named "Gone", is made; it is the first body that gets deleted below.
    TBodyRecord* gone = oneNameBody(QStringLiteral("Gone"), 4.0);
    ASSERT_TRUE(first && twin && gone);
    QListWidget list;
    QComboBox combo;
    // Both lists are filled before the deletion, so row 0 still shows the deleted body.
    AddProjectObjectRows(&list);
    AddProjectObjectRows(&combo);
    ASSERT_TRUE(ProjectObjects.DeleteBody(ProjectObjects.IndexOfObject(first)));
    // Often made where the deleted one was: its row must not give it.
    const TBodyRecord* later = oneNameBody(QStringLiteral("Later"), 6.0);
    ASSERT_TRUE(later);
    const struct {
        int row;
        const TBodyRecord* body;
    } rows[] = {{0, nullptr}, {1, twin}, {2, gone}, {3, nullptr}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(ObjectOfRow(list.item(r.row)), r.body);
        EXPECT_EQ(ObjectOfRow(&combo, r.row), r.body);
    }
    EXPECT_EQ(RowOfObject(&list, twin), 1);
    EXPECT_EQ(RowOfObject(&combo, gone), 2);
    // The later body was never added to either list, so neither list has a row for it.
    EXPECT_EQ(RowOfObject(&combo, later), -1);
    EXPECT_EQ(RowOfObject(&list, later), -1);
    // A box that also takes a typed name gives the row's object only while it shows the row's text.
    combo.setEditable(true);
    combo.setCurrentIndex(1);
    EXPECT_EQ(ObjectOfShownRow(&combo), twin);
    // "Gone" names an existing body, yet the shown text is no longer row 1's text, so the box
    // gives no row's body.
    combo.setEditText(QStringLiteral("Gone"));
    EXPECT_EQ(ObjectOfShownRow(&combo), nullptr);
}
