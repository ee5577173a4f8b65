// The hand-set image transformation and the distortion-free copy of a 20-megapixel colour picture
// beside OpenCV doing the same mapping, in milliseconds per picture and megapixels of target per
// second (counter MPix/s), on 1, 2 and all threads (argument 0; the rows are shared out as by the
// rectification engine, OpenCV by cv::setNumThreads):
//
//   BM_Tevo_Trans<mode>/threads          a 10 degree turn with scale 1.1 over the whole extent through the
//                                        projective mapping (ResampleTransformedImage into a kept target)
//   BM_OpenCVMaps_Trans<mode>/threads    the same work: cv::warpPerspective with the chain's homography,
//                                        which makes its maps block by block inside the call
//   BM_OpenCV_Trans<mode>/threads        less work, for reference: cv::warpAffine, the special case of a
//                                        chain without denominator, with no division per pixel
//   BM_Tevo_DistFree<mode>/threads       a barrel-distorted picture copied distortion-free
//                                        (RenderDistortionFreeImage: a fresh picture per run, as the program)
//   BM_OpenCVMaps_DistFree<mode>/threads the same work: cv::initUndistortRectifyMap with the same camera
//                                        (radial term A1 as k1, image coordinates in mm) making the maps in
//                                        OpenCV's fixed-point form, and cv::remap, both inside the loop
//   BM_OpenCV_DistFree<mode>/threads     less work, for reference: cv::remap alone with those maps made
//                                        once before timing
//
// <mode> is Nearest, Bilinear or Cubic. The results of the two sides differ (OpenCV rounds and weighs
// otherwise); each Tevo picture is compared byte for byte with the plain per-pixel loop
// (tests/support/ResampleReferences.h) after every run, and a difference fails the run and exits 1.
// OpenCV's mappings are checked against Tevo's positions once (largest distance in pixels, counter
// map_px; beyond 0.01 pixel the peer fails: it would not do the same work), and OpenCV's pictures
// against Tevo's (bilinear and cubic: share of the smooth channels' bytes more than 2 apart, counter
// far_%, beyond 2 % the peer fails; nearest: against its own rounding rule, no byte off).
// Interleaved and repeated by default (five rounds, medians); for the one-thread figures pin the
// process to one core (taskset -c N). A table of Tevo/OpenCV time ratios ends the output: against
// the peer doing the same work, and against the one doing less.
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
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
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
    // Untimed: touches the target, as the peers touch theirs.
    ResampleTransformedImage(&sharedSource(), &target, c.Area, c.State, nullptr);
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
    // Untimed, twice: the new picture is made while the last one is held, so runs take turns with
    // two blocks; freed pages stay with the process (BenchWarm.h), both touched before timing.
    for (int warm = 0; warm < 2; ++warm)
        RenderDistortionFreeImage(&sharedSource(), &target, area, false, nullptr);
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

// Target pixel -> source pixel of the transformation, through the chain ResampleTransformedImage
// runs (no distortion term acts: ImageCorrections is 0).
ImagePointRecord transPosition(const TransCase& c, double i, double j)
{
    // A copy: the effective block may fill in the state's fields.
    ImageTransState state = c.State;
    const TransParameterSet block = EffectiveImageTransBlock(state);
    const TransParameterSet& toPixel = sharedSource().Orientation.ImageToPixel;
    const double dX = (c.Area.MaxX - c.Area.MinX) / c.Area.Width;
    const double dY = (c.Area.MaxY - c.Area.MinY) / c.Area.Height;
    ImagePointRecord p, image, pixel;
    ImageTransSourcePosition(state, block, c.Area.MinX + i * dX, c.Area.MinY + j * dY, p.X, p.Y);
    TransformPointAffineInverse(p, image, toPixel);
    TransformPointAffine(image, pixel, toPixel);
    return pixel;
}

// The chain's homography from four far-apart target pixels (exact for a projective chain).
cv::Mat transHomography(int method)
{
    const TransCase c = transCase(method);
    std::vector<cv::Point2f> from, to;
    const double corners[4][2] = {{0, 0}, {double(c.Area.Width), 0}, {double(c.Area.Width), double(c.Area.Height)},
                                  {0, double(c.Area.Height)}};
    for (const auto& corner : corners) {
        const ImagePointRecord q = transPosition(c, corner[0], corner[1]);
        from.emplace_back(float(corner[0]), float(corner[1]));
        to.emplace_back(float(q.X), float(q.Y));
    }
    return cv::getPerspectiveTransform(from, to);
}

