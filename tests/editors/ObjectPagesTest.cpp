// The polygon, point cloud and triangle pages of the object dialog and their tool dialogs, driven
// offscreen: sorted rows act on their own records, refused input never ends with OK.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest/QTest>

#include <array>
#include <functional>

#include "Bodies.h"
#include "BodyFixtures.h"
#include "CloudTrianglePages.h"
#include "ConvertTrianglesForm.h"
#include "EditPolyForm.h"
#include "EditorTestSupport.h"
#include "FakeServices.h"
#include "ImageRecord.h"
#include "ModalAnswers.h"
#include "ObjectCoordinatesPage.h"
#include "ObjectDataActions.h"
#include "ObjectFile.h"
#include "ObjectPointModel.h"
#include "ObjectPropertiesForm.h"
#include "PointRasterForm.h"
#include "PolygonPage.h"
#include "SelectForms.h"
#include "StyleLists.h"
#include "TransformPointsForm.h"
#include "MessageForms.h"
#include "Units.h"

namespace {

TBodyRecord* pagesBody()
{
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Pages"));
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    const double xyz[4][3] = {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}, {0, 40, 0}};
    for (int i = 0; i < 4; ++i) {
        ObjectPointRecord p;
        SetObjectPoint(i + 1, p, xyz[i][0], xyz[i][1], xyz[i][2]);
        AddPointXYZ(*body->Points, p);
    }
    body->Polygons = std::make_unique<TPolygonList>();
    const struct {
        const char* name;
        PointNumberArray numbers;
    } polygons[] = {{"Short", {1, 2}}, {"Long", {1, 4}}, {"Middle", {2, 3}}};  // 3, 40, 4
    for (const auto& p : polygons) {
        auto polygon = std::make_unique<TPolygonRecord>(0, body, LayoutSettings.Polygon);
        polygon->Polygon = QLatin1String(p.name);
        SetPolygonPoints(*polygon, p.numbers);
        AddPolygon(*body->Polygons, std::move(polygon), true);
    }
    return body;
}

}  // namespace

class ObjectPagesTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        CurrentProject = std::make_unique<TProjectParameters>();
        PolygonClipboard.reset();
    }
    void TearDown() override
    {
        PolygonClipboard.reset();
        EditorTest::TearDown();
    }
};

TEST_F(ObjectPagesTest, SortedPolygonRowsActOnTheirOwnPolygons)
{
    ModalAnswers answers;
    TBodyRecord* body = pagesBody();
    CurrentObject = body;
    TObjectPropertiesForm form;
    form.PageControl1->setCurrentIndex(3);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* page = form.findChild<TPolygonPage*>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Label18->text(), QStringLiteral("3 Polygons"));
    // List order, lengths in the object unit.
    EXPECT_EQ(page->Model->index(1, 0).data().toString(), QStringLiteral("Long"));
    EXPECT_EQ(page->Model->index(1, 4).data().toString(),
              FormatValueUnit(40.0, LengthFamily, LayoutSettings.MetricUnitsObject, 0, LayoutSettings.DecimalsObject, true));

    // Longest first; the first row is "Long" now, whatever its list position.
    page->ListViewPolygons->sortByColumn(4, Qt::DescendingOrder);
    EXPECT_EQ(page->Model->index(0, 0).data().toString(), QStringLiteral("Long"));
    page->ListViewPolygons->selectRow(0);
    EXPECT_EQ(body->Polygons->Current, body->Polygons->IndexOf(QStringLiteral("Long")));
    // Width on the selected rows only.
    page->mcmIntSpin1->setValue(7);
    EXPECT_EQ(body->Polygons->Find(QStringLiteral("Long"))->PolygonStyle.Line.LineWidth, 7);
    EXPECT_NE(body->Polygons->Find(QStringLiteral("Short"))->PolygonStyle.Line.LineWidth, 7);

    // Copy, change, paste: the copy replaces the polygon of the same name.
    page->CopyPolygons();
    ASSERT_TRUE(page->Einfuegen2->isEnabled());
    SetPolygonPoints(*body->Polygons->Find(QStringLiteral("Long")), {1});
    page->PastePolygons();
    ASSERT_EQ(body->Polygons->Count(), 3);
    EXPECT_EQ(body->Polygons->Find(QStringLiteral("Long"))->PointNumbers, (PointNumberArray{1, 4}));

    // Delete asks; No keeps, Yes removes the selected row's polygon.
    page->ListViewPolygons->sortByColumn(4, Qt::AscendingOrder);
    page->ListViewPolygons->selectRow(0);  // "Short"
    answers.messageResult = mrNo;
    page->DeletePolygons();
    EXPECT_EQ(answers.messages.last(), QStringLiteral("Delete all selected objects?"));
    EXPECT_EQ(body->Polygons->Count(), 3);
    answers.messageResult = mrYes;
    CurrentProject->Modified = false;
    page->DeletePolygons();
    EXPECT_EQ(body->Polygons->Count(), 2);
    EXPECT_FALSE(body->Polygons->Find(QStringLiteral("Short")));
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(page->Label18->text(), QStringLiteral("2 Polygons"));
    form.close();
}

TEST_F(ObjectPagesTest, PolygonEditorNewPolygonDefaultsAndReverse)
{
    TBodyRecord* body = pagesBody();
    TEditPolyForm editor;
    editor.Body = body;
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_EQ(editor.Edit2->text(), QStringLiteral("Polygon") + QString::number(PolygonNameCounterValue() + 1));
    QTest::mouseClick(editor.BitBtn2, Qt::LeftButton);
    std::unique_ptr<TPolygonRecord> made = editor.TakeNewPolygon();
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->Closing);
    EXPECT_EQ(made->PolygonStyle.Line.Color, 0xC0DCC0u);
    EXPECT_EQ(made->PolygonStyle.Line.LineWidth, 1);
    EXPECT_EQ(made->PointCount, 0);

    TEditPolyForm again;
    again.Body = body;
    again.Polygon = body->Polygons->Find(QStringLiteral("Long"));
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    again.Edit1->setText(QStringLiteral("1,2,,3,9"));
    QTest::mouseClick(again.SpeedButton3, Qt::LeftButton);  // reverse reads the text first
    EXPECT_EQ(again.Polygon->PointNumbers, (PointNumberArray{3, 2, 1}));
    EXPECT_EQ(again.Edit1->text(), QStringLiteral("3,2,1,"));
    EXPECT_FALSE(again.TakeNewPolygon());

    // Choosing points appends only those the user picked: the list opens on the first without
    // having chosen it, so adding one with Ctrl leaves the first out.
    SetModalHook([](QDialog& dialog) {
        auto* chooser = dynamic_cast<TListSelectForm*>(&dialog);
        ASSERT_TRUE(chooser);
        chooser->ListBox1->item(3)->setSelected(true);
        chooser->BitBtn1->click();
    });
    QTest::mouseClick(again.Button1, Qt::LeftButton);
    SetModalHook({});
    EXPECT_EQ(again.Polygon->PointNumbers, (PointNumberArray{3, 2, 1, 4}));
}

