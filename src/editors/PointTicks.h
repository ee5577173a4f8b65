#pragma once
// The ticks of a point table's rows carried into the points they refer to, or held by point while
// the rows are filled again.

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// Sets each listed point's PointOff from its row's tick (index, tick); true when one changed.
template <class Points>
bool CarryPointTicks(Points& points, const std::vector<std::pair<int, bool>>& rows)
{
    bool changed = false;
    for (const auto& [index, ticked] : rows)
        if (index >= 0 && std::size_t(index) < points.size()) {
            const std::uint8_t off = ticked ? 0 : 1;
            changed = changed || points[std::size_t(index)].PointOff != off;
            points[std::size_t(index)].PointOff = off;
        }
    return changed;
}

// Ticks held by the array index of their points. An action that moves points passes the index
// change on (MovePointTicks), so a tick follows its point, not the point's number.
using HeldPointTicks = std::map<int, bool>;

// The rows' ticks (index, tick) that differ from their points' PointOff, by index.
template <class Points>
HeldPointTicks HoldPointTicks(const Points& points, const std::vector<std::pair<int, bool>>& rows)
{
    HeldPointTicks held;
    for (const auto& [index, ticked] : rows)
        if (index >= 0 && std::size_t(index) < points.size() && (points[std::size_t(index)].PointOff == 0) != ticked)
            held[index] = ticked;
    return held;
}

// moved[old index] is the point's new index, -1 when it is gone; indices beyond moved keep theirs.
inline HeldPointTicks MovePointTicks(const HeldPointTicks& held, const std::vector<int>& moved)
{
    HeldPointTicks result;
    for (const auto& [index, ticked] : held) {
        const int to = std::size_t(index) < moved.size() ? moved[std::size_t(index)] : index;
        if (to >= 0)
            result[to] = ticked;
    }
    return result;
}

// The index change of deleting the listed indices from count points.
inline std::vector<int> IndicesAfterDeleting(std::size_t count, const std::vector<int>& gone)
{
    std::vector<int> moved(count, 0);
    for (int index : gone)
        if (index >= 0 && std::size_t(index) < count)
            moved[std::size_t(index)] = -1;
    int next = 0;
    for (int& to : moved)
        to = to < 0 ? -1 : next++;
    return moved;
}

// The index change of bringing the listed indices to the front in their order, the rest after them
// in array order.
inline std::vector<int> IndicesAfterReordering(std::size_t count, const std::vector<int>& order)
{
    std::vector<int> moved(count, -1);
    int next = 0;
    for (int index : order)
        if (index >= 0 && std::size_t(index) < count && moved[std::size_t(index)] < 0)
            moved[std::size_t(index)] = next++;
    for (int& to : moved)
        if (to < 0)
            to = next++;
    return moved;
}
