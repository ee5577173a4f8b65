#pragma once
// The ticks of a point table's rows carried into the points they refer to.

#include <cstddef>
#include <cstdint>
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
