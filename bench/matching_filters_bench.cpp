// Correlation, interest operators and morphology of the measuring operators beside OpenCV, on a
// 20-megapixel grey picture: single-threaded ratios first, then the speed-up on all cores.
//
//   CorrelationImage   ComputeCorrelationImage, 21 x 21 template   cv::matchTemplate TM_CCOEFF_NORMED
//   Lsm201             LeastSquaresMatching, 21 x 21 in 201 x 201  cv::matchTemplate on the window
//   Foerstner          FindInterestPoints Förstner, window 5       cv::cornerMinEigenVal, block 5
//   Moravec            FindInterestPoints Moravec, window 5        cv::cornerHarris, block 5
//   Dilate5/15, Erode5/15  GreyMorphology, flat square            cv::dilate / cv::erode
//   Wallis31           WallisFilter, window 31 (no OpenCV counterpart; target under 2 s)
// Counters: rDiff the largest difference of r from OpenCV's over the 201 x 201 search (integer means
// against exact ones); greyDiff that of the correlation image in grey values; mismatches the pixels
// of the morphology that differ from OpenCV's inside the border.
//
//   build-bench/bench/matching_filters_bench [--benchmark_filter=Dilate|Erode] [--benchmark_repetitions=5]

#include "AlgorithmParameters.h"
#include "Correlation.h"
#include "ImageFilters.h"
#include "InterestOperators.h"
#include "MeasureProgress.h"
#include "PixelAccess.h"
#include "TmcmImage.h"

#include <benchmark/benchmark.h>

#include <QRect>

#ifdef TEVO_BENCH_WITH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 5472;  // 20.0 megapixels
constexpr int kHeight = 3648;

// A textured picture: noise smoothed over 3 x 3, so that windows correlate as in photographs.
const TmcmImage& Picture()
{
    static const TmcmImage picture = [] {
        std::vector<std::uint8_t> noise(size_t(kWidth) * kHeight);
        std::uint32_t state = 2024;
        for (auto& v : noise) {
            state = state * 1664525u + 1013904223u;
            v = std::uint8_t(state >> 24);
        }
        TmcmImage p(kWidth, kHeight, IF_GREY8);
        p.SetGreyPalette();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                int s = 0, n = 0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i) {
                        const int xx = x + i, yy = y + j;
                        if (xx >= 0 && yy >= 0 && xx < kWidth && yy < kHeight) {
                            s += noise[size_t(yy) * kWidth + size_t(xx)];
                            ++n;
                        }
                    }
                p.ScanLine(y)[x] = std::uint8_t(s / n);
            }
        return p;
    }();
    return picture;
}

TmcmImage Cut(const TmcmImage& image, int left, int top, int width, int height)
{
    TmcmImage cut;
    image.CopyRegion(cut, left, top, width, height);
    return cut;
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

#ifdef TEVO_BENCH_WITH_OPENCV
cv::Mat AsMat(const TmcmImage& image)
{
    return cv::Mat(image.Height(), image.Width(), CV_8UC1, const_cast<std::uint8_t*>(image.ScanLine(0)),
                   size_t(image.LineBytes()));
}
#endif

// ---- correlation ---------------------------------------------------------------------------------

void BM_Tevo_CorrelationImage(benchmark::State& state)
{
    SetThreads(state);
    const TmcmImage& picture = Picture();
    const TmcmImage templ = Cut(picture, 2000, 1500, 21, 21);
    TmcmImage result;
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeCorrelationImage(&picture, &templ, &result, 0, {}));
    SetRate(state, double(kWidth) * kHeight);
#ifdef TEVO_BENCH_WITH_OPENCV
    cv::Mat cvResult;
    cv::matchTemplate(AsMat(picture), AsMat(templ), cvResult, cv::TM_CCOEFF_NORMED);
    int worst = 0;
    for (int y = 0; y < cvResult.rows; y += 7)
        for (int x = 0; x < cvResult.cols; ++x) {
            const int theirs = std::max(int(255 * cvResult.at<float>(y, x)), 0);
            worst = std::max(worst, std::abs(theirs - int(result.ScanLine(y + 10)[x + 10])));
        }
    state.counters["greyDiff"] = worst;
#endif
}

