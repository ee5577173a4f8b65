// The object coordinates page in the object properties dialog, driven offscreen: the row limit
// question, copy and paste with the overwrite answers, polygons and distances of rows, repeated
// numbers, actions after a header sort, and the renumbering and import settings dialogs.
#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextStream>
#include <QToolButton>
#include <QtTest/QTest>

#include <functional>
#include <memory>
#include <set>

#include "Bodies.h"
#include "ChildForm.h"
#include "CloudTrianglePages.h"
#include "ConvertTrianglesForm.h"
#include "EventLoopChecks.h"
#include "FilterEngine.h"
#include "FilterPointsForm.h"
#include "EditorTestSupport.h"
#include "ImageCtrl.h"
#include "ImageRecord.h"
#include "ImportSettingsForm.h"
#include "ModalAnswers.h"
#include "ObjectCoordinatesPage.h"
#include "PointEditForm.h"
#include "ObjectPointModel.h"
#include "ObjectPropertiesForm.h"
#include "PointMakers.h"
#include "PointAttributeForm.h"
#include "PointRasterForm.h"
#include "PolygonPage.h"
#include "RenumberPointsForm.h"
#include "SelectionForm.h"
#include "StereoModelProperties.h"
#include "StyleForm.h"
#include "StyleLists.h"
#include "SyntheticCameras.h"
#include "TmcmImage.h"
#include "TransformPointsForm.h"

namespace {

// The main window's registry hook for the page's raster and transform buttons, made here directly.
class CoordinatesPageToolDialogs {
public:
    // The registry is copied into saved_ before Available and Run are replaced, so the destructor
    // gives back exactly what was there.
    CoordinatesPageToolDialogs() : saved_(ObjectPageDialogs())
    {
        // Every dialog name is reported available, so the pages offer their raster and transform
        // buttons.
        ObjectPageDialogs().Available = [](const QString&) { return true; };
        // Run builds only the raster and transform dialogs; for any other name it returns 0 and
        // shows nothing.
        ObjectPageDialogs().Run = [](const QString& name, QWidget* parent, const std::function<void(QDialog&)>& prepare) {
            std::unique_ptr<QDialog> dialog;
            if (name == QStringLiteral("TPointRasterForm"))
                dialog = std::make_unique<TPointRasterForm>(parent);
            else if (name == QStringLiteral("TTransformPointsForm"))
                dialog = std::make_unique<TTransCoordForm>(parent);
            if (!dialog)
                return 0;
            // prepare runs before the dialog is shown, so the dialog reaches the test's answer
            // already set up by the page.
            if (prepare)
                prepare(*dialog);
            // RunModal goes through the modal hook, so a ModalAnswers in scope answers the dialog
            // and its result is returned.
            return RunModal(*dialog);
        };
    }
    // The registry is restored on leaving scope; copying is deleted so that only one object
    // restores it.
    ~CoordinatesPageToolDialogs() { ObjectPageDialogs() = saved_; }
    CoordinatesPageToolDialogs(const CoordinatesPageToolDialogs&) = delete;
    CoordinatesPageToolDialogs& operator=(const CoordinatesPageToolDialogs&) = delete;

private:
    TObjectPageDialogs saved_;
};

// Fixture for the object properties dialog shown offscreen: a fresh project, object coordinates in
// unit 1 with three decimals, and an empty point clipboard.
class ObjectCoordinatesPageTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        CurrentProject = std::make_unique<TProjectParameters>();
        // Unit 1 with three decimals shows values such as "15.000 mm" in the box edits.
        LayoutSettings.MetricUnitsObject = 1;
        LayoutSettings.DecimalsObject = 3;
        // PointClipboard is global: it is cleared before and after each test so no paste sees
        // another test's points.
        PointClipboard.clear();
    }
    void TearDown() override
    {
        PointClipboard.clear();
        EditorTest::TearDown();
    }
    // Adds an object whose point n lies at X = 10 n, Y = Z = 0, in the given order; a number may
    // repeat.
    TBodyRecord* bodyWith(const QString& name, const std::vector<int>& numbers)
    {
        TBodyRecord* body = ProjectObjects.NewBody(name);
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
        for (int n : numbers)
            AddPointXYZ(*body->Points, ObjectPointAt(10.0 * n, 0, 0, n));
        return body;
    }
    // Point numbers in array order; empty when there is no object or no point list.
    static std::vector<int> numbersOf(const TBodyRecord* body)
    {
        std::vector<int> n;
        if (body && body->Points)
            for (const ObjectPointRecord& p : body->Points->Points)
                n.push_back(p.PointNumber);
        return n;
    }
    // The dialog shown on the points page; the page of it.
    TObjectCoordinatesPage* open(TObjectPropertiesForm& form)
    {
        // Tag 2 is set before the form is shown, and the page is then fetched from page index 2.
        form.setProperty("Tag", 2);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The cast gives null if page 2 is not the coordinates page, which the callers assert.
        return qobject_cast<TObjectCoordinatesPage*>(form.PageControl1->widget(2));
    }
    // Both ends are included: range(1, 3) is 1, 2, 3.
    static std::vector<int> range(int from, int to)
    {
        std::vector<int> n;
        for (int i = from; i <= to; ++i)
            n.push_back(i);
        return n;
    }
};

// Up to 1000 points load without a question; at 1001 the load-all question comes once, and No
// keeps 1000 rows while Yes lists all 1001.
TEST_F(ObjectCoordinatesPageTest, MoreThanAThousandPointsAskOnceAnswered)
{
    struct Case {
        int count;
        int answer;
        int rows;
        int questions;
    };
    // Cases: count, answer to the question, rows expected and questions expected.
    for (const Case& c : {Case{1000, mrYes, 1000, 0}, Case{1001, mrNo, 1000, 1}, Case{1001, mrYes, 1001, 1}}) {
        ProjectObjects.Clear();
        CurrentObject = bodyWith(QStringLiteral("Many"), range(1, c.count));
        ModalAnswers answers;
        answers.messageResult = c.answer;
        TObjectPropertiesForm form;
        TObjectCoordinatesPage* page = open(form);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->Model().rowCount(), c.rows) << c.count;
        // The label gives the object's full count even when only 1000 rows are listed.
        EXPECT_EQ(page->Label47->text(), QString::number(c.count) + QStringLiteral(" Points"));
        ASSERT_EQ(answers.messages.size(), c.questions) << c.count;
        if (c.questions)
            EXPECT_EQ(answers.messages.first(), QStringLiteral("Object has more than 1000 Points\nLoad all points?"));
        // Refilling asks again only while all points are not loaded.
        page->FillPointList();
        // After the refill: 1000 points give 0 questions, Yes keeps 1, No gives a second one.
        EXPECT_EQ(answers.messages.size(), c.questions * (c.answer == mrYes ? 1 : 2)) << c.count;
        // The popup entry shows by its check whether all points are loaded, also after choosing it.
        QAction* loadAll = page->Action(QStringLiteral("Load all points"));
        ASSERT_TRUE(loadAll);
        // All points are loaded only when the question came and was answered Yes.
        const bool all = c.questions > 0 && c.answer == mrYes;
        EXPECT_TRUE(loadAll->isCheckable());
        EXPECT_EQ(loadAll->isChecked(), all) << c.count;
        // Any question the popup entry asks is answered No; the entry still flips the loading and
        // its check.
        answers.messageResult = mrNo;
        loadAll->trigger();
        EXPECT_EQ(form.LoadAllPoints, !all) << c.count;
        EXPECT_EQ(loadAll->isChecked(), !all) << c.count;
    }
}

