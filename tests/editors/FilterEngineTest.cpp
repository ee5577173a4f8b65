// The point filter's reading, combination and item tests, and its actions on points, triangles
// and images.

#include "BodyFixtures.h"
#include "EditorTestSupport.h"
#include "FilterEngine.h"
#include "ImageRecord.h"
#include "ObjectDataActions.h"
#include "PointMakers.h"
#include "StereoModels.h"

#include <numbers>

namespace {

// Builds a ticked filter row with inclusive limits from..to; the combinator is AND unless one is
// given, and every other field keeps the FilterElement default.
FilterElement range(double from, double to, std::uint8_t combinator = FilterAnd)
{
    FilterElement c;
    c.Active = true;
    c.Combinator = combinator;
    c.FromValue = from;
    c.ToValue = to;
    return c;
}

// Points are numbered 1..count and every one has SX 0.5; the code is n % 3, so codes run 1, 2, 0,
// 1, ... and all stay within any 0..10 code range.
std::unique_ptr<TBodyRecord> bodyWithPoints(int count)
{
    auto body = std::make_unique<TBodyRecord>();
    body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
    for (int n = 1; n <= count; ++n) {
        ObjectPointRecord p = ObjectPointAt(n, 2.0 * n, 0.0, n);
        p.PointCode = n % 3;
        p.SX = 0.5;
        AddPointXYZ(*body->Points, p);
    }
    return body;
}

// The record is moved into ProjectImages, which owns it from then on; the raw pointer stays usable
// until TearDown resets the program state. Points whose numbers are listed in off start switched
// off.
TImageRecord* addImage(int number, const std::vector<int>& points, const std::vector<int>& off = {})
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = number;
    image->ImagePoints = std::make_unique<TCoordinateListXY>();
    for (int n : points) {
        // Each point n lies at (n, n) and carries number n, so its distance from a principal point
        // is easy to work out.
        ImagePointRecord p = ImagePointAt(n, n, n);
        p.PointOff = std::find(off.begin(), off.end(), n) != off.end();
        AddPointXY(*image->ImagePoints, p);
    }
    // The pointer is taken before the move, because after AddImageRecord the unique_ptr no longer
    // holds the record.
    TImageRecord* raw = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);
    return raw;
}

}  // namespace

// Inheriting EditorTest gives every test a reset program state and a temporary data folder.
class FilterEngineTest : public EditorTest {};

TEST_F(FilterEngineTest, CombinesCriteriaInRowOrderWithInclusiveLimits)
{
    // values holds one value per criterion, in the same order as the rows, and is handed to
    // FilterPasses as a plain array.
    struct Case {
        const char* name;
        FilterCriteria criteria;
        std::vector<double> values;
        bool passes;
    };
    // Its limits 100..200 would match the 150 of the last case, so only the cleared tick keeps it
    // from letting that row pass.
    FilterElement inactiveOr = range(100, 200, FilterOr);
    inactiveOr.Active = false;
    const std::vector<Case> cases = {
        {"value at the lower limit", {range(1, 4)}, {1}, true},
        {"value at the upper limit", {range(1, 4)}, {4}, true},
        {"just outside", {range(1, 4)}, {4.0001}, false},
        {"two ANDs, second fails", {range(1, 4), range(0, 1)}, {2, 5}, false},
        {"only ORs: the first acts as AND, first holds", {range(1, 4, FilterOr), range(10, 20, FilterOr)}, {2, 0}, true},
        {"only ORs: second holds", {range(1, 4, FilterOr), range(10, 20, FilterOr)}, {9, 15}, true},
        {"only ORs: neither holds", {range(1, 4, FilterOr), range(10, 20, FilterOr)}, {9, 0}, false},
        {"first NOT excludes the matches", {range(1, 4, FilterNot)}, {3}, false},
        {"first NOT keeps the others", {range(1, 4, FilterNot)}, {7}, true},
        {"AND then NOT", {range(0, 10), range(5, 6, FilterNot)}, {5, 5}, false},
        {"an unticked OR changes nothing", {range(1, 4), inactiveOr}, {9, 150}, false},
    };
    for (const Case& c : cases) {
        // ApplyFirstOrRule changes the criteria it is given, so it works on a copy and each case
        // starts from its own list.
        FilterCriteria criteria = c.criteria;
        ApplyFirstOrRule(criteria);
        EXPECT_EQ(FilterPasses(criteria, c.values.data()), c.passes) << c.name;
    }
}

