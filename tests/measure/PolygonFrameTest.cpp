// The polygons frame's buttons over its object: a new polygon, points added before the
// focused row, moved, reversed and removed, a refused deletion, and the only polygon deleted.
#include "Bodies.h"
#include "PolygonFrame.h"
#include "ProgramState.h"
#include "Settings.h"

#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

QStringList polygonFrameRows(const QListWidget& list)
{
    QStringList rows;
    for (int i = 0; i < list.count(); ++i)
        rows << list.item(i)->text();
    return rows;
}

// A fresh project whose current object "Control points" holds points 1 to 4 on the X axis.
static TBodyRecord* fourPointProject()
{
    ResetProgramState();
    CurrentProject = std::make_unique<TProjectParameters>();
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Control points"));
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    for (int n : {1, 2, 3, 4}) {
        ObjectPointRecord p;
        SetObjectPoint(n, p, n, 0.0, 0.0);
        AddPointXYZ(*body->Points, p);
    }
    CurrentObject = body;
    return body;
}

TEST(PolygonFrame, ButtonsEditTheCurrentPolygon)
{
    TBodyRecord* body = fourPointProject();

    TFramePolygons frame;
    frame.InitFrame();
    frame.PrepareFrame();
    QStringList asked;
    bool answer = true;
    frame.Ask = [&](const QString& text) {
        asked << text;
        return answer;
    };
    frame.EditNewPolygon = [](TBodyRecord& object) {
        auto polygon = std::make_unique<TPolygonRecord>(0, &object, LayoutSettings.Polygon);
        polygon->Polygon = QStringLiteral("Edge");
        return polygon;
    };
    ASSERT_EQ(frame.ObjectPointListBox->count(), 4);

    QTest::mouseClick(frame.spNewPolygon, Qt::LeftButton);
    ASSERT_EQ(polygonFrameRows(*frame.PolygonListBox), QStringList{QStringLiteral("Edge")});
    const TPolygonRecord* polygon = body->Polygons->Object(0);

    // 1 and 4 selected, appended to the empty list; then 2 and 3, each in turn at the focused second
    // row, so 3 comes before 2.
    frame.ObjectPointListBox->item(0)->setSelected(true);
    frame.ObjectPointListBox->item(3)->setSelected(true);
    QTest::mouseClick(frame.IncludeButton, Qt::LeftButton);
    frame.ObjectPointListBox->clearSelection();
    frame.ObjectPointListBox->item(1)->setSelected(true);
    frame.ObjectPointListBox->item(2)->setSelected(true);
    frame.PolyPointList->setCurrentRow(1);
    QTest::mouseClick(frame.IncludeButton, Qt::LeftButton);
    EXPECT_EQ(polygon->PointNumbers, (std::vector<int>{1, 3, 2, 4}));
    EXPECT_EQ(polygonFrameRows(*frame.PolyPointList).join(QLatin1Char(' ')), QStringLiteral("1 3 2 4"));

    frame.PolyPointList->setCurrentRow(0);
    QTest::mouseClick(frame.SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(polygon->PointNumbers, (std::vector<int>{3, 1, 2, 4}));
    EXPECT_EQ(frame.PolyPointList->currentRow(), 1);  // the selection follows the point
    QTest::mouseClick(frame.SpeedButton3, Qt::LeftButton);
    EXPECT_EQ(polygon->PointNumbers, (std::vector<int>{4, 2, 1, 3}));

    frame.PolyPointList->clearSelection();
    frame.PolyPointList->item(1)->setSelected(true);
    frame.PolyPointList->item(3)->setSelected(true);
    CurrentProject->Modified = false;
    QTest::mouseClick(frame.ExcludeButton, Qt::LeftButton);
    EXPECT_EQ(polygon->PointNumbers, (std::vector<int>{4, 1}));
    EXPECT_EQ(polygon->PointCount, 2);
    EXPECT_TRUE(CurrentProject->Modified);

    answer = false;
    QTest::mouseClick(frame.spDeletePolygon, Qt::LeftButton);
    EXPECT_EQ(asked.last(), QStringLiteral("Delete polygon "));
    EXPECT_EQ(body->Polygons->Count(), 1);
    answer = true;
    QTest::mouseClick(frame.spDeletePolygon, Qt::LeftButton);
    EXPECT_EQ(body->Polygons->Count(), 0);
    EXPECT_EQ(body->Polygons->Current, -1);
    EXPECT_EQ(frame.PolygonListBox->count(), 0);
    EXPECT_EQ(frame.PolyPointList->count(), 0);

    // Without a current polygon a clicked point is not offered.
    asked.clear();
    frame.TakeNearestPoint(3);
    EXPECT_TRUE(asked.isEmpty());
    ResetProgramState();
}

// A double click on a polygon opens the object properties on the polygons page; only OK marks the
// project. The help button asks for the polygons topic.
TEST(PolygonFrame, DoubleClickOpensTheObjectPropertiesAndHelpItsTopic)
{
    ResetProgramState();
    CurrentProject = std::make_unique<TProjectParameters>();
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Control points"));
    CurrentObject = body;
    TFramePolygons frame;
    frame.InitFrame();
    frame.PrepareFrame();
    frame.EditNewPolygon = [](TBodyRecord& object) {
        auto polygon = std::make_unique<TPolygonRecord>(0, &object, LayoutSettings.Polygon);
        polygon->Polygon = QStringLiteral("Ring");
        return polygon;
    };
    QTest::mouseClick(frame.spNewPolygon, Qt::LeftButton);
    ASSERT_EQ(frame.PolygonListBox->count(), 1);

    std::vector<int> pages;
    bool ok = false;
    frame.EditObjectProperties = [&](int page) {
        pages.push_back(page);
        return ok;
    };
    frame.resize(300, 400);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const QRect row = frame.PolygonListBox->visualItemRect(frame.PolygonListBox->item(0));
    CurrentProject->Modified = false;
    QTest::mouseClick(frame.PolygonListBox->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseDClick(frame.PolygonListBox->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(pages, std::vector<int>{3});
    EXPECT_FALSE(CurrentProject->Modified);
    ok = true;
    frame.PolygonDoubleClick();
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(frame.PolygonListBox->count(), 1);

    std::vector<std::pair<int, QString>> help;
    frame.ShowHelp = [&help](int topic, const QString& keyword) { help.emplace_back(topic, keyword); };
    QTest::mouseClick(frame.spFrameHelp, Qt::LeftButton);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].first, 10);
    EXPECT_EQ(help[0].second, QStringLiteral("Messen_Polygone"));
    ResetProgramState();
}

}  // namespace

