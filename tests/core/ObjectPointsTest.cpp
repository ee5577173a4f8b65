/*
 * Exercises the XYZ object point list: adding, replacing, finding and deleting points, the
 * bounding box and centre kept on the list, the time stamps written on points and on the owning
 * body, and copying one list into another. The box widens on each add but only shrinks when
 * UpdateBoundsXYZ is called, so several tests check the box between changes and that call. A list
 * built with an owner stamps the owner's BodyModified on creation and on changes. The stamps count
 * days since 1899-12-30, so helpers turn them back into a QDateTime and compare them with the
 * clock.
 */
#include <gtest/gtest.h>

#include "ObjectPoints.h"

#include <QDateTime>

#include <array>
#include <cmath>

namespace {

// Built through SetObjectPoint, so every field that setter resets starts cleared; coordinates
// default to the origin.
ObjectPointRecord pointXYZ(int number, double x = 0.0, double y = 0.0, double z = 0.0)
{
    ObjectPointRecord p;
    SetObjectPoint(number, p, x, y, z);
    return p;
}

// Point numbers in vector order, used to check the order left after replaces and deletes.
std::vector<int> numbersOf(const TCoordinateListXYZ& list)
{
    std::vector<int> numbers;
    for (const ObjectPointRecord& p : list.Points)
        numbers.push_back(p.PointNumber);
    return numbers;
}

// A stored date-time (days since 1899-12-30, local time) back as a QDateTime.
QDateTime fromStamp(double stamp)
{
    // floor takes the whole days, so a stamp of -0.25 gives day -1 plus 0.75 of a day. The
    // fraction is rounded to milliseconds; half a day is 43200000.
    const auto days = static_cast<qint64>(std::floor(stamp));
    const auto msecs = static_cast<int>(std::lround((stamp - static_cast<double>(days)) * 86400000.0));
    return QDateTime(QDate(1899, 12, 30).addDays(days), QTime(0, 0)).addMSecs(msecs);
}

// True when the stamp is the current time (within a few seconds).
bool isNow(double stamp)
{
    // Five seconds of slack covers the time between the stamp being written and this check.
    return std::llabs(fromStamp(stamp).msecsTo(QDateTime::currentDateTime())) < 5000;
}

void expectBox(const TCoordinateListXYZ& l, std::array<double, 6> box, std::array<double, 3> centre)
{
    // The order MinX, MinY, MinZ, MaxX, MaxY, MaxZ is the order of the box argument.
    EXPECT_EQ((std::array<double, 6>{l.MinX, l.MinY, l.MinZ, l.MaxX, l.MaxY, l.MaxZ}), box);
    EXPECT_EQ((std::array<double, 3>{l.CentreX, l.CentreY, l.CentreZ}), centre);
}

}  // namespace

TEST(ObjectPointList, NewListDefaultsAndOwnerStamp)
{
    TCoordinateListXYZ list;
    EXPECT_EQ(list.Owner, nullptr);
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.Selected, -1);
    EXPECT_EQ(list.Objectborders, 0);
    EXPECT_EQ(list.SpacingX, 10.0);
    EXPECT_EQ(list.SpacingY, 10.0);
    EXPECT_EQ(list.ReferencePlane, 0);
    // An empty list's box is inverted, min 1e30 and max −1e30, so the first point sets both sides;
    // the centre starts at zero.
    expectBox(list, {1e30, 1e30, 1e30, -1e30, -1e30, -1e30}, {0, 0, 0});

    TPointListOwner body;
    TCoordinateListXYZ owned(&body);
    EXPECT_EQ(owned.Owner, &body);
    EXPECT_TRUE(isNow(body.BodyModified));
}

