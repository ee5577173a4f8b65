// The correlation and interest-operator kernels beside their OpenCV peers on a 20-megapixel grey
// picture, on one thread, two threads and all cores, interleaved: by default every benchmark runs 5
// repetitions in random order (--benchmark_enable_random_interleaving), so both sides see the same
// machine load, and the table at the end takes the medians.
//
//   CorrelationImage   ComputeCorrelationImage, 21 x 21 template   cv::matchTemplate TM_CCOEFF_NORMED
//   CorrelationSearch  LeastSquaresMatching, 21 x 21 in 201 x 201  cv::matchTemplate + minMaxLoc on the window
//   Foerstner          FindInterestPoints Förstner, window 5       cv::cornerMinEigenVal, block 5
//   Moravec            FindInterestPoints Moravec, window 5        cv::cornerHarris, block 5, aperture 3
//
// Every run checks what it timed against the plain loops the kernels replaced (tests/support) and
// fails (exit code 1) on any difference: the correlation image byte for byte everywhere, the
// search's best r bit for bit and its position, the interest value maps and maxima at every pixel,
// and every interest point (number, position, value, attributes). OpenCV's outputs must equal one
// computed before the timed loop.
//
// The peers do other work: matchTemplate correlates in the frequency domain in float (r rounded
// differently, no integer means), the corner functions give a float response per pixel with no
// selection of points. Both sides write into outputs kept between iterations; freed memory stays
// with the process (BenchWarm.h), so neither pays the first touch of fresh pages.
//
// One-thread figures on one core, all-thread figures on the whole machine:
//   taskset -c 3 build-bench/bench/correlation_interest_bench --benchmark_filter=/1/
//   build-bench/bench/correlation_interest_bench --benchmark_filter='/(1|2|0)/'

#include "AlgorithmParameters.h"
#include "BenchMedians.h"
#include "BenchStatus.h"
#include "BenchTexturedPicture.h"
#include "BenchWarm.h"
#include "Correlation.h"
#include "CorrelationKernel.h"
#include "CorrelationReference.h"
#include "InterestOperators.h"
#include "InterestReference.h"
#include "MeasureProgress.h"
#include "TmcmImage.h"

#include <benchmark/benchmark.h>

#include <QRect>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using benchpicture::AsMat;
using benchpicture::Cut;
using benchpicture::kHeight;
using benchpicture::kWidth;
constexpr int kTemplate = 21;

const TmcmImage& Picture()
{
    return benchpicture::Textured();
}

// Arg: threads (0 all cores).
void SetThreads(benchmark::State& state)
{
    const int threads = int(state.range(0));
    MeasureThreads = threads;
    cv::setNumThreads(threads == 0 ? -1 : threads);
}

