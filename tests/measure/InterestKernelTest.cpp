/*
 * Checks that ComputeInterestMaps gives the same interest values, second values and per-operator
 * maxima as reference::ComputeInterestMaps over a block of a generated grey picture. Each case
 * builds a picture and sets the operator, window size and thresholds in AlgorithmParameters. The
 * reference runs once per case. The tested function then runs with the global MeasureThreads set
 * to 1 and then to 0, and every map value is compared. MeasureThreads is restored at the end so
 * later tests see their own setting.
 */
#include <gtest/gtest.h>

#include "AlgorithmParameters.h"
#include "InterestOperators.h"
#include "InterestReference.h"
#include "MeasureProgress.h"
#include "TmcmImage.h"

#include <random>

namespace {

// Noise, smooth noise with hard edges, or full-contrast squares (the largest sums).
TmcmImage Picture(int width, int height, int kind, unsigned seed)
{
    // Seeded, so the same case always draws the same picture and a failure reproduces.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> grey(0, 255);
    TmcmImage p(width, height, IF_GREY8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int g = grey(random);
            if (kind == 1)
                g = (x / 7 + y / 5) % 2 ? 200 - g / 16 : 40 + g / 16;
            if (kind == 2)
                g = (x / 4 + y / 4) % 2 ? 255 : 0;
            p.ScanLine(y)[x] = std::uint8_t(g);
        }
    return p;
}

// The maps of the row kernels against every window summed pixel by pixel: each value, each
// maximum, on one thread and on several, for every operator, window size and block shape.
TEST(InterestKernel, MapsEqualThePlainLoops)
{
    struct Case {
        int method, size, width, height, kind;
        int x0, y0, w, h;  // the block; its windows stay inside the picture
        int vmin, wmin, qmin;
    };
    const Case cases[] = {
        {0, 5, 41, 33, 0, 3, 3, 35, 27, 200, 1000, 50},  {0, 5, 41, 33, 1, 3, 3, 35, 27, -1, 0, 0},
        {0, 2, 20, 17, 0, 1, 1, 17, 14, 0, 0, 0},        {0, 3, 23, 9, 2, 2, 1, 19, 5, 10, 0, 0},
        {0, 8, 40, 40, 1, 4, 5, 1, 30, 0, 0, 0},         {0, 15, 60, 50, 2, 7, 7, 44, 1, 50, 0, 0},
        {1, 5, 41, 33, 0, 3, 3, 35, 27, 200, 1000, 50},  {1, 5, 41, 33, 1, 3, 3, 35, 27, 0, -1, -1},
        {1, 2, 20, 17, 2, 1, 1, 17, 14, 0, 0, 0},        {1, 15, 60, 50, 2, 7, 7, 44, 35, 0, 1000, 50},
        {1, 7, 30, 30, 1, 10, 12, 1, 1, 0, 0, 0},        {1, 4, 33, 12, 0, 2, 2, 28, 7, 0, 100, 10},
        {2, 7, 30, 25, 1, 3, 3, 23, 18, 0, 0, 0},        {0, 183, 190, 190, 2, 91, 92, 3, 2, 0, 0, 0},
        {1, 183, 190, 190, 2, 91, 91, 2, 3, 0, 0, 0},
    };
    const int threads = MeasureThreads;
    for (const Case& k : cases) {
        const int half = k.size / 2;
        // With half = size/2, every window around a block pixel must lie inside the picture; e.g.
        // size 183 gives half 91 on a 190-wide picture, so x0 >= 91 and x0 + w <= 98, which x0 91
        // and w 3 meet.
        ASSERT_TRUE(k.x0 >= half && k.y0 >= half && k.x0 + k.w <= k.width - half - 1 &&
                    k.y0 + k.h <= k.height - half - 1)
            << "block outside the picture's windows: operator " << k.method << " size " << k.size;
        // The seed comes from size and kind only, so cases with equal size and kind share a
        // picture.
        const TmcmImage image = Picture(k.width, k.height, k.kind, unsigned(k.size * 17 + k.kind));
        AlgorithmParameters s;
        InitAlgorithmParameters(s);
        s.InterestOperator = std::uint8_t(k.method);
        s.InterestSize = k.size;
        s.MoravecVmin = k.vmin;
        s.FoerstnerWmin = k.wmin;
        s.FoerstnerQmin = k.qmin;
        TInterestMaps expected;
        expected.X0 = k.x0;
        expected.Y0 = k.y0;
        expected.Width = k.w;
        expected.Height = k.h;
        reference::ComputeInterestMaps(image, s, expected);
        // The expected maps are computed once and reused for both thread settings.
        for (int n : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "operator " << k.method << " size " << k.size << " picture "
                                            << k.width << "x" << k.height << " kind " << k.kind << " threads " << n);
            MeasureThreads = n;
            TInterestMaps maps;
            maps.X0 = k.x0;
            maps.Y0 = k.y0;
            maps.Width = k.w;
            maps.Height = k.h;
            ASSERT_EQ(ComputeInterestMaps(image, s, maps, {}), 0);
            EXPECT_EQ(maps.MaxMoravec, expected.MaxMoravec);
            EXPECT_EQ(maps.MaxW, expected.MaxW);
            EXPECT_EQ(maps.MaxQ, expected.MaxQ);
            EXPECT_EQ(maps.MaxSusan, expected.MaxSusan);
            // Value is stored row by row, w per row, so index i is pixel (i % w, i / w).
            ASSERT_EQ(maps.Value.size(), expected.Value.size());
            int stored = 0;
            for (size_t i = 0; i < maps.Value.size(); ++i) {
                ASSERT_EQ(maps.Value[i], expected.Value[i]) << "pixel " << i % size_t(k.w) << "," << i / size_t(k.w);
                stored += expected.Value[i] != kNoInterestValue;
                // Value2 is compared only for operator 1 and only where a value was stored.
                if (k.method == 1 && expected.Value[i] != kNoInterestValue)
                    ASSERT_EQ(maps.Value2[i], expected.Value2[i]) << "pixel " << i;
            }
            // The thresholds let some pixels through in the larger blocks.
            if (k.w * k.h > 100 && k.vmin <= 0 && k.wmin <= 0)
                EXPECT_GT(stored, 0);
        }
    }
    MeasureThreads = threads;
}

}  // namespace