TEST(ObjectPointList, AppendsWidenBoxAndStampTime)
{
    TCoordinateListXYZ list;
    ObjectPointRecord p = pointXYZ(1, 1, 2, 3);
    p.TimeStamp = 1.0;
    p.Color = 0x123456;
    p.PointFlag = 7;
    p.Covariance(2, 3) = 0.25;
    // The add returns 1 here and 2 for the next add. It replaces the given TimeStamp of 1.0 with
    // the current time but copies colour, flag and covariance unchanged.
    EXPECT_EQ(AddPointXYZ(list, p), 1);
    expectBox(list, {1, 2, 3, 1, 2, 3}, {1, 2, 3});
    EXPECT_EQ(list.Objectborders, 1);
    EXPECT_TRUE(isNow(list.Points[0].TimeStamp));
    EXPECT_EQ(list.Points[0].Color, 0x123456u);
    EXPECT_EQ(list.Points[0].PointFlag, 7);
    EXPECT_EQ(list.Points[0].Covariance(2, 3), 0.25);

    // The stamped add keeps the given stamp. The box grows to X −1..1 and Y 2..4, so the centre is
    // the midpoint (0, 3, 3).
    EXPECT_EQ(AddPointXYZStamped(list, pointXYZ(2, -1, 4, 3), 44000.5), 2);
    EXPECT_EQ(list.Points[1].TimeStamp, 44000.5);
    expectBox(list, {-1, 2, 3, 1, 4, 3}, {0, 3, 3});
    EXPECT_EQ(list.Count, 2);
}

TEST(ObjectPointList, BoxKeepsOldValuesUntilUpdate)
{
    TCoordinateListXYZ list;
    AddPointXYZ(list, pointXYZ(1, 0, 0, 0));
    AddPointXYZ(list, pointXYZ(2, 10, 20, 30));
    AddPointXYZ(list, pointXYZ(3, 4, 4, 4));

    // Replacing does not touch the box; UpdateBoundsXYZ recomputes it.
    AddOrReplacePointXYZ(list, pointXYZ(2, 2, 2, 2));
    // Point 2 moved from (10,20,30) to (2,2,2), but the box still spans 0..10, 0..20, 0..30, with
    // centre (5,10,15).
    expectBox(list, {0, 0, 0, 10, 20, 30}, {5, 10, 15});
    // Returns true while points exist. The recomputed box is 0..4 on each axis, from (0,0,0),
    // (2,2,2) and (4,4,4).
    EXPECT_TRUE(UpdateBoundsXYZ(list));
    expectBox(list, {0, 0, 0, 4, 4, 4}, {2, 2, 2});
    EXPECT_EQ(list.Objectborders, 1);

    for (int n : {1, 2, 3})
        EXPECT_TRUE(DeletePointXYZ(list, n));
    EXPECT_EQ(list.Count, 0);
    // Deleting leaves the box as it was. Only UpdateBoundsXYZ on the empty list, which returns
    // false, sets box and centre to zero.
    expectBox(list, {0, 0, 0, 4, 4, 4}, {2, 2, 2});
    EXPECT_FALSE(UpdateBoundsXYZ(list));
    expectBox(list, {0, 0, 0, 0, 0, 0}, {0, 0, 0});
    // An emptied list keeps the border flag it had; it is stored with the body.
    EXPECT_EQ(list.Objectborders, 1);
}

TEST(ObjectPointList, UpdateBoundsNeverReadsPastShortenedVector)
{
    TCoordinateListXYZ list;
    for (int n = 1; n <= 4; ++n)
        AddPointXYZ(list, pointXYZ(n, n, -n, 2 * n));
    list.Points.resize(2);  // a computation shortened the vector and left Count at 4
    EXPECT_TRUE(UpdateBoundsXYZ(list));
    // Only the remaining points (1,−1,2) and (2,−2,4) count: X 1..2, Y −2..−1, Z 2..4.
    expectBox(list, {1, -2, 2, 2, -1, 4}, {1.5, -1.5, 3});
}

