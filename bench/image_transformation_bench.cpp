// The hand-set image transformation and the distortion-free copy of a 20-megapixel colour picture
// beside OpenCV doing the same mapping, in milliseconds per picture and megapixels of target per
// second (counter MPix/s), on 1, 2 and all threads (argument 0; the rows are shared out as by the
// rectification engine, OpenCV by cv::setNumThreads):
//
//   BM_Tevo_Trans<mode>/threads      a 10 degree turn with scale 1.1 over the whole extent
//                                    (ResampleTransformedImage into a kept target)
//   BM_OpenCV_Trans<mode>/threads    cv::warpAffine with the same pixel-to-pixel map (the chain is
//                                    affine: no distortion terms act), into a kept target
//   BM_Tevo_DistFree<mode>/threads   a barrel-distorted picture copied distortion-free
//                                    (RenderDistortionFreeImage: a fresh picture per run, as the program)
//   BM_OpenCV_DistFree<mode>/threads cv::remap with maps of the same positions (computed once and converted
//                                    to OpenCV's fixed-point form before timing), into a kept target
//
// <mode> is Nearest, Bilinear or Cubic. The results of the two sides differ (OpenCV rounds and weighs
// otherwise); each Tevo picture is compared byte for byte with the plain per-pixel loop
// (tests/support/ResampleReferences.h) after every run, and a difference fails the run and exits 1.
// Interleaved and repeated by default (five rounds, medians); for the one-thread figures pin the
// process to one core (taskset -c N). A table of Tevo/OpenCV time ratios ends the output.
//
//   build-bench/bench/image_transformation_bench

#include "CameraModel.h"
#include "DistortionFree.h"
#include "ImageRecord.h"
#include "ImageTransformation.h"
#include "PixelAccess.h"
#include "Rectification.h"
#include "ResampleReferences.h"
#include "Settings.h"
#include "Transform2D.h"

#include "BenchMedians.h"
#include "BenchStatus.h"
#include "BenchWarm.h"

#include <benchmark/benchmark.h>

#ifdef TEVO_BENCH_WITH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kTransWidth = 5472;  // 20.0 megapixels
constexpr int kTransHeight = 3648;

std::unique_ptr<TImageRecord> transSource()
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    image->Picture = std::make_unique<TmcmImage>(kTransWidth, kTransHeight, IF_RGB24);
    for (int y = 0; y < kTransHeight; ++y) {
        std::uint8_t* row = image->Picture->ScanLine(y);
        for (int x = 0; x < kTransWidth; ++x) {
            row[3 * x] = std::uint8_t(x * 7 + y);
            row[3 * x + 1] = std::uint8_t(x ^ y);
            row[3 * x + 2] = std::uint8_t(y * 3);
        }
    }
    InteriorOrientation& io = image->Orientation.Interior;
    io.Px = io.Py = 0.0044;
    io.Sx = kTransWidth;
    io.Sy = kTransHeight;
    io.A1 = -2e-4;
    SetImageToPixelTransform(kTransWidth, kTransHeight, image->Orientation.ImageToPixel, io.Px, io.Py);
    return image;
}

const TImageRecord& sharedSource()
{
    static const std::unique_ptr<TImageRecord> source = transSource();
    return *source;
}

const char* const kModes[] = {"Nearest", "Bilinear", "Cubic"};

