// The image correction steps on 20-megapixel grey and colour pictures, side by side with OpenCV on
// the same pixels (rows wrapped, not copied; border repeated on both sides): look-up table vs
// cv::LUT, mean and Gaussian vs cv::blur / cv::GaussianBlur, a user kernel vs cv::filter2D, median vs
// cv::medianBlur, minimum / maximum vs cv::erode / cv::dilate, and the flat grey morphology of a
// rectangle vs cv::dilate / cv::erode.
// Goal: every case at OpenCV's time or less on one thread (ratio <= 1.0), and at least 1.7 times
// faster on two threads than on one.
// Arguments of each case: format (0 grey, 1 colour) and threads (1, 2, or 0 for every core). The two
// sides of a case run interleaved, in rounds of one call each taking turns at going first, and the
// medians of the rounds give the ratio; warmed: freed pages stay with the process, outputs are
// reused and an untimed call touches them first.
// Every run checks its result and the program ends with exit code 1 when one differs: ours against
// the plain loops of the definitions (tests/support/FilterReferences.h) at every byte of every row
// (the definition's picture made once per step and format, on every core, untimed), and where
// OpenCV's result is ours byte for byte (table, median, minimum, maximum, morphology) both sides
// against each other and OpenCV's against the definition as well. Gauss, mean and the user kernel
// round differently in OpenCV; there its largest difference is shown as a counter only.
// One-thread figures: taskset -c <one core> image_correction_bench --benchmark_filter=threads:1/
// The end of the run prints MP/s of both, the ratio ours / OpenCV and our speed-up over one thread
// (timed in the same rounds). Minimum5 and Maximum5 run OpenCV's erode and dilate over our rows (their
// bytes are ours), so their ratio compares OpenCV with itself under our row runner: the table says
// so. Our own kernel of the same extremes is the flat grey morphology (GreyDilate5, GreyErode5, and
// matching_filters_bench for larger windows).

#include "BenchStatus.h"
#include "BenchWarm.h"
#include "FilterReferences.h"
#include "ImageFilters.h"
#include "ImageSteps.h"
#include "MeasureProgress.h"
#include "StandardFilters.h"
#include "TmcmImage.h"

#include <benchmark/benchmark.h>

#include <QRect>