TEST_F(FilterEngineTest, ReadsRowsInOrderAndStopsAtTheFirstInvalidLimit)
{
    // One input row per object-point criterion; rows that are not set stay unticked.
    std::vector<FilterRowInput> rows(ObjectPointCriterionCount);
    rows[opNumber] = {true, FilterOr, "1", "4", ""};
    rows[opX] = {true, FilterAnd, "0.5", "2 m", ""};  // unit m: "0.5" is 500 mm
    rows[opSigmaX] = {true, FilterAnd, "0", "1", "0.25"};
    rows[opCode] = {true, FilterAnd, "5", "3", "7.9"};
    rows[opDistance] = {false, FilterAnd, "x", "y", ""};  // unticked: never read
    FilterCriteria criteria;
    // The 2 is the metre unit named in the row comments, so lengths come back in mm.
    const FilterReadResult read = ReadFilterRows(rows, ObjectPointRowRules(), 2, 0, criteria);
    ASSERT_TRUE(read.Ok());
    EXPECT_EQ(criteria[opNumber].Combinator, FilterAnd);  // the first-OR rule
    EXPECT_DOUBLE_EQ(criteria[opX].FromValue, 500.0);
    EXPECT_DOUBLE_EQ(criteria[opX].ToValue, 2000.0);
    // The sigma's new value goes through the unit as well: 0.25 m becomes 250 mm.
    EXPECT_TRUE(criteria[opSigmaX].HasNewValue);
    EXPECT_DOUBLE_EQ(criteria[opSigmaX].NewValue, 250.0);
    // Code 5..3 selects exactly 5; a code new value that is not whole is no new value.
    EXPECT_DOUBLE_EQ(criteria[opCode].FromValue, 5.0);
    EXPECT_DOUBLE_EQ(criteria[opCode].ToValue, 5.0);
    EXPECT_FALSE(criteria[opCode].HasNewValue);
    // An unticked row is read as inactive with Match true, so it can never make a combination
    // fail.
    EXPECT_FALSE(criteria[opDistance].Active);
    EXPECT_TRUE(criteria[opDistance].Match);

    // Two fields are now unreadable. The read reports the earlier row, opX, and field 1, the To
    // limit just spoiled; it never reaches the bad From of opSigmaX.
    rows[opX].To = "abc";
    rows[opSigmaX].From = "also bad";
    const FilterReadResult bad = ReadFilterRows(rows, ObjectPointRowRules(), 2, 0, criteria);
    EXPECT_EQ(bad.Row, int(opX));
    EXPECT_EQ(bad.Field, 1);
    EXPECT_DOUBLE_EQ(criteria[opSigmaX].FromValue, 0.0);  // nothing read after the failure
}

