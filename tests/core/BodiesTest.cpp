/*
 * Tests the body list, body records and their polygons, extents and meshes. TBodyStructure is
 * exercised in both modes: OwnsBodies, where bodies are created, named, moved, deleted and taken,
 * and ReferencesBodies, which only points at bodies owned elsewhere and must never free them. Body
 * tests build on MakeFixtureBody, whose two polygons "Outline" and "Edge", five points, cloud and
 * two-triangle mesh supply the lengths and extents checked here; CopyBodyRecord is shown to be
 * deep by changing the copy and re-measuring the original. The fixture resets the global settings
 * and the body name counters before each test, so generated names start again at Object1 and new
 * records read fresh layout styles.
 */
#include <gtest/gtest.h>

#include "BodyFixtures.h"
#include "Bodies.h"
#include "PointImages.h"
#include "Random.h"
#include "Settings.h"
#include "TmcmImage.h"

#include <cmath>

namespace {

class BodiesTest : public ::testing::Test {
protected:
    // ResetSettings runs first so LayoutSettings, which new body and polygon records read from,
    // are at their defaults in every test.
    void SetUp() override
    {
        ResetSettings();
        ResetBodyNameCounters();
    }
    // Clearing the counters after each test as well keeps a later test's generated names
    // independent of this one.
    void TearDown() override { ResetBodyNameCounters(); }
};

// Yields nullptr for a body without a polygon list instead of dereferencing the empty pointer.
TPolygonRecord* polygonNamed(const TBodyRecord& body, const QString& name)
{
    return body.Polygons ? body.Polygons->Find(name) : nullptr;
}

// Builds a polygon with no point numbers and the layout's polygon style; the owner is optional so
// list-only tests can pass none.
std::unique_ptr<TPolygonRecord> polygon(const QString& name, TBodyRecord* owner = nullptr)
{
    auto p = std::make_unique<TPolygonRecord>(0, owner, LayoutSettings.Polygon);
    p->Polygon = name;
    return p;
}

}  // namespace

// ---- body list ----

TEST_F(BodiesTest, GeneratedBodyNamesCountOnAcrossNewBodyAndAddBody)
{
    // NewBody and AddBody draw generated names from one counter, so the second body is Object2
    // even though it came in through AddBody.
    TBodyStructure list;
    TBodyRecord* first = list.NewBody(QString());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Body, "Object1");
    EXPECT_TRUE(first->Listed);
    EXPECT_TRUE(first->BodyActive);

    auto body = std::make_unique<TBodyRecord>();
    body->BodyActive = false;
    TBodyRecord* second = body.get();
    // AddBody returns the new index (1), takes the record over and sets BodyActive even though the
    // caller left it false.
    EXPECT_EQ(list.AddBody(body, QString(), false), 1);
    EXPECT_EQ(body, nullptr);  // taken over by the list
    EXPECT_EQ(second->Body, "Object2");
    EXPECT_TRUE(second->BodyActive);
    EXPECT_EQ(list.Key(1), "Object2");

    // A generated name that is already taken (say, read from a file) is passed over.
    ASSERT_NE(list.NewBody(QStringLiteral("object3")), nullptr);
    // Names compare case-insensitively, so "object3" occupies Object3 and the counter moves on to
    // Object4.
    TBodyRecord* fourth = list.NewBody(QString());
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(fourth->Body, "Object4");
    EXPECT_EQ(list.Count(), 4);
}

TEST_F(BodiesTest, AddBodyOfATakenNameNeedsForce)
{
    TBodyStructure list;
    TBodyRecord* existing = list.NewBody(QStringLiteral("Wall"));
    ASSERT_NE(existing, nullptr);

    auto body = std::make_unique<TBodyRecord>();
    body->BodyActive = false;
    // With force false and the name already used ("WALL" matches "Wall" regardless of case),
    // AddBody returns the index of the entry holding that name, here 0, and adds nothing.
    EXPECT_EQ(list.AddBody(body, QStringLiteral("WALL"), false), 0);
    ASSERT_NE(body, nullptr);  // still the caller's, untouched
    EXPECT_TRUE(body->Body.isEmpty());
    EXPECT_FALSE(body->BodyActive);
    EXPECT_FALSE(body->Listed);
    EXPECT_EQ(list.Count(), 1);

    TBodyRecord* forced = body.get();
    // With force true a second entry of the same name is added at index 1, and the body takes the
    // forced name exactly as given.
    EXPECT_EQ(list.AddBody(body, QStringLiteral("WALL"), true), 1);
    EXPECT_EQ(forced->Body, "WALL");
    EXPECT_TRUE(forced->BodyActive);
    // Lookups find the first entry of the name.
    TBodyRecord* found = nullptr;
    EXPECT_EQ(list.GetBody(QStringLiteral("wall"), found), 0);
    EXPECT_EQ(found, existing);

    // NewBody has no force option, so a taken name gives nullptr and the count stays 2.
    EXPECT_EQ(list.NewBody(QStringLiteral("Wall")), nullptr);
    EXPECT_EQ(list.Count(), 2);
    std::unique_ptr<TBodyRecord> none;
    // An empty unique_ptr is refused with -1 even when forced.
    EXPECT_EQ(list.AddBody(none, QStringLiteral("x"), true), -1);
}