TEST(ObjectPointList, ReplaceKeepsPositionAndStampsZeroTimeOnly)
{
    TCoordinateListXYZ list;
    AddPointXYZStamped(list, pointXYZ(5), 100.0);
    AddPointXYZStamped(list, pointXYZ(6), 100.0);
    // Numbers need not be unique: point 5 is added twice.
    AddPointXYZStamped(list, pointXYZ(5), 100.0);

    ObjectPointRecord fresh = pointXYZ(5, 9, 9, 9);
    fresh.TimeStamp = 0.0;
    // The return is the index of the first matching point in vector order. A zero TimeStamp on the
    // replacement becomes the current time.
    EXPECT_EQ(AddOrReplacePointXYZ(list, fresh), 0);  // the earlier of two 5s
    EXPECT_TRUE(isNow(list.Points[0].TimeStamp));
    EXPECT_EQ(list.Points[0].X, 9.0);
    // The later point 5, at index 2, is untouched.
    EXPECT_EQ(list.Points[2].X, 0.0);

    ObjectPointRecord dated = pointXYZ(6, 1, 1, 1);
    dated.TimeStamp = 123.25;
    EXPECT_EQ(AddOrReplacePointXYZ(list, dated), 1);
    EXPECT_EQ(list.Points[1].TimeStamp, 123.25);

    ObjectPointRecord added = pointXYZ(8);
    added.TimeStamp = 7.0;
    // An absent number is appended: the return is its index 3, the count becomes 4, and the
    // earlier order is kept.
    EXPECT_EQ(AddOrReplacePointXYZ(list, added), 3);
    EXPECT_EQ(list.Count, 4);
    EXPECT_EQ(numbersOf(list), (std::vector<int>{5, 6, 5, 8}));
}

TEST(ObjectPointList, ChangesStampTheOwningBody)
{
    using Step = void (*)(TCoordinateListXYZ&);
    const struct {
        const char* what;
        Step run;
        bool stamps;
    } steps[] = {
        {"add", [](TCoordinateListXYZ& l) { AddPointXYZ(l, pointXYZ(3)); }, true},
        {"add stamped", [](TCoordinateListXYZ& l) { AddPointXYZStamped(l, pointXYZ(3), 5.0); }, true},
        {"replace", [](TCoordinateListXYZ& l) { AddOrReplacePointXYZ(l, pointXYZ(1)); }, true},
        {"delete", [](TCoordinateListXYZ& l) { DeletePointXYZ(l, 2); }, true},
        {"delete at", [](TCoordinateListXYZ& l) { DeletePointXYZAt(l, 0); }, true},
        {"delete absent", [](TCoordinateListXYZ& l) { DeletePointXYZ(l, 99); }, false},
        {"delete at invalid", [](TCoordinateListXYZ& l) { DeletePointXYZAt(l, 2); }, false},
        {"update bounds", [](TCoordinateListXYZ& l) { UpdateBoundsXYZ(l); }, false},
        {"clear", [](TCoordinateListXYZ& l) { ClearPointsXYZ(l); }, false},
    };
    // Each step runs on a fresh two-point list whose owner stamp was set to zero, so a nonzero
    // stamp afterwards shows the step stamped the body.
    for (const auto& step : steps) {
        TPointListOwner body;
        TCoordinateListXYZ list(&body);
        AddPointXYZ(list, pointXYZ(1));
        AddPointXYZ(list, pointXYZ(2));
        body.BodyModified = 0.0;
        step.run(list);
        // Steps that change the points stamp the body. A delete that finds nothing, an index past
        // the end, a bounds update and a clear leave it at zero.
        EXPECT_EQ(body.BodyModified != 0.0, step.stamps) << step.what;
        if (step.stamps) {
            EXPECT_TRUE(isNow(body.BodyModified)) << step.what;
        }
    }
}

