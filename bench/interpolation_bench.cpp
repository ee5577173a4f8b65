// Bilinear and cubic interpolation over a whole 20-megapixel grey and colour picture on one core, in
// megapixels per second (counter MPix/s), beside OpenCV's cv::remap with the same positions.
//
// Every target pixel samples the source at a position of a slight rotation and scaling (the kind of
// mapping rectification produces), read from precomputed float maps that both sides share.
//   Tevo_*_At:        InterpolatePixelAt, the range-checked path with a position
//   Tevo_*_Point:     InterpolatePixel with an image point record (out of line)
//   Tevo_*_Direct:    InterpolateGreyBilinear / InterpolateColorBilinear / ...Cubic, unchecked
//   Tevo_*_Row:       InterpolatePixelsAt, the row form, a row of positions at a time (the float
//                     maps widened to Doubles in the timing); positions outside the range keep the
//                     target's 0 from before the timed loop, as they are the same in every run
//   OpenCV_*:         cv::remap with INTER_NEAREST / INTER_LINEAR / INTER_CUBIC (fixed-point weights,
//                     1/32 pixel)
// Nearest: both take the pixel whose centre is nearest, ours with halves rounded up; OpenCV rounds
// them to even, so its maps for nearest hold each position that ends in an exact half one float step
// higher (made before the timed loop, the same work per pixel), and both give the same bytes.
//
// Every run checks its output at every inner pixel against a reference computed here in double
// precision: bilinear, or cubic convolution with parameter -1 (ours) or -0.75 (OpenCV's), and for
// OpenCV with the positions rounded to 1/32 pixel as it does. Tolerance: 1 grey value (rounding) for
// ours, 2 for OpenCV's bilinear and cubic (its 15-bit fixed-point weights and tabulated kernel: over
// all 20 million pixels it lies at most 1 from the reference; the second step leaves room for float
// and double rounding a position to different 1/32 steps). Ours is further checked byte for byte
// against the per-point InterpolatePixelAt at every pixel (counter exact_diff must be 0). A run beyond the
// tolerance fails and the program exits with 1. Both sides write into one target allocated and
// touched before the timed loop.
//
//   build/bench/interpolation_bench

#include "ImagePoints.h"
#include "PixelAccess.h"
#include "TmcmImage.h"

#include <benchmark/benchmark.h>

#ifdef TEVO_BENCH_WITH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "BenchStatus.h"

namespace {

constexpr int kWidth = 5472;  // 5472 x 3648 = 20.0 megapixels
constexpr int kHeight = 3648;

struct Scene {
    TmcmImage grey, colour;
    std::vector<float> mapX, mapY;  // source position of every target pixel, row by row
};

const Scene& TheScene() {
    static const Scene scene = [] {
        Scene s;
        s.grey.Create(kWidth, kHeight, IF_GREY8);
        s.colour.Create(kWidth, kHeight, IF_RGB24);
        std::uint32_t state = 12345;
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* g = s.grey.ScanLine(y);
            std::uint8_t* c = s.colour.ScanLine(y);
            for (int x = 0; x < kWidth; ++x) {
                state = state * 1664525u + 1013904223u;
                const int noise = int(state >> 28);
                g[x] = std::uint8_t(((x / 7 + y / 5) % 200) + noise);
                c[3 * x] = std::uint8_t((x * 255 / kWidth + noise) & 0xFF);
                c[3 * x + 1] = std::uint8_t((y * 255 / kHeight) ^ noise);
                c[3 * x + 2] = std::uint8_t(((x ^ y) & 0x7F) + noise);
            }
        }
        // Rotation by 2 degrees and scale 1.01 about the centre.
        const double angle = 2.0 * M_PI / 180.0, scale = 1.01;
        const double ca = std::cos(angle) / scale, sa = std::sin(angle) / scale;
        s.mapX.resize(size_t(kWidth) * kHeight);
        s.mapY.resize(s.mapX.size());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double dx = x - kWidth / 2.0, dy = y - kHeight / 2.0;
                s.mapX[size_t(y) * kWidth + size_t(x)] = float(ca * dx - sa * dy + kWidth / 2.0);
                s.mapY[size_t(y) * kWidth + size_t(x)] = float(sa * dx + ca * dy + kHeight / 2.0);
            }
        return s;
    }();
    return scene;
}

