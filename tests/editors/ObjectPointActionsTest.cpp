// The object coordinates page's rows and actions on a body's points: the row limit, sorting by
// typed keys with rows keeping their points, paste answers, one-pass delete, repeated numbers,
// polygons, distances and cloud points, the table text; renumbering and the import settings.
#include "Bodies.h"
#include "EditorTestSupport.h"
#include "ObjectPointActions.h"
#include "ObjectPointModel.h"
#include "ObjectPointTools.h"
#include "PointMakers.h"

#include <QFile>
#include <QTextStream>

#include <limits>

namespace {

// Every test shares this one body, and MakeBody swaps in a new point list without touching
// Polygons or PointCloud, so loops that build polygons reset them first.
class ObjectPointActionsTest : public EditorTest {
protected:
    // A body whose points have the numbers, at x = 10 * number, y = -number, z = position.
    TBodyRecord& MakeBody(const std::vector<int>& numbers)
    {
        // The new list replaces any earlier one, so each loop case starts from exactly the numbers
        // passed in.
        body.Points = std::make_unique<TCoordinateListXYZ>(&body);
        // z counts positions from 0, so for {9, 10, 2, 100} the point 100 gets z 3 and sorting by
        // Z recovers insertion order.
        double z = 0;
        for (int number : numbers)
            AddPointXYZ(*body.Points, ObjectPointAt(10.0 * number, -number, z++, number));
        return body;
    }
    std::vector<int> Numbers() const
    {
        std::vector<int> n;
        // An absent point list yields an empty vector rather than a crash.
        if (body.Points)
            for (const ObjectPointRecord& p : body.Points->Points)
                n.push_back(p.PointNumber);
        return n;
    }
    std::vector<std::vector<int>> PolygonNumbers() const
    {
        std::vector<std::vector<int>> all;
        if (body.Polygons)
            for (int i = 0; i < body.Polygons->Count(); ++i) {
                TPolygonRecord* polygon = nullptr;
                // The polygon comes back through the out parameter; its numbers are copied in
                // stored order so tests can see reversal.
                GetPolygonByIndex(*body.Polygons, i, polygon);
                all.emplace_back(polygon->PointNumbers.begin(), polygon->PointNumbers.end());
            }
        return all;
    }
    std::vector<int> RowNumbers(const TObjectPointModel& model) const
    {
        std::vector<int> n;
        // Rows() maps each displayed row to a point index, so after a sort this lists numbers in
        // on-screen order.
        for (int index : model.Rows())
            n.push_back(body.Points->Points[size_t(index)].PointNumber);
        return n;
    }