void BM_Tevo_Lsm201(benchmark::State& state)
{
    SetThreads(state);
    const TmcmImage& picture = Picture();
    AlgorithmParameters c;
    InitAlgorithmParameters(c);
    c.Corr_RefX = 3000;
    c.Corr_RefY = 2000;
    c.Corr_SearchX = 3003;
    c.Corr_SearchY = 1998;
    c.Corr_RefWindowSizeX = c.Corr_RefWindowSizeY = 21;
    c.Corr_SearchWindowSizeX = c.Corr_SearchWindowSizeY = 201;
    c.Corr_Threshold = -1;
    double x = 0, y = 0, r = 0, spare = 0;
    int status = 0;
    for (auto _ : state) {
        LeastSquaresMatching(&picture, &picture, c, x, y, r, spare, status);
        benchmark::DoNotOptimize(r);
    }
#ifdef TEVO_BENCH_WITH_OPENCV
    // The coefficient of every position, by the sampled windows and integer means, against OpenCV's.
    const TmcmImage ref = Cut(picture, 3000 - 10, 2000 - 10, 21, 21);
    const TmcmImage window = Cut(picture, 3003 - 100, 1998 - 100, 201, 201);
    cv::Mat cvResult;
    cv::matchTemplate(AsMat(window), AsMat(ref), cvResult, cv::TM_CCOEFF_NORMED);
    std::vector<std::uint8_t> p(441), q(441);
    int n = 0, mp = 0, mq = 0;
    SampleWindowCentered(&picture, 0, 3000, 2000, 21, 21, n, mp, p.data());
    double worst = 0;
    for (int i = 0; i < cvResult.rows; ++i)
        for (int u = 0; u < cvResult.cols; ++u) {
            SampleWindowCentered(&picture, 0, 3003 - 90 + u, 1998 - 90 + i, 21, 21, n, mq, q.data());
            worst = std::max(worst, std::fabs(CorrelationCoefficient(p.data(), q.data(), n, mp, mq) -
                                              double(cvResult.at<float>(i, u))));
        }
    state.counters["rDiff"] = worst;
#endif
}

#ifdef TEVO_BENCH_WITH_OPENCV
void BM_OpenCV_CorrelationImage(benchmark::State& state)
{
    SetThreads(state);
    const TmcmImage& picture = Picture();
    const TmcmImage templ = Cut(picture, 2000, 1500, 21, 21);
    cv::Mat result;
    for (auto _ : state)
        cv::matchTemplate(AsMat(picture), AsMat(templ), result, cv::TM_CCOEFF_NORMED);
    SetRate(state, double(kWidth) * kHeight);
}

void BM_OpenCV_Lsm201(benchmark::State& state)
{
    SetThreads(state);
    const TmcmImage& picture = Picture();
    const TmcmImage ref = Cut(picture, 3000 - 10, 2000 - 10, 21, 21);
    const TmcmImage window = Cut(picture, 3003 - 100, 1998 - 100, 201, 201);
    cv::Mat result;
    for (auto _ : state) {
        cv::matchTemplate(AsMat(window), AsMat(ref), result, cv::TM_CCOEFF_NORMED);
        double best = 0;
        cv::Point at;
        cv::minMaxLoc(result, nullptr, &best, nullptr, &at);
        benchmark::DoNotOptimize(best);
    }
}
#endif

// ---- interest operators --------------------------------------------------------------------------

void RunInterest(benchmark::State& state, int method)
{
    SetThreads(state);
    const TmcmImage& picture = Picture();
    AlgorithmParameters s;
    InitAlgorithmParameters(s);
    s.InterestOperator = std::uint8_t(method);
    s.InterestSize = 5;
    s.Interest_Xraster = 8;
    s.Interest_Yraster = 6;
    InterestPointArray points;
    for (auto _ : state) {
        points.clear();
        benchmark::DoNotOptimize(
            FindInterestPoints(&picture, s, QRect(0, 0, kWidth, kHeight), true, points, {}));
    }
    state.counters["points"] = double(points.size());
    SetRate(state, double(kWidth) * kHeight);
}

void BM_Tevo_Foerstner(benchmark::State& state)
{
    RunInterest(state, 1);
}

void BM_Tevo_Moravec(benchmark::State& state)
{
    RunInterest(state, 0);
}

#ifdef TEVO_BENCH_WITH_OPENCV
void BM_OpenCV_Foerstner(benchmark::State& state)
{
    SetThreads(state);
    cv::Mat out;
    for (auto _ : state)
        cv::cornerMinEigenVal(AsMat(Picture()), out, 5);
    SetRate(state, double(kWidth) * kHeight);
}

void BM_OpenCV_Moravec(benchmark::State& state)
{
    SetThreads(state);
    cv::Mat out;
    for (auto _ : state)
        cv::cornerHarris(AsMat(Picture()), out, 5, 3, 0.04);
    SetRate(state, double(kWidth) * kHeight);
}
#endif

// ---- morphology and Wallis -----------------------------------------------------------------------