// The image-point page reads its "Code" edits whether the row is ticked or not, so a code that does
// not read refuses the page; the object-point page reads them only when ticked. An unticked code row
// that reads still takes no part.
TEST_F(FilterEngineTest, TheImagePointPageReadsItsCodeRowTickedOrNot)
{
    // failedRow is the row the read is expected to name; -1 means the whole page reads.
    struct Case {
        const char* name;
        bool imagePage;
        bool ticked;
        const char* from;
        int failedRow;  // -1: the page reads
    } cases[] = {
        {"image page, unticked code that does not read", true, false, "not a code", int(ipCode)},
        {"image page, ticked code that does not read", true, true, "not a code", int(ipCode)},
        {"image page, unticked code that reads", true, false, "3", -1},
        {"object page, unticked code that does not read", false, false, "not a code", -1},
        {"object page, ticked code that does not read", false, true, "not a code", int(opCode)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The code criterion has a different index on each page, and each page has a different row
        // count.
        const int code = c.imagePage ? int(ipCode) : int(opCode);
        const size_t count = c.imagePage ? size_t(ImagePointCriterionCount) : size_t(ObjectPointCriterionCount);
        std::vector<FilterRowInput> rows(count);
        // Row 0 is ticked and readable, so any failure in these cases can only come from the code
        // row.
        rows[0] = {true, FilterAnd, "1", "10", ""};
        // The new value "nor this" does not read either, so an unticked code row that reads must
        // still end up with no new value.
        rows[size_t(code)] = {c.ticked, FilterAnd, c.from, "5", "nor this"};
        FilterCriteria criteria;
        const FilterReadResult read =
            ReadFilterRows(rows, c.imagePage ? ImagePointRowRules() : ObjectPointRowRules(), 1, 0, criteria);
        EXPECT_EQ(read.Row, c.failedRow);
        // These checks only apply when the page read and the code row was unticked.
        if (read.Ok() && !c.ticked) {
            EXPECT_FALSE(criteria[size_t(code)].Active);
            EXPECT_TRUE(criteria[size_t(code)].Match);
            EXPECT_FALSE(criteria[size_t(code)].HasNewValue);
        }
    }
}

TEST_F(FilterEngineTest, AreaLimitsReadInTheAreaUnitOfTheLengthUnit)
{
    std::vector<FilterRowInput> rows(TriangleCriterionCount);
    rows[trArea] = {true, FilterAnd, "1", "2", ""};
    FilterCriteria criteria;
    // With the metre unit an area limit scales by 1000², so 1 m² becomes 1e6 mm².
    ASSERT_TRUE(ReadFilterRows(rows, TriangleRowRules(), 2, 0, criteria).Ok());  // unit m
    EXPECT_DOUBLE_EQ(criteria[trArea].FromValue, 1e6);  // 1 m² in mm²
    EXPECT_DOUBLE_EQ(criteria[trArea].ToValue, 2e6);
    // The area row still reads, so the failure named is the angle row, whose limit of 4 rad lies
    // above pi.
    rows[trSmallestAngle] = {true, FilterAnd, "0", "4", ""};  // radians above pi
    EXPECT_EQ(ReadFilterRows(rows, TriangleRowRules(), 2, 0, criteria).Row, int(trSmallestAngle));
}

// Coordinates, sigmas and distances take any limits; the triangle measures only limits in their range.
// A sigma's new value stays within 0 .. 1e30.
TEST_F(FilterEngineTest, OnlyTriangleLimitsAreRangeChecked)
{
    const struct {
        const char* name;
        const std::vector<FilterRowRule>* rules;
        int row;
        const char* from;
        const char* newValue;
        bool reads;
        bool hasNewValue;
    } cases[] = {
        {"image sigma x below 0", &ImagePointRowRules(), ipSigmaX, "-1", "", true, false},
        {"image radius below 0", &ImagePointRowRules(), ipRadius, "-0.5", "", true, false},
        {"image sigma y, new value below 0", &ImagePointRowRules(), ipSigmaY, "0", "-2", true, false},
        {"object sigma z below 0", &ObjectPointRowRules(), opSigmaZ, "-1", "0.5", true, true},
        {"object distance below 0", &ObjectPointRowRules(), opDistance, "-3", "", true, false},
        {"object X below 0", &ObjectPointRowRules(), opX, "-3", "", true, false},
        {"triangle shortest side below 0", &TriangleRowRules(), trShortest, "-1", "", false, false},
        {"triangle area below 0", &TriangleRowRules(), trArea, "-1", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every other row is unticked with 0..0 limits, so only the row under test can fail the
        // read.
        std::vector<FilterRowInput> rows(c.rules->size(), FilterRowInput{false, FilterAnd, "0", "0", ""});
        rows[size_t(c.row)] = {true, FilterAnd, c.from, "10", c.newValue};
        FilterCriteria criteria;
        const FilterReadResult read = ReadFilterRows(rows, *c.rules, 1, 0, criteria);
        EXPECT_EQ(read.Ok(), c.reads);
        if (c.reads) {
            // With unit argument 1 a limit comes back exactly as typed, for example -3 stays -3.0.
            EXPECT_DOUBLE_EQ(criteria[size_t(c.row)].FromValue, QString(c.from).toDouble());
            // A negative sigma new value (-2) is dropped without failing the row, while 0.5 is
            // kept.
            EXPECT_EQ(criteria[size_t(c.row)].HasNewValue, c.hasNewValue);
        }
    }
}

TEST_F(FilterEngineTest, MeasuresTriangles)
{
    TriangleRecord t;
    // A 3-4-5 right triangle in mm: area 3000·4000/2 = 6e6, sides 3000 and 5000, and the smallest
    // angle is atan2(3, 4), the one opposite the 3000 side.
    t.Vertices = {Vector3{0, 0, 0}, Vector3{3000, 0, 0}, Vector3{0, 4000, 0}};
    t.Normal = Vector3{0, 0, 1};
    const TriangleMeasures xy = MeasureTriangle(t, 0);
    EXPECT_DOUBLE_EQ(xy.Area, 6e6);
    EXPECT_DOUBLE_EQ(xy.Shortest, 3000.0);
    EXPECT_DOUBLE_EQ(xy.Longest, 5000.0);
    EXPECT_NEAR(xy.SmallestAngle, std::atan2(3.0, 4.0), 1e-12);
    // With the normal (0, 0, 1), axis argument 0 gives 0 and argument 1 gives pi/2.
    EXPECT_NEAR(xy.NormalAngle, 0.0, 1e-12);
    EXPECT_NEAR(MeasureTriangle(t, 1).NormalAngle, std::numbers::pi / 2, 1e-12);
    EXPECT_DOUBLE_EQ(MeasureTriangle(t, 3).NormalAngle, 0.0);  // "XYZ": no axis

    TriangleRecord degenerate;
    // Two vertices coincide, so one side has zero length; the smallest angle then comes back as 0.
    degenerate.Vertices = {Vector3{1, 1, 1}, Vector3{1, 1, 1}, Vector3{2, 1, 1}};
    EXPECT_DOUBLE_EQ(MeasureTriangle(degenerate, 0).SmallestAngle, 0.0);
}

TEST_F(FilterEngineTest, ObjectPointActionsOnHalfTheNumbers)
{
    // Every point passes the sigma and code ranges, so the number range 1..5 alone decides: 5 of
    // the 10 points match.
    FilterCriteria criteria(ObjectPointCriterionCount);
    criteria[opNumber] = range(1, 5);
    criteria[opSigmaX] = range(0, 1);
    criteria[opSigmaX].HasNewValue = true;
    criteria[opSigmaX].NewValue = 0.0;
    criteria[opCode] = range(0, 10);
    criteria[opCode].HasNewValue = true;
    criteria[opCode].NewValue = 7.9;
    ApplyFirstOrRule(criteria);

    auto body = bodyWithPoints(10);
    // Passing false only counts the matches; the points are left as they were.
    EXPECT_EQ(FilterObjectPoints(*body, criteria, FilterAction::Deactivate, false), 5);
    EXPECT_EQ(body->Points->Points[0].PointOff, 0);  // counting changes nothing
    EXPECT_EQ(FilterObjectPoints(*body, criteria, FilterAction::Deactivate, true), 5);
    for (const ObjectPointRecord& p : body->Points->Points)
        EXPECT_EQ(p.PointOff, p.PointNumber <= 5 ? 1 : 0) << p.PointNumber;

    // Replace writes only the values that have a new value: point 1 gets SX 0 and code 7 (7.9 cut
    // to a whole number), while point 10, outside the range, keeps SX 0.5.
    EXPECT_EQ(FilterObjectPoints(*body, criteria, FilterAction::Replace, true), 5);
    EXPECT_DOUBLE_EQ(body->Points->Points[0].SX, 0.0);
    EXPECT_EQ(body->Points->Points[0].PointCode, 7);  // truncated
    EXPECT_DOUBLE_EQ(body->Points->Points[9].SX, 0.5);
}

TEST_F(FilterEngineTest, DeletingObjectPointsCompactsTheListAndPurgesPolygons)
{
    auto body = MakeFixtureBody();  // points 1..5, polygons over them
    FilterCriteria criteria(ObjectPointCriterionCount);
    criteria[opNumber] = range(2, 3);
    ApplyFirstOrRule(criteria);
    // Numbers 2 and 3 match, so two points go and 1, 4, 5 remain.
    EXPECT_EQ(FilterObjectPoints(*body, criteria, FilterAction::Delete, true), 2);
    std::vector<int> left;
    for (const ObjectPointRecord& p : body->Points->Points)
        left.push_back(p.PointNumber);
    EXPECT_EQ(left, (std::vector<int>{1, 4, 5}));
    EXPECT_EQ(body->Points->Count, 3);
    ObjectPointRecord found;
    EXPECT_GE(FindPointXYZ(*body->Points, 5, found), 0);  // the number index follows the compaction
    TPolygonRecord* outline = body->Polygons->Find(QStringLiteral("Outline"));
    ASSERT_TRUE(outline);
    // Only the first PointCount entries of PointNumbers are treated as vertices, so the comparison
    // stops there.
    EXPECT_EQ(std::vector<int>(outline->PointNumbers.begin(), outline->PointNumbers.begin() + outline->PointCount),
              (std::vector<int>{1, 4}));
}

// After every walk, counting or applying, the polygons lose vertices whose points the object no longer has.
TEST_F(FilterEngineTest, BothPassesPurgePolygonVerticesWithoutPoints)
{
    // The three walks delete no point: the first only counts, the second switches points off, and
    // the third matches no number. In each case the polygon must still lose the vertex 99.
    const struct {
        bool apply;
        FilterAction action;
        int from, to;
    } cases[] = {{false, FilterAction::Delete, 2, 3},
                 {true, FilterAction::Deactivate, 2, 3},
                 {true, FilterAction::Delete, 50, 60}};  // deletes nothing
    for (const auto& c : cases) {
        auto body = MakeFixtureBody();  // points 1..5
        TPolygonRecord* outline = body->Polygons->Find(QStringLiteral("Outline"));
        ASSERT_TRUE(outline);
        // Vertex 99 has no point in the object, which holds only points 1..5.
        SetPolygonPoints(*outline, {1, 99, 4});
        FilterCriteria criteria(ObjectPointCriterionCount);
        criteria[opNumber] = range(c.from, c.to);
        ApplyFirstOrRule(criteria);
        FilterObjectPoints(*body, criteria, c.action, c.apply);
        EXPECT_EQ(body->Points->Points.size(), 5u);
        EXPECT_EQ(std::vector<int>(outline->PointNumbers.begin(), outline->PointNumbers.begin() + outline->PointCount),
                  (std::vector<int>{1, 4}))
            << "apply " << c.apply << " action " << int(c.action);
    }
}

TEST_F(FilterEngineTest, AbortWhileCountingChangesNothing)
{
    auto body = bodyWithPoints(10);
    FilterCriteria criteria(ObjectPointCriterionCount);
    criteria[opNumber] = range(1, 10);
    ApplyFirstOrRule(criteria);
    // The progress callback returns false on its first call. That aborts the count, so the result
    // is -1 and the list keeps all 10 points.
    EXPECT_EQ(FilterObjectPoints(*body, criteria, FilterAction::Delete, false, [](long long, long long) { return false; }),
              -1);
    EXPECT_EQ(body->Points->Points.size(), 10u);
}

TEST_F(FilterEngineTest, ImagePointsAreTestedByRadiusFromThePrincipalPoint)
{
    TImageRecord* image = addImage(1, {1, 2, 3, 4});
    image->Orientation.Interior.Xh = 1.0;
    image->Orientation.Interior.Yh = 1.0;
    FilterCriteria criteria(ImagePointCriterionCount);
    // With the principal point at (1, 1), points 1..4 lie at radii 0, √2, 2√2 and 3√2. The
    // inclusive limit 2√2 takes points 1..3, leaving only point 4.
    criteria[ipRadius] = range(0.0, std::hypot(2.0, 2.0));  // points 1..3
    ApplyFirstOrRule(criteria);
    EXPECT_EQ(FilterImagePoints(*image, criteria, FilterAction::Delete, true), 3);
    ASSERT_EQ(image->ImagePoints->Count, 1);
    EXPECT_EQ(image->ImagePoints->Points[0].PointNumber, 4);
}

TEST_F(FilterEngineTest, IdenticalPointsAreThoseEverySelectedImageHolds)
{
    // 7 in all three, 8 only in 1 and 2, 9 in all but switched off in the reference.
    TImageRecord* a = addImage(1, {7, 8, 9}, {9});
    TImageRecord* b = addImage(2, {8, 7, 9});
    TImageRecord* c = addImage(3, {9, 7, 1});
    auto empty = std::make_unique<TImageRecord>();
    // The record is made by hand so that it has no point list at all.
    empty->ImageNumber = 4;  // no point list: takes no part
    TImageRecord* none = empty.get();
    AddImageRecord(ProjectImages, std::move(empty), false);
    const std::vector<TImageRecord*> images = {none, a, b, c};

    // Only point 7 is on in image 1 and also held by images 2 and 3, which makes three image
    // points: one per image. Point 9 does not count because it is off in image 1.
    EXPECT_EQ(FilterIdenticalPoints(images, FilterAction::Deactivate, false), 3);
    EXPECT_EQ(FilterIdenticalPoints(images, FilterAction::Deactivate, true), 3);
    for (TImageRecord* image : {a, b, c})
        for (const ImagePointRecord& p : image->ImagePoints->Points)
            EXPECT_EQ(p.PointOff != 0, p.PointNumber == 7 || (image == a && p.PointNumber == 9))
                << image->ImageNumber << " " << p.PointNumber;
    // One image: every switched-on point of it.
    EXPECT_EQ(FilterIdenticalPoints({b}, FilterAction::Replace, false), 2);
    // 7 is now off in the reference, so only 8 (in a and b) goes.
    EXPECT_EQ(FilterIdenticalPoints({a, b}, FilterAction::Delete, true), 2);
    EXPECT_EQ(a->ImagePoints->Count, 2);
    EXPECT_LT(IndexOfPointXY(*b->ImagePoints, 8), 0);
}

TEST_F(FilterEngineTest, TrianglesAreDeletedByTheirMeasures)
{
    auto body = MakeFixtureBody();  // two triangles of 3 x 4 / 2 each in the XY plane
    // The added unit triangle has area 0.5, outside 5.9..6.1, so it must survive.
    body->Triangles.Triangles.push_back({{Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}}, Vector3{0, 0, 1}});
    // TriangleCount is set by hand to match the vector after the push_back.
    body->Triangles.TriangleCount = int(body->Triangles.Triangles.size());
    FilterCriteria criteria(TriangleCriterionCount);
    criteria[trArea] = range(5.9, 6.1);
    ApplyFirstOrRule(criteria);
    EXPECT_EQ(FilterTriangles(*body, criteria, 0, FilterAction::Delete, false), 2);
    EXPECT_EQ(FilterTriangles(*body, criteria, 0, FilterAction::Delete, true), 2);
    EXPECT_EQ(body->Triangles.TriangleCount, 1);
    EXPECT_DOUBLE_EQ(body->Triangles.Triangles[0].Vertices[1].X, 1.0);
}

TEST_F(FilterEngineTest, DeletedImagesLeaveNoReferenceBehind)
{
    TImageRecord* one = addImage(1, {1});
    TImageRecord* two = addImage(2, {1});
    two->ImageActive = false;
    auto model = std::make_unique<TModelRecord>();
    model->LeftImage = one;
    model->RightImage = two;
    ProjectModels.Add(QStringLiteral("M"), std::move(model));
    // Image two is both the model's right image and the current image, so deleting it must clear
    // both references.
    CurrentImage = two;
    FilterCriteria criteria(ImageCriterionCount);
    criteria[imActive] = range(0, 0, FilterNot);  // not active
    ApplyFirstOrRule(criteria);
    // The criterion matches one image; with apply false, Activate only counts it.
    EXPECT_EQ(FilterImages({one, two}, criteria, FilterAction::Activate, false), 1);
    EXPECT_EQ(DeleteFilteredImages({one, two}, criteria, true), 1);
    EXPECT_EQ(ProjectImages.Count(), 1);
    // The deleted image was two: the model's right slot is cleared while its left image stays.
    EXPECT_EQ(ProjectModels.Object(0)->RightImage, nullptr);
    EXPECT_EQ(ProjectModels.Object(0)->LeftImage, one);
    EXPECT_EQ(CurrentImage, nullptr);
    ResetStereoModels();
    // The question text puts the count and "Matches" before a carriage return, then the action.
    EXPECT_EQ(FilterQuestion(12, QStringLiteral("Delete")), QStringLiteral("12 Matches\rAction: Delete"));
}
