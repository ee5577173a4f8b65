// Anaglyph mixing of two 20-megapixel colour pictures with the Dubois matrix (all eighteen weights
// in use): the builder of the anaglyph dialog and the stereo window on one thread and with rows on
// all cores, against OpenCV doing the same (cv::merge into six channels plus cv::transform with the
// 3 x 6 matrix, the merge counted) and against a plain per-pixel loop. Target: within 2x of OpenCV
// on one thread. The builder runs once making a fresh picture each time (as the dialog does) and
// once into a picture kept between runs (as OpenCV keeps its matrices). Before timing, the builder's result is checked against the plain loop.

#include "AnaglyphBuilder.h"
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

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

void BM_AnaglyphBuilder(benchmark::State& state)
{
    AnaglyphPair& p = anaglyphPair();
    SetRectificationThreads(int(state.range(0)));
    const AnaglyphBuildSettings s = AnaglyphReducedArea(kAnaWidth, kAnaHeight, 1);
    for (auto _ : state) {
        std::unique_ptr<TmcmImage> out;
        if (BuildAnaglyphImage(&p.left, &p.right, s, p.colors.Matrix, out) != 0)
            state.SkipWithError("build failed");
        benchmark::DoNotOptimize(out.get());
    }
    ResetRectificationThreads();
    anaglyphRate(state);
}

// Into a picture kept between runs, as OpenCV keeps its matrices below: no fresh 60 MB each time.
void BM_AnaglyphBuilderInto(benchmark::State& state)
{
    AnaglyphPair& p = anaglyphPair();
    SetRectificationThreads(int(state.range(0)));
    const AnaglyphBuildSettings s = AnaglyphReducedArea(kAnaWidth, kAnaHeight, 1);
    TmcmImage out;
    for (auto _ : state) {
        if (BuildAnaglyphInto(&p.left, &p.right, s, p.colors.Matrix, out) != 0)
            state.SkipWithError("build failed");
        benchmark::ClobberMemory();
    }
    ResetRectificationThreads();
    anaglyphRate(state);
}

// The loop a naive port would write: a sample and a mix call per pixel.
void plainAnaglyphLoop(AnaglyphPair& p, TmcmImage& out)
{
    std::uint8_t l[3], r[3], o[3];
    for (int y = 0; y < kAnaHeight; ++y)
        for (int x = 0; x < kAnaWidth; ++x) {
            GetRgbPixel(p.left, x, y, l);
            GetRgbPixel(p.right, x, y, r);
            p.colors.MixAnaglyphPixel(l, r, o);
            std::uint8_t* d = out.ScanLine(y) + 3 * x;
            d[0] = o[0];
            d[1] = o[1];
            d[2] = o[2];
        }
}

void BM_PlainLoop(benchmark::State& state)
{
    AnaglyphPair& p = anaglyphPair();
    TmcmImage out(kAnaWidth, kAnaHeight, IF_RGB24);
    for (auto _ : state) {
        plainAnaglyphLoop(p, out);
        benchmark::ClobberMemory();
    }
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

void BM_OpenCvMergeTransform(benchmark::State& state)
{
    AnaglyphPair& p = anaglyphPair();
    cv::setNumThreads(state.range(0) == 0 ? -1 : int(state.range(0)));  // 0 would mean no threads
    cv::Mat six, out;
    for (auto _ : state) {
        openCvAnaglyph(p, six, out);
        benchmark::DoNotOptimize(out.data);
    }
    cv::setNumThreads(-1);
    anaglyphRate(state);
}
#endif

// Checks before timing: the builder on one and on all threads equals the plain loop byte for byte.
bool checkAnaglyphResults()
{
    AnaglyphPair& p = anaglyphPair();
    TmcmImage plain(kAnaWidth, kAnaHeight, IF_RGB24);
    plainAnaglyphLoop(p, plain);
    bool same = true;
    for (int threads : {1, 0}) {
        SetRectificationThreads(threads);
        std::unique_ptr<TmcmImage> built;
        if (BuildAnaglyphImage(&p.left, &p.right, AnaglyphReducedArea(kAnaWidth, kAnaHeight, 1), p.colors.Matrix,
                               built)
            != 0)
            return false;
        long long differing = 0;
        for (int y = 0; y < kAnaHeight; ++y)
            differing += std::memcmp(built->ScanLine(y), plain.ScanLine(y), size_t(3) * kAnaWidth) != 0;
        std::printf("builder on %s: %lld rows differ from the plain loop\n", threads == 1 ? "1 thread" : "all threads",
                    differing);
        same = same && differing == 0;
    }
    ResetRectificationThreads();
#ifdef TEVO_BENCH_WITH_OPENCV
    cv::Mat six, out;
    openCvAnaglyph(p, six, out);
    int largest = 0;
    long long off = 0;
    for (int y = 0; y < kAnaHeight; ++y) {
        const std::uint8_t* a = out.ptr<std::uint8_t>(y);
        const std::uint8_t* b = plain.ScanLine(y);
        for (int i = 0; i < 3 * kAnaWidth; ++i) {
            const int d = std::abs(int(a[i]) - int(b[i]));
            largest = std::max(largest, d);
            off += d != 0;
        }
    }
    // OpenCV sums in single precision, so a channel may land one step off near a half.
    std::printf("OpenCV against the plain loop: %lld channel values differ, by at most %d\n", off, largest);
#endif
    return same;
}

}  // namespace

BENCHMARK(BM_AnaglyphBuilder)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->MinTime(4)->UseRealTime();
BENCHMARK(BM_AnaglyphBuilderInto)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->MinTime(4)->UseRealTime();
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond)->MinTime(4)->UseRealTime();
#ifdef TEVO_BENCH_WITH_OPENCV
BENCHMARK(BM_OpenCvMergeTransform)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->MinTime(4)->UseRealTime();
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
    if (!checkAnaglyphResults()) {
        std::printf("RESULTS DIFFER\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
