// The polygon editor's point text, polygon copy, paste and delete, thinning a cloud, reversing and
// deleting triangles, and points from a mesh, without widgets.

#include "Bodies.h"
#include "BodyFixtures.h"
#include "EditorTestSupport.h"
#include "ObjectDataActions.h"
#include "PolygonEdits.h"

namespace {

// Each array is {number, x, y, z}, and the number is truncated to int. The point list is made with
// the body as its owner, and points go in in the order given, so tests can rely on that order when
// they read Points back.
std::unique_ptr<TBodyRecord> dataBodyWithPoints(std::initializer_list<std::array<double, 4>> points)
{
    auto body = std::make_unique<TBodyRecord>();
    body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
    for (const auto& p : points) {
        ObjectPointRecord r;
        SetObjectPoint(int(p[0]), r, p[1], p[2], p[3]);
        AddPointXYZ(*body->Points, r);
    }
    return body;
}

// The polygon list is created on first use, so a body from dataBodyWithPoints needs no further
// setup. The polygon gets the body as owner and the layout's polygon settings and is then moved
// into the list; the raw pointer returned is the one the list holds.
TPolygonRecord* dataAddPolygon(TBodyRecord& body, const QString& name, PointNumberArray numbers, bool closed)
{
    if (!body.Polygons)
        body.Polygons = std::make_unique<TPolygonList>();
    auto p = std::make_unique<TPolygonRecord>(0, &body, LayoutSettings.Polygon);
    p->Polygon = name;
    SetPolygonPoints(*p, numbers);
    p->Closing = closed;
    return AddPolygon(*body.Polygons, std::move(p), true);
}

// Apart from the Z of the first vertex, every triangle is the same unit right triangle with normal
// +Z. Numbering runs from 1, and TriangleCount is set to the vector's size so that an edit can be
// checked on both.
TriangleData dataNumberedMesh(int count)
{
    // Triangle i carries i in the Z of its first vertex, so moves are visible.
    TriangleData mesh;
    for (int i = 1; i <= count; ++i) {
        TriangleRecord t;
        t.Vertices = {Vector3{0, 0, double(i)}, Vector3{1, 0, 0}, Vector3{0, 1, 0}};
        t.Normal = Vector3{0, 0, 1};
        mesh.Triangles.push_back(t);
    }
    mesh.TriangleCount = count;
    return mesh;
}

}  // namespace

