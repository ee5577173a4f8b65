/*
 * Reference forms of the interest operators. Differences of a pixel with its right, lower and
 * diagonal neighbours are summed afresh over a window for every pixel. They fill value maps by the
 * Moravec rule (method 0), the Susan count (method 2) or the Förstner rule (any other method).
 * CellCandidates collects the map entries of one raster cell and keeps at most kMaxCellCandidates
 * of the strongest. CellPoints picks points from each cell and numbers them, so
 * ComputeInterestMaps must run first.
 */
#pragma once
// The interest operators' value maps by the plain loops they had before the vector kernels: what
// ComputeInterestMaps must reproduce exactly (tests and benchmarks check it against this).

#include "AlgorithmParameters.h"
#include "InterestOperators.h"
#include "TmcmImage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace reference {

// Difference kinds at pixel (x, y): 0 (g - right)², 1 (g - down)², 2 (right - down)², 3 (g - diagonal)²,
// 4 (g - right)(g - down).
inline std::int64_t InterestDifference(const TmcmImage& image, int kind, int x, int y)
{
    // Reads row y + 1 and column x + 1, so callers must keep (x, y) one short of the right and
    // bottom edges.
    const std::uint8_t* r0 = image.ScanLine(y);
    const std::uint8_t* r1 = image.ScanLine(y + 1);
    const int g = r0[x], gr = r0[x + 1], gd = r1[x], gg = r1[x + 1];
    // Example: g 10, right 13, down 6, diagonal 9. Kind 0 gives 9, kind 1 16, kind 2 49, kind 3 1,
    // and kind 4 (-3)(4) = -12, the only kind that can be negative.
    switch (kind) {
    case 0: return (g - gr) * (g - gr);
    case 1: return (g - gd) * (g - gd);
    case 2: return (gr - gd) * (gr - gd);
    case 3: return (g - gg) * (g - gg);
    default: return (g - gr) * (g - gd);
    }
}

// Sum of a kind over rows y + rowFrom .. y + rowTo and columns x + colFrom .. x + colTo.
inline std::int64_t InterestWindowSum(const TmcmImage& image, int kind, int x, int y, int rowFrom, int rowTo,
                                      int colFrom, int colTo)
{
    std::int64_t s = 0;
    for (int yy = y + rowFrom; yy <= y + rowTo; ++yy)
        for (int xx = x + colFrom; xx <= x + colTo; ++xx)
            s += InterestDifference(image, kind, xx, yy);
    return s;
}

// maps' block (X0 .. Height set) filled pixel by pixel, every window summed anew.
inline void ComputeInterestMaps(const TmcmImage& image, const AlgorithmParameters& s, TInterestMaps& maps)
{
    // For odd w the divisors equal the number of differences summed. With w 5 and h 2, kind 0
    // covers 5 rows by 4 columns = 20 = d1, and kinds 2 and 3 cover 4 x 4 = 16 = d2.
    const int w = std::max(s.InterestSize, 2), h = w / 2;
    const int d1 = (w - 1) * w, d2 = (w - 1) * (w - 1);
    const int method = s.InterestOperator, susanThreshold = d1 / 2;
    maps.Allocate(method == 1);
    // Every pixel starts empty, so only pixels that pass a threshold carry a value.
    std::fill_n(maps.Value.get(), maps.Size(), kNoInterestValue);
    if (maps.Value2)
        std::fill_n(maps.Value2.get(), maps.Size(), 0);
    auto at = [&](const std::unique_ptr<std::int32_t[]>& m, int x, int y) -> std::int32_t& {
        return maps.Row(m, y)[x - maps.X0];
    };
    // The maxima cover every pixel of the block, including those below threshold.
    maps.MaxMoravec = maps.MaxW = maps.MaxQ = maps.MaxSusan = 0;
    for (int y = maps.Y0; y < maps.Y0 + maps.Height; ++y)
        for (int x = maps.X0; x < maps.X0 + maps.Width; ++x) {
            if (method == 2) {
                const int g = image.ScanLine(y)[x];
                int n = 0;
                // Counts the window pixels within SusanBrightness of the centre; the centre always
                // counts. The window reaches h pixels out on each side, so the block must lie h
                // inside the image. With w 5 the threshold is 10, and n 7 stores 3.
                for (int j = -h; j <= h; ++j)
                    for (int i = -h; i <= h; ++i)
                        n += std::abs(image.ScanLine(y + j)[x + i] - g) <= s.SusanBrightness;
                maps.MaxSusan = std::max<std::int64_t>(maps.MaxSusan, n);
                if (n < susanThreshold)
                    at(maps.Value, x, y) = susanThreshold - n;
            } else if (method == 0) {
                // The value is the smallest of the four truncated mean squared differences. It is
                // stored only above MoravecVmin and is capped at INT_MAX.
                const std::int64_t v = std::min({InterestWindowSum(image, 0, x, y, -h, h, -h, h - 1) / d1,
                                                 InterestWindowSum(image, 1, x, y, -h, h - 1, -h, h) / d1,
                                                 InterestWindowSum(image, 2, x, y, -h, h - 1, -h, h - 1) / d2,
                                                 InterestWindowSum(image, 3, x, y, -h, h - 1, -h, h - 1) / d2});
                maps.MaxMoravec = std::max(maps.MaxMoravec, v);
                if (v > s.MoravecVmin)
                    at(maps.Value, x, y) = std::int32_t(std::min<std::int64_t>(v, INT_MAX));
            } else {
                // K and L are window sums of squared horizontal and vertical differences, and M is
                // the sum of their products. Then det is at least 0 and q lies in 0..100. Example:
                // K 100, L 100, M 0 give w 50 and q 100.
                const double K = double(InterestWindowSum(image, 0, x, y, -h, h, -h, h)),
                             L = double(InterestWindowSum(image, 1, x, y, -h, h, -h, h)),
                             M = double(InterestWindowSum(image, 4, x, y, -h, h, -h, h));
                const double det = K * L - M * M, tr = K + L;
                double wv = 0, qv = 0;
                // A flat window has tr 0, which leaves w and q at 0 instead of dividing by zero.
                if (tr > 0) {
                    wv = det / tr;
                    qv = 100.0 * 4.0 * det / (tr * tr);
                }
                // The maxima use the rounded values, while the thresholds below compare the
                // unrounded ones.
                const std::int64_t wr = std::int64_t(std::nearbyint(wv)), qr = std::int64_t(std::nearbyint(qv));
                maps.MaxW = std::max(maps.MaxW, wr);
                maps.MaxQ = std::max(maps.MaxQ, qr);
                if (wv > double(s.FoerstnerWmin) && qv > double(s.FoerstnerQmin)) {
                    at(maps.Value, x, y) = std::int32_t(std::min<std::int64_t>(wr, INT_MAX));
                    at(maps.Value2, x, y) = std::int32_t(qr);
                }
            }
        }
}

