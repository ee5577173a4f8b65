/*
 * Tests the helpers that list a body's object points in a QTreeWidget and read the checked rows
 * back. Each test fills a fresh view with FillPointListView, changes check marks through
 * setChecked or appends hand-made rows, then collects with CollectCheckedPoints or
 * CollectPointPairs and checks numbers, coordinates and axis masks. SetUp resets the global
 * settings and the decimal sign first, since header units and number text depend on them.
 */
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "Bodies.h"
#include "BodyFixtures.h"
#include "BodyListViews.h"
#include "Settings.h"
#include "StringUnit.h"

namespace {

// An owned empty view; its column count decides whether FillPointListView writes the code column,
// which goes into column 4 of five.
std::unique_ptr<QTreeWidget> view(int columns)
{
    auto v = std::make_unique<QTreeWidget>();
    v->setColumnCount(columns);
    return v;
}

// Sets the check mark of every top-level row whose first column, the point number, equals caption.
void setChecked(QTreeWidget& v, const QString& caption, bool checked)
{
    for (int i = 0; i < v.topLevelItemCount(); ++i)
        if (v.topLevelItem(i)->text(0) == caption)
            v.topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

class BodyListViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings();
        ResetDecimalSign();
    }
};

}  // namespace

TEST_F(BodyListViewsTest, FillShowsTheFirstThousandPointsUnlessAllAreWanted)
{
    TBodyRecord body;
    body.Points = std::make_unique<TCoordinateListXYZ>(&body);
    // 2500 points with X = i * 0.5, so point 2 has X 1.0; only point 2 is switched off.
    for (int i = 1; i <= 2500; ++i) {
        ObjectPointRecord p;
        SetObjectPoint(i, p, i * 0.5, 2.0, -1.25);
        p.PointCode = i % 7;
        p.PointOff = i == 2 ? 1 : 0;
        AddPointXYZ(*body.Points, p);
    }
    auto v = view(5);
    // With false only the first 1000 points are listed, and unit 1 gives millimetres.
    FillPointListView(&body, v.get(), 3, false, 1);
    ASSERT_EQ(v->topLevelItemCount(), 1000);
    EXPECT_EQ(v->headerItem()->text(1), "X [mm]");
    EXPECT_EQ(v->headerItem()->text(3), "Z [mm]");
    EXPECT_EQ(v->headerItem()->text(4), "Code");
    const QTreeWidgetItem* second = v->topLevelItem(1);
    // Point 2's row: number, X 1.0 as 1.000, Z -1.25, code 2 % 7 = 2, and unchecked because
    // PointOff is set.
    EXPECT_EQ(second->text(0), "2");
    EXPECT_EQ(second->text(1).trimmed(), "1.000");
    EXPECT_EQ(second->text(3).trimmed(), "-1.250");
    EXPECT_EQ(second->text(4), "2");
    EXPECT_EQ(second->checkState(0), Qt::Unchecked);
    EXPECT_EQ(v->topLevelItem(0)->checkState(0), Qt::Checked);

    // Unit 2 switches the headers to metres and divides the shown value: 1.000 mm becomes 0.001.
    FillPointListView(&body, v.get(), 3, true, 2);  // again, all of them, in metres
    EXPECT_EQ(v->topLevelItemCount(), 2500);
    EXPECT_EQ(v->headerItem()->text(2), "Y [m]");
    EXPECT_EQ(v->topLevelItem(1)->text(1).trimmed(), "0.001");

    // Four columns: no code; no points: an empty view.
    auto narrow = view(4);
    FillPointListView(&body, narrow.get(), 2, false, 1);
    // A four-column view has no column 4, so no code text appears.
    EXPECT_TRUE(narrow->topLevelItem(0)->text(4).isEmpty());
    TBodyRecord empty;
    // A body without a point list empties the view but still writes the headers.
    FillPointListView(&empty, narrow.get(), 2, false, 1);
    EXPECT_EQ(narrow->topLevelItemCount(), 0);
    EXPECT_EQ(narrow->headerItem()->text(1), "X [mm]");
    // Only checks that a null view is accepted without a crash.
    FillPointListView(&body, nullptr, 2, false, 1);
}

