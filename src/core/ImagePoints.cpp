/*
 * Functions over a point list that keep its Count and its number index in step with the Points
 * vector after every change. Lookups by number go through the index. Appends notify it, erasures
 * go through it, and bulk replacement or clearing invalidates it. GatherCommonPoints works on bare
 * vectors and touches no index.
 */
#include "ImagePoints.h"
#include "Utilities.h"

#include <utility>

namespace {
// Each mutating function calls this last, so Count matches Points on return.
void syncCount(TCoordinateListXY& list)
{
    list.Count = static_cast<int>(list.Points.size());
}
}  // namespace

int FindPointXY(const TCoordinateListXY& list, int number, ImagePointRecord& point)
{
    const int index = IndexOfPointXY(list, number);
    if (index >= 0)
        point = list.Points[static_cast<size_t>(index)];
    return index;
}

int IndexOfPointXY(const TCoordinateListXY& list, int number)
{
    return list.Index.Find(list.Points, number);
}

bool AddPointXY(TCoordinateListXY& list, const ImagePointRecord& point)
{
    list.Points.push_back(point);
    // The index is told of the append here, not left stale.
    list.Index.NoteAppended(list.Points);
    syncCount(list);
    return true;
}

int AddOrReplacePointXY(TCoordinateListXY& list, const ImagePointRecord& point)
{
    int index = IndexOfPointXY(list, point.PointNumber);
    if (index >= 0) {
        // Same number in the same place: the index stays right.
        list.Points[static_cast<size_t>(index)] = point;
    } else {
        AddPointXY(list, point);
        // An appended point is always the last one.
        index = static_cast<int>(list.Points.size()) - 1;
    }
    syncCount(list);
    return index;
}

bool DeletePointXY(TCoordinateListXY& list, int number)
{
    // A missing number gives -1, which the by-index delete rejects, so this returns false.
    return DeletePointXYByIndex(list, IndexOfPointXY(list, number));
}

bool DeletePointXYByIndex(TCoordinateListXY& list, int index)
{
    const bool erased = list.Index.EraseAt(list.Points, index);
    syncCount(list);
    return erased;
}

void ClearPointsXY(TCoordinateListXY& list)
{
    list.Points.clear();
    list.Index.Invalidate();
    syncCount(list);
}

std::optional<int> NextFreePointNumberXY(const TCoordinateListXY& list, int start)
{
    const std::optional<int> n = FirstFreeNumberAbove(start, [&](int k) { return IndexOfPointXY(list, k) >= 0; });
    // For example, start -3 with no points gives -2 from the search, which becomes 1.
    if (n && *n <= 0)
        return 1;
    return n;
}

int CopyPointListXY(const TCoordinateListXY& source, TCoordinateListXY* target)
{
    if (!target)
        return 0;
    // A self-copy changes nothing, so the index stays valid.
    if (target == &source)
        return 1;
    target->Points = source.Points;
    // The points were replaced wholesale, so the old index no longer fits them.
    target->Index.Invalidate();
    syncCount(*target);
    return 1;
}

void SetImagePoint(int number, int code, ImagePointRecord& point, double x, double y)
{
    point = ImagePointRecord{};
    point.PointNumber = number;
    point.PointCode = code;
    point.X = x;
    point.Y = y;
}

void SetImagePointXY(ImagePointRecord& point, double x, double y)
{
    point.X = x;
    point.Y = y;
}

void ClearImagePoint(ImagePointRecord& point)
{
    point = ImagePointRecord{};
}

void GatherCommonPoints(XYcoordinates& a, XYcoordinates& b, int& count)
{
    count = 0;
    // For example, numbers a=[5,7] and b=[7,5]. At i=0, b[1] matches and moves to front, giving
    // b=[5,7] and count=1. At i=1, b[1]=7 matches, giving count=2.
    for (size_t i = 0; i < a.size(); ++i) {
        // The record at a[i] may change after an exchange; the search goes on with it. Records
        // already paired are never taken again, so a number twice in a list cannot run past the
        // pairs or split one.
        for (size_t j = size_t(count); j < b.size() && i >= size_t(count); ++j) {
            if (a[i].PointCode >= 0 && b[j].PointCode >= 0 && a[i].PointNumber == b[j].PointNumber) {
                std::swap(a[i], a[size_t(count)]);
                std::swap(b[j], b[size_t(count)]);
                ++count;
            }
        }
    }
}