TEST_F(ObjectPagesTest, TrianglesSortedByAreaDeleteTheirOwnAndRenumber)
{
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Mesh"));
    for (int i = 1; i <= 10; ++i) {
        TriangleRecord t;
        t.Vertices = {Vector3{0, 0, 0}, Vector3{double(i), 0, 0}, Vector3{0, 2, 0}};  // area i
        body->Triangles.Triangles.push_back(t);
    }
    body->Triangles.TriangleCount = 10;
    CurrentObject = body;
    TObjectPropertiesForm form;
    form.PageControl1->setCurrentIndex(5);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* page = form.findChild<TTrianglePage*>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Label43->text(), QStringLiteral("10"));
    page->EditTriangles();
    ASSERT_EQ(page->Rows->rowCount(), 10);
    page->ListView1->sortByColumn(1, Qt::DescendingOrder);
    // Rows 5 and 8 hold triangles 5 and 2 now.
    ASSERT_EQ(page->Rows->NumberAt(5), 5);
    ASSERT_EQ(page->Rows->NumberAt(8), 2);
    page->ListView1->selectionModel()->select(page->Rows->index(5, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    page->ListView1->selectionModel()->select(page->Rows->index(8, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    CurrentProject->Modified = false;
    page->DeleteSelected();
    ASSERT_EQ(body->Triangles.Triangles.size(), 8u);
    EXPECT_EQ(body->Triangles.Triangles[3].Vertices[1].X, 6.0);  // the former 6 is number 4
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(page->Label43->text(), QStringLiteral("8"));
    ASSERT_EQ(page->Rows->rowCount(), 8);
    std::vector<int> numbers;
    for (int r = 0; r < 8; ++r)
        numbers.push_back(page->Rows->NumberAt(r));
    EXPECT_EQ(numbers, (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1}));  // still by area, descending

    // Reverse acts on the row's triangle after sorting too.
    page->ListView1->selectRow(0);  // triangle 8, the former 10
    page->ReverseSelected();
    EXPECT_EQ(body->Triangles.Triangles[7].Vertices[0].Y, 2.0);
    form.close();
}

// The triangle rows never outlive the triangles they list: "Reverse" or "&Delete" on them would act
// on other triangles or on none.
TEST_F(ObjectPagesTest, TriangleRowsGoWithTheirTriangles)
{
    struct Case {
        const char* name;
        std::function<void(TObjectPropertiesForm&, TTrianglePage&)> act;
    };
    const std::vector<Case> cases = {
        {"Remove answered Yes", [](TObjectPropertiesForm&, TTrianglePage& page) { page.BitBtn13->click(); }},
        {"the object's triangles deleted", [](TObjectPropertiesForm& form, TTrianglePage&) { form.DeleteObjectPart(3); }},
        {"Edit on an object without triangles",
         [](TObjectPropertiesForm& form, TTrianglePage& page) {
             form.ComboBox2Select(ProjectObjects.IndexOfObject(ProjectObjects.NewBody(QStringLiteral("Bare"))));
             page.Button9->click();
         }},
        {"another object with triangles chosen",
         [](TObjectPropertiesForm& form, TTrianglePage&) {
             TBodyRecord* other = ProjectObjects.NewBody(QStringLiteral("Other"));
             other->Triangles.Triangles = CurrentObject->Triangles.Triangles;
             other->Triangles.TriangleCount = 3;
             form.ComboBox2Select(ProjectObjects.IndexOfObject(other));
             ASSERT_EQ(CurrentObject, other);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectObjects.Clear();
        TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Mesh"));
        for (int i = 1; i <= 3; ++i) {
            TriangleRecord t;
            t.Vertices = {Vector3{0, 0, 0}, Vector3{double(i), 0, 0}, Vector3{0, 2, 0}};
            body->Triangles.Triangles.push_back(t);
        }
        body->Triangles.TriangleCount = 3;
        CurrentObject = body;
        ModalAnswers answers;
        answers.messageResult = mrYes;
        TObjectPropertiesForm form;
        form.PageControl1->setCurrentIndex(5);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        auto* page = form.findChild<TTrianglePage*>();
        ASSERT_TRUE(page);
        page->Button9->click();  // Edit
        ASSERT_EQ(page->Rows->rowCount(), 3);
        c.act(form, *page);
        EXPECT_EQ(page->Rows->rowCount(), 0);
        form.close();
    }
    ProjectObjects.Clear();
    CurrentObject = nullptr;
}

TEST_F(ObjectPagesTest, ReduceAsksForTheFactorAndIgnoresNonPositiveOnes)
{
    ModalAnswers answers;
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Cloud"));
    body->PointCloud = MakeGridCloud(100, 100, 1.0, 1.0, 0.0, 0.0, 0);
    CurrentObject = body;
    TObjectPropertiesForm form;
    form.PageControl1->setCurrentIndex(4);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* page = form.findChild<TPointCloudPage*>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Label29->text(), QStringLiteral("10000"));
    QString factor;
    answers.other = [&factor](QDialog& dialog) {
        auto& f = dynamic_cast<TMessageForm&>(dialog);
        EXPECT_EQ(f.LabelValue1->text(), QStringLiteral("Factor"));
        EXPECT_EQ(f.EditValue1->text(), QStringLiteral("1"));
        f.EditValue1->setText(factor);
        f.BitBtn1->click();
    };
    for (const char* ignored : {"-1", "0", "abc"}) {
        factor = QLatin1String(ignored);
        CurrentProject->Modified = false;
        page->ReduceCloud();
        EXPECT_EQ(body->PointCloud->CloudCount, 10000) << ignored;
        EXPECT_FALSE(CurrentProject->Modified) << ignored;
    }
    factor = QStringLiteral("1000");
    page->ReduceCloud();
    EXPECT_EQ(body->PointCloud->CloudCount, 1000);
    EXPECT_EQ(page->Label29->text(), QStringLiteral("1000"));
    EXPECT_TRUE(CurrentProject->Modified);

    // The listing: 1000 lines at most unless the user wants all; formatted when shown.
    page->DisplayPoints();
    EXPECT_EQ(page->Lines->rowCount(), 1000);
    EXPECT_TRUE(page->Lines->Line(0).contains(QStringLiteral("  R=")));
    form.close();
}

// What "Remove" and "Reduce" leave of a cloud read from its side file is what the next save writes
// and the next open reads: the removed cloud does not come back whole.
TEST_F(ObjectPagesTest, RemovedAndReducedCloudsStaySoAfterSaveAndOpen)
{
    struct Case {
        const char* action;
        const char* factor;
        int kept;
    } const cases[] = {{"Remove", "", 0}, {"Reduce", "4", 4}, {"Reduce", "0.5", 12}, {"Reduce", "0.9", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.factor);
        const QString file = temp.file(QStringLiteral("%1.xyz").arg(QLatin1String(c.action)));
        {
            TBodyStructure made;
            TBodyRecord* scan = made.NewBody(QStringLiteral("Scan"));
            scan->Points = std::make_unique<TCoordinateListXYZ>(scan);
            AddPointXYZ(*scan->Points, MakeObjectPoint(1, 1, 2, 3));
            scan->PointCloud = MakeGridCloud(4, 3, 1.0, 1.0, 0.0, 0.0, 0);
            scan->PointCloud->CloudModified = 1;
            ASSERT_EQ(ExportObjects(file, false, false, false, ofInternal, &made, -1, esPoints | esPointCloud, nullptr), 0);
        }
        ProjectObjects.Clear();
        Transformation3D identity;
        int status = -5;
        TBodyRecord* body = ReadObjectFile(file, &ProjectObjects, nullptr, ofInternal, status, identity, nullptr);
        ASSERT_TRUE(body && body->PointCloud);
        ASSERT_EQ(body->PointCloud->CloudCount, 12);
        ASSERT_EQ(body->PointCloud->CloudModified, 0);
        CurrentObject = body;
        const double stamp = body->BodyModified = 40000.5;
        ModalAnswers answers;
        answers.messageResult = mrYes;
        answers.other = [&c](QDialog& dialog) {
            auto& f = dynamic_cast<TMessageForm&>(dialog);
            f.EditValue1->setText(QString::fromLatin1(c.factor));  // 12 points; 4: step 3
            f.BitBtn1->click();
        };
        {
            TObjectPropertiesForm form;
            form.PageControl1->setCurrentIndex(4);
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            auto* page = form.findChild<TPointCloudPage*>();
            ASSERT_TRUE(page);
            (QLatin1String(c.action) == QLatin1String("Remove") ? page->BitBtn6 : page->BitBtn17)->click();
            ASSERT_EQ(body->PointCloud->CloudCount, c.kept);
            if (QLatin1String(c.action) == QLatin1String("Reduce")) {
                EXPECT_EQ(body->BodyModified, stamp);  // thinning leaves the modified time
                EXPECT_EQ(page->Label29->text(), QString::number(c.kept));
            }
            QTest::mouseClick(form.BitBtn2, Qt::LeftButton);  // OK
        }
        ASSERT_EQ(ExportObjects(file, false, false, false, ofInternal, &ProjectObjects, -1, esPoints | esPointCloud, nullptr), 0);
        TBodyStructure back;
        status = -5;
        TBodyRecord* reopened = ReadObjectFile(file, &back, nullptr, ofInternal, status, identity, nullptr);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->PointCloud ? reopened->PointCloud->CloudCount : 0, c.kept);
        ProjectObjects.Clear();
        CurrentObject = nullptr;
    }
}

// Thinning keeps the stored positions 0, a, 2a, ... with a = N / F rounded, halves to the even step.
TEST_F(ObjectPagesTest, ReduceKeepsEvenlySpacedStoredPositions)
{
    struct Case {
        double factor;
        int kept;
        double last;  // X of the last kept point, its stored position
    } cases[] = {
        {1000, 1000, 9990},   // step 10
        {1, 1, 0},            // step 10000
        {20000, 10000, 9999}, // 0.5 rounds to 0: step 1
        {4000, 5000, 9998},   // 2.5 rounds to the even 2
    };
    for (const Case& c : cases) {
        TPointCloud cloud;
        for (int i = 0; i < 10000; ++i)
            cloud.CloudPoints.push_back(PointCloudPoint{0, double(i), 0, 0});
        cloud.CloudCount = 10000;
        EXPECT_EQ(ReducePointCloud(cloud, c.factor), c.kept) << c.factor;
        ASSERT_EQ(cloud.CloudCount, c.kept) << c.factor;
        EXPECT_EQ(cloud.CloudPoints.front().X, 0.0) << c.factor;
        EXPECT_EQ(cloud.CloudPoints.back().X, c.last) << c.factor;
    }
}

// The listings of the cloud and triangle pages are emptied when the dialog closes.
TEST_F(ObjectPagesTest, ListingsAreClearedWhenTheDialogCloses)
{
    ModalAnswers answers;
    TBodyRecord* body = pagesBody();
    body->PointCloud = MakeGridCloud(2, 2, 1.0, 1.0, 0.0, 0.0, 0);
    TriangleRecord t;
    t.Vertices = {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}};
    body->Triangles.Triangles.push_back(t);
    body->Triangles.TriangleCount = 1;
    CurrentObject = body;
    TObjectPropertiesForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* cloud = form.findChild<TPointCloudPage*>();
    auto* triangles = form.findChild<TTrianglePage*>();
    ASSERT_TRUE(cloud && triangles);
    cloud->DisplayPoints();
    triangles->DisplayTriangles();
    ASSERT_EQ(cloud->Lines->rowCount(), 4);
    ASSERT_EQ(triangles->Lines->rowCount(), 5);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);  // Close
    EXPECT_EQ(cloud->Lines->rowCount(), 0);
    EXPECT_EQ(triangles->Lines->rowCount(), 0);
}