TEST_F(ObjectCoordinatesPageTest, CopyAndPasteWithTheOverwriteAnswers)
{
    TBodyRecord* source = bodyWith(QStringLiteral("Source"), {1, 2, 3});
    TBodyRecord* target = ProjectObjects.NewBody(QStringLiteral("Target"));
    CurrentObject = source;
    ModalAnswers answers;
    TObjectPropertiesForm form;
    TObjectCoordinatesPage* page = open(form);
    ASSERT_TRUE(page);
    // All source rows are selected and copied to PointClipboard.
    page->Alleauswaehlen1Click();
    page->Kopieren1Click();
    CurrentObject = target;
    // The pages are refilled so the page lists the target, into which the paste goes.
    form.RefreshPages();
    page->Einfuegen1Click();
    // The three points arrive in the order 3, 2, 1.
    EXPECT_EQ(numbersOf(target), (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(page->Model().rowCount(), 3);

    // Points 5 and 6 into an object holding 5: one question, for 5.
    struct Case {
        int answer;
        std::vector<int> numbers;
    };
    // No skips the pasted 5, leaving 5, 6; Retry keeps the old 5 and adds a point numbered 1
    // before 6, giving 5, 1, 6.
    for (const Case& c : {Case{mrNo, {5, 6}}, Case{mrRetry, {5, 1, 6}}}) {
        // The answer value goes into the name, so each case adds an object of its own.
        TBodyRecord* five = bodyWith(QStringLiteral("Five") + QString::number(c.answer), {5});
        PointClipboard = {ObjectPointAt(1, 1, 1, 5), ObjectPointAt(2, 2, 2, 6)};
        CurrentObject = five;
        form.RefreshPages();
        answers.messages.clear();
        answers.messageResult = c.answer;
        page->Einfuegen1Click();
        EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Overwrite point 5 ?")});
        EXPECT_EQ(numbersOf(five), c.numbers);
    }
}

TEST_F(ObjectCoordinatesPageTest, RowsMakePolygonsDistancesAndFindRepeatedNumbers)
{
    TBodyRecord* body = bodyWith(QStringLiteral("Rows"), {1, 2, 3, 4});
    CurrentObject = body;
    ModalAnswers answers;
    TObjectPropertiesForm form;
    TObjectCoordinatesPage* page = open(form);
    ASSERT_TRUE(page);
    page->Alleauswaehlen1Click();
    // Four selected rows give 4 x 3 / 2 = 6 pairs, one polygon each, and no question.
    page->PunktezuStrecken1Click();
    ASSERT_TRUE(body->Polygons);
    EXPECT_EQ(body->Polygons->Count(), 6);
    EXPECT_TRUE(answers.messages.isEmpty());

    TBodyRecord* repeated = bodyWith(QStringLiteral("Repeated"), {1, 2, 2, 3, 3, 3});
    CurrentObject = repeated;
    form.RefreshPages();
    // Of 1, 2, 2, 3, 3, 3 every row whose number repeats is selected: rows 1 to 5, not row 0 with
    // number 1.
    page->MehrfachePunktnummern1Click();
    EXPECT_EQ(page->SelectedRows(), (std::vector<int>{1, 2, 3, 4, 5}));
}

// Elements made of rows fill their own page and the Object page; the point list keeps its rows in the
// order of the header click and their selection, and asks no second time for the rows beyond 1000.
TEST_F(ObjectCoordinatesPageTest, ElementsMadeOfRowsLeaveTheRowsAsTheyStand)
{
    struct Case {
        const char* what;
        // A pointer to a member function, so one loop runs each of the three actions.
        void (TObjectCoordinatesPage::*action)();
        int polygons;
        int cloudPoints;
    } cases[] = {
        {"polygon", &TObjectCoordinatesPage::PunktezuPolygon1Click, 1, 0},
        {"distances", &TObjectCoordinatesPage::PunktezuStrecken1Click, 1, 0},
        {"cloud", &TObjectCoordinatesPage::PunktezuPunktwolke1Click, 0, 2},
    };
    for (const Case& c : cases) {
        ProjectObjects.Clear();
        // 1001 points with No to the question: the list holds 1000 rows.
        TBodyRecord* body = bodyWith(QStringLiteral("Made"), range(1, 1001));
        CurrentObject = body;
        ModalAnswers answers;
        answers.messageResult = mrNo;  // the first 1000 rows
        TObjectPropertiesForm form;
        TObjectCoordinatesPage* page = open(form);
        ASSERT_TRUE(page);
        page->ColumnClick(0);
        page->ColumnClick(0);  // descending: 1000, 999, ...
        // After the descending sort rows 0 and 1 hold points 1000 and 999.
        page->SelectRows({0, 1});
        (page->*c.action)();
        // Still the one question from opening: the action refills without asking again.
        EXPECT_EQ(answers.messages.size(), 1) << c.what;
        EXPECT_EQ(page->SelectedRows(), (std::vector<int>{0, 1})) << c.what;
        // PointIndex maps a row to its array index; row 0 still names point 1000, so the
        // descending order survived the action.
        EXPECT_EQ(body->Points->Points[size_t(page->Model().PointIndex(0))].PointNumber, 1000) << c.what;
        auto* polygons = form.findChild<TPolygonPage*>();
        auto* cloud = form.findChild<TPointCloudPage*>();
        ASSERT_TRUE(polygons && cloud);
        // The polygon and cloud pages and the form's counts all show what the action made: 1
        // polygon from two rows (one pair for distances), or 2 cloud points.
        EXPECT_EQ(polygons->Label18->text(), QString::number(c.polygons) + QStringLiteral(" Polygons")) << c.what;
        EXPECT_EQ(cloud->Label29->text(), QString::number(c.cloudPoints)) << c.what;
        EXPECT_EQ(form.Counts[1]->text(), QString::number(c.polygons)) << c.what;
        EXPECT_EQ(form.Counts[2]->text(), QString::number(c.cloudPoints)) << c.what;
    }
}

// "&Sort" and "&Attributes" fill the list again as it stood: beyond 1000 points not all loaded,
// the first 1000 rows without asking a second time.
TEST_F(ObjectCoordinatesPageTest, SortAndAttributesRefillWithoutAskingAgain)
{
    for (const bool sort : {true, false}) {
        const char* what = sort ? "sort" : "attributes";
        ProjectObjects.Clear();
        TBodyRecord* body = bodyWith(QStringLiteral("Refilled"), range(1, 1001));
        CurrentObject = body;
        // Reset so the later check shows that the action itself marked the project.
        CurrentProject->Modified = false;
        ModalAnswers answers;
        answers.messageResult = mrNo;
        // Only the attributes action opens a dialog; BitBtn1 is clicked on it, and any other
        // dialog fails the assertion.
        answers.other = [](QDialog& dialog) {
            auto* attributes = dynamic_cast<TPointAttributeForm*>(&dialog);
            ASSERT_TRUE(attributes);
            QTest::mouseClick(attributes->BitBtn1, Qt::LeftButton);
        };
        TObjectPropertiesForm form;
        TObjectCoordinatesPage* page = open(form);
        ASSERT_TRUE(page);
        ASSERT_EQ(answers.messages.size(), 1);
        page->ColumnClick(0);
        page->ColumnClick(0);  // descending: 1000, 999, ...
        page->SelectRows({0});
        if (sort)
            page->Sortieren1Click();
        else
            page->Attribute1Click();
        EXPECT_EQ(answers.messages.size(), 1) << what;
        // The list is refilled with 1000 rows, as before the action, while the label still counts
        // 1001.
        EXPECT_EQ(page->Model().rowCount(), 1000) << what;
        EXPECT_EQ(page->Label47->text(), QStringLiteral("1001 Points")) << what;
        EXPECT_TRUE(CurrentProject->Modified) << what;
        // The sort stored the rows' order: the array starts with the first row's point.
        EXPECT_EQ(body->Points->Points.front().PointNumber, sort ? 1000 : 1) << what;
    }
}

// The Object page's delete buttons fill the pages that show what they deleted, without asking again to
// load more than 1000 rows; after "Transform object points" the box edits follow the moved points.
TEST_F(ObjectCoordinatesPageTest, ObjectPageDeletesAndTheTransformationFillOnlyTheirPages)
{
    ProjectObjects.Clear();
    TBodyRecord* body = bodyWith(QStringLiteral("Many"), range(1, 1001));
    body->Polygons = std::make_unique<TPolygonList>();
    auto polygon = std::make_unique<TPolygonRecord>(0, body, LayoutSettings.Polygon);
    SetPolygonPoints(*polygon, {1, 2});
    AddPolygon(*body->Polygons, std::move(polygon), true);
    body->PointCloud = std::make_unique<TPointCloud>();
    // Three cloud points and two triangles give each delete something to remove.
    body->PointCloud->CloudPoints.resize(3);
    body->PointCloud->CloudCount = 3;
    body->Triangles.Triangles.resize(2);
    body->Triangles.TriangleCount = 2;
    CurrentObject = body;
    ModalAnswers answers;
    answers.messageResult = mrNo;
    TObjectPropertiesForm form;
    TObjectCoordinatesPage* page = open(form);
    ASSERT_TRUE(page);
    // The load-all question was answered No, so 1000 rows are listed.
    ASSERT_EQ(answers.messages.size(), 1);  // load all? No
    // From here on Yes answers the delete questions.
    answers.messageResult = mrYes;
    auto* polygons = form.findChild<TPolygonPage*>();
    auto* cloud = form.findChild<TPointCloudPage*>();
    auto* triangles = form.findChild<TTrianglePage*>();
    ASSERT_TRUE(polygons && cloud && triangles);
    struct Case {
        int part;
        QLabel* count;
        const char* shown;
    } const cases[] = {{1, polygons->Label18, "0 Polygons"}, {2, cloud->Label29, "0"}, {3, triangles->Label43, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        const qsizetype asked = answers.messages.size();
        form.DeleteObjectPart(c.part);
        // Each delete asks one question, its own, and not the load-all question again.
        EXPECT_EQ(answers.messages.size(), asked + 1) << answers.messages.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(c.count->text(), QLatin1String(c.shown));
        // The point list keeps its 1000 rows.
        EXPECT_EQ(page->Model().rowCount(), 1000);
    }
    const char* const moveBy5[] = {"5", "0", "0", "0", "0", "0", "1"};  // X0 Y0 Z0 (mm), angles, scale
    for (int i = 0; i < 7; ++i)
        form.TransformEdits[size_t(i)]->setText(QLatin1String(moveBy5[i]));
    // Point 1, the smallest X at 10, moves by 5 to 15.
    form.TransformPoints();
    EXPECT_DOUBLE_EQ(body->Points->Points.front().X, 15.0);
    // The first box edit now shows 15.000 mm, the new smallest X.
    EXPECT_EQ(form.Dimensions[0]->text(), QStringLiteral("15.000 mm"));
}

// Every refill of the point list that works the box out anew shows that box on the Object page, and
// OK keeps it: the box of the object's points, not the one the page showed before.
TEST_F(ObjectCoordinatesPageTest, ObjectPageShowsAndKeepsTheBoxOfThePointsAfterEveryRefill)
{
    // Each road reaches the body in another way; xmax is the Xmax that must be shown and kept.
    enum Road { Opening, ChoosingIt, Next, DeletingAnother, DeletingAPoint };
    const struct {
        Road road;
        const char* name;
        double xmax;  // mm
    } roads[] = {{Opening, "opening", 1000}, {ChoosingIt, "choosing it", 1000}, {Next, "next object", 1000},
                 {DeletingAnother, "deleting the object shown", 1000}, {DeletingAPoint, "deleting a point", 30}};
    for (const auto& r : roads) {
        SCOPED_TRACE(r.name);
        ProjectObjects.Clear();
        // The box is taken from points 1 to 3 before point 4 at X 1000 is added, so it is stale.
        TBodyRecord* body = bodyWith(QStringLiteral("Stale"), {1, 2, 3});  // X 10, 20, 30
        UpdateBodyExtents(*body);
        AddPointXYZ(*body->Points, ObjectPointAt(1000, 0, 0, 4));
        if (r.road == DeletingAPoint)
            UpdateBodyExtents(*body);  // the box holds point 4 until it is deleted
        else
            ASSERT_EQ(body->MaxPoint.X, 30.0);  // the box does not hold point 4 yet
        TBodyRecord* other = bodyWith(QStringLiteral("Other"), {1});
        UpdateBodyExtents(*other);
        // Opening and deleting a point start on the body; the other roads start on the other
        // object and then reach the body.
        CurrentObject = r.road == Opening || r.road == DeletingAPoint ? body : other;
        ModalAnswers answers;
        answers.messageResult = mrYes;
        TObjectPropertiesForm form;
        TObjectCoordinatesPage* page = open(form);
        ASSERT_TRUE(page);
        if (r.road == ChoosingIt) {
            form.ComboBox2Select(ProjectObjects.IndexOfObject(body));
        } else if (r.road == Next) {
            form.NextObject();
        } else if (r.road == DeletingAnother) {
            form.DeleteObject();  // the first object, this one, is shown next
        } else if (r.road == DeletingAPoint) {
            // Row 3 is point 4 at X 1000, so after its deletion the points reach only to X 30.
            page->SelectRows({3});
            page->Loeschen1Click();
        }
        ASSERT_EQ(CurrentObject, body);
        // The second box edit shows Xmax to three decimals with " mm", for example 1000 gives
        // "1000.000 mm".
        EXPECT_EQ(form.Dimensions[1]->text(), QString::number(r.xmax, 'f', 3) + QStringLiteral(" mm"));
        // OK writes the box shown into the body: Xmax as expected and Xmin 10 from point 1.
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);  // OK
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(body->MaxPoint.X, r.xmax);
        EXPECT_EQ(body->MinPoint.X, 10.0);
    }
}

// "Points to &distances" makes a polygon of every pair at once, however many, and asks nothing.
TEST_F(ObjectCoordinatesPageTest, ManyDistancesAreMadeWithoutAQuestion)
{
    // 142 points give 142 x 141 / 2 = 10011 pairs.
    TBodyRecord* body = bodyWith(QStringLiteral("Grid"), range(1, 142));  // 10011 pairs
    CurrentObject = body;
    ModalAnswers answers;
    // No would answer a question, but none may be asked.
    answers.messageResult = mrNo;
    TObjectPropertiesForm form;
    TObjectCoordinatesPage* page = open(form);
    ASSERT_TRUE(page);
    page->Alleauswaehlen1Click();
    page->PunktezuStrecken1Click();
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(body->Polygons);
    EXPECT_EQ(body->Polygons->Count(), 10011);
}

TEST_F(ObjectCoordinatesPageTest, AfterAHeaderSortActionsUseTheRowsOwnPoints)
{
    TBodyRecord* body = bodyWith(QStringLiteral("Sorted"), {1, 2, 3, 4});
    CurrentObject = body;
    ModalAnswers answers;
    TObjectPropertiesForm form;
    TObjectCoordinatesPage* page = open(form);
    ASSERT_TRUE(page);
    page->ColumnClick(0);
    // Rows 0 and 1 now hold points 4 and 3.
    page->ColumnClick(0);  // descending: 4, 3, 2, 1
    page->SelectRows({0, 1});
    page->PunktezuPunktwolke1Click();
    ASSERT_TRUE(body->PointCloud);
    // The cloud gets the two rows' own points, X 40 and 30, not array entries 0 and 1 at X 10 and
    // 20.
    ASSERT_EQ(body->PointCloud->CloudCount, 2);
    EXPECT_DOUBLE_EQ(body->PointCloud->CloudPoints[0].X, 30.0);  // last selected row first
    EXPECT_DOUBLE_EQ(body->PointCloud->CloudPoints[1].X, 40.0);

    // After the refill the two clicks again end descending, since each column keeps the direction
    // of its next click; row 0 is point 4.
    form.RefreshPages();
    page->ColumnClick(0);
    page->ColumnClick(0);
    page->SelectRows({0});
    page->Kopieren1Click();
    ASSERT_EQ(PointClipboard.size(), 1u);
    EXPECT_EQ(PointClipboard[0].PointNumber, 4);
    // Delete removes point 4, the point of the selected row, not array entry 0.
    page->Loeschen1Click();  // answered Yes
    EXPECT_EQ(numbersOf(body), (std::vector<int>{1, 2, 3}));
}

// A click on a row selects that row's own point, also the second of two points with one number.
TEST_F(ObjectCoordinatesPageTest, RowClickSelectsTheRowsOwnPointAlsoWithARepeatedNumber)
{
    TBodyRecord* body = bodyWith(QStringLiteral("Twice"), {5, 5, 6});
    CurrentObject = body;
    ModalAnswers answers;
    TObjectPropertiesForm form;
    TObjectCoordinatesPage* page = open(form);
    ASSERT_TRUE(page);
    QTableView* view = page->ListView3DCoords;
    // Without a sort row r holds array entry r, so Selected must equal the row; row 1 holds the
    // second point 5, not the first.
    for (int row : {1, 0, 2}) {
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(body->Points->Selected, row) << "row " << row;
    }
}

// A Ctrl+click that takes a row out of the selection acts on no point: the list's selected point stays
// what it was, whether another row stays selected or none does.
TEST_F(ObjectCoordinatesPageTest, CtrlClickThatDeselectsTheRowLeavesTheSelectedPoint)
{
    // A click on a row, with or without Ctrl.
    struct Click {
        int row;
        bool ctrl;
    };
    const struct {
        const char* name;
        std::vector<Click> before;
        int selectedMeanwhile;  // set by another window before the last click; -2 leaves it
        Click last;
        int selected;
        int rowsLeft;
    } cases[] = {
        {"the only selected row", {{2, false}}, 0, {2, true}, 0, 0},
        {"one of two selected rows", {{0, false}, {2, true}}, -2, {0, true}, 2, 1},
    };
    // First case: row 2 clicked, Selected set to 0 from outside, then Ctrl-click on row 2 leaves
    // no row and keeps 0. Second case: rows 0 and 2 selected, Ctrl-click on row 0 leaves row 2 and
    // Selected at 2.
    for (const auto& c : cases) {
        TBodyRecord* body = bodyWith(QString::fromLatin1(c.name), {1, 2, 3});
        CurrentObject = body;
        ModalAnswers answers;
        TObjectPropertiesForm form;
        TObjectCoordinatesPage* page = open(form);
        ASSERT_TRUE(page);
        QTableView* view = page->ListView3DCoords;
        // Clicks the centre of the row's first cell, so the view handles it as a user click.
        auto click = [view](Click k) {
            const QRect cell = view->visualRect(view->model()->index(k.row, 0));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, k.ctrl ? Qt::ControlModifier : Qt::NoModifier,
                              cell.center());
        };
        for (Click k : c.before)
            click(k);
        // Changes the selected point as another window would before the last click; -2 leaves it
        // as the clicks set it.
        if (c.selectedMeanwhile != -2)
            body->Points->Selected = c.selectedMeanwhile;
        click(c.last);
        EXPECT_EQ(view->selectionModel()->selectedRows().size(), c.rowsLeft) << c.name;
        EXPECT_EQ(body->Points->Selected, c.selected) << c.name;
    }
}

// "&Select points" hands the dialog's rows back in the order it left them, with their ticks and no
// selection; the ticks reach the points with the dialog's OK.
TEST_F(ObjectCoordinatesPageTest, SelectPointsTakesTheDialogsOrderAndTicks)
{
    TBodyRecord* body = bodyWith(QStringLiteral("Chosen"), {1, 2, 3, 4});
    CurrentObject = body;
    ModalAnswers answers;
    // The dialog is worked by its widgets and then closed with BitBtn1; the outcome below shows
    // rows in ascending order with points 2 and 3 ticked.
    answers.other = [](QDialog& shown) {
        auto* select = dynamic_cast<TSelectForm*>(&shown);
        ASSERT_NE(select, nullptr);
        // The dialog is opened with the coordinates page's help keyword.
        EXPECT_EQ(select->HelpKeyword, QStringLiteral("Objekte_Objekteigenschaften"));
        select->CheckBox7->setChecked(true);
        QHeaderView* header = select->ListView->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 4, header->height() / 2));
        select->CheckBox2->setChecked(false);
        select->Edit1->setText(QStringLiteral("2-3"));
        select->BitBtn3->click();
        select->BitBtn1->click();
    };
    TObjectPropertiesForm form;
    TObjectCoordinatesPage* page = open(form);
    ASSERT_TRUE(page);
    page->ColumnClick(0);
    page->ColumnClick(0);  // descending: 4, 3, 2, 1
    // Rows selected on the page beforehand, so dropping the selection after the dialog can be
    // seen.
    page->SelectRows({0, 1});
    page->Punkteauswaehlen1Click();
    const QAbstractItemModel* rows = page->ListView3DCoords->model();
    std::vector<int> numbers;
    std::vector<bool> ticks;
    for (int r = 0; r < rows->rowCount(); ++r) {
        numbers.push_back(rows->index(r, 0).data().toInt());
        ticks.push_back(rows->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked);
    }
    // Rows come back ascending although the page was sorted descending before: the dialog's order
    // wins.
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
    // Only rows 2 and 3 are ticked, from the range 2-3 typed in the dialog.
    EXPECT_EQ(ticks, (std::vector<bool>{false, true, true, false}));
    EXPECT_TRUE(page->SelectedRows().empty());
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    ASSERT_EQ(form.result(), QDialog::Accepted);
    std::vector<int> active;
    for (const ObjectPointRecord& p : body->Points->Points)
        if (p.PointOff == 0)
            active.push_back(p.PointNumber);
    // With OK the unticked points are switched off, so 2 and 3 alone stay active.
    EXPECT_EQ(active, (std::vector<int>{2, 3}));
}