// The affine special case from three target pixels.
cv::Mat transAffine(int method)
{
    const TransCase c = transCase(method);
    const ImagePointRecord o = transPosition(c, 0, 0), u = transPosition(c, 1, 0),
                           v = transPosition(c, 0, 1);
    cv::Mat m(2, 3, CV_64F);
    m.at<double>(0, 0) = u.X - o.X;
    m.at<double>(0, 1) = v.X - o.X;
    m.at<double>(0, 2) = o.X;
    m.at<double>(1, 0) = u.Y - o.Y;
    m.at<double>(1, 1) = v.Y - o.Y;
    m.at<double>(1, 2) = o.Y;
    return m;
}

// The peer's picture against Tevo's reference on the two smooth channels of the test picture (blue
// rises by 7 a column, red by 3 a row; green is x ^ y, where the two sides' weights may part): the
// share of those bytes more than 2 apart. The sides round and weigh differently, so steps of one or
// two are expected; a position half a pixel off moves blue by 3 or more nearly everywhere.
bool peerPictureChecked(benchmark::State& state, const cv::Mat& picture, const TmcmImage& reference)
{
    long long far = 0, all = 0;
    for (int y = 0; y < picture.rows; ++y) {
        const std::uint8_t* a = picture.ptr<std::uint8_t>(y);
        const std::uint8_t* b = reference.ScanLine(y);
        for (int i = 0; i < picture.cols; ++i)
            for (const int c : {0, 2}) {
                ++all;
                far += std::abs(int(a[3 * i + c]) - int(b[3 * i + c])) > 2;
            }
    }
    const double share = all ? 100.0 * double(far) / double(all) : 100.0;
    state.counters["far_%"] = share;
    return benchstatus::Expect(state, share <= 2.0,
                               std::to_string(share) + " % of OpenCV's blue and red bytes lie more than 2 from Tevo's");
}

// A nearest-neighbour peer against its own rule: the source pixel at the position rounded (round) or
// cut to the pixel, black outside; positions within 0.05 pixel of a
// deciding edge are left out (the two sides' arithmetic may fall either way there). Every pixel; a
// byte off fails the run.
template <class Position>
bool nearestPeerChecked(benchmark::State& state, const cv::Mat& picture, Position&& at, bool round)
{
    const TmcmImage& source = *sharedSource().Picture;
    long long wrong = 0, checked = 0;
    for (int j = 0; j < picture.rows; ++j)
        for (int i = 0; i < picture.cols; ++i) {
            const cv::Point2d q = at(i, j);
            const double sx = round ? q.x + 0.5 : q.x, sy = round ? q.y + 0.5 : q.y;
            const double fx = sx - std::floor(sx), fy = sy - std::floor(sy);
            if (fx < 0.05 || fx > 0.95 || fy < 0.05 || fy > 0.95)
                continue;
            const int x = int(std::floor(sx)), y = int(std::floor(sy));
            std::uint8_t expected[3] = {0, 0, 0};
            if (x >= 0 && y >= 0 && x < source.Width() && y < source.Height())
                std::memcpy(expected, source.ScanLine(y) + 3 * x, 3);
            ++checked;
            const bool bad = std::memcmp(expected, picture.ptr<std::uint8_t>(j) + 3 * i, 3) != 0;
            wrong += bad;
        }
    state.counters["wrong_px"] = double(wrong);
    return benchstatus::Expect(state, wrong == 0 && checked > 0,
                               std::to_string(wrong) + " of " + std::to_string(checked) +
                                   " pixels are not the peer's nearest source pixel");
}

// Largest distance (pixels) of a mapping from Tevo's positions over a grid of target pixels.
template <class Mapping>
double mappingDistance(int width, int height, Mapping&& at, const std::function<ImagePointRecord(int, int)>& tevo)
{
    double worst = 0;
    for (int j = 0; j < height; j += 37)
        for (int i = 0; i < width; i += 41) {
            const cv::Point2d q = at(i, j);
            const ImagePointRecord t = tevo(i, j);
            worst = std::max(worst, std::hypot(q.x - t.X, q.y - t.Y));
        }
    return worst;
}

