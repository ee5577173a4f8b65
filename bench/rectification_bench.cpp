// The rectification engine on 20-megapixel colour pictures, in megapixels of target per second
// (counter MPix/s), with the memory the process held at its peak during the run (PeakMB, the whole
// process: pictures included) and the part of it that the run itself added (RunMB).
//
//   Tevo_Projective_*        a plane rectified by its projective transformation (code 0), single image,
//                            one thread, nearest neighbour / bilinear / bicubic
//   OpenCV_Warp_*            cv::warpPerspective with the same homography and interpolation, one thread
//   Tevo_Projective_Threads  code 0 (resampling, threads): nearest, bilinear, bicubic on 1, 2 and 8
//   OpenCV_Warp_Threads      cv::warpPerspective the same, cv::setNumThreads(threads)
//   Tevo_Orthophoto_*        4 overlapping 20-megapixel aerial pictures over a 1000 x 1000 height grid
//                            (code 6, bilinear) into a 4000 x 4000 orthophoto, single-image mode and
//                            "Mean" mosaic, on 1, 2 and 8 threads
//   Tevo_Mean_Threads        code 0, "Mean" mosaic of two overlapping views, bilinear, on 1, 2 and 8
//   OpenCV_Mean_Threads      cv::warpPerspective of both views and cv::addWeighted of the two
//   Tevo_Distorted_*_Threads one view through a lens with distortion terms, bilinear, code 0
//                            (Projective) and code 5 (Collinearity), on 1, 2 and 8
//   OpenCV_Distorted_Remap_Threads  cv::remap with the maps of that view (code 5), made beforehand
//
// Each Tevo case runs back to back with its OpenCV peer (nearest: Tevo, OpenCV; bilinear: Tevo, OpenCV;
// ...), so both see the same machine load. For several interleaved rounds add
// --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true; for the one-thread figures
// pin the process to one core (taskset -c N). Both sides are warmed alike: freed pages stay with the
// process (BenchWarm.h) and one untimed call on each side touches its output before the timed loop.
// A run whose rectification returns a non-zero status, or whose picture differs at any pixel from the
// per-pixel evaluation (plane point, projective block, image to pixel, format and resampling area,
// InterpolatePixelAt; the mosaic, distorted and orthophoto cases: the per-pixel reference of the
// tests), is reported as failed and the program exits with 1; so is a peer whose picture departs at
// any pixel from its own rule over the same mapping (nearest rounds, bicubic takes -0.75, positions
// on a 1/32-pixel raster: kPeerTolerance, PeerValue).
//
//   build/bench/rectification_bench

#include "CameraModel.h"
#include "ImageRecord.h"
#include "Orientation.h"
#include "PixelAccess.h"
#include "PointCloud.h"
#include "Rectification.h"
#include "RectificationReference.h"
#include "Rotations.h"
#include "Trans2D.h"
#include "Transform2D.h"

#include "BenchChecks.h"
#include "BenchStatus.h"
#include "BenchWarm.h"

#include <benchmark/benchmark.h>

#ifdef TEVO_BENCH_WITH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 5472;  // 5472 x 3648 = 20.0 megapixels
constexpr int kHeight = 3648;
constexpr double kPixel = 36.0 / kWidth;  // mm: a 36 x 24 mm sensor

// ---- Memory ------------------------------------------------------------------------------------

double StatusMB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size())) / 1024.0;
    return 0.0;
}

// The peak so far becomes the present size (Linux), so that the next peak belongs to the next run.
void ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

struct PeakMeter {
    double start = 0;
    PeakMeter() {
        ResetPeak();
        start = StatusMB("VmRSS:");
    }
    void Report(benchmark::State& state) const {
        const double peak = StatusMB("VmHWM:");
        state.counters["PeakMB"] = peak;
        state.counters["RunMB"] = peak - start;
    }
};

void SetRate(benchmark::State& state, double pixels) {
    state.counters["MPix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Times RectifyImages with p on the threads; the rate counts the target's pixels. One untimed run
// first, as for the peers: both sides write into memory they have touched before.
void TimeRectification(benchmark::State& state, const RectificationParameters& p, int threads) {
    const TmcmImage& picture = *p.Target->Picture;
    SetRectificationThreads(threads);
    if (!benchstatus::Check(state, RectifyImages(p, nullptr), "RectifyImages")) {
        ResetRectificationThreads();
        return;
    }
    const PeakMeter meter;
    for (auto _ : state) {
        if (!benchstatus::Check(state, RectifyImages(p, nullptr), "RectifyImages")) break;
        benchmark::DoNotOptimize(picture.ScanLine(picture.Height() / 2)[picture.Width() / 2]);
        benchmark::ClobberMemory();
    }
    meter.Report(state);
    SetRate(state, double(picture.Width()) * picture.Height());
    ResetRectificationThreads();
}

// A colour texture with detail at every scale.
void PaintTexture(TmcmImage& picture, std::uint32_t seed) {
    std::uint32_t state = seed;
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t* p = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x, p += 3) {
            state = state * 1664525u + 1013904223u;
            const int noise = int(state >> 28);
            p[0] = std::uint8_t((x * 255 / picture.Width() + noise) & 0xFF);
            p[1] = std::uint8_t((y * 255 / picture.Height()) ^ noise);
            p[2] = std::uint8_t(((x / 9 ^ y / 7) & 0x7F) + noise);
        }
    }
}

