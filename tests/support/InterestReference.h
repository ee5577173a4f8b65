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
    const std::uint8_t* r0 = image.ScanLine(y);
    const std::uint8_t* r1 = image.ScanLine(y + 1);
    const int g = r0[x], gr = r0[x + 1], gd = r1[x], gg = r1[x + 1];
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
    const int w = std::max(s.InterestSize, 2), h = w / 2;
    const int d1 = (w - 1) * w, d2 = (w - 1) * (w - 1);
    const int method = s.InterestOperator, susanThreshold = d1 / 2;
    maps.Value.assign(size_t(maps.Width) * size_t(maps.Height), kNoInterestValue);
    maps.Value2.assign(method == 1 ? maps.Value.size() : 0, 0);
    maps.MaxMoravec = maps.MaxW = maps.MaxQ = maps.MaxSusan = 0;
    for (int y = maps.Y0; y < maps.Y0 + maps.Height; ++y)
        for (int x = maps.X0; x < maps.X0 + maps.Width; ++x) {
            if (method == 2) {
                const int g = image.ScanLine(y)[x];
                int n = 0;
                for (int j = -h; j <= h; ++j)
                    for (int i = -h; i <= h; ++i)
                        n += std::abs(image.ScanLine(y + j)[x + i] - g) <= s.SusanBrightness;
                maps.MaxSusan = std::max<std::int64_t>(maps.MaxSusan, n);
                if (n < susanThreshold)
                    maps.At(maps.Value, x, y) = susanThreshold - n;
            } else if (method == 0) {
                const std::int64_t v = std::min({InterestWindowSum(image, 0, x, y, -h, h, -h, h - 1) / d1,
                                                 InterestWindowSum(image, 1, x, y, -h, h - 1, -h, h) / d1,
                                                 InterestWindowSum(image, 2, x, y, -h, h - 1, -h, h - 1) / d2,
                                                 InterestWindowSum(image, 3, x, y, -h, h - 1, -h, h - 1) / d2});
                maps.MaxMoravec = std::max(maps.MaxMoravec, v);
                if (v > s.MoravecVmin)
                    maps.At(maps.Value, x, y) = std::int32_t(std::min<std::int64_t>(v, INT_MAX));
            } else {
                const double K = double(InterestWindowSum(image, 0, x, y, -h, h, -h, h)),
                             L = double(InterestWindowSum(image, 1, x, y, -h, h, -h, h)),
                             M = double(InterestWindowSum(image, 4, x, y, -h, h, -h, h));
                const double det = K * L - M * M, tr = K + L;
                double wv = 0, qv = 0;
                if (tr > 0) {
                    wv = det / tr;
                    qv = 100.0 * 4.0 * det / (tr * tr);
                }
                const std::int64_t wr = std::llround(wv), qr = std::llround(qv);
                maps.MaxW = std::max(maps.MaxW, wr);
                maps.MaxQ = std::max(maps.MaxQ, qr);
                if (wv > double(s.FoerstnerWmin) && qv > double(s.FoerstnerQmin)) {
                    maps.At(maps.Value, x, y) = std::int32_t(std::min<std::int64_t>(wr, INT_MAX));
                    maps.At(maps.Value2, x, y) = std::int32_t(qr);
                }
            }
        }
}

}  // namespace reference