// An offset the files cannot hold (a number at 0 or below or past 2147483647) or no whole number is
// refused with "Invalid input" while the dialog stays open, and nothing moves.
TEST_F(ObjectCoordinatesPageTest, RenumberDialogMovesPolygonsOrRefusesTheOffsetAndStaysOpen)
{
    struct Case {
        const char* offset;
        bool selectedOnly;
        bool refused;
        std::vector<int> numbers;
        std::vector<int> polygon;
    };
    // Offset 100 moves every point and the polygon; -1 and x are refused; 2147483643 is refused
    // because 5 + 2147483643 passes 2147483647, while 2147483642 takes point 5 exactly to
    // 2147483647; with point 2 selected, only 2 becomes 12, in the polygon as well.
    const Case cases[] = {
        {"100", false, false, {101, 102, 103, 104, 105}, {101, 102, 103}},
        {"-1", false, true, {1, 2, 3, 4, 5}, {1, 2, 3}},
        {"x", false, true, {1, 2, 3, 4, 5}, {1, 2, 3}},
        {"2147483643", false, true, {1, 2, 3, 4, 5}, {1, 2, 3}},  // 5 would pass 2147483647
        {"2147483642", false, false, {2147483643, 2147483644, 2147483645, 2147483646, 2147483647},
         {2147483643, 2147483644, 2147483645}},
        {"10", true, false, {1, 12, 3, 4, 5}, {1, 12, 3}},
    };
    for (const Case& c : cases) {
        ProjectObjects.Clear();
        TBodyRecord* body = bodyWith(QStringLiteral("Renumber"), range(1, 5));
        body->Polygons = std::make_unique<TPolygonList>();
        auto polygon = std::make_unique<TPolygonRecord>(0, body, LayoutSettings.Polygon);
        for (int n : {1, 2, 3})
            AddPolygonPoint(*polygon, n);
        AddPolygon(*body->Polygons, std::move(polygon), false);
        CurrentObject = body;
        ModalAnswers answers;
        TPointNumbersForm dialog;
        // The rows and the selection are handed in as the page hands them; a selection makes
        // RadioButton2 the preset choice.
        dialog.HasRows = true;
        dialog.RowNumbers = range(1, 5);
        if (c.selectedOnly)
            dialog.SelectedNumbers = {2};
        bool openAfterOk = false;
        answers.other = [&](QDialog&) {
            EXPECT_EQ(dialog.RadioButton2->isChecked(), c.selectedOnly);
            dialog.mcmIntEdit1->setText(QString::fromLatin1(c.offset));
            QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
            // After a refused OK the dialog is still visible and has no result yet; BitBtn2 then
            // ends it Rejected.
            openAfterOk = dialog.isVisible() && dialog.result() == 0;
            if (openAfterOk)
                QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
        };
        EXPECT_EQ(RunModal(dialog), c.refused ? QDialog::Rejected : QDialog::Accepted) << c.offset;
        EXPECT_EQ(openAfterOk, c.refused) << c.offset;
        // Refusal shows one message, and an accepted offset none.
        EXPECT_EQ(answers.messages, c.refused ? QStringList{QStringLiteral("Invalid input")} : QStringList{})
            << c.offset;
        EXPECT_EQ(numbersOf(body), c.numbers) << c.offset;
        TPolygonRecord* p = nullptr;
        GetPolygonByIndex(*body->Polygons, 0, p);
        EXPECT_EQ(std::vector<int>(p->PointNumbers.begin(), p->PointNumbers.end()), c.polygon) << c.offset;
    }
}