#ifdef TEVO_BENCH_WITH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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
    TmcmImage ours[2];
    TmcmImage theirs[2];
    CorrectionPictures()
    {
        const TmcmImageFormat formats[2] = {IF_GREY8, IF_RGB24};
        for (int f = 0; f < 2; ++f) {
            in[f].Create(kWidth, kHeight, formats[f]);
            ours[f].Create(kWidth, kHeight, formats[f]);
            theirs[f].Create(kWidth, kHeight, formats[f]);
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

const std::vector<int> kCorrectionUserKernel = {0, -1, 0, -1, 8, -1, 0, -1, 0};
// The flat grey morphology works inside this rectangle (a border of the picture left out).
const QRect kMorphologyRect(3, 2, kWidth - 7, kHeight - 5);

const TFuncLookupTable& correctionTable()
{
    static const TFuncLookupTable step = [] {
        TFuncLookupTable s;
        for (int i = 0; i < 256; ++i) {
            s.Red[size_t(i)] = std::uint8_t(255 - i);
            s.Green[size_t(i)] = std::uint8_t(i * i / 255);
            s.Blue[size_t(i)] = std::uint8_t(i / 2 + 60);
        }
        return s;
    }();
    return step;
}

const TmcmImage& correctionStructuring()
{
    static const TmcmImage s = [] {
        TmcmImage e(5, 5, IF_GREY8);
        e.Fill(0);
        return e;
    }();
    return s;
}

// Our side: the step of a name.
int correctionOurs(const std::string& what, const TmcmImage& in, TmcmImage& out)
{
    if (what == "Lut")
        return ApplyLookupTableStep(correctionTable(), &in, &out);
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
    if (what == "GreyDilate5")
        return GreyMorphology(&in, &out, &correctionStructuring(), kMorphologyRect, 0, 0, {});
    if (what == "GreyErode5")
        return GreyMorphology(&in, &out, &correctionStructuring(), kMorphologyRect, 255, 1, {});
    return -1;
}

// The definition's byte (x, y, c) of the step's result on in.
int correctionReference(const std::string& what, const TmcmImage& in, int x, int y, int c)
{
    static const std::vector<int> gauss5 = filterref::GaussWeights(5);
    if (what == "Lut") {
        const TFuncLookupTable& t = correctionTable();
        const int g = in.ScanLine(y)[x * in.BytesPerPixel() + c];
        return in.BytesPerPixel() == 1 ? t.Red[size_t(g)] : (c == 0 ? t.Blue : c == 1 ? t.Green : t.Red)[size_t(g)];
    }
    if (what == "Mean5")
        return filterref::MeanAt(in, 5, x, y, c);
    if (what == "Gauss5")
        return filterref::GaussAt(in, gauss5, x, y, c);
    if (what == "Kernel3")
        return filterref::KernelAt(in, kCorrectionUserKernel, 3, 4, 0, false, x, y, c);
    if (what == "Median3" || what == "Median5")
        return filterref::MedianAt(in, what == "Median3" ? 3 : 5, x, y, c);
    if (what == "Minimum5" || what == "Maximum5")
        return filterref::ExtremeAt(in, 5, what == "Maximum5", x, y, c);
    // Grey morphology: the rectangle's inner part filtered, the rest as the source.
    const QRect inner = kMorphologyRect.adjusted(2, 2, -2, -2);
    if (!inner.contains(x, y))
        return in.ScanLine(y)[x];
    return filterref::ExtremeAt(in, 5, what == "GreyDilate5", x, y, c);
}

// OpenCV rounds these differently: no byte-for-byte comparison with it.
bool correctionOwnRounding(const std::string& what)
{
    return what == "Mean5" || what == "Gauss5" || what == "Kernel3";
}

// The definition's result of a step over the whole picture, made once per step and format (rows in
// bands on every core, outside any timing) and kept for the step's runs on every thread count.
const TmcmImage& correctionExpected(const std::string& what, int f, const TmcmImage& in)
{
    static std::string madeFor;
    static TmcmImage expected;
    const std::string key = what + "/" + std::to_string(f);
    if (madeFor == key)
        return expected;
    expected.Create(in.Width(), in.Height(), in.ImageFormat());
    const int bpp = in.BytesPerPixel();
    const int bands = int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    for (int b = 0; b < bands; ++b)
        workers.emplace_back([&, b] {
            for (int y = b * kHeight / bands; y < (b + 1) * kHeight / bands; ++y) {
                std::uint8_t* row = expected.ScanLine(y);
                for (int x = 0; x < kWidth; ++x)
                    for (int c = 0; c < bpp; ++c)
                        row[x * bpp + c] = std::uint8_t(correctionReference(what, in, x, y, c));
            }
        });
    for (std::thread& w : workers)
        w.join();
    madeFor = key;
    return expected;
}

// The result against the definition's, every byte of every row.
bool correctionChecks(benchmark::State& state, const std::string& what, int f, const TmcmImage& in,
                      const TmcmImage& out, const char* side)
{
    const TmcmImage& expected = correctionExpected(what, f, in);
    const int bpp = in.BytesPerPixel();
    long long differing = 0;
    int firstX = 0, firstY = 0, firstC = 0;
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* got = out.ScanLine(y);
        const std::uint8_t* want = expected.ScanLine(y);
        if (std::memcmp(got, want, size_t(kWidth) * size_t(bpp)) == 0)
            continue;
        for (int i = 0; i < kWidth * bpp; ++i)
            if (got[i] != want[i] && differing++ == 0) {
                firstX = i / bpp;
                firstY = y;
                firstC = i % bpp;
            }
    }
    if (differing == 0)
        return true;
    return benchstatus::Expect(state, false,
                               std::string(side) + " " + what + ": " + std::to_string(differing) +
                                   " bytes differ from the definition's, the first at " + std::to_string(firstX) +
                                   "," + std::to_string(firstY) + " channel " + std::to_string(firstC) + ": " +
                                   std::to_string(out.ScanLine(firstY)[firstX * bpp + firstC]) + " instead of " +
                                   std::to_string(expected.ScanLine(firstY)[firstX * bpp + firstC]));
}

bool correctionGreyOnly(const std::string& what)
{
    return what.rfind("Grey", 0) == 0;
}

// Cases whose work is OpenCV's own call on our rows: their ratio is not that of a kernel of ours.
bool correctionOpenCvInside(const std::string& what)
{
    return what == "Minimum5" || what == "Maximum5";
}

#ifdef TEVO_BENCH_WITH_OPENCV
cv::Mat correctionMat(TmcmImage& image)
{
    return cv::Mat(image.Height(), image.Width(), image.BytesPerPixel() == 3 ? CV_8UC3 : CV_8UC1, image.ScanLine(0),
                   size_t(image.LineBytes()));
}

void correctionSetCvThreads(int threads)
{
    cv::setNumThreads(threads == 0 ? int(std::thread::hardware_concurrency()) : threads);
}

// OpenCV's side of a case into out.
void correctionTheirs(const std::string& what, TmcmImage& inImage, TmcmImage& outImage)
{
    const cv::Mat in = correctionMat(inImage);
    cv::Mat out = correctionMat(outImage);
    static const cv::Mat square5 = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5));
    static const cv::Mat kernel = [] {
        cv::Mat k(3, 3, CV_32F);
        for (int i = 0; i < 9; ++i)
            k.at<float>(i / 3, i % 3) = float(kCorrectionUserKernel[size_t(i)]) / 4.0f;
        return k;
    }();
    static const cv::Mat lut[2] = {[] {
                                       cv::Mat l(1, 256, CV_8UC1);
                                       for (int i = 0; i < 256; ++i)
                                           l.at<std::uint8_t>(0, i) = correctionTable().Red[size_t(i)];
                                       return l;
                                   }(),
                                   [] {
                                       cv::Mat l(1, 256, CV_8UC3);
                                       const TFuncLookupTable& t = correctionTable();
                                       for (int i = 0; i < 256; ++i)
                                           l.at<cv::Vec3b>(0, i) =
                                               cv::Vec3b(t.Blue[size_t(i)], t.Green[size_t(i)], t.Red[size_t(i)]);
                                       return l;
                                   }()};
    if (what == "Lut") {
        cv::LUT(in, lut[in.channels() == 3 ? 1 : 0], out);
    } else if (what == "Mean5") {
        cv::blur(in, out, cv::Size(5, 5), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    } else if (what == "Gauss5") {
        cv::GaussianBlur(in, out, cv::Size(5, 5), 0, 0, cv::BORDER_REPLICATE);
    } else if (what == "Kernel3") {
        cv::filter2D(in, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    } else if (what == "Median3" || what == "Median5") {
        cv::medianBlur(in, out, what == "Median3" ? 3 : 5);
    } else if (what == "Minimum5") {
        cv::erode(in, out, square5, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    } else if (what == "Maximum5") {
        cv::dilate(in, out, square5, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    } else {
        // The rectangle's inner part from the rectangle (a sub-matrix reads its surroundings).
        const cv::Rect inner(kMorphologyRect.left() + 2, kMorphologyRect.top() + 2, kMorphologyRect.width() - 4,
                             kMorphologyRect.height() - 4);
        cv::Mat part = out(inner);
        if (what == "GreyDilate5")
            cv::dilate(in(inner), part, square5);
        else
            cv::erode(in(inner), part, square5);
    }
}
#endif

// Medians of the paired rounds of every case, for the closing table.
struct CorrectionFigures {
    double ours = 0, theirs = 0;  // milliseconds
    double oursAlone = 0;         // ours on one thread in the same rounds (several threads' cases)
};
std::map<std::string, CorrectionFigures>& correctionFigures()
{
    static std::map<std::string, CorrectionFigures> figures;
    return figures;
}

std::string correctionKey(const std::string& what, int colour, int threads)
{
    return what + "/" + std::to_string(colour) + "/" + std::to_string(threads);
}

double correctionMilliseconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double correctionMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
}

// One case in rounds of one call on each side, taking turns at going first, so both meet the same
// load of the machine; the medians of the rounds give the ratio. With several threads each round
// also runs ours on one thread, for the speed-up under the same load.
void BM_Pair(benchmark::State& state, const std::string& what)
{
    CorrectionPictures& p = correctionPictures();
    const int f = int(state.range(0)), threads = int(state.range(1));
    MeasureThreads = threads;
    if (correctionGreyOnly(what)) {
        p.ours[f].Assign(p.in[f]);  // the morphology keeps the destination's pixels outside its rectangle
        p.theirs[f].Assign(p.in[f]);
    }
    int status = correctionOurs(what, p.in[f], p.ours[f]);  // untimed: touches the output
    const auto ours = [&] { status = correctionOurs(what, p.in[f], p.ours[f]); };
#ifdef TEVO_BENCH_WITH_OPENCV
    correctionSetCvThreads(threads);
    const auto theirs = [&] { correctionTheirs(what, p.in[f], p.theirs[f]); };
    theirs();  // untimed: touches the output
#else
    const auto theirs = [] {};
#endif
    const auto oursAlone = [&] {
        MeasureThreads = 1;
        status = correctionOurs(what, p.in[f], p.ours[f]);
        MeasureThreads = threads;
    };
    std::vector<double> oursTimes, theirsTimes, aloneTimes;
    for (auto _ : state) {
        double a = 0, b = 0;
        if (oursTimes.size() % 2 == 0) {
            a = correctionMilliseconds(ours);
            b = correctionMilliseconds(theirs);
        } else {
            b = correctionMilliseconds(theirs);
            a = correctionMilliseconds(ours);
        }
        if (threads != 1)
            aloneTimes.push_back(correctionMilliseconds(oursAlone));
        oursTimes.push_back(a);
        theirsTimes.push_back(b);
        state.SetIterationTime(a / 1e3);
    }
    MeasureThreads = 0;
    const CorrectionFigures figures{correctionMedian(oursTimes), correctionMedian(theirsTimes),
                                    threads != 1 ? correctionMedian(aloneTimes) : correctionMedian(oursTimes)};
    state.counters["Tevo_ms"] = figures.ours;
    state.counters["speedup"] = figures.oursAlone / figures.ours;
    if (!benchstatus::Check(state, status, what) || !correctionChecks(state, what, f, p.in[f], p.ours[f], "Tevo"))
        return;
#ifdef TEVO_BENCH_WITH_OPENCV
    cv::setNumThreads(-1);
    state.counters["OpenCV_ms"] = figures.theirs;
    state.counters["ratio"] = figures.ours / figures.theirs;
    // Where OpenCV's result is ours byte for byte, both sides over the whole picture and OpenCV's
    // against the definition too (the same work); elsewhere its largest difference as a counter.
    int worst = 0;
    long differing = 0;
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* a = p.ours[f].ScanLine(y);
        const std::uint8_t* b = p.theirs[f].ScanLine(y);
        for (int i = 0; i < kWidth * p.in[f].BytesPerPixel(); ++i)
            if (a[i] != b[i]) {
                ++differing;
                worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
            }
    }
    state.counters["cvDiff"] = worst;
    if (!correctionOwnRounding(what) &&
        benchstatus::Expect(state, differing == 0,
                            what + ": " + std::to_string(differing) + " bytes differ from OpenCV's (up to " +
                                std::to_string(worst) + ")"))
        correctionChecks(state, what, f, p.in[f], p.theirs[f], "OpenCV");
#endif
    // Only figures of results that checked out reach the table.
    if (!state.error_occurred())
        correctionFigures()[correctionKey(what, f, threads)] = figures;
}

const char* const kCorrectionCases[] = {"Lut",      "Mean5",    "Gauss5",      "Kernel3",   "Median3", "Median5",
                                        "Minimum5", "Maximum5", "GreyDilate5", "GreyErode5"};
constexpr int kCorrectionThreads[] = {1, 2, 0};

constexpr int kCorrectionRounds = 15;

void correctionRegister()
{
    for (const char* what : kCorrectionCases) {
        const std::string name(what);
        const std::vector<std::int64_t> formats =
            correctionGreyOnly(name) ? std::vector<std::int64_t>{0} : std::vector<std::int64_t>{0, 1};
        const std::vector<std::int64_t> threads(std::begin(kCorrectionThreads), std::end(kCorrectionThreads));
        benchmark::RegisterBenchmark(name.c_str(), BM_Pair, name)
            ->ArgsProduct({formats, threads})
            ->ArgNames({"colour", "threads"})
            ->Iterations(kCorrectionRounds)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
}

void correctionPrintLoad(const char* when)
{
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("load average %s the run: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

}  // namespace

int main(int argc, char** argv)
{
    benchwarm::KeepFreedPages();
    std::printf("%d x %d pictures (%.1f megapixels), grey and colour, %u cores%s\n", kWidth, kHeight, kMegapixels,
                std::thread::hardware_concurrency(),
#ifdef TEVO_BENCH_WITH_OPENCV
                ", compared with OpenCV " CV_VERSION
#else
                ", OpenCV not found: our figures only"
#endif
    );
    correctionPictures();
    correctionPrintLoad("before");
    correctionRegister();
    if (!benchstatus::RunBenchmarks(argc, argv))
        return 1;
    std::printf("\n%-12s %-7s %-8s %12s %12s %8s %10s  %s\n", "case", "format", "threads", "Tevo MP/s",
                "OpenCV MP/s", "ratio", "speed-up", "note");
    for (const char* what : kCorrectionCases)
        for (const int colour : {0, 1})
            for (const int threads : kCorrectionThreads) {
                const auto& figures = correctionFigures();
                const auto it = figures.find(correctionKey(what, colour, threads));
                if (it == figures.end())
                    continue;
                const CorrectionFigures& f = it->second;
                const std::string threadText = threads ? std::to_string(threads) : std::string("all");
                std::printf("%-12s %-7s %-8s %12.0f %12.0f %8.2f %10.2f  %s\n", what, colour ? "colour" : "grey",
                            threadText.c_str(), kMegapixels / (f.ours / 1e3),
                            f.theirs > 0 ? kMegapixels / (f.theirs / 1e3) : 0.0, f.theirs > 0 ? f.ours / f.theirs : 0.0,
                            f.oursAlone / f.ours,
                            correctionOpenCvInside(what) ? "Tevo calls OpenCV's erode/dilate: OpenCV against itself"
                                                         : "");
            }
    correctionPrintLoad("after");
    benchmark::Shutdown();
    return benchstatus::Verdict();
}