TEST_F(BodiesTest, LookupsByIndexAndName)
{
    TBodyStructure list;
    TBodyRecord* a = list.NewBody(QStringLiteral("A"));
    TBodyRecord* body = a;
    // Index lookups outside 0..Count()-1 return -1 and leave the out parameter as it was, unlike a
    // failed name lookup, which sets it to nullptr.
    for (const int index : {-1, 1, 5}) {
        EXPECT_EQ(list.GetBodyByIndex(index, body), -1);
        EXPECT_EQ(body, a);  // untouched
    }
    EXPECT_EQ(list.GetBodyByIndex(0, body), 0);
    EXPECT_EQ(body, a);
    EXPECT_EQ(list.GetBody(QStringLiteral("B"), body), -1);
    EXPECT_EQ(body, nullptr);
}

TEST_F(BodiesTest, MovingABodyKeepsTheRecordAndItsLookups)
{
    // Both modes must reorder identically; in the owning list each body is a separate record added
    // with its name, in the referencing one a pointer into owner.
    for (const auto ownership : {TBodyStructure::OwnsBodies, TBodyStructure::ReferencesBodies}) {
        TBodyStructure owner;
        TBodyStructure list(ownership);
        std::vector<TBodyRecord*> bodies;
        for (const char* name : {"A", "B", "C"}) {
            TBodyRecord* body = owner.NewBody(QLatin1String(name));
            if (ownership == TBodyStructure::OwnsBodies) {
                auto own = std::make_unique<TBodyRecord>();
                list.AddBody(own, QLatin1String(name), false);
                body = list.Object(list.Count() - 1);
            } else {
                list.AddBodyReference(body, QString(), false);
            }
            bodies.push_back(body);
        }
        // Moving index 0 to 2 shifts the other two up one place, and the name lookup follows the
        // record to its new index.
        EXPECT_TRUE(list.MoveBody(0, 2));
        EXPECT_EQ(list.Object(0), bodies[1]);
        EXPECT_EQ(list.Object(2), bodies[0]);
        EXPECT_EQ(list.IndexOf(QStringLiteral("a")), 2);
        EXPECT_TRUE(list.MoveBody(2, 99));  // past the end: the last place
        EXPECT_EQ(list.Object(2), bodies[0]);
        // Moving the last entry back to the front restores the original order, with key and record
        // moving together.
        EXPECT_TRUE(list.MoveBody(2, 0));
        EXPECT_EQ(list.Key(0), "A");
        // A source index outside the list is refused and leaves the count unchanged.
        EXPECT_FALSE(list.MoveBody(3, 0));
        EXPECT_EQ(list.Count(), 3);
    }  // the referencing list goes before its owner: under AddressSanitizer a freed body would show
}