// Reference value of channel k (bytes per pixel n) at (x, y): bilinear (cubicA 0) or cubic convolution
// with parameter cubicA, rounded and clamped; nearest (nearest true) the pixel whose centre is nearest,
// a half rounded up.
int Reference(const TmcmImage& image, double x, double y, int n, int k, double cubicA, bool nearest = false) {
    if (nearest) return image.ScanLine(int(std::floor(y + 0.5)))[n * int(std::floor(x + 0.5)) + k];
    const int c = int(std::floor(x)), r = int(std::floor(y));
    const double fx = x - c, fy = y - r;
    const auto at = [&](int cc, int rr) { return double(image.ScanLine(rr)[n * cc + k]); };
    double v = 0;
    if (cubicA == 0) {
        v = (1 - fx) * (1 - fy) * at(c, r) + fx * (1 - fy) * at(c + 1, r) + (1 - fx) * fy * at(c, r + 1) +
            fx * fy * at(c + 1, r + 1);
    } else {
        const double a = cubicA;
        const auto kernel = [a](double t) {
            t = std::fabs(t);
            if (t <= 1) return (a + 2) * t * t * t - (a + 3) * t * t + 1;
            if (t < 2) return a * t * t * t - 5 * a * t * t + 8 * a * t - 4 * a;
            return 0.0;
        };
        for (int j = -1; j <= 2; ++j)
            for (int i = -1; i <= 2; ++i)
                v += kernel(fx - i) * kernel(fy - j) * at(c + i, r + j);
    }
    return std::clamp(int(std::lround(v)), 0, 255);
}

// Largest difference of the target from the reference over every inner pixel; fails the run
// beyond the tolerance. quantum: positions rounded to this fraction of a pixel first (0: exact).
void CheckTarget(benchmark::State& state, const TmcmImage& target, bool colour, double cubicA, double quantum,
                 int tolerance, bool nearest = false) {
    const Scene& s = TheScene();
    const TmcmImage& source = colour ? s.colour : s.grey;
    const int n = colour ? 3 : 1;
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double px = s.mapX[size_t(y) * kWidth + size_t(x)], py = s.mapY[size_t(y) * kWidth + size_t(x)];
            if (quantum > 0) {
                px = std::nearbyint(px / quantum) * quantum;  // halves to even, as OpenCV rounds
                py = std::nearbyint(py / quantum) * quantum;
            }
            if (!(px >= 2 && py >= 2 && px < kWidth - 3 && py < kHeight - 3))
                continue;  // inner pixels only: the borders' rules differ
            for (int k = 0; k < n; ++k)
                worst = std::max(worst, std::abs(int(target.ScanLine(y)[n * x + k]) -
                                                 Reference(source, px, py, n, k, cubicA, nearest)));
        }
    state.counters["max_diff"] = worst;
    benchstatus::Expect(state, worst <= tolerance,
                        "output differs from the reference by " + std::to_string(worst) + " (tolerance " +
                            std::to_string(tolerance) + ")");
}

// Ours against the per-point InterpolatePixelAt (default colour 0) at every pixel, byte for byte.
void CheckExact(benchmark::State& state, const TmcmImage& target, bool colour, int method) {
    const Scene& s = TheScene();
    const TmcmImage& source = colour ? s.colour : s.grey;
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t at = size_t(y) * kWidth + size_t(x);
            const TColor c = InterpolatePixelAt(source, s.mapX[at], s.mapY[at], method, 0);
            const std::uint8_t* p = target.ScanLine(y) + (colour ? 3 * x : x);
            const int d = colour ? std::max({std::abs(p[0] - int(std::uint8_t(c >> 16))), std::abs(p[1] - int(std::uint8_t(c >> 8))),
                                              std::abs(p[2] - int(std::uint8_t(c)))})
                                 : std::abs(p[0] - int(std::uint8_t(c)));
            worst = std::max(worst, d);
        }
    state.counters["exact_diff"] = worst;
    benchstatus::Expect(state, worst == 0,
                        "output differs from the per-point InterpolatePixelAt by " + std::to_string(worst));
}