// "New polygon" hands the frame's object to the polygon dialog; what it made after OK joins the object
// as the current, last polygon and marks the project; Abort adds nothing.
TEST(PolygonFrame, NewPolygonTakesWhatThePolygonDialogMade)
{
    ResetProgramState();
    CurrentProject = std::make_unique<TProjectParameters>();
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Wall"));
    CurrentObject = body;
    TFramePolygons frame;
    frame.InitFrame();
    frame.PrepareFrame();
    std::vector<TBodyRecord*> handed;
    bool ok = false;
    frame.EditNewPolygon = [&](TBodyRecord& object) -> std::unique_ptr<TPolygonRecord> {
        handed.push_back(&object);
        if (!ok)
            return nullptr;
        auto polygon = std::make_unique<TPolygonRecord>(0, &object, LayoutSettings.Polygon);
        polygon->Polygon = QStringLiteral("Made %1").arg(handed.size());
        polygon->Closing = true;
        return polygon;
    };
    CurrentProject->Modified = false;
    QTest::mouseClick(frame.spNewPolygon, Qt::LeftButton);  // Abort
    EXPECT_EQ(handed, std::vector<TBodyRecord*>{body});
    EXPECT_FALSE(body->Polygons);
    EXPECT_FALSE(CurrentProject->Modified);

    ok = true;
    for (int n = 2; n <= 3; ++n) {
        QTest::mouseClick(frame.spNewPolygon, Qt::LeftButton);
        ASSERT_TRUE(body->Polygons);
        ASSERT_EQ(body->Polygons->Count(), n - 1);
        EXPECT_EQ(body->Polygons->Current, n - 2);
        EXPECT_EQ(frame.PolygonListBox->currentItem()->text(), QStringLiteral("Made %1").arg(n));
        EXPECT_TRUE(frame.spClosePolygon->isChecked());
    }
    EXPECT_TRUE(CurrentProject->Modified);
    ResetProgramState();
}

