// Morphology of the measuring operators beside OpenCV, and the Wallis filter, on a 20-megapixel grey
// picture: single-threaded ratios first, then the speed-up on all cores. (The correlation and the
// interest operators are timed by correlation_interest_bench.)
//
//   Dilate3/5/15/31, Erode3/5/15/31  GreyMorphology, flat square  cv::dilate / cv::erode
//   Wallis31           WallisFilter, window 31 (no OpenCV counterpart; target under 2 s)
// Counter mismatches: the pixels of the morphology that differ from OpenCV's inside the border.
//
// Every run checks what it timed, and fails (exit code 1) beyond these tolerances: the morphology
// identical to OpenCV's inside the border (0 mismatches) and the source's on the border; the Wallis
// output within one level of its definition at every pixel (WallisDiffers). So that neither side pays the first touch of fresh pages each time, freed memory
// stays with the process (BenchWarm.h), the outputs of both sides are kept between iterations, and one
// untimed call on each side touches them before the timed loop.
//
//   build-bench/bench/matching_filters_bench [--benchmark_filter=Dilate|Erode] [--benchmark_repetitions=5]

#include "AlgorithmParameters.h"
#include "BenchMedians.h"
#include "BenchStatus.h"
#include "BenchTexturedPicture.h"
#include "BenchWarm.h"
#include "ImageFilters.h"
#include "MeasureProgress.h"
#include "PixelAccess.h"
#include "TmcmImage.h"

#include <benchmark/benchmark.h>

#include <QRect>

#ifdef TEVO_BENCH_WITH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using benchpicture::kHeight;
using benchpicture::kWidth;
#ifdef TEVO_BENCH_WITH_OPENCV
using benchpicture::AsMat;
#endif

const TmcmImage& Picture()
{
    return benchpicture::Textured();
}

void SetThreads(benchmark::State& state)
{
    const bool all = state.range(0) == 0;
    MeasureThreads = all ? 0 : 1;
#ifdef TEVO_BENCH_WITH_OPENCV
    cv::setNumThreads(all ? -1 : 1);
#endif
}

