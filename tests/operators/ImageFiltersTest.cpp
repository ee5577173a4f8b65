#include <gtest/gtest.h>

#include "Histograms.h"
#include "ImageFilters.h"
#include "PictureMakers.h"
#include "PixelAccess.h"
#include "Random.h"
#include "SyntheticTexture.h"

#include <QRect>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace {

std::unique_ptr<TmcmImage> Noise(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> grey(0, 255);
    return MakePicture(width, height, [&](double, double) { return grey(random); });
}

bool SamePixels(const TmcmImage& a, const TmcmImage& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.ImageFormat() != b.ImageFormat())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y))
                return false;
    return true;
}

QRect Whole(const TmcmImage& image)
{
    return QRect(0, 0, image.Width(), image.Height());
}

// The grey morphology's rule pixel by pixel: base's value outside the rectangle's inner part (and
// where the threshold holds the result back), else the value of the source where g + s is largest
// (dilation, mode 0) or g - s smallest (erosion), the first met.
int DirectMorphologyAt(const TmcmImage& source, const TmcmImage& base, const TmcmImage& structuring,
                       const QRect& rect, int threshold, int mode, int x, int y)
{
    const int hw = structuring.Width() / 2, hh = structuring.Height() / 2;
    if (x < rect.left() + hw || x > rect.right() - hw || y < rect.top() + hh || y > rect.bottom() - hh)
        return GetGreyPixel(base, x, y);
    int best = mode == 0 ? -1000 : 1000, value = 0;
    for (int j = -hh; j <= hh; ++j)
        for (int i = -hw; i <= hw; ++i) {
            const int g = GetGreyPixel(source, x + i, y + j);
            const int s = GetGreyValue(structuring, hw + i, hh + j);
            const int sum = mode == 0 ? g + s : g - s;
            if (mode == 0 ? sum > best : sum < best) {
                best = sum;
                value = g;
            }
        }
    return (mode == 0 ? best >= threshold : threshold >= best) ? value : GetGreyPixel(base, x, y);
}

TEST(ImageFilters, StatusesComeBeforeAnyWrite)
{
    auto grey = Noise(40, 30, 1);
    auto colour = MakeColourPicture(40, 30);
    auto small = Noise(4, 4, 2);
    auto structuring = CreateImage(IF_GREY8, 3, 3, 0);
    auto big = CreateImage(IF_GREY8, 41, 3, 0);
    auto destination = CreateImage(IF_GREY8, 40, 30, GreyColor(9));
    const QRect all(0, 0, 40, 30);
    struct Case {
        const char* name;
        std::function<int()> run;
        int status;
    };
    const std::vector<Case> cases{
        {"morphology no source", [&] { return GreyMorphology(nullptr, destination.get(), structuring.get(), all, 0, 0, {}); }, 5003},
        {"morphology no destination", [&] { return GreyMorphology(grey.get(), nullptr, structuring.get(), all, 0, 0, {}); }, 5003},
        {"morphology no structuring", [&] { return GreyMorphology(grey.get(), destination.get(), nullptr, all, 0, 0, {}); }, 3004},
        {"morphology structuring larger", [&] { return GreyMorphology(grey.get(), destination.get(), big.get(), all, 0, 0, {}); }, 5004},
        {"morphology colour", [&] { return GreyMorphology(colour.get(), destination.get(), structuring.get(), all, 0, 0, {}); }, 5001},
        {"wallis no image", [&] { return WallisFilter(grey.get(), nullptr, all, 5, 120, 60, 0, 0, {}); }, 5003},
        {"wallis window 2", [&] { return WallisFilter(grey.get(), destination.get(), all, 2, 120, 60, 0, 0, {}); }, 5002},
        {"wallis window above the picture", [&] { return WallisFilter(small.get(), destination.get(), all, 5, 120, 60, 0, 0, {}); }, 5004},
        {"wallis colour", [&] { return WallisFilter(colour.get(), destination.get(), all, 5, 120, 60, 0, 0, {}); }, 5001},
        {"noise no image", [&] { return AddGaussianNoise(nullptr, destination.get(), all, 3, 0, {}); }, 5003},
        {"adaptive no image", [&] { return AdaptiveContrast(grey.get(), nullptr, all, 5, 1, {}); }, 5003},
        {"adaptive window 1", [&] { return AdaptiveContrast(grey.get(), destination.get(), all, 1, 1, {}); }, 5002},
        {"adaptive rectangle below the window", [&] { return AdaptiveContrast(grey.get(), destination.get(), QRect(0, 0, 6, 30), 7, 1, {}); }, 5004},
        {"block no image", [&] { return BlockStretching(nullptr, destination.get(), all, 3, 1, {}); }, 5003},
        {"block n above the smaller side", [&] { return BlockStretching(grey.get(), destination.get(), all, 31, 1, {}); }, 5002},
        {"block n 0", [&] { return BlockStretching(grey.get(), destination.get(), all, 0, 1, {}); }, 5002},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.run(), c.status) << c.name;
        EXPECT_EQ(destination->Width(), 40) << c.name;
        EXPECT_EQ(GetGreyPixel(*destination, 20, 15), 9) << c.name;
    }
}