TEST_F(ObjectPagesTest, RefusedInputNeverEndsWithOK)
{
    ModalAnswers answers;
    TBodyRecord* body = pagesBody();
    CurrentObject = body;
    {
        TPointRasterForm raster;
        raster.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&raster));
        EXPECT_EQ(raster.Edit1->text(), QStringLiteral("5"));  // first free number
        const char* const texts[] = {"0", "10", "12", "0", "0", "0", "0", "0", "0"};  // step above the range
        for (int i = 0; i < 9; ++i)
            raster.Edits[size_t(i)]->setText(QLatin1String(texts[i]));
        // Extents of an earlier raster are still in the form; the fields after the refused step are not
        // read and leave the object's own extents as they were.
        const QString count = raster.LabelCount->text();
        raster.Settings.Min = {-7, -7, -7};
        raster.Settings.Max = {99, 99, 99};
        const double minY = body->Points->MinY, maxY = body->Points->MaxY, maxZ = body->Points->MaxZ;
        QTest::mouseClick(raster.BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(raster.isVisible());
        EXPECT_NE(raster.result(), QDialog::Accepted);
        EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Invalid input")});
        EXPECT_TRUE(raster.Edits[2]->hasFocus());
        EXPECT_EQ(body->Points->MinY, minY);
        EXPECT_EQ(body->Points->MaxY, maxY);
        EXPECT_EQ(body->Points->MaxZ, maxZ);
        EXPECT_EQ(raster.LabelCount->text(), count);  // the total only after a reading that succeeded
        // Start numbers the files cannot keep: 0, below, or a last number beyond the largest.
        raster.Edits[2]->setText(QStringLiteral("2.5"));
        for (const char* start : {"0", "-4", "2147483645"}) {
            SCOPED_TRACE(start);
            answers.messages.clear();
            raster.Edit1->setText(QLatin1String(start));
            QTest::mouseClick(raster.BitBtn1, Qt::LeftButton);
            EXPECT_TRUE(raster.isVisible());
            EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Invalid input")});
            EXPECT_TRUE(raster.Edit1->hasFocus());
            EXPECT_EQ(body->Points->Points.size(), 4u);
        }
        raster.Edit1->setText(QStringLiteral("5"));
        answers.messages.clear();
        // A raster beyond the memory is refused before anything is made.
        raster.Edits[1]->setText(QStringLiteral("1000000"));
        raster.Edits[2]->setText(QStringLiteral("1"));
        raster.Edits[4]->setText(QStringLiteral("1000000"));
        raster.Edits[5]->setText(QStringLiteral("1"));
        QTest::mouseClick(raster.BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(raster.isVisible());
        ASSERT_EQ(answers.messages.size(), 1);
        EXPECT_EQ(answers.messages[0], QStringLiteral("Too many points for the memory: 1000002000001"));
        EXPECT_EQ(body->Points->Points.size(), 4u);
        // Counts past an int, or past every integer type, are shown and named as they are.
        struct Huge {
            const char *xMax, *dX, *yMax, *dY;
            const char *axisX, *total;
        } const huge[] = {
            {"1048576", "0.0000152587890625", "0", "0", "68719476737", "68719476737"},  // 2^36 + 1
            {"10000000000", "1", "10000000000", "1", "10000000001", "1.0000000002e+20"},
        };
        for (const Huge& h : huge) {
            SCOPED_TRACE(h.total);
            answers.messages.clear();
            const char* const fields[] = {"0", h.xMax, h.dX, "0", h.yMax, h.dY, "0", "0", "0"};
            for (int i = 0; i < 9; ++i)
                raster.Edits[size_t(i)]->setText(QLatin1String(fields[i]));
            ASSERT_TRUE(raster.ReadRasterEdits());  // as after a key in a field
            EXPECT_EQ(raster.CountLabels[0]->text(), QLatin1String(h.axisX));
            EXPECT_EQ(raster.LabelCount->text(), QStringLiteral("Count: ") + QLatin1String(h.total));
            QTest::mouseClick(raster.BitBtn1, Qt::LeftButton);
            EXPECT_TRUE(raster.isVisible());
            EXPECT_EQ(answers.messages,
                      QStringList{QStringLiteral("Too many points for the memory: ") + QLatin1String(h.total)});
            EXPECT_EQ(body->Points->Points.size(), 4u);
        }
        QTest::mouseClick(raster.BitBtn2, Qt::LeftButton);
        EXPECT_EQ(raster.result(), QDialog::Rejected);
    }
    {
        const int objects = ProjectObjects.Count();
        TTransCoordForm transform;
        transform.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&transform));
        transform.ComboBox2->setEditText(QStringLiteral("Copy"));
        transform.Fields[tfAngle2]->setText(QStringLiteral("x"));
        QTest::mouseClick(transform.BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(transform.isVisible());
        EXPECT_EQ(ProjectObjects.Count(), objects);  // no target made before every field read
        transform.Fields[tfAngle2]->setText(QStringLiteral("0"));
        // A point of rotation overflowing with its unit would move every point to infinity.
        for (const int field : {int(tfCentreX), int(tfCentreY), int(tfCentreZ), int(tfOffsetX)}) {
            transform.Fields[size_t(field)]->setText(QStringLiteral("1e303 km"));
            QTest::mouseClick(transform.BitBtn1, Qt::LeftButton);
            EXPECT_TRUE(transform.isVisible()) << field;
            EXPECT_EQ(ProjectObjects.Count(), objects) << field;
            transform.Fields[size_t(field)]->setText(QStringLiteral("0"));
        }
        // A target name of blanks only is refused; a name with blanks around it is trimmed.
        transform.ComboBox2->setEditText(QStringLiteral("   "));
        QTest::mouseClick(transform.BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(transform.isVisible());
        EXPECT_EQ(ProjectObjects.Count(), objects);
        transform.ComboBox2->setEditText(QStringLiteral("  Copy "));
        transform.Fields[tfOffsetZ]->setText(QStringLiteral("5 mm"));
        QTest::mouseClick(transform.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(transform.result(), QDialog::Accepted);
        TBodyRecord* copy = nullptr;
        ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Copy"), copy), 0);
        ASSERT_EQ(copy->Points->Points.size(), 4u);
        EXPECT_EQ(copy->Points->Points[2].Z, 5.0);
    }
}

// Abort in the wait note at the run's first step: a target object made for the run goes again, so
// nothing is left in the project; a run that goes through keeps it, and one into an existing
// object keeps that object.
TEST_F(ObjectPagesTest, TransformAbortedAtItsFirstStepLeavesNoNewObject)
{
    // Sets the note's abort flag at every progress step, the first one included.
    class AbortingServices : public FakeServices {
    public:
        void SetProgressPosition(int position) override
        {
            FakeServices::SetProgressPosition(position);
            if (abort)
                MessageWindow().SetAborted(true);
        }
        bool abort = false;
    };
    struct Case {
        const char* target;
        bool abort;
        bool executed;
        int objects;  // afterwards
    } cases[] = {
        {"Copy", true, false, 1},
        {"Copy", false, true, 2},
        {"Pages", true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + (c.abort ? ", aborted" : ", run"));
        ProjectObjects.Clear();
        TBodyRecord* body = pagesBody();
        CurrentObject = body;
        CurrentProject->Modified = false;
        AbortingServices services;
        services.abort = c.abort;
        TTransCoordForm transform;
        transform.Fields[tfOffsetX]->setText(QStringLiteral("100"));
        transform.ComboBox2->setEditText(QLatin1String(c.target));
        EXPECT_EQ(transform.Execute(), c.executed);
        EXPECT_FALSE(services.progressPositions.empty()) << "the run reached its first step";
        EXPECT_EQ(ProjectObjects.Count(), c.objects);
        TBodyRecord* copy = nullptr;
        EXPECT_EQ(ProjectObjects.GetBody(QStringLiteral("Copy"), copy) >= 0, c.objects == 2);
        EXPECT_EQ(CurrentProject->Modified, c.executed);
        EXPECT_EQ(body->Points->Points[1].X, 3.0) << "the source is untouched";
    }
}

// The dialog shows what was typed at its last use, whichever command opened it: the object pages
// make a form per use, the main menu keeps one; the data kinds a caller sets stay the caller's.
TEST_F(ObjectPagesTest, TransformFormShowsWhatWasTypedAtItsLastUse)
{
    CurrentObject = pagesBody();
    TTransCoordForm menuForm;  // the main menu's, shown once before
    menuForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menuForm));
    EXPECT_EQ(menuForm.Fields[tfOffsetX]->text(), QStringLiteral("0"));
    QTest::mouseClick(menuForm.BitBtn2, Qt::LeftButton);
    {
        TTransCoordForm pageForm;  // from the object properties: points only
        pageForm.SetSources(nullptr, true, false, false);
        pageForm.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pageForm));
        pageForm.Fields[tfOffsetX]->setText(QStringLiteral("100"));
        pageForm.Fields[tfAngle3]->setText(QStringLiteral("7"));
        pageForm.AxisBoxes[2]->setChecked(false);
        pageForm.AxisCombos[0]->setCurrentIndex(1);
        pageForm.CheckBox5->setChecked(true);
        pageForm.RadioButton2->setChecked(true);
        pageForm.cbImages->setChecked(true);
        QTest::mouseClick(pageForm.BitBtn2, Qt::LeftButton);  // Abort keeps what was typed too
    }
    const auto typed = [](TTransCoordForm& f) {
        return f.Fields[tfOffsetX]->text() + QLatin1Char('|') + f.Fields[tfAngle3]->text() + QLatin1Char('|') +
               QString::number(f.AxisBoxes[2]->isChecked()) + QString::number(f.AxisCombos[0]->currentIndex()) +
               QString::number(f.CheckBox5->isChecked()) + QString::number(f.RadioButton2->isChecked());
    };
    const QString expected = QStringLiteral("100|7|0111");
    {
        TTransCoordForm cloudForm;  // the next use from the object properties: the cloud page's kinds
        cloudForm.SetSources(nullptr, false, true, false);
        cloudForm.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&cloudForm));
        EXPECT_EQ(typed(cloudForm), expected);
        EXPECT_FALSE(cloudForm.cbObjectPoints->isChecked());
        EXPECT_TRUE(cloudForm.cbPointCloud->isChecked());
        EXPECT_TRUE(cloudForm.cbImages->isChecked()) << "not a kind the caller sets";
        QTest::mouseClick(cloudForm.BitBtn2, Qt::LeftButton);
    }
    menuForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menuForm));
    EXPECT_EQ(typed(menuForm), expected);
    // The kinds of the last use.
    EXPECT_FALSE(menuForm.cbObjectPoints->isChecked());
    EXPECT_TRUE(menuForm.cbPointCloud->isChecked());
    EXPECT_TRUE(menuForm.cbImages->isChecked());
    QTest::mouseClick(menuForm.BitBtn2, Qt::LeftButton);
}