void SetRate(benchmark::State& state, double pixels)
{
    state.counters["MPix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- morphology and Wallis -----------------------------------------------------------------------

void RunMorphology(benchmark::State& state, int size, int mode)
{
    SetThreads(state);
    const TmcmImage& picture = Picture();
    TmcmImage structuring(size, size, IF_GREY8);
    structuring.Fill(0);
    TmcmImage out;
    const QRect all(0, 0, kWidth, kHeight);
    int status = GreyMorphology(&picture, &out, &structuring, all, mode == 0 ? 0 : 255, mode, {});  // touches out
    for (auto _ : state) {
        status = GreyMorphology(&picture, &out, &structuring, all, mode == 0 ? 0 : 255, mode, {});
        benchmark::DoNotOptimize(status);
    }
    SetRate(state, double(kWidth) * kHeight);
    if (!benchstatus::Check(state, status, "GreyMorphology"))
        return;
    // The border the window does not reach keeps the source's pixels.
    const int h = size / 2;
    long borderWrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (y < h || y >= kHeight - h || x < h || x >= kWidth - h)
                borderWrong += out.ScanLine(y)[x] != picture.ScanLine(y)[x];
    state.counters["border_wrong"] = double(borderWrong);
    if (!benchstatus::Expect(state, out.Width() == kWidth && out.Height() == kHeight && borderWrong == 0,
                             std::to_string(borderWrong) + " pixels of the border differ from the source's"))
        return;
#ifdef TEVO_BENCH_WITH_OPENCV
    cv::Mat theirs;
    const cv::Mat kernel = cv::Mat::ones(size, size, CV_8U);
    if (mode == 0)
        cv::dilate(AsMat(picture), theirs, kernel);
    else
        cv::erode(AsMat(picture), theirs, kernel);
    long mismatches = 0;
    for (int y = h; y < kHeight - h; ++y)
        for (int x = h; x < kWidth - h; ++x)
            mismatches += out.ScanLine(y)[x] != theirs.at<std::uint8_t>(y, x);
    state.counters["mismatches"] = double(mismatches);
    benchstatus::Expect(state, mismatches == 0, std::to_string(mismatches) + " pixels differ from OpenCV's");
#endif
}

#ifdef TEVO_BENCH_WITH_OPENCV
void RunCvMorphology(benchmark::State& state, int size, int mode)
{
    SetThreads(state);
    const cv::Mat kernel = cv::Mat::ones(size, size, CV_8U);
    cv::Mat reference, out;
    const auto run = [&](cv::Mat& into) {
        if (mode == 0)
            cv::dilate(AsMat(Picture()), into, kernel);
        else
            cv::erode(AsMat(Picture()), into, kernel);
    };
    run(reference);
    run(out);  // untimed: touches out
    for (auto _ : state) {
        run(out);
        benchmark::DoNotOptimize(out.data);
    }
    SetRate(state, double(kWidth) * kHeight);
    benchstatus::Expect(state, cv::norm(out, reference, cv::NORM_INF) == 0,
                        "the morphology differs from the one computed before the timed loop");
}
#endif

// The Wallis filter's definition at every pixel: the window's mean mg and (population) standard
// deviation sg from running sums, r1 = c sf / (c sg + sf / c), r0 = b mf + (1 - b - r1) mg and
// r1 g + r0 rounded (halves to even) and kept to 0..255; the border the window does not reach keeps
// the source's pixels. Returns the pixels that differ from it (a value within 1e-9 of a half may
// round either way: the arithmetic's last bit) and the worst difference.
long WallisDiffers(const TmcmImage& in, const TmcmImage& out, int window, double mf, double sf, double b, double c,
                   int& worst)
{
    const int h = window / 2, n = window * window;
    long far = 0;
    worst = 0;
    const auto note = [&](int got, int expected, int alternative) {
        const int d = std::abs(got - expected);
        worst = std::max(worst, d);
        far += got != expected && got != alternative;
    };
    const auto byte = [](double v) { return int(std::clamp(v, 0.0, 255.0)); };
    std::vector<std::int64_t> sum(size_t(kWidth), 0), squares(size_t(kWidth), 0);
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* g = in.ScanLine(y);
        const std::uint8_t* o = out.ScanLine(y);
        if (y < h || y >= kHeight - h) {
            for (int x = 0; x < kWidth; ++x)
                note(o[x], g[x], g[x]);
            continue;
        }
        // Column sums over rows y - h .. y + h.
        if (y == h) {
            for (int r = 0; r < window; ++r)
                for (int x = 0; x < kWidth; ++x) {
                    const int v = in.ScanLine(r)[x];
                    sum[size_t(x)] += v;
                    squares[size_t(x)] += v * v;
                }
        } else {
            const std::uint8_t* add = in.ScanLine(y + h);
            const std::uint8_t* drop = in.ScanLine(y - h - 1);
            for (int x = 0; x < kWidth; ++x) {
                sum[size_t(x)] += add[x] - drop[x];
                squares[size_t(x)] += add[x] * add[x] - drop[x] * drop[x];
            }
        }
        std::int64_t s1 = 0, s2 = 0;
        for (int x = 0; x < window; ++x) {
            s1 += sum[size_t(x)];
            s2 += squares[size_t(x)];
        }
        for (int x = 0; x < kWidth; ++x) {
            if (x < h || x >= kWidth - h) {
                note(o[x], g[x], g[x]);
                continue;
            }
            if (x > h) {
                s1 += sum[size_t(x + h)] - sum[size_t(x - h - 1)];
                s2 += squares[size_t(x + h)] - squares[size_t(x - h - 1)];
            }
            const double mg = double(s1) / n;
            const double sg = std::sqrt(std::max(0.0, (double(s2) - double(s1) * double(s1) / n) / n));
            const double r1 = c * sf / (c * sg + sf / c), r0 = b * mf + (1 - b - r1) * mg;
            const double v = r1 * g[x] + r0, rounded = std::nearbyint(v);
            const double other = std::fabs(std::fabs(v - std::floor(v)) - 0.5) < 1e-9
                                     ? (rounded > v ? rounded - 1 : rounded + 1)
                                     : rounded;
            note(o[x], byte(rounded), byte(other));
        }
    }
    return far;
}

void BM_Tevo_Wallis31(benchmark::State& state)
{
    SetThreads(state);
    const TmcmImage& picture = Picture();
    TmcmImage out;
    int status = 0;
    for (auto _ : state) {
        status = WallisFilter(&picture, &out, QRect(0, 0, kWidth, kHeight), 31, 120, 60, 0.6, 1.6, {});
        benchmark::DoNotOptimize(status);
    }
    SetRate(state, double(kWidth) * kHeight);
    if (!benchstatus::Check(state, status, "WallisFilter"))
        return;
    if (!benchstatus::Expect(state, out.Width() == kWidth && out.Height() == kHeight && out.ImageFormat() == IF_GREY8,
                             "Wallis output of the wrong size or format"))
        return;
    int worst = 0;
    const long far = WallisDiffers(picture, out, 31, 120, 60, 0.6, 1.6, worst);
    state.counters["worst_diff"] = worst;
    benchstatus::Expect(state, far == 0,
                        std::to_string(far) + " Wallis pixels differ from the definition's (worst by " +
                            std::to_string(worst) + ")");
}

// Arg 1: one thread; arg 0: all cores.
BENCHMARK(BM_Tevo_Wallis31)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The flat square windows of the morphology: small, the matching's usual and large ones.
constexpr int kMorphologySizes[] = {3, 5, 15, 31};

void RegisterMorphology()
{
    for (const int size : kMorphologySizes)
        for (const int mode : {0, 1}) {
            const std::string name = std::string(mode == 0 ? "Dilate" : "Erode") + std::to_string(size);
            benchmark::RegisterBenchmark(("BM_Tevo_" + name).c_str(), RunMorphology, size, mode)
                ->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef TEVO_BENCH_WITH_OPENCV
            benchmark::RegisterBenchmark(("BM_OpenCV_" + name).c_str(), RunCvMorphology, size, mode)
                ->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
        }
}

}  // namespace

