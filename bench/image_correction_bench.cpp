// The image correction steps on 20-megapixel grey and colour pictures, side by side with OpenCV on
// the same pixels (rows wrapped, not copied; border repeated on both sides): look-up table vs
// cv::LUT, mean and Gaussian vs cv::blur / cv::GaussianBlur, a user kernel vs cv::filter2D, median vs
// cv::medianBlur, minimum / maximum vs cv::erode / cv::dilate.
// Targets: the table within 1.5x and the filters within 3x of OpenCV on one core; then every core.
// Arguments of each case: format (0 grey, 1 colour) and threads (1, 2, 4, or 0 for every core).
// The end of the run prints MP/s of both and the ratio ours / OpenCV for each pair.

#include "ContrastTables.h"
#include "ImageSteps.h"
#include "MeasureProgress.h"
#include "StandardFilters.h"
#include "TmcmImage.h"

#include <QPoint>
#include <QRect>

#include <benchmark/benchmark.h>

#ifdef TEVO_BENCH_WITH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 5472;  // 20 megapixels
constexpr int kHeight = 3648;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

struct CorrectionPictures {
    TmcmImage in[2];
    TmcmImage out[2];
    CorrectionPictures()
    {
        const TmcmImageFormat formats[2] = {IF_GREY8, IF_RGB24};
        for (int f = 0; f < 2; ++f) {
            in[f].Create(kWidth, kHeight, formats[f]);
            out[f].Create(kWidth, kHeight, formats[f]);
            for (int y = 0; y < kHeight; ++y) {
                std::uint8_t* row = in[f].ScanLine(y);
                for (int x = 0; x < kWidth * in[f].BytesPerPixel(); ++x)
                    row[x] = std::uint8_t(((x * 31 + y * 17) >> 3) ^ (x * y));
            }
        }
    }
};

CorrectionPictures& correctionPictures()
{
    static CorrectionPictures p;
    return p;
}

int correctionThreads(benchmark::State& state)
{
    return int(state.range(1));
}

void correctionRate(benchmark::State& state)
{
    state.counters["MP/s"] =
        benchmark::Counter(kMegapixels * double(state.iterations()), benchmark::Counter::kIsRate);
}

const std::vector<int> kCorrectionUserKernel = {0, -1, 0, -1, 8, -1, 0, -1, 0};

// Our side: the filter of a name.
int correctionOurs(const std::string& what, const TmcmImage& in, TmcmImage& out)
{
    if (what == "Mean5")
        return MeanFilter(&in, &out, 5);
    if (what == "Gauss5")
        return GaussFilter(&in, &out, 5);
    if (what == "Kernel3")
        return KernelFilter(&in, &out, kCorrectionUserKernel, 3, 4, 0, false);
    if (what == "Median3")
        return MedianFilter(&in, &out, 3);
    if (what == "Median5")
        return MedianFilter(&in, &out, 5);
    if (what == "Minimum5")
        return MinimumFilter(&in, &out, 5);
    if (what == "Maximum5")
        return MaximumFilter(&in, &out, 5);
    return -1;
}

void BM_Tevo(benchmark::State& state, const std::string& what)
{
    CorrectionPictures& p = correctionPictures();
    const int f = int(state.range(0));
    MeasureThreads = correctionThreads(state);
    if (what == "Lut") {
        TFuncLookupTable step;
        step.Gain = 1.3;
        step.Offset = -20;
        BuildLookupTable(step, lcIntensity, 6);
        BuildLookupTable(step, lcBlue, 1);
        TLookupTables tables;
        tables.R = step.Red;
        tables.G = step.Green;
        tables.B = step.Blue;
        for (auto _ : state)
            ApplyLookupTables(p.in[f], QRect(0, 0, kWidth, kHeight), p.out[f], QPoint(0, 0), tables,
                              correctionThreads(state));
    } else {
        for (auto _ : state)
            if (correctionOurs(what, p.in[f], p.out[f]) != 0)
                state.SkipWithError("filter failed");
    }
    MeasureThreads = 0;
    correctionRate(state);
}

