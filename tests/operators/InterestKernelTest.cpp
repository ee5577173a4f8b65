/*
 * Checks the interest kernels against plain reference loops in the reference namespace: the
 * per-pixel maps from ComputeInterestMaps, whole FindInterestPoints runs, and the candidates
 * CellCandidates keeps for one cell. Picture builds a seeded grey image, so the reference and the
 * kernel see the same pixels. Each test fills AlgorithmParameters from a table of cases, runs the
 * reference once, then runs the kernel with MeasureThreads set to 1 and to 0 and compares field by
 * field. MeasureThreads is a shared global, so the first two tests save it first and restore it at
 * the end.
 */
#include <gtest/gtest.h>

#include "AlgorithmParameters.h"
#include "InterestOperators.h"
#include "InterestReference.h"
#include "MeasureProgress.h"
#include "TmcmImage.h"

#include <QRect>

#include <random>

namespace {

// Noise, smooth noise with hard edges, or full-contrast squares (the largest sums).
TmcmImage Picture(int width, int height, int kind, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> grey(0, 255);
    TmcmImage p(width, height, IF_GREY8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A value is drawn for every pixel, whatever the kind. Kind 1 keeps only g / 16
            // (0..15) as texture over a checkerboard of 7 x 5 tiles; for example g 160 gives 190
            // on one tile colour and 50 on the other.
            int g = grey(random);
            if (kind == 1)
                g = (x / 7 + y / 5) % 2 ? 200 - g / 16 : 40 + g / 16;
            // Kind 2 throws the drawn value away: 4 x 4 squares alternate between 0 and 255.
            if (kind == 2)
                g = (x / 4 + y / 4) % 2 ? 255 : 0;
            // Writes the byte straight into the row, one byte per pixel, as IF_GREY8 is built
            // with.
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
        // The block is in picture coordinates. The maps hold w * h values, stored row by row from
        // (x0, y0).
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
        {1, 183, 190, 190, 2, 91, 91, 2, 3, 0, 0, 0},    {0, 21, 60, 60, 1, 10, 10, 38, 38, 0, 0, 0},
        {1, 21, 60, 60, 0, 10, 10, 38, 38, 0, -1, -1},
    };
    // Kept so that the global can be put back after the loop changes it.
    const int threads = MeasureThreads;
    for (const Case& k : cases) {
        const int half = k.size / 2;
        // A window needs half pixels on each side and one more column and row at the right and
        // bottom. For example, size 5 on width 41 gives half 2: x0 3 >= 2 and 3 + 35 = 38 <= 41 -
        // 2 - 1.
        ASSERT_TRUE(k.x0 >= half && k.y0 >= half && k.x0 + k.w <= k.width - half - 1 &&
                    k.y0 + k.h <= k.height - half - 1)
            << "block outside the picture's windows: operator " << k.method << " size " << k.size;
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
        // The reference maps are computed once per case and serve both thread counts.
        reference::ComputeInterestMaps(image, s, expected);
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
            ASSERT_EQ(maps.Size(), expected.Size());
            int stored = 0;
            for (size_t i = 0; i < maps.Size(); ++i) {
                // Entry i is block column i % w and block row i / w.
                ASSERT_EQ(maps.Value[i], expected.Value[i]) << "pixel " << i % size_t(k.w) << "," << i / size_t(k.w);
                stored += expected.Value[i] != kNoInterestValue;
                // Value2 is compared only for operator 1, and only where a value was stored.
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

// Whole runs against the plain maps and the heap selection of old, with cells far beyond
// kMaxCellCandidates (noise passes every threshold) and many equal values (full-contrast squares).
TEST(InterestKernel, PointsEqualThePlainSelection)
{
    struct Case {
        int method, size, width, height, kind, xraster, yraster, wanted, minDistance;
        int vmin, wmin, qmin;
    };
    const Case cases[] = {
        {0, 5, 260, 200, 0, 2, 1, 10, 5, -1, 0, 0},   {1, 5, 260, 200, 0, 1, 2, 10, 5, 0, -1, -1},
        {0, 3, 250, 230, 2, 1, 1, 30, 3, -1, 0, 0},   {1, 3, 250, 230, 2, 1, 1, 30, 3, 0, -1, -1},
        {2, 5, 120, 90, 1, 3, 2, 5, 4, 0, 0, 0},      {1, 5, 120, 90, 1, 4, 3, 1, 4, 0, 1000, 50},
    };
    // Kept and restored, as in the maps test.
    const int threads = MeasureThreads;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "operator " << k.method << " size " << k.size << " kind " << k.kind);
        const TmcmImage image = Picture(k.width, k.height, k.kind, unsigned(k.width + k.kind));
        AlgorithmParameters s;
        InitAlgorithmParameters(s);
        s.InterestOperator = std::uint8_t(k.method);
        s.InterestSize = k.size;
        s.Interest_Xraster = k.xraster;
        s.Interest_Yraster = k.yraster;
        s.Interest_RasterPoints = k.wanted;
        s.Interest_MinDistance = k.minDistance;
        s.Interest_PointOffset = 7;
        s.MoravecVmin = k.vmin;
        s.FoerstnerWmin = k.wmin;
        s.FoerstnerQmin = k.qmin;
        // The block FindInterestPoints takes for the whole picture.
        const int h = k.size / 2;
        // cw and ch are each cell's size in pixels, with xraster by yraster cells. For example,
        // width 260, size 5 (h 2) and xraster 2 give cw = (260 - 4 - 1) / 2 = 127.
        const int cw = (k.width - 2 * h - 1) / k.xraster, ch = (k.height - 2 * h - 1) / k.yraster;
        TInterestMaps maps;
        maps.X0 = h;
        maps.Y0 = h;
        // The block ends at the last full cell, or earlier if the picture's windows end first. For
        // the example above: min(2 + 254 - 1, 256) - 2 + 1 = 254 columns.
        maps.Width = std::min(h + k.xraster * cw - 1, k.width - h - 2) - h + 1;
        maps.Height = std::min(h + k.yraster * ch - 1, k.height - h - 2) - h + 1;
        reference::ComputeInterestMaps(image, s, maps);
        size_t candidates = 0;
        for (size_t i = 0; i < maps.Size(); ++i)
            candidates += maps.Value[i] != kNoInterestValue;
        const InterestPointArray expected = reference::CellPoints(maps, s, cw, ch);
        ASSERT_FALSE(expected.empty());
        // Every threshold passes on noise and on the squares, so the candidates outnumber
        // kMaxCellCandidates in each of the xraster * yraster cells. Kind 1 is left out of this
        // check.
        if (k.kind != 1)
            EXPECT_GT(candidates, size_t(kMaxCellCandidates) * size_t(k.xraster * k.yraster));
        for (int n : {1, 0}) {
            MeasureThreads = n;
            InterestPointArray points;
            // The call returns the number of points found, which must equal the reference's count.
            ASSERT_EQ(FindInterestPoints(&image, s, QRect(0, 0, k.width, k.height), true, points, {}),
                      int(expected.size()));
            ASSERT_EQ(points.size(), expected.size());
            for (size_t i = 0; i < points.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(points[i].PointNumber, expected[i].PointNumber);
                EXPECT_EQ(points[i].X, expected[i].X);
                EXPECT_EQ(points[i].Y, expected[i].Y);
                EXPECT_EQ(points[i].PointCode, expected[i].PointCode);
                EXPECT_EQ(points[i].Attribute1, expected[i].Attribute1);
            }
        }
    }
    MeasureThreads = threads;
}

// A full cell keeps what the heap kept: the strongest, of equals the first met, in the order met;
// values from a narrow range put many equals at the cut.
TEST(InterestKernel, FullCellsKeepTheHeapsCandidates)
{
    struct Case {
        int width, height, range, holes;
    };
    for (const Case& k : {Case{200, 200, 20, 3}, Case{101, 150, 3, 0}, Case{333, 61, 100000, 5}, Case{90, 90, 7, 2},
                          Case{120, 120, 1, 0}, Case{260, 200, 50000, 0}, Case{300, 300, 3, 1}, Case{250, 250, 2000, 2},
                          Case{300, 320, 5, -1}}) {
        SCOPED_TRACE(testing::Message() << k.width << "x" << k.height << " values 0.." << k.range - 1);
        // Seeded from the size and the range, so each case is repeatable.
        std::mt19937 random(unsigned(k.width * k.range));
        std::uniform_int_distribution<int> value(0, k.range - 1), hole(0, 9);
        TInterestMaps maps;
        maps.X0 = 4;
        maps.Y0 = 9;
        maps.Width = k.width;
        maps.Height = k.height;
        // The maps get fresh memory here; the loop below fills every entry of Value and Value2.
        maps.Allocate(true);
        for (size_t i = 0; i < maps.Size(); ++i) {
            // holes -1: strong rows every 16th (from the cell tops), so that a guess from those rows
            // leaves too few above it.
            const bool strong = k.holes < 0 && (i / size_t(k.width)) % 16 == 0;
            // hole(random) < holes leaves about holes tenths of the pixels without a value; holes
            // 3 gives about 30%. With holes -1, every 16th row gets values 1000 and above, above
            // every other row.
            maps.Value[i] = strong ? 1000 + value(random) : hole(random) < k.holes ? kNoInterestValue : value(random);
            // Each candidate carries a Value2 taken from its position modulo 1000, so the
            // comparison below catches a Value matched with the wrong pair.
            maps.Value2[i] = int(i % 1000);
        }
        RasterArray cell;
        // cell and work are reused across the three cells, so leftovers from one call must not
        // show in the next.
        std::vector<std::int32_t> work;
        struct Cell {
            int left, top, right, bottom;
        };
        // The right and bottom edges are inclusive, in picture coordinates offset by X0 4 and Y0
        // 9. The cells are the whole map, the top half from column 10 on, and a single column.
        for (const Cell& c : {Cell{4, 9, 3 + k.width, 8 + k.height}, Cell{10, 9, 3 + k.width, 8 + k.height / 2},
                              Cell{4, 9, 4, 8 + k.height}}) {
            const RasterArray expected = reference::CellCandidates(maps, c.left, c.top, c.right, c.bottom);
            CellCandidates(maps, c.left, c.top, c.right, c.bottom, cell, work);
            ASSERT_EQ(cell.size(), expected.size());
            for (size_t i = 0; i < cell.size(); ++i) {
                ASSERT_EQ(cell[i].X, expected[i].X) << i;
                ASSERT_EQ(cell[i].Y, expected[i].Y) << i;
                ASSERT_EQ(cell[i].Value, expected[i].Value) << i;
                ASSERT_EQ(cell[i].Value2, expected[i].Value2) << i;
            }
        }
    }
}

}  // namespace
