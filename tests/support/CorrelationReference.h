#pragma once
// The correlation's plain loops as they were before the vector kernels: what the kernels of the
// program must reproduce bit for bit (tests and benchmarks check them against these).

#include "CorrelationKernel.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace reference {

// r at positions j = 0 .. count - 1 of the window whose rows are rows[0 .. th - 1] starting at
// column j, every sum formed anew.
inline void CorrelateRow(const TCorrelationTemplate& t, const std::uint8_t* const* rows, int count, double* r)
{
    const int tw = t.Width, th = t.Height, columns = count + tw - 1;
    std::vector<std::int64_t> products(size_t(count), 0), sums(size_t(columns), 0), squares(size_t(columns), 0);
    for (int rr = 0; rr < th; ++rr) {
        const std::uint8_t* src = rows[rr];
        const std::uint8_t* p = t.Values + size_t(rr) * size_t(tw);
        for (int c = 0; c < tw; ++c)
            for (int j = 0; j < count; ++j)
                products[size_t(j)] += std::int64_t(p[c]) * src[j + c];
        for (int c = 0; c < columns; ++c) {
            sums[size_t(c)] += src[c];
            squares[size_t(c)] += std::int64_t(src[c]) * src[c];
        }
    }
    const std::int64_t n = std::int64_t(tw) * th;
    for (int j = 0; j < count; ++j) {
        std::int64_t sq = 0, sqq = 0;
        for (int c = j; c < j + tw; ++c) {
            sq += sums[size_t(c)];
            sqq += squares[size_t(c)];
        }
        r[j] = CoefficientFromSums(n, t.Sum, t.SumSquares, sq, sqq, products[size_t(j)]);
    }
}

}  // namespace reference