// A 20-megapixel camera (c = 24.3 mm) with its picture.
std::unique_ptr<TImageRecord> Camera(double X0, double Y0, double Z0, const Vector3& target, double kappa,
                                     std::uint32_t seed) {
    auto image = std::make_unique<TImageRecord>();
    InteriorOrientation& io = image->Orientation.Interior;
    io.Ck = -24.3;
    io.FormatXmin = -18;
    io.FormatXmax = 18;
    io.FormatYmin = -12;
    io.FormatYmax = 12;
    io.FormatWidth = 36;
    io.FormatHeight = 24;
    io.Px = io.Py = kPixel;
    io.Sx = kWidth;
    io.Sy = kHeight;
    SetImageToPixelTransform(kWidth, kHeight, image->Orientation.ImageToPixel, kPixel, kPixel);
    ExteriorOrientation& E = image->Orientation.Exterior;
    InitExteriorOrientation(E);
    E.CoordSystem = 2;
    Matrix3x3 R;
    LookAtOrientation(Vector3{X0, Y0, Z0}, target, E.Omega, E.Phi, E.Kappa, R);
    E.Kappa += kappa;
    E.X0 = X0;
    E.Y0 = Y0;
    E.Z0 = Z0;
    RotationMatrix(E.RotationMatrix, 0, E.Omega, E.Phi, E.Kappa);
    image->Picture = std::make_unique<TmcmImage>(kWidth, kHeight, IF_RGB24);
    PaintTexture(*image->Picture, seed);
    return image;
}

// ---- Plane rectification (code 0) -------------------------------------------------------------

// The projective block of a plane (Z = 0) in the image, fitted to ideal image points of a grid of
// plane points.
void FitPlaneProjective(TImageRecord& image) {
    const ImageParameterSet& S = image.Orientation;
    XYcoordinates imagePoints, planePoints;
    for (int j = 0; j <= 10; ++j)
        for (int i = 0; i <= 10; ++i) {
            ObjectPointRecord P;
            P.X = -2.0 + 0.4 * i;
            P.Y = -1.0 + 0.5 * j;
            ImagePointRecord x, plane;
            if (!ObjectToImage(P, S, x)) continue;
            plane.X = P.X;
            plane.Y = P.Y;
            imagePoints.push_back(x);
            planePoints.push_back(plane);
        }
    int n = int(imagePoints.size()), status = 0;
    double sigma = 0;
    PolynomialCoefficients y{};
    ComputeTransformation2D(imagePoints, planePoints, 8, 0, sigma, status, n, y, image.Orientation.Exterior.ProjectivePar,
                            1);
}

// Target pixel -> source pixel of a plane run's projective block (no distortion).
void PlaneHomography(const RectificationParameters& p, const TImageRecord& source, double* H) {
    const TransParameterSet& T = source.Orientation.Exterior.ProjectivePar;
    const TransParameterSet& A = source.Orientation.ImageToPixel;
    const double Sm[9] = {p.Area.SpacingX, 0, p.Area.MinX, 0, p.Area.SpacingY, p.Area.MinY, 0, 0, 1};
    const double Pm[9] = {T[1], T[2], T[0], T[4], T[5], T[3], T[6], T[7], 1};
    const double Am[9] = {A[1], A[2], A[0], A[4], A[5], A[3], 0, 0, 1};
    double PS[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            PS[3 * r + c] = 0;
            for (int k = 0; k < 3; ++k) PS[3 * r + c] += Pm[3 * r + k] * Sm[3 * k + c];
        }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            H[3 * r + c] = 0;
            for (int k = 0; k < 3; ++k) H[3 * r + c] += Am[3 * r + k] * PS[3 * k + c];
        }
}

struct PlaneScene {
    std::unique_ptr<TImageRecord> source;
    RectificationParameters run;  // without target
    double homography[9] = {};    // target pixel -> source pixel
    double covered = 0;           // share of target pixels inside the picture
};