// Another object chosen in the renumber dialog is current whatever ends the dialog: the page lists
// that object, so "&Delete" removes the rows shown. "Offset" and "Polygons" are kept for the next use.
TEST_F(ObjectCoordinatesPageTest, RenumberDialogLeavesThePageOnTheObjectItChose)
{
    // Abort leaves B as 4 to 8; OK with offset 100 gives 104 to 108.
    struct Case {
        bool ok;  // OK, else Abort
        std::vector<int> renumbered;  // B after the dialog
    } const cases[] = {{false, range(4, 8)}, {true, range(104, 108)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ok ? "OK" : "Abort");
        ProjectObjects.Clear();
        // The dialog keeps its entries between uses; they are reset so this case starts from
        // nothing.
        ResetPointNumbersFormContents();
        TBodyRecord* a = bodyWith(QStringLiteral("A"), range(1, 10));
        TBodyRecord* b = bodyWith(QStringLiteral("B"), range(4, 8));
        CurrentObject = a;
        ModalAnswers answers;
        TObjectPropertiesForm form;
        TObjectCoordinatesPage* page = open(form);
        ASSERT_TRUE(page);
        answers.other = [&](QDialog& shown) {
            auto* renumber = dynamic_cast<TPointNumbersForm*>(&shown);
            ASSERT_TRUE(renumber);
            // The dialog opens on the current object, A.
            EXPECT_EQ(renumber->ComboBox1->currentText(), QStringLiteral("A"));
            renumber->ComboBox1->setCurrentIndex(1);
            // setCurrentIndex does not emit activated, which Qt emits only for user choices, so
            // the signal is emitted here by hand.
            emit renumber->ComboBox1->activated(1);
            renumber->mcmIntEdit1->setText(QStringLiteral("100"));
            renumber->CheckBox1->setChecked(false);
            QTest::mouseClick(c.ok ? renumber->BitBtn1 : renumber->BitBtn2, Qt::LeftButton);
        };
        page->Neunummerieren1Click();
        // Whichever button ends the dialog, B stays current and the page lists its five points.
        ASSERT_EQ(CurrentObject, b);
        EXPECT_EQ(numbersOf(b), c.renumbered);
        EXPECT_EQ(form.ComboBox2->currentText(), QStringLiteral("B"));
        ASSERT_EQ(page->Model().rowCount(), 5);
        const QAbstractItemModel* rows = page->ListView3DCoords->model();
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(rows->index(r, 0).data().toInt(), c.renumbered[size_t(r)]) << r;
        // Rows 3 and 4 are B's last two points; A keeps all ten.
        page->SelectRows({3, 4});
        answers.messageResult = mrYes;
        page->Loeschen1Click();
        EXPECT_EQ(numbersOf(a), range(1, 10));
        EXPECT_EQ(numbersOf(b), std::vector<int>(c.renumbered.begin(), c.renumbered.begin() + 3));

        // The next use shows what was typed and ticked.
        answers.other = [](QDialog& shown) {
            auto& renumber = dynamic_cast<TPointNumbersForm&>(shown);
            EXPECT_EQ(renumber.mcmIntEdit1->text(), QStringLiteral("100"));
            EXPECT_FALSE(renumber.CheckBox1->isChecked());
            QTest::mouseClick(renumber.BitBtn2, Qt::LeftButton);
        };
        // The second use shows the 100 and the cleared box and is ended with BitBtn2.
        page->Neunummerieren1Click();
        form.close();
    }
}

TEST_F(ObjectCoordinatesPageTest, ImportSettingsPreviewAndReadBack)
{
    // 5000 lines of the form "n;1;2;3".
    const QString file = temp.file(QStringLiteral("long.txt"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        QTextStream stream(&out);
        for (int i = 1; i <= 5000; ++i)
            stream << i << ";1;2;3\n";
    }
    LayoutSettings.SeparatorChars = QStringLiteral(" ;\t");
    LayoutSettings.CommentChars = QStringLiteral("#");
    // Unit 2 shows object values in m.
    LayoutSettings.MetricUnitsObject = 2;  // m
    CurrentObject = ProjectObjects.NewBody(QStringLiteral("Wall"));
    ModalAnswers answers;
    TImportForm dialog;
    dialog.FileName = file;
    dialog.FormatName = QStringLiteral("Points XYZ (*.*)");
    answers.other = [&](QDialog&) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import: Wall"));
        // The preview holds the file's first 1000 lines, not all 5000.
        EXPECT_EQ(dialog.Memo1->document()->blockCount(), 1000);
        EXPECT_EQ(dialog.Edit2->text(), QStringLiteral(" ;"));
        EXPECT_TRUE(dialog.CheckBox5->isChecked());
        EXPECT_TRUE(dialog.CheckBox2->isChecked());
        EXPECT_TRUE(dialog.Edit10->isReadOnly());
        EXPECT_FALSE(dialog.ComboBox2->isEnabled());
        // An offset that does not read keeps the dialog open.
        dialog.Edit3->setText(QStringLiteral("east"));
        QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        // 2 m is stored as 2000, a thousandfold of the shown unit.
        dialog.Edit3->setText(QStringLiteral("2"));  // in the shown unit, m
        dialog.ComboBox36->setCurrentIndex(2);
        dialog.Edit1->setText(QStringLiteral("0"));
        dialog.CheckBox2->setChecked(false);
        dialog.CheckBox3->setChecked(true);
        QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    };
    EXPECT_EQ(RunModal(dialog), QDialog::Accepted);
    // The entries land in LayoutSettings.ImportOptions and the separators, checked one by one.
    EXPECT_DOUBLE_EQ(LayoutSettings.ImportOptions.Transformation.ShiftX, 2000.0);
    EXPECT_DOUBLE_EQ(LayoutSettings.ImportOptions.Transformation.Scale, 1000.0);
    EXPECT_EQ(LayoutSettings.ImportOptions.ImportUnit, 2);
    EXPECT_EQ(LayoutSettings.SeparatorChars, QStringLiteral("\t"));
    EXPECT_TRUE(dialog.SaveTransformation);

    // A missing file ends the dialog without OK.
    TImportForm missing;
    missing.FileName = temp.file(QStringLiteral("none.txt"));
    // A file that cannot be found makes ShowSettings return false, so no handler is needed.
    EXPECT_FALSE(missing.ShowSettings());
}

}  // namespace

TEST_F(ObjectCoordinatesPageTest, ToolButtonsHandTheirRowsAndDataKindsToTheDialogs)
{
    TBodyRecord* body = bodyWith(QStringLiteral("Tools"), {1, 2, 3});
    CurrentObject = body;
    // With the registry hook in place the buttons reach Run and get real raster and transform
    // dialogs.
    CoordinatesPageToolDialogs tools;
    ModalAnswers answers;
    TObjectPropertiesForm form;
    TObjectCoordinatesPage* page = open(form);
    ASSERT_TRUE(page);
    auto* cloudPage = form.findChild<TPointCloudPage*>();
    auto* trianglePage = form.findChild<TTrianglePage*>();
    ASSERT_TRUE(cloudPage && trianglePage);
    // What each button hands over; every dialog is left with its Abort button.
    struct Case {
        const char* button;
        std::function<void()> press;
        bool transform;
        bool points, cloud, triangles;  // transform: the ticked kinds; raster: cloud alone
    } cases[] = {
        {"coordinates page raster", [&] { QTest::mouseClick(page->BitBtn3, Qt::LeftButton); }, false, false, false, false},
        {"cloud page raster", [&] { cloudPage->PointRaster(); }, false, false, true, false},
        {"coordinates page transform", [&] { QTest::mouseClick(page->BitBtn4, Qt::LeftButton); }, true, true, false, false},
        {"cloud page transform", [&] { cloudPage->TransformCloud(); }, true, false, true, false},
        {"triangle page transform", [&] { trianglePage->TransformTriangles(); }, true, false, false, true},
    };
    for (const Case& c : cases) {
        // Set by the handler, so a press that opens no dialog fails.
        bool shown = false;
        answers.other = [&](QDialog& dialog) {
            shown = true;
            if (c.transform) {
                auto* t = dynamic_cast<TTransCoordForm*>(&dialog);
                ASSERT_TRUE(t) << c.button;
                // Every transform dialog gets the page's list view, whichever page opened it.
                EXPECT_EQ(t->PointListView, page->ListView3DCoords) << c.button;
                EXPECT_EQ(t->cbObjectPoints->isChecked(), c.points) << c.button;
                EXPECT_EQ(t->cbPointCloud->isChecked(), c.cloud) << c.button;
                EXPECT_EQ(t->cbTriangles->isChecked(), c.triangles) << c.button;
                QTest::mouseClick(t->BitBtn2, Qt::LeftButton);
            } else {
                auto* r = dynamic_cast<TPointRasterForm*>(&dialog);
                ASSERT_TRUE(r) << c.button;
                EXPECT_EQ(r->CheckBox1->isChecked(), c.cloud) << c.button;
                QTest::mouseClick(r->BitBtn2, Qt::LeftButton);
            }
        };
        c.press();
        EXPECT_TRUE(shown) << c.button;
    }
    // Every dialog was left with BitBtn2, and the points are unchanged.
    EXPECT_EQ(numbersOf(body), (std::vector<int>{1, 2, 3}));
}

TEST_F(ObjectCoordinatesPageTest, TransformFromThePageTakesTheSelectedRowsWithSelection)
{
    struct Case {
        // With rows 0 and 2 of the descending list, points 4 and 2, a factor of 2 gives X 80 and
        // 40 and leaves 10 and 30; without a selection every X doubles.
        bool selection;
        std::vector<double> xs;  // points 1 to 4, X of 10 n, factor 2
    } cases[] = {
        {true, {10, 40, 30, 80}},
        {false, {20, 40, 60, 80}},
    };
    for (const Case& c : cases) {
        ProjectObjects.Clear();
        TBodyRecord* body = bodyWith(QStringLiteral("Transformed"), {1, 2, 3, 4});
        CurrentObject = body;
        CoordinatesPageToolDialogs tools;
        ModalAnswers answers;
        TObjectPropertiesForm form;
        TObjectCoordinatesPage* page = open(form);
        ASSERT_TRUE(page);
        page->ColumnClick(0);
        page->ColumnClick(0);  // rows 4, 3, 2, 1: the rows' own points are taken
        page->SelectRows({0, 2});
        answers.other = [&](QDialog& dialog) {
            auto* t = dynamic_cast<TTransCoordForm*>(&dialog);
            ASSERT_TRUE(t);
            (c.selection ? t->RadioButton2 : t->RadioButton1)->setChecked(true);
            for (int f : {tfFactorX, tfFactorY, tfFactorZ})
                t->Fields[size_t(f)]->setText(QStringLiteral("2"));
            // An empty target name writes into the object itself, so no object is added, as the
            // count of 1 shows.
            t->ComboBox2->setEditText(QString());  // into the object itself
            QTest::mouseClick(t->BitBtn1, Qt::LeftButton);
        };
        page->BitBtn4Click();
        std::vector<double> xs;
        for (int n = 1; n <= 4; ++n) {
            ObjectPointRecord p;
            EXPECT_GE(FindPointXYZ(*body->Points, n, p), 0);
            xs.push_back(p.X);
        }
        EXPECT_EQ(xs, c.xs) << (c.selection ? "selection" : "all");
        EXPECT_EQ(ProjectObjects.Count(), 1);
    }
}