void setRate(benchmark::State& state, int width, int height)
{
    state.counters["MPix/s"] =
        benchmark::Counter(double(width) * height * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- Image transformation ------------------------------------------------------------------------

struct TransCase {
    ImageTransState State;
    ImageTransArea Area;
};

TransCase transCase(int method)
{
    ResetSettings();
    FunctionSettings.ResamplingType = method;
    LayoutSettings.ImageCorrections = 0;
    LayoutSettings.BackgroundColor = 0;
    TransCase c;
    PrepareImageTrans(c.State, sharedSource());
    SetImageTransRotation(c.State, 10.0 * std::numbers::pi / 180.0, 1.1);
    ComputeImageTransArea(sharedSource(), c.State, c.Area);
    return c;
}

// The per-pixel loop's picture, made once per mode.
const TmcmImage& transReference(int method)
{
    static std::map<int, std::unique_ptr<TmcmImage>> made;
    std::unique_ptr<TmcmImage>& picture = made[method];
    if (!picture) {
        TransCase c = transCase(method);
        picture = std::make_unique<TmcmImage>(c.Area.Width, c.Area.Height, IF_RGB24);
        resampleref::TransformedImage(sharedSource(), *picture, c.Area, c.State);
    }
    return *picture;
}

void BM_Tevo_Trans(benchmark::State& state, int method)
{
    const TmcmImage& reference = transReference(method);
    TransCase c = transCase(method);
    SetRectificationThreads(int(state.range(0)));
    TImageRecord target;
    target.Picture = CreateImage(IF_RGB24, c.Area.Width, c.Area.Height, 0);
    for (auto _ : state)
        if (!benchstatus::Check(state, ResampleTransformedImage(&sharedSource(), &target, c.Area, c.State, nullptr),
                                "ResampleTransformedImage"))
            break;
    setRate(state, c.Area.Width, c.Area.Height);
    benchstatus::Expect(state, resampleref::SameBytes(*target.Picture, reference),
                        "the transformed picture differs from the per-pixel loop");
    ResetRectificationThreads();
}

// ---- Distortion-free copy ------------------------------------------------------------------------

DistFreeArea distFreeCase(int method)
{
    ResetSettings();
    FunctionSettings.ResamplingType = method;
    LayoutSettings.ImageCorrections = DistortionAll;
    LayoutSettings.BackgroundColor = 0;
    DistFreeArea area;
    ComputeDistortionFreeSize(sharedSource(), dsOriginal, true, false, area);
    return area;
}

const TmcmImage& distFreeReference(int method)
{
    static std::map<int, std::unique_ptr<TmcmImage>> made;
    std::unique_ptr<TmcmImage>& picture = made[method];
    if (!picture)
        picture = resampleref::DistortionFreeImage(sharedSource(), distFreeCase(method), false);
    return *picture;
}

void BM_Tevo_DistFree(benchmark::State& state, int method)
{
    const TmcmImage& reference = distFreeReference(method);
    const DistFreeArea area = distFreeCase(method);
    SetRectificationThreads(int(state.range(0)));
    TImageRecord target;
    for (auto _ : state)
        if (!benchstatus::Check(state, RenderDistortionFreeImage(&sharedSource(), &target, area, false, nullptr),
                                "RenderDistortionFreeImage"))
            break;
    setRate(state, area.Width, area.Height);
    benchstatus::Expect(state, target.Picture && resampleref::SameBytes(*target.Picture, reference),
                        "the distortion-free picture differs from the per-pixel loop");
    ResetRectificationThreads();
}

#ifdef TEVO_BENCH_WITH_OPENCV
// ---- OpenCV peers --------------------------------------------------------------------------------

const int kCvModes[] = {cv::INTER_NEAREST, cv::INTER_LINEAR, cv::INTER_CUBIC};

cv::Mat sourceMat()
{
    const TmcmImage& picture = *sharedSource().Picture;
    return cv::Mat(picture.Height(), picture.Width(), CV_8UC3, const_cast<std::uint8_t*>(picture.ScanLine(0)),
                   size_t(picture.LineBytes()));
}

void setCvThreads(benchmark::State& state)
{
    const int threads = int(state.range(0));
    cv::setNumThreads(threads == 0 ? -1 : threads == 1 ? 0 : threads);
}

// The target-pixel to source-pixel map of the transformation: the chain ResampleTransformedImage
// runs, taken at three pixels (affine, as no distortion term acts).
cv::Mat transMatrix(int method)
{
    TransCase c = transCase(method);
    const TransParameterSet block = EffectiveImageTransBlock(c.State);
    const TransParameterSet& toPixel = sharedSource().Orientation.ImageToPixel;
    const double dX = (c.Area.MaxX - c.Area.MinX) / c.Area.Width;
    const double dY = (c.Area.MaxY - c.Area.MinY) / c.Area.Height;
    const auto at = [&](int i, int j) {
        ImagePointRecord p, image, pixel;
        ImageTransSourcePosition(c.State, block, c.Area.MinX + i * dX, c.Area.MinY + j * dY, p.X, p.Y);
        TransformPointAffineInverse(p, image, toPixel);
        TransformPointAffine(image, pixel, toPixel);
        return pixel;
    };
    const ImagePointRecord o = at(0, 0), u = at(1, 0), v = at(0, 1);
    cv::Mat m(2, 3, CV_64F);
    m.at<double>(0, 0) = u.X - o.X;
    m.at<double>(0, 1) = v.X - o.X;
    m.at<double>(0, 2) = o.X;
    m.at<double>(1, 0) = u.Y - o.Y;
    m.at<double>(1, 1) = v.Y - o.Y;
    m.at<double>(1, 2) = o.Y;
    return m;
}

void BM_OpenCV_Trans(benchmark::State& state, int method)
{
    const TransCase c = transCase(method);
    const cv::Mat m = transMatrix(method);
    setCvThreads(state);
    const cv::Mat src = sourceMat();
    cv::Mat dst(c.Area.Height, c.Area.Width, CV_8UC3);
    for (auto _ : state) {
        cv::warpAffine(src, dst, m, dst.size(), kCvModes[method] | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                       cv::Scalar());
        benchmark::DoNotOptimize(dst.data);
    }
    setRate(state, c.Area.Width, c.Area.Height);
    cv::setNumThreads(-1);
}

// The source pixel of every target pixel, as RenderDistortionFreeImage computes it, in OpenCV's
// fixed-point map form.
struct CvMaps {
    cv::Mat Xy, Fractions;
};

const CvMaps& distFreeMaps(int method)
{
    static std::map<int, CvMaps> made;
    CvMaps& maps = made[method];
    if (maps.Xy.empty()) {
        const DistFreeArea area = distFreeCase(method);
        cv::Mat mapX(area.Height, area.Width, CV_32F), mapY(area.Height, area.Width, CV_32F);
        resampleref::ForEachDistortionFreePosition(sharedSource(), area, false,
                                                   [&](int r, int k, const ImagePointRecord& pixel) {
                                                       mapX.at<float>(r, k) = float(pixel.X);
                                                       mapY.at<float>(r, k) = float(pixel.Y);
                                                   });
        cv::convertMaps(mapX, mapY, maps.Xy, maps.Fractions, CV_16SC2, method == 0);
    }
    return maps;
}

void BM_OpenCV_DistFree(benchmark::State& state, int method)
{
    const DistFreeArea area = distFreeCase(method);
    const CvMaps& maps = distFreeMaps(method);
    setCvThreads(state);
    const cv::Mat src = sourceMat();
    cv::Mat dst(area.Height, area.Width, CV_8UC3);
    for (auto _ : state) {
        cv::remap(src, dst, maps.Xy, maps.Fractions, kCvModes[method], cv::BORDER_CONSTANT, cv::Scalar());
        benchmark::DoNotOptimize(dst.data);
    }
    setRate(state, area.Width, area.Height);
    cv::setNumThreads(-1);
}
#endif

void registerPair(const std::string& kernel, void (*tevo)(benchmark::State&, int),
                  [[maybe_unused]] void (*peer)(benchmark::State&, int))
{
    for (int method = 0; method < 3; ++method) {
        const std::string name = kernel + kModes[method];
        benchmark::RegisterBenchmark(("BM_Tevo_" + name).c_str(), tevo, method)
            ->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef TEVO_BENCH_WITH_OPENCV
        benchmark::RegisterBenchmark(("BM_OpenCV_" + name).c_str(), peer, method)
            ->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchwarm::KeepFreedPages();
#ifdef TEVO_BENCH_WITH_OPENCV
    registerPair("Trans", BM_Tevo_Trans, BM_OpenCV_Trans);
    registerPair("DistFree", BM_Tevo_DistFree, BM_OpenCV_DistFree);
#else
    registerPair("Trans", BM_Tevo_Trans, nullptr);
    registerPair("DistFree", BM_Tevo_DistFree, nullptr);
#endif
    benchmedians::MedianReporter reporter;
    if (!benchmedians::RunInterleaved(argc, argv, reporter))
        return 1;
    std::printf("\nTevo/OpenCV time ratio (below 1: Tevo faster), medians; speed-up = one-thread time / n-thread time\n");
    std::printf("%-18s %10s %10s %8s %8s %8s %9s %9s %10s\n", "kernel", "Tevo 1 ms", "OpenCV 1", "ratio 1",
                "ratio 2", "ratio all", "Tevo x2", "Tevo xall", "OpenCV x2");
    const auto ratio = [](double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; };
    for (const char* kernel : {"Trans", "DistFree"})
        for (const char* mode : kModes) {
            const std::string name = std::string(kernel) + mode;
            const double t1 = reporter.Time("Tevo", name, 1), t2 = reporter.Time("Tevo", name, 2),
                         tAll = reporter.Time("Tevo", name, 0);
            const double c1 = reporter.Time("OpenCV", name, 1), c2 = reporter.Time("OpenCV", name, 2),
                         cAll = reporter.Time("OpenCV", name, 0);
            std::printf("%-18s %10.1f %10.1f %8.2f %8.2f %8.2f %9.2f %9.2f %10.2f\n", name.c_str(), t1, c1,
                        ratio(t1, c1), ratio(t2, c2), ratio(tAll, cAll), ratio(t1, t2), ratio(t1, tAll),
                        ratio(c1, c2));
        }
    benchmark::Shutdown();
    return benchstatus::Verdict();
}
