/*
 * Checks the correlation kernel against the plain reference loop and demands equal bit patterns,
 * not mere closeness. Values builds seeded grey pictures, some with flat or near-saturated
 * regions. The first test passes each line of rows through TCorrelator, with and without the
 * vector kernel, and compares every coefficient with reference::CorrelateRow. The second test
 * builds the expected correlation image from reference rows and compares it byte for byte with
 * ComputeCorrelationImage at several thread counts. The third checks that LeastSquaresMatching
 * reports the reference's best coefficient and where it first occurs. MeasureThreads is a shared
 * global that is changed here and restored afterwards.
 */
#include <gtest/gtest.h>

#include "AlgorithmParameters.h"
#include "Correlation.h"
#include "CorrelationKernel.h"
#include "CorrelationReference.h"
#include "MeasureProgress.h"
#include "PixelAccess.h"
#include "TmcmImage.h"

#include <cstring>
#include <random>
#include <vector>

namespace {

// Compares doubles by bit pattern: EXPECT_EQ on doubles treats 0.0 and -0.0 as equal and a NaN as
// unequal to itself, while equal patterns require the very same value.
std::uint64_t Bits(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Random grey values with flat patches (zero variance) and saturated ones (the largest sums).
std::vector<std::uint8_t> Values(int width, int height, unsigned seed, int kind)
{
    // The generator is seeded, so each case is reproducible; callers derive the seed from the
    // case's sizes.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> grey(0, 255);
    std::vector<std::uint8_t> v(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int g = grey(random);
            // Kind 1 sets to 77 every 6x5 cell whose (x / 6 + y / 5) is a multiple of 3; for
            // example, the cell x 0..5, y 0..4 gives 0. A window inside such a patch has zero
            // variance.
            if (kind == 1 && (x / 6 + y / 5) % 3 == 0)
                g = 77;  // flat patches
            // Kind 2 keeps every value in 252..255, because g % 4 is 0..3, so the kernel
            // accumulates its largest sums.
            if (kind == 2)
                g = 255 - g % 4;  // near saturation
            v[size_t(y) * size_t(width) + size_t(x)] = std::uint8_t(g);
        }
    return v;
}

// tw and th give the template size, count the positions per line, lines the number of lines, and
// kind the Values variant.
struct KernelCase {
    int tw, th, count, lines, kind;
};

// Every line of positions, the vector kernel and the plain one, against the plain loop of old: r
// bit for bit, lines continued from the one before and restarted in the middle.
TEST(CorrelationKernel, EqualsThePlainLoopBitForBit)
{
    // The counts run from 1 to 200, with templates from 1x1 up to 300x1 and 182x182. A 181x181
    // template has 32761 pixels and a 182x182 one has 33124, which places them on either side of
    // the pixel limit checked for Vectorised.
    const KernelCase cases[] = {
        {1, 1, 1, 1, 0},    {1, 1, 40, 3, 0},   {1, 6, 33, 4, 0},   {6, 1, 31, 4, 0},  {2, 2, 32, 5, 0},
        {7, 5, 33, 9, 0},   {7, 5, 64, 9, 1},   {21, 21, 97, 6, 0}, {21, 21, 65, 6, 2}, {4, 9, 1, 7, 1},
        {13, 3, 200, 4, 1}, {181, 181, 3, 2, 2}, {182, 182, 2, 2, 2}, {300, 1, 5, 3, 0},
    };
    for (const KernelCase& k : cases) {
        // The picture is just large enough: count positions need count + tw - 1 columns, e.g. 33 +
        // 7 - 1 = 39.
        const int width = k.count + k.tw - 1, height = k.lines + k.th - 1;
        const std::vector<std::uint8_t> picture = Values(width, height, unsigned(k.tw * 131 + k.count), k.kind);
        // This vector is not const because the flat pass overwrites it. That pass comes second, so
        // the random template is tested first.
        std::vector<std::uint8_t> values = Values(k.tw, k.th, unsigned(k.th * 7 + k.kind), k.kind);
        for (bool flatTemplate : {false, true}) {
            // Every value is set to 9, so the template has zero variance.
            if (flatTemplate)
                std::fill(values.begin(), values.end(), std::uint8_t(9));
            TCorrelationTemplate t;
            t.Assign(values.data(), k.tw, k.th);
            for (bool simd : {true, false}) {
                SCOPED_TRACE(testing::Message() << k.tw << "x" << k.th << " count " << k.count << " kind " << k.kind
                                                << (flatTemplate ? " flat" : "") << (simd ? " simd" : " plain"));
                TCorrelator correlator(t, k.count, simd);
                // The vector path is used only when it is requested, available on the machine, and
                // the template has at most 33025 pixels.
                EXPECT_EQ(correlator.Vectorised(), simd && CorrelationSimdAvailable() && k.tw * k.th <= 33025);
                std::vector<double> r(static_cast<size_t>(k.count)), expected(size_t(k.count));
                // There is one pointer per template row: the th picture rows that start at line i.
                std::vector<const std::uint8_t*> rows(static_cast<size_t>(k.th));
                for (int i = 0; i < k.lines; ++i) {
                    for (int j = 0; j < k.th; ++j)
                        rows[size_t(j)] = picture.data() + size_t(i + j) * size_t(width);
                    correlator.Line(rows.data(), i > 0 && i != 3, r.data());
                    // The reference computes each line from scratch, so every continued line must
                    // match a fresh computation.
                    reference::CorrelateRow(t, rows.data(), k.count, expected.data());
                    for (int j = 0; j < k.count; ++j)
                        ASSERT_EQ(Bits(r[size_t(j)]), Bits(expected[size_t(j)]))
                            << "line " << i << " position " << j << ": " << r[size_t(j)] << " vs "
                            << expected[size_t(j)];
                }
            }
        }
    }
}

// The correlation image byte for byte as the plain loop makes it, on one thread and on all (the
// kernel restarts at every block of rows).
TEST(CorrelationKernel, CorrelationImageEqualsThePlainLoop)
{
    // A threshold of 0 asks for grey coefficients; any other value asks for a 0/255 picture.
    struct ImageCase {
        int W, H, w, h;
        double threshold;
    };
    // Some templates are as tall or as wide as the picture, which leaves a single row or column of
    // positions.
    const ImageCase cases[] = {{1, 1, 1, 1, 0},    {5, 3, 1, 1, 0},     {37, 29, 7, 5, 0}, {37, 29, 7, 5, 0.3},
                               {70, 9, 3, 9, 0},   {9, 70, 9, 2, 0.1},  {131, 97, 21, 21, 0},
                               {1, 40, 1, 7, 0},   {40, 1, 5, 1, 0}};
    const int threads = MeasureThreads;
    for (const ImageCase& k : cases) {
        // Kind 1 supplies flat patches, so some windows have zero variance.
        const std::vector<std::uint8_t> values = Values(k.W, k.H, unsigned(k.W + k.H), 1);
        TmcmImage search(k.W, k.H, IF_GREY8), templ(k.w, k.h, IF_GREY8);
        for (int y = 0; y < k.H; ++y)
            std::memcpy(search.ScanLine(y), values.data() + size_t(y) * size_t(k.W), size_t(k.W));
        for (int y = 0; y < k.h; ++y)
            for (int x = 0; x < k.w; ++x)
                templ.ScanLine(y)[x] = search.ScanLine(y + k.H / 3 - k.h / 3)[x + k.W / 2 - k.w / 2];
        std::vector<std::uint8_t> tv(size_t(k.w) * size_t(k.h));
        for (int y = 0; y < k.h; ++y)
            std::memcpy(tv.data() + size_t(y) * size_t(k.w), templ.ScanLine(y), size_t(k.w));
        TCorrelationTemplate t;
        t.Assign(tv.data(), k.w, k.h);
        TmcmImage expected(k.W, k.H, IF_GREY8);
        // Pixels where the template does not fit stay 0.
        expected.Fill(0);
        // One coefficient per column offset: for example, 37 - 7 + 1 = 31.
        const int positions = k.W - k.w + 1;
        std::vector<double> r(static_cast<size_t>(positions));
        std::vector<const std::uint8_t*> rows(static_cast<size_t>(k.h));
        for (int i = 0; i + k.h <= k.H; ++i) {
            for (int j = 0; j < k.h; ++j)
                rows[size_t(j)] = search.ScanLine(i + j);
            reference::CorrelateRow(t, rows.data(), positions, r.data());
            // Each coefficient lands at its window's centre. With threshold 0 the value is 255 * r
            // truncated and clipped at 0 (r = 0.5 gives 127); otherwise it is 255 when r >=
            // threshold and 0 when it is below.
            for (int j = 0; j < positions; ++j)
                expected.ScanLine(i + k.h / 2)[j + k.w / 2] = std::uint8_t(
                    k.threshold == 0 ? std::max(int(255 * r[size_t(j)]), 0) : (r[size_t(j)] >= k.threshold ? 255 : 0));
        }
        // MeasureThreads is set to 1, 0 and 3 in turn. Each block of rows restarts the kernel, and
        // that must not change a single byte.
        for (int n : {1, 0, 3}) {
            SCOPED_TRACE(testing::Message() << k.W << "x" << k.H << " template " << k.w << "x" << k.h << " threshold "
                                            << k.threshold << " threads " << n);
            MeasureThreads = n;
            TmcmImage result;
            ASSERT_EQ(ComputeCorrelationImage(&search, &templ, &result, k.threshold, {}), 0);
            ASSERT_EQ(result.Width(), k.W);
            ASSERT_EQ(result.Height(), k.H);
            for (int y = 0; y < k.H; ++y)
                ASSERT_EQ(std::memcmp(result.ScanLine(y), expected.ScanLine(y), size_t(k.W)), 0) << "row " << y;
        }
    }
    // The saved thread count is put back so that later tests see the original value.
    MeasureThreads = threads;
}

// The search's best coefficient is the plain loop's largest over the search window (first met of
// equals), for square and oblong windows.
TEST(CorrelationKernel, SearchFindsThePlainLoopsBest)
{
    // A single 120x90 picture with flat patches serves as both the reference and the search image.
    const std::vector<std::uint8_t> values = Values(120, 90, 5, 1);
    TmcmImage picture(120, 90, IF_GREY8);
    for (int y = 0; y < 90; ++y)
        std::memcpy(picture.ScanLine(y), values.data() + size_t(y) * 120, 120);
    struct SearchCase {
        int rw, rh, sw, sh;
    };
    // The cases cover a square reference window, an oblong one and a 1x1 one.
    for (const SearchCase& k : {SearchCase{11, 11, 41, 41}, SearchCase{5, 9, 37, 21}, SearchCase{1, 1, 9, 3}}) {
        SCOPED_TRACE(testing::Message() << k.rw << "x" << k.rh << " in " << k.sw << "x" << k.sh);
        AlgorithmParameters c;
        InitAlgorithmParameters(c);
        c.Corr_RefX = 40;
        c.Corr_RefY = 44;
        c.Corr_SearchX = 62;
        c.Corr_SearchY = 47;
        c.Corr_RefWindowSizeX = k.rw;
        c.Corr_RefWindowSizeY = k.rh;
        c.Corr_SearchWindowSizeX = k.sw;
        c.Corr_SearchWindowSizeY = k.sh;
        // Coefficients cannot fall below -1, so every position passes this threshold and status 0
        // is expected.
        c.Corr_Threshold = -1;
        double x = 0, y = 0, r = 0, spare = 0;
        int status = -1;
        LeastSquaresMatching(&picture, &picture, c, x, y, r, spare, status);
        ASSERT_EQ(status, 0);
        std::vector<std::uint8_t> ref(size_t(k.rw) * size_t(k.rh));
        int n = 0, mean = 0;
        // The reference window is sampled around (40, 44) from channel 0, which is how the matcher
        // takes it.
        SampleWindowCentered(&picture, 0, 40, 44, k.rw, k.rh, n, mean, ref.data());
        TCorrelationTemplate t;
        t.Assign(ref.data(), k.rw, k.rh);
        // Half ranges of the search: 41 and 11 give hx = 15 and 31 positions; 37 and 5 give hx =
        // 16; 9 and 1 give hx = 4.
        const int hx = (k.sw - k.rw) / 2, hy = (k.sh - k.rh) / 2, positions = 2 * hx + 1;
        std::vector<double> line(static_cast<size_t>(positions));
        std::vector<const std::uint8_t*> rows(static_cast<size_t>(k.rh));
        double best = -1, bx = 0, by = 0;
        for (int i = -hy; i <= hy; ++i) {
            for (int j = 0; j < k.rh; ++j)
                rows[size_t(j)] = picture.ScanLine(47 + i - k.rh / 2 + j) + (62 - hx - k.rw / 2);
            reference::CorrelateRow(t, rows.data(), positions, line.data());
            for (int u = -hx; u <= hx; ++u)
                if (line[size_t(u + hx)] > best) {
                    best = line[size_t(u + hx)];
                    bx = 62 + u;
                    by = 47 + i;
                }
        }
        // The coefficient must match bit for bit and the position exactly.
        EXPECT_EQ(Bits(r), Bits(best));
        EXPECT_EQ(x, bx);
        EXPECT_EQ(y, by);
    }
}

}  // namespace