TEST_F(BodiesTest, DeleteBodyFreesTheBodyWithEverythingItOwns)
{
    // Run under AddressSanitizer, a body left behind by the list shows up as a leak.
    TBodyStructure list;
    // MakeFixtureBody hands over a body that owns polygons, points, a cloud and a mesh, so
    // deleting it frees all of them.
    auto body = MakeFixtureBody();
    ASSERT_EQ(list.AddBody(body, QStringLiteral("Fixture"), false), 0);
    list.NewBody(QStringLiteral("Other"));
    // With two entries, index 2 and -1 are out of range and DeleteBody refuses both.
    EXPECT_FALSE(list.DeleteBody(2));
    EXPECT_FALSE(list.DeleteBody(-1));
    EXPECT_TRUE(list.DeleteBody(0));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("Fixture")), -1);
    EXPECT_EQ(list.Key(0), "Other");

    // TakeBody removes the entry and returns ownership to the caller instead of freeing it.
    auto taken = list.TakeBody(0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->Body, "Other");
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(BodiesTest, ReferencingListNeverFreesItsBodies)
{
    TBodyStructure project;
    TBodyRecord* a = project.NewBody(QStringLiteral("A"));
    TBodyRecord* b = project.NewBody(QStringLiteral("B"));
    {
        TBodyStructure selection(TBodyStructure::ReferencesBodies);
        // A referencing list cannot create or own bodies: NewBody gives nullptr and AddBody
        // returns -1, leaving the record with the caller.
        EXPECT_EQ(selection.NewBody(QStringLiteral("C")), nullptr);
        auto owned = std::make_unique<TBodyRecord>();
        EXPECT_EQ(selection.AddBody(owned, QStringLiteral("C"), false), -1);
        EXPECT_NE(owned, nullptr);
        // The opposite holds for an owning list, which refuses references with -1 even when
        // forced.
        EXPECT_EQ(project.AddBodyReference(a, QStringLiteral("A"), true), -1);

        a->BodyActive = false;
        // Adding a reference leaves BodyActive alone, where AddBody would have set it.
        EXPECT_EQ(selection.AddBodyReference(a, QStringLiteral("A"), false), 0);
        // An empty name makes the reference use the body's own name as its key.
        EXPECT_EQ(selection.AddBodyReference(b, QString(), false), 1);
        EXPECT_EQ(selection.Key(1), "B");
        EXPECT_EQ(selection.Object(1), b);
        // "a" matches the existing key "A", so without force the index of that entry, 0, comes
        // back and nothing is added.
        EXPECT_EQ(selection.AddBodyReference(b, QStringLiteral("a"), false), 0);
        // A forced name only sets the key in this list; the body keeps the name its owner gave it.
        EXPECT_EQ(selection.AddBodyReference(b, QStringLiteral("Other"), true), 2);
        EXPECT_EQ(b->Body, "B");  // the owner's name stays
        EXPECT_FALSE(a->BodyActive);
        EXPECT_TRUE(selection.DeleteBody(2));
        EXPECT_TRUE(selection.DeleteBody(0));
        // TakeBody cannot hand over a body the list does not own, so it returns nullptr.
        EXPECT_EQ(selection.TakeBody(0), nullptr);
        selection.AddBodyReference(a, QStringLiteral("A"), false);
        selection.AddBodyReference(b, QStringLiteral("B"), false);
        // Clear drops the references without touching the bodies; the final add checks that the
        // list's destructor does the same.
        selection.Clear();
        selection.AddBodyReference(b, QStringLiteral("B"), false);
    }  // the selection goes with b still in it
    EXPECT_EQ(a->Body, "A");
    EXPECT_EQ(b->Body, "B");
    EXPECT_EQ(project.Count(), 2);
}

// ---- body record ----

TEST_F(BodiesTest, NewBodyTakesItsStylesFromTheLayout)
{
    // The record constructor reads LayoutSettings, so these values must be set before the body is
    // built.
    LayoutSettings.ObjectPoint.Color = 0x112233;
    LayoutSettings.ObjectPoint.Size = 7;
    LayoutSettings.ObjectLine.LineWidth = 3;
    LayoutSettings.TriangulationLine.Color = 0x445566;
    const TBodyRecord body;
    EXPECT_EQ(body.BodyColor, 0x112233u);
    EXPECT_EQ(body.PointStyle.Point.Color, 0x112233u);
    EXPECT_EQ(body.PointStyle.Point.Size, 7);
    EXPECT_EQ(body.PointStyle.Line.LineWidth, 3);
    EXPECT_EQ(body.Triangles.MeshStyle.Line.Color, 0x445566u);
    // Point number -1 marks the extent corners as not taken from any real point.
    EXPECT_EQ(body.MinPoint.PointNumber, -1);
    EXPECT_EQ(body.MaxPoint.PointNumber, -1);
    EXPECT_EQ(body.MaxPoint.X, 0.0);
    EXPECT_TRUE(body.BodyActive);
    EXPECT_FALSE(body.Listed);
    EXPECT_GT(body.BodyCreated, 40000.0);  // a date of this century
    EXPECT_EQ(body.BodyModified, body.BodyCreated);
    EXPECT_EQ(body.Transformation.MeanScale, 1.0);
    EXPECT_EQ(body.ElementBlock.Factor1, 1.0);
    EXPECT_EQ(body.ElementBlock.Factor2, 1.0);
    EXPECT_EQ(body.Points, nullptr);
}