// The candidates of a cell as FindInterestPoints kept them before: the first kMaxCellCandidates,
// then a stronger one replaces the weakest (the latest of equals) in a heap.
inline RasterArray CellCandidates(const TInterestMaps& maps, int left, int top, int right, int bottom)
{
    auto at = [&](const std::unique_ptr<std::int32_t[]>& m, int x, int y) { return maps.Row(m, y)[x - maps.X0]; };
    RasterArray cell;
    // True when a is stronger, or equally strong and earlier in row-major order. The heap front is
    // therefore the weakest candidate, and among equals the latest one.
    auto weaker = [&](std::int32_t a, std::int32_t b) {
        const TRasterCandidate& ca = cell[size_t(a)];
        const TRasterCandidate& cb = cell[size_t(b)];
        if (ca.Value != cb.Value)
            return ca.Value > cb.Value;
        return (ca.Y != cb.Y ? ca.Y < cb.Y : ca.X < cb.X);
    };
    std::vector<std::int32_t> order;
    bool full = false;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const std::int32_t v = at(maps.Value, x, y);
            if (v == kNoInterestValue)
                continue;
            TRasterCandidate c;
            c.X = x;
            c.Y = y;
            c.Value = v;
            c.Value2 = maps.Value2 ? at(maps.Value2, x, y) : 0;
            // The first kMaxCellCandidates entries in scan order are kept as found. The heap over
            // their indices is built only once the cell is full.
            if (!full) {
                cell.push_back(c);
                if (int(cell.size()) == kMaxCellCandidates) {
                    full = true;
                    order.resize(cell.size());
                    for (size_t k = 0; k < order.size(); ++k)
                        order[k] = std::int32_t(k);
                    std::make_heap(order.begin(), order.end(), weaker);
                }
            } else if (v > cell[size_t(order.front())].Value) {
                // pop_heap moves the weakest index to the back. Its slot is overwritten there, and
                // push_heap restores the heap.
                std::pop_heap(order.begin(), order.end(), weaker);
                cell[size_t(order.back())] = c;
                std::push_heap(order.begin(), order.end(), weaker);
            }
        }
    // Replacements leave slots out of scan order, so a full cell is sorted back into row-major
    // order. A cell that never filled is already in that order.
    if (full)
        std::sort(cell.begin(), cell.end(), [](const TRasterCandidate& a, const TRasterCandidate& b) {
            return a.Y != b.Y ? a.Y < b.Y : a.X < b.X;
        });
    return cell;
}

// The points of cells of cw x ch from the maps, numbered from offset + 1.
inline InterestPointArray CellPoints(const TInterestMaps& maps, const AlgorithmParameters& s, int cw, int ch)
{
    const int x1 = maps.X0 + maps.Width - 1, y1 = maps.Y0 + maps.Height - 1;
    InterestPointArray found;
    int number = s.Interest_PointOffset;
    for (int cy = 1; cy <= s.Interest_Yraster; ++cy)
        for (int cx = 1; cx <= s.Interest_Xraster; ++cx) {
            // Cells tile the block from X0, Y0, and the last ones are clipped to it. Example:
            // Width 100 and cw 30 make the fourth cell span X0 + 90 .. X0 + 99.
            const int left = maps.X0 + (cx - 1) * cw, top = maps.Y0 + (cy - 1) * ch;
            RasterArray cell = CellCandidates(maps, left, top, std::min(left + cw - 1, x1), std::min(top + ch - 1, y1));
            if (cell.empty())
                continue;
            // The strict comparison makes the earliest candidate win among equal maxima.
            int strongest = 0;
            for (size_t k = 1; k < cell.size(); ++k)
                if (cell[k].Value > cell[size_t(strongest)].Value)
                    strongest = int(k);
            cell[size_t(strongest)].State = 1;
            int selected = 1;
            // SelectRasterPoints may mark further candidates beyond the strongest.
            if (s.Interest_RasterPoints > 1)
                SelectRasterPoints(cell, s.Interest_RasterPoints, strongest, s.Interest_MinDistance, int(cell.size()),
                                   selected);
            // Marked candidates are numbered one after another across cells, taken cell row by
            // cell row, starting after Interest_PointOffset.
            for (const TRasterCandidate& c : cell)
                if (c.State == 1) {
                    InterestPointRecord p;
                    p.PointNumber = ++number;
                    // The second map value is the Förstner q, or 0 when no second map exists.
                    p.PointCode = c.Value;
                    p.Attribute1 = c.Value2;
                    p.X = c.X;
                    p.Y = c.Y;
                    found.push_back(p);
                }
        }
    return found;
}

}  // namespace reference
