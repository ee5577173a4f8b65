// The fast filters against the plain loops of their definitions, byte for byte: pictures from one
// pixel to wider than a register with odd widths, grey and colour, one and several threads, and the
// destination being the source itself.

#include <gtest/gtest.h>

#include "FilterReferences.h"
#include "MeasureProgress.h"
#include "StandardFilters.h"
#include "TmcmImage.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The first differing byte as "x,y channel c: got g, expected e", empty when equal.
std::string kernelsDifference(const TmcmImage& got, const TmcmImage& expected)
{
    // i walks over bytes; i / bpp gives the pixel and i % bpp the channel, e.g. byte 7 of a colour
    // row is pixel 2, channel 1.
    const int bpp = expected.BytesPerPixel();
    for (int y = 0; y < expected.Height(); ++y)
        for (int i = 0; i < expected.Width() * bpp; ++i)
            if (got.ScanLine(y)[i] != expected.ScanLine(y)[i])
                return std::to_string(i / bpp) + "," + std::to_string(y) + " channel " + std::to_string(i % bpp) +
                       ": got " + std::to_string(got.ScanLine(y)[i]) + ", expected " +
                       std::to_string(expected.ScanLine(y)[i]);
    // An empty string means equal, which the callers compare against "".
    return {};
}

// Pairs the fast filter, which returns a status, with the plain reference, which fills the
// expected picture; what labels failures.
struct KernelsCase {
    std::string what;
    std::function<int(const TmcmImage*, TmcmImage*)> filter;
    std::function<void(const TmcmImage&, TmcmImage&)> reference;
};

std::vector<KernelsCase> kernelsCases()
{
    std::vector<KernelsCase> cases;
    // Odd window sizes from 1 to 9 for Gauss and median; mean, minimum and maximum use 1 to 7
    // below.
    for (const int n : {1, 3, 5, 7, 9}) {
        cases.push_back({"gauss " + std::to_string(n),
                         [n](const TmcmImage* i, TmcmImage* o) { return GaussFilter(i, o, n); },
                         [n](const TmcmImage& i, TmcmImage& o) { filterref::Gauss(i, o, n); }});
        cases.push_back({"median " + std::to_string(n),
                         [n](const TmcmImage* i, TmcmImage* o) { return MedianFilter(i, o, n); },
                         [n](const TmcmImage& i, TmcmImage& o) { filterref::Median(i, o, n); }});
    }
    for (const int n : {1, 3, 5, 7}) {
        cases.push_back({"mean " + std::to_string(n),
                         [n](const TmcmImage* i, TmcmImage* o) { return MeanFilter(i, o, n); },
                         [n](const TmcmImage& i, TmcmImage& o) { filterref::Mean(i, o, n); }});
        cases.push_back({"minimum " + std::to_string(n),
                         [n](const TmcmImage* i, TmcmImage* o) { return MinimumFilter(i, o, n); },
                         [n](const TmcmImage& i, TmcmImage& o) { filterref::Extreme(i, o, n, false); }});
        cases.push_back({"maximum " + std::to_string(n),
                         [n](const TmcmImage* i, TmcmImage* o) { return MaximumFilter(i, o, n); },
                         [n](const TmcmImage& i, TmcmImage& o) { filterref::Extreme(i, o, n, true); }});
    }
    // 3 x 3 kernels through every rounding: a power-of-two divisor, a plain one, the absolute value,
    // a bias on either side, and weights too large for 16-bit sums; one 5 x 5.
    struct Kernel {
        std::vector<int> weights;
        int divisor, bias;
        bool absolute;
    };
    const std::vector<int> laplace = {0, -1, 0, -1, 8, -1, 0, -1, 0};
    const std::vector<int> mixed = {1, 2, 1, 0, -3, 0, 2, 0, 1};
    const std::vector<int> large = {20, -40, 20, 35, 60, -35, 20, 40, 20};
    std::vector<int> five(25);
    for (int i = 0; i < 25; ++i)
        five[size_t(i)] = (i * 7) % 11 - 5;
    // A divisor of 0 is included, so the fast filter and the reference must treat it the same.
    for (const Kernel& k : {Kernel{laplace, 4, 0, false}, Kernel{laplace, 1, 0, false}, Kernel{mixed, 3, -5, false},
                            Kernel{mixed, 2, 10, true}, Kernel{mixed, 7, -20, true}, Kernel{mixed, 0, 0, false},
                            Kernel{large, 64, 3, false}, Kernel{large, 100, -7, true}, Kernel{five, 3, 9, true}}) {
        const int n = k.weights.size() == 9 ? 3 : 5;
        // The second weight tells apart kernels that share divisor and bias: -1 for laplace, 2 for
        // mixed, -40 for large.
        cases.push_back({"kernel " + std::to_string(n) + " divisor " + std::to_string(k.divisor) + " bias " +
                             std::to_string(k.bias) + (k.absolute ? " absolute" : "") + " weight " +
                             std::to_string(k.weights[1]),
                         [k, n](const TmcmImage* i, TmcmImage* o) {
                             return KernelFilter(i, o, k.weights, n, k.divisor, k.bias, k.absolute);
                         },
                         [k, n](const TmcmImage& i, TmcmImage& o) {
                             filterref::Kernel(i, o, k.weights, n, k.divisor, k.bias, k.absolute);
                         }});
    }
    return cases;
}

}  // namespace

TEST(FilterKernels, EqualThePlainLoopsOnEverySizeAndLayout)
{
    struct Size {
        int width, height;
    };
    // One pixel, single rows and columns, narrower than the window, just around a register's 32
    // bytes, and tall enough for several threads' blocks.
    const std::vector<Size> sizes = {{1, 1},  {1, 9},  {9, 1},  {2, 3},   {4, 4},  {11, 6},
                                     {31, 5}, {33, 7}, {35, 2}, {67, 13}, {45, 90}};
    const std::vector<KernelsCase> cases = kernelsCases();
    // Increases once per picture, so every size and format gets a different random picture.
    unsigned seed = 1;
    for (const TmcmImageFormat format : {IF_GREY8, IF_RGB24})
        for (const Size size : sizes) {
            const TmcmImage in = filterref::RandomPicture(size.width, size.height, format, seed++);
            for (const KernelsCase& c : cases) {
                SCOPED_TRACE(c.what + " on " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                             (format == IF_GREY8 ? " grey" : " colour"));
                TmcmImage expected;
                c.reference(in, expected);
                for (const int threads : {1, 3}) {
                    // Each thread count must reproduce the single reference, so splitting into row
                    // blocks cannot change a byte.
                    MeasureThreads = threads;
                    TmcmImage out(size.width, size.height, format);
                    ASSERT_EQ(c.filter(&in, &out), 0);
                    EXPECT_EQ(kernelsDifference(out, expected), "") << threads << " thread(s)";
                }
                // Back to the default before the in-place run and before later tests.
                MeasureThreads = 0;
                TmcmImage same;
                // Filtered onto itself; the result must still equal the reference computed from
                // the untouched input.
                same.Assign(in);
                ASSERT_EQ(c.filter(&same, &same), 0);
                EXPECT_EQ(kernelsDifference(same, expected), "") << "in place";
            }
        }
}