TEST(ImageFilters, MorphologyAgainstTheDirectRule)
{
    auto source = Noise(30, 20, 3);
    // A flat and a shaped structuring image, dilation and erosion, with thresholds that pass and
    // that hold some pixels back.
    auto flat = CreateImage(IF_GREY8, 5, 3, GreyColor(0));
    auto shaped = CreateImage(IF_GREY8, 3, 5, 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 5; ++j)
            SetGreyPixel(*shaped, i, j, std::uint8_t((i * 7 + j * 13) % 40));
    struct Case {
        const TmcmImage* structuring;
        int mode, threshold;
    };
    for (const Case& c : {Case{flat.get(), 0, 0}, Case{flat.get(), 1, 255}, Case{flat.get(), 0, 200},
                          Case{shaped.get(), 0, 0}, Case{shaped.get(), 1, 255}, Case{shaped.get(), 1, 40}}) {
        SCOPED_TRACE(testing::Message() << c.structuring->Width() << " " << c.mode << " " << c.threshold);
        TmcmImage destination;
        const QRect rect(2, 1, 26, 18);
        ASSERT_EQ(GreyMorphology(source.get(), &destination, c.structuring, rect, c.threshold, c.mode, {}), 0);
        const int hw = c.structuring->Width() / 2, hh = c.structuring->Height() / 2;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                int expected = GetGreyPixel(*source, x, y);
                if (x >= rect.left() + hw && x <= rect.right() - hw && y >= rect.top() + hh && y <= rect.bottom() - hh) {
                    int best = c.mode == 0 ? -1000 : 1000, value = 0;
                    for (int j = -hh; j <= hh; ++j)
                        for (int i = -hw; i <= hw; ++i) {
                            const int g = GetGreyPixel(*source, x + i, y + j);
                            const int s = GetGreyPixel(*c.structuring, hw + i, hh + j);
                            const int v = c.mode == 0 ? g + s : g - s;
                            if (c.mode == 0 ? v > best : v < best) {
                                best = v;
                                value = g;
                            }
                        }
                    if (c.mode == 0 ? best >= c.threshold : c.threshold >= best)
                        expected = value;
                }
                ASSERT_EQ(GetGreyPixel(destination, x, y), expected) << x << "," << y;
            }
    }
}