// Leaving the raster dialog without creating (Abort, Esc) leaves the object's extents as they were,
// also after typing into them: an object without points then gets the extents of its first point.
TEST_F(ObjectPagesTest, RasterLeftWithoutCreatingKeepsTheObjectsExtents)
{
    struct Case {
        const char* name;
        bool withPoints;
        int typedField;  // -1: nothing typed
        const char* typed;
        bool escape;
    } const cases[] = {
        {"no points, Abort at once", false, -1, "", false},
        {"no points, Xmax typed, Abort", false, 1, "10", false},
        {"no points, Xmin typed, Abort", false, 0, "-50", false},
        {"no points, Esc", false, -1, "", true},
        {"points, Xmin typed, Abort", true, 0, "-50", false},
    };
    ModalAnswers answers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBodyRecord* body = c.withPoints ? pagesBody() : ProjectObjects.NewBody(QStringLiteral("Empty"));
        CurrentObject = body;
        const TCoordinateListXYZ none;
        const TCoordinateListXYZ& before = body->Points ? *body->Points : none;
        const std::array<double, 6> extents = {before.MinX, before.MaxX, before.MinY,
                                               before.MaxY, before.MinZ, before.MaxZ};
        TPointRasterForm raster;
        raster.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&raster));
        if (c.typedField >= 0) {
            QLineEdit* edit = raster.Edits[size_t(c.typedField)];
            edit->selectAll();
            QTest::keyClicks(edit, QLatin1String(c.typed));
        }
        if (c.escape)
            QTest::keyClick(&raster, Qt::Key_Escape);
        else
            QTest::mouseClick(raster.BitBtn2, Qt::LeftButton);
        EXPECT_FALSE(raster.isVisible());
        ASSERT_TRUE(body->Points);
        const TCoordinateListXYZ& after = *body->Points;
        EXPECT_EQ((std::array<double, 6>{after.MinX, after.MaxX, after.MinY, after.MaxY, after.MinZ, after.MaxZ}),
                  extents);
        if (!c.withPoints) {
            ObjectPointRecord first;
            SetObjectPoint(1, first, 5, 6, 7);
            AddPointXYZ(*body->Points, first);
            EXPECT_EQ((std::array<double, 6>{after.MinX, after.MaxX, after.MinY, after.MaxY, after.MinZ, after.MaxZ}),
                      (std::array<double, 6>{5, 5, 6, 6, 7, 7}));
        }
        EXPECT_TRUE(answers.messages.isEmpty());
        CurrentObject = nullptr;
        ProjectObjects.DeleteBody(ProjectObjects.IndexOfObject(body));
    }
}

