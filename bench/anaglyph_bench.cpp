// Anaglyph mixing of two 20-megapixel colour pictures with the Dubois matrix (all eighteen weights
// in use): the builder of the anaglyph dialog and the stereo window on one thread and with rows on
// all cores, against OpenCV doing the same (cv::merge into six channels plus cv::transform with the
// 3 x 6 matrix, the merge counted) and against a plain per-pixel loop. Target: within 2x of OpenCV
// on one thread. The builder runs once making a fresh picture each time (as the dialog does) and
// once into a picture kept between runs (as OpenCV keeps its matrices). Every run checks the picture
// it timed: the builder's byte for byte against the plain loop (made once, untimed), OpenCV's within
// one step per channel (it sums in single precision); a failed build or a wrong picture fails the run
// and the program exits with 1.

#include "AnaglyphBuilder.h"
#include "BenchStatus.h"
#include "AnaglyphColors.h"
#include "PixelAccess.h"
#include "Rectification.h"
#include "TmcmImage.h"

#include <QThread>

#include <benchmark/benchmark.h>

#ifdef TEVO_BENCH_WITH_OPENCV
#include <opencv2/core.hpp>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kAnaWidth = 5472;  // 20.0 megapixels
constexpr int kAnaHeight = 3648;

struct AnaglyphPair {
    TmcmImage left{kAnaWidth, kAnaHeight, IF_RGB24};
    TmcmImage right{kAnaWidth, kAnaHeight, IF_RGB24};
    TAnaglyphColors colors;
    AnaglyphPair()
    {
        std::mt19937 random(5);
        for (TmcmImage* p : {&left, &right})
            for (int y = 0; y < kAnaHeight; ++y) {
                std::uint8_t* row = p->ScanLine(y);
                for (int x = 0; x < 3 * kAnaWidth; ++x)
                    row[x] = std::uint8_t(random() >> 7);
            }
        colors.Preset = 6;
        colors.SetAnaglyphMatrix();
    }
};

AnaglyphPair& anaglyphPair()
{
    static AnaglyphPair p;
    return p;
}

void anaglyphRate(benchmark::State& state)
{
    const double mp = kAnaWidth * double(kAnaHeight) / 1e6;
    state.counters["MP/s"] = benchmark::Counter(mp * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The per-pixel loop's picture, made once (below), that every timed picture is compared with.
const TmcmImage& plainAnaglyph();

// The largest difference of a picture's channel values from the plain loop's (-1: other size).
int anaglyphDifference(const std::uint8_t* first, std::size_t stride, int width, int height)
{
    const TmcmImage& plain = plainAnaglyph();
    if (width != kAnaWidth || height != kAnaHeight)
        return -1;
    int largest = 0;
    for (int y = 0; y < kAnaHeight; ++y) {
        const std::uint8_t* a = first + stride * size_t(y);
        const std::uint8_t* b = plain.ScanLine(y);
        if (std::memcmp(a, b, size_t(3) * kAnaWidth) == 0)
            continue;
        for (int i = 0; i < 3 * kAnaWidth; ++i)
            largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    }
    return largest;
}

bool anaglyphChecked(benchmark::State& state, const TmcmImage* picture, int tolerance, const char* side)
{
    const int difference = picture && picture->ImageFormat() == IF_RGB24
                               ? anaglyphDifference(picture->ScanLine(0), size_t(picture->LineBytes()),
                                                    picture->Width(), picture->Height())
                               : -1;
    state.counters["max_diff"] = difference;
    return benchstatus::Expect(state, difference >= 0 && difference <= tolerance,
                               std::string(side) + " differs from the plain loop by " + std::to_string(difference) +
                                   " (tolerance " + std::to_string(tolerance) + ")");
}

void BM_AnaglyphBuilder(benchmark::State& state)
{
    AnaglyphPair& p = anaglyphPair();
    plainAnaglyph();
    SetRectificationThreads(int(state.range(0)));
    const AnaglyphBuildSettings s = AnaglyphReducedArea(kAnaWidth, kAnaHeight, 1);
    std::unique_ptr<TmcmImage> out;
    for (auto _ : state) {
        out.reset();
        if (!benchstatus::Check(state, BuildAnaglyphImage(&p.left, &p.right, s, p.colors.Matrix, out),
                                "BuildAnaglyphImage"))
            break;
        benchmark::DoNotOptimize(out.get());
    }
    ResetRectificationThreads();
    if (!state.error_occurred() && anaglyphChecked(state, out.get(), 0, "the builder's picture"))
        anaglyphRate(state);
}

// Into a picture kept between runs, as OpenCV keeps its matrices below: no fresh 60 MB each time.
void BM_AnaglyphBuilderInto(benchmark::State& state)
{
    AnaglyphPair& p = anaglyphPair();
    plainAnaglyph();
    SetRectificationThreads(int(state.range(0)));
    const AnaglyphBuildSettings s = AnaglyphReducedArea(kAnaWidth, kAnaHeight, 1);
    TmcmImage out;
    for (auto _ : state) {
        if (!benchstatus::Check(state, BuildAnaglyphInto(&p.left, &p.right, s, p.colors.Matrix, out),
                                "BuildAnaglyphInto"))
            break;
        benchmark::ClobberMemory();
    }
    ResetRectificationThreads();
    if (!state.error_occurred() && anaglyphChecked(state, &out, 0, "the builder's picture"))
        anaglyphRate(state);
}

// The loop a naive port would write, with its own arithmetic: per pixel and channel the weighted
// sum in double, rounded to nearest (halves to even, the default mode) and limited to 0..255.
void plainAnaglyphLoop(AnaglyphPair& p, TmcmImage& out)
{
    const AnaglyphMatrix& m = p.colors.Matrix;
    for (int y = 0; y < kAnaHeight; ++y)
        for (int x = 0; x < kAnaWidth; ++x) {
            std::uint8_t l[3], r[3];
            GetRgbPixel(p.left, x, y, l);
            GetRgbPixel(p.right, x, y, r);
            const double in[6] = {double(l[2]), double(l[1]), double(l[0]), double(r[2]), double(r[1]), double(r[0])};
            std::uint8_t* d = out.ScanLine(y) + 3 * x;
            for (int c = 0; c < 3; ++c) {
                double v = 0.0;
                for (int k = 0; k < 6; ++k)
                    v = k == 0 ? m.Rows[size_t(c)].Coefficients[0] * in[0]
                               : v + m.Rows[size_t(c)].Coefficients[size_t(k)] * in[k];
                d[2 - c] = std::uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0));
            }
        }
}