// Flat structuring images of every kind of size against the direct rule, on a picture whose rows
// are not a multiple of the vector width and tall enough to be split into several bands. An even
// size reaches one offset past the element, which weighs 0: flat only with the value 0. The
// destination is empty (outside pixels from the source), a picture of its own (they keep its
// values) or the source itself.
TEST(ImageFilters, FlatMorphologyOfEverySizeAgainstTheDirectRule)
{
    const int width = 70, height = 150;
    auto original = Noise(width, height, 21);
    auto other = Noise(width, height, 22);
    enum Destination { Empty, Own, InPlace };
    struct Variant {
        int mode, threshold;
        Destination destination;
        QRect rect;
    };
    // With the value 10 dilation passes g >= threshold - 10 and erosion g <= threshold + 10.
    const std::vector<Variant> variants{
        {0, 0, Empty, QRect(0, 0, width, height)},    {1, 255, Own, QRect(3, 5, 60, 131)},
        {0, 200, InPlace, QRect(0, 0, width, height)}, {1, 60, Own, QRect(1, 0, 69, 150)},
        {0, 300, Own, QRect(0, 0, width, height)},     {1, -20, Empty, QRect(2, 2, 50, 50)},
        {1, 255, InPlace, QRect(4, 3, 61, 140)},
    };
    struct Size {
        int width, height, value;
    };
    // Over the whole width 39, 55 and 57 leave 32, 16 and 14 result columns: a row of exactly one
    // wide vector, of one narrow vector, and too narrow for either.
    const std::vector<Size> sizes{{1, 1, 10},  {3, 3, 10},    {5, 5, 10},   {15, 15, 10}, {2, 2, 0},
                                  {4, 6, 0},   {1, 7, 10},    {7, 1, 10},   {33, 9, 10},  {69, 149, 10},
                                  {70, 150, 0}, {4, 4, 10},   {39, 3, 10},  {55, 5, 10},  {57, 1, 10}};
    for (const Size& size : sizes)
        for (const Variant& v : variants) {
            SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << " of " << size.value << " mode "
                                            << v.mode << " threshold " << v.threshold << " destination "
                                            << v.destination << " rect " << v.rect.left() << "," << v.rect.top()
                                            << " " << v.rect.width() << "x" << v.rect.height());
            auto structuring = CreateImage(IF_GREY8, size.width, size.height, GreyColor(size.value));
            TmcmImage source, destination;
            source.Assign(*original);
            if (v.destination == Own)
                destination.Assign(*other);
            const TmcmImage& base = v.destination == Own ? *other : *original;
            TmcmImage* target = v.destination == InPlace ? &source : &destination;
            ASSERT_EQ(GreyMorphology(&source, target, structuring.get(), v.rect, v.threshold, v.mode, {}), 0);
            ASSERT_EQ(target->Width(), width);
            ASSERT_EQ(target->Height(), height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const int expected =
                        DirectMorphologyAt(*original, base, *structuring, v.rect, v.threshold, v.mode, x, y);
                    ASSERT_EQ(GetGreyPixel(*target, x, y), expected) << x << "," << y;
                }
        }
    // An element taller than the picture, though narrower.
    auto tall = CreateImage(IF_GREY8, 3, height + 1, GreyColor(0));
    TmcmImage untouched;
    untouched.Assign(*other);
    EXPECT_EQ(GreyMorphology(original.get(), &untouched, tall.get(), Whole(*original), 0, 0, {}), 5004);
    EXPECT_TRUE(SamePixels(untouched, *other));
}

// The flat rule of a window nx x ny over the whole picture in plain loops, each window's columns
// first: the extreme g of the window around the pixel where the threshold passes it (dilation
// g >= threshold, erosion g <= threshold), else the source's pixel; the source's pixel where the
// window does not fit.
std::unique_ptr<TmcmImage> FlatRule(const TmcmImage& source, int nx, int ny, int threshold, int mode)
{
    const int width = source.Width(), height = source.Height(), hw = nx / 2, hh = ny / 2;
    auto result = CreateImage(IF_GREY8, width, height, 0);
    const auto better = [&](int a, int b) { return mode == 0 ? std::max(a, b) : std::min(a, b); };
    for (int y = 0; y < height; ++y) {
        std::vector<int> columns(size_t(width), mode == 0 ? 0 : 255);
        if (y >= hh && y < height - hh)
            for (int x = 0; x < width; ++x)
                for (int j = -hh; j <= hh; ++j)
                    columns[size_t(x)] = better(columns[size_t(x)], GetGreyPixel(source, x, y + j));
        for (int x = 0; x < width; ++x) {
            int value = GetGreyPixel(source, x, y);
            if (x >= hw && x < width - hw && y >= hh && y < height - hh) {
                int g = columns[size_t(x - hw)];
                for (int i = -hw + 1; i <= hw; ++i)
                    g = better(g, columns[size_t(x + i)]);
                if (mode == 0 ? g >= threshold : g <= threshold)
                    value = g;
            }
            SetGreyPixel(*result, x, y, std::uint8_t(value));
        }
    }
    return result;
}