// A cloud raster made over an object without object points leaves its point list's box as it was:
// the first point then gets a box of its own, not one reaching to the typed extents.
TEST_F(ObjectPagesTest, CloudRasterOnAnObjectWithoutPointsKeepsItsEmptyBox)
{
    LayoutSettings.MetricUnitsObject = 1;  // mm
    ModalAnswers answers;
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Empty"));
    CurrentObject = body;
    TPointRasterForm raster;
    raster.SetPointCloudMode(true);
    raster.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&raster));
    ASSERT_TRUE(body->Points);
    const TCoordinateListXYZ& list = *body->Points;
    auto box = [&list] { return std::array<double, 6>{list.MinX, list.MaxX, list.MinY, list.MaxY, list.MinZ, list.MaxZ}; };
    const std::array<double, 6> shown = box();
    const char* const texts[] = {"0", "10", "1", "0", "20", "1", "0", "0", "0"};
    for (int i = 0; i < 9; ++i)
        raster.Edits[size_t(i)]->setText(QLatin1String(texts[i]));
    QTest::mouseClick(raster.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("231 points to be created?")});
    EXPECT_EQ(raster.result(), QDialog::Accepted);
    ASSERT_TRUE(body->PointCloud);
    EXPECT_EQ(body->PointCloud->CloudCount, 231);
    EXPECT_TRUE(list.Points.empty());
    EXPECT_EQ(box(), shown);
    ObjectPointRecord first;
    SetObjectPoint(1, first, 5, 6, 7);
    AddPointXYZ(*body->Points, first);
    EXPECT_EQ(box(), (std::array<double, 6>{5, 5, 6, 6, 7, 7}));
    CurrentObject = nullptr;
}

// The extent fields show the point list's box as it is: an empty list's is the "nothing yet" box,
// whose maximum lies below its minimum, so nothing is made until the user types the extents.
TEST_F(ObjectPagesTest, RasterOnAnEmptyListShowsItsEmptyBox)
{
    LayoutSettings.MetricUnitsObject = 1;  // mm
    ModalAnswers answers;
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Empty"));
    CurrentObject = body;
    TPointRasterForm raster;
    raster.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&raster));
    for (int a = 0; a < 3; ++a) {
        double min = 0.0, max = 0.0;
        ASSERT_TRUE(ParseValueUnit(raster.Edits[size_t(3 * a)]->text(), LengthFamily, 1, min)) << a;
        ASSERT_TRUE(ParseValueUnit(raster.Edits[size_t(3 * a + 1)]->text(), LengthFamily, 1, max)) << a;
        EXPECT_EQ(min, 1e30) << a;
        EXPECT_EQ(max, -1e30) << a;
    }
    QTest::mouseClick(raster.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Invalid input")});
    EXPECT_TRUE(raster.isVisible());
    ASSERT_TRUE(body->Points);
    EXPECT_TRUE(body->Points->Points.empty());
    QTest::mouseClick(raster.BitBtn2, Qt::LeftButton);
    CurrentObject = nullptr;
}