// The frame keeps the object its command chose when the current image is prepared again with another
// current object; Add point, Delete point and Reverse mark the project every time, also when nothing
// is selected or the polygon has a single number; each of the three close controls closes the frame.
TEST(PolygonFrame, KeepsItsObjectMarksEveryPointEditAndClosesFromEachControl)
{
    ResetProgramState();
    CurrentProject = std::make_unique<TProjectParameters>();
    TBodyRecord* walls = ProjectObjects.NewBody(QStringLiteral("Walls"));
    TBodyRecord* roof = ProjectObjects.NewBody(QStringLiteral("Roof"));
    walls->Points = std::make_unique<TCoordinateListXYZ>(walls);
    ObjectPointRecord p;
    SetObjectPoint(5, p, 1.0, 2.0, 3.0);
    AddPointXYZ(*walls->Points, p);
    auto polygon = std::make_unique<TPolygonRecord>(0, walls, LayoutSettings.Polygon);
    polygon->Polygon = QStringLiteral("Eaves");
    AddPolygonPoint(*polygon, 5);
    walls->Polygons = std::make_unique<TPolygonList>();
    AddPolygon(*walls->Polygons, std::move(polygon), false);
    walls->Polygons->Current = 0;

    TFramePolygons frame;
    frame.InitFrame();
    frame.FrameObject = walls;  // as the command sets it
    CurrentObject = roof;
    frame.PrepareFrame();
    EXPECT_EQ(frame.FrameObject, walls);
    frame.PrepareFrame();  // a new current image
    EXPECT_EQ(frame.FrameObject, walls);
    ASSERT_EQ(frame.PolygonListBox->count(), 1);
    ASSERT_EQ(frame.PolyPointList->count(), 1);

    struct Case {
        const char* name;
        QToolButton* button;
    };
    const Case cases[] = {
        {"Add point without a selected object point", frame.IncludeButton},
        {"Delete point without a selected polygon point", frame.ExcludeButton},
        {"Reverse a single number", frame.SpeedButton3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.ObjectPointListBox->clearSelection();
        frame.PolyPointList->clearSelection();
        CurrentProject->Modified = false;
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_TRUE(CurrentProject->Modified);
        EXPECT_EQ(walls->Polygons->Object(0)->PointNumbers, std::vector<int>{5});
    }

    // A frame object deleted meanwhile is not kept: the current object takes its place.
    ASSERT_TRUE(DeleteProjectObject(ProjectObjects.IndexOfObject(walls)));
    frame.PrepareFrame();
    EXPECT_EQ(frame.FrameObject, roof);

    const std::pair<const char*, QAbstractButton*> closes[] = {
        {"x", frame.spCloseFrame}, {"Close in the title", frame.Panel1}, {"Close below", frame.BitBtn1}};
    for (const auto& [name, button] : closes) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(button);
        int closed = 0;
        frame.Closed = [&closed] { ++closed; };
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(closed, 1);
    }
    EXPECT_EQ(frame.spCloseFrame->toolTip(), QStringLiteral("Close"));
    EXPECT_EQ(frame.Panel1->text(), QStringLiteral("Close"));
    EXPECT_EQ(frame.BitBtn1->text(), QStringLiteral("Close"));
    ResetProgramState();
}

// A row reached with the keys in any of the three lists is taken as a click on it: a polygon becomes
// the current one and lists its points, a point row selects that object point.
TEST(PolygonFrame, ARowReachedWithTheKeysIsTakenAsAClick)
{
    TBodyRecord* body = fourPointProject();
    TFramePolygons frame;
    frame.InitFrame();
    frame.PrepareFrame();
    const std::vector<std::pair<const char*, PointNumberArray>> made = {{"A", {4, 2}}, {"B", {1, 3}}};
    std::size_t next = 0;
    frame.EditNewPolygon = [&](TBodyRecord& object) {
        auto polygon = std::make_unique<TPolygonRecord>(0, &object, LayoutSettings.Polygon);
        polygon->Polygon = QString::fromLatin1(made[next].first);
        polygon->PointNumbers = made[next].second;
        polygon->PointCount = int(made[next].second.size());
        ++next;
        return polygon;
    };
    QTest::mouseClick(frame.spNewPolygon, Qt::LeftButton);
    QTest::mouseClick(frame.spNewPolygon, Qt::LeftButton);
    ASSERT_EQ(polygonFrameRows(*frame.PolygonListBox), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    struct Step {
        QListWidget* list;
        Qt::Key key;
        int polygon;        // the current polygon afterwards
        const char* points; // the polygon point rows afterwards
        int selected;       // the selected object point's index afterwards
    } const steps[] = {
        {frame.PolygonListBox, Qt::Key_Home, 0, "4 2", -1},
        {frame.PolyPointList, Qt::Key_End, 0, "4 2", 1},
        {frame.PolyPointList, Qt::Key_Up, 0, "4 2", 3},
        {frame.ObjectPointListBox, Qt::Key_End, 0, "4 2", 3},
        {frame.ObjectPointListBox, Qt::Key_Up, 0, "4 2", 2},
        {frame.PolygonListBox, Qt::Key_Down, 1, "1 3", 2},
    };
    body->Points->Selected = -1;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << (&step - steps));
        if (step.list->currentRow() < 0)
            step.list->setCurrentRow(step.key == Qt::Key_Home ? 1 : 0);
        step.list->setFocus();
        QTest::keyClick(step.list, step.key);
        EXPECT_EQ(body->Polygons->Current, step.polygon);
        EXPECT_EQ(polygonFrameRows(*frame.PolyPointList).join(QLatin1Char(' ')), QString::fromLatin1(step.points));
        EXPECT_EQ(body->Points->Selected, step.selected);
    }
    frame.hide();
    ResetProgramState();
}