const PlaneScene& ThePlaneScene() {
    static const PlaneScene scene = [] {
        PlaneScene s;
        // An oblique view of a facade-sized plane (Z = 0) from 4 m.
        s.source = Camera(0.3, -3.0, 2.8, Vector3{0.0, 1.2, 0.0}, 0.06, 12345);
        FitPlaneProjective(*s.source);
        const ImageParameterSet& S = s.source->Orientation;

        // The target: a 20-megapixel rectangle inside the picture's footprint on the plane.
        double u[4], v[4];
        const double corners[4][2] = {{-18, -12}, {18, -12}, {18, 12}, {-18, 12}};
        for (int k = 0; k < 4; ++k) {
            ImagePointRecord x;
            x.X = corners[k][0];
            x.Y = corners[k][1];
            ObjectPointRecord P;
            ImageRayAtHeight(x, S, P, 0.0);
            u[k] = P.X;
            v[k] = P.Y;
        }
        std::sort(u, u + 4);
        std::sort(v, v + 4);
        const double u0 = u[1], u1 = u[2], v0 = v[1], v1 = v[2];
        RectificationParameters& p = s.run;
        p.Images = {s.source.get()};
        p.Area.SpacingX = (u1 - u0) / kWidth;
        p.Area.SpacingY = (v1 - v0) / kHeight;
        p.Area.MinX = u0;
        p.Area.MinY = v0;
        p.Area.MaxX = u0 + (kWidth - 0.5) * p.Area.SpacingX;
        p.Area.MaxY = v0 + (kHeight - 0.5) * p.Area.SpacingY;
        p.Area.MinZ = 0.0;  // the plane's height for the object methods
        p.FillColor = 0;
        p.Window = QRect(0, 0, kWidth, kHeight);
        p.Options.RectificationMethod = rmProjective;

        PlaneHomography(p, *s.source, s.homography);
        long long inside = 0;
        for (int i = 0; i < kHeight; i += 16)
            for (int j = 0; j < kWidth; j += 16) {
                const double* H = s.homography;
                const double w = H[6] * j + H[7] * i + H[8];
                const double x = (H[0] * j + H[1] * i + H[2]) / w, y = (H[3] * j + H[4] * i + H[5]) / w;
                inside += x >= 0 && x <= kWidth - 1 && y >= 0 && y <= kHeight - 1;
            }
        s.covered = double(inside) / (double(kWidth / 16 + 1) * (kHeight / 16 + 1));
        return s;
    }();
    return scene;
}

// The per-pixel evaluation of code 0 for one source (the arithmetic in the engine's order: positions
// by repeated addition, the projective block, then image to pixel): visit(i, j, expected, px, py) for
// every target pixel, px and py the source pixel it takes (-1 for the fill).
template <class Visit>
void ForEachProjectivePixel(const PlaneScene& s, const RectificationParameters& p, Visit&& visit) {
    const ImageParameterSet& S = s.source->Orientation;
    const TransParameterSet& T = S.Exterior.ProjectivePar;
    const TransParameterSet& A = S.ImageToPixel;
    const InteriorOrientation& io = S.Interior;
    const auto positions = [](double minimum, double maximum, double step, int count) {
        std::vector<double> values;
        double value = minimum;
        for (int k = 0; k < count && value <= maximum; ++k, value += step) values.push_back(value);
        return values;
    };
    const std::vector<double> us = positions(p.Area.MinX, p.Area.MaxX, p.Area.SpacingX, kWidth);
    const std::vector<double> vs = positions(p.Area.MinY, p.Area.MaxY, p.Area.SpacingY, kHeight);
    const double border = p.Resampling;
    for (size_t i = 0; i < vs.size(); ++i)
        for (size_t j = 0; j < us.size(); ++j) {
            const double u = us[j], v = vs[i];
            const double N = 1.0 + T[6] * u + T[7] * v;
            TColor expected = p.FillColor;
            double sx = -1, sy = -1;
            if (N > 1e-30 || N < -1e-30) {
                const double x = (T[0] + T[1] * u + T[2] * v) / N, y = (T[3] + T[4] * u + T[5] * v) / N;
                const double px = A[0] + A[1] * x + A[2] * y, py = A[3] + A[4] * x + A[5] * y;
                if (x >= io.FormatXmin && x <= io.FormatXmax && y >= io.FormatYmin && y <= io.FormatYmax &&
                    px >= border && px <= io.Sx - 1 - border && py >= border && py <= io.Sy - 1 - border) {
                    expected = InterpolatePixelAt(*s.source->Picture, px, py, p.Resampling, p.FillColor);
                    sx = px;
                    sy = py;
                }
            }
            visit(int(i), int(j), expected, sx, sy);
        }
}

// The engine's picture against the per-pixel evaluation of code 0, every pixel.
void CheckProjective(benchmark::State& state, const PlaneScene& s, const RectificationParameters& p,
                     const TmcmImage& target) {
    long long wrong = 0;
    ForEachProjectivePixel(s, p, [&](int i, int j, TColor expected, double, double) {
        const std::uint8_t* q = target.ScanLine(i) + 3 * j;
        wrong += q[0] != std::uint8_t(expected >> 16) || q[1] != std::uint8_t(expected >> 8) ||
                 q[2] != std::uint8_t(expected);
    });
    state.counters["wrong_pixels"] = double(wrong);
    benchstatus::Expect(state, wrong == 0,
                        std::to_string(wrong) + " pixels differ from the per-pixel evaluation");
}