// Object points grow by their step while they stay at or below the maximum: 0 to 0.6 mm by 0.1
// gives 7 values ending at 0.6, 0 to 0.3 gives 3 ending at 0.2, and the counts and the question name
// the points that are made. In cloud mode the counts are trunc((max - min) / step) + 1 of X and Y.
TEST_F(ObjectPagesTest, RasterAsksForThePointsItMakes)
{
    LayoutSettings.MetricUnitsObject = 1;  // mm
    LayoutSettings.DecimalsObject = 3;
    ModalAnswers answers;
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Tenths"));
    CurrentObject = body;
    TPointRasterForm raster;
    raster.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&raster));
    const char* const texts[] = {"0", "0.6", "0.1", "0", "0.3", "0.1", "0", "0", "0"};
    for (int i = 0; i < 9; ++i)
        raster.Edits[size_t(i)]->setText(QLatin1String(texts[i]));
    raster.CheckBox1->setChecked(true);
    ASSERT_TRUE(raster.ReadRasterEdits());
    EXPECT_EQ(raster.CountLabels[0]->text(), QStringLiteral("6"));
    EXPECT_EQ(raster.CountLabels[1]->text(), QStringLiteral("3"));
    EXPECT_EQ(raster.LabelCount->text(), QStringLiteral("Count: 18"));
    raster.CheckBox1->setChecked(false);
    ASSERT_TRUE(raster.ReadRasterEdits());
    EXPECT_EQ(raster.CountLabels[0]->text(), QStringLiteral("7"));
    EXPECT_EQ(raster.CountLabels[1]->text(), QStringLiteral("3"));
    EXPECT_EQ(raster.LabelCount->text(), QStringLiteral("Count: 21"));
    QTest::mouseClick(raster.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("21 points to be created?")});
    ASSERT_TRUE(body->Points);
    const XYZcoordinates& made = body->Points->Points;
    ASSERT_EQ(made.size(), 21u);
    EXPECT_EQ(made.back().X, 0.6);
    EXPECT_DOUBLE_EQ(made.back().Y, 0.2);
    EXPECT_DOUBLE_EQ(made[3].X, 0.1);  // Y runs inside X: the fourth point starts the next X
    EXPECT_EQ(raster.result(), QDialog::Accepted);
    CurrentObject = nullptr;
}

// "Data structure" shows the cloud's raster order; for an object without a cloud, the order the
// dialog showed last, as do the steps and the start number.
TEST_F(ObjectPagesTest, RasterFormKeepsItsOrderForAnObjectWithoutCloud)
{
    LayoutSettings.MetricUnitsObject = 1;  // mm
    LayoutSettings.DecimalsObject = 3;
    TBodyRecord* bare = pagesBody();
    TBodyRecord* scanned = ProjectObjects.NewBody(QStringLiteral("Scanned"));
    scanned->PointCloud = std::make_unique<TPointCloud>();
    scanned->PointCloud->PointCloudOrder = 3;
    struct Use {
        TBodyRecord* object;
        int chosen;  // -1: nothing chosen
        int shown;
    } const uses[] = {{bare, 2, 0}, {bare, -1, 2}, {scanned, -1, 3}, {bare, -1, 3}};
    for (const Use& use : uses) {
        SCOPED_TRACE(use.object->Body.toStdString() + " " + std::to_string(use.shown));
        CurrentObject = use.object;
        TPointRasterForm raster;
        raster.SetPointCloudMode(true);
        raster.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&raster));
        EXPECT_EQ(raster.ComboBox6->currentIndex(), use.shown);
        if (use.chosen >= 0) {
            raster.ComboBox6->setCurrentIndex(use.chosen);
            raster.Edits[2]->setText(QStringLiteral("0.5"));
            EXPECT_TRUE(raster.ReadRasterEdits());
        } else {
            EXPECT_DOUBLE_EQ(raster.Settings.Step[0], 0.5);
        }
        QTest::mouseClick(raster.BitBtn2, Qt::LeftButton);
    }
}

// Looking at an object changes nothing of it: every page shown and Close leave its change time as it was.
TEST_F(ObjectPagesTest, ShowingEveryPageAndClosingKeepTheObjectsChangeTime)
{
    TBodyRecord* body = pagesBody();
    const TDateTime stamped = 45000.5;
    body->BodyModified = stamped;
    CurrentObject = body;
    TObjectPropertiesForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (int page = 0; page < form.PageControl1->count(); ++page)
        form.PageControl1->setCurrentIndex(page);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(body->BodyModified, stamped);
    EXPECT_NEAR(body->MaxPoint.Y, 40.0, 1e-12) << "the extents are worked out all the same";
}

TEST_F(ObjectPagesTest, CloudFieldsAreWrittenBackOnlyByOK)
{
    struct Case {
        bool ok;
        int columns;
        double dx;
    } cases[] = {{true, 7, 2.5}, {false, 100, 1.0}};
    for (const Case& c : cases) {
        ProjectObjects.Clear();
        TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Cloud"));
        body->PointCloud = MakeGridCloud(100, 100, 1.0, 1.0, 0.0, 0.0, 0);
        CurrentObject = body;
        LayoutSettings.MetricUnitsObject = 1;  // mm
        TObjectPropertiesForm form;
        form.PageControl1->setCurrentIndex(4);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        auto* page = form.findChild<TPointCloudPage*>();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->Edit3->text(), QStringLiteral("100"));
        page->Edit3->setText(QStringLiteral("7"));
        page->Edit5->setText(QStringLiteral("2.5"));
        QTest::mouseClick(c.ok ? form.BitBtn2 : form.BitBtn1, Qt::LeftButton);
        EXPECT_FALSE(form.isVisible()) << c.ok;
        EXPECT_EQ(body->PointCloud->PointCloudWidth, c.columns) << c.ok;
        EXPECT_DOUBLE_EQ(body->PointCloud->PointCloudRasterX, c.dx) << c.ok;
    }
}

// "n points to be created?" answers Return with Yes, except where Yes replaces the object's cloud.
TEST_F(ObjectPagesTest, RasterQuestionAnswersReturnWithNoOnlyWhereItReplacesACloud)
{
    struct Case {
        const char* name;
        bool cloudMode;
        bool hasCloud;
        bool created;
    } const cases[] = {
        {"object points", false, false, true},
        {"a first cloud", true, false, true},
        {"over a cloud", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBodyRecord* body = pagesBody();
        CurrentObject = body;
        if (c.hasCloud) {
            body->PointCloud = std::make_unique<TPointCloud>();
            body->PointCloud->CloudPoints.resize(3);
            body->PointCloud->CloudCount = 3;
        }
        QStringList asked;
        SetModalHook([&asked](QDialog& dialog) {
            if (auto* box = dynamic_cast<TMessageForm1*>(&dialog))
                asked << box->MessageLines().join(QLatin1Char('\n'));
            QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Return);
        });
        TPointRasterForm raster;
        raster.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&raster));
        raster.CheckBox1->setChecked(c.cloudMode);
        const char* const texts[] = {"0", "2", "1", "0", "2", "1", "0", "0", "0"};
        for (int i = 0; i < 9; ++i)
            raster.Edits[size_t(i)]->setText(QLatin1String(texts[i]));
        QTest::mouseClick(raster.BitBtn1, Qt::LeftButton);
        SetModalHook({});
        EXPECT_EQ(asked, QStringList{QStringLiteral("9 points to be created?")});
        const size_t points = body->Points->Points.size();
        const int cloud = body->PointCloud ? body->PointCloud->CloudCount : 0;
        if (!c.created)
            EXPECT_EQ(cloud, 3);
        else if (c.cloudMode)
            EXPECT_EQ(cloud, 9);
        else
            EXPECT_EQ(points, 13u);
        EXPECT_EQ(raster.result() == QDialog::Accepted, c.created);
        CurrentObject = nullptr;
        ProjectObjects.DeleteBody(ProjectObjects.IndexOfObject(body));
    }
}