const TmcmImage& plainAnaglyph()
{
    static const TmcmImage plain = [] {
        TmcmImage out(kAnaWidth, kAnaHeight, IF_RGB24);
        plainAnaglyphLoop(anaglyphPair(), out);
        return out;
    }();
    return plain;
}

void BM_PlainLoop(benchmark::State& state)
{
    AnaglyphPair& p = anaglyphPair();
    plainAnaglyph();
    TmcmImage out(kAnaWidth, kAnaHeight, IF_RGB24);
    for (auto _ : state) {
        plainAnaglyphLoop(p, out);
        benchmark::ClobberMemory();
    }
    if (anaglyphChecked(state, &out, 0, "the plain loop's picture"))
        anaglyphRate(state);
}

#ifdef TEVO_BENCH_WITH_OPENCV
// The 3 x 6 matrix in OpenCV's channel order: inputs left B, G, R, right B, G, R; outputs B, G, R.
cv::Matx<double, 3, 6> openCvAnaglyphMatrix(const AnaglyphMatrix& m)
{
    const int inputOf[6] = {aiLeftBlue, aiLeftGreen, aiLeftRed, aiRightBlue, aiRightGreen, aiRightRed};
    cv::Matx<double, 3, 6> t;
    for (int out = 0; out < 3; ++out)
        for (int k = 0; k < 6; ++k)
            t(out, k) = m.Rows[size_t(2 - out)].Coefficients[size_t(inputOf[k])];
    return t;
}

void openCvAnaglyph(AnaglyphPair& p, cv::Mat& six, cv::Mat& out)
{
    const cv::Mat left(kAnaHeight, kAnaWidth, CV_8UC3, p.left.ScanLine(0), size_t(p.left.LineBytes()));
    const cv::Mat right(kAnaHeight, kAnaWidth, CV_8UC3, p.right.ScanLine(0), size_t(p.right.LineBytes()));
    const cv::Mat parts[2] = {left, right};
    cv::merge(parts, 2, six);
    cv::transform(six, out, openCvAnaglyphMatrix(p.colors.Matrix));
}

// OpenCV sums in single precision, so a channel may land one step off near a half.
bool openCvChecked(benchmark::State& state, const cv::Mat& out)
{
    const int difference = out.type() == CV_8UC3 ? anaglyphDifference(out.ptr<std::uint8_t>(0), out.step[0], out.cols,
                                                                       out.rows)
                                                 : -1;
    state.counters["max_diff"] = difference;
    return benchstatus::Expect(state, difference >= 0 && difference <= 1,
                               "OpenCV's picture differs from the plain loop by " + std::to_string(difference) +
                                   " (tolerance 1)");
}

void BM_OpenCvMergeTransform(benchmark::State& state)
{
    AnaglyphPair& p = anaglyphPair();
    cv::setNumThreads(state.range(0) == 0 ? -1 : int(state.range(0)));  // 0 would mean no threads
    plainAnaglyph();
    cv::Mat six, out;
    for (auto _ : state) {
        openCvAnaglyph(p, six, out);
        benchmark::DoNotOptimize(out.data);
    }
    cv::setNumThreads(-1);
    if (openCvChecked(state, out))
        anaglyphRate(state);
}
// Fresh matrices every run, as the builder's fresh picture: the allocations are paid here too.
void BM_OpenCvMergeTransformFresh(benchmark::State& state)
{
    AnaglyphPair& p = anaglyphPair();
    plainAnaglyph();
    cv::setNumThreads(1);
    cv::Mat last;
    for (auto _ : state) {
        cv::Mat six, out;
        openCvAnaglyph(p, six, out);
        benchmark::DoNotOptimize(out.data);
        last = out;
    }
    cv::setNumThreads(-1);
    if (openCvChecked(state, last))
        anaglyphRate(state);
}
#endif

}  // namespace

BENCHMARK(BM_AnaglyphBuilder)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->MinTime(4)->UseRealTime();
BENCHMARK(BM_AnaglyphBuilderInto)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->MinTime(4)->UseRealTime();
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond)->MinTime(4)->UseRealTime();
#ifdef TEVO_BENCH_WITH_OPENCV
BENCHMARK(BM_OpenCvMergeTransform)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->MinTime(4)->UseRealTime();
BENCHMARK(BM_OpenCvMergeTransformFresh)->Unit(benchmark::kMillisecond)->MinTime(4)->UseRealTime();
#endif

int main(int argc, char** argv)
{
    std::printf("Anaglyph of two %d x %d colour pictures (%.1f megapixels), Dubois matrix, %d cores (threads 0 = all)%s\n",
                kAnaWidth, kAnaHeight, kAnaWidth * double(kAnaHeight) / 1e6, QThread::idealThreadCount(),
#ifdef TEVO_BENCH_WITH_OPENCV
                ", compared with cv::merge + cv::transform"
#else
                ", OpenCV not found: compared with the plain loop only"
#endif
    );
    return benchstatus::RunAll(argc, argv);
}
