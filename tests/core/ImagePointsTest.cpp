/*
 * Tests the point-list functions on TCoordinateListXY: adding, finding, replacing, deleting and
 * clearing points by number, choosing the next free number, and copying lists. The helpers build
 * lists whose X coordinates run 1, 2, 3 … in insertion order, so a test can tell which of two
 * equal numbers an operation touched. The index tests mix list functions with direct changes to
 * Points and, after each step, compare IndexOfPointXY with scanFirst, a plain front-to-back scan.
 * Direct renumbering or replacement of Points is followed by InvalidatePointIndex, while direct
 * appends and removals are expected to be caught through the vector's length.
 */
#include <gtest/gtest.h>

#include "ImagePoints.h"

#include <random>

namespace {

// Builds the record through SetImagePoint, so every field other than number, code and coordinates
// is zeroed, as the setter test below checks.
ImagePointRecord pointXY(int number, double x = 0.0, double y = 0.0, int code = 0)
{
    ImagePointRecord p;
    SetImagePoint(number, code, p, x, y);
    return p;
}

// X runs 1.0, 2.0, 3.0 … in the order given, so listOf({5, 7, 5}) puts X 1.0 on the first 5 and X
// 3.0 on the second; tests read X to see which point was found or changed.
TCoordinateListXY listOf(std::initializer_list<int> numbers)
{
    TCoordinateListXY list;
    double x = 0.0;
    for (int n : numbers)
        AddPointXY(list, pointXY(n, x += 1.0));
    return list;
}

// Point numbers in list order, so a whole list can be compared with one vector.
std::vector<int> numbersOf(const TCoordinateListXY& list)
{
    std::vector<int> numbers;
    for (const ImagePointRecord& p : list.Points)
        numbers.push_back(p.PointNumber);
    return numbers;
}

// The lookup every index must agree with: the first point from the front.
int scanFirst(const XYcoordinates& points, int number)
{
    // Returns the first matching position, or -1 when no point has the number, which includes an
    // empty vector.
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].PointNumber == number)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

// A default list uses -1 in Selected for no selection.
TEST(ImagePointList, NewListIsEmptyWithNothingSelected)
{
    TCoordinateListXY list;
    EXPECT_EQ(list.Count, 0);
    EXPECT_TRUE(list.Points.empty());
    EXPECT_EQ(list.Selected, -1);
}

// With numbers 5, 7, 5, find, replace and delete all act on index 0 (X 1.0) and leave the later 5
// (X 3.0) alone; after the delete that later 5 moves to index 1 and Count falls to 2.
TEST(ImagePointList, DuplicateNumbersAlwaysActOnTheEarlierPoint)
{
    TCoordinateListXY list = listOf({5, 7, 5});
    ASSERT_EQ(list.Count, 3);

    ImagePointRecord found;
    EXPECT_EQ(FindPointXY(list, 5, found), 0);
    EXPECT_EQ(found.X, 1.0);

    // AddOrReplacePointXY returns the index it wrote to, here 0.
    EXPECT_EQ(AddOrReplacePointXY(list, pointXY(5, 42.0)), 0);
    EXPECT_EQ(list.Points[0].X, 42.0);
    EXPECT_EQ(list.Points[2].X, 3.0);

    EXPECT_TRUE(DeletePointXY(list, 5));
    EXPECT_EQ(numbersOf(list), (std::vector<int>{7, 5}));
    EXPECT_EQ(list.Points[1].X, 3.0);
    EXPECT_EQ(list.Count, 2);
}

TEST(ImagePointList, FindOfAbsentNumberLeavesPointUntouched)
{
    TCoordinateListXY list = listOf({1, 2});
    ImagePointRecord p = pointXY(99, 8.0, 9.0);
    EXPECT_EQ(FindPointXY(list, 3, p), -1);
    EXPECT_EQ(p.PointNumber, 99);
    EXPECT_EQ(p.X, 8.0);
    EXPECT_EQ(IndexOfPointXY(list, 3), -1);
}