void BM_OpenCVMaps_Trans(benchmark::State& state, int method)
{
    const TransCase c = transCase(method);
    const cv::Mat H = transHomography(method);
    setCvThreads(state);
    const cv::Mat src = sourceMat();
    cv::Mat dst(c.Area.Height, c.Area.Width, CV_8UC3);
    const auto warp = [&] {
        cv::warpPerspective(src, dst, H, dst.size(), kCvModes[method] | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                            cv::Scalar());
    };
    warp();  // untimed: touches dst
    for (auto _ : state) {
        warp();
        benchmark::DoNotOptimize(dst.data);
    }
    cv::setNumThreads(-1);
    const auto position = [&](int i, int j) {
        const double* h = H.ptr<double>(0);
        const double w = h[6] * i + h[7] * j + h[8];
        return cv::Point2d((h[0] * i + h[1] * j + h[2]) / w, (h[3] * i + h[4] * j + h[5]) / w);
    };
    const double distance = mappingDistance(c.Area.Width, c.Area.Height, position,
                                            [&](int i, int j) { return transPosition(c, i, j); });
    state.counters["map_px"] = distance;
    if (benchstatus::Expect(state, distance <= 0.01, "warpPerspective maps " + std::to_string(distance) +
                                                         " pixels away from the transformation") &&
        (method == 0 ? nearestPeerChecked(state, dst, position, true)
                     : peerPictureChecked(state, dst, transReference(method))))
        setRate(state, c.Area.Width, c.Area.Height);
}

void BM_OpenCV_Trans(benchmark::State& state, int method)
{
    const TransCase c = transCase(method);
    const cv::Mat m = transAffine(method);
    setCvThreads(state);
    const cv::Mat src = sourceMat();
    cv::Mat dst(c.Area.Height, c.Area.Width, CV_8UC3);
    const auto warp = [&] {
        cv::warpAffine(src, dst, m, dst.size(), kCvModes[method] | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                       cv::Scalar());
    };
    warp();  // untimed: touches dst
    for (auto _ : state) {
        warp();
        benchmark::DoNotOptimize(dst.data);
    }
    cv::setNumThreads(-1);
    const auto position = [&](int i, int j) {
        const double* a = m.ptr<double>(0);
        return cv::Point2d(a[0] * i + a[1] * j + a[2], a[3] * i + a[4] * j + a[5]);
    };
    const double distance = mappingDistance(c.Area.Width, c.Area.Height, position,
                                            [&](int i, int j) { return transPosition(c, i, j); });
    state.counters["map_px"] = distance;
    if (benchstatus::Expect(state, distance <= 0.01, "warpAffine maps " + std::to_string(distance) +
                                                         " pixels away from the transformation") &&
        (method == 0 ? nearestPeerChecked(state, dst, position, true)
                     : peerPictureChecked(state, dst, transReference(method))))
        setRate(state, c.Area.Width, c.Area.Height);
}

// OpenCV's camera of the distortion-free copy: image coordinates in mm as its normalised coordinates,
// so the radial term A1 (r in mm) is its k1; the source's pixel block as camera matrix, the area's
// as the new one (target pixel (k, r) shows (MinX + k ResX, MaxY - r ResY)).
struct CvCamera {
    cv::Mat K, D, NewK;
};

CvCamera distFreeCamera(const DistFreeArea& area)
{
    const TransParameterSet& A = sharedSource().Orientation.ImageToPixel;
    const InteriorOrientation& io = sharedSource().Orientation.Interior;
    CvCamera c;
    c.K = (cv::Mat_<double>(3, 3) << A[1], A[2], A[0], A[4], A[5], A[3], 0, 0, 1);
    c.D = (cv::Mat_<double>(1, 5) << io.A1, 0, 0, 0, 0);
    c.NewK = (cv::Mat_<double>(3, 3) << 1 / area.ResX, 0, -area.MinX / area.ResX, 0, -1 / area.ResY,
              area.MaxY / area.ResY, 0, 0, 1);
    return c;
}