void SetRate(benchmark::State& state, double pixels)
{
    state.counters["MPix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

std::uint64_t Bits(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TCorrelationTemplate TemplateOf(const TmcmImage& templ, std::vector<std::uint8_t>& values)
{
    values.resize(size_t(templ.Width()) * size_t(templ.Height()));
    for (int y = 0; y < templ.Height(); ++y)
        std::memcpy(values.data() + size_t(y) * size_t(templ.Width()), templ.ScanLine(y), size_t(templ.Width()));
    TCorrelationTemplate t;
    t.Assign(values.data(), templ.Width(), templ.Height());
    return t;
}

// ---- correlation image ---------------------------------------------------------------------------

// The plain loop's correlation image at every position (row by row, without the border), made once:
// it takes seconds, and every run is compared with all of it.
const std::vector<std::uint8_t>& ReferenceCorrelation(const TmcmImage& picture, const TmcmImage& templ)
{
    static const std::vector<std::uint8_t> expected = [&] {
        std::vector<std::uint8_t> values;
        const TCorrelationTemplate t = TemplateOf(templ, values);
        const int positions = kWidth - kTemplate + 1;
        std::vector<std::uint8_t> image(size_t(positions) * size_t(kHeight - kTemplate + 1));
        std::vector<double> r(static_cast<size_t>(positions));
        std::vector<const std::uint8_t*> rows(static_cast<size_t>(kTemplate));
        for (int i = 0; i + kTemplate <= kHeight; ++i) {
            for (int k = 0; k < kTemplate; ++k)
                rows[size_t(k)] = picture.ScanLine(i + k);
            reference::CorrelateRow(t, rows.data(), positions, r.data());
            std::uint8_t* e = image.data() + size_t(i) * size_t(positions);
            for (int j = 0; j < positions; ++j)
                e[j] = std::uint8_t(std::max(int(255 * r[size_t(j)]), 0));
        }
        return image;
    }();
    return expected;
}

void BM_Tevo_CorrelationImage(benchmark::State& state)
{
    SetThreads(state);
    const TmcmImage& picture = Picture();
    const TmcmImage templ = Cut(picture, 2000, 1500, kTemplate, kTemplate);
    TmcmImage result;
    int status = ComputeCorrelationImage(&picture, &templ, &result, 0, {});  // untimed: touches result
    for (auto _ : state) {
        status = ComputeCorrelationImage(&picture, &templ, &result, 0, {});
        benchmark::DoNotOptimize(status);
    }
    SetRate(state, double(kWidth) * kHeight);
    if (!benchstatus::Check(state, status, "ComputeCorrelationImage"))
        return;
    const int positions = kWidth - kTemplate + 1, half = kTemplate / 2;
    const std::vector<std::uint8_t>& expected = ReferenceCorrelation(picture, templ);
    long differ = 0;
    for (int i = 0; i + kTemplate <= kHeight; ++i) {
        const std::uint8_t* o = result.ScanLine(i + half) + half;
        const std::uint8_t* e = expected.data() + size_t(i) * size_t(positions);
        for (int j = 0; j < positions; ++j)
            differ += o[j] != e[j];
    }
    state.counters["differ"] = double(differ);
    benchstatus::Expect(state, result.Width() == kWidth && result.Height() == kHeight && differ == 0,
                        "correlation image differs from the plain loop's in " + std::to_string(differ) + " pixels");
}

void BM_OpenCV_CorrelationImage(benchmark::State& state)
{
    SetThreads(state);
    const TmcmImage& picture = Picture();
    const TmcmImage templ = Cut(picture, 2000, 1500, kTemplate, kTemplate);
    cv::Mat first, result;
    cv::matchTemplate(AsMat(picture), AsMat(templ), first, cv::TM_CCOEFF_NORMED);
    cv::matchTemplate(AsMat(picture), AsMat(templ), result, cv::TM_CCOEFF_NORMED);  // untimed: touches result
    const uchar* buffer = result.data;
    for (auto _ : state) {
        cv::matchTemplate(AsMat(picture), AsMat(templ), result, cv::TM_CCOEFF_NORMED);
        benchmark::DoNotOptimize(result.data);
    }
    SetRate(state, double(kWidth) * kHeight);
    benchstatus::Expect(state, result.data == buffer && cv::norm(result, first, cv::NORM_INF) == 0 &&
                                   result.at<float>(1500, 2000) > 0.999f,
                        "matchTemplate's result moved, changed or lacks r = 1 at the template's position");
}

// ---- correlation search --------------------------------------------------------------------------

constexpr int kRefX = 3000, kRefY = 2000, kSearchX = 3003, kSearchY = 1998, kSearch = 201;

void BM_Tevo_CorrelationSearch(benchmark::State& state)
{
    SetThreads(state);
    const TmcmImage& picture = Picture();
    AlgorithmParameters c;
    InitAlgorithmParameters(c);
    c.Corr_RefX = kRefX;
    c.Corr_RefY = kRefY;
    c.Corr_SearchX = kSearchX;
    c.Corr_SearchY = kSearchY;
    c.Corr_RefWindowSizeX = c.Corr_RefWindowSizeY = kTemplate;
    c.Corr_SearchWindowSizeX = c.Corr_SearchWindowSizeY = kSearch;
    c.Corr_Threshold = -1;
    double x = 0, y = 0, r = 0, spare = 0;
    int status = 0;
    for (auto _ : state) {
        LeastSquaresMatching(&picture, &picture, c, x, y, r, spare, status);
        benchmark::DoNotOptimize(r);
    }
    if (!benchstatus::Check(state, status, "LeastSquaresMatching"))
        return;
    // The plain loop's best over the same windows (first met of equals).
    const TmcmImage ref = Cut(picture, kRefX - kTemplate / 2, kRefY - kTemplate / 2, kTemplate, kTemplate);
    std::vector<std::uint8_t> values;
    const TCorrelationTemplate t = TemplateOf(ref, values);
    const int h = (kSearch - kTemplate) / 2, positions = 2 * h + 1;
    std::vector<double> line(static_cast<size_t>(positions));
    std::vector<const std::uint8_t*> rows(static_cast<size_t>(kTemplate));
    double best = -1, bx = 0, by = 0;
    for (int i = -h; i <= h; ++i) {
        for (int k = 0; k < kTemplate; ++k)
            rows[size_t(k)] = picture.ScanLine(kSearchY + i - kTemplate / 2 + k) + (kSearchX - h - kTemplate / 2);
        reference::CorrelateRow(t, rows.data(), positions, line.data());
        for (int u = -h; u <= h; ++u)
            if (line[size_t(u + h)] > best) {
                best = line[size_t(u + h)];
                bx = kSearchX + u;
                by = kSearchY + i;
            }
    }
    state.counters["r"] = r;
    benchstatus::Expect(state, Bits(r) == Bits(best) && x == bx && y == by && x == kRefX && y == kRefY,
                        "search found (" + std::to_string(x) + ", " + std::to_string(y) + ") r " + std::to_string(r) +
                            ", the plain loop (" + std::to_string(bx) + ", " + std::to_string(by) + ") r " +
                            std::to_string(best));
}

void BM_OpenCV_CorrelationSearch(benchmark::State& state)
{
    SetThreads(state);
    const TmcmImage& picture = Picture();
    const TmcmImage ref = Cut(picture, kRefX - kTemplate / 2, kRefY - kTemplate / 2, kTemplate, kTemplate);
    const TmcmImage window = Cut(picture, kSearchX - kSearch / 2, kSearchY - kSearch / 2, kSearch, kSearch);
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

// ---- interest operators --------------------------------------------------------------------------

AlgorithmParameters InterestSettings(int method)
{
    AlgorithmParameters s;
    InitAlgorithmParameters(s);
    s.InterestOperator = std::uint8_t(method);
    s.InterestSize = 5;
    s.Interest_Xraster = 8;
    s.Interest_Yraster = 6;
    return s;
}

// What the plain loops make of the whole picture, once per operator (seconds): whether the value
// maps of the block FindInterestPoints takes equal theirs at every pixel, and their points.
struct InterestReference {
    bool mapsMatch = false;
    InterestPointArray points;
};

const InterestReference& PlainLoops(int method)
{
    static std::map<int, InterestReference> made;
    if (const auto it = made.find(method); it != made.end())
        return it->second;
    InterestReference& r = made[method];
    const AlgorithmParameters s = InterestSettings(method);
    // The block and cells FindInterestPoints takes for the whole picture.
    const int h = std::max(s.InterestSize, 2) / 2;
    const int cw = (kWidth - 2 * h - 1) / s.Interest_Xraster, ch = (kHeight - 2 * h - 1) / s.Interest_Yraster;
    TInterestMaps maps, expected;
    maps.X0 = expected.X0 = h;
    maps.Y0 = expected.Y0 = h;
    maps.Width = expected.Width = std::min(h + s.Interest_Xraster * cw - 1, kWidth - h - 2) - h + 1;
    maps.Height = expected.Height = std::min(h + s.Interest_Yraster * ch - 1, kHeight - h - 2) - h + 1;
    reference::ComputeInterestMaps(Picture(), s, expected);
    r.points = reference::CellPoints(expected, s, cw, ch);
    r.mapsMatch = ComputeInterestMaps(Picture(), s, maps, {}) == 0 && maps.MaxMoravec == expected.MaxMoravec &&
                  maps.MaxW == expected.MaxW && maps.MaxQ == expected.MaxQ;
    for (size_t i = 0; r.mapsMatch && i < maps.Size(); ++i)
        r.mapsMatch = maps.Value[i] == expected.Value[i] &&
                      (method != 1 || maps.Value[i] == kNoInterestValue || maps.Value2[i] == expected.Value2[i]);
    return r;
}

// "" when the points are the plain loops' one for one: number, position, value and attributes.
std::string PointsDiffer(const InterestPointArray& points, const InterestPointArray& expected)
{
    if (points.size() != expected.size())
        return std::to_string(points.size()) + " interest points, the plain loops find " +
               std::to_string(expected.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const InterestPointRecord& a = points[i];
        const InterestPointRecord& b = expected[i];
        if (a.PointNumber != b.PointNumber || a.X != b.X || a.Y != b.Y || a.PointCode != b.PointCode ||
            a.Attribute1 != b.Attribute1 || a.Attribute2 != b.Attribute2)
            return "interest point " + std::to_string(i) + ": number " + std::to_string(a.PointNumber) + " at (" +
                   std::to_string(a.X) + ", " + std::to_string(a.Y) + ") value " + std::to_string(a.PointCode) +
                   ", the plain loops' number " + std::to_string(b.PointNumber) + " at (" + std::to_string(b.X) +
                   ", " + std::to_string(b.Y) + ") value " + std::to_string(b.PointCode);
    }
    return {};
}

void RunInterest(benchmark::State& state, int method)
{
    SetThreads(state);
    const TmcmImage& picture = Picture();
    AlgorithmParameters s = InterestSettings(method);
    const InterestReference& expected = PlainLoops(method);
    InterestPointArray points;
    int found = 0;
    for (auto _ : state) {
        points.clear();
        found = FindInterestPoints(&picture, s, QRect(0, 0, kWidth, kHeight), true, points, {});
        benchmark::DoNotOptimize(found);
    }
    state.counters["points"] = double(points.size());
    SetRate(state, double(kWidth) * kHeight);
    benchstatus::Expect(state, expected.mapsMatch, "the value maps differ from the plain loops'");
    const std::string wrong = PointsDiffer(points, expected.points);
    benchstatus::Expect(state, expected.points.size() > 100 && std::size_t(found) == points.size() && wrong.empty(),
                        std::to_string(found) + " returned; " + wrong);
}

void BM_Tevo_Foerstner(benchmark::State& state)
{
    RunInterest(state, 1);
}

void BM_Tevo_Moravec(benchmark::State& state)
{
    RunInterest(state, 0);
}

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
    benchstatus::Expect(state, out.data == buffer && out.size() == reference.size() &&
                                   cv::norm(out, reference, cv::NORM_INF) <= 1e-3 * cv::norm(reference, cv::NORM_INF),
                        "the corner response moved or differs from the one computed before the timed loop");
}

void BM_OpenCV_Foerstner(benchmark::State& state)
{
    RunCvCorner(state, [](const cv::Mat& in, cv::Mat& out) { cv::cornerMinEigenVal(in, out, 5); });
}

void BM_OpenCV_Moravec(benchmark::State& state)
{
    RunCvCorner(state, [](const cv::Mat& in, cv::Mat& out) { cv::cornerHarris(in, out, 5, 3, 0.04); });
}

const char* const kKernels[] = {"CorrelationImage", "CorrelationSearch", "Foerstner", "Moravec"};

#define TEVO_CV_PAIR(name)                                                                                       \
    BENCHMARK(BM_Tevo_##name)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();             \
    BENCHMARK(BM_OpenCV_##name)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

TEVO_CV_PAIR(CorrelationImage)
TEVO_CV_PAIR(CorrelationSearch)
TEVO_CV_PAIR(Foerstner)
TEVO_CV_PAIR(Moravec)

}  // namespace

int main(int argc, char** argv)
{
    benchwarm::KeepFreedPages();
    benchmedians::MedianReporter reporter;
    if (!benchmedians::RunInterleaved(argc, argv, reporter))
        return 1;
    std::printf("\nTevo/OpenCV time ratio (below 1: Tevo faster), medians; speed-up = one-thread time / n-thread time\n");
    std::printf("%-18s %10s %10s %8s %8s %8s %10s %10s\n", "kernel", "Tevo 1 ms", "OpenCV 1", "ratio 1", "ratio 2",
                "ratio all", "Tevo x2", "OpenCV x2");
    for (const char* name : kKernels) {
        const double t1 = reporter.Time("Tevo", name, 1), t2 = reporter.Time("Tevo", name, 2),
                     tAll = reporter.Time("Tevo", name, 0);
        const double c1 = reporter.Time("OpenCV", name, 1), c2 = reporter.Time("OpenCV", name, 2),
                     cAll = reporter.Time("OpenCV", name, 0);
        auto ratio = [](double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; };
        std::printf("%-18s %10.2f %10.2f %8.2f %8.2f %8.2f %10.2f %10.2f\n", name, t1, c1, ratio(t1, c1),
                    ratio(t2, c2), ratio(tAll, cAll), ratio(t1, t2), ratio(c1, c2));
    }
    benchmark::Shutdown();
    return benchstatus::Verdict();
}