TEST_F(BodiesTest, CopyIsDeepSoDeletingInTheCopyLeavesTheOriginalIntact)
{
    // The original gets a point image chip, text, tag and type on top of the fixture, so the copy
    // is checked for each kind of owned data.
    auto original = MakeFixtureBody();
    original->PointImages = std::make_unique<TPointImageList>();
    auto chip = std::make_unique<TmcmImage>(8, 6, IF_GREY8);
    AddPointImage(*original->PointImages, 3, std::move(chip), false);
    original->BodyText = QStringList{QStringLiteral("line")};
    original->BodyTag = 7;
    original->BodyType = 2;

    TBodyRecord copy;
    copy.Body = QStringLiteral("Copy");
    // CopyBodyRecord returns 0 on success; the target keeps its own name, and its BodyType stays 0
    // rather than the source's 2, while tag and text are copied.
    ASSERT_EQ(CopyBodyRecord(*original, &copy), 0);
    EXPECT_EQ(copy.Body, "Copy");
    EXPECT_EQ(copy.BodyType, 0);
    EXPECT_EQ(copy.BodyTag, 7);
    EXPECT_EQ(copy.BodyText, original->BodyText);

    // Polygons: same names and numbers, own objects owned by the copy.
    ASSERT_NE(copy.Polygons, nullptr);
    ASSERT_EQ(copy.Polygons->Count(), 2);
    TPolygonRecord* copied = polygonNamed(copy, QStringLiteral("Outline"));
    TPolygonRecord* source = polygonNamed(*original, QStringLiteral("Outline"));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, source);
    // Each copied polygon is re-owned by the copy, so its lengths are measured against the copy's
    // points.
    EXPECT_EQ(copied->Owner, &copy);
    EXPECT_EQ(copied->PointNumbers, source->PointNumbers);
    EXPECT_TRUE(copied->Closing);

    // Deleting one polygon and extending another in the copy must leave the original's two
    // polygons and their point numbers unchanged.
    DeletePolygon(*copy.Polygons, copy.Polygons->IndexOf(QStringLiteral("Outline")));
    AddPolygonPoint(*polygonNamed(copy, QStringLiteral("Edge")), 1);
    // The original's polygons are still whole and still measured on the original's points.
    ASSERT_EQ(original->Polygons->Count(), 2);
    EXPECT_DOUBLE_EQ(ComputePolygonLength(*polygonNamed(*original, QStringLiteral("Outline"))), 14.0);
    EXPECT_EQ(polygonNamed(*original, QStringLiteral("Edge"))->PointCount, 2);

    // Points, cloud, mesh and chips are independent as well.
    ASSERT_NE(copy.Points, nullptr);
    EXPECT_EQ(copy.Points->Owner, &copy);
    EXPECT_EQ(copy.Points->Count, 5);
    // Deleting a point in the copy's list leaves the original's five points.
    DeletePointXYZ(*copy.Points, 1);
    EXPECT_EQ(original->Points->Count, 5);
    ASSERT_NE(copy.PointCloud, nullptr);
    EXPECT_NE(copy.PointCloud.get(), original->PointCloud.get());
    EXPECT_EQ(copy.PointCloud->CloudCount, 12);
    copy.PointCloud->CloudPoints[0].Z = 99;
    EXPECT_NE(original->PointCloud->CloudPoints[0].Z, 99);
    EXPECT_EQ(copy.Triangles.TriangleCount, 2);
    ASSERT_EQ(copy.Triangles.Triangles.size(), 2u);
    ASSERT_NE(copy.PointImages, nullptr);
    ASSERT_EQ(copy.PointImages->Count(), 1);
    EXPECT_EQ(copy.PointImages->Key(0), "3");
    EXPECT_NE(copy.PointImages->Object(0), original->PointImages->Object(0));
    EXPECT_EQ(copy.PointImages->Object(0)->Width(), 8);
    // Clearing the copy's chips must not free the original's, whose width is read again after.
    ClearPointImages(*copy.PointImages);
    EXPECT_EQ(original->PointImages->Object(0)->Width(), 8);

    // Freeing the copy leaves the original usable.
    auto second = std::make_unique<TBodyRecord>();
    // The copy is freed at once; measuring the original afterwards shows nothing it owns was
    // shared.
    CopyBodyRecord(*original, second.get());
    second.reset();
    EXPECT_DOUBLE_EQ(UpdatePolygonLength(*original, polygonNamed(*original, QStringLiteral("Outline"))), 10.0);
    // A null target is accepted and also returns 0.
    EXPECT_EQ(CopyBodyRecord(*original, nullptr), 0);
}