void RunMorphology(benchmark::State& state, int size, int mode)
{
    SetThreads(state);
    const TmcmImage& picture = Picture();
    TmcmImage structuring(size, size, IF_GREY8);
    structuring.Fill(0);
    TmcmImage out;
    const QRect all(0, 0, kWidth, kHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(GreyMorphology(&picture, &out, &structuring, all, mode == 0 ? 0 : 255, mode, {}));
    SetRate(state, double(kWidth) * kHeight);
#ifdef TEVO_BENCH_WITH_OPENCV
    cv::Mat theirs;
    const cv::Mat kernel = cv::Mat::ones(size, size, CV_8U);
    if (mode == 0)
        cv::dilate(AsMat(picture), theirs, kernel);
    else
        cv::erode(AsMat(picture), theirs, kernel);
    const int h = size / 2;
    long mismatches = 0;
    for (int y = h; y < kHeight - h; ++y)
        for (int x = h; x < kWidth - h; ++x)
            mismatches += out.ScanLine(y)[x] != theirs.at<std::uint8_t>(y, x);
    state.counters["mismatches"] = double(mismatches);
#endif
}

void BM_Tevo_Dilate5(benchmark::State& state) { RunMorphology(state, 5, 0); }
void BM_Tevo_Dilate15(benchmark::State& state) { RunMorphology(state, 15, 0); }
void BM_Tevo_Erode5(benchmark::State& state) { RunMorphology(state, 5, 1); }
void BM_Tevo_Erode15(benchmark::State& state) { RunMorphology(state, 15, 1); }

#ifdef TEVO_BENCH_WITH_OPENCV
void RunCvMorphology(benchmark::State& state, int size, int mode)
{
    SetThreads(state);
    const cv::Mat kernel = cv::Mat::ones(size, size, CV_8U);
    cv::Mat out;
    for (auto _ : state) {
        if (mode == 0)
            cv::dilate(AsMat(Picture()), out, kernel);
        else
            cv::erode(AsMat(Picture()), out, kernel);
    }
    SetRate(state, double(kWidth) * kHeight);
}
void BM_OpenCV_Dilate5(benchmark::State& state) { RunCvMorphology(state, 5, 0); }
void BM_OpenCV_Dilate15(benchmark::State& state) { RunCvMorphology(state, 15, 0); }
void BM_OpenCV_Erode5(benchmark::State& state) { RunCvMorphology(state, 5, 1); }
void BM_OpenCV_Erode15(benchmark::State& state) { RunCvMorphology(state, 15, 1); }
#endif

void BM_Tevo_Wallis31(benchmark::State& state)
{
    SetThreads(state);
    const TmcmImage& picture = Picture();
    TmcmImage out;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            WallisFilter(&picture, &out, QRect(0, 0, kWidth, kHeight), 31, 120, 60, 0.6, 1.6, {}));
    SetRate(state, double(kWidth) * kHeight);
}

// Arg 1: one thread; arg 0: all cores.
#define TEVO_PAIR(name)                                                                                          \
    BENCHMARK(BM_Tevo_##name)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
#define CV_PAIR(name)                                                                                            \
    BENCHMARK(BM_OpenCV_##name)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

TEVO_PAIR(CorrelationImage)
TEVO_PAIR(Lsm201)
TEVO_PAIR(Foerstner)
TEVO_PAIR(Moravec)
TEVO_PAIR(Dilate5)
TEVO_PAIR(Dilate15)
TEVO_PAIR(Erode5)
TEVO_PAIR(Erode15)
TEVO_PAIR(Wallis31)
#ifdef TEVO_BENCH_WITH_OPENCV
CV_PAIR(CorrelationImage)
CV_PAIR(Lsm201)
CV_PAIR(Foerstner)
CV_PAIR(Moravec)
CV_PAIR(Dilate5)
CV_PAIR(Dilate15)
CV_PAIR(Erode5)
CV_PAIR(Erode15)
#endif

// Keeps the times for the table of ratios at the end; with --benchmark_repetitions the median of
// the repetitions, which a busy machine disturbs less than a single run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median" : !medians.count(name))
                times[name] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::set<std::string> medians;
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto time = [&](const std::string& side, const std::string& name, int arg) {
        const auto it = reporter.times.find("BM_" + side + "_" + name + "/" + std::to_string(arg) + "/real_time");
        return it == reporter.times.end() ? 0.0 : it->second;
    };
    std::printf("\n%-18s %12s %12s %10s %12s %12s\n", "operation", "Tevo 1 (ms)", "OpenCV 1", "ratio", "Tevo speed-up",
                "OpenCV s-up");
    for (const char* name : {"CorrelationImage", "Lsm201", "Foerstner", "Moravec", "Dilate5", "Dilate15", "Erode5",
                             "Erode15", "Wallis31"}) {
        const double t1 = time("Tevo", name, 1), tAll = time("Tevo", name, 0);
        const double c1 = time("OpenCV", name, 1), cAll = time("OpenCV", name, 0);
        std::printf("%-18s %12.2f %12.2f %10.2f %12.2f %12.2f\n", name, t1, c1, c1 > 0 ? t1 / c1 : 0.0,
                    tAll > 0 ? t1 / tAll : 0.0, cAll > 0 ? c1 / cAll : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