void SetRate(benchmark::State& state) {
    state.counters["MPix/s"] =
        benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

enum class Path { At, Point, Direct, Row };

template <bool Colour>
void RunTevo(benchmark::State& state, int method, Path path) {
    const Scene& s = TheScene();
    const TmcmImage& source = Colour ? s.colour : s.grey;
    TmcmImage target(kWidth, kHeight, Colour ? IF_RGB24 : IF_GREY8);
    target.Fill(0);  // touched before the timed loop, as OpenCV's target
    const double xMax = method == 1 ? kWidth - 1 : kWidth - 2, yMax = method == 1 ? kHeight - 1 : kHeight - 2;
    const double low = method == 1 ? 0 : 1;
    ImagePointRecord point;
    std::vector<double> xs(kWidth), ys(kWidth);
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            const float* mx = &s.mapX[size_t(y) * kWidth];
            const float* my = &s.mapY[size_t(y) * kWidth];
            std::uint8_t* out = target.ScanLine(y);
            if (path == Path::Row) {
                std::copy(mx, mx + kWidth, xs.begin());
                std::copy(my, my + kWidth, ys.begin());
                InterpolatePixelsAt(source, xs.data(), ys.data(), kWidth, method, out);
                continue;
            }
            for (int x = 0; x < kWidth; ++x) {
                TColor c = 0;
                std::uint8_t g = 0;
                switch (path) {
                case Path::At: c = InterpolatePixelAt(source, mx[x], my[x], method, 0); break;
                case Path::Point:
                    point.X = mx[x];
                    point.Y = my[x];
                    c = InterpolatePixel(source, point, method, 0);
                    break;
                case Path::Row: break;
                case Path::Direct:
                    if (mx[x] >= low && mx[x] < xMax && my[x] >= low && my[x] < yMax) {
                        if (Colour)
                            c = method == 1 ? InterpolateColorBilinear(source, mx[x], my[x], g)
                                            : InterpolateColorCubic(source, mx[x], my[x], g);
                        else
                            c = method == 1 ? InterpolateGreyBilinear(source, mx[x], my[x], g)
                                            : InterpolateGreyCubic(source, mx[x], my[x], g);
                    }
                    break;
                }
                if (Colour) {
                    out[3 * x] = std::uint8_t(c >> 16);
                    out[3 * x + 1] = std::uint8_t(c >> 8);
                    out[3 * x + 2] = std::uint8_t(c);
                } else {
                    out[x] = std::uint8_t(c);
                }
            }
        }
        benchmark::DoNotOptimize(target.ScanLine(kHeight / 2)[kWidth / 2]);
        benchmark::ClobberMemory();
    }
    SetRate(state);
    CheckTarget(state, target, Colour, method == 1 ? 0.0 : -1.0, 0.0, method == 0 ? 0 : 1, method == 0);
    if (path != Path::Direct) CheckExact(state, target, Colour, method);
}

void Tevo_Grey_Nearest_At(benchmark::State& s) { RunTevo<false>(s, 0, Path::At); }
void Tevo_Grey_Nearest_Row(benchmark::State& s) { RunTevo<false>(s, 0, Path::Row); }
void Tevo_Colour_Nearest_At(benchmark::State& s) { RunTevo<true>(s, 0, Path::At); }
void Tevo_Colour_Nearest_Row(benchmark::State& s) { RunTevo<true>(s, 0, Path::Row); }
void Tevo_Grey_Bilinear_Row(benchmark::State& s) { RunTevo<false>(s, 1, Path::Row); }
void Tevo_Grey_Cubic_Row(benchmark::State& s) { RunTevo<false>(s, 2, Path::Row); }
void Tevo_Colour_Bilinear_Row(benchmark::State& s) { RunTevo<true>(s, 1, Path::Row); }
void Tevo_Colour_Cubic_Row(benchmark::State& s) { RunTevo<true>(s, 2, Path::Row); }
void Tevo_Grey_Bilinear_At(benchmark::State& s) { RunTevo<false>(s, 1, Path::At); }
void Tevo_Grey_Bilinear_Point(benchmark::State& s) { RunTevo<false>(s, 1, Path::Point); }
void Tevo_Grey_Bilinear_Direct(benchmark::State& s) { RunTevo<false>(s, 1, Path::Direct); }
void Tevo_Grey_Cubic_At(benchmark::State& s) { RunTevo<false>(s, 2, Path::At); }
void Tevo_Grey_Cubic_Direct(benchmark::State& s) { RunTevo<false>(s, 2, Path::Direct); }
void Tevo_Colour_Bilinear_At(benchmark::State& s) { RunTevo<true>(s, 1, Path::At); }
void Tevo_Colour_Bilinear_Point(benchmark::State& s) { RunTevo<true>(s, 1, Path::Point); }
void Tevo_Colour_Bilinear_Direct(benchmark::State& s) { RunTevo<true>(s, 1, Path::Direct); }
void Tevo_Colour_Cubic_At(benchmark::State& s) { RunTevo<true>(s, 2, Path::At); }
void Tevo_Colour_Cubic_Direct(benchmark::State& s) { RunTevo<true>(s, 2, Path::Direct); }

#define TEVO_INTERPOLATION_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->MinTime(2.0)
TEVO_INTERPOLATION_BENCH(Tevo_Grey_Nearest_At);
TEVO_INTERPOLATION_BENCH(Tevo_Grey_Nearest_Row);
TEVO_INTERPOLATION_BENCH(Tevo_Colour_Nearest_At);
TEVO_INTERPOLATION_BENCH(Tevo_Colour_Nearest_Row);
TEVO_INTERPOLATION_BENCH(Tevo_Grey_Bilinear_Row);
TEVO_INTERPOLATION_BENCH(Tevo_Grey_Cubic_Row);
TEVO_INTERPOLATION_BENCH(Tevo_Colour_Bilinear_Row);
TEVO_INTERPOLATION_BENCH(Tevo_Colour_Cubic_Row);
TEVO_INTERPOLATION_BENCH(Tevo_Grey_Bilinear_At);
TEVO_INTERPOLATION_BENCH(Tevo_Grey_Bilinear_Point);
TEVO_INTERPOLATION_BENCH(Tevo_Grey_Bilinear_Direct);
TEVO_INTERPOLATION_BENCH(Tevo_Grey_Cubic_At);
TEVO_INTERPOLATION_BENCH(Tevo_Grey_Cubic_Direct);
TEVO_INTERPOLATION_BENCH(Tevo_Colour_Bilinear_At);
TEVO_INTERPOLATION_BENCH(Tevo_Colour_Bilinear_Point);
TEVO_INTERPOLATION_BENCH(Tevo_Colour_Bilinear_Direct);
TEVO_INTERPOLATION_BENCH(Tevo_Colour_Cubic_At);
TEVO_INTERPOLATION_BENCH(Tevo_Colour_Cubic_Direct);