// The replacement comes from SetImagePoint, so its SX and PointOff are zero; a replace copies
// those zeros over the 0.5 and 1 set before instead of merging fields. An absent number is
// appended and returns the new last index, 3.
TEST(ImagePointList, AddOrReplaceKeepsPositionAndOverwritesWholeRecord)
{
    TCoordinateListXY list = listOf({1, 2, 3});
    list.Points[1].SX = 0.5;
    list.Points[1].PointOff = 1;
    ImagePointRecord replacement = pointXY(2, 20.0, 21.0, 4);
    EXPECT_EQ(AddOrReplacePointXY(list, replacement), 1);
    EXPECT_EQ(numbersOf(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.Points[1].SX, 0.0);
    EXPECT_EQ(list.Points[1].PointOff, 0);
    EXPECT_EQ(list.Points[1].PointCode, 4);

    EXPECT_EQ(AddOrReplacePointXY(list, pointXY(9)), 3);
    EXPECT_EQ(list.Count, 4);
}

// Count is put out of step with Points to show that even a delete that finds nothing sets Count
// back to the vector's size.
TEST(ImagePointList, FailedDeletesLeaveListUnchanged)
{
    TCoordinateListXY list = listOf({1, 2, 4});
    list.Count = 17;  // a computation appended directly and left Count behind
    EXPECT_FALSE(DeletePointXY(list, 3));
    EXPECT_EQ(list.Count, 3);
    // -1 and 3, the size, lie just outside the valid range 0..2, so neither delete changes the
    // list.
    for (int index : {-1, 3}) {
        EXPECT_FALSE(DeletePointXYByIndex(list, index)) << index;
        EXPECT_EQ(numbersOf(list), (std::vector<int>{1, 2, 4}));
    }
    EXPECT_TRUE(DeletePointXYByIndex(list, 2));
    EXPECT_EQ(numbersOf(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(list.Count, 2);
}

// After clearing, a former number must miss, so the lookup index is emptied as well.
TEST(ImagePointList, ClearEmptiesList)
{
    TCoordinateListXY list = listOf({1, 2});
    ClearPointsXY(list);
    EXPECT_EQ(list.Count, 0);
    EXPECT_TRUE(list.Points.empty());
    EXPECT_EQ(IndexOfPointXY(list, 1), -1);
}

// The numbers end at 2147483647: past it there is no next number, never a wrapped one.
TEST(ImagePointList, NextFreePointNumber)
{
    // Each case gives a list, a start and the expected answer; for a start of 0 or more it is the
    // smallest unused number above the start, and nullopt when every number up to INT_MAX is used.
    const TCoordinateListXY list = listOf({1, 2, 4});
    const TCoordinateListXY empty;
    const TCoordinateListXY top = listOf({INT_MAX - 2, INT_MAX - 1, INT_MAX});
    const TCoordinateListXY belowTop = listOf({INT_MAX - 1});
    struct Case {
        const TCoordinateListXY* list;
        int start;
        std::optional<int> expected;
    } cases[] = {
        {&list, 0, 3}, {&list, 2, 3}, {&list, 3, 5}, {&list, 100, 101},
        {&list, -1, 1},  // 0 is free and 0 or below gives 1, whether or not point 1 exists
        {&empty, -1, 1}, {&empty, -10, 1}, {&empty, 0, 1},
        {&empty, INT_MAX - 1, INT_MAX},
        {&empty, INT_MAX, std::nullopt},
        {&top, INT_MAX - 3, std::nullopt},  // every number above is taken
        {&top, INT_MAX, std::nullopt},
        {&belowTop, INT_MAX - 2, INT_MAX},
        {&top, INT_MIN, 1},
    };
    // The start is streamed into a failure so the broken case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(NextFreePointNumberXY(*c.list, c.start), c.expected) << "start " << c.start;
}

// Copying into nullptr returns 0 and into a list returns 1; the target takes the source's points,
// Count and lookup index but keeps its own Selected 2, and a later append to the source leaves the
// target's Count at 2.
TEST(ImagePointList, CopyReplacesPointsButKeepsSelection)
{
    TCoordinateListXY source = listOf({3, 4});
    source.Selected = 1;
    TCoordinateListXY target = listOf({7, 8, 9});
    target.Selected = 2;
    EXPECT_EQ(CopyPointListXY(source, nullptr), 0);
    EXPECT_EQ(CopyPointListXY(source, &target), 1);
    EXPECT_EQ(numbersOf(target), (std::vector<int>{3, 4}));
    EXPECT_EQ(target.Count, 2);
    EXPECT_EQ(target.Selected, 2);
    EXPECT_EQ(IndexOfPointXY(target, 4), 1);
    EXPECT_EQ(IndexOfPointXY(target, 8), -1);
    // The copy is independent.
    AddPointXY(source, pointXY(5));
    EXPECT_EQ(target.Count, 2);
}

// SetImagePoint overwrites number, code and coordinates and zeroes ImageNumber, PointOff, SX and
// SY; SetImagePointXY changes only X and Y; ClearImagePoint zeroes number, coordinates and SX.
TEST(ImagePointRecordSetters, SetImagePointZeroesTheRest)
{
    ImagePointRecord p;
    p.ImageNumber = 12;
    p.PointOff = 1;
    p.SX = 0.1;
    p.SY = 0.2;
    SetImagePoint(7, 3, p, 1.5, -2.5);
    EXPECT_EQ(p.PointNumber, 7);
    EXPECT_EQ(p.PointCode, 3);
    EXPECT_EQ(p.X, 1.5);
    EXPECT_EQ(p.Y, -2.5);
    EXPECT_EQ(p.ImageNumber, 0);
    EXPECT_EQ(p.PointOff, 0);
    EXPECT_EQ(p.SX, 0.0);
    EXPECT_EQ(p.SY, 0.0);

    // SX is set again so the next step shows that SetImagePointXY keeps it.
    p.SX = 0.3;
    SetImagePointXY(p, 4.0, 5.0);
    EXPECT_EQ(p.PointNumber, 7);
    EXPECT_EQ(p.SX, 0.3);
    EXPECT_EQ(p.X, 4.0);

    ClearImagePoint(p);
    EXPECT_EQ(p.PointNumber, 0);
    EXPECT_EQ(p.X, 0.0);
    EXPECT_EQ(p.SX, 0.0);
}

// The index behind the lookups must always answer like a scan from the front, whether the list is
// changed through its functions or, as computations do, directly.
TEST(ImagePointIndex, AgreesWithScanUnderMixedChanges)
{
    // A fixed seed repeats the same 4000 steps on every run, so a failing step number can be
    // reproduced.
    std::mt19937 random(12345);
    // Only 61 numbers, so duplicates and deletes of present numbers happen often.
    std::uniform_int_distribution<int> number(0, 60);
    // Actions 0 to 2 all add, so the list grows faster than it shrinks between clears.
    std::uniform_int_distribution<int> action(0, 9);
    TCoordinateListXY list;
    size_t largest = 0;
    for (int step = 0; step < 4000; ++step) {
        const int n = number(random);
        switch (action(random)) {
        case 0:
        case 1:
        case 2:
            AddPointXY(list, pointXY(n));
            break;
        case 3:
            AddOrReplacePointXY(list, pointXY(n, 1.0));
            break;
        case 4:
            DeletePointXY(list, n);
            break;
        case 5:
            // Taking n modulo the size keeps the index in range.
            if (!list.Points.empty())
                DeletePointXYByIndex(list, n % static_cast<int>(list.Points.size()));
            break;
        case 6:
            list.Points.push_back(pointXY(n));  // direct append: detected by the length
            break;
        case 7:
            if (!list.Points.empty())
                list.Points.erase(list.Points.begin());  // direct removal: detected by the length
            break;
        case 8:
            if (!list.Points.empty()) {
                list.Points[static_cast<size_t>(n) % list.Points.size()].PointNumber = number(random);
                list.InvalidatePointIndex();  // in-place number write: the writer says so
            }
            break;
        case 9:
            // Clears only when action 9 falls on step 9, 509, 1009 and so on, so most draws of
            // action 9 do nothing and the list can grow long.
            if (step % 500 == 9)
                ClearPointsXY(list);
            break;
        }
        // Longest list reached, for the check after the loop.
        largest = std::max(largest, list.Points.size());
        // The probe is drawn apart from the change, so it hits both present and absent numbers.
        const int probe = number(random);
        // ASSERT stops at the first disagreement, so the step and size printed belong to the
        // change that broke the lookup.
        ASSERT_EQ(IndexOfPointXY(list, probe), scanFirst(list.Points, probe))
            << "step " << step << ", " << list.Points.size() << " points";
    }
    // Long enough to have gone through the index, not only the short-list scan.
    EXPECT_GT(largest, 4 * TPointNumberIndex<ImagePointRecord>::IndexThreshold);
}

// Numbers i % 400 over 1000 points: 0..199 occur at i, i + 400 and i + 800, and 200..399 twice, so
// 10 and 399 are first found at their own index and 400 not at all.
TEST(ImagePointIndex, LargeListFindsFirstOfDuplicatesAndRepairsStaleHits)
{
    TCoordinateListXY list;
    for (int i = 0; i < 1000; ++i)
        AddPointXY(list, pointXY(i % 400));  // numbers 0..399 occur two or three times
    EXPECT_EQ(IndexOfPointXY(list, 10), 10);
    EXPECT_EQ(IndexOfPointXY(list, 399), 399);
    EXPECT_EQ(IndexOfPointXY(list, 400), -1);

    // A computation renumbers a point in place without telling the index: a hit that no longer
    // holds the number must not be returned.
    list.Points[10].PointNumber = 5000;
    // Point 10 now holds 5000, so the lookup for 10 must pass over that position and give the next
    // 10, at 410.
    EXPECT_EQ(IndexOfPointXY(list, 10), 410);
    list.InvalidatePointIndex();
    // Once the writer has invalidated the index, the new number 5000 is found at index 10.
    EXPECT_EQ(IndexOfPointXY(list, 5000), 10);

    // A whole new vector of the same length, assigned directly: the writer says so.
    XYcoordinates other(1000);
    // The new vector has the same length as before, so a length check alone cannot see the change;
    // its numbers run 1000 down to 1.
    for (int i = 0; i < 1000; ++i)
        other[static_cast<size_t>(i)].PointNumber = 1000 - i;
    list.Points = other;
    list.InvalidatePointIndex();
    EXPECT_EQ(IndexOfPointXY(list, 1000), 0);
    EXPECT_EQ(IndexOfPointXY(list, 1), 999);
}

// Copy construction and copy assignment must give each list its own index: deleting the copy's
// first point moves 50 to index 49 in the copy only, and assigning the copy back carries that
// layout into the original.
TEST(ImagePointIndex, CopiedListHasItsOwnIndex)
{
    TCoordinateListXY list;
    for (int i = 0; i < 100; ++i)
        AddPointXY(list, pointXY(i));
    EXPECT_EQ(IndexOfPointXY(list, 50), 50);
    TCoordinateListXY copy = list;
    DeletePointXYByIndex(copy, 0);
    EXPECT_EQ(IndexOfPointXY(copy, 50), 49);
    EXPECT_EQ(IndexOfPointXY(list, 50), 50);
    list = copy;
    EXPECT_EQ(IndexOfPointXY(list, 50), 49);
}