// The flat morphology's large windows on pictures wider than the kernel's strips of 1024 result
// columns, whose last strip is narrower than a vector (or than both vector widths), and on a tall
// narrow one whose blocks of rows hold several groups of up to 16 rows (the last one shorter), on one
// thread and on three (blocks of a few rows, groups shorter than the window): the flat rule's result
// everywhere.
TEST(ImageFilters, FlatMorphologyOfLargeWindowsAcrossStripsAgainstTheFlatRule)
{
    // Odd sizes only: an even element reaches one offset past itself and is flat only with 0.
    const std::vector<int> sizes{31, 15, 3, 1, 17, 5, 7};
    struct Variant {
        int mode, threshold;
    };
    const std::vector<Variant> variants{{0, 0}, {1, 255}, {0, 180}, {1, 70}};
    // 1024 + 10 result columns over the whole width for a window 3 wide; 1024 + 15 + 2 for the widest.
    struct Shape {
        int width, height;
    };
    for (const auto [width, height] : {Shape{1036, 40}, Shape{1072, 40}, Shape{70, 300}})
        for (const int nx : sizes)
            for (const int ny : {nx, 32 - nx}) {
                auto original = Noise(width, height, unsigned(width + nx * 7 + ny));
                auto structuring = CreateImage(IF_GREY8, nx, ny, GreyColor(0));
                for (const Variant& v : variants) {
                    const auto expected = FlatRule(*original, nx, ny, v.threshold, v.mode);
                    for (const int threads : {1, 3}) {
                        SCOPED_TRACE(testing::Message() << width << " wide, " << nx << " x " << ny << ", threads "
                                                        << threads << ", mode " << v.mode << " threshold "
                                                        << v.threshold);
                        MeasureThreads = threads;
                        TmcmImage destination;
                        ASSERT_EQ(GreyMorphology(original.get(), &destination, structuring.get(), Whole(*original),
                                                 v.threshold, v.mode, {}),
                                  0);
                        for (int y = 0; y < height; ++y)
                            for (int x = 0; x < width; ++x)
                                ASSERT_EQ(GetGreyPixel(destination, x, y), GetGreyPixel(*expected, x, y))
                                    << x << "," << y;
                    }
                }
            }
    MeasureThreads = 0;
}

// The morphology's three ways (the rectangle extreme, the flat one with a threshold, a shaped
// element) on one to several threads: the rule's result; and an Esc part-way through leaves the
// destination byte for byte as it was, be it a picture of its own or the source itself. The run
// after it writes into the pixels the aborted run had begun to fill.
TEST(ImageFilters, MorphologyOnAnyThreadsAndEscPartWay)
{
    const int width = 64, height = 1000;
    auto original = Noise(width, height, 31);
    auto other = Noise(width, height, 32);
    auto square = CreateImage(IF_GREY8, 5, 5, GreyColor(0));
    auto upright = CreateImage(IF_GREY8, 3, 7, GreyColor(10));
    auto shaped = CreateImage(IF_GREY8, 3, 3, 0);
    for (int i = 0; i < 9; ++i)
        SetGreyPixel(*shaped, i % 3, i / 3, std::uint8_t(i * 5));
    struct Case {
        const char* name;
        const TmcmImage* structuring;
        int threshold, mode;
    };
    const std::vector<Case> cases{{"rectangle maximum", square.get(), 0, 0},
                                  {"rectangle minimum", square.get(), 255, 1},
                                  {"flat with a threshold", upright.get(), 200, 0},
                                  {"shaped", shaped.get(), 100, 1}};
    const QRect rect(2, 3, 59, 990);
    for (const Case& c : cases)
        for (const int threads : {1, 2, 3, 0})
            for (const bool inPlace : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.name << ", threads " << threads << (inPlace ? ", in place" : ""));
                MeasureThreads = threads;
                TmcmImage source, destination;
                TmcmImage* target = inPlace ? &source : &destination;
                TmcmImage before;
                const auto fresh = [&] {
                    source.Assign(*original);
                    destination.Assign(*other);
                    before.Assign(*target);
                };
                const auto expectTheRule = [&] {
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x)
                            ASSERT_EQ(GetGreyPixel(*target, x, y), DirectMorphologyAt(*original, before,
                                                                                      *c.structuring, rect,
                                                                                      c.threshold, c.mode, x, y))
                                << x << "," << y;
                };
                // Esc comes with the calling thread's first progress: on one thread that is part-way
                // for certain; on several the others may have finished the run by then (the result
                // is then checked), so it is tried a few times.
                bool aborted = false;
                for (int attempt = 0; attempt < (threads == 1 ? 1 : 5) && !aborted; ++attempt) {
                    fresh();
                    const auto esc = [](int percent) {
                        if (percent > 0 && percent < 100)
                            MeasureAbortFlag = true;
                    };
                    const int status = GreyMorphology(&source, target, c.structuring, rect, c.threshold, c.mode, esc);
                    MeasureAbortFlag = false;
                    if (status == 0) {
                        expectTheRule();
                        continue;
                    }
                    ASSERT_EQ(status, 1000);
                    EXPECT_TRUE(SamePixels(*target, before));
                    aborted = true;
                }
                if (threads == 1)
                    ASSERT_TRUE(aborted);
                if (!aborted)
                    fresh();
                ASSERT_EQ(GreyMorphology(&source, target, c.structuring, rect, c.threshold, c.mode, {}), 0);
                expectTheRule();
            }
    MeasureThreads = 0;
}

