// Polygon edits: the point list operations by table, the current polygon after new and delete, and
// the project marked modified by every change (clicked points too) but not by a refused one.
#include "Bodies.h"
#include "PolygonEdits.h"
#include "ProgramState.h"

#include <gtest/gtest.h>

namespace {

// Each test starts from a fresh program state with a new project and one body. It clears the state
// again afterwards, so no polygon or flag carries over between tests.
class PolygonEdits : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        CurrentProject = std::make_unique<TProjectParameters>();
        body = ProjectObjects.NewBody(QStringLiteral("Control points"));
    }
    void TearDown() override { ResetProgramState(); }

    // Builds a polygon with no owner and hands it to AddNewPolygon, which sets the body as owner
    // and replaces any polygon of the same name.
    TPolygonRecord* addNamed(const char* name, std::vector<int> numbers = {})
    {
        auto polygon = std::make_unique<TPolygonRecord>(0, nullptr, GraphStyle{});
        polygon->Polygon = QString::fromUtf8(name);
        for (int n : numbers)
            AddPolygonPoint(*polygon, n);
        return AddNewPolygon(*body, std::move(polygon));
    }

    TBodyRecord* body = nullptr;
};

TEST_F(PolygonEdits, PointListOperations)
{
    enum Op { Insert, Remove, Up, Down, Reverse };
    struct Case {
        const char* name;
        std::vector<int> before;
        Op op;
        int row;
        std::vector<int> numbers;  // inserted numbers or removed rows
        std::vector<int> after;
        bool changed;
    };
    // Insert puts each number at the focused row, so the later one ends ahead: {1, 2, 3} with 7 at
    // row 1 gives {1, 7, 2, 3}, then 8 gives {1, 8, 7, 2, 3}. Remove works row by row on the
    // shrinking list: {1, 2, 3, 4, 5} loses row 3 (4), then row 0 (1), leaving {2, 3, 5}. The
    // second 3 is then past the end and ignored.
    const Case cases[] = {
        {"insert puts each number at the focused row, the last first", {1, 2, 3}, Insert, 1, {7, 8}, {1, 8, 7, 2, 3},
         true},
        {"insert without a focused row appends in order", {1, 2}, Insert, -1, {5, 6}, {1, 2, 5, 6}, true},
        {"insert into an empty polygon", {}, Insert, 0, {4}, {4}, true},
        {"insert of nothing", {1}, Insert, 0, {}, {1}, false},
        {"remove rows in any order, later ones move up", {1, 2, 3, 4, 5}, Remove, 0, {3, 0, 3}, {2, 3, 5}, true},
        {"remove ignores invalid rows", {1, 2}, Remove, 0, {-1, 2}, {1, 2}, false},
        {"remove every row", {1, 2}, Remove, 0, {1, 0}, {}, true},
        {"move up", {1, 2, 3}, Up, 2, {}, {1, 3, 2}, true},
        {"move up refused at the first row", {1, 2, 3}, Up, 0, {}, {1, 2, 3}, false},
        {"move down", {1, 2, 3}, Down, 0, {}, {2, 1, 3}, true},
        {"move down refused at the last row", {1, 2, 3}, Down, 2, {}, {1, 2, 3}, false},
        {"move of no focused row", {1, 2, 3}, Down, -1, {}, {1, 2, 3}, false},
        {"reverse an odd count keeps the middle", {1, 2, 3, 4, 5}, Reverse, 0, {}, {5, 4, 3, 2, 1}, true},
        {"reverse an even count", {1, 2, 3, 4}, Reverse, 0, {}, {4, 3, 2, 1}, true},
        {"reverse one number", {9}, Reverse, 0, {}, {9}, false},
        {"reverse nothing", {}, Reverse, 0, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own polygon, owned by the fixture's body.
        TPolygonRecord polygon(0, body, GraphStyle{});
        for (int n : c.before)
            AddPolygonPoint(polygon, n);
        // The flag is cleared after the polygon is built, so it reflects only the operation under
        // test: set exactly when the list changed.
        CurrentProject->Modified = false;
        bool changed = false;
        switch (c.op) {
        case Insert: changed = InsertPolygonPoints(polygon, c.row, c.numbers); break;
        case Remove: changed = RemovePolygonPoints(polygon, c.numbers); break;
        case Up:
        case Down: {
            const int step = c.op == Up ? -1 : 1;
            // The return is the row the number moved to, or a negative value when the move is
            // refused.
            const int moved = MovePolygonPoint(polygon, c.row, step);
            changed = moved >= 0;
            if (changed)
                EXPECT_EQ(moved, c.row + step);  // the selection follows the moved number
            break;
        }
        case Reverse: changed = ReversePolygonPoints(polygon); break;
        }
        EXPECT_EQ(polygon.PointNumbers, c.after);
        EXPECT_EQ(polygon.PointCount, static_cast<int>(c.after.size()));
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(CurrentProject->Modified, c.changed);
    }
}

TEST_F(PolygonEdits, NewPolygonBecomesCurrentAlsoWhenItReplacesANamesake)
{
    addNamed("A", {1});
    addNamed("B", {2});
    CurrentProject->Modified = false;
    TPolygonRecord* again = addNamed("A", {3, 4});
    ASSERT_EQ(body->Polygons->Count(), 2);
    EXPECT_EQ(CurrentPolygonOf(*body), again);
    EXPECT_EQ(again->Owner, body);
    // The polygon of that name now holds the new numbers instead of {1}.
    EXPECT_EQ(body->Polygons->Find(QStringLiteral("A"))->PointNumbers, (std::vector<int>{3, 4}));
    EXPECT_TRUE(CurrentProject->Modified);
}

TEST_F(PolygonEdits, DeleteLeavesTheLastCurrentAndTheOnlyOneLeavesNone)
{
    EXPECT_FALSE(DeleteCurrentPolygon(*body));  // no list yet
    addNamed("A");
    addNamed("B");
    addNamed("C");
    ASSERT_TRUE(SelectPolygon(*body, 0));
    ASSERT_TRUE(DeleteCurrentPolygon(*body));
    // Deleting row 0 of A, B, C keeps Current at 1, which in the remaining B, C is C.
    EXPECT_EQ(body->Polygons->Current, 1);
    EXPECT_EQ(CurrentPolygonOf(*body)->Polygon, QStringLiteral("C"));
    // This deletes C and leaves B alone. The flag is cleared before B goes, so that deleting the
    // last polygon is seen to mark the project.
    DeleteCurrentPolygon(*body);
    CurrentProject->Modified = false;
    ASSERT_TRUE(DeleteCurrentPolygon(*body));
    EXPECT_EQ(body->Polygons->Count(), 0);
    EXPECT_EQ(body->Polygons->Current, -1);
    EXPECT_EQ(CurrentPolygonOf(*body), nullptr);
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_FALSE(DeleteCurrentPolygon(*body));
    EXPECT_FALSE(SelectPolygon(*body, 0));
}

TEST_F(PolygonEdits, ClosedFlagStyleAndClicksMarkTheProject)
{
    EXPECT_FALSE(AppendClickedPolygonPoint(*body, 1));  // no polygon to take it
    TPolygonRecord* polygon = addNamed("A", {1, 2});

    CurrentProject->Modified = false;
    ASSERT_TRUE(AppendClickedPolygonPoint(*body, 3));
    EXPECT_EQ(polygon->PointNumbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(polygon->PointCount, 3);
    EXPECT_TRUE(CurrentProject->Modified);

    CurrentProject->Modified = false;
    ASSERT_TRUE(SetCurrentPolygonClosed(*body, true));
    EXPECT_TRUE(polygon->Closing);
    EXPECT_TRUE(CurrentProject->Modified);
    CurrentProject->Modified = false;
    // Setting the closed flag to the value it already has changes nothing and is not counted as a
    // modification.
    EXPECT_FALSE(SetCurrentPolygonClosed(*body, true));
    EXPECT_FALSE(CurrentProject->Modified);

    GraphStyle style;
    style.Transparency = 40;
    ASSERT_TRUE(SetCurrentPolygonStyle(*body, style));
    EXPECT_EQ(polygon->PolygonStyle.Transparency, 40);
    EXPECT_TRUE(CurrentProject->Modified);

    // Selecting -1 succeeds and leaves no current polygon. Edits then have nothing to act on and
    // mark nothing.
    ASSERT_TRUE(SelectPolygon(*body, -1));
    CurrentProject->Modified = false;
    EXPECT_FALSE(SetCurrentPolygonClosed(*body, false));
    EXPECT_FALSE(AppendClickedPolygonPoint(*body, 4));
    EXPECT_FALSE(CurrentProject->Modified);
}

}  // namespace