    TBodyRecord body;
};

// Inclusive on both ends; countUp(1, 0) is empty, which the zero-count row limit case uses.
std::vector<int> countUp(int from, int to)
{
    std::vector<int> n;
    for (int i = from; i <= to; ++i)
        n.push_back(i);
    return n;
}

TEST_F(ObjectPointActionsTest, RowLimitAsksAboveAThousandAndTheLabelCountsAll)
{
    struct Case {
        int count;
        bool loadAll;
        bool asks;
        int rows;
    };
    // 1000 points load without a question, 1001 asks and fills only 1000 rows unless loading all
    // is chosen, and 0 points neither asks nor shows a row.
    for (const Case& c : {Case{1000, false, false, 1000}, Case{1001, false, true, 1000}, Case{1001, true, false, 1001},
                          Case{0, false, false, 0}}) {
        MakeBody(countUp(1, c.count));
        EXPECT_EQ(ObjectPointsNeedQuestion(c.count, c.loadAll), c.asks) << c.count;
        TObjectPointModel model;
        model.Fill(&body, {}, c.loadAll);
        EXPECT_EQ(model.rowCount(), c.rows) << c.count;
        // The label counts the body's points, not the rows shown, so 1001 points under the row
        // limit still read "1001 Points".
        EXPECT_EQ(ObjectPointCountText(&body), QString::number(c.count) + QStringLiteral(" Points"));
    }
    // A null body is accepted and counts as zero points.
    EXPECT_EQ(ObjectPointCountText(nullptr), QStringLiteral("0 Points"));
}

TEST_F(ObjectPointActionsTest, CellsCaptionsAndWidthsFollowTheUnitAndSwitches)
{
    MakeBody({7});
    body.Points->Points[0].SX = 1234.5;  // mm
    // With both switches off, columns 5 to 8 show no text or caption and shrink to width 2.
    TObjectPointDisplay metres{2, 3, false, false};
    const ObjectPointRecord& p = body.Points->Points[0];
    EXPECT_EQ(ObjectPointCellText(p, 0, metres), QStringLiteral("7"));
    // x is 10 * 7 = 70 in mm, shown in metres with three places as 0.070.
    EXPECT_EQ(ObjectPointCellText(p, 1, metres), QStringLiteral("0.070"));
    EXPECT_EQ(ObjectPointColumnCaption(1, metres), QStringLiteral("X [m]"));
    EXPECT_EQ(ObjectPointCellText(p, 5, metres), QString());
    EXPECT_EQ(ObjectPointColumnCaption(5, metres), QString());
    EXPECT_EQ(ObjectPointColumnWidth(5, metres), 2);
    EXPECT_EQ(ObjectPointColumnWidth(8, metres), 2);
    TObjectPointDisplay shown{2, 3, true, true};
    // SX of 1234.5 mm reads 1.23450 m once the switches are on, with five places in this column.
    EXPECT_EQ(ObjectPointCellText(p, 5, shown), QStringLiteral("1.23450"));
    EXPECT_EQ(ObjectPointColumnCaption(7, shown), QStringLiteral("sZ [m]"));
    EXPECT_EQ(ObjectPointColumnWidth(5, shown), 80);
    EXPECT_EQ(ObjectPointColumnWidth(8, shown), 120);
    EXPECT_EQ(ObjectPointColumnCaption(8, shown), QStringLiteral("Time"));
}

TEST_F(ObjectPointActionsTest, HeaderSortsByTypedKeysAndRowsKeepTheirPointsAndTicks)
{
    // Numbers as text would order 10 before 9; X is -number*... here x = 10 * number.
    MakeBody({9, 10, 2, 100});
    // Point 10 is switched off, so its row must stay unticked wherever sorting moves it.
    body.Points->Points[1].PointOff = 1;  // 10 inactive
    TObjectPointModel model;
    model.Fill(&body, {}, false);
    struct Case {
        int column;
        Qt::SortOrder order;
        std::vector<int> numbers;
    };
    // Column 0 sorts as numbers (2 before 10), column 2 is y = -number so ascending puts 100
    // first, and column 3 is z, the insertion position 0 to 3, so descending gives 100, 2, 10, 9.
    for (const Case& c : {Case{0, Qt::AscendingOrder, {2, 9, 10, 100}}, Case{0, Qt::DescendingOrder, {100, 10, 9, 2}},
                          Case{2, Qt::AscendingOrder, {100, 10, 9, 2}},  // y = -number
                          Case{3, Qt::DescendingOrder, {100, 2, 10, 9}}}) {
        model.sort(c.column, c.order);
        EXPECT_EQ(RowNumbers(model), c.numbers) << c.column;
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(model.IsTicked(row), c.numbers[size_t(row)] != 10) << c.column << " row " << row;
    }
    // After sorting, a row's action reaches the row's own point.
    model.sort(0, Qt::DescendingOrder);  // 100, 10, 9, 2
    EXPECT_EQ(ObjectPointsToCloud(body, model.PointIndices({0})), 1);
    EXPECT_DOUBLE_EQ(body.PointCloud->CloudPoints[0].X, 1000.0);
    // Unticking a sorted row deactivates its own point when the ticks are applied.
    model.SetTicked(3, false);  // point 2
    model.ApplyTicks();
    // Applying ticks switches off index 2, leaves 10 at index 1 off and 9 at index 0 on.
    EXPECT_EQ(body.Points->Points[2].PointOff, 1);
    EXPECT_EQ(body.Points->Points[1].PointOff, 1);
    EXPECT_EQ(body.Points->Points[0].PointOff, 0);
}

TEST_F(ObjectPointActionsTest, CopyTakesRowsInReverseAndPastesThemSo)
{
    MakeBody({1, 2, 3});
    const XYZcoordinates clipboard = CopyObjectPointsReversed(body.Points->Points, {0, 1, 2});
    TBodyRecord target;
    // The target is empty, so no number collides and the Abort answer is never consulted; all
    // three points are added in clipboard order.
    const PasteOutcome outcome = PasteObjectPoints(target, clipboard, [](int) { return PasteAnswer::Abort; });
    ASSERT_TRUE(target.Points);
    std::vector<int> pasted;
    for (const ObjectPointRecord& p : target.Points->Points)
        pasted.push_back(p.PointNumber);
    EXPECT_EQ(pasted, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(outcome.Added, 3);
}

TEST_F(ObjectPointActionsTest, PasteAnswersDecideExistingNumbers)
{
    struct Case {
        const char* name;
        std::vector<int> clipboard;
        std::vector<PasteAnswer> answers;
        std::vector<int> numbers;   // after the paste
        std::vector<double> xs;     // x of the points after the paste
        int questions;
    };
    // The body holds 5 at x 50 and 6 at x 60; clipboard points have x = 1000 + number.
    const Case cases[] = {
        {"No keeps the old point", {5, 7}, {PasteAnswer::No}, {5, 6, 7}, {50, 60, 1007}, 1},
        {"Yes replaces and asks again", {5, 6}, {PasteAnswer::Yes, PasteAnswer::No}, {5, 6}, {1005, 60}, 2},
        {"Yes to all replaces the rest unasked", {5, 6, 8}, {PasteAnswer::YesToAll}, {5, 6, 8}, {1005, 1006, 1008}, 1},
        {"New number: smallest free ones from 1", {5, 6, 9}, {PasteAnswer::NewNumber}, {5, 6, 1, 2, 9},
         {50, 60, 1005, 1006, 1009}, 1},
        {"Abort keeps what came before", {9, 5, 10}, {PasteAnswer::Abort}, {5, 6, 9}, {50, 60, 1009}, 1},
    };
    for (const Case& c : cases) {
        // Clears any polygons so each case starts from a body holding only points 5 and 6.
        body.Polygons.reset();
        MakeBody({5, 6});
        XYZcoordinates clipboard;
        for (int n : c.clipboard)
            clipboard.push_back(ObjectPointAt(1000.0 + n, 0, 0, n));
        size_t asked = 0;
        // Answers are handed out in order; once they run out every further question still counts
        // and gets Abort, so asked equals the questions really put.
        PasteObjectPoints(body, clipboard, [&](int) {
            return asked < c.answers.size() ? c.answers[asked++] : (++asked, PasteAnswer::Abort);
        });
        EXPECT_EQ(Numbers(), c.numbers) << c.name;
        EXPECT_EQ(asked, size_t(c.questions)) << c.name;
        std::vector<double> xs;
        for (const ObjectPointRecord& p : body.Points->Points)
            xs.push_back(p.X);
        EXPECT_EQ(xs, c.xs) << c.name;
    }
}

// Only 5 collides, so the callback is asked exactly once; with NewNumber the pasted 5 becomes 1,
// the smallest free number, and 6 follows unasked.
TEST_F(ObjectPointActionsTest, PasteFiveAndSixIntoFive)
{
    struct Case {
        PasteAnswer answer;
        std::vector<int> numbers;
    };
    for (const Case& c : {Case{PasteAnswer::No, {5, 6}}, Case{PasteAnswer::NewNumber, {5, 1, 6}}}) {
        MakeBody({5});
        std::vector<int> asked;
        PasteObjectPoints(body, {ObjectPointAt(1, 1, 1, 5), ObjectPointAt(2, 2, 2, 6)}, [&](int n) {
            asked.push_back(n);
            return c.answer;
        });
        EXPECT_EQ(asked, std::vector<int>{5});
        EXPECT_EQ(Numbers(), c.numbers);
    }
}

TEST_F(ObjectPointActionsTest, DeleteRemovesTheRowsPointsInOnePass)
{
    struct Case {
        std::vector<int> indices;
        std::vector<int> left;
        int removed;
    };
    // {4, 0, 2} removes points 5, 1 and 3; in {1, 1, 7, -1} the repeated index counts once and the
    // out-of-range ones are ignored; an empty list removes nothing.
    for (const Case& c : {Case{{4, 0, 2}, {2, 4}, 3}, Case{{1, 1, 7, -1}, {1, 3, 4, 5}, 1}, Case{{}, {1, 2, 3, 4, 5}, 0}}) {
        MakeBody({1, 2, 3, 4, 5});
        EXPECT_EQ(DeleteObjectPointsAt(*body.Points, c.indices), c.removed);
        EXPECT_EQ(Numbers(), c.left);
        // Count must shrink with the vector, not just the visible list.
        EXPECT_EQ(body.Points->Count, int(c.left.size()));
        // The number lookup follows the compaction.
        for (size_t i = 0; i < c.left.size(); ++i) {
            ObjectPointRecord found;
            // Each remaining number is found at its compacted index, so the lookup is rebuilt
            // after deleting.
            EXPECT_EQ(FindPointXYZ(*body.Points, c.left[i], found), int(i));
        }
    }
}

TEST_F(ObjectPointActionsTest, RepeatedNumbersSelectEveryRowOfThem)
{
    MakeBody({1, 2, 2, 3, 3, 3});
    // Every row whose number appears more than once among the given rows is returned, including
    // the first occurrence.
    EXPECT_EQ(RowsWithRepeatedObjectNumbers(body.Points->Points, {0, 1, 2, 3, 4, 5}), (std::vector<int>{1, 2, 3, 4, 5}));
    // Rows in another order: positions are those of the rows given.
    EXPECT_EQ(RowsWithRepeatedObjectNumbers(body.Points->Points, {5, 0, 1}), std::vector<int>{});
    // Rows 2, 0, 1 carry numbers 2, 1, 2, so positions 0 and 2 in this list are returned, not
    // point indices.
    EXPECT_EQ(RowsWithRepeatedObjectNumbers(body.Points->Points, {2, 0, 1}), (std::vector<int>{0, 2}));
}

TEST_F(ObjectPointActionsTest, PolygonsDistancesAndCloudFromRows)
{
    MakeBody({1, 2, 3, 4});
    // Rows 0, 2, 3 hold numbers 1, 3, 4, and the polygon stores them reversed as 4, 3, 1.
    ASSERT_TRUE(ObjectPointsToPolygon(body, {0, 2, 3}));
    EXPECT_EQ(PolygonNumbers(), (std::vector<std::vector<int>>{{4, 3, 1}}));
    // A single row is not enough for a polygon, and the call reports false.
    EXPECT_FALSE(ObjectPointsToPolygon(body, {1}));
    body.Polygons.reset();
    // Four rows give every pair once, 4 * 3 / 2 = 6 two-point polygons, in pair order.
    EXPECT_EQ(ObjectPointsToDistances(body, {0, 1, 2, 3}), 6);
    EXPECT_EQ(PolygonNumbers(), (std::vector<std::vector<int>>{{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}));
    // Rows 1 and 3 are points 2 and 4; the cloud takes them reversed, so its first x is 40, and it
    // is marked modified.
    EXPECT_EQ(ObjectPointsToCloud(body, {1, 3}), 2);
    ASSERT_TRUE(body.PointCloud);
    EXPECT_EQ(body.PointCloud->CloudCount, 2);
    EXPECT_DOUBLE_EQ(body.PointCloud->CloudPoints[0].X, 40.0);
    EXPECT_DOUBLE_EQ(body.PointCloud->CloudPoints[1].X, 20.0);
    EXPECT_EQ(body.PointCloud->CloudModified, 1);
}

TEST_F(ObjectPointActionsTest, ResetSortNewNumberAndTableText)
{
    MakeBody({4, 8, 6});
    for (ObjectPointRecord& p : body.Points->Points)
        p.SX = p.SY = p.SZ = 2.5;
    // Index 9 is out of range and skipped, so only index 1, point 8, has its deviations zeroed.
    EXPECT_EQ(ResetObjectDeviations(*body.Points, {1, 9}), 1);
    EXPECT_EQ(body.Points->Points[1].SZ, 0.0);
    EXPECT_EQ(body.Points->Points[0].SZ, 2.5);
    EXPECT_EQ(NewObjectPointNumber(body), 4);
    // A body with no points starts numbering at 1.
    EXPECT_EQ(NewObjectPointNumber(TBodyRecord{}), 1);

    // Listed rows come first in the given order, and the point without a row, 8, is kept after
    // them.
    ReorderObjectPointsByRows(*body.Points, {2, 0});  // rows of 6 and 4 shown, 8 without row
    EXPECT_EQ(Numbers(), (std::vector<int>{6, 4, 8}));
    ObjectPointRecord found;
    // The number lookup follows the new order, finding 8 at its new index 2.
    EXPECT_EQ(FindPointXYZ(*body.Points, 8, found), 2);

    body.Body = QStringLiteral("Wall");
    // The body name and an empty line head the text; each row then ends in a carriage return, so
    // no rows leave just "Wall\r\r".
    EXPECT_EQ(ObjectPointTableText(body, {}, false), QStringLiteral("Wall\r\r"));
    // Row 1 is now point 4 at x 40, y -4, z 0, written tab-separated with four places.
    EXPECT_EQ(ObjectPointTableText(body, {1}, false, "."), QStringLiteral("Wall\r\r4\t40.0000\t-4.0000\t0.0000\t0\r"));
    // Point 4 was index 0 when index 1 was reset, so its deviations are still 2.5.
    EXPECT_EQ(ObjectPointTableText(body, {1}, true, "."),
              QStringLiteral("Wall\r\r4\t40.0000\t-4.0000\t0.0000\t0\t2.5000\t2.5000\t2.5000\r"));
    // A locale with a decimal comma gets commas, as the image table does.
    EXPECT_EQ(ObjectPointTableText(body, {1}, true, ","),
              QStringLiteral("Wall\r\r4\t40,0000\t-4,0000\t0,0000\t0\t2,5000\t2,5000\t2,5000\r"));
    // Leaving out the separator uses the system's decimal separator.
    EXPECT_EQ(ObjectPointTableText(body, {1}, true), ObjectPointTableText(body, {1}, true, SystemDecimalSeparator()));
}

// Here the rows list point numbers: the "{2, 1} +1" case turns 1 into 2 and 2 into 3, and
// duplicates are allowed.
TEST_F(ObjectPointActionsTest, RenumberMovesPointsAndPolygonsOnceOrNothing)
{
    struct Case {
        const char* name;
        std::vector<int> rows;
        int offset;
        bool polygons;
        RenumberOutcome outcome;
        std::vector<int> numbers;
        std::vector<int> polygon;
    };
    // Any result below 1 or past the largest int refuses the whole call and leaves points and
    // polygon as they were, while unknown numbers are skipped and Nothing means none matched.
    const Case cases[] = {
        {"+100 on all", {1, 2, 3, 4, 5}, 100, true, RenumberOutcome::Done, {101, 102, 103, 104, 105}, {101, 102, 103}},
        {"+1 onto taken numbers", {2, 1}, 1, true, RenumberOutcome::Done, {2, 3, 3, 4, 5}, {2, 3, 3}},
        {"-1 with point 1", {3, 1}, -1, true, RenumberOutcome::Refused, {1, 2, 3, 4, 5}, {1, 2, 3}},
        {"polygons kept", {1, 2}, 10, false, RenumberOutcome::Done, {11, 12, 3, 4, 5}, {1, 2, 3}},
        {"unknown rows skipped", {77, 3}, -2, true, RenumberOutcome::Done, {1, 2, 1, 4, 5}, {1, 2, 1}},
        {"no row found", {77}, 5, true, RenumberOutcome::Nothing, {1, 2, 3, 4, 5}, {1, 2, 3}},
        // A number past the largest int would wrap to a negative one, which a file keeps as switched off.
        {"beyond the largest number", {1, 5}, std::numeric_limits<int>::max() - 2, true, RenumberOutcome::Refused,
         {1, 2, 3, 4, 5}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        MakeBody({1, 2, 3, 4, 5});
        // Resetting keeps one polygon per case, since MakeBody leaves polygons alone; rows 2, 1, 0
        // store it as 1, 2, 3.
        body.Polygons.reset();
        ObjectPointsToPolygon(body, {2, 1, 0});
        EXPECT_EQ(RenumberObjectPoints(body, c.rows, c.offset, c.polygons), c.outcome) << c.name;
        EXPECT_EQ(Numbers(), c.numbers) << c.name;
        EXPECT_EQ(PolygonNumbers(), std::vector<std::vector<int>>{c.polygon}) << c.name;
    }
}

TEST_F(ObjectPointActionsTest, ImportPreviewShowsTheFirstThousandLines)
{
    // The inner block closes the stream and file so all 5000 lines are written before the preview
    // reads them.
    const QString file = temp.file(QStringLiteral("points.txt"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        QTextStream stream(&out);
        for (int i = 1; i <= 5000; ++i)
            stream << i << " 1.0 2.0 3.0\r\n";
    }
    const QStringList lines = ImportPreview(file);
    // Only the first 1000 lines come back, with the CR LF endings removed.
    ASSERT_EQ(lines.size(), 1000);
    EXPECT_EQ(lines.first(), QStringLiteral("1 1.0 2.0 3.0"));
    EXPECT_EQ(lines.last(), QStringLiteral("1000 1.0 2.0 3.0"));
    // A missing file gives an empty preview rather than an error.
    EXPECT_TRUE(ImportPreview(temp.file(QStringLiteral("missing.txt"))).isEmpty());
}

TEST_F(ObjectPointActionsTest, ImportSeparatorsShowAndStore)
{
    // The tab in the stored set is shown as the Tab switch, and the space is both kept in the text
    // and shown as the Space switch.
    const ImportSeparatorView defaults = ShowImportSeparators(QStringLiteral(" ;\t"));
    EXPECT_EQ(defaults.Text, QStringLiteral(" ;"));
    EXPECT_TRUE(defaults.Tab);
    EXPECT_TRUE(defaults.Space);
    struct Case {
        QString text;
        bool tab, space;
        QString stored;
    };
    // The Space switch wins and stores only a space; Tab alone stores only a tab; with neither,
    // the text is stored, cut to its first 10 characters, so "x" is dropped.
    for (const Case& c : {Case{QStringLiteral(" ;"), true, true, QStringLiteral(" ")},
                          Case{QStringLiteral(";,"), true, false, QStringLiteral("\t")},
                          Case{QStringLiteral(";"), false, false, QStringLiteral(";")},
                          Case{QStringLiteral(";,:|/-+*!?x"), false, false, QStringLiteral(";,:|/-+*!?")}})
        EXPECT_EQ(StoredImportSeparators(c.text, c.tab, c.space), c.stored) << c.text.toStdString();
}

TEST_F(ObjectPointActionsTest, ImportFieldsReadInTheShownUnitAndStore)
{
    struct Case {
        std::array<QString, 4> texts;  // X0, Y0, Z0, scale
        int unit;                      // the unit box
        int invalid;
        double x0, scale;
    };
    // The result is the index of the first unreadable field or -1; with unit 1 the text 2 reads as
    // 2000, and when a field fails X0 stays 0 though its own text was valid, so values are stored
    // only when all fields read.
    const Case cases[] = {
        {{"2", "0", "0", "1"}, 1, -1, 2000.0, 1.0},        // shown in m: 2 m
        {{"2 mm", "0", "0", "0"}, 2, -1, 2.0, 1000.0},     // scale 0 with "m" is the unit's
        {{"2", "x", "0", "1"}, 1, 1, 0.0, 1.0},
        {{"0", "0", "0", "two"}, 1, 3, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        ImportSettingsState state;
        state.Unit = c.unit;
        EXPECT_EQ(ReadImportFields(c.texts, 2, state), c.invalid) << c.texts[0].toStdString();
        EXPECT_DOUBLE_EQ(state.X0, c.x0);
        EXPECT_DOUBLE_EQ(state.Scale, c.scale);
    }

    LayoutParameters layout;
    layout.CommentChars = QStringLiteral("#");
    layout.DecimalChar = 0;
    layout.SeparatorChars = QStringLiteral(" ;\t");
    // The state is read from the layout first so StoreImportSettings can write back over the same
    // fields.
    ImportSettingsState state = ImportSettingsFromLayout(layout);
    state.Unit = 5;
    state.ApplyUnit = true;
    state.Scale = 304.8;
    state.Y0 = 7;
    state.Comment = QStringLiteral("%");  // shown only
    state.DecimalChar = 1;
    StoreImportSettings(state, layout);
    EXPECT_EQ(layout.ImportOptions.ImportUnit, 5);
    EXPECT_EQ(layout.ImportOptions.TransformUnits, 1);
    EXPECT_DOUBLE_EQ(layout.ImportOptions.Transformation.Scale, 304.8);
    EXPECT_DOUBLE_EQ(layout.ImportOptions.Transformation.ShiftY, 7.0);
    // The space switch shown from " ;\t" stores only a space.
    EXPECT_EQ(layout.SeparatorChars, QStringLiteral(" "));
    // The comment and decimal choices are shown only, so the layout keeps "#" and 0.
    EXPECT_EQ(layout.CommentChars, QStringLiteral("#"));
    EXPECT_EQ(layout.DecimalChar, 0);
    // With the unit switch on, the scale shown is the unit's.
    EXPECT_DOUBLE_EQ(ImportSettingsFromLayout(layout).Scale, 304.8);
    // Unit 2 scales by 1000, matching the scale of 1000 read for a zero scale in the fields above.
    EXPECT_DOUBLE_EQ(ImportUnitScale(2), 1000.0);
}

}  // namespace