TEST(ImageFilters, WallisConstantAndAgainstWindowHistograms)
{
    auto constant = CreateImage(IF_GREY8, 20, 20, GreyColor(100));
    TmcmImage out;
    // sg = 0: r1 = c², every value 0.6 * 120 + 0.4 * 100; with a target deviation of 0 as well
    // (0 / 0 before) r1 = 0 and the same value.
    for (double sf : {60.0, 0.0}) {
        ASSERT_EQ(WallisFilter(constant.get(), &out, Whole(*constant), 5, 120, sf, 0, 0, {}), 0);
        EXPECT_EQ(GetGreyPixel(out, 10, 10), 112) << sf;
        EXPECT_EQ(GetGreyPixel(out, 0, 0), 100) << sf;  // not reached by the window
    }

    SmoothTexture texture(4);
    auto source = MakePicture(48, 40, texture);
    const int window = 7, h = 3;
    ASSERT_EQ(WallisFilter(source.get(), &out, Whole(*source), window, 120, 60, 0.6, 1.6, {}), 0);
    int worst = 0;
    for (int y = h; y < 40 - h; ++y)
        for (int x = h; x < 48 - h; ++x) {
            HistogramRecord hist;
            ComputeHistograms(source.get(), QRect(x - h, y - h, window, window), 0, hist);
            const double mg = hist[0].HistMean, sg = hist[0].HistStdDev;
            const double r1 = 1.6 * 60 / (1.6 * sg + 60 / 1.6), r0 = 0.6 * 120 + (1 - 0.6 - r1) * mg;
            const int direct = ClampToByte(RoundPixel(r1 * GetGreyPixel(*source, x, y) + r0));
            worst = std::max(worst, std::abs(direct - GetGreyPixel(out, x, y)));
        }
    EXPECT_LE(worst, 1);
}

TEST(ImageFilters, AdaptiveContrastStepOneStretchesEachPixel)
{
    auto source = Noise(24, 18, 5);
    TmcmImage out;
    ASSERT_EQ(AdaptiveContrast(source.get(), &out, Whole(*source), 5, 1, {}), 0);
    for (int y = 2; y < 18 - 2 - 1; ++y)
        for (int x = 2; x < 24 - 2 - 1; ++x) {
            int lo = 255, hi = 0;
            for (int j = -2; j <= 2; ++j)
                for (int i = -2; i <= 2; ++i) {
                    lo = std::min<int>(lo, GetGreyPixel(*source, x + i, y + j));
                    hi = std::max<int>(hi, GetGreyPixel(*source, x + i, y + j));
                }
            const int expected = RoundPixel((GetGreyPixel(*source, x, y) - lo) * 255.0 / (hi - lo));
            ASSERT_EQ(GetGreyPixel(out, x, y), expected) << x << "," << y;
        }
    EXPECT_EQ(GetGreyPixel(out, 0, 0), GetGreyPixel(*source, 0, 0));
}

TEST(ImageFilters, BlockStretchingSpreadsEachTile)
{
    // A faint ramp from 100 to 140: stretched to nearly the whole range, brighter to the right.
    auto source = MakePicture(60, 40, [](double x, double) { return 100 + 40 * x / 59; });
    TmcmImage out;
    ASSERT_EQ(BlockStretching(source.get(), &out, Whole(*source), 4, 0, {}), 0);
    int lo = 255, hi = 0;
    for (int x = 0; x < 60; ++x) {
        lo = std::min<int>(lo, GetGreyPixel(out, x, 20));
        hi = std::max<int>(hi, GetGreyPixel(out, x, 20));
    }
    EXPECT_LT(lo, 40);
    EXPECT_GT(hi, 200);
    // The lower right corner keeps a stretch of its own tiles instead of one towards 0.
    EXPECT_GT(GetGreyPixel(out, 59, 39), 150);
}