// OpenCV's source position of every target pixel, as floats (checked against Tevo's positions).
cv::Mat distFreeCvMap(const DistFreeArea& area)
{
    const CvCamera c = distFreeCamera(area);
    cv::Mat map, unused;
    cv::initUndistortRectifyMap(c.K, c.D, cv::Mat(), c.NewK, cv::Size(area.Width, area.Height), CV_32FC2, map, unused);
    return map;
}

// The fixed-point maps' fractions, except for nearest: OpenCV's nearest-neighbour remap misreads
// them (it rounds x by y's fraction and y by x's), so it gets the whole parts alone.
cv::Mat remapFractions(int method, const cv::Mat& fractions)
{
    return method == 0 ? cv::Mat() : fractions;
}

// The maps in OpenCV's fixed-point form, for the peer with ready maps.
struct CvMaps {
    cv::Mat Xy, Fractions;
};

const CvMaps& distFreeMaps(int method)
{
    static std::map<int, CvMaps> made;
    CvMaps& maps = made[method];
    if (maps.Xy.empty()) {
        const DistFreeArea area = distFreeCase(method);
        const CvCamera c = distFreeCamera(area);
        cv::initUndistortRectifyMap(c.K, c.D, cv::Mat(), c.NewK, cv::Size(area.Width, area.Height), CV_16SC2,
                                    maps.Xy, maps.Fractions);
    }
    return maps;
}

// OpenCV's map against Tevo's positions; false (run failed) beyond 0.01 pixel.
bool distFreeMapChecked(benchmark::State& state, int method)
{
    static std::map<int, double> distances;
    if (!distances.count(method)) {
        const DistFreeArea area = distFreeCase(method);
        const cv::Mat map = distFreeCvMap(area);
        cv::Mat tevoX(area.Height, area.Width, CV_64F), tevoY(area.Height, area.Width, CV_64F);
        resampleref::ForEachDistortionFreePosition(sharedSource(), area, false,
                                                   [&](int r, int k, const ImagePointRecord& pixel) {
                                                       tevoX.at<double>(r, k) = pixel.X;
                                                       tevoY.at<double>(r, k) = pixel.Y;
                                                   });
        distances[method] = mappingDistance(
            area.Width, area.Height,
            [&](int k, int r) {
                const cv::Vec2f q = map.at<cv::Vec2f>(r, k);
                return cv::Point2d(q[0], q[1]);
            },
            [&](int k, int r) {
                ImagePointRecord t;
                t.X = tevoX.at<double>(r, k);
                t.Y = tevoY.at<double>(r, k);
                return t;
            });
    }
    state.counters["map_px"] = distances[method];
    return benchstatus::Expect(state, distances[method] <= 0.01,
                               "OpenCV's undistortion maps " + std::to_string(distances[method]) +
                                   " pixels away from Tevo's positions");
}

// A distortion-free picture of OpenCV's: nearest against its own rule (the whole parts of the
// fixed-point map, the position cut to the pixel), the others against Tevo's picture.
bool distFreePictureChecked(benchmark::State& state, const cv::Mat& picture, int method)
{
    if (method != 0)
        return peerPictureChecked(state, picture, distFreeReference(method));
    const cv::Mat map = distFreeCvMap(distFreeCase(method));
    return nearestPeerChecked(
        state, picture,
        [&](int k, int r) {
            const cv::Vec2f q = map.at<cv::Vec2f>(r, k);
            return cv::Point2d(q[0], q[1]);
        },
        false);
}

// The same work: the maps made by OpenCV and used, every run.
void BM_OpenCVMaps_DistFree(benchmark::State& state, int method)
{
    const DistFreeArea area = distFreeCase(method);
    const CvCamera c = distFreeCamera(area);
    setCvThreads(state);
    const cv::Mat src = sourceMat();
    cv::Mat dst(area.Height, area.Width, CV_8UC3), xy, fractions;
    const auto copy = [&] {
        cv::initUndistortRectifyMap(c.K, c.D, cv::Mat(), c.NewK, dst.size(), CV_16SC2, xy, fractions);
        cv::remap(src, dst, xy, remapFractions(method, fractions), kCvModes[method], cv::BORDER_CONSTANT,
                  cv::Scalar());
    };
    copy();  // untimed: touches dst and the maps
    for (auto _ : state) {
        copy();
        benchmark::DoNotOptimize(dst.data);
    }
    cv::setNumThreads(-1);
    if (distFreeMapChecked(state, method) && distFreePictureChecked(state, dst, method))
        setRate(state, area.Width, area.Height);
}