TEST_F(BodyListViewsTest, CheckedPointsWithTheirAxesMasked)
{
    auto body = MakeFixtureBody();
    auto v = view(4);
    FillPointListView(body.get(), v.get(), 3, false, 1);
    // Unchecking point 1 leaves four checked rows of the fixture that name points.
    setChecked(*v, QStringLiteral("1"), false);
    // A row that names no point of the body is passed over.
    auto stray = std::make_unique<QTreeWidgetItem>(QStringList{QStringLiteral("abc")});
    stray->setCheckState(0, Qt::Checked);
    v->addTopLevelItem(stray.release());

    // Pre-sized to three to show the result list is replaced by the collected points, not appended
    // to.
    XYZcoordinates points(3);
    // KeepX | KeepZ keeps those axes and writes 0 into Y.
    ASSERT_EQ(CollectCheckedPoints(v.get(), body.get(), KeepX | KeepZ, points), 4);
    EXPECT_EQ(points[0].PointNumber, 2);
    EXPECT_EQ(points[1].X, 3);
    EXPECT_EQ(points[1].Y, 0);  // masked
    EXPECT_EQ(points[3].PointNumber, 5);
    EXPECT_EQ(points[3].Z, 12);

    // KeepY alone zeroes X and keeps Y.
    ASSERT_EQ(CollectCheckedPoints(v.get(), body.get(), KeepY, points), 4);
    EXPECT_EQ(points[1].X, 0);
    EXPECT_EQ(points[1].Y, 4);
    // A null view yields 0 and an emptied list; a null body yields 0 as well.
    EXPECT_EQ(CollectCheckedPoints(nullptr, body.get(), KeepX, points), 0);
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(CollectCheckedPoints(v.get(), nullptr, KeepX, points), 0);
}

TEST_F(BodyListViewsTest, PairsOfPointsCheckedInBothViews)
{
    auto first = MakeFixtureBody();
    TBodyRecord second;
    second.Points = std::make_unique<TCoordinateListXYZ>(&second);
    // Body 2 holds points 2, 3 and 4 at (100 + n, 200 + n, 300 + n).
    for (const int n : {2, 3, 4}) {
        ObjectPointRecord p;
        SetObjectPoint(n, p, 100 + n, 200 + n, 300 + n);
        AddPointXYZ(*second.Points, p);
    }
    auto v1 = view(4);
    auto v2 = view(4);
    FillPointListView(first.get(), v1.get(), 3, false, 1);
    FillPointListView(&second, v2.get(), 3, false, 1);
    // Point 5 appears in view 2 without being a point of body 2.
    auto extra = std::make_unique<QTreeWidgetItem>(QStringList{QStringLiteral("5")});
    extra->setCheckState(0, Qt::Checked);
    v2->addTopLevelItem(extra.release());
    // Point 3 is unchecked in view 1 and point 4 in view 2, leaving 2 and 5 checked in both.
    setChecked(*v1, QStringLiteral("3"), false);
    setChecked(*v2, QStringLiteral("4"), false);

    XYZcoordinates p1, p2;
    // A pair needs its number checked in both views; the mask applies to the first body's points
    // only.
    ASSERT_EQ(CollectPointPairs(v1.get(), v2.get(), first.get(), &second, KeepX | KeepY, p1, p2), 2);
    EXPECT_EQ(p1[0].PointNumber, 2);
    EXPECT_EQ(p1[0].X, 3);
    EXPECT_EQ(p2[0].PointNumber, 2);
    EXPECT_EQ(p2[0].Z, 302);  // unmasked
    EXPECT_EQ(p1[1].PointNumber, 5);
    EXPECT_EQ(p1[1].Z, 0);    // masked
    // Point 5 is checked in view 2 but missing from body 2, so its partner is an empty record with
    // number and X of 0.
    EXPECT_EQ(p2[1].PointNumber, 0);
    EXPECT_EQ(p2[1].X, 0);
    // Without the second view no pair is found and both lists are emptied.
    EXPECT_EQ(CollectPointPairs(v1.get(), nullptr, first.get(), &second, KeepX, p1, p2), 0);
    EXPECT_TRUE(p1.empty());
    EXPECT_TRUE(p2.empty());
}