// With the list cut at its first 1000 rows ("No" at the question), "All" in the transform dialog and
// "All points" in the renumbering dialog take every point of the object; a selection only its rows.
TEST_F(ObjectCoordinatesPageTest, AllTakesThePointsACutListLeavesOut)
{
    // 1500 points with No to the question list 1000 rows; rows 0 and 2 are points 1000 and 998.
    struct Case {
        const char* name;
        bool renumber;   // else transform
        bool selection;  // rows 0 and 2 selected and their scope chosen
        int changed;     // points moved (X + 100) or renumbered (+ 500)
    } const cases[] = {
        {"transform all", false, false, 1500},
        {"transform selection", false, true, 2},
        {"renumber all points", true, false, 1500},
        {"renumber selected points", true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectObjects.Clear();
        // Both dialogs keep their entries between uses; they are reset so no case inherits the
        // previous case's choice.
        ResetPointNumbersFormContents();
        ResetTransCoordFormContents();
        TBodyRecord* body = bodyWith(QStringLiteral("Many"), range(1, 1500));
        CurrentObject = body;
        CoordinatesPageToolDialogs tools;
        ModalAnswers answers;
        answers.messageResult = mrNo;
        TObjectPropertiesForm form;
        TObjectCoordinatesPage* page = open(form);
        ASSERT_TRUE(page);
        // The list is cut at 1000, so 500 points are not listed.
        ASSERT_EQ(page->Model().rowCount(), 1000);
        page->ColumnClick(0);
        page->ColumnClick(0);  // rows 1000 down to 1
        page->SelectRows({0, 2});
        answers.other = [&](QDialog& shown) {
            if (auto* renumber = dynamic_cast<TPointNumbersForm*>(&shown)) {
                (c.selection ? renumber->RadioButton2 : renumber->RadioButton1)->setChecked(true);
                renumber->mcmIntEdit1->setText(QStringLiteral("500"));
                QTest::mouseClick(renumber->BitBtn1, Qt::LeftButton);
            } else if (auto* t = dynamic_cast<TTransCoordForm*>(&shown)) {
                (c.selection ? t->RadioButton2 : t->RadioButton1)->setChecked(true);
                t->Fields[tfOffsetX]->setText(QStringLiteral("100"));
                t->ComboBox2->setEditText(QString());  // into the object itself
                QTest::mouseClick(t->BitBtn1, Qt::LeftButton);
            }
        };
        if (c.renumber)
            page->Neunummerieren1Click();
        else
            page->BitBtn4Click();
        ASSERT_EQ(body->Points->Points.size(), 1500u);
        // Counts the points renumbered or moved by 100 in X; with All the 500 unlisted points
        // count too.
        int changed = 0;
        std::set<int> numbers;
        for (size_t i = 0; i < body->Points->Points.size(); ++i) {
            const ObjectPointRecord& p = body->Points->Points[i];
            const int n = int(i) + 1;
            const bool moved = p.X == 10.0 * n + 100.0;
            changed += c.renumber ? p.PointNumber != n : moved;
            numbers.insert(p.PointNumber);
        }
        EXPECT_EQ(changed, c.changed);
        // With a selection, 1000 + 500 and 998 + 500 take the numbers of points 1500 and 1498, so
        // uniqueness is checked only for All.
        if (!c.selection)
            EXPECT_EQ(numbers.size(), 1500u) << "repeated numbers";
        form.close();
    }
}

// "Transform" fills again the pages of the kinds ticked when the dialog ends: the other page's
// listing and the point rows with their selection stay as they stand.
TEST_F(ObjectCoordinatesPageTest, TransformFillsOnlyThePagesOfTheTickedKinds)
{
    enum From { CloudPage, TrianglePage, PointsPageCloudTicked };
    for (const From from : {CloudPage, TrianglePage, PointsPageCloudTicked}) {
        // The cloud is transformed from the cloud page and from the points page with the cloud
        // ticked; the triangles from the triangle page.
        const bool cloudCase = from != TrianglePage;
        const char* what = from == CloudPage ? "cloud page" : from == TrianglePage ? "triangle page" : "points page";
        CoordinatesPageToolDialogs tools;
        ProjectObjects.Clear();
        TBodyRecord* body = bodyWith(QStringLiteral("Moved"), {1, 2, 3, 4});
        body->PointCloud = std::make_unique<TPointCloud>();
        body->PointCloud->CloudPoints = {PointCloudPoint{0, 1, 1, 1}, PointCloudPoint{0, 2, 2, 2}};
        body->PointCloud->CloudCount = 2;
        TriangleRecord t;
        t.Vertices = {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}};
        body->Triangles.Triangles.push_back(t);
        body->Triangles.TriangleCount = 1;
        // Both marks cleared so the checks below show that the transform set them.
        body->BodyModified = 0;
        CurrentObject = body;
        CurrentProject->Modified = false;
        ModalAnswers answers;
        TObjectPropertiesForm form;
        TObjectCoordinatesPage* page = open(form);
        ASSERT_TRUE(page);
        auto* cloudPage = form.findChild<TPointCloudPage*>();
        auto* trianglePage = form.findChild<TTrianglePage*>();
        ASSERT_TRUE(cloudPage && trianglePage);
        cloudPage->DisplayPoints();
        trianglePage->DisplayTriangles();
        // Before the transform the cloud page lists 2 rows and the triangle page 5.
        ASSERT_EQ(cloudPage->Lines->rowCount(), 2);
        ASSERT_EQ(trianglePage->Lines->rowCount(), 5);
        page->SelectRows({1, 2});
        answers.other = [&](QDialog& dialog) {
            auto* t = dynamic_cast<TTransCoordForm*>(&dialog);
            ASSERT_TRUE(t);
            // The object points are unticked and the cloud ticked, so the points stay as they are.
            if (from == PointsPageCloudTicked) {
                t->cbObjectPoints->setChecked(false);
                t->cbPointCloud->setChecked(true);
            }
            for (int f : {tfFactorX, tfFactorY, tfFactorZ})
                t->Fields[size_t(f)]->setText(QStringLiteral("2"));
            t->ComboBox2->setEditText(QString());  // into the object itself
            QTest::mouseClick(t->BitBtn1, Qt::LeftButton);
        };
        if (from == CloudPage)
            cloudPage->TransformCloud();
        else if (from == TrianglePage)
            trianglePage->TransformTriangles();
        else
            page->BitBtn4Click();
        // A factor of 2: cloud point 1 goes from X 2 to 4, triangle vertex 1 from X 1 to 2.
        if (cloudCase)
            EXPECT_DOUBLE_EQ(body->PointCloud->CloudPoints[1].X, 4.0);
        else
            EXPECT_DOUBLE_EQ(body->Triangles.Triangles[0].Vertices[1].X, 2.0);
        // The page of the transformed kind shows 0 rows afterwards, while the other keeps its 2 or
        // 5.
        EXPECT_EQ(cloudPage->Lines->rowCount(), cloudCase ? 0 : 2) << what;
        EXPECT_EQ(trianglePage->Lines->rowCount(), cloudCase ? 5 : 0) << what;
        // The point rows and their selection stay as they were.
        EXPECT_EQ(page->SelectedRows(), (std::vector<int>{1, 2})) << what;
        EXPECT_EQ(body->Points->Points[1].X, 20.0) << what;  // the points were not ticked
        // The marks are checked for the cloud and triangle pages alone.
        if (from != PointsPageCloudTicked) {
            EXPECT_TRUE(CurrentProject->Modified) << what;
            EXPECT_NE(body->BodyModified, 0.0) << what;
        }
    }
}

// OK in the style dialog acts like every other change of the style group: with "Current image" or
// "All images" the image windows are drawn again at once, in the new style.
TEST_F(ObjectCoordinatesPageTest, StyleDialogOkRedrawsTheImageWindows)
{
    auto record = std::make_unique<TImageRecord>();
    record->ImageNumber = 1;
    record->Picture = std::make_unique<TmcmImage>(200, 150, IF_GREY8);
    TImageRecord* image = record.get();
    AddImageRecord(ProjectImages, std::move(record), false);
    CurrentImage = image;
    TChildForm1 window;
    window.SetImage(image);
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Counts paint events on the image window's viewport; returning false lets each paint go
    // through.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    window.ImageCtrl1->viewport()->installEventFilter(&counter);
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        ProjectObjects.Clear();
        CurrentObject = bodyWith(QStringLiteral("Styled"), {1, 2});
        ModalAnswers answers;
        TObjectPropertiesForm form;
        TObjectCoordinatesPage* page = open(form);
        ASSERT_TRUE(page);
        // The button at index mode sets ObjectImageDisplayMode, here 1 or 2.
        page->RadioGroup1[size_t(mode)]->click();
        ASSERT_EQ(ObjectImageDisplayMode, mode);
        answers.other = [](QDialog& shown) {
            auto& style = dynamic_cast<TGraphStyleForm&>(shown);
            style.mcmIntSpin1->setValue(17);
            style.BitBtn1->click();
        };
        // Paints still pending from showing the form are handled before the count is reset.
        QCoreApplication::processEvents();
        counter.paints = 0;
        page->SpeedButton1->click();
        // The style dialog's size of 17 has reached the object's point style.
        EXPECT_EQ(CurrentObject->PointStyle.Point.Size, 17);
        EXPECT_WITHIN(2000, counter.paints > 0);
        form.close();
    }
    window.ImageCtrl1->viewport()->removeEventFilter(&counter);
}

// A style change on any page redraws the image windows that "Image display" chooses: with "None"
// none of them, with "All images" every one.
TEST_F(ObjectCoordinatesPageTest, StyleChangesRedrawTheWindowsImageDisplayChooses)
{
    auto record = std::make_unique<TImageRecord>();
    record->ImageNumber = 1;
    record->Picture = std::make_unique<TmcmImage>(200, 150, IF_GREY8);
    TImageRecord* image = record.get();
    AddImageRecord(ProjectImages, std::move(record), false);
    TChildForm1 window;
    window.SetImage(image);
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    window.ImageCtrl1->viewport()->installEventFilter(&counter);
    const struct {
        const char* page;
        int index;
        std::function<QCheckBox*(TObjectPropertiesForm&)> display;
    } pages[] = {
        {"object coordinates", 2, [](TObjectPropertiesForm& f) { return f.findChild<TObjectCoordinatesPage*>()->CheckBox4; }},
        {"polygons", 3, [](TObjectPropertiesForm& f) { return f.findChild<TPolygonPage*>()->CheckBox5; }},
        {"point cloud", 4, [](TObjectPropertiesForm& f) { return f.findChild<TPointCloudPage*>()->CheckBox6; }},
        {"triangles", 5, [](TObjectPropertiesForm& f) { return f.findChild<TTrianglePage*>()->CheckBox7; }},
    };
    for (const auto& p : pages) {
        for (const int mode : {0, 2}) {
            SCOPED_TRACE(std::string(p.page) + (mode == 0 ? ", None" : ", All images"));
            ProjectObjects.Clear();
            CurrentObject = bodyWith(QStringLiteral("Styled"), {1, 2});
            // Empty polygon list and point cloud, so each page has its part of the object; the
            // box's enabled state is asserted below.
            CurrentObject->Polygons = std::make_unique<TPolygonList>();
            CurrentObject->PointCloud = std::make_unique<TPointCloud>();
            ModalAnswers answers;
            TObjectPropertiesForm form;
            TObjectCoordinatesPage* page = open(form);
            ASSERT_TRUE(page);
            page->RadioGroup1[size_t(mode)]->click();
            ASSERT_EQ(ObjectImageDisplayMode, mode);
            // The page of the box is shown before its box is clicked.
            form.PageControl1->setCurrentIndex(p.index);
            QCheckBox* display = p.display(form);
            ASSERT_TRUE(display && display->isEnabled());
            QCoreApplication::processEvents();
            counter.paints = 0;
            display->click();
            // Ends as soon as a paint is counted, else after 500 ms, so with None there is time
            // for a paint that must not come.
            QTest::qWaitFor([&counter] { return counter.paints > 0; }, 500);
            EXPECT_EQ(counter.paints > 0, mode != 0);
            form.close();
        }
    }
    window.ImageCtrl1->viewport()->removeEventFilter(&counter);
}