// The values the progress bar is set to: the image row every 50 rows (share of the image height), the
// rectangle's share at each tenth for the adaptive contrast, each twentieth of the tiles for the block
// stretching; the same on one thread as on several.
TEST(ImageFilters, ProgressValuesAndSteps)
{
    auto source = Noise(20, 400, 7);
    auto flat = CreateImage(IF_GREY8, 3, 3, GreyColor(0));
    auto shaped = CreateImage(IF_GREY8, 3, 3, 0);
    for (int i = 0; i < 9; ++i)
        SetGreyPixel(*shaped, i % 3, i / 3, std::uint8_t(i * 5));
    auto ramp = MakePicture(60, 40, [](double x, double) { return 100 + 40 * x / 59; });
    const QRect rows99to201(0, 99, 20, 103);  // a window of 3 leaves rows 100 .. 200
    using Run = std::function<int(const TProgressCallback&)>;
    struct Case {
        const char* name;
        Run run;
        std::vector<int> values;
    };
    TmcmImage out;
    const std::vector<Case> cases{
        {"Wallis",
         [&](const TProgressCallback& p) {
             return WallisFilter(source.get(), &out, rows99to201, 3, 120, 60, 0.6, 1.6, p);
         },
         {25, 38, 50}},
        {"shaped morphology",
         [&](const TProgressCallback& p) {
             return GreyMorphology(source.get(), &out, shaped.get(), rows99to201, 100, 1, p);
         },
         {25, 38, 50}},
        {"flat morphology",
         [&](const TProgressCallback& p) {
             return GreyMorphology(source.get(), &out, flat.get(), rows99to201, 0, 0, p);
         },
         {25, 38, 50}},
        {"adaptive contrast",
         [&](const TProgressCallback& p) { return AdaptiveContrast(source.get(), &out, Whole(*source), 3, 1, p); },
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
        // 24 of the 7 x 5 tiles lie in the picture.
        {"block stretching",
         [&](const TProgressCallback& p) { return BlockStretching(ramp.get(), &out, Whole(*ramp), 4, 0, p); },
         {20, 40, 60}},
    };
    for (const Case& c : cases)
        for (const int threads : {1, 0}) {
            SCOPED_TRACE(testing::Message() << c.name << ", threads " << threads);
            MeasureThreads = threads;
            std::vector<int> values;
            ASSERT_EQ(c.run([&](int percent) { values.push_back(percent); }), 0);
            EXPECT_EQ(values, c.values);
        }
    MeasureThreads = 0;
}

TEST(ImageFilters, NoiseAddsSeededErrors)
{
    auto flat = CreateImage(IF_GREY8, 100, 100, GreyColor(128));
    TmcmImage out;
    SeedProgramRandom(11);
    ASSERT_EQ(AddGaussianNoise(flat.get(), &out, QRect(0, 0, 100, 50), 5, 0, {}), 0);
    double sum = 0, squares = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            const int d = GetGreyPixel(out, x, y) - 128;
            sum += d;
            squares += d * d;
        }
    EXPECT_NEAR(sum / 5000, 0, 0.3);
    EXPECT_NEAR(std::sqrt(squares / 5000), 5, 0.3);
    EXPECT_EQ(GetGreyPixel(out, 50, 75), 128);  // outside the rectangle
    TmcmImage again;
    SeedProgramRandom(11);
    AddGaussianNoise(flat.get(), &again, QRect(0, 0, 100, 50), 5, 0, {});
    EXPECT_TRUE(SamePixels(out, again));
    // Colour: each channel its own error.
    auto colour = CreateImage(IF_RGB24, 10, 10, 0x00808080);
    ASSERT_EQ(AddGaussianNoise(colour.get(), &out, QRect(0, 0, 10, 10), 20, 1, {}), 0);
    int differentChannels = 0;
    for (int x = 0; x < 10; ++x) {
        const TColor c = out.Pixel(x, 3);
        differentChannels += (c & 0xFF) != ((c >> 8) & 0xFF);
    }
    EXPECT_GT(differentChannels, 5);
}

TEST(ImageFilters, EscLeavesTheDestination)
{
    auto source = Noise(200, 300, 7);
    auto destination = CreateImage(IF_GREY8, 200, 300, GreyColor(3));
    MeasureThreads = 1;
    const auto abort = [](int percent) {
        if (percent > 0)
            MeasureAbortFlag = true;
    };
    EXPECT_EQ(WallisFilter(source.get(), destination.get(), Whole(*source), 5, 120, 60, 0, 0, abort), 1000);
    auto structuring = CreateImage(IF_GREY8, 5, 5, 0);
    EXPECT_EQ(GreyMorphology(source.get(), destination.get(), structuring.get(), Whole(*source), 0, 0, abort), 1000);
    MeasureThreads = 0;
    MeasureAbortFlag = false;
    EXPECT_EQ(GetGreyPixel(*destination, 100, 150), 3);
}

}  // namespace