#ifdef TEVO_BENCH_WITH_OPENCV
// OpenCV's own rule at a source position, which differs from Tevo's (nearest rounds where Tevo
// truncates, cubic convolution takes -0.75 where Tevo takes -1): nearest the pixel at the rounded
// position, bilinear and bicubic the convolution at the position on OpenCV's 1/32-pixel raster. The
// peer's picture must show that at every pixel it decides: its fixed-point weights allow a step of
// kPeerTolerance; where its kernel lies wholly outside the picture, its constant border 0
// (PeerOutside). Left out: source positions from two pixels inside the picture's edge to the reach
// of the kernel beyond it (the border rules differ) and, for nearest, within kHalfMargin of a
// rounding edge (either side's arithmetic may fall either way there). So a wrong mapping or a wrong
// value anywhere fails the peer.
constexpr int kPeerTolerance[3] = {0, 1, 1};  // nearest, bilinear, bicubic
constexpr double kHalfMargin = 1e-3;

// True when the peer's value at the source position is decided (see above).
bool PeerDecides(double px, double py, int mode) {
    if (!(px >= 2 && py >= 2 && px <= kWidth - 3 && py <= kHeight - 3)) return false;
    if (mode != 0) return true;
    const double fx = px - std::floor(px), fy = py - std::floor(py);
    return std::abs(fx - 0.5) > kHalfMargin && std::abs(fy - 0.5) > kHalfMargin;
}

// A source position wholly outside the picture for the peer's rule: every tap of its kernel beyond
// the edge (nearest half a pixel, bilinear one, bicubic two, and a tenth for the raster), where its
// constant border gives 0. Between that and PeerDecides lies the edge, where the border rules differ.
bool PeerOutside(double px, double py, int mode) {
    const double reach = (mode == 0 ? 0.5 : mode == 1 ? 1.0 : 2.0) + 0.1;
    return px < -reach || py < -reach || px > kWidth - 1 + reach || py > kHeight - 1 + reach;
}

// The peer's value of channel k (blue, green, red) at the source position, unrounded.
double PeerValue(const TmcmImage& source, double px, double py, int mode, int k) {
    if (mode == 0) return source.ScanLine(int(std::lround(py)))[3 * std::lround(px) + k];
    const double x = std::nearbyint(px * 32) / 32, y = std::nearbyint(py * 32) / 32;
    const int c = int(std::floor(x)), r = int(std::floor(y));
    const double fx = x - c, fy = y - r;
    const auto cubic = [](double t, double* w) {
        constexpr double A = -0.75;
        const auto near = [](double d) { return ((A + 2) * d - (A + 3)) * d * d + 1; };
        const auto far = [](double d) { return ((A * d - 5 * A) * d + 8 * A) * d - 4 * A; };
        w[0] = far(1 + t);
        w[1] = near(t);
        w[2] = near(1 - t);
        w[3] = far(2 - t);
    };
    double wx[4] = {0, 1 - fx, fx, 0}, wy[4] = {0, 1 - fy, fy, 0};
    if (mode == 2) {
        cubic(fx, wx);
        cubic(fy, wy);
    }
    double sum = 0;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            if (wy[a] != 0 && wx[b] != 0) sum += wy[a] * wx[b] * source.ScanLine(r - 1 + a)[3 * (c - 1 + b) + k];
    return sum;
}

// What the peer must show at a source position: its value inside, 0 wholly outside, -1 (not
// decided) on the edge.
double PeerExpected(const TmcmImage& source, double px, double py, int mode, int k) {
    if (PeerDecides(px, py, mode)) return PeerValue(source, px, py, mode, k);
    return PeerOutside(px, py, mode) ? 0.0 : -1.0;
}

// Counts and marks the run: the peer's bytes against expected(i, j, k) (unrounded; negative: not
// decided), every pixel.
template <class Expected>
bool PeerPictureChecked(benchmark::State& state, const cv::Mat& picture, int tolerance, Expected&& expected) {
    long long far = 0, all = 0;
    int worst = 0;
    for (int i = 0; i < picture.rows; ++i) {
        const std::uint8_t* q = picture.ptr<std::uint8_t>(i);
        for (int j = 0; j < picture.cols; ++j)
            for (int k = 0; k < 3; ++k) {
                const double e = expected(i, j, k);
                if (e < 0) continue;
                const int d = std::abs(int(q[3 * j + k]) - std::clamp(int(std::lround(e)), 0, 255));
                ++all;
                far += d > tolerance;
                worst = std::max(worst, d);
            }
    }
    state.counters["peer_worst"] = worst;
    state.counters["peer_far"] = double(far);
    state.counters["peer_checked_%"] = 100.0 * double(all) / (3.0 * picture.rows * picture.cols);
    return benchstatus::Expect(state, far == 0 && all > 0,
                               std::to_string(far) + " of OpenCV's " + std::to_string(all) + " bytes lie more than " +
                                   std::to_string(tolerance) + " from its own rule (worst " + std::to_string(worst) +
                                   ")");
}