TEST_F(BodiesTest, PolygonLengthsFollowTheBodysPoints)
{
    auto body = MakeFixtureBody();
    TPolygonRecord* outline = polygonNamed(*body, QStringLiteral("Outline"));
    TPolygonRecord* edge = polygonNamed(*body, QStringLiteral("Edge"));
    // Compute closes the outline; Update never does, and stores its result.
    EXPECT_DOUBLE_EQ(ComputePolygonLength(*outline), 14.0);
    EXPECT_DOUBLE_EQ(ComputePolygonLength(*edge), 12.0);
    EXPECT_DOUBLE_EQ(UpdatePolygonLength(*body, outline), 10.0);
    EXPECT_DOUBLE_EQ(outline->PolygonLength, 10.0);
    // A null polygon gives length 0.
    EXPECT_EQ(UpdatePolygonLength(*body, nullptr), 0.0);

    // A missing point: Compute walks around it, Update drops both segments that touch it.
    DeletePointXYZ(*body->Points, 2);
    // After point 2 is deleted, Compute joins its neighbours directly and still closes, which
    // gives 12.
    EXPECT_DOUBLE_EQ(ComputePolygonLength(*outline), 5.0 + 4.0 + 3.0);
    // Update keeps only segments whose both ends exist and never closes, so of the Outline's
    // segments just one of length 3 remains.
    EXPECT_DOUBLE_EQ(UpdatePolygonLength(*body, outline), 3.0);
    // A closed polygon of two found points goes there and back.
    outline->PointNumbers = {1, 3};
    outline->PointCount = 2;
    // With just the two numbers 1 and 3 each method yields the single segment of 5.
    EXPECT_DOUBLE_EQ(ComputePolygonLength(*outline), 5.0);
    EXPECT_DOUBLE_EQ(UpdatePolygonLength(*body, outline), 5.0);
    outline->PointNumbers = {1, 3, 42};
    outline->PointCount = 3;
    // The missing number 42 is skipped, so the walk goes 1 to 3 and closes back to 1: 5 plus 5
    // gives 10.
    EXPECT_DOUBLE_EQ(ComputePolygonLength(*outline), 10.0);
    // PointCount beyond the numbers held is not followed.
    outline->PointCount = 10;
    // Only the three held numbers are walked; 3 to 42 has no end point and there is no closing,
    // which leaves 5.
    EXPECT_DOUBLE_EQ(UpdatePolygonLength(*body, outline), 5.0);

    auto orphan = polygon(QStringLiteral("P"));
    AddPolygonPoint(*orphan, 1);
    AddPolygonPoint(*orphan, 3);
    // A polygon without an owner has no points to measure against, so its length is 0.
    EXPECT_EQ(ComputePolygonLength(*orphan), 0.0);
}

TEST_F(BodiesTest, PurgeDropsVertexNumbersWithoutPoints)
{
    auto body = MakeFixtureBody();
    // BodyModified is zeroed again after the delete, so the final check shows PurgePolygonPoints
    // itself stamped the time.
    body->BodyModified = 0;
    DeletePointXYZ(*body->Points, 2);
    body->BodyModified = 0;
    PurgePolygonPoints(*body);
    const TPolygonRecord* outline = polygonNamed(*body, QStringLiteral("Outline"));
    // Number 2 lost its point and is dropped from Outline, while Edge keeps both its numbers
    // because both points still exist.
    EXPECT_EQ(outline->PointNumbers, (PointNumberArray{1, 3, 4}));
    EXPECT_EQ(outline->PointCount, 3);
    EXPECT_EQ(polygonNamed(*body, QStringLiteral("Edge"))->PointCount, 2);
    EXPECT_GT(body->BodyModified, 0.0);
}

