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
// Every run checks what it timed, and fails (exit code 1) beyond these tolerances: the correlation
// image within 2 grey values of OpenCV's (rounding of r), rDiff below 0.002, the matched position at
// the reference point within 0.05 pixel with r above 0.999 (OpenCV: the maximum at the same offset);
// the interest points as many as in an untimed run, and on every thread count; the morphology
// identical to OpenCV's inside the border (0 mismatches); the Wallis output of the picture's size with
// mean 120 +- 10. OpenCV's corner images must equal one computed before the timed loop.
//
// What the peer does differently: cv::matchTemplate correlates in the frequency domain and keeps
// float results; cv::cornerMinEigenVal / cv::cornerHarris give a float response per pixel, no point
// selection (Förstner's and Moravec's operators with their cell-wise selection have no OpenCV
// counterpart, so these pairs compare work of a similar kind, not the same result); both allocate
// their work buffers on every call. So that neither side pays the first touch of fresh pages each
// time, freed memory stays with the process (BenchWarm.h), the outputs of both sides are kept
// between iterations, and one untimed call on each side touches them before the timed loop.
//
//   build-bench/bench/matching_filters_bench [--benchmark_filter=Dilate|Erode] [--benchmark_repetitions=5]

#include "AlgorithmParameters.h"
#include "BenchStatus.h"
#include "BenchWarm.h"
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
    int status = ComputeCorrelationImage(&picture, &templ, &result, 0, {});  // untimed: touches result
    for (auto _ : state) {
        status = ComputeCorrelationImage(&picture, &templ, &result, 0, {});
        benchmark::DoNotOptimize(status);
    }
    SetRate(state, double(kWidth) * kHeight);
    if (!benchstatus::Check(state, status, "ComputeCorrelationImage"))
        return;
    // The template's own position correlates with r = 1.
    benchstatus::Expect(state, result.Width() == kWidth && result.Height() == kHeight &&
                                   result.ScanLine(1500 + 10)[2000 + 10] >= 254,
                        "correlation image of the wrong size or without r = 1 at the template's position");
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
    benchstatus::Expect(state, worst <= 2, "correlation image differs from OpenCV's by " + std::to_string(worst) +
                                               " grey values (tolerance 2)");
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
    if (!benchstatus::Check(state, status, "LeastSquaresMatching"))
        return;
    state.counters["r"] = r;
    benchstatus::Expect(state, std::fabs(x - 3000) < 0.05 && std::fabs(y - 2000) < 0.05 && r > 0.999,
                        "matched at (" + std::to_string(x) + ", " + std::to_string(y) + ") with r " +
                            std::to_string(r) + " instead of (3000, 2000) with r 1");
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
    benchstatus::Expect(state, worst < 0.002, "r differs from OpenCV's by " + std::to_string(worst) +
                                                  " (tolerance 0.002)");
#endif
}

#ifdef TEVO_BENCH_WITH_OPENCV
void BM_OpenCV_CorrelationImage(benchmark::State& state)
{
    SetThreads(state);
    const TmcmImage& picture = Picture();
    const TmcmImage templ = Cut(picture, 2000, 1500, 21, 21);
    cv::Mat result;
    cv::matchTemplate(AsMat(picture), AsMat(templ), result, cv::TM_CCOEFF_NORMED);  // untimed: touches result
    const uchar* buffer = result.data;
    for (auto _ : state) {
        cv::matchTemplate(AsMat(picture), AsMat(templ), result, cv::TM_CCOEFF_NORMED);
        benchmark::DoNotOptimize(result.data);
    }
    SetRate(state, double(kWidth) * kHeight);
    benchstatus::Expect(state, result.data == buffer, "cv::matchTemplate did not reuse its output");
    benchstatus::Expect(state, result.cols == kWidth - 20 && result.rows == kHeight - 20 &&
                                   result.at<float>(1500, 2000) > 0.999f,
                        "matchTemplate result of the wrong size or without r = 1 at the template's position");
}