// Target pixel -> source pixel of a homography.
void HomographyAt(const double* H, int i, int j, double& px, double& py) {
    const double w = H[6] * j + H[7] * i + H[8];
    px = (H[0] * j + H[1] * i + H[2]) / w;
    py = (H[3] * j + H[4] * i + H[5]) / w;
}
#endif

void RunProjective(benchmark::State& state, int resampling, int threads) {
    const PlaneScene& s = ThePlaneScene();
    TImageRecord target;
    target.Picture = std::make_unique<TmcmImage>(kWidth, kHeight, IF_RGB24);
    RectificationParameters p = s.run;
    p.Target = &target;
    p.Resampling = std::uint8_t(resampling);
    TimeRectification(state, p, threads);
    state.counters["Covered%"] = 100 * s.covered;
    CheckProjective(state, s, p, *target.Picture);
}

void Tevo_Projective_Nearest(benchmark::State& s) { RunProjective(s, 0, 1); }
void Tevo_Projective_Bilinear(benchmark::State& s) { RunProjective(s, 1, 1); }
void Tevo_Projective_Bicubic(benchmark::State& s) { RunProjective(s, 2, 1); }
void Tevo_Projective_Threads(benchmark::State& s) { RunProjective(s, int(s.range(0)), int(s.range(1))); }

#define TEVO_RECTIFICATION_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()