TEST_F(BodiesTest, ExtentsCoverPointsCloudAndMesh)
{
    auto body = MakeFixtureBody();
    // Zeroing the stamp first lets the end of the test see UpdateBodyExtents mark the body as
    // modified.
    body->BodyModified = 0;
    UpdateBodyExtents(*body);
    // Points and mesh start at 0; the cloud spans X 10..16, Y 20..26 and rises above them.
    EXPECT_EQ(body->MinPoint.X, 0);
    EXPECT_EQ(body->MinPoint.Y, 0);
    EXPECT_EQ(body->MinPoint.Z, 0);
    EXPECT_EQ(body->MaxPoint.X, 16);
    EXPECT_EQ(body->MaxPoint.Y, 26);
    EXPECT_DOUBLE_EQ(body->MaxPoint.Z, FixtureHeight(16, 26));
    EXPECT_DOUBLE_EQ(body->PointCloud->MinPoint.Z, FixtureHeight(10, 20));
    // The body's overall corners are assembled from several sources, so they carry no point
    // number.
    EXPECT_EQ(body->MinPoint.PointNumber, -1);
    EXPECT_EQ(body->PointCloud->MinPoint.X, 10);
    EXPECT_EQ(body->PointCloud->MaxPoint.Y, 26);
    EXPECT_EQ(body->Triangles.MaxPoint.X, 3);
    EXPECT_EQ(body->Triangles.MaxPoint.Y, 4);
    EXPECT_EQ(body->Triangles.MinPoint.Z, 0);
    EXPECT_GT(body->BodyModified, 0.0);
    // With points and a cloud the point list carries the cloud's extent.
    EXPECT_EQ(body->Points->CloudMinPoint.X, 10);
    EXPECT_EQ(body->Points->CloudMinPoint.Y, 20);
    EXPECT_DOUBLE_EQ(body->Points->CloudMinPoint.Z, FixtureHeight(10, 20));
    EXPECT_EQ(body->Points->CloudMaxPoint.X, 16);
    EXPECT_DOUBLE_EQ(body->Points->CloudMaxPoint.Z, FixtureHeight(16, 26));

    // Nothing at all: the empty extent.
    TBodyRecord empty;
    UpdateBodyExtents(empty);
    // With nothing to cover, the minimum stays at 1.7e308 and the maximum at -1.7e308, so the
    // first real point would replace both.
    EXPECT_EQ(empty.MinPoint.X, 1.7e308);
    EXPECT_EQ(empty.MaxPoint.Z, -1.7e308);
}

// ---- polygons ----

TEST_F(BodiesTest, UnnamedPolygonsGetTheNextFreeName)
{
    // Entries added directly with list.Add bypass AddPolygon, yet their names still count as taken
    // for generated names.
    TPolygonList list;
    for (const char* name : {"Polygon1", "Polygon2", "Polygon3"})
        list.Add(QString::fromLatin1(name), polygon(QString::fromLatin1(name)));
    // Polygon1 to Polygon3 are taken, so the first generated name is Polygon4.
    TPolygonRecord* added = AddPolygon(list, polygon(QString()), false);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Polygon, "Polygon4");
    // The counter moved on with every call.
    EXPECT_EQ(AddPolygon(list, polygon(QString()), false)->Polygon, "Polygon5");
    // A named add keeps its name but still moves the counter, which is why the next generated name
    // is Polygon7 and Polygon6 is never used.
    EXPECT_EQ(AddPolygon(list, polygon(QStringLiteral("Named")), false)->Polygon, "Named");
    EXPECT_EQ(AddPolygon(list, polygon(QString()), false)->Polygon, "Polygon7");
    // A null polygon is refused and yields nullptr.
    EXPECT_EQ(AddPolygon(list, nullptr, true), nullptr);
}

TEST_F(BodiesTest, ReplacingAPolygonFreesTheOlderOne)
{
    TPolygonList list;
    AddPolygon(list, polygon(QStringLiteral("A")), true);
    AddPolygon(list, polygon(QStringLiteral("B")), true);
    // With replace true, "a" matches "A" regardless of case: the older entry is freed and the
    // newer one goes to the end, so "B" moves to index 0.
    TPolygonRecord* newer = AddPolygon(list, polygon(QStringLiteral("a")), true);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Key(0), "B");
    EXPECT_EQ(list.Object(1), newer);
    // With replace false a second "B" is appended, so duplicate names can coexist.
    AddPolygon(list, polygon(QStringLiteral("B")), false);
    EXPECT_EQ(list.Count(), 3);

    TPolygonRecord* found = nullptr;
    // An out-of-range index gives -1 and sets found to nullptr; an index in range is returned
    // along with its polygon.
    EXPECT_EQ(GetPolygonByIndex(list, 3, found), -1);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(GetPolygonByIndex(list, 1, found), 1);
    EXPECT_EQ(found, newer);
    // Out-of-range deletes are ignored and leave the count unchanged.
    DeletePolygon(list, 7);  // ignored
    DeletePolygon(list, 0);
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(BodiesTest, AddPolygonsCopiesIntoTheTarget)
{
    auto body = MakeFixtureBody();
    TPolygonList target;
    AddPolygon(target, polygon(QStringLiteral("Edge")), true);
    // A null target is rejected with false.
    EXPECT_FALSE(AddPolygons(*body->Polygons, nullptr));
    // Each source polygon is copied and replaces the target's polygon of the same name; the copies
    // keep the source body as owner, since the target list has none of its own.
    ASSERT_TRUE(AddPolygons(*body->Polygons, &target));
    ASSERT_EQ(target.Count(), 2);  // "Edge" replaced
    const TPolygonRecord* edge = target.Find(QStringLiteral("Edge"));
    EXPECT_NE(edge, body->Polygons->Find(QStringLiteral("Edge")));
    EXPECT_EQ(edge->PointNumbers, (PointNumberArray{4, 5}));
    EXPECT_EQ(edge->Owner, body.get());

    // Into itself: each polygon replaced by its copy.
    ASSERT_TRUE(AddPolygons(target, &target));
    EXPECT_EQ(target.Count(), 2);
    EXPECT_EQ(target.Find(QStringLiteral("Outline"))->PointCount, 4);
}