// OK reads the cloud's raster widths (lengths 0 to 1e30) and counts (0 to the cloud's point count)
// before it stores any of them; a refused value keeps the dialog open on its marked edit, and the
// format and raster order are taken whatever the values.
TEST_F(ObjectPagesTest, CloudValuesAreCheckedBeforeAnyIsStored)
{
    struct Case {
        const char* name;
        const char* dx;
        const char* dy;
        const char* columns;
        const char* rows;
        int refused;  // index into Edit5, Edit6, Edit3, Edit4; -1: accepted
    } cases[] = {
        {"all valid, counts at the cloud's size", "2.5", "0", "10000", "0", -1},
        {"count above the cloud", "2.5", "1", "10001", "1", 2},
        {"rows above the cloud", "2.5", "1", "7", "20000", 3},
        {"negative raster width", "-1", "1", "7", "1", 0},
        {"unreadable raster width", "1", "abc", "7", "1", 1},
        {"count that is no integer", "1", "1", "7.5", "1", 2},
        {"negative count", "1", "1", "7", "-1", 3},
    };
    ModalAnswers answers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.messages.clear();
        ProjectObjects.Clear();
        TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Cloud"));
        body->PointCloud = MakeGridCloud(100, 100, 1.0, 1.0, 0.0, 0.0, 0);
        body->Points = std::make_unique<TCoordinateListXYZ>(body);  // OK would make it (and stamp it)
        CurrentObject = body;
        LayoutSettings.MetricUnitsObject = 1;  // mm
        TObjectPropertiesForm form;
        form.PageControl1->setCurrentIndex(0);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        body->BodyModified = 0;  // what the OK step sets
        auto* page = form.findChild<TPointCloudPage*>();
        ASSERT_TRUE(page);
        QLineEdit* const edits[] = {page->Edit5, page->Edit6, page->Edit3, page->Edit4};
        const char* const texts[] = {c.dx, c.dy, c.columns, c.rows};
        for (int i = 0; i < 4; ++i)
            edits[i]->setText(QLatin1String(texts[i]));
        page->ComboBox5->setCurrentIndex(2);
        page->ComboBox6->setCurrentIndex(3);
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
        const TPointCloud& cloud = *body->PointCloud;
        EXPECT_EQ(cloud.PointCloudFormat, 2);
        EXPECT_EQ(cloud.PointCloudOrder, 3);
        if (c.refused < 0) {
            EXPECT_EQ(form.result(), QDialog::Accepted);
            EXPECT_FALSE(form.isVisible());
            EXPECT_TRUE(answers.messages.isEmpty());
            EXPECT_DOUBLE_EQ(cloud.PointCloudRasterX, 2.5);
            EXPECT_DOUBLE_EQ(cloud.PointCloudRasterY, 0.0);
            EXPECT_EQ(cloud.PointCloudWidth, 10000);
            EXPECT_EQ(cloud.PointCloudHeight, 0);
            EXPECT_GT(body->BodyModified, 0.0);
            continue;
        }
        EXPECT_TRUE(form.isVisible());
        EXPECT_NE(form.result(), QDialog::Accepted);
        EXPECT_TRUE(answers.messages.isEmpty()) << "the marked edit says it, no message box";
        EXPECT_EQ(form.PageControl1->currentIndex(), 4);
        EXPECT_TRUE(edits[c.refused]->hasFocus());
        // Nothing of the four is stored, not even the ones before the refused value.
        EXPECT_DOUBLE_EQ(cloud.PointCloudRasterX, 1.0);
        EXPECT_DOUBLE_EQ(cloud.PointCloudRasterY, 1.0);
        EXPECT_EQ(cloud.PointCloudWidth, 100);
        EXPECT_EQ(cloud.PointCloudHeight, 100);
        EXPECT_EQ(body->BodyModified, 0.0);
        form.reject();
    }
}

// One rule greys every page's style button: the polygon page needs a current polygon and the cloud page a cloud;
// the points and triangles pages always offer it.
TEST_F(ObjectPagesTest, StyleButtonOfTheShownPageFollowsItsData)
{
    ModalAnswers answers;
    TBodyRecord* bare = ProjectObjects.NewBody(QStringLiteral("Control points"));
    bare->Points = std::make_unique<TCoordinateListXYZ>(bare);
    ObjectPointRecord point;
    SetObjectPoint(1, point, 0, 0, 0);
    AddPointXYZ(*bare->Points, point);
    TBodyRecord* full = pagesBody();
    full->PointCloud = std::make_unique<TPointCloud>();

    TObjectPropertiesForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* points = form.findChild<TObjectCoordinatesPage*>();
    auto* polygons = form.findChild<TPolygonPage*>();
    auto* cloud = form.findChild<TPointCloudPage*>();
    auto* triangles = form.findChild<TTrianglePage*>();
    ASSERT_TRUE(points && polygons && cloud && triangles);
    const struct {
        TBodyRecord* body;
        int page;
        QToolButton* button;
        bool selectPolygon;
        bool enabled;
    } cases[] = {
        {bare, 2, points->SpeedButton1, false, true},   {bare, 3, polygons->SpeedButton2, false, false},
        {bare, 4, cloud->SpeedButton4, false, false},   {bare, 5, triangles->SpeedButton5, false, true},
        {full, 3, polygons->SpeedButton2, true, true},  {full, 4, cloud->SpeedButton4, false, true},
    };
    for (const auto& c : cases) {
        CurrentObject = c.body;
        form.RefreshPages();
        form.PageControl1->setCurrentIndex(c.page);
        if (c.selectPolygon)
            polygons->ListViewPolygons->selectRow(1);
        EXPECT_EQ(c.button->isEnabled(), c.enabled) << c.body->Body.toStdString() << " page " << c.page;
    }
}

// An OK refused for a dimension or a cloud value has still taken the info text and the rows' ticks.
TEST_F(ObjectPagesTest, RefusedOkStillTakesTheInfoTextAndTicks)
{
    ModalAnswers answers;
    const struct {
        const char* what;
        int dimension;     // -1: the dimensions read
        const char* columns;
    } cases[] = {{"dimension", 1, "7"}, {"cloud", -1, "999999"}};
    for (const auto& c : cases) {
        ProjectObjects.Clear();
        TBodyRecord* body = pagesBody();
        body->PointCloud = MakeGridCloud(10, 10, 1.0, 1.0, 0.0, 0.0, 0);
        CurrentObject = body;
        TObjectPropertiesForm form;
        form.PageControl1->setCurrentIndex(2);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        auto* points = form.findChild<TObjectCoordinatesPage*>();
        auto* cloud = form.findChild<TPointCloudPage*>();
        ASSERT_TRUE(points && cloud);
        form.Edit7->setText(QStringLiteral("Survey of the facade"));
        points->Model().SetTicked(0, false);
        if (c.dimension >= 0)
            form.Dimensions[size_t(c.dimension)]->setText(QStringLiteral("wrong"));
        cloud->Edit3->setText(QLatin1String(c.columns));
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible()) << c.what;
        EXPECT_EQ(body->BodyText, QStringList{QStringLiteral("Survey of the facade")}) << c.what;
        EXPECT_EQ(body->Points->Points[0].PointOff, 1) << c.what;
        EXPECT_EQ(body->Points->Points[1].PointOff, 0) << c.what;
        EXPECT_EQ(body->PointCloud->PointCloudWidth, 10) << c.what;  // cloud values only when all read
        form.hide();
    }
}