#ifdef TEVO_BENCH_WITH_OPENCV
void RunWarp(benchmark::State& state, int interpolation, int threads = 1) {
    const int mode = interpolation == cv::INTER_NEAREST ? 0 : interpolation == cv::INTER_LINEAR ? 1 : 2;
    cv::setNumThreads(threads == 1 ? 0 : threads);  // 0: no threads of its own
    const PlaneScene& s = ThePlaneScene();
    const TmcmImage& picture = *s.source->Picture;
    const cv::Mat src(kHeight, kWidth, CV_8UC3, const_cast<std::uint8_t*>(picture.ScanLine(0)),
                      size_t(picture.LineBytes()));
    const cv::Mat H(3, 3, CV_64F, const_cast<double*>(s.homography));
    cv::Mat dst(kHeight, kWidth, CV_8UC3);
    const auto warp = [&] {
        cv::warpPerspective(src, dst, H, dst.size(), interpolation | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                            cv::Scalar());
    };
    warp();  // untimed: touches dst
    const PeakMeter meter;
    for (auto _ : state) {
        warp();
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    meter.Report(state);
    SetRate(state, double(kWidth) * kHeight);
    cv::setNumThreads(0);
    // Against its own rule over the same mapping, untimed.
    PeerPictureChecked(state, dst, kPeerTolerance[mode], [&](int i, int j, int k) {
        double px = 0, py = 0;
        HomographyAt(s.homography, i, j, px, py);
        return PeerExpected(picture, px, py, mode, k);
    });
}

void OpenCV_Warp_Threads(benchmark::State& s) {
    const int interpolation[] = {cv::INTER_NEAREST, cv::INTER_LINEAR, cv::INTER_CUBIC};
    RunWarp(s, interpolation[s.range(0)], int(s.range(1)));
}
void OpenCV_Warp_Nearest(benchmark::State& s) { RunWarp(s, cv::INTER_NEAREST); }
void OpenCV_Warp_Bilinear(benchmark::State& s) { RunWarp(s, cv::INTER_LINEAR); }
void OpenCV_Warp_Bicubic(benchmark::State& s) { RunWarp(s, cv::INTER_CUBIC); }
#endif

// Each case and its peer back to back.
TEVO_RECTIFICATION_BENCH(Tevo_Projective_Nearest);
#ifdef TEVO_BENCH_WITH_OPENCV
TEVO_RECTIFICATION_BENCH(OpenCV_Warp_Nearest);
#endif
TEVO_RECTIFICATION_BENCH(Tevo_Projective_Bilinear);
#ifdef TEVO_BENCH_WITH_OPENCV
TEVO_RECTIFICATION_BENCH(OpenCV_Warp_Bilinear);
#endif
TEVO_RECTIFICATION_BENCH(Tevo_Projective_Bicubic);
#ifdef TEVO_BENCH_WITH_OPENCV
TEVO_RECTIFICATION_BENCH(OpenCV_Warp_Bicubic);
#endif

TEVO_RECTIFICATION_BENCH(Tevo_Projective_Threads)->ArgsProduct({{0, 1, 2}, {1, 2, 8}});
#ifdef TEVO_BENCH_WITH_OPENCV
TEVO_RECTIFICATION_BENCH(OpenCV_Warp_Threads)->ArgsProduct({{0, 1, 2}, {1, 2, 8}});
#endif

// ---- A "Mean" mosaic and a distorting source ---------------------------------------------------

struct MosaicScene {
    std::vector<std::unique_ptr<TImageRecord>> sources;  // the plane scene's view and a second one
    RectificationParameters run;                          // "Mean" of both, without target
    double homography[2][9] = {};
};

const MosaicScene& TheMosaicScene() {
    static const std::unique_ptr<MosaicScene> scene = [] {
        auto s = std::make_unique<MosaicScene>();
        const PlaneScene& plane = ThePlaneScene();
        s->sources.push_back(Camera(0.3, -3.0, 2.8, Vector3{0.0, 1.2, 0.0}, 0.06, 12345));
        s->sources.push_back(Camera(-0.6, -2.6, 3.1, Vector3{0.4, 1.0, 0.0}, -0.04, 777));
        RectificationParameters& p = s->run;
        p = plane.run;
        p.Images.clear();
        for (size_t k = 0; k < s->sources.size(); ++k) {
            FitPlaneProjective(*s->sources[k]);
            p.Images.push_back(s->sources[k].get());
            PlaneHomography(p, *s->sources[k], s->homography[k]);
        }
        p.Options.RectificationMode = 1;
        p.Combination = ccMean;
        p.Resampling = 1;
        return s;
    }();
    return *scene;
}

// The plane scene's view through a lens with radial, decentring and affinity terms.
struct DistortedScene {
    std::unique_ptr<TImageRecord> source;
    RectificationParameters run;  // code 0, without target
#ifdef TEVO_BENCH_WITH_OPENCV
    cv::Mat mapX, mapY;           // target pixel -> source pixel of code 5, -16 where uncovered
#endif
};

const DistortedScene& TheDistortedScene() {
    static const std::unique_ptr<DistortedScene> scene = [] {
        auto s = std::make_unique<DistortedScene>();
        s->source = Camera(0.3, -3.0, 2.8, Vector3{0.0, 1.2, 0.0}, 0.06, 4242);
        InteriorOrientation& io = s->source->Orientation.Interior;
        const double rc = 15.0;  // mm
        io.Xh = 0.04;
        io.Yh = -0.03;
        io.A1 = -0.012 / (rc * rc);
        io.A2 = 0.004 / std::pow(rc, 4);
        io.B1 = 1e-4 / rc;
        io.B2 = -6e-5 / rc;
        io.C1 = 1.5e-4;
        FitPlaneProjective(*s->source);
        RectificationParameters& p = s->run;
        p = ThePlaneScene().run;
        p.Images = {s->source.get()};
        p.Resampling = 1;
        p.DistortionFlags = DistortionAll;
#ifdef TEVO_BENCH_WITH_OPENCV
        // The peer's maps, as the engine maps each pixel: collinearity, format, distortion, pixel.
        s->mapX.create(kHeight, kWidth, CV_32FC1);
        s->mapY.create(kHeight, kWidth, CV_32FC1);
        RectificationParameters object = p;
        object.Options.RectificationMethod = rmExteriorOrientation;
        double v = p.Area.MinY;
        for (int i = 0; i < kHeight; ++i, v += p.Area.SpacingY) {
            float* mx = s->mapX.ptr<float>(i);
            float* my = s->mapY.ptr<float>(i);
            double u = p.Area.MinX;
            for (int j = 0; j < kWidth; ++j, u += p.Area.SpacingX) {
                // Wholly outside the picture, so that the peer's fill there is checked as well.
                mx[j] = my[j] = -16.0f;
                ObjectPointRecord P;
                P.X = u;
                P.Y = v;
                P.Z = 0.0;
                ImagePointRecord x, distorted, pixel;
                if (!rectref::ReferenceImagePoint(object, *s->source, u, v, P, x) ||
                    !IsInImageFormat(*s->source, x, 0.1))
                    continue;
                InteriorOrientation interior = io;
                ApplyDistortion(x, distorted, interior, p.DistortionFlags);
                if (!IsInImageFormat(*s->source, distorted, 0.0)) continue;
                TransformPointAffine(distorted, pixel, s->source->Orientation.ImageToPixel);
                if (!IsInResamplingArea(*s->source, pixel, 1)) continue;
                mx[j] = float(pixel.X);
                my[j] = float(pixel.Y);
            }
        }
#endif
        return s;
    }();
    return *scene;
}

// The engine's picture against the per-pixel reference, every pixel.
void CheckAgainstReference(benchmark::State& state, const RectificationParameters& p, const TmcmImage& target) {
    TmcmImage expected(target.Width(), target.Height(), target.ImageFormat());
    rectref::ReferenceRectify(p, expected);
    const long long wrong =
        benchchecks::CompareRows(target.Height(), size_t(target.Width()) * size_t(target.BytesPerPixel()),
                                 [&](int y) { return target.ScanLine(y); }, [&](int y) { return expected.ScanLine(y); })
            .far;
    state.counters["wrong_bytes"] = double(wrong);
    benchstatus::Expect(state, wrong == 0, std::to_string(wrong) + " bytes differ from the per-pixel reference");
}

void RunScene(benchmark::State& state, const RectificationParameters& run, int threads) {
    TImageRecord target;
    target.Picture = std::make_unique<TmcmImage>(kWidth, kHeight, IF_RGB24);
    RectificationParameters p = run;
    p.Target = &target;
    TimeRectification(state, p, threads);
    // Share of target pixels with a value (not the black fill), on a 16-pixel grid.
    long long inside = 0, all = 0;
    for (int i = 0; i < kHeight; i += 16)
        for (int j = 0; j < kWidth; j += 16, ++all) {
            const std::uint8_t* q = target.Picture->ScanLine(i) + 3 * j;
            inside += (q[0] | q[1] | q[2]) != 0;
        }
    state.counters["Covered%"] = 100.0 * double(inside) / double(all);
    CheckAgainstReference(state, p, *target.Picture);
}

void Tevo_Mean_Threads(benchmark::State& s) { RunScene(s, TheMosaicScene().run, int(s.range(0))); }
void Tevo_Distorted_Projective_Threads(benchmark::State& s) {
    RunScene(s, TheDistortedScene().run, int(s.range(0)));
}
void Tevo_Distorted_Collinearity_Threads(benchmark::State& s) {
    RectificationParameters p = TheDistortedScene().run;
    p.Options.RectificationMethod = rmExteriorOrientation;
    RunScene(s, p, int(s.range(0)));
}

#ifdef TEVO_BENCH_WITH_OPENCV
// Both views warped, then averaged.
void OpenCV_Mean_Threads(benchmark::State& state) {
    const int threads = int(state.range(0));
    cv::setNumThreads(threads == 1 ? 0 : threads);
    const MosaicScene& s = TheMosaicScene();
    std::vector<cv::Mat> sources;
    for (const auto& source : s.sources) {
        const TmcmImage& picture = *source->Picture;
        sources.emplace_back(kHeight, kWidth, CV_8UC3, const_cast<std::uint8_t*>(picture.ScanLine(0)),
                             size_t(picture.LineBytes()));
    }
    cv::Mat first(kHeight, kWidth, CV_8UC3), second(kHeight, kWidth, CV_8UC3), dst(kHeight, kWidth, CV_8UC3);
    const auto mean = [&] {
        const cv::Mat H0(3, 3, CV_64F, const_cast<double*>(s.homography[0]));
        const cv::Mat H1(3, 3, CV_64F, const_cast<double*>(s.homography[1]));
        cv::warpPerspective(sources[0], first, H0, first.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                            cv::BORDER_CONSTANT, cv::Scalar());
        cv::warpPerspective(sources[1], second, H1, second.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                            cv::BORDER_CONSTANT, cv::Scalar());
        cv::addWeighted(first, 0.5, second, 0.5, 0.0, dst);
    };
    mean();  // untimed: touches the pictures
    const PeakMeter meter;
    for (auto _ : state) {
        mean();
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    meter.Report(state);
    SetRate(state, double(kWidth) * kHeight);
    cv::setNumThreads(0);
    // Against its own rule: the mean of both views' bilinear values, rounded each, a view beyond its
    // picture giving 0 (the corners one view misses), where both views decide; untimed.
    PeerPictureChecked(state, dst, kPeerTolerance[1], [&](int i, int j, int k) {
        double value[2];
        for (int v = 0; v < 2; ++v) {
            double px = 0, py = 0;
            HomographyAt(s.homography[v], i, j, px, py);
            const double e = PeerExpected(*s.sources[size_t(v)]->Picture, px, py, 1, k);
            if (e < 0) return -1.0;
            value[v] = double(std::clamp(int(std::lround(e)), 0, 255));
        }
        return 0.5 * (value[0] + value[1]);
    });
}

// cv::remap with the distorting view's maps (made beforehand, not timed).
void OpenCV_Distorted_Remap_Threads(benchmark::State& state) {
    const int threads = int(state.range(0));
    cv::setNumThreads(threads == 1 ? 0 : threads);
    const DistortedScene& s = TheDistortedScene();
    const TmcmImage& picture = *s.source->Picture;
    const cv::Mat src(kHeight, kWidth, CV_8UC3, const_cast<std::uint8_t*>(picture.ScanLine(0)),
                      size_t(picture.LineBytes()));
    cv::Mat dst(kHeight, kWidth, CV_8UC3);
    const auto remap = [&] { cv::remap(src, dst, s.mapX, s.mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar()); };
    remap();  // untimed: touches dst
    const PeakMeter meter;
    for (auto _ : state) {
        remap();
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    meter.Report(state);
    SetRate(state, double(kWidth) * kHeight);
    cv::setNumThreads(0);
    // Against its own rule over the maps, inside the picture and in the uncovered fill; untimed.
    PeerPictureChecked(state, dst, kPeerTolerance[1], [&](int i, int j, int k) {
        const double px = s.mapX.at<float>(i, j), py = s.mapY.at<float>(i, j);
        return PeerExpected(picture, px, py, 1, k);
    });
}
#endif

TEVO_RECTIFICATION_BENCH(Tevo_Mean_Threads)->Arg(1)->Arg(2)->Arg(8);
#ifdef TEVO_BENCH_WITH_OPENCV
TEVO_RECTIFICATION_BENCH(OpenCV_Mean_Threads)->Arg(1)->Arg(2)->Arg(8);
#endif
TEVO_RECTIFICATION_BENCH(Tevo_Distorted_Projective_Threads)->Arg(1)->Arg(2)->Arg(8);
TEVO_RECTIFICATION_BENCH(Tevo_Distorted_Collinearity_Threads)->Arg(1)->Arg(2)->Arg(8);
#ifdef TEVO_BENCH_WITH_OPENCV
TEVO_RECTIFICATION_BENCH(OpenCV_Distorted_Remap_Threads)->Arg(1)->Arg(2)->Arg(8);
#endif

// ---- Orthophoto (code 6) ------------------------------------------------------------------------

constexpr int kGrid = 1000;       // height grid points per side, 1 m apart
constexpr int kOrtho = 4000;      // orthophoto pixels per side, 0.25 m

struct OrthoScene {
    std::vector<std::unique_ptr<TImageRecord>> sources;
    TPointCloud grid;
    RectificationParameters run;  // without target
};

const OrthoScene& TheOrthoScene() {
    static const std::unique_ptr<OrthoScene> scene = [] {
        auto s = std::make_unique<OrthoScene>();
        // Rolling terrain around 200 m.
        s->grid.CloudPoints.resize(size_t(kGrid) * kGrid);
        for (int r = 0; r < kGrid; ++r)
            for (int c = 0; c < kGrid; ++c) {
                PointCloudPoint& p = s->grid.CloudPoints[size_t(r) * kGrid + c];
                p.X = c;
                p.Y = r;
                p.Z = 200.0 + 30.0 * std::sin(c / 150.0) * std::cos(r / 110.0);
            }
        s->grid.CloudCount = kGrid * kGrid;
        s->grid.PointCloudRasterX = s->grid.PointCloudRasterY = 1.0;
        s->grid.PointCloudWidth = s->grid.PointCloudHeight = kGrid;
        s->grid.PointCloudOrder = 2;
        // Four near-vertical pictures from about 800 m above the terrain, each covering most of the grid.
        const double stations[4][2] = {{300, 300}, {700, 300}, {300, 700}, {700, 700}};
        for (int k = 0; k < 4; ++k) {
            const double X = stations[k][0], Y = stations[k][1];
            s->sources.push_back(Camera(X, Y, 1000.0, Vector3{X + 1.0, Y + 2.0, 0.0}, 0.05 * k, 1000u + k));
        }
        RectificationParameters& p = s->run;
        for (const auto& source : s->sources) p.Images.push_back(source.get());
        p.Area.SpacingX = p.Area.SpacingY = 0.25;
        p.Area.MinX = p.Area.MinY = 0.0;
        p.Area.MaxX = p.Area.MaxY = (kOrtho - 0.5) * 0.25;
        p.Area.MinZ = 0.0;
        p.Resampling = 1;
        p.Window = QRect(0, 0, kOrtho, kOrtho);
        p.Options.RectificationMethod = rmOrthophotoDTM;
        p.Dtm = &s->grid;
        return s;
    }();
    return *scene;
}

void RunOrthophoto(benchmark::State& state, bool mean, int threads) {
    const OrthoScene& s = TheOrthoScene();
    TImageRecord target;
    target.Picture = std::make_unique<TmcmImage>(kOrtho, kOrtho, IF_RGB24);
    RectificationParameters p = s.run;
    p.Target = &target;
    if (mean) {
        p.Options.RectificationMode = 1;
        p.Combination = ccMean;
    }
    TimeRectification(state, p, threads);
    if (!state.error_occurred())
        CheckAgainstReference(state, p, *target.Picture);
}

void Tevo_Orthophoto_SingleImage(benchmark::State& s) { RunOrthophoto(s, false, int(s.range(0))); }
void Tevo_Orthophoto_Mean(benchmark::State& s) { RunOrthophoto(s, true, int(s.range(0))); }
TEVO_RECTIFICATION_BENCH(Tevo_Orthophoto_SingleImage)->Arg(1)->Arg(2)->Arg(8);
TEVO_RECTIFICATION_BENCH(Tevo_Orthophoto_Mean)->Arg(1)->Arg(2)->Arg(8);

}  // namespace

int main(int argc, char** argv) {
    benchwarm::KeepFreedPages();
    return benchstatus::RunAll(argc, argv);
}
