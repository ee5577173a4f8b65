/*
 * Changes a body's polygon list and a polygon's point-number list, returning whether anything
 * changed (for a move, the new row) and marking the project modified when it did. Body-level edits
 * resolve the list's Current index through CurrentPolygonOf, so selecting, closing, styling,
 * deleting and appending a clicked point all act on the polygon selected last. Inserts and
 * removals keep PointCount equal to the vector's size.
 */
#include "PolygonEdits.h"

#include "Bodies.h"
#include "ObjectPointCompute.h"

#include <algorithm>

namespace {
void polygonCountSync(TPolygonRecord& polygon)
{
    polygon.PointCount = static_cast<int>(polygon.PointNumbers.size());
}
}  // namespace

TPolygonRecord* CurrentPolygonOf(const TBodyRecord& body)
{
    if (!body.Polygons)
        return nullptr;
    TPolygonRecord* polygon = nullptr;
    // A negative return from GetPolygonByIndex means the index found nothing; the out-parameter is
    // then ignored and nil returned.
    return GetPolygonByIndex(*body.Polygons, body.Polygons->Current, polygon) < 0 ? nullptr : polygon;
}

TPolygonRecord* AddNewPolygon(TBodyRecord& body, std::unique_ptr<TPolygonRecord> polygon)
{
    if (!polygon)
        return nullptr;
    if (!body.Polygons)
        body.Polygons = std::make_unique<TPolygonList>();
    // The owner is set while the pointer is still held here, since the unique_ptr is moved away on
    // the next line.
    polygon->Owner = &body;
    TPolygonRecord* added = AddPolygon(*body.Polygons, std::move(polygon), true);
    // A replaced namesake leaves the list, so the new polygon is looked up rather than assumed last.
    body.Polygons->Current = body.Polygons->IndexOfObject(added);
    MarkProjectModifiedFlag();
    return added;
}

bool DeleteCurrentPolygon(TBodyRecord& body)
{
    if (!CurrentPolygonOf(body))
        return false;
    DeletePolygon(*body.Polygons, body.Polygons->Current);
    // Example: deleting any of three polygons leaves two and makes index 1 current; deleting the
    // only one leaves Current at -1.
    body.Polygons->Current = body.Polygons->Count() - 1;
    MarkProjectModifiedFlag();
    return true;
}

bool SelectPolygon(TBodyRecord& body, int index)
{
    // -1 is accepted so the selection can be cleared; it is the only negative index let through.
    if (!body.Polygons || index < -1 || index >= body.Polygons->Count())
        return false;
    body.Polygons->Current = index;
    return true;
}

bool SetCurrentPolygonClosed(TBodyRecord& body, bool closed)
{
    TPolygonRecord* polygon = CurrentPolygonOf(body);
    // Setting the flag it already has returns false without marking, so the frame does not redraw
    // for an unchanged check box.
    if (!polygon || polygon->Closing == closed)
        return false;
    polygon->Closing = closed;
    MarkProjectModifiedFlag();
    return true;
}

bool SetCurrentPolygonStyle(TBodyRecord& body, const GraphStyle& style)
{
    TPolygonRecord* polygon = CurrentPolygonOf(body);
    if (!polygon)
        return false;
    polygon->PolygonStyle = style;
    MarkProjectModifiedFlag();
    return true;
}

bool InsertPolygonPoints(TPolygonRecord& polygon, int row, const std::vector<int>& numbers)
{
    if (numbers.empty())
        return false;
    auto& list = polygon.PointNumbers;
    // Example: list [5,6], row 1, numbers [12,14] gives [5,14,12,6]; row -1 or row 2 gives
    // [5,6,12,14].
    if (row >= 0 && row < static_cast<int>(list.size())) {
        // Each at the same row, which does not move: the last number ends up first.
        list.insert(list.begin() + row, numbers.rbegin(), numbers.rend());
    } else {
        // Mends an insert at row -1 (no focused row), outside the list: the numbers are appended.
        list.insert(list.end(), numbers.begin(), numbers.end());
    }
    polygonCountSync(polygon);
    MarkProjectModifiedFlag();
    return true;
}

bool RemovePolygonPoints(TPolygonRecord& polygon, const std::vector<int>& rows)
{
    auto& list = polygon.PointNumbers;
    std::vector<int> sorted;
    // Rows outside the list are dropped first, so if none remain the result is false with list and
    // project untouched.
    for (int row : rows)
        if (row >= 0 && row < static_cast<int>(list.size()))
            sorted.push_back(row);
    std::sort(sorted.begin(), sorted.end());
    // A repeated row would otherwise erase two different numbers: once row 2 is removed, the next
    // number has moved into row 2.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.empty())
        return false;
    // From the last to the first so earlier rows keep their place.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
        list.erase(list.begin() + *it);
    polygonCountSync(polygon);
    MarkProjectModifiedFlag();
    return true;
}

int MovePolygonPoint(TPolygonRecord& polygon, int row, int step)
{
    auto& list = polygon.PointNumbers;
    const int count = static_cast<int>(list.size());
    // Only the sign of step counts, so any positive step moves one row down. Example: row 0 with
    // step -1 gives target -1 and returns -1.
    const int target = row + (step < 0 ? -1 : 1);
    if (step == 0 || row < 0 || row >= count || target < 0 || target >= count)
        return -1;
    std::swap(list[static_cast<size_t>(row)], list[static_cast<size_t>(target)]);
    MarkProjectModifiedFlag();
    return target;
}

bool ReversePolygonPoints(TPolygonRecord& polygon)
{
    if (polygon.PointNumbers.size() < 2)
        return false;
    std::reverse(polygon.PointNumbers.begin(), polygon.PointNumbers.end());
    MarkProjectModifiedFlag();
    return true;
}

bool AppendClickedPolygonPoint(TBodyRecord& body, int number)
{
    TPolygonRecord* polygon = CurrentPolygonOf(body);
    if (!polygon)
        return false;
    AddPolygonPoint(*polygon, number);
    // Mends a clicked point lost unasked when the project closes: it marks the project like every edit.
    MarkProjectModifiedFlag();
    return true;
}