#ifdef TEVO_BENCH_WITH_OPENCV
// The scene's maps for OpenCV's nearest: a position that ends in an exact half one float step higher,
// so that its rounding (halves to even) takes the pixel ours takes (halves up); all others as they are.
const std::array<std::vector<float>, 2>& NearestMaps() {
    static const std::array<std::vector<float>, 2> maps = [] {
        const Scene& s = TheScene();
        std::array<std::vector<float>, 2> m = {s.mapX, s.mapY};
        for (std::vector<float>& map : m)
            for (float& v : map)
                if (v - std::floor(v) == 0.5f) v = std::nextafter(v, HUGE_VALF);
        return m;
    }();
    return maps;
}

void RunOpenCv(benchmark::State& state, bool colour, int interpolation) {
    cv::setNumThreads(0);  // one core, like the loops above
    const Scene& s = TheScene();
    const TmcmImage& source = colour ? s.colour : s.grey;
    const int type = colour ? CV_8UC3 : CV_8UC1;
    const cv::Mat src(kHeight, kWidth, type, const_cast<std::uint8_t*>(source.ScanLine(0)), size_t(source.LineBytes()));
    const bool nearest = interpolation == cv::INTER_NEAREST;
    const float* xs = nearest ? NearestMaps()[0].data() : s.mapX.data();
    const float* ys = nearest ? NearestMaps()[1].data() : s.mapY.data();
    const cv::Mat mapX(kHeight, kWidth, CV_32FC1, const_cast<float*>(xs));
    const cv::Mat mapY(kHeight, kWidth, CV_32FC1, const_cast<float*>(ys));
    TmcmImage target(kWidth, kHeight, colour ? IF_RGB24 : IF_GREY8);
    target.Fill(0);  // touched before the timed loop, as ours
    cv::Mat dst(kHeight, kWidth, type, target.ScanLine(0), size_t(target.LineBytes()));
    for (auto _ : state) {
        cv::remap(src, dst, mapX, mapY, interpolation, cv::BORDER_CONSTANT, cv::Scalar());
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    SetRate(state);
    benchstatus::Expect(state, dst.data == target.ScanLine(0), "cv::remap replaced the target buffer");
    if (nearest) {
        // The scene's own positions: the same pixels as ours.
        CheckTarget(state, target, colour, 0.0, 0.0, 0, true);
        return;
    }
    const bool bilinear = interpolation == cv::INTER_LINEAR;
    CheckTarget(state, target, colour, bilinear ? 0.0 : -0.75, 1.0 / 32, 2);
}

void OpenCV_Grey_Nearest(benchmark::State& s) { RunOpenCv(s, false, cv::INTER_NEAREST); }
void OpenCV_Colour_Nearest(benchmark::State& s) { RunOpenCv(s, true, cv::INTER_NEAREST); }
TEVO_INTERPOLATION_BENCH(OpenCV_Grey_Nearest);
TEVO_INTERPOLATION_BENCH(OpenCV_Colour_Nearest);

void OpenCV_Grey_Bilinear(benchmark::State& s) { RunOpenCv(s, false, cv::INTER_LINEAR); }
void OpenCV_Grey_Cubic(benchmark::State& s) { RunOpenCv(s, false, cv::INTER_CUBIC); }
void OpenCV_Colour_Bilinear(benchmark::State& s) { RunOpenCv(s, true, cv::INTER_LINEAR); }
void OpenCV_Colour_Cubic(benchmark::State& s) { RunOpenCv(s, true, cv::INTER_CUBIC); }
TEVO_INTERPOLATION_BENCH(OpenCV_Grey_Bilinear);
TEVO_INTERPOLATION_BENCH(OpenCV_Grey_Cubic);
TEVO_INTERPOLATION_BENCH(OpenCV_Colour_Bilinear);
TEVO_INTERPOLATION_BENCH(OpenCV_Colour_Cubic);
#endif

}  // namespace

int main(int argc, char** argv) {
    return benchstatus::RunAll(argc, argv);
}