// Points stored with "Next" before an Abort stay in the object, are listed and mark the project,
// also in an object that had no point list.
TEST_F(ObjectCoordinatesPageTest, PointsStoredWithNextBeforeAbortAreKept)
{
    for (const bool withList : {true, false}) {
        SCOPED_TRACE(withList ? "an object with points" : "an object without a point list");
        ProjectObjects.Clear();
        CurrentObject = withList ? bodyWith(QStringLiteral("With"), {1, 2}) : ProjectObjects.NewBody(QStringLiteral("Empty"));
        CurrentProject->Modified = false;
        // 0 for the object without a point list.
        const size_t before = numbersOf(CurrentObject).size();
        ModalAnswers answers;
        TObjectPropertiesForm form;
        TObjectCoordinatesPage* page = open(form);
        ASSERT_TRUE(page);
        answers.other = [](QDialog& shown) {
            auto& editor = dynamic_cast<TEdit3DPointForm&>(shown);
            editor.BitBtn4->click();  // Next
            editor.BitBtn4->click();  // Next
            editor.BitBtn1->click();  // Abort
        };
        page->Neu1Click();
        // The two points stored with Next stay after Abort, also where the list was first made by
        // the editor.
        EXPECT_EQ(numbersOf(CurrentObject).size(), before + 2);
        EXPECT_TRUE(CurrentProject->Modified);
        form.close();
    }
}

// A row unticked by the user stays unticked through every action that fills the list again, and OK
// switches its point off; the other points stay on, also when a row before it was deleted or the
// array was reordered.
TEST_F(ObjectCoordinatesPageTest, UntickedRowSurvivesRefillsAndOkSwitchesItsPointOff)
{
    struct Case {
        const char* name;
        std::function<void(TObjectPropertiesForm&, TObjectCoordinatesPage&)> act;
        std::vector<int> numbers;  // the object's points afterwards, in array order
        bool marks;                // the action itself marks the project modified
    };
    // Row of the point number in column 0, or -1 if it is not listed.
    const auto rowOf = [](const TObjectCoordinatesPage& page, int number) {
        for (int r = 0; r < page.Model().rowCount(); ++r)
            if (page.Model().index(r, 0).data().toInt() == number)
                return r;
        return -1;
    };
    const std::vector<Case> cases = {
        {"delete a later row",
         [&](TObjectPropertiesForm&, TObjectCoordinatesPage& p) {
             // Point 4 comes after point 2, so point 2's array index does not move.
             p.SelectRows({rowOf(p, 4)});
             p.Loeschen1Click();
         },
         {1, 2, 3, 5}, true},
        {"delete an earlier row",
         [&](TObjectPropertiesForm&, TObjectCoordinatesPage& p) {
             // Point 1 comes before point 2, so point 2 moves to index 0; the tick must follow the
             // point, not the index.
             p.SelectRows({rowOf(p, 1)});
             p.Loeschen1Click();
         },
         {2, 3, 4, 5}, true},
        {"sort",
         [](TObjectPropertiesForm&, TObjectCoordinatesPage& p) {
             // Two clicks sort descending, and the sort writes that order into the array: 5, 4, 3,
             // 2, 1.
             p.ColumnClick(0);
             p.ColumnClick(0);
             p.Sortieren1Click();
         },
         {5, 4, 3, 2, 1}, true},
        {"paste",
         [](TObjectPropertiesForm&, TObjectCoordinatesPage& p) {
             // Point 9 is free and is appended.
             PointClipboard = {ObjectPointAt(9, 9, 9, 9)};
             p.Einfuegen1Click();
         },
         {1, 2, 3, 4, 5, 9}, true},
        {"reset deviations",
         [](TObjectPropertiesForm&, TObjectCoordinatesPage& p) {
             p.Alleauswaehlen1Click();
             p.ResetStandardabw1Click();
         },
         {1, 2, 3, 4, 5}, true},
        {"load all points", [](TObjectPropertiesForm&, TObjectCoordinatesPage& p) { p.AllePunkteladen1Click(); },
         {1, 2, 3, 4, 5}, false},
        {"standard deviations box",
         [](TObjectPropertiesForm&, TObjectCoordinatesPage& p) { QTest::mouseClick(p.CheckBox1, Qt::LeftButton); },
         {1, 2, 3, 4, 5}, false},
        {"time stamp box",
         [](TObjectPropertiesForm&, TObjectCoordinatesPage& p) { QTest::mouseClick(p.CheckBox3, Qt::LeftButton); },
         {1, 2, 3, 4, 5}, false},
        {"unit", [](TObjectPropertiesForm&, TObjectCoordinatesPage& p) { p.ComboBox1->activated(2); },
         {1, 2, 3, 4, 5}, false},
        {"refresh pages", [](TObjectPropertiesForm& f, TObjectCoordinatesPage&) { f.RefreshPages(); },
         {1, 2, 3, 4, 5}, false},
    };
    for (const Case& c : cases)
        for (const bool ok : {true, false}) {
            const std::string what = std::string(c.name) + (ok ? ", OK" : ", Close");
            ProjectObjects.Clear();
            // The unit case changes the object unit, so it is set back to 1 for each run.
            LayoutSettings.MetricUnitsObject = 1;
            TBodyRecord* body = bodyWith(QStringLiteral("Ticks"), {1, 2, 3, 4, 5});
            CurrentObject = body;
            CurrentProject->Modified = false;
            ModalAnswers answers;
            TObjectPropertiesForm form;
            TObjectCoordinatesPage* page = open(form);
            ASSERT_TRUE(page) << what;
            const QModelIndex two = page->Model().index(rowOf(*page, 2), 0);
            // Unchecking through the model, as the user's click on the box does.
            ASSERT_TRUE(page->Model().setData(two, Qt::Unchecked, Qt::CheckStateRole)) << what;
            c.act(form, *page);
            ASSERT_EQ(numbersOf(body), c.numbers) << what;
            ASSERT_GE(rowOf(*page, 2), 0) << what;
            EXPECT_FALSE(page->Model().IsTicked(rowOf(*page, 2))) << what;
            // Until OK the tick is the row's alone: the point stays active and nothing is marked.
            for (const ObjectPointRecord& p : body->Points->Points)
                EXPECT_EQ(p.PointOff, 0) << what << " point " << p.PointNumber;
            if (!c.marks)
                EXPECT_FALSE(CurrentProject->Modified) << what;
            // BitBtn2 ends the dialog Accepted, BitBtn1 Rejected, as the next assertion checks.
            QTest::mouseClick(ok ? form.BitBtn2 : form.BitBtn1, Qt::LeftButton);
            ASSERT_EQ(form.result(), ok ? QDialog::Accepted : QDialog::Rejected) << what;
            for (const ObjectPointRecord& p : body->Points->Points)
                EXPECT_EQ(p.PointOff, ok && p.PointNumber == 2 ? 1 : 0) << what << " point " << p.PointNumber;
            if (!ok && !c.marks)
                EXPECT_FALSE(CurrentProject->Modified) << what;
        }
    PointClipboard.clear();
}