TEST_F(BodiesTest, CopyPolygonRecordKeepsTheTargetsOwner)
{
    TBodyRecord a, b;
    auto source = polygon(QStringLiteral("S"), &a);
    AddPolygonPoint(*source, 5);
    source->Closing = true;
    source->Copies = 2;
    source->PolygonTag = -4;
    source->PolygonValue = 1.5;
    // The target starts with three zeroed point numbers, so the copy must also shrink the array to
    // the source's size.
    TPolygonRecord target(3, &b, LayoutSettings.Polygon);
    EXPECT_EQ(target.PointNumbers, (PointNumberArray{0, 0, 0}));
    EXPECT_EQ(CopyPolygonRecord(*source, nullptr), 0);
    // Returns 1 when a target was written and 0 for a null target; everything but Owner comes from
    // the source.
    EXPECT_EQ(CopyPolygonRecord(*source, &target), 1);
    EXPECT_EQ(target.Owner, &b);
    EXPECT_EQ(target.Polygon, "S");
    EXPECT_EQ(target.PointNumbers, (PointNumberArray{5}));
    EXPECT_EQ(target.PointCount, 1);
    EXPECT_TRUE(target.Closing);
    EXPECT_EQ(target.Copies, 2);
    EXPECT_EQ(target.PolygonTag, -4);
    EXPECT_EQ(target.PolygonValue, 1.5);
    // Changing the source afterwards leaves the target's numbers unchanged, so the array was
    // copied, not shared.
    source->PointNumbers[0] = 6;
    EXPECT_EQ(target.PointNumbers[0], 5);
}

// ---- mesh ----

TEST_F(BodiesTest, NormalsAndBoxCornersOfTheMesh)
{
    TriangleData mesh;
    TriangleRecord up, down, flat;
    // up runs counterclockwise seen from +Z and down clockwise, so their unit normals point along
    // +Z and -Z.
    up.Vertices = {Vector3{0, 0, 0}, Vector3{2, 0, 0}, Vector3{0, 2, 0}};
    down.Vertices = {Vector3{0, 0, 1}, Vector3{0, 3, 1}, Vector3{3, 0, 1}};
    // flat's vertices lie on one line, so its preset normal (5, 5, 5) is replaced by a zero normal
    // rather than kept.
    flat.Vertices = {Vector3{0, 0, 0}, Vector3{1, 1, 1}, Vector3{2, 2, 2}};
    flat.Normal = Vector3{5, 5, 5};
    mesh.Triangles = {up, down, flat};
    // The eight box corners are built from MinPoint and MaxPoint: Corners[0] is the minimum corner
    // and Corners[6] the maximum one.
    mesh.MinPoint.X = -1;
    mesh.MaxPoint.X = 2;
    mesh.MaxPoint.Y = 3;
    mesh.MaxPoint.Z = 4;
    UpdateTriangleNormals(mesh);
    EXPECT_EQ(mesh.Triangles[0].Normal.Z, 1.0);
    EXPECT_EQ(mesh.Triangles[1].Normal.Z, -1.0);
    EXPECT_EQ(mesh.Triangles[2].Normal.X, 0.0);
    EXPECT_EQ(mesh.Triangles[2].Normal.Z, 0.0);
    EXPECT_EQ(mesh.Corners[0].X, -1);
    EXPECT_EQ(mesh.Corners[0].Z, 0);
    EXPECT_EQ(mesh.Corners[6].X, 2);
    EXPECT_EQ(mesh.Corners[6].Y, 3);
    EXPECT_EQ(mesh.Corners[6].Z, 4);
}

