// Bilinear and cubic interpolation over a whole 20-megapixel grey and colour picture on one core, in
// megapixels per second (counter MPix/s), beside OpenCV's cv::remap with the same positions.
//
// Every target pixel samples the source at a position of a slight rotation and scaling (the kind of
// mapping rectification produces), read from precomputed float maps that both sides share.
//   Tevo_*_At:        InterpolatePixelAt, the range-checked path with a position
//   Tevo_*_Point:     InterpolatePixel with an image point record (out of line)
//   Tevo_*_Direct:    InterpolateGreyBilinear / InterpolateColorBilinear / ...Cubic, unchecked
//   OpenCV_*:         cv::remap with INTER_LINEAR / INTER_CUBIC (fixed-point weights, 1/32 pixel)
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

#include <cmath>
#include <cstdint>
#include <vector>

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

void SetRate(benchmark::State& state) {
    state.counters["MPix/s"] =
        benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

enum class Path { At, Point, Direct };

template <bool Colour>
void RunTevo(benchmark::State& state, int method, Path path) {
    const Scene& s = TheScene();
    const TmcmImage& source = Colour ? s.colour : s.grey;
    TmcmImage target(kWidth, kHeight, Colour ? IF_RGB24 : IF_GREY8);
    const double xMax = method == 1 ? kWidth - 1 : kWidth - 2, yMax = method == 1 ? kHeight - 1 : kHeight - 2;
    const double low = method == 1 ? 0 : 1;
    ImagePointRecord point;
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            const float* mx = &s.mapX[size_t(y) * kWidth];
            const float* my = &s.mapY[size_t(y) * kWidth];
            std::uint8_t* out = target.ScanLine(y);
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
}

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
void RunOpenCv(benchmark::State& state, bool colour, int interpolation) {
    cv::setNumThreads(0);  // one core, like the loops above
    const Scene& s = TheScene();
    const TmcmImage& source = colour ? s.colour : s.grey;
    const int type = colour ? CV_8UC3 : CV_8UC1;
    const cv::Mat src(kHeight, kWidth, type, const_cast<std::uint8_t*>(source.ScanLine(0)), size_t(source.LineBytes()));
    const cv::Mat mapX(kHeight, kWidth, CV_32FC1, const_cast<float*>(s.mapX.data()));
    const cv::Mat mapY(kHeight, kWidth, CV_32FC1, const_cast<float*>(s.mapY.data()));
    cv::Mat dst(kHeight, kWidth, type);
    for (auto _ : state) {
        cv::remap(src, dst, mapX, mapY, interpolation, cv::BORDER_CONSTANT, cv::Scalar());
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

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

BENCHMARK_MAIN();