// OK applies the rows of the object shown; the ticks of an object left before OK are not written.
TEST_F(ObjectCoordinatesPageTest, AnotherObjectDropsTheUnappliedTicksOfTheOneLeft)
{
    TBodyRecord* first = bodyWith(QStringLiteral("A"), {1, 2, 3});
    TBodyRecord* second = bodyWith(QStringLiteral("B"), {1, 2});
    CurrentObject = first;
    CurrentProject->Modified = false;
    ModalAnswers answers;
    TObjectPropertiesForm form;
    TObjectCoordinatesPage* page = open(form);
    ASSERT_TRUE(page);
    // Row 1, point 2 of A, is unticked and A is then left for B.
    ASSERT_TRUE(page->Model().setData(page->Model().index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    form.ComboBox2Select(ProjectObjects.IndexOfObject(second));
    ASSERT_EQ(CurrentObject, second);
    // Leaving A writes nothing: point 2 stays active and the project unmarked.
    EXPECT_EQ(first->Points->Points[1].PointOff, 0);
    EXPECT_FALSE(CurrentProject->Modified);
    form.ComboBox2Select(ProjectObjects.IndexOfObject(first));
    ASSERT_EQ(page->Model().rowCount(), 3);
    // Back on A the row is ticked again: the untick was dropped with the object.
    EXPECT_TRUE(page->Model().IsTicked(1));
    form.ComboBox2Select(ProjectObjects.IndexOfObject(second));
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    ASSERT_EQ(form.result(), QDialog::Accepted);
    // OK on B writes B's rows, and A's dropped untick is not written either.
    for (const TBodyRecord* body : {first, second})
        for (const ObjectPointRecord& p : body->Points->Points)
            EXPECT_EQ(p.PointOff, 0) << body->Body.toStdString() << " point " << p.PointNumber;
}

// Of two points with one number, a refill keeps the tick on the row the user changed.
TEST_F(ObjectCoordinatesPageTest, RepeatedNumberKeepsItsOwnRowTickAcrossARefill)
{
    for (const bool ok : {true, false}) {
        ProjectObjects.Clear();
        TBodyRecord* body = bodyWith(QStringLiteral("Twice"), {1, 2, 2, 3});
        CurrentObject = body;
        ModalAnswers answers;
        TObjectPropertiesForm form;
        TObjectCoordinatesPage* page = open(form);
        ASSERT_TRUE(page);
        // Row 2 is the second of the two points 2.
        ASSERT_TRUE(page->Model().setData(page->Model().index(2, 0), Qt::Unchecked, Qt::CheckStateRole));
        // The click on CheckBox1 fills the list again.
        QTest::mouseClick(page->CheckBox1, Qt::LeftButton);
        std::vector<bool> ticks;
        for (int r = 0; r < page->Model().rowCount(); ++r)
            ticks.push_back(page->Model().IsTicked(r));
        // The untick stays on row 2 and does not pass to row 1, which has the same number.
        EXPECT_EQ(ticks, (std::vector<bool>{true, true, false, true})) << ok;
        QTest::mouseClick(ok ? form.BitBtn2 : form.BitBtn1, Qt::LeftButton);
        std::vector<int> off;
        for (const ObjectPointRecord& p : body->Points->Points)
            off.push_back(p.PointOff);
        // OK switches off array entry 2 alone; Close switches off none.
        EXPECT_EQ(off, (std::vector<int>{0, 0, ok ? 1 : 0, 0})) << ok;
    }
}

// A tick the user changed follows its own point through an action that renumbers, deletes or sets
// the points' flags; a dialog that sets a point's flag itself has the last word on that point.
TEST_F(ObjectCoordinatesPageTest, HeldTicksFollowTheirPointsAndYieldToDialogsThatSetFlags)
{
    struct Case {
        const char* name;
        std::vector<int> numbers;             // the object's points, in array order
        std::vector<int> offBefore;           // array indices of points switched off at the start
        // Without a header sort the rows are in array order, so row r is array entry r.
        std::vector<std::pair<int, bool>> ticks;  // rows (array order) ticked or unticked by the user
        int message;                          // the answer to every question
        std::function<void(TObjectCoordinatesPage&)> act;
        std::function<void(QDialog&)> dialog;
        std::vector<int> numbersAfter;
        std::vector<int> offAfter;  // PointOff after OK, in array order
    };
    // Point 2 (row 1) opened in the editor and renamed to 4, over the point 4 there.
    const auto editRow1 = [](TObjectCoordinatesPage& p) {
        p.SelectRows({1});
        p.Bearbeiten1Click();
    };
    const auto renameTo4 = [](QDialog& shown) {
        auto& editor = dynamic_cast<TEdit3DPointForm&>(shown);
        editor.Edit1->setText(QStringLiteral("4"));
        // Answered Yes, point 2 takes number 4 and the old point 4 is removed: 1, 4, 3, 5.
        editor.BitBtn5->click();  // Rename
    };
    const std::vector<Case> cases = {
        {"renumber all by +1", {1, 2, 3, 4, 5}, {}, {{4, false}}, mrOK,
         [](TObjectCoordinatesPage& p) {
             p.Alleauswaehlen1Click();
             p.Neunummerieren1Click();
         },
         [](QDialog& shown) {
             auto& dialog = dynamic_cast<TPointNumbersForm&>(shown);
             // Offset 1 makes 1 to 5 into 2 to 6; row 4 was unticked, its point is now 6, and
             // array entry 4 ends switched off.
             dialog.mcmIntEdit1->setText(QStringLiteral("1"));
             QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
         },
         {2, 3, 4, 5, 6}, {0, 0, 0, 0, 1}},
        {"attributes with Active", {1, 2, 3, 4, 5}, {}, {{1, false}}, mrOK,
         [](TObjectCoordinatesPage& p) {
             p.SelectRows({0, 1, 2});
             p.Attribute1Click();
         },
         [](QDialog& shown) {
             auto& dialog = dynamic_cast<TPointAttributeForm&>(shown);
             // The dialog shows Active ticked, and its OK sets rows 0 to 2 active, which overrides
             // the untick of row 1.
             EXPECT_TRUE(dialog.CheckBox1->isChecked());
             QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
         },
         {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}},
        {"filter Deactivate over a ticked point", {1, 2, 3, 4, 5}, {3}, {{3, true}}, mrOK,
         [](TObjectCoordinatesPage& p) { p.BitBtn9Click(); },
         [](QDialog& shown) {
             auto& filter = dynamic_cast<TFilterPointsForm&>(shown);
             const TFilterPointsForm::Row& number = filter.Rows[TFilterPointsForm::ObjectPointsPage][0];
             number.Box->setChecked(true);
             // Point 4, switched off at the start and ticked by the user, is deactivated by the
             // filter afterwards, and the filter wins: entry 3 ends off.
             number.From->setText(QStringLiteral("4"));
             number.To->setText(QStringLiteral("4"));
             filter.Actions[TFilterPointsForm::ObjectPointsPage]->setCurrentIndex(int(FilterAction::Deactivate));
             EXPECT_TRUE(filter.ExecutePage(TFilterPointsForm::ObjectPointsPage));
             QTest::mouseClick(filter.CloseButton, Qt::LeftButton);
         },
         {1, 2, 3, 4, 5}, {0, 0, 0, 1, 0}},
        {"edit an unticked point and set it active", {1, 2, 3, 4, 5}, {}, {{1, false}}, mrOK,
         [](TObjectCoordinatesPage& p) {
             p.SelectRows({1});
             p.Bearbeiten1Click();
         },
         [](QDialog& shown) {
             auto& editor = dynamic_cast<TEdit3DPointForm&>(shown);
             EXPECT_FALSE(editor.CheckBox1->isChecked());  // as the row shows it
             // The editor's Active box overrides the row's untick, so point 2 ends active.
             editor.CheckBox1->setChecked(true);
             editor.BitBtn2->click();  // OK
         },
         {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}},
        {"rename in the editor over another point", {1, 2, 3, 4, 5}, {}, {{4, false}}, mrYes,
         editRow1, renameTo4,
         {1, 4, 3, 5}, {0, 0, 0, 1}},
        {"rename in the editor over an unticked point", {1, 2, 3, 4, 5}, {}, {{3, false}}, mrYes,
         editRow1, renameTo4,
         {1, 4, 3, 5}, {0, 0, 0, 0}},
        {"rename an unticked point in the editor over another point", {1, 2, 3, 4, 5}, {}, {{1, false}}, mrYes,
         editRow1, renameTo4,
         {1, 4, 3, 5}, {0, 1, 0, 0}},
        {"Next in the editor over an unticked point, then OK on a new one", {1, 2, 3, 4, 5}, {}, {{3, false}}, mrYes,
         [](TObjectCoordinatesPage& p) {
             p.SelectRows({0});
             p.Bearbeiten1Click();
         },
         [](QDialog& shown) {
             auto& editor = dynamic_cast<TEdit3DPointForm&>(shown);
             editor.Edit1->setText(QStringLiteral("4"));
             editor.BitBtn4->click();  // Next: stores active over point 4
             // After Next, point 1 remains and number 6 is free, so OK adds a sixth point.
             editor.Edit1->setText(QStringLiteral("6"));
             editor.BitBtn2->click();  // OK
         },
         {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, 0}},
        {"paste with Yes over an unticked point", {5, 6}, {}, {{0, false}}, mrYes,
         [](TObjectCoordinatesPage& p) {
             // The pasted point 5 is active and replaces the unticked one, so it ends active.
             PointClipboard = {ObjectPointAt(1, 1, 1, 5)};
             p.Einfuegen1Click();
         },
         {}, {5, 6}, {0, 0}},
        {"paste with Yes to all over a ticked switched-off point", {5, 6}, {0}, {{0, true}}, mrYesToAll,
         [](TObjectCoordinatesPage& p) {
             ObjectPointRecord off = ObjectPointAt(1, 1, 1, 5);
             // The pasted point is switched off and replaces a point the user ticked; the pasted
             // flag wins, and entry 0 ends off.
             off.PointOff = 1;
             PointClipboard = {off};
             p.Einfuegen1Click();
         },
         {}, {5, 6}, {1, 0}},
        {"points made of the triangles replace the listed ones", {1, 2, 3}, {}, {{0, false}}, mrOK,
         [](TObjectCoordinatesPage& p) {
             const Vector3 a{0, 0, 0}, b{1, 0, 0}, d{0, 1, 0}, e{1, 1, 0};
             // Two triangles over four different vertices a, b, d, e give four points, 1 to 4,
             // which replace the three listed; no untick carries over to them.
             CurrentObject->Triangles.Triangles = {TriangleRecord{{a, b, d}, {}}, TriangleRecord{{b, e, d}, {}}};
             CurrentObject->Triangles.TriangleCount = 2;
             auto* triangles = p.window()->findChild<TTrianglePage*>();
             ASSERT_TRUE(triangles);
             triangles->ConvertTriangles();
         },
         [](QDialog& shown) {
             auto& convert = dynamic_cast<TConvertTrianglesForm&>(shown);
             convert.CheckBox1->setChecked(false);  // replace
             QTest::mouseClick(convert.BitBtn1, Qt::LeftButton);
         },
         {1, 2, 3, 4}, {0, 0, 0, 0}},
        {"points made of the triangles into another object keep the listed ticks", {1, 2, 3}, {}, {{0, false}},
         mrOK,
         [](TObjectCoordinatesPage& p) {
             const Vector3 a{0, 0, 0}, b{1, 0, 0}, d{0, 1, 0};
             CurrentObject->Triangles.Triangles = {TriangleRecord{{a, b, d}, {}}};
             CurrentObject->Triangles.TriangleCount = 1;
             auto* triangles = p.window()->findChild<TTrianglePage*>();
             ASSERT_TRUE(triangles);
             triangles->ConvertTriangles();
         },
         [](QDialog& shown) {
             auto& convert = dynamic_cast<TConvertTrianglesForm&>(shown);
             convert.CheckBox1->setChecked(false);
             // The points go to an object named Other; this object keeps 1, 2, 3, and the untick
             // of row 0 switches point 1 off at OK.
             convert.ComboBox1->setEditText(QStringLiteral("Other"));
             QTest::mouseClick(convert.BitBtn1, Qt::LeftButton);
         },
         {1, 2, 3}, {1, 0, 0}},
        {"delete the first of two points 5", {5, 5, 6}, {}, {{1, false}}, mrYes,
         [](TObjectCoordinatesPage& p) {
             p.SelectRows({0});
             // Deleting row 0 leaves the second 5, the unticked one, as array entry 0, and it ends
             // switched off.
             p.Loeschen1Click();
         },
         {}, {5, 6}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectObjects.Clear();
        TBodyRecord* body = bodyWith(QStringLiteral("Held"), c.numbers);
        // Set before the form opens, so these points' rows start unticked.
        for (int index : c.offBefore)
            body->Points->Points[size_t(index)].PointOff = 1;
        CurrentObject = body;
        ModalAnswers answers;
        answers.messageResult = c.message;
        answers.other = c.dialog;
        TObjectPropertiesForm form;
        TObjectCoordinatesPage* page = open(form);
        ASSERT_TRUE(page);
        for (const auto& [row, ticked] : c.ticks)
            ASSERT_TRUE(page->Model().setData(page->Model().index(row, 0), ticked ? Qt::Checked : Qt::Unchecked,
                                              Qt::CheckStateRole));
        // The dialog the action opens is answered by the case's handler, any question by its
        // message answer.
        c.act(*page);
        ASSERT_EQ(numbersOf(body), c.numbersAfter);
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
        ASSERT_EQ(form.result(), QDialog::Accepted);
        std::vector<int> off;
        for (const ObjectPointRecord& p : body->Points->Points)
            off.push_back(p.PointOff);
        EXPECT_EQ(off, c.offAfter);
    }
}

// The point list's popup: only the items with a rule of the dialog are ever greyed (Delete and Copy
// without a selected row, Paste with an empty clipboard, a polygon from fewer than two rows, cloud
// points from none); every other item stays enabled, also for an object without points.
TEST_F(ObjectCoordinatesPageTest, PopupGreysOnlyTheItemsTheDialogsRulesName)
{
    // Items enabled in every case, also without points or a selection.
    const QStringList always = {"&New", "&Edit", "Load all points", "Select &all", "&Toggle selection",
                                "&Select points", "&Sort", "&New points numbers", "Multiple point numbers",
                                "Points to &distances", "Trans&form points", "&Attributes", "Copy &table",
                                "Reset standard dev."};
    struct Case {
        const char* name;
        std::vector<int> points;
        std::vector<int> selected;
        bool clipboard;
        bool deleteCopy, paste, polygon, cloud;
    };
    // Delete and Copy need a selected row, Paste a non-empty clipboard, the polygon two rows or
    // more, the cloud at least one row.
    const Case cases[] = {
        {"no points", {}, {}, false, false, false, false, false},
        {"nothing selected", {1, 2, 3}, {}, false, false, false, false, false},
        {"one row, a clipboard", {1, 2, 3}, {1}, true, true, true, false, true},
        {"two rows", {1, 2, 3}, {0, 2}, false, true, false, true, true},
    };
    // While tools lives every dialog name is reported available.
    CoordinatesPageToolDialogs tools;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectObjects.Clear();
        // For no points bodyWith makes an empty point list, not a missing one.
        CurrentObject = bodyWith(QStringLiteral("Rules"), c.points);
        PointClipboard.clear();
        if (c.clipboard)
            PointClipboard = {ObjectPointAt(1, 2, 3, 9)};
        ModalAnswers answers;
        TObjectPropertiesForm form;
        TObjectCoordinatesPage* page = open(form);
        ASSERT_TRUE(page);
        page->SelectRows(c.selected);
        for (const QString& caption : always)
            EXPECT_TRUE(page->Action(caption)->isEnabled()) << caption.toStdString();
        EXPECT_EQ(page->Action(QStringLiteral("&Delete"))->isEnabled(), c.deleteCopy);
        EXPECT_EQ(page->Action(QStringLiteral("&Copy"))->isEnabled(), c.deleteCopy);
        EXPECT_EQ(page->Action(QStringLiteral("&Paste"))->isEnabled(), c.paste);
        EXPECT_EQ(page->Action(QStringLiteral("Points to pol&ygon"))->isEnabled(), c.polygon);
        EXPECT_EQ(page->Action(QStringLiteral("Points to point&cloud"))->isEnabled(), c.cloud);
        form.close();
    }
}

// OK of the renumbering refills the point list and the polygon list; the other pages keep what they
// show, so transformation values typed before stay typed.
TEST_F(ObjectCoordinatesPageTest, RenumberingOkRefillsOnlyThePointsAndPolygons)
{
    TBodyRecord* body = bodyWith(QStringLiteral("Renumbered"), {1, 2, 3});
    body->Polygons = std::make_unique<TPolygonList>();
    auto polygon = std::make_unique<TPolygonRecord>(0, body, LayoutSettings.Polygon);
    for (int n : {1, 2})
        AddPolygonPoint(*polygon, n);
    AddPolygon(*body->Polygons, std::move(polygon), false);
    CurrentObject = body;
    ResetPointNumbersFormContents();
    ModalAnswers answers;
    TObjectPropertiesForm form;
    TObjectCoordinatesPage* page = open(form);
    ASSERT_TRUE(page);
    auto* polygons = form.findChild<TPolygonPage*>();
    ASSERT_TRUE(polygons);
    // Typed on the Object page before the renumbering, to show the page is not refilled.
    form.TransformEdits[0]->setText(QStringLiteral("12.5"));
    form.TransformEdits[6]->setText(QStringLiteral("2"));
    answers.other = [](QDialog& shown) {
        auto& renumber = dynamic_cast<TPointNumbersForm&>(shown);
        renumber.mcmIntEdit1->setText(QStringLiteral("100"));
        QTest::mouseClick(renumber.BitBtn1, Qt::LeftButton);
    };
    page->Neunummerieren1Click();
    // Offset 100 turns points 1, 2, 3 into 101, 102, 103.
    EXPECT_EQ(numbersOf(body), (std::vector<int>{101, 102, 103}));
    const QAbstractItemModel* rows = page->ListView3DCoords->model();
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(rows->index(r, 0).data().toInt(), 101 + r) << r;
    const QAbstractItemModel* polygonRows = polygons->ListViewPolygons->model();
    ASSERT_EQ(polygonRows->rowCount(), 1);
    // Column 1 of the polygon row lists its points, now with the new numbers.
    EXPECT_TRUE(polygonRows->index(0, 1).data().toString().contains(QStringLiteral("101"))) << "the polygon's points";
    // The other pages were not refilled, so the typed values remain.
    EXPECT_EQ(form.TransformEdits[0]->text(), QStringLiteral("12.5"));
    EXPECT_EQ(form.TransformEdits[6]->text(), QStringLiteral("2"));
    EXPECT_TRUE(CurrentProject->Modified);
    form.close();
}

// Each column keeps the direction of its next header click, also when the list is filled again: a
// second click on a column sorts it the other way, whatever was clicked or refilled in between.
TEST_F(ObjectCoordinatesPageTest, EachColumnKeepsItsSortDirectionAcrossRefills)
{
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Sorted"));
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    // Numbers 3, 1, 2 with X rising against the numbers: 30, 20, 10.
    AddPointXYZ(*body->Points, ObjectPointAt(10, 0, 0, 3));
    AddPointXYZ(*body->Points, ObjectPointAt(30, 0, 0, 1));
    AddPointXYZ(*body->Points, ObjectPointAt(20, 0, 0, 2));
    CurrentObject = body;
    ModalAnswers answers;
    TObjectPropertiesForm form;
    TObjectCoordinatesPage* page = open(form);
    ASSERT_TRUE(page);
    QHeaderView* header = page->ListView3DCoords->horizontalHeader();
    // Returns a click 4 pixels into the column's header section.
    auto click = [header](int column) {
        return [header, column] {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 4, header->height() / 2));
        };
    };
    // A click on CheckBox1 fills the list again, back in array order.
    auto refill = [page] { page->CheckBox1->click(); };
    const struct {
        const char* step;
        std::function<void()> act;
        std::vector<int> numbers;
    } steps[] = {
        {"shown", [] {}, {3, 1, 2}},
        {"Point clicked", click(0), {1, 2, 3}},
        {"refilled", refill, {3, 1, 2}},
        {"Point clicked again", click(0), {3, 2, 1}},
        {"X clicked", click(1), {3, 2, 1}},
        {"refilled again", refill, {3, 1, 2}},
        {"X clicked again", click(1), {1, 2, 3}},
        {"Point clicked a third time", click(0), {1, 2, 3}},
    };
    const QAbstractItemModel* rows = page->ListView3DCoords->model();
    for (const auto& step : steps) {
        step.act();
        std::vector<int> numbers;
        for (int r = 0; r < rows->rowCount(); ++r)
            numbers.push_back(rows->index(r, 0).data().toInt());
        EXPECT_EQ(numbers, step.numbers) << step.step;
    }
    form.close();
}