#ifdef TEVO_BENCH_WITH_OPENCV
void BM_OpenCV(benchmark::State& state, const std::string& what)
{
    CorrectionPictures& p = correctionPictures();
    const int f = int(state.range(0));
    const int type = f == 0 ? CV_8UC1 : CV_8UC3;
    const cv::Mat in(kHeight, kWidth, type, p.in[f].ScanLine(0), size_t(p.in[f].LineBytes()));
    cv::Mat out(kHeight, kWidth, type, p.out[f].ScanLine(0), size_t(p.out[f].LineBytes()));
    const int threads = correctionThreads(state);
    cv::setNumThreads(threads == 0 ? int(std::thread::hardware_concurrency()) : threads);
    const cv::Mat square5 = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5));
    cv::Mat kernel(3, 3, CV_32F);
    for (int i = 0; i < 9; ++i)
        kernel.at<float>(i / 3, i % 3) = float(kCorrectionUserKernel[size_t(i)]) / 4.0f;
    cv::Mat lut(1, 256, f == 0 ? CV_8UC1 : CV_8UC3);
    for (int i = 0; i < 256; ++i) {
        if (f == 0)
            lut.at<std::uint8_t>(0, i) = std::uint8_t(255 - i);
        else
            lut.at<cv::Vec3b>(0, i) = cv::Vec3b(std::uint8_t(255 - i), std::uint8_t(i), std::uint8_t(i / 2));
    }
    for (auto _ : state) {
        if (what == "Lut")
            cv::LUT(in, lut, out);
        else if (what == "Mean5")
            cv::blur(in, out, cv::Size(5, 5), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        else if (what == "Gauss5")
            cv::GaussianBlur(in, out, cv::Size(5, 5), 0, 0, cv::BORDER_REPLICATE);
        else if (what == "Kernel3")
            cv::filter2D(in, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        else if (what == "Median3")
            cv::medianBlur(in, out, 3);
        else if (what == "Median5")
            cv::medianBlur(in, out, 5);
        else if (what == "Minimum5")
            cv::erode(in, out, square5, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        else if (what == "Maximum5")
            cv::dilate(in, out, square5, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    }
    cv::setNumThreads(-1);
    correctionRate(state);
}
#endif

const char* const kCorrectionCases[] = {"Lut", "Mean5", "Gauss5", "Kernel3", "Median3", "Median5", "Minimum5",
                                        "Maximum5"};

void correctionRegister()
{
    for (const char* what : kCorrectionCases) {
        const std::string name(what);
        benchmark::RegisterBenchmark(("Tevo/" + name).c_str(), BM_Tevo, name)
            ->ArgsProduct({{0, 1}, {1, 2, 4, 0}})
            ->ArgNames({"colour", "threads"})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
#ifdef TEVO_BENCH_WITH_OPENCV
        benchmark::RegisterBenchmark(("OpenCV/" + name).c_str(), BM_OpenCV, name)
            ->ArgsProduct({{0, 1}, {1, 2, 4, 0}})
            ->ArgNames({"colour", "threads"})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
#endif
    }
}

// Keeps the real time of every run for the closing table of ratios.
class CorrectionReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> milliseconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    std::printf("%d x %d pictures (%.1f megapixels), grey and colour, %u cores%s\n", kWidth, kHeight, kMegapixels,
                std::thread::hardware_concurrency(),
#ifdef TEVO_BENCH_WITH_OPENCV
                ", compared with OpenCV " CV_VERSION
#else
                ", OpenCV not found: our figures only"
#endif
    );
    correctionPictures();
    correctionRegister();
    benchmark::Initialize(&argc, argv);
    CorrectionReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-10s %-7s %-8s %12s %12s %8s\n", "case", "format", "threads", "Tevo MP/s", "OpenCV MP/s",
                "ratio");
    for (const char* what : kCorrectionCases)
        for (const int colour : {0, 1})
            for (const int threads : {1, 2, 4, 0}) {
                const std::string suffix =
                    std::string(what) + "/colour:" + std::to_string(colour) + "/threads:" + std::to_string(threads) +
                    "/real_time";
                const auto ours = reporter.milliseconds.find("Tevo/" + suffix);
                const auto theirs = reporter.milliseconds.find("OpenCV/" + suffix);
                if (ours == reporter.milliseconds.end())
                    continue;
                const double oursRate = kMegapixels / (ours->second / 1e3);
                const bool both = theirs != reporter.milliseconds.end();
                const double theirsRate = both ? kMegapixels / (theirs->second / 1e3) : 0;
                const std::string threadText = threads ? std::to_string(threads) : std::string("all");
                std::printf("%-10s %-7s %-8s %12.0f %12.0f %8.2f\n", what, colour ? "colour" : "grey",
                            threadText.c_str(), oursRate, theirsRate, both ? ours->second / theirs->second : 0.0);
            }
    benchmark::Shutdown();
    return 0;
}
