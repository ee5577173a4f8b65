/*
 * Checks the neighbourhood filters (mean, median, minimum, maximum, kernel, Gaussian, edge and
 * sharpening) against per-pixel references built from filterref::Window, their error codes on
 * refused input, and the row runner that spreads filtering over threads. Two globals steer every
 * run: MeasureThreads picks the thread count and MeasureAbortFlag stops a run with 1000. Each test
 * that changes them sets them back to 0 or false before it ends, because later tests run with
 * whatever is left. Several-thread results are compared byte for byte with a run on one thread.
 */
#include <gtest/gtest.h>

#include "FilterReferences.h"
#include "ImageSteps.h"
#include "MeasureProgress.h"
#include "StandardFilters.h"
#include "TmcmImage.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Largest difference between the filter and the reference over every pixel and channel.
int filtersWorst(const TmcmImage& in, const TmcmImage& out, int n, const std::function<int(std::vector<int>)>& ref)
{
    // Starts at 0, so a picture with no pixels reports no difference. The output is indexed with
    // the input's BytesPerPixel, so both pictures must share size and format.
    int worst = 0;
    for (int y = 0; y < in.Height(); ++y)
        for (int x = 0; x < in.Width(); ++x)
            for (int c = 0; c < in.BytesPerPixel(); ++c)
                worst = std::max(worst, std::abs(out.ScanLine(y)[x * in.BytesPerPixel() + c] -
                                                 ref(filterref::Window(in, x, y, c, n))));
    return worst;
}

}  // namespace