// A clicked row's point is drawn in the image window also where the contour frame's search marks are
// drawn: both stand in the window.
TEST_F(ObjectCoordinatesPageTest, ClickedPointIsDrawnBesideAnotherToolsMarks)
{
    auto record = std::make_unique<TImageRecord>();
    record->ImageNumber = 1;
    // The image has a synthetic close-range orientation, and the field points are photographed
    // through it below.
    record->Orientation = SyntheticImage(SyntheticCameraKind::CloseRange, CalibrationDefault, 0);
    record->Picture = std::make_unique<TmcmImage>(6000, 4000, IF_GREY8);
    TImageRecord* image = record.get();
    AddImageRecord(ProjectImages, std::move(record), false);
    CurrentImage = image;
    const XYZcoordinates field = SyntheticObjectPoints(SyntheticCameraKind::CloseRange);
    const XYcoordinates seen = SyntheticPhotograph(image->Orientation, field, 0);
    ASSERT_FALSE(seen.empty());
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Field"));
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    // Only the field point whose number is the first seen in the photograph is kept, so the
    // object's one point lies in the image.
    for (const ObjectPointRecord& p : field)
        if (p.PointNumber == seen.front().PointNumber)
            AddPointXYZ(*body->Points, p);
    ASSERT_EQ(body->Points->Points.size(), 1u);
    body->PointStyle.Point.Color = 0x0000FF;  // red
    body->PointStyle.Point.Type = 1;
    body->PointStyle.Point.Size = 9;
    body->PointStyle.Point.Show = 1;
    CurrentObject = body;

    TChildForm1 window;
    window.SetImage(image);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int marksDrawn = 0;
    // Stands for another tool's marks: a blue square drawn over the image, counted on each draw.
    window.ExtraOverlay = [&marksDrawn](QPainter& painter, double) {
        ++marksDrawn;
        painter.setPen(Qt::blue);
        painter.drawRect(2, 2, 4, 4);
    };
    // True as soon as a pixel of the grabbed viewport is exactly red.
    auto redShown = [&window] {
        const QImage shown = window.ImageCtrl1->viewport()->grab().toImage();
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixelColor(x, y) == QColor(Qt::red))
                    return true;
        return false;
    };
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    window.ImageCtrl1->viewport()->installEventFilter(&counter);
    // No red before the dialog opens, so red found later comes from the clicked point.
    ASSERT_FALSE(redShown());
    {
        ModalAnswers answers;
        TObjectPropertiesForm form;
        TObjectCoordinatesPage* page = open(form);
        ASSERT_TRUE(page);
        // Image display is set to the current image, the one the window shows.
        page->RadioGroup1[1]->click();  // the current image
        page->ListView3DCoords->setCurrentIndex(page->Model().index(0, 0));
        page->ListView3DCoordsClick();
        // Clicked again, the window stays where it is and draws the mark anew.
        QCoreApplication::processEvents();
        counter.paints = 0;
        page->ListView3DCoordsClick();
        EXPECT_WITHIN(2000, counter.paints > 0) << "the window draws the mark at once";
        // The grab below draws the viewport again, and the overlay with it; the count is reset
        // first so it reflects that draw.
        marksDrawn = 0;
        EXPECT_TRUE(redShown()) << "the clicked point";
        EXPECT_GT(marksDrawn, 0) << "the other tool's marks";
        QCoreApplication::processEvents();
        counter.paints = 0;
        form.close();
        EXPECT_WITHIN(2000, counter.paints > 0) << "the window takes the mark away at once";
    }
    // The form is destroyed with its scope, and the window shows no red point afterwards.
    EXPECT_FALSE(redShown()) << "the point's mark goes with the dialog";
    EXPECT_TRUE(window.ExtraOverlay) << "the other tool's marks stay";
    window.ImageCtrl1->viewport()->removeEventFilter(&counter);
}

// The symbol lists draw each symbol at size 11 in black in a white box framed in the list's colour.
TEST_F(ObjectCoordinatesPageTest, SymbolListsDrawTheSymbolsAtSize11InAFramedBox)
{
    CurrentObject = bodyWith(QStringLiteral("Symbols"), {1});
    ModalAnswers answers;
    TObjectPropertiesForm form;
    TObjectCoordinatesPage* page = open(form);
    ASSERT_TRUE(page);
    TGraphStyleForm style;
    const struct {
        const char* list;
        QComboBox* combo;
    } lists[] = {{"object coordinates page", page->ComboBox7}, {"style dialog", style.ComboBox20}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.list);
        // The symbol lists hold 13 symbols each.
        ASSERT_EQ(l.combo->count(), 13);
        const QSize size = l.combo->iconSize();
        const QColor frame = l.combo->palette().color(QPalette::Base);
        // Symbol 4, the plus: its arms reach 11 pixels left and up and 12 right and down of the centre.
        const QImage plus = l.combo->itemIcon(4).pixmap(size).toImage();
        // The checks reach 12 pixels from the centre, so the image must be at least 24 pixels
        // high.
        ASSERT_GE(plus.height(), 24);
        // For the 11-pixel arms, black at 11 from the centre on each side, white at 12 on the left
        // and off the arms at (1, 1), and the corners in the list's Base colour.
        const int cx = plus.width() / 2, cy = plus.height() / 2;
        const struct {
            int x, y;
            QColor colour;
        } pixels[] = {
            {cx - 11, cy, Qt::black}, {cx + 11, cy, Qt::black}, {cx, cy - 11, Qt::black}, {cx, cy + 11, Qt::black},
            {cx - 12, cy, Qt::white}, {cx + 1, cy + 1, Qt::white}, {0, 0, frame}, {plus.width() - 1, 0, frame},
        };
        for (const auto& p : pixels)
            EXPECT_EQ(plus.pixelColor(p.x, p.y), p.colour) << p.x << "," << p.y;
    }
    form.close();
}