void BM_OpenCV_Lsm201(benchmark::State& state)
{
    SetThreads(state);
    const TmcmImage& picture = Picture();
    const TmcmImage ref = Cut(picture, 3000 - 10, 2000 - 10, 21, 21);
    const TmcmImage window = Cut(picture, 3003 - 100, 1998 - 100, 201, 201);
    cv::Mat result;
    cv::matchTemplate(AsMat(window), AsMat(ref), result, cv::TM_CCOEFF_NORMED);  // untimed: touches result
    double best = 0;
    cv::Point at;
    for (auto _ : state) {
        cv::matchTemplate(AsMat(window), AsMat(ref), result, cv::TM_CCOEFF_NORMED);
        cv::minMaxLoc(result, nullptr, &best, nullptr, &at);
        benchmark::DoNotOptimize(best);
    }
    // The reference's corner (2990, 1990) lies at (87, 92) of the window's (2903, 1898).
    benchstatus::Expect(state, at == cv::Point(87, 92) && best > 0.999,
                        "OpenCV's maximum at (" + std::to_string(at.x) + ", " + std::to_string(at.y) +
                            ") instead of (87, 92)");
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
    // The count of an untimed one-thread run (per operator): every run, on any thread count, must
    // find as many.
    static std::map<int, std::size_t> expected;
    InterestPointArray points;
    if (!expected.count(method)) {
        const int threads = MeasureThreads;
        MeasureThreads = 1;
        FindInterestPoints(&picture, s, QRect(0, 0, kWidth, kHeight), true, points, {});
        MeasureThreads = threads;
        expected[method] = points.size();
    }
    int found = 0;
    for (auto _ : state) {
        points.clear();
        found = FindInterestPoints(&picture, s, QRect(0, 0, kWidth, kHeight), true, points, {});
        benchmark::DoNotOptimize(found);
    }
    state.counters["points"] = double(points.size());
    SetRate(state, double(kWidth) * kHeight);
    benchstatus::Expect(state, expected[method] > 100 && points.size() == expected[method] &&
                                   std::size_t(found) == points.size(),
                        std::to_string(points.size()) + " interest points, the untimed run found " +
                            std::to_string(expected[method]));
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
// The response into a reused output, checked against one computed before the timed loop.
template <typename Corner>
void RunCvCorner(benchmark::State& state, const Corner& corner)
{
    SetThreads(state);
    cv::Mat reference, out;
    corner(AsMat(Picture()), reference);
    corner(AsMat(Picture()), out);  // untimed: touches out
    const uchar* buffer = out.data;
    for (auto _ : state) {
        corner(AsMat(Picture()), out);
        benchmark::DoNotOptimize(out.data);
    }
    SetRate(state, double(kWidth) * kHeight);
    benchstatus::Expect(state, out.data == buffer, "the corner function did not reuse its output");
    benchstatus::Expect(state, out.size() == reference.size() && cv::norm(out, reference, cv::NORM_INF) <= 1e-3 * cv::norm(reference, cv::NORM_INF),
                        "the corner response differs from the one computed before the timed loop");
}

void BM_OpenCV_Foerstner(benchmark::State& state)
{
    RunCvCorner(state, [](const cv::Mat& in, cv::Mat& out) { cv::cornerMinEigenVal(in, out, 5); });
}

void BM_OpenCV_Moravec(benchmark::State& state)
{
    RunCvCorner(state, [](const cv::Mat& in, cv::Mat& out) { cv::cornerHarris(in, out, 5, 3, 0.04); });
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
    int status = GreyMorphology(&picture, &out, &structuring, all, mode == 0 ? 0 : 255, mode, {});  // touches out
    for (auto _ : state) {
        status = GreyMorphology(&picture, &out, &structuring, all, mode == 0 ? 0 : 255, mode, {});
        benchmark::DoNotOptimize(status);
    }
    SetRate(state, double(kWidth) * kHeight);
    if (!benchstatus::Check(state, status, "GreyMorphology"))
        return;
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
    benchstatus::Expect(state, mismatches == 0, std::to_string(mismatches) + " pixels differ from OpenCV's");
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
    int status = 0;
    for (auto _ : state) {
        status = WallisFilter(&picture, &out, QRect(0, 0, kWidth, kHeight), 31, 120, 60, 0.6, 1.6, {});
        benchmark::DoNotOptimize(status);
    }
    SetRate(state, double(kWidth) * kHeight);
    if (!benchstatus::Check(state, status, "WallisFilter"))
        return;
    double sum = 0;
    for (int y = 0; y < out.Height(); y += 7)
        for (int x = 0; x < out.Width(); ++x)
            sum += out.ScanLine(y)[x];
    const double mean = sum / (double(out.Width()) * ((out.Height() + 6) / 7));
    state.counters["mean"] = mean;
    benchstatus::Expect(state, out.Width() == kWidth && out.Height() == kHeight && std::fabs(mean - 120) <= 10,
                        "Wallis output of the wrong size or with mean " + std::to_string(mean) + " (120 +- 10)");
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
    benchwarm::KeepFreedPages();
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
    return benchstatus::Verdict();
}