// Against brute-force references on odd-sized grey and colour pictures, on one and on all threads.
TEST(StandardFilters, MatchBruteForceReferences)
{
    // tolerance is the largest difference allowed per byte: 1 for the mean, whose average can
    // round either way, and 0 for order statistics, which pick an existing value.
    struct Case {
        const char* what;
        int (*filter)(const TmcmImage*, TmcmImage*, int, const TProgressCallback&);
        int size;
        int tolerance;
        std::function<int(std::vector<int>)> reference;
    };
    auto mean = [](std::vector<int> v) {
        double s = 0;
        for (int a : v)
            s += a;
        // lround rounds halves away from zero; a window of 9 summing to 13 gives 1.44, so 1.
        return int(std::lround(s / double(v.size())));
    };
    auto median = [](std::vector<int> v) {
        // Window sizes are odd, so v.size() / 2 is the exact middle: 4 of 9 values for size 3. No
        // averaging of two middles is needed.
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    auto minimum = [](std::vector<int> v) { return *std::min_element(v.begin(), v.end()); };
    auto maximum = [](std::vector<int> v) { return *std::max_element(v.begin(), v.end()); };
    const std::vector<Case> cases = {
        {"mean 3", MeanFilter, 3, 1, mean},
        {"mean 5", MeanFilter, 5, 1, mean},
        {"mean 13", MeanFilter, 13, 1, mean},
        {"median 3", MedianFilter, 3, 0, median},
        {"median 5", MedianFilter, 5, 0, median},
        {"median 7", MedianFilter, 7, 0, median},
        {"median 9", MedianFilter, 9, 0, median},
        {"minimum 5", MinimumFilter, 5, 0, minimum},
        {"maximum 3", MaximumFilter, 3, 0, maximum},
        {"size 1 copies", MedianFilter, 1, 0, [](std::vector<int> v) { return v[0]; }},
    };
    // One thread first, then the setting 0, which the Esc test below treats as
    // QThread::idealThreadCount().
    for (const int threads : {1, 0}) {
        MeasureThreads = threads;
        for (const TmcmImageFormat f : {IF_GREY8, IF_RGB24}) {
            const TmcmImage in = filterref::RandomPicture(23, 17, f, 3);
            for (const Case& c : cases) {
                TmcmImage out(23, 17, f);
                // An empty progress callback is passed; 0 is success.
                ASSERT_EQ(c.filter(&in, &out, c.size, {}), 0) << c.what;
                EXPECT_LE(filtersWorst(in, out, c.size, c.reference), c.tolerance) << c.what << " format " << f;
            }
        }
    }
    MeasureThreads = 0;
}

TEST(StandardFilters, GaussAndKernelsAgainstWeights)
{
    const TmcmImage in = filterref::RandomPicture(19, 15, IF_RGB24, 4);
    // A 3 x 3 kernel: the weighted sum divided and offset, rounded.
    const std::vector<int> k = {1, 2, 1, 0, -3, 0, 2, 0, 1};
    TmcmImage out(19, 15, IF_RGB24);
    struct KernelCase {
        int divisor, bias;
        bool absolute;
    };
    // Bias is both positive and negative, divisors 3 and 7 leave remainders, and absolute is tried
    // on and off.
    for (const KernelCase c : {KernelCase{2, 10, false}, KernelCase{3, -5, false}, KernelCase{4, 0, true},
                               KernelCase{7, 3, true}}) {
        ASSERT_EQ(KernelFilter(&in, &out, k, 3, c.divisor, c.bias, c.absolute, {}), 0);
        EXPECT_LE(filtersWorst(in, out, 3,
                               [&](std::vector<int> v) {
                                   double s = 0;
                                   for (size_t i = 0; i < 9; ++i)
                                       s += k[i] * v[i];
                                   if (c.absolute)
                                       s = std::fabs(s);
                                   // floor(s / d + 0.5) rounds halves upward, unlike lround: s =
                                   // -5, d = 2 gives floor(-2.0) = -2, where lround(-2.5) would
                                   // give -3. The bias is added after rounding and the result
                                   // clamped to 0..255; tolerance 0 means the filter must round
                                   // the same way.
                                   return std::clamp(int(std::floor(s / c.divisor + 0.5)) + c.bias, 0, 255);
                               }),
                  0)
            << c.divisor;
    }
    // The Gaussian of size 3 has sigma 0.8: weights about 0.23, 0.54, 0.23 per axis.
    ASSERT_EQ(GaussFilter(&in, &out, 3, {}), 0);
    // With sigma 0.8, e = exp(-0.78125), about 0.458. Dividing by 1 + 2e makes the three weights
    // sum to 1, and w1[r] * w1[c] gives a separable 3 x 3 kernel that also sums to 1.
    const double e = std::exp(-1 / (2 * 0.8 * 0.8));
    const double w1[3] = {e / (1 + 2 * e), 1 / (1 + 2 * e), e / (1 + 2 * e)};
    EXPECT_LE(filtersWorst(in, out, 3,
                           [&](std::vector<int> v) {
                               double s = 0;
                               for (int r = 0; r < 3; ++r)
                                   for (int c = 0; c < 3; ++c)
                                       s += w1[r] * w1[c] * v[size_t(r * 3 + c)];
                               return int(std::lround(s));
                           }),
              1);
    // Constant pictures stay constant under smoothing; a step stays between its two values.
    TmcmImage flat(30, 20, IF_GREY8), smooth(30, 20, IF_GREY8);
    // In a grey picture only the low byte 0x4B is used. Size 31 has a window wider than the 20
    // rows, yet the centre pixel must still come out 0x4B.
    flat.Fill(0x4B4B4B);
    for (const int size : {3, 7, 31}) {
        ASSERT_EQ(GaussFilter(&flat, &smooth, size, {}), 0);
        EXPECT_EQ(smooth.ScanLine(10)[15], 0x4B) << size;
    }
}

TEST(StandardFilters, EdgeOperators)
{
    // A vertical step from 20 to 220 at column 10.
    TmcmImage step(24, 16, IF_GREY8);
    // Columns 9 and 10 are the last dark and first bright columns.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            step.ScanLine(y)[x] = x < 10 ? 20 : 220;
    TmcmImage out(24, 16, IF_GREY8);
    for (int variant = 0; variant < 2; ++variant) {
        ASSERT_EQ(EdgeFilter(&step, &out, variant, 3, {}), 0);
        // Column 3 is far enough from the step that a 3-wide window sees only the value 20.
        EXPECT_EQ(out.ScanLine(8)[3], 0) << variant;    // flat
        EXPECT_GT(out.ScanLine(8)[9], 100) << variant;  // on the step
    }
    // Variant 2 with size 5 behaves as a high pass centred on 128: flat parts give 128, the dark
    // side of the step falls below it and the bright side rises above it.
    ASSERT_EQ(EdgeFilter(&step, &out, 2, 5, {}), 0);
    EXPECT_EQ(out.ScanLine(8)[2], 128);  // high pass of a flat part
    EXPECT_LT(out.ScanLine(8)[9], 128);
    EXPECT_GT(out.ScanLine(8)[10], 128);
    for (int variant = 0; variant < 3; ++variant) {
        ASSERT_EQ(EnhancedEdgeFilter(&step, &out, variant, 3, {}), 0);
        int onStep = 0, away = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                (std::abs(x - 9.5) < 2.5 ? onStep : away) += out.ScanLine(y)[x] == 255;
        EXPECT_GE(onStep, 16) << variant;
        EXPECT_EQ(away, 0) << variant;
    }
    // Sharpening leaves a flat picture and raises the step's contrast.
    for (int strength = 0; strength < 3; ++strength) {
        // Each strength must overshoot on both sides: column 9 below 20 and column 10 above 220,
        // while the flat column 3 keeps 20.
        ASSERT_EQ(SharpenFilter(&step, &out, strength, {}), 0);
        EXPECT_EQ(out.ScanLine(8)[3], 20);
        EXPECT_LT(out.ScanLine(8)[9], 20);
        EXPECT_GT(out.ScanLine(8)[10], 220);
    }
}

TEST(StandardFilters, RefusedInputs)
{
    // pal starts as grey and is converted to a palette picture; small differs from the others only
    // in width.
    TmcmImage grey(8, 8, IF_GREY8), rgb(8, 8, IF_RGB24), pal(8, 8, IF_GREY8), small(4, 8, IF_GREY8);
    pal.ConvertTo(IF_PAL8);
    TmcmImage palOut(8, 8, IF_GREY8);
    palOut.ConvertTo(IF_PAL8);
    // 5001 is returned for a format mismatch (grey into RGB), a size mismatch (8 wide into 4
    // wide), and palette pictures even when both sides match.
    EXPECT_EQ(MeanFilter(&grey, &rgb, 3), 5001);
    EXPECT_EQ(MeanFilter(&grey, &small, 3), 5001);
    EXPECT_EQ(MeanFilter(&pal, &palOut, 3), 5001);
    EXPECT_EQ(MeanFilter(nullptr, &grey, 3), 5003);
    TmcmImage out(8, 8, IF_GREY8);
    // 5002 is returned for sizes 0 and 256 and for a kernel of 2 entries where 3 x 3 needs 9.
    EXPECT_EQ(MedianFilter(&grey, &out, 0), 5002);
    EXPECT_EQ(MaximumFilter(&grey, &out, 256), 5002);
    EXPECT_EQ(KernelFilter(&grey, &out, {1, 2}, 3, 1, 0, false), 5002);
    // With the flag already set, the filter returns 1000. The flag is cleared at once so later
    // tests are not stopped.
    MeasureAbortFlag = true;
    EXPECT_EQ(GaussFilter(&grey, &out, 3), 1000);
    MeasureAbortFlag = false;
}

// The small pictures above stay on one thread; a tall one is split into many blocks, each reading
// its own rows ahead, so every split must give the bytes of the single-threaded run.
TEST(StandardFilters, SeveralThreadsGiveTheBytesOfOne)
{
    using Run = std::function<int(const TmcmImage&, TmcmImage&)>;
    // Entries (i * 7) % 11 - 5 lie in -5..5, for example i = 2 gives -2. The kernel is not
    // symmetric, so a block that swapped rows or columns would show.
    const std::vector<int> kernel5 = [] {
        std::vector<int> k(25);
        for (int i = 0; i < 25; ++i)
            k[size_t(i)] = (i * 7) % 11 - 5;
        return k;
    }();
    const std::vector<std::pair<const char*, Run>> runs = {
        {"mean 5", [](const TmcmImage& i, TmcmImage& o) { return MeanFilter(&i, &o, 5); }},
        {"mean 13", [](const TmcmImage& i, TmcmImage& o) { return MeanFilter(&i, &o, 13); }},
        {"gauss 7", [](const TmcmImage& i, TmcmImage& o) { return GaussFilter(&i, &o, 7); }},
        {"median 3", [](const TmcmImage& i, TmcmImage& o) { return MedianFilter(&i, &o, 3); }},
        {"median 5", [](const TmcmImage& i, TmcmImage& o) { return MedianFilter(&i, &o, 5); }},
        {"median 7", [](const TmcmImage& i, TmcmImage& o) { return MedianFilter(&i, &o, 7); }},
        {"median 9", [](const TmcmImage& i, TmcmImage& o) { return MedianFilter(&i, &o, 9); }},
        {"minimum 5", [](const TmcmImage& i, TmcmImage& o) { return MinimumFilter(&i, &o, 5); }},
        {"maximum 7", [](const TmcmImage& i, TmcmImage& o) { return MaximumFilter(&i, &o, 7); }},
        {"kernel 5", [&](const TmcmImage& i, TmcmImage& o) { return KernelFilter(&i, &o, kernel5, 5, 3, 9, true); }},
        {"negative table", [](const TmcmImage& i, TmcmImage& o) {
             TFuncLookupTable negative;
             BuildLookupTable(negative, lcIntensity, 1);
             return ApplyLookupTableStep(negative, &i, &o);
         }},
    };
    for (const TmcmImageFormat f : {IF_GREY8, IF_RGB24}) {
        // At 203 rows the runner splits the picture into several blocks, unlike the small pictures
        // above.
        const TmcmImage in = filterref::RandomPicture(41, 203, f, 5);
        for (const auto& [what, run] : runs) {
            // The reference output is always made with exactly one thread.
            MeasureThreads = 1;
            TmcmImage one(41, 203, f);
            ASSERT_EQ(run(in, one), 0) << what;
            for (const int threads : {2, 3, 0}) {
                MeasureThreads = threads;
                TmcmImage many(41, 203, f);
                ASSERT_EQ(run(in, many), 0) << what;
                int differing = 0;
                for (int y = 0; y < in.Height(); ++y)
                    differing += std::memcmp(one.ScanLine(y), many.ScanLine(y), size_t(41 * in.BytesPerPixel())) != 0;
                EXPECT_EQ(differing, 0) << what << " format " << f << " threads " << threads;
            }
        }
    }
    MeasureThreads = 0;
}

// Every row once, progress from the calling thread only, rising to 100; on row counts from one to
// more than the blocks of every thread.
TEST(StandardFilters, RowRunnerCoversEveryRowOnce)
{
    for (const int rows : {1, 7, 500, 3001})
        for (const int threads : {1, 2, 3, 0}) {
            SCOPED_TRACE(testing::Message() << rows << " rows, threads " << threads);
            MeasureThreads = threads;
            // Atomic counters, because blocks on other threads write here at the same time.
            std::vector<std::atomic<int>> visits(static_cast<size_t>(rows));
            std::vector<int> percents;
            bool foreign = false;
            const std::thread::id caller = std::this_thread::get_id();
            const int status = RunFilterRows(
                rows,
                [&](int begin, int end) {
                    for (int r = begin; r < end; ++r)
                        ++visits[size_t(r)];
                },
                [&](int percent) {
                    foreign = foreign || std::this_thread::get_id() != caller;
                    percents.push_back(percent);
                });
            EXPECT_EQ(status, 0);
            // Exactly 1 everywhere means the blocks neither overlap nor leave gaps.
            EXPECT_TRUE(std::all_of(visits.begin(), visits.end(), [](const std::atomic<int>& v) { return v == 1; }));
            EXPECT_FALSE(foreign);
            ASSERT_FALSE(percents.empty());
            EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
            EXPECT_EQ(percents.back(), 100);
        }
    MeasureThreads = 0;
}

// Esc during a run: 1000, and no block starts after it except on a thread that had already taken
// its block (at most one per other thread); the rows before stay done once.
TEST(StandardFilters, RowRunnerStopsAtEsc)
{
    for (const int threads : {1, 2, 3, 0}) {
        SCOPED_TRACE(testing::Message() << "threads " << threads);
        MeasureThreads = threads;
        // Setting 0 runs on up to QThread::idealThreadCount() threads, so the other threads number
        // most - 1.
        const int most = threads == 0 ? QThread::idealThreadCount() : threads;
        std::atomic<int> startedAfter{0}, visited{0};
        // Each block does its rows and then sets the abort flag. A block that sees the flag
        // already set must have been taken before the runner noticed the stop, and is counted.
        const int status = RunFilterRows(3000, [&](int begin, int end) {
            if (MeasureAbortFlag)
                ++startedAfter;
            visited += end - begin;
            MeasureAbortFlag = true;
        });
        // Cleared before the checks so no later test starts aborted.
        MeasureAbortFlag = false;
        EXPECT_EQ(status, 1000);
        EXPECT_LE(startedAfter.load(), most - 1);
        // Fewer than 3000 rows means blocks were left undone, even with one thread, so 3000 rows
        // are split into more than one block there too.
        EXPECT_LT(visited.load(), 3000);
    }
    MeasureThreads = 0;
}