int main(int argc, char** argv)
{
    benchwarm::KeepFreedPages();
    RegisterMorphology();
    benchmedians::MedianReporter reporter;
    if (!benchstatus::RunBenchmarks(argc, argv, &reporter))
        return 1;
    auto time = [&](const char* side, const char* name, int arg) { return reporter.Time(side, name, arg); };
    std::printf("\n%-18s %12s %12s %10s %12s %12s\n", "operation", "Tevo 1 (ms)", "OpenCV 1", "ratio", "Tevo speed-up",
                "OpenCV s-up");
    std::vector<std::string> names;
    for (const int size : kMorphologySizes)
        for (const char* kind : {"Dilate", "Erode"})
            names.push_back(kind + std::to_string(size));
    names.push_back("Wallis31");
    for (const std::string& text : names) {
        const char* name = text.c_str();
        const double t1 = time("Tevo", name, 1), tAll = time("Tevo", name, 0);
        const double c1 = time("OpenCV", name, 1), cAll = time("OpenCV", name, 0);
        std::printf("%-18s %12.2f %12.2f %10.2f %12.2f %12.2f\n", name, t1, c1, c1 > 0 ? t1 / c1 : 0.0,
                    tAll > 0 ? t1 / tAll : 0.0, cAll > 0 ? c1 / cAll : 0.0);
    }
    benchmark::Shutdown();
    return benchstatus::Verdict();
}