TEST(ObjectPointList, FindAndDelete)
{
    TCoordinateListXYZ list;
    // Numbers 3, 1, 4, 1, 5 with X = 10·number; number 1 sits at indexes 1 and 3.
    for (int n : {3, 1, 4, 1, 5})
        AddPointXYZ(list, pointXYZ(n, n * 10.0));
    ObjectPointRecord found = pointXYZ(77);
    // Finds the first index with that number and copies that point out. On a miss it returns −1
    // and leaves the output as it was, still number 77.
    EXPECT_EQ(FindPointXYZ(list, 1, found), 1);
    EXPECT_EQ(found.X, 10.0);
    found = pointXYZ(77);
    EXPECT_EQ(FindPointXYZ(list, 9, found), -1);
    EXPECT_EQ(found.PointNumber, 77);
    EXPECT_TRUE(ObjectPointExists(list, 5));
    EXPECT_FALSE(ObjectPointExists(list, 2));

    struct Case {
        const char* text;
        int expected;
    } texts[] = {{"4", 2}, {" 4 ", 2}, {"12a", -1}, {"", -1}, {"1.0", -1}, {"x", -1}, {"-7", -1}};
    // The text must be a whole integer, surrounding spaces allowed: "4" and " 4 " find index 2.
    // Trailing letters, a decimal point, an empty string, a non-number and "-7" all give −1.
    for (const Case& c : texts)
        EXPECT_EQ(FindPointXYZText(list, QString::fromUtf8(c.text), found), c.expected) << c.text;

    // Number 2 is absent and indexes 5 and −1 lie outside 0..4, so these three calls change
    // nothing.
    EXPECT_FALSE(DeletePointXYZ(list, 2));
    EXPECT_EQ(list.Count, 5);
    EXPECT_FALSE(DeletePointXYZAt(list, 5));
    EXPECT_FALSE(DeletePointXYZAt(list, -1));
    // Deleting by number removes only the first 1, at index 1; the 1 at index 3 stays.
    EXPECT_TRUE(DeletePointXYZ(list, 1));
    EXPECT_EQ(numbersOf(list), (std::vector<int>{3, 4, 1, 5}));
    EXPECT_TRUE(DeletePointXYZAt(list, 0));
    EXPECT_EQ(numbersOf(list), (std::vector<int>{4, 1, 5}));
    EXPECT_EQ(list.Count, 3);
}

TEST(ObjectPointList, CentroidAndNextFreeNumber)
{
    TCoordinateListXYZ list;
    ObjectPointRecord c;
    c.PointCode = 5;
    c.Color = 9;
    // On an empty list the output is reset like SetObjectPoint with number 0 at the origin, so
    // PointCode clears while Color stays.
    ComputeCentroidXYZ(list, c);
    EXPECT_EQ(c.PointNumber, 0);
    EXPECT_EQ(c.PointCode, 0);
    EXPECT_EQ(c.X, 0.0);
    EXPECT_EQ(c.Color, 9u);  // not a field the setter touches

    AddPointXYZ(list, pointXYZ(1, 0, 0, 0));
    AddPointXYZ(list, pointXYZ(2, 3, 6, -3));
    AddPointXYZ(list, pointXYZ(4, 3, 0, 0));
    // Mean of (0,0,0), (3,6,−3) and (3,0,0) is (6/3, 6/3, −3/3) = (2, 2, −1).
    ComputeCentroidXYZ(list, c);
    EXPECT_DOUBLE_EQ(c.X, 2.0);
    EXPECT_DOUBLE_EQ(c.Y, 2.0);
    EXPECT_DOUBLE_EQ(c.Z, -1.0);

    const TCoordinateListXYZ empty;
    // The search starts after the given number. On the empty list, −5 gives −4. With 1, 2 and 4
    // taken, starting at 0 or 2 gives 3, and starting at 3 skips the taken 4 and gives 5.
    EXPECT_EQ(NextFreeNumberXYZ(empty, -5), -4);
    EXPECT_EQ(NextFreeNumberXYZ(list, 0), 3);
    EXPECT_EQ(NextFreeNumberXYZ(list, 2), 3);
    EXPECT_EQ(NextFreeNumberXYZ(list, 3), 5);
}

// The numbers end at 2147483647: past it there is no next number, never a wrapped negative one.
TEST(ObjectPointList, NextFreeNumberEndsAtTheLargestInteger)
{
    TCoordinateListXYZ top;
    for (int n : {INT_MAX - 1, INT_MAX})
        AddPointXYZ(top, pointXYZ(n, 0, 0, 0));
    const TCoordinateListXYZ empty;
    struct Case {
        const TCoordinateListXYZ* list;
        int start;
        std::optional<int> expected;
    } cases[] = {
        {&empty, INT_MAX - 1, INT_MAX},
        {&empty, INT_MAX, std::nullopt},
        {&top, INT_MAX, std::nullopt},
        {&top, INT_MAX - 2, std::nullopt},
        {&top, INT_MAX - 3, INT_MAX - 2},
        {&empty, INT_MIN, INT_MIN + 1},
    };
    // With INT_MAX−1 and INT_MAX taken, a start of INT_MAX−2 leaves no free number and gives
    // nullopt, while INT_MAX−3 gives INT_MAX−2. INT_MIN gives INT_MIN+1.
    for (const Case& c : cases)
        EXPECT_EQ(NextFreeNumberXYZ(*c.list, c.start), c.expected) << "start " << c.start;
}