TEST_F(BodiesTest, MeshVerticesBecomeDistinctPoints)
{
    auto body = MakeFixtureBody();
    XYZcoordinates points;
    // Vertices closer than the tolerance merge, so the two triangles' six vertices give four
    // points, numbered from 1 in the order they first appear, with point code 0.
    ASSERT_EQ(TriangleVerticesToPoints(body->Triangles.Triangles, points, 1e-6), 4);
    const double expected[4][2] = {{0, 0}, {3, 0}, {3, 4}, {0, 4}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(points[i].PointNumber, i + 1);
        EXPECT_EQ(points[i].X, expected[i][0]);
        EXPECT_EQ(points[i].Y, expected[i][1]);
        EXPECT_EQ(points[i].PointCode, 0);
    }
    // With tolerance 0 no distance is strictly below it, so all six vertices stay; with 100 every
    // vertex falls within one point.
    EXPECT_EQ(TriangleVerticesToPoints(body->Triangles.Triangles, points, 0), 6);
    EXPECT_EQ(TriangleVerticesToPoints(body->Triangles.Triangles, points, 100), 1);
    EXPECT_EQ(TriangleVerticesToPoints({}, points, 1), 0);
}

TEST_F(BodiesTest, MeshVerticesMatchTheComparisonWithEveryAcceptedPoint)
{
    // Clustered vertices around and across cube borders, some far out, compared with the plain
    // quadratic rule.
    SeedProgramRandom(7);
    TriangleList triangles(400);
    for (TriangleRecord& t : triangles)
        for (Vector3& v : t.Vertices) {
            // About one coordinate pair in ten is spread up to 1e17 away, so far-out values are
            // compared as well as the clustered ones.
            const double spread = RandomUniform() < 0.1 ? 1e17 : 3.0;
            // Rounding to a 0.1 grid and adding a small jitter puts many vertices close to one
            // another and near grid borders, across the tolerances tried.
            v = Vector3{std::round(RandomUniform() * spread) * 0.1 + RandomUniform() * 0.05,
                        std::round(RandomUniform() * spread) * 0.1 - RandomUniform() * 0.05, RandomUniform() * 0.2};
        }
    for (const double tolerance : {0.01, 0.05, 0.1, 0.3}) {
        XYZcoordinates reference;
        for (const TriangleRecord& t : triangles)
            for (const Vector3& v : t.Vertices) {
                // The reference keeps a vertex only when no kept point lies strictly within the
                // tolerance, checking every kept point, which is the result
                // TriangleVerticesToPoints must match.
                bool close = false;
                for (const ObjectPointRecord& p : reference)
                    close = close || std::sqrt((v.X - p.X) * (v.X - p.X) + (v.Y - p.Y) * (v.Y - p.Y)
                                               + (v.Z - p.Z) * (v.Z - p.Z)) < tolerance;
                if (!close) {
                    ObjectPointRecord p;
                    p.X = v.X;
                    p.Y = v.Y;
                    p.Z = v.Z;
                    reference.push_back(p);
                }
            }
        XYZcoordinates points;
        ASSERT_EQ(TriangleVerticesToPoints(triangles, points, tolerance), static_cast<int>(reference.size()))
            << tolerance;
        // Coordinates are compared in order, so the function must also keep first-seen vertices in
        // the same sequence.
        for (size_t i = 0; i < points.size(); ++i) {
            ASSERT_EQ(points[i].X, reference[i].X);
            ASSERT_EQ(points[i].Y, reference[i].Y);
            ASSERT_EQ(points[i].Z, reference[i].Z);
        }
    }
}

TEST_F(BodiesTest, QuadGridCells)
{
    TQuadGrid grid;
    // A grid of 3 by 2 gives three outer entries of two cells each, addressed as grid[x][y].
    CreateQuadGrid(grid, 3, 2);
    ASSERT_EQ(grid.size(), 3u);
    ASSERT_EQ(grid[2].size(), 2u);
    TQuadPoints& cell = grid[2][1];
    EXPECT_FALSE(QuadContainsIndex(cell, 4));
    AddQuadIndex(cell, 4);
    AddQuadIndex(cell, 9);
    // Count tracks the indexes added to a cell; other cells stay empty.
    EXPECT_EQ(cell.Count, 2);
    EXPECT_TRUE(QuadContainsIndex(cell, 9));
    EXPECT_FALSE(QuadContainsIndex(grid[0][0], 9));
    // Freeing takes the same dimensions and leaves the grid empty; a zero dimension creates no
    // cells at all.
    FreeQuadGrid(grid, 3, 2);
    EXPECT_TRUE(grid.empty());
    CreateQuadGrid(grid, 0, 5);
    EXPECT_TRUE(grid.empty());
}