// The texture chooser offers the project's images by their numbers, whatever their files are called.
TEST_F(ObjectPagesTest, TextureChooserListsImageNumbers)
{
    ModalAnswers answers;
    for (int number : {3, 7}) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        image->ImageFile = QStringLiteral("/photos/facade-%1.jpg").arg(number);
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    TBodyRecord* body = pagesBody();
    CurrentObject = body;
    TObjectPropertiesForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QStringList offered;
    answers.other = [&offered](QDialog& dialog) {
        auto* list = qobject_cast<TListSelectForm*>(&dialog);
        ASSERT_TRUE(list);
        for (int i = 0; i < list->ListBox1->count(); ++i)
            offered << list->ListBox1->item(i)->text();
        list->ListBox1->setCurrentRow(1);
        list->BitBtn1->click();
    };
    form.ChooseTextureImage();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("3"), QStringLiteral("7")}));
    ASSERT_TRUE(body->BodyTexture);
    EXPECT_EQ(body->BodyTexture->ImageNumber, 7);
}

// The chooser keeps "Sort" from use to use: the texture is the image picked by its number, not the
// one that stands in the project at the picked row.
TEST_F(ObjectPagesTest, TextureChosenInASortedListIsThePickedImage)
{
    ModalAnswers answers;
    for (int number : {3, 12, 7}) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    TBodyRecord* body = pagesBody();
    CurrentObject = body;
    TObjectPropertiesForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (int picked : {3, 7, 12}) {
        QStringList offered;
        answers.other = [&offered, picked](QDialog& dialog) {
            auto* list = qobject_cast<TListSelectForm*>(&dialog);
            ASSERT_TRUE(list);
            if (!list->Sortieren1->isChecked())
                list->Sortieren1->trigger();
            for (int i = 0; i < list->ListBox1->count(); ++i)
                offered << list->ListBox1->item(i)->text();
            const QList<QListWidgetItem*> items = list->ListBox1->findItems(QString::number(picked), Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1);
            list->ListBox1->setCurrentItem(items.first(), QItemSelectionModel::ClearAndSelect);
            list->BitBtn1->click();
        };
        form.ChooseTextureImage();
        EXPECT_EQ(offered, (QStringList{QStringLiteral("12"), QStringLiteral("3"), QStringLiteral("7")}));
        ASSERT_TRUE(body->BodyTexture) << picked;
        EXPECT_EQ(body->BodyTexture->ImageNumber, picked);
    }
}

// Object points from triangles: shared vertices merged below the minimum distance, a target's points
// replaced only after a yes (appending replaces nothing), a new target made even without triangles, a
// distance that does not read keeps the dialog open, Help opens the manual.
TEST_F(ObjectPagesTest, TriangleVerticesBecomeNumberedPointsOfTheTarget)
{
    struct Case {
        const char* name;
        bool triangles;        // two triangles sharing an edge
        const char* distance;  // typed into the field; nullptr: as shown
        const char* target;    // typed target name; nullptr: the current object
        bool append;
        int answer;  // to the question before the current object's 4 points are replaced
        bool accepted;
        int points;  // points of the target afterwards (-1: no target made)
        QStringList messages;
    } cases[] = {
        {"default distance merges the shared edge", true, nullptr, nullptr, false, mrYes, true, 4,
         {"Replace the 4 points of \"Pages\"?", "4 points stored"}},
        {"distance 0 keeps every vertex", true, "0", nullptr, false, mrYes, true, 6,
         {"Replace the 4 points of \"Pages\"?", "6 points stored"}},
        {"No keeps the points and the dialog", true, "0", nullptr, false, mrNo, false, 4,
         {"Replace the 4 points of \"Pages\"?"}},
        {"appended points replace nothing", true, "0", nullptr, true, mrYes, true, 10, {"6 points stored"}},
        {"new target without triangles", false, nullptr, "Vertices", false, mrYes, true, 0, {"0 points stored"}},
        {"a distance that does not read", true, "x", "Never", false, mrYes, false, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalAnswers answers;
        answers.messageResult = c.answer;
        FakeServices services;
        // Metres with 3 decimals: the default 0.001 mm shows as "0.000 m".
        LayoutSettings.MetricUnitsObject = 2;
        LayoutSettings.DecimalsObject = 3;
        TBodyRecord* body = pagesBody();
        CurrentObject = body;
        if (c.triangles) {
            const Vector3 a{0, 0, 0}, b{1, 0, 0}, d{0, 1, 0}, e{1, 1, 0};
            body->Triangles.Triangles = {TriangleRecord{{a, b, d}, {}}, TriangleRecord{{b, e, d}, {}}};
            body->Triangles.TriangleCount = 2;
        }
        const int objects = ProjectObjects.Count();
        TConvertTrianglesForm form;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_EQ(form.Label2->text(), QString::number(c.triangles ? 2 : 0));
        EXPECT_EQ(form.Label3->text(), QString::number(c.triangles ? 6 : 0));
        EXPECT_EQ(form.ComboBox1->currentText(), QStringLiteral("Pages"));
        QTest::mouseClick(form.BitBtn3, Qt::LeftButton);
        EXPECT_EQ(services.manualTopics, QStringList{QStringLiteral("Objekte_Objekteigenschaften")});
        if (c.distance)
            form.Edit1->setText(QLatin1String(c.distance));
        if (c.target)
            form.ComboBox1->setEditText(QLatin1String(c.target));
        form.CheckBox1->setChecked(c.append);
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(form.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(form.isVisible(), !c.accepted);
        EXPECT_EQ(answers.messages, c.messages);
        TBodyRecord* target = c.target ? ProjectObjects.Find(QLatin1String(c.target)) : body;
        if (c.points < 0) {
            EXPECT_EQ(target, nullptr);
            EXPECT_EQ(ProjectObjects.Count(), objects);
            EXPECT_EQ(body->Points->Points.size(), 4u);
        } else {
            ASSERT_NE(target, nullptr);
            ASSERT_TRUE(target->Points);
            ASSERT_EQ(int(target->Points->Points.size()), c.points);
            for (int i = 0; i < c.points; ++i)
                EXPECT_EQ(target->Points->Points[size_t(i)].PointNumber, i + 1);
        }
        form.close();
        CurrentObject = nullptr;
        while (ProjectObjects.Count() > 0)
            ProjectObjects.DeleteBody(0);
    }
}