TEST(ObjectPointList, CopyKeepsTargetOwnerAndSelection)
{
    TCoordinateListXYZ source;
    AddPointXYZ(source, pointXYZ(1, 1, 1, 1));
    AddPointXYZ(source, pointXYZ(2, 3, 5, 7));
    source.SpacingX = 2.5;
    source.SpacingY = 3.5;
    source.ReferencePlane = 2;
    source.Selected = 1;

    TPointListOwner body;
    TCoordinateListXYZ target(&body);
    AddPointXYZ(target, pointXYZ(9));
    target.Selected = 0;
    // A null target is refused with false.
    EXPECT_FALSE(CopyPointListXYZ(source, nullptr));
    // The copy replaces the target's points, spacing, reference plane, border flag and box, but
    // the target keeps its own Owner and Selected.
    EXPECT_TRUE(CopyPointListXYZ(source, &target));
    EXPECT_EQ(target.Owner, &body);
    EXPECT_EQ(target.Selected, 0);
    EXPECT_EQ(target.Count, 2);
    EXPECT_EQ(numbersOf(target), (std::vector<int>{1, 2}));
    EXPECT_EQ(target.SpacingX, 2.5);
    EXPECT_EQ(target.SpacingY, 3.5);
    EXPECT_EQ(target.ReferencePlane, 2);
    EXPECT_EQ(target.Objectborders, 1);
    expectBox(target, {1, 1, 1, 3, 5, 7}, {2, 3, 4});
    ObjectPointRecord found;
    // Point 9, which the target held before, is gone.
    EXPECT_EQ(FindPointXYZ(target, 9, found), -1);
    EXPECT_EQ(FindPointXYZ(target, 2, found), 1);
}

TEST(ObjectPointRecordSetters, SetKeepsUnlistedFields)
{
    ObjectPointRecord p;
    p.PointCode = 4;
    p.PointOff = 1;
    p.PointFlag = 3;
    p.Color = 0xFF;
    p.TimeStamp = 12.5;
    p.Covariance(1, 1) = 2.0;
    p.SX = p.SY = p.SZ = 0.5;
    // SetObjectPoint clears the code, PointOff and SX, SY, SZ. Flag, colour, time stamp and
    // covariance keep their values.
    SetObjectPoint(8, p, 1, 2, 3);
    EXPECT_EQ(p.PointNumber, 8);
    EXPECT_EQ((std::array<double, 3>{p.X, p.Y, p.Z}), (std::array<double, 3>{1, 2, 3}));
    EXPECT_EQ(p.PointCode, 0);
    EXPECT_EQ(p.PointOff, 0);
    EXPECT_EQ(p.SX + p.SY + p.SZ, 0.0);
    EXPECT_EQ(p.PointFlag, 3);
    EXPECT_EQ(p.Color, 0xFFu);
    EXPECT_EQ(p.TimeStamp, 12.5);
    EXPECT_EQ(p.Covariance(1, 1), 2.0);

    // Only the coordinates change; the number stays 8.
    SetObjectPointXYZ(p, 4, 5, 6);
    EXPECT_EQ(p.PointNumber, 8);
    EXPECT_EQ(p.Z, 6.0);

    // ClearObjectPoint also resets what SetObjectPoint keeps: flag, stamp and covariance, as well
    // as the coordinates.
    ClearObjectPoint(p);
    EXPECT_EQ(p.PointFlag, 0);
    EXPECT_EQ(p.TimeStamp, 0.0);
    EXPECT_EQ(p.Covariance(1, 1), 0.0);
    EXPECT_EQ(p.X, 0.0);
}