// Less work: remap alone with maps made before timing.
void BM_OpenCV_DistFree(benchmark::State& state, int method)
{
    const DistFreeArea area = distFreeCase(method);
    const CvMaps& maps = distFreeMaps(method);
    setCvThreads(state);
    const cv::Mat src = sourceMat();
    cv::Mat dst(area.Height, area.Width, CV_8UC3);
    const auto remap = [&] {
        cv::remap(src, dst, maps.Xy, remapFractions(method, maps.Fractions), kCvModes[method], cv::BORDER_CONSTANT,
                  cv::Scalar());
    };
    remap();  // untimed: touches dst
    for (auto _ : state) {
        remap();
        benchmark::DoNotOptimize(dst.data);
    }
    cv::setNumThreads(-1);
    if (distFreeMapChecked(state, method) && distFreePictureChecked(state, dst, method))
        setRate(state, area.Width, area.Height);
}
#endif

using Kernel = void (*)(benchmark::State&, int);

// Tevo's side, the peer doing the same work (OpenCVMaps) and the one doing less (OpenCV), per mode.
void registerKernel(const std::string& kernel, Kernel tevo, [[maybe_unused]] Kernel peer,
                    [[maybe_unused]] Kernel lesser)
{
    for (int method = 0; method < 3; ++method) {
        const std::string name = kernel + kModes[method];
        const auto add = [&](const std::string& side, Kernel run) {
            benchmark::RegisterBenchmark(("BM_" + side + "_" + name).c_str(), run, method)
                ->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
        };
        add("Tevo", tevo);
#ifdef TEVO_BENCH_WITH_OPENCV
        add("OpenCVMaps", peer);
        add("OpenCV", lesser);
#endif
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchwarm::KeepFreedPages();
#ifdef TEVO_BENCH_WITH_OPENCV
    registerKernel("Trans", BM_Tevo_Trans, BM_OpenCVMaps_Trans, BM_OpenCV_Trans);
    registerKernel("DistFree", BM_Tevo_DistFree, BM_OpenCVMaps_DistFree, BM_OpenCV_DistFree);
#else
    registerKernel("Trans", BM_Tevo_Trans, nullptr, nullptr);
    registerKernel("DistFree", BM_Tevo_DistFree, nullptr, nullptr);
#endif
    benchmedians::MedianReporter reporter;
    if (!benchmedians::RunInterleaved(argc, argv, reporter))
        return 1;
    std::printf("\nTevo/OpenCV time ratio (below 1: Tevo faster), medians; \"same\": the peer doing the same work "
                "(maps made in the call), \"less\": warpAffine / remap on ready maps; speed-up = one-thread time / "
                "n-thread time\n");
    std::printf("%-18s %10s %10s %8s %8s %8s %10s %8s %9s %9s %10s\n", "kernel", "Tevo 1 ms", "OpenCV 1",
                "same 1", "same 2", "same all", "less 1 ms", "less 1", "Tevo x2", "Tevo xall", "OpenCV x2");
    const auto ratio = [](double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; };
    for (const char* kernel : {"Trans", "DistFree"})
        for (const char* mode : kModes) {
            const std::string name = std::string(kernel) + mode;
            const double t1 = reporter.Time("Tevo", name, 1), t2 = reporter.Time("Tevo", name, 2),
                         tAll = reporter.Time("Tevo", name, 0);
            const double c1 = reporter.Time("OpenCVMaps", name, 1), c2 = reporter.Time("OpenCVMaps", name, 2),
                         cAll = reporter.Time("OpenCVMaps", name, 0);
            const double l1 = reporter.Time("OpenCV", name, 1);
            std::printf("%-18s %10.1f %10.1f %8.2f %8.2f %8.2f %10.1f %8.2f %9.2f %9.2f %10.2f\n", name.c_str(), t1,
                        c1, ratio(t1, c1), ratio(t2, c2), ratio(tAll, cAll), l1, ratio(t1, l1), ratio(t1, t2),
                        ratio(t1, tAll), ratio(c1, c2));
        }
    benchmark::Shutdown();
    return benchstatus::Verdict();
}
