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

// A point by its number and by which of the points with that number it is, in array order: a tick
// follows its point when other points are deleted, moved or added, and repeated numbers keep apart.
using PointTickKey = std::pair<int, int>;
using HeldPointTicks = std::map<PointTickKey, bool>;

template <class Points>
std::vector<PointTickKey> PointTickKeys(const Points& points)
{
    std::vector<PointTickKey> keys;
    keys.reserve(points.size());
    std::map<int, int> seen;
    for (const auto& p : points)
        keys.emplace_back(int(p.PointNumber), seen[int(p.PointNumber)]++);
    return keys;
}

// The rows' ticks (index, tick) that differ from their points' PointOff, by point.
template <class Points>
HeldPointTicks HoldPointTicks(const Points& points, const std::vector<std::pair<int, bool>>& rows)
{
    HeldPointTicks held;
    const std::vector<PointTickKey> keys = PointTickKeys(points);
    for (const auto& [index, ticked] : rows)
        if (index >= 0 && std::size_t(index) < points.size() && (points[std::size_t(index)].PointOff == 0) != ticked)
            held[keys[std::size_t(index)]] = ticked;
    return held;
}