// Each test gets a fresh project, so Modified starts false. The global polygon clipboard is
// emptied before and after every test, so copies made in one test never reach another test's
// paste.
class ObjectDataActionsTest : public EditorTest {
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

// Only pieces equal to one of these texts survive, in the order they are written. Worked example:
// "3,1,,2,7,10" splits into 3, 1, empty, 2, 7 and 10; the empty piece and 7 match no text, which
// leaves {3, 1, 2, 10}.
TEST_F(ObjectDataActionsTest, PointTextKeepsOnlyPiecesWrittenAsBodyNumbers)
{
    const QStringList numbers{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("10")};
    struct Case {
        const char* text;
        PointNumberArray expected;
    } cases[] = {
        {"3,1,,2,7,10", {3, 1, 2, 10}},  // empty piece skipped, 7 is no point of the body
        {"1, 2", {1}},                   // a blank makes the piece another text
        {"01,2", {2}},                   // so does a leading zero
        {"10", {10}},                    // a last piece without comma
        {"a,3,", {3}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParsePolygonPointText(QString::fromLatin1(c.text), numbers), c.expected) << c.text;
}

TEST_F(ObjectDataActionsTest, PointTextRoundTripAndReverse)
{
    auto body = dataBodyWithPoints({{{1, 0, 0, 0}}, {{2, 1, 0, 0}}, {{3, 1, 1, 0}}, {{4, 0, 1, 0}}});
    EXPECT_EQ(BodyPointNumberTexts(*body), (QStringList{"1", "2", "3", "4"}));
    TPolygonRecord* p = dataAddPolygon(*body, QStringLiteral("P"), {1, 2, 3, 4}, false);
    // Every number is followed by a comma, the last one too, and parsing this text against the
    // body's texts gives the same array back.
    EXPECT_EQ(PolygonPointText(*p), QStringLiteral("1,2,3,4,"));
    EXPECT_EQ(ParsePolygonPointText(PolygonPointText(*p), BodyPointNumberTexts(*body)), p->PointNumbers);
    ReversePolygonPoints(*p);
    EXPECT_EQ(p->PointNumbers, (PointNumberArray{4, 3, 2, 1}));
    // A one-point polygon reverses to itself and keeps its count; 7 does not have to be a point of
    // the body here.
    SetPolygonPoints(*p, {7});
    ReversePolygonPoints(*p);
    EXPECT_EQ(p->PointNumbers, (PointNumberArray{7}));
    EXPECT_EQ(p->PointCount, 1);
}

// The length runs from vertex to vertex; a closed polygon's closing side is not counted.
TEST_F(ObjectDataActionsTest, ClosedTriangleLengthLeavesOutItsClosingSide)
{
    // Points 1, 2 and 3 form a 3-4-5 right triangle: side 1-2 is 3, side 2-3 is 4 and side 3-1 is
    // 5. For {3, 1, 2} the sides are 3-1 = 5 and 1-2 = 3, which gives 8, with the closing side 2-3
    // left out.
    auto body = dataBodyWithPoints({{{1, 0, 0, 0}}, {{2, 3, 0, 0}}, {{3, 3, 4, 0}}});
    struct Case {
        PointNumberArray numbers;
        bool closed;
        double length;
    } cases[] = {
        {{1, 2, 3}, true, 3.0 + 4.0},  // not 12
        {{1, 2, 3}, false, 3.0 + 4.0},
        {{3, 1, 2}, true, 5.0 + 3.0},
        {{1, 2}, true, 3.0},
        {{1, 9, 2, 3}, true, 4.0},      // the missing 9 drops its two sides
    };
    for (const Case& c : cases) {
        // Every case adds another polygon named T to the same body. Only the returned pointer is
        // checked, and its length must be both returned and stored in PolygonLength.
        TPolygonRecord* p = dataAddPolygon(*body, QStringLiteral("T"), c.numbers, c.closed);
        EXPECT_DOUBLE_EQ(UpdatePolygonLength(*body, p), c.length) << c.numbers.size() << " closed " << c.closed;
        EXPECT_DOUBLE_EQ(p->PolygonLength, c.length);
    }
}

TEST_F(ObjectDataActionsTest, PastedCopyReplacesThePolygonOfTheSameName)
{
    auto body = dataBodyWithPoints({{{1, 0, 0, 0}}, {{2, 3, 0, 0}}});
    TPolygonRecord* a = dataAddPolygon(*body, QStringLiteral("A"), {1, 2}, false);
    TPolygonRecord* b = dataAddPolygon(*body, QStringLiteral("B"), {2, 1}, true);
    body->Polygons->Current = body->Polygons->IndexOfObject(a);
    CopyPolygonsToClipboard({a, b});
    ASSERT_TRUE(PolygonClipboard);
    EXPECT_EQ(PolygonClipboard->Count(), 2);
    // Copies on the clipboard belong to no body; the paste sets the target body as owner, which is
    // checked below.
    EXPECT_EQ(PolygonClipboard->Object(0)->Owner, nullptr);

    // Zeroed so that any stamp written by the paste shows as greater than 0.
    body->BodyModified = 0;
    EXPECT_EQ(PastePolygons(*body), 2);
    // The pasted polygons replace A and B, which have the same names, so the count stays at 2
    // instead of 4.
    ASSERT_EQ(body->Polygons->Count(), 2);
    TPolygonRecord* pastedB = body->Polygons->Find(QStringLiteral("B"));
    ASSERT_TRUE(pastedB);
    EXPECT_EQ(pastedB->PointNumbers, (PointNumberArray{2, 1}));
    EXPECT_TRUE(pastedB->Closing);
    EXPECT_EQ(pastedB->Owner, body.get());
    EXPECT_GT(body->BodyModified, 0.0);
    EXPECT_TRUE(CurrentProject->Modified);

    // A second copy empties the clipboard first.
    CopyPolygonsToClipboard({pastedB});
    EXPECT_EQ(PolygonClipboard->Count(), 1);
}

TEST_F(ObjectDataActionsTest, DeletingTheCurrentPolygonLeavesNoCurrent)
{
    auto body = dataBodyWithPoints({{{1, 0, 0, 0}}});
    TPolygonRecord* a = dataAddPolygon(*body, QStringLiteral("A"), {1}, false);
    TPolygonRecord* b = dataAddPolygon(*body, QStringLiteral("B"), {1}, false);
    TPolygonRecord* c = dataAddPolygon(*body, QStringLiteral("C"), {1}, false);
    // Indices are 0-based in insertion order: A is 0, B is 1 and C is 2.
    body->Polygons->Current = 2;  // C
    EXPECT_EQ(DeletePolygons(*body, {a}), 1);
    EXPECT_EQ(body->Polygons->Current, 1);  // C moved up
    // The list passed does not have to follow the body's order. Both polygons are removed, and
    // since the current one is gone, Current falls to -1.
    EXPECT_EQ(DeletePolygons(*body, {c, b}), 2);
    EXPECT_EQ(body->Polygons->Count(), 0);
    EXPECT_EQ(body->Polygons->Current, -1);
    EXPECT_EQ(PastePolygons(*body), 0);  // no clipboard yet
}

// Only a factor that keeps at least one point thins; the project is marked, the object's modified
// time stays.
TEST_F(ObjectDataActionsTest, ReduceKeepsEvenlySpacedPointsForFactorsThatKeepOne)
{
    // The table's numbers fit a step of 10000 / factor rounded down, at least 1, and a kept count
    // of 10000 / step rounded down. For "2,5", read as 2.5, the step is 4000, and 10000 / 4000 =
    // 2.5 keeps 2 points, at 0 and 4000. For "20000" the step would be 0.5, raised to 1, so every
    // point is kept.
    struct Case {
        const char* factor;
        int kept;
        int step;  // between kept positions
    } cases[] = {
        {"1000", 1000, 10}, {"1", 1, 10000}, {"20000", 10000, 1}, {"3", 3, 3333},
        {"-1", -1, 0},      {"0", -1, 0},    {"x", -1, 0},        {"2,5", 2, 4000},
        // Below about 1 no point would be kept, also where the step passes every integer type.
        {"0.5", -1, 0},     {"0,99", -1, 0}, {"0.9999", -1, 0},   {"1e-20", -1, 0}, {"1e-305", -1, 0},
        {"0.99996", 1, 10000},  // the step rounds down to N itself
    };
    const double stamp = 40000.5;
    for (const Case& c : cases) {
        TBodyRecord body;
        body.PointCloud = MakeGridCloud(100, 100, 1.0, 1.0, 0.0, 0.0, 0);
        // Each point's X is set to its position, so the X values left after thinning show which
        // positions were kept.
        for (int i = 0; i < 10000; ++i)
            body.PointCloud->CloudPoints[size_t(i)].X = i;  // the position
        // Zeroed so that a 1 after thinning can only come from ReduceObjectCloud; the body stamp
        // gets a value that must survive every case.
        body.PointCloud->CloudModified = 0;
        body.BodyModified = stamp;
        CurrentProject->Modified = false;
        EXPECT_EQ(ReduceObjectCloud(body, QString::fromLatin1(c.factor)), c.kept) << c.factor;
        EXPECT_EQ(body.BodyModified, stamp) << c.factor;
        const TPointCloud& cloud = *body.PointCloud;
        // -1 means no thinning: the cloud keeps all 10000 points and its flag, and the project
        // stays unmarked.
        if (c.kept < 0) {
            EXPECT_EQ(cloud.CloudCount, 10000) << c.factor;
            EXPECT_EQ(cloud.CloudModified, 0) << c.factor;
            EXPECT_FALSE(CurrentProject->Modified) << c.factor;
            continue;
        }
        ASSERT_EQ(cloud.CloudCount, c.kept) << c.factor;
        ASSERT_EQ(cloud.CloudPoints.size(), size_t(c.kept));
        for (int k = 0; k < c.kept; ++k)
            ASSERT_EQ(cloud.CloudPoints[size_t(k)].X, double(k * c.step)) << c.factor << " at " << k;
        EXPECT_EQ(cloud.CloudModified, 1);
        EXPECT_TRUE(CurrentProject->Modified);
    }
    TBodyRecord noCloud;
    // A body without a cloud also gives -1.
    EXPECT_EQ(ReduceObjectCloud(noCloud, QStringLiteral("2")), -1);
}

TEST_F(ObjectDataActionsTest, DeletingTrianglesMovesTheLaterOnesDown)
{
    TriangleData mesh = dataNumberedMesh(10);
    // Numbers are 1-based. The duplicate 2 counts once, and 11 and 0 lie outside 1..10, so only
    // triangles 5 and 2 are removed and 2 is returned.
    EXPECT_EQ(DeleteTriangles(mesh, {5, 2, 2, 11, 0}), 2);
    ASSERT_EQ(mesh.Triangles.size(), 8u);
    EXPECT_EQ(mesh.TriangleCount, 8);
    const double expected[] = {1, 3, 4, 6, 7, 8, 9, 10};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(mesh.Triangles[size_t(i)].Vertices[0].Z, expected[i]) << i;  // former 6 is now number 4
}

TEST_F(ObjectDataActionsTest, ReverseTwiceRestoresATriangle)
{
    TriangleData mesh = dataNumberedMesh(3);
    const TriangleRecord before = mesh.Triangles[1];
    // Of {2, 7} only triangle 2 exists, so 1 is returned. Reversal swaps the first and third
    // vertices and flips the normal: the former third vertex (0, 1, 0) becomes the first, and the
    // Z of 2 moves to the third.
    EXPECT_EQ(ReverseTriangles(mesh, {2, 7}), 1);
    EXPECT_EQ(mesh.Triangles[1].Vertices[0].X, before.Vertices[2].X);
    EXPECT_EQ(mesh.Triangles[1].Vertices[2].Z, before.Vertices[0].Z);
    EXPECT_EQ(mesh.Triangles[1].Normal.Z, -1.0);
    ReverseTriangles(mesh, {2});
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(mesh.Triangles[1].Vertices[size_t(v)].Z, before.Vertices[size_t(v)].Z);
    EXPECT_EQ(mesh.Triangles[1].Normal.Z, 1.0);
}

TEST_F(ObjectDataActionsTest, PointsFromTrianglesReplaceOrAppend)
{
    TBodyRecord source;
    TriangleRecord a, b;
    a.Vertices = {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{1, 1, 0}};
    b.Vertices = {Vector3{0, 0, 0}, Vector3{1, 1, 0}, Vector3{0, 1, 0}};
    source.Triangles.Triangles = {a, b};

    // The two triangles share (0,0,0) and (1,1,0), so their six vertices hold only four positions.
    // A minimum distance of 0.001 merges the repeats into 4 points, while 0 keeps all 6. Without
    // append, the target's points are replaced and numbering starts at 1. With append, new numbers
    // follow the target's highest; four more numbers from 2147483644 would pass INT_MAX, so -1 is
    // returned.
    struct Case {
        double minDistance;
        bool append;
        int highest;  // the target's points are 7 and this
        int made;
        std::vector<int> numbers;
    } cases[] = {
        {0.001, false, 20, 4, {1, 2, 3, 4}},
        {0.0, false, 20, 6, {1, 2, 3, 4, 5, 6}},
        {0.001, true, 20, 4, {7, 20, 21, 22, 23, 24}},  // kept, then on from the highest, 20
        {0.001, true, 2147483643, 4, {7, 2147483643, 2147483644, 2147483645, 2147483646, 2147483647}},
        {0.001, true, 2147483644, -1, {7, 2147483644}},  // one past the largest number: nothing added
    };
    for (const Case& c : cases) {
        // A fresh target is made for each case, holding point 7 and the case's highest number, so
        // additions in one case do not shift the next.
        auto target = dataBodyWithPoints({{{7, 5, 5, 5}}, {{double(c.highest), 6, 6, 6}}});
        EXPECT_EQ(PointsFromTriangles(source, *target, c.minDistance, c.append), c.made);
        std::vector<int> numbers;
        for (const ObjectPointRecord& p : target->Points->Points)
            numbers.push_back(p.PointNumber);
        EXPECT_EQ(numbers, c.numbers) << c.minDistance << " " << c.append;
        EXPECT_EQ(target->Points->Count, int(numbers.size()));
        ObjectPointRecord found;
        // The list's own lookup must find the last point added, not only the vector holding it.
        EXPECT_GE(FindPointXYZ(*target->Points, numbers.back(), found), 0);
    }
    TBodyRecord empty, fresh;
    // With no triangles nothing is made, yet the target's point list is still created.
    EXPECT_EQ(PointsFromTriangles(empty, fresh, 0.001, false), 0);
    ASSERT_TRUE(fresh.Points);
}
